/*
 * Pure helpers for catalogue items. They cover kind captions, default units and code prefixes
 * taken from a small table, and the VAT code list with its conversion to a whole percent. They
 * also hold GTU and GTIN checks, conversions between an extra unit and the base unit, and values
 * of set components. NormalizeProduct tidies the text fields and, only for a listed VAT code,
 * recalculates one price from the other through RecalculatePrices. The array helpers are linear
 * scans that return the first match or -1.
 */
#include "stock/uProduct.h"

#include "common/uFormat.h"

#include <QCollator>
#include <QLocale>

namespace {

struct TKindInfo {
  const char* Caption;
  const char* Unit;
  const char* Prefix;
};

// Rows are indexed by the kind's integer value.
const TKindInfo KindInfo[] = {
    {"Towar", "szt.", "TOW"},
    {"Usługa", "usł.", "USL"},
    {"Zestaw", "kpl.", "ZES"},
};

const TKindInfo& InfoOf(TProductKind AKind) {
  const int index = static_cast<int>(AKind);
  // An integer value outside the three rows falls back to row 0.
  return KindInfo[index >= 0 && index < 3 ? index : 0];
}

// Optional sign and ASCII digits, within 32 bits.
bool ParseWholeNumber(const QString& AText, int& AValue) {
  qsizetype i = 0;
  bool negative = false;
  if (i < AText.size() && (AText[i] == u'+' || AText[i] == u'-')) {
    negative = AText[i] == u'-';
    ++i;
  }
  if (i >= AText.size()) return false;
  int64_t value = 0;
  for (; i < AText.size(); ++i) {
    const char16_t c = AText[i].unicode();
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
    // The limit is checked after every digit, so value stays below 2^31·10 and the int64
    // arithmetic never overflows.
    if (value > 2147483647LL + (negative ? 1 : 0)) return false;
  }
  AValue = static_cast<int>(negative ? -value : value);
  return true;
}

// Only a–z change; other letters keep their case.
QString AsciiUpper(const QString& AText) {
  QString result = AText;
  for (QChar& c : result)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
  return result;
}

template <typename TList, typename TPredicate>
int IndexWhere(const TList& AList, TPredicate APredicate) {
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (APredicate(AList[i])) return static_cast<int>(i);
  return -1;
}

// Only U+0020 spaces are removed; other blank characters stay.
QString WithoutBlanks(const QString& AText) {
  QString result = AText;
  result.remove(u' ');
  return result;
}

} // namespace

// The stored number is the kind's integer value plus one. ProductKindOf reverses this and maps any
// unknown number to goods: 2 → pkService, while 0 or 7 → pkGoods.
int ProductKindValue(TProductKind AKind) { return static_cast<int>(AKind) + 1; }

TProductKind ProductKindOf(int AValue) {
  switch (AValue) {
  case 2: return pkService;
  case 3: return pkSet;
  default: return pkGoods;
  }
}

QString ProductKindText(TProductKind AKind) { return QString::fromUtf8(InfoOf(AKind).Caption); }
bool IsGoodsKind(TProductKind AKind) { return AKind == pkGoods; }
QString DefaultUnitName(TProductKind AKind) { return QString::fromUtf8(InfoOf(AKind).Unit); }
QString ProductCodePrefix(TProductKind AKind) { return QString::fromUtf8(InfoOf(AKind).Prefix); }

// Goods recipes take only goods, sets take goods and services, and any other kind takes none.
TProductKinds AllowedComponentKinds(TProductKind AParentKind) {
  switch (AParentKind) {
  case pkGoods: return {pkGoods};
  case pkSet: return {pkGoods, pkService};
  default: return {};
  }
}

QStringList VatRateCodes() {
  static const QStringList Codes = {
      QStringLiteral("23"),   QStringLiteral("8"),    QStringLiteral("5"),     QStringLiteral("0 KR"),
      QStringLiteral("0 WDT"), QStringLiteral("0 EX"), QStringLiteral("zw"),    QStringLiteral("oo"),
      QStringLiteral("np I"), QStringLiteral("np II"), QStringLiteral("22"),    QStringLiteral("7"),
      QStringLiteral("4"),    QStringLiteral("3")};
  return Codes;
}

