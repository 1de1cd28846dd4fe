#pragma once
// The receipt of purchase invoices that a host supplies: the invoices of a period with their goods lines
// matched to the catalogue, a product assigned to or created from a line, the lines chosen, and one PZ
// per invoice written through the goods store (receiving again replaces its lines, receiving nothing
// deletes it), with the supplier orders it realises. An invoice for goods already received without an
// invoice (a delivery PZ of a WMS warehouse) is linked to that delivery instead, with a PZ of any
// surplus (uStockPurchaseFormDeliveries.cpp).
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uProductAccess.h"
#include "stock/uStockDocument.h"
#include "stock/uStockPurchase.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QPushButton;
class TProductRepository;
struct TStockSyncResult;

// Edits a new catalogue item; true when it was saved, the item coming back as saved.
using TStockProductEditorFunc = std::function<bool(TProduct& AProduct)>;
// Chooses the delivery PZ an invoice is linked to among the candidates; true with the chosen id.
using TStockDeliveryPickFunc =
    std::function<bool(const TStockPurchase& APurchase, const TStockDocuments& ACandidates, int32_t& ADocumentId)>;

// One row of the lines grid: a line of the focused invoice with its row number from 1.
struct TStockPurchaseRow {
  int Row = 0;
  TStockPurchaseLine Line;
};

