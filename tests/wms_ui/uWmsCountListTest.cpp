// The new location count dialog and the list of counts over the WMS world: the warehouses and zones
// offered, the live preview against the repository's own scope, the refusals word for word, the created
// sheet; the list with its filter, summary and rights, and its commands.
#include "uWmsCountTestSupport.h"

#include "stock/uStockQueries.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppGridSearch.h"
#include "wms_ui/uWmsCountNewForm.h"
#include "wms_ui/uWmsCountPrints.h"
#include "wms_ui/uWmsCountSheetsForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// Fixture for the new count dialog and the count list. The list's open, print and confirm hooks
// feed recorders, so tests see what was opened, printed and asked without real windows.
class WmsCountList : public TWmsCountWindowTest {
protected:
  // The day comes from the test world's Now, so the dialogs and the repository agree on the day
  // and on the year used for numbering and filtering.
  static QDate Today() { return TTestWmsWorld::Now().date(); }

  std::unique_ptr<TfrmWmsCountNew> NewDialog() {
    return std::make_unique<TfrmWmsCountNew>(nullptr, W->Counts.get(), W->Firm, QStringLiteral("Anna Nowak"), Today());
  }

  // Full rights by default. The open hook records the id and reports success, the print hook keeps
  // the document, and the confirm hook records the question and answers ConfirmAnswer.
  std::unique_ptr<TfrmWmsCountSheets> List(const TWmsAccess& AAccess = TTestWmsWorld::FullAccess()) {
    auto form = std::make_unique<TfrmWmsCountSheets>(nullptr, W->Counts.get(), W->Firm, AAccess, Today());
    form->SetOpenFunc([this](const TWmsCountSheet& ASheet) {
      Opened << ASheet.Id;
      return true;
    });
    form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.push_back(ADocument); });
    form->SetConfirmFunc([this](const QString& AText) {
      Questions << AText;
      return ConfirmAnswer;
    });
    return form;
  }

  // Flips the WMS flag straight in the table, behind the repository, to test refusals that read
  // the flag when the command runs. Id 0 is the main warehouse here: it is the first combo entry,
  // and WarehouseId() gives 0 for it.
  void SetEnabled(int32_t AWarehouseId, bool AEnabled) {
    SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_magazyn SET wlaczony = :on WHERE id_magazyn = :id"),
               {{"on", AEnabled ? 1 : 0}, {"id", AWarehouseId}});
  }

  // Every item text of the combo, in combo order.
  static QStringList Items(const QComboBox* ACombo) {
    QStringList items;
    for (int i = 0; i < ACombo->count(); ++i) items << ACombo->itemText(i);
    return items;
  }

  // Starts at column 1, so index 0 of the result is the number column, not Id. Non-breaking spaces
  // in the display text become plain spaces so cells compare with plain literals.
  static QStringList Row(const TAppGridView* AView, int ARow) {
    QStringList cells;
    for (int column = 1; column < AView->ColumnCount(); ++column)
      cells << AView->ColumnAtPosition(column)->DisplayText(ARow).replace(QChar(0xA0), u' ');
    return cells;
  }

  // Ids passed to the open hook, in call order.
  QList<int32_t> Opened;
  // Documents passed to the print hook, in call order.
  std::vector<TPrintDocument> Printed;
  // What the confirm hook answers. Tests set it to false to see a refused deletion.
  bool ConfirmAnswer = true;
};

