/*
 * Tests TUserRepository's login paths on a migrated test database with the clock pinned to the
 * fixture's Now. It covers password login and its result texts, login time stamps, re-hashing of
 * legacy or weaker password hashes, remember-me tokens with creation, a sliding 30-day validity
 * and deletion on misuse, and ChangePassword's all-or-nothing revocation. Each test starts from
 * one active user, Jan, saved in SetUp. Dates are compared as the text the database keeps, such as
 * "2026-02-09 08:00:00.000", and token checks read uzytkownik_zapamietanie directly by selector.
 */
#include "users/uUserRepository.h"

#include "users/uPasswordHash.h"
#include "uUserTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include <memory>

namespace {

class UserLogin : public ::testing::Test {
protected:
  // The clock is set before Jan is saved, so his creation time is the fixture's Now. The lambda
  // captures this, so later changes to Now are seen.
  void SetUp() override {
    Db.Migrate(UserModuleName);
    Repo = std::make_unique<TUserRepository>(&Db.Connection);
    Repo->SetClock([this] { return Now; });
    Jan = AddUser(QStringLiteral("Jan"), QStringLiteral("haslo"));
  }

  // Returns the saved copy, whose Id was filled in by Save. FullName is the login plus " Testowy",
  // which the stamp test checks.
  TUser AddUser(const QString& ALogin, const QString& APassword, bool AActive = true) {
    TUser U;
    U.Login = ALogin;
    U.FullName = ALogin + QStringLiteral(" Testowy");
    U.IsActive = AActive;
    U.SetPassword(APassword);
    Repo->Save(U);
    return U;
  }
  QString Hash(int32_t AId) { return Db.Text(QStringLiteral("SELECT skrot_hasla FROM uzytkownik WHERE id = %1").arg(AId)); }
  QString TokenField(const QString& AColumn, const QString& ASelector) {
    // Reads one column of the token row found by its selector.
    return Db.Text(QStringLiteral("SELECT %1 FROM uzytkownik_zapamietanie WHERE selektor = '%2'").arg(AColumn, ASelector));
  }

  TFastPasswordHashes FastHashes;
  TUserTestDatabase Db;
  std::unique_ptr<TUserRepository> Repo;
  // A fixed local time. Expected stored texts such as "2026-02-09 08:00:00.000" follow from it.
  QDateTime Now = QDateTime(QDate(2026, 2, 9), QTime(8, 0));
  TUser Jan;
};

} // namespace

// A login is matched after trimming and ignoring case, so "  jAN " finds Jan. An unknown login and
// a wrong password share one text, and ola with a wrong password gets lrWrongPassword, not
// lrInactive. On any failure U is cleared, so its preset login "stale" becomes empty; on success U
// carries the stored login "Jan".
TEST_F(UserLogin, ResultsAndTheirTexts) {
  AddUser(QStringLiteral("ola"), QStringLiteral("dobre"), false);
  struct TCase {
    const char* Login;
    const char* Password;
    TLoginResult Result;
    const char* Text;
  };
  const TCase Cases[] = {
      {"  jAN ", "haslo", lrSuccess, "Zalogowano."},
      {"nikt", "haslo", lrUnknownUser, "Nieprawidłowy login lub hasło."},
      {"", "", lrUnknownUser, "Nieprawidłowy login lub hasło."},
      {"jan", "Haslo", lrWrongPassword, "Nieprawidłowy login lub hasło."},
      {"ola", "zle", lrWrongPassword, "Nieprawidłowy login lub hasło."}, // the password before the activity flag
      {"ola", "dobre", lrInactive, "Konto użytkownika jest nieaktywne. Skontaktuj się z administratorem."},
  };
  for (const TCase& C : Cases) {
    TUser U;
    U.Login = QStringLiteral("stale");
    EXPECT_EQ(Repo->Authenticate(QString::fromUtf8(C.Login), QString::fromUtf8(C.Password), U), C.Result) << C.Login;
    EXPECT_EQ(LoginResultText(C.Result), QString::fromUtf8(C.Text));
    EXPECT_EQ(U.Login, C.Result == lrSuccess ? QStringLiteral("Jan") : QString()) << C.Login;
  }
  EXPECT_EQ(LoginResultText(lrRememberExpired),
            QString::fromUtf8("Zapamiętane logowanie wygasło albo zostało cofnięte - zaloguj się loginem i hasłem."));
  // A result value outside the enumeration gives an empty text.
  EXPECT_EQ(LoginResultText(static_cast<TLoginResult>(17)), QString());
}

