// The WMS reports window over the WMS world: the warehouses offered, the filters and what reloads, the
// five grids and the summary, the tables of the tabs, printing, the CSV file and its dialog, a failed
// reload, and the window's looks.
#include "uWmsWindowTest.h"

#include "common/uException.h"
#include "platform/uDbConnection.h"
#include "stock/uStockQueries.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppMdi.h"
#include "ui/uAppScale.h"
#include "ui/uAppGridSearch.h"
#include "ui/uPrintReport.h"
#include "wms_ui/uWmsReportsForm.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QPrintPreviewWidget>
#include <QTabWidget>

#include <memory>

namespace {

class WmsReportsForm : public TWmsWindowTest {
protected:
  // Today comes from the test world's fixed clock, so the day offsets used for stock and the
  // window's report date always agree.
  static QDate Today() { return TTestWmsWorld::Now().date(); }

  // Expiring batches of Mleko: P0 expired yesterday in K-01-01, P2 today in A-01-02, P3 in ten days in
  // Q-01; and 5 Chleb received but not put away.
  void AddExpiringStock() {
    W->Move(W->Milk, 0, W->K1, "2", QStringLiteral("P0"), Today().addDays(-1));
    W->Move(W->Milk, 0, W->A2, "3", QStringLiteral("P2"), Today());
    W->Move(W->Milk, 0, W->Q1, "1.5", QStringLiteral("P3"), Today().addDays(10));
    // The receipt books Chleb without placing it anywhere, which is what later makes it the single
    // "to put away" row of the unlocated report.
    W->Receipt({{W->Bread, "5"}});
  }

  // The window loads its reports on construction, so stock must be added before this is called.
  // The print procedure is replaced so that PrintReport appends the document to Printed instead of
  // opening a preview, unless a test sets another procedure.
  std::unique_ptr<TfrmWmsReports> Window() {
    auto form = std::make_unique<TfrmWmsReports>(nullptr, W->Wms.get(), W->Firm, TTestWmsWorld::FullAccess(), Today());
    form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.push_back(ADocument); });
    return form;
  }

  // Writes the enabled flag of one warehouse row straight to the database; only windows built
  // afterwards see the change when they choose which warehouses to offer.
  void SetEnabled(int32_t AWarehouseId, bool AEnabled) {
    SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_magazyn SET wlaczony = :on WHERE id_magazyn = :id"),
               {{"on", AEnabled ? 1 : 0}, {"id", AWarehouseId}});
  }

  // Captions are taken in display position order, and hidden columns get a "-" prefix, so one list
  // checks both order and visibility, for example "-Id" for the hidden key.
  static QStringList Captions(const TAppGridView* AView) {
    QStringList captions;
    for (int i = 0; i < AView->ColumnCount(); ++i) {
      const TAppGridColumn* column = AView->ColumnAtPosition(i);
      captions << (column->Visible() ? QString() : QStringLiteral("-")) + column->Caption();
    }
    return captions;
  }

  // Display texts may contain non-breaking spaces (U+00A0); they are turned into plain spaces so
  // they compare against ordinary string literals.
  static QStringList Column(const TAppGridView* AView, int APosition) {
    QStringList texts;
    for (int row = 0; row < GridRowCount(AView); ++row)
      texts << AView->ColumnAtPosition(APosition)->DisplayText(row).replace(QChar(0xA0), u' ');
    return texts;
  }

  static QStringList Items(const QComboBox* ACombo) {
    QStringList items;
    for (int i = 0; i < ACombo->count(); ++i) items << ACombo->itemText(i);
    return items;
  }

  // Documents handed to the print procedure set in Window, in call order.
  std::vector<TPrintDocument> Printed;
};

