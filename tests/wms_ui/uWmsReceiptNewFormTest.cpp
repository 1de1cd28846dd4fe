// The new receipt task window over the WMS world: the kinds offered, the lists of supplier orders and of
// a host's purchase invoices with their remarks, and the request it hands to the task repository.
#include "uWmsTaskWindowsTest.h"

#include "stock/uStockOrderRepository.h"
#include "ui/uAppComboBox.h"
#include "wms_ui/uWmsPickingNewForm.h"
#include "wms_ui/uWmsReceiptNewForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Item texts of the combo, in index order.
QStringList Items(const QComboBox* ACombo) {
  QStringList items;
  for (int i = 0; i < ACombo->count(); ++i) items << ACombo->itemText(i);
  return items;
}

} // namespace

class WmsReceiptNew : public TWmsTaskWindowsTest {
protected:
  std::unique_ptr<TfrmWmsReceiptNew> Form(TStockPurchaseSourcePtr ASource = nullptr, int32_t AWarehouse = 0,
                                          const TWmsAccess& AAccess = TTestWmsWorld::FullAccess()) {
    // The fixed date decides which month of invoices is asked for: 2026-03-01 to 2026-03-31 in the
    // last test.
    auto form = std::make_unique<TfrmWmsReceiptNew>(nullptr, W->Tasks.get(), W->Firm, AAccess, std::move(ASource),
                                                    AWarehouse, QDate(2026, 3, 4));
    form->show();
    return form;
  }
};

TEST_F(WmsReceiptNew, OffersTheKindsWithTheirPanelsAndInfoTexts) {
  // Once to check the type thrown, once more for its message.
  EXPECT_THROW(TfrmWmsReceiptNew(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), nullptr, 0, QDate()),
               EArgumentNilException);
  try {
    TfrmWmsReceiptNew(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), nullptr, 0, QDate());
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), U("Przyjęcie WMS wymaga repozytorium zadań."));
  }
  const QStringList three{U("Zamówienie do dostawcy (ZD)"), U("Dostawa bez dokumentu (PZ z dostawy)"),
                          U("Bez dostawcy (przychód wewnętrzny PW)")};
  auto source = std::make_shared<TFakePurchaseSource>();
  struct TCase {
    TStockPurchaseSourcePtr Source;
    int32_t Warehouse;
    QStringList Items;
  };
  // The purchase invoice kind is offered, second in the list, only with a purchase source and
  // warehouse 0; with another warehouse only the three kinds remain.
  const TCase cases[] = {{nullptr, 0, three},
                         {source, W->Second, three},
                         {source, 0, {three[0], U("Faktura zakupu"), three[1], three[2]}}};
  for (const TCase& c : cases) {
    auto form = Form(c.Source, c.Warehouse);
    EXPECT_EQ(Items(form->SourceCombo()), c.Items);
    EXPECT_EQ(form->TitleText()->text(), U("Nowe przyjęcie WMS"));
    EXPECT_EQ(form->SubtitleText()->text(), U("Hurtownia Alfa (NIP 123-456-32-18)"));
    // Whatever is offered, the window starts on the supplier order.
    EXPECT_EQ(form->SourceKind(), wrsSupplierOrder);
    for (int i = 0; i < form->SourceCombo()->count(); ++i) {
      form->SourceCombo()->setCurrentIndex(i);
      // Kinds maps each combo index to its kind, since the index of a kind depends on what is
      // offered.
      const TWmsReceiptSourceKind kind = form->Kinds()[i];
      EXPECT_EQ(form->SourceKind(), kind);
      // The date panel shows only for invoices, the list for orders and invoices, and the party
      // fields only for a delivery.
      EXPECT_EQ(Shown(form->DatesPanel()), kind == wrsPurchaseInvoice);
      EXPECT_EQ(Shown(form->ListPanel()), kind == wrsSupplierOrder || kind == wrsPurchaseInvoice);
      EXPECT_EQ(Shown(form->PartyGroup()), kind == wrsDelivery);
      const QString info = form->InfoLabel()->text();
      switch (kind) {
      case wrsSupplierOrder: EXPECT_TRUE(info.startsWith(U("Przyjęcie towarów zamówienia do dostawcy: "))); break;
      case wrsPurchaseInvoice: EXPECT_TRUE(info.startsWith(U("Przyjęcie towarów z faktury zakupu "))); break;
      case wrsDelivery: EXPECT_TRUE(info.startsWith(U("Dostawa bez dokumentu: magazynier skanuje"))); break;
      case wrsInternal: EXPECT_EQ(info, U("Przychód bez dostawcy (np. zwrot z produkcji, znaleziony towar): po "
                                          "zakończeniu - PW i zadanie rozlokowania.")); break;
      }
    }
    // SelectSource chooses by kind, not by index.
    form->SelectSource(wrsInternal);
    EXPECT_EQ(form->SourceKind(), wrsInternal);
  }
}

