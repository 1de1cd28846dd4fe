#pragma once
// The editor of one sales price list: its name, description and active flag, its items (a product with a
// net price or a discount, a product group with a discount) and, when a host supplies contractors, the
// contractors the list is assigned to. Every edit changes a working copy; only "Zapisz" stores it. Without
// the right to change the list the editor only shows and prints it.
#include "firms/uCompany.h"
#include "stock/uPriceList.h"
#include "stock/uStockDocument.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QList>
#include <QString>

#include <memory>

template <class TRecord>
class TAppGridColumns;

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TPriceListRepository;

// One row of the items grid: an item of the working copy and its number from 1.
struct TPriceListItemRow {
  const TPriceListItem* Item = nullptr;
  int Number = 0;
};

// One row of the contractors grid.
struct TPriceListPartyRow {
  int32_t Id = 0;
  QString Text;
};

inline const QString PriceListReadOnlyText = QStringLiteral("Tylko podgląd - zmiany cennika są zablokowane.");

class TfrmPriceList : public TAppCodeForm {
  Q_OBJECT
public:
  enum { colNumber, colItem, colKind, colUnit, colRule, colCatalogPrice, colListPrice };
  enum { colPartyId, colParty };
  enum { ruleNetPrice, ruleDiscount };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without a repository (lent). Without ACanEdit every field and command
  // but printing is disabled and the footer holds "Drukuj" and "Zamknij".
  TfrmPriceList(QWidget* AOwner, TPriceListRepository* APriceLists, const TCompany& ACompany, const TPriceList& AList,
                const QString& AUserName, const QList<TStockParty>& AParties, bool ACanEdit = true);
  ~TfrmPriceList() override;

  // Runs the editor modally; true when the list was saved, AList then the list as stored.
  static bool Execute(TPriceListRepository* APriceLists, const TCompany& ACompany, TPriceList& AList,
                      const QString& AUserName, const QList<TStockParty>& AParties, bool ACanEdit = true);

  // Index in the working copy's items of the focused item; -1 when none.
  int SelectedItemIndex() const;
  bool SelectItem(int AIndex);
  // The commands; each true when it changed the working copy (Save: when it stored the list).
  bool AddProduct();
  bool AddGroupItem(const QString& AGroup);
  bool ApplyRule();
  bool DeleteItem();
  // AIndex into the parties the host supplied.
  bool AssignParty(int AIndex);
  bool UnassignParty();
  bool Save();
  // The list as typed, validated or not, to the print procedure; false without one.
  bool PrintPriceList();

  // The working copy with the name, description and active flag as typed.
  TPriceList CollectList() const;
  // The parties' caption of the id, or "kontrahent (id %d)" for one the host did not supply.
  QString ContractorText(int32_t AId) const;

  bool WasSaved() const { return FWasSaved; }
  bool CanEdit() const { return FCanEdit; }
  const TPriceList& List() const { return FList; }
  QLineEdit* NameEdit() const { return FName; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  QCheckBox* ActiveCheck() const { return FActive; }
  TAppGridView* ItemsView() const { return FItemsView; }
  TAppComboBox* GroupCombo() const { return FGroup; }
  TAppComboBox* RuleCombo() const { return FRule; }
  TAppNumberEdit* ValueEdit() const { return FValue; }
  TAppLayoutGroup* PartiesTab() const { return FPartiesTab; }
  TAppComboBox* PartyCombo() const { return FPartyCombo; }
  TAppGridView* PartiesView() const { return FPartiesView; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  QPushButton* AddProductButton() const { return FAddProductButton; }
  QPushButton* AddGroupButton() const { return FAddGroupButton; }
  QPushButton* DeleteItemButton() const { return FDeleteItemButton; }
  QPushButton* ApplyButton() const { return FApplyButton; }
  QPushButton* AssignButton() const { return FAssignButton; }
  QPushButton* UnassignButton() const { return FUnassignButton; }
  // The footer buttons shown, in order.
  QList<QPushButton*> FooterButtons() const { return FFooterButtons; }

  const TProductPickFunc& Picker() const { return FPicker; }
  void SetPicker(TProductPickFunc APicker) { FPicker = std::move(APicker); }
  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }

  QWidget* InitialControl() override;

private:
  void BuildHeader();
  void BuildItemsTab(TAppLayoutGroup* ATabs);
  void BuildPartiesTab(TAppLayoutGroup* ATabs);
  void BuildFooter();
  // Fills the items grid focusing row ARow (from 1; 0 keeps the focused row, the first when out of range).
  void LoadItems(int ARow);
  void LoadParties();
  void ShowSelectedItem();
  void UpdateButtons();
  void ShowTitle();

  TPriceListRepository* FPriceLists;
  TCompany FCompany;
  TPriceList FList;
  QString FUserName;
  QList<TStockParty> FParties;
  bool FCanEdit;
  bool FWasSaved = false;
  bool FLoading = false;
  QList<TPriceListItemRow> FItemRows;
  std::unique_ptr<TAppGridColumns<TPriceListItemRow>> FItemColumns;
  std::unique_ptr<TAppGridColumns<TPriceListPartyRow>> FPartyColumns;
  QLineEdit* FName = nullptr;
  QLineEdit* FDescription = nullptr;
  QCheckBox* FActive = nullptr;
  TAppGridView* FItemsView = nullptr;
  TAppComboBox* FGroup = nullptr;
  TAppComboBox* FRule = nullptr;
  TAppNumberEdit* FValue = nullptr;
  QPushButton* FAddProductButton = nullptr;
  QPushButton* FAddGroupButton = nullptr;
  QPushButton* FDeleteItemButton = nullptr;
  QPushButton* FApplyButton = nullptr;
  TAppLayoutGroup* FPartiesTab = nullptr;
  TAppComboBox* FPartyCombo = nullptr;
  TAppGridView* FPartiesView = nullptr;
  QPushButton* FAssignButton = nullptr;
  QPushButton* FUnassignButton = nullptr;
  TAppLabel* FSummary = nullptr;
  QPushButton* FSaveButton = nullptr;
  QList<QPushButton*> FFooterButtons;
  TProductPickFunc FPicker;
  TStockPrintProc FPrintProc;
};
