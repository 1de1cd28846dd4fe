#pragma once
// The window scale: 100, 125 or 150 % of the designed size of every window. A window is scaled right
// after its creation (ScaleForm), at each showing through the show hook installed by Initialize, and
// again when the scale changes. Scaling multiplies every font, size, margin and spacing by the new scale
// over the one the window is laid out at, which its marker child "AppScaleMarker" remembers. The chosen
// scale is kept per OS user as "SkalaOkien"; without a stored value the primary monitor decides.
#include "ui/uAppListeners.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class TAppScaleMarker : public QObject {
  Q_OBJECT
public:
  explicit TAppScaleMarker(QObject* AOwner);
  int Percent = 100;    // the scale the window is laid out at now
  bool Shown = false;   // the current showing has been prepared
  bool Scaling = false; // a rescale of this window is running
};

// A window that owns one is left out when the scale changes.
class TAppScaleExcludeMarker : public QObject {
  Q_OBJECT
public:
  explicit TAppScaleExcludeMarker(QObject* AOwner);
};

class TAppScale {
public:
  static void Initialize();
  // Removes the show hook, clears the hooks and listeners; the scale is loaded again by Initialize.
  static void Finalize();
  static bool HookInstalled();

  static int Current();
  static void SetScale(int APercent, bool AStore);
  static void ScaleForm(QWidget* AForm);

  static QString ScaleText(int APercent);
  static void FillScales(QStringList& AList);
  static int IndexOfScale(int APercent);
  static bool IsValidScale(int APercent);
  // A scale that is not one of the three becomes 100.
  static int Normalize(int APercent);

  // The scale the window of the object is laid out at; 100 when it has never been scaled.
  static int FormScale(const QObject* AObject);
  static TAppScaleMarker* Marker(const QWidget* AForm);
  static bool IsTopLevelForm(const QWidget* AWidget);

  // The scale for a monitor of the given pixels and pixels per inch, and for the primary monitor.
  static int MonitorDefault(int AWidth, int AHeight, int APixelsPerInch);
  static int PrimaryMonitorDefault();
  // The stored scale; the monitor default when none is stored, 100 when it cannot be read.
  static int StoredScale();

  // A x B / C rounded to the nearest, halves away from zero, without overflow; -1 when C is 0.
  static int MulDiv(int A, int B, int C);

  template <class T>
  static void AddListener(T* AObject, void (T::*AMethod)()) { Listeners().Add(AObject, AMethod); }
  template <class T>
  static void RemoveListener(T* AObject, void (T::*AMethod)()) { Listeners().Remove(AObject, AMethod); }

  // Called at a window's showing before it is scaled (grid and combo preparation).
  static inline std::function<void(QWidget*)> OnFormPrepare;
  // Called after a window was scaled at its showing, and for visible windows after a scale change.
  static inline std::function<void(QWidget*)> OnFormScaled;
  // Called after a chosen scale was stored.
  static inline std::function<void(int)> OnScaleSaved;

private:
  static TAppListeners& Listeners();
};