// Without a repository the constructor throws; with one, the window opens on the main warehouse, a
// 30-day expiry window and the month of Today.
TEST_F(WmsReportsForm, RefusesAMissingRepositoryAndOpensOnTheReportsOfTheMainWarehouse) {
  try {
    // A null repository must be refused before anything is loaded.
    TfrmWmsReports form(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), Today());
    FAIL() << "no refusal";
  } catch (const EArgumentNilException& AError) {
    EXPECT_EQ(AError.Message(), U("Raporty WMS wymagają repozytorium WMS."));
  }
  AddExpiringStock();
  auto form = Window();
  EXPECT_EQ(form->TitleText()->text(), U("Raporty WMS"));
  EXPECT_EQ(form->SubtitleText()->text(), U("Hurtownia Alfa (NIP 123-456-32-18)"));
  EXPECT_EQ(Items(form->WarehouseCombo()), (QStringList{U("Magazyn główny"), U("M2 - M2")}));
  EXPECT_EQ(form->WarehouseCombo()->currentIndex(), 0);
  EXPECT_TRUE(form->WarehouseCombo()->isVisibleTo(form.get()));
  // The main warehouse has id 0, the same id SetEnabled uses for it.
  EXPECT_EQ(form->WarehouseId(), 0);
  EXPECT_EQ(form->WarehouseName(), U("Magazyn główny"));
  EXPECT_EQ(Items(form->ExpiryDaysCombo()), (QStringList{U("tylko po terminie"), U("7 dni"), U("14 dni"), U("30 dni"),
                                                         U("60 dni"), U("90 dni")}));
  // The default of 30 is the fourth item of the expiry combo, not the first.
  EXPECT_EQ(form->ExpiryDays(), 30);
  EXPECT_EQ(form->DateFilter()->Range().DateFrom, QDate(2026, 3, 1));
  EXPECT_EQ(form->DateFilter()->Range().DateTo, QDate(2026, 3, 31));
  EXPECT_EQ(form->Tabs()->Tabs()->count(), 5);
  // The search box covers all five grids, one per tab.
  EXPECT_EQ(form->Search()->ViewCount(), 5);

  // The grids: a hidden key, then what the prints leave out too.
  EXPECT_EQ(Captions(form->OccupancyView()), (QStringList{"-Id", "Adres", "Strefa", U("Towarów"), U("Ilość"),
                                                          "Stan lokalizacji", U("Kolejność zbiórki")}));
  EXPECT_EQ(Captions(form->EmptyView()), (QStringList{"-Id", "Adres", "Strefa", "Kod kreskowy", "Stan lokalizacji"}));
  EXPECT_EQ(Captions(form->UnlocatedView()),
            (QStringList{"-Id", "Kod", "Nazwa", "Partia", U("Ważna do"), "Stan", "W lokalizacjach", "Do rozlokowania",
                         "Do zebrania", "J.m."}));
  EXPECT_EQ(Captions(form->ExpiryView()), (QStringList{"-Id", "Lokalizacja", "Kod", "Nazwa", "Partia", U("Ważna do"),
                                                       "Dni", U("Ilość"), "J.m.", "Stan"}));
  EXPECT_EQ(Captions(form->MovesView()),
            (QStringList{"-Id", "Data", "Rodzaj", "Kod", "Nazwa", "Partia", U("Ilość"), "J.m.", "Z lokalizacji",
                         "Do lokalizacji", "Dokument", U("Użytkownik"), "Uwagi"}));

  // Every location, the inactive one too, with its state and pick order.
  ASSERT_EQ(form->Locations().size(), 9);
  // All nine locations are listed, including the inactive X-01 and the blocked Z-01.
  EXPECT_EQ(GridRowCount(form->OccupancyView()), 9);
  // Rows are found by their code because this test does not fix the grid order of the occupancy
  // view.
  const QStringList codes = Column(form->OccupancyView(), TfrmWmsReports::ocCode);
  const QStringList states = Column(form->OccupancyView(), TfrmWmsReports::ocState);
  EXPECT_EQ(states[codes.indexOf("X-01")], U("nieaktywna"));
  EXPECT_EQ(states[codes.indexOf("Z-01")], U("zablokowana: remont"));
  EXPECT_EQ(states[codes.indexOf("A-01-01")], U("aktywna"));
  const int a1 = codes.indexOf("A-01-01");
  EXPECT_EQ(GridValue(form->OccupancyView(), a1, TfrmWmsReports::ocProducts).toInt(), 2);
  // The test expects the pick order of A-01-01 to equal its location id, and the hidden Id column
  // to hold that id as well.
  EXPECT_EQ(GridValue(form->OccupancyView(), a1, TfrmWmsReports::ocPickOrder).toInt(), W->A1);
  EXPECT_EQ(GridValue(form->OccupancyView(), a1, TfrmWmsReports::ocId).toInt(), W->A1);
  // The empty list includes the inactive and the blocked location, in this order.
  EXPECT_EQ(Column(form->EmptyView(), TfrmWmsReports::ecCode), (QStringList{"PRZ", "WYD", "B-01-01", "X-01", "Z-01"}));

  // Book against located: Chleb to put away, the batches moved in without a receipt to take out.
  EXPECT_EQ(Column(form->UnlocatedView(), TfrmWmsReports::ucBatch), (QStringList{"", "P0", "P2", "P3"}));
  EXPECT_EQ(Column(form->UnlocatedView(), TfrmWmsReports::ucToPutAway), (QStringList{"5", "", "", ""}));
  // Quantities are shown with a decimal comma, so 1.5 appears as "1,5".
  EXPECT_EQ(Column(form->UnlocatedView(), TfrmWmsReports::ucToTakeOut), (QStringList{"", "2", "3", "1,5"}));
  // An empty cell holds an invalid QVariant rather than zero, so each row carries only one of the
  // two differences.
  EXPECT_FALSE(GridValue(form->UnlocatedView(), 0, TfrmWmsReports::ucToTakeOut).isValid());
  EXPECT_FALSE(GridValue(form->UnlocatedView(), 1, TfrmWmsReports::ucToPutAway).isValid());
  // The grid keeps the expiry as a date-time; only its date part is compared.
  EXPECT_EQ(GridValue(form->UnlocatedView(), 1, TfrmWmsReports::ucExpiry).toDateTime().date(), Today().addDays(-1));

  // Expiry: expired first, the batch and its date apart.
  EXPECT_EQ(Column(form->ExpiryView(), TfrmWmsReports::xcLocation), (QStringList{"K-01-01", "A-01-02", "Q-01"}));
  EXPECT_EQ(Column(form->ExpiryView(), TfrmWmsReports::xcDays), (QStringList{"-1", "0", "10"}));
  EXPECT_EQ(Column(form->ExpiryView(), TfrmWmsReports::xcState), (QStringList{U("po terminie"), U("kończy się"),
                                                                              U("kończy się")}));
  EXPECT_EQ(GridValue(form->ExpiryView(), 2, TfrmWmsReports::xcExpiry).toDateTime().date(), Today().addDays(10));

  // Moves of the month, newest first (the later ids), from outside the locations.
  ASSERT_EQ(form->Moves().size(), 6);
  EXPECT_EQ(Column(form->MovesView(), TfrmWmsReports::mcFrom), QStringList(6, U("(poza)")));
  // The batch cell joins the batch code with its expiry date in parentheses.
  EXPECT_EQ(Column(form->MovesView(), TfrmWmsReports::mcBatch).contains(U("P3 (do 14.03.2026)")), true);

  // Worked totals: 4 occupied + 5 empty = 9 locations; 1 to put away (Chleb) and 3 to take out
  // (P0, P2, P3); 1 expired (P0) and 2 ending (P2, P3); 6 moves.
  EXPECT_EQ(form->SummaryLabel()->text(),
            U("Lokalizacji: 9 (zajętych 4, pustych 5). Towary bez lokalizacji: do rozlokowania 1, do zebrania 3. "
              "Partie po terminie: 1, kończące się: 2. Ruchy w okresie: 6."));
}

