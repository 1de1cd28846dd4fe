/*
 * Stores a settings text value encrypted for the current OS user: SaveText protects the UTF-8 text
 * and writes it as Base64, LoadText reads, decodes and unprotects it, and Clear deletes it. Each
 * of these first maps the full key path to a subkey below TPlatformSettings::BaseKey, so keys
 * outside it are never read or written. On Windows, Protect and Unprotect wrap CryptProtectData
 * and CryptUnprotectData. Elsewhere they use AES-GCM with a per-user key file that the first save
 * creates. Plaintext and key copies are wiped with PlatformWipe once they are no longer needed.
 */
#include "platform/uWindowsDataProtection.h"

#include "common/uFormat.h"
#include "platform/uPlatformCrypto.h"
#include "platform/uPlatformOs.h"
#include "platform/uPlatformSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Prefix of the protection failure messages; the system or crypto error text is appended to it.
const QString KProtectFailed = QStringLiteral("Nie można zaszyfrować danych kontem Windows: ");

// The settings subkey of a key path below the base key; false for a key elsewhere.
bool SubKeyOf(const QString& AKey, QString& ASubKey) {
  const QString base = TPlatformSettings::BaseKey();
  ASubKey.clear();
  if (AKey.compare(base, Qt::CaseInsensitive) == 0) return true;
  if (!AKey.startsWith(base + QLatin1Char('\\'), Qt::CaseInsensitive)) return false;
  ASubKey = AKey.mid(base.size() + 1);
  return !ASubKey.isEmpty();
}

// urDone means decrypted. urForeign means the blob cannot be decrypted here, and LoadText deletes
// it. urKeyUnreadable means the key file exists but could not be read, so the value is kept.
enum TUnprotectResult { urDone, urForeign, urKeyUnreadable };

#ifdef Q_OS_WIN

DATA_BLOB BlobOf(const QByteArray& AData) {
  // Points at the array's own bytes without copying, so the blob is only usable while that array
  // lives unchanged.
  return DATA_BLOB{static_cast<DWORD>(AData.size()), reinterpret_cast<BYTE*>(const_cast<char*>(AData.constData()))};
}

QByteArray Protect(const QByteArray& APlain, const QByteArray& AEntropy) {
  DATA_BLOB plain = BlobOf(APlain);
  DATA_BLOB entropy = BlobOf(AEntropy);
  DATA_BLOB out{};
  // Empty entropy is passed as null rather than as a zero-length blob; CRYPTPROTECT_UI_FORBIDDEN
  // makes the call fail instead of prompting the user.
  if (!CryptProtectData(&plain, L"QEL Software", AEntropy.isEmpty() ? nullptr : &entropy, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &out))
    throw EWindowsDataProtection(KProtectFailed + qt_error_string(static_cast<int>(GetLastError())));
  QByteArray result(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
  // The output buffer is allocated by the system and is released with LocalFree once its bytes are
  // copied.
  LocalFree(out.pbData);
  return result;
}

TUnprotectResult Unprotect(const QByteArray& ABlob, const QByteArray& AEntropy, QByteArray& APlain) {
  if (ABlob.isEmpty()) return urForeign;
  DATA_BLOB in = BlobOf(ABlob);
  DATA_BLOB entropy = BlobOf(AEntropy);
  DATA_BLOB out{};
  // Any failure, such as wrong entropy or another user's blob, is reported as foreign; this
  // variant never returns urKeyUnreadable.
  if (!CryptUnprotectData(&in, nullptr, AEntropy.isEmpty() ? nullptr : &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out))
    return urForeign;
  APlain = QByteArray(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
  // The decrypted system buffer is zeroed before it is freed, so only the QByteArray copy keeps
  // the plaintext.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return urDone;
}

#else

// Stored form: version byte, GCM nonce, GCM tag, ciphertext.
constexpr char KFormatVersion = 1;
// A blob shorter than this cannot hold the header; a blob exactly this long carries an empty
// ciphertext.
constexpr int KHeaderSize = 1 + kPlatformGcmNonceSize + kPlatformGcmTagSize;

enum TKeyState { ksRead, ksMissing, ksUnreadable };

QString ConfigFolder() {
  const QString xdg = PlatformEnv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME is used, then the
  // passwd entry of the effective user, plus /.config.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  QString home = PlatformEnv("HOME");
  if (home.isEmpty())
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) home = QString::fromLocal8Bit(pw->pw_dir);
  return QDir::cleanPath(home + QStringLiteral("/.config"));
}

QString KeyUnreadableText(const QString& APath, const QString& AReason) {
  return Format(QStringLiteral("nie można odczytać klucza ochrony danych %s (%s)"), QDir::toNativeSeparators(APath),
                AReason);
}

// Only ENOENT counts as missing. Any other open error, a non-regular file, a size other than
// kPlatformAesKeySize or a short read makes the key unreadable, and the partial buffer is wiped.
TKeyState ReadKey(QByteArray& AKey, QString& AError) {
  const QString path = TProtectedRegistryValue::KeyFilePath();
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return ksMissing;
    AError = KeyUnreadableText(path, qt_error_string(error));
    return ksUnreadable;
  }
  struct stat info {};
  QByteArray key(kPlatformAesKeySize, '\0');
  bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == kPlatformAesKeySize;
  if (whole) whole = ::read(fd, key.data(), static_cast<size_t>(key.size())) == kPlatformAesKeySize;
  ::close(fd);
  if (!whole) {
    PlatformWipe(key);
    AError = KeyUnreadableText(path, QStringLiteral("plik jest uszkodzony"));
    return ksUnreadable;
  }
  AKey = key;
  return ksRead;
}