TEST_F(WmsReceiptNew, RefusesWithoutTheAddRight) {
  auto form = Form(nullptr, 0, TTestWmsWorld::ViewOnlyAccess());
  const QString text = U("Zadania wymagają prawa „Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”.");
  EXPECT_EQ(form->StatusText(), text);
  EXPECT_FALSE(form->StatusIsError());
  // The button stays on without the right; CreateTask makes the refusal.
  EXPECT_TRUE(form->CreateButton()->isEnabled());
  EXPECT_FALSE(form->CreateTask());
  EXPECT_EQ(form->StatusText(), text);
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie")), 0);
}

TEST_F(WmsReceiptNew, ListsOpenSupplierOrdersWithTheirRemainingGoods) {
  // The order store takes no services into a supplier order; an older row may hold one.
  const int32_t services = W->Order(sokSupplier, {{W->Water, "2"}});
  W->Connection->ExecSQL(QStringLiteral("UPDATE zamowienie_pozycja SET id_towar = %1 WHERE id_zamowienie = %2")
                             .arg(W->Transport)
                             .arg(services));
  TStockOrder order;
  ASSERT_TRUE(W->Tasks->Orders().FindOrder(W->SupplierOrder, order));
  // The party reference set here appears in the order's notes cell.
  order.PartyReference = QStringLiteral("ZAM/77");
  W->Tasks->Orders().SaveOrder(order, QStringLiteral("test"));
  // Cancelled below, so it is not listed.
  const int32_t done = W->Order(sokSupplier, {{W->Bread, "1"}});
  TStockOrder cancelled;
  ASSERT_TRUE(W->Tasks->Orders().FindOrder(done, cancelled));
  W->Tasks->Orders().SetCancelled(done, true, QStringLiteral("test"));

  auto form = Form();
  // Two rows remain: the world's order and the services one.
  ASSERT_EQ(form->Orders().size(), 2);
  EXPECT_EQ(form->Orders()[0].Id, W->SupplierOrder);
  EXPECT_EQ(form->Orders()[1].Id, services);
  TAppGridView* view = form->View();
  EXPECT_EQ(GridValue(view, 0, TfrmWmsReceiptNew::colNo).toInt(), 1);
  EXPECT_EQ(GridValue(view, 0, TfrmWmsReceiptNew::colSupplier).toString(), QStringLiteral("Dostawca"));
  EXPECT_EQ(GridValue(view, 0, TfrmWmsReceiptNew::colLines).toInt(), 2);
  EXPECT_EQ(AppGridCurrency(GridValue(view, 0, TfrmWmsReceiptNew::colQuantity)), C("34"));
  EXPECT_EQ(GridValue(view, 0, TfrmWmsReceiptNew::colNotes).toString(), QStringLiteral("ZAM/77"));
  // The order whose only line is a service is listed with 0 lines and quantity 0.
  EXPECT_EQ(GridValue(view, 1, TfrmWmsReceiptNew::colLines).toInt(), 0);
  EXPECT_EQ(AppGridCurrency(GridValue(view, 1, TfrmWmsReceiptNew::colQuantity)), C("0"));
  // The first row is selected when the list loads.
  EXPECT_EQ(form->SelectedIndex(), 0);

  // An order in an open receipt says so and may still be received a second time.
  ASSERT_TRUE(form->CreateTask());
  const TWmsTask first = form->Task();
  EXPECT_EQ(first.Source, wtoSupplierOrder);
  // The list is reloaded to show the new task in the notes.
  form->LoadList();
  EXPECT_EQ(GridValue(view, 0, TfrmWmsReceiptNew::colNotes).toString(), U("w przyjęciu ") + WmsTaskNumber(first));
  // The same order may make a second receipt, with a new task id.
  ASSERT_TRUE(form->CreateTask());
  EXPECT_NE(form->Task().Id, first.Id);
  EXPECT_EQ(form->Task().SourceId, W->SupplierOrder);
}

