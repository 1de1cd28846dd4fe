// The backup and restore window: its texts and states, backup and restore of a real SQLite file, the SQL
// Server paths over the scripted server, late results, sizes and the program's entry.
#include "db_admin/uDbFileBackup.h"
#include "db_admin/uDbZipBackup.h"
#include "platform/uPlatformOs.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestScriptedSqlServer.h"
#include "uDbAdminTestSupport.h"
#include "uDbAdminWindowsTestSupport.h"
#include "ui/uAppLabel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The window is created by the member initializer, so every test starts with a fresh one. Tests
// that need another one replace it.
class DbBackupFormTest : public TDbAdminWindowTest {
protected:
  std::unique_ptr<TfrmDbBackup> Form = std::make_unique<TfrmDbBackup>();

  // False when background work is still running after WaitFor's 30 s limit.
  bool Idle() {
    return WaitFor([this] { return !Form->IsBusy(); });
  }
  // Enabled states of the working controls, in the order of the Part's list, then "Odtwórz bazę", "Zamknij".
  std::vector<bool> States() const {
    return {Form->BackupDirectoryEdit()->isEnabled(), Form->BackupButton()->isEnabled(),
            Form->RefreshButton()->isEnabled(),       Form->HistoryGrid()->isEnabled(),
            Form->RestoreFileEdit()->isEnabled(),     Form->ConfirmRestoreCheck()->isEnabled(),
            Form->RestoreButton()->isEnabled(),       Form->CloseButton()->isEnabled()};
  }
  // Scripts the server's parameters of the automatic backup: the ZIP flag and the folder.
  static void ScriptParameters(TScriptedSqlServer& AServer, const QString& AZip) {
    // Parameter lookups are answered by name. Only "kopia_zip" gets a row holding AZip, and every
    // other name gets an empty table.
    AServer.On(QStringLiteral("FROM parametr_programu WHERE nazwa = ?")).Reply([AZip](const TScriptedStatement& S) {
      if (S.Values().at(0).toString() == QLatin1String("kopia_zip")) return TScriptedResult::Table({"wartosc"}, {{AZip}});
      return TScriptedResult::Table({"wartosc"}, {});
    });
  }
};

// An unsupported provider or a blank database gives an error status, leaves only Close enabled and
// starts no work. StartBackup and StartRestore refuse even with a file and the confirmation filled
// in, and the release callback is never called.
TEST_F(DbBackupFormTest, AProfileItCannotServeLeavesOnlyCloseAndStartsNothing) {
  struct TCase {
    QString Provider, Database, Status;
  };
  for (const TCase& c :
       {TCase{QStringLiteral("SQL Server Compact"), QStringLiteral("Firma"),
              QStringLiteral("Kopia i odtworzenie są dostępne tylko dla bazy SQL Server i SQLite (wybrano: SQL Server Compact).")},
        TCase{QStringLiteral("SQLite"), QStringLiteral("  "),
              QStringLiteral("Wybierz bazę danych w połączeniu, aby wykonać kopię lub odtworzenie.")},
        TCase{QStringLiteral("SQL Server"), QString(),
              QStringLiteral("Wybierz bazę danych w połączeniu, aby wykonać kopię lub odtworzenie.")}}) {
    // A new window for each case, so no state carries over from the previous profile.
    Form = std::make_unique<TfrmDbBackup>();
    TDbConnectionParams profile;
    profile.Provider = c.Provider;
    profile.Server = QStringLiteral("SERWER");
    profile.Database = c.Database;
    Form->LoadDatabase(profile);
    EXPECT_EQ(Form->StatusText(), c.Status);
    EXPECT_EQ(Form->StatusKind(), bskError);
    EXPECT_FALSE(Form->IsBusy());
    EXPECT_EQ(TfrmDbBackup::ActiveOperations(), 0);
    EXPECT_EQ(States(), std::vector<bool>({false, false, false, false, false, false, false, true})) << c.Provider.toStdString();
    EXPECT_FALSE(Form->Progress()->isVisibleTo(Form.get()));
    Form->RestoreFileEdit()->setText(QStringLiteral("/tmp/x.zip"));
    Form->ConfirmRestoreCheck()->setChecked(true);
    int released = 0;
    // The callback counts its calls. A count of zero afterwards shows that the restore was refused
    // before any connection was released.
    Form->SetReleaseDatabase([&released] { return ++released > 0; });
    EXPECT_FALSE(Form->StartBackup());
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Kopia jest dostępna tylko dla wybranej bazy SQL Server lub SQLite."));
    EXPECT_FALSE(Form->StartRestore());
    EXPECT_EQ(released, 0);
    EXPECT_EQ(TfrmDbBackup::ActiveOperations(), 0);
  }
  // After the last case (SQL Server, empty database), the subtitle shows the placeholder for the
  // database name.
  EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("Baza (nie wybrano) na serwerze SERWER"));
}

