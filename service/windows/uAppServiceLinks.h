#pragma once
// The links of the service's pages (messages, FAQ answers): the browser follows none itself; an http,
// https or mailto address goes to the user's web browser or mail program, trimmed and in its own letter
// case. The opener is replaceable (tests; the OS service this machine may lack).
#include <QString>
#include <QUrl>

#include <functional>

class QTextBrowser;
class QWidget;

class TAppServiceLinks {
public:
  TAppServiceLinks() = delete;

  using TOpener = std::function<void(const QUrl& AUrl)>;
  // Empty: QDesktopServices::openUrl. Returns the previous one.
  static TOpener SetOpener(TOpener AOpener);
  // The trimmed address tested in lower case for "http://", "https://" or "mailto:".
  static bool IsExternalLink(const QString& AAddress);
  // An external link goes to the opener: true. Anything else: false, nothing happens.
  static bool Open(const QString& AAddress);
  // The browser of a service page filling AHost (which has a layout): it follows no link itself, hands
  // clicked ones to Open, and keeps the page's own light colours in the dark theme too.
  static QTextBrowser* NewBrowser(QWidget* AHost, const QString& AName);
};
