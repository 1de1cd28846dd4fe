/*
 * Backs up and restores SQLite database files through ZIP archives. Backup writes a compacted
 * image with VACUUM INTO, checks it, deflates it into the archive, then reads the entry back and
 * compares its size and CRC before deleting the image. Restore unpacks or copies the backup to
 * "<database>.odtwarzana" and checks it. It zips the current database and its side files as a
 * safety archive, moves the current files to "<database>.poprzednia", then renames the restored
 * file into place, moving the old files back if that fails. Archive names follow
 * base_yyyyMMdd_HHmmss[_suffix].zip, and GetBackupHistory parses them into a list with the newest
 * first. StepHook lets a caller see named steps ("image", "deflate", "archive", "restored",
 * "place") with their paths.
 */
#include "db_admin/uDbFileBackup.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uDatabase.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformFileUse.h"
#include "platform/uPlatformZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The SQLite side files that travel with a database. Each of them is deleted, moved and zipped
// together with the main file, in this order.
const QStringList cSideSuffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
// Callers append either '.' or ": " followed by the system's reason, so the text itself ends
// without punctuation.
const QString cInUse = QStringLiteral("Nie można podmienić pliku bazy - baza jest otwarta (zamknij program i połączenia z "
                                      "bazą, a następnie spróbuj ponownie)");

// Forwards to the hook held by StepHook when one is set; with no hook the step is silent.
void Step(const QString& AStep, const QString& APath) {
  if (const auto& hook = TDbFileBackup::StepHook())
    hook(AStep, APath);
}

QString FileNameOf(const QString& APath) { return TDbMaintenance::ServerFileNameOf(APath); }

// True when any character is a control character (code below 32) or appears in ABad; for example,
// a tab (code 9) counts as bad even with an empty ABad.
bool HasBadChar(const QString& AText, const QString& ABad) {
  return std::any_of(AText.begin(), AText.end(), [&](QChar c) { return c.unicode() < 32 || ABad.contains(c); });
}

// Moves ASource to ATarget (same folder, so one rename); false with the system's reason.
bool MoveFile(const QString& ASource, const QString& ATarget, QString& AError) {
  // The error_code overload reports failure in the error code instead of throwing. The paths go
  // through QFile::encodeName so that non-ASCII names reach the file system in its local encoding.
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(ASource).toStdString(), QFile::encodeName(ATarget).toStdString(), error);
  if (error)
    AError = Format(QStringLiteral("%s: %s"), ASource, QString::fromLocal8Bit(error.message().c_str()));
  return !error;
}

// The throwing form of MoveFile, for steps where a failed move must abort the whole operation.
void MoveOrRaise(const QString& ASource, const QString& ATarget) {
  QString error;
  if (!MoveFile(ASource, ATarget, error))
    throw EInOutError(error);
}

// Removes the file and each of its side files. Files that are absent count as done, and the
// results are not checked.
void DeleteWithSideFiles(const QString& APath) {
  TDbFileBackup::DeleteIfExists(APath);
  for (const QString& suffix : cSideSuffixes)
    TDbFileBackup::DeleteIfExists(APath + suffix);
}

// Moves the side files of AFrom that exist to ATo + suffix; on failure moves back those already moved.
void MoveSideFiles(const QString& AFrom, const QString& ATo) {
  QStringList moved;
  for (const QString& suffix : cSideSuffixes) {
    // Side files that do not exist are skipped, so a database without a log moves nothing here.
    if (!QFileInfo::exists(AFrom + suffix))
      continue;
    QString error;
    if (!MoveFile(AFrom + suffix, ATo + suffix, error)) {
      // Rollback is best effort: a suffix that fails to move back stays under ATo.
      for (const QString& back : moved)
        MoveFile(ATo + back, AFrom + back, error);
      throw EInOutError(error);
    }
    moved.append(suffix);
  }
}

