// Shortages re-allocated to other locations, packing confirmations, and the planned/received and
// picked/packed comparisons, on a real SQLite file.
#include "uWmsTaskStepTestDatabase.h"

namespace {

// Adds a helper that returns the task's lines as rows in position order, so tests can compare
// allocations as text.
class WmsTaskShortage : public TWmsTaskStepDatabaseTest {
protected:
  // "position|from|to|planned|batch|state|order|note" of the task's lines.
  QStringList Lines(int32_t ATaskId) const {
    return Rows(QStringLiteral("SELECT kolejnosc, id_wms_lokalizacja_z, id_wms_lokalizacja_do, ilosc_plan, partia, "
                               "stan, uwagi FROM wms_zadanie_pozycja WHERE id_wms_zadanie = %1 ORDER BY kolejnosc")
                    .arg(ATaskId));
  }
};

TEST_F(WmsTaskShortage, AShortLineIsAllocatedElsewhere) {
  // C-01 is a third storage location, used only in the case where the shortage is covered by two
  // other locations.
  const int32_t c = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("C-01"));
  struct TCase {
    const char* AtB;
    const char* AtC;
    const char* Message;
    QStringList Added;
  } cases[] = {
      {nullptr, nullptr,
       "Brak w lokalizacji A-01 - towaru nie ma w innych lokalizacjach (realizacja częściowa). Brakuje 6 szt.", {}},
      {"4", nullptr, "Brak w lokalizacji A-01 - nowe pozycje zbiórki z innych lokalizacji: 1. Brakuje 2 szt.",
       {QStringLiteral("3|%1|%2|4|null|1|Zamiast lokalizacji A-01 (brak)").arg(FB).arg(FShipping)}},
      {"4", "2", "Brak w lokalizacji A-01 - nowe pozycje zbiórki z innych lokalizacji: 2.",
       {QStringLiteral("3|%1|%2|4|null|1|Zamiast lokalizacji A-01 (brak)").arg(FB).arg(FShipping),
        QStringLiteral("4|%1|%2|2|null|1|Zamiast lokalizacji A-01 (brak)").arg(c).arg(FShipping)}},
  };
  for (const TCase& k : cases) {
    // Each case starts with no moves, so stock comes only from the AddMove rows below.
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM wms_ruch"));
    // The earlier case's task and its new lines reserve nothing any more.
    SqlExecute(*FConnection, QStringLiteral("UPDATE wms_zadanie SET stan = %1").arg(WmsTaskStateToDb(wtsDone)));
    // A-01 holds 10 and receiving holds 50, but receiving is never offered as a source in any
    // case; B-01 and C-01 get stock only when the case says so.
    FWmsRows->AddMove(FAlfa, 0, FBread, 0, FA, C("10"));
    FWmsRows->AddMove(FAlfa, 0, FBread, 0, FReceiving, C("50"));
    if (k.AtB) FWmsRows->AddMove(FAlfa, 0, FBread, 0, FB, C(k.AtB));
    if (k.AtC) FWmsRows->AddMove(FAlfa, 0, FBread, 0, c, C(k.AtC));
    const TWmsTask task = Stored(wtkPicking, {Line(FBread, "10", FA, FShipping), Line(FMilk, "1", FA, FShipping)});
    // 4 of 10 are executed from A-01, so the shortage covers the remaining 6. The new lines cover
    // 0, 4 or 4 + 2 of it, and the message reports what is still missing.
    Execute(task, 0, FA, "4");
    const TWmsStepResult result = FSteps->ReportShortage(task.Id, task.Lines[0].Id, QString(), QStringLiteral("Ewa"));
    EXPECT_TRUE(result.Success);
    EXPECT_EQ(result.Message, U(k.Message));
    EXPECT_EQ(result.LineId, task.Lines[0].Id);
    // A shortage result carries no quantity and no remainder; only the message and the line id
    // describe it.
    EXPECT_EQ(result.Quantity, Currency());
    EXPECT_EQ(result.Remaining, Currency());
    EXPECT_FALSE(result.TaskComplete);
    // The reported line becomes state 3, with its planned 10 kept. The milk line is untouched, and
    // any new lines follow it at positions 3 and 4, each with the replacement note and heading to
    // shipping.
    QStringList expected = {QStringLiteral("1|%1|%2|10|null|3|null").arg(FA).arg(FShipping),
                            QStringLiteral("2|%1|%2|1|null|1|null").arg(FA).arg(FShipping)};
    expected << k.Added;
    EXPECT_EQ(Lines(task.Id), expected) << k.Message;
    EXPECT_EQ(Rows(QStringLiteral("SELECT id_wms_zadanie_pozycja, rodzaj, ilosc, id_wms_lokalizacja, uzytkownik, "
                                  "id_wms_ruch FROM wms_zadanie_wykonanie WHERE id_wms_zadanie = %1 AND rodzaj = %2")
                       .arg(task.Id)
                       .arg(WmsExecutionKindToDb(wekShortage))),
              QStringList({QStringLiteral("%1|3|6|%2|Ewa|null").arg(task.Lines[0].Id).arg(FA)}));
    // New lines keep the task open, so it stays in progress.
    EXPECT_EQ(FTasks->RequireTask(task.Id).State, wtsInProgress);
  }
}

