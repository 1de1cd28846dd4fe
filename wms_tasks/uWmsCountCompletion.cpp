// Completion of the stocktakings of closed count sheets (step 2 of module "WmsSpis"): a book-mode sheet's
// stocktaking gets a line without difference for every product of its counted locations that it lacks
// (a stocktaking made when there was none), and each stocktaking gets the start and end of the count
// unless it has them. Writes inwentaryzacja, inwentaryzacja_pozycja and wms_spis on the migrator's
// connection, inside its transaction.
#include "wms_tasks/uWmsCountCompletion.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uLogger.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"
#include "wms_tasks/uWmsCountRepository.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <memory>
#include <tuple>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Narrows the integer field to int32_t for ids, years and positions.
int32_t Int(const TDbQuery& AQuery, int AIndex) { return static_cast<int32_t>(AQuery.FieldInteger(AIndex)); }

// Quantities from SQLite may come back as text; FieldCurrency reads either.
Currency Quantity(const TDbQuery& AQuery, int AIndex) {
  // Half-even rounding to Currency::Decimals puts values on the four-decimal grid; 2.00005 becomes
  // 2.0000.
  return AQuery.FieldCurrency(AIndex).Round(Currency::Decimals, rndHalfEven);
}

// A closed sheet as the step reads it: Id, CompanyId, WarehouseId, Year, Sequence, Date, Scope, Mode,
// InventoryId, CreatedAt, ModifiedBy and ModifiedAt (the closing).
struct TClosedSheet {
  // Holds only the fields ClosedSheets fills; every other field keeps its default.
  TWmsCountSheet Sheet;
};

// Book stock of one firm, day and warehouse: quantity and, where known, the unit value of the day.
struct TDayStock {
  // Keyed by product id.
  QHash<int32_t, Currency> Quantity;
  // Filled only from the product repository, and only for products with positive stock; the SQL
  // path leaves it empty, so prices then come from the catalogue.
  QHash<int32_t, Currency> UnitValue;
};

// One instance serves one run and caches day stock per firm, day and warehouse and catalogue
// prices per firm across all sheets, so sheets that share a key read them once.
class TCompletion {
public:
  TCompletion(TDbConnection& AConnection, int* AStockReads) : FConnection(AConnection), FStockReads(AStockReads) {
    // Count times are written only when inwentaryzacja has spis_od. The product repository is used
    // only when, in addition, magazyn_fifo_otwarcie exists; otherwise StockOf sums document lines
    // itself.
    FCountTimes = WmsCountColumnExists(AConnection, QStringLiteral("inwentaryzacja"), QStringLiteral("spis_od"));
    if (FCountTimes && TableExists(AConnection, QStringLiteral("magazyn_fifo_otwarcie")))
      FProducts = std::make_unique<TProductRepository>(&AConnection);
    // Reset so the caller's counter holds only this run's stock reads.
    if (FStockReads) *FStockReads = 0;
  }

  void Run() {
    // Sheets are taken in id order, and each is completed on its own.
    for (const TClosedSheet& closed : ClosedSheets()) CompleteSheet(closed.Sheet);
  }

private:
  std::unique_ptr<TDbQuery> NewQuery(const QString& ASql) const { return std::make_unique<TDbQuery>(FConnection, ASql); }

