#pragma once
// One WMS task carried out at the PC with a scanner typing into the code field: every step goes through
// the task service, which owns the rules; the window gathers the input, calls it and shows the result.
// It also reports a shortage, checks packing, pauses, finishes into documents and prints the task sheet.
#include "firms/uCompany.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWmsAccess.h"
#include "wms_tasks/uWmsTaskService.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;
class QPushButton;
class TWmsEnterFilter;

// Lets the user bind an unknown scanned code to a catalogue product; true with a product id asks to
// bind it in AUnitName (empty: the product's base unit).
using TWmsUnknownCodeFunc = std::function<bool(const QString& ACode, int32_t& AProductId, QString& AUnitName)>;

class TfrmWmsTask : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns by creation position.
  enum {
    lnId, lnPosition, lnFrom, lnTo, lnCode, lnName, lnBatch, lnExpiry, lnPlanned, lnDone, lnRemaining, lnUnit, lnState
  };
  enum { exId, exDate, exKind, exCode, exName, exBatch, exExpiry, exQuantity, exLocation, exUser };
  enum { dfNumber, dfCode, dfName, dfPlanned, dfReceived, dfDifference, dfUnit };
  // "Zamknij".
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Okno zadania WMS wymaga usługi zadań." without a service, which is
  // lent. Builds the window and loads the task.
  TfrmWmsTask(QWidget* AOwner, TWmsTaskService* AService, const TCompany& ACompany, const TWmsAccess& AAccess,
              int32_t ATaskId, int32_t AUserId);
  ~TfrmWmsTask() override;

  // Shows the window modally over the task; true when anything succeeded in it.
  static bool Execute(TWmsTaskService* AService, const TCompany& ACompany, const TWmsAccess& AAccess, int32_t ATaskId,
                      int32_t AUserId);

  // Reopens the task through the service, the focused line kept.
  void LoadTask();
  // Index in Task().Lines of the focused line; -1 for none.
  int SelectedLine() const;

  // Each command returns true when it succeeded.
  bool ConfirmStep();
  bool ReportShortage();
  bool Pack();
  bool Pause();
  bool Finish();
  // True when the task has an id; works read-only too.
  bool Print();

  const TWmsTask& Task() const { return FView.Task; }
  const TWmsTerminalTask& View() const { return FView; }
  bool CanWork() const { return FCanWork; }
  bool TaskChanged() const { return FChanged; }
  const TWmsReceiptDifferences& Differences() const { return FDifferences; }

  TAppLabel* InfoLabel() const { return FInfo; }
  QLineEdit* LocationEdit() const { return FLocation; }
  QLineEdit* CodeEdit() const { return FCode; }
  TAppNumberEdit* QuantityEdit() const { return FQuantity; }
  QLineEdit* BatchEdit() const { return FBatch; }
  TAppDateEdit* ExpiryEdit() const { return FExpiry; }
  QPushButton* ConfirmButton() const { return FConfirmButton; }
  QPushButton* ShortageButton() const { return FShortageButton; }
  QPushButton* PackButton() const { return FPackButton; }
  QPushButton* PauseButton() const { return FPauseButton; }
  QPushButton* FinishButton() const { return FFinishButton; }
  QPushButton* PrintButton() const { return FPrintButton; }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppGridView* LinesView() const { return FLinesView; }
  TAppGridView* ExecutionsView() const { return FExecutionsView; }
  TAppGridView* DifferencesView() const { return FDifferencesView; }

  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }
  const TWmsUnknownCodeFunc& UnknownCodeAssigner() const { return FUnknownCodeAssigner; }
  void SetUnknownCodeAssigner(TWmsUnknownCodeFunc AAssigner) { FUnknownCodeAssigner = std::move(AAssigner); }

  // The code field when the user may work, else none.
  QWidget* InitialControl() override;

private:
  // A receipt difference with its 1-based row number.
  struct TDifferenceRow;

  void BuildScanGroup();
  void BuildTabs();
  void ShowTask();
  QString InfoText() const;
  void UpdateEnabled();
  // Binds an unknown code of a receipt to a product; true when it did.
  bool AssignUnknownCode(const QString& ACode);
  // The default assigner: the question, then the product picker.
  bool PickProductForCode(const QString& ACode, int32_t& AProductId, QString& AUnitName);
  void ClearStepFields();
  void FocusLine(int32_t ALineId);
  // Enter in the location or code field.
  void EnterPressed(QWidget* AField);

  TWmsTaskService* FService;
  TCompany FCompany;
  TWmsAccess FAccess;
  int32_t FUserId;
  int32_t FTaskId;
  TWmsTerminalTask FView;
  bool FCanWork = false;
  bool FChanged = false;
  TAppLabel* FInfo = nullptr;
  QLineEdit* FLocation = nullptr;
  QLineEdit* FCode = nullptr;
  TAppNumberEdit* FQuantity = nullptr;
  QLineEdit* FBatch = nullptr;
  TAppDateEdit* FExpiry = nullptr;
  QPushButton* FConfirmButton = nullptr;
  QPushButton* FShortageButton = nullptr;
  QPushButton* FPackButton = nullptr;
  QPushButton* FPauseButton = nullptr;
  QPushButton* FFinishButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  TAppLayoutGroup* FTabs = nullptr;
  TAppGridView* FLinesView = nullptr;
  TAppGridView* FExecutionsView = nullptr;
  TAppGridView* FDifferencesView = nullptr;
  TWmsReceiptDifferences FDifferences;
  std::unique_ptr<TAppGridColumns<TWmsTaskLine>> FLineColumns;
  std::unique_ptr<TAppGridColumns<TWmsTaskExecution>> FExecutionColumns;
  std::unique_ptr<TAppGridColumns<TDifferenceRow>> FDifferenceColumns;
  TWmsEnterFilter* FEnter = nullptr;
  TProductConfirmFunc FConfirm;
  TStockPrintProc FPrintProc;
  TWmsUnknownCodeFunc FUnknownCodeAssigner;
};
