/*
 * Declares the editor window for one role. It is built from a repository, the role and an edit
 * flag, and keeps its own copy of the role in FRole. Accessors expose its controls, grid and
 * permission editor, so callers can drive it without going through the modal Execute.
 */
#pragma once
// The editor of one role: name, description, activity and rights per program function, with the users
// holding the role shown below. Nothing is written except through Save.
#include "ui/uAppCodeForm.h"
#include "users/uUser.h"
#include "users/windows/uUserPermissionForm.h"

#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppMemo;
class TUserRepository;

using TRolePermissionEditor = TUserPermissionEditor;

class TfrmUserRole : public TAppCodeForm {
  Q_OBJECT
public:
  TfrmUserRole(QWidget* AOwner, TUserRepository* ARepository, const TUserRole& ARole, bool ACanEdit);
  ~TfrmUserRole() override;

  // Modal; ARole receives the stored role when the window saved it.
  static bool Execute(TUserRepository* ARepository, TUserRole& ARole, bool ACanEdit);

  TUserRole EditedRole() const;
  TUserPermissions GridPermissions(const QString& AFunctionCode) const;
  bool EditPermission(const QString& AFunctionCode);
  QString FocusedFunctionCode() const;
  void GrantAll();
  void GrantViewOnly();
  void ClearPermissions();
  bool Save();

  const TUserRole& Role() const { return FRole; }
  bool WasSaved() const { return FWasSaved; }
  bool CanEdit() const { return FCanEdit; }
  QLineEdit* NameEdit() const { return FNameEdit; }
  TAppMemo* DescriptionEdit() const { return FDescriptionEdit; }
  QCheckBox* ActiveCheck() const { return FActiveCheck; }
  TUserPermissionGrid* PermissionGrid() const { return FGrid; }
  TAppGridView* View() const;
  QPushButton* SaveButton() const { return FSaveButton; }
  QString UsersText() const;
  // Returned by value, so changing the returned editor leaves the form's own unchanged; use
  // SetPermissionEditor to replace it.
  TRolePermissionEditor PermissionEditor() const { return FPermissionEditor; }
  void SetPermissionEditor(TRolePermissionEditor AEditor) { FPermissionEditor = std::move(AEditor); }

protected:
  QWidget* InitialControl() override;
  void ThemeChanged() override;

private:
  TUserRepository* FRepository;
  // The form's own copy of the role passed to the constructor; Role() returns it.
  TUserRole FRole;
  bool FCanEdit;
  bool FWasSaved = false;
  TAppFunctions FFunctions;
  TFunctionPermissions FRights;
  QLineEdit* FNameEdit = nullptr;
  TAppMemo* FDescriptionEdit = nullptr;
  QCheckBox* FActiveCheck = nullptr;
  TUserPermissionGrid* FGrid = nullptr;
  TAppLabel* FUsersLabel = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  TRolePermissionEditor FPermissionEditor;
};
