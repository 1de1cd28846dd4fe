// Content normalisations before a window is fitted, and the window-level routines the fit uses.
#include "ui/uAppFormFit.h"

#include "ui/uAppGridControl.h"
#include "ui/uAppLabel.h"
#include "ui/uAppLayout.h"
#include "ui/uAppScale.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>

namespace {

// The window's layout controls and their items, windows of their own left out.
std::vector<TAppLayoutItem*> Items(QWidget* AForm) {
  // Collects the items of every TAppLayoutControl under the window, at any depth, whose window()
  // is this window, so layouts inside a separate child window are skipped.
  std::vector<TAppLayoutItem*> items;
  for (TAppLayoutControl* layout : AForm->findChildren<TAppLayoutControl*>())
    if (layout->window() == AForm->window()) {
      const std::vector<TAppLayoutItem*> own = layout->Root()->Items();
      items.insert(items.end(), own.begin(), own.end());
    }
  return items;
}

// Applies the same filter to any control type: findChildren searches recursively, and the window()
// test drops controls that belong to another top-level window parented here.
template <class T>
std::vector<T*> Controls(QWidget* AForm) {
  std::vector<T*> controls;
  for (T* control : AForm->findChildren<T*>())
    if (control->window() == AForm->window()) controls.push_back(control);
  return controls;
}

// Converts a 100 % design value by the current scale percentage, truncating: 30 gives 45 at 150 %
// and 37 at 125 %.
int Scaled(int AValue) { return AValue * TAppScale::Current() / 100; }

// Both plain and rich text edits count as memos.
bool IsMemo(const QWidget* AControl) { return qobject_cast<const QPlainTextEdit*>(AControl) || qobject_cast<const QTextEdit*>(AControl); }

bool IsWrappingLabel(const QWidget* AControl) {
  const auto* label = qobject_cast<const QLabel*>(AControl);
  return label && label->wordWrap();
}

// The item itself, or its highest ancestor that is not a tab page's content: the page it lies on.
TAppLayoutElement* PageOf(TAppLayoutElement* AElement) {
  TAppLayoutElement* page = AElement;
  while (page->ParentGroup() && !page->ParentGroup()->Tabs()) page = page->ParentGroup();
  return page;
}

// An item takes spare height when it holds a splitter or a grid, or is vertically client-aligned;
// a client-aligned memo does not count, so a memo that StretchMemos aligned is not itself taken as
// elastic content.
bool IsElastic(const TAppLayoutItem* AItem) {
  const QWidget* control = AItem->Control();
  return qobject_cast<const QSplitter*>(control) || qobject_cast<const TAppGrid*>(control) ||
         (AItem->AlignVert() == avClient && !IsMemo(control));
}

bool HoldsElastic(TAppLayoutElement* APage) {
  // A page that is a single item is tested on its own; any other element is taken to be a group,
  // and each of its Items() is tested.
  if (auto* item = qobject_cast<TAppLayoutItem*>(APage)) return IsElastic(item);
  for (const TAppLayoutItem* item : static_cast<TAppLayoutGroup*>(APage)->Items())
    if (IsElastic(item)) return true;
  return false;
}

bool IsPlainRow(TAppLayoutGroup* AGroup) {
  // A row qualifies only when it is horizontal, not already wrapping, has at least two elements
  // and has no horizontal group above it, and each element is an item whose control is not a grid,
  // memo, nested layout control or wrapping label; a nested group disqualifies it.
  if (AGroup->WrapItems() || AGroup->Direction() != ldHorizontal || AGroup->Count() < 2) return false;
  for (TAppLayoutGroup* up = AGroup->ParentGroup(); up; up = up->ParentGroup())
    if (up->Direction() == ldHorizontal) return false;
  for (int i = 0; i < AGroup->Count(); ++i) {
    const auto* item = qobject_cast<TAppLayoutItem*>(AGroup->Element(i));
    if (!item) return false;
    const QWidget* control = item->Control();
    if (qobject_cast<const TAppGrid*>(control) || IsMemo(control) || qobject_cast<const TAppLayoutControl*>(control) ||
        IsWrappingLabel(control))
      return false;
  }
  return true;
}

}  // namespace

