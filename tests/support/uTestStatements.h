#pragma once
// Statements of one dialect without a database: a connection that is never opened, and the golden files
// the statements are compared with.
#include "platform/uDbConnection.h"

#include <QStringList>

// A connection that is never opened (AOptions: its provider options); it lives as long as the test program.
TDbConnection* UnconnectedTestDatabase(const char* AProvider, const char* AOptions = "");

// The lines of the golden file AName in AFolder, blank lines dropped; a file that cannot be read fails the test.
QStringList GoldenLines(const char* AFolder, const char* AName);
