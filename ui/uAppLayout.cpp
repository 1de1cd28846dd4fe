/*
 * Builds forms from nested layout groups. A TAppLayoutGroup keeps its child elements in FChildren
 * and rebuilds a box, flow or tab layout from that list whenever children, alignment or visibility
 * change. TAppLayoutItem pairs a caption label with one control. AlignCaptions gives the captions
 * of a vertical group a common width so their controls line up. Elements reach their group through
 * FParentGroup, which TakeIn moves and the group's destructor clears. TAppLayoutControl puts a
 * frameless root group inside a resizable scroll area.
 */
#include "ui/uAppLayout.h"

#include "ui/uAppFont.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// Lays its widgets out in lines from left to right; a widget that no longer fits starts a new line.
class TAppFlowLayout : public QLayout {
public:
  explicit TAppFlowLayout(QWidget* AParent) : QLayout(AParent) {}
  // Deletes only the layout items; the widgets stay with their parent widget.
  ~TAppFlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* AItem) override { FItems.push_back(AItem); }
  int count() const override { return static_cast<int>(FItems.size()); }
  QLayoutItem* itemAt(int AIndex) const override {
    return AIndex >= 0 && AIndex < count() ? FItems[AIndex] : nullptr;
  }
  QLayoutItem* takeAt(int AIndex) override {
    if (AIndex < 0 || AIndex >= count()) return nullptr;
    QLayoutItem* item = FItems[AIndex];
    FItems.erase(FItems.begin() + AIndex);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // Runs Arrange as a dry run at the given width, placing nothing, to get the height its lines
  // need.
  int heightForWidth(int AWidth) const override { return Arrange(QRect(0, 0, AWidth, 0), false); }
  void setGeometry(const QRect& ARect) override {
    QLayout::setGeometry(ARect);
    Arrange(ARect, true);
  }
  // Asks for no more width than its widest item (the lines follow the width it is given) instead of
  // one line holding everything.
  void SetNarrowHint(bool ANarrow) {
    FNarrow = ANarrow;
    invalidate();
  }
  QSize sizeHint() const override {
    // One line holding everything.
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem* item : FItems) {
      if (item->isEmpty()) continue;
      width += item->sizeHint().width();
      height = qMax(height, item->sizeHint().height());
      ++shown;
    }
    const QMargins m = contentsMargins();
    // In narrow mode the width hint is only the widest minimum plus margins, so the lines wrap at
    // whatever width the parent grants.
    if (FNarrow) return QSize(minimumSize().width(), height + m.top() + m.bottom());
    // For example, three shown items 40, 60 and 50 wide, with spacing 6 and no margins, give 150 +
    // 2 x 6 = 162.
    return QSize(width + qMax(0, shown - 1) * qMax(0, spacing()) + m.left() + m.right(), height + m.top() + m.bottom());
  }
  QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : FItems)
      if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
  }

private:
  // Shared by heightForWidth (APlace false) and setGeometry (APlace true), so the measured height
  // and the placement break lines at the same items.
  int Arrange(const QRect& ARect, bool APlace) const {
    const QMargins m = contentsMargins();
    const QRect area = ARect.marginsRemoved(m);
    // A negative spacing counts as no gap.
    const int gap = qMax(0, spacing());
    int x = area.x(), y = area.y(), lineHeight = 0;
    std::vector<std::pair<QLayoutItem*, QRect>> line;
    const auto flush = [&] {
      if (APlace)
        for (auto& [item, rect] : line) {
          // Each item is centred vertically in its line: a 20 px item in a 30 px line moves down 5
          // px.
          rect.moveTop(rect.top() + (lineHeight - rect.height()) / 2);
          item->setGeometry(rect);
        }
      line.clear();
    };
    for (QLayoutItem* item : FItems) {
      if (item->isEmpty()) continue;
      const QSize hint = item->sizeHint();
      // A line breaks only when it already holds an item, so an item wider than the area still
      // gets its own line. With an area from 0 to 99, items 60 and 50 wide and a gap of 6, the
      // second item would end at 116, past 100, so it starts the next line.
      if (x > area.x() && x + hint.width() > area.right() + 1) {
        flush();
        x = area.x();
        y += lineHeight + gap;
        lineHeight = 0;
      }
      line.emplace_back(item, QRect(QPoint(x, y), hint));
      x += hint.width() + gap;
      lineHeight = qMax(lineHeight, hint.height());
    }
    flush();
    // The height is measured from the top of ARect: the last line's bottom plus the bottom margin,
    // since y already includes the top margin.
    return y + lineHeight - ARect.y() + m.bottom();
  }

  std::vector<QLayoutItem*> FItems;
  bool FNarrow = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Element

