// Step scans and the receipt, put-away and pick steps on a real SQLite file: what each books, every
// refusal leaving nothing, operation ids, and two connections on one line.
#include "uWmsTaskStepTestDatabase.h"

#include "wms/uWmsCode.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace {

class WmsTaskSteps : public TWmsTaskStepDatabaseTest {
protected:
  // "kind from>to quantity batch task document" of the ledger's rows in booking order.
  QStringList Moves() const {
    // COALESCE turns a missing source or target location into 0, so a put-away from outside reads
    // as 0 and MoveText can give 0 for that side. Ordering by id keeps booking order, which lets
    // tests compare only the newest rows with mid() or last().
    return Rows(QStringLiteral("SELECT rodzaj, COALESCE(id_wms_lokalizacja_z, 0), COALESCE(id_wms_lokalizacja_do, 0), "
                               "ilosc, partia, id_wms_zadanie, id_magazyn_dokument FROM wms_ruch ORDER BY id"));
  }
  // Builds an expected ledger row in the same column order as Moves. The kind is written as the
  // enum value plus one, an empty batch becomes "null" and a zero document becomes "null", as the
  // stored NULLs read back. For example, MoveText(wmkTransfer, FA, FB, "5", "", task.Id) gives the
  // transfer kind's code, then FA, FB, 5, null, the task id and null.
  QString MoveText(TWmsMoveKind AKind, int32_t AFrom, int32_t ATo, const char* AQuantity, const char* ABatch,
               int32_t ATask, int32_t ADocument = 0) const {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(static_cast<int>(AKind) + 1)
        .arg(AFrom)
        .arg(ATo)
        .arg(QString::fromLatin1(AQuantity))
        .arg(*ABatch ? QString::fromLatin1(ABatch) : QStringLiteral("null"))
        .arg(ATask)
        .arg(ADocument ? QString::number(ADocument) : QStringLiteral("null"));
  }
  // "line|kind|product|quantity|batch|location|operation|user|move" of the task's executions.
  QStringList Executions(int32_t ATaskId) const {
    // Only the given task's executions are read, in insertion order. A list built step by step can
    // therefore be compared whole, including the "null" user of a row booked outside a step.
    return Rows(QStringLiteral("SELECT id_wms_zadanie_pozycja, rodzaj, id_towar, ilosc, partia, id_wms_lokalizacja, "
                               "id_operacji, uzytkownik, id_wms_ruch FROM wms_zadanie_wykonanie WHERE "
                               "id_wms_zadanie = %1 ORDER BY id")
                    .arg(ATaskId));
  }
  // Passes the GS1 text through unchanged. It is written in the bracketed form of application
  // identifiers, which CompleteStepFromScan reads.
  static QString Gs1(const char* AElements) { return QString::fromLatin1(AElements); }
};

// The code carries batch L7, expiry 2026-12-31 and count 5. Batch and expiry are taken from it
// only as a pair, and only when the input has neither. A typed batch alone ("X1||5") or a typed
// expiry alone ("|2027-01-01|5") blocks both. A typed quantity (2) beats the code's count, while
// quantity "0" counts as not given and takes 5.
TEST_F(WmsTaskSteps, AStructuredCodeCompletesTheInput) {
  const TWmsTask picking = Stored(wtkPicking, {Line(FMilk, "10", FA)});
  const QString code = Gs1("(01)05901234123457(10)L7(17)261231(37)5");
  struct TCase {
    const char* Batch;
    QDate Expiry;
    const char* Quantity;
    const char* Expected; // batch|expiry|quantity
  } cases[] = {
      {"", QDate(), "0", "L7|2026-12-31|5"},
      {"X1", QDate(2027, 1, 1), "0", "X1|2027-01-01|5"},
      {"", QDate(), "2", "L7|2026-12-31|2"},
      {"X1", QDate(), "0", "X1||5"}, // a batch without expiry takes neither
      {"", QDate(2027, 1, 1), "0", "|2027-01-01|5"},
  };
  for (const TCase& c : cases) {
    TWmsStepInput input = Step(picking, QString(), code, c.Quantity);
    input.Batch = QString::fromLatin1(c.Batch);
    // An invalid QDate becomes a null QDateTime, whose date prints as an empty string, so such
    // cases expect nothing between the bars.
    input.Expiry = c.Expiry.isValid() ? c.Expiry.startOfDay() : QDateTime();
    FSteps->CompleteStepFromScan(picking, input);
    EXPECT_EQ(input.Batch + u'|' + input.Expiry.date().toString(Qt::ISODate) + u'|' + AmountText(input.Quantity),
              QString::fromLatin1(c.Expected))
        << c.Batch << ' ' << c.Quantity;
  }
  // Codes that are no product scan change nothing.
  for (const QString& other : {QStringLiteral("A-01"), QStringLiteral("NIEZNANY"), QStringLiteral("  ")}) {
    // A location code, an unknown code and blanks are all scans that are not products. For these
    // the input must keep an empty batch and a zero quantity.
    TWmsStepInput input = Step(picking, QString(), other);
    FSteps->CompleteStepFromScan(picking, input);
    EXPECT_TRUE(input.Batch.isEmpty() && input.Quantity.Sign() == 0) << other.toStdString();
  }
}

