// The count sheet window over a real count sheet: what it shows open, blind, closed and read-only; the
// scanner field with location labels, package and GS1 codes; typed counts, clearing, the location mark;
// the prints and closing; and a whole count from scans to the stocktaking through the real closing dialog.
#include "uWmsCountTestSupport.h"

#include "common/uAppDateText.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppGridRoutines.h"
#include "wms_ui/uWmsCountCloseForm.h"
#include "wms_ui/uWmsCountSheetForm.h"

#include <QLineEdit>
#include <QPushButton>

// Fixture that adds the count sheet window on top of the count world: it opens a form with a print
// hook, simulates a scanner, and finds lines by location, product and batch.
class WmsCountSheet : public TWmsCountWindowTest {
protected:
  // Builds the form over the world's count repository and firm, with full access unless a test
  // passes another. The print proc appends each document the form prints to Printed, so tests
  // check printed columns and rows instead of printer output.
  std::unique_ptr<TfrmWmsCountSheet> Open(const TWmsCountSheet& ASheet, const TWmsAccess& AAccess = TTestWmsWorld::FullAccess()) {
    auto form = std::make_unique<TfrmWmsCountSheet>(nullptr, W->Counts.get(), W->Firm, ASheet, AAccess);
    // The lambda captures the fixture, so a form must not outlive the test that opened it.
    form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed << ADocument; });
    return form;
  }
  // Types the code into the scanner field and presses Enter there.
  static void Scan(TfrmWmsCountSheet& AForm, const QString& ACode) {
    // Focus and text are set before the Return click, so the field gets Enter the way a scanner
    // types a code and ends it.
    AForm.ScanEdit()->setFocus();
    AForm.ScanEdit()->setText(ACode);
    KeyClick(AForm.ScanEdit(), Qt::Key_Return);
  }
  // Gives the position of the first line in the form's current sheet matching location, product
  // and batch, or -1. The default empty batch matches only lines without a batch. Tests use the
  // result both as a grid row and as an index into Sheet().Lines.
  static int IndexOf(const TfrmWmsCountSheet& AForm, int32_t ALocationId, int32_t AProductId, const QString& ABatch = {}) {
    const TWmsCountLines& lines = AForm.Sheet().Lines;
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].LocationId == ALocationId && lines[i].ProductId == AProductId && lines[i].Batch == ABatch) return i;
    return -1;
  }
  // Looks the column up by its creation position rather than its visual place, so the check still
  // holds after MoveColumn.
  static bool ColumnShown(const TAppGridView* AView, int APosition) { return AView->ColumnAtPosition(APosition)->Visible(); }
  // Every document printed by forms from Open, in print order; tests read Sections[0] of the last
  // one.
  QList<TPrintDocument> Printed;
};

