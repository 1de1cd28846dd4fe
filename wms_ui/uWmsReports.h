#pragma once
// The WMS report tables of one warehouse: location occupancy, empty locations, goods whose book stock
// is not matched by located stock, batches past or near their expiry, the move history. A table is a
// plain value printed through the print model and written as CSV; nothing here reads the database.
#include "common/uCurrency.h"
#include "ui/uPrintDocument.h"
#include "wms/uWms.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct TCompany;

struct TWmsReportColumn {
  QString Caption;
  double Width = 1; // relative, handed to the print model
  TPrintAlign Align = paLeft;
};
using TWmsReportColumns = QList<TWmsReportColumn>;

struct TWmsReportTable {
  QString Title;
  TWmsReportColumns Columns;
  QList<QStringList> Rows; // one text per column, in column order
  QString Notes;           // a one-line summary

  void AddColumn(const QString& ACaption, double AWidth, TPrintAlign AAlign);
  void AddRow(const QStringList& ACells);
  // Landscape; one section with the firm, warehouse and date pairs, a leading "Lp." column and the
  // notes, or "Brak pozycji." without rows.
  TPrintDocument ToPrintDocument(const TCompany& ACompany, const QString& AWarehouseName, const QDate& ADate) const;
  // The caption line and one line per row, fields through CsvField joined by ";", CR LF after every
  // line; no "Lp.", title or notes.
  QString ToCsv() const;
};

struct TWmsExpiryItem {
  TWmsStockItem Stock;
  int DaysLeft = 0; // whole days from today to the expiry, negative when past

  bool Expired() const { return DaysLeft < 0; }
  // "po terminie" or "kończy się".
  QString StateText() const;
};
using TWmsExpiryItems = QList<TWmsExpiryItem>;

class TWmsReports {
public:
  TWmsReports() = delete;

  // Items with an expiry on or before today + ADays, by days left, equal days by location code
  // ignoring case.
  static TWmsExpiryItems ExpiryItems(const TWmsStockItems& AStock, const QDate& AToday, int ADays);
  // Locations without products and quantity, in input order.
  static TWmsLocations EmptyLocations(const TWmsLocations& ALocations);
  static int CountExpired(const TWmsExpiryItems& AItems);
  // WmsLocationStateText, or "aktywna" when that is empty.
  static QString LocationStateText(const TWmsLocation& ALocation);

  static TWmsReportTable OccupancyTable(const TWmsLocations& ALocations);
  static TWmsReportTable EmptyLocationsTable(const TWmsLocations& ALocations);
  static TWmsReportTable UnlocatedTable(const TWmsReconcileItems& AItems);
  static TWmsReportTable ExpiryTable(const TWmsExpiryItems& AItems, int ADays);
  static TWmsReportTable MovesTable(const TWmsMoves& AMoves);
};

// "0.####" with a decimal comma whatever the locale: no thousands separator, no trailing zeros, a
// leading minus for negative values (12.5 gives 12,5). The same text as the stock turnover CSV.
QString ReportQuantityText(Currency AQuantity);
// A field holding ";", a double quote, CR or LF between double quotes with inner quotes doubled; any
// other field unchanged.
QString CsvField(const QString& AText);
