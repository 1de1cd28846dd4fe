/*
 * Implements the dialog that edits one function's rights, the permission grid shared by the user
 * and role editors, and the colouring of the user windows' status line. The dialog keeps its
 * working set in FPermissions. A check toggle goes through SetPermission and the static Applied
 * rule, and then Refresh writes the set back to the checks with FUpdating raised, so those writes
 * do not loop back. The grid reads and writes a caller-owned TFunctionPermissions through the
 * FRights pointer, over a copy of the function list, and calls Changed after each change. Load
 * must come before any edit, since Editable stays false while FRights is null.
 */
#include "users/windows/uUserPermissionForm.h"

#include "ui/uAppCommandRow.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// The seven permissions in check and column order. FChecks, KCheckNames and PermissionColumn all
// index by the permission value itself, so this list, KCheckNames and the permission values must
// stay in the same order.
constexpr TUserPermission KPermissions[] = {upView, upAdd, upEdit, upDelete, upPrint, upSend, upReceive};
const char* const KCheckNames[] = {"chkView", "chkAdd", "chkEdit", "chkDelete", "chkPrint", "chkSend", "chkReceive"};

// Changes only the text role of a copy of the label's palette, so the label's other palette roles
// stay as they were.
void SetLabelColour(QLabel* ALabel, const QColor& AColour) {
  QPalette palette = ALabel->palette();
  palette.setColor(QPalette::WindowText, AColour);
  ALabel->setPalette(palette);
}

} // namespace

void ShowUserWindowStatus(TAppCodeForm& AForm, const QString& AText, bool AIsError) {
  AForm.SetStatus(AText, AIsError);
  // The text and error flag are stored first, so the colour is picked from the new state.
  ReapplyUserWindowStatus(AForm);
}

// Kept apart from ShowUserWindowStatus so that a theme change can recolour the status without
// resetting its text.
void ReapplyUserWindowStatus(TAppCodeForm& AForm) {
  if (AForm.StatusIsError())
    SetLabelColour(AForm.StatusLabel(), TAppTheme::ErrorColor());
  else
    SetLabelColour(AForm.StatusLabel(),
                   AForm.StatusText().isEmpty() ? TAppTheme::TextColor() : TAppTheme::SuccessColor());
}

// ---------------------------------------------------------------------------------------------------------
// The dialog

TfrmUserPermission::TfrmUserPermission(QWidget* AOwner) : TAppCodeForm(AOwner, QString(), QString()) {
  setObjectName(QStringLiteral("frmUserPermission"));
  SetRejectAsCancel();
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Uprawnienia do funkcji"), ldVertical);
  group->setObjectName(QStringLiteral("grpPermissions"));
  // Creates one check, registers it in FChecks under its permission and sends user toggles to
  // SetPermission. Toggles caused by Refresh are dropped through FUpdating; otherwise each
  // programmatic setChecked would run the editing rule again.
  auto addCheck = [&](TUserPermission APermission) {
    QCheckBox* check = AddCheck(group, PermissionCaption(APermission));
    check->setObjectName(QString::fromLatin1(KCheckNames[APermission]));
    connect(check, &QCheckBox::toggled, this, [this, APermission](bool AChecked) {
      if (!FUpdating) SetPermission(APermission, AChecked);
    });
    FChecks[APermission] = check;
  };
  // View to print go above the bulk buttons. Send and receive are added after the hint, so they
  // appear below it.
  for (TUserPermission permission : {upView, upAdd, upEdit, upDelete, upPrint}) addCheck(permission);
  TAppLayoutGroup* buttons = AddPanel(group, ldHorizontal);
  // Takes the full offered set at once, bypassing Applied. Refresh disables this button when the
  // set already equals it.
  FAllButton = AddButton(buttons, QStringLiteral("Wszystkie"), aiAdd, [this] {
    FPermissions = FFunction.Available;
    Refresh();
  }, 0);
  FAllButton->setObjectName(QStringLiteral("btnAll"));
  FNoneButton = AddButton(buttons, QStringLiteral("Brak"), aiDelete, [this] {
    FPermissions = {};
    Refresh();
  }, 0);
  FNoneButton->setObjectName(QStringLiteral("btnNone"));
  FHint = AddLabel(group, QString(), true);
  FHint->setObjectName(QStringLiteral("lblHint"));
  FHint->SetElideMode(Qt::ElideNone);
  FHint->setWordWrap(true);
  addCheck(upSend);
  addCheck(upReceive);
  FOkButton = AddFooterButton(QStringLiteral("Zatwierdź"), aiOk, nullptr, mrOk);
  FOkButton->setObjectName(QStringLiteral("btnOk"));
  FOkButton->setDefault(true);
  AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel)->setObjectName(QStringLiteral("btnCancel"));
  // Loads a function that offers only StandardPermissions, so the checks, hint and buttons are
  // filled in before any caller's LoadPermissions.
  TAppFunction placeholder;
  placeholder.Available = StandardPermissions;
  LoadPermissions(placeholder, {}, QString(), false);
  resize(TAppFont::Px(this, 480), TAppFont::Px(this, 400));
  TAppScale::ScaleForm(this);
}

