#pragma once
// Warehouses of a firm. Every firm has the implicit main warehouse "Magazyn główny" (id 0, no row,
// stored as NULL); further warehouses are rows of table magazyn. Pure functions only: no database.
#include "stock/uStockDocument.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

struct TWarehouse {
  int32_t Id = 0; // 0: the main warehouse
  int32_t CompanyId = 0;
  QString Code;        // at most 20
  QString Name;        // at most 100
  QString Description; // at most 500
  bool Active = false; // usable for new documents
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
};
using TWarehouses = QList<TWarehouse>;

constexpr int WarehouseCodeMaxLength = 20;
constexpr int WarehouseNameMaxLength = 100;
constexpr int WarehouseDescriptionMaxLength = 500;

// Clears every field, then sets the firm and Active.
void InitWarehouse(TWarehouse& AWarehouse, int32_t ACompanyId);
TWarehouse MainWarehouse(int32_t ACompanyId);
// "CODE - Name" for a stored warehouse with a code, otherwise the name alone.
QString WarehouseCaption(const TWarehouse& AWarehouse);
int CountWarehouses(const TWarehouses& AWarehouses);
void AddWarehouse(TWarehouses& AWarehouses, const TWarehouse& AWarehouse);
int IndexOfWarehouse(const TWarehouses& AWarehouses, int32_t AId);
// "Magazyn główny" for id 0 or an id not in the list.
QString WarehouseNameIn(const TWarehouses& AWarehouses, int32_t AId);
// The first violated rule's message on the trimmed texts; empty when valid.
QString ValidateWarehouse(const TWarehouse& AWarehouse);
// Code, name and description through NormalizeSpaces.
TWarehouse NormalizeWarehouse(const TWarehouse& AWarehouse);
