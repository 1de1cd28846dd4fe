/*
 * Turns warehouse documents, stock counts and the firm's data into the records of a JPK_MAG file,
 * and checks that data. FromDocuments passes each document to one TDocumentSections object.
 * AddDocument picks sections and signs by document kind and version, and Add copies the matching
 * lines of the warehouse. AddReference and LookUpInvoice fill in the party and the invoice. Finish
 * warns about documents version (1) has no section for and groups the records by section.
 * PeriodCounts gives each count a state, FileCounts keeps those for INW, and SubjectOf,
 * CheckSubject, Check and JpkMagCleanText prepare and check the subject and the text.
 */
#include "jpk/uStockJpkMagBuilder.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Which lines of a document one section takes.
enum TLineFilter { lfAll, lfPositive, lfNegative, lfTransferOut, lfNotTransferOut };

// A line passes by the sign of its quantity or by whether it is the outgoing side of a transfer; a
// filter value outside the switch falls through to false.
bool PassesFilter(const TStockLine& ALine, TLineFilter AFilter) {
  switch (AFilter) {
  case lfAll: return true;
  case lfPositive: return ALine.Quantity.Sign() > 0;
  case lfNegative: return ALine.Quantity.Sign() < 0;
  case lfTransferOut: return ALine.Role == slrTransferOut;
  case lfNotTransferOut: return ALine.Role != slrTransferOut;
  }
  return false;
}

// Only negates for a negative ASign and never looks at the value's own sign: Signed(3, -1) gives
// -3, Signed(-3, -1) gives 3, and Signed(3, 1) keeps 3.
Currency Signed(Currency AValue, int ASign) { return ASign < 0 ? -AValue : AValue; }

// Lines of other warehouses never count, so a document whose lines are all elsewhere yields no
// record at all.
bool HasLinesIn(const TStockDocument& ADocument, int32_t AWarehouseId, TLineFilter AFilter) {
  return std::any_of(ADocument.Lines.begin(), ADocument.Lines.end(), [&](const TStockLine& Line) {
    return Line.WarehouseId == AWarehouseId && PassesFilter(Line, AFilter);
  });
}

// One run of FromDocuments: the per-section lists and the documents left out of structure (1).
class TDocumentSections {
public:
  // Keeps references to the invoice hook and the issue list, so both must outlive the object;
  // FromDocuments keeps it local to one call.
  TDocumentSections(int32_t AWarehouseId, TStockJpkMagVersion AVersion, const TStockJpkMagInvoiceFunc& AInvoices,
                    TStockJpkMagIssues& AIssues)
      : FWarehouseId(AWarehouseId), FVersion(AVersion), FInvoices(AInvoices), FIssues(AIssues) {}

  void AddDocument(const TStockDocument& ADocument);
  void Reserve(qsizetype ADocuments) { FRecords.reserve(ADocuments); }
  // Moves the records out of FRecords, so it belongs after the last AddDocument and should run
  // only once.
  TStockJpkMagDocuments Finish();

private:
  void Add(const TStockDocument& ADocument, const QString& ANumber, TStockJpkMagSection ASection, int ASign,
           TLineFilter AFilter);
  void AddReference(const TStockDocument& ADocument, TStockJpkMagDocument& AResult);
  void LookUpInvoice(TStockSource ASource, int32_t AInvoiceId, TStockJpkMagDocument& AResult);

  int32_t FWarehouseId;
  TStockJpkMagVersion FVersion;
  // Called once for each invoice lookup; it may be an empty function object, which AddReference
  // checks before calling.
  const TStockJpkMagInvoiceFunc& FInvoices;
  TStockJpkMagIssues& FIssues;
  TStockJpkMagDocuments FRecords; // in document order; Finish orders them by section
  // Receipt numbers that version (1) cannot hold; Finish reports them all in one warning.
  QStringList FLeftOutReceipts;
  // Assemblies and disassemblies whose incoming lines version (1) drops; their outgoing lines
  // still go to RW.
  QStringList FLeftOutAssemblies;
};

