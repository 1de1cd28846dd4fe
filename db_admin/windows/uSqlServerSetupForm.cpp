/*
 * Installs a local SQL Server Express instance on a background thread or, when the instance
 * already exists, checks the sa password by connecting to it. The constructor loads the default
 * setup options, and RefreshState reads whether the instance is installed and switches the window
 * between these two modes. Confirm validates the input, then either connects at once or starts the
 * installation thread. That thread reports progress and its result through calls queued to the
 * application object. A shared token carries cancellation to the thread, and once released by the
 * destructor it makes those queued reports be dropped.
 */
#include "db_admin/windows/uSqlServerSetupForm.h"

#include "common/uFormat.h"
#include "db/uDatabase.h"
#include "ui/uAppFont.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppFormHeader.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"
#include "ui/uAppWaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <exception>

namespace {

// Counts installations whose thread has started but whose result has not yet reached the
// user-interface thread. StartInstall increments it and the queued result handler decrements it,
// so the count still covers an installation whose window has been destroyed.
std::atomic<int> GInstallations{0};

// Posts the function to qApp as a queued call, so it runs later in the event loop of qApp's thread
// whatever thread calls this; the worker thread reaches the window only this way.
template <class TFunction>
void QueueToUi(TFunction AFunction) {
  QMetaObject::invokeMethod(qApp, std::move(AFunction), Qt::QueuedConnection);
}

// Any kind not listed, such as sskInfo, uses the normal text colour.
QColor KindColour(TSetupStatusKind AKind) {
  switch (AKind) {
  case sskSuccess: return TAppTheme::SuccessColor();
  case sskWarning: return TAppTheme::WarningColor();
  case sskError: return TAppTheme::ErrorColor();
  default: return TAppTheme::TextColor();
  }
}

// Only the WindowText role is changed, so the label's text takes the colour while the rest of the
// palette stays as it was.
void Colour(QWidget* AWidget, const QColor& AColour) {
  QPalette Palette = AWidget->palette();
  Palette.setColor(QPalette::WindowText, AColour);
  AWidget->setPalette(Palette);
}

// The field still shows its value but cannot be edited, and it is left out of keyboard focus.
QLineEdit* ReadOnly(QLineEdit* AEdit) {
  AEdit->setReadOnly(true);
  AEdit->setFocusPolicy(Qt::NoFocus);
  return AEdit;
}

} // namespace

int TfrmSqlServerSetup::ActiveInstallations() { return GInstallations.load(); }

// The edits are filled from FOptions only after BuildControls has created them. RefreshState comes
// last because it reads edSetupFile through UpdateSourceHint and sets the captions that depend on
// the installed state.
TfrmSqlServerSetup::TfrmSqlServerSetup(QWidget* AOwner)
    : TAppCodeForm(AOwner, QStringLiteral("Instalacja SQL Server 2022 Express"), QStringLiteral("Serwer bazy danych programu")),
      FToken(std::make_shared<TSqlServerSetupToken>()) {
  setObjectName(QStringLiteral("frmSqlServerSetup"));
  setWindowTitle(QStringLiteral("Instalacja SQL Server"));
  TAppSetup::Initialize();
  if (auto* Logo = findChild<TAppSvgImage*>(QStringLiteral("imgLogo"))) {
    Logo->setObjectName(QStringLiteral("imgHeader"));
    Logo->SetIcon(aiServer);
  }
  QFont TitleFont = TitleText()->font();
  TitleFont.setPointSizeF(16);
  TitleFont.setBold(true);
  TitleText()->setFont(TitleFont);
  TitleText()->setObjectName(QStringLiteral("lblTitle"));
  SubtitleText()->setObjectName(QStringLiteral("lblSubtitle"));
  FOptions = TSqlServerSetup::DefaultSetupOptions();
  BuildControls();
  edWindowsAdmin->setText(FOptions.SysAdminAccount);
  edSetupFile->setText(FOptions.SetupFile);
  cbFirewall->setChecked(FOptions.OpenFirewall);
  RefreshState();

  TAppFormFit::SetDesignSize(this, QSize(600, 520), QSize(680, 560));
  TAppScale::ScaleForm(this);
}

