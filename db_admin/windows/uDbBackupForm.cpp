/*
 * Implements TfrmDbBackup, the window that backs up a SQL Server or SQLite database and restores
 * it from a chosen copy. LoadDatabase stores the profile, clears what an earlier profile left and
 * starts a load. StartBackup, StartRestore and RefreshHistory check their input on the
 * user-interface thread, then pass a work function to RunInBackground. RunInBackground runs
 * RunWork on a new QThread, which calls the work and then re-reads the list of copies. The result
 * is queued back to HandleResult, which fills the grid and the status. The window's token and the
 * process-wide operation counter are shared with those queued callbacks, and done keeps the window
 * open until the running operation ends.
 */
#include "db_admin/windows/uDbBackupForm.h"

#include "common/uFormat.h"
#include "db/uLogger.h"
#include "db_admin/uDbFileBackup.h"
#include "db_admin/uDbZipBackup.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFolderPick.h"
#include "ui/uAppFont.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppNumberFormat.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QThread>

#include <atomic>
#include <exception>

namespace {

// Counts background operations in every window whose result has not yet reached the user-interface
// thread. It rises just before a thread is created and falls inside the queued result callback,
// even when that window is already gone, so ActiveOperations stays accurate after a window closes
// early.
std::atomic<int> GOperations{0};

// Shown in the subtitle in place of an empty database or server name.
const QString NotSelected = QStringLiteral("(nie wybrano)");

// Reads the theme colour on each call, so re-applying the status after a theme change picks up the
// new colours; bskInfo falls through to the plain text colour.
QColor KindColour(TBackupStatusKind AKind) {
  switch (AKind) {
  case bskSuccess: return TAppTheme::SuccessColor();
  case bskWarning: return TAppTheme::WarningColor();
  case bskError: return TAppTheme::ErrorColor();
  default: return TAppTheme::TextColor();
  }
}

// Runs AFunction on the user-interface thread, after what is queued there already.
template <class TFunction>
void QueueToUi(TFunction AFunction) {
  // With qApp as the context object, the functor runs on the application's thread through the
  // event queue, so worker threads never touch widgets. It still runs after a window is destroyed,
  // which is why callers check the token and a QPointer inside it.
  QMetaObject::invokeMethod(qApp, std::move(AFunction), Qt::QueuedConnection);
}

} // namespace

// FToken belongs to this window alone and is shared with every callback it queues. UpdateControls
// at the end applies the enabled state for the profile as it stands, before LoadDatabase has been
// called.
TfrmDbBackup::TfrmDbBackup(QWidget* AOwner)
    : TAppCodeForm(AOwner, QStringLiteral("Kopia i odtworzenie bazy danych"), QStringLiteral("Baza")),
      FToken(std::make_shared<TDbBackupToken>()) {
  setObjectName(QStringLiteral("frmDbBackup"));
  setWindowTitle(QStringLiteral("Kopia i odtworzenie bazy danych"));
  TAppSetup::Initialize();
  SetRejectAsCancel();
  if (auto* logo = findChild<TAppSvgImage*>(QStringLiteral("imgLogo"))) logo->SetIcon(aiDatabase);
  QFont titleFont = TitleText()->font();
  titleFont.setPointSizeF(16);
  TitleText()->setFont(titleFont);
  BuildControls();
  UpdateControls();
  // The designed size, giving way on a smaller screen.
  TAppFormFit::SetDesignSize(this, QSize(700, 520), QSize(820, 600));
  TAppScale::ScaleForm(this);
}

// Releasing the token does not stop a running thread; the thread finishes and its queued callback
// still decrements the operation counter, but it skips the window.
TfrmDbBackup::~TfrmDbBackup() {
  // A late result or progress text of a running thread is dropped.
  FToken->Release();
}