TEST_F(WmsTaskShortage, ShortageRefusalsAndRepeats) {
  const TWmsTask receipt = Stored(wtkReceipt, {Line(FBread, "5")});
  const TWmsTask putAway = Stored(wtkPutAway, {Line(FBread, "5", 0, FB)});
  const TWmsTask picking = Stored(wtkPicking, {Line(FBread, "5", FA)}, wtsAssigned);
  const QString before = Traces();
  // Shortages are refused for receipts and put-aways, for a line of another task, and for a
  // missing task. The unchanged Traces prove that none of these refusals wrote anything.
  EXPECT_EQ(ErrorOf([&] { FSteps->ReportShortage(receipt.Id, receipt.Lines[0].Id, QString(), U("Ewa")); }),
            U("EWmsError: Brak zgłasza się w zbiórce (kompletacja, do zebrania, uzupełnienie)."));
  EXPECT_EQ(ErrorOf([&] { FSteps->ReportShortage(putAway.Id, putAway.Lines[0].Id, QString(), U("Ewa")); }),
            U("EWmsError: Brak zgłasza się w zbiórce (kompletacja, do zebrania, uzupełnienie)."));
  EXPECT_EQ(ErrorOf([&] { FSteps->ReportShortage(picking.Id, receipt.Lines[0].Id, QString(), U("Ewa")); }),
            U("EWmsError: Nie znaleziono pozycji zadania."));
  EXPECT_EQ(ErrorOf([&] { FSteps->ReportShortage(9999, 1, QString(), U("Ewa")); }),
            U("EWmsError: Nie znaleziono zadania - mogło zostać usunięte."));
  EXPECT_EQ(Traces(), before);

  const TWmsStepResult first = FSteps->ReportShortage(picking.Id, picking.Lines[0].Id, U("op-9"), U("Ewa"));
  const QString after = Traces();
  // Repeating operation id "op-9" returns the stored execution as a duplicate, with its quantity
  // 5, and writes nothing.
  const TWmsStepResult repeat = FSteps->ReportShortage(picking.Id, picking.Lines[0].Id, U("op-9"), U("Ewa"));
  EXPECT_TRUE(repeat.Duplicate);
  EXPECT_EQ(repeat.Message, U("Operacja była już zapisana."));
  EXPECT_EQ(repeat.Quantity, C("5")); // the shortage execution's
  EXPECT_EQ(Traces(), after);
  // Without an operation id the call is refused, because a short line counts as completed.
  EXPECT_EQ(ErrorOf([&] { FSteps->ReportShortage(picking.Id, picking.Lines[0].Id, QString(), U("Ewa")); }),
            U("EWmsError: Pozycja 1 jest wykonana."));
  // The picking task had one line, so its shortage completed the task.
  EXPECT_TRUE(first.TaskComplete);
}

