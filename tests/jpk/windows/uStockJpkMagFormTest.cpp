/*
 * Drives the JPK_MAG window through its public accessors against the seeded firm of
 * TStockJpkMagFormTest. It checks the title choices, the subject taken from the firm, the
 * documents and stocktakings grids, the summary line, the issues tab and the saving of count
 * times. Each window is built by Window with a clock fixed to the given day, so the default period
 * and structure version follow from that day. Data is seeded through Receipt, Stocktaking and
 * FRows before the window is built, or LoadDocuments is called again after a change. Host counts
 * come from a TTestJpkMagCounts handed to SetCounts, whose DuringCounts hook lets a test throw or
 * act in the middle of a load.
 */
#include "uStockJpkMagFormTest.h"

#include "stock/uStockQueries.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppEditors.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QDate In2026(2026, 2, 15); // the period: January 2026
const QDate In2027(2027, 2, 15); // January 2027

class StockJpkMagForm : public TStockJpkMagFormTest {};

bool Enabled(QWidget* AControl) { return AControl->isEnabled(); }

} // namespace

TEST_F(StockJpkMagForm, TitleChoicesAndTheirVersion) {
  // A null repository is refused in the constructor with an EArgumentNilException, whose message
  // is compared here.
  EXPECT_EQ(MessageOf<EArgumentNilException>([&] {
              TfrmStockJpkMag(nullptr, nullptr, Alfa, In2026, QString(), JpkMagAccess({upView}));
            }),
            QString::fromUtf8("Plik JPK_MAG wymaga repozytorium magazynu."));

  auto Form = Window(In2026);
  EXPECT_EQ(Form->TitleText()->text(), QStringLiteral("JPK_MAG"));
  // The subtitle keeps the NIP in its dashed form, while Subject().Nip later returns the digits
  // alone.
  EXPECT_EQ(U8(Form->SubtitleText()->text()), "Alfa (NIP 123-456-32-18) - plik na żądanie organu podatkowego");
  ASSERT_EQ(Form->WarehouseCombo()->count(), 2);
  EXPECT_EQ(U8(Form->WarehouseCombo()->itemText(0)), "Magazyn główny");
  EXPECT_EQ(Form->WarehouseCombo()->currentIndex(), 0);
  // Index 0 is the main warehouse, whose id reads as 0.
  EXPECT_EQ(Form->WarehouseId(), 0);
  // A mid-month today gives the whole previous calendar month as the default range, from its first
  // to its last day.
  EXPECT_EQ(Form->DateFilter()->Range().DateFrom, QDate(2026, 1, 1));
  EXPECT_EQ(Form->DateFilter()->Range().DateTo, QDate(2026, 1, 31));
  EXPECT_EQ(U8(Form->VersionCombo()->itemText(0)), "JPK_MAG (1) - do 31.12.2026");
  EXPECT_EQ(U8(Form->VersionCombo()->itemText(1)), "JPK_MAG (2) - od 01.01.2027");
  EXPECT_EQ(Form->PurposeCombo()->count(), 1);
  EXPECT_EQ(Form->MethodCombo()->count(), 4);
  EXPECT_EQ(Form->MethodCombo()->currentIndex(), 0);
  // A today a year later puts the default period inside the second structure's validity, so index
  // 1 is preselected.
  EXPECT_EQ(Window(In2027)->Version(), 1);

  // Version 1 now: the method belongs to (2) only, the post office to (1) only, after every change too.
  const struct {
    int Version;
    bool Method;
    bool PostOffice;
  } Cases[] = {{0, false, true}, {1, true, false}, {0, false, true}};
  for (const auto& Case : Cases) {
    Form->SetVersion(Case.Version);
    EXPECT_EQ(Form->Version(), Case.Version);
    EXPECT_EQ(Enabled(Form->MethodCombo()), Case.Method) << Case.Version;
    EXPECT_EQ(Enabled(Form->PostOfficeEdit()), Case.PostOffice) << Case.Version;
  }
  // The identity fields come from the firm record and stay read-only in every version.
  for (QWidget* Edit : {static_cast<QWidget*>(Form->NipEdit()), static_cast<QWidget*>(Form->RegonEdit()),
                        static_cast<QWidget*>(Form->FullNameEdit())})
    EXPECT_FALSE(Edit->isEnabled());
}