TEST_F(WmsReportsForm, OffersTheWmsWarehousesOrAllWhenNone) {
  struct TCase {
    bool Main, Second, Third;
    QStringList Offered;
    bool Combo;
  };
  const QString main = U("Magazyn główny"), second = U("M2 - M2"), third = U("M3 - M3");
  // Main and second enabled: those two are offered and the combo is shown. None enabled: every
  // warehouse is offered. Only the second: it alone is offered, the combo is hidden and the window
  // is fixed to that warehouse.
  const TCase cases[] = {
      {true, true, false, {main, second}, true},
      {false, false, false, {main, second, third}, true},
      {false, true, false, {second}, false},
  };
  // Each case sets all three flags, so no case depends on the one before it.
  for (const TCase& c : cases) {
    SetEnabled(0, c.Main);
    SetEnabled(W->Second, c.Second);
    SetEnabled(W->Third, c.Third);
    auto form = Window();
    EXPECT_EQ(Items(form->WarehouseCombo()), c.Offered);
    EXPECT_EQ(form->WarehouseCombo()->isVisibleTo(form.get()), c.Combo) << c.Offered.join(u',').toStdString();
    // With a single warehouse the window loads that warehouse, which holds one location and has no
    // moves.
    if (c.Offered.size() == 1) {
      EXPECT_EQ(form->WarehouseId(), W->Second);
      EXPECT_EQ(form->WarehouseName(), second);
      ASSERT_EQ(form->Locations().size(), 1);
      EXPECT_EQ(form->Locations()[0].Id, W->SecondA);
      EXPECT_TRUE(form->Moves().isEmpty());
    } else {
      EXPECT_EQ(form->Locations().size(), 9);
      EXPECT_EQ(form->Moves().size(), 3);
    }
  }
}

