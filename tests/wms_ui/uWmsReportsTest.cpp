// The WMS report tables: the quantity text under two locales, the expiry items, the five tables built
// from rows made here, the print read back from its PDF, and the CSV byte for byte and against Python's
// csv module.
#include "firms/uCompany.h"
#include "stock_ui/uStockTurnover.h"
#include "tests/support/uTestFolders.h"
#include "ui/uPrintReport.h"
#include "wms_ui/uWmsReports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Test quantities are written with a dot and parsed exactly, with no rounding.
Currency Q(const char* AText) { return Currency::Parse(QString::fromUtf8(AText), rndExact); }

// The NIP is stored as bare digits; the print subtitle shows it grouped with dashes.
TCompany Firm() {
  TCompany firm;
  firm.Id = 1;
  firm.ShortName = QStringLiteral("Hurtownia Bałtyk");
  firm.Nip = QStringLiteral("5851234567");
  return firm;
}

// Every location made here has id 1 and is active; only the code, zone, product count and quantity
// vary.
TWmsLocation Location(const char* ACode, const char* AZone, int AProducts, const char* AQuantity) {
  TWmsLocation location;
  location.Id = 1;
  location.Code = QString::fromUtf8(ACode);
  location.ZoneName = QString::fromUtf8(AZone);
  location.ProductCount = AProducts;
  location.Quantity = Q(AQuantity);
  location.Active = true;
  return location;
}

// Each item is 2.5 units of the same product, with batch L1 unless another batch is given.
TWmsStockItem Stock(const char* ALocation, const QDate& AExpiry, const char* ABatch = "L1") {
  TWmsStockItem item;
  item.LocationCode = QString::fromUtf8(ALocation);
  item.ProductCode = QStringLiteral("T1");
  item.ProductName = QStringLiteral("Jogurt");
  item.UnitName = QStringLiteral("szt.");
  item.Batch = QString::fromUtf8(ABatch);
  item.Expiry = AExpiry;
  item.Quantity = Q("2.5");
  return item;
}

// Each column is written as "Caption Width" with "R" appended when right-aligned, for example
// "Ilość 10R", and the columns are joined with " | ".
QString Columns(const TWmsReportTable& ATable) {
  QStringList columns;
  for (const TWmsReportColumn& column : ATable.Columns)
    columns << QStringLiteral("%1 %2%3").arg(column.Caption).arg(column.Width).arg(column.Align == paRight ? "R" : "");
  return columns.join(QStringLiteral(" | "));
}

// A fixed date makes every days-left value fixed as well.
const QDate Today(2026, 3, 10);

} // namespace

TEST(WmsReportsTest, QuantityTextIsTheSameUnderPolishAndEnglishLocales) {
  const struct {
    const char* Value;
    const char* Text;
  } cases[] = {{"12.5", "12,5"},   {"3", "3"},           {"0.125", "0,125"}, {"-1.5", "-1,5"},
               {"0.0001", "0,0001"}, {"1234567.5", "1234567,5"}, {"0", "0"},     {"-0.0001", "-0,0001"}};
  // Under both locales the text uses a decimal comma with no grouping (1234567,5), keeps the sign
  // of -0,0001, and equals CsvNumber, so it does not depend on the locale.
  for (QLocale::Language language : {QLocale::Polish, QLocale::English}) {
    QLocale::setDefault(QLocale(language));
    for (const auto& c : cases) {
      EXPECT_EQ(ReportQuantityText(Q(c.Value)), QString::fromUtf8(c.Text)) << c.Value << " " << language;
      EXPECT_EQ(ReportQuantityText(Q(c.Value)), TStockTurnover::CsvNumber(Q(c.Value)));
    }
  }
  // Restores the Polish default locale for the tests that follow.
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
}

