/*
 * Window that assembles a JPK_MAG file for one company. The user picks a warehouse, a period, the
 * structure version and the method, and LoadDocuments reads the warehouse documents and, when the
 * version has an INW section, the inventories of the period. The loaded data sits in FDocuments,
 * FPeriodInventories, FFileInventories and the issue lists, and the grids, the summary and the
 * issues tab are refilled from them after each load. CheckFile reloads, runs the builder checks
 * and the schema validation, and keeps the XML in FXml only when both pass; SaveFile writes that
 * text. The inventories tab also saves the count start and end times of the focused count.
 */
#include "jpk/windows/uStockJpkMagForm.h"

#include "common/uAmountText.h"
#include "common/uException.h"
#include "common/uFormat.h"
#include "firms/uCompany.h"
#include "jpk/uStockJpkMagBuilder.h"
#include "jpk/uStockJpkMagSchemas.h"
#include "jpk/uStockJpkMagSource.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"
#include "stock/uStockInventoryRepository.h"
#include "stock_ui/uStockInventoryForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppFileSave.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

namespace {

// "1 234,50": the amounts of the window's texts, which add " zł" themselves.
QString AmountOf(Currency AValue) { return AmountText(AValue, PolishAmountFormat(2, 2), rndHalfAwayFromZero); }

// Adds Value() of every document to a default-constructed Currency. The window shows the sum
// through AmountOf.
Currency ValueOf(const TStockJpkMagDocuments& ADocuments) {
  Currency sum;
  for (const TStockJpkMagDocument& document : ADocuments) sum = sum + document.Value();
  return sum;
}

// The party of a receipt or issue, the target of an internal issue, the way of a transfer.
QString PartyOrPlace(const TStockJpkMagDocument& ADocument) {
  // A production receipt (PW) has neither a party nor a place, so its cell stays empty. Transfers
  // show "from → to".
  switch (ADocument.Section) {
  case jmsPZ:
  case jmsWZ: return ADocument.Party;
  case jmsRW: return ADocument.ToPlace;
  case jmsMM:
  case jmsMMWE:
  case jmsMMWY: return ADocument.FromPlace + QString::fromUtf8(" → ") + ADocument.ToPlace;
  case jmsPW: break;
  }
  return QString();
}

// Document points into FDocuments, so a row is valid only until the next load replaces that list.
// Position is the 1-based order number set in FillDocuments.
struct TDocumentRow {
  int Position;
  const TStockJpkMagDocument* Document;
};

const TAppGridColumns<TDocumentRow>& DocumentColumns() {
  using TCell = TAppGridCell;
  using TRow = TDocumentRow;
  // Built once, on the first call, and shared by every window. The Position column is hidden and
  // only keeps the load order.
  static const TAppGridColumns<TRow> columns = [] {
    TAppGridColumns<TRow> c;
    c.Add(TfrmStockJpkMag::dcPosition, {.Caption = QStringLiteral("Lp"), .Type = gvInteger, .Hidden = true,
                                        .Write = [](const TRow& R, TCell& C) { C.Integer(R.Position); }})
        .Add(TfrmStockJpkMag::dcSection, {.Caption = QStringLiteral("Sekcja pliku"), .Width = 230,
                                          .Write = [](const TRow& R, TCell& C) {
                                            C.Text(JpkMagSectionText(R.Document->Section));
                                          }})
        .Add(TfrmStockJpkMag::dcNumber, {.Caption = QStringLiteral("Numer"), .Width = 110,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.Document->Number); }})
        .Add(TfrmStockJpkMag::dcDate, {.Caption = QStringLiteral("Data"), .Width = 90, .Kind = gckDate,
                                       .Write = [](const TRow& R, TCell& C) { C.Date(R.Document->Date); }})
        .Add(TfrmStockJpkMag::dcParty, {.Caption = QStringLiteral("Kontrahent / miejsce"), .Width = 260,
                                        .Write = [](const TRow& R, TCell& C) { C.Text(PartyOrPlace(*R.Document)); }})
        .Add(TfrmStockJpkMag::dcInvoice, {.Caption = QStringLiteral("Faktura"), .Width = 130,
                                          .Write = [](const TRow& R, TCell& C) { C.Text(R.Document->InvoiceNumber); }})
        .Add(TfrmStockJpkMag::dcLines, {.Caption = QStringLiteral("Pozycji"), .Type = gvInteger, .Width = 70,
                                        .Write = [](const TRow& R, TCell& C) { C.Integer(R.Document->Lines.size()); }})
        .Add(TfrmStockJpkMag::dcQuantity, {.Caption = QStringLiteral("Ilość"), .Type = gvCurrency, .Width = 100,
                                           .Format = QStringLiteral(",0.####"),
                                           .Write = [](const TRow& R, TCell& C) { C.Money(R.Document->Quantity()); }})
        .Add(TfrmStockJpkMag::dcValue, {.Caption = QString::fromUtf8("Wartość (zł)"), .Type = gvCurrency, .Width = 120,
                                        .Format = QStringLiteral(",0.00"),
                                        .Write = [](const TRow& R, TCell& C) { C.Money(R.Document->Value()); }});
    return c;
  }();
  return columns;
}

