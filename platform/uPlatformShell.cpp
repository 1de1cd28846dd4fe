/*
 * Starts a file through ShellExecuteW on Windows; elsewhere both functions report that nothing can
 * be started.
 */
#include "platform/uPlatformShell.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

bool PlatformShellOpen(const QString& AFile, const QString& AArguments, const QString& AWorkingFolder) {
#ifdef Q_OS_WIN
  const HINSTANCE Result =
      ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(AFile.utf16()), reinterpret_cast<LPCWSTR>(AArguments.utf16()),
                    reinterpret_cast<LPCWSTR>(AWorkingFolder.utf16()), SW_SHOWNORMAL);
  // ShellExecuteW returns a value above 32 on success, and an error code of 32 or less on failure.
  return reinterpret_cast<INT_PTR>(Result) > 32;
#else
  (void)AFile;
  (void)AArguments;
  (void)AWorkingFolder;
  return false;
#endif
}

bool PlatformShellCanOpenPrograms() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}