TEST_F(StockJpkMagForm, SubjectComesFromTheFirmAndGoesBackTrimmed) {
  // The tax office list, with its 400 entries, depends on the official schemas that FSchemas
  // points at.
  REQUIRE_OFFICIAL_SCHEMAS();
  // The padded office code still matches the office of that code, and Subject returns it trimmed.
  auto Form = Window(In2026, QStringLiteral(" 1471 "));
  EXPECT_EQ(U8(Form->TaxOfficeCombo()->currentText()), "1471 - Pierwszy Mazowiecki Urząd Skarbowy w Warszawie");
  EXPECT_EQ(Form->TaxOfficeCombo()->count(), 400);
  TStockJpkMagSubject Subject = Form->Subject();
  // The dashes of the firm's NIP are stripped, and the first address line is split so that the
  // part before the slash is the house number and the part after it the flat number.
  EXPECT_EQ(Subject.Nip, QStringLiteral("1234563218"));
  EXPECT_EQ(Subject.TaxOfficeCode, QStringLiteral("1471"));
  EXPECT_EQ(U8(Subject.Street), "Długa");
  EXPECT_EQ(Subject.HouseNumber, QStringLiteral("5"));
  EXPECT_EQ(Subject.FlatNumber, QStringLiteral("3"));
  EXPECT_EQ(Subject.PostCode, QStringLiteral("00-950"));
  EXPECT_EQ(Subject.CountryCode, QStringLiteral("PL"));

  // A code no office has stays as it is; an empty one leaves the choice empty; a blank country is Poland.
  Subject.TaxOfficeCode = QStringLiteral("9999");
  Subject.CountryCode.clear();
  Subject.City = QStringLiteral("  Radom ");
  Form->SetSubject(Subject);
  // An unknown code is kept as free text in the editable combo and read back unchanged.
  EXPECT_EQ(Form->TaxOfficeCombo()->currentText(), QStringLiteral("9999"));
  EXPECT_EQ(Form->CountryEdit()->text(), QStringLiteral("PL"));
  EXPECT_EQ(Form->Subject().TaxOfficeCode, QStringLiteral("9999"));
  EXPECT_EQ(Form->Subject().City, QStringLiteral("Radom"));
  // The country is upper-cased when read back, so a lower-case entry still yields a capital
  // two-letter code.
  Form->CountryEdit()->setText(QStringLiteral("de"));
  EXPECT_EQ(Form->Subject().CountryCode, QStringLiteral("DE"));
  Subject.TaxOfficeCode.clear();
  Form->SetSubject(Subject);
  // An empty code clears the selection to index -1 instead of keeping the previous office.
  EXPECT_EQ(Form->TaxOfficeCombo()->currentIndex(), -1);
  EXPECT_TRUE(Form->Subject().TaxOfficeCode.isEmpty());
}

