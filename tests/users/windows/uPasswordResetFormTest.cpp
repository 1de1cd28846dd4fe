/*
 * Drives the password reset dialog end to end: a saved user with an e-mail address, a
 * TPasswordReset over the user repository, and the SMTP test server that receives the codes. SetUp
 * gives the service a settable clock, a fixed computer name and mail settings aimed at the
 * server's "plain" listener. Tests read the mailed code back with LastCode and type it with
 * TypePassword. They cover the Polish texts and unclipped layout, code controls that follow the
 * pending code for the login typed, the attempt limit and resend delay, and the Execute path
 * driven through a TAppModal responder.
 */
#include "users/windows/uPasswordResetForm.h"

#include "../../mail/uSmtpTestServer.h"
#include "uUsersWindowsTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The window over a real reset service, user store and SMTP server on 127.0.0.1.
class PasswordResetForm : public TUsersWindowsTest {
protected:
  void SetUp() override {
    TUsersWindowsTest::SetUp();
    // A fatal assertion here returns from SetUp, so no test runs against a server without a plain
    // listener.
    ASSERT_GT(Server.Port(QStringLiteral("plain")), 0);
    // Jan needs an address before he is saved, because the service mails the code to the address
    // in the user store.
    Jan.Email = QStringLiteral("jan@firma.pl");
    Repo->Save(Jan);
    Reset = std::make_unique<TPasswordReset>(Repo.get());
    Reset->ProgramTitle = QStringLiteral("Varenta");
    // The lambda reads the fixture's Now through this at each call, so a test that moves Now (as
    // with addSecs(60) below) moves the service's clock too.
    Reset->NowFunc = [this] { return Now; };
    Reset->ComputerNameFunc = [] { return QStringLiteral("MAGAZYN-01"); };
    // Each message is sent to the test server's plain port, and the callback reports success
    // without touching the error text.
    Reset->MailSettingsFunc = [this](const TUser&, TMailSettings& S, QString&) {
      S.Host = QStringLiteral("127.0.0.1");
      S.Port = Server.Port(QStringLiteral("plain"));
      S.FromAddress = QStringLiteral("biuro@firma.pl");
      return true;
    };
  }
  std::unique_ptr<TfrmPasswordReset> Window(const QString& ALogin) {
    // The form has no parent and is shown at once, so its focus and widget sizes are real; the
    // caller owns it.
    auto Form = std::make_unique<TfrmPasswordReset>(nullptr, Reset.get(), ALogin);
    Form->show();
    return Form;
  }
  QString LastCode() const {
    // Takes the body of the last message the plain listener captured.
    const QString Body = Server.Last(QStringLiteral("plain"))[QStringLiteral("message")].toObject()[QStringLiteral("body")].toString();
    // The code is taken as exactly six digits standing alone on a line indented by four spaces
    // between CRLFs; if nothing matches, captured(1) is an empty string.
    return QRegularExpression(QStringLiteral("\\r\\n    (\\d{6})\\r\\n")).match(Body).captured(1);
  }
  // True only when all four code-stage controls are enabled at once; the tests use this as the
  // sign that a code is pending for the login now in the edit.
  static bool CodeFieldsEnabled(const TfrmPasswordReset& AForm) {
    return AForm.CodeEdit()->isEnabled() && AForm.PasswordEdit()->isEnabled() && AForm.ConfirmEdit()->isEnabled() &&
           AForm.SaveButton()->isEnabled();
  }
  // The same password goes into both fields, and the Execute test later authenticates Jan with it.
  static void TypePassword(TfrmPasswordReset& AForm, const QString& ACode) {
    AForm.CodeEdit()->setText(ACode);
    AForm.PasswordEdit()->setText(QStringLiteral("Nowe#Haslo22"));
    AForm.ConfirmEdit()->setText(QStringLiteral("Nowe#Haslo22"));
  }

  TSmtpTestServer& Server = TSmtpTestServer::Get();
  std::unique_ptr<TPasswordReset> Reset;
  QDateTime Now = QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0));
};

TEST_F(PasswordResetForm, BuiltInPolishWithNothingClipped) {
  try {
    // A null TPasswordReset must make the constructor throw EArgumentException; FAIL runs only if
    // nothing was thrown.
    TfrmPasswordReset Bad(nullptr, nullptr, QString());
    FAIL();
  } catch (const EArgumentException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Okno resetu hasła wymaga obsługi resetu (TPasswordReset)."));
  }
  // The login " jan " is shown trimmed. With a login given, focus starts on the send button; with
  // an empty login it starts on the login edit.
  auto Form = Window(QStringLiteral(" jan "));
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Nie pamiętam hasła"));
  EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("nowe hasło kodem wysłanym e-mailem"));
  EXPECT_EQ(Form->LoginEdit()->text(), QStringLiteral("jan"));
  EXPECT_EQ(Form->LoginEdit()->maxLength(), 50);
  EXPECT_EQ(Form->CodeEdit()->maxLength(), 10);
  EXPECT_EQ(Form->PasswordEdit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form->ConfirmEdit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form->CodeGroup()->Caption(), QStringLiteral("2. Kod i nowe hasło"));
  EXPECT_EQ(Form->findChild<QLabel*>(QStringLiteral("lblInfo"))->text(),
            QStringLiteral("Kod trafi na adres e-mail użytkownika z kartoteki użytkowników. Kod jest ważny 15 minut."));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Podaj login i wyślij kod na adres e-mail."));
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_FALSE(CodeFieldsEnabled(*Form));
  EXPECT_EQ(Form->focusWidget(), Form->SendButton());
  const auto Empty = Window(QString());
  EXPECT_EQ(Empty->focusWidget(), Empty->LoginEdit());

  // A visible button narrower than its size hint would cut its text, so each must be at least as
  // wide as the hint.
  for (QPushButton* Button : Form->findChildren<QPushButton*>()) {
    if (Button->isVisible()) {
      EXPECT_GE(Button->width(), Button->sizeHint().width()) << Button->text().toStdString();
    }
  }
  for (QLabel* Label : Form->findChildren<QLabel*>()) {
    // Wrapping labels may be narrower than their hint by design, so only visible, non-wrapping,
    // non-empty labels are checked.
    if (Label->isVisible() && !Label->wordWrap() && !Label->text().isEmpty()) {
      EXPECT_GE(Label->width(), Label->sizeHint().width()) << Label->text().toStdString();
    }
  }
  // The screenshot goes to the temp folder for inspection, and the test fails if it can't be
  // written.
  EXPECT_TRUE(Form->grab().save(QDir::tempPath() + QStringLiteral("/varenta-password-reset.png")));
}

