// Recognition of one scanned code: element strings, location labels, the firm's code schemes, supplier
// codes and the catalogue, every match a candidate and the first one the answer.
#include "wms/uWmsCode.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "wms/uWms.h"

#include <QLocale>

namespace {

// Messages below hold non-ASCII letters, so they are read as UTF-8.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The code begins with the prefix, letter case ignored by the user's locale.
bool StartsWithIgnoringCase(const QString& ACode, const QString& APrefix) {
  // An empty prefix never matches. Both sides are upper-cased with the default locale before
  // comparing.
  if (APrefix.isEmpty() || ACode.size() < APrefix.size()) return false;
  const QLocale locale;
  return locale.toUpper(ACode.left(APrefix.size())) == locale.toUpper(APrefix);
}

// An unrecognised result: the code and the reason, every other field empty (the factor too).
TWmsScanResult UnknownScan(const QString& ACode, const QString& AReason) {
  TWmsScanResult result;
  result.Factor = Currency();
  result.Code = ACode;
  result.Reason = AReason;
  return result;
}

// A location result carries no product, unit or quantity; those keep the result type's defaults.
TWmsScanResult LocationScan(const QString& ACode, const QString& ASchemeName, int32_t ALocationId,
                            const QString& ALocationCode) {
  TWmsScanResult result;
  result.Kind = wskLocation;
  result.Code = ACode;
  result.SchemeName = ASchemeName;
  result.LocationId = ALocationId;
  result.LocationCode = ALocationCode;
  return result;
}

// The first of the GTIN's variants that the lookup knows.
bool FindByGtinVariants(IWmsCodeLookup& ALookup, const QString& AGtin, int32_t& AProductId, QString& AUnitName) {
  // Outputs are reset before each lookup so a failed attempt leaves nothing behind. When no
  // variant is known they end as 0 and empty.
  for (const QString& variant : GtinVariants(AGtin)) {
    AProductId = 0;
    AUnitName.clear();
    if (ALookup.FindProductByGtin(variant, AProductId, AUnitName)) return true;
  }
  AProductId = 0;
  AUnitName.clear();
  return false;
}

// The candidates of one recognition and the kind of rule of the first.
class TCandidates {
public:
  // Keeps candidates in the order they were added; Recognize adds location first, then schemes,
  // supplier codes and barcodes.
  bool IsEmpty() const { return FList.isEmpty(); }
  // Drops a result equal to one in the list in kind, product, location, operator and unit.
  void Add(const TWmsScanResult& AResult, TWmsCodeSchemeKind AKind) {
    // Two rules that find the same product in the same unit give one candidate. Code and scheme
    // name are not compared, so the first rule's scheme name is kept.
    for (const TWmsScanResult& known : FList)
      if (known.Kind == AResult.Kind && known.ProductId == AResult.ProductId &&
          known.LocationId == AResult.LocationId && known.OperatorCode == AResult.OperatorCode &&
          known.UnitName == AResult.UnitName)
        return;
    // The kind is taken only from the first candidate, which is the one that becomes the answer.
    if (FList.isEmpty()) FKind = AKind;
    FList.append(AResult);
  }
  const QList<TWmsScanResult>& List() const { return FList; }
  TWmsCodeSchemeKind Kind() const { return FKind; }

private:
  QList<TWmsScanResult> FList;
  // Stays wcsGtin until a first candidate is added.
  TWmsCodeSchemeKind FKind = wcsGtin;
};

} // namespace

// Builds a product result whose unit factor comes from the lookup. With no unit name, Factor keeps
// the result type's default.
TWmsScanResult MakeProductScan(IWmsCodeLookup& ALookup, const QString& ACode, const QString& ASchemeName,
                               int32_t AProductId, const QString& AUnitName) {
  TWmsScanResult result;
  result.Kind = wskProduct;
  result.Code = ACode;
  result.SchemeName = ASchemeName;
  result.ProductId = AProductId;
  result.UnitName = AUnitName;
  if (!AUnitName.isEmpty()) {
    result.Factor = ALookup.UnitFactor(AProductId, AUnitName);
    // A zero or negative factor is treated as an unknown unit, and the result falls back to the
    // base unit with factor 1.
    if (result.Factor.Sign() <= 0) {
      result.UnitName.clear();
      result.Factor = Currency::FromInt(1);
    }
  }
  return result;
}

