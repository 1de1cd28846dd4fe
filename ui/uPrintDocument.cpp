/*
 * Builds and checks the printable document value. A section takes pairs, then columns, then rows
 * and totals, and each add checks its rule before changing anything. The document can report its
 * first problem or render itself as plain text. The free functions format money and dates for
 * print.
 */
#include "ui/uPrintDocument.h"

#include "common/uAmountText.h"
#include "common/uFormat.h"

TPrintSection TPrintSection::Make(const QString& ATitle) {
  TPrintSection section;
  section.Title = ATitle;
  return section;
}

void TPrintSection::AddPair(const QString& ACaption, const QString& AValue) { Pairs.push_back({ACaption, AValue}); }

void TPrintSection::AddColumn(const QString& ACaption, double AWidth, TPrintAlign AAlign) {
  // Writing !(AWidth > 0) also rejects NaN, which AWidth <= 0 would let through.
  if (!(AWidth > 0))
    throw EPrintDocumentError(Format(QStringLiteral("Kolumna \"%s\" musi mieć dodatnią szerokość."), ACaption));
  // Adding columns after rows would leave the earlier rows with the wrong cell count.
  if (!Rows.isEmpty() || !Totals.isEmpty())
    throw EPrintDocumentError(QStringLiteral("Kolumny dodaje się przed wierszami tabeli."));
  Columns.push_back({ACaption, AWidth, AAlign});
}

void TPrintSection::AddRow(const QStringList& ACells, bool ABold) {
  // For example, a table with 3 columns rejects a 2-cell row with a message naming 2 and 3, and
  // the section is left unchanged.
  if (ACells.size() != Columns.size())
    throw EPrintDocumentError(Format(QStringLiteral("Wiersz tabeli \"%s\" ma %d komórek, a tabela %d kolumn."), Title,
                                     ACells.size(), Columns.size()));
  Rows.push_back({ACells, ABold});
}

void TPrintSection::AddTotal(const QStringList& ACells) {
  if (ACells.size() != Columns.size())
    throw EPrintDocumentError(Format(QStringLiteral("Podsumowanie tabeli \"%s\" ma %d komórek, a tabela %d kolumn."),
                                     Title, ACells.size(), Columns.size()));
  // Totals are always stored as bold rows.
  Totals.push_back({ACells, true});
}

TPrintDocument TPrintDocument::Make(const QString& ATitle, const QString& ASubtitle, bool ALandscape) {
  TPrintDocument document;
  document.Title = ATitle;
  document.Subtitle = ASubtitle;
  document.Landscape = ALandscape;
  return document;
}

void TPrintDocument::AddSection(const TPrintSection& ASection) { Sections.push_back(ASection); }

// The cell-count check is repeated here because Rows and Totals are public and can be filled
// without AddRow. A title made only of spaces counts as no title.
QString TPrintDocument::Validate() const {
  if (Title.trimmed().isEmpty())
    return QStringLiteral("Wydruk nie ma tytułu.");
  if (Sections.isEmpty())
    return Format(QStringLiteral("Wydruk \"%s\" nie ma treści."), Title);
  for (const TPrintSection& section : Sections) {
    // Returns true at the first row whose cell count differs from the column count. A section with
    // no columns and no rows passes.
    const auto bad = [&section](const QVector<TPrintRow>& ARows) {
      for (const TPrintRow& row : ARows)
        if (row.Cells.size() != section.Columns.size())
          return true;
      return false;
    };
    if (bad(section.Rows) || bad(section.Totals))
      return Format(QStringLiteral("Tabela \"%s\" ma wiersz z niepoprawną liczbą komórek."), section.Title);
  }
  return {};
}

QString TPrintDocument::Text() const {
  static const QString Eol = QStringLiteral("\r\n");
  static const QString Bar = QStringLiteral(" | ");
  // The title and subtitle lines are always written, so an empty subtitle gives a blank line.
  QString text = Title + Eol + Subtitle + Eol;
  for (const TPrintSection& section : Sections) {
    text += section.Title + Eol;
    for (const TPrintPair& pair : section.Pairs)
      text += pair.Caption + QStringLiteral(": ") + pair.Value + Eol;
    // The caption line is written only for sections that have columns; rows and totals follow,
    // joined by " | ".
    if (section.HasTable()) {
      QStringList captions;
      for (const TPrintColumn& column : section.Columns)
        captions << column.Caption;
      text += captions.join(Bar) + Eol;
    }
    for (const TPrintRow& row : section.Rows)
      text += row.Cells.join(Bar) + Eol;
    for (const TPrintRow& row : section.Totals)
      text += row.Cells.join(Bar) + Eol;
    if (!section.Notes.isEmpty())
      text += section.Notes + Eol;
  }
  return text;
}

// Rounds half away from zero to two decimals in the format of PolishAmountFormat(2, 2).
QString PrintMoneyText(Currency AValue) { return AmountText(AValue, PolishAmountFormat(2, 2), rndHalfAwayFromZero); }

QString PrintDateText(const QDate& ADate) {
  // A default-constructed QDate is invalid and gives an empty text.
  return ADate.isValid() ? ADate.toString(QStringLiteral("yyyy.MM.dd")) : QString();
}

QString PrintDateText(const QDateTime& ADateTime) {
  // Prints only the date part of a date-time.
  return ADateTime.isValid() ? PrintDateText(ADateTime.date()) : QString();
}

QString PrintDateTimeText(const QDateTime& ADateTime) {
  return ADateTime.isValid() ? ADateTime.toString(QStringLiteral("yyyy.MM.dd HH:mm")) : QString();
}
