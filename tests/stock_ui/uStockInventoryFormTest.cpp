/*
 * Tests for the single stocktaking sheet window. It counts goods by scan, by hand or by fills,
 * saves the sheet, closes it into PW and RW documents for the differences, and reopens it. Each
 * test builds the window through the fixture's Window, which sends printouts into Printed instead
 * of a printer. Rows, StockColumnsShown and IndexOf read the grid and the sheet's lines. The cases
 * cover blind counts, pack GTINs, entry limits and filters, the close and reopen rules, a save
 * conflict with another connection, access rights, the unsaved-close question, printouts through
 * the preview, the goods picker and the count-time editors.
 */
#include "stock_ui/uStockInventoryForm.h"

#include "common/uFormat.h"
#include "stock_ui/uStockDocumentsForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "uStockInventoryUiTest.h"

#include <QRegularExpression>
#include <QApplication>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>

class StockInventoryForm : public TStockInventoryUiTest {
protected:
  std::unique_ptr<TfrmStockInventory> Window(const TStockInventory& AInventory,
                                             const TProductAccess& AAccess = FullAccess()) {
    auto Form = std::make_unique<TfrmStockInventory>(nullptr, Inventories.get(), Alfa, AInventory, AAccess);
    // With a print procedure set, printouts become TPrintDocument values in Printed and no preview
    // dialog appears. PrintoutsGoThroughThePreviewToThePrinter builds its form without one to
    // reach the preview.
    Form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.append(ADocument); });
    Form->show();
    return Form;
  }

  // The shown rows: code, stock, counted, difference, difference value as displayed.
  static QStringList Rows(const TfrmStockInventory& AForm) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row) {
      QStringList Cells;
      for (int Column : {TfrmStockInventory::colCode, TfrmStockInventory::colStock, TfrmStockInventory::colCounted,
                         TfrmStockInventory::colDifference, TfrmStockInventory::colDifferenceValue})
        Cells << AForm.View()->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }

  // True only when stock, difference and difference value are all visible. Those are the three
  // columns that reveal the book stock.
  static bool StockColumnsShown(const TfrmStockInventory& AForm) {
    bool Shown = true;
    for (int Column : {TfrmStockInventory::colStock, TfrmStockInventory::colDifference,
                       TfrmStockInventory::colDifferenceValue})
      Shown = Shown && AForm.View()->ColumnAtPosition(Column)->Visible();
    return Shown;
  }

  // Index into the sheet's lines, not into the filtered grid rows.
  static int IndexOf(const TfrmStockInventory& AForm, const TProduct& AItem) {
    return IndexOfStockInventoryProduct(AForm.Inventory().Lines, AItem.Id);
  }

  QList<TPrintDocument> Printed;
};

