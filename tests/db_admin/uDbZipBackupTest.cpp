// The SQL Server ZIP backup: folder and path rules, packing and checking a ".bak" for real, and the
// backup, restore and history over a scripted server that writes the ".bak" files it is asked for.
#include "db_admin/uDbFileBackup.h"
#include "db_admin/uDbZipBackup.h"
#include "platform/uPlatformFolderAccess.h"
#include "platform/uPlatformOs.h"
#include "platform/uPlatformZip.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestScriptedSqlServer.h"
#include "uDbAdminTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Fills the buffer from a generator seeded with 42, so two calls with the same size give the same
// bytes. That lets a test compare what the scripted server wrote with its own copy. Only ASize / 4
// whole words are filled. Every size used here is a multiple of 4, so no byte stays uninitialized.
// Random content barely compresses, so archive sizes stay close to the input size.
QByteArray RandomBytes(qsizetype ASize) {
  QByteArray data(ASize, Qt::Uninitialized);
  QRandomGenerator generator(42);
  generator.fillRange(reinterpret_cast<quint32*>(data.data()), ASize / 4);
  return data;
}

TDbConnectionParams Profile() { return DbAdminServerProfile(); }

// Lists plain files only, so an empty working folder gives an empty list even if subfolders
// remain.
QStringList FilesIn(const QString& AFolder) { return QDir(AFolder).entryList(QDir::Files); }

// Patches the little-endian 32-bit field at AOffset of the local header and at ACentralOffset of the
// central directory entry of the first entry.
void PatchBoth(const QString& AArchive, int ALocalOffset, int ACentralOffset, const std::function<quint32(quint32)>& AChange) {
  // The local header offset counts from the start of the file, so this assumes the first entry's
  // local header begins at byte 0. The central offset counts from the central directory entry
  // found below.
  QFile file(AArchive);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  // "PK\x01\x02" is the ZIP central directory entry signature. With one entry, its last occurrence
  // is that entry's central record. The assert rejects an archive with no central directory.
  const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
  ASSERT_GT(central, 0);
  // Both copies are changed the same way, so the damage cannot be caught just by comparing the
  // local header with the central record. It has to be found by checking against the .bak itself.
  for (const qsizetype at : {qsizetype(ALocalOffset), central + ACentralOffset}) {
    quint32 value = 0;
    memcpy(&value, bytes.constData() + at, 4);
    value = AChange(value);
    memcpy(bytes.data() + at, &value, 4);
  }
  // The patched bytes keep the file's length, so writing from offset 0 overwrites the whole file
  // in place.
  file.seek(0);
  file.write(bytes);
}

// A scripted server on this computer (or on AComputer) whose BACKUP writes ABak bytes at the bound file.
struct TZipServer {
  // The default name makes the server look local; passing another name makes it look remote. The
  // first column of the ComputerNamePhysicalNetBIOS row is the name that Backup and Restore
  // compare with this computer.
  explicit TZipServer(const QString& AComputer = PlatformComputerName(), const QByteArray& ABak = RandomBytes(300000)) {
    Server.On(QStringLiteral("ComputerNamePhysicalNetBIOS"))
        .Rows({"a", "b", "c", "d"}, {{AComputer, 4, QStringLiteral("Express Edition"), QStringLiteral("16.0.1000.6")}});
    Server.On(QStringLiteral("sys.dm_server_services")).Scalar(QStringLiteral("NT Service\\MSSQL$SQLEXPRESS"));
    Server.On(QStringLiteral("sys.databases")).Scalar(1);
    // Acts as the server writing the backup. Parameter 0 is the target path bound to "TO DISK =
    // ?". Each path is recorded in Written so tests can check where the server was asked to write.
    Server.On(QStringLiteral("BACKUP DATABASE")).Reply([this, ABak](const TScriptedStatement& S) {
      const QString path = S.Params.at(0).Text;
      Written.append(path);
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write(ABak);
      return TScriptedResult();
    });
    // The header version 16 and ProductMajorVersion 16 agree, so a restore of these files is not
    // refused for a version difference.
    Server.On(QStringLiteral("RESTORE HEADERONLY")).Rows({"SoftwareVersionMajor"}, {{16}});
    Server.On(QStringLiteral("ProductMajorVersion")).Scalar(16);
  }
  TScriptedSqlServer Server;
  QStringList Written;
};