TAppLayoutElement::TAppLayoutElement(TAppLayoutGroup* AParentGroup, QWidget* AParent)
    : QWidget(AParent), FParentGroup(AParentGroup) {}

// An unchanged value does nothing. Otherwise the parent group rebuilds its layout so the new
// alignment takes effect.
void TAppLayoutElement::SetAlignHorz(TAppAlignHorz AAlign) {
  if (FAlignHorz == AAlign) return;
  FAlignHorz = AAlign;
  ParentRelayout();
}

void TAppLayoutElement::SetAlignVert(TAppAlignVert AAlign) {
  if (FAlignVert == AAlign) return;
  FAlignVert = AAlign;
  ParentRelayout();
}

bool TAppLayoutElement::LayoutVisible() const {
  // Inside a tabbed group, visibility means the visibility of the element's tab, not of the
  // widget.
  if (FParentGroup && FParentGroup->Tabs()) return FParentGroup->Tabs()->isTabVisible(FParentGroup->Tabs()->indexOf(this));
  return !isHidden();
}

void TAppLayoutElement::SetLayoutVisible(bool AVisible) {
  if (LayoutVisible() == AVisible) return;
  // In a tabbed group only the tab is shown or hidden; the group has no box layout to rebuild.
  if (FParentGroup && FParentGroup->Tabs()) {
    FParentGroup->Tabs()->setTabVisible(FParentGroup->Tabs()->indexOf(this), AVisible);
    return;
  }
  setVisible(AVisible);
  ParentRelayout();
}

void TAppLayoutElement::ParentRelayout() {
  if (FParentGroup) FParentGroup->Relayout();
}

// ---------------------------------------------------------------------------------------------------------
// Caption

void TAppLayoutCaption::SetAlignedWidth(int AWidth) {
  // The aligned width acts as a floor: both size hints take the larger of it and the label's own
  // width, and 0 removes the floor.
  if (FAlignedWidth == AWidth) return;
  FAlignedWidth = AWidth;
  updateGeometry();
}

QSize TAppLayoutCaption::sizeHint() const {
  QSize size = QLabel::sizeHint();
  size.setWidth(qMax(size.width(), FAlignedWidth));
  return size;
}

QSize TAppLayoutCaption::minimumSizeHint() const {
  QSize size = QLabel::minimumSizeHint();
  size.setWidth(qMax(size.width(), FAlignedWidth));
  return size;
}

// ---------------------------------------------------------------------------------------------------------
// Item

TAppLayoutItem::TAppLayoutItem(TAppLayoutGroup* AParent, QWidget* AControl, const QString& ACaption)
    : TAppLayoutElement(AParent, AParent), FControl(AControl) {
  // The caption comes first, then the control with stretch 1, so the control takes the row's spare
  // width. setBuddy ties the caption's mnemonic to the control.
  FCaption = new TAppLayoutCaption(this);
  FCaption->setTextFormat(Qt::PlainText);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(TAppFont::Px(this, 6));
  layout->addWidget(FCaption, 0, Qt::AlignVCenter);
  if (AControl) {
    // The item takes the control as its own child widget.
    AControl->setParent(this);
    layout->addWidget(AControl, 1);
    FCaption->setBuddy(AControl);
  }
  SetCaption(ACaption);
}

QString TAppLayoutItem::Caption() const { return FCaption->text(); }

void TAppLayoutItem::SetCaption(const QString& ACaption) {
  FCaption->setText(ACaption);
  // An empty caption hides the label, so the control starts at the item's left edge.
  FCaption->setVisible(!ACaption.isEmpty());
  ParentRelayout();
}

