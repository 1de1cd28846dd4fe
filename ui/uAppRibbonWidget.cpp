// The drawn ribbon: the quick-access row, the tab strip with the application button and the groups of
// the active tab. Every change of the object model or of the widget's size rebuilds the buttons once,
// deferred, so a burst of changes costs one layout. Sizes come from the font and the window scale.
#include "ui/uAppRibbon.h"

#include "ui/uAppRibbonSettings.h"
#include "ui/uAppFont.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <algorithm>
#include <map>

namespace {

// Small links stack this many to a column, and the content height is made tall enough for this
// many small rows.
constexpr int SmallPerColumn = 3;

// A null item is never shown; otherwise only the ivAlways and ivNotInCustomizing visibilities
// count as shown.
bool ItemShown(const TAppBarItem* AItem) {
  return AItem && (AItem->Visible() == ivAlways || AItem->Visible() == ivNotInCustomizing);
}

// A link is drawn only when it exists, is visible itself and its item passes ItemShown.
bool LinkShown(const TAppBarItemLink* ALink) { return ALink && ALink->Visible() && ItemShown(ALink->Item()); }

// The largest level of ALevels not above ACap (levels grow smaller as their flag grows).
TAppRibbonViewLevel LevelAtMost(TAppRibbonViewLevels ALevels, TAppRibbonViewLevel ACap) {
  // First pass, largest to smallest: the first allowed level that is at or below the cap wins. For
  // example, with levels large|icon-only and the cap small-with-text, large is above the cap,
  // small-with-text is not allowed, so icon-only is chosen.
  for (TAppRibbonViewLevel level : {rvlLargeIconWithText, rvlSmallIconWithText, rvlSmallIcon})
    if (level >= ACap && (ALevels & level)) return level;
  // Reached only when every allowed level is larger than the cap. This pass goes smallest first,
  // so it takes the allowed level nearest to the cap.
  for (TAppRibbonViewLevel level : {rvlSmallIcon, rvlSmallIconWithText, rvlLargeIconWithText})
    if (ALevels & level) return level;
  // Reached only with an empty set of levels.
  return rvlLargeIconWithText;
}

// Blends per channel: a share of 0 gives A and 1 gives B. The result is always opaque, because
// fromRgbF is given no alpha.
QColor Mix(const QColor& A, const QColor& B, qreal AShare) {
  return QColor::fromRgbF(static_cast<float>(A.redF() * (1 - AShare) + B.redF() * AShare),
                          static_cast<float>(A.greenF() * (1 - AShare) + B.greenF() * AShare),
                          static_cast<float>(A.blueF() * (1 - AShare) + B.blueF() * AShare));
}

// The ribbon's colours, taken from the palette in force (light or dark).
struct TRibbonColors {
  // Panel is the group area, Back the tab strip behind it. Hover, HoverBorder and Pressed are
  // tints of Panel toward Accent.
  QColor Back, Panel, Border, Separator, Text, CaptionText, DisabledText, Hover, HoverBorder, Pressed, Accent,
      AccentText;
};

// Every colour is derived from the palette at call time. The ribbon and each button call this on
// every paint, so a palette change shows without rebuilding.
TRibbonColors ColorsOf(const QPalette& APalette) {
  TRibbonColors c;
  const QColor window = APalette.color(QPalette::Window);
  // The window colour's lightness picks the mix rules: below 128 counts as dark.
  const bool dark = window.lightness() < 128;
  c.Accent = APalette.color(QPalette::Active, QPalette::Highlight);
  c.AccentText = APalette.color(QPalette::Active, QPalette::HighlightedText);
  c.Text = APalette.color(QPalette::Active, QPalette::WindowText);
  c.DisabledText = APalette.color(QPalette::Disabled, QPalette::WindowText);
  c.Back = window;
  // In a light scheme the panel is pushed three quarters of the way to white. In a dark scheme it
  // is only slightly lifted, by 6%.
  c.Panel = dark ? Mix(window, Qt::white, 0.06) : Mix(window, Qt::white, 0.75);
  c.Border = dark ? Mix(window, Qt::black, 0.35) : Mix(window, Qt::black, 0.14);
  c.Separator = dark ? Mix(c.Panel, Qt::white, 0.12) : Mix(c.Panel, Qt::black, 0.13);
  // Group captions sit 38% of the way from the text colour to the panel, so they read as
  // secondary.
  c.CaptionText = Mix(c.Text, c.Panel, 0.38);
  // The accent tints are stronger on dark panels, because small shares of accent barely show
  // there.
  c.Hover = Mix(c.Panel, c.Accent, dark ? 0.25 : 0.12);
  c.HoverBorder = Mix(c.Panel, c.Accent, dark ? 0.55 : 0.40);
  c.Pressed = Mix(c.Panel, c.Accent, dark ? 0.42 : 0.26);
  return c;
}

// The two lines of a large button's caption: split at the space that gives the narrowest block.
QStringList SplitCaption(const QString& ACaption, const QFontMetrics& AMetrics) {
  // The result is at most two lines. The whole trimmed caption, on one line, is the starting
  // candidate.
  const QString text = ACaption.trimmed();
  QStringList best{text};
  int bestWidth = AMetrics.horizontalAdvance(text);
  // Every space is tried as the break point. The wider of the two trimmed halves is the block's
  // width.
  for (int i = 0; i < text.size(); ++i) {
    if (text.at(i) != QLatin1Char(' ')) continue;
    const QString first = text.left(i).trimmed(), second = text.mid(i + 1).trimmed();
    const int width = std::max(AMetrics.horizontalAdvance(first), AMetrics.horizontalAdvance(second));
    // Only a strictly narrower split replaces the best one, so the earliest of equal splits is
    // kept. A caption without spaces stays one line.
    if (width < bestWidth) {
      bestWidth = width;
      best = QStringList{first, second};
    }
  }
  return best;
}

// Strips mnemonic markers: a single '&' is removed and "&&" becomes a literal '&'. For example,
// "Zapisz &jako" gives "Zapisz jako" and "A && B" gives "A & B". The doubled form is parked in a
// placeholder character so the removal step leaves it alone.
QString WithoutMnemonic(QString AText) {
  AText.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  AText.remove(QLatin1Char('&'));
  AText.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return AText;
}

// Sizes of one layout, all from the font and the window scale.
struct TRibbonMetrics {
  // Scale is 100 design units converted to pixels. Radii and the tab's accent bar use it as Scale
  // * 3 / 100, that is 3 design pixels.
  int Scale = 100;
  // These defaults are overwritten by the constructor. They are the design values, before any
  // scaling.
  int LargeIcon = 32, SmallIcon = 16, Pad = 4, Gap = 4, Arrow = 8, LineHeight = 15;
  int SmallHeight = 22, ContentHeight = 66, CaptionHeight = 18, GroupPad = 4, SeparatorWidth = 9;
  int TabHeight = 26, QuickHeight = 26;

