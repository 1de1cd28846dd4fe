/*
 * Declares two modal editors built on TAppCodeForm. Each keeps its own copies of the company data,
 * zones and user name, plus a repository pointer that the constructor refuses to take as null.
 * TfrmWmsLocation works on a private copy of one location, FLocation, and Execute hands it back to
 * the caller only on success. TfrmWmsLocationGenerator turns the range edits, separator, prefix
 * and zone into one TWmsLocationPattern through Pattern(), which both UpdatePreview and
 * CreateLocations expand. The public accessors expose the child controls so outside code can read
 * or drive the forms without touching private members.
 */
#pragma once
// TfrmWmsLocation: the editor of one storage location, saved through TWmsRepository::SaveLocation.
// TfrmWmsLocationGenerator: many locations of one warehouse at once from an address pattern, previewed
// on every change and stored through TWmsRepository::AddLocations.
#include "firms/uCompany.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWms.h"
#include "wms/uWmsLocationPattern.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TAppLabel;
class TAppNumberEdit;
class TWmsRepository;

class TfrmWmsLocation : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  // EArgumentNilException without a repository. AZones are offered in their order.
  TfrmWmsLocation(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany, const TWmsZones& AZones,
                  const TWmsLocation& ALocation, const QString& AUserName, bool ACanEdit);
  ~TfrmWmsLocation() override;

  // True with the stored location in ALocation when "Zapisz" succeeded; ALocation is left alone otherwise.
  static bool Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsZones& AZones,
                      TWmsLocation& ALocation, const QString& AUserName, bool ACanEdit);

  // Stores the current control values; Saved() reports whether a save has succeeded since
  // construction.
  bool Save();

  // The form's own copy, taken from ALocation at construction; the caller's record changes only
  // through Execute.
  const TWmsLocation& Location() const { return FLocation; }
  bool CanEdit() const { return FCanEdit; }
  bool Saved() const { return FSaved; }
  QLineEdit* CodeEdit() const { return FCode; }
  TAppComboBox* ZoneCombo() const { return FZone; }
  QLineEdit* RackEdit() const { return FRack; }
  QLineEdit* ColumnEdit() const { return FColumn; }
  QLineEdit* LevelEdit() const { return FLevel; }
  QLineEdit* PlaceEdit() const { return FPlace; }
  QLineEdit* BarcodeEdit() const { return FBarcode; }
  TAppNumberEdit* PickOrderEdit() const { return FPickOrder; }
  QCheckBox* SingleProductCheck() const { return FSingleProduct; }
  QCheckBox* ActiveCheck() const { return FActive; }
  QCheckBox* BlockedCheck() const { return FBlocked; }
  QLineEdit* BlockReasonEdit() const { return FBlockReason; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CloseButton() const { return FCloseButton; }

protected:
  QWidget* InitialControl() override;

private:
  // Private helper with no public counterpart; it is reached only from inside the form.
  void UpdateReason();

  // Never null after construction, because the constructor throws EArgumentNilException instead,
  // so members can call it without checking.
  TWmsRepository* FRepository;
  // Held by value, so edits made in the controls never reach the caller's record until Execute
  // copies it back.
  TWmsLocation FLocation;
  // A copy of the zones, used as the zone combo's items in the order given.
  TWmsZones FZones;
  QString FUserName;
  bool FCanEdit;
  // Starts false, so a form closed without a successful save leaves Execute returning false.
  bool FSaved = false;
  QLineEdit* FCode = nullptr;
  TAppComboBox* FZone = nullptr;
  QLineEdit* FRack = nullptr;
  QLineEdit* FColumn = nullptr;
  QLineEdit* FLevel = nullptr;
  QLineEdit* FPlace = nullptr;
  QLineEdit* FBarcode = nullptr;
  TAppNumberEdit* FPickOrder = nullptr;
  QCheckBox* FSingleProduct = nullptr;
  QCheckBox* FActive = nullptr;
  QCheckBox* FBlocked = nullptr;
  QLineEdit* FBlockReason = nullptr;
  QLineEdit* FDescription = nullptr;
  QPushButton* FSaveButton = nullptr;
  // The only button without a public accessor.
  QPushButton* FCancelButton = nullptr;
  QPushButton* FCloseButton = nullptr;
};

class TfrmWmsLocationGenerator : public TAppCodeForm {
  Q_OBJECT
public:
  // EArgumentNilException without a repository.
  TfrmWmsLocationGenerator(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                           int32_t AWarehouseId, const TWmsZones& AZones, const QString& AUserName);
  ~TfrmWmsLocationGenerator() override;

  // True when the dialog closed with OK (the locations were stored).
  static bool Execute(TWmsRepository* ARepository, const TCompany& ACompany, int32_t AWarehouseId,
                      const TWmsZones& AZones, const QString& AUserName);

  // The pattern the controls describe.
  TWmsLocationPattern Pattern() const;
  // Expands the pattern into the preview; true when it is valid.
  bool UpdatePreview();
  // Expands the pattern and stores its locations; true when the repository took the batch.
  bool CreateLocations();

  // FAdded starts at 0 and FSkipped starts empty, so both read as "nothing done" until locations
  // are created.
  int Added() const { return FAdded; }
  const QStringList& Skipped() const { return FSkipped; }
  QLineEdit* PrefixEdit() const { return FPrefix; }
  QLineEdit* SeparatorEdit() const { return FSeparator; }
  QLineEdit* RackFromEdit() const { return FRackFrom; }
  QLineEdit* RackToEdit() const { return FRackTo; }
  QLineEdit* ColumnFromEdit() const { return FColumnFrom; }
  QLineEdit* ColumnToEdit() const { return FColumnTo; }
  QLineEdit* LevelFromEdit() const { return FLevelFrom; }
  QLineEdit* LevelToEdit() const { return FLevelTo; }
  QLineEdit* PlaceFromEdit() const { return FPlaceFrom; }
  QLineEdit* PlaceToEdit() const { return FPlaceTo; }
  TAppComboBox* ZoneCombo() const { return FZone; }
  QCheckBox* SerpentineCheck() const { return FSerpentine; }
  TAppNumberEdit* FirstOrderEdit() const { return FFirstOrder; }
  TAppLabel* PreviewLabel() const { return FPreview; }
  QPushButton* CreateButton() const { return FCreateButton; }

protected:
  QWidget* InitialControl() override;

private:
  // Required: the constructor throws instead of accepting null.
  TWmsRepository* FRepository;
  TCompany FCompany;
  // Every generated location belongs to this one warehouse; the dialog has no control that changes
  // it.
  int32_t FWarehouseId;
  // A copy of the zones offered in the zone combo, taken at construction, so zones added later do
  // not appear.
  TWmsZones FZones;
  QString FUserName;
  int FAdded = 0;
  QStringList FSkipped;
  QLineEdit* FPrefix = nullptr;
  QLineEdit* FSeparator = nullptr;
  QLineEdit* FRackFrom = nullptr;
  QLineEdit* FRackTo = nullptr;
  QLineEdit* FColumnFrom = nullptr;
  QLineEdit* FColumnTo = nullptr;
  QLineEdit* FLevelFrom = nullptr;
  QLineEdit* FLevelTo = nullptr;
  QLineEdit* FPlaceFrom = nullptr;
  QLineEdit* FPlaceTo = nullptr;
  TAppComboBox* FZone = nullptr;
  QCheckBox* FSerpentine = nullptr;
  TAppNumberEdit* FFirstOrder = nullptr;
  // Shows the expansion that UpdatePreview produces each time the pattern changes.
  TAppLabel* FPreview = nullptr;
  QPushButton* FCreateButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};
