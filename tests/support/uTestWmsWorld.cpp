/*
 * Builds a complete WMS test world in one temporary database file. The constructor migrates the
 * program-parameters module and creates the repositories in the order they need: products first,
 * then WMS on top of it, then tasks, counts, codes, terminals and the task service. All of them
 * share one connection and are handed raw pointers to ones made earlier, so they live exactly as
 * long as the world. It then stores two firms, warehouses, zones, locations, products, receipts
 * with their ledger moves, and a supplier and a customer order. Receipt, Order, Move, AddUnit and
 * StoreTask let tests add more data the same way.
 */
#include "tests/support/uTestWmsWorld.h"

#include "db/uDbMigrations.h"
#include "firms/uCompanyRepository.h"
#include "stock/uStockDocument.h"
#include "stock/uStockQueries.h"
#include "tests/support/uTestDatabase.h"
#include "wms_tasks/uWmsTaskSchema.h"

namespace {

// Fills the three permission sets under one fixed user name.
TWmsAccess Access(TUserPermissions ASetup, TUserPermissions ATasks, TUserPermissions ATerminal) {
  TWmsAccess access;
  access.UserName = QStringLiteral("Anna Nowak");
  access.Setup = ASetup;
  access.Tasks = ATasks;
  access.Terminal = ATerminal;
  return access;
}

constexpr TUserPermissions AllRights{upView, upAdd, upEdit, upDelete, upPrint};

} // namespace

// Full access gives every right in setup, tasks and terminal; view-only gives view in setup and
// tasks and nothing on the terminal; add-tasks-only gives just view and add on tasks.
TWmsAccess TTestWmsWorld::FullAccess() { return Access(AllRights, AllRights, AllRights); }
TWmsAccess TTestWmsWorld::ViewOnlyAccess() { return Access({upView}, {upView}, {}); }
TWmsAccess TTestWmsWorld::AddTasksOnlyAccess() { return Access({}, {upView, upAdd}, {}); }

