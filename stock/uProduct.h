#pragma once
// The catalogue: goods, services and sets, their alternative units and components, VAT rate codes, GTU
// marks and GTIN checks, unit conversions and searching in a list of items. Pure functions only.
#include "common/uCurrency.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductError.h"
#include "stock/uStockEnumSet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

enum TProductKind { pkGoods, pkService, pkSet };
using TProductKinds = TEnumSet<TProductKind>;

// One alternative unit of an item (table towar_jednostka).
struct TProductUnit {
  int32_t Id = 0;
  int32_t ProductId = 0;
  int32_t Position = 0;  // 1-based
  QString Name;          // at most 20
  Currency Factor;       // base units in one such unit: above 0, below 100,000,000
  QString Gtin;
};
using TProductUnits = QList<TProductUnit>;

// One component row of a set or of a goods recipe (table towar_skladnik), with the component's
// catalogue data as read.
struct TProductComponent {
  int32_t Id = 0;
  int32_t ProductId = 0;   // the set, or the goods that are assembled
  int32_t ComponentId = 0;
  int32_t Position = 0;    // 1-based
  Currency Quantity;       // base units of the component per base unit of the parent
  QString Code;
  QString Name;
  QString UnitName;
  TProductKind Kind = pkGoods;
  QString VatRate;
  Currency NetPrice;
  Currency PurchasePrice;
  Currency Stock;          // book stock of goods, otherwise 0
};
using TProductComponents = QList<TProductComponent>;

// One catalogue item (table towar).
struct TProduct {
  int32_t Id = 0;
  int32_t CompanyId = 0;
  TProductKind Kind = pkGoods;
  QString Code;          // at most 50, unique in the firm
  QString Name;          // at most 512
  QString UnitName;      // base unit, at most 20
  QString VatRate;       // one of VatRateCodes
  Currency NetPrice;
  Currency GrossPrice;
  bool FromGross = false; // the gross price is entered and the net one follows
  Currency PurchasePrice;
  QString Pkwiu;         // at most 50
  QString Cn;            // at most 50, no blanks
  QString Gtin;          // at most 20
  QString Gtu;           // one of GtuCodes or empty
  QString Group;         // at most 100
  QString Description;   // at most 1000
  Currency MinStock;     // goods only; 0 = none
  bool Active = false;
  bool TrackBatches = false;
  int32_t ComponentCount = 0;
  Currency Stock;
  Currency FifoValue;
  bool HasFifoValue = false;
  Currency Available;
  TProductComponents Components; // in position order
  TProductUnits Units;           // in position order
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
};
using TProducts = QList<TProduct>;

struct TProductFilter {
  TProductKinds Kinds; // empty: every kind
  bool IncludeInactive = false;
};

// Kinds.
int ProductKindValue(TProductKind AKind);   // the stored value: ordinal + 1
TProductKind ProductKindOf(int AValue);     // 1, 2, 3; anything else is goods
QString ProductKindText(TProductKind AKind);
bool IsGoodsKind(TProductKind AKind);
QString DefaultUnitName(TProductKind AKind);
QString ProductCodePrefix(TProductKind AKind);
TProductKinds AllowedComponentKinds(TProductKind AParentKind);

// VAT rates and GTU marks.
QStringList VatRateCodes();
bool IsValidVatRate(const QString& AText);
QString NormalizeVatRate(const QString& AText);
QString VatRateText(const QString& ACode);
int VatRatePercent(const QString& ACode); // 0 for a code that is not a whole number
QStringList GtuCodes();
bool IsValidGtu(const QString& AText);
// Empty, or 8, 12, 13 or 14 digits with the GS1 check digit; the text is not trimmed.
bool IsValidGtin(const QString& AText);

// Prices at the rate of a VAT code, to 2 decimals.
Currency NetToGross(Currency ANet, const QString& AVatRate);
Currency GrossToNet(Currency AGross, const QString& AVatRate);

// Units: a factor is the number of base units in one alternative unit.
Currency UnitToBaseQuantity(Currency AQuantity, Currency AFactor);
Currency BaseToUnitQuantity(Currency AQuantity, Currency AFactor);
Currency UnitToBasePrice(Currency APrice, Currency AFactor);
Currency BaseToUnitPrice(Currency APrice, Currency AFactor);
// 1 for an empty name or the base unit, the unit's factor, 0 for a unit the item lacks.
Currency ProductUnitFactor(const TProduct& AProduct, const QString& AUnitName);
QStringList ProductUnitNames(const TProduct& AProduct);
// The stored spelling of the matching alternative unit; the base unit when none matches.
QString ProductUnitName(const TProduct& AProduct, const QString& AUnitName);

// Components.
Currency ComponentNetValue(const TProductComponent& AComponent);
Currency ComponentPurchaseValue(const TProductComponent& AComponent);
Currency ComponentsNetValue(const TProductComponents& AComponents);
Currency ComponentsPurchaseCost(const TProductComponents& AComponents); // goods components only
bool ComponentsHaveOtherVat(const TProductComponents& AComponents, const QString& AVatRate);
// Whole units that the stock of the goods components allows; 0 when no component counts.
Currency AssemblableQuantity(const TProduct& AProduct);

// Items.
void InitProduct(TProduct& AProduct, int32_t ACompanyId, TProductKind AKind);
TProduct NormalizeProduct(const TProduct& AProduct);
void RecalculatePrices(TProduct& AProduct);
QString ProductCaption(const TProduct& AProduct);
bool HasRecipe(const TProduct& AProduct);
// FifoValue, else Stock x PurchasePrice to 2 decimals as a figure of stored rows (StoredMultiply).
Currency ProductStockValue(const TProduct& AProduct);
bool IsBelowMinStock(const TProduct& AProduct);

// Arrays: 0-based indexes, -1 when absent; Add appends a copy.
int CountProducts(const TProducts& AProducts);
void AddProduct(TProducts& AProducts, const TProduct& AProduct);
int IndexOfProduct(const TProducts& AProducts, int32_t AId);
// The first item whose code equals NormalizeSpaces(ACode) by the user's locale, ignoring case.
int IndexOfProductCode(const TProducts& AProducts, const QString& ACode);
int CountProductComponents(const TProductComponents& AComponents);
void AddProductComponent(TProductComponents& AComponents, const TProductComponent& AComponent);
int IndexOfProductComponent(const TProductComponents& AComponents, int32_t AId);
int IndexOfComponentProduct(const TProductComponents& AComponents, int32_t AComponentId);
int CountProductUnits(const TProductUnits& AUnits);
void AddProductUnit(TProductUnits& AUnits, const TProductUnit& AUnit);
int IndexOfProductUnit(const TProductUnits& AUnits, int32_t AId);
// The first unit whose trimmed name equals the trimmed AName, ASCII letters without regard to case.
int IndexOfUnitName(const TProductUnits& AUnits, const QString& AName);

// Filters and search.
TProductFilter MakeProductFilter(TProductKinds AKinds, bool AIncludeInactive);
bool ProductMatchesFilter(const TProductFilter& AFilter, const TProduct& AProduct);
// The items whose code, name, group, GTIN, PKWiU or unit GTINs hold the folded search text, in order.
TProducts FilterProducts(const TProducts& AProducts, const QString& ASearch);
