#pragma once
// "Oznaczanie towaru": a firm's code schemes (in the order recognition tries them), supplier codes and
// label schemes, a sheet of labels for one product, and a check of how a typed or scanned code is
// recognised with the data stored now. Everything is read and written through the code repository; the
// editors, the question, the product picker and the label sheet are replaceable callbacks.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWmsAccess.h"
#include "wms/uWmsCode.h"
#include "wms_ui/uWmsCodeLabels.h"
#include "wms_ui/uWmsCodeSchemeForm.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TAppGridSearch;
class TWmsCodeRepository;
class TWmsRepository;

// Each edits the record in place; true when the user saved it, the record then as stored with its id.
using TWmsCodeSchemeEditorFunc = std::function<bool(TWmsCodeScheme& AScheme)>;
using TWmsSupplierCodeEditorFunc = std::function<bool(TWmsSupplierCode& ACode)>;
using TWmsLabelSchemeEditorFunc = std::function<bool(TWmsLabelScheme& AScheme)>;
// Shows or prints the labels; what the sheet left out comes back.
using TWmsProductLabelsProc =
    std::function<TWmsProductLabelOutcome(const TWmsProductLabels& ALabels, const TWmsLabelScheme& AScheme)>;
using TWmsCodeConfirmFunc = std::function<bool(const QString& AQuestion)>;

class TfrmWmsCodeSettings : public TAppCodeForm {
  Q_OBJECT
public:
  enum { colSchemeId, colSchemePosition, colSchemeName, colSchemeKind, colSchemeWarehouse, colSchemeSupplier,
         colSchemePrefix, colSchemePattern, colSchemeActive, colSchemeModified, colSchemeDescription };
  enum { colCodeId, colCodeSupplier, colCodeTaxId, colCodeCode, colCodeProductCode, colCodeProductName,
         colCodeUnit, colCodeCreatedBy, colCodeCreated };
  enum { colLabelId, colLabelName, colLabelBarcode, colLabelContent, colLabelDefault, colLabelModified };
  enum { colCandidateKind, colCandidateObject, colCandidateUnit, colCandidateFactor, colCandidateQuantity,
         colCandidateBatch, colCandidateExpiry, colCandidateScheme };
  enum { tabSchemes, tabSupplierCodes, tabLabels, tabCheck };
  static constexpr int mrClose = 8;

  // Over a code repository it does not own; EArgumentNilException without one.
  TfrmWmsCodeSettings(QWidget* AOwner, TWmsCodeRepository* ACodes, const TCompany& ACompany,
                      const TWmsAccess& AAccess, const TWmsPartiesFunc& AParties);
  ~TfrmWmsCodeSettings() override;

  // The window with a code repository of its own over AWms (freed with it, also when the window
  // cannot be built).
  static TfrmWmsCodeSettings* CreateTab(QWidget* AOwner, TWmsRepository* AWms, const TCompany& ACompany,
                                        const TWmsAccess& AAccess, const TWmsPartiesFunc& AParties);
  static void Execute(TWmsRepository* AWms, const TCompany& ACompany, const TWmsAccess& AAccess,
                      const TWmsPartiesFunc& AParties);

  // Reads the three lists again, keeping the focused records.
  void LoadData();
  // Indexes in the arrays of the focused rows' records; -1 for none.
  int SelectedScheme() const;
  int SelectedSupplierCode() const;
  int SelectedLabel() const;

  bool AddScheme();
  bool EditScheme();
  bool DeleteScheme();
  bool MoveScheme(int ADelta);
  bool AddSupplierCode();
  bool EditSupplierCode();
  bool DeleteSupplierCode();
  bool AddLabelScheme();
  bool EditLabelScheme();
  bool DeleteLabelScheme();
  bool PrintLabels();
  TWmsCodeRecognition CheckCode(const QString& ACode);