  QList<TClosedSheet> ClosedSheets() const {
    QList<TClosedSheet> sheets;
    auto query = NewQuery(QStringLiteral(
        "SELECT id, id_firma, id_magazyn, rok, numer_kolejny, data, zakres, tryb, id_inwentaryzacja, data_utworzenia, "
        "zmienil, data_modyfikacji FROM wms_spis WHERE zamkniety = 1 ORDER BY id"));
    for (query->Open(); !query->Eof(); query->Next()) {
      TClosedSheet closed;
      TWmsCountSheet& sheet = closed.Sheet;
      sheet.Id = Int(*query, 0);
      sheet.CompanyId = Int(*query, 1);
      sheet.WarehouseId = Int(*query, 2);
      sheet.Year = Int(*query, 3);
      sheet.Sequence = Int(*query, 4);
      sheet.Date = query->FieldDate(5);
      sheet.Scope = query->FieldText(6);
      // Decoded through CountModeOfCode, so an unknown stored code is treated as book mode.
      sheet.Mode = CountModeOfCode(static_cast<int>(query->FieldInteger(7)));
      sheet.InventoryId = Int(*query, 8);
      sheet.CreatedAt = query->FieldDateTime(9);
      sheet.ModifiedBy = query->FieldText(10);
      sheet.ModifiedAt = query->FieldDateTime(11);
      sheet.Closed = true;
      sheets.append(closed);
    }
    return sheets;
  }

  // The stocktaking exists and is closed.
  bool InventoryClosed(int32_t AId) const {
    auto query = NewQuery(QStringLiteral("SELECT zamknieta FROM inwentaryzacja WHERE id = :id"));
    query->SetParam(QStringLiteral("id"), AId);
    query->Open();
    // A missing row counts as not closed, as does any value other than 1.
    return !query->Eof() && query->FieldInteger(0) == 1;
  }

  TWmsCountTimes Times(const TWmsCountSheet& ASheet) const {
    // Without the columns, the times stay empty, and CompleteSheet then writes none.
    if (!FCountTimes) return {};
    QDateTime first;
    QDateTime last;
    auto query = NewQuery(QStringLiteral("SELECT data FROM wms_spis_operacja WHERE id_wms_spis = :id AND data IS NOT NULL"));
    query->SetParam(QStringLiteral("id"), ASheet.Id);
    for (query->Open(); !query->Eof(); query->Next()) {
      const QDateTime time = query->FieldDateTime(0);
      if (!time.isValid()) continue;
      // Takes the minimum and maximum over all parsable operation times; rows that fail to parse
      // are skipped.
      if (!first.isValid() || time < first) first = time;
      if (!last.isValid() || time > last) last = time;
    }
    // The closing time (ModifiedAt) is the fallback end when the scans give no valid pair.
    return CountSheetTimes(ASheet, first, last, ASheet.ModifiedAt);
  }

  const TDayStock& StockOf(const TWmsCountSheet& ASheet) {
    // The day enters the key as a Julian day, so sheets of one firm, day and warehouse share one
    // read.
    const auto key = std::make_tuple(ASheet.CompanyId, ASheet.Date.toJulianDay(), ASheet.WarehouseId);
    const auto found = FStock.find(key);
    if (found != FStock.end()) return found->second;
    // The counter grows only on a cache miss.
    if (FStockReads) ++*FStockReads;
    TDayStock stock;
    if (FProducts) {
      for (const TProduct& product : FProducts->GetStockAt(ASheet.CompanyId, ASheet.Date, ASheet.WarehouseId)) {
        stock.Quantity.insert(product.Id, product.Stock);
        // A unit value is kept only for positive stock; zero or negative stock gets the catalogue
        // price later.
        if (product.Stock.Sign() > 0) stock.UnitValue.insert(product.Id, product.PurchasePrice);
      }
    } else {
      auto query = NewQuery(QStringLiteral(
          "SELECT p.id_towar, (COALESCE(SUM(p.ilosc), 0) + 0.0) AS stan FROM magazyn_pozycja p INNER JOIN "
          "magazyn_dokument d ON d.id = p.id_magazyn_dokument WHERE d.id_firma = :id_firma AND d.data < :do_dnia AND "
          "COALESCE(p.id_magazyn, 0) = :id_magazyn GROUP BY p.id_towar"));
      query->SetParam(QStringLiteral("id_firma"), ASheet.CompanyId);
      // Documents dated before the following day are summed, so those of the whole count day are
      // included; + 0.0 keeps the sum numeric.
      query->SetDateParam(QStringLiteral("do_dnia"), ASheet.Date.addDays(1));
      query->SetParam(QStringLiteral("id_magazyn"), ASheet.WarehouseId);
      for (query->Open(); !query->Eof(); query->Next()) stock.Quantity.insert(Int(*query, 0), Quantity(*query, 1));
    }
    // std::map keeps references to its elements valid across later inserts, so the returned
    // reference stays usable while more keys are cached.
    return FStock.emplace(key, std::move(stock)).first->second;
  }

