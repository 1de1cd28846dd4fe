/*
 * Implements the static start-up, query and shutdown routines over a TVarentaSession, plus the
 * application object that catches exceptions from event delivery. Run clears the session, runs
 * Start and hands over to the RunMainWindow hook. On every return, a scope guard runs Shutdown and
 * then any requested restart. Start goes in order: register functions and migrations, initialize
 * start-up, choose and connect a database, migrate and create repositories, open the user lock,
 * log in, bind the window scale and pick a firm. It checks for a takeover after login and again
 * after the firm choice. Hooks let later subsystems add their parts, and Shutdown frees dependents
 * before what they depend on.
 */
#include "shell/uVarentaApp.h"

#include "common/uException.h"
#include "db/uDatabase.h"
#include "db/uDbMigrations.h"
#include "db/uLogger.h"
#include "db/uMigrationModules.h"
#include "db/uProgramParameters.h"
#include "firms/uCompanyRepository.h"
#include "jpk/uXmlSchemaRepository.h"
#include "service/uAppFaq.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppMessageServer.h"
#include "service/uServiceHttp.h"
#include "service/uAppQuestionRepository.h"
#include "service/uAppQuestionUpdate.h"
#include "shell/uAppStartup.h"
#include "stock/uProductRepository.h"
#include "stock/uProductSchema.h"
#include "ui/uAppDialog.h"
#include "users/uUserRepository.h"
#include "users/uUserSchema.h"
#include "users/uUserSessionLock.h"
#include "wms/uWmsCodeRepository.h"
#include "wms/uWmsCodeSchema.h"
#include "wms/uWmsRepository.h"
#include "wms/uWmsSchema.h"
#include "wms/uWmsTerminalRepository.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_tasks/uWmsCountSchema.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskSchema.h"

#include <QGuiApplication>

#include <utility>

namespace {

// Deletes the object and nulls the field, so a second Shutdown finds null and deleting null does
// nothing.
template <class T>
void FreeField(T*& AField) {
  delete std::exchange(AField, nullptr);
}

} // namespace

TVarentaAppHooks& TVarentaApp::Hooks() {
  // A function-local static gives one hook set for the whole process, built on first use.
  static TVarentaAppHooks hooks;
  return hooks;
}

int TVarentaApp::Run(TVarentaSession& ASession) {
  // The name, not the display name: Qt adds a set display name to every window caption.
  QGuiApplication::setApplicationName(ProgramTitle);
  ClearSession(ASession);
  // The destructor runs Shutdown and then RestartIfRequested on every return from Run, including
  // the early one after a failed Start, so a half-filled session is still freed.
  struct TFinally {
    TVarentaSession& Session;
    ~TFinally() {
      Shutdown(Session);
      RestartIfRequested();
    }
  } finally{ASession};
  // A start that stops is reported as exit code 0, not as an error code.
  if (!Start(ASession)) return 0;
  if (const auto& runMain = Hooks().RunMainWindow) return runMain(ASession);
  LogInfoFmt(QStringLiteral("Start programu zakończony: użytkownik %s, firma %s. Okno główne programu nie jest jeszcze "
                            "dostępne - program kończy pracę."),
             ASession.User.Login, ASession.Company.ShortName);
  return 0;
}

void TVarentaApp::RegisterFunctions() {
  // Each group is guarded by one of its codes, so a repeated call does not register the group
  // twice.
  if (!IsAppFunctionRegistered(ProductsFunctionCode)) RegisterProductFunctions(ProductFunctionsGroup);
  if (!IsAppFunctionRegistered(WmsSetupFunctionCode)) RegisterWmsFunctions(WmsFunctionsGroup);
  if (const auto& more = Hooks().RegisterFunctions) more();
}

void TVarentaApp::RegisterMigrations() {
  TMigrationModuleRoutines routines;
  routines.Uzytkownicy = RegisterUserMigrations;
  routines.Firmy = RegisterCompanyMigrations;
  routines.UzytkownicySesje = RegisterUserSessionMigrations;
  routines.Towary = RegisterProductMigrations;
  routines.Wms = RegisterWmsMigrations;
  routines.WmsSpis = RegisterWmsCountMigrations;
  routines.WmsTerminal = RegisterWmsTerminalMigrations;
  routines.WmsZadania = RegisterWmsTaskMigrations;
  routines.WmsKody = RegisterWmsCodeMigrations;
  routines.Schematy = RegisterXmlSchemaMigrations;
  routines.Wiadomosci = TAppMessageRepository::RegisterMigrations;
  routines.PytaniaOdpowiedzi = TAppFaqRepository::RegisterMigrations;
  routines.Pytania = TAppQuestionRepository::RegisterMigrations;
  RegisterAllMigrationModules(routines);
  // These usage checks are removed again at the end of Shutdown.
  RegisterWmsProductUsageCheck();
  RegisterWmsTerminalUserUsageCheck();
  RegisterWmsDeliveryCheck();
  RegisterWmsCodeProductUsageCheck();
}