bool RecognizeGs1(const QString& ACode, const TWmsCodeSchemes& ASchemes, IWmsCodeLookup& ALookup,
                  TWmsCodeRecognition& ARecognition) {
  // SchemeKind is GS1 even when recognition fails, so Recognize can return this result as it
  // stands for marked codes.
  ARecognition = TWmsCodeRecognition();
  ARecognition.SchemeKind = wcsGs1;
  QString schemeName = QStringLiteral("GS1");
  QString dateAi = QStringLiteral("17");
  // The first active GS1 scheme supplies the name and the expiry AI. Without one, "GS1" and AI 17
  // are used.
  for (const TWmsCodeScheme& scheme : ASchemes)
    if (scheme.Active && scheme.Kind == wcsGs1) {
      schemeName = scheme.Name;
      dateAi = scheme.ExpiryAi;
      break;
    }

  TWmsGs1Elements elements;
  QString message;
  // A parse failure becomes an unknown result carrying the parser's message.
  if (!ParseGs1(ACode, elements, message)) {
    ARecognition.Scan = UnknownScan(ACode, message);
    return false;
  }
  ARecognition.Elements = elements;

  int32_t productId = 0;
  QString unitName;
  QString value;
  // AI 02 is tried before 01, and AI 240 only when neither is present; each branch leaves its own
  // message for the failure below.
  if (FindGs1Element(elements, QStringLiteral("02"), value) || FindGs1Element(elements, QStringLiteral("01"), value)) {
    if (!FindByGtinVariants(ALookup, value, productId, unitName))
      message = Format(Text("Kod GS1: nie ma w kartotece towaru o GTIN %s."), value);
  } else if (FindGs1Element(elements, QStringLiteral("240"), value)) {
    // The lookup may have written an id before failing, so it is zeroed to reach the unknown
    // branch.
    if (!ALookup.FindProductByCode(value, productId, unitName)) {
      productId = 0;
      message = Format(Text("Kod GS1: nie ma w kartotece towaru o kodzie %s."), value);
    }
  } else {
    message = Text("Kod GS1 bez GTIN (01 / 02) ani kodu towaru (240).");
  }
  // Any branch that found no product returns an unknown result with that branch's message.
  if (productId == 0) {
    ARecognition.Scan = UnknownScan(ACode, message);
    return false;
  }

  TWmsScanResult scan = MakeProductScan(ALookup, ACode, schemeName, productId, unitName);
  if (FindGs1Element(elements, QStringLiteral("10"), value)) scan.Batch = TrimControl(value);
  // The configured AI is tried first, then the other of 17 and 15. "17" gives the order 17, 15;
  // "15" gives 15, 17; the first value that parses as a date wins.
  const QString otherAi = dateAi != u"17" ? QStringLiteral("17") : QStringLiteral("15");
  for (const QString& ai : {dateAi, otherAi}) {
    QDate date;
    if (FindGs1Element(elements, ai, value) && ParseGs1Date(value, date)) {
      scan.Expiry = date;
      break;
    }
  }
  Currency quantity;
  // A net weight overrides the unit: the quantity is in the base unit with factor 1. Otherwise AI
  // 37 or 30 counts whole units, digits only.
  if (Gs1NetWeight(elements, quantity)) {
    scan.Quantity = quantity;
    scan.UnitName.clear();
    scan.Factor = Currency::FromInt(1);
  } else if (FindGs1Element(elements, QStringLiteral("37"), value) ||
             FindGs1Element(elements, QStringLiteral("30"), value)) {
    if (IsAllDigits(value) && DigitsQuantity(value, 0, quantity)) scan.Quantity = quantity;
  }
  ARecognition.Scan = scan;
  // A GS1 result is always the only candidate.
  ARecognition.Candidates = {scan};
  return true;
}