  const QHash<int32_t, Currency>& CatalogueOf(int32_t ACompanyId) {
    const auto found = FCatalogue.find(ACompanyId);
    if (found != FCatalogue.end()) return found->second;
    QHash<int32_t, Currency> prices;
    auto query = NewQuery(QStringLiteral("SELECT id, cena_zakupu FROM towar WHERE id_firma = :id_firma"));
    query->SetParam(QStringLiteral("id_firma"), ACompanyId);
    for (query->Open(); !query->Eof(); query->Next()) prices.insert(Int(*query, 0), query->FieldCurrency(1));
    // Cached per firm like the stock; the same reference rule applies.
    return FCatalogue.emplace(ACompanyId, std::move(prices)).first->second;
  }

  int32_t CreateInventory(const TWmsCountSheet& ASheet) {
    const int year = ASheet.Date.year();
    auto next = NewQuery(QStringLiteral("SELECT MAX(numer_kolejny) FROM inwentaryzacja WHERE id_firma = :id_firma AND "
                                        "rok = :rok"));
    next->SetParam(QStringLiteral("id_firma"), ASheet.CompanyId);
    next->SetParam(QStringLiteral("rok"), year);
    next->Open();
    // The next number per firm and the count day's year: an existing maximum of 4 gives 5, and an
    // empty result gives 1.
    const int64_t sequence = (next->Eof() ? 0 : next->FieldInteger(0)) + 1;
    // The read query is released before the insert is prepared.
    next.reset();
    // The stocktaking is inserted already closed, with version 1, and its creator and times are
    // the sheet's closing user and time.
    auto insert = NewQuery(DbInsertSql(
        FConnection,
        QStringLiteral("INSERT INTO inwentaryzacja (id_firma, rok, numer_kolejny, data, id_magazyn, opis, zamknieta, "
                       "utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja)"),
        QStringLiteral("VALUES (:id_firma, :rok, :numer_kolejny, :data, :id_magazyn, :opis, 1, :utworzyl, "
                       ":data_utworzenia, :zmienil, :data_modyfikacji, 1)")));
    insert->SetParam(QStringLiteral("id_firma"), ASheet.CompanyId);
    insert->SetParam(QStringLiteral("rok"), year);
    insert->SetParam(QStringLiteral("numer_kolejny"), sequence);
    insert->SetDateTimeParam(QStringLiteral("data"), ASheet.Date.startOfDay());
    insert->SetIntegerParam(QStringLiteral("id_magazyn"), ASheet.WarehouseId);
    insert->SetTextParam(QStringLiteral("opis"),
                         Format(Text("Spis lokalizacji WMS %s (%s)"), CountSheetNumber(ASheet), ASheet.Scope).left(500));
    insert->SetTextParam(QStringLiteral("utworzyl"), ASheet.ModifiedBy);
    insert->SetDateTimeParam(QStringLiteral("data_utworzenia"), ASheet.ModifiedAt);
    insert->SetTextParam(QStringLiteral("zmienil"), ASheet.ModifiedBy);
    insert->SetDateTimeParam(QStringLiteral("data_modyfikacji"), ASheet.ModifiedAt);
    // Linking the sheet to the new id means a later run finds InventoryId set and does not create
    // a second stocktaking.
    const int32_t id = static_cast<int32_t>(insert->NewId());
    auto link = NewQuery(QStringLiteral("UPDATE wms_spis SET id_inwentaryzacja = :id_inwentaryzacja WHERE id = :id"));
    link->SetParam(QStringLiteral("id_inwentaryzacja"), id);
    link->SetParam(QStringLiteral("id"), ASheet.Id);
    link->ExecSQL();
    return id;
  }

