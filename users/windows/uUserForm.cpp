/*
 * Edits one program user in a tabbed window (data, permissions, roles, companies, two-step
 * verification). LoadUser copies the user's rights, role ids, company ids and company roles into
 * working fields, and the grids and checks edit those fields rather than the TUser. User()
 * assembles a normalized TUser from the fields and controls, Validate checks it, and Save writes
 * it through the repository when one is set and then stores the two-step requirement separately.
 * Code that fills controls sets FUpdating, and the change handlers return at once while it is set.
 * Two-step data is read and written through a short-lived TUserTwoFactor on the repository's
 * connection.
 */
#include "users/windows/uUserForm.h"

#include "common/uFormat.h"
#include "db/uLogger.h"
#include "ui/uAppCheckList.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "users/uPasswordHash.h"
#include "users/uUserRepository.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <memory>

namespace {

// Maximum lengths handed to AddText; the notes limit is enforced by the notes textChanged handler
// instead.
const int KMaxLogin = 50;
const int KMaxPassword = 50;
const int KMaxText = 100;
const int KMaxNotes = 1000;
// Appended to the names of inactive roles in both role lists, so an inactive role still shows but
// reads as granting nothing.
const QString KInactiveRole = QStringLiteral(" (nieaktywna - nie daje uprawnień)");
const QString KOwnAccountHint =
    QStringLiteral("Nie możesz wyłączyć własnego konta ani odebrać sobie uprawnień administratora.");

// Prefers the message of the program's Exception type and falls back to what() read as UTF-8.
QString ErrorText(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

// An invalid QDateTime shows AEmpty instead: "-" for created and modified, "nigdy" for a user who
// has never logged in.
QString StampText(const QDateTime& AValue, const QString& AEmpty) {
  return AValue.isValid() ? AValue.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : AEmpty;
}

// The label starts empty and is filled later by the refresh methods; word wrap without eliding
// lets long hint texts wrap in full.
TAppLabel* AddHint(TAppCodeForm& AForm, TAppLayoutGroup* AParent, const char* AName) {
  TAppLabel* label = AForm.AddLabel(AParent, QString(), true);
  label->setObjectName(QString::fromLatin1(AName));
  label->SetElideMode(Qt::ElideNone);
  label->setWordWrap(true);
  return label;
}

// The editor's small lists are not grouped: no group-by box above them.
void HideGrouping(TAppGridView* AView) {
  AView->SetAllowGrouping(false);
  AView->SetGroupByBoxVisible(false);
}

} // namespace

// The tabs are built in the order they appear. LoadUser(TUser()) runs last because it touches
// controls from every tab; it leaves the window consistent for an empty user until a real one is
// loaded.
TfrmUser::TfrmUser(QWidget* AOwner) : TAppCodeForm(AOwner, QStringLiteral("(nowy użytkownik)"), QStringLiteral(" ")) {
  setObjectName(QStringLiteral("frmUser"));
  setWindowTitle(QStringLiteral("Użytkownik programu"));
  SetRejectAsCancel();
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("tabsUser"));
  FTabs->SetAlignVert(avClient);
  BuildDataTab();
  BuildPermissionsTab();
  BuildRolesTab();
  BuildCompaniesTab();
  BuildTwoFactorTab();
  AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  FSaveButton->setObjectName(QStringLiteral("btnSave"));
  FCancelButton->setObjectName(QStringLiteral("btnCancel"));
  LoadUser(TUser());
  resize(TAppFont::Px(this, 860), TAppFont::Px(this, 600));
  setMinimumSize(TAppFont::Px(this, 780), TAppFont::Px(this, 560));
  TAppScale::ScaleForm(this);
}

TfrmUser::~TfrmUser() = default;

