/*
 * A dialog built in code: the constructor lays out a header with the logo, title and subtitle, a
 * body panel for the subclass to fill, and a footer with a status label. The Add builders place
 * controls in layout groups with the program's default sizes and alignments. A footer button
 * stores its modal result, runs its handler, which may clear that result, and closes the window
 * with whatever result is left. A theme listener, added in the constructor and removed in the
 * destructor, recolours the info labels and the status. On a shown event that is not spontaneous
 * the form prepares its header, fits itself to its content, centres itself unless its caller
 * placed it, and focuses InitialControl.
 */
#include "ui/uAppCodeForm.h"
#include "ui/uAppMdi.h"

#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppFormHeader.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppLanguage.h"
#include "ui/uAppScale.h"
#include "ui/uAppSearchCombo.h"
#include "ui/uAppTexts.h"
#include "ui/uAppTheme.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The scroll buttons of a tab bar with the program's texts.
void NameTabButtons(QTabWidget* ATabs) {
  // The first two tool buttons on the tab bar are taken as its scroll buttons; with fewer than two
  // none is named.
  const QList<QToolButton*> buttons = ATabs->tabBar()->findChildren<QToolButton*>();
  if (buttons.size() >= 2) {
    buttons[0]->setToolTip(TAppTexts::PriorTab());
    buttons[1]->setToolTip(TAppTexts::NextTab());
  }
}

}  // namespace

TAppCodeForm::TAppCodeForm(QWidget* AOwner, const QString& ATitle, const QString& ASubtitle)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  TAppTheme::Initialize();
  TAppLanguage::InstallQtTranslations();
  setWindowTitle(ATitle);
  setSizeGripEnabled(false);

  FLayout = new TAppLayoutControl(this);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(FLayout);
  TAppLayoutGroup* root = FLayout->Root();

  FHeader = AddPanel(root, ldHorizontal);
  FHeader->setObjectName(QStringLiteral("grpHeader"));
  FHeader->SetAlignVert(avTop);
  FLogo = new TAppSvgImage;
  FLogo->setObjectName(QStringLiteral("imgLogo"));
  FLogo->SetSvg(TAppLogo::SvgData());
  FLogo->setFixedSize(TAppFont::Px(this, 52), TAppFont::Px(this, 52));
  FLogo->setFocusPolicy(Qt::NoFocus);
  AddItem(FHeader, FLogo, QString(), ahLeft)->SetAlignVert(avCenter);
  TAppLayoutGroup* text = AddPanel(FHeader, ldVertical);
  text->SetAlignVert(avCenter);
  FTitle = AddLabel(text, ATitle, false);
  FTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont titleFont = FTitle->font();
  titleFont.setPointSizeF(18);
  titleFont.setBold(true);
  FTitle->setFont(titleFont);
  // With no subtitle given, the application's display name is shown.
  FSubtitle = AddLabel(text, ASubtitle.isEmpty() ? QGuiApplication::applicationDisplayName() : ASubtitle, false);
  FSubtitle->setObjectName(QStringLiteral("lblSubtitle"));

  FBody = AddPanel(root, ldVertical);
  FBody->setObjectName(QStringLiteral("grpBody"));
  FBody->SetAlignVert(avClient);
  FFooter = AddPanel(root, ldHorizontal);
  FFooter->setObjectName(QStringLiteral("grpFooter"));
  FFooter->SetAlignVert(avBottom);
  FStatus = AddLabel(FFooter, QString(), true);
  FStatus->setObjectName(QStringLiteral("lblStatus"));
  FStatus->setWordWrap(false);
  FStatus->SetElideMode(Qt::ElideRight);
  TAppLayoutItem::Of(FStatus)->SetAlignVert(avCenter);

  // The start size is given in design units and scaled by TAppFont::Px; FitToContent later only
  // enlarges it.
  resize(TAppFont::Px(this, 640), TAppFont::Px(this, 480));
  TAppTheme::AddListener(this, &TAppCodeForm::ThemeChanged);
  TAppScale::ScaleForm(this);
}

TAppCodeForm::~TAppCodeForm() { TAppTheme::RemoveListener(this, &TAppCodeForm::ThemeChanged); }

