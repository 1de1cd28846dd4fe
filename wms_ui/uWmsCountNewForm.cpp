/*
 * Collects the settings of a new location count and stores it. The constructor lists the company's
 * warehouses, keeps only those where WMS is enabled, and builds the layout. When no warehouse
 * qualifies, the create button is disabled; otherwise WarehouseChanged reloads the zones and all
 * locations of the chosen warehouse. Edits to the zone, rack or address range only recount the
 * preview against the locations already held in memory. "Utwórz spis" calls CreateSheet; on
 * success the sheet is kept for Execute, and on failure the dialog stays open.
 */
#include "wms_ui/uWmsCountNewForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsRepository.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

TfrmWmsCountNew::TfrmWmsCountNew(QWidget* AOwner, TWmsCountRepository* ACounts, const TCompany& ACompany,
                                 const QString& AUserName, const QDate& AToday)
    : TAppCodeForm(AOwner, QStringLiteral("Nowy spis lokalizacji"), WmsFirmLine(ACompany)),
      FCounts(WmsRequire(ACounts, QStringLiteral("Okno nowego spisu wymaga repozytorium spisu lokalizacji."))),
      FCompany(ACompany), FUserName(AUserName) {
  setObjectName(QStringLiteral("frmWmsCountNew"));
  TWmsRepository& wms = FCounts->Wms();
  // Only warehouses with WMS enabled enter FWarehouses. Their order is the combo's item order,
  // which WarehouseId relies on to map an index to an id.
  for (const TWarehouse& warehouse : wms.GetWarehouses(FCompany.Id))
    if (wms.IsEnabled(FCompany.Id, warehouse.Id)) AddWarehouse(FWarehouses, warehouse);
  // Execute passes an invalid QDate, so a dialog opened through Execute always proposes today's
  // date.
  BuildLayout(AToday.isValid() ? AToday : QDate::currentDate());
  resize(TAppFont::Px(this, 620), sizeHint().height());
  TAppScale::ScaleForm(this);
  // With no warehouse, LoadZones still runs so the zone combo shows its "all zones" entry. The
  // preview label is not filled in this case.
  if (FWarehouses.isEmpty()) {
    FCreateButton->setEnabled(false);
    SetStatus(QStringLiteral("WMS nie jest włączony w żadnym magazynie - włącz go w ustawieniach WMS."), true);
    LoadZones();
  } else {
    // This fills the zones, the location list and the preview for the warehouse that BuildLayout
    // preselected at index 0.
    WarehouseChanged();
  }
}

TfrmWmsCountNew::~TfrmWmsCountNew() = default;

// ASheet is assigned even on cancel. FSheet is set only by a successful CreateSheet, so after a
// cancel it is the form's default sheet.
bool TfrmWmsCountNew::Execute(TWmsCountRepository* ACounts, const TCompany& ACompany, const QString& AUserName,
                              TWmsCountSheet& ASheet) {
  TAppSetup::Initialize();
  TfrmWmsCountNew form(nullptr, ACounts, ACompany, AUserName, QDate());
  const bool created = TAppModal::Execute(form) == mrOk;
  ASheet = form.Sheet();
  return created;
}

// Focus starts on the warehouse combo when it is enabled, and otherwise on the date field.
QWidget* TfrmWmsCountNew::InitialControl() { return FWarehouse->isEnabled() ? static_cast<QWidget*>(FWarehouse) : FDate; }

void TfrmWmsCountNew::BuildLayout(const QDate& AToday) {
  TAppLayoutGroup* count = AddGroup(Body(), QStringLiteral("Spis"), ldVertical);
  count->setObjectName(QStringLiteral("grpCount"));
  QStringList warehouses;
  for (const TWarehouse& warehouse : FWarehouses) warehouses << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(count, QStringLiteral("Magazyn:"), warehouses, 260);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  // An empty list leaves the index at -1, which makes WarehouseId return 0.
  FWarehouse->setCurrentIndex(warehouses.isEmpty() ? -1 : 0);
  FDate = AddDate(count, QStringLiteral("Dzień spisu:"));
  FDate->setObjectName(QStringLiteral("edDate"));
  FDate->SetDate(AToday);
  // The description length is capped by WmsCountDescriptionMaxLength. The rack field takes up to
  // 10 characters and each address bound up to 30.
  FDescription = AddText(count, QStringLiteral("Opis:"), WmsCountDescriptionMaxLength, 0);
  FDescription->setObjectName(QStringLiteral("edDescription"));

  TAppLayoutGroup* scope = AddGroup(Body(), QStringLiteral("Zakres lokalizacji"), ldVertical);
  scope->setObjectName(QStringLiteral("grpScope"));
  FZone = AddCombo(scope, QStringLiteral("Strefa:"), {}, 260);
  FZone->setObjectName(QStringLiteral("cbZone"));
  FRack = AddText(scope, QStringLiteral("Regał:"), 10, 120);
  FRack->setObjectName(QStringLiteral("edRack"));
  TAppLayoutGroup* range = AddPanel(scope, ldHorizontal);
  range->setObjectName(QStringLiteral("grpRange"));
  range->SetWrapItems(true);
  FCodeFrom = AddText(range, QStringLiteral("Adresy od:"), 30, 140);
  FCodeFrom->setObjectName(QStringLiteral("edCodeFrom"));
  FCodeTo = AddText(range, QStringLiteral("do:"), 30, 140);
  FCodeTo->setObjectName(QStringLiteral("edCodeTo"));
  FPreview = AddLabel(scope, QString(), true);
  FPreview->setObjectName(QStringLiteral("lblPreview"));

  TAppLayoutGroup* options = AddGroup(Body(), QStringLiteral("Opcje"), ldVertical);
  options->setObjectName(QStringLiteral("grpOptions"));
  FBlind = AddCheck(options, QStringLiteral("Spis ślepy (liczący nie widzi stanu WMS ani różnic)"));
  FBlind->setObjectName(QStringLiteral("chkBlind"));
  // A new count is blind by default, and the locations are not blocked unless asked.
  FBlind->setChecked(true);
  FBlock = AddCheck(options, QStringLiteral("Zablokuj lokalizacje na czas spisu (bez przyjęć i przesunięć)"));
  FBlock->setObjectName(QStringLiteral("chkBlock"));
  FBlock->setChecked(false);

  // This is the default button, so Enter in a field creates the count. A failed CreateSheet resets
  // the modal result to keep the dialog open.
  FCreateButton = AddFooterButton(QStringLiteral("Utwórz spis"), aiAdd, [this] {
    if (!CreateSheet()) SetModalResult(mrNone);
  }, mrOk);
  FCreateButton->setObjectName(QStringLiteral("btnCreate"));
  FCreateButton->setDefault(true);
  AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel)->setObjectName(QStringLiteral("btnCancel"));

  // The signals are connected only after all controls exist. Setting the initial warehouse index
  // earlier therefore fires no handler, and the constructor calls WarehouseChanged itself.
  connect(FWarehouse, &QComboBox::currentIndexChanged, this, [this] { WarehouseChanged(); });
  connect(FZone, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
  for (QLineEdit* edit : {FRack, FCodeFrom, FCodeTo})
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
}

