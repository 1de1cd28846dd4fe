/*
 * Turns a TStockJpkMagData into JPK_MAG XML text and formats the values it carries. BuildXml
 * validates with CheckWritable first, then writes through a TJpkXmlWriter in this order:
 * declaration, root with the version's namespaces, header, subject and warehouse. Structure 1 then
 * gets grouped sections. Structure 2 gets the method, per-document sections and stocktakings.
 * SectionNames derives each section's element names from its code, and every element value is
 * escaped inside the writer's Value. The public helpers at the end format dates, amounts and
 * quantities, and they also build FileName.
 */
#include "jpk/uStockJpkMagXml.h"

#include "common/uFormat.h"
#include "firms/uCompany.h"
#include "jpk/uStockJpkMagBuilder.h"
#include "stock/uProductAmounts.h"

#include <QRegularExpression>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Defaults to an empty fallback and 256 characters, both passed on to JpkMagCleanText.
QString Clean(const QString& AText, const char* ADefault = "", int AMaxLength = 256) {
  return JpkMagCleanText(AText, QString::fromLatin1(ADefault), AMaxLength);
}

// The text line by line: the level's indent, the content, CR LF.
class TJpkXmlWriter {
public:
  // Reserving up front avoids repeated regrowth while the text is appended.
  explicit TJpkXmlWriter(qsizetype AReserve) { FText.reserve(AReserve); }

  void Line(int ALevel, QStringView AContent) {
    Indent(ALevel);
    FText.append(AContent);
    // Every line ends in CR LF, the last one included.
    FText.append(QLatin1String("\r\n"));
  }
  void Open(int ALevel, const QString& AName) {
    Indent(ALevel);
    FText.append(u'<').append(AName).append(QLatin1String(">\r\n"));
  }
  void Close(int ALevel, const QString& AName) {
    Indent(ALevel);
    FText.append(QLatin1String("</")).append(AName).append(QLatin1String(">\r\n"));
  }
  // A simple element of an unescaped value.
  void Value(int ALevel, const QString& AName, const QString& AValue, QStringView AAttributes = {}) {
    Indent(ALevel);
    // Attributes are appended as given, without escaping, so callers pass them ready-formed with a
    // leading space.
    FText.append(u'<').append(AName).append(AAttributes).append(u'>');
    FText.append(JpkMagXmlEscape(AValue));
    FText.append(QLatin1String("</")).append(AName).append(QLatin1String(">\r\n"));
  }
  // Written only when the cleaned value is not empty.
  void Optional(int ALevel, const QString& AName, const QString& AValue) {
    // Emptiness is tested on the cleaned value, not on the raw one.
    const QString cleaned = Clean(AValue);
    if (!cleaned.isEmpty()) Value(ALevel, AName, cleaned);
  }
  void OptionalDate(int ALevel, const QString& AName, const QDate& ADate) {
    // A null date writes no element at all.
    if (ADate.isValid()) Value(ALevel, AName, JpkMagXmlDate(ADate));
  }
  // Moves the text out, which leaves the writer's buffer empty.
  QString Take() { return std::move(FText); }

private:
  // Two spaces per level are taken from a fixed twelve-space run, enough for levels 0 to 6. The
  // deepest level written in this file is 4.
  void Indent(int ALevel) { FText.append(QStringView(u"            ").left(ALevel * 2)); }
  QString FText;
};

// Prefix followed by section code. For example, Name("Numer", "X") gives "NumerX".
QString Name(const char* APart, const QString& ACode) { return QLatin1String(APart) + ACode; }

// The element names of one section, made once per file.
struct TSectionNames {
  // Resolved once from the section code, so WriteDocumentHeader and WriteLine read ready names
  // instead of concatenating per document.
  QString Code, Header, Line, Number, Date, Value, ReceiptOrIssueDate, InvoiceNumber, Ksef, InvoiceDate, From, To,
      Reference, Position, ProductCode, ProductName, Quantity, Unit, Price, LineValue;
};