// The blind sheet hides stock, differences and the buttons that depend on them. The show filter
// offers two choices instead of three, and the scan field takes the first focus.
TEST_F(StockInventoryForm, BlindSheetHidesTheStockUntilItIsClosed) {
  auto Form = Window(Sheet(QStringLiteral("Napoje"), true));
  EXPECT_EQ(U8(Form->TitleText()->text()), "Inwentaryzacja INW 1/2026");
  EXPECT_EQ(U8(Form->HeaderText()), "INW 1/2026 - otwarta, spis ślepy, magazyn: Magazyn główny, grupa: Napoje.");
  EXPECT_EQ(Form->InitialControl(), Form->ScanEdit());
  EXPECT_FALSE(StockColumnsShown(*Form));
  EXPECT_EQ(Form->ShowCombo()->count(), 2);
  EXPECT_FALSE(Form->StockButton()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->DifferencesButton()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->ReopenButton()->isVisibleTo(Form.get()));
  EXPECT_EQ(Text(Rows(*Form)), "S-1||||\nW-1||||") << "in catalogue order";
  EXPECT_EQ(U8(Form->SummaryText()), "Pozycji: 2, spisanych: 0, niespisanych: 2. Spis ślepy - stan programu i różnice po "
                                     "zamknięciu inwentaryzacji.");
  // Filling with the book stock would reveal it, so a blind sheet fills nothing.
  EXPECT_EQ(Form->FillUncounted(true), 0) << "a blind count is never filled with the book stock";
  EXPECT_FALSE(Form->PrintDifferences());

  // A pack GTIN counts its factor times "Ilość:"; 0 counts one pack.
  Form->ScanQuantityEdit()->SetValue(C("2"));
  // The leading space is ignored. With a quantity of 2 and a pack factor of 12, 2 packs make 24
  // pieces.
  ASSERT_TRUE(Form->ScanCode(QStringLiteral(" ") + WaterPackGtin));
  EXPECT_EQ(U8(Form->StatusText()), "W-1 Woda: spisano 24 szt. (+2 zgrzewka).");
  Form->ScanQuantityEdit()->SetValue(C("0"));
  // A quantity of 0 counts one pack: 24 + 12 = 36.
  ASSERT_TRUE(Form->ScanCode(WaterPackGtin));
  EXPECT_EQ(Form->Inventory().Lines[IndexOf(*Form, Water)].Counted, C("36"));
  EXPECT_EQ(U8(Rows(*Form).value(1)), "W-1||36||");
  EXPECT_EQ(Form->SelectedIndex(), IndexOf(*Form, Water));
  // Enter in the scan field scans the base GTIN and empties the field.
  Form->ScanQuantityEdit()->SetValue(C("1"));
  Form->ScanEdit()->setText(WaterGtin);
  KeyClick(Form->ScanEdit(), Qt::Key_Return);
  EXPECT_TRUE(Form->ScanEdit()->text().isEmpty());
  // The base GTIN at quantity 1 adds one piece: 36 + 1 = 37.
  EXPECT_EQ(U8(Form->StatusText()), "W-1 Woda: spisano 37 szt. (+1 szt.).");
  // A service and a set are refused by their codes as unknown, because only goods are counted.
  for (const TProduct& Item : {Service, Set}) {
    EXPECT_FALSE(Form->ScanCode(Item.Code));
    EXPECT_EQ(Form->StatusText(), Format(QStringLiteral("Nieznany kod: %s - nie ma towaru o tym GTIN ani kodzie."), Item.Code));
    EXPECT_TRUE(Form->StatusIsError());
  }
  // Goods not on the sheet are appended by their code, their stock still hidden.
  ASSERT_TRUE(Form->ScanCode(QStringLiteral("C-1")));
  // C-1 lands as the third line, counted at 1, its stock still blank.
  EXPECT_EQ(U8(Rows(*Form).value(2)), "C-1||1||");
  ASSERT_TRUE(Form->SetCounted(IndexOf(*Form, Juice), C("8")));
  EXPECT_TRUE(Form->SummaryText().endsWith(QStringLiteral(" Zmiany niezapisane.")));

  Answers = {mrYes};
  ASSERT_TRUE(Form->CloseInventory()) << U8(Form->StatusText());
  EXPECT_EQ(U8(Questions.value(0)), "Zamknąć inwentaryzację INW 1/2026? Różnice trafią do PW i RW z dniem 15.01.2026, a "
                                    "spis nie będzie się zmieniał.");
  EXPECT_EQ(U8(QuestionTitles.value(0)), "Inwentaryzacja");
  // Differences at close: S-1 is 10 → 8, so −2 × 3,00 = −6,00 (RW). W-1 is 30 → 37, so +7 × 2,00 =
  // 14,00. C-1 is 0 → 1, so +1 × 1,00 = 1,00. That makes two surplus lines worth 15,00 on the PW.
  // No count times were entered, hence the JPK_MAG warning.
  EXPECT_EQ(U8(Form->StatusText()), "Zamknięto inwentaryzację INW 1/2026: nadwyżki: 2 poz. (PW, 15,00 zł), niedobory: 1 "
                                    "poz. (RW, 6,00 zł). Nadwyżki - PW 1/2026. Niedobory - RW 1/2026. Uzupełnij początek i "
                                    "koniec spisu - bez nich inwentaryzacja nie trafi do pliku JPK_MAG (2).");
  EXPECT_EQ(U8(Form->HeaderText()), "INW 1/2026 - zamknięta, magazyn: Magazyn główny, grupa: Napoje. Różnice: PW 1/2026, "
                                    "RW 1/2026.");
  EXPECT_TRUE(StockColumnsShown(*Form));
  EXPECT_EQ(Form->ShowCombo()->count(), 3);
  EXPECT_TRUE(Form->DifferencesButton()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->ReopenButton()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->CloseInventoryButton()->isVisibleTo(Form.get()));
  EXPECT_EQ(Text(Rows(*Form)), "S-1|10|8|-2|-6,00\nW-1|30|37|7|14,00\nC-1|0|1|1|1,00");
  EXPECT_TRUE(Form->WasSaved());
  // Once closed, the sheet refuses further scans.
  EXPECT_FALSE(Form->ScanCode(WaterGtin)) << "a closed sheet is not counted";

  // The documents window lists the PW and RW of the stocktaking.
  TfrmStockDocuments Documents(nullptr, FRepository.get(), Alfa, FullStockAccess, D("2026-01-20"), false);
  // Built after the close, so its list includes the two difference documents.
  QStringList Numbers;
  for (const TStockDocument& Document : Documents.Items()) Numbers << StockDocumentNumber(Document);
  EXPECT_TRUE(Numbers.contains(QStringLiteral("PW 1/2026")) && Numbers.contains(QStringLiteral("RW 1/2026")))
      << Text(Numbers);
}

