/*
 * Builds and runs the program's message dialog. TAppDialogOptions holds what one message shows and
 * works out its defaults: title, buttons, default and escape button, captions, icons. TAppDialog's
 * routines fill options, and Execute builds a TfrmAppDialog, hands the options to Prepare, runs it
 * through TAppModal and maps the modal result back through ResultOf. Prepare must run before the
 * dialog is shown. showEvent then lays the message out at its real width, sets focus, watches for
 * screen changes once and plays the kind's sound. A key filter on the window and its children
 * copies the whole message on Ctrl+C.
 */
#include "ui/uAppDialog.h"

#include "ui/uAppClipboard.h"
#include "ui/uAppFont.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppModal.h"
#include "ui/uAppScale.h"
#include "ui/uAppSound.h"
#include "ui/uAppTheme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>

namespace {

const QString KShowDetails = QStringLiteral("Pokaż szczegóły");
const QString KHideDetails = QStringLiteral("Ukryj szczegóły");
const QString KCrLf = QStringLiteral("\r\n");
// Button order for the footer and for picking a default; the constructor and Prepare also walk it,
// so its order is the left-to-right order of the buttons.
constexpr TAppDialogButton KButtonOrder[] = {dbYes, dbNo, dbOk, dbCancel};
// Preference for Esc and the close box: the first of these that is shown answers them.
constexpr TAppDialogButton KEscapeOrder[] = {dbCancel, dbNo, dbOk, dbYes};

bool IsBlank(const QString& AText) { return AText.trimmed().isEmpty(); }

// A caption as it shows: accelerator marks taken out ("&&" stays one "&").
QString WithoutAccelerators(const QString& ACaption) {
  QString out;
  out.reserve(ACaption.size());
  for (qsizetype i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == QLatin1Char('&') && i + 1 < ACaption.size()) ++i;
    out += ACaption[i];
  }
  return out;
}

// Lays text out in lines of the given width, breaking at words and inside a word longer than a line.
class TTextLines {
public:
  // QTextLayout lays out one paragraph, so each '\n' becomes a line separator to force a break,
  // and '\r' is removed so that CR LF gives a single break. The layout wants a non-const device,
  // hence the cast.
  TTextLines(const QString& AText, const QFont& AFont, const QPaintDevice* ADevice, qreal AWidth)
      : FLayout(QString(AText).replace(QLatin1Char('\n'), QChar::LineSeparator).remove(QLatin1Char('\r')), AFont,
                const_cast<QPaintDevice*>(ADevice)) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FLayout.setTextOption(option);
    FLayout.beginLayout();
    qreal y = 0;
    // Each line gets the full width and sits directly under the previous one. The height is the
    // sum of the line heights, rounded up to whole pixels.
    for (QTextLine line = FLayout.createLine(); line.isValid(); line = FLayout.createLine()) {
      line.setLineWidth(AWidth);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    FLayout.endLayout();
    FHeight = qCeil(y);
  }
  int Height() const { return FHeight; }
  void Draw(QPainter* APainter) const { FLayout.draw(APainter, QPointF(0, 0)); }

private:
  QTextLayout FLayout;
  int FHeight = 0;
};

}  // namespace

// The message label: the text wrapped at the width the message was measured at.
class TAppMessageLabel : public QLabel {
public:
  using QLabel::QLabel;
  void SetTextWidth(int AWidth) {
    FTextWidth = AWidth;
    update();
  }

protected:
  // Paints the text itself instead of using QLabel's own wrapping, so it breaks the same way as
  // the TTextLines that measured it. The text is drawn at the top-left corner in the foreground
  // role's colour.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // Before SetTextWidth has been called, the widget's current width is used.
    TTextLines(text(), font(), this, FTextWidth > 0 ? FTextWidth : width()).Draw(&painter);
  }

private:
  // The wrap width in pixels; 0 means none was set yet.
  int FTextWidth = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Options

TAppDialogButtons TAppDialogOptions::EffectiveButtons() const {
  // With no buttons chosen, the dialog still shows OK, so it can always be closed.
  return Buttons.IsEmpty() ? TAppDialogButtons{dbOk} : Buttons;
}