TEST_F(WmsTaskShortage, PackingCountsAgainstWhatWasPicked) {
  const TWmsTask picking = Stored(wtkPicking, {Line(FBread, "5", FA), Line(FMilk, "2", FA)});
  const TWmsTask receipt = Stored(wtkReceipt, {Line(FBread, "5")});
  Execute(picking, 0, FA, "3");
  auto pack = [&](int32_t ATask, const char* ACode, const char* AQuantity, int32_t AProduct = 0,
                  const char* AUnit = "") {
    return FSteps->ConfirmPacking(ATask, U(ACode), AProduct, C(AQuantity), U(AUnit), QString(), U("Ewa"));
  };
  const QString before = Traces();
  // The refusals come in order: packing applies only to picking; the code is unknown; milk, found
  // by the GTIN set in the fixture, was not picked; a carton of bread counts as 12 against 3
  // picked.
  EXPECT_EQ(ErrorOf([&] { pack(receipt.Id, "Chleb", "1"); }), U("EWmsError: Kontrola pakowania dotyczy kompletacji."));
  EXPECT_EQ(ErrorOf([&] { pack(picking.Id, "NIEZNANY", "1"); }), U("EWmsError: Nie znaleziono towaru o kodzie NIEZNANY."));
  EXPECT_EQ(ErrorOf([&] { pack(picking.Id, "5901234123457", "1"); }),
            U("EWmsError: Towaru Mleko Mleko nie zebrano w tym zadaniu."));
  EXPECT_EQ(ErrorOf([&] { pack(picking.Id, "", "1", FBread, "karton"); }),
            U("EWmsError: Zebrano 3 szt. towaru Chleb Chleb, spakowano już 0 - za dużo."));
  EXPECT_EQ(Traces(), before);
  EXPECT_EQ(FSteps->PackingDifferences(FTasks->RequireTask(picking.Id)), QStringList({U("Chleb Chleb: zebrano 3, spakowano 0")}));

  // A quantity of 0 counts as one unit: the message reports 1 packed, 1 of 3.
  TWmsStepResult result = pack(picking.Id, "Chleb", "0");
  EXPECT_EQ(result.Message, U("Spakowano 1 szt.: Chleb Chleb (razem 1 z 3)."));
  EXPECT_EQ(result.LineId, 0);
  EXPECT_EQ(result.Quantity, C("1"));
  EXPECT_EQ(result.Remaining, Currency());
  // With 1 packed and 3 picked, only 2 more fit, so 3 is refused.
  EXPECT_EQ(ErrorOf([&] { pack(picking.Id, "Chleb", "3"); }),
            U("EWmsError: Zebrano 3 szt. towaru Chleb Chleb, spakowano już 1 - za dużo."));
  EXPECT_EQ(pack(picking.Id, "Chleb", "2").Message, U("Spakowano 2 szt.: Chleb Chleb (razem 3 z 3)."));
  // Packing executions carry no line and are booked at the shipping location.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_wms_zadanie_pozycja, ilosc, id_wms_lokalizacja, uzytkownik FROM "
                                "wms_zadanie_wykonanie WHERE rodzaj = %1 ORDER BY id")
                     .arg(WmsExecutionKindToDb(wekPacked))),
            QStringList({QStringLiteral("null|1|%1|Ewa").arg(FShipping), QStringLiteral("null|2|%1|Ewa").arg(FShipping)}));
  const TWmsTask packed = FTasks->RequireTask(picking.Id);
  // Packing leaves the task state and the picked quantity unchanged.
  EXPECT_EQ(packed.State, wtsNew);
  EXPECT_EQ(packed.Lines[0].Done, C("3"));
  EXPECT_TRUE(FSteps->PackingDifferences(packed).isEmpty());
}

TEST_F(WmsTaskShortage, ReceiptDifferencesPerProduct) {
  auto line = [](int32_t AProduct, const char* ACode, const char* APlanned, const char* ADone) {
    TWmsTaskLine l;
    l.ProductId = AProduct;
    l.ProductCode = QString::fromLatin1(ACode);
    l.ProductName = QString::fromLatin1(ACode);
    l.BaseUnit = QStringLiteral("szt.");
    l.Planned = C(APlanned);
    l.Done = C(ADone);
    return l;
  };
  TWmsTask task;
  task.Lines = {line(1, "A", "10", "10")};
  EXPECT_TRUE(TWmsTaskRepository::ReceiptDifferences(task).isEmpty());
  // Lines are summed per product. A plans 10 + 5 and receives 0 + 15, so it balances and is left
  // out. B (4 vs 1) and C (0 vs 3) are reported in order of first appearance.
  task.Lines = {line(1, "A", "10", "0"), line(2, "B", "4", "1"), line(1, "A", "5", "15"), line(3, "C", "0", "3")};
  QStringList texts;
  for (const TWmsReceiptDifference& d : TWmsTaskRepository::ReceiptDifferences(task))
    texts << QStringLiteral("%1 %2 %3 %4").arg(d.ProductCode, d.UnitName, AmountText(d.Planned), AmountText(d.Received));
  EXPECT_EQ(texts, QStringList({QStringLiteral("B szt. 4 1"), QStringLiteral("C szt. 0 3")}));
  task.Lines = {line(1, "A", "10", "0")};
  ASSERT_EQ(TWmsTaskRepository::ReceiptDifferences(task).size(), 1);
  EXPECT_EQ(TWmsTaskRepository::ReceiptDifferences(task)[0].Planned, C("10"));
}

} // namespace