TEST_F(WmsReportsForm, AChangeOfWarehouseExpiryDaysOrPeriodReloadsAllFive) {
  AddExpiringStock();
  auto form = Window();
  // Construction performs exactly one load.
  EXPECT_EQ(form->LoadCount(), 1);

  // Each change sees a location added meanwhile: every report is read again, not only its own.
  W->AddLocation(QStringLiteral("C-01"));
  // Index 0, "only expired", gives 0 days: P0 (-1) and P2 (0) stay listed and P3 (10) drops out,
  // and the tab title reads "0 dni".
  form->ExpiryDaysCombo()->setCurrentIndex(0);
  EXPECT_EQ(form->LoadCount(), 2);
  EXPECT_EQ(form->ExpiryDays(), 0);
  EXPECT_EQ(form->Locations().size(), 10);
  EXPECT_EQ(Column(form->ExpiryView(), TfrmWmsReports::xcLocation), (QStringList{"K-01-01", "A-01-02"}));
  EXPECT_EQ(form->Table(TfrmWmsReports::tabExpiry).Title, U("Partie po terminie i kończące się w ciągu 0 dni"));
  form->ExpiryDaysCombo()->setCurrentIndex(5);
  EXPECT_EQ(form->ExpiryDays(), 90);
  EXPECT_EQ(form->Expiry().size(), 3); // P1 ends in June, 118 days on

  W->AddLocation(QStringLiteral("C-02"));
  // The preset change is a single reload, taking the count from 3 to 4; no move falls in the
  // previous month, and C-02 brings the number of locations to 11.
  form->DateFilter()->SetPreset(drpLastMonth);
  EXPECT_EQ(form->LoadCount(), 4);
  EXPECT_TRUE(form->Moves().isEmpty());
  EXPECT_EQ(GridRowCount(form->MovesView()), 0);
  EXPECT_EQ(form->Locations().size(), 11);
  EXPECT_EQ(GridRowCount(form->OccupancyView()), 11);
  // The expiry list does not depend on the period: it still follows the 90-day setting.
  EXPECT_EQ(form->Expiry().size(), 3);
  EXPECT_TRUE(form->SummaryLabel()->text().endsWith(U("Ruchy w okresie: 0.")));

  // Choosing the second warehouse reloads everything for it: one location, no stock, so every
  // count in the summary is zero.
  form->WarehouseCombo()->setCurrentIndex(1);
  EXPECT_EQ(form->LoadCount(), 5);
  EXPECT_EQ(form->WarehouseId(), W->Second);
  ASSERT_EQ(form->Locations().size(), 1);
  EXPECT_TRUE(form->Expiry().isEmpty());
  EXPECT_TRUE(form->Unlocated().isEmpty());
  EXPECT_EQ(form->SummaryLabel()->text(),
            U("Lokalizacji: 1 (zajętych 0, pustych 1). Towary bez lokalizacji: do rozlokowania 0, do zebrania 0. "
              "Partie po terminie: 0, kończące się: 0. Ruchy w okresie: 0."));
}

