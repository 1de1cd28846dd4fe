/*
 * Routes clicked links of the service pages to one process-wide opener. Open admits only addresses
 * that IsExternalLink accepts, then calls the installed opener, or the desktop service when none
 * is set. NewBrowser builds text browsers that never navigate themselves and send every clicked
 * anchor through Open.
 */
#include "service/windows/uAppServiceLinks.h"

#include "service/uAppMessageText.h"

#include <QDesktopServices>
#include <QLayout>
#include <QTextBrowser>

namespace {

// A function-local static, created on first use and shared by SetOpener and Open.
TAppServiceLinks::TOpener& Opener() {
  static TAppServiceLinks::TOpener opener;
  return opener;
}

} // namespace

TAppServiceLinks::TOpener TAppServiceLinks::SetOpener(TOpener AOpener) {
  TOpener previous = std::move(Opener());
  Opener() = std::move(AOpener);
  return previous;
}

bool TAppServiceLinks::IsExternalLink(const QString& AAddress) { return TAppMessageText::IsSafeLink(AAddress.trimmed()); }

bool TAppServiceLinks::Open(const QString& AAddress) {
  if (!IsExternalLink(AAddress)) return false;
  const QUrl url(AAddress.trimmed(), QUrl::TolerantMode);
  if (Opener())
    Opener()(url);
  else
    QDesktopServices::openUrl(url);
  return true;
}

QTextBrowser* TAppServiceLinks::NewBrowser(QWidget* AHost, const QString& AName) {
  auto* browser = new QTextBrowser(AHost);
  browser->setObjectName(AName);
  // With both off, a click only emits anchorClicked and the page never changes, so the lambda
  // below is the only path a link takes.
  browser->setOpenLinks(false);
  browser->setOpenExternalLinks(false);
  QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [](const QUrl& AUrl) { Open(AUrl.toString()); });
  // The page's stylesheet draws a light page; list marks and the margins follow the palette.
  QPalette palette = browser->palette();
  palette.setColor(QPalette::Base, QColor(0xff, 0xff, 0xff));
  palette.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
  browser->setPalette(palette);
  if (AHost && AHost->layout()) AHost->layout()->addWidget(browser);
  return browser;
}
