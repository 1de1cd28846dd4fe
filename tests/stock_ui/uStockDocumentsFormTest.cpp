/*
 * Tests for the stock documents window, each driven against a test database through its public
 * commands. Each test builds the window with Window(), which replaces printing and the confirm
 * question with recorders. A test then fills the grid, selects rows and clicks or calls commands,
 * and checks the grid cells, the status line and what the recorders caught. The fixture's dialog
 * responder notes any modal dialog a test did not expect, and TearDown fails the test when one
 * appeared. Hooks that are set or cleared on the window, or on the TStockWindows table, decide
 * which buttons show and what the opened windows receive.
 */
#include "stock_ui/uStockDocumentsForm.h"

#include "stock_ui/uStockWindows.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "ui/uAppModal.h"
#include "ui/uAppTheme.h"
#include "ui/uPrintReport.h"
#include "uStockDocumentTestSupport.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Short names for the shared access helpers, so the fixture's default argument and the tests read
// the same way.
const TProductAccess& FullAccess = FullStockAccess;
TProductAccess Access(TUserPermissions AStock) { return StockAccess(AStock); }

} // namespace

// Fixture with the company Alfa, an empty company Beta and the product T1. The print, confirm and
// dialog hooks write into the recorders below instead of opening anything.
class StockDocumentsForm : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // Both companies are loaded from their ids so Window() can pass the whole record and the
    // printouts can show the company's name and NIP.
    FRepository->Companies().FindById(FAlfa, Alfa);
    FRepository->Companies().FindById(FBeta, Beta);
    // A dialog a test does not expect is noted and answered with No.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      // The title is kept so TearDown can name every stray dialog; answering No keeps a test from
      // going on as if the user had agreed.
      Unexpected << ADialog.windowTitle();
      return int(mrNo);
    });
    // Every test can use T1 without adding it; only AddReceiptAndIssue gives it stock.
    FT1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2.5"));
  }

  void TearDown() override {
    // The responder captures this, so it is cleared before the fixture is destroyed and a later
    // dialog cannot reach a freed object.
    TAppModal::SetResponder({});
    // Any title collected in Unexpected fails the test here and is printed in the message.
    EXPECT_TRUE(Unexpected.isEmpty()) << Text(Unexpected);
  }

  // A stock of T1: PW 1/2025 of 1000 at 2.50 on 10 March, RW 1/2025 of 4 on 12 March.
  void AddReceiptAndIssue() {
    // Worked numbers that later tests rely on: 1000 at 2.50 brings in 2 500,00 zł, and the issue
    // of 4 at 2.50 takes out 10,00 zł, leaving 996.
    FPw = FRows->AddDocument(FAlfa, 1, D("2025-03-10"));
    FRows->AddLine(FPw, FT1, C("1000"), C("2.5"));
    FRw = FRows->AddDocument(FAlfa, 2, D("2025-03-12"));
    FRows->AddLine(FRw, FT1, C("-4"), C("2.5"));
    // The FIFO rebuild runs after both lines exist, so that the printed stock and the refused
    // deletion of PW see the issue as drawn from the receipt.
    FRepository->RebuildFifo({FT1});
  }

  // Window for the company AFirm; any value other than FBeta, including the default 0, gives Alfa.
  std::unique_ptr<TfrmStockDocuments> Window(const TProductAccess& AAccess = FullAccess, bool AAssembly = false,
                                             int32_t AFirm = 0) {
    // The working day is fixed at 15 June 2025, so the default filter is the year 2025 and new
    // documents start on that date.
    auto Form = std::make_unique<TfrmStockDocuments>(nullptr, FRepository.get(), AFirm == FBeta ? Beta : Alfa, AAccess,
                                                     D("2025-06-15"), AAssembly);
    // Printing only appends the document to Printed; PdfText turns it into text when a test needs
    // the contents.
    Form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.append(ADocument); });
    // Each question is recorded and answered with the current Answer, so a test flips Answer
    // before a command to take the No path.
    Form->SetConfirm([this](const QString& AQuestion) {
      Questions << AQuestion;
      return Answer;
    });
    // The window is shown so visibility checks and mouse clicks act on real geometry.
    Form->show();
    return Form;
  }

  // Document numbers in grid order, which is how tests check both the filter and the newest-first
  // sort.
  static QStringList Numbers(const TfrmStockDocuments& AForm) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row)
      Result << GridValue(AForm.View(), Row, TfrmStockDocuments::colNumber).toString();
    return Result;
  }

  // Finds the row by the id column, so the check holds whatever the sort order. The non-breaking
  // spaces of formatted amounts become plain spaces, so "2 500,00" compares with a literal. An id
  // that is not listed gives "(no row)" rather than an empty text, so it cannot pass for a cleared
  // cell.
  static QString Cell(const TfrmStockDocuments& AForm, int32_t AId, int AColumn) {
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row)
      if (GridValue(AForm.View(), Row, TfrmStockDocuments::colId).toInt() == AId)
        return AForm.View()->ColumnAtPosition(AColumn)->DisplayText(Row).replace(QChar(0xA0), u' ');
    return QStringLiteral("(no row)");
  }

  // Raw SQL lets a test set columns that the row helpers do not fill, such as the source number or
  // the buyer.
  void Sql(const QString& AStatement) { FConnection->ExecSQL(AStatement); }

  // The header's printout reader, fixed to this test's folder.
  QString PdfText(const TPrintDocument& ADocument) { return ::PdfText(ADocument, FFolder); }

  TCompany Alfa, Beta;
  // Ids filled by SetUp and AddReceiptAndIssue; they stay 0 in tests that do not call it.
  int32_t FT1 = 0, FPw = 0, FRw = 0;
  // Titles of dialogs no test expected, checked empty in TearDown.
  QStringList Unexpected;
  // Every question passed to the window's confirm hook, in order.
  QStringList Questions;
  // Reply to the confirm hook; it starts true, so commands go ahead unless a test sets it to
  // false.
  bool Answer = true;
  // Documents handed to the print hook, one per print command.
  QList<TPrintDocument> Printed;
};

