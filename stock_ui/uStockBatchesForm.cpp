/*
 * Shows the firm's stock batches as a filtered grid with a summary line and prints the rows in the
 * order shown. The constructor reads the warehouses and builds the filters and the grid while
 * FLoading is set, then loads once. LoadBatches reads every batch of the chosen warehouse into
 * FAll. ShowBatches filters FAll into FItems by the "Pokaż:" mode, day and days, builds grid rows
 * that point into FItems, and totals values. The row number (position in FItems plus one) is the
 * only link from a grid record back to its batch, which VisibleBatches uses for printing.
 */
#include "stock_ui/uStockBatchesForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uStockPrints.h"
#include "stock_ui/uStockWindows.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppGridTreeModel.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"

#include <QPushButton>

namespace {

// Positions of the fixed entries at the top of the "Magazyn:" list; the firm's warehouses follow
// from index 2.
constexpr int KAllWarehouses = 0;
constexpr int KMainWarehouse = 1;

const QString KExpired = QStringLiteral("po terminie");
const QString KExpiring = QStringLiteral("kończy się");
const QString KValid = QStringLiteral("ważna");

// Empty for a batch without an expiry date. Otherwise expired, or expiring when at most ADays days
// are left (30 by default), else valid. ShowBatches keeps the same order of checks with pointers
// to these strings.
QString StateOf(const TStockBatch& ABatch, const QDate& ADay, int ADays) {
  if (!ABatch.Expiry.isValid()) return QString();
  if (ABatch.IsExpired(ADay)) return KExpired;
  return ABatch.DaysLeft(ADay) <= ADays ? KExpiring : KValid;
}

// The "Pokaż:" modes by index. sbsMarked wants a batch number or an expiry date. The two expiry
// modes skip batches without an expiry date. Any other index passes every batch.
bool VisibleOn(const TStockBatch& ABatch, TStockBatchShow AShow, const QDate& ADay, int ADays) {
  switch (AShow) {
  case sbsMarked: return !ABatch.Batch.isEmpty() || ABatch.Expiry.isValid();
  case sbsExpired: return ABatch.Expiry.isValid() && ABatch.IsExpired(ADay);
  case sbsExpiring:
    return ABatch.Expiry.isValid() && !ABatch.IsExpired(ADay) && ABatch.DaysLeft(ADay) <= ADays;
  default: return true;
  }
}

// The state text of batches without an expiry date; a row keeps a pointer to it, so it must
// outlive the grid.
const QString KNone;

}  // namespace

TfrmStockBatches::TfrmStockBatches(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                   const QDate& AToday)
    : TAppCodeForm(AOwner, QStringLiteral("Partie towarów"), CompanyLine(ACompany)), FRepository(ARepository),
      FCompany(ACompany), FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  // The repository is used for the warehouses and the batches before anything else, so it is
  // checked first.
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Raport partii wymaga repozytorium kartoteki."));
  setObjectName(QStringLiteral("frmStockBatches"));
  FUsesWarehouses = FRepository->UsesWarehouses(FCompany.Id);
  FWarehouses = FRepository->GetWarehouses(FCompany.Id, true);
  // Set while the controls are built and given their first values, so their change signals do not
  // filter or load before the grid exists.
  FLoading = true;
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnPrint"), QStringLiteral("Drukuj"), aiPrint, {},
                             [this] { PrintBatches(); });
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QStringLiteral("Odśwież"), aiRefresh, {},
                             [this] { LoadBatches(); });
  BuildFilters();
  BuildGrid();
  FSummary = AddSummaryLabel(Body());
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // The default printer opens the report preview; PrintBatches returns false when this is empty.
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  FLoading = false;
  SetStatus(QString(), false);
  resize(TAppFont::Px(this, 1180), TAppFont::Px(this, 600));
  TAppScale::ScaleForm(this);
  // The only read at construction; later reads come from "Odśwież" or a change of warehouse.
  LoadBatches();
}

TfrmStockBatches::~TfrmStockBatches() = default;

void TfrmStockBatches::Execute(TProductRepository* ARepository, const TCompany& ACompany) {
  TAppSetup::Initialize();
  // An invalid date makes the constructor use the current date as the filter day.
  TfrmStockBatches form(nullptr, ARepository, ACompany, QDate());
  TAppModal::Execute(form);
}

QWidget* TfrmStockBatches::Create(TStockWindows& AWindows) {
  return new TfrmStockBatches(nullptr, AWindows.Products(), AWindows.Company(), AWindows.Today());
}

