#pragma once
// Folder queries of the operating system: the common application data folder, program folders,
// writability of a folder, and the registry (absent here).
#include <QString>

// The machine's common application data folder. Linux has no folder every user may write, so the
// per-user form stands in: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share. Never
// the temporary folder. Returned without a trailing delimiter.
QString PlatformCommonAppDataFolder();

// The user's own cache of schema sets: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache,
// joined with "QEL Software" and "Schematy"; never the temporary folder, which other users share.
// On Windows %LOCALAPPDATA% (else the long form of the temporary folder) with the same two folders.
QString PlatformSchemaCacheFolder();

// Creates AFolder with its missing parents; a folder it creates is open to its owner only (0700).
// False with the system's text in AError when a folder cannot be created.
bool PlatformCreatePrivateFolder(const QString& AFolder, QString& AError);

// Whether AFolder, expanded to a full path, lies under a program folder: a non-empty value of
// "ProgramFiles", "ProgramW6432" or "ProgramFiles(x86)" (compared without regard to case), or
// /usr or /opt, where installed programs live here.
bool PlatformIsUnderProgramFiles(const QString& AFolder);

// True only when AFolder (trimmed) is not empty, exists, and a new file "~qel-zapis-{GUID}.tmp" can be
// created in it (create-new only); the file is removed at once. Any failure counts as not writable.
bool PlatformIsDirectoryWritable(const QString& AFolder);

enum TPlatformRegistryRoot { prrLocalMachine, prrCurrentUser };
enum TPlatformRegistryView { prv64, prv32 };

// Reads a string value of a registry key opened read-only. False when the key or value is missing or
// on any error; there is no registry here, so the answer is always false.
bool PlatformRegistryReadString(TPlatformRegistryRoot ARoot, TPlatformRegistryView AView, const QString& AKey,
                                const QString& AValueName, QString& AValue);