void WriteHeader(TJpkXmlWriter& W, const TStockJpkMagData& AData) {
  W.Open(1, QStringLiteral("Naglowek"));
  // The attributes carry the version's system code and schema version. Only the element value goes
  // through escaping.
  W.Value(2, QStringLiteral("KodFormularza"), QStringLiteral("JPK_MAG"),
          Format(QStringLiteral(" kodSystemowy=\"%s\" wersjaSchemy=\"%s\""), JpkMagVersionText(AData.Version),
                 JpkMagSchemaVersion(AData.Version)));
  W.Value(2, QStringLiteral("WariantFormularza"), QString::number(JpkMagVersionNumber(AData.Version)));
  W.Value(2, QStringLiteral("CelZlozenia"), QStringLiteral("1"));
  W.Value(2, QStringLiteral("DataWytworzeniaJPK"), JpkMagXmlDateTime(AData.CreatedAt));
  W.Value(2, QStringLiteral("DataOd"), JpkMagXmlDate(AData.DateFrom));
  W.Value(2, QStringLiteral("DataDo"), JpkMagXmlDate(AData.DateTo));
  W.Value(2, QStringLiteral("DomyslnyKodWaluty"), QStringLiteral("PLN"));
  // The office code is trimmed but not cleaned.
  W.Value(2, QStringLiteral("KodUrzedu"), AData.Subject.TaxOfficeCode.trimmed());
  W.Close(1, QStringLiteral("Naglowek"));
}

// Required fields go through Clean and are written even when empty. Street and flat number are
// dropped when they clean to nothing.
void WritePolishAddress(TJpkXmlWriter& W, int L, const TStockJpkMagSubject& S, TStockJpkMagVersion AVersion) {
  W.Value(L, QStringLiteral("etd:KodKraju"), QStringLiteral("PL"));
  W.Value(L, QStringLiteral("etd:Wojewodztwo"), Clean(S.Province));
  W.Value(L, QStringLiteral("etd:Powiat"), Clean(S.District));
  W.Value(L, QStringLiteral("etd:Gmina"), Clean(S.Commune));
  W.Optional(L, QStringLiteral("etd:Ulica"), S.Street);
  W.Value(L, QStringLiteral("etd:NrDomu"), Clean(S.HouseNumber));
  W.Optional(L, QStringLiteral("etd:NrLokalu"), S.FlatNumber);
  W.Value(L, QStringLiteral("etd:Miejscowosc"), Clean(S.City));
  W.Value(L, QStringLiteral("etd:KodPocztowy"), Clean(S.PostCode));
  // Poczta is written only for version 1, and it falls back to the city when the post office is
  // blank.
  if (AVersion == jmv1) {
    const QString office = Clean(S.PostOffice);
    W.Value(L, QStringLiteral("etd:Poczta"), office.isEmpty() ? Clean(S.City) : office);
  }
}

void WriteForeignAddress(TJpkXmlWriter& W, int L, const TStockJpkMagSubject& S) {
  // The country code is trimmed and upper-cased, but neither cleaned nor checked.
  W.Value(L, QStringLiteral("etd:KodKraju"), S.CountryCode.trimmed().toUpper());
  W.Optional(L, QStringLiteral("etd:KodPocztowy"), S.PostCode);
  W.Value(L, QStringLiteral("etd:Miejscowosc"), Clean(S.City));
  W.Optional(L, QStringLiteral("etd:Ulica"), S.Street);
  W.Optional(L, QStringLiteral("etd:NrDomu"), S.HouseNumber);
  W.Optional(L, QStringLiteral("etd:NrLokalu"), S.FlatNumber);
}