// An exact, case-sensitive match. NormalizeVatRate is what maps other spellings to a listed code
// through SameTextAscii.
bool IsValidVatRate(const QString& AText) { return VatRateCodes().contains(AText); }

QString NormalizeVatRate(const QString& AText) {
  const QString text = NormalizeSpaces(AText);
  for (const QString& code : VatRateCodes())
    if (SameTextAscii(code, text)) return code;
  // A text matching no code is returned with its spaces normalized but otherwise unchanged.
  return text;
}

// Only numeric codes get a percent sign: "8" gives "8%", while "zw" stays "zw".
QString VatRateText(const QString& ACode) {
  int percent = 0;
  return ParseWholeNumber(ACode, percent) ? ACode + u'%' : ACode;
}

// A code that does not parse gives 0, so NetToGross and GrossToNet treat it as a 0 percent rate.
int VatRatePercent(const QString& ACode) {
  int percent = 0;
  return ParseWholeNumber(ACode, percent) ? percent : 0;
}

QStringList GtuCodes() {
  QStringList codes;
  // %.2d pads to two digits, giving GTU_01 up to GTU_13. The list is rebuilt on every call.
  for (int i = 1; i <= 13; ++i) codes << Format(QStringLiteral("GTU_%.2d"), i);
  return codes;
}

bool IsValidGtu(const QString& AText) { return AText.isEmpty() || GtuCodes().contains(AText); }

// Empty counts as valid. Weights 3 and 1 alternate leftwards from the digit just before the check
// digit. Example "00000017": the only non-zero digit before the check is 1 at weight 3, so the sum
// is 3 and (10 − 3) % 10 = 7 matches.
bool IsValidGtin(const QString& AText) {
  if (AText.isEmpty()) return true;
  const qsizetype length = AText.size();
  if (length != 8 && length != 12 && length != 13 && length != 14) return false;
  for (const QChar c : AText)
    if (c < u'0' || c > u'9') return false;
  int sum = 0;
  int weight = 3;
  for (qsizetype i = length - 2; i >= 0; --i) {
    sum += (AText[i].unicode() - u'0') * weight;
    weight = 4 - weight;
  }
  // The outer % 10 turns a sum that is a multiple of ten into check digit 0.
  return (10 - sum % 10) % 10 == AText[length - 1].unicode() - u'0';
}

Currency NetToGross(Currency ANet, const QString& AVatRate) { return NetToGrossPercent(ANet, VatRatePercent(AVatRate)); }
Currency GrossToNet(Currency AGross, const QString& AVatRate) { return GrossToNetPercent(AGross, VatRatePercent(AVatRate)); }

// Quantities are multiplied by the factor and prices divided by it. With factor 12, two of the
// extra unit are 24 base units, and a price of 24 for one extra unit is 2 per base unit.
Currency UnitToBaseQuantity(Currency AQuantity, Currency AFactor) { return MultiplyAmounts(AQuantity, AFactor, 4); }
Currency BaseToUnitQuantity(Currency AQuantity, Currency AFactor) { return DivideAmounts(AQuantity, AFactor); }
Currency UnitToBasePrice(Currency APrice, Currency AFactor) { return DivideAmounts(APrice, AFactor); }
Currency BaseToUnitPrice(Currency APrice, Currency AFactor) { return MultiplyAmounts(APrice, AFactor, 4); }

// An empty name or the main unit name gives 1. An extra unit gives its own factor, and an unknown
// name gives a default Currency.
Currency ProductUnitFactor(const TProduct& AProduct, const QString& AUnitName) {
  const QString name = AUnitName.trimmed();
  if (name.isEmpty() || SameTextAscii(name, AProduct.UnitName.trimmed())) return Currency::FromInt(1);
  const int index = IndexOfUnitName(AProduct.Units, name);
  return index >= 0 ? AProduct.Units[index].Factor : Currency();
}

QStringList ProductUnitNames(const TProduct& AProduct) {
  QStringList names{AProduct.UnitName};
  for (const TProductUnit& unit : AProduct.Units) names << unit.Name;
  return names;
}

