#pragma once
// The same list behaviour for every grid without code in the windows: grouping by dragging a header into
// the group-by box, movable columns, automatic sums in the footer and in the group footers of the columns
// that hold amounts or counts, and look-ups of a column by its creation position.
#include "ui/uAppGridView.h"

#include <QObject>
#include <QString>
#include <vector>

class QWidget;

// Markers found by their class among the objects owned by a view or a column.
// On a view: the view gets no automatic sums.
class TAppGridSummaryOff : public QObject {
  Q_OBJECT
public:
  explicit TAppGridSummaryOff(QObject* AOwner) : QObject(AOwner) {}
};

// On a column: the column is never summed automatically.
class TAppGridSummaryExcluded : public QObject {
  Q_OBJECT
public:
  explicit TAppGridSummaryExcluded(QObject* AOwner) : QObject(AOwner) {}
};

// On every view prepared for grouping, at most one.
class TAppGridOrderKeeper : public QObject {
  Q_OBJECT
public:
  static TAppGridOrderKeeper* Find(const TAppGridView* AView);
  static TAppGridOrderKeeper* Attach(TAppGridView* AView);

private:
  explicit TAppGridOrderKeeper(QObject* AOwner) : QObject(AOwner) {}
};

class TAppGridGrouping {
public:
  // The tag of the automatic summary items (hexadecimal 53554D).
  static constexpr int SummaryTag = 5461325;

  // Prepares every grid on or under the control; returns the number of views prepared.
  static int PrepareGrids(QWidget* AControl);
  static void EnableGrouping(TAppGridView* AView);
  // The layout item of the control and its groups up to the root take the spare height.
  static bool StretchVertically(QWidget* AControl);
  static void RebuildSummaries(TAppGridView* AView);
  static void DisableSummaries(TAppGridView* AView);
  static void ExcludeFromSummary(TAppGridColumn* AColumn);
  static bool IsSummed(const TAppGridColumn* AColumn);
  static QString SummaryFormat(const TAppGridColumn* AColumn);
  // The column created n-th (from 0), or none.
  static TAppGridColumn* OriginalColumn(const TAppGridView* AView, int N);
  // The current index of that column, or n itself when there is none.
  static int OriginalColumnIndex(const TAppGridView* AView, int N);
  static int FocusedRecordIndex(const TAppGridView* AView);
  static std::vector<int> SelectedRecordIndexes(const TAppGridView* AView);
};
