/*
 * Implements the WMS operator list and the dialog for one operator, both working on a terminal
 * repository. The list fills a grid from GetOperators. Every action (edit, clear PIN, unlock) ends
 * with LoadOperators, which re-reads the data and returns focus to the affected user. FLoading
 * silences UpdateButtons while the grid is being filled. Editing goes through FEditor, which opens
 * TfrmWmsOperator by default; there, Save sends only the changed PIN, card or active flag and then
 * re-reads the stored operator. Execute reports success through WasSaved.
 */
#include "wms_ui/uWmsOperatorsForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsTerminalRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Used both as the list's title and as the caption of the remove-PIN confirmation.
const QString KTitle = QStringLiteral("Operatorzy WMS");

// Accepts both Return and keypad Enter. Only Shift, Ctrl and Alt disqualify the key, so keypad
// Enter still counts despite its keypad modifier flag.
bool IsPlainEnter(int AKey, Qt::KeyboardModifiers AModifiers) {
  return (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) &&
         !(AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// Uses the repository's clock when one is set, so lock checks follow that clock rather than the
// system time.
QDateTime NowOf(const TWmsTerminalRepository* ARepository) {
  const TWmsClock clock = ARepository->Clock();
  return clock ? clock() : QDateTime::currentDateTime();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The list

TfrmWmsOperators::TfrmWmsOperators(QWidget* AOwner, TWmsTerminalRepository* ARepository, const TWmsAccess& AAccess)
    : TAppCodeForm(AOwner, KTitle, QStringLiteral("PIN-y i karty magazynierów do logowania na terminalach")),
      FRepository(WmsRequire(ARepository, QStringLiteral("Okno operatorów WMS wymaga repozytorium terminali."))),
      FAccess(AAccess), FCanEdit(CanEditWmsSetup(AAccess)) {
  setObjectName(QStringLiteral("frmWmsOperators"));
  // Selection changes fired while the grid is built are ignored until FLoading is cleared below.
  FLoading = true;
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  FEditButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnEdit"), QStringLiteral("Edytuj"), aiEdit, {},
                                           [this] { EditOperator(); });
  FClearPinButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnClearPin"), QStringLiteral("Usuń PIN"),
                                               aiDelete, {}, [this] { ClearPin(); });
  FUnlockButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnUnlock"), QStringLiteral("Odblokuj"),
                                             aiPassword, {}, [this] { UnlockOperator(); });
  FSearch = new TAppGridSearch(this, row, {}, 200);

  FGrid = AddGrid(Body(), FView, 320);
  FGrid->setObjectName(QStringLiteral("grdOperators"));
  FView->setObjectName(QStringLiteral("tvOperators"));
  TAppLayoutItem::Of(FGrid)->SetAlignVert(avClient);
  using TRow = TWmsOperator;
  using TCell = TAppGridCell;
  // colId is the key column: FocusedGridKey and LocateGridKey use it to map grid rows back to user
  // ids.
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TRow& R, TCell& C) { C.Integer(R.UserId); }})
      .Add(colLogin, {.Caption = QStringLiteral("Login"), .Width = 130,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.UserLogin); }})
      .Add(colName, {.Caption = QStringLiteral("Imię i nazwisko"), .Width = 220,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.UserName); }})
      .Add(colPin, {.Caption = QStringLiteral("PIN"), .Width = 60,
                    .Write = [](const TRow& R, TCell& C) {
                      // Shows only whether a PIN exists, never its value.
                      C.Text(OperatorHasPin(R) ? QStringLiteral("tak") : QStringLiteral("nie"));
                    }})
      .Add(colCard, {.Caption = QStringLiteral("Karta"), .Width = 140,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.CardCode); }})
      .Add(colStatus, {.Caption = QStringLiteral("Stan"), .Width = 200,
                       .Write = [this](const TRow& R, TCell& C) { C.Text(OperatorStatusText(R, FLoadedAt)); }})
      .Add(colModified, {.Caption = QStringLiteral("Zmieniono"), .Width = 140, .Kind = gckDateTime,
                         .Write = [](const TRow& R, TCell& C) { C.DateTime(R.ModifiedAt); }});
  FColumns->Build(FView);
  FSearch->AddView(FView);
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  FView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                 Qt::KeyboardModifiers) {
    // Only a left double-click on a data row opens the editor; other hits are passed on by
    // returning false.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditOperator();
    return true;
  };
  FView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    if (!IsPlainEnter(AKey, AModifiers)) return false;
    EditOperator();
    return true;
  };

  AddLabel(Body(),
           QStringLiteral("Operator to użytkownik programu z PIN-em terminala. Na terminalu loguje się loginem albo "
                          "kartą i PIN-em; uprawnienie „Magazyn WMS - praca na terminalu” nadaje się w oknie "
                          "użytkowników."),
           true)
      ->setObjectName(QStringLiteral("lblInfo"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // Opens the editor in read-only mode when the user lacks the edit right; the current user name
  // is passed on for the repository calls.
  FEditor = [this](TWmsOperator& AOperator) {
    return TfrmWmsOperator::Execute(FRepository, AOperator, FAccess.UserName, FCanEdit);
  };
  FConfirm = [](const QString& AMessage) { return TAppDialog::Confirm(AMessage, KTitle, false, QStringLiteral("Usuń")); };
  SetStatus(FCanEdit ? QString() : WmsReadOnlyText(QStringLiteral("brak prawa edycji ustawień WMS.")), false);
  FLoading = false;
  resize(TAppFont::Px(this, 900), sizeHint().height());
  TAppScale::ScaleForm(this);
  // With 0, LoadOperators keeps whatever row has focus or falls back to the first row.
  LoadOperators(0);
}

TfrmWmsOperators::~TfrmWmsOperators() = default;

// Returns nothing: every change is already saved to the repository while the list is open.
void TfrmWmsOperators::Execute(TWmsTerminalRepository* ARepository, const TWmsAccess& AAccess) {
  TAppSetup::Initialize();
  TfrmWmsOperators form(nullptr, ARepository, AAccess);
  TAppModal::Execute(form);
}

QWidget* TfrmWmsOperators::InitialControl() { return FView; }

// Also counts focus on child widgets of the view, not only on the view itself.
bool TfrmWmsOperators::GridHasFocus() const {
  const QWidget* focus = focusWidget();
  return focus && (focus == FView || FView->isAncestorOf(focus));
}

// Catches plain Enter at form level while the grid has focus and accepts it, so the base form does
// not handle it as well.
void TfrmWmsOperators::keyPressEvent(QKeyEvent* AEvent) {
  if (IsPlainEnter(AEvent->key(), AEvent->modifiers()) && GridHasFocus()) {
    AEvent->accept();
    EditOperator();
    return;
  }
  TAppCodeForm::keyPressEvent(AEvent);
}

// Reads the focused key before the data is replaced. Example: ClearPin on user 7 calls
// LoadOperators(7) and focus returns to that user. If the target is 0 or missing, the first record
// gets focus.
void TfrmWmsOperators::LoadOperators(int32_t AUserId) {
  const int32_t focused = AUserId != 0 ? AUserId : static_cast<int32_t>(FocusedGridKey(FView, colId));
  FItems = FRepository->GetOperators();
  FLoadedAt = NowOf(FRepository);
  FLoading = true;
  FColumns->Fill(FView, FItems);
  // Focus is moved only when there are records, so an empty list leaves no focused row.
  if (!FItems.isEmpty() && (focused == 0 || !LocateGridKey(FView, focused, colId))) FView->FocusRecord(0);
  FLoading = false;
  UpdateButtons();
}

// Maps the focused grid key to its position in FItems, so the grid's sort order does not matter.
// Returns -1 when there is no row, the key is not positive or the id is no longer present.
int TfrmWmsOperators::SelectedIndex() const {
  if (FocusedGridRow(FView) < 0) return -1;
  const qint64 id = FocusedGridKey(FView, colId);
  return id > 0 ? IndexOfWmsOperator(FItems, static_cast<int32_t>(id)) : -1;
}

bool TfrmWmsOperators::SelectUser(int32_t AUserId) {
  const bool found = LocateGridKey(FView, AUserId, colId);
  UpdateButtons();
  return found;
}

// Edit stays enabled without the edit right because the editor opens read-only. FItems[index] is
// read only after the editable check, so index -1 is never used.
void TfrmWmsOperators::UpdateButtons() {
  const int index = SelectedIndex();
  const bool editable = FCanEdit && index >= 0;
  SetControlEnabled(FEditButton, index >= 0);
  SetControlEnabled(FClearPinButton, editable && OperatorHasPin(FItems[index]));
  // Unlock is offered after any failed attempt, even when the operator is not locked yet.
  SetControlEnabled(FUnlockButton, editable && (FItems[index].FailedAttempts > 0 ||
                                                OperatorIsLocked(FItems[index], NowOf(FRepository))));
}

// Hands the editor a copy and reloads the list whatever the result, because the editor's Save may
// apply some changes before a later step fails. The login is captured before the call for the
// status message.
bool TfrmWmsOperators::EditOperator() {
  const int index = SelectedIndex();
  if (index < 0) {
    SetStatus(QStringLiteral("Zaznacz użytkownika na liście."), true);
    return false;
  }
  if (!FEditor) return false;
  TWmsOperator item = FItems[index];
  const int32_t userId = item.UserId;
  const QString login = item.UserLogin;
  const bool saved = FEditor(item);
  LoadOperators(userId);
  if (saved) SetStatus(QStringLiteral("Zapisano operatora ") + login + u'.', false);
  return saved;
}

bool TfrmWmsOperators::ClearPin() {
  const int index = SelectedIndex();
  // Needs the edit right, a selection and a confirm function; a missing FConfirm makes this a
  // no-op.
  if (!FCanEdit || index < 0 || !FConfirm) return false;
  const TWmsOperator item = FItems[index];
  if (!FConfirm(Format(QStringLiteral("Usunąć PIN terminala użytkownika %s? Jego sesje na terminalach zostaną "
                                      "zakończone."),
                       item.UserLogin)))
    return false;
  // EWmsTerminalError is shown in the status line and leaves the list unreloaded.
  try {
    FRepository->ClearPin(item.UserId, FAccess.UserName);
  } catch (const EWmsTerminalError& e) {
    SetStatus(e.Message(), true);
    return false;
  }
  LoadOperators(item.UserId);
  SetStatus(QStringLiteral("Usunięto PIN użytkownika ") + item.UserLogin + u'.', false);
  return true;
}

// Works without a confirmation, unlike ClearPin.
bool TfrmWmsOperators::UnlockOperator() {
  const int index = SelectedIndex();
  if (!FCanEdit || index < 0) return false;
  const TWmsOperator item = FItems[index];
  FRepository->Unlock(item.UserId, FAccess.UserName);
  LoadOperators(item.UserId);
  SetStatus(QStringLiteral("Odblokowano operatora ") + item.UserLogin + u'.', false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The operator dialog

TfrmWmsOperator::TfrmWmsOperator(QWidget* AOwner, TWmsTerminalRepository* ARepository, const TWmsOperator& AOperator,
                                 const QString& AUserName, bool ACanEdit)
    : TAppCodeForm(AOwner, QStringLiteral("Operator terminala WMS"),
                   AOperator.UserName.trimmed().isEmpty()
                       ? AOperator.UserLogin
                       : AOperator.UserName.trimmed() + QStringLiteral(" (") + AOperator.UserLogin + u')'),
      FRepository(WmsRequire(ARepository, QStringLiteral("Okno operatora WMS wymaga repozytorium terminali."))),
      FOperator(AOperator), FUserName(AUserName), FCanEdit(ACanEdit) {
  setObjectName(QStringLiteral("frmWmsOperator"));
  SetRejectAsCancel();
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Logowanie na terminalu"), ldVertical);
  group->setObjectName(QStringLiteral("grpLogin"));
  FPin = AddText(group, QStringLiteral("Nowy PIN:"), WmsPinMaxLength, 160);
  FPin->setObjectName(QStringLiteral("edPin"));
  FPinConfirm = AddText(group, QStringLiteral("Powtórz PIN:"), WmsPinMaxLength, 160);
  FPinConfirm->setObjectName(QStringLiteral("edPinConfirm"));
  for (QLineEdit* pin : {FPin, FPinConfirm}) pin->setEchoMode(QLineEdit::Password);
  FCard = AddText(group, QStringLiteral("Kod karty:"), WmsCardCodeMaxLength, 0);
  FCard->setObjectName(QStringLiteral("edCard"));
  FActive = AddCheck(group, QStringLiteral("Aktywny (może logować się na terminalu)"));
  FActive->setObjectName(QStringLiteral("chkActive"));
  // The lock time is shown in whole minutes; WmsPinLockSeconds / 60 uses integer division, so 900
  // seconds gives 15.
  FInfo = AddLabel(Body(),
                   Format(QStringLiteral("PIN: %d-%d cyfr; puste pola - PIN bez zmian. Po %d błędnych PIN-ach operator "
                                         "jest blokowany na %d minut. Kod karty - z czytnika, logowanie kartą i PIN-em."),
                          WmsPinMinLength, WmsPinMaxLength, WmsPinAttemptsBeforeLock, WmsPinLockSeconds / 60),
                   true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));
  // The footer buttons are kept so InitialControl can focus the Close button in read-only mode.
  if (FCanEdit) {
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    AddSaveCancelButtons([this] { return Save(); }, save, cancel);
    FFooterButtons = {save, cancel};
  } else {
    QPushButton* close = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    close->setObjectName(QStringLiteral("btnClose"));
    FFooterButtons = {close};
  }
  // The PIN fields always start empty; an existing PIN is never loaded into them.
  FCard->setText(FOperator.CardCode);
  FActive->setChecked(FOperator.Active);
  for (QWidget* control : std::initializer_list<QWidget*>{FPin, FPinConfirm, FCard, FActive})
    SetControlEnabled(control, FCanEdit);
  if (!FCanEdit)
    SetStatus(WmsReadOnlyText(QStringLiteral("zmiany operatorów wymagają prawa edycji ustawień WMS.")), false);
  else if (!OperatorHasPin(FOperator))
    SetStatus(QStringLiteral("Operator nie ma jeszcze PIN-u - nadaj go, żeby mógł zalogować się na terminalu."), false);
  resize(TAppFont::Px(this, 520), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsOperator::~TfrmWmsOperator() = default;

// Ignores the modal result and relies on WasSaved, which only a successful Save sets.
bool TfrmWmsOperator::Execute(TWmsTerminalRepository* ARepository, TWmsOperator& AOperator, const QString& AUserName,
                              bool ACanEdit) {
  TAppSetup::Initialize();
  TfrmWmsOperator form(nullptr, ARepository, AOperator, AUserName, ACanEdit);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  AOperator = form.Operator();
  return true;
}

// value(0) gives the first footer button (Close when read-only), or null if the list is empty.
QWidget* TfrmWmsOperator::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FPin) : FFooterButtons.value(0); }

// Two empty PIN fields mean the PIN stays unchanged. If either field is filled, the PIN must pass
// ValidatePin and match the repeat. Example: "1234" with an empty repeat fails as different.
bool TfrmWmsOperator::Save() {
  if (!FCanEdit) return false;
  const QString pin = FPin->text();
  const QString repeated = FPinConfirm->text();
  if (!pin.isEmpty() || !repeated.isEmpty()) {
    const QString message = ValidatePin(pin);
    if (!message.isEmpty()) {
      SetStatus(message, true);
      return false;
    }
    if (pin != repeated) {
      SetStatus(QStringLiteral("PIN i jego powtórzenie są różne."), true);
      return false;
    }
  }
  const int32_t userId = FOperator.UserId;
  // Calls run in order: PIN, card, active flag. If a later call throws, the earlier ones have
  // already been applied.
  try {
    if (!pin.isEmpty()) FRepository->SetPin(userId, pin, FUserName);
    // Compares the trimmed text with the stored code, so whitespace-only differences are not sent;
    // a real change passes the untrimmed text to SetCard.
    if (FCard->text().trimmed() != FOperator.CardCode) FRepository->SetCard(userId, FCard->text(), FUserName);
    if (FActive->isChecked() != FOperator.Active) FRepository->SetOperatorActive(userId, FActive->isChecked(), FUserName);
  } catch (const EWmsTerminalError& e) {
    SetStatus(e.Message(), true);
    return false;
  }
  // Re-reads the operator so FOperator, which Execute returns, holds the values as the repository
  // stored them.
  TWmsOperator stored;
  if (!FRepository->FindOperator(userId, stored)) {
    SetStatus(QStringLiteral("Nie znaleziono użytkownika - mógł zostać usunięty."), true);
    return false;
  }
  FOperator = stored;
  FSaved = true;
  return true;
}