class DbZipBackupTest : public ::testing::Test {
protected:
  // Data must be declared before XdgDataHome, because members are initialized in declaration order
  // and the override reads Data.Path(). This points XDG_DATA_HOME at a fresh folder, so
  // DefaultBackupDirectory and WorkDirectory fall inside it.
  TTestFolder Data;
  TEnvOverride XdgDataHome{"XDG_DATA_HOME", Data.Path()};
  TTestFolder Folder;
  // StepHook and PlatformRemoteDriveQuery return shared global slots. Without this reset, a hook
  // or fake drive query set by one test would act in the next.
  void TearDown() override {
    TDbFileBackup::StepHook() = {};
    PlatformRemoteDriveQuery() = {};
  }
};

} // namespace

TEST_F(DbZipBackupTest, FolderAndNetworkRules) {
  // The working folder is a subfolder of the default backup folder, and both sit under
  // XDG_DATA_HOME.
  EXPECT_EQ(TDbZipBackup::DefaultBackupDirectory(), Data.Path() + QStringLiteral("/QEL Software/Kopie"));
  EXPECT_EQ(TDbZipBackup::WorkDirectory(), Data.Path() + QStringLiteral("/QEL Software/Kopie/Robocze"));
  const struct {
    QString In, Out;
  } folders[] = {
      {QStringLiteral("D:\\"), QStringLiteral("D:\\")},
      {QStringLiteral(" D:\\Kopie\\ "), QStringLiteral("D:\\Kopie")},
      {QStringLiteral("/srv/kopie/"), QStringLiteral("/srv/kopie")},
      {QStringLiteral("/"), QStringLiteral("/")},
      {QString(), TDbZipBackup::DefaultBackupDirectory()},
      {QStringLiteral("  "), TDbZipBackup::DefaultBackupDirectory()},
  };
  // The rules these rows check: surrounding spaces are trimmed, and a trailing separator is
  // dropped except when the path is only a root ("D:\" or "/"). An empty or blank input falls back
  // to the default folder.
  for (const auto& c : folders)
    EXPECT_EQ(TDbZipBackup::NormalizeDirectory(c.In), c.Out) << c.In.toStdString();

  // Fakes the drive query so that only drive Z counts as remote. UNC names count as network
  // without the query; the "\\?\UNC\" and "\\.\Z:" forms are recognized too. " z:\Kopie" shows
  // that the drive letter is matched after trimming and regardless of case.
  PlatformRemoteDriveQuery() = [](QChar ADrive) { return ADrive == QLatin1Char('Z'); };
  const struct {
    QString Path;
    bool Network;
  } paths[] = {
      {QStringLiteral("\\\\serwer\\kopie"), true},     {QStringLiteral("\\\\?\\UNC\\serwer\\kopie"), true},
      {QStringLiteral(" z:\\Kopie"), true},            {QStringLiteral("C:\\Kopie"), false},
      {QStringLiteral("\\\\?\\C:\\Kopie"), false},     {QStringLiteral("/srv/kopie"), false},
      {QString(), false},                              {QStringLiteral("\\\\.\\Z:\\Kopie"), true},
  };
  for (const auto& c : paths)
    EXPECT_EQ(TDbZipBackup::IsNetworkPath(c.Path), c.Network) << c.Path.toStdString();
  // With no drive query set, a drive letter alone never makes a path a network path.
  PlatformRemoteDriveQuery() = {};
  EXPECT_FALSE(TDbZipBackup::IsNetworkPath(QStringLiteral("Z:\\Kopie")));
  // Worked example: folder "D:\Kopie", database Firma, 2026-12-14 18:15:00 and suffix "auto" give
  // Firma_20261214_181500_auto.zip. The folder's backslash is kept as the separator.
  EXPECT_EQ(TDbZipBackup::BackupFileName(QStringLiteral("D:\\Kopie"), QStringLiteral("Firma"), QDateTime(QDate(2026, 12, 14), QTime(18, 15)),
                                         QStringLiteral("auto")),
            QStringLiteral("D:\\Kopie\\Firma_20261214_181500_auto.zip"));
}