const TAppGridColumns<TStockJpkMagCount>& CountColumns() {
  using TCell = TAppGridCell;
  using TRow = TStockJpkMagCount;
  static const TAppGridColumns<TRow> columns = [] {
    TAppGridColumns<TRow> c;
    // The key column holds Key(), which FocusedGridKey and LocateGridKey read. Program counts are
    // located by the negative of their id, as SelectProgramCount shows.
    c.Add(TfrmStockJpkMag::icKey, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                                   .Write = [](const TRow& R, TCell& C) { C.Integer(R.Key()); }})
        .Add(TfrmStockJpkMag::icNumber, {.Caption = QStringLiteral("Numer"), .Width = 130,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.Number); }})
        .Add(TfrmStockJpkMag::icDay, {.Caption = QString::fromUtf8("Dzień"), .Width = 85, .Kind = gckDate,
                                      .Write = [](const TRow& R, TCell& C) { C.Date(R.Date); }})
        .Add(TfrmStockJpkMag::icStart, {.Caption = QString::fromUtf8("Początek spisu"), .Width = 130,
                                        .Kind = gckDateTime,
                                        .Write = [](const TRow& R, TCell& C) { C.DateTime(R.CountStart); }})
        .Add(TfrmStockJpkMag::icEnd, {.Caption = QStringLiteral("Koniec spisu"), .Width = 130, .Kind = gckDateTime,
                                      .Write = [](const TRow& R, TCell& C) { C.DateTime(R.CountEnd); }})
        .Add(TfrmStockJpkMag::icLines, {.Caption = QStringLiteral("Pozycji"), .Type = gvInteger, .Width = 70,
                                        .Write = [](const TRow& R, TCell& C) { C.Integer(R.Lines.size()); }})
        .Add(TfrmStockJpkMag::icValue, {.Caption = QString::fromUtf8("Wartość (zł)"), .Type = gvCurrency, .Width = 110,
                                        .Format = QStringLiteral(",0.00"),
                                        .Write = [](const TRow& R, TCell& C) { C.Money(R.Value()); }})
        .Add(TfrmStockJpkMag::icInFile, {.Caption = QStringLiteral("W pliku"), .Width = 170,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.StateText()); }})
        .Add(TfrmStockJpkMag::icDescription, {.Caption = QStringLiteral("Opis"), .Width = 190,
                                              .Write = [](const TRow& R, TCell& C) { C.Text(R.Description); }});
    return c;
  }();
  return columns;
}

// The message of an exception of this subsystem, of the goods core or of the firm code; false for others.
bool IsKnownError(const std::exception_ptr& AError, QString& AMessage) {
  try {
    // Rethrows the stored exception to sort it by type. For any other type the caller gets false
    // and can rethrow the original.
    std::rethrow_exception(AError);
  } catch (const EStockJpkMagError& E) {
    AMessage = E.Message();
  } catch (const EProductError& E) {
    AMessage = E.Message();
  } catch (const ECompanyError& E) {
    AMessage = E.Message();
  } catch (...) {
    return false;
  }
  return true;
}

QString ExceptionText(const std::exception& AError) {
  // Classes derived from Exception give their own message. Any other std::exception falls back to
  // what(), read as UTF-8.
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

} // namespace

TfrmStockJpkMag::TfrmStockJpkMag(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                 const QDate& AToday, const QString& ATaxOfficeCode, const TProductAccess& AAccess)
    : TAppCodeForm(AOwner, QStringLiteral("JPK_MAG"),
                   Format(QString::fromUtf8("%s (NIP %s) - plik na żądanie organu podatkowego"), ACompany.ShortName,
                          CompanyNipText(ACompany))),
      FRepository(ARepository), FCompany(ACompany), FUserName(AAccess.UserName), FAccess(AAccess),
      FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  // Checked before any control is built, so a missing repository never leaves a half-built window.
  if (!FRepository) throw EArgumentNilException(QString::fromUtf8("Plik JPK_MAG wymaga repozytorium magazynu."));
  setObjectName(QStringLiteral("frmStockJpkMag"));
  FStockInventories = std::make_unique<TStockInventoryRepository>(FRepository);
  FWarehouses = FRepository->GetWarehouses(FCompany.Id, true);
  // FLoading stays true while the controls are built and filled, so the change signals they fire
  // do not start LoadDocuments early.
  FLoading = true;
  BuildChoices();
  BuildCommands();
  BuildTabs();
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // SaveFile calls through this pointer. It starts as the dialog-and-QSaveFile writer defined
  // below.
  FFileSaver = &TfrmStockJpkMag::DefaultSaveFile;
  // The subject fields must already exist here, so this runs after BuildTabs, which creates the
  // subject tab.
  LoadSubject(FCompany, ATaxOfficeCode);
  UpdateVersionControls();
  FLoading = false;
  resize(TAppFont::Px(this, 1100), TAppFont::Px(this, 600));
  TAppScale::ScaleForm(this);
  // The one load of construction, run after FLoading is cleared. Execute may run a second one once
  // invoices or counts are set.
  LoadDocuments();
}

TfrmStockJpkMag::~TfrmStockJpkMag() = default;