TEST(WmsReportsTest, ExpiryItemsTheirDaysStateAndOrder) {
  // The input is deliberately out of order: C-01 has no expiry, D-02 lies exactly 30 days on, D-01
  // 31 days on, and a-01 and B-01 are tied at 5 days.
  const TWmsStockItems stock{Stock("B-01", Today.addDays(5)),  Stock("C-01", QDate()),
                             Stock("B-02", Today),             Stock("a-01", Today.addDays(5)),
                             Stock("A-02", Today.addDays(-1)), Stock("D-01", Today.addDays(31)),
                             Stock("D-02", Today.addDays(30))};
  struct TCase {
    int Days;
    QStringList Codes;
    QList<int> DaysLeft;
  };
  // With 30 days, D-02 at exactly 30 is kept, while D-01 at 31 and C-01 without an expiry are
  // dropped; the 5-day tie puts a-01 before B-01, unlike the input order. With 0 days only the
  // expired and today's batches remain.
  for (const TCase& c : {TCase{30, {"A-02", "B-02", "a-01", "B-01", "D-02"}, {-1, 0, 5, 5, 30}},
                         TCase{0, {"A-02", "B-02"}, {-1, 0}}}) {
    const TWmsExpiryItems items = TWmsReports::ExpiryItems(stock, Today, c.Days);
    QStringList codes;
    QList<int> daysLeft;
    for (const TWmsExpiryItem& item : items) {
      codes << item.Stock.LocationCode;
      daysLeft << item.DaysLeft;
    }
    EXPECT_EQ(codes, c.Codes) << c.Days;
    EXPECT_EQ(daysLeft, c.DaysLeft) << c.Days;
    // In both cases A-02 (-1) is the one expired item; B-02, at day 0, is ending, not expired.
    EXPECT_EQ(TWmsReports::CountExpired(items), 1);
    EXPECT_TRUE(items[0].Expired());
    EXPECT_EQ(items[0].StateText(), QStringLiteral("po terminie"));
    EXPECT_FALSE(items[1].Expired());
    EXPECT_EQ(items[1].StateText(), QStringLiteral("kończy się"));
  }
}

TEST(WmsReportsTest, LocationTablesStatesAndNotes) {
  // The blocked location is empty and has a barcode; the inactive one holds a product.
  TWmsLocation blocked = Location("A-02", "Regały", 0, "0");
  blocked.Blocked = true;
  blocked.BlockReason = QStringLiteral("uszkodzony regał");
  blocked.Barcode = QStringLiteral("LOC-A02");
  TWmsLocation inactive = Location("A-03", "Regały", 1, "4");
  inactive.Active = false;
  // with a product but nothing of it left: occupied, not empty
  const TWmsLocations locations{Location("A-01", "Regały", 2, "12.5"), blocked, inactive,
                                Location("A-04", "Regały", 1, "0")};

  const TWmsReportTable occupancy = TWmsReports::OccupancyTable(locations);
  EXPECT_EQ(occupancy.Title, QStringLiteral("Zajętość lokalizacji"));
  EXPECT_EQ(Columns(occupancy), QStringLiteral("Adres 14 | Strefa 14 | Towarów 8R | Ilość 10R | Stan lokalizacji 18"));
  ASSERT_EQ(occupancy.Rows.size(), 4);
  EXPECT_EQ(occupancy.Rows[0], (QStringList{"A-01", "Regały", "2", "12,5", "aktywna"}));
  EXPECT_EQ(occupancy.Rows[1][4], QStringLiteral("zablokowana: uszkodzony regał"));
  EXPECT_EQ(occupancy.Rows[2][4], QStringLiteral("nieaktywna"));
  EXPECT_EQ(occupancy.Rows[3], (QStringList{"A-04", "Regały", "1", "0", "aktywna"}));
  EXPECT_EQ(occupancy.Notes, QStringLiteral("Lokalizacji: 4, zajętych: 3, pustych: 1."));

  // The empty table lists only A-02, with its barcode and its block reason in the state.
  const TWmsReportTable empty = TWmsReports::EmptyLocationsTable(locations);
  EXPECT_EQ(empty.Title, QStringLiteral("Puste lokalizacje"));
  EXPECT_EQ(Columns(empty), QStringLiteral("Adres 16 | Strefa 16 | Kod kreskowy 16 | Stan lokalizacji 20"));
  ASSERT_EQ(empty.Rows.size(), 1);
  EXPECT_EQ(empty.Rows[0], (QStringList{"A-02", "Regały", "LOC-A02", "zablokowana: uszkodzony regał"}));
  EXPECT_EQ(empty.Notes, QStringLiteral("Pustych lokalizacji: 1."));
  EXPECT_EQ(TWmsReports::EmptyLocations(locations).size(), 1);
}