// The repository is set before AConfigure, so the callback can use it, and LoadUser runs after it,
// so settings made there (current user id, clock, editors) are in place when roles and two-step
// state are read. AUser is overwritten only on OK.
bool TfrmUser::Execute(TUser& AUser, TUserRepository* ARepository, const TUserFormConfigure& AConfigure) {
  TAppSetup::Initialize();
  TfrmUser form(nullptr);
  form.SetRepository(ARepository);
  if (AConfigure) AConfigure(form);
  form.LoadUser(AUser);
  if (TAppModal::Execute(form) != mrOk) return false;
  // User() is rebuilt here; the password hash cache means a password already hashed during Save is
  // not hashed again.
  AUser = form.User();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmUser::BuildDataTab() {
  // Login and personal data go in the left column; status, information and notes go in the right
  // one, whose notes box takes the leftover height.
  FDataTab = AddGroup(FTabs, QStringLiteral("Dane użytkownika"), ldHorizontal);
  FDataTab->setObjectName(QStringLiteral("tabData"));
  TAppLayoutGroup* left = AddPanel(FDataTab, ldVertical);
  TAppLayoutGroup* right = AddPanel(FDataTab, ldVertical);
  right->SetAlignVert(avClient);
  TAppLayoutGroup* login = AddGroup(left, QStringLiteral("Logowanie"), ldVertical);
  FLoginEdit = AddText(login, QStringLiteral("Login:"), KMaxLogin, 0);
  FLoginEdit->setObjectName(QStringLiteral("edLogin"));
  FPasswordEdit = AddText(login, QStringLiteral("Hasło:"), KMaxPassword, 0);
  FPasswordEdit->setObjectName(QStringLiteral("edPassword"));
  FPasswordConfirmEdit = AddText(login, QStringLiteral("Powtórz hasło:"), KMaxPassword, 0);
  FPasswordConfirmEdit->setObjectName(QStringLiteral("edPasswordConfirm"));
  for (QLineEdit* edit : {FPasswordEdit, FPasswordConfirmEdit}) edit->setEchoMode(QLineEdit::Password);
  FPasswordHint = AddHint(*this, login, "lblPasswordHint");
  TAppLayoutGroup* personal = AddGroup(left, QStringLiteral("Dane osobowe"), ldVertical);
  FFullNameEdit = AddText(personal, QStringLiteral("Imię i nazwisko:"), KMaxText, 0);
  FFullNameEdit->setObjectName(QStringLiteral("edFullName"));
  FEmailEdit = AddText(personal, QStringLiteral("E-mail:"), KMaxText, 0);
  FEmailEdit->setObjectName(QStringLiteral("edEmail"));

  TAppLayoutGroup* status = AddGroup(right, QStringLiteral("Status konta"), ldVertical);
  FActiveCheck = AddCheck(status, QStringLiteral("Konto aktywne"));
  FActiveCheck->setObjectName(QStringLiteral("chkActive"));
  FAdminCheck = AddCheck(status, QStringLiteral("Administrator (wszystkie uprawnienia, zarządzanie użytkownikami)"));
  FAdminCheck->setObjectName(QStringLiteral("chkAdmin"));
  FMustChangeCheck = AddCheck(status, QStringLiteral("Zmiana hasła przy następnym logowaniu"));
  FMustChangeCheck->setObjectName(QStringLiteral("chkMustChange"));
  TAppLayoutGroup* info = AddGroup(right, QStringLiteral("Informacje"), ldVertical);
  FCreatedLabel = AddLabel(info, QString(), false);
  FCreatedLabel->setObjectName(QStringLiteral("lblCreated"));
  FModifiedLabel = AddLabel(info, QString(), false);
  FModifiedLabel->setObjectName(QStringLiteral("lblModified"));
  FLastLoginLabel = AddLabel(info, QString(), false);
  FLastLoginLabel->setObjectName(QStringLiteral("lblLastLogin"));
  TAppLayoutGroup* notes = AddGroup(right, QStringLiteral("Uwagi"), ldVertical);
  notes->SetAlignVert(avClient);
  FNotesEdit = AddMemo(notes, QString(), 80);
  FNotesEdit->setObjectName(QStringLiteral("edNotes"));
  FNotesEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (TAppLayoutItem* item = TAppLayoutItem::Of(FNotesEdit)) item->SetAlignVert(avClient);

  // These fields only change the header and clear an error. EditorChange itself returns while
  // FUpdating is set.
  for (QLineEdit* edit : {FLoginEdit, FPasswordEdit, FPasswordConfirmEdit, FFullNameEdit, FEmailEdit})
    connect(edit, &QLineEdit::textChanged, this, [this] { EditorChange(); });
  for (QCheckBox* check : {FActiveCheck, FMustChangeCheck})
    connect(check, &QCheckBox::toggled, this, [this] { EditorChange(); });
  // The admin check also redraws permissions and companies, because the grid then shows every
  // available permission and both hints change. It checks FUpdating itself because FillFields sets
  // it from code.
  connect(FAdminCheck, &QCheckBox::toggled, this, [this] {
    if (FUpdating) return;
    RefreshPermissions();
    RefreshCompanies();
    EditorChange();
  });
  // Text over KMaxNotes is cut back; the blocker keeps setPlainText from re-entering this handler.
  // Pasting 1200 characters keeps the first 1000, with the cursor at the end.
  connect(FNotesEdit, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = FNotesEdit->toPlainText();
    if (text.size() > KMaxNotes) {
      const QSignalBlocker blocker(FNotesEdit);
      FNotesEdit->setPlainText(text.left(KMaxNotes));
      FNotesEdit->moveCursor(QTextCursor::End);
    }
    EditorChange();
  });
}

void TfrmUser::BuildPermissionsTab() {
  FPermissionsTab = AddGroup(FTabs, QStringLiteral("Uprawnienia"), ldVertical);
  FPermissionsTab->setObjectName(QStringLiteral("tabPermissions"));
  TUserPermissionGridOptions options;
  options.RolesColumn = true;
  options.ButtonWidth = 150;
  FPermissionGrid = new TUserPermissionGrid(this, FPermissionsTab, options);
  // An admin's rights are not edited: the grid shows AFunction.Available for him, and FRights for
  // anyone else.
  FPermissionGrid->CanEdit = [this] { return !FAdminCheck->isChecked(); };
  FPermissionGrid->Shown = [this](const TAppFunction& AFunction) {
    return FAdminCheck->isChecked() ? AFunction.Available : PermissionsOf(FRights, AFunction.Code);
  };
  // An empty text means no assigned role grants anything on this function.
  FPermissionGrid->RolesText = [this](const TAppFunction& AFunction) {
    const TUserPermissions fromRoles = RolePermissions(AFunction.Code);
    return fromRoles.IsEmpty() ? QString() : PermissionsText(fromRoles);
  };
  FPermissionGrid->NameText = [this] { return FLoginEdit->text(); };
  // FPermissionEditor, when set, replaces the permission dialog.
  FPermissionGrid->Editor = [this](const TAppFunction& AFunction, TUserPermissions& APermissions, const QString& AName) {
    if (FPermissionEditor) return FPermissionEditor(AFunction, APermissions, AName);
    return TfrmUserPermission::Execute(AFunction, APermissions, AName, false);
  };
  FPermissionGrid->Changed = [this] { ClearError(); };
  FPermissionHint = AddHint(*this, FPermissionsTab, "lblPermissionHint");
}

