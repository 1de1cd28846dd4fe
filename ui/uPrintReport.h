#pragma once
// Lays a printable document out on pages (one page run per section, header and footer on every page,
// the table header repeated where rows continue) and writes the pages to a PDF with embedded fonts.
#include "common/uException.h"
#include "ui/uPrintDocument.h"

#include <QColor>
#include <QPageSize>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QVector>

VARENTA_DECLARE_EXCEPTION(EPrintReportError, Exception);

struct TPrintTextBox {
  QRectF Rect; // points, from the page's top left corner
  QString Text;
  QFont Font; // sized by its pixel size, which counts points here
  int Flags = 0; // Qt alignment flags
  bool Frame = false;
  bool LineTop = false;
  bool LineBottom = false;
  QColor Background; // invalid: none
};

struct TPrintPage {
  bool Landscape = false;
  QVector<TPrintTextBox> Boxes;
};

class QPagedPaintDevice;
class QPrinter;

class TPrintReport {
public:
  static constexpr int PageLimit = 2000;

  // Validates and lays out the document. Raises EPrintDocumentError for an invalid document and
  // EPrintReportError when it needs more than PageLimit pages (layout stops at the limit).
  void Prepare(const TPrintDocument& ADocument, const QDateTime& APrintedAt = QDateTime::currentDateTime());
  int PageCount() const { return static_cast<int>(FPages.size()); }
  const QVector<TPrintPage>& Pages() const { return FPages; }
  // Every text of every page in order, trimmed, one line each ending with CR LF.
  QString PreparedText() const;
  // Writes the prepared pages to AFileName (replaced when it exists); raises EInOutError when it cannot.
  void ExportToPdf(const QString& AFileName) const;
  // Shows the prepared pages in the print preview through TAppModal::Execute.
  void ShowPreview() const;
  // Prints the prepared pages, after the print dialog when AShowDialog; false when nothing was printed.
  bool Print(bool AShowDialog) const;
  // The same on a printer the caller set up (a printer or a PDF file it prints to).
  bool Print(QPrinter& APrinter, bool AShowDialog) const;
  // Draws the prepared pages on a paged device (printer or PDF writer); false when it cannot start. Every
  // device draws the same page whatever its resolution: lengths and font sizes are points.
  bool Render(QPagedPaintDevice& ADevice) const;
  // Validates, lays out and previews a document; errors pass to the caller.
  static void ShowDocument(const TPrintDocument& ADocument);
  // The default printer's paper, A4 when there is no printer.
  static QPageSize DefaultPaper();

private:
  QVector<TPrintPage> FPages;
  QString FTitle;
  QPageSize FPaper;
};