// Turns off background filling on each checkbox item and raises its minimum width to the caption's
// advance plus 30 design px for the box and gap; e.g. an 80 px caption at 100 % gives 110. A
// larger minimum is kept, and an empty caption gets no width.
void TAppFormFit::FitCheckBoxes(QWidget* AForm) {
  if (!AForm) return;
  for (TAppLayoutItem* item : Items(AForm)) {
    auto* box = qobject_cast<QCheckBox*>(item->Control());
    if (!box) continue;
    if (box->autoFillBackground()) {
      box->setAutoFillBackground(false);
      SetChanged();
    }
    if (box->text().isEmpty()) continue;
    const int wanted = box->fontMetrics().horizontalAdvance(box->text()) + Scaled(30);
    if (box->minimumWidth() < wanted) {
      box->setMinimumWidth(wanted);
      SetChanged();
    }
  }
}

// Raises the minimum width of each captioned push button to its size hint (command-link buttons
// excluded), plus 20 px for a menu at 125 %; a minimum is never lowered here.
void TAppFormFit::FitButtons(QWidget* AForm) {
  if (!AForm) return;
  for (TAppLayoutItem* item : Items(AForm)) {
    auto* button = qobject_cast<QPushButton*>(item->Control());
    if (!button || qobject_cast<QCommandLinkButton*>(button) || button->text().isEmpty()) continue;
    // Qt's own width of a button holds its caption, glyph and drop-down arrow; a drop-down button gets
    // 16 px (at 100 %) more.
    const int wanted = button->sizeHint().width() + (button->menu() ? Scaled(16) : 0);
    if (button->minimumWidth() < wanted) {
      button->setMinimumWidth(wanted);
      SetChanged();
    }
  }
}

void TAppFormFit::FitWrappedLabels(QWidget* AForm) {
  if (!AForm) return;
  // At 100 %, least is 300 and most is 600. A designed width under 50 (least / 6) becomes 300, and
  // any width over 600 is capped: 40 gives 300, 120 stays 120, 900 gives 600.
  const int least = Scaled(300), most = Scaled(600);
  for (TAppLayoutItem* item : Items(AForm)) {
    auto* label = qobject_cast<QLabel*>(item->Control());
    if (!label || !label->wordWrap()) continue;
    // The designed width: the label's own when it has one, else its text on one line.
    const auto* own = qobject_cast<const TAppLabel*>(label);
    // A TAppLabel with a positive designed width takes its size hint as the designed width.
    int designed = own && own->DesignSize().width() > 0 ? own->sizeHint().width() : 0;
    if (designed <= 0) {
      // Multi-line text is measured by its widest line.
      for (const QString& line : label->text().split(QLatin1Char('\n')))
        designed = qMax(designed, label->fontMetrics().horizontalAdvance(line));
    }
    if (designed < least / 6) designed = least;
    const int wanted = qMin(designed, most);
    // A minimum above the cap is lowered as well, so an earlier oversized minimum is undone.
    if (label->minimumWidth() < wanted || label->minimumWidth() > most) {
      label->setMinimumWidth(wanted);
      SetChanged();
    }
  }
}

void TAppFormFit::FitGridHeights(QWidget* AForm) {
  if (!AForm) return;
  for (TAppGrid* grid : Controls<TAppGrid>(AForm)) {
    // Sets the minimum to exactly the non-client height plus three rows, lowering as well as
    // raising; e.g. 24 + 3 × 20 = 84. A result of zero or below leaves the grid alone.
    const int height = grid->NonClientHeight() + 3 * grid->View()->RowHeight();
    if (height > 0 && grid->minimumHeight() != height) {
      grid->setMinimumHeight(height);
      SetChanged();
    }
  }
}

void TAppFormFit::StretchMemos(QWidget* AForm) {
  // Message dialogs are left as they are. A memo on a page that already holds an elastic item is
  // skipped, so only a page without elastic content gets its memo stretched.
  if (!AForm || IsMessageDialog(AForm)) return;
  for (TAppLayoutItem* item : Items(AForm)) {
    QWidget* memo = item->Control();
    if (!IsMemo(memo) || HoldsElastic(PageOf(item))) continue;
    const int designed = memo->sizeHint().height();
    if (memo->minimumHeight() != designed) {
      memo->setMinimumHeight(designed);
      SetChanged();
    }
    // Walks from the memo up to the root, setting client vertical alignment on each level that
    // does not have it yet.
    for (TAppLayoutElement* element = item; element; element = element->ParentGroup())
      if (element->AlignVert() != avClient) {
        element->SetAlignVert(avClient);
        SetChanged();
      }
  }
}

void TAppFormFit::WrapRows(QWidget* AForm) {
  if (!AForm) return;
  for (TAppLayoutControl* layout : Controls<TAppLayoutControl>(AForm)) {
    bool wrapped = false;
    for (TAppLayoutGroup* group : layout->Root()->Groups())
      if (IsPlainRow(group)) {
        group->SetWrapItems(true);
        wrapped = true;
      }
    // Changed is set once per layout control that wrapped any row.
    if (wrapped) SetChanged();
  }
}