void TfrmUser::BuildRolesTab() {
  FRolesTab = AddGroup(FTabs, QStringLiteral("Role"), ldVertical);
  FRolesTab->setObjectName(QStringLiteral("tabRoles"));
  // The check list's rows follow FRoles by index, as RefreshRoles fills them, so the handler maps
  // ARow straight to FRoles[ARow].
  TAppGrid* grid = AddGrid(FRolesTab, FRolesView, 220);
  grid->setObjectName(QStringLiteral("grdRoles"));
  FRolesView->setObjectName(QStringLiteral("tvRoles"));
  HideGrouping(FRolesView);
  TAppCheckList::Configure(FRolesView, QStringLiteral("Rola"));
  TAppCheckList::SetOnChange(FRolesView, [this](int ARow, bool AChecked) {
    if (FUpdating || ARow < 0 || ARow >= FRoles.size()) return;
    SetRoleAssigned(FRoles[ARow].Id, AChecked);
  });
  FRolesHint = AddHint(*this, FRolesTab, "lblRolesHint");
}

void TfrmUser::BuildCompaniesTab() {
  FCompaniesTab = AddGroup(FTabs, QStringLiteral("Firmy"), ldVertical);
  FCompaniesTab->setObjectName(QStringLiteral("tabCompanies"));
  FAllCompaniesCheck = AddCheck(FCompaniesTab, QStringLiteral("Dostęp do wszystkich firm (także dodanych później)"));
  FAllCompaniesCheck->setObjectName(QStringLiteral("chkAllCompanies"));
  // RefreshCompanies sets this check under a signal blocker, so only a user's click reaches
  // SetAllCompanies.
  connect(FAllCompaniesCheck, &QCheckBox::toggled, this, [this](bool AChecked) {
    if (!FUpdating) SetAllCompanies(AChecked);
  });
  TAppGrid* grid = AddGrid(FCompaniesTab, FCompaniesView, 150);
  grid->setObjectName(QStringLiteral("grdCompanies"));
  FCompaniesView->setObjectName(QStringLiteral("tvCompanies"));
  HideGrouping(FCompaniesView);
  FCompaniesView->SetColumnAutoWidth(true);
  using TFirm = TUserCompanyInfo;
  // The fcId key column lets LocateGridKey find a company again after a refill. The access and
  // roles columns are computed from the working fields on each fill.
  FCompanyColumns = std::make_unique<TAppGridColumns<TFirm>>();
  (*FCompanyColumns)
      .AddKey(fcId, [](const TFirm& C) { return QVariant(C.Id); })
      .Add(fcAccess, {.Caption = QStringLiteral("Dostęp"), .Type = gvBoolean, .Width = 60,
                      .Value = [this](const TFirm& C) { return QVariant(HasCompanyAccess(C.Id)); }})
      .Add(fcName, {.Caption = QStringLiteral("Firma"), .Width = 180,
                    .Value = [](const TFirm& C) { return QVariant(C.Name); }})
      .Add(fcIdentity, {.Caption = QStringLiteral("NIP / e-mail"), .Width = 140,
                        .Value = [](const TFirm& C) { return QVariant(C.Identity); }})
      .Add(fcRoles, {.Caption = QStringLiteral("Role w firmie"), .Width = 220,
                     .Value = [this](const TFirm& C) {
                       return QVariant(RoleListText(FRoles, RolesOfCompany(FCompanyRoles, C.Id)));
                     }});
  FCompanyColumns->Build(FCompaniesView);
  // Moving the focus redraws the role list of the newly focused company.
  connect(FCompaniesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FUpdating) RefreshCompanyRoles();
  });
  FCompaniesView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                          Qt::KeyboardModifiers) {
    // Only a left double click on a data row toggles access; returning true marks the click as
    // handled.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    ToggleFocusedCompany();
    return true;
  };
  FCompaniesView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    // Enter, Return or Space with no Shift, Ctrl or Alt toggles the focused company; any other key
    // returns false and falls through.
    if ((AKey != Qt::Key_Return && AKey != Qt::Key_Enter && AKey != Qt::Key_Space) ||
        (AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
      return false;
    ToggleFocusedCompany();
    return true;
  };
  FCompanyAccessButton =
      AddButton(FCompaniesTab, QStringLiteral("Dostęp tak / nie"), aiEdit, [this] { ToggleFocusedCompany(); }, 150);
  FCompanyAccessButton->setObjectName(QStringLiteral("btnCompanyAccess"));
  FCompanyRolesLabel = AddLabel(FCompaniesTab, QString(), false);
  FCompanyRolesLabel->setObjectName(QStringLiteral("lblCompanyRoles"));
  TAppGrid* roles = AddGrid(FCompaniesTab, FCompanyRolesView, 130);
  roles->setObjectName(QStringLiteral("grdCompanyRoles"));
  FCompanyRolesView->setObjectName(QStringLiteral("tvCompanyRoles"));
  HideGrouping(FCompanyRolesView);
  TAppCheckList::Configure(FCompanyRolesView, QStringLiteral("Rola w firmie"));
  // Rows again follow FRoles by index; the role is set for the company that has the focus.
  TAppCheckList::SetOnChange(FCompanyRolesView, [this](int ARow, bool AChecked) {
    if (FUpdating || ARow < 0 || ARow >= FRoles.size()) return;
    SetCompanyRole(FocusedCompanyId(), FRoles[ARow].Id, AChecked);
  });
  FCompaniesHint = AddHint(*this, FCompaniesTab, "lblCompaniesHint");
}

