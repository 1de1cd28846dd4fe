/*
 * Builds and runs the program's main window, which has a ribbon of commands, a welcome panel shown
 * instead of the tab area while no child window is open, and a status bar showing the user, the
 * database, the version and the company. Initialize copies the session into FSession, and
 * UpdateUserInfo redraws every label, caption and permission from it after a login, a company
 * change or a user switch. Login, password change, company choice, termination, backup and restart
 * all go through replaceable hooks, which SetDefaultHooks fills in the constructor.
 * FAutoBackupDone links closing to backups: closeEvent runs BackupAtClose once, unless a release,
 * restore or restart path has already set the flag.
 */
#include "shell/uVarentaMainForm.h"

#include "db/uDatabase.h"
#include "db/uLogger.h"
#include "db_admin/windows/uDbAutoBackupForm.h"
#include "firms/uCompany.h"
#include "shell/uAppStartup.h"
#include "shell/uVarentaApp.h"
#include "shell/uVarentaBackup.h"
#include "service/uAppMessageServer.h"
#include "service/uAppUpdate.h"
#include "service/windows/uAppMessagesNotifier.h"
#include "service/windows/uAppQuestionsForm.h"
#include "stock_ui/uStockWindows.h"
#include "stock_ui/uStockWindowsRegister.h"
#include "ui/uAppDialog.h"
#include "ui/uAppExitGuard.h"
#include "ui/uAppFormHeader.h"
#include "ui/uAppIcons.h"
#include "ui/uAppLabel.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppMdi.h"
#include "ui/uAppMdiPins.h"
#include "ui/uAppNotices.h"
#include "ui/uAppTaskbarBadge.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppRibbonLayout.h"
#include "ui/uAppRibbonSettings.h"
#include "ui/uAppScale.h"
#include "ui/uAppStatusBar.h"
#include "ui/uAppTheme.h"
#include "users/uUserSessionLock.h"
#include "users/windows/uMenuPermissions.h"
#include "users/windows/uTwoFactorForms.h"
#include "users/windows/uUserWorkspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Root key for the per-user workspace settings passed to TUserWorkspace::Initialize.
const QString SettingsRoot = QStringLiteral("Varenta");

QString RoleWord(const TUser& AUser) {
  return AUser.IsAdmin ? QStringLiteral("administrator") : QStringLiteral("użytkownik");
}

// Returns nullptr when the session is not connected; UpdateUserInfo passes the result to
// TUserWorkspace::SetUser.
TDbConnection* SessionConnection(const TVarentaSession& ASession) {
  return TVarentaApp::IsConnected(ASession) ? &ASession.Database->UniConnection() : nullptr;
}

} // namespace

// The order matters. FStock must exist before BuildRibbon asks it for buttons, and BuildStatusBar
// creates the central widget and layout that BuildWelcome inserts into. The notice label needs
// FWelcomeTexts, and BindPermissions needs every button and bar to exist already.
TfrmVarentaMain::TfrmVarentaMain(QWidget* AParent) : QMainWindow(AParent) {
  setObjectName(QStringLiteral("frmVarentaMain"));
  TAppTheme::Initialize();
  // The listener is registered before FHintLabel exists, which is why ThemeChanged checks for
  // null.
  TAppTheme::AddListener(this, &TfrmVarentaMain::ThemeChanged);
  FMenuPermissions = new TMenuPermissions(this);
  // Sets the hooks before any widget that could call them is built.
  SetDefaultHooks();
  setWindowTitle(QStringLiteral("Varenta"));
  setMinimumSize(800, 480);
  // Height 680 + 160 gives an 840-pixel window, which showMaximized in Run then overrides.
  resize(1100, 680 + 160);

  FStock = new TStockWindows(this);
  FStock->SetConnected([this] { return TVarentaApp::IsConnected(FSession); });
  RegisterStockWindows(*FStock);

  BuildRibbon();
  BuildStatusBar();
  BuildWelcome();
  FNoticePanel = TAppNoticePanel::Attach(FStatusBar);
  FNoticeLabel = TAppNoticeLabel::Attach(this, qobject_cast<QBoxLayout*>(FWelcomeTexts->layout()));
  BindPermissions();

  const QString version = TVarentaApp::ProgramVersion();
  FVersionText = QStringLiteral("Wersja ") + (version.isEmpty() ? QStringLiteral("-") : version);
  // Panel 2 holds the version; UpdateUserInfo fills panels 0, 1 and 3.
  FStatusBar->Panel(2)->SetText(FVersionText);
  UpdateUserInfo();

  TAppMainForm::Set(this);
  TAppExitGuard::Install(this);
  // The close question offers a backup when this close would not make the automatic one.
  TAppExitGuard::SetCloseOption(
      TDbAutoBackupUI::CloseOption([this](TDbConnectionParams& AParams, TProgramParameters*& AParameters) {
        // Offers a backup only when the automatic backup has not yet run and an administrator is
        // logged in; for a non-administrator it returns false and no backup is offered.
        AParams = FSession.ConnectionParams;
        AParameters = FSession.Parameters;
        return !FAutoBackupDone && TVarentaApp::IsLoggedIn(FSession) && FSession.User.IsAdmin;
      }));
  // The window manager: child windows become tabs beside the welcome panel.
  TAppMdi::Initialize(this);
  if (QTabWidget* tabs = TAppMdi::Tabs()) {
    // Index 1 places the tabs between the welcome panel (index 0) and the status bar, with the
    // same stretch as the welcome panel.
    if (auto* box = qobject_cast<QVBoxLayout*>(centralWidget()->layout())) box->insertWidget(1, tabs, 1);
  }
  TAppMdi::OnChanged = [this] { WindowsChanged(); };
  // The first call hides the empty tab widget and shows the welcome panel.
  WindowsChanged();

  TUserWorkspace::Initialize(FBarManager, FRibbon, FMenuPermissions, SettingsRoot);
  // Links pinned captions to the stock buttons that open the batches and inventory windows.
  TAppMdiPins::AddAlias(QStringLiteral("Obrót magazynowy|Partie"), FStock->ButtonOf(QStringLiteral("STOCK_BATCHES")));
  TAppMdiPins::AddAlias(QStringLiteral("Obrót magazynowy|Inwentaryzacja"),
                        FStock->ButtonOf(QStringLiteral("STOCK_INVENTORY")));
  // Starts with no user and no connection until Initialize provides a session.
  TUserWorkspace::SetUser(nullptr, TUser());
  // Scaling runs last, after every child widget has been built.
  TAppScale::ScaleForm(this);
}

