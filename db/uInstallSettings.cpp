/*
 * Reads installation settings. Each value comes from an environment variable when it is set,
 * otherwise from a key of the INI file named after the executable in the application data folder.
 * The file is reopened and parsed on every call, and its raw bytes, decoded text and parsed
 * sections are wiped once the one value is copied out. FileSecret turns 64 hexadecimal digits into
 * a 32-byte secret and raises EFileEncryption, naming where it looked, when the secret is missing
 * or malformed.
 */
#include "db/uInstallSettings.h"

#include "common/uFormat.h"
#include "db/uAppDataFolder.h"
#include "db/uFileEncryption.h"
#include "db/uIniText.h"
#include "platform/uPlatformCrypto.h"

#include <QFile>

#include <algorithm>

namespace {

// Thirty-two bytes, written as 64 hexadecimal digits.
constexpr int kSecretSize = 32;

// Reads one value of the settings file; false when the file, the section or the key is missing.
bool ReadValue(const QString& AExeFileName, const QString& ASection, const QString& AKey, QString& AValue) {
  QFile file(TInstallSettings::FilePath(AExeFileName));
  // A missing or unreadable file returns false and leaves AValue unchanged.
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  QString text = QString::fromUtf8(bytes);
  // The raw bytes are wiped once decoded, the text once parsed and the sections after the value is
  // copied.
  PlatformWipe(bytes);
  QList<TIniSection> sections = ParseIniText(text);
  std::fill(text.begin(), text.end(), QChar());
  const TIniSection* section = FindIniSection(sections, ASection);
  const bool found = section && FindIniValue(*section, AKey, AValue);
  WipeIniSections(sections);
  return found;
}

QString ReadSetting(const QString& AExeFileName, const char* AEnvName, const char* ASection, const char* AKey) {
  // A variable that is set but empty still wins and yields an empty value.
  if (qEnvironmentVariableIsSet(AEnvName)) return qEnvironmentVariable(AEnvName);
  QString value;
  // The result is ignored: a missing file, section or key leaves the value empty.
  ReadValue(AExeFileName, QString::fromLatin1(ASection), QString::fromLatin1(AKey), value);
  return value;
}

int HexDigit(char16_t AChar) {
  if (AChar >= u'0' && AChar <= u'9') return AChar - u'0';
  if (AChar >= u'a' && AChar <= u'f') return AChar - u'a' + 10;
  if (AChar >= u'A' && AChar <= u'F') return AChar - u'A' + 10;
  return -1;
}

// 64 hexadecimal digits to 32 bytes; empty when the text is anything else.
QByteArray SecretFromHex(const QString& AHex) {
  // Exactly 64 characters; a prefix or inner spaces make it invalid.
  if (AHex.size() != 2 * kSecretSize) return {};
  QByteArray out(kSecretSize, '\0');
  for (int i = 0; i < 2 * kSecretSize; ++i) {
    const int digit = HexDigit(AHex[i].unicode());
    if (digit < 0) {
      // Bytes already decoded are wiped before the empty result is returned.
      PlatformWipe(out);
      return {};
    }
    // Two digits fill each byte, high digit first: "a5" gives 0x0A at i = 0 and then 0xA5 at i =
    // 1.
    out[i / 2] = static_cast<char>((out[i / 2] << 4) | digit);
  }
  return out;
}

} // namespace

QString TInstallSettings::FileName(const QString& AExeFileName) {
  return AppExeBaseName(AExeFileName) + QStringLiteral(".ini");
}

QString TInstallSettings::FilePath(const QString& AExeFileName) {
  return AppDataFilePath(FileName(AExeFileName), AExeFileName);
}

QByteArray TInstallSettings::FileSecret(const QString& AExeFileName) {
  QString hex;
  QString source;
  // The environment variable takes precedence over the file; source names where the secret came
  // from in the error messages.
  if (qEnvironmentVariableIsSet("VARENTA_FILE_SECRET")) {
    hex = qEnvironmentVariable("VARENTA_FILE_SECRET").trimmed();
    source = QString::fromUtf8("w zmiennej środowiskowej VARENTA_FILE_SECRET");
  } else {
    source = Format(QString::fromUtf8("w pliku \"%s\""), FilePath(AExeFileName));
    // A missing file, section or key, or an empty value, is reported as no secret.
    if (!ReadValue(AExeFileName, QStringLiteral("Instalacja"), QStringLiteral("SekretSzyfrowania"), hex) ||
        hex.isEmpty()) {
      throw EFileEncryption(Format(QString::fromUtf8("Brak sekretu szyfrowania instalacji %s."), source));
    }
  }
  QByteArray secret = SecretFromHex(hex);
  // The hex text is zeroed whether or not it decoded.
  std::fill(hex.begin(), hex.end(), QChar());
  // An empty result covers both a wrong length and a non-hexadecimal digit.
  if (secret.isEmpty()) {
    throw EFileEncryption(Format(QString::fromUtf8("Sekret szyfrowania instalacji %s jest nieprawidłowy: "
                                                   "wymagane są 64 cyfry szesnastkowe."),
                                 source));
  }
  return secret;
}

QString TInstallSettings::InitialAdminPassword(const QString& AExeFileName) {
  return ReadSetting(AExeFileName, "VARENTA_ADMIN_PASSWORD", "Instalacja", "HasloPoczatkoweAdmin");
}

QString TInstallSettings::ServiceAddress(const QString& AExeFileName) {
  return ReadSetting(AExeFileName, "VARENTA_SERVICE_ADDRESS", "Serwis", "Adres");
}

QString TInstallSettings::ServiceToken(const QString& AExeFileName) {
  return ReadSetting(AExeFileName, "VARENTA_SERVICE_TOKEN", "Serwis", "Token");
}

QString TInstallSettings::ServicePublicKey(const QString& AExeFileName) {
  return ReadSetting(AExeFileName, "VARENTA_SERVICE_PUBLIC_KEY", "Serwis", "KluczPubliczny");
}

QString TInstallSettings::PrivacyPage(const QString& AExeFileName) {
  return ReadSetting(AExeFileName, "VARENTA_SERVICE_PRIVACY_PAGE", "Serwis", "StronaPrywatnosci");
}

QString TInstallSettings::SchemaFolder(const QString& AExeFileName) {
  const QString folder = ReadSetting(AExeFileName, "VARENTA_SCHEMA_FOLDER", "Schematy", "Katalog");
  if (!folder.isEmpty()) return folder;
  // Without a setting, the folder is a fixed subfolder of the application data directory.
  return AppDataDirectory(AExeFileName) + QStringLiteral("/schematy-xsd");
}

QString TInstallSettings::DefaultSqlServerInstaller() {
  return QStringLiteral("https://go.microsoft.com/fwlink/p/?linkid=2216019&clcid=0x409&culture=en-us&country=us");
}

QString TInstallSettings::SqlServerInstallerAddress(const QString& AExeFileName) {
  const QString address = ReadSetting(AExeFileName, "VARENTA_SQLSERVER_INSTALLER", "SqlServer", "AdresInstalatora");
  // An environment variable that is set but empty returns empty; an empty or missing file value
  // falls back to the default address.
  if (!address.isEmpty() || qEnvironmentVariableIsSet("VARENTA_SQLSERVER_INSTALLER")) return address;
  return DefaultSqlServerInstaller();
}
