/*
 * Exercises TUserTwoFactor against a migrated test database: the state of a user with no row, the
 * two-step set-up, one-time TOTP and recovery codes with a five-strike lock, trusted computers,
 * Disable, and working inside a caller's transaction. The fixture pins the store's clock to the
 * field Now, so a test moves time only by changing Now, and every expected code is computed from
 * that same Now through AuthenticatorCode. Two tests swap the clock for a lambda that, on its
 * first call, runs a second store on the same connection, so a competing write lands while the
 * first store's call is still in progress. Assertions read the uzytkownik_totp,
 * uzytkownik_totp_kod and uzytkownik_totp_zaufane tables directly.
 */
#include "users/uTwoFactorStore.h"

#include "common/uAppDateText.h"
#include "users/uTotp.h"
#include "users/uUserRepository.h"
#include "uTwoFactorTestSupport.h"
#include "uUserTestSupport.h"

#include <QCryptographicHash>
#include <QSet>

#include <memory>

namespace {

class TwoFactorStore : public ::testing::Test {
protected:
  // The order is needed: the schema is migrated before the repository and store use it, and both
  // users are saved first so Jan and Ewa hold real ids. The clock lambda captures this, so it
  // returns whatever Now holds at each call, not a copy taken here.
  void SetUp() override {
    Db.Migrate(UserModuleName);
    Repo = std::make_unique<TUserRepository>(&Db.Connection);
    Jan = AddUser(QStringLiteral("jan"));
    Ewa = AddUser(QStringLiteral("ewa"));
    Store = std::make_unique<TUserTwoFactor>(&Db.Connection);
    Store->SetClock([this] { return Now; });
  }
  // Save writes the assigned id back into U, and that id is what the tests use to address the
  // user's two-factor rows.
  int32_t AddUser(const QString& ALogin) {
    TUser U;
    U.Login = ALogin;
    U.SetPassword(QStringLiteral("haslo"));
    Repo->Save(U);
    return U.Id;
  }
  // A column of Jan's state row.
  QString Column(const QString& AName) {
    // Values come back as text, so counters are compared with strings such as "0" and "1", and a
    // cleared column compares equal to an empty QString.
    return Db.Text(QStringLiteral("SELECT %1 FROM uzytkownik_totp WHERE id_uzytkownik = %2").arg(AName).arg(Jan));
  }
  // ADelta 0 gives the step that contains Now; -1 and 1 give the neighbouring steps, which
  // WrongCode also treats as accepted.
  QString Code(const QString& ASecret, int ADelta = 0) const { return AuthenticatorCode(ASecret, Now, ADelta); }
  // A 6-digit code that none of the three accepted steps shows.
  QString WrongCode(const QString& ASecret) const {
    // Counts up from 000000, zero-padded to six digits by arg(n, 6, 10, '0') (n = 42 gives
    // "000042"), and returns the first candidate equal to none of the three codes. Only three
    // values can be excluded, so the loop returns by n = 3 at the latest.
    for (int n = 0;; ++n) {
      const QString code = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
      if (code != Code(ASecret, -1) && code != Code(ASecret) && code != Code(ASecret, 1)) return code;
    }
  }
  // Moves Now by exactly one TOTP step. Tests call it after SwitchOnTwoFactor because the
  // confirming code's step is already recorded as used in ostatni_krok.
  void NextStep() { Now = Now.addSecs(TTotp::StepSeconds); }