TEST(WmsReportsTest, UnlocatedExpiryAndMoveTables) {
  // Book 10 against located 7.5 gives 2.5 to put away.
  TWmsReconcileItem batch;
  batch.ProductCode = QStringLiteral("T1");
  batch.ProductName = QStringLiteral("Jogurt");
  batch.UnitName = QStringLiteral("szt.");
  batch.TrackBatches = true;
  batch.Batch = QStringLiteral("L1");
  batch.Expiry = QDate(2026, 12, 31);
  batch.BookQuantity = Q("10");
  batch.LocatedQuantity = Q("7.5");
  // Without batch tracking the batch cell stays empty even though L1 was copied; book 1 against
  // located 3 gives 2 to take out.
  TWmsReconcileItem plain = batch;
  plain.TrackBatches = false;
  plain.BookQuantity = Q("1");
  plain.LocatedQuantity = Q("3");
  // Equal quantities still give a row, with both difference cells blank, and it is counted in
  // neither note figure.
  TWmsReconcileItem equal = batch;
  equal.LocatedQuantity = equal.BookQuantity;
  const TWmsReportTable unlocated = TWmsReports::UnlocatedTable({batch, plain, equal});
  EXPECT_EQ(unlocated.Title, QStringLiteral("Towary bez lokalizacji (uzgodnienie ze stanem)"));
  EXPECT_EQ(Columns(unlocated), QStringLiteral("Kod 12 | Nazwa 30 | Partia 14 | Stan 9R | W lokalizacjach 10R | "
                                               "Do rozlokowania 10R | Do zebrania 10R | J.m. 6"));
  ASSERT_EQ(unlocated.Rows.size(), 3);
  EXPECT_EQ(unlocated.Rows[0], (QStringList{"T1", "Jogurt", "L1 (do 31.12.2026)", "10", "7,5", "2,5", "", "szt."}));
  EXPECT_EQ(unlocated.Rows[1], (QStringList{"T1", "Jogurt", "", "1", "3", "", "2", "szt."}));
  EXPECT_EQ(unlocated.Rows[2], (QStringList{"T1", "Jogurt", "L1 (do 31.12.2026)", "10", "10", "", "", "szt."}));
  EXPECT_EQ(unlocated.Notes, QStringLiteral("Do rozlokowania: 1 pozycji, do zebrania: 1 (wydania spoza WMS albo różnice "
                                            "do wyjaśnienia)."));

  const TWmsExpiryItems items =
      TWmsReports::ExpiryItems({Stock("A-01", Today.addDays(-2)), Stock("A-02", Today.addDays(3))}, Today, 7);
  // With a 7-day window, batches 2 days past and 3 days ahead both appear; the title uses the day
  // count even for an empty table.
  const TWmsReportTable expiry = TWmsReports::ExpiryTable(items, 7);
  EXPECT_EQ(expiry.Title, QStringLiteral("Partie po terminie i kończące się w ciągu 7 dni"));
  EXPECT_EQ(TWmsReports::ExpiryTable({}, 0).Title, QStringLiteral("Partie po terminie i kończące się w ciągu 0 dni"));
  EXPECT_EQ(Columns(expiry), QStringLiteral("Lokalizacja 12 | Kod 12 | Nazwa 28 | Partia 12 | Ważna do 10 | Dni 6R | "
                                            "Ilość 9R | J.m. 6 | Stan 10"));
  ASSERT_EQ(expiry.Rows.size(), 2);
  // The expiry cell is formatted year.month.day, and the days cell holds the signed difference.
  EXPECT_EQ(expiry.Rows[0],
            (QStringList{"A-01", "T1", "Jogurt", "L1", "2026.03.08", "-2", "2,5", "szt.", "po terminie"}));
  EXPECT_EQ(expiry.Rows[1][5], QStringLiteral("3"));
  EXPECT_EQ(expiry.Rows[1][8], QStringLiteral("kończy się"));
  EXPECT_EQ(expiry.Notes, QStringLiteral("Partii: 2, w tym po terminie: 1."));

  TWmsMove in = NewWmsMove(1, 0, wmkPutAway, 0, 5, 3, Q("4"), QStringLiteral("L1"), QDate(2026, 12, 31));
  in.Date = QDateTime(QDate(2026, 3, 9), QTime(8, 5, 30));
  in.ToCode = QStringLiteral("A-01");
  in.ProductCode = QStringLiteral("T1");
  in.ProductName = QStringLiteral("Jogurt");
  in.UnitName = QStringLiteral("szt.");
  in.DocumentNumber = QStringLiteral("PZ 1/2026");
  in.UserName = QStringLiteral("Anna");
  in.Note = QStringLiteral("nie w wydruku");
  // The take-out copies the put-away, then moves its location to the source side and drops batch
  // and expiry.
  TWmsMove out = in;
  out.Kind = wmkTakeOut;
  out.FromLocationId = 5;
  out.FromCode = QStringLiteral("A-01");
  out.ToLocationId = 0;
  out.ToCode.clear();
  out.Batch.clear();
  out.Expiry = QDate();
  // The moves table has 11 columns; the note is not among them, so it never reaches the print or
  // the CSV.
  const TWmsReportTable moves = TWmsReports::MovesTable({in, out});
  EXPECT_EQ(moves.Title, QStringLiteral("Historia ruchów WMS"));
  EXPECT_EQ(Columns(moves), QStringLiteral("Data 13 | Rodzaj 13 | Kod 10 | Nazwa 22 | Partia 10 | Ilość 8R | J.m. 5 | "
                                           "Z lokalizacji 9 | Do lokalizacji 9 | Dokument 10 | Użytkownik 12"));
  ASSERT_EQ(moves.Rows.size(), 2);
  // The date is shown to the minute, and an empty source location is shown as "(poza)".
  EXPECT_EQ(moves.Rows[0], (QStringList{"2026.03.09 08:05", MoveKindText(wmkPutAway), "T1", "Jogurt",
                                        "L1 (do 31.12.2026)", "4", "szt.", "(poza)", "A-01", "PZ 1/2026", "Anna"}));
  EXPECT_EQ(moves.Rows[1][1], MoveKindText(wmkTakeOut));
  // A move without a batch leaves the batch cell empty.
  EXPECT_EQ(moves.Rows[1][4], QString());
  EXPECT_EQ(moves.Rows[1][7], QStringLiteral("A-01"));
  EXPECT_EQ(moves.Rows[1][8], QStringLiteral("(poza)"));
  EXPECT_EQ(moves.Notes, QStringLiteral("Ruchów: 2."));
}

