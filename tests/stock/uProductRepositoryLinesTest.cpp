/*
 * Tests writing single document lines and assemblies through a test repository on the shared
 * connection, with a clock the tests can move. Documents come from Document, lines are written
 * with Save or SaveError and removed with DeleteError, and stored rows are read back with LineRows
 * and compared with text built by Row. The tests cover how the kind sets the sign and the FIFO
 * price, and how catalogue units set the factor. They also cover transfer lines, stored as a
 * target row with a hidden source half at the same position. Further tests cover refusals that
 * leave rows and stamps unchanged, rollback when the database fails mid-write, purchase prices,
 * order realisations, assemblies from a recipe, and two connections racing for the last units.
 */
#include "uStockTestDatabase.h"

#include <latch>
#include <thread>

namespace {

// FStore writes through the fixture's connection with a clock that reads FNow; its StockOf and
// LoadDocument are used to check the results.
class LineStore : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FStore = std::make_unique<TTestProductRepository>(FConnection.get());
    FStore->SetClock([this] { return FNow; });
  }

  // Saves a document for FAlfa on Day with an optional source warehouse, target warehouse and
  // order; a sale is also given a named party.
  TStockDocument Document(TStockDocumentKind AKind, int32_t AWarehouse = 0, int32_t ATarget = 0, int32_t AOrder = 0) {
    TStockDocument D = InitStockDocument(FAlfa, AKind, Day);
    D.WarehouseId = AWarehouse;
    D.TargetWarehouseId = ATarget;
    D.OrderId = AOrder;
    if (AKind == sdkSale) D.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
    FStore->SaveDocument(D, QStringLiteral("Anna"));
    return D;
  }

  static TStockLine NewLine(int32_t AItem, const char* AQuantity, const char* APrice = "0", int32_t AId = 0) {
    TStockLine Line = InitStockLine(AItem, C(AQuantity), C(APrice), slrItem);
    Line.Id = AId;
    return Line;
  }

  // Returns the line as SaveLine left it. Tests read the stored Id, position, price, unit and
  // warehouse from it.
  TStockLine Save(int32_t ADocument, TStockLine ALine) {
    FStore->SaveLine(ADocument, ALine, QStringLiteral("Olek"));
    return ALine;
  }
  // A nonzero AId edits that existing line instead of adding a new one.
  TStockLine Save(int32_t ADocument, int32_t AItem, const char* AQuantity, const char* APrice = "0", int32_t AId = 0) {
    return Save(ADocument, NewLine(AItem, AQuantity, APrice, AId));
  }
  QString SaveError(int32_t ADocument, TStockLine ALine) {
    return ErrorOf([&] { FStore->SaveLine(ADocument, ALine, QStringLiteral("Olek")); });
  }
  QString DeleteError(int32_t ALine) {
    return ErrorOf([&] { FStore->DeleteLine(ALine, QStringLiteral("Olek")); });
  }

  // "position|item|quantity|price|role|warehouse|unit|factor" in position and role order.
  QStringList LineRows(int32_t ADocument) const {
    // COALESCE shows a missing warehouse as 0. Ordering by position and then role puts a
    // transfer's target row, role 1, before its source half, role 3.
    return Rows(QStringLiteral("SELECT kolejnosc, id_towar, ilosc, cena, rola, COALESCE(id_magazyn, 0), jednostka, "
                               "przelicznik FROM magazyn_pozycja WHERE id_magazyn_dokument = %1 ORDER BY kolejnosc, rola")
                    .arg(ADocument));
  }
  // For example, Row({1, 5, 24, 3, 1, 0}, "Karton|12") gives 1|5|24|3|1|0|Karton|12. The head
  // takes whole numbers only, so rows with fractions are written out in full.
  static QString Row(std::initializer_list<int64_t> AHead, const char* ATail) {
    QStringList Parts;
    for (int64_t Value : AHead) Parts << QString::number(Value);
    return Parts.join(u'|') + u'|' + QString::fromUtf8(ATail);
  }
  Currency PurchasePrice(int32_t AItem) const {
    return Amount(QStringLiteral("SELECT cena_zakupu FROM towar WHERE id = %1").arg(AItem));
  }
  // Adds a catalogue unit at position 1 with its factor to base units.
  void AddUnit(int32_t AItem, const char* AName, const char* AFactor) {
    TDbQuery Insert(*FConnection, QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik) "
                                                 "VALUES (:id, 1, :nazwa, :przelicznik)"));
    Insert.SetParam(QStringLiteral("id"), AItem);
    Insert.SetTextParam(QStringLiteral("nazwa"), QString::fromUtf8(AName));
    Insert.SetCurrencyParam(QStringLiteral("przelicznik"), C(AFactor));
    Insert.ExecSQL();
  }
  // The refusal ends its sentence with a full stop, but only one after a unit such as "szt.".
  static QString Shortage(const char* AText) {
    // For example, a text ending in "szt." gets no second full stop, while one ending in "(S)"
    // gets one.
    const QString Text = QString::fromUtf8(AText);
    return Refusal("Za mało towaru na stanie (stan nie może spaść poniżej zera): ") + Text +
           (Text.endsWith(u'.') ? QString() : QStringLiteral("."));
  }
  static QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + QString::fromUtf8(AMessage); }

  std::unique_ptr<TTestProductRepository> FStore;
  QDateTime FNow = QDateTime(QDate(2025, 3, 10), QTime(9, 30));
  const QDate Day = QDate(2025, 3, 10);
};

} // namespace

