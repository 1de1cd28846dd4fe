// The warehouse structure window over the WMS world: loading, the grids, the buttons by right and focus,
// the commands through replaced dialogs, the import of files, the labels and the layout of the tools.
#include "uWmsWindowTest.h"

#include "tests/support/uTestFolders.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppLabel.h"
#include "wms_ui/uWmsLabels.h"
#include "wms_ui/uWmsLocationsForm.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTabWidget>
#include <QMainWindow>

#include "ui/uAppFormFit.h"
#include "ui/uAppLayout.h"
#include "ui/uAppMdi.h"
#include "ui/uAppStatusBar.h"

namespace {

QString Cell(TAppGridView* AView, int32_t AId, int AColumn) {
  for (int row = 0; row < AView->RecordCount(); ++row)
    if (GridValue(AView, row, 0).toLongLong() == AId) return AView->Model()->data(AView->Model()->IndexOfRecord(row, AView->ColumnIndex(AView->ColumnAtPosition(AColumn)))).toString();
  return QStringLiteral("<none>");
}

// Keeps the list order, so comparing two results also checks the order of the locations.
QStringList Codes(const TWmsLocations& ALocations) {
  QStringList codes;
  for (const TWmsLocation& location : ALocations) codes << location.Code;
  return codes;
}

} // namespace

// Each form from NewForm reports through these fields what it handed to its editors.
// LocationEditor and ZoneEditor decide whether an edit counts as saved, and can be set or cleared
// between calls on the same form.
class WmsLocationsForm : public TWmsWindowTest {
protected:
  // The replacement editors count calls and copy the record before delegating. EditedLocation and
  // EditedZone therefore hold the values the form prepared, not what the editor changed. With no
  // editor set, they return false, which the form treats as a cancelled dialog.
  std::unique_ptr<TfrmWmsLocations> NewForm(const TWmsAccess& AAccess = TTestWmsWorld::FullAccess(), int32_t AWarehouseId = 0) {
    auto form = std::make_unique<TfrmWmsLocations>(nullptr, W->Wms.get(), W->Firm, AAccess, AWarehouseId);
    form->SetLocationEditor([this](TWmsLocation& ALocation) {
      ++LocationEdits;
      EditedLocation = ALocation;
      return LocationEditor ? LocationEditor(ALocation) : false;
    });
    form->SetZoneEditor([this](TWmsZone& AZone) {
      EditedZone = AZone;
      return ZoneEditor ? ZoneEditor(AZone) : false;
    });
    return form;
  }
  void Focus(TfrmWmsLocations& AForm, int32_t ALocationId) {
    // Moves the current row of the location grid to the record whose colLocId column holds the id;
    // the assertion fails when no row has it.
    ASSERT_TRUE(LocateGridKey(AForm.LocationsView(), ALocationId, TfrmWmsLocations::colLocId));
  }
  void FocusZone(TfrmWmsLocations& AForm, int32_t AZoneId) {
    ASSERT_TRUE(LocateGridKey(AForm.ZonesView(), AZoneId, TfrmWmsLocations::colZoneId));
  }
  // Writes the bytes unchanged, so a byte-order mark or a non-UTF-8 encoding reaches the import
  // exactly as built.
  QString WriteFile(const QString& AName, const QByteArray& ABytes) {
    const QString path = Files.File(AName);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ABytes);
    return path;
  }
  // Counts the whole table, not the form's list: the world holds 10 rows here while warehouse 0 of
  // the firm lists 9.
  int64_t LocationCount() { return W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja")); }

  // Folder for the files the import cases write and read back.
  TTestFolder Files;
  int LocationEdits = 0;
  TWmsLocation EditedLocation;
  TWmsZone EditedZone;
  std::function<bool(TWmsLocation&)> LocationEditor;
  std::function<bool(TWmsZone&)> ZoneEditor;
};

// FAIL is reached only if the constructor returns; the expected path is the EArgumentNilException
// with its Polish message.
TEST_F(WmsLocationsForm, RefusesAMissingRepository) {
  try {
    TfrmWmsLocations form(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), 0);
    FAIL();
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), U("Struktura magazynu wymaga repozytorium WMS."));
  }
}

