/*
 * Tests TProtectedRegistryValue, which keeps a text under a registry-style key encrypted with a
 * per-user key file. The fixture helpers build a value under the Test key with a chosen entropy,
 * read the raw stored text, and read the key file bytes. The tests cover: the round trip with the
 * key file's mode, owner and size; values encrypted with other entropy or another key, or damaged,
 * which are refused and deleted on reading; a key file of the wrong size or kind that is never
 * rewritten while the stored value stays; and a key outside the program's store, which is refused.
 */
#include "platform/uPlatformCrypto.h"
#include "platform/uWindowsDataProtection.h"
#include "uUsersWindowsTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

class ProtectedValue : public TProtectedStoreTest {
protected:
  static TProtectedRegistryValue Value(const QByteArray& AEntropy = QByteArrayLiteral("entropia")) {
    // The key is passed with a trailing backslash, and Make drops it, as the first test checks on
    // FKey.
    return TProtectedRegistryValue::Make(QStringLiteral("Software\\QEL Software\\Test\\"), QStringLiteral("wartosc"), AEntropy);
  }
  // Gives the raw stored text, so tests can check that it is not the plain secret and can compare
  // it before and after.
  static QString Stored() { return RawSettings()->value(QStringLiteral("Test/wartosc")).toString(); }
  static QByteArray KeyBytes() { return TTestFolder::Read(TProtectedRegistryValue::KeyFilePath()); }
};

