/*
 * Holds the rules for code schemes, supplier codes and label schemes: codes, captions, defaults,
 * applicability and validation. Enum values are stored as codes one above their ordinal, and
 * captions are read from arrays indexed by ordinal, so enum order and array order must agree. The
 * Init functions reset a record before setting its defaults. The validators return an empty string
 * on success or only the first problem found. SchemeAppliesTo decides whether a scheme fits a
 * warehouse and supplier, and the index helpers search lists by Id.
 */
#include "wms/uWmsCode.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "stock/uStockOrderRepository.h"
#include "wms/uWms.h"

namespace {

// The literals are UTF-8, so Polish characters need fromUtf8 to survive.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Length limits count characters after TrimControl, not the raw text.
int TrimmedLength(const QString& AText) { return static_cast<int>(TrimControl(AText).size()); }

// This is a linear search that returns the first element with that Id, or -1 when there is none or
// the list is empty.
template <typename TList>
int IndexOfId(const TList& AList, int32_t AId) {
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (AList[i].Id == AId) return static_cast<int>(i);
  return -1;
}

// The array index equals the TWmsCodeSchemeKind ordinal, and the last entry belongs to
// wcsOperator. A new kind needs a caption at the same position.
const char* const CodeSchemeKindCaptions[] = {"GTIN / EAN",
                                              "GS1 (partia, data ważności, ilość)",
                                              "Kod wagowy / cenowy (prefiks 20-29)",
                                              "Kod wewnętrzny (kod towaru)",
                                              "Wzór własny",
                                              "Lokalizacja",
                                              "Karta operatora"};
// The array index equals the TWmsLabelBarcode ordinal, and the last entry belongs to wlbQr.
const char* const LabelBarcodeCaptions[] = {"Code128 (kod towaru)", "EAN-13 (GTIN towaru)",
                                            "GS1-128 (GTIN lub kod, partia, data ważności, ilość)",
                                            "GS1 DataMatrix (drukowany jako GS1 QR)", "GS1 QR"};

// These are the default patterns that InitWmsCodeScheme gives new weight and own-pattern schemes.
QString DefaultWeightPattern() { return QStringLiteral("PP KKKKK WWWWW C"); }
QString DefaultOwnPattern() { return QStringLiteral("{KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}"); }

} // namespace

// ---- Codes and captions ----

int CodeSchemeKindCode(TWmsCodeSchemeKind AKind) { return static_cast<int>(AKind) + 1; }

TWmsCodeSchemeKind CodeSchemeKindOfCode(int ACode) {
  // Codes run from 1 to wcsOperator + 1. Any other code, such as 0 or a negative one, falls back
  // to wcsGtin instead of throwing.
  if (ACode < 1 || ACode > wcsOperator + 1) return wcsGtin;
  return static_cast<TWmsCodeSchemeKind>(ACode - 1);
}

QString CodeSchemeKindText(TWmsCodeSchemeKind AKind) {
  const int index = static_cast<int>(AKind);
  // The range check returns an empty caption for a value cast from outside the enum instead of
  // reading past the array.
  return index >= 0 && index <= wcsOperator ? Text(CodeSchemeKindCaptions[index]) : QString();
}

QStringList CodeSchemeKindTexts() {
  QStringList texts;
  for (const char* caption : CodeSchemeKindCaptions) texts << Text(caption);
  return texts;
}

// Only these three kinds read the prefix; the header of ValidateWmsCodeScheme requires it only for
// wcsOperator.
bool SchemeKindUsesPrefix(TWmsCodeSchemeKind AKind) {
  return AKind == wcsInternal || AKind == wcsLocation || AKind == wcsOperator;
}

bool SchemeKindUsesPattern(TWmsCodeSchemeKind AKind) { return AKind == wcsWeight || AKind == wcsPattern; }

int LabelBarcodeCode(TWmsLabelBarcode ABarcode) { return static_cast<int>(ABarcode) + 1; }

TWmsLabelBarcode LabelBarcodeOfCode(int ACode) {
  // Codes outside 1 to wlbQr + 1 fall back to wlbCode128.
  if (ACode < 1 || ACode > wlbQr + 1) return wlbCode128;
  return static_cast<TWmsLabelBarcode>(ACode - 1);
}

QString LabelBarcodeText(TWmsLabelBarcode ABarcode) {
  const int index = static_cast<int>(ABarcode);
  return index >= 0 && index <= wlbQr ? Text(LabelBarcodeCaptions[index]) : QString();
}

QStringList LabelBarcodeTexts() {
  QStringList texts;
  for (const char* caption : LabelBarcodeCaptions) texts << Text(caption);
  return texts;
}