TfrmVarentaMain::~TfrmVarentaMain() {
  // Makes WindowsChanged return at once while the window is being taken apart.
  FDestroying = true;
  // Cleared first because the close option's lambda captures this.
  TAppExitGuard::SetCloseOption(nullptr);
  // Before the session copy its settings read goes.
  delete FMessages;
  FMessages = nullptr;
  delete FQuestions;
  FQuestions = nullptr;
  TUserWorkspace::Finalize();
  TAppMdi::OnChanged = nullptr;
  // OnChanged is cleared before FreeAll, so closing the remaining windows no longer calls back
  // into this object.
  TAppMdi::FreeAll();
  TAppMdi::Finalize();
  // Unregisters only if this window is still the registered main form.
  if (TAppMainForm::Get() == this) TAppMainForm::Set(nullptr);
  TAppTheme::RemoveListener(this, &TfrmVarentaMain::ThemeChanged);
  TAppFormHeader::SetCompanyText(QString());
  // Logs the close only when a user is logged in.
  if (FSession.User.Id != 0) LogInfoFmt(QStringLiteral("Zamknięto program (użytkownik %s)."), FSession.User.Login);
}

int TfrmVarentaMain::Run(TVarentaSession& ASession) {
  // The unique_ptr destroys the window once the event loop returns; Initialize runs before
  // showing, so the first paint already shows the session.
  auto form = std::make_unique<TfrmVarentaMain>();
  form->Initialize(ASession);
  form->showMaximized();
  // Counts set before the window had its taskbar button.
  TAppTaskbarBadge::ApplyOverlay();
  return QApplication::exec();
}

void TfrmVarentaMain::SetDefaultHooks() {
  ExecuteLogin = [](TVarentaSession& ASession, TUser& AUser) {
    return TAppStartup::LoginDialog(ASession.Users, ASession.Database, TVarentaApp::ProgramTitle,
                                    TVarentaApp::ProgramTitle, ASession.UserLock, false, AUser);
  };
  ExecuteChangePassword = [](TVarentaSession& ASession, const TUser& AUser) {
    return TfrmLogin::ExecuteChangePassword(ASession.Users, AUser, TVarentaApp::ProgramTitle);
  };
  ExecuteSelectCompany = [](TVarentaSession& ASession) { return TVarentaApp::SelectCompany(ASession, true); };
  TerminateProgram = [] { QApplication::quit(); };
  // Passed on to the backup window by ShowBackup as the routine that performs a backup.
  ExecuteBackup = &TfrmDbBackup::Execute;
  SettingsBackup = &TVarentaSettingsBackup::Create;
  // Sets the restart flag and then closes without the exit question; closeEvent still runs
  // BackupAtClose unless FAutoBackupDone is already set.
  RestartProgram = [this] {
    TVarentaApp::RestartRequested = true;
    TAppExitGuard::CloseWithoutQuestion(this);
  };
}