TEST_F(WmsReportsForm, TablesOfTheTabsAndPrinting) {
  AddExpiringStock();
  auto form = Window();
  struct TCase {
    int Tab;
    const char* Title;
    int Rows;
  };
  // Tabs 0 to 4 map to the five reports. -1 means the current tab, as the check after SelectTab
  // shows; 5, beyond the last tab, gives the occupancy table while tab 0 is current.
  const TCase cases[] = {
      {0, "Zajętość lokalizacji", 9},
      {1, "Puste lokalizacje", 5},
      {2, "Towary bez lokalizacji (uzgodnienie ze stanem)", 4},
      {3, "Partie po terminie i kończące się w ciągu 30 dni", 3},
      {4, "Historia ruchów WMS", 6},
      {5, "Zajętość lokalizacji", 9},
      {-1, "Zajętość lokalizacji", 9},
  };
  for (const TCase& c : cases) {
    const TWmsReportTable table = form->Table(c.Tab);
    EXPECT_EQ(table.Title, U(c.Title)) << c.Tab;
    EXPECT_EQ(table.Rows.size(), c.Rows) << c.Tab;
  }

  form->SelectTab(TfrmWmsReports::tabMoves);
  EXPECT_EQ(form->Tabs()->TabIndex(), TfrmWmsReports::tabMoves);
  EXPECT_EQ(form->Table(-1).Title, U("Historia ruchów WMS"));
  // PrintReport builds the document of the current tab and hands it to the print procedure,
  // returning true when a procedure ran.
  ASSERT_TRUE(form->PrintReport());
  ASSERT_EQ(Printed.size(), 1u);
  EXPECT_EQ(Printed[0].Title, U("Historia ruchów WMS"));
  // The subtitle joins the firm with its NIP, the warehouse name and the report date.
  EXPECT_EQ(Printed[0].Subtitle, U("Hurtownia Alfa (NIP 123-456-32-18) - Magazyn główny, 2026.03.04"));
  EXPECT_EQ(Printed[0].Sections[0].Rows.size(), 6);
  EXPECT_EQ(Printed[0].Sections[0].Notes, U("Ruchów: 6."));
  // With an empty procedure nothing can be printed, so PrintReport returns false.
  form->SetPrintProc({});
  EXPECT_FALSE(form->PrintReport());

  // The default procedure: the print preview.
  int pages = 0;
  // OnWindow answers each modal dialog; here it only acts on the preview dialog, where it renders
  // the pages, counts them, optionally saves a picture, and closes with Cancel.
  OnWindow = [&](QDialog& ADialog) {
    auto* preview = ADialog.findChild<QPrintPreviewWidget*>();
    if (!preview) return int(mrCancel);
    ADialog.resize(1100, 700);
    ADialog.show();
    preview->updatePreview();
    pages = preview->pageCount();
    if (!PngFolder().isEmpty()) ADialog.grab().save(QDir(PngFolder()).filePath(QStringLiteral("wms-reports-preview.png")));
    return int(mrCancel);
  };
  auto shown = Window();
  shown->SelectTab(TfrmWmsReports::tabExpiry);
  // Going through TPrintReport::ShowDocument brings up the real preview dialog that the hook above
  // handles.
  shown->SetPrintProc([](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); });
  EXPECT_TRUE(shown->PrintReport());
  // The three expiry rows fit on a single page.
  EXPECT_EQ(pages, 1);
}

