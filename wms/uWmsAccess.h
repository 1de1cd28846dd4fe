#pragma once
// The WMS's rights-bearing program functions and the logged-in user's access to them.
#include "users/uUser.h"

#include <QString>

// Function codes and the group the start-up registers them in.
inline const QString WmsSetupFunctionCode = QStringLiteral("WMS_SETUP");
inline const QString WmsTasksFunctionCode = QStringLiteral("WMS_TASKS");
inline const QString WmsTerminalFunctionCode = QStringLiteral("WMS_TERMINAL");
inline const QString WmsFunctionsGroup = QStringLiteral("Magazyn WMS");

struct TWmsAccess {
  QString UserName;          // the user's display name, written into audit columns
  TUserPermissions Setup;    // on "WMS_SETUP"
  TUserPermissions Tasks;    // on "WMS_TASKS"
  TUserPermissions Terminal; // on "WMS_TERMINAL"
};

// Enters "WMS_SETUP", "WMS_TASKS" and "WMS_TERMINAL" in the function registry, in AGroup, each offering
// view, add, edit, delete and print. Passes on what the registry raises.
void RegisterWmsFunctions(const QString& AGroup);
TWmsAccess WmsAccessFor(const TUser& AUser);

bool CanAddWmsSetup(const TWmsAccess& AAccess);
bool CanEditWmsSetup(const TWmsAccess& AAccess);
bool CanDeleteWmsSetup(const TWmsAccess& AAccess);
bool CanAddWmsTasks(const TWmsAccess& AAccess);
bool CanEditWmsTasks(const TWmsAccess& AAccess);
bool CanDeleteWmsTasks(const TWmsAccess& AAccess);
// Print on the structure or on the tasks.
bool CanPrintWms(const TWmsAccess& AAccess);
