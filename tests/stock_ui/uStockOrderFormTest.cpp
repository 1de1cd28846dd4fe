/*
 * Tests of the order window and its line editor, driven through their public methods and, in
 * places, real key clicks. Each test prepares stock and orders through the fixture's helpers
 * (Saved, Receive, Issue, Read), opens a window with Window or LineWindow, and compares status
 * texts, grid text, focus and stored rows with the expected Polish texts. Confirmation questions
 * are collected in Questions and answered yes, and printouts are captured in Printed instead of
 * being printed. Dialogs that the window opens modally are answered through
 * TAppModal::SetResponder, or bypassed with SetLineEditor and SetPicker stubs.
 */
#include "stock_ui/uStockOrderForm.h"

#include "stock/uPriceListRepository.h"
#include "stock_ui/uStockOrderLineForm.h"
#include "ui/uAppComboBox.h"
#include "uStockOrderUiTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class StockOrderForm : public TStockOrderUiTest {
protected:
  // Opens the order window over the fixture's order repository for the firm Alfa, as the user
  // "Anna Nowak". The window is shown because later checks read its focus widget and the
  // visibility of its controls.
  std::unique_ptr<TfrmStockOrder> Window(const TStockOrder& AOrder, bool AAllowChanges = true,
                                         const QList<TStockParty>& AParties = {}) {
    auto Form = std::make_unique<TfrmStockOrder>(nullptr, FOrders.get(), Alfa, AOrder, QStringLiteral("Anna Nowak"),
                                                 AParties, AAllowChanges);
    // The comma expression records the question and then yields true, so every question is
    // answered yes.
    Form->SetConfirm([this](const QString& AQuestion) { return Questions << AQuestion, true; });
    Form->SetPrintProc([this](const TPrintDocument& APrint) { Printed.append(APrint); });
    Form->show();
    return Form;
  }

  // Opens a line editor on its own for an order of AKind. Tests that edit a stored line pass that
  // order's id in AOrderId, and the editor then reports the quantity already realised.
  std::unique_ptr<TfrmStockOrderLine> LineWindow(TStockOrderKind AKind, const TStockOrderLine& ALine = {},
                                                 int32_t AOrderId = 0) {
    auto Form = std::make_unique<TfrmStockOrderLine>(nullptr, FOrders.get(), Alfa, AKind, AOrderId, ALine, true);
    Form->show();
    return Form;
  }

  // Each line from "Lp." to "Pozostało" as shown, joined by "|".
  static QStringList Lines(const TfrmStockOrder& AForm) {
    QStringList Result;
    // Rows are counted with GridRowCount, and columns are read by display position from
    // colPosition to colRemaining, so each string follows the column order on screen, for example
    // "1|T1|T1|szt.|2|10,00|20,00||2".
    for (int Row = 0; Row < GridRowCount(AForm.LinesView()); ++Row) {
      QStringList Cells;
      for (int Column = TfrmStockOrder::colPosition; Column <= TfrmStockOrder::colRemaining; ++Column)
        Cells << AForm.LinesView()->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }

  // The party is given by name only, with id 0, which is how a typed party is held; it is not one
  // of the listed contractors.
  TStockOrder NewCustomerOrder(const QString& AParty = QStringLiteral("Klient")) {
    TStockOrder Order = InitStockOrder(FAlfa, sokCustomer, Day);
    Order.Party = TStockParty::Make(0, AParty, QString());
    return Order;
  }

  // An active list "Hurt" giving T1 at 8 net to the contractor 5.
  void PriceListForContractor() {
    // ContractorIds {5} ties the list to the party with id 5 in the price-list test, where a
    // carton of 12 then costs 12 × 8 = 96.
    TPriceListRepository Lists(FRepository.get());
    TPriceList List;
    List.InitNew(FAlfa);
    List.Name = QStringLiteral("Hurt");
    TPriceListItem Rule;
    Rule.ProductId = FT1;
    Rule.HasPrice = true;
    Rule.NetPrice = C("8");
    List.Items.append(Rule);
    List.ContractorIds = {5};
    Lists.SavePriceList(List, QStringLiteral("Anna"));
  }

  QStringList Questions;
  QList<TPrintDocument> Printed;
};

} // namespace