  // Members are built in declaration order and destroyed in reverse, so this is in place before
  // SetUp hashes any password and lasts until the database and repository are gone.
  TFastPasswordHashes FastHashes;
  TUserTestDatabase Db;
  std::unique_ptr<TUserRepository> Repo;
  std::unique_ptr<TUserTwoFactor> Store;
  // Every expected code and timestamp in the tests derives from this value.
  QDateTime Now = TwoFactorTestStart();
  int32_t Jan = 0;
  int32_t Ewa = 0;
};

// Without a row, State reports all defaults and the text "Wyłączone", and Disable writes nothing,
// so the row count stays 0. SetRequired alone makes LoginNeed ask for set-up even when a selector
// and secret are given. After switch-on the text lists the enable date, 10 recovery codes and 0
// trusted computers.
TEST_F(TwoFactorStore, StateOfAUserWithoutARowAndItsTexts) {
  EXPECT_TRUE(Store->SchemaExists());
  const TTwoFactorState state = Store->State(Jan);
  EXPECT_EQ(state.UserId, Jan);
  EXPECT_FALSE(state.Enabled);
  EXPECT_FALSE(state.Required);
  EXPECT_FALSE(state.EnabledAt.isValid());
  EXPECT_FALSE(state.LockedUntil.isValid());
  EXPECT_EQ(state.RecoveryCodesLeft, 0);
  EXPECT_EQ(state.TrustedCount, 0);
  EXPECT_EQ(state.Text(), QStringLiteral("Wyłączone"));
  EXPECT_EQ(Store->LoginNeed(Jan, QString(), QString()), tfnNone);
  Store->Disable(Jan); // nothing to do, nothing raised
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp")), 0);
  EXPECT_EQ(Store->Verify(Jan, QStringLiteral("123456")), tfcNotEnabled);

  Store->SetRequired(Jan, true);
  EXPECT_TRUE(Store->State(Jan).NeedsSetup());
  EXPECT_EQ(Store->State(Jan).Text(), QStringLiteral("Wymagane przez administratora - do włączenia przy następnym logowaniu"));
  EXPECT_EQ(Store->LoginNeed(Jan, QStringLiteral("a"), QStringLiteral("b")), tfnSetup);

  SwitchOnTwoFactor(*Store, Jan);
  EXPECT_EQ(Store->State(Jan).Text(), QStringLiteral("Włączone od ") + TAppDateText::DateText(Now) +
                                          QStringLiteral(" - kody zapasowe: 10, zaufane komputery: 0"));
  EXPECT_EQ(TwoFactorCheckText(tfcLocked), QStringLiteral("Zbyt wiele błędnych kodów - logowanie dwuetapowe zablokowane na 15 minut."));
  // The constructor rejects a null connection, and BeginSetup refuses user id 0.
  EXPECT_THROW({ TUserTwoFactor none(nullptr); }, EArgumentException);
  EXPECT_THROW(Store->BeginSetup(0), ETwoFactorError);
}

// ConfirmSetup checks codes only against the key from the latest BeginSetup. The active sekret
// column stays empty until confirmation, and sekret_nowy is cleared once the key is promoted.
TEST_F(TwoFactorStore, SetupConfirmsOnlyThePendingKey) {
  const QString first = Store->BeginSetup(Jan);
  EXPECT_EQ(Store->PendingSecret(Jan), first);
  EXPECT_EQ(Column(QStringLiteral("sekret")), QString());
  // A wrong code is neither counted nor stored.
  QStringList codes;
  // codes is an output list. The test checks that every failing confirm leaves it empty.
  EXPECT_EQ(Store->ConfirmSetup(Jan, WrongCode(first), codes), tfcWrongCode);
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("0"));
  EXPECT_EQ(Column(QStringLiteral("wlaczone")), QStringLiteral("0"));
  // A second set-up replaces the pending key: the first window's code no longer confirms.
  const QString second = Store->BeginSetup(Jan);
  EXPECT_NE(second, first);
  EXPECT_EQ(Store->ConfirmSetup(Jan, Code(first), codes), tfcWrongCode);
  EXPECT_TRUE(codes.isEmpty());
  // ASSERT stops the test here, because every later check reads rows that only a successful
  // confirm writes.
  ASSERT_EQ(Store->ConfirmSetup(Jan, Code(second), codes), tfcOk);
  EXPECT_EQ(codes.size(), 10);
  // Building a QSet from the list shows that the ten recovery codes are all distinct.
  EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 10);
  EXPECT_EQ(Column(QStringLiteral("sekret")), second);
  EXPECT_EQ(Column(QStringLiteral("sekret_nowy")), QString());
  // ostatni_krok is set to the confirming code's step, which is why Verify of that same code fails
  // at the end of the test.
  EXPECT_EQ(Column(QStringLiteral("ostatni_krok")).toLongLong(), TTotp::TimeStep(Now.toUTC()));
  QStringList hashes;
  // Only hashes of the recovery codes are stored. The test recomputes them with
  // TTotp::RecoveryCodeHash and sorts both sides so insert order does not matter.
  for (const QString& code : codes) hashes.append(TTotp::RecoveryCodeHash(code));
  hashes.sort();
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT skrot_kodu FROM uzytkownik_totp_kod ORDER BY skrot_kodu")), hashes);
  // No pending key any more: the first window now hears that its QR code is out of date.
  EXPECT_EQ(Store->ConfirmSetup(Jan, Code(first), codes), tfcNotEnabled);
  // The confirming code cannot log in.
  EXPECT_EQ(Store->Verify(Jan, Code(second)), tfcWrongCode);
}