// The kind combo's items and the kind sets must map both ways, or a filter set in code would show
// the wrong item.
TEST_F(StockDocumentsForm, KindItemsMapToKinds) {
  // Round trip for every item up to the assembly one: the set of an item maps back to that item.
  for (int Item = 0; Item <= TfrmStockDocuments::kindAssembly; ++Item)
    EXPECT_EQ(TfrmStockDocuments::ItemOfKinds(TfrmStockDocuments::KindsOfItem(Item)), Item) << Item;
  // Item 0 is the empty set, which the window reads as all kinds.
  EXPECT_TRUE(TfrmStockDocuments::KindsOfItem(0).IsEmpty());
  EXPECT_TRUE(TfrmStockDocuments::KindsOfItem(7) == TStockDocumentKinds{sdkTransfer});
  // The assembly item covers two kinds at once, so a single kind cannot be compared with it.
  EXPECT_TRUE((TfrmStockDocuments::KindsOfItem(8) == TStockDocumentKinds{sdkAssembly, sdkDisassembly}));
  // A set the combo does not offer selects every kind.
  EXPECT_EQ(TfrmStockDocuments::ItemOfKinds({sdkReceipt, sdkIssue}), 0);

  auto Form = Window();
  const TAppComboBox* Kind = Form->KindCombo();
  // Nine items: item 0 for all kinds, single kinds up to item 7, and item 8 for the assembly pair.
  ASSERT_EQ(Kind->count(), 9);
  EXPECT_EQ(U8(Kind->itemText(0)), "Wszystkie rodzaje");
  EXPECT_EQ(U8(Kind->itemText(1)), "Przyjęcie wewnętrzne (PW)");
  EXPECT_EQ(U8(Kind->itemText(7)), "Przesunięcie międzymagazynowe (MM)");
  EXPECT_EQ(U8(Kind->itemText(8)), "Kompletacja i dekompletacja");
  EXPECT_EQ(Kind->currentIndex(), 0);
  // With the assembly flag the window opens already filtered on item 8.
  EXPECT_EQ(Window(FullAccess, true)->KindCombo()->currentIndex(), 8);
}

// Documents are filtered by the year they were numbered in, and a date range inside one year asks
// only for that year.
TEST_F(StockDocumentsForm, PeriodInOneYearAsksForThatYearOnly) {
  AddReceiptAndIssue();
  FRows->AddDocument(FAlfa, 5, D("2025-04-01"));
  // A second PW 1 is allowed because its numbering year is 2024.
  FRows->AddDocument(FAlfa, 1, D("2024-12-20"));
  // Numbered in 2024, its date moved into 2025 later.
  const int32_t Moved = FRows->AddDocument(FAlfa, 1, D("2025-01-05"));
  // The document dated 5 January 2025 is turned into PW 9/2024, so its numbering year and its date
  // disagree.
  Sql(QStringLiteral("UPDATE magazyn_dokument SET rok = 2024, numer_kolejny = 9 WHERE id = %1").arg(Moved));

  auto Form = Window();
  // This year of the working day: the documents numbered in 2025, newest first.
  EXPECT_EQ(Text(Numbers(*Form)), "KPL 1/2025\nRW 1/2025\nPW 1/2025");
  // Item 2 leaves only RW 1/2025.
  Form->KindCombo()->setCurrentIndex(2);
  EXPECT_EQ(Text(Numbers(*Form)), "RW 1/2025");

  // Year 0 with no kinds clears both filters: the combo goes back to item 0 and the date range to
  // all, so all five documents show.
  Form->SetFilter(0, {});
  EXPECT_EQ(Form->KindCombo()->currentIndex(), 0);
  EXPECT_TRUE(Form->DateFilter()->Range().IsAll());
  EXPECT_EQ(Numbers(*Form).size(), 5);
  // Year 2025 with the assembly pair selects item 8 and leaves KPL 1/2025.
  Form->SetFilter(2025, {sdkAssembly, sdkDisassembly});
  EXPECT_EQ(Form->KindCombo()->currentIndex(), 8);
  EXPECT_EQ(Text(Numbers(*Form)), "KPL 1/2025");

  // A period over two years asks for every year and keeps the dates inside it.
  Form->SetFilter(0, {});
  // This range spans 2024 and 2025, so both years are asked for. PW 9/2024, dated 5 January 2025,
  // and PW 1/2024, dated 20 December 2024, both fall inside it.
  Form->DateFilter()->SetRange(TAppDateRange::Make(D("2024-12-01"), D("2025-01-31")));
  EXPECT_EQ(Text(Numbers(*Form)), "PW 9/2024\nPW 1/2024");
  // This range lies inside 2025 alone, so only 2025 is asked for. PW 9/2024 is then missing even
  // though its date is 5 January 2025.
  Form->DateFilter()->SetRange(TAppDateRange::Make(D("2025-01-01"), D("2025-01-31")));
  EXPECT_EQ(Text(Numbers(*Form)), "");
}