// Example: Buttons {dbOk} with DefaultButton still at dbYes gives dbOk, the first shown button in
// KButtonOrder.
TAppDialogButton TAppDialogOptions::EffectiveDefault() const {
  const TAppDialogButtons shown = EffectiveButtons();
  if (shown.Contains(DefaultButton)) return DefaultButton;
  for (TAppDialogButton b : KButtonOrder)
    if (shown.Contains(b)) return b;
  return dbOk;
}

// Example: for yes/no, cancel is not shown, so Esc means no.
TAppDialogButton TAppDialogOptions::EscapeButton() const {
  const TAppDialogButtons shown = EffectiveButtons();
  for (TAppDialogButton b : KEscapeOrder)
    if (shown.Contains(b)) return b;
  return dbOk;
}

QString TAppDialogOptions::EffectiveTitle() const { return IsBlank(Title) ? DefaultTitle(Kind) : Title; }

QString TAppDialogOptions::ButtonCaption(TAppDialogButton AButton) const {
  // Captions is indexed by the enum value, dbYes = 0 to dbCancel = 3.
  const QString& caption = Captions[AButton];
  return IsBlank(caption) ? DefaultCaption(AButton) : caption;
}

TAppIcon TAppDialogOptions::ButtonIcon(TAppDialogButton AButton) const {
  // Icons[AButton] is used only when the button is marked in CustomIcons, so an unmarked entry
  // left at its default is never shown.
  return CustomIcons.Contains(AButton) ? Icons[AButton] : DefaultIcon(AButton);
}

// Any result that no shown button gives, such as the close box's, becomes the escape button's.
// Example: yes/no closed by the box returns mrNo.
int TAppDialogOptions::ResultOf(int AModalResult) const {
  const TAppDialogButtons shown = EffectiveButtons();
  for (TAppDialogButton b : KButtonOrder)
    if (shown.Contains(b) && ModalResult(b) == AModalResult) return AModalResult;
  return ModalResult(EscapeButton());
}

QString TAppDialogOptions::DefaultTitle(TAppDialogKind AKind) {
  switch (AKind) {
  case dkInformation:
    return QStringLiteral("Informacja");
  case dkSuccess:
    return QStringLiteral("Gotowe");
  case dkWarning:
    return QStringLiteral("Uwaga");
  case dkError:
    return QStringLiteral("Błąd");
  case dkConfirmation:
    return QStringLiteral("Potwierdzenie");
  }
  return {};
}

TAppIcon TAppDialogOptions::KindIcon(TAppDialogKind AKind) {
  switch (AKind) {
  case dkInformation:
    return aiInfo;
  case dkSuccess:
    return aiSuccess;
  case dkWarning:
    return aiWarning;
  case dkError:
    return aiError;
  case dkConfirmation:
    return aiQuestion;
  }
  return aiInfo;
}

QString TAppDialogOptions::DefaultCaption(TAppDialogButton AButton) {
  switch (AButton) {
  case dbYes:
    return QStringLiteral("Tak");
  case dbNo:
    return QStringLiteral("Nie");
  case dbOk:
    return QStringLiteral("OK");
  case dbCancel:
    return QStringLiteral("Anuluj");
  }
  return {};
}

TAppIcon TAppDialogOptions::DefaultIcon(TAppDialogButton AButton) {
  switch (AButton) {
  case dbYes:
  case dbOk:
    return aiOk;
  case dbNo:
    return aiNo;
  case dbCancel:
    return aiCancel;
  }
  return aiOk;
}

int TAppDialogOptions::ModalResult(TAppDialogButton AButton) {
  switch (AButton) {
  case dbYes:
    return mrYes;
  case dbNo:
    return mrNo;
  case dbOk:
    return mrOk;
  case dbCancel:
    return mrCancel;
  }
  return mrNone;
}

// ---------------------------------------------------------------------------------------------------------
// Routines