void TfrmStockJpkMag::Execute(TProductRepository* ARepository, const TCompany& ACompany,
                              const TStockJpkMagInvoiceFunc& AInvoices, const QString& ATaxOfficeCode,
                              const QString& AUserName, const TStockJpkMagCountsPtr& ACounts,
                              const TProductAccess& AAccess) {
  TAppSetup::Initialize();
  // An invalid QDate makes the constructor use the current date.
  TfrmStockJpkMag form(nullptr, ARepository, ACompany, QDate(), ATaxOfficeCode, AAccess);
  // Replaces the user name the constructor took from AAccess. SaveCountTimes passes this name on
  // when saving.
  form.SetUserName(AUserName);
  // The constructor has already loaded without invoices and counts, so a reload is needed only
  // when one of them is given.
  if (AInvoices || ACounts) {
    form.SetInvoices(AInvoices);
    form.SetCounts(ACounts);
    form.LoadDocuments();
  }
  TAppModal::Execute(form);
}

QWidget* TfrmStockJpkMag::InitialControl() { return FWarehouse; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockJpkMag::BuildChoices() {
  TAppLayoutGroup* first = TAppDateRangeFilter::AddPanel(Body());
  first->setObjectName(QStringLiteral("grpFilter"));
  first->SetWrapItems(true);
  // Entry 0 is the main warehouse, and entry i stands for FWarehouses[i - 1]. WarehouseId, Data
  // and SelectWarehouse all rely on this mapping.
  QStringList warehouses{MainWarehouseName};
  for (const TWarehouse& warehouse : FWarehouses) warehouses << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(first, QStringLiteral("Magazyn:"), warehouses, 240);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  FWarehouse->setCurrentIndex(0);
  // The range starts on the last month, counted from FToday.
  FDates = new TAppDateRangeFilter(this, first, QStringLiteral("Okres:"), drpLastMonth, {}, FToday);

  TAppLayoutGroup* second = AddPanel(Body(), ldHorizontal);
  second->setObjectName(QStringLiteral("grpVersion"));
  second->SetWrapItems(true);
  FVersion = AddCombo(second, QStringLiteral("Struktura:"),
                      {JpkMagVersionCaption(jmv1), JpkMagVersionCaption(jmv2)}, 230);
  FVersion->setObjectName(QStringLiteral("cbVersion"));
  // Index 0 is jmv1 and index 1 is jmv2, matching VersionValue. The start value follows the
  // version in force on FToday.
  FVersion->setCurrentIndex(JpkMagVersionForDate(FToday) == jmv2 ? 1 : 0);
  FPurpose = AddCombo(second, QString::fromUtf8("Cel złożenia:"),
                      {QString::fromUtf8("1 - złożenie JPK po raz pierwszy")}, 240);
  FPurpose->setObjectName(QStringLiteral("cbPurpose"));
  FPurpose->setCurrentIndex(0);
  FPurpose->setToolTip(QString::fromUtf8("Struktura JPK_MAG dopuszcza tylko cel 1 (złożenie po raz pierwszy)."));
  QStringList methods;
  // Data turns index i into JpkMagMethodOf(i + 1), so the order of this list fixes which method
  // each entry yields.
  for (const TStockJpkMagMethod method : {jmmQuantityValue, jmmQuantity, jmmValue, jmmCostAtPurchase})
    methods << JpkMagMethodText(method);
  FMethod = AddCombo(second, QStringLiteral("Metoda ewidencji:"), methods, 260);
  FMethod->setObjectName(QStringLiteral("cbMethod"));
  FMethod->setCurrentIndex(0);
  FMethod->setToolTip(
      QString::fromUtf8("Element Metoda struktury JPK_MAG (2) - art. 17 ust. 2 ustawy o rachunkowości."));

  connect(FWarehouse, &QComboBox::currentIndexChanged, this, [this] { LoadDocuments(); });
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] { LoadDocuments(); });
  // The controls are switched before the reload so that they match the version the new data is
  // read for.
  connect(FVersion, &QComboBox::currentIndexChanged, this, [this] {
    UpdateVersionControls();
    LoadDocuments();
  });
}

void TfrmStockJpkMag::BuildCommands() {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QString::fromUtf8("Odśwież"), aiRefresh, {},
                             [this] { LoadDocuments(); });
  FCheckButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnCheck"), QString::fromUtf8("Sprawdź"), aiVerify,
                                            {}, [this] { CheckFile(); });
  FSaveButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnSaveFile"), QStringLiteral("Zapisz plik..."),
                                           aiSave, {}, [this] { SaveFile(); });
  FSearch = new TAppGridSearch(this, row, {}, 200);
  FSummary = AddSummaryLabel(row);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  FSummary->SetDesignSize(QSize(460, 21)); // the rest of the row at the designed width
}