// The first login leaves PreviousLoginAt invalid and sets LastLoginAt to Now. A second login an
// hour later moves the first time into PreviousLoginAt, and the stored column reads 09:00.
TEST_F(UserLogin, StampsTheLoginAndKeepsThePreviousOne) {
  TUser U;
  ASSERT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("haslo"), U), lrSuccess);
  EXPECT_FALSE(U.PreviousLoginAt.isValid()) << "the first login";
  EXPECT_EQ(U.LastLoginAt, Now);
  EXPECT_EQ(U.FullName, QStringLiteral("Jan Testowy"));
  const QDateTime First = Now;
  Now = Now.addSecs(3600);
  ASSERT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("haslo"), U), lrSuccess);
  EXPECT_EQ(U.PreviousLoginAt, First);
  EXPECT_EQ(U.LastLoginAt, Now);
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT data_ostatniego_logowania FROM uzytkownik WHERE id = 1")),
            QStringLiteral("2026-02-09 09:00:00.000"));
  EXPECT_EQ(Hash(Jan.Id), Jan.PasswordHash) << "a current hash is kept";
}

// The stored hash is an upper-case MD5 hex. Logging in with the matching password succeeds and
// replaces it with a pbkdf2-sha256 hash at 600000 iterations, which NeedsRehash then accepts, so a
// second login leaves it alone.
TEST_F(UserLogin, LegacyHashIsReplacedAtTheDefaultCount) {
  SetPasswordHashIterations(PasswordHashDefaultIterations);
  const QString Md5 = QString::fromLatin1(QCryptographicHash::hash("stare", QCryptographicHash::Md5).toHex());
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET skrot_hasla = '%1' WHERE id = 1").arg(Md5.toUpper()));
  TUser U;
  ASSERT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("stare"), U), lrSuccess);
  const QString Stored = Hash(Jan.Id);
  EXPECT_TRUE(Stored.startsWith(QStringLiteral("pbkdf2-sha256$600000$"))) << Stored.toStdString();
  EXPECT_EQ(U.PasswordHash, Stored);
  EXPECT_FALSE(NeedsRehash(Stored));
  ASSERT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("stare"), U), lrSuccess);
  EXPECT_EQ(Hash(Jan.Id), Stored) << "the next login needs no re-hash";

  // a hash with fewer iterations than the program's count is replaced too
  SetPasswordHashIterations(PasswordHashMinIterations);
  // A hash with 999 + 1 = 1000 iterations is written while the minimum count is in force. Raising
  // the program's count to 2000 makes the next successful login re-hash it at 2000.
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET skrot_hasla = '%1' WHERE id = 1")
                            .arg(HashPasswordWith(QStringLiteral("x"), QByteArray(16, 'a'), 999 + 1)));
  SetPasswordHashIterations(2000);
  ASSERT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("x"), U), lrSuccess);
  EXPECT_TRUE(Hash(Jan.Id).startsWith(QStringLiteral("pbkdf2-sha256$2000$")));
}

// The selector is 32 and the secret 64 lower-case hex characters, and the stored key is the
// SHA-256 hex of the secret. The computer name loses its leading blanks and is then cut to 100
// characters. Creation and last use are stamped with Now, and validity ends 30 days later:
// 2026-02-09 + 30 days = 2026-03-11.
TEST_F(UserLogin, TokenHalvesAndWhatTheDatabaseKeeps) {
  QString Selector, Secret;
  Repo->CreateRememberToken(Jan.Id, QStringLiteral("  PC-Biuro \t") + QString(120, u'x'), Selector, Secret);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(Selector).hasMatch()) << Selector.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(Secret).hasMatch());
  EXPECT_EQ(TokenField(QStringLiteral("skrot_klucza"), Selector),
            QString::fromLatin1(QCryptographicHash::hash(Secret.toUtf8(), QCryptographicHash::Sha256).toHex()));
  EXPECT_EQ(TokenField(QStringLiteral("stanowisko"), Selector), (QStringLiteral("PC-Biuro \t") + QString(120, u'x')).left(100));
  EXPECT_EQ(TokenField(QStringLiteral("utworzono"), Selector), QStringLiteral("2026-02-09 08:00:00.000"));
  EXPECT_EQ(TokenField(QStringLiteral("ostatnie_uzycie"), Selector), QStringLiteral("2026-02-09 08:00:00.000"));
  EXPECT_EQ(TokenField(QStringLiteral("wazny_do"), Selector), QStringLiteral("2026-03-11 08:00:00.000"));
  EXPECT_FALSE(Db.Text(QStringLiteral("SELECT group_concat(skrot_klucza || selektor) FROM uzytkownik_zapamietanie")).contains(Secret));
  QString Other, OtherSecret;
  // A second token for the same user gets its own selector and secret. RememberTokenCount counts
  // both, and DeleteRememberToken removes only the given one.
  Repo->CreateRememberToken(Jan.Id, QStringLiteral("PC"), Other, OtherSecret);
  EXPECT_NE(Other, Selector);
  EXPECT_NE(OtherSecret, Secret);
  EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 2);
  Repo->DeleteRememberToken(Other);
  EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 1);
}

