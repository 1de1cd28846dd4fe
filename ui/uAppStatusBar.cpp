/*
 * Draws a status bar of panels that it lays out itself: fixed panels keep their width in pixels,
 * and flexible ones split the rest by weight with a floor at their minimum. The layout is computed
 * lazily into one rectangle per panel and redone whenever the bar's width differs from the width
 * it was computed for. Panel setters either repaint their own rectangle or invalidate the whole
 * layout. Panels are QObject children of the bar and may carry an embedded widget placed inside
 * their rectangle. A hints object, installed as an event filter on the bar, shows a tooltip per
 * panel, and TAppStatusBar applies a standard four-panel arrangement.
 */
#include "ui/uAppStatusBar.h"

#include "ui/uAppFont.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <algorithm>

namespace {
constexpr int KSeparator = 1;  // the line between two panels, in pixels
constexpr int KTextMargin = 6; // design pixels of text inset
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Panel

TStatusBarPanel::TStatusBarPanel(TStatusBarControl* ABar, TStatusPanelStyle AStyle) : QObject(ABar), FStyle(AStyle) {}

// The constructor makes the bar the panel's parent, and nothing here reparents a panel, so the
// cast holds.
TStatusBarControl* TStatusBarPanel::Bar() const { return static_cast<TStatusBarControl*>(parent()); }

int TStatusBarPanel::Index() const { return Bar()->IndexOf(this); }

// Text and style changes repaint only the panel's own rectangle; size and visibility changes go
// through Changed and lay out the whole bar again.
void TStatusBarPanel::SetText(const QString& AText) {
  if (FText == AText) return;
  FText = AText;
  Bar()->update(Bar()->PanelRect(this));
}

void TStatusBarPanel::SetFixed(bool AFixed) {
  FFixed = AFixed;
  Changed();
}

void TStatusBarPanel::SetWidth(int AWidth) {
  FWidth = qMax(0, AWidth);
  Changed();
}

void TStatusBarPanel::SetMinWidth(int AMinWidth) {
  FMinWidth = qMax(0, AMinWidth);
  Changed();
}

void TStatusBarPanel::SetVisible(bool AVisible) {
  FVisible = AVisible;
  Changed();
}

void TStatusBarPanel::SetControl(QWidget* AControl) {
  // The previous control is only hidden, not deleted; the new one becomes a child of the bar and
  // is placed at the next layout.
  if (FControl == AControl) return;
  if (FControl) FControl->hide();
  FControl = AControl;
  if (FControl) FControl->setParent(Bar());
  Changed();
}

void TStatusBarPanel::SetBold(bool ABold) {
  if (FBold == ABold) return;
  FBold = ABold;
  Bar()->update(Bar()->PanelRect(this));
}

void TStatusBarPanel::SetTextColor(const QColor& AColor) {
  if (FTextColor == AColor) return;
  FTextColor = AColor;
  Bar()->update(Bar()->PanelRect(this));
}

void TStatusBarPanel::Changed() { Bar()->Invalidate(); }

// ---------------------------------------------------------------------------------------------------------
// Bar

TStatusBarControl::TStatusBarControl(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("StatusBar"));
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
}

TStatusBarControl::~TStatusBarControl() {
  // Components tied to the bar (hints, notices) may still ask it about their panels.
  FDestroying = true;
  // Deleting one child may delete another, so each is held by a QPointer and a vanished one
  // deletes null. Panels and widgets are left to QObject's own teardown.
  std::vector<QPointer<QObject>> owned;
  for (QObject* child : children())
    if (!child->isWidgetType() && !qobject_cast<TStatusBarPanel*>(child)) owned.emplace_back(child);
  for (const QPointer<QObject>& child : owned) delete child.data();
}

TStatusBarPanel* TStatusBarControl::AddPanel(TStatusPanelStyle AStyle) { return InsertPanel(PanelCount(), AStyle); }