// ResolveStepProduct maps a scanned code, or a chosen product id with a unit name, to a product
// and a factor in base units. When nothing is found it returns false, product id 0 and factor 1.
TEST_F(WmsTaskSteps, TheProductOfAScanAndItsUnit) {
  const TStockParty supplier = TStockParty::Make(7, QStringLiteral("Dostawca"), QStringLiteral("1234563218"));
  TWmsSupplierCode own;
  InitWmsSupplierCode(own, FAlfa);
  own.ProductId = FBread;
  own.Code = QStringLiteral("DOST-77");
  own.Supplier = supplier;
  own.UnitName = QStringLiteral("karton");
  // Registers the supplier code DOST-77 for bread, with supplier 7 and the carton unit. It
  // resolves only when that supplier is passed, as the two DOST-77 cases show.
  TWmsCodeRepository(FWms.get()).SaveSupplierCode(own, QStringLiteral("Jan"));
  // A product of the other company. Looked up under FAlfa by its id, it is not found.
  const int32_t foreign = FRows->AddProduct(FBeta, QStringLiteral("Obcy"));

  struct TCase {
    const char* Code;
    int32_t ProductId;
    const char* Unit;
    bool Supplier;
    int32_t Expected;
    const char* Factor;
  } cases[] = {
      {"5901234123457", 0, "", false, FMilk, "1"},
      {"15901234123454", 0, "", false, FMilk, "12"},
      {" 15901234123454 ", 0, "szt.", false, FMilk, "12"}, // the scanned package's unit wins
      {"Chleb", 0, "karton", false, FBread, "1"}, // the scan's unit wins, the base unit too
      {"DOST-77", 0, "", true, FBread, "12"},
      {"DOST-77", 0, "", false, 0, "1"},
      {"", FMilk, "karton", false, FMilk, "12"},
      {"", FMilk, "SZT.", false, FMilk, "1"},
      {"", foreign, "", false, 0, "1"},
      {"", 0, "", false, 0, "1"},
      {"NIEZNANY", FMilk, "", false, 0, "1"},
  };
  for (const TCase& c : cases) {
    TProduct product;
    Currency factor;
    const bool found = FSteps->ResolveStepProduct(FAlfa, 0, QString::fromLatin1(c.Code), c.ProductId, U(c.Unit),
                                                  c.Supplier ? supplier : TStockParty(), product, factor);
    EXPECT_EQ(found, c.Expected != 0) << c.Code << ' ' << c.ProductId;
    EXPECT_EQ(product.Id, c.Expected) << c.Code << ' ' << c.ProductId;
    EXPECT_EQ(factor, C(c.Factor)) << c.Code << ' ' << c.ProductId;
  }
  TProduct product;
  Currency factor;
  // A unit the product lacks is an error, not a fallback to factor 1. The message names the
  // product and the unit.
  EXPECT_EQ(ErrorOf([&] {
              FSteps->ResolveStepProduct(FAlfa, 0, QString(), FMilk, U("paleta"), TStockParty(), product, factor);
            }),
            U("EWmsError: Towar Mleko Mleko nie ma jednostki „paleta”."));

  // A receipt passes its party as supplier, other kinds none.
  TWmsTask receipt = Task(wtkReceipt);
  // Both tasks carry the same party, but StepSupplier returns it only for the receipt. Every other
  // kind gets an empty party with id 0.
  receipt.Party = supplier;
  TWmsTask picking = Task(wtkPicking);
  picking.Party = supplier;
  EXPECT_EQ(FSteps->StepSupplier(receipt).Id, 7);
  EXPECT_EQ(FSteps->StepSupplier(picking).Id, 0);
}