TEST_F(DbZipBackupTest, PacksAndChecksABak) {
  // The 50 MB input of incompressible data exercises a large entry. The check below needs the
  // unzip, zipinfo and python3 programs.
  const QString bak = Folder.Write(QStringLiteral("Firma_20261214_181500.bak"), RandomBytes(50 * 1024 * 1024));
  const QString archive = Folder.File(QStringLiteral("Kopie/Firma_20261214_181500.zip"));
  QDir().mkpath(QFileInfo(archive).path());
  TDbZipBackup::PackBakToZip(bak, archive);
  int code = -1;
  // "unzip -tq" tests every entry's data against its CRC. An exit code of 0 means the archive is
  // sound as read by an independent tool.
  RunProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}, &code);
  EXPECT_EQ(code, 0);
  // The archive must hold exactly one entry, named after the .bak file without any folder part.
  EXPECT_EQ(RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}).trimmed(), QStringLiteral("Firma_20261214_181500.bak"));
  const QString info = RunProgram(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive});
  // The stored CRC is compared with zlib.crc32 of the source file, so the checksum matches the
  // original bytes and not just whatever was written.
  const QString crc = QRegularExpression(QStringLiteral("32-bit CRC value \\(hex\\):\\s+([0-9a-f]{8})")).match(info).captured(1);
  const QString expected = RunProgram(QStringLiteral("/usr/bin/python3"),
                                      {QStringLiteral("-c"), QStringLiteral("import sys, zlib; print('%08x' % zlib.crc32(open(sys.argv[1], 'rb').read()))"), bak})
                               .trimmed();
  EXPECT_EQ(crc, expected);
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("compression method:\\s+deflated")))) << info.toStdString();
}

// Each case damages the freshly written archive before PackBakToZip checks it. Each must raise
// EInOutError with that case's reason and leave no archive behind. Because the failed archive is
// deleted, the same path can be reused for the next case.
TEST_F(DbZipBackupTest, ADamagedArchiveFailsItsCheckAndIsDeleted) {
  const QString bak = Folder.Write(QStringLiteral("Firma_1.bak"), RandomBytes(3 * 1024 * 1024));
  const QString archive = Folder.File(QStringLiteral("Firma_1.zip"));
  const struct {
    QString Reason;
    std::function<void(const QString&)> Damage;
  } cases[] = {
      {QStringLiteral("w archiwum nie ma pliku kopii"),
       [](const QString& A) { PatchBoth(A, 30, 46, [](quint32 V) { return V ^ 0x20u; }); }}, // the name's first letters
      {QStringLiteral("rozmiar kopii w archiwum jest inny niż rozmiar pliku kopii"),
       [](const QString& A) { PatchBoth(A, 22, 24, [](quint32 V) { return V + 1; }); }},
      {QStringLiteral("archiwum kopii jest niepełne"),
       [](const QString& A) { PatchBoth(A, 18, 20, [](quint32 V) { return V / 2; }); }},
      {QStringLiteral("suma kontrolna kopii w archiwum się nie zgadza"),
       [](const QString& A) { PatchBoth(A, 14, 16, [](quint32 V) { return ~V; }); }},
  };
  for (const auto& c : cases) {
    // The hook runs at the "archive" step with the archive's path, that is after the archive is
    // written and before it is checked.
    TDbFileBackup::StepHook() = [&](const QString& AStep, const QString& APath) {
      if (AStep == QLatin1String("archive"))
        c.Damage(APath);
    };
    try {
      TDbZipBackup::PackBakToZip(bak, archive);
      ADD_FAILURE() << "no failure for " << c.Reason.toStdString();
    } catch (const EInOutError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), c.Reason);
    }
    EXPECT_FALSE(QFileInfo::exists(archive)) << c.Reason.toStdString();
  }
}

