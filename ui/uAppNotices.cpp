/*
 * Shows the count of new items from TAppTaskbarBadge in two places: a fixed-width panel on a
 * status bar and an underlined label on the start page. Each constructor subscribes to badge
 * changes and to the theme, then calls Refresh once, and each destructor drops both subscriptions
 * before removing its widget. Refresh reads Count, Hint and CanOpen afresh every time and hides
 * the widget while the count is 0 or less. A click on either widget goes to
 * TAppTaskbarBadge::Open.
 */
#include "ui/uAppNotices.h"

#include "common/uException.h"
#include "ui/uAppLayout.h"
#include "ui/uAppStatusBar.h"
#include "ui/uAppTaskbarBadge.h"
#include "ui/uAppTheme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {
// Find looks for this object name among the bar's direct children, so Attach reuses an existing
// panel and a bar keeps at most one.
const QString NoticePanelName = QStringLiteral("AppNoticePanel");
const QString ClickToOpen = QStringLiteral("Kliknij, aby otworzyć.");
const QString ClickToRead = QStringLiteral("Kliknij, aby przeczytać.");
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Status bar panel

TAppNoticePanel::TAppNoticePanel(TStatusBarControl* ABar) : QObject(ABar), FBar(ABar) {
  if (!ABar) throw EArgumentNilException(QStringLiteral("Informacja o nowych wiadomościach wymaga paska stanu."));
  setObjectName(NoticePanelName);
  // The insert index is capped at 4: a bar with 2 panels gets this one at index 2 (the end), and a
  // bar with 6 gets it at index 4.
  FPanel = ABar->InsertPanel(qMin(ABar->PanelCount(), 4), psText);
  FPanel->SetFixed(true);
  FPanel->SetWidth(210);
  // The bar reports clicks on all of its panels, so only clicks on this panel lead to Click.
  connect(ABar, &TStatusBarControl::PanelClicked, this, [this](TStatusBarPanel* APanel) {
    if (APanel == FPanel) Click();
  });
  // The value Subscribe returns is kept so that the destructor can unsubscribe exactly this
  // callback.
  FSubscription = TAppTaskbarBadge::Subscribe([this] { Refresh(); });
  TAppTheme::AddListener(this, &TAppNoticePanel::Refresh);
  // The first Refresh shows the current count at once instead of waiting for the first change.
  Refresh();
}

TAppNoticePanel::~TAppNoticePanel() {
  TAppTaskbarBadge::Unsubscribe(FSubscription);
  TAppTheme::RemoveListener(this, &TAppNoticePanel::Refresh);
  // The panel is removed only while both the bar and the panel still exist and the bar is not
  // itself being destroyed.
  if (FBar && !FBar->Destroying() && FPanel) {
    // The hint that Refresh set through TAppStatusBar is cleared before the panel is removed.
    TAppStatusBar::SetPanelHint(FPanel, QString());
    FBar->RemovePanel(FPanel);
  }
}

TAppNoticePanel* TAppNoticePanel::Attach(TStatusBarControl* ABar) {
  if (TAppNoticePanel* found = Find(ABar)) return found;
  return new TAppNoticePanel(ABar);
}

TAppNoticePanel* TAppNoticePanel::Find(const TStatusBarControl* ABar) {
  if (!ABar) return nullptr;
  return ABar->findChild<TAppNoticePanel*>(NoticePanelName, Qt::FindDirectChildrenOnly);
}

QString TAppNoticePanel::PanelText(int32_t ACount) {
  // A count of 0 or less gives an empty text; Refresh also hides the panel then.
  return ACount > 0 ? QStringLiteral("Nowe wiadomości od QEL: %1").arg(ACount) : QString();
}

void TAppNoticePanel::Refresh() {
  if (!FPanel) return;
  const int32_t count = TAppTaskbarBadge::Count();
  FPanel->SetText(PanelText(count));
  FPanel->SetVisible(count > 0);
  QString hint;
  // The hint is shown only while something is new, and the click prompt is added only when Open
  // can act. Trimming removes the leading space that an empty hint would leave before the prompt.
  if (count > 0) {
    hint = TAppTaskbarBadge::Hint();
    if (TAppTaskbarBadge::CanOpen()) hint += QLatin1Char(' ') + ClickToOpen;
    hint = hint.trimmed();
  }
  TAppStatusBar::SetPanelHint(FPanel, hint);
  FPanel->SetBold(count > 0);
  // When the count is 0, a default-constructed QColor is passed in place of the theme colour.
  FPanel->SetTextColor(count > 0 ? TAppTheme::TextColor() : QColor());
}

