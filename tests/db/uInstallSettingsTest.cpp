/*
 * Tests TInstallSettings, which reads per-installation values from a settings file beside the
 * executable, named after it with the .ini extension, and lets environment variables override
 * them. The fixture gives every test a temporary folder, an executable path inside it and a way to
 * write the settings file. It also keeps three variables unset through TEnvOverride members, where
 * std::nullopt unsets a variable and an empty QByteArray sets it to empty. The tests cover reading
 * the values, environment precedence, secret errors that do not reveal the value, a default for
 * the schema folder, and an installer address written by the set-up script.
 */
#include "db/uInstallSettings.h"

#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "tests/support/uTestFolders.h"
#include "uDbFilesTestSupport.h"

#include <QFileInfo>
#include <QProcess>

namespace {

// A portable copy in a temporary folder, its settings file beside it, no environment overrides.
class TInstallSettingsTest : public ::testing::Test {
protected:
  // Only the folder and name of the executable are used to find the settings; the file itself is
  // never created.
  QString Exe() const { return FFolder.File(QStringLiteral("varenta")); }
  void WriteSettings(const QByteArray& AText) const { FFolder.Write(QStringLiteral("varenta.ini"), AText); }
  QString SecretMessage() const {
    return MessageOf<EFileEncryption>([&] { TInstallSettings::FileSecret(Exe()); });
  }

  TTestFolder FFolder;
  TEnvOverride FSecret{"VARENTA_FILE_SECRET", std::nullopt};
  TEnvOverride FAdmin{"VARENTA_ADMIN_PASSWORD", std::nullopt};
  TEnvOverride FAddress{"VARENTA_SERVICE_ADDRESS", std::nullopt};
};

} // namespace

TEST_F(TInstallSettingsTest, ReadsTheFileWrittenAtSetUp) {
  // The secret is written in upper case, and it must still decode to the test secret. An empty
  // Token and keys that are absent both read as empty text.
  WriteSettings("[Instalacja]\nSekretSzyfrowania=" + kTestSecretHex.toUpper() +
                "\nHasloPoczatkoweAdmin=a1b2c3\n\n[Serwis]\nAdres=https://uslugi.example/api/\nToken=\n");
  EXPECT_EQ(TInstallSettings::FilePath(Exe()), FFolder.File(QStringLiteral("varenta.ini")));
  EXPECT_EQ(TInstallSettings::FileSecret(Exe()), TestSecret());
  EXPECT_EQ(TInstallSettings::InitialAdminPassword(Exe()), QStringLiteral("a1b2c3"));
  EXPECT_EQ(TInstallSettings::ServiceAddress(Exe()), QStringLiteral("https://uslugi.example/api/"));
  EXPECT_EQ(TInstallSettings::ServiceToken(Exe()), QString());
  EXPECT_EQ(TInstallSettings::ServicePublicKey(Exe()), QString());
  EXPECT_EQ(TInstallSettings::PrivacyPage(Exe()), QString());
}

TEST_F(TInstallSettingsTest, PrivacyPageFromTheFileOrTheEnvironment) {
  TEnvOverride unset("VARENTA_SERVICE_PRIVACY_PAGE", std::nullopt);
  WriteSettings("[Instalacja]\nSekretSzyfrowania=" + kTestSecretHex + "\n\n[Serwis]\nStronaPrywatnosci=qel.example/rodo\n");
  EXPECT_EQ(TInstallSettings::PrivacyPage(Exe()), QStringLiteral("qel.example/rodo"));
  // A variable that is set but empty still overrides the file.
  TEnvOverride page("VARENTA_SERVICE_PRIVACY_PAGE", QByteArray());
  EXPECT_EQ(TInstallSettings::PrivacyPage(Exe()), QString());
}

TEST_F(TInstallSettingsTest, EnvironmentWins) {
  // The environment values must win over the file's secret and password, even when the
  // environment's password is empty.
  WriteSettings("[Instalacja]\nSekretSzyfrowania=" + QByteArray(64, '0') + "\nHasloPoczatkoweAdmin=z-pliku\n");
  TEnvOverride secret("VARENTA_FILE_SECRET", kTestSecretHex);
  TEnvOverride admin("VARENTA_ADMIN_PASSWORD", QByteArray());
  TEnvOverride address("VARENTA_SERVICE_ADDRESS", QByteArray("http://127.0.0.1:1/"));
  EXPECT_EQ(TInstallSettings::FileSecret(Exe()), TestSecret());
  EXPECT_EQ(TInstallSettings::InitialAdminPassword(Exe()), QString());
  EXPECT_EQ(TInstallSettings::ServiceAddress(Exe()), QStringLiteral("http://127.0.0.1:1/"));
}