// The quick check of a database file; a file too damaged to be opened or read gives its error as the problem.
// ACheckpoint moves a WAL log into the file before the connection closes.
QString CheckFile(const TDbConnectionParams& AParams, const QString& APath, bool ACheckpoint) {
  try {
    auto connection = TDbFileBackup::OpenFileConnection(AParams, APath);
    const QString problems = TDbFileBackup::QuickCheck(*connection);
    if (problems.isEmpty() && ACheckpoint)
      connection->ExecSQL(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return problems;
  } catch (const EDatabaseError& e) {
    return QString::fromUtf8(e.what());
  }
}

// Absolute paths are compared without regard to case first, so "C:/Db/a.db" and "c:/db/A.DB"
// match. Otherwise canonical paths, with links resolved, decide, but only when both files exist.
bool SameFile(const QString& A, const QString& B) {
  const QFileInfo a(A), b(B);
  if (a.absoluteFilePath().compare(b.absoluteFilePath(), Qt::CaseInsensitive) == 0)
    return true;
  return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

} // namespace

// One function-local hook shared by every caller. A caller sets it through the returned reference
// and clears it by assigning an empty hook.
TDbFileBackup::TStepHook& TDbFileBackup::StepHook() {
  static TStepHook hook;
  return hook;
}

// The comparison ignores case, so "sqlite" is accepted as well.
bool TDbFileBackup::IsSQLite(const QString& AProvider) {
  return AProvider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

// Strips only the last extension: "dane.v2.db" gives "dane.v2", a name without a dot is kept
// whole, and ".db" gives an empty base.
QString TDbFileBackup::BaseName(const QString& APath) {
  QString name = FileNameOf(APath);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0)
    name.truncate(dot);
  return name;
}

QString TDbFileBackup::DefaultBackupDirectory(const QString& ADatabaseFile) {
  return QDir(QFileInfo(ADatabaseFile).absolutePath()).filePath(QStringLiteral("Kopie"));
}

QString TDbFileBackup::BackupDirectory(const QString& AFolder, const QString& ADatabaseFile) {
  // A folder made only of spaces counts as not given and falls back to the "Kopie" folder beside
  // the database.
  const QString folder = AFolder.trimmed();
  return folder.isEmpty() ? DefaultBackupDirectory(ADatabaseFile) : folder;
}

QString TDbFileBackup::BackupFileName(const QString& AFolder, const QString& ABaseSource, const QDateTime& ATime,
                                      const QString& ASuffix) {
  // The time is written to the second, so two backups of one base and suffix within the same
  // second get the same name.
  QString name = BaseName(ABaseSource) + QLatin1Char('_') + ATime.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  if (!ASuffix.isEmpty())
    name += QLatin1Char('_') + ASuffix;
  name += QStringLiteral(".zip");
  // The file name rejects separators and ':'. The folder may contain them because it is a path,
  // but control characters are rejected in both.
  if (HasBadChar(name, QStringLiteral("<>:\"/\\|?*")) || HasBadChar(AFolder, QStringLiteral("<>\"|?*")))
    throw EInOutError(Format(QStringLiteral("Nieprawidłowa nazwa pliku kopii: %s"), AFolder.isEmpty() ? name : AFolder + QLatin1Char('/') + name));
  return TDbMaintenance::JoinPath(AFolder, name, QLatin1Char('/'));
}

QRegularExpression TDbFileBackup::BackupNamePattern(const QString& ABaseSource) {
  // Groups 1 to 6 hold the date and time digits and the optional group 7 holds a suffix. The match
  // is anchored and ignores case, so it accepts plain, automatic and safety archives of this base
  // alike.
  return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(BaseName(ABaseSource)) +
                                QStringLiteral("_(\\d{4})(\\d{2})(\\d{2})_(\\d{2})(\\d{2})(\\d{2})(_[A-Za-z0-9_]+)?") +
                                QRegularExpression::escape(QStringLiteral(".zip")) + QLatin1Char('$'),
                            QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression TDbFileBackup::AutoBackupPattern(const QString& ABaseSource, const QString& AExtension) {
  const QString base = BaseName(ABaseSource);
  // An empty base would otherwise turn files named "_<digits>_<digits>_auto..." into copies of
  // this database, and pruning could then delete them.
  if (base.isEmpty())
    return QRegularExpression(QStringLiteral("(?!)")); // matches nothing
  return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(base) + QStringLiteral("_\\d{8}_\\d{6}_auto") +
                                QRegularExpression::escape(AExtension) + QLatin1Char('$'),
                            QRegularExpression::CaseInsensitiveOption);
}

namespace {

// AWallSeconds, when given, gets the time of the name as seconds of the wall clock (a sort key that
// needs no time-zone look-up).
bool ParseWith(const QRegularExpression& APattern, const QString& AFileName, QDateTime& ATime, qint64* AWallSeconds = nullptr) {
  // The time is reset first, so a false result always leaves it invalid.
  ATime = QDateTime();
  const QRegularExpressionMatch match = APattern.match(FileNameOf(AFileName));
  if (!match.hasMatch())
    return false;
  auto part = [&](int AGroup) { return match.capturedView(AGroup).toInt(); };
  const QDate date(part(1), part(2), part(3));
  const QTime time(part(4), part(5), part(6));
  // Digits that form an impossible date or time, such as month 13 or hour 25, reject the name.
  if (!date.isValid() || !time.isValid())
    return false;
  ATime = QDateTime(date, time);
  if (AWallSeconds)
    *AWallSeconds = QDate(1970, 1, 1).daysTo(date) * 86400 + time.msecsSinceStartOfDay() / 1000;
  return true;
}

} // namespace

bool TDbFileBackup::ParseBackupFileName(const QString& AFileName, const QString& ABaseSource, QDateTime& ATime) {
  return ParseWith(BackupNamePattern(ABaseSource), AFileName, ATime);
}

bool TDbFileBackup::IsAutoBackupFile(const QString& AFileName, const QString& ABaseSource, const QString& AExtension) {
  return AutoBackupPattern(ABaseSource, AExtension).match(FileNameOf(AFileName)).hasMatch();
}

TDbBackupList TDbFileBackup::GetBackupHistory(const QString& AFolder, const QString& ABaseSource) {
  TDbBackupList list;
  const QString folder = AFolder.trimmed();
  // A blank or missing folder gives an empty history rather than an error.
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return list;
  const QString base = BaseName(ABaseSource);
  const QRegularExpression pattern = BackupNamePattern(ABaseSource);
  // Hidden files are included. The order from the directory does not matter because the entries
  // are sorted below.
  const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden, QDir::NoSort);
  // keys[i] belongs to list[i]. The two vectors are filled together, so their indexes stay paired.
  std::vector<std::pair<qint64, QString>> keys; // newer first, then the greater name
  for (const QFileInfo& file : files) {
    QDateTime time;
    qint64 wall = 0;
    if (!ParseWith(pattern, file.fileName(), time, &wall))
      continue;
    keys.emplace_back(wall, file.fileName().toLower());
    TDbBackupInfo info;
    info.FileName = file.absoluteFilePath();
    info.DatabaseName = base;
    info.FinishedAt = time;
    // -1 marks a file that disappeared between listing and reading its size.
    info.SizeBytes = file.exists() ? file.size() : -1;
    list.push_back(info);
  }
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // Sorts indexes instead of entries, so each key stays tied to its entry. Newer wall times come
  // first, and equal times fall back to the greater lower-cased name. For example,
  // "dane_..._auto.zip" sorts before "dane_....zip", because '_' (0x5F) is greater than '.'
  // (0x2E).
  std::sort(order.begin(), order.end(), [&](size_t A, size_t B) {
    if (keys[A].first != keys[B].first)
      return keys[A].first > keys[B].first;
    return keys[A].second > keys[B].second;
  });
  TDbBackupList sorted;
  sorted.reserve(list.size());
  for (const size_t i : order)
    sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
  return list;
}