TEST_F(LineStore, KindsSignTheQuantityAndTheCatalogueGivesTheUnit) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2"));
  AddUnit(Item, "Karton", "12");
  const TStockDocument Receipt = Document(sdkReceipt);

  // 2 cartons of 12 arrive as 24 base units; the stored unit spelling and the catalogue factor win.
  TStockLine Cartons = NewLine(Item, "24", "3");
  Cartons.LineUnit = QStringLiteral(" karton ");
  Cartons.Factor = C("99");
  Cartons = Save(Receipt.Id, Cartons);
  EXPECT_EQ(Cartons.Quantity, C("24"));
  EXPECT_EQ(Cartons.LineUnit, "Karton");
  EXPECT_EQ(Cartons.Factor, C("12"));
  EXPECT_EQ(Cartons.Position, 1);
  EXPECT_EQ(Cartons.Code, "T1");
  // The base unit is stored as no unit in any letter case: factor 1 comes back and both columns
  // stay NULL.
  TStockLine Base = NewLine(Item, "5");
  Base.LineUnit = QStringLiteral("SZT.");
  Base.Factor = C("7");
  EXPECT_EQ(Save(Receipt.Id, Base).Factor, C("1"));
  EXPECT_EQ(Text(LineRows(Receipt.Id)), Text({Row({1, Item, 24, 3, 1, 0}, "Karton|12"), Row({2, Item, 5, 0, 1, 0}, "null|null")}));
  // The purchase price follows the receipt price of 3; the later line at price 0 leaves it
  // unchanged.
  EXPECT_EQ(PurchasePrice(Item), C("3"));
  EXPECT_EQ(FStore->LoadDocument(Receipt.Id).ModifiedBy, "Olek");

  TStockLine Pallet = NewLine(Item, "1");
  Pallet.LineUnit = QStringLiteral("paleta");
  // A unit the item does not have is refused.
  EXPECT_EQ(SaveError(Receipt.Id, Pallet), Refusal("Towar T1 T1 nie ma jednostki „paleta”."));

  // Issues are negative and priced by FIFO (the first layer at 3); MM adds to the target and takes the
  // same amount from the source at one position.
  struct TCase {
    TStockDocumentKind Kind;
    const char* Stored;
  };
  // The issue and the sale each take 5 from the same 24-unit layer, so both get 3. The receipt
  // keeps the 0 it was given.
  for (const TCase& Case : {TCase{sdkIssue, "-5"}, TCase{sdkSale, "-5"}, TCase{sdkReceipt, "5"}}) {
    const TStockLine Line = Save(Document(Case.Kind).Id, Item, "5");
    EXPECT_EQ(Line.Quantity, C(Case.Stored)) << Case.Kind;
    EXPECT_EQ(Line.Price, Case.Kind == sdkReceipt ? Currency() : C("3")) << Case.Kind;
  }
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  // A transfer from the default warehouse to S.
  const TStockDocument Transfer = Document(sdkTransfer, 0, Shop);
  const TStockLine Moved = Save(Transfer.Id, Item, "5");
  EXPECT_EQ(Moved.WarehouseId, Shop);
  EXPECT_EQ(Moved.WarehouseName, "S");
  // Both rows share position 1 and price 3: the target row holds +5 at S in role 1, and the source
  // half holds -5 at warehouse 0 in role 3.
  EXPECT_EQ(Text(LineRows(Transfer.Id)),
            Text({Row({1, Item, 5, 3, 1, Shop}, "null|null"), Row({1, Item, -5, 3, 3, 0}, "null|null")}));
  EXPECT_EQ(FStore->StockOf(Item, 0, Shop), C("5"));
}

