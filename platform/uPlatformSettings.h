#pragma once
// The settings store of one OS user: values below "Software\QEL Software" (the registry on Windows, an
// INI file in the user's config folder elsewhere). A value stored with another type than the one asked
// for reads as absent, so a damaged store never stops the program.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

class TPlatformSettings {
public:
  // AKey: a subkey below the base key ("Zamykanie", "Okna\\TfrmX"); empty: the base key itself.
  explicit TPlatformSettings(const QString& AKey = QString());
  ~TPlatformSettings();
  TPlatformSettings(const TPlatformSettings&) = delete;
  TPlatformSettings& operator=(const TPlatformSettings&) = delete;

  static QString BaseKey();

  bool ValueExists(const QString& AName) const;
  // A whole 32-bit number; nullopt when missing or of another type.
  std::optional<qint32> ReadInteger(const QString& AName) const;
  // A text; nullopt when missing or of another type.
  std::optional<QString> ReadString(const QString& AName) const;
  // False when the store cannot be written (nothing is reported).
  bool WriteInteger(const QString& AName, qint32 AValue);
  bool WriteString(const QString& AName, const QString& AValue);
  bool DeleteValue(const QString& AName);
  // Names of the values and of the subkeys directly below this key.
  QStringList ValueNames() const;
  QStringList KeyNames() const;

private:
  bool Commit();
  std::unique_ptr<QSettings> FStore;
};

// Whether the OS asks programs for a dark appearance; false where the OS does not say.
bool PlatformAppsUseDarkTheme();