// A reload that keeps the same number of rows must still repaint each cell, or the old texts would
// stay in place.
TEST_F(StockDocumentsForm, AReloadOfAsManyRowsLeavesNoCellOfTheRowsBefore) {
  AddReceiptAndIssue();
  // Description and source are filled first so the window shows text that the second load must
  // clear.
  Sql(QStringLiteral("UPDATE magazyn_dokument SET opis = 'Remanent', numer_zrodla = 'SP 1' WHERE id = %1").arg(FPw));
  auto Form = Window();
  ASSERT_EQ(U8(Cell(*Form, FPw, TfrmStockDocuments::colDescription)), "Remanent");
  Sql(QStringLiteral("UPDATE magazyn_dokument SET opis = '', numer_zrodla = '' WHERE id = %1").arg(FPw));
  // The data change comes from outside the window; LoadDocuments(0) reads the list again.
  Form->LoadDocuments(0);
  ASSERT_EQ(GridRowCount(Form->View()), 2);
  // Both rows are checked, so a cell left over in either row fails the test.
  for (const int Column : {TfrmStockDocuments::colDescription, TfrmStockDocuments::colSource}) {
    EXPECT_EQ(U8(Cell(*Form, FPw, Column)), "") << Column;
    EXPECT_EQ(U8(Cell(*Form, FRw, Column)), "") << Column;
  }
}

// The summary line and the amount cells follow the worked numbers of AddReceiptAndIssue.
TEST_F(StockDocumentsForm, SummaryCountsAndTotals) {
  AddReceiptAndIssue();
  auto Form = Window();
  // 1000 × 2.50 gives 2 500,00 zł in, and 4 × 2.50 gives 10,00 zł out; the amounts use purchase
  // prices.
  EXPECT_EQ(U8(Form->SummaryText()),
            "Dokumentów: 2. Wartość przychodów: 2 500,00 zł, rozchodów: 10,00 zł (według cen zakupu).");
  EXPECT_EQ(Cell(*Form, FPw, TfrmStockDocuments::colIncome).toStdString(), "2 500,00");
  EXPECT_EQ(Cell(*Form, FRw, TfrmStockDocuments::colOutcome).toStdString(), "10,00");
  EXPECT_EQ(U8(Cell(*Form, FRw, TfrmStockDocuments::colKind)), "Rozchód wewnętrzny");
  EXPECT_EQ(U8(Cell(*Form, FRw, TfrmStockDocuments::colWarehouse)), "Magazyn główny");
  // After a load the first row is selected.
  EXPECT_EQ(Form->SelectedIndex(), 0);

  // The empty list explains how stock comes in; its wording follows the purchase hook.
  auto Empty = Window(FullAccess, false, FBeta);
  const std::string Start = "Brak dokumentów w wybranym okresie - stan początkowy wprowadź przyjęciem wewnętrznym (PW), ";
  EXPECT_EQ(U8(Empty->SummaryText()), Start + "także towar bez faktury zakupu. Wydania ze sprzedaży powstają z faktur.");
  EXPECT_EQ(GridRowCount(Empty->View()), 0);
  // With nothing selected, the commands that act on a row are disabled, and Print only reports the
  // missing selection.
  EXPECT_FALSE(Empty->OpenButton()->isEnabled());
  EXPECT_FALSE(Empty->DeleteButton()->isEnabled());
  // The import button shows only when a purchase import hook is set.
  EXPECT_FALSE(Empty->ImportButton()->isVisibleTo(Empty.get()));
  Empty->PrintButton()->click();
  EXPECT_EQ(U8(Empty->StatusText()), "Zaznacz dokument na liście.");
  EXPECT_TRUE(Empty->StatusIsError());
  EXPECT_TRUE(Printed.isEmpty());

  // Setting the hook both shows the button and changes the help text to point at PZ; the tooltip
  // repeats the full text, which may not fit the label.
  Empty->SetPurchaseImport([](TStockDocument&) { return false; });
  EXPECT_TRUE(Empty->ImportButton()->isVisibleTo(Empty.get()));
  EXPECT_EQ(U8(Empty->SummaryText()),
            Start + "zakupy - przyjęciem z faktury zakupu (PZ). Wydania ze sprzedaży powstają z faktur.");
  EXPECT_EQ(U8(Empty->findChild<TAppLabel*>(QStringLiteral("lblSummary"))->toolTip()), U8(Empty->SummaryText()));
}

TEST_F(StockDocumentsForm, TransferRowJoinsWarehousesAndCountsVisibleLines) {
  AddReceiptAndIssue();
  const int32_t M1 = FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  const int32_t Mm = FRows->AddDocument(FAlfa, 7, D("2025-03-20"));
  Sql(QStringLiteral("UPDATE magazyn_dokument SET id_magazyn_docelowy = %1 WHERE id = %2").arg(M1).arg(Mm));
  FRows->AddTransfer(Mm, FT1, C("3"), 0, M1);
  auto Form = Window();
  EXPECT_EQ(U8(Cell(*Form, Mm, TfrmStockDocuments::colWarehouse)), "Magazyn główny → M1");
  EXPECT_EQ(U8(Cell(*Form, Mm, TfrmStockDocuments::colLines)), "1");
}

