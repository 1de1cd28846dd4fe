/*
 * Tests remembered login: TRememberedLoginStore keeps one encrypted JSON record per database scope
 * under a registry key, and a TfrmLogin set up by TRememberedLoginSetup offers one-click login and
 * forgetting. The fixture builds the store for the test database's scope, a sample record with
 * awkward characters, and a login form configured as at start-up for a given computer.
 * LoginRemembering logs Jan in with his password and the remember box ticked, which adds a token
 * row and saves the record. Selectors lists the token rows in the database. The tests follow a
 * record from layout and JSON form through rejection of bad records, one-click login, replacement
 * and forgetting, and refusal when the token no longer holds.
 */
#include "users/uRememberedLogin.h"
#include "users/windows/uLoginForm.h"
#include "uUsersWindowsTestSupport.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString KRegistryKey = QStringLiteral("Software\\QEL Software\\ZapamietaneLogowanie\\");

class RememberedLogin : public TUsersWindowsTest {
protected:
  TRememberedLoginStore Store() const {
    return TRememberedLoginStore::Make(QStringLiteral("Varenta"), TRememberedLoginStore::ScopeOf(&Db.Connection),
                                       KRegistryKey);
  }
  static TRememberedLogin Record(int32_t AUserId = 7) {
    // The selector is 32 'a' and the secret 64 'b'; the login and name hold non-ASCII letters, a
    // quote and a newline to exercise escaping.
    return TRememberedLogin{QString(32, QLatin1Char('a')), QString(64, QLatin1Char('b')), AUserId,
                            QStringLiteral("Łukasz"), QStringLiteral("Łukasz \"Ł\" Żak\n")};
  }
  // A window configured as start-up does it, on the computer given.
  std::unique_ptr<TfrmLogin> Window(const QString& AComputer = QStringLiteral("KOMPUTER-1")) {
    auto form = std::make_unique<TfrmLogin>();
    form->UseRepository(Repo.get());
    // The computer name is passed to Configure, so a token remembered on KOMPUTER-1 can be tried
    // from another computer name.
    TRememberedLoginSetup::Configure(form.get(), Repo.get(), Store(), AComputer);
    return form;
  }
  // Logs Jan in with his password, the remember box ticked.
  void LoginRemembering() {
    auto form = Window();
    form->LoginEdit()->setText(QStringLiteral("jan"));
    form->PasswordEdit()->setText(QStringLiteral("haslo"));
    form->RememberCheck()->setChecked(true);
    // A fatal failure here returns only from this helper, not from the calling test.
    ASSERT_TRUE(form->TryLogin());
    ASSERT_EQ(form->Outcome(), loSuccess);
  }
  QStringList Selectors() { return Db.Column(QStringLiteral("SELECT selektor FROM uzytkownik_zapamietanie ORDER BY selektor")); }
};

TEST_F(RememberedLogin, StoreLayoutPerDatabase) {
  // Make trims the program name and trims and lowercases the scope; the value name is the first 32
  // hex digits of SHA-256 of that scope, so the same database spelt differently maps to one value.
  const TRememberedLoginStore store =
      TRememberedLoginStore::Make(QStringLiteral(" Varenta "), QStringLiteral(" SQLite|SERWER|Baza "), KRegistryKey);
  EXPECT_EQ(store.FValue.FKey, QStringLiteral("Software\\QEL Software\\ZapamietaneLogowanie\\Varenta"));
  const QByteArray scope = QByteArrayLiteral("sqlite|serwer|baza");
  EXPECT_EQ(store.FValue.FValueName,
            QString::fromLatin1(QCryptographicHash::hash(scope, QCryptographicHash::Sha256).toHex().left(32)));
  // The tail checked below is the lowercased key path, 50 characters up to "varenta", then '|' and
  // the scope; 35 bytes come before it, and this test does not inspect them.
  EXPECT_EQ(store.FValue.FEntropy.size(), 35 + 50 + 1 + scope.size());
  EXPECT_TRUE(store.FValue.FEntropy.endsWith("software\\qel software\\zapamietanelogowanie\\varenta|" + scope));

  const TRememberedLoginStore same =
      TRememberedLoginStore::Make(QStringLiteral("Varenta"), QStringLiteral("sqlite|serwer|baza"), KRegistryKey);
  EXPECT_EQ(same.FValue.FValueName, store.FValue.FValueName);
  EXPECT_EQ(same.FValue.FEntropy, store.FValue.FEntropy);
  const TRememberedLoginStore other =
      TRememberedLoginStore::Make(QStringLiteral("Varenta"), QStringLiteral("sqlite|serwer|inna"), KRegistryKey);
  EXPECT_NE(other.FValue.FValueName, store.FValue.FValueName);

  // Two databases keep two remembered logins side by side.
  store.Save(Record(1));
  other.Save(Record(2));
  TRememberedLogin loaded;
  ASSERT_TRUE(same.Load(loaded));
  EXPECT_EQ(loaded.UserId, 1);
  ASSERT_TRUE(other.Load(loaded));
  EXPECT_EQ(loaded.UserId, 2);

  TDbConnection connection;
  connection.SetProviderName(QStringLiteral(" SQL Server "));
  connection.SetServer(QStringLiteral("Serwer\\SQL "));
  connection.SetDatabase(QStringLiteral(" Magazyn"));
  // ScopeOf joins provider, server and database, each trimmed and lowercased, with '|'; a null
  // connection gives an empty scope.
  EXPECT_EQ(TRememberedLoginStore::ScopeOf(&connection), QStringLiteral("sql server|serwer\\sql|magazyn"));
  EXPECT_EQ(TRememberedLoginStore::ScopeOf(nullptr), QString());
}

