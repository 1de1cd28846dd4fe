#pragma once
// The window of one stocktaking sheet: counted quantities typed or scanned, goods added, the uncounted
// lines filled with 0 or with the book stock, the count start and end, saving, closing the stocktaking
// into a PW of the surpluses and an RW of the shortages, reopening, and the count-sheet and differences
// printouts. A blind sheet hides the book stock and all that comes of it until it is closed. The window
// works on a copy of the sheet; only its own save, close and reopen store anything.
//
// Changes need the add right on the stock documents, reopening the delete right; without them the
// window shows the sheet read-only. A user's close with unsaved entries asks first.
#include "firms/uCompany.h"
#include "stock/uProductAccess.h"
#include "stock/uStockInventory.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

template <class TRecord>
class TAppGridColumns;

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TStockInventoryRepository;

// One row of the lines grid: a line of the sheet and its index + 1, the row key.
struct TStockInventoryRow {
  const TStockInventoryLine* Line = nullptr;
  int Number = 0;
};

// The items of "Pokaż:"; "Z różnicą" only while the stock may be shown.
enum TStockInventoryShow { sisAll, sisUncounted, sisDifferences };

class TfrmStockInventory : public TAppCodeForm {
  Q_OBJECT
public:
  enum {
    colNumber, colPosition, colCode, colName, colGroup, colUnit, colStock, colCounted, colDifference, colPrice,
    colDifferenceValue
  };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Okno inwentaryzacji wymaga repozytorium inwentaryzacji." without a
  // repository.
  TfrmStockInventory(QWidget* AOwner, TStockInventoryRepository* AInventories, const TCompany& ACompany,
                     const TStockInventory& AInventory, const TProductAccess& AAccess);
  ~TfrmStockInventory() override;

  // Runs the window modally; true when something was stored, AInventory then the sheet as last stored or
  // read back.
  static bool Execute(TStockInventoryRepository* AInventories, const TCompany& ACompany, TStockInventory& AInventory,
                      const TProductAccess& AAccess);

  // The editor of a count start or end: a date editor in its date-and-time mode, 170 px, with its hint.
  static TAppDateEdit* AddCountTimeEdit(TAppCodeForm* AForm, TAppLayoutGroup* AParent, const QString& ACaption);
  // Invalid when the editor is empty.
  static QDateTime CountTime(const TAppDateEdit* AEdit);
  // An invalid value empties the editor.
  static void SetCountTime(TAppDateEdit* AEdit, const QDateTime& AValue);

  // Index in the sheet's lines of the focused row; -1 for none.
  int SelectedIndex() const;
  // Focuses the row of the line; false when it is not shown.
  bool SelectLine(int AIndex);
  void SetFilter(TStockInventoryShow AShow);
  TStockInventoryShow Filter() const;

  // Each true when it did its work; a refusal shows its reason in the status line.
  bool ScanCode(const QString& ACode);
  bool SetCounted(int AIndex, Currency AValue);
  bool ClearCounted(int AIndex);
  // The number of lines filled.
  int FillUncounted(bool AUseStock);
  bool AddProduct();
  bool Save();
  bool CloseInventory();
  bool Reopen();
  bool PrintSheet();
  bool PrintDifferences();

  // The sheet with the day, description and count times of the editors.
  TStockInventory ReadInventory() const;
  // Lines or header changed since the last save.
  bool IsModified() const { return FModified; }
  bool CanEdit() const { return FCanEdit; }
  bool WasSaved() const { return FWasSaved; }
  const TStockInventory& Inventory() const { return FInventory; }
  // The question before a user's close with unsaved entries; true when the window may close.
  bool ConfirmClose();
  QString HeaderText() const;
  QString SummaryText() const;

  const TProductPickFunc& Picker() const { return FPicker; }
  void SetPicker(TProductPickFunc APicker) { FPicker = std::move(APicker); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }

  TAppDateEdit* DateEdit() const { return FDate; }
  TAppDateEdit* CountStartEdit() const { return FCountStart; }
  TAppDateEdit* CountEndEdit() const { return FCountEnd; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  QLineEdit* ScanEdit() const { return FScan; }
  TAppNumberEdit* ScanQuantityEdit() const { return FScanQuantity; }
  TAppComboBox* ShowCombo() const { return FShow; }
  TAppGridView* View() const { return FView; }
  TAppNumberEdit* CountedEdit() const { return FCounted; }
  QPushButton* AddProductButton() const { return FAddButton; }
  QPushButton* ZeroButton() const { return FZeroButton; }
  QPushButton* StockButton() const { return FStockButton; }
  QPushButton* SheetButton() const { return FSheetButton; }
  QPushButton* DifferencesButton() const { return FDifferencesButton; }
  QPushButton* SetCountedButton() const { return FSetCountedButton; }
  QPushButton* ClearButton() const { return FClearButton; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CloseInventoryButton() const { return FCloseInventoryButton; }
  QPushButton* ReopenButton() const { return FReopenButton; }
  QPushButton* CloseButton() const { return FCloseButton; }

  QWidget* InitialControl() override;

public slots:
  // Esc and the close box: the question first.
  void reject() override;

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void BuildLayout();
  void BuildGrid();
  void UpdateHeader();
  void UpdateColumns();
  void UpdateControls();
  bool LineVisible(const TStockInventoryLine& ALine) const;
  // Reloads the grid and focuses the line (-1: the line focused now).
  void LoadLines(int AIndex);
  // After a change of one line: its row rewritten when it stays where it is, else the grid reloaded.
  void RefreshLine(int AIndex);
  void ShowSummary();
  void ShowSelectedCounted();
  void MarkModified();
  void ShowReadOnlyStatus();
  // The lines' index of a product, appended from the repository when missing.
  int EnsureLine(const TProduct& AProduct);
  bool SaveClosedCountTimes();
  // Takes the typed texts of the date editors; false with the reason shown.
  bool CommitEditors(bool AHeader);
  QString DifferenceNumbers() const;

  TStockInventoryRepository* FInventories;
  TCompany FCompany;
  TStockInventory FInventory;
  TProductAccess FAccess;
  bool FMayChange;
  bool FMayReopen;
  bool FCanEdit = false;
  bool FWasSaved = false;
  bool FModified = false;
  bool FLoading = false;
  // The grid record of each line; -1 when the line is not shown.
  QList<int> FRecordOfLine;
  std::vector<TStockInventoryRow> FRows;
  std::unique_ptr<TAppGridColumns<TStockInventoryRow>> FColumns;

  TAppLabel* FHeader = nullptr;
  TAppDateEdit* FDate = nullptr;
  TAppDateEdit* FCountStart = nullptr;
  TAppDateEdit* FCountEnd = nullptr;
  QLineEdit* FDescription = nullptr;
  QLineEdit* FScan = nullptr;
  TAppNumberEdit* FScanQuantity = nullptr;
  TAppComboBox* FShow = nullptr;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  TAppNumberEdit* FCounted = nullptr;
  TAppLabel* FSummary = nullptr;
  QList<QWidget*> FEditButtons;
  QPushButton* FAddButton = nullptr;
  QPushButton* FZeroButton = nullptr;
  QPushButton* FStockButton = nullptr;
  QPushButton* FSheetButton = nullptr;
  QPushButton* FDifferencesButton = nullptr;
  QPushButton* FSetCountedButton = nullptr;
  QPushButton* FClearButton = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCloseInventoryButton = nullptr;
  QPushButton* FReopenButton = nullptr;
  QPushButton* FCloseButton = nullptr;

  TProductPickFunc FPicker;
  TProductConfirmFunc FConfirm;
  TStockPrintProc FPrintProc;
};
