/*
 * Builds the two printouts of a location count from a sheet already held in memory. Both open with
 * the same Header pairs, then declare their columns and add one row per line. Sheet adds a WMS
 * stock column only when asked and the sheet shows the book, and it keeps rows for locations that
 * have no lines. Differences lists only lines with a nonzero difference and counts surpluses and
 * shortages for its notes.
 */
#include "wms_ui/uWmsCountPrints.h"

#include "common/uFormat.h"
#include "wms/uWms.h"
#include "wms_tasks/uWmsCount.h"
#include "wms_ui/uWmsReports.h"
#include "wms_ui/uWmsUi.h"

namespace {

// The dotted line of 32 characters leaves room for the handwritten signatures at the foot of the
// sheet.
const QString SignatureDots = QString(32, u'.');

QString NumberText(const TWmsCountSheet& ASheet) { return CountSheetNumber(ASheet); }

} // namespace

QString TWmsCountPrints::CompanyText(const TCompany& ACompany) { return WmsFirmLine(ACompany); }

// The expiry is normalized before printing, so both printouts show the same date the grids show.
QString TWmsCountPrints::ExpiryText(const QDate& ADate) { return PrintDateText(NormalizeExpiry(ADate)); }

// Both prints start with the same pairs. The description pair appears only when the description is
// not empty.
void TWmsCountPrints::Header(TPrintSection& ASection, const TCompany& ACompany, const TWmsCountSheet& ASheet) {
  ASection.AddPair(QStringLiteral("Firma"), CompanyText(ACompany));
  ASection.AddPair(QStringLiteral("Spis"), NumberText(ASheet) + QStringLiteral(" (") + CountSheetStatusText(ASheet) + u')');
  ASection.AddPair(QStringLiteral("Dzień spisu"), PrintDateText(ASheet.Date));
  ASection.AddPair(QStringLiteral("Magazyn"), ASheet.WarehouseName);
  ASection.AddPair(QStringLiteral("Zakres"), ASheet.Scope);
  if (!ASheet.Description.isEmpty()) ASection.AddPair(QStringLiteral("Opis"), ASheet.Description);
}

TPrintDocument TWmsCountPrints::Sheet(const TCompany& ACompany, const TWmsCountSheet& ASheet, bool AShowStock) {
  // The stock column needs both the caller's request and CountSheetShowsBook, so either condition
  // alone hides the stock.
  const bool stock = AShowStock && CountSheetShowsBook(ASheet);
  const QString title = QStringLiteral("Arkusz spisu lokalizacji");
  TPrintDocument document = TPrintDocument::Make(title + u' ' + NumberText(ASheet), CompanyText(ACompany), false);
  TPrintSection section = TPrintSection::Make(title);
  Header(section, ACompany, ASheet);

  section.AddColumn(QStringLiteral("Lokalizacja"), 12, paLeft);
  section.AddColumn(QStringLiteral("Kod"), 12, paLeft);
  section.AddColumn(QStringLiteral("Nazwa"), 30, paLeft);
  section.AddColumn(QStringLiteral("Partia"), 11, paLeft);
  section.AddColumn(QStringLiteral("Ważna do"), 10, paLeft);
  // The optional stock column sits before "Spisano", so every row must put its WMS cell at that
  // position exactly when stock is shown.
  if (stock) section.AddColumn(QStringLiteral("Stan WMS"), 9, paRight);
  section.AddColumn(QStringLiteral("Spisano"), 10, paRight);
  section.AddColumn(QStringLiteral("J.m."), 6, paLeft);

  for (const TWmsCountLocation& location : ASheet.Locations) {
    const TWmsCountLines lines = CountLinesOfLocation(ASheet.Lines, location.LocationId);
    // An empty location still gets a row so that it is counted on paper. With stock, the eight
    // cells show the no-goods note under Nazwa and 0 under Stan WMS; without stock, the seven
    // cells stay blank.
    if (lines.isEmpty()) {
      if (stock)
        section.AddRow({location.LocationCode, {}, QStringLiteral("(brak towaru w WMS)"), {}, {}, QStringLiteral("0"), {}, {}});
      else
        section.AddRow({location.LocationCode, {}, {}, {}, {}, {}, {}});
      continue;
    }
    for (const TWmsCountLine& line : lines) {
      QStringList cells{location.LocationCode, line.ProductCode, line.ProductName, line.Batch, ExpiryText(line.Expiry)};
      if (stock) cells << ReportQuantityText(line.WmsQuantity);
      // An uncounted line leaves "Spisano" blank for a handwritten quantity, while a counted line
      // prints its quantity.
      cells << (line.IsCounted ? ReportQuantityText(line.Counted) : QString()) << line.UnitName;
      section.AddRow(cells);
    }
  }
  // The notes give the number of locations and lines, then two line breaks and the two signature
  // fields.
  section.Notes = Format(QStringLiteral("Lokalizacji: %d, pozycji: %d. Lokalizację policzoną w całości oznacza się w "
                                        "programie jako spisaną (towar nieznaleziony - 0)."),
                         static_cast<int>(ASheet.Locations.size()), static_cast<int>(ASheet.Lines.size())) +
                  QStringLiteral("\r\n\r\nSpisał(a): ") + SignatureDots + QStringLiteral("    Sprawdził(a): ") +
                  SignatureDots;
  document.AddSection(section);
  return document;
}