TEST_F(StockInventoryForm, CountedQuantitiesAndFills) {
  struct TCase {
    const char* Value;
    bool Taken;
  };
  // An RW of −2 for C-2 leaves its book stock at −2. The sheet over all groups then covers four
  // goods.
  Bread = SaveItem(pkGoods, QStringLiteral("C-2"), QStringLiteral("Bułka"), "1", QStringLiteral("23"), "1");
  const int32_t Rw = FRows->AddDocument(FAlfa, 2, D("2025-04-01"));
  FRows->AddLine(Rw, Bread.Id, C("-2"), C("1"));
  auto Form = Window(Sheet({}, false, true));
  EXPECT_EQ(Text(Rows(*Form)), "C-2|-2|||\nC-1|0|||\nS-1|10|||\nW-1|30|||");
  for (const TCase& Case : {TCase{"99999999.9999", true}, TCase{"100000000", false}, TCase{"-1", false},
                            TCase{"0", true}}) {
    EXPECT_EQ(Form->SetCounted(0, C(Case.Value)), Case.Taken) << Case.Value;
    if (!Case.Taken) {
      EXPECT_EQ(U8(Form->StatusText()), "Ilość spisana nie może być ujemna ani zbyt duża.");
    }
  }
  EXPECT_EQ(Form->Inventory().Lines[0].Counted, C("0"));
  // Clearing marks the line uncounted again, rather than setting it to 0.
  ASSERT_TRUE(Form->ClearCounted(0));
  EXPECT_FALSE(Form->Inventory().Lines[0].IsCounted);

  // "Niespisane" loses a line once it is counted; the first row takes the focus.
  Form->SetFilter(sisUncounted);
  // IndexOf gives a line index; SelectLine puts the grid on that line even under the uncounted
  // filter.
  ASSERT_TRUE(Form->SelectLine(IndexOf(*Form, Juice)));
  Form->CountedEdit()->setText(QStringLiteral("9"));
  KeyClick(Form->CountedEdit(), Qt::Key_Return);
  EXPECT_EQ(Form->Inventory().Lines[IndexOf(*Form, Juice)].Counted, C("9"));
  EXPECT_EQ(Text(Rows(*Form)), "C-2|-2|||\nC-1|0|||\nW-1|30|||");
  EXPECT_EQ(Form->SelectedIndex(), 0);

  // The book stock fills with 0 where it is 0 or below.
  EXPECT_EQ(Form->FillUncounted(true), 3);
  EXPECT_EQ(U8(Form->StatusText()), "Uzupełniono niespisane pozycje: 3 (ilość = stan programu).");
  Form->SetFilter(sisAll);
  // C-2: 0 − (−2) = +2 × 1,00 = 2,00. S-1: 9 − 10 = −1 × 3,00 = −3,00.
  EXPECT_EQ(Text(Rows(*Form)), "C-2|-2|0|2|2,00\nC-1|0|0|0|0,00\nS-1|10|9|-1|-3,00\nW-1|30|30|0|0,00");
  // Nothing is uncounted any more, so a zero fill changes nothing.
  EXPECT_EQ(Form->FillUncounted(false), 0);
  EXPECT_EQ(U8(Form->StatusText()), "Uzupełniono niespisane pozycje: 0 (ilość 0).");
  Form->SetFilter(sisDifferences);
  // The differences filter keeps only the two lines whose count differs from stock.
  EXPECT_EQ(Text(Rows(*Form)), "C-2|-2|0|2|2,00\nS-1|10|9|-1|-3,00");
  EXPECT_EQ(U8(Form->SummaryText()), "Pozycji: 4, spisanych: 4, niespisanych: 0. Różnice: 2 poz. - nadwyżki 2,00 zł, "
                                     "niedobory 3,00 zł. Zmiany niezapisane.");
}