TAppDialogOptions TAppDialog::NewOptions(TAppDialogKind AKind, const QString& AMessage, const QString& ATitle) {
  TAppDialogOptions options;
  options.Kind = AKind;
  options.Message = AMessage;
  options.Title = ATitle;
  // Confirmation starts as yes/no with yes as default; Confirm may move the default to no.
  if (AKind == dkConfirmation) {
    options.Buttons = {dbYes, dbNo};
    options.DefaultButton = dbYes;
  } else {
    options.Buttons = {dbOk};
    options.DefaultButton = dbOk;
  }
  return options;
}

int TAppDialog::Execute(const TAppDialogOptions& AOptions) {
  TAppTheme::Initialize();
  // Parented to the main form; the dialog lives on the stack for this call only.
  TfrmAppDialog dialog(TAppMainForm::Get());
  dialog.Prepare(AOptions);
  // Callers therefore only ever see a shown button's result.
  return AOptions.ResultOf(TAppModal::Execute(dialog));
}

void TAppDialog::Information(const QString& AMessage, const QString& ATitle) {
  Execute(NewOptions(dkInformation, AMessage, ATitle));
}

void TAppDialog::Success(const QString& AMessage, const QString& ATitle) {
  Execute(NewOptions(dkSuccess, AMessage, ATitle));
}

void TAppDialog::Warning(const QString& AMessage, const QString& ATitle, const QString& ADetails) {
  TAppDialogOptions options = NewOptions(dkWarning, AMessage, ATitle);
  options.Details = ADetails;
  Execute(options);
}

void TAppDialog::Error(const QString& AMessage, const QString& ATitle, const QString& ADetails) {
  TAppDialogOptions options = NewOptions(dkError, AMessage, ATitle);
  options.Details = ADetails;
  Execute(options);
}

bool TAppDialog::Confirm(const QString& AMessage, const QString& ATitle, bool ADefaultYes,
                         const QString& AYesCaption) {
  TAppDialogOptions options = NewOptions(dkConfirmation, AMessage, ATitle);
  options.DefaultButton = ADefaultYes ? dbYes : dbNo;
  // A blank caption here falls back to "Tak" in ButtonCaption.
  options.Captions[dbYes] = AYesCaption;
  return Execute(options) == mrYes;
}

// ---------------------------------------------------------------------------------------------------------
// The window