QString TAppCodeForm::StatusText() const { return FStatus->text(); }

// ---------------------------------------------------------------------------------------------------------
// Builders

TAppLayoutGroup* TAppCodeForm::AddGroup(TAppLayoutGroup* AParent, const QString& ACaption, TAppLayoutDirection ADirection) {
  TAppLayoutGroup* group = AParent->AddGroup(ADirection, ACaption);
  group->SetAlignHorz(ahClient);
  group->SetAlignVert(avTop);
  // A tabbed group has a border only when it has a caption.
  if (ADirection == ldTabbed) {
    group->SetShowBorder(!ACaption.isEmpty());
    NameTabButtons(group->Tabs());
  }
  return group;
}

TAppLayoutGroup* TAppCodeForm::AddPanel(TAppLayoutGroup* AParent, TAppLayoutDirection ADirection) {
  // A panel is an uncaptioned group marked hidden and without a border, used only to arrange its
  // children.
  TAppLayoutGroup* group = AddGroup(AParent, QString(), ADirection);
  group->SetHidden(true);
  group->SetShowBorder(false);
  return group;
}

TAppLayoutItem* TAppCodeForm::AddItem(TAppLayoutGroup* AParent, QWidget* AControl, const QString& ACaption,
                                      TAppAlignHorz AAlignHorz) {
  TAppLayoutItem* item = AParent->AddItem(AControl, ACaption);
  item->SetAlignHorz(AAlignHorz);
  item->SetAlignVert(avTop);
  return item;
}

QLineEdit* TAppCodeForm::AddText(TAppLayoutGroup* AParent, const QString& ACaption, int AMaxLength, int AWidth) {
  auto* edit = new QLineEdit;
  // A length or width of 0 or less means no limit; a fixed-width edit sits on the left, any other
  // fills the row.
  if (AMaxLength > 0) edit->setMaxLength(AMaxLength);
  if (AWidth > 0) edit->setFixedWidth(TAppFont::Px(this, AWidth));
  AddItem(AParent, edit, ACaption, AWidth > 0 ? ahLeft : ahClient);
  return edit;
}

TAppMemo* TAppCodeForm::AddMemo(TAppLayoutGroup* AParent, const QString& ACaption, int AHeight) {
  auto* memo = new TAppMemo;
  memo->SetDesignHeight(AHeight);
  TAppLayoutItem* item = AddItem(AParent, memo, ACaption, ahClient);
  // The caption sits at the top of the multi-line memo instead of its middle.
  item->layout()->setAlignment(item->CaptionLabel(), Qt::AlignTop);
  return memo;
}

TAppDateEdit* TAppCodeForm::AddDate(TAppLayoutGroup* AParent, const QString& ACaption) {
  auto* edit = new TAppDateEdit;
  edit->setFixedWidth(TAppFont::Px(this, 120));
  AddItem(AParent, edit, ACaption, ahLeft);
  return edit;
}

TAppNumberEdit* TAppCodeForm::AddNumber(TAppLayoutGroup* AParent, const QString& ACaption, int ADecimals, int AWidth) {
  auto* edit = new TAppNumberEdit;
  if (AWidth > 0) edit->setFixedWidth(TAppFont::Px(this, AWidth));
  edit->SetDecimals(ADecimals);
  // The display format gets one zero per decimal: 2 decimals give ",0.00;-,0.00", and a negative
  // count is treated as 0.
  const QString zeros(qMax(0, ADecimals), QLatin1Char('0'));
  edit->SetDisplayFormat(QStringLiteral(",0.") + zeros + QStringLiteral(";-,0.") + zeros);
  AddItem(AParent, edit, ACaption, ahLeft);
  return edit;
}

TAppComboBox* TAppCodeForm::AddCombo(TAppLayoutGroup* AParent, const QString& ACaption, const QStringList& AItems,
                                     int AWidth) {
  auto* combo = new TAppComboBox;
  combo->setEditable(false);
  combo->setMaxVisibleItems(20);
  combo->addItems(AItems);
  if (AWidth > 0) combo->setFixedWidth(TAppFont::Px(this, AWidth));
  AddItem(AParent, combo, ACaption, AWidth > 0 ? ahLeft : ahClient);
  return combo;
}