TfrmUserPermission::~TfrmUserPermission() = default;

bool TfrmUserPermission::Execute(const TAppFunction& AFunction, TUserPermissions& APermissions,
                                 const QString& AUserName, bool AForRole) {
  TAppSetup::Initialize();
  TfrmUserPermission form(nullptr);
  form.LoadPermissions(AFunction, APermissions, AUserName, AForRole);
  // Any result other than mrOk leaves APermissions as it was.
  if (TAppModal::Execute(form) != mrOk) return false;
  APermissions = form.Permissions();
  return true;
}

TUserPermissions TfrmUserPermission::Applied(TUserPermissions ASet, TUserPermissions AOffered,
                                             TUserPermission APermission, bool AChecked) {
  // A permission the function does not offer changes nothing; the set is only trimmed to AOffered.
  if (!AOffered.Contains(APermission)) return ASet & AOffered;
  // Unchecking view empties the whole set, while unchecking any other right removes only that
  // right. Example: from {view, edit, print}, unchecking view gives {}, and unchecking edit gives
  // {view, print}.
  if (AChecked)
    ASet.Include(APermission);
  else if (APermission == upView)
    ASet = {};
  else
    ASet.Exclude(APermission);
  // Masking by AOffered after WithImpliedView means the result never holds a right the function
  // does not offer.
  return WithImpliedView(ASet) & AOffered;
}

void TfrmUserPermission::LoadPermissions(const TAppFunction& AFunction, TUserPermissions APermissions,
                                         const QString& AUserName, bool AForRole) {
  FFunction = AFunction;
  // The incoming set is trimmed the same way Applied trims, so stored rights the function no
  // longer offers load without them.
  FPermissions = WithImpliedView(APermissions) & FFunction.Available;
  // An empty caption falls back to the function code; the same title goes into the header and the
  // window title.
  const QString title = FFunction.Caption.isEmpty() ? FFunction.Code : FFunction.Caption;
  QStringList parts;
  if (!FFunction.Group.isEmpty()) parts << QStringLiteral("Grupa: ") + FFunction.Group;
  if (!AUserName.isEmpty()) parts << (AForRole ? QStringLiteral("Rola: ") : QStringLiteral("Użytkownik: ")) + AUserName;
  TitleText()->SetText(title);
  SubtitleText()->SetText(parts.join(QStringLiteral(" · ")));
  // The subtitle is hidden when there is neither a group nor a user name.
  SetControlVisible(SubtitleText(), !parts.isEmpty());
  FHint->SetText(QStringLiteral("Podgląd udostępnia funkcję w menu. Pozostałe uprawnienia wymagają podglądu - "
                                "zaznaczenie dowolnego z nich zaznacza podgląd, odznaczenie podglądu czyści pozostałe. ") +
                 (AForRole ? QStringLiteral("Zmiany zostaną zapisane razem z rolą.")
                           : QStringLiteral("Zmiany zostaną zapisane razem z użytkownikiem.")));
  setWindowTitle(QStringLiteral("Uprawnienia - ") + title);
  // A check the function does not offer stays in place but is disabled and given a tooltip.
  for (TUserPermission permission : KPermissions) {
    const bool offered = FFunction.Available.Contains(permission);
    FChecks[permission]->setEnabled(offered);
    FChecks[permission]->setToolTip(offered ? QString() : QStringLiteral("Uprawnienie niedostępne dla tej funkcji."));
  }
  // Send and receive are also hidden when not offered, while the other five stay visible and
  // disabled.
  SetControlVisible(FChecks[upSend], FFunction.Available.Contains(upSend));
  SetControlVisible(FChecks[upReceive], FFunction.Available.Contains(upReceive));
  Refresh();
}

