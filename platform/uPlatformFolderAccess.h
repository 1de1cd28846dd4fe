#pragma once
// Remote drives and folder access lists. This platform has no drive letters and no access lists: the
// system reports no drive as remote, and an added grant changes nothing (folders keep the permissions
// of their owner), which callers take as no failure.
#include <QChar>
#include <QString>

#include <functional>

// Replaces the system's remote-drive query (tests); an empty function puts the system's back.
std::function<bool(QChar ADrive)>& PlatformRemoteDriveQuery();
// Whether the drive letter names a remote (network) drive.
bool PlatformIsRemoteDrive(QChar ADrive);
// Adds to the folder's access list one grant of the Modify rights, inherited by subfolders and files,
// for a trustee given by name or by SID text. Raises EInOutError when the system refuses.
void PlatformAddFolderAccessRule(const QString& APath, const QString& ATrustee, bool AIsSid);
