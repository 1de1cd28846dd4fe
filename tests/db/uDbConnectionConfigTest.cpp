/*
 * Checks TDbConnectionConfig, which keeps a list of named connection profiles plus a default name,
 * and loads and saves them as a profiles file. A file can be read either as encrypted data or as
 * plain INI text, but it is always written encrypted. The save goes through a ".tmp" file beside
 * the target and then replaces the target. Bytes that are neither encrypted nor INI are reported
 * as damage, and the next save keeps them aside as numbered ".uszkodzony" copies. Fixtures decrypt
 * with the test secret that TWithTestSecret places in the environment.
 */
#include "db/uDbConnectionConfig.h"

#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "db/uLogger.h"
#include "tests/support/uTestFolders.h"
#include "uDbFilesTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <random>
#include <sys/stat.h>

namespace {

// Only Name and Provider are set, and every other field keeps its TDbConnectionParams default, so
// ExpectSame can compare against the defaults. Provider falls back to "SQLite" when not given.
TDbConnectionParams Profile(const QString& AName, const QString& AProvider = QStringLiteral("SQLite")) {
  TDbConnectionParams p;
  p.Name = AName;
  p.Provider = AProvider;
  return p;
}

// The profiles of fixtures/profiles-golden.ini.
TDbConnectionParams GoldenServer() {
  // The non-ASCII name checks that UTF-8 text comes back unchanged. WindowsAuthentication is true
  // with no user name, which matches the SQL Server default that ReadingRules shows.
  TDbConnectionParams p = Profile(QString::fromUtf8("Magazyn główny"), QStringLiteral("SQL Server"));
  p.Server = QStringLiteral("SERWER\\SQLEXPRESS");
  p.Port = 1433;
  p.Database = QStringLiteral("Varenta");
  p.WindowsAuthentication = true;
  // Options are "Name=Value" lines, each ending in CRLF, which is the exact form the loader
  // produces (see the "B=2\r\nA=1\r\n" expectation in ReadingRules).
  p.SpecificOptions = QStringLiteral("ApplicationName=Varenta\r\nMultipleActiveResultSets=True\r\n");
  return p;
}

TDbConnectionParams GoldenLocal() {
  TDbConnectionParams p = Profile(QStringLiteral("Baza lokalna"));
  p.Database = QStringLiteral("/var/lib/varenta/Varenta.db");
  p.UserName = QStringLiteral("admin");
  // The golden round trip needs the '=' and ';' inside this value to come back unchanged.
  p.Password = QString::fromUtf8("p=ss;wörd");
  p.SpecificOptions = QStringLiteral("SQLite.Direct=True\r\nSQLite.ForceCreateDatabase=True\r\n");
  return p;
}

// Each field is compared separately with a non-fatal EXPECT, so one run reports every field that
// differs, by name.
void ExpectSame(const TDbConnectionParams& AGot, const TDbConnectionParams& AWant) {
  EXPECT_EQ(AGot.Name, AWant.Name);
  EXPECT_EQ(AGot.Provider, AWant.Provider);
  EXPECT_EQ(AGot.Server, AWant.Server);
  EXPECT_EQ(AGot.Port, AWant.Port);
  EXPECT_EQ(AGot.Database, AWant.Database);
  EXPECT_EQ(AGot.UserName, AWant.UserName);
  EXPECT_EQ(AGot.Password, AWant.Password);
  EXPECT_EQ(AGot.SpecificOptions, AWant.SpecificOptions);
  EXPECT_EQ(AGot.WindowsAuthentication, AWant.WindowsAuthentication);
}

// The ASSERT on Count stops the test before GetItem(1) can run on a shorter list, where it would
// throw EArgumentOutOfRangeException.
void ExpectGolden(const TDbConnectionConfig& AConfig) {
  ASSERT_EQ(AConfig.Count(), 2);
  ExpectSame(AConfig.GetItem(0), GoldenServer());
  ExpectSame(AConfig.GetItem(1), GoldenLocal());
  EXPECT_EQ(AConfig.DefaultName(), QString::fromUtf8("Magazyn główny"));
}

// Through TWithTestSecret, saves encrypt with the test secret and the lowest iteration count.
// FFolder is a fresh folder for each test.
class TDbConnectionConfigTest : public TWithTestSecret {
protected:
  // Loads INI text given as a plain file.
  TDbConnectionConfig LoadPlain(const QByteArray& AText) {
    TDbConnectionConfig config;
    // Expecting dckPlain also proves that the bytes were not taken for an encrypted file.
    EXPECT_EQ(config.LoadFromFile(FFolder.Write(QStringLiteral("plain.dat"), AText)), dckPlain);
    return config;
  }