// ExtractBak takes the .bak entry, or, when there is exactly one entry, that entry whatever its
// name.
TEST_F(DbZipBackupTest, UnpacksTheBakEntryOrTheOnlyOne) {
  const QString bak = Folder.Write(QStringLiteral("a.bin"), RandomBytes(100000));
  const QString text = Folder.Write(QStringLiteral("b.txt"), "opis");
  const QString single = Folder.File(QStringLiteral("jeden.zip"));
  {
    TZipWriter writer(single);
    writer.AddFile(QStringLiteral("kopia.dat"), bak);
    writer.Close();
  }
  const QString several = Folder.File(QStringLiteral("kilka.zip"));
  {
    TZipWriter writer(several);
    writer.AddFile(QStringLiteral("opis.txt"), text);
    writer.AddFile(QStringLiteral("kopia.dat"), bak);
    writer.Close();
  }
  QString error;
  const QString target = Folder.File(QStringLiteral("wynik.bak"));
  ASSERT_TRUE(TDbZipBackup::ExtractBak(single, target, error)) << error.toStdString();
  EXPECT_EQ(TTestFolder::Read(target), TTestFolder::Read(bak));
  // Two entries, neither ending in .bak, give no choice, so extraction is refused with this
  // message.
  EXPECT_FALSE(TDbZipBackup::ExtractBak(several, target, error));
  EXPECT_EQ(error, QStringLiteral("W archiwum nie ma pliku kopii bazy SQL Server (.bak)."));
  EXPECT_FALSE(TDbZipBackup::ExtractBak(text, target, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Plik kopii nie jest poprawnym archiwum ZIP: "))) << error.toStdString();

  TDbZipBackup::CopyFileChecked(bak, target);
  EXPECT_EQ(TTestFolder::Read(target), TTestFolder::Read(bak));
  // A file whose size on disk is not what reading it gives (the system's own files).
  try {
    // On Linux, procfs files report a size of 0 while reading them returns text. The size check
    // after the copy therefore fails.
    TDbZipBackup::CopyFileChecked(QStringLiteral("/proc/self/status"), target);
    ADD_FAILURE() << "a copy of another size passed";
  } catch (const EInOutError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("kopia pliku ma inny rozmiar niż plik źródłowy"));
  }
}

// A server on another computer could not write the .bak where this program reads it, so the backup
// is refused. Nothing is created first: no BACKUP statement, no archive folder and no working
// folder.
TEST_F(DbZipBackupTest, BackupNeedsTheServerOnThisComputer) {
  TZipServer remote(QStringLiteral("SRV-ZDALNY"));
  const QString archive = Folder.File(QStringLiteral("Kopie/Firma_20261214_181500.zip"));
  QString error;
  EXPECT_FALSE(TDbZipBackup::Backup(Profile(), archive, error));
  EXPECT_EQ(error, QStringLiteral("Kopia bazy danych: kopia w pliku ZIP wymaga SQL Server na tym komputerze (serwer działa na komputerze "
                                  "SRV-ZDALNY) - wykonaj ją na komputerze z serwerem albo wyłącz kopię ZIP w parametrach programu."));
  EXPECT_TRUE(remote.Written.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(archive).path()));
  EXPECT_FALSE(QFileInfo::exists(TDbZipBackup::WorkDirectory()));
}

TEST_F(DbZipBackupTest, BackupPacksWhatTheServerWrote) {
  const QByteArray bak = RandomBytes(400000);
  TZipServer local(PlatformComputerName(), bak);
  const QString archive = Folder.File(QStringLiteral("Kopie/Firma_20261214_181500.zip"));
  QString error;
  ASSERT_TRUE(TDbZipBackup::Backup(Profile(), archive, error)) << error.toStdString();
  // The .bak name comes from the archive name with the extension changed, and the server writes it
  // in the working folder. Exactly one BACKUP statement is issued.
  ASSERT_EQ(local.Written, QStringList({TDbZipBackup::WorkDirectory() + QStringLiteral("/Firma_20261214_181500.bak")}));
  // COPY_ONLY, INIT and CHECKSUM are fixed in the statement. The path and backup name are bound as
  // parameters.
  EXPECT_EQ(local.Server.Matching(QStringLiteral("BACKUP DATABASE")).at(0).Sql,
            QStringLiteral("BACKUP DATABASE [Firma] TO DISK = ? WITH COPY_ONLY, INIT, CHECKSUM, NAME = ?"));
  TZipReader reader(archive);
  ASSERT_EQ(reader.Count(), 1);
  EXPECT_EQ(reader.Entry(0).Name, QStringLiteral("Firma_20261214_181500.bak"));
  const QString out = Folder.File(QStringLiteral("out.bak"));
  reader.ExtractTo(0, out);
  EXPECT_EQ(TTestFolder::Read(out), bak);
  // After a successful pack, the working .bak is removed.
  EXPECT_EQ(FilesIn(TDbZipBackup::WorkDirectory()), QStringList());

  // A failure while packing must still clear the working folder and leave no partial ZIP. The
  // error carries a prefix in front of the hook's message.
  TDbFileBackup::StepHook() = [](const QString& AStep, const QString&) {
    if (AStep == QLatin1String("archive"))
      throw EInOutError(QStringLiteral("brak miejsca na dysku"));
  };
  EXPECT_FALSE(TDbZipBackup::Backup(Profile(), Folder.File(QStringLiteral("Kopie/Firma_2.zip")), error));
  EXPECT_EQ(error, QStringLiteral("Kopia bazy danych: nie można spakować kopii do pliku ZIP: brak miejsca na dysku"));
  EXPECT_EQ(FilesIn(TDbZipBackup::WorkDirectory()), QStringList());
  EXPECT_FALSE(QFileInfo::exists(Folder.File(QStringLiteral("Kopie/Firma_2.zip"))));
}

