#pragma once
// The window "Nie pamiętam hasła": the user gives the login and asks for a code by e-mail, then types
// the code and the new password twice. All logic is in TPasswordReset; the window keeps only the
// login the last code was sent for, and enables the code fields while that code is pending for the
// login in the field.
#include "ui/uAppCodeForm.h"
#include "users/uPasswordReset.h"

#include <QString>

class QLineEdit;
class QPushButton;

class TfrmPasswordReset : public TAppCodeForm {
  Q_OBJECT
public:
  // Raises EArgumentException without a reset service (not owned).
  TfrmPasswordReset(QWidget* AOwner, TPasswordReset* AReset, const QString& ALogin);

  // Shows the window modally; true when a new password was stored. ALogin then holds the login of the
  // service's user.
  static bool Execute(TPasswordReset* AReset, QString& ALogin);

  // The two button actions.
  bool SendCode();
  bool SavePassword();
  // Enables the code and password fields while a code is pending for the login in the field.
  void UpdateEnabled();

  bool Done() const { return FDone; }
  const QString& SentLogin() const { return FSentLogin; }
  QLineEdit* LoginEdit() const { return FLoginEdit; }
  QPushButton* SendButton() const { return FSendButton; }
  TAppLayoutGroup* CodeGroup() const { return FCodeGroup; }
  QLineEdit* CodeEdit() const { return FCodeEdit; }
  QLineEdit* PasswordEdit() const { return FPasswordEdit; }
  QLineEdit* ConfirmEdit() const { return FConfirmEdit; }
  QPushButton* SaveButton() const { return FSaveButton; }

protected:
  QWidget* InitialControl() override;

private:
  bool CodeIsForLogin() const;
  void FocusField(TPasswordResetField AField);

  TPasswordReset* FReset;
  QLineEdit* FLoginEdit = nullptr;
  QPushButton* FSendButton = nullptr;
  TAppLayoutGroup* FCodeGroup = nullptr;
  QLineEdit* FCodeEdit = nullptr;
  QLineEdit* FPasswordEdit = nullptr;
  QLineEdit* FConfirmEdit = nullptr;
  QPushButton* FSaveButton = nullptr;
  QString FSentLogin;
  bool FDone = false;
};
