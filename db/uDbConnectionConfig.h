#pragma once
// Connection profiles and the profiles file.
#include <QString>

// One connection profile.
struct TDbConnectionParams {
  QString Name;
  QString Provider;        // "SQL Server", "SQLite", "SQL Server Compact", ...
  QString Server;          // "server\instance" for a named SQL Server instance; empty for files
  int Port = 0;            // 0: the provider's default
  QString Database;        // database name on a server, or the database file's path
  QString UserName;
  QString Password;
  QString SpecificOptions; // provider options, "name=value" lines ended by CR LF
  bool WindowsAuthentication = false;
};
