/*
 * Shows a modal window that runs one database backup on a worker thread and reports its result,
 * and decides when the automatic backup, the backup-before-close option and the backup reminder
 * happen. The window starts the backup on its first show; the worker posts progress texts and the
 * final result back to the GUI thread through queued calls on qApp. Those calls are dropped once
 * the shared token is released by the destructor or the form is gone. TDbAutoBackupUI builds on
 * CheckDue, which loads the settings and the last backup time. The static hooks BackupProc,
 * CloseTimerFunc, RunFunc and Clock replace the real backup run, close timer, window and clock
 * whenever they are set.
 */
#include "db_admin/windows/uDbAutoBackupForm.h"

#include "common/uFormat.h"
#include "db/uLogger.h"
#include "db/uProgramParameters.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppModal.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>

#include <exception>

namespace {

const QString KCrLf = QStringLiteral("\r\n");
const QString Title = QStringLiteral("Kopia bazy danych");
const QString AutoPrefix = QStringLiteral("Automatyczna kopia bazy danych");

// Looked up at call time, so SetStatus picks up the current theme's colours; abkInfo and any other
// kind use the normal text colour.
QColor KindColour(TAutoBackupStatusKind AKind) {
  switch (AKind) {
  case abkSuccess: return TAppTheme::SuccessColor();
  case abkWarning: return TAppTheme::WarningColor();
  case abkError: return TAppTheme::ErrorColor();
  default: return TAppTheme::TextColor();
  }
}

// Suffix for a success message; empty for zero or a negative count, while 2 gives " Usunięto
// najstarsze kopie automatyczne: 2.".
QString DeletedText(int ACount) {
  return ACount > 0 ? Format(QStringLiteral(" Usunięto najstarsze kopie automatyczne: %d."), ACount) : QString();
}

// Settings that ask for nothing: not enabled, no folder, nothing kept, no reminder.
TDbAutoBackupSettings EmptySettings() {
  TDbAutoBackupSettings settings;
  settings.Enabled = false;
  settings.Frequency = bfEveryClose;
  settings.KeepCount = 0;
  settings.ReminderDays = 0;
  settings.Zip = false;
  return settings;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The window

TfrmDbAutoBackup::TfrmDbAutoBackup(QWidget* AOwner)
    : TAppCodeForm(AOwner, Title, QStringLiteral("Baza")), FSettings(TDbAutoBackup::DefaultSettings()),
      FToken(std::make_shared<TDbAutoBackupToken>()) {
  setObjectName(QStringLiteral("frmDbAutoBackup"));
  setWindowTitle(Title);
  // A fixed-size dialog; every way of closing it goes through done().
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  TAppSetup::Initialize();
  if (auto* logo = findChild<TAppSvgImage*>(QStringLiteral("imgLogo"))) logo->SetIcon(aiDatabase);

  lblInfo = AddLabel(Body(), QString(), true);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  pbProgress = new QProgressBar;
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  // A range of 0..0 shows an endless busy bar, since the backup reports only texts and no percent.
  pbProgress->setRange(0, 0);
  pbProgress->setTextVisible(false);
  AddItem(Body(), pbProgress, QString(), ahClient);
  lblStatus = AddLabel(Body(), QString(), true);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  TAppLayoutItem::Of(lblStatus)->SetAlignVert(avClient);

  btnClose = AddFooterButton(QStringLiteral("Zamknij"), aiOk, nullptr, mrOk);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);

  // Used only when CloseTimerFunc is empty; CloseTick stops it, so it fires once.
  tmrClose = new QTimer(this);
  tmrClose->setObjectName(QStringLiteral("tmrClose"));
  tmrClose->setInterval(CloseDelayMs);
  connect(tmrClose, &QTimer::timeout, this, [this] { CloseTick(); });

  SetStatus(QString(), abkInfo);
  UpdateState();
  setMinimumSize(TAppFont::Px(this, 520), TAppFont::Px(this, 250));
  resize(minimumSize());
  TAppScale::ScaleForm(this);
}

// Queued progress and result calls from a backup thread that is still running do nothing after
// this; the thread itself is not stopped.
TfrmDbAutoBackup::~TfrmDbAutoBackup() { FToken->Release(); }

// When set, the worker thread calls this instead of TDbAutoBackup::Run; Start copies it, so a
// later change does not reach a running backup.
TDbAutoBackupProc& TfrmDbAutoBackup::BackupProc() {
  static TDbAutoBackupProc proc;
  return proc;
}

TDbAutoBackupTimerFunc& TfrmDbAutoBackup::CloseTimerFunc() {
  static TDbAutoBackupTimerFunc func;
  return func;
}

// The backup starts from showEvent inside the modal loop, and because done() refuses while busy,
// this returns only after the backup has finished.
TDbAutoBackupResult TfrmDbAutoBackup::Execute(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings) {
  TAppSetup::Initialize();
  TfrmDbAutoBackup form;
  form.Prepare(AParams, ASettings);
  TAppModal::Execute(form);
  return form.BackupResult();
}

void TfrmDbAutoBackup::Prepare(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings) {
  FParams = AParams;
  FSettings = ASettings;
  // Without a server only the database is named, as in "Baza X"; otherwise "Baza X na serwerze Y".
  SubtitleText()->SetText(AParams.Server.isEmpty()
                              ? QStringLiteral("Baza ") + AParams.Database
                              : Format(QStringLiteral("Baza %s na serwerze %s"), AParams.Database, AParams.Server));
}

QString TfrmDbAutoBackup::InfoText() const { return lblInfo->text(); }

// Four states: busy, finished with success, finished with failure, and not started yet.
void TfrmDbAutoBackup::UpdateState() {
  SetControlVisible(pbProgress, FBusy);
  SetControlEnabled(btnClose, !FBusy);
  if (FBusy)
    lblInfo->SetText(QStringLiteral("Trwa kopia bazy danych. Nie wyłączaj komputera - po zakończeniu okno zamknie się samo."));
  else if (FFinished && FResult.Success)
    lblInfo->SetText(QStringLiteral("Kopia bazy danych zakończona."));
  else if (FFinished)
    lblInfo->SetText(QStringLiteral("Nie wykonano kopii bazy danych. Sprawdź komunikat poniżej i ustawienia kopii w "
                                    "parametrach programu."));
  else
    lblInfo->SetText(QStringLiteral("Kopia bazy danych."));
}

void TfrmDbAutoBackup::showEvent(QShowEvent* AEvent) {
  TAppCodeForm::showEvent(AEvent);
  // Starts only on the first show; showing the form again after it finished does not repeat the
  // backup.
  if (!FBusy && !FFinished) Start();
}

void TfrmDbAutoBackup::Start() {
  if (FBusy) return;
  FBusy = true;
  FFinished = false;
  FResult = TDbAutoBackupResult();
  UpdateState();
  SetStatus(QStringLiteral("Rozpoczęto kopię bazy danych..."), abkInfo);

  // The lambdas capture the token and a guarded pointer instead of this, because the thread may
  // outlive the form.
  const std::shared_ptr<IDbAutoBackupToken> token = FToken;
  const QPointer<TfrmDbAutoBackup> self(this);
  // Runs on the worker thread; the label is touched only on the GUI thread, through a queued call.
  TDbMaintenanceProgress progress = [token, self](const QString& AText) {
    QMetaObject::invokeMethod(
        qApp,
        [token, self, AText] {
          if (!token->IsReleased() && self) self->SetStatus(AText, abkInfo);
        },
        Qt::QueuedConnection);
  };
  // Params, settings and the hook are copied into the thread, so it never reads the form's
  // members.
  QThread* thread = QThread::create([params = FParams, settings = FSettings, proc = BackupProc(), progress, token, self] {
    TDbAutoBackupResult result;
    // Exceptions become a fresh result holding their text, so Finish is reached after every run.
    try {
      result = proc ? proc(params, settings, progress) : TDbAutoBackup::Run(params, settings, progress);
    } catch (const std::exception& E) {
      result = TDbAutoBackupResult();
      result.Message = QString::fromUtf8(E.what());
    } catch (...) {
      result = TDbAutoBackupResult();
      result.Message = QStringLiteral("Nieznany błąd kopii bazy danych.");
    }
    QMetaObject::invokeMethod(
        qApp,
        [token, self, result] {
          if (!token->IsReleased() && self) self->Finish(result);
        },
        Qt::QueuedConnection);
  });
  // The thread deletes itself when it ends; nothing waits for it.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

void TfrmDbAutoBackup::Finish(const TDbAutoBackupResult& AResult) {
  FBusy = false;
  FFinished = true;
  FResult = AResult;
  UpdateState();
  // Failure and a warning both keep the window open for the user to read; only a plain success
  // closes it automatically.
  if (!AResult.Success) {
    SetStatus(AResult.Message, abkError);
    return;
  }
  if (!AResult.Warning.isEmpty()) {
    SetStatus(AResult.Message + QStringLiteral(" ") + AResult.Warning, abkWarning);
    return;
  }
  SetStatus(AResult.Message + DeletedText(AResult.DeletedCount), abkSuccess);
  // Closes automatically only while the form is shown in a modal loop; when Finish is called on a
  // hidden form, it stays open.
  if (!isVisible() || TAppModal::ModalLevel() <= 0) return;
  // The hook receives the delay and a callback guarded against a deleted form.
  if (const TDbAutoBackupTimerFunc& timer = CloseTimerFunc()) {
    const QPointer<TfrmDbAutoBackup> self(this);
    timer(CloseDelayMs, [self] {
      if (self) self->CloseTick();
    });
  } else {
    tmrClose->start();
  }
}

void TfrmDbAutoBackup::CloseTick() {
  tmrClose->stop();
  done(mrOk);
}

// Text and kind are kept so ThemeChanged can repaint the status in the new theme's colour; the
// tooltip repeats the text for long messages.
void TfrmDbAutoBackup::SetStatus(const QString& AText, TAutoBackupStatusKind AKind) {
  FStatusText = AText;
  FStatusKind = AKind;
  lblStatus->SetText(AText);
  lblStatus->setToolTip(AText);
  QPalette palette = lblStatus->palette();
  palette.setColor(QPalette::WindowText, KindColour(AKind));
  lblStatus->setPalette(palette);
}

void TfrmDbAutoBackup::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  SetStatus(FStatusText, FStatusKind);
}

// Refuses every close while busy and shows a warning instead; otherwise it always ends with mrOk,
// whatever code was asked for.
void TfrmDbAutoBackup::done(int) {
  if (FBusy) {
    SetStatus(QStringLiteral("Trwa kopia bazy danych - poczekaj na jej zakończenie."), abkWarning);
    return;
  }
  // "Zamknij" is both the default and the cancel button: every way out is OK.
  TAppCodeForm::done(mrOk);
}

// ---------------------------------------------------------------------------------------------------------
// When the window runs

TDbAutoBackupRunFunc& TDbAutoBackupUI::RunFunc() {
  // When set, RunBackup calls this instead of showing the window.
  static TDbAutoBackupRunFunc func;
  return func;
}

std::function<QDateTime()>& TDbAutoBackupUI::Clock() {
  static std::function<QDateTime()> clock;
  return clock;
}

// Falls back to the system time when no clock hook is set.
QDateTime TDbAutoBackupUI::Now() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

// False when the question cannot be decided: unsupported provider, no parameters, or unreadable
// settings; disabled settings give true with ADue false.
bool TDbAutoBackupUI::CheckDue(const TDbConnectionParams& AParams, TProgramParameters* AParameters,
                               TDbAutoBackupSettings& ASettings, bool& ADue) {
  // Reset first, so every false return leaves empty settings and ADue false.
  ASettings = EmptySettings();
  ADue = false;
  if (!TDbAutoBackup::IsSupportedProvider(AParams.Provider) || !AParameters) return false;
  try {
    ASettings = TDbAutoBackup::LoadSettings(*AParameters);
  } catch (const std::exception& E) {
    ASettings = EmptySettings();
    LogError(AutoPrefix + QStringLiteral(": nie można odczytać ustawień: ") + QString::fromUtf8(E.what()));
    return false;
  }
  if (!ASettings.Enabled) return true;
  QDateTime last;
  QString error;
  // An unreadable last backup time is logged and passed on as an invalid time; IsDue then decides
  // what that means.
  if (!TDbAutoBackup::LastBackupTime(AParams, ASettings.Directory, last, error)) {
    LogWarning(AutoPrefix + QStringLiteral(": ") + error);
    last = QDateTime();
  }
  ADue = ASettings.IsDue(last, Now());
  return true;
}

TDbAutoBackupResult TDbAutoBackupUI::RunBackup(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings) {
  if (const TDbAutoBackupRunFunc& run = RunFunc()) return run(AParams, ASettings);
  return TfrmDbAutoBackup::Execute(AParams, ASettings);
}

// A failure logs an error with the prefix; a success logs the message and deleted count without
// it, then any warning on its own line.
void TDbAutoBackupUI::LogResult(const TDbAutoBackupResult& AResult, const QString& APrefix) {
  if (!AResult.Success) {
    LogError(APrefix + QStringLiteral(" nieudana: ") + AResult.Message);
    return;
  }
  LogInfo(AResult.Message + DeletedText(AResult.DeletedCount));
  if (!AResult.Warning.isEmpty()) LogWarning(AResult.Warning);
}

// Only for administrators; returns whether a backup ran and succeeded, so false also means not due
// or undecidable.
bool TDbAutoBackupUI::BackupAtClose(const TDbConnectionParams& AParams, TProgramParameters* AParameters, bool AIsAdmin) {
  if (!AIsAdmin) return false;
  TDbAutoBackupSettings settings;
  bool due = false;
  if (!CheckDue(AParams, AParameters, settings, due) || !due) return false;
  const TDbAutoBackupResult result = RunBackup(AParams, settings);
  LogResult(result, AutoPrefix);
  return result.Success;
}

TAppExitGuard::TCloseOption TDbAutoBackupUI::CloseOption(TDbCloseBackupContextFunc AContext) {
  // Evaluated when the exit guard asks; the caption is always set, and AAction stays null whenever
  // the option is not offered.
  return [AContext](QString& ACaption, TAppExitGuard::TCloseAction& AAction) {
    ACaption = QStringLiteral("Utwórz kopię bazy i zamknij");
    AAction = nullptr;
    if (!AContext) return false;
    TDbConnectionParams params;
    TProgramParameters* parameters = nullptr;
    if (!AContext(params, parameters)) return false;
    TDbAutoBackupSettings settings;
    bool due = false;
    // Offered only when this close would not make the automatic backup anyway.
    if (!CheckDue(params, parameters, settings, due) || due) return false;
    // The parameters pointer is captured as is and must stay valid until the action runs.
    AAction = [params, parameters] { return BackupBeforeClose(params, parameters); };
    return true;
  };
}

bool TDbAutoBackupUI::BackupBeforeClose(const TDbConnectionParams& AParams, TProgramParameters* AParameters) {
  TDbAutoBackupSettings settings;
  bool due = false;
  // Settings that cannot be checked still allow a manual backup, made with the defaults and
  // Enabled off.
  if (!CheckDue(AParams, AParameters, settings, due)) {
    settings = TDbAutoBackup::DefaultSettings();
    settings.Enabled = false;
  }
  const TDbAutoBackupResult result = RunBackup(AParams, settings);
  LogResult(result, QStringLiteral("Kopia bazy danych przy zamykaniu programu"));
  // Returns true to let the program close when the backup succeeded or the user chose to close
  // without it.
  if (result.Success) return true;
  return TAppDialog::Confirm(result.Message + KCrLf + KCrLf + QStringLiteral("Zamknąć program bez kopii bazy?"), Title,
                             false, QStringLiteral("Zamknij bez kopii"));
}

bool TDbAutoBackupUI::StartReminder(const TDbConnectionParams& AParams, TProgramParameters* AParameters) {
  if (!TDbAutoBackup::IsSupportedProvider(AParams.Provider) || !AParameters) return false;
  const QString prefix = QStringLiteral("Przypomnienie o kopii bazy danych");
  TDbAutoBackupSettings settings;
  try {
    settings = TDbAutoBackup::LoadSettings(*AParameters);
  } catch (const std::exception& E) {
    LogError(prefix + QStringLiteral(": nie można odczytać ustawień: ") + QString::fromUtf8(E.what()));
    return false;
  }
  QDateTime last;
  QString error;
  // Unlike CheckDue, an unreadable last backup time skips the reminder altogether.
  if (!TDbAutoBackup::LastBackupTime(AParams, settings.Directory, last, error)) {
    LogWarning(prefix + QStringLiteral(": ") + error);
    return false;
  }
  const QDateTime now = Now();
  if (!settings.ReminderDue(last, now)) return false;
  TAppDialogOptions options = TAppDialog::NewOptions(
      dkWarning,
      TDbAutoBackup::LastBackupText(last, now) + KCrLf + KCrLf +
          QStringLiteral("Regularna kopia chroni dane przed utratą (awaria dysku, błąd, wirus). Czy wykonać kopię teraz?"),
      Title);
  options.Buttons = TAppDialogButtons{dbYes, dbNo};
  options.DefaultButton = dbYes;
  options.Captions[dbYes] = QStringLiteral("Wykonaj kopię teraz");
  options.Captions[dbNo] = QStringLiteral("Później");
  if (TAppDialog::Execute(options) == TAppDialogOptions::ModalResult(dbYes)) {
    // Opens the window directly, bypassing the RunFunc hook; the function returns true whenever
    // the reminder was shown, whatever the answer.
    LogResult(TfrmDbAutoBackup::Execute(AParams, settings), AutoPrefix);
  } else {
    LogInfo(prefix + QStringLiteral(" - kopia odłożona."));
  }
  return true;
}