// The check order matters: a save without lines fails first and moves focus to the grid, and only
// once a line exists is the due date checked against the order date.
TEST_F(StockOrderForm, ANewOrderNeedsLinesAndADueDateNotBeforeItsDate) {
  TStockOrder Order = NewCustomerOrder();
  auto Form = Window(Order);
  EXPECT_EQ(U8(Form->TitleText()->text()), "Nowe zamówienie od klienta");
  EXPECT_EQ(U8(Form->SubtitleText()->text()), "Zamówienie od klienta - Alfa (NIP 123-456-32-18)");
  EXPECT_EQ(Form->InitialControl(), Form->DateEdit()->Edit());
  EXPECT_FALSE(Form->PartyCombo()->isVisibleTo(Form.get()));
  EXPECT_EQ(U8(Form->PartyNameEdit()->text()), "Klient");
  EXPECT_FALSE(Form->PrintOrder());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisz zamówienie przed wydrukiem.");

  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Dodaj pozycje zamówienia.");
  EXPECT_EQ(Form->focusWidget(), Form->LinesView());

  ASSERT_TRUE(Form->ScanCode(BaseGtin));
  // The due date is set to one day before the order date, which the window must reject.
  Form->DueDateEdit()->SetDate(Day.addDays(-1));
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Termin realizacji nie może być wcześniejszy niż data zamówienia.");
  EXPECT_EQ(Form->focusWidget(), Form->DueDateEdit()->Edit());
  Form->DueDateEdit()->SetDate(Day);
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano zamówienie ZK 1/2025.");
  EXPECT_EQ(U8(Form->TitleText()->text()), "ZK 1/2025");
  EXPECT_TRUE(Form->WasSaved());
  // Reading the order back from the store proves the due date was saved, and not only held in the
  // window.
  EXPECT_EQ(Read(Form->Order().Id).DueDate, Day);
}

TEST_F(StockOrderForm, ScannedCodesAddOrGrowLinesInTheirUnit) {
  auto Form = Window(NewCustomerOrder());
  // Typing the code and pressing Return scans it and clears the edit; the second scan of the same
  // GTIN grows that line to 2 rather than adding a second line.
  QTest::keyClicks(Form->ScanEdit(), BaseGtin);
  QTest::keyClick(Form->ScanEdit(), Qt::Key_Return);
  EXPECT_TRUE(Form->ScanEdit()->text().isEmpty());
  ASSERT_TRUE(Form->ScanCode(BaseGtin));
  EXPECT_EQ(U8(Form->StatusText()), "T1 T1: 2 szt. - zapisz zamówienie.");
  // The pack GTIN adds a separate carton line at 120,00, which is 12 × 10,00, so the summary is 20
  // + 120 + 0 = 140,00.
  ASSERT_TRUE(Form->ScanCode(PackGtin));
  ASSERT_TRUE(Form->ScanCode(ServiceGtin));
  EXPECT_EQ(Text(Lines(*Form)), "1|T1|T1|szt.|2|10,00|20,00||2\n"
                                "2|T1|T1|karton|1|120,00|120,00||1\n"
                                "3|USL|USL|szt.|1|0,00|0,00||1");
  EXPECT_EQ(U8(Form->SummaryLabel()->text()), "Pozycji: 3. Wartość netto: 140,00 zł. Pozostało do realizacji pozycji: 3.");

  TStockOrder Supplier = InitStockOrder(FAlfa, sokSupplier, Day);
  auto ZD = Window(Supplier);
  // On a supplier order the service's code is unknown; the message names the code without the
  // leading space. A lowercase "t1" still finds T1 by its code, and gets the supplier price of
  // 2,50.
  EXPECT_FALSE(ZD->ScanCode(QStringLiteral(" ") + ServiceGtin));
  EXPECT_EQ(U8(ZD->StatusText()), "Nieznany kod: " + U8(ServiceGtin) + " - nie ma towaru o tym GTIN ani kodzie.");
  ASSERT_TRUE(ZD->ScanCode(QStringLiteral("t1")));
  EXPECT_EQ(Text(Lines(*ZD)), "1|T1|T1|szt.|1|2,50|2,50||1");
}

