#pragma once
// Remembered window placement. Every resizable top-level window reopens where and how large the OS user
// left it, maximized or not, with its splitters where they were dragged. The placement is kept per
// program file and window class below "Okna", in sizes at 100 % so that it survives a change of the
// window scale, and it is checked against the monitors present when the window opens.
//
// TAppFormState holds the settings access (placement, plain values, the grid layout keys);
// TAppWindowState restores a window once at its first showing (after it was scaled) and saves it at
// every hide and when it is destroyed while shown.
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Owned by the window, named "AppWindowStateMarker".
class TAppWindowStateMarker : public QObject {
  Q_OBJECT
public:
  static TAppWindowStateMarker* Find(const QWidget* AForm);
  static TAppWindowStateMarker* Ensure(QWidget* AForm);
  ~TAppWindowStateMarker() override;

  bool Restored = false;  // the restore step ran for this window
  bool Skipped = false;   // the window takes no part (neither restored nor saved)
  int Scale = 100;        // the window scale last seen (the scale's marker may be gone at destruction)

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  explicit TAppWindowStateMarker(QWidget* AForm);
  QWidget* FForm;
};

struct TAppMonitor {
  QRect Bounds;    // the whole monitor
  QRect WorkArea;  // without the task bars
};

class TAppFormState {
public:
  // "Software\QEL Software\" + ASubKey.
  static QString KeyPath(const QString& ASubKey);
  // The program file's name without folder and extension.
  static QString ProgramName();
  // "Okna\<program>\<class>".
  static QString PlacementKey(const QWidget* AForm);

  // AScale: the window's scale percentage; 0: the one it is laid out at now.
  static void SavePlacement(const QWidget* AForm, const QString& ASubKey, int AScale = 0);
  // The bounds to give the window (window frame included) and whether it was maximized; false when
  // nothing usable is stored.
  static bool LoadPlacement(const QWidget* AForm, const QString& ASubKey, QRect& ABounds, bool& AMaximized);

  // Values of a subkey of the base key. Reads give the default for a missing key or value or on error.
  static bool WriteInteger(const QString& ASubKey, const QString& AName, int AValue);
  static int ReadInteger(const QString& ASubKey, const QString& AName, int ADefault);
  static bool WriteString(const QString& ASubKey, const QString& AName, const QString& AValue);
  static QString ReadString(const QString& ASubKey, const QString& AName, const QString& ADefault);
  static bool KeyExists(const QString& ASubKey);
  static void DeleteKey(const QString& ASubKey);

  // The monitors (by default the screens of the program), replaceable for tests.
  using TMonitorQuery = std::function<std::vector<TAppMonitor>()>;
  static TMonitorQuery SetMonitorQuery(TMonitorQuery AQuery);
  static std::vector<TAppMonitor> Monitors();
  // The monitor holding the point, none when no monitor does.
  static std::optional<TAppMonitor> MonitorAt(const QPoint& APoint);
  // The monitor that overlaps the rectangle most, else the nearest one.
  static std::optional<TAppMonitor> MonitorNearest(const QRect& ARect);
  // The rectangle's size (limited to the area) placed around the centre and kept inside the area.
  static QRect PlaceInArea(const QPoint& ACentre, int AWidth, int AHeight, const QRect& AArea);
};

class TAppWindowState {
public:
  // Once per process: chains the restore step behind the window scale's form-scaled hook.
  static void Initialize();
  static void Finalize();
  static bool Initialized();
  // The whole mechanism is off in a process without windows (a console run).
  static bool Enabled();
  static void SetEnabled(bool AEnabled);

  static bool IsEligible(const QWidget* AForm);
  // The restore step: the first showing of an eligible window.
  static void RestoreForm(QWidget* AForm);
  // The save step: placement and splitters of a restored window.
  static void SaveForm(QWidget* AForm);
  static void SaveSplitters(const QWidget* AForm, const QString& ASubKey);
  static void RestoreSplitters(QWidget* AForm, const QString& ASubKey);

  // Ctrl and Shift held while a window opens skip its stored placement; replaceable for tests.
  using TModifierQuery = std::function<Qt::KeyboardModifiers()>;
  static TModifierQuery SetModifierQuery(TModifierQuery AQuery);
};