TEST_F(DbZipBackupTest, RestoreFromAnArchiveGoesThroughTheWorkingFolder) {
  const QByteArray bak = RandomBytes(200000);
  TZipServer local(PlatformComputerName(), bak);
  const QString zipFolder = Folder.File(QStringLiteral("Kopie"));
  const QString source = Folder.Write(QStringLiteral("Kopie/Firma_20261201_120000.bak"), bak);
  const QString archive = Folder.File(QStringLiteral("Kopie/Firma_20261201_120000.zip"));
  TDbZipBackup::PackBakToZip(source, archive);
  // Only the archive remains, so the restore can only get the .bak by unpacking it.
  QFile::remove(source);
  // The unpacked file is "<archive base>.odtwarzana.bak" in the working folder; this is the path
  // RESTORE DATABASE must use.
  const QString work = TDbZipBackup::WorkDirectory() + QStringLiteral("/Firma_20261201_120000.odtwarzana.bak");
  // VERIFYONLY is issued both for the unpacked file and for the safety backup made before the
  // restore. When it names the unpacked file, that file must already hold the original bytes.
  local.Server.On(QStringLiteral("RESTORE VERIFYONLY FROM DISK = ?")).Reply([&](const TScriptedStatement& S) {
    EXPECT_TRUE(S.Params.at(0).Text == work || S.Params.at(0).Text.endsWith(QLatin1String("_przed_odtworzeniem.bak")))
        << S.Params.at(0).Text.toStdString();
    if (S.Params.at(0).Text == work) {
      EXPECT_EQ(TTestFolder::Read(work), bak);
    }
    return TScriptedResult();
  });
  QStringList progress;
  const TDbRestoreResult r = TDbZipBackup::Restore(Profile(), archive, zipFolder, [&](const QString& T) { progress.append(T); });
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_EQ(progress.first(), QStringLiteral("Rozpakowywanie kopii..."));
  // The safety backup of the current database is packed into the ZIP folder given to Restore,
  // named Firma_..._przed_odtworzeniem.zip.
  EXPECT_TRUE(r.SafetyBackupFile.startsWith(zipFolder + QStringLiteral("/Firma_")));
  EXPECT_TRUE(r.SafetyBackupFile.endsWith(QStringLiteral("_przed_odtworzeniem.zip")));
  EXPECT_TRUE(QFileInfo::exists(r.SafetyBackupFile));
  EXPECT_EQ(r.Message, QStringLiteral("Odtworzono bazę Firma z kopii ") + archive + QStringLiteral(". Kopia bazy sprzed odtworzenia: ") +
                           r.SafetyBackupFile + QLatin1Char('.'));
  EXPECT_EQ(local.Server.Matching(QStringLiteral("RESTORE DATABASE")).at(0).Params.at(0).Text, work);
  // Both the unpacked .bak and the safety .bak are removed from the working folder after success.
  EXPECT_EQ(FilesIn(TDbZipBackup::WorkDirectory()), QStringList());

  // A safety backup that cannot be packed stays as the server wrote it.
  TDbFileBackup::StepHook() = [](const QString& AStep, const QString& APath) {
    // Only packing of the safety backup fails. The restore itself must still succeed, keep the
    // server's .bak in the working folder, and append the reason to the message.
    if (AStep == QLatin1String("archive") && APath.contains(QLatin1String("przed_odtworzeniem")))
      throw EInOutError(QStringLiteral("brak miejsca na dysku"));
  };
  const TDbRestoreResult kept = TDbZipBackup::Restore(Profile(), archive, zipFolder, {});
  ASSERT_TRUE(kept.Success) << kept.Message.toStdString();
  EXPECT_TRUE(kept.SafetyBackupFile.startsWith(TDbZipBackup::WorkDirectory()));
  EXPECT_TRUE(kept.SafetyBackupFile.endsWith(QStringLiteral("_przed_odtworzeniem.bak")));
  EXPECT_TRUE(kept.Message.endsWith(QStringLiteral(" Kopii bezpieczeństwa nie spakowano do ZIP: brak miejsca na dysku"))) << kept.Message.toStdString();
  EXPECT_TRUE(QFileInfo::exists(kept.SafetyBackupFile));
}

