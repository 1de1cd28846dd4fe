/*
 * Shows the turnover report in a dialog with date, warehouse and group filters, a goods grid and a
 * per-kind grid. The constructor loads warehouses, builds the controls under FLoading and then
 * loads the report once. Later filter changes reload unless FLoading is set. LoadReport turns the
 * controls into a filter, TStockTurnover::Load produces the report, and ShowReport stores it in
 * FReport and fills both grids and the summary. Printing and CSV saving work on that stored
 * FReport through the replaceable FPrintProc and FFileNameFunc callbacks.
 */
#include "stock_ui/uStockTurnoverForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uStockPrints.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"

#include <QFileDialog>
#include <QPushButton>
#include <QSaveFile>

namespace {

// Warehouse combo positions: 0 is every warehouse and 1 is the main one. From 2 on come
// FWarehouses in order, as Filter maps them.
constexpr int KAllWarehouses = 0;
constexpr int KMainWarehouse = 1;

}  // namespace

// An invalid AToday falls back to the current date, which also seeds the date range.
TfrmStockTurnover::TfrmStockTurnover(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                     const QDate& AToday)
    : TAppCodeForm(AOwner, QStringLiteral("Obroty towarów"), CompanyLine(ACompany)), FRepository(ARepository),
      FCompany(ACompany), FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  // Checked before the warehouses are read from it below.
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Raport obrotów wymaga repozytorium kartoteki."));
  setObjectName(QStringLiteral("frmStockTurnover"));
  FWarehouses = FRepository->GetWarehouses(FCompany.Id, true);
  // FLoading stays set while controls are built, so no change handler triggers a load. The single
  // load happens at the end.
  FLoading = true;
  BuildCommands();
  BuildFilters();
  BuildGrids();
  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // Defaults that can be replaced, so printing and file choice can run without dialogs.
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  FFileNameFunc = [this](QString& AFileName) { return AskFileName(AFileName); };
  FLoading = false;
  SetStatus(QString(), false);
  // Sizes are given in font-relative units and then scaled for the display.
  resize(TAppFont::Px(this, 1180), TAppFont::Px(this, 620));
  TAppScale::ScaleForm(this);
  LoadReport();
}

TfrmStockTurnover::~TfrmStockTurnover() = default;

// Passing an invalid date makes the form use today's date.
void TfrmStockTurnover::Execute(TProductRepository* ARepository, const TCompany& ACompany) {
  TAppSetup::Initialize();
  TfrmStockTurnover form(nullptr, ARepository, ACompany, QDate());
  TAppModal::Execute(form);
}

QWidget* TfrmStockTurnover::InitialControl() { return FView; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockTurnover::BuildCommands() {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnPrint"), QStringLiteral("Drukuj"), aiPrint, {},
                             [this] { PrintReport(); });
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnSaveCsv"), QStringLiteral("Zapisz CSV..."), aiSave, {},
                             [this] { SaveCsv(); });
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QStringLiteral("Odśwież"), aiRefresh, {},
                             [this] { LoadReport(); });
}

void TfrmStockTurnover::BuildFilters() {
  TAppLayoutGroup* row = TAppDateRangeFilter::AddPanel(Body());
  row->SetWrapItems(true);
  FDates = new TAppDateRangeFilter(this, row, QStringLiteral("Okres:"), drpThisMonth, {}, FToday);
  // The entry order must match KAllWarehouses, KMainWarehouse and the index − 2 mapping in Filter.
  QStringList warehouses{QStringLiteral("Wszystkie (bez przesunięć MM)"), MainWarehouseName};
  for (const TWarehouse& warehouse : FWarehouses) warehouses << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(row, QStringLiteral("Magazyn:"), warehouses, 230);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  FWarehouse->setCurrentIndex(KAllWarehouses);
  // Without warehouses the combo is hidden and stays on every warehouse.
  SetControlVisible(FWarehouse, !FWarehouses.isEmpty());
  // Index 0 means no group filter. Filter only reads the text for later entries.
  QStringList groups{QStringLiteral("Wszystkie grupy")};
  groups << FRepository->GetGroups(FCompany.Id);
  FGroup = AddCombo(row, QStringLiteral("Grupa:"), groups, 200);
  FGroup->setObjectName(QStringLiteral("cbGroup"));
  FGroup->setCurrentIndex(0);
  // Every filter change reloads the whole report from the repository.
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] {
    if (!FLoading) LoadReport();
  });
  for (TAppComboBox* combo : {FWarehouse, FGroup})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!FLoading) LoadReport();
    });
}