TStatusBarPanel* TStatusBarControl::InsertPanel(int AIndex, TStatusPanelStyle AStyle) {
  auto* panel = new TStatusBarPanel(this, AStyle);
  // An index outside 0 to PanelCount appends the panel.
  const int index = AIndex >= 0 && AIndex <= PanelCount() ? AIndex : PanelCount();
  FPanels.insert(FPanels.begin() + index, panel);
  panel->Changed();
  return panel;
}

void TStatusBarControl::RemovePanel(TStatusBarPanel* APanel) {
  const auto it = std::find(FPanels.begin(), FPanels.end(), APanel);
  if (it == FPanels.end()) return;
  FPanels.erase(it);
  // The control stays a child of the bar and is only hidden.
  if (APanel->FControl) APanel->FControl->hide();
  delete APanel;
  Invalidate();
}

TStatusBarPanel* TStatusBarControl::Panel(int AIndex) const {
  return AIndex >= 0 && AIndex < PanelCount() ? FPanels[static_cast<size_t>(AIndex)] : nullptr;
}

int TStatusBarControl::IndexOf(const TStatusBarPanel* APanel) const {
  const auto it = std::find(FPanels.begin(), FPanels.end(), APanel);
  return it == FPanels.end() ? -1 : static_cast<int>(it - FPanels.begin());
}

TStatusBarPanel* TStatusBarControl::PanelAt(const QPoint& APos) const {
  // Hit testing and PanelRect lay out first when the width changed since the last layout.
  EnsureLayout();
  for (TStatusBarPanel* panel : FPanels)
    if (panel->Visible() && FRects.value(panel).contains(APos)) return panel;
  return nullptr;
}

QRect TStatusBarControl::PanelRect(const TStatusBarPanel* APanel) const {
  EnsureLayout();
  return FRects.value(APanel);
}

QSize TStatusBarControl::sizeHint() const {
  int width = 0;
  for (const TStatusBarPanel* panel : FPanels)
    if (panel->Visible()) width += TAppFont::Px(this, panel->Width()) + KSeparator;
  return QSize(qMax(0, width - KSeparator), fontMetrics().height() + TAppFont::Px(this, 8));
}

QSize TStatusBarControl::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

bool TStatusBarControl::event(QEvent* AEvent) {
  // The window scale changes the font: panel widths follow it.
  if (AEvent->type() == QEvent::FontChange) Invalidate();
  return QWidget::event(AEvent);
}

void TStatusBarControl::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  EnsureLayout();
}

void TStatusBarControl::mousePressEvent(QMouseEvent* AEvent) {
  // A click counts only when the left button is pressed and released over the same panel.
  FPressed = AEvent->button() == Qt::LeftButton ? PanelAt(AEvent->position().toPoint()) : nullptr;
  QWidget::mousePressEvent(AEvent);
}

void TStatusBarControl::mouseReleaseEvent(QMouseEvent* AEvent) {
  TStatusBarPanel* pressed = FPressed;
  FPressed = nullptr;
  QWidget::mouseReleaseEvent(AEvent);
  if (AEvent->button() == Qt::LeftButton && pressed && PanelAt(AEvent->position().toPoint()) == pressed)
    emit PanelClicked(pressed);
}

void TStatusBarControl::Invalidate() {
  // -1 never equals a real width, so the next EnsureLayout lays out again.
  FLayoutWidth = -1;
  updateGeometry();
  update();
}

void TStatusBarControl::EnsureLayout() const {
  // The rectangles are only a cache, so const callers may rebuild them.
  if (FLayoutWidth != width()) const_cast<TStatusBarControl*>(this)->Relayout();
}

