#pragma once
// The program's one main window: the ribbon with its tabs, groups and buttons, the "Plik" menu, the
// quick-access toolbar, the status bar and the welcome panel shown while no child window is open. Child
// windows open as tabs (TAppMdi). It keeps a copy of the session, shows who is logged in, which database
// and which firm are in use, binds every ribbon command to the user's rights and carries the user-level
// commands: change firm, change password, change user, close. The commands that open other windows are
// in uVarentaMainCommands.cpp.
//
// Commands whose windows the program does not have yet get no button; their groups and tabs stay hidden
// (they are containers of the menu permissions) until a later unit adds the buttons.
#include "db_admin/windows/uDbBackupForm.h"
#include "shell/uProgramSettingsBackup.h"
#include "shell/uVarentaSession.h"
#include "users/windows/uLoginForm.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class QCloseEvent;
class QLabel;
class TAppApplicationMenu;
class TAppBar;
class TAppBarButton;
class TAppBarManager;
class TAppMessagesNotifier;
class TAppQuestionsNotifier;
class TAppNoticeLabel;
class TAppNoticePanel;
class TAppRibbon;
class TAppRibbonSettings;
class TAppRibbonTab;
class TAppSvgImage;
class TMenuPermissions;
class TStatusBarControl;
class TStockWindows;
class TTwoFactorButton;

// Shows the login for a user switch and fills the user.
using TVarentaLoginFunc = std::function<TLoginOutcome(TVarentaSession& ASession, TUser& AUser)>;
// Changes the password of a user.
using TVarentaPasswordFunc = std::function<TLoginOutcome(TVarentaSession& ASession, const TUser& AUser)>;
// Lets the user choose a firm on the session; true when one was chosen.
using TVarentaCompanyFunc = std::function<bool(TVarentaSession& ASession)>;
// The backup service of the program settings window; none: the window has no backup page.
using TVarentaSettingsBackupFunc = std::function<TProgramSettingsBackupPtr()>;

class TfrmVarentaMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmVarentaMain(QWidget* AParent = nullptr);
  ~TfrmVarentaMain() override;

  // Copies the session and shows it; called once after the window is made.
  // Opens the main window on the session, runs the program's event loop until it closes; its exit code.
  static int Run(TVarentaSession& ASession);
  void Initialize(const TVarentaSession& ASession);
  // Status panels, welcome texts, caption, the firm line, the window table's session, the rights of the
  // bound commands and the per-user workspace, from the session copy.
  void UpdateUserInfo();
  QString CompanyText() const;
  bool ChangeCompany();
  void SwitchUser();
  void ChangePassword();
  // Closes every child window; false, after telling the user, when one stayed open.
  bool CloseWindows(const QString& ACaption);

  // ---- commands (uVarentaMainCommands.cpp) ----
  void ShowProducts(bool AServices);
  void ShowStockDocuments(bool AAssemblyOnly);
  void ShowStockOrders();
  void ShowPriceLists();
  void ShowInventories();
  void ShowStockBatches();
  bool CanOpenStock(const QString& ACaption) const;
  // CanOpenStock, then the session's WMS and count repositories; a missing one gives false silently.
  bool CanOpenWms(const QString& ACaption) const;
  // The WMS windows: each starts with CanOpenWms and opens its window with the session user's access.
  void ShowWmsLocations();
  void ShowWmsStock();
  void ShowWmsTasks();
  void ShowWmsCounts();
  void ShowWmsReports();
  void ShowWmsTerminals();
  void ShowWmsOperators();
  void ShowWmsCodes();
  void ShowWmsSettings();
  QString AboutText() const;
  void ShowAbout();
  void ShowUsers();
  // The program settings window on the session's parameters and profile; the backup settings may be
  // changed by an administrator only.
  void ShowProgramSettings();
  // The connections window on the session's profiles file; a save is confirmed (it works from the next run).
  void ShowConnections();
  // Backup and restore of the session's database; a restore (or connections released without one) ends
  // in a restart of the program.
  void ShowBackup();
  // Closes the child windows and every connection of the session before a restore; false when a window
  // stayed open.
  bool ReleaseDatabase();
  // The program update window; the command exists only where an installer can be started.
  void ShowAppUpdate();

  // Hooks, given their defaults at creation.
  TVarentaLoginFunc ExecuteLogin;
  TVarentaPasswordFunc ExecuteChangePassword;
  TVarentaCompanyFunc ExecuteSelectCompany;
  std::function<void()> TerminateProgram;
  std::function<void()> RestartProgram;
  TVarentaSettingsBackupFunc SettingsBackup;
  TDbBackupExecuteFunc ExecuteBackup;

  const TVarentaSession& Session() const { return FSession; }
  TVarentaSession& Session() { return FSession; }
  TMenuPermissions* MenuPermissions() const { return FMenuPermissions; }
  TStockWindows* Stock() const { return FStock; }
  TAppRibbon* Ribbon() const { return FRibbon; }
  TAppBarManager* BarManager() const { return FBarManager; }
  TAppApplicationMenu* FileMenu() const { return FFileMenu; }
  TAppBar* QuickAccessBar() const { return FQuickAccessBar; }
  TAppRibbonTab* HomeTab() const { return FHomeTab; }
  TAppRibbonTab* RecordsTab() const { return FRecordsTab; }
  TAppRibbonTab* WmsTab() const { return FWmsTab; }
  // The nine WMS buttons in ribbon order.
  QList<TAppBarButton*> WmsButtons() const {
    return {FWmsTasksButton,     FWmsStockButton, FWmsCountsButton,   FWmsReportsButton,   FWmsLocationsButton,
            FWmsCodesButton, FWmsSettingsButton, FWmsTerminalsButton, FWmsOperatorsButton};
  }
  TAppRibbonTab* AdminTab() const { return FAdminTab; }
  TAppRibbonTab* HelpTab() const { return FHelpTab; }
  TAppBar* StockDocumentsBar() const { return FStockDocumentsBar; }
  TAppBar* TradeBar() const { return FTradeBar; }
  TAppBar* ProductsBar() const { return FProductsBar; }
  TAppBar* BatchesBar() const { return FBatchesBar; }
  TAppBar* HelpBar() const { return FHelpBar; }
  TAppBarButton* CompanyButton() const { return FCompanyButton; }
  TAppBarButton* PasswordButton() const { return FPasswordButton; }
  TAppBarButton* LogoutButton() const { return FLogoutButton; }
  TAppBarButton* ExitButton() const { return FExitButton; }
  TAppBarButton* AboutButton() const { return FAboutButton; }
  TAppBarButton* UsersButton() const { return FUsersButton; }
  TAppBarButton* SettingsButton() const { return FSettingsButton; }
  TAppBarButton* ProgramSettingsButton() const { return FProgramSettingsButton; }
  TAppBarButton* BackupButton() const { return FBackupButton; }
  TAppBarButton* ConnectionsButton() const { return FConnectionsButton; }
  TAppBar* DatabaseBar() const { return FDatabaseBar; }
  bool AutoBackupDone() const { return FAutoBackupDone; }
  TAppBarButton* UpdateButton() const { return FUpdateButton; }
  TAppBar* UsersBar() const { return FUsersBar; }
  TAppBar* ProgramBar() const { return FProgramBar; }
  TTwoFactorButton* TwoFactor() const { return FTwoFactor; }
  TAppRibbonSettings* RibbonSettings() const { return FRibbonSettings; }
  // The maker's messages: the button in the "Pomoc" group, the background check, the badge source.
  TAppMessagesNotifier* Messages() const { return FMessages; }
  // The questions to the maker: the button after the messages', the background checks, the badge source.
  TAppQuestionsNotifier* Questions() const { return FQuestions; }
  TStatusBarControl* StatusBar() const { return FStatusBar; }
  // What is new from the maker's service: on the status bar and among the welcome texts.
  TAppNoticePanel* NoticePanel() const { return FNoticePanel; }
  TAppNoticeLabel* NoticeLabel() const { return FNoticeLabel; }
  QWidget* Welcome() const { return FWelcome; }
  QWidget* WelcomeTexts() const { return FWelcomeTexts; }
  QString WelcomeText() const;
  QString UserText() const;
  QString DatabaseText() const;
  QString HintText() const;
  // The texts of the four status panels: 0 user, 1 database, 2 version, 3 firm.
  QString PanelText(int AIndex) const;

