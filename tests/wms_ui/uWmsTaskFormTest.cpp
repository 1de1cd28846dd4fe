// The task execution window over the WMS world: every step through the real task service on a real
// SQLite file, the window's widgets driven offscreen.
#include "common/uFormat.h"
#include "stock_ui/uProductPickForm.h"
#include "uWmsWindowTest.h"
#include "ui/uAppGridColumns.h"
#include "ui/uPrintDocument.h"
#include "wms_ui/uWmsTaskForm.h"
#include "wms_tasks/uWmsTaskSchema.h"
#include "wms_ui/uWmsUi.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Fixture for the task window tests. Each test builds tasks from the world's orders and opens the
// window through Open. Open sends every printed document into Printed instead of to a printer, so
// the tests can inspect what would have been printed. Google Test creates a new fixture object for
// every test, so Printed starts empty each time.
class TWmsTaskFormTest : public TWmsWindowTest {
protected:
  // Start-up's check that lets a WMS warehouse take a delivery receipt, which finishing a receipt writes.
  void SetUp() override {
    // The base SetUp runs first so that the world exists before the delivery check is registered
    // on top of it.
    TWmsWindowTest::SetUp();
    RegisterWmsDeliveryCheck();
  }
  void TearDown() override {
    // This undoes SetUp in reverse order: the check is removed before the base tears the world
    // down.
    UnregisterWmsDeliveryCheck();
    TWmsWindowTest::TearDown();
  }

  // A put-away of Chleb into A-01-02 over a further receipt of it that lies in no location yet.
  TWmsTask PutAway(const char* AQuantity) {
    // The receipt of 5 puts stock into the warehouse without a location, and the put-away takes
    // from that stock. With "5" the put-away covers the whole receipt; with "1" four are left
    // outside any location.
    W->Receipt({{W->Bread, "5"}});
    // Each line gives a product, a quantity and two locations. Here the first location is 0, so
    // none is set, and A2 is the one the goods go into.
    return W->StoreTask(wtkPutAway, {{W->Bread, AQuantity, 0, W->A2}});
  }
  // The receipt of the world's ZD (Mleko 24, Chleb 10): "PRZ 1/2026".
  TWmsTask Receipt() {
    // Starts from the default request and ties it to the world's supplier order, so the receipt's
    // two lines and its number come from that order.
    TWmsReceiptRequest request = DefaultReceiptRequest();
    request.OrderId = W->SupplierOrder;
    return W->Tasks->CreateReceipt(W->FirmId, request, U("Jan"));
  }
  // The picking of the world's ZK (Mleko 5, Chleb 3).
  TWmsTask Picking() { return W->Tasks->CreatePicking(W->FirmId, 0, {W->CustomerOrder}, U("Jan")); }

  // The default access is full, which most tests need in order to work on the task. The print proc
  // appends a copy of each document to Printed, so Print can be checked without a printer.
  std::unique_ptr<TfrmWmsTask> Open(int32_t ATaskId, const TWmsAccess& AAccess = TTestWmsWorld::FullAccess()) {
    auto form = std::make_unique<TfrmWmsTask>(nullptr, W->Service.get(), W->Firm, AAccess, ATaskId, 7);
    form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.append(ADocument); });
    return form;
  }

  // When the control has a layout item, that item's LayoutVisible decides the answer. Otherwise
  // the widget's own hidden flag decides. isHidden is used instead of isVisible because Qt reports
  // every widget of an unshown window as not visible, even one that was never hidden.
  static bool Shown(QWidget* AControl) {
    const TAppLayoutItem* item = TAppLayoutItem::Of(AControl);
    return item ? item->LayoutVisible() : !AControl->isHidden();
  }
  // A control counts as enabled only if both the widget and its layout item (when it has one) are
  // enabled. Disabling either one makes this false.
  static bool Enabled(QWidget* AControl) {
    const TAppLayoutItem* item = TAppLayoutItem::Of(AControl);
    return AControl->isEnabled() && (!item || item->isEnabled());
  }
  // Collects one column's values row by row in display order, so a test can compare a whole column
  // with a single list.
  static QList<QVariant> Column(TAppGridView* AView, int AColumn) {
    QList<QVariant> values;
    for (int row = 0; row < AView->RecordCount(); ++row) values << GridValue(AView, row, AColumn);
    return values;
  }
  // Counts the task's execution rows straight in the database. A check built on this does not rely
  // on what the window believes it booked.
  int64_t Executions(int32_t ATaskId) const {
    return W->Integer(Format(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie_wykonanie WHERE id_wms_zadanie = %d"), ATaskId));
  }
  // Shows the window and makes it the active one, so that focus and keys behave as for the user.
  static void Activate(TfrmWmsTask& AForm) {
    // Without show and activation the window has no focus, and the simulated keys would not reach
    // the field they target.
    AForm.show();
    QApplication::setActiveWindow(&AForm);
    // Processes the pending show and activation events before the test starts typing.
    QApplication::processEvents();
  }

  // Documents passed to the print proc, in the order they were printed.
  QList<TPrintDocument> Printed;
};

// Building the window without a service must throw before anything else happens. FAIL is reached
// only if the constructor returns normally.
TEST_F(TWmsTaskFormTest, RefusesAMissingService) {
  try {
    TfrmWmsTask form(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), 1, 7);
    FAIL() << "no refusal";
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), U("Okno zadania WMS wymaga usługi zadań."));
  }
}