TEST_F(TInstallSettingsTest, MissingOrMalformedSecretIsAClearErrorWithoutTheValue) {
  const QString file = FFolder.File(QStringLiteral("varenta.ini"));
  const QString missing = Format(QString::fromUtf8("Brak sekretu szyfrowania instalacji w pliku \"%s\"."), file);
  const QString malformed = Format(QString::fromUtf8("Sekret szyfrowania instalacji w pliku \"%s\" jest nieprawidłowy: "
                                                     "wymagane są 64 cyfry szesnastkowe."), file);
  // No file, the key in the wrong section and an empty value all give the same "missing" message.
  EXPECT_EQ(SecretMessage(), missing); // no file
  WriteSettings("[Serwis]\nSekretSzyfrowania=" + kTestSecretHex + "\n");
  EXPECT_EQ(SecretMessage(), missing); // wrong section
  WriteSettings("[Instalacja]\nSekretSzyfrowania=\n");
  EXPECT_EQ(SecretMessage(), missing);
  // Too short, too long and a non-hex digit each give the "malformed" message. The check on the
  // first 16 characters confirms that the value is not echoed.
  for (const QByteArray& bad : {kTestSecretHex.left(62), kTestSecretHex + "00", kTestSecretHex.left(63) + "g"}) {
    WriteSettings("[Instalacja]\nSekretSzyfrowania=" + bad + "\n");
    const QString message = SecretMessage();
    EXPECT_EQ(message, malformed);
    EXPECT_FALSE(message.contains(QString::fromLatin1(bad.left(16))));
  }
  TEnvOverride env("VARENTA_FILE_SECRET", QByteArray("xyz"));
  // When the bad value comes from the environment, the message names the variable instead of the
  // file.
  EXPECT_EQ(SecretMessage(), QString::fromUtf8("Sekret szyfrowania instalacji w zmiennej środowiskowej VARENTA_FILE_SECRET "
                                              "jest nieprawidłowy: wymagane są 64 cyfry szesnastkowe."));
  // With that value in force, encrypting with the installation secret fails as well.
  EXPECT_THROW(TFileEncryption::Encrypt("x"), EFileEncryption);
}

TEST_F(TInstallSettingsTest, SchemaFolderFromTheFileElseBesideTheDataThenTheEnvironmentWins) {
  TEnvOverride none("VARENTA_SCHEMA_FOLDER", std::nullopt);
  // With neither the file nor the variable set, the folder is schematy-xsd inside the executable's
  // folder.
  EXPECT_EQ(TInstallSettings::SchemaFolder(Exe()), FFolder.Path() + QStringLiteral("/schematy-xsd"));
  WriteSettings("[Schematy]\nKatalog=/opt/varenta/xsd\n");
  EXPECT_EQ(TInstallSettings::SchemaFolder(Exe()), QStringLiteral("/opt/varenta/xsd"));
  TEnvOverride folder("VARENTA_SCHEMA_FOLDER", QByteArray("/tmp/xsd"));
  EXPECT_EQ(TInstallSettings::SchemaFolder(Exe()), QStringLiteral("/tmp/xsd"));
}

TEST_F(TInstallSettingsTest, SqlServerInstallerFromTheSetUpScriptTheFileOrTheEnvironment) {
  TEnvOverride none("VARENTA_SQLSERVER_INSTALLER", std::nullopt);
  EXPECT_EQ(TInstallSettings::SqlServerInstallerAddress(Exe()), TInstallSettings::DefaultSqlServerInstaller());
  // the set-up script writes Microsoft's link into a new file
  const QString Script = QStringLiteral(VARENTA_TEST_DATA_DIR "/../../scripts/write-settings");
  QProcess Setup;
  // Runs the set-up script on the folder; it must create a settings file whose installer address
  // equals the built-in default.
  Setup.start(QStringLiteral("bash"), {Script, FFolder.Path()});
  ASSERT_TRUE(Setup.waitForFinished(30000));
  ASSERT_EQ(Setup.exitCode(), 0) << Setup.readAllStandardError().toStdString();
  EXPECT_EQ(TInstallSettings::SqlServerInstallerAddress(Exe()), TInstallSettings::DefaultSqlServerInstaller());
  EXPECT_TRUE(TTestFolder::Read(FFolder.File(QStringLiteral("varenta.ini")))
                  .contains("\n[SqlServer]\nAdresInstalatora=https://go.microsoft.com/fwlink/"));
  // A value in the file replaces the default, and the variable then replaces the file's value.
  WriteSettings("[SqlServer]\nAdresInstalatora=https://pliki.example/SSEI.exe\n");
  EXPECT_EQ(TInstallSettings::SqlServerInstallerAddress(Exe()), QStringLiteral("https://pliki.example/SSEI.exe"));
  TEnvOverride address("VARENTA_SQLSERVER_INSTALLER", QByteArray("http://127.0.0.1:1/SSEI"));
  EXPECT_EQ(TInstallSettings::SqlServerInstallerAddress(Exe()), QStringLiteral("http://127.0.0.1:1/SSEI"));
}
