#pragma once
// The one session record of a run: the connections, the repositories, the chosen firm and the logged-in
// user. Owned by the entry routine, filled by start-up and emptied by shutdown (TVarentaApp); the main
// window keeps a copy. The objects it points to belong to the run, not to a copy of the record.
#include "db/uDbConnectionConfig.h"
#include "firms/uCompany.h"
#include "users/uUser.h"

#include <QString>

class TCompanyRepository;
class TdmDatabase;
class TProductRepository;
class TProgramParameters;
class TUserRepository;
class TUserSessionLock;
class TWmsRepository;
class TWmsTerminalRepository;
class TWmsTaskRepository;
class TWmsCountRepository;

struct TVarentaSession {
  TdmDatabase* Database = nullptr;        // the main connection module
  TUserRepository* Users = nullptr;       // users, roles, login
  TProgramParameters* Parameters = nullptr;
  TDbConnectionParams ConnectionParams;   // the profile connected at start-up
  TProductRepository* Products = nullptr; // catalogue and stock store
  TWmsRepository* Wms = nullptr;          // WMS structure and move ledger, built on Products
  TWmsCountRepository* Counts = nullptr;  // location counts, built on Wms
  TWmsTerminalRepository* Terminals = nullptr; // terminals, operators and sessions, on the main connection
  TWmsTaskRepository* Tasks = nullptr;    // WMS tasks, built on Wms
  TdmDatabase* StationDatabase = nullptr; // second connection holding the user lock (SQL Server only)
  TUserSessionLock* UserLock = nullptr;   // nullptr when its preparation failed
  TCompanyRepository* Companies = nullptr;
  TCompany Company;                       // the chosen firm; Id 0 when none
  TUser User;                             // the logged-in user; Id 0 before login
  QString ConfigFileName;                 // full path of the connection profiles file
  QString ConnectionName;                 // name of the connected profile
  QString ConnectionInfo;                 // description of the connected profile

  // No object is held and every text is empty (a zeroed record).
  bool IsEmpty() const;
};
