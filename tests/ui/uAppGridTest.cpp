/*
 * Tests for the grid stack: TAppGrid with its view, tree model, flat data model and footer, the
 * automatic summaries of TAppGridGrouping, the cell routines and TAppNumberFormat patterns. The
 * fixture sets a Polish default locale and default date settings, then restores the saved date
 * settings in TearDown. MakeStock builds a stock table of five columns and four rows. Most checks
 * read text back through the model or the footer, so expected numbers use a decimal comma and
 * U+00A0 as the group separator.
 */
#include "common/uAppDateText.h"
#include "ui/uAppGridControl.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppLayout.h"
#include "ui/uAppNumberFormat.h"
#include "uUiTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>

namespace {

Currency Money(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }

class AppGridTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    // The expected strings below depend on this locale for the decimal comma and the
    // non-breaking-space group separator.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // The current date settings are saved here so TearDown can put them back after the defaults
    // are used.
    Dates = TAppDateText::FormatSettings();
    TAppDateText::SetFormatSettings(TDateFormatSettings());
    Grid = std::make_unique<TAppGrid>();
    View = Grid->View();
    SetupGridView(View);
  }
  void TearDown() override {
    Grid.reset();
    TAppDateText::SetFormatSettings(Dates);
    TUiTest::TearDown();
  }

  TDateFormatSettings Dates;

  // Columns Id, Towar, Magazyn, Ilość (quantity), Wartość (money); rows from a table.
  struct TRow {
    int Id;
    const char* Item;
    const char* Store;
    const char* Quantity;
    const char* Value;
  };
  void MakeStock(std::initializer_list<TRow> ARows) {
    // The trailing true hides Id; the hidden-column test further down shows that its header
    // section is hidden while its cells are kept.
    AddGridColumn(View, QStringLiteral("Id"), gvInteger, 0, true);
    AddGridColumn(View, QStringLiteral("Towar"), gvString, 200);
    AddGridColumn(View, QStringLiteral("Magazyn"), gvString, 100);
    // Quantities show up to four optional decimals and values show exactly two.
    SetGridColumnFormat(AddGridColumn(View, QStringLiteral("Ilość"), gvCurrency, 80), QStringLiteral(",0.####"));
    SetGridColumnFormat(AddGridColumn(View, QStringLiteral("Wartość"), gvCurrency, 90), QStringLiteral(",0.00"));
    View->BeginUpdate();
    SetGridRowCount(View, static_cast<int>(ARows.size()));
    int r = 0;
    for (const TRow& row : ARows) {
      SetGridValue(View, r, 0, row.Id);
      SetGridValue(View, r, 1, QString::fromUtf8(row.Item));
      SetGridValue(View, r, 2, QString::fromUtf8(row.Store));
      SetGridValue(View, r, 3, QVariant::fromValue(Money(row.Quantity)));
      SetGridValue(View, r, 4, QVariant::fromValue(Money(row.Value)));
      ++r;
    }
    View->EndUpdate();
  }
  void MakeStock() {
    // Totals: quantity 1200 + 300.25 + 50 + 2 = 1552.25 and value 1234.5 + 99.99 + 10 + 1000000 =
    // 1001344.49. By store, Główny has 1250 and 1244.5, and Zapas has 302.25 and 1000099.99.
    MakeStock({{11, "Śruba M6", "Główny", "1200", "1234.5"},
               {12, "Nakrętka", "Zapas", "300.25", "99.99"},
               {13, "Podkładka", "Główny", "50", "10"},
               {14, "Klucz", "Zapas", "2", "1000000"}});
  }

  // The argument is a visual position, which is mapped to a column before the footer is asked for
  // its text.
  QString FooterText(int APosition) const { return Grid->Footer()->Text(View->ColumnAtPosition(APosition)); }

  std::unique_ptr<TAppGrid> Grid;
  TAppGridView* View = nullptr;
};

