/*
 * Implements the stocktaking sheet records: line differences and their values, the number and
 * state texts, text trimming, validation and linear array helpers. Validation checks the day, then
 * the trimmed description length, then each counted quantity, then the count times, and returns
 * the first failing message. The surplus and shortage sums and the difference count all rest on
 * each line's Difference, which is 0 for an uncounted line.
 */
#include "stock/uStockInventory.h"

#include "common/uFormat.h"
#include "stock/uProductAmounts.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Both ends inclusive.
bool IsValidYear(int AYear) { return AYear >= 2000 && AYear <= 2099; }

// A count time that is given must lie in 2000..2099.
bool IsValidCountTime(const QDateTime& ATime) { return !ATime.isValid() || IsValidYear(ATime.date().year()); }

// Returns the first element whose Id matches, for any list of records with an Id field.
template <typename TList>
int IndexOfId(const TList& AList, int32_t AId) {
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (AList[i].Id == AId) return static_cast<int>(i);
  return -1;
}

// The sum of the difference values of the lines whose difference has the sign ASign, as a positive amount.
Currency DifferenceValues(const TStockInventoryLines& ALines, int ASign) {
  Currency Sum;
  for (const TStockInventoryLine& Line : ALines)
    if (Line.Difference().Sign() == ASign) Sum = AddAmounts(Sum, ASign > 0 ? Line.DifferenceValue() : -Line.DifferenceValue());
  return Sum;
}

} // namespace

// ---- Lines ----

Currency TStockInventoryLine::Difference() const { return IsCounted ? AddAmounts(Counted, -Stock) : Currency(); }

Currency TStockInventoryLine::DifferenceValue() const { return MultiplyAmounts(Difference(), Price, 2); }

QString TStockInventoryLine::ProductText() const { return TrimStockInventoryText(Code + u' ' + Name); }

// ---- Sheets ----

void TStockInventory::InitNew(int32_t ACompanyId, const QDate& ADate) {
  *this = TStockInventory();
  CompanyId = ACompanyId;
  Date = ADate;
}

QString TStockInventory::Number() const {
  if (Sequence == 0) return QStringLiteral("INW (nowa)");
  return Format(QStringLiteral("INW %d/%d"), Sequence, Year);
}

QString TStockInventory::StateText() const {
  // Closed is tested first, so a closed blind sheet reads as closed.
  if (Closed) return Text("zamknięta");
  if (Blind) return Text("otwarta, spis ślepy");
  return QStringLiteral("otwarta");
}

bool TStockInventory::ShowsStock() const { return Closed || !Blind; }

bool TStockInventory::HasCountTimes() const {
  return CountStart.isValid() && CountEnd.isValid() && CountStart <= CountEnd;
}

QString TrimStockInventoryText(const QString& AText) {
  // Every character up to code 32 is trimmed, meaning the space and the control characters; other
  // Unicode spaces stay. "\t A \n" becomes "A".
  qsizetype First = 0, Last = AText.size();
  while (First < Last && AText[First].unicode() <= u' ') ++First;
  while (Last > First && AText[Last - 1].unicode() <= u' ') --Last;
  return AText.mid(First, Last - First);
}

// ---- Validation ----

QString ValidateStockInventory(const TStockInventory& AInventory) {
  if (!AInventory.Date.isValid()) return Text("Podaj dzień inwentaryzacji.");
  if (!IsValidYear(AInventory.Date.year())) return Text("Dzień inwentaryzacji jest nieprawidłowy.");
  if (TrimStockInventoryText(AInventory.Description).size() > StockInventoryDescriptionMaxLength)
    return Format(Text("Opis może mieć najwyżej %d znaków."), StockInventoryDescriptionMaxLength);
  constexpr Currency MaxCounted = Currency::FromRaw(999999999999LL); // 99,999,999.9999
  // A counted 0 is allowed because it means the item was not found; only negative or oversized
  // counts are rejected, and uncounted lines are not checked.
  for (const TStockInventoryLine& Line : AInventory.Lines)
    if (Line.IsCounted && (Line.Counted.Sign() < 0 || Line.Counted > MaxCounted))
      return Format(Text("Pozycja %s: ilość spisana nie może być ujemna ani zbyt duża."), Line.ProductText());
  return ValidateStockInventoryCountTimes(AInventory);
}

QString ValidateStockInventoryCountTimes(const TStockInventory& AInventory) {
  if (!IsValidCountTime(AInventory.CountStart) || !IsValidCountTime(AInventory.CountEnd))
    return Text("Początek albo koniec spisu ma nieprawidłową datę.");
  // Equal start and end times are accepted; the order is checked only when both times are given.
  if (AInventory.CountStart.isValid() && AInventory.CountEnd.isValid() && AInventory.CountStart > AInventory.CountEnd)
    return Text("Koniec spisu jest wcześniejszy niż jego początek.");
  return QString();
}

// ---- Arrays ----

int CountStockInventoryLines(const TStockInventoryLines& ALines) { return static_cast<int>(ALines.size()); }

void AddStockInventoryLine(TStockInventoryLines& ALines, const TStockInventoryLine& ALine) { ALines.append(ALine); }

int IndexOfStockInventoryLine(const TStockInventoryLines& ALines, int32_t AId) { return IndexOfId(ALines, AId); }

// Returns the first line of the item; later duplicates are not found.
int IndexOfStockInventoryProduct(const TStockInventoryLines& ALines, int32_t AProductId) {
  for (qsizetype i = 0; i < ALines.size(); ++i)
    if (ALines[i].ProductId == AProductId) return static_cast<int>(i);
  return -1;
}

int CountCountedStockInventoryLines(const TStockInventoryLines& ALines) {
  int Count = 0;
  for (const TStockInventoryLine& Line : ALines)
    if (Line.IsCounted) ++Count;
  return Count;
}

int CountStockInventoryDifferences(const TStockInventoryLines& ALines) {
  int Count = 0;
  for (const TStockInventoryLine& Line : ALines)
    if (!Line.Difference().IsZero()) ++Count;
  return Count;
}

Currency StockInventorySurplusValue(const TStockInventoryLines& ALines) { return DifferenceValues(ALines, 1); }

Currency StockInventoryShortageValue(const TStockInventoryLines& ALines) { return DifferenceValues(ALines, -1); }

void RenumberStockInventoryLines(TStockInventoryLines& ALines) {
  // Positions become 1-based array order, whatever they were before.
  for (qsizetype i = 0; i < ALines.size(); ++i) ALines[i].Position = static_cast<int32_t>(i + 1);
}

int CountStockInventories(const TStockInventories& AInventories) { return static_cast<int>(AInventories.size()); }

void AddStockInventory(TStockInventories& AInventories, const TStockInventory& AInventory) {
  AInventories.append(AInventory);
}

int IndexOfStockInventory(const TStockInventories& AInventories, int32_t AId) { return IndexOfId(AInventories, AId); }
