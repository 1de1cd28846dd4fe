#pragma once
// The move dialog "Ruch WMS": one move of the location ledger (put-away, transfer, take-out) edited from
// a proposal, with a scanner field for location labels and product codes, booked through AddMove; and
// the fixed product place dialog "Lokalizacja stała towaru", saved through SaveProductPlace. Both list
// the active locations of the warehouse through WmsLocationItems and pick goods through DefaultPicker.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWms.h"

#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TAppDateEdit;
class TAppNumberEdit;
class TWmsEnterFilter;
class TWmsRepository;

// Lets the user choose a catalogue item; true when one was chosen, AProduct then holding it.
using TWmsProductPickFunc = std::function<bool(TProduct& AProduct)>;

// The picker of active goods of the firm, with their stock, on the repository's goods repository.
TWmsProductPickFunc DefaultPicker(TWmsRepository* ARepository, const TCompany& ACompany);

// The entries of a location combo: AFirst, then each location's code, with its state in brackets when
// it has one ("A-03 (zablokowana: zalana)"). Position p >= 1 stands for location p - 1.
QStringList WmsLocationItems(const TWmsLocations& ALocations, const QString& AFirst);

class TfrmWmsMove : public TAppCodeForm {
  Q_OBJECT
public:
  // Raises EArgumentNilException "Okno ruchu WMS wymaga repozytorium WMS." without a repository.
  TfrmWmsMove(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany, const TWmsMove& AMove,
              const QString& AUserName);
  ~TfrmWmsMove() override;

  // True when a move was booked, AMove then the booked move; otherwise AMove is left as it was.
  static bool Execute(TWmsRepository* ARepository, const TCompany& ACompany, TWmsMove& AMove, const QString& AUserName);

  // One scanned or typed code: a location label fills a location, a product code the product; true when used.
  bool ScanCode(const QString& ACode);
  // False when the firm has no item of the id.
  bool SelectProduct(int32_t AProductId);
  // Selects in ACombo the location a code or label code designates; false when none.
  bool SelectLocationCode(TAppComboBox* ACombo, const QString& ACode);
  // Validates and books the move; true when booked.
  bool Save();

  const TWmsMove& Movement() const { return FMove; }
  const TProduct& Product() const { return FProduct; }
  const TWmsLocations& Locations() const { return FLocations; }
  TAppComboBox* KindCombo() const { return FKind; }
  QLineEdit* ScanEdit() const { return FScan; }
  QLineEdit* ProductEdit() const { return FProductText; }
  QPushButton* PickButton() const { return FPickButton; }
  QLineEdit* BatchEdit() const { return FBatch; }
  TAppDateEdit* ExpiryEdit() const { return FExpiry; }
  TAppNumberEdit* QuantityEdit() const { return FQuantity; }
  TAppComboBox* FromCombo() const { return FFrom; }
  TAppComboBox* ToCombo() const { return FTo; }
  QLineEdit* NoteEdit() const { return FNote; }
  TAppLabel* InfoLabel() const { return FInfo; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  const TWmsProductPickFunc& ProductPicker() const { return FProductPicker; }
  void SetProductPicker(TWmsProductPickFunc APicker) { FProductPicker = std::move(APicker); }

  // The kinds offered, in combo order; any other position gives a transfer.
  static TWmsMoveKind KindAt(int APosition);
  // The location a combo designates: its chosen entry, else its text as a code, label code or scanned
  // code of an active location; 0 for none.
  int32_t LocationIdOf(const TAppComboBox* ACombo) const;
  // Runs on every change of a location combo, the kind and the product.
  void UpdateInfo();

  QWidget* InitialControl() override;

private:
  int ScanLocationIndex(const QString& ACode) const;
  void SetProduct(const TProduct& AProduct);
  void UpdateControls();
  void PickProduct();
  void ScanEntered();

  TWmsRepository* FRepository;
  TCompany FCompany;
  TWmsMove FMove;
  QString FUserName;
  TProduct FProduct;
  TWmsLocations FLocations;
  TAppComboBox* FKind = nullptr;
  QLineEdit* FScan = nullptr;
  QLineEdit* FProductText = nullptr;
  QPushButton* FPickButton = nullptr;
  TAppLayoutGroup* FBatchRow = nullptr;
  QLineEdit* FBatch = nullptr;
  TAppDateEdit* FExpiry = nullptr;
  TAppNumberEdit* FQuantity = nullptr;
  TAppComboBox* FFrom = nullptr;
  TAppComboBox* FTo = nullptr;
  QLineEdit* FNote = nullptr;
  TAppLabel* FInfo = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  TWmsEnterFilter* FEnter = nullptr;
  TWmsProductPickFunc FProductPicker;
  bool FBuilding = true;
};

class TfrmWmsProductPlace : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Okno lokalizacji stałej wymaga repozytorium WMS." without a repository.
  // Without ACanEdit the dialog only shows the place.
  TfrmWmsProductPlace(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                      const TWmsProductPlace& APlace, const QString& AUserName, bool ACanEdit);
  ~TfrmWmsProductPlace() override;

  // True when the place was saved, APlace then the saved place; otherwise APlace is left as it was.
  static bool Execute(TWmsRepository* ARepository, const TCompany& ACompany, TWmsProductPlace& APlace,
                      const QString& AUserName, bool ACanEdit);

  bool SelectProduct(int32_t AProductId);
  // Validates and saves the place; false without the edit right.
  bool Save();

  const TWmsProductPlace& Place() const { return FPlace; }
  bool CanEdit() const { return FCanEdit; }
  QLineEdit* ProductEdit() const { return FProductText; }
  QPushButton* PickButton() const { return FPickButton; }
  TAppComboBox* LocationCombo() const { return FLocation; }
  TAppNumberEdit* MinEdit() const { return FMin; }
  TAppNumberEdit* MaxEdit() const { return FMax; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  QPushButton* CloseButton() const { return FCloseButton; }
  const TWmsProductPickFunc& ProductPicker() const { return FProductPicker; }
  void SetProductPicker(TWmsProductPickFunc APicker) { FProductPicker = std::move(APicker); }

  QWidget* InitialControl() override;

private:
  void PickProduct();

  TWmsRepository* FRepository;
  TCompany FCompany;
  TWmsProductPlace FPlace;
  QString FUserName;
  bool FCanEdit;
  TWmsLocations FLocations;
  QLineEdit* FProductText = nullptr;
  QPushButton* FPickButton = nullptr;
  TAppComboBox* FLocation = nullptr;
  TAppNumberEdit* FMin = nullptr;
  TAppNumberEdit* FMax = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FCloseButton = nullptr;
  TWmsProductPickFunc FProductPicker;
};