TEST_F(WmsCountList, NewCountDialogOffersTheWmsWarehousesAndItsDefaults) {
  try {
    TfrmWmsCountNew form(nullptr, nullptr, W->Firm, QString(), Today());
    FAIL() << "no refusal";
  } catch (const EArgumentNilException& AError) {
    EXPECT_EQ(AError.Message(), U("Okno nowego spisu wymaga repozytorium spisu lokalizacji."));
  }
  auto form = NewDialog();
  EXPECT_EQ(form->TitleText()->text(), U("Nowy spis lokalizacji"));
  EXPECT_EQ(form->SubtitleText()->text(), U("Hurtownia Alfa (NIP 123-456-32-18)"));
  // Only warehouses with WMS on are offered. The main one shows its name alone, the second its
  // code and name.
  EXPECT_EQ(Items(form->WarehouseCombo()), (QStringList{U("Magazyn główny"), U("M2 - M2")}));
  EXPECT_EQ(form->WarehouseId(), 0);
  EXPECT_EQ(form->DateEdit()->Date(), Today());
  EXPECT_TRUE(form->BlindCheck()->isChecked());
  EXPECT_EQ(form->BlindCheck()->text(), U("Spis ślepy (liczący nie widzi stanu WMS ani różnic)"));
  EXPECT_FALSE(form->BlockCheck()->isChecked());
  EXPECT_EQ(form->BlockCheck()->text(), U("Zablokuj lokalizacje na czas spisu (bez przyjęć i przesunięć)"));
  // Active zones by code.
  EXPECT_EQ(Items(form->ZoneCombo()), (QStringList{U("Wszystkie strefy"), "KM - KM", "KW - KW", "PRZ - PRZ", "SK - SK",
                                                   "WYD - WYD"}));
  EXPECT_TRUE(form->CreateButton()->isEnabled());
  EXPECT_TRUE(form->StatusText().isEmpty());

  // Another warehouse: its own zones, refilled without a change event of the zone combo.
  int zoneEvents = 0;
  QObject::connect(form->ZoneCombo(), &QComboBox::currentIndexChanged, [&zoneEvents] { ++zoneEvents; });
  form->ZoneCombo()->setCurrentIndex(2);
  zoneEvents = 0;
  form->WarehouseCombo()->setCurrentIndex(1);
  EXPECT_EQ(form->WarehouseId(), W->Second);
  EXPECT_EQ(Items(form->ZoneCombo()), QStringList{U("Wszystkie strefy")});
  EXPECT_EQ(zoneEvents, 0);
  EXPECT_EQ(form->PreviewLabel()->text(), U("Lokalizacji w zakresie: 1 (cały magazyn)."));

  // No warehouse with WMS on.
  SetEnabled(0, false);
  SetEnabled(W->Second, false);
  auto none = NewDialog();
  EXPECT_EQ(none->WarehouseCombo()->count(), 0);
  EXPECT_EQ(none->WarehouseId(), 0);
  EXPECT_FALSE(none->CreateButton()->isEnabled());
  EXPECT_EQ(none->StatusText(), U("WMS nie jest włączony w żadnym magazynie - włącz go w ustawieniach WMS."));
  EXPECT_TRUE(none->StatusIsError());
  EXPECT_FALSE(none->CreateSheet());
}

TEST_F(WmsCountList, PreviewCountsWhatTheRepositoryWouldTake) {
  // Gives the A-01 locations a rack so the rack filter can match. The cases below type it in lower
  // case and still match.
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_lokalizacja SET regal = 'A01' WHERE kod LIKE 'A-01-%'"));
  auto form = NewDialog();
  // Active locations of the main warehouse: all but X-01.
  EXPECT_EQ(form->PreviewLabel()->text(), U("Lokalizacji w zakresie: 8 (cały magazyn)."));
  struct TCase {
    int Zone;
    const char* Rack;
    const char* From;
    const char* To;
    const char* Preview;
  };
  // Zone is the combo position: 0 is all zones, 1 is KM, 4 is SK. From "b" alone leaves the range
  // open at the top and takes 6 of the 8. KM with rack A01 matches nothing.
  const TCase cases[] = {
      {4, "", "", "", "Lokalizacji w zakresie: 3 (strefa SK)."},
      {0, "a01", "", "", "Lokalizacji w zakresie: 2 (regał a01)."},
      {0, "", "b", "", "Lokalizacji w zakresie: 6 (adresy b - ...)."},
      {0, "", "", "b-01-01", "Lokalizacji w zakresie: 3 (adresy ... - b-01-01)."},
      {4, "A01", "a-01-02", "Z", "Lokalizacji w zakresie: 1 (strefa SK, regał A01, adresy a-01-02 - Z)."},
      {1, "A01", "", "", "Zakres nie obejmuje żadnej lokalizacji."},
  };
  // Each case sets all four filters, so nothing carries over from the case before.
  for (const TCase& c : cases) {
    form->ZoneCombo()->setCurrentIndex(c.Zone);
    form->RackEdit()->setText(U(c.Rack));
    form->CodeFromEdit()->setText(U(c.From));
    form->CodeToEdit()->setText(U(c.To));
    EXPECT_EQ(form->PreviewLabel()->text(), U(c.Preview)) << c.Preview;
    // The count UpdatePreview returns must equal what ScopeLocations gives for the dialog's Scope,
    // so the preview cannot drift from what creating would take.
    EXPECT_EQ(form->UpdatePreview(), W->Counts->ScopeLocations(W->FirmId, 0, form->Scope()).size()) << c.Preview;
  }
  // A scope without locations: the repository refuses it in the status line, the dialog keeps its input.
  EXPECT_FALSE(form->CreateSheet());
  EXPECT_EQ(form->StatusText(), U("Zakres spisu nie obejmuje żadnej lokalizacji - zmień strefę, regał albo adresy."));
  // The last case, KM with rack A01, is still set, so the repository refuses. The input stays as
  // typed and no sheet is created.
  EXPECT_EQ(form->RackEdit()->text(), U("A01"));
  EXPECT_EQ(form->Sheet().Id, 0);
}