// LoadDatabase fills in the default "Kopie" folder next to the file straight away, then reads the
// folder and the history in the background. Meanwhile the window is busy, the progress bar shows
// and every control, Close included, is disabled.
TEST_F(DbBackupFormTest, ASqliteDatabaseShowsItsFolderAtOnceAndItsTextsAfterTheHistory) {
  const QString file = Folder.File(QStringLiteral("dane/Varenta.db"));
  QDir().mkpath(QFileInfo(file).absolutePath());
  GoodsDatabase(file, 3);
  Form->LoadDatabase(SqliteProfile(file));
  EXPECT_EQ(Form->BackupDirectoryEdit()->text(), Folder.File(QStringLiteral("dane/Kopie")));
  EXPECT_TRUE(Form->IsBusy());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Odczyt katalogu kopii i historii kopii..."));
  EXPECT_TRUE(Form->Progress()->isVisibleTo(Form.get()));
  EXPECT_EQ(States(), std::vector<bool>({false, false, false, false, false, false, false, false}));
  // No close while the work runs.
  Form->show();
  // Closing is refused while busy, with a warning status.
  Form->done(mrCancel);
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Trwa operacja na bazie danych - poczekaj na jej zakończenie."));
  EXPECT_EQ(Form->StatusKind(), bskWarning);

  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Utwórz kopię albo wybierz kopię z listy, aby odtworzyć bazę."));
  EXPECT_EQ(Form->StatusKind(), bskInfo);
  EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("Baza ") + file);
  EXPECT_EQ(Form->BackupHint()->text(), QStringLiteral("Katalog na tym komputerze (puste pole - katalog Kopie obok pliku bazy). "
                                                       "Kopia - spójny obraz bazy w pliku ZIP - jest sprawdzana po wykonaniu."));
  EXPECT_EQ(Form->HistoryView()->ColumnAtPosition(1)->Caption(), QStringLiteral("Plik kopii"));
  EXPECT_EQ(Form->HistoryView()->NoDataText(), QStringLiteral("Brak kopii tej bazy w katalogu kopii."));
  // Once idle, everything is enabled except the Restore button, which waits for a file and the
  // confirmation.
  EXPECT_EQ(States(), std::vector<bool>({true, true, true, true, true, true, false, true}));
  EXPECT_FALSE(Form->Progress()->isVisibleTo(Form.get()));
  Form->done(mrCancel);
  EXPECT_FALSE(Form->isVisible());
}