// A null AClick leaves the button unconnected, so the caller can connect a lambda instead, for
// example for ChangeCompany, which returns bool.
TAppBarButton* TfrmVarentaMain::NewButton(const QString& ACaption, const QString& AHint, int AIcon,
                                          void (TfrmVarentaMain::*AClick)()) {
  TAppBarButton* button = FBarManager->AddButton(ACaption);
  button->SetHint(AHint);
  button->SetIcon(static_cast<TAppIcon>(AIcon));
  if (AClick) connect(button, &TAppBarItem::Clicked, this, AClick);
  return button;
}

void TfrmVarentaMain::BuildRibbon() {
  FBarManager = new TAppBarManager(this);
  FRibbon = new TAppRibbon(this);
  FRibbon->setObjectName(QStringLiteral("rbnMain"));
  FRibbon->setFocusPolicy(Qt::NoFocus);
  FRibbon->SetBarManager(FBarManager);
  setMenuWidget(FRibbon);
  // Paired with EndUpdate at the end of BuildRibbon; every bar and tab is added in between.
  FRibbon->BeginUpdate();

  TAppRibbonLayout layout(FRibbon);
  // This bar is created first because FStock->AddButtons places its buttons on it.
  FProductsBar = layout.AddBar(QStringLiteral("Towary i usługi"));
  for (TAppBarButton* button : FStock->AddButtons(FBarManager, FProductsBar))
    FMenuPermissions->Bind(button, FStock->Items()[button->Tag()].FunctionCode, FStock->Items()[button->Tag()].Permission);

  FCompanyButton = NewButton(QStringLiteral("Zmień firmę"), QStringLiteral("Zmiana firmy (zamyka otwarte okna)"),
                             aiFolder, nullptr);
  connect(FCompanyButton, &TAppBarItem::Clicked, this, [this] { ChangeCompany(); });
  FPasswordButton = NewButton(QStringLiteral("Zmień hasło"), QStringLiteral("Zmiana hasła zalogowanego użytkownika"),
                              aiPassword, &TfrmVarentaMain::ChangePassword);
  FLogoutButton = NewButton(QStringLiteral("Zmień użytkownika"),
                            QStringLiteral("Wylogowanie i logowanie innego użytkownika"), aiLogout,
                            &TfrmVarentaMain::SwitchUser);
  FExitButton = NewButton(QStringLiteral("Zakończ"), QStringLiteral("Zamknięcie programu"), aiExit, nullptr);
  // close() goes through the exit guard and then closeEvent.
  connect(FExitButton, &TAppBarItem::Clicked, this, [this] { close(); });
  FAboutButton = NewButton(QStringLiteral("O programie"), QString(), aiInfo, &TfrmVarentaMain::ShowAbout);
  FUsersButton = NewButton(QString::fromUtf8("Użytkownicy"),
                           QString::fromUtf8("Użytkownicy, role i uprawnienia; zalogowani użytkownicy"), aiUsers,
                           &TfrmVarentaMain::ShowUsers);
  FSettingsButton = NewButton(QStringLiteral("Parametry programu"),
                              QStringLiteral("Parametry programu: wielkość okien i wygląd, zamykanie po bezczynności, "
                                             "kopie bazy danych"),
                              aiSettings, &TfrmVarentaMain::ShowProgramSettings);
  // A second button with the same caption and hint, placed on the Program bar, while
  // FSettingsButton goes into the File menu.
  FProgramSettingsButton = NewButton(FSettingsButton->Caption(), FSettingsButton->Hint(), aiSettings,
                                     &TfrmVarentaMain::ShowProgramSettings);
  FConnectionsButton = NewButton(QStringLiteral("Połączenia z bazą"),
                                 QStringLiteral("Ustawienia połączenia z bazą danych (od następnego uruchomienia)"),
                                 aiDatabase, &TfrmVarentaMain::ShowConnections);
  FBackupButton = NewButton(QStringLiteral("Kopia bazy"),
                            QStringLiteral("Kopia bazy danych i odtworzenie bazy z kopii (po odtworzeniu program "
                                           "uruchamia się ponownie)"),
                            aiSave, &TfrmVarentaMain::ShowBackup);
  // The WMS buttons must exist before SetItems places them below.
  BuildWmsButtons();

  FHomeTab = layout.AddTab(QStringLiteral("Start"));
  FRecordsTab = layout.AddTab(QStringLiteral("Kartoteki"));
  FWmsTab = layout.AddTab(QStringLiteral("Magazyn WMS"));
  FAdminTab = layout.AddTab(QStringLiteral("Administracja"));
  FHelpTab = layout.AddTab(QStringLiteral("Pomoc"));

  FStockDocumentsBar = layout.AddBar(QStringLiteral("Dokumenty magazynowe"));
  FTradeBar = layout.AddBar(QStringLiteral("Obrót magazynowy"));
  FBatchesBar = layout.AddBar(QStringLiteral("Partie i inwentaryzacja"));
  FWmsWorkBar = layout.AddBar(QStringLiteral("Praca magazynu"));
  FWmsWarehouseBar = layout.AddBar(QStringLiteral("Magazyn"));
  FWmsTerminalsBar = layout.AddBar(QStringLiteral("Terminale"));
  FUsersBar = layout.AddBar(QStringLiteral("Użytkownicy"));
  FProgramBar = layout.AddBar(QStringLiteral("Program"));
  FDatabaseBar = layout.AddBar(QStringLiteral("Baza danych"));
  FHelpBar = layout.AddBar(QStringLiteral("Pomoc"));
  layout.SetGroups(FHomeTab, {FStockDocumentsBar, FTradeBar});
  layout.SetGroups(FRecordsTab, {FProductsBar, FBatchesBar});
  layout.SetGroups(FWmsTab, {FWmsWorkBar, FWmsWarehouseBar, FWmsTerminalsBar});
  layout.SetGroups(FAdminTab, {FUsersBar, FProgramBar, FDatabaseBar});
  layout.SetGroups(FHelpTab, {FHelpBar});

  auto stock = [this](const char* AKey) -> TAppBarItem* { return FStock->ButtonOf(QString::fromLatin1(AKey)); };
  // Each bar gets two lists of items, one before and one after the comma; an empty list leaves
  // that part of the bar empty.
  layout.SetItems(FStockDocumentsBar, {stock("STOCK")}, {stock("STOCK_ASSEMBLY")});
  layout.SetItems(FTradeBar, {stock("STOCK_ORDERS")}, {});
  layout.SetItems(FProductsBar, {stock("PRODUCTS")}, {stock("PRODUCTS_SERVICES"), stock("STOCK_PRICELISTS")});
  layout.SetItems(FBatchesBar, {}, {stock("STOCK_BATCHES"), stock("STOCK_INVENTORY")});
  layout.SetItems(FWmsWorkBar, {FWmsTasksButton, FWmsStockButton}, {FWmsCountsButton, FWmsReportsButton});
  layout.SetItems(FWmsWarehouseBar, {FWmsLocationsButton}, {FWmsCodesButton, FWmsSettingsButton});
  layout.SetItems(FWmsTerminalsBar, {}, {FWmsTerminalsButton, FWmsOperatorsButton});
  layout.SetItems(FUsersBar, {FUsersButton}, {});
  layout.SetItems(FProgramBar, {FProgramSettingsButton}, {});
  layout.SetItems(FDatabaseBar, {FConnectionsButton, FBackupButton}, {});
  FHelpBar->ItemLinks()->Add(FAboutButton);
  // Nothing pretends to update where no installer can be started.
  if (TAppUpdater::CanStartInstaller()) {
    FUpdateButton = NewButton(QStringLiteral("Aktualizacja programu..."),
                              QStringLiteral("Sprawdzenie, pobranie i instalacja nowej wersji programu"), aiDownload,
                              &TfrmVarentaMain::ShowAppUpdate);
    // FUpdateButton stays unset when no installer can be started.
    FHelpBar->ItemLinks()->Add(FUpdateButton);
  }
  // The notifiers are attached here and started later by Initialize and after each successful
  // SwitchUser.
  FMessages = TAppMessagesNotifier::Attach(FBarManager, FHelpBar);
  FQuestions = TAppQuestionsNotifier::Attach(FBarManager, FHelpBar);

  BuildFileMenu();

  FRibbonSettings = TAppRibbonSettings::Attach(FBarManager, FHelpTab);
  FRibbonSettings->OnChanged = [](const QString& ADescription) {
    // Only changes whose description starts with this word are logged.
    if (ADescription.startsWith(QStringLiteral("Wygląd")))
      LogInfoFmt(QStringLiteral("Zmieniono wygląd programu (%s)."), ADescription);
  };
  FRibbon->SetActiveTab(FHomeTab);
  FRibbon->EndUpdate();
}