void TAppFormFit::MakeSizable(QWidget* AForm) {
  // Only framed top-level windows are handled. The fixed-size dialog hint is dropped, and the
  // system menu and maximize button are added except on tool windows.
  if (!AForm || !AForm->isWindow() || (AForm->windowFlags() & Qt::FramelessWindowHint)) return;
  const Qt::WindowFlags flags = AForm->windowFlags();
  Qt::WindowFlags sizable = flags & ~Qt::MSWindowsFixedSizeDialogHint;
  if (AForm->windowType() != Qt::Tool) sizable |= Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint;
  if (sizable != flags) {
    const bool visible = AForm->isVisible();
    // setWindowFlags hides a visible window, so it is shown again.
    AForm->setWindowFlags(sizable);
    if (visible) AForm->show();
  }
  if (QLayout* layout = AForm->layout(); layout && layout->sizeConstraint() == QLayout::SetFixedSize)
    layout->setSizeConstraint(QLayout::SetDefaultConstraint);
  // A window pinned by equal minimum and maximum gets an unlimited maximum; its minimum stays.
  if (AForm->maximumSize() == AForm->minimumSize()) AForm->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool TAppFormFit::IsSizable(const QWidget* AForm) {
  // Sizable means none of the three fixes that MakeSizable removes is present: the fixed-size
  // hint, equal minimum and maximum, and a fixed-size layout constraint.
  if (!AForm || (AForm->windowFlags() & Qt::MSWindowsFixedSizeDialogHint) || AForm->minimumSize() == AForm->maximumSize())
    return false;
  const QLayout* layout = AForm->layout();
  return !layout || layout->sizeConstraint() != QLayout::SetFixedSize;
}

void TAppFormFit::ApplyAppIcon(QWidget* AForm) {
  // A window that has set its own icon (WA_SetWindowIcon) keeps it; otherwise it takes the
  // application's icon when there is one.
  if (AForm && AForm->isWindow() && !QApplication::windowIcon().isNull() && !AForm->testAttribute(Qt::WA_SetWindowIcon))
    AForm->setWindowIcon(QApplication::windowIcon());
}

void TAppFormFit::KeepOnScreen(QWidget* AForm) {
  if (!AForm || !AForm->isWindow()) return;
  // First lowers the minimum size so that client plus frame fits the work area. Then, unless the
  // window is maximised, it shrinks the frame to the area and slides it inside.
  const QRect area = WorkArea(AForm);
  // extra is the frame thickness summed over both sides, so a frame size minus extra gives a
  // client size.
  const QSize extra = AForm->frameGeometry().size() - AForm->size();
  const int minWidth = qMin(AForm->minimumWidth(), area.width() - extra.width());
  const int minHeight = qMin(AForm->minimumHeight(), area.height() - extra.height());
  if (minWidth != AForm->minimumWidth() || minHeight != AForm->minimumHeight()) AForm->setMinimumSize(minWidth, minHeight);
  // A maximised window fills the work area; its restore bounds are Qt's to keep.
  if (AForm->windowState() & Qt::WindowMaximized) return;
  const QRect bounds = AForm->frameGeometry();
  const int width = qMin(bounds.width(), area.width()), height = qMin(bounds.height(), area.height());
  // Example: area 0 to 1920 wide, frame at x 1500 with width 600 → left = max(0, min(1500, 1320))
  // = 1320.
  const int left = qMax(area.left(), qMin(bounds.left(), area.left() + area.width() - width));
  const int top = qMax(area.top(), qMin(bounds.top(), area.top() + area.height() - height));
  if (QRect(left, top, width, height) == bounds) return;
  // resize takes a client size, while move places the frame's top-left corner.
  AForm->resize(width - extra.width(), height - extra.height());
  AForm->move(left, top);
}

bool TAppFormFit::HasElasticContent(const QWidget* AForm) {
  if (!AForm) return false;
  // True when any child in the same window is a grid, memo, graphics view, an item view other than
  // a header, or a scroll area other than a layout control.
  for (const QWidget* child : AForm->findChildren<QWidget*>()) {
    if (child->window() != AForm->window()) continue;
    if (qobject_cast<const TAppGrid*>(child) || IsMemo(child) || qobject_cast<const QGraphicsView*>(child) ||
        (qobject_cast<const QAbstractItemView*>(child) && !qobject_cast<const QHeaderView*>(child)) ||
        (qobject_cast<const QScrollArea*>(child) && !qobject_cast<const TAppLayoutControl*>(child)))
      return true;
  }
  return false;
}