void TfrmUser::BuildTwoFactorTab() {
  FTwoFactorTab = AddGroup(FTabs, QStringLiteral("Logowanie dwuetapowe"), ldVertical);
  FTwoFactorTab->setObjectName(QStringLiteral("tabTwoFactor"));
  TAppLabel* info = AddHint(*this, FTwoFactorTab, "lblTwoFactorInfo");
  // Filled with TrustDays, the number of days a trusted computer is not asked for a code.
  info->SetText(Format(QStringLiteral("Po haśle program prosi o kod z aplikacji Google Authenticator na telefonie - "
                                      "najwyżej raz na %d dni na komputerze. Użytkownik włącza logowanie dwuetapowe "
                                      "sam (przycisk „Logowanie dwuetapowe” za „Zmień hasło”); administrator może je "
                                      "wymagać dla tego konta i wyłączyć je, np. po utracie telefonu."),
                       TUserTwoFactor::TrustDays));
  FRequireCheck = AddCheck(FTwoFactorTab, QStringLiteral("Wymagaj logowania dwuetapowego"));
  FRequireCheck->setObjectName(QStringLiteral("chkRequireTwoFactor"));
  FRequireCheck->setToolTip(Format(QStringLiteral("Przy następnym logowaniu użytkownik włączy logowanie dwuetapowe (kod "
                                                  "QR w aplikacji Google Authenticator), potem po haśle poda kod z "
                                                  "aplikacji - najwyżej raz na %d dni na komputerze"),
                                   TUserTwoFactor::TrustDays));
  FTwoFactorStateLabel = AddLabel(FTwoFactorTab, QString(), false);
  FTwoFactorStateLabel->setObjectName(QStringLiteral("lblTwoFactorState"));
  FDisableTwoFactorButton = AddButton(FTwoFactorTab, QStringLiteral("Wyłącz logowanie dwuetapowe"), aiNo,
                                      [this] { DisableTwoFactor(); }, 230);
  FDisableTwoFactorButton->setObjectName(QStringLiteral("btnDisableTwoFactor"));
  FDisableTwoFactorButton->setToolTip(QStringLiteral("Np. po utracie telefonu: kod z aplikacji, kody zapasowe i zaufane "
                                                     "komputery użytkownika zostaną usunięte od razu"));
  // Hidden until LoadTwoFactor finds the two-step tables.
  FTwoFactorTab->SetLayoutVisible(false);
}

// ---------------------------------------------------------------------------------------------------------
// Loading and the fields

void TfrmUser::LoadUser(const TUser& AUser) {
  // An empty CompanyIds list means access to all companies, and User() writes an empty list back
  // in that mode. The hash cache is cleared so a hash typed for the previous user cannot be
  // reused. Roles are reread only with a repository; otherwise those from SetRoles stay.
  FUser = AUser.Normalized();
  FRights = FUser.Permissions;
  FRoleIds = FUser.RoleIds;
  FAllCompanies = FUser.CompanyIds.isEmpty();
  FCompanyIds = FUser.CompanyIds;
  FCompanyRoles = FUser.CompanyRoles;
  FFunctions = AppFunctions();
  FCachedPassword.clear();
  FCachedHash.clear();
  if (FRepository) FRoles = FRepository->GetRoles(false);
  // Roles are in place before FillFields refreshes the permission grid, whose roles column reads
  // FRoles and FRoleIds.
  RefreshRoles();
  FillFields();
  RefreshCompanies();
  LoadTwoFactor();
  ShowStatus(QString(), false);
}

void TfrmUser::FillFields() {
  // Setting controls from code fires textChanged and toggled; FUpdating makes those handlers skip,
  // and the refreshes below run once instead.
  FUpdating = true;
  FLoginEdit->setText(FUser.Login);
  FFullNameEdit->setText(FUser.FullName);
  FEmailEdit->setText(FUser.Email);
  FPasswordEdit->clear();
  FPasswordConfirmEdit->clear();
  FActiveCheck->setChecked(FUser.IsActive);
  FAdminCheck->setChecked(FUser.IsAdmin);
  FMustChangeCheck->setChecked(FUser.MustChangePassword);
  FNotesEdit->setPlainText(FUser.Notes);
  FUpdating = false;
  // A user who already has a valid hash keeps it when the field is left empty; a new one is told
  // an empty password is allowed.
  FPasswordHint->SetText(FUser.HasValidPasswordHash()
                             ? QStringLiteral("Pozostaw puste, aby nie zmieniać hasła.")
                             : QStringLiteral("Hasło nowego użytkownika (może być puste). Program zapisuje tylko jego "
                                              "skrót (PBKDF2 z solą)."));
  // The grid gets a pointer to FRights, so its edits land in FRights directly.
  FPermissionGrid->Load(&FRights, FFunctions);
  RefreshPermissions();
  RefreshHeader();
  RefreshInfo();
  RefreshOwnAccountLock();
}

void TfrmUser::RefreshHeader() {
  // The title is the trimmed login or a placeholder. The subtitle joins name, admin and inactive
  // marks, e.g. "Jan Kowalski · administrator".
  const QString login = FLoginEdit->text().trimmed();
  QStringList parts;
  const QString name = CollapseSpaces(FFullNameEdit->text());
  if (!name.isEmpty()) parts << name;
  if (FAdminCheck->isChecked()) parts << QStringLiteral("administrator");
  if (!FActiveCheck->isChecked()) parts << QStringLiteral("konto nieaktywne");
  TitleText()->SetText(login.isEmpty() ? QStringLiteral("(nowy użytkownik)") : login);
  SubtitleText()->SetText(parts.join(QStringLiteral(" · ")));
}

