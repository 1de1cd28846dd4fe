/*
 * Pure helpers over the WMS task records. They map the kind, state, source, line-state and
 * execution-kind enumerations to stored codes and captions, and map unknown codes back to a fixed
 * default. They also compute task numbers, progress, remaining quantities and totals from the
 * lines. They match tasks against a filter and format finishing summaries. TWmsAllocator::Allocate
 * splits a needed quantity greedily over pick candidates, ranked by expiry, zone, free quantity
 * and code, and returns the pieces in walking order. None of these routines touch a database; the
 * repository builds on them.
 */
#include "wms_tasks/uWmsTask.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "stock/uProductAmounts.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Turns the literal UTF-8 captions below into QString.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Indexed by the TWmsTaskKind ordinal, so the order must follow the enumeration.
const char* const KindCodes[] = {"PRZ", "ROZ", "KOM", "UZU", "ZEB"};
const char* const KindCaptions[] = {"Przyjęcie", "Rozlokowanie", "Kompletacja", "Uzupełnienie", "Do zebrania"};
// Indexed by the TWmsTaskState ordinal.
const char* const StateCaptions[] = {"Nowe", "Przydzielone", "W toku", "Wstrzymane", "Zakończone", "Anulowane"};
// Indexed by the TWmsTaskSource ordinal, from wtoNone to wtoReplenishment.
const char* const SourceCaptions[] = {"Bez dokumentu",       "Zamówienie do dostawcy", "Faktura zakupu",
                                      "Zamówienia klientów", "Dokument magazynowy",    "Przyjęcie",
                                      "Lokalizacje stałe"};
// Indexed by the normalized priority minus 1: urgent, normal, low.
const char* const PriorityCaptions[] = {"pilne", "zwykłe", "niski"};

// True for 0..ALast; callers pass the last enumerator, so this guards every array index above.
bool InRange(int AValue, int ALast) { return AValue >= 0 && AValue <= ALast; }

// Day 0 of the serial dates: an expiry on or before it is none.
const QDate DayZero(1899, 12, 30);

// The allocation's first key: the expiry's day, none after every day.
int64_t ExpiryKey(const QDateTime& AExpiry) {
  // No expiry gives the int32 maximum, so a batch without an expiry sorts after every real date.
  // Julian day numbers of real dates are far below that maximum.
  if (!AExpiry.isValid() || AExpiry.date() <= DayZero) return std::numeric_limits<int32_t>::max();
  return AExpiry.date().toJulianDay();
}

// Case-insensitive, so location codes that differ only in case compare equal.
int CompareCodes(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive); }

} // namespace

TWmsReceiptRequest DefaultReceiptRequest() { return TWmsReceiptRequest(); }

// ---- Codes and captions ----

int WmsTaskKindToDb(TWmsTaskKind AKind) { return static_cast<int>(AKind) + 1; }

// Stored code 1..5 maps to ordinals 0..4. For example, code 0 gives -1 and code 6 gives 5; both
// fall outside the range and read as wtkPicking.
TWmsTaskKind WmsTaskKindFromDb(int ACode) {
  return InRange(ACode - 1, wtkCollect) ? static_cast<TWmsTaskKind>(ACode - 1) : wtkPicking;
}

// Returns an empty string for an out-of-range value, such as one cast from a bad integer.
QString WmsTaskKindCode(TWmsTaskKind AKind) { return InRange(AKind, wtkCollect) ? Text(KindCodes[AKind]) : QString(); }

QString WmsTaskKindText(TWmsTaskKind AKind) {
  return InRange(AKind, wtkCollect) ? Text(KindCaptions[AKind]) : QString();
}

// One caption per kind, in enumeration order, so a list index equals the kind's ordinal.
QStringList WmsTaskKindTexts() {
  QStringList texts;
  for (const char* caption : KindCaptions) texts << Text(caption);
  return texts;
}

int WmsTaskStateToDb(TWmsTaskState AState) { return static_cast<int>(AState) + 1; }

// Codes 1..6 map to the six states; anything else reads as wtsNew.
TWmsTaskState WmsTaskStateFromDb(int ACode) {
  return InRange(ACode - 1, wtsCancelled) ? static_cast<TWmsTaskState>(ACode - 1) : wtsNew;
}

QString WmsTaskStateText(TWmsTaskState AState) {
  return InRange(AState, wtsCancelled) ? Text(StateCaptions[AState]) : QString();
}

bool IsWmsTaskStateOpen(TWmsTaskState AState) {
  // Done and cancelled are the only closed states.
  return AState == wtsNew || AState == wtsAssigned || AState == wtsInProgress || AState == wtsPaused;
}

