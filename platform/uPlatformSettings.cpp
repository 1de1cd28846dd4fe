/*
 * Wraps a per-user QSettings store that OpenBase opens, as the registry key on Windows or an INI
 * file elsewhere; the constructor scopes it to a group for the subkey. Readers check the stored
 * type and answer nullopt for anything else. Each write or delete goes through Commit, which syncs
 * at once and reports whether the store took it. PlatformAppsUseDarkTheme reads the Windows
 * personalisation value directly and is false elsewhere.
 */
#include "platform/uPlatformSettings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QVariant>
#include <cstdint>

namespace {

const QString KOrganization = QStringLiteral("QEL Software");

std::unique_ptr<QSettings> OpenBase() {
#ifdef Q_OS_WIN
  auto store = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\QEL Software"),
                                           QSettings::NativeFormat);
#else
  // IniFormat with UserScope puts the file in the user's config folder, under a folder named after
  // the organization.
  auto store = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, KOrganization,
                                           QStringLiteral("Varenta"));
#endif
  // Without this, a missing value could be read from the system-wide store or from the
  // organization-wide file, whereas reads must see this key alone.
  store->setFallbacksEnabled(false);
  return store;
}

bool IsIntegerType(const QVariant& AValue) {
  switch (AValue.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
    return true;
  default:
    return false;
  }
}

}  // namespace

TPlatformSettings::TPlatformSettings(const QString& AKey) : FStore(OpenBase()) {
  QString group = AKey;
  // QSettings nests groups with "/", so "Okna\\TfrmX" becomes the nested group "Okna/TfrmX".
  group.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!group.isEmpty()) FStore->beginGroup(group);
}

TPlatformSettings::~TPlatformSettings() = default;

QString TPlatformSettings::BaseKey() { return QStringLiteral("Software\\QEL Software"); }

bool TPlatformSettings::ValueExists(const QString& AName) const { return FStore->contains(AName); }

std::optional<qint32> TPlatformSettings::ReadInteger(const QString& AName) const {
  const QVariant value = FStore->value(AName);
  if (!value.isValid()) return std::nullopt;
  bool ok = false;
  qlonglong number = 0;
  if (IsIntegerType(value)) {
    number = value.toLongLong(&ok);
  } else if (value.typeId() == QMetaType::QString) {
#ifdef Q_OS_WIN
    return std::nullopt;  // the registry keeps numbers as DWORD; a text is another type
#else
    // The INI form keeps every value as text: only a plain decimal number counts.
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,10}$"));
    const QString text = value.toString();
    if (decimal.match(text).hasMatch()) number = text.toLongLong(&ok);
#endif
  }
  // ok stays false for any other type, such as a double or a bool, so those read as absent too.
  if (!ok || number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return static_cast<qint32>(number);
}

std::optional<QString> TPlatformSettings::ReadString(const QString& AName) const {
  const QVariant value = FStore->value(AName);
  // In the INI form a number written by WriteInteger reads back as text, so ReadString returns it
  // there.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

bool TPlatformSettings::WriteInteger(const QString& AName, qint32 AValue) {
  FStore->setValue(AName, AValue);
  return Commit();
}

bool TPlatformSettings::WriteString(const QString& AName, const QString& AValue) {
  FStore->setValue(AName, AValue);
  return Commit();
}

bool TPlatformSettings::DeleteValue(const QString& AName) {
  FStore->remove(AName);
  return Commit();
}

QStringList TPlatformSettings::ValueNames() const { return FStore->childKeys(); }

QStringList TPlatformSettings::KeyNames() const { return FStore->childGroups(); }

// sync writes pending changes at once; both the status and the writability are checked before
// success is reported.
bool TPlatformSettings::Commit() {
  FStore->sync();
  return FStore->status() == QSettings::NoError && FStore->isWritable();
}

bool PlatformAppsUseDarkTheme() {
#ifdef Q_OS_WIN
  const QSettings personalize(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
      QSettings::NativeFormat);
  const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
  // AppsUseLightTheme is 0 for a dark appearance; a missing value is invalid and reads as light.
  return IsIntegerType(value) && value.toLongLong() == 0;
#else
  return false;
#endif
}