// Builds the backup row, the history grid, the restore file field, the confirmation box, the
// restore buttons and a busy bar. Editing the restore file and toggling the confirmation both
// re-run UpdateControls, so the restore button follows them at once.
void TfrmDbBackup::BuildControls() {
  TAppLayoutGroup* backup = AddGroup(Body(), QStringLiteral("Kopia bazy"), ldHorizontal);
  backup->setObjectName(QStringLiteral("grpBackup"));
  edBackupDirectory = AddText(backup, QStringLiteral("Katalog kopii:"), 260, 0);
  edBackupDirectory->setObjectName(QStringLiteral("edBackupDirectory"));
  FBackupDirectoryPick = TAppFolderPick::AddButton(TAppLayoutItem::Of(edBackupDirectory), edBackupDirectory,
                                                   QStringLiteral("Katalog kopii"), QString());
  btnBackup = AddButton(backup, QStringLiteral("Utwórz kopię"), aiSave, [this] { StartBackup(); }, 0);
  btnBackup->setObjectName(QStringLiteral("btnBackup"));

  lblBackupHint = AddLabel(Body(),
                           QStringLiteral("Katalog na komputerze z SQL Server (serwer zapisuje plik kopii). Kopia jest "
                                          "sprawdzana po wykonaniu."),
                           true);
  lblBackupHint->setObjectName(QStringLiteral("lblBackupHint"));

  TAppLayoutGroup* restore = AddGroup(Body(), QStringLiteral("Odtworzenie bazy z kopii"), ldVertical);
  restore->setObjectName(QStringLiteral("grpRestore"));
  restore->SetAlignVert(avClient);
  grdHistory = AddGrid(restore, tvHistory, 140);
  grdHistory->setObjectName(QStringLiteral("grdHistory"));
  tvHistory->setObjectName(QStringLiteral("tvHistory"));
  tvHistory->SetAllowGrouping(false);
  tvHistory->SetGroupByBoxVisible(false);
  tvHistory->SetColumnAutoWidth(true);
  tvHistory->SetNoDataText(QStringLiteral("Brak kopii tej bazy w historii serwera."));
  AddGridDateTimeColumn(tvHistory, QStringLiteral("Data kopii"), 130);
  AddGridColumn(tvHistory, QStringLiteral("Plik kopii (na serwerze)"), gvString, 520);
  AddGridColumn(tvHistory, QStringLiteral("Rozmiar"), gvString, 90)->SetRightAligned(true);
  connect(tvHistory->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    // The index is checked against FHistory because the focused record can fall outside the list
    // while the grid is being refilled.
    const int record = tvHistory->FocusedRecordIndex();
    if (record >= 0 && record < static_cast<int>(FHistory.size())) edRestoreFile->setText(FHistory[record].FileName);
  });

  edRestoreFile = AddText(restore, QStringLiteral("Plik kopii:"), 260, 0);
  edRestoreFile->setObjectName(QStringLiteral("edRestoreFile"));
  FRestoreFilePick = TAppFolderPick::AddButton(
      TAppLayoutItem::Of(edRestoreFile), edRestoreFile, QStringLiteral("Plik kopii do odtworzenia"),
      QStringLiteral("Kopie bazy danych (*.bak; *.zip)|*.bak;*.zip|Wszystkie pliki (*.*)|*.*"));
  connect(edRestoreFile, &QLineEdit::textChanged, this, [this] { UpdateControls(); });

  chkConfirmRestore = AddCheck(restore, QStringLiteral("Rozumiem, że bieżące dane zostaną zastąpione. Przed odtworzeniem "
                                                       "program wykona nową kopię bieżącej bazy."));
  chkConfirmRestore->setObjectName(QStringLiteral("chkConfirmRestore"));
  TAppLayoutItem::Of(chkConfirmRestore)->SetCaption(QStringLiteral(" "));
  connect(chkConfirmRestore, &QCheckBox::toggled, this, [this] { UpdateControls(); });

  TAppLayoutGroup* buttons = AddPanel(restore, ldHorizontal);
  buttons->SetWrapItems(true);
  btnRestore = AddButton(buttons, QStringLiteral("Odtwórz bazę"), aiDownload, [this] { StartRestore(); }, 0);
  btnRestore->setObjectName(QStringLiteral("btnRestore"));
  btnRefresh = AddButton(buttons, QStringLiteral("Odśwież listę"), aiSearch, [this] { RefreshHistory(); }, 0);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));

  pbProgress = new QProgressBar;
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  // A range of 0 to 0 makes Qt draw an endless busy bar instead of a percentage.
  pbProgress->setRange(0, 0);
  pbProgress->setTextVisible(false);
  AddItem(Body(), pbProgress, QString(), ahClient);

  // Closing goes through done, which refuses while an operation runs.
  btnClose = AddFooterButton(QStringLiteral("Zamknij"), aiCancel, nullptr, mrCancel);
  btnClose->setObjectName(QStringLiteral("btnClose"));
}

