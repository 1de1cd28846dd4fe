/*
 * Tests the stock-taking sheet and its repository against a test database. The first two tests
 * check pure logic: a sheet's number, state text and figures, and its validation rules. The
 * Stocktaking fixture fixes the repository clock at one moment and runs an optional hook each time
 * the clock is read. The hook is used to let another writer change a sheet between the version
 * check and the update. Goods and Stock add items and stock moves and rebuild FIFO, so sheets read
 * current stock. Each later test creates sheets, then saves, closes, reopens or deletes them, and
 * compares lines, stored rows and error texts.
 */
#include "uStockTestDatabase.h"

#include "stock/uStockInventory.h"
#include "stock/uStockInventoryRepository.h"

namespace {

QString U(const char* AText) { return QString::fromUtf8(AText); }

// Amounts are parsed with half-away-from-zero rounding. A line is counted unless the last argument
// says otherwise.
TStockInventoryLine CountedLine(const char* ACode, const char* AStock, const char* ACounted, const char* APrice,
                                bool AIsCounted = true) {
  TStockInventoryLine Line;
  Line.Code = U(ACode);
  Line.Name = QStringLiteral("Nazwa");
  Line.Stock = Currency::Parse(U(AStock), rndHalfAwayFromZero);
  Line.Counted = Currency::Parse(U(ACounted), rndHalfAwayFromZero);
  Line.IsCounted = AIsCounted;
  Line.Price = Currency::Parse(U(APrice), rndHalfAwayFromZero);
  return Line;
}

TEST(StockInventoryRecord, NumberStateAndFigures) {
  TStockInventory Sheet;
  Sheet.InitNew(3, QDate(2025, 5, 6));
  EXPECT_EQ(Sheet.CompanyId, 3);
  // A sheet without a sequence shows "(nowa)". Once sequence and year are set, it shows "INW
  // sequence/year".
  EXPECT_EQ(Sheet.Number().toStdString(), "INW (nowa)");
  Sheet.Sequence = 3;
  Sheet.Year = 2025;
  EXPECT_EQ(Sheet.Number().toStdString(), "INW 3/2025");
  EXPECT_EQ(Sheet.StateText().toStdString(), "otwarta");
  EXPECT_TRUE(Sheet.ShowsStock());
  Sheet.Blind = true;
  EXPECT_EQ(Sheet.StateText().toStdString(), "otwarta, spis ślepy");
  // Stock is hidden only while the sheet is open and blind. Closing shows it again.
  EXPECT_FALSE(Sheet.ShowsStock());
  Sheet.Closed = true;
  EXPECT_EQ(Sheet.StateText().toStdString(), "zamknięta");
  EXPECT_TRUE(Sheet.ShowsStock());

  // A: 7-10 = -3, and -3×2.555 = -7.665, which rounds to -7.67. B: +3×1.005 = 3.015, which rounds
  // to 3.02. C is not counted, so its difference is zero despite a stock of 5. The code-less line
  // shows only its name. A, B and the last line are counted. The shortage value is returned
  // positive.
  const TStockInventoryLines Lines{CountedLine("A", "10", "7", "2.555"), CountedLine("B", "1", "4", "1.005"),
                                   CountedLine("C", "5", "0", "1", false), CountedLine("", "2", "2", "9")};
  EXPECT_EQ(Lines[0].Difference(), Currency::FromInt(-3));
  EXPECT_EQ(Lines[0].DifferenceValue(), Currency::Parse(QStringLiteral("-7.67"), rndHalfAwayFromZero));
  EXPECT_TRUE(Lines[2].Difference().IsZero());
  EXPECT_EQ(Lines[3].ProductText().toStdString(), "Nazwa");
  EXPECT_EQ(CountCountedStockInventoryLines(Lines), 3);
  EXPECT_EQ(CountStockInventoryDifferences(Lines), 2);
  EXPECT_EQ(StockInventorySurplusValue(Lines), Currency::Parse(QStringLiteral("3.02"), rndHalfAwayFromZero));
  EXPECT_EQ(StockInventoryShortageValue(Lines), Currency::Parse(QStringLiteral("7.67"), rndHalfAwayFromZero));
}

TEST(StockInventoryRecord, Validation) {
  const QDateTime Noon(QDate(2025, 5, 6), QTime(12, 0));
  struct TCase {
    std::function<void(TStockInventory&)> Change;
    const char* Message;
  };
  // Each case changes a freshly initialised sheet. An empty message means the sheet is valid. The
  // description is trimmed before the 500-character limit, so 500 x's between blanks pass and 501
  // fail. An uncounted line may hold -5, so counts are checked only on counted lines. A count time
  // may be given alone.
  const TCase Cases[] = {
      {[](TStockInventory&) {}, ""},
      {[](TStockInventory& I) { I.Date = QDate(); }, "Podaj dzień inwentaryzacji."},
      {[](TStockInventory& I) { I.Date = QDate(1999, 12, 31); }, "Dzień inwentaryzacji jest nieprawidłowy."},
      {[](TStockInventory& I) { I.Date = QDate(2100, 1, 1); }, "Dzień inwentaryzacji jest nieprawidłowy."},
      {[](TStockInventory& I) { I.Description = QStringLiteral("  ") + QString(500, u'x') + QStringLiteral("\t "); }, ""},
      {[](TStockInventory& I) { I.Description = QString(501, u'x'); }, "Opis może mieć najwyżej 500 znaków."},
      {[](TStockInventory& I) { I.Lines = {CountedLine("A", "0", "99999999.9999", "1")}; }, ""},
      {[](TStockInventory& I) { I.Lines = {CountedLine("A", "0", "-5", "1", false)}; }, ""},
      {[](TStockInventory& I) { I.Lines = {CountedLine("A", "0", "1", "1"), CountedLine("B", "0", "100000000", "1")}; },
       "Pozycja B Nazwa: ilość spisana nie może być ujemna ani zbyt duża."},
      {[](TStockInventory& I) { I.Lines = {CountedLine("A", "0", "-0.0001", "1")}; },
       "Pozycja A Nazwa: ilość spisana nie może być ujemna ani zbyt duża."},
      {[&](TStockInventory& I) { I.CountStart = I.CountEnd = Noon; }, ""},
      {[&](TStockInventory& I) { I.CountEnd = Noon; }, ""},
      {[&](TStockInventory& I) { I.CountStart = QDateTime(QDate(1999, 12, 31), QTime(8, 0)); },
       "Początek albo koniec spisu ma nieprawidłową datę."},
      {[&](TStockInventory& I) { I.CountStart = Noon; I.CountEnd = QDateTime(QDate(2100, 1, 1), QTime(8, 0)); },
       "Początek albo koniec spisu ma nieprawidłową datę."},
      {[&](TStockInventory& I) { I.CountStart = Noon; I.CountEnd = Noon.addSecs(-1); },
       "Koniec spisu jest wcześniejszy niż jego początek."},
  };
  for (const TCase& Case : Cases) {
    TStockInventory Sheet;
    Sheet.InitNew(1, QDate(2025, 5, 6));
    Case.Change(Sheet);
    EXPECT_EQ(ValidateStockInventory(Sheet).toStdString(), Case.Message);
    // HasCountTimes must be true exactly when both times are valid and the start is not after the
    // end.
    EXPECT_EQ(Sheet.HasCountTimes(), Sheet.CountStart.isValid() && Sheet.CountEnd.isValid() &&
                                         Sheet.CountStart <= Sheet.CountEnd);
  }
  // The count-time check also works on a sheet that was never initialised.
  TStockInventory Times;
  Times.CountEnd = Noon;
  Times.CountStart = Noon.addSecs(60);
  EXPECT_EQ(ValidateStockInventoryCountTimes(Times).toStdString(), "Koniec spisu jest wcześniejszy niż jego początek.");
  EXPECT_FALSE(Times.HasCountTimes());
}

class Stocktaking : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // The hook runs before the fixed time is returned, so it fires at the moment the repository
    // stamps a write.
    FRepository->SetClock([this] {
      if (FOnClock) FOnClock();
      return QDateTime(QDate(2025, 3, 10), QTime(9, 30));
    });
    FSheets = std::make_unique<TStockInventoryRepository>(FRepository.get());
  }

  int32_t Goods(const char* ACode, const char* APrice, const char* AStock = "0", bool AActive = true,
                int32_t AWarehouseId = 0) {
    const int32_t Id = FRows->AddProduct(FAlfa, U(ACode), 1, C(APrice), false, AActive);
    // Only a non-zero opening stock adds a stock document. A zero default leaves the item with no
    // moves.
    if (C(AStock).Sign() != 0) Stock(Id, AStock, AWarehouseId);
    return Id;
  }
  void Stock(int32_t AProductId, const char* AQuantity, int32_t AWarehouseId = 0, const QDate& ADate = QDate(2025, 3, 1)) {
    // The document kind is chosen by the sign of the quantity, at a unit price of 1. FIFO is
    // rebuilt for the product after every move, so later stock reads include it.
    FRows->AddLine(FRows->AddDocument(FAlfa, C(AQuantity).Sign() > 0 ? 1 : 2, ADate), AProductId, C(AQuantity), C("1"),
                   1, AWarehouseId);
    FRepository->RebuildFifo({AProductId});
  }
  TStockInventory NewSheet(int32_t AWarehouseId = 0, const QDate& ADate = QDate(2025, 3, 10)) const {
    TStockInventory Sheet;
    Sheet.InitNew(FAlfa, ADate);
    Sheet.WarehouseId = AWarehouseId;
    return Sheet;
  }
  TStockInventory CreateOf(const QList<int32_t>& AItems, int32_t AWarehouseId = 0) {
    TStockInventory Sheet = NewSheet(AWarehouseId);
    // The sheet is created with the given items, with "Ala" as the creator.
    FSheets->CreateInventoryOf(Sheet, AItems, QStringLiteral("Ala"));
    return Sheet;
  }
  void Save(TStockInventory& ASheet) { FSheets->SaveInventory(ASheet, QStringLiteral("Ola")); }
  static void Count(TStockInventory& ASheet, int AIndex, const char* AQuantity) {
    ASheet.Lines[AIndex].Counted = C(AQuantity);
    ASheet.Lines[AIndex].IsCounted = true;
  }
  // "position|code|stock|counted|price" of the sheet's lines, counted "-" when not counted.
  static QStringList LineRows(const TStockInventory& ASheet) {
    QStringList Result;
    for (const TStockInventoryLine& L : ASheet.Lines)
      Result << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(L.Position)
                    .arg(L.Code, AmountText(L.Stock), L.IsCounted ? AmountText(L.Counted) : QStringLiteral("-"),
                         AmountText(L.Price));
    return Result;
  }
  TStockInventory Stored(int32_t AId) const {
    TStockInventory Sheet;
    EXPECT_TRUE(FSheets->FindInventory(AId, Sheet));
    return Sheet;
  }
  // These prefixes mirror the error text compared by the tests, which starts with the exception
  // class name.
  static QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + U(AMessage); }
  static QString Conflict(const char* AMessage) { return QStringLiteral("EProductConflictError: ") + U(AMessage); }

  std::unique_ptr<TStockInventoryRepository> FSheets;
  std::function<void()> FOnClock;
  // Gone is expected for any operation on a deleted sheet. NotOfFirm is expected for services,
  // other firms' items and unknown ids.
  const QString Gone = Refusal("Nie znaleziono inwentaryzacji - mogła zostać usunięta.");
  const QString NotOfFirm = Refusal("Do arkusza dopisuje się towary z kartoteki firmy.");
};

} // namespace