void TfrmVarentaMain::BuildWmsButtons() {
  // Converts the UTF-8 literals to QString before calling NewButton.
  const auto wms = [this](const char* ACaption, const char* AHint, int AIcon, void (TfrmVarentaMain::*AClick)()) {
    return NewButton(QString::fromUtf8(ACaption), QString::fromUtf8(AHint), AIcon, AClick);
  };
  FWmsLocationsButton = wms("Struktura magazynu",
                            "Strefy i lokalizacje WMS: adresy, kody kreskowe, kolejność zbiórki, generator, import CSV, "
                            "blokady, etykiety",
                            aiWarehouse, &TfrmVarentaMain::ShowWmsLocations);
  FWmsStockButton = wms("Stany WMS",
                        "Towar w lokalizacjach, do rozlokowania i do zebrania, dokumenty bez pokrycia ruchami, "
                        "lokalizacje stałe, przesunięcia i historia ruchów",
                        aiProduct, &TfrmVarentaMain::ShowWmsStock);
  FWmsTasksButton = wms("Zadania",
                        "Zadania magazynowe: przyjęcia (z ZD, z dostawy, PW), rozlokowanie, kompletacja z zamówień, "
                        "do zebrania, uzupełnianie; monitor, przydział, priorytety, wydruk listy",
                        aiBoard, &TfrmVarentaMain::ShowWmsTasks);
  FWmsCountsButton = wms("Spis lokalizacji",
                         "Inwentaryzacja w lokalizacjach WMS: arkusze stref, regałów i adresów, spis ślepy, czytnik i "
                         "terminal, różnice jako korekty WMS i PW / RW; start WMS",
                         aiVerify, &TfrmVarentaMain::ShowWmsCounts);
  FWmsReportsButton = wms("Raporty WMS",
                          "Zajętość lokalizacji, puste lokalizacje, towary bez lokalizacji, terminy partii, historia "
                          "ruchów - wydruk i CSV",
                          aiPrint, &TfrmVarentaMain::ShowWmsReports);
  FWmsTerminalsButton = wms("Terminale",
                            "Terminale WMS: zatwierdzanie urządzeń, sesje, adres serwera i kod QR do konfiguracji "
                            "terminala",
                            aiTerminal, &TfrmVarentaMain::ShowWmsTerminals);
  FWmsOperatorsButton = wms("Operatorzy", "Operatorzy terminali WMS: PIN, kod karty, odblokowanie", aiUsers,
                            &TfrmVarentaMain::ShowWmsOperators);
  FWmsSettingsButton = wms("Ustawienia WMS",
                           "WMS w magazynach: włączenie, kontrola pakowania, przyjęcie ślepe, skan lokalizacji, "
                           "lokalizacje przyjęć i wydań",
                           aiSettings, &TfrmVarentaMain::ShowWmsSettings);
  FWmsCodesButton = wms("Oznaczanie towaru",
                        "Schematy kodów (GTIN, GS1 z partią i datą ważności, kody wagowe, wewnętrzne, wzory dostawców), "
                        "kody dostawców, etykiety towarów, sprawdzenie kodu",
                        aiBarcode, &TfrmVarentaMain::ShowWmsCodes);
}