TEST_F(WmsCountList, CreatesTheSheetOrShowsTheRefusal) {
  auto form = NewDialog();
  struct TCase {
    QDate Day;
    const char* Status;
  };
  // An empty day asks for one. A day before the accepted range and one far after it get the same
  // refusal. Each time ModalResult stays mrNone and the description survives.
  for (const TCase& c : {TCase{QDate(), "Podaj dzień spisu."}, TCase{QDate(1999, 12, 31), "Dzień spisu jest nieprawidłowy."},
                         TCase{QDate(2100, 1, 1), "Dzień spisu jest nieprawidłowy."}}) {
    form->DateEdit()->SetDate(c.Day);
    form->DescriptionEdit()->setText(QStringLiteral("regał A"));
    form->CreateButton()->click();
    EXPECT_EQ(form->StatusText(), U(c.Status));
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(form->DescriptionEdit()->text(), QStringLiteral("regał A"));
  }
  // WMS switched off meanwhile in the chosen warehouse.
  form->DateEdit()->SetDate(Today());
  // WMS is switched off after the dialog was filled, so the refusal comes at creation. It is
  // switched back on at once for the rest of the test.
  SetEnabled(0, false);
  EXPECT_FALSE(form->CreateSheet());
  EXPECT_EQ(form->StatusText(), U("WMS nie jest włączony w tym magazynie - spis lokalizacji wymaga WMS."));
  SetEnabled(0, true);

  // Blocking is asked for: creating must block each location in scope, with the sheet number as
  // the reason, checked on A2.
  form->ZoneCombo()->setCurrentIndex(4); // SK: A-01-01, A-01-02, B-01-01
  form->BlockCheck()->setChecked(true);
  form->CreateButton()->click();
  EXPECT_EQ(form->ModalResult(), mrOk) << form->StatusText().toStdString();
  const TWmsCountSheet& sheet = form->Sheet();
  // The number is the sequence within the year, so the first sheet of the year is 1.
  EXPECT_EQ(CountSheetNumber(sheet), QStringLiteral("SPL 1/2026"));
  EXPECT_EQ(sheet.Description, QStringLiteral("regał A"));
  EXPECT_TRUE(sheet.Blind);
  EXPECT_EQ(sheet.Scope, QStringLiteral("strefa SK"));
  EXPECT_EQ(sheet.Locations.size(), 3);
  EXPECT_EQ(sheet.Lines.size(), 3); // Mleko and Chleb in A-01-01, Chleb in A-01-02
  TWmsLocation location;
  ASSERT_TRUE(W->Wms->FindLocation(W->A2, location));
  EXPECT_TRUE(location.Blocked);
  EXPECT_EQ(location.BlockReason, QStringLiteral("spis SPL 1/2026"));

  // Execute hands the sheet back only for OK.
  OnWindow = [](QDialog& ADialog) {
    auto& dialog = dynamic_cast<TfrmWmsCountNew&>(ADialog);
    dialog.ZoneCombo()->setCurrentIndex(3);
    dialog.CreateButton()->click();
    return dialog.ModalResult();
  };
  TWmsCountSheet created;
  EXPECT_TRUE(TfrmWmsCountNew::Execute(W->Counts.get(), W->Firm, QStringLiteral("Anna Nowak"), created));
  EXPECT_EQ(CountSheetNumber(created), QStringLiteral("SPL 2/2026"));
  EXPECT_EQ(created.CreatedBy, QStringLiteral("Anna Nowak"));
  // A cancelled run returns false and leaves the out-sheet with id 0.
  OnWindow = [](QDialog&) { return int(mrCancel); };
  TWmsCountSheet cancelled;
  EXPECT_FALSE(TfrmWmsCountNew::Execute(W->Counts.get(), W->Firm, QStringLiteral("Anna Nowak"), cancelled));
  EXPECT_EQ(cancelled.Id, 0);
}

