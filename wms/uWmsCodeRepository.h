#pragma once
// TWmsCodeRepository: the store of product marking (code schemes, supplier codes, label schemes) over
// the WMS repository, not owned; its connection, clock and goods repository are the WMS repository's.
// It may be created any number of times over one WMS repository and must not outlive it.
//
// The conventions of the WMS repository hold: named parameters, values only ever bound (empty texts,
// invalid dates and a supplier id of 0 as NULL; supplier names and tax ids trimmed), every write in
// InTransaction, refusals as EWmsError, lost updates of schemes as EWmsConflictError. Nothing is cached.
#include "wms/uWmsCode.h"
#include "wms/uWmsRepository.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TDbConnection;
class TDbQuery;

class TWmsCodeRepository {
public:
  // EArgumentNilException without the WMS repository.
  explicit TWmsCodeRepository(TWmsRepository* AWms);
  TWmsCodeRepository(const TWmsCodeRepository&) = delete;
  TWmsCodeRepository& operator=(const TWmsCodeRepository&) = delete;

  TWmsRepository& Wms() const { return *FWms; }
  bool IsSqlServer() const { return FIsSqlServer; }

  // Table wms_schemat_kodu exists.
  bool SchemaExists() const;
  // Module "Wms", then "WmsKody" (EWmsError with the migration's text).
  void CreateSchema();

  // ---- Code schemes (uWmsCodeRepository.cpp) ----
  // The firm's schemes by position, then id; active ones only unless AIncludeInactive.
  TWmsCodeSchemes GetSchemes(int32_t ACompanyId, bool AIncludeInactive) const;
  // The active schemes that apply to the warehouse and supplier, by position: those recognition uses.
  TWmsCodeSchemes SchemesFor(int32_t ACompanyId, int32_t AWarehouseId, const TStockParty& ASupplier) const;
  // False and a cleared record when the row does not exist.
  bool FindScheme(int32_t AId, TWmsCodeScheme& AScheme) const;
  // Inserts (Id 0, last in the firm's order) or updates the scheme with its version, then hands back the
  // stored row. On a refusal the record stays as passed in.
  void SaveScheme(TWmsCodeScheme& AScheme, const QString& AUser);
  // Removes the scheme and closes the gap in the firm's order; an unknown id does nothing.
  void DeleteScheme(int32_t AId);
  // Moves the scheme ADelta places in its firm's order; past either end or by 0 nothing happens. Every
  // scheme of the firm is written with its position, the user and the time; versions stay.
  void MoveScheme(int32_t AId, int ADelta, const QString& AUser);

  // ---- Label schemes (uWmsCodeRepository.cpp) ----
  // The firm's label schemes, the default one first, then by name and id.
  TWmsLabelSchemes GetLabelSchemes(int32_t ACompanyId) const;
  bool FindLabelScheme(int32_t AId, TWmsLabelScheme& AScheme) const;
  // The first of GetLabelSchemes, or the built-in "GS1-128 (domyślny)" (Id 0) of a firm without any.
  TWmsLabelScheme DefaultLabelScheme(int32_t ACompanyId) const;
  // Inserts or updates with the version; a scheme saved as default takes the mark from the others.
  void SaveLabelScheme(TWmsLabelScheme& AScheme, const QString& AUser);
  // An unknown id does nothing.
  void DeleteLabelScheme(int32_t AId);

  // ---- Supplier codes (uWmsCodeRepositorySuppliers.cpp) ----
  // The firm's codes (of one product when AProductId is not 0) with the product's code, name and base
  // unit, by supplier name, code and id.
  TWmsSupplierCodes GetSupplierCodes(int32_t ACompanyId, int32_t AProductId) const;
  // What a scan of the trimmed code from the supplier means: the supplier's own code (SameParty), else
  // the firm's; the lowest id of each kind. A blank code is false without a query.
  bool FindSupplierCode(int32_t ACompanyId, const QString& ACode, const TStockParty& ASupplier,
                        TWmsSupplierCode& ASupplierCode) const;
  // Inserts (Id 0) or updates the code of a goods item in one of its units, unique in its scope (the
  // firm, or one supplier) without regard to case, then hands back the stored row with the goods
  // fields. On a refusal the record stays as passed in.
  void SaveSupplierCode(TWmsSupplierCode& ACode, const QString& AUser);
  // An unknown id does nothing.
  void DeleteSupplierCode(int32_t AId);
  // Stores the code for the product and unit in the supplier's scope (the firm's without one); a row of
  // the same code in that scope is re-pointed instead of refused.
  void AssignCode(int32_t ACompanyId, const QString& ACode, int32_t AProductId, const QString& AUnitName,
                  const TStockParty& ASupplier, const QString& AUser);