TAppLayoutItem* TAppLayoutItem::Of(const QWidget* AControl) {
  if (!AControl) return nullptr;
  auto* item = qobject_cast<TAppLayoutItem*>(AControl->parentWidget());
  // Returns the item only when the control is that item's own control, not some other child of it.
  return item && item->Control() == AControl ? item : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Group

TAppLayoutGroup::TAppLayoutGroup(TAppLayoutGroup* AParentGroup, QWidget* AParent, TAppLayoutDirection ADirection)
    : TAppLayoutElement(AParentGroup, AParent), FDirection(ADirection) {
  MakeLayout();
}

TAppLayoutGroup::~TAppLayoutGroup() {
  // The children die after this group; they must not reach back into it.
  for (TAppLayoutElement* child : FChildren) {
    disconnect(child, nullptr, this, nullptr);
    child->FParentGroup = nullptr;
  }
  FChildren.clear();
}

// The old layout is deleted first because a widget holds only one layout. The tab widget is kept
// across rebuilds so its pages survive, and Relayout then refills the new layout from FChildren.
void TAppLayoutGroup::MakeLayout() {
  delete FLayout;
  if (FDirection == ldTabbed) {
    auto* box = new QVBoxLayout(this);
    if (!FTabs) {
      FTabs = new QTabWidget(this);
      FTabs->setObjectName(QStringLiteral("tabGroup"));
      FTabs->setDocumentMode(false);
      FTabs->tabBar()->setUsesScrollButtons(true);
    }
    box->addWidget(FTabs);
    FLayout = box;
  } else if (FDirection == ldHorizontal && FWrap) {
    auto* flow = new TAppFlowLayout(this);
    flow->SetNarrowHint(FNarrowHint);
    FLayout = flow;
  } else {
    FLayout = new QBoxLayout(FDirection == ldHorizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  }
  FLayout->setSpacing(TAppFont::Px(this, 6));
  UpdateFrame();
  Relayout();
}

void TAppLayoutGroup::SetDirection(TAppLayoutDirection ADirection) {
  // A group never changes to or from ldTabbed after creation; only horizontal and vertical are
  // swapped.
  if (FDirection == ADirection || FDirection == ldTabbed || ADirection == ldTabbed) return;
  FDirection = ADirection;
  MakeLayout();
  AlignCaptions();
}

void TAppLayoutGroup::SetCaption(const QString& ACaption) {
  FCaption = ACaption;
  // A group that is a page of a tabbed parent also renames its tab.
  if (TAppLayoutGroup* parent = ParentGroup(); parent && parent->Tabs())
    parent->Tabs()->setTabText(parent->Tabs()->indexOf(this), ACaption);
  UpdateFrame();
}

void TAppLayoutGroup::SetShowBorder(bool AShow) {
  FShowBorder = AShow;
  UpdateFrame();
}

void TAppLayoutGroup::SetHidden(bool AHidden) {
  FHidden = AHidden;
  UpdateFrame();
}

void TAppLayoutGroup::SetNarrowHint(bool ANarrow) {
  FNarrowHint = ANarrow;
  // Only a flow layout uses the hint. FNarrowHint keeps it for the layout that MakeLayout creates
  // later.
  if (auto* flow = dynamic_cast<TAppFlowLayout*>(FLayout)) flow->SetNarrowHint(ANarrow);
  updateGeometry();
}

void TAppLayoutGroup::SetWrapItems(bool AWrap) {
  if (FWrap == AWrap) return;
  FWrap = AWrap;
  // Wrapping matters only for a horizontal group, whose layout is rebuilt as a flow or a box.
  if (FDirection == ldHorizontal) MakeLayout();
}

QMargins TAppLayoutGroup::FrameMargins() const {
  const TAppLayoutGroup* parent = ParentGroup();
  // A root group gets TAppFont::Px of 10 on every side. A tab page gets Px of 8, a hidden or
  // borderless group gets none, and a bordered group gets 8 with room for its caption at the top.
  if (!parent) return QMargins(TAppFont::Px(this, 10), TAppFont::Px(this, 10), TAppFont::Px(this, 10), TAppFont::Px(this, 10));
  if (parent->Tabs()) {
    const int m = TAppFont::Px(this, 8);
    return QMargins(m, m, m, m);
  }
  if (FHidden || !FShowBorder) return QMargins();
  const int m = TAppFont::Px(this, 8);
  // The top margin leaves room for the caption: the font height plus Px of 4.
  return QMargins(m, FCaption.isEmpty() ? m : fontMetrics().height() + TAppFont::Px(this, 4), m, m);
}

void TAppLayoutGroup::UpdateFrame() {
  if (FLayout) FLayout->setContentsMargins(FrameMargins());
  update();
}

void TAppLayoutGroup::Adopt(TAppLayoutElement* AChild, const QString& ACaption, int AIndex) {
  // An index outside 0 to Count() - 1 appends the child.
  const int index = AIndex >= 0 && AIndex < Count() ? AIndex : Count();
  FChildren.insert(FChildren.begin() + index, AChild);
  // A destroyed child removes itself from FChildren, so Relayout and AlignCaptions do not reach
  // it.
  connect(AChild, &QObject::destroyed, this, [this](QObject* AObject) {
    FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), AObject), FChildren.end());
  });
  // A tabbed group holds its children as tab pages, not in a layout, so nothing is relaid.
  if (FTabs) {
    FTabs->insertTab(index, AChild, ACaption);
    return;
  }
  Relayout();
}