// Writes a new key beside the final name and links it there, so the key file is either absent or whole;
// false when another process made it first.
bool CreateKey(const QString& APath) {
  const QString folder = QFileInfo(APath).absolutePath();
  if (!QDir(folder).exists()) {
    // Parents go through mkpath, but the key's own folder is made with mode 0700; EEXIST is
    // accepted because another process may create it at the same moment.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
      throw EWindowsDataProtection(KProtectFailed + qt_error_string(errno));
  }
  // A random hex suffix together with O_EXCL keeps concurrent creators from sharing one temporary
  // file.
  const QString temporary = APath + QLatin1Char('.') + QString::fromLatin1(PlatformRandomBytes(8).toHex()) +
                            QStringLiteral(".tmp");
  const QByteArray temporaryName = QFile::encodeName(temporary);
  const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw EWindowsDataProtection(KProtectFailed + qt_error_string(errno));
  QByteArray key = PlatformRandomBytes(kPlatformAesKeySize);
  // fchmod sets mode 0600 explicitly, and fsync makes the key durable before it becomes visible
  // under the final name.
  const bool written = ::fchmod(fd, 0600) == 0 &&
                       ::write(fd, key.constData(), static_cast<size_t>(key.size())) == kPlatformAesKeySize &&
                       ::fsync(fd) == 0;
  // errno is saved before close, which may overwrite it.
  const int writeError = errno;
  ::close(fd);
  PlatformWipe(key);
  if (!written) {
    ::unlink(temporaryName.constData());
    throw EWindowsDataProtection(KProtectFailed + qt_error_string(writeError));
  }
  // link, unlike rename, fails with EEXIST rather than replacing a key another process already
  // placed there. The temporary name is removed in either case.
  const bool linked = ::link(temporaryName.constData(), QFile::encodeName(APath).constData()) == 0;
  const int linkError = errno;
  ::unlink(temporaryName.constData());
  if (!linked && linkError != EEXIST) throw EWindowsDataProtection(KProtectFailed + qt_error_string(linkError));
  return linked;
}

// The key to protect with, made when there is none yet.
QByteArray KeyForWriting() {
  QByteArray key;
  QString error;
  // A missing key is created and then read again. If another process won the race, CreateKey
  // returns false and the second read picks up that process's key.
  TKeyState state = ReadKey(key, error);
  if (state == ksMissing) {
    CreateKey(TProtectedRegistryValue::KeyFilePath());
    state = ReadKey(key, error);
  }
  // If the key is still missing after creation, for example because it was removed in between, the
  // failure is reported with the ENOENT text.
  if (state == ksMissing) error = KeyUnreadableText(TProtectedRegistryValue::KeyFilePath(), qt_error_string(ENOENT));
  if (state != ksRead) throw EWindowsDataProtection(KProtectFailed + error);
  return key;
}

QByteArray Protect(const QByteArray& APlain, const QByteArray& AEntropy) {
  // The entropy is the GCM associated data, so a blob decrypts only with the same entropy; each
  // call draws a fresh random nonce.
  QByteArray key = KeyForWriting();
  const QByteArray nonce = PlatformRandomBytes(kPlatformGcmNonceSize);
  QByteArray tag;
  QByteArray cipher;
  try {
    cipher = PlatformAesGcmEncrypt(key, nonce, AEntropy, APlain, tag);
  } catch (const EPlatformCrypto& E) {
    // The key copy is wiped on both the failure and the success path.
    PlatformWipe(key);
    throw EWindowsDataProtection(KProtectFailed + E.Message());
  }
  PlatformWipe(key);
  return QByteArray(1, KFormatVersion) + nonce + tag + cipher;
}