// IsSummed depends on the value type, the caption, whether the column is hidden and whether it
// carries an exclusion marker.
TEST_F(AppGridTest, IsSummedFollowsTypeCaptionAndMarkers) {
  struct TCase {
    const char* Caption;
    TAppGridValueType Type;
    bool Summed;
  };
  // The table pins edge cases: "VAT 23%" is summed but "Rabat %" is not, "Dni" is summed but "DNI
  // robocze" is not, and strings, dates and booleans never are.
  const TCase cases[] = {
      {"Wartość netto", gvCurrency, true},  {"Cena netto", gvCurrency, false},   {"Ilość dokumentów", gvInteger, true},
      {"Lp.", gvInteger, false},            {"Rok", gvInteger, false},           {"Dni", gvInteger, true},
      {"Rabat %", gvFloat, false},          {"VAT 23%", gvCurrency, true},       {"Stan min.", gvFloat, false},
      {"Kurs EUR", gvFloat, false},         {"Marża", gvCurrency, false},        {"Liczba osób", gvSmallint, true},
      {"Saldo", gvFmtBcd, false},           {"Waga", gvSingle, true},            {"Kwota", gvFmtBcd, true},
      {"Nazwa", gvString, false},           {"Data", gvDateTime, false},         {"Aktywna", gvBoolean, false},
      {"Pozycji", gvLargeInt, true},        {"Numer", gvLargeInt, false},        {"DNI robocze", gvInteger, false},
  };
  for (const TCase& c : cases) {
    TAppGridColumn* column = AddGridColumn(View, QString::fromUtf8(c.Caption), c.Type, 0);
    EXPECT_EQ(TAppGridGrouping::IsSummed(column), c.Summed) << c.Caption;
  }
  TAppGridColumn* hidden = AddGridColumn(View, QStringLiteral("Wartość"), gvCurrency, 0, true);
  EXPECT_FALSE(TAppGridGrouping::IsSummed(hidden));
  TAppGridColumn* excluded = AddGridColumn(View, QStringLiteral("Wartość brutto"), gvCurrency, 0);
  EXPECT_TRUE(TAppGridGrouping::IsSummed(excluded));
  // Excluding twice still leaves a single TAppGridSummaryExcluded child on the column.
  TAppGridGrouping::ExcludeFromSummary(excluded);
  TAppGridGrouping::ExcludeFromSummary(excluded);
  EXPECT_FALSE(TAppGridGrouping::IsSummed(excluded));
  EXPECT_EQ(excluded->findChildren<TAppGridSummaryExcluded*>().size(), 1);
  EXPECT_FALSE(TAppGridGrouping::IsSummed(nullptr));
}

// The column's own display format wins. Otherwise the format comes from the type: ",0.00" for
// currency, ",0.####" for float and BCD, and ",0" for integers.
TEST_F(AppGridTest, SummaryFormatFromEditorOrType) {
  TAppGridColumn* price = AddGridColumn(View, QStringLiteral("A"), gvCurrency, 0);
  EXPECT_EQ(TAppGridGrouping::SummaryFormat(price), ",0.00");
  SetGridColumnFormat(price, QStringLiteral(",0.00##"));
  EXPECT_EQ(TAppGridGrouping::SummaryFormat(price), ",0.00##");
  EXPECT_EQ(TAppGridGrouping::SummaryFormat(AddGridColumn(View, QStringLiteral("B"), gvFloat, 0)), ",0.####");
  EXPECT_EQ(TAppGridGrouping::SummaryFormat(AddGridColumn(View, QStringLiteral("C"), gvFmtBcd, 0)), ",0.####");
  EXPECT_EQ(TAppGridGrouping::SummaryFormat(AddGridColumn(View, QStringLiteral("D"), gvInteger, 0)), ",0");
}

