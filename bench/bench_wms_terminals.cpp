// The terminal tables: PurgeOld over 1,000,000 log entries and 100,000 sessions (target 5 s), the token
// check through the unique digest (2 ms), and a PIN check at the program's iteration count (printed).
#include "uBenchStockDatabase.h"

#include "users/uPasswordHash.h"
#include "users/uUserRepository.h"
#include "wms/uWmsTerminalRepository.h"

namespace {

// Figures in milliseconds by name, read by Verdicts after the run.
std::map<std::string, double> GFigures;

struct TBenchTerminalDatabase : TBenchStockDatabase {
  std::unique_ptr<TWmsTerminalRepository> Terminals;
  QDateTime Now = QDateTime(QDate(2026, 5, 20), QTime(12, 0));
  int32_t User = 0;
  int32_t Terminal = 0;

  TBenchTerminalDatabase() {
    Terminals = std::make_unique<TWmsTerminalRepository>(Connection.get());
    Terminals->CreateSchema();
    // Fixed clock, so the purge and the session lookups judge ages against Now.
    Terminals->SetClock([this] { return Now; });
    // One user with a password, saved through the user repository; Save fills its Id.
    TUserRepository users(Connection.get());
    TUser user;
    user.Login = QStringLiteral("jan");
    user.SetPassword(QStringLiteral("tajne"));
    users.Save(user);
    User = user.Id;
    // One terminal, registered and approved; every seeded session and the created one use it.
    Terminal = Terminals->RegisterTerminal(QStringLiteral("device-0001"), QString(), QString()).Id;
    Terminals->ApproveTerminal(Terminal, QStringLiteral("Admin"));
  }

  // ASessions sessions of the user over 14 days before now, every second one ended, and AEntries log
  // entries over the same days, every tenth naming a session.
  void AddHistory(int ASessions, int AEntries) {
    const QString base = QStringLiteral("'") + DbDateTimeText(Now) + u'\'';
    const QString moment = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', ") + base;
    // Token digests are i padded to 64 digits, one per session; session i starts i mod 336 hours
    // (up to 14 days) before Now and expires 30 minutes later, so only those with i mod 336 = 0
    // are unexpired at Now.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(ASessions) +
         ") INSERT INTO wms_sesja (skrot_tokenu, id_uzytkownik, id_wms_terminal, id_magazyn, utworzona, "
         "ostatnia_aktywnosc, wygasa, zakonczona) SELECT printf('%064d', i), " + QString::number(User) + ", " +
         QString::number(Terminal) + ", 0, " + moment + ", '-' || (i % 336) || ' hours'), " + moment +
         ", '-' || (i % 336) || ' hours'), " + moment + ", '-' || (i % 336) || ' hours', '+30 minutes'), i % 2 FROM n");
    // Entry i lies i mod 20,160 minutes, up to 14 days, before Now; every tenth points at session
    // 1 + i mod ASessions, which relies on the sessions having ids 1 to ASessions.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(AEntries) +
         ") INSERT INTO wms_operacja (id_operacji, id_wms_sesja, id_firma, data, wynik) SELECT printf('op-%010d', i), "
         "CASE WHEN i % 10 = 0 THEN 1 + i % " + QString::number(ASessions) + " END, " + FirmText() + ", " + moment +
         ", '-' || (i % 20160) || ' minutes'), '{\"ok\":true}' FROM n");
  }
};

// Each iteration seeds a fresh database with timing paused, because the purge changes the data it
// runs over.
void BM_PurgeOld(benchmark::State& AState) {
  for (auto _ : AState) {
    AState.PauseTiming();
    TBenchTerminalDatabase db;
    db.AddHistory(100000, 1000000);
    AState.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    db.Terminals->PurgeOld();
    GFigures["PurgeOld over 1,000,000 entries and 100,000 sessions"] = ElapsedMs(timer);
    const int64_t left = db.Integer(QStringLiteral("SELECT COUNT(*) FROM wms_operacja"));
    std::printf("log entries left: %lld, sessions left: %lld\n", static_cast<long long>(left),
                static_cast<long long>(db.Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja"))));
    // The entries span 14 days, so the purge is required to keep some and remove some.
    if (left == 0 || left == 1000000) AState.SkipWithError("the purge removed nothing or everything");
  }
}
BENCHMARK(BM_PurgeOld)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindSessionAndVerifyPin(benchmark::State& AState) {
  TBenchTerminalDatabase db;
  db.AddHistory(100000, 10000);
  TWmsTerminalSession session;
  // A fresh session among the 100,000 seeded; its token is looked up below.
  const QString token = db.Terminals->CreateSession(db.User, db.Terminal, session);
  // The PIN is hashed at the program's default iteration count, so VerifyPin costs what it costs
  // in use.
  SetPasswordHashIterations(PasswordHashDefaultIterations);
  db.Terminals->SetPin(db.User, QStringLiteral("1234"), QStringLiteral("Admin"));
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    bool found = true;
    // The call comes before && so that all 100 lookups run even after a miss; found ends true only
    // if every lookup succeeded.
    for (int i = 0; i < 100; ++i) found = db.Terminals->FindSession(token, session) && found;
    // Mean of one lookup.
    GFigures["FindSession among 100,000 sessions"] = ElapsedMs(timer) / 100;
    timer.restart();
    const TWmsPinResult result = db.Terminals->VerifyPin(db.User, QStringLiteral("1234"));
    GFigures["VerifyPin at 600,000 iterations"] = ElapsedMs(timer);
    if (!found || result != wprOk) AState.SkipWithError("the token or the PIN was refused");
  }
}
BENCHMARK(BM_FindSessionAndVerifyPin)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  PrintVerdict("PurgeOld over 1,000,000 entries and 100,000 sessions",
               GFigures["PurgeOld over 1,000,000 entries and 100,000 sessions"], 5000);
  PrintVerdict("FindSession among 100,000 sessions", GFigures["FindSession among 100,000 sessions"], 2);
  // The PIN check is printed without a target.
  std::printf("VerifyPin at 600,000 iterations: %.2f ms\n", GFigures["VerifyPin at 600,000 iterations"]);
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