// Covers two failures: no repository at construction, and a sheet deleted while the window shows
// it or before Execute opens it.
TEST_F(WmsCountSheet, RefusesAMissingRepositoryAndADeletedSheet) {
  try {
    // The constructor must throw before any window work; FAIL runs only if it returns normally.
    TfrmWmsCountSheet form(nullptr, nullptr, W->Firm, TWmsCountSheet(), TTestWmsWorld::FullAccess());
    FAIL();
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), U("Arkusz spisu wymaga repozytorium spisu lokalizacji."));
  }
  // NewSheet(false) is an open, non-blind sheet with three lines: milk P1 and bread at A-01-01,
  // and bread at A-01-02.
  const TWmsCountSheet sheet = NewSheet(false);
  auto form = Open(sheet);
  W->Counts->DeleteSheet(sheet.Id, QStringLiteral("Anna Nowak"));
  // "Odśwież" over a sheet deleted meanwhile tells it and keeps what it showed
  form->findChild<QPushButton*>(QStringLiteral("btnRefresh"))->click();
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->StatusText(), U("Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
  // The failed refresh keeps the three lines already loaded rather than emptying the grid.
  EXPECT_EQ(form->Sheet().Lines.size(), 3);
  try {
    // Execute reports the same missing sheet as an EWmsError instead of opening a window.
    TfrmWmsCountSheet::Execute(W->Counts.get(), W->Firm, sheet, TTestWmsWorld::FullAccess());
    FAIL();
  } catch (const EWmsError& e) {
    EXPECT_EQ(e.Message(), U("Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
  }
}

TEST_F(WmsCountSheet, BlindSheetHidesStockUntilClosed) {
  const TWmsCountSheet sheet = NewSheet(true);
  // Bread at A-01-02 is counted as 7 in the repository before the form opens, so the form loads an
  // already counted line.
  Count(sheet, W->A2, W->Bread, "7");
  auto form = Open(sheet);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Spis lokalizacji SPL 1/2026"));
  EXPECT_EQ(form->SubtitleText()->text(), QStringLiteral("Hurtownia Alfa (NIP 123-456-32-18)"));
  // The date part goes through TAppDateText, so the expected text follows the same date format the
  // form uses.
  EXPECT_EQ(form->InfoText(), U("SPL 1/2026 - Magazyn główny, wskazane lokalizacje (3), dzień ") +
                                 TAppDateText::DateText(QDate(2026, 3, 4)) + U("; otwarty, spis ślepy."));
  // the user moved the columns: they are found by creation position
  form->LinesView()->MoveColumn(form->LinesView()->ColumnAtPosition(TfrmWmsCountSheet::clDifference), 1);
  form->LinesView()->MoveColumn(form->LinesView()->ColumnAtPosition(TfrmWmsCountSheet::clWms), 2);
  form->LoadSheet();
  EXPECT_FALSE(ColumnShown(form->LinesView(), TfrmWmsCountSheet::clWms));
  EXPECT_FALSE(ColumnShown(form->LinesView(), TfrmWmsCountSheet::clDifference));
  EXPECT_TRUE(ColumnShown(form->LinesView(), TfrmWmsCountSheet::clCounted));
  const int bread = IndexOf(*form, W->A2, W->Bread);
  // Stock and difference are left out of the blind grid entirely (invalid values), not just hidden
  // by the column.
  EXPECT_FALSE(GridValue(form->LinesView(), bread, TfrmWmsCountSheet::clWms).isValid());
  EXPECT_FALSE(GridValue(form->LinesView(), bread, TfrmWmsCountSheet::clDifference).isValid());
  EXPECT_EQ(GridValue(form->LinesView(), bread, TfrmWmsCountSheet::clCounted).value<Currency>(), C("7"));
  // Blind mode leaves out the "Pozycji z różnicą" part that the open sheet shows; 1 of the 3 lines
  // is counted and no location is marked yet.
  EXPECT_EQ(form->SummaryText(), QStringLiteral("Lokalizacji: 3, spisanych: 0. Pozycji: 3, spisanych: 1."));
  // An editable sheet starts with the focus in the scanner field.
  EXPECT_EQ(form->InitialControl(), form->ScanEdit());
  Draw(*form, QStringLiteral("count-sheet-blind"));

  // the differences wait for the closing; the sheet print leaves the stock out
  EXPECT_FALSE(form->PrintDifferences());
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->StatusText(), U("Spis ślepy - różnice widoczne po zamknięciu spisu."));
  EXPECT_TRUE(form->PrintSheet());
  ASSERT_EQ(Printed.size(), 1);
  // The blind sheet print has 7 columns; after closing it keeps the same 7, so stock never appears
  // on it.
  EXPECT_EQ(Printed[0].Sections[0].Columns.size(), 7);

  // A-01-02 is marked and the sheet is closed in book mode through the repository directly;
  // LoadSheet must pick up the closed state.
  Mark(sheet, W->A2);
  W->Counts->CloseSheet(sheet.Id, wcmBook, false, QStringLiteral("Anna Nowak"));
  form->LoadSheet();
  EXPECT_TRUE(ColumnShown(form->LinesView(), TfrmWmsCountSheet::clWms));
  EXPECT_TRUE(ColumnShown(form->LinesView(), TfrmWmsCountSheet::clDifference));
  EXPECT_EQ(GridValue(form->LinesView(), IndexOf(*form, W->A2, W->Bread), TfrmWmsCountSheet::clDifference).value<Currency>(),
            C("-3"));
  // The location count moves from 0 to 1 because A-01-02 was marked before closing.
  EXPECT_EQ(form->SummaryText(), QStringLiteral("Lokalizacji: 3, spisanych: 1. Pozycji: 3, spisanych: 1."));
  EXPECT_EQ(form->StatusText(), U("Spis zamknięty - tylko podgląd."));
  EXPECT_FALSE(form->StatusIsError());
  // The closing created an inventory number, and the info text now ends with it.
  EXPECT_TRUE(form->InfoText().endsWith(U(" Inwentaryzacja ") + form->Sheet().InventoryNumber + u'.')) << form->InfoText().toStdString();
  EXPECT_FALSE(form->Sheet().InventoryNumber.isEmpty());
  // still blind for the prints: the sheet keeps no stock column, the differences now print
  EXPECT_TRUE(form->PrintSheet());
  EXPECT_EQ(Printed.last().Sections[0].Columns.size(), 7);
  EXPECT_TRUE(form->PrintDifferences());
  // Once closed, the differences print is allowed and carries a single row.
  EXPECT_EQ(Printed.last().Sections[0].Rows.size(), 1);
  for (QWidget* control : form->EditControls()) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  // A closed sheet gives no initial control, since nothing is editable.
  EXPECT_EQ(form->InitialControl(), nullptr);
}

// Non-blind sheet: stock and difference are shown while the sheet is still open.
TEST_F(WmsCountSheet, OpenSheetShowsStockAndDifferences) {
  const TWmsCountSheet sheet = NewSheet(false);
  Count(sheet, W->A2, W->Bread, "7");
  auto form = Open(sheet);
  EXPECT_TRUE(ColumnShown(form->LinesView(), TfrmWmsCountSheet::clWms));
  EXPECT_TRUE(ColumnShown(form->LinesView(), TfrmWmsCountSheet::clDifference));
  const int bread = IndexOf(*form, W->A2, W->Bread);
  // Bread at A-01-02 has stock 10 and was counted 7, giving -3.
  EXPECT_EQ(GridValue(form->LinesView(), bread, TfrmWmsCountSheet::clWms).value<Currency>(), C("10"));
  EXPECT_EQ(GridValue(form->LinesView(), bread, TfrmWmsCountSheet::clDifference).value<Currency>(), C("-3"));
  // an uncounted line shows neither a count nor a difference
  const int milk = IndexOf(*form, W->A1, W->Milk, QStringLiteral("P1"));
  EXPECT_FALSE(GridValue(form->LinesView(), milk, TfrmWmsCountSheet::clCounted).isValid());
  EXPECT_FALSE(GridValue(form->LinesView(), milk, TfrmWmsCountSheet::clDifference).isValid());
  // With one counted line differing, the open sheet adds "Pozycji z różnicą: 1" to the summary.
  EXPECT_EQ(form->SummaryText(), QStringLiteral("Lokalizacji: 3, spisanych: 0. Pozycji: 3, spisanych: 1. Pozycji z różnicą: 1."));
  // the locations list: address, mark and line counts
  ASSERT_EQ(GridRowCount(form->LocationsView()), 3);
  EXPECT_EQ(GridValue(form->LocationsView(), 0, TfrmWmsCountSheet::coAddress).toString(), QStringLiteral("A-01-01"));
  EXPECT_EQ(GridValue(form->LocationsView(), 0, TfrmWmsCountSheet::coCounted).toString(), QStringLiteral("nie"));
  EXPECT_EQ(GridValue(form->LocationsView(), 0, TfrmWmsCountSheet::coLines).toInt(), 2);
  EXPECT_EQ(GridValue(form->LocationsView(), 1, TfrmWmsCountSheet::coCountedLines).toInt(), 1);
  EXPECT_EQ(GridValue(form->LocationsView(), 2, TfrmWmsCountSheet::coLines).toInt(), 0);
  EXPECT_EQ(form->LocationCombo()->count(), 3);
  // The combo offers the three locations and starts on the first one.
  EXPECT_EQ(form->CurrentLocationId(), W->A1);
  Draw(*form, QStringLiteral("count-sheet"));
  // A second image at 800x480 shows the layout in a narrow window.
  form->resize(800, 480);
  Draw(*form, QStringLiteral("count-sheet-800"));
}

TEST_F(WmsCountSheet, WithoutTheEditRightOnlyViewsPrintsAndRefreshes) {
  const TWmsCountSheet sheet = NewSheet(false);
  // ViewOnlyAccess lacks the edit right, so the form opens read-only while the sheet itself is
  // open.
  auto form = Open(sheet, TTestWmsWorld::ViewOnlyAccess());
  EXPECT_FALSE(form->CanEdit());
  EXPECT_TRUE(form->StatusText().startsWith(U("Tylko podgląd - "))) << form->StatusText().toStdString();
  // The read-only status names the missing right, WMS_TASKS, and is not an error.
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("WMS_TASKS")));
  EXPECT_FALSE(form->StatusIsError());
  for (QWidget* control : form->EditControls()) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  for (const char* name : {"btnPrintSheet", "btnPrintDifferences", "btnRefresh"})
    EXPECT_TRUE(form->findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled()) << name;
  // The edit methods refuse on their own too, not only through disabled buttons.
  EXPECT_FALSE(form->ScanCode(QStringLiteral("LOC-A0101")));
  EXPECT_FALSE(form->SetLineQuantity(0, C("1")));
  EXPECT_FALSE(form->ToggleLocationCounted());
  EXPECT_EQ(form->InitialControl(), nullptr);
  EXPECT_TRUE(form->PrintDifferences());
  // Printing the differences writes nothing, so Changed stays false.
  EXPECT_FALSE(form->Changed());
}

