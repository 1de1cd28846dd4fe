/*
 * Builds, names, looks up, validates and normalizes warehouse records in memory. Id 0 stands for
 * the main warehouse, which MainWarehouse and WarehouseNameIn name with MainWarehouseName.
 * Validation runs on TrimControl copies and returns the first broken rule as a Polish message.
 * NormalizeWarehouse gives the texts through NormalizeSpaces.
 */
#include "stock/uWarehouse.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "stock/uProductAmounts.h"

void InitWarehouse(TWarehouse& AWarehouse, int32_t ACompanyId) {
  // Assigning a default object clears Id, the audit fields and Version, so a reused record starts
  // out as new.
  AWarehouse = TWarehouse();
  AWarehouse.CompanyId = ACompanyId;
  AWarehouse.Active = true;
}

TWarehouse MainWarehouse(int32_t ACompanyId) {
  TWarehouse Warehouse;
  InitWarehouse(Warehouse, ACompanyId);
  Warehouse.Name = MainWarehouseName;
  return Warehouse;
}

QString WarehouseCaption(const TWarehouse& AWarehouse) {
  // The code prefix is shown only for a stored warehouse (Id not 0): code SKLEP and name Sklep
  // give "SKLEP - Sklep".
  if (AWarehouse.Id != 0 && !AWarehouse.Code.isEmpty()) return AWarehouse.Code + QStringLiteral(" - ") + AWarehouse.Name;
  return AWarehouse.Name;
}

int CountWarehouses(const TWarehouses& AWarehouses) { return static_cast<int>(AWarehouses.size()); }

void AddWarehouse(TWarehouses& AWarehouses, const TWarehouse& AWarehouse) { AWarehouses.append(AWarehouse); }

int IndexOfWarehouse(const TWarehouses& AWarehouses, int32_t AId) {
  for (qsizetype i = 0; i < AWarehouses.size(); ++i)
    if (AWarehouses[i].Id == AId) return static_cast<int>(i);
  return -1;
}

QString WarehouseNameIn(const TWarehouses& AWarehouses, int32_t AId) {
  // Id 0 skips the search, so the main warehouse's name is returned even if the list holds a row
  // with Id 0.
  const int Index = AId == 0 ? -1 : IndexOfWarehouse(AWarehouses, AId);
  return Index < 0 ? MainWarehouseName : AWarehouses[Index].Name;
}

QString ValidateWarehouse(const TWarehouse& AWarehouse) {
  const QString Code = TrimControl(AWarehouse.Code);
  const QString Name = TrimControl(AWarehouse.Name);
  // The order of the checks decides which message is shown: code, then name, then the reserved
  // name, then description.
  if (Code.isEmpty()) return QStringLiteral("Podaj skrót magazynu (np. SKLEP).");
  if (Code.size() > WarehouseCodeMaxLength)
    return Format(QStringLiteral("Skrót magazynu może mieć najwyżej %d znaków."), WarehouseCodeMaxLength);
  if (Name.isEmpty()) return QStringLiteral("Podaj nazwę magazynu.");
  if (Name.size() > WarehouseNameMaxLength)
    return Format(QStringLiteral("Nazwa magazynu może mieć najwyżej %d znaków."), WarehouseNameMaxLength);
  // A user warehouse may not carry the main warehouse's name; names are compared by SameTextAscii.
  if (SameTextAscii(Name, MainWarehouseName))
    return QStringLiteral("Nazwa „Magazyn główny” jest zarezerwowana dla magazynu głównego.");
  if (TrimControl(AWarehouse.Description).size() > WarehouseDescriptionMaxLength)
    return Format(QStringLiteral("Opis magazynu może mieć najwyżej %d znaków."), WarehouseDescriptionMaxLength);
  return QString();
}

TWarehouse NormalizeWarehouse(const TWarehouse& AWarehouse) {
  TWarehouse Result = AWarehouse;
  Result.Code = NormalizeSpaces(Result.Code);
  Result.Name = NormalizeSpaces(Result.Name);
  Result.Description = NormalizeSpaces(Result.Description);
  return Result;
}