TEST_F(WmsTaskSteps, TheLocationOfAScanInTheTasksWarehouse) {
  const int32_t other = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
  // Gives the second warehouse its own settings and location C-01. A lookup in warehouse 0 must
  // then skip C-01, while a lookup naming that warehouse finds it.
  FWmsRows->AddSettings(FAlfa, other, true);
  const int32_t elsewhere = FWmsRows->AddLocation(FAlfa, other, QStringLiteral("C-01"));
  TWmsLocation location;
  // A location is found by its code or by "LOC-A01". Codes are trimmed and matched regardless of
  // case (" b-01 " gives FB). X-99 and the other warehouse's C-01 give 0.
  for (const auto& [code, expected] : {std::pair{"A-01", FA}, std::pair{"LOC-A01", FA}, std::pair{" b-01 ", FB},
                                       std::pair{"C-01", 0}, std::pair{"X-99", 0}}) {
    EXPECT_EQ(FSteps->FindStepLocation(FAlfa, 0, QString::fromLatin1(code), location), expected != 0) << code;
    EXPECT_EQ(location.Id, expected) << code;
  }
  EXPECT_TRUE(FSteps->FindStepLocation(FAlfa, other, QStringLiteral("C-01"), location));
  EXPECT_EQ(location.Id, elsewhere);
  // A location of company FAlfa is not found under FBeta.
  EXPECT_FALSE(FSteps->FindStepLocation(FBeta, 0, QStringLiteral("A-01"), location));
}

TEST_F(WmsTaskSteps, ReceiptSteps) {
  // Made with kind 2 so that scanning "Usluga" resolves to a product that is not goods. The
  // receipt refuses it.
  const int32_t service = FRows->AddProduct(FAlfa, QStringLiteral("Usluga"), 2);
  const int32_t water = FRows->AddProduct(FAlfa, QStringLiteral("Woda"), 1, C("1.5"));
  TWmsTask task = Stored(wtkReceipt, {Line(FMilk, "10"), Line(FBread, "10")});
  const int32_t milkLine = task.Lines[0].Id;
  const int32_t breadLine = task.Lines[1].Id;
  // Books 4 of the 10 milk outside any step. This leaves 6 to receive and produces the first
  // execution row, whose user is null.
  Execute(task, 0, FReceiving, "4");

  // Refusals before anything is written.
  const QString before = Traces();
  EXPECT_EQ(Refusal(Step(task, QString(), QStringLiteral("NIEZNANY"), "1")),
            U("EWmsError: Nie znaleziono towaru o kodzie NIEZNANY."));
  EXPECT_EQ(Refusal(Step(task, QString(), QStringLiteral("Usluga"), "1")),
            U("EWmsError: Usluga Usluga nie jest towarem - przyjmuje się tylko towary."));
  EXPECT_EQ(Refusal(Step(task, QString(), QStringLiteral("Chleb"), "1", milkLine)),
            U("EWmsError: Kod Chleb to Chleb Chleb, a pozycja dotyczy Mleko."));
  EXPECT_EQ(Traces(), before);
  (void)service;

  // Quantity 0 on a chosen line takes its remainder; with none left it is refused.
  TWmsStepResult result = FSteps->Confirm(Step(task, QString(), QString(), "0", milkLine));
  EXPECT_EQ(result.Message, U("Przyjęto 6 szt.: Mleko Mleko."));
  EXPECT_EQ(result.LineId, milkLine);
  EXPECT_EQ(result.Quantity, C("6"));
  EXPECT_EQ(result.Remaining, C("0"));
  EXPECT_FALSE(result.TaskComplete);
  EXPECT_EQ(Refusal(Step(task, QString(), QString(), "0", milkLine)),
            U("EWmsError: Podaj ilość przyjmowanego towaru."));
  // The first step started the task.
  EXPECT_EQ(Rows(QStringLiteral("SELECT stan, zmienil, data_rozpoczecia FROM wms_zadanie WHERE id = %1").arg(task.Id)),
            QStringList({QStringLiteral("3|Ewa|2026-03-04 10:30:00.000")}));

  // 12 on a line planned 10, by a carton code with a batch: the batch stays for batch goods only.
  TWmsStepInput cartons = Step(task, QString(), QString(), "1");
  cartons.ProductId = FBread;
  cartons.UnitName = QStringLiteral("karton");
  cartons.Batch = QStringLiteral("B1");
  // One carton counts as 12 base units. That puts 12 on the bread line planned at 10, which the
  // receipt accepts. Bread takes no batch, so B1 is dropped and its execution stores null.
  result = FSteps->Confirm(cartons);
  EXPECT_EQ(result.Message, U("Przyjęto 12 szt.: Chleb Chleb."));
  EXPECT_EQ(result.LineId, breadLine);
  // Neither a line nor a product is chosen here. The GS1 code alone finds the milk line and keeps
  // batch L7, and the explicit 2 beats a count from the code.
  TWmsStepInput batch = Step(task, QString(), Gs1("(01)05901234123457(10)L7(17)261231"), "2");
  result = FSteps->Confirm(batch);
  EXPECT_EQ(result.LineId, milkLine);
  EXPECT_EQ(result.Quantity, C("2"));

  // Goods the task does not list get a line of their own, which the next scan finds.
  result = FSteps->Confirm(Step(task, QString(), QStringLiteral("Woda"), "3"));
  const int32_t waterLine = result.LineId;
  // The added line comes third in order, with plan 0, the product's price 1.5, no unit, state 1
  // and a fixed note.
  EXPECT_EQ(Rows(QStringLiteral("SELECT kolejnosc, id_towar, ilosc_plan, cena, jednostka, stan, uwagi FROM "
                                "wms_zadanie_pozycja WHERE id = %1")
                     .arg(waterLine)),
            QStringList({QStringLiteral("3|%1|0|1.5|null|1|Towar spoza dokumentu").arg(water)}));
  EXPECT_EQ(FSteps->Confirm(Step(task, QString(), QStringLiteral("Woda"), "1")).LineId, waterLine);

  const QString done = QString::number(WmsExecutionKindToDb(wekDone));
  const QString milk = QString::number(FMilk), bread = QString::number(FBread), recv = QString::number(FReceiving);
  // None of the receipt's executions carries an operation id or a ledger move. Receipt steps
  // therefore book no stock movement, which Moves().isEmpty() confirms below.
  EXPECT_EQ(Executions(task.Id),
            QStringList({QString::number(milkLine) + "|" + done + "|" + milk + "|4|null|" + recv + "|null|null|null",
                         QString::number(milkLine) + "|" + done + "|" + milk + "|6|null|" + recv + "|null|Ewa|null",
                         QString::number(breadLine) + "|" + done + "|" + bread + "|12|null|" + recv + "|null|Ewa|null",
                         QString::number(milkLine) + "|" + done + "|" + milk + "|2|L7|" + recv + "|null|Ewa|null",
                         QString::number(waterLine) + "|" + done + "|" + QString::number(water) + "|3|null|" + recv +
                             "|null|Ewa|null",
                         QString::number(waterLine) + "|" + done + "|" + QString::number(water) + "|1|null|" + recv +
                             "|null|Ewa|null"}));
  task = FTasks->RequireTask(task.Id);
  // The bread line stays open even though 12 were received against a plan of 10.
  EXPECT_EQ(task.Lines[1].State, wlsOpen);
  EXPECT_TRUE(Moves().isEmpty());
}