  // The lines of the products of the counted locations the stocktaking lacks; the number added.
  int AddMissingLines(const TWmsCountSheet& ASheet, int32_t& AInventoryId) {
    QList<int32_t> products;
    {
      // Only products from locations marked counted (spisana = 1) are taken, each once, in
      // ascending order.
      auto query = NewQuery(QStringLiteral(
          "SELECT DISTINCT p.id_towar FROM wms_spis_pozycja p INNER JOIN wms_spis_lokalizacja sl ON sl.id_wms_spis = "
          "p.id_wms_spis AND sl.id_wms_lokalizacja = p.id_wms_lokalizacja WHERE p.id_wms_spis = :id AND sl.spisana = 1 "
          "ORDER BY p.id_towar"));
      query->SetParam(QStringLiteral("id"), ASheet.Id);
      for (query->Open(); !query->Eof(); query->Next()) products.append(Int(*query, 0));
    }
    QSet<int32_t> listed;
    int highest = 0;
    // Without a stocktaking, nothing is listed and highest stays 0, so positions start at 1.
    if (AInventoryId != 0) {
      auto query = NewQuery(QStringLiteral("SELECT id_towar, kolejnosc FROM inwentaryzacja_pozycja WHERE "
                                           "id_inwentaryzacja = :id"));
      query->SetParam(QStringLiteral("id"), AInventoryId);
      for (query->Open(); !query->Eof(); query->Next()) {
        listed.insert(Int(*query, 0));
        highest = std::max(highest, Int(*query, 1));
      }
    }
    const QHash<int32_t, Currency>& catalogue = CatalogueOf(ASheet.CompanyId);
    QList<int32_t> candidates;
    for (const int32_t id : products)
      if (!listed.contains(id) && catalogue.contains(id)) candidates.append(id);
    // Sheets whose products are all listed need no book stock.
    if (candidates.isEmpty()) return 0;
    const TDayStock& stock = StockOf(ASheet);
    QList<int32_t> missing;
    for (const int32_t id : candidates)
      if (stock.Quantity.value(id).Sign() >= 0) missing.append(id);
    if (missing.isEmpty()) return 0;

    // The stocktaking is created only when at least one line will be added; the id goes back by
    // reference to CompleteSheet.
    if (AInventoryId == 0) AInventoryId = CreateInventory(ASheet);
    auto insert = NewQuery(QStringLiteral(
        "INSERT INTO inwentaryzacja_pozycja (id_inwentaryzacja, kolejnosc, id_towar, stan, spisano, cena) VALUES "
        "(:id_inwentaryzacja, :kolejnosc, :id_towar, :stan, :spisano, :cena)"));
    for (const int32_t id : missing) {
      const Currency quantity = stock.Quantity.value(id);
      const auto value = stock.UnitValue.constFind(id);
      Currency price;
      if (value != stock.UnitValue.constEnd()) {
        price = value.value();
      } else {
        // The catalogue price is the fallback; the warning is logged only for positive stock,
        // where the price gives the line a value.
        price = catalogue.value(id);
        if (quantity.Sign() > 0)
          LogWarningFmt(Text("Spis %s: towar %d bez wyceny FIFO na dzień spisu - cena zakupu z kartoteki w pozycji "
                             "inwentaryzacji."),
                        CountSheetNumber(ASheet), id);
      }
      insert->SetParam(QStringLiteral("id_inwentaryzacja"), AInventoryId);
      // Positions continue after the highest existing one: existing positions 1 to 12 give 13, 14
      // and so on.
      insert->SetParam(QStringLiteral("kolejnosc"), ++highest);
      insert->SetParam(QStringLiteral("id_towar"), id);
      insert->SetCurrencyParam(QStringLiteral("stan"), quantity);
      // The counted quantity equals the book quantity, so the added line carries no difference.
      insert->SetCurrencyParam(QStringLiteral("spisano"), quantity);
      insert->SetCurrencyParam(QStringLiteral("cena"), price);
      insert->ExecSQL();
    }
    return static_cast<int>(missing.size());
  }

