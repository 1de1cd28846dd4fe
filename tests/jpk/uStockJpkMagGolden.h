/*
 * Builds, in memory, the data that the two committed JPK_MAG files are compared against, and finds
 * each file on disk by version. GoldenData is the entry point. It fills a header and the subject
 * from GoldenSubject, then creates documents through GoldenDocument, whose lines come from
 * GoldenLine. The PZ, WZ and RW documents are built once for both versions. Version 1 adds an MM
 * document and returns early. Version 2 renumbers the shared documents, adjusts some of their
 * fields, adds PW, MMWE and MMWY documents, and adds two stocktakings.
 */
#pragma once
// The data of the two committed JPK_MAG files: together every section, optional elements present and
// absent, and stocktakings with and without lines.
#include "jpk/uStockJpkMag.h"
#include "stock/uProductAmounts.h"
#include "tests/support/uTestFolders.h"

#include <QDir>

// The path is rooted at the VARENTA_SOURCE_DIR macro, so the files are read from the source tree.
// Only jmv1 maps to JPK_MAG_1.xml; any other version gets JPK_MAG_2.xml.
inline QString GoldenFile(TStockJpkMagVersion AVersion) {
  return QDir(QStringLiteral(VARENTA_SOURCE_DIR "/tests/jpk/golden"))
      .filePath(AVersion == jmv1 ? QStringLiteral("JPK_MAG_1.xml") : QStringLiteral("JPK_MAG_2.xml"));
}

// Amounts are written as Latin-1 dot-decimal text and parsed with half-away-from-zero rounding.
inline Currency GoldenAmount(const char* AText) {
  return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero);
}

// The value is taken as written, not computed, so the rounding in the file is fixed by the test
// data. For example, 2.5 × 12.3456 = 30.864 is given as "30.86".
inline TStockJpkMagLine GoldenLine(const char* ACode, const char* AName, const char* AUnit, const char* AQuantity,
                                   const char* APrice, const char* AValue) {
  return TStockJpkMagLine{QString::fromUtf8(ACode), QString::fromUtf8(AName), QString::fromUtf8(AUnit),
                          GoldenAmount(AQuantity), GoldenAmount(APrice), GoldenAmount(AValue)};
}

// A line of goods "T1" with its value to two decimals.
inline TStockJpkMagLine JpkMagLineOf(const char* AQuantity, const char* APrice) {
  const Currency Quantity = GoldenAmount(AQuantity);
  const Currency Price = GoldenAmount(APrice);
  // Unlike GoldenLine, the value is derived from quantity and price by MultiplyAmounts, so callers
  // pass only two amounts. Code, name and unit are fixed.
  return TStockJpkMagLine{QStringLiteral("T1"), QStringLiteral("Towar 1"), QStringLiteral("szt."), Quantity, Price,
                          MultiplyAmounts(Quantity, Price, 2)};
}

// The lines are appended in list order. Party, invoice, KSeF number and places keep their defaults
// unless the caller sets them afterwards, which is how documents without those optional elements
// are made.
inline TStockJpkMagDocument GoldenDocument(TStockJpkMagSection ASection, int32_t AId, const char* ANumber,
                                           const QDate& ADate, std::initializer_list<TStockJpkMagLine> ALines) {
  TStockJpkMagDocument D;
  D.Section = ASection;
  D.DocumentId = AId;
  D.Number = QString::fromUtf8(ANumber);
  D.Date = ADate;
  for (const TStockJpkMagLine& Line : ALines) D.Lines.append(Line);
  return D;
}

// The full name holds double quotes and Polish letters. The flat number is filled, so the optional
// address parts are present.
inline TStockJpkMagSubject GoldenSubject() {
  TStockJpkMagSubject S;
  S.Nip = QStringLiteral("1234563218");
  S.FullName = QString::fromUtf8("Hurtownia \"Żuraw\" Spółka z o.o.");
  S.Regon = QStringLiteral("123456785");
  S.TaxOfficeCode = QStringLiteral("1471");
  S.CountryCode = QStringLiteral("PL");
  S.Province = QString::fromUtf8("mazowieckie");
  S.District = QStringLiteral("Warszawa");
  S.Commune = QStringLiteral("Warszawa");
  S.Street = QString::fromUtf8("Długa");
  S.HouseNumber = QStringLiteral("5");
  S.FlatNumber = QStringLiteral("3");
  S.City = QStringLiteral("Warszawa");
  S.PostCode = QStringLiteral("00-950");
  return S;
}