void TfrmUserPermission::SetPermission(TUserPermission APermission, bool AChecked) {
  if (!FFunction.Available.Contains(APermission)) return;
  FPermissions = Applied(FPermissions, FFunction.Available, APermission, AChecked);
  Refresh();
}

void TfrmUserPermission::Refresh() {
  // The toggled handlers fire inside these setChecked calls, so FUpdating must be raised around
  // them.
  FUpdating = true;
  for (TUserPermission permission : KPermissions) FChecks[permission]->setChecked(FPermissions.Contains(permission));
  FUpdating = false;
  FAllButton->setEnabled(!(FPermissions == FFunction.Available));
  FNoneButton->setEnabled(!FPermissions.IsEmpty());
  // The status is always set as non-error. ApplyStatusColour then picks the warning colour for an
  // empty set and the text colour otherwise.
  SetStatus(QStringLiteral("Uprawnienia: ") + PermissionsText(FPermissions), false);
  ApplyStatusColour();
}

void TfrmUserPermission::ApplyStatusColour() {
  SetLabelColour(StatusLabel(), FPermissions.IsEmpty() ? TAppTheme::WarningColor() : TAppTheme::TextColor());
}

void TfrmUserPermission::ThemeChanged() {
  // The base handler runs first, and then the status colour is taken again from the current theme.
  TAppCodeForm::ThemeChanged();
  ApplyStatusColour();
}

// ---------------------------------------------------------------------------------------------------------
// The grid of the editors

TUserPermissionGrid::TUserPermissionGrid(TAppCodeForm* AForm, TAppLayoutGroup* AParent,
                                         const TUserPermissionGridOptions& AOptions)
    : QObject(AForm), FForm(AForm), FOptions(AOptions) {
  TAppLayoutGroup* row = TAppCommandRow::Add(AForm, AParent, QStringLiteral("grpPermissionCommands"));
  auto add = [&](const char* AName, const QString& ACaption, TAppIcon AIcon, std::function<void()> AOnClick) {
    QPushButton* button =
        TAppCommandRow::AddCommand(AForm, row, QString::fromLatin1(AName), ACaption, AIcon, QString(), std::move(AOnClick));
    // A positive ButtonWidth is a minimum converted through TAppFont::Px. A value of 0 leaves each
    // button at its caption's width.
    if (FOptions.ButtonWidth > 0) button->setMinimumWidth(TAppFont::Px(AForm, FOptions.ButtonWidth));
    return button;
  };
  // An empty code makes EditPermission use the focused row.
  FEditButton = add("btnPermissionEdit", QStringLiteral("Edytuj"), aiEdit, [this] { EditPermission(QString()); });
  FAllButton = add("btnGrantAll", QStringLiteral("Wszystkie"), aiAdd, [this] { GrantAll(); });
  FViewOnlyButton = add("btnGrantView", QStringLiteral("Tylko podgląd"), aiSearch, [this] { GrantViewOnly(); });
  FClearButton = add("btnClearPermissions", QStringLiteral("Wyczyść"), aiDelete, [this] { ClearPermissions(); });

  FGrid = AForm->AddGrid(AParent, FView, FOptions.Height);
  FGrid->setObjectName(QStringLiteral("grdPermissions"));
  FView->setObjectName(QStringLiteral("tvPermissions"));
  FView->SetNoDataText(QStringLiteral("Brak funkcji programu do nadania uprawnień."));
  // The designed widths exceed the window's: the list scrolls sideways rather than clip its last columns.
  FView->SetColumnAutoWidth(false);
  FColumns = std::make_unique<TAppGridColumns<TUserPermissionRow>>();
  using TRow = TUserPermissionRow;
  int position = 0;
  if (FOptions.KeyColumn)
    FColumns->Add(position++, {.Caption = QStringLiteral("Klucz"), .Value = [](const TRow& R) { return QVariant(R.Index + 1); },
                               .Kind = gckKey});
  FColumns->Add(position++, {.Caption = QStringLiteral("Grupa"), .Width = FOptions.GroupWidth,
                             .Value = [](const TRow& R) { return QVariant(R.Function.Group); }});
  FColumns->Add(position++, {.Caption = FOptions.FunctionCaption, .Width = FOptions.FunctionWidth,
                             .Value = [](const TRow& R) {
                               return QVariant(R.Function.Caption.isEmpty() ? R.Function.Code : R.Function.Caption);
                             }});
  // Checks take consecutive positions in KPermissions order, which PermissionColumn relies on.
  // With KeyColumn on, key is 0, group 1 and function 2, so view lands at 3 and receive at 3 + 6 =
  // 9.
  FFirstCheck = position;
  for (TUserPermission permission : KPermissions)
    FColumns->Add(position++, {.Caption = PermissionCaption(permission), .Type = gvBoolean, .Width = FOptions.CheckWidth,
                               .Value = [permission](const TRow& R) {
                                 // A right the function does not offer yields a null value instead
                                 // of false, which keeps "not offered" apart from "not granted".
                                 if (!R.Function.Available.Contains(permission)) return QVariant();
                                 return QVariant(R.Shown.Contains(permission));
                               }});
  if (FOptions.RolesColumn)
    FColumns->Add(position++, {.Caption = QStringLiteral("Z ról"), .Width = 200,
                               .Value = [](const TRow& R) { return QVariant(R.FromRoles); }});
  FColumns->Build(FView);
  // The loop runs to the last column, so the "Z ról" column, when present, is also kept out of
  // grouping and find.
  for (int i = FFirstCheck; i < FColumns->Count(); ++i) {
    FView->ColumnAtPosition(i)->SetAllowGrouping(false);
    FView->ColumnAtPosition(i)->SetFindExcluded(true);
  }
  FView->SetAllowGrouping(false);
  FView->SetGroupByBoxVisible(false);

  // FFilling skips the focus moves made during Refill, which calls UpdateButtons once at its end.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FFilling) UpdateButtons();
  });
  FView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                 Qt::KeyboardModifiers) {
    // Only a left-button double click on a data record opens the editor; every other hit returns
    // false.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditPermission(QString());
    return true;
  };
  FView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    // Only plain Return or Enter opens the editor. Other keys, or Enter with Shift, Ctrl or Alt
    // held, return false.
    if ((AKey != Qt::Key_Return && AKey != Qt::Key_Enter) ||
        (AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
      return false;
    EditPermission(QString());
    return true;
  };
}