TfrmAppDialog::TfrmAppDialog(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmAppDialog"));
  TAppTheme::Initialize();
  // Colours are reapplied whenever the theme changes; the destructor removes this listener.
  TAppTheme::AddListener(this, &TfrmAppDialog::ApplyColors);
  // Design pixels scaled to this window's font; every size below goes through it.
  const auto px = [this](int ADesign) { return TAppFont::Px(this, ADesign); };

  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("pnlContent"));
  content->setAutoFillBackground(true);
  content->setBackgroundRole(QPalette::Base);
  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("pnlFooter"));
  footer->setAutoFillBackground(true);
  footer->setBackgroundRole(QPalette::Window);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setForegroundRole(QPalette::Mid);

  auto* root = new QVBoxLayout(this);
  // The window's size follows the layout's size hint, so showing or hiding the memos or resizing
  // the message resizes the whole dialog.
  root->setSizeConstraint(QLayout::SetFixedSize);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(content);
  root->addWidget(line);
  root->addWidget(footer);

  imgIcon = new TAppSvgImage(content);
  imgIcon->setObjectName(QStringLiteral("imgIcon"));
  imgIcon->setFixedSize(px(48), px(48));

  // Title, message and message memo share this fixed width. LayoutMessage reads it back through
  // lblMessage's maximumWidth.
  const int textWidth = px(380);
  lblTitle = new QLabel(QStringLiteral("Informacja"), content);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setTextFormat(Qt::PlainText);
  lblTitle->setWordWrap(true);
  lblTitle->setFixedWidth(textWidth);
  QFont titleFont = font();
  titleFont.setPointSizeF(14);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);

  lblMessage = new TAppMessageLabel(content);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setFixedWidth(textWidth);

  // Takes the place of the label when the message is taller than MaxMessageHeight, so long text
  // scrolls instead of growing the window.
  FMessageMemo = new QPlainTextEdit(content);
  FMessageMemo->setObjectName(QStringLiteral("memMessage"));
  FMessageMemo->setReadOnly(true);
  FMessageMemo->setTabChangesFocus(true);
  FMessageMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  FMessageMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMessageMemo->setFixedWidth(textWidth);
  FMessageMemo->hide();

  memDetails = new QPlainTextEdit(content);
  memDetails->setObjectName(QStringLiteral("memDetails"));
  memDetails->setReadOnly(true);
  memDetails->setTabChangesFocus(true);
  memDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memDetails->setFixedHeight(px(140));
  memDetails->hide();

  auto* headerText = new QVBoxLayout;
  headerText->setSpacing(px(6));
  headerText->addWidget(lblTitle);
  headerText->addWidget(lblMessage);
  headerText->addWidget(FMessageMemo);
  auto* header = new QHBoxLayout;
  header->setSpacing(px(14));
  header->addWidget(imgIcon, 0, Qt::AlignTop);
  header->addLayout(headerText, 1);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(px(18), px(18), px(18), px(16));
  contentLayout->setSpacing(px(12));
  contentLayout->addLayout(header);
  contentLayout->addWidget(memDetails);

  btnDetails = new QPushButton(KShowDetails, footer);
  btnDetails->setObjectName(QStringLiteral("btnDetails"));
  // Keeps Enter from landing on the details toggle instead of the default button.
  btnDetails->setAutoDefault(false);
  connect(btnDetails, &QPushButton::clicked, this, &TfrmAppDialog::btnDetailsClick);
  auto* footerLayout = new QHBoxLayout(footer);
  footerLayout->setContentsMargins(px(18), px(10), px(18), px(10));
  footerLayout->setSpacing(px(8));
  footerLayout->addWidget(btnDetails, 0, Qt::AlignVCenter);
  footerLayout->addStretch(1);
  // Indexed by enum value, so the names line up with dbYes to dbCancel.
  const char* const names[] = {"btnYes", "btnNo", "btnOk", "btnCancel"};
  for (TAppDialogButton b : KButtonOrder) {
    auto* button = new QPushButton(TAppDialogOptions::DefaultCaption(b), footer);
    button->setObjectName(QLatin1String(names[b]));
    const int result = TAppDialogOptions::ModalResult(b);
    // Each button closes the dialog with its own modal result, which Execute then passes through
    // ResultOf.
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    footerLayout->addWidget(button, 0, Qt::AlignVCenter);
    FButtons[b] = button;
  }
  for (QPushButton* button : {FButtons[dbYes], FButtons[dbNo], FButtons[dbOk], FButtons[dbCancel], btnDetails})
    button->setFixedHeight(px(32));
  TAppIcons::LoadGlyph(btnDetails, aiInfo, 16);

  // Key preview: the window sees Ctrl+C before its controls.
  installEventFilter(this);
  // The filter is installed on the children that exist now; all of them are created above.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  const QString title = QGuiApplication::applicationDisplayName();
  setWindowTitle(IsBlank(title) ? QStringLiteral("QEL Software") : title);
  // Leaves the widgets in a consistent state even if the caller's Prepare never comes.
  Prepare(TAppDialog::NewOptions(dkInformation, QString(), QString()));
}

TfrmAppDialog::~TfrmAppDialog() { TAppTheme::RemoveListener(this, &TfrmAppDialog::ApplyColors); }