TEST(WmsReportsTest, PrintDocumentAndItsPdf) {
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  const TWmsReportTable table = TWmsReports::OccupancyTable({Location("A-01", "Regały", 2, "12.5"),
                                                             Location("A-02", "Regały", 0, "0")});
  // The print document adds the firm, the warehouse and the report date to the table.
  const TPrintDocument document = table.ToPrintDocument(Firm(), QStringLiteral("Magazyn główny"), Today);
  EXPECT_EQ(document.Title, QStringLiteral("Zajętość lokalizacji"));
  EXPECT_EQ(document.Subtitle, QStringLiteral("Hurtownia Bałtyk (NIP 585-123-45-67) - Magazyn główny, 2026.03.10"));
  EXPECT_TRUE(document.Landscape);
  ASSERT_EQ(document.Sections.size(), 1);
  const TPrintSection& section = document.Sections[0];
  EXPECT_EQ(section.Title, QStringLiteral("Zajętość lokalizacji"));
  ASSERT_EQ(section.Pairs.size(), 3);
  EXPECT_EQ(section.Pairs[0].Caption + u'=' + section.Pairs[0].Value,
            QStringLiteral("Firma=Hurtownia Bałtyk (NIP 585-123-45-67)"));
  EXPECT_EQ(section.Pairs[1].Caption + u'=' + section.Pairs[1].Value, QStringLiteral("Magazyn=Magazyn główny"));
  EXPECT_EQ(section.Pairs[2].Caption + u'=' + section.Pairs[2].Value, QStringLiteral("Na dzień=2026.03.10"));
  // Six columns: the "Lp." ordinal plus the table's five, so table columns shift right by one;
  // column 3 is the right-aligned product count.
  ASSERT_EQ(section.Columns.size(), 6);
  EXPECT_EQ(section.Columns[0].Caption, QStringLiteral("Lp."));
  EXPECT_EQ(section.Columns[0].Width, 4);
  EXPECT_EQ(section.Columns[0].Align, paRight);
  EXPECT_EQ(section.Columns[3].Align, paRight);
  ASSERT_EQ(section.Rows.size(), 2);
  EXPECT_EQ(section.Rows[0].Cells, (QStringList{"1", "A-01", "Regały", "2", "12,5", "aktywna"}));
  EXPECT_EQ(section.Rows[1].Cells[0], QStringLiteral("2"));
  EXPECT_FALSE(section.Rows[1].Bold);
  EXPECT_EQ(section.Notes, QStringLiteral("Lokalizacji: 2, zajętych: 1, pustych: 1."));
  // A table without rows prints "Brak pozycji." as its notes instead of its own.
  EXPECT_EQ(TWmsReports::MovesTable({}).ToPrintDocument(Firm(), QString(), Today).Sections[0].Notes,
            QStringLiteral("Brak pozycji."));

  TTestFolder folder;
  TPrintReport report;
  // The PDF is read back with pdftotext -layout, and each expected text must appear somewhere in
  // it.
  report.Prepare(document);
  const QString path = folder.File(QStringLiteral("raport.pdf"));
  report.ExportToPdf(path);
  QProcess tool;
  tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  ASSERT_TRUE(tool.waitForFinished(30000));
  const QString text = QString::fromUtf8(tool.readAllStandardOutput());
  for (const char* part : {"Zajętość lokalizacji", "Magazyn główny", "Na dzień", "2026.03.10", "Lp.", "A-01", "12,5",
                           "aktywna", "Lokalizacji: 2, zajętych: 1, pustych: 1."})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
}