// Returns 0 for an index of -1 or one beyond FWarehouses, so callers never index past the list.
int32_t TfrmWmsCountNew::WarehouseId() const {
  const int index = FWarehouse->currentIndex();
  return index >= 0 && index < FWarehouses.size() ? FWarehouses[index].Id : 0;
}

// The zones are reloaded first, so the zone combo is back at "all zones" before UpdatePreview
// reads Scope.
void TfrmWmsCountNew::WarehouseChanged() {
  LoadZones();
  TWmsCountScope all;
  InitWmsCountScope(all);
  // Locations are fetched once per warehouse with a freshly initialized scope. Later scope edits
  // filter this list in memory instead of calling the repository again.
  FLocations = FWarehouses.isEmpty() ? TWmsLocations() : FCounts->ScopeLocations(FCompany.Id, WarehouseId(), all);
  UpdatePreview();
}

// FZoneLoadCount counts the reloads. Item 0 is "all zones", so zone i of FZones sits at combo
// index i + 1.
void TfrmWmsCountNew::LoadZones() {
  ++FZoneLoadCount;
  FZones = FWarehouses.isEmpty() ? TWmsZones() : FCounts->Wms().GetZones(FCompany.Id, WarehouseId(), false);
  QStringList items{QStringLiteral("Wszystkie strefy")};
  for (const TWmsZone& zone : FZones) items << WmsZoneCaption(zone);
  // The blocker keeps clear and addItems from firing UpdatePreview in the middle of a reload.
  // WarehouseChanged calls UpdatePreview once the location list is current.
  const QSignalBlocker detached(FZone);
  FZone->clear();
  FZone->addItems(items);
  FZone->setCurrentIndex(0);
}

// Combo index 0, or an index beyond the zones, gives ZoneId 0; for example, index 2 gives
// FZones[1].Id. The rack and address texts are taken exactly as typed.
TWmsCountScope TfrmWmsCountNew::Scope() const {
  TWmsCountScope scope;
  InitWmsCountScope(scope);
  const int zone = FZone->currentIndex();
  scope.ZoneId = zone > 0 && zone - 1 < FZones.size() ? FZones[zone - 1].Id : 0;
  scope.Rack = FRack->text();
  scope.CodeFrom = FCodeFrom->text();
  scope.CodeTo = FCodeTo->text();
  return scope;
}

// Each location in FLocations is tested against the current scope. A count of zero replaces the
// numbered line with the note that the scope covers no location.
int TfrmWmsCountNew::UpdatePreview() {
  const TWmsCountScope scope = Scope();
  int count = 0;
  for (const TWmsLocation& location : FLocations)
    if (ScopeIncludesLocation(scope, location)) ++count;
  FPreview->SetText(count > 0 ? Format(QStringLiteral("Lokalizacji w zakresie: %d (%s)."), count,
                                       CountScopeText(scope, FZones))
                              : QStringLiteral("Zakres nie obejmuje żadnej lokalizacji."));
  return count;
}

// With no warehouse it returns false and leaves the status line unchanged, since the constructor
// has already explained the reason there.
bool TfrmWmsCountNew::CreateSheet() {
  if (FWarehouses.isEmpty()) return false;
  TWmsCountSheet sheet;
  // An empty or invalid date field gives a null QDateTime, and the repository decides whether to
  // accept it.
  InitWmsCountSheet(sheet, FCompany.Id, WarehouseId(), FDate->Date().isValid() ? FDate->Date().startOfDay() : QDateTime());
  sheet.Description = FDescription->text();
  sheet.Blind = FBlind->isChecked();
  sheet.BlockLocations = FBlock->isChecked();
  try {
    FCounts->CreateSheet(sheet, Scope(), FUserName);
  } catch (const Exception& AError) {
    SetStatus(AError.Message(), true);
    return false;
  }
  // FSheet takes the sheet as it stands after the repository call, and only when the call did not
  // throw.
  FSheet = sheet;
  return true;
}