// The receipt is assigned first, so the info label names the assigned worker and the state reads
// as assigned.
TEST_F(TWmsTaskFormTest, ShowsAReceiptWithItsTitleInfoGridsAndFields) {
  TWmsTask task = Receipt();
  W->Tasks->Assign(task.Id, 7, U("Anna Nowak"), U("Jan"));
  const auto form = Open(task.Id);
  EXPECT_EQ(form->windowTitle().isEmpty() ? form->TitleText()->text() : form->TitleText()->text(), U("Przyjęcie PRZ 1/2026"));
  EXPECT_EQ(form->SubtitleText()->text(), WmsFirmLine(W->Firm) + U(" - Magazyn główny"));
  EXPECT_EQ(form->InfoLabel()->text(),
            U("Stan: przydzielone, priorytet: zwykłe. Zamówienie do dostawcy: ") + form->Task().SourceNumber +
                U(". Dostawca: Dostawca (NIP 5260250274). Wykonuje: Anna Nowak."));
  EXPECT_TRUE(form->CanWork());
  EXPECT_EQ(form->StatusText(), QString());
  EXPECT_EQ(form->InitialControl(), form->CodeEdit());
  // One row for each line of the supplier order, milk first.
  EXPECT_EQ(form->LinesView()->RecordCount(), 2);
  EXPECT_EQ(GridValue(form->LinesView(), 0, TfrmWmsTask::lnName).toString(), U("Mleko 3,2% 1 l"));
  EXPECT_EQ(GridValue(form->LinesView(), 0, TfrmWmsTask::lnState).toString(), U("do wykonania"));
  EXPECT_TRUE(form->LinesView()->ColumnAtPosition(TfrmWmsTask::lnPlanned)->Visible());
  // nothing received yet: every line differs from the order
  EXPECT_EQ(form->DifferencesView()->RecordCount(), 2);
  // The differences grid numbers its rows from 1, in the order of the task's lines.
  EXPECT_EQ(Column(form->DifferencesView(), TfrmWmsTask::dfNumber), (QList<QVariant>{1, 2}));
  // A receipt has no shortage or packing step, but it does record batch and expiry.
  EXPECT_FALSE(Shown(form->ShortageButton()));
  EXPECT_FALSE(Shown(form->PackButton()));
  EXPECT_TRUE(Shown(form->BatchEdit()));
  EXPECT_TRUE(Shown(form->ExpiryEdit()));
  for (QWidget* control : {static_cast<QWidget*>(form->LocationEdit()), static_cast<QWidget*>(form->CodeEdit()),
                           static_cast<QWidget*>(form->ConfirmButton()), static_cast<QWidget*>(form->FinishButton())})
    EXPECT_TRUE(Enabled(control));
  EXPECT_FALSE(Enabled(form->ShortageButton())) << "no line focused";
}