QWidget* TfrmStockBatches::InitialControl() { return FView; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockBatches::BuildFilters() {
  TAppLayoutGroup* row = AddPanel(Body(), ldHorizontal);
  row->setObjectName(QStringLiteral("grpFilters"));
  row->SetWrapItems(true);
  // Entry order must match TStockBatchShow, since the current index is cast to it. The starting
  // value sbsAll is the first entry.
  FShow = AddCombo(row, QStringLiteral("Pokaż:"),
                   {QStringLiteral("Wszystkie partie"), QStringLiteral("Z numerem albo datą ważności"),
                    QStringLiteral("Po terminie ważności"), QStringLiteral("Kończy się ważność")},
                   230);
  FShow->setObjectName(QStringLiteral("cbShow"));
  FShow->setCurrentIndex(sbsAll);
  // The count of days for the "Kończy się ważność" mode, 0 to 60, 30 at start.
  FDays = AddNumber(row, QStringLiteral("Dni:"), 0, 60);
  FDays->setObjectName(QStringLiteral("edDays"));
  FDays->SetValue(Currency::FromInt(30));
  FDays->setToolTip(QStringLiteral("Kończy się ważność - partie z datą ważności w ciągu tylu dni od dnia filtra"));
  FDate = AddDate(row, QStringLiteral("Na dzień:"));
  FDate->setObjectName(QStringLiteral("edDate"));
  FDate->SetDate(FToday);
  // Index 0 is every warehouse, 1 the main warehouse, then each of FWarehouses in order;
  // WarehouseFilter decodes this layout.
  QStringList warehouses{QStringLiteral("Wszystkie magazyny"), MainWarehouseName};
  for (const TWarehouse& warehouse : FWarehouses) warehouses << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(row, QStringLiteral("Magazyn:"), warehouses, 230);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  FWarehouse->setCurrentIndex(KAllWarehouses);
  // Without warehouses the list stays on "Wszystkie magazyny", so every batch is read.
  SetControlVisible(FWarehouse, FUsesWarehouses);
  FGridSearch = new TAppGridSearch(this, row, {}, 200);
  for (TAppLayoutItem* item : row->Items()) item->SetAlignVert(avCenter);

  // Mode, days and day only refilter the batches already read.
  connect(FShow, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) ShowBatches();
  });
  connect(FDays, &TAppNumberEdit::ValueChanged, this, [this] {
    if (!FLoading) ShowBatches();
  });
  connect(FDate, &TAppDateEdit::DateChanged, this, [this] {
    if (!FLoading) ShowBatches();
  });
  // The warehouse is passed to the repository, so a change reads the batches again.
  connect(FWarehouse, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) LoadBatches();
  });
}