TEST_F(ProtectedValue, RoundTripEncryptedWithAKeyOnlyItsOwnerReads) {
  const TProtectedRegistryValue value = Value();
  EXPECT_EQ(value.FKey, QStringLiteral("Software\\QEL Software\\Test"));
  EXPECT_FALSE(value.Exists());
  QString text = QStringLiteral("stale");
  // Reading a missing value fails, empties the output even if it held text, and must not create
  // the key file.
  EXPECT_FALSE(value.LoadText(text));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_FALSE(QFile::exists(TProtectedRegistryValue::KeyFilePath())) << "a read makes no key";

  // The non-ASCII letters and the dash check that the text comes back unchanged after encryption.
  const QString secret = QStringLiteral("Zażółć gęślą jaźń – sekret");
  value.SaveText(secret);
  EXPECT_TRUE(value.Exists());
  EXPECT_FALSE(Stored().isEmpty());
  EXPECT_FALSE(Stored().contains(QStringLiteral("sekret")));
  ASSERT_TRUE(value.LoadText(text));
  EXPECT_EQ(text, secret);

  // The key file must be readable and writable by its owner only (mask 07777 also catches setuid,
  // setgid and sticky bits), owned by the effective user, and 32 bytes long.
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(TProtectedRegistryValue::KeyFilePath()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(KeyBytes().size(), 32);
  // The key is written without leaving any *.tmp file, hidden ones included, in its folder.
  EXPECT_TRUE(QDir(QFileInfo(TProtectedRegistryValue::KeyFilePath()).absolutePath())
                  .entryList(QStringList{QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)
                  .isEmpty());

  // A second value and an empty text use the same key; the key file is never made again.
  const QByteArray key = KeyBytes();
  const QString before = Stored();
  value.SaveText(QString());
  EXPECT_NE(Stored(), before) << "a fresh nonce each time";
  ASSERT_TRUE(value.LoadText(text));
  EXPECT_EQ(text, QString());
  // Saving again reuses the existing key file byte for byte.
  EXPECT_EQ(KeyBytes(), key);

  value.Clear();
  EXPECT_FALSE(value.Exists());
  // A second Clear with nothing stored must not throw.
  value.Clear(); // nothing to delete
}

TEST_F(ProtectedValue, ForeignOrDamagedValuesAreRefusedAndDeleted) {
  struct TCase {
    const char* Name;
    std::function<void()> Spoil;
  };
  // Each case spoils a freshly saved value in one way; all of them must end as a failed read that
  // also deletes the value.
  const TCase Cases[] = {
      {"another entropy", [] { Value(QByteArrayLiteral("inna")).SaveText(QStringLiteral("obcy")); }},
      {"no entropy", [] { Value(QByteArray()).SaveText(QStringLiteral("obcy")); }},
      {"another user's key",
       [] {
         // A new random 32-byte key has the right size but is not the key that encrypted the
         // value, so decryption must fail.
         QFile::remove(TProtectedRegistryValue::KeyFilePath());
         TTestFolder folder;
         QFile::copy(folder.Write(QStringLiteral("k"), PlatformRandomBytes(32)), TProtectedRegistryValue::KeyFilePath());
       }},
      {"key gone", [] { QFile::remove(TProtectedRegistryValue::KeyFilePath()); }},
      {"changed byte",
       [] {
         // Flips the lowest bit of the last decoded byte and stores the result re-encoded as valid
         // Base64, so only the content check can catch it.
         QByteArray blob = QByteArray::fromBase64(Stored().toLatin1());
         blob[blob.size() - 1] = static_cast<char>(blob[blob.size() - 1] ^ 1);
         StoreRaw(QStringLiteral("Test/wartosc"), QString::fromLatin1(blob.toBase64()));
       }},
      {"cut short", [] { StoreRaw(QStringLiteral("Test/wartosc"), Stored().left(12)); }},
      {"not Base64", [] { StoreRaw(QStringLiteral("Test/wartosc"), QStringLiteral("*** nie ***")); }},
      {"a number", [] { StoreRaw(QStringLiteral("Test/wartosc"), 17); }},
  };
  for (const TCase& C : Cases) {
    // Removing the key file first makes each round's save create a new key, so one case's spoiled
    // key does not carry into the next.
    QFile::remove(TProtectedRegistryValue::KeyFilePath());
    Value().SaveText(QStringLiteral("tekst"));
    C.Spoil();
    QString text;
    EXPECT_FALSE(Value().LoadText(text)) << C.Name;
    EXPECT_TRUE(text.isEmpty()) << C.Name;
    EXPECT_FALSE(Value().Exists()) << C.Name << ": deleted";
  }
}

TEST_F(ProtectedValue, AnUnreadableKeyFileIsNeverRewrittenAndKeepsTheValues) {
  Value().SaveText(QStringLiteral("tekst"));
  const QString path = TProtectedRegistryValue::KeyFilePath();
  const QString stored = Stored();
  struct TCase {
    const char* Name;
    std::function<void()> Spoil;
  };
  // The cases run in order on the same path, each starting from what the previous one left.
  const TCase Cases[] = {
      {"too short", [&] { QFile f(path); f.open(QIODevice::WriteOnly); f.write("krotki"); }},
      {"too long", [&] { QFile f(path); f.open(QIODevice::Append); f.write("x"); }},
      {"a folder", [&] { QFile::remove(path); QDir().mkdir(path); }},
  };
  for (const TCase& C : Cases) {
    C.Spoil();
    // The spoiled bytes are kept only while the path is a file; after the folder case there is
    // nothing to compare.
    const QByteArray spoilt = QFileInfo(path).isFile() ? KeyBytes() : QByteArray();
    QString text;
    EXPECT_FALSE(Value().LoadText(text)) << C.Name;
    EXPECT_EQ(Stored(), stored) << C.Name << ": the value stays";
    try {
      // Saving must throw rather than replace the bad key file, which would make the stored values
      // unreadable.
      Value().SaveText(QStringLiteral("nowy"));
      ADD_FAILURE() << C.Name << ": saved without a key";
    } catch (const EWindowsDataProtection& E) {
      EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Nie można zaszyfrować danych kontem Windows: "))) << E.what();
    }
    EXPECT_EQ(Stored(), stored) << C.Name;
    if (QFileInfo(path).isFile()) {
      EXPECT_EQ(KeyBytes(), spoilt) << C.Name << ": the key file is left alone";
    }
    // Removes the folder made by the last case; for a file rmdir does nothing and returns false.
    QDir().rmdir(path);
  }
}

TEST_F(ProtectedValue, AKeyOutsideTheProgramsStoreIsRefused) {
  // A key outside the program's registry root: saving throws with the key named in the message,
  // and reading and Exists both report nothing stored.
  const TProtectedRegistryValue value =
      TProtectedRegistryValue::Make(QStringLiteral("Software\\Inna Firma"), QStringLiteral("x"), {});
  try {
    value.SaveText(QStringLiteral("tekst"));
    ADD_FAILURE() << "saved";
  } catch (const EWindowsDataProtection& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Nie można zapisać danych w rejestrze (Software\\Inna Firma)."));
  }
  QString text;
  EXPECT_FALSE(value.LoadText(text));
  EXPECT_FALSE(value.Exists());
}

} // namespace
