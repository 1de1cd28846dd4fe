/*
 * Attaches a helper object, parented to a filtering combo box, that chains onto the combo's popup
 * callback, finds the popup's search line edit and listens to its text changes and key presses. At
 * each opening, text change and Enter press it moves the list's current index to the first
 * filtered row. Find relies on the helper being a direct child of the combo, which is what lets
 * Attach return an existing helper.
 */
#include "ui/uAppSearchCombo.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>

TAppSearchCombo::TAppSearchCombo(TAppComboBox* ACombo)
    : QObject(ACombo), FCombo(ACombo), FPreviousPopup(ACombo->OnPopup) {
  // The previous callback runs first, so popup handling installed earlier is kept.
  ACombo->OnPopup = [this] {
    if (FPreviousPopup) FPreviousPopup();
    Popup();
  };
}

TAppSearchCombo::~TAppSearchCombo() { Forget(); }

TAppSearchCombo* TAppSearchCombo::Attach(TAppComboBox* ACombo) {
  if (!ACombo || !ACombo->IncrementalFiltering()) return nullptr;
  TAppSearchCombo* search = Find(ACombo);
  return search ? search : new TAppSearchCombo(ACombo);
}

void TAppSearchCombo::AttachAll(QWidget* AForm) {
  if (!AForm) return;
  for (TAppComboBox* combo : AForm->findChildren<TAppComboBox*>())
    if (combo->window() == AForm) Attach(combo);
}

TAppSearchCombo* TAppSearchCombo::Find(const TAppComboBox* ACombo) {
  return ACombo ? ACombo->findChild<TAppSearchCombo*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TAppSearchCombo::Popup() {
  if (TAppComboPopup* popup = FCombo->Popup()) {
    QLineEdit* edit = popup->findChild<QLineEdit*>();
    // The edit may differ from one opening to the next; Watch releases the old one and wires the
    // new one.
    if (edit != FSearchEdit) Watch(edit);
  }
  SelectFirst(false);
}

void TAppSearchCombo::Watch(QLineEdit* AEdit) {
  Forget();
  FSearchEdit = AEdit;
  if (!AEdit) return;
  // The edit's own change handler was connected first and filters before this one runs.
  FChange = connect(AEdit, &QLineEdit::textChanged, this, [this] { SelectFirst(false); });
  AEdit->installEventFilter(this);
}

void TAppSearchCombo::Forget() {
  disconnect(FChange);
  if (FSearchEdit) FSearchEdit->removeEventFilter(this);
  FSearchEdit = nullptr;
}

bool TAppSearchCombo::eventFilter(QObject* AObject, QEvent* AEvent) {
  // Filters installed later run first: the choice is made before the list takes the item.
  if (AObject == FSearchEdit && AEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(AEvent)->key();
    // On Enter the first row is taken only when nothing is current, so an item the user
    // highlighted stays.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) SelectFirst(true);
  }
  // The key is not consumed and still reaches the edit.
  return QObject::eventFilter(AObject, AEvent);
}

bool TAppSearchCombo::SelectFirst(bool AOnlyWhenHidden) {
  TAppComboPopup* popup = FCombo->Popup();
  if (!popup || FCombo->count() == 0 || !popup->List()->isVisible() || !FSearchEdit || FSearchEdit->text().isEmpty())
    return false;
  QSortFilterProxyModel* filter = popup->Filter();
  // An empty filter result leaves the current index as it is.
  if (filter->rowCount() == 0) return false;
  QListView* list = popup->List();
  if (AOnlyWhenHidden && list->currentIndex().isValid()) return false;
  const QModelIndex first = filter->index(0, 0);
  if (list->currentIndex() != first) list->setCurrentIndex(first);
  return true;
}

int TAppSearchCombo::HighlightedIndex() const {
  const TAppComboPopup* popup = FCombo->Popup();
  return popup && FCombo->count() > 0 ? popup->HighlightedIndex() : -1;
}
