/*
 * Declares TfrmUser, a TAppCodeForm that holds the edited TUser next to separate members for
 * function rights, assigned global roles, firm access and per-firm roles, and the two-step state.
 * LoadUser puts a user into the form, and User() builds a new one back from the widgets. The
 * widgets sit on five tabs, each with its own private builder. Every widget but one and most
 * pieces of state have a public getter, so the window can be driven and inspected without a person
 * clicking. The configure callback, the two-step confirmation and the clock are plain
 * std::function values supplied from outside.
 */
#pragma once
// The administrator's editor of one program user: login and password, personal data, account status,
// own rights per function, roles in every firm, firms with their roles, and the administrator's side of
// two-step verification. "Zapisz" stores the user through the repository and closes the window only
// after a successful save; switching two-step verification off takes effect at once.
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"
#include "users/uTwoFactorStore.h"
#include "users/uUser.h"
#include "users/windows/uUserPermissionForm.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// Forward declarations keep the Qt widget headers out of this header. TfrmUser is declared ahead
// so that the callback alias below can name it before the class body.
class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppMemo;
class TUserRepository;
class TfrmUser;

using TUserFormConfigure = std::function<void(TfrmUser& AForm)>;
using TUserFormConfirm = std::function<bool(const QString& AQuestion)>;

// Most members come in pairs: a private field, and a public getter that returns it as it stands,
// whether it is a widget pointer or a state collection.
class TfrmUser : public TAppCodeForm {
  Q_OBJECT
public:
  explicit TfrmUser(QWidget* AOwner = nullptr);
  ~TfrmUser() override;

  // Modal: AUser receives the stored user when the window ended with a successful save.
  static bool Execute(TUser& AUser, TUserRepository* ARepository, const TUserFormConfigure& AConfigure);

  void LoadUser(const TUser& AUser);
  // The user assembled from the window (the password hashed through the cache).
  TUser User();
  bool Validate();
  bool Save();

  // These work on global roles. FRoles holds the role list and FRoleIds the ids assigned to the
  // user. RolePermissions reads one function code from the roles' side, while GridPermissions
  // reads the rights grid.
  void SetRoles(const TUserRoles& ARoles);
  void SetRoleAssigned(int32_t ARoleId, bool AAssigned);
  TUserPermissions RolePermissions(const QString& AFunctionCode) const;

  TUserPermissions GridPermissions(const QString& AFunctionCode) const;
  // SetPermission changes one right of one function. GrantAll, GrantViewOnly and ClearPermissions
  // act on every function of the grid at once.
  void SetPermission(const QString& AFunctionCode, TUserPermission APermission, bool AChecked);
  bool EditPermission(const QString& AFunctionCode);
  QString FocusedFunctionCode() const;
  void GrantAll();
  void GrantViewOnly();
  void ClearPermissions();

  // These work on firm access. The all-firms flag is stored apart from FCompanyIds, and the roles
  // of each firm are kept in FCompanyRoles.
  void SetAllCompanies(bool AValue);
  void SetCompanyAccess(int32_t ACompanyId, bool AAccess);
  bool HasCompanyAccess(int32_t ACompanyId) const;
  void SetCompanyRole(int32_t ACompanyId, int32_t ARoleId, bool AAssigned);
  bool ToggleFocusedCompany();
  int32_t FocusedCompanyId() const;
  void FocusCompany(int32_t ACompanyId);

  bool DisableTwoFactor();