TEST_F(StockJpkMagForm, DocumentsGridAndSummary) {
  // Two lines at 12.50: 100 x 12.50 + 0.5 x 12.50 = 1256.25, the value shown on the first row.
  Receipt(QDate(2026, 1, 10), {"100", "0.5"});
  Receipt(QDate(2026, 1, 20), {"-2"}); // a PZ with a negative line is still one PZ
  // A document of another kind with one negative line, added straight through FRows.
  const int32_t Issue = FRows->AddDocument(FAlfa, 2, QDate(2026, 1, 21));
  FRows->AddLine(Issue, FT1, C("-1"), C("12.5"));
  Receipt(QDate(2026, 2, 1), {"1"}); // outside the period

  auto Form = Window(In2026);
  // Only the three documents dated inside the default month are listed; the fourth falls after it.
  ASSERT_EQ(Form->Documents().size(), 3);
  const TAppGridView* View = Form->View();
  // The grid is grouped by the section column as its first grouping level.
  EXPECT_EQ(View->GroupIndex(View->ColumnAtPosition(TfrmStockJpkMag::dcSection)), 0);
  // The position column is hidden but still holds the 1-based running number that GridValue reads.
  EXPECT_FALSE(View->ColumnAtPosition(TfrmStockJpkMag::dcPosition)->Visible());
  EXPECT_EQ(GridValue(View, 0, TfrmStockJpkMag::dcPosition).toInt(), 1);
  EXPECT_EQ(GridValue(View, 0, TfrmStockJpkMag::dcNumber).toString(), Form->Documents()[0].Number);
  EXPECT_EQ(GridValue(View, 0, TfrmStockJpkMag::dcLines).toInt(), 2);
  // Cell swaps non-breaking spaces for plain ones, so the thousands separator compares as a space.
  EXPECT_EQ(U8(Cell(View, 0, TfrmStockJpkMag::dcValue)), "1 256,25");
  // Four lines in all: two on the first receipt and one on each of the other two documents.
  EXPECT_EQ(U8(Form->SummaryLabel()->text()),
            "Dokumentów: 3, pozycji: 4, wartość: 1 243,75 zł (JPK_MAG (1), 01.01.2026 - 31.01.2026).");
  // The tooltip repeats the summary so that a clipped label can still be read in full.
  EXPECT_EQ(Form->SummaryLabel()->toolTip(), Form->SummaryLabel()->text());
  EXPECT_TRUE(Form->PeriodInventories().isEmpty());

  // A range with no documents replaces the counts with a message naming the range.
  Form->SetPeriod(QDate(2025, 1, 1), QDate(2025, 1, 31));
  EXPECT_EQ(U8(Form->SummaryLabel()->text()), "Brak dokumentów magazynu w okresie (01.01.2025 - 31.01.2025).");
  // Null dates mean no date limit, so the document outside the month is counted too and the range
  // reads as all dates.
  Form->SetPeriod(QDate(), QDate());
  EXPECT_EQ(U8(Form->SummaryLabel()->text()).rfind("Dokumentów: 4,", 0), 0u);
  EXPECT_NE(Form->SummaryLabel()->text().indexOf(QStringLiteral("(JPK_MAG (1), wszystkie daty).")), -1);
}

TEST_F(StockJpkMagForm, StocktakingsLoadOnlyForTheSecondStructure) {
  Receipt(QDate(2027, 1, 5), {"10"});
  FRepository->RebuildFifo({FT1});
  Stocktaking(QDate(2027, 1, 10), true);
  Stocktaking(QDate(2027, 1, 12), false);
  Stocktaking(QDate(2027, 1, 14), false, false); // open: not in the file

  auto Form = Window(In2027);
  // All three stocktakings of the period are listed, the open one included, while only the two
  // closed ones go into the file.
  ASSERT_EQ(Form->PeriodInventories().size(), 3);
  EXPECT_EQ(Form->FileInventories().size(), 2);
  EXPECT_EQ(GridRowCount(Form->InventoriesView()), 3);
  const QString Summary = Form->SummaryLabel()->text();
  // The closed stocktaking without count times is counted separately, and the summary says the
  // file will not be made.
  EXPECT_TRUE(Summary.endsWith(QString::fromUtf8(" Inwentaryzacji: 3, w pliku: 2, bez godzin spisu: 1 (plik nie powstanie).")))
      << U8(Summary);
  // The issues tab title carries the number of issues in parentheses.
  EXPECT_EQ(U8(Form->Tabs()->Tabs()->tabText(TfrmStockJpkMag::tabIssues)),
            U8(QStringLiteral("Uwagi (%1)").arg(Form->Issues().size())));
  EXPECT_FALSE(Form->Issues().isEmpty());

  // Structure (1) has no INW section, so the stocktakings list is emptied and the count-time
  // editor and save button are disabled.
  Form->SetVersion(0);
  EXPECT_TRUE(Form->PeriodInventories().isEmpty());
  EXPECT_EQ(GridRowCount(Form->InventoriesView()), 0);
  EXPECT_FALSE(Form->CountStartEdit()->isEnabled());
  EXPECT_FALSE(Form->SaveTimesButton()->isEnabled());
  // Switching back to (2) loads the same three rows again.
  Form->SetVersion(1);
  EXPECT_EQ(GridRowCount(Form->InventoriesView()), 3);

  // Only the timed one: the summary ends with the counts and the full stop alone.
  Form->SetPeriod(QDate(2027, 1, 1), QDate(2027, 1, 10));
  // With no untimed stocktaking in range, the no-times count and the file warning are left out of
  // the summary.
  EXPECT_TRUE(Form->SummaryLabel()->text().endsWith(QStringLiteral(" Inwentaryzacji: 1, w pliku: 1.")))
      << U8(Form->SummaryLabel()->text());
}