// Five goods are backed up and a sixth is inserted afterwards. The restore brings the count back
// to five.
TEST_F(DbBackupFormTest, ASqliteBackupIsListedAndItsRestoreBringsTheDataBack) {
  const QString file = Folder.File(QStringLiteral("Varenta.db"));
  auto connection = GoodsDatabase(file, 5);
  Form->LoadDatabase(SqliteProfile(file));
  ASSERT_TRUE(Idle());
  const QString folder = Form->BackupDirectoryEdit()->text();
  // A folder of spaces only is rejected before anything starts.
  Form->BackupDirectoryEdit()->setText(QStringLiteral("  "));
  EXPECT_FALSE(Form->StartBackup());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Podaj katalog kopii."));
  EXPECT_EQ(Form->StatusKind(), bskError);
  Form->BackupDirectoryEdit()->setText(folder);

  ASSERT_TRUE(Form->StartBackup());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Tworzenie kopii bazy ") + file + QStringLiteral("..."));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->StatusKind(), bskSuccess) << Form->StatusText().toStdString();
  // The status names the archive: the folder, the database's base name, an 8-digit and a 6-digit
  // stamp, and ".zip".
  const QRegularExpression done(QStringLiteral("^Utworzono i sprawdzono kopię: ") + QRegularExpression::escape(folder) +
                                QStringLiteral("/Varenta_\\d{8}_\\d{6}\\.zip$"));
  EXPECT_TRUE(done.match(Form->StatusText()).hasMatch()) << Form->StatusText().toStdString();
  ASSERT_EQ(Form->History().size(), 1u);
  EXPECT_EQ(GridRowCount(Form->HistoryView()), 1);
  // The size column is SizeText applied to the archive's actual file size.
  EXPECT_EQ(GridValue(Form->HistoryView(), 0, 2).toString(),
            TfrmDbBackup::SizeText(QFileInfo(Form->History()[0].FileName).size()));

  // The restore asks for a file and the confirmation first.
  EXPECT_FALSE(Form->StartRestore());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Wybierz kopię z listy albo wpisz ścieżkę pliku kopii."));
  // An out-of-range row leaves the restore field empty. Row 0 copies that history entry's file
  // name into it.
  Form->SelectHistory(5);
  EXPECT_EQ(Form->RestoreFileEdit()->text(), QString());
  Form->SelectHistory(0);
  EXPECT_EQ(Form->RestoreFileEdit()->text(), Form->History()[0].FileName);
  EXPECT_FALSE(Form->RestoreButton()->isEnabled());
  EXPECT_FALSE(Form->StartRestore());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zaznacz potwierdzenie - odtworzenie zastąpi bieżące dane."));
  EXPECT_EQ(Form->StatusKind(), bskError);
  Form->ConfirmRestoreCheck()->setChecked(true);
  EXPECT_TRUE(Form->RestoreButton()->isEnabled());

  connection->ExecSQL(QStringLiteral("INSERT INTO towar (nazwa) VALUES ('Po kopii')"));
  bool release = false;
  int releases = 0;
  // On the first attempt the callback returns false and keeps the connection: the restore is
  // cancelled with a warning, nothing runs, and the count is still six. On the second it returns
  // true and drops the connection so the file is free, which leaves releases at 2.
  Form->SetReleaseDatabase([&] {
    ++releases;
    if (release) connection.reset();
    return release;
  });
  EXPECT_FALSE(Form->StartRestore());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Odtworzenie anulowane - program nie zamknął połączeń z bazą."));
  EXPECT_EQ(Form->StatusKind(), bskWarning);
  EXPECT_FALSE(Form->IsBusy());
  EXPECT_EQ(TfrmDbBackup::ActiveOperations(), 0);
  EXPECT_EQ(GoodsCount(file), 6);

  release = true;
  ASSERT_TRUE(Form->StartRestore());
  // The restore first makes a safety copy of the current database, which is why the history grows
  // to two entries.
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Odtwarzanie bazy - najpierw kopia bezpieczeństwa bieżącej bazy..."));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(releases, 2);
  EXPECT_EQ(Form->StatusKind(), bskSuccess) << Form->StatusText().toStdString();
  EXPECT_TRUE(Form->Restored());
  // The confirmation is cleared after a restore, so another restore needs a new confirmation.
  EXPECT_FALSE(Form->ConfirmRestoreCheck()->isChecked());
  EXPECT_EQ(GoodsCount(file), 5);
  // The safety copy of the replaced database is listed as well.
  EXPECT_EQ(Form->History().size(), 2u);
}

// Destroying the window while the history is being read releases its token. The background
// operation still ends and the active count drops back to zero, with no window left to receive its
// result.
TEST_F(DbBackupFormTest, AResultAfterTheWindowIsGoneIsDropped) {
  const QString file = Folder.File(QStringLiteral("Varenta.db"));
  GoodsDatabase(file, 1);
  Form->LoadDatabase(SqliteProfile(file));
  ASSERT_TRUE(Form->IsBusy());
  const std::shared_ptr<IDbBackupToken> token = Form->Token();
  EXPECT_GE(TfrmDbBackup::ActiveOperations(), 1);
  Form.reset();
  EXPECT_TRUE(token->IsReleased());
  EXPECT_TRUE(WaitFor([] { return TfrmDbBackup::ActiveOperations() == 0; }));
}

