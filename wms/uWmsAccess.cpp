/*
 * Registers three WMS functions in the application's function registry and gathers a user's
 * display name and permissions on each into one TWmsAccess record. The Can predicates answer from
 * that record alone and never consult the user again.
 */
#include "wms/uWmsAccess.h"

void RegisterWmsFunctions(const QString& AGroup) {
  RegisterAppFunction(WmsSetupFunctionCode, QStringLiteral("Magazyn WMS - struktura magazynu, ustawienia, terminale"),
                      AGroup, StandardPermissions);
  RegisterAppFunction(WmsTasksFunctionCode,
                      QStringLiteral("Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania"), AGroup,
                      StandardPermissions);
  RegisterAppFunction(WmsTerminalFunctionCode, QStringLiteral("Magazyn WMS - praca na terminalu"), AGroup,
                      StandardPermissions);
}

TWmsAccess WmsAccessFor(const TUser& AUser) {
  // The initialiser follows the struct's field order: name, then setup, tasks and terminal
  // permissions. Swapping two codes here would give one area's rights to another.
  return {AUser.DisplayName(), AUser.FunctionPermissions(WmsSetupFunctionCode),
          AUser.FunctionPermissions(WmsTasksFunctionCode), AUser.FunctionPermissions(WmsTerminalFunctionCode)};
}

bool CanAddWmsSetup(const TWmsAccess& AAccess) { return AAccess.Setup.Contains(upAdd); }
bool CanEditWmsSetup(const TWmsAccess& AAccess) { return AAccess.Setup.Contains(upEdit); }
bool CanDeleteWmsSetup(const TWmsAccess& AAccess) { return AAccess.Setup.Contains(upDelete); }
bool CanAddWmsTasks(const TWmsAccess& AAccess) { return AAccess.Tasks.Contains(upAdd); }
bool CanEditWmsTasks(const TWmsAccess& AAccess) { return AAccess.Tasks.Contains(upEdit); }
bool CanDeleteWmsTasks(const TWmsAccess& AAccess) { return AAccess.Tasks.Contains(upDelete); }
// Print is the only right that either permission set grants. No predicate here reads Terminal.
bool CanPrintWms(const TWmsAccess& AAccess) { return AAccess.Setup.Contains(upPrint) || AAccess.Tasks.Contains(upPrint); }