TEST_F(StockJpkMagForm, LoadFailuresBecomeIssues) {
  auto Counts = std::make_shared<TTestJpkMagCounts>();
  // The host counts throw during the load, which gives the second issue.
  Counts->DuringCounts = [] { throw EStockJpkMagError(QStringLiteral("host niedostępny")); };
  auto Form = Window(In2027);
  Form->SetCounts(Counts);
  FConnection->ExecSQL(QStringLiteral("PRAGMA foreign_keys = OFF"));
  // Renaming the document table makes the document query fail, which gives the first issue.
  FConnection->ExecSQL(QStringLiteral("ALTER TABLE magazyn_dokument RENAME TO magazyn_dokument_x"));
  // LoadDocuments carries on after the document failure and still asks for the counts, so one
  // issue is collected per failed part, documents first.
  Form->LoadDocuments();
  ASSERT_EQ(Form->Issues().size(), 2);
  EXPECT_TRUE(Form->Issues()[0].IsError);
  EXPECT_TRUE(Form->Issues()[0].Text.startsWith(QString::fromUtf8("Nie wczytano dokumentów magazynu: ")))
      << U8(Form->Issues()[0].Text);
  // The host's error text is appended to the fixed text for the INW section.
  EXPECT_EQ(U8(Form->Issues()[1].Text), "Nie wczytano inwentaryzacji i spisów z natury (sekcja INW): host niedostępny");
  EXPECT_EQ(Form->Tabs()->Tabs()->tabText(TfrmStockJpkMag::tabIssues), QStringLiteral("Uwagi (2)"));
  EXPECT_EQ(GridRowCount(Form->IssuesView()), 2);
  // The first column of the issues grid shows the kind of each issue, here the error word.
  EXPECT_EQ(U8(GridValue(Form->IssuesView(), 0, 0).toString()), "Błąd");
  FConnection->ExecSQL(QStringLiteral("ALTER TABLE magazyn_dokument_x RENAME TO magazyn_dokument"));
  Counts->DuringCounts = nullptr;
  // A load without failures clears the issues, and the tab title loses its count.
  Form->LoadDocuments();
  EXPECT_EQ(Form->Tabs()->Tabs()->tabText(TfrmStockJpkMag::tabIssues), QStringLiteral("Uwagi"));
}

