/*
 * Copies a label's caption to the clipboard on a left double-click anywhere in the application.
 * The constructor installs the object as an application-wide event filter. eventFilter asks
 * CopyText for the text, tries the clipboard and shows either a confirmation or the busy message
 * through ShowHint. The hint is one tool-tip window, created on first use, reused afterwards and
 * hidden by FTimer after HintMs.
 */
#include "ui/uAppLabelCopy.h"

#include "ui/uAppClipboard.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>

TAppLabelCopyEvents::TAppLabelCopyEvents(QObject* AParent) : QObject(AParent), FTimer(new QTimer(this)) {
  FTimer->setInterval(HintMs);
  connect(FTimer, &QTimer::timeout, this, &TAppLabelCopyEvents::HideHint);
  // Without an application object no filter is installed and double-clicks are not watched.
  if (qApp) qApp->installEventFilter(this);
}

TAppLabelCopyEvents::~TAppLabelCopyEvents() {
  // At the very end of the program the widgets go with the application.
  if (QCoreApplication::instance()) delete FHint.data();
}

QString TAppLabelCopyEvents::CopyText(const QWidget* AWidget) {
  const auto* label = qobject_cast<const QLabel*>(AWidget);
  if (!label || label->property(OwnDoubleClickProperty).toBool()) return {};
  QString text = label->text();
  // AutoText counts as rich only when Qt::mightBeRichText says so. Rich captions go through an
  // HTML fragment, so tags do not reach the clipboard.
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (rich) text = QTextDocumentFragment::fromHtml(text).toPlainText();
  return text.trimmed();
}

bool TAppLabelCopyEvents::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AEvent->type() != QEvent::MouseButtonDblClick || !AObject->isWidgetType()) return false;
  const auto* mouse = static_cast<QMouseEvent*>(AEvent);
  if (mouse->button() != Qt::LeftButton) return false;
  const QString text = CopyText(static_cast<QWidget*>(AObject));
  if (text.isEmpty()) return false;
  const QPoint at = mouse->globalPosition().toPoint();
  if (TAppClipboard::TrySetText(text))
    ShowHint(at, QStringLiteral("Skopiowano do schowka"));
  else
    ShowHint(at, TAppClipboard::BusyMessage());
  // Always returns false, so the label and any other filter still receive the double-click.
  return false;
}

void TAppLabelCopyEvents::ShowHint(const QPoint& APoint, const QString& AText) {
  if (!FHint) {
    FHint = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    FHint->setObjectName(QStringLiteral("AppLabelCopyHint"));
    FHint->setForegroundRole(QPalette::ToolTipText);
    FHint->setBackgroundRole(QPalette::ToolTipBase);
    FHint->setAutoFillBackground(true);
    FHint->setFrameShape(QFrame::Box);
    FHint->setMargin(3);
    FHint->setTextFormat(Qt::PlainText);
  }
  // Palette and font are applied again on each call, so a tool-tip style change made since
  // creation is picked up.
  FHint->setPalette(QToolTip::palette());
  FHint->setFont(QToolTip::font());
  FHint->setText(AText);
  const QScreen* screen = QGuiApplication::screenAt(APoint);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // The width is capped by the screen under the point, or by the primary screen, before adjustSize
  // works out the window's size.
  FHint->setMaximumWidth(screen ? screen->geometry().width() : QWIDGETSIZE_MAX);
  FHint->adjustSize();
  FHint->move(APoint + QPoint(12, 16));
  FHint->show();
  FTimer->stop();
  // Restarting the timer measures the hint's time from the latest call.
  FTimer->start();
}

void TAppLabelCopyEvents::HideHint() {
  FTimer->stop();
  if (FHint) FHint->hide();
}