// Blocks in the modal loop. The result is true only when a restore finished successfully, because
// HandleResult sets that flag only in that case.
bool TfrmDbBackup::Execute(const TDbConnectionParams& AParams, TDbReleaseDatabaseFunc AReleaseDatabase) {
  TAppSetup::Initialize();
  TfrmDbBackup form;
  form.SetReleaseDatabase(std::move(AReleaseDatabase));
  form.LoadDatabase(AParams);
  TAppModal::Execute(form);
  return form.Restored();
}

// Wraps the release callback so it records whether connections were actually closed, since the
// program must restart in that case even when no restore took place. There are three outcomes:
// restored (log, message, restart, true), released but not restored (message, restart, true), or
// neither (false, no restart). With no release callback the wrapper returns true without marking
// anything released. AExecute, when given, is called instead of Execute.
bool TfrmDbBackup::ExecuteForProgram(const TDbConnectionParams& AParams, const QString& AUser,
                                     TDbReleaseDatabaseFunc AReleaseDatabase, std::function<void()> ARestart,
                                     TDbBackupExecuteFunc AExecute) {
  bool released = false;
  TDbReleaseDatabaseFunc wrapper = [&released, AReleaseDatabase] {
    if (!AReleaseDatabase) return true;
    const bool answer = AReleaseDatabase();
    if (answer) released = true;
    return answer;
  };
  const bool restored = AExecute ? AExecute(AParams, wrapper) : Execute(AParams, wrapper);
  const QString title = QStringLiteral("Kopia bazy danych");
  if (restored) {
    LogInfoFmt(QStringLiteral("Użytkownik %s odtworzył bazę danych z kopii."), AUser);
    TAppDialog::Information(
        QStringLiteral("Odtworzono bazę danych z kopii. Program uruchomi się ponownie i połączy się z odtworzoną bazą."),
        title);
  } else if (released) {
    TAppDialog::Information(QStringLiteral("Nie odtworzono bazy danych - połączenia z bazą zostały zamknięte. Program "
                                           "uruchomi się ponownie i połączy się z bieżącą bazą."),
                            title);
  } else {
    return false;
  }
  if (ARestart) ARestart();
  return true;
}

// Counts operations across all windows of the process, not just one.
int TfrmDbBackup::ActiveOperations() { return GOperations.load(); }

bool TfrmDbBackup::IsSQLiteDatabase() const { return TDbFileBackup::IsSQLite(FParams.Provider); }

// Needs a supported provider and a database name that is not blank; an unusable profile disables
// every operation.
bool TfrmDbBackup::CanWork() const {
  return (TDbMaintenance::IsSqlServer(FParams.Provider) || IsSQLiteDatabase()) && !FParams.Database.trimmed().isEmpty();
}

// The restore button also needs the confirmation ticked and a file path that is not blank. While
// busy, Close is disabled and the progress bar is visible.
void TfrmDbBackup::UpdateControls() {
  const bool can = CanWork();
  const bool idle = !IsBusy();
  for (QWidget* control : std::initializer_list<QWidget*>{edBackupDirectory, btnBackup, btnRefresh, grdHistory,
                                                          edRestoreFile, chkConfirmRestore})
    SetControlEnabled(control, can && idle);
  SetControlEnabled(btnRestore,
                    can && idle && chkConfirmRestore->isChecked() && !edRestoreFile->text().trimmed().isEmpty());
  SetControlEnabled(btnClose, idle);
  SetControlVisible(pbProgress, !idle);
}