TAppLayoutItem* TAppLayoutGroup::AddItem(QWidget* AControl, const QString& ACaption) {
  auto* item = new TAppLayoutItem(this, AControl, ACaption);
  Adopt(item, ACaption);
  AlignCaptions();
  return item;
}

TAppLayoutGroup* TAppLayoutGroup::AddGroup(TAppLayoutDirection ADirection, const QString& ACaption, int AIndex) {
  // A group inside a tabbed group is parented to the tab widget, where its pages live.
  auto* group = new TAppLayoutGroup(this, FTabs ? static_cast<QWidget*>(FTabs) : this, ADirection);
  group->FCaption = ACaption;
  group->UpdateFrame();
  Adopt(group, ACaption, AIndex);
  return group;
}

int TAppLayoutGroup::IndexOf(const TAppLayoutElement* AChild) const {
  const auto it = std::find(FChildren.begin(), FChildren.end(), AChild);
  return it == FChildren.end() ? -1 : static_cast<int>(it - FChildren.begin());
}

void TAppLayoutGroup::TakeIn(TAppLayoutElement* AChild, int AIndex) {
  // Moving a child into itself, or into the group it already belongs to, does nothing.
  if (!AChild || AChild == this || AChild->FParentGroup == this) return;
  // Visibility is read before setParent, which hides a widget, and restored afterwards.
  const bool hidden = AChild->isHidden();
  QString caption;
  // Only a group carries a caption into a new tab; an item gets an empty tab text.
  if (auto* group = qobject_cast<TAppLayoutGroup*>(AChild)) caption = group->Caption();
  if (TAppLayoutGroup* old = AChild->FParentGroup) {
    disconnect(AChild, nullptr, old, nullptr);
    old->FChildren.erase(std::remove(old->FChildren.begin(), old->FChildren.end(), AChild), old->FChildren.end());
    if (old->FTabs) old->FTabs->removeTab(old->FTabs->indexOf(AChild));
    old->Relayout();
    old->AlignCaptions();
  }
  AChild->FParentGroup = this;
  AChild->setParent(FTabs ? static_cast<QWidget*>(FTabs) : this);
  Adopt(AChild, caption, AIndex);
  AChild->setVisible(!hidden);
  AlignCaptions();
  // The parent realigns as well, since this group's joined item may take part in the parent's
  // caption column.
  if (TAppLayoutGroup* parent = ParentGroup()) parent->AlignCaptions();
}

void TAppLayoutGroup::SetJoinsCaptions(bool AJoins) {
  if (FJoinsCaptions == AJoins) return;
  FJoinsCaptions = AJoins;
  AlignCaptions();
  if (TAppLayoutGroup* parent = ParentGroup()) parent->AlignCaptions();
}

