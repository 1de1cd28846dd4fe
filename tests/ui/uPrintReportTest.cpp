/*
 * Prepares TPrintReport from documents and checks the laid-out pages, the PDF export and the modal
 * preview and print path. Prepare validates the document first, then lays it out as pages of text
 * boxes with a repeated header and footer. ExportToPdf and Print work from those prepared pages,
 * and PageLimit caps how many Prepare may make. The PDF is inspected through the pdfinfo, pdffonts
 * and pdftotext tools, and the dialogs through the TAppModal responder. Table builds the sample
 * section that most cases print.
 */
#include "ui/uPrintReport.h"

#include "tests/support/uTestFolders.h"
#include "ui/uAppModal.h"

#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Returns standard output only; a missing tool gives an empty string, which the contains checks
// then print in their failure message.
QString RunTool(const QString& AProgram, const QStringList& AArgs) {
  QProcess process;
  process.start(AProgram, AArgs);
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// One pair, three columns weighted 1:1:2, ARows rows with only row 2 bold, a total holding the row
// count, and notes under the table.
TPrintSection Table(const QString& ATitle, int ARows) {
  TPrintSection section = TPrintSection::Make(ATitle);
  section.AddPair(QStringLiteral("Magazyn"), QStringLiteral("Główny"));
  section.AddColumn(QStringLiteral("Kod"), 1, paLeft);
  section.AddColumn(QStringLiteral("Nazwa"), 1, paLeft);
  section.AddColumn(QStringLiteral("Ilość"), 2, paRight);
  for (int i = 1; i <= ARows; ++i)
    section.AddRow({QStringLiteral("T%1").arg(i), QStringLiteral("Towar %1").arg(i), QString::number(i)}, i == 2);
  section.AddTotal({QStringLiteral("Razem"), QString(), QString::number(ARows)});
  section.Notes = QStringLiteral("Koniec zestawienia");
  return section;
}

const QDateTime PrintedAt(QDate(2026, 11, 27), QTime(15, 13));

} // namespace

TEST(PrintReport, LaysOutHeaderFooterColumnsAndBold) {
  TPrintReport report;
  TPrintDocument invalid = TPrintDocument::Make(QStringLiteral("Stan"), {}, false);
  try {
    // Prepare checks the document first and passes on its validation message as
    // EPrintDocumentError.
    report.Prepare(invalid);
    FAIL();
  } catch (const EPrintDocumentError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Wydruk \"Stan\" nie ma treści."));
  }

  TPrintDocument document = TPrintDocument::Make(QStringLiteral("Stan magazynu"), QStringLiteral("Firma X"), false);
  document.AddSection(Table(QStringLiteral("Zestawienie"), 3));
  // The untitled, empty second section still gets a page of its own.
  document.AddSection(TPrintSection::Make(QString()));
  report.Prepare(document, PrintedAt);
  ASSERT_EQ(report.PageCount(), 2);
  const TPrintPage& empty = report.Pages()[1];
  // A page with no body holds four boxes; index 2 is the footer line and index 3 the page counter.
  ASSERT_EQ(empty.Boxes.size(), 4);
  EXPECT_EQ(empty.Boxes[2].Text, QStringLiteral("wydrukowano 2026.11.27 15:13"));
  EXPECT_EQ(empty.Boxes[3].Text, QStringLiteral("Strona 2 z 2"));

  const TPrintPage& first = report.Pages()[0];
  double header[3] = {};
  bool sawBold = false;
  for (const TPrintTextBox& box : first.Boxes) {
    // Header cells are told apart from body cells by their valid background colour.
    for (int c = 0; c < 3; ++c)
      if (box.Background.isValid() && box.Text == QStringList{"Kod", "Nazwa", "Ilość"}[c])
        header[c] = box.Rect.width();
    if (box.Text == QStringLiteral("Towar 2"))
      sawBold = box.Font.bold();
    if (box.Text == QStringLiteral("Towar 3")) {
      EXPECT_FALSE(box.Font.bold());
    }
    if (box.Text == QStringLiteral("Razem")) {
      EXPECT_TRUE(box.Font.bold());
    }
  }
  EXPECT_TRUE(sawBold);
  // A4 portrait minus two 10 mm margins: 595.276 - 56.69 ≈ 538.58 pt, shared 1:1:2 as about
  // 134.65, 134.65 and 269.29 pt.
  const double width = (595.276 - 2 * 10 * 72 / 25.4);
  EXPECT_NEAR(header[0], width / 4, 0.01);
  EXPECT_NEAR(header[1], width / 4, 0.01);
  EXPECT_NEAR(header[2], width / 2, 0.01);

  document.Footer = QStringLiteral("Stopka");
  report.Prepare(document, PrintedAt);
  // A footer is joined to the printed-at text with " - ".
  EXPECT_EQ(report.Pages()[1].Boxes[2].Text, QStringLiteral("Stopka - wydrukowano 2026.11.27 15:13"));
  // The prepared text starts with the title, the subtitle and the footer line, separated by CRLF.
  EXPECT_TRUE(report.PreparedText().startsWith(QStringLiteral("Stan magazynu\r\nFirma X\r\nStopka - wydrukowano")));
}

