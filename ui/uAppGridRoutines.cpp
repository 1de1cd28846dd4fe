/*
 * Routines that set up a grid view, add typed columns and read or write cells through the view.
 * Each cell routine first resolves its column with CellColumn, which asks the grouping for the
 * original column at a creation position and otherwise takes the view's column at that index, then
 * passes the column's Position to the view. FocusedGridKey and LocateGridKey convert key cells
 * between stored values and integers. OpenGridRowsWith assigns the view's double-click and key
 * handlers, replacing any set before.
 */
#include "ui/uAppGridRoutines.h"

#include "ui/uAppGridGrouping.h"

namespace {

// The column at a creation position; without one, the column at that current index.
TAppGridColumn* CellColumn(const TAppGridView* AView, int APosition) {
  if (!AView) return nullptr;
  TAppGridColumn* column = TAppGridGrouping::OriginalColumn(AView, APosition);
  return column ? column : AView->Column(APosition);
}

// An empty value never matches. A Currency matches only with no fractional part: a raw value of 5
// * Scale gives remainder 0 and quotient 5, so it matches key 5, while 5.5 never matches.
bool EqualsKey(const QVariant& AValue, qint64 AKey) {
  if (!AValue.isValid()) return false;
  if (AppGridIsCurrency(AValue)) {
    const qint64 raw = AppGridCurrency(AValue).Raw();
    return raw % Currency::Scale == 0 && raw / Currency::Scale == AKey;
  }
  // Doubles are compared exactly with the key as a double; every other type must convert through
  // toLongLong.
  if (AValue.metaType().id() == QMetaType::Double) return AValue.toDouble() == static_cast<double>(AKey);
  bool ok = false;
  const qint64 value = AValue.toLongLong(&ok);
  return ok && value == AKey;
}

}  // namespace

void SetupGridView(TAppGridView* AView) {
  if (!AView) return;
  AView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AView->SetColumnAutoWidth(true);
  AView->setSelectionBehavior(QAbstractItemView::SelectRows);
  AView->SetIncSearch(true);
  AView->SetNoDataText(QStringLiteral("<Brak danych>"));
  // Grouping is enabled after the view's own settings are in place.
  TAppGridGrouping::EnableGrouping(AView);
}

// Summaries are rebuilt after each added column so the new column takes part in the sums.
TAppGridColumn* AddGridColumn(TAppGridView* AView, const QString& ACaption, TAppGridValueType AType, int AWidth,
                              bool AHidden) {
  if (!AView) return nullptr;
  TAppGridColumn* column = AView->CreateColumn();
  column->SetCaption(ACaption);
  column->SetValueType(AType);
  // A hidden column is also left out of the column customisation.
  column->SetVisible(!AHidden);
  column->SetVisibleForCustomization(!AHidden);
  if (AWidth > 0) column->SetWidth(AWidth);
  // Numeric columns start with the plain text editor; SetGridColumnFormat later switches them to
  // the currency editor.
  if (column->IsNumeric()) {
    column->SetEditor(geText);
    column->SetRightAligned(true);
  }
  TAppGridGrouping::RebuildSummaries(AView);
  return column;
}

void SetGridColumnFormat(TAppGridColumn* AColumn, const QString& AFormat) {
  if (!AColumn) return;
  AColumn->SetEditor(geCurrency);
  AColumn->SetDisplayFormat(AFormat);
  AColumn->SetRightAligned(true);
  // The editor and format changed, so the summaries are rebuilt for the column's view.
  TAppGridGrouping::RebuildSummaries(AColumn->View());
}

TAppGridColumn* AddGridDateColumn(TAppGridView* AView, const QString& ACaption, int AWidth) {
  TAppGridColumn* column = AddGridColumn(AView, ACaption, gvDateTime, AWidth, false);
  // This overrides the editor chosen by AddGridColumn.
  if (column) column->SetEditor(geDate);
  return column;
}

TAppGridColumn* AddGridDateTimeColumn(TAppGridView* AView, const QString& ACaption, int AWidth) {
  TAppGridColumn* column = AddGridColumn(AView, ACaption, gvDateTime, AWidth, false);
  if (column) column->SetEditor(geDateTime);
  return column;
}

