/*
 * Tests of the window that selects order lines and quantities to realise as an issue or an
 * invoice. Each window is built from the order as read back from the store, a mode, the order
 * repository and the fixture's Day, so stock, reservations and quantities already issued are taken
 * into account. The checks go through Rows(), the grid text, the shared quantity edit, Items() and
 * Accept, and one test builds the window without a repository.
 */
#include "stock_ui/uStockOrderRealizeForm.h"

#include "uStockOrderUiTest.h"

#include <QPushButton>

namespace {

class StockOrderRealize : public TStockOrderUiTest {
protected:
  std::unique_ptr<TfrmStockOrderRealize> Window(const TStockOrder& AOrder, TStockOrderRealizeMode AMode = ormIssue) {
    // Read(AOrder.Id) passes the stored order, so lines issued after saving are included.
    auto Form = std::make_unique<TfrmStockOrderRealize>(nullptr, Read(AOrder.Id), AMode, FOrders.get(), Day);
    Form->show();
    return Form;
  }

  // Each row from "Wybrać" to "Dostępne" as shown, joined by "|".
  static QStringList Rows(const TfrmStockOrderRealize& AForm) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row) {
      QStringList Cells;
      for (int Column = TfrmStockOrderRealize::colSelect; Column <= TfrmStockOrderRealize::colAvailable; ++Column)
        Cells << AForm.View()->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }
};

} // namespace

TEST_F(StockOrderRealize, ProposesWhatIsAvailableAndKeepsWithinTheRemainder) {
  // 6 of T1 are received and another order reserves 2, so the window proposes 4 of T1 and ticks
  // it; T2 has nothing available and stays unticked and empty.
  Receive({{FT1, "6"}});
  Saved(sokCustomer, {{FT1, "2"}}, QStringLiteral("Inny klient"));
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}, {FT2, "10"}});
  auto Form = Window(Order);
  ASSERT_EQ(Form->Rows().size(), 2);
  EXPECT_TRUE(Form->Rows()[0].Selected);
  EXPECT_EQ(Form->Rows()[0].Quantity, C("4"));
  EXPECT_FALSE(Form->Rows()[1].Selected);
  EXPECT_EQ(Form->Rows()[1].Quantity, Currency());
  EXPECT_EQ(Text(Rows(*Form)), "|1|T1|T1|szt.|10|0|10|4|6|4\n|2|T2|T2|szt.|10|0|10||0|0");
  EXPECT_EQ(U8(Form->InfoLabel()->text()), "Pozycji do realizacji: 2, zaznaczonych: 1.");
  EXPECT_EQ(Form->QuantityEdit()->Value(), C("4"));

  // Ticking the line with nothing available proposes its remainder.
  ASSERT_TRUE(Form->SetSelected(1, true));
  EXPECT_EQ(Form->Rows()[1].Quantity, C("10"));
  EXPECT_EQ(Form->SelectedRow(), 1);
  EXPECT_EQ(Form->QuantityEdit()->Value(), C("10"));

  // 11 exceeds the remainder of 10 and is refused, keeping 4; 0 is accepted and unticks the row,
  // and row 5 does not exist.
  EXPECT_FALSE(Form->SetQuantity(0, C("11")));
  EXPECT_EQ(U8(Form->StatusText()), "Ilość od 0 do 10 szt. (pozostało w zamówieniu).");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->Rows()[0].Quantity, C("4"));
  EXPECT_TRUE(Form->SetQuantity(0, C("0")));
  EXPECT_FALSE(Form->Rows()[0].Selected);
  EXPECT_FALSE(Form->SetQuantity(5, C("1")));

  // Typed into the quantity edit, the focused row takes it.
  ASSERT_TRUE(Form->SelectRow(1));
  Form->QuantityEdit()->setFocus();
  Form->QuantityEdit()->setText(QStringLiteral("3"));
  Form->QuantityEdit()->Commit();
  EXPECT_EQ(Form->Rows()[1].Quantity, C("3"));

  // Row 0 was cleared to 0 above, so only T2 remains, with the 3 typed into the edit and the price
  // of 5.
  const TStockSourceItems Items = Form->Items();
  ASSERT_EQ(Items.size(), 1);
  EXPECT_EQ(Items[0].ProductId, FT2);
  EXPECT_EQ(Items[0].Quantity, C("3"));
  EXPECT_EQ(Items[0].Price, C("5"));
  EXPECT_EQ(U8(Items[0].UnitName), "szt.");

  Form->DateEdit()->SetDate(QDate());
  EXPECT_FALSE(Form->Accept());
  EXPECT_EQ(U8(Form->StatusText()), "Podaj datę wydania.");
  Form->DateEdit()->SetDate(Day);
  EXPECT_TRUE(Form->Accept());
  EXPECT_EQ(Form->IssueDate(), Day);

  // With nothing ticked, OK is disabled and Accept explains why.
  Form->SelectAll(false);
  EXPECT_FALSE(Form->OkButton()->isEnabled());
  EXPECT_FALSE(Form->Accept());
  EXPECT_EQ(U8(Form->StatusText()), "Zaznacz pozycje do realizacji (ilość większa od zera).");
  Form->SelectAll(true);
  EXPECT_EQ(U8(Form->InfoLabel()->text()), "Pozycji do realizacji: 2, zaznaczonych: 2.");
}

