#pragma once
// One warehouse document in a modal window: its header (date, source number, description, warehouses,
// the customer of an external issue) and its lines (add, edit, delete, batch, and adding by scanning a
// code). The header is stored with SaveDocument; every line change is stored at once, so lines can be
// added only to a stored header and a new document is saved first.
#include "firms/uCompany.h"
#include "stock/uProductAccess.h"
#include "stock/uStockDocument.h"
#include "stock/uWarehouse.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QList>

#include <memory>

template <class TRecord>
class TAppGridColumns;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TProductRepository;

class TfrmStockDocument : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns of the lines by creation position: the positions under which BuildLines adds them.
  enum {
    colId, colPosition, colCode, colName, colIncome, colOutcome, colUnit, colPrice, colValue, colSet, colWarehouse,
    colBatch, colExpiry
  };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Okno dokumentu magazynowego wymaga repozytorium kartoteki." without a
  // repository. AParties: the counterparties offered for an external issue (empty: the name is typed).
  TfrmStockDocument(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                    const TStockDocument& ADocument, const TProductAccess& AAccess, const QList<TStockParty>& AParties);
  ~TfrmStockDocument() override;

  // Runs the window modally; true when anything was stored, ADocument then being the document as last
  // stored with the lines of the last reload.
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, TStockDocument& ADocument,
                      const TProductAccess& AAccess, const QList<TStockParty>& AParties);

  // The header as edited, normalised.
  TStockDocument EditedDocument() const;
  bool Save();
  // A stored header passes; a new one is saved after the user agrees.
  bool EnsureSaved();
  void LoadLines(int32_t ASelectId);
  // Index in Document().Lines of the focused line; -1 when none.
  int SelectedLineIndex() const;
  void UpdateButtons();
  bool AddLine();
  bool EditLine();
  bool DeleteLine();
  bool EditBatch();
  bool ScanCode(const QString& ACode);
  bool PrintDocument();

  // Slots; an empty LineEditor or BatchEditor hides its commands.
  const TStockLineEditorFunc& LineEditor() const { return FLineEditor; }
  void SetLineEditor(TStockLineEditorFunc AEditor);
  const TStockLineBatchFunc& BatchEditor() const { return FBatchEditor; }
  void SetBatchEditor(TStockLineBatchFunc AEditor);
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TProductConfirmFunc& ConfirmSave() const { return FConfirmSave; }
  void SetConfirmSave(TProductConfirmFunc AConfirm) { FConfirmSave = std::move(AConfirm); }
  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }

  QWidget* InitialControl() override;

  const TStockDocument& Document() const { return FDocument; }
  bool WasSaved() const { return FWasSaved; }
  bool CanEdit() const { return FCanEdit; }
  bool CanEditLines() const { return FCanEditLines; }
  bool ShowWarehouses() const { return FShowWarehouses; }
  const TWarehouses& WarehouseChoices() const { return FWarehouseChoices; }
  const QList<TStockParty>& PartyChoices() const { return FPartyChoices; }
  TAppDateEdit* DateEdit() const { return FDate; }
  QLineEdit* SourceNumberEdit() const { return FSourceNumber; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppComboBox* TargetCombo() const { return FTarget; }
  TAppComboBox* PartyCombo() const { return FPartyCombo; }
  QLineEdit* PartyNameEdit() const { return FPartyName; }
  TAppLabel* InfoLabel() const { return FInfo; }
  TAppGridView* View() const { return FView; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  QPushButton* AddLineButton() const { return FAddButton; }
  QPushButton* EditLineButton() const { return FEditButton; }
  QPushButton* DeleteLineButton() const { return FDeleteButton; }
  QPushButton* BatchButton() const { return FBatchButton; }
  QLineEdit* ScanEdit() const { return FScan; }
  QPushButton* PrintButton() const { return FPrintButton; }
  QPushButton* SaveButton() const { return FSaveButton; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  struct TLineRow;

  void BuildHeader();
  void BuildLines();
  void BuildFooter();
  void FillControls();
  void FillWarehouses();
  void FillParties();
  void UpdateTitle();
  void ShowLineCommands();
  QString InfoText() const;
  // Shows an EProductError or ECompanyError of AProc as an error; false then.
  bool Stored(const std::function<void()>& AProc);
  // Focused line of the document, by the row key; false when none.
  bool FocusedLine(TStockLine& ALine) const;

  TProductRepository* FRepository;
  TCompany FCompany;
  TStockDocument FDocument;
  TProductAccess FAccess;
  bool FCanEdit = false;
  bool FCanEditLines = false;
  bool FWasSaved = false;
  bool FShowWarehouses = false;
  bool FHasLineCommands = false;
  TAppDateEdit* FDate = nullptr;
  QLineEdit* FSourceNumber = nullptr;
  QLineEdit* FDescription = nullptr;
  TAppComboBox* FWarehouse = nullptr;
  TAppComboBox* FTarget = nullptr;
  TWarehouses FWarehouseChoices;
  TAppComboBox* FPartyCombo = nullptr;
  QLineEdit* FPartyName = nullptr;
  QList<TStockParty> FPartyChoices;
  TAppLabel* FInfo = nullptr;
  TAppLayoutGroup* FLineCommands = nullptr;
  QPushButton* FAddButton = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FBatchButton = nullptr;
  QLineEdit* FScan = nullptr;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TLineRow>> FLineColumns;
  TAppLabel* FSummary = nullptr;
  QPushButton* FPrintButton = nullptr;
  QPushButton* FSaveButton = nullptr;

  TStockLineEditorFunc FLineEditor;
  TStockLineBatchFunc FBatchEditor;
  TProductConfirmFunc FConfirm;
  TProductConfirmFunc FConfirmSave;
  TStockPrintProc FPrintProc;
};