  TRibbonMetrics(const QWidget* AWidget) {
    // Design pixels follow the widget's font, so the window scale and the screen's dpi alike.
    Scale = TAppFont::Px(AWidget, 100);
    const QFontMetrics fm(AWidget->font());
    auto s = [AWidget](int AValue) { return TAppFont::Px(AWidget, AValue); };
    LargeIcon = s(32);
    SmallIcon = s(16);
    Pad = s(4);
    Gap = s(4);
    Arrow = s(8);
    LineHeight = fm.height();
    // A small row is the taller of icon and text line, plus 6 design pixels.
    SmallHeight = std::max(SmallIcon + s(6), LineHeight + s(6));
    // The content area must hold either three small rows or one large button: padding, icon, a
    // 3-pixel gap, two caption lines and padding. Whichever is taller decides.
    ContentHeight = std::max(SmallPerColumn * SmallHeight, Pad + LargeIcon + s(3) + 2 * LineHeight + Pad);
    CaptionHeight = LineHeight + s(4);
    GroupPad = s(4);
    SeparatorWidth = s(9);
    TabHeight = LineHeight + s(12);
    QuickHeight = std::max(SmallIcon + s(8), LineHeight + s(6));
  }
  // The full group panel: top padding, the buttons, the caption strip and bottom padding.
  int PanelHeight() const { return GroupPad + ContentHeight + CaptionHeight + GroupPad; }
};

// A flat button drawn in the ribbon's look: transparent until hovered, tinted when pressed or checked.
class TRibbonButton : public QToolButton {
public:
  // rbLarge puts the icon above up to two caption lines; rbSmall puts the icon left of one line;
  // rbIcon shows the icon only. rbTab and rbApplication are tab-strip buttons that draw only text.
  enum TKind { rbLarge, rbSmall, rbIcon, rbTab, rbApplication };

  // The metrics are held by value, so a button keeps the sizes of the layout that made it. Large
  // buttons get the large icon size, all other kinds the small one.
  TRibbonButton(QWidget* AParent, TKind AKind, const TRibbonMetrics& AMetrics)
      : QToolButton(AParent), FKind(AKind), FMetrics(AMetrics) {
    // Buttons never take keyboard focus. WA_Hover makes them repaint on mouse enter and leave,
    // which the hover tint in paintEvent needs.
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    const int icon = AKind == rbLarge ? AMetrics.LargeIcon : AMetrics.SmallIcon;
    setIconSize(QSize(icon, icon));
  }

  // The lines are measured with the button's current font, so setFont must come before this call.
  // The probes in LinkWidth and PlanWidth follow that order.
  void SetCaption(const QString& ACaption) {
    FCaption = ACaption;
    const QFontMetrics fm(font());
    // Only large buttons split their caption; every other kind keeps it on one line.
    FLines = FKind == rbLarge ? SplitCaption(WithoutMnemonic(ACaption), fm) : QStringList{WithoutMnemonic(ACaption)};
  }
  void SetActiveTab(bool AActive) { FActive = AActive; }
  std::function<void()> OnDoubleClick;
  // Any attached menu makes the button draw a drop-down arrow and reserve room for it.
  bool HasArrow() const { return menu() != nullptr; }

  // Sizes must match what paintEvent draws, and LinkWidth relies on this hint to plan group widths
  // before any real button exists.
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    const TRibbonMetrics& m = FMetrics;
    const int arrow = HasArrow() ? m.Gap + m.Arrow : 0;
    switch (FKind) {
      case rbLarge: {
        int text = 0;
        for (int i = 0; i < FLines.size(); ++i)
          text = std::max(text, fm.horizontalAdvance(FLines.at(i)) + (i == FLines.size() - 1 ? 0 : 0));
        const int lastWithArrow = fm.horizontalAdvance(FLines.value(FLines.size() - 1)) + arrow;
        // With one line the arrow sits on its own line below, so only its width counts. With two
        // lines it follows the last line. Worked example, with Pad, Gap and Arrow at 4, 4 and 8
        // and a menu attached: lines of 40 and 30 px give last+arrow 42, width max(32, 40, 42) =
        // 42, and the result max(42+8+4, 32+12) = 54 wide.
        const int width = std::max({m.LargeIcon, text, FLines.size() > 1 ? lastWithArrow : arrow});
        return {std::max(width + 2 * m.Pad + m.Gap, m.LargeIcon + 3 * m.Pad), m.ContentHeight};
      }
      case rbSmall:
        // The row is padding, icon, gap, text, optional arrow, padding and half a gap.
        return {m.Pad + m.SmallIcon + m.Gap + fm.horizontalAdvance(FLines.value(0)) + arrow + m.Pad + m.Gap / 2,
                m.SmallHeight};
      case rbIcon:
        // An icon button is as tall as the taller of a small row and the quick-access row.
        return {m.Pad + m.SmallIcon + arrow + m.Pad, std::max(m.SmallHeight, m.QuickHeight)};
      case rbTab:
        // Tabs get two pads of space on each side of their text; the application button gets
        // three.
        return {fm.horizontalAdvance(FLines.value(0)) + 4 * m.Pad, m.TabHeight};
      case rbApplication:
        return {fm.horizontalAdvance(FLines.value(0)) + 6 * m.Pad, m.TabHeight};
    }
    return {};
  }

protected:
  // Everything is drawn by hand rather than by the style. The half-pixel inset puts the 1-px
  // antialiased border exactly on pixel rows.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TRibbonColors c = ColorsOf(palette());
    const TRibbonMetrics& m = FMetrics;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hover = underMouse() && isEnabled();
    // A tab's active look comes from FActive, not from its checked state; for every other kind,
    // checked shows as pressed.
    const bool pressed = isDown() || (FKind != rbTab && isChecked());
    const qreal radius = m.Scale * 3.0 / 100;