TfrmSqlServerSetup::~TfrmSqlServerSetup() {
  // The running installation sees itself cancelled; its late reports are dropped.
  FToken->Release();
}

// Builds three groups (server, administrators, installer), a progress bar and two footer buttons.
// The instance and server-name fields are filled later by RefreshState.
void TfrmSqlServerSetup::BuildControls() {
  TAppLayoutGroup* Server = AddGroup(Body(), QStringLiteral("Serwer"), ldVertical);
  Server->setObjectName(QStringLiteral("grpServer"));
  TAppLayoutGroup* Names = AddPanel(Server, ldHorizontal);
  Names->SetWrapItems(true);
  edInstance = ReadOnly(AddText(Names, QStringLiteral("Instancja:"), 16, 260));
  edInstance->setObjectName(QStringLiteral("edInstance"));
  edServerName = ReadOnly(AddText(Names, QStringLiteral("Nazwa serwera:"), 0, 260));
  edServerName->setObjectName(QStringLiteral("edServerName"));
  lblState = AddLabel(Server, QStringLiteral("nie zainstalowano"), false);
  lblState->setObjectName(QStringLiteral("lblState"));
  TAppLayoutItem::Of(lblState)->SetCaption(QStringLiteral("Stan:"));

  TAppLayoutGroup* Admins = AddGroup(Body(), QStringLiteral("Administratorzy serwera"), ldVertical);
  Admins->setObjectName(QStringLiteral("grpAdmins"));
  edWindowsAdmin = ReadOnly(AddText(Admins, QStringLiteral("Konto Windows:"), 0, 0));
  edWindowsAdmin->setObjectName(QStringLiteral("edWindowsAdmin"));
  TAppLayoutGroup* Passwords = AddPanel(Admins, ldHorizontal);
  Passwords->SetWrapItems(true);
  edPassword = AddText(Passwords, QStringLiteral("Hasło konta sa:"), 128, 260);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  edPasswordConfirm = AddText(Passwords, QStringLiteral("Powtórz hasło:"), 128, 260);
  edPasswordConfirm->setObjectName(QStringLiteral("edPasswordConfirm"));
  edPasswordConfirm->setEchoMode(QLineEdit::Password);
  cbShowPassword = AddCheck(Passwords, QStringLiteral("Pokaż hasło"));
  cbShowPassword->setObjectName(QStringLiteral("cbShowPassword"));
  TAppLayoutItem::Of(cbShowPassword)->SetAlignVert(avCenter);
  lblPasswordHint = AddLabel(Admins, QStringLiteral("Co najmniej 8 znaków z 3 grup: wielkie litery, małe litery, cyfry, "
                                                    "znaki specjalne."),
                             true);
  lblPasswordHint->setObjectName(QStringLiteral("lblPasswordHint"));

  FInstallerGroup = AddGroup(Body(), QStringLiteral("Instalator"), ldVertical);
  FInstallerGroup->setObjectName(QStringLiteral("grpInstaller"));
  TAppLayoutGroup* FileRow = AddPanel(FInstallerGroup, ldHorizontal);
  edSetupFile = AddText(FileRow, QStringLiteral("Plik instalacyjny:"), 0, 0);
  edSetupFile->setObjectName(QStringLiteral("edSetupFile"));
  // The button has an icon and no caption, so the tool tip is its only text.
  btnBrowseSetup = AddButton(FileRow, QString(), aiFolder, [this] { BrowseSetup(); }, 36);
  btnBrowseSetup->setObjectName(QStringLiteral("btnBrowseSetup"));
  btnBrowseSetup->setToolTip(QStringLiteral("Wskaż plik SQLEXPR_x64_ENU.exe"));
  lblSourceHint = AddLabel(FInstallerGroup, QString(), true);
  lblSourceHint->setObjectName(QStringLiteral("lblSourceHint"));
  cbFirewall = AddCheck(FInstallerGroup, QStringLiteral("Zezwól na połączenia z innych komputerów (zapora Windows)"));
  cbFirewall->setObjectName(QStringLiteral("cbFirewall"));

  // The bar is hidden while idle; UpdateControls shows it only during an installation.
  pbProgress = new QProgressBar;
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setRange(0, 100);
  pbProgress->setTextVisible(false);
  AddItem(Body(), pbProgress, QString(), ahClient);

  // Both footer buttons get mrNone, and their handlers call done themselves, so Confirm and
  // CloseRequested decide whether the window closes.
  btnInstall = AddFooterButton(QStringLiteral("Instaluj"), aiServer, [this] { Confirm(); }, mrNone);
  btnInstall->setObjectName(QStringLiteral("btnInstall"));
  btnInstall->setDefault(true);
  btnClose = AddFooterButton(QStringLiteral("Zamknij"), aiCancel, [this] { CloseRequested(); }, mrNone);
  btnClose->setObjectName(QStringLiteral("btnClose"));

  connect(edSetupFile, &QLineEdit::textChanged, this, [this] { UpdateSourceHint(); });
  // One check box switches the echo mode of both password fields together.
  connect(cbShowPassword, &QCheckBox::toggled, this, [this](bool AOn) {
    const QLineEdit::EchoMode Mode = AOn ? QLineEdit::Normal : QLineEdit::Password;
    edPassword->setEchoMode(Mode);
    edPasswordConfirm->setEchoMode(Mode);
  });
  setTabOrder(edPassword, edPasswordConfirm);
  setTabOrder(edPasswordConfirm, cbShowPassword);
  setTabOrder(cbShowPassword, edSetupFile);
  setTabOrder(edSetupFile, btnBrowseSetup);
  setTabOrder(btnBrowseSetup, cbFirewall);
  setTabOrder(cbFirewall, btnInstall);
  setTabOrder(btnInstall, btnClose);
}