TEST_F(WmsTaskSteps, PutAwaySteps) {
  const int32_t document = Receipt({{FBread, "100"}});
  TWmsTask task = Task(wtkPutAway);
  task.Source = wtoDocument;
  task.SourceId = document;
  // Two bread lines propose B-01 as target. The third has source A-01 and no target, and the milk
  // line has neither location.
  task.Lines = {Line(FBread, "40", 0, FB), Line(FBread, "30", 0, FB), Line(FBread, "5", FA, 0), Line(FMilk, "1")};
  task = Insert(task);
  const int32_t first = task.Lines[0].Id, second = task.Lines[1].Id, moved = task.Lines[2].Id;
  // Puts 5 bread at A-01 for the transfer line to take. movesBefore marks where this test's own
  // bookings start in the ledger.
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FA, C("5"));
  const int64_t movesBefore = Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"));

  const QString before = Traces();
  EXPECT_EQ(Refusal(Step(task, QString(), QString())),
            U("EWmsError: Wybierz pozycję do rozlokowania (zeskanuj towar)."));
  EXPECT_EQ(Refusal(Step(task, QString(), QStringLiteral("NIEZNANY"))),
            U("EWmsError: Nie znaleziono towaru o kodzie NIEZNANY."));
  EXPECT_EQ(Refusal(Step(task, QString(), QStringLiteral("Mleko"), "1", first)),
            U("EWmsError: Zeskanowany towar to Mleko Mleko, a pozycja dotyczy Chleb."));
  EXPECT_EQ(Refusal(Step(task, QStringLiteral("X-99"), QString(), "1", first)),
            U("EWmsError: Nie znaleziono lokalizacji X-99 w tym magazynie."));
  // No line is chosen and the milk line proposes no target, so the step needs a scanned target
  // location.
  EXPECT_EQ(Refusal(Step(task, QString(), QStringLiteral("Mleko"))), U("EWmsError: Zeskanuj lokalizację docelową."));
  EXPECT_EQ(Refusal(Step(task, QString(), QString(), "41", first)),
            U("EWmsError: Do rozlokowania w pozycji pozostało 40 szt."));
  // Three cartons are 36 units, more than the 30 left on the second line. The factor is applied
  // before the remainder check.
  TWmsStepInput tooMany = Step(task, QString(), QString(), "3", second);
  tooMany.ProductId = FBread;
  tooMany.UnitName = QStringLiteral("karton");
  EXPECT_EQ(Refusal(tooMany), U("EWmsError: Do rozlokowania w pozycji pozostało 30 szt."));
  EXPECT_EQ(Traces(), before);

  // 3 cartons of 12 into the proposed place, the document's put-away.
  TWmsStepInput cartons = Step(task, QString(), QString(), "3");
  cartons.ProductId = FBread;
  cartons.UnitName = QStringLiteral("karton");
  TWmsStepResult result = FSteps->Confirm(cartons);
  EXPECT_EQ(result.Message, U("Rozlokowano 36 szt.: Chleb do B-01."));
  EXPECT_EQ(result.LineId, first);
  EXPECT_EQ(result.Remaining, C("4"));
  // A scanned target beats the proposal; the whole remainder closes the line.
  result = FSteps->Confirm(Step(task, QStringLiteral("LOC-A01"), QString(), "0", first));
  EXPECT_EQ(result.Message, U("Rozlokowano 4 szt.: Chleb do A-01."));
  EXPECT_EQ(result.Remaining, C("0"));
  // A line with a source is a transfer without document.
  result = FSteps->Confirm(Step(task, QStringLiteral("B-01"), QString(), "0", moved));
  EXPECT_EQ(result.Message, U("Rozlokowano 5 szt.: Chleb do B-01."));
  EXPECT_EQ(Moves().mid(static_cast<qsizetype>(movesBefore)),
            QStringList({MoveText(wmkPutAway, 0, FB, "36", "", task.Id, document),
                         MoveText(wmkPutAway, 0, FA, "4", "", task.Id, document),
                         MoveText(wmkTransfer, FA, FB, "5", "", task.Id)}));
  // States in line order: the first line and the transfer line are done (2), while the second
  // bread line and the milk line stay open (1).
  EXPECT_EQ(Rows(QStringLiteral("SELECT stan FROM wms_zadanie_pozycja WHERE id_wms_zadanie = %1 ORDER BY kolejnosc")
                     .arg(task.Id)),
            QStringList({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
  // Each put-away execution links to its ledger move. Both record the same quantity, and the
  // execution's location is the target.
  EXPECT_EQ(Rows(QStringLiteral("SELECT w.id_wms_lokalizacja, w.ilosc, r.ilosc FROM wms_zadanie_wykonanie w JOIN "
                                "wms_ruch r ON r.id = w.id_wms_ruch ORDER BY w.id")),
            QStringList({QStringLiteral("%1|36|36").arg(FB), QStringLiteral("%1|4|4").arg(FA),
                         QStringLiteral("%1|5|5").arg(FB)}));
  EXPECT_FALSE(result.TaskComplete);
}

TEST_F(WmsTaskSteps, PickStepsFindTheirLine) {
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FA, C("20"));
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FB, C("20"));
  Move(FMilk, 0, FA, "10", QStringLiteral("L1"), QDate(2026, 8, 1));
  Move(FMilk, 0, FA, "10", QStringLiteral("L2"), QDate(2026, 9, 1));
  // The two milk lines differ only in batch and expiry. The last bread line has no source
  // location.
  TWmsTask task = Stored(wtkPicking, {Line(FBread, "5", FA, FShipping), Line(FBread, "5", FB, FShipping),
                                      Line(FMilk, "4", FA, FShipping, QStringLiteral("L1"), QDate(2026, 8, 1)),
                                      Line(FMilk, "4", FA, FShipping, QStringLiteral("L2"), QDate(2026, 9, 1)),
                                      Line(FBread, "1", 0, FShipping)});
  const int32_t atA = task.Lines[0].Id, atB = task.Lines[1].Id, early = task.Lines[2].Id, late = task.Lines[3].Id,
                unplaced = task.Lines[4].Id;

  const QString before = Traces();
  EXPECT_EQ(Refusal(Step(task, QStringLiteral("X-99"), QStringLiteral("Chleb"))),
            U("EWmsError: Nie znaleziono lokalizacji X-99 w tym magazynie."));
  EXPECT_EQ(Refusal(Step(task, QStringLiteral("A-01"), QStringLiteral("NIEZNANY"))),
            U("EWmsError: Nie znaleziono towaru o kodzie NIEZNANY."));
  // A location scan with no product finds no line taken from there, so the step is refused.
  EXPECT_EQ(Refusal(Step(task, QStringLiteral("PRZ"), QString())),
            U("EWmsError: Brak pozycji do wykonania dla tego towaru i lokalizacji."));
  EXPECT_EQ(Refusal(Step(task, QStringLiteral("A-01"), QStringLiteral("Mleko"), "1", atB)),
            U("EWmsError: Zeskanowany towar to Mleko Mleko, a pozycja dotyczy Chleb."));
  EXPECT_EQ(Refusal(Step(task, QString(), QString(), "1", unplaced)),
            U("EWmsError: Zeskanuj lokalizację, z której pobierasz towar."));
  EXPECT_EQ(Refusal(Step(task, QStringLiteral("A-01"), QString(), "6", atA)),
            U("EWmsError: W pozycji pozostało 5 szt. - zeskanowano więcej."));
  // Location scans are required only of steps with an operation id.
  EXPECT_EQ(Refusal(Step(task, QString(), QString(), "1", atA, QStringLiteral("op-1"))),
            U("EWmsError: Potwierdź lokalizację skanem jej etykiety."));
  EXPECT_EQ(Traces(), before);
  EXPECT_EQ(FSteps->Confirm(Step(task, QString(), QString(), "1", atA)).Message, U("Pobrano 1 szt.: Chleb."));

  // A scan at B finds B's line; a milk scan with a batch finds that batch's line.
  EXPECT_EQ(FSteps->Confirm(Step(task, QStringLiteral("B-01"), QStringLiteral("Chleb"), "1")).LineId, atB);
  TWmsStepInput batch = Step(task, QStringLiteral("A-01"), QStringLiteral("Mleko"), "1");
  // The lower-case "l2" still finds the L2 line. Without batch and expiry, the same scan lands on
  // the L1 line.
  batch.Batch = QStringLiteral("l2");
  batch.Expiry = QDate(2026, 9, 1).startOfDay();
  EXPECT_EQ(FSteps->Confirm(batch).LineId, late);
  batch.Batch.clear();
  batch.Expiry = QDateTime();
  EXPECT_EQ(FSteps->Confirm(batch).LineId, early);
  // No bread line at the receiving location: pass 3 takes the first bread line and books from PRZ.
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FReceiving, C("3"));
  TWmsStepResult result = FSteps->Confirm(Step(task, QStringLiteral("PRZ"), QStringLiteral("Chleb"), "2"));
  EXPECT_EQ(result.LineId, atA);
  EXPECT_EQ(result.Remaining, C("2"));
  EXPECT_EQ(Moves().last(), MoveText(wmkPick, FReceiving, FShipping, "2", "", task.Id));
  // A batch line of batch goods takes the input's batch: a pick of L2 on the L1 line.
  TWmsStepInput other = Step(task, QStringLiteral("A-01"), QString(), "1", early);
  other.Batch = QStringLiteral("L2");
  other.Expiry = QDate(2026, 9, 1).startOfDay();
  FSteps->Confirm(other);
  EXPECT_EQ(Moves().last(), MoveText(wmkPick, FA, FShipping, "1", "L2", task.Id));
  EXPECT_EQ(Executions(task.Id).last().section(u'|', 4, 5), QStringLiteral("L2|%1").arg(FA));

  // A line that is done.
  FSteps->Confirm(Step(task, QStringLiteral("B-01"), QString(), "0", atB));
  EXPECT_EQ(Refusal(Step(task, QStringLiteral("B-01"), QString(), "1", atB)), U("EWmsError: Pozycja 2 jest wykonana."));
}