TEST_F(AppGridTest, AutomaticSumsInFooterAndGroupFooters) {
  MakeStock();
  const TAppGridSummary* summary = View->Summary();
  // Ilość and Wartość get a footer and a group item; Id (hidden) and the texts none.
  ASSERT_EQ(summary->FooterItems().Count(), 2);
  ASSERT_EQ(summary->GroupItems().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(summary->FooterItems().Item(i).Tag, TAppGridGrouping::SummaryTag);
    EXPECT_EQ(summary->GroupItems().Item(i).Position, spGroupFooter);
    EXPECT_EQ(summary->GroupItems().Item(i).Kind, skSum);
  }
  EXPECT_TRUE(View->FooterVisible());
  EXPECT_EQ(View->GroupFooters(), gfVisibleWhenExpanded);
  EXPECT_FALSE(Grid->Footer()->isHidden());
  // 1552.25 under ",0.####" is shown as "1 552,25".
  EXPECT_EQ(FooterText(3), QString::fromUtf8("1\u00A0552,25"));
  EXPECT_EQ(FooterText(4), QString::fromUtf8("1\u00A0001\u00A0344,49"));
  EXPECT_EQ(FooterText(1), QString());

  // Position 2 is Magazyn, so there are two groups, Główny and Zapas.
  View->GroupBy(View->ColumnAtPosition(2));
  TAppGridTreeModel* model = View->Model();
  ASSERT_EQ(model->rowCount(), 2);
  const QModelIndex main = model->index(0, 0);
  EXPECT_EQ(model->RowKind(main), rkGroup);
  EXPECT_EQ(model->GroupRowText(main), QString::fromUtf8("Magazyn: Główny"));
  ASSERT_EQ(model->rowCount(main), 3);  // two records and the group footer
  const QModelIndex footer = model->index(2, 4, main);
  EXPECT_EQ(model->RowKind(footer), rkGroupFooter);
  // Główny value: 1234.5 + 10 = 1244.50.
  EXPECT_EQ(footer.data().toString(), QString::fromUtf8("1\u00A0244,50"));
  // Główny quantity: 1200 + 50 = 1250, with no decimals under ",0.####". Zapas quantity: 300.25 +
  // 2 = 302.25.
  EXPECT_EQ(model->index(2, 3, main).data().toString(), QString::fromUtf8("1\u00A0250"));
  EXPECT_EQ(model->index(2, 3, model->index(1, 0)).data().toString(), QString::fromUtf8("302,25"));
  // The footer still sums every row shown.
  EXPECT_EQ(FooterText(4), QString::fromUtf8("1\u00A0001\u00A0344,49"));
}

// Rebuilding keeps footer items with Tag 0, which are the window's own. It drops and recreates the
// automatic items, which are tagged with SummaryTag, and it skips any column that already has an
// item of its own.
TEST_F(AppGridTest, RebuildKeepsOwnItemsAndDropsAutomaticOnes) {
  MakeStock();
  TAppGridSummary* summary = View->Summary();
  TAppGridColumn* quantity = View->ColumnAtPosition(3);
  TAppGridColumn* value = View->ColumnAtPosition(4);
  // A window's own footer sum of Wartość: the automatic one goes at the next rebuild, none is added.
  TAppGridSummaryItem own;
  own.Column = value;
  own.Format = QStringLiteral(",0");
  summary->FooterItems().Add(own);
  const int changes = summary->ChangeCount();
  TAppGridGrouping::RebuildSummaries(View);
  // The whole rebuild raises ChangeCount by exactly one.
  EXPECT_EQ(summary->ChangeCount(), changes + 1);  // one recalculation for the whole rebuild
  ASSERT_EQ(summary->FooterItems().Count(), 2);
  // The automatic Quantity item is rebuilt at index 0 and the window's own Value item ends up at
  // index 1.
  EXPECT_EQ(summary->FooterItems().IndexOfColumn(value), 1);
  EXPECT_EQ(summary->FooterItems().Item(1).Tag, 0);
  EXPECT_EQ(summary->FooterItems().Item(0).Column, quantity);
  // The own ",0" format shows 1001344.49 as "1 001 344".
  EXPECT_EQ(FooterText(4), QString::fromUtf8("1\u00A0001\u00A0344"));

  // A changed column format reaches its automatic sums at the next rebuild.
  quantity->SetDisplayFormat(QStringLiteral(",0.00"));
  TAppGridGrouping::RebuildSummaries(View);
  EXPECT_EQ(summary->FooterItems().Item(0).Format, ",0.00");

  // A text column "Pozycja" removes every automatic item, the window's own stays.
  AddGridColumn(View, QStringLiteral("POZYCJA"), gvString, 0);
  EXPECT_EQ(summary->FooterItems().Count(), 1);
  EXPECT_EQ(summary->FooterItems().Item(0).Tag, 0);
  EXPECT_EQ(summary->GroupItems().Count(), 0);
  EXPECT_TRUE(View->FooterVisible());
  EXPECT_EQ(View->GroupFooters(), gfInvisible);
}