TEST_F(WmsLocationsForm, LoadsTheWarehouseWithItsSummaryAndGrids) {
  auto form = NewForm();
  EXPECT_EQ(form->TitleText()->text(), U("Struktura magazynu"));
  EXPECT_EQ(form->SubtitleText()->text(), U("Hurtownia Alfa (NIP ") + CompanyNipText(W->Firm) + u')');
  EXPECT_EQ(form->WarehouseId(), 0);
  EXPECT_TRUE(form->WarehouseCombo()->isVisibleTo(form.get()));
  // The main warehouse of the world: 9 locations, 5 zones and one blocked location, repeated in
  // the summary text and its tooltip.
  EXPECT_EQ(form->Locations().size(), 9);
  EXPECT_EQ(form->Zones().size(), 5);
  const QString summary = U("Lokalizacji: 9, stref: 5, zablokowanych: 1. WMS włączony.");
  EXPECT_EQ(form->SummaryLabel()->text(), summary);
  EXPECT_EQ(form->SummaryLabel()->toolTip(), summary);
  EXPECT_EQ(form->LocationsView()->RecordCount(), 9);
  EXPECT_EQ(form->ZonesView()->RecordCount(), 5);
  EXPECT_EQ(form->StatusText(), QString());

  TAppGridView* view = form->LocationsView();
  using F = TfrmWmsLocations;
  EXPECT_EQ(Cell(view, W->A1, F::colLocCode), U("A-01-01"));
  EXPECT_TRUE(Cell(view, W->A1, F::colLocZone).startsWith(U("SK")));
  EXPECT_EQ(Cell(view, W->A1, F::colLocBarcode), U("LOC-A0101"));
  EXPECT_EQ(Cell(view, W->A1, F::colLocQuantity), U("60"));
  EXPECT_EQ(Cell(view, W->A1, F::colLocProducts), U("2"));
  // The state column is empty for a normal location; a blocked one adds its reason after a colon,
  // and an inactive one shows "nieaktywna".
  EXPECT_EQ(Cell(view, W->A1, F::colLocState), QString());
  EXPECT_EQ(Cell(view, W->Blocked, F::colLocState), U("zablokowana: remont"));
  EXPECT_EQ(Cell(view, W->Inactive, F::colLocState), U("nieaktywna"));
  EXPECT_EQ(Cell(view, W->B1, F::colLocSingle), U("tak"));
  EXPECT_EQ(Cell(view, W->A1, F::colLocSingle), QString());
  EXPECT_EQ(Cell(form->ZonesView(), W->ZoneStorage, F::colZoneActive), U("tak"));
  EXPECT_EQ(Cell(form->ZonesView(), W->ZoneReceiving, F::colZoneKind), U("Przyjęcia (rampa)"));
  // The id column stays in the model for Cell and LocateGridKey but is hidden from the user.
  EXPECT_FALSE(view->ColumnAtPosition(F::colLocId)->Visible());
  EXPECT_TRUE(view->MultiSelect());

  // Another warehouse: empty and switched off.
  form->SelectWarehouse(W->Third);
  EXPECT_EQ(form->WarehouseId(), W->Third);
  EXPECT_EQ(form->SummaryLabel()->text(), U("Lokalizacji: 0, stref: 0, zablokowanych: 0. WMS wyłączony (struktura w przygotowaniu)."));
  // With a procedure set the button can show, yet it stays disabled for this empty warehouse.
  form->SetLabelsProc([](const TWmsLocations&) {});
  EXPECT_FALSE(form->LabelsButton()->isEnabled());
  // An unknown warehouse id is ignored and the previous choice stays.
  form->SelectWarehouse(12345);
  EXPECT_EQ(form->WarehouseId(), W->Third);
}

TEST_F(WmsLocationsForm, TheToolPanelFollowsTheTab) {
  auto form = NewForm();
  ASSERT_EQ(form->TabTools().size(), 2u);
  EXPECT_EQ(form->Tabs()->Tabs()->tabText(0), U("Lokalizacje"));
  EXPECT_EQ(form->Tabs()->Tabs()->tabText(1), U("Strefy"));
  // Going 1, 0, 1 checks both directions of the switch; only the panel of the current tab is laid
  // out.
  for (const int tab : {1, 0, 1}) {
    form->Tabs()->SetTabIndex(tab);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(form->TabTools()[i]->LayoutVisible(), i == tab) << tab << ' ' << i;
  }
}