void TfrmUser::RefreshInfo() {
  FCreatedLabel->SetText(QStringLiteral("Utworzono: ") + StampText(FUser.CreatedAt, QStringLiteral("-")));
  FModifiedLabel->SetText(QStringLiteral("Zmieniono: ") + StampText(FUser.ModifiedAt, QStringLiteral("-")));
  FLastLoginLabel->SetText(QStringLiteral("Ostatnie logowanie: ") + StampText(FUser.LastLoginAt, QStringLiteral("nigdy")));
}

void TfrmUser::SetCurrentUserId(int32_t AId) {
  FCurrentUserId = AId;
  RefreshOwnAccountLock();
}

void TfrmUser::RefreshOwnAccountLock() {
  // An id of 0 means the current user is not known, and nothing is locked. Otherwise, for his own
  // account the active and admin checks are disabled, so he cannot deactivate himself or drop his
  // admin rights.
  const bool own = FCurrentUserId != 0 && FCurrentUserId == FUser.Id;
  for (QCheckBox* check : {FActiveCheck, FAdminCheck}) {
    check->setEnabled(!own);
    check->setToolTip(own ? KOwnAccountHint : QString());
  }
}

void TfrmUser::EditorChange() {
  if (FUpdating) return;
  RefreshHeader();
  ClearError();
}

void TfrmUser::ShowStatus(const QString& AText, bool AIsError) { ShowUserWindowStatus(*this, AText, AIsError); }

void TfrmUser::ClearError() {
  // Only an error is cleared, so notices such as "Zapisano użytkownika." or the no-permissions
  // warning stay while editing.
  if (StatusIsError()) ShowStatus(QString(), false);
}

void TfrmUser::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  // Reapplies the status line's colours after the base class changed the theme.
  ReapplyUserWindowStatus(*this);
}

// ---------------------------------------------------------------------------------------------------------
// Permissions

void TfrmUser::RefreshPermissions() {
  // The grid is refilled first; the hint then explains the empty, admin or ordinary case.
  FPermissionGrid->Refill();
  if (FFunctions.isEmpty())
    FPermissionHint->SetText(QStringLiteral("Program nie zarejestrował funkcji, do których można nadawać uprawnienia."));
  else if (FAdminCheck->isChecked())
    FPermissionHint->SetText(
        QStringLiteral("Administrator ma wszystkie uprawnienia do wszystkich funkcji programu i zarządza użytkownikami."));
  else
    FPermissionHint->SetText(QStringLiteral("Podgląd udostępnia funkcję w menu. Uprawnienia funkcji zmienisz przyciskiem "
                                            "„Edytuj”, dwuklikiem lub klawiszem Enter na wierszu."));
}

// These methods hand over to the grid, which edits FRights through the pointer given in
// FillFields.
TUserPermissions TfrmUser::GridPermissions(const QString& AFunctionCode) const {
  return FPermissionGrid->GridPermissions(AFunctionCode);
}

void TfrmUser::SetPermission(const QString& AFunctionCode, TUserPermission APermission, bool AChecked) {
  FPermissionGrid->SetPermission(AFunctionCode, APermission, AChecked);
}

bool TfrmUser::EditPermission(const QString& AFunctionCode) { return FPermissionGrid->EditPermission(AFunctionCode); }

QString TfrmUser::FocusedFunctionCode() const { return FPermissionGrid->FocusedFunctionCode(); }

void TfrmUser::GrantAll() { FPermissionGrid->GrantAll(); }
void TfrmUser::GrantViewOnly() { FPermissionGrid->GrantViewOnly(); }
void TfrmUser::ClearPermissions() { FPermissionGrid->ClearPermissions(); }

// ---------------------------------------------------------------------------------------------------------
// Roles

void TfrmUser::SetRoles(const TUserRoles& ARoles) {
  // Permissions and companies are redrawn too, since the roles column and the company role list
  // show role data.
  FRoles = ARoles;
  RefreshRoles();
  RefreshPermissions();
  RefreshCompanies();
}

void TfrmUser::RefreshRoles() {
  // Each row reads "Name (inactive) - Description", and is checked when its id is in FRoleIds.
  // FUpdating keeps SetChecked from calling SetRoleAssigned.
  FUpdating = true;
  QStringList texts;
  for (const TUserRole& role : FRoles) {
    QString text = role.Name;
    if (!role.IsActive) text += KInactiveRole;
    if (!role.Description.isEmpty()) text += QStringLiteral(" - ") + role.Description;
    texts << text;
  }
  TAppCheckList::SetItems(FRolesView, texts);
  for (int i = 0; i < FRoles.size(); ++i) TAppCheckList::SetChecked(FRolesView, i, ContainsId(FRoleIds, FRoles[i].Id));
  FUpdating = false;
  FRolesHint->SetText(FRoles.isEmpty()
                          ? QStringLiteral("Brak ról. Role (nazwane zestawy uprawnień) utworzy administrator przyciskiem "
                                           "„Role...” na liście użytkowników.")
                          : QStringLiteral("Uprawnienia z zaznaczonych ról sumują się z uprawnieniami z zakładki "
                                           "„Uprawnienia” (kolumna „Z ról”). Role tworzy i zmienia administrator "
                                           "przyciskiem „Role...” na liście użytkowników."));
}

void TfrmUser::SetRoleAssigned(int32_t ARoleId, bool AAssigned) {
  // An id not in FRoles is ignored. Assigning twice adds the id once; removing drops every copy.
  const int index = IndexOfRole(FRoles, ARoleId);
  if (index < 0) return;
  if (AAssigned) {
    if (!ContainsId(FRoleIds, ARoleId)) FRoleIds.append(ARoleId);
  } else {
    FRoleIds.removeAll(ARoleId);
  }
  // The check is set only when it differs, under FUpdating, so this works both from a click and
  // from code without the change callback running again.
  if (TAppCheckList::IsChecked(FRolesView, index) != AAssigned) {
    FUpdating = true;
    TAppCheckList::SetChecked(FRolesView, index, AAssigned);
    FUpdating = false;
  }
  RefreshPermissions();
  ClearError();
}

