/*
 * Implements the modal window that edits one role's name, description, active flag and
 * per-function rights, and saves the role through a TUserRepository when one is given. The
 * constructor takes a normalised copy of the role and copies its rights into FRights, which the
 * embedded TUserPermissionGrid edits in place through a pointer. Save builds the role from the
 * controls and FRights via EditedRole, validates it, stores it and marks the form as saved.
 * Execute hands the role back only after that. With ACanEdit false, the edit controls and the save
 * button are disabled, the grid refuses edits and Save reports an error.
 */
#include "users/windows/uUserRoleForm.h"

#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "users/uUserRepository.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Passed to AddText as the name's length limit; the description limit is enforced by truncation in
// the handler below.
const int KMaxName = 100;
const int KMaxDescription = 500;
const QString KReadOnly = QStringLiteral("Tylko podgląd - role zmienia administrator.");

// Id 0 marks a role not yet stored.
QString RoleTitle(const TUserRole& ARole) {
  return ARole.Id != 0 ? QStringLiteral("Rola ") + ARole.Name : QStringLiteral("Nowa rola");
}

} // namespace

TfrmUserRole::TfrmUserRole(QWidget* AOwner, TUserRepository* ARepository, const TUserRole& ARole, bool ACanEdit)
    : TAppCodeForm(AOwner, RoleTitle(ARole.Normalized()), QString()), FRepository(ARepository),
      FRole(ARole.Normalized()), FCanEdit(ACanEdit) {
  setObjectName(QStringLiteral("frmUserRole"));
  SetRejectAsCancel();
  FRights = FRole.Permissions;
  FFunctions = AppFunctions();

  TAppLayoutGroup* role = AddGroup(Body(), QStringLiteral("Rola"), ldVertical);
  FNameEdit = AddText(role, QStringLiteral("Nazwa:"), KMaxName, 0);
  FNameEdit->setObjectName(QStringLiteral("edName"));
  FDescriptionEdit = AddMemo(role, QStringLiteral("Opis:"), 48);
  FDescriptionEdit->setObjectName(QStringLiteral("edDescription"));
  connect(FDescriptionEdit, &QPlainTextEdit::textChanged, this, [this] {
    // Text beyond KMaxDescription is cut off. The blocker stops setPlainText from re-entering this
    // handler, and the cursor is moved to the end because setPlainText resets it.
    const QString text = FDescriptionEdit->toPlainText();
    if (text.size() <= KMaxDescription) return;
    const QSignalBlocker blocker(FDescriptionEdit);
    FDescriptionEdit->setPlainText(text.left(KMaxDescription));
    FDescriptionEdit->moveCursor(QTextCursor::End);
  });
  FActiveCheck = AddCheck(role, QStringLiteral("Rola aktywna (nieaktywna nie daje uprawnień użytkownikom)"));
  FActiveCheck->setObjectName(QStringLiteral("chkActive"));

  TAppLayoutGroup* rights = AddGroup(Body(), QStringLiteral("Uprawnienia roli"), ldVertical);
  rights->SetAlignVert(avClient);
  TUserPermissionGridOptions options;
  options.KeyColumn = true;
  options.GroupWidth = 120;
  options.FunctionCaption = QStringLiteral("Funkcja");
  options.CheckWidth = 75;
  FGrid = new TUserPermissionGrid(this, rights, options);
  FGrid->CanEdit = [this] { return FCanEdit; };
  FGrid->NameText = [this] { return FNameEdit->text(); };
  FGrid->Editor = [this](const TAppFunction& AFunction, TUserPermissions& APermissions, const QString& AName) {
    // FPermissionEditor, when set, replaces the dialog; otherwise the dialog opens in role mode.
    if (FPermissionEditor) return FPermissionEditor(AFunction, APermissions, AName);
    return TfrmUserPermission::Execute(AFunction, APermissions, AName, true);
  };
  FGrid->Changed = [this] {
    // An edit clears an error status but leaves a non-error status, such as the read-only notice,
    // in place.
    if (StatusIsError()) ShowUserWindowStatus(*this, QString(), false);
  };
  AddLabel(rights, QStringLiteral("Podgląd udostępnia funkcję w menu. Uprawnienia roli sumują się z uprawnieniami nadanymi "
                                  "użytkownikowi i z innymi jego rolami."),
           true)
      ->setObjectName(QStringLiteral("lblRightsInfo"));
  FUsersLabel = AddLabel(Body(), QString(), true);
  FUsersLabel->setObjectName(QStringLiteral("lblUsers"));

  AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  FSaveButton->setObjectName(QStringLiteral("btnSave"));
  FCancelButton->setObjectName(QStringLiteral("btnCancel"));

  FNameEdit->setText(FRole.Name);
  FDescriptionEdit->setPlainText(FRole.Description);
  FActiveCheck->setChecked(FRole.IsActive);
  // An existing role with a repository lists its users and a new role gets a hint. An existing
  // role without a repository leaves the label empty.
  if (FRole.Id != 0 && FRepository) {
    const QString names = FRepository->RoleUserNames(FRole.Id);
    FUsersLabel->SetText(names.isEmpty() ? QStringLiteral("Rola nie jest przypisana żadnemu użytkownikowi.")
                                         : QStringLiteral("Rolę mają: ") + names + QStringLiteral("."));
  } else if (FRole.Id == 0) {
    FUsersLabel->SetText(QStringLiteral("Rolę przypiszesz użytkownikom w oknie użytkownika (zakładka „Role”)."));
  }
  for (QWidget* control : std::initializer_list<QWidget*>{FNameEdit, FDescriptionEdit, FActiveCheck, FSaveButton})
    SetControlEnabled(control, FCanEdit);
  if (!FCanEdit) ShowUserWindowStatus(*this, KReadOnly, false);
  // Load runs after CanEdit and the controls are set, so the button update at the end of the fill
  // sees the final edit state.
  FGrid->Load(&FRights, FFunctions);
  resize(TAppFont::Px(this, 780), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmUserRole::~TfrmUserRole() = default;

bool TfrmUserRole::Execute(TUserRepository* ARepository, TUserRole& ARole, bool ACanEdit) {
  TAppSetup::Initialize();
  TfrmUserRole form(nullptr, ARepository, ARole, ACanEdit);
  // The modal result is ignored; WasSaved alone decides what the caller receives.
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  ARole = form.Role();
  return true;
}

QWidget* TfrmUserRole::InitialControl() { return FNameEdit; }

void TfrmUserRole::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  ReapplyUserWindowStatus(*this);
}

TAppGridView* TfrmUserRole::View() const { return FGrid->View(); }

QString TfrmUserRole::UsersText() const { return FUsersLabel->text(); }

TUserRole TfrmUserRole::EditedRole() const {
  // Starts from FRole, so the Id and any fields not on the form are kept.
  TUserRole role = FRole;
  role.Name = FNameEdit->text();
  role.Description = FDescriptionEdit->toPlainText();
  role.IsActive = FActiveCheck->isChecked();
  role.Permissions = FRights;
  return role.Normalized();
}

TUserPermissions TfrmUserRole::GridPermissions(const QString& AFunctionCode) const {
  return FGrid->GridPermissions(AFunctionCode);
}

bool TfrmUserRole::EditPermission(const QString& AFunctionCode) { return FGrid->EditPermission(AFunctionCode); }
QString TfrmUserRole::FocusedFunctionCode() const { return FGrid->FocusedFunctionCode(); }
void TfrmUserRole::GrantAll() { FGrid->GrantAll(); }
void TfrmUserRole::GrantViewOnly() { FGrid->GrantViewOnly(); }
void TfrmUserRole::ClearPermissions() { FGrid->ClearPermissions(); }

bool TfrmUserRole::Save() {
  if (!FCanEdit) {
    ShowUserWindowStatus(*this, KReadOnly, true);
    return false;
  }
  TUserRole role = EditedRole();
  const QString fault = ValidateRole(role);
  if (!fault.isEmpty()) {
    ShowUserWindowStatus(*this, fault, true);
    // Focus goes to the name edit for every validation fault.
    FocusControl(FNameEdit);
    return false;
  }
  // Without a repository, the role is accepted only in memory.
  if (FRepository) {
    try {
      FRepository->SaveRole(role);
    } catch (const EUserError& E) {
      ShowUserWindowStatus(*this, E.Message(), true);
      return false;
    }
  }
  FRole = role;
  // The grid still points at FRights, so it reads the saved, normalised rights from this
  // assignment.
  FRights = FRole.Permissions;
  FWasSaved = true;
  // The title is recomputed from the saved role, so it changes only when the Id or the name
  // changed.
  SetTitle(RoleTitle(FRole), QString());
  setWindowTitle(RoleTitle(FRole));
  ShowUserWindowStatus(*this, QStringLiteral("Zapisano rolę."), false);
  return true;
}
