#pragma once
// The installation settings file "<program base name>.ini" in the data folder, written at set-up:
//   [Instalacja] SekretSzyfrowania (64 hexadecimal digits), HasloPoczatkoweAdmin
//   [Serwis]     Adres, Token, KluczPubliczny, StronaPrywatnosci
//   [Schematy]   Katalog
//   [SqlServer]  AdresInstalatora
// Every value can be overridden through the environment (tests): VARENTA_FILE_SECRET,
// VARENTA_ADMIN_PASSWORD, VARENTA_SERVICE_ADDRESS, VARENTA_SERVICE_TOKEN, VARENTA_SERVICE_PUBLIC_KEY,
// VARENTA_SCHEMA_FOLDER, VARENTA_SERVICE_PRIVACY_PAGE, VARENTA_SQLSERVER_INSTALLER;
// a variable that is set wins, even when empty. The file is read afresh on every call and nothing is
// kept in memory. Secrets are never logged or shown.
#include <QByteArray>
#include <QString>

class TInstallSettings {
public:
  TInstallSettings() = delete;

  // "<base name>.ini" for a program file (empty: the running program).
  static QString FileName(const QString& AExeFileName = QString());
  // Full path of the settings file in the data folder of the program file.
  static QString FilePath(const QString& AExeFileName = QString());

  // The 32-byte secret of the file encryption. The caller wipes it after use (PlatformWipe).
  // A missing or malformed secret raises EFileEncryption.
  static QByteArray FileSecret(const QString& AExeFileName = QString());
  // The initial password of user "Admin"; empty when absent.
  static QString InitialAdminPassword(const QString& AExeFileName = QString());
  // The maker's service: base address, access token and public key; empty when absent.
  static QString ServiceAddress(const QString& AExeFileName = QString());
  static QString ServiceToken(const QString& AExeFileName = QString());
  static QString ServicePublicKey(const QString& AExeFileName = QString());
  // The maker's privacy-policy page, host and path without a scheme; empty when absent.
  static QString PrivacyPage(const QString& AExeFileName = QString());
  // The folder of the official XML schema files; default: the data folder + "/schematy-xsd".
  static QString SchemaFolder(const QString& AExeFileName = QString());
  // Microsoft's link to the SQL Server 2022 Express web installer; default: DefaultSqlServerInstaller.
  static QString SqlServerInstallerAddress(const QString& AExeFileName = QString());
  static QString DefaultSqlServerInstaller();
};
