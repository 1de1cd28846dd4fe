/*
 * Shows and edits the WMS settings of one warehouse of the firm, chosen in a warehouse combo,
 * through the repository. The constructor builds the controls, wires every check box and location
 * combo to Changed, and then loads the starting warehouse. LoadWarehouse reads the settings and
 * locations, and ShowSettings copies them into the controls. FLoading is set around every
 * programmatic change, so those changes neither mark the form modified nor reload a warehouse.
 * Save builds a record from the controls, stores it, and then shows it again, which clears the
 * modified flag.
 */
#include "wms_ui/uWmsSettingsForm.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppLabel.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QPushButton>

TfrmWmsSettings::TfrmWmsSettings(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                                 const TWmsAccess& AAccess, int32_t AWarehouseId)
    : TAppCodeForm(AOwner, QStringLiteral("Ustawienia WMS"), WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QStringLiteral("Ustawienia WMS wymagają repozytorium WMS."))),
      FCompany(ACompany), FAccess(AAccess), FCanEdit(CanEditWmsSetup(AAccess)) {
  setObjectName(QStringLiteral("frmWmsSettings"));
  // The default question for leaving unsaved changes is not preselected, so a plain Enter keeps
  // the changes; callers can replace it with SetConfirm.
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Ustawienia WMS"), false, QStringLiteral("Porzuć zmiany"));
  };
  FWarehouses = FRepository->GetWarehouses(FCompany.Id);

  TAppLayoutGroup* warehouse = AddGroup(Body(), QStringLiteral("Magazyn"), ldVertical);
  warehouse->setObjectName(QStringLiteral("grpWarehouse"));
  QStringList captions;
  for (const TWarehouse& item : FWarehouses) captions << WarehouseCaption(item);
  FWarehouse = AddCombo(warehouse, QStringLiteral("Magazyn:"), captions, 320);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  // The warehouse combo is shown only when CountWarehouses reports more than one warehouse.
  SetControlVisible(FWarehouse, CountWarehouses(FWarehouses) > 1);
  FEnabled = AddCheck(warehouse, QStringLiteral("WMS włączony w tym magazynie (lokalizacje, ruchy i zadania WMS)"));
  FEnabled->setObjectName(QStringLiteral("chkEnabled"));
  FInfo = AddLabel(warehouse, QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));

  TAppLayoutGroup* work = AddGroup(Body(), QStringLiteral("Praca w magazynie"), ldVertical);
  work->setObjectName(QStringLiteral("grpWork"));
  FRequireScan = AddCheck(work, QStringLiteral("Potwierdzanie lokalizacji skanem etykiety"));
  FRequireScan->setObjectName(QStringLiteral("chkRequireScan"));
  FBlindReceipt = AddCheck(work, QStringLiteral("Przyjęcie ślepe - terminal bez oczekiwanych ilości"));
  FBlindReceipt->setObjectName(QStringLiteral("chkBlindReceipt"));
  FPacking = AddCheck(work, QStringLiteral("Kontrola pakowania przed zatwierdzeniem wydania"));
  FPacking->setObjectName(QStringLiteral("chkPacking"));
  FReceiving = AddCombo(work, QStringLiteral("Lokalizacja przyjęć:"), {}, 220);
  FReceiving->setObjectName(QStringLiteral("cbReceiving"));
  FReceiving->setToolTip(QStringLiteral("Towar przyjęty w zadaniu przyjęcia trafia tu przed rozlokowaniem (rampa)"));
  FShipping = AddCombo(work, QStringLiteral("Lokalizacja wydań:"), {}, 220);
  FShipping->setObjectName(QStringLiteral("cbShipping"));
  FShipping->setToolTip(QStringLiteral("Zebrany towar czeka tu na kontrolę pakowania i zatwierdzenie wydania"));

  // Without the edit right there is no Save button at all, and the controls below are disabled, so
  // the only way out is Close.
  if (FCanEdit) {
    FSaveButton = AddFooterButton(QStringLiteral("Zapisz"), aiSave, [this] { Save(); }, mrNone);
    FSaveButton->setObjectName(QStringLiteral("btnSave"));
    FSaveButton->setDefault(true);
  }
  FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
  FCloseButton->setObjectName(QStringLiteral("btnClose"));

  for (QWidget* control : std::initializer_list<QWidget*>{FEnabled, FRequireScan, FBlindReceipt, FPacking, FReceiving,
                                                          FShipping})
    SetControlEnabled(control, FCanEdit);
  for (QCheckBox* check : {FEnabled, FRequireScan, FBlindReceipt, FPacking})
    connect(check, &QCheckBox::toggled, this, [this] { Changed(); });
  for (TAppComboBox* combo : {FReceiving, FShipping})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(FWarehouse, &QComboBox::currentIndexChanged, this, [this](int AIndex) { WarehouseChosen(AIndex); });

  // Index 0 is the fallback when no warehouse has AWarehouseId.
  int index = 0;
  for (int i = 0; i < FWarehouses.size(); ++i)
    if (FWarehouses[i].Id == AWarehouseId) {
      index = i;
      break;
    }
  // The combo is set under FLoading so that WarehouseChosen ignores the resulting signal; the
  // warehouse is then loaded once, explicitly.
  FLoading = true;
  FWarehouse->setCurrentIndex(FWarehouses.isEmpty() ? -1 : index);
  FLoading = false;
  // With an empty warehouse list, the requested id is still loaded.
  LoadWarehouse(FWarehouses.isEmpty() ? AWarehouseId : FWarehouses[index].Id);
  if (!FCanEdit)
    SetStatus(WmsReadOnlyText(QStringLiteral("zmiany ustawień wymagają prawa do struktury magazynu (Magazyn WMS - "
                                             "struktura magazynu, ustawienia).")),
              false);
  // The width is a fixed 640 font-scaled pixels, and the height follows the laid-out content.
  resize(TAppFont::Px(this, 640), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsSettings::~TfrmWmsSettings() = default;

void TfrmWmsSettings::Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                              int32_t AWarehouseId) {
  // The setup is initialized before the form is built; the form lives on the stack for the
  // duration of the modal run.
  TAppSetup::Initialize();
  TfrmWmsSettings form(nullptr, ARepository, ACompany, AAccess, AWarehouseId);
  TAppModal::Execute(form);
}