void WriteSubject(TJpkXmlWriter& W, const TStockJpkMagData& AData) {
  const TStockJpkMagSubject& S = AData.Subject;
  W.Open(1, QStringLiteral("Podmiot1"));
  W.Open(2, QStringLiteral("IdentyfikatorPodmiotu"));
  // Only the digits of the tax number are kept.
  W.Value(3, QStringLiteral("etd:NIP"), DigitsOnly(S.Nip));
  W.Value(3, QStringLiteral("etd:PelnaNazwa"), Clean(S.FullName, "", 240));
  // REGON is written only when its trimmed form passes IsValidRegon.
  if (IsValidRegon(S.Regon.trimmed())) W.Value(3, QStringLiteral("etd:REGON"), S.Regon.trimmed());
  W.Close(2, QStringLiteral("IdentyfikatorPodmiotu"));
  // Version 1 always writes a Polish address under AdresPodmiotu. Version 2 wraps the address in
  // Adres and picks AdresPol or AdresZagr from IsPolish.
  if (AData.Version == jmv1) {
    W.Open(2, QStringLiteral("AdresPodmiotu"));
    WritePolishAddress(W, 3, S, AData.Version);
    W.Close(2, QStringLiteral("AdresPodmiotu"));
  } else {
    const QString kind = S.IsPolish() ? QStringLiteral("AdresPol") : QStringLiteral("AdresZagr");
    W.Open(2, QStringLiteral("Adres"));
    W.Open(3, kind);
    if (S.IsPolish())
      WritePolishAddress(W, 4, S, AData.Version);
    else
      WriteForeignAddress(W, 4, S);
    W.Close(3, kind);
    W.Close(2, QStringLiteral("Adres"));
  }
  W.Close(1, QStringLiteral("Podmiot1"));
}

QString ReceiptOrIssueDateName(TStockJpkMagSection ASection, const QString& ACode) {
  // PZ and PW use a receipt date name, MMWE an acceptance date name, and every other section an
  // issue date name.
  switch (ASection) {
  case jmsPZ:
  case jmsPW: return Name("DataOtrzymania", ACode);
  case jmsMMWE: return Name("DataPrzyjecia", ACode);
  default: return Name("DataWydania", ACode);
  }
}

TSectionNames SectionNames(TStockJpkMagSection ASection) {
  TSectionNames N;
  const QString code = JpkMagSectionCode(ASection);
  // PW names its goods as products and every other section as goods, which changes the ProductCode
  // and ProductName element names.
  const char* goods = ASection == jmsPW ? "Produktu" : "Towaru";
  N.Code = code;
  // Header and Line put the code first, while the other names put it last.
  N.Header = code + QLatin1String("Wartosc");
  N.Line = code + QLatin1String("Wiersz");
  N.Number = Name("Numer", code);
  N.Date = Name("Data", code);
  N.Value = Name("Wartosc", code);
  N.ReceiptOrIssueDate = ReceiptOrIssueDateName(ASection, code);
  N.InvoiceNumber = Name("NumerFa", code);
  N.Ksef = Name("NrKSeF", code);
  N.InvoiceDate = Name("DataFa", code);
  N.From = Name("Skad", code);
  N.To = Name("Dokad", code);
  N.Reference = Name("Numer2", code);
  N.Position = Name("NrWiersza", code);
  N.ProductCode = QLatin1String("Kod") + QLatin1String(goods) + code;
  N.ProductName = QLatin1String("Nazwa") + QLatin1String(goods) + code;
  // The quantity element depends on whether the section receives or issues goods.
  N.Quantity = Name(JpkMagIsReceiptSection(ASection) ? "IloscPrzyjeta" : "IloscWydana", code);
  N.Unit = Name("JednostkaMiary", code);
  N.Price = Name("CenaJedn", code);
  N.LineValue = Name("WartoscPozycji", code);
  return N;
}