// SQLite keeps its own hint and caption from LoadDatabase, so this returns early for it. In ZIP
// mode the copies live in a folder the program can read, so the file column drops the "on the
// server" caption; column 1 is the file column built in BuildControls.
void TfrmDbBackup::UpdateZipHint() {
  if (IsSQLiteDatabase()) return;
  TAppGridColumn* file = tvHistory->ColumnAtPosition(1);
  if (FZip.Active) {
    lblBackupHint->SetText(QStringLiteral("Katalog na tym komputerze z SQL Server albo na dysku sieciowym (puste pole - ") +
                           TDbZipBackup::DefaultBackupDirectory() +
                           QStringLiteral("). Kopia w pliku ZIP jest sprawdzana po wykonaniu."));
    file->SetCaption(QStringLiteral("Plik kopii"));
  } else {
    lblBackupHint->SetText(QStringLiteral("Katalog na komputerze z SQL Server (serwer zapisuje plik kopii); dysk sieciowy "
                                          "tego komputera - kopia ZIP zapisywana przez program, gdy SQL Server jest na "
                                          "tym komputerze. Kopia jest sprawdzana po wykonaniu."));
    file->SetCaption(QStringLiteral("Plik kopii (na serwerze)"));
  }
}

// Resets the ZIP mode, the history, the restore path and the confirmation first, so nothing from
// the previous profile stays visible.
void TfrmDbBackup::LoadDatabase(const TDbConnectionParams& AParams) {
  FParams = AParams;
  FZip = TDbZipMode();
  UpdateZipHint();
  FHistory.clear();
  FillGrid();
  edRestoreFile->clear();
  chkConfirmRestore->setChecked(false);

  const QString database = FParams.Database.isEmpty() ? NotSelected : FParams.Database;
  if (IsSQLiteDatabase()) {
    SubtitleText()->SetText(QStringLiteral("Baza ") + database);
    lblBackupHint->SetText(QStringLiteral("Katalog na tym komputerze (puste pole - katalog Kopie obok pliku bazy). Kopia - "
                                          "spójny obraz bazy w pliku ZIP - jest sprawdzana po wykonaniu."));
    tvHistory->ColumnAtPosition(1)->SetCaption(QStringLiteral("Plik kopii"));
    tvHistory->SetNoDataText(QStringLiteral("Brak kopii tej bazy w katalogu kopii."));
    // The default folder next to the database file is filled in only when the field is blank, so a
    // folder typed earlier is kept.
    if (edBackupDirectory->text().trimmed().isEmpty() && !FParams.Database.trimmed().isEmpty())
      edBackupDirectory->setText(TDbFileBackup::DefaultBackupDirectory(FParams.Database));
  } else {
    SubtitleText()->SetText(Format(QStringLiteral("Baza %s na serwerze %s"), database,
                                   FParams.Server.isEmpty() ? NotSelected : FParams.Server));
  }

  // An unsupported provider or a blank database ends here with an error status and no background
  // load.
  if (!TDbMaintenance::IsSqlServer(FParams.Provider) && !IsSQLiteDatabase()) {
    SetStatus(Format(QStringLiteral("Kopia i odtworzenie są dostępne tylko dla bazy SQL Server i SQLite (wybrano: %s)."),
                     FParams.Provider),
              bskError);
    UpdateControls();
    return;
  }
  if (FParams.Database.trimmed().isEmpty()) {
    SetStatus(QStringLiteral("Wybierz bazę danych w połączeniu, aby wykonać kopię lub odtworzenie."), bskError);
    UpdateControls();
    return;
  }
  // The load work only supplies the closing message; RunWork does the reading of the history and,
  // for SQL Server, of the ZIP mode.
  RunInBackground(boLoad, QStringLiteral("Odczyt katalogu kopii i historii kopii..."),
                  [](const TWorkContext&, const TDbMaintenanceProgress&) {
                    return std::make_pair(bskInfo,
                                          QStringLiteral("Utwórz kopię albo wybierz kopię z listy, aby odtworzyć bazę."));
                  });
}

