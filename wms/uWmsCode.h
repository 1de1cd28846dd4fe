#pragma once
// Product marking: GS1 element strings and GTINs, weight codes, the firm's own code patterns, and the
// records of code schemes, supplier codes and label schemes with their defaults, codes, captions and
// validation. Pure functions only: nothing here touches the database, and nothing raises on bad input
// (a false result or a message instead), except DeleteWmsCodeSchemeAt's range error and recognition
// without a lookup.
// Recognition asks everything it needs of the store through IWmsCodeLookup.
//
// Trimming removes every character of code 32 or less at both ends (TrimControl). Digits are the
// ASCII digits 0 to 9 only. Quantities are Currency (four decimals).
#include "common/uCurrency.h"
#include "stock/uStockDocument.h"
#include "wms/uWmsScan.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// ==== GS1 element strings and GTIN (uWmsCodeGs1.cpp) ====

// The group separator: the transmitted form of FNC1 between two fields.
inline constexpr QChar Gs1Separator{0x1D};

// One element of an element string: the application identifier (2 to 4 digits, no brackets) and its data.
struct TWmsGs1Element {
  QString Ai;
  QString Value;

  static TWmsGs1Element Make(const QString& AAi, const QString& AValue);
};
// In the order of the element string; the same AI may repeat, look-ups take the first.
using TWmsGs1Elements = QList<TWmsGs1Element>;

// Not empty and only the ASCII digits 0 to 9.
bool IsAllDigits(const QString& AText);
// The GS1 modulo-10 check digit of the digits (rightmost weighted 3); -1 when a character is not a digit.
int GtinCheckDigit(const QString& ADigits);
// After trimming: 8, 12, 13 or 14 digits whose last is the check digit of the others.
bool IsGtinCode(const QString& ACode);
// The trimmed code first; for 14 digits also its 13-, 12- and 8-digit forms without the leading zeros.
QStringList GtinVariants(const QString& ACode);
// The trimmed code without one leading symbology identifier (]C1, ]d2, ]Q3, ]e0, ]J1, ]Q1); AMarked
// tells that one was removed or that the code began with a GS.
QString StripSymbologyIdentifier(const QString& ACode, bool& AMarked);
// Marked as an element string: an identifier, a GS anywhere, or a leading bracketed AI.
bool LooksLikeGs1(const QString& ACode);
// An unmarked element string of more than one element that begins with the GTIN of AI 01 or 02.
bool LooksLikeUnmarkedGs1(const QString& ACode);
// Digits of the known AI the text begins with (2, 3 or 4), 0 for an unknown one.
int Gs1AiLength(const QString& AText);
// Fixed data length of the AI, 0 for variable-length data.
int Gs1FixedDataLength(const QString& AAi);
// The elements of a bracketed or GS-separated element string; false with a message. After a failure the
// elements are not to be used.
bool ParseGs1(const QString& ACode, TWmsGs1Elements& AElements, QString& AMessage);
// The value of the first element with exactly that AI.
bool FindGs1Element(const TWmsGs1Elements& AElements, const QString& AAi, QString& AValue);
// The net weight in kilograms of the first 310n element with digits; false and 0 without one (or when
// its number is too large for a quantity).
bool Gs1NetWeight(const TWmsGs1Elements& AElements, Currency& AQuantity);
// "yymmdd" of the years 2000 to 2099; day 00 is the last day of the month.
bool ParseGs1Date(const QString& AText, QDate& ADate);
// "(AI)value" for each element, nothing between.
QString Gs1HumanText(const TWmsGs1Elements& AElements);
// The fixed-length elements first, then the variable-length ones separated by one GS; no leading FNC1.
QString Gs1DataString(const TWmsGs1Elements& AElements);
// "yymmdd"; empty for no date.
QString Gs1DateText(const QDate& ADate);
// The digits as an integer divided by 10 once per decimal, each step rounded to four decimals with halves
// to even (exact up to 4 decimals); false when the number is too large for a quantity.
bool DigitsQuantity(const QString& ADigits, int ADecimals, Currency& AQuantity);

// ==== Weight codes (uWmsCodeGs1.cpp) ====

// A 13-character pattern over the digits of an EAN-13 code (blanks ignored, any case): P prefix,
// K product code, W weight, X ignored, C check digit, or a digit the code must have there.
QString ValidateWeightPattern(const QString& APattern);
// Reads a weight code by the pattern; the weight digits are divided by 10 per decimal. False with a message.
bool ParseWeightCode(const QString& ACode, const QString& APattern, int ADecimals, QString& AProductCode,
                     Currency& AQuantity, bool& AHasQuantity, QString& AMessage);

// ==== Own code patterns (uWmsCodePattern.cpp) ====

enum TWmsPatternToken {
  wptLiteral, wptProductCode, wptGtin, wptSupplierCode, wptBatch, wptExpiry, wptQuantity, wptSkip
};