void TfrmStockJpkMag::BuildTabs() {
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);

  TAppLayoutGroup* documents = AddGroup(FTabs, QStringLiteral("Dokumenty"), ldVertical);
  documents->setObjectName(QStringLiteral("tabDocuments"));
  AddGrid(documents, FView, 280)->setObjectName(QStringLiteral("grdDocuments"));
  FView->setObjectName(QStringLiteral("tvDocuments"));
  DocumentColumns().Build(FView);
  // Documents are shown grouped by section, and FillDocuments expands every group after filling.
  FView->GroupBy(FView->ColumnAtPosition(dcSection));

  TAppLayoutGroup* counts = AddGroup(FTabs, QStringLiteral("Inwentaryzacje"), ldHorizontal);
  counts->setObjectName(QStringLiteral("tabInventories"));
  AddGrid(counts, FInventoriesView, 280)->setObjectName(QStringLiteral("grdInventories"));
  FInventoriesView->setObjectName(QStringLiteral("tvInventories"));
  CountColumns().Build(FInventoriesView);
  TAppLayoutGroup* times = AddPanel(counts, ldVertical);
  times->setObjectName(QStringLiteral("grpCountTimes"));
  times->SetAlignHorz(ahRight); // the grid takes the rest of the width
  FCountStart = TfrmStockInventory::AddCountTimeEdit(this, times, QString::fromUtf8("Początek spisu:"));
  FCountStart->setObjectName(QStringLiteral("edCountStart"));
  FCountEnd = TfrmStockInventory::AddCountTimeEdit(this, times, QStringLiteral("Koniec spisu:"));
  FCountEnd->setObjectName(QStringLiteral("edCountEnd"));
  FSaveTimesButton = AddButton(times, QStringLiteral("Zapisz godziny spisu"), aiSave, [this] { SaveCountTimes(); }, 0);
  FSaveTimesButton->setObjectName(QStringLiteral("btnSaveTimes"));
  // While a load runs, FillInventories refreshes the editors itself, so the signals fired by
  // refilling the grid are ignored.
  connect(FInventoriesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateCountTimeEditors();
  });

  TAppLayoutGroup* subject = AddGroup(FTabs, QStringLiteral("Podmiot"), ldVertical);
  subject->setObjectName(QStringLiteral("tabSubject"));
  BuildSubject(subject);

  // FillIssues and CheckFile address this tab by the index tabIssues, so it must stay at the
  // position that index stands for.
  FIssuesTab = AddGroup(FTabs, QStringLiteral("Uwagi"), ldVertical);
  FIssuesTab->setObjectName(QStringLiteral("tabIssues"));
  AddGrid(FIssuesTab, FIssuesView, 280)->setObjectName(QStringLiteral("grdIssues"));
  FIssuesView->setObjectName(QStringLiteral("tvIssues"));
  AddRemarkColumns(FIssuesView, 80);
  // The kind keeps its 80 pixels; the text takes the rest.
  FIssuesView->ColumnAtPosition(0)->SetAutoWidthSizable(false);

  // One search box filters all three grids.
  for (TAppGridView* view : {FView, FInventoriesView, FIssuesView}) FSearch->AddView(view);
}

void TfrmStockJpkMag::BuildSubject(TAppLayoutGroup* ATab) {
  // Rows with a field of the full width stretch it; the region row wraps on a narrow window.
  auto row = [&](const char* AName) {
    TAppLayoutGroup* group = AddPanel(ATab, ldHorizontal);
    group->setObjectName(QString::fromLatin1(AName));
    return group;
  };
  auto text = [&](TAppLayoutGroup* ARow, const char* AName, const QString& ACaption, int AMaxLength, int AWidth) {
    QLineEdit* edit = AddText(ARow, ACaption, AMaxLength, AWidth);
    edit->setObjectName(QString::fromLatin1(AName));
    return edit;
  };
  TAppLayoutGroup* firm = row("grpFirm");
  FNip = text(firm, "edNip", QStringLiteral("NIP:"), 10, 110);
  FFullName = text(firm, "edFullName", QString::fromUtf8("Pełna nazwa:"), 240, 0);
  FRegon = text(firm, "edRegon", QStringLiteral("REGON:"), 14, 120);
  // NIP, full name and REGON come only from the company, through LoadSubject, and cannot be edited
  // here.
  for (QLineEdit* edit : {FNip, FFullName, FRegon}) SetControlEnabled(edit, false);

  TAppLayoutGroup* office = row("grpOffice");
  // The list comes from the jmv2 office table for either version. SetSubject adds any code it does
  // not find.
  FTaxOffice = AddSearchCombo(office, QString::fromUtf8("Urząd skarbowy:"),
                              TStockJpkMagSchemas::TaxOfficeItems(TStockJpkMagSchemas::TaxOffices(jmv2)), 460);
  FTaxOffice->setObjectName(QStringLiteral("cbTaxOffice"));

  TAppLayoutGroup* region = row("grpRegion");
  region->SetWrapItems(true);
  FCountry = text(region, "edCountry", QStringLiteral("Kraj:"), 2, 50);
  FProvince = text(region, "edProvince", QString::fromUtf8("Województwo:"), 36, 180);
  FDistrict = text(region, "edDistrict", QStringLiteral("Powiat:"), 36, 180);
  FCommune = text(region, "edCommune", QStringLiteral("Gmina:"), 36, 180);

  TAppLayoutGroup* street = row("grpStreet");
  FStreet = text(street, "edStreet", QStringLiteral("Ulica:"), 65, 0);
  FHouse = text(street, "edHouse", QStringLiteral("Nr domu:"), 9, 70);
  FFlat = text(street, "edFlat", QStringLiteral("Nr lokalu:"), 10, 70);

  TAppLayoutGroup* city = row("grpCity");
  FPostCode = text(city, "edPostCode", QStringLiteral("Kod pocztowy:"), 8, 80);
  FCity = text(city, "edCity", QString::fromUtf8("Miejscowość:"), 56, 0);
  FPostOffice = text(city, "edPostOffice", QStringLiteral("Poczta:"), 56, 180);
  FPostOffice->setToolTip(QString::fromUtf8("Poczta - tylko w strukturze JPK_MAG (1); pusta - miejscowość."));
}

void TfrmStockJpkMag::UpdateVersionControls() {
  // The method exists only in structure 2 and the post office only in structure 1, so each is
  // enabled just for its own version.
  const bool second = VersionValue() == jmv2;
  SetControlEnabled(FMethod, second);
  SetControlEnabled(FPostOffice, !second);
}