// Tries one scheme's rule on the code; false means no match and leaves AResult default. GS1 and
// location schemes are handled by Recognize itself.
bool MatchCodeScheme(const TWmsCodeScheme& AScheme, const QString& ACode, IWmsCodeLookup& ALookup,
                     TWmsScanResult& AResult) {
  AResult = TWmsScanResult();
  int32_t productId = 0;
  QString unitName;
  const QString prefix = TrimControl(AScheme.Prefix);
  switch (AScheme.Kind) {
  case wcsGtin:
    // Only codes that pass IsGtinCode are looked up.
    if (!IsGtinCode(ACode) || !FindByGtinVariants(ALookup, ACode, productId, unitName)) return false;
    AResult = MakeProductScan(ALookup, ACode, AScheme.Name, productId, unitName);
    return true;
  case wcsWeight: {
    QString productCode;
    QString message;
    Currency weight;
    bool hasWeight = false;
    if (!ParseWeightCode(ACode, AScheme.Pattern, AScheme.Decimals, productCode, weight, hasWeight, message))
      return false;
    // The code is looked up as given, then with leading zeros stripped down to one character:
    // "000123" becomes "123", "0000" becomes "0". The retry happens only if stripping changed
    // something.
    bool found = ALookup.FindProductByCode(productCode, productId, unitName);
    if (!found) {
      QString shorter = productCode;
      while (shorter.size() > 1 && shorter.startsWith(u'0')) shorter.remove(0, 1);
      if (shorter != productCode) found = ALookup.FindProductByCode(shorter, productId, unitName);
    }
    if (!found || productId == 0) return false;
    // Weight codes count in the base unit, whatever unit the lookup gave.
    AResult = MakeProductScan(ALookup, ACode, AScheme.Name, productId, QString());
    if (hasWeight) AResult.Quantity = weight;
    return true;
  }
  case wcsInternal: {
    // The prefix is optional. When set it must match ignoring case, and only the trimmed rest
    // after it is looked up as a product code.
    QString rest = ACode;
    if (!prefix.isEmpty()) {
      if (!StartsWithIgnoringCase(ACode, prefix)) return false;
      rest = ACode.mid(prefix.size());
    }
    rest = TrimControl(rest);
    if (rest.isEmpty() || !ALookup.FindProductByCode(rest, productId, unitName) || productId == 0) return false;
    AResult = MakeProductScan(ALookup, ACode, AScheme.Name, productId, unitName);
    return true;
  }
  case wcsPattern: {
    TWmsPatternParts parts;
    TWmsPatternValues values;
    QString message;
    // The pattern is compiled from the scheme text on every call. A pattern that fails to compile
    // counts the same as a code that does not match.
    if (!ParseCodePattern(AScheme.Pattern, parts, message) || !MatchCodePattern(parts, ACode, values, message))
      return false;
    // Supplier code is tried first, then GTIN variants, then product code; the first one found
    // decides the product.
    bool found = false;
    if (!values.SupplierCode.isEmpty()) found = ALookup.FindSupplierCode(values.SupplierCode, productId, unitName);
    if (!found && !values.Gtin.isEmpty()) found = FindByGtinVariants(ALookup, values.Gtin, productId, unitName);
    if (!found && !values.ProductCode.isEmpty())
      found = ALookup.FindProductByCode(values.ProductCode, productId, unitName);
    if (!found || productId == 0) return false;
    AResult = MakeProductScan(ALookup, ACode, AScheme.Name, productId, unitName);
    // Batch, expiry and quantity come from the pattern's fields, overriding nothing else in the
    // product result.
    AResult.Batch = values.Batch;
    AResult.Expiry = values.Expiry;
    if (values.HasQuantity) AResult.Quantity = values.Quantity;
    return true;
  }
  case wcsOperator:
    // An operator card needs a non-empty prefix and at least one character after it; the trimmed
    // rest is the operator code.
    if (prefix.isEmpty() || ACode.size() <= prefix.size() || !StartsWithIgnoringCase(ACode, prefix)) return false;
    AResult.Kind = wskOperator;
    AResult.Code = ACode;
    AResult.SchemeName = AScheme.Name;
    AResult.OperatorCode = TrimControl(ACode.mid(prefix.size()));
    return true;
  // Recognize handles these kinds before and outside the scheme loop.
  case wcsGs1:
  case wcsLocation:
    return false;
  }
  // Reached only for enum values not listed in the switch.
  return false;
}