  // ---- Recognition over the stored data (uWmsCodeResolver.cpp) ----
  // A lookup of the firm, warehouse and supplier over this repository; it must not outlive it.
  std::unique_ptr<IWmsCodeLookup> CreateLookup(int32_t ACompanyId, int32_t AWarehouseId,
                                               const TStockParty& ASupplier);
  // The schemes that apply (SchemesFor), a lookup, and TWmsCodeRecognizer::Recognize.
  TWmsCodeRecognition Recognize(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                                const TStockParty& ASupplier);
  // The same for a supplier known by its id alone.
  TWmsCodeRecognition Recognize(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode, int32_t ASupplierId);

protected:
  TDbConnection& Connection() const { return *FConnection; }
  std::unique_ptr<TDbQuery> NewQuery(const QString& ASql) const;
  QDateTime CurrentTime() const;
  // The WMS repository's transaction routine and write wait.
  void InTransaction(const std::function<void()>& AProc) const;
  // id_kontrahent (0 as NULL), kontrahent_nazwa and kontrahent_nip (trimmed, empty as NULL).
  static void SetPartyParams(TDbQuery& AQuery, const TStockParty& AParty);
  // The party of the current row from the three supplier columns starting at AFirstColumn.
  static TStockParty ReadParty(const TDbQuery& AQuery, int AFirstColumn);

private:
  // The firm's codes that may equal ACode without regard to case, as the goods core's code test reads
  // them, in the order of GetSupplierCodes.
  TWmsSupplierCodes CodesLike(int32_t ACompanyId, const QString& ACode) const;
  // SaveSupplierCode with the rows of CodesLike when the caller has read them already.
  void StoreSupplierCode(TWmsSupplierCode& ACode, const QString& AUser, const TWmsSupplierCodes* ASameCodes);
  // Positions 1, 2, 3, ... of the firm's schemes in their order, inside the caller's transaction.
  void RenumberSchemes(int32_t ACompanyId);

  TWmsRepository* FWms;
  TDbConnection* FConnection;
  bool FIsSqlServer;
};

// The lookup of recognition over the database for one firm, warehouse and supplier. Nothing is cached:
// each question is a fresh query.
class TWmsCodeDbLookup : public IWmsCodeLookup {
public:
  TWmsCodeDbLookup(TWmsCodeRepository* ACodes, int32_t ACompanyId, int32_t AWarehouseId, const TStockParty& ASupplier);

  // TWmsRepository::FindLocationByCode of the bound warehouse.
  bool FindLocation(const QString& ACode, int32_t& ALocationId, QString& ALocationCode) override;
  // TProductRepository::FindByCode, an active item only.
  bool FindProductByCode(const QString& ACode, int32_t& AProductId, QString& AUnitName) override;
  // A valid GTIN (no query otherwise) that is the item's own GTIN or an alternative unit's.
  bool FindProductByGtin(const QString& AGtin, int32_t& AProductId, QString& AUnitName) override;
  // TProductRepository::FindByBarcode; the base unit as an empty name.
  bool FindProductByBarcode(const QString& ACode, int32_t& AProductId, QString& AUnitName) override;
  // TWmsCodeRepository::FindSupplierCode for the bound supplier.
  bool FindSupplierCode(const QString& ACode, int32_t& AProductId, QString& AUnitName) override;
  // 0 for a missing product, 1 for an empty name, else ProductUnitFactor.
  Currency UnitFactor(int32_t AProductId, const QString& AUnitName) override;

private:
  TWmsCodeRepository* FCodes;
  int32_t FCompanyId;
  int32_t FWarehouseId;
  TStockParty FSupplier;
};

// The scan-code resolver that start-up installs into the WMS repository: recognition over the stored
// schemes and codes once table wms_schemat_kodu exists, the repository's default resolution before.
class TWmsCodeResolver : public IWmsCodeResolver {
public:
  // Creates its own code repository over AWms (EArgumentNilException without one).
  explicit TWmsCodeResolver(TWmsRepository* AWms);

  TWmsScanResult Resolve(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                         const TStockParty& ASupplier) override;
  // TWmsCodeRepository::AssignCode; its refusals reach the caller.
  void AssignCode(int32_t ACompanyId, const QString& ACode, int32_t AProductId, const QString& AUnitName,
                  const TStockParty& ASupplier, const QString& AUser) override;

  TWmsCodeRepository& Codes() const { return *FCodes; }
  // A new resolver over AWms, stored as its CodeResolver (releasing an earlier one) and returned.
  static std::shared_ptr<IWmsCodeResolver> Install(TWmsRepository* AWms);

private:
  TWmsRepository* FWms;
  std::unique_ptr<TWmsCodeRepository> FCodes;
  bool FSchemaReady = false; // once true, for the resolver's life
};