void TfrmStockBatches::BuildGrid() {
  AddGrid(Body(), FView, 320)->setObjectName(QStringLiteral("grdBatches"));
  FView->setObjectName(QStringLiteral("tvBatches"));
  using TRow = TStockBatchRow;
  using TCell = TAppGridCell;
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colNumber, {.Caption = QStringLiteral("Nr"), .Kind = gckKey,
                       .Write = [](const TRow& R, TCell& C) { C.Integer(R.Number); }})
      .Add(colCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Batch->Code); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Batch->Name); }})
      .Add(colGroup, {.Caption = QStringLiteral("Grupa"), .Width = 110,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.Batch->Group); }})
      .Add(colWarehouse, {.Caption = QStringLiteral("Magazyn"), .Width = 130,
                          .Write = [](const TRow& R, TCell& C) {
                            // Warehouse id 0 is the main warehouse, shown by the common name
                            // rather than the batch's own text.
                            C.Text(R.Batch->WarehouseId == 0 ? MainWarehouseName : R.Batch->WarehouseName);
                          }})
      .Add(colBatch, {.Caption = QStringLiteral("Partia"), .Width = 110,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.Batch->Batch); }})
      .Add(colExpiry, {.Caption = QStringLiteral("Ważna do"), .Width = 85, .Kind = gckDate,
                       .Write = [](const TRow& R, TCell& C) { C.DateTime(R.Expiry); }})
      .Add(colDaysLeft, {.Caption = QStringLiteral("Dni do końca"), .Type = gvInteger, .Width = 80,
                         .Write = [](const TRow& R, TCell& C) {
                           // A batch without an expiry date leaves "Dni do końca" blank instead of
                           // showing the number DaysLeft gives.
                           if (R.Batch->Expiry.isValid()) C.Integer(R.DaysLeft);
                           else C.Empty();
                         }})
      .Add(colState, {.Caption = QStringLiteral("Stan ważności"), .Width = 100,
                      .Write = [](const TRow& R, TCell& C) { C.Text(*R.State); }})
      .Add(colReceipt, {.Caption = QStringLiteral("Przyjęcie"), .Width = 110,
                        .Write = [](const TRow& R, TCell& C) {
                          // A batch with no source line has no receipt document and is labelled as
                          // stock from before FIFO.
                          C.Text(R.Batch->SourceLineId == 0 ? QStringLiteral("stan sprzed FIFO") : R.Batch->DocumentNumber);
                        }})
      .Add(colDate, {.Caption = QStringLiteral("Dzień przyjęcia"), .Width = 90, .Kind = gckDate,
                     .Write = [](const TRow& R, TCell& C) { C.DateTime(R.Received); }})
      .Add(colQuantity, {.Caption = QStringLiteral("Ilość"), .Type = gvCurrency, .Width = 80,
                         .Format = QStringLiteral(",0.####"),
                         .Write = [](const TRow& R, TCell& C) { C.Money(R.Batch->Quantity); }})
      .Add(colUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Batch->UnitName); }})
      .Add(colPrice, {.Caption = QStringLiteral("Cena"), .Type = gvCurrency, .Width = 90,
                      .Format = QStringLiteral(",0.00##"),
                      .Write = [](const TRow& R, TCell& C) { C.Money(R.Batch->Price); }})
      .Add(colValue, {.Caption = QStringLiteral("Wartość"), .Type = gvCurrency, .Width = 100,
                      .Format = QStringLiteral(",0.00"),
                      .Write = [](const TRow& R, TCell& C) { C.Money(R.Batch->Value()); }});
  FColumns->Build(FView);
  // Hidden and kept out of the column customizer, so the user cannot show it again.
  if (!FUsesWarehouses) {
    TAppGridColumn* warehouse = FView->ColumnAtPosition(colWarehouse);
    warehouse->SetVisible(false);
    warehouse->SetVisibleForCustomization(false);
  }
  FGridSearch->AddView(FView);
}

// ---------------------------------------------------------------------------------------------------------
// Filters

QDate TfrmStockBatches::FilterDay() const { return FDate->Date().isValid() ? FDate->Date() : QDate::currentDate(); }

// For example, 12.7 typed in "Dni:" gives 12.
int TfrmStockBatches::Days() const {
  // Truncated towards zero to whole days.
  return static_cast<int>(FDays->Value().ToInt(rndTowardZero));
}

// Index 1 gives 0, the main warehouse's id. Index 3 gives FWarehouses[1].Id. Index 0, or an index
// past the list, gives -1.
int32_t TfrmStockBatches::WarehouseFilter() const {
  const int index = FWarehouse->currentIndex();
  if (index == KMainWarehouse) return 0;
  if (index > KMainWarehouse && index - 2 < FWarehouses.size()) return FWarehouses[index - 2].Id;
  return -1;
}

// Uses the same filter day and days as the grid.
QString TfrmStockBatches::StateText(const TStockBatch& ABatch) const { return StateOf(ABatch, FilterDay(), Days()); }

bool TfrmStockBatches::BatchVisible(const TStockBatch& ABatch) const {
  return VisibleOn(ABatch, static_cast<TStockBatchShow>(FShow->currentIndex()), FilterDay(), Days());
}

// Both values change under FLoading so their signals are ignored and the grid is refiltered once,
// not twice.
void TfrmStockBatches::SetFilter(TStockBatchShow AShow, int ADays) {
  FLoading = true;
  FDays->SetValue(Currency::FromInt(ADays));
  FShow->setCurrentIndex(AShow);
  FLoading = false;
  ShowBatches();
}

// ---------------------------------------------------------------------------------------------------------
// Reading and showing

void TfrmStockBatches::LoadBatches() {
  // FAll is replaced whole; ShowBatches rebuilds FItems and the rows from it.
  FAll = FRepository->GetBatches(FCompany.Id, 0, WarehouseFilter());
  ShowBatches();
}