TEST_F(WmsLocationsForm, ButtonsByRightAndFocus) {
  // Print access is view-only plus the print right, which enables labels alone.
  TWmsAccess print = TTestWmsWorld::ViewOnlyAccess();
  print.Setup.Include(upPrint);
  struct TCase {
    TWmsAccess Access;
    bool Focused;
    bool Add, Edit, Delete, Block, Labels, EditZone, DeleteZone;
  };
  // Without a focused row only the commands that need no record stay on: adding, generating,
  // importing and labels, which take the whole listed set. View-only access still enables both
  // Edit buttons, because the editors then open for viewing.
  for (const TCase& c : {
           TCase{TTestWmsWorld::FullAccess(), true, true, true, true, true, true, true, true},
           TCase{TTestWmsWorld::FullAccess(), false, true, false, false, false, true, false, false},
           TCase{TTestWmsWorld::ViewOnlyAccess(), true, false, true, false, false, false, true, false},
           TCase{print, true, false, true, false, false, true, true, false},
       }) {
    auto form = NewForm(c.Access);
    form->SetLabelsProc([](const TWmsLocations&) {});
    if (c.Focused) {
      Focus(*form, W->A1);
      FocusZone(*form, W->ZoneStorage);
    } else {
      // An invalid index clears the current row, as if nothing were focused.
      form->LocationsView()->setCurrentIndex({});
      form->ZonesView()->setCurrentIndex({});
    }
    for (QPushButton* button : {form->AddLocationButton(), form->GeneratorButton(), form->ImportButton(), form->AddZoneButton()})
      EXPECT_EQ(button->isEnabled(), c.Add);
    EXPECT_EQ(form->EditLocationButton()->isEnabled(), c.Edit);
    EXPECT_EQ(form->DeleteLocationButton()->isEnabled(), c.Delete);
    EXPECT_EQ(form->BlockButton()->isEnabled(), c.Block);
    EXPECT_EQ(form->LabelsButton()->isEnabled(), c.Labels);
    EXPECT_EQ(form->EditZoneButton()->isEnabled(), c.EditZone);
    EXPECT_EQ(form->DeleteZoneButton()->isEnabled(), c.DeleteZone);
    EXPECT_TRUE(form->RefreshButton()->isEnabled());
  }
  auto readOnly = NewForm(TTestWmsWorld::ViewOnlyAccess());
  EXPECT_EQ(readOnly->StatusText(),
            U("Tylko podgląd - zmiany struktury wymagają prawa „Magazyn WMS - struktura magazynu, ustawienia”."));
  EXPECT_FALSE(readOnly->StatusIsError());
  // Without the rights the commands do nothing.
  Focus(*readOnly, W->A2);
  EXPECT_FALSE(readOnly->AddLocation());
  EXPECT_FALSE(readOnly->DeleteLocation());
  EXPECT_FALSE(readOnly->ToggleBlocked(QString()));
  EXPECT_FALSE(readOnly->ImportText(U("N-01")));
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_EQ(LocationCount(), 10);

  // The labels button shows only while a procedure is set.
  EXPECT_FALSE(readOnly->LabelsButton()->isVisibleTo(readOnly.get()));
  readOnly->SetLabelsProc([](const TWmsLocations&) {});
  EXPECT_TRUE(readOnly->LabelsButton()->isVisibleTo(readOnly.get()));
  readOnly->SetLabelsProc({});
  EXPECT_FALSE(readOnly->LabelsButton()->isVisibleTo(readOnly.get()));
}

// Uses the form's own editors, not NewForm's replacements. The responder records each dialog's
// object name and whether it has a btnSave button, then cancels. Full access gives "zapis" for
// both dialogs, view-only gives "podgląd", and both edits report false as cancelled.
TEST_F(WmsLocationsForm, TheDefaultEditorsAreReadOnlyWithoutTheEditRight) {
  for (const bool full : {true, false}) {
    auto form = std::make_unique<TfrmWmsLocations>(
        nullptr, W->Wms.get(), W->Firm, full ? TTestWmsWorld::FullAccess() : TTestWmsWorld::ViewOnlyAccess(), 0);
    QStringList seen;
    OnWindow = [&seen](QDialog& ADialog) {
      auto& dialog = dynamic_cast<TAppCodeForm&>(ADialog);
      seen << dialog.objectName() + u':' + (dialog.findChild<QPushButton*>(QStringLiteral("btnSave")) ? U("zapis") : U("podgląd"));
      return int(mrCancel);
    };
    Focus(*form, W->A1);
    FocusZone(*form, W->ZoneStorage);
    EXPECT_FALSE(form->EditLocation());
    EXPECT_FALSE(form->EditZone());
    const QString mode = full ? U("zapis") : U("podgląd");
    EXPECT_EQ(seen, (QStringList{U("frmWmsLocation:") + mode, U("frmWmsZone:") + mode}));
  }
}

