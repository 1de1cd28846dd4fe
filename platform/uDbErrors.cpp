/*
 * Turns driver failures into EDatabaseError. SQLite result codes, and ODBC native codes and SQL
 * states, are sorted into error kinds. A kind with a Polish message of its own gets that message,
 * and the driver's text goes to an optional log that SetDbErrorLog installs for the whole process.
 */
#include "platform/uDbErrors.h"

#include <mutex>
#include <sqlite3.h>

namespace {

std::mutex GLogLock;
TDbErrorLog& ErrorLog() {
  static TDbErrorLog log;
  return log;
}

// A message that names the database through one "%s"; without a name the placeholder and the space
// before it go.
QString Named(const char* AText, const QString& ADatabase) {
  QString text = QString::fromUtf8(AText);
  // For example, with no name "Plik %s nie jest..." becomes "Plik nie jest..."; with "a.db" every
  // "%s" becomes "a.db".
  if (ADatabase.isEmpty())
    return text.remove(QStringLiteral(" %s"));
  return text.replace(QStringLiteral("%s"), ADatabase);
}

} // namespace

QString DbErrorText(TDbErrorKind AKind, const QString& ADatabase) {
  switch (AKind) {
  case dekBusy:
    return QStringLiteral("Baza danych jest zajęta zapisem z innego stanowiska - spróbuj ponownie za chwilę.");
  case dekLocked:
    return QStringLiteral("Tabela bazy danych jest zablokowana przez inną operację - spróbuj ponownie za chwilę.");
  case dekNotADatabase:
    return Named("Plik %s nie jest bazą danych SQLite albo jest uszkodzony - wskaż właściwy plik bazy danych.", ADatabase);
  case dekCorrupt:
    return Named("Plik bazy danych %s jest uszkodzony - odtwórz bazę danych z kopii zapasowej.", ADatabase);
  case dekReadOnly:
    return Named("Baza danych %s jest tylko do odczytu - program nie może w niej zapisywać.", ADatabase);
  case dekFull:
    return Named("Brak miejsca na dysku dla bazy danych %s - zwolnij miejsce i spróbuj ponownie.", ADatabase);
  case dekCantOpen:
    return Named("Nie można otworzyć pliku bazy danych %s - sprawdź, czy plik i jego folder istnieją i czy masz do nich "
                 "dostęp.",
                 ADatabase);
  case dekIoError:
    return Named("Błąd odczytu lub zapisu pliku bazy danych %s - sprawdź dysk albo połączenie z udziałem sieciowym.",
                 ADatabase);
  case dekDuplicateKey:
    return QStringLiteral("Zapis odrzucony: w bazie danych jest już wpis o takim samym numerze lub kodzie (mógł go "
                          "w międzyczasie zapisać inny użytkownik) - odśwież dane i spróbuj ponownie.");
  case dekOther:
    break;
  }
  // dekOther, and any value outside the enum, give an empty text, which DbDriverError reads as "no
  // message of its own".
  return QString();
}

TDbErrorKind DbSqliteErrorKind(int AResultCode) {
  switch (AResultCode) {
  // The exact extended codes are tested first. Other constraint failures share SQLITE_CONSTRAINT
  // as their low byte and end as dekOther.
  case SQLITE_CONSTRAINT_UNIQUE:
  case SQLITE_CONSTRAINT_PRIMARYKEY:
    return dekDuplicateKey;
  default:
    break;
  }
  // The low byte of an extended code is its primary code, so SQLITE_BUSY_SNAPSHOT, for example,
  // reads as dekBusy.
  switch (AResultCode & 0xFF) {
  case SQLITE_BUSY:
    return dekBusy;
  case SQLITE_LOCKED:
    return dekLocked;
  case SQLITE_NOTADB:
    return dekNotADatabase;
  case SQLITE_CORRUPT:
    return dekCorrupt;
  case SQLITE_READONLY:
    return dekReadOnly;
  case SQLITE_FULL:
    return dekFull;
  case SQLITE_CANTOPEN:
    return dekCantOpen;
  case SQLITE_IOERR:
    return dekIoError;
  default:
    return dekOther;
  }
}

TDbErrorKind DbOdbcErrorKind(const QString& ASqlState, int ANativeError) {
  // Native codes win over the SQL state; state 40001 is looked at only when the native code is
  // none of these.
  switch (ANativeError) {
  case 2627: // a UNIQUE or PRIMARY KEY constraint
  case 2601: // a unique index
    return dekDuplicateKey;
  case 1205: // chosen as the deadlock victim
  case 1222: // lock request time-out
    return dekBusy;
  case 3906: // the database is read-only
    return dekReadOnly;
  case 1105: // no room in the filegroup
  case 9002: // the transaction log is full
    return dekFull;
  default:
    break;
  }
  if (ASqlState == QLatin1String("40001")) // serialization failure (deadlock) by its standard state
    return dekBusy;
  return dekOther;
}

EDatabaseError DbDriverError(TDbErrorKind AKind, const QString& ADatabase, const QString& ADriverText) {
  const QString message = DbErrorText(AKind, ADatabase);
  // Without a message of its own, the driver's text becomes the message and nothing is logged.
  if (message.isEmpty())
    return EDatabaseError(ADriverText, AKind);
  // The log is copied under the lock and called outside it, so a log that calls SetDbErrorLog does
  // not deadlock.
  TDbErrorLog log;
  {
    std::lock_guard<std::mutex> guard(GLogLock);
    log = ErrorLog();
  }
  if (log) {
    try {
      log(message + QStringLiteral(" Komunikat sterownika bazy danych: ") + ADriverText);
    } catch (...) {
      // the error itself is what the caller must get
    }
  }
  return EDatabaseError(message, AKind, ADriverText);
}

// An empty ALog turns logging off.
void SetDbErrorLog(TDbErrorLog ALog) {
  std::lock_guard<std::mutex> guard(GLogLock);
  ErrorLog() = std::move(ALog);
}
