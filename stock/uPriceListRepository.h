#pragma once
// TPriceListRepository: the store of price lists (tables cennik, cennik_pozycja, cennik_kontrahent) on
// the connection of a TProductRepository, whose catalogue and clock it uses and which it does not own.
// Writes run in the transaction routine of the connection (joining an open one); every check runs before
// the first write. Refusals raise EProductError, version conflicts EProductConflictError.
#include "stock/uPriceList.h"

#include <QString>

#include <cstdint>
#include <functional>

class TDbConnection;
class TDbQuery;
class TProductRepository;

class TPriceListRepository {
public:
  // Raises EArgumentNilException without a product repository.
  explicit TPriceListRepository(TProductRepository* AProducts);

  // The product repository the lists are stored beside (their catalogue, groups and picker).
  TProductRepository* Products() const { return FProducts; }

  // The firm's lists sorted by name, each with its rules and contractors; inactive ones only when asked.
  TPriceLists GetPriceLists(int32_t ACompanyId, bool AIncludeInactive) const;
  // False and a cleared record when there is no such list.
  bool FindPriceList(int32_t AId, TPriceList& AList) const;
  // The contractor's list in the firm, active or not; false and a cleared record without one (contractor
  // id 0 included).
  bool PriceListOf(int32_t ACompanyId, int32_t AContractorId, TPriceList& AList) const;
  // The item's price for the contractor: from the contractor's active list, else the catalogue's.
  TProductPrice PriceFor(int32_t ACompanyId, int32_t AContractorId, const TProduct& AProduct) const;
  // Inserts or updates the list with its rules and contractors (a contractor leaves the list it had);
  // AList comes back as stored.
  void SavePriceList(TPriceList& AList, const QString& AUser);
  // Moves one contractor to the list, or to none with 0.
  void AssignContractor(int32_t ACompanyId, int32_t AContractorId, int32_t APriceListId);
  // Deletes the list with its rules; its contractors are left without a list.
  void DeletePriceList(int32_t AId);

private:
  // Lists for a condition on "cennik c" with one integer parameter, sorted by name.
  TPriceLists ReadLists(const QString& AWhere, const char* AParam, int64_t AValue) const;
  void InsertPriceListItem(int32_t APriceListId, const TPriceListItem& AItem);
  void InTransaction(const std::function<void()>& AProc) const;

  TProductRepository* FProducts;
  TDbConnection* FConnection;
};
