// The pick allocation: the order of preference, zones that never supply, the rest on the last
// candidate, and the allocations in pick order.
#include "wms_tasks/uWmsTask.h"

#include <gtest/gtest.h>

#include <ostream>

// Google Test prints values through a PrintTo found for their type, so a failed QString comparison
// shows the text in quotes.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

namespace {

// Parsed exactly, so "0.0001" stays a ten-thousandth for the case that depends on it.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndExact); }

// The location id is the character code of the code's first letter, so "B" gives 66, as the batch
// test checks. AZone -1 leaves HasZone false; any other value is cast to a zone kind.
TWmsPickCandidate Candidate(const char* ACode, const char* AAvailable, int APickOrder, int AZone = -1,
                            const QDateTime& AExpiry = QDateTime(), const char* ABatch = "") {
  TWmsPickCandidate candidate;
  candidate.LocationId = static_cast<int32_t>(ACode[0]);
  candidate.LocationCode = QString::fromLatin1(ACode);
  candidate.HasZone = AZone >= 0;
  if (AZone >= 0) candidate.ZoneKind = static_cast<TWmsZoneKind>(AZone);
  candidate.PickOrder = APickOrder;
  candidate.Batch = QString::fromLatin1(ABatch);
  candidate.Expiry = AExpiry;
  candidate.Available = C(AAvailable);
  return candidate;
}

// "code quantity" of each allocation, then "missing m".
QString Allocated(const TWmsPickCandidates& ACandidates, const char* ANeeded, bool ATrackBatches = false) {
  // Seeded with -99, so each expected "missing" value proves that Allocate wrote it.
  Currency missing = C("-99");
  QStringList parts;
  // Listed as Allocate returns them: the expected strings are in pick order, not in the order the
  // quantities were filled.
  for (const TWmsAllocation& a : TWmsAllocator::Allocate(ACandidates, C(ANeeded), ATrackBatches, missing))
    parts << a.LocationCode + u' ' + a.Quantity.ToString(4, rndExact);
  parts << QStringLiteral("missing ") + missing.ToString(4, rndExact);
  return parts.join(QStringLiteral(", "));
}

// The year is fixed, so only month, day and hour vary between candidates.
QDateTime Day(int AMonth, int ADay, int AHour = 0) { return QDateTime(QDate(2026, AMonth, ADay), QTime(AHour, 0)); }

// Worked example, need 10: the picking zones come before storage B. A is taken whole (4), and C,
// the last one used, gives only the remaining 6; the output lists C (order 2) before A (order 5).
// For a need of 13, B supplies the last 1 after A 4 and C 8.
TEST(WmsAllocator, CasesOfTheOrderOfPreference) {
  const TWmsPickCandidate a = Candidate("A", "4", 5, wzkPicking);
  const TWmsPickCandidate b = Candidate("B", "20", 1, wzkStorage);
  const TWmsPickCandidate c = Candidate("C", "8", 2, wzkPicking);
  const struct {
    const char* Name;
    TWmsPickCandidates Candidates;
    const char* Needed;
    bool Batches;
    const char* Expected;
  } cases[] = {
      {"worked example", {a, b, c}, "10", false, "C 6.0000, A 4.0000, missing 0.0000"},
      {"need 0", {a, b, c}, "0", false, "missing 0.0000"},
      {"need below 0", {a}, "-2", false, "missing 0.0000"},
      {"no candidates", {}, "3", false, "missing 3.0000"},
      {"not enough", {a, c}, "15", false, "C 8.0000, A 4.0000, missing 3.0000"},
      {"the last gives only the rest", {a, b, c}, "13", false, "B 1.0000, C 8.0000, A 4.0000, missing 0.0000"},
      {"no zone after storage", {Candidate("N", "1", 0), b}, "20", false, "B 20.0000, missing 0.0000"},
      {"unusable candidates never used",
       {Candidate("R", "5", 1, wzkReceiving), Candidate("S", "5", 1, wzkShipping),
        Candidate("Q", "5", 1, wzkQuarantine), Candidate("Z", "0", 1, wzkPicking), Candidate("M", "-3", 1)},
       "4",
       false,
       "missing 4.0000"},
      {"a ten-thousandth is above 0", {Candidate("T", "0.0001", 1)}, "1", false, "T 0.0001, missing 0.9999"},
      {"expiry before the zone",
       {Candidate("P", "5", 1, wzkPicking, Day(5, 1)), Candidate("S", "5", 9, wzkStorage, Day(3, 1)),
        Candidate("X", "5", 0, wzkPicking)},
       "12",
       true,
       "X 2.0000, P 5.0000, S 5.0000, missing 0.0000"},
      {"expiry ignored without batches",
       {Candidate("P", "5", 1, wzkPicking, Day(5, 1)), Candidate("S", "5", 9, wzkStorage, Day(3, 1))},
       "6",
       false,
       "P 5.0000, S 1.0000, missing 0.0000"},
      {"times of day are one day",
       {Candidate("E", "5", 3, wzkPicking, Day(3, 1, 22)), Candidate("L", "2", 4, wzkPicking, Day(3, 1, 1))},
       "3",
       true,
       "E 1.0000, L 2.0000, missing 0.0000"},
      {"pick order, then code without case",
       {Candidate("b2", "1", 1), Candidate("B1", "1", 1), Candidate("a3", "1", 2)},
       "2",
       false,
       "B1 1.0000, b2 1.0000, missing 0.0000"},
  };
  // Receiving, shipping and quarantine zones, and stock of 0 or below, never supply, and storage
  // precedes no zone. With batches, the expiry day outranks the zone (S, then P, then X without
  // expiry gives the rest 2), and hours within one day tie. Equal candidates go by pick order,
  // then by code ignoring case.
  for (const auto& c : cases)
    EXPECT_EQ(Allocated(c.Candidates, c.Needed, c.Batches), QString::fromLatin1(c.Expected)) << c.Name;
}

// Need 5: A (picking) gives 4 and storage B gives the remaining 1. B comes first by pick order 1
// and carries over its batch L7, its expiry, its id 'B' and its pick order. The const candidates
// are compared field by field with a copy, showing that Allocate leaves them as they were.
TEST(WmsAllocator, TheCandidatesStayAsTheyWereAndAllocationsCarryTheirBatch) {
  const TWmsPickCandidates candidates{Candidate("B", "20", 1, wzkStorage, Day(6, 1), "L7"),
                                      Candidate("A", "4", 5, wzkPicking)};
  const TWmsPickCandidates copy = candidates;
  Currency missing;
  const TWmsAllocations allocations = TWmsAllocator::Allocate(candidates, C("5"), false, missing);
  ASSERT_EQ(allocations.size(), 2);
  EXPECT_EQ(allocations[0].Batch, QStringLiteral("L7"));
  EXPECT_EQ(allocations[0].Expiry, Day(6, 1));
  EXPECT_EQ(allocations[0].LocationId, static_cast<int32_t>('B'));
  EXPECT_EQ(allocations[0].PickOrder, 1);
  ASSERT_EQ(candidates.size(), copy.size());
  for (qsizetype i = 0; i < copy.size(); ++i) {
    EXPECT_EQ(candidates[i].LocationCode, copy[i].LocationCode);
    EXPECT_EQ(candidates[i].Available, copy[i].Available);
  }
}

} // namespace