// Under a Polish locale, sizes below 1048576 bytes are whole KB: 1048575 / 1024 = 1023.999 is
// shown as "1024 KB". From 1048576 the unit becomes MB with one decimal and a comma, and from
// 1073741824 it becomes GB. A negative size gives an empty text. The default locale is restored
// afterwards.
TEST_F(DbBackupFormTest, SizesFollowTheLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  struct TCase {
    int64_t Bytes;
    QString Text;
  };
  for (const TCase& c : {TCase{0, QStringLiteral("0 KB")}, TCase{1048575, QStringLiteral("1024 KB")},
                         TCase{1048576, QStringLiteral("1,0 MB")}, TCase{1073741823, QStringLiteral("1024,0 MB")},
                         TCase{1073741824, QStringLiteral("1,0 GB")}, TCase{-1, QString()}})
    EXPECT_EQ(TfrmDbBackup::SizeText(c.Bytes), c.Text) << c.Bytes;
  QLocale::setDefault(before);
}

// The scripted server has ZIP mode off, so backups are server-side ".bak" files. The instance's
// default backup path fills the folder only after the history has been read, so the folder is
// empty at first. One history row of 2097152 bytes is scripted.
TEST_F(DbBackupFormTest, SqlServerTakesTheServerFolderUnlessOneWasTypedAndNamesItsFiles) {
  TScriptedSqlServer server;
  ScriptParameters(server, QStringLiteral("0"));
  server.On(QStringLiteral("InstanceDefaultBackupPath")).Scalar(QStringLiteral("D:\\Kopie SQL"));
  server.On(QStringLiteral("SELECT TOP 100 bmf.physical_device_name"))
      .Rows({"physical_device_name", "database_name", "backup_finish_date", "backup_size", "name"},
            {{QStringLiteral("D:\\Kopie SQL\\Firma_20261213_090000.bak"), QStringLiteral("Firma"),
              QDateTime(QDate(2026, 12, 13), QTime(9, 0)), 2097152.0, QString()}});
  // Answers the check that the database exists.
  server.On(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(1);

  Form->LoadDatabase(DbAdminServerProfile());
  EXPECT_EQ(Form->BackupDirectoryEdit()->text(), QString());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("Baza Firma na serwerze SERWER"));
  EXPECT_EQ(Form->BackupDirectoryEdit()->text(), QStringLiteral("D:\\Kopie SQL"));
  EXPECT_EQ(Form->StatusKind(), bskInfo) << Form->StatusText().toStdString();
  EXPECT_EQ(Form->HistoryView()->ColumnAtPosition(1)->Caption(), QStringLiteral("Plik kopii (na serwerze)"));
  EXPECT_EQ(Form->HistoryView()->NoDataText(), QStringLiteral("Brak kopii tej bazy w historii serwera."));
  EXPECT_TRUE(Form->BackupHint()->text().startsWith(QStringLiteral("Katalog na komputerze z SQL Server (serwer zapisuje plik "
                                                                   "kopii); dysk sieciowy tego komputera")));
  ASSERT_EQ(GridRowCount(Form->HistoryView()), 1);
  EXPECT_EQ(GridValue(Form->HistoryView(), 0, 2).toString(), TfrmDbBackup::SizeText(2097152));

  // A ".bak" written by the server into the folder.
  ASSERT_TRUE(Form->StartBackup());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Tworzenie kopii bazy Firma..."));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->StatusKind(), bskSuccess) << Form->StatusText().toStdString();
  // The BACKUP statement's first bound value is the ".bak" path: the folder, the database name,
  // the stamp and ".bak".
  const auto backups = server.Matching(QStringLiteral("BACKUP DATABASE [Firma]"));
  ASSERT_EQ(backups.size(), 1u);
  const QString bak = backups.at(0).Values().at(0).toString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^D:\\\\Kopie SQL\\\\Firma_\\d{8}_\\d{6}\\.bak$")).match(bak).hasMatch())
      << bak.toStdString();
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Utworzono i sprawdzono kopię: ") + bak);

  // A folder the user typed while the history was read stays.
  Form = std::make_unique<TfrmDbBackup>();
  Form->LoadDatabase(DbAdminServerProfile());
  Form->BackupDirectoryEdit()->setText(QStringLiteral("E:\\Moje kopie"));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->BackupDirectoryEdit()->text(), QStringLiteral("E:\\Moje kopie"));
}

