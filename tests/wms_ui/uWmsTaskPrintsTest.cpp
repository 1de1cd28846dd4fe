// The task sheet: its header pairs, the two column sets, the rows left out and the blind receipt on the
// document record, then its PDF read back and the sheet opened in the print preview.
#include "firms/uCompany.h"
#include "tests/support/uTestFolders.h"
#include "ui/uAppModal.h"
#include "ui/uPrintReport.h"
#include "wms_tasks/uWmsTask.h"
#include "wms_ui/uWmsTaskPrints.h"

#include <QDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The company on every sheet; its NIP is stored as ten bare digits, and the expected subtitle
// shows it grouped 3-3-2-2 with hyphens, so the sheet does that formatting itself.
TCompany Firm() {
  TCompany firm;
  firm.Id = 1;
  firm.ShortName = QStringLiteral("Hurtownia Bałtyk");
  firm.Nip = QStringLiteral("5851234567");
  return firm;
}

// Planned and Done are parsed from text with rndExact, so "2.5" stays 2.5. A zero AFrom leaves
// both the source location id and FromCode empty; any other value gets one fixed source code.
// Every line goes to the same target code.
TWmsTaskLine Line(const char* ACode, const char* AName, const char* APlanned, const char* ADone,
                  TWmsTaskLineState AState = wlsOpen, int32_t AFrom = 5) {
  TWmsTaskLine line;
  line.ProductCode = QString::fromUtf8(ACode);
  line.ProductName = QString::fromUtf8(AName);
  line.BaseUnit = QStringLiteral("szt.");
  line.Planned = Currency::Parse(QString::fromUtf8(APlanned), rndExact);
  line.Done = Currency::Parse(QString::fromUtf8(ADone), rndExact);
  line.State = AState;
  line.FromLocationId = AFrom;
  line.FromCode = AFrom ? QStringLiteral("A-01-01") : QString();
  line.ToCode = QStringLiteral("WYD-01");
  return line;
}

// Kind, year and sequence feed the task number in the title: a picking with sequence 12 prints as
// "KOM 12/...", a collect as "ZEB". The id, warehouse name, date and wtsInProgress state are the
// same for every test.
TWmsTask Task(TWmsTaskKind AKind, int32_t ASequence, int32_t AYear) {
  TWmsTask task;
  task.Id = 3;
  task.Kind = AKind;
  task.Year = AYear;
  task.Sequence = ASequence;
  task.State = wtsInProgress;
  task.WarehouseName = QStringLiteral("Magazyn główny");
  task.Date = QDateTime(QDate(2025, 11, 27), QTime(15, 13));
  return task;
}

// Keeps the captions in sheet order, so one comparison checks both which header pairs appear and
// their order.
QStringList PairCaptions(const TPrintSection& ASection) {
  QStringList captions;
  for (const TPrintPair& pair : ASection.Pairs) captions << pair.Caption;
  return captions;
}

QString PairValue(const TPrintSection& ASection, const QString& ACaption) {
  for (const TPrintPair& pair : ASection.Pairs)
    if (pair.Caption == ACaption) return pair.Value;
  return QStringLiteral("<none>");
}

// Folds each column into "caption width" with an "R" suffix when it is right-aligned, then joins
// them with " | ". For example, a right-aligned "Lp." of width 4 becomes "Lp. 4R", so one string
// comparison checks the captions, widths and alignment of the whole column set.
QString Columns(const TPrintSection& ASection) {
  QStringList columns;
  for (const TPrintColumn& column : ASection.Columns)
    columns << QStringLiteral("%1 %2%3").arg(column.Caption).arg(column.Width).arg(column.Align == paRight ? "R" : "");
  return columns.join(QStringLiteral(" | "));
}

// The signature line the sheet appends to the section notes directly after "Pozycji: N.". It
// begins with three spaces, which is why the expected notes are a plain concatenation.
const QString Signatures = QStringLiteral("   Wykonał: ................................   Sprawdził: ................................");

} // namespace