    // The application button is a solid accent block, lightened on hover.
    if (FKind == rbApplication) {
      p.fillRect(rect(), hover ? c.Accent.lighter(112) : c.Accent);
      p.setPen(c.AccentText);
      p.drawText(rect(), Qt::AlignCenter, FLines.value(0));
      return;
    }
    if (FKind == rbTab) {
      // The active tab is filled in the panel colour, with borders on its left, right and top
      // only, so it reads as opening into the panel. It is placed one pixel taller than the tab
      // row and so covers the panel's top border line beneath it.
      if (FActive) {
        p.fillRect(rect(), c.Panel);
        QPen side(c.Border);
        side.setWidthF(1);
        p.setPen(side);
        p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
        p.drawLine(QPointF(width() - 0.5, 0), QPointF(width() - 0.5, height()));
        p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
        // The active tab's underline is 3 design pixels of accent, inset by Pad on both sides.
        p.fillRect(QRectF(m.Pad, height() - m.Scale * 3.0 / 100, width() - 2 * m.Pad, m.Scale * 3.0 / 100), c.Accent);
      } else if (hover) {
        p.fillRect(rect().adjusted(1, 2, -1, 0), Mix(c.Back, c.Accent, 0.10));
      }
      p.setPen(FActive ? c.Accent : c.Text);
      p.drawText(rect(), Qt::AlignCenter, FLines.value(0));
      return;
    }

    // Without hover or press the button paints no background, so the parent's panel colour shows
    // through.
    if (pressed || hover) {
      p.setPen(QPen(c.HoverBorder, 1));
      p.setBrush(pressed ? c.Pressed : c.Hover);
      p.drawRoundedRect(frame, radius, radius);
    }
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QColor textColour = isEnabled() ? c.Text : c.DisabledText;
    p.setPen(textColour);
    const QFontMetrics fm(font());
    const int arrowWidth = m.Arrow;

    // The icon is centred at the top. Each line's width includes the arrow on the last line, so
    // text and arrow are centred together.
    if (FKind == rbLarge) {
      const QRect iconRect((width() - m.LargeIcon) / 2, m.Pad, m.LargeIcon, m.LargeIcon);
      icon().paint(&p, iconRect, Qt::AlignCenter, mode);
      int y = iconRect.bottom() + 1 + m.Scale * 3 / 100;
      for (int i = 0; i < FLines.size(); ++i) {
        const bool last = i == FLines.size() - 1;
        const int lineWidth = fm.horizontalAdvance(FLines.at(i)) + (last && HasArrow() ? m.Gap + arrowWidth : 0);
        const int x = (width() - lineWidth) / 2;
        p.drawText(QRect(x, y, lineWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, FLines.at(i));
        if (last && HasArrow())
          DrawArrow(p, QRect(x + lineWidth - arrowWidth, y, arrowWidth, fm.height()), textColour);
        y += fm.height();
      }
      // With a single line there is no line to follow, so the arrow is centred on a line of its
      // own below.
      if (FLines.size() < 2 && HasArrow())
        DrawArrow(p, QRect((width() - arrowWidth) / 2, y, arrowWidth, fm.height()), textColour);
      return;
    }
    // An icon-only button without an icon, such as the quick-access drop-down, shows only the
    // centred arrow.
    if (FKind == rbIcon && icon().isNull()) {
      if (HasArrow()) DrawArrow(p, QRect((width() - arrowWidth) / 2, 0, arrowWidth, height()), textColour);
      return;
    }
    // Small and icon buttons put the icon at the left padding, centred vertically.
    const QRect iconRect(m.Pad, (height() - m.SmallIcon) / 2, m.SmallIcon, m.SmallIcon);
    icon().paint(&p, iconRect, Qt::AlignCenter, mode);
    int x = iconRect.right() + 1;
    if (FKind == rbSmall) {
      x += m.Gap;
      const int textWidth = fm.horizontalAdvance(FLines.value(0));
      p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, FLines.value(0));
      x += textWidth;
    }
    // The arrow follows the text for small buttons and the icon for icon buttons.
    if (HasArrow()) DrawArrow(p, QRect(x + m.Gap / 2, 0, arrowWidth, height()), textColour);
  }

  // When OnDoubleClick is set, a left double click goes only to it; the base handler does not see
  // it. Tabs use this to toggle the minimized ribbon.
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override {
    if (OnDoubleClick && AEvent->button() == Qt::LeftButton)
      OnDoubleClick();
    else
      QToolButton::mouseDoubleClickEvent(AEvent);
  }

private:
  // A downward triangle sized by the rect's width and centred in it. Painter state is saved and
  // restored so the caller's pen and brush survive.
  static void DrawArrow(QPainter& APainter, const QRect& ARect, const QColor& AColour) {
    const qreal w = ARect.width(), cx = ARect.center().x() + 0.5, cy = ARect.center().y() + 0.5;
    QPainterPath path;
    path.moveTo(cx - w * 0.35, cy - w * 0.18);
    path.lineTo(cx + w * 0.35, cy - w * 0.18);
    path.lineTo(cx, cy + w * 0.22);
    path.closeSubpath();
    APainter.save();
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(AColour);
    APainter.drawPath(path);
    APainter.restore();
  }

  TKind FKind;
  TRibbonMetrics FMetrics;
  QString FCaption;
  QStringList FLines;
  bool FActive = false;
};

// One link placed on the groups panel.
struct TPlacedLink {
  // One link as planned for the current layout step.
  TAppBarItemLink* Link = nullptr;
  // The level last planned. PlanWidth and Rebuild recompute it from the link's own levels for the
  // group's step.
  TAppRibbonViewLevel Level = rvlLargeIconWithText;
  // Set only when large is the link's only allowed level.
  bool Main = false;  // never shrinks
};

struct TGroupPlan {
  TAppRibbonGroup* Group = nullptr;
  std::vector<TPlacedLink> Links;
  int Step = 0;        // 0: each link at its largest level, 1: at most small with text, 2: at most icon only
  // A collapsed group is drawn as one large drop-down that lists the whole group.
  bool Collapsed = false;
};

}  // namespace

// Holds every button of the ribbon as its own children and paints the panel, captions and
// separators behind them. Rebuild replaces all the children at once.
class TAppRibbonView : public QWidget {
public:
  explicit TAppRibbonView(TAppRibbon* ARibbon) : QWidget(ARibbon), FRibbon(ARibbon) {
    setObjectName(QStringLiteral("RibbonView"));
    setAttribute(Qt::WA_Hover);
  }