TEST_F(TWmsTaskFormTest, ShowsTheControlsOfEachKind) {
  // Turns on the packing check for warehouse 0. Without it, the picking case would hide the pack
  // button. The table then lists, for each kind, which of the four controls shows; a picking, for
  // example, shows shortage, pack and batch but not expiry.
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_magazyn SET kontrola_pakowania = 1 WHERE id_magazyn = 0"));
  struct TCase {
    TWmsTaskKind Kind;
    bool Shortage, Pack, Batch, Expiry;
  } cases[] = {
      {wtkReceipt, false, false, true, true},   {wtkPutAway, false, false, false, false},
      {wtkPicking, true, true, true, false},    {wtkReplenish, true, false, false, false},
      {wtkCollect, true, false, true, false},
  };
  for (const TCase& c : cases) {
    // Every kind gets the same single line from A1 to A2, so only the kind differs between cases.
    const TWmsTask task = W->StoreTask(c.Kind, {{W->Bread, "2", W->A1, W->A2}});
    const auto form = Open(task.Id);
    // Adds the kind's text to every failure message, so a failing row of the table can be
    // identified.
    SCOPED_TRACE(WmsTaskKindText(c.Kind).toStdString());
    EXPECT_EQ(Shown(form->ShortageButton()), c.Shortage);
    EXPECT_EQ(Shown(form->PackButton()), c.Pack);
    EXPECT_EQ(Shown(form->BatchEdit()), c.Batch);
    EXPECT_EQ(Shown(form->ExpiryEdit()), c.Expiry);
    EXPECT_TRUE(Shown(form->ConfirmButton()));
  }
}

TEST_F(TWmsTaskFormTest, BlindReceiptHidesThePlanAndPrintsBlind) {
  // Turns on blind receipt for warehouse 0. The window then hides the planned column, and the
  // printout leaves the expected quantities blank.
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_magazyn SET przyjecie_slepe = 1 WHERE id_magazyn = 0"));
  const auto form = Open(Receipt().Id);
  EXPECT_FALSE(form->LinesView()->ColumnAtPosition(TfrmWmsTask::lnPlanned)->Visible());
  EXPECT_TRUE(form->InfoLabel()->text().endsWith(U(" Przyjęcie ślepe - na terminalu bez ilości oczekiwanych.")));
  ASSERT_TRUE(form->Print());
  ASSERT_EQ(Printed.size(), 1);
  const TPrintSection& section = Printed[0].Sections.at(0);
  // The test expects cell 6 of the first printed row to be blank in blind mode.
  EXPECT_EQ(section.Rows.at(0).Cells.at(6), QString()) << "planned left out";
  EXPECT_EQ(Printed[0].Title, U("Przyjęcie PRZ 1/2026"));
}

TEST_F(TWmsTaskFormTest, ReadOnlyTasksStillPrintAndEnterConfirmsNothing) {
  const TWmsTask open = Receipt();
  const TWmsTask done = W->StoreTask(wtkPutAway, {{W->Bread, "1", 0, W->A2}});
  // Writes the state directly into the database. The case table below shows that the window
  // reports state 5 as finished and state 6 as cancelled.
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_zadanie SET stan = 5 WHERE id = :id"), {{"id", done.Id}});
  const TWmsTask cancelled = W->StoreTask(wtkPicking, {{W->Bread, "1", W->A2, 0}});
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_zadanie SET stan = 6 WHERE id = :id"), {{"id", cancelled.Id}});
  struct TCase {
    int32_t TaskId;
    TWmsAccess Access;
    QString Status;
  } cases[] = {
      {open.Id, TTestWmsWorld::ViewOnlyAccess(),
       U("Tylko podgląd - praca z zadaniami wymaga prawa „Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”.")},
      {done.Id, TTestWmsWorld::FullAccess(), U("Zadanie zakończone - bez zmian.")},
      {cancelled.Id, TTestWmsWorld::FullAccess(), U("Zadanie anulowane - bez zmian.")},
  };
  // Each case is read-only for a different reason: view-only access, a finished task or a
  // cancelled task. The status explains the reason without being marked as an error.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Status.toStdString());
    const auto form = Open(c.TaskId, c.Access);
    EXPECT_FALSE(form->CanWork());
    EXPECT_EQ(form->StatusText(), c.Status);
    EXPECT_FALSE(form->StatusIsError());
    EXPECT_EQ(form->InitialControl(), nullptr);
    for (QWidget* control : {static_cast<QWidget*>(form->CodeEdit()), static_cast<QWidget*>(form->ConfirmButton()),
                             static_cast<QWidget*>(form->PauseButton()), static_cast<QWidget*>(form->FinishButton())})
      EXPECT_FALSE(Enabled(control));
    // Typing a code and pressing Enter, calling ConfirmStep and calling Finish must all do
    // nothing. Executions staying at 0 shows that nothing reached the database.
    form->CodeEdit()->setText(U("5900000000017"));
    KeyClick(form->CodeEdit(), Qt::Key_Return);
    EXPECT_FALSE(form->ConfirmStep());
    EXPECT_FALSE(form->Finish());
    EXPECT_EQ(Executions(c.TaskId), 0);
    // Printing still works on a read-only task, which is why Printed ends with one document for
    // each of the three cases.
    EXPECT_TRUE(form->Print());
    EXPECT_FALSE(form->TaskChanged());
  }
  EXPECT_EQ(Printed.size(), 3);
}