TEST(WmsReportsTest, CsvBytesAndQuoting) {
  TWmsReportTable table;
  table.Title = QStringLiteral("Tytuł");
  table.Notes = QStringLiteral("Notatka");
  table.AddColumn(QStringLiteral("Kod"), 10, paLeft);
  table.AddColumn(QStringLiteral("Nazwa"), 20, paLeft);
  table.AddColumn(QStringLiteral("Ilość"), 8, paRight);
  // A table without rows still gives its header; fields are separated by ";" and lines end with CR
  // LF.
  EXPECT_EQ(table.ToCsv(), QStringLiteral("Kod;Nazwa;Ilość\r\n"));
  // Fields holding ";", a quote, CR or LF are quoted, with inner quotes doubled; commas, spaces
  // and empty fields are written unquoted.
  table.AddRow({QStringLiteral("T;1"), QStringLiteral("Śruba \"M6\""), QStringLiteral("12,5")});
  table.AddRow({QStringLiteral(" T2 "), QStringLiteral("Nakrętka, duża"), QString()});
  table.AddRow({QStringLiteral("a\r\nb"), QStringLiteral("x\ny"), QStringLiteral("c\rd")});
  EXPECT_EQ(table.ToCsv(), QStringLiteral("Kod;Nazwa;Ilość\r\n"
                                          "\"T;1\";\"Śruba \"\"M6\"\"\";12,5\r\n"
                                          " T2 ;Nakrętka, duża;\r\n"
                                          "\"a\r\nb\";\"x\ny\";\"c\rd\"\r\n"));
  const struct {
    const char* Field;
    const char* Csv;
  } fields[] = {{"", ""}, {"  ", "  "}, {"a,b", "a,b"}, {"\"", "\"\"\"\""}, {";", "\";\""}, {"\n", "\"\n\""}};
  for (const auto& f : fields) EXPECT_EQ(CsvField(QString::fromUtf8(f.Field)), QString::fromUtf8(f.Csv)) << f.Field;
}