void TDocumentSections::AddDocument(const TStockDocument& ADocument) {
  // Skips documents with no line in the warehouse before the number is built.
  if (!HasLinesIn(ADocument, FWarehouseId, lfAll)) return;
  const QString Number = StockDocumentNumber(ADocument);
  // Version (1) has no PW, MMWE or MMWY section, so several kinds branch on it below.
  const bool First = FVersion == jmv1;
  switch (ADocument.Kind) {
  // Each Add call keeps only the lines that pass its filter, so one document may yield zero, one
  // or two records.
  case sdkPurchase: Add(ADocument, Number, jmsPZ, 1, lfAll); break;
  case sdkSale: Add(ADocument, Number, jmsWZ, -1, lfAll); break;
  case sdkReceipt:
    if (First)
      FLeftOutReceipts.append(Number);
    else
      Add(ADocument, Number, jmsPW, 1, lfAll);
    break;
  case sdkIssue: Add(ADocument, Number, jmsRW, -1, lfAll); break;
  // Positive lines go to PW in version (2) but only into a warning in version (1); negative lines
  // go to RW in both. An assembly with only negative lines therefore gives just an RW record.
  case sdkAssembly:
  case sdkDisassembly:
    if (!First)
      Add(ADocument, Number, jmsPW, 1, lfPositive);
    else if (HasLinesIn(ADocument, FWarehouseId, lfPositive))
      FLeftOutAssemblies.append(Number);
    Add(ADocument, Number, jmsRW, -1, lfNegative);
    break;
  // A transfer is split by line role: transfer-out lines are signed negative and the rest
  // positive. Version (1) puts both into MM, version (2) into MMWY and MMWE.
  case sdkTransfer:
    if (First) {
      Add(ADocument, Number, jmsMM, -1, lfTransferOut);
      Add(ADocument, Number, jmsMM, 1, lfNotTransferOut);
    } else {
      Add(ADocument, Number, jmsMMWE, 1, lfNotTransferOut);
      Add(ADocument, Number, jmsMMWY, -1, lfTransferOut);
    }
    break;
  }
}

// Quantity and value take the section's sign, but the unit price stays unsigned, so for a sale of
// 3 at 10 the line holds -3, 10 and -30 when the value is quantity times price.
void TDocumentSections::Add(const TStockDocument& ADocument, const QString& ANumber, TStockJpkMagSection ASection,
                            int ASign, TLineFilter AFilter) {
  TStockJpkMagDocument Result;
  Result.Lines.reserve(ADocument.Lines.size());
  for (const TStockLine& Line : ADocument.Lines) {
    if (Line.WarehouseId != FWarehouseId || !PassesFilter(Line, AFilter)) continue;
    Result.Lines.append(TStockJpkMagLine{Line.Code, Line.Name, StockLineUnitName(Line),
                                         Signed(StockLineUnitQuantity(Line), ASign), StockLineUnitPrice(Line),
                                         Signed(StockLineValue(Line), ASign)});
  }
  // An empty filter result adds nothing, so no section ever gets a record without lines.
  if (Result.Lines.isEmpty()) return;
  Result.Section = ASection;
  Result.DocumentId = ADocument.Id;
  Result.Kind = ADocument.Kind;
  Result.Number = ANumber;
  Result.Date = ADocument.Date;
  // Only purchase and sale records carry a party and an invoice reference.
  if (ASection == jmsPZ || ASection == jmsWZ) AddReference(ADocument, Result);
  // Transfers name both warehouses; RW uses the description as its destination, and in version (1)
  // also the source warehouse.
  if (ASection == jmsMM || ASection == jmsMMWE || ASection == jmsMMWY) {
    Result.FromPlace = ADocument.WarehouseName;
    Result.ToPlace = ADocument.TargetWarehouseName;
  } else if (ASection == jmsRW) {
    Result.ToPlace = ADocument.Description;
    if (FVersion == jmv1) Result.FromPlace = ADocument.WarehouseName;
  }
  FRecords.append(std::move(Result));
}