TEST_F(LineStore, TransferHalvesChangeAndGoTogether) {
  const int32_t T1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  const int32_t T2 = FRows->AddProduct(FAlfa, QStringLiteral("T2"), 1, C("1"));
  const int32_t Source = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Target = FRows->AddWarehouse(FAlfa, QStringLiteral("T"));
  // 10 each of T1 and T2 at S, at price 1. The transfer below moves goods from S to T.
  const TStockDocument Receipt = Document(sdkReceipt, Source);
  Save(Receipt.Id, T1, "10", "1");
  Save(Receipt.Id, T2, "10", "1");
  const int32_t Transfer = Document(sdkTransfer, Source, Target).Id;
  const int32_t First = Save(Transfer, T1, "5").Id;
  const int32_t Second = Save(Transfer, T2, "1").Id;
  const int32_t Third = Save(Transfer, T1, "1").Id;
  // Sums the ids of the hidden halves. Later, an unchanged sum shows that editing a line updates
  // its half in place rather than replacing it.
  const int64_t Halves = Integer(QStringLiteral("SELECT SUM(id) FROM magazyn_pozycja WHERE rola = 3"));

  // First goes from 5 to 3, and both of its rows follow at position 1.
  Save(Transfer, T1, "3", "0", First);
  EXPECT_EQ(LineRows(Transfer)[0], Row({1, T1, 3, 1, 1, Target}, "null|null"));
  EXPECT_EQ(LineRows(Transfer)[1], Row({1, T1, -3, 1, 3, Source}, "null|null"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT SUM(id) FROM magazyn_pozycja WHERE rola = 3")), Halves);

  // A new item is taken from the source; the old one leaves the target, where it was issued meanwhile.
  const int32_t Issue = Save(Document(sdkIssue, Target).Id, T1, "4").Id;
  // Changing First to T2 would take its 3 of T1 back out of T, which now holds 0.
  EXPECT_EQ(SaveError(Transfer, NewLine(T2, "3", "0", First)), Shortage("T1 T1: potrzeba 3 szt., na stanie 0 szt. (T)"));
  FStore->DeleteLine(Issue, QStringLiteral("Olek"));
  // With the issue gone, 30 of T2 exceeds the 10 - 1 = 9 left at S after Second.
  EXPECT_EQ(SaveError(Transfer, NewLine(T2, "30", "0", First)), Shortage("T2 T2: potrzeba 30 szt., na stanie 9 szt. (S)"));
  Save(Transfer, T2, "3", "0", First);
  // At S, T1 is 10 - 1 = 9 for Third, since First no longer moves T1; T2 is 10 - 1 - 3 = 6.
  EXPECT_EQ(FStore->StockOf(T1, 0, Source), C("9"));
  EXPECT_EQ(FStore->StockOf(T2, 0, Source), C("6"));

  // The hidden half is reached only through its visible line.
  const int32_t HiddenFirst = static_cast<int32_t>(
      Integer(QStringLiteral("SELECT id FROM magazyn_pozycja WHERE rola = 3 AND kolejnosc = 1 AND id_magazyn_dokument = %1")
                  .arg(Transfer)));
  EXPECT_EQ(SaveError(Transfer, NewLine(T2, "1", "0", HiddenFirst)),
            Refusal("Pozycję przesunięcia zmienia się w wierszu przychodu do magazynu docelowego."));
  EXPECT_EQ(DeleteError(HiddenFirst), Refusal("Pozycję przesunięcia usuwa się w wierszu przychodu do magazynu docelowego."));

  // Deleting Second removes both of its rows and moves Third up to position 2.
  FStore->DeleteLine(Second, QStringLiteral("Olek"));
  EXPECT_EQ(Text(LineRows(Transfer)),
            Text({Row({1, T2, 3, 1, 1, Target}, "null|null"), Row({1, T2, -3, 1, 3, Source}, "null|null"),
                  Row({2, T1, 1, 1, 1, Target}, "null|null"), Row({2, T1, -1, 1, 3, Source}, "null|null")}));
  EXPECT_EQ(Save(Transfer, T1, "2", "0", Third).Position, 2);
  // S holds 10 - 3 = 7 of T2 once Second's 1 is back.
  EXPECT_EQ(FStore->StockOf(T2, 0, Source), C("7"));
  // Two lines remain, with two rows each.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE id_magazyn_dokument = %1").arg(Transfer)), 4);
}

TEST_F(LineStore, ShortagesAndMissingRowsAreRefusedWithoutWriting) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  const int32_t Receipt = Document(sdkReceipt).Id;
  const int32_t Received = Save(Receipt, Item, "10", "1").Id;
  const int32_t Issue = Document(sdkIssue).Id;
  const int32_t Issued = Save(Issue, Item, "6").Id;
  // The stamp is taken before the refused writes, and the clock moves on, so any write that got
  // through would leave a later ModifiedAt.
  const QDateTime Stamp = FNow;
  FNow = FNow.addSecs(60);

  struct TCase {
    const char* Name;
    std::function<QString()> Run;
    QString Expected;
  };
  // Receipt 10 and issue 6 leave 4 in stock. Lowering the receipt by 5, raising the issue by 6, a
  // new issue of 5 and removing all 10 each need more than those 4.
  const TCase Cases[] = {
      {"receipt below what was issued", [&] { return SaveError(Receipt, NewLine(Item, "5", "1", Received)); },
       Shortage("T1 T1: potrzeba 5 szt., na stanie 4 szt.")},
      {"issue beyond stock", [&] { return SaveError(Issue, NewLine(Item, "12", "0", Issued)); },
       Shortage("T1 T1: potrzeba 6 szt., na stanie 4 szt.")},
      {"new issue beyond stock", [&] { return SaveError(Issue, NewLine(Item, "5")); },
       Shortage("T1 T1: potrzeba 5 szt., na stanie 4 szt.")},
      {"receipt removed", [&] { return DeleteError(Received); }, Shortage("T1 T1: potrzeba 10 szt., na stanie 4 szt.")},
      {"line of another document", [&] { return SaveError(Issue, NewLine(Item, "1", "0", Received)); },
       Refusal("Nie znaleziono pozycji dokumentu - mogła zostać usunięta.")},
      {"missing line", [&] { return DeleteError(99999); },
       Refusal("Nie znaleziono pozycji dokumentu - mogła zostać usunięta.")},
      {"missing item", [&] { return SaveError(Issue, NewLine(99999, "1")); },
       Refusal("Nie znaleziono towaru - mógł zostać usunięty z kartoteki.")},
      {"missing document", [&] { return SaveError(99999, NewLine(Item, "1")); },
       Refusal("Nie znaleziono dokumentu magazynowego (id 99999) - mógł zostać usunięty.")},
      {"zero quantity", [&] { return SaveError(Issue, NewLine(Item, "0")); },
       Refusal("Ilość musi być większa od zera.")},
      {"item of another firm", [&] { return SaveError(Issue, NewLine(FRows->AddProduct(FBeta, QStringLiteral("B")), "1")); },
       Refusal("Towar musi pochodzić z kartoteki firmy dokumentu.")},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(Case.Run(), Case.Expected) << Case.Name;
  // No refused case changed a row or the issue's stamp.
  EXPECT_EQ(Text(LineRows(Receipt)), Text({Row({1, Item, 10, 1, 1, 0}, "null|null")}));
  EXPECT_EQ(Text(LineRows(Issue)), Text({Row({1, Item, -6, 1, 1, 0}, "null|null")}));
  EXPECT_EQ(FStore->LoadDocument(Issue).ModifiedAt, Stamp);

  // Exactly the stock may go; giving some back needs none.
  Save(Issue, Item, "10", "0", Issued);
  EXPECT_EQ(FStore->StockOf(Item), Currency());
  Save(Issue, Item, "9", "0", Issued);
  EXPECT_EQ(FStore->StockOf(Item), C("1"));

  // Documents a source keeps refuse their lines.
  const int32_t Counted = FRows->AddDocument(FAlfa, 1, Day, 3);
  // The expected refusal is built by SourceLockText from the loaded document. Adding a line is
  // refused, and so is deleting a line that was written directly.
  const QString Locked = QStringLiteral("EProductError: ") + SourceLockText(FStore->LoadDocument(Counted));
  EXPECT_EQ(SaveError(Counted, NewLine(Item, "1")), Locked);
  EXPECT_EQ(DeleteError(FRows->AddLine(Counted, Item, C("1"), C("1"))), Locked);
}

TEST_F(LineStore, AFailureInsideTheWriteRollsBackLineAndPair) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  const int32_t Target = FRows->AddWarehouse(FAlfa, QStringLiteral("T"));
  Save(Document(sdkReceipt).Id, Item, "5", "1");
  const TStockDocument Transfer = Document(sdkTransfer, 0, Target);
  // The trigger aborts any layer insert outside warehouse 0, which here only the transfer's target
  // half makes. The receipt's layer was stored before the trigger existed.
  FConnection->ExecSQL(QStringLiteral("CREATE TRIGGER t_fail BEFORE INSERT ON magazyn_partia WHEN NEW.id_magazyn <> 0 "
                                      "BEGIN SELECT RAISE(ABORT, 'awaria'); END"));
  // The clock moves, so any stamp left by the failed write would differ.
  FNow = FNow.addSecs(60);
  EXPECT_TRUE(SaveError(Transfer.Id, NewLine(Item, "2")).contains(QStringLiteral("awaria")));
  // No line or half remains, the stamp is as saved and only the receipt's layer is left, so the
  // whole write was undone together.
  EXPECT_TRUE(LineRows(Transfer.Id).isEmpty());
  EXPECT_EQ(FStore->LoadDocument(Transfer.Id).ModifiedAt, Transfer.ModifiedAt);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_partia")), 1);
}

TEST_F(LineStore, ReceiptsSetThePurchasePriceOfOldAndNewItem) {
  const int32_t T1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  const int32_t T2 = FRows->AddProduct(FAlfa, QStringLiteral("T2"), 1, C("1"));
  Save(Document(sdkReceipt).Id, T1, "1", "2");
  const int32_t Receipt = Document(sdkReceipt).Id;
  // The second receipt line makes T1's purchase price 5.
  const int32_t Line = Save(Receipt, T1, "4", "5").Id;
  EXPECT_EQ(PurchasePrice(T1), C("5"));
  // Moving that line to T2 at 6 returns T1 to the price of its remaining receipt, 2, and gives T2
  // the price 6.
  Save(Receipt, T2, "4", "6", Line);
  EXPECT_EQ(PurchasePrice(T1), C("2"));
  EXPECT_EQ(PurchasePrice(T2), C("6"));
  // The layer at 5 is gone: T1 keeps 1 at 2, and T2 has 4 at 6.
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT id_towar, ilosc, cena FROM magazyn_partia ORDER BY id_towar"))),
            Text({QStringLiteral("%1|1|2").arg(T1), QStringLiteral("%1|4|6").arg(T2)}));

  // An issue is priced by its layers; deleting the receipt leaves the price where it was.
  const TStockLine Issued = Save(Document(sdkIssue).Id, T2, "1");
  // The issue of T2 is priced from its only layer, at 6.
  EXPECT_EQ(Issued.Price, C("6"));
  FStore->DeleteLine(Issued.Id, QStringLiteral("Olek"));
  // With the issue removed first, the receipt line can go too. T2 keeps price 6 but has no layers
  // left.
  FStore->DeleteLine(Line, QStringLiteral("Olek"));
  EXPECT_EQ(PurchasePrice(T2), C("6"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_partia WHERE id_towar = %1").arg(T2)), 0);
}

TEST_F(LineStore, LinesOfALinkedOrderRewriteItsIssueRealisations) {
  const int32_t T1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  const int32_t T2 = FRows->AddProduct(FAlfa, QStringLiteral("T2"), 1, C("1"));
  const int32_t Receipt = Document(sdkReceipt).Id;
  Save(Receipt, T1, "20", "1");
  Save(Receipt, T2, "20", "1");
  FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie (id_firma, rodzaj, rok, numer_kolejny, data, kontrahent_nazwa) "
                                      "VALUES (%1, 1, 2025, 1, '2025-03-01', 'Klient')")
                           .arg(FAlfa));
  const int32_t Order = static_cast<int32_t>(Integer(QStringLiteral("SELECT MAX(id) FROM zamowienie")));
  FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie_pozycja (id_zamowienie, kolejnosc, id_towar, ilosc) "
                                      "VALUES (%1, 1, %2, 10), (%1, 2, %3, 4)")
                           .arg(Order)
                           .arg(T1)
                           .arg(T2));
  // Realisations shows order line ids relative to this one, so the first order line reads 0 and
  // the second reads 1.
  const int64_t FirstLine = Integer(QStringLiteral("SELECT MIN(id) FROM zamowienie_pozycja"));
  // An invoice realised the second line; issues leave it alone.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, id_dokument, data, "
                                      "ilosc) VALUES (%1, 2, 77, '2025-03-02', 4)")
                           .arg(FirstLine + 1));

  // A sale linked to the order.
  const TStockDocument Issue = Document(sdkSale, 0, 0, Order);
  auto Realisations = [&] {
    return Text(Rows(QStringLiteral("SELECT id_zamowienie_pozycja - %1, zrodlo, id_dokument, numer_dokumentu, data, ilosc "
                                    "FROM zamowienie_realizacja ORDER BY zrodlo, id")
                         .arg(FirstLine)));
  };
  const QString Invoiced = QStringLiteral("1|2|77|null|2025-03-02|4");
  // The start of the issue's expected realisation: first order line, source 1, then the issue's
  // id, number and date. Each check appends the quantity.
  const QString Head = QStringLiteral("0|1|%1|WZ 1/2025|2025-03-10|").arg(Issue.Id);
  const int32_t Line = Save(Issue.Id, T1, "6").Id;
  EXPECT_EQ(Realisations(), Text({Head + QStringLiteral("6"), Invoiced}));
  Save(Issue.Id, T1, "12", "0", Line);
  const int32_t Other = Save(Issue.Id, T2, "2").Id;
  EXPECT_EQ(Realisations(), Text({Head + QStringLiteral("10"), Invoiced}));
  FStore->DeleteLine(Other, QStringLiteral("Olek"));
  FStore->DeleteLine(Line, QStringLiteral("Olek"));
  // With both lines deleted, the issue's realisation is gone and only the invoice's remains.
  EXPECT_EQ(Realisations(), Text({Invoiced}));
}