TEST_F(Stocktaking, RepositoryNeedsTheProductRepository) {
  // A repository built without the product repository throws at construction.
  EXPECT_EQ(ErrorOf([] { TStockInventoryRepository Sheets(nullptr); }),
            QStringLiteral("EArgumentNilException: ") + U("Repozytorium inwentaryzacji wymaga repozytorium kartoteki towarów."));
}

TEST_F(Stocktaking, SheetFromTheCatalogue) {
  const int32_t Stocked = Goods("A-STAN", "2", "4");
  const int32_t Negative = Goods("B-UJEMNY", "3");
  Stock(Negative, "-2");
  const int32_t Zero = Goods("C-ZERO", "1");
  const int32_t Inactive = Goods("D-NIEAKTYWNY", "1", "0", false);
  const int32_t InactiveStocked = Goods("E-NIEAKTYWNY-STAN", "5", "1", false);
  FRows->AddProduct(FAlfa, QStringLiteral("F-USLUGA"), 2, C("1"));
  FRows->AddProduct(FBeta, QStringLiteral("G-OBCY"), 1, C("1"));
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  Goods("H-SKLEP", "1", "3", true, Shop);
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET grupa = ' napoje ' WHERE id IN (%1, %2)").arg(Stocked).arg(Zero));
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET grupa = 'NAPOJE  ZIMNE' WHERE id = %1").arg(Negative));
  // A sheet of an earlier year does not count for this year's numbers.
  TStockInventory Old = NewSheet(0, QDate(2024, 12, 31));
  // Numbers run per year, so this sheet is 1/2024 and the next sheet still starts at 1/2025.
  FSheets->CreateInventory(Old, false, QStringLiteral("Ala"));
  EXPECT_EQ(Old.Number().toStdString(), "INW 1/2024");

  TStockInventory Sheet = NewSheet();
  Sheet.Description = QStringLiteral("  roczna ");
  Sheet.Blind = true;
  FSheets->CreateInventory(Sheet, false, QStringLiteral("Ala"));
  EXPECT_EQ(Sheet.Number().toStdString(), "INW 1/2025");
  // Without zero stock, the sheet lists items with non-zero stock in its own warehouse: positive,
  // negative and inactive. The service, the other firm's item, zero-stock items and the shop's
  // stock are left out.
  EXPECT_EQ(Text(LineRows(Sheet)), "1|A-STAN|4|-|2\n2|B-UJEMNY|-2|-|3\n3|E-NIEAKTYWNY-STAN|1|-|5");
  // The main warehouse is stored as null and the trimmed description is stored. Creator and
  // modifier are both the creator, and the version starts at 0.
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT rok, numer_kolejny, data, id_magazyn, grupa, opis, slepa, zamknieta, "
                                     "spis_od, utworzyl, zmienil, data_utworzenia, wersja FROM inwentaryzacja "
                                     "WHERE id = %1")
                          .arg(Sheet.Id))),
            "2025|1|2025-03-10|null|null|roczna|1|0|null|Ala|Ala|2025-03-10 09:30:00.000|0");
  EXPECT_EQ(Sheet.WarehouseName.toStdString(), "Magazyn główny");
  EXPECT_EQ(Sheet.StateText().toStdString(), "otwarta, spis ślepy");

  // With zero stock: the active items too; a group matched by letter case and outer blanks only.
  TStockInventory All = NewSheet();
  FSheets->CreateInventory(All, true, QStringLiteral("Ala"));
  EXPECT_EQ(All.Number().toStdString(), "INW 2/2025");
  // With zero stock, every active goods item of the firm is listed. That includes H-SKLEP with 0
  // here, plus the inactive item that holds stock. The inactive zero-stock item stays out.
  EXPECT_EQ(CountStockInventoryLines(All.Lines), 5); // H-SKLEP too, with 0 in this warehouse
  EXPECT_GE(IndexOfStockInventoryProduct(All.Lines, Zero), 0);
  EXPECT_EQ(IndexOfStockInventoryProduct(All.Lines, Inactive), -1);
  EXPECT_GE(IndexOfStockInventoryProduct(All.Lines, InactiveStocked), 0);
  TStockInventory Drinks = NewSheet();
  Drinks.Group = QStringLiteral("  NAPOJE ");
  FSheets->CreateInventory(Drinks, true, QStringLiteral("Ala"));
  // The group is matched ignoring letter case and outer blanks, and it is stored trimmed.
  EXPECT_EQ(Text(LineRows(Drinks)), "1|A-STAN|4|-|2\n2|C-ZERO|0|-|1");
  EXPECT_EQ(Drinks.Group.toStdString(), "NAPOJE");
  TStockInventory Cold = NewSheet();
  Cold.Group = QStringLiteral("napoje zimne");
  FSheets->CreateInventory(Cold, true, QStringLiteral("Ala"));
  // "napoje zimne" matches nothing because the stored group keeps its inner double space.
  EXPECT_TRUE(Cold.Lines.isEmpty());

  // Another warehouse: its own stock; an inactive warehouse is accepted, another firm's is not.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn SET aktywny = 0"));
  TStockInventory InShop = NewSheet(Shop);
  FSheets->CreateInventory(InShop, false, QStringLiteral("Ala"));
  EXPECT_EQ(Text(LineRows(InShop)), "1|H-SKLEP|3|-|1");
  EXPECT_EQ(InShop.WarehouseName.toStdString(), "SKLEP");
  const int32_t Foreign = FRows->AddWarehouse(FBeta, QStringLiteral("OBCY"));
  // A warehouse of another firm and an unknown id are both refused with the same message.
  for (int32_t Warehouse : {Foreign, 999}) {
    TStockInventory Wrong = NewSheet(Warehouse);
    EXPECT_EQ(ErrorOf([&] { FSheets->CreateInventory(Wrong, false, QStringLiteral("Ala")); }),
              Refusal("Nie znaleziono magazynu inwentaryzacji."));
  }
  TStockInventory Invalid = NewSheet(0, QDate());
  EXPECT_EQ(ErrorOf([&] { FSheets->CreateInventory(Invalid, false, QStringLiteral("Ala")); }),
            Refusal("Podaj dzień inwentaryzacji."));
  // Six sheets exist: Old, Sheet, All, Drinks, Cold and InShop. The refused creations stored
  // nothing.
  EXPECT_EQ(CountStockInventories(FSheets->GetInventories(FAlfa)), 6);
}