TEST_F(WmsTaskSteps, TheMoveOfEachKindAndTaskComplete) {
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FA, C("20"));
  const TWmsTask replenish = Stored(wtkReplenish, {Line(FBread, "2", FA, FB)});
  // No quantity is given, so the whole 2 is replenished from A-01 to B-01. As the only line, it
  // also completes the task.
  TWmsStepResult result = FSteps->Confirm(Step(replenish, QStringLiteral("A-01"), QString()));
  EXPECT_EQ(Moves().last(), MoveText(wmkReplenish, FA, FB, "2", "", replenish.Id));
  EXPECT_TRUE(result.TaskComplete);
  EXPECT_EQ(result.Remaining, C("0"));

  // A collect takes the goods of its issue out of the locations, tied to it.
  TStockDocument issue = InitStockDocument(FAlfa, sdkIssue, FNow.date());
  FRepository->SaveDocument(issue, QStringLiteral("Jan"));
  Receipt({{FBread, "20"}});
  TStockLine out = InitStockLine(FBread, C("3"), C("0"), slrItem);
  FRepository->SaveLine(issue.Id, out, QStringLiteral("Jan"));
  TWmsTask collect = Task(wtkCollect);
  collect.Source = wtoDocument;
  collect.SourceId = issue.Id;
  collect.Lines = {Line(FBread, "3", FA)};
  collect = Insert(collect);
  result = FSteps->Confirm(Step(collect, QString(), QStringLiteral("Chleb"), "2"));
  // The take-out empties its source and books no target (0). It is tied both to the collect task
  // and to the issue document.
  EXPECT_EQ(Moves().last(), MoveText(wmkTakeOut, FA, 0, "2", "", collect.Id, issue.Id));
  EXPECT_FALSE(result.TaskComplete);
  // No quantity: the remaining 1 of 3 is taken, which completes the collect.
  EXPECT_TRUE(FSteps->Confirm(Step(collect, QString(), QStringLiteral("Chleb"))).TaskComplete);

  // A pick that the ledger refuses leaves nothing behind, the task's state included.
  const TWmsTask picking = Stored(wtkPicking, {Line(FBread, "50", FA, FShipping)}, wtsAssigned);
  const QString before = Traces();
  // Only the first 34 characters are compared, because the rest of the ledger's message quotes the
  // current stock. The task was stored as assigned and must still be assigned afterwards, so the
  // step's start of the task rolls back with the failed move.
  EXPECT_EQ(ErrorOf([&] { FSteps->Confirm(Step(picking, QString(), QString(), "40")); }).left(34),
            U("EWmsError: W lokalizacji A-01 jest"));
  EXPECT_EQ(Traces(), before);
  EXPECT_EQ(FTasks->RequireTask(picking.Id).State, wtsAssigned);
}