// When the name is not among the extra units, the main unit name is returned.
QString ProductUnitName(const TProduct& AProduct, const QString& AUnitName) {
  const int index = IndexOfUnitName(AProduct.Units, AUnitName);
  return index >= 0 ? AProduct.Units[index].Name : AProduct.UnitName;
}

Currency ComponentNetValue(const TProductComponent& AComponent) {
  return MultiplyAmounts(AComponent.Quantity, AComponent.NetPrice, 2);
}

Currency ComponentPurchaseValue(const TProductComponent& AComponent) {
  return MultiplyAmounts(AComponent.Quantity, AComponent.PurchasePrice, 4);
}

Currency ComponentsNetValue(const TProductComponents& AComponents) {
  Currency sum;
  for (const TProductComponent& component : AComponents) sum = AddAmounts(sum, ComponentNetValue(component));
  return sum;
}

// Only goods components add to the purchase cost; services in a set add nothing.
Currency ComponentsPurchaseCost(const TProductComponents& AComponents) {
  Currency sum;
  for (const TProductComponent& component : AComponents)
    if (IsGoodsKind(component.Kind)) sum = AddAmounts(sum, ComponentPurchaseValue(component));
  return sum;
}

// Components with an empty rate are ignored; any other rate that differs gives true.
bool ComponentsHaveOtherVat(const TProductComponents& AComponents, const QString& AVatRate) {
  for (const TProductComponent& component : AComponents)
    if (!component.VatRate.isEmpty() && component.VatRate != AVatRate) return true;
  return false;
}

// Takes the least WholeUnitsOf over goods components with a positive quantity. If none qualifies,
// least stays 0. Example: counts 3 and 5 give WholeUnitsAmount(3).
Currency AssemblableQuantity(const TProduct& AProduct) {
  bool counted = false;
  int64_t least = 0;
  for (const TProductComponent& component : AProduct.Components) {
    if (!IsGoodsKind(component.Kind) || component.Quantity.Sign() <= 0) continue;
    const int64_t units = WholeUnitsOf(component.Stock, component.Quantity);
    if (!counted || units < least) least = units;
    counted = true;
  }
  return WholeUnitsAmount(least);
}

void InitProduct(TProduct& AProduct, int32_t ACompanyId, TProductKind AKind) {
  AProduct = TProduct();
  AProduct.CompanyId = ACompanyId;
  AProduct.Kind = AKind;
  AProduct.UnitName = DefaultUnitName(AKind);
  AProduct.VatRate = QStringLiteral("23");
  AProduct.Active = true;
}

// Cn and Gtin lose every space and Gtu is upper-cased in ASCII only. Kinds other than goods drop
// their minimum stock and batch tracking. An unlisted VAT code leaves both prices as given.
TProduct NormalizeProduct(const TProduct& AProduct) {
  TProduct result = AProduct;
  result.Code = NormalizeSpaces(result.Code);
  result.Name = NormalizeSpaces(result.Name);
  result.UnitName = NormalizeSpaces(result.UnitName);
  result.Pkwiu = NormalizeSpaces(result.Pkwiu);
  result.Group = NormalizeSpaces(result.Group);
  result.VatRate = NormalizeVatRate(result.VatRate);
  result.Cn = WithoutBlanks(NormalizeSpaces(result.Cn));
  result.Gtin = WithoutBlanks(NormalizeSpaces(result.Gtin));
  result.Gtu = AsciiUpper(NormalizeSpaces(result.Gtu));
  result.Description = result.Description.trimmed();
  if (!IsGoodsKind(result.Kind)) {
    result.MinStock = Currency();
    result.TrackBatches = false;
  }
  if (IsValidVatRate(result.VatRate)) RecalculatePrices(result);
  return result;
}

// FromGross picks the direction: an item priced from gross derives net from gross, and any other
// item derives gross from net.
void RecalculatePrices(TProduct& AProduct) {
  if (AProduct.FromGross)
    AProduct.NetPrice = GrossToNet(AProduct.GrossPrice, AProduct.VatRate);
  else
    AProduct.GrossPrice = NetToGross(AProduct.NetPrice, AProduct.VatRate);
}

QString ProductCaption(const TProduct& AProduct) {
  return AProduct.Code.isEmpty() ? AProduct.Name : AProduct.Code + u' ' + AProduct.Name;
}

