// The cost of the program-wide event watches (window scale, label copy, wheel routing, idle watch,
// appearance) on every event: the same synthetic mouse moves and key presses sent to a window without
// and with the global set-up, in one run (target: at most 1 µs added per event).
#include "ui/uAppFont.h"
#include "ui/uAppSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct TTarget {
  QWidget Form;
  QLineEdit* Edit;
  TTarget() {
    auto* layout = new QVBoxLayout(&Form);
    Edit = new QLineEdit(&Form);
    layout->addWidget(Edit);
    Form.resize(300, 100);
    Form.show();
  }
};

// Two events a round: a move to another point and a key press on the edit.
void SendEvents(benchmark::State& AState, TTarget& ATarget) {
  int i = 0;
  for (auto _ : AState) {
    const QPointF at(10 + (i & 63), 10);
    QMouseEvent move(QEvent::MouseMove, at, ATarget.Form.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&ATarget.Form, &move);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(ATarget.Edit, &key);
    ++i;
  }
  AState.counters["per_event"] =
      benchmark::Counter(static_cast<double>(AState.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EventsWithoutWatches(benchmark::State& AState) {
  TTarget target;
  SendEvents(AState, target);
}
BENCHMARK(BM_EventsWithoutWatches)->Unit(benchmark::kNanosecond);

void BM_EventsWithWatches(benchmark::State& AState) {
  TAppSetup::Initialize();
  TTarget target;
  SendEvents(AState, target);
}
BENCHMARK(BM_EventsWithWatches)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The set-up reads and may write user settings: a scratch store, never the user's own.
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/varenta-bench-XXXXXX"));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path()));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
  QApplication app(argc, argv);
  // Both runs with the program's style and font, so that only the watches differ.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setFont(TAppFont::Default());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