TEST_F(WmsCountList, ListsTheCountsOfTheYearWithTheirSummary) {
  try {
    TfrmWmsCountSheets form(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), Today());
    FAIL() << "no refusal";
  } catch (const EArgumentNilException& AError) {
    EXPECT_EQ(AError.Message(), U("Lista spisów wymaga repozytorium spisu lokalizacji."));
  }
  // An empty list shows zero counts and disables Open. A direct OpenSheet still refuses with an
  // error asking for a row.
  auto empty = List();
  EXPECT_EQ(empty->TitleText()->text(), U("Spisy lokalizacji WMS"));
  EXPECT_EQ(GridRowCount(empty->View()), 0);
  EXPECT_EQ(empty->SummaryLabel()->text(), U("Spisów: 0, otwartych: 0."));
  EXPECT_FALSE(empty->OpenButton()->isEnabled());
  EXPECT_FALSE(empty->OpenSheet());
  EXPECT_EQ(empty->StatusText(), U("Zaznacz spis na liście."));
  EXPECT_TRUE(empty->StatusIsError());

  // One sheet in the main warehouse, later counted and closed. A second in M2 with an empty scope,
  // which reads as the whole warehouse. An old one from the previous year over K1 alone.
  const TWmsCountSheet first = NewSheet(true);
  TWmsCountSheet second;
  InitWmsCountSheet(second, W->FirmId, W->Second, QDateTime(QDate(2026, 3, 6), QTime(0, 0)));
  second.Description = QStringLiteral("drugi");
  TWmsCountScope scope;
  InitWmsCountScope(scope);
  W->Counts->CreateSheet(second, scope, QStringLiteral("Anna Nowak"));
  TWmsCountSheet old;
  InitWmsCountSheet(old, W->FirmId, 0, QDateTime(QDate(2025, 12, 30), QTime(0, 0)));
  scope.LocationIds = {W->K1};
  W->Counts->CreateSheet(old, scope, QStringLiteral("Anna Nowak"));
  Count(first, W->A1, W->Bread, "19");
  Mark(first, W->A1);
  // Closing in book mode with Chleb counted in A1 creates the inventory document whose number the
  // list shows.
  W->Counts->CloseSheet(first.Id, wcmBook, false, QStringLiteral("Anna Nowak"));

  auto form = List();
  // The default filter starts on the first day of the current year, which hides the previous
  // year's sheet.
  EXPECT_EQ(form->DateFilter()->Range().DateFrom, QDate(2026, 1, 1));
  ASSERT_EQ(GridRowCount(form->View()), 2); // the one of 2025 is outside this year
  QStringList captions;
  for (int i = 0; i < form->View()->ColumnCount(); ++i) captions << form->View()->ColumnAtPosition(i)->Caption();
  EXPECT_EQ(captions, (QStringList{"Id", "Numer", U("Dzień"), "Magazyn", "Zakres", "Stan", "Lokalizacji", "Spisanych",
                                   "Pozycji", U("Dokumenty różnic"), "Opis"}));
  EXPECT_EQ(Row(form->View(), 0)[0], QStringLiteral("SPL 2/2026"));
  EXPECT_EQ(Row(form->View(), 0)[2], QStringLiteral("M2"));
  EXPECT_EQ(Row(form->View(), 0)[3], U("cały magazyn"));
  EXPECT_EQ(Row(form->View(), 0)[9], QStringLiteral("drugi"));
  // Indices as Row gives them: 4 status, 5 locations, 6 counted, 8 difference documents. The
  // closed sheet covers 3 locations, of which only A1 was marked.
  const QStringList closed = Row(form->View(), 1);
  EXPECT_EQ(closed[0], QStringLiteral("SPL 1/2026"));
  EXPECT_EQ(closed[4], CountSheetStatusText(Reread(first)));
  EXPECT_EQ(closed[5], QStringLiteral("3"));
  EXPECT_EQ(closed[6], QStringLiteral("1"));
  EXPECT_EQ(closed[8], Reread(first).InventoryNumber);
  EXPECT_FALSE(closed[8].isEmpty());
  EXPECT_EQ(form->SummaryLabel()->text(), U("Spisów: 2, otwartych: 1."));
  EXPECT_EQ(form->SummaryLabel()->toolTip(), form->SummaryLabel()->text());

  // "Usuń" follows the focused row: disabled on the closed count.
  ASSERT_TRUE(LocateGridKey(form->View(), first.Id, TfrmWmsCountSheets::colId));
  EXPECT_FALSE(form->DeleteButton()->isEnabled());
  EXPECT_TRUE(form->OpenButton()->isEnabled());
  ASSERT_TRUE(LocateGridKey(form->View(), second.Id, TfrmWmsCountSheets::colId));
  EXPECT_TRUE(form->DeleteButton()->isEnabled());

  // Widening to all dates brings the old sheet back, and the focus stays on the sheet focused
  // before the reload.
  form->DateFilter()->SetRange(TAppDateRange::All());
  EXPECT_EQ(GridRowCount(form->View()), 3);
  EXPECT_EQ(form->Items()[form->SelectedIndex()].Id, second.Id);

  // Without the add right: a notice, no creating or deleting, opening and printing still work.
  auto viewer = List(TTestWmsWorld::ViewOnlyAccess());
  // Without the add right the notice is informational, not an error.
  EXPECT_TRUE(viewer->StatusText().startsWith(U("Tylko podgląd - "))) << viewer->StatusText().toStdString();
  EXPECT_FALSE(viewer->StatusIsError());
  EXPECT_FALSE(viewer->NewButton()->isEnabled());
  EXPECT_FALSE(viewer->DeleteButton()->isEnabled());
  EXPECT_FALSE(viewer->NewSheet());
  EXPECT_FALSE(viewer->DeleteSheet());
  EXPECT_TRUE(viewer->OpenSheet());
  EXPECT_TRUE(viewer->PrintSheet());
  // The direct count confirms that no refused command removed anything: all three sheets remain.
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis")), 3);
}