// The hijacked clock first fires inside ConfirmSetup, so the competing BeginSetup lands during the
// confirm. The confirm must then report tfcNotEnabled and write neither the enable flag nor any
// recovery code.
TEST_F(TwoFactorStore, ConfirmLosesToASetupBegunAfterItsRead) {
  const QString first = Store->BeginSetup(Jan);
  QStringList codes;
  // Another window begins a set-up between this window's read of the pending key and its update.
  bool raced = false;
  Store->SetClock([&] {
    if (!raced) {
      raced = true;
      // A separate store on the same connection plays the other window. The raced flag ensures
      // only one extra BeginSetup happens, however often the clock is read.
      TUserTwoFactor other(&Db.Connection);
      other.BeginSetup(Jan);
    }
    return Now;
  });
  EXPECT_EQ(Store->ConfirmSetup(Jan, Code(first), codes), tfcNotEnabled);
  EXPECT_TRUE(raced);
  EXPECT_TRUE(codes.isEmpty());
  EXPECT_EQ(Column(QStringLiteral("wlaczone")), QStringLiteral("0"));
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_kod")), 0);
}

// The competing Verify succeeds first and records the current step as used. This store's Verify
// then sees a replay: it returns tfcWrongCode, counts one error, and ostatni_krok still holds the
// current step.
TEST_F(TwoFactorStore, ACodeAcceptedMeanwhileElsewhereIsNotAcceptedAgain) {
  const QString secret = SwitchOnTwoFactor(*Store, Jan);
  NextStep();
  const QString code = Code(secret);
  // Another workstation takes the same code between this one's read of the state and its update.
  bool raced = false;
  Store->SetClock([&] {
    if (!raced) {
      raced = true;
      TUserTwoFactor other(&Db.Connection);
      // The inner store's clock is pinned to Now as well, so it judges the code at the same step.
      other.SetClock([this] { return Now; });
      EXPECT_EQ(other.Verify(Jan, code), tfcOk);
    }
    return Now;
  });
  EXPECT_EQ(Store->Verify(Jan, code), tfcWrongCode);
  EXPECT_TRUE(raced);
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("1"));
  EXPECT_EQ(Column(QStringLiteral("ostatni_krok")).toLongLong(), TTotp::TimeStep(Now.toUTC()));
}

TEST_F(TwoFactorStore, CodesAreUsedOnceAndLockAfterFiveWrongOnes) {
  QStringList codes;
  const QString secret = SwitchOnTwoFactor(*Store, Jan, &codes);
  NextStep();
  const QString code = Code(secret);
  // A space inside the code is accepted, so "123 456" counts as "123456".
  EXPECT_EQ(Store->Verify(Jan, code.left(3) + QStringLiteral(" ") + code.mid(3)), tfcOk);
  EXPECT_EQ(Store->Verify(Jan, code), tfcWrongCode); // replay
  EXPECT_EQ(Store->Verify(Jan, Code(secret, -1)), tfcWrongCode); // older than the step used
  // bledy counts consecutive wrong codes: the replay and the older step make 2.
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("2"));
  // A recovery code without its dash, once; a second use counts as a wrong code.
  const QString recovery = codes.at(3);
  // Success with a recovery code resets bledy to 0 and uses up one of the ten, leaving 9.
  EXPECT_EQ(Store->Verify(Jan, QString(recovery).remove(QLatin1Char('-'))), tfcOk);
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("0"));
  EXPECT_EQ(Store->State(Jan).RecoveryCodesLeft, 9);
  EXPECT_EQ(Store->Verify(Jan, recovery), tfcWrongCode);
  // Letters, seven digits and a wrong six-digit code each count as wrong. Together with the reused
  // recovery code that makes four in a row, so the call below is the fifth.
  for (const QString& bad : {QStringLiteral("12a456"), QStringLiteral("1234567"), WrongCode(secret)})
    EXPECT_EQ(Store->Verify(Jan, bad), tfcWrongCode) << bad.toStdString();
  EXPECT_EQ(Store->Verify(Jan, WrongCode(secret)), tfcLocked); // the fifth in a row
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("0"));
  // The lock lasts 900 seconds from the fifth wrong code, and bledy is reset to 0 when the lock
  // starts.
  EXPECT_EQ(Store->State(Jan).LockedUntil, Now.addSecs(900));
  // While locked even a good code is refused, and nothing is written.
  NextStep();
  EXPECT_EQ(Store->Verify(Jan, Code(secret)), tfcLocked);
  EXPECT_EQ(Store->Verify(Jan, codes.at(0)), tfcLocked);
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("0"));
  EXPECT_EQ(Store->State(Jan).RecoveryCodesLeft, 9);
  // After the lock: it reads as none, and the next wrong code is the first again.
  Now = Now.addSecs(900);
  EXPECT_FALSE(Store->State(Jan).LockedUntil.isValid());
  EXPECT_EQ(Store->Verify(Jan, WrongCode(secret)), tfcWrongCode);
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("1"));
  // No code from the current step has been used yet, so it succeeds. Success clears bledy and the
  // stored blokada_do.
  EXPECT_EQ(Store->Verify(Jan, Code(secret)), tfcOk);
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("0"));
  EXPECT_EQ(Column(QStringLiteral("blokada_do")), QString());
}