TTestWmsWorld::TTestWmsWorld() {
  RegisterTestMigrationModules();
  Connection = OpenTestDatabase(Path(), true);
  QString error;
  // The migration must succeed before any repository creates its schema; on failure the migrator's
  // message is thrown as EDbMigration and the world is never built.
  if (!TDbMigrator::Global().MigrateModule(*Connection, QStringLiteral("ParametryProgramu"), error))
    throw EDbMigration(error);
  // As start-up does: a WMS warehouse takes the delivery receipt that finishing a receipt task writes.
  RegisterWmsDeliveryCheck();
  Products = std::make_unique<TProductRepository>(Connection.get());
  Products->CreateSchema();
  // The repositories read the time through the same Now() that the helpers below use for dates, so
  // stored times match the times tests work out.
  Products->SetClock([] { return Now(); });
  Wms = std::make_unique<TWmsRepository>(Connection.get(), Products.get());
  Wms->CreateSchema();
  Wms->SetClock([] { return Now(); });
  Tasks = std::make_unique<TWmsTaskRepository>(Wms.get());
  Tasks->CreateSchema();
  Counts = std::make_unique<TWmsCountRepository>(Wms.get());
  Counts->CreateSchema();
  Codes = std::make_unique<TWmsCodeRepository>(Wms.get());
  Codes->CreateSchema();
  // The destructor clears the WMS repository's code resolver with SetCodeResolver(nullptr), to
  // match this install.
  TWmsCodeResolver::Install(Wms.get());
  Terminals = std::make_unique<TWmsTerminalRepository>(Connection.get());
  Terminals->CreateSchema();
  Terminals->SetClock([] { return Now(); });
  Service = std::make_unique<TWmsTaskService>(Tasks.get());
  Rows = std::make_unique<TTestStockFixture>(*Connection);
  WmsRows = std::make_unique<TTestWmsFixture>(*Connection);

  // All data in this world belongs to Firm; the other firm gets only an id, OtherFirmId, and no
  // warehouses, goods or WMS rows here.
  InitCompany(Firm, ckBusiness);
  Firm.ShortName = QStringLiteral("Hurtownia Alfa");
  Firm.Name = QStringLiteral("Hurtownia Alfa sp. z o.o.");
  Firm.Nip = QStringLiteral("1234563218");
  Products->Companies().Save(Firm);
  FirmId = Firm.Id;
  TCompany other;
  InitCompany(other, ckBusiness);
  other.ShortName = other.Name = QStringLiteral("Beta");
  other.Nip = QStringLiteral("5260250274");
  Products->Companies().Save(other);
  OtherFirmId = other.Id;

  Second = Rows->AddWarehouse(FirmId, QStringLiteral("M2"));
  Third = Rows->AddWarehouse(FirmId, QStringLiteral("M3"));

  // AddZone stores the kind as given, so the stored value is the enum value plus one; warehouse 0
  // is the main warehouse.
  ZoneReceiving = WmsRows->AddZone(FirmId, 0, QStringLiteral("PRZ"), wzkReceiving + 1);
  ZoneStorage = WmsRows->AddZone(FirmId, 0, QStringLiteral("SK"), wzkStorage + 1);
  ZonePicking = WmsRows->AddZone(FirmId, 0, QStringLiteral("KM"), wzkPicking + 1);
  ZoneShipping = WmsRows->AddZone(FirmId, 0, QStringLiteral("WYD"), wzkShipping + 1);
  ZoneQuarantine = WmsRows->AddZone(FirmId, 0, QStringLiteral("KW"), wzkQuarantine + 1);
  Receiving = AddLocation(QStringLiteral("PRZ"), ZoneReceiving);
  Shipping = AddLocation(QStringLiteral("WYD"), ZoneShipping);
  A1 = AddLocation(QStringLiteral("A-01-01"), ZoneStorage, 0, QStringLiteral("LOC-A0101"));
  A2 = AddLocation(QStringLiteral("A-01-02"), ZoneStorage);
  B1 = AddLocation(QStringLiteral("B-01-01"), ZoneStorage);
  K1 = AddLocation(QStringLiteral("K-01-01"), ZonePicking);
  Q1 = AddLocation(QStringLiteral("Q-01"), ZoneQuarantine);
  // Both of these have no zone; Blocked also gets a block reason through the update below.
  Inactive = WmsRows->AddLocation(FirmId, 0, QStringLiteral("X-01"), 0, QString(), false);
  Blocked = WmsRows->AddLocation(FirmId, 0, QStringLiteral("Z-01"), 0, QString(), true, true);
  SqlExecute(*Connection, QStringLiteral("UPDATE wms_lokalizacja SET powod_blokady = 'remont' WHERE id = :id"),
             {{"id", Blocked}});
  SqlExecute(*Connection, QStringLiteral("UPDATE wms_lokalizacja SET jeden_towar = 1 WHERE id = :id"), {{"id", B1}});
  // Pick order follows the codes.
  SqlExecute(*Connection, QStringLiteral("UPDATE wms_lokalizacja SET kolejnosc = id"));
  WmsRows->AddSettings(FirmId, 0, true, Receiving, Shipping);
  // The kolejnosc update above has already run, so it does not touch SecondA or any location added
  // after it.
  SecondA = AddLocation(QStringLiteral("A-01-01"), 0, Second);
  // Only the main warehouse gets a receiving and a shipping location; Second is enabled without
  // them, and Third is stored disabled.
  WmsRows->AddSettings(FirmId, Second, true);
  WmsRows->AddSettings(FirmId, Third, false);

  // Only Milk tracks batches; the purchase prices are 2, 3 and 1, and Transport and Parcel are
  // stored with product kinds 2 and 3.
  Milk = Rows->AddProduct(FirmId, QStringLiteral("Mleko"), 1, C("2"), true);
  Bread = Rows->AddProduct(FirmId, QStringLiteral("Chleb"), 1, C("3"));
  Water = Rows->AddProduct(FirmId, QStringLiteral("Woda"), 1, C("1"));
  Transport = Rows->AddProduct(FirmId, QStringLiteral("Transport"), 2);
  Parcel = Rows->AddProduct(FirmId, QStringLiteral("Paczka"), 3);
  SqlExecute(*Connection, QStringLiteral("UPDATE towar SET nazwa = 'Mleko 3,2% 1 l', gtin = '5901234123457' WHERE id = :id"),
             {{"id", Milk}});
  SqlExecute(*Connection, QStringLiteral("UPDATE towar SET nazwa = 'Chleb razowy', gtin = '5900000000017' WHERE id = :id"),
             {{"id", Bread}});
  AddUnit(Milk, QStringLiteral("karton"), "12", QStringLiteral("15901234123454"));
  // Parcel gets two components: Bread × 1 at position 1 and Water × 2 at position 2.
  for (const auto& [product, quantity] : {std::pair{Bread, "1"}, std::pair{Water, "2"}}) {
    TDbQuery component(*Connection, QStringLiteral("INSERT INTO towar_skladnik (id_towar, kolejnosc, id_towar_skladnik, ilosc) "
                                                   "VALUES (:id_towar, :kolejnosc, :id_towar_skladnik, :ilosc)"));
    component.SetParam(QStringLiteral("id_towar"), Parcel);
    component.SetParam(QStringLiteral("kolejnosc"), product == Bread ? 1 : 2);
    component.SetParam(QStringLiteral("id_towar_skladnik"), product);
    component.SetCurrencyParam(QStringLiteral("ilosc"), C(quantity));
    component.ExecSQL();
  }

  // The receipts bring in 40 of Milk in batch P1 with an expiry date and 30 of Bread. The moves
  // then put all 40 of Milk into A1, and 20 of Bread into A1 and 10 into A2, so the located stock
  // equals the received stock.
  ReceiptId = Receipt({{Milk, "40"}}, QStringLiteral("P1"), QDate(2026, 6, 30));
  const int32_t bread = Receipt({{Bread, "30"}});
  Move(Milk, 0, A1, "40", QStringLiteral("P1"), QDate(2026, 6, 30));
  Move(Bread, 0, A1, "20");
  Move(Bread, 0, A2, "10");
  // Move passes no document id, so these updates tie every move of each product to that product's
  // receipt afterwards.
  SqlExecute(*Connection, QStringLiteral("UPDATE wms_ruch SET id_magazyn_dokument = :pz WHERE id_towar = :milk"),
             {{"pz", ReceiptId}, {"milk", Milk}});
  SqlExecute(*Connection, QStringLiteral("UPDATE wms_ruch SET id_magazyn_dokument = :pz WHERE id_towar = :bread"),
             {{"pz", bread}, {"bread", Bread}});

  // SupplierId has to be set before Order runs, because Order reads it for the supplier party.
  SupplierId = 11;
  SupplierOrder = Order(sokSupplier, {{Milk, "24"}, {Bread, "10"}});
  CustomerOrder = Order(sokCustomer, {{Milk, "5"}, {Bread, "3"}});
}

