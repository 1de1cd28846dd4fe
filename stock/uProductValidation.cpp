/*
 * Checks an item, a component and an alternative unit before they are saved. ValidateProduct works
 * on a normalized copy and tests fields in a fixed order. It returns the first failure together
 * with its field, or pdfNone with an empty message. The component and unit checks return only the
 * message, which is empty when valid. The length limits equal the sizes of the matching text
 * columns of towar and towar_jednostka in the schema steps.
 */
#include "stock/uProductValidation.h"

#include "common/uFormat.h"

namespace {

constexpr int MaxCodeLength = 50;
constexpr int MaxNameLength = 512;
constexpr int MaxUnitLength = 20;
constexpr int MaxPkwiuLength = 50;
constexpr int MaxCnLength = 50;
constexpr int MaxGtinLength = 20;
constexpr int MaxGroupLength = 100;
constexpr int MaxDescriptionLength = 1000;

// By the figures in these comments a raw unit is a ten-thousandth: 999999999900 raw is
// 99,999,999.99, the largest price accepted.
const Currency MaxPrice = Currency::FromRaw(999999999900LL);          // 99,999,999.99
// Used as an exclusive bound: 100,000,000 itself is refused, while 99,999,999.9999 is accepted.
const Currency QuantityLimit = Currency::FromRaw(1000000000000LL);    // 100,000,000: too large from here

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// QString::size counts UTF-16 units, so a character outside the Basic Multilingual Plane counts as
// two.
bool TooLong(const QString& AText, int ALimit) { return AText.size() > ALimit; }

// NormalizeProduct, except that prices whose derived price leaves the amount range are kept as entered:
// the price rules then refuse them.
TProduct NormalizedForValidation(const TProduct& AProduct) {
  // After a first EProductError the item is normalized again with both prices zeroed. The entered
  // prices are then put back, so the price rules below reject them under the price field. An error
  // from the second try propagates to the caller.
  try {
    return NormalizeProduct(AProduct);
  } catch (const EProductError&) {
    TProduct withoutPrices = AProduct;
    withoutPrices.NetPrice = Currency();
    withoutPrices.GrossPrice = Currency();
    TProduct result = NormalizeProduct(withoutPrices);
    result.NetPrice = AProduct.NetPrice;
    result.GrossPrice = AProduct.GrossPrice;
    return result;
  }
}

} // namespace

TProductValidationResult MakeProductResult(TProductField AField, const QString& AMessage) { return {AField, AMessage}; }

bool IsValidProductResult(const TProductValidationResult& AResult) { return AResult.Message.isEmpty(); }

TProductValidationResult ValidateProduct(const TProduct& AProduct) {
  // Every check reads the normalized copy, so the code, name and other texts are judged after
  // NormalizeProduct has worked on them.
  const TProduct p = NormalizedForValidation(AProduct);
  if (p.Code.isEmpty()) return MakeProductResult(pdfCode, Text("Podaj kod (indeks) pozycji - jest unikalny w firmie."));
  if (TooLong(p.Code, MaxCodeLength))
    return MakeProductResult(pdfCode, Format(Text("Kod może mieć najwyżej %d znaków."), MaxCodeLength));
  if (p.Name.isEmpty())
    return MakeProductResult(pdfName, Format(Text("Podaj nazwę (%s)."), ProductKindText(p.Kind).toLower()));
  if (TooLong(p.Name, MaxNameLength))
    return MakeProductResult(pdfName, Format(Text("Nazwa może mieć najwyżej %d znaków (pole P_7 faktury)."), MaxNameLength));
  if (p.UnitName.isEmpty())
    return MakeProductResult(pdfUnit, Text("Podaj jednostkę miary (np. szt., kg, godz., kpl.)."));
  if (TooLong(p.UnitName, MaxUnitLength))
    return MakeProductResult(pdfUnit, Format(Text("Jednostka miary może mieć najwyżej %d znaków."), MaxUnitLength));
  if (!IsValidVatRate(p.VatRate))
    return MakeProductResult(pdfVatRate, Text("Wybierz stawkę VAT z listy (23, 8, 5, 0 KR, 0 WDT, 0 EX, zw, oo, np I, np II)."));
  if (p.NetPrice.Sign() < 0 || p.GrossPrice.Sign() < 0)
    return MakeProductResult(pdfPrice, Text("Cena sprzedaży nie może być ujemna."));
  // Both prices are bounded by MaxPrice: 99,999,999.99 passes, and 100,000,000.00 fails.
  if (p.NetPrice > MaxPrice || p.GrossPrice > MaxPrice)
    return MakeProductResult(pdfPrice, Text("Cena sprzedaży jest zbyt duża."));
  if (p.PurchasePrice.Sign() < 0 || p.PurchasePrice > MaxPrice)
    return MakeProductResult(pdfPurchasePrice, Text("Cena zakupu nie może być ujemna ani zbyt duża."));
  if (TooLong(p.Pkwiu, MaxPkwiuLength))
    return MakeProductResult(pdfPkwiu, Format(Text("Symbol PKWiU może mieć najwyżej %d znaków."), MaxPkwiuLength));
  if (TooLong(p.Cn, MaxCnLength))
    return MakeProductResult(pdfCn, Format(Text("Kod CN może mieć najwyżej %d znaków."), MaxCnLength));
  if (TooLong(p.Gtin, MaxGtinLength))
    return MakeProductResult(pdfGtin, Format(Text("GTIN może mieć najwyżej %d znaków."), MaxGtinLength));
  if (!IsValidGtin(p.Gtin))
    return MakeProductResult(pdfGtin, Text("GTIN (kod EAN) musi mieć 8, 12, 13 albo 14 cyfr z poprawną cyfrą kontrolną."));
  if (!IsValidGtu(p.Gtu))
    return MakeProductResult(pdfGtu, Text("Wybierz oznaczenie GTU z listy (GTU_01 - GTU_13) albo zostaw puste."));
  if (TooLong(p.Group, MaxGroupLength))
    return MakeProductResult(pdfGroup, Format(Text("Grupa może mieć najwyżej %d znaków."), MaxGroupLength));
  if (TooLong(p.Description, MaxDescriptionLength))
    return MakeProductResult(pdfDescription, Format(Text("Opis może mieć najwyżej %d znaków."), MaxDescriptionLength));
  // MinStock uses the exclusive QuantityLimit, unlike the inclusive MaxPrice that bounds the
  // prices.
  if (p.MinStock.Sign() < 0 || p.MinStock >= QuantityLimit)
    return MakeProductResult(pdfMinStock, Text("Stan minimalny nie może być ujemny ani zbyt duży."));
  return MakeProductResult(pdfNone, QString());
}

