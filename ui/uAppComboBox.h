#pragma once
// A drop-down list box. With incremental filtering its list opens with a search edit above the items:
// what the user types there keeps the items that contain it (ignoring case), Up and Down move the
// highlight, Enter takes the highlighted item and Esc closes the list. Typing on the closed box opens
// the list with that text.
#include <QComboBox>
#include <QFrame>
#include <functional>

class QLineEdit;

// Where a drop-down of the size opens: below the widget, above it when the work area ends below, and
// moved left or right into the work area.
QRect AppDropDownRect(const QWidget* AAnchor, const QSize& ASize);

class QListView;
class QSortFilterProxyModel;
class TAppComboBox;

class TAppComboPopup : public QFrame {
  Q_OBJECT
public:
  explicit TAppComboPopup(TAppComboBox* ACombo);
  QLineEdit* Edit() const { return FEdit; }
  QListView* List() const { return FList; }
  QSortFilterProxyModel* Filter() const { return FFilter; }
  // The combo's index of the highlighted item; -1 when none is.
  int HighlightedIndex() const;
  // Takes the highlighted item (when there is one) and closes the list.
  void Accept();

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;
  void hideEvent(QHideEvent* AEvent) override;

private:
  TAppComboBox* FCombo;
  QLineEdit* FEdit;
  QListView* FList;
  QSortFilterProxyModel* FFilter;
};

class TAppComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TAppComboBox(QWidget* AParent = nullptr);
  bool IncrementalFiltering() const { return FIncrementalFiltering; }
  void SetIncrementalFiltering(bool AOn) { FIncrementalFiltering = AOn; }
  // The filtering list; none until it was first opened.
  TAppComboPopup* Popup() const { return FPopup; }
  void showPopup() override;
  void hidePopup() override;
  // Runs each time the filtering list has opened.
  std::function<void()> OnPopup;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  bool FIncrementalFiltering = false;
  TAppComboPopup* FPopup = nullptr;
};
