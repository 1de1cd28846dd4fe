/*
 * Keeps SQL Server backups as ZIP archives built around the server's own backup and restore.
 * Backup needs a server on this computer, has it write a .bak into the working folder, packs the
 * .bak, checks the entry size and then removes the .bak. Restore turns a .zip, or a .bak on a
 * network drive, into a working .bak, restores from it and packs the returned safety backup into
 * the ZIP folder. GetBackupHistory merges the archive listing with the server's history, newest
 * first.
 */
#include "db_admin/uDbZipBackup.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uAppDataFolder.h"
#include "db_admin/uDbFileBackup.h"
#include "platform/uPlatformFolderAccess.h"
#include "platform/uPlatformZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Prefix of the Restore messages for failures that come after the input check but before the
// server restore has run.
const QString cNotStarted = QStringLiteral("Odtworzenie nie zostało rozpoczęte - dane bez zmian. ");
const QString cUsersSid = QStringLiteral("S-1-5-32-545");

// The file name without folder and extension.
QString StemOf(const QString& APath) { return TDbFileBackup::BaseName(APath); }

// Always joins with '/', whatever delimiters AFolder already uses.
QString Join(const QString& AFolder, const QString& AName) { return TDbMaintenance::JoinPath(AFolder, AName, QLatin1Char('/')); }

bool IsDelimiter(QChar C) { return C == QLatin1Char('/') || C == QLatin1Char('\\'); }