void TfrmStockTurnover::BuildGrids() {
  TAppLayoutGroup* tabs = AddGroup(Body(), QString(), ldTabbed);
  tabs->setObjectName(QStringLiteral("grpTabs"));
  tabs->SetAlignVert(avClient);
  TAppLayoutGroup* goodsTab = AddGroup(tabs, QStringLiteral("Towary"), ldVertical);
  goodsTab->setObjectName(QStringLiteral("tabGoods"));
  TAppLayoutGroup* kindsTab = AddGroup(tabs, QStringLiteral("Rodzaje dokumentów"), ldVertical);
  kindsTab->setObjectName(QStringLiteral("tabKinds"));

  AddGrid(goodsTab, FView, 320)->setObjectName(QStringLiteral("grdGoods"));
  FView->setObjectName(QStringLiteral("tvGoods"));
  using TRow = TStockTurnoverRow;
  using TCell = TAppGridCell;
  // Capture-free lambdas convert to the function pointer, and each column's writer keeps its own
  // pointer.
  const auto quantity = [](const QString& ACaption, int AWidth, Currency (*AGet)(const TRow&)) {
    return TAppGridColumns<TRow>::TEntry{.Caption = ACaption, .Type = gvCurrency, .Width = AWidth,
                                         .Format = QStringLiteral(",0.####"),
                                         .Write = [AGet](const TRow& R, TCell& C) { C.Money(AGet(R)); }};
  };
  const auto value = [](const QString& ACaption, Currency (*AGet)(const TRow&)) {
    return TAppGridColumns<TRow>::TEntry{.Caption = ACaption, .Type = gvCurrency, .Width = 90,
                                         .Format = QStringLiteral(",0.00"),
                                         .Write = [AGet](const TRow& R, TCell& C) { C.Money(AGet(R)); }};
  };
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TRow& R, TCell& C) { C.Integer(R.ProductId); }})
      .Add(colCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Code); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Name); }})
      .Add(colGroup, {.Caption = QStringLiteral("Grupa"), .Width = 100,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.Group); }})
      .Add(colUnit, {.Caption = QStringLiteral("J.m."), .Width = 45,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.UnitName); }})
      .Add(colOpeningQuantity, quantity(QStringLiteral("Stan pocz."), 90, [](const TRow& R) { return R.OpeningQuantity; }))
      .Add(colOpeningValue, value(QStringLiteral("Wartość pocz."), [](const TRow& R) { return R.OpeningValue; }))
      .Add(colIncomeQuantity, quantity(QStringLiteral("Przychód"), 90, [](const TRow& R) { return R.IncomeQuantity; }))
      .Add(colIncomeValue, value(QStringLiteral("Wartość przychodu"), [](const TRow& R) { return R.IncomeValue; }))
      .Add(colOutcomeQuantity, quantity(QStringLiteral("Rozchód"), 90, [](const TRow& R) { return R.OutcomeQuantity; }))
      .Add(colOutcomeValue, value(QStringLiteral("Wartość rozchodu"), [](const TRow& R) { return R.OutcomeValue; }))
      .Add(colClosingQuantity, quantity(QStringLiteral("Stan końc."), 90, [](const TRow& R) { return R.ClosingQuantity(); }))
      .Add(colClosingValue, value(QStringLiteral("Wartość końc."), [](const TRow& R) { return R.ClosingValue(); }));
  // One column per kind from colFirstKind, in KindOrder, matching the CSV's kind columns.
  int position = colFirstKind;
  for (const TStockDocumentKind kind : TStockTurnover::KindOrder)
    FColumns->Add(position++, {.Caption = StockDocumentKindCode(kind), .Type = gvCurrency, .Width = 65,
                               .Format = QStringLiteral(",0.####"),
                               .Write = [kind](const TRow& R, TCell& C) {
                                 const Currency quantity = R.KindQuantities[static_cast<size_t>(kind)];
                                 // Zero shows as an empty cell so only kinds with movement stand
                                 // out.
                                 if (quantity.IsZero()) C.Empty();
                                 else C.Money(quantity);
                               }});
  FColumns->Build(FView);
  // Hints and visibility are set after Build, because the columns exist only then.
  position = colFirstKind;
  for (const TStockDocumentKind kind : TStockTurnover::KindOrder) {
    TAppGridColumn* column = FView->ColumnAtPosition(position++);
    column->SetHeaderHint(StockDocumentKindText(kind) + QStringLiteral(" - ilość ze znakiem (+ przychód, - rozchód)"));
    // Without warehouses the transfer column is hidden and also removed from the column
    // customisation.
    if (kind == sdkTransfer && FWarehouses.isEmpty()) {
      column->SetVisible(false);
      column->SetVisibleForCustomization(false);
    }
  }

  AddGrid(kindsTab, FKindsView, 320)->setObjectName(QStringLiteral("grdKinds"));
  FKindsView->setObjectName(QStringLiteral("tvKinds"));
  using TKind = TStockTurnoverKind;
  FKindColumns = std::make_unique<TAppGridColumns<TKind>>();
  (*FKindColumns)
      .Add(kcKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 260,
                    .Write = [](const TKind& K, TCell& C) {
                      C.Text(StockDocumentKindCode(K.Kind) + QStringLiteral(" - ") + StockDocumentKindText(K.Kind));
                    }})
      .Add(kcDocuments, {.Caption = QStringLiteral("Dokumentów"), .Type = gvInteger, .Width = 90,
                         .Write = [](const TKind& K, TCell& C) { C.Integer(K.DocumentCount); }})
      .Add(kcIncome, {.Caption = QStringLiteral("Przychód (zł)"), .Type = gvCurrency, .Width = 120,
                      .Format = QStringLiteral(",0.00"),
                      .Write = [](const TKind& K, TCell& C) { C.Money(K.IncomeValue); }})
      .Add(kcOutcome, {.Caption = QStringLiteral("Rozchód (zł)"), .Type = gvCurrency, .Width = 120,
                       .Format = QStringLiteral(",0.00"),
                       .Write = [](const TKind& K, TCell& C) { C.Money(K.OutcomeValue); }});
  FKindColumns->Build(FKindsView);
}

