#pragma once
// The user's workspace in the main window: binds the per-user settings to the logged-in user, installs
// and switches the pinned windows, and saves and restores the ribbon tab the user last chose (the
// caption under <root>\Zakladka wstazki of the per-user settings).
//
// Static routines over process-wide state, called by the main window: Initialize when it is made,
// SetUser at every change of the logged-in user, Finalize first when it goes. User-interface thread only.
#include "users/uUser.h"

#include <QObject>
#include <QString>

class TAppBarManager;
class TAppRibbon;
class TDbConnection;
class TMenuPermissions;

// Hears the destruction of the ribbon and the menu permissions, so that the workspace forgets them;
// owned by the ribbon's owner, else by the menu permissions' owner (by the workspace when neither has
// one). When it goes, the workspace forgets it, the ribbon and the menu permissions.
class TUserWorkspaceLink : public QObject {
  Q_OBJECT
public:
  explicit TUserWorkspaceLink(QObject* AOwner);
  ~TUserWorkspaceLink() override;
};

class TUserWorkspace {
public:
  // Finalize, then remember the root ("Varenta"), the ribbon and the menu permissions, and install the
  // pinned windows on the bar manager when one is given.
  static void Initialize(TAppBarManager* ABarManager, TAppRibbon* ARibbon, TMenuPermissions* AMenuPermissions,
                         const QString& ARoot);
  // The user shown by the main window (an empty record: nobody), with the program's connection when its
  // database is ready (none otherwise). Saves the previous user's tab, switches the settings and pins,
  // and restores the new user's tab. Nothing before Initialize.
  static void SetUser(TDbConnection* AConnection, const TUser& AUser);
  // Saves the last user's tab, removes the pins, clears the per-user settings and forgets everything.
  static void Finalize();

  static QString Root();
  static QString User();
  static TAppRibbon* Ribbon();
  static TMenuPermissions* MenuPermissions();
  static TUserWorkspaceLink* Link();
  // root + "\Zakladka wstazki".
  static QString TabSettingKey();

private:
  friend class TUserWorkspaceLink;
  static void SaveChosenTab();
  static void RestoreChosenTab();
};