TEST_F(WmsLocationsForm, AddingTakesTheFocusedZoneAndFocusesTheSavedRecord) {
  auto form = NewForm();
  FocusZone(*form, W->ZonePicking);
  // This editor saves the record itself and returns true. The form then reloads and focuses the
  // saved record by its new id.
  LocationEditor = [this](TWmsLocation& ALocation) {
    ALocation.Code = U("A-01");
    W->Wms->SaveLocation(ALocation, U("Jan"));
    return true;
  };
  ASSERT_TRUE(form->AddLocation());
  // The new record takes the zone focused in the zone grid, the form's warehouse (0) and starts
  // active.
  EXPECT_EQ(EditedLocation.ZoneId, W->ZonePicking);
  EXPECT_EQ(EditedLocation.WarehouseId, 0);
  EXPECT_TRUE(EditedLocation.Active);
  EXPECT_EQ(form->StatusText(), U("Zapisano lokalizację A-01."));
  EXPECT_FALSE(form->StatusIsError());
  // 9 listed locations plus the new one give 10.
  EXPECT_EQ(form->Locations().size(), 10);
  EXPECT_EQ(form->Locations()[form->SelectedLocation()].Code, U("A-01"));

  // A cancelled editor writes nothing and keeps the focus.
  Focus(*form, W->A2);
  form->SetStatus(QString(), false);
  LocationEditor = nullptr;
  EXPECT_FALSE(form->AddLocation());
  EXPECT_EQ(form->StatusText(), QString());
  EXPECT_EQ(form->Locations()[form->SelectedLocation()].Id, W->A2);
  // The table held 10 rows before and gained one, so 11.
  EXPECT_EQ(LocationCount(), 11);

  ZoneEditor = [this](TWmsZone& AZone) {
    // The focused zone does not pass its kind: a new zone starts as a storage zone and active.
    EXPECT_EQ(AZone.Kind, wzkStorage);
    EXPECT_TRUE(AZone.Active);
    AZone.Code = U("A");
    AZone.Name = U("Rampa");
    W->Wms->SaveZone(AZone, U("Jan"));
    return true;
  };
  ASSERT_TRUE(form->AddZone());
  // The zone status names the code and then the name, joined by " - ".
  EXPECT_EQ(form->StatusText(), U("Zapisano strefę A - Rampa."));
  EXPECT_EQ(form->Zones()[form->SelectedZone()].Code, U("A"));
  EXPECT_EQ(form->Zones().size(), 6);

  // Editing without a focused row says so.
  form->LocationsView()->setCurrentIndex({});
  EXPECT_FALSE(form->EditLocation());
  EXPECT_EQ(form->StatusText(), U("Zaznacz lokalizację na liście."));
  EXPECT_TRUE(form->StatusIsError());
  form->ZonesView()->setCurrentIndex({});
  EXPECT_FALSE(form->EditZone());
  EXPECT_EQ(form->StatusText(), U("Zaznacz strefę na liście."));
}