void TfrmVarentaMain::BuildFileMenu() {
  // Must run after every button exists, because it only links buttons that already exist.
  FFileMenu = FBarManager->AddApplicationMenu(QStringLiteral("amMain"));
  FRibbon->SetApplicationMenu(FFileMenu);
  FRibbon->SetApplicationButtonText(QStringLiteral("Plik"));
  TAppBarItemLinks* links = FFileMenu->ItemLinks();
  links->Add(FPasswordButton);
  links->Add(FLogoutButton);
  links->Add(FCompanyButton);
  links->Add(FSettingsButton)->SetBeginGroup(true);
  links->Add(FAboutButton)->SetBeginGroup(true);
  links->Add(FExitButton)->SetBeginGroup(true);
  // The lambdas read the user and repository at call time, so the two-factor button follows later
  // logins.
  FTwoFactor = TTwoFactorButton::Attach(
      FPasswordButton, [this] { return FSession.User; }, [this] { return FSession.Users; });

  // The user-switch and company buttons also appear in the quick access bar.
  FQuickAccessBar = FBarManager->AddBar(QStringLiteral("Pasek szybkiego dostępu"));
  FQuickAccessBar->ItemLinks()->Add(FLogoutButton);
  FQuickAccessBar->ItemLinks()->Add(FCompanyButton);
  FQuickAccessBar->SetVisible(true);
  FRibbon->SetQuickAccessToolBar(FQuickAccessBar);
}

void TfrmVarentaMain::BuildStatusBar() {
  // Creates the central widget and its vertical layout; the status bar is the only item until the
  // welcome panel and the tabs are inserted above it.
  auto* central = new QWidget(this);
  auto* box = new QVBoxLayout(central);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  setCentralWidget(central);
  FStatusBar = new TStatusBarControl(central);
  FStatusBar->setObjectName(QStringLiteral("sbMain"));
  TAppStatusBar::Initialize(FStatusBar);
  box->addWidget(FStatusBar);
}

