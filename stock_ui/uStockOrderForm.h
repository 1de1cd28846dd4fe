#pragma once
// One customer order (ZK) or supplier order (ZD) in a modal window: its header (dates, counterparty, the
// counterparty's own number, notes), its lines and the documents that realised it. Lines are added and
// changed in the order line editor or by scanning codes; every change stays in the window until "Zapisz",
// which writes header and lines in one repository call.
#include "firms/uCompany.h"
#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QList>

#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;
class QLineEdit;
class QPushButton;
class TAppComboBox;

// Edits one line of the order as currently entered; true when the line was accepted.
using TStockOrderLineEditorFunc = std::function<bool(const TStockOrder& AOrder, TStockOrderLine& ALine)>;

class TfrmStockOrder : public TAppCodeForm {
  Q_OBJECT
public:
  enum {
    colNo, colPosition, colCode, colName, colUnit, colQuantity, colPrice, colValue, colRealized, colRemaining
  };
  enum { rcId, rcDate, rcSource, rcDocument, rcProduct, rcQuantity };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Okno zamówienia wymaga repozytorium zamówień." without a repository.
  // AParties: the known counterparties (empty: the party is typed). AAllowChanges false: read-only.
  TfrmStockOrder(QWidget* AOwner, TStockOrderRepository* AOrders, const TCompany& ACompany, const TStockOrder& AOrder,
                 const QString& AUserName, const QList<TStockParty>& AParties, bool AAllowChanges);
  ~TfrmStockOrder() override;

  // Runs the window modally; true when the order was saved, AOrder then the order as stored.
  static bool Execute(TStockOrderRepository* AOrders, const TCompany& ACompany, TStockOrder& AOrder,
                      const QString& AUserName, const QList<TStockParty>& AParties, bool AAllowChanges);

  // The order with the header as entered, normalised.
  TStockOrder EditedOrder() const;
  int SelectedLineIndex() const;
  bool AddLine();
  bool EditLine();
  bool DeleteLine();
  bool ScanCode(const QString& ACode);
  bool Save();
  bool PrintOrder();

  const TStockOrderLineEditorFunc& LineEditor() const { return FLineEditor; }
  void SetLineEditor(TStockOrderLineEditorFunc AEditor) { FLineEditor = std::move(AEditor); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }

  QWidget* InitialControl() override;

  const TStockOrder& Order() const { return FOrder; }
  bool WasSaved() const { return FWasSaved; }
  bool CanEdit() const { return FCanEdit; }
  const QList<TStockParty>& PartyChoices() const { return FPartyChoices; }
  TAppDateEdit* DateEdit() const { return FDate; }
  TAppDateEdit* DueDateEdit() const { return FDueDate; }
  TAppComboBox* PartyCombo() const { return FPartyCombo; }
  QLineEdit* PartyNameEdit() const { return FPartyName; }
  QLineEdit* PartyTaxIdEdit() const { return FPartyTaxId; }
  QLineEdit* ReferenceEdit() const { return FReference; }
  QLineEdit* NotesEdit() const { return FNotes; }
  TAppLabel* InfoLabel() const { return FInfo; }
  TAppGridView* LinesView() const { return FLinesView; }
  TAppGridView* RealizationsView() const { return FRealizationsView; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  QPushButton* AddLineButton() const { return FAddButton; }
  QPushButton* EditLineButton() const { return FEditButton; }
  QPushButton* DeleteLineButton() const { return FDeleteButton; }
  QLineEdit* ScanEdit() const { return FScan; }
  QPushButton* PrintButton() const { return FPrintButton; }
  QPushButton* SaveButton() const { return FSaveButton; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void BuildHeader();
  void BuildLines();
  void BuildFooter();
  void FillControls();
  void UpdateTitle();
  // Refills both grids focusing the 1-based row (0: the row focused before).
  void Refill(int ARow);
  void UpdateButtons();
  // The net price per base unit of an item for the party entered.
  Currency CustomerPrice(int32_t APartyId, const TProduct& AProduct) const;

  TStockOrderRepository* FOrders;
  TCompany FCompany;
  TStockOrder FOrder;
  QString FUserName;
  bool FCanEdit = false;
  bool FWasSaved = false;
  QList<TStockParty> FPartyChoices;
  TAppDateEdit* FDate = nullptr;
  TAppDateEdit* FDueDate = nullptr;
  TAppComboBox* FPartyCombo = nullptr;
  QLineEdit* FPartyName = nullptr;
  QLineEdit* FPartyTaxId = nullptr;
  QLineEdit* FReference = nullptr;
  QLineEdit* FNotes = nullptr;
  TAppLabel* FInfo = nullptr;
  QPushButton* FAddButton = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QLineEdit* FScan = nullptr;
  TAppGridView* FLinesView = nullptr;
  TAppGridView* FRealizationsView = nullptr;
  std::unique_ptr<TAppGridColumns<TStockOrderLine>> FLineColumns;
  std::unique_ptr<TAppGridColumns<TStockOrderRealization>> FRealizationColumns;
  TAppLabel* FSummary = nullptr;
  QPushButton* FPrintButton = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  bool FFilling = false;

  TStockOrderLineEditorFunc FLineEditor;
  TProductConfirmFunc FConfirm;
  TStockPrintProc FPrintProc;
};