QWidget* TfrmSqlServerSetup::InitialControl() { return edPassword; }

// The parameters and message are copied out whatever the modal result, but the return value is
// true only for mrOk. That result is reached only through a working connection or a successful
// installation.
bool TfrmSqlServerSetup::Execute(TDbConnectionParams& AParams, QString& AMessage) {
  TAppSetup::Initialize();
  TfrmSqlServerSetup Form;
  const int Result = TAppModal::Execute(Form);
  AParams = Form.ConnectionParams();
  AMessage = Form.ResultMessage();
  return Result == mrOk;
}

// Changing the instance re-reads its installed state and refreshes the shown names.
void TfrmSqlServerSetup::SetInstanceName(const QString& AInstanceName) {
  FOptions.InstanceName = AInstanceName;
  RefreshState();
}

// Called from the constructor, SetInstanceName, HandleResult and ThemeChanged. After an
// installation it can therefore flip the window into the installed mode, which hides the password
// confirmation, the password hint and the installer group.
void TfrmSqlServerSetup::RefreshState() {
  FInstalled = TSqlServerSetup::IsInstanceInstalled(FOptions.InstanceName);
  edInstance->setText(FOptions.InstanceName);
  edServerName->setText(TSqlServerSetup::LocalServerName(FOptions.InstanceName));
  SubtitleText()->SetText(
      Format(QStringLiteral("Serwer bazy danych programu - instancja %s na tym komputerze"), FOptions.InstanceName));
  SubtitleText()->setVisible(true);
  if (FInstalled) {
    lblState->SetText(QStringLiteral("zainstalowana - podaj hasło konta sa, aby jej użyć"));
    Colour(lblState, TAppTheme::SuccessColor());
    btnInstall->setText(QStringLiteral("Użyj instancji"));
  } else {
    lblState->SetText(QStringLiteral("nie zainstalowano"));
    Colour(lblState, TAppTheme::TextColor());
    btnInstall->setText(QStringLiteral("Instaluj"));
  }
  SetControlVisible(edPasswordConfirm, !FInstalled);
  SetControlVisible(lblPasswordHint, !FInstalled);
  FInstallerGroup->SetLayoutVisible(!FInstalled);
  UpdateSourceHint();
  UpdateControls();
}