TEST_F(WmsLocationsForm, EnterEditsAndDeleteAsksInTheLocationGrid) {
  // The editor is set directly so it can check the record id. Enter and a double click on the
  // focused row must each open it once, and Enter must not close the window.
  auto form = std::make_unique<TfrmWmsLocations>(nullptr, W->Wms.get(), W->Firm, TTestWmsWorld::FullAccess(), 0);
  int edits = 0;
  form->SetLocationEditor([&](TWmsLocation& ALocation) {
    ++edits;
    EXPECT_EQ(ALocation.Id, W->A2);
    return false;
  });
  form->show();
  Focus(*form, W->A2);
  form->LocationsView()->setFocus();
  KeyClick(form->LocationsView(), Qt::Key_Return);
  EXPECT_EQ(edits, 1);
  EXPECT_TRUE(form->isVisible());
  DoubleClickCurrent(form->LocationsView());
  EXPECT_EQ(edits, 2);

  // Delete asks through the default question: the window's title, No as default, "Usuń" for yes.
  QString yes;
  // Captures the question text, its title, its default button and the Yes button's label without
  // the '&' mnemonic marker, then answers No, so nothing is deleted.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<TfrmAppDialog&>(ADialog);
    Questions << dialog.Options().Message;
    QuestionTitles << dialog.Options().Title;
    DefaultButtons << dialog.Options().EffectiveDefault();
    yes = dialog.ButtonControl(dbYes)->text().remove(u'&');
    return int(mrNo);
  });
  KeyClick(form->LocationsView(), Qt::Key_Delete);
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(Questions[0], U("Usunąć lokalizację A-01-02?"));
  EXPECT_EQ(QuestionTitles[0], U("Struktura magazynu"));
  EXPECT_EQ(DefaultButtons[0], dbNo);
  EXPECT_EQ(yes, U("Usuń"));
  EXPECT_EQ(LocationCount(), 10);

  // Yes for a location without references deletes it.
  const int32_t spare = W->AddLocation(U("N-09"));
  form->LoadData(spare);
  TAppModal::SetResponder([](QDialog&) { return int(mrYes); });
  KeyClick(form->LocationsView(), Qt::Key_Delete);
  EXPECT_EQ(form->StatusText(), U("Usunięto lokalizację N-09."));
  EXPECT_EQ(IndexOfWmsLocation(form->Locations(), spare), -1);
  form->hide();
}

TEST_F(WmsLocationsForm, DeleteRefusalsAreErrorsWithoutAReload) {
  // Makes K1 a product's fixed place so that its deletion is refused for that reason.
  TWmsProductPlace place;
  InitWmsProductPlace(place, W->FirmId, W->Water, 0);
  place.LocationId = W->K1;
  W->Wms->SaveProductPlace(place, U("test"));
  auto form = NewForm();
  // Confirmation always says yes, so each refusal comes from the form's checks, not from a No
  // answer.
  form->SetConfirm([](const QString&) { return true; });
  // N-10 never appears, since no refusal reloads the form: the list stays at 9.
  W->AddLocation(U("N-10")); // behind the window's back: no reload shows it
  struct TCase {
    int32_t Location;
    int32_t Zone;
    QString Error;
  };
  for (const TCase& c : {
           TCase{W->A1, 0, U("Lokalizacja A-01-01 ma ruchy WMS - nie usuwa się jej, oznacz ją jako nieaktywną.")},
           TCase{W->K1, 0, U("Lokalizacja K-01-01 jest lokalizacją stałą towaru - najpierw zmień lokalizację stałą.")},
           TCase{W->Receiving, 0, U("Lokalizacja PRZ jest lokalizacją przyjęć albo wydań w ustawieniach WMS magazynu.")},
           TCase{0, W->ZoneStorage, U("Strefa SK") },
       }) {
    bool deleted;
    if (c.Location != 0) {
      Focus(*form, c.Location);
      deleted = form->DeleteLocation();
    } else {
      FocusZone(*form, c.Zone);
      deleted = form->DeleteZone();
    }
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(form->StatusText().startsWith(c.Error)) << form->StatusText().toStdString();
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_EQ(form->Locations().size(), 9);
  }
  EXPECT_TRUE(form->StatusText().contains(U(" ma lokalizacje (")));
}

TEST_F(WmsLocationsForm, BlockingFromTheButtonStoresAnEmptyReason) {
  auto form = NewForm();
  TWmsLocation a2;
  ASSERT_TRUE(W->Wms->FindLocation(W->A2, a2));
  // A stored reason proves the button overwrites it: blocking from the button passes an empty
  // reason.
  a2.BlockReason = U("wpisany");
  W->Wms->SaveLocation(a2, U("test"));
  form->LoadData(W->A2);
  form->BlockButton()->click();
  EXPECT_EQ(form->StatusText(), U("Lokalizacja A-01-02 zablokowana."));
  ASSERT_TRUE(W->Wms->FindLocation(W->A2, a2));
  EXPECT_TRUE(a2.Blocked);
  EXPECT_EQ(a2.BlockReason, QString());
  EXPECT_EQ(Cell(form->LocationsView(), W->A2, TfrmWmsLocations::colLocState), U("zablokowana"));
  EXPECT_EQ(form->Locations()[form->SelectedLocation()].Id, W->A2);
  // One location was already blocked, so A2 makes 2.
  EXPECT_TRUE(form->SummaryLabel()->text().contains(U("zablokowanych: 2")));

  Focus(*form, W->Blocked);
  // Toggling the already blocked Z-01 unblocks it and also leaves the reason empty.
  ASSERT_TRUE(form->ToggleBlocked(QString()));
  EXPECT_EQ(form->StatusText(), U("Lokalizacja Z-01 odblokowana."));
  TWmsLocation z;
  ASSERT_TRUE(W->Wms->FindLocation(W->Blocked, z));
  EXPECT_FALSE(z.Blocked);
  EXPECT_EQ(z.BlockReason, QString());
}

