/*
 * Holds grid data column by column and serves it to Qt views as a flat table. Each column keeps
 * one empty flag per record and one typed vector chosen by its value kind; money, integer and
 * boolean values share the 64-bit vector. Writes pass through Converted, which turns any incoming
 * value into the column's kind or into empty, while the typed setters skip it when the kind
 * already matches. Between BeginUpdate and EndUpdate, structural changes collapse into one model
 * reset and cell writes into one dataChanged over the whole table.
 */
#include "ui/uAppGridModel.h"

#include "common/uAppDateText.h"
#include "common/uException.h"
#include "ui/uAppNumberFormat.h"

#include <QDateTime>
#include <cmath>

namespace {

// Only integer metatypes count; bool and char fall through to the other conversions.
bool IsIntegral(const QVariant& AValue) {
  switch (AValue.metaType().id()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Long:
  case QMetaType::ULong:
    return true;
  default:
    return false;
  }
}

bool IsFloating(const QVariant& AValue) {
  const int id = AValue.metaType().id();
  return id == QMetaType::Double || id == QMetaType::Float;
}

}  // namespace

// Currency and BCD share money storage, all integer widths share one; an unlisted type falls back
// to text.
TAppGridValueKind AppGridValueKind(TAppGridValueType AType) {
  switch (AType) {
  case gvString:
    return gkText;
  case gvInteger:
  case gvSmallint:
  case gvWord:
  case gvLargeInt:
    return gkInteger;
  case gvCurrency:
  case gvFmtBcd:
    return gkMoney;
  case gvFloat:
  case gvSingle:
    return gkFloat;
  case gvDateTime:
    return gkDateTime;
  case gvBoolean:
    return gkBoolean;
  }
  return gkText;
}

bool AppGridIsCurrency(const QVariant& AValue) { return AValue.metaType() == QMetaType::fromType<Currency>(); }

Currency AppGridCurrency(const QVariant& AValue) {
  // Anything that is not a Currency yields a default Currency.
  return AppGridIsCurrency(AValue) ? *static_cast<const Currency*>(AValue.constData()) : Currency();
}

// ---------------------------------------------------------------------------------------------------------
// Column

TAppGridColumn::TAppGridColumn(TAppGridData* AData, int AId, int APosition)
    : QObject(AData), FData(AData), FId(AId), FPosition(APosition) {}

TAppGridView* TAppGridColumn::View() const { return FData->View(); }

template <class T>
void TAppGridColumn::Assign(T& AField, const T& AValue) {
  // Setting the same value again emits nothing.
  if (AField == AValue) return;
  AField = AValue;
  NotifyChanged();
}

void TAppGridColumn::NotifyChanged() {
  // Emits both the column-level signal and a header refresh of this column's single section.
  emit FData->ColumnChanged(this);
  emit FData->headerDataChanged(Qt::Horizontal, FPosition, FPosition);
}

void TAppGridColumn::SetCaption(const QString& ACaption) { Assign(FCaption, ACaption); }

// Reads every value out, empties storage, switches type and stores each value back through
// Converted; a value the new kind cannot take, such as text "abc" into integers, becomes empty.
void TAppGridColumn::SetValueType(TAppGridValueType AType) {
  if (FValueType == AType) return;
  const int count = static_cast<int>(FEmpty.size());
  std::vector<QVariant> values(count);
  for (int r = 0; r < count; ++r) values[r] = Value(r);
  // Resizing to 0 under the old kind frees the old kind's vector, which Resize would otherwise
  // never touch again.
  Resize(0);
  FValueType = AType;
  Resize(count);
  for (int r = 0; r < count; ++r) Store(r, values[r]);
  NotifyChanged();
}

void TAppGridColumn::Resize(int ACount) {
  // Only the flags and the vector of the current kind grow or shrink; new records start empty.
  FEmpty.resize(ACount, true);
  switch (ValueKind()) {
  case gkText:
    FTexts.resize(ACount);
    break;
  case gkFloat:
    FFloat.resize(ACount);
    break;
  case gkDateTime:
    FDates.resize(ACount);
    break;
  default:
    FWhole.resize(ACount);
    break;
  }
}

