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
  // Positions 1, 2, 3, ... of the firm's schemes in their order, inside the caller's transaction.
  void RenumberSchemes(int32_t ACompanyId);

  TWmsRepository* FWms;
  TDbConnection* FConnection;
  bool FIsSqlServer;
};