bool TAppNoticePanel::Click() { return TAppTaskbarBadge::Open(); }

// ---------------------------------------------------------------------------------------------------------
// Start-page label

TAppNoticeLabel::TAppNoticeLabel(QObject* AOwner, TAppLayoutGroup* AGroup, QBoxLayout* ABox) : QObject(AOwner) {
  // Exactly one of group and box is set, one by each Attach overload; having neither raises the
  // exception.
  if (!AGroup && !ABox)
    throw EArgumentNilException(QStringLiteral("Informacja o nowych wiadomościach wymaga grupy strony startowej."));
  // The label is created without a parent: in a group it is handed to the new layout item, in a
  // box it is parented to the box's widget when the box has one.
  FLabel = new QLabel;
  FLabel->setObjectName(QStringLiteral("lblNotice"));
  FLabel->setAutoFillBackground(false);
  FLabel->setAttribute(Qt::WA_TranslucentBackground);
  FLabel->setCursor(Qt::PointingHandCursor);
  QFont font = FLabel->font();
  font.setUnderline(true);
  FLabel->setFont(font);
  // A QLabel has no click signal, so this filter turns a left-button release on the label into
  // Click.
  FLabel->installEventFilter(this);
  if (AGroup) {
    FItem = AGroup->AddItem(FLabel, QString());
    FItem->SetAlignHorz(ahLeft);
  } else {
    if (QWidget* parent = ABox->parentWidget()) FLabel->setParent(parent);
    ABox->addWidget(FLabel, 0, Qt::AlignLeft);
  }
  FSubscription = TAppTaskbarBadge::Subscribe([this] { Refresh(); });
  TAppTheme::AddListener(this, &TAppNoticeLabel::Refresh);
  Refresh();
}

TAppNoticeLabel::~TAppNoticeLabel() {
  TAppTaskbarBadge::Unsubscribe(FSubscription);
  TAppTheme::RemoveListener(this, &TAppNoticeLabel::Refresh);
  // Whichever holds the label is deleted: the layout item in a group, otherwise the label itself.
  if (FItem)
    delete FItem.data();
  else if (FLabel)
    delete FLabel.data();
}

TAppNoticeLabel* TAppNoticeLabel::Attach(QObject* AOwner, TAppLayoutGroup* AGroup) {
  return new TAppNoticeLabel(AOwner, AGroup, nullptr);
}

TAppNoticeLabel* TAppNoticeLabel::Attach(QObject* AOwner, QBoxLayout* ABox) {
  return new TAppNoticeLabel(AOwner, nullptr, ABox);
}

QString TAppNoticeLabel::LabelText(int32_t ACount, const QString& AHint, bool ACanOpen) {
  if (ACount <= 0) return QString();
  QString text = AHint.trimmed();
  // An empty or blank hint falls back to the count: count 3 with hint "  " gives the count text
  // ending in "3.", and the read prompt follows when ACanOpen is set.
  if (text.isEmpty()) text = QStringLiteral("Nowe wiadomości od QEL: %1.").arg(ACount);
  if (ACanOpen) text += QLatin1Char(' ') + ClickToRead;
  return text;
}

void TAppNoticeLabel::Refresh() {
  if (!FLabel) return;
  const int32_t count = TAppTaskbarBadge::Count();
  FLabel->setText(LabelText(count, TAppTaskbarBadge::Hint(), TAppTaskbarBadge::CanOpen()));
  QPalette palette = FLabel->palette();
  palette.setColor(QPalette::WindowText, TAppTheme::TextColor());
  FLabel->setPalette(palette);
  // In a group, visibility is set on the layout item; in a box layout, on the label. Shown reads
  // back whichever of the two was set here.
  if (FItem)
    FItem->SetLayoutVisible(count > 0);
  else
    FLabel->setVisible(count > 0);
}

bool TAppNoticeLabel::Shown() const {
  if (FItem) return FItem->LayoutVisible();
  return FLabel && !FLabel->isHidden();
}

bool TAppNoticeLabel::Click() { return TAppTaskbarBadge::Open(); }

bool TAppNoticeLabel::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FLabel && AEvent->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
    Click();
    // Returning true consumes the release, so the label does not handle it further.
    return true;
  }
  return QObject::eventFilter(AObject, AEvent);
}
