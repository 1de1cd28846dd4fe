#pragma once
// The total of what is new from the maker's service (TAppTaskbarBadge) on the main window: a bold panel
// on the status bar and an underlined label on the start page. Both show only while the total is above
// 0, follow every change of the sources and the theme, and open what is new when clicked.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

class QBoxLayout;
class QLabel;
class TAppLayoutItem;
class TAppLayoutGroup;
class TStatusBarControl;
class TStatusBarPanel;

// A child of the status bar named "AppNoticePanel", at most one per bar.
class TAppNoticePanel : public QObject {
  Q_OBJECT
public:
  // Raises EArgumentNilException without a bar. The panel is inserted at min(panel count, 4), 210 wide.
  explicit TAppNoticePanel(TStatusBarControl* ABar);
  ~TAppNoticePanel() override;
  // The bar's notice panel, made when it has none.
  static TAppNoticePanel* Attach(TStatusBarControl* ABar);
  static TAppNoticePanel* Find(const TStatusBarControl* ABar);
  static QString PanelText(int32_t ACount);
  void Refresh();
  bool Click();
  TStatusBarPanel* Panel() const { return FPanel; }

private:
  QPointer<TStatusBarControl> FBar;
  QPointer<TStatusBarPanel> FPanel;
  int32_t FSubscription = 0;
};

// Owned by the caller's owner (the main window); the label it shows is its own.
class TAppNoticeLabel : public QObject {
  Q_OBJECT
public:
  // A new label as a left-aligned item without caption in the start-page group; EArgumentNilException
  // without a group.
  static TAppNoticeLabel* Attach(QObject* AOwner, TAppLayoutGroup* AGroup);
  // The same at the end of a start page laid out by a box layout.
  static TAppNoticeLabel* Attach(QObject* AOwner, QBoxLayout* ABox);
  ~TAppNoticeLabel() override;
  static QString LabelText(int32_t ACount, const QString& AHint, bool ACanOpen);
  void Refresh();
  bool Click();
  QLabel* Label() const { return FLabel; }
  TAppLayoutItem* Item() const { return FItem; }
  // Whether the label is meant to show (its item or, in a box layout, the label itself).
  bool Shown() const;

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  TAppNoticeLabel(QObject* AOwner, TAppLayoutGroup* AGroup, QBoxLayout* ABox);

  QPointer<QLabel> FLabel;
  QPointer<TAppLayoutItem> FItem;
  int32_t FSubscription = 0;
};