// ARecord must be within the column's records; this method does not check it, and callers such as
// SetValue do.
void TAppGridColumn::Store(int ARecord, const QVariant& AValue) {
  const QVariant value = Converted(AValue);
  const bool empty = !value.isValid();
  FEmpty[ARecord] = empty;
  switch (ValueKind()) {
  case gkText:
    FTexts[ARecord] = empty ? QString() : value.toString();
    break;
  case gkFloat:
    FFloat[ARecord] = empty ? 0 : value.toDouble();
    break;
  case gkDateTime:
    FDates[ARecord] = empty ? QDateTime() : value.toDateTime();
    break;
  case gkMoney:
    FWhole[ARecord] = empty ? 0 : AppGridCurrency(value).Raw();
    break;
  case gkInteger:
  case gkBoolean:
    FWhole[ARecord] = empty ? 0 : value.toLongLong();
    break;
  }
}

void TAppGridColumn::SetWidth(int AWidth) { Assign(FWidth, AWidth); }

void TAppGridColumn::SetMinWidth(int AWidth) { Assign(FMinWidth, AWidth); }

void TAppGridColumn::SetVisible(bool AVisible) { Assign(FVisible, AVisible); }

void TAppGridColumn::SetVisibleForCustomization(bool AVisible) { Assign(FVisibleForCustomization, AVisible); }

void TAppGridColumn::SetEditor(TAppGridEditorKind AEditor) { Assign(FEditor, AEditor); }

void TAppGridColumn::SetDisplayFormat(const QString& AFormat) { Assign(FDisplayFormat, AFormat); }

void TAppGridColumn::SetRightAligned(bool ARight) { Assign(FRightAligned, ARight); }

void TAppGridColumn::SetHeaderHint(const QString& AHint) { Assign(FHeaderHint, AHint); }

void TAppGridColumn::SetAllowSizing(bool AAllow) { Assign(FAllowSizing, AAllow); }

void TAppGridColumn::SetAutoWidthSizable(bool AAllow) { Assign(FAutoWidthSizable, AAllow); }

void TAppGridColumn::SetFindExcluded(bool AExcluded) { Assign(FFindExcluded, AExcluded); }

bool TAppGridColumn::IsNumeric() const {
  const TAppGridValueKind kind = ValueKind();
  return kind == gkInteger || kind == gkMoney || kind == gkFloat;
}

QVariant TAppGridColumn::Value(int ARecord) const {
  // Out-of-range records read as empty, like records never written.
  if (ARecord < 0 || ARecord >= static_cast<int>(FEmpty.size()) || FEmpty[ARecord]) return QVariant();
  switch (ValueKind()) {
  case gkText:
    return FTexts[ARecord];
  case gkFloat:
    return FFloat[ARecord];
  case gkDateTime:
    return FDates[ARecord];
  case gkMoney:
    // Money comes back as Currency, integers as qint64 and booleans as bool, whatever type was
    // first stored.
    return QVariant::fromValue(Currency::FromRaw(FWhole[ARecord]));
  case gkInteger:
    return QVariant::fromValue<qint64>(FWhole[ARecord]);
  case gkBoolean:
    return FWhole[ARecord] != 0;
  }
  return QVariant();
}

QString TAppGridColumn::DisplayText(int ARecord) const {
  if (ARecord < 0 || ARecord >= static_cast<int>(FEmpty.size()) || FEmpty[ARecord]) return QString();
  // Text columns return the stored string directly; boolean columns always show empty text, their
  // value being shown as a check state.
  return ValueKind() == gkText && !IsBoolean() ? FTexts[ARecord] : TextOf(Value(ARecord));
}