TEST_F(DbZipBackupTest, RestoreFromABakLocalOrOnTheNetwork) {
  const QByteArray bak = RandomBytes(100000);
  TZipServer local(PlatformComputerName(), bak);
  const QString localBak = Folder.Write(QStringLiteral("Firma_x.bak"), bak);
  // A local .bak is restored straight from its own path without a copy. With no ZIP folder given,
  // the safety backup goes to the default backup folder.
  TDbRestoreResult r = TDbZipBackup::Restore(Profile(), localBak, QString(), {});
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_EQ(local.Server.Matching(QStringLiteral("RESTORE DATABASE")).back().Params.at(0).Text, localBak);
  EXPECT_TRUE(r.SafetyBackupFile.startsWith(TDbZipBackup::DefaultBackupDirectory() + QStringLiteral("/Firma_")));

  // A share seen through its UNC name (here a file of that name in the current folder).
  const QString current = QDir::currentPath();
  // On this platform the UNC name is an ordinary relative file name with backslashes. Switching to
  // Folder makes it resolve to the file written next.
  ASSERT_TRUE(QDir::setCurrent(Folder.Path()));
  const QString share = QStringLiteral("\\\\serwer\\kopie\\Firma_y.bak");
  Folder.Write(share, bak);
  QStringList progress;
  r = TDbZipBackup::Restore(Profile(), share, QString(), [&](const QString& T) { progress.append(T); });
  // The current folder is restored before any assert, so a failed assert cannot leave later tests
  // running in Folder.
  QDir::setCurrent(current);
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_EQ(progress.first(), QStringLiteral("Kopiowanie pliku kopii z dysku sieciowego..."));
  // A network path is first copied into the working folder as "<name>.odtwarzana.bak", and the
  // server restores from that copy. The message still names the share path the user chose.
  EXPECT_EQ(local.Server.Matching(QStringLiteral("RESTORE DATABASE")).back().Params.at(0).Text,
            TDbZipBackup::WorkDirectory() + QStringLiteral("/Firma_y.odtwarzana.bak"));
  EXPECT_TRUE(r.Message.contains(QStringLiteral(" z kopii ") + share + QStringLiteral(". "))) << r.Message.toStdString();
}

TEST_F(DbZipBackupTest, RefusalsBeforeTheRestoreLeaveTheDataAlone) {
  const QString notStarted = QStringLiteral("Odtworzenie nie zostało rozpoczęte - dane bez zmian. ");
  {
    // k.zip does not exist, so this shows the remote-server check happens before the file is read.
    // The braces end the remote server before the local one is made.
    TZipServer remote(QStringLiteral("SRV-ZDALNY"));
    const TDbRestoreResult r = TDbZipBackup::Restore(Profile(), Folder.File(QStringLiteral("k.zip")), QString(), {});
    EXPECT_TRUE(r.Message.startsWith(notStarted + QStringLiteral("Odtworzenie bazy danych: kopia w pliku ZIP wymaga SQL Server")))
        << r.Message.toStdString();
  }
  TZipServer local;
  const QString text = Folder.Write(QStringLiteral("opisy.zip"), "nie archiwum");
  TDbRestoreResult r = TDbZipBackup::Restore(Profile(), text, QString(), {});
  EXPECT_TRUE(r.Message.startsWith(notStarted + QStringLiteral("Plik kopii nie jest poprawnym archiwum ZIP: "))) << r.Message.toStdString();
  const QString two = Folder.File(QStringLiteral("dwa.zip"));
  {
    TZipWriter writer(two);
    writer.AddFile(QStringLiteral("a.txt"), text);
    writer.AddFile(QStringLiteral("b.txt"), text);
    writer.Close();
  }
  r = TDbZipBackup::Restore(Profile(), two, QString(), {});
  EXPECT_EQ(r.Message, notStarted + QStringLiteral("W archiwum nie ma pliku kopii bazy SQL Server (.bak)."));
  const QString blocked = Folder.Write(QStringLiteral("blokada"), "plik");
  // The target folder lies under a plain file, so it cannot be created. This message, and not the
  // missing-.bak one, shows the folder is prepared before the archive is inspected.
  r = TDbZipBackup::Restore(Profile(), two, blocked + QStringLiteral("/Kopie"), {});
  EXPECT_TRUE(r.Message.startsWith(notStarted + QStringLiteral("Nie można przygotować katalogu kopii ") + blocked)) << r.Message.toStdString();
  // None of the refusals above reached any RESTORE statement or left a file in the working folder.
  EXPECT_TRUE(local.Server.Matching(QStringLiteral("RESTORE")).empty());
  EXPECT_EQ(FilesIn(TDbZipBackup::WorkDirectory()), QStringList());
  // A blank path is rejected on its own, without the "not started" prefix.
  EXPECT_EQ(TDbZipBackup::Restore(Profile(), QStringLiteral(" "), QString(), {}).Message,
            QStringLiteral("Odtworzenie bazy danych: wybierz plik kopii."));
}