bool TVarentaApp::Start(TVarentaSession& ASession) {
  RegisterFunctions();
  RegisterMigrations();
  TAppStartup::Initialize(ProgramTitle);
  if (ASession.ConfigFileName.isEmpty()) ASession.ConfigFileName = TDbConnectionConfig::DefaultFileName();
  // ChooseDatabase runs only when the file names no default profile; if the user declines it,
  // start-up ends.
  if (!HasDefaultProfile(ASession.ConfigFileName) && !ChooseDatabase(ASession)) return false;

  TDbConnectionParams profile;
  if (!TAppStartup::ConnectInteractive(ASession.Database, ASession.ConfigFileName, profile)) return false;
  SetConnection(ASession, profile);

  bool adminCreated = false;
  QString error;
  if (!PrepareDatabase(ASession, adminCreated, error)) {
    LogError(error);
    TAppDialog::Error(error, QStringLiteral("Nie można przygotować bazy danych"));
    return false;
  }
  // The lock is opened after preparation and before login, because Login receives it.
  OpenUserLock(ASession);

  TUser user;
  if (!TAppStartup::Login(ASession.Users, ASession.Database, ProgramTitle, ProgramTitle, ASession.UserLock,
                          adminCreated, user))
    return false;
  ASession.User = user;
  BindWindowScale(ASession);

  // The takeover watch can end the session during the login or the firm dialog, so the check is
  // repeated after each and then start-up returns false quietly.
  if (TAppStartup::TakenOver()) return false;
  if (!SelectCompany(ASession, false)) {
    // The "no firm chosen" line is logged only when the failure did not come from a takeover.
    if (!TAppStartup::TakenOver()) LogInfo(QStringLiteral("Program zamknięty - nie wybrano firmy."));
    return false;
  }
  if (TAppStartup::TakenOver()) return false;
  StartBackupReminder(ASession);
  return true;
}

bool TVarentaApp::PrepareDatabase(TVarentaSession& ASession, bool& AAdminCreated, QString& AError) {
  // Both outputs are reset first, so every return describes this call only.
  AAdminCreated = false;
  AError.clear();
  if (!IsConnected(ASession)) {
    AError = QStringLiteral("Brak połączenia z bazą danych.");
    return false;
  }
  TDbConnection& connection = ASession.Database->UniConnection();
  const QString provider = DbDialectName(connection);
  // The dialect is checked before migrating, so an unsupported provider leaves the database
  // untouched and is named in the message.
  if (!TProductRepository::IsSupportedProvider(provider)) {
    AError = Format(QStringLiteral("Program Varenta działa na bazach SQL Server i SQLite (wybrana baza: %s). Wybierz inne "
                                   "połączenie w ustawieniach połączenia z bazą danych."),
                    provider);
    return false;
  }
  // Repeated here so PrepareDatabase also works when called without Start.
  RegisterMigrations();
  if (!TDbMigrator::Global().Migrate(connection, AError)) return false;
  // Logging to the database is switched on only after migration has succeeded.
  SetLogConnection(&connection);
  SetLogToDatabase(true);
  try {
    // Each object is created only when missing, so a repeated call keeps the existing ones. After
    // a throw, whatever was already created stays in the session for Shutdown to free.
    if (!ASession.Users) ASession.Users = new TUserRepository(&connection);
    AAdminCreated = ASession.Users->EnsureDefaultAdmin();
    if (!ASession.Parameters) ASession.Parameters = new TProgramParameters(&connection);
  } catch (const std::exception& E) {
    AError = QStringLiteral("Nie można przygotować kont użytkowników: ") + QString::fromUtf8(E.what());
    return false;
  }
  try {
    if (!ASession.Companies) ASession.Companies = new TCompanyRepository(&connection);
    if (!ASession.Products) ASession.Products = new TProductRepository(&connection);
    // The order is required: Wms takes Products, and Counts and Tasks take Wms.
    if (!ASession.Wms) ASession.Wms = new TWmsRepository(&connection, ASession.Products);
    if (!ASession.Counts) ASession.Counts = new TWmsCountRepository(ASession.Wms);
    if (!ASession.Terminals) ASession.Terminals = new TWmsTerminalRepository(&connection);
    if (!ASession.Tasks) ASession.Tasks = new TWmsTaskRepository(ASession.Wms);
    if (const auto& more = Hooks().PrepareRepositories) more(ASession);
    // The code resolver last, over the session's WMS repository, which keeps it alive.
    if (!ASession.Wms->CodeResolver()) TWmsCodeResolver::Install(ASession.Wms);
  } catch (const std::exception& E) {
    AError = QStringLiteral("Nie można przygotować firm, kartoteki i WMS: ") + QString::fromUtf8(E.what());
    return false;
  }
  if (AAdminCreated)
    LogWarningFmt(QStringLiteral("Utworzono konto administratora %s - hasło trzeba zmienić przy pierwszym logowaniu."),
                  QStringLiteral("Admin"));
  return true;
}