TAppComboBox* TAppCodeForm::AddSearchCombo(TAppLayoutGroup* AParent, const QString& ACaption, const QStringList& AItems,
                                           int AWidth) {
  TAppComboBox* combo = AddCombo(AParent, ACaption, AItems, AWidth);
  combo->SetIncrementalFiltering(true);
  TAppSearchCombo::Attach(combo);
  return combo;
}

QCheckBox* TAppCodeForm::AddCheck(TAppLayoutGroup* AParent, const QString& ACaption) {
  auto* box = new QCheckBox(ACaption);
  box->setAutoFillBackground(false);
  AddItem(AParent, box, QString(), ahLeft);
  return box;
}

TAppLabel* TAppCodeForm::AddLabel(TAppLayoutGroup* AParent, const QString& AText, bool AInfo) {
  auto* label = new TAppLabel(AText);
  label->setWordWrap(AInfo);
  if (AInfo) {
    ApplyTextColour(label, TAppTheme::TextColor());
    // Kept as QPointer so that ThemeChanged can recolour the label and skip it once it has been
    // deleted.
    FInfoLabels.emplace_back(label);
  }
  AddItem(AParent, label, QString(), ahClient);
  return label;
}

TAppLabel* TAppCodeForm::AddSummaryLabel(TAppLayoutGroup* AParent) {
  TAppLabel* label = AddLabel(AParent, QString(), true);
  label->setWordWrap(false);
  label->SetElideMode(Qt::ElideRight);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->SetDesignSize(QSize(120, 21));
  TAppLayoutItem::Of(label)->SetAlignVert(avCenter);
  return label;
}

QPushButton* TAppCodeForm::AddButton(TAppLayoutGroup* AParent, const QString& ACaption, TAppIcon AIcon,
                                     std::function<void()> AOnClick, int AWidth) {
  auto* button = new QPushButton(ACaption);
  // Not an auto-default button, so focusing it does not take Enter away from the form's default
  // button.
  button->setAutoDefault(false);
  button->setFixedHeight(TAppFont::Px(this, 32));
  // Without a fixed width the button is as wide as its caption, measured without accelerator
  // marks, plus 56 design units.
  const int width = AWidth > 0 ? TAppFont::Px(this, AWidth)
                               : fontMetrics().horizontalAdvance(TAppTexts::WithoutAccelerators(ACaption)) +
                                     TAppFont::Px(this, 56);
  button->setMinimumWidth(width);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  TAppIcons::LoadGlyph(button, AIcon, 16);
  if (AOnClick) connect(button, &QPushButton::clicked, this, [AOnClick] { AOnClick(); });
  TAppLayoutItem* item = AddItem(AParent, button, QString(), ahLeft);
  // In a row the button is centred vertically; in a column it is kept at the top.
  item->SetAlignVert(AParent->Direction() == ldHorizontal ? avCenter : avTop);
  return button;
}

TAppGrid* TAppCodeForm::AddGrid(TAppLayoutGroup* AParent, TAppGridView*& AView, int AHeight) {
  auto* grid = new TAppGrid;
  grid->SetDesignHeight(AHeight);
  AView = grid->View();
  SetupGridView(AView);
  AddItem(AParent, grid, QString(), ahClient);
  TAppGridGrouping::StretchVertically(grid);
  return grid;
}

QPushButton* TAppCodeForm::AddFooterButton(const QString& ACaption, TAppIcon AIcon, std::function<void()> AOnClick,
                                           int AModalResult) {
  // Footer buttons are 120 design units wide and kept to the right.
  QPushButton* button = AddButton(FFooter, ACaption, AIcon, nullptr, 120);
  TAppLayoutItem::Of(button)->SetAlignHorz(ahRight);
  // What the window manager reads to hide a docked window's cancel and close buttons.
  button->setProperty(TAppMdi::ModalResultProperty, AModalResult);
  button->setProperty(TAppMdi::OwnClickProperty, static_cast<bool>(AOnClick));
  // The result is stored before the handler runs, so the handler can set it to mrNone, and the
  // window then stays open.
  connect(button, &QPushButton::clicked, this, [this, AOnClick, AModalResult] {
    FModalResult = AModalResult;
    if (AOnClick) AOnClick();
    if (FModalResult != mrNone) done(FModalResult);
  });
  UpdateFooter();
  return button;
}