void TfrmVarentaMain::BuildWelcome() {
  // Relies on BuildStatusBar having already installed the central widget and its vertical layout.
  auto* box = qobject_cast<QVBoxLayout*>(centralWidget()->layout());
  FWelcome = new QWidget(centralWidget());
  FWelcome->setObjectName(QStringLiteral("lcWelcome"));
  auto* outer = new QHBoxLayout(FWelcome);
  // The stretches on both sides, together with those in middle, centre the logo and texts both
  // ways.
  outer->addStretch(1);
  auto* group = new QHBoxLayout;
  group->setSpacing(24);
  FLogo = new TAppSvgImage(FWelcome);
  FLogo->SetSvg(TAppLogo::SvgData());
  FLogo->setFixedSize(96, 96);
  group->addWidget(FLogo, 0, Qt::AlignVCenter);
  FWelcomeTexts = new QWidget(FWelcome);
  auto* texts = new QVBoxLayout(FWelcomeTexts);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(6);
  FWelcomeLabel = new QLabel(FWelcomeTexts);
  QFont big = FWelcomeLabel->font();
  big.setPointSize(20);
  big.setBold(true);
  FWelcomeLabel->setFont(big);
  FUserLabel = new QLabel(FWelcomeTexts);
  // A long database path ends in an ellipsis (whole in the tooltip) instead of widening the window.
  auto* database = new TAppLabel(QString(), FWelcomeTexts);
  database->SetElideMode(Qt::ElideMiddle);
  FDatabaseLabel = database;
  FHintLabel = new QLabel(FWelcomeTexts);
  for (QLabel* label : {FWelcomeLabel, FUserLabel, FDatabaseLabel, FHintLabel}) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    texts->addWidget(label);
  }
  group->addWidget(FWelcomeTexts, 0, Qt::AlignVCenter);
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  middle->addLayout(group);
  middle->addStretch(1);
  outer->addLayout(middle);
  outer->addStretch(1);
  // Index 0 places the welcome panel above the status bar; stretch 1 lets it fill the space left
  // over.
  box->insertWidget(0, FWelcome, 1);
}

void TfrmVarentaMain::BindPermissions() {
  FMenuPermissions->BindAdminOnly(FProgramSettingsButton);
  FMenuPermissions->BindAdminOnly(FUsersButton);
  FMenuPermissions->BindAdminOnly(FConnectionsButton);
  FMenuPermissions->BindAdminOnly(FBackupButton);
  // The work windows need view permission on the tasks function code, and the setup windows below
  // need it on the setup code.
  for (TAppBarButton* button : {FWmsStockButton, FWmsTasksButton, FWmsCountsButton, FWmsReportsButton})
    FMenuPermissions->Bind(button, QStringLiteral("WMS_TASKS"), upView);
  for (TAppBarButton* button :
       {FWmsLocationsButton, FWmsTerminalsButton, FWmsOperatorsButton, FWmsSettingsButton, FWmsCodesButton})
    FMenuPermissions->Bind(button, QStringLiteral("WMS_SETUP"), upView);
  // Bars and tabs are registered as containers with the menu permissions, next to the buttons
  // bound above.
  for (QObject* container : std::initializer_list<QObject*>{
           FStockDocumentsBar, FTradeBar, FProductsBar, FBatchesBar, FWmsWorkBar, FWmsWarehouseBar, FWmsTerminalsBar,
           FUsersBar, FProgramBar, FDatabaseBar, FHomeTab, FRecordsTab, FWmsTab, FAdminTab})
    FMenuPermissions->AddContainer(container);
}

void TfrmVarentaMain::Initialize(const TVarentaSession& ASession) {
  // The notifiers start only after the session is copied, because their settings are read from
  // FSession.
  FSession = ASession;
  UpdateUserInfo();
  FMessages->Start(TVarentaApp::MessageSettings(FSession));
  FQuestions->Start(TVarentaApp::QuestionSettings(FSession));
}

// A company with Id 0 gives "Nie wybrano firmy". Otherwise the tax number is preferred and the
// email is used only when no tax number is set; with neither, only the short name is shown.
QString TfrmVarentaMain::CompanyText() const {
  const TCompany& company = FSession.Company;
  if (company.Id == 0) return QStringLiteral("Nie wybrano firmy");
  QString text = QStringLiteral("Firma: ") + company.ShortName;
  if (!company.Nip.isEmpty())
    text += QStringLiteral(" (NIP ") + CompanyNipText(company) + QStringLiteral(")");
  else if (!company.Email.isEmpty())
    text += QStringLiteral(" (") + company.Email + QStringLiteral(")");
  return text;
}

