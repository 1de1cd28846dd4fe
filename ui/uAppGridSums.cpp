/*
 * Implements the summary item lists, the change announcement of TAppGridSummary and the running
 * totals. Each change to an item list calls the owner's Modified. Outside an update this emits
 * Changed at once; inside BeginUpdate and EndUpdate it emits Changed once, at the outermost
 * EndUpdate. TAppGridSumValue keeps integer and money cells in a TInt128 and floating cells in a
 * double, remembering which kind it saw. Result turns the total into a QVariant, and
 * AppGridSummaryText formats it.
 */
#include "ui/uAppGridSums.h"

#include "ui/uAppNumberFormat.h"

#include <limits>

// ---------------------------------------------------------------------------------------------------------
// Items

int TAppGridSummaryItems::Add(const TAppGridSummaryItem& AItem) {
  FItems.push_back(AItem);
  FOwner->Modified();
  // The new item is always last, so its index is Count() - 1.
  return Count() - 1;
}

void TAppGridSummaryItems::Delete(int AIndex) {
  // An index out of range is ignored without any change signal.
  if (AIndex < 0 || AIndex >= Count()) return;
  FItems.erase(FItems.begin() + AIndex);
  FOwner->Modified();
}

void TAppGridSummaryItems::SetFormat(int AIndex, const QString& AFormat) {
  // Setting the same format again announces nothing.
  if (AIndex < 0 || AIndex >= Count() || FItems[AIndex].Format == AFormat) return;
  FItems[AIndex].Format = AFormat;
  FOwner->Modified();
}

int TAppGridSummaryItems::IndexOfColumn(const TAppGridColumn* AColumn, int AFrom) const {
  // A negative AFrom counts as 0. Passing the previous hit plus one walks every item of a column
  // in turn.
  for (int i = qMax(0, AFrom); i < Count(); ++i)
    if (FItems[i].Column == AColumn) return i;
  return -1;
}

void TAppGridSummaryItems::Prune() {
  const auto gone = std::remove_if(FItems.begin(), FItems.end(), [](const TAppGridSummaryItem& AItem) {
    // The QPointer turns null once its column is destroyed.
    return AItem.Column.isNull();
  });
  // When nothing was removed, no change is announced.
  if (gone == FItems.end()) return;
  FItems.erase(gone, FItems.end());
  FOwner->Modified();
}

// ---------------------------------------------------------------------------------------------------------
// Summary

TAppGridSummary::TAppGridSummary(QObject* AParent) : QObject(AParent) {}

void TAppGridSummary::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. For example, Begin, Begin, Add, End
  // leaves the count at 1 and emits nothing; the second End reaches 0, sees the pending change and
  // emits Changed once.
  if (FUpdateCount == 0 || --FUpdateCount > 0 || !FPending) return;
  FPending = false;
  ++FChangeCount;
  emit Changed();
}

void TAppGridSummary::Modified() {
  if (FUpdateCount > 0) {
    FPending = true;
    return;
  }
  ++FChangeCount;
  emit Changed();
}

// ---------------------------------------------------------------------------------------------------------
// Totals

void TAppGridSumValue::Add(const TAppGridColumn* AColumn, int ARecord) {
  // Empty cells are neither counted nor summed, so a count item counts only filled cells.
  if (AColumn->IsEmpty(ARecord)) return;
  // The count grows before the switch, so cells of kinds that are not summed, such as text or
  // dates, still count.
  ++FCount;
  switch (AColumn->ValueKind()) {
  case gkInteger:
    FKind = kInteger;
    FWhole += AColumn->Whole(ARecord);
    return;
  case gkMoney:
    // Money cells are summed as raw Currency values and marked kRaw, so Result scales them back
    // into Currency.
    FKind = kRaw;
    FWhole += AColumn->Whole(ARecord);
    return;
  case gkFloat:
    FKind = kFloat;
    FFloat += AColumn->Float(ARecord);
    return;
  default:
    return;
  }
}

void TAppGridSumValue::Add(const TAppGridSumValue& AOther) {
  // When merging, a non-empty total takes the other's kind if it has none yet, and raw or float
  // always win over integer. For example, kInteger merged with kRaw gives kRaw. Both accumulators
  // are always added.
  if (AOther.FKind != kNone && (FKind == kNone || AOther.FKind == kRaw || AOther.FKind == kFloat)) FKind = AOther.FKind;
  FWhole += AOther.FWhole;
  FFloat += AOther.FFloat;
  FCount += AOther.FCount;
}

QVariant TAppGridSumValue::Result(TAppGridSummaryKind AKind) const {
  // A count is returned whatever kind of cells was seen.
  if (AKind == skCount) return QVariant::fromValue<qint64>(FCount);
  constexpr TInt128 low = std::numeric_limits<qint64>::min();
  constexpr TInt128 high = std::numeric_limits<qint64>::max();
  // A whole total outside the qint64 range is returned as a double, which may lose low digits.
  const bool fits = FWhole >= low && FWhole <= high;
  switch (FKind) {
  case kNone:
    return QVariant();
  case kInteger:
    return fits ? QVariant::fromValue<qint64>(static_cast<qint64>(FWhole)) : QVariant(static_cast<double>(FWhole));
  case kRaw:
    // Beyond the range of money the total is still shown, as a floating value.
    return fits ? QVariant::fromValue(Currency::FromRaw(static_cast<qint64>(FWhole)))
                : QVariant(static_cast<double>(FWhole) / Currency::Scale);
  case kFloat:
    return FFloat;
  }
  return QVariant();
}

QString AppGridSummaryText(const TAppGridSummaryItem& AItem, const QVariant& AValue) {
  // A sum that saw no values gives an empty text.
  if (!AValue.isValid()) return QString();
  if (!AItem.Format.isEmpty()) {
    // The format is applied according to the value's type: Currency, then double, then everything
    // else as an integer.
    if (AppGridIsCurrency(AValue)) return TAppNumberFormat::Format(AItem.Format, AppGridCurrency(AValue));
    if (AValue.metaType().id() == QMetaType::Double) return TAppNumberFormat::Format(AItem.Format, AValue.toDouble());
    return TAppNumberFormat::Format(AItem.Format, AValue.toLongLong());
  }
  // Without a format, a sum looks like the column's cells, while a count is a plain number.
  return AItem.Column && AItem.Kind == skSum ? AItem.Column->TextOf(AValue) : AValue.toString();
}