// ComponentCount covers a record whose components are not loaded, and a non-empty list covers one
// that is.
bool HasRecipe(const TProduct& AProduct) {
  return IsGoodsKind(AProduct.Kind) && (AProduct.ComponentCount > 0 || !AProduct.Components.isEmpty());
}

Currency ProductStockValue(const TProduct& AProduct) {
  return AProduct.HasFifoValue ? AProduct.FifoValue : StoredMultiply(AProduct.Stock, AProduct.PurchasePrice, 2);
}

// A zero or negative minimum never flags an item.
bool IsBelowMinStock(const TProduct& AProduct) {
  return IsGoodsKind(AProduct.Kind) && AProduct.MinStock.Sign() > 0 && AProduct.Stock < AProduct.MinStock;
}

int CountProducts(const TProducts& AProducts) { return static_cast<int>(AProducts.size()); }
void AddProduct(TProducts& AProducts, const TProduct& AProduct) { AProducts.append(AProduct); }

int IndexOfProduct(const TProducts& AProducts, int32_t AId) {
  return IndexWhere(AProducts, [&](const TProduct& AItem) { return AItem.Id == AId; });
}

// Only the searched code is normalized; stored codes are compared as they stand, by the user's
// locale and ignoring case.
int IndexOfProductCode(const TProducts& AProducts, const QString& ACode) {
  const QString code = NormalizeSpaces(ACode);
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return IndexWhere(AProducts, [&](const TProduct& AItem) { return collator.compare(AItem.Code, code) == 0; });
}

int CountProductComponents(const TProductComponents& AComponents) { return static_cast<int>(AComponents.size()); }
void AddProductComponent(TProductComponents& AComponents, const TProductComponent& AComponent) { AComponents.append(AComponent); }

int IndexOfProductComponent(const TProductComponents& AComponents, int32_t AId) {
  return IndexWhere(AComponents, [&](const TProductComponent& AItem) { return AItem.Id == AId; });
}

int IndexOfComponentProduct(const TProductComponents& AComponents, int32_t AComponentId) {
  return IndexWhere(AComponents, [&](const TProductComponent& AItem) { return AItem.ComponentId == AComponentId; });
}

int CountProductUnits(const TProductUnits& AUnits) { return static_cast<int>(AUnits.size()); }
void AddProductUnit(TProductUnits& AUnits, const TProductUnit& AUnit) { AUnits.append(AUnit); }

int IndexOfProductUnit(const TProductUnits& AUnits, int32_t AId) {
  return IndexWhere(AUnits, [&](const TProductUnit& AItem) { return AItem.Id == AId; });
}

int IndexOfUnitName(const TProductUnits& AUnits, const QString& AName) {
  const QString name = AName.trimmed();
  return IndexWhere(AUnits, [&](const TProductUnit& AItem) { return SameTextAscii(AItem.Name.trimmed(), name); });
}

TProductFilter MakeProductFilter(TProductKinds AKinds, bool AIncludeInactive) { return {AKinds, AIncludeInactive}; }

// An empty kinds set lets every kind through.
bool ProductMatchesFilter(const TProductFilter& AFilter, const TProduct& AProduct) {
  if (!AFilter.Kinds.IsEmpty() && !AFilter.Kinds.Contains(AProduct.Kind)) return false;
  return AFilter.IncludeInactive || AProduct.Active;
}

// The folded search text is looked up as a substring of the fields joined by single spaces plus
// the GTIN of each unit, so one key can span two adjacent fields. An empty key returns the whole
// array.
TProducts FilterProducts(const TProducts& AProducts, const QString& ASearch) {
  const QString key = FoldText(NormalizeSpaces(ASearch));
  if (key.isEmpty()) return AProducts;
  TProducts result;
  for (const TProduct& product : AProducts) {
    QString text = product.Code + u' ' + product.Name + u' ' + product.Group + u' ' + product.Gtin + u' ' + product.Pkwiu;
    for (const TProductUnit& unit : product.Units) text += u' ' + unit.Gtin;
    if (FoldText(text).contains(key)) result.append(product);
  }
  return result;
}