// FOperation is set first so UpdateControls disables the controls before the thread starts. The
// context copies everything the worker needs, so the worker never reads widgets. When the folder
// field is blank, the ZIP folder falls back to the directory of the current ZIP mode.
void TfrmDbBackup::RunInBackground(TBackupOperation AOperation, const QString& AText, TWork AWork) {
  FOperation = AOperation;
  UpdateControls();
  SetStatus(AText, bskInfo);

  TWorkContext context;
  context.Params = FParams;
  context.IsSQLite = IsSQLiteDatabase();
  const QString folder = edBackupDirectory->text().trimmed();
  if (context.IsSQLite) context.SqliteFolder = TDbFileBackup::BackupDirectory(folder, FParams.Database);
  context.Zip = FZip;
  context.ZipFolder = folder.isEmpty() ? FZip.Directory : folder;

  const std::shared_ptr<IDbBackupToken> token = FToken;
  const QPointer<TfrmDbBackup> self(this);
  // Each progress text is queued to the user-interface thread and dropped if the window is
  // released or destroyed before it arrives.
  TDbMaintenanceProgress progress = [token, self](const QString& AProgressText) {
    QueueToUi([token, self, AProgressText] {
      if (!token->IsReleased() && self) self->SetStatus(AProgressText, bskInfo);
    });
  };
  GOperations.fetch_add(1);
  // Everything is captured by value, so the thread uses only its own copies plus the shared token
  // and the guarded pointer.
  QThread* thread = QThread::create([AOperation, context, work = std::move(AWork), progress, token, self] {
    TWorkResult result = RunWork(AOperation, context, work, progress);
    QueueToUi([AOperation, result = std::move(result), token, self] {
      if (!token->IsReleased() && self) self->HandleResult(AOperation, result);
      GOperations.fetch_sub(1);
    });
  });
  // The thread deletes itself once it finishes; the window keeps no pointer to it.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

// Runs on the worker thread. The history is read after the work so the list reflects a backup or
// restore that just ran. A failed history read makes a non-error result a warning with the reason
// appended. For example, a load whose read fails yields bskWarning and "Utwórz kopię…" followed by
// a space and the error. Any exception from the work makes the whole result an error.
TfrmDbBackup::TWorkResult TfrmDbBackup::RunWork(TBackupOperation AOperation, const TWorkContext& AContext,
                                                const TWork& AWork, const TDbMaintenanceProgress& AProgress) {
  TWorkResult result;
  QString error;
  try {
    const auto [kind, message] = AWork(AContext, AProgress);
    result.Kind = kind;
    result.Message = message;
    if (AContext.IsSQLite) {
      try {
        result.History = TDbFileBackup::GetBackupHistory(AContext.SqliteFolder, AContext.Params.Database);
        result.HistoryRead = true;
      } catch (const std::exception& E) {
        error = QStringLiteral("Nie można odczytać listy kopii: ") + QString::fromUtf8(E.what());
      }
    } else {
      TDbZipMode zip = AContext.Zip;
      QString zipFolder = AContext.ZipFolder;
      // On a load the ZIP mode is read again from the profile instead of using the window's copy,
      // and it is returned so HandleResult can store it.
      if (AOperation == boLoad) {
        zip = TDbAutoBackup::ZipMode(AContext.Params);
        zipFolder = zip.Directory;
        result.Zip = zip;
        result.ZipRead = true;
      }
      if (zip.Active) {
        result.Folder = zip.Directory;
        result.HistoryRead = TDbZipBackup::GetBackupHistory(AContext.Params, zipFolder, result.History, error);
      } else {
        QString folder, folderError;
        // The server's default backup folder is returned only as a suggestion for a blank folder
        // field.
        if (TDbMaintenance::DefaultBackupDirectory(AContext.Params, folder, folderError)) result.Folder = folder;
        // A network folder outside ZIP mode is listed like a ZIP folder; otherwise the history
        // comes from the server.
        if (TDbZipBackup::IsNetworkPath(zipFolder))
          result.HistoryRead = TDbZipBackup::GetBackupHistory(AContext.Params, zipFolder, result.History, error);
        else
          result.HistoryRead = TDbMaintenance::GetBackupHistory(AContext.Params, result.History, error);
      }
      // A ZIP-mode warning replaces the message only on a load and never hides an error.
      if (AOperation == boLoad && !zip.Warning.isEmpty() && result.Kind != bskError) {
        result.Kind = bskWarning;
        result.Message = zip.Warning;
      }
    }
    // An error result keeps its own message; the history error is not added to it.
    if (!result.HistoryRead && result.Kind != bskError) {
      result.Kind = bskWarning;
      result.Message = result.Message + QStringLiteral(" ") + error;
    }
  } catch (const std::exception& E) {
    result.Kind = bskError;
    result.Message = QString::fromUtf8(E.what());
  } catch (...) {
    result.Kind = bskError;
    result.Message = QStringLiteral("Nieznany błąd operacji na bazie danych.");
  }
  return result;
}

// Runs on the user-interface thread. FOperation is cleared first, which ends the busy state. A
// failed history read leaves the previous list in place. The suggested folder fills the field only
// when it is blank.
void TfrmDbBackup::HandleResult(TBackupOperation AOperation, const TWorkResult& AResult) {
  FOperation = boNone;
  if (AOperation == boLoad && !IsSQLiteDatabase() && AResult.ZipRead) {
    FZip = AResult.Zip;
    UpdateZipHint();
  }
  if (!AResult.Folder.isEmpty() && edBackupDirectory->text().trimmed().isEmpty())
    edBackupDirectory->setText(AResult.Folder);
  if (AResult.HistoryRead) ShowHistory(AResult.History);
  // Unticking the confirmation after a successful restore means a second restore needs a new
  // confirmation.
  if (AOperation == boRestore && AResult.Kind == bskSuccess) {
    FRestored = true;
    chkConfirmRestore->setChecked(false);
  }
  SetStatus(AResult.Message, AResult.Kind);
  UpdateControls();
}

void TfrmDbBackup::ShowHistory(const TDbBackupList& AHistory) {
  FHistory = AHistory;
  FillGrid();
}

// The columns are filled in the order built in BuildControls: date, file, size.
void TfrmDbBackup::FillGrid() {
  tvHistory->BeginUpdate();
  const int count = static_cast<int>(FHistory.size());
  SetGridRowCount(tvHistory, count);
  for (int row = 0; row < count; ++row) {
    const TDbBackupInfo& info = FHistory[row];
    SetGridDate(tvHistory, row, 0, info.FinishedAt);
    SetGridValue(tvHistory, row, 1, info.FileName);
    SetGridValue(tvHistory, row, 2, SizeText(info.SizeBytes));
  }
  tvHistory->EndUpdate();
}

// A negative size gives an empty cell. Sizes from 1 GiB upward are shown in GB with one decimal,
// sizes under 1 MiB in KB with none, and the rest in MB with one decimal. For example, 512000
// bytes is 500 KB, 5242880 bytes is 5.0 MB and 2147483648 bytes is 2.0 GB.
QString TfrmDbBackup::SizeText(int64_t ASizeBytes) {
  if (ASizeBytes < 0) return QString();
  const double size = static_cast<double>(ASizeBytes);
  if (ASizeBytes >= 1073741824) return TAppNumberFormat::Format(QStringLiteral("0.0"), size / 1073741824.0) + QStringLiteral(" GB");
  if (ASizeBytes < 1048576) return TAppNumberFormat::Format(QStringLiteral("0"), size / 1024.0) + QStringLiteral(" KB");
  return TAppNumberFormat::Format(QStringLiteral("0.0"), size / 1048576.0) + QStringLiteral(" MB");
}

// Returns false, with an error status, when the input is rejected, and true once the background
// backup has started. The file name is built here with the current time; an exception from
// building it becomes an error status. The ZIP name is built for every SQL Server backup so the
// network case below can switch to it.
bool TfrmDbBackup::StartBackup() {
  if (IsBusy()) return false;
  if (!CanWork()) {
    SetStatus(QStringLiteral("Kopia jest dostępna tylko dla wybranej bazy SQL Server lub SQLite."), bskError);
    return false;
  }
  const QString folder = edBackupDirectory->text().trimmed();
  const bool sqlite = IsSQLiteDatabase();
  if (folder.isEmpty()) {
    SetStatus(sqlite ? QStringLiteral("Podaj katalog kopii.") : QStringLiteral("Podaj katalog kopii na komputerze z SQL Server."),
              bskError);
    return false;
  }
  const bool zip = !sqlite && FZip.Active;
  const bool network = !sqlite && !zip && TDbZipBackup::IsNetworkPath(folder);
  const QDateTime now = QDateTime::currentDateTime();
  QString zipName, fileName;
  try {
    if (!sqlite) zipName = TDbZipBackup::BackupFileName(TDbZipBackup::NormalizeDirectory(folder), FParams.Database, now);
    if (sqlite)
      fileName = TDbFileBackup::BackupFileName(folder, FParams.Database, now);
    else if (zip)
      fileName = zipName;
    else
      fileName = TDbMaintenance::BackupFileName(folder, FParams.Database, now, QString());
  } catch (const std::exception& E) {
    SetStatus(QString::fromUtf8(E.what()), bskError);
    return false;
  }
  // For a network folder, the server is asked for its computer name. If the server runs on this
  // computer, the program writes a ZIP copy there itself. Otherwise the server writes to the
  // network path, and on failure a hint naming the folder and the computer is added; trimmed drops
  // the spaces left when either part is empty.
  RunInBackground(boBackup, Format(QStringLiteral("Tworzenie kopii bazy %s..."), FParams.Database),
                  [fileName, zipName, zip, network, folder](const TWorkContext& AContext, const TDbMaintenanceProgress&) {
                    QString target = fileName;
                    QString computer;
                    bool serverHere = false;
                    if (network) {
                      TDbServerInfo info;
                      QString infoError;
                      if (TDbMaintenance::ReadServerInfo(AContext.Params, info, infoError)) {
                        computer = info.ComputerName;
                        if (TDbMaintenance::IsLocalComputer(info.ComputerName)) {
                          serverHere = true;
                          target = zipName;
                        }
                      }
                    }
                    QString error;
                    bool done;
                    if (AContext.IsSQLite)
                      done = TDbFileBackup::Backup(AContext.Params, target, error);
                    else if (zip || serverHere)
                      done = TDbZipBackup::Backup(AContext.Params, target, error);
                    else
                      done = TDbMaintenance::Backup(AContext.Params, target, error, true);
                    if (!done && network && !serverHere)
                      error = (error + QStringLiteral(" ") + TDbAutoBackup::NetworkFolderHint(folder, computer)).trimmed();
                    if (done) return std::make_pair(bskSuccess, Format(QStringLiteral("Utworzono i sprawdzono kopię: %s"), target));
                    return std::make_pair(bskError, error);
                  });
  return true;
}

// Returns false, with a status, when a check fails, and true once the restore has started.
bool TfrmDbBackup::StartRestore() {
  if (IsBusy()) return false;
  const bool sqlite = IsSQLiteDatabase();
  // A profile the window cannot serve never has its connections released.
  if (!CanWork()) {
    SetStatus(QStringLiteral("Kopia jest dostępna tylko dla wybranej bazy SQL Server lub SQLite."), bskError);
    return false;
  }
  const QString file = edRestoreFile->text().trimmed();
  if (file.isEmpty()) {
    SetStatus(QStringLiteral("Wybierz kopię z listy albo wpisz ścieżkę pliku kopii") +
                  (sqlite ? QStringLiteral(".") : QStringLiteral(" na serwerze.")),
              bskError);
    return false;
  }
  if (!chkConfirmRestore->isChecked()) {
    SetStatus(QStringLiteral("Zaznacz potwierdzenie - odtworzenie zastąpi bieżące dane."), bskError);
    return false;
  }
  // Connections are released only after every other check has passed. Once they are released,
  // ExecuteForProgram restarts the program even if the restore later fails.
  if (FReleaseDatabase && !FReleaseDatabase()) {
    SetStatus(QStringLiteral("Odtworzenie anulowane - program nie zamknął połączeń z bazą."), bskWarning);
    return false;
  }
  // A copy is treated as ZIP when ZIP mode is on or the file ends in .zip. When only the extension
  // decides, the typed folder is not passed as the safety-copy folder.
  const bool zipByExtension = file.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
  const bool zip = !sqlite && (FZip.Active || zipByExtension);
  QString safety = edBackupDirectory->text().trimmed();
  if (zip && !FZip.Active) safety.clear();
  // Either a network backup file or a network safety folder triggers the check of where the server
  // runs.
  const bool network = !sqlite && !zip && (TDbZipBackup::IsNetworkPath(file) || TDbZipBackup::IsNetworkPath(safety));
  RunInBackground(boRestore, QStringLiteral("Odtwarzanie bazy - najpierw kopia bezpieczeństwa bieżącej bazy..."),
                  [file, safety, zip, network](const TWorkContext& AContext, const TDbMaintenanceProgress& AProgress) {
                    bool serverHere = false;
                    if (network) {
                      TDbServerInfo info;
                      QString infoError;
                      serverHere = TDbMaintenance::ReadServerInfo(AContext.Params, info, infoError) &&
                                   TDbMaintenance::IsLocalComputer(info.ComputerName);
                    }
                    TDbRestoreResult restored;
                    if (AContext.IsSQLite)
                      restored = TDbFileBackup::Restore(AContext.Params, file, safety, AProgress);
                    else if (zip || serverHere)
                      restored = TDbZipBackup::Restore(AContext.Params, file, safety, AProgress);
                    else
                      restored = TDbMaintenance::Restore(AContext.Params, file, safety, AProgress);
                    return std::make_pair(restored.Success ? bskSuccess : bskError, restored.Message);
                  });
  return true;
}

// Ignored without a status while busy or for an unusable profile. As a load, it also re-reads the
// ZIP mode.
void TfrmDbBackup::RefreshHistory() {
  if (IsBusy() || !CanWork()) return;
  RunInBackground(boLoad, QStringLiteral("Odczyt historii kopii..."),
                  [](const TWorkContext&, const TDbMaintenanceProgress&) {
                    return std::make_pair(bskInfo, QStringLiteral("Odczytano historię kopii."));
                  });
}

// Out-of-range indexes are ignored. Focusing the record can also fire the grid's currentChanged
// handler, which writes the same path.
void TfrmDbBackup::SelectHistory(int AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<int>(FHistory.size())) return;
  tvHistory->FocusRecord(AIndex);
  edRestoreFile->setText(FHistory[AIndex].FileName);
}

