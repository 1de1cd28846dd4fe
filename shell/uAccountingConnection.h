#pragma once
// Finds the connection of the maker's accounting program Kontavio on this computer: its own encrypted
// profiles file, read with the installation's secret like this program's file, and its default profile.
#include "db/uDbConnectionConfig.h"

#include <QString>
#include <QStringList>

// Kontavio's program file and the application id of its installer.
inline const QString AccountingProgramFile = QStringLiteral("Kontavio.exe");
inline const QString AccountingInstallerId = QStringLiteral("{8F3C2A71-5D4E-4B9A-A6C1-3E7B0D2F9A10}");

// Appends an existing file once (full names compared without regard to case); ignores an empty name.
void AddCandidateFile(QStringList& AList, const QString& AFileName);
// Kontavio's profiles files that exist, in search order: a copy in this program's folder, the data
// folder of an installed Kontavio, then the folders its installer recorded.
QStringList AccountingConnectionFiles();
// The first candidate with a default profile; a candidate that cannot be read is logged and skipped.
bool FindAccountingConnection(TDbConnectionParams& AProfile, QString& AFileName);
bool AccountingConnectionProfile(TDbConnectionParams& AProfile);