// DisableSummaries attaches one TAppGridSummaryOff marker even when called twice. It removes the
// automatic items and hides the footer, and an own item added afterwards brings the footer back at
// the next rebuild.
TEST_F(AppGridTest, DisabledSumsHideTheFooterUnlessTheWindowHasItsOwn) {
  MakeStock();
  TAppGridGrouping::DisableSummaries(View);
  TAppGridGrouping::DisableSummaries(View);
  EXPECT_EQ(View->findChildren<TAppGridSummaryOff*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_EQ(View->Summary()->FooterItems().Count(), 0);
  EXPECT_FALSE(View->FooterVisible());
  EXPECT_TRUE(Grid->Footer()->isHidden());
  EXPECT_EQ(View->GroupFooters(), gfInvisible);
  TAppGridSummaryItem own;
  own.Column = View->ColumnAtPosition(3);
  View->Summary()->FooterItems().Add(own);
  TAppGridGrouping::RebuildSummaries(View);
  EXPECT_TRUE(View->FooterVisible());
}

// Id is hidden, Nazwa is text and "Rok" is a caption that is not summed, so nothing is summed and
// no footer of either kind appears.
TEST_F(AppGridTest, ViewWithoutSummedColumnsHasNoFooters) {
  AddGridColumn(View, QStringLiteral("Id"), gvInteger, 0, true);
  AddGridColumn(View, QStringLiteral("Nazwa"), gvString, 0);
  AddGridColumn(View, QStringLiteral("Rok"), gvInteger, 0);
  EXPECT_FALSE(View->FooterVisible());
  EXPECT_EQ(View->GroupFooters(), gfInvisible);
  View->GroupBy(View->ColumnAtPosition(2));
  EXPECT_EQ(View->Model()->rowCount(View->Model()->index(0, 0)), 0);
}

// OriginalColumn and OriginalColumnIndex map a creation index to the column and to its current
// index, whatever moves happened since.
TEST_F(AppGridTest, CreationPositionsSurviveMovedColumns) {
  MakeStock();
  // The user drags Magazyn (created third) to the front and Id to the right.
  View->MoveColumn(View->ColumnAtPosition(2), 0);
  View->MoveColumn(View->ColumnAtPosition(0), 4);
  EXPECT_EQ(TAppGridGrouping::OriginalColumn(View, 2)->Caption(), "Magazyn");
  EXPECT_EQ(TAppGridGrouping::OriginalColumnIndex(View, 2), 0);
  EXPECT_EQ(TAppGridGrouping::OriginalColumnIndex(View, 0), 4);
  EXPECT_EQ(View->Column(0)->Caption(), "Magazyn");
  // A creation index out of range gives nullptr from OriginalColumn, while OriginalColumnIndex
  // passes it through unchanged (7 gives 7).
  EXPECT_EQ(TAppGridGrouping::OriginalColumn(View, 5), nullptr);
  EXPECT_EQ(TAppGridGrouping::OriginalColumn(View, -1), nullptr);
  EXPECT_EQ(TAppGridGrouping::OriginalColumnIndex(View, 7), 7);
  // The cell routines address columns by creation index, so column 2 is still Magazyn ("Zapas" in
  // row 1).
  EXPECT_EQ(GridValue(View, 1, 2).toString(), "Zapas");
  SetGridValue(View, 1, 1, QStringLiteral("Nakrętka M6"));
  EXPECT_EQ(View->ColumnAtPosition(1)->Value(1).toString(), QString::fromUtf8("Nakrętka M6"));
  // The key column is creation index 0 (Id); Id 13 is row 2.
  ASSERT_TRUE(LocateGridKey(View, 13, 0));
  EXPECT_EQ(FocusedGridKey(View, 0), 13);
  EXPECT_EQ(FocusedGridRow(View), 2);
}

TEST_F(AppGridTest, FocusAndKeysOnRowsGroupsAndEmptyViews) {
  // An empty view has no focused row, so the key reads 0 and the row reads -1.
  EXPECT_EQ(FocusedGridKey(View, 0), 0);
  EXPECT_EQ(FocusedGridRow(View), -1);
  MakeStock();
  EXPECT_EQ(FocusedGridKey(View, 0), 0);
  ASSERT_TRUE(LocateGridKey(View, 12, 0));
  // Not found: false and the focus stays.
  EXPECT_FALSE(LocateGridKey(View, 99, 0));
  EXPECT_EQ(FocusedGridKey(View, 0), 12);
  // A sort keeps the focused record.
  View->SortBy(View->ColumnAtPosition(4), Qt::DescendingOrder);
  EXPECT_EQ(View->Model()->RecordOf(View->Model()->index(0, 0)), 3);
  EXPECT_EQ(FocusedGridKey(View, 0), 12);
  // A group row focused: no record, no key.
  View->GroupBy(View->ColumnAtPosition(2));
  View->setCurrentIndex(View->Model()->index(0, 0));
  EXPECT_EQ(View->FocusedRowKind(), rkGroup);
  EXPECT_EQ(TAppGridGrouping::FocusedRecordIndex(View), -1);
  EXPECT_EQ(FocusedGridKey(View, 0), 0);
  // Locating a record in a collapsed group opens the group.
  ASSERT_TRUE(LocateGridKey(View, 14, 0));
  EXPECT_TRUE(View->isExpanded(View->currentIndex().parent()));
  EXPECT_EQ(TAppGridGrouping::SelectedRecordIndexes(View), std::vector<int>{3});
  // An empty cell gives 0.
  SetGridValue(View, 3, 0, QVariant());
  EXPECT_EQ(FocusedGridKey(View, 0), 0);
  EXPECT_EQ(TAppGridGrouping::FocusedRecordIndex(nullptr), -1);
}

// Shift-click extends the selection from the row focused by LocateGridKey (record 1) to record 3,
// giving records 1, 2 and 3. The grid is sized and shown so that visualRect gives a point that can
// be clicked.
TEST_F(AppGridTest, ShiftClickExtendsFromTheLocatedRow) {
  MakeStock();
  View->SetMultiSelect(true);
  Grid->resize(600, 300);
  Grid->show();
  ASSERT_TRUE(LocateGridKey(View, 12, 0));
  const QRect last = View->visualRect(View->Model()->IndexOfRecord(3, 1));
  QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::ShiftModifier, last.center());
  EXPECT_EQ(TAppGridGrouping::SelectedRecordIndexes(View), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(FocusedGridRow(View), 3);
}

TEST_F(AppGridTest, CellRoutinesDatesRemarksAndHiddenColumns) {
  AddGridColumn(View, QStringLiteral("Id"), gvInteger, 0, true);
  AddGridDateColumn(View, QStringLiteral("Data"), 90);
  AddGridDateTimeColumn(View, QStringLiteral("Zapisano"), 120);
  SetGridRowCount(View, 2);
  SetGridDate(View, 0, 1, QDate(2026, 2, 3));
  // An invalid QDate stores an empty cell, which is shown as empty text.
  SetGridDate(View, 1, 1, QDate());
  SetGridDate(View, 0, 2, QDateTime(QDate(2026, 2, 3), QTime(14, 5)));
  SetGridValue(View, 1, 0, 7);
  const TAppGridTreeModel* model = View->Model();
  // Under the default date settings, a date shows as "dd.MM.yyyy" and a date-time adds "hh:mm".
  EXPECT_EQ(model->index(0, 1).data().toString(), "03.02.2026");
  EXPECT_FALSE(GridValue(View, 1, 1).isValid());
  EXPECT_EQ(model->index(1, 1).data().toString(), QString());
  EXPECT_EQ(model->index(0, 2).data().toString(), "03.02.2026 14:05");
  // The hidden column is neither shown nor offered, yet its cells are kept.
  EXPECT_TRUE(View->header()->isSectionHidden(0));
  EXPECT_EQ(View->CustomizableColumns().size(), 2u);
  EXPECT_EQ(GridValue(View, 1, 0).toLongLong(), 7);
  EXPECT_EQ(View->NoDataText(), "<Brak danych>");

  TAppGrid remarks;
  TAppGridView* view = remarks.View();
  SetupGridView(view);
  AddRemarkColumns(view, 120);
  EXPECT_EQ(view->NoDataText(), "<Brak uwag>");
  EXPECT_TRUE(view->CellAutoHeight());
  EXPECT_EQ(view->ColumnAtPosition(1)->Editor(), geMemo);
  // FillRemarkRows makes one row per text: three texts give three rows and the missing captions
  // stay empty, while one text gives a single row and the extra caption is dropped.
  FillRemarkRows(view, {QStringLiteral("Uwaga")}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  ASSERT_EQ(GridRowCount(view), 3);
  EXPECT_EQ(GridValue(view, 0, 0).toString(), "Uwaga");
  EXPECT_EQ(GridValue(view, 2, 0).toString(), "");
  EXPECT_EQ(GridValue(view, 2, 1).toString(), "c");
  FillRemarkRows(view, {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("x")});
  EXPECT_EQ(GridRowCount(view), 1);
  EXPECT_EQ(GridValue(view, 0, 0).toString(), "A");
}

// The header of Magazyn is dragged and dropped on the group-by box. The box groups the view by
// that column and hides its section without reordering the header.
TEST_F(AppGridTest, HeaderDroppedOnTheGroupByBoxGroupsByItsColumn) {
  MakeStock();
  Grid->resize(700, 300);
  Grid->show();
  ASSERT_FALSE(Grid->GroupBox()->isHidden());
  QHeaderView* header = View->header();
  const int section = 2;  // Magazyn
  const QPoint start(header->sectionViewportPosition(section) + 10, header->height() / 2);
  const QPoint inBox = header->mapFrom(Grid.get(), Grid->GroupBox()->geometry().center());
  QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  // The first move, 30 pixels right, is well beyond the usual start-drag distance, so the header
  // begins a drag. The second move brings the cursor over the box before the release.
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 0)), header->viewport()->mapToGlobal(QPointF(start + QPoint(30, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &move);
  QMouseEvent up(QEvent::MouseMove, QPointF(inBox), header->viewport()->mapToGlobal(QPointF(inBox)), Qt::NoButton,
                 Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &up);
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, inBox);
  ASSERT_EQ(View->GroupedColumns().size(), 1u);
  EXPECT_EQ(View->GroupedColumns()[0]->Caption(), "Magazyn");
  EXPECT_TRUE(header->isSectionHidden(section));
  EXPECT_EQ(header->visualIndex(section), section);  // the drag moved no column
  // Dragging the chip out of the box ends the grouping.
  const QPoint chip = Grid->GroupBox()->ChipRect(0).center();
  QTest::mousePress(Grid->GroupBox(), Qt::LeftButton, Qt::NoModifier, chip);
  QTest::mouseRelease(Grid->GroupBox(), Qt::LeftButton, Qt::NoModifier, chip + QPoint(0, 200));
  EXPECT_TRUE(View->GroupedColumns().empty());
  EXPECT_FALSE(header->isSectionHidden(section));
}

// PrepareGrids finds the grid inside a layout item and the one that is a plain child of the form,
// so it returns 2.
TEST_F(AppGridTest, PrepareGridsPreparesEveryGridUnderAControl) {
  QWidget form;
  TAppLayoutControl layout(&form);
  TAppLayoutGroup* panel = layout.Root()->AddGroup(ldVertical);
  auto* first = new TAppGrid;
  TAppLayoutItem* item = panel->AddItem(first);
  auto* second = new TAppGrid(&form);
  AddGridColumn(second->View(), QStringLiteral("Wartość"), gvCurrency, 0);
  second->View()->SetGroupByBoxVisible(false);
  // Preparing a grid turns its group-by box on, allows grouping, attaches an order keeper and
  // builds the automatic summaries. It also sets the layout item and its group to avClient.
  EXPECT_EQ(TAppGridGrouping::PrepareGrids(&form), 2);
  EXPECT_TRUE(second->View()->GroupByBoxVisible());
  EXPECT_TRUE(second->View()->AllowGrouping());
  EXPECT_NE(TAppGridOrderKeeper::Find(second->View()), nullptr);
  EXPECT_EQ(second->View()->Summary()->FooterItems().Count(), 1);
  EXPECT_EQ(item->AlignVert(), avClient);
  EXPECT_EQ(panel->AlignVert(), avClient);
  EXPECT_FALSE(TAppGridGrouping::StretchVertically(first));
  // A second pass still counts both grids but does not add a second order keeper.
  EXPECT_EQ(TAppGridGrouping::PrepareGrids(&form), 2);
  EXPECT_EQ(second->View()->findChildren<TAppGridOrderKeeper*>().size(), 1);
  EXPECT_EQ(TAppGridGrouping::PrepareGrids(nullptr), 0);
}

// Both models run under Fatal model testers through growing rows, two-level grouping, sorting,
// group-footer toggling, cell edits, finding, column changes, shrinking rows and clearing all
// columns, so any broken model signal stops the test.
TEST_F(AppGridTest, ModelsPassTheModelTester) {
  QAbstractItemModelTester flat(View->Data(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester tree(View->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  MakeStock();
  SetGridRowCount(View, 6);
  SetGridValue(View, 5, 2, QStringLiteral("Główny"));
  View->GroupBy(View->ColumnAtPosition(2));
  View->GroupBy(View->ColumnAtPosition(1));
  View->SortBy(View->ColumnAtPosition(4), Qt::DescendingOrder);
  View->SetGroupFooters(gfInvisible);
  View->SetGroupFooters(gfVisibleWhenExpanded);
  View->expandAll();
  SetGridValue(View, 1, 4, QVariant::fromValue(Money("5")));
  View->Flush();
  // Upper-case "ŚRUBA" finds only record 0 ("Śruba M6"), since finding ignores letter case.
  View->SetFindText(QStringLiteral("ŚRUBA"));
  EXPECT_EQ(View->Model()->RecordOrder(), std::vector<int>{0});
  View->SetFindText(QString());
  AddGridColumn(View, QStringLiteral("Uwagi"), gvString, 0);
  View->RemoveColumn(View->ColumnAtPosition(1));
  View->ClearGrouping();
  SetGridRowCount(View, 2);
  View->BeginUpdate();
  View->ClearColumns();
  AddGridColumn(View, QStringLiteral("Id"), gvInteger, 0, true);
  View->EndUpdate();
  EXPECT_EQ(View->Model()->columnCount(), 1);
}

// Changes to the cells of the sort column are queued: Pending stays true until the event loop
// runs, and then a single rebuild re-sorts the records. The names Z3, Z2, Z1 and Z0 give the order
// 3, 2, 1, 0.
TEST_F(AppGridTest, CellChangesOfSortedColumnsAreTakenInOnce) {
  MakeStock();
  View->SortBy(View->ColumnAtPosition(1), Qt::AscendingOrder);
  const int rebuilds = View->Model()->RebuildCount();
  for (int r = 0; r < 4; ++r) SetGridValue(View, r, 1, QStringLiteral("Z%1").arg(3 - r));
  EXPECT_TRUE(View->Model()->Pending());
  QCoreApplication::processEvents();
  EXPECT_EQ(View->Model()->RebuildCount(), rebuilds + 1);
  EXPECT_EQ(View->Model()->RecordOrder(), (std::vector<int>{3, 2, 1, 0}));
  // A cell of another column changes in place and the totals follow.
  SetGridValue(View, 0, 4, QVariant::fromValue(Money("0")));
  EXPECT_FALSE(View->Model()->Pending());
  EXPECT_EQ(FooterText(4), QString::fromUtf8("1\u00A0000\u00A0109,99"));
}

TEST(AppNumberFormatTest, PatternsOfTheFloatFormatting) {
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  const QString nb = QString(QChar(0x00A0));
  struct TCase {
    const char* Pattern;
    const char* Value;
    QString Text;
  };
  // In these patterns "," groups thousands, "0" is a required digit, "#" an optional one, ";"
  // starts the negative section and quoted text is literal. Halves round away from zero (−1234.5
  // gives −1 235), and a negative value that rounds to zero, −0.004, loses its minus sign.
  const TCase cases[] = {
      {",0.00", "1234567.891", "1" + nb + "234" + nb + "567,89"},
      {",0.####", "1200", "1" + nb + "200"},
      {",0.####", "0.125", "0,125"},
      {",0.00##", "3.5", "3,50"},
      {",0.00##", "3.14159", "3,1416"},
      {",0.;-,0.", "-1234.5", "-1" + nb + "235"},
      {",0.00;-,0.00", "-0.004", "0,00"},
      {",0.00", "-12.345", "-12,35"},
      {",0", "999", "999"},
      {"0.00 'zł'", "5", QString::fromUtf8("5,00 zł")},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TAppNumberFormat::Format(QString::fromUtf8(c.Pattern), Money(c.Value)), c.Text) << c.Pattern << " " << c.Value;
  EXPECT_EQ(TAppNumberFormat::Format(QStringLiteral(",0"), qint64(-1234567)), "-1" + nb + "234" + nb + "567");
  EXPECT_EQ(TAppNumberFormat::Format(QStringLiteral(",0.####"), 2.5), "2,5");
}

// The variant-free writes store the cell SetValue stores, fall back to it for a column of another kind,
// and tell the views outside an update.
TEST_F(AppGridTest, TypedWritesMatchSetValue) {
  AddGridColumn(View, QStringLiteral("Id"), gvInteger, 0, true);
  AddGridColumn(View, QStringLiteral("Nazwa"), gvString, 0);
  AddGridColumn(View, QStringLiteral("Kwota"), gvCurrency, 0);
  AddGridColumn(View, QStringLiteral("Data"), gvDateTime, 0);
  SetGridRowCount(View, 2);
  TAppGridData* data = View->Data();
  const QDateTime midnight = QDate(2025, 3, 30).startOfDay();
  data->SetValue(0, 0, 7);
  data->SetValue(0, 1, QString());
  data->SetValue(0, 2, QVariant::fromValue(Money("-12.3456")));
  data->SetValue(0, 3, midnight);
  data->SetInteger(1, 0, 7);
  data->SetText(1, 1, QString());
  data->SetMoney(1, 2, Money("-12.3456"));
  data->SetDateTime(1, 3, midnight);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(data->Value(1, c), data->Value(0, c)) << c;
    EXPECT_EQ(data->Column(c)->IsEmpty(1), data->Column(c)->IsEmpty(0)) << c;
    EXPECT_EQ(data->Column(c)->DisplayText(1), data->Column(c)->DisplayText(0)) << c;
  }
  data->SetDateTime(1, 3, QDateTime());
  EXPECT_TRUE(data->Column(3)->IsEmpty(1));
  // A text written to a currency cell is parsed the same way SetValue parses it ("5,5").
  data->SetText(1, 2, QStringLiteral("5,5"));
  data->SetValue(0, 2, QStringLiteral("5,5"));
  EXPECT_EQ(data->Value(1, 2), data->Value(0, 2));
  // Writing an integer to a text column stores its text.
  data->SetInteger(1, 1, 42);
  EXPECT_EQ(data->Value(1, 1).toString(), "42");
  // A row past the end is ignored and adds no records.
  data->SetText(5, 1, QStringLiteral("poza"));
  EXPECT_EQ(data->RecordCount(), 2);
  int changed = 0;
  QObject::connect(data, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
  data->SetMoney(0, 2, Money("1"));
  data->BeginUpdate();
  data->SetMoney(1, 2, Money("2"));
  // Inside BeginUpdate no dataChanged is emitted, so the count stays at the one signal from the
  // write made outside the update.
  EXPECT_EQ(changed, 1);
  data->EndUpdate();
}

}  // namespace
