#include "db/uSqlCompact.h"
#include "common/uFormat.h"
#include "platform/uDbConnection.h"

#include <QFileInfo>


// The provider's libraries are Windows libraries (OLE DB, activation contexts): nothing of them can be
// loaded here, so neither an installed provider nor a private runtime exists on this platform.
bool IsSqlCompactRegistered() {
  return false;
}

QString FindSqlCompactRuntimeFolder() {
  return QString();
}

bool IsSqlCompactAvailable() {
  return !FindSqlCompactRuntimeFolder().isEmpty() || IsSqlCompactRegistered();
}

bool EnsureSqlCompactRuntime(QString& AError) {
  AError.clear();
  if (IsSqlCompactRegistered())
    return true;
  AError = Format(QStringLiteral("Brak bibliotek SQL Server Compact 4.0 (katalog %s obok programu) i SQL Server Compact "
                                 "nie jest zainstalowany."),
                  QStringLiteral("SQLCompact\\amd64"));
  return false;
}

bool CreateSqlCompactDatabase(const QString& AFileName, QString& AError, int ALocaleId) {
  (void)ALocaleId;
  AError.clear();
  if (AFileName.trimmed().isEmpty()) {
    AError = QStringLiteral("Podaj plik bazy danych SQL Server Compact.");
    return false;
  }
  if (QFileInfo::exists(AFileName)) {
    AError = Format(QStringLiteral("Plik bazy danych %s już istnieje."), AFileName);
    return false;
  }
  return EnsureSqlCompactRuntime(AError); // always false here: no provider to create the file
}

bool IsSqlCompactOptions(const QStringList& AOptions) {
  const auto isCompact = [&](const QString& AName) {
    return DbOptionValue(AOptions, AName).trimmed().compare(QLatin1String("prCompact"), Qt::CaseInsensitive) == 0;
  };
  return isCompact(QStringLiteral("SQL Server.Provider")) || isCompact(QStringLiteral("Provider"));
}
