/*
 * Provides the windows of two-step login. The code window either finishes a login or confirms an
 * action; the set-up window shows a QR code and key for a new secret and checks the first app
 * code; another window lists fresh recovery codes; and the account window enables or disables the
 * feature, issues new recovery codes and forgets trusted computers. TTwoFactorWindowPrompts opens
 * these windows as the prompts TTwoFactorLogin asks for, and TTwoFactorButton puts a ribbon button
 * next to an existing item that opens the account window. The account window makes its own
 * TUserTwoFactor from the connection, passes it to the code windows, and re-reads the stored state
 * around each action to set labels and buttons. Exceptions from the store during a button action
 * are logged and shown in the status line instead of being thrown further.
 */
#include "users/windows/uTwoFactorForms.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uLogger.h"
#include "platform/uQrCode.h"
#include "ui/uAppClipboard.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppScale.h"
#include "users/uTotp.h"
#include "users/uUserRepository.h"
#include "users/windows/uLoginForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {

// Issuer name written into the provisioning URI, so it is the account label the phone app shows.
const QString KIssuer = QStringLiteral("QEL Software");
const QString KCodeCaption = QStringLiteral("Kod z aplikacji Google Authenticator:");
const int KCodeMaxLength = 11;
const int KCodeWidth = 130;
const int KQrSide = 180;

// Prefers the message of the program's own Exception type; any other std::exception falls back to
// what(), read as UTF-8.
QString ErrorText(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

// Eliding is turned off so that long text wraps onto more lines instead of being cut.
TAppLabel* AddWrappedLabel(TAppCodeForm& AForm, TAppLayoutGroup* AParent, const QString& AText) {
  TAppLabel* label = AForm.AddLabel(AParent, AText, false);
  label->SetElideMode(Qt::ElideNone);
  label->setWordWrap(true);
  return label;
}

// The code field of the code and the set-up windows.
QLineEdit* AddCodeEdit(TAppCodeForm& AForm, TAppLayoutGroup* AGroup) {
  QLineEdit* edit = AForm.AddText(AGroup, KCodeCaption, KCodeMaxLength, KCodeWidth);
  edit->setObjectName(QStringLiteral("edCode"));
  return edit;
}

// The width is given in font-relative pixels through TAppFont::Px, and the height comes from the
// size hint; the form is then scaled as a whole.
void FitWidth(TAppCodeForm& AForm, int AClientWidth) {
  AForm.resize(TAppFont::Px(&AForm, AClientWidth), AForm.sizeHint().height());
  TAppScale::ScaleForm(&AForm);
}

void CopyToClipboard(const QString& AText) { TAppClipboard::SetText(AText); }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The code window

TfrmTwoFactorCode::TfrmTwoFactorCode(QWidget* AOwner, TUserTwoFactor* AStore, const TUser& AUser,
                                     TTwoFactorCodeMode AMode, const QString& AAction)
    : TAppCodeForm(AOwner,
                   AMode == tcmConfirm ? QStringLiteral("Potwierdź kodem z aplikacji") : QStringLiteral("Logowanie dwuetapowe"),
                   AUser.DisplayName()),
      FTwoFactor(AStore), FUser(AUser), FMode(AMode) {
  // Checked in the body, after the base window is already built. A null store still throws before
  // any control is added.
  if (!FTwoFactor) throw EArgumentException(QStringLiteral("Okno kodu wymaga logowania dwuetapowego (TUserTwoFactor)."));
  setObjectName(QStringLiteral("frmTwoFactorCode"));
  setWindowTitle(TitleText()->text());
  const bool confirm = AMode == tcmConfirm;
  // The action description appears only in confirm mode and only when it is not blank after
  // trimming.
  if (confirm && !AAction.trimmed().isEmpty()) {
    AddWrappedLabel(*this, Body(), AAction.trimmed())->setObjectName(QStringLiteral("lblAction"));
  }
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Kod z aplikacji"), ldVertical);
  AddLabel(group,
           QStringLiteral("Otwórz aplikację Google Authenticator na telefonie i wpisz 6-cyfrowy kod widoczny przy koncie "
                          "„QEL Software” (kod zmienia się co 30 sekund)."),
           true);
  FCodeEdit = AddCodeEdit(*this, group);
  FCodeEdit->setToolTip(QStringLiteral("Kod z aplikacji (6 cyfr) albo kod zapasowy (8 cyfr, np. 1234-5678)"));
  AddLabel(group,
           QStringLiteral("Nie masz telefonu? W tym samym polu wpisz kod zapasowy (8 cyfr, np. 1234-5678) - każdy kod "
                          "zapasowy działa tylko raz."),
           true);
  // The trust note appears only in login mode; a confirmation never shows it.
  if (!confirm) {
    FTrustLabel = AddLabel(Body(), Format(QStringLiteral("Na tym komputerze kod nie będzie potrzebny przez %d dni."),
                                          TUserTwoFactor::TrustDays),
                           true);
    FTrustLabel->setObjectName(QStringLiteral("lblTrust"));
  }
  // Both buttons use mrNone, so a click runs Confirm without closing the window; Confirm itself
  // calls done() when the outcome is final.
  FOkButton = confirm ? AddFooterButton(QStringLiteral("Potwierdź"), aiOk, [this] { Confirm(); }, mrNone)
                      : AddFooterButton(QStringLiteral("Zaloguj"), aiLogin, [this] { Confirm(); }, mrNone);
  FOkButton->setObjectName(QStringLiteral("btnOk"));
  FOkButton->setDefault(true);
  AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel)->setObjectName(QStringLiteral("btnCancel"));
  SetStatus(confirm ? QStringLiteral("Podaj kod z aplikacji albo kod zapasowy, aby potwierdzić.")
                    : QStringLiteral("Podaj kod z aplikacji, aby dokończyć logowanie."),
            false);
  FitWidth(*this, 540);
}

