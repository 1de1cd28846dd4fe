#pragma once
// Operating-system queries: the program file, the computer and the OS user.
#include <QString>

// Full path of the running program file.
QString PlatformExeFileName();
// The computer name (the host name here).
QString PlatformComputerName();
// The OS login name of the user running the program.
QString PlatformOsUserName();
// "domain\user" where the OS has domains; the user alone here.
QString PlatformDomainUserName();
// Value of an environment variable, empty when unset.
QString PlatformEnv(const char* AName);