TUnprotectResult Unprotect(const QByteArray& ABlob, const QByteArray& AEntropy, QByteArray& APlain) {
  // Layout: byte 0 is the version, then kPlatformGcmNonceSize nonce bytes, then
  // kPlatformGcmTagSize tag bytes, then the ciphertext. A short blob or another version is foreign
  // before the key file is opened.
  if (ABlob.size() < KHeaderSize || ABlob.at(0) != KFormatVersion) return urForeign;
  QByteArray key;
  QString error;
  switch (ReadKey(key, error)) {
  case ksMissing: return urForeign; // made with a key that no longer exists
  case ksUnreadable: return urKeyUnreadable;
  case ksRead: break;
  }
  TUnprotectResult result = urDone;
  try {
    APlain = PlatformAesGcmDecrypt(key, ABlob.mid(1, kPlatformGcmNonceSize), AEntropy, ABlob.mid(KHeaderSize),
                                   ABlob.mid(1 + kPlatformGcmNonceSize, kPlatformGcmTagSize));
  } catch (const EPlatformCrypto&) {
    // A failed tag check, whether from damage, another key or another entropy, makes the value
    // foreign.
    result = urForeign;
  }
  PlatformWipe(key);
  return result;
}

#endif

} // namespace

TProtectedRegistryValue TProtectedRegistryValue::Make(const QString& AKey, const QString& AValueName,
                                                      const QByteArray& AEntropy) {
  QString key = AKey;
  while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
  return TProtectedRegistryValue{key, AValueName, AEntropy};
}

bool TProtectedRegistryValue::Exists() const {
  QString subKey;
  // Reports presence only; it does not check that the stored value decrypts.
  return SubKeyOf(FKey, subKey) && TPlatformSettings(subKey).ValueExists(FValueName);
}

bool TProtectedRegistryValue::LoadText(QString& AText) const {
  AText.clear();
  QString subKey;
  if (!SubKeyOf(FKey, subKey)) return false;
  const TPlatformSettings settings(subKey);
  if (!settings.ValueExists(FValueName)) return false;
  const std::optional<QString> stored = settings.ReadString(FValueName);
  // A missing string, or one that decodes to no bytes, is treated as foreign and so gets deleted
  // below.
  const QByteArray blob = stored ? QByteArray::fromBase64(stored->toLatin1()) : QByteArray();
  QByteArray plain;
  const TUnprotectResult result = blob.isEmpty() ? urForeign : Unprotect(blob, FEntropy, plain);
  // An unreadable key file leaves the stored value in place, so it can be read once the file is
  // readable again.
  if (result == urKeyUnreadable) return false;
  if (result == urForeign) {
    Clear();
    return false;
  }
  AText = QString::fromUtf8(plain);
  PlatformWipe(plain);
  return true;
}

void TProtectedRegistryValue::SaveText(const QString& AText) const {
  QString subKey;
  const QString notWritten = Format(QStringLiteral("Nie można zapisać danych w rejestrze (%s)."), FKey);
  if (!SubKeyOf(FKey, subKey)) throw EWindowsDataProtection(notWritten);
  QByteArray plain = AText.toUtf8();
  QByteArray blob;
  try {
    // The UTF-8 plaintext is wiped on both paths, and exceptions from Protect pass through
    // unchanged.
    blob = Protect(plain, FEntropy);
  } catch (...) {
    PlatformWipe(plain);
    throw;
  }
  PlatformWipe(plain);
  // Base64 is used because the settings store holds text.
  if (!TPlatformSettings(subKey).WriteString(FValueName, QString::fromLatin1(blob.toBase64())))
    throw EWindowsDataProtection(notWritten);
}

void TProtectedRegistryValue::Clear() const {
  QString subKey;
  if (!SubKeyOf(FKey, subKey)) return;
  TPlatformSettings settings(subKey);
  // Deletes only a value that exists; a key outside the base is silently ignored.
  if (settings.ValueExists(FValueName)) settings.DeleteValue(FValueName);
}

QString TProtectedRegistryValue::KeyFilePath() {
#ifdef Q_OS_WIN
  // Empty on Windows, where no key file is used.
  return QString();
#else
  return ConfigFolder() + QStringLiteral("/QEL Software/Varenta-ochrona.key");
#endif
}
