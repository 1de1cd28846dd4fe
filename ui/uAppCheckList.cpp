/*
 * Turns a grid view into a check list: Configure builds a boolean column at position 0 and a text
 * column, then attaches a handler object that takes over the view's click, double-click and key
 * callbacks. The handler keeps the callbacks it replaced and passes on every event it does not
 * consume. Each user toggle goes through Toggle, which refuses disabled lists, writes the new flag
 * and then calls the handler's OnChange, whereas SetChecked writes without the callback. The
 * handler is found again as a direct child of the view, so SetOnChange only works after Configure.
 */
#include "ui/uAppCheckList.h"

#include "ui/uAppGridControl.h"
#include "ui/uAppGridRoutines.h"

namespace {

// The enabled state is kept on the grid widget when the view has one, else on the view itself;
// SetEnabled and Toggle both read it here, so they agree.
QWidget* ControlOf(const TAppGridView* AView) {
  if (!AView) return nullptr;
  return AView->Grid() ? static_cast<QWidget*>(AView->Grid()) : const_cast<TAppGridView*>(AView);
}

}  // namespace

// The earlier callbacks are copied before being replaced; the handler is a child of the view, so
// Qt deletes it together with the view.
TAppCheckListHandler::TAppCheckListHandler(TAppGridView* AView)
    : QObject(AView), FView(AView), FPreviousCellClick(AView->OnCellClick),
      FPreviousCellDblClick(AView->OnCellDblClick), FPreviousKeyDown(AView->OnKeyDown) {
  AView->OnCellClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                              Qt::KeyboardModifiers AModifiers) { return CellClick(AHit, AButton, AModifiers); };
  AView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                 Qt::KeyboardModifiers AModifiers) { return CellDblClick(AHit, AButton, AModifiers); };
  AView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    return KeyDown(AKey, AModifiers);
  };
}

// Only direct children are searched, so a handler that belongs to a nested view is not found.
TAppCheckListHandler* TAppCheckListHandler::Find(const TAppGridView* AView) {
  return AView ? AView->findChild<TAppCheckListHandler*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TAppCheckListHandler::CellClick(const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                     Qt::KeyboardModifiers AModifiers) {
  // Only a left click on a data row in the box column toggles; other clicks go to the earlier
  // callback, and with none they count as not handled.
  if (AButton == Qt::LeftButton && AHit.Kind == rkData && AHit.Record >= 0 && AHit.Column &&
      AHit.Column->Position() == 0) {
    TAppCheckList::Toggle(FView, AHit.Record);
    return true;
  }
  return FPreviousCellClick && FPreviousCellClick(FView, AHit, AButton, AModifiers);
}

bool TAppCheckListHandler::CellDblClick(const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                        Qt::KeyboardModifiers AModifiers) {
  // A double click toggles from any column of a data row.
  if (AButton == Qt::LeftButton && AHit.Kind == rkData && AHit.Record >= 0) {
    TAppCheckList::Toggle(FView, AHit.Record);
    return true;
  }
  return FPreviousCellDblClick && FPreviousCellDblClick(FView, AHit, AButton, AModifiers);
}

bool TAppCheckListHandler::KeyDown(int AKey, Qt::KeyboardModifiers AModifiers) {
  // Space with Shift, Ctrl or Alt is left to the earlier callback, as is plain Space when no row
  // is focused (index -1).
  const bool plain = !(AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
  if (AKey == Qt::Key_Space && plain) {
    const int row = FView->FocusedRecordIndex();
    if (row >= 0) {
      TAppCheckList::Toggle(FView, row);
      return true;
    }
  }
  return FPreviousKeyDown && FPreviousKeyDown(FView, AKey, AModifiers);
}

void TAppCheckList::Configure(TAppGridView* AView, const QString& ACaption) {
  // A second Configure would wrap a new handler around the first one's callbacks, so an already
  // configured view is left as it is.
  if (!AView || TAppCheckListHandler::Find(AView)) return;
  AView->BeginUpdate();
  AView->ClearColumns();
  SetupGridView(AView);
  AView->SetShowHeaders(true);
  AView->SetNoDataText(QStringLiteral("<Brak pozycji>"));
  TAppGridColumn* check = AddGridColumn(AView, QString(), gvBoolean, CheckWidth, false);
  check->SetEditor(geCheckBox);
  check->SetAllowSizing(false);
  check->SetAutoWidthSizable(false);
  check->SetMinWidth(CheckWidth);
  check->SetHeaderHint(CheckHint());
  AddGridColumn(AView, ACaption, gvString, 0, false);
  AView->EndUpdate();
  // Created last, so it keeps whatever callbacks the view has at this point.
  new TAppCheckListHandler(AView);
}

void TAppCheckList::SetItems(TAppGridView* AView, const QStringList& AItems) {
  if (!AView) return;
  AView->BeginUpdate();
  // Every flag is reset to false, so checks from an earlier list are lost.
  SetGridRowCount(AView, static_cast<int>(AItems.size()));
  for (int i = 0; i < AItems.size(); ++i) {
    SetGridValue(AView, i, 0, false);
    SetGridValue(AView, i, 1, AItems[i]);
  }
  AView->EndUpdate();
}

bool TAppCheckList::IsChecked(const TAppGridView* AView, int ARow) { return GridValue(AView, ARow, 0).toBool(); }

void TAppCheckList::SetChecked(TAppGridView* AView, int ARow, bool AChecked) {
  if (AView && ARow >= 0 && ARow < GridRowCount(AView)) SetGridValue(AView, ARow, 0, AChecked);
}

bool TAppCheckList::Toggle(TAppGridView* AView, int ARow) {
  // An out-of-range row or a disabled list returns false with nothing written and no callback.
  if (!AView || ARow < 0 || ARow >= GridRowCount(AView) || !ControlOf(AView)->isEnabled()) return false;
  const bool checked = !IsChecked(AView, ARow);
  SetGridValue(AView, ARow, 0, checked);
  // The callback runs after the new value is stored, so reading the row inside it gives the new
  // state.
  if (const TAppCheckListHandler* handler = TAppCheckListHandler::Find(AView); handler && handler->OnChange)
    handler->OnChange(ARow, checked);
  return true;
}

void TAppCheckList::SetOnChange(TAppGridView* AView, TAppCheckListChange AOnChange) {
  TAppCheckListHandler* handler = TAppCheckListHandler::Find(AView);
  if (!handler) throw EInvalidOperation(QStringLiteral("Lista do zaznaczania bez TAppCheckList.Configure."));
  handler->OnChange = std::move(AOnChange);
}

void TAppCheckList::SetEnabled(TAppGridView* AView, bool AEnabled) {
  if (QWidget* control = ControlOf(AView)) control->setEnabled(AEnabled);
}
