#pragma once
// TfrmWmsSettings: WMS on or off for one warehouse of the firm and how work there runs (location scan,
// blind receipt, packing check, receiving and shipping locations). One TWmsSettings record per
// warehouse, read and written through TWmsRepository.
#include "firms/uCompany.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWms.h"
#include "wms/uWmsAccess.h"

#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;
class TAppComboBox;
class TAppLabel;
class TWmsRepository;

class TfrmWmsSettings : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;
  using TConfirmFunc = std::function<bool(const QString& AQuestion)>;

  // Loads the warehouse AWarehouseId (the first entry when none has it). EArgumentNilException without
  // a repository.
  TfrmWmsSettings(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                  int32_t AWarehouseId);
  ~TfrmWmsSettings() override;

  static void Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                      int32_t AWarehouseId);

  // Reads and shows one warehouse's settings.
  void LoadWarehouse(int32_t AWarehouseId);
  // Stores the shown settings; true when stored.
  bool Save();

  const TWmsSettings& Settings() const { return FSettings; }
  bool CanEdit() const { return FCanEdit; }
  bool Modified() const { return FModified; }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  const TWmsLocations& Locations() const { return FLocations; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  QCheckBox* EnabledCheck() const { return FEnabled; }
  QCheckBox* PackingCheck() const { return FPacking; }
  QCheckBox* BlindReceiptCheck() const { return FBlindReceipt; }
  QCheckBox* RequireScanCheck() const { return FRequireScan; }
  TAppComboBox* ReceivingCombo() const { return FReceiving; }
  TAppComboBox* ShippingCombo() const { return FShipping; }
  TAppLabel* InfoLabel() const { return FInfo; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CloseButton() const { return FCloseButton; }
  TConfirmFunc Confirm() const { return FConfirm; }
  void SetConfirm(TConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }

protected:
  QWidget* InitialControl() override;

private:
  void ShowSettings();
  void UpdateInfo();
  void Changed();
  void WarehouseChosen(int AIndex);
  void SelectWarehouseEntry(int32_t AWarehouseId);
  int32_t LocationIdOf(const TAppComboBox* ACombo) const;

  TWmsRepository* FRepository;
  TCompany FCompany;
  TWmsAccess FAccess;
  bool FCanEdit = false;
  TWarehouses FWarehouses;
  TWmsLocations FLocations;
  TWmsSettings FSettings;
  bool FLoading = false;
  bool FModified = false;
  TConfirmFunc FConfirm;
  TAppComboBox* FWarehouse = nullptr;
  QCheckBox* FEnabled = nullptr;
  TAppLabel* FInfo = nullptr;
  QCheckBox* FRequireScan = nullptr;
  QCheckBox* FBlindReceipt = nullptr;
  QCheckBox* FPacking = nullptr;
  TAppComboBox* FReceiving = nullptr;
  TAppComboBox* FShipping = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCloseButton = nullptr;
};