  TTestFolder FFolder;
};

} // namespace

TEST_F(TDbConnectionConfigTest, SavedTextMatchesGoldenFile) {
  TDbConnectionConfig config;
  config.AddOrUpdate(GoldenServer());
  TDbConnectionParams local = GoldenLocal();
  // a line without "=" and one without a name are not written; any line break separates options
  local.SpecificOptions = QStringLiteral("SQLite.Direct=True\nbez znaku równości\r\n=bez nazwy\rSQLite.ForceCreateDatabase=True");
  config.AddOrUpdate(local);
  // Neither "a" nor "b" exists yet, so SaveToFile has to create both folders.
  const QString file = FFolder.File(QStringLiteral("a/b/varenta_Polaczenia.dat"));
  config.SaveToFile(file);

  const QByteArray saved = TTestFolder::Read(file);
  ASSERT_TRUE(TFileEncryption::IsEncrypted(saved));
  // The decrypted bytes must equal the fixture byte for byte, so section order, key order, line
  // ends and encoding are all fixed by the golden file.
  EXPECT_EQ(TFileEncryption::Decrypt(saved, TestSecret()), TTestFolder::Read(FixturePath("profiles-golden.ini")));
  // Once a save succeeds, the temporary file has been moved into place and does not remain.
  EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".tmp")));
}

TEST_F(TDbConnectionConfigTest, LoadsEncryptedAndPlainGoldenFiles) {
  TDbConnectionConfig config;
  EXPECT_EQ(config.LoadFromFile(FixturePath("profiles.dat")), dckEncrypted); // made by python3-cryptography
  ExpectGolden(config);
  // Reusing the same object still gives Count() == 2, which shows that a load replaces the list
  // instead of appending to it.
  EXPECT_EQ(config.LoadFromFile(FixturePath("profiles-golden.ini")), dckPlain);
  ExpectGolden(config);
  // a plain file comes back encrypted after a save
  const QString file = FFolder.File(QStringLiteral("p.dat"));
  config.SaveToFile(file);
  // The file was loaded as plain text, yet the save writes it encrypted.
  EXPECT_EQ(config.LoadFromFile(file), dckEncrypted);
  ExpectGolden(config);
}

TEST_F(TDbConnectionConfigTest, TextEncodings) {
  const QString text = QString::fromUtf8("[General]\r\nDefault=Żuraw\r\n[Connection:Żuraw]\r\nProvider=SQLite\r\n");
  auto encoded = [&](QStringConverter::Encoding AEncoding) {
    // WriteBom puts a byte order mark in front of the text. The first entry in the loop,
    // text.toUtf8(), has none, so both UTF-8 forms are covered, along with UTF-16 in both byte
    // orders.
    QStringEncoder encoder(AEncoding, QStringConverter::Flag::WriteBom);
    return QByteArray(encoder(text));
  };
  for (const QByteArray& bytes : {text.toUtf8(), encoded(QStringConverter::Utf8), encoded(QStringConverter::Utf16LE),
                                  encoded(QStringConverter::Utf16BE)}) {
    TDbConnectionConfig config = LoadPlain(bytes);
    ASSERT_EQ(config.Count(), 1);
    EXPECT_EQ(config.GetItem(0).Name, QString::fromUtf8("Żuraw"));
    EXPECT_EQ(config.DefaultName(), QString::fromUtf8("Żuraw"));
  }
}