QString TAppGridColumn::TextOf(const QVariant& AValue) const {
  if (!AValue.isValid() || IsBoolean()) return QString();
  // The display format applies only with the currency editor and a non-empty format, and to money,
  // integer or floating values alike.
  if (FEditor == geCurrency && !FDisplayFormat.isEmpty()) {
    if (AppGridIsCurrency(AValue)) return TAppNumberFormat::Format(FDisplayFormat, AppGridCurrency(AValue));
    if (IsIntegral(AValue)) return TAppNumberFormat::Format(FDisplayFormat, AValue.toLongLong());
    if (IsFloating(AValue)) return TAppNumberFormat::Format(FDisplayFormat, AValue.toDouble());
  }
  if (AValue.metaType().id() == QMetaType::QDateTime) {
    const QDateTime value = AValue.toDateTime();
    return FEditor == geDate ? TAppDateText::DateText(value.date()) : TAppDateText::DateTimeText(value);
  }
  if (AppGridIsCurrency(AValue)) return TAppNumberFormat::Plain(AppGridCurrency(AValue));
  if (IsFloating(AValue)) return TAppNumberFormat::Plain(AValue.toDouble());
  return AValue.toString();
}

QVariant TAppGridColumn::Converted(const QVariant& AValue) const {
  // Invalid and null values both mean empty, for every kind.
  if (!AValue.isValid() || AValue.isNull()) return QVariant();
  bool ok = true;
  switch (ValueKind()) {
  case gkText:
    if (AValue.metaType().id() == QMetaType::QString) return AValue;
    if (AppGridIsCurrency(AValue)) return TAppNumberFormat::Plain(AppGridCurrency(AValue));
    return AValue.toString();
  case gkInteger: {
    if (AppGridIsCurrency(AValue)) return QVariant::fromValue<qint64>(AppGridCurrency(AValue).ToInt(rndHalfAwayFromZero));
    if (IsFloating(AValue)) {
      const double d = AValue.toDouble();
      // Non-finite values and magnitudes beyond 9.2e18 become empty, so llround stays within
      // qint64; otherwise halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
      if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return QVariant();
      return QVariant::fromValue<qint64>(std::llround(d));
    }
    const qint64 value = AValue.toLongLong(&ok);
    return ok ? QVariant::fromValue<qint64>(value) : QVariant();
  }
  case gkMoney: {
    if (AppGridIsCurrency(AValue)) return AValue;
    try {
      if (IsIntegral(AValue)) return QVariant::fromValue(Currency::FromInt(AValue.toLongLong()));
      if (IsFloating(AValue)) return QVariant::fromValue(Currency::FromDouble(AValue.toDouble(), rndHalfAwayFromZero));
    } catch (const Exception&) {
      return QVariant();
    }
    Currency value;
    // Other types are parsed from their text; unparsable text becomes empty.
    return Currency::TryParse(AValue.toString(), value, rndHalfAwayFromZero) ? QVariant::fromValue(value) : QVariant();
  }
  case gkFloat: {
    if (AppGridIsCurrency(AValue)) return AppGridCurrency(AValue).ToDouble();
    const double value = AValue.toDouble(&ok);
    return ok ? QVariant(value) : QVariant();
  }
  case gkDateTime: {
    if (AValue.metaType().id() == QMetaType::QDate) {
      const QDate date = AValue.toDate();
      // A bare date becomes midnight at the start of that day.
      return date.isValid() ? QVariant(date.startOfDay()) : QVariant();
    }
    const QDateTime value = AValue.toDateTime();
    return value.isValid() ? QVariant(value) : QVariant();
  }
  case gkBoolean:
    // Every non-null value is accepted as a boolean.
    return AValue.toBool();
  }
  return QVariant();
}

// ---------------------------------------------------------------------------------------------------------
// Data

TAppGridData::TAppGridData(QObject* AParent) : QAbstractTableModel(AParent) {}

TAppGridData::~TAppGridData() = default;

// Outside an update returns false and callers emit fine-grained signals; inside, the first
// structural change opens one model reset that later changes join until EndUpdate closes it.
bool TAppGridData::InReset() {
  if (FUpdateCount == 0) return false;
  if (!FResetting) {
    beginResetModel();
    FResetting = true;
  }
  return true;
}

TAppGridColumn* TAppGridData::AddColumn() {
  const int position = ColumnCount();
  const bool reset = InReset();
  if (!reset) beginInsertColumns(QModelIndex(), position, position);
  // Ids come from a counter that never goes back, so an id is never reused after removal; the
  // position is the end of the list.
  auto* column = new TAppGridColumn(this, FNextId++, position);
  // The new column gets one empty value per existing record.
  column->Resize(FRecordCount);
  FColumns.push_back(column);
  if (!reset) endInsertColumns();
  return column;
}