TEST_F(StockJpkMagForm, CountTimesOfAStocktaking) {
  Receipt(QDate(2027, 1, 5), {"10"});
  FRepository->RebuildFifo({FT1});
  const int32_t Id = Stocktaking(QDate(2027, 1, 12), false);
  auto Form = Window(In2027);
  // The number is kept for the conflict text expected further down.
  const QString Number = Form->PeriodInventories()[0].Number;

  // No row focused.
  Form->SetPeriod(QDate(2027, 1, 1), QDate(2027, 1, 2));
  EXPECT_FALSE(Form->SaveCountTimes());
  EXPECT_EQ(U8(Form->StatusText()), "Zaznacz inwentaryzację albo spis z natury na liście.");
  EXPECT_TRUE(Form->StatusIsError());
  Form->SetPeriod(QDate(2027, 1, 1), QDate(2027, 1, 31));
  ASSERT_TRUE(Form->SelectInventory(Id));
  // The own stocktaking's id is not found as a host count.
  EXPECT_FALSE(Form->SelectProgramCount(Id));
  EXPECT_TRUE(Form->SaveTimesButton()->isEnabled());

  // The end before the start: the goods core's text, nothing stored.
  const QDate Day(2027, 1, 12);
  // A start at 14:00 and an end at 9:00 on the same day are refused.
  Form->CountStartEdit()->SetDateTime(QDateTime(Day, QTime(14, 0)));
  Form->CountEndEdit()->SetDateTime(QDateTime(Day, QTime(9, 0)));
  EXPECT_FALSE(Form->SaveCountTimes());
  EXPECT_EQ(U8(Form->StatusText()), "Koniec spisu jest wcześniejszy niż jego początek.");
  // spis_od must still be NULL, so the refused save wrote nothing.
  const QString Stored = QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja WHERE id = %1 AND spis_od IS NOT NULL").arg(Id);
  EXPECT_EQ(Integer(Stored), 0);

  // Saved meanwhile from a second connection: the conflict text.
  {
    // A second connection to the same database file saves other times under another user, which
    // makes the window's loaded copy stale.
    auto Other = OpenTestDatabase(FFolder.File(QStringLiteral("towary.db")), false);
    TTestProductRepository Products(Other.get());
    TStockInventoryRepository Sheets(&Products);
    TStockInventory Sheet;
    ASSERT_TRUE(Sheets.FindInventory(Id, Sheet));
    Sheet.CountStart = QDateTime(Day, QTime(7, 0));
    Sheet.CountEnd = QDateTime(Day, QTime(8, 0));
    Sheets.SaveCountTimes(Sheet, QStringLiteral("Piotr"));
  }
  Form->CountStartEdit()->SetDateTime(QDateTime(Day, QTime(8, 0)));
  Form->CountEndEdit()->SetDateTime(QDateTime(Day, QTime(15, 30)));
  // The window's save runs against the older version and is refused with the conflict text naming
  // the other user.
  EXPECT_FALSE(Form->SaveCountTimes());
  EXPECT_EQ(U8(Form->StatusText()), U8(StaleVersionText(srkInventory, Number, QStringLiteral("Piotr"))));
  EXPECT_TRUE(Form->StatusIsError());

  // After a reload the times of the second connection show, and a save succeeds.
  Form->LoadDocuments();
  EXPECT_EQ(Form->CountStartEdit()->DateTime(), QDateTime(Day, QTime(7, 0)));
  Form->CountEndEdit()->SetDateTime(QDateTime(Day, QTime(15, 30)));
  EXPECT_TRUE(Form->SaveCountTimes());
  EXPECT_EQ(U8(Form->StatusText()), U8(QString::fromUtf8("Zapisano początek i koniec spisu: %1 z dnia 12.01.2027.").arg(Number)));
  EXPECT_FALSE(Form->StatusIsError());
  // The changed-by column holds the user name of the window's access.
  EXPECT_EQ(Rows(QStringLiteral("SELECT spis_od, spis_do, zmienil FROM inwentaryzacja WHERE id = %1").arg(Id)).join(u';')
                .contains(QStringLiteral("Anna Nowak (anna)")),
            true);
  // After the save the file list already holds the new end, with no reload by the test.
  EXPECT_EQ(Form->FileInventories()[0].CountEnd, QDateTime(Day, QTime(15, 30)));
  // The saved stocktaking stays focused after the save.
  EXPECT_EQ(FocusedGridKey(Form->InventoriesView(), TfrmStockJpkMag::icKey), Id);
}