  void Rebuild();
  // Answers the button made for a link by the last Rebuild. It is null when the link is not
  // placed, sits in a collapsed group or menu, or its widget is already gone.
  QWidget* LinkWidget(const TAppBarItemLink* ALink) const {
    const auto it = FShown.find(ALink);
    return it == FShown.end() ? nullptr : it->second.Widget.data();
  }
  // Links that are not placed report the large level.
  TAppRibbonViewLevel ShownLevel(const TAppBarItemLink* ALink) const {
    const auto it = FShown.find(ALink);
    return it == FShown.end() ? rvlLargeIconWithText : it->second.Level;
  }
  int HeightFor() const;
  int FullWidth() const { return FFullWidth; }

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
  struct TShownLink {
    // A QPointer, so lookups see null instead of a dangling widget once it is deleted.
    QPointer<QWidget> Widget;
    TAppRibbonViewLevel Level;
  };
  struct TGroupFrame {
    QRect Frame;
    QString Caption;  // none for a collapsed group: its button carries it
    std::vector<int> Separators;  // x of separators inside the group
  };

  bool QuickAccessShown() const;
  std::vector<TGroupPlan> PlanGroups() const;
  int PlanWidth(const TGroupPlan& APlan, const TRibbonMetrics& AMetrics) const;
  int LinkWidth(const TPlacedLink& ALink, const TRibbonMetrics& AMetrics) const;
  TRibbonButton* MakeButton(TAppBarItemLink* ALink, TAppRibbonViewLevel ALevel, const TRibbonMetrics& AMetrics,
                            QWidget* AParent);
  void FillMenu(QMenu* AMenu, const TAppBarItemLinks* ALinks, int ADepth);
  QMenu* NewMenu(QWidget* AParent, std::function<void(QMenu*)> AFill);
  void ShowRibbonMenu(const QPoint& AGlobal);

public:
  // The ribbon's own menu: where the quick-access toolbar goes, minimizing the ribbon.
  void FillRibbonMenu(QMenu* AMenu);

private:
  void PlaceQuickAccessMenu(int AX, int AY, const TRibbonMetrics& AMetrics);
  int PlaceToolBar(TAppBar* ABar, int AX, int AY, int AHeight, const TRibbonMetrics& AMetrics, bool ARight);

  TAppRibbon* FRibbon;
  // Every widget created by the last Rebuild, so the next Rebuild can remove them all.
  std::vector<QPointer<QWidget>> FWidgets;
  std::map<const TAppBarItemLink*, TShownLink> FShown;
  std::vector<TGroupFrame> FFrames;
  // FPanel stays invalid while minimized, and paintEvent draws only a tab-row border then.
  // FQuickRow is invalid when the quick-access toolbar is hidden.
  QRect FPanel, FTabRow, FQuickRow;
  // The width the groups need before any shrinking, from the last Rebuild. sizeHint reports it.
  int FFullWidth = 0;
};

namespace {

// With no hint, or a hint equal to the caption, the tip is empty when the caption is on screen and
// the caption otherwise. Icon-only buttons with both get "caption", a newline and then the hint.
QString ToolTipOf(const TAppBarItem* AItem, bool ACaptionShown) {
  const QString caption = WithoutMnemonic(AItem->Caption());
  if (AItem->Hint().isEmpty() || AItem->Hint() == caption) return ACaptionShown ? QString() : caption;
  return ACaptionShown || caption.isEmpty() ? AItem->Hint() : caption + QLatin1Char('\n') + AItem->Hint();
}

}  // namespace

// A quick-access row exists only for a bar that is present and visible.
bool TAppRibbonView::QuickAccessShown() const {
  const TAppBar* bar = FRibbon->QuickAccessToolBar();
  return bar && bar->Visible();
}

// Computed from fresh metrics and the ribbon's flags, not from the last Rebuild, so it is right
// even before a layout. The tab row and the panel each add a 1-px border; a quick row below adds 2
// px.
int TAppRibbonView::HeightFor() const {
  const TRibbonMetrics m(this);
  int height = m.TabHeight + 1;
  if (!FRibbon->Minimized()) height += m.PanelHeight() + 1;
  if (QuickAccessShown()) height += m.QuickHeight + (FRibbon->QuickAccessBelow() ? 2 : 0);
  return height;
}

// Measures a link by building a throwaway button of the level's kind, with the same font, caption
// and, for sub items, a dummy menu for the arrow. Its hint therefore equals that of the button
// MakeButton will make. The parentless probe and its menu die at return.
int TAppRibbonView::LinkWidth(const TPlacedLink& ALink, const TRibbonMetrics& AMetrics) const {
  TRibbonButton probe(nullptr, ALink.Level == rvlLargeIconWithText ? TRibbonButton::rbLarge
                               : ALink.Level == rvlSmallIconWithText ? TRibbonButton::rbSmall
                                                                      : TRibbonButton::rbIcon,
                      AMetrics);
  probe.setFont(font());
  probe.SetCaption(ALink.Link->Item()->Caption());
  if (qobject_cast<TAppBarSubItem*>(ALink.Link->Item())) probe.setMenu(new QMenu(&probe));
  return probe.sizeHint().width();
}