// ---------------------------------------------------------------------------------------------------------
// Properties

int TfrmStockJpkMag::Version() const { return FVersion->currentIndex(); }

// Setting the index fires currentIndexChanged, which switches the controls and reloads. An index
// equal to the current one fires nothing.
void TfrmStockJpkMag::SetVersion(int AIndex) { FVersion->setCurrentIndex(AIndex); }

TStockJpkMagVersion TfrmStockJpkMag::VersionValue() const { return FVersion->currentIndex() == 1 ? jmv2 : jmv1; }

int32_t TfrmStockJpkMag::WarehouseId() const {
  // Example: index 2 gives FWarehouses[1].Id. Index 0 (the main warehouse), -1 or a stale index
  // gives 0.
  const int index = FWarehouse->currentIndex();
  if (index <= 0 || index - 1 >= FWarehouses.size()) return 0;
  return FWarehouses[index - 1].Id;
}

void TfrmStockJpkMag::SetCounts(TStockJpkMagCountsPtr ACounts) {
  // Only the editors are refreshed. The counts reach the grid at the next LoadDocuments.
  FCounts = std::move(ACounts);
  UpdateCountTimeEditors();
}

void TfrmStockJpkMag::LoadSubject(const TCompany& ACompany, const QString& ATaxOfficeCode) {
  TStockJpkMagSubject subject = TStockJpkMagBuilder::SubjectOf(ACompany);
  subject.TaxOfficeCode = ATaxOfficeCode.trimmed();
  SetSubject(subject);
}

TStockJpkMagSubject TfrmStockJpkMag::Subject() const {
  TStockJpkMagSubject s;
  // Only the digits of the NIP are kept.
  s.Nip = DigitsOnly(FNip->text());
  s.FullName = FFullName->text().trimmed();
  s.Regon = FRegon->text().trimmed();
  // With no office selected, the code is taken from an empty text.
  s.TaxOfficeCode = TStockJpkMagSchemas::TaxOfficeCode(FTaxOffice->currentIndex() >= 0 ? FTaxOffice->currentText()
                                                                                      : QString());
  s.CountryCode = FCountry->text().trimmed().toUpper();
  // An empty country falls back to PL, as SetSubject also does when showing it.
  if (s.CountryCode.isEmpty()) s.CountryCode = QStringLiteral("PL");
  s.Province = FProvince->text().trimmed();
  s.District = FDistrict->text().trimmed();
  s.Commune = FCommune->text().trimmed();
  s.Street = FStreet->text().trimmed();
  s.HouseNumber = FHouse->text().trimmed();
  s.FlatNumber = FFlat->text().trimmed();
  s.PostCode = FPostCode->text().trimmed();
  s.City = FCity->text().trimmed();
  s.PostOffice = FPostOffice->text().trimmed();
  return s;
}

void TfrmStockJpkMag::SetSubject(const TStockJpkMagSubject& ASubject) {
  FNip->setText(ASubject.Nip);
  FFullName->setText(ASubject.FullName);
  FRegon->setText(ASubject.Regon);
  const QString office = TStockJpkMagSchemas::TaxOfficeText(ASubject.TaxOfficeCode);
  // When no office text is known for the code, the selection is cleared.
  if (office.isEmpty()) {
    FTaxOffice->setCurrentIndex(-1);
  } else {
    // A code that is not in the list is kept as an entry of its own, so that it is not lost.
    if (FTaxOffice->findText(office) < 0) FTaxOffice->addItem(office);
    FTaxOffice->setCurrentIndex(FTaxOffice->findText(office));
  }
  FCountry->setText(ASubject.CountryCode.trimmed().isEmpty() ? QStringLiteral("PL") : ASubject.CountryCode);
  FProvince->setText(ASubject.Province);
  FDistrict->setText(ASubject.District);
  FCommune->setText(ASubject.Commune);
  FStreet->setText(ASubject.Street);
  FHouse->setText(ASubject.HouseNumber);
  FFlat->setText(ASubject.FlatNumber);
  FPostCode->setText(ASubject.PostCode);
  FCity->setText(ASubject.City);
  FPostOffice->setText(ASubject.PostOffice);
}

void TfrmStockJpkMag::SelectWarehouse(int32_t AWarehouseId) {
  int index = 0;
  // Id 0 selects the main-warehouse entry. An id not in FWarehouses leaves the selection as it is.
  // A changed index reloads through the combo's signal.
  if (AWarehouseId != 0) {
    const int position = IndexOfWarehouse(FWarehouses, AWarehouseId);
    if (position < 0) return;
    index = position + 1;
  }
  FWarehouse->setCurrentIndex(index);
}

void TfrmStockJpkMag::SetPeriod(const QDate& AFrom, const QDate& ATo) {
  {
    // The blocker keeps the range change from starting a load of its own, so exactly one load
    // follows, even when the range did not change.
    const QSignalBlocker blocker(FDates);
    FDates->SetRange(TAppDateRange::Make(AFrom, ATo));
  }
  LoadDocuments();
}

// FClock, when set, replaces the system time as the file's creation time.
QDateTime TfrmStockJpkMag::Now() const { return FClock ? FClock() : QDateTime::currentDateTime(); }

// ---------------------------------------------------------------------------------------------------------
// Loading