// The trimmed path picks one of three hints. Empty means the installer is downloaded, an existing
// file means a local install, and anything else means the file was not found.
void TfrmSqlServerSetup::UpdateSourceHint() {
  const QString File = edSetupFile->text().trimmed();
  if (File.isEmpty()) {
    lblSourceHint->SetText(QStringLiteral("Brak pliku - instalator zostanie pobrany z serwera Microsoft (ok. 250 MB)."));
  } else if (QFileInfo(File).isFile()) {
    lblSourceHint->SetText(QStringLiteral("Instalacja z pliku lokalnego - bez pobierania."));
  } else {
    lblSourceHint->SetText(QStringLiteral("Nie znaleziono wskazanego pliku."));
  }
}

// While installing, every input and Install are disabled. Close stays enabled only while the
// installation says it can be cancelled, and it then reads "Przerwij".
void TfrmSqlServerSetup::UpdateControls() {
  const bool Idle = !FInstalling;
  for (QWidget* Control : std::initializer_list<QWidget*>{edPassword, edPasswordConfirm, cbShowPassword, edSetupFile,
                                                          btnBrowseSetup, cbFirewall, btnInstall}) {
    SetControlEnabled(Control, Idle);
  }
  SetControlEnabled(btnClose, Idle || FCanCancel);
  btnClose->setText(FInstalling ? QStringLiteral("Przerwij") : QStringLiteral("Zamknij"));
  SetControlVisible(pbProgress, FInstalling);
}

// The dialog starts in the folder of the current path with its file preselected. The field changes
// only on acceptance of an existing file, and the path is stored absolute with native separators.
void TfrmSqlServerSetup::BrowseSetup() {
  QFileDialog Dialog(this, QStringLiteral("Wskaż pakiet SQL Server 2022 Express"));
  Dialog.setObjectName(QStringLiteral("dlgSetupFile"));
  Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  Dialog.setFileMode(QFileDialog::ExistingFile);
  Dialog.setNameFilters({Format(QStringLiteral("Pakiet SQL Server 2022 Express (%s)"), TSqlServerSetup::PackageFileName()),
                         QStringLiteral("Programy (*.exe)")});
  const QString Current = edSetupFile->text().trimmed();
  if (!Current.isEmpty()) {
    const QFileInfo Info(Current);
    Dialog.setDirectory(Info.absolutePath());
    Dialog.selectFile(Info.fileName());
  }
  if (TAppModal::Execute(Dialog) != QDialog::Accepted) return;
  const QStringList Chosen = Dialog.selectedFiles();
  if (!Chosen.isEmpty() && QFileInfo(Chosen.first()).isFile()) {
    edSetupFile->setText(QDir::toNativeSeparators(QFileInfo(Chosen.first()).absoluteFilePath()));
  }
}

// Focus moves only when the window is shown, so validation run on a hidden form leaves focus
// alone.
void TfrmSqlServerSetup::FocusField(QWidget* AControl) {
  if (isVisible()) FocusControl(AControl);
}