TEST_F(TWmsTaskFormTest, ADeletedTaskShowsTheErrorAndEmptyGrids) {
  // 4711 is an id that no task has in the fresh world, so loading the task fails. The status shows
  // the error, the grids stay empty, and Print produces nothing.
  const auto form = Open(4711);
  EXPECT_EQ(form->StatusText(), U("Nie znaleziono zadania - mogło zostać usunięte."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_FALSE(form->CanWork());
  EXPECT_EQ(form->LinesView()->RecordCount(), 0);
  EXPECT_EQ(form->ExecutionsView()->RecordCount(), 0);
  EXPECT_EQ(form->DifferencesView()->RecordCount(), 0);
  EXPECT_FALSE(form->Print());
  EXPECT_TRUE(Printed.isEmpty());
}

TEST_F(TWmsTaskFormTest, EnterMovesFromTheLocationAndConfirmsInTheCodeField) {
  const TWmsTask task = PutAway("5");
  const auto form = Open(task.Id);
  QPushButton* confirm = form->ConfirmButton();
  // Making Confirm the default button checks that Enter in the code field runs a step through the
  // form itself and does not trigger a dialog default that would close the window (checked at the
  // end).
  confirm->setDefault(true);
  Activate(*form);
  form->LocationEdit()->setFocus();
  // B-01-01 differs from the task's target A2, and the status shows that the step went to the
  // typed location.
  KeyClicks(form->LocationEdit(), U("B-01-01"));
  KeyClick(form->LocationEdit(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form->CodeEdit());
  EXPECT_EQ(Executions(task.Id), 0) << "Enter in the location only moves on";
  // The quantity is set directly because typing into the quantity field is not part of what this
  // test checks.
  KeyClicks(form->CodeEdit(), U("5900000000017"));
  form->QuantityEdit()->SetValue(C("2"));
  KeyClick(form->CodeEdit(), Qt::Key_Return);
  EXPECT_EQ(Executions(task.Id), 1);
  EXPECT_FALSE(form->StatusIsError()) << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusText().startsWith(U("Rozlokowano 2"))) << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusText().endsWith(U(" do B-01-01."))) << form->StatusText().toStdString();
  // After a step the location is kept for the next scan, while the code and quantity are cleared.
  // Focus returns to the code field, and the focused line is the one just booked.
  EXPECT_EQ(form->LocationEdit()->text(), U("B-01-01"));
  EXPECT_EQ(form->CodeEdit()->text(), QString());
  EXPECT_EQ(form->QuantityEdit()->Value(), Currency());
  EXPECT_EQ(QApplication::focusWidget(), form->CodeEdit());
  EXPECT_EQ(FocusedGridKey(form->LinesView(), TfrmWmsTask::lnId), task.Lines[0].Id);
  EXPECT_TRUE(form->TaskChanged());
  EXPECT_TRUE(form->isVisible()) << "the default button did not close the window";
}

TEST_F(TWmsTaskFormTest, StepsByLineCodeAndTheirRefusals) {
  const TWmsTask task = Picking();
  ASSERT_EQ(task.Lines.size(), 2);
  const auto form = Open(task.Id);
  // With no code and no focused line there is nothing to book, and the window says so as an error.
  EXPECT_FALSE(form->ConfirmStep());
  EXPECT_EQ(form->StatusText(), U("Zeskanuj kod towaru albo zaznacz pozycję zadania."));
  EXPECT_TRUE(form->StatusIsError());

  // a code that names no product, a location label among them: refused, the input kept
  for (const QString& code : {U("NIEZNANY"), U("LOC-A0101")}) {
    // Each refused attempt leaves the location, code and quantity as they were, so the user can
    // correct them. Nothing is written and TaskChanged stays false.
    form->LocationEdit()->setText(U("A-01-01"));
    form->CodeEdit()->setText(code);
    form->QuantityEdit()->SetValue(C("1"));
    EXPECT_FALSE(form->ConfirmStep());
    EXPECT_EQ(form->StatusText(), U("Nie znaleziono towaru o kodzie ") + code + U("."));
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_EQ(form->LocationEdit()->text(), U("A-01-01"));
    EXPECT_EQ(form->CodeEdit()->text(), code);
    EXPECT_EQ(form->QuantityEdit()->Value(), C("1"));
  }
  EXPECT_EQ(Executions(task.Id), 0);
  EXPECT_FALSE(form->TaskChanged());

  // the focused line at quantity 0 books its remainder from its own location
  form->LocationEdit()->clear();
  form->CodeEdit()->clear();
  form->QuantityEdit()->SetValue(Currency());
  ASSERT_TRUE(LocateGridKey(form->LinesView(), task.Lines[1].Id, TfrmWmsTask::lnId));
  EXPECT_TRUE(Enabled(form->ShortageButton()));
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  EXPECT_EQ(form->Task().Lines[1].Done, task.Lines[1].Planned);
  EXPECT_EQ(GridValue(form->LinesView(), 1, TfrmWmsTask::lnState).toString(), U("wykonana"));
  EXPECT_EQ(FocusedGridKey(form->LinesView(), TfrmWmsTask::lnId), task.Lines[1].Id);
  // One line is still open, so the status must not yet prompt the user to finish the task.
  EXPECT_FALSE(form->StatusText().contains(U("Wszystkie pozycje")));

  // the last line by its code: the task is complete
  form->CodeEdit()->setText(task.Lines[0].ProductCode);
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusText().startsWith(U("Pobrano ")));
  EXPECT_TRUE(form->StatusText().endsWith(U(". Wszystkie pozycje wykonane - zakończ zadanie.")))
      << form->StatusText().toStdString();
  // There are two steps, one row each, both of the execution kind and both credited to the
  // window's user.
  EXPECT_EQ(form->ExecutionsView()->RecordCount(), 2);
  EXPECT_EQ(GridValue(form->ExecutionsView(), 0, TfrmWmsTask::exKind).toString(), U("Wykonanie"));
  EXPECT_EQ(GridValue(form->ExecutionsView(), 0, TfrmWmsTask::exUser).toString(), U("Anna Nowak"));
  EXPECT_TRUE(form->TaskChanged());
}