// Delete and Invoice depend on each row's source and links; the other buttons depend on the user's
// rights and on which hooks are set.
TEST_F(StockDocumentsForm, CommandsFollowRightsLocksAndHooks) {
  const int32_t Invoice = FRows->AddDocument(FAlfa, 4, D("2025-05-01"), 1);
  const int32_t Count = FRows->AddDocument(FAlfa, 1, D("2025-05-02"), 3);
  const int32_t Invoiced = FRows->AddDocument(FAlfa, 4, D("2025-05-03"));
  const int32_t Open = FRows->AddDocument(FAlfa, 4, D("2025-05-04"));
  const int32_t Receipt = FRows->AddDocument(FAlfa, 4, D("2025-05-05"), 4);
  // Invoice and Count get the source numbers shown in their refusal texts below.
  Sql(QStringLiteral("UPDATE magazyn_dokument SET numer_zrodla = 'FV 1/2025' WHERE id = %1").arg(Invoice));
  Sql(QStringLiteral("UPDATE magazyn_dokument SET numer_zrodla = 'SP 1' WHERE id = %1").arg(Count));
  // Invoiced is already linked to an invoice, so it can neither be deleted nor invoiced again.
  Sql(QStringLiteral("UPDATE magazyn_dokument SET kontrahent_nazwa = 'Gamma', id_faktura_wz = 5, "
                     "numer_faktury_wz = 'FV 5/2025' WHERE id = %1").arg(Invoiced));
  // Open and Receipt share the buyer Gamma but no invoice.
  Sql(QStringLiteral("UPDATE magazyn_dokument SET kontrahent_nazwa = 'Gamma' WHERE id IN (%1, %2)").arg(Open).arg(Receipt));

  auto Form = Window();
  // The Invoice button stays hidden until the invoicing hook is set.
  EXPECT_FALSE(Form->InvoiceButton()->isVisibleTo(Form.get()));
  Form->SetInvoicing([](const TStockDocuments&, QString&) { return false; });
  EXPECT_TRUE(Form->InvoiceButton()->isVisibleTo(Form.get()));
  struct TCase {
    int32_t Id;
    bool Delete, Invoice;
  };
  // Expected states per row: only Open can be both deleted and invoiced, Receipt can only be
  // deleted, and the others are locked. Open is enabled for every row.
  for (const TCase& Case : {TCase{Invoice, false, false}, TCase{Count, false, false}, TCase{Invoiced, false, false},
                            TCase{Open, true, true}, TCase{Receipt, true, false}}) {
    ASSERT_TRUE(Form->SelectDocument(Case.Id));
    EXPECT_EQ(Form->DeleteButton()->isEnabled(), Case.Delete) << Case.Id;
    EXPECT_EQ(Form->InvoiceButton()->isEnabled(), Case.Invoice) << Case.Id;
    EXPECT_TRUE(Form->OpenButton()->isEnabled());
  }
  for (QPushButton* Button : {Form->ReceiptButton(), Form->IssueButton(), Form->ExternalIssueButton(),
                              Form->TransferButton()})
    EXPECT_TRUE(Button->isEnabled());
  // The assembly, warehouses, turnover and batches windows are the default slots.
  for (QPushButton* Button : {Form->AssemblyButton(), Form->DisassemblyButton(), Form->WarehousesButton(),
                              Form->TurnoverButton(), Form->BatchesButton()})
    EXPECT_TRUE(Button->isVisibleTo(Form.get())) << Button->text().toStdString();
  // Clearing these slots must hide their buttons, which start visible because the window fills
  // them by default.
  Form->SetAssemblyEditor({});
  Form->SetWarehousesEditor({});
  Form->SetTurnoverReport({});
  Form->SetBatchesProc({});
  EXPECT_TRUE(Form->InventoryButton()->isVisibleTo(Form.get())) << "the stocktakings window is a default slot";
  // The stocktaking slot is checked visible before it is cleared, since it is also one of the
  // defaults.
  Form->SetInventoryProc({});
  // The windows of later issues and the host's purchase import stay hidden without their slots.
  for (QPushButton* Button : {Form->ImportButton(), Form->AssemblyButton(), Form->DisassemblyButton(),
                              Form->WarehousesButton(), Form->TurnoverButton(), Form->JpkMagButton(),
                              Form->InventoryButton(), Form->BatchesButton()})
    EXPECT_FALSE(Button->isVisibleTo(Form.get())) << Button->text().toStdString();
  int Turnovers = 0;
  // Setting a slot again shows the button, and a click runs the hook exactly once.
  Form->SetTurnoverReport([&] { ++Turnovers; });
  EXPECT_TRUE(Form->TurnoverButton()->isVisibleTo(Form.get()));
  Form->TurnoverButton()->click();
  EXPECT_EQ(Turnovers, 1);

  // Locked documents are refused with their own text and without a question.
  const auto Refusal = [&](int32_t AId) {
    Form->SelectDocument(AId);
    EXPECT_FALSE(Form->DeleteDocument());
    EXPECT_TRUE(Form->StatusIsError());
    return U8(Form->StatusText());
  };
  EXPECT_EQ(Refusal(Invoice), "Dokument WZ 1/2025 powstał z faktury FV 1/2025 - usuwa się go razem z fakturą.");
  TStockDocument Stored;
  FRepository->FindDocument(Count, Stored);
  // The texts for source and invoice locks come from the same functions the window uses, so they
  // are checked against the stored documents.
  EXPECT_EQ(Refusal(Count), U8(SourceLockText(Stored)));
  FRepository->FindDocument(Invoiced, Stored);
  EXPECT_EQ(Refusal(Invoiced), U8(InvoicedIssueLockText(Stored)));
  EXPECT_TRUE(Questions.isEmpty());

  // Viewing only: nothing new, nothing deleted; opening still works.
  auto Viewer = Window(Access({upView}));
  Viewer->SelectDocument(Open);
  for (QPushButton* Button : {Viewer->ReceiptButton(), Viewer->IssueButton(), Viewer->ExternalIssueButton(),
                              Viewer->TransferButton(), Viewer->DeleteButton()})
    EXPECT_FALSE(Button->isEnabled()) << Button->text().toStdString();
  EXPECT_TRUE(Viewer->OpenButton()->isEnabled());
  int Edits = 0;
  Viewer->SetEditor([&](TStockDocument&) { return ++Edits, false; });
  EXPECT_FALSE(Viewer->AddReceipt());
  EXPECT_FALSE(Viewer->DeleteDocument());
  // The editor hook never ran: AddReceipt refused before building a document.
  EXPECT_EQ(Edits, 0);
}