TWmsCodeRecognition TWmsCodeRecognizer::Recognize(const QString& ACode, const TWmsCodeSchemes& ASchemes,
                                                  IWmsCodeLookup* ALookup) {
  TWmsCodeRecognition recognition;
  // An empty code is answered before the lookup is checked, so it never throws.
  const QString code = TrimControl(ACode);
  if (code.isEmpty()) {
    recognition.Scan = UnknownScan(code, Text("Pusty kod."));
    return recognition;
  }
  if (!ALookup) throw EArgumentNilException(Text("Rozpoznanie kodu wymaga wyszukiwania towarów i lokalizacji."));
  IWmsCodeLookup& lookup = *ALookup;

  // Element strings; a marked one answers here, also when it fails.
  QString gs1Reason;
  // The marked test sees the untrimmed code, including any leading characters that TrimControl
  // removes.
  const bool marked = LooksLikeGs1(ACode);
  if (marked || LooksLikeUnmarkedGs1(code)) {
    TWmsCodeRecognition gs1;
    // A recognised element string is the whole answer, with one candidate.
    if (RecognizeGs1(code, ASchemes, lookup, gs1)) {
      gs1.Scan.CandidateCount = 1;
      return gs1;
    }
    // A marked code that fails is answered as a GS1 failure and tries no other rule.
    if (marked) {
      gs1.SchemeKind = wcsGs1;
      return gs1;
    }
    // An unmarked code that fails keeps the GS1 reason and elements and goes on through the other
    // rules.
    gs1Reason = gs1.Scan.Reason;
    recognition.Elements = gs1.Elements;
  }

  TCandidates candidates;
  int32_t locationId = 0;
  QString locationCode;
  // Location labels: the first location scheme that finds its location.
  for (const TWmsCodeScheme& scheme : ASchemes) {
    if (!scheme.Active || scheme.Kind != wcsLocation) continue;
    const QString prefix = TrimControl(scheme.Prefix);
    if (prefix.isEmpty() || !StartsWithIgnoringCase(code, prefix)) continue;
    const QString rest = TrimControl(code.mid(prefix.size()));
    if (!rest.isEmpty() && lookup.FindLocation(rest, locationId, locationCode)) {
      candidates.Add(LocationScan(code, scheme.Name, locationId, locationCode), wcsLocation);
      break;
    }
  }
  // The whole code is tried as a plain location only when no location scheme found one.
  if (candidates.IsEmpty() && lookup.FindLocation(code, locationId, locationCode))
    candidates.Add(LocationScan(code, QStringLiteral("Lokalizacja"), locationId, locationCode), wcsLocation);

  // Every other active scheme is tried in the order of ASchemes, and each match becomes a
  // candidate.
  for (const TWmsCodeScheme& scheme : ASchemes) {
    if (!scheme.Active || scheme.Kind == wcsGs1 || scheme.Kind == wcsLocation) continue;
    TWmsScanResult result;
    if (MatchCodeScheme(scheme, code, lookup, result)) candidates.Add(result, scheme.Kind);
  }

  int32_t productId = 0;
  QString unitName;
  // A supplier code with no scheme counts as an internal code.
  if (lookup.FindSupplierCode(code, productId, unitName) && productId != 0)
    candidates.Add(MakeProductScan(lookup, code, Text("Kod dostawcy"), productId, unitName), wcsInternal);

  productId = 0;
  unitName.clear();
  const bool isGtin = IsGtinCode(code);
  // The barcode lookup comes first. GTIN variants are tried only for GTIN-shaped codes, and the
  // candidate's kind follows that shape.
  bool found = lookup.FindProductByBarcode(code, productId, unitName) && productId != 0;
  if (!found && isGtin) found = FindByGtinVariants(lookup, code, productId, unitName) && productId != 0;
  if (found) candidates.Add(MakeProductScan(lookup, code, QString(), productId, unitName), isGtin ? wcsGtin : wcsInternal);

  if (candidates.IsEmpty()) {
    // The reason from an unmarked GS1 attempt is preferred over the generic message.
    recognition.Scan = UnknownScan(
        code, !gs1Reason.isEmpty()
                  ? gs1Reason
                  : Format(Text("Nieznany kod %s - nie pasuje do żadnego schematu, lokalizacji ani towaru."), code));
    return recognition;
  }
  // The first candidate is the answer. CandidateCount reports all of them so the caller can ask
  // the user to choose.
  recognition.Candidates = candidates.List();
  recognition.Scan = recognition.Candidates.first();
  recognition.Scan.CandidateCount = static_cast<int32_t>(recognition.Candidates.size());
  recognition.SchemeKind = candidates.Kind();
  return recognition;
}

// Builds one line of text describing a scan.
QString ScanResultText(const TWmsScanResult& AScan) {
  QString text;
  switch (AScan.Kind) {
  case wskProduct: {
    text = Format(QStringLiteral("Towar (id %d)"), AScan.ProductId);
    // The factor is shown only together with a unit name.
    if (!AScan.UnitName.isEmpty())
      text += Format(Text(", jednostka %s ×%s"), AScan.UnitName, WmsQuantityText(AScan.Factor));
    // A zero quantity is left out.
    if (!AScan.Quantity.IsZero()) text += Text(", ilość ") + WmsQuantityText(AScan.Quantity);
    const QString batch = BatchText(AScan.Batch, AScan.Expiry);
    if (!batch.isEmpty()) text += QStringLiteral(", partia ") + batch;
    break;
  }
  case wskLocation:
    text = QStringLiteral("Lokalizacja ") + AScan.LocationCode;
    break;
  case wskOperator:
    text = QStringLiteral("Karta operatora ") + AScan.OperatorCode;
    break;
  case wskUnknown:
    text = AScan.Reason.isEmpty() ? QStringLiteral("Nieznany kod.") : AScan.Reason;
    break;
  }
  // The scheme name is added for every kind, including unknown results.
  if (!AScan.SchemeName.isEmpty()) text += QStringLiteral(" (schemat: ") + AScan.SchemeName + u')';
  // Counts the other candidates: a count of 3 reports 2 others.
  if (AScan.CandidateCount > 1)
    text += Format(Text("; kod pasuje też do %d innych - wybierz właściwy."), AScan.CandidateCount - 1);
  return text;
}
