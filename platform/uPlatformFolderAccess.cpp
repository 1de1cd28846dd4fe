#include "platform/uPlatformFolderAccess.h"

std::function<bool(QChar)>& PlatformRemoteDriveQuery() {
  static std::function<bool(QChar)> query;
  return query;
}

bool PlatformIsRemoteDrive(QChar ADrive) {
  if (const auto& query = PlatformRemoteDriveQuery())
    return query(ADrive);
  return false; // no drive letters here
}

void PlatformAddFolderAccessRule(const QString& APath, const QString& ATrustee, bool AIsSid) {
  (void)APath;
  (void)ATrustee;
  (void)AIsSid; // no access lists here: the folder keeps its owner's permissions
}
