// The same prepared pages drawn on the printer (at its own high resolution) and written as a PDF must
// come out alike: the words, their sizes and their places on the page.
#include "ui/uPrintReport.h"

#include "tests/support/uTestFolders.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One word as pdftotext reports it: its text, its box in points with the origin at the page's top
// left, and its page number counted from 1.
struct TPdfWord {
  QString Text;
  QRectF Box;
  int Page = 0;
};

// Page holds the size from the last page line read, which for these one-page files is the only
// page.
struct TPdfWords {
  QSizeF Page;
  QVector<TPdfWord> Words;
};

double Attribute(const QString& ALine, const QString& AName) {
  const QRegularExpression pattern(AName + QStringLiteral("=\"([-0-9.]+)\""));
  return pattern.match(ALine).captured(1).toDouble();
}

// The words of every page with their boxes in points, as pdftotext -bbox reads them.
TPdfWords ReadWords(const QString& AFile) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), AFile, QStringLiteral("-")});
  // Waits at most 30 s; if pdftotext is missing or fails the output is empty, no words are read,
  // and the tests' count assertions report it.
  process.waitForFinished(30000);
  const QString html = QString::fromUtf8(process.readAllStandardOutput());
  TPdfWords result;
  int page = 0;
  // pdftotext -bbox writes each page and word element on a line of its own, so a line scan is
  // enough.
  for (const QString& line : html.split(QLatin1Char('\n'))) {
    if (line.contains(QStringLiteral("<page "))) {
      ++page;
      result.Page = QSizeF(Attribute(line, QStringLiteral("width")), Attribute(line, QStringLiteral("height")));
    } else if (line.contains(QStringLiteral("<word "))) {
      const QRegularExpression text(QStringLiteral(">([^<]*)</word>"));
      const double left = Attribute(line, QStringLiteral("xMin")), top = Attribute(line, QStringLiteral("yMin"));
      // The min and max corners become a rectangle, e.g. xMin 56.7 and xMax 80.2 give left 56.7
      // and width 23.5.
      result.Words.push_back({text.match(line).captured(1),
                              QRectF(left, top, Attribute(line, QStringLiteral("xMax")) - left,
                                     Attribute(line, QStringLiteral("yMax")) - top),
                              page});
    }
  }
  return result;
}

// Five columns weighted 0.5:1:3:1:1.2; the total row is the same text whatever ARows is.
TPrintDocument StockList(int ARows) {
  TPrintDocument document =
      TPrintDocument::Make(QStringLiteral("Stan magazynu"), QString::fromUtf8("Alfa (NIP 123-456-32-18) - na koniec dnia 2026.11.27"), false);
  TPrintSection section = TPrintSection::Make(QString::fromUtf8("Stan towarów (wycena według partii FIFO)"));
  section.AddColumn(QStringLiteral("Lp."), 0.5, paRight);
  section.AddColumn(QStringLiteral("Kod"), 1, paLeft);
  section.AddColumn(QStringLiteral("Nazwa"), 3, paLeft);
  section.AddColumn(QStringLiteral("Stan"), 1, paRight);
  section.AddColumn(QString::fromUtf8("Wartość (zł)"), 1.2, paRight);
  // Row 7, for example, is "7", "T-0007", "Śruba ocynkowana M7", "21,00" and "49,50"; no row is
  // bold.
  for (int i = 1; i <= ARows; ++i)
    section.AddRow({QString::number(i), QStringLiteral("T-%1").arg(i, 4, 10, QLatin1Char('0')),
                    QString::fromUtf8("Śruba ocynkowana M%1").arg(i), QStringLiteral("%1,00").arg(i * 3),
                    QStringLiteral("%1,50").arg(i * 7)},
                   false);
  section.AddTotal({QString(), QStringLiteral("Razem"), QString(), QString(), QStringLiteral("3 255,00")});
  document.AddSection(section);
  return document;
}

// One fixed print moment, so the printed-at footer reads the same in both outputs.
const QDateTime PrintedAt(QDate(2026, 11, 27), QTime(15, 13));

} // namespace

