/*
 * Lays out a TPrintDocument into pages of positioned text boxes measured in points, and draws
 * prepared pages on any paged device: a PDF file, a print preview or a printer. Prepare validates
 * the document, takes the default printer's paper and runs TLayout over the sections, each
 * starting on a new page. It then writes "Strona n z m" into each page's fourth box. PrepareSheets
 * instead takes pages built elsewhere and shrinks their sheet texts to fit. Render replays FPages
 * on FPaper: boxes first, then the sheet pictures and texts, which are given in millimetres.
 */
#include "ui/uPrintReport.h"

#include "common/uFormat.h"
#include "ui/uAppModal.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// 72 points per inch over 25.4 mm per inch is about 2.835 points per millimetre, so the 10 mm
// margin is about 28.35 points.
constexpr double PointsPerMm = 72.0 / 25.4;
constexpr double Margin = 10 * PointsPerMm;
// This 1.5-point gap is kept clear on both sides inside each box. TextHeight subtracts it twice
// from the width, so measuring matches the inset text in Render.
constexpr double Gap = 2 * 0.75; // inner horizontal gap of a text
const QString FontFamily = QStringLiteral("Liberation Sans");

// Sized in layout units (points) rather than by point size: the painter already maps a point onto the
// device, and a point size would be scaled by the device's resolution once more.
QFont PrintFont(int APoints, bool ABold) {
  QFont font(FontFamily);
  font.setPixelSize(APoints);
  font.setBold(ABold);
  return font;
}

QSizeF PaperSize(const QPageSize& APaper, bool ALandscape) {
  // For example, A4 at 210 × 297 mm is about 595 × 842 points, and landscape swaps this to 842 ×
  // 595.
  const QSizeF size = APaper.size(QPageSize::Millimeter) * PointsPerMm;
  return ALandscape ? size.transposed() : size;
}

// Height a text needs in a box of the given width, at least AMinimum.
double TextHeight(const QString& AText, const QFont& AFont, double AWidth, double AMinimum) {
  // A 1×1 image set to 72 dots per inch (72 / 0.0254 ≈ 2835 dots per metre) makes one device pixel
  // equal one point, so the pixel-sized fonts measure in points. The image is built once; its
  // resolution is set on every call.
  static QImage device(1, 1, QImage::Format_ARGB32);
  device.setDotsPerMeterX(qRound(72 / 0.0254));
  device.setDotsPerMeterY(qRound(72 / 0.0254));
  const QFontMetricsF metrics(AFont, &device);
  // Height 1e6 leaves word wrapping to decide the height. The width loses both gaps but stays at
  // least 1, and 2 points of slack are added.
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, qMax(1.0, AWidth - 2 * Gap), 1e6),
                                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, AText);
  return qMax(AMinimum, bounds.height() + 2);
}

// Width of one line of text in points.
double TextWidth(const QString& AText, const QFont& AFont) {
  // Uses the same 72-dpi measuring device as TextHeight.
  static QImage device(1, 1, QImage::Format_ARGB32);
  device.setDotsPerMeterX(qRound(72 / 0.0254));
  device.setDotsPerMeterY(qRound(72 / 0.0254));
  return QFontMetricsF(AFont, &device).horizontalAdvance(AText);
}

// Appends pages to the caller's vector. FTop is the next free y on the current page and FBottom is
// the top of its footer. NewPage adds title, subtitle, footer and page-number boxes in that order,
// and Prepare relies on the page number sitting at index 3.
class TLayout {
public:
  TLayout(const TPrintDocument& ADocument, const QString& APrintedAt, const QPageSize& APaper,
          QVector<TPrintPage>& APages)
      : FDocument(ADocument), FPages(APages), FPaper(APaper) {
    // The document footer comes first followed by " - " when it is not empty, then "wydrukowano"
    // and the print time.
    FFooter = (ADocument.Footer.isEmpty() ? QString() : ADocument.Footer + QStringLiteral(" - ")) +
              QStringLiteral("wydrukowano ") + APrintedAt;
  }