TEST_F(Stocktaking, SheetOfGivenItems) {
  const int32_t Cup = Goods("KUBEK", "2", "4");
  const int32_t Plate = Goods("TALERZ", "3");
  const int32_t Service = FRows->AddProduct(FAlfa, QStringLiteral("USLUGA"), 2);
  const int32_t Foreign = FRows->AddProduct(FBeta, QStringLiteral("OBCY"));
  for (int32_t Wrong : {Service, Foreign, 999})
    EXPECT_EQ(ErrorOf([&] { CreateOf({Cup, Wrong}); }), NotOfFirm);
  EXPECT_TRUE(FSheets->GetInventories(FAlfa).isEmpty());

  TStockInventory Sheet = CreateOf({Plate, Cup, Plate});
  // Lines follow the order given, and the repeated item appears only once.
  EXPECT_EQ(Text(LineRows(Sheet)), "1|TALERZ|0|-|3\n2|KUBEK|4|-|2");
  EXPECT_TRUE(CreateOf({}).Lines.isEmpty());
}

TEST_F(Stocktaking, SavingLinesAndCounts) {
  const int32_t Cup = Goods("KUBEK", "2", "4");
  const int32_t Plate = Goods("TALERZ", "3", "6");
  const int32_t Bowl = Goods("MISKA", "1.5", "2");
  const int32_t Service = FRows->AddProduct(FAlfa, QStringLiteral("USLUGA"), 2);
  TStockInventory Sheet = CreateOf({Cup, Plate});
  const int32_t CupLine = Sheet.Lines[0].Id;

  // A new line and counts; the new line takes its stock from the books, a kept line the stock passed in.
  TProduct BowlItem;
  ASSERT_TRUE(FRepository->FindProduct(Bowl, BowlItem));
  // NewLine reads the item's stock from the books for the sheet and links the line to the sheet,
  // but does not store it.
  const TStockInventoryLine Line = FSheets->NewLine(Sheet, BowlItem);
  EXPECT_EQ(Line.Stock, C("2"));
  EXPECT_EQ(Line.InventoryId, Sheet.Id);
  AddStockInventoryLine(Sheet.Lines, Line);
  Sheet.Lines[2].Stock = C("77");
  Sheet.Lines[1].Stock = C("5");
  Count(Sheet, 0, "3");
  Sheet.Description = QStringLiteral(" po zmianie  ");
  Save(Sheet);
  // The kept TALERZ line stores the 5 passed in. The new MISKA line ignores 77 and takes the book
  // stock 2. The description is stored trimmed.
  EXPECT_EQ(Text(LineRows(Sheet)), "1|KUBEK|4|3|2\n2|TALERZ|5|-|3\n3|MISKA|2|-|1.5");
  EXPECT_EQ(Sheet.Version, 1);
  EXPECT_EQ(Sheet.ModifiedBy.toStdString(), "Ola");
  EXPECT_EQ(Sheet.Description.toStdString(), "po zmianie");

  // Refusals, each before any write.
  TStockInventory Twice = Sheet;
  AddStockInventoryLine(Twice.Lines, Line);
  EXPECT_EQ(ErrorOf([&] { Save(Twice); }), Refusal("Towar MISKA MISKA jest w arkuszu dwa razy."));
  TStockInventory WithService = Sheet;
  WithService.Lines[2].ProductId = Service;
  WithService.Lines[2].Id = 0;
  EXPECT_EQ(ErrorOf([&] { Save(WithService); }), NotOfFirm);
  // Line id 999 belongs to no line of this sheet, so the line is checked as new, and the item's
  // firm check refuses it.
  TStockInventory Forged = Sheet; // an id of no line of this sheet counts as a new line
  Forged.Lines[2].ProductId = FRows->AddProduct(FBeta, QStringLiteral("OBCY"));
  Forged.Lines[2].Id = 999;
  EXPECT_EQ(ErrorOf([&] { Save(Forged); }), NotOfFirm);
  TStockInventory Removed = Sheet;
  Removed.Lines.removeFirst();
  // A counted line cannot be dropped. The count must be cleared first, as the next block does.
  EXPECT_EQ(ErrorOf([&] { Save(Removed); }),
            Refusal("Pozycja KUBEK KUBEK jest spisana - nie można jej usunąć z arkusza (wyczyść spis)."));
  TStockInventory Invalid = Sheet;
  Count(Invalid, 1, "-1");
  EXPECT_EQ(ErrorOf([&] { Save(Invalid); }),
            Refusal("Pozycja TALERZ TALERZ: ilość spisana nie może być ujemna ani zbyt duża."));
  EXPECT_EQ(Stored(Sheet.Id).Version, 1);

  // An uncounted line leaves; a cleared count lets a line leave; an item taken out and put back.
  Sheet.Lines[0].IsCounted = false;
  // Once KUBEK's count is cleared, it could also leave. Here TALERZ, never counted, is removed,
  // and positions are renumbered.
  Sheet.Lines.removeAt(1);
  Save(Sheet);
  EXPECT_EQ(Text(LineRows(Sheet)), "1|KUBEK|4|-|2\n2|MISKA|2|-|1.5");
  Sheet.Lines.removeFirst();
  TProduct CupItem;
  ASSERT_TRUE(FRepository->FindProduct(Cup, CupItem));
  AddStockInventoryLine(Sheet.Lines, FSheets->NewLine(Sheet, CupItem));
  Save(Sheet);
  EXPECT_EQ(Text(LineRows(Sheet)), "1|MISKA|2|-|1.5\n2|KUBEK|4|-|2");
  // An item taken out and put back gets a new line id.
  EXPECT_NE(Sheet.Lines[1].Id, CupLine);

  // A new day recomputes every line's stock; the number stays in another year.
  Stock(Bowl, "5", 0, QDate(2026, 1, 2));
  Sheet.Lines[0].Stock = C("50");
  Sheet.Date = QDate(2026, 1, 3);
  Save(Sheet);
  EXPECT_EQ(Text(LineRows(Sheet)), "1|MISKA|7|-|1.5\n2|KUBEK|4|-|2");
  // The number keeps the year it was given, even though the sheet's day is now in a later year.
  EXPECT_EQ(Sheet.Number().toStdString(), "INW 1/2025");
}