// Users who can edit start on the enable check, and read-only users start on Close.
QWidget* TfrmWmsSettings::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FEnabled) : FCloseButton; }

void TfrmWmsSettings::LoadWarehouse(int32_t AWarehouseId) {
  FSettings = FRepository->GetSettings(FCompany.Id, AWarehouseId);
  FLocations = FRepository->GetLocations(FCompany.Id, AWarehouseId, false);
  ShowSettings();
}

void TfrmWmsSettings::ShowSettings() {
  FLoading = true;
  FEnabled->setChecked(FSettings.Enabled);
  FPacking->setChecked(FSettings.PackingCheck);
  FBlindReceipt->setChecked(FSettings.BlindReceipt);
  FRequireScan->setChecked(FSettings.RequireLocationScan);
  // Entry 0 of each location combo means no location. That is why every location sits one position
  // later than in FLocations, and why the selection below adds 1, so a result of -1 selects
  // "(brak)".
  QStringList items{QStringLiteral("(brak)")};
  for (const TWmsLocation& location : FLocations) items << location.Code;
  for (TAppComboBox* combo : {FReceiving, FShipping}) {
    combo->clear();
    combo->addItems(items);
  }
  // With the location of id 7 at FLocations[2], the combo index becomes 3.
  FReceiving->setCurrentIndex(IndexOfWmsLocation(FLocations, FSettings.ReceivingLocationId) + 1);
  FShipping->setCurrentIndex(IndexOfWmsLocation(FLocations, FSettings.ShippingLocationId) + 1);
  FLoading = false;
  FModified = false;
  UpdateInfo();
}