void TfrmVarentaMain::UpdateUserInfo() {
  const TUser user = FSession.User;
  const bool logged = user.Id != 0;
  const TCompany& company = FSession.Company;
  FStatusBar->Panel(0)->SetText(
      logged ? QStringLiteral("Użytkownik: %1 (%2)").arg(user.DisplayName(), RoleWord(user)) : QStringLiteral("Nie zalogowano"));
  FStatusBar->Panel(1)->SetText(FSession.ConnectionInfo.isEmpty()
                                    ? QStringLiteral("Brak połączenia z bazą danych")
                                    : QStringLiteral("Baza danych: ") + FSession.ConnectionInfo);
  FStatusBar->Panel(3)->SetText(CompanyText());
  // The form header shows the company only when it has a tax number; otherwise it is cleared.
  TAppFormHeader::SetCompanyText(company.Id != 0 && !company.Nip.isEmpty()
                                     ? company.ShortName + QStringLiteral(" (NIP ") + CompanyNipText(company) +
                                           QStringLiteral(")")
                                     : QString());
  FWelcomeLabel->setText(logged ? QStringLiteral("Witaj, ") + user.DisplayName() : QStringLiteral("Witaj"));
  FUserLabel->setText(logged ? QStringLiteral("Zalogowano jako %1 (%2).").arg(user.Login, RoleWord(user)) : QString());
  // With no connection name the label is empty and is then hidden.
  FDatabaseLabel->setText(FSession.ConnectionName.isEmpty()
                              ? QString()
                              : QStringLiteral("Baza danych: %1 - %2").arg(FSession.ConnectionName, FSession.ConnectionInfo));
  FDatabaseLabel->setToolTip(FDatabaseLabel->text());
  // Empty labels are hidden so they leave no gap in the welcome texts.
  for (QLabel* label : {FUserLabel, FDatabaseLabel}) label->setVisible(!label->text().isEmpty());
  QString caption = QStringLiteral("Varenta");
  if (company.Id != 0) caption += QStringLiteral(" - ") + company.ShortName;
  // For example, company "ABC" and user "Jan" give "Varenta - ABC - Jan".
  if (logged) caption = QStringLiteral("%1 - %2").arg(caption, user.DisplayName());
  setWindowTitle(caption);
  FHintLabel->setText(QStringLiteral("Wybierz funkcję programu na wstążce u góry okna."));
  // Reapplies the theme's text colour to the hint label.
  ThemeChanged();
  FHintLabel->setToolTip(QString());
  FAboutButton->SetHint(QStringLiteral("Wersja %1, użytkownik: %2, baza danych: %3")
                            .arg(FVersionText.mid(7), logged ? user.DisplayName() : QStringLiteral("-"),
                                 FSession.ConnectionInfo.isEmpty() ? QStringLiteral("-") : FSession.ConnectionInfo));
  FStock->SetSession(FSession.Products, company, user);
  FMenuPermissions->Apply(user);
  // Connects the workspace to the current user, with nullptr as the connection when the session
  // has none.
  TUserWorkspace::SetUser(SessionConnection(FSession), user);
}

void TfrmVarentaMain::ThemeChanged() {
  if (FHintLabel) {
    QPalette palette = FHintLabel->palette();
    palette.setColor(QPalette::WindowText, TAppTheme::TextColor());
    FHintLabel->setPalette(palette);
  }
}

void TfrmVarentaMain::WindowsChanged() {
  if (FDestroying) return;
  // The welcome panel shows only when no child window is open, and the tab widget only when one
  // is.
  const bool none = TAppMdi::WindowCount() == 0;
  FWelcome->setVisible(none);
  if (QTabWidget* tabs = TAppMdi::Tabs()) tabs->setVisible(!none);
}

bool TfrmVarentaMain::CloseWindows(const QString& ACaption) {
  // When CloseAll reports failure, the user is asked to close the tabs; callers then abort their
  // action.
  if (TAppMdi::CloseAll()) return true;
  TAppDialog::Information(QStringLiteral("Zamknij otwarte okna programu (zakładki) i spróbuj ponownie."), ACaption);
  return false;
}

// Returns true only when the hook exists, reports success and leaves a different company Id.
// Choosing the same company gives false but still refreshes the labels; SwitchUser treats false as
// a reason to end the program.
bool TfrmVarentaMain::ChangeCompany() {
  if (!CloseWindows(QStringLiteral("Zmiana firmy"))) return false;
  const int before = FSession.Company.Id;
  bool changed = false;
  if (ExecuteSelectCompany && ExecuteSelectCompany(FSession) && FSession.Company.Id != before) {
    changed = true;
    LogInfoFmt(QStringLiteral("Użytkownik %s zmienił firmę na %s."), FSession.User.Login, FSession.Company.ShortName);
  }
  UpdateUserInfo();
  return changed;
}