TEST_F(DbZipBackupTest, HistoryMergesArchivesWithTheServersOtherBackups) {
  const QString zipFolder = Folder.File(QStringLiteral("Kopie"));
  // Only the archive names matter for the history; their "PK" content is never opened. Inna_
  // belongs to another database and is left out.
  Folder.Write(QStringLiteral("Kopie/Firma_20261210_100000.zip"), "PK");
  Folder.Write(QStringLiteral("Kopie/Firma_20261212_100000_auto.zip"), "PK");
  Folder.Write(QStringLiteral("Kopie/Inna_20261213_100000.zip"), "PK");
  const QString work = TDbZipBackup::WorkDirectory();
  // Each row is: device path, database, finish time on the given day of December 2026 at 10:00,
  // size, and name.
  auto row = [](const QString& AFile, int ADay) {
    return QVariantList{AFile, QStringLiteral("Firma"), QDateTime(QDate(2026, 12, ADay), QTime(10, 0)), 1000.0, QString()};
  };
  TScriptedSqlServer server;
  TScriptedRule& history = server.On(QStringLiteral("msdb.dbo.backupset"))
                               .Rows({"physical_device_name", "database_name", "backup_finish_date", "backup_size", "name"},
                                     {row(work + QStringLiteral("/Firma_20261212_100000_auto.bak"), 12),
                                      row(QStringLiteral("D:\\SQL\\Backup\\Firma_20261211.bak"), 11),
                                      row(zipFolder.toUpper() + QStringLiteral("/Firma_x.bak"), 14),
                                      row(QStringLiteral("D:\\SQL\\Backup\\Firma_20261209.bak"), 9)});
  TDbBackupList list;
  QString error;
  // Given with a trailing slash, the ZIP folder still matches the folder of the archives. Expected
  // merge: the server's working-folder row for 20261212 is shown as its ZIP archive. The row in
  // the upper-cased ZIP folder (day 14) does not appear. The archive for 20261210 appears without
  // any server row. Other .bak rows are kept. The list is ordered newest first: days 12, 11, 10
  // and 9.
  ASSERT_TRUE(TDbZipBackup::GetBackupHistory(Profile(), zipFolder + QStringLiteral("/"), list, error)) << error.toStdString();
  QStringList names;
  for (const TDbBackupInfo& info : list)
    names.append(TDbMaintenance::ServerFileNameOf(info.FileName));
  EXPECT_EQ(names, QStringList({QStringLiteral("Firma_20261212_100000_auto.zip"), QStringLiteral("Firma_20261211.bak"),
                                QStringLiteral("Firma_20261210_100000.zip"), QStringLiteral("Firma_20261209.bak")}));
  history.Error(QStringLiteral("The SELECT permission was denied on the object 'backupset'"));
  // When msdb cannot be read, the call fails with a prefixed error. The list is still rebuilt from
  // the archives alone: the two Firma ZIPs, newest first.
  EXPECT_FALSE(TDbZipBackup::GetBackupHistory(Profile(), zipFolder, list, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Odczyt historii kopii: "))) << error.toStdString();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(TDbMaintenance::ServerFileNameOf(list.at(0).FileName), QStringLiteral("Firma_20261212_100000_auto.zip"));
}
