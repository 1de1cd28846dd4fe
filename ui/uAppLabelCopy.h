#pragma once
// Double-clicking a label in any window copies its caption to the clipboard, and a short hint at the
// mouse says so. One object serves the whole program; it watches the application's events and never
// consumes them. A label that handles double-clicks itself carries the property OwnDoubleClickProperty.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

class TAppLabelCopyEvents : public QObject {
  Q_OBJECT
public:
  static constexpr int HintMs = 1500;
  static constexpr const char* OwnDoubleClickProperty = "appOwnDoubleClick";

  explicit TAppLabelCopyEvents(QObject* AParent = nullptr);
  ~TAppLabelCopyEvents() override;

  // The hint window at APoint + (12, 16) with the text; shown for 1.5 s after the last call.
  void ShowHint(const QPoint& APoint, const QString& AText);
  // What the timer does: stops and hides the hint.
  void HideHint();

  // The text a double-click on the widget copies; empty when it is no label, handles double-clicks
  // itself or has a blank caption.
  static QString CopyText(const QWidget* AWidget);

  QLabel* HintWindow() const { return FHint; }
  QTimer* Timer() const { return FTimer; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  QPointer<QLabel> FHint;
  QTimer* FTimer;
};
