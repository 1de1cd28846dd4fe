// The shortage refusals of the stock core end a sentence after a unit name such as "szt." with a single
// full stop, whichever write composes them.
#include "uStockTestDatabase.h"

#include "stock/uStockOrderRepository.h"

namespace {

// The repository's clock is fixed at the test day, and the order repository works through the same
// product repository.
class StockRefusalTexts : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FRepository->SetClock([] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); });
    FOrders = std::make_unique<TStockOrderRepository>(FRepository.get());
  }

  // Saves an empty document of Alfa on the test day and returns the id the save assigned. ATarget
  // is only set for transfers.
  int32_t Document(TStockDocumentKind AKind, int32_t ATarget = 0) {
    TStockDocument D = InitStockDocument(FAlfa, AKind, Day);
    D.TargetWarehouseId = ATarget;
    FRepository->SaveDocument(D, User);
    return D.Id;
  }
  // Saves at price 2. Passing the id of a saved line edits that line, which is how the PW case
  // lowers the receipt.
  TStockLine SaveLine(int32_t ADocument, int32_t AItem, const char* AQuantity, int32_t AId = 0) {
    TStockLine Line = InitStockLine(AItem, C(AQuantity), C("2"), slrItem);
    Line.Id = AId;
    FRepository->SaveLine(ADocument, Line, User);
    return Line;
  }
  // The full refusal as ErrorOf reports it: class name, colon, message.
  static QString Shortage(const char* AText) {
    return QString::fromUtf8("EProductError: Za mało towaru na stanie (stan nie może spaść poniżej zera): ") +
           QString::fromUtf8(AText);
  }

  std::unique_ptr<TStockOrderRepository> FOrders;
  const QDate Day = QDate(2025, 3, 10);
  const QString User = QStringLiteral("Olek");
};

} // namespace

TEST_F(StockRefusalTexts, QuantityTextsEndInTheUnitsFullStopOnce) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2"));
  const int32_t Part = FRows->AddProduct(FAlfa, QStringLiteral("A"), 1, C("1"));
  const int32_t Whole = FRows->AddProduct(FAlfa, QStringLiteral("K"));
  TProductComponent Component;
  Component.ProductId = Whole;
  Component.ComponentId = Part;
  Component.Quantity = C("2");
  // K is a set of two A per unit, so assembling K draws on A's stock.
  FRepository->SaveComponent(Component);
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Receipt = Document(sdkReceipt);
  const int32_t Received = SaveLine(Receipt, Item, "10").Id;
  SaveLine(Receipt, Part, "3");
  // T1 now stands at 4: 10 received less 6 issued.
  SaveLine(Document(sdkIssue), Item, "6");
  // Two parts go the next day: on the count's day 3 were in stock, now 1 is.
  FRows->AddLine(FRows->AddDocument(FAlfa, 2, Day.addDays(1)), Part, C("-2"), C("1"));
  // A's FIFO layers are rebuilt after the line added through the row fixture.
  FRepository->RebuildFifo({Part});
  TStockOrder Order = InitStockOrder(FAlfa, sokCustomer, Day);
  Order.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
  Order.Lines.append(InitStockOrderLine(Item, C("3"), C("5"), QString(), Currency()));
  FOrders->SaveOrder(Order, User);

  struct TCase {
    const char* Name;
    std::function<void()> Run;
    QString Expected;
  };
  // The stock is 4 of T1, 1 of A and none of K, and the order leaves 3 of T1 to issue. Assembling
  // two K needs 2 × 2 = 4 A. Disassembling one K finds none. Issuing 5 from the order is refused
  // with the order's own message rather than a shortage.
  const TCase Cases[] = {
      {"PW", [&] { SaveLine(Receipt, Item, "5", Received); }, Shortage("T1 T1: potrzeba 5 szt., na stanie 4 szt.")},
      {"RW", [&] { SaveLine(Document(sdkIssue), Item, "150"); }, Shortage("T1 T1: potrzeba 150 szt., na stanie 4 szt.")},
      {"MM", [&] { SaveLine(Document(sdkTransfer, Shop), Item, "7"); }, Shortage("T1 T1: potrzeba 7 szt., na stanie 4 szt.")},
      {"KPL", [&] { FRepository->SaveAssembly(FAlfa, Whole, C("2"), Day, QString(), false, User); },
       Shortage("A A: potrzeba 4 szt., na stanie 1 szt.")},
      {"DKP", [&] { FRepository->SaveAssembly(FAlfa, Whole, C("1"), Day, QString(), true, User); },
       Shortage("K K: potrzeba 1 szt., na stanie 0 szt.")},
      {"issue from an order",
       [&] { FOrders->CreateIssue(Order.Id, {MakeStockSourceItem(Item, C("5"), C("5"), QString())}, Day, User); },
       QString::fromUtf8("EProductError: T1 T1: do wydania w zamówieniu ZK 1/2025 pozostało 3 szt.")},
      {"stock count",
       [&] {
         // Counting A at zero on the test day would remove the 3 held then, but only 1 is left
         // after the next day's issue.
         FRepository->SyncStockCount(FAlfa, 5, QStringLiteral("SPIS 5"), Day, {MakeStockCountItem(Part, C("0"), C("0"), 0)},
                                     User, ssStockCount, true);
       },
       Shortage("A A: potrzeba 3 szt., na stanie 1 szt.")},
  };
  // A case whose write succeeds yields "(none)" and fails the comparison.
  for (const TCase& Case : Cases) EXPECT_EQ(ErrorOf(Case.Run), Case.Expected) << Case.Name;
}