// ---------------------------------------------------------------------------------------------------------
// Report

TStockTurnoverFilter TfrmStockTurnover::Filter() const {
  // Maps the combo index to the filter's warehouse id. 0 gives −1 (every warehouse), 1 gives 0
  // (main), and n ≥ 2 gives FWarehouses[n − 2].Id. Example: index 3 gives FWarehouses[1].Id. An
  // index past the list also gives −1.
  const TAppDateRange range = FDates->Range();
  const int index = FWarehouse->currentIndex();
  int32_t warehouseId = -1;
  if (index == KMainWarehouse)
    warehouseId = 0;
  else if (index > KMainWarehouse && index - 2 < FWarehouses.size())
    warehouseId = FWarehouses[index - 2].Id;
  const QString group = FGroup->currentIndex() > 0 ? FGroup->currentText() : QString();
  return TStockTurnoverFilter::Make(range.DateFrom, range.DateTo, warehouseId, group);
}

void TfrmStockTurnover::LoadReport() {
  // Counts every load, including those triggered by filter changes.
  ++FLoadCount;
  ShowReport(TStockTurnover::Load(*FRepository, FCompany.Id, Filter()));
}

void TfrmStockTurnover::ShowReport(const TStockTurnoverReport& AReport) {
  // Printing and CSV use this stored report, so they show what is on screen even if the filters
  // changed without a reload.
  FReport = AReport;
  FColumns->Fill(FView, FReport.Rows);
  FKindColumns->Fill(FKindsView, FReport.Kinds);
  const QString period = FReport.Filter.PeriodText();
  const QString text =
      FReport.Rows.isEmpty()
          ? Format(QStringLiteral("Brak towarów ze stanem albo ruchem (%s)."), period)
          : Format(QStringLiteral("Towarów: %d (%s). Wartość: na początek %s, przychody %s, rozchody %s, na koniec %s."),
                   static_cast<int>(FReport.Rows.size()), period, MoneyText(FReport.OpeningValue()),
                   MoneyText(FReport.IncomeValue()), MoneyText(FReport.OutcomeValue()), MoneyText(FReport.ClosingValue()));
  FSummary->SetText(text);
}

// Suppresses the range's Changed handler, so the new period loads exactly once.
void TfrmStockTurnover::SetPeriod(const QDate& ADateFrom, const QDate& ADateTo) {
  FLoading = true;
  FDates->SetRange(TAppDateRange::Make(ADateFrom, ADateTo));
  FLoading = false;
  LoadReport();
}

QString TfrmStockTurnover::SummaryText() const { return FSummary->text(); }

bool TfrmStockTurnover::PrintReport() {
  if (!FPrintProc) return false;
  // An empty warehouse text means every warehouse. Otherwise the combo caption is passed on.
  const QString warehouse = FWarehouse->currentIndex() == KAllWarehouses ? QString() : FWarehouse->currentText();
  FPrintProc(TStockPrints::Turnover(FCompany, FReport, warehouse));
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// CSV

bool TfrmStockTurnover::AskFileName(QString& AFileName) {
  QFileDialog dialog(this, QStringLiteral("Zapisz obroty towarów"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Plik CSV (*.csv)"));
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.selectFile(QStringLiteral("Obroty towarów.csv"));
  // A cancelled dialog or an empty selection returns false and leaves AFileName unchanged.
  if (TAppModal::Execute(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  AFileName = dialog.selectedFiles().constFirst();
  return true;
}

void TfrmStockTurnover::WriteCsv(const QString& AFileName, const TStockTurnoverReport& AReport) {
  QSaveFile file(AFileName);
  // Three prefix bytes are written before the UTF-8 text of the CSV.
  const QByteArray data = QByteArrayLiteral("\xEF\xBB\xBF") + TStockTurnover::Csv(AReport).toUtf8();
  // QSaveFile replaces the target only on a successful commit, so a failed or short write leaves
  // any existing file intact and raises EInOutError.
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    throw EInOutError(Format(QStringLiteral("Nie można zapisać pliku \"%s\"."), AFileName));
}

bool TfrmStockTurnover::SaveCsv() {
  QString fileName;
  // A missing callback, a cancel or an empty name ends without a status message.
  if (!FFileNameFunc || !FFileNameFunc(fileName) || fileName.isEmpty()) return false;
  try {
    WriteCsv(fileName, FReport);
  } catch (const Exception& AError) {
    SetStatus(QStringLiteral("Nie zapisano pliku: ") + AError.Message(), true);
    return false;
  }
  SetStatus(QStringLiteral("Zapisano plik ") + fileName + u'.', false);
  return true;
}
