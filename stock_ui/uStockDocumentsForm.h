#pragma once
// The warehouse documents of one firm: a period and kind filter over the list, the totals, new
// documents through the document editor, opening, deleting and printing a document, and the stock at
// the end of a day. Every read and write goes through the product repository; the window holds no
// data of its own. The window table builds it as a tabbed child through Create / CreateAssembly.
#include "firms/uCompany.h"
#include "stock/uProductAccess.h"
#include "stock/uStockDocument.h"
#include "stock_ui/uStockUiTypes.h"
#include "stock_ui/uStockWindows.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QList>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QPushButton;
class TAppComboBox;
class TAppDateRangeFilter;
class TAppGridSearch;
class TProductRepository;

// Receives a purchase invoice into a PZ; true when a document was saved, which comes back in ADocument.
using TStockImportFunc = std::function<bool(TStockDocument& ADocument)>;
// Makes a KPL (ADisassembly false) or a DKP; true when one was saved, which comes back in ADocument.
using TStockAssemblyEditorFunc = std::function<bool(bool ADisassembly, TStockDocument& ADocument)>;
// Opens a window of its own (warehouses, turnover, stocktaking, batches, JPK_MAG).
using TStockWindowProc = std::function<void()>;
// Opens the JPK_MAG window: repository, firm, invoice hook, tax-office code, user name, counts hook and
// the user's access (the count times need the add right on the stock).
using TStockJpkMagOpenFunc =
    std::function<void(TProductRepository* ARepository, const TCompany& ACompany, const TStockJpkMagInvoiceFunc& AInvoices,
                       const QString& ATaxOfficeCode, const QString& AUserName, const TStockJpkMagCountsPtr& ACounts,
                       const TProductAccess& AAccess)>;