bool LabelBarcodeIsGs1(TWmsLabelBarcode ABarcode) {
  // These are the three symbologies that can carry batch, expiry and quantity.
  // ValidateWmsLabelScheme treats every other one as carrying the product code only.
  return ABarcode == wlbGs1_128 || ABarcode == wlbGs1DataMatrix || ABarcode == wlbQr;
}

// ---- Defaults ----

void InitWmsCodeScheme(TWmsCodeScheme& AScheme, int32_t ACompanyId, TWmsCodeSchemeKind AKind) {
  // The reset clears any fields left from a previous record. WarehouseId -1 makes the scheme apply
  // to every warehouse, because SchemeAppliesTo skips the warehouse test for negative ids.
  AScheme = TWmsCodeScheme();
  AScheme.CompanyId = ACompanyId;
  AScheme.WarehouseId = -1;
  AScheme.Kind = AKind;
  AScheme.Active = true;
  AScheme.Name = CodeSchemeKindText(AKind);
  switch (AKind) {
  case wcsGs1: AScheme.ExpiryAi = QStringLiteral("17"); break;
  case wcsWeight:
    AScheme.Pattern = DefaultWeightPattern();
    // Weight schemes start with three decimal places, inside the 0 to 4 range the validator
    // allows.
    AScheme.Decimals = 3;
    break;
  case wcsPattern: AScheme.Pattern = DefaultOwnPattern(); break;
  default: break;
  }
}

void InitWmsSupplierCode(TWmsSupplierCode& ACode, int32_t ACompanyId) {
  // The reset leaves ProductId 0, which ValidateWmsSupplierCode refuses until a product is chosen.
  ACode = TWmsSupplierCode();
  ACode.CompanyId = ACompanyId;
}

void InitWmsLabelScheme(TWmsLabelScheme& AScheme, int32_t ACompanyId) {
  AScheme = TWmsLabelScheme();
  AScheme.CompanyId = ACompanyId;
  // New label schemes default to GS1-128 with code, batch and expiry; quantity stays off.
  AScheme.Barcode = wlbGs1_128;
  AScheme.IncludeCode = true;
  AScheme.IncludeBatch = true;
  AScheme.IncludeExpiry = true;
}

// ---- Applicability ----

bool SchemeHasSupplier(const TWmsCodeScheme& AScheme) {
  // A supplier counts as set when any one of id, name or tax id is given; blank name or tax id
  // after TrimControl do not count.
  return AScheme.Supplier.Id != 0 || !TrimControl(AScheme.Supplier.Name).isEmpty() ||
         !TrimControl(AScheme.Supplier.TaxId).isEmpty();
}

bool SchemeAppliesTo(const TWmsCodeScheme& AScheme, int32_t AWarehouseId, const TStockParty& ASupplier) {
  // A negative WarehouseId matches every warehouse, and any other value must match exactly. A
  // scheme without a supplier applies to all suppliers; otherwise TStockOrderRepository::SameParty
  // decides.
  if (AScheme.WarehouseId >= 0 && AScheme.WarehouseId != AWarehouseId) return false;
  return !SchemeHasSupplier(AScheme) || TStockOrderRepository::SameParty(AScheme.Supplier, ASupplier);
}

// ---- Validation ----

