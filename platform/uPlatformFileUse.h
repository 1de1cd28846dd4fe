#pragma once
// Whether a database file is in use. Linux has no exclusive sharing mode, so every SQLite connection of
// the data access holds a shared machine lock named after its file while it is open; a file is in use
// when that lock cannot be taken exclusively at once, or when SQLite's own exclusive lock on the file
// cannot be had (another program in a transaction). An idle connection of another program that does not
// take the machine lock cannot be seen.
#include <QString>

// The machine-lock name of a database file: "sqlite-" + SHA-256 (hex) of its canonical path (the
// absolute path for a file that does not exist).
QString PlatformDatabaseLockName(const QString& APath);
// Takes the shared lock of an open database file; TMachineLock::NoHandle when it cannot be had.
int PlatformHoldDatabaseFile(const QString& APath);
// True when the file exists and is in use as above. Both locks are given back at once.
bool PlatformIsFileInUse(const QString& APath);