void TfrmStockJpkMag::LoadDocuments() {
  // Guards against reentry. A load requested while another runs, or while the window is being
  // built, is dropped, not queued.
  if (FLoading) return;
  FLoading = true;
  ++FLoadCount;
  FLoadIssues.clear();
  // Any checked XML is discarded, so after every reload the file must pass CheckFile again before
  // SaveFile can write it.
  FXml.clear();
  const TAppDateRange range = FDates->Range();
  const TStockJpkMagVersion version = VersionValue();
  try {
    // A failing load leaves an empty list and an error issue instead of raising, so the window
    // still opens and shows the reason.
    FDocuments = LoadJpkMagDocuments(FRepository, FCompany.Id, WarehouseId(), range.DateFrom, range.DateTo, version,
                                     FInvoices, FLoadIssues);
  } catch (const std::exception& E) {
    FDocuments.clear();
    AddJpkMagError(FLoadIssues, QString::fromUtf8("Nie wczytano dokumentów magazynu: ") + ExceptionText(E));
  }
  FPeriodInventories.clear();
  FFileInventories.clear();
  // Inventories are read only for versions with an INW section. FFileInventories is the part of
  // the period's counts that goes into the file, and the builder adds issues for the rest.
  if (JpkMagHasInventorySection(version)) {
    try {
      FPeriodInventories = LoadJpkMagCounts(FRepository, FCompany.Id, WarehouseId(), range.DateFrom, range.DateTo,
                                            FCounts.get());
      FFileInventories = TStockJpkMagBuilder::FileCounts(FPeriodInventories, version, FLoadIssues);
    } catch (const std::exception& E) {
      FPeriodInventories.clear();
      FFileInventories.clear();
      AddJpkMagError(FLoadIssues,
                     QString::fromUtf8("Nie wczytano inwentaryzacji i spisów z natury (sekcja INW): ") + ExceptionText(E));
    }
  }
  FillDocuments();
  FillInventories();
  // Issues from a previous CheckFile are replaced by those of this load.
  FIssues = FLoadIssues;
  FillIssues();
  ShowSummary(version);
  FLoading = false;
}

void TfrmStockJpkMag::FillDocuments() {
  std::vector<TDocumentRow> rows;
  rows.reserve(FDocuments.size());
  int position = 0;
  // Rows point at elements of FDocuments, which stays unchanged until the next load.
  for (const TStockJpkMagDocument& document : FDocuments) rows.push_back({++position, &document});
  DocumentColumns().Fill(FView, rows);
  FView->expandAll();
}

void TfrmStockJpkMag::FillInventories() {
  const qint64 focused = FocusedGridKey(FInventoriesView, icKey);
  CountColumns().Fill(FInventoriesView, FPeriodInventories);
  // Keeps the previously focused count when its key is still present. Otherwise it focuses the
  // first count of the period.
  if (!(focused != 0 && LocateGridKey(FInventoriesView, focused, icKey)) && !FPeriodInventories.isEmpty())
    LocateGridKey(FInventoriesView, FPeriodInventories.first().Key(), icKey);
  UpdateCountTimeEditors();
}

void TfrmStockJpkMag::FillIssues() {
  FillRemarkRows(FIssuesView, JpkMagIssueKinds(FIssues), JpkMagIssueTexts(FIssues));
  // For example, three issues give the caption "Uwagi (3)", and none gives the bare "Uwagi".
  const QString caption = FIssues.isEmpty() ? QStringLiteral("Uwagi") : Format(QStringLiteral("Uwagi (%d)"), int(FIssues.size()));
  // When Tabs() is null, only the group caption is set.
  if (QTabWidget* tabs = FTabs->Tabs()) tabs->setTabText(tabIssues, caption);
  FIssuesTab->SetCaption(caption);
}

void TfrmStockJpkMag::ShowSummary(const TStockJpkMagVersion AVersion) {
  const TAppDateRange range = FDates->Range();
  // A range without limits is shown as all dates.
  const QString period = range.IsAll() ? QStringLiteral("wszystkie daty") : range.Text();
  QString text;
  if (!FDocuments.isEmpty()) {
    int lines = 0;
    for (const TStockJpkMagDocument& document : FDocuments) lines += int(document.Lines.size());
    text = Format(QString::fromUtf8("Dokumentów: %d, pozycji: %d, wartość: %s zł (%s, %s)."), int(FDocuments.size()),
                  lines, AmountOf(ValueOf(FDocuments)), JpkMagVersionText(AVersion), period);
  } else {
    text = Format(QString::fromUtf8("Brak dokumentów magazynu w okresie (%s)."), period);
  }
  if (!FPeriodInventories.isEmpty()) {
    text += Format(QStringLiteral(" Inwentaryzacji: %d, w pliku: %d"), int(FPeriodInventories.size()),
                   int(FFileInventories.size()));
    // Counts going into the file without their times are tallied, for example 2 of 3, and the
    // summary warns that the file will not be made.
    const auto lacking = std::count_if(FFileInventories.begin(), FFileInventories.end(),
                                       [](const TStockJpkMagCount& ACount) { return !ACount.HasTimes(); });
    if (lacking > 0) text += Format(QStringLiteral(", bez godzin spisu: %d (plik nie powstanie)"), int(lacking));
    text += QStringLiteral(".");
  }
  FSummary->SetText(text);
  FSummary->setToolTip(text);
}