TEST_F(WmsCountList, NewOpenDeleteAndPrintCommands) {
  auto form = List();
  // A new count on a day outside this year: all dates, focused, reported and opened at once.
  form->SetNewFunc([this](TWmsCountSheet& ASheet) {
    // NewFunc stands in for the new count dialog. After it returns true, the list widens to all
    // dates so the sheet dated outside the year shows, focuses it, reports it and calls the open
    // hook.
    InitWmsCountSheet(ASheet, W->FirmId, 0, QDateTime(QDate(2025, 11, 3), QTime(0, 0)));
    TWmsCountScope scope;
    InitWmsCountScope(scope);
    scope.LocationIds = {W->A1, W->A2};
    W->Counts->CreateSheet(ASheet, scope, QStringLiteral("Anna Nowak"));
    return true;
  });
  ASSERT_TRUE(form->NewSheet());
  EXPECT_TRUE(form->DateFilter()->Range().IsAll());
  ASSERT_EQ(form->Items().size(), 1);
  const int32_t created = form->Items()[0].Id;
  EXPECT_EQ(form->SelectedIndex(), 0);
  EXPECT_EQ(form->StatusText(), U("Utworzono spis SPL 1/2025 (lokalizacji: 2)."));
  EXPECT_EQ(Opened, QList<int32_t>{created});

  // Opening: the sheet window changes counts, the row stays focused with them.
  const TWmsCountSheet sheet = Reread(form->Items()[0]);
  // This open hook marks A1 behind the list. After it returns, the list must reload the row so the
  // counted cell shows 1.
  form->SetOpenFunc([&](const TWmsCountSheet& ASheet) {
    Opened << ASheet.Id;
    Mark(ASheet, W->A1);
    return true;
  });
  EXPECT_TRUE(form->OpenSheet());
  EXPECT_EQ(form->Items()[form->SelectedIndex()].CountedLocationCount, 1);
  EXPECT_EQ(GridValue(form->View(), 0, TfrmWmsCountSheets::colCounted).toInt(), 1);

  // Printing reads the whole sheet; a blind count prints without its stock, also once closed.
  ASSERT_TRUE(form->PrintSheet());
  ASSERT_EQ(Printed.size(), 1u);
  // The title matches the sheet as first read. The text matches the sheet reread after marking, so
  // printing reads the current sheet from the repository. False prints it without stock.
  EXPECT_EQ(Printed[0].Title, TWmsCountPrints::Sheet(W->Firm, sheet, false).Title);
  EXPECT_EQ(Printed[0].Text(), TWmsCountPrints::Sheet(W->Firm, Reread(sheet), false).Text());

  // Deleting: the question, No keeps it; Yes deletes it.
  ConfirmAnswer = false;
  // With No, DeleteSheet returns false and the sheet stays. The question names the number and the
  // scope with its location count.
  EXPECT_FALSE(form->DeleteSheet());
  EXPECT_EQ(Questions.back(), U("Usunąć spis SPL 1/2025 (wskazane lokalizacje (2))?"));
  EXPECT_EQ(form->Items().size(), 1);
  ConfirmAnswer = true;
  // Closed meanwhile: refused, the list as it was.
  W->Counts->CloseSheet(created, wcmBook, false, QStringLiteral("Anna Nowak"));
  EXPECT_FALSE(form->DeleteSheet());
  EXPECT_EQ(form->StatusText(), U("Spis SPL 1/2025 jest zamknięty - bez zmian."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->Items().size(), 1);
  EXPECT_FALSE(form->Items()[0].Closed);

  // Reloading with no id to focus brings in the closed state. The closed sheet then prints
  // differently from the open one.
  form->LoadSheets(0);
  ASSERT_TRUE(form->PrintSheet());
  EXPECT_EQ(Printed.back().Text(), TWmsCountPrints::Sheet(W->Firm, Reread(sheet), false).Text());
  EXPECT_NE(Printed.back().Text(), Printed.front().Text());

  TWmsCountSheet open = NewSheet(true);
  // Loads with the new open sheet focused, so DeleteSheet acts on it and not on the closed one.
  form->LoadSheets(open.Id);
  ASSERT_TRUE(form->DeleteSheet());
  EXPECT_EQ(form->StatusText(), U("Usunięto spis ") + CountSheetNumber(open) + u'.');
  EXPECT_EQ(form->Items().size(), 1);
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis")), 1);
}

TEST_F(WmsCountList, DefaultQuestionAndLooks) {
  NewSheet(true);
  auto form = std::make_unique<TfrmWmsCountSheets>(nullptr, W->Counts.get(), W->Firm, TTestWmsWorld::FullAccess(),
                                                   Today());
  // Without the test's confirm hook, the list asks through the app's question dialog. Answers
  // feeds it No, and the recorded title and default button show that the question defaults to No.
  Answers = {mrNo};
  EXPECT_FALSE(form->DeleteSheet());
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(QuestionTitles[0], U("Spisy lokalizacji"));
  EXPECT_EQ(DefaultButtons[0], dbNo);
  // Draws the list at a wide and a narrow size. processEvents lets the layout settle before each
  // grab.
  for (const QSize size : {QSize(1100, 640), QSize(800, 480)}) {
    form->resize(size);
    form->show();
    QCoreApplication::processEvents();
    Draw(*form, QStringLiteral("wms-counts-%1").arg(size.width()));
  }
  auto dialog = NewDialog();
  dialog->show();
  QCoreApplication::processEvents();
  Draw(*dialog, QStringLiteral("wms-count-new"));
}

} // namespace