// The party and the invoice of a PZ or a WZ, by the document's source.
void TDocumentSections::AddReference(const TStockDocument& ADocument, TStockJpkMagDocument& AResult) {
  // The party comes first from the document; an invoice found later fills it only while it is
  // still blank.
  AResult.Party = ADocument.Party.Caption();
  // LookUp stays ssNone when there is nothing to look up, which also skips the hook call below.
  TStockSource LookUp = ssNone;
  int32_t LookUpId = 0;
  if (AResult.Section == jmsPZ) {
    switch (ADocument.Source) {
    case ssPurchaseInvoice:
      AResult.InvoiceNumber = ADocument.SourceNumber;
      LookUp = ssPurchaseInvoice;
      LookUpId = ADocument.SourceId;
      break;
    // A delivery uses the number of its linked purchase invoice, but looks it up only when an id
    // is set.
    case ssDelivery:
      AResult.InvoiceNumber = ADocument.PurchaseInvoiceNumber;
      if (ADocument.PurchaseInvoiceId != 0) {
        LookUp = ssPurchaseInvoice;
        LookUpId = ADocument.PurchaseInvoiceId;
      }
      break;
    case ssNone: AResult.InvoiceNumber = ADocument.SourceNumber; break; // the supplier's document number
    default: break;
    }
  } else if (ADocument.Source == ssSalesInvoice) {
    AResult.InvoiceNumber = ADocument.SourceNumber;
    LookUp = ssSalesInvoice;
    LookUpId = ADocument.SourceId;
  } else if (ADocument.InvoiceId != 0) {
    AResult.InvoiceNumber = ADocument.InvoiceNumber;
    LookUp = ssSalesInvoice;
    LookUpId = ADocument.InvoiceId;
  }
  if (LookUp != ssNone && FInvoices) LookUpInvoice(LookUp, LookUpId, AResult);
  // A blank party is only a warning, worded for the supplier on a PZ and for the recipient on a
  // WZ.
  if (AResult.Party.trimmed().isEmpty())
    AddJpkMagWarning(FIssues, Format(Text("%s: brak %s w dokumencie - w pliku „%s”."), AResult.Number,
                                     AResult.Section == jmsPZ ? QStringLiteral("dostawcy") : QStringLiteral("odbiorcy"),
                                     QStringLiteral("brak")));
}

// When the hook returns false, the record is left as it is. Otherwise a non-blank invoice number
// replaces the document's, and the invoice date is always taken.
void TDocumentSections::LookUpInvoice(TStockSource ASource, int32_t AInvoiceId, TStockJpkMagDocument& AResult) {
  TStockJpkMagInvoice Invoice;
  if (!FInvoices(ASource, AInvoiceId, Invoice)) return;
  if (!Invoice.Number.trimmed().isEmpty()) AResult.InvoiceNumber = Invoice.Number;
  AResult.InvoiceDate = Invoice.Date;
  const QString Ksef = Invoice.KsefNumber.trimmed();
  // Only version (2) carries the KSeF number; a non-empty value that fails IsKsefNumber is left
  // out, with a warning quoting the untrimmed text.
  if (FVersion == jmv2 && !Ksef.isEmpty()) {
    if (IsKsefNumber(Ksef))
      AResult.KsefNumber = Ksef;
    else
      AddJpkMagWarning(FIssues, Format(Text("%s: numer KSeF faktury „%s” niezgodny ze wzorem - pominięty w pliku."),
                                       AResult.Number, Invoice.KsefNumber));
  }
  const QString Party = Invoice.PartyName.trimmed();
  // The invoice's party name is used only when the document gave none.
  if (AResult.Party.trimmed().isEmpty() && !Party.isEmpty()) AResult.Party = Party;
}