// Closing first needs every line counted, then asks. With no difference it makes no documents.
TEST_F(StockInventoryForm, ClosingNeedsEveryLineCountedAndMayFindNoDifference) {
  auto Form = Window(Sheet(QStringLiteral("Napoje")));
  ASSERT_TRUE(Form->SetCounted(IndexOf(*Form, Water), C("30")));
  // One line is uncounted, so the close stops before asking and switches to the uncounted lines.
  EXPECT_FALSE(Form->CloseInventory());
  EXPECT_EQ(Form->Filter(), sisUncounted);
  EXPECT_EQ(U8(Form->StatusText()), "Niespisane pozycje: 1 - wpisz ilości (albo „Niespisane = 0”) i zamknij ponownie.");
  EXPECT_TRUE(Questions.isEmpty());
  ASSERT_TRUE(Form->SetCounted(IndexOf(*Form, Juice), C("10")));
  // "Nie" keeps the sheet open and unsaved.
  EXPECT_FALSE(Form->CloseInventory());
  // No answer is queued, so the question is declined and the sheet stays open and unsaved.
  EXPECT_EQ(U8(Questions.value(0)), "Zamknąć inwentaryzację INW 1/2026? Różnice (nadwyżki 0,00 zł, niedobory 0,00 zł) "
                                    "trafią do PW i RW z dniem 15.01.2026, a spis nie będzie się zmieniał.");
  EXPECT_FALSE(Form->WasSaved());
  Form->CountStartEdit()->SetDateTime(QDateTime(D("2026-01-15"), QTime(8, 0)));
  Form->CountEndEdit()->SetDateTime(QDateTime(D("2026-01-15"), QTime(14, 30)));
  Answers = {mrYes};
  // The count times are set first, so the close gives no JPK_MAG warning.
  ASSERT_TRUE(Form->CloseInventory());
  EXPECT_EQ(U8(Form->StatusText()), "Zamknięto inwentaryzację INW 1/2026: stan zgodny ze spisem.");
  EXPECT_EQ(U8(Form->HeaderText()), "INW 1/2026 - zamknięta, magazyn: Magazyn główny, grupa: Napoje.");
  // Counts match stock, so neither a PW nor an RW is made.
  EXPECT_TRUE(DifferenceDocuments().isEmpty());
  EXPECT_EQ(Form->Inventory().CountEnd, QDateTime(D("2026-01-15"), QTime(14, 30)));
}

// A closed sheet keeps its counts fixed. Only the count start and end, Save and Reopen stay
// enabled.
TEST_F(StockInventoryForm, ClosedSheetSavesOnlyItsCountTimes) {
  TStockInventory Closed = Sheet(QStringLiteral("Napoje"));
  for (TStockInventoryLine& Line : Closed.Lines) {
    Line.IsCounted = true;
    Line.Counted = Line.Stock;
  }
  Inventories->SaveInventory(Closed, QStringLiteral("Anna"));
  Inventories->CloseInventory(Closed.Id, QStringLiteral("Anna"));
  // Reloads the sheet so the form is built from its stored, closed state.
  Inventories->FindInventory(Closed.Id, Closed);
  auto Form = Window(Closed);
  EXPECT_EQ(U8(Form->StatusText()), "Inwentaryzacja jest zamknięta - aby zmienić spis, otwórz ją ponownie.");
  EXPECT_EQ(Form->InitialControl(), Form->View());
  for (QWidget* Control : std::initializer_list<QWidget*>{Form->DateEdit(), Form->DescriptionEdit(), Form->ScanEdit(),
                                                          Form->AddProductButton(), Form->ZeroButton(), Form->CountedEdit()})
    EXPECT_FALSE(Control->isEnabled()) << Control->objectName().toStdString();
  for (QWidget* Control : std::initializer_list<QWidget*>{Form->CountStartEdit(), Form->CountEndEdit(),
                                                          Form->SaveButton(), Form->ReopenButton()})
    EXPECT_TRUE(Control->isEnabled()) << Control->objectName().toStdString();

  Form->CountStartEdit()->Edit()->setText(QStringLiteral("15.01.2026 16:00"));
  Form->CountEndEdit()->Edit()->setText(QStringLiteral("15.01.2026 9:15"));
  // An end before the start is refused; the form stays modified and nothing is stored.
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Koniec spisu jest wcześniejszy niż jego początek.");
  EXPECT_TRUE(Form->IsModified());
  Form->CountEndEdit()->Edit()->setText(QStringLiteral("15.01.2026 18:45"));
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano początek i koniec spisu inwentaryzacji INW 1/2026.");
  EXPECT_FALSE(Form->IsModified());
  TStockInventory Stored;
  Inventories->FindInventory(Closed.Id, Stored);
  EXPECT_EQ(Stored.CountStart, QDateTime(D("2026-01-15"), QTime(16, 0)));
  EXPECT_EQ(Stored.CountEnd, QDateTime(D("2026-01-15"), QTime(18, 45)));
  EXPECT_TRUE(Stored.Closed);
}