void TAppGridData::RemoveColumn(TAppGridColumn* AColumn) {
  if (!AColumn || AColumn->FData != this) return;
  const int position = AColumn->FPosition;
  const bool reset = InReset();
  if (!reset) beginRemoveColumns(QModelIndex(), position, position);
  FColumns.erase(FColumns.begin() + position);
  // Renumbers the columns after the removed one, keeping each FPosition equal to its index in
  // FColumns.
  for (int i = position; i < ColumnCount(); ++i) FColumns[i]->FPosition = i;
  if (!reset) endRemoveColumns();
  delete AColumn;
}

void TAppGridData::ClearColumns() {
  if (FColumns.empty()) return;
  const bool reset = InReset();
  if (!reset) beginRemoveColumns(QModelIndex(), 0, ColumnCount() - 1);
  // The list is emptied before endRemoveColumns so the model already reports no columns; the
  // columns are deleted only afterwards.
  const std::vector<TAppGridColumn*> columns = std::move(FColumns);
  FColumns.clear();
  if (!reset) endRemoveColumns();
  for (TAppGridColumn* column : columns) delete column;
}

TAppGridColumn* TAppGridData::Column(int APosition) const {
  return APosition >= 0 && APosition < ColumnCount() ? FColumns[APosition] : nullptr;
}

void TAppGridData::SetRecordCount(int ACount) {
  // Negative counts clamp to 0; going from 5 to 3 removes rows 3 and 4.
  ACount = qMax(0, ACount);
  if (ACount == FRecordCount) return;
  const bool reset = InReset();
  const int old = FRecordCount;
  if (!reset) {
    if (ACount > old)
      beginInsertRows(QModelIndex(), old, ACount - 1);
    else
      beginRemoveRows(QModelIndex(), ACount, old - 1);
  }
  FRecordCount = ACount;
  for (TAppGridColumn* column : FColumns) column->Resize(ACount);
  if (!reset) {
    if (ACount > old)
      endInsertRows();
    else
      endRemoveRows();
  }
}

QVariant TAppGridData::Value(int ARecord, int APosition) const {
  const TAppGridColumn* column = Column(APosition);
  return column ? column->Value(ARecord) : QVariant();
}

void TAppGridData::SetValue(int ARecord, int APosition, const QVariant& AValue) {
  TAppGridColumn* column = Column(APosition);
  // Writes outside the records or columns are ignored.
  if (!column || ARecord < 0 || ARecord >= FRecordCount) return;
  column->Store(ARecord, AValue);
  CellWritten(ARecord, APosition);
}

TAppGridColumn* TAppGridData::DirectColumn(int ARecord, int APosition, TAppGridValueKind AKind) const {
  TAppGridColumn* column = Column(APosition);
  // Returns a column only when the kind matches exactly, so the typed setters below fall back to
  // SetValue and its conversion otherwise.
  return column && ARecord >= 0 && ARecord < FRecordCount && column->ValueKind() == AKind ? column : nullptr;
}

void TAppGridData::CellWritten(int ARecord, int APosition) {
  // Inside an update only a flag is set; EndUpdate later reports all cells at once.
  if (FUpdateCount > 0) {
    FValuesChanged = true;
    return;
  }
  const QModelIndex cell = index(ARecord, APosition);
  emit dataChanged(cell, cell);
}

void TAppGridData::SetText(int ARecord, int APosition, const QString& AText) {
  TAppGridColumn* column = DirectColumn(ARecord, APosition, gkText);
  // The fast path stores the string as given, so an empty string is a non-empty cell here, unlike
  // through Converted.
  if (!column) return SetValue(ARecord, APosition, AText);
  column->FEmpty[ARecord] = false;
  column->FTexts[ARecord] = AText;
  CellWritten(ARecord, APosition);
}

void TAppGridData::SetInteger(int ARecord, int APosition, qint64 AValue) {
  TAppGridColumn* column = DirectColumn(ARecord, APosition, gkInteger);
  if (!column) return SetValue(ARecord, APosition, AValue);
  column->FEmpty[ARecord] = false;
  column->FWhole[ARecord] = AValue;
  CellWritten(ARecord, APosition);
}

