// The user administration windows on SQLite, offscreen. 500 users, each with two roles in every firm,
// two firms with a role in one of them, own rights on five functions and a two-step row; 100 roles;
// 100 live sessions. The users are stored through the repository with the password hash count lowered.
// Targets: the users window to a filled grid at most 500 ms (its statements printed); the roles window
// (one users query per role) at most 200 ms; one refresh of the logged-in users at most 100 ms.
#include "db/uDbMigrations.h"
#include "platform/uPlatformMachineLock.h"
#include "tests/support/uTestDatabase.h"
#include "ui/uAppGridRoutines.h"
#include "users/uPasswordHash.h"
#include "users/uTwoFactorStore.h"
#include "users/uUserRepository.h"
#include "users/uUserSchema.h"
#include "users/uUserSessionLock.h"
#include "users/windows/uUserRolesForm.h"
#include "users/windows/uUserSessionsForm.h"
#include "users/windows/uUsersForm.h"
#include "uBenchVerdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// cUsers counts the admin: the loop below stores users 1..499, and the admin makes 500, the row
// count that BM_UsersWindow expects.
constexpr int cUsers = 500;
constexpr int cRoles = 100;
constexpr int cSessions = 100;
// The product name given to every session lock created below.
const QString cProduct = QStringLiteral("QEL_VARENTA_BENCH");

double ElapsedMs(const QElapsedTimer& ATimer) { return static_cast<double>(ATimer.nsecsElapsed()) / 1e6; }

// Owns the scratch folder, the database inside it, the repository and the session locks. Folder is
// declared first, so it is destroyed last, after the connection and the locks.
struct TBenchUsers {
  QTemporaryDir Folder;
  std::unique_ptr<TDbConnection> Connection;
  std::unique_ptr<TUserRepository> Repository;
  TUser Admin;
  TUserCompanyInfos Companies;
  std::vector<std::unique_ptr<TUserSessionLock>> Locks;

  TBenchUsers() {
    Connection = OpenTestDatabase(Folder.filePath(QStringLiteral("users.db")), true, tdwAsProgram);
    QString Error;
    // A failed migration is only printed; the set-up carries on.
    if (!TDbMigrator::Global().MigrateModule(*Connection, UserModuleName, Error) ||
        !TDbMigrator::Global().MigrateModule(*Connection, UserSessionModuleName, Error))
      std::fprintf(stderr, "migration: %s\n", qUtf8Printable(Error));
    Repository = std::make_unique<TUserRepository>(Connection.get());
    const QStringList Functions{QStringLiteral("TOWARY"), QStringLiteral("MAGAZYN"), QStringLiteral("ZAMOWIENIA"),
                                QStringLiteral("CENNIKI"), QStringLiteral("PARTIE"), QStringLiteral("WMS")};
    for (const QString& Code : Functions)
      RegisterAppFunction(Code, Code.toLower(), QStringLiteral("Grupa"), StandardPermissions);
    for (int i = 1; i <= 3; ++i) Companies.append({i, QStringLiteral("Firma %1").arg(i), QStringLiteral("NIP %1").arg(i)});
    TUserRoles Roles;
    // Roles "Rola 001".."Rola 100". Each tenth role is inactive. Each role gets view and add on
    // one function and view on the next one, e.g. role 5 gets WMS with view and add, and TOWARY
    // with view. The saved roles are kept in Roles, whose ids the users take below.
    for (int i = 1; i <= cRoles; ++i) {
      TUserRole R;
      R.Name = QStringLiteral("Rola %1").arg(i, 3, 10, QLatin1Char('0'));
      R.Description = QStringLiteral("Opis roli %1").arg(i);
      R.IsActive = i % 10 != 0;
      R.Permissions = {{Functions[i % Functions.size()], {upView, upAdd}}, {Functions[(i + 1) % Functions.size()], {upView}}};
      Repository->SaveRole(R);
      Roles.append(R);
    }
    Admin.Login = QStringLiteral("admin");
    Admin.FullName = QStringLiteral("Administrator");
    Admin.IsAdmin = true;
    Admin.SetPassword(QStringLiteral("admin"));
    // The admin is saved on its own, before the transaction that wraps the 499 ordinary users.
    Repository->Save(Admin);
    TUserTwoFactor TwoFactor(Connection.get());
    Connection->StartTransaction();
    for (int i = 1; i < cUsers; ++i) {
      TUser U;
      // Logins user001..user499, each with its login as its password. The lowered hash count set
      // in main is already in force, because this constructor first runs inside a benchmark.
      U.Login = QStringLiteral("user%1").arg(i, 3, 10, QLatin1Char('0'));
      U.FullName = QStringLiteral("Użytkownik Testowy %1").arg(i);
      U.Email = U.Login + QStringLiteral("@example.pl");
      U.SetPassword(U.Login);
      for (int f = 0; f < 5; ++f) U.Permissions.append({Functions[(i + f) % Functions.size()], {upView, upPrint}});
      // For example, user 14 gets Roles[14] and Roles[98], the firms 3 and 1, and Roles[42] as the
      // role in firm 3.
      U.RoleIds = {Roles[i % cRoles].Id, Roles[(i * 7) % cRoles].Id};
      U.CompanyIds = {1 + i % 3, 1 + (i + 1) % 3};
      U.CompanyRoles = {{1 + i % 3, Roles[(i * 3) % cRoles].Id}};
      Repository->Save(U);
      // Every third user is marked as needing the second step.
      TwoFactor.SetRequired(U.Id, i % 3 == 0);
    }
    Connection->Commit();
    // Tries one lock per user, each with its own machine name "PC-<id>", and keeps only the ones
    // that are acquired, stopping at 100. BM_SessionsRefresh expects exactly cSessions of them,
    // and the windows below take the first one as their own session.
    for (const TUser& U : Repository->GetUsers(true)) {
      if (static_cast<int>(Locks.size()) == cSessions) break;
      auto Lock = std::make_unique<TUserSessionLock>(Connection.get(), cProduct, QStringLiteral("PC-%1").arg(U.Id));
      TUserSessionInfo Info;
      if (Lock->Acquire(U.Id, Info)) Locks.push_back(std::move(Lock));
    }
  }
  // The lock file paths are read from each lock while it still exists. The locks are destroyed
  // first and the files are removed afterwards.
  ~TBenchUsers() {
    std::vector<QString> Files;
    for (const auto& Lock : Locks) Files.push_back(TMachineLock::FilePath(Lock->ResourceName(Lock->UserId())));
    Locks.clear();
    for (const QString& File : Files) QFile::remove(File);
  }
};