int WmsTaskSourceToDb(TWmsTaskSource ASource) { return static_cast<int>(ASource); }

// Unlike the other enumerations, the source is stored as its bare ordinal, so 0 is a valid code
// (wtoNone).
TWmsTaskSource WmsTaskSourceFromDb(int ACode) {
  return InRange(ACode, wtoReplenishment) ? static_cast<TWmsTaskSource>(ACode) : wtoNone;
}

QString WmsTaskSourceText(TWmsTaskSource ASource) {
  // An out-of-range source falls back to the caption at wtoNone's index instead of an empty
  // string.
  return Text(SourceCaptions[InRange(ASource, wtoReplenishment) ? ASource : wtoNone]);
}

int NormalizeWmsTaskPriority(int APriority) {
  // For example, 0, 4 and -1 all become 2.
  return APriority >= WmsTaskPriorityUrgent && APriority <= WmsTaskPriorityLow ? APriority : WmsTaskPriorityNormal;
}

// Normalizing first keeps the index at 0..2, so any integer is accepted.
QString WmsTaskPriorityText(int APriority) { return Text(PriorityCaptions[NormalizeWmsTaskPriority(APriority) - 1]); }

int WmsLineStateToDb(TWmsTaskLineState AState) { return static_cast<int>(AState) + 1; }

TWmsTaskLineState WmsLineStateFromDb(int ACode) {
  return InRange(ACode - 1, wlsShort) ? static_cast<TWmsTaskLineState>(ACode - 1) : wlsOpen;
}

QString WmsLineStateText(TWmsTaskLineState AState) {
  // Every state other than done and short, including an out-of-range one, gets the open caption.
  if (AState == wlsDone) return Text("wykonana");
  if (AState == wlsShort) return Text("brak");
  return Text("do wykonania");
}

int WmsExecutionKindToDb(TWmsExecutionKind AKind) { return static_cast<int>(AKind) + 1; }

TWmsExecutionKind WmsExecutionKindFromDb(int ACode) {
  // Codes 1..3 map to done, packed and shortage; anything else reads as wekDone.
  return InRange(ACode - 1, wekShortage) ? static_cast<TWmsExecutionKind>(ACode - 1) : wekDone;
}

QString WmsExecutionKindText(TWmsExecutionKind AKind) {
  // Any kind other than packed or shortage gets the done caption.
  if (AKind == wekPacked) return Text("Pakowanie");
  if (AKind == wekShortage) return Text("Brak");
  return Text("Wykonanie");
}

// ---- Tasks ----

void InitWmsTask(TWmsTask& ATask, int32_t ACompanyId, int32_t AWarehouseId, TWmsTaskKind AKind,
                 const QDateTime& ADate) {
  // Resetting the whole record first also empties Lines, Executions and OrderIds.
  ATask = TWmsTask();
  ATask.CompanyId = ACompanyId;
  ATask.WarehouseId = AWarehouseId;
  ATask.Kind = AKind;
  ATask.Date = ADate;
  // An invalid date gives year 0. InsertTask recomputes the year from the date when it stores the
  // task.
  ATask.Year = ADate.isValid() ? ADate.date().year() : 0;
  ATask.State = wtsNew;
  ATask.Priority = WmsTaskPriorityNormal;
}

QString WmsTaskNumber(const TWmsTask& ATask) {
  // A sequence of 0 or below means the task is not stored yet, so the number has no sequence or
  // year.
  if (ATask.Sequence <= 0) return WmsTaskKindCode(ATask.Kind) + QStringLiteral(" (nowe)");
  return Format(QStringLiteral("%s %d/%d"), WmsTaskKindCode(ATask.Kind), ATask.Sequence, ATask.Year);
}

bool IsWmsTaskOpen(const TWmsTask& ATask) { return IsWmsTaskStateOpen(ATask.State); }

int WmsTaskProgress(const TWmsTask& ATask) {
  Currency planned = ATask.PlannedTotal;
  Currency done = ATask.DoneTotal;
  // Loaded lines win over the header totals, which come from the list query's subqueries.
  if (!ATask.Lines.isEmpty()) {
    planned = WmsTaskPlannedTotal(ATask.Lines);
    done = WmsTaskDoneTotal(ATask.Lines);
  }
  // With nothing planned, a done task counts as 100 and any other task as 0.
  if (planned.Sign() <= 0) return ATask.State == wtsDone ? 100 : 0;
  // The exact quotient, truncated toward zero.
  const TInt128 percent = static_cast<TInt128>(done.Raw()) * 100 / planned.Raw();
  return static_cast<int>(percent > 100 ? 100 : percent);
}

