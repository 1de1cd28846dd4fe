/*
 * Two modal dialogs over the WMS repository: one edits a single location, the other generates many
 * locations from address ranges. The editor copies the location into its controls when built. Save
 * reads the controls into a copy, validates it, stores it and only then replaces FLocation and
 * sets FSaved, and Execute hands the copy back only after OK together with a save. The generator
 * builds a TWmsLocationPattern from its controls on every edit to preview it and enable the create
 * button. CreateLocations expands the same pattern again, adds the locations and records the
 * number added and the skipped entries.
 */
#include "wms_ui/uWmsLocationForm.h"

#include "common/uFormat.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppEditors.h"
#include "ui/uAppFont.h"
#include "ui/uAppLabel.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

QStringList ZoneItems(const TWmsZones& AZones) {
  // The leading no-zone entry makes every combo index one past its zone index; ZoneIdOf and the
  // editor's initial selection both depend on that.
  QStringList items{QStringLiteral("(bez strefy)")};
  for (const TWmsZone& zone : AZones) items << WmsZoneCaption(zone);
  return items;
}

// The zone of the combo entry: none for the first entry or none chosen.
int32_t ZoneIdOf(const TAppComboBox* ACombo, const TWmsZones& AZones) {
  const int index = ACombo->currentIndex();
  // Index 0, or -1 for no selection, means no zone. With zones whose ids are 7 and 9, index 2
  // gives 9.
  return index >= 1 && index <= AZones.size() ? AZones[index - 1].Id : 0;
}