// At day 29 the token still works. The selector and secret are trimmed, and the computer name
// matches ignoring case and outer blanks ("  pc-biuro " against "PC-Biuro"). The use moves
// wazny_do to 30 days after it: 2026-03-10 + 30 days = 2026-04-09.
TEST_F(UserLogin, TokensSlideThirtyDaysFromEachUse) {
  QString Selector, Secret;
  Repo->CreateRememberToken(Jan.Id, QStringLiteral("PC-Biuro"), Selector, Secret);
  TUser U;
  Now = Now.addDays(29);
  ASSERT_EQ(Repo->AuthenticateToken(QStringLiteral(" ") + Selector, Secret + QStringLiteral(" "), QStringLiteral("  pc-biuro "), U),
            lrSuccess);
  EXPECT_EQ(U.Login, QStringLiteral("Jan"));
  EXPECT_EQ(U.LastLoginAt, Now);
  EXPECT_EQ(TokenField(QStringLiteral("wazny_do"), Selector), QStringLiteral("2026-04-09 08:00:00.000"));
  EXPECT_EQ(TokenField(QStringLiteral("ostatnie_uzycie"), Selector), QStringLiteral("2026-03-10 08:00:00.000"));
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT data_ostatniego_logowania FROM uzytkownik WHERE id = 1")), QStringLiteral("2026-03-10 08:00:00.000"));

  // the renewed token lives to exactly 30 days after that use, not a moment longer
  Now = Now.addDays(30);
  // A use exactly at wazny_do still succeeds, and PreviousLoginAt is the use 30 days earlier.
  ASSERT_EQ(Repo->AuthenticateToken(Selector, Secret, QStringLiteral("PC-Biuro"), U), lrSuccess);
  EXPECT_EQ(U.PreviousLoginAt, Now.addDays(-30));
  // One millisecond past the renewed wazny_do, the token is refused, U is cleared and the row is
  // deleted.
  Now = Now.addDays(30).addMSecs(1);
  EXPECT_EQ(Repo->AuthenticateToken(Selector, Secret, QStringLiteral("PC-Biuro"), U), lrRememberExpired);
  EXPECT_EQ(U.Id, 0);
  EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 0) << "an expired token is deleted";
}

// Each case makes a fresh token and presents it wrongly, and every case reports lrRememberExpired
// with U cleared. Another computer, a wrong secret or an upper-cased secret deletes the token. An
// unknown or blank selector, or an empty secret, leaves it, and the rightful computer still logs
// in.
TEST_F(UserLogin, ForeignOrWrongTokensAreDeleted) {
  struct TCase {
    const char* What;
    std::function<TLoginResult(const QString&, const QString&, TUser&)> Present;
    bool Kept;
  };
  const TCase Cases[] = {
      {"another computer", [&](const QString& S, const QString& K, TUser& U) { return Repo->AuthenticateToken(S, K, QStringLiteral("PC-Dom"), U); }, false},
      {"a wrong secret", [&](const QString& S, const QString&, TUser& U) { return Repo->AuthenticateToken(S, QString(64, u'0'), QStringLiteral("PC"), U); }, false},
      {"an upper-case secret", [&](const QString& S, const QString& K, TUser& U) { return Repo->AuthenticateToken(S, K.toUpper(), QStringLiteral("PC"), U); }, false},
      {"an unknown selector", [&](const QString&, const QString& K, TUser& U) { return Repo->AuthenticateToken(QString(32, u'a'), K, QStringLiteral("PC"), U); }, true},
      {"an empty selector", [&](const QString&, const QString& K, TUser& U) { return Repo->AuthenticateToken(QStringLiteral("  "), K, QStringLiteral("PC"), U); }, true},
      {"an empty secret", [&](const QString& S, const QString&, TUser& U) { return Repo->AuthenticateToken(S, QString(), QStringLiteral("PC"), U); }, true},
  };
  for (const TCase& C : Cases) {
    QString Selector, Secret;
    Repo->CreateRememberToken(Jan.Id, QStringLiteral("PC"), Selector, Secret);
    TUser U;
    EXPECT_EQ(C.Present(Selector, Secret, U), lrRememberExpired) << C.What;
    EXPECT_EQ(U.Id, 0);
    EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), C.Kept ? 1 : 0) << C.What;
    if (C.Kept) {
      // the rightful computer still logs in
      EXPECT_EQ(Repo->AuthenticateToken(Selector, Secret, QStringLiteral("PC"), U), lrSuccess) << C.What;
    }
    // Clears Jan's tokens so each case starts from none.
    Repo->DeleteRememberTokens(Jan.Id);
  }
  // a token whose validity is missing never logs in
  QString Selector, Secret;
  Repo->CreateRememberToken(Jan.Id, QStringLiteral("PC"), Selector, Secret);
  // A blank wazny_do is refused like an expired one.
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik_zapamietanie SET wazny_do = '' WHERE selektor = '%1'").arg(Selector));
  TUser U;
  EXPECT_EQ(Repo->AuthenticateToken(Selector, Secret, QStringLiteral("PC"), U), lrRememberExpired);
}