void WriteDocumentHeader(TJpkXmlWriter& W, int L, const TSectionNames& N, const TStockJpkMagDocument& D,
                         TStockJpkMagVersion AVersion) {
  const bool second = AVersion == jmv2;
  const QString date = JpkMagXmlDate(D.Date);
  // Number and party fall back to "brak" when they clean to nothing, so these required elements
  // are never empty.
  W.Value(L, N.Number, Clean(D.Number, "brak"));
  W.Value(L, N.Date, date);
  W.Value(L, N.Value, JpkMagXmlAmount(D.Value()));
  // The receipt or issue date is the document's own date.
  W.Value(L, N.ReceiptOrIssueDate, date);
  switch (D.Section) {
  case jmsPZ:
  case jmsWZ:
    // PZ names its party as supplier and WZ as receiver. Both then take the invoice number and
    // date when present, and version 2 adds the KSeF number.
    W.Value(L, D.Section == jmsPZ ? QStringLiteral("Dostawca") : QStringLiteral("OdbiorcaWZ"), Clean(D.Party, "brak"));
    W.Optional(L, N.InvoiceNumber, D.InvoiceNumber);
    if (second) W.Optional(L, N.Ksef, D.KsefNumber);
    W.OptionalDate(L, N.InvoiceDate, D.InvoiceDate);
    break;
  case jmsRW:
    // RW depends on the version: version 2 writes invoice data where version 1 writes the From
    // place. Both write the To place.
    if (second) {
      W.Optional(L, N.InvoiceNumber, D.InvoiceNumber);
      W.Optional(L, N.Ksef, D.KsefNumber);
      W.OptionalDate(L, N.InvoiceDate, D.InvoiceDate);
    } else {
      W.Optional(L, N.From, D.FromPlace);
    }
    W.Optional(L, N.To, D.ToPlace);
    break;
  case jmsMM:
    W.Optional(L, N.From, D.FromPlace);
    W.Optional(L, N.To, D.ToPlace);
    break;
  // MMWE carries only the From place and MMWY only the To place. PW adds nothing beyond the common
  // fields.
  case jmsMMWE: W.Optional(L, N.From, D.FromPlace); break;
  case jmsMMWY: W.Optional(L, N.To, D.ToPlace); break;
  case jmsPW: break;
  }
}

void WriteLine(TJpkXmlWriter& W, int L, const TSectionNames& N, const QString& ANumber, int APosition,
               const TStockJpkMagLine& ALine, TStockJpkMagVersion AVersion) {
  // Version 1 lists lines apart from headers, so it ties each line to its header through the
  // document number. Version 2 numbers lines from 1 inside their document.
  if (AVersion == jmv1)
    W.Value(L, N.Reference, ANumber);
  else
    W.Value(L, N.Position, QString::number(APosition));
  W.Optional(L, N.ProductCode, ALine.ProductCode);
  W.Value(L, N.ProductName, Clean(ALine.ProductName, "brak"));
  W.Value(L, N.Quantity, JpkMagXmlQuantity(ALine.Quantity));
  W.Value(L, N.Unit, Clean(ALine.UnitName, "brak"));
  // The unit price is rounded to money before formatting, while the line value is formatted as
  // stored.
  W.Value(L, N.Price, JpkMagXmlAmount(RoundMoney(ALine.Price)));
  W.Value(L, N.LineValue, JpkMagXmlAmount(ALine.Value));
}

QList<const TStockJpkMagDocument*> DocumentsOf(const TStockJpkMagData& AData, TStockJpkMagSection ASection) {
  // Returns pointers into AData.Documents in their stored order. They stay valid only while AData
  // is unchanged.
  QList<const TStockJpkMagDocument*> out;
  for (const TStockJpkMagDocument& document : AData.Documents)
    if (document.Section == ASection) out.append(&document);
  return out;
}