// One part of a compiled pattern.
struct TWmsPatternPart {
  TWmsPatternToken Token = wptLiteral;
  QString Text;       // fixed text as written (wptLiteral only)
  int Length = 0;     // characters of the code; 0: variable length
  QString DateFormat; // wptExpiry: RRMMDD, DDMMRR, DDMMRRRR or RRRRMMDD
  int Decimals = 0;   // fixed-length wptQuantity: implied decimal places, 0 to 4
};
using TWmsPatternParts = QList<TWmsPatternPart>;

// What a code read by a pattern yields.
struct TWmsPatternValues {
  QString ProductCode;
  QString Gtin;
  QString SupplierCode;
  QString Batch;
  QDate Expiry; // invalid: none
  Currency Quantity;
  bool HasQuantity = false;
};

// Compiles "{KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}" and the like into parts; false with a message.
bool ParseCodePattern(const QString& APattern, TWmsPatternParts& AParts, QString& AMessage);
// Reads the trimmed code by the parts; false with a message.
bool MatchCodePattern(const TWmsPatternParts& AParts, const QString& ACode, TWmsPatternValues& AValues,
                      QString& AMessage);
// 6 for RRMMDD and DDMMRR, 8 for DDMMRRRR and RRRRMMDD, 0 for any other text.
int PatternDateLength(const QString& AFormat);
// A date of the format; day 00 is the last day of the month.
bool ParsePatternDate(const QString& AText, const QString& AFormat, QDate& ADate);

// ==== Code schemes, supplier codes and label schemes (uWmsCodeScheme.cpp) ====

// Stored as ordinal + 1.
enum TWmsCodeSchemeKind { wcsGtin, wcsGs1, wcsWeight, wcsInternal, wcsPattern, wcsLocation, wcsOperator };
// Stored as ordinal + 1.
enum TWmsLabelBarcode { wlbCode128, wlbEan13, wlbGs1_128, wlbGs1DataMatrix, wlbQr };

// Limits of the texts, counted on the trimmed texts.
constexpr int WmsCodeSchemeNameMaxLength = 100;
constexpr int WmsCodeSchemePrefixMaxLength = 20;
constexpr int WmsCodeSchemePatternMaxLength = 200;
constexpr int WmsSupplierCodeMaxLength = 50;
constexpr int WmsLabelSchemeNameMaxLength = 100;

// A rule by which scanned codes are read.
struct TWmsCodeScheme {
  int32_t Id = 0; // 0: new
  int32_t CompanyId = 0;
  int32_t WarehouseId = 0; // negative: every warehouse; 0: the main warehouse
  TStockParty Supplier;    // empty: any supplier
  QString Name;
  TWmsCodeSchemeKind Kind = wcsGtin;
  int32_t Position = 0; // recognition tries the schemes in this order
  bool Active = false;
  QString Prefix;   // internal, location and operator-card codes
  QString Pattern;  // weight-code pattern or own pattern
  QString ExpiryAi; // GS1: "17" or "15"
  int32_t Decimals = 0; // weight: decimal places of the weight, 0 to 4
  QString Description;
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
};
using TWmsCodeSchemes = QList<TWmsCodeScheme>;

// A code under which a supplier (or the firm itself) marks one product in one unit.
struct TWmsSupplierCode {
  int32_t Id = 0;
  int32_t CompanyId = 0;
  int32_t ProductId = 0;
  TStockParty Supplier; // empty: the firm's own code
  QString Code;
  QString UnitName; // the unit one scan means; empty: the base unit
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ProductCode; // display, from the catalogue
  QString ProductName;
  QString BaseUnit;
};
using TWmsSupplierCodes = QList<TWmsSupplierCode>;

// What a printed product label carries and in which symbology.
struct TWmsLabelScheme {
  int32_t Id = 0;
  int32_t CompanyId = 0;
  QString Name;
  TWmsLabelBarcode Barcode = wlbCode128;
  bool IncludeCode = false;
  bool IncludeBatch = false;
  bool IncludeExpiry = false;
  bool IncludeQuantity = false;
  bool IsDefault = false;
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
};
using TWmsLabelSchemes = QList<TWmsLabelScheme>;

int CodeSchemeKindCode(TWmsCodeSchemeKind AKind);
// A code outside 1..7 reads as wcsGtin.
TWmsCodeSchemeKind CodeSchemeKindOfCode(int ACode);
QString CodeSchemeKindText(TWmsCodeSchemeKind AKind);
// The seven captions in enumeration order.
QStringList CodeSchemeKindTexts();
bool SchemeKindUsesPrefix(TWmsCodeSchemeKind AKind);
bool SchemeKindUsesPattern(TWmsCodeSchemeKind AKind);
int LabelBarcodeCode(TWmsLabelBarcode ABarcode);
// A code outside 1..5 reads as wlbCode128.
TWmsLabelBarcode LabelBarcodeOfCode(int ACode);
QString LabelBarcodeText(TWmsLabelBarcode ABarcode);
// The five captions in enumeration order.
QStringList LabelBarcodeTexts();
bool LabelBarcodeIsGs1(TWmsLabelBarcode ABarcode);