// Sets every widget from the options. It may be called again on the same window, since each call
// resets captions, visibility, default, widths and the details state.
void TfrmAppDialog::Prepare(const TAppDialogOptions& AOptions) {
  FOptions = AOptions;
  imgIcon->SetIcon(TAppDialogOptions::KindIcon(FOptions.Kind));
  lblTitle->setText(FOptions.EffectiveTitle());
  lblMessage->setText(FOptions.Message);
  FMessageMemo->setPlainText(FOptions.Message);
  // Runs before LayoutMessage and before showing, so the kind's title colour is set when the
  // message first appears.
  ApplyColors();
  // 0 means measuring at the designed width; showEvent measures again at the real width.
  LayoutMessage(0);
  const TAppDialogButtons shown = FOptions.EffectiveButtons();
  const TAppDialogButton defaultButton = FOptions.EffectiveDefault();
  for (TAppDialogButton b : KButtonOrder) {
    QPushButton* button = FButtons[b];
    button->setText(FOptions.ButtonCaption(b));
    TAppIcons::LoadGlyph(button, FOptions.ButtonIcon(b), 16);
    button->setDefault(b == defaultButton);
    button->setVisible(shown.Contains(b));
    // Re-fits the width after the caption changes, so a long custom caption widens its button.
    FitButtonWidth(button, {button->text()});
  }
  memDetails->setPlainText(FOptions.Details);
  btnDetails->setVisible(!IsBlank(FOptions.Details));
  // Fitted to the wider of both captions, so the button keeps its width when its text toggles.
  FitButtonWidth(btnDetails, {KShowDetails, KHideDetails});
  // Details always start collapsed.
  SetDetailsVisible(false);
}

QPushButton* TfrmAppDialog::ButtonControl(TAppDialogButton AButton) const { return FButtons[AButton]; }

bool TfrmAppDialog::IsButtonVisible(TAppDialogButton AButton) const { return !FButtons[AButton]->isHidden(); }

QString TfrmAppDialog::ClipboardText() const {
  QString text = windowTitle() + KCrLf + KCrLf + lblTitle->text() + KCrLf + FOptions.Message;
  if (!IsBlank(FOptions.Details)) text += KCrLf + KCrLf + QStringLiteral("Szczegóły:") + KCrLf + FOptions.Details;
  return text;
}

int TfrmAppDialog::MaxMessageHeight() const {
  const QWidget* mainForm = TAppMainForm::Get();
  const QScreen* screen = mainForm ? mainForm->screen() : QGuiApplication::primaryScreen();
  const int area = screen ? screen->availableGeometry().height() : 0;
  // Example: a work area 1040 px tall gives 572 px. With no screen the area counts as 0 and the
  // 120 design-px floor applies.
  return qMax(TAppScale::MulDiv(area, 55, 100), TAppFont::Px(this, 120));
}

bool TfrmAppDialog::MessageScrolls() const { return !FMessageMemo->isHidden(); }

bool TfrmAppDialog::DetailsVisible() const { return !memDetails->isHidden(); }

void TfrmAppDialog::SetDetailsVisible(bool AVisible) {
  // A request to show empty details is ignored; the memo stays hidden.
  const bool show = AVisible && !IsBlank(FOptions.Details);
  memDetails->setVisible(show);
  btnDetails->setText(show ? KHideDetails : KShowDetails);
}

void TfrmAppDialog::ApplyColors() {
  QColor titleColor = TAppTheme::TextColor();
  if (FOptions.Kind == dkSuccess) titleColor = TAppTheme::SuccessColor();
  if (FOptions.Kind == dkWarning) titleColor = TAppTheme::WarningColor();
  if (FOptions.Kind == dkError) titleColor = TAppTheme::ErrorColor();
  // On the message area the labels draw in its text role; both roles are set.
  for (auto [label, colour] : {std::pair<QLabel*, QColor>(lblTitle, titleColor), {lblMessage, TAppTheme::TextColor()}}) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    label->setPalette(p);
  }
  // The memos stand out a little from the white (or dark) message area they sit on.
  const QColor memoBack = QApplication::palette().color(QPalette::AlternateBase);
  for (QPlainTextEdit* memo : {FMessageMemo, memDetails}) {
    QPalette p = memo->palette();
    p.setColor(QPalette::Text, TAppTheme::TextColor());
    p.setColor(QPalette::Base, memoBack);
    memo->setPalette(p);
  }
}