Currency WmsTaskLineRemaining(const TWmsTaskLine& ALine) {
  // A short line has nothing left to pick, so it never counts as open.
  if (ALine.State == wlsShort) return Currency();
  const Currency remaining = ALine.Planned - ALine.Done;
  // Over-fulfilment gives 0 instead of a negative remainder.
  return remaining.Sign() < 0 ? Currency() : remaining;
}

int WmsTaskOpenLineCount(const TWmsTaskLines& ALines) {
  return static_cast<int>(std::count_if(ALines.cbegin(), ALines.cend(), [](const TWmsTaskLine& ALine) {
    // Counts a line only when something is left on it, so done lines and short lines are both
    // excluded.
    return WmsTaskLineRemaining(ALine).Sign() > 0;
  }));
}

Currency WmsTaskPlannedTotal(const TWmsTaskLines& ALines) {
  Currency sum;
  // Sums every line, including short ones.
  for (const TWmsTaskLine& line : ALines) sum += line.Planned;
  return sum;
}

Currency WmsTaskDoneTotal(const TWmsTaskLines& ALines) {
  Currency sum;
  // Only the Done field is summed; that field holds the wekDone executions read from the database.
  for (const TWmsTaskLine& line : ALines) sum += line.Done;
  return sum;
}

Currency WmsExecutedQuantity(const TWmsTaskExecutions& AExecutions, TWmsExecutionKind AKind, int32_t ALineId,
                             int32_t AProductId) {
  Currency sum;
  for (const TWmsTaskExecution& execution : AExecutions)
    if (execution.Kind == AKind && (ALineId == 0 || execution.LineId == ALineId) &&
        (AProductId == 0 || execution.ProductId == AProductId))
      sum += execution.Quantity;
  return sum;
}

int IndexOfWmsTaskLine(const TWmsTaskLines& ALines, int32_t AId) {
  // Returns the first line with the id, or -1. Unsaved lines all have id 0, so searching for 0
  // finds the first of them.
  for (qsizetype i = 0; i < ALines.size(); ++i)
    if (ALines[i].Id == AId) return static_cast<int>(i);
  return -1;
}

int IndexOfWmsTask(const TWmsTasks& ATasks, int32_t AId) {
  // Returns the first task with the id, or -1.
  for (qsizetype i = 0; i < ATasks.size(); ++i)
    if (ATasks[i].Id == AId) return static_cast<int>(i);
  return -1;
}

void DeleteWmsTaskLine(TWmsTaskLines& ALines, int AIndex) {
  // The message shows the valid range; for an empty list it reads 0..-1.
  if (AIndex < 0 || AIndex >= ALines.size())
    throw EArgumentOutOfRangeException(Format(QStringLiteral("Indeks %d poza zakresem tablicy (0..%d)."), AIndex,
                                              static_cast<int>(ALines.size()) - 1));
  ALines.removeAt(AIndex);
}

void InitWmsTaskFilter(TWmsTaskFilter& AFilter) { AFilter = TWmsTaskFilter(); }

void OpenWmsTaskFilter(TWmsTaskFilter& AFilter) {
  // Starts from a cleared filter, so the warehouse is -1 (every warehouse) and the kind set is
  // empty (every kind).
  InitWmsTaskFilter(AFilter);
  AFilter.States = {wtsNew, wtsAssigned, wtsInProgress, wtsPaused};
}

bool WmsTaskMatchesFilter(const TWmsTaskFilter& AFilter, const TWmsTask& ATask) {
  // A negative warehouse means no warehouse bound.
  if (AFilter.WarehouseId >= 0 && AFilter.WarehouseId != ATask.WarehouseId) return false;
  if (!AFilter.Kinds.IsEmpty() && !AFilter.Kinds.Contains(ATask.Kind)) return false;
  if (!AFilter.States.IsEmpty() && !AFilter.States.Contains(ATask.State)) return false;
  // Only the date parts are compared, so both bounds include the whole day whatever the times are.
  if (AFilter.DateFrom.isValid() && ATask.Date.date() < AFilter.DateFrom.date()) return false;
  if (AFilter.DateTo.isValid() && ATask.Date.date() > AFilter.DateTo.date()) return false;
  return true;
}

QString ReceiptDifferencesText(const TWmsReceiptDifferences& ADifferences) {
  QStringList parts;
  for (const TWmsReceiptDifference& difference : ADifferences)
    parts << TrimControl(Format(Text("%s %s: plan %s, przyjęto %s %s"), difference.ProductCode, difference.ProductName,
                                WmsQuantityText(difference.Planned), WmsQuantityText(difference.Received),
                                difference.UnitName));
  return parts.join(QStringLiteral("; "));
}

