/*
 * Builds the modal window for resetting a forgotten password: a login row with a send button, a
 * group holding the code and two password fields, and a footer with save and cancel. SendCode
 * passes the typed login to TPasswordReset and, on success, keeps the trimmed login in FSentLogin.
 * UpdateEnabled enables the code, password and save controls only while the service holds a code
 * and the login field still matches FSentLogin, ignoring case. SavePassword checks that same
 * condition again before passing the code and both passwords on, and closes with mrOk only after a
 * successful save. The service returns the status text and the field to focus through
 * out-parameters.
 */
#include "users/windows/uPasswordResetForm.h"

#include "common/uFormat.h"
#include "ui/uAppFont.h"
#include "ui/uAppModal.h"
#include "ui/uAppScale.h"
#include "ui/uAppWaitCursor.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs in the member-initializer list, so a null service throws before any control of the window
// is created.
TPasswordReset* CheckedReset(TPasswordReset* AReset) {
  if (!AReset)
    throw EArgumentException(QStringLiteral("Okno resetu hasła wymaga obsługi resetu (TPasswordReset)."));
  return AReset;
}

} // namespace

TfrmPasswordReset::TfrmPasswordReset(QWidget* AOwner, TPasswordReset* AReset, const QString& ALogin)
    : TAppCodeForm(AOwner, QStringLiteral("Nie pamiętam hasła"), QStringLiteral("nowe hasło kodem wysłanym e-mailem")),
      FReset(CheckedReset(AReset)) {
  setObjectName(QStringLiteral("frmPasswordReset"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  TAppLayoutGroup* Mail = AddGroup(Body(), QStringLiteral("1. Kod na adres e-mail"), ldVertical);
  Mail->setObjectName(QStringLiteral("grpMail"));
  TAppLayoutGroup* Row = AddPanel(Mail, ldHorizontal);
  FLoginEdit = AddText(Row, QStringLiteral("Login:"), 50, 200);
  FLoginEdit->setObjectName(QStringLiteral("edLogin"));
  FLoginEdit->setText(ALogin.trimmed());
  // Every edit of the login re-evaluates the code fields. Changing the login after a code was sent
  // disables them until a code is sent for the new login.
  connect(FLoginEdit, &QLineEdit::textChanged, this, [this] { UpdateEnabled(); });
  FSendButton = AddButton(Row, QStringLiteral("Wyślij kod"), aiMail, [this] { SendCode(); }, 0);
  FSendButton->setObjectName(QStringLiteral("btnSend"));
  // The lifetime is shown in whole minutes by integer division. For example, a lifetime of 900
  // seconds would read 15 minutes, and 959 seconds would also read 15.
  TAppLabel* Info = AddLabel(Mail,
                             QStringLiteral("Kod trafi na adres e-mail użytkownika z kartoteki użytkowników") +
                                 QStringLiteral(". ") +
                                 Format(QStringLiteral("Kod jest ważny %d minut."), TPasswordReset::CodeLifetimeSeconds / 60),
                             true);
  Info->setObjectName(QStringLiteral("lblInfo"));

  FCodeGroup = AddGroup(Body(), QStringLiteral("2. Kod i nowe hasło"), ldVertical);
  FCodeGroup->setObjectName(QStringLiteral("grpCode"));
  FCodeEdit = AddText(FCodeGroup, QStringLiteral("Kod z e-maila:"), 10, 120);
  FCodeEdit->setObjectName(QStringLiteral("edCode"));
  FPasswordEdit = AddText(FCodeGroup, QStringLiteral("Nowe hasło:"), 0, 240);
  FPasswordEdit->setObjectName(QStringLiteral("edPassword"));
  FPasswordEdit->setEchoMode(QLineEdit::Password);
  FConfirmEdit = AddText(FCodeGroup, QStringLiteral("Powtórz nowe hasło:"), 0, 240);
  FConfirmEdit->setObjectName(QStringLiteral("edConfirm"));
  FConfirmEdit->setEchoMode(QLineEdit::Password);

  FSaveButton = AddFooterButton(QStringLiteral("Zapisz nowe hasło"), aiSave, [this] { SavePassword(); }, mrNone);
  FSaveButton->setObjectName(QStringLiteral("btnSave"));
  QPushButton* Cancel = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  Cancel->setObjectName(QStringLiteral("btnCancel"));

  SetStatus(QStringLiteral("Podaj login i wyślij kod na adres e-mail."), false);
  // FSentLogin is still empty here, so this call always starts the window with the code, password
  // and save controls disabled.
  UpdateEnabled();
  resize(TAppFont::Px(this, 560), sizeHint().height());
  TAppScale::ScaleForm(this);
}

bool TfrmPasswordReset::Execute(TPasswordReset* AReset, QString& ALogin) {
  // The window lives on the stack with no owner and is destroyed when Execute returns.
  TfrmPasswordReset Form(nullptr, AReset, ALogin);
  TAppModal::Execute(Form);
  // Copied whatever the outcome, so after a cancel the caller also receives the service's user
  // login.
  ALogin = AReset->User().Login;
  return Form.Done();
}

QWidget* TfrmPasswordReset::InitialControl() {
  // Focus goes to the login field when it is blank; otherwise it goes to the send button, so Enter
  // sends a code for the prefilled login.
  return FLoginEdit->text().trimmed().isEmpty() ? static_cast<QWidget*>(FLoginEdit) : FSendButton;
}

bool TfrmPasswordReset::CodeIsForLogin() const {
  // All three conditions must hold. A code from an earlier login, or no send at all, keeps the
  // fields disabled even if the service reports a code.
  return FReset->HasCode() && !FSentLogin.isEmpty() &&
         FLoginEdit->text().trimmed().compare(FSentLogin, Qt::CaseInsensitive) == 0;
}

void TfrmPasswordReset::UpdateEnabled() {
  const bool Enabled = CodeIsForLogin();
  for (QWidget* Control : {static_cast<QWidget*>(FCodeEdit), static_cast<QWidget*>(FPasswordEdit),
                           static_cast<QWidget*>(FConfirmEdit), static_cast<QWidget*>(FSaveButton)})
    SetControlEnabled(Control, Enabled);
}

void TfrmPasswordReset::FocusField(TPasswordResetField AField) {
  switch (AField) {
  case prfLogin: FocusControl(FLoginEdit); break;
  case prfCode: FocusControl(FCodeEdit); break;
  case prfPassword: FocusControl(FPasswordEdit); break;
  case prfPasswordConfirm: FocusControl(FConfirmEdit); break;
  case prfNone: break;
  }
}

bool TfrmPasswordReset::SendCode() {
  QString Message;
  TPasswordResetField Field = prfNone;
  bool Sent = false;
  {
    // The wait cursor is scoped to the blocking service call only, so it is gone before the status
    // text is shown and focus moves.
    const TAppWaitCursor Wait;
    Sent = FReset->SendCode(FLoginEdit->text(), Message, Field);
  }
  SetStatus(Message, !Sent);
  if (Sent) {
    // Trimmed the same way CodeIsForLogin trims the field, so surrounding spaces never break the
    // match.
    FSentLogin = FLoginEdit->text().trimmed();
    // A code typed for an earlier send is dropped, because only the newest code is meant to be
    // entered.
    FCodeEdit->clear();
    UpdateEnabled();
    FocusControl(FCodeEdit);
  } else {
    // Refreshed on failure as well, because the service may no longer report a code after a failed
    // send.
    UpdateEnabled();
    FocusField(Field);
  }
  return Sent;
}

bool TfrmPasswordReset::SavePassword() {
  // SavePassword is public and can run without the button. This guard refuses when no code is
  // pending for the current login and resyncs the controls.
  if (!CodeIsForLogin()) {
    SetStatus(QStringLiteral("Najpierw wyślij kod na adres e-mail."), true);
    UpdateEnabled();
    return false;
  }
  QString Message;
  TPasswordResetField Field = prfNone;
  const bool Saved = FReset->ResetPassword(FCodeEdit->text(), FPasswordEdit->text(), FConfirmEdit->text(), Message, Field);
  SetStatus(Message, !Saved);
  if (Saved) {
    // Set before done(), so Execute reads true through Done() after the modal loop ends.
    FDone = true;
    done(mrOk);
    return true;
  }
  UpdateEnabled();
  // When the service no longer holds a code after the failure, focus returns to the login so a new
  // code can be requested. Otherwise it goes to the field the service named.
  if (FReset->HasCode())
    FocusField(Field);
  else
    FocusControl(FLoginEdit);
  return false;
}