// Scanning the service twice grows its single line to 2, as for goods, although the line is not of
// a goods kind.
TEST_F(StockOrderForm, AServiceScannedOnACustomerOrderIsALineOfItsOwn) {
  auto Form = Window(NewCustomerOrder());
  ASSERT_TRUE(Form->ScanCode(ServiceGtin));
  EXPECT_EQ(U8(Form->StatusText()), "USL USL: 1 szt. - zapisz zamówienie.");
  ASSERT_TRUE(Form->ScanCode(ServiceGtin));
  ASSERT_EQ(Form->EditedOrder().Lines.size(), 1);
  EXPECT_EQ(Form->EditedOrder().Lines[0].ProductId, FService);
  EXPECT_FALSE(IsGoodsKind(Form->EditedOrder().Lines[0].ProductKind));
  EXPECT_EQ(Text(Lines(*Form)), "1|USL|USL|szt.|2|0,00|0,00||2");
}

TEST_F(StockOrderForm, ARealisedLineCanNeitherShrinkBelowItNorGo) {
  // 100 of T1 are received, 10 are ordered and 5 issued, so the first line is partly realised and
  // cannot be deleted.
  Receive({{FT1, "100"}});
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}, {FT2, "1"}});
  Issue(Order, FT1, "5");
  auto Form = Window(Read(Order.Id));
  EXPECT_EQ(Form->InitialControl(), Form->LinesView());
  EXPECT_EQ(U8(Form->InfoLabel()->text()),
            "Stan: częściowo zrealizowane. Zamówienie rezerwuje towar do wydania (stan dostępny = stan - rezerwacje); "
            "realizacja - faktura albo wydanie (WZ) z listy zamówień.");
  EXPECT_EQ(GridRowCount(Form->RealizationsView()), 1);
  EXPECT_EQ(U8(Form->RealizationsView()->ColumnAtPosition(TfrmStockOrder::rcSource)->DisplayText(0)), "Wydanie (WZ)");
  EXPECT_FALSE(Form->DeleteLineButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteLine());
  EXPECT_EQ(U8(Form->StatusText()), "Pozycja T1 T1 ma realizację - nie można jej usunąć.");

  // The stub stands in for the modal line editor and lowers the quantity to 4, below the 5 issued.
  // The window takes the edit, and only Save rejects it, naming the position and the realised
  // amount.
  Form->SetLineEditor([](const TStockOrder&, TStockOrderLine& ALine) {
    ALine.Quantity = C("4");
    return true;
  });
  ASSERT_TRUE(Form->EditLine());
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Pozycja 1 (T1 T1): ilość nie może być mniejsza niż zrealizowana (5 szt.).");

  // The second line goes after the question; the printout shows the order as stored.
  QTest::keyClick(Form->LinesView(), Qt::Key_Down);
  ASSERT_EQ(Form->SelectedLineIndex(), 1);
  ASSERT_TRUE(Form->DeleteLine());
  EXPECT_EQ(Text(Questions), "Usunąć pozycję T2 T2 z zamówienia?");
  // The printout comes from the stored order, so T2, deleted only in the window, still appears in
  // the PDF.
  ASSERT_TRUE(Form->PrintOrder());
  const QString Pdf = PdfText(Printed[0], FFolder);
  EXPECT_TRUE(Pdf.contains(QStringLiteral("T2"))) << U8(Pdf);
  EXPECT_TRUE(Pdf.contains(QStringLiteral("ZK 1/2025"))) << U8(Pdf);
}

// A second connection to the same database file saves the order as "Olek" while the window holds
// an older copy. The window's save then fails, naming that user, and the window stays open and
// unsaved.
TEST_F(StockOrderForm, AnOrderSavedMeanwhileFromAnotherConnectionIsAConflict) {
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}});
  auto Form = Window(Read(Order.Id));
  {
    // The braces close the second connection and its repositories before the window tries to save.
    auto Other = OpenTestDatabase(FFolder.File(QStringLiteral("towary.db")), false);
    TProductRepository Products(Other.get());
    TStockOrderRepository Orders(&Products);
    TStockOrder Theirs;
    ASSERT_TRUE(Orders.FindOrder(Order.Id, Theirs));
    Theirs.Notes = QStringLiteral("Pilne");
    Orders.SaveOrder(Theirs, QStringLiteral("Olek"));
  }
  Form->NotesEdit()->setText(QStringLiteral("Moje"));
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Zamówienie ZK 1/2025 zmienił w międzyczasie inny użytkownik (Olek) - zamknij okno i "
                                    "otwórz je ponownie.");
  EXPECT_TRUE(Form->isVisible());
  EXPECT_FALSE(Form->WasSaved());
}