// Water 30 → 40 makes a PW with a surplus of 10. Juice 10 → 7 makes an RW.
TEST_F(StockInventoryForm, ReopenIsRefusedOnceTheSurplusIsIssued) {
  auto Form = Window(Sheet(QStringLiteral("Napoje")));
  Form->SetCounted(IndexOf(*Form, Water), C("40"));
  Form->SetCounted(IndexOf(*Form, Juice), C("7"));
  Answers = {mrYes};
  ASSERT_TRUE(Form->CloseInventory());
  ASSERT_EQ(Text(DifferenceDocuments()), "PW 1/2026\nRW 1/2026");
  // 35 of the 40 issued after the stocktaking: without the surplus of 10 the stock would be -5.
  const int32_t Rw = FRows->AddDocument(FAlfa, 2, D("2026-01-20"));
  FRows->AddLine(Rw, Water.Id, C("-35"), C("2"));
  Answers = {mrYes};
  // The question is asked and answered yes; the refusal comes after it.
  EXPECT_FALSE(Form->Reopen());
  EXPECT_EQ(U8(Questions.back()), "Otworzyć ponownie inwentaryzację INW 1/2026? Dokumenty różnic (PW 1/2026, RW 1/2026) "
                                  "zostaną usunięte.");
  EXPECT_EQ(U8(Form->StatusText()), "Nie można otworzyć inwentaryzacji INW 1/2026: towar W-1 Woda z nadwyżki (PW 1/2026) "
                                    "został już wydany - stan spadłby poniżej zera.");
  EXPECT_TRUE(Form->StatusIsError());
  // Removing the later RW and its lines straight in the database lets the reopen go through.
  FConnection->ExecSQL(QStringLiteral("DELETE FROM magazyn_pozycja WHERE id_magazyn_dokument = %1").arg(Rw));
  FConnection->ExecSQL(QStringLiteral("DELETE FROM magazyn_dokument WHERE id = %1").arg(Rw));
  Answers = {mrYes};
  ASSERT_TRUE(Form->Reopen());
  EXPECT_EQ(U8(Form->StatusText()), "Inwentaryzacja INW 1/2026 jest znów otwarta - dokumenty różnic usunięte.");
  EXPECT_TRUE(DifferenceDocuments().isEmpty());
  EXPECT_TRUE(Form->CanEdit());
  EXPECT_EQ(U8(Form->HeaderText()), "INW 1/2026 - otwarta, magazyn: Magazyn główny, grupa: Napoje.");
  EXPECT_TRUE(Form->CloseInventoryButton()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->ReopenButton()->isVisibleTo(Form.get()));
}

// Another connection saves the same sheet under another user between this form's load and its
// save. The form refuses its save, names that user and keeps its own entries.
TEST_F(StockInventoryForm, SaveFromAnotherConnectionMeanwhileIsAConflict) {
  const TStockInventory Stored = Sheet(QStringLiteral("Napoje"));
  auto Form = Window(Stored);
  ASSERT_TRUE(Form->ScanCode(WaterGtin));
  Form->DescriptionEdit()->setText(QStringLiteral("Spis roczny"));
  {
    // A second connection on the same database file, standing for another workstation.
    auto Other = OpenTestDatabase(FFolder.File(QStringLiteral("towary.db")), false);
    TProductRepository OtherProducts(Other.get());
    TStockInventoryRepository OtherInventories(&OtherProducts);
    TStockInventory Copy = Stored;
    Copy.Description = QStringLiteral("Z drugiego stanowiska");
    OtherInventories.SaveInventory(Copy, QStringLiteral("Jan Kowalski"));
  }
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Inwentaryzację INW 1/2026 zmienił w międzyczasie inny użytkownik (Jan Kowalski) - "
                                    "zamknij okno i otwórz ją ponownie.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_TRUE(Form->Inventory().Lines[IndexOf(*Form, Water)].IsCounted) << "the entries stay";
  EXPECT_EQ(U8(Form->DescriptionEdit()->text()), "Spis roczny");
  EXPECT_FALSE(Form->WasSaved());
}

