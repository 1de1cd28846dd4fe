/*
 * Checks the rules of the printable document model and its text helpers. Sections refuse columns
 * with a non-positive width or added after rows or totals, and rows or totals whose cell count
 * differs from the columns. Validate reports only the first problem it finds, and Text renders the
 * document as CRLF plain text from copies of the sections. The money and date helpers format
 * values for print. ErrorOf runs an action and returns the EPrintDocumentError message, so each
 * rule is checked by its exact text.
 */
#include "ui/uPrintDocument.h"

#include <gtest/gtest.h>

namespace {

// Returns an empty string when the action throws nothing; any other exception type escapes and
// fails the test.
QString ErrorOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EPrintDocumentError& e) {
    return e.Message();
  }
  return {};
}

} // namespace

TEST(PrintDocument, ColumnChecksWidthFirstThenOrder) {
  TPrintSection section = TPrintSection::Make(QStringLiteral("Stan"));
  section.AddColumn(QStringLiteral("Kod"), 1, paLeft);
  section.AddRow({QStringLiteral("T1")});
  // Width is checked first: zero and -1 report the width even though a row already closed the
  // column list, and only the positive width reaches the order rule.
  EXPECT_EQ(ErrorOf([&] { section.AddColumn(QStringLiteral("Ilość"), 0, paRight); }),
            QStringLiteral("Kolumna \"Ilość\" musi mieć dodatnią szerokość."));
  EXPECT_EQ(ErrorOf([&] { section.AddColumn(QStringLiteral("Ilość"), -1, paRight); }),
            QStringLiteral("Kolumna \"Ilość\" musi mieć dodatnią szerokość."));
  EXPECT_EQ(ErrorOf([&] { section.AddColumn(QStringLiteral("Ilość"), 1, paRight); }),
            QStringLiteral("Kolumny dodaje się przed wierszami tabeli."));

  // A total alone also closes the column list.
  TPrintSection totalled = TPrintSection::Make(QStringLiteral("S"));
  totalled.AddColumn(QStringLiteral("Kod"), 1, paLeft);
  totalled.AddTotal({QStringLiteral("Razem")});
  EXPECT_EQ(ErrorOf([&] { totalled.AddColumn(QStringLiteral("X"), 1, paLeft); }),
            QStringLiteral("Kolumny dodaje się przed wierszami tabeli."));
  // The refused AddColumn calls leave each section with its single column.
  EXPECT_EQ(section.Columns.size(), 1);
  EXPECT_EQ(totalled.Columns.size(), 1);
}

TEST(PrintDocument, RowsAndTotalsMustFitTheColumns) {
  TPrintSection section = TPrintSection::Make(QStringLiteral("Stan"));
  section.AddColumn(QStringLiteral("Kod"), 1, paLeft);
  section.AddColumn(QStringLiteral("Ilość"), 2, paRight);
  EXPECT_EQ(ErrorOf([&] { section.AddRow({QStringLiteral("T1")}); }),
            QStringLiteral("Wiersz tabeli \"Stan\" ma 1 komórek, a tabela 2 kolumn."));
  EXPECT_EQ(ErrorOf([&] { section.AddTotal({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}); }),
            QStringLiteral("Podsumowanie tabeli \"Stan\" ma 3 komórek, a tabela 2 kolumn."));
  // A row or total with the wrong cell count is not stored.
  EXPECT_TRUE(section.Rows.isEmpty());
  EXPECT_TRUE(section.Totals.isEmpty());

  section.AddRow({QStringLiteral("T1"), QStringLiteral("5")}, true);
  section.AddTotal({QStringLiteral("Razem"), QStringLiteral("5")});
  EXPECT_TRUE(section.Rows[0].Bold);
  // The row takes its bold flag from the call, while the total comes out bold although AddTotal is
  // given no flag.
  EXPECT_TRUE(section.Totals[0].Bold);

  TPrintSection bare = TPrintSection::Make(QString());
  // With no columns, an empty row matches the zero column count and is kept, yet the section still
  // has no table.
  bare.AddRow({});
  EXPECT_EQ(bare.Rows.size(), 1);
  EXPECT_FALSE(bare.HasTable());
}

