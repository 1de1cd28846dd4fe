#pragma once
// The "Wygląd" and "Wielkość okien" groups of a ribbon tab: one pressed button for the current
// appearance mode and one for the current window scale, kept in step with choices made anywhere; a click
// applies and stores the choice at once. Also the Polish texts the ribbon shows for its own commands.
#include "ui/uAppRibbon.h"
#include "ui/uAppTheme.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <vector>

// The ribbon's own texts (menus, hints), by name.
enum TAppRibbonText {
  rtCustomizeQuickAccess,
  rtShowQuickAccessBelow,
  rtShowQuickAccessAbove,
  rtMinimizeRibbon,
  rtMoreButtons,
  rtQuickAccessToolBar,
  rtExpandRibbon,
};

class TAppRibbonSettings : public QObject {
  Q_OBJECT
public:
  using TChanged = std::function<void(const QString& ADescription)>;

  // Adds both groups to the tab; the component is owned by the bar manager. A missing argument raises
  // EArgumentNilException.
  static TAppRibbonSettings* Attach(TAppBarManager* ABarManager, TAppRibbonTab* ATab);
  ~TAppRibbonSettings() override;

  TAppBar* ThemeBar() const { return FThemeBar; }
  TAppBar* ScaleBar() const { return FScaleBar; }
  TAppBarButton* ThemeButton(TAppThemeMode AMode) const;
  TAppBarButton* ScaleButton(int AIndex) const;
  int ScaleButtonCount() const { return static_cast<int>(FScaleButtons.size()); }

  // Presses the buttons of the current mode and scale, and only those.
  void Sync();
  // Applies and stores a mode (0..2) or a scale when it differs from the current one; then Sync.
  void SelectTheme(int AIndex);
  bool SelectScale(int APercent);

  // Called after a user's choice with a short description ("Wygląd: Ciemny", "Wielkość okien: 150%").
  TChanged OnChanged;

  // The Polish texts of the ribbon's own commands: the whole table, and the one the ribbon shows for AText.
  static int PackTextCount();
  static QString PackText(int AIndex);
  static QString Text(TAppRibbonText AText);

private:
  explicit TAppRibbonSettings(TAppBarManager* ABarManager);
  TAppBar* NewBar(TAppRibbonTab* ATab, const QString& ACaption);
  TAppBarButton* NewButton(TAppBar* ABar, const QString& ACaption, const QString& AHint, int ATag);

  QPointer<TAppBarManager> FBarManager;
  QPointer<TAppBar> FThemeBar;
  QPointer<TAppBar> FScaleBar;
  std::array<QPointer<TAppBarButton>, 3> FThemeButtons;
  std::vector<QPointer<TAppBarButton>> FScaleButtons;
  bool FUpdating = false;
};