// A collect task built from a stock document with a party and urgent priority, checked for its
// header pairs, its ten-column layout and the lines it drops.
TEST(WmsTaskPrintsTest, CollectSheetLeavesOutUnallocatedLinesAndShowsItsParty) {
  // The default locale is process-wide and sets the decimal comma and number formatting, so each
  // test sets it before building a sheet.
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  TWmsTask task = Task(wtkCollect, 12, 2025);
  task.Source = wtoDocument;
  task.SourceNumber = QStringLiteral("WZ 4/2025");
  task.Party = TStockParty::Make(8, QStringLiteral("Sklep Morski"), QStringLiteral("5850000000"));
  task.Priority = WmsTaskPriorityUrgent;
  // Four lines go in and three rows come out. T2 is short and has no source location, so it is
  // dropped. T3 is short but has a location, so it stays with blank quantities and the note
  // "brak". T4's planned 2.5 prints as "2,5". A zero Done prints as an empty cell.
  task.Lines = {Line("T1", "Śruba", "10", "4"), Line("T2", "Nakrętka", "3", "0", wlsShort, 0),
                Line("T3", "Podkładka", "0", "0", wlsShort), Line("T4", "Klucz", "2.5", "0")};
  task.Lines[0].Note = QStringLiteral("ostrożnie");
  // false asks for the non-blind sheet; the blind flag only affects the expected-quantity column
  // checked in the receipt test.
  const TPrintDocument sheet = TWmsTaskPrints::TaskSheet(Firm(), task, false);
  EXPECT_EQ(sheet.Title, WmsTaskKindText(wtkCollect) + QStringLiteral(" ZEB 12/2025"));
  EXPECT_EQ(sheet.Subtitle, QStringLiteral("Hurtownia Bałtyk (NIP 585-123-45-67)"));
  EXPECT_TRUE(sheet.Landscape);
  EXPECT_TRUE(sheet.Footer.isEmpty());
  ASSERT_EQ(sheet.Sections.size(), 1);
  const TPrintSection& section = sheet.Sections[0];
  EXPECT_EQ(section.Title, QStringLiteral("Zadanie magazynowe WMS - do zebrania"));
  // No "Termin" or "Wykonuje" pair appears here. The receipt below sets DueDate and AssignedUser
  // and gets both. "Dokument magazynowy" follows from the wtoDocument source.
  EXPECT_EQ(PairCaptions(section), (QStringList{QStringLiteral("Firma"), QStringLiteral("Zadanie"),
                                                QStringLiteral("Magazyn"), QStringLiteral("Data"),
                                                QStringLiteral("Dokument magazynowy"), QStringLiteral("Kontrahent"),
                                                QStringLiteral("Priorytet")}));
  EXPECT_EQ(PairValue(section, QStringLiteral("Data")), QStringLiteral("2025.11.27 15:13"));
  EXPECT_EQ(PairValue(section, QStringLiteral("Dokument magazynowy")), QStringLiteral("WZ 4/2025"));
  // A party's NIP is shown as stored, ungrouped, unlike the firm's NIP in the subtitle. A party
  // without a NIP shows only its name (see "Dostawca" below).
  EXPECT_EQ(PairValue(section, QStringLiteral("Kontrahent")), QStringLiteral("Sklep Morski (NIP 5850000000)"));
  EXPECT_EQ(PairValue(section, QStringLiteral("Priorytet")), QStringLiteral("pilne"));
  EXPECT_EQ(Columns(section), QStringLiteral("Lp. 4R | Z lokalizacji 11 | Do lokalizacji 11 | Kod 12 | Nazwa 28 | "
                                             "Partia 12 | J.m. 6 | Ilość 9R | Wykonano 9R | Uwagi 14"));
  // The rows are numbered 1 to 3 after the drop, so T3 takes Lp. 2 and not 3.
  ASSERT_EQ(section.Rows.size(), 3);
  const QStringList expected[] = {
      {"1", "A-01-01", "WYD-01", "T1", "Śruba", "", "szt.", "10", "4", "ostrożnie"},
      {"2", "A-01-01", "WYD-01", "T3", "Podkładka", "", "szt.", "", "", "brak"},
      {"3", "A-01-01", "WYD-01", "T4", "Klucz", "", "szt.", "2,5", "", ""},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(section.Rows[i].Cells, expected[i]) << i;
    EXPECT_FALSE(section.Rows[i].Bold);
  }
  // The collect sheet has no totals. Its notes count the printed rows, three, and not the four
  // task lines.
  EXPECT_TRUE(section.Totals.isEmpty());
  EXPECT_EQ(section.Notes, QStringLiteral("Pozycji: 3.") + Signatures);
  // Validate returns a list of problems; an empty list means the built document passed its own
  // checks.
  EXPECT_TRUE(sheet.Validate().isEmpty());
}