TEST_F(WmsTaskSteps, TheTaskGuards) {
  const int32_t off = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
  const TWmsTask done = Stored(wtkPicking, {Line(FBread, "1", FA)}, wtsDone);
  // The task is placed in a warehouse that has no WMS settings, so a step on it is refused.
  TWmsTask elsewhere = Task(wtkReceipt, FAlfa, off);
  elsewhere.Lines = {Line(FBread, "1")};
  elsewhere = Insert(elsewhere);
  TWmsStepInput missing = Step(done, QString(), QString());
  // An id no stored task has, to trigger the missing-task refusal.
  missing.TaskId = 9999;
  const QString before = Traces();
  EXPECT_EQ(Refusal(missing), U("EWmsError: Nie znaleziono zadania - mogło zostać usunięte."));
  EXPECT_EQ(Refusal(Step(done, QStringLiteral("A-01"), QString())),
            U("EWmsError: Zadanie %1 jest zakończone - bez zmian.").arg(WmsTaskNumber(done)));
  EXPECT_EQ(Refusal(Step(elsewhere, QString(), QStringLiteral("Chleb"), "1")),
            U("EWmsError: WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS."));
  EXPECT_EQ(Traces(), before);
}

TEST_F(WmsTaskSteps, AnOperationIdBooksOnce) {
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FA, C("20"));
  const TWmsTask task = Stored(wtkPicking, {Line(FBread, "5", FA, FShipping)}, wtsPaused);
  // The operation id is stored trimmed. The paused task is resumed to in progress by this first
  // step.
  const TWmsStepResult first =
      FSteps->Confirm(Step(task, QStringLiteral("A-01"), QString(), "2", 0, QStringLiteral("  term-1/77  ")));
  EXPECT_EQ(FTasks->RequireTask(task.Id).State, wtsInProgress);
  const QString after = Traces();
  // Also when the repeat names another task or nothing.
  for (const int32_t taskId : {task.Id, 0}) {
    // The repeat differs in location, quantity and possibly task id, yet it is matched by the
    // operation id alone. It returns the first booking: 2 taken and 3 left of the 5, without
    // writing.
    TWmsStepInput again = Step(task, QStringLiteral("B-01"), QString(), "3", 0, QStringLiteral("term-1/77"));
    again.TaskId = taskId;
    const TWmsStepResult repeat = FSteps->Confirm(again);
    EXPECT_TRUE(repeat.Duplicate);
    EXPECT_TRUE(repeat.Success);
    EXPECT_EQ(repeat.Message, U("Operacja była już zapisana."));
    EXPECT_EQ(repeat.LineId, first.LineId);
    EXPECT_EQ(repeat.Quantity, C("2"));
    EXPECT_EQ(repeat.Remaining, C("3"));
  }
  EXPECT_FALSE(first.Duplicate);
  EXPECT_EQ(Traces(), after);
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_operacji FROM wms_zadanie_wykonanie")), QStringList({"term-1/77"}));
}

