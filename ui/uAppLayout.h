#pragma once
// The layout of the windows built in code: one layout control holding a tree of groups and items. A
// group lays out its children horizontally, vertically or as tabs (its child groups are the tabs); an
// item holds one control with an optional caption before it. Every child sits in its parent group by
// its horizontal and vertical alignment: left, centre, right or client (taking the spare width), top,
// centre, bottom or client (taking the spare height). Captions of the items of one vertical group line up.
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <vector>

class QBoxLayout;
class QLayout;
class QTabWidget;
class TAppLayoutGroup;

enum TAppLayoutDirection { ldHorizontal, ldVertical, ldTabbed };
enum TAppAlignHorz { ahLeft, ahCenter, ahRight, ahClient };
enum TAppAlignVert { avTop, avCenter, avBottom, avClient };

class TAppLayoutElement : public QWidget {
  Q_OBJECT
public:
  TAppLayoutGroup* ParentGroup() const { return FParentGroup; }
  TAppAlignHorz AlignHorz() const { return FAlignHorz; }
  void SetAlignHorz(TAppAlignHorz AAlign);
  TAppAlignVert AlignVert() const { return FAlignVert; }
  void SetAlignVert(TAppAlignVert AAlign);
  // Shown in the layout: for a tab, whether its tab is offered.
  bool LayoutVisible() const;
  void SetLayoutVisible(bool AVisible);

protected:
  TAppLayoutElement(TAppLayoutGroup* AParentGroup, QWidget* AParent);
  void ParentRelayout();

private:
  friend class TAppLayoutGroup;
  TAppLayoutGroup* FParentGroup;
  TAppAlignHorz FAlignHorz = ahLeft;
  TAppAlignVert FAlignVert = avTop;
};

// An item's caption; its width may be raised so that the captions of a group line up.
class TAppLayoutCaption : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
  void SetAlignedWidth(int AWidth);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

private:
  int FAlignedWidth = 0;
};

class TAppLayoutItem : public TAppLayoutElement {
  Q_OBJECT
public:
  TAppLayoutItem(TAppLayoutGroup* AParent, QWidget* AControl, const QString& ACaption);
  QWidget* Control() const { return FControl; }
  TAppLayoutCaption* CaptionLabel() const { return FCaption; }
  QString Caption() const;
  void SetCaption(const QString& ACaption);
  // The item holding the control; none when the control lies in no layout.
  static TAppLayoutItem* Of(const QWidget* AControl);

private:
  QWidget* FControl;
  TAppLayoutCaption* FCaption;
};

class TAppLayoutGroup : public TAppLayoutElement {
  Q_OBJECT
public:
  // A root group (no parent group) lies in the layout control; any other in its parent group.
  TAppLayoutGroup(TAppLayoutGroup* AParentGroup, QWidget* AParent, TAppLayoutDirection ADirection);
  ~TAppLayoutGroup() override;

  TAppLayoutDirection Direction() const { return FDirection; }
  // Between horizontal and vertical; a tabbed group stays tabbed.
  void SetDirection(TAppLayoutDirection ADirection);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);
  bool ShowBorder() const { return FShowBorder; }
  void SetShowBorder(bool AShow);
  // A panel: no frame and no caption.
  bool Hidden() const { return FHidden; }
  void SetHidden(bool AHidden);
  // Horizontal groups only: items move onto a new line when the row is too narrow.
  bool WrapItems() const { return FWrap; }
  void SetWrapItems(bool AWrap);
  // A wrapping row that asks its window for no more width than its widest item: the window's width
  // decides how many lines it takes, the row never widens the window.
  bool NarrowHint() const { return FNarrowHint; }
  void SetNarrowHint(bool ANarrow);

  int Count() const { return static_cast<int>(FChildren.size()); }
  TAppLayoutElement* Element(int AIndex) const { return FChildren[AIndex]; }
  TAppLayoutItem* AddItem(QWidget* AControl, const QString& ACaption = QString());
  // AIndex 0 or more: placed at that position among the children (at the end beyond them).
  TAppLayoutGroup* AddGroup(TAppLayoutDirection ADirection, const QString& ACaption = QString(), int AIndex = -1);
  // The child's position; -1 when it is not a child of this group.
  int IndexOf(const TAppLayoutElement* AChild) const;
  // Moves an element of another group (or of none) into this one at AIndex (as AddGroup places).
  void TakeIn(TAppLayoutElement* AChild, int AIndex = -1);
  // A horizontal panel whose first item's caption lines up with the captions of the vertical group
  // around it, as if the item stood in that group itself.
  bool JoinsCaptions() const { return FJoinsCaptions; }
  void SetJoinsCaptions(bool AJoins);
  // Tabbed groups: the tabs, the selected one and how many are offered.
  QTabWidget* Tabs() const { return FTabs; }
  int TabIndex() const;
  void SetTabIndex(int AIndex);
  int VisibleTabCount() const;
  // This group and every group below it, parents first.
  std::vector<TAppLayoutGroup*> Groups();
  // Every item below this group, in layout order.
  std::vector<TAppLayoutItem*> Items();
  // Puts the children in place again after a change of their alignment or visibility.
  void Relayout();
  QMargins FrameMargins() const;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

private:
  friend class TAppLayoutElement;
  void Adopt(TAppLayoutElement* AChild, const QString& ACaption, int AIndex = -1);
  void AlignCaptions();
  // The item whose caption a vertical parent lines up: the first item of a caption-joining panel.
  TAppLayoutItem* JoinedItem() const;
  void UpdateFrame();
  void MakeLayout();

  TAppLayoutDirection FDirection;
  QString FCaption;
  bool FShowBorder = true;
  bool FHidden = false;
  bool FWrap = false;
  bool FNarrowHint = false;
  bool FJoinsCaptions = false;
  QLayout* FLayout = nullptr;
  QTabWidget* FTabs = nullptr;
  std::vector<TAppLayoutElement*> FChildren;
};

// The layout control: scrolls its root group when the window is smaller than the content.
class TAppLayoutControl : public QScrollArea {
  Q_OBJECT
public:
  explicit TAppLayoutControl(QWidget* AParent);
  TAppLayoutGroup* Root() const { return FRoot; }
  // Drops every cached size hint under the root, so that the sizes read next follow the changes made
  // since the layouts last ran (which they do only once the queued events are handled).
  void Refresh();
  // The content at its designed sizes: the width it wants, and its height at a width.
  int ContentWidth() const;
  int ContentHeight(int AWidth) const;
  // The width the content is laid out at now.
  int LayoutWidth() const;
  QSize ClientSize() const;

private:
  TAppLayoutGroup* FRoot;
};