TEST_F(RememberedLogin, RecordIsStoredAsEscapedJson) {
  const TRememberedLoginStore store = Store();
  store.Save(Record());
  QString text;
  ASSERT_TRUE(store.FValue.LoadText(text));
  EXPECT_EQ(text, QStringLiteral(R"({"v":1,"selector":"%1","secret":"%2","userId":7,"login":"\u0141ukasz",)"
                                 R"("name":"\u0141ukasz \"\u0141\" \u017bak\u000a"})")
                      .arg(QString(32, QLatin1Char('a')), QString(64, QLatin1Char('b'))));
  TRememberedLogin loaded;
  ASSERT_TRUE(store.Load(loaded));
  EXPECT_EQ(loaded.Login, Record().Login);
  EXPECT_EQ(loaded.DisplayName, Record().DisplayName);
  EXPECT_EQ(loaded.Selector, Record().Selector);
  EXPECT_EQ(loaded.Secret, Record().Secret);

  TRememberedLogin empty = Record();
  empty.Selector.clear();
  // Clearing first lets Exists show that the refused save wrote nothing.
  store.Clear();
  try {
    store.Save(empty);
    ADD_FAILURE() << "saved";
  } catch (const ERememberedLogin& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Brak klucza zapamiętanego logowania."));
  }
  EXPECT_FALSE(store.FValue.Exists());
}

TEST_F(RememberedLogin, ValuesThatAreNoRecordAreDeletedOnReading) {
  const QString s(32, QLatin1Char('a'));
  const QString k(64, QLatin1Char('b'));
  // Rejected in turn: version 2, no version, version as a string, empty selector, empty secret,
  // user id 0, no user id, an array, and text that is not JSON.
  const QString Texts[] = {
      QStringLiteral(R"({"v":2,"selector":"%1","secret":"%2","userId":7})").arg(s, k),
      QStringLiteral(R"({"selector":"%1","secret":"%2","userId":7})").arg(s, k),
      QStringLiteral(R"({"v":"1","selector":"%1","secret":"%2","userId":7})").arg(s, k),
      QStringLiteral(R"({"v":1,"selector":"","secret":"%1","userId":7})").arg(k),
      QStringLiteral(R"({"v":1,"selector":"%1","secret":"","userId":7})").arg(s),
      QStringLiteral(R"({"v":1,"selector":"%1","secret":"%2","userId":0})").arg(s, k),
      QStringLiteral(R"({"v":1,"selector":"%1","secret":"%2"})").arg(s, k),
      QStringLiteral(R"([1,2])"),
      QStringLiteral("nie JSON"),
  };
  const TRememberedLoginStore store = Store();
  for (const QString& text : Texts) {
    store.FValue.SaveText(text);
    // The output starts filled, so the check shows that a failed Load empties it.
    TRememberedLogin loaded = Record();
    EXPECT_FALSE(store.Load(loaded)) << text.toStdString();
    EXPECT_TRUE(loaded.IsEmpty() && loaded.Login.isEmpty()) << text.toStdString();
    EXPECT_FALSE(store.FValue.Exists()) << text.toStdString();
  }
}

