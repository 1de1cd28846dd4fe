#pragma once
// One table per list of its columns: caption, kind, width, display format and how a record gives its
// cell. Build makes the columns in the table's order with AddGridColumn (and the date routines); Fill and
// FillRow write the cells with SetGridValue. Each entry is added under the creation position its window
// names it by, so a name and the column it stands for cannot drift apart.
#include "common/uException.h"
#include "ui/uAppGridRoutines.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <functional>
#include <vector>

enum TAppGridColumnKind {
  gckValue,     // a cell of the column's value type
  gckKey,       // the hidden integer key of the row
  gckDate,      // a date without time; an invalid date leaves the cell empty
  gckDateTime,  // a date with time; an invalid one leaves the cell empty
};

// A cell a column's writer fills straight into the view's data, without variants (for lists of many rows).
// An empty text or date, or Empty, leaves the cell empty.
class TAppGridCell {
public:
  struct TDayCache {
    QDate Day;
    QDateTime Midnight;
  };
  TAppGridCell(TAppGridData* AData, int ARow, int APosition, TDayCache* ADays)
      : FData(AData), FRow(ARow), FPosition(APosition), FDays(ADays) {}
  void Text(const QString& AText) {
    if (AText.isEmpty()) Empty();
    else FData->SetText(FRow, FPosition, AText);
  }
  void Integer(qint64 AValue) { FData->SetInteger(FRow, FPosition, AValue); }
  void Money(Currency AValue) { FData->SetMoney(FRow, FPosition, AValue); }
  // At midnight; rows mostly share the day of the row before, whose midnight is kept.
  void Date(const QDate& ADate) {
    if (!ADate.isValid()) return Empty();
    if (ADate != FDays->Day) FDays->Midnight = (FDays->Day = ADate).startOfDay();
    FData->SetDateTime(FRow, FPosition, FDays->Midnight);
  }
  // A date-time as it is (a date column holds the day's midnight); an invalid one leaves the cell empty.
  void DateTime(const QDateTime& AValue) {
    if (!AValue.isValid()) return Empty();
    FData->SetDateTime(FRow, FPosition, AValue);
  }
  void Empty() {
    const TAppGridColumn* column = FData->Column(FPosition);
    if (column && FRow < FData->RecordCount() && !column->IsEmpty(FRow)) FData->SetValue(FRow, FPosition, QVariant());
  }

private:
  TAppGridData* FData;
  int FRow;
  int FPosition;
  TDayCache* FDays;
};

template <class TRecord>
class TAppGridColumns {
public:
  using TGetter = std::function<QVariant(const TRecord&)>;
  using TWriter = std::function<void(const TRecord&, TAppGridCell&)>;

  struct TEntry {
    QString Caption;
    TAppGridValueType Type = gvString;
    int Width = 0;
    TGetter Value;
    // A currency display format (SetGridColumnFormat); empty for none.
    QString Format;
    // Hidden columns are not offered in the column chooser either.
    bool Hidden = false;
    TAppGridColumnKind Kind = gckValue;
    // Instead of Value: writes the cell itself.
    TWriter Write;
  };

  // Raises EArgumentOutOfRangeException when APosition is not the next position of the table.
  TAppGridColumns& Add(int APosition, TEntry AEntry) {
    if (APosition != static_cast<int>(FEntries.size()))
      throw EArgumentOutOfRangeException(
          QStringLiteral("Kolumna \"%1\" ma pozycję %2 zamiast %3.").arg(AEntry.Caption).arg(APosition).arg(FEntries.size()));
    if (AEntry.Kind == gckKey) {
      AEntry.Type = gvInteger;
      AEntry.Hidden = true;
    }
    if (AEntry.Kind == gckDate || AEntry.Kind == gckDateTime) AEntry.Type = gvDateTime;
    FEntries.push_back(std::move(AEntry));
    return *this;
  }
  // The hidden integer "Id" at position 0.
  TAppGridColumns& AddKey(int APosition, TGetter AValue) {
    return Add(APosition, {.Caption = QStringLiteral("Id"), .Value = std::move(AValue), .Kind = gckKey});
  }

  int Count() const { return static_cast<int>(FEntries.size()); }
  const TEntry& Entry(int APosition) const { return FEntries.at(APosition); }

  // Appends the table's columns to AView, which has no columns of its own yet.
  void Build(TAppGridView* AView) const {
    for (const TEntry& entry : FEntries) {
      TAppGridColumn* column = nullptr;
      if (entry.Kind == gckDate)
        column = AddGridDateColumn(AView, entry.Caption, entry.Width);
      else if (entry.Kind == gckDateTime)
        column = AddGridDateTimeColumn(AView, entry.Caption, entry.Width);
      else
        column = AddGridColumn(AView, entry.Caption, entry.Type, entry.Width, entry.Hidden);
      if (column && !entry.Format.isEmpty()) SetGridColumnFormat(column, entry.Format);
    }
  }

  // The cells of row ARow from ARecord. ASkipEmpty leaves cells without a value unwritten (for rows just
  // made, which start empty).
  void FillRow(TAppGridView* AView, int ARow, const TRecord& ARecord, bool ASkipEmpty = false) const {
    TAppGridCell::TDayCache days;
    FillRow(AView, ARow, ARecord, ASkipEmpty, days);
  }

  // One row per record within one update of the view's data.
  template <class TRecords>
  void Fill(TAppGridView* AView, const TRecords& ARecords) const {
    if (!AView) return;
    AView->BeginUpdate();
    SetGridRowCount(AView, static_cast<int>(ARecords.size()));
    TAppGridCell::TDayCache days;
    int row = 0;
    for (const TRecord& record : ARecords) FillRow(AView, row++, record, false, days);
    AView->EndUpdate();
  }

  // One row per index into ARecords: a filtered view of a list kept whole.
  template <class TRecords, class TIndexes>
  void FillIndexed(TAppGridView* AView, const TRecords& ARecords, const TIndexes& AIndexes) const {
    if (!AView) return;
    AView->BeginUpdate();
    SetGridRowCount(AView, static_cast<int>(AIndexes.size()));
    TAppGridCell::TDayCache days;
    int row = 0;
    for (const auto index : AIndexes) FillRow(AView, row++, ARecords[index], false, days);
    AView->EndUpdate();
  }

private:
  void FillRow(TAppGridView* AView, int ARow, const TRecord& ARecord, bool ASkipEmpty,
               TAppGridCell::TDayCache& ADays) const {
    for (int position = 0; position < static_cast<int>(FEntries.size()); ++position) {
      const TEntry& entry = FEntries[position];
      if (entry.Write) {
        TAppGridCell cell(AView->Data(), ARow, position, &ADays);
        entry.Write(ARecord, cell);
        continue;
      }
      QVariant value = entry.Value ? entry.Value(ARecord) : QVariant();
      if (entry.Kind == gckDate || entry.Kind == gckDateTime) value = DateValue(value);
      if (ASkipEmpty && !value.isValid()) continue;
      SetGridValue(AView, ARow, position, value);
    }
  }

  static QVariant DateValue(const QVariant& AValue) {
    if (AValue.metaType().id() == QMetaType::QDate) {
      const QDate date = AValue.toDate();
      return date.isValid() ? QVariant(date.startOfDay()) : QVariant();
    }
    if (AValue.metaType().id() == QMetaType::QDateTime && !AValue.toDateTime().isValid()) return QVariant();
    return AValue;
  }

  std::vector<TEntry> FEntries;
};