  void CompleteSheet(const TWmsCountSheet& ASheet) {
    int32_t inventoryId = ASheet.InventoryId;
    // A sheet whose stocktaking is missing or still open is left untouched.
    if (inventoryId != 0 && !InventoryClosed(inventoryId)) return;
    const TWmsCountTimes times = Times(ASheet);
    // Placement sheets get no lines, only times, and those only when they already have a
    // stocktaking.
    const int added = ASheet.Mode == wcmBook ? AddMissingLines(ASheet, inventoryId) : 0;
    // With no stocktaking before and none created, there is nothing to write.
    if (inventoryId == 0) return;
    int64_t changed = 0;
    if (times.Start.isValid() || times.End.isValid()) {
      auto update = NewQuery(QStringLiteral("UPDATE inwentaryzacja SET spis_od = :spis_od, spis_do = :spis_do, wersja = "
                                            "wersja + 1 WHERE id = :id AND spis_od IS NULL AND spis_do IS NULL"));
      update->SetDateTimeParam(QStringLiteral("spis_od"), times.Start);
      update->SetDateTimeParam(QStringLiteral("spis_do"), times.End);
      update->SetParam(QStringLiteral("id"), inventoryId);
      changed = update->ExecSQL();
    }
    // The version is raised once per sheet: when the times update already raised it, added lines
    // do not raise it again.
    if (added > 0 && changed == 0) {
      auto update = NewQuery(QStringLiteral("UPDATE inwentaryzacja SET wersja = wersja + 1 WHERE id = :id"));
      update->SetParam(QStringLiteral("id"), inventoryId);
      update->ExecSQL();
    }
  }

  TDbConnection& FConnection;
  int* FStockReads;
  bool FCountTimes = false;
  std::unique_ptr<TProductRepository> FProducts;
  std::map<std::tuple<int32_t, int64_t, int32_t>, TDayStock> FStock;
  std::map<int32_t, QHash<int32_t, Currency>> FCatalogue;
};

} // namespace

QString WmsCountCompletionStepDescription() {
  return Text("Magazyn WMS: spis lokalizacji - pełny arkusz i godziny spisu inwentaryzacji zamkniętych spisów (sekcja "
              "INW JPK_MAG (2))");
}

QString WmsCountColumnsSql(bool AIsSqlServer, const QString& ATable) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!identifier.match(ATable).hasMatch())
    throw EWmsError(Format(Text("Nieprawidłowa nazwa tabeli: %s."), ATable));
  if (AIsSqlServer)
    return QStringLiteral("SELECT COLUMN_NAME AS name FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = :tabela");
  return QStringLiteral("PRAGMA table_info(") + ATable + QStringLiteral(")");
}

bool WmsCountColumnExists(TDbConnection& AConnection, const QString& ATable, const QString& AColumn) {
  const bool sqlServer = AConnection.ProviderName().compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0;
  TDbQuery query(AConnection, WmsCountColumnsSql(sqlServer, ATable));
  // Only the SQL Server text has the :tabela parameter.
  if (query.ParamExists(QStringLiteral("tabela"))) query.SetTextParam(QStringLiteral("tabela"), ATable);
  query.Open();
  const int name = query.FieldIndex(QStringLiteral("name"));
  for (; !query.Eof(); query.Next())
    if (query.FieldText(name < 0 ? 0 : name).compare(AColumn, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void CompleteClosedCountInventories(TDbConnection& AConnection, int* AStockReads) {
  // The temporary object runs once, and its caches are discarded with it.
  TCompletion(AConnection, AStockReads).Run();
}

void TWmsCountRepository::CompleteClosedInventories(TDbConnection& AConnection) {
  CompleteClosedCountInventories(AConnection);
}