void AddRemarkColumns(TAppGridView* AView, int AFirstWidth) {
  if (!AView) return;
  AddGridColumn(AView, QStringLiteral("Rodzaj"), gvString, AFirstWidth, false);
  // The memo editor, together with SetCellAutoHeight, lets rows grow to fit their text.
  AddGridColumn(AView, QStringLiteral("Opis"), gvString, 0, false)->SetEditor(geMemo);
  AView->SetCellAutoHeight(true);
  AView->SetNoDataText(QStringLiteral("<Brak uwag>"));
}

void SetGridRowCount(TAppGridView* AView, int ACount) {
  if (AView) AView->SetRecordCount(ACount);
}

int GridRowCount(const TAppGridView* AView) { return AView ? AView->RecordCount() : 0; }

void SetGridValue(TAppGridView* AView, int ARow, int AColumn, const QVariant& AValue) {
  // Nothing is written when no column resolves.
  if (TAppGridColumn* column = CellColumn(AView, AColumn)) AView->SetValue(ARow, column->Position(), AValue);
}

void SetGridDate(TAppGridView* AView, int ARow, int AColumn, const QDateTime& AValue) {
  SetGridValue(AView, ARow, AColumn, AValue.isValid() ? QVariant(AValue) : QVariant());
}

void SetGridDate(TAppGridView* AView, int ARow, int AColumn, const QDate& AValue) {
  // A valid date becomes the start of that day in local time.
  SetGridDate(AView, ARow, AColumn, AValue.isValid() ? AValue.startOfDay() : QDateTime());
}

QVariant GridValue(const TAppGridView* AView, int ARow, int AColumn) {
  const TAppGridColumn* column = CellColumn(AView, AColumn);
  return column ? column->Value(ARow) : QVariant();
}

void FillRemarkRows(TAppGridView* AView, const QStringList& AKinds, const QStringList& ATexts) {
  if (!AView) return;
  // The fill is batched between BeginUpdate and EndUpdate. The record count follows ATexts, so
  // kinds beyond the texts are ignored.
  AView->BeginUpdate();
  AView->SetRecordCount(static_cast<int>(ATexts.size()));
  for (int i = 0; i < ATexts.size(); ++i) {
    SetGridValue(AView, i, 0, i < AKinds.size() ? AKinds[i] : QString());
    SetGridValue(AView, i, 1, ATexts[i]);
  }
  AView->EndUpdate();
}

int FocusedGridRow(const TAppGridView* AView) { return TAppGridGrouping::FocusedRecordIndex(AView); }

qint64 FocusedGridKey(const TAppGridView* AView, int AColumn) {
  const int row = FocusedGridRow(AView);
  if (row < 0) return 0;
  const QVariant value = GridValue(AView, row, AColumn);
  if (!value.isValid()) return 0;
  // A Currency key is rounded to a whole number with rndHalfAwayFromZero.
  if (AppGridIsCurrency(value)) return AppGridCurrency(value).ToInt(rndHalfAwayFromZero);
  bool ok = false;
  const qint64 key = value.toLongLong(&ok);
  return ok ? key : 0;
}

// Records are scanned in index order; the first match is focused and FocusRecord's result is
// returned.
bool LocateGridKey(TAppGridView* AView, qint64 AKey, int AColumn) {
  const TAppGridColumn* column = CellColumn(AView, AColumn);
  if (!column) return false;
  for (int record = 0; record < AView->RecordCount(); ++record)
    if (EqualsKey(column->Value(record), AKey)) return AView->FocusRecord(record);
  return false;
}

void OpenGridRowsWith(TAppGridView* AView, std::function<void()> AOpen) {
  AView->OnCellDblClick = [AOpen](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                  Qt::KeyboardModifiers) {
    // Only a left click on a data row with a record runs AOpen; returning false leaves the event
    // to the view.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    AOpen();
    return true;
  };
  AView->OnKeyDown = [AOpen](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    // Return and the keypad Enter are both accepted; any Shift, Ctrl or Alt passes the key on.
    if ((AKey != Qt::Key_Return && AKey != Qt::Key_Enter) ||
        (AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
      return false;
    AOpen();
    return true;
  };
}
