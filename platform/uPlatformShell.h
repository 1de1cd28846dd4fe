#pragma once
// Starting a program file through the operating system's shell ("open" with arguments).
#include <QString>

// Asks the shell to open the file with the arguments, in the given working folder and a normal window;
// true when the program was started. Where the platform cannot start such a file (a Windows installer
// here), false: nothing is started.
bool PlatformShellOpen(const QString& AFile, const QString& AArguments, const QString& AWorkingFolder);

// True where the shell can start such a program file (Windows); false here, where nothing is started.
bool PlatformShellCanOpenPrograms();
