/*
 * Keeps the root, the current login, the ribbon, the menu permissions and the link in one
 * function-local static, which every static TUserWorkspace routine shares. Initialize first
 * finalizes, then holds the ribbon and menu permissions in QPointers and creates a link object
 * that forgets both when either is destroyed. SetUser saves the previous user's ribbon tab,
 * rebinds the per-user settings and pins, and restores the new user's tab by its caption.
 */
#include "users/windows/uUserWorkspace.h"

#include "db/uLogger.h"
#include "platform/uDbConnection.h"
#include "ui/uAppMdiPins.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppUserSettings.h"
#include "users/windows/uMenuPermissions.h"

#include <QPointer>
#include <memory>

namespace {

struct TUserWorkspaceState {
  QString Root;
  QString User;
  QPointer<TAppRibbon> Ribbon;
  QPointer<TMenuPermissions> MenuPermissions;
  TUserWorkspaceLink* Link = nullptr;
};

TUserWorkspaceState& State() {
  static TUserWorkspaceState Value;
  return Value;
}

// Either going leaves nothing to save or restore the tab with.
void ForgetRibbon() {
  State().Ribbon = nullptr;
  State().MenuPermissions = nullptr;
}

}  // namespace

TUserWorkspaceLink::TUserWorkspaceLink(QObject* AOwner) : QObject(AOwner) {}

TUserWorkspaceLink::~TUserWorkspaceLink() {
  // A link that a newer Initialize has already replaced must not clear the newer state.
  if (State().Link != this)
    return;
  State().Link = nullptr;
  ForgetRibbon();
}

void TUserWorkspace::Initialize(TAppBarManager* ABarManager, TAppRibbon* ARibbon, TMenuPermissions* AMenuPermissions,
                                const QString& ARoot) {
  Finalize();
  TUserWorkspaceState& S = State();
  S.Root = ARoot;
  S.Ribbon = ARibbon;
  S.MenuPermissions = AMenuPermissions;
  // When neither object has a parent, the link has no owner and is deleted only by Finalize.
  QObject* Owner = ARibbon ? ARibbon->parent() : nullptr;
  if (!Owner && AMenuPermissions)
    Owner = AMenuPermissions->parent();
  S.Link = new TUserWorkspaceLink(Owner);
  if (ARibbon)
    QObject::connect(ARibbon, &QObject::destroyed, S.Link, [] { ForgetRibbon(); });
  if (AMenuPermissions)
    QObject::connect(AMenuPermissions, &QObject::destroyed, S.Link, [] { ForgetRibbon(); });
  if (ABarManager)
    TAppMdiPins::Initialize(ABarManager, ARoot);
}

void TUserWorkspace::SetUser(TDbConnection* AConnection, const TUser& AUser) {
  TUserWorkspaceState& S = State();
  if (S.Root.isEmpty())
    return;
  // An Id of 0 counts as nobody, whatever the login field holds.
  const QString Login = AUser.Id != 0 ? AUser.Login : QString();
  const bool Changed = Login != S.User;
  if (Changed && !S.User.isEmpty())
    SaveChosenTab();  // the previous user's settings are still current
  std::shared_ptr<IAppUserSettingsStore> Store;
  // Without a connected connection, the user gets a null settings store.
  if (!Login.isEmpty() && AConnection && AConnection->Connected())
    Store = std::make_shared<TUserSettingsStore>(AConnection, AUser.Id);
  TAppUserSettings::SetUser(Login, Store);
  S.User = Login;
  TAppMdiPins::SetUser(Login);
  // Restores only on an actual change, so calling SetUser again with the same user keeps the tab
  // now on screen.
  if (Changed && !Login.isEmpty())
    RestoreChosenTab();
}

void TUserWorkspace::Finalize() {
  TUserWorkspaceState& S = State();
  if (!S.User.isEmpty())
    SaveChosenTab();
  TAppMdiPins::Finalize();
  TAppUserSettings::Clear();
  // Cleared before the delete, so the link's destructor sees that it is no longer current and does
  // nothing.
  TUserWorkspaceLink* Link = S.Link;
  S.Link = nullptr;
  delete Link;
  ForgetRibbon();
  S.Root.clear();
  S.User.clear();
}

QString TUserWorkspace::Root() { return State().Root; }
QString TUserWorkspace::User() { return State().User; }
TAppRibbon* TUserWorkspace::Ribbon() { return State().Ribbon; }
TMenuPermissions* TUserWorkspace::MenuPermissions() { return State().MenuPermissions; }
TUserWorkspaceLink* TUserWorkspace::Link() { return State().Link; }

QString TUserWorkspace::TabSettingKey() { return State().Root + QStringLiteral("\\Zakladka wstazki"); }

// A tab that cannot be written is not worth a failed change of user or a broken shutdown: it is logged.
void TUserWorkspace::SaveChosenTab() {
  TUserWorkspaceState& S = State();
  if (!S.Ribbon || !S.MenuPermissions)
    return;
  const TAppRibbonTab* Tab = S.MenuPermissions->ChosenTab(S.Ribbon);
  if (!Tab || Tab->Caption().isEmpty())
    return;
  try {
    TAppUserSettings::WriteString(TabSettingKey(), Tab->Caption());
  } catch (const Exception& E) {
    LogErrorFmt(QStringLiteral("Nie zapisano zakładki wstążki użytkownika %s: %s"), S.User, E.Message());
  }
}

void TUserWorkspace::RestoreChosenTab() {
  TUserWorkspaceState& S = State();
  if (!S.Ribbon || !S.MenuPermissions)
    return;
  const QString Caption = TAppUserSettings::ReadString(TabSettingKey(), QString());
  if (Caption.isEmpty())
    return;
  // The first tab whose caption matches, ignoring case, is chosen; a stored caption that matches
  // no tab leaves the current choice as it is.
  for (int I = 0; I < S.Ribbon->TabCount(); ++I)
    if (TAppRibbonTab* Tab = S.Ribbon->Tab(I); Tab->Caption().compare(Caption, Qt::CaseInsensitive) == 0) {
      S.MenuPermissions->SetChosenTab(S.Ribbon, Tab);
      return;
    }
}
