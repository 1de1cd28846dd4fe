#pragma once
// TStockInventoryRepository: the store of stocktaking sheets, on the connection and clock of a
// TProductRepository it does not own. Sheets are created from the catalogue or from given items, counted
// and saved while open, closed into a PW of the surpluses and an RW of the shortages (the sheet is their
// source), reopened (the documents removed again) and deleted while open.
//
// Every check of an operation runs before its first write, and every multi-statement write runs in the
// transaction routine (joins an open transaction, or begins, commits, rolls back and rethrows). Header
// writes raise wersja by one; save and count times check the caller's version. Refusals raise
// EProductError, conflicts EProductConflictError; database errors pass unchanged.
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"
#include "stock/uStockInventory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class TDbConnection;
class TProductRepository;

class TStockInventoryRepository {
public:
  // Raises EArgumentNilException without a product repository.
  explicit TStockInventoryRepository(TProductRepository* AProducts);
  // The product repository the sheets are stored with.
  TProductRepository* Products() const { return FProducts; }

  // The firm's sheets, open and closed, newest first (day, year, number), each with its lines.
  TStockInventories GetInventories(int32_t ACompanyId) const;
  // The sheet with its lines; false and a cleared record when there is none.
  bool FindInventory(int32_t AId, TStockInventory& AInventory) const;
  // An unstored line for the item at the sheet's book stock; writes nothing.
  TStockInventoryLine NewLine(const TStockInventory& AInventory, const TProduct& AProduct) const;
  // A new sheet of the firm's goods in the sheet's warehouse (of its Group when not empty): every item
  // with a book stock other than 0 and, with AIncludeZero, every active item. AInventory comes back as
  // stored.
  void CreateInventory(TStockInventory& AInventory, bool AIncludeZero, const QString& AUser);
  // A new sheet with one line per given item (goods of the firm), in the given order.
  void CreateInventoryOf(TStockInventory& AInventory, const QList<int32_t>& AProductIds, const QString& AUser);
  // Header (day, description, count times) and line changes of an open sheet.
  void SaveInventory(TStockInventory& AInventory, const QString& AUser);
  // The count times alone, also of a closed sheet, in one statement of its own.
  void SaveCountTimes(TStockInventory& AInventory, const QString& AUser);
  // Books the counted differences; every line has to be counted.
  TStockCountResult CloseInventory(int32_t AId, const QString& AUser);
  // Removes the booked documents and opens the sheet again; an open sheet is left as it is. Refused when
  // a surplus of the PW has been issued meanwhile.
  void ReopenInventory(int32_t AId, const QString& AUser);
  // Deletes an open sheet with its lines.
  void DeleteInventory(int32_t AId);

private:
  // Sheets for a condition on "inwentaryzacja i" with its integer parameter.
  TStockInventories ReadInventories(const QString& ACondition, const char* AParam, int32_t AValue) const;
  // FindInventory, or EProductError "Nie znaleziono inwentaryzacji - mogła zostać usunięta.".
  TStockInventory LoadInventory(int32_t AId) const;
  static void RequireOpenInventory(const TStockInventory& AInventory);
  void RequireInventoryWarehouse(const TStockInventory& AInventory) const;
  // Item id -> book stock in the sheet's warehouse at the end of its day; from one query.
  QHash<int32_t, Currency> InventoryStockMap(const TStockInventory& AInventory) const;
  // The one item's share of InventoryStockMap, without reading the firm's whole stock.
  Currency InventoryItemStock(const TStockInventory& AInventory, const TProduct& AProduct) const;
  // The stored copy of a new sheet: day, description trimmed, no lines; validated, warehouse checked.
  TStockInventory PrepareNewInventory(const TStockInventory& AInventory) const;
  // Renumbers the new sheet's lines, inserts it in a transaction and reads it back into AInventory.
  void StoreNewInventory(TStockInventory& ANew, const QString& AUser, TStockInventory& AInventory);
  // Numbers the sheet, inserts header and lines; sets Id, Year and Sequence. In the caller's transaction.
  void InsertInventory(TStockInventory& AInventory, const QString& AUser, const QDateTime& AStamp);
  void InsertInventoryLine(int32_t AInventoryId, const TStockInventoryLine& ALine);
  // Goods of the sheet's firm, else EProductError "Do arkusza dopisuje się towary z kartoteki firmy.".
  TProduct RequireSheetProduct(int32_t ACompanyId, int32_t AProductId) const;
  void InTransaction(const std::function<void()>& AProc) const;

  TProductRepository* FProducts;
  TDbConnection* FConnection; // that of FProducts
};