// An order of services alone has nothing to issue, but in invoice mode the service is listed, the
// date is hidden and Accept leaves IssueDate invalid.
TEST_F(StockOrderRealize, ServicesAreLeftOutOfAnIssueButNotOfAnInvoice) {
  const TStockOrder Order = Saved(sokCustomer, {{FService, "2"}});
  auto Issue = Window(Order);
  EXPECT_TRUE(Issue->Rows().isEmpty());
  EXPECT_EQ(U8(Issue->InfoLabel()->text()), "Zamówienie nie ma towarów do wydania (wszystko wydane albo same usługi).");
  EXPECT_FALSE(Issue->OkButton()->isEnabled());

  auto Invoice = Window(Order, ormInvoice);
  EXPECT_EQ(U8(Invoice->TitleText()->text()), "Faktura z zamówienia");
  EXPECT_EQ(U8(Invoice->OkButton()->text()), "Faktura...");
  EXPECT_FALSE(Invoice->DateEdit()->isVisibleTo(Invoice.get()));
  EXPECT_EQ(Text(Rows(*Invoice)), "|1|USL|USL|szt.|2|0|2|2||");
  EXPECT_TRUE(Invoice->Accept());
  EXPECT_FALSE(Invoice->IssueDate().isValid());
}

TEST_F(StockOrderRealize, ACartonLineShowsItsQuantitiesInCartons) {
  Receive({{FT1, "100"}});
  TStockOrder Order = InitStockOrder(FAlfa, sokCustomer, Day);
  Order.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
  // Two cartons of 12 at 60 are ordered and one is issued. The row shows cartons, and 100 received
  // less the 12 issued leaves 88, that is 88 / 12 = 7,3333 cartons.
  Order.Lines.append(InitStockOrderLine(FT1, C("2"), C("60"), QStringLiteral("karton"), C("12")));
  FOrders->SaveOrder(Order, QStringLiteral("Anna"));
  Issue(Order, FT1, "1", QStringLiteral("karton"));
  auto Form = Window(Order);
  EXPECT_EQ(Text(Rows(*Form)), "|1|T1|T1|karton|2|1|1|1|7,3333|7,3333");
  EXPECT_EQ(U8(Form->Items()[0].UnitName), "karton");
}

// Without the store nothing is read: the remainders are proposed.
TEST_F(StockOrderRealize, WithoutTheStoreTheRemaindersAreProposed) {
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}});
  // The window is built on the stack and never shown, with nullptr in place of the repository.
  TfrmStockOrderRealize Form(nullptr, Read(Order.Id), ormIssue, nullptr, Day);
  ASSERT_EQ(Form.Rows().size(), 1);
  EXPECT_TRUE(Form.Rows()[0].Selected);
  EXPECT_EQ(Form.Rows()[0].Quantity, C("10"));
}
