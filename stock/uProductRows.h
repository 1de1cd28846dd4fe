#pragma once
// The row mappings of the catalogue tables, shared by the catalogue reads, the stock figures and the
// units and components editing: items (towar t), their alternative units (towar_jednostka u) and
// components (towar_skladnik s, with the component item as towar c).
#include "db/uDbRowMapping.h"
#include "stock/uProduct.h"

// An item with its component count, book stock and FIFO stock value (stock and value for goods only,
// sums of its stored rows); firm and kind are written once, by the INSERT; the audit columns are
// written from ":uzytkownik" and ":czas" (StockAuditInsertValues, StockAuditUpdateAssignments).
const TDbRowMapping<TProduct>& ProductMapping();
// The same item row with its stock and FIFO value read as 0, for reads that reckon them themselves.
const TDbRowMapping<TProduct>& ProductRowMapping();
// "SELECT <ProductMapping> FROM towar t WHERE ": a condition on t follows.
const QString& ProductSelectSql();

// A unit; item and position are written once, by the INSERT.
const TDbRowMapping<TProductUnit>& ProductUnitMapping();
// A component row with the component item's texts, prices and book stock (goods only); the parent and
// the position are written once, by the INSERT.
const TDbRowMapping<TProductComponent>& ProductComponentMapping();
