// The terminal administration windows on SQLite, offscreen: LoadOperators over 2,000 program users (every
// second one an operator with a PIN, a card and some with wrong PINs or a running lock) and LoadData over
// 1,000 terminals with 10,000 sessions (half of them open and unexpired). Target: at most 500 ms each,
// from the repository's read to the filled grids.
#include "uBenchStockDatabase.h"

#include "ui/uAppGridRoutines.h"
#include "wms/uWmsTerminalRepository.h"
#include "wms_ui/uWmsOperatorsForm.h"
#include "wms_ui/uWmsTerminalsForm.h"

#include <QApplication>

#include <algorithm>

namespace {

constexpr int cUsers = 2000;
constexpr int cTerminals = 1000;
constexpr int cSessions = 10000;

struct TBenchTerminalWindows : TBenchStockDatabase {
  std::unique_ptr<TWmsTerminalRepository> Terminals;
  // Fixed moment that every seeded time is written relative to.
  QDateTime Now = QDateTime(QDate(2026, 5, 20), QTime(12, 0));

  TBenchTerminalWindows() {
    Terminals = std::make_unique<TWmsTerminalRepository>(Connection.get());
    Terminals->CreateSchema();
    // The repository reads this clock instead of the system time, so expiries and locks are judged
    // against the seeded moment.
    Terminals->SetClock([this] { return Now; });
    const QString now = u'\'' + DbDateTimeText(Now) + u'\'';
    // An open strftime call: each use appends a modifier and the closing parenthesis, as in moment
    // + ", '+10 minutes')".
    const QString moment = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', ") + now;
    // Users 101 to 2,100; every fiftieth is inactive.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(cUsers) +
         ") INSERT INTO uzytkownik (id, login, imie_nazwisko, skrot_hasla, aktywny) SELECT 100 + i, "
         "printf('user%05d', i), printf('Magazynier %d', i), 'x', CASE WHEN i % 50 = 0 THEN 0 ELSE 1 END FROM n");
    // Operators are the even user ids, 1,000 of them: every seventh is inactive, they have 0 to 5
    // failed attempts, and every tenth is locked until ten minutes after Now.
    Exec("INSERT INTO wms_operator (id_uzytkownik, skrot_pin, kod_karty, aktywny, nieudane_proby, zablokowany_do, "
         "zmienil, data_modyfikacji, wersja) SELECT id, 'pbkdf2$1$x$y', printf('K%05d', id), "
         "CASE WHEN id % 7 = 0 THEN 0 ELSE 1 END, id % 6, CASE WHEN id % 10 = 0 THEN " + moment +
         ", '+10 minutes') END, 'Admin', " + now + ", 1 FROM uzytkownik WHERE id % 2 = 0");
    // Terminal ids 1 to 1,000: every fifth is not approved, every ninth is blocked, all were
    // registered 30 days back and last used up to 599 minutes before Now.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(cTerminals) +
         ") INSERT INTO wms_terminal (id, identyfikator, nazwa, zatwierdzony, zablokowany, zarejestrowany, zatwierdzil, "
         "ostatnie_uzycie, ostatni_adres, wersja) SELECT i, printf('device-%06d', i), printf('Terminal %04d', i), "
         "CASE WHEN i % 5 = 0 THEN 0 ELSE 1 END, CASE WHEN i % 9 = 0 THEN 1 ELSE 0 END, " + moment +
         ", '-30 days'), 'Admin', " + moment + ", '-' || (i % 600) || ' minutes'), '192.168.1.' || (i % 250), 1 FROM n");
    // Session i belongs to user 101 + i mod 2,000 and terminal 1 + i mod 1,000; every third has no
    // firm, every second is ended, and all expire 10 to 29 minutes after Now, so the unended half
    // counts as open.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(cSessions) +
         ") INSERT INTO wms_sesja (skrot_tokenu, id_uzytkownik, id_wms_terminal, id_firma, id_magazyn, utworzona, "
         "ostatnia_aktywnosc, wygasa, zakonczona) SELECT printf('%064d', i), 100 + 1 + (i % " + QString::number(cUsers) +
         "), 1 + (i % " + QString::number(cTerminals) + "), CASE WHEN i % 3 = 0 THEN NULL ELSE " + FirmText() +
         " END, 0, " + moment + ", '-2 hours'), " + moment + ", '-' || (i % 20) || ' minutes'), " + moment + ", '+' || (10 + i % 20) || ' minutes'), i % 2 FROM n");
  }
};

// A function-local static: the seeded database is built on first use and shared by both
// benchmarks.
TBenchTerminalWindows& Database() {
  static TBenchTerminalWindows database;
  return database;
}

// Starts high so that std::min keeps the best of the iterations.
double GOperatorsMs = 1e9;
double GTerminalsMs = 1e9;
int GOperatorRows = 0;
int GTerminalRows = 0;
int GSessionRows = 0;

void BM_LoadOperators(benchmark::State& AState) {
  TWmsAccess access;
  access.UserName = QStringLiteral("Admin");
  access.Setup = {upView, upEdit};
  // The form is built before the loop, so the first call to Database(), with all its seeding, is
  // not timed.
  TfrmWmsOperators form(nullptr, Database().Terminals.get(), access);
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    form.LoadOperators(0);
    GOperatorsMs = std::min(GOperatorsMs, ElapsedMs(timer));
    GOperatorRows = GridRowCount(form.View());
    // Reads the status text of the first row, so the filled grid is used and must have at least
    // one row.
    benchmark::DoNotOptimize(form.View()->ColumnAtPosition(TfrmWmsOperators::colStatus)->DisplayText(0));
  }
}
// Five iterations; the verdict uses the best one.
BENCHMARK(BM_LoadOperators)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadTerminals(benchmark::State& AState) {
  TWmsAccess access;
  access.UserName = QStringLiteral("Admin");
  access.Setup = {upView, upEdit};
  TfrmWmsTerminals form(nullptr, Database().Terminals.get(), access, QStringLiteral("http://192.168.1.10:8088/"));
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    form.LoadData(0);
    GTerminalsMs = std::min(GTerminalsMs, ElapsedMs(timer));
    GTerminalRows = GridRowCount(form.TerminalView());
    GSessionRows = GridRowCount(form.SessionView());
    // Reads the firm cell of the first session row, the column that the seed leaves null for every
    // third session.
    benchmark::DoNotOptimize(form.SessionView()->ColumnAtPosition(TfrmWmsTerminals::scolCompany)->DisplayText(0));
  }
}
BENCHMARK(BM_LoadTerminals)->Unit(benchmark::kMillisecond)->Iterations(5);

void Verdicts() {
  // The listed sessions are printed beside all 10,000 seeded, of which half are open.
  std::printf("Operators window: %d program users listed; terminals window: %d terminals, %d open sessions of %d\n",
              GOperatorRows, GTerminalRows, GSessionRows, cSessions);
  PrintVerdict("LoadOperators over 2,000 program users (best of 5)", GOperatorsMs, 500);
  PrintVerdict("LoadData over 1,000 terminals and 10,000 sessions (best of 5)", GTerminalsMs, 500);
}

}  // namespace

int main(int argc, char** argv) {
  // Always offscreen, whatever the environment says.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
