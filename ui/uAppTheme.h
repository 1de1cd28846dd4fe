#pragma once
// The program's appearance: light, dark or following the system, on the Fusion style with a light and a
// dark palette; the status text colours; listeners that re-colour windows after a change. Initialize is
// also the one global user-interface set-up that the start-up and every window call; only the first call
// does the work. The chosen mode is kept per OS user as "TrybWygladu".
#include "ui/uAppListeners.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <functional>

enum TAppThemeMode { tmSystem, tmLight, tmDark };

class TAppTheme {
public:
  static void Initialize();
  // Back to the start state: no listeners, mode tmSystem, light; the next Initialize sets up anew.
  static void Finalize();
  static bool Initialized();

  static TAppThemeMode Mode();
  // The appearance applied now.
  static bool IsDark();
  static void SetMode(TAppThemeMode AMode, bool AStore);
  static QString ModeName(TAppThemeMode AMode);
  // Clears the list and adds the names in mode order, so an item's index is the mode.
  static void FillModes(QStringList& AList);
  // The stored mode; missing, of another type or out of range: tmSystem.
  static TAppThemeMode StoredMode();
  static bool EffectiveDark(TAppThemeMode AMode);
  static void ApplyDark(bool ADark);

  template <class T>
  static void AddListener(T* AObject, void (T::*AMethod)()) { Listeners().Add(AObject, AMethod); }
  template <class T>
  static void RemoveListener(T* AObject, void (T::*AMethod)()) { Listeners().Remove(AObject, AMethod); }
  static int ListenerCount() { return Listeners().Count(); }

  // Colours for the appearance applied now.
  static QColor ErrorColor();
  static QColor SuccessColor();
  static QColor WarningColor();
  static QColor TextColor();
  static QColor HintTextColor();
  static QColor HintBackgroundColor();
  static QPalette LightPalette();
  static QPalette DarkPalette();

  // The system's light/dark choice comes from this query (by default the OS setting, light where the OS
  // says nothing); SystemAppearanceChanged is the notice that the OS setting changed.
  using TSystemDarkQuery = std::function<bool()>;
  static TSystemDarkQuery SetSystemDarkQuery(TSystemDarkQuery AQuery);
  static bool IsSystemDark();
  static void SystemAppearanceChanged();

private:
  static TAppListeners& Listeners();
};
