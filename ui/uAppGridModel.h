#pragma once
// The data of a grid: records of typed cells, addressed by record index (0-based, in the order they
// were made; sorting, grouping and filtering never change it) and by column creation position (0 for
// the first column added, whatever order the user has dragged the columns into). TAppGridData is the
// flat model of the records: one row a record, one column a grid column in creation order.
//
// Changes between BeginUpdate and EndUpdate are announced once, as a reset, at the outermost EndUpdate.
#include "common/uCurrency.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <vector>

class TAppGridData;
class TAppGridView;

// The value types of grid columns.
enum TAppGridValueType {
  gvString, gvInteger, gvSmallint, gvWord, gvLargeInt, gvCurrency, gvFloat, gvSingle, gvFmtBcd, gvDateTime,
  gvBoolean
};

// The kinds of values the types hold: text, whole numbers, money and quantities (Currency), floating
// numbers, date-times and flags.
enum TAppGridValueKind { gkText, gkInteger, gkMoney, gkFloat, gkDateTime, gkBoolean };
TAppGridValueKind AppGridValueKind(TAppGridValueType AType);

// How a column shows and edits its cells.
enum TAppGridEditorKind { geText, geCurrency, geDate, geDateTime, geMemo, geCheckBox };

enum TAppGridRowKind { rkData, rkGroup, rkGroupFooter };

// Item roles of the grid models.
enum TAppGridRole {
  grRecord = Qt::UserRole + 1,  // record index of a data row; -1 for other rows
  grId,                         // the row's key: the cell at creation position 0 as an integer; 0 for none
  grValue,                      // the cell's stored value
  grRowKind,                    // TAppGridRowKind
  grGroupLevel,                 // grouping level of a group row or group footer
};

class TAppGridColumn : public QObject {
  Q_OBJECT
public:
  TAppGridData* Data() const { return FData; }
  TAppGridView* View() const;
  // Given when the column is made; grows with every column of its view.
  int Id() const { return FId; }
  // The creation position: the place among the view's columns ordered by Id.
  int Position() const { return FPosition; }

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);
  TAppGridValueType ValueType() const { return FValueType; }
  void SetValueType(TAppGridValueType AType);
  TAppGridValueKind ValueKind() const { return AppGridValueKind(FValueType); }
  // Design pixels; 0: the default width.
  int Width() const { return FWidth; }
  void SetWidth(int AWidth);
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int AWidth);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);
  // Offered in the column customisation.
  bool VisibleForCustomization() const { return FVisibleForCustomization; }
  void SetVisibleForCustomization(bool AVisible);

  TAppGridEditorKind Editor() const { return FEditor; }
  void SetEditor(TAppGridEditorKind AEditor);
  // The currency editor's display format (see TAppNumberFormat).
  QString DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString& AFormat);
  // Right-aligned text, header, footer and group summary.
  bool RightAligned() const { return FRightAligned; }
  void SetRightAligned(bool ARight);
  QString HeaderHint() const { return FHeaderHint; }
  void SetHeaderHint(const QString& AHint);

  bool AllowGrouping() const { return FAllowGrouping; }
  void SetAllowGrouping(bool AAllow) { FAllowGrouping = AAllow; }
  bool AllowMoving() const { return FAllowMoving; }
  void SetAllowMoving(bool AAllow) { FAllowMoving = AAllow; }
  // The user may change the width.
  bool AllowSizing() const { return FAllowSizing; }
  void SetAllowSizing(bool AAllow);
  // The automatic column width may change the width.
  bool AutoWidthSizable() const { return FAutoWidthSizable; }
  void SetAutoWidthSizable(bool AAllow);
  // Left out of the find filter.
  bool FindExcluded() const { return FFindExcluded; }
  void SetFindExcluded(bool AExcluded);

  bool IsNumeric() const;
  bool IsBoolean() const { return FValueType == gvBoolean || FEditor == geCheckBox; }
  QVariant Value(int ARecord) const;
  // The stored cell of a record below the record count, read without a variant: whole numbers, money
  // (its raw value) and flags as Whole, floating numbers as Float.
  bool IsEmpty(int ARecord) const { return FEmpty[ARecord]; }
  qint64 Whole(int ARecord) const { return FWhole[ARecord]; }
  double Float(int ARecord) const { return FFloat[ARecord]; }
  const QString& Text(int ARecord) const { return FTexts[ARecord]; }
  const QDateTime& DateTime(int ARecord) const { return FDates[ARecord]; }
  // The text the cell shows (empty for check boxes).
  QString DisplayText(int ARecord) const;
  QString TextOf(const QVariant& AValue) const;
  // A value turned into the column's type; Null for an empty value or one that does not convert.
  QVariant Converted(const QVariant& AValue) const;

