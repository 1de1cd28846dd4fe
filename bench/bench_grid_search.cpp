// The list search over 50,000 rows and 12 columns, from the debounce tick to the filtered and painted
// view (target: 100 ms per search): a text found in many rows, one found in a few, and one found in none
// (every cell is read).
#include "ui/uAppGridControl.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Row count for the list.
constexpr int Rows = 50000;

// Six city names, drawn by next() % 6; the many-rows search targets one of them.
const QString KCities[] = {QStringLiteral("Kraków"), QStringLiteral("Łódź"), QStringLiteral("Gdańsk"),
                           QStringLiteral("Poznań"), QStringLiteral("Wrocław"), QStringLiteral("Lublin")};

// A document list as the windows show it: Id (hidden), number, contractor, city, NIP, store, date, net,
// VAT, gross, paid (yes/no), remarks.
struct TSearchWindow {
  // Test window: the layout holds the grid, and the search is attached to the layout's root.
  QWidget Form;
  TAppLayoutControl* Layout;
  TAppGrid* Grid;
  TAppGridSearch* Search;

  // Builds the columns, fills 50,000 rows under BeginUpdate, attaches the search and shows the
  // form.
  TSearchWindow() {
    auto* frame = new QVBoxLayout(&Form);
    Layout = new TAppLayoutControl(&Form);
    frame->addWidget(Layout);
    Grid = new TAppGrid;
    Layout->Root()->AddItem(Grid)->SetAlignVert(avClient);
    TAppGridView* view = Grid->View();
    SetupGridView(view);
    AddGridColumn(view, QStringLiteral("Id"), gvInteger, 0, true);
    AddGridColumn(view, QStringLiteral("Numer"), gvString, 100);
    AddGridColumn(view, QStringLiteral("Kontrahent"), gvString, 200);
    AddGridColumn(view, QStringLiteral("Miasto"), gvString, 90);
    AddGridColumn(view, QStringLiteral("NIP"), gvString, 90);
    AddGridColumn(view, QStringLiteral("Magazyn"), gvString, 80);
    AddGridDateColumn(view, QStringLiteral("Data"), 80);
    for (const QString& caption : {QStringLiteral("Netto"), QStringLiteral("VAT"), QStringLiteral("Brutto")})
      SetGridColumnFormat(AddGridColumn(view, caption, gvCurrency, 90), QStringLiteral(",0.00"));
    AddGridColumn(view, QStringLiteral("Zapłacono"), gvBoolean, 50);
    AddGridColumn(view, QStringLiteral("Uwagi"), gvString, 200);

    view->BeginUpdate();
    SetGridRowCount(view, Rows);
    // Fixed seed, so every benchmark gets the same rows.
    quint32 seed = 4711;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const QDate first(2026, 1, 1);
    for (int r = 0; r < Rows; ++r) {
      // Net is raw 100 to 10000099. Stored as net × 100, VAT as net × 23 and gross as net × 123,
      // so gross equals net plus VAT in raw units.
      const qint64 net = 100 + next() % 10000000;
      SetGridValue(view, r, 0, r + 1);
      SetGridValue(view, r, 1, QStringLiteral("WZ/%1/2026").arg(r + 1));
      SetGridValue(view, r, 2, QStringLiteral("Kontrahent %1 sp. z o.o.").arg(next() % 3000));
      SetGridValue(view, r, 3, KCities[next() % 6]);
      // A ten-digit, zero-padded number from 5210000000 to 5210999999.
      SetGridValue(view, r, 4, QStringLiteral("%1").arg(5210000000ull + next() % 1000000, 10, 10, QLatin1Char('0')));
      SetGridValue(view, r, 5, QStringLiteral("Magazyn %1").arg(next() % 5 + 1));
      SetGridDate(view, r, 6, first.addDays(r % 365));
      SetGridValue(view, r, 7, QVariant::fromValue(Currency::FromRaw(net * 100)));
      SetGridValue(view, r, 8, QVariant::fromValue(Currency::FromRaw(net * 23)));
      SetGridValue(view, r, 9, QVariant::fromValue(Currency::FromRaw(net * 123)));
      SetGridValue(view, r, 10, next() % 2 == 0);
      // Every seventh row gets a remark, and the rest are empty.
      SetGridValue(view, r, 11, r % 7 == 0 ? QStringLiteral("Dostawa częściowa") : QString());
    }
    view->EndUpdate();
    Search = new TAppGridSearch(&Form, Layout->Root(), {view}, 200);
    Form.resize(1200, 800);
    // Showing the form and processing events lets the first layout and paint finish before any
    // timing.
    Form.show();
    QCoreApplication::processEvents();
  }

  // Counts the records the model currently lists, that is, the rows left after filtering.
  int Shown() const { return static_cast<int>(Grid->View()->Model()->RecordOrder().size()); }
};

// Typed text waits in the edit; the timed part is what the tick does and the painting of the result.
void RunSearch(benchmark::State& AState, const QString& AText, int AMinShown, int AMaxShown) {
  TSearchWindow window;
  QLineEdit* edit = window.Search->Edit();
  for (auto _ : AState) {
    AState.PauseTiming();
    // The filter is cleared and the events processed with the timer paused, so each round starts
    // from the full list.
    window.Search->SetText(QString());
    QCoreApplication::processEvents();
    // setText only puts the text in the edit; the search itself runs when Apply is called under
    // timing.
    edit->setText(AText);
    AState.ResumeTiming();
    window.Search->Apply();
    // repaint paints synchronously, so the painting falls inside the timed part.
    window.Grid->View()->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  // Taken after the loop, so it reflects the last round.
  AState.counters["shown"] = window.Shown();
  if (window.Shown() < AMinShown || window.Shown() > AMaxShown) AState.SkipWithError("unexpected rows shown");
}

}  // namespace

// Lowercase text matching the city column; expects at least 1000 rows and fewer than all of them.
static void BM_GridSearchManyRows(benchmark::State& AState) { RunSearch(AState, QStringLiteral("kraków"), 1000, Rows - 1); }
BENCHMARK(BM_GridSearchManyRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// Matches WZ/4999/2026 and WZ/49990/2026 to WZ/49999/2026, which is 11 numbers, within the 1 to 20
// range.
static void BM_GridSearchFewRows(benchmark::State& AState) { RunSearch(AState, QStringLiteral("WZ/4999"), 1, 20); }
BENCHMARK(BM_GridSearchFewRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// No cell contains this text, so every cell is read and nothing is shown.
static void BM_GridSearchNoRows(benchmark::State& AState) { RunSearch(AState, QStringLiteral("zzz"), 0, 0); }
BENCHMARK(BM_GridSearchNoRows)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
