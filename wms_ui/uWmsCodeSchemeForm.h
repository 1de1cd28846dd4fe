#pragma once
// The modal editors of product marking: one code scheme (with a test of a sample code against the edited
// scheme alone), one supplier code (a supplier's or the firm's own code of one goods item in one of its
// units) and one label scheme (with an example of the label text). Each stores through the code
// repository; validation comes first, refusals stay in the status line and the window stays open.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWmsCode.h"
#include "wms_ui/uWmsCodeLabels.h"

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TAppNumberEdit;
class TWmsCodeRepository;

// The parties offered as suppliers.
using TWmsPartiesFunc = std::function<QList<TStockParty>()>;
// Lets the user pick a product; true with the product when one was picked.
using TWmsCodeProductPickFunc = std::function<bool(TProduct& AProduct)>;

// The supplier of a scheme or code from the typed name and NIP (both trimmed): the id of the picked party,
// else of the party the record had, when its name equals the typed one (ASCII letters without regard to
// case), else 0. An empty name is no supplier at all, whatever NIP was typed.
TStockParty WmsTypedSupplier(const QString& AName, const QString& ATaxId, const TStockParty& APicked,
                             const TStockParty& AOriginal);

class TfrmWmsCodeScheme : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  // EArgumentNilException without the code repository (lent).
  TfrmWmsCodeScheme(QWidget* AOwner, TWmsCodeRepository* ACodes, const TCompany& ACompany,
                    const TWmsCodeScheme& AScheme, const QString& AUserName, bool ACanEdit,
                    const TWmsPartiesFunc& AParties);
  ~TfrmWmsCodeScheme() override;

  // Modal; true with AScheme as stored when "Zapisz" succeeded, else AScheme untouched.
  static bool Execute(TWmsCodeRepository* ACodes, const TCompany& ACompany, TWmsCodeScheme& AScheme,
                      const QString& AUserName, bool ACanEdit, const TWmsPartiesFunc& AParties = {});

  // The scheme the fields give now.
  TWmsCodeScheme EditedScheme() const;
  // Tests the sample against the edited scheme alone and shows the result.
  void UpdatePreview();
  // Validates and stores; false with the reason in the status line.
  bool Save();

  const TWmsCodeScheme& Scheme() const { return FScheme; }
  bool WasSaved() const { return FWasSaved; }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  const QList<TStockParty>& Parties() const { return FParties; }

  QLineEdit* NameEdit() const { return FName; }
  TAppComboBox* KindCombo() const { return FKind; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppComboBox* PartyPick() const { return FPartyPick; }
  QLineEdit* SupplierNameEdit() const { return FSupplierName; }
  QLineEdit* SupplierTaxIdEdit() const { return FSupplierTaxId; }
  QLineEdit* PrefixEdit() const { return FPrefix; }
  QLineEdit* PatternEdit() const { return FPattern; }
  TAppComboBox* ExpiryAiCombo() const { return FExpiryAi; }
  TAppNumberEdit* DecimalsEdit() const { return FDecimals; }
  QCheckBox* ActiveCheck() const { return FActive; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  QLineEdit* SampleEdit() const { return FSample; }
  TAppLabel* PreviewLabel() const { return FPreview; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  QPushButton* CloseButton() const { return FCloseButton; }

  QWidget* InitialControl() override;

private:
  void BuildBody();
  void KindChanged();
  void ApplyKindEnabling();
  void PartyPicked();

  TWmsCodeRepository* FCodes;
  TCompany FCompany;
  TWmsCodeScheme FScheme;
  TStockParty FOriginalSupplier;
  QString FUserName;
  bool FCanEdit;
  bool FWasSaved = false;
  bool FLoading = false;
  TWarehouses FWarehouses;
  QList<TStockParty> FParties;

  QLineEdit* FName = nullptr;
  TAppComboBox* FKind = nullptr;
  TAppComboBox* FWarehouse = nullptr;
  TAppComboBox* FPartyPick = nullptr;
  QLineEdit* FSupplierName = nullptr;
  QLineEdit* FSupplierTaxId = nullptr;
  QLineEdit* FPrefix = nullptr;
  QLineEdit* FPattern = nullptr;
  TAppComboBox* FExpiryAi = nullptr;
  TAppNumberEdit* FDecimals = nullptr;
  QCheckBox* FActive = nullptr;
  QLineEdit* FDescription = nullptr;
  QLineEdit* FSample = nullptr;
  TAppLabel* FPreview = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FCloseButton = nullptr;
};

class TfrmWmsSupplierCode : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  // EArgumentNilException without the code repository (lent).
  TfrmWmsSupplierCode(QWidget* AOwner, TWmsCodeRepository* ACodes, const TCompany& ACompany,
                      const TWmsSupplierCode& ACode, const QString& AUserName, bool ACanEdit,
                      const TWmsPartiesFunc& AParties);
  ~TfrmWmsSupplierCode() override;

  // Modal; true with ACode as stored when "Zapisz" succeeded, else ACode untouched.
  static bool Execute(TWmsCodeRepository* ACodes, const TCompany& ACompany, TWmsSupplierCode& ACode,
                      const QString& AUserName, bool ACanEdit, const TWmsPartiesFunc& AParties = {});

  // Makes the firm's product with that id the chosen one; false (nothing changed) for another firm's or
  // a missing product.
  bool SelectProduct(int32_t AProductId);
  // Runs the product picker and takes its product.
  bool PickProduct();
  bool Save();

  const TWmsSupplierCode& Code() const { return FCode; }
  const TProduct& Product() const { return FProduct; }
  bool WasSaved() const { return FWasSaved; }
  const TWmsCodeProductPickFunc& ProductPicker() const { return FProductPicker; }
  void SetProductPicker(TWmsCodeProductPickFunc APicker) { FProductPicker = std::move(APicker); }

  TAppComboBox* PartyPick() const { return FPartyPick; }
  QLineEdit* SupplierNameEdit() const { return FSupplierName; }
  QLineEdit* SupplierTaxIdEdit() const { return FSupplierTaxId; }
  QLineEdit* CodeEdit() const { return FCodeEdit; }
  QLineEdit* ProductText() const { return FProductText; }
  QPushButton* PickButton() const { return FPickButton; }
  TAppComboBox* UnitCombo() const { return FUnit; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CloseButton() const { return FCloseButton; }

  QWidget* InitialControl() override;

private:
  void ShowProduct();

  TWmsCodeRepository* FCodes;
  TCompany FCompany;
  TWmsSupplierCode FCode;
  QString FUserName;
  bool FCanEdit;
  bool FWasSaved = false;
  QList<TStockParty> FParties;
  TProduct FProduct;
  TWmsCodeProductPickFunc FProductPicker;

  TAppComboBox* FPartyPick = nullptr;
  QLineEdit* FSupplierName = nullptr;
  QLineEdit* FSupplierTaxId = nullptr;
  QLineEdit* FCodeEdit = nullptr;
  QLineEdit* FProductText = nullptr;
  QPushButton* FPickButton = nullptr;
  TAppComboBox* FUnit = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FCloseButton = nullptr;
};

class TfrmWmsLabelScheme : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  // EArgumentNilException without the code repository (lent).
  TfrmWmsLabelScheme(QWidget* AOwner, TWmsCodeRepository* ACodes, const TCompany& ACompany,
                     const TWmsLabelScheme& AScheme, const QString& AUserName, bool ACanEdit);
  ~TfrmWmsLabelScheme() override;

  // Modal; true with AScheme as stored when "Zapisz" succeeded, else AScheme untouched.
  static bool Execute(TWmsCodeRepository* ACodes, const TCompany& ACompany, TWmsLabelScheme& AScheme,
                      const QString& AUserName, bool ACanEdit);

  // The label the example is made of.
  static TWmsProductLabel Sample();
  TWmsLabelScheme EditedScheme() const;
  // The example of the label text, or the validation message.
  void UpdatePreview();
  bool Save();

  const TWmsLabelScheme& Scheme() const { return FScheme; }
  bool WasSaved() const { return FWasSaved; }

  QLineEdit* NameEdit() const { return FName; }
  TAppComboBox* BarcodeCombo() const { return FBarcode; }
  QCheckBox* IncludeCodeCheck() const { return FIncludeCode; }
  QCheckBox* IncludeBatchCheck() const { return FIncludeBatch; }
  QCheckBox* IncludeExpiryCheck() const { return FIncludeExpiry; }
  QCheckBox* IncludeQuantityCheck() const { return FIncludeQuantity; }
  QCheckBox* DefaultCheck() const { return FDefault; }
  TAppLabel* PreviewLabel() const { return FPreview; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CloseButton() const { return FCloseButton; }

  QWidget* InitialControl() override;

private:
  TWmsCodeRepository* FCodes;
  TWmsLabelScheme FScheme;
  QString FUserName;
  bool FCanEdit;
  bool FWasSaved = false;

  QLineEdit* FName = nullptr;
  TAppComboBox* FBarcode = nullptr;
  QCheckBox* FIncludeCode = nullptr;
  QCheckBox* FIncludeBatch = nullptr;
  QCheckBox* FIncludeExpiry = nullptr;
  QCheckBox* FIncludeQuantity = nullptr;
  QCheckBox* FDefault = nullptr;
  TAppLabel* FPreview = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FCloseButton = nullptr;
};
