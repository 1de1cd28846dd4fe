#pragma once
// The rules of an item, a component and an alternative unit. Validation never raises: it gives the
// first failing rule's Polish message (and, for an item, the field to focus).
#include "stock/uProduct.h"

enum TProductField {
  pdfNone, pdfCode, pdfName, pdfUnit, pdfVatRate, pdfPrice, pdfPurchasePrice, pdfPkwiu, pdfCn, pdfGtin,
  pdfGtu, pdfGroup, pdfDescription, pdfMinStock
};

struct TProductValidationResult {
  TProductField Field = pdfNone;
  QString Message; // empty: valid
};

TProductValidationResult MakeProductResult(TProductField AField, const QString& AMessage);
bool IsValidProductResult(const TProductValidationResult& AResult);
// Tests a normalised copy; the caller's record is not changed.
TProductValidationResult ValidateProduct(const TProduct& AProduct);
// Empty when AComponent may stand AQuantity times in one base unit of AParent.
QString ValidateComponent(const TProduct& AParent, const TProduct& AComponent, Currency AQuantity);
// Empty when AUnit may be stored as an alternative unit of AProduct.
QString ValidateProductUnit(const TProduct& AProduct, const TProductUnit& AUnit);