// For an inactive user the token gives lrInactive and U is cleared, but the row stays.
// Reactivating the user lets the same token log in again.
TEST_F(UserLogin, TokenOfAnInactiveUserStays) {
  QString Selector, Secret;
  Repo->CreateRememberToken(Jan.Id, QStringLiteral("PC"), Selector, Secret);
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET aktywny = 0 WHERE id = 1")); // by another workstation
  TUser U;
  EXPECT_EQ(Repo->AuthenticateToken(Selector, Secret, QStringLiteral("PC"), U), lrInactive);
  EXPECT_EQ(U.Id, 0);
  EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 1);
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET aktywny = 1 WHERE id = 1"));
  EXPECT_EQ(Repo->AuthenticateToken(Selector, Secret, QStringLiteral("PC"), U), lrSuccess);
  EXPECT_EQ(U.Id, Jan.Id);
}

TEST_F(UserLogin, ChangePasswordRevokesEverythingInOneTransaction) {
  QString Selector, Secret;
  Repo->CreateRememberToken(Jan.Id, QStringLiteral("PC"), Selector, Secret);
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik_totp_zaufane (id_uzytkownik, selektor, skrot_klucza, wazny_do) "
                                       "VALUES (1, 'z', 'k', '2099-01-01')"));
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET wymagana_zmiana_hasla = 1"));
  const QString OldHash = Hash(Jan.Id);

  // a failing revocation leaves the old password and every token in place
  Db.Connection.ExecSQL(QStringLiteral("CREATE TRIGGER nie_usuwaj BEFORE DELETE ON uzytkownik_totp_zaufane BEGIN SELECT RAISE(ABORT, 'zablokowane'); END"));
  EXPECT_THROW(Repo->ChangePassword(Jan.Id, QStringLiteral("nowe")), EDatabaseError);
  EXPECT_EQ(Hash(Jan.Id), OldHash);
  EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 1);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT wymagana_zmiana_hasla FROM uzytkownik")), 1);
  Db.Connection.ExecSQL(QStringLiteral("DROP TRIGGER nie_usuwaj"));

  // With the trigger gone, ChangePassword clears wymagana_zmiana_hasla, stamps data_modyfikacji
  // with Now (08:00:05), removes both kinds of token, and only the new password logs in.
  Now = Now.addSecs(5);
  Repo->ChangePassword(Jan.Id, QStringLiteral("nowe"));
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT wymagana_zmiana_hasla FROM uzytkownik")), 0);
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT data_modyfikacji FROM uzytkownik")), QStringLiteral("2026-02-09 08:00:05.000"));
  EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 0);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_zaufane")), 0);
  TUser U;
  EXPECT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("haslo"), U), lrWrongPassword);
  EXPECT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("nowe"), U), lrSuccess);

  // An unknown id raises EUserError with a message naming that id; reaching ADD_FAILURE means
  // nothing was raised.
  try {
    Repo->ChangePassword(55, QStringLiteral("x"));
    ADD_FAILURE();
  } catch (const EUserError& E) {
    EXPECT_EQ(E.Message(), QString::fromUtf8("Użytkownik o identyfikatorze 55 nie istnieje."));
  }
}