TEST_F(WmsCountSheet, ScannerFieldChoosesLocationsAndCountsCodes) {
  const TWmsCountSheet sheet = NewSheet(false);
  auto form = Open(sheet);
  // The window is shown so the focus, the Enter key and the visibility check act as in use.
  form->show();

  // no location chosen: a product is refused, the field keeps its text
  form->LocationCombo()->setCurrentIndex(-1);
  Scan(*form, QStringLiteral("5900000000017"));
  EXPECT_EQ(form->StatusText(), U("Najpierw wybierz albo zeskanuj lokalizację."));
  EXPECT_TRUE(form->StatusIsError());
  // On an error the code stays in the field for the user to correct; only successful scans empty
  // it.
  EXPECT_EQ(form->ScanEdit()->text(), QStringLiteral("5900000000017"));
  // Enter in the scanner field must not close the window.
  EXPECT_TRUE(form->isVisible());

  // the label of a location of the sheet chooses it; the field is emptied
  Scan(*form, QStringLiteral("LOC-A0101"));
  EXPECT_EQ(form->CurrentLocationId(), W->A1);
  EXPECT_EQ(form->StatusText(), U("Lokalizacja A-01-01 - skanuj towary."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_TRUE(form->ScanEdit()->text().isEmpty());
  // another location's label is just a code
  Scan(*form, QStringLiteral("K-01-01"));
  EXPECT_EQ(form->StatusText(), U("Nie znaleziono towaru o kodzie K-01-01."));
  EXPECT_EQ(form->CurrentLocationId(), W->A1);
  EXPECT_EQ(form->ScanEdit()->text(), QStringLiteral("K-01-01"));
  EXPECT_FALSE(form->Changed());

  // two scans add twice; the line added is focused
  EXPECT_TRUE(form->ScanCode(QStringLiteral("5900000000017")));
  EXPECT_TRUE(form->ScanCode(QStringLiteral("5900000000017")));
  // SelectedLine follows the line the last scan wrote.
  const TWmsCountLine bread = form->Sheet().Lines[form->SelectedLine()];
  EXPECT_EQ(bread.ProductId, W->Bread);
  EXPECT_EQ(bread.Counted, C("2"));
  EXPECT_EQ(form->StatusText(), Format(U("%s %s: spisano 2 %s (dodano 1)."), bread.ProductCode, bread.ProductName, bread.UnitName));
  EXPECT_TRUE(form->Changed());

  // the package of 12, with "Ilość:" 1 and 3, into the batch typed
  form->BatchEdit()->setText(QStringLiteral("P1"));
  form->ExpiryEdit()->SetDate(MilkExpiry());
  struct TCase {
    const char* Typed;
    const char* Added;
    const char* Counted;
  } cases[] = {{"1", "12", "12"}, {"3", "36", "48"}};
  for (const TCase& c : cases) {
    form->QuantityEdit()->setText(QString::fromLatin1(c.Typed));
    Scan(*form, QStringLiteral("15901234123454"));
    EXPECT_TRUE(form->ScanEdit()->text().isEmpty()) << c.Typed;
    const TWmsCountLine milk = form->Sheet().Lines[IndexOf(*form, W->A1, W->Milk, QStringLiteral("P1"))];
    EXPECT_EQ(milk.Counted, C(c.Counted)) << c.Typed;
    EXPECT_TRUE(form->StatusText().endsWith(Format(U(": spisano %s %s (dodano %s)."), QString::fromLatin1(c.Counted),
                                                   milk.UnitName, QString::fromLatin1(c.Added))))
        << form->StatusText().toStdString();
  }
  // "Ilość:", "Partia:" and "Ważna do:" stay for the next scan
  EXPECT_EQ(form->QuantityEdit()->Value(), C("3"));
  EXPECT_EQ(form->BatchEdit()->text(), QStringLiteral("P1"));
  EXPECT_EQ(form->ExpiryEdit()->Date(), MilkExpiry());
  // Still three lines: every scan landed on a line the sheet already had at A-01-01.
  EXPECT_EQ(form->Sheet().Lines.size(), 3);
}

TEST_F(WmsCountSheet, GsOneCodesCarryBatchExpiryAndQuantity) {
  const TWmsCountSheet sheet = NewSheet(false);
  auto form = Open(sheet);
  ASSERT_TRUE(form->SelectLocation(W->A1));
  // GS1 element strings: (01) product, (10) batch P1, (17) expiry, (30) quantity 5.
  const QString code = QStringLiteral("(01)05901234123457(10)P1(17)260630(30)5");
  // empty batch and expiry, "Ilość:" 1: the code's batch, expiry and quantity
  ASSERT_TRUE(form->ScanCode(code)) << form->StatusText().toStdString();
  EXPECT_EQ(LineOf(form->Sheet(), W->A1, W->Milk, QStringLiteral("P1")).Counted, C("5"));
  // "Ilość:" 2: the typed quantity
  form->QuantityEdit()->setText(QStringLiteral("2"));
  ASSERT_TRUE(form->ScanCode(code));
  EXPECT_EQ(LineOf(form->Sheet(), W->A1, W->Milk, QStringLiteral("P1")).Counted, C("7"));
  // a typed batch wins over the code's
  form->BatchEdit()->setText(QStringLiteral("P2"));
  ASSERT_TRUE(form->ScanCode(code)) << form->StatusText().toStdString();
  EXPECT_EQ(LineOf(form->Sheet(), W->A1, W->Milk, QStringLiteral("P2")).Counted, C("2"));
  EXPECT_EQ(LineOf(form->Sheet(), W->A1, W->Milk, QStringLiteral("P1")).Counted, C("7"));
}

TEST_F(WmsCountSheet, TypedCountsClearingAndTheLocationMark) {
  const TWmsCountSheet sheet = NewSheet(false);
  auto form = Open(sheet);
  // no line focused
  form->LinesView()->setCurrentIndex(QModelIndex());
  EXPECT_FALSE(form->SetLineQuantity(-1, C("4")));
  EXPECT_EQ(form->StatusText(), U("Zaznacz pozycję na liście."));
  EXPECT_TRUE(form->StatusIsError());

  // "Ustaw ilość" replaces the count of the focused line, twice
  const int bread = IndexOf(*form, W->A2, W->Bread);
  const TWmsCountLine line = form->Sheet().Lines[bread];
  ASSERT_TRUE(form->SelectLine(line.Id));
  // "Ustaw ilość" replaces rather than adds: 4 and then 6,5, with a decimal comma, as the final
  // count.
  for (const char* typed : {"4", "6,5"}) {
    form->QuantityEdit()->setText(QString::fromLatin1(typed));
    form->findChild<QPushButton*>(QStringLiteral("btnSetQuantity"))->click();
    EXPECT_EQ(form->Sheet().Lines[form->SelectedLine()].Counted, C(typed));
    EXPECT_EQ(form->StatusText(), Format(U("%s: spisano %s %s."), CountLineProductText(line),
                                         QString::fromLatin1(typed), line.UnitName));
  }
  // A negative count is refused; Reread shows the repository still holds 6,5 at the same index.
  EXPECT_FALSE(form->SetLineQuantity(bread, C("-1")));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->StatusText().startsWith(U("Ilość spisana towaru ")));
  EXPECT_TRUE(form->StatusText().endsWith(U(" nie może być ujemna.")));
  EXPECT_EQ(Reread(sheet).Lines[bread].Counted, C("6,5"));

  // clearing: a stock line becomes uncounted, a line added by counting goes
  ASSERT_TRUE(form->ClearLine(IndexOf(*form, W->A2, W->Bread)));
  const TWmsCountLine cleared = LineOf(form->Sheet(), W->A2, W->Bread);
  EXPECT_EQ(cleared.Id, line.Id);
  EXPECT_FALSE(cleared.IsCounted);
  // B-01-01 had no lines, so the scan adds a fourth line, and clearing that counted-only line
  // removes it.
  ASSERT_TRUE(form->SelectLocation(W->B1));
  ASSERT_TRUE(form->ScanCode(QStringLiteral("5900000000017")));
  EXPECT_EQ(form->Sheet().Lines.size(), 4);
  ASSERT_TRUE(form->ClearLine(IndexOf(*form, W->B1, W->Bread)));
  EXPECT_EQ(form->Sheet().Lines.size(), 3);
  // An index of -1 is refused.
  EXPECT_FALSE(form->ClearLine(-1));

  // the mark of B-01-01 on and off; the lines stay
  const TWmsCountLines before = form->Sheet().Lines;
  ASSERT_TRUE(form->SelectLocation(W->A2));
  // Location index 1 is A-01-02, second in the scope; the button turns its mark on.
  form->findChild<QPushButton*>(QStringLiteral("btnLocationCounted"))->click();
  EXPECT_EQ(form->StatusText(), U("Lokalizacja A-01-02 spisana - niespisane pozycje liczą się przy zamknięciu jako 0."));
  EXPECT_TRUE(form->Sheet().Locations[1].Counted);
  EXPECT_EQ(GridValue(form->LocationsView(), 1, TfrmWmsCountSheet::coCounted).toString(), QStringLiteral("tak"));
  EXPECT_EQ(form->CurrentLocationId(), W->A2);
  // The second toggle turns the mark back off, with its own status.
  ASSERT_TRUE(form->ToggleLocationCounted());
  EXPECT_EQ(form->StatusText(), U("Lokalizacja A-01-02 znów do spisania."));
  EXPECT_FALSE(form->Sheet().Locations[1].Counted);
  ASSERT_EQ(form->Sheet().Lines.size(), before.size());
  for (int i = 0; i < before.size(); ++i) {
    EXPECT_EQ(form->Sheet().Lines[i].Id, before[i].Id);
    EXPECT_EQ(form->Sheet().Lines[i].IsCounted, before[i].IsCounted);
  }
}

TEST_F(WmsCountSheet, ClosingReportsTheResultAndExecuteTellsWhetherAnythingWasWritten) {
  // The status tail depends on the numbers in the result: no inventory number gives no tail even
  // with a receipt number, and an inventory with no receipt or issue says "bez różnic księgowych".
  struct TCase {
    const char* Inventory;
    const char* Receipt;
    const char* Issue;
    const char* Tail;
  } cases[] = {
      {"INW 3/2026", "PW 4/2026", "RW 5/2026", ", inwentaryzacja INW 3/2026 (dokumenty różnic: PW 4/2026 RW 5/2026)"},
      {"INW 3/2026", "", "RW 5/2026", ", inwentaryzacja INW 3/2026 (dokumenty różnic: RW 5/2026)"},
      {"INW 3/2026", "", "", ", inwentaryzacja INW 3/2026 (bez różnic księgowych)"},
      {"", "PW 4/2026", "", ""},
  };
  for (const TCase& c : cases) {
    const TWmsCountSheet sheet = NewSheet(false);
    Mark(sheet, W->B1);
    auto form = Open(sheet);
    // The close function closes through the repository, then overwrites the move count and numbers
    // so each case's values drive the status text.
    form->SetCloseFunc([&](const TWmsCountSheet& ASheet, TWmsCountResult& AResult) {
      AResult = W->Counts->CloseSheet(ASheet.Id, wcmPlacement, false, QStringLiteral("Anna Nowak"));
      AResult.MoveCount = 2;
      AResult.InventoryNumber = QString::fromUtf8(c.Inventory);
      AResult.ReceiptNumber = QString::fromUtf8(c.Receipt);
      AResult.IssueNumber = QString::fromUtf8(c.Issue);
      return true;
    });
    ASSERT_TRUE(form->CloseSheet());
    // After closing, the form counts as changed and turns read-only whatever the tail is.
    EXPECT_EQ(form->StatusText(), Format(U("Spis %s zamknięty: ruchów korekt 2%s."), CountSheetNumber(sheet), U(c.Tail)));
    EXPECT_FALSE(form->StatusIsError());
    EXPECT_TRUE(form->Changed());
    EXPECT_FALSE(form->CanEdit());
    for (QWidget* control : form->EditControls()) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  // a closing cancelled changes nothing
  const TWmsCountSheet open = NewSheet(false);
  auto form = Open(open);
  // A close function returning false is a cancelled closing: no write, and the form stays
  // editable.
  form->SetCloseFunc([](const TWmsCountSheet&, TWmsCountResult&) { return false; });
  EXPECT_FALSE(form->CloseSheet());
  EXPECT_FALSE(form->Changed());
  EXPECT_TRUE(form->CanEdit());

  // Execute: true after a scan, false after looking only
  for (const bool scan : {true, false}) {
    // OnWindow handles the modal window Execute opens. With scan set it writes one count before
    // cancelling, so Execute reports true only when something was written. The open sheet is still
    // open because its closing was cancelled.
    OnWindow = [scan](QDialog& ADialog) {
      auto* sheetForm = qobject_cast<TfrmWmsCountSheet*>(&ADialog);
      if (sheetForm && scan) sheetForm->ScanCode(QStringLiteral("5900000000017"));
      return int(mrCancel);
    };
    EXPECT_EQ(TfrmWmsCountSheet::Execute(W->Counts.get(), W->Firm, open, TTestWmsWorld::FullAccess()), scan);
  }
}

TEST_F(WmsCountSheet, WholeCountFromScansToTheStocktaking) {
  const TWmsCountSheet sheet = NewSheet(false);
  auto form = Open(sheet);
  form->show();
  // A-01-01: Mleko P1 42 (2 more), Chleb 20 as expected; A-01-02: Chleb 7 (3 short)
  Scan(*form, QStringLiteral("LOC-A0101"));
  form->BatchEdit()->setText(QStringLiteral("P1"));
  // Batch P1, expiry and quantity 42 send the milk unit code to the milk P1 line: 42 against stock
  // 40 is 2 more.
  form->ExpiryEdit()->SetDate(MilkExpiry());
  form->QuantityEdit()->setText(QStringLiteral("42"));
  Scan(*form, QStringLiteral("5901234123457"));
  // Batch and expiry are cleared first, or the bread scan would carry them into a new bread line.
  form->BatchEdit()->clear();
  form->ExpiryEdit()->SetDate(QDate());
  form->QuantityEdit()->setText(QStringLiteral("20"));
  Scan(*form, QStringLiteral("5900000000017"));
  // Marks A-01-01 counted; the scan of the address "A-01-02" then switches the location like a
  // label.
  ASSERT_TRUE(form->ToggleLocationCounted());
  Scan(*form, QStringLiteral("A-01-02"));
  EXPECT_EQ(form->CurrentLocationId(), W->A2);
  form->QuantityEdit()->setText(QStringLiteral("7"));
  Scan(*form, QStringLiteral("5900000000017"));
  ASSERT_TRUE(form->ToggleLocationCounted());
  // A-01-01 and A-01-02 are marked, all 3 lines are counted, and 2 differ: milk +2 and bread 7 -
  // 10 = -3; bread at A-01-01 matches at 20.
  EXPECT_EQ(form->SummaryText(),
            QStringLiteral("Lokalizacji: 3, spisanych: 2. Pozycji: 3, spisanych: 3. Pozycji z różnicą: 2."));

  // the real closing dialog, book mode, "Zamknij spis"
  QString planSummary;
  // Any other dialog is cancelled; for the closing dialog the plan summary is kept, "Zamknij spis"
  // is clicked, and the dialog's own result goes back to the form.
  OnWindow = [&](QDialog& ADialog) {
    auto* close = qobject_cast<TfrmWmsCountClose*>(&ADialog);
    if (!close) return int(mrCancel);
    planSummary = close->SummaryText();
    close->CloseButton()->click();
    return ADialog.result();
  };
  form->findChild<QPushButton*>(QStringLiteral("btnCloseSheet"))->click();
  // The plan shows the surplus of 2 and the shortage of 3 with one receipt and one issue document.
  EXPECT_TRUE(planSummary.startsWith(U("Różnic w lokalizacjach: 2 (nadwyżki 2, niedobory 3); dokumenty: PW 1 towarów, RW 1.")))
      << planSummary.toStdString();
  const TWmsCountSheet closed = Reread(sheet);
  ASSERT_TRUE(closed.Closed);
  // No mode was chosen in the dialog, and the sheet was closed in book mode.
  EXPECT_EQ(closed.Mode, wcmBook);
  ASSERT_FALSE(closed.InventoryNumber.isEmpty());
  EXPECT_TRUE(form->StatusText().startsWith(Format(U("Spis SPL 1/2026 zamknięty: ruchów korekt 2, inwentaryzacja %s "
                                                     "(dokumenty różnic: PW "),
                                                   closed.InventoryNumber)))
      << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral(" RW "))) << form->StatusText().toStdString();
  // the ledger follows the count and the book stock follows the ledger
  EXPECT_EQ(W->Wms->LocatedQuantity(W->FirmId, 0, W->Milk), C("42"));
  EXPECT_EQ(W->Wms->LocatedQuantity(W->FirmId, 0, W->Bread), C("27"));
  EXPECT_TRUE(W->Wms->GetReconciliation(W->FirmId, 0, true).isEmpty());
  for (QWidget* control : form->EditControls()) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();

  // the differences print: the two lines
  ASSERT_TRUE(form->PrintDifferences());
  const TPrintSection& section = Printed.last().Sections[0];
  ASSERT_EQ(section.Rows.size(), 2);
  // Cell 6 holds the difference: +2 for milk and -3 for bread.
  EXPECT_EQ(section.Rows[0].Cells[6], QStringLiteral("2"));
  EXPECT_EQ(section.Rows[1].Cells[6], QStringLiteral("-3"));
  EXPECT_EQ(section.Notes, U("Nadwyżki: 1 pozycji, niedobory: 1."));
  Draw(*form, QStringLiteral("count-sheet-closed"));
}