void TAppCodeForm::AddSaveCancelButtons(std::function<bool()> ASave, QPushButton*& ASaveButton,
                                        QPushButton*& ACancelButton) {
  ASaveButton = AddFooterButton(QStringLiteral("Zapisz"), aiSave, [this, ASave = std::move(ASave)] {
    // A false from ASave clears the result, so a failed save keeps the window open.
    if (!ASave()) SetModalResult(mrNone);
  }, mrOk);
  ASaveButton->setObjectName(QStringLiteral("btnSave"));
  // As the default button, Save is pressed by Enter in the form.
  ASaveButton->setDefault(true);
  ACancelButton = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  ACancelButton->setObjectName(QStringLiteral("btnCancel"));
}

// ---------------------------------------------------------------------------------------------------------
// State

void TAppCodeForm::SetControlVisible(QWidget* AControl, bool AVisible) {
  if (!AControl) return;
  TAppLayoutElement* element = qobject_cast<TAppLayoutElement*>(AControl);
  if (!element) element = TAppLayoutItem::Of(AControl);
  // Controls in this form's layout are shown or hidden through the layout; controls outside it are
  // shown or hidden directly.
  if (element && FLayout->isAncestorOf(element))
    element->SetLayoutVisible(AVisible);
  else
    AControl->setVisible(AVisible);
}

void TAppCodeForm::SetControlEnabled(QWidget* AControl, bool AEnabled) {
  if (!AControl) return;
  // The control's layout item is disabled along with the control itself.
  if (TAppLayoutItem* item = TAppLayoutItem::Of(AControl); item && FLayout->isAncestorOf(item)) item->setEnabled(AEnabled);
  AControl->setEnabled(AEnabled);
}

void TAppCodeForm::ApplyTextColour(QLabel* ALabel, const QColor& AColour) {
  QPalette palette = ALabel->palette();
  palette.setColor(QPalette::WindowText, AColour);
  ALabel->setPalette(palette);
}

void TAppCodeForm::SetStatus(const QString& AText, bool AIsError) {
  FStatusIsError = AIsError;
  FStatus->SetText(AText);
  FStatus->setToolTip(AText);
  ApplyTextColour(FStatus, AIsError ? TAppTheme::ErrorColor() : TAppTheme::TextColor());
  UpdateFooter();
  // In compact mode the status hook is told of each status change.
  if (FCompactFooter && AppCodeFormStatusHook) AppCodeFormStatusHook(this);
}

void TAppCodeForm::CompactFooter(bool ACompact) {
  FCompactFooter = ACompact;
  if (ACompact)
    UpdateFooter();
  else
    FFooter->SetLayoutVisible(true);
}

void TAppCodeForm::UpdateFooter() {
  if (!FCompactFooter) return;
  // A compact footer is shown only when it has status text and no hook to take it, or when another
  // of its items is visible; for example, status text with a hook installed and no buttons leaves
  // it hidden.
  bool shown = !StatusText().isEmpty() && !AppCodeFormStatusHook;
  for (const TAppLayoutItem* item : FFooter->Items())
    if (item->Control() != FStatus && item->LayoutVisible()) shown = true;
  if (FFooter->LayoutVisible() != shown) FFooter->SetLayoutVisible(shown);
}

void TAppCodeForm::SetTitle(const QString& ATitle, const QString& ASubtitle) {
  setWindowTitle(ATitle);
  FTitle->SetText(ATitle);
  // An empty subtitle leaves the current one unchanged.
  if (ASubtitle.isEmpty()) return;
  const QString cleaned = TAppFormHeader::CleanSubtitle(ASubtitle);
  FSubtitle->SetText(cleaned);
  TAppLayoutItem* item = TAppLayoutItem::Of(FSubtitle);
  // A redundant subtitle is hidden only when cleaning changed its text; a redundant one that
  // cleaning left as it was keeps its current visibility.
  if (!TAppFormHeader::SubtitleRedundant(cleaned))
    item->SetLayoutVisible(true);
  else if (cleaned != ASubtitle)
    item->SetLayoutVisible(false);
}

