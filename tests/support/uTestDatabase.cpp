/*
 * Helpers for SQLite test databases: registering the program's migration modules, opening a
 * connection with fixed options and Polish collations, and TTestFirmSeed's bulk seeding of one
 * firm. Each seeding method fills a table with a single statement, using a recursive counter CTE,
 * so volume tests need no loop of inserts. The methods that add lines look up the rows just
 * inserted by taking the highest id, so they rely on those ids being consecutive.
 */
#include "tests/support/uTestDatabase.h"

#include "db/uDatabase.h"
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "jpk/uXmlSchemaRepository.h"
#include "service/uAppFaq.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppQuestionRepository.h"
#include "stock/uProductSchema.h"
#include "stock/uStockQueries.h"
#include "users/uUserSchema.h"
#include "wms/uWmsSchema.h"
#include "wms/uWmsTerminalRepository.h"
#include "wms_tasks/uWmsCountSchema.h"
#include "wms_tasks/uWmsTaskSchema.h"

// The same modules as the program's start-up registers.
void RegisterTestMigrationModules() {
  // Each module slot gets its register routine, and RegisterAllMigrationModules then registers all
  // of them.
  TMigrationModuleRoutines Routines;
  Routines.Uzytkownicy = RegisterUserMigrations;
  Routines.Firmy = RegisterCompanyMigrations;
  Routines.UzytkownicySesje = RegisterUserSessionMigrations;
  Routines.Towary = RegisterProductMigrations;
  Routines.Wms = RegisterWmsMigrations;
  Routines.WmsSpis = RegisterWmsCountMigrations;
  Routines.WmsTerminal = RegisterWmsTerminalMigrations;
  Routines.WmsZadania = RegisterWmsTaskMigrations;
  Routines.Schematy = RegisterXmlSchemaMigrations;
  Routines.Wiadomosci = TAppMessageRepository::RegisterMigrations;
  Routines.PytaniaOdpowiedzi = TAppFaqRepository::RegisterMigrations;
  Routines.Pytania = TAppQuestionRepository::RegisterMigrations;
  RegisterAllMigrationModules(Routines);
}

// Options are separated by CRLF. ForceCreateDatabase is added only when creating; without it the
// result is "SQLite.Direct=True\r\nSQLite.UseUnicode=True\r\nSQLite.ForeignKeys=True".
QString TestDatabaseOptions(bool ACreate) {
  QString Options = QStringLiteral("SQLite.Direct=True\r\n");
  if (ACreate) Options += QStringLiteral("SQLite.ForceCreateDatabase=True\r\n");
  return Options + QStringLiteral("SQLite.UseUnicode=True\r\nSQLite.ForeignKeys=True");
}

void OpenTestDatabase(TDbConnection& AConnection, const QString& APath, bool ACreate, TTestDatabaseWrites AWrites) {
  TDbConnectionParams Profile;
  Profile.Provider = QStringLiteral("SQLite");
  Profile.Database = APath;
  Profile.SpecificOptions = TestDatabaseOptions(ACreate);
  TdmDatabase::ConfigureConnection(AConnection, Profile);
  AConnection.Connect();
  // The Polish collations and functions are registered on the connection after it has opened.
  TdmDatabase::RegisterSQLitePolishCollations(AConnection);
  TdmDatabase::RegisterSQLitePolishFunctions(AConnection);
  // Only a newly created database with tdwFast skips disk syncs; this speeds up seeding at the
  // cost of durability if the process dies.
  if (ACreate && AWrites == tdwFast) AConnection.ExecSQL(QStringLiteral("PRAGMA synchronous = OFF"));
}

std::unique_ptr<TDbConnection> OpenTestDatabase(const QString& APath, bool ACreate, TTestDatabaseWrites AWrites) {
  auto Connection = std::make_unique<TDbConnection>();
  OpenTestDatabase(*Connection, APath, ACreate, AWrites);
  return Connection;
}

void TTestFirmSeed::Exec(const QString& AStatement) { FConnection.ExecSQL(AStatement); }

// Counts i from 1 up to AItems: codes T1, T2, … and names "Towar 1", … The seed row is always
// emitted, so an AItems of 0 still inserts one product.
void TTestFirmSeed::AddItems(int AItems) {
  Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                      "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu) "
                      "SELECT %1, 1, 'T' || i, 'Towar ' || i, 'szt.', '23', 10 FROM n")
           .arg(Firm(), QString::number(AItems)));
}