TStockJpkMagDocuments TDocumentSections::Finish() {
  // Writes both left-out warnings before any records are grouped.
  const QString First = JpkMagVersionText(jmv1);
  if (!FLeftOutReceipts.isEmpty())
    AddJpkMagWarning(FIssues, Format(Text("Pominięto przyjęcia wewnętrzne PW (%d: %s) - struktura %s nie ma sekcji PW "
                                          "(jest w JPK_MAG (2) od %s)."),
                                     FLeftOutReceipts.size(), FLeftOutReceipts.join(QStringLiteral(", ")), First,
                                     TAppDateText::DateText(JpkMagSwitchDate())));
  if (!FLeftOutAssemblies.isEmpty())
    AddJpkMagWarning(FIssues, Format(Text("Pominięto przychody z kompletacji / dekompletacji (%d: %s) - struktura %s "
                                          "nie ma sekcji PW; rozchody składników są w sekcji RW."),
                                     FLeftOutAssemblies.size(), FLeftOutAssemblies.join(QStringLiteral(", ")), First));
  // Each section's records in document order, the sections in the version's order.
  TStockJpkMagDocuments Result;
  Result.reserve(FRecords.size());
  // The records of each section keep document order, and the sections follow JpkMagSections:
  // records PZ1, WZ1, PZ2 become PZ1, PZ2, WZ1 when PZ comes first. A record whose section is not
  // in the version's list is not copied.
  for (TStockJpkMagSection Section : JpkMagSections(FVersion))
    for (TStockJpkMagDocument& Record : FRecords)
      if (Record.Section == Section) Result.append(std::move(Record));
  return Result;
}

// ---- Subject ----

struct TFieldTest {
  // A reference to the subject's field; the tests live only as long as the FirstFieldProblem call
  // that gets them.
  const QString& Value;
  const char* Label;
  // Compared with the trimmed length in UTF-16 code units.
  int MaxLength;
  // Optional fields may be empty, but they must still keep within MaxLength.
  bool Required;
};

// The first field that is missing or too long, on trimmed values.
QString FirstFieldProblem(std::initializer_list<TFieldTest> ATests) {
  // Stops at the first failing test in list order, so the order of the list decides which message
  // the user sees.
  for (const TFieldTest& Test : ATests) {
    const QString Value = Test.Value.trimmed();
    if (Test.Required && Value.isEmpty())
      return Format(Text("Podaj %s podmiotu (zakładka „Podmiot”)."), Text(Test.Label));
    if (Value.size() > Test.MaxLength)
      return Format(Text("Pole „%s” podmiotu może mieć najwyżej %d znaków."), Text(Test.Label), Test.MaxLength);
  }
  return QString();
}

bool Matches(const QRegularExpression& APattern, const QString& AText) { return APattern.match(AText).hasMatch(); }

QString CheckPolishAddress(const TStockJpkMagSubject& S, TStockJpkMagVersion AVersion) {
  // Required parts come first, then the post code in the form 00-000 ("12-345" passes, "12345"
  // fails), then the post office in version (1) only, then the optional street and flat.
  QString Problem = FirstFieldProblem({{S.Province, "województwo", 36, true},
                                       {S.District, "powiat", 36, true},
                                       {S.Commune, "gminę", 36, true},
                                       {S.HouseNumber, "numer domu", 9, true},
                                       {S.City, "miejscowość", 56, true}});
  if (!Problem.isEmpty()) return Problem;
  static const QRegularExpression PostCode(QStringLiteral("^\\d{2}-\\d{3}$"));
  if (!Matches(PostCode, S.PostCode.trimmed())) return Text("Kod pocztowy podmiotu w postaci 00-000 (zakładka „Podmiot”).");
  if (AVersion == jmv1) {
    Problem = FirstFieldProblem({{S.PostOffice, "poczta", 56, false}});
    if (!Problem.isEmpty()) return Problem;
  }
  return FirstFieldProblem({{S.Street, "ulica", 65, false}, {S.FlatNumber, "numer lokalu", 10, false}});
}