// Fixed panels keep their width; flexible ones share what is left in proportion to their widths, none
// below its minimum.
void TStatusBarControl::Relayout() {
  std::vector<TStatusBarPanel*> visible;
  for (TStatusBarPanel* panel : FPanels)
    if (panel->Visible()) visible.push_back(panel);
  QHash<const TStatusBarPanel*, int> widths;
  // The separators between visible panels are taken off first: four panels on a 1000 px bar leave
  // 997.
  int free = width() - KSeparator * qMax(0, static_cast<int>(visible.size()) - 1);
  std::vector<TStatusBarPanel*> flexible;
  for (TStatusBarPanel* panel : visible) {
    if (panel->Fixed()) {
      widths[panel] = TAppFont::Px(this, panel->Width());
      free -= widths[panel];
    } else {
      flexible.push_back(panel);
    }
  }
  // Panels that would fall below their minimum take it and leave the rest to the others.
  for (bool clamped = true; clamped && !flexible.empty();) {
    clamped = false;
    long long weights = 0;
    for (TStatusBarPanel* panel : flexible) weights += qMax(1, panel->Width());
    for (auto it = flexible.begin(); it != flexible.end(); ++it) {
      const int minimum = TAppFont::Px(this, (*it)->MinWidth());
      const long long share = free > 0 ? free * static_cast<long long>(qMax(1, (*it)->Width())) / weights : 0;
      if (share < minimum) {
        widths[*it] = minimum;
        free -= minimum;
        flexible.erase(it);
        clamped = true;
        break;
      }
    }
  }
  long long weights = 0;
  for (TStatusBarPanel* panel : flexible) weights += qMax(1, panel->Width());
  int given = 0;
  // Shares round down and the last flexible panel takes the remainder: with 577 px free and
  // weights 200 and 560, the first gets 115400 / 760 = 151 and the last 426.
  for (size_t i = 0; i < flexible.size(); ++i) {
    const int share = i + 1 == flexible.size()
                          ? qMax(0, free - given)
                          : static_cast<int>(qMax(0, free) * static_cast<long long>(qMax(1, flexible[i]->Width())) / weights);
    widths[flexible[i]] = share;
    given += share;
  }
  FRects.clear();
  FLayoutWidth = width();
  int x = 0;
  const int margin = TAppFont::Px(this, 2);
  for (TStatusBarPanel* panel : FPanels) {
    // A hidden panel gets no rectangle, so PanelRect returns an empty one, and its control is
    // hidden.
    if (!panel->Visible()) {
      if (panel->Control()) panel->Control()->hide();
      continue;
    }
    const QRect rect(x, 0, widths.value(panel), height());
    FRects.insert(panel, rect);
    x += rect.width() + KSeparator;
    if (QWidget* control = panel->Control()) {
      // An embedded control sits inside its panel with a small margin on every side.
      control->setGeometry(rect.adjusted(margin, margin, -margin, -margin));
      control->show();
    }
  }
}

