#pragma once
// What a JPK_MAG file of one firm, warehouse and period is made of, read from the database: the
// warehouse documents with their lines in the warehouse, and the stocktakings with the host's stock
// counts. Reads only, on the product repository's connection. Warehouse id 0 is the main warehouse
// (stored as NULL or 0). A null period bound is open.
#include "jpk/uStockJpkMag.h"
#include "stock/uStockDocument.h"
#include "stock/uStockInventory.h"

#include <QDate>

#include <cstdint>

class TDbConnection;
class TProductRepository;

// The documents of the period in the version's sections, in file order, through
// TStockJpkMagBuilder::FromDocuments, whose warnings go to AIssues. Raises EArgumentNilException
// without a repository; database errors and the invoice hook's exceptions pass out.
TStockJpkMagDocuments LoadJpkMagDocuments(TProductRepository* AProducts, int32_t ACompanyId, int32_t AWarehouseId,
                                          const QDate& AFrom, const QDate& ATo, TStockJpkMagVersion AVersion,
                                          const TStockJpkMagInvoiceFunc& AInvoices, TStockJpkMagIssues& AIssues);
// The documents dated in the period that have a line in the warehouse, with those lines only, by date,
// kind, year, number and id. Any time of the last day is inside the period.
TStockDocuments ReadJpkMagDocuments(TDbConnection& AConnection, int32_t ACompanyId, int32_t AWarehouseId,
                                    const QDate& AFrom, const QDate& ATo);
// The warehouse's stocktakings whose day lies in the period, open and closed, oldest first.
TStockInventories ReadJpkMagInventories(TProductRepository* AProducts, int32_t ACompanyId, int32_t AWarehouseId,
                                        const QDate& AFrom, const QDate& ATo);
// The stocktakings and the host's counts (ACounts may be null) of the period with their states, sorted.
// A host count line with an item but no code gets the item's code from the catalogue, which is read
// only then.
TStockJpkMagCounts LoadJpkMagCounts(TProductRepository* AProducts, int32_t ACompanyId, int32_t AWarehouseId,
                                    const QDate& AFrom, const QDate& ATo, IStockJpkMagCounts* ACounts);