TEST(PrintDevices, PrinterDrawsThePageOfThePdf) {
  TTestFolder folder;
  const QString pdfFile = folder.Path() + QStringLiteral("/pdf.pdf");
  const QString printerFile = folder.Path() + QStringLiteral("/printer.pdf");
  TPrintReport report;
  report.Prepare(StockList(30), PrintedAt);
  // The comparison pairs words by index across the whole file, so all 30 rows must fit on one
  // page.
  ASSERT_EQ(report.PageCount(), 1);
  report.ExportToPdf(pdfFile);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(printerFile);
  // Above 72 dpi the printer's device units differ from PDF points, so the layout must be scaled
  // to come out alike.
  ASSERT_GT(printer.resolution(), 72);
  ASSERT_TRUE(report.Print(printer, false));

  const TPdfWords pdf = ReadWords(pdfFile);
  const TPdfWords printed = ReadWords(printerFile);
  // Each row alone gives seven words ("1", "T-0001", "Śruba", "ocynkowana", "M1", "3,00", "7,50"),
  // so 30 rows give 210; an empty read fails here.
  ASSERT_GT(pdf.Words.size(), 150);
  // A4 portrait in points: 210 mm and 297 mm times 72 / 25.4 give 595.3 and 841.9.
  EXPECT_NEAR(pdf.Page.width(), 595.3, 0.5);
  EXPECT_NEAR(pdf.Page.height(), 841.9, 0.5);
  EXPECT_NEAR(printed.Page.width(), pdf.Page.width(), 0.5);
  EXPECT_NEAR(printed.Page.height(), pdf.Page.height(), 0.5);
  // Equal counts let the loop below index both lists with the same i.
  ASSERT_EQ(printed.Words.size(), pdf.Words.size());
  const QRectF page(QPointF(0, 0), pdf.Page);
  for (qsizetype i = 0; i < pdf.Words.size(); ++i) {
    const TPdfWord& a = pdf.Words[i];
    const TPdfWord& b = printed.Words[i];
    ASSERT_EQ(b.Text, a.Text) << i;
    // Height may differ by 5 % of the PDF word's, e.g. 0.45 pt for a 9 pt tall word; position may
    // differ by 1 pt.
    EXPECT_NEAR(b.Box.height(), a.Box.height(), 0.05 * a.Box.height()) << a.Text.toStdString();
    EXPECT_NEAR(b.Box.left(), a.Box.left(), 1.0) << a.Text.toStdString();
    EXPECT_NEAR(b.Box.top(), a.Box.top(), 1.0) << a.Text.toStdString();
    // Both boxes must lie wholly on the page, so scaling that pushes text off the sheet fails even
    // if the two outputs agree.
    EXPECT_TRUE(page.contains(a.Box)) << a.Text.toStdString();
    EXPECT_TRUE(page.contains(b.Box)) << b.Text.toStdString();
  }
  // An 8-point table text is about 9 points tall from ascender to descender on both.
  for (const TPdfWord& word : printed.Words)
    if (word.Text == QStringLiteral("Razem")) {
      EXPECT_GT(word.Box.height(), 7.0);
      EXPECT_LT(word.Box.height(), 11.0);
    }
}

TEST(PrintDevices, LandscapePagesOnThePrinter) {
  TTestFolder folder;
  const QString printerFile = folder.Path() + QStringLiteral("/printer.pdf");
  TPrintDocument document = StockList(3);
  // Orientation is set on the finished document, before Prepare lays it out.
  document.Landscape = true;
  TPrintReport report;
  report.Prepare(document, PrintedAt);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(printerFile);
  ASSERT_TRUE(report.Print(printer, false));
  const TPdfWords printed = ReadWords(printerFile);
  // Landscape swaps the A4 sides: 841.9 pt wide and 595.3 pt tall.
  EXPECT_NEAR(printed.Page.width(), 841.9, 0.5);
  EXPECT_NEAR(printed.Page.height(), 595.3, 0.5);
  ASSERT_FALSE(printed.Words.isEmpty());
  const QRectF page(QPointF(0, 0), printed.Page);
  for (const TPdfWord& word : printed.Words) EXPECT_TRUE(page.contains(word.Box)) << word.Text.toStdString();
  // The page counter sits at the right end of the footer, inside the 10 mm margin.
  const TPdfWord& last = printed.Words.last();
  // The last word pdftotext reports is the page counter's final "1".
  EXPECT_EQ(last.Text, QStringLiteral("1"));
  // 10 mm is 28.35 pt, so the right edge is expected near 841.9 - 28.35 - 1.5 ≈ 812.0 pt, within 2
  // pt.
  EXPECT_NEAR(last.Box.right(), 841.9 - 10 * 72 / 25.4 - 1.5, 2.0);
}