bool IsDriveLetter(QChar C) {
  const char16_t c = C.unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// An existing folder is accepted as is; otherwise mkpath creates every missing level, and a
// failure becomes EInOutError carrying the C library's text for the current errno.
void MakeFolder(const QString& AFolder) {
  if (QFileInfo(AFolder).isDir())
    return;
  if (!QDir().mkpath(AFolder))
    throw EInOutError(Format(QStringLiteral("nie można założyć katalogu (%s)"), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

QString TDbZipBackup::DefaultBackupDirectory() { return AppCommonDataRoot() + QStringLiteral("/Kopie"); }

QString TDbZipBackup::WorkDirectory() { return DefaultBackupDirectory() + QStringLiteral("/Robocze"); }

QString TDbZipBackup::NormalizeDirectory(const QString& AFolder) {
  QString folder = AFolder.trimmed();
  if (folder.isEmpty())
    return DefaultBackupDirectory();
  const bool driveRoot = folder.size() == 3 && IsDriveLetter(folder.at(0)) && folder.at(1) == QLatin1Char(':') && IsDelimiter(folder.at(2));
  // Only one trailing delimiter goes: "C:\A\\" becomes "C:\A\", and "/" stays because its size is
  // 1.
  if (!driveRoot && folder.size() > 1 && IsDelimiter(folder.back()))
    folder.chop(1);
  return folder;
}

// "\\?\UNC\..." is a network path at once; a "\\?\" or "\\.\" prefix is stripped, so
// "\\?\D:\Kopie" is judged as "D:\Kopie". After that a leading "\\" means UNC, and a drive letter
// is network only when the platform reports that drive as remote.
bool TDbZipBackup::IsNetworkPath(const QString& APath) {
  QString path = APath.trimmed();
  if (path.startsWith(QLatin1String("\\\\?\\UNC\\"), Qt::CaseInsensitive))
    return true;
  if (path.startsWith(QLatin1String("\\\\?\\")) || path.startsWith(QLatin1String("\\\\.\\")))
    path = path.mid(4);
  if (path.startsWith(QLatin1String("\\\\")))
    return true;
  return path.size() >= 2 && IsDriveLetter(path.at(0)) && path.at(1) == QLatin1Char(':') && PlatformIsRemoteDrive(path.at(0).toUpper());
}

QString TDbZipBackup::BackupFileName(const QString& AFolder, const QString& ADatabase, const QDateTime& ATime,
                                     const QString& ASuffix) {
  return TDbFileBackup::BackupFileName(AFolder, ADatabase, ATime, ASuffix);
}

// AInfo is filled even when the server is refused; its ServiceAccount later gets rights on the
// working folder. A server reporting another computer name is refused with a message naming that
// computer.
bool TDbZipBackup::CheckLocalServer(const TDbConnectionParams& AParams, const QString& ACaption, TDbServerInfo& AInfo,
                                    QString& AError) {
  if (!TDbMaintenance::ReadServerInfo(AParams, AInfo, AError))
    return false;
  if (!TDbMaintenance::IsLocalComputer(AInfo.ComputerName)) {
    AError = Format(QStringLiteral("%s: kopia w pliku ZIP wymaga SQL Server na tym komputerze (serwer działa na komputerze %s) - "
                                   "wykonaj ją na komputerze z serwerem albo wyłącz kopię ZIP w parametrach programu."),
                    ACaption, AInfo.ComputerName);
    return false;
  }
  return true;
}

// A failure to create the folder propagates. The two access rules are best effort, and each
// swallows only EInOutError. The account rule is added only for a non-blank name, and it gets the
// flag false where the fixed SID gets true.
void TDbZipBackup::GrantFolderAccess(const QString& AFolder, const QString& AAccount) {
  MakeFolder(AFolder);
  try {
    PlatformAddFolderAccessRule(AFolder, cUsersSid, true);
  } catch (const EInOutError&) {
    // rights that cannot be set are no failure
  }
  if (!AAccount.trimmed().isEmpty()) {
    try {
      PlatformAddFolderAccessRule(AFolder, AAccount.trimmed(), false);
    } catch (const EInOutError&) {
    }
  }
}

// A network archive folder is only created; a local one gets the fixed SID rule. The working
// folder also gets the server's service account. Each failure is rethrown with its folder in
// front, e.g. "D:/Kopie: <reason>".
void TDbZipBackup::PrepareFolders(const QString& AZipFolder, const QString& AServiceAccount) {
  try {
    if (IsNetworkPath(AZipFolder))
      MakeFolder(AZipFolder); // a network folder keeps its rights
    else
      GrantFolderAccess(AZipFolder, QString());
  } catch (const std::exception& e) {
    throw EInOutError(Format(QStringLiteral("%s: %s"), AZipFolder, QString::fromUtf8(e.what())));
  }
  try {
    GrantFolderAccess(WorkDirectory(), AServiceAccount);
  } catch (const std::exception& e) {
    throw EInOutError(Format(QStringLiteral("%s: %s"), WorkDirectory(), QString::fromUtf8(e.what())));
  }
}

void TDbZipBackup::VerifyZipEntry(const QString& AArchive, const QString& AEntryName, int64_t AExpectedSize) {
  TDbFileBackup::VerifyZipEntry(AArchive, AEntryName, AExpectedSize);
}

// An old archive is deleted first, so a leftover can never pass verification. The writer's block
// ends before verification reads the file, and the step hook runs in between. The entry takes the
// .bak's file name and must match its size; any exception deletes the partial archive and is
// rethrown.
void TDbZipBackup::PackBakToZip(const QString& ABak, const QString& AArchive) {
  TDbFileBackup::DeleteIfExists(AArchive);
  try {
    const QString entry = QFileInfo(ABak).fileName();
    {
      TZipWriter writer(AArchive);
      writer.AddFile(entry, ABak);
      writer.Close();
    }
    if (const auto& hook = TDbFileBackup::StepHook())
      hook(QStringLiteral("archive"), AArchive);
    VerifyZipEntry(AArchive, entry, QFileInfo(ABak).size());
  } catch (...) {
    TDbFileBackup::DeleteIfExists(AArchive);
    throw;
  }
}

// The first entry ending in ".bak", in any case, wins: "a.txt" followed by "b.BAK" gives index 1.
// Failing that, an archive of exactly one entry is taken whatever its name. Exceptions from
// ExtractTo are not caught here; Restore handles them.
bool TDbZipBackup::ExtractBak(const QString& AArchive, const QString& ATarget, QString& AError) {
  const std::unique_ptr<TZipReader> reader = TDbFileBackup::OpenBackupArchive(AArchive, AError);
  if (!reader)
    return false;
  int chosen = -1;
  for (int i = 0; i < reader->Count() && chosen < 0; ++i)
    if (reader->Entry(i).Name.endsWith(QLatin1String(".bak"), Qt::CaseInsensitive))
      chosen = i;
  if (chosen < 0 && reader->Count() == 1)
    chosen = 0;
  if (chosen < 0) {
    AError = QStringLiteral("W archiwum nie ma pliku kopii bazy SQL Server (.bak).");
    return false;
  }
  reader->ExtractTo(chosen, ATarget); // the target is ours: an entry's name never makes a path
  return true;
}

// Streams ASource into ATarget in ZipBlockSize blocks, throws on a short write and, after closing,
// compares both file sizes. A failure leaves the partial target behind, and Restore's handler
// deletes it.
void TDbZipBackup::CopyFileChecked(const QString& ASource, const QString& ATarget) {
  TDbFileBackup::DeleteIfExists(ATarget);
  QFile source(ASource);
  QFile target(ATarget);
  if (!source.open(QIODevice::ReadOnly))
    throw EInOutError(Format(QStringLiteral("%s: %s"), ASource, source.errorString()));
  if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EInOutError(Format(QStringLiteral("%s: %s"), ATarget, target.errorString()));
  QByteArray block;
  while (!(block = source.read(ZipBlockSize)).isEmpty())
    if (target.write(block) != block.size())
      throw EInOutError(Format(QStringLiteral("%s: %s"), ATarget, target.errorString()));
  target.close();
  if (QFileInfo(ATarget).size() != QFileInfo(ASource).size())
    throw EInOutError(QStringLiteral("kopia pliku ma inny rozmiar niż plik źródłowy"));
}

void TDbZipBackup::RemoveWorkFile(const TDbConnectionParams& AParams, const QString& APath) {
  // The server is asked only when the local delete reports false. Its error text is discarded, so
  // a leftover working file never fails the calling operation.
  if (TDbFileBackup::DeleteIfExists(APath))
    return;
  QString error;
  TDbMaintenance::DeleteBackupFile(AParams, APath, error); // the server wrote it, the server may delete it
}

// Backslashes become slashes, a trailing slash is added and case is ignored, so "D:\Kopie" equals
// "d:/kopie/". No path cleaning is done, so "D:/x/../Kopie" does not match "D:/Kopie".
bool TDbZipBackup::SameFolder(const QString& A, const QString& B) {
  auto form = [](const QString& AFolder) {
    QString folder = AFolder.trimmed();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
      folder += QLatin1Char('/');
    return folder;
  };
  return form(A).compare(form(B), Qt::CaseInsensitive) == 0;
}

// Folders are prepared from the archive's folder before the server writes "<work>/<stem>.bak",
// e.g. "<work>/Firma.bak" for "D:/Kopie/Firma.zip". Packing follows only a successful server
// backup, and the working file is removed after either outcome.
bool TDbZipBackup::Backup(const TDbConnectionParams& AParams, const QString& AArchive, QString& AError) {
  AError.clear();
  if (AParams.Database.trimmed().isEmpty()) {
    AError = QStringLiteral("Kopia bazy danych: wybierz bazę.");
    return false;
  }
  if (AArchive.trimmed().isEmpty()) {
    AError = QStringLiteral("Kopia bazy danych: podaj plik kopii.");
    return false;
  }
  const QString caption = QStringLiteral("Kopia bazy danych");
  TDbServerInfo info;
  if (!CheckLocalServer(AParams, caption, info, AError))
    return false;
  try {
    PrepareFolders(QFileInfo(AArchive).absolutePath(), info.ServiceAccount);
  } catch (const std::exception& e) {
    AError = QStringLiteral("Kopia bazy danych: nie można przygotować katalogu kopii ") + QString::fromUtf8(e.what());
    return false;
  }
  const QString bak = Join(WorkDirectory(), StemOf(AArchive) + QStringLiteral(".bak"));
  bool ok = TDbMaintenance::Backup(AParams, bak, AError, false);
  if (ok) {
    try {
      PackBakToZip(bak, AArchive);
    } catch (const std::exception& e) {
      AError = QStringLiteral("Kopia bazy danych: nie można spakować kopii do pliku ZIP: ") + QString::fromUtf8(e.what());
      ok = false;
    }
  }
  RemoveWorkFile(AParams, bak);
  return ok;
}

// A name ending in ".zip" (any case) is unpacked, and a .bak on a network path is copied, to
// "<work>/<stem>.odtwarzana.bak"; a local .bak is restored where it is. Failures before the server
// restore carry the cNotStarted prefix, and later ones keep the server's result.
TDbRestoreResult TDbZipBackup::Restore(const TDbConnectionParams& AParams, const QString& ABackup, const QString& AZipFolder,
                                       const TDbMaintenanceProgress& AProgress) {
  TDbRestoreResult result;
  if (ABackup.trimmed().isEmpty()) {
    result.Message = QStringLiteral("Odtworzenie bazy danych: wybierz plik kopii.");
    return result;
  }
  TDbServerInfo info;
  QString error;
  if (!CheckLocalServer(AParams, QStringLiteral("Odtworzenie bazy danych"), info, error)) {
    result.Message = cNotStarted + error;
    return result;
  }
  const QString zipFolder = NormalizeDirectory(AZipFolder);
  try {
    PrepareFolders(zipFolder, info.ServiceAccount);
  } catch (const std::exception& e) {
    result.Message = cNotStarted + QStringLiteral("Nie można przygotować katalogu kopii ") + QString::fromUtf8(e.what());
    return result;
  }
  QString source = ABackup;
  QString work;
  const bool archive = ABackup.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
  if (archive || IsNetworkPath(ABackup)) {
    if (AProgress)
      AProgress(archive ? QStringLiteral("Rozpakowywanie kopii...") : QStringLiteral("Kopiowanie pliku kopii z dysku sieciowego..."));
    work = Join(WorkDirectory(), StemOf(ABackup) + QStringLiteral(".odtwarzana.bak"));
    try {
      if (archive) {
        if (!ExtractBak(ABackup, work, error)) {
          TDbFileBackup::DeleteIfExists(work);
          result.Message = cNotStarted + error;
          return result;
        }
      } else {
        CopyFileChecked(ABackup, work);
      }
    } catch (const std::exception& e) {
      TDbFileBackup::DeleteIfExists(work);
      result.Message = cNotStarted + QStringLiteral("Nie można ") + (archive ? QStringLiteral("rozpakować") : QStringLiteral("skopiować")) +
                       QStringLiteral(" kopii: ") + QString::fromUtf8(e.what());
      return result;
    }
    source = work;
  }
  result = TDbMaintenance::Restore(AParams, source, WorkDirectory(), AProgress);
  if (!work.isEmpty()) {
    TDbFileBackup::DeleteIfExists(work);
    // The server's message may name the working path, so the user's own file is put back in its
    // place.
    result.Message.replace(work, ABackup);
  }
  // An existing safety .bak is packed into the ZIP folder as "<stem>.zip" and then removed, with
  // the message and the result switched to the archive. If packing fails, the .bak and its path
  // stay and only a note is appended.
  if (!result.SafetyBackupFile.isEmpty() && QFileInfo::exists(result.SafetyBackupFile)) {
    const QString safety = result.SafetyBackupFile;
    const QString safetyArchive = Join(zipFolder, StemOf(safety) + QStringLiteral(".zip"));
    try {
      PackBakToZip(safety, safetyArchive);
      RemoveWorkFile(AParams, safety);
      result.Message.replace(safety, safetyArchive);
      result.SafetyBackupFile = safetyArchive;
    } catch (const std::exception& e) {
      result.Message += QStringLiteral(" Kopii bezpieczeństwa nie spakowano do ZIP: ") + QString::fromUtf8(e.what());
    }
  }
  return result;
}

// A failure to list the archives returns false with an empty list. Server rows stored in the ZIP
// folder or the working folder are dropped. A failing server call still delivers the archive rows
// but returns false.
bool TDbZipBackup::GetBackupHistory(const TDbConnectionParams& AParams, const QString& AZipFolder, TDbBackupList& AList,
                                    QString& AError) {
  AList.clear();
  AError.clear();
  const QString zipFolder = NormalizeDirectory(AZipFolder);
  TDbBackupList list;
  try {
    list = TDbFileBackup::GetBackupHistory(zipFolder, AParams.Database);
  } catch (const std::exception& e) {
    AError = QStringLiteral("Nie można odczytać listy kopii ZIP: ") + QString::fromUtf8(e.what());
    return false;
  }
  TDbBackupList server;
  const bool ok = TDbMaintenance::GetBackupHistory(AParams, server, AError);
  for (const TDbBackupInfo& row : server) {
    const QString folder = TDbMaintenance::ServerFolderOf(row.FileName);
    if (!SameFolder(folder, zipFolder) && !SameFolder(folder, WorkDirectory()))
      list.push_back(row);
  }
  // Sorts newest first; the sort is stable, so rows with equal times keep archive rows ahead of
  // server rows.
  std::stable_sort(list.begin(), list.end(), [](const TDbBackupInfo& A, const TDbBackupInfo& B) { return A.FinishedAt > B.FinishedAt; });
  AList = std::move(list);
  return ok;
}