// The integer part of a number edit without decimals, as typed.
int32_t TypedInteger(TAppNumberEdit* AEdit) {
  // Truncates toward zero, so 12.9 gives 12 and -3.7 gives -3.
  return static_cast<int32_t>(WmsTypedQuantity(AEdit).ToInt(rndTowardZero));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The location editor

TfrmWmsLocation::TfrmWmsLocation(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                                 const TWmsZones& AZones, const TWmsLocation& ALocation, const QString& AUserName,
                                 bool ACanEdit)
    : TAppCodeForm(AOwner,
                   ALocation.Id != 0 ? QStringLiteral("Lokalizacja ") + ALocation.Code : QStringLiteral("Nowa lokalizacja"),
                   WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QStringLiteral("Okno lokalizacji wymaga repozytorium WMS."))),
      FLocation(ALocation), FZones(AZones), FUserName(AUserName), FCanEdit(ACanEdit) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmWmsLocation"));
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Lokalizacja"), ldVertical);
  group->setObjectName(QStringLiteral("grpLocation"));
  TAppLayoutGroup* codeRow = AddPanel(group, ldHorizontal);
  FCode = AddText(codeRow, QStringLiteral("Adres:"), WmsLocationCodeMaxLength, 180);
  FCode->setObjectName(QStringLiteral("edCode"));
  FZone = AddCombo(codeRow, QStringLiteral("Strefa:"), ZoneItems(FZones), 220);
  FZone->setObjectName(QStringLiteral("cbZone"));
  TAppLayoutGroup* partsRow = AddPanel(group, ldHorizontal);
  FRack = AddText(partsRow, QStringLiteral("Regał:"), WmsAddressPartMaxLength, 60);
  FRack->setObjectName(QStringLiteral("edRack"));
  FColumn = AddText(partsRow, QStringLiteral("Kolumna:"), WmsAddressPartMaxLength, 60);
  FColumn->setObjectName(QStringLiteral("edColumn"));
  FLevel = AddText(partsRow, QStringLiteral("Poziom:"), WmsAddressPartMaxLength, 60);
  FLevel->setObjectName(QStringLiteral("edLevel"));
  FPlace = AddText(partsRow, QStringLiteral("Miejsce:"), WmsAddressPartMaxLength, 60);
  FPlace->setObjectName(QStringLiteral("edPlace"));
  TAppLayoutGroup* barcodeRow = AddPanel(group, ldHorizontal);
  FBarcode = AddText(barcodeRow, QStringLiteral("Kod kreskowy:"), WmsBarcodeMaxLength, 180);
  FBarcode->setObjectName(QStringLiteral("edBarcode"));
  FBarcode->setToolTip(QStringLiteral("Kod drukowany na etykiecie lokalizacji; pusty - etykieta z adresem"));
  FPickOrder = AddNumber(barcodeRow, QStringLiteral("Kolejność zbiórki:"), 0, 90);
  FPickOrder->setObjectName(QStringLiteral("edPickOrder"));
  FPickOrder->setToolTip(QStringLiteral("Kompletacja prowadzi przez lokalizacje rosnąco według tej liczby"));
  FSingleProduct = AddCheck(group, QStringLiteral("Tylko jeden towar w lokalizacji"));
  FSingleProduct->setObjectName(QStringLiteral("chkSingleProduct"));
  FActive = AddCheck(group, QStringLiteral("Aktywna (lokalizacji z ruchami nie usuwa się - oznacza się ją jako nieaktywną)"));
  FActive->setObjectName(QStringLiteral("chkActive"));
  TAppLayoutGroup* block = AddGroup(Body(), QStringLiteral("Blokada"), ldVertical);
  block->setObjectName(QStringLiteral("grpBlock"));
  FBlocked = AddCheck(block, QStringLiteral("Zablokowana - bez przyjęć i przesunięć do lokalizacji (np. remont, uszkodzenie)"));
  FBlocked->setObjectName(QStringLiteral("chkBlocked"));
  FBlockReason = AddText(block, QStringLiteral("Powód blokady:"), WmsBlockReasonMaxLength, 0);
  FBlockReason->setObjectName(QStringLiteral("edBlockReason"));
  FDescription = AddText(Body(), QStringLiteral("Opis:"), WmsDescriptionMaxLength, 0);
  FDescription->setObjectName(QStringLiteral("edDescription"));
  // Save and Cancel appear only when editing is allowed; read-only shows a single Close that
  // returns mrClose.
  if (FCanEdit) {
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  } else {
    FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    FCloseButton->setObjectName(QStringLiteral("btnClose"));
  }

  FCode->setText(FLocation.Code);
  // Shifted by one past the no-zone entry.
  FZone->setCurrentIndex(IndexOfWmsZone(FZones, FLocation.ZoneId) + 1);
  FRack->setText(FLocation.Rack);
  FColumn->setText(FLocation.Column);
  FLevel->setText(FLocation.Level);
  FPlace->setText(FLocation.Place);
  FBarcode->setText(FLocation.Barcode);
  FPickOrder->SetValue(Currency::FromInt(FLocation.PickOrder));
  FSingleProduct->setChecked(FLocation.SingleProduct);
  FActive->setChecked(FLocation.Active);
  FBlocked->setChecked(FLocation.Blocked);
  FBlockReason->setText(FLocation.BlockReason);
  FDescription->setText(FLocation.Description);
  // The values are always filled in, but every input is disabled in read-only mode.
  for (QWidget* control :
       std::initializer_list<QWidget*>{FCode, FZone, FRack, FColumn, FLevel, FPlace, FBarcode, FPickOrder,
                                       FSingleProduct, FActive, FBlocked, FBlockReason, FDescription})
    SetControlEnabled(control, FCanEdit);
  // The block reason is editable only while editing is allowed and the location is blocked, and it
  // is re-checked on every toggle.
  UpdateReason();
  connect(FBlocked, &QCheckBox::toggled, this, [this] { UpdateReason(); });

  // The status shows either the read-only notice or, for an existing location, its stock; a new
  // editable location gets no status.
  if (!FCanEdit)
    SetStatus(WmsReadOnlyText(QStringLiteral("zmiana lokalizacji wymaga prawa do struktury magazynu.")), false);
  else if (FLocation.Id != 0)
    SetStatus(Format(QStringLiteral("W lokalizacji: %s (towarów: %d)."), WmsQuantityText(FLocation.Quantity),
                     FLocation.ProductCount),
              false);
  // The width is 620 font-scaled pixels and the height comes from the layout's hint, both applied
  // before form scaling.
  resize(TAppFont::Px(this, 620), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsLocation::~TfrmWmsLocation() = default;

bool TfrmWmsLocation::Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsZones& AZones,
                              TWmsLocation& ALocation, const QString& AUserName, bool ACanEdit) {
  TAppSetup::Initialize();
  TfrmWmsLocation form(nullptr, ARepository, ACompany, AZones, ALocation, AUserName, ACanEdit);
  // Both are needed: OK alone does not return the location unless Save actually stored it.
  if (TAppModal::Execute(form) != mrOk || !form.Saved()) return false;
  ALocation = form.Location();
  return true;
}