  // This returns the form's own FUser directly, whereas User() assembles a fresh value on each
  // call.
  const TUser& EditedUser() const { return FUser; }
  const TUserCompanyInfos& Companies() const { return FCompanies; }
  void SetCompanies(const TUserCompanyInfos& ACompanies);
  bool AllCompanies() const { return FAllCompanies; }
  // Firm ids are held in the same id-set type that role ids use.
  const TUserRoleIds& CompanyIds() const { return FCompanyIds; }
  const TUserCompanyRoles& CompanyRoles() const { return FCompanyRoles; }
  const TUserRoles& Roles() const { return FRoles; }
  const TUserRoleIds& RoleIds() const { return FRoleIds; }
  TUserRepository* Repository() const { return FRepository; }
  void SetRepository(TUserRepository* ARepository) { FRepository = ARepository; }
  // This returns a copy of the std::function rather than a reference, unlike the collection
  // getters.
  TUserPermissionEditor PermissionEditor() const { return FPermissionEditor; }
  void SetPermissionEditor(TUserPermissionEditor AEditor) { FPermissionEditor = std::move(AEditor); }
  int32_t CurrentUserId() const { return FCurrentUserId; }
  void SetCurrentUserId(int32_t AId);
  const TTwoFactorState& TwoFactorState() const { return FTwoFactorState; }
  bool TwoFactorAvailable() const { return FTwoFactorAvailable; }
  TUserFormConfirm TwoFactorConfirm() const { return FTwoFactorConfirm; }
  void SetTwoFactorConfirm(TUserFormConfirm AConfirm) { FTwoFactorConfirm = std::move(AConfirm); }
  // Where the two-step store's clock comes from (tests); unset: the system's.
  void SetTwoFactorClock(std::function<QDateTime()> AClock) { FTwoFactorClock = std::move(AClock); }

  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppLayoutGroup* DataTab() const { return FDataTab; }
  TAppLayoutGroup* PermissionsTab() const { return FPermissionsTab; }
  TAppLayoutGroup* RolesTab() const { return FRolesTab; }
  TAppLayoutGroup* CompaniesTab() const { return FCompaniesTab; }
  TAppLayoutGroup* TwoFactorTab() const { return FTwoFactorTab; }
  QLineEdit* LoginEdit() const { return FLoginEdit; }
  QLineEdit* PasswordEdit() const { return FPasswordEdit; }
  QLineEdit* PasswordConfirmEdit() const { return FPasswordConfirmEdit; }
  QLineEdit* FullNameEdit() const { return FFullNameEdit; }
  QLineEdit* EmailEdit() const { return FEmailEdit; }
  QCheckBox* ActiveCheck() const { return FActiveCheck; }
  QCheckBox* AdminCheck() const { return FAdminCheck; }
  QCheckBox* MustChangeCheck() const { return FMustChangeCheck; }
  TAppMemo* NotesEdit() const { return FNotesEdit; }
  TAppLabel* PasswordHint() const { return FPasswordHint; }
  TAppLabel* CreatedLabel() const { return FCreatedLabel; }
  TAppLabel* ModifiedLabel() const { return FModifiedLabel; }
  TAppLabel* LastLoginLabel() const { return FLastLoginLabel; }
  TUserPermissionGrid* PermissionGrid() const { return FPermissionGrid; }
  TAppLabel* PermissionHint() const { return FPermissionHint; }
  TAppGridView* RolesView() const { return FRolesView; }
  TAppLabel* RolesHint() const { return FRolesHint; }
  QCheckBox* AllCompaniesCheck() const { return FAllCompaniesCheck; }
  TAppGridView* CompaniesView() const { return FCompaniesView; }
  QPushButton* CompanyAccessButton() const { return FCompanyAccessButton; }
  TAppLabel* CompanyRolesLabel() const { return FCompanyRolesLabel; }
  TAppGridView* CompanyRolesView() const { return FCompanyRolesView; }
  TAppLabel* CompaniesHint() const { return FCompaniesHint; }
  QCheckBox* RequireTwoFactorCheck() const { return FRequireCheck; }
  TAppLabel* TwoFactorStateLabel() const { return FTwoFactorStateLabel; }
  QPushButton* DisableTwoFactorButton() const { return FDisableTwoFactorButton; }
  QPushButton* SaveButton() const { return FSaveButton; }