protected:
  void closeEvent(QCloseEvent* AEvent) override;

private:
  void BuildRibbon();
  void BuildWmsButtons();
  void BuildFileMenu();
  void BuildStatusBar();
  void BuildWelcome();
  void BindPermissions();
  TAppBarButton* NewButton(const QString& ACaption, const QString& AHint, int AIcon, void (TfrmVarentaMain::*AClick)());
  void WindowsChanged();
  void ThemeChanged();
  void SetDefaultHooks();

  TVarentaSession FSession;
  TMenuPermissions* FMenuPermissions = nullptr;
  TStockWindows* FStock = nullptr;
  TAppBarManager* FBarManager = nullptr;
  TAppRibbon* FRibbon = nullptr;
  TStatusBarControl* FStatusBar = nullptr;
  QWidget* FWelcome = nullptr;
  QWidget* FWelcomeTexts = nullptr;
  TAppSvgImage* FLogo = nullptr;
  QLabel* FWelcomeLabel = nullptr;
  QLabel* FUserLabel = nullptr;
  QLabel* FDatabaseLabel = nullptr;
  QLabel* FHintLabel = nullptr;
  TAppApplicationMenu* FFileMenu = nullptr;
  TAppBar* FQuickAccessBar = nullptr;
  TAppRibbonTab* FHomeTab = nullptr;
  TAppRibbonTab* FRecordsTab = nullptr;
  TAppRibbonTab* FWmsTab = nullptr;
  TAppRibbonTab* FAdminTab = nullptr;
  TAppRibbonTab* FHelpTab = nullptr;
  TAppBar* FStockDocumentsBar = nullptr;
  TAppBar* FTradeBar = nullptr;
  TAppBar* FProductsBar = nullptr;
  TAppBar* FBatchesBar = nullptr;
  TAppBar* FWmsWorkBar = nullptr;
  TAppBar* FWmsWarehouseBar = nullptr;
  TAppBar* FWmsTerminalsBar = nullptr;
  TAppBar* FUsersBar = nullptr;
  TAppBar* FProgramBar = nullptr;
  TAppBar* FDatabaseBar = nullptr;
  TAppBar* FHelpBar = nullptr;
  TAppBarButton* FCompanyButton = nullptr;
  TAppBarButton* FPasswordButton = nullptr;
  TAppBarButton* FLogoutButton = nullptr;
  TAppBarButton* FExitButton = nullptr;
  TAppBarButton* FAboutButton = nullptr;
  TAppBarButton* FUsersButton = nullptr;
  TAppBarButton* FSettingsButton = nullptr;
  TAppBarButton* FProgramSettingsButton = nullptr;
  TAppBarButton* FBackupButton = nullptr;
  TAppBarButton* FConnectionsButton = nullptr;
  TAppBarButton* FUpdateButton = nullptr;
  TAppBarButton* FWmsLocationsButton = nullptr;
  TAppBarButton* FWmsStockButton = nullptr;
  TAppBarButton* FWmsTasksButton = nullptr;
  TAppBarButton* FWmsCountsButton = nullptr;
  TAppBarButton* FWmsReportsButton = nullptr;
  TAppBarButton* FWmsTerminalsButton = nullptr;
  TAppBarButton* FWmsOperatorsButton = nullptr;
  TAppBarButton* FWmsSettingsButton = nullptr;
  TAppBarButton* FWmsCodesButton = nullptr;
  TTwoFactorButton* FTwoFactor = nullptr;
  TAppRibbonSettings* FRibbonSettings = nullptr;
  TAppMessagesNotifier* FMessages = nullptr;
  TAppQuestionsNotifier* FQuestions = nullptr;
  TAppNoticePanel* FNoticePanel = nullptr;
  TAppNoticeLabel* FNoticeLabel = nullptr;
  QString FVersionText;
  bool FAutoBackupDone = false;
  bool FDestroying = false;
};