TUserPermissionGrid::~TUserPermissionGrid() = default;

bool TUserPermissionGrid::AnyOffers(const TAppFunctions& AFunctions, TUserPermission APermission) {
  for (const TAppFunction& function : AFunctions)
    if (function.Available.Contains(APermission)) return true;
  return false;
}

void TUserPermissionGrid::Load(TFunctionPermissions* ARights, const TAppFunctions& AFunctions) {
  // The rights are held by pointer, so every later edit writes straight into the caller's set,
  // which must outlive the grid or the next Load.
  FRights = ARights;
  FFunctions = AFunctions;
  Refill();
}

// Nothing is editable before Load supplies rights. CanEdit, when set, can veto every edit and bulk
// action.
bool TUserPermissionGrid::Editable() const { return FRights && (!CanEdit || CanEdit()); }

TUserPermissions TUserPermissionGrid::GridPermissions(const QString& ACode) const {
  const int index = IndexOfAppFunction(FFunctions, ACode);
  if (index < 0) return {};
  const TAppFunction& function = FFunctions[index];
  // Shown, when set, takes precedence over the own rights. Either result is masked by the offered
  // set, and without rights loaded the row is empty.
  if (Shown) return Shown(function) & function.Available;
  return FRights ? PermissionsOf(*FRights, function.Code) & function.Available : TUserPermissions();
}

TUserPermissionRow TUserPermissionGrid::Row(int AIndex) const {
  TUserPermissionRow row;
  row.Index = AIndex;
  row.Function = FFunctions[AIndex];
  row.Shown = GridPermissions(row.Function.Code);
  if (RolesText) row.FromRoles = RolesText(row.Function);
  return row;
}