// The picking title prefix, then one receipt printed both ways, blind and not, and finally a
// put-away with nothing but the basics.
TEST(WmsTaskPrintsTest, PickingTitleAndReceiptPairsColumnsShortLinesAndBlindQuantities) {
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  EXPECT_EQ(TWmsTaskPrints::TaskSheet(Firm(), Task(wtkPicking, 12, 2025), false).Title,
            QStringLiteral("Kompletacja KOM 12/2025"));

  TWmsTask receipt = Task(wtkReceipt, 1, 2026);
  receipt.Source = wtoSupplierOrder;
  receipt.SourceNumber = QStringLiteral("ZD 7/2026");
  receipt.Party = TStockParty::Make(9, QStringLiteral("Dostawca Nord"), QString());
  receipt.DeliveryNumber = QStringLiteral("FV 100/2026");
  receipt.AssignedUser = QStringLiteral("Anna Nowak");
  receipt.DueDate = QDateTime(QDate(2026, 1, 9), QTime(0, 0));
  receipt.Priority = WmsTaskPriorityLow;
  // Unlike the collect sheet, the receipt keeps T2 even though it is short and has no source
  // location; it still shows "brak". T1 received 12 against 10 planned, and T3 received 1 against
  // 0 planned.
  receipt.Lines = {Line("T1", "Śruba", "10", "12"), Line("T2", "Nakrętka", "5", "0", wlsShort, 0),
                   Line("T3", "Klucz", "0", "1")};
  receipt.Lines[0].Batch = QStringLiteral("L1");
  receipt.Lines[0].Expiry = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
  // Pairs the blind flag with the expected "Oczekiwano" cells (column 5). Everything else checked
  // in the loop must be identical for both flags.
  struct TCase {
    bool Blind;
    QStringList Planned;
  };
  // Not blind: planned 10, 5 and 0 print as "10", "5" and "" (zero shows blank). Blind: all three
  // are blank. The received column stays filled either way.
  for (const TCase& c : {TCase{false, {"10", "5", ""}}, TCase{true, {"", "", ""}}}) {
    const TPrintSection section = TWmsTaskPrints::TaskSheet(Firm(), receipt, c.Blind).Sections[0];
    EXPECT_EQ(PairCaptions(section),
              (QStringList{QStringLiteral("Firma"), QStringLiteral("Zadanie"), QStringLiteral("Magazyn"),
                           QStringLiteral("Data"), QStringLiteral("Termin"), QStringLiteral("Zamówienie do dostawcy"),
                           QStringLiteral("Dostawca"), QStringLiteral("Dokument dostawcy"), QStringLiteral("Wykonuje"),
                           QStringLiteral("Priorytet")}));
    // "Termin" shows only the date in year-first dotted form, without the time that "Data"
    // carries.
    EXPECT_EQ(PairValue(section, QStringLiteral("Termin")), QStringLiteral("2026.01.09"));
    EXPECT_EQ(PairValue(section, QStringLiteral("Dostawca")), QStringLiteral("Dostawca Nord"));
    EXPECT_EQ(PairValue(section, QStringLiteral("Priorytet")), QStringLiteral("niski"));
    // The receipt layout has eight columns and no location columns, and its name column widens
    // from 28 to 36.
    EXPECT_EQ(Columns(section), QStringLiteral("Lp. 4R | Kod 12 | Nazwa 36 | Partia 12 | J.m. 6 | Oczekiwano 9R | "
                                               "Przyjęto 9R | Uwagi 14"));
    ASSERT_EQ(section.Rows.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(section.Rows[i].Cells[5], c.Planned[i]) << c.Blind << i;
    // The batch cell gets the expiry appended as "(do ...)" in day-first dotted form.
    EXPECT_EQ(section.Rows[0].Cells[3], QStringLiteral("L1 (do 31.12.2026)"));
    EXPECT_EQ(section.Rows[0].Cells[6], QStringLiteral("12"));
    EXPECT_EQ(section.Rows[1].Cells[6], QString());
    EXPECT_EQ(section.Rows[1].Cells[7], QStringLiteral("brak"));
    EXPECT_EQ(section.Rows[2].Cells[6], QStringLiteral("1"));
  }

  // A put-away with no source, party, due date, assignee or lines has only the five basic pairs.
  // Its notes still carry the count, "Pozycji: 0.", and the signatures.
  const TPrintSection bare = TWmsTaskPrints::TaskSheet(Firm(), Task(wtkPutAway, 2, 2026), false).Sections[0];
  EXPECT_EQ(PairCaptions(bare), (QStringList{QStringLiteral("Firma"), QStringLiteral("Zadanie"), QStringLiteral("Magazyn"),
                                             QStringLiteral("Data"), QStringLiteral("Priorytet")}));
  EXPECT_TRUE(bare.Rows.isEmpty());
  EXPECT_EQ(bare.Notes, QStringLiteral("Pozycji: 0.") + Signatures);
}

// Exports the sheet to PDF and reads the text back with pdftotext. It then opens the real print
// preview through the modal hook and counts its pages.
TEST(WmsTaskPrintsTest, SheetPdfAndPrintPreview) {
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  TWmsTask task = Task(wtkPicking, 12, 2025);
  task.Lines = {Line("T1", "Śruba", "10", "4"), Line("T2", "Nakrętka", "3", "0")};
  const TPrintDocument sheet = TWmsTaskPrints::TaskSheet(Firm(), task, false);

  TTestFolder folder;
  TPrintReport report;
  // Prepare takes the document and must come before ExportToPdf.
  report.Prepare(sheet);
  const QString path = folder.File(QStringLiteral("arkusz.pdf"));
  report.ExportToPdf(path);
  QProcess tool;
  // pdftotext has to be on the PATH. "-layout" keeps the column positions and "-" sends the text
  // to stdout. waitForFinished also returns false when the process cannot start, so a missing tool
  // fails the assert.
  tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  ASSERT_TRUE(tool.waitForFinished(30000));
  const QString text = QString::fromUtf8(tool.readAllStandardOutput());
  // Checks the title, the section title for a picking, a location code, both product names and the
  // item count.
  for (const char* part : {"Kompletacja KOM 12/2025", "Zadanie magazynowe WMS - kompletacja", "A-01-01", "Śruba",
                           "Nakrętka", "Pozycji: 2."})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;

  int pages = 0;
  QImage shot;
  // ShowDocument opens a modal dialog, and this responder answers it. It sizes and shows the
  // dialog, forces the preview to lay out, and reads the page count and a screenshot. It always
  // returns mrCancel, so nothing is printed. A dialog without a preview widget is cancelled
  // untouched.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto* preview = ADialog.findChild<QPrintPreviewWidget*>();
    if (!preview) return int(mrCancel);
    ADialog.resize(1100, 700);
    ADialog.show();
    preview->updatePreview();
    pages = preview->pageCount();
    shot = ADialog.grab().toImage();
    return int(mrCancel);
  });
  TPrintReport::ShowDocument(sheet);
  // Clears the responder, because the lambda captures pages and shot by reference and they die
  // with this test.
  TAppModal::SetResponder({});
  // Two lines fit on one landscape page.
  EXPECT_EQ(pages, 1);
  EXPECT_FALSE(shot.isNull());
  // The screenshot is saved only when the environment variable names a folder.
  if (const QString out = qEnvironmentVariable("VARENTA_WMSUI_PNG"); !out.isEmpty())
    shot.save(out + QStringLiteral("/task-sheet-preview.png"));
}