// ---------------------------------------------------------------------------------------------------------
// Count times

bool TfrmStockJpkMag::FocusedCount(TStockJpkMagCount& ACount) const {
  const qint64 key = FocusedGridKey(FInventoriesView, icKey);
  // Key 0 means no row is focused. Otherwise the count is looked up by key in FPeriodInventories
  // and copied out.
  if (key == 0) return false;
  for (const TStockJpkMagCount& count : FPeriodInventories)
    if (count.Key() == key) {
      ACount = count;
      return true;
    }
  return false;
}

bool TfrmStockJpkMag::CanChangeTimes(const TStockJpkMagCount& ACount) const {
  // Counts from the stock inventory table can always be changed here. Other counts only when a
  // counts provider is set and allows it.
  if (ACount.Source == jcsInventory) return true;
  return FCounts && FCounts->CanSaveCountTimes(ACount);
}

void TfrmStockJpkMag::UpdateCountTimeEditors() {
  TStockJpkMagCount count;
  const bool focused = FocusedCount(count);
  TfrmStockInventory::SetCountTime(FCountStart, focused ? count.CountStart : QDateTime());
  TfrmStockInventory::SetCountTime(FCountEnd, focused ? count.CountEnd : QDateTime());
  // The editors are filled from the focused count, or left empty when there is none. They are
  // enabled only with stock-adding rights and a changeable count.
  const bool enabled = focused && CanAddStock(FAccess) && CanChangeTimes(count);
  for (QWidget* control : std::initializer_list<QWidget*>{FCountStart, FCountEnd, FSaveTimesButton})
    SetControlEnabled(control, enabled);
}

bool TfrmStockJpkMag::LocateCount(int32_t AKey) {
  // Key 0 is never searched. The editors are refreshed whether or not the row was found.
  const bool found = AKey != 0 && LocateGridKey(FInventoriesView, AKey, icKey);
  UpdateCountTimeEditors();
  return found;
}

// Inventories are located by their positive id.
bool TfrmStockJpkMag::SelectInventory(int32_t AId) { return AId > 0 && LocateCount(AId); }

// Program counts are located by the negated id. A non-positive id returns false without moving the
// focus.
bool TfrmStockJpkMag::SelectProgramCount(int32_t AId) { return AId > 0 && LocateCount(-AId); }