// A cancelled supplier order opens read-only: only print and close remain in the footer, adding
// and scanning are disabled, and Save refuses with a status that is not flagged as an error.
TEST_F(StockOrderForm, ACancelledOrderOpensForViewingOnly) {
  const TStockOrder Order = Saved(sokSupplier, {{FT1, "10"}}, QStringLiteral("Dostawca"));
  FOrders->SetCancelled(Order.Id, true, QStringLiteral("Anna"));
  auto Form = Window(Read(Order.Id));
  EXPECT_FALSE(Form->CanEdit());
  EXPECT_EQ(U8(Form->StatusText()), "Zamówienie ZD 1/2025 jest anulowane - podgląd (przywrócenie - lista zamówień).");
  EXPECT_FALSE(Form->StatusIsError());
  QStringList Footer;
  for (QPushButton* Button : Form->findChildren<QPushButton*>())
    if (Button->isVisibleTo(Form.get()) &&
        QStringList({QStringLiteral("Drukuj"), QStringLiteral("Zapisz"), QStringLiteral("Anuluj"),
                     QStringLiteral("Zamknij")}).contains(Button->text()))
      Footer << Button->text();
  // The buttons are sorted because findChildren gives no fixed order.
  Footer.sort();
  EXPECT_EQ(Text(Footer), "Drukuj\nZamknij");
  EXPECT_FALSE(Form->AddLineButton()->isEnabled());
  EXPECT_FALSE(Form->ScanEdit()->isEnabled());
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Tylko podgląd - zmiany zamówienia są zablokowane.");

  // Its lines open read-only in the default line editor.
  QStringList Seen;
  // The responder inspects the line dialog that EditLine opens and answers cancel, so EditLine
  // returns false. The texts it records show the dialog opened read-only, with OK disabled.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    if (auto* Line = qobject_cast<TfrmStockOrderLine*>(&ADialog))
      Seen << Line->TitleText()->text() << Line->StatusText() << (Line->OkButton()->isEnabled() ? "ok" : "no ok");
    return int(mrCancel);
  });
  EXPECT_FALSE(Form->EditLine());
  EXPECT_EQ(Text(Seen), "Pozycja 1\nTylko podgląd - zmiany zamówienia są zablokowane.\nno ok");
}

// Party 5 has the list "Hurt", so its carton of T1 costs 12 × 8 = 96. Party 6, and a party typed
// with the same name but id 0, get the catalogue price of 10.
TEST_F(StockOrderForm, APriceListPartyGetsItsPricesATypedPartyTheCatalogues) {
  PriceListForContractor();
  const QList<TStockParty> Parties{TStockParty::Make(5, QStringLiteral("Hurt-Klient"), QStringLiteral("5260250274")),
                                   TStockParty::Make(6, QStringLiteral("Detal"), QString())};
  TStockOrder Order = InitStockOrder(FAlfa, sokCustomer, Day);
  Order.Party = Parties[0];
  auto Form = Window(Order, true, Parties);
  EXPECT_TRUE(Form->PartyCombo()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->PartyNameEdit()->isVisibleTo(Form.get()));
  EXPECT_EQ(Form->PartyCombo()->currentIndex(), 0);
  ASSERT_TRUE(Form->ScanCode(PackGtin));
  EXPECT_EQ(Text(Lines(*Form)), "1|T1|T1|karton|1|96,00|96,00||1");

  // The default line editor gets the list's price too.
  Currency Proposed;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    if (auto* Line = qobject_cast<TfrmStockOrderLine*>(&ADialog)) {
      // The default editor is opened through AddLine; the responder picks T1 in it and reads the
      // price it proposes before cancelling.
      Line->SetProduct(FT1, QString());
      Proposed = Line->PriceEdit()->Value();
    }
    return int(mrCancel);
  });
  EXPECT_FALSE(Form->AddLine());
  EXPECT_EQ(Proposed, C("8"));

  // A party without a list, and a typed one, get the catalogue price.
  Form->PartyCombo()->setCurrentIndex(1);
  ASSERT_TRUE(Form->ScanCode(BaseGtin));
  EXPECT_EQ(U8(Lines(*Form).last()), "2|T1|T1|szt.|1|10,00|10,00||1");
  auto Typed = Window(NewCustomerOrder(QStringLiteral("Hurt-Klient")));
  ASSERT_TRUE(Typed->ScanCode(BaseGtin));
  EXPECT_EQ(Text(Lines(*Typed)), "1|T1|T1|szt.|1|10,00|10,00||1");

  // A stored party that the list lacks is still offered.
  TStockOrder Other = InitStockOrder(FAlfa, sokCustomer, Day);
  // A stored party with id 9, missing from Parties, is appended as a third choice and selected, at
  // index 2.
  Other.Party = TStockParty::Make(9, QStringLiteral("Spoza listy"), QString());
  auto Unlisted = Window(Other, true, Parties);
  EXPECT_EQ(Unlisted->PartyChoices().size(), 3);
  EXPECT_EQ(Unlisted->PartyCombo()->currentIndex(), 2);
}