TAppLayoutItem* TAppLayoutGroup::JoinedItem() const {
  // Only a horizontal group that joins captions offers its first item's caption, and only when
  // that caption is not empty, to the caption column of a vertical parent.
  if (!FJoinsCaptions || FDirection != ldHorizontal) return nullptr;
  for (TAppLayoutElement* child : FChildren)
    if (auto* item = qobject_cast<TAppLayoutItem*>(child)) return item->Caption().isEmpty() ? nullptr : item;
  return nullptr;
}

int TAppLayoutGroup::TabIndex() const { return FTabs ? FTabs->currentIndex() : -1; }

void TAppLayoutGroup::SetTabIndex(int AIndex) {
  if (FTabs) FTabs->setCurrentIndex(AIndex);
}

int TAppLayoutGroup::VisibleTabCount() const {
  int count = 0;
  if (FTabs)
    for (int i = 0; i < FTabs->count(); ++i) count += FTabs->isTabVisible(i) ? 1 : 0;
  return count;
}

std::vector<TAppLayoutGroup*> TAppLayoutGroup::Groups() {
  std::vector<TAppLayoutGroup*> groups{this};
  // Breadth-first: this group first, then its child groups, then theirs. Indexes are used because
  // push_back would invalidate iterators while the vector is walked.
  for (size_t i = 0; i < groups.size(); ++i)
    for (TAppLayoutElement* child : groups[i]->FChildren)
      if (auto* group = qobject_cast<TAppLayoutGroup*>(child)) groups.push_back(group);
  return groups;
}

// Depth-first in child order, descending into nested groups.
std::vector<TAppLayoutItem*> TAppLayoutGroup::Items() {
  std::vector<TAppLayoutItem*> items;
  for (TAppLayoutElement* child : FChildren) {
    if (auto* item = qobject_cast<TAppLayoutItem*>(child)) {
      items.push_back(item);
    } else if (auto* group = qobject_cast<TAppLayoutGroup*>(child)) {
      const std::vector<TAppLayoutItem*> inner = group->Items();
      items.insert(items.end(), inner.begin(), inner.end());
    }
  }
  return items;
}

void TAppLayoutGroup::Relayout() {
  // Tabbed groups and groups without a layout are not rebuilt. Only the layout items are deleted,
  // not the widgets, and they are recreated from FChildren in order.
  if (FTabs || !FLayout) return;
  while (QLayoutItem* item = FLayout->takeAt(0)) delete item;
  if (auto* flow = dynamic_cast<TAppFlowLayout*>(FLayout)) {
    for (TAppLayoutElement* child : FChildren) flow->addWidget(child);
    return;
  }
  auto* box = static_cast<QBoxLayout*>(FLayout);
  const bool vertical = FDirection == ldVertical;
  // Children with client alignment along the direction get stretch 1 and share the spare space.
  const auto takesSpare = [vertical](const TAppLayoutElement* AChild) {
    return vertical ? AChild->AlignVert() == avClient : AChild->AlignHorz() == ahClient;
  };
  // Bottom- or right-aligned children are added after the stretch, so they sit at the far end.
  const auto trailing = [vertical](const TAppLayoutElement* AChild) {
    return vertical ? AChild->AlignVert() == avBottom : AChild->AlignHorz() == ahRight;
  };
  // Alignment across the direction; client alignment gives no flag, so the child fills that way.
  const auto across = [vertical](const TAppLayoutElement* AChild) -> Qt::Alignment {
    if (vertical) {
      switch (AChild->AlignHorz()) {
      case ahLeft:
        return Qt::AlignLeft;
      case ahCenter:
        return Qt::AlignHCenter;
      case ahRight:
        return Qt::AlignRight;
      case ahClient:
        return {};
      }
    } else {
      switch (AChild->AlignVert()) {
      case avTop:
        return Qt::AlignTop;
      case avCenter:
        return Qt::AlignVCenter;
      case avBottom:
        return Qt::AlignBottom;
      case avClient:
        return {};
      }
    }
    return {};
  };
  bool spare = false;
  // Only a visible client child stops the stretch. For example, a top child and a bottom child in
  // a vertical group give top, stretch, bottom.
  for (const TAppLayoutElement* child : FChildren) spare = spare || (!child->isHidden() && takesSpare(child));
  for (TAppLayoutElement* child : FChildren)
    if (!trailing(child)) box->addWidget(child, takesSpare(child) ? 1 : 0, across(child));
  if (!spare) box->addStretch(1);
  for (TAppLayoutElement* child : FChildren)
    if (trailing(child)) box->addWidget(child, 0, across(child));
}

