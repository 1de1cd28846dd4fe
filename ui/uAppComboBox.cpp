/*
 * Implements the filtering drop-down. When incremental filtering is on, TAppComboBox opens its own
 * popup instead of the standard list; the popup is created on first use and reused after that. The
 * popup puts a search edit over a list view, which reads the combo's model through a
 * case-insensitive proxy, so the list keeps only the rows that contain the typed text. Keys typed
 * in the edit are caught to move the highlight, accept or close. Accepting writes the mapped
 * source row back to the combo and closes the popup through the combo's hidePopup.
 */
#include "ui/uAppComboBox.h"

#include "ui/uAppFont.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

// Example: if a 300 px popup would run past the work area's bottom, its bottom is put one pixel
// above the anchor's top. The left edge is clamped into the area, and the area's left wins when
// the popup is wider than the area.
QRect AppDropDownRect(const QWidget* AAnchor, const QSize& ASize) {
  QRect rect(AAnchor->mapToGlobal(QPoint(0, AAnchor->height())), ASize);
  if (const QScreen* screen = AAnchor->screen()) {
    const QRect area = screen->availableGeometry();
    if (rect.bottom() > area.bottom()) rect.moveBottom(AAnchor->mapToGlobal(QPoint(0, 0)).y() - 1);
    rect.moveLeft(qMax(area.left(), qMin(rect.left(), area.right() - rect.width() + 1)));
  }
  return rect;
}

TAppComboPopup::TAppComboPopup(TAppComboBox* ACombo) : QFrame(ACombo, Qt::Popup), FCombo(ACombo) {
  setObjectName(QStringLiteral("pnlComboPopup"));
  setFrameShape(QFrame::StyledPanel);
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("edtComboSearch"));
  FEdit->setClearButtonEnabled(true);
  FFilter = new QSortFilterProxyModel(this);
  // The proxy filters the combo's own model, so list rows map back to combo indices through
  // mapToSource.
  FFilter->setSourceModel(ACombo->model());
  FFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
  FFilter->setFilterKeyColumn(ACombo->modelColumn());
  FList = new QListView(this);
  FList->setObjectName(QStringLiteral("lstComboItems"));
  FList->setModel(FFilter);
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FList->setUniformItemSizes(true);
  // The list never takes the focus, so keys always reach the search edit, whose event filter
  // drives the list.
  FList->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  const int m = TAppFont::Px(this, 2);
  layout->setContentsMargins(m, m, m, m);
  layout->setSpacing(m);
  layout->addWidget(FEdit);
  layout->addWidget(FList);
  // Each change of the search text refilters with a fixed string, matched anywhere in the item's
  // text.
  connect(FEdit, &QLineEdit::textChanged, FFilter, &QSortFilterProxyModel::setFilterFixedString);
  connect(FList, &QListView::clicked, this, [this](const QModelIndex& AIndex) {
    FList->setCurrentIndex(AIndex);
    Accept();
  });
  FEdit->installEventFilter(this);
}

int TAppComboPopup::HighlightedIndex() const {
  const QModelIndex current = FList->currentIndex();
  return current.isValid() ? FFilter->mapToSource(current).row() : -1;
}

void TAppComboPopup::Accept() {
  const int index = HighlightedIndex();
  if (index >= 0) FCombo->setCurrentIndex(index);
  FCombo->hidePopup();
}

bool TAppComboPopup::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject != FEdit || AEvent->type() != QEvent::KeyPress) return QFrame::eventFilter(AObject, AEvent);
  auto* key = static_cast<QKeyEvent*>(AEvent);
  switch (key->key()) {
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown: {
    const int rows = FFilter->rowCount();
    // With no matching rows the key is swallowed and nothing gets highlighted.
    if (rows == 0) return true;
    const int step = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1
                     : key->key() == Qt::Key_PageUp ? -10 : 10;
    // Without a highlight, the start sits just outside the list in the direction of travel, so
    // Down lands on row 0 and Up on the last row. With 25 rows, PageUp gives 25 - 10 = 15, and
    // PageDown from row 20 is clamped to 24.
    const int current = FList->currentIndex().isValid() ? FList->currentIndex().row() : (step > 0 ? -1 : rows);
    FList->setCurrentIndex(FFilter->index(qBound(0, current + step, rows - 1), 0));
    return true;
  }
  case Qt::Key_Return:
  case Qt::Key_Enter:
    Accept();
    return true;
  case Qt::Key_Escape:
    FCombo->hidePopup();
    return true;
  default:
    // Other keys go on to the edit as typed search text.
    return false;
  }
}

void TAppComboPopup::hideEvent(QHideEvent* AEvent) {
  QFrame::hideEvent(AEvent);
  // Repaints the combo whichever way the popup closed: Accept, Esc or a click outside.
  FCombo->update();
}

TAppComboBox::TAppComboBox(QWidget* AParent) : QComboBox(AParent) {}

void TAppComboBox::showPopup() {
  if (!FIncrementalFiltering) {
    QComboBox::showPopup();
    return;
  }
  if (!FPopup) FPopup = new TAppComboPopup(this);
  FPopup->Edit()->clear();
  // A current index of -1 gives an invalid index, so nothing is highlighted.
  FPopup->List()->setCurrentIndex(FPopup->Filter()->mapFromSource(model()->index(currentIndex(), modelColumn())));
  // The height covers the item count, at least one row and at most maxVisibleItems, plus the edit
  // and 10 px. For example, 5 rows of 20 px with a 24 px edit give 24 + 100 + 10 at 100 %.
  const int rows = qMin(qMax(1, count()), maxVisibleItems());
  const int rowHeight = qMax(1, FPopup->List()->sizeHintForRow(0));
  const int height = FPopup->Edit()->sizeHint().height() + rows * rowHeight + TAppFont::Px(this, 10);
  FPopup->setGeometry(AppDropDownRect(this, QSize(qMax(width(), TAppFont::Px(this, 160)), height)));
  FPopup->show();
  FPopup->Edit()->setFocus();
  if (OnPopup) OnPopup();
}

void TAppComboBox::hidePopup() {
  if (FPopup && FPopup->isVisible()) {
    FPopup->hide();
    return;
  }
  QComboBox::hidePopup();
}

void TAppComboBox::keyPressEvent(QKeyEvent* AEvent) {
  const QString text = AEvent->text();
  if (FIncrementalFiltering && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
      !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    showPopup();
    // The text is set after showPopup, because showPopup clears the edit; the textChanged
    // connection then filters by the typed character.
    FPopup->Edit()->setText(text);
    return;
  }
  QComboBox::keyPressEvent(AEvent);
}