void TStatusBarControl::paintEvent(QPaintEvent*) {
  EnsureLayout();
  QPainter painter(this);
  // A quarter of the way from the background to the text: visible in light and dark alike.
  const QColor back = palette().color(QPalette::Window), text = palette().color(QPalette::WindowText);
  const QColor line((back.red() * 3 + text.red()) / 4, (back.green() * 3 + text.green()) / 4,
                    (back.blue() * 3 + text.blue()) / 4);
  painter.setPen(line);
  painter.drawLine(0, 0, width(), 0);
  const int inset = TAppFont::Px(this, KTextMargin);
  for (const TStatusBarPanel* panel : FPanels) {
    if (!panel->Visible()) continue;
    const QRect rect = FRects.value(panel);
    painter.setPen(line);
    // No separator is drawn after a panel that ends at the bar's right edge.
    if (rect.right() + 1 < width()) painter.drawLine(rect.right() + 1, rect.top() + 3, rect.right() + 1, rect.bottom() - 3);
    if (panel->Style() == psText && !panel->Text().isEmpty()) {
      painter.setPen(panel->TextColor().isValid() ? panel->TextColor() : palette().color(QPalette::WindowText));
      QFont panelFont = font();
      panelFont.setBold(panel->Bold());
      painter.setFont(panelFont);
      const QRect textRect = rect.adjusted(inset, 0, -inset, 0);
      // The text is cut with an ellipsis to fit the panel minus the inset on both sides, in the
      // panel's own boldness.
      painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       QFontMetrics(panelFont, this).elidedText(panel->Text(), Qt::ElideRight, textRect.width()));
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Standard layout

void TAppStatusBar::Initialize(TStatusBarControl* ABar) {
  if (!ABar) return;
  while (ABar->PanelCount() < 4) ABar->AddPanel(psText);
  struct TLayout {
    bool Fixed;
    int Width;
    int MinWidth;
  };
  // Panels 0 and 2 are fixed; 1 and 3 are flexible with weights 200 and 560 and minimums 120 and
  // 240.
  const TLayout layout[4] = {{true, 280, 0}, {false, 200, 120}, {true, 140, 0}, {false, 560, 240}};
  for (int i = 0; i < 4; ++i) {
    TStatusBarPanel* panel = ABar->Panel(i);
    panel->SetFixed(layout[i].Fixed);
    panel->SetWidth(layout[i].Width);
    if (!layout[i].Fixed) panel->SetMinWidth(layout[i].MinWidth);
  }
}

void TAppStatusBar::InitPanel(TStatusBarPanel* APanel) {
  if (!APanel) return;
  APanel->SetFixed(false);
  APanel->SetWidth(240);
  APanel->SetMinWidth(120);
}

void TAppStatusBar::SetPanelHint(TStatusBarPanel* APanel, const QString& AHint) {
  if (!APanel) return;
  TAppStatusBarHints* hints = TAppStatusBarHints::Find(APanel->Bar());
  if (!hints) {
    // No hints object is created just to clear a hint.
    if (AHint.isEmpty()) return;
    hints = new TAppStatusBarHints(APanel->Bar());
  }
  hints->SetHint(APanel, AHint);
}

// ---------------------------------------------------------------------------------------------------------
// Panel hints

TAppStatusBarHints::TAppStatusBarHints(TStatusBarControl* ABar) : QObject(ABar), FBar(ABar) {
  setObjectName(QStringLiteral("AppStatusBarHints"));
  FBar->setMouseTracking(true);
  // Mouse tracking delivers MouseMove without a pressed button, which is how a change of panel is
  // noticed.
  FBar->installEventFilter(this);
}

TAppStatusBarHints* TAppStatusBarHints::Find(const TStatusBarControl* ABar) {
  if (!ABar) return nullptr;
  return ABar->findChild<TAppStatusBarHints*>(QStringLiteral("AppStatusBarHints"), Qt::FindDirectChildrenOnly);
}

void TAppStatusBarHints::SetHint(TStatusBarPanel* APanel, const QString& AHint) {
  if (!APanel) return;
  if (AHint.isEmpty()) {
    FHints.remove(APanel);
    return;
  }
  if (!FHints.contains(APanel))
    connect(APanel, &QObject::destroyed, this, [this, APanel] { FHints.remove(APanel); });
  FHints.insert(APanel, AHint);
}

QString TAppStatusBarHints::GetHint(const TStatusBarPanel* APanel) const { return FHints.value(APanel); }

QString TAppStatusBarHints::HintAt(const QPoint& APos) const {
  const TStatusBarPanel* panel = FBar->PanelAt(APos);
  return panel && panel->Visible() ? GetHint(panel) : QString();
}

bool TAppStatusBarHints::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject != FBar) return false;
  switch (AEvent->type()) {
  case QEvent::MouseMove: {
    TStatusBarPanel* panel = FBar->PanelAt(static_cast<QMouseEvent*>(AEvent)->position().toPoint());
    if (panel != FLastPanel) {
      FLastPanel = panel;
      QToolTip::hideText();  // the next hint is worked out for the new panel
    }
    return false;
  }
  case QEvent::Leave:
    FLastPanel = nullptr;
    return false;
  case QEvent::ToolTip: {
    auto* help = static_cast<QHelpEvent*>(AEvent);
    const QString hint = HintAt(help->pos());
    if (!hint.isEmpty()) {
      // Bound to the panel: moving onto another panel asks again.
      QToolTip::showText(help->globalPos(), hint, FBar, FBar->PanelRect(FBar->PanelAt(help->pos())));
      return true;
    }
    if (!FBar->toolTip().isEmpty()) return false;  // the bar's own hint
    QToolTip::hideText();
    // Without a panel hint or a tooltip of the bar's own, the event is consumed and any tooltip
    // shown is hidden.
    help->ignore();
    return true;
  }
  default:
    return false;
  }
}