TEST_F(Stocktaking, VersionsOfSaveAndCountTimes) {
  const int32_t Cup = Goods("KUBEK", "2", "4");
  TStockInventory Sheet = CreateOf({Cup});
  const TStockInventory Before = Sheet;
  Sheet.CountStart = QDateTime(QDate(2025, 3, 10), QTime(8, 0));
  Sheet.CountEnd = Sheet.CountStart;
  Sheet.Description = QStringLiteral("nie zapisuje się");
  // Only the count times are written. The version rises to 1, and the unsaved description change
  // is gone from the sheet after the call.
  FSheets->SaveCountTimes(Sheet, QStringLiteral("Ela"));
  EXPECT_EQ(Sheet.Version, 1);
  EXPECT_EQ(Sheet.CountStart, QDateTime(QDate(2025, 3, 10), QTime(8, 0)));
  EXPECT_TRUE(Sheet.Description.isEmpty());
  EXPECT_TRUE(Sheet.HasCountTimes());

  const QString Stale =
      Conflict("Inwentaryzację INW 1/2025 zmienił w międzyczasie inny użytkownik (Ela) - zamknij okno i otwórz ją ponownie.");
  TStockInventory Old = Before;
  // Old still holds version 0. Both a full save and a count-time save are refused as stale, naming
  // the user who last changed the sheet.
  EXPECT_EQ(ErrorOf([&] { Save(Old); }), Stale);
  EXPECT_EQ(ErrorOf([&] { FSheets->SaveCountTimes(Old, QStringLiteral("Ala")); }), Stale);
  Sheet.CountEnd = Sheet.CountStart.addSecs(-60);
  EXPECT_EQ(ErrorOf([&] { FSheets->SaveCountTimes(Sheet, QStringLiteral("Ala")); }),
            Refusal("Koniec spisu jest wcześniejszy niż jego początek."));

  // Another workstation writes between the check and the update.
  const QString Lost =
      Conflict("Inwentaryzację INW 1/2025 zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz ją ponownie.");
  // The hook bumps the stored version when the clock is read, between the version check and the
  // update. The conflict text then names no user.
  FOnClock = [&] { FConnection->ExecSQL(QStringLiteral("UPDATE inwentaryzacja SET wersja = wersja + 1")); };
  Sheet.CountEnd = QDateTime();
  EXPECT_EQ(ErrorOf([&] { FSheets->SaveCountTimes(Sheet, QStringLiteral("Ala")); }), Lost);
  Sheet = Stored(Sheet.Id);
  EXPECT_EQ(ErrorOf([&] { Save(Sheet); }), Lost);
  FOnClock = nullptr;
  // The stored version is one above the reloaded sheet's. That increment is the hook's own during
  // the refused save, so the save itself wrote nothing.
  EXPECT_EQ(Stored(Sheet.Id).Version, Sheet.Version + 1);
}