// Read-only forms have no editable field, so focus goes to Close.
QWidget* TfrmWmsLocation::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FCode) : FCloseButton; }

void TfrmWmsLocation::UpdateReason() { SetControlEnabled(FBlockReason, FCanEdit && FBlocked->isChecked()); }

bool TfrmWmsLocation::Save() {
  if (!FCanEdit) return false;
  // Starts from the stored copy, so fields without a control (Id, Quantity, ProductCount and the
  // rest) carry through unchanged.
  TWmsLocation location = FLocation;
  location.Code = FCode->text();
  location.ZoneId = ZoneIdOf(FZone, FZones);
  location.Rack = FRack->text();
  location.Column = FColumn->text();
  location.Level = FLevel->text();
  location.Place = FPlace->text();
  location.Barcode = FBarcode->text();
  location.PickOrder = TypedInteger(FPickOrder);
  location.SingleProduct = FSingleProduct->isChecked();
  location.Blocked = FBlocked->isChecked();
  location.Active = FActive->isChecked();
  // Taken as shown even while the control is disabled, so unblocking keeps the previous reason
  // text.
  location.BlockReason = FBlockReason->text();
  location.Description = FDescription->text();
  // An empty message means the location is valid; otherwise the message is shown and the
  // repository is never called.
  const QString message = ValidateWmsLocation(location);
  if (!message.isEmpty()) {
    SetStatus(message, true);
    return false;
  }
  // Repository errors reach the status line through WmsRunCommand, and a failure leaves FLocation
  // and FSaved unchanged.
  if (!WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); },
                     [&] { FRepository->SaveLocation(location, FUserName); }))
    return false;
  // The form's copy is replaced only after the repository accepted the save.
  FLocation = location;
  FSaved = true;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The generator

