// Counting on the count repository: setting, adding and withdrawing counts, marking locations, scans with
// their code resolution and operation journal, and counts from two workstations at once.
#include "uWmsCountTestDatabase.h"

#include "wms/uWmsCode.h"

#include <chrono>
#include <latch>
#include <thread>

namespace {

using WmsCounting = TWmsCountDatabaseTest;

// Chleb's own GTIN. CartonGtin below belongs to its 12-piece carton unit set in SetUp.
const QString BreadGtin = QStringLiteral("5901234123457");
const QString CartonGtin = QStringLiteral("5901234123464");

// Reads GS1 element strings of one product (its GTIN in AI 01): batch, expiry and net weight; every other
// code goes to the default resolution.
class TGs1Resolver : public IWmsCodeResolver {
public:
  TGs1Resolver(TWmsRepository& AWms, int32_t AProductId) : FWms(AWms), FProductId(AProductId) {}

  // Codes that do not look like GS1, fail to parse or lack AI 01 fall back to the default
  // resolution. Any GTIN in AI 01 maps to FProductId. Batch (AI 10) and expiry (AI 17) are
  // optional. Net weight fills the quantity, so (3103)001250 gives 1.25.
  TWmsScanResult Resolve(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode, const TStockParty&) override {
    TWmsGs1Elements elements;
    QString message;
    QString gtin;
    if (!LooksLikeGs1(ACode) || !ParseGs1(ACode, elements, message) ||
        !FindGs1Element(elements, QStringLiteral("01"), gtin))
      return FWms.DefaultResolveCode(ACompanyId, AWarehouseId, ACode);
    TWmsScanResult result;
    result.Kind = wskProduct;
    result.Code = ACode;
    result.ProductId = FProductId;
    FindGs1Element(elements, QStringLiteral("10"), result.Batch);
    QString expiry;
    if (FindGs1Element(elements, QStringLiteral("17"), expiry)) ParseGs1Date(expiry, result.Expiry);
    Gs1NetWeight(elements, result.Quantity);
    return result;
  }
  // Intentionally empty: these tests never assign codes.
  void AssignCode(int32_t, const QString&, int32_t, const QString&, const TStockParty&, const QString&) override {}

private:
  // Used for the fallback; the repository must outlive the resolver.
  TWmsRepository& FWms;
  int32_t FProductId;
};

// Fixture: Chleb stock 2 without batch and Mleko stock 5 in batch L1 at A-01-01, on a sheet over
// A1 and A2. Lines[0] is Chleb's line and Lines[1] is Mleko's.
class WmsCountingSheet : public TWmsCountDatabaseTest {
protected:
  void SetUp() override {
    TWmsCountDatabaseTest::SetUp();
    FConnection->ExecSQL(QStringLiteral("UPDATE towar SET gtin = '%1' WHERE id = %2").arg(BreadGtin).arg(FBread));
    FConnection->ExecSQL(
        QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik, gtin) "
                       "VALUES (%1, 1, 'karton', 12, '%2')")
            .arg(FBread)
            .arg(CartonGtin));
    Put(FA1, FBread, "2");
    Put(FA1, FMilk, "5", QStringLiteral("L1"), FExpiry);
    FSheet = Create(false, {FA1, FA2});
  }

  // Reloads the sheet on every call, so it returns the current line. An unknown id gives a default
  // line.
  TWmsCountLine LineOf(int32_t ALineId) const {
    TWmsCountSheet sheet;
    FCounts->FindSheet(FSheet.Id, sheet);
    const int index = IndexOfCountLine(sheet.Lines, ALineId);
    return index < 0 ? TWmsCountLine() : sheet.Lines[index];
  }
  // Ordered by id, so lines created by counting appear last.
  QStringList Lines() const {
    return Rows(QStringLiteral("SELECT id_wms_lokalizacja, id_towar, partia, data_waznosci, stan, spisano FROM "
                               "wms_spis_pozycja ORDER BY id"));
  }
  // A quantity of "0" is expected to count as one unit of the scanned code.
  TWmsCountScan Scan(const QString& ALocation, const QString& AProduct, const char* AQuantity = "0",
                     const QString& AOperation = QString()) const {
    TWmsCountScan scan;
    scan.SheetId = FSheet.Id;
    scan.LocationCode = ALocation;
    scan.ProductCode = AProduct;
    scan.Quantity = C(AQuantity);
    scan.OperationId = AOperation;
    return scan;
  }
  // "T1" is recorded as the journal user of each operation.
  TWmsCountScanResult Register(const TWmsCountScan& AScan) {
    return FCounts->RegisterScan(AScan, QStringLiteral("T1"));
  }

  const QDate FExpiry{2027, 5, 31};
  TWmsCountSheet FSheet;
};

