/*
 * Builds the WMS report tables from locations, reconcile items, stock and moves that were already
 * loaded, and turns a finished table into a print document or CSV text. Each TWmsReports table
 * builder sets a title, columns with relative widths, one text row per input record and a one-line
 * summary in Notes. ExpiryItems filters and orders stock first, and ExpiryTable then only formats
 * the result. All quantities pass through ReportQuantityText, so printed and CSV numbers read the
 * same.
 */
#include "wms_ui/uWmsReports.h"

#include "firms/uCompany.h"
#include "stock_ui/uStockTurnover.h"
#include "wms_ui/uWmsUi.h"

#include <algorithm>

namespace {

// Shown instead of a location code when a move's from or to location id is 0.
const QString MoveOutside = QStringLiteral("(poza)");

// Zero or negative quantities give an empty cell, so only quantities needing action show: a
// put-away of 0 is blank, one of 3 reads "3".
QString PositiveQuantityText(Currency AValue) {
  return AValue > Currency() ? ReportQuantityText(AValue) : QString();
}

// A location counts as occupied as soon as it holds one product, whatever its quantity.
int CountOccupied(const TWmsLocations& ALocations) {
  return static_cast<int>(std::count_if(ALocations.cbegin(), ALocations.cend(),
                                        [](const TWmsLocation& ALocation) { return ALocation.ProductCount > 0; }));
}

} // namespace

QString ReportQuantityText(Currency AQuantity) { return TStockTurnover::CsvNumber(AQuantity); }

QString CsvField(const QString& AText) {
  static const QString Special = QStringLiteral(";\"\r\n");
  // Most fields contain none of the special characters and are returned as they are.
  if (std::none_of(AText.cbegin(), AText.cend(), [](QChar AChar) { return Special.contains(AChar); }))
    return AText;
  QString Text = AText;
  // Quotes are doubled before the field is wrapped, so a"b;c becomes "a""b;c" and a reader does
  // not end the field at the inner quote.
  Text.replace(u'"', QStringLiteral("\"\""));
  return u'"' + Text + u'"';
}

// ---- TWmsReportTable ----

void TWmsReportTable::AddColumn(const QString& ACaption, double AWidth, TPrintAlign AAlign) {
  // Columns keep the order of the calls, and every row passed to AddRow must list its cells in
  // that same order.
  Columns.append(TWmsReportColumn{ACaption, AWidth, AAlign});
}

// The cell count is not checked against the columns.
void TWmsReportTable::AddRow(const QStringList& ACells) { Rows.append(ACells); }

TPrintDocument TWmsReportTable::ToPrintDocument(const TCompany& ACompany, const QString& AWarehouseName,
                                                const QDate& ADate) const {
  // The firm line and the date text are built once and used in both the subtitle and the header
  // pairs.
  const QString firm = WmsFirmLine(ACompany);
  const QString date = PrintDateText(ADate);
  TPrintDocument document =
      TPrintDocument::Make(Title, QStringLiteral("%1 - %2, %3").arg(firm, AWarehouseName, date), true);
  TPrintSection section = TPrintSection::Make(Title);
  section.AddPair(QStringLiteral("Firma"), firm);
  section.AddPair(QStringLiteral("Magazyn"), AWarehouseName);
  section.AddPair(QStringLiteral("Na dzień"), date);
  // The narrow right-aligned ordinal column goes before the table's own columns, so each printed
  // row gets one extra leading cell.
  section.AddColumn(QStringLiteral("Lp."), 4, paRight);
  for (const TWmsReportColumn& column : Columns) section.AddColumn(column.Caption, column.Width, column.Align);
  section.Rows.reserve(Rows.size());
  // Ordinals start at 1 and follow row order.
  int ordinal = 0;
  for (const QStringList& row : Rows) {
    QStringList cells;
    cells.reserve(row.size() + 1);
    cells << QString::number(++ordinal) << row;
    section.AddRow(cells);
  }
  // With no rows the table's own summary is dropped and "Brak pozycji." is printed instead.
  section.Notes = Rows.isEmpty() ? QStringLiteral("Brak pozycji.") : Notes;
  document.AddSection(section);
  return document;
}

QString TWmsReportTable::ToCsv() const {
  static const QString LineEnd = QStringLiteral("\r\n");
  QString text;
  // Fields are separated by ";" only between them, so a line has no trailing separator; every
  // line, the last included, ends with CR LF.
  const auto appendLine = [&text](const QStringList& AFields) {
    for (qsizetype i = 0; i < AFields.size(); ++i) {
      if (i > 0) text += u';';
      text += CsvField(AFields.at(i));
    }
    text += LineEnd;
  };
  // The caption line holds only the table's columns, with no ordinal, so CSV captions match the
  // row cells one to one.
  QStringList captions;
  captions.reserve(Columns.size());
  for (const TWmsReportColumn& column : Columns) captions << column.Caption;
  appendLine(captions);
  for (const QStringList& row : Rows) appendLine(row);
  return text;
}

// ---- TWmsExpiryItem ----

