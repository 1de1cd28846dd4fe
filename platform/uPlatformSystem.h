#pragma once
// Windows services, the time since the computer started and the common documents folder. Where the OS
// has no service control manager (here) every service query answers "unknown": nothing is waited for.
#include <QString>
#include <QtGlobal>

enum TPlatformServiceStatus { pssUnknown, pssStopped, pssStartPending, pssRunning, pssOther };

struct TPlatformServiceState {
  TPlatformServiceStatus Status = pssUnknown; // pssUnknown: the service could not be opened or asked
  bool AutoStart = false;                     // its configured start type is automatic start
};

// The state of a service by its name; never raises.
TPlatformServiceState PlatformQueryService(const QString& AServiceName);
// Milliseconds since the computer was started.
qint64 PlatformUptimeMs();
// The documents folder shared by the computer's users (Windows: the public documents folder); here the
// user's documents folder. Empty when the OS gives none. Without a trailing delimiter.
QString PlatformCommonDocumentsFolder();