TEST_F(TWmsTaskFormTest, ReceiptInCartonsAndItsDifferences) {
  const TWmsTask task = Receipt();
  const auto form = Open(task.Id);
  // Quantity 2 of this code books 24 onto the milk line, so each unit of the code counts as 12.
  // The batch and expiry go onto the execution and are then cleared, so the next scan does not
  // inherit them.
  form->CodeEdit()->setText(U("15901234123454"));
  form->QuantityEdit()->SetValue(C("2"));
  form->BatchEdit()->setText(U("P9"));
  form->ExpiryEdit()->SetDate(QDate(2026, 9, 30));
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  const int milk = IndexOfWmsTaskLine(form->Task().Lines, task.Lines[0].Id);
  EXPECT_EQ(form->Task().Lines[milk].Done, C("24"));
  EXPECT_EQ(form->Task().Executions.at(0).Batch, U("P9"));
  EXPECT_EQ(form->Task().Executions.at(0).Expiry.date(), QDate(2026, 9, 30));
  EXPECT_EQ(form->BatchEdit()->text(), QString());
  EXPECT_FALSE(form->ExpiryEdit()->Date().isValid());

  // Receiving 12 against 10 ordered leaves bread in the differences grid. Milk drops out because
  // its 24 match the order exactly.
  form->CodeEdit()->setText(U("5900000000017"));
  form->QuantityEdit()->SetValue(C("12"));
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  ASSERT_EQ(form->DifferencesView()->RecordCount(), 1) << "Mleko was received as ordered";
  EXPECT_EQ(GridValue(form->DifferencesView(), 0, TfrmWmsTask::dfName).toString(), U("Chleb razowy"));
  const QList<QVariant> figures{GridValue(form->DifferencesView(), 0, TfrmWmsTask::dfPlanned),
                                GridValue(form->DifferencesView(), 0, TfrmWmsTask::dfReceived),
                                GridValue(form->DifferencesView(), 0, TfrmWmsTask::dfDifference)};
  // The row shows planned 10, received 12 and a difference of 2, so the difference is received
  // minus planned.
  EXPECT_EQ(figures, (QList<QVariant>{QVariant::fromValue(C("10")), QVariant::fromValue(C("12")),
                                      QVariant::fromValue(C("2"))}));
}