TUserPermissions TfrmUser::RolePermissions(const QString& AFunctionCode) const {
  // The leading :: calls the free function rather than this member. The role permissions for the
  // code are cut down, by &, to those the function itself offers.
  return PermissionsOf(::RolePermissions(FRoles, FRoleIds), AFunctionCode) & AppFunctionPermissions(AFunctionCode);
}

// ---------------------------------------------------------------------------------------------------------
// Firms

void TfrmUser::SetCompanies(const TUserCompanyInfos& ACompanies) {
  FCompanies = ACompanies;
  RefreshCompanies();
}

bool TfrmUser::HasCompanyAccess(int32_t ACompanyId) const { return FAllCompanies || ContainsId(FCompanyIds, ACompanyId); }

int32_t TfrmUser::FocusedCompanyId() const {
  // Grid rows follow FCompanies by index. 0 stands for "no company" whenever nothing is focused or
  // the row is out of range.
  const int row = FocusedGridRow(FCompaniesView);
  return row >= 0 && row < FCompanies.size() ? FCompanies[row].Id : 0;
}

void TfrmUser::FocusCompany(int32_t ACompanyId) {
  LocateGridKey(FCompaniesView, ACompanyId, fcId);
  RefreshCompanyRoles();
}

void TfrmUser::RefreshCompanies() {
  // The tab is hidden when there are no companies. The focused id is taken before Fill and found
  // again by key; if it is missing or none was focused, row 0 gets the focus. For example, if
  // company 7 had the focus and is still listed, it keeps it.
  FCompaniesTab->SetLayoutVisible(!FCompanies.isEmpty());
  const int32_t focused = FocusedCompanyId();
  FUpdating = true;
  {
    // The blocker keeps setChecked from calling SetAllCompanies, which would call this method
    // again.
    const QSignalBlocker blocker(FAllCompaniesCheck);
    FAllCompaniesCheck->setChecked(FAllCompanies);
  }
  FCompanyColumns->Fill(FCompaniesView, FCompanies);
  if (!FCompanies.isEmpty() && (focused == 0 || !LocateGridKey(FCompaniesView, focused, fcId)))
    FCompaniesView->FocusRecord(0);
  FUpdating = false;
  RefreshCompanyRoles();
  if (FAdminCheck->isChecked())
    FCompaniesHint->SetText(QStringLiteral("Administrator ma dostęp do wszystkich firm i wszystkie uprawnienia - firmy i "
                                           "role w firmach mają znaczenie po odebraniu mu uprawnień administratora."));
  else if (FAllCompanies)
    FCompaniesHint->SetText(QStringLiteral("Użytkownik wybiera dowolną firmę. Role w firmie z fokusem sumują się w niej z "
                                           "rolami z zakładki „Role”."));
  else
    FCompaniesHint->SetText(QStringLiteral("Użytkownik wybiera tylko firmy z dostępem (przycisk „Dostęp tak / nie”, "
                                           "dwuklik, Enter). Role w firmie z fokusem sumują się w niej z rolami z "
                                           "zakładki „Role”."));
}

void TfrmUser::RefreshCompanyRoles() {
  // The list is rebuilt with every role each time; with no focused company, every check is off.
  const int32_t company = FocusedCompanyId();
  const int index = IndexOfCompany(FCompanies, company);
  FUpdating = true;
  QStringList texts;
  for (const TUserRole& role : FRoles) texts << (role.IsActive ? role.Name : role.Name + KInactiveRole);
  TAppCheckList::SetItems(FCompanyRolesView, texts);
  for (int i = 0; i < FRoles.size(); ++i)
    TAppCheckList::SetChecked(FCompanyRolesView, i,
                              company != 0 && ContainsCompanyRole(FCompanyRoles, company, FRoles[i].Id));
  FUpdating = false;
  // Roles can be set only for a company the user can open. The access button works only when
  // specific companies are chosen.
  TAppCheckList::SetEnabled(FCompanyRolesView, company != 0 && HasCompanyAccess(company));
  FCompanyRolesLabel->SetText(
      index < 0 ? QStringLiteral("Role w firmie:")
                : Format(QStringLiteral("Role w firmie %s (oprócz ról z zakładki „Role”):"), FCompanies[index].Name));
  SetControlEnabled(FCompanyAccessButton, company != 0 && !FAllCompanies);
}

void TfrmUser::SetAllCompanies(bool AValue) {
  FAllCompanies = AValue;
  RefreshCompanies();
  ClearError();
}

void TfrmUser::SetCompanyAccess(int32_t ACompanyId, bool AAccess) {
  // In all-companies mode, or for an unknown company, nothing changes.
  if (FAllCompanies || IndexOfCompany(FCompanies, ACompanyId) < 0) return;
  if (AAccess) {
    if (!ContainsId(FCompanyIds, ACompanyId)) FCompanyIds.append(ACompanyId);
  } else {
    FCompanyIds.removeAll(ACompanyId);
  }
  RefreshCompanies();
  ClearError();
}

bool TfrmUser::ToggleFocusedCompany() {
  // This is a plain notice, not an error: in all-companies mode there is nothing to toggle.
  if (FAllCompanies) {
    ShowStatus(QStringLiteral("Odznacz „Dostęp do wszystkich firm”, aby wybrać firmy użytkownika."), false);
    return false;
  }
  const int32_t company = FocusedCompanyId();
  if (company == 0) return false;
  SetCompanyAccess(company, !HasCompanyAccess(company));
  return true;
}

