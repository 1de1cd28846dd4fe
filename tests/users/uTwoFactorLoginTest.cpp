/*
 * Tests the trust a user can place in one computer to skip the second login step. Each store binds
 * one registry value to a database scope and user id, holding a JSON token whose selector and
 * secret must match a row in the database. The fixture creates one user in a migrated database,
 * drives the two-factor store through an adjustable clock and a fixed computer name, and resets
 * the key file around each test. The remaining tests cover account names for authenticator apps,
 * rejection of foreign stored values, trust lost after a password change, and failures that are
 * logged instead of raised.
 */
#include "users/uTwoFactorLogin.h"

#include "common/uAppDateText.h"
#include "users/uRememberedLogin.h"
#include "users/uUserRepository.h"
#include "uTwoFactorTestSupport.h"
#include "uUserTestSupport.h"

#include <QCryptographicHash>
#include <QFile>

#include <memory>

namespace {

class TwoFactorLogin : public ::testing::Test {
protected:
  // The key file is removed first so protected values written by an earlier test cannot be read
  // back.
  void SetUp() override {
    QFile::remove(TProtectedRegistryValue::KeyFilePath());
    Db.Migrate(UserModuleName);
    Repo = std::make_unique<TUserRepository>(&Db.Connection);
    TUser U;
    U.Login = QStringLiteral("jan");
    U.SetPassword(QStringLiteral("haslo"));
    Repo->Save(U);
    Jan = U.Id;
    Store = std::make_unique<TUserTwoFactor>(&Db.Connection);
    // The clock returns the fixture's Now through this, so moving Now later in a test moves the
    // store's time too.
    Store->SetClock([this] { return Now; });
    TTwoFactorLogin::SetComputerNameFunc([] { return QStringLiteral("KOMPUTER-1"); });
  }
  void TearDown() override {
    // An empty function restores the default name lookup for any later test.
    TTwoFactorLogin::SetComputerNameFunc({});
    QFile::remove(TProtectedRegistryValue::KeyFilePath());
  }
  TTrustedComputerStore JanStore() const { return TTwoFactorLogin::StoreFor(&Db.Connection, Jan); }

