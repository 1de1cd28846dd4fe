#pragma once
// The dialog that starts a location count: the warehouse, the day, a description, the scope of
// locations (a zone, a rack, an address range) with a live preview of how many it covers, a blind count
// and blocking the locations while it lasts. "Utwórz spis" stores the numbered sheet with the located
// stock through the count repository and hands it back.
#include "firms/uCompany.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWms.h"
#include "wms_tasks/uWmsCount.h"

#include <QDate>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TWmsCountRepository;

class TfrmWmsCountNew : public TAppCodeForm {
  Q_OBJECT
public:
  // Raises EArgumentNilException without the count repository. An invalid AToday: the current date.
  TfrmWmsCountNew(QWidget* AOwner, TWmsCountRepository* ACounts, const TCompany& ACompany, const QString& AUserName,
                  const QDate& AToday);
  ~TfrmWmsCountNew() override;

  // True with the stored sheet when the dialog ended with OK.
  static bool Execute(TWmsCountRepository* ACounts, const TCompany& ACompany, const QString& AUserName,
                      TWmsCountSheet& ASheet);

  // The chosen warehouse's id; 0 when none is chosen or none is offered.
  int32_t WarehouseId() const;
  // The scope of the fields as typed.
  TWmsCountScope Scope() const;
  // The preview line of the scope; the number of locations it covers.
  int UpdatePreview();
  // Stores the count; false with the refusal in the status line.
  bool CreateSheet();
  // The zones of the chosen warehouse into the zone combo, without its change event.
  void LoadZones();

  const TWarehouses& Warehouses() const { return FWarehouses; }
  const TWmsZones& Zones() const { return FZones; }
  const TWmsCountSheet& Sheet() const { return FSheet; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppDateEdit* DateEdit() const { return FDate; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  TAppComboBox* ZoneCombo() const { return FZone; }
  QLineEdit* RackEdit() const { return FRack; }
  QLineEdit* CodeFromEdit() const { return FCodeFrom; }
  QLineEdit* CodeToEdit() const { return FCodeTo; }
  QCheckBox* BlindCheck() const { return FBlind; }
  QCheckBox* BlockCheck() const { return FBlock; }
  TAppLabel* PreviewLabel() const { return FPreview; }
  QPushButton* CreateButton() const { return FCreateButton; }
  int ZoneLoadCount() const { return FZoneLoadCount; }

  QWidget* InitialControl() override;

private:
  void BuildLayout(const QDate& AToday);
  void WarehouseChanged();

  TWmsCountRepository* FCounts;
  TCompany FCompany;
  QString FUserName;
  TWarehouses FWarehouses;
  TWmsZones FZones;
  // The active locations of the chosen warehouse, read once per choice: the preview counts those the
  // scope takes.
  TWmsLocations FLocations;
  TWmsCountSheet FSheet;
  TAppComboBox* FWarehouse = nullptr;
  TAppDateEdit* FDate = nullptr;
  QLineEdit* FDescription = nullptr;
  TAppComboBox* FZone = nullptr;
  QLineEdit* FRack = nullptr;
  QLineEdit* FCodeFrom = nullptr;
  QLineEdit* FCodeTo = nullptr;
  QCheckBox* FBlind = nullptr;
  QCheckBox* FBlock = nullptr;
  TAppLabel* FPreview = nullptr;
  QPushButton* FCreateButton = nullptr;
  int FZoneLoadCount = 0;
};