void TUserPermissionGrid::Refill() {
  // The focused code is read before filling, so the same function can be focused again once the
  // rows are rebuilt.
  const QString focused = FocusedFunctionCode();
  FFilling = true;
  // The send and receive columns show only when at least one loaded function offers them.
  FView->ColumnAtPosition(PermissionColumn(upSend))->SetVisible(AnyOffers(FFunctions, upSend));
  FView->ColumnAtPosition(PermissionColumn(upReceive))->SetVisible(AnyOffers(FFunctions, upReceive));
  std::vector<TUserPermissionRow> rows;
  rows.reserve(FFunctions.size());
  for (int i = 0; i < FFunctions.size(); ++i) rows.push_back(Row(i));
  FColumns->Fill(FView, rows);
  // When nothing was focused, or the earlier function is gone, the first record gets focus. An
  // empty list gets no focus.
  if (!FFunctions.isEmpty() && (focused.isEmpty() || !FocusFunction(focused))) FView->FocusRecord(0);
  FFilling = false;
  UpdateButtons();
}

void TUserPermissionGrid::RedrawRow(int AIndex) {
  if (AIndex < 0 || AIndex >= FFunctions.size()) return;
  // Only this row is rebuilt and flushed, not the whole grid.
  FColumns->FillRow(FView, AIndex, Row(AIndex));
  FView->Flush();
}

QString TUserPermissionGrid::FocusedFunctionCode() const {
  const int index = FocusedGridRow(FView);
  return index >= 0 && index < FFunctions.size() ? FFunctions[index].Code : QString();
}

bool TUserPermissionGrid::FocusFunction(const QString& ACode) {
  const int index = IndexOfAppFunction(FFunctions, ACode);
  return index >= 0 && FView->FocusRecord(index);
}

bool TUserPermissionGrid::EditPermission(const QString& ACode) {
  const QString code = ACode.isEmpty() ? FocusedFunctionCode() : ACode;
  const int index = IndexOfAppFunction(FFunctions, code);
  if (index < 0 || !Editable() || !Editor) return false;
  // Copied, so the function stays valid while the editor runs, even if FFunctions is replaced.
  const TAppFunction function = FFunctions[index];
  // The editor starts from what the row shows, which is the Shown result when Shown is set.
  TUserPermissions permissions = GridPermissions(function.Code);
  // A false return, such as a cancelled dialog, stores nothing.
  if (!Editor(function, permissions, NameText ? NameText().trimmed() : QString())) return false;
  // The returned set is normalised and masked before it is written, so no editor can store a right
  // that is not offered.
  SetPermissions(*FRights, function.Code, WithImpliedView(permissions) & function.Available);
  RedrawRow(index);
  FView->FocusRecord(index);
  UpdateButtons();
  if (Changed) Changed();
  return true;
}

void TUserPermissionGrid::SetPermission(const QString& ACode, TUserPermission APermission, bool AChecked) {
  const int index = IndexOfAppFunction(FFunctions, ACode);
  if (index < 0 || !Editable()) return;
  const TAppFunction& function = FFunctions[index];
  if (!function.Available.Contains(APermission)) return;
  // Applies the dialog's rule to the own rights from PermissionsOf, never to the Shown set. Focus
  // is not moved.
  SetPermissions(*FRights, function.Code,
                 TfrmUserPermission::Applied(PermissionsOf(*FRights, function.Code), function.Available, APermission,
                                             AChecked));
  RedrawRow(index);
  if (Changed) Changed();
}

void TUserPermissionGrid::GrantAll() {
  if (!Editable()) return;
  // One Refill and one Changed follow the whole loop, not one per function.
  for (const TAppFunction& function : FFunctions) SetPermissions(*FRights, function.Code, function.Available);
  Refill();
  if (Changed) Changed();
}

void TUserPermissionGrid::GrantViewOnly() {
  if (!Editable()) return;
  for (const TAppFunction& function : FFunctions)
    SetPermissions(*FRights, function.Code, TUserPermissions{upView} & function.Available);
  Refill();
  if (Changed) Changed();
}

void TUserPermissionGrid::ClearPermissions() {
  if (!Editable()) return;
  for (const TAppFunction& function : FFunctions) SetPermissions(*FRights, function.Code, {});
  Refill();
  if (Changed) Changed();
}

void TUserPermissionGrid::UpdateButtons() {
  const bool editable = Editable();
  // Edit needs a focused row; the bulk buttons need at least one function.
  FForm->SetControlEnabled(FEditButton, editable && FocusedGridRow(FView) >= 0);
  const bool bulk = editable && !FFunctions.isEmpty();
  for (QPushButton* button : {FAllButton, FViewOnlyButton, FClearButton}) FForm->SetControlEnabled(button, bulk);
}
