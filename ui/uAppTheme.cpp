#include "ui/uAppTheme.h"

#include "platform/uPlatformSettings.h"
#include "ui/uAppFont.h"
#include "ui/uAppLabelCopy.h"
#include "ui/uAppScale.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWindow>

namespace {

const QString KModeValue = QStringLiteral("TrybWygladu");

// Receives the system's notice of a changed appearance (sent to every top-level window).
class TThemeListener : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::ThemeChange && qobject_cast<QWindow*>(AObject))
      TAppTheme::SystemAppearanceChanged();
    return false;
  }
};

struct TThemeState {
  TAppThemeMode Mode = tmSystem;
  bool Dark = false;
  bool Initialized = false;
  QPointer<TThemeListener> Listener;
  QPointer<TAppLabelCopyEvents> LabelCopy;
  TAppTheme::TSystemDarkQuery SystemDark;
  TAppListeners Listeners;
};

TThemeState& State() {
  static TThemeState state;
  return state;
}

QColor Pick(int AR, int AG, int AB, int ADarkR, int ADarkG, int ADarkB) {
  return State().Dark ? QColor(ADarkR, ADarkG, ADarkB) : QColor(AR, AG, AB);
}

void SetGroupColors(QPalette& APalette, QPalette::ColorGroup AGroup, const QColor& AWindow, const QColor& AText,
                    const QColor& ABase, const QColor& AButton) {
  APalette.setColor(AGroup, QPalette::Window, AWindow);
  APalette.setColor(AGroup, QPalette::WindowText, AText);
  APalette.setColor(AGroup, QPalette::Base, ABase);
  APalette.setColor(AGroup, QPalette::Text, AText);
  APalette.setColor(AGroup, QPalette::Button, AButton);
  APalette.setColor(AGroup, QPalette::ButtonText, AText);
}

}  // namespace

void TAppTheme::Initialize() {
  TAppScale::Initialize();
  TThemeState& state = State();
  if (!state.LabelCopy) state.LabelCopy = new TAppLabelCopyEvents(qApp);
  if (state.Initialized) return;
  state.Initialized = true;
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  QApplication::setFont(TAppFont::Default());
  // Windows made before this moment (a window's constructor runs it) take the program font too.
  QEvent fontChange(QEvent::ApplicationFontChange);
  for (QWidget* widget : QApplication::allWidgets()) QApplication::sendEvent(widget, &fontChange);
  state.Mode = StoredMode();
  ApplyDark(EffectiveDark(state.Mode));
  if (!state.Listener) {
    state.Listener = new TThemeListener(qApp);
    qApp->installEventFilter(state.Listener);
  }
}

void TAppTheme::Finalize() {
  TThemeState& state = State();
  delete state.Listener.data();
  delete state.LabelCopy.data();
  state.Listeners.Clear();
  state.Mode = tmSystem;
  state.Dark = false;
  state.Initialized = false;
}

bool TAppTheme::Initialized() { return State().Initialized; }

TAppThemeMode TAppTheme::Mode() { return State().Mode; }

bool TAppTheme::IsDark() { return State().Dark; }

void TAppTheme::SetMode(TAppThemeMode AMode, bool AStore) {
  TThemeState& state = State();
  const TAppThemeMode old = state.Mode;
  state.Mode = AMode;
  const bool dark = EffectiveDark(AMode);
  if (dark != state.Dark)
    ApplyDark(dark);
  else if (AMode != old)
    state.Listeners.Notify();
  if (AStore) TPlatformSettings().WriteInteger(KModeValue, static_cast<qint32>(AMode));
}

QString TAppTheme::ModeName(TAppThemeMode AMode) {
  switch (AMode) {
  case tmSystem:
    return QStringLiteral("Jak Windows");
  case tmLight:
    return QStringLiteral("Jasny");
  case tmDark:
    return QStringLiteral("Ciemny");
  }
  return {};
}

void TAppTheme::FillModes(QStringList& AList) {
  AList.clear();
  for (TAppThemeMode mode : {tmSystem, tmLight, tmDark}) AList.append(ModeName(mode));
}