TEST_F(TDbConnectionConfigTest, ReadingRules) {
  TDbConnectionConfig config;
  // A missing file is not an error: the load returns dckMissing and leaves no profiles and no
  // default.
  EXPECT_EQ(config.LoadFromFile(FFolder.File(QStringLiteral("none.dat"))), dckMissing);
  EXPECT_EQ(config.Count(), 0);
  EXPECT_EQ(config.DefaultName(), QString());

  // This text exercises several rules at once. The line before any section is skipped, and section
  // and key names match in any case. A non-numeric Port reads as 0. "Option." keys become
  // SpecificOptions in file order, with the prefix dropped and the name and value trimmed. A
  // second profile whose name differs only in case is dropped, and sections other than General and
  // Connection are ignored.
  config = LoadPlain("; comment\n"
                     "stray=line\n"
                     "[General]\nDefault=nieznane\n"
                     "[connection:Pierwsza]\nPROVIDER=SQL Server\nPort=abc\nOption.B=2\noption.A = 1 \n"
                     "[Connection:PIERWSZA]\nProvider=SQLite\n"
                     "[Connection:Konto]\nProvider=sql server\nUserName=sa\nPassword=  tajne  \n"
                     "[Connection:Jawne]\nProvider=SQL Server\nWindowsAuthentication=0\n"
                     "[Connection:Liczba]\nProvider=SQLite\nWindowsAuthentication=5\nPort= 1434 \n"
                     "[Inne]\nProvider=SQLite\n");
  // The four profiles kept are Pierwsza, Konto, Jawne and Liczba. "[Inne]" adds nothing.
  ASSERT_EQ(config.Count(), 4); // the second "Pierwsza" is ignored
  const TDbConnectionParams first = config.GetItem(0);
  EXPECT_EQ(first.Name, QStringLiteral("Pierwsza"));
  EXPECT_EQ(first.Provider, QStringLiteral("SQL Server"));
  EXPECT_EQ(first.Port, 0);
  EXPECT_TRUE(first.WindowsAuthentication); // SQL Server, no user name
  EXPECT_EQ(first.SpecificOptions, QStringLiteral("B=2\r\nA=1\r\n"));
  EXPECT_FALSE(config.GetItem(1).WindowsAuthentication); // a user name: server authentication
  // Surrounding spaces are trimmed from the value, but inner text is kept.
  EXPECT_EQ(config.GetItem(1).Password, QStringLiteral("tajne"));
  // An explicit 0 overrides the default that would make a SQL Server profile with no user name use
  // Windows authentication.
  EXPECT_FALSE(config.GetItem(2).WindowsAuthentication);
  // A value of 5 reads as true even for SQLite, and the Port " 1434 " is trimmed before it is
  // parsed.
  EXPECT_TRUE(config.GetItem(3).WindowsAuthentication);
  EXPECT_EQ(config.GetItem(3).Port, 1434);
  EXPECT_EQ(config.DefaultName(), QStringLiteral("Pierwsza")); // "Default" names no profile

  // Default is matched without regard to case, and DefaultName returns the profile's own spelling.
  config = LoadPlain("[General]\nDefault=konto\n[Connection:Konto]\nProvider=SQLite\n");
  EXPECT_EQ(config.DefaultName(), QStringLiteral("Konto"));
  // A Default that names no profile gives an empty default when there is no profile to fall back
  // to.
  config = LoadPlain("[General]\nDefault=Konto\n");
  EXPECT_EQ(config.DefaultName(), QString());
}

// AddOrUpdate accepts the padded password. After the save and reload it comes back trimmed at both
// ends, with its inner spaces kept.
TEST_F(TDbConnectionConfigTest, ValuesComeBackTrimmedAfterSaveAndLoad) {
  TDbConnectionConfig config;
  TDbConnectionParams p = Profile(QStringLiteral("Baza"));
  p.Password = QStringLiteral("  hasło z odstępami ");
  config.AddOrUpdate(p);
  const QString file = FFolder.File(QStringLiteral("p.dat"));
  config.SaveToFile(file);
  config.LoadFromFile(file);
  EXPECT_EQ(config.GetItem(0).Password, QString::fromUtf8("hasło z odstępami"));
}