bool TVarentaApp::SelectCompany(TVarentaSession& ASession, bool AAlwaysAsk) {
  TCompany company = ASession.Company;
  const TUser user = ASession.User;
  TStartupCompanyFilter filter;
  // Without a logged-in user, the filter stays default-constructed.
  if (IsLoggedIn(ASession)) filter = [user](const TCompany& ACompany) { return user.HasCompanyAccess(ACompany.Id); };
  // Works on a copy; the session's firm changes, and is applied, only when the choice succeeds.
  if (!TAppStartup::SelectCompany(ASession.Companies, company, AAlwaysAsk, filter)) return false;
  ASession.Company = company;
  ApplyCompany(ASession);
  return true;
}

void TVarentaApp::ApplyCompany(TVarentaSession& ASession) {
  if (IsLoggedIn(ASession)) ASession.Users->ApplyCompany(ASession.User, ASession.Company.Id);
}

TAppMessageSettings TVarentaApp::MessageSettings(const TVarentaSession& ASession) {
  TAppMessageSettings settings;
  settings.Product = ProductKey;
  settings.ProgramTitle = ProgramTitle;
  settings.PublicKey = TServiceHttp::PublicKey();
  settings.AccessToken = [] { return TServiceHttp::Token(); };
  const TVarentaSession* session = &ASession;
  settings.Connection = [session]() -> TDbConnection* {
    // Checked at each call, so after a disconnect the settings get null instead of a stale
    // connection.
    return IsConnected(*session) ? &session->Database->UniConnection() : nullptr;
  };
  settings.UserId = ASession.User.Id;
  return settings;
}

TAppQuestionSettings TVarentaApp::QuestionSettings(const TVarentaSession& ASession) {
  TAppQuestionSettings settings;
  settings.Messages = MessageSettings(ASession);
  settings.UserName = ASession.User.DisplayName();
  settings.IsAdmin = ASession.User.IsAdmin;
  settings.AppVersion = ProgramVersion();
  return settings;
}

bool TVarentaApp::IsConnected(const TVarentaSession& ASession) {
  return ASession.Database && ASession.Database->IsConnected();
}

bool TVarentaApp::IsLoggedIn(const TVarentaSession& ASession) {
  return IsConnected(ASession) && ASession.Users && ASession.User.Id != 0;
}

bool TVarentaApp::HasCompany(const TVarentaSession& ASession) { return CompanyAssigned(ASession.Company); }

TProductAccess TVarentaApp::ProductAccess(const TVarentaSession& ASession) { return MakeProductAccess(ASession.User); }

TWmsAccess TVarentaApp::WmsAccess(const TVarentaSession& ASession) { return WmsAccessFor(ASession.User); }

TUserCompanyInfos TVarentaApp::UserCompanies(const TVarentaSession& ASession) {
  TUserCompanyInfos result;
  if (!ASession.Companies) return result;
  for (const TCompany& company : ASession.Companies->GetCompanies()) {
    TUserCompanyInfo info;
    info.Id = company.Id;
    info.Name = company.ShortName;
    // Revenue-records firms are identified by their email; all others by "NIP " followed by the
    // tax number text.
    info.Identity = company.Kind == ckRevenueRecords ? company.Email : QStringLiteral("NIP ") + CompanyNipText(company);
    result.append(info);
  }
  return result;
}