void TAppGridData::SetMoney(int ARecord, int APosition, Currency AValue) {
  TAppGridColumn* column = DirectColumn(ARecord, APosition, gkMoney);
  if (!column) return SetValue(ARecord, APosition, QVariant::fromValue(AValue));
  column->FEmpty[ARecord] = false;
  column->FWhole[ARecord] = AValue.Raw();
  CellWritten(ARecord, APosition);
}

void TAppGridData::SetDateTime(int ARecord, int APosition, const QDateTime& AValue) {
  TAppGridColumn* column = DirectColumn(ARecord, APosition, gkDateTime);
  if (!column) return SetValue(ARecord, APosition, AValue);
  // An invalid date empties the cell instead of storing it.
  const bool empty = !AValue.isValid();
  column->FEmpty[ARecord] = empty;
  column->FDates[ARecord] = empty ? QDateTime() : AValue;
  CellWritten(ARecord, APosition);
}

qint64 TAppGridData::RecordId(int ARecord) const {
  // The id is the value in column 0; an empty cell or no columns give 0, and money rounds half
  // away from zero.
  const QVariant value = Value(ARecord, 0);
  if (!value.isValid()) return 0;
  if (AppGridIsCurrency(value)) return AppGridCurrency(value).ToInt(rndHalfAwayFromZero);
  return value.toLongLong();
}

void TAppGridData::BeginUpdate() { ++FUpdateCount; }

void TAppGridData::EndUpdate() {
  // An unbalanced call is ignored, and nothing happens until the outermost call.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  if (FResetting) {
    FResetting = false;
    // A reset already refreshes every cell, so pending value changes are dropped with it.
    FValuesChanged = false;
    endResetModel();
  } else if (FValuesChanged) {
    FValuesChanged = false;
    // The whole-table signal is sent only when there is at least one cell.
    if (FRecordCount > 0 && !FColumns.empty()) emit dataChanged(index(0, 0), index(FRecordCount - 1, ColumnCount() - 1));
  }
}

// A flat table: a valid parent never has rows or columns.
int TAppGridData::rowCount(const QModelIndex& AParent) const { return AParent.isValid() ? 0 : FRecordCount; }

int TAppGridData::columnCount(const QModelIndex& AParent) const { return AParent.isValid() ? 0 : ColumnCount(); }

QVariant TAppGridData::data(const QModelIndex& AIndex, int ARole) const {
  // Rejects indexes out of range or from another model before FColumns is indexed.
  if (!checkIndex(AIndex, CheckIndexOption::IndexIsValid)) return QVariant();
  const TAppGridColumn* column = FColumns[AIndex.column()];
  switch (ARole) {
  case Qt::DisplayRole:
    return column->DisplayText(AIndex.row());
  case Qt::EditRole:
  case grValue:
    return column->Value(AIndex.row());
  case Qt::CheckStateRole:
    if (!column->IsBoolean()) return QVariant();
    // Only boolean columns give a check state, from the stored truth value.
    return column->Value(AIndex.row()).toBool() ? Qt::Checked : Qt::Unchecked;
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::AlignVCenter | (column->RightAligned() ? Qt::AlignRight : Qt::AlignLeft));
  case grRecord:
    return AIndex.row();
  case grId:
    return RecordId(AIndex.row());
  case grRowKind:
    return static_cast<int>(rkData);
  default:
    return QVariant();
  }
}

QVariant TAppGridData::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  // Vertical headers and sections outside the columns go to the base class.
  if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= ColumnCount())
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
  const TAppGridColumn* column = FColumns[ASection];
  switch (ARole) {
  case Qt::DisplayRole:
    return column->Caption();
  case Qt::ToolTipRole:
    // An empty hint yields no tooltip at all rather than an empty one.
    return column->HeaderHint().isEmpty() ? QVariant() : QVariant(column->HeaderHint());
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::AlignVCenter | (column->RightAligned() ? Qt::AlignRight : Qt::AlignLeft));
  default:
    return QVariant();
  }
}

Qt::ItemFlags TAppGridData::flags(const QModelIndex& AIndex) const {
  // Cells are enabled and selectable but never editable through the model.
  return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