QString CheckForeignAddress(const TStockJpkMagSubject& S, TStockJpkMagVersion AVersion) {
  // Version (1) turns down any non-Polish subject at once; version (2) needs two capital letters
  // as the country code and a city, with the other parts optional within their lengths.
  if (AVersion == jmv1)
    return Text("JPK_MAG (1) przyjmuje tylko adres polski podmiotu - wpisz kraj PL albo wybierz JPK_MAG (2).");
  static const QRegularExpression Country(QStringLiteral("^[A-Z]{2}$"));
  if (!Matches(Country, S.CountryCode.trimmed())) return Text("Kod kraju podmiotu - dwie wielkie litery (np. DE).");
  return FirstFieldProblem({{S.City, "miejscowość", 56, true},
                            {S.PostCode, "kod pocztowy", 8, false},
                            {S.HouseNumber, "numer domu", 9, false},
                            {S.Street, "ulica", 65, false},
                            {S.FlatNumber, "numer lokalu", 10, false}});
}

// Orders by date, then source, then id, so counts of the same day have a fixed order.
bool CountBefore(const TStockJpkMagCount& A, const TStockJpkMagCount& B) {
  if (A.Date != B.Date) return A.Date < B.Date;
  if (A.Source != B.Source) return A.Source < B.Source;
  return A.Id < B.Id;
}

} // namespace

// ---- Documents ----

TStockJpkMagDocuments TStockJpkMagBuilder::FromDocuments(const TStockDocuments& ADocuments, int32_t AWarehouseId,
                                                         TStockJpkMagVersion AVersion,
                                                         const TStockJpkMagInvoiceFunc& AInvoices,
                                                         TStockJpkMagIssues& AIssues) {
  TDocumentSections Sections(AWarehouseId, AVersion, AInvoices, AIssues);
  Sections.Reserve(ADocuments.size());
  // The documents keep the given order within each section of the result.
  for (const TStockDocument& Document : ADocuments) Sections.AddDocument(Document);
  return Sections.Finish();
}

bool IsKsefNumber(const QString& AText) {
  static const QRegularExpression Pattern(QStringLiteral(
      "^([1-9]((\\d[1-9])|([1-9]\\d))\\d{7}|M\\d{9}|[A-Z]{3}\\d{7})-(20[2-9][0-9]|2[1-9][0-9]{2}|[3-9][0-9]{3})"
      "(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])-([0-9A-F]{6})-?([0-9A-F]{6})-([0-9A-F]{2})$"));
  // The pattern is compiled once and matched whole against the trimmed text, because it is
  // anchored at both ends.
  return Matches(Pattern, AText.trimmed());
}

TStockJpkMagSectionTotals JpkMagSectionTotals(const TStockJpkMagDocuments& ADocuments, TStockJpkMagSection ASection) {
  TStockJpkMagSectionTotals Totals;
  // Other sections are ignored, so a section with no documents gives a count of 0 and a
  // default-constructed value.
  for (const TStockJpkMagDocument& Document : ADocuments)
    if (Document.Section == ASection) {
      ++Totals.Count;
      Totals.Value += Document.Value();
    }
  return Totals;
}

// ---- Counts ----