// ---- Defaults: each clears the whole record first ----
void InitWmsCodeScheme(TWmsCodeScheme& AScheme, int32_t ACompanyId, TWmsCodeSchemeKind AKind);
void InitWmsSupplierCode(TWmsSupplierCode& ACode, int32_t ACompanyId);
void InitWmsLabelScheme(TWmsLabelScheme& AScheme, int32_t ACompanyId);

// The scheme's supplier has an id, a name or a tax id.
bool SchemeHasSupplier(const TWmsCodeScheme& AScheme);
// The scheme is for every warehouse or this one, and for any supplier or the same party as this one.
bool SchemeAppliesTo(const TWmsCodeScheme& AScheme, int32_t AWarehouseId, const TStockParty& ASupplier);

// ---- Validation: the first problem's message, empty when valid ----
QString ValidateWmsCodeScheme(const TWmsCodeScheme& AScheme);
QString ValidateWmsSupplierCode(const TWmsSupplierCode& ACode);
QString ValidateWmsLabelScheme(const TWmsLabelScheme& AScheme);

// "kod, partia, data ważności, ilość" for the data the label carries.
QString LabelSchemeContentText(const TWmsLabelScheme& AScheme);

// ---- Arrays: by Id, -1 when absent ----
int IndexOfWmsCodeScheme(const TWmsCodeSchemes& ASchemes, int32_t AId);
int IndexOfWmsSupplierCode(const TWmsSupplierCodes& ACodes, int32_t AId);
int IndexOfWmsLabelScheme(const TWmsLabelSchemes& ASchemes, int32_t AId);
// Raises EArgumentOutOfRangeException "Indeks %d poza zakresem tablicy (0..%d)." outside the array.
void DeleteWmsCodeSchemeAt(TWmsCodeSchemes& ASchemes, int AIndex);

// ==== Code recognition (uWmsCodeRecognition.cpp) ====

// What the recognition of one code found.
struct TWmsCodeRecognition {
  TWmsScanResult Scan; // the first candidate, or an unrecognised result with its reason
  // The kind of rule of the answer; wcsGtin when nothing was recognised, but wcsGs1 after a failed
  // marked element string.
  TWmsCodeSchemeKind SchemeKind = wcsGtin;
  QList<TWmsScanResult> Candidates; // distinct matches in the order found
  TWmsGs1Elements Elements;         // of an element string that parsed
};

// The questions recognition asks of the catalogue, the locations and the supplier codes, bound by its
// creator to one firm, warehouse and supplier. A false answer leaves the id 0 and the texts empty; an
// empty unit name means the product's base unit. Errors of the store pass to the caller.
class IWmsCodeLookup {
public:
  virtual ~IWmsCodeLookup() = default;
  virtual bool FindLocation(const QString& ACode, int32_t& ALocationId, QString& ALocationCode) = 0;
  // By the product code; the unit is always the base unit.
  virtual bool FindProductByCode(const QString& ACode, int32_t& AProductId, QString& AUnitName) = 0;
  // By the GTIN of a product or of one of its units.
  virtual bool FindProductByGtin(const QString& AGtin, int32_t& AProductId, QString& AUnitName) = 0;
  // By the catalogue's barcode search over the whole text: GTIN, unit GTIN, else product code.
  virtual bool FindProductByBarcode(const QString& ACode, int32_t& AProductId, QString& AUnitName) = 0;
  // A supplier code valid for the bound supplier.
  virtual bool FindSupplierCode(const QString& ACode, int32_t& AProductId, QString& AUnitName) = 0;
  // Base units per one unit of that name; 1 for an empty name; 0 or less when not found.
  virtual Currency UnitFactor(int32_t AProductId, const QString& AUnitName) = 0;
};

class TWmsCodeRecognizer {
public:
  TWmsCodeRecognizer() = delete;
  // Element strings, location schemes, plain location, code schemes in their order, supplier code,
  // catalogue. A blank code is an unrecognised result "Pusty kod."; a null lookup raises
  // EArgumentNilException.
  static TWmsCodeRecognition Recognize(const QString& ACode, const TWmsCodeSchemes& ASchemes, IWmsCodeLookup* ALookup);
};

// The GS1 stage over a trimmed code: true with the product answer, false with the reason in
// ARecognition.Scan (SchemeKind wcsGs1 either way).
bool RecognizeGs1(const QString& ACode, const TWmsCodeSchemes& ASchemes, IWmsCodeLookup& ALookup,
                  TWmsCodeRecognition& ARecognition);
// One code scheme of a kind other than GS1 and location over the trimmed code.
bool MatchCodeScheme(const TWmsCodeScheme& AScheme, const QString& ACode, IWmsCodeLookup& ALookup,
                     TWmsScanResult& AResult);
// A product result; a unit whose factor is not above 0 is dropped (factor 1, base unit).
TWmsScanResult MakeProductScan(IWmsCodeLookup& ALookup, const QString& ACode, const QString& ASchemeName,
                               int32_t AProductId, const QString& AUnitName);
// "Towar (id 5), jednostka karton ×12 (schemat: GTIN)" and the like, for the product-marking windows.
QString ScanResultText(const TWmsScanResult& AScan);
