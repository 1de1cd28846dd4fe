#pragma once
// The one list of the program's migration modules, in the order the engine applies them. The owning
// libraries sit above db/, so start-up (and a test) hands in their registration routines by module
// name; this unit calls them in the fixed order. No module registers itself.
//
// Start-up:
//   TMigrationModuleRoutines Routines;
//   Routines.Firmy = RegisterCompanyMigrations;
//   ...
//   RegisterAllMigrationModules(Routines);
#include <functional>

// Registers one module's steps with TDbMigrator::Global(); a second call must do nothing.
using TMigrationRegistration = std::function<void()>;

// One routine per module, named after the module. An empty routine is skipped (the module is not
// part of the program, or not of the test).
struct TMigrationModuleRoutines {
  // 1 "Log": db/, registered by the engine itself
  TMigrationRegistration Uzytkownicy;      // 2 users/
  TMigrationRegistration Firmy;            // 3 firms/ (RegisterCompanyMigrations)
  TMigrationRegistration UzytkownicySesje; // 4 users/ (sessions)
  // 5 "ParametryProgramu": db/, registered here
  TMigrationRegistration Towary;            // 6 stock/
  TMigrationRegistration Wms;               // 7 wms/
  TMigrationRegistration WmsSpis;           // 8 wms_tasks/ (location counts)
  TMigrationRegistration WmsTerminal;       // 9 wms/ (terminals)
  TMigrationRegistration WmsZadania;        // 10 wms_tasks/
  TMigrationRegistration WmsKody;           // 11 wms/ (product marking)
  TMigrationRegistration Wiadomosci;        // 12 service/ (messages)
  TMigrationRegistration PytaniaOdpowiedzi; // 13 service/ (answers)
  TMigrationRegistration Pytania;           // 14 service/ (questions)
  TMigrationRegistration Schematy;          // 15 jpk/ (XML schemas)
};

// Registers "Log", then every given routine and "ParametryProgramu" in the program's module order,
// all with TDbMigrator::Global(). Calling it again registers nothing new.
void RegisterAllMigrationModules(const TMigrationModuleRoutines& ARoutines);
