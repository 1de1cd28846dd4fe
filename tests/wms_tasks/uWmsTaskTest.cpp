// The task model: stored codes with their fallbacks, captions, priorities, numbers, progress, remaining
// quantities, the list filter and the texts of a finished task.
#include "wms_tasks/uWmsTask.h"

#include "common/uException.h"

#include <gtest/gtest.h>

#include <ostream>

// With this overload, gtest prints QString arguments of failed expectations as quoted UTF-8 text.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

namespace {

QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// Parses exactly (rndExact), so values such as 0.0003 keep every digit.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndExact); }

TEST(WmsTaskModel, StoredCodesReadBackWithTheirFallbacks) {
  // Valid codes round-trip: kinds 1..5, states 1..6 and sources 0..6, where 0 is a real source,
  // none.
  for (int code = 1; code <= 5; ++code) EXPECT_EQ(WmsTaskKindToDb(WmsTaskKindFromDb(code)), code);
  for (int code = 1; code <= 6; ++code) EXPECT_EQ(WmsTaskStateToDb(WmsTaskStateFromDb(code)), code);
  for (int code = 0; code <= 6; ++code) EXPECT_EQ(WmsTaskSourceToDb(WmsTaskSourceFromDb(code)), code);
  const struct {
    int Code;
    TWmsTaskKind Kind;
    TWmsTaskState State;
    TWmsTaskSource Source;
    TWmsTaskLineState Line;
    TWmsExecutionKind Execution;
  } unknown[] = {{9, wtkPicking, wtsNew, wtoNone, wlsOpen, wekDone},
                 {0, wtkPicking, wtsNew, wtoNone, wlsOpen, wekDone},
                 {7, wtkPicking, wtsNew, wtoNone, wlsOpen, wekDone},
                 {-1, wtkPicking, wtsNew, wtoNone, wlsOpen, wekDone}};
  for (const auto& c : unknown) {
    EXPECT_EQ(WmsTaskKindFromDb(c.Code), c.Kind) << c.Code;
    EXPECT_EQ(WmsTaskStateFromDb(c.Code), c.State) << c.Code;
    EXPECT_EQ(WmsTaskSourceFromDb(c.Code), c.Source) << c.Code;
    EXPECT_EQ(WmsLineStateFromDb(c.Code), c.Line) << c.Code;
    EXPECT_EQ(WmsExecutionKindFromDb(c.Code), c.Execution) << c.Code;
  }
  EXPECT_EQ(WmsTaskSourceFromDb(0), wtoNone);
  // Source 7 is out of range and reads back as none, captioned as having no document.
  EXPECT_EQ(WmsTaskSourceText(WmsTaskSourceFromDb(7)), U("Bez dokumentu"));
  EXPECT_EQ(WmsLineStateFromDb(3), wlsShort);
  EXPECT_EQ(WmsExecutionKindFromDb(2), wekPacked);
}

TEST(WmsTaskModel, CodesAndCaptions) {
  EXPECT_EQ(WmsTaskKindTexts(),
            QStringList({U("Przyjęcie"), U("Rozlokowanie"), U("Kompletacja"), U("Uzupełnienie"), U("Do zebrania")}));
  QStringList codes;
  for (int kind = wtkReceipt; kind <= wtkCollect; ++kind) codes << WmsTaskKindCode(static_cast<TWmsTaskKind>(kind));
  EXPECT_EQ(codes, QStringList({"PRZ", "ROZ", "KOM", "UZU", "ZEB"}));
  // An out-of-range kind gives an empty code and caption. An unknown line state or execution kind,
  // shown below, falls back to the first caption.
  EXPECT_EQ(WmsTaskKindCode(static_cast<TWmsTaskKind>(7)), QString());
  EXPECT_EQ(WmsTaskKindText(static_cast<TWmsTaskKind>(7)), QString());
  QStringList states;
  for (int state = wtsNew; state <= wtsCancelled; ++state) {
    states << WmsTaskStateText(static_cast<TWmsTaskState>(state));
    // Only the states up to and including paused count as open.
    EXPECT_EQ(IsWmsTaskStateOpen(static_cast<TWmsTaskState>(state)), state <= wtsPaused);
  }
  EXPECT_EQ(states,
            QStringList({U("Nowe"), U("Przydzielone"), U("W toku"), U("Wstrzymane"), U("Zakończone"), U("Anulowane")}));
  QStringList sources;
  for (int source = wtoNone; source <= wtoReplenishment; ++source)
    sources << WmsTaskSourceText(static_cast<TWmsTaskSource>(source));
  EXPECT_EQ(sources,
            QStringList({U("Bez dokumentu"), U("Zamówienie do dostawcy"), U("Faktura zakupu"), U("Zamówienia klientów"),
                         U("Dokument magazynowy"), U("Przyjęcie"), U("Lokalizacje stałe")}));
  EXPECT_EQ(QStringList({WmsLineStateText(wlsOpen), WmsLineStateText(wlsDone), WmsLineStateText(wlsShort),
                         WmsLineStateText(static_cast<TWmsTaskLineState>(5))}),
            QStringList({U("do wykonania"), U("wykonana"), U("brak"), U("do wykonania")}));
  EXPECT_EQ(QStringList({WmsExecutionKindText(wekDone), WmsExecutionKindText(wekPacked),
                         WmsExecutionKindText(wekShortage), WmsExecutionKindText(static_cast<TWmsExecutionKind>(5))}),
            QStringList({U("Wykonanie"), U("Pakowanie"), U("Brak"), U("Wykonanie")}));
}

TEST(WmsTaskModel, PrioritiesOutsideOneToThreeAreNormal) {
  const struct {
    int Priority;
    int Stored;
    const char* Caption;
  } cases[] = {{1, 1, "pilne"},  {2, 2, "zwykłe"}, {3, 3, "niski"},
               {0, 2, "zwykłe"}, {4, 2, "zwykłe"}, {-1, 2, "zwykłe"}};
  for (const auto& c : cases) {
    // Any priority outside 1..3 is stored and captioned as 2. For example, 0, 4 and -1 all become
    // 2.
    EXPECT_EQ(NormalizeWmsTaskPriority(c.Priority), c.Stored) << c.Priority;
    EXPECT_EQ(WmsTaskPriorityText(c.Priority), U(c.Caption)) << c.Priority;
  }
  EXPECT_EQ(DefaultReceiptRequest().Priority, 2);
  EXPECT_EQ(DefaultReceiptRequest().WarehouseId, 0);
  EXPECT_TRUE(DefaultReceiptRequest().Purchase.Lines.isEmpty());
}

TEST(WmsTaskModel, NumbersAndProgress) {
  TWmsTask task;
  // Sets company 3 and warehouse 1, takes the year 2026 from the date, and sets priority 2 and
  // state new.
  InitWmsTask(task, 3, 1, wtkPutAway, QDateTime(QDate(2026, 5, 6), QTime(7, 0)));
  EXPECT_EQ(QStringList({QString::number(task.CompanyId), QString::number(task.WarehouseId), QString::number(task.Year),
                         QString::number(task.Priority)}),
            QStringList({"3", "1", "2026", "2"}));
  EXPECT_EQ(task.State, wtsNew);
  // Without a sequence, the number shows the kind code with a "new" mark. With one, it reads code,
  // sequence and year, as in KOM 12/2026.
  EXPECT_EQ(WmsTaskNumber(task), QStringLiteral("ROZ (nowe)"));
  task.Kind = wtkPicking;
  task.Sequence = 12;
  EXPECT_EQ(WmsTaskNumber(task), QStringLiteral("KOM 12/2026"));

  const struct {
    const char* Name;
    TWmsTaskState State;
    const char* Planned; // header totals
    const char* Done;
    QList<std::pair<const char*, const char*>> Lines;
    int Expected;
  } cases[] = {
      {"done without plan", wtsDone, "0", "0", {}, 100},
      {"open without plan", wtsInProgress, "0", "0", {}, 0},
      {"done above plan", wtsInProgress, "10", "12", {}, 100},
      {"truncated", wtsInProgress, "3", "2", {}, 66},
      {"a third of a thousandth", wtsInProgress, "0.0003", "0.0001", {}, 33},
      {"lines before the header", wtsInProgress, "10", "10", {{"4", "1"}, {"4", "2"}}, 37},
      {"short lines count", wtsInProgress, "0", "0", {{"4", "4"}, {"4", "0"}}, 50},
  };
  for (const auto& c : cases) {
    TWmsTask t;
    t.State = c.State;
    t.PlannedTotal = C(c.Planned);
    t.DoneTotal = C(c.Done);
    for (const auto& [planned, done] : c.Lines) {
      TWmsTaskLine line;
      line.Planned = C(planned);
      line.Done = C(done);
      t.Lines.append(line);
    }
    EXPECT_EQ(WmsTaskProgress(t), c.Expected) << c.Name;
  }
}

TEST(WmsTaskModel, LinesRemainingAndExecutedQuantities) {
  auto line = [](int32_t AId, const char* APlanned, const char* ADone, TWmsTaskLineState AState = wlsOpen) {
    TWmsTaskLine result;
    result.Id = AId;
    result.Planned = C(APlanned);
    result.Done = C(ADone);
    result.State = AState;
    return result;
  };
  TWmsTaskLines lines{line(1, "10", "4"), line(2, "5", "7"), line(3, "6", "1", wlsShort), line(4, "2", "2")};
  EXPECT_EQ(WmsTaskLineRemaining(lines[0]), C("6"));
  EXPECT_EQ(WmsTaskLineRemaining(lines[1]), Currency());
  EXPECT_EQ(WmsTaskLineRemaining(lines[2]), Currency());
  EXPECT_EQ(WmsTaskOpenLineCount(lines), 1);
  EXPECT_EQ(WmsTaskPlannedTotal(lines), C("23"));
  EXPECT_EQ(WmsTaskDoneTotal(lines), C("14"));
  EXPECT_EQ(IndexOfWmsTaskLine(lines, 3), 2);
  EXPECT_EQ(IndexOfWmsTaskLine(lines, 9), -1);

  TWmsTaskExecutions executions;
  for (const auto& [lineId, product, kind, quantity] :
       QList<std::tuple<int32_t, int32_t, TWmsExecutionKind, const char*>>{
           {1, 7, wekDone, "2"}, {1, 7, wekShortage, "1"}, {2, 8, wekDone, "3"}, {1, 8, wekDone, "0.5"}}) {
    TWmsTaskExecution execution;
    execution.LineId = lineId;
    execution.ProductId = product;
    execution.Kind = kind;
    execution.Quantity = C(quantity);
    executions.append(execution);
  }
  EXPECT_EQ(WmsExecutedQuantity(executions, wekDone, 0, 0), C("5.5"));
  EXPECT_EQ(WmsExecutedQuantity(executions, wekDone, 1, 0), C("2.5"));
  EXPECT_EQ(WmsExecutedQuantity(executions, wekDone, 0, 8), C("3.5"));
  EXPECT_EQ(WmsExecutedQuantity(executions, wekShortage, 1, 7), C("1"));

  // Deletes by index, not by id, so the last of four lines goes. Indexes 3 and -1 then fall
  // outside 0..2 and raise a range exception.
  DeleteWmsTaskLine(lines, 3);
  EXPECT_EQ(lines.size(), 3);
  for (const int index : {3, -1}) {
    try {
      DeleteWmsTaskLine(lines, index);
      ADD_FAILURE() << index;
    } catch (const EArgumentOutOfRangeException& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Indeks %1 poza zakresem tablicy (0..2).").arg(index));
    }
  }
  TWmsTasks tasks(2);
  tasks[1].Id = 5;
  EXPECT_EQ(IndexOfWmsTask(tasks, 5), 1);
}

TEST(WmsTaskModel, TheListFilter) {
  TWmsTask task;
  InitWmsTask(task, 1, 3, wtkCollect, QDateTime(QDate(2026, 3, 4), QTime(23, 59)));
  TWmsTaskFilter open;
  // The open filter admits exactly the states up to paused, the same ones IsWmsTaskStateOpen
  // accepts.
  OpenWmsTaskFilter(open);
  for (int state = wtsNew; state <= wtsCancelled; ++state) {
    task.State = static_cast<TWmsTaskState>(state);
    EXPECT_EQ(WmsTaskMatchesFilter(open, task), state <= wtsPaused) << state;
  }
  task.State = wtsNew;
  const struct {
    const char* Name;
    void (*Set)(TWmsTaskFilter&);
    bool Expected;
  } cases[] = {
      {"everything", [](TWmsTaskFilter&) {}, true},
      {"its warehouse", [](TWmsTaskFilter& F) { F.WarehouseId = 3; }, true},
      {"the main warehouse", [](TWmsTaskFilter& F) { F.WarehouseId = 0; }, false},
      {"its kind",
       [](TWmsTaskFilter& F) {
         F.Kinds = {wtkCollect, wtkReceipt};
       },
       true},
      {"another kind", [](TWmsTaskFilter& F) { F.Kinds = {wtkPicking}; }, false},
      {"another state", [](TWmsTaskFilter& F) { F.States = {wtsDone}; }, false},
      {"to its day, inclusive", [](TWmsTaskFilter& F) { F.DateTo = QDateTime(QDate(2026, 3, 4), QTime(0, 0)); }, true},
      {"to the day before", [](TWmsTaskFilter& F) { F.DateTo = QDateTime(QDate(2026, 3, 3), QTime(23, 59)); }, false},
      {"from its day", [](TWmsTaskFilter& F) { F.DateFrom = QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59)); }, true},
      {"from the day after", [](TWmsTaskFilter& F) { F.DateFrom = QDateTime(QDate(2026, 3, 5), QTime(0, 0)); }, false},
  };
  for (const auto& c : cases) {
    TWmsTaskFilter filter;
    InitWmsTaskFilter(filter);
    c.Set(filter);
    EXPECT_EQ(WmsTaskMatchesFilter(filter, task), c.Expected) << c.Name;
  }
}