class TfrmStockDocuments : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns of the list by creation position.
  enum {
    colId, colNumber, colDate, colKind, colDescription, colSource, colLines, colIncome, colOutcome, colCreatedBy,
    colWarehouse, colParty
  };
  // "Rodzaj:" items beyond the seven single kinds (items 1..7).
  enum { kindAll = 0, kindAssembly = 8 };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Okno magazynu wymaga repozytorium kartoteki." without a repository.
  // An invalid AToday means the system date. Loads the list.
  TfrmStockDocuments(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                     const TProductAccess& AAccess, const QDate& AToday, bool AAssemblyOnly);
  ~TfrmStockDocuments() override;

  // The window table's factories ("STOCK", "STOCK_ASSEMBLY"): the window over the table's repository,
  // firm, access and today, with the table's counterparties and invoicing when it has them.
  static QWidget* Create(TStockWindows& AWindows);
  static QWidget* CreateAssembly(TStockWindows& AWindows);

  // The kinds an item of "Rodzaj:" selects (empty: every kind), and the item of a set of kinds.
  static TStockDocumentKinds KindsOfItem(int AIndex);
  static int ItemOfKinds(TStockDocumentKinds AKinds);
  // The first reason why the documents cannot be invoiced together; empty when they can.
  static QString InvoiceSelectionError(const TStockDocuments& AIssues);

  // AYear below 1: every date. Neither change reloads by itself; the list is loaded once at the end.
  void SetFilter(int AYear, TStockDocumentKinds AKinds);
  // Reloads and focuses the document (0: the focused one), else the first row.
  void LoadDocuments(int32_t ASelectId);
  int SelectedIndex() const;
  QList<int> SelectedIndexes() const;
  bool SelectDocument(int32_t AId);
  void UpdateButtons();

  bool AddReceipt();
  bool AddIssue();
  bool AddExternalIssue();
  bool AddTransfer();
  bool ImportPurchase();
  bool Assemble(bool ADisassembly);
  bool InvoiceIssues();
  bool OpenDocument();
  bool DeleteDocument();
  bool PrintDocument();
  // The stock at the end of ADate (invalid: the working day).
  void PrintStock(const QDate& ADate);
  void EditWarehouses();
  bool OpenJpkMag();

  // Slots; an empty one hides its command.
  const TStockDocumentEditorFunc& Editor() const { return FEditor; }
  void SetEditor(TStockDocumentEditorFunc AEditor) { FEditor = std::move(AEditor); }
  const TStockAssemblyEditorFunc& AssemblyEditor() const { return FAssemblyEditor; }
  void SetAssemblyEditor(TStockAssemblyEditorFunc AEditor);
  const TStockImportFunc& PurchaseImport() const { return FPurchaseImport; }
  void SetPurchaseImport(TStockImportFunc AImport);
  const TStockInvoicingFunc& Invoicing() const { return FInvoicing; }
  void SetInvoicing(TStockInvoicingFunc AInvoicing);
  const TStockPartiesFunc& Parties() const { return FParties; }
  void SetParties(TStockPartiesFunc AParties) { FParties = std::move(AParties); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }
  const TStockWindowProc& WarehousesEditor() const { return FWarehousesEditor; }
  void SetWarehousesEditor(TStockWindowProc AProc);
  const TStockWindowProc& TurnoverReport() const { return FTurnoverReport; }
  void SetTurnoverReport(TStockWindowProc AProc);
  const TStockWindowProc& JpkMagProc() const { return FJpkMagProc; }
  void SetJpkMagProc(TStockWindowProc AProc);
  // Passed on to the JPK_MAG window; none unless a host sets them.
  const TStockJpkMagInvoiceFunc& JpkMagInvoices() const { return FJpkMagInvoices; }
  void SetJpkMagInvoices(TStockJpkMagInvoiceFunc AInvoices) { FJpkMagInvoices = std::move(AInvoices); }
  const TStockTaxOfficeFunc& JpkMagTaxOffice() const { return FJpkMagTaxOffice; }
  void SetJpkMagTaxOffice(TStockTaxOfficeFunc ATaxOffice) { FJpkMagTaxOffice = std::move(ATaxOffice); }
  const TStockJpkMagCountsPtr& JpkMagCounts() const { return FJpkMagCounts; }
  void SetJpkMagCounts(TStockJpkMagCountsPtr ACounts) { FJpkMagCounts = std::move(ACounts); }
  const TStockWindowProc& InventoryProc() const { return FInventoryProc; }
  void SetInventoryProc(TStockWindowProc AProc);
  const TStockWindowProc& BatchesProc() const { return FBatchesProc; }
  void SetBatchesProc(TStockWindowProc AProc);

  QWidget* InitialControl() override;

  // The program's JPK_MAG window, set at start (the window lives above this library). While it is set,
  // every new window's JpkMagProc opens it; without it the command stays hidden.
  static inline TStockJpkMagOpenFunc JpkMagOpener;

  const TStockDocuments& Items() const { return FItems; }
  const QDate& Today() const { return FToday; }
  QString SummaryText() const;
  // The summary of an empty list.
  QString EmptyListText() const;

  TAppGridView* View() const { return FView; }
  TAppDateRangeFilter* DateFilter() const { return FDates; }
  TAppComboBox* KindCombo() const { return FKind; }
  TAppGridSearch* GridSearch() const { return FGridSearch; }
  QPushButton* ReceiptButton() const { return FReceiptButton; }
  QPushButton* IssueButton() const { return FIssueButton; }
  QPushButton* ExternalIssueButton() const { return FExternalIssueButton; }
  QPushButton* InvoiceButton() const { return FInvoiceButton; }
  QPushButton* ImportButton() const { return FImportButton; }
  QPushButton* AssemblyButton() const { return FAssemblyButton; }
  QPushButton* DisassemblyButton() const { return FDisassemblyButton; }
  QPushButton* TransferButton() const { return FTransferButton; }
  QPushButton* WarehousesButton() const { return FWarehousesButton; }
  QPushButton* OpenButton() const { return FOpenButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  QPushButton* PrintButton() const { return FPrintButton; }
  QPushButton* StockButton() const { return FStockButton; }
  QPushButton* TurnoverButton() const { return FTurnoverButton; }
  QPushButton* JpkMagButton() const { return FJpkMagButton; }
  QPushButton* InventoryButton() const { return FInventoryButton; }
  QPushButton* BatchesButton() const { return FBatchesButton; }

protected:

private:
  void BuildCommands();
  void BuildFilters();
  void BuildGrid();
  bool AddDocument(TStockDocumentKind AKind);
  void ShowSavedDocument(const TStockDocument& ADocument);
  // The focused document as listed; false when none.
  bool FocusedDocument(TStockDocument& ADocument) const;
  void ShowSlotButton(QPushButton* AButton, bool AVisible);
  // Stores a window slot and shows its button exactly while it is set.
  void SetWindowSlot(TStockWindowProc& ASlot, TStockWindowProc AProc, QPushButton* AButton);
  void ShowSummary(const QString& AText);

  TProductRepository* FRepository;
  TCompany FCompany;
  TProductAccess FAccess;
  QDate FToday;
  TStockDocuments FItems;
  std::unique_ptr<TAppGridColumns<TStockDocument>> FColumns;
  TAppDateRangeFilter* FDates = nullptr;
  TAppComboBox* FKind = nullptr;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  TAppGridSearch* FGridSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  bool FLoading = false;

  QPushButton* FReceiptButton = nullptr;
  QPushButton* FIssueButton = nullptr;
  QPushButton* FExternalIssueButton = nullptr;
  QPushButton* FInvoiceButton = nullptr;
  QPushButton* FImportButton = nullptr;
  QPushButton* FAssemblyButton = nullptr;
  QPushButton* FDisassemblyButton = nullptr;
  QPushButton* FTransferButton = nullptr;
  QPushButton* FWarehousesButton = nullptr;
  QPushButton* FOpenButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  QPushButton* FStockButton = nullptr;
  QPushButton* FTurnoverButton = nullptr;
  QPushButton* FJpkMagButton = nullptr;
  QPushButton* FInventoryButton = nullptr;
  QPushButton* FBatchesButton = nullptr;

  TStockDocumentEditorFunc FEditor;
  TStockAssemblyEditorFunc FAssemblyEditor;
  TStockImportFunc FPurchaseImport;
  TStockInvoicingFunc FInvoicing;
  TStockPartiesFunc FParties;
  TProductConfirmFunc FConfirm;
  TStockPrintProc FPrintProc;
  TStockWindowProc FWarehousesEditor;
  TStockWindowProc FTurnoverReport;
  TStockWindowProc FJpkMagProc;
  TStockWindowProc FInventoryProc;
  TStockWindowProc FBatchesProc;
  TStockJpkMagInvoiceFunc FJpkMagInvoices;
  TStockTaxOfficeFunc FJpkMagTaxOffice;
  TStockJpkMagCountsPtr FJpkMagCounts;
};
