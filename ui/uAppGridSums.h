#pragma once
// Summary items of a grid view: the footer list (one line under the grid) and the default group list
// (group footers or group rows). An item is linked to a column and shown in its place; Tag tells whose
// it is (the automatic sums carry their own tag, see TAppGridGrouping). Changes made between
// BeginUpdate and EndUpdate are announced once.
#include "ui/uAppGridModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <vector>

enum TAppGridSummaryKind { skSum, skCount };
enum TAppGridSummaryPosition { spGroupRow, spGroupFooter };

struct TAppGridSummaryItem {
  QPointer<TAppGridColumn> Column;
  TAppGridSummaryKind Kind = skSum;
  // Only for group items: in the group row's text or under the column in the group footer.
  TAppGridSummaryPosition Position = spGroupFooter;
  QString Format;
  int Tag = 0;
};

class TAppGridSummary;

class TAppGridSummaryItems {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const TAppGridSummaryItem& Item(int AIndex) const { return FItems[AIndex]; }
  int Add(const TAppGridSummaryItem& AItem);
  void Delete(int AIndex);
  void SetFormat(int AIndex, const QString& AFormat);
  // The first item from AFrom on linked to the column; -1 when there is none.
  int IndexOfColumn(const TAppGridColumn* AColumn, int AFrom = 0) const;
  // Items whose column is gone are dropped.
  void Prune();

private:
  friend class TAppGridSummary;
  explicit TAppGridSummaryItems(TAppGridSummary* AOwner) : FOwner(AOwner) {}
  TAppGridSummary* FOwner;
  std::vector<TAppGridSummaryItem> FItems;
};

class TAppGridSummary : public QObject {
  Q_OBJECT
public:
  explicit TAppGridSummary(QObject* AParent = nullptr);
  TAppGridSummaryItems& FooterItems() { return FFooter; }
  const TAppGridSummaryItems& FooterItems() const { return FFooter; }
  TAppGridSummaryItems& GroupItems() { return FGroup; }
  const TAppGridSummaryItems& GroupItems() const { return FGroup; }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // How many times Changed was sent (a recalculation of the totals follows each).
  int ChangeCount() const { return FChangeCount; }

signals:
  void Changed();

private:
  friend class TAppGridSummaryItems;
  void Modified();

  TAppGridSummaryItems FFooter{this};
  TAppGridSummaryItems FGroup{this};
  int FUpdateCount = 0;
  bool FPending = false;
  int FChangeCount = 0;
};

// The running total of one summary item over the values of its column.
class TAppGridSumValue {
public:
  // The column's cell of a record below the record count.
  void Add(const TAppGridColumn* AColumn, int ARecord);
  void Add(const TAppGridSumValue& AOther);
  // A Currency, qint64 or double sum, or the count; Null for a sum without values.
  QVariant Result(TAppGridSummaryKind AKind) const;

private:
  enum TKind { kNone, kRaw, kInteger, kFloat };
  TKind FKind = kNone;
  TInt128 FWhole = 0;  // Currency raw values or integers
  double FFloat = 0;
  qint64 FCount = 0;
};

// The text of an item's value: in the item's format, else as the column shows its cells.
QString AppGridSummaryText(const TAppGridSummaryItem& AItem, const QVariant& AValue);