QString WmsFinishSummary(const TWmsFinishResult& AResult) {
  QString text;
  // Each part starts with a space. TrimControl removes the leading one when an earlier part is
  // missing, so the text never begins with a blank.
  if (!AResult.DocumentNumbers.isEmpty())
    text = QStringLiteral("Dokumenty: ") + AResult.DocumentNumbers.join(QStringLiteral(", ")) + u'.';
  if (!AResult.PutAwayTaskNumber.isEmpty())
    text = TrimControl(text + QStringLiteral(" Rozlokowanie: ") + AResult.PutAwayTaskNumber + u'.');
  // A unit's full stop ("szt.") and the sentence's are one.
  if (!AResult.Differences.isEmpty())
    text = TrimControl(SingleFullStops(text + Text(" Różnice wobec dokumentu: ") +
                                       ReceiptDifferencesText(AResult.Differences) + u'.'));
  // Warnings are appended as they are, separated by single spaces.
  for (const QString& warning : AResult.Warnings) text = TrimControl(text + u' ' + warning);
  return text;
}

// ---- Pick allocation ----

bool IsPickZoneAllowed(const TWmsPickCandidate& ACandidate) { return PickZoneRank(ACandidate) < 3; }

// Picking zones rank 0 and storage zones 1. A location without a zone ranks 2, between those and
// the excluded kinds.
int PickZoneRank(const TWmsPickCandidate& ACandidate) {
  if (!ACandidate.HasZone) return 2;
  if (ACandidate.ZoneKind == wzkPicking) return 0;
  if (ACandidate.ZoneKind == wzkStorage) return 1;
  return 3;
}

TWmsAllocations TWmsAllocator::Allocate(const TWmsPickCandidates& ACandidates, Currency ANeeded, bool ATrackBatches,
                                        Currency& AMissing) {
  // AMissing is set on every path, including the early return.
  TWmsAllocations result;
  AMissing = ANeeded;
  // A zero or negative need gives no allocations and nothing missing.
  if (ANeeded.Sign() <= 0) {
    AMissing = Currency();
    return result;
  }
  // Sort keys are computed once per candidate. The pointer refers into ACandidates, which outlives
  // this call's vectors.
  struct TKeyed {
    int64_t Expiry;
    int Rank;
    const TWmsPickCandidate* Candidate;
  };
  std::vector<TKeyed> usable;
  usable.reserve(static_cast<size_t>(ACandidates.size()));
  for (const TWmsPickCandidate& candidate : ACandidates)
    if (candidate.Available.Sign() > 0 && IsPickZoneAllowed(candidate))
      usable.push_back({ATrackBatches ? ExpiryKey(candidate.Expiry) : 0, PickZoneRank(candidate), &candidate});
  std::sort(usable.begin(), usable.end(), [](const TKeyed& A, const TKeyed& B) {
    if (A.Expiry != B.Expiry) return A.Expiry < B.Expiry;
    if (A.Rank != B.Rank) return A.Rank < B.Rank;
    // After expiry and zone, smaller free quantities go first, so small remainders are emptied
    // before larger stocks are broken into.
    if (A.Candidate->Available != B.Candidate->Available) return A.Candidate->Available < B.Candidate->Available;
    if (A.Candidate->PickOrder != B.Candidate->PickOrder) return A.Candidate->PickOrder < B.Candidate->PickOrder;
    return CompareCodes(A.Candidate->LocationCode, B.Candidate->LocationCode) < 0;
  });
  Currency remaining = ANeeded;
  // Greedy fill. For example, needing 10 from A (picking zone, 4 free) and B (storage, 20 free)
  // takes 4 from A, then 6 from B, and leaves nothing missing.
  for (const TKeyed& keyed : usable) {
    if (remaining.Sign() <= 0) break;
    const TWmsPickCandidate& candidate = *keyed.Candidate;
    const Currency taken = std::min(candidate.Available, remaining);
    result.append(
        {candidate.LocationId, candidate.LocationCode, candidate.PickOrder, candidate.Batch, candidate.Expiry, taken});
    remaining -= taken;
  }
  // Taking at most the remainder keeps it at 0 or above; the clamp only guards the sign.
  AMissing = remaining.Sign() < 0 ? Currency() : remaining;
  // The choice order above is not the walking order, so the pieces are re-sorted by pick order and
  // then by code.
  std::sort(result.begin(), result.end(), [](const TWmsAllocation& A, const TWmsAllocation& B) {
    if (A.PickOrder != B.PickOrder) return A.PickOrder < B.PickOrder;
    return CompareCodes(A.LocationCode, B.LocationCode) < 0;
  });
  return result;
}