// Each refused call throws EDbConnectionConfig with an exact message, where Format fills "%s". A
// name that is empty or blank after trimming, such as "\r\n", or that holds '[' or ']', gets
// badName. A non-blank name with an inner line break gets nameBreak. Line breaks in Provider,
// Server, Database, UserName or Password get fieldBreak, naming the field's label. Values like
// "SQLite\n[Connection:X]" or "p\nPort=1" would otherwise start a new section or key in the saved
// text.
TEST_F(TDbConnectionConfigTest, AddOrUpdateRefusals) {
  const QString badName =
      QString::fromUtf8("Nieprawidłowa nazwa połączenia \"%s\". Nazwa nie może być pusta ani zawierać znaków [ ].");
  const QString nameBreak = QString::fromUtf8("Nazwa połączenia nie może zawierać znaków końca wiersza.");
  const QString fieldBreak = QString::fromUtf8("Pole \"%s\" połączenia \"Baza\" nie może zawierać znaków końca wiersza.");
  struct TCase {
    QString Name, Provider, Server, Database, UserName, Password, Expected;
  };
  const QString ok = QStringLiteral("Baza");
  const TCase cases[] = {
      {QString(), {}, {}, {}, {}, {}, Format(badName, QString())},
      {QStringLiteral("   "), {}, {}, {}, {}, {}, Format(badName, QStringLiteral("   "))},
      {QStringLiteral("\r\n"), {}, {}, {}, {}, {}, Format(badName, QStringLiteral("\r\n"))},
      {QStringLiteral("a[b"), {}, {}, {}, {}, {}, Format(badName, QStringLiteral("a[b"))},
      {QStringLiteral("x]"), {}, {}, {}, {}, {}, Format(badName, QStringLiteral("x]"))},
      {QStringLiteral("a\rb"), {}, {}, {}, {}, {}, nameBreak},
      {QStringLiteral("a\nb"), {}, {}, {}, {}, {}, nameBreak},
      {ok, QStringLiteral("SQLite\n[Connection:X]"), {}, {}, {}, {}, Format(fieldBreak, "Dostawca")},
      {ok, {}, QStringLiteral("s\r"), {}, {}, {}, Format(fieldBreak, "Serwer")},
      {ok, {}, {}, QStringLiteral("\nd"), {}, {}, Format(fieldBreak, "Baza danych")},
      {ok, {}, {}, {}, QStringLiteral("u\r\n"), {}, Format(fieldBreak, QString::fromUtf8("Użytkownik"))},
      {ok, {}, {}, {}, {}, QStringLiteral("p\nPort=1"), Format(fieldBreak, QString::fromUtf8("Hasło"))},
  };
  TDbConnectionConfig config;
  for (const TCase& c : cases) {
    // Aggregate initialisation follows the field order Name, Provider, Server, Port, Database,
    // UserName, Password, SpecificOptions, WindowsAuthentication, so reordering
    // TDbConnectionParams would silently break this line.
    TDbConnectionParams p{c.Name, c.Provider, c.Server, 0, c.Database, c.UserName, c.Password, {}, false};
    EXPECT_EQ(MessageOf<EDbConnectionConfig>([&] { config.AddOrUpdate(p); }), c.Expected);
  }
  // Every refused call left the list untouched.
  EXPECT_EQ(config.Count(), 0);
  TDbConnectionParams options = Profile(QStringLiteral(" Baza "));
  options.SpecificOptions = QStringLiteral("A=1\r\nB=2\r\n");
  config.AddOrUpdate(options);
  // " Baza " passes because it is not blank after trimming.
  EXPECT_EQ(config.GetItem(0).Name, QStringLiteral(" Baza ")); // stored untrimmed
}