TPrintDocument TWmsCountPrints::Differences(const TCompany& ACompany, const TWmsCountSheet& ASheet) {
  const QString title = QStringLiteral("Różnice spisu lokalizacji");
  TPrintDocument document = TPrintDocument::Make(title + u' ' + NumberText(ASheet), CompanyText(ACompany), false);
  TPrintSection section = TPrintSection::Make(title);
  Header(section, ACompany, ASheet);
  // The closing mode is printed only for a closed sheet, and the inventory number only when the
  // close produced one.
  if (ASheet.Closed) section.AddPair(QStringLiteral("Zamknięcie"), CountModeText(ASheet.Mode));
  if (!ASheet.InventoryNumber.isEmpty())
    section.AddPair(QStringLiteral("Inwentaryzacja"), ASheet.InventoryNumber + QStringLiteral(" (PW / RW z różnic)"));

  section.AddColumn(QStringLiteral("Lokalizacja"), 12, paLeft);
  section.AddColumn(QStringLiteral("Kod"), 12, paLeft);
  section.AddColumn(QStringLiteral("Nazwa"), 30, paLeft);
  section.AddColumn(QStringLiteral("Partia"), 12, paLeft);
  section.AddColumn(QStringLiteral("Stan WMS"), 9, paRight);
  section.AddColumn(QStringLiteral("Spisano"), 9, paRight);
  section.AddColumn(QStringLiteral("Różnica"), 9, paRight);
  section.AddColumn(QStringLiteral("J.m."), 6, paLeft);

  int surpluses = 0;
  int shortages = 0;
  for (const TWmsCountLine& line : ASheet.Lines) {
    const Currency difference = CountLineDifference(line);
    // Lines without a difference are skipped. A positive difference counts as a surplus and any
    // negative one as a shortage, and only the kept lines become rows.
    if (difference == Currency()) continue;
    (difference > Currency() ? surpluses : shortages)++;
    section.AddRow({line.LocationCode, line.ProductCode, line.ProductName,
                    BatchText(line.Batch, NormalizeExpiry(line.Expiry)), ReportQuantityText(line.WmsQuantity),
                    ReportQuantityText(line.Counted), ReportQuantityText(difference), line.UnitName});
  }
  // The note gives both counts, or says there are no differences when every line matched.
  section.Notes = surpluses + shortages > 0
                      ? Format(QStringLiteral("Nadwyżki: %d pozycji, niedobory: %d."), surpluses, shortages)
                      : QStringLiteral("Bez różnic w spisanych lokalizacjach.");
  document.AddSection(section);
  return document;
}