QWidget* TfrmTwoFactorCode::InitialControl() { return FCodeEdit; }

bool TfrmTwoFactorCode::Confirm() {
  // Once the window is verified or locked, more clicks or Enter presses do nothing, so Verify is
  // never called twice for one window.
  if (FVerified || FLocked) return false;
  const QString code = TTotp::NormalizeCode(FCodeEdit->text());
  // Both an app code length and a recovery code length pass here. Which one matches is left to the
  // store's Verify.
  if (code.size() != TTotp::CodeDigits && code.size() != TTotp::RecoveryDigits) {
    SetStatus(Format(QStringLiteral("Wpisz %d-cyfrowy kod z aplikacji albo %d-cyfrowy kod zapasowy."), TTotp::CodeDigits,
                     TTotp::RecoveryDigits),
              true);
    FocusControl(FCodeEdit);
    return false;
  }
  // Starts as wrong-code, so an unexpected path cannot count as verified.
  TTwoFactorCheck check = tfcWrongCode;
  try {
    check = FTwoFactor->Verify(FUser.Id, code);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Nie sprawdzono kodu logowania dwuetapowego użytkownika %s: %s"), FUser.Login, ErrorText(E));
    SetStatus(QStringLiteral("Nie można sprawdzić kodu: ") + ErrorText(E), true);
    return false;
  }
  switch (check) {
  case tfcOk:
  case tfcNotEnabled: // nothing is left to check
    FVerified = true;
    done(mrOk);
    return true;
  // A lock closes the window with mrAbort and keeps the refusal text. RefusalMessage returns that
  // text to the caller, and Verified() stays false.
  case tfcLocked:
    FLocked = true;
    FRefusal = TwoFactorCheckText(tfcLocked);
    LogWarningFmt(QStringLiteral("Logowanie dwuetapowe użytkownika %s zablokowane po błędnych kodach."), FUser.Login);
    done(mrAbort);
    return false;
  case tfcMissingSecret:
    // No key to check against: closed like a lock, never accepted.
    FLocked = true;
    FRefusal = TwoFactorCheckText(tfcMissingSecret);
    LogErrorFmt(QStringLiteral("Logowanie dwuetapowe użytkownika %s włączone bez klucza aplikacji uwierzytelniającej."),
                FUser.Login);
    done(mrAbort);
    return false;
  case tfcWrongCode: break;
  }
  // A wrong code clears the field and keeps the window open for another attempt; the store decides
  // when repeated failures become tfcLocked.
  LogWarningFmt(QStringLiteral("Błędny kod logowania dwuetapowego użytkownika %s."), FUser.Login);
  FCodeEdit->clear();
  SetStatus(TwoFactorCheckText(tfcWrongCode), true);
  FocusControl(FCodeEdit);
  return false;
}

// An empty result means nothing to report. This holds for success and for a cancelled
// confirmation. A cancelled login returns the text that the login ends, and a lock returns the
// stored refusal.
QString TfrmTwoFactorCode::RefusalMessage() const {
  if (FVerified) return QString();
  if (FLocked) return FRefusal;
  if (FMode == tcmConfirm) return QString();
  return QStringLiteral("Logowanie przerwane - bez kodu z aplikacji Google Authenticator nie ma możliwości zalogowania "
                        "na tym komputerze.");
}

