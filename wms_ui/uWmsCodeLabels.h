#pragma once
// Product labels: what a label's bar code carries by its label scheme (Code 128, EAN-13, GS1-128, or a
// QR code for the QR and GS1 DataMatrix schemes), the GS1-128 and EAN-13 encoders, the drawing of the
// symbols, and sheets of 24 labels (3 x 8, portrait, 7 mm margins) with name, information line, symbol
// and human-readable text.
#include "common/uCurrency.h"
#include "common/uException.h"
#include "stock/uProduct.h"
#include "ui/uPrintReport.h"
#include "wms/uWmsCode.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QPrinter;

VARENTA_DECLARE_EXCEPTION(EWmsProductLabelError, Exception);

// One label to print.
struct TWmsProductLabel {
  int32_t ProductId = 0;
  QString Code;
  QString Name;
  QString Gtin; // as stored, possibly empty or invalid
  QString UnitName;
  QString Batch; // empty: none
  QDate Expiry;  // invalid: none
  Currency Quantity; // 0: none
  int Copies = 1; // below 1 counts as 1
};
using TWmsProductLabels = QList<TWmsProductLabel>;

// What one label's bar code carries.
struct TWmsLabelContent {
  TWmsLabelBarcode Barcode = wlbCode128; // the symbology drawn, which may differ from the scheme's
  QString Data;      // the text the symbol encodes
  QString HumanText; // the text printed under the symbol
  QString Warning;   // empty, or why the label departs from its scheme
};

// What a shown sheet left out: the build's warnings and the number of labels printed without a symbol.
struct TWmsProductLabelOutcome {
  QStringList Warnings;
  int WithoutBarcode = 0;
};

// Id, code, name, GTIN and unit from the product as they are, the rest from the arguments.
TWmsProductLabel MakeProductLabel(const TProduct& AProduct, const QString& ABatch, const QDate& AExpiry,
                                  Currency AQuantity, int ACopies);
// The modules of a GS1-128 symbol of the element string (a GS between variable-length fields, no
// leading FNC1): start C, FNC1, sets C and B as the digits run. EWmsProductLabelError for empty data or
// a character outside 32..126.
QString Gs1128Modules(const QString& AData);
// The 95 modules of an EAN-13 symbol; 12 digits get their check digit. EWmsProductLabelError when the
// text is not a valid EAN-13 code.
QString Ean13Modules(const QString& AText);
// A 24-bit image of a module string: AModule (at least 1) pixels a module, AHeight (at least 10) high,
// ten light modules on each side.
QImage ModulesBitmap(const QString& AModules, int AModule, int AHeight);
// A 24-bit image of the QR code of the text (level M, its UTF-8 bytes, the smallest version), AModule (at
// least 1) pixels a module with a quiet zone of four modules. EWmsProductLabelError when the text is
// empty or does not fit.
QImage QrCodeBitmap(const QString& AText, int AModule);
// The symbol of a label: Code 128 and EAN-13 3 pixels a module, GS1-128 2, 90 pixels high; QR codes
// 4 pixels a module. Raises EWmsProductLabelError or EWmsLabelError when it cannot be drawn.
QImage ContentBitmap(const TWmsLabelContent& AContent);

class TWmsProductLabelReport {
public:
  TWmsProductLabelReport() = default;

  const TPrintReport& Report() const { return FReport; }
  // The distinct content warnings and every symbol failure of the last build.
  const QStringList& Warnings() const { return FWarnings; }
  // Labels of the last build printed without a symbol (copies counted).
  int WithoutBarcode() const { return FWithoutBarcode; }

  // What the label's symbol carries under the scheme. Never raises.
  static TWmsLabelContent Content(const TWmsProductLabel& ALabel, const TWmsLabelScheme& AScheme);

  // Builds the sheets, each label repeated by its copies. EWmsProductLabelError for no labels, an invalid
  // scheme, or when the report cannot be prepared.
  void Prepare(const TWmsProductLabels& ALabels, const TWmsLabelScheme& AScheme);
  int PageCount() const { return FReport.PageCount(); }
  QString PreparedText() const { return FReport.PreparedText(); }
  void ShowPreview() const { FReport.ShowPreview(); }
  bool Print(bool AShowDialog) const { return FReport.Print(AShowDialog); }
  bool Print(QPrinter& APrinter, bool AShowDialog) const { return FReport.Print(APrinter, AShowDialog); }
  void ExportToPdf(const QString& AFileName) const { FReport.ExportToPdf(AFileName); }

  // Prepares and previews the labels; errors of Prepare reach the caller. Returns what the sheet left out.
  static TWmsProductLabelOutcome ShowLabels(const TWmsProductLabels& ALabels, const TWmsLabelScheme& AScheme);

private:
  TPrintReport FReport;
  QStringList FWarnings;
  int FWithoutBarcode = 0;
};
