/*
 * Tests the window that lists stock orders, using orders stored through the shared fixture. It
 * checks which commands each order state and each access right enables, and how the period and the
 * filters follow a newly saved or cancelled order. It also covers refusing to delete an order a
 * document points to, issuing through the realisation dialog, and proposing supplier orders for
 * goods below their minimum. Printing through the preview, building the window from the window
 * table, and optional screenshots are covered too. Window() points the confirm and print hooks at
 * recorders, while each test replaces the modal responder when it expects a dialog.
 */
#include "stock_ui/uStockOrdersForm.h"

#include "stock_ui/uStockOrderForm.h"
#include "stock_ui/uStockWindowsRegister.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "uStockOrderUiTest.h"

#include <QPrintPreviewWidget>
#include <QPushButton>

namespace {

class StockOrders : public TStockOrderUiTest {
protected:
  // Every test window gets the working day Day and, unless a test narrows it, full stock access;
  // show() makes isVisibleTo and focus behave as on screen.
  std::unique_ptr<TfrmStockOrders> Window(const TProductAccess& AAccess = FullStockAccess) {
    auto Form = std::make_unique<TfrmStockOrders>(nullptr, FOrders.get(), Alfa, AAccess, Day);
    // The comma operator records the question and then answers yes, so every confirmation goes
    // ahead.
    Form->SetConfirm([this](const QString& AQuestion) { return Questions << AQuestion, true; });
    // Printouts are collected instead of printed; ThePrintoutGoesThroughThePreview builds its own
    // window without this hook.
    Form->SetPrintProc([this](const TPrintDocument& APrint) { Printed.append(APrint); });
    Form->show();
    return Form;
  }

  // The enabled state of Otwórz, Wydanie, Anuluj / przywróć and Usuń as "1" and "0".
  static std::string Commands(const TfrmStockOrders& AForm) {
    // For example "1110" means Open, Issue and Cancel / restore are enabled and Delete is not.
    std::string Result;
    for (QPushButton* Button : {AForm.OpenButton(), AForm.IssueButton(), AForm.CancelButton(), AForm.DeleteButton()})
      Result += Button->isEnabled() ? '1' : '0';
    return Result;
  }

  static QString Cell(const TfrmStockOrders& AForm, int AColumn) {
    const int Row = FocusedGridRow(AForm.View());
    // The column is found by its position in the view and read on the focused row; with no focused
    // row the result is empty.
    return Row < 0 ? QString() : AForm.View()->ColumnAtPosition(AColumn)->DisplayText(Row);
  }

  // T1 and T2 below their minimum of 10; T1 last received from "Hurtownia", T2 never received.
  void BelowMinimum() {
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET stan_minimalny = 10 WHERE id IN (%1, %2)").arg(FT1).arg(FT2));
  const int32_t Pz = FRows->AddDocument(FAlfa, 3, QDate(2025, 2, 1));
  FRows->AddLine(Pz, FT1, C("1"), C("2.5"));
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET kontrahent_nazwa = 'Hurtownia' WHERE id = %1").arg(Pz));
  FRepository->RebuildFifo({FT1});
  }

  QStringList Questions;
  QList<TPrintDocument> Printed;
};

} // namespace