// Structure (1): per section its headers, then all its lines, then its control values.
void WriteSectionsFirst(TJpkXmlWriter& W, const TStockJpkMagData& AData) {
  // Sections follow the order JpkMagSections gives for version 1, and a section with no documents
  // writes no element.
  for (const TStockJpkMagSection section : JpkMagSections(jmv1)) {
    const QList<const TStockJpkMagDocument*> documents = DocumentsOf(AData, section);
    if (documents.isEmpty()) continue;
    const TSectionNames N = SectionNames(section);
    const QString& code = N.Code;
    W.Open(1, code);
    for (const TStockJpkMagDocument* document : documents) {
      W.Open(2, N.Header);
      WriteDocumentHeader(W, 3, N, *document, jmv1);
      W.Close(2, N.Header);
    }
    for (const TStockJpkMagDocument* document : documents) {
      // Cleaned the same way as the header's number, so line references match the header numbers
      // exactly.
      const QString number = Clean(document->Number, "brak");
      for (const TStockJpkMagLine& line : document->Lines) {
        W.Open(2, N.Line);
        WriteLine(W, 3, N, number, 0, line, jmv1);
        W.Close(2, N.Line);
      }
    }
    // Count and sum come from JpkMagSectionTotals over all documents, not from the loops above.
    const TStockJpkMagSectionTotals totals = JpkMagSectionTotals(AData.Documents, section);
    W.Open(2, code + QLatin1String("Ctrl"));
    W.Value(3, Name("Liczba", code), QString::number(totals.Count));
    W.Value(3, Name("Suma", code), JpkMagXmlAmount(totals.Value));
    W.Close(2, code + QLatin1String("Ctrl"));
    W.Close(1, code);
  }
}

// Structure (2): one section element per document, its lines inside its header block.
void WriteSectionsSecond(TJpkXmlWriter& W, const TStockJpkMagData& AData) {
  for (const TStockJpkMagSection section : JpkMagSections(jmv2)) {
    const TSectionNames N = SectionNames(section);
    // Each document gets its own section element. A section with three documents therefore writes
    // three sibling elements, each holding one header.
    for (const TStockJpkMagDocument* document : DocumentsOf(AData, section)) {
      W.Open(1, N.Code);
      W.Open(2, N.Header);
      WriteDocumentHeader(W, 3, N, *document, jmv2);
      // Line numbers restart at 1 for each document.
      int position = 0;
      for (const TStockJpkMagLine& line : document->Lines) {
        W.Open(3, N.Line);
        WriteLine(W, 4, N, QString(), ++position, line, jmv2);
        W.Close(3, N.Line);
      }
      W.Close(2, N.Header);
      W.Close(1, N.Code);
    }
  }
}

void WriteInventory(TJpkXmlWriter& W, const TStockJpkMagCount& ACount) {
  W.Open(1, QStringLiteral("INW"));
  W.Open(2, QStringLiteral("Termin"));
  W.Value(3, QStringLiteral("DataInwentaryzacji"), JpkMagXmlDate(ACount.Date));
  W.Value(3, QStringLiteral("DataCzasOd"), JpkMagXmlDateTime(ACount.CountStart));
  W.Value(3, QStringLiteral("DataCzasDo"), JpkMagXmlDateTime(ACount.CountEnd));
  W.Close(2, QStringLiteral("Termin"));
  // Tabela1 is left out for a stocktaking without lines, while Termin is always written.
  if (!ACount.Lines.isEmpty()) {
    W.Open(2, QStringLiteral("Tabela1"));
    int position = 0;
    for (const TStockJpkMagCountLine& line : ACount.Lines) {
      W.Open(3, QStringLiteral("Wiersz"));
      W.Value(4, QStringLiteral("Lp"), QString::number(++position));
      W.Optional(4, QStringLiteral("Indeks"), line.ProductCode);
      W.Value(4, QStringLiteral("Nazwa"), Clean(line.ProductName, "brak"));
      W.Value(4, QStringLiteral("Jednostka"), Clean(line.UnitName, "brak"));
      W.Value(4, QStringLiteral("Ilosc"), JpkMagXmlQuantity(line.Quantity));
      W.Value(4, QStringLiteral("Cena"), JpkMagXmlAmount(RoundMoney(line.Price)));
      // The value comes from the line's Value(), formatted to two decimals.
      W.Value(4, QStringLiteral("Wartosc"), JpkMagXmlAmount(line.Value()));
      W.Close(3, QStringLiteral("Wiersz"));
    }
    W.Close(2, QStringLiteral("Tabela1"));
  }
  W.Close(1, QStringLiteral("INW"));
}