TEST_F(Stocktaking, ClosingReopeningAndDeleting) {
  const int32_t Cup = Goods("KUBEK", "2", "10");
  const int32_t Plate = Goods("TALERZ", "3", "4");
  const int32_t Bowl = Goods("MISKA", "1.5", "6");
  const int32_t Other = Goods("INNY", "1", "5"); // not on the sheet
  TStockInventory Empty = CreateOf({});
  EXPECT_EQ(ErrorOf([&] { FSheets->CloseInventory(Empty.Id, QStringLiteral("Ola")); }),
            Refusal("Arkusz inwentaryzacji INW 1/2025 jest pusty - dopisz towary."));

  TStockInventory Sheet = CreateOf({Cup, Plate, Bowl});
  Count(Sheet, 0, "7");
  Save(Sheet);
  EXPECT_EQ(ErrorOf([&] { FSheets->CloseInventory(Sheet.Id, QStringLiteral("Ola")); }),
            Refusal("Niespisane pozycje: 2 - wpisz ilości (towar nieznaleziony - 0) i zamknij inwentaryzację ponownie."));
  Count(Sheet, 1, "0");
  Count(Sheet, 2, "8");
  Sheet.Lines[2].Stock = C("1"); // the stock the booking finds replaces it
  Save(Sheet);
  // This move is added after the sheet was saved, yet it counts when the sheet is closed.
  Stock(Cup, "1", 0, QDate(2025, 3, 9)); // after the sheet was made

  // Closing recomputes stock. KUBEK: 11 against 7 gives -4. TALERZ: 4 against 0 gives -4. MISKA:
  // 6, not 1, against 8 gives +2. The surplus becomes a receipt and the shortages an issue, both
  // tied to the sheet's id and number.
  const TStockCountResult Result = FSheets->CloseInventory(Sheet.Id, QStringLiteral("Ola"));
  // The receipt number follows the five positive stock documents the fixture added before it.
  EXPECT_EQ(Result.ReceiptNumber.toStdString(), "PW 6/2025");
  EXPECT_EQ(Result.IssueNumber.toStdString(), "RW 1/2025");
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT d.rodzaj, d.opis, d.zrodlo, d.id_zrodlo, d.numer_zrodla, t.kod, p.ilosc "
                                     "FROM magazyn_pozycja p JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument "
                                     "JOIN towar t ON t.id = p.id_towar WHERE d.zrodlo = 6 ORDER BY d.rodzaj, p.kolejnosc"))),
            QStringLiteral("1|Nadwyżki z inwentaryzacji|6|%1|INW 2/2025|MISKA|2\n"
                           "2|Niedobory z inwentaryzacji|6|%1|INW 2/2025|KUBEK|-4\n"
                           "2|Niedobory z inwentaryzacji|6|%1|INW 2/2025|TALERZ|-4")
                .arg(Sheet.Id)
                .toStdString());
  Sheet = Stored(Sheet.Id);
  EXPECT_TRUE(Sheet.Closed);
  // The version is 3: created at 0, then two saves and the close.
  EXPECT_EQ(Sheet.Version, 3);
  EXPECT_EQ(Text(LineRows(Sheet)), "1|KUBEK|11|7|2\n2|TALERZ|4|0|3\n3|MISKA|6|8|1.5");
  EXPECT_EQ(Sheet.ReceiptNumber.toStdString(), "PW 6/2025");
  EXPECT_EQ(Sheet.IssueNumber.toStdString(), "RW 1/2025");
  // An item not on the sheet keeps its stock.
  EXPECT_EQ(FRepository->StockOf(Other), C("5"));

  // Closed: only count times and reopening.
  const QString IsClosed = Refusal("Inwentaryzacja INW 2/2025 jest zamknięta - aby ją zmienić, otwórz ją ponownie.");
  EXPECT_EQ(ErrorOf([&] { Save(Sheet); }), IsClosed);
  EXPECT_EQ(ErrorOf([&] { FSheets->CloseInventory(Sheet.Id, QStringLiteral("Ola")); }), IsClosed);
  EXPECT_EQ(ErrorOf([&] { FSheets->DeleteInventory(Sheet.Id); }), IsClosed);
  Sheet.CountStart = QDateTime(QDate(2025, 3, 10), QTime(7, 0));
  FSheets->SaveCountTimes(Sheet, QStringLiteral("Ola"));
  // Count times can still be saved on a closed sheet, and doing so raises the version.
  EXPECT_EQ(Sheet.Version, 4);

  // Part of the surplus issued since: reopening is refused and nothing changes.
  Stock(Bowl, "-7", 0, QDate(2025, 3, 11));
  EXPECT_EQ(ErrorOf([&] { FSheets->ReopenInventory(Sheet.Id, QStringLiteral("Ola")); }),
            Refusal("Nie można otworzyć inwentaryzacji INW 2/2025: towar MISKA MISKA z nadwyżki (PW 6/2025) został już "
                    "wydany - stan spadłby poniżej zera."));
  EXPECT_TRUE(Stored(Sheet.Id).Closed);
  FConnection->ExecSQL(QStringLiteral("DELETE FROM magazyn_pozycja WHERE ilosc = -7"));

  FSheets->ReopenInventory(Sheet.Id, QStringLiteral("Ela"));
  Sheet = Stored(Sheet.Id);
  EXPECT_FALSE(Sheet.Closed);
  EXPECT_EQ(Sheet.Version, 5);
  EXPECT_EQ(Sheet.ModifiedBy.toStdString(), "Ela");
  EXPECT_TRUE(Sheet.ReceiptNumber.isEmpty());
  // Reopening deletes the generated receipt and issue but keeps every line's stock and count.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE zrodlo = 6")), 0);
  EXPECT_EQ(Text(LineRows(Sheet)), "1|KUBEK|11|7|2\n2|TALERZ|4|0|3\n3|MISKA|6|8|1.5");
  // Reopening an already open sheet changes nothing, not even the version.
  FSheets->ReopenInventory(Sheet.Id, QStringLiteral("Ola")); // open: nothing happens
  EXPECT_EQ(Stored(Sheet.Id).Version, 5);

  // Deleted: every operation on its id finds nothing.
  FSheets->DeleteInventory(Sheet.Id);
  TStockInventory Missing;
  // A failed lookup leaves the output sheet with id 0. Deleting the sheet also removes its lines.
  EXPECT_FALSE(FSheets->FindInventory(Sheet.Id, Missing));
  EXPECT_EQ(Missing.Id, 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja_pozycja WHERE id_inwentaryzacja = %1").arg(Sheet.Id)),
            0);
  for (const std::function<void()>& Operation : std::initializer_list<std::function<void()>>{
           [&] { Save(Sheet); }, [&] { FSheets->SaveCountTimes(Sheet, QStringLiteral("Ola")); },
           [&] { FSheets->CloseInventory(Sheet.Id, QStringLiteral("Ola")); },
           [&] { FSheets->ReopenInventory(Sheet.Id, QStringLiteral("Ola")); }, [&] { FSheets->DeleteInventory(Sheet.Id); }})
    EXPECT_EQ(ErrorOf(Operation), Gone);
}

TEST_F(Stocktaking, ClosingJoinsTheCallersTransaction) {
  const int32_t Cup = Goods("KUBEK", "2", "10");
  TStockInventory Sheet = CreateOf({Cup});
  Count(Sheet, 0, "4");
  Save(Sheet);
  FConnection->StartTransaction();
  // Closing inside the caller's open transaction leaves that transaction open. The rollback then
  // undoes both the close and the generated documents.
  FSheets->CloseInventory(Sheet.Id, QStringLiteral("Ola"));
  EXPECT_TRUE(FConnection->InTransaction());
  FConnection->Rollback();
  EXPECT_FALSE(Stored(Sheet.Id).Closed);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE zrodlo = 6")), 0);
}