TEST_F(WmsReceiptNew, BuildsTheRequestOfEachKind) {
  // A supplier order must be chosen.
  {
    auto form = Form();
    // Both the focused record and the current index are cleared, so nothing is selected.
    form->View()->FocusRecord(-1);
    form->View()->setCurrentIndex(QModelIndex());
    EXPECT_EQ(form->SelectedIndex(), -1);
    EXPECT_FALSE(form->CreateTask());
    EXPECT_EQ(form->StatusText(), U("Zaznacz zamówienie do dostawcy (ZD) na liście."));
    EXPECT_TRUE(form->StatusIsError());
  }
  struct TCase {
    TWmsReceiptSourceKind Kind;
    bool Urgent;
    TWmsTaskSource Source;
    int Priority;
  };
  // Urgent gives priority 1 and otherwise 2; only the supplier order kind gives the task a source.
  for (const TCase& c : {TCase{wrsSupplierOrder, true, wtoSupplierOrder, 1}, TCase{wrsDelivery, false, wtoNone, 2},
                         TCase{wrsInternal, true, wtoNone, 1}}) {
    auto form = Form();
    form->SelectSource(c.Kind);
    form->UrgentCheck()->setChecked(c.Urgent);
    // Every text field is typed with blanks around it; the task gets them trimmed.
    form->DeliveryNumberEdit()->setText(QStringLiteral("  WZ 5/03  "));
    form->DescriptionEdit()->setText(QStringLiteral(" rampa 2 "));
    form->DueDateEdit()->SetDate(QDate(2026, 3, 9));
    if (c.Kind == wrsDelivery) {
      // A blank name is refused for a delivery, and focus moves to the name field.
      form->PartyNameEdit()->setText(QStringLiteral("   "));
      EXPECT_FALSE(form->CreateTask());
      EXPECT_EQ(form->StatusText(), U("Podaj dostawcę przyjęcia z dostawy (PZ bez faktury)."));
      EXPECT_TRUE(form->StatusIsError());
      EXPECT_EQ(form->focusWidget(), form->PartyNameEdit());
      form->PartyNameEdit()->setText(QStringLiteral(" Hurt Sp. z o.o. "));
      form->PartyTaxIdEdit()->setText(QStringLiteral(" 5260250274 "));
    }
    ASSERT_TRUE(form->CreateTask()) << form->StatusText().toStdString();
    TWmsTask task;
    ASSERT_TRUE(W->Tasks->FindTask(form->Task().Id, task));
    EXPECT_EQ(task.Kind, wtkReceipt);
    EXPECT_EQ(task.Source, c.Source);
    EXPECT_EQ(task.Priority, c.Priority);
    EXPECT_EQ(task.DeliveryNumber, QStringLiteral("WZ 5/03"));
    EXPECT_EQ(task.Description, QStringLiteral("rampa 2"));
    EXPECT_EQ(task.DueDate.date(), QDate(2026, 3, 9));
    // The task's date comes from the world's clock, not from the date given to the form.
    EXPECT_EQ(task.Date.date(), TTestWmsWorld::Now().date());
    // No party for internal, the typed one for a delivery, and the supplier order's supplier
    // otherwise.
    EXPECT_EQ(task.Party.Name, c.Kind == wrsInternal ? QString() : c.Kind == wrsDelivery ? U("Hurt Sp. z o.o.")
                                                                                          : U("Dostawca"));
    if (c.Kind == wrsDelivery) {
      EXPECT_EQ(task.Party.TaxId, QStringLiteral("5260250274"));
    }
    if (c.Kind == wrsInternal) {
      EXPECT_EQ(task.SourceId, 0);
    }
  }
}