TEST_F(LineStore, AssembliesAndBreakdownsFromTheRecipe) {
  const int32_t Part = FRows->AddProduct(FAlfa, QStringLiteral("A"), 1, C("4"));
  const int32_t Labour = FRows->AddProduct(FAlfa, QStringLiteral("U"), 2, C("9"));
  const int32_t Kit = FRows->AddProduct(FAlfa, QStringLiteral("K"));
  // The recipe for K: 1.5 of A and 1 of U per kit.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) "
                                      "VALUES (%1, %2, 1, 1.5), (%1, %3, 2, 1)")
                           .arg(Kit)
                           .arg(Part)
                           .arg(Labour));
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  // 3 of A at 4 in the default warehouse, and 1.5 of A at S.
  Save(Document(sdkReceipt).Id, Part, "3", "4");
  Save(Document(sdkReceipt, Shop).Id, Part, "1.5", "4");
  auto Assemble = [&](const char* AQuantity, bool ADisassembly, int32_t AWarehouse = 0, int32_t AItem = 0) {
    return FStore->SaveAssembly(FAlfa, AItem != 0 ? AItem : Kit, C(AQuantity), Day, QStringLiteral("zestaw"), ADisassembly,
                                QStringLiteral("Olek"), AWarehouse);
  };
  auto AssembleError = [&](const char* AQuantity, bool ADisassembly, int32_t AWarehouse = 0, int32_t AItem = 0) {
    return ErrorOf([&] { Assemble(AQuantity, ADisassembly, AWarehouse, AItem); });
  };

  // 2 kits take all 3 of A from the default warehouse.
  const TStockDocument Made = Assemble("2", false);
  EXPECT_EQ(StockDocumentNumber(Made), "KPL 1/2025");
  EXPECT_EQ(Made.Description, "zestaw");
  EXPECT_EQ(Made.CreatedBy, "Olek");
  // The kit row is role 1 and the part row role 2. U gets no row, so the kit price is 1.5 x 4 = 6,
  // which also becomes K's purchase price.
  EXPECT_EQ(Text(LineRows(Made.Id)), Text({Row({1, Kit, 2, 6, 1, 0}, "null|null"), Row({2, Part, -3, 4, 2, 0}, "null|null")}));
  EXPECT_EQ(PurchasePrice(Kit), C("6"));

  struct TCase {
    const char* Quantity;
    bool Disassembly;
    int32_t Warehouse;
    int32_t Item;
    QString Expected;
  };
  const int32_t Foreign = FRows->AddProduct(FBeta, QStringLiteral("B"));
  // In order: no A left in the default warehouse; 3 needed with only 1.5 at S; 3 kits broken up
  // with 2 in stock; then a foreign item, a missing item, a zero quantity and a missing warehouse.
  // Amounts appear with a decimal comma.
  const TCase Refusals[] = {
      {"1", false, 0, 0, Shortage("A A: potrzeba 1,5 szt., na stanie 0 szt.")},
      {"2", false, Shop, 0, Shortage("A A: potrzeba 3 szt., na stanie 1,5 szt. (S)")},
      {"3", true, 0, 0, Shortage("K K: potrzeba 3 szt., na stanie 2 szt.")},
      {"1", false, 0, Foreign, Refusal("Towar należy do kartoteki innej firmy.")},
      {"1", false, 0, 99999, Refusal("Nie znaleziono pozycji kartoteki (id 99999) - mogła zostać usunięta.")},
      {"0", false, 0, 0, Refusal("Ilość musi być większa od zera.")},
      {"1", false, 99999, 0, Refusal("Nie znaleziono magazynu - mógł zostać usunięty.")},
  };
  for (const TCase& Case : Refusals)
    EXPECT_EQ(AssembleError(Case.Quantity, Case.Disassembly, Case.Warehouse, Case.Item), Case.Expected) << Case.Quantity;

  // Breaking up one kit gives -1 at its price of 6 and 1.5 of A back at 4. That row is written out
  // in full because Row takes whole numbers only.
  const TStockDocument Broken = Assemble("1", true);
  EXPECT_EQ(StockDocumentNumber(Broken), "DKP 1/2025");
  EXPECT_EQ(Text(LineRows(Broken.Id)),
            Text({Row({1, Kit, -1, 6, 1, 0}, "null|null"), QStringLiteral("2|%1|1.5|4|2|0|null|null").arg(Part)}));
  // 3 matches the 1.5 returned plus the 1.5 still at S.
  EXPECT_EQ(FStore->StockOf(Part), C("3"));
  // Each kind has its own numbering.
  EXPECT_EQ(StockDocumentNumber(Assemble("1", true)), "DKP 2/2025");

  // Neither kind is edited line by line.
  EXPECT_EQ(SaveError(Made.Id, NewLine(Kit, "1")), Refusal("Pozycje dokumentu „Kompletacja” tworzy program - nie wpisuje "
                                                           "się ich ręcznie."));
  // Lines[1] is the part row of the breakdown.
  EXPECT_EQ(DeleteError(Broken.Lines[1].Id),
            Refusal("Pozycji dokumentu „Dekompletacja” nie usuwa się pojedynczo - usuń cały dokument."));
}

