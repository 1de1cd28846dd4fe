#pragma once
// Keeps the first matching item highlighted while the user types into the filtering list of a combo
// box, so that Enter picks it; an item the user highlighted himself stays while it still matches.
#include "ui/uAppComboBox.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QLineEdit;

class TAppSearchCombo : public QObject {
  Q_OBJECT
public:
  // For a combo with incremental filtering (others are ignored); a second call gives the same object.
  static TAppSearchCombo* Attach(TAppComboBox* ACombo);
  // Every combo box of the form.
  static void AttachAll(QWidget* AForm);
  static TAppSearchCombo* Find(const TAppComboBox* ACombo);
  ~TAppSearchCombo() override;

  // Highlights the first item the filter shows; with AOnlyWhenHidden an item still shown stays.
  // Acts only while the list is open with a search text and at least one item; returns whether it acted.
  bool SelectFirst(bool AOnlyWhenHidden);
  // The combo's index of the highlighted item; -1 without list data.
  int HighlightedIndex() const;
  TAppComboBox* Combo() const { return FCombo; }
  QLineEdit* SearchEdit() const { return FSearchEdit; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  explicit TAppSearchCombo(TAppComboBox* ACombo);
  void Popup();
  void Watch(QLineEdit* AEdit);
  void Forget();

  TAppComboBox* FCombo;
  std::function<void()> FPreviousPopup;
  QPointer<QLineEdit> FSearchEdit;
  QMetaObject::Connection FChange;
};
