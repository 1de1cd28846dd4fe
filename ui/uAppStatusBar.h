#pragma once
// The status bar of the main window: panels side by side, fixed ones keeping their width and flexible
// ones sharing the free space without going below their minimum. TAppStatusBar gives it the standard
// layout; TAppStatusBarHints lets every panel carry its own hint.
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class TStatusBarControl;

enum TStatusPanelStyle { psText, psContainer };

class TStatusBarPanel : public QObject {
  Q_OBJECT
public:
  TStatusPanelStyle Style() const { return FStyle; }
  TStatusBarControl* Bar() const;
  int Index() const;
  QString Text() const { return FText; }
  void SetText(const QString& AText);
  // Widths are design pixels.
  bool Fixed() const { return FFixed; }
  void SetFixed(bool AFixed);
  int Width() const { return FWidth; }
  void SetWidth(int AWidth);
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int AMinWidth);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);
  // psContainer: the control shown in the panel (taken over by the bar).
  QWidget* Control() const { return FControl; }
  void SetControl(QWidget* AControl);
  // The panel's own text style: bold, and a colour (invalid: the bar's text colour).
  bool Bold() const { return FBold; }
  void SetBold(bool ABold);
  QColor TextColor() const { return FTextColor; }
  void SetTextColor(const QColor& AColor);

private:
  friend class TStatusBarControl;
  TStatusBarPanel(TStatusBarControl* ABar, TStatusPanelStyle AStyle);
  void Changed();

  TStatusPanelStyle FStyle;
  QString FText;
  bool FFixed = true;
  int FWidth = 50;
  int FMinWidth = 20;
  bool FVisible = true;
  bool FBold = false;
  QColor FTextColor;
  QPointer<QWidget> FControl;
};

class TStatusBarControl : public QWidget {
  Q_OBJECT
public:
  explicit TStatusBarControl(QWidget* AParent = nullptr);
  ~TStatusBarControl() override;
  TStatusBarPanel* AddPanel(TStatusPanelStyle AStyle = psText);
  // A panel at AIndex (0 to PanelCount; outside that range at the end).
  TStatusBarPanel* InsertPanel(int AIndex, TStatusPanelStyle AStyle = psText);
  void RemovePanel(TStatusBarPanel* APanel);
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  TStatusBarPanel* Panel(int AIndex) const;
  int IndexOf(const TStatusBarPanel* APanel) const;
  // The visible panel at a point of the bar; none between or beyond the panels.
  TStatusBarPanel* PanelAt(const QPoint& APos) const;
  // The panel's place on the bar; empty when it is hidden.
  QRect PanelRect(const TStatusBarPanel* APanel) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // True while the bar is being destroyed: the components it owns go first, the bar still whole.
  bool Destroying() const { return FDestroying; }

signals:
  // A left click that began and ended on the same visible panel.
  void PanelClicked(TStatusBarPanel* APanel);

protected:
  bool event(QEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  friend class TStatusBarPanel;
  // Panel places follow the bar's width and font; worked out again when either changed.
  void Invalidate();
  void EnsureLayout() const;
  void Relayout();

  std::vector<TStatusBarPanel*> FPanels;
  QHash<const TStatusBarPanel*, QRect> FRects;
  int FLayoutWidth = -1;
  QPointer<TStatusBarPanel> FPressed;
  bool FDestroying = false;
};

class TAppStatusBar {
public:
  // Adds text panels until the bar has four, then lays out panels 0 to 3: fixed 280, flexible 200
  // (at least 120), fixed 140, flexible 560 (at least 240).
  static void Initialize(TStatusBarControl* ABar);
  // A further panel: flexible, 240 wide, at least 120.
  static void InitPanel(TStatusBarPanel* APanel);
  static void SetPanelHint(TStatusBarPanel* APanel, const QString& AHint);
};

// The hints of one bar's panels; a child of the bar named "AppStatusBarHints".
class TAppStatusBarHints : public QObject {
  Q_OBJECT
public:
  explicit TAppStatusBarHints(TStatusBarControl* ABar);
  static TAppStatusBarHints* Find(const TStatusBarControl* ABar);
  void SetHint(TStatusBarPanel* APanel, const QString& AHint);
  QString GetHint(const TStatusBarPanel* APanel) const;
  // The hint for a point of the bar: the stored hint of the visible panel there, else empty.
  QString HintAt(const QPoint& APos) const;
  TStatusBarPanel* LastPanel() const { return FLastPanel; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  TStatusBarControl* FBar;
  QHash<const TStatusBarPanel*, QString> FHints;
  QPointer<TStatusBarPanel> FLastPanel;
};