TEST_F(StockOrders, CommandsFollowTheStateOfTheFocusedOrder) {
  // 100 T1 in stock, so every issue below can be served in full.
  Receive({{FT1, "100"}});
  const TStockOrder Fresh = Saved(sokCustomer, {{FT1, "10"}});
  const TStockOrder Partial = Saved(sokCustomer, {{FT1, "10"}});
  // 4 of 10 issued leaves Partial part-realised; Done is issued in full (3 of 3).
  Issue(Partial, FT1, "4");
  const TStockOrder Done = Saved(sokCustomer, {{FT1, "3"}});
  Issue(Done, FT1, "3");
  const TStockOrder Cancelled = Saved(sokCustomer, {{FT1, "2"}});
  FOrders->SetCancelled(Cancelled.Id, true, QStringLiteral("Anna"));
  const TStockOrder Supplier = Saved(sokSupplier, {{FT1, "2"}}, QStringLiteral("Dostawca"));

  auto Form = Window();
  // The default state filter shows open orders only: Fresh, Partial and Supplier, 3 rows; Done and
  // Cancelled are hidden.
  EXPECT_EQ(Form->Items().size(), 3); // open orders only
  Form->StateCombo()->setCurrentIndex(TfrmStockOrders::stateAll);
  ASSERT_EQ(Form->Items().size(), 5);
  // With no invoicing hook set the invoice button stays hidden and InvoiceOrder does nothing.
  EXPECT_FALSE(Form->InvoiceButton()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->InvoiceOrder());
  const struct {
    int32_t Id;
    const char* State;
    const char* Commands;
  } Cases[] = {
      {Fresh.Id, "nowe", "1111"},
      {Partial.Id, "częściowo zrealizowane", "1110"},
      {Done.Id, "zrealizowane", "1000"},
      {Cancelled.Id, "anulowane", "1011"},
      {Supplier.Id, "nowe", "1011"},
  };
  for (const auto& Case : Cases) {
    ASSERT_TRUE(Form->SelectOrder(Case.Id)) << Case.State;
    EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colState)), Case.State);
    EXPECT_EQ(Commands(*Form), Case.Commands) << Case.State;
  }
  // The net value sums quantity × 5 over all five orders: 50 + 50 + 15 + 10 + 10 = 135,00 zł.
  EXPECT_EQ(U8(Form->SummaryLabel()->text()), "Zamówień: 5, wartość netto: 135,00 zł. Pozycji do realizacji: 3.");
  // The open-lines view holds 3 lines, the number the summary reports for lines still to realise.
  EXPECT_EQ(GridRowCount(Form->OpenLinesView()), 3);

  // A host's invoicing shows "Faktura..." for open customer orders.
  Form->SetInvoicing([](const TStockOrder&, const TStockSourceItems&, QString&) { return false; });
  EXPECT_TRUE(Form->InvoiceButton()->isVisibleTo(Form.get()));
  ASSERT_TRUE(Form->SelectOrder(Fresh.Id));
  EXPECT_TRUE(Form->InvoiceButton()->isEnabled());
  ASSERT_TRUE(Form->SelectOrder(Done.Id));
  // A realised order can't be invoiced.
  EXPECT_FALSE(Form->InvoiceButton()->isEnabled());
}

TEST_F(StockOrders, ViewRightOnlyOpensReadOnlyPrintsAndRefreshes) {
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}});
  auto Form = Window(StockAccess({upView}));
  // With only the view right, no command that changes data is enabled.
  for (QPushButton* Button : {Form->CustomerButton(), Form->SupplierButton(), Form->IssueButton(), Form->CancelButton(),
                              Form->DeleteButton(), Form->ProposeButton()})
    EXPECT_FALSE(Button->isEnabled()) << U8(Button->text());
  for (QPushButton* Button : {Form->OpenButton(), Form->PrintButton(), Form->RefreshButton()})
    EXPECT_TRUE(Button->isEnabled()) << U8(Button->text());
  // Calling the actions directly is refused as well: nothing is added, no proposal is made and
  // nothing is cancelled or deleted.
  EXPECT_FALSE(Form->AddCustomerOrder());
  EXPECT_EQ(Form->ProposeSupplierOrders(), 0);
  EXPECT_FALSE(Form->ToggleCancelled());
  EXPECT_FALSE(Form->DeleteOrder());

  QStringList Seen;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    if (auto* Editor = qobject_cast<TfrmStockOrder*>(&ADialog)) {
      // In view mode the editor is read-only and its save button reads "Zamknij".
      Seen << (Editor->CanEdit() ? QStringLiteral("edit") : QStringLiteral("view")) << Editor->SaveButton()->text();
      return int(TfrmStockOrder::mrClose);
    }
    Unexpected << ADialog.windowTitle();
    return int(mrCancel);
  });
  // Closing the editor without saving makes OpenOrder return false.
  EXPECT_FALSE(Form->OpenOrder());
  EXPECT_EQ(Text(Seen), "view\nZamknij");
  EXPECT_TRUE(Form->PrintOrder());
  ASSERT_EQ(Printed.size(), 1);
  // The printout has to carry the order number ZK 1/2025.
  EXPECT_TRUE(PdfText(Printed[0], FFolder).contains(QStringLiteral("ZK 1/2025")));
  Form->RefreshButton()->click();
  // After a refresh the order can still be found and focused.
  EXPECT_TRUE(Form->SelectOrder(Order.Id));
}

