/*
 * Implements the start-up services that need no connection flow: one-time set-up, exception
 * reporting, version and connection texts, restart, firm choice and releasing a session's modules.
 * The program title lives in one function-local static that Initialize sets and ProgramTitle
 * reads. Restart and SelectCompany each try a replaceable function first and fall back to a real
 * process or window when it is empty. FreeSession and ReleaseConnections both stop the takeover
 * watch before touching the lock and the modules, but only FreeSession deletes them.
 */
#include "shell/uAppStartup.h"

#include "common/uException.h"
#include "db/uAppDataFolder.h"
#include "db/uDatabase.h"
#include "db/uLogger.h"
#include "db_admin/uDbMaintenance.h"
#include "firms/uCompanyRepository.h"
#include "platform/uPlatformOs.h"
#include "shell/uCompanySelectForm.h"
#include "shell/uStartupTakeoverWatch.h"
#include "shell/uVersion.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppLanguage.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "users/uUserSessionLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString& Title() {
  static QString title = QStringLiteral("Varenta");
  return title;
}

// The readable name of a C++ type (the run-time's own form where it cannot be demangled).
QString TypeName(const std::type_info& AType) {
#if defined(__GNUG__)
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer or null, and free accepts both; when status is not 0,
  // the mangled name is used instead.
  char* name = abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status);
  const QString result = QString::fromLatin1(status == 0 && name ? name : AType.name());
  std::free(name);
  return result;
#else
  return QString::fromLatin1(AType.name());
#endif
}

} // namespace

void TAppStartup::Initialize(const QString& ATitle) {
  TDbMaintenance::SetProgramTitle(ATitle); // before any connection or window
  TAppFormFit::Initialize();
  // The theme and the window scale come with the global set-up.
  TAppSetup::Initialize();
  TAppLanguage::InstallQtTranslations();
  Title() = ATitle;
  const QString folder = AppDataDirectory();
  // mkpath also creates missing parent folders and succeeds when the folder already exists.
  QDir().mkpath(folder);
  LogInfo(QStringLiteral("Uruchomiono program ") + ATitle + QStringLiteral(" (katalog danych: ") +
          QDir::toNativeSeparators(folder) + QStringLiteral(")."));
}

QString TAppStartup::ProgramTitle() { return Title(); }

void TAppStartup::HandleException(QObject* ASender, const std::exception& AException) {
  Q_UNUSED(ASender);
  ShowException(&AException);
}

QString TAppStartup::ExceptionClassName(const std::exception& AException) {
  // The program's own exceptions report their ClassName, and others fall back to the demangled
  // run-time type.
  if (const auto* own = dynamic_cast<const Exception*>(&AException)) return own->ClassName();
  return TypeName(typeid(AException));
}

void TAppStartup::ShowException(const std::exception* AException) {
  // The dynamic_cast also matches subclasses of EAbort, so none of them produce a log line or a
  // dialog.
  if (!AException || dynamic_cast<const EAbort*>(AException)) return;
  const auto* own = dynamic_cast<const Exception*>(AException);
  const QString message = own ? own->Message() : QString::fromUtf8(AException->what());
  const QString className = ExceptionClassName(*AException);
  LogErrorFmt(QStringLiteral("Nieobsłużony błąd (%s): %s"), className, message);
  // A blank message gets a generic text in the dialog, while the log line above keeps the
  // original.
  TAppDialogOptions options = TAppDialog::NewOptions(
      dkError, message.trimmed().isEmpty() ? QStringLiteral("Wystąpił nieoczekiwany błąd.") : message,
      QStringLiteral("Wystąpił błąd"));
  options.Details = QStringLiteral("Rodzaj błędu: ") + className + QStringLiteral("\r\nBłąd zapisano w dzienniku programu.");
  TAppDialog::Execute(options);
}

QString TAppStartup::ProgramVersion(const QString& AExeFileName) {
  if (AExeFileName.isEmpty()) return VarentaVersion();
  // Canonical paths resolve links and relative names. A missing file gives an empty path, which
  // never matches, so it gets an empty version.
  const QString given = QFileInfo(AExeFileName).canonicalFilePath();
  const QString own = QFileInfo(PlatformExeFileName()).canonicalFilePath();
  return !given.isEmpty() && given == own ? VarentaVersion() : QString();
}

QString TAppStartup::ConnectionDescription(const TDbConnectionParams& AProfile) {
  // Example: provider P, server S and database D give "P: S / D". Without a server the result is
  // "P: D", and with only the provider it is "P".
  QString text = AProfile.Database;
  if (!AProfile.Server.isEmpty()) {
    text = AProfile.Server;
    if (!AProfile.Database.isEmpty()) text += QStringLiteral(" / ") + AProfile.Database;
  }
  return text.isEmpty() ? AProfile.Provider : AProfile.Provider + QStringLiteral(": ") + text;
}