TEST_F(TWmsTaskFormTest, AnUnknownReceiptCodeIsBoundToAPickedProduct) {
  const TWmsTask task = Receipt();
  const auto form = Open(task.Id);
  QString pickerTitle;
  // The product picker is the only dialog this test answers. Any other dialog is cancelled, so an
  // unexpected dialog does not bind the code.
  OnWindow = [&](QDialog& ADialog) {
    auto* picker = qobject_cast<TfrmProductPick*>(&ADialog);
    if (!picker) return int(mrCancel);
    pickerTitle = picker->TitleText()->text();
    EXPECT_TRUE(picker->SelectProduct(W->Bread));
    EXPECT_TRUE(picker->Choose()) << picker->StatusText().toStdString();
    return int(mrOk);
  };
  // A single yes answers the question of whether to bind the unknown code to a product.
  Answers = {mrYes};
  form->CodeEdit()->setText(U("DST-CHLEB-1"));
  form->QuantityEdit()->SetValue(C("3"));
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(Questions[0], U("Nieznany kod DST-CHLEB-1. Przypisać go do towaru z kartoteki (kod dostawcy przyjęcia)?"));
  EXPECT_EQ(QuestionTitles[0], U("Zadanie WMS"));
  EXPECT_EQ(DefaultButtons[0], dbYes);
  EXPECT_EQ(pickerTitle, U("Towar dla kodu DST-CHLEB-1"));
  // The binding is stored with no unit, which the test takes to mean the product's base unit.
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_kod_dostawcy WHERE jednostka IS NULL")), 1)
      << "the base unit is stored empty";
  // Resolving the code again for the task's party now yields bread. This shows the binding was
  // saved and not just used once.
  const TWmsScanResult scan = W->Wms->ResolveCode(W->FirmId, 0, U("DST-CHLEB-1"), task.Party);
  EXPECT_TRUE(scan.IsProductScan());
  EXPECT_EQ(scan.ProductId, W->Bread);
  // Bread is the task's second line, and the 3 scanned were booked onto it.
  const int bread = IndexOfWmsTaskLine(form->Task().Lines, task.Lines[1].Id);
  EXPECT_EQ(form->Task().Lines[bread].Done, C("3"));

  // the next scan of that code resolves without a question
  form->CodeEdit()->setText(U("DST-CHLEB-1"));
  // The code is now known, so the step runs without a new question and Questions stays at one.
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  EXPECT_EQ(Questions.size(), 1);
}

TEST_F(TWmsTaskFormTest, UnknownCodesWithoutBinding) {
  // No: the step goes to the service, which refuses the code
  const auto receipt = Open(Receipt().Id);
  // There is no yes in Answers here. The window asks once, the service refuses the code, and the
  // code stays in the field.
  receipt->CodeEdit()->setText(U("XYZ-1"));
  EXPECT_FALSE(receipt->ConfirmStep());
  EXPECT_EQ(Questions.size(), 1);
  EXPECT_EQ(receipt->StatusText(), U("Nie znaleziono towaru o kodzie XYZ-1."));
  EXPECT_EQ(receipt->CodeEdit()->text(), U("XYZ-1"));

  // a put-away never asks, nor a receipt without a resolver
  const auto putAway = Open(PutAway("1").Id);
  // A put-away refuses an unknown code without asking. After the code resolver is removed, a
  // receipt does the same, so the question count stays at one.
  putAway->CodeEdit()->setText(U("XYZ-2"));
  EXPECT_FALSE(putAway->ConfirmStep());
  W->Wms->SetCodeResolver(nullptr);
  receipt->CodeEdit()->setText(U("XYZ-3"));
  EXPECT_FALSE(receipt->ConfirmStep());
  EXPECT_EQ(Questions.size(), 1);
}