  // Column positions of the firms grid.
  enum { fcId, fcAccess, fcName, fcIdentity, fcRoles };

protected:
  void ThemeChanged() override;

private:
  // There is one builder per tab. The tab groups they fill can be reached through the public
  // getters.
  void BuildDataTab();
  void BuildPermissionsTab();
  void BuildRolesTab();
  void BuildCompaniesTab();
  void BuildTwoFactorTab();
  void FillFields();
  void RefreshHeader();
  void RefreshInfo();
  void RefreshOwnAccountLock();
  void RefreshPermissions();
  void RefreshRoles();
  void RefreshCompanies();
  void RefreshCompanyRoles();
  void LoadTwoFactor();
  void EditorChange();
  void ShowStatus(const QString& AText, bool AIsError);
  void ClearError();
  void FocusField(TUserField AField);

  TUser FUser;
  TFunctionPermissions FRights;
  TAppFunctions FFunctions;
  // The form does not own this: it is a raw pointer that stays null until SetRepository sets it.
  TUserRepository* FRepository = nullptr;
  TUserPermissionEditor FPermissionEditor;
  int32_t FCurrentUserId = 0;
  bool FUpdating = false;
  // FCachedPassword and FCachedHash form the cache that User() hashes through, holding the last
  // plain password together with its hash.
  QString FCachedPassword;
  QString FCachedHash;
  TUserRoles FRoles;
  TUserRoleIds FRoleIds;
  TUserCompanyInfos FCompanies;
  // This starts true, so a form that has not been given firm data reports access to all firms.
  bool FAllCompanies = true;
  TUserRoleIds FCompanyIds;
  TUserCompanyRoles FCompanyRoles;
  // This starts false and is exposed read-only through TwoFactorAvailable().
  bool FTwoFactorAvailable = false;
  TTwoFactorState FTwoFactorState;
  TUserFormConfirm FTwoFactorConfirm;
  std::function<QDateTime()> FTwoFactorClock;

  // Widget pointers start null and the getters return them unchanged, so reading one before it is
  // assigned yields null.
  TAppLayoutGroup* FTabs = nullptr;
  TAppLayoutGroup* FDataTab = nullptr;
  TAppLayoutGroup* FPermissionsTab = nullptr;
  TAppLayoutGroup* FRolesTab = nullptr;
  TAppLayoutGroup* FCompaniesTab = nullptr;
  TAppLayoutGroup* FTwoFactorTab = nullptr;
  QLineEdit* FLoginEdit = nullptr;
  QLineEdit* FPasswordEdit = nullptr;
  QLineEdit* FPasswordConfirmEdit = nullptr;
  QLineEdit* FFullNameEdit = nullptr;
  QLineEdit* FEmailEdit = nullptr;
  QCheckBox* FActiveCheck = nullptr;
  QCheckBox* FAdminCheck = nullptr;
  QCheckBox* FMustChangeCheck = nullptr;
  TAppMemo* FNotesEdit = nullptr;
  TAppLabel* FPasswordHint = nullptr;
  TAppLabel* FCreatedLabel = nullptr;
  TAppLabel* FModifiedLabel = nullptr;
  TAppLabel* FLastLoginLabel = nullptr;
  TUserPermissionGrid* FPermissionGrid = nullptr;
  TAppLabel* FPermissionHint = nullptr;
  TAppGridView* FRolesView = nullptr;
  TAppLabel* FRolesHint = nullptr;
  QCheckBox* FAllCompaniesCheck = nullptr;
  TAppGridView* FCompaniesView = nullptr;
  // The firms grid's column set is owned through unique_ptr, unlike the raw widget pointers around
  // it, and is released together with the form.
  std::unique_ptr<TAppGridColumns<TUserCompanyInfo>> FCompanyColumns;
  QPushButton* FCompanyAccessButton = nullptr;
  TAppLabel* FCompanyRolesLabel = nullptr;
  TAppGridView* FCompanyRolesView = nullptr;
  TAppLabel* FCompaniesHint = nullptr;
  QCheckBox* FRequireCheck = nullptr;
  TAppLabel* FTwoFactorStateLabel = nullptr;
  QPushButton* FDisableTwoFactorButton = nullptr;
  QPushButton* FSaveButton = nullptr;
  // This is the only widget pointer with no public getter.
  QPushButton* FCancelButton = nullptr;
};