// Who may do what in the sheet window.
TEST_F(StockInventoryForm, RightsDecideWhatTheWindowChanges) {
  // The inventory tables are emptied each round, so every case gets a fresh sheet numbered INW
  // 1/2026. Printing works under every right; counting, saving and closing need add rights, and
  // reopening needs full access.
  struct TCase {
    const char* Name;
    TProductAccess Access;
    bool Count, Reopen;
  };
  for (const TCase& Case : {TCase{"view", ViewOnly(), false, false}, TCase{"add", AddOnly(), true, false},
                            TCase{"add+delete", FullAccess(), true, true}}) {
    Printed.clear();
    FConnection->ExecSQL(QStringLiteral("DELETE FROM inwentaryzacja_pozycja"));
    FConnection->ExecSQL(QStringLiteral("DELETE FROM inwentaryzacja"));
    auto Form = Window(Sheet(QStringLiteral("Napoje")), Case.Access);
    EXPECT_EQ(Form->StatusText() == QStringLiteral("Tylko podgląd - brak uprawnienia do dokumentów magazynowych."),
              !Case.Count)
        << Case.Name;
    for (QWidget* Control : std::initializer_list<QWidget*>{
             Form->ScanEdit(), Form->AddProductButton(), Form->ZeroButton(), Form->StockButton(), Form->CountedEdit(),
             Form->SetCountedButton(), Form->SaveButton(), Form->CloseInventoryButton(), Form->CountStartEdit()})
      EXPECT_EQ(Control->isEnabled(), Case.Count) << Case.Name << " " << Control->objectName().toStdString();
    EXPECT_TRUE(Form->PrintSheet()) << Case.Name;
    EXPECT_TRUE(Form->PrintDifferences()) << Case.Name;
    EXPECT_EQ(Printed.size(), 2) << Case.Name;
    EXPECT_EQ(Form->ScanCode(WaterGtin), Case.Count) << Case.Name;
    EXPECT_EQ(Form->SetCounted(IndexOf(*Form, Juice), C("10")), Case.Count) << Case.Name;
    EXPECT_EQ(Form->Save(), Case.Count) << Case.Name;
    Answers = {mrYes};
    EXPECT_EQ(Form->CloseInventory(), Case.Count) << Case.Name;
    // A closed sheet only exists when closing was allowed, so the reopen checks are skipped for
    // view-only rights.
    if (!Case.Count) continue;
    EXPECT_TRUE(Form->ReopenButton()->isVisibleTo(Form.get()));
    EXPECT_EQ(Form->ReopenButton()->isEnabled(), Case.Reopen) << Case.Name;
    Answers = {mrYes};
    EXPECT_EQ(Form->Reopen(), Case.Reopen) << Case.Name;
  }
}

// The window asks before closing only when something is unsaved. That covers the close button and
// reject (Esc), but not done(mrCancel).
TEST_F(StockInventoryForm, UnsavedCountsAreAskedForOnClose) {
  auto Form = Window(Sheet(QStringLiteral("Napoje")));
  // Nothing entered: the close does not ask.
  Form->CloseButton()->click();
  // Nothing was entered, so the window closes without a question.
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(Questions.isEmpty());

  // The first sheet is still stored, so this one is INW 2/2026.
  Form = Window(Sheet(QStringLiteral("Napoje")));
  ASSERT_TRUE(Form->ScanCode(WaterGtin));
  Form->CloseButton()->click();
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(U8(Questions[0]), "Spis inwentaryzacji INW 2/2026 nie jest zapisany. Zamknąć okno bez zapisu? Wpisane ilości "
                              "zostaną utracone.");
  EXPECT_EQ(U8(QuestionTitles[0]), "Inwentaryzacja");
  EXPECT_TRUE(Form->isVisible()) << "\"Nie\" keeps the window";
  // reject() asks too; no answer is queued, so the window stays and the count is kept.
  Form->reject();
  EXPECT_TRUE(Form->isVisible()) << "Esc asks too";
  EXPECT_EQ(Form->Inventory().Lines[IndexOf(*Form, Water)].Counted, C("1"));
  // After a save there is nothing unsaved, so reject() closes with no new question.
  ASSERT_TRUE(Form->Save());
  Form->reject();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Questions.size(), 2);

  // A changed description counts; "Zamknij bez zapisu" closes.
  Form = Window(Sheet(QStringLiteral("Napoje")));
  // Typing into the description marks the form modified, just like a count.
  KeyClicks(Form->DescriptionEdit(), QStringLiteral("x"));
  EXPECT_TRUE(Form->IsModified());
  Answers = {mrYes};
  Form->reject();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Questions.size(), 3);
  // The idle close ends the window without the question.
  Form = Window(Sheet(QStringLiteral("Napoje")));
  Form->ScanCode(WaterGtin);
  // done() closes even with an unsaved scan and asks nothing.
  Form->done(mrCancel);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Questions.size(), 3);
}