TEST_F(StockOrders, NewOrderOfAnotherYearWidensThePeriodAndTheFilters) {
  auto Form = Window();
  Form->KindCombo()->setCurrentIndex(TfrmStockOrders::kindSupplier);
  // Supplier orders in the realised state: none exist, so the summary shows its hint text and no
  // command is enabled.
  Form->StateCombo()->setCurrentIndex(TfrmStockOrders::stateRealized);
  EXPECT_EQ(U8(Form->SummaryLabel()->text()),
            "Brak zamówień w wybranym okresie i stanie. Zamówienie od klienta rezerwuje towar (stan dostępny = stan - "
            "rezerwacje); zamówienie do dostawcy realizuje przyjęcie z faktury zakupu tego dostawcy.");
  EXPECT_EQ(Commands(*Form), "0000");
  Form->SetEditor([this](TStockOrder& AOrder) {
    // A new customer order starts on the working day; the editor moves it to 30 November 2024
    // before saving.
    EXPECT_EQ(AOrder.Date, Day);
    EXPECT_EQ(AOrder.Kind, sokCustomer);
    AOrder.Date = QDate(2024, 11, 30);
    AOrder.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
    AOrder.Lines.append(InitStockOrderLine(FT1, C("1"), C("5"), QString(), Currency()));
    FOrders->SaveOrder(AOrder, QStringLiteral("Anna"));
    return true;
  });
  ASSERT_TRUE(Form->AddCustomerOrder());
  const TAppDateRange Range = Form->DateFilter()->Range();
  // Because the saved order falls outside the current period, the range widens to its whole year
  // (2024-01-01 to 2024-12-31). Both filters go back to "all" so the order is visible and focused.
  EXPECT_EQ(Range.DateFrom, QDate(2024, 1, 1));
  EXPECT_EQ(Range.DateTo, QDate(2024, 12, 31));
  EXPECT_EQ(Form->KindCombo()->currentIndex(), TfrmStockOrders::kindAll);
  EXPECT_EQ(Form->StateCombo()->currentIndex(), TfrmStockOrders::stateAll);
  // Numbering restarts per year: this is the first order of 2024.
  EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colNumber)), "ZK 1/2024");
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano zamówienie ZK 1/2024.");
  EXPECT_FALSE(Form->StatusIsError());
}

TEST_F(StockOrders, CancellingUnderOpenOrdersShowsEveryStateAndKeepsTheOrder) {
  Saved(sokCustomer, {{FT1, "1"}});
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "2"}});
  auto Form = Window();
  ASSERT_TRUE(Form->SelectOrder(Order.Id));
  // Cancelling an order while only open orders are listed would hide it, so the state filter
  // switches to "all" and the order stays focused.
  ASSERT_TRUE(Form->ToggleCancelled());
  EXPECT_EQ(Form->StateCombo()->currentIndex(), TfrmStockOrders::stateAll);
  EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colNumber)), "ZK 2/2025");
  EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colState)), "anulowane");
  EXPECT_EQ(U8(Form->StatusText()), "Anulowano zamówienie ZK 2/2025 - bez rezerwacji i realizacji.");
  // A second toggle restores the order, which shows as "nowe" again.
  ASSERT_TRUE(Form->ToggleCancelled());
  EXPECT_EQ(U8(Form->StatusText()), "Przywrócono zamówienie ZK 2/2025.");
  EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colState)), "nowe");
}