TEST(WmsTaskModel, DifferencesAndTheFinishSummary) {
  TWmsReceiptDifference milk{1, QStringLiteral("M1"), QStringLiteral("Mleko"), QStringLiteral("l"), C("10"), C("8.5")};
  TWmsReceiptDifference bread{2, QStringLiteral("C1"), QStringLiteral("Chleb"), QString(), C("3"), C("4")};
  // Each difference reads as code and name, plan and received amount, followed by the unit only
  // when one is set. Entries are joined by semicolons.
  EXPECT_EQ(ReceiptDifferencesText({milk, bread}),
            U("M1 Mleko: plan 10, przyjęto 8.5 l; C1 Chleb: plan 3, przyjęto 4"));
  TWmsFinishResult result;
  EXPECT_EQ(WmsFinishSummary(result), QString());
  result.Warnings = QStringList({QStringLiteral("Uwaga pierwsza."), QStringLiteral("Druga.")});
  EXPECT_EQ(WmsFinishSummary(result), QStringLiteral("Uwaga pierwsza. Druga."));
  result.DocumentNumbers = QStringList({QStringLiteral("PZ 1/2026"), QStringLiteral("PZ 2/2026")});
  result.PutAwayTaskNumber = QStringLiteral("ROZ 4/2026");
  milk.UnitName = QStringLiteral("szt.");
  result.Differences = {milk};
  // Parts come in a fixed order: documents, put-away task, differences, then warnings, each
  // included only when present. An empty result gives empty text.
  EXPECT_EQ(WmsFinishSummary(result),
            U("Dokumenty: PZ 1/2026, PZ 2/2026. Rozlokowanie: ROZ 4/2026. Różnice wobec dokumentu: M1 Mleko: plan 10, "
              "przyjęto 8.5 szt. Uwaga pierwsza. Druga."));
  result.DocumentNumbers.clear();
  result.Warnings.clear();
  result.Differences.clear();
  EXPECT_EQ(WmsFinishSummary(result), QStringLiteral("Rozlokowanie: ROZ 4/2026."));
}

} // namespace
