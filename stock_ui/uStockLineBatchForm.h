#pragma once
// The line batch window behind "Partia..." of the document editor. A receipt line takes the batch number
// and expiry it brings in; an issue line (for an MM the hidden outgoing half of the focused line) takes
// the batch, the FIFO layer of an earlier receipt, it is issued from, or leaves the choice to the
// program. The goods store keeps the choice and rebuilds the item's FIFO valuation.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"
#include "ui/uAppCodeForm.h"

#include <QList>
#include <QString>

#include <cstdint>

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TProductRepository;

class TfrmStockLineBatch : public TAppCodeForm {
  Q_OBJECT
public:
  // A missing repository raises EArgumentNilException. The repository is lent.
  TfrmStockLineBatch(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                     const TStockDocument& ADocument, const TStockLine& ALine, const QString& AUserName);
  ~TfrmStockLineBatch() override;

  // Runs the window modally; true when the batch was stored.
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, const TStockDocument& ADocument,
                      const TStockLine& ALine, const QString& AUserName);

  // Selects the batch of that receipt line; false when it is not offered.
  bool SelectBatch(int32_t ABatchLineId);
  // Stores the batch data or the choice; false with the reason in the status line.
  bool Save();

  bool IsReceipt() const { return FIsReceipt; }
  bool WasSaved() const { return FWasSaved; }
  // The line whose batch is set: the line itself, or the outgoing half of an MM line.
  const TStockLine& Target() const { return FTarget; }
  // For each choice, the receipt line it stands for; 0 for the automatic choice.
  const QList<int32_t>& ChoiceIds() const { return FChoiceIds; }
  QString InfoText() const;

  QLineEdit* BatchEdit() const { return edtBatch; }
  TAppDateEdit* ExpiryEdit() const { return edtExpiry; }
  TAppComboBox* ChoiceCombo() const { return cbChoice; }
  TAppLabel* InfoLabel() const { return lblInfo; }
  QPushButton* SaveButton() const { return btnSave; }
  QPushButton* CancelButton() const { return btnCancel; }

  // The batch number for a receipt, the choice for an issue.
  QWidget* InitialControl() override;

private:
  void BuildBody();
  void BuildFooter();
  void LoadReceipt();
  void LoadIssue();
  void AddChoice(const QString& AText, int32_t ABatchLineId);

  TProductRepository* FRepository;
  TCompany FCompany;
  TStockDocument FDocument;
  TStockLine FLine;
  TStockLine FTarget;
  TProduct FProduct;
  QString FUserName;
  bool FIsReceipt;
  bool FWasSaved = false;
  QList<int32_t> FChoiceIds;

  QLineEdit* edtBatch = nullptr;
  TAppDateEdit* edtExpiry = nullptr;
  TAppComboBox* cbChoice = nullptr;
  TAppLabel* lblInfo = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
};
