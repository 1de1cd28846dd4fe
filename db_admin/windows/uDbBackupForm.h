#pragma once
// The backup and restore window of one connection profile ("SQL Server" or "SQLite"): the backup folder,
// the history of the database's backups, the file to restore and its confirmation. Reading the history,
// backing up and restoring each run on a thread of their own; the thread reports only through calls
// queued to the user-interface thread, which drop the report once the window has released its token.
#include "db/uDbConnectionConfig.h"
#include "db_admin/uDbAutoBackup.h"
#include "db_admin/uDbMaintenance.h"
#include "ui/uAppCodeForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TAppLabel;

// Asks the caller to close the program's connections before a restore; true when it did.
using TDbReleaseDatabaseFunc = std::function<bool()>;
// The arguments and result of TfrmDbBackup::Execute.
using TDbBackupExecuteFunc = std::function<bool(const TDbConnectionParams& AParams, TDbReleaseDatabaseFunc AReleaseDatabase)>;

enum TBackupOperation { boNone, boLoad, boBackup, boRestore };
enum TBackupStatusKind { bskInfo, bskSuccess, bskWarning, bskError };

// Shared by the window and its background work: once released, their reports are dropped.
class IDbBackupToken {
public:
  virtual ~IDbBackupToken() = default;
  virtual bool IsReleased() const = 0;
  virtual void Release() = 0;
};

class TDbBackupToken : public IDbBackupToken {
public:
  bool IsReleased() const override { return FReleased; }
  void Release() override { FReleased = true; }

private:
  bool FReleased = false; // written and read on the user-interface thread only
};

class TfrmDbBackup : public TAppCodeForm {
  Q_OBJECT
public:
  explicit TfrmDbBackup(QWidget* AOwner = nullptr);
  ~TfrmDbBackup() override;

  // The modal window for the profile; true when a restore succeeded in it.
  static bool Execute(const TDbConnectionParams& AParams, TDbReleaseDatabaseFunc AReleaseDatabase);
  // The main window's entry: after a restore, or after the connections were released without one, it
  // tells the user and calls ARestart; true in both cases.
  static bool ExecuteForProgram(const TDbConnectionParams& AParams, const QString& AUser,
                                TDbReleaseDatabaseFunc AReleaseDatabase, std::function<void()> ARestart,
                                TDbBackupExecuteFunc AExecute = {});
  // Background operations of all backup windows still running or waiting to be handled.
  static int ActiveOperations();

  void LoadDatabase(const TDbConnectionParams& AParams);
  bool StartBackup();
  bool StartRestore();
  void RefreshHistory();
  void SelectHistory(int AIndex);
  // The history shown in the grid (what a read result brings).
  void ShowHistory(const TDbBackupList& AHistory);
  void SetStatus(const QString& AText, TBackupStatusKind AKind);
  void SetReleaseDatabase(TDbReleaseDatabaseFunc AReleaseDatabase) { FReleaseDatabase = std::move(AReleaseDatabase); }

  // "1024 KB", "1,0 MB", "1,0 GB" in the current locale; empty for an unknown (negative) size.
  static QString SizeText(int64_t ASizeBytes);

  const TDbConnectionParams& Params() const { return FParams; }
  const TDbReleaseDatabaseFunc& ReleaseDatabase() const { return FReleaseDatabase; }
  const TDbBackupList& History() const { return FHistory; }
  const TDbZipMode& Zip() const { return FZip; }
  bool IsBusy() const { return FOperation != boNone; }
  TBackupOperation Operation() const { return FOperation; }
  bool Restored() const { return FRestored; }
  QString StatusText() const { return FStatusText; }
  TBackupStatusKind StatusKind() const { return FStatusKind; }
  bool CanWork() const;

  QLineEdit* BackupDirectoryEdit() const { return edBackupDirectory; }
  QLineEdit* RestoreFileEdit() const { return edRestoreFile; }
  QCheckBox* ConfirmRestoreCheck() const { return chkConfirmRestore; }
  QPushButton* BackupButton() const { return btnBackup; }
  QPushButton* RestoreButton() const { return btnRestore; }
  QPushButton* RefreshButton() const { return btnRefresh; }
  QPushButton* CloseButton() const { return btnClose; }
  QPushButton* BackupDirectoryPick() const { return FBackupDirectoryPick; }
  QPushButton* RestoreFilePick() const { return FRestoreFilePick; }
  TAppGrid* HistoryGrid() const { return grdHistory; }
  TAppGridView* HistoryView() const { return tvHistory; }
  TAppLabel* BackupHint() const { return lblBackupHint; }
  QProgressBar* Progress() const { return pbProgress; }
  std::shared_ptr<IDbBackupToken> Token() const { return FToken; }

  void done(int AResult) override;

protected:
  void ThemeChanged() override;
  void showEvent(QShowEvent* AEvent) override;

private:
  // What a background work hands back on the user-interface thread.
  struct TWorkResult {
    TBackupStatusKind Kind = bskError;
    QString Message;
    QString Folder;
    TDbBackupList History;
    bool HistoryRead = false;
    TDbZipMode Zip;
    bool ZipRead = false;
  };
  // What the work may read: copies made on the user-interface thread.
  struct TWorkContext {
    TDbConnectionParams Params;
    bool IsSQLite = false;
    QString SqliteFolder;
    TDbZipMode Zip;
    QString ZipFolder;
  };
  using TWork = std::function<std::pair<TBackupStatusKind, QString>(const TWorkContext& AContext,
                                                                  const TDbMaintenanceProgress& AProgress)>;

  void BuildControls();
  void UpdateControls();
  void UpdateZipHint();
  void FillGrid();
  void RunInBackground(TBackupOperation AOperation, const QString& AText, TWork AWork);
  void HandleResult(TBackupOperation AOperation, const TWorkResult& AResult);
  bool IsSQLiteDatabase() const;
  static TWorkResult RunWork(TBackupOperation AOperation, const TWorkContext& AContext, const TWork& AWork,
                             const TDbMaintenanceProgress& AProgress);

  TDbConnectionParams FParams;
  TDbBackupList FHistory;
  TBackupOperation FOperation = boNone;
  bool FRestored = false;
  std::shared_ptr<IDbBackupToken> FToken;
  TBackupStatusKind FStatusKind = bskInfo;
  QString FStatusText;
  TDbReleaseDatabaseFunc FReleaseDatabase;
  TDbZipMode FZip;

  QLineEdit* edBackupDirectory = nullptr;
  QPushButton* FBackupDirectoryPick = nullptr;
  QPushButton* btnBackup = nullptr;
  TAppLabel* lblBackupHint = nullptr;
  TAppGrid* grdHistory = nullptr;
  TAppGridView* tvHistory = nullptr;
  QLineEdit* edRestoreFile = nullptr;
  QPushButton* FRestoreFilePick = nullptr;
  QCheckBox* chkConfirmRestore = nullptr;
  QPushButton* btnRestore = nullptr;
  QPushButton* btnRefresh = nullptr;
  QProgressBar* pbProgress = nullptr;
  QPushButton* btnClose = nullptr;
};