// The count sheet prints what was counted but not the book stock: water's 30 must not appear.
TEST_F(StockInventoryForm, CountSheetPrintsTheCountsWithoutTheBookStock) {
  auto Form = Window(Sheet(QStringLiteral("Napoje")));
  // 2.5 pieces scanned under the base GTIN, printed as "2,5".
  Form->ScanQuantityEdit()->SetValue(C("2.5"));
  Form->ScanCode(WaterGtin);
  ASSERT_TRUE(Form->PrintSheet());
  const QString Pdf = PdfText(Printed[0], FFolder);
  for (const char* Text : {"Arkusz spisu INW 1/2026", "Spisano", "2,5", "W-1", "S-1"})
    EXPECT_TRUE(Pdf.contains(QString::fromUtf8(Text))) << Text << "\n" << U8(Pdf);
  // The "Stan" column header is absent from the text of the PDF.
  EXPECT_FALSE(Pdf.contains(QStringLiteral("Stan |"))) << U8(Pdf);
  // The printing time in the footer may hold a 30 of its own.
  EXPECT_FALSE(QString(Pdf).remove(QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}"))).contains(QStringLiteral("30")))
      << "no book stock\n" << U8(Pdf);
  // Without a print procedure the fixture form has no printer to use, so printing fails.
  Form->SetPrintProc({});
  EXPECT_FALSE(Form->PrintSheet());
}

// Both printouts go through the print preview and on to a printer.
TEST_F(StockInventoryForm, PrintoutsGoThroughThePreviewToThePrinter) {
  // Built without SetPrintProc, so both printouts open a QPrintPreviewDialog, which OnWindow
  // handles.
  TStockInventory Stored = Sheet(QStringLiteral("Napoje"));
  auto Form = std::make_unique<TfrmStockInventory>(nullptr, Inventories.get(), Alfa, Stored, FullAccess());
  Form->SetCounted(0, C("31"));
  Form->SetCounted(1, C("9"));
  QStringList Shown;
  // For each preview, the dialog's own printer is sent to a PDF file and printed. The page count
  // and the first text line of that file are recorded, then the dialog is cancelled.
  OnWindow = [&](QDialog& ADialog) {
    auto* Dialog = qobject_cast<QPrintPreviewDialog*>(&ADialog);
    auto* Preview = ADialog.findChild<QPrintPreviewWidget*>();
    if (!Dialog || !Preview) return int(mrCancel);
    Preview->updatePreview();
    // The preview's own printer, turned to a file: what the print button draws.
    const QString File = FFolder.File(QStringLiteral("drukarka.pdf"));
    Dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    Dialog->printer()->setOutputFileName(File);
    Preview->print();
    // Each printout here is one page, headed by its title.
    Shown << QString::number(Preview->pageCount()) + u'|' +
                 RunTestTool(QStringLiteral("pdftotext"), {File, QStringLiteral("-")}).section(u'\n', 0, 0);
    return int(mrCancel);
  };
  ASSERT_TRUE(Form->PrintSheet());
  ASSERT_TRUE(Form->PrintDifferences());
  EXPECT_EQ(Text(Shown), "1|Arkusz spisu INW 1/2026\n1|Różnice inwentaryzacji INW 1/2026");
}

// The picker asks for active goods only. A pick is appended at the end with the next position;
// picking a product already on the sheet selects its line and adds nothing.
TEST_F(StockInventoryForm, AddingGoodsThroughThePicker) {
  auto Form = Window(Sheet(QStringLiteral("Napoje"), true));
  TProductFilter Asked;
  TProduct Chosen = Bread;
  // Records the filter the form passes and returns Chosen as the pick.
  Form->SetPicker([&](const TProductFilter& AFilter, TProduct& AProduct) {
    Asked = AFilter;
    AProduct = Chosen;
    return true;
  });
  Form->SetFilter(sisUncounted);
  // The filter goes back to all, so the new line is visible and selected.
  ASSERT_TRUE(Form->AddProduct());
  EXPECT_EQ(U8(Form->StatusText()), "Dopisano C-1 Chleb - wpisz ilość spisaną.");
  EXPECT_EQ(Form->Filter(), sisAll);
  EXPECT_EQ(Form->SelectedIndex(), 2);
  EXPECT_EQ(Form->Inventory().Lines[2].Position, 3);
  EXPECT_EQ(Asked.Kinds, TProductKinds{pkGoods});
  EXPECT_FALSE(Asked.IncludeInactive);
  Chosen = Water;
  // Water is already a line, so the line count stays at 3.
  ASSERT_TRUE(Form->AddProduct());
  EXPECT_EQ(U8(Form->StatusText()), "W-1 Woda jest już w arkuszu.");
  EXPECT_EQ(Form->SelectedIndex(), IndexOf(*Form, Water));
  EXPECT_EQ(Form->Inventory().Lines.size(), 3);
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano inwentaryzację INW 1/2026.");
  TStockInventory Stored;
  Inventories->FindInventory(Form->Inventory().Id, Stored);
  EXPECT_EQ(Stored.Lines.size(), 3);
}

// The count-time editors hold a date and time and keep the seconds that the text hides. Typed text
// is a short date with optional hours and minutes, and a refused entry leaves the old value. The
// sheet's day stays a date-only editor.
TEST_F(StockInventoryForm, CountTimeEditors) {
  TfrmStockInventory Form(nullptr, Inventories.get(), Alfa, Sheet(), FullAccess());
  TAppDateEdit* Edit = Form.CountStartEdit();
  EXPECT_TRUE(Edit->DateTimeMode());
  EXPECT_FALSE(TfrmStockInventory::CountTime(Edit).isValid());
  const QDateTime Value(D("2026-01-15"), QTime(7, 45, 30));
  TfrmStockInventory::SetCountTime(Edit, Value);
  EXPECT_EQ(U8(Edit->Edit()->text()), "15.01.2026 07:45");
  // SetCountTime keeps 07:45:30 although the text shows 07:45. Committing the unchanged text keeps
  // the seconds too.
  EXPECT_EQ(TfrmStockInventory::CountTime(Edit), Value) << "the seconds the text does not show are kept";
  EXPECT_TRUE(Edit->Commit());
  EXPECT_EQ(TfrmStockInventory::CountTime(Edit), Value);
  TfrmStockInventory::SetCountTime(Edit, QDateTime());
  EXPECT_TRUE(Edit->Edit()->text().isEmpty());
  EXPECT_FALSE(TfrmStockInventory::CountTime(Edit).isValid());
  // Typed: the short date with hours and minutes, or the date alone at midnight.
  struct TCase {
    const char* Typed;
    QDateTime Taken; // invalid: refused
  };
  for (const TCase& Case : {TCase{"16.01.2026 8:05", QDateTime(D("2026-01-16"), QTime(8, 5))},
                            TCase{"17.01.2026", QDateTime(D("2026-01-17"), QTime(0, 0))},
                            TCase{"17.01.2026 25:00", QDateTime()}, TCase{"jutro", QDateTime()}}) {
    // Resets to 07:45:30 each round, so a refused entry can be seen leaving that value.
    TfrmStockInventory::SetCountTime(Edit, Value);
    Edit->Edit()->setText(QString::fromUtf8(Case.Typed));
    EXPECT_EQ(Edit->Commit(), Case.Taken.isValid()) << Case.Typed;
    EXPECT_EQ(Edit->DateTime(), Case.Taken.isValid() ? Case.Taken : Value) << Case.Typed;
  }
  // The day of the sheet stays a date alone.
  EXPECT_FALSE(Form.DateEdit()->DateTimeMode());
  EXPECT_EQ(U8(Form.DateEdit()->Edit()->text()), "15.01.2026");
  EXPECT_TRUE(Edit->toolTip().startsWith(QStringLiteral("Data i godzina spisu - termin inwentaryzacji w pliku JPK_MAG (2)")));
}

TEST_F(StockInventoryForm, DrawnForALook) {
  // Renders a blind and an open sheet at 1100 and 800 pixels wide into PNGs, for viewing by eye.
  // It runs only when the PNG folder is set.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  auto Blind = Window(Sheet(QStringLiteral("Napoje"), true));
  Blind->ScanCode(WaterPackGtin);
  auto Open = Window(Sheet({}, false, true));
  Open->SetCounted(0, C("28"));
  Open->SetCounted(1, C("11"));
  for (TfrmStockInventory* Form : {Blind.get(), Open.get()}) Form->resize(1100, Form->height());
  Draw(*Blind, QStringLiteral("inventory-blind-1100"));
  Draw(*Open, QStringLiteral("inventory-1100"));
  Open->resize(800, 480);
  Draw(*Open, QStringLiteral("inventory-800"));
}