TEST_F(WmsTaskSteps, PicksWithoutMoveCountAgainstTheLocation) {
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FA, C("5"));
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FB, C("9"));
  // These lines name a source but no target, so their picks book no ledger move. They still lower
  // what A-01 holds for later picks: 5 minus 3 leaves 2.
  const TWmsTask first = Stored(wtkPicking, {Line(FBread, "4", FA), Line(FBread, "4", FA)});
  EXPECT_EQ(FSteps->Confirm(Step(first, QStringLiteral("A-01"), QString(), "3", first.Lines[0].Id)).Message,
            U("Pobrano 3 szt.: Chleb."));
  EXPECT_EQ(Refusal(Step(first, QStringLiteral("A-01"), QString(), "3", first.Lines[1].Id)),
            U("EWmsError: W lokalizacji jest 2 szt. towaru Chleb - za mało na 3."));
  // Another picking's pick there, found by pass 3, meets the same check.
  const TWmsTask second = Stored(wtkPicking, {Line(FBread, "4", FB)});
  EXPECT_EQ(Refusal(Step(second, QStringLiteral("A-01"), QStringLiteral("Chleb"), "3")),
            U("EWmsError: W lokalizacji jest 2 szt. towaru Chleb - za mało na 3."));
  // The second task's line lies at B-01, but the scan at A-01 finds it as a fallback. The 2 units
  // still at A-01 pass, and no execution anywhere links to a move.
  EXPECT_EQ(FSteps->Confirm(Step(second, QStringLiteral("A-01"), QStringLiteral("Chleb"), "2")).LineId,
            second.Lines[0].Id);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie_wykonanie WHERE id_wms_ruch IS NOT NULL")), 0);
}