TEST_F(LineStore, TwoWorkstationsIssuingTheLastUnitsOnlyOneSucceeds) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  // 5 units in stock and two issue documents, each of which will try to take all 5.
  Save(Document(sdkReceipt).Id, Item, "5", "1");
  const int32_t Issues[2] = {Document(sdkIssue).Id, Document(sdkIssue).Id};

  // A third workstation holds the write lock while both start.
  FConnection->ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
  QString Errors[2];
  std::latch Started(2);
  std::thread Workers[2];
  // Each worker opens its own connection and repository and waits for the lock instead of failing
  // at once. The latch ensures both are set up before the lock is released.
  for (int i = 0; i < 2; ++i)
    Workers[i] = std::thread([&, i] {
      Errors[i] = ErrorOf([&] {
        auto Connection = OpenTestDatabase(FConnection->Database(), false);
        TProductRepository Repository(Connection.get());
        Repository.SetStockWriteWait(20000);
        Started.count_down();
        TStockLine Line = NewLine(Item, "5");
        Repository.SaveLine(Issues[i], Line, QStringLiteral("Olek"));
      });
    });
  Started.wait();
  // Releasing the lock only after both workers have counted down makes them compete for it.
  FConnection->ExecSQL(QStringLiteral("ROLLBACK"));
  for (std::thread& Worker : Workers) Worker.join();

  // Exactly one write succeeds. The other is checked after the first has committed, sees 0 in
  // stock and is refused.
  EXPECT_EQ((Errors[0] == "(none)") + (Errors[1] == "(none)"), 1) << Errors[0].toStdString() << Errors[1].toStdString();
  const QString Refused = Shortage("T1 T1: potrzeba 5 szt., na stanie 0 szt.");
  EXPECT_TRUE(Errors[0] == Refused || Errors[1] == Refused) << Errors[0].toStdString() << Errors[1].toStdString();
  // The 5 units left the stock exactly once.
  EXPECT_EQ(FStore->StockOf(Item), Currency());
}