void CheckWritable(const TStockJpkMagData& AData) {
  // Runs before any text is written, so invalid data throws EStockJpkMagError without partial
  // output.
  const TStockJpkMagSections sections = JpkMagSections(AData.Version);
  const QString version = JpkMagVersionText(AData.Version);
  // A document in a section the version lacks is rejected, and the message names that section's
  // code.
  for (const TStockJpkMagDocument& document : AData.Documents)
    if (!sections.contains(document.Section))
      throw EStockJpkMagError(Format(QStringLiteral("Sekcji %s nie ma w strukturze %s."),
                                     JpkMagSectionCode(document.Section), version));
  // When the version has no INW section, any stocktaking is an error and the count times are not
  // checked.
  if (!JpkMagHasInventorySection(AData.Version)) {
    if (!AData.Inventories.isEmpty())
      throw EStockJpkMagError(Format(QStringLiteral("Sekcji INW nie ma w strukturze %s."), version));
    return;
  }
  for (const TStockJpkMagCount& count : AData.Inventories)
    if (!count.HasTimes())
      throw EStockJpkMagError(Format(Text("%s: sekcja INW wymaga początku i końca spisu."), count.Number));
}

// A guess of the text's length: about 40 characters per element.
qsizetype ExpectedLength(const TStockJpkMagData& AData) {
  // For example, one document with three lines and no stocktakings gives 64 + 14 + 30 = 108
  // elements, so 5184 characters are reserved. The estimate only sizes the buffer.
  qsizetype elements = 64;
  for (const TStockJpkMagDocument& document : AData.Documents) elements += 14 + 10 * document.Lines.size();
  for (const TStockJpkMagCount& count : AData.Inventories) elements += 8 + 9 * count.Lines.size();
  return elements * 48;
}

} // namespace

QString JpkMagXmlEscape(const QString& AText) {
  // The counting pass lets text without special characters be returned as it is, with no new
  // string built.
  qsizetype special = 0;
  for (const QChar c : AText)
    if (c == u'&' || c == u'<' || c == u'>' || c == u'"') ++special;
  if (special == 0) return AText;
  QString out;
  // Each replacement adds at most five characters ("&quot;" is six for one), so this reserve
  // always suffices.
  out.reserve(AText.size() + special * 5);
  for (const QChar c : AText) {
    switch (c.unicode()) {
    case u'&': out.append(QLatin1String("&amp;")); break;
    case u'<': out.append(QLatin1String("&lt;")); break;
    case u'>': out.append(QLatin1String("&gt;")); break;
    case u'"': out.append(QLatin1String("&quot;")); break;
    default: out.append(c);
    }
  }
  return out;
}

QString JpkMagXmlDate(const QDate& ADate) {
  if (!ADate.isValid()) return QString();
  int year = 0, month = 0, day = 0;
  ADate.getDate(&year, &month, &day);
  // Years outside four digits go through QDate::toString instead of the digit-by-digit path.
  if (year < 1000 || year > 9999) return ADate.toString(QStringLiteral("yyyy-MM-dd"));
  // Builds exactly ten characters: four year digits, two month digits and two day digits, with the
  // divisions giving the leading zeros.
  const char text[] = {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                       char('0' + year % 10),   '-',                         char('0' + month / 10),
                       char('0' + month % 10),  '-',                         char('0' + day / 10),
                       char('0' + day % 10)};
  return QString::fromLatin1(text, sizeof(text));
}

