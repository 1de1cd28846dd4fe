// A warehouse set up for WMS through the real dialogs, as a firm does it: WMS switched on, a zone, the
// generated locations, three imported, one blocked, and the label sheet of all of them printed to PDF
// and read back by a bar-code reader.
#include "uWmsLabelTestSupport.h"
#include "uWmsWindowTest.h"

#include "tests/support/uTestFolders.h"
#include "ui/uAppComboBox.h"
#include "wms_ui/uWmsLabels.h"
#include "wms_ui/uWmsLocationForm.h"
#include "wms_ui/uWmsLocationsForm.h"
#include "wms_ui/uWmsSettingsForm.h"
#include "wms_ui/uWmsZoneForm.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

class WmsStructureFlow : public TWmsWindowTest {};

TEST_F(WmsStructureFlow, AWarehouseSetUpThroughTheDialogsPrintsReadableLabels) {
  TTestFolder files;
  const int32_t warehouse = W->Rows->AddWarehouse(W->FirmId, QStringLiteral("M4"));

  // WMS on.
  {
    TfrmWmsSettings settings(nullptr, W->Wms.get(), W->Firm, TTestWmsWorld::FullAccess(), warehouse);
    settings.EnabledCheck()->setChecked(true);
    ASSERT_TRUE(settings.Save());
  }
  ASSERT_TRUE(W->Wms->IsEnabled(W->FirmId, warehouse));

  TfrmWmsLocations form(nullptr, W->Wms.get(), W->Firm, TTestWmsWorld::FullAccess(), warehouse);
  EXPECT_EQ(form.SummaryLabel()->text(), U("Lokalizacji: 0, stref: 0, zablokowanych: 0. WMS włączony."));

  // A zone through the zone editor.
  OnWindow = [](QDialog& ADialog) {
    auto& zone = dynamic_cast<TfrmWmsZone&>(ADialog);
    zone.CodeEdit()->setText(U("A"));
    zone.NameEdit()->setText(U("Rampa"));
    zone.SaveButton()->click();
    return zone.ModalResult();
  };
  ASSERT_TRUE(form.AddZone());
  EXPECT_EQ(form.StatusText(), U("Zapisano strefę A - Rampa."));

  // The worked example through the generator, in that zone.
  OnWindow = [](QDialog& ADialog) {
    auto& generator = dynamic_cast<TfrmWmsLocationGenerator&>(ADialog);
    generator.PrefixEdit()->setText(U("A"));
    generator.RackFromEdit()->setText(U("01"));
    generator.RackToEdit()->setText(U("02"));
    generator.ColumnFromEdit()->setText(U("01"));
    generator.ColumnToEdit()->setText(U("03"));
    generator.LevelFromEdit()->setText(U("1"));
    generator.LevelToEdit()->setText(U("2"));
    generator.SerpentineCheck()->setChecked(true);
    generator.ZoneCombo()->setCurrentIndex(1);
    generator.CreateButton()->click();
    return generator.ModalResult();
  };
  ASSERT_TRUE(form.GenerateLocations());
  EXPECT_EQ(form.StatusText(), U("Utworzono lokalizacji: 12."));

  // Three locations from a file, one with a barcode of its own.
  const QString file = files.File(U("lokalizacje.csv"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(U("adres;strefa;kod;kolejność\nR-01;A;RAMPA-1;200\nR-02;A;;210\nR-03;;;220\n").toUtf8());
  }
  form.SetFileNameFunc([file] { return file; });
  ASSERT_TRUE(form.ImportLocations());
  EXPECT_EQ(form.StatusText(), U("Zaimportowano lokalizacji: 3."));

  // One blocked from the button.
  TWmsLocation r2;
  ASSERT_TRUE(W->Wms->FindLocationByCode(W->FirmId, warehouse, U("R-02"), r2));
  ASSERT_TRUE(LocateGridKey(form.LocationsView(), r2.Id, TfrmWmsLocations::colLocId));
  form.BlockButton()->click();
  EXPECT_EQ(form.StatusText(), U("Lokalizacja R-02 zablokowana."));
  EXPECT_EQ(form.SummaryLabel()->text(), U("Lokalizacji: 15, stref: 1, zablokowanych: 1. WMS włączony."));

  // The labels of the fifteen, printed to PDF and decoded.
  const QString pdf = files.File(U("etykiety.pdf"));
  form.SetLabelsProc([&](const TWmsLocations& ALocations) {
    TWmsLabelReport report;
    report.Prepare(ALocations, U("Etykiety lokalizacji"));
    report.ExportToPdf(pdf);
  });
  ASSERT_TRUE(form.PrintLabels());
  const QString base = pdf + QStringLiteral("-page");
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
  QStringList decoded;
  for (const TDecodedSymbol& symbol : DecodeImage(base + QStringLiteral(".png"))) {
    EXPECT_EQ(symbol.Type, QStringLiteral("CODE-128"));
    decoded << QString::fromUtf8(symbol.Data);
  }
  QStringList expected;
  for (const TWmsLocation& location : form.Locations()) expected << WmsLocationScanCode(location);
  decoded.sort();
  expected.sort();
  EXPECT_EQ(expected.size(), 15);
  EXPECT_TRUE(expected.contains(U("RAMPA-1")));
  EXPECT_EQ(decoded, expected);
}
