/*
 * Builds a one-section print document for a single WMS task. It has label/value pairs describing
 * the task, a table with one row per line to be done, and a footer with the printed row count and
 * two dotted signature lines. Receipt tasks get a narrower table: no from/to location columns, a
 * name column widened from 28 to 36, and different party and quantity headers.
 */
#include "wms_ui/uWmsTaskPrints.h"

#include "firms/uCompany.h"
#include "wms/uWms.h"
#include "wms_tasks/uWmsTask.h"
#include "wms_ui/uWmsUi.h"

#include <QLocale>

namespace {

const QString SignatureDots = QStringLiteral("................................");

// Zero and negative quantities give an empty cell rather than "0". For example, a line with Done =
// 0 prints a blank under "Wykonano"/"Przyjęto".
QString QuantityCell(Currency AValue) { return AValue > Currency() ? WmsQuantityText(AValue) : QString(); }

} // namespace

TPrintDocument TWmsTaskPrints::TaskSheet(const TCompany& ACompany, const TWmsTask& ATask, bool ABlind) {
  const QString firm = WmsFirmLine(ACompany);
  const QString kind = WmsTaskKindText(ATask.Kind);
  const bool receipt = ATask.Kind == wtkReceipt;
  TPrintDocument document =
      TPrintDocument::Make(QStringLiteral("%1 %2").arg(kind, WmsTaskNumber(ATask)), firm, true);
  TPrintSection section = TPrintSection::Make(QStringLiteral("Zadanie magazynowe WMS - ") + QLocale().toLower(kind));

  section.AddPair(QStringLiteral("Firma"), firm);
  section.AddPair(QStringLiteral("Zadanie"), WmsTaskNumber(ATask));
  section.AddPair(QStringLiteral("Magazyn"), ATask.WarehouseName);
  section.AddPair(QStringLiteral("Data"), PrintDateTimeText(ATask.Date));
  if (ATask.DueDate.isValid()) section.AddPair(QStringLiteral("Termin"), PrintDateText(ATask.DueDate));
  if (!ATask.SourceNumber.isEmpty()) section.AddPair(WmsTaskSourceText(ATask.Source), ATask.SourceNumber);
  if (!ATask.Party.Name.isEmpty())
    section.AddPair(receipt ? QStringLiteral("Dostawca") : QStringLiteral("Kontrahent"), ATask.Party.Caption());
  if (!ATask.DeliveryNumber.isEmpty()) section.AddPair(QStringLiteral("Dokument dostawcy"), ATask.DeliveryNumber);
  if (!ATask.AssignedUser.isEmpty()) section.AddPair(QStringLiteral("Wykonuje"), ATask.AssignedUser);
  section.AddPair(QStringLiteral("Priorytet"), WmsTaskPriorityText(ATask.Priority));

  section.AddColumn(QStringLiteral("Lp."), 4, paRight);
  if (!receipt) {
    section.AddColumn(QStringLiteral("Z lokalizacji"), 11, paLeft);
    section.AddColumn(QStringLiteral("Do lokalizacji"), 11, paLeft);
  }
  section.AddColumn(QStringLiteral("Kod"), 12, paLeft);
  section.AddColumn(QStringLiteral("Nazwa"), receipt ? 36 : 28, paLeft);
  section.AddColumn(QStringLiteral("Partia"), 12, paLeft);
  section.AddColumn(QStringLiteral("J.m."), 6, paLeft);
  section.AddColumn(receipt ? QStringLiteral("Oczekiwano") : QStringLiteral("Ilość"), 9, paRight);
  section.AddColumn(receipt ? QStringLiteral("Przyjęto") : QStringLiteral("Wykonano"), 9, paRight);
  section.AddColumn(QStringLiteral("Uwagi"), 14, paLeft);

  // Counts only the rows actually emitted, so "Lp." stays contiguous when short lines are skipped.
  // For example, lines A, skipped B and C print as 1 and 2, and the footer reads "Pozycji: 2".
  int printed = 0;
  for (const TWmsTaskLine& line : ATask.Lines) {
    // a quantity the pick allocation found no location for is nothing to take
    if (!receipt && line.State == wlsShort && line.FromLocationId == 0) continue;
    QStringList cells{QString::number(++printed)};
    // The cells must follow the column order added above: 8 cells for a receipt, 10 for the other
    // kinds.
    if (!receipt) cells << line.FromCode << line.ToCode;
    // In blind mode the planned column is still printed but its cells stay empty; the done
    // quantity is printed either way.
    cells << line.ProductCode << line.ProductName << BatchText(line.Batch, NormalizeExpiry(line.Expiry))
          << line.BaseUnit << (ABlind ? QString() : QuantityCell(line.Planned)) << QuantityCell(line.Done)
          << (line.State == wlsShort ? QStringLiteral("brak") : line.Note);
    section.AddRow(cells);
  }
  // Both signature blanks use argument %2, so they get the same dotted line.
  section.Notes = QStringLiteral("Pozycji: %1.   Wykonał: %2   Sprawdził: %2").arg(printed).arg(SignatureDots);
  document.AddSection(section);
  return document;
}