// The stub checks that the editor sees the notes typed in the window, that is, the edited order. A
// new line comes in with ProductId 0, which the stub fills in as T2 with quantity 7.
TEST_F(StockOrderForm, LinesChangeOnlyInTheWindowUntilSaved) {
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}});
  auto Form = Window(Read(Order.Id));
  Form->SetLineEditor([this](const TStockOrder& AOrder, TStockOrderLine& ALine) {
    EXPECT_EQ(U8(AOrder.Notes), "Nowe uwagi");
    if (ALine.ProductId == 0) ALine = InitStockOrderLine(FT2, C("3"), C("4"), QString(), Currency());
    ALine.Code = ALine.Name = QStringLiteral("T2");
    ALine.Quantity = C("7");
    return true;
  });
  Form->NotesEdit()->setText(QStringLiteral("Nowe uwagi"));
  ASSERT_TRUE(Form->AddLine());
  EXPECT_EQ(U8(Form->StatusText()), "Dodano pozycję T2 T2 - zapisz zamówienie.");
  EXPECT_EQ(Form->SelectedLineIndex(), 1);
  // Before Save, the printout and the store both still show the single stored line; Save then
  // writes the new line together with the notes.
  ASSERT_TRUE(Form->PrintOrder());
  const QString Pdf = PdfText(Printed[0], FFolder);
  EXPECT_FALSE(Pdf.contains(QStringLiteral("T2"))) << U8(Pdf);
  EXPECT_EQ(Read(Order.Id).Lines.size(), 1);
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(Read(Order.Id).Lines.size(), 2);
  EXPECT_EQ(U8(Read(Order.Id).Notes), "Nowe uwagi");
}

// ---------------------------------------------------------------------------------------------------------
// The line editor

TEST_F(StockOrderForm, TheLineEditorProposesThePriceOfTheKindAndUnit) {
  // T1 costs 10 per szt. and 120 per carton of 12 on a customer order, and 30 per carton on a
  // supplier order, that is 12 × 2,50. Accept fails until an item is chosen.
  auto Line = LineWindow(sokCustomer);
  EXPECT_EQ(U8(Line->TitleText()->text()), "Nowa pozycja");
  EXPECT_EQ(U8(Line->InfoLabel()->text()), "Wybierz pozycję z kartoteki.");
  EXPECT_EQ(Line->InitialControl(), Line->PickButton());
  EXPECT_FALSE(Line->Accept());
  EXPECT_EQ(U8(Line->StatusText()), "Wybierz pozycję z kartoteki.");
  ASSERT_TRUE(Line->SetProduct(FT1, QString()));
  EXPECT_EQ(Line->PriceEdit()->Value(), C("10"));
  ASSERT_TRUE(Line->SetUnit(QStringLiteral("karton")));
  EXPECT_EQ(Line->PriceEdit()->Value(), C("120"));
  EXPECT_TRUE(Line->InfoLabel()->text().contains(QStringLiteral(" 1 karton = 12 szt.")))
      << U8(Line->InfoLabel()->text());
  ASSERT_TRUE(Line->Accept());
  EXPECT_EQ(U8(Line->Line().LineUnit), "karton");
  EXPECT_EQ(Line->Line().Factor, C("12"));
  EXPECT_EQ(Line->Line().Price, C("120"));

  auto Supplier = LineWindow(sokSupplier);
  ASSERT_TRUE(Supplier->SetProduct(FT1, QStringLiteral("karton")));
  EXPECT_EQ(Supplier->PriceEdit()->Value(), C("30"));

  // Another item re-proposes the price; the same one keeps what was typed.
  TProduct Picked;
  FRepository->FindProduct(FT2, Picked);
  // On a supplier order the picker's filter leaves services out. Picking T2 proposes its price of
  // 4, while picking the same item again keeps the typed 3.5.
  Supplier->SetPicker([&](const TProductFilter& AFilter, TProduct& AProduct) {
    EXPECT_FALSE(AFilter.Kinds.Contains(pkService));
    AProduct = Picked;
    return true;
  });
  ASSERT_TRUE(Supplier->PickProduct());
  EXPECT_EQ(Supplier->PriceEdit()->Value(), C("4"));
  Supplier->PriceEdit()->SetValue(C("3.5"));
  ASSERT_TRUE(Supplier->PickProduct());
  EXPECT_EQ(Supplier->PriceEdit()->Value(), C("3.5"));
  EXPECT_FALSE(Supplier->UnitCombo()->isVisibleTo(Supplier.get()));
}

