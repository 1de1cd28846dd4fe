#pragma once
// The search box of the program's lists: an edit captioned "Szukaj:" in a layout group that filters the
// attached grid views to the rows holding its text (without regard to case) in a visible column other
// than a yes/no one. The filter follows 300 ms after the last change of the text; Enter applies it at
// once, Esc clears it (an Esc in an empty box is left to the window).
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QLineEdit;
class QTimer;
class TAppGridView;
class TAppLayoutGroup;

class TAppGridSearch : public QObject {
  Q_OBJECT
public:
  static constexpr int DelayMs = 300;

  // Raises EArgumentNilException without AParent. AWidth is in design pixels of the parent's window.
  TAppGridSearch(QObject* AOwner, TAppLayoutGroup* AParent, const std::vector<TAppGridView*>& AViews, int AWidth);
  ~TAppGridSearch() override;

  // Ignored for none and for a view already attached; a view attached while text is held is filtered now.
  void AddView(TAppGridView* AView);
  // What the timer does: the current text into every attached view now.
  void Apply();
  // The edit's text without leading and trailing white space; empty once the edit is gone.
  QString Text() const;
  // Into the edit (when it still exists), applied at once.
  void SetText(const QString& AText);
  // None once it has been destroyed.
  QLineEdit* Edit() const { return FEdit; }
  QTimer* Timer() const { return FTimer; }
  int ViewCount() const { return static_cast<int>(FViews.size()); }
  // The first search owned by the object; none for none.
  static TAppGridSearch* Find(const QObject* AOwner);

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void ApplyTo(TAppGridView* AView, const QString& AText);
  void Typed();

  QPointer<QLineEdit> FEdit;
  std::vector<TAppGridView*> FViews;
  QTimer* FTimer;
};