TEST_F(DbBackupFormTest, SqlServerZipModeChangesHintsColumnAndStatus) {
  TTestFolder data;
  // The data-home variable points at a temporary folder for this test.
  TEnvOverride dataHome("XDG_DATA_HOME", data.Path());
  TScriptedSqlServer server;
  ScriptParameters(server, QStringLiteral("1"));
  // The server first reports this computer's name, so ZIP mode is active. The rule is kept by
  // reference so it can be re-scripted later.
  TScriptedRule& facts = server.On(QStringLiteral("ComputerNamePhysicalNetBIOS"))
                             .Rows({"a", "b", "c", "d"}, {{PlatformComputerName(), 4, QStringLiteral("Express"),
                                                           QStringLiteral("16.0.1.1")}});
  Form->LoadDatabase(DbAdminServerProfile());
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(Form->Zip().Active);
  EXPECT_EQ(Form->BackupHint()->text(),
            QStringLiteral("Katalog na tym komputerze z SQL Server albo na dysku sieciowym (puste pole - ") +
                TDbZipBackup::DefaultBackupDirectory() + QStringLiteral("). Kopia w pliku ZIP jest sprawdzana po wykonaniu."));
  EXPECT_EQ(Form->HistoryView()->ColumnAtPosition(1)->Caption(), QStringLiteral("Plik kopii"));
  EXPECT_EQ(Form->BackupDirectoryEdit()->text(), TDbZipBackup::DefaultBackupDirectory());

  // ZIP asked for, but the server runs elsewhere: a warning, and the server's own history.
  facts.Rows({"a", "b", "c", "d"}, {{QStringLiteral("SRV9"), 4, QStringLiteral("Express"), QStringLiteral("16.0.1.1")}});
  Form->RefreshHistory();
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(Form->Zip().Active);
  EXPECT_EQ(Form->StatusKind(), bskWarning);
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Kopia w pliku ZIP (parametry programu) wymaga SQL Server na tym komputerze "
                                               "(serwer działa na komputerze SRV9) - kopia .bak na serwerze."));
  EXPECT_EQ(Form->HistoryView()->ColumnAtPosition(1)->Caption(), QStringLiteral("Plik kopii (na serwerze)"));
}

// An empty folder and a missing restore file are both refused without starting any work. With a
// network share typed in, the server on SRV9 writes the ".bak" there.
TEST_F(DbBackupFormTest, SqlServerRefusalsAndANetworkFolderTheServerCannotReach) {
  TScriptedSqlServer server;
  ScriptParameters(server, QStringLiteral("0"));
  server.On(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(1);
  server.On(QStringLiteral("ComputerNamePhysicalNetBIOS"))
      .Rows({"a", "b", "c", "d"}, {{QStringLiteral("SRV9"), 4, QStringLiteral("Express"), QStringLiteral("16.0.1.1")}});
  Form->LoadDatabase(DbAdminServerProfile());
  ASSERT_TRUE(Idle());
  Form->BackupDirectoryEdit()->clear();
  EXPECT_FALSE(Form->StartBackup());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Podaj katalog kopii na komputerze z SQL Server."));
  EXPECT_FALSE(Form->StartRestore());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Wybierz kopię z listy albo wpisz ścieżkę pliku kopii na serwerze."));
  EXPECT_EQ(TfrmDbBackup::ActiveOperations(), 0);

  // A network folder of this computer: the server elsewhere writes the ".bak" itself, and its failure
  // carries the hint.
  const QString share = QStringLiteral("\\\\nas\\kopie");
  Form->BackupDirectoryEdit()->setText(share);
  TScriptedRule& backup = server.On(QStringLiteral("BACKUP DATABASE [Firma]"));
  ASSERT_TRUE(Form->StartBackup());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->StatusKind(), bskSuccess) << Form->StatusText().toStdString();
  EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Utworzono i sprawdzono kopię: \\\\nas\\kopie\\Firma_")))
      << Form->StatusText().toStdString();
  EXPECT_TRUE(Form->StatusText().endsWith(QStringLiteral(".bak")));
  // Re-scripts the same rule, so the next BACKUP fails. The error status then carries the server's
  // message and ends with the network-folder hint for this share and server.
  backup.Error(QStringLiteral("Cannot open backup device."));
  ASSERT_TRUE(Form->StartBackup());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->StatusKind(), bskError);
  EXPECT_TRUE(Form->StatusText().contains(QStringLiteral("Cannot open backup device.")));
  EXPECT_TRUE(Form->StatusText().endsWith(TDbAutoBackup::NetworkFolderHint(share, QStringLiteral("SRV9"))))
      << Form->StatusText().toStdString();
}