TEST_F(TWmsTaskFormTest, ShortagePackingAndPause) {
  // The packing check is needed, otherwise Pack would not be offered for a picking.
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_magazyn SET kontrola_pakowania = 1 WHERE id_magazyn = 0"));
  const TWmsTask task = Picking();
  const auto form = Open(task.Id);
  // Without a focused line, a shortage cannot be reported. Without a scanned code, there is
  // nothing to pack. Both cases are reported as errors.
  EXPECT_FALSE(form->ReportShortage());
  EXPECT_EQ(form->StatusText(), U("Zaznacz pozycję, w której brakuje towaru."));
  EXPECT_FALSE(form->Pack());
  EXPECT_EQ(form->StatusText(), U("Zeskanuj kod pakowanego towaru."));
  EXPECT_TRUE(form->StatusIsError());

  // a shortage on the focused line, without a question
  ASSERT_TRUE(LocateGridKey(form->LinesView(), task.Lines[0].Id, TfrmWmsTask::lnId));
  // A shortage on the focused line is booked directly, with no question, and that line's state
  // becomes short.
  ASSERT_TRUE(form->ReportShortage()) << form->StatusText().toStdString();
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_TRUE(form->StatusText().startsWith(U("Brak w lokalizacji "))) << form->StatusText().toStdString();
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->Task().Lines[IndexOfWmsTaskLine(form->Task().Lines, task.Lines[0].Id)].State, wlsShort);

  // packing what was picked
  const int open = form->Task().Lines.size() - 1;
  ASSERT_TRUE(LocateGridKey(form->LinesView(), task.Lines[1].Id, TfrmWmsTask::lnId));
  // The second line is picked in full first, so that packing its product code has something
  // already picked to pack. Packing then clears the code field.
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  form->CodeEdit()->setText(form->Task().Lines[IndexOfWmsTaskLine(form->Task().Lines, task.Lines[1].Id)].ProductCode);
  ASSERT_TRUE(form->Pack()) << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusText().startsWith(U("Spakowano 1 "))) << form->StatusText().toStdString();
  EXPECT_EQ(form->CodeEdit()->text(), QString());
  EXPECT_GE(open, 1);

  // Pausing changes the task's state but keeps the window workable, so the same window can resume
  // the task.
  ASSERT_TRUE(form->Pause());
  EXPECT_EQ(form->StatusText(), U("Zadanie ") + WmsTaskNumber(task) + U(" wstrzymane."));
  EXPECT_EQ(form->Task().State, wtsPaused);
  EXPECT_TRUE(form->CanWork());
  EXPECT_TRUE(Enabled(form->ConfirmButton()));
}

TEST_F(TWmsTaskFormTest, FinishAsksThenReportsAndTurnsReadOnly) {
  const TWmsTask task = Receipt();
  const auto form = Open(task.Id);
  QStringList asked;
  bool answer = false;
  // Replaces the window's question dialog. The answer variable decides each time, and asked
  // records every question in order.
  form->SetConfirm([&](const QString& AQuestion) {
    asked << AQuestion;
    return answer;
  });
  // nothing received: the service refuses and the task stays open
  answer = true;
  // Finish asks first and then passes the request to the service. With nothing received the
  // service refuses, the question counts 2 open lines, and the task stays workable.
  EXPECT_FALSE(form->Finish());
  EXPECT_EQ(asked.value(0), U("Zakończyć zadanie PRZ 1/2026? Powstanie dokument przyjęcia (PZ albo PW) i zadanie "
                              "rozlokowania. Niewykonane pozycje: 2."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->StatusText().contains(U("nic nie przyjęto"))) << form->StatusText().toStdString();
  EXPECT_TRUE(form->CanWork());

  form->CodeEdit()->setText(U("5900000000017"));
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  // After one scan only one line is open. Answering no leaves the task open without asking the
  // service.
  answer = false;
  EXPECT_FALSE(form->Finish());
  EXPECT_EQ(asked.value(1), U("Zakończyć zadanie PRZ 1/2026? Powstanie dokument przyjęcia (PZ albo PW) i zadanie "
                              "rozlokowania. Niewykonane pozycje: 1."));
  EXPECT_TRUE(IsWmsTaskOpen(form->Task()));

  answer = true;
  // Finishing creates the documents and the put-away task, and the status names them. The task
  // becomes done and the window turns read-only, while the info label now names the document.
  ASSERT_TRUE(form->Finish()) << form->StatusText().toStdString();
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_TRUE(form->StatusText().startsWith(U("Zadanie PRZ 1/2026 zakończone. Dokumenty: "))) << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusText().contains(U(" Rozlokowanie: ROZ 1/2026.")));
  EXPECT_EQ(form->StatusText(), form->StatusText().trimmed());
  EXPECT_EQ(form->Task().State, wtsDone);
  EXPECT_FALSE(form->CanWork());
  EXPECT_FALSE(Enabled(form->FinishButton()));
  EXPECT_FALSE(form->InfoLabel()->text().isEmpty());
  EXPECT_TRUE(form->InfoLabel()->text().contains(U(" Dokument: "))) << form->InfoLabel()->text().toStdString();
}