TEST_F(StockOrders, DeletingAnOrderADocumentPointsToIsRefused) {
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "2"}});
  // A WZ (kind 4) is linked to the order by setting its id_zamowienie directly.
  const int32_t Wz = FRows->AddDocument(FAlfa, 4, Day);
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET id_zamowienie = %1 WHERE id = %2").arg(Order.Id).arg(Wz));
  auto Form = Window();
  ASSERT_TRUE(Form->SelectOrder(Order.Id));
  // The button is still enabled; the refusal only comes after the confirmation, once the linked
  // document is found.
  EXPECT_TRUE(Form->DeleteButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteOrder());
  // The question names the number, the party and the number of lines.
  EXPECT_EQ(Text(Questions), "Usunąć zamówienie ZK 1/2025 (Klient, pozycji: 1)?");
  EXPECT_EQ(U8(Form->StatusText()), "Do zamówienia ZK 1/2025 są wydania (WZ) - zamiast usuwać, anuluj je.");
  EXPECT_TRUE(Form->StatusIsError());
  // The refused order stays in the list.
  EXPECT_EQ(Form->Items().size(), 1);

  // With the link removed the same order can be deleted.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET id_zamowienie = NULL WHERE id = %1").arg(Wz));
  EXPECT_TRUE(Form->DeleteOrder());
  EXPECT_EQ(U8(Form->StatusText()), "Usunięto zamówienie ZK 1/2025.");
  EXPECT_TRUE(Form->Items().isEmpty());
}

// The issue through the default realisation window: the proposal taken as it stands.
TEST_F(StockOrders, IssueSavesAWzAndTheOrderIsPartlyRealised) {
  // 6 T1 and 10 T2 on hand against an order of 10 T1, 3 T2 and 1 service.
  Receive({{FT1, "6"}, {FT2, "10"}});
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}, {FT2, "3"}, {FService, "1"}});
  auto Form = Window();
  ASSERT_TRUE(Form->SelectOrder(Order.Id));
  QStringList Seen;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto* Realize = qobject_cast<TfrmStockOrderRealize*>(&ADialog);
    if (!Realize) return Unexpected << ADialog.windowTitle(), int(mrCancel);
    // "Pozycji do realizacji: 2" counts the T1 and T2 lines; the service line of the order is not
    // among them.
    Seen << Realize->TitleText()->text() << Realize->SubtitleText()->text() << Realize->InfoLabel()->text();
    // Row 1 (T2) is unticked, so only T1 goes on the WZ; the status then reports one line.
    EXPECT_TRUE(Realize->SetSelected(1, false));
    Realize->DateEdit()->SetDate(Day);
    Realize->OkButton()->click();
    // The dialog's own result after the OK click is passed back, so the window saves the issue.
    return Realize->ModalResult();
  });
  ASSERT_TRUE(Form->IssueOrder());
  EXPECT_EQ(Text(Seen), "Wydanie (WZ) z zamówienia\nZK 1/2025 - Klient\nPozycji do realizacji: 2, zaznaczonych: 2.");
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano wydanie WZ 1/2025 do zamówienia ZK 1/2025 (pozycji: 1).");
  EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colState)), "częściowo zrealizowane");
  // Only the 6 in stock were issued of the 10 ordered, so the order is part-realised with 6
  // realised on the first line.
  EXPECT_EQ(Read(Order.Id).Lines[0].Realized, C("6"));

  // Cancelling the realisation window saves nothing.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  EXPECT_FALSE(Form->IssueOrder());
  // Still just the one WZ from the first issue.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE rodzaj = 4")), 1);
}

