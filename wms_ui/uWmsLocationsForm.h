#pragma once
// TfrmWmsLocations: the zones and storage locations of one warehouse ("Struktura magazynu"): adding,
// editing and deleting them, the generator, the CSV import, blocking and the labels of the listed
// locations. Every dialog it opens is a replaceable callback; every read and write goes through
// TWmsRepository.
#include "firms/uCompany.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"
#include "wms/uWms.h"
#include "wms/uWmsAccess.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class TAppComboBox;
class TAppGridSearch;
class TAppLabel;
class TWmsRepository;

// Edit the record; true when it was saved (the record then holds it as stored).
using TWmsZoneEditorFunc = std::function<bool(TWmsZone& AZone)>;
using TWmsLocationEditorFunc = std::function<bool(TWmsLocation& ALocation)>;
// True when the generator stored locations.
using TWmsGeneratorFunc = std::function<bool()>;
// The chosen file; empty when cancelled.
using TWmsFileNameFunc = std::function<QString()>;
using TWmsConfirmFunc = std::function<bool(const QString& AQuestion)>;
using TWmsLocationsProc = std::function<void(const TWmsLocations& ALocations)>;

class TfrmWmsLocations : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;
  enum {
    colLocId, colLocCode, colLocZone, colLocRack, colLocColumn, colLocLevel, colLocPlace, colLocBarcode,
    colLocPickOrder, colLocQuantity, colLocProducts, colLocState, colLocSingle
  };
  enum { colZoneId, colZoneCode, colZoneName, colZoneKind, colZoneLocations, colZoneActive, colZoneDescription };

  // Shows the warehouse AWarehouseId (the main warehouse when none has it). EArgumentNilException
  // without a repository.
  TfrmWmsLocations(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                   int32_t AWarehouseId);
  ~TfrmWmsLocations() override;

  static void Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                      int32_t AWarehouseId);

  // Zones, locations and the summary again; ASelectId 0 keeps the focused location.
  void LoadData(int32_t ASelectId);
  void SelectWarehouse(int32_t AWarehouseId);
  int SelectedLocation() const;
  int SelectedZone() const;
  // The locations of the rows the search leaves, in load order.
  TWmsLocations VisibleLocations() const;

  // Commands: true when they changed or printed something.
  bool AddLocation();
  bool EditLocation();
  bool DeleteLocation();
  bool GenerateLocations();
  bool ImportLocations();
  bool ImportText(const QString& AText);
  bool ToggleBlocked(const QString& AReason);
  bool PrintLabels();
  bool AddZone();
  bool EditZone();
  bool DeleteZone();

  int32_t WarehouseId() const { return FWarehouseId; }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  const TWmsLocations& Locations() const { return FLocations; }
  const TWmsZones& Zones() const { return FZones; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppGridSearch* Search() const { return FSearch; }
  TAppGridView* LocationsView() const { return FLocationsView; }
  TAppGridView* ZonesView() const { return FZonesView; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  const std::vector<TAppLayoutGroup*>& TabTools() const { return FTabTools; }
  QPushButton* AddLocationButton() const { return FAddButton; }
  QPushButton* EditLocationButton() const { return FEditButton; }
  QPushButton* DeleteLocationButton() const { return FDeleteButton; }
  QPushButton* GeneratorButton() const { return FGeneratorButton; }
  QPushButton* ImportButton() const { return FImportButton; }
  QPushButton* BlockButton() const { return FBlockButton; }
  QPushButton* LabelsButton() const { return FLabelsButton; }
  QPushButton* RefreshButton() const { return FRefreshButton; }
  QPushButton* AddZoneButton() const { return FAddZoneButton; }
  QPushButton* EditZoneButton() const { return FEditZoneButton; }
  QPushButton* DeleteZoneButton() const { return FDeleteZoneButton; }

  TWmsZoneEditorFunc ZoneEditor() const { return FZoneEditor; }
  void SetZoneEditor(TWmsZoneEditorFunc AEditor) { FZoneEditor = std::move(AEditor); }
  TWmsLocationEditorFunc LocationEditor() const { return FLocationEditor; }
  void SetLocationEditor(TWmsLocationEditorFunc AEditor) { FLocationEditor = std::move(AEditor); }
  TWmsGeneratorFunc Generator() const { return FGenerator; }
  void SetGenerator(TWmsGeneratorFunc AGenerator) { FGenerator = std::move(AGenerator); }
  TWmsFileNameFunc FileNameFunc() const { return FFileNameFunc; }
  void SetFileNameFunc(TWmsFileNameFunc AFunc) { FFileNameFunc = std::move(AFunc); }
  TWmsConfirmFunc Confirm() const { return FConfirm; }
  void SetConfirm(TWmsConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  TWmsLocationsProc LabelsProc() const { return FLabelsProc; }
  // Shows "Etykiety..." while a procedure is set.
  void SetLabelsProc(TWmsLocationsProc AProc);

  // The default of FileNameFunc: an open-file dialog for an existing CSV file.
  static QString ChooseImportFile();

protected:
  QWidget* InitialControl() override;

private:
  void BuildGrids(TAppLayoutGroup* ATabs);
  void UpdateButtons();
  void UpdateTabTools();
  void ShowStatus(const QString& AText, bool AIsError) { SetStatus(AText, AIsError); }
  bool Run(const std::function<void()>& ACommand);

  TWmsRepository* FRepository;
  TCompany FCompany;
  TWmsAccess FAccess;
  TWarehouses FWarehouses;
  int32_t FWarehouseId = 0;
  TWmsLocations FLocations;
  TWmsZones FZones;
  bool FLoading = false;
  TAppComboBox* FWarehouse = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TAppGridView* FLocationsView = nullptr;
  TAppGridView* FZonesView = nullptr;
  std::unique_ptr<TAppGridColumns<TWmsLocation>> FLocationColumns;
  std::unique_ptr<TAppGridColumns<TWmsZone>> FZoneColumns;
  TAppLabel* FSummary = nullptr;
  QPushButton* FAddButton = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FGeneratorButton = nullptr;
  QPushButton* FImportButton = nullptr;
  QPushButton* FBlockButton = nullptr;
  QPushButton* FLabelsButton = nullptr;
  QPushButton* FRefreshButton = nullptr;
  QPushButton* FAddZoneButton = nullptr;
  QPushButton* FEditZoneButton = nullptr;
  QPushButton* FDeleteZoneButton = nullptr;
  TAppLayoutGroup* FTabs = nullptr;
  std::vector<TAppLayoutGroup*> FTabTools;
  // The warehouse combo, the summary and the search, shown in the tool row of the active tab.
  std::vector<TAppLayoutItem*> FSharedItems;
  TWmsZoneEditorFunc FZoneEditor;
  TWmsLocationEditorFunc FLocationEditor;
  TWmsGeneratorFunc FGenerator;
  TWmsFileNameFunc FFileNameFunc;
  TWmsConfirmFunc FConfirm;
  TWmsLocationsProc FLabelsProc;
};
