/*
 * Enters the goods module's two rights-bearing functions in the program's function registry and
 * turns a user's permissions on them into a TProductAccess, which each Can predicate then tests
 * for a single right.
 */
#include "stock/uProductAccess.h"

void RegisterProductFunctions(const QString& AGroup) {
  RegisterAppFunction(ProductsFunctionCode, QStringLiteral("Towary i usługi (kartoteka, zestawy)"), AGroup,
                      StandardPermissions);
  RegisterAppFunction(StockFunctionCode, QString::fromUtf8("Magazyn (stany, dokumenty magazynowe, kompletacja)"),
                      AGroup, StandardPermissions);
}

// The display name and both permission sets are taken from AUser when this is called, so a
// TProductAccess built earlier does not follow later changes to the user's rights.
TProductAccess MakeProductAccess(const TUser& AUser) {
  return {AUser.DisplayName(), AUser.FunctionPermissions(ProductsFunctionCode),
          AUser.FunctionPermissions(StockFunctionCode)};
}

bool CanAddProducts(const TProductAccess& AAccess) { return AAccess.Products.Contains(upAdd); }
bool CanEditProducts(const TProductAccess& AAccess) { return AAccess.Products.Contains(upEdit); }
bool CanDeleteProducts(const TProductAccess& AAccess) { return AAccess.Products.Contains(upDelete); }
bool CanViewStock(const TProductAccess& AAccess) { return AAccess.Stock.Contains(upView); }
bool CanAddStock(const TProductAccess& AAccess) { return AAccess.Stock.Contains(upAdd); }
bool CanEditStock(const TProductAccess& AAccess) { return AAccess.Stock.Contains(upEdit); }
bool CanDeleteStock(const TProductAccess& AAccess) { return AAccess.Stock.Contains(upDelete); }
