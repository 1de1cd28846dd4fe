/*
 * Registers the factories of the windows this program builds, giving each key a static factory of
 * its form class and that class's meta-object. TfrmProducts serves both catalogues and
 * TfrmStockDocuments serves both STOCK and STOCK_ASSEMBLY; only the factory differs. This must run
 * before AddButtons, which skips entries without a factory.
 */
#include "stock_ui/uStockWindowsRegister.h"

#include "stock_ui/uPriceListsForm.h"
#include "stock_ui/uProductsForm.h"
#include "stock_ui/uStockBatchesForm.h"
#include "stock_ui/uStockDocumentsForm.h"
#include "stock_ui/uStockInventoriesForm.h"
#include "stock_ui/uStockOrdersForm.h"
#include "stock_ui/uStockWindows.h"

// Any key missing from the table would make SetCreateForm raise EProductError before the later
// registrations run.
void RegisterStockWindows(TStockWindows& AWindows) {
  AWindows.SetCreateForm(QStringLiteral("PRODUCTS"), &TfrmProducts::CreateGoods, &TfrmProducts::staticMetaObject);
  AWindows.SetCreateForm(QStringLiteral("PRODUCTS_SERVICES"), &TfrmProducts::CreateServices,
                         &TfrmProducts::staticMetaObject);
  AWindows.SetCreateForm(QStringLiteral("STOCK"), &TfrmStockDocuments::Create, &TfrmStockDocuments::staticMetaObject);
  AWindows.SetCreateForm(QStringLiteral("STOCK_BATCHES"), &TfrmStockBatches::Create, &TfrmStockBatches::staticMetaObject);
  AWindows.SetCreateForm(QStringLiteral("STOCK_ASSEMBLY"), &TfrmStockDocuments::CreateAssembly,
                         &TfrmStockDocuments::staticMetaObject);
  AWindows.SetCreateForm(QStringLiteral("STOCK_INVENTORY"), &TfrmStockInventories::Create,
                         &TfrmStockInventories::staticMetaObject);
  AWindows.SetCreateForm(QStringLiteral("STOCK_PRICELISTS"), &TfrmPriceLists::Create, &TfrmPriceLists::staticMetaObject);
  AWindows.SetCreateForm(QStringLiteral("STOCK_ORDERS"), &TfrmStockOrders::Create, &TfrmStockOrders::staticMetaObject);
}
