// The count model: mode codes and texts, numbers and states, validation at its limits, the scope test and
// text, count times, lines and the plan summary.
#include "wms_tasks/uWmsCount.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Builds the expected texts from UTF-8 because they contain Polish letters, which fromLatin1 would
// turn into other characters.
QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// Parses a decimal literal such as "0.5" or "-1" into Currency, rounding half away from zero.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }

// Sets the Polish locale as the process default for its own lifetime and restores the earlier
// default in its destructor. PlanSummary depends on it so that 1.5 is printed as "1,5".
class TPolishLocale {
public:
  TPolishLocale() : FPrevious(QLocale()) { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
  ~TPolishLocale() { QLocale::setDefault(FPrevious); }

private:
  // The default locale in force at construction, put back by the destructor.
  QLocale FPrevious;
};

// A new sheet for company 1 and warehouse 0, created at 2 April 2026 15:20. The first test checks
// the defaults this gives: that day as Date, a blind count, no location blocking and book mode.
TWmsCountSheet Sheet() {
  TWmsCountSheet sheet;
  InitWmsCountSheet(sheet, 1, 0, QDateTime(QDate(2026, 4, 2), QTime(15, 20)));
  return sheet;
}

// ALocated becomes WmsQuantity. A null ACounted gives a line that is not counted yet: IsCounted is
// false and Counted keeps its default. Any other text sets both.
TWmsCountLine Line(int32_t AId, int32_t ALocationId, int32_t AProductId, const QString& ABatch, const QDate& AExpiry,
                   const char* ALocated, const char* ACounted) {
  TWmsCountLine line;
  line.Id = AId;
  line.LocationId = ALocationId;
  line.ProductId = AProductId;
  line.Batch = ABatch;
  line.Expiry = AExpiry;
  line.WmsQuantity = C(ALocated);
  line.IsCounted = ACounted != nullptr;
  if (ACounted) line.Counted = C(ACounted);
  return line;
}

TEST(WmsCountModel, ModesNumbersAndStates) {
  EXPECT_EQ(CountModeCode(wcmBook), 1);
  EXPECT_EQ(CountModeCode(wcmPlacement), 2);
  // Only code 2 maps to placement mode. Every other code, including 0, 3 and -1, falls back to
  // book mode.
  for (const auto& [code, mode] : {std::pair{0, wcmBook}, {1, wcmBook}, {2, wcmPlacement}, {3, wcmBook}, {-1, wcmBook}})
    EXPECT_EQ(CountModeOfCode(code), mode) << code;
  EXPECT_EQ(CountModeText(wcmBook), U("Różnice księgowane (PW / RW)"));
  EXPECT_EQ(CountModeText(wcmPlacement), U("Tylko rozmieszczenie (bez dokumentów)"));

  TWmsCountSheet sheet = Sheet();
  EXPECT_EQ(sheet.CompanyId, 1);
  EXPECT_EQ(sheet.Date, QDate(2026, 4, 2));
  EXPECT_TRUE(sheet.Blind);
  EXPECT_FALSE(sheet.BlockLocations);
  EXPECT_EQ(sheet.Mode, wcmBook);
  // With no Sequence or Year the number reads "(nowy)". Once Sequence 7 and Year 2026 are set it
  // becomes "SPL 7/2026".
  EXPECT_EQ(CountSheetNumber(sheet), U("SPL (nowy)"));
  sheet.Sequence = 7;
  sheet.Year = 2026;
  EXPECT_EQ(CountSheetNumber(sheet), U("SPL 7/2026"));

  struct TCase {
    bool Closed;
    TWmsCountMode Mode;
    bool Blind;
    const char* Status;
    bool ShowsBook;
  };
  // In these cases the book quantity is hidden only on the open blind sheet. The open non-blind
  // sheet shows it, and both closed sheets show it even though Blind is set. An open sheet's
  // status names blindness, while a closed one names its mode.
  for (const TCase& c :
       {TCase{false, wcmBook, true, "otwarty, spis ślepy", false}, TCase{false, wcmPlacement, false, "otwarty", true},
        TCase{true, wcmBook, true, "zamknięty - różnice księgowane", true},
        TCase{true, wcmPlacement, true, "zamknięty - tylko rozmieszczenie", true}}) {
    sheet.Closed = c.Closed;
    sheet.Mode = c.Mode;
    sheet.Blind = c.Blind;
    EXPECT_EQ(CountSheetStatusText(sheet), U(c.Status));
    EXPECT_EQ(CountSheetShowsBook(sheet), c.ShowsBook) << c.Status;
  }
}

TEST(WmsCountModel, ValidationInOrderAtItsLimits) {
  const QString ok;
  const QString badDay = U("Dzień spisu jest nieprawidłowy.");
  const QString longDescription = U("Opis spisu może mieć najwyżej 500 znaków.");
  const QString longScope = U("Opis zakresu może mieć najwyżej 200 znaków.");
  const QString negative = U("Pozycja T1 Mleko: ilość spisana nie może być ujemna.");
  struct TCase {
    QDate Date;
    QString Description;
    QString Scope;
    bool NegativeCounted;
    bool NegativeNotCounted;
    QString Message;
  };
  // The padding shows that lengths are checked after trimming: 3 + 500 + 3 characters of
  // description still pass the 500 limit.
  const QString blanks = QStringLiteral("   ");
  // The day must be valid and lie between 2000-01-01 and 2099-12-31, both included. After that
  // come the description limit (500), the scope limit (200) and then negative counted quantities.
  // The sixth case breaks every rule but reports only the day.
  const TCase cases[] = {
      {QDate(), QString(), QString(), false, false, U("Podaj dzień spisu.")},
      {QDate(1999, 12, 31), QString(), QString(), false, false, badDay},
      {QDate(2100, 1, 1), QString(), QString(), false, false, badDay},
      {QDate(2000, 1, 1), QString(), QString(), false, false, ok},
      {QDate(2099, 12, 31), QString(), QString(), false, false, ok},
      // the first rule that applies wins
      {QDate(1999, 12, 31), QString(501, u'o'), QString(201, u'z'), true, false, badDay},
      {QDate(2026, 4, 2), blanks + QString(500, u'o') + blanks, blanks + QString(200, u'z') + blanks, false, true, ok},
      {QDate(2026, 4, 2), QString(501, u'o'), QString(201, u'z'), true, false, longDescription},
      {QDate(2026, 4, 2), QString(), QString(201, u'z'), true, false, longScope},
      {QDate(2026, 4, 2), QString(), QString(), true, false, negative},
      {QDate(2026, 4, 2), QString(), QString(), false, true, ok},
  };
  for (const TCase& c : cases) {
    TWmsCountSheet sheet = Sheet();
    sheet.Date = c.Date;
    sheet.Description = c.Description;
    sheet.Scope = c.Scope;
    // This first line (located 0, counted 1) never fails validation, so the expected message
    // depends only on the case fields.
    TWmsCountLine line = Line(1, 1, 1, QString(), QDate(), "0", "1");
    line.ProductCode = QStringLiteral("T1");
    line.ProductName = QStringLiteral("Mleko ");
    sheet.Lines.append(line);
    // The appended copy carries Counted -1. If it is marked uncounted (NegativeNotCounted), the
    // negative value is ignored and the sheet passes. The message names the product as "T1 Mleko",
    // with the trailing space of the name trimmed.
    if (c.NegativeCounted || c.NegativeNotCounted) {
      line.Counted = C("-1");
      line.IsCounted = c.NegativeCounted;
      sheet.Lines.append(line);
    }
    EXPECT_EQ(ValidateCountSheet(sheet), c.Message)
        << c.Date.toString().toStdString() << " " << c.Description.size() << " " << c.Scope.size();
  }
}

TEST(WmsCountModel, ScopeTest) {
  // Location 5 in zone 2 with the padded lower-case rack " b ", which the rack cases match
  // against.
  TWmsLocation location;
  location.Id = 5;
  location.ZoneId = 2;
  location.Rack = QStringLiteral(" b ");
  location.Active = true;
  struct TCase {
    const char* Code;
    bool Active;
    int32_t ZoneId;
    const char* Rack;
    const char* From;
    const char* To;
    QList<int32_t> Ids;
    bool Inactive;
    bool Included;
  };
  // An empty scope takes every active location, and an inactive one only with IncludeInactive.
  // Empty From or To leaves that bound open. "A-009" falls below "A-01" because '0' < '1' in the
  // fourth character, so it is out with that lower bound and in with that upper bound.
  const TCase cases[] = {
      {"A-01-05", true, 0, "", "", "", {}, false, true},
      {"A-01-05", false, 0, "", "", "", {}, false, false},
      {"A-01-05", false, 0, "", "", "", {}, true, true},
      // a list takes exactly its ids, not an inactive one unless asked
      {"A-01-05", true, 9, "X", "Z", "Z", {5}, false, true},
      {"A-01-05", true, 0, "", "", "", {4, 6}, false, false},
      {"A-01-05", false, 0, "", "", "", {5}, false, false},
      {"A-01-05", false, 0, "", "", "", {5}, true, true},
      // zone and rack
      {"A-01-05", true, 2, "", "", "", {}, false, true},
      {"A-01-05", true, 3, "", "", "", {}, false, false},
      {"A-01-05", true, 0, "  B", "", "", {}, false, true},
      {"A-01-05", true, 0, "C", "", "", {}, false, false},
      // the address range on upper-cased codes, ordinal, both bounds included
      {"a-01-05", true, 0, "", "A-01", "A-02", {}, false, true},
      {"A-02", true, 0, "", "A-01", "A-02", {}, false, true},
      {"A-02-01", true, 0, "", "A-01", "A-02", {}, false, false},
      {"A-00-99", true, 0, "", "A-01", "A-02", {}, false, false},
      {" A-01 ", true, 0, "", " a-01", "", {}, false, true},
      {"B-77", true, 0, "", "a-01", "", {}, false, true},
      {"A-009", true, 0, "", "a-01", "", {}, false, false},
      {"A-009", true, 0, "", "", "a-01", {}, false, true},
  };
  for (const TCase& c : cases) {
    // The scope is initialised here before the fields are set, unlike ScopeText, which fills a
    // default-constructed scope.
    TWmsCountScope scope;
    InitWmsCountScope(scope);
    scope.ZoneId = c.ZoneId;
    scope.Rack = QString::fromLatin1(c.Rack);
    scope.CodeFrom = QString::fromLatin1(c.From);
    scope.CodeTo = QString::fromLatin1(c.To);
    scope.LocationIds = c.Ids;
    scope.IncludeInactive = c.Inactive;
    location.Code = QString::fromLatin1(c.Code);
    location.Active = c.Active;
    EXPECT_EQ(ScopeIncludesLocation(scope, location), c.Included)
        << c.Code << " zone " << c.ZoneId << " rack " << c.Rack << " " << c.From << ".." << c.To;
  }
}

TEST(WmsCountModel, ScopeText) {
  // Only zone 3 ("ST") is known, so zone 8 is shown by its number.
  TWmsZones zones(1);
  zones[0].Id = 3;
  zones[0].Code = QStringLiteral("ST");
  struct TCase {
    int32_t ZoneId;
    const char* Rack;
    const char* From;
    const char* To;
    QList<int32_t> Ids;
    const char* Text;
  };
  // Fields that hold only blanks count as empty, and the others are trimmed. A missing bound is
  // shown as "...". A non-empty id list replaces zone, rack and range with a count of the
  // locations, here 4.
  const TCase cases[] = {
      {0, "", "", "", {}, "cały magazyn"},
      {0, "  ", " ", "", {}, "cały magazyn"},
      {3, " B ", " A-01 ", "", {}, "strefa ST, regał B, adresy A-01 - ..."},
      {8, "", "", "A-09", {}, "strefa 8, adresy ... - A-09"},
      {3, "B", "A", "C", {1, 2, 3, 4}, "wskazane lokalizacje (4)"},
  };
  for (const TCase& c : cases) {
    TWmsCountScope scope;
    scope.ZoneId = c.ZoneId;
    scope.Rack = QString::fromLatin1(c.Rack);
    scope.CodeFrom = QString::fromLatin1(c.From);
    scope.CodeTo = QString::fromLatin1(c.To);
    scope.LocationIds = c.Ids;
    EXPECT_EQ(CountScopeText(scope, zones), U(c.Text));
  }
}

TEST(WmsCountModel, CountTimes) {
  const QDateTime created(QDate(2026, 4, 2), QTime(8, 0));
  const QDateTime first(QDate(2026, 4, 2), QTime(9, 0));
  const QDateTime last(QDate(2026, 4, 2), QTime(11, 0));
  const QDateTime fallback(QDate(2026, 4, 3), QTime(7, 0));
  const QDateTime old(QDate(1999, 1, 1), QTime(7, 0));
  struct TCase {
    QDateTime CreatedAt, First, Last, Fallback, Start, End;
  };
  // With both scan times valid, they become start and end. If the last scan is missing or rejected
  // by ValidCountDate (1999), start is the creation time and end is the fallback. End never
  // precedes start: the reversed scans give 11:00 for both. A fallback earlier than creation gives
  // the creation time for both.
  const TCase cases[] = {
      {created, first, last, fallback, first, last},
      {created, first, QDateTime(), fallback, created, fallback},
      {created, first, old, fallback, created, fallback},
      {created, last, first, fallback, last, last},
      {created, QDateTime(), QDateTime(), QDate(2026, 4, 1).startOfDay(), created, created},
      {QDateTime(), QDateTime(), QDateTime(), fallback, QDateTime(), fallback},
      {created, QDateTime(), QDateTime(), QDateTime(), created, QDateTime()},
  };
  for (const TCase& c : cases) {
    TWmsCountSheet sheet = Sheet();
    sheet.CreatedAt = c.CreatedAt;
    const TWmsCountTimes times = CountSheetTimes(sheet, c.First, c.Last, c.Fallback);
    EXPECT_EQ(times.Start, c.Start) << c.First.toString().toStdString();
    EXPECT_EQ(times.End, c.End) << c.First.toString().toStdString();
  }
  // ValidCountDate empties times before 2000 or from 2100 onward and returns the others unchanged.
  EXPECT_FALSE(ValidCountDate(old).isValid());
  EXPECT_EQ(ValidCountDate(first), first);
  EXPECT_FALSE(ValidCountDate(QDateTime(QDate(2100, 1, 1), QTime(0, 0))).isValid());
}

TEST(WmsCountModel, LinesAndLocations) {
  const QDate day(2027, 1, 31);
  const TWmsCountLines lines = {
      Line(11, 1, 7, QStringLiteral("L1"), day, "5", "5"),   Line(12, 1, 7, QString(), QDate(), "2", nullptr),
      Line(13, 2, 7, QStringLiteral(" l1 "), day, "0", "3"), Line(14, 1, 8, QString(), QDate(), "1", "0.5"),
      Line(15, 2, 8, QString(), QDate(), "4", "4"),
  };
  // Batches are compared trimmed and case-insensitively, while expiry must be the same day. The
  // result is the position of the first match, or -1.
  EXPECT_EQ(FindCountLine(lines, 1, 7, QStringLiteral("  l1"), day), 0);
  EXPECT_EQ(FindCountLine(lines, 2, 7, QStringLiteral("L1"), day), 2);
  EXPECT_EQ(FindCountLine(lines, 1, 7, QStringLiteral("L1"), day.addDays(1)), -1);
  EXPECT_EQ(FindCountLine(lines, 1, 7, QString(), QDate()), 1);
  EXPECT_EQ(FindCountLine(lines, 3, 7, QString(), QDate()), -1);
  // Searches by line Id and returns the position: Id 14 is at index 3, and 1 matches no Id.
  EXPECT_EQ(IndexOfCountLine(lines, 14), 3);
  EXPECT_EQ(IndexOfCountLine(lines, 1), -1);
  const TWmsCountLines second = CountLinesOfLocation(lines, 2);
  ASSERT_EQ(second.size(), 2);
  EXPECT_EQ(second[0].Id, 13);
  EXPECT_EQ(second[1].Id, 15);
  EXPECT_EQ(CountedLineCount(lines), 4);
  EXPECT_EQ(CountLineDifference(lines[1]), Currency());
  EXPECT_EQ(CountLineDifference(lines[2]), C("3"));
  EXPECT_EQ(CountLineDifference(lines[3]), C("-0.5"));
  EXPECT_EQ(DifferenceLineCount(lines), 2);
  // Code and name are trimmed and joined with one space, and an empty name leaves just the code.
  TWmsCountLine named;
  named.ProductCode = QStringLiteral(" T1");
  EXPECT_EQ(CountLineProductText(named), QStringLiteral("T1"));
  named.ProductName = QStringLiteral("Mleko  ");
  EXPECT_EQ(CountLineProductText(named), QStringLiteral("T1 Mleko"));

  // Ids 100..102 hold location ids 10, 9 and 8, and the middle one is uncounted. The search goes
  // by LocationId, so 9 finds index 1 while the Id 101 finds nothing.
  TWmsCountLocations locations(3);
  for (int i = 0; i < 3; ++i) {
    locations[i].Id = 100 + i;
    locations[i].LocationId = 10 - i;
    locations[i].Counted = i != 1;
  }
  EXPECT_EQ(IndexOfCountLocation(locations, 9), 1);
  EXPECT_EQ(IndexOfCountLocation(locations, 101), -1);
  EXPECT_EQ(CountedLocationCount(locations), 2);
  // Two default sheets, of which only the second gets Id 4.
  TWmsCountSheets sheets(2);
  sheets[1].Id = 4;
  EXPECT_EQ(IndexOfCountSheet(sheets, 4), 1);
  EXPECT_EQ(IndexOfCountSheet(sheets, 5), -1);
}

TEST(WmsCountModel, PlanSummary) {
  const TPolishLocale polish;
  TWmsCountPlan plan;
  // Differences as counted minus located: +2, -0.5 and -1.
  for (const auto& [counted, located] : {std::pair{"2", "0"}, {"1", "1.5"}, {"0", "1"}}) {
    TWmsCountCorrection correction;
    correction.Counted = C(counted);
    correction.WmsQuantity = C(located);
    plan.Corrections.append(correction);
  }
  // Book items for products 1, 2 and 3 with differences +2, -1.5 and 0.
  for (const char* difference : {"2", "-1.5", "0"}) {
    TWmsCountBookItem item;
    item.ProductId = plan.Book.size() + 1;
    item.BookDifference = C(difference);
    plan.Book.append(item);
  }
  // The shortage is reported as a positive amount, 1.5.
  EXPECT_EQ(CorrectionDifference(plan.Corrections[1]), C("-0.5"));
  EXPECT_EQ(CountPlanSurplus(plan), C("2"));
  EXPECT_EQ(CountPlanShortage(plan), C("1.5"));
  EXPECT_EQ(IndexOfBookItem(plan.Book, 2), 1);
  EXPECT_EQ(IndexOfBookItem(plan.Book, 9), -1);
  // The three corrections give the count of 3. Of the book items, one is positive (PW 1) and one
  // negative (RW 1); the zero item counts toward neither.
  EXPECT_EQ(CountPlanSummaryText(plan),
            U("Różnic w lokalizacjach: 3 (nadwyżki 2, niedobory 1,5); dokumenty: PW 1 towarów, RW 1."));
  // An empty plan prints zeros in the same text, with no special wording.
  EXPECT_EQ(CountPlanSummaryText(TWmsCountPlan()),
            U("Różnic w lokalizacjach: 0 (nadwyżki 0, niedobory 0); dokumenty: PW 0 towarów, RW 0."));
}

} // namespace