  // These members are declared before Db, so they are constructed before it and destroyed after
  // it.
  TFastPasswordHashes FastHashes;
  TUserTestLog Log;
  TUserTestDatabase Db;
  std::unique_ptr<TUserRepository> Repo;
  std::unique_ptr<TUserTwoFactor> Store;
  QDateTime Now = TwoFactorTestStart();
  int32_t Jan = 0;
};

TEST_F(TwoFactorLogin, StoreLayoutPerDatabaseAndUser) {
  const TTrustedComputerStore store =
      TTrustedComputerStore::Make(QStringLiteral(" SQLite||C:\\Dane\\Baza.db "), 7, TTwoFactorLogin::RegistryKey + QStringLiteral("\\"));
  EXPECT_EQ(store.FValue.FKey, QStringLiteral("Software\\QEL Software\\ZaufanyKomputer"));
  EXPECT_EQ(store.FUserId, 7);
  const QByteArray base = QByteArrayLiteral("sqlite||c:\\dane\\baza.db|7");
  // The value name is the first 32 hex characters of a SHA-256 over "scope|user id", so each
  // database and user get their own value.
  EXPECT_EQ(store.FValue.FValueName,
            QString::fromLatin1(QCryptographicHash::hash(base, QCryptographicHash::Sha256).toHex().left(32)));
  // The entropy is a 30-character prefix, the lower-cased key, a '|' and the same scope-and-user
  // text.
  EXPECT_EQ(store.FValue.FEntropy.size(), 30 + TTwoFactorLogin::RegistryKey.size() + 1 + base.size());
  EXPECT_TRUE(store.FValue.FEntropy.endsWith("|software\\qel software\\zaufanykomputer|" + base));
  // The prefix differs from the remembered-login one, so a value from that store cannot be read as
  // a trusted-computer token.
  EXPECT_FALSE(store.FValue.FEntropy.startsWith("QEL.Varenta.RememberedLogin"));
  // Another user or another database has a value of its own.
  EXPECT_NE(TTrustedComputerStore::Make(QStringLiteral("sqlite||c:\\dane\\baza.db"), 8, TTwoFactorLogin::RegistryKey)
                .FValue.FValueName,
            store.FValue.FValueName);
  EXPECT_EQ(TTrustedComputerStore::Make(QStringLiteral("sqlite||c:\\dane\\baza.db"), 7, TTwoFactorLogin::RegistryKey)
                .FValue.FEntropy,
            store.FValue.FEntropy);
  EXPECT_EQ(JanStore().FValue.FValueName,
            TTrustedComputerStore::Make(TRememberedLoginStore::ScopeOf(&Db.Connection), Jan, TTwoFactorLogin::RegistryKey)
                .FValue.FValueName);
}

TEST_F(TwoFactorLogin, TokenIsStoredAsJsonAndForeignValuesAreDeleted) {
  const TTrustedComputerStore store = JanStore();
  const TTrustedComputer token{QString(32, QLatin1Char('a')), QString(64, QLatin1Char('b')), Jan,
                               QDateTime(QDate(2026, 4, 1), QTime(18, 0))};
  store.Save(token);
  QString text;
  ASSERT_TRUE(store.FValue.LoadText(text));
  // validTo is a floating day count with the time as a fraction: 18:00 adds 0.75 of a day.
  const double serial = QDate(1899, 12, 30).daysTo(QDate(2026, 4, 1)) + 0.75;
  EXPECT_EQ(text, QStringLiteral("{\"v\":1,\"selector\":\"%1\",\"secret\":\"%2\",\"userId\":%3,\"validTo\":%4}")
                      .arg(token.Selector, token.Secret)
                      .arg(Jan)
                      .arg(serial, 0, 'g', 17));
  TTrustedComputer loaded;
  ASSERT_TRUE(store.Load(loaded));
  EXPECT_EQ(loaded.Selector, token.Selector);
  EXPECT_EQ(loaded.Secret, token.Secret);
  EXPECT_EQ(loaded.ValidTo, token.ValidTo);
  // Saving an empty token throws instead of writing a value.
  EXPECT_THROW(store.Save(TTrustedComputer()), ETwoFactorError);

  const QString other = QStringLiteral("{\"v\":1,\"selector\":\"%1\",\"secret\":\"%2\",\"userId\":%3,\"validTo\":null}");
  for (const QString& stored :
       {QStringLiteral("{\"v\":2,\"selector\":\"a\",\"secret\":\"b\",\"userId\":%1}").arg(Jan), other.arg(QStringLiteral("a"), QStringLiteral("b")).arg(Jan + 1),
        other.arg(QString(), QStringLiteral("b")).arg(Jan), QStringLiteral("nie JSON"), QStringLiteral("[1]")}) {
    // Each of these fails to load: an unknown version, another user's id, an empty selector, text
    // that is not JSON, and a JSON array.
    store.FValue.SaveText(stored);
    EXPECT_FALSE(store.Load(loaded)) << stored.toStdString();
    EXPECT_TRUE(loaded.IsEmpty());
    // A value that fails to load is deleted, so it is not parsed again at the next login.
    EXPECT_FALSE(store.FValue.Exists()) << stored.toStdString();
  }
  // A missing end date reads as none.
  store.FValue.SaveText(other.arg(QStringLiteral("a"), QStringLiteral("b")).arg(Jan));
  ASSERT_TRUE(store.Load(loaded));
  EXPECT_FALSE(loaded.ValidTo.isValid());
}

TEST_F(TwoFactorLogin, AccountNames) {
  const struct {
    const char* Database;
    const char* Account;
  } cases[] = {{"/var/dane/Magazyn Główny.sqlite", "jan@Magazyn Główny"},
               {"C:\\Dane\\firma.v2.db", "jan@firma.v2"},
               {" Magazyn ", "jan@Magazyn"},
               {"", "jan"},
               {"/var/dane/.db", "jan"}};
  // The database file's base name loses only its last suffix, e.g. firma.v2.db gives firma.v2;
  // with nothing left, the login stands alone.
  for (const auto& c : cases) {
    TDbConnection connection;
    connection.SetDatabase(QString::fromUtf8(c.Database));
    EXPECT_EQ(TTwoFactorLogin::AccountName(QStringLiteral(" jan "), &connection), QString::fromUtf8(c.Account)) << c.Database;
  }
  // Without a connection the trimmed login is the whole account name.
  EXPECT_EQ(TTwoFactorLogin::AccountName(QStringLiteral("jan"), nullptr), QStringLiteral("jan"));
  EXPECT_EQ(TTwoFactorLogin::AccountName(QStringLiteral("jan"), &Db.Connection), QStringLiteral("jan@uzytkownicy"));
}

TEST_F(TwoFactorLogin, TrustingThisComputer) {
  SwitchOnTwoFactor(*Store, Jan);
  EXPECT_FALSE(TTwoFactorLogin::TrustedUntil(*Store, &Db.Connection, Jan).isValid());
  const QDateTime until = TTwoFactorLogin::TrustComputer(*Store, &Db.Connection, Jan);
  // Trust lasts 30 days from the store's clock.
  EXPECT_EQ(until, Now.addDays(30));
  EXPECT_EQ(TTwoFactorLogin::TrustedUntil(*Store, &Db.Connection, Jan), until);
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT stanowisko FROM uzytkownik_totp_zaufane")), QStringLiteral("KOMPUTER-1"));
  const TTrustedComputer token = TTwoFactorLogin::LoadTrustedComputer(&Db.Connection, Jan);
  // A token matching its database row means no second step is needed.
  EXPECT_EQ(Store->LoginNeed(Jan, token.Selector, token.Secret), tfnNone);

  // Trusting again replaces this computer's row instead of adding one.
  Now = Now.addDays(1);
  // The new end date follows the clock, moved a day on, and the row for this computer name is
  // replaced with a new selector.
  EXPECT_EQ(TTwoFactorLogin::TrustComputer(*Store, &Db.Connection, Jan), Now.addDays(30));
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_zaufane")), 1);
  EXPECT_NE(TTwoFactorLogin::LoadTrustedComputer(&Db.Connection, Jan).Selector, token.Selector);

  // Another database does not see this trust.
  TTestFolder folder;
  TDbConnection other;
  other.SetProviderName(QStringLiteral("SQLite"));
  other.SetDatabase(folder.File(QStringLiteral("inna.db")));
  // Each database has its own registry value, so a store opened on another file finds no token.
  EXPECT_TRUE(TTwoFactorLogin::LoadTrustedComputer(&other, Jan).IsEmpty());

  // A password change removes the trust in the database: the registry token no longer counts.
  Repo->ChangePassword(Jan, QStringLiteral("NoweHaslo1"));
  // The registry token still exists, but without its database row it gives no trust.
  EXPECT_FALSE(TTwoFactorLogin::TrustedUntil(*Store, &Db.Connection, Jan).isValid());
  TTwoFactorLogin::TrustComputer(*Store, &Db.Connection, Jan);
  TTwoFactorLogin::ForgetComputer(&Db.Connection, Jan);
  EXPECT_FALSE(JanStore().FValue.Exists());
  EXPECT_FALSE(TTwoFactorLogin::TrustedUntil(*Store, &Db.Connection, Jan).isValid());
  // None of these steps may log a warning.
  EXPECT_FALSE(Log.Text().contains(QStringLiteral("OSTRZEŻENIE")));
}

TEST_F(TwoFactorLogin, AFailedTrustIsLoggedNotRaised) {
  Db.Connection.ExecSQL(QStringLiteral("DROP TABLE uzytkownik_totp_zaufane"));
  // The database failure yields an invalid date instead of an exception.
  EXPECT_FALSE(TTwoFactorLogin::TrustComputer(*Store, &Db.Connection, Jan).isValid());
  EXPECT_TRUE(Log.Text().contains(QStringLiteral("Nie zapisano zaufania komputera (logowanie dwuetapowe): ")));
  // No registry value is left behind when the database row could not be written.
  EXPECT_FALSE(JanStore().FValue.Exists());
}

TEST_F(TwoFactorLogin, LockedMessageNamesTheEnd) {
  const QDateTime end(QDate(2026, 3, 2), QTime(10, 15));
  // The end time is formatted with the shared date-text helper, so this message matches dates
  // shown elsewhere.
  EXPECT_EQ(TTwoFactorLogin::LockedMessage(end),
            QStringLiteral("Zbyt wiele błędnych kodów - logowanie dwuetapowe zablokowane do ") +
                TAppDateText::DateTimeText(end) + QStringLiteral(". Spróbuj ponownie później."));
}

} // namespace