std::function<bool(const QString&, const QString&)>& TAppStartup::StartProgramFunc() {
  static std::function<bool(const QString&, const QString&)> func;
  return func;
}

bool TAppStartup::Restart(const QString& ATitle) {
  LogInfo(QStringLiteral("Ponowne uruchomienie programu ") + ATitle + QStringLiteral("."));
  const QString program = PlatformExeFileName();
  const QString folder = QFileInfo(program).absolutePath();
  const auto& start = StartProgramFunc();
  // A replaced starter gets the program and its folder; the fallback starts it detached, in its
  // own folder and without arguments.
  const bool started = start ? start(program, folder) : QProcess::startDetached(program, {}, folder);
  if (!started)
    LogError(QStringLiteral("Nie udało się ponownie uruchomić programu ") + QDir::toNativeSeparators(program) +
             QStringLiteral("."));
  return started;
}

TAppStartup::TCompanySelectFunc& TAppStartup::CompanySelectFunc() {
  static TCompanySelectFunc func;
  return func;
}

bool TAppStartup::SelectCompany(TCompanyRepository* ACompanies, TCompany& ACompany, bool AAlwaysAsk,
                                const TStartupCompanyFilter& AFilter) {
  // Without a repository nothing is chosen and ACompany stays as it was.
  if (!ACompanies) return false;
  TCompanies admitted;
  for (const TCompany& company : ACompanies->GetCompanies())
    if (!AFilter || AFilter(company)) admitted.append(company);
  // The choice starts from the caller's firm and is copied back only when chosen, so a cancel
  // leaves ACompany unchanged.
  TCompany choice = ACompany;
  bool chosen = false;
  // Example: if the filter admits one of three firms and AAlwaysAsk is false, that firm is taken
  // without asking. With two admitted firms, or with AAlwaysAsk, the replaced function or the
  // window asks.
  if (!AAlwaysAsk && admitted.size() == 1) {
    choice = admitted.first();
    chosen = true;
  } else if (const TCompanySelectFunc& select = CompanySelectFunc()) {
    chosen = select(ACompanies, choice, AFilter);
  } else {
    // The window receives the whole repository and the filter, not the admitted list.
    chosen = TfrmCompanySelect::Execute(*ACompanies, choice, TCompanyRegistryLookupFunc(), AFilter);
  }
  if (!chosen) return false;
  ACompany = choice;
  LogInfoFmt(QStringLiteral("Wybrano firmę %s%s."), ACompany.ShortName, QString());
  return true;
}

void TAppStartup::Detach(TdmDatabase* ADatabase) {
  TAppScale::OnScaleSaved = nullptr;
  // Only the log's connection is released; the module stays connected.
  if (ADatabase) ReleaseLogConnection(&ADatabase->UniConnection());
}

void TAppStartup::FreeSession(TUserSessionLock*& ALock, TdmDatabase*& AStationDatabase, TdmDatabase*& ADatabase) {
  StopTakeoverWatch();
  // The lock goes first, while both modules still exist. Each pointer is cleared through
  // std::exchange before the object is deleted, so the caller never holds a dangling one.
  delete std::exchange(ALock, nullptr);
  if (TdmDatabase* station = std::exchange(AStationDatabase, nullptr)) {
    // For each module, the log's sink is released before the disconnect.
    ReleaseLogConnection(&station->UniConnection());
    station->Disconnect();
    delete station;
  }
  if (TdmDatabase* database = std::exchange(ADatabase, nullptr)) {
    ReleaseLogConnection(&database->UniConnection());
    database->Disconnect();
    delete database;
  }
}

void TAppStartup::ReleaseConnections(TdmDatabase* ADatabase, TdmDatabase* AStationDatabase, TUserSessionLock* ALock) {
  StopTakeoverWatch();
  if (ALock) {
    try {
      // A failing release is logged, and the connections are still closed afterwards.
      ALock->Release();
    } catch (const std::exception& E) {
      LogError(QStringLiteral("Nie udało się zwolnić blokady zalogowanego użytkownika: ") + QString::fromUtf8(E.what()));
    }
  }
  if (ADatabase) ReleaseLogConnection(&ADatabase->UniConnection());
  // The station module disconnects before the main one.
  if (AStationDatabase) AStationDatabase->Disconnect();
  if (ADatabase) ADatabase->Disconnect();
  LogInfo(QStringLiteral("Zamknięto połączenia z bazą danych (odtworzenie bazy z kopii)."));
}