TEST_F(PasswordResetForm, CodeFieldsFollowThePendingCode) {
  auto Form = Window(QStringLiteral("nikt"));
  // An unknown login fails with an error status and sends focus back to the login edit; saving
  // before any code was sent is refused.
  EXPECT_FALSE(Form->SendCode());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Nie ma użytkownika o loginie nikt."));
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->focusWidget(), Form->LoginEdit());
  EXPECT_FALSE(Form->SavePassword());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Najpierw wyślij kod na adres e-mail."));

  Form->LoginEdit()->setText(QStringLiteral("jan"));
  ASSERT_TRUE(Form->SendCode()) << Form->StatusText().toStdString();
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Kod wysłano na adres j***@firma.pl. Kod jest ważny 15 minut."));
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_TRUE(CodeFieldsEnabled(*Form));
  EXPECT_EQ(Form->focusWidget(), Form->CodeEdit());
  // The pending code belongs to a login: typing another user turns the code controls off, and "
  // JAN " turns them on again, so the match is made on the trimmed login regardless of case.
  Form->LoginEdit()->setText(QStringLiteral("ewa"));
  EXPECT_FALSE(CodeFieldsEnabled(*Form));
  EXPECT_FALSE(Form->SavePassword());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Najpierw wyślij kod na adres e-mail."));
  Form->LoginEdit()->setText(QStringLiteral(" JAN "));
  EXPECT_TRUE(CodeFieldsEnabled(*Form));

  // A wrong repetition leaves the attempts alone and points at the repetition.
  TypePassword(*Form, QStringLiteral("x"));
  // The repetition is changed after TypePassword, so the code is irrelevant here; the refusal puts
  // focus on the confirm field.
  Form->ConfirmEdit()->setText(QStringLiteral("inne"));
  EXPECT_FALSE(Form->SavePassword());
  EXPECT_EQ(Form->focusWidget(), Form->ConfirmEdit());
  // Picks a six-digit code that surely differs from the one mailed: if the mail held 111111,
  // 222222 is used.
  const QString Wrong = LastCode() == QStringLiteral("111111") ? QStringLiteral("222222") : QStringLiteral("111111");
  TypePassword(*Form, Wrong);
  // Four wrong tries (I = 1..4) leave one attempt, so five are allowed; the fifth ends the pending
  // code, turns the controls off and moves focus to the login edit.
  for (int I = 1; I < 5; ++I)
    EXPECT_FALSE(Form->SavePassword());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Nieprawidłowy kod. Pozostało prób: 1."));
  EXPECT_EQ(Form->focusWidget(), Form->CodeEdit());
  EXPECT_FALSE(Form->SavePassword());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Nieprawidłowy kod - wykorzystano limit prób. Wyślij nowy kod."));
  EXPECT_FALSE(CodeFieldsEnabled(*Form));
  EXPECT_EQ(Form->focusWidget(), Form->LoginEdit());

  // The clock has not moved since the first send, so a new code is refused; 60 seconds later it
  // goes through, the code edit is emptied and the controls come back on.
  EXPECT_FALSE(Form->SendCode());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Kod został już wysłany - kolejny możesz wysłać za 60 s."));
  Now = Now.addSecs(60);
  ASSERT_TRUE(Form->SendCode());
  EXPECT_TRUE(Form->CodeEdit()->text().isEmpty());
  EXPECT_TRUE(CodeFieldsEnabled(*Form));
}

TEST_F(PasswordResetForm, ExecuteStoresTheNewPassword) {
  // The responder stands in for the modal loop: it sends a code, types the mailed code with the
  // new password, saves, and returns the dialog's result for Execute to report.
  TAppModal::SetResponder([this](QDialog& ADialog) {
    auto& Form = dynamic_cast<TfrmPasswordReset&>(ADialog);
    Form.SendButton()->click();
    TypePassword(Form, LastCode());
    Form.SaveButton()->click();
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Ustawiono nowe hasło użytkownika jan - zaloguj się nowym hasłem."));
    return Form.result();
  });
  // Execute takes the login by reference and writes back the stored form, here "jan" from "JAN".
  QString Login = QStringLiteral("JAN");
  EXPECT_TRUE(TfrmPasswordReset::Execute(Reset.get(), Login));
  EXPECT_EQ(Login, QStringLiteral("jan"));
  TUser Logged;
  // Authenticating with the new password shows that Execute stored it in the repository.
  EXPECT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("Nowe#Haslo22"), Logged), lrSuccess);

  TAppModal::SetResponder([](QDialog& ADialog) {
    // Cancelling without saving makes Execute return false.
    dynamic_cast<TfrmPasswordReset&>(ADialog).findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    return ADialog.result();
  });
  EXPECT_FALSE(TfrmPasswordReset::Execute(Reset.get(), Login));
}

} // namespace
