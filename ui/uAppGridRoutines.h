#pragma once
// The routines by which the windows fill their lists: a view gets the program's list behaviour, typed
// columns, and cells read and written by record index and column creation position (0 for the first
// column made, wherever the user has moved it). By convention the first column is a hidden integer "Id"
// holding the record's key.
#include "ui/uAppGridView.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <functional>

// Read-only list, columns sharing the width, whole-row selection kept when the list loses the focus,
// incremental search, "<Brak danych>" for no rows; then grouping, moving and sums of every list.
void SetupGridView(TAppGridView* AView);
// AWidth in design pixels, applied when above 0. Numbers get right-aligned text, header and sums.
TAppGridColumn* AddGridColumn(TAppGridView* AView, const QString& ACaption, TAppGridValueType AType, int AWidth,
                              bool AHidden = false);
// A currency editor with the display format (",0.####" quantities, ",0.00" values, ",0.00##" prices).
void SetGridColumnFormat(TAppGridColumn* AColumn, const QString& AFormat);
TAppGridColumn* AddGridDateColumn(TAppGridView* AView, const QString& ACaption, int AWidth);
TAppGridColumn* AddGridDateTimeColumn(TAppGridView* AView, const QString& ACaption, int AWidth);
// "Rodzaj" of the given width and "Opis" with wrapped text; rows as high as their text.
void AddRemarkColumns(TAppGridView* AView, int AFirstWidth);
void SetGridRowCount(TAppGridView* AView, int ACount);
int GridRowCount(const TAppGridView* AView);
void SetGridValue(TAppGridView* AView, int ARow, int AColumn, const QVariant& AValue);
// An invalid (zero) date leaves the cell empty.
void SetGridDate(TAppGridView* AView, int ARow, int AColumn, const QDateTime& AValue);
void SetGridDate(TAppGridView* AView, int ARow, int AColumn, const QDate& AValue);
QVariant GridValue(const TAppGridView* AView, int ARow, int AColumn);
// Kind i into position 0 (empty when there are fewer kinds), text i into position 1.
void FillRemarkRows(TAppGridView* AView, const QStringList& AKinds, const QStringList& ATexts);
// Record index of the focused data row; -1 for none or a group row.
int FocusedGridRow(const TAppGridView* AView);
// The focused data row's cell as an integer; 0 for none, an empty cell or one that is no number.
qint64 FocusedGridKey(const TAppGridView* AView, int AColumn);
// Focuses the first record whose cell equals the key, alone selected; false (nothing changed) for none.
bool LocateGridKey(TAppGridView* AView, qint64 AKey, int AColumn);
// A left double click on a data row, or Enter without Shift, Ctrl or Alt, runs AOpen; either is consumed.
void OpenGridRowsWith(TAppGridView* AView, std::function<void()> AOpen);
