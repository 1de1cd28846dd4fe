#include "ui/uAppTaskbarBadge.h"

#include "common/uException.h"
#include "db/uLogger.h"
#include "platform/uPlatformTaskbar.h"
#include "ui/uAppFont.h"
#include "ui/uAppMainForm.h"

#include <QPainter>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct TBadgeState {
  std::vector<TAppTaskbarBadge::TSource> Sources;
  std::vector<TAppTaskbarBadge::TSourceAction> Actions;
  std::vector<TAppTaskbarBadge::TListener> Listeners;
  int32_t LastListenerId = 0;
  TAppTaskbarBadge::TOverlayFunc Overlay;
};

TBadgeState& State() {
  static TBadgeState state;
  return state;
}

bool SameKey(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

template <class T>
auto FindKey(std::vector<T>& AList, const QString& AKey) {
  return std::find_if(AList.begin(), AList.end(), [&AKey](const T& AEntry) { return SameKey(AEntry.Key, AKey); });
}

bool HasAction(const QString& AKey) {
  auto& actions = State().Actions;
  const auto it = FindKey(actions, AKey);
  return it != actions.end() && it->Action;
}

void PlatformOverlay(QWidget* AWindow, const QImage& AIcon, const QString& ADescription) {
  const quintptr window = static_cast<quintptr>(AWindow->winId());
  PlatformWatchTaskbarButton(window, [] { TAppTaskbarBadge::ApplyOverlay(); });
  PlatformSetTaskbarOverlay(window, AIcon, ADescription);
}

// n / 100 rounded to the nearest integer, halves to even.
int HundredthsRounded(int AHundredths) {
  int whole = AHundredths / 100;
  const int rest = AHundredths % 100;
  if (rest > 50 || (rest == 50 && whole % 2 != 0)) ++whole;
  return whole;
}

} // namespace

void TAppTaskbarBadge::SetCount(const QString& AKey, int32_t ACount, const QString& AHint) {
  const QString key = AKey.trimmed();
  const int32_t count = std::max<int32_t>(ACount, 0);
  auto& sources = State().Sources;
  auto it = FindKey(sources, key);
  if (it == sources.end()) {
    if (count == 0) return;
    sources.push_back({key, 0, QString()});
    it = sources.end() - 1;
  } else if (it->Count == count && it->Hint == AHint) {
    return;
  }
  it->Count = count;
  it->Hint = AHint;
  ApplyOverlay();
  const std::vector<TListener> listeners = State().Listeners;
  for (const TListener& listener : listeners) {
    try {
      listener.Proc();
    } catch (const Exception& AError) {
      LogWarning(QStringLiteral("Informacja o nowych wiadomościach: ") + AError.Message());
    }
  }
}

void TAppTaskbarBadge::SetAction(const QString& AKey, std::function<void()> AAction) {
  const QString key = AKey.trimmed();
  auto& actions = State().Actions;
  const auto it = FindKey(actions, key);
  if (it != actions.end()) {
    if (AAction)
      it->Action = std::move(AAction);
    else
      actions.erase(it);
  } else if (AAction) {
    actions.push_back({key, std::move(AAction)});
  }
}

int32_t TAppTaskbarBadge::Count() {
  int32_t total = 0;
  for (const TSource& source : State().Sources) total += source.Count;
  return total;
}

QString TAppTaskbarBadge::Hint() {
  QStringList hints;
  for (const TSource& source : State().Sources)
    if (source.Count > 0 && !source.Hint.trimmed().isEmpty()) hints << source.Hint.trimmed();
  return hints.join(QLatin1Char(' '));
}

bool TAppTaskbarBadge::CanOpen() {
  for (const TSource& source : State().Sources)
    if (source.Count > 0 && HasAction(source.Key)) return true;
  return false;
}

bool TAppTaskbarBadge::Open() {
  const std::vector<TSource> sources = State().Sources;
  for (const TSource& source : sources) {
    if (source.Count <= 0 || !HasAction(source.Key)) continue;
    const std::function<void()> action = FindKey(State().Actions, source.Key)->Action;
    action();
    return true;
  }
  return false;
}

int32_t TAppTaskbarBadge::Subscribe(std::function<void()> AProc) {
  const int32_t id = ++State().LastListenerId;
  if (AProc) State().Listeners.push_back({id, std::move(AProc)});
  return id;
}

void TAppTaskbarBadge::Unsubscribe(int32_t AId) {
  auto& listeners = State().Listeners;
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                 [AId](const TListener& AListener) { return AListener.Id == AId; }),
                  listeners.end());
}

QString TAppTaskbarBadge::BadgeText(int32_t ACount) {
  if (ACount <= 0) return QString();
  return ACount <= 9 ? QString::number(ACount) : QStringLiteral("9+");
}

int TAppTaskbarBadge::BadgeFontHeight(const QString& AText, int ASize) {
  return HundredthsRounded(ASize * (AText.size() == 1 ? 75 : 55));
}

QImage TAppTaskbarBadge::BadgeImage(const QString& AText, int ASize) {
  if (AText.isEmpty() || ASize <= 7) return QImage();
  // The text in white on black; its green value then says how much of a pixel is text.
  QImage text(ASize, ASize, QImage::Format_RGB32);
  text.fill(Qt::black);
  {
    QPainter painter(&text);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = TAppFont::Default();
    font.setBold(true);
    font.setPixelSize(BadgeFontHeight(AText, ASize));
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, ASize, ASize), Qt::AlignCenter | Qt::TextSingleLine, AText);
  }
  constexpr int baseRed = 209, baseGreen = 52, baseBlue = 56;
  QImage badge(ASize, ASize, QImage::Format_ARGB32);
  const double centre = ASize / 2.0;
  for (int y = 0; y < ASize; ++y) {
    const QRgb* textLine = reinterpret_cast<const QRgb*>(text.constScanLine(y));
    QRgb* line = reinterpret_cast<QRgb*>(badge.scanLine(y));
    for (int x = 0; x < ASize; ++x) {
      const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      const int alpha = std::clamp(static_cast<int>(std::lround((centre - distance + 0.5) * 255)), 0, 255);
      const int g = qGreen(textLine[x]);
      const auto blend = [g](int ABase) { return ((255 - g) * ABase + g * 255) / 255; };
      line[x] = qRgba(blend(baseRed), blend(baseGreen), blend(baseBlue), alpha);
    }
  }
  return badge;
}

void TAppTaskbarBadge::ApplyOverlay() {
  QWidget* window = TAppMainForm::Get();
  if (!window || !window->testAttribute(Qt::WA_WState_Created)) return;
  try {
    const QImage icon = BadgeImage(BadgeText(Count()), PlatformTaskbarIconSize());
    const TOverlayFunc& overlay = State().Overlay;
    if (overlay)
      overlay(window, icon, Hint());
    else
      PlatformOverlay(window, icon, Hint());
  } catch (const Exception& AError) {
    LogWarning(QStringLiteral("Znaczek na pasku zadań: ") + AError.Message());
  }
}

TAppTaskbarBadge::TOverlayFunc TAppTaskbarBadge::SetOverlayFunc(TOverlayFunc AFunc) {
  return std::exchange(State().Overlay, std::move(AFunc));
}

void TAppTaskbarBadge::Finalize() {
  State().Sources.clear();
  State().Actions.clear();
  State().Listeners.clear();
}