TEST(PrintDocument, ValidateNamesTheFirstProblem) {
  // A title of only spaces and tabs counts as none; the next message quotes the title untrimmed,
  // spaces included.
  EXPECT_EQ(TPrintDocument::Make(QStringLiteral("  \t"), {}, false).Validate(), QStringLiteral("Wydruk nie ma tytułu."));
  TPrintDocument document = TPrintDocument::Make(QStringLiteral(" Stan "), {}, false);
  EXPECT_EQ(document.Validate(), QStringLiteral("Wydruk \" Stan \" nie ma treści."));

  TPrintSection pairsOnly = TPrintSection::Make(QString());
  pairsOnly.AddPair(QString(), QString());
  TPrintSection emptyTable = TPrintSection::Make(QStringLiteral("Pusta"));
  emptyTable.AddColumn(QStringLiteral("Kod"), 1, paLeft);
  document.AddSection(pairsOnly);
  document.AddSection(emptyTable);
  // A section holding just an empty pair, and a table with columns but no rows, both count as
  // content.
  EXPECT_EQ(document.Validate(), QString());

  // Pushing straight into Totals and Rows skips the checks of AddTotal and AddRow. "Pierwsza" gets
  // a total with no cells and "Druga" a row with two, both against one column, and Validate names
  // only the earlier one.
  TPrintSection first = emptyTable;
  first.Title = QStringLiteral("Pierwsza");
  first.Totals.push_back({{}, true});
  TPrintSection second = emptyTable;
  second.Title = QStringLiteral("Druga");
  second.Rows.push_back({{QStringLiteral("a"), QStringLiteral("b")}, false});
  document.AddSection(first);
  document.AddSection(second);
  EXPECT_EQ(document.Validate(), QStringLiteral("Tabela \"Pierwsza\" ma wiersz z niepoprawną liczbą komórek."));
}

TEST(PrintDocument, TextAndSectionCopies) {
  TPrintDocument document = TPrintDocument::Make(QStringLiteral("Stan"), QString(), true);
  document.Footer = QStringLiteral("stopka");
  TPrintSection section = TPrintSection::Make(QStringLiteral("A"));
  section.AddPair(QStringLiteral("Firma"), QStringLiteral("X"));
  section.AddColumn(QStringLiteral("Kod"), 1, paLeft);
  section.AddColumn(QStringLiteral("Ilość"), 1, paRight);
  section.AddRow({QStringLiteral("T1"), QStringLiteral("5")});
  document.AddSection(section);
  section.AddRow({QStringLiteral("T2"), QStringLiteral("6")});
  // AddSection stores a copy, so T2, added afterwards, is absent. The text is the title, an empty
  // subtitle line, the section title, "name: value" pairs, then the header and rows joined by " |
  // ", each line ended by CRLF; the footer is left out.
  EXPECT_EQ(document.Text(), QStringLiteral("Stan\r\n\r\nA\r\nFirma: X\r\nKod | Ilość\r\nT1 | 5\r\n"));

  TPrintSection next = TPrintSection::Make(QString());
  next.Notes = QStringLiteral("Uwagi");
  section.AddTotal({QStringLiteral("Razem"), QStringLiteral("11")});
  // Replacing the stored copy brings in T2 and the total; the untitled notes-only section adds an
  // empty line and then its notes.
  document.Sections[0] = section;
  document.AddSection(next);
  EXPECT_EQ(document.Text(), QStringLiteral("Stan\r\n\r\nA\r\nFirma: X\r\nKod | Ilość\r\nT1 | 5\r\nT2 | 6\r\n"
                                            "Razem | 11\r\n\r\nUwagi\r\n"));
}

TEST(PrintDocument, MoneyAndDateTexts) {
  const struct {
    const char* Value;
    const char* Text;
  } money[] = {{"1000000", "1 000 000,00"}, {"1234.5", "1 234,50"}, {"0", "0,00"}, {"-0.5", "-0,50"},
               {"-0.004", "0,00"}, {"0.005", "0,01"}, {"-999.995", "-1 000,00"}, {"123", "123,00"}};
  // Amounts come out rounded to two places half away from zero, grouped by spaces with a decimal
  // comma: 0.005 gives 0,01, -999.995 gives -1 000,00, and -0.004 rounds to zero and loses its
  // sign.
  for (const auto& c : money)
    EXPECT_EQ(PrintMoneyText(Currency::Parse(QString::fromUtf8(c.Value), rndHalfAwayFromZero)), QString::fromUtf8(c.Text)) << c.Value;
  // The lowest raw value reads as ten-thousandths, 922 337 203 685 477,5808 with a minus, and is
  // shown to two places as ...477,58.
  EXPECT_EQ(PrintMoneyText(Currency::FromRaw(INT64_MIN)), QStringLiteral("-922 337 203 685 477,58"));

  const QDateTime at(QDate(2026, 11, 27), QTime(15, 13, 59));
  // The date text drops the time. Both texts put dots between a zero-padded year, month and day,
  // also for years before 1900, and the date-time adds hours and minutes.
  EXPECT_EQ(PrintDateText(at), QStringLiteral("2026.11.27"));
  EXPECT_EQ(PrintDateText(QDate(1850, 1, 2)), QStringLiteral("1850.01.02"));
  EXPECT_EQ(PrintDateTimeText(at), QStringLiteral("2026.11.27 15:13"));
  EXPECT_EQ(PrintDateTimeText(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), QStringLiteral("1899.12.29 06:00"));
  // An invalid date or moment gives empty text.
  EXPECT_EQ(PrintDateText(QDate()), QString());
  EXPECT_EQ(PrintDateText(QDateTime()), QString());
  EXPECT_EQ(PrintDateTimeText(QDateTime()), QString());
}