TEST_F(StockOrders, ProposalsOpenInTurnAndTheSavedOnesComeIntoView) {
  BelowMinimum();
  const TStockOrder Earlier = Saved(sokCustomer, {{FT2, "1"}});
  auto Form = Window();
  ASSERT_TRUE(Form->SelectOrder(Earlier.Id));

  QStringList Parties;
  int Calls = 0;
  // The editor is called once per proposal; only the first call gives an empty party a name and
  // saves.
  Form->SetEditor([&](TStockOrder& AOrder) {
    Parties << AOrder.Party.Name;
    if (++Calls != 1) return false;
    if (AOrder.Party.Name.isEmpty()) AOrder.Party = TStockParty::Make(0, QStringLiteral("Nowy dostawca"), QString());
    FOrders->SaveOrder(AOrder, QStringLiteral("Anna"));
    return true;
  });
  // Two proposals, T1 to Hurtownia and T2 with no party; one is saved, and focus moves from the
  // earlier order to the new ZD 1/2025.
  EXPECT_EQ(Form->ProposeSupplierOrders(), 1);
  EXPECT_EQ(Parties.size(), 2);
  EXPECT_EQ(U8(Form->StatusText()), "Zamówień do dostawców z braków: zapisano 1 z 2.");
  EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colNumber)), "ZD 1/2025");

  ASSERT_TRUE(Form->SelectOrder(Earlier.Id));
  Form->SetEditor([](TStockOrder&) { return false; });
  // Only one proposal remains, since the saved supplier order counts as ordered; declining it
  // saves nothing and keeps the focus on ZK 1/2025.
  EXPECT_EQ(Form->ProposeSupplierOrders(), 0);
  EXPECT_EQ(U8(Form->StatusText()), "Zamówień do dostawców z braków: zapisano 0 z 1.");
  EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colNumber)), "ZK 1/2025");

  // With every minimum at 0 nothing is proposed, and the status is informative, not an error.
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET stan_minimalny = 0"));
  EXPECT_EQ(Form->ProposeSupplierOrders(), 0);
  EXPECT_EQ(U8(Form->StatusText()), "Brak towarów poniżej stanu minimalnego (stan - rezerwacje + zamówione u dostawców).");
  EXPECT_FALSE(Form->StatusIsError());
}

TEST_F(StockOrders, CancellingBothProposalsSavesNoneAndKeepsTheFocus) {
  BelowMinimum();
  const TStockOrder Earlier = Saved(sokCustomer, {{FT2, "1"}});
  Saved(sokCustomer, {{FT1, "1"}});
  auto Form = Window();
  ASSERT_TRUE(Form->SelectOrder(Earlier.Id));

  QStringList Parties;
  Form->SetEditor([&](TStockOrder& AOrder) {
    Parties << AOrder.Party.Name;
    return false;
  });
  // Both proposals are declined: the first goes to Hurtownia and the second has an empty party
  // name.
  EXPECT_EQ(Form->ProposeSupplierOrders(), 0);
  EXPECT_EQ(Parties, QStringList({QStringLiteral("Hurtownia"), QString()}));
  EXPECT_EQ(U8(Form->StatusText()), "Zamówień do dostawców z braków: zapisano 0 z 2.");
  // Declining everything keeps the order that had focus before.
  EXPECT_EQ(U8(Cell(*Form, TfrmStockOrders::colNumber)), "ZK 1/2025");
  // Only the two customer orders are stored; no supplier order was added.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM zamowienie")), 2);
}