TEST_F(StockOrderForm, TheLineEditorShowsStockReservationsAndTheShortage) {
  // Stock is 8, another customer order reserves 3, so 5 are available, and a supplier order brings
  // 20. Ordering 10 at 10,00 gives a value of 100,00 and a shortage note, yet Accept still
  // succeeds.
  Receive({{FT1, "8"}});
  Saved(sokCustomer, {{FT1, "3"}}, QStringLiteral("Inny"));
  Saved(sokSupplier, {{FT1, "20"}}, QStringLiteral("Dostawca"));
  auto Line = LineWindow(sokCustomer);
  ASSERT_TRUE(Line->SetProduct(FT1, QString()));
  // selectAll makes the typed "10" replace the proposed quantity instead of being appended to it.
  Line->QuantityEdit()->selectAll();
  QTest::keyClicks(Line->QuantityEdit(), QStringLiteral("10"));
  EXPECT_EQ(U8(Line->InfoLabel()->text()),
            "Stan: 8 szt., zarezerwowane w innych zamówieniach: 3, dostępne: 5, zamówione u dostawców: 20. Wartość "
            "pozycji: 100,00 zł. Dostępnego towaru jest mniej niż zamówiono - zamówienie zarezerwuje brakujący towar "
            "(uzupełnij stan albo zamów u dostawcy).");
  EXPECT_TRUE(Line->Accept());
  EXPECT_EQ(Line->Line().Quantity, C("10"));

  auto Service = LineWindow(sokCustomer);
  ASSERT_TRUE(Service->SetProduct(FService, QString()));
  Service->PriceEdit()->SetValue(C("50"));
  EXPECT_EQ(U8(Service->InfoLabel()->text()),
            "Usługa - bez rezerwacji i wydania; rozlicza ją faktura. Wartość pozycji: 50,00 zł.");
}

// On a stored line with 5 issued, the item can no longer be changed, and a quantity of 4 is
// refused with focus sent back to the quantity edit.
TEST_F(StockOrderForm, TheLineEditorKeepsARealisedQuantity) {
  Receive({{FT1, "100"}});
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}});
  Issue(Order, FT1, "5");
  const TStockOrderLine Stored = Read(Order.Id).Lines[0];
  auto Line = LineWindow(sokCustomer, Stored, Order.Id);
  EXPECT_EQ(U8(Line->TitleText()->text()), "Pozycja 1");
  EXPECT_FALSE(Line->PickButton()->isEnabled());
  EXPECT_TRUE(Line->InfoLabel()->text().contains(QString::fromUtf8(" Zrealizowano: 5 szt. - ilość nie mniejsza.")))
      << U8(Line->InfoLabel()->text());
  Line->QuantityEdit()->SetValue(C("4"));
  EXPECT_FALSE(Line->Accept());
  EXPECT_EQ(U8(Line->StatusText()), "Ilość nie może być mniejsza niż zrealizowana (5 szt.).");
  EXPECT_EQ(Line->focusWidget(), Line->QuantityEdit());
}

TEST_F(StockOrderForm, DrawnForALook) {
  // Runs only when PngFolder is set, as the skip message says; it draws the order window at three
  // sizes and a line editor in cartons.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  Receive({{FT1, "100"}});
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}, {FT2, "4"}}, QStringLiteral("Hurtownia Beta Sp. z o.o."));
  Issue(Order, FT1, "4");
  auto Form = Window(Read(Order.Id));
  Form->resize(980, 600);
  Draw(*Form, QStringLiteral("order"));
  Form->resize(1100, 620);
  Draw(*Form, QStringLiteral("order-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("order-800"));
  auto Line = LineWindow(sokCustomer, Read(Order.Id).Lines[0], Order.Id);
  Line->SetUnit(QStringLiteral("karton"));
  Draw(*Line, QStringLiteral("order-line"));
}
