#pragma once
// The list of roles: named sets of rights an administrator gives to users. Adds, changes (through the
// role editor) and deletes roles and shows who holds each of them; only an active administrator may.
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"
#include "users/uUser.h"

#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class TUserRepository;

// Edits the role; true when it was stored, the record then holding the stored role.
using TUserRoleEditorFunc = std::function<bool(TUserRole& ARole)>;
using TUserRoleConfirmFunc = std::function<bool(const QString& AQuestion)>;

class TfrmUserRoles : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  TfrmUserRoles(QWidget* AOwner, TUserRepository* ARepository, const TUser& ACurrentUser);
  ~TfrmUserRoles() override;

  static void Execute(TUserRepository* ARepository, const TUser& ACurrentUser);

  bool CanManage() const;
  // 0: the focused role stays focused.
  void LoadRoles(int32_t ASelectId);
  int SelectedIndex() const;
  bool SelectRole(int32_t AId);
  bool AddRole();
  bool EditRole();
  bool DeleteRole();

  const TUserRoles& Roles() const { return FRoles; }
  TAppGridView* View() const { return FView; }
  QString SummaryText() const;
  QPushButton* AddButton() const { return FAddButton; }
  QPushButton* EditButton() const { return FEditButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  TUserRoleEditorFunc Editor() const { return FEditor; }
  void SetEditor(TUserRoleEditorFunc AEditor) { FEditor = std::move(AEditor); }
  TUserRoleConfirmFunc Confirm() const { return FConfirm; }
  void SetConfirm(TUserRoleConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }

  enum { colId, colName, colDescription, colActive, colFunctions, colUsers };

protected:
  QWidget* InitialControl() override;
  void ThemeChanged() override;

private:
  struct TRow {
    const TUserRole* Role;
    QString Users;
  };
  void UpdateButtons();

  TUserRepository* FRepository;
  TUser FCurrentUser;
  TUserRoles FRoles;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TRow>> FColumns;
  QPushButton* FAddButton = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  TAppLabel* FSummary = nullptr;
  TUserRoleEditorFunc FEditor;
  TUserRoleConfirmFunc FConfirm;
  bool FLoading = false;
};