QString TVarentaApp::ProgramVersion(const QString& AExeFileName) { return TAppStartup::ProgramVersion(AExeFileName); }

QString TVarentaApp::ConnectionDescription(const TDbConnectionParams& AProfile) {
  return TAppStartup::ConnectionDescription(AProfile);
}

void TVarentaApp::BindWindowScale(TVarentaSession& ASession) {
  // The user repository is passed only for a logged-in user; otherwise null is passed.
  TAppStartup::BindWindowScale(IsLoggedIn(ASession) ? ASession.Users : nullptr, ASession.User);
}

void TVarentaApp::StartBackupReminder(TVarentaSession& ASession) {
  if (IsLoggedIn(ASession) && ASession.User.IsAdmin)
    if (const auto& reminder = Hooks().StartBackupReminder) reminder(ASession);
}

void TVarentaApp::BackupAtClose(TVarentaSession& ASession) {
  if (!IsConnected(ASession)) return;
  // Skipped without a connection; the hook is told whether a logged-in administrator is closing.
  if (const auto& backup = Hooks().BackupAtClose) backup(ASession, IsLoggedIn(ASession) && ASession.User.IsAdmin);
}

void TVarentaApp::ReleaseConnections(TVarentaSession& ASession) {
  TAppStartup::ReleaseConnections(ASession.Database, ASession.StationDatabase, ASession.UserLock);
}

void TVarentaApp::RestartIfRequested() {
  // exchange reads and clears the flag together, so each request causes at most one restart.
  if (!std::exchange(RestartRequested, false)) return;
  TAppStartup::Restart(ProgramTitle);
}

void TVarentaApp::SetConnection(TVarentaSession& ASession, const TDbConnectionParams& AProfile) {
  ASession.ConnectionName = AProfile.Name;
  ASession.ConnectionParams = AProfile;
  ASession.ConnectionInfo = ConnectionDescription(AProfile);
}

void TVarentaApp::OpenUserLock(TVarentaSession& ASession) {
  TAppStartup::OpenUserLock(ASession.Database, ASession.StationDatabase, ASession.ConnectionParams, ProductKey,
                            ASession.UserLock);
}

void TVarentaApp::Shutdown(TVarentaSession& ASession) {
  // The resolver holds a code repository over the WMS one: it goes before any repository.
  if (ASession.Wms) ASession.Wms->SetCodeResolver(nullptr);
  if (const auto& more = Hooks().FreeRepositories) more(ASession);
  TAppStartup::Detach(ASession.Database);
  // Dependents go first: terminals, tasks and counts before Wms, and Wms before Products. The lock
  // and the databases go last, through FreeSession.
  FreeField(ASession.Terminals);
  FreeField(ASession.Tasks);
  FreeField(ASession.Counts);
  FreeField(ASession.Wms);
  FreeField(ASession.Products);
  FreeField(ASession.Users);
  FreeField(ASession.Parameters);
  FreeField(ASession.Companies);
  TAppStartup::FreeSession(ASession.UserLock, ASession.StationDatabase, ASession.Database);
  UnregisterWmsProductUsageCheck();
  UnregisterWmsTerminalUserUsageCheck();
  UnregisterWmsDeliveryCheck();
  UnregisterWmsCodeProductUsageCheck();
  // Resetting to a default session makes every pointer null, so a second Shutdown is harmless.
  ClearSession(ASession);
}

void TVarentaApp::ClearSession(TVarentaSession& ASession) { ASession = TVarentaSession(); }

TVarentaApplication::TVarentaApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) {}

bool TVarentaApplication::notify(QObject* AReceiver, QEvent* AEvent) {
  // Every event delivery in the application passes through Deliver.
  return Deliver(AReceiver, [&] { return QApplication::notify(AReceiver, AEvent); });
}

bool TVarentaApplication::Deliver(QObject* AReceiver, const std::function<bool()>& ADeliver) {
  try {
    return ADeliver();
  } catch (const std::exception& E) {
    TAppStartup::HandleException(AReceiver, E);
  } catch (...) {
    // Exceptions not derived from std::exception reach the handler as an Exception with an empty
    // message.
    TAppStartup::HandleException(AReceiver, Exception(QString()));
  }
  // Reached only after handling; the event counts as not handled, and the event loop goes on.
  return false;
}