TTestWmsWorld::~TTestWmsWorld() {
  UnregisterWmsDeliveryCheck();
  if (Wms) Wms->SetCodeResolver(nullptr);
}

// A second connection to the same file, opened with false where the constructor passes true.
std::unique_ptr<TDbConnection> TTestWmsWorld::Open() const { return OpenTestDatabase(Path(), false); }

QString TTestWmsWorld::Path() const { return Folder.File(QStringLiteral("wms.db")); }

int32_t TTestWmsWorld::AddLocation(const QString& ACode, int32_t AZoneId, int32_t AWarehouseId,
                                   const QString& ABarcode) {
  return WmsRows->AddLocation(FirmId, AWarehouseId, ACode, AZoneId, ABarcode);
}

int32_t TTestWmsWorld::Move(int32_t AProductId, int32_t AFrom, int32_t ATo, const char* AQuantity,
                            const QString& ABatch, const QDate& AExpiry, int32_t AWarehouseId) {
  // AddBatchMove works out the kind from the ends, so AFrom 0 is a put-away; the move is stamped
  // with Now().
  return WmsRows->AddBatchMove(FirmId, AWarehouseId, AProductId, AFrom, ATo, C(AQuantity), Now(), ABatch, AExpiry);
}

int32_t TTestWmsWorld::Receipt(std::initializer_list<std::pair<int32_t, const char*>> ALines, const QString& ABatch,
                               const QDate& AExpiry) {
  // The document is saved before its lines, because each line needs document.Id; every line has
  // price 2 and the item role.
  TStockDocument document = InitStockDocument(FirmId, sdkReceipt, Now().date());
  Products->SaveDocument(document, QStringLiteral("Jan"));
  for (const auto& [product, quantity] : ALines) {
    TStockLine line = InitStockLine(product, C(quantity), C("2"), slrItem);
    Products->SaveLine(document.Id, line, QStringLiteral("Jan"));
    // The batch is set only when a batch or an expiry is given, and it is the same for every line
    // of the receipt.
    if (!ABatch.isEmpty() || AExpiry.isValid()) Products->SetLineBatch(line.Id, ABatch, AExpiry, 0, QStringLiteral("Jan"));
  }
  return document.Id;
}