class TfrmStockPurchase : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns by creation position.
  enum {
    colPurchaseId, colPurchaseNumber, colPurchaseDate, colPurchaseSupplier, colPurchaseLines, colPurchaseMatched,
    colPurchaseToReceive, colPurchaseDocument
  };
  enum {
    colLineRow, colLineSelected, colLinePosition, colLineName, colLineCode, colLineQuantity, colLineUnit, colLinePrice,
    colLineValue, colLineProduct
  };
  enum {
    colDeliveryId, colDeliveryNumber, colDeliveryDate, colDeliveryParty, colDeliverySourceNumber, colDeliveryWarehouse,
    colDeliveryLines, colDeliveryValue, colDeliveryDays, colDeliveryRemark
  };
  enum { tabPurchases, tabLines, tabDeliveries };
  static constexpr int mrClose = 8;
  // Days a delivery may wait for its invoice before it is marked.
  static constexpr int DeliveryDaysWithoutInvoice = 14;

  // Raises EArgumentNilException without a repository or a source. An invalid AToday: the system date.
  // Loads the invoices.
  TfrmStockPurchase(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                    const TProductAccess& AAccess, TStockPurchaseSourcePtr ASource, const QDate& AToday);
  ~TfrmStockPurchase() override;

  // Runs the window modally; true when anything was written while it was open, ADocument then the
  // document the last receipt or link read back (else a cleared record).
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProductAccess& AAccess,
                      TStockPurchaseSourcePtr ASource, TStockDocument& ADocument, const QDate& AToday = QDate());

  // Sets both dates and loads.
  void SetPeriod(const QDate& AFrom, const QDate& ATo);
  void LoadPurchases();
  // Index in Purchases() of the focused invoice; -1 when none.
  int SelectedPurchaseIndex() const;
  bool SelectPurchase(int32_t AId);
  // Index of the focused line of the focused invoice; -1 when none.
  int SelectedLineIndex() const;
  bool SelectLine(int AIndex);

  // Commands; each true when it did its work.
  bool AssignProduct();
  bool CreateProduct();
  bool SetLineSelected(int AIndex, bool AValue);
  bool ToggleLine();
  // The number of lines to receive afterwards.
  int SelectAllLines(bool AValue);
  bool Receive();
  // The deliveries without invoice from the invoice's supplier, in their order.
  TStockDocuments OpenDeliveries(const TStockPurchase& APurchase) const;
  bool LinkDelivery();
  bool UnlinkDelivery();

  // The default delivery picker's choice: the candidate whose quantities differ least from the invoice's
  // matched lines (the earlier on a tie); -1 without candidates.
  int LeastMismatchDelivery(const TStockPurchase& APurchase, const TStockDocuments& ACandidates) const;

  const TStockPurchases& Purchases() const { return FPurchases; }
  const TStockDocuments& Deliveries() const { return FDeliveries; }
  const TProducts& Products() const { return FProducts; }
  const TStockDocument& Document() const { return FDocument; }
  bool WasSaved() const { return FWasSaved; }
  bool CanEdit() const { return FCanEdit; }
  QString InfoText() const;

  TAppDateEdit* FromEdit() const { return FFrom; }
  TAppDateEdit* ToEdit() const { return FTo; }
  TAppLayoutGroup* TabsGroup() const { return FTabs; }
  TAppGridView* PurchasesView() const { return FPurchasesView; }
  TAppGridView* LinesView() const { return FLinesView; }
  TAppGridView* DeliveriesView() const { return FDeliveriesView; }
  TAppLabel* InfoLabel() const { return FInfo; }
  QPushButton* ShowButton() const { return FShowButton; }
  QPushButton* AssignButton() const { return FAssignButton; }
  QPushButton* NewProductButton() const { return FNewProductButton; }
  QPushButton* ToggleButton() const { return FToggleButton; }
  QPushButton* SelectAllButton() const { return FSelectAllButton; }
  QPushButton* SelectNoneButton() const { return FSelectNoneButton; }
  QPushButton* LinkButton() const { return FLinkButton; }
  QPushButton* UnlinkButton() const { return FUnlinkButton; }
  QPushButton* ReceiveButton() const { return FReceiveButton; }

  const TProductPickFunc& Picker() const { return FPicker; }
  void SetPicker(TProductPickFunc APicker) { FPicker = std::move(APicker); }
  const TStockProductEditorFunc& ProductEditor() const { return FProductEditor; }
  void SetProductEditor(TStockProductEditorFunc AEditor) { FProductEditor = std::move(AEditor); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TStockDeliveryPickFunc& DeliveryPicker() const { return FDeliveryPicker; }
  void SetDeliveryPicker(TStockDeliveryPickFunc APicker) { FDeliveryPicker = std::move(APicker); }
  const TProductConfirmFunc& ExcessConfirm() const { return FExcessConfirm; }
  void SetExcessConfirm(TProductConfirmFunc AConfirm) { FExcessConfirm = std::move(AConfirm); }
  const TProductConfirmFunc& UnlinkConfirm() const { return FUnlinkConfirm; }
  void SetUnlinkConfirm(TProductConfirmFunc AConfirm) { FUnlinkConfirm = std::move(AConfirm); }

  QWidget* InitialControl() override;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void BuildBody();
  void BuildPurchasesGrid(TAppLayoutGroup* ATab);
  void BuildLinesTab(TAppLayoutGroup* ATab);
  void BuildDeliveriesGrid(TAppLayoutGroup* ATab);
  // Fills the invoices grid, focuses the invoice (else the first) and shows its lines from ALineRow.
  void ShowPurchases(int32_t AFocusId, int ALineRow = 1);
  void ShowLines(int ARow);
  void LoadDeliveries();
  void UpdateButtons();
  // The invoice with its matching, its PZ and its deliveries as the database has them now.
  void PrepareInvoice(TStockPurchase& APurchase) const;
  // Stores the changed invoice and shows it again with the line at AIndex focused.
  void StorePurchase(int APurchaseIndex, const TStockPurchase& APurchase, int ALineIndex);
  // The line at AIndex of the focused invoice gets the product.
  void GiveLineProduct(int ALineIndex, const TProduct& AProduct);
  // The row's "Przyjąć" value: chosen and matched.
  static bool IsLineChecked(const TStockPurchaseLine& ALine);
  // The focused invoice when the user may write, else -1 with the reason in the status line.
  int PurchaseToWrite();
  // Runs a write of the store; true, with the message, when the goods core or the firm code refused it.
  static bool StoreRefused(const std::function<void()>& AWrite, QString& AMessage);
  // The invoice's PZ with the items (none: the PZ is deleted).
  TStockSyncResult SyncInvoiceReceipt(const TStockPurchase& APurchase, const TStockSourceItems& AItems);
  // The default delivery picker.
  bool PickDelivery(const TStockPurchase& APurchase, const TStockDocuments& ACandidates, int32_t& ADocumentId);
  // The product's caption from the catalogue read; empty when it is not there.
  QString ProductCaptionOf(int32_t AProductId) const;

  TProductRepository* FRepository;
  TCompany FCompany;
  TProductAccess FAccess;
  TStockPurchaseSourcePtr FSource;
  QDate FToday;
  bool FCanEdit;
  TProducts FProducts;
  std::unique_ptr<TStockPurchaseProductIndex> FIndex;
  TStockPurchases FPurchases;
  TStockDocuments FDeliveries;
  TStockDocument FDocument;
  bool FWasSaved = false;
  bool FFilling = false;
  bool FReadFailed = false;
  QList<TStockPurchaseRow> FRows;

  TProductPickFunc FPicker;
  TStockProductEditorFunc FProductEditor;
  TProductConfirmFunc FConfirm;
  TStockDeliveryPickFunc FDeliveryPicker;
  TProductConfirmFunc FExcessConfirm;
  TProductConfirmFunc FUnlinkConfirm;

  std::unique_ptr<TAppGridColumns<TStockPurchase>> FPurchaseColumns;
  std::unique_ptr<TAppGridColumns<TStockPurchaseRow>> FLineColumns;
  std::unique_ptr<TAppGridColumns<TStockDocument>> FDeliveryColumns;

  TAppDateEdit* FFrom = nullptr;
  TAppDateEdit* FTo = nullptr;
  QPushButton* FShowButton = nullptr;
  TAppLayoutGroup* FTabs = nullptr;
  TAppGrid* FPurchasesGrid = nullptr;
  TAppGridView* FPurchasesView = nullptr;
  TAppLayoutGroup* FLinesTab = nullptr;
  TAppGrid* FLinesGrid = nullptr;
  TAppGridView* FLinesView = nullptr;
  TAppGridView* FDeliveriesView = nullptr;
  TAppLabel* FInfo = nullptr;
  QPushButton* FAssignButton = nullptr;
  QPushButton* FNewProductButton = nullptr;
  QPushButton* FToggleButton = nullptr;
  QPushButton* FSelectAllButton = nullptr;
  QPushButton* FSelectNoneButton = nullptr;
  QPushButton* FLinkButton = nullptr;
  QPushButton* FUnlinkButton = nullptr;
  QPushButton* FReceiveButton = nullptr;
};
