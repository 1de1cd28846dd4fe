#pragma once
// The program update as a modal window: the release check on the maker's service, the new version with
// its notes and change log, the chunked download with its progress, the question before the installer
// starts, and the close of the program once it has started. Closing the window cancels its token: a
// check or a download still running is dropped when it completes.
#include "service/uAppMessageServer.h"
#include "service/uAppUpdate.h"
#include "ui/uAppCodeForm.h"

#include <QString>

#include <cstdint>
#include <functional>

class QProgressBar;
class QPushButton;
class TAppMemo;

class TfrmAppUpdate : public TAppCodeForm {
  Q_OBJECT
public:
  // The product, public key and token of the settings; an empty server: the HTTP transport on the
  // installation's address.
  TfrmAppUpdate(QWidget* AOwner, const TAppMessageSettings& ASettings, const QString& AInstalledVersion,
                IAppUpdateServerPtr AServer = nullptr);
  ~TfrmAppUpdate() override;

  // Creates the window, starts the check and shows it modally.
  static void Execute(const TAppMessageSettings& ASettings, const QString& AInstalledVersion);

  // Closes the program once the installer has started (process-wide; empty: the main window closes
  // without the question).
  static inline std::function<void()> CloseProgramHook;

  static QString CheckingText();
  // "Masz najnowszą wersję programu (%s)." or the new version, marked when the update is required.
  static QString ReleaseText(const TAppRelease& ARelease, const QString& AInstalledVersion);
  // The notes of the new version, then the change log, one entry after another.
  static QString ChangesText(const TAppRelease& ARelease);
  // "Pobieranie: %s z %s" in MB.
  static QString ProgressText(int64_t AReceived, int64_t ATotal);
  static QString QuestionText(const TAppRelease& ARelease);
  static QString NotStartedText();

  void StartCheck();
  void StartDownload();

  bool Checking() const { return FChecking; }
  bool Downloading() const { return FDownloading; }
  const TAppRelease& Release() const { return FRelease; }
  QString InstallerPath() const { return FPath; }
  // The result of the check; a failed check shows its error there, whole and in the error colour.
  TAppLabel* SummaryLabel() const { return FSummary; }
  bool SummaryIsError() const { return FSummaryIsError; }
  TAppMemo* ChangesMemo() const { return FChanges; }
  QProgressBar* Progress() const { return FProgress; }
  QPushButton* InstallButton() const { return FInstallButton; }
  QPushButton* CloseButton() const { return FCloseButton; }

  void done(int AResult) override;

protected:
  void ThemeChanged() override;

private:
  void SetSummary(const QString& AText, bool AIsError);
  void BuildControls();
  void CheckDone(const TAppRelease& ARelease, const QString& AError);
  void DownloadProgress(int64_t AReceived, int64_t ATotal);
  void DownloadDone(const QString& APath, const QString& AError);
  void Install();
  void UpdateControls();

  TAppMessageSettings FSettings;
  QString FInstalledVersion;
  IAppUpdateServerPtr FServer;
  IAppUpdateCancelPtr FCancel;
  TAppRelease FRelease;
  QString FPath;
  bool FChecking = false;
  bool FDownloading = false;
  bool FNewer = false;
  bool FSummaryIsError = false;
  TAppLabel* FSummary = nullptr;
  TAppMemo* FChanges = nullptr;
  QProgressBar* FProgress = nullptr;
  QPushButton* FInstallButton = nullptr;
  QPushButton* FCloseButton = nullptr;
};