TEST_F(TDbConnectionConfigTest, ListOperations) {
  TDbConnectionConfig config;
  config.AddOrUpdate(Profile(QStringLiteral("Alfa")));
  config.AddOrUpdate(Profile(QStringLiteral("Beta")));
  config.AddOrUpdate(Profile(QStringLiteral("Gamma")));
  // With no default ever set, the first profile added is reported as the default.
  EXPECT_EQ(config.DefaultName(), QStringLiteral("Alfa"));

  // The name matches "Beta" without regard to case, so the profile is replaced in place at index 1
  // and takes the new spelling and provider.
  config.AddOrUpdate(Profile(QStringLiteral("BETA"), QStringLiteral("SQL Server")));
  QStringList names;
  config.GetNames(names);
  EXPECT_EQ(names, QStringList({QStringLiteral("Alfa"), QStringLiteral("BETA"), QStringLiteral("Gamma")}));
  EXPECT_EQ(config.GetItem(1).Provider, QStringLiteral("SQL Server"));
  // IndexOf ignores case and returns -1 when the name is absent.
  EXPECT_EQ(config.IndexOf(QStringLiteral("gamma")), 2);
  EXPECT_EQ(config.IndexOf(QStringLiteral("Delta")), -1);

  // The out-parameter starts with junk values on purpose. Find must reset it to a
  // default-constructed TDbConnectionParams on a miss, not leave those values in place.
  TDbConnectionParams found = Profile(QStringLiteral("śmieci"));
  found.Port = 5;
  EXPECT_FALSE(config.Find(QStringLiteral("Delta"), found));
  ExpectSame(found, TDbConnectionParams());

  // The lookup ignores case, and the profile's own spelling "Gamma" is stored as the default.
  config.SetDefaultName(QStringLiteral("gamma"));
  EXPECT_EQ(config.DefaultName(), QStringLiteral("Gamma"));
  EXPECT_EQ(MessageOf<EDbConnectionConfig>([&] { config.SetDefaultName(QStringLiteral("Delta")); }),
            QString::fromUtf8("Połączenie \"Delta\" nie istnieje."));
  ASSERT_TRUE(config.GetDefault(found));
  EXPECT_EQ(found.Name, QStringLiteral("Gamma"));

  // Deleting an absent name does nothing and throws nothing.
  config.Delete(QStringLiteral("Delta"));
  config.Delete(QStringLiteral("GAMMA"));
  // After the default "Gamma" is deleted, the default falls back to the first remaining profile.
  EXPECT_EQ(config.DefaultName(), QStringLiteral("Alfa"));
  config.Delete(QStringLiteral("Alfa"));
  config.Delete(QStringLiteral("Beta"));
  EXPECT_EQ(config.Count(), 0);
  EXPECT_EQ(config.DefaultName(), QString());
  EXPECT_THROW(config.GetItem(0), EArgumentOutOfRangeException);

  config.AddOrUpdate(Profile(QStringLiteral("Alfa")));
  // An empty name is accepted without the existence check and leaves no default, even though
  // "Alfa" exists.
  config.SetDefaultName(QString());
  EXPECT_EQ(config.DefaultName(), QString());
  config.Clear();
  EXPECT_EQ(config.Count(), 0);
}

// The save writes "<target>.tmp" first and then moves it over the target, so any failure leaves
// the previous target intact.
TEST_F(TDbConnectionConfigTest, SaveGoesThroughTheTemporaryFile) {
  TDbConnectionConfig config;
  config.AddOrUpdate(Profile(QStringLiteral("Baza")));
  const QString file = FFolder.File(QStringLiteral("p.dat"));
  const QString temp = file + QStringLiteral(".tmp");

  // a stale temporary file is replaced
  FFolder.Write(QStringLiteral("p.dat.tmp"), "stale");
  // A stale temporary file is overwritten and is gone after the move.
  config.SaveToFile(file);
  EXPECT_FALSE(QFileInfo::exists(temp));
  const QByteArray saved = TTestFolder::Read(file);

  // the temporary file cannot be written: the target stays as it was
  QDir().mkpath(temp + QStringLiteral("/inside"));
  config.AddOrUpdate(Profile(QStringLiteral("Druga")));
  const QString tempError = MessageOf<EInOutError>([&] { config.SaveToFile(file); });
  EXPECT_TRUE(tempError.startsWith(Format(QString::fromUtf8("Nie można zapisać pliku \"%s\": "), temp))) << qPrintable(tempError);
  EXPECT_EQ(TTestFolder::Read(file), saved);
  // The blocking folder is removed so that the next step can write the temporary file again.
  QDir(temp).removeRecursively();

  // the move fails (the target is a folder): the temporary file is removed
  const QString folderTarget = FFolder.File(QStringLiteral("folder.dat"));
  // The target is a non-empty folder, so the move fails. The message carries strerror(EISDIR), the
  // temporary file is deleted, and the folder's contents are left alone.
  QDir().mkpath(folderTarget + QStringLiteral("/inside"));
  EXPECT_EQ(MessageOf<EDbConnectionConfig>([&] { config.SaveToFile(folderTarget); }),
            Format(QString::fromUtf8("Nie można zapisać pliku \"%s\": %s"), folderTarget,
                   QString::fromLocal8Bit(strerror(EISDIR))));
  EXPECT_FALSE(QFileInfo::exists(folderTarget + QStringLiteral(".tmp")));
  EXPECT_TRUE(QFileInfo(folderTarget + QStringLiteral("/inside")).isDir());

  // the folder cannot be made
  FFolder.Write(QStringLiteral("plik"), "x");
  EXPECT_EQ(MessageOf<EDbConnectionConfig>([&] { config.SaveToFile(FFolder.File(QStringLiteral("plik/sub/p.dat"))); }),
            Format(QString::fromUtf8("Nie można utworzyć katalogu \"%s\"."), FFolder.File(QStringLiteral("plik/sub"))));
}

