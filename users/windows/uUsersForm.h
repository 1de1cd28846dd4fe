#pragma once
// The administrator's list of program users with their rights summary, roles, firms and two-step state:
// adding, changing and deleting users (through the user editor), the roles window and, when the program
// holds a user session lock, the logged-in users. Only an active administrator can use it.
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"
#include "users/uTwoFactorStore.h"
#include "users/uUser.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPushButton;
class TAppGridSearch;
class TUserRepository;
class TUserSessionLock;

// Edits the user; true when he was stored, the record then holding the stored user.
using TUserEditorFunc = std::function<bool(TUser& AUser)>;
using TConfirmFunc = std::function<bool(const QString& AQuestion)>;

class TfrmUsers : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  explicit TfrmUsers(QWidget* AOwner = nullptr);
  ~TfrmUsers() override;

  // The window the main window opens as a tab: initialised with the repository and the current user,
  // offered every stored firm and, with a session lock, the logged-in users window. Freed again when
  // any of this raises.
  static TfrmUsers* Create(TUserRepository* ARepository, const TUser& ACurrentUser, const TUserCompanyInfos& ACompanies,
                           TUserSessionLock* ASessionLock);
  // Modal, without firms and without the logged-in users.
  static void Execute(TUserRepository* ARepository, const TUser& ACurrentUser);

  void Initialize(TUserRepository* ARepository, const TUser& ACurrentUser);
  bool CanManage() const;
  void LoadUsers(int32_t ASelectId);
  bool SelectUser(int32_t AId);
  int32_t SelectedUserId() const;
  static QString TwoFactorText(const TTwoFactorState& AState);
  bool AddUser();
  bool EditUser();
  bool DeleteUser();
  bool EditRoles();
  bool OpenSessions();

  const TUsers& Users() const { return FUsers; }
  const TUserRoles& Roles() const { return FRoles; }
  TAppGridView* View() const { return FView; }
  TAppGridSearch* Search() const { return FSearch; }
  QPushButton* AddButton() const { return FAddButton; }
  QPushButton* EditButton() const { return FEditButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  QPushButton* RolesButton() const { return FRolesButton; }
  QPushButton* SessionsButton() const { return FSessionsButton; }
  std::function<void()> RolesEditor() const { return FRolesEditor; }
  void SetRolesEditor(std::function<void()> AEditor) { FRolesEditor = std::move(AEditor); }
  std::function<void()> SessionsEditor() const { return FSessionsEditor; }
  void SetSessionsEditor(std::function<void()> AEditor);
  TUserEditorFunc Editor() const { return FEditor; }
  void SetEditor(TUserEditorFunc AEditor) { FEditor = std::move(AEditor); }
  TConfirmFunc Confirm() const { return FConfirm; }
  void SetConfirm(TConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TUserCompanyInfos& Companies() const { return FCompanies; }
  void SetCompanies(const TUserCompanyInfos& ACompanies);
  bool TwoFactorAvailable() const { return FTwoFactorAvailable; }

  enum { colId, colLogin, colFullName, colEmail, colAdmin, colActive, colLastLogin, colRoles, colCompanies, colTwoFactor };

protected:
  QWidget* InitialControl() override;
  void ThemeChanged() override;

private:
  struct TRow {
    const TUser* User;
    QString TwoFactor;
  };
  void LoadTwoFactorTexts();
  void FillGrid();
  void UpdateButtons();
  void ShowStatus(const QString& AText, bool AIsError);

  TUserRepository* FRepository = nullptr;
  TUser FCurrentUser;
  TUsers FUsers;
  TUserRoles FRoles;
  QStringList FTwoFactorTexts;
  bool FTwoFactorAvailable = false;
  TUserCompanyInfos FCompanies;
  TUserEditorFunc FEditor;
  TConfirmFunc FConfirm;
  std::function<void()> FRolesEditor;
  std::function<void()> FSessionsEditor;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TRow>> FColumns;
  TAppGridSearch* FSearch = nullptr;
  QPushButton* FAddButton = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FRolesButton = nullptr;
  QPushButton* FSessionsButton = nullptr;
  bool FLoading = false;
};
