/*
 * Tests how PeriodCounts merges the store's stocktakings with counts from another source into one
 * list ordered by day, with a state per count. It also tests how FileCounts then picks from that
 * list what goes into the INW section for each structure version, warning about the rest. Both
 * tests use the same PeriodCounts result, since FileCounts reads the states it set.
 */
#include "jpk/uStockJpkMagBuilder.h"

#include "uStockJpkMagTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class StockJpkMagCounts : public TJpkMagTest {};

QDateTime At(int ADay, int AHour) { return QDateTime(QDate(2026, 3, ADay), QTime(AHour, 0)); }

// A stocktaking with one counted line of 2 at 3; ATimes adds a count from 8 to 14 on the same day.
TStockInventory Stocktaking(int32_t AId, int ADay, bool AClosed, bool ATimes) {
  TStockInventory Inventory;
  Inventory.InitNew(1, QDate(2026, 3, ADay));
  Inventory.Id = AId;
  Inventory.Sequence = AId;
  Inventory.Year = 2026;
  Inventory.Closed = AClosed;
  if (ATimes) {
    Inventory.CountStart = At(ADay, 8);
    Inventory.CountEnd = At(ADay, 14);
  }
  TStockInventoryLine Line;
  Line.ProductId = 1;
  Line.Counted = C("2");
  Line.IsCounted = true;
  Line.Price = C("3");
  Inventory.Lines = {Line};
  return Inventory;
}

// Builds a jcsProgram count; ALines adds one line, ATimes a span from 9 to 12, and ASkipped the
// number of lines left out for lacking a product.
TStockJpkMagCount HostCount(int32_t AId, int ADay, bool ALines, bool ATimes, int ASkipped) {
  TStockJpkMagCount Count;
  Count.Source = jcsProgram;
  Count.Id = AId;
  Count.Number = QStringLiteral("SPIS %1").arg(AId);
  Count.Date = QDate(2026, 3, ADay);
  if (ATimes) {
    Count.CountStart = At(ADay, 9);
    Count.CountEnd = At(ADay, 12);
  }
  if (ALines) Count.Lines = {TStockJpkMagCountLine{1, "T1", "Towar 1", "szt.", C("1"), C("1")}};
  Count.SkippedLines = ASkipped;
  return Count;
}

struct TState {
  int32_t Key;
  TStockJpkMagCountState State;
  const char* DuplicateOf;
};

// Stocktakings in the order the store gives them, two on the 5th; host counts on the same and other days.
TStockJpkMagCounts PeriodCounts() {
  // Stale comes in with DuplicateOf set; the expected states show PeriodCounts clears it.
  TStockJpkMagCount Stale = HostCount(10, 1, true, false, 0);
  Stale.DuplicateOf = QStringLiteral("INW 9/2025");
  TStockJpkMagCount Open = HostCount(9, 8, true, true, 1);
  Open.Source = jcsInventory;
  Open.Closed = false;
  return TStockJpkMagBuilder::PeriodCounts(
      {Stocktaking(2, 5, false, false), Stocktaking(3, 5, true, false), Stocktaking(1, 2, true, true)},
      {HostCount(1, 5, true, true, 2), Open, HostCount(8, 8, false, true, 3), Stale});
}

} // namespace

TEST_F(StockJpkMagCounts, StatesAndOrderOfThePeriod) {
  const TStockJpkMagCounts Counts = PeriodCounts();
  // Stocktakings keep their id as key and other counts the negated id; stocktaking 1 is worth 2 ×
  // 3 = 6.
  const std::vector<TState> Expected = {
      {-10, jcstNoTimes, ""},          // 1st: a host count with lines and no times
      {1, jcstInFile, ""},             // 2nd: closed, with times
      {2, jcstOpen, ""},               // 5th: open; the stocktakings before the host count of the day
      {3, jcstNoTimes, ""},
      {-1, jcstDuplicate, "INW 2/2026"}, // the first stocktaking of the day, open as it is
      {-8, jcstNoLines, ""},           // 8th: by id
      {-9, jcstInFile, ""},
  };
  ASSERT_EQ(Counts.size(), static_cast<qsizetype>(Expected.size()));
  for (size_t i = 0; i < Expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Counts[i].Key(), Expected[i].Key);
    EXPECT_EQ(Counts[i].State, Expected[i].State);
    EXPECT_EQ(Counts[i].DuplicateOf, U(Expected[i].DuplicateOf));
  }
  // Every count from jcsProgram comes out closed.
  for (const TStockJpkMagCount& Count : Counts) EXPECT_TRUE(Count.Source != jcsProgram || Count.Closed) << Count.Id;
  EXPECT_EQ(Counts[1].Number, QStringLiteral("INW 1/2026"));
  EXPECT_EQ(Counts[1].Value(), C("6"));
}

TEST_F(StockJpkMagCounts, FileCountsOfEachVersion) {
  const TStockJpkMagCounts Counts = PeriodCounts();
  TStockJpkMagIssues Issues;
  AddJpkMagWarning(Issues, QStringLiteral("wcześniejsza"));
  // Structure (1) has no INW section: no counts, and nothing is added after the earlier issue.
  EXPECT_TRUE(TStockJpkMagBuilder::FileCounts(Counts, jmv1, Issues).isEmpty());
  EXPECT_EQ(Issues.size(), 1);

  Issues.clear();
  const TStockJpkMagCounts File = TStockJpkMagBuilder::FileCounts(Counts, jmv2, Issues);
  QList<int32_t> Keys;
  for (const TStockJpkMagCount& Count : File) Keys.append(Count.Key());
  // The file keeps counts in the file and those without times (-10 and 3), which Check reports as
  // errors. Open, duplicate and lineless counts are left out with a warning, and SPIS 9 stays in
  // with a warning about its one skipped line.
  EXPECT_EQ(Keys, QList<int32_t>({-10, 1, 3, -9}));
  EXPECT_EQ(JpkMagIssueTexts(Issues),
            QStringList({U("INW 2/2026 z dnia 05.03.2026 jest otwarta - nie ma jej w pliku (sekcja INW). Zamknij "
                           "inwentaryzację i uzupełnij początek i koniec spisu."),
                         U("SPIS 1 z dnia 05.03.2026 nie trafia do pliku - tego dnia jest inwentaryzacja INW 2/2026 "
                           "tego magazynu (sekcja INW bez dublowania spisu)."),
                         U("SPIS 8 z dnia 08.03.2026: pozycje bez towaru z kartoteki magazynu (3) nie trafiają do "
                           "sekcji INW."),
                         U("SPIS 9 z dnia 08.03.2026: pozycje bez towaru z kartoteki magazynu (1) nie trafiają do "
                           "sekcji INW.")}));
  // All of these are warnings, none an error.
  EXPECT_FALSE(JpkMagHasErrors(Issues));
}