// Delete asks first, and when the user agrees it either deletes and reloads or shows the
// repository's refusal.
TEST_F(StockDocumentsForm, DeleteAsksThenDeletesOrShowsTheRefusal) {
  AddReceiptAndIssue();
  auto Form = Window();
  Form->SelectDocument(FRw);
  // With the answer No the question is still recorded, but nothing is removed.
  Answer = false;
  EXPECT_FALSE(Form->DeleteDocument());
  ASSERT_EQ(Questions.size(), 1);
  // The question names the number, the kind and the line count, and warns that stock levels will
  // change.
  EXPECT_EQ(U8(Questions[0]), "Usunąć dokument RW 1/2025 (rozchód wewnętrzny) z 1 pozycjami? Stany towarów zmienią się.");
  EXPECT_EQ(Numbers(*Form).size(), 2);

  // Removing the receipt would take the stock below zero: the repository refuses, the list stays.
  Answer = true;
  Form->SelectDocument(FPw);
  EXPECT_FALSE(Form->DeleteDocument());
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_TRUE(Form->StatusText().startsWith(QString::fromUtf8("Za mało towaru na stanie"))) << U8(Form->StatusText());
  EXPECT_EQ(Numbers(*Form).size(), 2);
  EXPECT_EQ(Form->SelectedIndex(), IndexOfStockDocument(Form->Items(), FPw));

  Form->SelectDocument(FRw);
  // Deleting RW works and is checked in the table, not only in the grid.
  EXPECT_TRUE(Form->DeleteDocument());
  EXPECT_EQ(U8(Form->StatusText()), "Usunięto dokument RW 1/2025.");
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_EQ(Text(Numbers(*Form)), "PW 1/2025");
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE id = %1").arg(FRw)), 0);
}

// A saved new document is always shown, even when the current filter would hide it.
TEST_F(StockDocumentsForm, NewDocumentShowsItselfWhateverTheFilter) {
  auto Form = Window();
  // The filter is set to item 2 first, so the window has to widen it to show the new PW.
  Form->KindCombo()->setCurrentIndex(2);
  QList<TStockDocument> Given;
  Form->SetEditor([&](TStockDocument& ADocument) {
    Given << ADocument;
    ADocument.Date = D("2024-02-02");
    // The editor moves the date into 2024 before saving, so the window must switch to that year.
    FRepository->SaveDocument(ADocument, QStringLiteral("Anna"));
    return true;
  });
  ASSERT_TRUE(Form->AddReceipt());
  ASSERT_EQ(Given.size(), 1);
  EXPECT_EQ(Given[0].Id, 0);
  EXPECT_EQ(Given[0].Kind, sdkReceipt);
  EXPECT_EQ(Given[0].CompanyId, FAlfa);
  // The window gives the editor a new document (id 0) for the company and dated on the working
  // day.
  EXPECT_EQ(Given[0].Date, D("2025-06-15"));
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano dokument PW 1/2024 (przyjęcie wewnętrzne).");
  // After saving, the kind filter goes back to all and the period becomes the year the document
  // was numbered in, 2024. The new row is then listed and selected.
  EXPECT_EQ(Form->KindCombo()->currentIndex(), 0);
  EXPECT_TRUE((Form->DateFilter()->Range() == TAppDateRange::Make(D("2024-01-01"), D("2024-12-31"))));
  EXPECT_EQ(Text(Numbers(*Form)), "PW 1/2024");
  EXPECT_EQ(Form->SelectedIndex(), 0);

  // An MM needs a stored active warehouse besides the main one.
  Given.clear();
  // Only the main warehouse exists yet, so MM is refused before the editor is called.
  EXPECT_FALSE(Form->AddTransfer());
  EXPECT_EQ(U8(Form->StatusText()),
            "Dodaj magazyn (przycisk „Magazyny...”) - przesunięcie wymaga co najmniej dwóch magazynów.");
  EXPECT_TRUE(Given.isEmpty());
  FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  // This editor records the document and returns false, so nothing is saved and only the kinds
  // handed over are checked.
  Form->SetEditor([&](TStockDocument& ADocument) { return Given << ADocument, false; });
  EXPECT_FALSE(Form->AddTransfer());
  ASSERT_EQ(Given.size(), 1);
  EXPECT_EQ(Given[0].Kind, sdkTransfer);
  // The external issue is handed over as a sale document, sdkSale.
  EXPECT_FALSE(Form->AddExternalIssue());
  EXPECT_EQ(Given[1].Kind, sdkSale);
}