void TfrmUser::SetCompanyRole(int32_t ACompanyId, int32_t ARoleId, bool AAssigned) {
  // Both ids must be known. Afterwards the editor refocuses the same company, so its role list and
  // roles column show the change.
  if (IndexOfCompany(FCompanies, ACompanyId) < 0 || IndexOfRole(FRoles, ARoleId) < 0) return;
  ::SetCompanyRole(FCompanyRoles, ACompanyId, ARoleId, AAssigned);
  RefreshCompanies();
  FocusCompany(ACompanyId);
}

// ---------------------------------------------------------------------------------------------------------
// Two-step verification

void TfrmUser::LoadTwoFactor() {
  // The state is reset first, so a failure or a missing repository leaves the defaults. A new user
  // (Id 0) keeps the default state even when the tables exist.
  FTwoFactorAvailable = false;
  FTwoFactorState = TTwoFactorState();
  if (FRepository) {
    try {
      TUserTwoFactor store(&FRepository->Connection());
      store.SetClock(FTwoFactorClock);
      // Uses FTwoFactorClock, so a clock the caller set also governs this store.
      FTwoFactorAvailable = store.SchemaExists();
      if (FTwoFactorAvailable && FUser.Id > 0) FTwoFactorState = store.State(FUser.Id);
    } catch (const std::exception& E) {
      LogWarning(QStringLiteral("Nie odczytano logowania dwuetapowego użytkownika: ") + ErrorText(E));
      FTwoFactorAvailable = false;
      FTwoFactorState = TTwoFactorState();
    }
  }
  FTwoFactorTab->SetLayoutVisible(FTwoFactorAvailable);
  FRequireCheck->setChecked(FTwoFactorState.Required);
  FTwoFactorStateLabel->SetText(QStringLiteral("Stan: ") + FTwoFactorState.Text() + QStringLiteral("."));
  // Disabling is offered only while two-step verification is on.
  SetControlEnabled(FDisableTwoFactorButton, FTwoFactorState.Enabled);
}

