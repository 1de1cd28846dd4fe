#pragma once
// The goods module's rights-bearing program functions and the logged-in user's access to them.
#include "users/uUser.h"

#include <QString>

// Function codes and the group the start-up registers them in.
inline const QString ProductsFunctionCode = QStringLiteral("PRODUCTS");
inline const QString StockFunctionCode = QStringLiteral("STOCK");
inline const QString ProductFunctionsGroup = QStringLiteral("Towary i magazyn");

struct TProductAccess {
  QString UserName;          // the user's display name
  TUserPermissions Products; // on "PRODUCTS"
  TUserPermissions Stock;    // on "STOCK"
};

// Enters "PRODUCTS" and "STOCK" in the function registry, in AGroup, each offering view, add, edit,
// delete and print. Passes on what the registry raises.
void RegisterProductFunctions(const QString& AGroup);
TProductAccess MakeProductAccess(const TUser& AUser);

bool CanAddProducts(const TProductAccess& AAccess);
bool CanEditProducts(const TProductAccess& AAccess);
bool CanDeleteProducts(const TProductAccess& AAccess);
bool CanViewStock(const TProductAccess& AAccess);
bool CanAddStock(const TProductAccess& AAccess);
bool CanEditStock(const TProductAccess& AAccess);
bool CanDeleteStock(const TProductAccess& AAccess);