bool TfrmStockJpkMag::SaveCountTimes() {
  TStockJpkMagCount count;
  // These checks repeat what UpdateCountTimeEditors enforces on the controls, because the method
  // can also be called directly.
  if (!FocusedCount(count)) {
    SetStatus(QString::fromUtf8("Zaznacz inwentaryzację albo spis z natury na liście."), true);
    return false;
  }
  if (!CanAddStock(FAccess)) {
    SetStatus(QString::fromUtf8("Godziny spisu zapisuje użytkownik z prawem dodawania dokumentów magazynu."), true);
    return false;
  }
  if (!CanChangeTimes(count)) {
    SetStatus(Format(QString::fromUtf8("Godzin spisu %s nie można zmienić w tym programie."), count.Number), true);
    return false;
  }
  count.CountStart = TfrmStockInventory::CountTime(FCountStart);
  count.CountEnd = TfrmStockInventory::CountTime(FCountEnd);
  // Only the id, the version and the two times are filled in. This sheet goes to the time
  // validation and, for table inventories, to the save.
  TStockInventory sheet;
  sheet.Id = count.Id;
  sheet.Version = count.Version;
  sheet.CountStart = count.CountStart;
  sheet.CountEnd = count.CountEnd;
  if (const QString error = ValidateStockInventoryCountTimes(sheet); !error.isEmpty()) {
    SetStatus(error, true);
    return false;
  }
  try {
    // A program count reaches this line only when CanChangeTimes found FCounts set, so FCounts is
    // not null here.
    if (count.Source == jcsProgram)
      FCounts->SaveCountTimes(count, FUserName);
    else
      FStockInventories->SaveCountTimes(sheet, FUserName);
  } catch (...) {
    QString message;
    // Exceptions of unknown types are rethrown. The known ones become a status message.
    if (!IsKnownError(std::current_exception(), message)) throw;
    SetStatus(message, true);
    return false;
  }
  // The reload rebuilds the grid, so the saved count is focused again by its key.
  LoadDocuments();
  LocateCount(count.Key());
  SetStatus(Format(QString::fromUtf8("Zapisano początek i koniec spisu: %s."), count.Caption()), false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The file

TStockJpkMagData TfrmStockJpkMag::Data() const {
  TStockJpkMagData data;
  data.Version = VersionValue();
  data.CreatedAt = Now();
  const TAppDateRange range = FDates->Range();
  data.DateFrom = range.DateFrom;
  data.DateTo = range.DateTo;
  data.Subject = Subject();
  const int index = FWarehouse->currentIndex();
  // Same mapping as WarehouseId. Without a real warehouse, only the main-warehouse caption is set
  // and the code stays empty.
  if (index <= 0 || index - 1 >= FWarehouses.size()) {
    data.Warehouse = MainWarehouseName;
  } else {
    const TWarehouse& warehouse = FWarehouses[index - 1];
    data.Warehouse = WarehouseCaption(warehouse);
    data.WarehouseCode = warehouse.Code;
  }
  // Index i gives JpkMagMethodOf(i + 1). An empty selection (-1) is raised to 1, the first method.
  data.Method = JpkMagMethodOf(std::max(1, FMethod->currentIndex() + 1));
  data.Documents = FDocuments;
  // Only the counts chosen for the file go in, not every count of the period.
  data.Inventories = FFileInventories;
  return data;
}

QString TfrmStockJpkMag::OutsideFileText() const {
  // For example, 5 counts in the period and 3 in the file give 2. When none are left out, the text
  // is empty.
  const int outside = int(FPeriodInventories.size() - FFileInventories.size());
  if (outside <= 0) return QString();
  return Format(QString::fromUtf8(" Inwentaryzacji poza plikiem: %d (zakładka „Uwagi”)."), outside);
}

bool TfrmStockJpkMag::CheckFile() {
  // Reloads first, so the check sees current data and any earlier FXml is cleared.
  LoadDocuments();
  const TStockJpkMagData data = Data();
  FIssues = FLoadIssues;
  // The issues are rebuilt from the load issues, the builder checks and the form-version check.
  FIssues += TStockJpkMagBuilder::Check(data);
  const TFormVersionCheck form = TStockJpkMagSchemas::CheckVersion(data.CreatedAt.date());
  if (!form.IsCurrent()) AddJpkMagError(FIssues, form.Message());
  // The XML is built and validated only when no errors have been found so far.
  if (!JpkMagHasErrors(FIssues)) {
    try {
      const QString xml = TStockJpkMagBuilder::BuildXml(data);
      bool unavailable = false;
      const QStringList errors = TStockJpkMagSchemas::Validate(xml, data.Version, FSchemaRoot, &unavailable);
      const QString versionText = JpkMagVersionText(data.Version);
      // A check that could not run is no pass: the file was not checked, not found nonconforming.
      for (const QString& error : errors)
        AddJpkMagError(FIssues, Format(unavailable ? QString::fromUtf8("Sprawdzenie pliku ze schematem %s jest niedostępne: %s")
                                                   : QString::fromUtf8("Niezgodność ze schematem %s: %s"),
                                       versionText, error));
      // An unavailable check without messages still gets one issue naming the schema file, so it
      // is never taken for a pass.
      if (unavailable && errors.isEmpty())
        AddJpkMagError(FIssues, Format(QString::fromUtf8("Sprawdzenie pliku ze schematem %s jest niedostępne: %s"),
                                       versionText, JpkMagSchemaFileName(data.Version)));
      // FXml is kept only after a clean, completed schema check. It is the text SaveFile writes.
      if (!unavailable && errors.isEmpty()) FXml = xml;
    } catch (const EStockJpkMagError& E) {
      AddJpkMagError(FIssues, E.Message());
    }
  }
  FillIssues();
  if (!FXml.isEmpty()) {
    const QString outside = OutsideFileText();
    SetStatus(Format(QString::fromUtf8("Plik zgodny ze schematem %s %s (dokumentów: %d, wartość: %s zł)."),
                     JpkMagVersionText(data.Version), QStringLiteral("1-0"), int(data.Documents.size()),
                     AmountOf(ValueOf(data.Documents))) +
                  outside,
              false);
    // A clean file with counts left out still opens the issues tab to show which ones.
    if (!outside.isEmpty()) FTabs->SetTabIndex(tabIssues);
    return true;
  }
  // Any failure opens the issues tab and reports the error count.
  FTabs->SetTabIndex(tabIssues);
  SetStatus(Format(QString::fromUtf8("Plik nie powstał - błędów: %d (zakładka „Uwagi”)."), JpkMagErrorCount(FIssues)),
            true);
  return false;
}

bool TfrmStockJpkMag::SaveFile() {
  // CheckFile reloads and sets FXml. Without a pass, nothing is written.
  if (!CheckFile()) return false;
  // Data is built again for the file name and the status text.
  const TStockJpkMagData data = Data();
  QString path;
  // A null saver is treated as nothing to write.
  if (!FFileSaver) return false;
  bool written = false;
  try {
    // Any std::exception from the saver becomes a status message. A false result from the saver,
    // such as a cancelled dialog, returns false without a message.
    written = FFileSaver(TStockJpkMagBuilder::FileName(data), FXml, path);
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie zapisano pliku: ") + ExceptionText(E), true);
    return false;
  }
  if (!written) return false;
  SetStatus(Format(QStringLiteral("Zapisano plik %s (%s, dokumentów: %d)."), path, JpkMagVersionText(data.Version),
                   int(data.Documents.size())) +
                OutsideFileText(),
            false);
  return true;
}

bool TfrmStockJpkMag::DefaultSaveFile(const QString& AFileName, const QString& AXml, QString& APath) {
  // APath stays empty unless the file is written.
  APath.clear();
  const QString chosen = TAppFileSave::Execute(TAppFileSave::Request(
      QStringLiteral("Zapisz plik JPK_MAG"), AFileName, QStringLiteral("xml"), QStringLiteral("Pliki XML (*.xml)|*.xml")));
  // A cancelled dialog returns false with no error.
  if (chosen.isEmpty()) return false;
  const QByteArray bytes = AXml.toUtf8();
  // QSaveFile writes to a temporary file and replaces the target only on commit. A failed or short
  // write leaves any existing file untouched and raises EInOutError.
  QSaveFile file(chosen);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EInOutError(Format(QString::fromUtf8("Nie można zapisać pliku \"%s\": %s"), chosen, file.errorString()));
  APath = chosen;
  return true;
}