TEST_F(StockJpkMagForm, CountTimesOfHostCountsAndWithoutTheAddRight) {
  auto Counts = std::make_shared<TTestJpkMagCounts>();
  TStockJpkMagCount Host;
  // One closed host count with one line, returned by every Counts call.
  Host.Source = jcsProgram;
  Host.Id = 7;
  Host.Number = QStringLiteral("SPIS 7");
  Host.Date = QDate(2027, 1, 20);
  Host.Closed = true;
  Host.Lines = {TStockJpkMagCountLine{FT1, QStringLiteral("T1"), QStringLiteral("Towar"), QStringLiteral("szt."), C("1"),
                                      C("2")}};
  Counts->Result = {Host};
  auto Form = Window(In2027);
  Form->SetCounts(Counts);
  Form->LoadDocuments();
  ASSERT_TRUE(Form->SelectProgramCount(7));
  // Id 7 is not found among the own stocktakings, as it belongs to the host.
  EXPECT_FALSE(Form->SelectInventory(7));
  // With CanSave false the host refuses changes, so the editors stay disabled and the save reports
  // the count's number.
  EXPECT_FALSE(Form->CountStartEdit()->isEnabled());
  EXPECT_FALSE(Form->SaveCountTimes());
  EXPECT_EQ(U8(Form->StatusText()), "Godzin spisu SPIS 7 nie można zmienić w tym programie.");

  // Editability is read during a load, so LoadDocuments must run again after CanSave changes.
  Counts->CanSave = true;
  Form->LoadDocuments();
  EXPECT_TRUE(Form->SaveTimesButton()->isEnabled());
  Form->CountStartEdit()->SetDateTime(QDateTime(Host.Date, QTime(8, 0)));
  Form->CountEndEdit()->SetDateTime(QDateTime(Host.Date, QTime(9, 0)));
  EXPECT_TRUE(Form->SaveCountTimes());
  // The host receives the number, both times in ISO form and the access's user name.
  EXPECT_EQ(Text(Counts->Saved), "SPIS 7 2027-01-20T08:00:00 2027-01-20T09:00:00 Anna Nowak (anna)");

  // Access without upAdd keeps saving disabled even though the host would accept it.
  auto ViewOnly = Window(In2027, QString(), JpkMagAccess({upView}));
  ViewOnly->SetCounts(Counts);
  ViewOnly->LoadDocuments();
  ASSERT_TRUE(ViewOnly->SelectProgramCount(7));
  EXPECT_FALSE(ViewOnly->CountStartEdit()->isEnabled());
  EXPECT_FALSE(ViewOnly->SaveTimesButton()->isEnabled());
  EXPECT_FALSE(ViewOnly->SaveCountTimes());
  EXPECT_TRUE(ViewOnly->StatusIsError());
  // Still only the single save from the first window.
  EXPECT_EQ(Counts->Saved.size(), 1);
  EXPECT_TRUE(ViewOnly->CheckButton()->isEnabled()); // the rest of the window works
}

TEST_F(StockJpkMagForm, AWarehouseChangedInsideALoadStartsNoSecondOne) {
  Receipt(QDate(2027, 1, 5), {"10"});
  auto Counts = std::make_shared<TTestJpkMagCounts>();
  auto Form = Window(In2027);
  Form->SetCounts(Counts);
  // StatementCount measures the SQL that a plain load runs, to compare with the load below.
  int64_t Before = FConnection->StatementCount();
  Form->LoadDocuments();
  const int64_t Plain = FConnection->StatementCount() - Before;
  const int Loads = Form->LoadCount();

  // The warehouse changes while the counts are being read.
  Counts->DuringCounts = [&] { Form->SelectWarehouse(FMag1); };
  Before = FConnection->StatementCount();
  Form->LoadDocuments();
  // The same statement count shows that the change made during the load starts no nested load.
  EXPECT_EQ(FConnection->StatementCount() - Before, Plain);
  // LoadCount grows by one only, yet the new warehouse is kept.
  EXPECT_EQ(Form->LoadCount(), Loads + 1);
  EXPECT_EQ(Form->WarehouseId(), FMag1);
  Form->SelectWarehouse(12345); // not in the list: nothing changes, no load
  EXPECT_EQ(Form->LoadCount(), Loads + 1);
  Counts->DuringCounts = nullptr;
  // Outside a load, choosing a listed warehouse starts a load at once.
  Form->SelectWarehouse(0);
  EXPECT_EQ(Form->LoadCount(), Loads + 2);
}