TEST_F(TWmsTaskFormTest, FinishQuestionOfAPickingWithoutOpenLines) {
  // A one-line picking from A2 to the shipping location. Once that line is confirmed, the question
  // for a picking describes the issue document and leaves out any count of open lines.
  const TWmsTask task = W->StoreTask(wtkPicking, {{W->Bread, "1", W->A2, W->Shipping}});
  const auto form = Open(task.Id);
  ASSERT_TRUE(LocateGridKey(form->LinesView(), task.Lines[0].Id, TfrmWmsTask::lnId));
  ASSERT_TRUE(form->ConfirmStep()) << form->StatusText().toStdString();
  QString question;
  form->SetConfirm([&](const QString& AQuestion) {
    question = AQuestion;
    return false;
  });
  EXPECT_FALSE(form->Finish());
  EXPECT_EQ(question, U("Zakończyć zadanie ") + WmsTaskNumber(task) +
                          U("? Powstanie wydanie (WZ) z zamówień, a towar zejdzie z lokalizacji."));
}

TEST_F(TWmsTaskFormTest, ExecuteTellsWhetherAnythingSucceeded) {
  const TWmsTask task = PutAway("5");
  // Closing straight away, or after only a refused step, makes Execute return false. Only a step
  // that succeeded makes it return true.
  OnWindow = [](QDialog&) { return int(TfrmWmsTask::mrClose); };
  EXPECT_FALSE(TfrmWmsTask::Execute(W->Service.get(), W->Firm, TTestWmsWorld::FullAccess(), task.Id, 7));
  OnWindow = [](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmWmsTask&>(ADialog);
    form.CodeEdit()->setText(QStringLiteral("NIEZNANY"));
    form.ConfirmStep();
    return int(TfrmWmsTask::mrClose);
  };
  EXPECT_FALSE(TfrmWmsTask::Execute(W->Service.get(), W->Firm, TTestWmsWorld::FullAccess(), task.Id, 7));
  OnWindow = [](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmWmsTask&>(ADialog);
    form.CodeEdit()->setText(QStringLiteral("5900000000017"));
    form.QuantityEdit()->SetValue(Currency::FromInt(1));
    EXPECT_TRUE(form.ConfirmStep()) << form.StatusText().toStdString();
    return int(TfrmWmsTask::mrClose);
  };
  EXPECT_TRUE(TfrmWmsTask::Execute(W->Service.get(), W->Firm, TTestWmsWorld::FullAccess(), task.Id, 7));
}

// The looks of a receipt and a picking, at the main window's width and at its minimum, light and dark.
TEST_F(TWmsTaskFormTest, Looks) {
  // The packing check makes the picking's look include the pack button.
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_magazyn SET kontrola_pakowania = 1 WHERE id_magazyn = 0"));
  const TWmsTask receipt = Receipt();
  const TWmsTask picking = Picking();
  for (const auto& [id, name] : {std::pair{receipt.Id, U("wms-task-receipt")}, std::pair{picking.Id, U("wms-task-picking")}}) {
    const auto form = Open(id);
    form->CodeEdit()->setText(U("5900000000017"));
    form->QuantityEdit()->SetValue(C("2"));
    // One step is booked before drawing, so the grids and status are not empty in the image.
    form->ConfirmStep();
    form->show();
    QApplication::processEvents();
    // as high as its content at the main window's width (the fit of the first showing); at the minimum
    // screen the body scrolls
    const int fitted = form->height();
    EXPECT_GE(fitted, 620);
    for (const auto& [width, height, suffix] :
         {std::tuple{1100, fitted, U("")}, std::tuple{800, 480, U("-800")}}) {
      form->resize(width, height);
      QApplication::processEvents();
      // The confirm button must start inside the window and the finish button must end inside it,
      // at both sizes. Each look is drawn under the kind's name plus a width suffix.
      EXPECT_GE(form->ConfirmButton()->mapTo(form.get(), QPoint()).x(), 0);
      EXPECT_LE(form->FinishButton()->mapTo(form.get(), QPoint(form->FinishButton()->width(), 0)).x(), form->width());
      Draw(*form, name + suffix);
    }
  }
}

} // namespace