void TfrmAppDialog::LayoutMessage(int AWidth) {
  const int m = TAppFont::Px(this, 6);
  const int designed = lblMessage->maximumWidth();
  // m is a small padding. With AWidth 0 the designed width less one m is used, otherwise AWidth
  // less two m; the result is at least 1 px.
  const int textWidth = qMax(1, AWidth <= 0 ? designed - m : AWidth - 2 * m);
  const QFont font = lblMessage->font();
  // Height of one line, so that an empty message still gets a line's height.
  const int lineHeight = TTextLines(QStringLiteral("Ag"), font, lblMessage, textWidth).Height();
  // Example: 200 px of text plus m = 6 gives a label 206 px tall, provided MaxMessageHeight is
  // larger.
  const int needed = qMax(TTextLines(FOptions.Message, font, lblMessage, textWidth).Height(), lineHeight) + m;
  const int maximum = MaxMessageHeight();
  if (needed > maximum) {
    lblMessage->hide();
    FMessageMemo->show();
    FMessageMemo->setFixedHeight(maximum);
  } else {
    FMessageMemo->hide();
    lblMessage->show();
    lblMessage->SetTextWidth(textWidth);
    lblMessage->setFixedHeight(needed);
  }
}

void TfrmAppDialog::FitButtonWidth(QPushButton* AButton, const QStringList& ACaptions) {
  const QFontMetrics metrics(AButton->font(), AButton);
  int widest = 0;
  for (const QString& caption : ACaptions) widest = qMax(widest, metrics.horizontalAdvance(WithoutAccelerators(caption)));
  // Accelerator marks are dropped before measuring. Example: text 40 px wide plus 52 gives 92,
  // raised to the 110 minimum; anything over 320 is cut to 320.
  AButton->setFixedWidth(qBound(TAppFont::Px(this, 110), widest + TAppFont::Px(this, 52), TAppFont::Px(this, 320)));
}

void TfrmAppDialog::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  // Events that come from the window system, such as restoring from minimised, skip the relayout,
  // focus and sound.
  if (AEvent->spontaneous()) return;
  // Measures the message again now that the window has its real font scaling.
  if (lblMessage->maximumWidth() > 0) LayoutMessage(lblMessage->maximumWidth());
  // A scrolling message takes focus so the keyboard can scroll it; otherwise the effective default
  // button does.
  if (MessageScrolls() && FMessageMemo->focusPolicy() != Qt::NoFocus)
    FMessageMemo->setFocus();
  else
    FButtons[FOptions.EffectiveDefault()]->setFocus();
  // Connected only once per window; a move to another screen recomputes the layout for that
  // screen's scale and height.
  if (!FScreenWatched && windowHandle()) {
    FScreenWatched = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { LayoutMessage(lblMessage->maximumWidth()); });
  }
  // Success and confirmation are shown without a sound.
  switch (FOptions.Kind) {
  case dkInformation:
    TAppSound::Play(skInformation);
    break;
  case dkWarning:
    TAppSound::Play(skWarning);
    break;
  case dkError:
    TAppSound::Play(skError);
    break;
  case dkSuccess:
  case dkConfirmation:
    break;
  }
}

bool TfrmAppDialog::eventFilter(QObject* AObject, QEvent* AEvent) {
  // A handled key is swallowed, so the focused control never sees it.
  if (AEvent->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(AEvent))) return true;
  return QDialog::eventFilter(AObject, AEvent);
}

bool TfrmAppDialog::FormKeyDown(const QKeyEvent* AEvent) {
  const Qt::KeyboardModifiers mods =
      AEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (AEvent->key() != Qt::Key_C || mods != Qt::ControlModifier) return false;
  const QWidget* focus = focusWidget();
  // Leaves Ctrl+C to the details memo so it copies its own selection; the message memo does the
  // same only while it has a selection.
  if (focus == memDetails) return false;
  if (focus == FMessageMemo && FMessageMemo->textCursor().hasSelection()) return false;
  // A failed clipboard write is reported only by the warning sound; the key is still swallowed.
  if (!TAppClipboard::TrySetText(ClipboardText())) TAppSound::Play(skWarning);
  return true;
}

void TfrmAppDialog::btnDetailsClick() { SetDetailsVisible(!DetailsVisible()); }