// The period is January 2026 for version 1 and January 2027 for version 2. This puts each file on
// its own side of the 2027-01-01 switch that JpkMagVersionForDate uses.
inline TStockJpkMagData GoldenData(TStockJpkMagVersion AVersion) {
  TStockJpkMagData Data;
  Data.Version = AVersion;
  const int Year = AVersion == jmv1 ? 2026 : 2027;
  Data.CreatedAt = QDateTime(QDate(Year, 2, 3), QTime(14, 5, 9));
  Data.DateFrom = QDate(Year, 1, 1);
  Data.DateTo = QDate(Year, 1, 31);
  Data.Subject = GoldenSubject();
  // The warehouse name contains <, > and &, which must be escaped in XML text.
  Data.Warehouse = QStringLiteral("MAG1 - Magazyn <A> & B");
  Data.WarehouseCode = QStringLiteral("MAG1");
  Data.Method = jmmQuantityValue;
  const QDate Day(Year, 1, 12);

  // The first PZ has a line with a four-decimal price and a second line with an empty code. Only
  // this PZ gets a party and an invoice.
  TStockJpkMagDocument Pz = GoldenDocument(jmsPZ, 1, "PZ 1/2026", Day,
                                           {GoldenLine("T1", "Towar pierwszy", "szt.", "2.5", "12.3456", "30.86"),
                                            GoldenLine("", "Towar bez kodu", "kg", "3", "4", "12.00")});
  Pz.Party = QStringLiteral("Kowalski & Syn <sp.j.> (NIP 5260250274)");
  Pz.InvoiceNumber = QStringLiteral("FZ 7/01/2026");
  // The invoice date is two days before the document date.
  Pz.InvoiceDate = Day.addDays(-2);
  // This PZ has no party and no invoice, so the optional elements of its section are absent.
  TStockJpkMagDocument PzBare = GoldenDocument(jmsPZ, 2, "PZ 2/2026", Day.addDays(1),
                                               {GoldenLine("T2", "Towar drugi", "szt.", "1", "10", "10.00")});
  TStockJpkMagDocument Wz = GoldenDocument(jmsWZ, 3, "WZ 1/2026", Day.addDays(2),
                                           {GoldenLine("T1", "Towar pierwszy", "szt.", "1", "20", "20.00")});
  Wz.Party = QStringLiteral("Klient 'Detal'");
  Wz.InvoiceNumber = QStringLiteral("FV 1/2026");
  Wz.InvoiceDate = Day.addDays(2);
  TStockJpkMagDocument Rw = GoldenDocument(jmsRW, 4, "RW 1/2026", Day.addDays(3),
                                           {GoldenLine("T2", "Towar drugi", "szt.", "0.125", "10", "1.25")});
  Rw.ToPlace = QStringLiteral("Zużycie własne");
  // The RW leaves from the reported warehouse in version 1. Version 2 clears this place again
  // further down.
  Rw.FromPlace = Data.Warehouse;

  if (AVersion == jmv1) {
    // The value is 2 × 12.3456 = 24.6912, written as 24.69.
    TStockJpkMagDocument Mm = GoldenDocument(jmsMM, 5, "MM 1/2026", Day.addDays(4),
                                             {GoldenLine("T1", "Towar pierwszy", "szt.", "2", "12.3456", "24.69")});
    Mm.FromPlace = Data.Warehouse;
    Mm.ToPlace = QStringLiteral("MAG2 - Magazyn drugi");
    // The MM section exists only in version 1, so that branch returns here. Everything below
    // applies to version 2 only.
    Data.Documents = {Pz, PzBare, Wz, Rw, Mm};
    return Data;
  }

  // The shared documents were numbered for 2026 and are renumbered to match the 2027 period. Only
  // the version 2 PZ gets a KSeF number.
  Pz.Number = QStringLiteral("PZ 1/2027");
  Pz.KsefNumber = QStringLiteral("5260250274-20270110-0A1B2C-3D4E5F-AB");
  PzBare.Number = QStringLiteral("PZ 2/2027");
  Wz.Number = QStringLiteral("WZ 1/2027");
  Rw.Number = QStringLiteral("RW 1/2027");
  // In version 2 the RW keeps only its destination place.
  Rw.FromPlace.clear();
  // The document number is free text. The section comes from jmsPW, not from the "KPL" prefix.
  TStockJpkMagDocument Pw = GoldenDocument(jmsPW, 6, "KPL 1/2027", Day,
                                           {GoldenLine("Z1", "Zestaw", "kpl.", "1", "50", "50.00")});
  // Version 2 splits a transfer into an MMWE receipt into this warehouse and an MMWY issue out of
  // it, with the from and to places swapped between the two.
  TStockJpkMagDocument In = GoldenDocument(jmsMMWE, 7, "MM 1/2027", Day.addDays(4),
                                           {GoldenLine("T1", "Towar pierwszy", "szt.", "2", "12", "24.00")});
  In.FromPlace = QStringLiteral("MAG2 - Magazyn drugi");
  In.ToPlace = Data.Warehouse;
  TStockJpkMagDocument Out = GoldenDocument(jmsMMWY, 8, "MM 2/2027", Day.addDays(5),
                                            {GoldenLine("T1", "Towar pierwszy", "szt.", "1", "12", "12.00")});
  Out.FromPlace = Data.Warehouse;
  Out.ToPlace = QStringLiteral("MAG2 - Magazyn drugi");
  Data.Documents = {Pz, PzBare, Pw, Wz, Rw, In, Out};

  // A closed stocktaking with start and end times on the same day. One line refers to a catalogue
  // product. The other has product id 0 and no code or unit.
  TStockJpkMagCount Counted;
  Counted.Id = 1;
  Counted.Number = QStringLiteral("INW 1/2027");
  Counted.Date = Day.addDays(10);
  Counted.CountStart = QDateTime(Counted.Date, QTime(8, 0));
  Counted.CountEnd = QDateTime(Counted.Date, QTime(15, 30));
  Counted.Closed = true;
  Counted.Lines = {TStockJpkMagCountLine{1, QStringLiteral("T1"), QStringLiteral("Towar pierwszy"), QStringLiteral("szt."),
                                         GoldenAmount("4.5"), GoldenAmount("12.3456")},
                   TStockJpkMagCountLine{0, QString(), QStringLiteral("Spoza kartoteki"), QString(), GoldenAmount("1"),
                                         GoldenAmount("2")}};
  // The copy keeps the date, times and closed flag but gets its own id and number. Its lines are
  // cleared, so it is a stocktaking without goods.
  TStockJpkMagCount Empty = Counted;
  Empty.Id = 2;
  Empty.Number = QStringLiteral("INW 2/2027");
  Empty.Lines.clear();
  Data.Inventories = {Counted, Empty};
  return Data;
}