// When the history query fails, loading ends with a warning that begins with the usual hint. A
// backup still succeeds, but its status stays a warning and carries both the success text and the
// history error.
TEST_F(DbBackupFormTest, ABackupWhoseHistoryCannotBeReadWarnsWithBothTexts) {
  TScriptedSqlServer server;
  ScriptParameters(server, QStringLiteral("0"));
  server.On(QStringLiteral("InstanceDefaultBackupPath")).Scalar(QStringLiteral("D:\\Kopie"));
  server.On(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(1);
  server.On(QStringLiteral("SELECT TOP 100 bmf.physical_device_name")).Error(QStringLiteral("permission denied"));
  Form->LoadDatabase(DbAdminServerProfile());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->StatusKind(), bskWarning);
  EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Utwórz kopię albo wybierz kopię z listy, aby odtworzyć bazę. ")))
      << Form->StatusText().toStdString();
  ASSERT_TRUE(Form->StartBackup());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Form->StatusKind(), bskWarning);
  EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Utworzono i sprawdzono kopię: D:\\Kopie\\Firma_")))
      << Form->StatusText().toStdString();
  EXPECT_TRUE(Form->StatusText().contains(QStringLiteral("permission denied"))) << Form->StatusText().toStdString();
}

// The route depends on the file's extension. ".bak" goes to the server's own restore. ".ZIP", in
// upper case, takes the ZIP route, which fails because no such archive exists on this computer.
TEST_F(DbBackupFormTest, ARestoreGoesToTheServiceOfItsKind) {
  TScriptedSqlServer server;
  ScriptParameters(server, QStringLiteral("0"));
  server.On(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(1);
  struct TCase {
    QString File, Folder;
    bool ServerRestore; // the server's own restore of the ".bak" (else the ZIP restore, which unpacks first)
  };
  for (const TCase& c : {TCase{QStringLiteral("D:\\Kopie\\Firma_20261201_120000.bak"), QStringLiteral("D:\\Kopie"), true},
                         TCase{QStringLiteral("D:\\Kopie\\Firma_20261201_120000.ZIP"), QStringLiteral("D:\\Kopie"), false}}) {
    Form = std::make_unique<TfrmDbBackup>();
    Form->LoadDatabase(DbAdminServerProfile());
    ASSERT_TRUE(Idle());
    // Clears the recorded statements, so only this restore's statements are inspected below.
    server.ForgetRecord();
    Form->BackupDirectoryEdit()->setText(c.Folder);
    Form->RestoreFileEdit()->setText(c.File);
    Form->ConfirmRestoreCheck()->setChecked(true);
    ASSERT_TRUE(Form->StartRestore());
    ASSERT_TRUE(Idle());
    // The scripted server restores whatever it is given; the ZIP restore finds no archive on this computer.
    EXPECT_EQ(Form->Restored(), c.ServerRestore) << Form->StatusText().toStdString();
    // Only the server's restore reads the backup's header from the file itself.
    bool readsFile = false;
    // Looks for a RESTORE statement whose bound parameters contain the chosen file path.
    for (const TScriptedStatement& s : server.Statements())
      if (s.Sql.startsWith(QStringLiteral("RESTORE")) && s.ParamsText().contains(c.File)) readsFile = true;
    EXPECT_EQ(readsFile, c.ServerRestore) << c.File.toStdString() << ": " << Form->StatusText().toStdString() << "\n"
                                          << server.Trace().join(QStringLiteral("\n")).toStdString();
  }
}

// The cases vary whether the restore succeeded, whether the runner calls the release function, and
// what that function returns. A dialog and a restart follow only once the connections were
// actually released. A successful restore also logs the user's name.
TEST_F(DbBackupFormTest, TheProgramsEntryTellsTheUserAndRestarts) {
  struct TCase {
    bool Restored, Release, Released;
    QString Dialog;
    bool Result;
  };
  for (const TCase& c :
       {TCase{false, true, true,
              QStringLiteral("Nie odtworzono bazy danych - połączenia z bazą zostały zamknięte. Program uruchomi się "
                             "ponownie i połączy się z bieżącą bazą."),
              true},
        TCase{false, true, false, QString(), false}, TCase{false, false, false, QString(), false},
        TCase{true, true, true,
              QStringLiteral("Odtworzono bazę danych z kopii. Program uruchomi się ponownie i połączy się z odtworzoną bazą."),
              true}}) {
    QStringList dialogs;
    TAppModal::SetResponder([&](QDialog& D) {
      const TShownDialog shown = ReadDialog(D);
      dialogs << shown.Options.EffectiveTitle() + QStringLiteral(": ") + shown.Options.Message;
      return static_cast<int>(mrOk);
    });
    int restarts = 0;
    // The arguments are the profile, the user name, the release function, the restart function,
    // and a runner that stands in for the window and receives the release function.
    const bool result = TfrmDbBackup::ExecuteForProgram(
        SqliteProfile(QStringLiteral("/x/Varenta.db")), QStringLiteral("Admin"), [&] { return c.Released; },
        [&] { ++restarts; },
        [&](const TDbConnectionParams& AParams, TDbReleaseDatabaseFunc ARelease) {
          EXPECT_EQ(AParams.Database, QStringLiteral("/x/Varenta.db"));
          if (c.Release) {
            EXPECT_EQ(ARelease(), c.Released);
          }
          return c.Restored;
        });
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(restarts, c.Result ? 1 : 0);
    // Each dialog is expected under the window's title, and no dialog at all when nothing was
    // released.
    EXPECT_EQ(dialogs, c.Dialog.isEmpty() ? QStringList() : QStringList{QStringLiteral("Kopia bazy danych: ") + c.Dialog});
    EXPECT_EQ(LogLines().contains(QStringLiteral("[INFORMACJA] Użytkownik Admin odtworzył bazę danych z kopii.")),
              c.Restored);
    TAppModal::SetResponder({});
  }
}

} // namespace