  // Returns false when the page limit stopped the layout.
  bool Section(const TPrintSection& ASection) {
    FLandscape = FDocument.Landscape;
    // The usable width is the paper width minus both margins, for example 595.28 − 56.69 ≈ 538.6
    // points on A4 portrait.
    FWidth = PaperSize(FPaper, FLandscape).width() - 2 * Margin;
    // Clearing the header means page breaks among the title and pairs never repeat another table's
    // header.
    FHeader.clear();
    if (!NewPage())
      return false;
    if (!ASection.Title.isEmpty() &&
        !Row({{ASection.Title, 1.0, paLeft}}, {ASection.Title}, PrintFont(12, true), false, 8 * PointsPerMm))
      return false;
    // Pair captions take weight 35 and values 65, that is 35% and 65% of the width, unframed and
    // at least 5 mm tall.
    for (const TPrintPair& pair : ASection.Pairs)
      if (!Row({{QString(), 35, paLeft}, {QString(), 65, paLeft}}, {pair.Caption, pair.Value}, PrintFont(8, false),
               false, 5 * PointsPerMm))
        return false;
    if (ASection.HasTable()) {
      // FHeader is set before the rows so a page break during them repeats the header. It is
      // cleared afterwards so the notes do not repeat it.
      FHeader = ASection.Columns;
      if (!HeaderRow())
        return false;
      for (const TPrintRow& row : ASection.Rows)
        if (!Row(ASection.Columns, row.Cells, PrintFont(8, row.Bold), true, 5 * PointsPerMm))
          return false;
      for (const TPrintRow& row : ASection.Totals)
        if (!Row(ASection.Columns, row.Cells, PrintFont(8, true), true, 5 * PointsPerMm))
          return false;
      FHeader.clear();
    }
    // Notes leave a 2 mm offset above them, are top-aligned and take at least 7.5 mm including
    // that offset.
    if (!ASection.Notes.isEmpty() &&
        !Row({{QString(), 1.0, paLeft}}, {ASection.Notes}, PrintFont(8, false), false, 7.5 * PointsPerMm, 2 * PointsPerMm))
      return false;
    return true;
  }

private:
  bool NewPage() {
    // At the limit no page is added. The false result propagates out of Section, and Prepare
    // throws after numbering the pages it already has.
    if (FPages.size() >= TPrintReport::PageLimit)
      return false;
    FPages.push_back({FLandscape, {}});
    const double paperHeight = PaperSize(FPaper, FLandscape).height();
    const QFont titleFont = PrintFont(10, true), subtitleFont = PrintFont(8, false);
    // The head band is the taller of the wrapped title in 40% of the width and the subtitle in
    // 60%, and at least 5 mm.
    const double headHeight = qMax(5 * PointsPerMm, qMax(TextHeight(FDocument.Title, titleFont, 0.4 * FWidth, 0),
                                                         TextHeight(FDocument.Subtitle, subtitleFont, 0.6 * FWidth, 0)));
    Box(QRectF(Margin, Margin, 0.4 * FWidth, headHeight), FDocument.Title, titleFont,
        Qt::AlignLeft | Qt::AlignBottom, false, false, true);
    Box(QRectF(Margin + 0.4 * FWidth, Margin, 0.6 * FWidth, headHeight), FDocument.Subtitle, subtitleFont,
        Qt::AlignRight | Qt::AlignBottom, false, false, true);
    // The footer is a 5 mm band ending at the bottom margin with a line along its top. The body
    // ends where the footer starts.
    const double footTop = paperHeight - Margin - 5 * PointsPerMm;
    Box(QRectF(Margin, footTop, 0.7 * FWidth, 5 * PointsPerMm), FFooter, PrintFont(7, false),
        Qt::AlignLeft | Qt::AlignVCenter, false, true, false);
    // The total is filled in once every page is laid out.
    Box(QRectF(Margin + 0.7 * FWidth, footTop, 0.3 * FWidth, 5 * PointsPerMm), QString(), PrintFont(7, false),
        Qt::AlignRight | Qt::AlignVCenter, false, true, false);
    // The body starts below the head band, at least 7.5 mm below the top margin.
    FTop = Margin + qMax(headHeight, 7.5 * PointsPerMm);
    FBottom = footTop;
    return true;
  }

  bool HeaderRow() {
    QStringList captions;
    for (const TPrintColumn& column : FHeader)
      captions << column.Caption;
    QVector<TPrintColumn> centred = FHeader;
    for (TPrintColumn& column : centred)
      column.Align = paCenter;
    // The header uses the table's widths with centred bold captions on grey and is at least 6 mm
    // tall. ARepeatHeader is false so that a break before the header cannot call HeaderRow again.
    return Row(centred, captions, PrintFont(8, true), true, 6 * PointsPerMm, 0, QColor(237, 237, 237), false);
  }