void TfrmVarentaMain::SwitchUser() {
  if (!CloseWindows(QStringLiteral("Zmiana użytkownika"))) return;
  const bool wasVisible = isVisible();
  if (wasVisible) hide();
  // On every return path, the guard shows the window again only if it was visible and a user is
  // logged in at that point.
  struct TShowAgain {
    TfrmVarentaMain* Form;
    bool WasVisible;
    ~TShowAgain() {
      if (WasVisible && Form->FSession.User.Id != 0) Form->show();
    }
  } showAgain{this, wasVisible};

  const QString oldLogin = FSession.User.Login;
  LogInfoFmt(QStringLiteral("Wylogowano użytkownika %s."), oldLogin);
  // The user is cleared before the lock release and the login, so a cancelled login leaves no user
  // behind.
  FSession.User = TUser();
  if (FSession.UserLock) {
    try {
      // A failed release is logged and the switch goes on.
      FSession.UserLock->Release();
    } catch (const std::exception& error) {
      LogErrorFmt(QStringLiteral("Nie udało się zwolnić blokady użytkownika %s: %s"), oldLogin,
                  QString::fromUtf8(error.what()));
    }
  }
  // Called once with no user and once more after a successful login, so the window scale follows
  // the current user.
  TVarentaApp::BindWindowScale(FSession);

  TUser user;
  // A missing login hook counts as a cancelled login.
  TLoginOutcome outcome = ExecuteLogin ? ExecuteLogin(FSession, user) : loCancelled;
  if (outcome == loSuccess) {
    FSession.User = user;
    TVarentaApp::BindWindowScale(FSession);
    if (FSession.Company.Id != 0) {
      // A user who may use the current company keeps it; otherwise a new one must be chosen.
      if (user.HasCompanyAccess(FSession.Company.Id)) {
        TVarentaApp::ApplyCompany(FSession);
      } else {
        LogInfoFmt(QStringLiteral("Użytkownik %s nie ma dostępu do firmy %s - wybór innej firmy."), user.Login,
                   FSession.Company.ShortName);
        if (!ChangeCompany()) {
          LogInfoFmt(QStringLiteral("Program zamknięty - użytkownik %s nie wybrał firmy, do której ma dostęp."),
                     user.Login);
          // Clearing the user keeps the guard from showing the window again before the program
          // ends.
          FSession.User = TUser();
          outcome = loCancelled;
        }
      }
    } else {
      TVarentaApp::ApplyCompany(FSession);
    }
  }
  // Runs for every outcome, so the labels and permissions show either the new user or nobody.
  UpdateUserInfo();
  if (outcome == loSuccess) {
    FMessages->Start(TVarentaApp::MessageSettings(FSession));
    FQuestions->Start(TVarentaApp::QuestionSettings(FSession));
    return;
  }
  // A locked-out login and a cancelled login are logged with different messages before
  // termination.
  LogInfo(outcome == loLocked ? QStringLiteral("Program zamknięty po przekroczeniu dopuszczalnej liczby prób logowania.")
                              : QStringLiteral("Program zamknięty - logowanie anulowane."));
  if (TerminateProgram) TerminateProgram();
}

void TfrmVarentaMain::ChangePassword() {
  if (!ExecuteChangePassword) return;
  // Only a locked-out outcome ends the program; a cancel or a success returns here.
  if (ExecuteChangePassword(FSession, FSession.User) != loLocked) return;
  LogErrorFmt(QStringLiteral("Program zamknięty - przekroczono liczbę prób podania hasła przy zmianie hasła (%s)."),
              FSession.User.Login);
  if (TerminateProgram) TerminateProgram();
}

void TfrmVarentaMain::closeEvent(QCloseEvent* AEvent) {
  // The exit guard has asked its question before this runs; a refused close never gets here.
  if (!FAutoBackupDone) {
    // Set before the backup, so BackupAtClose runs at most once even if another close event
    // arrives.
    FAutoBackupDone = true;
    TVarentaApp::BackupAtClose(FSession);
  }
  // Child windows are freed before the base class finishes the close.
  TAppMdi::FreeAll();
  QMainWindow::closeEvent(AEvent);
}

QString TfrmVarentaMain::WelcomeText() const { return FWelcomeLabel->text(); }
QString TfrmVarentaMain::UserText() const { return FUserLabel->text(); }
QString TfrmVarentaMain::DatabaseText() const { return FDatabaseLabel->text(); }
QString TfrmVarentaMain::HintText() const { return FHintLabel->text(); }

QString TfrmVarentaMain::PanelText(int AIndex) const {
  // An index outside the status bar's panels gives an empty string.
  if (AIndex < 0 || AIndex >= FStatusBar->PanelCount()) return QString();
  return FStatusBar->Panel(AIndex)->Text();
}