TEST_F(WmsReceiptNew, ExecuteClosesOnlyWithANewTaskAndKeepsTheInputAfterARefusal) {
  int shown = 0;
  // The first click is refused, which keeps the dialog open with the typed number; the second,
  // with a name, makes the task.
  OnWindow = [&](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmWmsReceiptNew&>(ADialog);
    ++shown;
    form.SelectSource(wrsDelivery);
    form.DeliveryNumberEdit()->setText(QStringLiteral("D-1"));
    form.CreateButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.StatusText(), U("Podaj dostawcę przyjęcia z dostawy (PZ bez faktury)."));
    EXPECT_EQ(form.DeliveryNumberEdit()->text(), QStringLiteral("D-1"));
    form.PartyNameEdit()->setText(QStringLiteral("Hurt"));
    form.CreateButton()->click();
    return form.ModalResult();
  };
  TWmsTask task;
  // The preset id must be replaced by the new task's.
  task.Id = 99;
  ASSERT_TRUE(TfrmWmsReceiptNew::Execute(W->Tasks.get(), W->Firm, TTestWmsWorld::FullAccess(), nullptr, 0, task,
                                         QDate()));
  EXPECT_EQ(shown, 1);
  EXPECT_NE(task.Id, 0);
  EXPECT_EQ(task.Party.Name, QStringLiteral("Hurt"));
  // Cancelling makes Execute return false and reset the passed task's Id to 0.
  OnWindow = [](QDialog&) { return int(mrCancel); };
  EXPECT_FALSE(TfrmWmsReceiptNew::Execute(W->Tasks.get(), W->Firm, TTestWmsWorld::FullAccess(), nullptr, 0, task,
                                          QDate()));
  EXPECT_EQ(task.Id, 0);
}

TEST_F(WmsReceiptNew, ListsTheHostsInvoicesWithTheirRemarksAndRefusals) {
  // Invoice 1: received into a PZ; 2: in an open receipt; 3: attached to a delivery PZ; 4: some lines
  // without goods; 5: no line with goods; 6: every line with goods.
  auto source = std::make_shared<TFakePurchaseSource>();
  // Adds an invoice with the given id whose lines, one per code, each hold 6 at 2.5 net.
  const auto invoice = [&](int32_t AId, std::initializer_list<QString> ACodes) {
    TStockPurchase purchase;
    purchase.Id = AId;
    purchase.Number = QStringLiteral("FZ %1/2026").arg(AId);
    purchase.Date = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    purchase.Supplier = QStringLiteral("Dostawca");
    purchase.SupplierTaxId = QStringLiteral("5260250274");
    int position = 0;
    for (const QString& code : ACodes) {
      TStockPurchaseLine line;
      line.Position = ++position;
      line.Code = code;
      line.Name = code;
      line.Quantity = C("6");
      line.NetPrice = C("2.5");
      purchase.Lines << line;
    }
    source->Purchases << purchase;
  };
  const QString milk = QStringLiteral("Mleko"), bread = QStringLiteral("Chleb");
  invoice(1, {milk});
  invoice(2, {milk, bread});
  invoice(3, {bread});
  invoice(4, {milk, QStringLiteral("OBCY-1"), QStringLiteral("OBCY-2")});
  invoice(5, {QStringLiteral("OBCY-3")});
  invoice(6, {milk, bread});
  // A received PZ for invoice 1 and a delivery PZ with invoice 3 attached, as the notes below
  // show.
  const int32_t received = InvoiceDocument(StockSourceValue(ssPurchaseInvoice), 1, 0);
  InvoiceDocument(StockSourceValue(ssDelivery), 0, 3);
  {
    // Makes the open receipt from invoice 2, row 1 of the list.
    auto seed = Form(source);
    seed->SelectSource(wrsPurchaseInvoice);
    seed->View()->FocusRecord(1);
    ASSERT_TRUE(seed->CreateTask()) << seed->StatusText().toStdString();
  }
  TStockDocument pz;
  ASSERT_TRUE(W->Products->FindDocument(received, pz));
  TStockDocument delivery;
  ASSERT_EQ(W->Products->GetDeliveryReceipts(W->FirmId, false, 3).size(), 1);
  delivery = W->Products->GetDeliveryReceipts(W->FirmId, false, 3).first();

  auto form = Form(source);
  form->SelectSource(wrsPurchaseInvoice);
  ASSERT_EQ(form->Purchases().size(), 6);
  // The source was asked for the whole month of the form's date.
  EXPECT_EQ(source->Asked, (QPair<QDate, QDate>(QDate(2026, 3, 1), QDate(2026, 3, 31))));
  TAppGridView* view = form->View();
  TWmsTaskFilter filter;
  OpenWmsTaskFilter(filter);
  // The only open task is the receipt from invoice 2.
  const QString open = WmsTaskNumber(W->Tasks->GetTasks(W->FirmId, filter).first());
  const QStringList notes{U("przyjęta: ") + StockDocumentNumber(pz), U("w przyjęciu ") + open,
                          U("dołączona do PZ z dostawy: ") + StockDocumentNumber(delivery), U("bez towaru: 2 poz."),
                          U("pozycje bez towarów z kartoteki"), QString()};
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(GridValue(view, row, TfrmWmsReceiptNew::colNotes).toString(), notes[row]) << row;
  // Invoice 4 lists three lines but quantity 6: only its line with goods counts, while invoice 6
  // counts both, 12.
  EXPECT_EQ(GridValue(view, 3, TfrmWmsReceiptNew::colLines).toInt(), 3);
  EXPECT_EQ(AppGridCurrency(GridValue(view, 3, TfrmWmsReceiptNew::colQuantity)), C("6"));
  EXPECT_EQ(AppGridCurrency(GridValue(view, 5, TfrmWmsReceiptNew::colQuantity)), C("12"));
  EXPECT_EQ(GridValue(view, 0, TfrmWmsReceiptNew::colTaxId).toString(), QStringLiteral("5260250274"));

  const QStringList refusals{
      U("Faktura FZ 1/2026 jest już przyjęta (") + StockDocumentNumber(pz) + U(")."),
      U("Faktura FZ 2/2026 jest w otwartym przyjęciu ") + open + U("."),
      U("Faktura FZ 3/2026 jest dołączona do PZ z dostawy ") + StockDocumentNumber(delivery) + U("."),
      QString(),
      U("Pozycje faktury FZ 5/2026 nie mają towarów z kartoteki - przypisz je w oknie „Przyjęcie z zakupu”.")};
  for (int row = 0; row < refusals.size(); ++row) {
    // Invoice 4 is not refused here although two of its lines lack goods.
    if (refusals[row].isEmpty()) continue;
    view->FocusRecord(row);
    EXPECT_FALSE(form->CreateTask());
    EXPECT_EQ(form->StatusText(), refusals[row]);
    EXPECT_TRUE(form->StatusIsError());
  }
  view->FocusRecord(5);
  // Invoice 6 has goods on every line and makes a receipt sourced from its id.
  ASSERT_TRUE(form->CreateTask()) << form->StatusText().toStdString();
  EXPECT_EQ(form->Task().Source, wtoPurchaseInvoice);
  EXPECT_EQ(form->Task().SourceId, 6);

  // A failing host: its reason, an empty list.
  source->Failure = QStringLiteral("serwer księgowy nie odpowiada");
  // A failing source gives an empty list and its reason as an error; creating then finds nothing
  // selected.
  form->LoadList();
  EXPECT_TRUE(form->Purchases().isEmpty());
  EXPECT_EQ(GridRowCount(view), 0);
  EXPECT_EQ(form->StatusText(), U("Nie można wczytać faktur zakupu: serwer księgowy nie odpowiada"));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_FALSE(form->CreateTask());
  EXPECT_EQ(form->StatusText(), U("Zaznacz fakturę zakupu na liście."));
}