int32_t TTestWmsWorld::Order(TStockOrderKind AKind, std::initializer_list<std::pair<int32_t, const char*>> ALines) {
  TStockOrder order = InitStockOrder(FirmId, AKind, Now().date());
  // The supplier party takes its id from SupplierId; the customer party has the fixed id 12. Every
  // line has price 5.
  order.Party = AKind == sokSupplier ? TStockParty::Make(SupplierId, QStringLiteral("Dostawca"), QStringLiteral("5260250274"))
                                     : TStockParty::Make(12, QStringLiteral("Klient"), QStringLiteral("7010002137"));
  for (const auto& [product, quantity] : ALines)
    order.Lines.append(InitStockOrderLine(product, C(quantity), C("5"), QString(), Currency()));
  Tasks->Orders().SaveOrder(order, QStringLiteral("Anna"));
  return order.Id;
}

void TTestWmsWorld::AddUnit(int32_t AProductId, const QString& AName, const char* AFactor, const QString& AGtin) {
  // The INSERT … SELECT numbers the unit after the product's last one: with no units MAX gives
  // NULL and COALESCE makes the first one 1. The product id is bound under two names because the
  // statement uses it twice.
  TDbQuery query(*Connection, QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik, "
                                             "gtin) SELECT :id_towar, COALESCE(MAX(kolejnosc), 0) + 1, :jednostka, "
                                             ":przelicznik, :gtin FROM towar_jednostka WHERE id_towar = :id_towar2"));
  query.SetParam(QStringLiteral("id_towar"), AProductId);
  query.SetParam(QStringLiteral("id_towar2"), AProductId);
  query.SetTextParam(QStringLiteral("jednostka"), AName);
  query.SetCurrencyParam(QStringLiteral("przelicznik"), C(AFactor));
  query.SetTextParam(QStringLiteral("gtin"), AGtin);
  query.ExecSQL();
}

TWmsTask TTestWmsWorld::StoreTask(TWmsTaskKind AKind, std::initializer_list<TLine> ALines, int32_t AWarehouseId) {
  TWmsTask task;
  InitWmsTask(task, FirmId, AWarehouseId, AKind, Now());
  for (const TLine& source : ALines) {
    TWmsTaskLine line;
    line.ProductId = source.ProductId;
    line.Planned = C(source.Planned);
    line.FromLocationId = source.From;
    line.ToLocationId = source.To;
    line.Batch = source.Batch;
    task.Lines.append(line);
  }
  // The task is read back after the insert, so the returned copy holds what the repository stored,
  // its id included.
  Tasks->InsertTask(task, QStringLiteral("Jan"));
  Tasks->FindTask(task.Id, task);
  return task;
}