  TWmsCodeRepository* Codes() const { return FCodes; }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  const TWmsCodeSchemes& Schemes() const { return FSchemes; }
  const TWmsSupplierCodes& SupplierCodes() const { return FSupplierCodes; }
  const TWmsLabelSchemes& LabelSchemes() const { return FLabels; }
  const QList<TStockParty>& CheckSuppliers() const { return FCheckSuppliers; }
  const TWmsCodeRecognition& Recognition() const { return FRecognition; }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppGridSearch* Search() const { return FSearch; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  TAppGridView* SchemesView() const { return FSchemesView; }
  TAppGridView* SupplierCodesView() const { return FSupplierCodesView; }
  TAppGridView* LabelsView() const { return FLabelsView; }
  TAppGridView* CandidatesView() const { return FCandidatesView; }
  QPushButton* AddSchemeButton() const { return FAddSchemeButton; }
  QPushButton* EditSchemeButton() const { return FEditSchemeButton; }
  QPushButton* DeleteSchemeButton() const { return FDeleteSchemeButton; }
  QPushButton* UpButton() const { return FUpButton; }
  QPushButton* DownButton() const { return FDownButton; }
  QPushButton* AddCodeButton() const { return FAddCodeButton; }
  QPushButton* EditCodeButton() const { return FEditCodeButton; }
  QPushButton* DeleteCodeButton() const { return FDeleteCodeButton; }
  QPushButton* AddLabelButton() const { return FAddLabelButton; }
  QPushButton* EditLabelButton() const { return FEditLabelButton; }
  QPushButton* DeleteLabelButton() const { return FDeleteLabelButton; }
  QPushButton* PrintButton() const { return FPrintButton; }
  QLineEdit* CheckCodeEdit() const { return FCheckCode; }
  TAppComboBox* CheckWarehouseCombo() const { return FCheckWarehouse; }
  TAppComboBox* CheckSupplierCombo() const { return FCheckSupplier; }
  TAppLabel* CheckResultLabel() const { return FCheckResult; }

  const TWmsCodeSchemeEditorFunc& SchemeEditor() const { return FSchemeEditor; }
  void SetSchemeEditor(TWmsCodeSchemeEditorFunc AEditor) { FSchemeEditor = std::move(AEditor); }
  const TWmsSupplierCodeEditorFunc& SupplierCodeEditor() const { return FSupplierCodeEditor; }
  void SetSupplierCodeEditor(TWmsSupplierCodeEditorFunc AEditor) { FSupplierCodeEditor = std::move(AEditor); }
  const TWmsLabelSchemeEditorFunc& LabelEditor() const { return FLabelEditor; }
  void SetLabelEditor(TWmsLabelSchemeEditorFunc AEditor) { FLabelEditor = std::move(AEditor); }
  const TWmsCodeConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TWmsCodeConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TWmsCodeProductPickFunc& ProductPicker() const { return FProductPicker; }
  void SetProductPicker(TWmsCodeProductPickFunc APicker) { FProductPicker = std::move(APicker); }
  const TWmsProductLabelsProc& LabelsProc() const { return FLabelsProc; }
  void SetLabelsProc(TWmsProductLabelsProc AProc) { FLabelsProc = std::move(AProc); }

  QWidget* InitialControl() override;

protected:
  void ThemeChanged() override;

private:
  void BuildSchemesTab(TAppLayoutGroup* ATab);
  void BuildSupplierCodesTab(TAppLayoutGroup* ATab);
  void BuildLabelsTab(TAppLayoutGroup* ATab);
  void BuildCheckTab(TAppLayoutGroup* ATab);
  // Double-click and Enter in a list run its edit command; a new focused row refreshes the buttons.
  void WireList(TAppGridView* AView, std::function<void()> AEdit);
  void ShowCheckSuppliers();
  void UpdateButtons();
  void ShowCheckResult(const QString& AText, bool AIsError);
  QString WarehouseText(int32_t AWarehouseId) const;
  QString ProductText(int32_t AProductId) const;
  // A delete, move or print: WMS, goods, firm and product label errors to the status line.
  bool RunCommand(const std::function<void()>& ACommand);

  TWmsCodeRepository* FCodes;
  std::unique_ptr<TWmsCodeRepository> FOwnedCodes;
  TCompany FCompany;
  TWmsAccess FAccess;
  TWmsPartiesFunc FParties;
  TWarehouses FWarehouses;
  TWmsCodeSchemes FSchemes;
  TWmsSupplierCodes FSupplierCodes;
  TWmsLabelSchemes FLabels;
  QList<TStockParty> FCheckSuppliers;
  TWmsCodeRecognition FRecognition;
  bool FLoading = false;
  bool FCheckIsError = false;

  std::unique_ptr<TAppGridColumns<TWmsCodeScheme>> FSchemeColumns;
  std::unique_ptr<TAppGridColumns<TWmsSupplierCode>> FCodeColumns;
  std::unique_ptr<TAppGridColumns<TWmsLabelScheme>> FLabelColumns;
  std::unique_ptr<TAppGridColumns<TWmsScanResult>> FCandidateColumns;

  TAppLayoutGroup* FTabs = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  TAppGridView* FSchemesView = nullptr;
  TAppGridView* FSupplierCodesView = nullptr;
  TAppGridView* FLabelsView = nullptr;
  TAppGridView* FCandidatesView = nullptr;
  QPushButton* FAddSchemeButton = nullptr;
  QPushButton* FEditSchemeButton = nullptr;
  QPushButton* FDeleteSchemeButton = nullptr;
  QPushButton* FUpButton = nullptr;
  QPushButton* FDownButton = nullptr;
  QPushButton* FAddCodeButton = nullptr;
  QPushButton* FEditCodeButton = nullptr;
  QPushButton* FDeleteCodeButton = nullptr;
  QPushButton* FAddLabelButton = nullptr;
  QPushButton* FEditLabelButton = nullptr;
  QPushButton* FDeleteLabelButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  QLineEdit* FCheckCode = nullptr;
  TAppComboBox* FCheckWarehouse = nullptr;
  TAppComboBox* FCheckSupplier = nullptr;
  TAppLabel* FCheckResult = nullptr;

  TWmsCodeSchemeEditorFunc FSchemeEditor;
  TWmsSupplierCodeEditorFunc FSupplierCodeEditor;
  TWmsLabelSchemeEditorFunc FLabelEditor;
  TWmsCodeConfirmFunc FConfirm;
  TWmsCodeProductPickFunc FProductPicker;
  TWmsProductLabelsProc FLabelsProc;
};