// With two-factor on but sekret blanked to spaces, LoginNeed and Verify report a missing key
// instead of asking for or accepting codes. Even a valid recovery code is refused without being
// consumed, so 10 remain.
TEST_F(TwoFactorStore, AnAccountSwitchedOnWithoutAKeyIsNeverLetThrough) {
  QStringList codes;
  SwitchOnTwoFactor(*Store, Jan, &codes);
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik_totp SET sekret = '  ' WHERE id_uzytkownik = %1").arg(Jan));
  EXPECT_EQ(Store->LoginNeed(Jan, QString(), QString()), tfnMissingSecret);
  EXPECT_EQ(Store->Verify(Jan, QStringLiteral("000000")), tfcMissingSecret);
  EXPECT_EQ(Store->Verify(Jan, codes.at(0)), tfcMissingSecret);
  EXPECT_EQ(Store->State(Jan).RecoveryCodesLeft, 10);
  EXPECT_FALSE(TwoFactorCheckText(tfcMissingSecret).isEmpty());
  // Really off is off.
  Store->Disable(Jan);
  EXPECT_EQ(Store->Verify(Jan, QStringLiteral("000000")), tfcNotEnabled);
  EXPECT_EQ(Store->LoginNeed(Jan, QString(), QString()), tfnNone);
}

// NewRecoveryCodes throws while two-factor is off. After switch-on it replaces the whole set: the
// table still holds 10 rows, an old code fails and a new one passes.
TEST_F(TwoFactorStore, NewRecoveryCodesReplaceTheOldOnes) {
  EXPECT_THROW(Store->NewRecoveryCodes(Jan), ETwoFactorError);
  QStringList first;
  SwitchOnTwoFactor(*Store, Jan, &first);
  const QStringList second = Store->NewRecoveryCodes(Jan);
  EXPECT_EQ(second.size(), 10);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_kod")), 10);
  EXPECT_EQ(Store->Verify(Jan, first.at(0)), tfcWrongCode);
  EXPECT_EQ(Store->Verify(Jan, second.at(0)), tfcOk);
}