QString ValidateComponent(const TProduct& AParent, const TProduct& AComponent, Currency AQuantity) {
  if (AParent.Kind == pkService)
    return Text("Usługa nie ma składników - składniki mają zestawy i towary kompletowane.");
  // An Id of 0 skips this test, so two unsaved items are never taken for the same one.
  if (AComponent.Id != 0 && AComponent.Id == AParent.Id) return Text("Pozycja nie może być własnym składnikiem.");
  // The message is picked by parent kind: a set gets the nested-set wording, and any other parent
  // gets the recipe wording.
  if (!AllowedComponentKinds(AParent.Kind).Contains(AComponent.Kind))
    return AParent.Kind == pkSet ? Text("Zestaw nie może zawierać innego zestawu - dodaj jego składniki.")
                                 : Text("Recepturę kompletacji towaru tworzą tylko towary (bez usług i zestawów).");
  if (AComponent.CompanyId != AParent.CompanyId) return Text("Składnik musi pochodzić z kartoteki tej samej firmy.");
  if (AQuantity.Sign() <= 0) return Text("Ilość składnika musi być większa od zera.");
  if (AQuantity >= QuantityLimit) return Text("Ilość składnika jest zbyt duża.");
  return QString();
}

QString ValidateProductUnit(const TProduct& AProduct, const TProductUnit& AUnit) {
  const QString name = NormalizeSpaces(AUnit.Name);
  const QString gtin = AUnit.Gtin.trimmed();
  // The kind test comes first, so a set is refused whatever the unit holds. The name is compared
  // after NormalizeSpaces, and the GTIN after trimming.
  if (AProduct.Kind == pkSet) return Text("Zestaw sprzedaje się w swojej jednostce - bez jednostek alternatywnych.");
  if (name.isEmpty()) return Text("Wpisz nazwę jednostki (np. karton, paleta).");
  if (TooLong(name, MaxUnitLength)) return Format(Text("Nazwa jednostki może mieć najwyżej %d znaków."), MaxUnitLength);
  // The comparison ignores ASCII case, so a unit named "SZT." clashes with a base unit "szt.".
  if (SameTextAscii(name, AProduct.UnitName.trimmed()))
    return Format(Text("Jednostka „%s” jest jednostką podstawową pozycji."), name);
  // The unit with the same Id, the one being edited, is left out of the duplicate search.
  for (const TProductUnit& other : AProduct.Units)
    if (other.Id != AUnit.Id && SameTextAscii(other.Name.trimmed(), name))
      return Format(Text("Pozycja ma już jednostkę „%s”."), name);
  if (AUnit.Factor.Sign() <= 0)
    return Text("Przelicznik musi być większy od zera (ile jednostek podstawowych w jednej jednostce).");
  if (AUnit.Factor >= QuantityLimit) return Text("Przelicznik jest zbyt duży.");
  if (!IsValidGtin(gtin)) return Text("GTIN jednostki jest niepoprawny (8, 12, 13 albo 14 cyfr z cyfrą kontrolną).");
  // An empty GTIN is never compared, so a unit without one does not clash with an item without
  // one.
  if (!gtin.isEmpty() && gtin == AProduct.Gtin.trimmed())
    return Text("GTIN jednostki musi być inny niż GTIN pozycji (jednostki podstawowej).");
  if (!gtin.isEmpty())
    for (const TProductUnit& other : AProduct.Units)
      if (other.Id != AUnit.Id && other.Gtin.trimmed() == gtin)
        return Format(Text("GTIN %s ma już jednostka „%s”."), gtin, other.Name);
  return QString();
}