// Two clients on one SQLite file: the second step starts while the first holds the write lock, reads
// the task before it commits and books on the task as it stands after.
TEST_F(WmsTaskSteps, TwoConnectionsOnOneLine) {
  FWmsRows->AddMove(FAlfa, 0, FBread, 0, FA, C("20"));
  // Runs once with two different steps and once with one repeated operation id. Each run uses a
  // fresh task, so the single execution counted at the end belongs to that run.
  for (const bool sameOperation : {false, true}) {
    const TWmsTask stored = Stored(wtkPicking, {Line(FBread, "5", FA)});
    const QString operation = sameOperation ? QStringLiteral("op-same") : QString();
    QString other;
    TWmsStepResult otherResult;
    std::atomic<bool> read{false};
    std::thread client;
    // The main connection confirms inside an open transaction and so holds the write lock. The
    // client thread opens its own connection with the same clock and first reads the uncommitted
    // state.
    FSteps->InTransaction([&] {
      FSteps->Confirm(Step(stored, QStringLiteral("A-01"), QString(), "3", 0, operation));
      client = std::thread([&] {
        auto connection = Open();
        TTestProductRepository products(connection.get());
        TWmsRepository wms(connection.get(), &products);
        wms.SetClock([this] { return FNow; });
        TWmsTaskRepository steps(&wms);
        // The task as the client sees it before the first commits: 5 remaining.
        read = WmsTaskLineRemaining(steps.RequireTask(stored.Id).Lines[0]) == C("5");
        other = ErrorOf([&] {
          // This call waits for the lock. It must re-read the line after the commit: without an
          // operation id, 5 minus 3 leaves 2, so another 3 is refused. With the same id, it
          // returns the first booking as a duplicate.
          otherResult = steps.Confirm(Step(stored, QStringLiteral("A-01"), QString(), "3", 0, operation));
        });
      });
      while (!read) QThread::msleep(1);
      QThread::msleep(200);
    });
    client.join();
    if (sameOperation) {
      EXPECT_EQ(other, QStringLiteral("(none)"));
      EXPECT_TRUE(otherResult.Duplicate);
      EXPECT_EQ(otherResult.Quantity, C("3"));
      EXPECT_EQ(otherResult.Message, U("Operacja była już zapisana."));
    } else {
      EXPECT_EQ(other, U("EWmsError: W pozycji pozostało 2 szt. - zeskanowano więcej."));
    }
    EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie_wykonanie WHERE id_wms_zadanie = %1")
                          .arg(stored.Id)),
              1);
  }
}

} // namespace