QString JpkMagXmlDateTime(const QDateTime& AValue) {
  // An invalid value gives an empty string, and the T between date and time is written literally.
  return AValue.isValid() ? AValue.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

namespace {

// AUnits / 10^ADecimals with a full stop; trailing zeros (and a bare full stop) dropped when asked.
QString ScaledText(int64_t AUnits, int ADecimals, bool ATrim) {
  char text[32];
  char* end = text + sizeof(text);
  char* p = end;
  // The magnitude is taken in unsigned arithmetic, so negating the smallest int64_t does not
  // overflow.
  uint64_t magnitude = AUnits < 0 ? 0 - static_cast<uint64_t>(AUnits) : static_cast<uint64_t>(AUnits);
  bool digits = false;
  // Takes the ADecimals lowest digits first. With ATrim, zeros are skipped only until the first
  // non-zero digit, so only trailing zeros go. For example, 12500 with four decimals gives "1.25"
  // with ATrim and "1.2500" without; 10000 with ATrim gives "1".
  for (int i = 0; i < ADecimals; ++i) {
    const char digit = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    if (ATrim && !digits && digit == '0') continue;
    digits = true;
    *--p = digit;
  }
  // The decimal point is written only when some fraction digit was kept.
  if (digits) *--p = '.';
  // The do-while always writes at least one integer digit, so 500 with four decimals and ATrim
  // gives "0.05".
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  // The sign is prefixed last, so -12500 with four decimals and ATrim gives "-1.25".
  if (AUnits < 0) *--p = '-';
  return QString::fromLatin1(p, end - p);
}

} // namespace

QString JpkMagXmlAmount(Currency AValue) {
  // Rounds half away from zero to two decimals, then writes the rounded raw value divided by 100
  // with two fixed decimals.
  return ScaledText(AValue.Round(2, rndHalfAwayFromZero).Raw() / 100, 2, false);
}

// All Currency::Decimals digits are considered, and only trailing zeros are removed.
QString JpkMagXmlQuantity(Currency AValue) { return ScaledText(AValue.Raw(), Currency::Decimals, true); }

QString TStockJpkMagBuilder::BuildXml(const TStockJpkMagData& AData) {
  CheckWritable(AData);
  TJpkXmlWriter W(ExpectedLength(AData));
  W.Line(0, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  W.Line(0, Format(QStringLiteral("<JPK xmlns=\"%s\" xmlns:etd=\"%s\">"), JpkMagNamespace(AData.Version),
                   JpkMagTypesNamespace(AData.Version)));
  WriteHeader(W, AData);
  WriteSubject(W, AData);
  W.Value(1, QStringLiteral("Magazyn"), Clean(AData.Warehouse, "brak"));
  // Only version 2 writes the method, per-document sections and INW stocktakings. Version 1 writes
  // grouped sections and no stocktaking elements.
  if (AData.Version == jmv2) {
    W.Value(1, QStringLiteral("Metoda"), QString::number(JpkMagMethodNumber(AData.Method)));
    WriteSectionsSecond(W, AData);
    for (const TStockJpkMagCount& count : AData.Inventories) WriteInventory(W, count);
  } else {
    WriteSectionsFirst(W, AData);
  }
  W.Line(0, u"</JPK>");
  return W.Take();
}

QString TStockJpkMagBuilder::FileName(const TStockJpkMagData& AData) {
  // Any character other than an ASCII letter, digit, underscore or hyphen becomes an underscore.
  // For example, "A/1 B" becomes "A_1_B".
  static const QRegularExpression Other(QStringLiteral("[^A-Za-z0-9_\\-]"));
  QString code = AData.WarehouseCode.trimmed();
  code.replace(Other, QStringLiteral("_"));
  // An empty or blank code gets the main-warehouse name.
  if (code.isEmpty()) code = QStringLiteral("GLOWNY");
  // An invalid period date leaves its part of the name empty.
  return Format(QStringLiteral("JPK_MAG_%s_%s_%s_%s.xml"), DigitsOnly(AData.Subject.Nip), code,
                JpkMagXmlDate(AData.DateFrom), JpkMagXmlDate(AData.DateTo));
}
