#pragma once
// The product picker: the one modal window in which a user chooses an item of the firm's catalogue by a
// fragment of its code, name, group, GTIN or PKWiU, by moving through the list, or by scanning a code.
// The catalogue is read once, when the window is made; the search filters that list in memory; only the
// choice itself reads the database again. It writes nothing.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "ui/uAppCodeForm.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TProductRepository;

// An optional condition an item must meet to be offered.
using TProductMatchFunc = std::function<bool(const TProduct& AProduct)>;

template <class TRecord>
class TAppGridColumns;

class TfrmProductPick : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns of the list by creation position.
  enum { colId, colCode, colName, colKind, colGroup, colUnit, colVat, colNetPrice, colGrossPrice, colStock };

  // A missing repository raises EArgumentNilException before anything is built. The repository is lent.
  TfrmProductPick(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                  const TProductFilter& AFilter, bool AShowStock, const QList<int32_t>& AExclude = {},
                  const TProductMatchFunc& AMatch = {});
  ~TfrmProductPick() override;

  // Runs the window modally; true when it closed with an item chosen, AProduct then the item as read at
  // the moment of choice, otherwise a cleared record. An empty title keeps "Wybór z kartoteki".
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProductFilter& AFilter,
                      TProduct& AProduct, bool AShowStock = true, const QList<int32_t>& AExclude = {},
                      const TProductMatchFunc& AMatch = {}, const QString& ATitle = {});
  // Execute with the unit choice on; AUnitName the chosen unit as stored with the item (empty on false).
  static bool ExecuteUnit(TProductRepository* ARepository, const TCompany& ACompany, const TProductFilter& AFilter,
                          TProduct& AProduct, QString& AUnitName, bool AShowStock = true, const QString& ATitle = {});

  // Resolves a scanned code; when it names an offered item, focuses and chooses it. True when the window
  // made its choice.
  bool ScanCode(const QString& ACode);
  void SetSearchText(const QString& AText);
  // Index in Items() of the focused row; -1 for none.
  int SelectedIndex() const;
  // Focuses the row of the item; false when it is not shown.
  bool SelectProduct(int32_t AId);
  // Chooses the focused item and closes with OK; false (the window stays) with the reason in the status.
  bool Choose();

  // The items shown, in list order; every item offered.
  const TProducts& Items() const;
  const TProducts& AllItems() const { return FAll; }
  const TProduct& Selected() const { return FSelected; }
  const QString& SelectedUnit() const { return FSelectedUnit; }
  bool AllowUnits() const { return FAllowUnits; }
  void SetAllowUnits(bool AAllow);
  QString InfoText() const;

  QLineEdit* SearchEdit() const { return edtSearch; }
  TAppComboBox* UnitCombo() const { return cbUnit; }
  QPushButton* ChooseButton() const { return btnChoose; }
  QPushButton* CancelButton() const { return btnCancel; }
  TAppGridView* ListView() const { return tvItems; }
  TAppLabel* InfoLabel() const { return lblInfo; }

  // The control focused when the window is shown.
  QWidget* InitialControl() override;

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void BuildBody(bool AShowStock);
  void BuildFooter();
  void LoadItems(const TProductFilter& AFilter, const QList<int32_t>& AExclude, const TProductMatchFunc& AMatch);
  void FillList();
  // The grid rows from FShownIndexes.
  void WriteRows();
  // The row of the item; -1 when it is not shown.
  int RowOf(int32_t AId) const;
  void UpdateChoice();
  // Focuses the scanned item (the search cleared when it hides it) and chooses it.
  bool ChooseScanned(int32_t AId, const QString& AUnitName);
  void SearchEntered();

  TProductRepository* FRepository;
  int32_t FCompanyId;
  QString FCompanyLine;
  TProducts FAll;
  // The folded search text of each item of FAll, made once.
  QStringList FSearchTexts;
  // Id -> index in FAll.
  QHash<int32_t, int> FIndexOfId;
  // Indexes in FAll of the items shown, in list order: the grid's records.
  QList<int> FShownIndexes;
  // Items() made from FShownIndexes when first asked after a change.
  mutable TProducts FShown;
  mutable bool FShownStale = true;
  TProduct FSelected;
  QString FSelectedUnit;
  bool FShowStock;
  bool FAllowUnits = false;
  int32_t FScannedId = 0;
  QString FScannedUnit;

  QLineEdit* edtSearch = nullptr;
  TAppComboBox* cbUnit = nullptr;
  TAppGrid* grdItems = nullptr;
  TAppGridView* tvItems = nullptr;
  std::unique_ptr<TAppGridColumns<TProduct>> FColumns;
  TAppLabel* lblInfo = nullptr;
  QPushButton* btnChoose = nullptr;
  QPushButton* btnCancel = nullptr;
};