// One plan for each group of the active tab whose toolbar exists and is visible. A group whose
// links are all hidden still gets an empty plan. Without an active tab the result is empty.
std::vector<TGroupPlan> TAppRibbonView::PlanGroups() const {
  std::vector<TGroupPlan> plans;
  const TAppRibbonTab* tab = FRibbon->ActiveTab();
  if (!tab) return plans;
  for (int g = 0; g < tab->GroupCount(); ++g) {
    TAppRibbonGroup* group = tab->Group(g);
    TAppBar* bar = group->ToolBar();
    if (!bar || !bar->Visible()) continue;
    TGroupPlan plan;
    plan.Group = group;
    for (int i = 0; i < bar->ItemLinks()->Count(); ++i) {
      TAppBarItemLink* link = bar->ItemLinks()->At(i);
      if (!LinkShown(link)) continue;
      TPlacedLink placed;
      placed.Link = link;
      placed.Main = link->ViewLevels() == rvlLargeIconWithText;
      // Each link starts at its largest allowed level.
      placed.Level = LevelAtMost(link->ViewLevels(), rvlLargeIconWithText);
      plan.Links.push_back(placed);
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

// Lays the links of a group out in columns: a large link takes a column, small ones stack three high.
int TAppRibbonView::PlanWidth(const TGroupPlan& APlan, const TRibbonMetrics& AMetrics) const {
  const QFontMetrics fm(font());
  // A group is never narrower than its caption plus four pads.
  const int captionWidth = fm.horizontalAdvance(APlan.Group->Caption()) + 4 * AMetrics.Pad;
  if (APlan.Collapsed) {
    // A collapsed group is as wide as the large drop-down Rebuild makes for it, plus the group
    // padding on both sides.
    TRibbonButton probe(nullptr, TRibbonButton::rbLarge, AMetrics);
    probe.setFont(font());
    probe.SetCaption(APlan.Group->Caption());
    probe.setMenu(new QMenu(&probe));
    return probe.sizeHint().width() + 2 * AMetrics.GroupPad;
  }
  int width = 0, column = 0, rows = 0;
  // Adds the widest small button of the open column and starts a new, empty column.
  auto closeColumn = [&] {
    width += column;
    column = 0;
    rows = 0;
  };
  for (size_t i = 0; i < APlan.Links.size(); ++i) {
    TPlacedLink link = APlan.Links[i];
    // A link that begins a group closes the open column and adds a separator's width. The first
    // link never gets one.
    if (link.Link->BeginGroup() && i > 0) {
      closeColumn();
      width += AMetrics.SeparatorWidth;
    }
    // Must stay the same as the cap Rebuild uses, or the planned widths would not match the placed
    // buttons.
    const TAppRibbonViewLevel cap = APlan.Step == 0   ? rvlLargeIconWithText
                                    : APlan.Step == 1 ? rvlSmallIconWithText
                                                      : rvlSmallIcon;
    link.Level = link.Main ? rvlLargeIconWithText : LevelAtMost(link.Link->ViewLevels(), cap);
    const int w = LinkWidth(link, AMetrics);
    if (link.Level == rvlLargeIconWithText) {
      closeColumn();
      width += w;
    } else {
      // A fourth small link starts a new column. For example, small links of 50, 60, 40, 70 and 30
      // px form columns 60 and 70 wide, 130 in all.
      if (rows == SmallPerColumn) closeColumn();
      column = std::max(column, w);
      ++rows;
    }
  }
  closeColumn();
  return std::max(width, captionWidth) + 2 * AMetrics.GroupPad;
}

// The menu is owned by AParent. The fill function is copied into the lambda, so it outlives the
// caller.
QMenu* TAppRibbonView::NewMenu(QWidget* AParent, std::function<void(QMenu*)> AFill) {
  auto* menu = new QMenu(AParent);
  menu->setToolTipsVisible(true);
  // Built at each opening, so it shows the items as they are then.
  connect(menu, &QMenu::aboutToShow, menu, [menu, AFill] {
    menu->clear();
    AFill(menu);
  });
  return menu;
}

// Separators go only between shown items, never before the first one.
void TAppRibbonView::FillMenu(QMenu* AMenu, const TAppBarItemLinks* ALinks, int ADepth) {
  bool any = false;
  for (int i = 0; ALinks && i < ALinks->Count(); ++i) {
    TAppBarItemLink* link = ALinks->At(i);
    if (!LinkShown(link)) continue;
    TAppBarItem* item = link->Item();
    if (link->BeginGroup() && any) AMenu->addSeparator();
    any = true;
    // Sub items become submenus, filled at once and recursively. Past depth 8 a sub item is added
    // as a plain action that clicks it.
    if (auto* sub = qobject_cast<TAppBarSubItem*>(item); sub && ADepth < 8) {
      QMenu* child = AMenu->addMenu(item->Icon(), item->Caption());
      child->setEnabled(item->Enabled());
      child->setToolTipsVisible(true);
      FillMenu(child, sub->ItemLinks(), ADepth + 1);
      continue;
    }
    QAction* action = AMenu->addAction(item->Icon(), item->Caption());
    action->setEnabled(item->Enabled());
    action->setToolTip(item->Hint().isEmpty() ? WithoutMnemonic(item->Caption()) : item->Hint());
    // A checked-style button becomes a checkable action that shows the item's Down state as it was
    // at fill time.
    if (auto* button = qobject_cast<TAppBarButton*>(item); button && button->ButtonStyle() == TAppBarButton::bsChecked) {
      action->setCheckable(true);
      action->setChecked(button->Down());
    }
    // Triggering clicks the item only if it still exists.
    QPointer<TAppBarItem> target(item);
    connect(action, &QAction::triggered, this, [target] {
      if (target) target->Click();
    });
  }
}

// Builds the widget for one link at the given level and records it in FWidgets and FShown, so
// LinkWidget and ShownLevel can find it until the next Rebuild.
TRibbonButton* TAppRibbonView::MakeButton(TAppBarItemLink* ALink, TAppRibbonViewLevel ALevel,
                                          const TRibbonMetrics& AMetrics, QWidget* AParent) {
  TAppBarItem* item = ALink->Item();
  const TRibbonButton::TKind kind = ALevel == rvlLargeIconWithText   ? TRibbonButton::rbLarge
                                    : ALevel == rvlSmallIconWithText ? TRibbonButton::rbSmall
                                                                     : TRibbonButton::rbIcon;
  auto* button = new TRibbonButton(AParent, kind, AMetrics);
  // Items with an empty name get a shared generic object name.
  button->setObjectName(item->Name().isEmpty() ? QStringLiteral("RibbonLink") : item->Name());
  button->SetCaption(item->Caption());
  button->setText(WithoutMnemonic(item->Caption()));
  button->setIcon(item->Icon());
  button->setEnabled(item->Enabled());
  // The tooltip leaves out the caption whenever the button already shows it.
  button->setToolTip(ToolTipOf(item, kind != TRibbonButton::rbIcon));
  if (auto* plain = qobject_cast<TAppBarButton*>(item); plain && plain->ButtonStyle() == TAppBarButton::bsChecked) {
    button->setCheckable(true);
    button->setChecked(plain->Down());
    // The item decides whether it is down; the widget only shows it.
    connect(button, &QToolButton::toggled, button, [button, plain] {
      if (button->isChecked() != plain->Down()) button->setChecked(plain->Down());
    });
  }
  QPointer<TAppBarItem> target(item);
  if (auto* sub = qobject_cast<TAppBarSubItem*>(item)) {
    QPointer<TAppBarSubItem> owner(sub);
    // The drop-down lists the sub item's links as they are at each opening. It is skipped once the
    // sub item is gone.
    button->setMenu(NewMenu(button, [this, owner](QMenu* AMenu) {
      if (owner) FillMenu(AMenu, owner->ItemLinks(), 0);
    }));
    button->setPopupMode(QToolButton::InstantPopup);
    // Opening the drop-down is the sub item's click.
    connect(button->menu(), &QMenu::aboutToShow, this, [target] {
      if (target) target->Click();
    });
  } else {
    connect(button, &QToolButton::clicked, this, [target] {
      if (target) target->Click();
    });
  }
  FWidgets.emplace_back(button);
  FShown[ALink] = {button, ALevel};
  return button;
}

// Places the shown links of a bar as icon buttons in a row; answers the width used.
int TAppRibbonView::PlaceToolBar(TAppBar* ABar, int AX, int AY, int AHeight, const TRibbonMetrics& AMetrics,
                                 bool ARight) {
  if (!ABar || !ABar->Visible()) return 0;
  std::vector<TRibbonButton*> buttons;
  for (int i = 0; i < ABar->ItemLinks()->Count(); ++i) {
    TAppBarItemLink* link = ABar->ItemLinks()->At(i);
    if (!LinkShown(link)) continue;
    // Icon-only when the link cannot show text at small size, has no caption, or belongs to the
    // quick-access bar; otherwise small with text.
    const TAppRibbonViewLevel level = LevelAtMost(link->ViewLevels(), rvlSmallIconWithText) == rvlSmallIcon ||
                                              link->Item()->Caption().isEmpty() || ABar == FRibbon->QuickAccessToolBar()
                                          ? rvlSmallIcon
                                          : rvlSmallIconWithText;
    buttons.push_back(MakeButton(link, level, AMetrics, this));
  }
  int width = 0;
  for (auto* button : buttons) width += button->sizeHint().width();
  int x = ARight ? AX - width : AX;
  for (auto* button : buttons) {
    const int w = button->sizeHint().width();
    // Buttons are capped at a small row's height and centred in the row. For example, a 26-px row
    // and 22-px buttons leave 2 px above.
    button->setGeometry(x, AY + (AHeight - std::min(AHeight, AMetrics.SmallHeight)) / 2, w,
                        std::min(AHeight, AMetrics.SmallHeight));
    button->show();
    x += w;
  }
  return width;
}

// The drop-down at the end of the quick-access toolbar with the ribbon's own menu.
void TAppRibbonView::PlaceQuickAccessMenu(int AX, int AY, const TRibbonMetrics& AMetrics) {
  auto* button = new TRibbonButton(this, TRibbonButton::rbIcon, AMetrics);
  button->setObjectName(QStringLiteral("RibbonQuickAccessCustomize"));
  button->setToolTip(TAppRibbonSettings::Text(rtCustomizeQuickAccess));
  button->setAccessibleName(TAppRibbonSettings::Text(rtQuickAccessToolBar));
  button->setMenu(NewMenu(button, [this](QMenu* AMenu) { FillRibbonMenu(AMenu); }));
  button->setPopupMode(QToolButton::InstantPopup);
  // The width is set by hand to just the arrow and two pads, because this button has no icon.
  const int w = AMetrics.Pad + AMetrics.Arrow + AMetrics.Pad;
  const int h = std::min(AMetrics.QuickHeight, AMetrics.SmallHeight);
  button->setGeometry(AX, AY + (AMetrics.QuickHeight - h) / 2, w, h);
  button->show();
  FWidgets.emplace_back(button);
}

// The old widgets are hidden at once and deleted later through the event loop. A widget whose
// signal led here is then not destroyed while its handler runs.
void TAppRibbonView::Rebuild() {
  for (auto& widget : FWidgets)
    if (widget) {
      widget->hide();
      widget->deleteLater();
    }
  FWidgets.clear();
  // After this, LinkWidget answers only for widgets of the new layout.
  FShown.clear();
  FFrames.clear();

  const TRibbonMetrics m(this);
  const QFontMetrics fm(font());
  int y = 0;
  const bool quick = QuickAccessShown();
  // A quick-access row above the tabs comes first and pushes everything down.
  if (quick && !FRibbon->QuickAccessBelow()) {
    FQuickRow = QRect(0, 0, width(), m.QuickHeight);
    const int used = PlaceToolBar(FRibbon->QuickAccessToolBar(), m.Pad, 0, m.QuickHeight, m, false);
    PlaceQuickAccessMenu(m.Pad + used, 0, m);
    y += m.QuickHeight;
  }

  // The tab strip: the application button, the visible tabs, the tab-area toolbars at the right.
  FTabRow = QRect(0, y, width(), m.TabHeight);
  int x = 0;
  {
    auto* app = new TRibbonButton(this, TRibbonButton::rbApplication, m);
    app->setObjectName(QStringLiteral("RibbonApplicationButton"));
    app->SetCaption(FRibbon->ApplicationButtonText());
    app->setText(FRibbon->ApplicationButtonText());
    QPointer<TAppApplicationMenu> menu(FRibbon->ApplicationMenu());
    app->setMenu(NewMenu(app, [this, menu](QMenu* AMenu) {
      if (menu) FillMenu(AMenu, menu->ItemLinks(), 0);
    }));
    app->setPopupMode(QToolButton::InstantPopup);
    // Without an application menu the button stays, but disabled.
    app->setEnabled(menu != nullptr);
    app->setGeometry(0, y, app->sizeHint().width(), m.TabHeight);
    app->show();
    FWidgets.emplace_back(app);
    // Tabs start one pad after the application button.
    x = app->width() + m.Pad;
  }
  for (int i = 0; i < FRibbon->TabCount(); ++i) {
    TAppRibbonTab* tab = FRibbon->Tab(i);
    if (!tab->Visible()) continue;
    auto* button = new TRibbonButton(this, TRibbonButton::rbTab, m);
    button->setObjectName(QStringLiteral("RibbonTab%1").arg(i));
    button->SetCaption(tab->Caption());
    button->setText(WithoutMnemonic(tab->Caption()));
    // A minimized ribbon shows no tab as active.
    button->SetActiveTab(tab->IsActive() && !FRibbon->Minimized());
    QPointer<TAppRibbonTab> target(tab);
    // A click activates the tab and expands the ribbon. The tab is held by QPointer, so a deleted
    // tab does nothing.
    connect(button, &QToolButton::clicked, this, [this, target] {
      if (!target) return;
      FRibbon->SetActiveTab(target);
      FRibbon->SetMinimized(false);
    });
    button->OnDoubleClick = [this] { FRibbon->SetMinimized(!FRibbon->Minimized()); };
    // One pixel taller than the tab row, so the tab overlaps the panel's top border.
    button->setGeometry(x, y, button->sizeHint().width(), m.TabHeight + 1);
    button->show();
    FWidgets.emplace_back(button);
    x += button->width();
  }
  // The search toolbar sits at the far right, and the other tab-area toolbar ends where it begins.
  int right = width() - m.Pad;
  right -= PlaceToolBar(FRibbon->TabAreaSearchToolBar(), right, y, m.TabHeight, m, true);
  PlaceToolBar(FRibbon->TabAreaToolBar(), right, y, m.TabHeight, m, true);
  y += m.TabHeight;

  // The groups of the active tab, shrunk from the right until they fit.
  FPanel = QRect();
  if (!FRibbon->Minimized()) {
    FPanel = QRect(0, y, width(), m.PanelHeight() + 1);
    std::vector<TGroupPlan> plans = PlanGroups();
    std::vector<int> widths;
    for (const auto& plan : plans) widths.push_back(PlanWidth(plan, m));
    // Leading pad, plus each group's width and its 1-px separator.
    auto total = [&] {
      int sum = m.Pad;
      for (int w : widths) sum += w + 1;
      return sum;
    };
    FFullWidth = total();
    // Before the widget has a width, the full width is taken as available, so nothing shrinks.
    const int available = width() > 0 ? width() : FFullWidth;
    // Works from the rightmost group leftward. Steps are raised until the width actually drops,
    // then the total is checked again on the same group. A group whose steps run out without
    // narrowing hands over to the one on its left. For example, if the last group narrows at step
    // 1 but the total still exceeds, step 2 is tried on it before moving left.
    for (int i = static_cast<int>(plans.size()) - 1; i >= 0 && total() > available;) {
      TGroupPlan& plan = plans[static_cast<size_t>(i)];
      bool changed = false;
      while (!changed && plan.Step < 2) {
        ++plan.Step;
        const int w = PlanWidth(plan, m);
        changed = w < widths[static_cast<size_t>(i)];
        widths[static_cast<size_t>(i)] = w;
      }
      if (!changed) --i;
    }
    // Still too wide: groups are collapsed right to left, one at a time, until the total fits.
    // Groups with no shown links are never collapsed.
    for (int i = static_cast<int>(plans.size()) - 1; i >= 0 && total() > available; --i) {
      TGroupPlan& plan = plans[static_cast<size_t>(i)];
      if (plan.Links.empty()) continue;
      plan.Collapsed = true;
      widths[static_cast<size_t>(i)] = PlanWidth(plan, m);
    }

    x = m.Pad;
    const int top = y + m.GroupPad;
    for (size_t g = 0; g < plans.size(); ++g) {
      TGroupPlan& plan = plans[g];
      TGroupFrame frame;
      // Every frame is as tall as the panel and as wide as its plan.
      frame.Frame = QRect(x, y, widths[g], m.PanelHeight());
      frame.Caption = plan.Collapsed ? QString() : plan.Group->Caption();
      int cx = x + m.GroupPad;
      if (plan.Collapsed) {
        // The whole group as one drop-down button with the group's caption.
        auto* button = new TRibbonButton(this, TRibbonButton::rbLarge, m);
        button->setObjectName(QStringLiteral("RibbonCollapsedGroup"));
        button->setToolTip(TAppRibbonSettings::Text(rtMoreButtons));
        button->SetCaption(plan.Group->Caption());
        button->setText(plan.Group->Caption());
        // The group's icon is its first link's icon. Empty groups never collapse, so there is
        // always a first link.
        button->setIcon(plan.Links.front().Link->Item()->Icon());
        QPointer<TAppBar> bar(plan.Group->ToolBar());
        // The drop-down lists the group's toolbar links at each opening.
        button->setMenu(NewMenu(button, [this, bar](QMenu* AMenu) {
          if (bar) FillMenu(AMenu, bar->ItemLinks(), 0);
        }));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setGeometry(cx, top, button->sizeHint().width(), m.ContentHeight);
        button->show();
        FWidgets.emplace_back(button);
      } else {
        std::vector<TRibbonButton*> column;
        int columnWidth = 0;
        // Every small button in a finished column is widened to the widest one, so the column's
        // edges line up.
        auto closeColumn = [&] {
          for (auto* b : column) b->resize(columnWidth, b->height());
          cx += columnWidth;
          column.clear();
          columnWidth = 0;
        };
        const TAppRibbonViewLevel cap = plan.Step == 0   ? rvlLargeIconWithText
                                        : plan.Step == 1 ? rvlSmallIconWithText
                                                         : rvlSmallIcon;
        for (size_t i = 0; i < plan.Links.size(); ++i) {
          const TPlacedLink& placed = plan.Links[i];
          if (placed.Link->BeginGroup() && i > 0) {
            closeColumn();
            // The separator line goes in the middle of its gap.
            frame.Separators.push_back(cx + m.SeparatorWidth / 2);
            cx += m.SeparatorWidth;
          }
          const TAppRibbonViewLevel level =
              placed.Main ? rvlLargeIconWithText : LevelAtMost(placed.Link->ViewLevels(), cap);
          TRibbonButton* button = MakeButton(placed.Link, level, m, this);
          const QSize hint = button->sizeHint();
          if (level == rvlLargeIconWithText) {
            closeColumn();
            button->setGeometry(cx, top, hint.width(), m.ContentHeight);
            cx += hint.width();
          } else {
            if (static_cast<int>(column.size()) == SmallPerColumn) closeColumn();
            // The content height is split into three equal rows, and each small button is centred
            // in its row. For example, content 66 and buttons 22 high put the rows at top, top+22
            // and top+44 with no offset.
            const int rowTop = top + static_cast<int>(column.size()) * (m.ContentHeight / SmallPerColumn);
            button->setGeometry(cx, rowTop + (m.ContentHeight / SmallPerColumn - m.SmallHeight) / 2, hint.width(),
                                m.SmallHeight);
            column.push_back(button);
            columnWidth = std::max(columnWidth, hint.width());
          }
          button->show();
        }
        closeColumn();
      }
      FFrames.push_back(frame);
      // The extra pixel is where paintEvent draws the separator after each group.
      x += widths[g] + 1;
    }
    y += m.PanelHeight() + 1;
  }
  // A row below the panel is 2 px taller, and its buttons start 1 px down, below the panel's
  // border.
  if (quick && FRibbon->QuickAccessBelow()) {
    FQuickRow = QRect(0, y, width(), m.QuickHeight + 2);
    const int used = PlaceToolBar(FRibbon->QuickAccessToolBar(), m.Pad, y + 1, m.QuickHeight, m, false);
    PlaceQuickAccessMenu(m.Pad + used, y + 1, m);
  } else if (!quick) {
    FQuickRow = QRect();
  }
  (void)fm;
  update();
}

// Paints only the backdrop; the buttons paint themselves on top. Frames come from the last Rebuild
// and metrics are recomputed from the current font.
void TAppRibbonView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TRibbonColors c = ColorsOf(palette());
  const TRibbonMetrics m(this);
  p.fillRect(rect(), c.Back);
  if (FPanel.isValid()) {
    p.fillRect(FPanel, c.Panel);
    p.setPen(c.Border);
    p.drawLine(FPanel.left(), FPanel.top(), FPanel.right(), FPanel.top());
    p.drawLine(FPanel.left(), FPanel.bottom(), FPanel.right(), FPanel.bottom());
    const QFontMetrics fm(font());
    for (const auto& frame : FFrames) {
      // The caption strip sits at the bottom of each frame, lifted by half the group padding.
      const QRect captionRect(frame.Frame.left(), frame.Frame.bottom() - m.CaptionHeight - m.GroupPad / 2 + 1,
                              frame.Frame.width(), m.CaptionHeight);
      p.setPen(c.CaptionText);
      p.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter,
                 fm.elidedText(frame.Caption, Qt::ElideRight, frame.Frame.width() - 2 * m.Pad));
      p.setPen(c.Separator);
      const int x = frame.Frame.right() + 1;
      // The line after each group spans the panel height less padding. Inner separators stop just
      // above the caption.
      p.drawLine(x, frame.Frame.top() + m.GroupPad + 2, x, frame.Frame.bottom() - m.GroupPad - 2);
      for (int sx : frame.Separators)
        p.drawLine(sx, frame.Frame.top() + m.GroupPad + 2, sx, captionRect.top() - 1);
    }
  } else {
    p.setPen(c.Border);
    // With the panel hidden, a single border closes the tab row.
    p.drawLine(0, FTabRow.bottom(), width(), FTabRow.bottom());
  }
  if (FRibbon->QuickAccessBelow() && FQuickRow.isValid()) {
    p.setPen(c.Border);
    p.drawLine(FQuickRow.left(), FQuickRow.bottom(), FQuickRow.right(), FQuickRow.bottom());
  }
}

void TAppRibbonView::contextMenuEvent(QContextMenuEvent* AEvent) { ShowRibbonMenu(AEvent->globalPos()); }

// Runs as a modal menu on the stack and returns once it closes.
void TAppRibbonView::ShowRibbonMenu(const QPoint& AGlobal) {
  QMenu menu(this);
  FillRibbonMenu(&menu);
  menu.exec(AGlobal);
}

// Both actions capture the state at fill time and set its opposite. The place entry appears only
// when the quick-access toolbar is shown, and its text names the other position. The slots are
// connected with the ribbon as context, so they die with it.
void TAppRibbonView::FillRibbonMenu(QMenu* AMenu) {
  TAppRibbon* ribbon = FRibbon;
  if (QuickAccessShown()) {
    const bool below = ribbon->QuickAccessBelow();
    QAction* place = AMenu->addAction(
        TAppRibbonSettings::Text(below ? rtShowQuickAccessAbove : rtShowQuickAccessBelow));
    place->setObjectName(QStringLiteral("RibbonQuickAccessPlace"));
    connect(place, &QAction::triggered, ribbon, [ribbon, below] { ribbon->SetQuickAccessBelow(!below); });
    AMenu->addSeparator();
  }
  const bool minimized = ribbon->Minimized();
  QAction* minimize = AMenu->addAction(TAppRibbonSettings::Text(minimized ? rtExpandRibbon : rtMinimizeRibbon));
  minimize->setObjectName(QStringLiteral("RibbonMinimize"));
  connect(minimize, &QAction::triggered, ribbon, [ribbon, minimized] { ribbon->SetMinimized(!minimized); });
}

// --- TAppRibbon: the widget ---------------------------------------------------------------------------

TAppRibbon::TAppRibbon(QWidget* AParent) : QWidget(AParent), FView(new TAppRibbonView(this)) {
  setObjectName(QStringLiteral("Ribbon"));
  // The height is fixed to the size hint, which HeightFor gives.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  FView->setGeometry(rect());
  // The first layout is queued rather than run in the constructor.
  QueueRelayout();
}

TAppRibbon::~TAppRibbon() {
  // Stops any queued Relayout from rebuilding during teardown. The loop ends only because deleting
  // a tab removes it from FTabs.
  FDestroying = true;
  while (!FTabs.empty()) delete FTabs.back();
}

void TAppRibbon::Relayout() {
  // The flag is cleared first, so changes made during this pass can queue another one.
  FRelayoutQueued = false;
  if (FDestroying) return;
  ++FLayoutCount;
  const int height = FView->HeightFor();
  // The view is never shorter than the ribbon, so there is never a gap below it.
  FView->setGeometry(0, 0, width(), std::max(height, this->height()));
  FView->Rebuild();
  // A new height must reach the parent layout, which will query sizeHint again.
  if (height != sizeHint().height() || height != this->height()) updateGeometry();
}

void TAppRibbon::SetMinimized(bool AMinimized) {
  // Repeating the current state does nothing. A real change alters the height, hence
  // updateGeometry.
  if (FMinimized == AMinimized) return;
  FMinimized = AMinimized;
  updateGeometry();
  Changed();
}

void TAppRibbon::SetQuickAccessBelow(bool ABelow) {
  if (FQuickAccessBelow == ABelow) return;
  FQuickAccessBelow = ABelow;
  updateGeometry();
  Changed();
}

QWidget* TAppRibbon::LinkWidget(const TAppBarItemLink* ALink) const { return FView->LinkWidget(ALink); }

TAppRibbonViewLevel TAppRibbon::ShownLevel(const TAppBarItemLink* ALink) const { return FView->ShownLevel(ALink); }

// The width is what the unshrunk groups need, but at least 400.
QSize TAppRibbon::sizeHint() const { return QSize(std::max(FView->FullWidth(), 400), FView->HeightFor()); }

// The minimum is far narrower than the full width, because Rebuild shrinks and collapses groups to
// fit.
QSize TAppRibbon::minimumSizeHint() const { return QSize(200, FView->HeightFor()); }

// Only a change of width moves buttons; height changes merely stretch the view.
void TAppRibbon::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  FView->setGeometry(rect());
  if (AEvent->size().width() != AEvent->oldSize().width()) QueueRelayout();
}

void TAppRibbon::changeEvent(QEvent* AEvent) {
  QWidget::changeEvent(AEvent);
  const QEvent::Type type = AEvent->type();
  // Metrics follow the font, and colours follow the palette and style, so any of these changes the
  // height and the look.
  if (type == QEvent::FontChange || type == QEvent::PaletteChange || type == QEvent::StyleChange) {
    updateGeometry();
    Changed();
  }
}