QString TWmsExpiryItem::StateText() const {
  // A batch expiring today has DaysLeft 0, which is not negative, so it reads "kończy się".
  return Expired() ? QStringLiteral("po terminie") : QStringLiteral("kończy się");
}

// ---- TWmsReports ----

TWmsExpiryItems TWmsReports::ExpiryItems(const TWmsStockItems& AStock, const QDate& AToday, int ADays) {
  // Example: on 1 June with ADays 30 the limit is 1 July; a batch expiring 1 July is kept with 30
  // days left, and one from 25 May with -7.
  const QDate limit = AToday.addDays(ADays);
  TWmsExpiryItems items;
  for (const TWmsStockItem& stock : AStock) {
    const QDate expiry = NormalizeExpiry(stock.Expiry);
    // Stock without a valid expiry after NormalizeExpiry never appears in the expiry report.
    if (!expiry.isValid() || expiry > limit) continue;
    items.append(TWmsExpiryItem{stock, static_cast<int>(AToday.daysTo(expiry))});
  }
  // The stable sort keeps input order for items with equal days left and location codes that match
  // ignoring case.
  std::stable_sort(items.begin(), items.end(), [](const TWmsExpiryItem& A, const TWmsExpiryItem& B) {
    if (A.DaysLeft != B.DaysLeft) return A.DaysLeft < B.DaysLeft;
    return QString::compare(A.Stock.LocationCode, B.Stock.LocationCode, Qt::CaseInsensitive) < 0;
  });
  return items;
}

TWmsLocations TWmsReports::EmptyLocations(const TWmsLocations& ALocations) {
  TWmsLocations empty;
  for (const TWmsLocation& location : ALocations)
    if (location.ProductCount == 0 && location.Quantity.IsZero()) empty.append(location);
  return empty;
}

int TWmsReports::CountExpired(const TWmsExpiryItems& AItems) {
  return static_cast<int>(
      std::count_if(AItems.cbegin(), AItems.cend(), [](const TWmsExpiryItem& AItem) { return AItem.Expired(); }));
}

QString TWmsReports::LocationStateText(const TWmsLocation& ALocation) {
  const QString state = WmsLocationStateText(ALocation);
  return state.isEmpty() ? QStringLiteral("aktywna") : state;
}

TWmsReportTable TWmsReports::OccupancyTable(const TWmsLocations& ALocations) {
  TWmsReportTable table;
  table.Title = QStringLiteral("Zajętość lokalizacji");
  table.AddColumn(QStringLiteral("Adres"), 14, paLeft);
  table.AddColumn(QStringLiteral("Strefa"), 14, paLeft);
  table.AddColumn(QStringLiteral("Towarów"), 8, paRight);
  table.AddColumn(QStringLiteral("Ilość"), 10, paRight);
  table.AddColumn(QStringLiteral("Stan lokalizacji"), 18, paLeft);
  table.Rows.reserve(ALocations.size());
  // One row per location in input order, including locations with no products.
  for (const TWmsLocation& location : ALocations)
    table.AddRow({location.Code, location.ZoneName, QString::number(location.ProductCount),
                  ReportQuantityText(location.Quantity), LocationStateText(location)});
  // The empty figure in the notes is the total from CountWmsLocations minus the locations that
  // hold a product.
  const int all = CountWmsLocations(ALocations);
  const int occupied = CountOccupied(ALocations);
  table.Notes = QStringLiteral("Lokalizacji: %1, zajętych: %2, pustych: %3.").arg(all).arg(occupied).arg(all - occupied);
  return table;
}

TWmsReportTable TWmsReports::EmptyLocationsTable(const TWmsLocations& ALocations) {
  TWmsReportTable table;
  table.Title = QStringLiteral("Puste lokalizacje");
  table.AddColumn(QStringLiteral("Adres"), 16, paLeft);
  table.AddColumn(QStringLiteral("Strefa"), 16, paLeft);
  table.AddColumn(QStringLiteral("Kod kreskowy"), 16, paLeft);
  table.AddColumn(QStringLiteral("Stan lokalizacji"), 20, paLeft);
  // Only the locations that EmptyLocations keeps are listed and counted.
  const TWmsLocations empty = EmptyLocations(ALocations);
  for (const TWmsLocation& location : empty)
    table.AddRow({location.Code, location.ZoneName, WmsLocationScanCode(location), LocationStateText(location)});
  table.Notes = QStringLiteral("Pustych lokalizacji: %1.").arg(CountWmsLocations(empty));
  return table;
}

