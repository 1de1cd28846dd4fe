#include "service/windows/uAppServiceLinks.h"

#include "service/uAppMessageText.h"

#include <QDesktopServices>

namespace {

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