// Checks run in a fixed order and stop at the first failure, each setting an error status. For an
// installed instance only the instance name and a non-empty password are checked. For a new
// install the password strength, confirmation, setup file and system requirements follow. FOptions
// is updated only after every check passes.
bool TfrmSqlServerSetup::ValidateInput() {
  QString Message;
  if (!TSqlServerSetup::ValidateInstanceName(FOptions.InstanceName, Message)) {
    SetStatus(Message, sskError);
    return false;
  }
  const QString Password = edPassword->text();
  if (Password.isEmpty()) {
    FocusField(edPassword);
    SetStatus(QStringLiteral("Podaj hasło konta sa."), sskError);
    return false;
  }
  if (FInstalled) {
    FOptions.SaPassword = Password;
    return true;
  }
  if (!TSqlServerSetup::ValidateSaPassword(Password, Message)) {
    FocusField(edPassword);
    SetStatus(Message, sskError);
    return false;
  }
  if (edPasswordConfirm->text() != Password) {
    FocusField(edPasswordConfirm);
    SetStatus(QStringLiteral("Powtórzone hasło różni się od hasła sa."), sskError);
    return false;
  }
  const QString File = edSetupFile->text().trimmed();
  // An empty path is allowed; it means the installer is downloaded.
  if (!File.isEmpty() && !QFileInfo(File).isFile()) {
    FocusField(edSetupFile);
    SetStatus(Format(QStringLiteral("Nie znaleziono pliku %s."), File), sskError);
    return false;
  }
  if (!TSqlServerSetup::CheckSystemRequirements(Message)) {
    SetStatus(Message, sskError);
    return false;
  }
  FOptions.SetupFile = File;
  FOptions.OpenFirewall = cbFirewall->isChecked();
  FOptions.SaPassword = Password;
  return true;
}

void TfrmSqlServerSetup::Confirm() {
  // A second click while the thread runs is ignored, and nothing starts if validation fails.
  if (FInstalling || !ValidateInput()) return;
  if (FInstalled) TryInstalledInstance();
  else StartInstall();
}

// The connection is made on the user-interface thread under a wait cursor. The database module is
// scoped to the block, so it is destroyed before the result is reported. On success the window
// closes with mrOk and the parameters are kept for Execute.
void TfrmSqlServerSetup::TryInstalledInstance() {
  const TDbConnectionParams Params = TSqlServerSetup::SetupConnectionParams(FOptions, QString());
  SetStatus(Format(QStringLiteral("Łączenie z serwerem %s..."), Params.Server), sskInfo);
  bool Connected = false;
  QString Error;
  {
    TAppWaitCursor Wait;
    TdmDatabase Module;
    Connected = Module.Connect(Params);
    Error = Module.LastError();
  }
  if (!Connected) {
    FocusField(edPassword);
    SetStatus(QStringLiteral("Nie można połączyć się z serwerem jako sa: ") + Error, sskError);
    return;
  }
  FConnectionParams = Params;
  FResultMessage = Format(QStringLiteral("Połączenie z instancją %s (%s) działa - wybierz lub utwórz bazę danych."),
                          FOptions.InstanceName, Params.Server);
  SetStatus(FResultMessage, sskSuccess);
  done(mrOk);
}

// The state flags are set and the controls disabled before the thread starts. The range 0..0 makes
// the bar a busy indicator until a percentage arrives. The window handle is stored in the options
// handed to the installer.
void TfrmSqlServerSetup::StartInstall() {
  FInstalling = true;
  FCanCancel = true;
  FOptions.ParentWindow = static_cast<quint64>(winId());
  UpdateControls();
  pbProgress->setRange(0, 0);
  SetStatus(QStringLiteral("Przygotowanie instalacji..."), sskInfo);
  GInstallations.fetch_add(1);
  // The thread captures everything by value. The shared token outlives the window, the QPointer
  // becomes null when the window is deleted, and the options copy is taken so the thread never
  // reads FOptions.
  const std::shared_ptr<ISqlServerSetupToken> Token = FToken;
  const QPointer<TfrmSqlServerSetup> Self(this);
  const TSqlServerSetupOptions Options = FOptions;
  QThread* Thread = QThread::create([Token, Self, Options] {
    TSqlServerSetupResult Result;
    try {
      Result = TSqlServerSetup::InstallSqlServerExpress(
          Options,
          [Token, Self](const QString& AText, int APercent, bool ACanCancel) {
            // The progress call arrives on the worker thread and is queued to the user interface.
            // It is dropped if the token was released or the window no longer exists.
            QueueToUi([Token, Self, AText, APercent, ACanCancel] {
              if (!Token->IsReleased() && Self) Self->HandleProgress(AText, APercent, ACanCancel);
            });
          },
          [Token] { return Token->IsCancelled(); });
    } catch (const std::exception& E) {
      // An exception is turned into a result whose message carries the exception text.
      Result.Message = QStringLiteral("Instalacja SQL Server nie powiodła się: ") + QString::fromUtf8(E.what());
    }
    // The result is queued like the progress reports. The counter is decremented even when the
    // report is dropped, so it cannot stay raised after the window is gone.
    QueueToUi([Token, Self, Result, Options] {
      GInstallations.fetch_sub(1);
      if (!Token->IsReleased() && Self) Self->HandleResult(Result, Options);
    });
  });
  // The thread object deletes itself once its function returns.
  connect(Thread, &QThread::finished, Thread, &QObject::deleteLater);
  Thread->start();
}