TWmsReportTable TWmsReports::UnlocatedTable(const TWmsReconcileItems& AItems) {
  TWmsReportTable table;
  table.Title = QStringLiteral("Towary bez lokalizacji (uzgodnienie ze stanem)");
  table.AddColumn(QStringLiteral("Kod"), 12, paLeft);
  table.AddColumn(QStringLiteral("Nazwa"), 30, paLeft);
  table.AddColumn(QStringLiteral("Partia"), 14, paLeft);
  table.AddColumn(QStringLiteral("Stan"), 9, paRight);
  table.AddColumn(QStringLiteral("W lokalizacjach"), 10, paRight);
  table.AddColumn(QStringLiteral("Do rozlokowania"), 10, paRight);
  table.AddColumn(QStringLiteral("Do zebrania"), 10, paRight);
  table.AddColumn(QStringLiteral("J.m."), 6, paLeft);
  int toPutAway = 0;
  int toTakeOut = 0;
  table.Rows.reserve(AItems.size());
  for (const TWmsReconcileItem& item : AItems) {
    const Currency putAway = ReconcileToPutAway(item);
    const Currency takeOut = ReconcileToTakeOut(item);
    // These counters count items, not quantities, for the summary note.
    if (putAway > Currency()) ++toPutAway;
    if (takeOut > Currency()) ++toTakeOut;
    // The batch cell is filled only for products that track batches, and the two action cells stay
    // empty unless positive.
    table.AddRow({item.ProductCode, item.ProductName,
                  item.TrackBatches ? BatchText(item.Batch, item.Expiry) : QString(),
                  ReportQuantityText(item.BookQuantity), ReportQuantityText(item.LocatedQuantity),
                  PositiveQuantityText(putAway), PositiveQuantityText(takeOut), item.UnitName});
  }
  table.Notes = QStringLiteral("Do rozlokowania: %1 pozycji, do zebrania: %2 (wydania spoza WMS albo różnice do "
                               "wyjaśnienia).")
                    .arg(toPutAway)
                    .arg(toTakeOut);
  return table;
}

TWmsReportTable TWmsReports::ExpiryTable(const TWmsExpiryItems& AItems, int ADays) {
  TWmsReportTable table;
  // ADays only names the window in the title; the items are expected to be filtered by ExpiryItems
  // with the same value.
  table.Title = QStringLiteral("Partie po terminie i kończące się w ciągu %1 dni").arg(ADays);
  table.AddColumn(QStringLiteral("Lokalizacja"), 12, paLeft);
  table.AddColumn(QStringLiteral("Kod"), 12, paLeft);
  table.AddColumn(QStringLiteral("Nazwa"), 28, paLeft);
  table.AddColumn(QStringLiteral("Partia"), 12, paLeft);
  table.AddColumn(QStringLiteral("Ważna do"), 10, paLeft);
  table.AddColumn(QStringLiteral("Dni"), 6, paRight);
  table.AddColumn(QStringLiteral("Ilość"), 9, paRight);
  table.AddColumn(QStringLiteral("J.m."), 6, paLeft);
  table.AddColumn(QStringLiteral("Stan"), 10, paLeft);
  table.Rows.reserve(AItems.size());
  for (const TWmsExpiryItem& item : AItems)
    table.AddRow({item.Stock.LocationCode, item.Stock.ProductCode, item.Stock.ProductName, item.Stock.Batch,
                  PrintDateText(item.Stock.Expiry), QString::number(item.DaysLeft),
                  ReportQuantityText(item.Stock.Quantity), item.Stock.UnitName, item.StateText()});
  // The batch count is the item count itself, and the expired count is the items with negative
  // days left.
  table.Notes = QStringLiteral("Partii: %1, w tym po terminie: %2.").arg(AItems.size()).arg(CountExpired(AItems));
  return table;
}

TWmsReportTable TWmsReports::MovesTable(const TWmsMoves& AMoves) {
  TWmsReportTable table;
  table.Title = QStringLiteral("Historia ruchów WMS");
  table.AddColumn(QStringLiteral("Data"), 13, paLeft);
  table.AddColumn(QStringLiteral("Rodzaj"), 13, paLeft);
  table.AddColumn(QStringLiteral("Kod"), 10, paLeft);
  table.AddColumn(QStringLiteral("Nazwa"), 22, paLeft);
  table.AddColumn(QStringLiteral("Partia"), 10, paLeft);
  table.AddColumn(QStringLiteral("Ilość"), 8, paRight);
  table.AddColumn(QStringLiteral("J.m."), 5, paLeft);
  table.AddColumn(QStringLiteral("Z lokalizacji"), 9, paLeft);
  table.AddColumn(QStringLiteral("Do lokalizacji"), 9, paLeft);
  table.AddColumn(QStringLiteral("Dokument"), 10, paLeft);
  table.AddColumn(QStringLiteral("Użytkownik"), 12, paLeft);
  table.Rows.reserve(AMoves.size());
  // A move end with location id 0 prints as MoveOutside instead of its code.
  for (const TWmsMove& move : AMoves)
    table.AddRow({PrintDateTimeText(move.Date), MoveKindText(move.Kind), move.ProductCode, move.ProductName,
                  BatchText(move.Batch, move.Expiry), ReportQuantityText(move.Quantity),
                  move.UnitName, move.FromLocationId == 0 ? MoveOutside : move.FromCode,
                  move.ToLocationId == 0 ? MoveOutside : move.ToCode, move.DocumentNumber, move.UserName});
  table.Notes = QStringLiteral("Ruchów: %1.").arg(CountWmsMoves(AMoves));
  return table;
}