// Each floor is reset first so the measured widths are the captions' own, then all captions are
// set to the widest. Outside a vertical group the widest is 0, which clears the floors.
void TAppLayoutGroup::AlignCaptions() {
  int widest = 0;
  std::vector<TAppLayoutItem*> items;
  TAppLayoutItem* joined = JoinedItem();
  for (TAppLayoutElement* child : FChildren) {
    // Joined items of child groups enter the column only in a vertical group. This group's own
    // joined item is left to its parent.
    if (auto* item = qobject_cast<TAppLayoutItem*>(child); item && !item->Caption().isEmpty() && item != joined)
      items.push_back(item);
    else if (auto* group = qobject_cast<TAppLayoutGroup*>(child); group && FDirection == ldVertical)
      if (TAppLayoutItem* inner = group->JoinedItem()) items.push_back(inner);
  }
  for (TAppLayoutItem* item : items) {
    item->CaptionLabel()->SetAlignedWidth(0);
    widest = qMax(widest, item->CaptionLabel()->sizeHint().width());
  }
  if (FDirection != ldVertical) widest = 0;
  for (TAppLayoutItem* item : items) item->CaptionLabel()->SetAlignedWidth(widest);
}

void TAppLayoutGroup::paintEvent(QPaintEvent*) {
  const TAppLayoutGroup* parent = ParentGroup();
  // Only a shown, bordered group under a non-tab parent draws the style's group box frame, and
  // draws its caption when one is set.
  if (!parent || parent->Tabs() || FHidden || !FShowBorder) return;
  QStylePainter painter(this);
  QStyleOptionGroupBox option;
  option.initFrom(this);
  option.text = FCaption;
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = Qt::AlignLeft;
  option.textColor = palette().color(QPalette::WindowText);
  option.subControls = QStyle::SC_GroupBoxFrame | (FCaption.isEmpty() ? QStyle::SC_None : QStyle::SC_GroupBoxLabel);
  painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void TAppLayoutGroup::changeEvent(QEvent* AEvent) {
  TAppLayoutElement::changeEvent(AEvent);
  // A font change alters caption widths and the caption line height, so margins and caption widths
  // are worked out again.
  if (AEvent->type() == QEvent::FontChange) {
    UpdateFrame();
    AlignCaptions();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Layout control

TAppLayoutControl::TAppLayoutControl(QWidget* AParent) : QScrollArea(AParent) {
  setObjectName(QStringLiteral("lcMain"));
  setFrameShape(QFrame::NoFrame);
  // The root group follows the viewport's size.
  setWidgetResizable(true);
  FRoot = new TAppLayoutGroup(nullptr, nullptr, ldVertical);
  FRoot->setObjectName(QStringLiteral("lcMainRoot"));
  // The root draws no frame; its margins come from the root case in FrameMargins.
  FRoot->SetHidden(true);
  FRoot->SetAlignHorz(ahClient);
  FRoot->SetAlignVert(avClient);
  setWidget(FRoot);
}

void TAppLayoutControl::Refresh() {
  // Children before their parents: each hint is worked out again from fresh hints of its children.
  const QList<QWidget*> widgets = FRoot->findChildren<QWidget*>();
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) (*it)->updateGeometry();
  FRoot->updateGeometry();
}

int TAppLayoutControl::ContentWidth() const { return FRoot->sizeHint().width(); }

int TAppLayoutControl::ContentHeight(int AWidth) const {
  // For a root whose layout depends on width, such as a wrapping row, this is the height at
  // AWidth; otherwise it is the preferred height.
  return FRoot->hasHeightForWidth() ? FRoot->heightForWidth(AWidth) : FRoot->sizeHint().height();
}

int TAppLayoutControl::LayoutWidth() const {
  // Never narrower than the root's minimum, so the reported width can exceed the viewport when the
  // content cannot shrink.
  return qMax(maximumViewportSize().width(), FRoot->minimumSizeHint().width());
}

QSize TAppLayoutControl::ClientSize() const { return maximumViewportSize(); }