TEST_F(RememberedLogin, RememberLogInWithOneClickRememberAgainAndForget) {
  {
    // Each block destroys its form before the next step builds a new one.
    auto form = Window();
    EXPECT_FALSE(form->RememberedGroup()->LayoutVisible()) << "nothing remembered yet";
    EXPECT_TRUE(form->RememberCheckItem()->LayoutVisible());
  }
  LoginRemembering();
  // One password login with the box ticked leaves one token row for Jan and a log line.
  ASSERT_EQ(Repo->RememberTokenCount(Jan.Id), 1);
  const QString first = Selectors().value(0);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Zapamiętano logowanie użytkownika jan na tym komputerze.")));

  {
    auto form = Window();
    EXPECT_TRUE(form->RememberedGroup()->LayoutVisible());
    EXPECT_EQ(form->RememberedButton()->text(), QStringLiteral("Zaloguj jako jan"));
    EXPECT_EQ(form->RememberedButton()->toolTip(), QStringLiteral("Logowanie bez hasła: Jan Testowy (jan)"));
    EXPECT_EQ(form->RememberedName(), QStringLiteral("Jan Testowy (jan)"));
    EXPECT_EQ(form->LoginEdit()->text(), QStringLiteral("jan"));
    form->show();
    EXPECT_EQ(form->focusWidget(), form->RememberedButton());
    // The box is ticked before the one-click login, yet no new token is made: the selector list
    // stays the same.
    form->RememberCheck()->setChecked(true);
    form->RememberedButton()->click();
    EXPECT_EQ(form->Outcome(), loSuccess);
    EXPECT_TRUE(form->UsedRemembered());
    EXPECT_EQ(form->User().Id, Jan.Id);
    EXPECT_EQ(Selectors(), QStringList{first}) << "a remembered login is not remembered again";
  }

  // A second remembered password login replaces the token: still one row, with a new selector that
  // the stored record now points to.
  LoginRemembering();
  EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 1) << "the new token replaces the old one";
  const QString second = Selectors().value(0);
  EXPECT_NE(second, first);
  TRememberedLogin stored;
  ASSERT_TRUE(Store().Load(stored));
  EXPECT_EQ(stored.Selector, second);
  EXPECT_EQ(stored.UserId, Jan.Id);
  EXPECT_EQ(stored.Login, QStringLiteral("jan"));

  auto form = Window();
  form->show();
  // Forgetting deletes both the token row and the stored record, hides the group and moves focus
  // to the password edit.
  form->ForgetButton()->click();
  EXPECT_FALSE(form->RememberedGroup()->LayoutVisible());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Usunięto zapamiętane logowanie z tego komputera."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->focusWidget(), form->PasswordEdit());
  EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 0);
  EXPECT_FALSE(Store().FValue.Exists());
}

TEST_F(RememberedLogin, ARefusedRememberedLoginIsForgottenWithoutCountingAnAttempt) {
  struct TCase {
    const char* Name;
    std::function<void()> Spoil;
    const char* Computer;
    const char* Status;
    const char* Logged;
  };
  // Each case makes the remembered token fail: a changed password, another computer name, or an
  // inactive account, with its own status text and logged reason.
  const TCase Cases[] = {
      {"password changed", [this] { Repo->ChangePassword(Jan.Id, QStringLiteral("nowe")); }, "KOMPUTER-1",
       "Zapamiętane logowanie wygasło albo zostało cofnięte - zaloguj się loginem i hasłem.", "wygasło albo cofnięte"},
      {"another computer", [] {}, "INNY",
       "Zapamiętane logowanie wygasło albo zostało cofnięte - zaloguj się loginem i hasłem.", "wygasło albo cofnięte"},
      {"inactive",
       [this] { Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET aktywny = 0")); },
       "KOMPUTER-1", "Konto użytkownika jest nieaktywne. Skontaktuj się z administratorem.", "konto nieaktywne"},
  };
  for (const TCase& C : Cases) {
    // Each round restores an active account and the password "haslo" that LoginRemembering types,
    // then remembers again.
    Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET aktywny = 1"));
    Repo->ChangePassword(Jan.Id, QStringLiteral("haslo"));
    LoginRemembering();
    C.Spoil();
    auto form = Window(QString::fromUtf8(C.Computer));
    ASSERT_TRUE(form->RememberedGroup()->LayoutVisible()) << C.Name;
    form->show();
    // A refused one-click login leaves the outcome pending, counts no failed attempt, hides the
    // group, and deletes both the stored record and the token row.
    EXPECT_FALSE(form->TryRememberedLogin()) << C.Name;
    EXPECT_EQ(form->Outcome(), loPending) << C.Name;
    EXPECT_EQ(form->StatusText(), QString::fromUtf8(C.Status)) << C.Name;
    EXPECT_TRUE(form->StatusIsError()) << C.Name;
    EXPECT_EQ(form->FailedAttempts(), 0) << C.Name;
    EXPECT_FALSE(form->RememberedGroup()->LayoutVisible()) << C.Name;
    EXPECT_EQ(form->focusWidget(), form->PasswordEdit()) << C.Name;
    EXPECT_FALSE(Store().FValue.Exists()) << C.Name;
    EXPECT_EQ(Repo->RememberTokenCount(Jan.Id), 0) << C.Name;
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("Zapamiętane logowanie użytkownika jan odrzucone (%1).").arg(QString::fromUtf8(C.Logged))))
        << C.Name;
  }
}

} // namespace