// Traced steps: +1 gives 1, +2 gives 3, -1 gives 2 (a negative addition is allowed while the total
// stays at or above zero). Replace 7.5 reports Added 5.5, and replace 0 reports -7.5. Added is
// always the new count minus the old one.
TEST_F(WmsCountingSheet, AddingReplacingAndWithdrawing) {
  const int32_t breadLine = FSheet.Lines[0].Id;
  struct TStep {
    const char* Quantity;
    bool Replace;
    const char* Counted;
    const char* Added;
  };
  for (const TStep& s : {TStep{"1", false, "1", "1"}, TStep{"2", false, "3", "2"}, TStep{"-1", false, "2", "-1"},
                         TStep{"7.5", true, "7.5", "5.5"}, TStep{"0", true, "0", "-7.5"}}) {
    const TWmsCountScanResult result = Count(FSheet.Id, FA1, FBread, s.Quantity, s.Replace);
    EXPECT_EQ(result.LineId, breadLine);
    EXPECT_EQ(result.LocationCode, QStringLiteral("A-01-01"));
    EXPECT_EQ(result.ProductCode, QStringLiteral("Chleb"));
    EXPECT_EQ(result.UnitName, QStringLiteral("szt."));
    EXPECT_EQ(result.Counted, C(s.Counted)) << s.Quantity;
    EXPECT_EQ(result.Added, C(s.Added)) << s.Quantity;
    EXPECT_FALSE(result.Repeated);
  }
  // Replacing with 0 leaves the line counted with 0; withdrawing makes it uncounted again.
  EXPECT_TRUE(LineOf(breadLine).IsCounted);
  // Withdrawing drops the count but keeps the line's ledger quantity of 2.
  FCounts->ClearCount(breadLine, QStringLiteral("Jan"));
  EXPECT_FALSE(LineOf(breadLine).IsCounted);
  EXPECT_EQ(LineOf(breadLine).WmsQuantity, C("2"));

  // A batch matches without regard to case and blanks; goods without batches drop batch and expiry.
  const TWmsCountScanResult milk = Count(FSheet.Id, FA1, FMilk, "4", false, QStringLiteral(" l1 "), FExpiry);
  EXPECT_EQ(milk.LineId, FSheet.Lines[1].Id);
  EXPECT_EQ(Count(FSheet.Id, FA1, FBread, "1", false, QStringLiteral("X"), FExpiry).LineId, breadLine);

  // Lines that counting makes: the ledger's quantity of now, kept or deleted on withdrawal by it.
  Put(FA2, FMilk, "4", QStringLiteral("L9"));
  const TWmsCountScanResult arrived = Count(FSheet.Id, FA2, FMilk, "1", false, QStringLiteral("L9"));
  const TWmsCountScanResult nothing = Count(FSheet.Id, FA2, FBread, "1");
  EXPECT_EQ(LineOf(arrived.LineId).WmsQuantity, C("4"));
  EXPECT_EQ(LineOf(nothing.LineId).WmsQuantity, C("0"));
  EXPECT_EQ(Lines(), QStringList({QStringLiteral("%1|%2|null|null|2|1").arg(FA1).arg(FBread),
                                  QStringLiteral("%1|%2|L1|2027-05-31|5|4").arg(FA1).arg(FMilk),
                                  QStringLiteral("%1|%2|L9|null|4|1").arg(FA2).arg(FMilk),
                                  QStringLiteral("%1|%2|null|null|0|1").arg(FA2).arg(FBread)}));
  // On withdrawal the L9 line, with stock 4, stays uncounted, and the zero-stock Chleb line is
  // deleted. The unknown id 999 is passed over without an error.
  FCounts->ClearCount(arrived.LineId, QStringLiteral("Jan"));
  FCounts->ClearCount(nothing.LineId, QStringLiteral("Jan"));
  FCounts->ClearCount(999, QStringLiteral("Jan"));
  EXPECT_EQ(Lines().size(), 3);
  EXPECT_EQ(Lines()[2], QStringLiteral("%1|%2|L9|null|4|null").arg(FA2).arg(FMilk));
}