TEST_F(WmsLocationsForm, GeneratingReportsTheNewLocations) {
  auto form = NewForm();
  for (const int count : {3, 0}) {
    // The generator only reports success. The status number equals the rows it added, 3 and then
    // 0, and a zero count is still a success.
    form->SetGenerator([&] {
      for (int i = 0; i < count; ++i) W->AddLocation(QStringLiteral("G-%1").arg(i));
      return true;
    });
    ASSERT_TRUE(form->GenerateLocations());
    EXPECT_EQ(form->StatusText(), QStringLiteral("Utworzono lokalizacji: %1.").arg(count));
  }
  form->SetStatus(QString(), false);
  // A false return, as from a cancelled generator dialog, leaves the status untouched.
  form->SetGenerator([] { return false; });
  EXPECT_FALSE(form->GenerateLocations());
  EXPECT_EQ(form->StatusText(), QString());
}

TEST_F(WmsLocationsForm, ImportsAUtf8FileAndRefusesOtherText) {
  auto form = NewForm();
  QString chosen;
  // The chosen path is returned as the file dialog's answer; an empty string acts as a cancelled
  // choice.
  form->SetFileNameFunc([&] { return chosen; });

  // A byte-order mark and a header: three new locations, one in a zone with a Polish letter.
  TWmsZone zone;
  InitWmsZone(zone, W->FirmId, 0);
  zone.Code = U("ŁAD");
  W->Wms->SaveZone(zone, U("test"));
  // After the byte-order mark and the header come three rows. Ł-01 has zone ŁAD, no code and pick
  // order 5; Ł-02 has zone SK; Ł-03 has the address alone. The list grows from 9 to 12.
  chosen = WriteFile(U("lokalizacje.csv"), QByteArray("\xEF\xBB\xBF") + U("adres;strefa;kod;kolejność\r\nŁ-01;ŁAD;;5\r\nŁ-02;SK\r\nŁ-03\r\n").toUtf8());
  ASSERT_TRUE(form->ImportLocations());
  EXPECT_EQ(form->StatusText(), U("Zaimportowano lokalizacji: 3."));
  EXPECT_FALSE(form->StatusIsError());
  TWmsLocation stored;
  ASSERT_TRUE(W->Wms->FindLocationByCode(W->FirmId, 0, U("Ł-01"), stored));
  EXPECT_EQ(stored.ZoneId, zone.Id);
  EXPECT_EQ(stored.PickOrder, 5);
  EXPECT_EQ(form->Locations().size(), 12);

  // The same rows again: all skipped, in the normal colour.
  EXPECT_FALSE(form->ImportLocations());
  EXPECT_EQ(form->StatusText(), U("Zaimportowano lokalizacji: 0, pominięto istniejące: 3."));
  EXPECT_FALSE(form->StatusIsError());

  // Row errors make the status an error.
  ASSERT_TRUE(form->ImportText(U("N-20;BRAK\nN-21\nA-01-02")));
  EXPECT_EQ(form->StatusText(), U("Zaimportowano lokalizacji: 1, pominięto istniejące: 1, błędy: 1 (pierwszy - "
                                  "Wiersz 1: nie ma strefy BRAK w tym magazynie.)."));
  EXPECT_TRUE(form->StatusIsError());

  // Windows-1250 text is refused whole, with the name without its folder.
  const int64_t before = LocationCount();
  QStringEncoder cp1250("windows-1250");
  ASSERT_TRUE(cp1250.isValid());
  // These Windows-1250 bytes are not valid UTF-8, so the file is refused whole and no row is
  // written. The message names the file without its folder.
  chosen = WriteFile(U("z arkusza.csv"), cp1250.encode(U("Ż-01;ŁAD\r\nŻ-02\r\n")));
  EXPECT_FALSE(form->ImportLocations());
  EXPECT_EQ(form->StatusText(), U("Nie można odczytać pliku z arkusza.csv: plik nie jest zapisany w kodowaniu UTF-8"));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(LocationCount(), before);

  // A file that cannot be read.
  chosen = Files.File(U("brak.csv"));
  EXPECT_FALSE(form->ImportLocations());
  // The file does not exist. The status keeps the name and appends a non-empty reason after the
  // colon.
  EXPECT_TRUE(form->StatusText().startsWith(U("Nie można odczytać pliku brak.csv: "))) << form->StatusText().toStdString();
  EXPECT_GT(form->StatusText().size(), U("Nie można odczytać pliku brak.csv: ").size());

  // Cancelled choice: nothing happens.
  chosen.clear();
  form->SetStatus(QString(), false);
  EXPECT_FALSE(form->ImportLocations());
  EXPECT_EQ(form->StatusText(), QString());
  EXPECT_EQ(LocationCount(), before);
}