// Trust trims the computer name and cuts it to 100 characters, so " " + 120 K + " " is stored as
// 100 K. The selector has 32 characters, the secret 64, and the trust is valid 30 days from Now.
// Only the SHA-256 hex of the secret is stored.
TEST_F(TwoFactorStore, TrustedComputers) {
  const QString longName = QStringLiteral(" ") + QString(120, QLatin1Char('K')) + QStringLiteral(" ");
  QString selector, secret;
  QDateTime validTo;
  Store->Trust(Jan, longName, selector, secret, validTo);
  EXPECT_EQ(selector.size(), 32);
  EXPECT_EQ(secret.size(), 64);
  EXPECT_EQ(validTo, Now.addDays(30));
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT stanowisko FROM uzytkownik_totp_zaufane")), QString(100, QLatin1Char('K')));
  const QString stored = Db.Text(QStringLiteral("SELECT skrot_klucza FROM uzytkownik_totp_zaufane"));
  EXPECT_EQ(stored, QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex()));
  EXPECT_FALSE(Db.Text(QStringLiteral("SELECT selektor || skrot_klucza || stanowisko FROM uzytkownik_totp_zaufane")).contains(secret));

  // IsTrusted trims both the selector and the secret before comparing them.
  EXPECT_TRUE(Store->IsTrusted(Jan, QStringLiteral(" ") + selector, secret + QStringLiteral(" ")));
  EXPECT_FALSE(Store->IsTrusted(Ewa, selector, secret));        // another user's row
  // The last character changed to another one.
  const QString wrong = secret.left(63) + (secret.endsWith(QLatin1Char('0')) ? QStringLiteral("1") : QStringLiteral("0"));
  EXPECT_FALSE(Store->IsTrusted(Jan, selector, wrong));
  EXPECT_FALSE(Store->IsTrusted(Jan, selector, QString()));
  // A trust row is matched by user, so user id 0 is never trusted.
  EXPECT_FALSE(Store->IsTrusted(0, selector, secret));
  // The stored hash is compared ignoring letter case.
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik_totp_zaufane SET skrot_klucza = upper(skrot_klucza)"));
  EXPECT_TRUE(Store->IsTrusted(Jan, selector, secret));

  // Trusted: no code needed; required but not on: set-up whatever the token.
  SwitchOnTwoFactor(*Store, Ewa);
  QString ewaSelector, ewaSecret;
  Store->Trust(Ewa, QStringLiteral("K2"), ewaSelector, ewaSecret, validTo);
  // Ewa's own trust lets her skip the code. Jan's token shown for Ewa does not, because a trust
  // belongs to one user.
  EXPECT_EQ(Store->LoginNeed(Ewa, ewaSelector, ewaSecret), tfnNone);
  EXPECT_EQ(Store->LoginNeed(Ewa, selector, secret), tfnCode);
  EXPECT_EQ(Store->State(Ewa).TrustedCount, 1);
  Store->SetRequired(Jan, true);
  // Jan is required but not switched on, so LoginNeed asks for set-up although his trust is still
  // valid.
  EXPECT_EQ(Store->LoginNeed(Jan, selector, secret), tfnSetup);

  // An expired trust no longer counts and is purged at the next trust of the user.
  Now = Now.addDays(30);
  // validTo was Now + 30 days, so a trust stops counting once Now reaches validTo exactly.
  EXPECT_FALSE(Store->IsTrusted(Jan, selector, secret));
  EXPECT_EQ(Store->LoginNeed(Ewa, ewaSelector, ewaSecret), tfnCode);
  EXPECT_EQ(Store->State(Ewa).TrustedCount, 0);
  QString fresh, freshSecret;
  // A new Trust for Jan purges his expired row and leaves only fresh. Ewa's expired row stays
  // until she is trusted again, so the table holds 2 rows.
  Store->Trust(Jan, QStringLiteral("K1"), fresh, freshSecret, validTo);
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT selektor FROM uzytkownik_totp_zaufane WHERE id_uzytkownik = %1").arg(Jan)),
            QStringList{fresh});
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_zaufane")), 2);
  // DeleteTrusted trims the selector, as IsTrusted does.
  Store->DeleteTrusted(QStringLiteral(" ") + fresh);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_zaufane")), 1);
  Store->ForgetTrusted(Ewa);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_zaufane")), 0);
}

// Disable resets the key, step, error count, enable date, recovery codes and trusted computers,
// but keeps Required. LoginNeed therefore asks for set-up again even with the old trusted token.
TEST_F(TwoFactorStore, DisableClearsEverythingButTheRequirement) {
  Store->SetRequired(Jan, true);
  const QString secret = SwitchOnTwoFactor(*Store, Jan);
  QString selector, token;
  QDateTime validTo;
  Store->Trust(Jan, QStringLiteral("K1"), selector, token, validTo);
  NextStep();
  // One wrong code sets bledy to 1, so its reset by Disable can be seen.
  Store->Verify(Jan, WrongCode(secret));
  Store->Disable(Jan);
  const TTwoFactorState state = Store->State(Jan);
  EXPECT_FALSE(state.Enabled);
  EXPECT_TRUE(state.Required);
  EXPECT_EQ(state.RecoveryCodesLeft, 0);
  EXPECT_EQ(state.TrustedCount, 0);
  EXPECT_EQ(Column(QStringLiteral("sekret")), QString());
  EXPECT_EQ(Column(QStringLiteral("ostatni_krok")), QStringLiteral("0"));
  EXPECT_EQ(Column(QStringLiteral("bledy")), QStringLiteral("0"));
  EXPECT_EQ(Column(QStringLiteral("data_wlaczenia")), QString());
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_zaufane")), 0);
  EXPECT_EQ(Store->LoginNeed(Jan, selector, token), tfnSetup);
}

// NewRecoveryCodes and Disable run inside the transaction the caller opened and leave it open.
// Rolling it back undoes both, so two-factor is still on and an original recovery code still
// works.
TEST_F(TwoFactorStore, TransactionalWorkJoinsTheCallersTransaction) {
  QStringList codes;
  SwitchOnTwoFactor(*Store, Jan, &codes);
  Db.Connection.StartTransaction();
  Store->NewRecoveryCodes(Jan);
  Store->Disable(Jan);
  EXPECT_TRUE(Db.Connection.InTransaction());
  Db.Connection.Rollback();
  EXPECT_TRUE(Store->State(Jan).Enabled);
  EXPECT_EQ(Store->Verify(Jan, codes.at(0)), tfcOk);
}

} // namespace