TEST_F(WmsReportsForm, SavesTheCurrentTabAsCsvThroughTheSaveDialog) {
  auto form = Window();
  const QString target = W->Folder.File(QStringLiteral("raport.csv"));
  QString proposed;
  // The dialog must be in save mode with the CSV filter and the csv suffix, and overwrite
  // confirmation must stay switched on; the hook records the proposed name and then selects the
  // target.
  OnWindow = [&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<QFileDialog&>(ADialog);
    EXPECT_EQ(dialog.windowTitle(), U("Zapisz raport WMS"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), QStringList{U("Plik CSV (*.csv)")});
    EXPECT_EQ(dialog.defaultSuffix(), U("csv"));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
    dialog.selectFile(target);
    return int(QDialog::Accepted);
  };
  // An existing file at the target shows that saving replaces its content.
  W->Folder.Write(QStringLiteral("raport.csv"), QByteArrayLiteral("stara"));
  ASSERT_TRUE(form->SaveCsv());
  // The proposed file name is the title of the current tab plus ".csv".
  EXPECT_EQ(proposed, U("Zajętość lokalizacji.csv"));
  // The saved file is three prefix bytes followed by the UTF-8 CSV of the occupancy table.
  const QByteArray expected = QByteArrayLiteral("\xEF\xBB\xBF") + form->Table(0).ToCsv().toUtf8();
  EXPECT_EQ(TTestFolder::Read(target), expected);
  // The hidden Id column is left out of the CSV, and the first data row starts with PRZ.
  EXPECT_TRUE(expected.contains("Adres;Strefa;Towarów;Ilość;Stan lokalizacji\r\nPRZ;"));
  EXPECT_EQ(form->StatusText(), U("Zapisano plik ") + QDir::toNativeSeparators(target) + u'.');
  EXPECT_FALSE(form->StatusIsError());
  // After a successful save no ".tmp" file is left beside the target.
  EXPECT_FALSE(QFile::exists(target + QStringLiteral(".tmp")));

  // A file the moves report cannot be written to: the error in the status line, the old file kept.
  form->SelectTab(TfrmWmsReports::tabMoves);
  struct TCase {
    QString Path;
    bool Existing;
  };
  // A path below a regular file cannot be created; a directory named target + ".tmp" makes saving
  // to the existing target fail as well.
  const QString blocker = W->Folder.Write(QStringLiteral("plik"), QByteArrayLiteral("x"));
  ASSERT_TRUE(QDir().mkpath(target + QStringLiteral(".tmp")));
  // First case: a path inside a file, with nothing there before. Second case: the existing target,
  // whose old content must survive the failed save.
  for (const TCase& c : {TCase{blocker + QStringLiteral("/raport.csv"), false}, TCase{target, true}}) {
    // This replaces the dialog; the proposed name it receives is the tab title without the ".csv"
    // the dialog showed.
    form->SetFileNameFunc([&c](const QString& AProposed, QString& AFileName) {
      EXPECT_EQ(AProposed, U("Historia ruchów WMS"));
      AFileName = c.Path;
      return true;
    });
    EXPECT_FALSE(form->SaveCsv());
    EXPECT_TRUE(form->StatusText().startsWith(U("Nie zapisano pliku: Nie można zapisać pliku \"") + c.Path + u'"'))
        << form->StatusText().toStdString();
    EXPECT_TRUE(form->StatusIsError());
    if (c.Existing) {
      EXPECT_EQ(TTestFolder::Read(target), expected);
    }
  }

  // Cancelled, or an empty name: nothing written, the status as it was.
  form->SetStatus(U("przed"), false);
  OnWindow = [](QDialog&) { return int(QDialog::Rejected); };
  // AskFileName is the dialog-based function; the rejected dialog makes SaveCsv return false.
  form->SetFileNameFunc(&TfrmWmsReports::AskFileName);
  EXPECT_FALSE(form->SaveCsv());
  // An empty name returned together with true is treated like a cancel.
  form->SetFileNameFunc([](const QString&, QString& AFileName) {
    AFileName.clear();
    return true;
  });
  EXPECT_FALSE(form->SaveCsv());
  EXPECT_EQ(form->StatusText(), U("przed"));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(TTestFolder::Read(target), expected);
}

