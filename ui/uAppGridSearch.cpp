/*
 * Connects a line edit placed in a layout group to a set of grid views and pushes its trimmed text
 * into each view's find text. Typing restarts a single-shot timer whose timeout calls Apply, so
 * the views are filtered only once typing pauses. The event filter on the edit makes Enter apply
 * at once and Esc clear and apply. FViews drops each view when it is destroyed, and a view added
 * later gets the current text immediately.
 */
#include "ui/uAppGridSearch.h"

#include "common/uException.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridView.h"
#include "ui/uAppLayout.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

TAppGridSearch::TAppGridSearch(QObject* AOwner, TAppLayoutGroup* AParent, const std::vector<TAppGridView*>& AViews,
                               int AWidth)
    : QObject(AOwner) {
  if (!AParent) throw EArgumentNilException(QStringLiteral("Pole wyszukiwania wymaga grupy układu okna."));
  FTimer = new QTimer(this);
  FTimer->setObjectName(QStringLiteral("tmrSearch"));
  FTimer->setInterval(DelayMs);
  // Single-shot, so a pause in typing produces exactly one Apply.
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &TAppGridSearch::Apply);

  auto* edit = new QLineEdit;
  edit->setObjectName(QStringLiteral("edtSearch"));
  edit->setToolTip(QStringLiteral("Fragment tekstu z dowolnej widocznej kolumny listy (bez wielkości liter); "
                                  "Enter - od razu, Esc - wyczyszczenie"));
  edit->setFixedWidth(TAppFont::Px(AParent, AWidth));
  TAppLayoutItem* item = AParent->AddItem(edit, QStringLiteral("Szukaj:"));
  item->SetAlignHorz(ahLeft);
  item->SetAlignVert(avTop);
  FEdit = edit;
  // The filter sees Enter and Esc before the edit itself handles them.
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textChanged, this, &TAppGridSearch::Typed);

  // Views are attached only after FEdit is set, because AddView reads the edit's text; the new
  // edit is still empty here, so no view is filtered yet.
  for (TAppGridView* view : AViews) AddView(view);
}

TAppGridSearch::~TAppGridSearch() {
  // FEdit is a QPointer, so an edit that was already deleted is skipped.
  if (FEdit) FEdit->removeEventFilter(this);
}

void TAppGridSearch::AddView(TAppGridView* AView) {
  // Null and duplicate views are ignored, so each view connects its destroyed signal only once.
  if (!AView || std::find(FViews.begin(), FViews.end(), AView) != FViews.end()) return;
  FViews.push_back(AView);
  connect(AView, &QObject::destroyed, this, [this](QObject* AObject) {
    FViews.erase(std::remove(FViews.begin(), FViews.end(), AObject), FViews.end());
  });
  if (const QString text = Text(); !text.isEmpty()) ApplyTo(AView, text);
}

void TAppGridSearch::Apply() {
  // Stopping the timer keeps a pending timeout from applying the same text a second time.
  FTimer->stop();
  const QString text = Text();
  for (TAppGridView* view : FViews) ApplyTo(view, text);
}

void TAppGridSearch::ApplyTo(TAppGridView* AView, const QString& AText) {
  // A yes/no column never matches, whatever its cells show.
  for (TAppGridColumn* column : AView->Data()->Columns())
    if (column->IsBoolean()) column->SetFindExcluded(true);
  // The find text is set only when it differs, so repeated Apply calls leave an up-to-date view
  // alone.
  if (AView->FindText() != AText) AView->SetFindText(AText);
}

// Trimmed, so "  abc " filters as "abc" and a box holding only spaces clears the filter.
QString TAppGridSearch::Text() const { return FEdit ? FEdit->text().trimmed() : QString(); }

void TAppGridSearch::SetText(const QString& AText) {
  if (FEdit) FEdit->setText(AText);
  // The setText above emits textChanged when the text differs, and Typed then starts the timer;
  // Apply stops it again and filters at once.
  Apply();
}

TAppGridSearch* TAppGridSearch::Find(const QObject* AOwner) {
  // Only direct children are searched, and the first one found is returned.
  return AOwner ? AOwner->findChild<TAppGridSearch*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TAppGridSearch::Typed() {
  FTimer->stop();
  // Restarting the countdown makes the filter follow DelayMs after the last keystroke.
  FTimer->start();
}

bool TAppGridSearch::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject != FEdit || (AEvent->type() != QEvent::KeyPress && AEvent->type() != QEvent::ShortcutOverride))
    return QObject::eventFilter(AObject, AEvent);
  auto* key = static_cast<QKeyEvent*>(AEvent);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Esc is taken only while there is something to clear; otherwise the window handles it.
  const bool escape = key->key() == Qt::Key_Escape && !FEdit->text().isEmpty();
  if (!enter && !escape) return QObject::eventFilter(AObject, AEvent);
  // Accepting ShortcutOverride keeps window shortcuts from taking Enter or Esc. Returning false
  // lets the key arrive afterwards as a KeyPress, which is handled below.
  if (AEvent->type() == QEvent::ShortcutOverride) {
    AEvent->accept();
    return false;
  }
  // clear emits textChanged and starts the timer; the Apply right after stops it. Returning true
  // keeps the key from the edit.
  if (escape) FEdit->clear();
  Apply();
  return true;
}