void TAppCodeForm::ThemeChanged() {
  for (const QPointer<QLabel>& label : FInfoLabels)
    if (label) ApplyTextColour(label, TAppTheme::TextColor());
  // Setting the status again recolours it with the new theme and keeps its error state.
  SetStatus(StatusText(), FStatusIsError);
}

bool TAppCodeForm::FitToContent() {
  ensurePolished();
  TAppFormFit::StretchMemos(this);
  if (layout()) layout()->activate();
  TAppFormFit::LayoutAllTabs(this);
  FLayout->Refresh();
  const int contentWidth = FLayout->ContentWidth();
  // The form only grows to its content, up to the work area minus the window frame; it returns
  // false when the content has no size or when nothing changed.
  if (contentWidth <= 0) return false;
  const QSize layoutExtra = FLayout->size() - FLayout->ClientSize();
  const QSize frameExtra = frameGeometry().size() - size();
  const QRect area = TAppFormFit::WorkArea(this);
  const QSize largest = area.size() - frameExtra;
  const int width = qMin(qMax(this->width(), contentWidth + layoutExtra.width()), largest.width());
  // The height is measured at the chosen width, and never narrower than the content.
  const int contentHeight = FLayout->ContentHeight(qMax(contentWidth, width - layoutExtra.width()));
  if (contentHeight <= 0) return false;
  const int height = qMin(qMax(this->height(), contentHeight + layoutExtra.height()), largest.height());
  if (width == this->width() && height == this->height()) return false;
  resize(width, height);
  const QRect bounds = frameGeometry();
  // The frame is kept inside the work area: with an area from x 0 and 1920 wide, an 800-wide frame
  // at x 1500 moves to min(1500, 1120) = 1120.
  move(qMax(area.left(), qMin(bounds.left(), area.left() + area.width() - bounds.width())),
       qMax(area.top(), qMin(bounds.top(), area.top() + area.height() - bounds.height())));
  return true;
}

void TAppCodeForm::Centre() {
  const QRect area = TAppFormFit::WorkArea(this);
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  // Centred over the owner's window when it is visible, else over the work area, then kept inside
  // the work area.
  const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : area;
  const QRect bounds = frameGeometry();
  QPoint topLeft = over.center() - QPoint(bounds.width() / 2, bounds.height() / 2);
  topLeft.setX(qMax(area.left(), qMin(topLeft.x(), area.left() + area.width() - bounds.width())));
  topLeft.setY(qMax(area.top(), qMin(topLeft.y(), area.top() + area.height() - bounds.height())));
  move(topLeft);
}

bool TAppCodeForm::FocusControl(QWidget* AControl) {
  // Hidden, disabled or unfocusable controls are refused with false, so the caller can try another
  // control.
  if (!AControl || !AControl->isVisible() || !AControl->isEnabled() || AControl->focusPolicy() == Qt::NoFocus) return false;
  AControl->setFocus();
  return true;
}

// No control is focused first unless a subclass overrides this.
QWidget* TAppCodeForm::InitialControl() { return nullptr; }

void TAppCodeForm::done(int AResult) {
  // With FRejectAsCancel set, a plain rejection such as Esc or the close button reports mrCancel
  // instead of QDialog::Rejected.
  QDialog::done(FRejectAsCancel && AResult == QDialog::Rejected ? mrCancel : AResult);
}

void TAppCodeForm::showEvent(QShowEvent* AEvent) {
  // Spontaneous shown events come from the window system, for example when a minimised window is
  // restored; only shows made by the program fit and place the window.
  if (!AEvent->spontaneous()) {
    // A window its caller did not place is centred again once it has its final size.
    const bool placed = testAttribute(Qt::WA_Moved);
    TAppFormHeader::Prepare(this);
    // When the scaling hook is installed with OnFormScaled, that hook fits the window instead.
    const bool fittedByHook = TAppScale::HookInstalled() && TAppScale::OnFormScaled && isWindow();
    if (!fittedByHook) FitToContent();
    if (!placed && isWindow()) Centre();
  }
  QDialog::showEvent(AEvent);
  // Focus is set after the base show because FocusControl refuses a control that is not yet
  // visible.
  if (!AEvent->spontaneous()) FocusControl(InitialControl());
}