// A reload whose later read fails leaves what the window shows, prints and saves as the last load gave it.
TEST_F(WmsReportsForm, AFailedReloadKeepsThePreviousLoad) {
  AddExpiringStock();
  auto form = Window();
  // Both changes come after the first load, so a successful reload would show 10 locations and 7
  // moves.
  W->AddLocation(QStringLiteral("C-01"));
  W->Move(W->Bread, 0, W->B1, "1");
  // Renaming a table the reports read makes the next load throw.
  SqlExecute(*W->Connection, QStringLiteral("ALTER TABLE magazyn_partia RENAME TO magazyn_partia_x"));
  const QString summary = form->SummaryLabel()->text();
  // The throw leaves every grid, list and the summary exactly as the first load produced them.
  EXPECT_THROW(form->LoadReports(), Exception);
  EXPECT_EQ(form->Locations().size(), 9);
  EXPECT_EQ(GridRowCount(form->OccupancyView()), 9);
  EXPECT_EQ(GridRowCount(form->EmptyView()), 5);
  EXPECT_EQ(form->Moves().size(), 6);
  EXPECT_EQ(GridRowCount(form->MovesView()), 6);
  EXPECT_EQ(form->SummaryLabel()->text(), summary);
  ASSERT_TRUE(form->PrintReport());
  EXPECT_EQ(Printed.back().Sections[0].Rows.size(), 9);
  const QString target = W->Folder.File(QStringLiteral("po-bledzie.csv"));
  form->SetFileNameFunc([&](const QString&, QString& AFileName) {
    AFileName = target;
    return true;
  });
  ASSERT_TRUE(form->SaveCsv());
  // Ten line ends: the header plus nine rows of the earlier load.
  EXPECT_EQ(TTestFolder::Read(target).count("\r\n"), 10);

  // The failure is the reader's: a change of the expiry days reaches the error too.
  EXPECT_THROW(form->ExpiryDaysCombo()->setCurrentIndex(1), Exception);
  EXPECT_EQ(form->Expiry().size(), 3);
}

// Docked as a tab of a main window of the program's width and of its minimum size: every command lies
// inside the window; drawn light and dark.
TEST_F(WmsReportsForm, DockedAtTheMainWindowsSizesEveryCommandShows) {
  AddExpiringStock();
  // Scale and form fitting are set up before any window is built.
  TAppScale::SetScale(100, false);
  TAppFormFit::Initialize();
  QMainWindow main;
  auto* ribbon = new QWidget;
  // The fixed-height menu widget takes 140 pixels away from the space left for the docked window.
  ribbon->setFixedHeight(140);
  main.setMenuWidget(ribbon);
  // The main form must be registered and the MDI initialised before Open can dock a window.
  TAppMainForm::Set(&main);
  TAppMdi::Initialize(&main);
  main.resize(1100, 680);
  main.show();
  // Open builds the window through the factory; the cast fails to null unless a reports window
  // comes back.
  auto* form = qobject_cast<TfrmWmsReports*>(TAppMdi::Open(QStringLiteral("WMS_REPORTS"), [this] {
    return new TfrmWmsReports(nullptr, W->Wms.get(), W->Firm, TTestWmsWorld::FullAccess(), Today());
  }));
  ASSERT_NE(form, nullptr);
  // A long status text checks that the commands still fit while it is shown.
  form->SetStatus(U("Zapisano plik /home/anna/Zajętość lokalizacji.csv."), false);
  for (const QSize size : {QSize(1100, 680), QSize(800, 480)}) {
    main.resize(size);
    // Several event passes let the layouts settle after the resize before positions are measured.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QRect shown(QPoint(0, 0), main.size());
    QList<QWidget*> controls;
    // Every button in grpCommands, the search edit, the expiry combo and the date filter's "to"
    // edit must be visible and lie wholly inside the main window.
    for (QPushButton* button : form->findChild<QWidget*>(QStringLiteral("grpCommands"))->findChildren<QPushButton*>())
      controls << button;
    controls << form->Search()->Edit() << form->ExpiryDaysCombo() << form->DateFilter()->ToEdit();
    for (QWidget* control : controls) {
      const QRect at(control->mapTo(&main, QPoint(0, 0)), control->size());
      EXPECT_TRUE(control->isVisibleTo(&main) && shown.contains(at))
          << size.width() << " " << control->objectName().toStdString();
    }
    // The suffix is the width, for example "-800".
    const QString suffix = QStringLiteral("-%1").arg(size.width());
    Draw(main, QStringLiteral("wms-reports") + suffix);
    form->SelectTab(TfrmWmsReports::tabMoves);
    Draw(main, QStringLiteral("wms-reports-moves") + suffix);
    // The occupancy tab is selected again so that the next size starts from the same state.
    form->SelectTab(TfrmWmsReports::tabOccupancy);
  }
  // Teardown runs in reverse order of the set-up above.
  TAppMdi::FreeAll();
  TAppMdi::Finalize();
  TAppMainForm::Set(nullptr);
  TAppFormFit::Finalize();
}

} // namespace