void TfrmWmsSettings::UpdateInfo() {
  QString text;
  // A warehouse that was ever enabled keeps the first-enable text even when the check is now
  // cleared. The other two texts depend only on the check.
  if (FSettings.EnabledAt.isValid())
    text = Format(QStringLiteral("WMS włączony pierwszy raz %s. Dokumenty magazynowe zapisane od tej chwili mają "
                                 "pokrycie ruchami WMS (do rozlokowania / do zebrania)."),
                  TAppDateText::DateTimeText(FSettings.EnabledAt));
  else if (FEnabled->isChecked())
    text = QStringLiteral("Po zapisaniu cały stan magazynu będzie „do rozlokowania”, a nowe dokumenty - uzgadniane z "
                          "ruchami WMS. Pierwsze rozmieszczenie: rozlokowanie w oknie „Stany WMS” albo inwentaryzacja "
                          "lokalizacji.");
  else
    text = QStringLiteral("WMS wyłączony - magazyn działa jak dotąd (dokumenty i stany bez lokalizacji).");
  FInfo->SetText(text);
  FInfo->setToolTip(text);
}

void TfrmWmsSettings::Changed() {
  // Changes made while loading or showing are not edits by the user.
  if (FLoading) return;
  FModified = true;
  UpdateInfo();
}

// Moves the combo back without reloading, because FLoading makes WarehouseChosen return early.
void TfrmWmsSettings::SelectWarehouseEntry(int32_t AWarehouseId) {
  FLoading = true;
  for (int i = 0; i < FWarehouses.size(); ++i)
    if (FWarehouses[i].Id == AWarehouseId) {
      FWarehouse->setCurrentIndex(i);
      break;
    }
  FLoading = false;
}

void TfrmWmsSettings::WarehouseChosen(int AIndex) {
  // This also skips index -1, which the combo reports when it is cleared or empty.
  if (FLoading || AIndex < 0 || AIndex >= FWarehouses.size()) return;
  const int32_t id = FWarehouses[AIndex].Id;
  // Choosing the warehouse that is already shown does nothing, so the changes stay.
  if (id == FSettings.WarehouseId) return;
  // When no confirm function is set, leaving unsaved changes is refused, and the combo returns to
  // the shown warehouse.
  if (FModified &&
      !(FConfirm && FConfirm(Format(QStringLiteral("Ustawienia magazynu %s nie zostały zapisane. Porzucić zmiany?"),
                                    FSettings.WarehouseName)))) {
    SelectWarehouseEntry(FSettings.WarehouseId);
    return;
  }
  LoadWarehouse(id);
  SetStatus(QString(), false);
}

int32_t TfrmWmsSettings::LocationIdOf(const TAppComboBox* ACombo) const {
  const int index = ACombo->currentIndex();
  // Index 0 ("(brak)") and indexes out of range give 0. Index 3, for example, gives
  // FLocations[2].Id.
  return index >= 1 && index <= FLocations.size() ? FLocations[index - 1].Id : 0;
}

bool TfrmWmsSettings::Save() {
  if (!FCanEdit) return false;
  // The record starts as a copy of the loaded one, so fields the form does not show, such as the
  // warehouse id and name, are saved as they were.
  TWmsSettings settings = FSettings;
  settings.Enabled = FEnabled->isChecked();
  settings.PackingCheck = FPacking->isChecked();
  settings.BlindReceipt = FBlindReceipt->isChecked();
  settings.RequireLocationScan = FRequireScan->isChecked();
  settings.ReceivingLocationId = LocationIdOf(FReceiving);
  settings.ShippingLocationId = LocationIdOf(FShipping);
  // On failure WmsRunCommand reports through the status line. FSettings and the modified flag then
  // stay as they were, so the edits remain unsaved.
  if (!WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); },
                     [&] { FRepository->SaveSettings(settings, FAccess.UserName); }))
    return false;
  FSettings = settings;
  // Showing the stored record again resets FModified and refreshes the info text.
  ShowSettings();
  SetStatus(Format(QStringLiteral("Zapisano ustawienia WMS: %s."), FSettings.WarehouseName), false);
  return true;
}