// Inserts one receipt document, then one line per product of the firm, numbered by product id
// order. The line's document is the highest id, which is the document just inserted.
void TTestFirmSeed::AddOpeningReceipt(int AUnits) {
  Exec(QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, wersja) "
                      "VALUES (%1, 1, 2023, 1, '2023-12-31 00:00:00.000', 0)")
           .arg(Firm()));
  Exec(QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola) "
                      "SELECT (SELECT MAX(id) FROM magazyn_dokument), ROW_NUMBER() OVER (ORDER BY id), id, %2, 10, 1 "
                      "FROM towar WHERE id_firma = %1")
           .arg(Firm(), QString::number(AUnits)));
}

// Document i has kind 1 when i % 5 < 3 (three of every five) and kind 2 otherwise, number 1000 +
// i, and a day offset of (i - 1) * 365 / ADocuments. With 4 documents the offsets are 0, 91, 182
// and 273 days.
void TTestFirmSeed::AddMoves(int ADocuments, int ALinesPerDocument, int AItems) {
  Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                      "INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, wersja) "
                      "SELECT %1, CASE WHEN i % 5 < 3 THEN 1 ELSE 2 END, 2024, 1000 + i, "
                      "date('2024-01-01', '+' || ((i - 1) * 365 / %2) || ' days') || ' 00:00:00.000', 0 FROM n")
           .arg(Firm(), QString::number(ADocuments)));
  // The new documents have consecutive ids ending at the maximum, so the first one is MAX -
  // ADocuments + 1.
  const int64_t First =
      SqlQueryInteger(FConnection, QStringLiteral("SELECT MAX(id) FROM magazyn_dokument")) - ADocuments + 1;
  // Line i (from 0 up to ADocuments × ALinesPerDocument - 1) goes to document First + i /
  // ALinesPerDocument, at position i % ALinesPerDocument + 1. Kind 1 documents get positive
  // quantities and prices; the others get negative quantities and a price of 0. The product value
  // stays within 1..AItems.
  Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                      "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola) "
                      "SELECT d.id, i % %2 + 1, (i * 7919) % %3 + 1, "
                      "CASE WHEN d.rodzaj = 1 THEN i % 11 + 1 ELSE -(i % 5 + 1) END, "
                      "CASE WHEN d.rodzaj = 1 THEN i % 97 + 0.5 ELSE 0 END, 1 "
                      "FROM n JOIN magazyn_dokument d ON d.id = %4 + i / %2")
           .arg(QString::number(static_cast<int64_t>(ADocuments) * ALinesPerDocument),
                QString::number(ALinesPerDocument), QString::number(AItems), QString::number(First)));
}

// Warehouses M1, M2, …, all active; as in AddItems, a count below 1 still inserts one row.
void TTestFirmSeed::AddWarehouses(int AWarehouses) {
  Exec(QStringLiteral(
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
           "INSERT INTO magazyn (id_firma, kod, nazwa, aktywny) SELECT %1, 'M' || i, 'Magazyn ' || i, 1 FROM n")
           .arg(Firm(), QString::number(AWarehouses)));
}

// Every fifth order (i % 5 = 0) is kind 2 and the rest are kind 1. Dates repeat every 300 days,
// and contractor names every 97 orders.
void TTestFirmSeed::AddOrders(int AOrders, int ALinesPerOrder, int AItems) {
  Exec(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                     "INSERT INTO zamowienie (id_firma, rodzaj, rok, numer_kolejny, data, kontrahent_nazwa, wersja) "
                     "SELECT %1, CASE WHEN i % 5 = 0 THEN 2 ELSE 1 END, 2025, i, "
                     "date('2025-01-01', '+' || (i % 300) || ' days') || ' 00:00:00.000', 'Kontrahent ' || (i % 97), 0 "
                     "FROM n")
          .arg(Firm(), QString::number(AOrders)));
  // Line i goes to order i / ALinesPerOrder, counted from the first new order, at position i %
  // ALinesPerOrder + 1, with quantity i % 20 + 2 and price i % 50 + 0.99.
  Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %2 - 1) "
                      "INSERT INTO zamowienie_pozycja (id_zamowienie, kolejnosc, id_towar, ilosc, cena) "
                      "SELECT z.id, i % %3 + 1, (i * 7919) % %4 + 1, i % 20 + 2, i % 50 + 0.99 "
                      // The orders just inserted have consecutive ids: found by key, not by a scan per line.
                      "FROM n JOIN zamowienie z ON z.id = (SELECT MAX(id) FROM zamowienie) - %5 + 1 + i / %3 "
                      "AND z.id_firma = %1")
           .arg(Firm(), QString::number(static_cast<int64_t>(AOrders) * ALinesPerOrder),
                QString::number(ALinesPerOrder), QString::number(AItems), QString::number(AOrders)));
}
