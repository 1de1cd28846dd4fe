#pragma once
// A grid view as a list of texts with a check box before each: toggled by a click on the box, a double
// click on the row or Space, with one change callback. Column 0 (creation position) holds the flags,
// column 1 the texts; rows are the items in the order given.
#include "common/uException.h"
#include "ui/uAppGridView.h"

#include <QObject>
#include <QStringList>
#include <functional>

// An operation that the object's state does not allow.
VARENTA_DECLARE_EXCEPTION(EInvalidOperation, Exception);

using TAppCheckListChange = std::function<void(int ARow, bool AChecked)>;

// Owned by the configured view, at most one; keeps the view's earlier handlers and calls them for what it
// does not consume.
class TAppCheckListHandler : public QObject {
  Q_OBJECT
public:
  static TAppCheckListHandler* Find(const TAppGridView* AView);
  TAppGridView* View() const { return FView; }
  TAppCheckListChange OnChange;

private:
  friend class TAppCheckList;
  explicit TAppCheckListHandler(TAppGridView* AView);
  bool CellClick(const TAppGridCellHit& AHit, Qt::MouseButton AButton, Qt::KeyboardModifiers AModifiers);
  bool CellDblClick(const TAppGridCellHit& AHit, Qt::MouseButton AButton, Qt::KeyboardModifiers AModifiers);
  bool KeyDown(int AKey, Qt::KeyboardModifiers AModifiers);

  TAppGridView* FView;
  TAppGridCellHandler FPreviousCellClick;
  TAppGridCellHandler FPreviousCellDblClick;
  TAppGridKeyHandler FPreviousKeyDown;
};

class TAppCheckList {
public:
  static constexpr int CheckWidth = 28;
  static QString CheckHint() { return QStringLiteral("Zaznaczenie (kliknięcie, dwuklik wiersza albo Spacja)"); }

  // Nothing for a missing view or one already configured.
  static void Configure(TAppGridView* AView, const QString& ACaption);
  // The texts in order, all unchecked.
  static void SetItems(TAppGridView* AView, const QStringList& AItems);
  static bool IsChecked(const TAppGridView* AView, int ARow);
  // Without calling the change callback.
  static void SetChecked(TAppGridView* AView, int ARow, bool AChecked);
  // Flips a row of an enabled list and calls the change callback; false when not allowed.
  static bool Toggle(TAppGridView* AView, int ARow);
  // Raises EInvalidOperation for a view that was not configured.
  static void SetOnChange(TAppGridView* AView, TAppCheckListChange AOnChange);
  static void SetEnabled(TAppGridView* AView, bool AEnabled);
};