TEST_F(TDbConnectionConfigTest, DamagedFileReportsTheEncryptionError) {
  QByteArray data = TTestFolder::Read(FixturePath("profiles.dat"));
  // Flipping bit 0x20 of byte 60 keeps the data recognisable as encrypted, so decryption itself
  // fails with EFileEncryption instead of the damage message.
  data[60] = static_cast<char>(data[60] ^ 0x20);
  TDbConnectionConfig config;
  EXPECT_THROW(config.LoadFromFile(FFolder.Write(QStringLiteral("p.dat"), data)), EFileEncryption);
  // A failed load leaves no profiles behind.
  EXPECT_EQ(config.Count(), 0);
}

// FileNameOf joins the program's base name without its extension to "_Polaczenia.dat".
// DefaultFileName places that name beside the given path.
TEST(TDbConnectionConfigNames, FileNamesOfPrograms) {
  TTestFolder folder;
  // XDG_DATA_HOME is redirected, so the data folder LocateFile searches lies inside the test
  // folder.
  TEnvOverride xdg("XDG_DATA_HOME", folder.File(QStringLiteral("xdg")));
  EXPECT_EQ(TDbConnectionConfig::FileNameOf(QStringLiteral("/x/Kontavio.exe")), QStringLiteral("Kontavio_Polaczenia.dat"));
  EXPECT_EQ(TDbConnectionConfig::DefaultFileName(folder.File(QStringLiteral("varenta"))),
            folder.File(QStringLiteral("varenta_Polaczenia.dat")));

  // another program's file named beside it is found in that program's installed data folder
  folder.Write(QStringLiteral("kontavio/unins000.exe"), "");
  const QString named = folder.File(QStringLiteral("kontavio/Kontavio_Polaczenia.dat"));
  // With no copy under the data folder, the name is returned as given.
  EXPECT_EQ(TDbConnectionConfig::LocateFile(named), named); // found nowhere
  const QString installed = folder.Write(QStringLiteral("xdg/QEL Software/Kontavio/Kontavio_Polaczenia.dat"), "x");
  EXPECT_EQ(TDbConnectionConfig::LocateFile(named), installed);
  // Neither a name with an empty program part nor a name without the "_Polaczenia.dat" ending is
  // redirected.
  EXPECT_EQ(TDbConnectionConfig::LocateFile(QStringLiteral("/x/_Polaczenia.dat")), QStringLiteral("/x/_Polaczenia.dat"));
  EXPECT_EQ(TDbConnectionConfig::LocateFile(QStringLiteral("/x/other.dat")), QStringLiteral("/x/other.dat"));
}