TfrmWmsLocationGenerator::TfrmWmsLocationGenerator(QWidget* AOwner, TWmsRepository* ARepository,
                                                   const TCompany& ACompany, int32_t AWarehouseId,
                                                   const TWmsZones& AZones, const QString& AUserName)
    : TAppCodeForm(AOwner, QStringLiteral("Generator lokalizacji"), WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QStringLiteral("Generator lokalizacji wymaga repozytorium WMS."))),
      FCompany(ACompany), FWarehouseId(AWarehouseId), FZones(AZones), FUserName(AUserName) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmWmsLocationGenerator"));
  TAppLayoutGroup* address = AddGroup(Body(), QStringLiteral("Adres"), ldHorizontal);
  address->setObjectName(QStringLiteral("grpAddress"));
  FPrefix = AddText(address, QStringLiteral("Przedrostek:"), 10, 80);
  FPrefix->setObjectName(QStringLiteral("edPrefix"));
  FPrefix->setToolTip(QStringLiteral("Dopisywany przed regałem, np. skrót strefy (puste - bez przedrostka)"));
  FSeparator = AddText(address, QStringLiteral("Separator:"), 3, 40);
  FSeparator->setObjectName(QStringLiteral("edSeparator"));
  // A new pattern joins address parts with "-" unless the user changes it.
  FSeparator->setText(QStringLiteral("-"));

  TAppLayoutGroup* ranges = AddGroup(
      Body(), QStringLiteral("Zakresy (litery A - Z albo liczby z zerami, np. 01 - 12; puste - część pominięta)"),
      ldVertical);
  ranges->setObjectName(QStringLiteral("grpRanges"));
  // Each row holds pointers to the form's own edit fields, so the loop below both creates the
  // From/To edits and stores them in the members.
  struct TRangeRow {
    const char* Name;
    QString Caption;
    QString Hint;
    QLineEdit** From;
    QLineEdit** To;
  };
  const TRangeRow rows[] = {
      {"Rack", QStringLiteral("Regały:"), QStringLiteral("np. A - D"), &FRackFrom, &FRackTo},
      {"Column", QStringLiteral("Kolumny:"), QStringLiteral("np. 01 - 20"), &FColumnFrom, &FColumnTo},
      {"Level", QStringLiteral("Poziomy:"), QStringLiteral("np. 1 - 5"), &FLevelFrom, &FLevelTo},
      {"Place", QStringLiteral("Miejsca:"), QStringLiteral("np. 1 - 3"), &FPlaceFrom, &FPlaceTo},
  };
  for (const TRangeRow& row : rows) {
    TAppLayoutGroup* panel = AddPanel(ranges, ldHorizontal);
    *row.From = AddText(panel, row.Caption, 3, 60);
    (*row.From)->setObjectName(QStringLiteral("ed%1From").arg(QLatin1String(row.Name)));
    (*row.From)->setToolTip(row.Hint);
    *row.To = AddText(panel, QStringLiteral("do:"), 3, 60);
    (*row.To)->setObjectName(QStringLiteral("ed%1To").arg(QLatin1String(row.Name)));
  }
  // The four rows' first captions as wide as the widest, so that the ranges line up.
  int captionWidth = 0;
  for (const TRangeRow& row : rows) captionWidth = qMax(captionWidth, TAppLayoutItem::Of(*row.From)->CaptionLabel()->sizeHint().width());
  for (const TRangeRow& row : rows) TAppLayoutItem::Of(*row.From)->CaptionLabel()->setMinimumWidth(captionWidth);

  TAppLayoutGroup* locations = AddGroup(Body(), QStringLiteral("Lokalizacje"), ldVertical);
  locations->setObjectName(QStringLiteral("grpLocations"));
  TAppLayoutGroup* zoneRow = AddPanel(locations, ldHorizontal);
  FZone = AddCombo(zoneRow, QStringLiteral("Strefa:"), ZoneItems(FZones), 220);
  FZone->setObjectName(QStringLiteral("cbZone"));
  // Index 0 is the no-zone entry.
  FZone->setCurrentIndex(0);
  FFirstOrder = AddNumber(zoneRow, QStringLiteral("Kolejność pierwszej:"), 0, 90);
  FFirstOrder->setObjectName(QStringLiteral("edFirstOrder"));
  // The first location's pick order starts at 10; the tooltip says later ones follow in steps of
  // 10.
  FFirstOrder->SetValue(Currency::FromInt(10));
  FFirstOrder->setToolTip(QStringLiteral("Kolejność zbiórki pierwszej lokalizacji; następne co 10"));
  FSerpentine =
      AddCheck(locations, QStringLiteral("Ścieżka wężykiem - w co drugim regale kolumny od końca (zbiórka bez powrotów)"));
  FSerpentine->setObjectName(QStringLiteral("chkSerpentine"));

  FPreview = AddLabel(Body(), QString(), true);
  FPreview->setObjectName(QStringLiteral("lblPreview"));

  // A failed create sets mrNone, which keeps the dialog open; a successful create closes it with
  // mrOk.
  FCreateButton = AddFooterButton(QStringLiteral("Utwórz lokalizacje"), aiAdd, [this] {
    if (!CreateLocations()) SetModalResult(mrNone);
  }, mrOk);
  FCreateButton->setObjectName(QStringLiteral("btnCreate"));
  FCreateButton->setDefault(true);
  FCancelButton = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  FCancelButton->setObjectName(QStringLiteral("btnCancel"));

  // Every input re-runs the preview, so the label and the create button always match the current
  // pattern.
  for (QLineEdit* edit : {FPrefix, FSeparator, FRackFrom, FRackTo, FColumnFrom, FColumnTo, FLevelFrom, FLevelTo,
                          FPlaceFrom, FPlaceTo})
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  connect(FZone, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
  connect(FSerpentine, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
  connect(FFirstOrder, &TAppNumberEdit::ValueChanged, this, [this] { UpdatePreview(); });
  // The first preview runs on the initial, empty ranges, so the create button starts in the state
  // that pattern gives.
  UpdatePreview();
  resize(TAppFont::Px(this, 640), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsLocationGenerator::~TfrmWmsLocationGenerator() = default;

bool TfrmWmsLocationGenerator::Execute(TWmsRepository* ARepository, const TCompany& ACompany, int32_t AWarehouseId,
                                       const TWmsZones& AZones, const QString& AUserName) {
  TAppSetup::Initialize();
  TfrmWmsLocationGenerator form(nullptr, ARepository, ACompany, AWarehouseId, AZones, AUserName);
  // True only when the dialog closed with mrOk, which the create button leaves in place only after
  // CreateLocations succeeded.
  return TAppModal::Execute(form) == mrOk;
}

QWidget* TfrmWmsLocationGenerator::InitialControl() { return FPrefix; }

TWmsLocationPattern TfrmWmsLocationGenerator::Pattern() const {
  TWmsLocationPattern pattern;
  // Defaults come first, and every field the form controls is then overwritten.
  InitWmsLocationPattern(pattern);
  pattern.Prefix = FPrefix->text();
  pattern.Separator = FSeparator->text();
  pattern.Racks = TWmsAddressRange::Make(FRackFrom->text(), FRackTo->text());
  pattern.Columns = TWmsAddressRange::Make(FColumnFrom->text(), FColumnTo->text());
  pattern.Levels = TWmsAddressRange::Make(FLevelFrom->text(), FLevelTo->text());
  pattern.Places = TWmsAddressRange::Make(FPlaceFrom->text(), FPlaceTo->text());
  pattern.ZoneId = ZoneIdOf(FZone, FZones);
  pattern.Serpentine = FSerpentine->isChecked();
  // Uses the committed value; CreateLocations commits the edit first so that a number just typed
  // is included.
  pattern.FirstPickOrder = static_cast<int32_t>(FFirstOrder->Value().ToInt(rndTowardZero));
  return pattern;
}

bool TfrmWmsLocationGenerator::UpdatePreview() {
  TWmsLocations locations;
  QString error;
  // Expands the whole pattern on every keystroke; a valid pattern shows its count and its first
  // and last codes.
  const bool valid = ExpandLocationPattern(Pattern(), FCompany.Id, FWarehouseId, locations, error);
  const QString text = valid ? Format(QStringLiteral("Lokalizacji: %d - od %s do %s."), static_cast<int>(locations.size()),
                                      locations.first().Code, locations.last().Code)
                             : error;
  FPreview->SetText(text);
  FPreview->setToolTip(text);
  FCreateButton->setEnabled(valid);
  return valid;
}

bool TfrmWmsLocationGenerator::CreateLocations() {
  // Reset first, so a failed attempt leaves zero added and an empty skipped list.
  FAdded = 0;
  FSkipped.clear();
  // A first order typed but not yet taken (Enter reaches the default button) counts as typed.
  FFirstOrder->Commit();
  TWmsLocations locations;
  QString error;
  // Expands again instead of reusing the preview, because the commit above may have changed the
  // first order.
  if (!ExpandLocationPattern(Pattern(), FCompany.Id, FWarehouseId, locations, error)) {
    SetStatus(error, true);
    return false;
  }
  QStringList skipped;
  int added = 0;
  // Results go into locals first; the members are set only after the command succeeded.
  if (!WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); },
                     [&] { added = FRepository->AddLocations(FCompany.Id, FWarehouseId, locations, FUserName, skipped); }))
    return false;
  FAdded = added;
  FSkipped = skipped;
  return true;
}
