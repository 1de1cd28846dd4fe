#pragma once
// The catalogue window: goods and sets, or services, with prices and, for a user who may see stock,
// book stock, availability, reservations, supplier orders, stock value and minimum stock. Items are
// added, edited and deleted through the product editor; the list is read from the product repository
// and the order quantities from an order repository made for each load.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uProductAccess.h"
#include "stock/uStockDocument.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TProductRepository;
class TStockWindows;
template <class TRecord>
class TAppGridColumns;

enum TProductCatalogMode { pcmGoods, pcmServices };
// The positions of the "Pokaż:" list of the goods mode.
enum TProductListFilter { plfAll, plfGoods, plfSets, plfAssembled, plfBelowMinimum };

// Edits an item in place; true when it was saved (the item coming back as saved).
using TProductEditorFunc = std::function<bool(TProduct& AProduct)>;
// Assembles the item from its recipe; true when an assembly document was saved.
using TProductAssemblyFunc = std::function<bool(int32_t AProductId, TStockDocument& ADocument)>;

class TfrmProducts : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns of the list by creation position.
  enum {
    colId, colCode, colName, colKind, colGroup, colUnit, colVat, colNetPrice, colGrossPrice, colPurchasePrice,
    colStock, colAvailable, colReserved, colOrdered, colStockValue, colMinStock, colComponents, colGtin, colPkwiu,
    colGtu, colActive
  };

  // The repository is lent, not owned; raises EArgumentException without it. An invalid AToday: the
  // current date.
  TfrmProducts(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany, const TProductAccess& AAccess,
               TProductCatalogMode AMode, const QDate& AToday = QDate());
  ~TfrmProducts() override;

  // The window table's factories: the goods or the services window over the table's session.
  static QWidget* CreateGoods(TStockWindows& AWindows);
  static QWidget* CreateServices(TStockWindows& AWindows);

  // Reads the items again and refills the list, focusing ASelectId (0: the focused item).
  void LoadProducts(int32_t ASelectId);
  // Set the controls without their change handlers, then reload.
  void SetSearchText(const QString& AText);
  void SetFilter(TProductListFilter AFilter, bool AIncludeInactive);
  // Index in Items of the focused row; -1 for none.
  int SelectedIndex() const;
  bool SelectProduct(int32_t AId);

  // The commands; true when they changed something.
  bool AddProduct();
  bool AddSet();
  bool EditProduct();
  bool DeleteProduct();
  bool AssembleProduct();

  TProductCatalogMode Mode() const { return FMode; }
  bool ShowsStock() const { return FShowStock; }
  const TProducts& AllItems() const { return FAll; }
  // The items shown, in grid order.
  const TProducts& Items() const { return FItems; }
  TAppGridView* View() const { return FView; }
  QString SummaryText() const;
  QLineEdit* SearchEdit() const { return FSearch; }
  TAppComboBox* FilterCombo() const { return FFilter; }
  QCheckBox* InactiveCheck() const { return FInactive; }
  QPushButton* AddProductButton() const { return FAddButton; }
  QPushButton* AddSetButton() const { return FAddSetButton; }
  QPushButton* EditButton() const { return FEditButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  QPushButton* AssembleButton() const { return FAssembleButton; }
  QPushButton* RefreshButton() const { return FRefreshButton; }

  // Collaborator slots. Without an assembly step "Kompletuj..." stays hidden.
  const TProductEditorFunc& Editor() const { return FEditor; }
  void SetEditor(TProductEditorFunc AEditor) { FEditor = std::move(AEditor); }
  const TProductAssemblyFunc& Assembly() const { return FAssembly; }
  void SetAssembly(TProductAssemblyFunc AAssembly);
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }

  QSize sizeHint() const override;

private:
  void BuildButtons();
  void BuildFilters();
  void BuildGrid();
  // Fills Items from FAll through the search text and the mode filter, rewrites the grid, focuses
  // ASelectId and writes the summary.
  void ShowProducts(int32_t ASelectId);
  // The shown items into Items and the grid, with the shown stock value and count below the minimum.
  void WriteRows();
  bool PassesListFilter(const TProduct& AProduct) const;
  TProductListFilter ListFilter() const;
  void UpdateButtons();
  int32_t FocusedId() const;
  bool AddItem(TProductKind AKind);
  static QString KindCaption(TProductKind AKind);

  TProductRepository* FRepository;
  TCompany FCompany;
  TProductAccess FAccess;
  TProductCatalogMode FMode;
  QDate FToday;
  bool FShowStock;
  bool FShowOrders;
  TProducts FAll;
  // The folded search text of each item of FAll, made at the load.
  QStringList FSearchTexts;
  TProducts FItems;
  // Indexes in FAll of the items shown; the rows are written again only when they change or after a load.
  QList<int> FShownIndexes;
  bool FRowsStale = true;
  // Per item id: open customer orders' and supplier orders' remaining quantities, as read at the last load.
  QHash<int32_t, Currency> FReserved;
  QHash<int32_t, Currency> FOrdered;
  Currency FShownValue;
  int FShownBelowMinimum = 0;

  TProductEditorFunc FEditor;
  TProductAssemblyFunc FAssembly;
  TProductConfirmFunc FConfirm;

  QLineEdit* FSearch = nullptr;
  TAppComboBox* FFilter = nullptr;
  QCheckBox* FInactive = nullptr;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TProduct>> FColumns;
  TAppLabel* FSummary = nullptr;
  QPushButton* FAddButton = nullptr;
  QPushButton* FAddSetButton = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FAssembleButton = nullptr;
  QPushButton* FRefreshButton = nullptr;
};