TAppThemeMode TAppTheme::StoredMode() {
  const std::optional<qint32> value = TPlatformSettings().ReadInteger(KModeValue);
  if (!value || *value < tmSystem || *value > tmDark) return tmSystem;
  return static_cast<TAppThemeMode>(*value);
}

bool TAppTheme::EffectiveDark(TAppThemeMode AMode) {
  switch (AMode) {
  case tmLight:
    return false;
  case tmDark:
    return true;
  case tmSystem:
    break;
  }
  return IsSystemDark();
}

void TAppTheme::ApplyDark(bool ADark) {
  TThemeState& state = State();
  state.Dark = ADark;
  if (state.Initialized) QApplication::setPalette(ADark ? DarkPalette() : LightPalette());
  QPalette hint = QToolTip::palette();
  hint.setColor(QPalette::ToolTipText, HintTextColor());
  hint.setColor(QPalette::ToolTipBase, HintBackgroundColor());
  hint.setColor(QPalette::WindowText, HintTextColor());
  hint.setColor(QPalette::Window, HintBackgroundColor());
  QToolTip::setPalette(hint);
  state.Listeners.Notify();
}

QColor TAppTheme::ErrorColor() { return Pick(209, 28, 28, 255, 107, 107); }

QColor TAppTheme::SuccessColor() { return Pick(3, 156, 35, 108, 203, 95); }

QColor TAppTheme::WarningColor() { return Pick(138, 83, 0, 252, 225, 0); }

QColor TAppTheme::TextColor() { return Pick(32, 32, 32, 230, 230, 230); }

QColor TAppTheme::HintTextColor() {
  return State().Dark ? QColor(242, 242, 242) : LightPalette().color(QPalette::ToolTipText);
}

QColor TAppTheme::HintBackgroundColor() {
  return State().Dark ? QColor(56, 56, 56) : LightPalette().color(QPalette::ToolTipBase);
}

QPalette TAppTheme::LightPalette() {
  static const QPalette palette = [] {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion ? fusion->standardPalette() : QPalette();
  }();
  return palette;
}

QPalette TAppTheme::DarkPalette() {
  QPalette p;
  const QColor window(43, 43, 43), text(230, 230, 230), base(30, 30, 30), button(53, 53, 53);
  const QColor disabledText(128, 128, 128);
  for (auto group : {QPalette::Active, QPalette::Inactive}) SetGroupColors(p, group, window, text, base, button);
  SetGroupColors(p, QPalette::Disabled, window, disabledText, QColor(38, 38, 38), QColor(46, 46, 46));
  const std::pair<QPalette::ColorRole, QColor> roles[] = {
      {QPalette::AlternateBase, QColor(38, 38, 38)},    {QPalette::ToolTipBase, QColor(56, 56, 56)},
      {QPalette::ToolTipText, QColor(242, 242, 242)},   {QPalette::PlaceholderText, QColor(140, 140, 140)},
      {QPalette::BrightText, QColor(255, 107, 107)},    {QPalette::Light, QColor(80, 80, 80)},
      {QPalette::Midlight, QColor(66, 66, 66)},         {QPalette::Mid, QColor(36, 36, 36)},
      {QPalette::Dark, QColor(24, 24, 24)},             {QPalette::Shadow, QColor(0, 0, 0)},
      {QPalette::Highlight, QColor(17, 119, 215)},      {QPalette::HighlightedText, QColor(255, 255, 255)},
      {QPalette::Link, QColor(86, 164, 236)},           {QPalette::LinkVisited, QColor(160, 130, 230)}};
  for (const auto& [role, colour] : roles) p.setColor(role, colour);
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
  return p;
}

TAppTheme::TSystemDarkQuery TAppTheme::SetSystemDarkQuery(TSystemDarkQuery AQuery) {
  return std::exchange(State().SystemDark, std::move(AQuery));
}

bool TAppTheme::IsSystemDark() {
  const TSystemDarkQuery& query = State().SystemDark;
  return query ? query() : PlatformAppsUseDarkTheme();
}

void TAppTheme::SystemAppearanceChanged() {
  TThemeState& state = State();
  if (state.Mode != tmSystem) return;
  const bool dark = IsSystemDark();
  if (dark != state.Dark) ApplyDark(dark);
}

TAppListeners& TAppTheme::Listeners() { return State().Listeners; }