// Text and kind are stored so ThemeChanged can re-apply them. The palette is set after the base
// call so the kind's colour wins over the base's error styling.
void TfrmDbBackup::SetStatus(const QString& AText, TBackupStatusKind AKind) {
  FStatusKind = AKind;
  FStatusText = AText;
  TAppCodeForm::SetStatus(AText, AKind == bskError);
  QPalette palette = StatusLabel()->palette();
  palette.setColor(QPalette::WindowText, KindColour(AKind));
  StatusLabel()->setPalette(palette);
}

// Re-applies the last status so its colour follows the new theme.
void TfrmDbBackup::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  SetStatus(FStatusText, FStatusKind);
}

void TfrmDbBackup::showEvent(QShowEvent* AEvent) {
  TAppCodeForm::showEvent(AEvent);
  // The history is a plain list: the program-wide preparation of grids made it groupable.
  tvHistory->SetAllowGrouping(false);
  tvHistory->SetGroupByBoxVisible(false);
  grdHistory->UpdateParts();
}

// While an operation runs, the window stays open with a warning, so the modal Execute cannot
// return and destroy the form in the middle of the operation.
void TfrmDbBackup::done(int AResult) {
  if (IsBusy()) {
    SetStatus(QStringLiteral("Trwa operacja na bazie danych - poczekaj na jej zakończenie."), bskWarning);
    return;
  }
  TAppCodeForm::done(AResult);
}