private:
  friend class TAppGridData;
  TAppGridColumn(TAppGridData* AData, int AId, int APosition);
  void NotifyChanged();
  template <class T>
  void Assign(T& AField, const T& AValue);
  void Resize(int ACount);
  void Store(int ARecord, const QVariant& AValue);

  TAppGridData* FData;
  int FId;
  int FPosition;
  QString FCaption;
  TAppGridValueType FValueType = gvString;
  int FWidth = 0;
  int FMinWidth = 0;
  bool FVisible = true;
  bool FVisibleForCustomization = true;
  TAppGridEditorKind FEditor = geText;
  QString FDisplayFormat;
  bool FRightAligned = false;
  QString FHeaderHint;
  bool FAllowGrouping = true;
  bool FAllowMoving = true;
  bool FAllowSizing = true;
  bool FAutoWidthSizable = true;
  bool FFindExcluded = false;
  // The cells, kept by the kind of the column's type (only that kind's vector is in use).
  std::vector<bool> FEmpty;
  std::vector<qint64> FWhole;
  std::vector<double> FFloat;
  std::vector<QString> FTexts;
  std::vector<QDateTime> FDates;
};

class TAppGridData : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TAppGridData(QObject* AParent = nullptr);
  ~TAppGridData() override;

  TAppGridView* View() const { return FView; }
  void SetView(TAppGridView* AView) { FView = AView; }

  TAppGridColumn* AddColumn();
  void RemoveColumn(TAppGridColumn* AColumn);
  void ClearColumns();
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  // The column at a creation position; none outside the columns.
  TAppGridColumn* Column(int APosition) const;
  const std::vector<TAppGridColumn*>& Columns() const { return FColumns; }

  int RecordCount() const { return FRecordCount; }
  // Records beyond the count are dropped; new records are empty.
  void SetRecordCount(int ACount);
  // A record or position outside the data reads as Null and is not written.
  QVariant Value(int ARecord, int APosition) const;
  void SetValue(int ARecord, int APosition, const QVariant& AValue);
  // SetValue without a variant for bulk fills: the same cell as SetValue of that value, stored directly
  // when the column's type holds it (text, integer, money, date and time), else through SetValue.
  void SetText(int ARecord, int APosition, const QString& AText);
  void SetInteger(int ARecord, int APosition, qint64 AValue);
  void SetMoney(int ARecord, int APosition, Currency AValue);
  void SetDateTime(int ARecord, int APosition, const QDateTime& AValue);
  // The key of a record: the cell at creation position 0 as an integer; 0 when empty.
  qint64 RecordId(int ARecord) const;

  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

signals:
  // A column's settings changed (caption, type, format, visibility, ...).
  void ColumnChanged(TAppGridColumn* AColumn);

private:
  friend class TAppGridColumn;
  // Inside an update: the first change of records or columns starts the reset ended by EndUpdate.
  bool InReset();
  // The column of a cell written directly with a value of the given kind; none when the cell is outside
  // the data or the column holds another kind.
  TAppGridColumn* DirectColumn(int ARecord, int APosition, TAppGridValueKind AKind) const;
  void CellWritten(int ARecord, int APosition);

  TAppGridView* FView = nullptr;
  std::vector<TAppGridColumn*> FColumns;
  int FNextId = 0;
  int FRecordCount = 0;
  int FUpdateCount = 0;
  bool FResetting = false;
  bool FValuesChanged = false;
};

// Cell values that hold money or quantities (Currency); other numbers are held as qint64 or double.
bool AppGridIsCurrency(const QVariant& AValue);
Currency AppGridCurrency(const QVariant& AValue);