  bool Row(const QVector<TPrintColumn>& AColumns, const QStringList& ACells, const QFont& AFont, bool AFrame,
           double AMinimum, double AOffset = 0, const QColor& ABackground = QColor(), bool ARepeatHeader = true) {
    // Each column gets weight / total × FWidth. For example, weights 35 and 65 on 538.6 points
    // give about 188.5 and 350.1 points.
    double total = 0;
    for (const TPrintColumn& column : AColumns)
      total += column.Width;
    QVector<double> widths;
    // The row height is the tallest wrapped cell, but at least AMinimum − AOffset, so the offset
    // plus the height reaches AMinimum.
    double height = AMinimum - AOffset;
    for (qsizetype i = 0; i < AColumns.size(); ++i) {
      widths << AColumns[i].Width / total * FWidth;
      height = qMax(height, TextHeight(ACells.value(i), AFont, widths.last(), 0));
    }
    // A break happens only when the row overflows and FTop is more than 1 point below the lowest
    // body start a page can have. On a page still at that start, an over-tall row is placed rather
    // than starting yet another page.
    if (FTop + AOffset + height > FBottom && FTop > Margin + 7.5 * PointsPerMm + 1) {
      if (!NewPage())
        return false;
      if (ARepeatHeader && !FHeader.isEmpty() && !HeaderRow())
        return false;
    }
    double left = Margin;
    for (qsizetype i = 0; i < AColumns.size(); ++i) {
      // Column alignment sets the horizontal flag. Offset rows (the notes) align to the top and
      // all others are centred vertically.
      const int align = AColumns[i].Align == paRight ? Qt::AlignRight
                        : AColumns[i].Align == paCenter ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
      Box(QRectF(left, FTop + AOffset, widths[i], height), ACells.value(i), AFont,
          align | (AOffset > 0 ? Qt::AlignTop : Qt::AlignVCenter), AFrame, false, false, ABackground);
      left += widths[i];
    }
    FTop += AOffset + height;
    return true;
  }

  void Box(const QRectF& ARect, const QString& AText, const QFont& AFont, int AFlags, bool AFrame, bool ALineTop,
           bool ALineBottom, const QColor& ABackground = QColor()) {
    // Boxes go onto the last page. Section always calls NewPage first, so a page exists.
    FPages.last().Boxes.push_back({ARect, AText, AFont, AFlags, AFrame, ALineTop, ALineBottom, ABackground});
  }

  const TPrintDocument& FDocument;
  QVector<TPrintPage>& FPages;
  QPageSize FPaper;
  QString FFooter;
  QVector<TPrintColumn> FHeader;
  bool FLandscape = false;
  double FWidth = 0;
  double FTop = 0;
  double FBottom = 0;
};

// Converts sheet rectangles from millimetres into the points the painter uses.
QRectF PointsOf(const QRectF& AMillimetres) {
  return QRectF(AMillimetres.x() * PointsPerMm, AMillimetres.y() * PointsPerMm, AMillimetres.width() * PointsPerMm,
                AMillimetres.height() * PointsPerMm);
}

// Dark runs of the module string as bars over the whole box.
void DrawModules(QPainter& APainter, const QRectF& ABox, const QString& AModules, int AQuiet) {
  // The module width is the box width over the modules plus both quiet zones. For example, 11
  // modules with 2 quiet modules in a 30-point box give 2 points each, so the first module starts
  // 4 points in.
  const double module = ABox.width() / (AModules.size() + 2 * AQuiet);
  // Each run of consecutive '1' characters is drawn as one rectangle; any other character is
  // skipped.
  for (qsizetype i = 0; i < AModules.size();) {
    if (AModules[i] != u'1') {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < AModules.size() && AModules[end] == u'1') ++end;
    APainter.fillRect(QRectF(ABox.left() + (AQuiet + i) * module, ABox.top(), (end - i) * module, ABox.height()),
                      Qt::black);
    i = end;
  }
}