QString ValidateWmsCodeScheme(const TWmsCodeScheme& AScheme) {
  // The checks run in a fixed order: the name, then the lengths, then the kind's own rules. The
  // first failure is the message returned.
  if (TrimControl(AScheme.Name).isEmpty()) return Text("Podaj nazwę schematu kodów.");
  if (TrimmedLength(AScheme.Name) > WmsCodeSchemeNameMaxLength)
    return Format(Text("Nazwa schematu może mieć najwyżej %d znaków."), WmsCodeSchemeNameMaxLength);
  if (TrimmedLength(AScheme.Prefix) > WmsCodeSchemePrefixMaxLength)
    return Format(Text("Prefiks może mieć najwyżej %d znaków."), WmsCodeSchemePrefixMaxLength);
  if (TrimmedLength(AScheme.Pattern) > WmsCodeSchemePatternMaxLength)
    return Format(Text("Wzór może mieć najwyżej %d znaków."), WmsCodeSchemePatternMaxLength);
  if (TrimmedLength(AScheme.Description) > WmsDescriptionMaxLength)
    return Format(Text("Opis schematu może mieć najwyżej %d znaków."), WmsDescriptionMaxLength);
  switch (AScheme.Kind) {
  case wcsGs1:
    // Only the exact texts "17" and "15" pass, with no trimming.
    if (AScheme.ExpiryAi != u"17" && AScheme.ExpiryAi != u"15")
      return Text("Data ważności w kodzie GS1: AI 17 (termin ważności) albo 15 (data minimalnej trwałości).");
    break;
  case wcsWeight:
    // An empty weight pattern skips ValidateWeightPattern, but the decimals range is still
    // checked.
    if (!TrimControl(AScheme.Pattern).isEmpty())
      if (const QString message = ValidateWeightPattern(AScheme.Pattern); !message.isEmpty()) return message;
    if (AScheme.Decimals < 0 || AScheme.Decimals > 4) return Text("Kod wagowy: od 0 do 4 miejsc dziesiętnych.");
    break;
  case wcsPattern: {
    TWmsPatternParts parts;
    QString message;
    // The own pattern must always parse, even when empty; the parser's message is returned as is.
    if (!ParseCodePattern(AScheme.Pattern, parts, message)) return message;
    break;
  }
  case wcsOperator:
    // An operator card needs a non-blank prefix, otherwise a card code could read as a product
    // code.
    if (TrimControl(AScheme.Prefix).isEmpty())
      return Text("Karta operatora: podaj prefiks kodu karty (np. OP:), żeby kodu karty nie pomylić z towarem.");
    break;
  // These kinds have no rules beyond the common ones.
  case wcsGtin:
  case wcsInternal:
  case wcsLocation: break;
  }
  return QString();
}

QString ValidateWmsSupplierCode(const TWmsSupplierCode& ACode) {
  // ProductId 0 means no product has been chosen.
  if (ACode.ProductId == 0) return Text("Wybierz towar.");
  if (TrimControl(ACode.Code).isEmpty()) return Text("Podaj kod.");
  if (TrimmedLength(ACode.Code) > WmsSupplierCodeMaxLength)
    return Format(Text("Kod może mieć najwyżej %d znaków."), WmsSupplierCodeMaxLength);
  return QString();
}

QString ValidateWmsLabelScheme(const TWmsLabelScheme& AScheme) {
  if (TrimControl(AScheme.Name).isEmpty()) return Text("Podaj nazwę schematu etykiety.");
  if (TrimmedLength(AScheme.Name) > WmsLabelSchemeNameMaxLength)
    return Format(Text("Nazwa schematu etykiety może mieć najwyżej %d znaków."), WmsLabelSchemeNameMaxLength);
  // A label must include at least one of the four kinds of data.
  if (!AScheme.IncludeCode && !AScheme.IncludeBatch && !AScheme.IncludeExpiry && !AScheme.IncludeQuantity)
    return Text("Zaznacz co najmniej jedną daną etykiety (kod, partia, data ważności, ilość).");
  // Example: EAN-13 with IncludeCode off is refused even when batch is on, because that symbology
  // carries only the product code.
  if (!LabelBarcodeIsGs1(AScheme.Barcode) && !AScheme.IncludeCode)
    return Format(Text("%s zawiera tylko kod towaru - zaznacz „Kod”."), LabelBarcodeText(AScheme.Barcode));
  return QString();
}

// The words come in a fixed order, joined with commas; the result is an empty string when nothing
// is included.
QString LabelSchemeContentText(const TWmsLabelScheme& AScheme) {
  QStringList words;
  if (AScheme.IncludeCode) words << QStringLiteral("kod");
  if (AScheme.IncludeBatch) words << QStringLiteral("partia");
  if (AScheme.IncludeExpiry) words << Text("data ważności");
  if (AScheme.IncludeQuantity) words << Text("ilość");
  return words.join(QStringLiteral(", "));
}

// ---- Arrays ----

int IndexOfWmsCodeScheme(const TWmsCodeSchemes& ASchemes, int32_t AId) { return IndexOfId(ASchemes, AId); }
int IndexOfWmsSupplierCode(const TWmsSupplierCodes& ACodes, int32_t AId) { return IndexOfId(ACodes, AId); }
int IndexOfWmsLabelScheme(const TWmsLabelSchemes& ASchemes, int32_t AId) { return IndexOfId(ASchemes, AId); }

void DeleteWmsCodeSchemeAt(TWmsCodeSchemes& ASchemes, int AIndex) {
  // An out-of-range index throws instead of being ignored. On an empty list the message shows the
  // range as 0..-1.
  if (AIndex < 0 || AIndex >= ASchemes.size())
    throw EArgumentOutOfRangeException(Format(QStringLiteral("Indeks %d poza zakresem tablicy (0..%d)."), AIndex,
                                              static_cast<int>(ASchemes.size()) - 1));
  ASchemes.removeAt(AIndex);
}