// Open reads the document from the repository again, lines included, rather than using the grid
// row.
TEST_F(StockDocumentsForm, OpenReadsTheDocumentAgain) {
  AddReceiptAndIssue();
  auto Form = Window();
  QList<TStockDocument> Given;
  bool Saved = false;
  Form->SetEditor([&](TStockDocument& ADocument) { return Given << ADocument, Saved; });
  Form->SelectDocument(FPw);
  // Return on the grid opens the selected document; the selection stays on PW afterwards.
  QTest::keyClick(Form->View(), Qt::Key_Return);
  ASSERT_EQ(Given.size(), 1);
  EXPECT_EQ(Given[0].Id, FPw);
  EXPECT_EQ(Given[0].Lines.size(), 1);
  EXPECT_EQ(Form->SelectedIndex(), IndexOfStockDocument(Form->Items(), FPw));
  // Shift+Enter does not open.
  QTest::keyClick(Form->View(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Given.size(), 1);
  // When the editor reports a save, the status names the saved document.
  Saved = true;
  EXPECT_TRUE(Form->OpenDocument());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano dokument PW 1/2025.");

  // Deleted meanwhile at another workstation.
  Form->SelectDocument(FRw);
  // Deleted directly in the repository, as another workstation would, while the row is still
  // listed.
  FRepository->DeleteDocument(FRw);
  // Print reports the missing document and asks for a refresh, without reloading.
  EXPECT_FALSE(Form->PrintDocument());
  EXPECT_EQ(U8(Form->StatusText()), "Nie znaleziono dokumentu - mógł zostać usunięty. Odśwież listę.");
  // Open reports the deletion as an error and reloads the list, so RW is gone.
  EXPECT_FALSE(Form->OpenDocument());
  EXPECT_EQ(U8(Form->StatusText()), "Dokument został usunięty.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Text(Numbers(*Form)), "PW 1/2025");
}

// Rules for which selected issues may share one invoice, checked on documents built in memory
// without the database.
TEST_F(StockDocumentsForm, InvoiceSelectionRules) {
  // Builds a sale issue whose id equals its sequence, with a buyer given by id and name.
  const auto Issue = [](int ASequence, int32_t APartyId, const char* AName) {
    TStockDocument D = InitStockDocument(1, sdkSale, QDate(2025, 5, 1));
    D.Id = ASequence;
    D.Year = 2025;
    D.Sequence = ASequence;
    D.Party = TStockParty::Make(APartyId, QString::fromUtf8(AName), QString());
    return D;
  };
  TStockDocument Receipt = Issue(3, 0, "Gamma");
  // A sale issue from a fiscal receipt is refused, and the text names the receipt number P/1.
  Receipt.Source = ssFiscalReceipt;
  Receipt.SourceNumber = QStringLiteral("P/1");
  TStockDocument Invoiced = Issue(4, 0, "Gamma");
  Invoiced.InvoiceId = 9;
  Invoiced.InvoiceNumber = QStringLiteral("FV 9/2025");
  TStockDocument Internal = InitStockDocument(1, sdkIssue, QDate(2025, 5, 1));
  Internal.Year = 2025;
  Internal.Sequence = 2;
  struct TCase {
    TStockDocuments Issues;
    const char* Error;
  };
  // An empty expected text means the selection is accepted. Two buyers with id 0 pass when the
  // names differ only in letter case, and two with the same id 5 pass whatever their names. Ids 5
  // and 0, or 5 and 6, are refused.
  const TCase Cases[] = {
      {{}, "Zaznacz wydania zewnętrzne (WZ bez faktury) na liście."},
      {{Internal}, "Dokument RW 2/2025 nie jest wydaniem zewnętrznym bez faktury - fakturę wystawia się do wydań "
                   "zewnętrznych (WZ)."},
      {{Issue(1, 0, "Gamma"), Receipt}, "Wydanie WZ 3/2025 jest do sprzedaży na paragon (P/1) - fakturę do paragonu (FP) "
                                        "wystawia się w oknie faktur; nie zdejmie ona drugi raz towaru z tego wydania."},
      {{Invoiced}, "Do wydania WZ 4/2025 wystawiono już fakturę FV 9/2025."},
      {{Issue(1, 5, "Gamma"), Issue(2, 0, "Gamma")},
       "Zaznaczone wydania mają różnych odbiorców - faktura dotyczy jednego nabywcy."},
      {{Issue(1, 5, "Gamma"), Issue(2, 6, "Gamma")},
       "Zaznaczone wydania mają różnych odbiorców - faktura dotyczy jednego nabywcy."},
      {{Issue(1, 0, "Gamma"), Issue(2, 0, "GAMMA")}, ""},
      {{Issue(1, 5, "Gamma"), Issue(2, 5, "Delta")}, ""},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(U8(TfrmStockDocuments::InvoiceSelectionError(Case.Issues)), Case.Error);
}

// Invoicing hands every selected issue to the hook and reports the result from the number the hook
// returns.
TEST_F(StockDocumentsForm, InvoicingSelectedIssues) {
  const int32_t First = FRows->AddDocument(FAlfa, 4, D("2025-05-01"));
  const int32_t Second = FRows->AddDocument(FAlfa, 4, D("2025-05-02"));
  // Every document gets the buyer Gamma, so the two issues pass the single-buyer rule.
  Sql(QStringLiteral("UPDATE magazyn_dokument SET kontrahent_nazwa = 'Gamma'"));
  auto Form = Window();
  QStringList Invoiced;
  QString Number = QStringLiteral("FV 7/2025");
  Form->SetInvoicing([&](const TStockDocuments& AIssues, QString& ANumber) {
    for (const TStockDocument& Issue : AIssues) Invoiced << StockDocumentNumber(Issue);
    ANumber = Number;
    return true;
  });
  // Two rows selected with Ctrl + click.
  Form->SelectDocument(First);
  TAppGridView* View = Form->View();
  const int SecondRow = IndexOfStockDocument(Form->Items(), Second);
  // A Ctrl-click on the second row adds it to the selection made by SelectDocument.
  QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    View->visualRect(View->model()->index(SecondRow, 1)).center());
  ASSERT_EQ(Form->SelectedIndexes().size(), 2);
  // The hook returns the number FV 7/2025, so the status reports an issued invoice for both
  // issues.
  EXPECT_TRUE(Form->InvoiceIssues());
  EXPECT_EQ(Invoiced.size(), 2);
  EXPECT_EQ(U8(Form->StatusText()), "Wystawiono fakturę FV 7/2025 do wydań: 2.");
  // An empty number is read as a draft invoice that was saved but not issued, and the status says
  // so.
  Number.clear();
  Form->SelectDocument(First);
  EXPECT_TRUE(Form->InvoiceIssues());
  EXPECT_EQ(U8(Form->StatusText()),
            "Zapisano fakturę roboczą do wydań: 1 - wydania łączą się z fakturą przy jej wystawieniu.");
}

// The printed documents are written to PDF and read back as text, so the check covers what the
// printout really shows.
TEST_F(StockDocumentsForm, PrintsTheDocumentAndTheStockToPdf) {
  AddReceiptAndIssue();
  auto Form = Window();
  Form->SelectDocument(FPw);
  ASSERT_TRUE(Form->PrintDocument());
  ASSERT_EQ(Printed.size(), 1);
  const QString Document = PdfText(Printed[0]);
  for (const char* Text : {"Przyjęcie wewnętrzne PW 1/2025", "Alfa (NIP 123-456-32-18)", "Dokument magazynowy",
                           "2025.03.10", "Wartość przychodu", "2 500,00"})
    EXPECT_TRUE(Document.contains(QString::fromUtf8(Text))) << Text << "\n" << U8(Document);

  // Stock at the end of 11 March comes before the issue on the 12th, so the full 1 000 is shown.
  Form->PrintStock(D("2025-03-11"));
  ASSERT_EQ(Printed.size(), 2);
  const QString Stock = PdfText(Printed[1]);
  for (const char* Text : {"Stan magazynu", "na koniec dnia 2025.03.11", "Stan towarów (wycena według partii FIFO)",
                           "1 000", "Razem"})
    EXPECT_TRUE(Stock.contains(QString::fromUtf8(Text))) << Text << "\n" << U8(Stock);
  // Without a day: the working day, after the issue.
  Form->StockButton()->click();
  ASSERT_EQ(Printed.size(), 3);
  EXPECT_TRUE(PdfText(Printed[2]).contains(QStringLiteral("2025.06.15")));
  EXPECT_TRUE(PdfText(Printed[2]).contains(QStringLiteral("996")));
}

// The factory builds the window from the TStockWindows table, passing on the session, the working
// day and the hooks.
TEST_F(StockDocumentsForm, TableFactoriesPassTheSession) {
  // The app function registry is reset and refilled so the factory works on a known set of
  // functions.
  ClearAppFunctions();
  RegisterProductFunctions(ProductFunctionsGroup);
  TUser Admin;
  Admin.Id = 1;
  Admin.Login = QStringLiteral("Admin");
  Admin.IsAdmin = true;
  TStockWindows Windows;
  Windows.SetSession(FRepository.get(), Alfa, Admin);
  // The working day comes from the table's hook, not from the system clock.
  Windows.SetToday([] { return QDate(2024, 3, 1); });
  Windows.SetInvoicing([](const TStockDocuments&, QString&) { return false; });
  std::unique_ptr<QWidget> Widget(TfrmStockDocuments::Create(Windows));
  auto* Form = qobject_cast<TfrmStockDocuments*>(Widget.get());
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(U8(Form->TitleText()->text()), "Magazyn - dokumenty");
  EXPECT_EQ(U8(Form->SubtitleText()->text()), "Alfa (NIP 123-456-32-18)");
  EXPECT_EQ(Form->Today(), QDate(2024, 3, 1));
  EXPECT_TRUE(static_cast<bool>(Form->Invoicing()));
  // No parties hook was set on the table, so the window's stays empty.
  EXPECT_FALSE(static_cast<bool>(Form->Parties()));
  std::unique_ptr<QWidget> Assembly(TfrmStockDocuments::CreateAssembly(Windows));
  auto* AssemblyForm = qobject_cast<TfrmStockDocuments*>(Assembly.get());
  EXPECT_EQ(U8(AssemblyForm->TitleText()->text()), "Kompletacja towarów");
  // The assembly factory opens on the assembly item, like the flag in Window().
  EXPECT_EQ(AssemblyForm->KindCombo()->currentIndex(), 8);
  // The window throws at once when given no repository.
  EXPECT_THROW(TfrmStockDocuments(nullptr, nullptr, Alfa, FullAccess, QDate(), false), EArgumentNilException);
}

// The JPK_MAG command shows only when the static opener is set. The opener receives the
// repository, the company, the user and the hooks the window was given.
TEST_F(StockDocumentsForm, TheJpkMagCommandOpensTheProgramsWindow) {
  struct TCall {
    TProductRepository* Repository;
    int32_t Firm;
    bool Invoices;
    QString Code;
    QString User;
    IStockJpkMagCounts* Counts;
    bool CanAdd;
  };
  QList<TCall> Calls;
  {
    // The opener is still unset here, so the button is hidden and the call returns false.
    auto Plain = Window(); // without the program's opener the command stays hidden
    EXPECT_FALSE(Plain->JpkMagButton()->isVisibleTo(Plain.get()));
    EXPECT_FALSE(Plain->OpenJpkMag());
  }

  // The opener is static, so it is reset at the end of the test; otherwise it would reach other
  // tests.
  TfrmStockDocuments::JpkMagOpener = [&](TProductRepository* ARepository, const TCompany& ACompany,
                                         const TStockJpkMagInvoiceFunc& AInvoices, const QString& ACode,
                                         const QString& AUser, const TStockJpkMagCountsPtr& ACounts,
                                         const TProductAccess& AAccess) {
    Calls.append({ARepository, ACompany.Id, static_cast<bool>(AInvoices), ACode, AUser, ACounts.get(),
                  CanAddStock(AAccess)});
  };
  // A view-only user still sees the command, but CanAdd is false and no hooks reach the opener.
  auto Form = Window(Access({upView}));
  EXPECT_TRUE(Form->JpkMagButton()->isVisibleTo(Form.get()));
  Form->JpkMagButton()->click();
  ASSERT_EQ(Calls.size(), 1);
  EXPECT_EQ(Calls[0].Repository, FRepository.get());
  EXPECT_EQ(Calls[0].Firm, FAlfa);
  EXPECT_FALSE(Calls[0].Invoices);
  EXPECT_TRUE(Calls[0].Code.isEmpty());
  EXPECT_EQ(U8(Calls[0].User), "Anna Nowak (anna)");
  EXPECT_EQ(Calls[0].Counts, nullptr);
  EXPECT_FALSE(Calls[0].CanAdd);

  // The window table's hooks reach the window: counts always, the others when set.
  ClearAppFunctions();
  RegisterProductFunctions(ProductFunctionsGroup);
  TUser Admin;
  Admin.Id = 1;
  Admin.Login = QStringLiteral("Admin");
  Admin.IsAdmin = true;
  TStockWindows Windows;
  Windows.SetSession(FRepository.get(), Alfa, Admin);
  Windows.SetJpkMagTaxOffice([] { return QStringLiteral("1471"); });
  Windows.SetJpkMagInvoices([](TStockSource, int32_t, TStockJpkMagInvoice&) { return false; });
  struct TNoCounts : IStockJpkMagCounts {
    TStockJpkMagCounts Counts(int32_t, const QDate&, const QDate&) override { return {}; }
    bool CanSaveCountTimes(const TStockJpkMagCount&) override { return false; }
    void SaveCountTimes(const TStockJpkMagCount&, const QString&) override {}
  };
  const auto Counts = std::make_shared<TNoCounts>();
  Windows.SetJpkMagCounts(Counts);
  std::unique_ptr<QWidget> Widget(TfrmStockDocuments::Create(Windows));
  auto* Hooked = qobject_cast<TfrmStockDocuments*>(Widget.get());
  ASSERT_NE(Hooked, nullptr);
  EXPECT_TRUE(Hooked->OpenJpkMag());
  ASSERT_EQ(Calls.size(), 2);
  EXPECT_TRUE(Calls[1].Invoices);
  EXPECT_EQ(Calls[1].Code, QStringLiteral("1471"));
  EXPECT_EQ(Calls[1].Counts, Counts.get());
  // The admin may add stock documents, unlike the view-only user above.
  EXPECT_TRUE(Calls[1].CanAdd);
  TfrmStockDocuments::JpkMagOpener = nullptr;
}

// Saves screenshots in both themes to a folder for a person to look at; without the environment
// variable the test is skipped.
TEST_F(StockDocumentsForm, DrawnForALook) {
  const QString Folder = qEnvironmentVariable("VARENTA_STOCKUI_PNG");
  if (Folder.isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(Folder);
  AddReceiptAndIssue();
  const int32_t Wz = FRows->AddDocument(FAlfa, 4, D("2025-05-01"));
  Sql(QStringLiteral("UPDATE magazyn_dokument SET kontrahent_nazwa = 'Gamma', kontrahent_identyfikator = '5260250274', "
                     "opis = 'Wydanie dla klienta' WHERE id = %1").arg(Wz));
  auto Form = Window();
  // The offscreen screen is 800 x 600: the window as on a desktop.
  Form->resize(1100, 640);
  for (TAppThemeMode Mode : {tmLight, tmDark}) {
    TAppTheme::SetMode(Mode, false);
    // Pending events are processed so the new palette is painted before grab().
    QApplication::processEvents();
    Form->grab().save(Folder + (Mode == tmLight ? "/documents-light.png" : "/documents-dark.png"));
  }
  // The theme is global, so light mode is restored for the tests that follow.
  TAppTheme::SetMode(tmLight, false);
}