namespace {

// Bytes that are neither an encrypted profiles file nor an INI text, each as a profiles file meets them.
struct TDamage {
  // Kind is the label SCOPED_TRACE shows when a case fails.
  const char* Kind;
  QByteArray Bytes;
};

// Only the lowest bit of one byte is flipped. AData is taken by value, so the caller's array is
// unchanged.
QByteArray WithByteFlipped(QByteArray AData, int AIndex) {
  AData[AIndex] = static_cast<char>(AData[AIndex] ^ 0x01);
  return AData;
}

QList<TDamage> Damages() {
  const QByteArray encrypted = TTestFolder::Read(FixturePath("profiles.dat"));
  // The fixed seed 7 makes the noise identical on every run, so a failure reproduces.
  std::mt19937 random(7);
  QByteArray noise(300, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  // Every entry must fail IsEncrypted (asserted below) and must also fail to read as INI. That
  // makes invalid UTF-8, and keys before any section, count as damage, while the texts in
  // PlainIniTextsAreStillRead, including an empty file, do not.
  return {
      {"byte 0 flipped", WithByteFlipped(encrypted, 0)},
      {"magic bytes zeroed", QByteArray(4, '\0') + encrypted.mid(4)},
      {"truncated to 52 bytes", encrypted.left(52)},
      {"truncated to 37 bytes", encrypted.left(37)},
      {"truncated to 5 bytes", encrypted.left(5)},
      {"truncated to 4 bytes", encrypted.left(4)},
      {"truncated to 1 byte", encrypted.left(1)},
      {"zeros", QByteArray(512, '\0')},
      {"random bytes", noise},
      {"invalid UTF-8", "[Connection:Serwer]\r\nProvider=SQL Server\r\nPassword=ab\xC3\x28\xA0\r\n"},
      {"text without a section", "Provider=SQL Server\r\nServer=SERWER\r\nPassword=tajne\r\n"},
  };
}

class TDamagedProfilesTest : public TWithTestSecret {
protected:
  // The log goes to a file in the test folder, and Pause is replaced with a callback that does
  // nothing. TearDown restores default options so that later tests do not log into this test's
  // folder.
  void SetUp() override {
    TWithTestSecret::SetUp();
    TLogOptions options;
    options.FilePath = FFolder.File(QStringLiteral("varenta.log"));
    options.Pause = [](int) {};
    SetLogOptions(options);
  }
  void TearDown() override {
    SetLogOptions(TLogOptions());
    TWithTestSecret::TearDown();
  }

  QString Damaged(const QString& AFile) const {
    // The path in the expected message uses native separators, so it matches the message on every
    // platform.
    return Format(QString::fromUtf8("Plik \"%s\" jest uszkodzony: nie jest zaszyfrowanym plikiem połączeń ani tekstem INI."),
                  QDir::toNativeSeparators(AFile));
  }
  QString LogText() const { return QString::fromUtf8(TTestFolder::Read(LogOptions().FilePath)); }
  // A fresh config holding only "Nowa" is saved over AFile, so each test sees what a save does to
  // whatever already lies at that path.
  static void SaveOne(const QString& AFile) {
    TDbConnectionConfig config;
    config.AddOrUpdate(Profile(QStringLiteral("Nowa")));
    config.SaveToFile(AFile);
  }

  TTestFolder FFolder;
};

} // namespace

TEST_F(TDamagedProfilesTest, BytesThatAreNeitherEncryptedNorIniAreReportedAsDamage) {
  for (const TDamage& damage : Damages()) {
    SCOPED_TRACE(damage.Kind);
    ASSERT_FALSE(TFileEncryption::IsEncrypted(damage.Bytes));
    const QString file = FFolder.Write(QStringLiteral("varenta_Polaczenia.dat"), damage.Bytes);
    TDbConnectionConfig config;
    // "Stara" is present before the load, and the count of 0 afterwards shows that a damaged file
    // clears the list as well as throwing.
    config.AddOrUpdate(Profile(QStringLiteral("Stara")));
    EXPECT_EQ(MessageOf<EDbConnectionConfig>([&] { config.LoadFromFile(file); }), Damaged(file));
    EXPECT_EQ(config.Count(), 0);
  }
}

TEST_F(TDamagedProfilesTest, PlainIniTextsAreStillRead) {
  const struct {
    const char* Kind;
    QByteArray Bytes;
    int Profiles;
  } texts[] = {
      {"the golden INI", TTestFolder::Read(FixturePath("profiles-golden.ini")), 2},
      {"LF line ends, tabs and comments", "# profile\n[Connection:A]\nProvider=\tSQLite\n;koniec\n", 1},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF[Connection:\xC5\xBB]\r\nProvider=SQLite\r\n", 1},
      {"a General section only", "[General]\r\nDefault=\r\n", 0},
      {"an empty file", "", 0},
      {"a byte order mark and blanks only", "\xEF\xBB\xBF \r\n\r\n", 0},
      {"comments only", "; nic\r\n# jeszcze\r\n", 0},
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.Kind);
    TDbConnectionConfig config;
    // Each of these, including an empty file, a BOM with blank lines, and comments only, loads as
    // dckPlain with the given number of profiles.
    EXPECT_EQ(config.LoadFromFile(FFolder.Write(QStringLiteral("p.dat"), text.Bytes)), dckPlain);
    EXPECT_EQ(config.Count(), text.Profiles);
  }
}

