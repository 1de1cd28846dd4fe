/*
 * Registers every migration module with the global migrator in one fixed order: the two db/
 * modules directly, the rest through routines handed in by start-up, skipping any left empty.
 */
#include "db/uMigrationModules.h"

#include "db/uDbMigrations.h"
#include "db/uProgramParameters.h"

namespace {

// An empty routine stands for a module outside this program or test, so it is skipped.
void Call(const TMigrationRegistration& ARoutine) {
  if (ARoutine) ARoutine();
}

} // namespace

void RegisterAllMigrationModules(const TMigrationModuleRoutines& ARoutines) {
  RegisterLogMigrations(TDbMigrator::Global()); // "Log"
  Call(ARoutines.Uzytkownicy);
  Call(ARoutines.Firmy);
  Call(ARoutines.UzytkownicySesje);
  RegisterProgramParameterMigrations(); // "ParametryProgramu"
  Call(ARoutines.Towary);
  Call(ARoutines.Wms);
  Call(ARoutines.WmsSpis);
  Call(ARoutines.WmsTerminal);
  Call(ARoutines.WmsZadania);
  Call(ARoutines.WmsKody);
  Call(ARoutines.Wiadomosci);
  Call(ARoutines.PytaniaOdpowiedzi);
  Call(ARoutines.Pytania);
  Call(ARoutines.Schematy);
}