// The message is read after the modal loop ends, so it reflects the final outcome, including a
// plain cancel.
bool TfrmTwoFactorCode::ExecuteLogin(TUserTwoFactor* AStore, const TUser& AUser, QString& AMessage) {
  TfrmTwoFactorCode form(nullptr, AStore, AUser, tcmLogin, QString());
  TAppModal::Execute(form);
  AMessage = form.RefusalMessage();
  return form.Verified();
}

bool TfrmTwoFactorCode::ExecuteConfirm(TUserTwoFactor* AStore, const TUser& AUser, const QString& AAction,
                                       QString& AMessage) {
  TfrmTwoFactorCode form(nullptr, AStore, AUser, tcmConfirm, AAction);
  TAppModal::Execute(form);
  AMessage = form.RefusalMessage();
  return form.Verified();
}

// ---------------------------------------------------------------------------------------------------------
// The set-up window

TfrmTwoFactorSetup::TfrmTwoFactorSetup(QWidget* AOwner, TUserTwoFactor* AStore, const TUser& AUser,
                                       const QString& AAccount, bool ARequired)
    : TAppCodeForm(AOwner, QStringLiteral("Włącz logowanie dwuetapowe"), AUser.DisplayName()), FTwoFactor(AStore),
      FUser(AUser), FAccount(AAccount), FCopyText(CopyToClipboard) {
  if (!FTwoFactor) throw EArgumentException(QStringLiteral("Okno włączania wymaga logowania dwuetapowego (TUserTwoFactor)."));
  setObjectName(QStringLiteral("frmTwoFactorSetup"));
  setWindowTitle(TitleText()->text());
  // BeginSetup runs in the constructor without a try block, so a store error escapes the
  // constructor and Execute. The one secret it returns feeds both the QR code and the key field.
  FSecret = FTwoFactor->BeginSetup(FUser.Id);
  FUri = TTotp::ProvisioningUri(KIssuer, FAccount, FSecret);
  if (ARequired) {
    AddWrappedLabel(*this, Body(),
                    QStringLiteral("Administrator wymaga logowania dwuetapowego dla tego konta. Włącz je teraz - bez tego "
                                   "nie ma możliwości zalogowania."))
        ->setObjectName(QStringLiteral("lblRequired"));
  }
  TAppLayoutGroup* phone = AddGroup(Body(), QStringLiteral("1. Aplikacja na telefonie"), ldVertical);
  AddLabel(phone,
           QStringLiteral("Zainstaluj na telefonie bezpłatną aplikację Google Authenticator (Google Play albo App Store). "
                          "Działa też każda inna aplikacja kodów jednorazowych (TOTP), np. Microsoft Authenticator."),
           true);

  TAppLayoutGroup* qr = AddGroup(Body(), QStringLiteral("2. Kod QR"), ldVertical);
  TAppLayoutGroup* row = AddPanel(qr, ldHorizontal);
  FBarCode = new QLabel;
  FBarCode->setObjectName(QStringLiteral("imgQrCode"));
  // The QR image is rendered at exactly the label's font-scaled size, and scaled contents are off,
  // so the pixmap is never stretched.
  const int side = TAppFont::Px(this, KQrSide);
  FBarCode->setFixedSize(side, side);
  FBarCode->setPixmap(QPixmap::fromImage(TQrCode::Encode(FUri).ToImage(side)));
  FBarCode->setScaledContents(false);
  FBarCode->setAlignment(Qt::AlignCenter);
  AddItem(row, FBarCode, QString(), ahLeft);
  TAppLayoutGroup* side2 = AddPanel(row, ldVertical);
  AddLabel(side2,
           QStringLiteral("W aplikacji naciśnij „+”, wybierz „Zeskanuj kod QR” i skieruj aparat telefonu na kod obok. "
                          "W aplikacji pojawi się konto „QEL Software” (") +
               FAccount + QStringLiteral(")."),
           true);
  AddLabel(side2,
           QStringLiteral("Nie możesz zeskanować kodu? Wybierz „Wpisz klucz konfiguracji”, jako nazwę konta wpisz ") + FAccount +
               QStringLiteral(", a jako klucz (rodzaj: oparty na czasie):"),
           true);
  TAppLayoutGroup* keyRow = AddPanel(side2, ldHorizontal);
  // The field shows TTotp::FormatSecret(FSecret), but CopyKey copies the unformatted FSecret.
  FKeyEdit = AddText(keyRow, QString(), 0, 0);
  FKeyEdit->setObjectName(QStringLiteral("edKey"));
  FKeyEdit->setReadOnly(true);
  FKeyEdit->setText(TTotp::FormatSecret(FSecret));
  FCopyButton = AddButton(keyRow, QStringLiteral("Kopiuj klucz"), aiCopy, [this] { CopyKey(); }, 0);
  FCopyButton->setObjectName(QStringLiteral("btnCopyKey"));

  TAppLayoutGroup* first = AddGroup(Body(), QStringLiteral("3. Pierwszy kod"), ldVertical);
  AddLabel(first,
           QStringLiteral("Wpisz 6-cyfrowy kod, który aplikacja pokazuje przy nowym koncie - potwierdzi, że kod QR "
                          "zeskanowano poprawnie."),
           true);
  FCodeEdit = AddCodeEdit(*this, first);

  FEnableButton = AddFooterButton(QStringLiteral("Włącz"), aiOk, [this] { Confirm(); }, mrNone);
  FEnableButton->setObjectName(QStringLiteral("btnEnable"));
  FEnableButton->setDefault(true);
  AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel)->setObjectName(QStringLiteral("btnCancel"));
  SetStatus(QStringLiteral("Zeskanuj kod QR aplikacją na telefonie i wpisz pierwszy kod."), false);
  FitWidth(*this, 660);
}

