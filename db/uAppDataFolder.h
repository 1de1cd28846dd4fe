#pragma once
// The program data folder. A portable copy keeps its data files beside the program file; an installed
// copy keeps them in the common data root, in a folder named after the program file.
// Every function taking a program file name accepts an empty name for the running program's own file;
// a given name is expanded to a full path. Folders come without a trailing delimiter. Nothing here
// raises: failures fall back as each function says. Safe to call from any thread.
#include <QString>
#include <QStringList>

// Folder of the program file.
QString AppExeDirectory(const QString& AExeFileName = QString());
// The program file's name without folder and extension.
QString AppExeBaseName(const QString& AExeFileName = QString());
// The common application data folder joined with "QEL Software".
QString AppCommonDataRoot();
// The installed data folder of a program file: the common data root joined with its base name.
QString AppCommonDataDirectory(const QString& AExeFileName = QString());
// Whether a copy whose program file lies in AFolder counts as installed. An empty AFolder stands for
// the running program, whose answer is decided once and kept for the life of the process.
bool IsInstalledCopy(const QString& AFolder = QString());
// Whether a new file can be created in the folder (a probe file, removed at once).
bool IsDirectoryWritable(const QString& AFolder);
// The data folder: AppCommonDataDirectory for an installed copy, else AppExeDirectory. Not created here.
QString AppDataDirectory(const QString& AExeFileName = QString());
// Where the data file is read and written. For an installed copy a file left beside the program is
// copied (never over an existing one) into the installed data folder on first use.
QString AppDataFilePath(const QString& ADataFileName, const QString& AExeFileName = QString());
// Full path of an existing data file (installed data folder first, then beside the program), or empty.
QString FindAppDataFile(const QString& ADataFileName, const QString& AExeFileName = QString());
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{id}_is1" for an Inno Setup application id.
QString InnoSetupUninstallKey(const QString& AAppId);
// Folders into which the Inno Setup installation with that id was installed; empty when none is found.
QStringList InnoSetupInstallFolders(const QString& AAppId);