QDateTime TDbFileBackup::NewestArchiveTime(const QString& AFolder, const QString& ABaseSource) {
  const TDbBackupList list = GetBackupHistory(AFolder, ABaseSource);
  // The front of the sorted history is the newest archive. An invalid time means that no archive
  // of this base exists.
  return list.empty() ? QDateTime() : list.front().FinishedAt;
}

bool TDbFileBackup::IsSQLiteFile(const QString& APath) {
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  // The file must start with the 16-byte SQLite header, including its final zero byte. A file that
  // is shorter or cannot be opened is rejected.
  return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Works on a copy of the parameters, forcing provider SQLite and the given file, so the caller's
// connection settings stay unchanged.
std::unique_ptr<TDbConnection> TDbFileBackup::OpenFileConnection(const TDbConnectionParams& AParams, const QString& AFile) {
  TDbConnectionParams params = AParams;
  params.Provider = QStringLiteral("SQLite");
  params.Database = AFile;
  auto connection = std::make_unique<TDbConnection>();
  TdmDatabase::ConfigureConnection(*connection, params);
  QStringList options;
  // Any ForceCreateDatabase option from the configured options is dropped, with or without the
  // "SQLite." prefix, before the single False option is appended.
  for (const QString& line : connection->SpecificOptions()) {
    const QString name = line.section(QLatin1Char('='), 0, 0).trimmed();
    if (name.compare(QLatin1String("SQLite.ForceCreateDatabase"), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String("ForceCreateDatabase"), Qt::CaseInsensitive) != 0)
      options.append(line);
  }
  options.append(QStringLiteral("SQLite.ForceCreateDatabase=False")); // a missing file is never created
  connection->SetSpecificOptions(options);
  connection->Connect();
  // The work here reads each page once: a small page cache keeps a large database's backup small in memory.
  connection->ExecSQL(QStringLiteral("PRAGMA cache_size=-8192"));
  TdmDatabase::RegisterSQLitePolishCollations(*connection);
  TdmDatabase::RegisterSQLitePolishFunctions(*connection);
  return connection;
}

// Rows other than "ok" are collected and joined with "; ". An empty result means the quick check
// found nothing.
QString TDbFileBackup::QuickCheck(TDbConnection& AConnection) {
  QStringList problems;
  TDbQuery query(AConnection, QStringLiteral("PRAGMA quick_check"));
  for (query.Open(); !query.Eof(); query.Next()) {
    const QString row = query.FieldText(0);
    if (row.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
      problems.append(row);
  }
  return problems.join(QStringLiteral("; "));
}

bool TDbFileBackup::DeleteIfExists(const QString& APath) {
  const QFileInfo info(APath);
  // A dangling symlink reports exists() as false but is still removed, because isSymLink() is
  // true.
  if (!info.exists() && !info.isSymLink())
    return true;
  return QFile::remove(APath);
}

bool TDbFileBackup::IsFileInUse(const QString& APath) { return PlatformIsFileInUse(APath); }

// Throws EInOutError with a reason when the entry is missing, has a different size, reads short or
// fails its CRC. Returning normally means the entry was read in full.
void TDbFileBackup::VerifyZipEntry(const QString& AArchive, const QString& AEntryName, int64_t AExpectedSize) {
  TZipReader reader(AArchive);
  const int index = reader.IndexOf(AEntryName);
  if (index < 0)
    throw EInOutError(QStringLiteral("w archiwum nie ma pliku kopii"));
  const TZipEntryInfo info = reader.Entry(index);
  if (info.Size != AExpectedSize)
    throw EInOutError(QStringLiteral("rozmiar kopii w archiwum jest inny niż rozmiar pliku kopii"));
  // The running CRC starts at 0 and is fed each chunk, then compared with the CRC stored in the
  // archive.
  uint32_t crc = 0;
  const TZipReader::TReadResult read =
      reader.Read(index, [&](const char* AData, int64_t ASize) { crc = PlatformCrc32(crc, AData, ASize); });
  if (read == TZipReader::zrShort)
    throw EInOutError(QStringLiteral("archiwum kopii jest niepełne"));
  if (read == TZipReader::zrCrc || crc != info.Crc)
    throw EInOutError(QStringLiteral("suma kontrolna kopii w archiwum się nie zgadza"));
}

// Stores the database under its own file name and each present side file under that name plus its
// suffix; Restore uses this for the safety archive.
void TDbFileBackup::ZipDatabaseFiles(const QString& AArchive, const QString& ADatabaseFile) {
  const QString folder = QFileInfo(AArchive).absolutePath();
  if (!QDir().mkpath(folder))
    throw EInOutError(Format(QStringLiteral("Nie można utworzyć katalogu \"%s\"."), folder));
  const QString name = QFileInfo(ADatabaseFile).fileName();
  TZipWriter writer(AArchive);
  writer.AddFile(name, ADatabaseFile);
  for (const QString& suffix : cSideSuffixes)
    if (QFileInfo::exists(ADatabaseFile + suffix))
      writer.AddFile(name + suffix, ADatabaseFile + suffix);
  writer.Close();
}

// Any std::exception from opening the archive becomes an error text and a null reader.
std::unique_ptr<TZipReader> TDbFileBackup::OpenBackupArchive(const QString& AArchive, QString& AError) {
  AError.clear();
  try {
    return std::make_unique<TZipReader>(AArchive);
  } catch (const std::exception& e) {
    AError = QStringLiteral("Plik kopii nie jest poprawnym archiwum ZIP: ") + QString::fromUtf8(e.what());
    return nullptr;
  }
}

bool TDbFileBackup::ExtractDatabase(const QString& AArchive, const QString& ADatabaseFile, const QString& ATarget,
                                    QString& AError) {
  const std::unique_ptr<TZipReader> reader = OpenBackupArchive(AArchive, AError);
  if (!reader)
    return false;
  // Entries whose file name matches the database's name are tried first, and all other entries
  // follow as a fallback.
  const QString wanted = QFileInfo(ADatabaseFile).fileName();
  std::vector<int> named, others;
  for (int i = 0; i < reader->Count(); ++i) {
    const TZipEntryInfo info = reader->Entry(i);
    if (info.IsFolder)
      continue;
    if (FileNameOf(info.Name).compare(wanted, Qt::CaseInsensitive) == 0)
      named.insert(named.begin(), i);
    else
      others.push_back(i);
  }
  named.insert(named.end(), others.begin(), others.end());
  for (const int index : named) {
    reader->ExtractTo(index, ATarget); // the target is ours: an entry's name never makes a path
    // An entry without the SQLite header is deleted from the target and the next candidate is
    // tried.
    if (!IsSQLiteFile(ATarget)) {
      DeleteIfExists(ATarget);
      continue;
    }
    // A safety archive holds the log of its database as well: it goes beside the copy, to be applied.
    const QString chosen = reader->Entry(index).Name;
    // Only -wal and -journal are restored; a -shm file in the archive is not extracted.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
      const int side = reader->IndexOf(chosen + suffix);
      if (side >= 0)
        reader->ExtractTo(side, ATarget + suffix);
    }
    return true;
  }
  // Reached when no entry yields a SQLite file, including the case of an archive with no file
  // entries at all.
  AError = QStringLiteral("W archiwum kopii nie ma pliku bazy danych SQLite.");
  return false;
}

bool TDbFileBackup::Backup(const TDbConnectionParams& AParams, const QString& AArchive, QString& AError) {
  AError.clear();
  if (!IsSQLite(AParams.Provider)) {
    AError = Format(QStringLiteral("Kopia pliku bazy: obsługiwana tylko dla bazy SQLite (wybrano: %s)."), AParams.Provider);
    return false;
  }
  const QString database = AParams.Database;
  if (database.trimmed().isEmpty() || !QFileInfo::exists(database)) {
    AError = Format(QStringLiteral("Nie znaleziono pliku bazy danych %s."), database);
    return false;
  }
  if (AArchive.trimmed().isEmpty()) {
    AError = QStringLiteral("Nie podano pliku kopii bazy danych.");
    return false;
  }
  // The image is a temporary file beside the archive and is removed on both success and failure.
  const QString image = AArchive + QStringLiteral(".tmp");
  bool ok = false;
  try {
    const QString folder = QFileInfo(AArchive).absolutePath();
    if (!QDir().mkpath(folder))
      throw EInOutError(Format(QStringLiteral("Nie można utworzyć katalogu \"%s\"."), folder));
    DeleteIfExists(image);
    {
      auto connection = OpenFileConnection(AParams, database);
      QString quoted = image;
      // Quotes are doubled for the SQL literal, so "it's" becomes "it''s".
      quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
      // VACUUM INTO writes a compacted, consistent copy of the database to a new file.
      connection->ExecSQL(QStringLiteral("VACUUM INTO '") + quoted + QLatin1Char('\''));
    }
    Step(QStringLiteral("image"), image);
    if (!IsSQLiteFile(image))
      throw EInOutError(QStringLiteral("obraz bazy nie jest plikiem bazy SQLite"));
    // No checkpoint is needed here: the image is only read, and its side files are not archived.
    if (const QString problems = CheckFile(AParams, image, false); !problems.isEmpty())
      throw EInOutError(Format(QStringLiteral("obraz bazy nie przeszedł sprawdzenia spójności: %s"), problems));
    // The entry carries the database's file name, which ExtractDatabase later prefers over other
    // entries.
    const QString entry = QFileInfo(database).fileName();
    {
      TZipWriter writer(AArchive);
      writer.AddFile(entry, image);
      bool told = false;
      // std::exchange makes the deflate step fire only on the first progress call.
      writer.SetProgress([&](double) {
        if (!std::exchange(told, true))
          Step(QStringLiteral("deflate"), AArchive);
      });
      writer.Close();
    }
    try {
      Step(QStringLiteral("archive"), AArchive);
      // The expected size is the image's, since that is exactly what was deflated into the
      // archive.
      VerifyZipEntry(AArchive, entry, QFileInfo(image).size());
    } catch (...) {
      DeleteIfExists(AArchive); // an archive that does not read back is no backup
      throw;
    }
    ok = true;
  } catch (const std::exception& e) {
    AError = QStringLiteral("Nie można wykonać kopii bazy danych: ") + QString::fromUtf8(e.what());
  }
  DeleteIfExists(image);
  return ok;
}

TDbRestoreResult TDbFileBackup::Restore(const TDbConnectionParams& AParams, const QString& ABackup,
                                        const QString& ASafetyFolder, const TDbMaintenanceProgress& AProgress) {
  TDbRestoreResult result;
  const QString database = AParams.Database;
  if (!IsSQLite(AParams.Provider)) {
    result.Message = Format(QStringLiteral("Odtworzenie pliku bazy: obsługiwane tylko dla bazy SQLite (wybrano: %s)."), AParams.Provider);
    return result;
  }
  if (database.trimmed().isEmpty()) {
    result.Message = QStringLiteral("Nie podano pliku bazy danych do odtworzenia.");
    return result;
  }
  if (ABackup.trimmed().isEmpty() || !QFileInfo::exists(ABackup)) {
    result.Message = Format(QStringLiteral("Nie znaleziono pliku kopii %s."), ABackup);
    return result;
  }
  // Restoring a file over itself is refused before anything is touched.
  if (SameFile(ABackup, database)) {
    result.Message = QStringLiteral("Wskazany plik kopii jest bieżącym plikiem bazy danych.");
    return result;
  }
  // Refused while the database is open, since its file cannot then be swapped.
  if (QFileInfo::exists(database) && IsFileInUse(database)) {
    result.Message = cInUse + QLatin1Char('.');
    return result;
  }
  auto progress = [&](const QString& AText) {
    if (AProgress)
      AProgress(AText);
  };
  const QString restored = database + QStringLiteral(".odtwarzana");
  const QString previous = database + QStringLiteral(".poprzednia");
  try {
    const QString folder = QFileInfo(database).absolutePath();
    if (!QDir().mkpath(folder))
      throw EInOutError(Format(QStringLiteral("Nie można utworzyć katalogu \"%s\"."), folder));
    DeleteWithSideFiles(restored); // a leftover log must not be applied to the new copy
    progress(QStringLiteral("Rozpakowanie kopii ") + ABackup + QStringLiteral("..."));
    // Archives are recognised by the ".zip" ending without regard to case; any other file is
    // copied as is and must carry the SQLite header.
    if (ABackup.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
      QString error;
      if (!ExtractDatabase(ABackup, database, restored, error)) {
        DeleteWithSideFiles(restored);
        result.Message = error;
        return result;
      }
    } else {
      if (!QFile::copy(ABackup, restored))
        throw EInOutError(Format(QStringLiteral("Nie można skopiować pliku %s."), ABackup));
      if (!IsSQLiteFile(restored)) {
        DeleteIfExists(restored);
        result.Message = QStringLiteral("Plik kopii nie zawiera bazy danych SQLite.");
        return result;
      }
    }
    Step(QStringLiteral("restored"), restored);
    progress(QStringLiteral("Sprawdzanie bazy z kopii..."));
    // The checkpoint folds any restored WAL log into the file, so the side files deleted next hold
    // nothing still needed.
    const QString problems = CheckFile(AParams, restored, true);
    for (const QString& suffix : cSideSuffixes)
      DeleteIfExists(restored + suffix);
    if (!problems.isEmpty()) {
      DeleteIfExists(restored);
      result.Message = QStringLiteral("Baza z kopii jest uszkodzona - odtworzenie przerwane: ") + problems;
      return result;
    }
    // Only an existing database is archived and moved aside; when none exists, the restored file
    // is simply moved into place.
    if (QFileInfo::exists(database)) {
      // The safety archive goes to the given folder, or to "Kopie" beside the database, named with
      // the safety suffix and the current time.
      result.SafetyBackupFile = BackupFileName(BackupDirectory(ASafetyFolder, database), database, QDateTime::currentDateTime(),
                                               TDbMaintenance::SafetySuffix());
      progress(QStringLiteral("Kopia bezpieczeństwa bieżącej bazy do pliku ") + result.SafetyBackupFile + QStringLiteral("..."));
      try {
        ZipDatabaseFiles(result.SafetyBackupFile, database);
      } catch (const std::exception& e) {
        DeleteIfExists(result.SafetyBackupFile);
        result.SafetyBackupFile.clear();
        DeleteIfExists(restored);
        result.Message = QStringLiteral("Nie wykonano kopii bieżącej bazy - odtworzenie przerwane. ") + QString::fromUtf8(e.what());
        return result;
      }
      progress(QStringLiteral("Podmiana pliku bazy danych..."));
      if (IsFileInUse(database)) { // opened while the copy was made
        DeleteIfExists(restored);
        result.Message = cInUse + QLatin1Char('.');
        return result;
      }
      // Clears leftovers of an earlier attempt so that the move to "previous" finds no target.
      DeleteWithSideFiles(previous);
      QString error;
      // The main file moves first and then its side files. If a side file cannot move, the main
      // file is moved back so the database stays usable.
      bool moved = MoveFile(database, previous, error);
      if (moved) {
        try {
          MoveSideFiles(database, previous);
        } catch (const std::exception& e) {
          error = QString::fromUtf8(e.what());
          // The error text is replaced only if moving the main file back also fails.
          MoveFile(previous, database, error);
          moved = false;
        }
      }
      if (!moved) {
        DeleteIfExists(restored);
        result.Message = cInUse + QStringLiteral(": ") + error;
        return result;
      }
    }
    try {
      Step(QStringLiteral("place"), restored);
      MoveOrRaise(restored, database);
    } catch (...) {
      // The old files return only when the database path is still empty, so a file placed in the
      // meantime is never overwritten.
      if (QFileInfo::exists(previous) && !QFileInfo::exists(database)) {
        QString error;
        if (MoveFile(previous, database, error))
          MoveSideFiles(previous, database);
      }
      throw;
    }
    // Side files now at the database path belong to no file and would be applied to the restored
    // one, so they are removed.
    for (const QString& suffix : cSideSuffixes)
      DeleteIfExists(database + suffix);
    // After success the safety archive is the only remaining copy of the old database.
    DeleteWithSideFiles(previous);
    result.Success = true;
    result.Message = Format(QStringLiteral("Odtworzono bazę danych z kopii %s."), ABackup);
    if (!result.SafetyBackupFile.isEmpty())
      result.Message += Format(QStringLiteral(" Kopia bezpieczeństwa poprzedniej bazy: %s."), result.SafetyBackupFile);
  } catch (const std::exception& e) {
    result.Success = false;
    result.Message = QStringLiteral("Nie można odtworzyć bazy danych: ") + QString::fromUtf8(e.what());
    // Any failure after unpacking also removes the restored file.
    DeleteIfExists(restored);
  }
  return result;
}