TStockJpkMagCounts TStockJpkMagBuilder::PeriodCounts(const TStockInventories& AInventories,
                                                     const TStockJpkMagCounts& AHostCounts) {
  TStockJpkMagCounts Result;
  Result.reserve(AInventories.size() + AHostCounts.size());
  for (const TStockInventory& Inventory : AInventories) {
    TStockJpkMagCount Count = TStockJpkMagCount::FromInventory(Inventory);
    // Open stocktakings stay in the list as jcstOpen, and closed ones without start and end times
    // as jcstNoTimes, so that FileCounts and Check can report them.
    Count.State = !Count.Closed ? jcstOpen : (Count.HasTimes() ? jcstInFile : jcstNoTimes);
    Result.append(std::move(Count));
  }
  for (const TStockJpkMagCount& HostCount : AHostCounts) {
    // Every host count becomes a closed program count, and its old DuplicateOf is cleared before
    // its state is worked out again.
    TStockJpkMagCount Count = HostCount;
    Count.Source = jcsProgram;
    Count.Closed = true;
    Count.DuplicateOf.clear();
    // Any stocktaking of the day, open ones too, takes the day's place in the file.
    const auto Same = std::find_if(AInventories.begin(), AInventories.end(),
                                   [&](const TStockInventory& Inventory) { return Inventory.Date == Count.Date; });
    // Only the first stocktaking with that date is named. A host count without lines becomes
    // jcstNoLines, and FileCounts leaves it out without a word.
    if (Same != AInventories.end()) {
      Count.DuplicateOf = Same->Number();
      Count.State = jcstDuplicate;
    } else if (Count.Lines.isEmpty()) {
      Count.State = jcstNoLines;
    } else {
      Count.State = Count.HasTimes() ? jcstInFile : jcstNoTimes;
    }
    Result.append(std::move(Count));
  }
  // CountBefore orders by date, source and id; entries equal on all three keep their input order.
  std::stable_sort(Result.begin(), Result.end(), CountBefore);
  return Result;
}

TStockJpkMagCounts TStockJpkMagBuilder::FileCounts(const TStockJpkMagCounts& ACounts, TStockJpkMagVersion AVersion,
                                                   TStockJpkMagIssues& AIssues) {
  TStockJpkMagCounts Result;
  // Versions without an INW section get an empty list and no warnings.
  if (!JpkMagHasInventorySection(AVersion)) return Result;
  for (const TStockJpkMagCount& Count : ACounts) {
    // Counts without times still go in, so Check can later report them as an error; open and
    // duplicate counts stay out with a warning.
    switch (Count.State) {
    case jcstInFile:
    case jcstNoTimes: Result.append(Count); break;
    case jcstOpen:
      AddJpkMagWarning(AIssues, Format(Text("%s jest otwarta - nie ma jej w pliku (sekcja INW). Zamknij inwentaryzację "
                                            "i uzupełnij początek i koniec spisu."),
                                       Count.Caption()));
      break;
    case jcstDuplicate:
      AddJpkMagWarning(AIssues, Format(Text("%s nie trafia do pliku - tego dnia jest inwentaryzacja %s tego magazynu "
                                            "(sekcja INW bez dublowania spisu)."),
                                       Count.Caption(), Count.DuplicateOf));
      break;
    case jcstNoLines: break;
    }
  }
  // A second pass, after the state warnings, reports skipped lines only for program counts that
  // are not duplicates.
  for (const TStockJpkMagCount& Count : ACounts)
    if (Count.Source == jcsProgram && Count.SkippedLines > 0 && Count.State != jcstDuplicate)
      AddJpkMagWarning(AIssues, Format(Text("%s: pozycje bez towaru z kartoteki magazynu (%d) nie trafiają do sekcji INW."),
                                       Count.Caption(), Count.SkippedLines));
  return Result;
}

// ---- Subject ----

