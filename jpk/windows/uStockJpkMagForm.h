#pragma once
// The window in which a user prepares the JPK_MAG file of one warehouse and period: the choices of
// warehouse, period, structure and method, the documents and stock counts the file holds, the subject's
// data, the count times of stocktakings, the check against the schema and the saving of the file. A
// modal window on the user-interface thread; all database work is synchronous.
#include "firms/uCompany.h"
#include "jpk/uStockJpkMag.h"
#include "stock/uProductAccess.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QDateTime>
#include <functional>
#include <memory>

class QPushButton;
class TAppComboBox;
class TAppDateEdit;
class TAppDateRangeFilter;
class TAppGridSearch;
class TProductRepository;
class TStockInventoryRepository;

// Writes the file under the proposed name: true with the path written, false when the user cancelled.
// A failure raises.
using TStockJpkMagFileSaver = std::function<bool(const QString& AFileName, const QString& AXml, QString& APath)>;
using TStockJpkMagClock = std::function<QDateTime()>;

class TfrmStockJpkMag : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns by creation position.
  enum { dcPosition, dcSection, dcNumber, dcDate, dcParty, dcInvoice, dcLines, dcQuantity, dcValue };
  enum { icKey, icNumber, icDay, icStart, icEnd, icLines, icValue, icInFile, icDescription };
  // Pages of the tabs.
  enum { tabDocuments, tabInventories, tabSubject, tabIssues };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Plik JPK_MAG wymaga repozytorium magazynu." without a repository. An
  // invalid AToday means the current date. Without the add right on the stock the count times are
  // read-only. Loads the documents.
  TfrmStockJpkMag(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany, const QDate& AToday,
                  const QString& ATaxOfficeCode, const TProductAccess& AAccess);
  ~TfrmStockJpkMag() override;

  // The window shown modally and freed again.
  static void Execute(TProductRepository* ARepository, const TCompany& ACompany, const TStockJpkMagInvoiceFunc& AInvoices,
                      const QString& ATaxOfficeCode, const QString& AUserName, const TStockJpkMagCountsPtr& ACounts,
                      const TProductAccess& AAccess);

  void LoadSubject(const TCompany& ACompany, const QString& ATaxOfficeCode);
  // 0 selects "Magazyn główny"; an id not in the list changes nothing. A change reloads.
  void SelectWarehouse(int32_t AWarehouseId);
  // Without the filter's change event, then one reload.
  void SetPeriod(const QDate& AFrom, const QDate& ATo);
  void LoadDocuments();
  bool SelectInventory(int32_t AId);
  bool SelectProgramCount(int32_t AId);
  bool SaveCountTimes();
  TStockJpkMagData Data() const;
  bool CheckFile();
  bool SaveFile();

  // The default saver's work: UTF-8 without a byte-order mark, the file's content replaced.
  static bool DefaultSaveFile(const QString& AFileName, const QString& AXml, QString& APath);

  const TStockJpkMagDocuments& Documents() const { return FDocuments; }
  const TStockJpkMagCounts& PeriodInventories() const { return FPeriodInventories; }
  const TStockJpkMagCounts& FileInventories() const { return FFileInventories; }
  const TStockJpkMagIssues& Issues() const { return FIssues; }
  const QString& Xml() const { return FXml; }
  // The index of the structure: 0 for JPK_MAG (1), 1 for JPK_MAG (2).
  int Version() const;
  void SetVersion(int AIndex);
  TStockJpkMagVersion VersionValue() const;
  int32_t WarehouseId() const;
  TStockJpkMagSubject Subject() const;
  void SetSubject(const TStockJpkMagSubject& ASubject);
  const TStockJpkMagInvoiceFunc& Invoices() const { return FInvoices; }
  void SetInvoices(TStockJpkMagInvoiceFunc AInvoices) { FInvoices = std::move(AInvoices); }
  const TStockJpkMagCountsPtr& Counts() const { return FCounts; }
  void SetCounts(TStockJpkMagCountsPtr ACounts);
  const TStockJpkMagFileSaver& FileSaver() const { return FFileSaver; }
  void SetFileSaver(TStockJpkMagFileSaver ASaver) { FFileSaver = std::move(ASaver); }
  const TStockJpkMagClock& Clock() const { return FClock; }
  void SetClock(TStockJpkMagClock AClock) { FClock = std::move(AClock); }
  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& AUserName) { FUserName = AUserName; }
  // The schema cache root handed to the validation; empty: the default.
  const QString& SchemaRoot() const { return FSchemaRoot; }
  void SetSchemaRoot(const QString& ARoot) { FSchemaRoot = ARoot; }
  // How many loads ran.
  int LoadCount() const { return FLoadCount; }

  TAppDateRangeFilter* DateFilter() const { return FDates; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppComboBox* VersionCombo() const { return FVersion; }
  TAppComboBox* PurposeCombo() const { return FPurpose; }
  TAppComboBox* MethodCombo() const { return FMethod; }
  TAppComboBox* TaxOfficeCombo() const { return FTaxOffice; }
  QLineEdit* NipEdit() const { return FNip; }
  QLineEdit* FullNameEdit() const { return FFullName; }
  QLineEdit* RegonEdit() const { return FRegon; }
  QLineEdit* CountryEdit() const { return FCountry; }
  QLineEdit* ProvinceEdit() const { return FProvince; }
  QLineEdit* DistrictEdit() const { return FDistrict; }
  QLineEdit* CommuneEdit() const { return FCommune; }
  QLineEdit* StreetEdit() const { return FStreet; }
  QLineEdit* HouseEdit() const { return FHouse; }
  QLineEdit* FlatEdit() const { return FFlat; }
  QLineEdit* PostCodeEdit() const { return FPostCode; }
  QLineEdit* CityEdit() const { return FCity; }
  QLineEdit* PostOfficeEdit() const { return FPostOffice; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  QPushButton* CheckButton() const { return FCheckButton; }
  QPushButton* SaveButton() const { return FSaveButton; }
  TAppGridView* View() const { return FView; }
  TAppGridView* InventoriesView() const { return FInventoriesView; }
  TAppDateEdit* CountStartEdit() const { return FCountStart; }
  TAppDateEdit* CountEndEdit() const { return FCountEnd; }
  QPushButton* SaveTimesButton() const { return FSaveTimesButton; }
  TAppGridView* IssuesView() const { return FIssuesView; }
  TAppLayoutGroup* IssuesTab() const { return FIssuesTab; }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppGridSearch* GridSearch() const { return FSearch; }

  QWidget* InitialControl() override;

private:
  void BuildChoices();
  void BuildCommands();
  void BuildTabs();
  void BuildSubject(TAppLayoutGroup* ATab);
  void UpdateVersionControls();
  void FillDocuments();
  void FillInventories();
  void FillIssues();
  void ShowSummary(const TStockJpkMagVersion AVersion);
  // The focused count of the stocktaking grid; false when none.
  bool FocusedCount(TStockJpkMagCount& ACount) const;
  bool CanChangeTimes(const TStockJpkMagCount& ACount) const;
  void UpdateCountTimeEditors();
  bool LocateCount(int32_t AKey);
  // " Inwentaryzacji poza plikiem: %d (zakładka „Uwagi”)." when some period counts are not in the file.
  QString OutsideFileText() const;
  QDateTime Now() const;

  TProductRepository* FRepository;
  std::unique_ptr<TStockInventoryRepository> FStockInventories;
  TCompany FCompany;
  QString FUserName;
  TProductAccess FAccess;
  TWarehouses FWarehouses;
  TStockJpkMagInvoiceFunc FInvoices;
  TStockJpkMagCountsPtr FCounts;
  TStockJpkMagFileSaver FFileSaver;
  TStockJpkMagClock FClock;
  TStockJpkMagDocuments FDocuments;
  TStockJpkMagCounts FPeriodInventories;
  TStockJpkMagCounts FFileInventories;
  TStockJpkMagIssues FLoadIssues;
  TStockJpkMagIssues FIssues;
  QString FXml;
  bool FLoading = false;
  int FLoadCount = 0;
  QString FSchemaRoot;
  QDate FToday;

  TAppComboBox* FWarehouse = nullptr;
  TAppDateRangeFilter* FDates = nullptr;
  TAppComboBox* FVersion = nullptr;
  TAppComboBox* FPurpose = nullptr;
  TAppComboBox* FMethod = nullptr;
  TAppLabel* FSummary = nullptr;
  QPushButton* FCheckButton = nullptr;
  QPushButton* FSaveButton = nullptr;
  TAppLayoutGroup* FTabs = nullptr;
  TAppLayoutGroup* FIssuesTab = nullptr;
  TAppGridView* FView = nullptr;
  TAppGridView* FInventoriesView = nullptr;
  TAppDateEdit* FCountStart = nullptr;
  TAppDateEdit* FCountEnd = nullptr;
  QPushButton* FSaveTimesButton = nullptr;
  TAppGridView* FIssuesView = nullptr;
  QLineEdit* FNip = nullptr;
  QLineEdit* FFullName = nullptr;
  QLineEdit* FRegon = nullptr;
  TAppComboBox* FTaxOffice = nullptr;
  QLineEdit* FCountry = nullptr;
  QLineEdit* FProvince = nullptr;
  QLineEdit* FDistrict = nullptr;
  QLineEdit* FCommune = nullptr;
  QLineEdit* FStreet = nullptr;
  QLineEdit* FHouse = nullptr;
  QLineEdit* FFlat = nullptr;
  QLineEdit* FPostCode = nullptr;
  QLineEdit* FCity = nullptr;
  QLineEdit* FPostOffice = nullptr;
  TAppGridSearch* FSearch = nullptr;
};