TEST_F(StockOrders, ThePrintoutGoesThroughThePreview) {
  const TStockOrder Order = Saved(sokCustomer, {{FT1, "10"}});
  // Built without Window(), so no print hook is set and PrintOrder opens the preview dialog,
  // answered by the responder below.
  auto Form = std::make_unique<TfrmStockOrders>(nullptr, FOrders.get(), Alfa, FullStockAccess, Day);
  int Pages = 0;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    if (auto* Preview = ADialog.findChild<QPrintPreviewWidget*>()) {
      // The dialog is sized and shown before updatePreview so pageCount reflects laid-out pages.
      ADialog.resize(900, 1000);
      ADialog.show();
      Preview->updatePreview();
      Pages = Preview->pageCount();
      if (!PngFolder().isEmpty()) {
        QDir().mkpath(PngFolder());
        QApplication::processEvents();
        ADialog.grab().save(PngFolder() + QStringLiteral("/order-preview.png"));
      }
    } else {
      Unexpected << ADialog.windowTitle();
    }
    return int(mrCancel);
  });
  ASSERT_TRUE(Form->SelectOrder(Order.Id));
  EXPECT_TRUE(Form->PrintOrder());
  // A one-line order fits on a single page.
  EXPECT_EQ(Pages, 1);
}

TEST_F(StockOrders, TheWindowTableBuildsTheWindowWithTheHostsHooks) {
  TStockWindows Windows;
  // The table is filled with the stock windows, and the session gives it the repository, the
  // company and an admin user.
  RegisterStockWindows(Windows);
  TUser Admin;
  Admin.Id = 1;
  Admin.Login = QStringLiteral("Admin");
  Admin.IsAdmin = true;
  Windows.SetSession(FRepository.get(), Alfa, Admin);
  ASSERT_TRUE(Windows.HasCreateForm(QStringLiteral("stock_orders")));
  std::unique_ptr<QWidget> Plain(Windows.CreateWindow(QStringLiteral("stock_orders")));
  auto* Orders = qobject_cast<TfrmStockOrders*>(Plain.get());
  ASSERT_NE(Orders, nullptr);
  // Without host hooks the window has no party list and hides the invoice button.
  EXPECT_FALSE(Orders->Parties());
  EXPECT_FALSE(Orders->InvoiceButton()->isVisibleTo(Orders));
  Windows.SetParties([] { return QList<TStockParty>{TStockParty::Make(5, QStringLiteral("Gamma"), QString())}; });
  Windows.SetOrderInvoicing([](const TStockOrder&, const TStockSourceItems&, QString&) { return false; });
  // The hooks set afterwards reach only windows created later; the upper-case name finds the same
  // window here.
  std::unique_ptr<QWidget> Hosted(Windows.CreateWindow(QStringLiteral("STOCK_ORDERS")));
  Orders = qobject_cast<TfrmStockOrders*>(Hosted.get());
  ASSERT_NE(Orders, nullptr);
  EXPECT_TRUE(Orders->Parties());
  EXPECT_TRUE(Orders->InvoiceButton()->isVisibleTo(Orders));
}

TEST_F(StockOrders, DrawnForALook) {
  // Only runs when a folder for the pictures is given.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  Receive({{FT1, "100"}, {FT2, "5"}});
  const TStockOrder Partial = Saved(sokCustomer, {{FT1, "10"}, {FT2, "3"}}, QStringLiteral("Hurtownia Beta Sp. z o.o."));
  Issue(Partial, FT1, "4");
  Saved(sokSupplier, {{FT2, "30"}}, QStringLiteral("Dostawca Gamma"));
  Saved(sokCustomer, {{FT1, "2"}, {FService, "1"}});
  auto Form = Window();
  Form->resize(1100, 620);
  Draw(*Form, QStringLiteral("orders-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("orders-800"));
  // The realisation window for issuing from the part-realised order is built directly and drawn at
  // its own size and then at two fixed sizes.
  TfrmStockOrderRealize Realize(nullptr, Read(Partial.Id), ormIssue, FOrders.get(), Day);
  Realize.show();
  Draw(Realize, QStringLiteral("order-realize"));
  Realize.resize(1100, 560);
  Draw(Realize, QStringLiteral("order-realize-1100"));
  Realize.resize(800, 480);
  Draw(Realize, QStringLiteral("order-realize-800"));
}
