#pragma once
// Lays a printable document out on pages (one page run per section, header and footer on every page,
// the table header repeated where rows continue) and writes the pages to a PDF with embedded fonts.
// It also takes sheets: ready pages of texts and pictures placed in millimetres (label sheets).
#include "common/uException.h"
#include "ui/uPrintDocument.h"

#include <QColor>
#include <QPageSize>
#include <QFont>
#include <QImage>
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

// A text of a sheet, placed in millimetres from the paper's top left corner: one line shown as given (no
// wrapping, no mnemonics, no tabs), centred both ways and clipped to its box. With MinPointSize below
// PointSize a text too wide for its box is set in the largest whole size down to MinPointSize that fits
// (a code cut off at both ends would read as another code).
struct TPrintSheetText {
  QRectF Rect;
  QString Text;
  int PointSize = 8;
  bool Bold = false;
  int MinPointSize = 0;
};

// A picture of a sheet, placed in millimetres, drawn without smoothing. It holds either a 1-bit image,
// stretched to the box or fitted into it keeping its proportions, or the module string of a linear bar
// code ('1' a dark module) with QuietModules light modules on each side, stretched to the box and drawn
// as bars when the page is rendered: both stay small on sheets of thousands of symbols.
struct TPrintSheetPicture {
  QRectF Rect;
  QImage Image;
  QString Modules;
  int QuietModules = 0;
  bool KeepAspect = false;

  // The image is kept black and white in one bit per pixel (threshold at mid grey).
  static TPrintSheetPicture FromImage(const QRectF& ARect, const QImage& AImage, bool AKeepAspect);
  static TPrintSheetPicture FromModules(const QRectF& ARect, const QString& AModules, int AQuietModules);
};

struct TPrintPage {
  bool Landscape = false;
  QVector<TPrintTextBox> Boxes;
  QVector<TPrintSheetText> Texts;       // sheets only
  QVector<TPrintSheetPicture> Pictures; // sheets only
};

class QPagedPaintDevice;
class QPrinter;

class TPrintReport {
public:
  static constexpr int PageLimit = 2000;

  // Validates and lays out the document. Raises EPrintDocumentError for an invalid document and
  // EPrintReportError when it needs more than PageLimit pages (layout stops at the limit).
  void Prepare(const TPrintDocument& ADocument, const QDateTime& APrintedAt = QDateTime::currentDateTime());
  // Takes ready pages of a sheet on APaper; ATitle names the printout (preview, print job, PDF title).
  void PrepareSheets(const QString& ATitle, QVector<TPrintPage> APages, const QPageSize& APaper = DefaultPaper());
  // Drops the prepared pages.
  void Clear();
  int PageCount() const { return static_cast<int>(FPages.size()); }
  const QString& Title() const { return FTitle; }
  const QPageSize& Paper() const { return FPaper; }
  const QVector<TPrintPage>& Pages() const { return FPages; }
  // Every text of every page in order (a sheet page's texts after its boxes), trimmed, one line each
  // ending with CR LF.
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
