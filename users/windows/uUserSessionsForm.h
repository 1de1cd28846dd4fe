#pragma once
// Who works in the program, on which computer and since when, refreshed every 5 seconds, and the
// administrator's request that another user's program log out (the other program ends its session
// itself when it next polls its lock).
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"
#include "users/uUser.h"
#include "users/uUserSessionLock.h"

#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class QTimer;

using TUserSessionsConfirm = std::function<bool(const QString& AQuestion)>;

class TfrmUserSessions : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;
  static constexpr int RefreshMs = 5000;

  TfrmUserSessions(QWidget* AOwner, TUserSessionLock* ALock, const TUser& ACurrentUser);
  ~TfrmUserSessions() override;

  static void Execute(TUserSessionLock* ALock, const TUser& ACurrentUser);

  bool CanManage() const;
  void LoadSessions();
  int SelectedIndex() const;
  bool SelectUser(int32_t AUserId);
  bool LogoutSelected();

  const TUserSessionEntries& Sessions() const { return FSessions; }
  TAppGridView* View() const { return FView; }
  QString SummaryText() const;
  QPushButton* RefreshButton() const { return FRefreshButton; }
  QPushButton* LogoutButton() const { return FLogoutButton; }
  // The refresh timer; tests fire it with timeout().
  QTimer* Timer() const { return FTimer; }
  TUserSessionsConfirm Confirm() const { return FConfirm; }
  void SetConfirm(TUserSessionsConfirm AConfirm) { FConfirm = std::move(AConfirm); }

  enum { colId, colUser, colLogin, colComputer, colStarted, colState };

protected:
  QWidget* InitialControl() override;
  void ThemeChanged() override;

private:
  void UpdateButtons();

  TUserSessionLock* FLock;
  TUser FCurrentUser;
  TUserSessionEntries FSessions;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TUserSessionEntry>> FColumns;
  QPushButton* FRefreshButton = nullptr;
  QPushButton* FLogoutButton = nullptr;
  TAppLabel* FSummary = nullptr;
  QTimer* FTimer = nullptr;
  TUserSessionsConfirm FConfirm;
  bool FLoading = false;
};