TEST_F(WmsCountingSheet, RefusalsChangeNothing) {
  TWmsCountSheet closed = Create(false, {FA1});
  Close(closed.Id);
  // Brings the L5 line to the maximum, so any further addition overflows.
  Count(FSheet.Id, FA2, FMilk, "99999999.9999", true, QStringLiteral("L5"));
  const QStringList before = Lines();
  struct TCase {
    int32_t SheetId;
    int32_t LocationId;
    int32_t ProductId;
    QString Batch;
    const char* Quantity;
    bool Replace;
    QString Message;
  };
  const QString none;
  // The closed sheet is numbered SPL 2/2026 because it was created after the fixture's sheet. The
  // "l5" case shows that an overflow is judged on the total after the case-insensitive batch
  // match.
  const TCase cases[] = {
      {999, FA1, FBread, none, "1", false, U("Nie znaleziono spisu lokalizacji - mógł zostać usunięty.")},
      {closed.Id, FA1, FBread, none, "1", false, U("Spis SPL 2/2026 jest zamknięty - bez zmian.")},
      {FSheet.Id, FB1, FBread, none, "1", false,
       U("Lokalizacja nie należy do spisu SPL 1/2026 - wybierz lokalizację z arkusza.")},
      {FSheet.Id, FA1, FForeign, none, "1", false, U("Nie znaleziono towaru - mógł zostać usunięty.")},
      {FSheet.Id, FA1, 9999, none, "1", false, U("Nie znaleziono towaru - mógł zostać usunięty.")},
      {FSheet.Id, FA1, FService, none, "1", false,
       U("Usluga Usluga nie jest towarem - w spisie lokalizacji są tylko towary.")},
      {FSheet.Id, FA1, FMilk, QString(51, u'p'), "1", false, U("Numer partii może mieć najwyżej 50 znaków.")},
      {FSheet.Id, FA1, FBread, none, "-0.0001", false, U("Ilość spisana towaru Chleb Chleb nie może być ujemna.")},
      {FSheet.Id, FA1, FBread, none, "-1", true, U("Ilość spisana towaru Chleb Chleb nie może być ujemna.")},
      {FSheet.Id, FA2, FMilk, QStringLiteral("l5"), "0.0001", false,
       U("Ilość spisana towaru Mleko Mleko jest zbyt duża.")},
      {FSheet.Id, FA2, FMilk, QStringLiteral("L6"), "100000000", true,
       U("Ilość spisana towaru Mleko Mleko jest zbyt duża.")},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ErrorOf([&] {
                FCounts->SetCount(c.SheetId, c.LocationId, c.ProductId, c.Batch, QDate(), C(c.Quantity), c.Replace,
                                  QStringLiteral("Jan"));
              }),
              QStringLiteral("EWmsError: ") + c.Message);
  EXPECT_EQ(Lines(), before);
  // Subtracting the whole maximum brings the total back to exactly 0, which is accepted.
  EXPECT_NO_THROW(Count(FSheet.Id, FA2, FMilk, "-99999999.9999", false, QStringLiteral("L5")));
}