// Built on the first benchmark's call and shared by all three benchmarks.
TBenchUsers& Database() {
  static TBenchUsers Db;
  return Db;
}

void BM_UsersWindow(benchmark::State& AState) {
  TBenchUsers& D = Database();
  int64_t Statements = 0;
  double Total = 0;
  for (auto _ : AState) {
    // StatementCount is read before and after the window is built, so the difference is the number
    // of statements the window issued; the last round's count is the one reported.
    const int64_t Before = D.Connection->StatementCount();
    QElapsedTimer Timer;
    Timer.start();
    // The timing covers building the window and reading its row count.
    std::unique_ptr<TfrmUsers> Form(TfrmUsers::Create(D.Repository.get(), D.Admin, D.Companies, D.Locks.front().get()));
    const int Rows = GridRowCount(Form->View());
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    Statements = D.Connection->StatementCount() - Before;
    if (Rows != cUsers) AState.SkipWithError("not every user listed");
  }
  AState.counters["statements"] = static_cast<double>(Statements);
  Results()["users"] = Total / static_cast<double>(AState.iterations());
  Results()["users statements"] = static_cast<double>(Statements);
}
BENCHMARK(BM_UsersWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_RolesWindow(benchmark::State& AState) {
  TBenchUsers& D = Database();
  double Total = 0;
  for (auto _ : AState) {
    const int64_t Before = D.Connection->StatementCount();
    QElapsedTimer Timer;
    Timer.start();
    TfrmUserRoles Form(nullptr, D.Repository.get(), D.Admin);
    const int Rows = GridRowCount(Form.View());
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    AState.counters["statements"] = static_cast<double>(D.Connection->StatementCount() - Before);
    if (Rows != cRoles) AState.SkipWithError("not every role listed");
  }
  Results()["roles"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_RolesWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SessionsRefresh(benchmark::State& AState) {
  TBenchUsers& D = Database();
  // The window is built once, outside the loop, so only LoadSessions is timed.
  TfrmUserSessions Form(nullptr, D.Locks.front().get(), D.Admin);
  double Total = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    Form.LoadSessions();
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    if (Form.Sessions().size() != cSessions) AState.SkipWithError("not every session listed");
  }
  Results()["sessions"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_SessionsRefresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

// The platform is set to offscreen only when none was set, and QApplication must exist before any
// window. The test migrations and the lowered hash count are set before RunSpecifiedBenchmarks,
// whose first benchmark builds the database. The verdicts compare the stored means with 500, 200
// and 100 ms.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  RegisterTestMigrationModules();
  SetPasswordHashIterations(PasswordHashMinIterations);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  Verdict("Users window, 500 users, to a filled grid", Results()["users"], 500);
  std::printf("Users window statements: %.0f\n", Results()["users statements"]);
  Verdict("Roles window, 100 roles", Results()["roles"], 200);
  Verdict("Logged-in users refresh, 100 sessions", Results()["sessions"], 100);
  benchmark::Shutdown();
  return 0;
}