namespace {

// Pictures of the window for a look (VARENTA_DB_ADMIN_PNG names the folder): light and dark, 100 and 150 %,
// its designed size and a 800 x 480 screen.
TEST_F(DbBackupFormTest, DrawnForALook) {
  // Pictures are written only when the environment variable names a folder.
  const QString folder = qEnvironmentVariable("VARENTA_DB_ADMIN_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_DB_ADMIN_PNG not set";
  const QString file = Folder.File(QStringLiteral("Varenta.db"));
  GoodsDatabase(file, 3);
  // Three archives with distinct times, so the history grid has rows to show and select.
  for (int i = 0; i < 3; ++i) {
    QString error;
    ASSERT_TRUE(TDbFileBackup::Backup(SqliteProfile(file), TDbFileBackup::BackupFileName(
        TDbFileBackup::DefaultBackupDirectory(file), file, QDateTime(QDate(2026, 12, 10 + i), QTime(17, 30))), error));
  }
  for (const int scale : {100, 150})
    for (const bool dark : {false, true})
      for (const QSize size : {QSize(), QSize(800, 480)}) {
        TAppTheme::SetMode(dark ? tmDark : tmLight, false);
        TAppScale::SetScale(scale, false);
        Form = std::make_unique<TfrmDbBackup>();
        Form->LoadDatabase(SqliteProfile(file));
        ASSERT_TRUE(Idle());
        Form->SelectHistory(1);
        Form->show();
        if (size.isValid()) {
          // The minimum size is cleared so that resizing to the smaller screen takes effect.
          Form->setMinimumSize(0, 0);
          Form->resize(size);
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(Form->grab().save(QStringLiteral("%1/backup-%2-%3-%4.png")
                                          .arg(folder, QString::number(scale), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                               size.isValid() ? QStringLiteral("800x480") : QStringLiteral("design"))));
        // Hidden before the next iteration replaces the window.
        Form->hide();
      }
}

} // namespace