// Generated cells of the characters that matter, written by us and by Python's csv.writer with ";",
// minimal quoting and CR LF, and ours read back by csv.reader.
TEST(WmsReportsTest, CsvAgreesWithPythonCsvModule) {
  // The alphabet holds the delimiter, the quote, CR, LF, a comma, a space and ordinary characters;
  // a fixed seed yields the same rows on every run.
  static const QString Alphabet = QStringLiteral(";\"\r\n, aZż1.");
  QRandomGenerator random(406);
  TWmsReportTable table;
  QJsonArray lines;
  const int columns = 5;
  QJsonArray captions;
  for (int c = 0; c < columns; ++c) {
    // Captions contain a space, ";" and a quote, so the header needs quoting too.
    table.AddColumn(QStringLiteral("K%1 ;\"").arg(c), 10, paLeft);
    captions.append(table.Columns.last().Caption);
  }
  lines.append(captions);
  for (int r = 0; r < 200; ++r) {
    QStringList cells;
    QJsonArray json;
    for (int c = 0; c < columns; ++c) {
      QString cell;
      // Cell lengths run from 0 to 5, so empty cells occur as well.
      const int length = static_cast<int>(random.bounded(6));
      for (int i = 0; i < length; ++i) cell += Alphabet.at(static_cast<int>(random.bounded(Alphabet.size())));
      cells << cell;
      json.append(cell);
    }
    table.AddRow(cells);
    lines.append(json);
  }
  const QByteArray ours = table.ToCsv().toUtf8();

  TTestFolder folder;
  const QString oursPath = folder.File(QStringLiteral("nasz.csv"));
  QFile file(oursPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(ours);
  file.close();
  // The script writes the JSON rows with Python's csv.writer in the same dialect, reads our file
  // back with csv.reader, and prints its own CSV, a NUL byte, and whether the read-back matched.
  const char* script = R"(import csv, io, json, sys
cells = json.loads(sys.stdin.read())
out = io.StringIO(newline='')
csv.writer(out, delimiter=';', quoting=csv.QUOTE_MINIMAL, lineterminator='\r\n').writerows(cells)
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    back = list(csv.reader(f, delimiter=';'))
sys.stdout.buffer.write(out.getvalue().encode('utf-8'))
sys.stdout.buffer.write(b'\0' + (b'same' if back == cells else b'different'))
)";
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), oursPath});
  ASSERT_TRUE(python.waitForStarted(30000));
  // The rows go to stdin as compact JSON; closing the write channel lets Python's read return.
  python.write(QJsonDocument(lines).toJson(QJsonDocument::Compact));
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished(30000));
  const QByteArray output = python.readAllStandardOutput();
  // The NUL cannot occur in the CSV because the alphabet has none, so the last one splits the
  // output.
  const qsizetype split = output.lastIndexOf('\0');
  ASSERT_GE(split, 0) << python.readAllStandardError().constData();
  // Python's writer must produce exactly our bytes, and its reader must recover exactly our cells.
  EXPECT_EQ(output.left(split), ours);
  EXPECT_EQ(output.mid(split + 1), QByteArray("same"));
}