QWidget* TfrmTwoFactorSetup::InitialControl() { return FCodeEdit; }

bool TfrmTwoFactorSetup::Confirm() {
  if (FConfirmed) return false;
  // Only the app code length is accepted here, unlike the code window, which also takes the
  // recovery length. The raw field text, not the normalized one, is passed to ConfirmSetup below.
  if (TTotp::NormalizeCode(FCodeEdit->text()).size() != TTotp::CodeDigits) {
    SetStatus(Format(QStringLiteral("Wpisz %d-cyfrowy kod z aplikacji."), TTotp::CodeDigits), true);
    FocusControl(FCodeEdit);
    return false;
  }
  QStringList codes;
  TTwoFactorCheck check = tfcWrongCode;
  try {
    check = FTwoFactor->ConfirmSetup(FUser.Id, FCodeEdit->text(), codes);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Nie włączono logowania dwuetapowego użytkownika %s: %s"), FUser.Login, ErrorText(E));
    SetStatus(QStringLiteral("Nie można włączyć logowania dwuetapowego: ") + ErrorText(E), true);
    return false;
  }
  // The recovery codes are kept only when the first code is accepted; the Execute helper returns
  // them to the caller.
  if (check == tfcOk) {
    FCodes = codes;
    FConfirmed = true;
    done(mrOk);
    return true;
  }
  // The store's tfcNotEnabled is reported as a stale QR code. The field is neither cleared nor
  // focused, because retrying in this window cannot succeed.
  if (check == tfcNotEnabled) {
    SetStatus(QStringLiteral("Kod QR jest nieaktualny (włączanie rozpoczęto ponownie w innym oknie). Zamknij okno i włącz "
                             "logowanie dwuetapowe jeszcze raz."),
              true);
  } else {
    FCodeEdit->clear();
    SetStatus(QStringLiteral("Niepoprawny kod. Sprawdź, czy zeskanowano kod QR z tego okna, i wpisz aktualny kod z aplikacji "
                             "(zmienia się co 30 sekund)."),
              true);
    FocusControl(FCodeEdit);
  }
  return false;
}

void TfrmTwoFactorSetup::CopyKey() {
  try {
    // Copies the raw secret rather than the grouped text shown in the key field.
    FCopyText(FSecret);
    SetStatus(QStringLiteral("Skopiowano klucz do schowka - wklej go w aplikacji („Wpisz klucz konfiguracji”)."), false);
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie można skopiować klucza: ") + ErrorText(E), true);
  }
}

