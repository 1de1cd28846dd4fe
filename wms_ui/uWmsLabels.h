#pragma once
// Location labels: the program's own Code 128 encoder, its drawing as a bitmap, and sheets of 24 labels
// (3 x 8, portrait, 7 mm margins) of locations with their address, zone, symbol and scan code.
#include "common/uException.h"
#include "ui/uPrintReport.h"
#include "wms/uWms.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QPrinter;

VARENTA_DECLARE_EXCEPTION(EWmsLabelError, Exception);

// The widths in modules of the bars and spaces of a symbol value, bar first: six digits for 0..105 and
// seven for the stop 106. EArgumentOutOfRangeException outside 0..106.
QString Code128Pattern(int AValue);
// Not empty and only the digits 0 to 9.
bool AllDigits(const QString& AText);
// The symbol values of the text with start, check and stop: set C for an all-digit text of even length
// of at least 4, else set B for the whole text; no set switching, no function characters. False with
// empty values and a message when the text is empty or holds a character outside 32..126.
bool EncodeCode128(const QString& AText, QList<int>& AValues, QString& AError);
bool CanEncodeCode128(const QString& AText);
// '1' dark, '0' light, one character per module: 11 per symbol value and 13 for the stop. Raises
// EWmsLabelError with the encoder's message.
QString Code128Modules(const QString& AText);
// A 24-bit white image AModule (at least 1) pixels per module and AHeight (at least 10) high, with ten
// light modules on each side of the symbol. Raises as Code128Modules.
QImage Code128Bitmap(const QString& AText, int AModule, int AHeight);

// The cell grid of a label sheet: 3 columns x 8 rows in the band of a portrait page with 7 mm margins,
// the band 2 pixels (at 3.77953 per millimetre) less high than the printable height. Millimetres.
struct TWmsLabelGrid {
  static constexpr int Columns = 3;
  static constexpr int Rows = 8;
  static constexpr int PerPage = Columns * Rows;
  static constexpr double Margin = 7;
  static constexpr double PixelsPerMm = 3.77953;

  QPageSize Paper;
  double CellWidth = 0;
  double CellHeight = 0;

  static TWmsLabelGrid Of(const QPageSize& APaper);
  // The top left corner of label AIndex (0..23) of a page, from the paper's corner.
  QPointF CellOrigin(int AIndex) const;
};

class TWmsLabelReport {
public:
  TWmsLabelReport() = default;

  // The prepared pages as the print model holds them.
  const TPrintReport& Report() const { return FReport; }
  // One text per label printed without a symbol, of the last build.
  const QStringList& Warnings() const { return FWarnings; }

  // Builds the sheets of the locations (in their order). EWmsLabelError for no locations or when the
  // report cannot be prepared.
  void Prepare(const TWmsLocations& ALocations, const QString& ATitle);
  int PageCount() const { return FReport.PageCount(); }
  QString PreparedText() const { return FReport.PreparedText(); }
  void ShowPreview() const { FReport.ShowPreview(); }
  bool Print(bool AShowDialog) const { return FReport.Print(AShowDialog); }
  bool Print(QPrinter& APrinter, bool AShowDialog) const { return FReport.Print(APrinter, AShowDialog); }
  void ExportToPdf(const QString& AFileName) const { FReport.ExportToPdf(AFileName); }

  // Prepares and previews the labels of the locations; errors of Prepare reach the caller.
  static void ShowLocations(const TWmsLocations& ALocations, const QString& ATitle);

private:
  TPrintReport FReport;
  QStringList FWarnings;
};