TEST(PrintReport, PdfWithEmbeddedFontsAndRepeatedHeader) {
  TTestFolder folder;
  const QString file = folder.Path() + QStringLiteral("/stan.pdf");
  TPrintReport report;
  TPrintDocument document = TPrintDocument::Make(QStringLiteral("Stan magazynu"), QStringLiteral("Firma X"), false);
  document.AddSection(Table(QStringLiteral("Zestawienie"), 60));
  report.Prepare(document, PrintedAt);
  // Sixty rows overflow one page.
  ASSERT_EQ(report.PageCount(), 2);
  report.ExportToPdf(file);
  report.ExportToPdf(file); // an existing file is replaced

  const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();
  const QString fonts = RunTool(QStringLiteral("pdffonts"), {file});
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
  // mid(2) skips the two heading lines of pdffonts; each font line must read "yes" in the embedded
  // column, followed by the subset, unicode and object-number columns.
  for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2))
    if (!line.trimmed().isEmpty()) {
      EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+"))))
          << line.toStdString();
    }
  // pdftotext ends each page with a form feed.
  const QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
                                .split(QLatin1Char('\f'));
  ASSERT_GE(pages.size(), 2);
  for (int p = 0; p < 2; ++p) {
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Stan magazynu")));
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Firma X")));
    EXPECT_TRUE(pages[p].contains(QStringLiteral("wydrukowano 2026.11.27 15:13")));
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Strona %1 z 2").arg(p + 1))) << pages[p].toStdString();
    // Title, subtitle, footer, counter and the column header all repeat on both pages.
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Ilość"))) << p;
  }
  // The notes follow the table, so they land on its last page.
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Koniec zestawienia")));

  // A landscape document gives A4 with its sides swapped.
  TPrintDocument wide = TPrintDocument::Make(QStringLiteral("Szeroki"), {}, true);
  wide.AddSection(TPrintSection::Make(QStringLiteral("A")));
  report.Prepare(wide, PrintedAt);
  report.ExportToPdf(file);
  const QString wideInfo = RunTool(QStringLiteral("pdfinfo"), {file});
  EXPECT_TRUE(wideInfo.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 595 pts \\(A4\\)"))))
      << wideInfo.toStdString();
}

TEST(PrintReport, StopsAtThePageLimit) {
  TPrintReport report;
  TPrintDocument document = TPrintDocument::Make(QStringLiteral("Duży"), {}, false);
  // Each section starts a page, so PageLimit empty sections fill exactly 2000 pages.
  for (int i = 0; i < TPrintReport::PageLimit; ++i)
    document.AddSection(TPrintSection::Make(QString()));
  report.Prepare(document, PrintedAt);
  EXPECT_EQ(report.PageCount(), 2000);
  document.AddSection(TPrintSection::Make(QString()));
  document.AddSection(TPrintSection::Make(QString()));
  try {
    report.Prepare(document, PrintedAt);
    FAIL();
  } catch (const EPrintReportError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Wydruk \"Duży\" przekracza 2000 stron."));
  }
  // The failed Prepare leaves the earlier 2000 pages and their counters untouched.
  EXPECT_EQ(report.PageCount(), 2000);
  EXPECT_EQ(report.Pages().last().Boxes[3].Text, QStringLiteral("Strona 2000 z 2000"));
}

TEST(PrintReport, PreviewAndPrintDialogGoThroughTheModalRoutine) {
  TPrintDocument document = TPrintDocument::Make(QStringLiteral("Stan magazynu"), QStringLiteral("Firma X"), false);
  document.AddSection(Table(QStringLiteral("Zestawienie"), 60));
  int previewPages = -1;
  QStringList shown;
  // Stands in for the modal loop: records each dialog's object name, renders the preview to count
  // its pages, and cancels.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    shown << ADialog.objectName();
    if (auto* preview = ADialog.findChild<QPrintPreviewWidget*>()) {
      preview->updatePreview();
      previewPages = preview->pageCount();
    }
    return int(mrCancel);
  });
  // An untitled document fails validation before any dialog opens.
  EXPECT_THROW(TPrintReport::ShowDocument(TPrintDocument::Make(QString(), {}, false)), EPrintDocumentError);
  EXPECT_TRUE(shown.isEmpty());
  TPrintReport::ShowDocument(document);
  // The preview shows the same two pages the 60-row table takes.
  EXPECT_EQ(previewPages, 2);

  TPrintReport report;
  report.Prepare(document, PrintedAt);
  // Print(true) opens the preview and then the print dialog; cancelling makes it return false.
  EXPECT_FALSE(report.Print(true));
  EXPECT_EQ(shown, (QStringList{QStringLiteral("PrintPreview"), QStringLiteral("PrintDialog")}));
  // The responder is global and is cleared for later tests.
  TAppModal::SetResponder({});
}
