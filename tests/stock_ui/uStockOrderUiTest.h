/*
 * Provides the fixture that the order-window tests derive from. On top of the stock test database
 * it loads the company row and fixes the repository clock at 9:30 on the working day. It builds an
 * order repository over the same stock repository and adds two goods, a service and a 12-piece
 * carton of T1. Its helpers post receipts, save orders, read them back and issue from them through
 * that order repository, so the windows work on stored state. Any modal dialog a test has not
 * taken over is recorded by title and cancelled, and TearDown fails the test if one was recorded.
 */
#pragma once
// What the tests of the order windows share: a firm with goods in stock, a service, a carton unit with
// its GTIN, the order store, the working day and orders saved through the store.
#include "stock/uStockOrderRepository.h"
#include "ui/uAppModal.h"
#include "ui/uAppTheme.h"
#include "uStockDocumentTestSupport.h"

#include <QApplication>
#include <QDir>

class TStockOrderUiTest : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // Fills Alfa from the row with id FAlfa; this TCompany is what the windows are given.
    FRepository->Companies().FindById(FAlfa, Alfa);
    // Every time the repository asks for the current moment it gets 2025-03-10 09:30, the same
    // date as Day, so new orders fall on the working day in every run.
    FRepository->SetClock([] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); });
    FOrders = std::make_unique<TStockOrderRepository>(FRepository.get());
    // The default answer to any modal dialog is to note its title as unexpected and cancel it;
    // tests that expect a dialog install their own responder.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      Unexpected << ADialog.windowTitle();
      return int(mrCancel);
    });
    // T1 and T2 are added with 2.5 and 4 as their last argument; the service is added with 2
    // instead of 1 and without that argument.
    FT1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2.5"));
    FT2 = FRows->AddProduct(FAlfa, QStringLiteral("T2"), 1, C("4"));
    FService = FRows->AddProduct(FAlfa, QStringLiteral("USL"), 2);
    // A net price of 10 on T1 only; order lines saved by Saved carry their own price of 5.
    FConnection->ExecSQL(QStringLiteral("UPDATE towar SET cena_netto = 10 WHERE id = %1").arg(FT1));
    FConnection->ExecSQL(QStringLiteral("UPDATE towar SET gtin = '%1' WHERE id = %2").arg(BaseGtin).arg(FT1));
    FConnection->ExecSQL(QStringLiteral("UPDATE towar SET gtin = '%1' WHERE id = %2").arg(ServiceGtin).arg(FService));
    // Gives T1 a second unit, "karton", worth 12 base units with its own GTIN; SaveUnit stores it
    // for T1.
    TProductUnit Pack;
    Pack.ProductId = FT1;
    Pack.Name = QStringLiteral("karton");
    Pack.Factor = C("12");
    Pack.Gtin = PackGtin;
    FRepository->SaveUnit(Pack);
  }

  // Clearing the responder first stops the lambda that captures this from outliving the fixture;
  // the check then fails the test with the list of titles of any dialog nobody expected.
  void TearDown() override {
    TAppModal::SetResponder({});
    EXPECT_TRUE(Unexpected.isEmpty()) << Text(Unexpected);
  }

  // A PW of the day with the quantities of the items.
  void Receive(const QList<std::pair<int32_t, const char*>>& ALines, const QDate& ADate = QDate(2025, 3, 1)) {
    // The document is dated the 1st by default, before every order date used here, and each line
    // is valued at 2.5 per unit.
    const int32_t Id = FRows->AddDocument(FAlfa, 1, ADate);
    QList<int32_t> Items;
    for (const auto& [Item, Quantity] : ALines) {
      FRows->AddLine(Id, Item, C(Quantity), C("2.5"));
      Items << Item;
    }
    // FIFO is rebuilt only for the items just received, after all their lines are in, so their
    // stock includes this receipt.
    FRepository->RebuildFifo(Items);
  }

  // A saved order of the party with lines (item, quantity) at price 5 in base units.
  TStockOrder Saved(TStockOrderKind AKind, const QList<std::pair<int32_t, const char*>>& ALines,
                    const QString& AParty = QStringLiteral("Klient"), const QDate& ADate = QDate(2025, 3, 5)) {
    // SaveOrder takes O by reference, and the tests use the Id of the returned copy to find the
    // saved order, so the copy is made after saving.
    TStockOrder O = InitStockOrder(FAlfa, AKind, ADate);
    // A party with id 0, known only by name and with an empty second field.
    O.Party = TStockParty::Make(0, AParty, QString());
    for (const auto& [Item, Quantity] : ALines)
      O.Lines.append(InitStockOrderLine(Item, C(Quantity), C("5"), QString(), Currency()));
    FOrders->SaveOrder(O, QStringLiteral("Anna"));
    return O;
  }

  // A missing order fails the test without stopping it, and a default-built order is returned.
  TStockOrder Read(int32_t AId) const {
    TStockOrder O;
    EXPECT_TRUE(FOrders->FindOrder(AId, O));
    return O;
  }

  // Issues the item's quantity from the order.
  void Issue(const TStockOrder& AOrder, int32_t AItem, const char* AQuantity, const QString& AUnit = QString()) {
    // Always issues on Day as "Anna" at price 5; an empty AUnit is passed as it stands.
    FOrders->CreateIssue(AOrder.Id, {MakeStockSourceItem(AItem, C(AQuantity), C("5"), AUnit)}, Day,
                         QStringLiteral("Anna"));
  }

  // Empty when the variable is not set; DrawnForALook then skips and the preview test saves no
  // shot.
  static QString PngFolder() { return qEnvironmentVariable("VARENTA_STOCKUI_PNG"); }
  static void Draw(QWidget& AForm, const QString& AName) {
    // Each mode is drawn after processEvents so the restyle is applied before grab; the light mode
    // is set again at the end for whatever runs next.
    for (TAppThemeMode Mode : {tmLight, tmDark}) {
      TAppTheme::SetMode(Mode, false);
      QApplication::processEvents();
      AForm.grab().save(PngFolder() + u'/' + AName + (Mode == tmLight ? QStringLiteral("-light.png")
                                                                      : QStringLiteral("-dark.png")));
    }
    TAppTheme::SetMode(tmLight, false);
  }

  const QString BaseGtin = QStringLiteral("5901234123457");
  const QString PackGtin = QStringLiteral("4006381333931");
  const QString ServiceGtin = QStringLiteral("5900000000015");
  // Equal to the date of the fixed clock, and used as the working day of the windows and of every
  // issue.
  const QDate Day = QDate(2025, 3, 10);
  TCompany Alfa;
  std::unique_ptr<TStockOrderRepository> FOrders;
  int32_t FT1 = 0, FT2 = 0, FService = 0;
  // Titles of dialogs that reached the default responder; it must be empty at TearDown.
  QStringList Unexpected;
};
