#pragma once
// The printable document: a plain value that builders fill and the report renderer draws. Sections
// hold caption/value pairs, an optional rectangular table (columns, rows, bold totals) and a note.
#include "common/uCurrency.h"
#include "common/uException.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

VARENTA_DECLARE_EXCEPTION(EPrintDocumentError, Exception);

enum TPrintAlign { paLeft, paCenter, paRight };

struct TPrintColumn {
  QString Caption;
  double Width = 1; // relative weight, > 0
  TPrintAlign Align = paLeft;
};

struct TPrintRow {
  QStringList Cells;
  bool Bold = false;
};

struct TPrintPair {
  QString Caption;
  QString Value;
};

struct TPrintSection {
  QString Title;
  QVector<TPrintPair> Pairs;
  QVector<TPrintColumn> Columns;
  QVector<TPrintRow> Rows;
  QVector<TPrintRow> Totals;
  QString Notes;

  static TPrintSection Make(const QString& ATitle);
  void AddPair(const QString& ACaption, const QString& AValue);
  // Columns come before the first row or total; the width must be above 0.
  void AddColumn(const QString& ACaption, double AWidth, TPrintAlign AAlign);
  // A row or total has exactly one cell per column; on a failure the section stays unchanged.
  void AddRow(const QStringList& ACells, bool ABold = false);
  void AddTotal(const QStringList& ACells);
  bool HasTable() const { return !Columns.isEmpty(); }
};

struct TPrintDocument {
  QString Title;
  QString Subtitle;
  bool Landscape = false;
  QString Footer;
  QVector<TPrintSection> Sections;

  static TPrintDocument Make(const QString& ATitle, const QString& ASubtitle, bool ALandscape);
  void AddSection(const TPrintSection& ASection);
  // The first problem that stops printing, empty when there is none.
  QString Validate() const;
  // Plain text, every line ending with CR LF; does not validate.
  QString Text() const;
};

// "1 000 000,00": two decimals rounded half away from zero, a space between thousands.
QString PrintMoneyText(Currency AValue);
// "2026.11.27"; an invalid date (no date) gives an empty text.
QString PrintDateText(const QDate& ADate);
QString PrintDateText(const QDateTime& ADateTime);
// "2026.11.27 15:13"; an invalid value gives an empty text.
QString PrintDateTimeText(const QDateTime& ADateTime);