bool TfrmUser::DisableTwoFactor() {
  // Returns false without a message when there is nothing to disable.
  if (!FTwoFactorAvailable || !FTwoFactorState.Enabled || !FRepository) return false;
  // The closing sentence follows the stored requirement or the check, since either one makes the
  // user set it up again at the next login.
  const QString closing = FTwoFactorState.Required || FRequireCheck->isChecked()
                              ? QStringLiteral(" Pole „Wymagaj logowania dwuetapowego” jest zaznaczone - przy następnym "
                                               "logowaniu użytkownik włączy je ponownie (nowy kod QR).")
                              : QStringLiteral(" Użytkownik zaloguje się samym hasłem.");
  const QString question = Format(QStringLiteral("Wyłączyć logowanie dwuetapowe użytkownika %s?%sNp. po utracie telefonu: "
                                                 "kod z aplikacji, kody zapasowe i zaufane komputery zostaną usunięte od "
                                                 "razu.%s"),
                                  FUser.Login, QStringLiteral("\n\n"), closing);
  // FTwoFactorConfirm, when set, replaces the confirmation dialog.
  const bool yes = FTwoFactorConfirm
                       ? FTwoFactorConfirm(question)
                       : TAppDialog::Confirm(question, QStringLiteral("Logowanie dwuetapowe"), false, QStringLiteral("Wyłącz"));
  if (!yes) return false;
  try {
    TUserTwoFactor store(&FRepository->Connection());
    store.SetClock(FTwoFactorClock);
    store.Disable(FUser.Id);
  } catch (const std::exception& E) {
    ShowStatus(QStringLiteral("Nie wyłączono logowania dwuetapowego: ") + ErrorText(E), true);
    return false;
  }
  LogInfoFmt(QStringLiteral("Administrator wyłączył logowanie dwuetapowe użytkownika %s."), FUser.Login);
  // LoadTwoFactor resets the check to the stored value; the check is restored so an unsaved change
  // survives, and Save still compares it with the reloaded state.
  const bool required = FRequireCheck->isChecked();
  LoadTwoFactor();
  FRequireCheck->setChecked(required);
  ShowStatus(Format(QStringLiteral("Wyłączono logowanie dwuetapowe użytkownika %s."), FUser.Login), false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Assembling, validation and saving

TUser TfrmUser::User() {
  // Starts from FUser, so fields the window does not edit, such as the id and timestamps, carry
  // over. RolePermissions is recomputed from the current roles.
  TUser user = FUser;
  user.Login = FLoginEdit->text();
  user.FullName = FFullNameEdit->text();
  user.Email = FEmailEdit->text();
  user.IsActive = FActiveCheck->isChecked();
  user.IsAdmin = FAdminCheck->isChecked();
  user.MustChangePassword = FMustChangeCheck->isChecked();
  user.Notes = FNotesEdit->toPlainText();
  user.Permissions = FRights;
  user.RoleIds = FRoleIds;
  user.RolePermissions = ::RolePermissions(FRoles, FRoleIds);
  // The all-companies mode is stored as an empty list, matching how LoadUser reads it.
  user.CompanyIds = FAllCompanies ? TUserRoleIds() : FCompanyIds;
  user.CompanyRoles = FCompanyRoles;
  // A stored user keeps his hash, whatever its form, while both fields are empty; only a new user without
  // a hash gets the hash of the empty password.
  const QString typed = FPasswordEdit->text();
  // A typed password is always hashed. With both fields empty, a stored user keeps FUser's hash,
  // but a new user without a valid hash gets the hash of "". The cache lets Validate and Save,
  // which both call User(), hash the same password only once.
  const bool hashTyped = !typed.isEmpty() || (FUser.Id == 0 && !FUser.HasValidPasswordHash());
  if (hashTyped) {
    if (FCachedHash.isEmpty() || FCachedPassword != typed) {
      FCachedHash = HashPassword(typed);
      FCachedPassword = typed;
    }
    user.PasswordHash = FCachedHash;
  }
  return user.Normalized();
}

bool TfrmUser::Validate() {
  // The checks run in order and the first failure wins: login format, login taken by another id,
  // password pair, the whole user, and then the companies.
  const TUser user = User();
  TUserValidationResult fault = ValidateLogin(user.Login);
  if (!fault.HasError() && FRepository && FRepository->LoginExists(user.Login, user.Id))
    fault = TUserValidationResult::Create(ufLogin, Format(QStringLiteral("Login \"%s\" ma już inny użytkownik."), user.Login));
  // The pair is skipped only when a valid hash exists and both fields are empty; typing only the
  // confirmation still gets checked.
  const bool keepPassword = FUser.HasValidPasswordHash() && FPasswordEdit->text().isEmpty() &&
                            FPasswordConfirmEdit->text().isEmpty();
  if (!fault.HasError() && !keepPassword)
    fault = ValidatePasswordPair(FPasswordEdit->text(), FPasswordConfirmEdit->text());
  if (!fault.HasError()) fault = ValidateUser(user);
  // Choosing specific companies and then unchecking all of them would leave the user with no
  // company.
  if (!fault.HasError() && !FAllCompanies && FCompanyIds.isEmpty())
    fault = TUserValidationResult::Create(ufCompanies, QStringLiteral("Zaznacz firmy, do których użytkownik ma dostęp, "
                                                                      "albo „Dostęp do wszystkich firm” (zakładka „Firmy”)."));
  if (fault.HasError()) {
    ShowStatus(fault.Message, true);
    FocusField(fault.Field);
    return false;
  }
  // This is only a warning: saving goes ahead for an active non-admin with no direct or role
  // permissions.
  if (user.IsActive && !user.IsAdmin && user.Permissions.isEmpty() && user.RolePermissions.isEmpty())
    ShowStatus(QStringLiteral("Użytkownik nie ma żadnych uprawnień - po zalogowaniu nie zobaczy funkcji programu."), false);
  else
    ShowStatus(QString(), false);
  return true;
}

void TfrmUser::FocusField(TUserField AField) {
  // Fields with no tab of their own fall back to the data tab.
  TAppLayoutGroup* tab = FDataTab;
  QWidget* control = nullptr;
  switch (AField) {
  case ufLogin: control = FLoginEdit; break;
  case ufPassword: control = FPasswordEdit; break;
  case ufPasswordConfirm: control = FPasswordConfirmEdit; break;
  case ufFullName: control = FFullNameEdit; break;
  case ufEmail: control = FEmailEdit; break;
  case ufNotes: control = FNotesEdit; break;
  case ufPermissions:
    tab = FPermissionsTab;
    control = FPermissionGrid->View();
    break;
  case ufCompanies:
    tab = FCompaniesTab;
    control = FCompaniesView;
    break;
  case ufNone: break;
  }
  // A hidden tab, such as companies when there are none, is not switched to; the control still
  // gets the focus.
  if (tab->LayoutVisible()) FTabs->Tabs()->setCurrentWidget(tab);
  if (control) FocusControl(control);
}

bool TfrmUser::Save() {
  if (!Validate()) return false;
  TUser user = User();
  // Without a repository only the window's own copy is updated. Only EUserError is shown here;
  // other exceptions pass to the caller.
  if (FRepository) {
    try {
      FRepository->Save(user);
    } catch (const EUserError& E) {
      ShowStatus(E.Message(), true);
      return false;
    }
  }
  // FUser becomes the saved user, so the password hint logic and later saves see its new hash.
  // Clearing the password fields under FUpdating keeps EditorChange from wiping the status.
  FUser = user;
  FRights = FUser.Permissions;
  FUpdating = true;
  FPasswordEdit->clear();
  FPasswordConfirmEdit->clear();
  FUpdating = false;
  FCachedPassword.clear();
  FCachedHash.clear();
  RefreshInfo();
  ShowStatus(QStringLiteral("Zapisano użytkownika."), false);
  // The requirement is written only when it changed and the user has a stored id. It is written
  // after the user, so a failure here leaves the user saved, reports the error and returns false.
  if (FTwoFactorAvailable && FRepository && FUser.Id > 0 && FRequireCheck->isChecked() != FTwoFactorState.Required) {
    const bool required = FRequireCheck->isChecked();
    try {
      TUserTwoFactor store(&FRepository->Connection());
      store.SetClock(FTwoFactorClock);
      store.SetRequired(FUser.Id, required);
    } catch (const std::exception& E) {
      ShowStatus(QStringLiteral("Zapisano użytkownika, ale nie zapisano wymagania logowania dwuetapowego: ") + ErrorText(E),
                 true);
      return false;
    }
    LogInfoFmt(QStringLiteral("Logowanie dwuetapowe użytkownika %s: %s (zmiana w oknie użytkownika)."), FUser.Login,
               required ? QStringLiteral("wymagane") : QStringLiteral("niewymagane"));
    // Reloading updates FTwoFactorState.Required, so saving again does not write the requirement a
    // second time.
    LoadTwoFactor();
  }
  return true;
}