// Reports arriving after the installation ended are ignored. A negative percent switches the bar
// back to busy. After a cancel request the status text is kept, so "Przerywanie pobierania..."
// stays visible.
void TfrmSqlServerSetup::HandleProgress(const QString& AText, int APercent, bool ACanCancel) {
  if (!FInstalling) return;
  FCanCancel = ACanCancel;
  if (APercent < 0) {
    pbProgress->setRange(0, 0);
  } else {
    pbProgress->setRange(0, 100);
    pbProgress->setValue(APercent);
  }
  if (!FToken->IsCancelled()) SetStatus(AText, sskInfo);
  UpdateControls();
}

// Resets the progress state and re-reads the installed state before reporting. For example,
// OpenFirewall on with FirewallConfigured off on a fresh install gives a warning rather than
// success. The window closes with mrOk only if it is visible.
void TfrmSqlServerSetup::HandleResult(const TSqlServerSetupResult& AResult, const TSqlServerSetupOptions& AOptions) {
  FInstalling = false;
  FCanCancel = false;
  pbProgress->setRange(0, 100);
  pbProgress->setValue(0);
  FResultMessage = AResult.Message;
  RefreshState();
  if (AResult.Success) {
    FConnectionParams = TSqlServerSetup::SetupConnectionParams(AOptions, QString());
    const bool Warning = AResult.RebootRequired ||
                         (AOptions.OpenFirewall && !AResult.FirewallConfigured && !AResult.AlreadyInstalled);
    SetStatus(AResult.Message, Warning ? sskWarning : sskSuccess);
    if (isVisible()) done(mrOk);
  } else {
    SetStatus(AResult.Message, sskError);
  }
}

// Without a running installation the window closes. While installing, only a cancellable phase can
// be stopped; otherwise the click does nothing.
void TfrmSqlServerSetup::CloseRequested() {
  if (!FInstalling) {
    done(mrCancel);
    return;
  }
  if (FCanCancel) {
    FToken->Cancel();
    SetStatus(QStringLiteral("Przerywanie pobierania..."), sskWarning);
  }
}

// Every close path passes here, so the window cannot close during an installation and only cancels
// or warns instead. A Rejected result is mapped to mrCancel so Execute sees one code for
// cancelling.
void TfrmSqlServerSetup::done(int AResult) {
  if (FInstalling) {
    if (FCanCancel) {
      FToken->Cancel();
      SetStatus(QStringLiteral("Przerywanie pobierania..."), sskWarning);
    } else {
      SetStatus(QStringLiteral("Trwa instalacja SQL Server - poczekaj na jej zakończenie."), sskWarning);
    }
    return;
  }
  TAppCodeForm::done(AResult == QDialog::Rejected ? mrCancel : AResult);
}

// Kind and text are kept so ThemeChanged can reapply them. The base form only knows error or not,
// so the colour for the other kinds is set here.
void TfrmSqlServerSetup::SetStatus(const QString& AText, TSetupStatusKind AKind) {
  FStatusKind = AKind;
  FStatusText = AText;
  TAppCodeForm::SetStatus(AText, AKind == sskError);
  StatusLabel()->setToolTip(AText.isEmpty() ? QString() : AText);
  Colour(StatusLabel(), KindColour(AKind));
}

// The status and state colours were set in the palette from the old theme, so both are reapplied.
void TfrmSqlServerSetup::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  SetStatus(FStatusText, FStatusKind);
  RefreshState();
}
