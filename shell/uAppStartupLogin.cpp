// TAppStartup: the user session lock, the login window's wiring, the takeover watch and the window scale.
#include "shell/uAppStartup.h"

#include "db/uDatabase.h"
#include "db/uLogger.h"
#include "db/uSqlDialect.h"
#include "platform/uPlatformOs.h"
#include "shell/uStartupTakeoverWatch.h"
#include "ui/uAppDialog.h"
#include "ui/uAppScale.h"
#include "users/uPasswordReset.h"
#include "users/uRememberedLogin.h"
#include "users/uUserSessionLock.h"
#include "users/windows/uPasswordResetForm.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>

#include <memory>

namespace {

// Registry path given to the remembered-login store together with the program key.
const QString KRememberedLoginKey = QStringLiteral("Software\\QEL Software\\ZapamietaneLogowanie");

// Single process-wide takeover watch. StartTakeoverWatch replaces it, StopTakeoverWatch destroys
// it, and otherwise it lives until static destruction.
std::unique_ptr<TStartupTakeoverWatch>& Watch() {
  static std::unique_ptr<TStartupTakeoverWatch> watch;
  return watch;
}

// Pops every override cursor. The lock's WaitProc may have pushed one, and each push needs its own
// restore.
void RestoreCursors() {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

} // namespace

// Second connection to the same profile, created if needed and owned by the caller. An existing
// connected object is reused, and a failed connect throws.
void TAppStartup::OpenStationDatabase(TdmDatabase*& AStationDatabase, const TDbConnectionParams& AProfile) {
  if (!AStationDatabase) AStationDatabase = new TdmDatabase();
  if (!AStationDatabase->IsConnected() && !AStationDatabase->Connect(AProfile))
    throw Exception(QStringLiteral("brak drugiego połączenia z bazą danych"));
}

// Creates the session lock once. It does nothing without a connected database or when ALock is
// already set. On SQL Server the lock uses the second connection, not the main one.
void TAppStartup::OpenUserLock(TdmDatabase* ADatabase, TdmDatabase*& AStationDatabase,
                               const TDbConnectionParams& AProfile, const QString& AProduct, TUserSessionLock*& ALock) {
  if (!ADatabase || !ADatabase->IsConnected() || ALock) return;
  try {
    TDbConnection* connection = &ADatabase->UniConnection();
    if (TSqlDialect::Of(*connection).IsSqlServer()) {
      OpenStationDatabase(AStationDatabase, AProfile);
      connection = &AStationDatabase->UniConnection();
    }
    ALock = new TUserSessionLock(connection, AProduct, QString());
    ALock->ConfirmTakeoverFunc = [](const QString& AQuestion) {
      return TAppDialog::Confirm(AQuestion, QStringLiteral("Użytkownik jest już zalogowany"), true,
                                 QStringLiteral("Wyloguj tamtą sesję"));
    };
    // Pushes a wait cursor only when none is active, so repeated waits stack no cursors.
    // RestoreCursors in UserCheck removes it.
    ALock->WaitProc = [] {
      if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    };
  } catch (const std::exception& E) {
    LogError(QStringLiteral("Nie udało się przygotować blokady zalogowanego użytkownika (praca bez niej): ") +
             QString::fromUtf8(E.what()));
    // Frees a lock already created before the failure and leaves the caller's pointer null, so the
    // later steps run without a lock.
    delete std::exchange(ALock, nullptr);
  }
}

// An empty function when there is no lock. Otherwise the scope guard clears any wait cursor when
// CheckLogin returns or throws.
TCheckUserFunc TAppStartup::UserCheck(TUserSessionLock* ALock) {
  if (!ALock) return {};
  return [ALock](const TUser& AUser, QString& AMessage) {
    const auto restore = qScopeGuard([] { RestoreCursors(); });
    return ALock->CheckLogin(AUser, AMessage);
  };
}

TLoginConfigureProc TAppStartup::RememberedLoginSetup(TUserRepository* AUsers, TdmDatabase* ADatabase,
                                                      const QString& AProgramKey) {
  if (!AUsers || !ADatabase) return {};
  const TRememberedLoginStore store = TRememberedLoginStore::Make(
      AProgramKey, TRememberedLoginStore::ScopeOf(&ADatabase->UniConnection()), KRememberedLoginKey);
  const QString computer = PlatformComputerName();
  return [AUsers, store, computer](TfrmLogin& AForm) { TRememberedLoginSetup::Configure(&AForm, AUsers, store, computer); };
}

TResetPasswordFunc TAppStartup::PasswordResetFunc(TUserRepository* AUsers, TdmDatabase* ADatabase) {
  if (!AUsers || !ADatabase) return {};
  TDbConnection* connection = &ADatabase->UniConnection();
  // The raw repository and connection pointers are captured, so both must outlive every use of the
  // returned function.
  return [AUsers, connection](QString& ALogin) {
    TPasswordReset reset(AUsers);
    reset.ProgramTitle = ProgramTitle();
    reset.MailSettingsFunc = TPasswordReset::ProgramMailSettings(connection);
    return TfrmPasswordReset::Execute(&reset, ALogin);
  };
}

// When the admin account has just been created, remembered login, password reset and two-factor
// are left unset; the form gets "Admin" pre-filled and a status note instead.
TLoginConfigureProc TAppStartup::LoginSetup(TUserRepository* AUsers, TdmDatabase* ADatabase, const QString& AProgramKey,
                                            TUserSessionLock* ALock, bool AAdminCreated) {
  const TCheckUserFunc check = UserCheck(ALock);
  TLoginConfigureProc remembered;
  TResetPasswordFunc reset;
  TDbConnection* twoFactor = nullptr;
  if (!AAdminCreated) {
    remembered = RememberedLoginSetup(AUsers, ADatabase, AProgramKey);
    reset = PasswordResetFunc(AUsers, ADatabase);
    if (ADatabase) twoFactor = &ADatabase->UniConnection();
  }
  return [check, remembered, reset, twoFactor, AAdminCreated](TfrmLogin& AForm) {
    AForm.SetCheckUserFunc(check);
    AForm.SetResetPasswordFunc(reset);
    // Two-factor setup runs only when both a connection and the hook are present.
    if (twoFactor && Hooks().TwoFactorLogin) Hooks().TwoFactorLogin(AForm, *twoFactor);
    if (AAdminCreated) {
      AForm.SetInitialLogin(QStringLiteral("Admin"));
      AForm.ShowStatus(QStringLiteral("Pierwsze uruchomienie: utworzono konto administratora Admin (hasło domyślne w "
                                      "dokumentacji programu). Po zalogowaniu trzeba ustawić nowe hasło."),
                       false);
    } else if (remembered) {
      remembered(AForm);
    }
  };
}

TLoginOutcome TAppStartup::LoginDialog(TUserRepository* AUsers, TdmDatabase* ADatabase, const QString& ATitle,
                                       const QString& AProgramKey, TUserSessionLock* ALock, bool AAdminCreated,
                                       TUser& AUser) {
  // AUser is reset first. The current-user globals change only on success, so a cancelled or
  // locked login leaves them as they were.
  AUser = TUser();
  const TLoginConfigureProc configure = LoginSetup(AUsers, ADatabase, AProgramKey, ALock, AAdminCreated);
  const TLoginOutcome outcome = TfrmLogin::Execute(AUsers, AUser, ATitle, configure);
  if (outcome == loSuccess) {
    CurrentUserLogin = AUser.Login;
    CurrentUserIsAdmin = AUser.IsAdmin;
  }
  return outcome;
}

bool TAppStartup::Login(TUserRepository* AUsers, TdmDatabase* ADatabase, const QString& ATitle,
                        const QString& AProgramKey, TUserSessionLock* ALock, bool AAdminCreated, TUser& AUser) {
  const TLoginOutcome outcome = LoginDialog(AUsers, ADatabase, ATitle, AProgramKey, ALock, AAdminCreated, AUser);
  switch (outcome) {
  // Only success starts the takeover watch; locked and cancelled outcomes are logged separately
  // and end start-up.
  case loSuccess: StartTakeoverWatch(ALock, AUser.DisplayName()); return true;
  case loLocked: LogError(QStringLiteral("Program zamknięty po przekroczeniu dopuszczalnej liczby prób logowania.")); return false;
  default: LogInfo(QStringLiteral("Program zamknięty - logowanie anulowane.")); return false;
  }
}

void TAppStartup::StartTakeoverWatch(TUserSessionLock* ALock, const QString& AUserName) {
  StopTakeoverWatch();
  if (ALock) Watch() = std::make_unique<TStartupTakeoverWatch>(ALock, AUserName);
}

void TAppStartup::StopTakeoverWatch() { Watch().reset(); }

TStartupTakeoverWatch* TAppStartup::TakeoverWatch() { return Watch().get(); }

// False while no watch exists.
bool TAppStartup::TakenOver() { return Watch() && Watch()->TakenOver(); }

// Without a repository or with user Id 0, the handler is cleared. Otherwise each saved scale is
// stored under that user's id and logged.
void TAppStartup::BindWindowScale(TUserRepository* AUsers, const TUser& AUser) {
  if (!AUsers || AUser.Id == 0) {
    TAppScale::OnScaleSaved = nullptr;
    return;
  }
  // Id and login are copied into the handler so it does not depend on AUser; AUsers must outlive
  // the binding.
  const int32_t id = AUser.Id;
  const QString login = AUser.Login;
  TAppScale::OnScaleSaved = [AUsers, id, login](int AScale) {
    AUsers->SetWindowScale(id, AScale);
    LogInfoFmt(QStringLiteral("Użytkownik %s zmienił wielkość okien na %d%%."), login, AScale);
  };
}