// The two creating dialogs at their own size and at 800 x 480, light and dark (VARENTA_WMSUI_PNG).
TEST_F(WmsReceiptNew, DrawnForALook) {
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_WMSUI_PNG not set";
  W->Order(sokCustomer, {{W->Bread, "4"}});
  auto receipt = Form(std::make_shared<TFakePurchaseSource>());
  auto picking = std::make_unique<TfrmWmsPickingNew>(nullptr, W->Tasks.get(), W->Firm, TTestWmsWorld::FullAccess(), 0);
  picking->show();
  picking->SetChecked(0, true);
  // An invalid size keeps each window's own size and adds no file suffix.
  for (const QSize size : {QSize(), QSize(800, 480)}) {
    const QString suffix = size.isValid() ? QStringLiteral("-800") : QString();
    for (TWmsReceiptSourceKind kind : {wrsSupplierOrder, wrsDelivery}) {
      receipt->SelectSource(kind);
      if (size.isValid()) receipt->resize(size);
      QCoreApplication::processEvents();
      Draw(*receipt, QStringLiteral("wms-receipt-new-%1%2").arg(int(kind)).arg(suffix));
    }
    if (size.isValid()) picking->resize(size);
    QCoreApplication::processEvents();
    Draw(*picking, QStringLiteral("wms-picking-new%1").arg(suffix));
  }
}