TEST_F(TDamagedProfilesTest, ASaveKeepsAnUnreadableFileBesideTheNewOne) {
  const QString file = FFolder.File(QStringLiteral("varenta_Polaczenia.dat"));
  const QByteArray flipped = WithByteFlipped(TTestFolder::Read(FixturePath("profiles.dat")), 0);
  const QByteArray badTag = WithByteFlipped(TTestFolder::Read(FixturePath("profiles.dat")), 60);
  const QByteArray zeros(80, '\0');
  // Each unreadable file in turn is kept under the first free name: ".uszkodzony", then
  // ".uszkodzony.1", then ".uszkodzony.2".
  const QStringList kept{file + QStringLiteral(".uszkodzony"), file + QStringLiteral(".uszkodzony.1"),
                         file + QStringLiteral(".uszkodzony.2")};
  int n = 0;
  for (const QByteArray& bytes : {flipped, badTag, zeros}) {
    FFolder.Write(QStringLiteral("varenta_Polaczenia.dat"), bytes);
    SaveOne(file);
    EXPECT_EQ(TTestFolder::Read(kept[n]), bytes) << "copy " << n;
    // The log must name the kept copy's path.
    EXPECT_TRUE(LogText().contains(QStringLiteral("zachowano go jako \"") + kept[n] + u'"')) << qPrintable(LogText());
    ++n;
  }
  // an earlier copy is never overwritten, and the new file is whole
  EXPECT_EQ(TTestFolder::Read(kept[0]), flipped);
  TDbConnectionConfig config;
  EXPECT_EQ(config.LoadFromFile(file), dckEncrypted);
  EXPECT_EQ(config.DefaultName(), QStringLiteral("Nowa"));

  // a file that reads, encrypted or plain, is simply replaced
  SaveOne(file);
  // An encrypted file and a plain golden file both read cleanly, so the saves replace them without
  // making a fourth copy.
  FFolder.Write(QStringLiteral("varenta_Polaczenia.dat"), TTestFolder::Read(FixturePath("profiles-golden.ini")));
  SaveOne(file);
  EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".uszkodzony.3")));
}

TEST_F(TDamagedProfilesTest, WhenTheUnreadableFileCannotBeKeptNothingIsReplaced) {
  // a name that leaves room for ".tmp" but not for ".uszkodzony" (the system's limit is 255 bytes)
  const QByteArray flipped = WithByteFlipped(TTestFolder::Read(FixturePath("profiles.dat")), 0);
  // The 235 'x' characters plus "_Polaczenia.dat" (15) make 250 bytes. Adding ".tmp" gives 254,
  // within 255, but adding ".uszkodzony" gives 261, so only the copy fails.
  const QString name = QString(250 - 15, u'x') + QStringLiteral("_Polaczenia.dat");
  const QString file = FFolder.Write(name, flipped);
  TDbConnectionConfig config;
  config.AddOrUpdate(Profile(QStringLiteral("Nowa")));
  const QString error = MessageOf<EDbConnectionConfig>([&] { config.SaveToFile(file); });
  EXPECT_TRUE(error.startsWith(Format(QString::fromUtf8("Nie można zachować nieczytelnego pliku \"%s\" jako \"%s\": "),
                                      file, file + QStringLiteral(".uszkodzony"))))
      << qPrintable(error);
  // Because the copy could not be made, the save stops: the original bytes stay and no temporary
  // file remains.
  EXPECT_EQ(TTestFolder::Read(file), flipped);
  EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".tmp")));
}

TEST_F(TDamagedProfilesTest, ANewProfilesFileIsTheOwnersOnlyAndAnExistingOneKeepsItsMode) {
  const QString file = FFolder.File(QStringLiteral("varenta_Polaczenia.dat"));
  // a stale temporary file of another mode does not lend it to the new file
  FFolder.Write(QStringLiteral("varenta_Polaczenia.dat.tmp"), "stale");
  // The stale temporary file is given mode 0644, yet the new profiles file still gets 0600.
  ASSERT_EQ(::chmod(QFile::encodeName(file + QStringLiteral(".tmp")).constData(), 0644), 0);
  SaveOne(file);
  EXPECT_EQ(FileMode(file), 0600);
  // An existing file's 0644 mode survives a save.
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
  SaveOne(file);
  EXPECT_EQ(FileMode(file), 0644);
  // the kept copy of an unreadable file has the mode of the original
  FFolder.Write(QStringLiteral("varenta_Polaczenia.dat"), QByteArray(80, '\0'));
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
  SaveOne(file);
  // The kept copy takes the unreadable file's 0600 mode, and so does the new file written in its
  // place.
  EXPECT_EQ(FileMode(file + QStringLiteral(".uszkodzony")), 0600);
  EXPECT_EQ(FileMode(file), 0600);
}
