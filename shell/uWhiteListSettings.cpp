/*
 * Reads, validates, writes and tests the white-list folder setting. Loading starts from the
 * defaults and overlays the two program parameters. Saving validates first and then writes the
 * trimmed folder. The folder check validates the text, then creates the folder and writes and
 * deletes a probe file, turning any raised error into a message for the user.
 */
#include "shell/uWhiteListSettings.h"

#include "common/uFormat.h"
#include "db/uProgramParameters.h"
#include "platform/uPlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Forbidden means control characters below space and the characters " < > | ? *; colons and both
// slashes pass, since drive letters and server paths need them.
bool HasForbiddenPathChars(const QString& APath) {
  for (const QChar c : APath) {
    if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
        c == QLatin1Char('|') || c == QLatin1Char('?') || c == QLatin1Char('*'))
      return true;
  }
  return false;
}

// A drive letter and a colon, or a leading backslash or slash.
bool IsRootedPath(const QString& APath) {
  // Any text whose second character is a colon counts, such as "D:\QEL"; the letter before it is
  // not checked.
  if (APath.size() >= 2 && APath[1] == QLatin1Char(':')) return true;
  return APath.startsWith(QLatin1Char('\\')) || APath.startsWith(QLatin1Char('/'));
}

// Turns an errno value into the system's text, read in the local 8-bit encoding.
QString SystemText(int AError) { return QString::fromLocal8Bit(std::strerror(AError)); }

// Raises the system's reason when the folder cannot be created or written here.
void ProveFolderWritable(const QString& AFolder) {
  // Windows forms ("D:\...", "\\server\share") name nothing on a computer whose paths have no drives.
  if (!QDir::isAbsolutePath(AFolder)) throw Exception(QStringLiteral("to nie jest ścieżka katalogu na tym komputerze"));
  // The error_code overloads keep the filesystem calls from throwing, so each result is tested
  // here.
  std::error_code error;
  const std::filesystem::path path(AFolder.toStdU16String());
  if (!std::filesystem::is_directory(path, error)) {
    // is_directory may leave a code for a path that does not exist yet; clearing it keeps that
    // from reading as a failed create.
    error.clear();
    std::filesystem::create_directories(path, error);
    if (error) throw Exception(SystemText(error.value()));
    // A path that is still not a folder after the create is reported with the ENOTDIR text.
    if (!std::filesystem::is_directory(path, error)) throw Exception(SystemText(ENOTDIR));
  }
  // A random name keeps probes from several workstations writing into one shared folder from
  // colliding.
  const QString probe = QDir(AFolder).filePath(QStringLiteral(".qel-test-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
  QString writeError;
  if (!PlatformWriteFileDurable(probe, QByteArrayLiteral("QEL"), writeError)) {
    // A failed write may leave part of the file behind, so it is removed before the reason is
    // raised.
    QFile::remove(probe);
    throw Exception(writeError);
  }
  // The probe must also be removable; a failed remove is reported from errno.
  if (!QFile::remove(probe)) throw Exception(SystemText(errno));
}

} // namespace

void DefaultWhiteListSettings(TWhiteListSettings& ASettings) { ASettings = TWhiteListSettings(); }

bool ValidateWhiteListSettings(const TWhiteListSettings& ASettings, QString& AMessage) {
  AMessage.clear();
  const QString d = ASettings.DataDirectory.trimmed();
  // Length counts the trimmed text, so spaces around 240 characters still pass; then come the
  // forbidden characters, then the text must start with two backslashes or be rooted.
  if (d.size() > WhiteListDirectoryMaxLength)
    AMessage = Format(QStringLiteral("Katalog danych białej listy może mieć najwyżej %d znaków."), WhiteListDirectoryMaxLength);
  else if (!d.isEmpty() && HasForbiddenPathChars(d))
    AMessage = QStringLiteral("Katalog danych białej listy zawiera niedozwolone znaki.");
  else if (!d.isEmpty() && !d.startsWith(QStringLiteral("\\\\")) && !IsRootedPath(d))
    AMessage = QStringLiteral("Podaj pełną ścieżkę katalogu danych białej listy (np. \\\\SERWER\\QEL\\BialaLista lub "
                              "D:\\QEL\\BialaLista).");
  return AMessage.isEmpty();
}

TWhiteListSettings LoadWhiteListSettings(const TProgramParameters* AParameters) {
  TWhiteListSettings settings;
  DefaultWhiteListSettings(settings);
  if (!AParameters) return settings;
  // A missing folder parameter keeps the empty default and a missing download flag gives true; the
  // folder is trimmed as on save.
  settings.DataDirectory = AParameters->GetString(WhiteListDirectoryParameter, settings.DataDirectory).trimmed();
  settings.AutoDownload = AParameters->GetBoolean(WhiteListAutoDownloadParameter, true);
  return settings;
}

void SaveWhiteListSettings(TProgramParameters* AParameters, const TWhiteListSettings& ASettings) {
  if (!AParameters) throw EProgramParameterError(QStringLiteral("Ustawienia białej listy: brak parametrów programu."));
  QString message;
  // Validation comes before both writes, so invalid settings change neither parameter.
  if (!ValidateWhiteListSettings(ASettings, message)) throw EProgramParameterError(message);
  AParameters->SetString(WhiteListDirectoryParameter, ASettings.DataDirectory.trimmed());
  AParameters->SetBoolean(WhiteListAutoDownloadParameter, ASettings.AutoDownload);
}

bool CheckWhiteListFolder(const QString& AFolder, QString& AMessage) {
  AMessage.clear();
  const QString d = AFolder.trimmed();
  // An empty folder means each computer uses its own, so nothing is created or probed.
  if (d.isEmpty()) return true;
  TWhiteListSettings settings;
  settings.DataDirectory = d;
  // The same validation as saving, so the check rejects exactly the texts a save would.
  if (!ValidateWhiteListSettings(settings, AMessage)) return false;
  try {
    ProveFolderWritable(d);
    return true;
  } catch (const std::exception& error) {
    AMessage = Format(QStringLiteral("Katalog danych białej listy %s jest niedostępny z tego komputera: %s"), d,
                      QString::fromUtf8(error.what()));
    return false;
  }
}