void RenderSheet(QPainter& APainter, const TPrintPage& APage) {
  // Pages from Prepare have no sheet items and return here.
  if (APage.Texts.isEmpty() && APage.Pictures.isEmpty())
    return;
  // Smoothing and antialiasing are off so bars and one-bit pictures keep hard edges.
  APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  APainter.setRenderHint(QPainter::Antialiasing, false);
  for (const TPrintSheetPicture& picture : APage.Pictures) {
    const QRectF box = PointsOf(picture.Rect);
    APainter.setPen(QPen(Qt::black, 0));
    if (!picture.Modules.isEmpty()) {
      DrawModules(APainter, box, picture.Modules, picture.QuietModules);
    } else if (!picture.Image.isNull()) {
      QRectF target = box;
      // The image is scaled to fit inside the box and centred in it.
      if (picture.KeepAspect) {
        const QSizeF size = QSizeF(picture.Image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        target = QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
      }
      APainter.drawImage(target, picture.Image);
    }
  }
  APainter.setPen(Qt::black);
  for (const TPrintSheetText& text : APage.Texts) {
    const QRectF box = PointsOf(text.Rect);
    APainter.save();
    // Each sheet text is one centred line, clipped to its box so that overflow is cut off.
    APainter.setClipRect(box);
    APainter.setFont(PrintFont(text.PointSize, text.Bold));
    APainter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text.Text);
    APainter.restore();
  }
}

} // namespace

TPrintSheetPicture TPrintSheetPicture::FromImage(const QRectF& ARect, const QImage& AImage, bool AKeepAspect) {
  TPrintSheetPicture picture;
  picture.Rect = ARect;
  picture.KeepAspect = AKeepAspect;
  // Black first: a PDF then carries the picture as a stencil mask of one bit per pixel.
  QImage mono = AImage.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither | Qt::AvoidDither);
  // After conversion either palette entry may be the dark one. Inverting when entry 0 is lighter
  // puts the dark pixels on index 0 before the palette is fixed to black and white.
  if (mono.colorCount() == 2) {
    if (qGray(mono.color(0)) > qGray(mono.color(1)))
      mono.invertPixels();
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
  }
  picture.Image = mono;
  return picture;
}

TPrintSheetPicture TPrintSheetPicture::FromModules(const QRectF& ARect, const QString& AModules, int AQuietModules) {
  TPrintSheetPicture picture;
  picture.Rect = ARect;
  picture.Modules = AModules;
  // A negative quiet count becomes 0.
  picture.QuietModules = qMax(0, AQuietModules);
  return picture;
}

void TPrintReport::PrepareSheets(const QString& ATitle, QVector<TPrintPage> APages, const QPageSize& APaper) {
  // Each sheet text with a lower minimum size is shrunk one point at a time until its single-line
  // width fits the box width in points or it reaches MinPointSize.
  for (TPrintPage& page : APages)
    for (TPrintSheetText& text : page.Texts)
      if (text.MinPointSize > 0 && text.MinPointSize < text.PointSize && !text.Text.isEmpty()) {
        const double width = text.Rect.width() * PointsPerMm;
        while (text.PointSize > text.MinPointSize && TextWidth(text.Text, PrintFont(text.PointSize, text.Bold)) > width)
          --text.PointSize;
      }
  FPages = std::move(APages);
  FTitle = ATitle;
  // An invalid paper size falls back to A4.
  FPaper = APaper.isValid() ? APaper : QPageSize(QPageSize::A4);
}

// FPaper is kept.
void TPrintReport::Clear() {
  FPages.clear();
  FTitle.clear();
}

void TPrintReport::Prepare(const TPrintDocument& ADocument, const QDateTime& APrintedAt) {
  // Validation runs before anything is cleared, so an invalid document leaves the earlier pages as
  // they were.
  const QString problem = ADocument.Validate();
  if (!problem.isEmpty())
    throw EPrintDocumentError(problem);
  FPages.clear();
  FTitle = ADocument.Title;
  FPaper = DefaultPaper();
  TLayout layout(ADocument, PrintDateTimeText(APrintedAt), FPaper, FPages);
  bool complete = true;
  // Layout stops at the first section that hits the page limit.
  for (qsizetype i = 0; complete && i < ADocument.Sections.size(); ++i)
    complete = layout.Section(ADocument.Sections[i]);
  // Numbering comes after layout so the total is known; it also runs when the limit stopped the
  // layout.
  for (qsizetype i = 0; i < FPages.size(); ++i)
    FPages[i].Boxes[3].Text = QStringLiteral("Strona %1 z %2").arg(i + 1).arg(FPages.size());
  // The pages laid out so far stay prepared even though this throws.
  if (!complete)
    throw EPrintReportError(Format(QStringLiteral("Wydruk \"%s\" przekracza %d stron."), FTitle, PageLimit));
}

