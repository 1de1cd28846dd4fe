/*
 * Queries the OS for a service's state, the time since boot and the shared documents folder, using
 * the Win32 API on Windows and POSIX or Qt calls elsewhere. Outside Windows the service query
 * returns the default-constructed state unchanged.
 */
#include "platform/uPlatformSystem.h"

#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shlobj.h>
#else
#include <time.h>
#endif

TPlatformServiceState PlatformQueryService(const QString& AServiceName) {
  TPlatformServiceState State;
#ifdef Q_OS_WIN
  SC_HANDLE Manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  // Any failure to open leaves State at its defaults, and each handle that was opened is closed
  // before returning.
  if (!Manager) return State;
  SC_HANDLE Service = OpenServiceW(Manager, reinterpret_cast<LPCWSTR>(AServiceName.utf16()),
                                   SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG);
  if (!Service) {
    CloseServiceHandle(Manager);
    return State;
  }
  SERVICE_STATUS Status{};
  if (QueryServiceStatus(Service, &Status)) {
    switch (Status.dwCurrentState) {
    case SERVICE_STOPPED: State.Status = pssStopped; break;
    case SERVICE_START_PENDING: State.Status = pssStartPending; break;
    case SERVICE_RUNNING: State.Status = pssRunning; break;
    default: State.Status = pssOther; break;
    }
  }
  DWORD Needed = 0;
  // This first call, made without a buffer, only learns the size needed and is expected to fail.
  QueryServiceConfigW(Service, nullptr, 0, &Needed);
  if (Needed > 0) {
    // The buffer holds the configuration struct together with the strings it points into, all in
    // one block of Needed bytes.
    QByteArray Buffer(static_cast<int>(Needed), '\0');
    auto* Config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(Buffer.data());
    if (QueryServiceConfigW(Service, Config, Needed, &Needed)) State.AutoStart = Config->dwStartType == SERVICE_AUTO_START;
  }
  CloseServiceHandle(Service);
  CloseServiceHandle(Manager);
#else
  Q_UNUSED(AServiceName);
#endif
  return State;
}

qint64 PlatformUptimeMs() {
#ifdef Q_OS_WIN
  return static_cast<qint64>(GetTickCount64());
#else
  timespec Now{};
  // CLOCK_BOOTTIME also counts time spent suspended; a failure gives 0. For example, 5 s and
  // 250000000 ns give 5250 ms.
  if (clock_gettime(CLOCK_BOOTTIME, &Now) != 0) return 0;
  return static_cast<qint64>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
#endif
}

QString PlatformCommonDocumentsFolder() {
#ifdef Q_OS_WIN
  PWSTR Path = nullptr;
  QString Folder;
  // KF_FLAG_DONT_VERIFY returns the path even when the folder does not exist; Path is freed on
  // every outcome, and CoTaskMemFree accepts null.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_PublicDocuments, KF_FLAG_DONT_VERIFY, nullptr, &Path)))
    Folder = QDir::fromNativeSeparators(QString::fromWCharArray(Path));
  CoTaskMemFree(Path);
  return Folder;
#else
  QString Folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  while (Folder.size() > 1 && Folder.endsWith(u'/')) Folder.chop(1);
  return Folder;
#endif
}