bool TfrmTwoFactorSetup::Execute(TUserTwoFactor* AStore, const TUser& AUser, const QString& AAccount, bool ARequired,
                                 QStringList& ACodes) {
  // Cleared first, so a cancelled or failed set-up hands back an empty list.
  ACodes.clear();
  TfrmTwoFactorSetup form(nullptr, AStore, AUser, AAccount, ARequired);
  TAppModal::Execute(form);
  if (!form.Confirmed()) return false;
  ACodes = form.RecoveryCodes();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The recovery codes

TfrmTwoFactorRecoveryCodes::TfrmTwoFactorRecoveryCodes(QWidget* AOwner, const TUser& AUser, const QStringList& ACodes)
    : TAppCodeForm(AOwner, QStringLiteral("Kody zapasowe"), AUser.DisplayName()), FCodes(ACodes),
      FCopyText(CopyToClipboard) {
  setObjectName(QStringLiteral("frmTwoFactorRecoveryCodes"));
  setWindowTitle(TitleText()->text());
  AddWrappedLabel(*this, Body(),
                  QStringLiteral("Zapisz te kody w bezpiecznym miejscu (np. wydrukuj albo zapisz w menedżerze haseł) - "
                                 "program nie pokaże ich ponownie. Gdy nie masz telefonu, wpisz kod zapasowy zamiast kodu "
                                 "z aplikacji; każdy kod działa tylko raz. Nowe kody (poprzednie przestaną działać) "
                                 "utworzysz w oknie „Logowanie dwuetapowe”."));
  // AddGrid sets FView, which is then named, given a single column whose value is the code itself,
  // and filled from FCodes.
  TAppGrid* grid = AddGrid(Body(), FView, 300);
  grid->setObjectName(QStringLiteral("grdCodes"));
  FView->setObjectName(QStringLiteral("tvCodes"));
  TAppGridColumns<QString> columns;
  columns.Add(0, {.Caption = QStringLiteral("Kod zapasowy"), .Value = [](const QString& ACode) { return QVariant(ACode); }});
  columns.Build(FView);
  columns.Fill(FView, FCodes);
  AddFooterButton(QStringLiteral("Kopiuj kody"), aiCopy, [this] { CopyCodes(); }, mrNone)
      ->setObjectName(QStringLiteral("btnCopyCodes"));
  QPushButton* done = AddFooterButton(QStringLiteral("Gotowe"), aiOk, nullptr, mrOk);
  done->setObjectName(QStringLiteral("btnDone"));
  done->setDefault(true);
  SetStatus(QString(), false);
  FitWidth(*this, 520);
}

void TfrmTwoFactorRecoveryCodes::CopyCodes() {
  try {
    // One code per line, joined with CR LF.
    FCopyText(FCodes.join(QStringLiteral("\r\n")));
    SetStatus(QStringLiteral("Skopiowano kody zapasowe do schowka."), false);
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie można skopiować kodów: ") + ErrorText(E), true);
  }
}

void TfrmTwoFactorRecoveryCodes::Execute(const TUser& AUser, const QStringList& ACodes) {
  TfrmTwoFactorRecoveryCodes form(nullptr, AUser, ACodes);
  TAppModal::Execute(form);
}

// ---------------------------------------------------------------------------------------------------------
// The prompts of the second step

bool TTwoFactorWindowPrompts::AskCode(TUserTwoFactor& AStore, const TUser& AUser, QString& AMessage) {
  // Each prompt forwards to the matching static window helper, passing the store by address.
  return TfrmTwoFactorCode::ExecuteLogin(&AStore, AUser, AMessage);
}

bool TTwoFactorWindowPrompts::ConfirmCode(TUserTwoFactor& AStore, const TUser& AUser, const QString& AAction,
                                          QString& AMessage) {
  return TfrmTwoFactorCode::ExecuteConfirm(&AStore, AUser, AAction, AMessage);
}

bool TTwoFactorWindowPrompts::RunSetup(TUserTwoFactor& AStore, const TUser& AUser, const QString& AAccount,
                                       bool ARequired, QStringList& ACodes) {
  return TfrmTwoFactorSetup::Execute(&AStore, AUser, AAccount, ARequired, ACodes);
}

void TTwoFactorWindowPrompts::ShowRecoveryCodes(const TUser& AUser, const QStringList& ACodes) {
  // With no codes to show, no window opens.
  if (!ACodes.isEmpty()) TfrmTwoFactorRecoveryCodes::Execute(AUser, ACodes);
}

void TTwoFactorWindowPrompts::ConfigureLogin(TfrmLogin& AForm, TDbConnection* AConnection) {
  // Hands the login form a new prompts object, so the second step of that login uses these
  // windows.
  TTwoFactorLogin::Configure(&AForm, AConnection, std::make_shared<TTwoFactorWindowPrompts>());
}

// ---------------------------------------------------------------------------------------------------------
// The account window

TfrmTwoFactorAccount::TfrmTwoFactorAccount(QWidget* AOwner, TDbConnection* AConnection, const TUser& AUser)
    : TAppCodeForm(AOwner, QStringLiteral("Logowanie dwuetapowe"), AUser.DisplayName()), FConnection(AConnection),
      FUser(AUser) {
  if (!FConnection)
    throw EArgumentException(QStringLiteral("Okno logowania dwuetapowego wymaga połączenia z bazą danych."));
  setObjectName(QStringLiteral("frmTwoFactorAccount"));
  setWindowTitle(TitleText()->text());
  // The window's own store, used for state reads, every action, and the confirmation code windows
  // it opens.
  FTwoFactor = TTwoFactorLogin::NewTwoFactor(FConnection);
  TAppLayoutGroup* state = AddGroup(Body(), QStringLiteral("Stan"), ldVertical);
  FStateLabel = AddWrappedLabel(*this, state, QString());
  FStateLabel->setObjectName(QStringLiteral("lblState"));
  FComputerLabel = AddLabel(state, QString(), true);
  FComputerLabel->setObjectName(QStringLiteral("lblComputer"));
  FRequiredLabel = AddLabel(state,
                            QStringLiteral("Administrator wymaga logowania dwuetapowego dla tego konta - po wyłączeniu "
                                           "program poprosi o ponowne włączenie (nowy kod QR) przy następnym logowaniu."),
                            true);
  FRequiredLabel->setObjectName(QStringLiteral("lblRequired"));
  TAppLayoutGroup* how = AddGroup(Body(), QStringLiteral("Jak to działa"), ldVertical);
  AddLabel(how,
           Format(QStringLiteral("Po haśle albo zapamiętanym logowaniu („Zaloguj jako...”) program prosi o 6-cyfrowy kod z "
                                 "aplikacji Google Authenticator na telefonie - najwyżej raz na %d dni na każdym komputerze. "
                                 "Bez telefonu wpisz kod zapasowy (8 cyfr, każdy działa tylko raz)."),
                  TUserTwoFactor::TrustDays),
           true);
  TAppLayoutGroup* buttons = AddPanel(Body(), ldHorizontal);
  FEnableButton = AddButton(buttons, QStringLiteral("Włącz..."), aiVerify, [this] { EnableTwoFactor(); }, 0);
  FEnableButton->setObjectName(QStringLiteral("btnEnable"));
  FNewCodesButton = AddButton(buttons, QStringLiteral("Nowe kody zapasowe..."), aiRefresh, [this] { NewRecoveryCodes(); }, 0);
  FNewCodesButton->setObjectName(QStringLiteral("btnNewCodes"));
  FForgetButton = AddButton(buttons, QStringLiteral("Zapomnij zaufane komputery"), aiDelete, [this] { ForgetTrusted(); }, 0);
  FForgetButton->setObjectName(QStringLiteral("btnForget"));
  FDisableButton = AddButton(buttons, QStringLiteral("Wyłącz..."), aiNo, [this] { DisableTwoFactor(); }, 0);
  FDisableButton->setObjectName(QStringLiteral("btnDisable"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  SetStatus(QString(), false);
  // The state is read before FitWidth, so the label texts count toward the window's height.
  RefreshState();
  FitWidth(*this, 700);
}

TfrmTwoFactorAccount::~TfrmTwoFactorAccount() = default;

void TfrmTwoFactorAccount::Execute(TDbConnection* AConnection, const TUser& AUser) {
  // Returns silently without a connection or for a user with Id 0. The schema check uses a
  // temporary store that is destroyed before the window creates its own.
  if (!AConnection || AUser.Id == 0) return;
  {
    const std::unique_ptr<TUserTwoFactor> store = TTwoFactorLogin::NewTwoFactor(AConnection);
    if (!store->SchemaExists()) {
      TAppDialog::Information(QStringLiteral("Logowanie dwuetapowe będzie dostępne po aktualizacji bazy danych programu."),
                              QStringLiteral("Logowanie dwuetapowe"));
      return;
    }
  }
  TfrmTwoFactorAccount form(nullptr, AConnection, AUser);
  TAppModal::Execute(form);
}

void TfrmTwoFactorAccount::RefreshState() {
  // The state is always re-read from the store, so changes made elsewhere show up here.
  FState = FTwoFactor->State(FUser.Id);
  FStateLabel->SetText(QStringLiteral("Logowanie dwuetapowe: ") + FState.Text() + QStringLiteral("."));
  if (!FState.Enabled) {
    FComputerLabel->SetText(QStringLiteral("Do zalogowania wystarczy hasło albo zapamiętane logowanie. Włącz logowanie "
                                           "dwuetapowe, aby program prosił też o kod z telefonu."));
  } else {
    // Asks whether this computer is trusted for the user; an invalid date means it is not.
    const QDateTime until = TTwoFactorLogin::TrustedUntil(*FTwoFactor, FConnection, FUser.Id);
    FComputerLabel->SetText(
        until.isValid()
            ? Format(QStringLiteral("Ten komputer jest zaufany do %s - do tego czasu kod z aplikacji nie jest potrzebny."),
                     TAppDateText::DateTimeText(until))
            : QStringLiteral("Ten komputer nie jest zaufany - przy logowaniu program poprosi o kod z aplikacji."));
  }
  SetControlVisible(FRequiredLabel, FState.Required);
  // Enable is available only while the feature is off; the other three buttons only while it is
  // on.
  SetControlEnabled(FEnableButton, !FState.Enabled);
  for (QPushButton* button : {FNewCodesButton, FForgetButton, FDisableButton}) SetControlEnabled(button, FState.Enabled);
}

bool TfrmTwoFactorAccount::ConfirmWithCode(const QString& AAction) {
  // A stored lock ends the action before any code window opens and shows the lock message with its
  // end time.
  if (FState.LockedUntil.isValid()) {
    SetStatus(TTwoFactorLogin::LockedMessage(FState.LockedUntil), true);
    return false;
  }
  QString message;
  const bool confirmed = TfrmTwoFactorCode::ExecuteConfirm(FTwoFactor.get(), FUser, AAction, message);
  // An empty message, as from a cancelled confirmation, leaves the status line unchanged.
  if (!confirmed && !message.isEmpty()) SetStatus(message, true);
  return confirmed;
}

bool TfrmTwoFactorAccount::EnableTwoFactor() {
  // Re-read first so a change made elsewhere prevents enabling twice.
  RefreshState();
  if (FState.Enabled) return false;
  bool done = false;
  try {
    TTwoFactorWindowPrompts prompts;
    // Passes the Required flag and window prompts to TTwoFactorLogin::EnableTwoFactor, which
    // drives the set-up through these prompts; done is its return value.
    done = TTwoFactorLogin::EnableTwoFactor(*FTwoFactor, FConnection, FUser, FState.Required, prompts);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Nie włączono logowania dwuetapowego użytkownika %s: %s"), FUser.Login, ErrorText(E));
    SetStatus(QStringLiteral("Nie można włączyć logowania dwuetapowego: ") + ErrorText(E), true);
    return false;
  }
  RefreshState();
  if (done)
    SetStatus(Format(QStringLiteral("Włączono logowanie dwuetapowe. Ten komputer jest zaufany przez %d dni."),
                     TUserTwoFactor::TrustDays),
              false);
  return done;
}

bool TfrmTwoFactorAccount::NewRecoveryCodes() {
  RefreshState();
  // New codes are created only while the feature is on and only after a valid code confirms the
  // action.
  if (!FState.Enabled ||
      !ConfirmWithCode(QStringLiteral("Nowe kody zapasowe - dotychczasowe kody zapasowe przestaną działać.")))
    return false;
  QStringList codes;
  try {
    codes = FTwoFactor->NewRecoveryCodes(FUser.Id);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Nie utworzono kodów zapasowych użytkownika %s: %s"), FUser.Login, ErrorText(E));
    SetStatus(QStringLiteral("Nie można utworzyć kodów zapasowych: ") + ErrorText(E), true);
    return false;
  }
  LogInfoFmt(QStringLiteral("Użytkownik %s utworzył nowe kody zapasowe logowania dwuetapowego."), FUser.Login);
  // The new codes are shown once in their own modal window before the state is refreshed.
  TTwoFactorWindowPrompts().ShowRecoveryCodes(FUser, codes);
  RefreshState();
  SetStatus(QStringLiteral("Utworzono nowe kody zapasowe - poprzednie przestały działać."), false);
  return true;
}

bool TfrmTwoFactorAccount::ForgetTrusted() {
  try {
    // No code confirmation is asked here. The store is cleared first; if it throws, the local
    // computer entry is not forgotten either.
    FTwoFactor->ForgetTrusted(FUser.Id);
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie można zapomnieć zaufanych komputerów: ") + ErrorText(E), true);
    return false;
  }
  TTwoFactorLogin::ForgetComputer(FConnection, FUser.Id);
  LogInfoFmt(QStringLiteral("Użytkownik %s usunął zaufane komputery logowania dwuetapowego."), FUser.Login);
  RefreshState();
  SetStatus(QStringLiteral("Zapomniano zaufane komputery (także ten) - przy następnym logowaniu program poprosi o kod z "
                           "aplikacji."),
            false);
  return true;
}

bool TfrmTwoFactorAccount::DisableTwoFactor() {
  RefreshState();
  if (!FState.Enabled) return false;
  // Captured before Disable, because the status text below depends on the state from before the
  // change.
  const bool required = FState.Required;
  QString action = QStringLiteral("Wyłączenie logowania dwuetapowego.");
  if (required)
    action += QStringLiteral(" Administrator wymaga go dla tego konta - przy następnym logowaniu program poprosi ") +
              QStringLiteral("o ponowne włączenie.");
  if (!ConfirmWithCode(action)) return false;
  try {
    FTwoFactor->Disable(FUser.Id);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Nie wyłączono logowania dwuetapowego użytkownika %s: %s"), FUser.Login, ErrorText(E));
    SetStatus(QStringLiteral("Nie można wyłączyć logowania dwuetapowego: ") + ErrorText(E), true);
    return false;
  }
  // Runs only after the store has disabled the feature, so the local trust entry is dropped to
  // match.
  TTwoFactorLogin::ForgetComputer(FConnection, FUser.Id);
  LogInfoFmt(QStringLiteral("Użytkownik %s wyłączył logowanie dwuetapowe."), FUser.Login);
  RefreshState();
  SetStatus(required ? QStringLiteral("Wyłączono logowanie dwuetapowe. Administrator wymaga go dla tego konta - przy "
                                      "następnym logowaniu program poprosi o ponowne włączenie (nowy kod QR).")
                     : QStringLiteral("Wyłączono logowanie dwuetapowe - do logowania wystarczy hasło. Usuń konto „QEL "
                                      "Software” z aplikacji na telefonie."),
            false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The ribbon button

TTwoFactorButton::TTwoFactorButton(QObject* AOwner) : QObject(AOwner) {}

// Null once the button has been destroyed, because FButton is a QPointer.
TAppBarButton* TTwoFactorButton::Button() const { return FButton.data(); }

// The new component is owned by AAfter's bar manager. Its button is inserted right after AAfter in
// each toolbar, drop-down and application menu list that contains AAfter. A missing item or
// manager throws.
TTwoFactorButton* TTwoFactorButton::Attach(TAppBarItem* AAfter, TUserFunc AUser, TUsersFunc AUsers) {
  if (!AAfter || !AAfter->Manager())
    throw EArgumentException(
        QStringLiteral("Przycisk logowania dwuetapowego wymaga przycisku na wstążce (np. „Zmień hasło”)."));
  TAppBarManager* manager = AAfter->Manager();
  auto* component = new TTwoFactorButton(manager);
  component->setObjectName(QStringLiteral("TwoFactorButton"));
  component->FUser = std::move(AUser);
  component->FUsers = std::move(AUsers);
  TAppBarButton* button = manager->AddButton(QStringLiteral("Logowanie dwuetapowe"));
  button->SetName(QStringLiteral("btnTwoFactor"));
  button->SetHint(QStringLiteral("Logowanie dwuetapowe: kod z aplikacji Google Authenticator na telefonie (najwyżej raz "
                                 "na ") +
                  QString::number(TUserTwoFactor::TrustDays) +
                  QStringLiteral(" dni na komputerze), kody zapasowe, zaufane komputery"));
  button->SetIcon(aiVerify);
  connect(button, &TAppBarItem::Clicked, component, &TTwoFactorButton::Click);
  component->FButton = button; // a QPointer: forgets the button when it goes

  // Every list that shows the given button: the toolbars, the drop-downs and the application menus.
  std::vector<TAppBarItemLinks*> lists;
  for (TAppBar* bar : manager->Bars()) lists.push_back(bar->ItemLinks());
  for (TAppBarItem* item : manager->Items())
    if (auto* sub = qobject_cast<TAppBarSubItem*>(item)) lists.push_back(sub->ItemLinks());
  for (TAppApplicationMenu* menu : manager->findChildren<TAppApplicationMenu*>()) lists.push_back(menu->ItemLinks());
  // Application menus found under the manager's owner that belong to this manager are added too,
  // skipping any list already collected.
  if (manager->Owner())
    for (TAppApplicationMenu* menu : manager->Owner()->findChildren<TAppApplicationMenu*>())
      if (menu->Manager() == manager && std::find(lists.begin(), lists.end(), menu->ItemLinks()) == lists.end())
        lists.push_back(menu->ItemLinks());
  for (TAppBarItemLinks* links : lists) {
    for (int i = 0; i < links->Count(); ++i) {
      if (links->At(i)->Item() != AAfter) continue;
      // The button is inserted once per list, after the first link to AAfter, and shown with a
      // large icon and text.
      links->Add(button, i + 1)->SetViewLevels(rvlLargeIconWithText);
      break;
    }
  }
  return component;
}

void TTwoFactorButton::Click() {
  // Both callbacks are optional. A missing one yields an empty user or a null repository, and the
  // click then does nothing.
  const TUser user = FUser ? FUser() : TUser();
  TUserRepository* users = FUsers ? FUsers() : nullptr;
  if (user.Id != 0 && users) TfrmTwoFactorAccount::Execute(&users->Connection(), user);
}