TStockJpkMagSubject TStockJpkMagBuilder::SubjectOf(const TCompany& ACompany) {
  TStockJpkMagSubject Subject;
  // The country is always PL and TaxOfficeCode is never set here, so CheckSubject fails until a
  // tax office is picked.
  Subject.Nip = DigitsOnly(ACompany.Nip);
  Subject.FullName = ACompany.Name.trimmed();
  Subject.Regon = ACompany.Regon.trimmed();
  Subject.CountryCode = QStringLiteral("PL");
  Subject.Province = ACompany.Voivodeship.trimmed();
  Subject.District = ACompany.County.trimmed();
  Subject.Commune = ACompany.Commune.trimmed();

  // "ul. Długa 5A/12" gives the street "Długa" once the prefix is removed, the house "5A" and the
  // flat "12"; "/", "m." and "lok." all bring in the flat. A line with no number after a blank or
  // comma is kept whole as the street, with no house number.
  static const QRegularExpression StreetLine(
      QStringLiteral("^(.*?)[\\s,]+(\\d+[A-Za-z]?)(?:\\s*(?:/|m\\.|lok\\.)\\s*(\\w+))?$"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression StreetPrefix(QStringLiteral("^(ul\\.|ulica)\\s*"),
                                               QRegularExpression::CaseInsensitiveOption);
  const QString Line1 = ACompany.AddressLine1.trimmed();
  const QRegularExpressionMatch Street = StreetLine.match(Line1);
  if (Street.hasMatch()) {
    Subject.Street = Street.captured(1).remove(StreetPrefix).trimmed();
    Subject.HouseNumber = Street.captured(2);
    Subject.FlatNumber = Street.captured(3);
  } else {
    Subject.Street = Line1;
  }

  // "00-950 Warszawa" gives the post code "00-950" and the city "Warszawa"; without a post code in
  // front, the whole line is the city and the post code stays empty.
  static const QRegularExpression CityLine(QStringLiteral("^(\\d{2}-\\d{3})\\s+(.+)$"));
  const QString Line2 = ACompany.AddressLine2.trimmed();
  const QRegularExpressionMatch City = CityLine.match(Line2);
  if (City.hasMatch()) {
    Subject.PostCode = City.captured(1);
    Subject.City = City.captured(2).trimmed();
  } else {
    Subject.City = Line2;
  }
  // The post office copies the city; CheckPolishAddress checks it only for version (1).
  Subject.PostOffice = Subject.City;
  return Subject;
}

QString TStockJpkMagBuilder::CheckSubject(const TStockJpkMagSubject& ASubject, TStockJpkMagVersion AVersion) {
  // Reports one problem at a time, in the order NIP, full name, four-digit tax office code, then
  // the Polish or foreign address.
  if (!IsValidNip(ASubject.Nip.trimmed()))
    return Text("NIP podmiotu jest pusty albo niepoprawny - JPK_MAG wymaga NIP firmy (dane firmy).");
  QString Problem = FirstFieldProblem({{ASubject.FullName, "pełną nazwę", 240, true}});
  if (!Problem.isEmpty()) return Problem;
  static const QRegularExpression TaxOffice(QStringLiteral("^\\d{4}$"));
  if (!Matches(TaxOffice, ASubject.TaxOfficeCode.trimmed()))
    return Text("Wybierz urząd skarbowy z listy (kod - 4 cyfry; zakładka „Podmiot”).");
  return ASubject.IsPolish() ? CheckPolishAddress(ASubject, AVersion) : CheckForeignAddress(ASubject, AVersion);
}

// ---- The whole file ----

TStockJpkMagIssues TStockJpkMagBuilder::Check(const TStockJpkMagData& AData) {
  // Unlike CheckSubject, gathers every problem of the data at once; only the version mismatch and
  // the empty file are warnings.
  TStockJpkMagIssues Issues;
  QStringList NoTimes;
  for (const TStockJpkMagCount& Count : AData.Inventories)
    if (!Count.HasTimes()) NoTimes.append(Count.Caption());
  if (!NoTimes.isEmpty())
    AddJpkMagError(Issues, Format(Text("Spisy bez początku albo końca spisu (%d): %s. Sekcja INW wymaga daty i godziny "
                                       "spisu - uzupełnij je na zakładce „Inwentaryzacje” (pola „Początek spisu” i "
                                       "„Koniec spisu”, „Zapisz godziny spisu”); plik nie powstaje."),
                                  NoTimes.size(), NoTimes.join(QStringLiteral("; "))));

  const QString Subject = CheckSubject(AData.Subject, AData.Version);
  if (!Subject.isEmpty()) AddJpkMagError(Issues, Subject);

  // Both dates must be valid, From may not be after To, and the period must lie between the fixed
  // lower bound and the version's last day.
  if (AData.DateFrom.isValid() && AData.DateTo.isValid()) {
    const QDate Last = JpkMagLastPeriodDay(AData.Version);
    if (AData.DateTo < AData.DateFrom)
      AddJpkMagError(Issues, Text("Data „Od” okresu pliku jest późniejsza niż data „Do”."));
    else if (AData.DateFrom < QDate(1900, 1, 1) || AData.DateTo > Last)
      AddJpkMagError(Issues, Format(Text("Okres pliku poza zakresem dat struktury %s (do %s)."),
                                    JpkMagVersionText(AData.Version), TAppDateText::DateText(Last)));
  } else {
    AddJpkMagError(Issues, Text("Podaj okres pliku (Od i Do) - JPK_MAG obejmuje okres wskazany w żądaniu organu."));
  }

  // The name counts as missing when cleaning leaves nothing, for example a name of blanks only.
  if (JpkMagCleanText(AData.Warehouse, QString(), 256).isEmpty())
    AddJpkMagError(Issues, Text("Wybierz magazyn - JPK_MAG dotyczy jednego magazynu."));

  const TStockJpkMagVersion Current = JpkMagVersionForDate(AData.CreatedAt);
  // A version that differs from the one in force on the creation day is only a warning.
  if (Current != AData.Version)
    AddJpkMagWarning(Issues, Format(Text("Plik w strukturze %s, a w dniu wytworzenia (%s) obowiązuje %s - przekaż "
                                         "strukturę wskazaną w żądaniu organu."),
                                    JpkMagVersionText(AData.Version), TAppDateText::DateText(AData.CreatedAt),
                                    JpkMagVersionText(Current)));

  if (AData.Documents.isEmpty() && AData.Inventories.isEmpty())
    AddJpkMagWarning(Issues, Text("Brak dokumentów magazynu w okresie - plik bez dokumentów (tylko nagłówek i podmiot)."));
  return Issues;
}

// ---- Text in the file ----

QString JpkMagCleanText(const QString& AText, const QString& ADefault, int AMaxLength) {
  // Most texts are clean already: kept as they are, without a copy.
  bool Clean = !AText.isEmpty() && AText.size() <= AMaxLength && AText.front() != u' ' && AText.back() != u' ';
  // Every character must be above the space, and a space may not be followed by another; the ends
  // and the length were checked above. For example, "A  B" fails and is rebuilt.
  for (qsizetype i = 0; Clean && i < AText.size(); ++i) {
    const char16_t Code = AText[i].unicode();
    Clean = Code > u' ' || (Code == u' ' && AText[i + 1] != u' ');
  }
  if (Clean) return AText;
  // Control characters become blanks; a run of blanks stays one blank, and none at either end.
  QString Result;
  Result.reserve(AText.size());
  bool PendingBlank = false;
  // PendingBlank is set only after something has been written, so blanks at the start vanish and
  // blanks at the end are never written: "\tA \n B " becomes "A B".
  for (const QChar Char : AText) {
    if (Char.unicode() <= u' ') {
      PendingBlank = !Result.isEmpty();
      continue;
    }
    if (PendingBlank) Result += u' ';
    PendingBlank = false;
    Result += Char;
  }
  // An empty or all-blank text returns ADefault exactly as given, without cleaning or cutting it.
  if (Result.isEmpty()) return ADefault;
  if (Result.size() > AMaxLength) {
    // A negative AMaxLength cuts to nothing. After the cut, trailing blanks go as well: "Abc def"
    // cut to 4 leaves "Abc ".chopped to "Abc".
    Result.truncate(std::max(AMaxLength, 0));
    // Half of a character outside the basic plane would make the file's text invalid.
    if (!Result.isEmpty() && Result.back().isHighSurrogate()) Result.chop(1);
    while (Result.endsWith(u' ')) Result.chop(1);
  }
  return Result;
}