QString TPrintReport::PreparedText() const {
  QString text;
  for (const TPrintPage& page : FPages) {
    // Each box and sheet text gives one trimmed line ending in CR LF, empty ones included.
    for (const TPrintTextBox& box : page.Boxes)
      text += box.Text.trimmed() + QStringLiteral("\r\n");
    for (const TPrintSheetText& sheetText : page.Texts)
      text += sheetText.Text.trimmed() + QStringLiteral("\r\n");
  }
  return text;
}

QPageSize TPrintReport::DefaultPaper() {
  const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
  // With no default printer or an invalid page size, A4 is used.
  const QPageSize paper = printer.isNull() ? QPageSize() : printer.defaultPageSize();
  return paper.isValid() ? paper : QPageSize(QPageSize::A4);
}

void TPrintReport::ExportToPdf(const QString& AFileName) const {
  QFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EInOutError(Format(QStringLiteral("Nie można zapisać pliku \"%s\"."), AFileName));
  QPdfWriter writer(&file);
  // At 72 dpi the scale that Render derives from the device resolution works out from points.
  writer.setResolution(72);
  writer.setTitle(FTitle);
  writer.setCreator(QStringLiteral("QEL Software"));
  // Render returns false when the painter cannot begin or end on the writer.
  if (!Render(writer))
    throw EInOutError(Format(QStringLiteral("Nie można zapisać pliku \"%s\"."), AFileName));
}

bool TPrintReport::Render(QPagedPaintDevice& ADevice) const {
  ADevice.setPageSize(FPaper);
  // Zero device margins let layout coordinates start at the paper corner; the layout draws its own
  // margins.
  ADevice.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  for (qsizetype i = 0; i < FPages.size(); ++i) {
    const TPrintPage& page = FPages[i];
    // The orientation is set before begin or newPage so that it applies to the page about to
    // start.
    ADevice.setPageOrientation(page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (i == 0) {
      if (!painter.begin(&ADevice))
        return false;
      // Layout lengths are points.
      painter.scale(ADevice.logicalDpiX() / 72.0, ADevice.logicalDpiY() / 72.0);
    } else {
      ADevice.newPage();
    }
    for (const TPrintTextBox& box : page.Boxes) {
      if (box.Background.isValid())
        painter.fillRect(box.Rect, box.Background);
      // Frames and lines use a 0.5-point pen; the text is then drawn wrapped inside the gap inset.
      painter.setPen(QPen(Qt::black, 0.5));
      if (box.Frame)
        painter.drawRect(box.Rect);
      if (box.LineTop)
        painter.drawLine(box.Rect.topLeft(), box.Rect.topRight());
      if (box.LineBottom)
        painter.drawLine(box.Rect.bottomLeft(), box.Rect.bottomRight());
      painter.setFont(box.Font);
      painter.drawText(box.Rect.adjusted(Gap, 0, -Gap, 0), box.Flags | Qt::TextWordWrap, box.Text);
    }
    // Sheet pictures and texts are drawn over the page's boxes.
    RenderSheet(painter, page);
  }
  return painter.end();
}

void TPrintReport::ShowPreview() const {
  // A full page makes the printer's coordinates start at the paper corner, as they do in the PDF.
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  QPrintPreviewDialog dialog(&printer);
  dialog.setObjectName(QStringLiteral("PrintPreview"));
  dialog.setWindowTitle(FTitle);
  // The preview calls Render on its own printer whenever it needs to repaint.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [this](QPrinter* APrinter) { Render(*APrinter); });
  TAppModal::Execute(dialog);
}

bool TPrintReport::Print(bool AShowDialog) const {
  QPrinter printer(QPrinter::HighResolution);
  return Print(printer, AShowDialog);
}

bool TPrintReport::Print(QPrinter& APrinter, bool AShowDialog) const {
  APrinter.setFullPage(true);
  APrinter.setDocName(FTitle);
  if (AShowDialog) {
    QPrintDialog dialog(&APrinter);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // A cancelled dialog returns false without printing.
    if (TAppModal::Execute(dialog) != mrOk)
      return false;
  }
  return Render(APrinter);
}

void TPrintReport::ShowDocument(const TPrintDocument& ADocument) {
  TPrintReport report;
  // Errors from Prepare propagate before the preview dialog opens.
  report.Prepare(ADocument);
  report.ShowPreview();
}