void TfrmStockBatches::ShowBatches() {
  // Read once so every row and the summary use the same day and days.
  const QDate day = FilterDay();
  const int days = Days();
  const auto show = static_cast<TStockBatchShow>(FShow->currentIndex());
  if (show == sbsAll) {
    // Every batch passes: the list is shared, not copied.
    FItems = FAll;
  } else {
    // The filter keeps the order of FAll, so numbers follow that order.
    FItems.clear();
    FItems.reserve(FAll.size());
    for (const TStockBatch& batch : FAll)
      if (VisibleOn(batch, show, day, days)) FItems.append(batch);
  }

  std::vector<TStockBatchRow> rows;
  rows.reserve(static_cast<size_t>(FItems.size()));
  int expired = 0;
  Currency value, expiredValue;
  for (qsizetype i = 0; i < FItems.size(); ++i) {
    // Read through a const reference so the shared list is not detached; each row keeps a pointer
    // to this element, valid while FItems is unchanged.
    const TStockBatch& batch = std::as_const(FItems)[i];
    const QString* state = !batch.Expiry.isValid()      ? &KNone
                           : batch.IsExpired(day)         ? &KExpired
                           : batch.DaysLeft(day) <= days ? &KExpiring
                                                          : &KValid;
    // Number i+1 is the key VisibleBatches maps back to FItems. Expiry and receipt day go to the
    // grid as start-of-day date-times from the cache.
    rows.push_back({&batch, static_cast<int>(i) + 1, batch.DaysLeft(day), state, Midnight(batch.Expiry),
                    Midnight(batch.Date)});
    const Currency batchValue = batch.Value();
    // Every shown batch adds to the total; only expired batches with an expiry date add to the
    // second sum.
    value = StoredAdd(value, batchValue);
    if (batch.Expiry.isValid() && batch.IsExpired(day)) {
      ++expired;
      expiredValue = StoredAdd(expiredValue, batchValue);
    }
  }
  FColumns->Fill(FView, rows);

  QString text;
  if (FItems.isEmpty()) {
    text = QStringLiteral("Brak partii dla wybranych filtrów.");
  } else {
    // For example, three batches worth 10, 20 and 5, one of them expired, add " Po terminie
    // ważności: 1 (wartość …)." after the count and 35 total.
    text = Format(QStringLiteral("Partii: %d, wartość: %s."), static_cast<int>(FItems.size()), MoneyText(value));
    if (expired > 0)
      text += Format(QStringLiteral(" Po terminie ważności: %d (wartość %s)."), expired, MoneyText(expiredValue));
  }
  FSummary->SetText(text);
  // Repeated as the tooltip so a long summary can be read in full.
  FSummary->setToolTip(text);
}

// An invalid date gives an invalid date-time. Each day's start is computed once and reused across
// refreshes.
QDateTime TfrmStockBatches::Midnight(const QDate& ADay) {
  if (!ADay.isValid()) return QDateTime();
  auto found = FMidnights.constFind(ADay);
  if (found == FMidnights.cend()) found = FMidnights.insert(ADay, ADay.startOfDay());
  return *found;
}

QString TfrmStockBatches::SummaryText() const { return FSummary->text(); }

// ---------------------------------------------------------------------------------------------------------
// Printing

TStockBatches TfrmStockBatches::VisibleBatches() const {
  // Flushed so the record order reflects the current sort and search before it is read.
  FView->Model()->Flush();
  TStockBatches result;
  for (const int record : FView->Model()->RecordOrder()) {
    const int number = GridValue(FView, record, colNumber).toInt();
    // The Nr column holds the 1-based position in FItems; a value outside 1..size is skipped.
    // Batches come out in the order the grid shows them.
    if (number >= 1 && number <= FItems.size()) result.append(FItems[number - 1]);
  }
  return result;
}

// Built from the chosen entries, e.g. "Kończy się ważność (w ciągu 30 dni), Wszystkie…" omitted
// when every warehouse is chosen, then the search text in quotes.
QString TfrmStockBatches::FilterText() const {
  QString text = FShow->currentText();
  if (FShow->currentIndex() == sbsExpiring) text += Format(QStringLiteral(" (w ciągu %d dni)"), Days());
  if (FWarehouse->currentIndex() != KAllWarehouses) text += QStringLiteral(", ") + FWarehouse->currentText();
  const QString search = FGridSearch->Text();
  if (!search.isEmpty()) text += QStringLiteral(", szukaj: „") + search + QStringLiteral("”");
  return text;
}

bool TfrmStockBatches::PrintBatches() {
  if (!FPrintProc) return false;
  // Prints only the batches the grid shows now, with the filter day and filter description.
  FPrintProc(TStockPrints::Batches(FCompany, VisibleBatches(), FilterDay(), FilterText()));
  return true;
}