TEST_F(WmsLocationsForm, TheDefaultFileChoiceIsAnOpenDialogForExistingCsvFiles) {
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  QStringList filters;
  QString title;
  // Intercepts the real QFileDialog, records its mode, filters and title, and rejects it, so the
  // import sees a cancelled choice.
  OnWindow = [&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<QFileDialog&>(ADialog);
    mode = dialog.fileMode();
    filters = dialog.nameFilters();
    title = dialog.windowTitle();
    return int(QDialog::Rejected);
  };
  auto form = NewForm();
  EXPECT_FALSE(form->ImportLocations());
  EXPECT_EQ(title, U("Import lokalizacji z pliku CSV"));
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_EQ(filters, (QStringList{U("Pliki CSV (*.csv *.txt)"), U("Wszystkie pliki (*)")}));
}

TEST_F(WmsLocationsForm, LabelsGetTheListedLocationsInLoadOrder) {
  auto form = NewForm();
  QList<TWmsLocations> printed;
  form->SetLabelsProc([&](const TWmsLocations& ALocations) { printed << ALocations; });
  // Sorted by the address descending: the labels keep the load order.
  form->LocationsView()->SortBy(form->LocationsView()->ColumnAtPosition(TfrmWmsLocations::colLocCode), Qt::DescendingOrder);
  form->Search()->SetText(U("A-01"));
  ASSERT_TRUE(form->PrintLabels());
  ASSERT_EQ(printed.size(), 1);
  QStringList expected;
  for (const TWmsLocation& location : form->Locations())
    if (location.Code.contains(U("A-01"))) expected << location.Code;
  EXPECT_EQ(Codes(printed[0]), expected);
  // Two matches, A-01-01 and A-01-02, show that the filter took effect and that the order is
  // meaningful.
  EXPECT_EQ(expected.size(), 2);

  form->Search()->SetText(U("nie ma takiej"));
  // With no listed location the procedure is not called, so printed keeps its single entry.
  EXPECT_FALSE(form->PrintLabels());
  EXPECT_EQ(form->StatusText(), U("Brak lokalizacji na liście do wydruku etykiet."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(printed.size(), 1);

  // Errors of the label sheet reach the status line.
  form->Search()->SetText(QString());
  // An EWmsLabelError thrown by the procedure becomes the status text unchanged.
  form->SetLabelsProc([](const TWmsLocations&) { throw EWmsLabelError(U("Etykieta nie zmieści się.")); });
  EXPECT_FALSE(form->PrintLabels());
  EXPECT_EQ(form->StatusText(), U("Etykieta nie zmieści się."));
}

// Docked as a tab of a main window of the program's client size and of its minimum size, as the main
// window opens it.
TEST_F(WmsLocationsForm, EveryToolButtonLiesInsideTheWindow) {
  // A fixed scale of 100 keeps the pixel sizes below meaningful. The 140-pixel menu widget takes
  // height from the client area as a ribbon would.
  TAppScale::SetScale(100, false);
  TAppFormFit::Initialize();
  auto* main = new QMainWindow;
  auto* ribbon = new QWidget;
  ribbon->setFixedHeight(140);
  main->setMenuWidget(ribbon);
  auto* bar = new TStatusBarControl(main);
  TAppStatusBar::Initialize(bar);
  TAppMainForm::Set(main);
  TAppMdi::Initialize(main);
  main->show();
  main->resize(1100, 620);
  // The MDI layer opens the form under this key from the factory, which also sets a labels
  // procedure so the labels button is shown.
  auto* form = static_cast<TfrmWmsLocations*>(TAppMdi::Open(QStringLiteral("WMS_LOCATIONS"), [this]() -> QWidget* {
    auto* window = new TfrmWmsLocations(nullptr, W->Wms.get(), W->Firm, TTestWmsWorld::FullAccess(), 0);
    window->SetLabelsProc([](const TWmsLocations&) {});
    return window;
  }));
  ASSERT_NE(form, nullptr);
  // A widget's rectangle in the main window's coordinates, so rectangles of different parents can
  // be intersected.
  const auto inMain = [main](const QWidget* AWidget) { return QRect(AWidget->mapTo(main, QPoint(0, 0)), AWidget->size()); };
  // The program's client size and its minimum size; each tab is checked after a resize.
  for (const QSize size : {QSize(1100, 620), QSize(800, 480)}) {
    for (const int tab : {1, 0}) {
      form->Tabs()->SetTabIndex(tab);
      main->resize(size);
      // Several passes of the event loop let the layout react to the tab switch and the resize
      // before anything is measured.
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      const auto* layout = form->findChild<TAppLayoutControl*>(QStringLiteral("lcMain"));
      ASSERT_NE(layout, nullptr);
      // The visible area is the layout's viewport, clipped by the central widget and by the window
      // itself.
      const QRect shown = inMain(layout->viewport()) & inMain(main->centralWidget()) & main->rect();
      int checked = 0;
      for (QPushButton* button : form->TabTools()[tab]->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(main)) continue;
        ++checked;
        EXPECT_TRUE(shown.contains(inMain(button))) << button->text().toStdString() << " at " << size.width();
        // The widget under the button's centre must be the button or one of its children, so
        // nothing overlaps it.
        QWidget* hit = main->childAt(button->mapTo(main, button->rect().center()));
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit)) << button->text().toStdString();
      }
      // Tab 0 shows eight buttons: add, generate, import, edit, delete, block, labels and refresh.
      // Tab 1 shows three for the zones. The count also keeps the loop from passing with no button
      // checked.
      EXPECT_EQ(checked, tab == 0 ? 8 : 3);
    }
    // Screenshots are saved only when a PNG folder is configured.
    if (!PngFolder().isEmpty()) main->grab().save(QDir(PngFolder()).filePath(QStringLiteral("wms-locations-%1.png").arg(size.width())));
  }
  // Windows are freed before the MDI layer is finalized, and the main window is deleted before
  // form fitting is finalized and the main-form pointer is cleared.
  TAppMdi::FreeAll();
  TAppMdi::Finalize();
  delete main;
  TAppFormFit::Finalize();
  TAppMainForm::Set(nullptr);
}

TEST_F(WmsLocationsForm, DrawnForALook) {
  // A view-only form, drawn to an image for inspection.
  auto form = NewForm(TTestWmsWorld::ViewOnlyAccess());
  form->show();
  form->resize(1100, 620);
  QCoreApplication::processEvents();
  Draw(*form, QStringLiteral("wms-locations-readonly"));
}

TEST_F(WmsLocationsForm, AFirmWithTheMainWarehouseOnlyHasNoWarehouseChoice) {
  // The other firm has only the main warehouse and no locations, so the combo stays hidden. The
  // summary is checked only up to the WMS state word.
  TCompany other = W->Firm;
  other.Id = W->OtherFirmId;
  TfrmWmsLocations form(nullptr, W->Wms.get(), other, TTestWmsWorld::FullAccess(), 0);
  EXPECT_EQ(form.Warehouses().size(), 1);
  EXPECT_FALSE(form.WarehouseCombo()->isVisibleTo(&form));
  EXPECT_EQ(form.WarehouseId(), 0);
  EXPECT_TRUE(form.Locations().isEmpty());
  EXPECT_TRUE(form.SummaryLabel()->text().startsWith(U("Lokalizacji: 0, stref: 0, zablokowanych: 0. WMS ")));
}