TEST_F(WmsCountingSheet, MarkingLocationsAndTheirLines) {
  Count(FSheet.Id, FA1, FMilk, "1", false, QStringLiteral("L0"));
  // Counting a line at A1 does not mark A1, so marking A2 gives a count of 1.
  FCounts->SetLocationCounted(FSheet.Id, FA2, true, QStringLiteral("Jan"));
  TWmsCountSheet sheet = FCounts->RequireSheet(FSheet.Id);
  EXPECT_EQ(sheet.CountedLocationCount, 1);
  EXPECT_TRUE(sheet.Locations[IndexOfCountLocation(sheet.Locations, FA2)].Counted);
  FCounts->SetLocationCounted(FSheet.Id, FA2, false, QStringLiteral("Jan"));
  EXPECT_EQ(FCounts->RequireSheet(FSheet.Id).CountedLocationCount, 0);
  EXPECT_EQ(ErrorOf([&] { FCounts->SetLocationCounted(FSheet.Id, FB1, true, QStringLiteral("Jan")); }),
            U("EWmsError: Lokalizacja nie należy do spisu SPL 1/2026."));

  QStringList lines;
  for (const TWmsCountLine& line : FCounts->LocationLines(FSheet.Id, FA1))
    lines << line.ProductCode + u' ' + line.Batch + u' ' + AmountText(line.Counted) + u' ' +
                 QString::number(line.IsCounted);
  // Mleko L0, created last, is listed before the older L1 line, so this listing is not in creation
  // order.
  EXPECT_EQ(lines, QStringList({"Chleb  0 0", "Mleko L0 1 1", "Mleko L1 0 0"}));
  EXPECT_TRUE(FCounts->LocationLines(FSheet.Id, FA2).isEmpty());
  Close(FSheet.Id);
  // A closed sheet can still be read, but marking and withdrawal are refused.
  EXPECT_EQ(FCounts->LocationLines(FSheet.Id, FA1).size(), 3);
  EXPECT_EQ(ErrorOf([&] { FCounts->SetLocationCounted(FSheet.Id, FA1, true, QStringLiteral("Jan")); }),
            U("EWmsError: Spis SPL 1/2026 jest zamknięty - bez zmian."));
  EXPECT_EQ(ErrorOf([&] { FCounts->ClearCount(FSheet.Lines[0].Id, QStringLiteral("Jan")); }),
            U("EWmsError: Spis SPL 1/2026 jest zamknięty - bez zmian."));
  EXPECT_EQ(ErrorOf([&] { FCounts->LocationLines(999, FA1); }),
            U("EWmsError: Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
}

// Location codes match without regard to case and trailing blanks. Two cartons are 2 × 12 = 24
// base units, so the count goes from 2 to 26.
TEST_F(WmsCountingSheet, ScansInBaseUnits) {
  // The same barcode twice without a quantity: one unit each; a carton of 12 twice over.
  EXPECT_EQ(Register(Scan(QStringLiteral("a-01-01"), BreadGtin)).Counted, C("1"));
  TWmsCountScanResult result = Register(Scan(QStringLiteral("A-01-01 "), BreadGtin));
  EXPECT_EQ(result.Counted, C("2"));
  EXPECT_EQ(result.Added, C("1"));
  result = Register(Scan(QStringLiteral("A-01-01"), CartonGtin, "2"));
  EXPECT_EQ(result.Added, C("24"));
  EXPECT_EQ(result.Counted, C("26"));
  EXPECT_EQ(result.LineId, FSheet.Lines[0].Id);
  // The product code resolves too; by ids, a quantity of 0 is one unit.
  EXPECT_EQ(Register(Scan(QStringLiteral("A-01-02"), QStringLiteral("chleb"), "3")).Added, C("3"));
  // Scanned by ids, with Replace and no quantity: one unit replaces 3, so Added is -2. None of
  // these scans had an operation id, so the journal stays empty.
  TWmsCountScan byIds;
  byIds.SheetId = FSheet.Id;
  byIds.LocationId = FA2;
  byIds.ProductId = FBread;
  byIds.Replace = true;
  result = Register(byIds);
  EXPECT_EQ(result.Counted, C("1"));
  EXPECT_EQ(result.Added, C("-2"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_operacja")), 0);

  // A GS1 element string through the installed resolver: its batch, expiry and net weight.
  FWms->SetCodeResolver(std::make_shared<TGs1Resolver>(*FWms, FMilk));
  // AI 17 280229 gives 2028-02-29, AI 3103 001250 gives 1.25, and AI 10 gives batch ABC.
  result = Register(Scan(QStringLiteral("A-01-02"), QStringLiteral("(01)05901234123457(17)280229(3103)001250(10)ABC")));
  EXPECT_EQ(result.Added, C("1.25"));
  const TWmsCountLine line = LineOf(result.LineId);
  EXPECT_EQ(line.Batch, QStringLiteral("ABC"));
  EXPECT_EQ(line.Expiry, QDate(2028, 2, 29));
  // The scan's own batch and quantity win over the code's.
  TWmsCountScan own = Scan(QStringLiteral("A-01-02"), QStringLiteral("(01)05901234123457(10)ABC(3103)001250"), "2");
  own.Batch = QStringLiteral("XYZ");
  result = Register(own);
  EXPECT_EQ(result.Added, C("2"));
  EXPECT_EQ(LineOf(result.LineId).Batch, QStringLiteral("XYZ"));
  FWms->SetCodeResolver(nullptr);

  // Refusals.
  FWmsRows->AddLocation(FAlfa, FStore, QStringLiteral("M2-01"));
  const QStringList before = Lines();
  // The -30 case fails because Chleb at A-01-01 holds 26, and 26 - 30 is below zero.
  for (const auto& [scan, message] :
       {std::pair{Scan(QStringLiteral("M2-01"), BreadGtin),
                  U("Nie znaleziono lokalizacji o kodzie M2-01 w magazynie spisu.")},
        std::pair{Scan(QStringLiteral("Q-99"), BreadGtin),
                  U("Nie znaleziono lokalizacji o kodzie Q-99 w magazynie spisu.")},
        std::pair{Scan(QStringLiteral("A-01-01"), QStringLiteral("XYZ")), U("Nie znaleziono towaru o kodzie XYZ.")},
        std::pair{Scan(QStringLiteral("A-01-01"), QStringLiteral("A-01-02")),
                  U("Nie znaleziono towaru o kodzie A-01-02.")},
        std::pair{Scan(QStringLiteral("B-01-01"), BreadGtin),
                  U("Lokalizacja nie należy do spisu SPL 1/2026 - wybierz lokalizację z arkusza.")},
        std::pair{Scan(QStringLiteral("A-01-01"), BreadGtin, "-30"),
                  U("Ilość spisana towaru Chleb Chleb nie może być ujemna.")}})
    EXPECT_EQ(ErrorOf([&] { Register(scan); }), QStringLiteral("EWmsError: ") + message);
  EXPECT_EQ(Lines(), before);
}

TEST_F(WmsCountingSheet, OperationIdsApplyOnce) {
  // The blanks around the id are trimmed before it is journaled. The journal row ties the id to
  // the line, the quantity, the time and the user.
  TWmsCountScanResult first = Register(Scan(QStringLiteral("A-01-01"), BreadGtin, "2", QStringLiteral(" T1-0001 ")));
  EXPECT_EQ(
      Rows(QStringLiteral("SELECT id_wms_spis, id_operacji, id_wms_spis_pozycja, ilosc, data, uzytkownik FROM "
                          "wms_spis_operacja")),
      QStringList({QStringLiteral("%1|T1-0001|%2|2|2026-03-04 10:30:00.000|T1").arg(FSheet.Id).arg(first.LineId)}));
  Register(Scan(QStringLiteral("A-01-01"), BreadGtin, "5"));
  const QStringList before = Lines();
  // Sent again: the line as it stands now, the change it made the first time, nothing written.
  TWmsCountScanResult again =
      Register(Scan(QStringLiteral("Q-99"), QStringLiteral("XYZ"), "9", QStringLiteral("T1-0001")));
  EXPECT_TRUE(again.Repeated);
  EXPECT_EQ(again.LineId, first.LineId);
  EXPECT_EQ(again.Added, C("2"));
  EXPECT_EQ(again.Counted, C("7"));
  EXPECT_EQ(Lines(), before);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_operacja")), 1);

  // A refused scan journals nothing and may be sent again; two ids of one content count twice.
  EXPECT_EQ(ErrorOf([&] {
              Register(Scan(QStringLiteral("A-01-01"), QStringLiteral("XYZ"), "1", QStringLiteral("T1-0002")));
            }),
            U("EWmsError: Nie znaleziono towaru o kodzie XYZ."));
  EXPECT_FALSE(Register(Scan(QStringLiteral("A-01-01"), BreadGtin, "1", QStringLiteral("T1-0002"))).Repeated);
  // 7 + 1 (T1-0002) + 1 = 9. The T1-0002 id was free because the refused scan journaled nothing.
  EXPECT_EQ(Register(Scan(QStringLiteral("A-01-01"), BreadGtin, "1", QStringLiteral("T1-0003"))).Counted, C("9"));
  EXPECT_EQ(ErrorOf([&] { Register(Scan(QStringLiteral("A-01-01"), BreadGtin, "1", QString(41, u'x'))); }),
            U("EWmsError: Identyfikator operacji terminala może mieć najwyżej 40 znaków."));
  // Blanks are trimmed before the 40-character limit is checked, so 40 characters with leading
  // blanks pass.
  EXPECT_FALSE(
      Register(Scan(QStringLiteral("A-01-01"), BreadGtin, "1", QStringLiteral("  ") + QString(40, u'x'))).Repeated);

  // A replay on a closed sheet, and of an id used on another sheet.
  const TWmsCountSheet other = Create(false, {FA3});
  Close(FSheet.Id);
  // A replay is answered before the sheet is checked, even on a closed sheet with empty codes.
  EXPECT_TRUE(Register(Scan(QString(), QString(), "0", QStringLiteral("T1-0001"))).Repeated);
  TWmsCountScan elsewhere = Scan(QStringLiteral("A-02-01"), BreadGtin, "1", QStringLiteral("T1-0002"));
  elsewhere.SheetId = other.Id;
  // An id from another sheet is still a replay. It reports no line and no product and creates
  // nothing on the other sheet.
  again = Register(elsewhere);
  EXPECT_TRUE(again.Repeated);
  EXPECT_EQ(again.LineId, 0);
  EXPECT_EQ(again.ProductCode, QString());
  EXPECT_EQ(again.Added, C("1"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_pozycja WHERE id_wms_spis = %1").arg(other.Id)), 0);
  EXPECT_EQ(ErrorOf([&] { Register(Scan(QStringLiteral("A-01-01"), BreadGtin, "1", QStringLiteral("T1-0009"))); }),
            U("EWmsError: Spis SPL 1/2026 jest zamknięty - bez zmian."));
}

// A workstation of its own: a connection to the test's file with its repositories.
struct TWorkstation {
  // Members are built in declaration order, so the connection exists before the repositories that
  // take its raw pointer, and it is destroyed after them.
  explicit TWorkstation(std::unique_ptr<TDbConnection> AConnection)
      : Connection(std::move(AConnection)), Products(Connection.get()), Wms(Connection.get(), &Products), Counts(&Wms) {
  }
  std::unique_ptr<TDbConnection> Connection;
  TProductRepository Products;
  TWmsRepository Wms;
  TWmsCountRepository Counts;
};

// Each thread adds 1 fifty times over its own connection, starting together at the latch. The
// total of 100 shows that no addition is lost. ErrorOf is expected to give "(none)" when nothing
// throws.
TEST_F(WmsCountingSheet, AdditionsFromTwoWorkstationsAddUp) {
  std::latch start(2);
  QString errors[2];
  auto workstation = [&](int AIndex) {
    TWorkstation station(Open());
    start.arrive_and_wait();
    errors[AIndex] = ErrorOf([&] {
      for (int i = 0; i < 50; ++i)
        station.Counts.SetCount(FSheet.Id, FA1, FBread, QString(), QDate(), C("1"), false, QStringLiteral("Jan"));
    });
  };
  std::thread first(workstation, 0);
  std::thread second(workstation, 1);
  first.join();
  second.join();
  EXPECT_EQ(errors[0], QStringLiteral("(none)"));
  EXPECT_EQ(errors[1], QStringLiteral("(none)"));
  EXPECT_EQ(LineOf(FSheet.Lines[0].Id).Counted, C("100"));
}

// In each round both terminals send the same id at once. Exactly one must apply it, so ten rounds
// give a count of 10 and ten journal rows.
TEST_F(WmsCountingSheet, OneOperationIdFromTwoTerminalsCountsOnce) {
  for (int round = 0; round < 10; ++round) {
    std::latch start(2);
    QString errors[2];
    bool repeated[2] = {false, false};
    const QString id = QStringLiteral("T-%1").arg(round);
    auto terminal = [&](int AIndex) {
      TWorkstation station(Open());
      TWmsCountScan scan = Scan(QStringLiteral("A-01-01"), BreadGtin, "1", id);
      start.arrive_and_wait();
      errors[AIndex] =
          ErrorOf([&] { repeated[AIndex] = station.Counts.RegisterScan(scan, QStringLiteral("T")).Repeated; });
    };
    std::thread first(terminal, 0);
    std::thread second(terminal, 1);
    first.join();
    second.join();
    EXPECT_EQ(errors[0], QStringLiteral("(none)"));
    EXPECT_EQ(errors[1], QStringLiteral("(none)"));
    EXPECT_NE(repeated[0], repeated[1]) << round;
  }
  EXPECT_EQ(LineOf(FSheet.Lines[0].Id).Counted, C("10"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_operacja")), 10);
}

TEST_F(WmsCountingSheet, ASheetClosedAfterItWasReadTakesNothing) {
  const TWmsCountSheet second = Create(false, {FA3});
  using TOperation = std::function<void(TWmsCountRepository&)>;
  const std::pair<int32_t, TOperation> operations[] = {
      {FSheet.Id,
       [&](TWmsCountRepository& ACounts) {
         ACounts.SetCount(FSheet.Id, FA1, FBread, QString(), QDate(), C("1"), false, QStringLiteral("Jan"));
       }},
      {second.Id, [&](TWmsCountRepository& ACounts) { ACounts.DeleteSheet(second.Id, QStringLiteral("Jan")); }},
  };
  const QString numbers[] = {QStringLiteral("SPL 1/2026"), QStringLiteral("SPL 2/2026")};
  int index = 0;
  for (const auto& [sheetId, operation] : operations) {
    // Another workstation closes the sheet and commits while this one is on its way.
    auto closer = Open();
    closer->StartTransaction();
    closer->ExecSQL(QStringLiteral("UPDATE wms_spis SET zamkniety = 1 WHERE id = %1").arg(sheetId));
    std::latch reading(1);
    QString error;
    std::thread station([&] {
      TWorkstation workstation(Open());
      reading.count_down();
      error = ErrorOf([&] { operation(workstation.Counts); });
    });
    reading.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    closer->Commit();
    station.join();
    EXPECT_EQ(error, U("EWmsError: Spis %1 jest zamknięty - bez zmian.").arg(numbers[index++]));
  }
  // The refused count left Chleb's line uncounted, and the refused delete left both sheets in
  // place.
  EXPECT_EQ(Lines()[0], QStringLiteral("%1|%2|null|null|2|null").arg(FA1).arg(FBread));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis")), 2);
}

} // namespace
