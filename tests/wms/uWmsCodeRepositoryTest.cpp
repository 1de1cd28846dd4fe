// The code repository: construction, module "WmsKody", the stored forms, the product usage check, and
// the store of code schemes and label schemes.
#include "uWmsCodeTestDatabase.h"

#include "db/uDbMigrations.h"
#include "stock/uWarehouse.h"
#include "tests/support/uTestStatements.h"

#include <QFile>

#include <memory>
#include <vector>

namespace {

using WmsCodeRepository = TWmsCodeDatabaseTest;

// Golden reads the expected lines from the named file in the WMS test directory.
QStringList Golden(const char* AName) { return GoldenLines(VARENTA_WMS_TEST_DIR, AName); }

// The version-1 statements of each dialect must match their golden file line by line. Version 2
// has no statements and no description, so the module has a single step.
TEST(WmsCodeSchema, StatementsOfBothDialects) {
  for (const auto& [provider, file] : {std::pair{"SQL Server", "wms_code_schema_sqlserver.txt"},
                                       std::pair{"SQLite", "wms_code_schema_sqlite.txt"}})
    EXPECT_EQ(WmsCodeSchemaStatements(*UnconnectedTestDatabase(provider), 1).join(u'\n').toStdString(),
              Golden(file).join(u'\n').toStdString());
  EXPECT_TRUE(WmsCodeSchemaStatements(*UnconnectedTestDatabase("SQLite"), 2).isEmpty());
  EXPECT_TRUE(WmsCodeSchemaStepDescription(2).isEmpty());
}

TEST_F(WmsCodeRepository, ConstructionAndTheModule) {
  // A null WMS repository is refused at construction with EArgumentNilException.
  EXPECT_EQ(ErrorOf([] { TWmsCodeRepository codes(nullptr); }),
            U("EArgumentNilException: Repozytorium kodów WMS wymaga repozytorium WMS."));
  EXPECT_TRUE(FCodes->SchemaExists());
  EXPECT_FALSE(FCodes->IsSqlServer());
  EXPECT_EQ(Rows(QStringLiteral("SELECT wersja, opis FROM wersja_bazy WHERE modul = 'WmsKody'")),
            QStringList({U("1|Magazyn WMS: oznaczanie towaru - schematy kodów, kody dostawców, schematy etykiet")}));
  // The fixture's database already has the schema. An unchanged SQLite schema_version after
  // CreateSchema shows that the second call ran no DDL.
  const int64_t schemaVersion = Integer(QStringLiteral("PRAGMA schema_version"));
  FCodes->CreateSchema();
  EXPECT_EQ(Integer(QStringLiteral("PRAGMA schema_version")), schemaVersion);
  TDbMigrator migrator;
  // Registering twice still leaves one step, so repeated registration is harmless.
  RegisterWmsCodeMigrationSteps(migrator);
  RegisterWmsCodeMigrationSteps(migrator);
  EXPECT_EQ(migrator.Count(), 1);

  // On a new file the code repository brings the goods and "Wms" up first.
  auto bare = OpenTestDatabase(FFolder.File(QStringLiteral("pusta.db")), true);
  TProductRepository products(bare.get());
  TWmsRepository wms(bare.get(), &products);
  TWmsCodeRepository codes(&wms);
  EXPECT_FALSE(codes.SchemaExists());
  codes.CreateSchema();
  EXPECT_TRUE(codes.SchemaExists());
  EXPECT_TRUE(wms.SchemaExists());
  const int64_t wmsStep = SqlQueryInteger(*bare, QStringLiteral("SELECT MAX(id) FROM wersja_bazy WHERE modul = 'Wms'"));
  const int64_t codeStep =
      SqlQueryInteger(*bare, QStringLiteral("SELECT MAX(id) FROM wersja_bazy WHERE modul = 'WmsKody'"));
  EXPECT_GT(wmsStep, 0);
  EXPECT_GT(codeStep, wmsStep);
}

TEST_F(WmsCodeRepository, StoredFormsOfSchemes) {
  // WarehouseId -1 is stored as null and 0 is stored as 0. Name, prefix and supplier fields are
  // trimmed, positions 1, 2, 3 follow the order of saving, and version 1 carries the saving user
  // in both audit columns.
  const int32_t store = FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  TWmsCodeScheme all = NewScheme(wcsGtin, "Wszystkie");
  TWmsCodeScheme main = NewScheme(wcsGtin, "Główny");
  main.WarehouseId = 0;
  TWmsCodeScheme one = NewScheme(wcsInternal, " Jeden ");
  one.WarehouseId = store;
  one.Prefix = QStringLiteral(" W: ");
  one.Supplier = TStockParty::Make(0, QStringLiteral(" Hurt "), QStringLiteral(" 123-456-32-18 "));
  all = Saved(all);
  main = Saved(main);
  one = Saved(one);
  EXPECT_EQ(Rows(QStringLiteral("SELECT nazwa, id_magazyn, id_kontrahent, kontrahent_nazwa, kontrahent_nip, rodzaj, "
                                "kolejnosc, aktywny, prefiks, ai_daty, utworzyl, zmienil, wersja FROM wms_schemat_kodu "
                                "ORDER BY id")),
            QStringList({U("Wszystkie|null|null|null|null|1|1|1|null|null|Jan|Jan|1"),
                         U("Główny|0|null|null|null|1|2|1|null|null|Jan|Jan|1"),
                         U("Jeden|") + QString::number(store) + U("|null|Hurt|123-456-32-18|4|3|1|W:|null|Jan|Jan|1")}));
  EXPECT_EQ(all.WarehouseId, -1);
  EXPECT_EQ(main.WarehouseId, 0);
  EXPECT_EQ(one.WarehouseId, store);
  EXPECT_EQ(one.Supplier.Name, QStringLiteral("Hurt"));
  EXPECT_EQ(one.CreatedAt, FNow);
  EXPECT_EQ(one.ModifiedAt, FNow);
  EXPECT_EQ(one.Version, 1);

  // Unknown stored codes read as the first value.
  SqlExecute(*FConnection, QStringLiteral("UPDATE wms_schemat_kodu SET rodzaj = 15 WHERE id = :id"), {{"id", one.Id}});
  TWmsCodeScheme read;
  ASSERT_TRUE(FCodes->FindScheme(one.Id, read));
  EXPECT_EQ(read.Kind, wcsGtin);
  TWmsLabelScheme label;
  InitWmsLabelScheme(label, FAlfa);
  label.Name = QStringLiteral("Etykieta");
  FCodes->SaveLabelScheme(label, QStringLiteral("Jan"));
  SqlExecute(*FConnection, QStringLiteral("UPDATE wms_schemat_etykiety SET symbologia = 9"));
  ASSERT_TRUE(FCodes->FindLabelScheme(label.Id, label));
  EXPECT_EQ(label.Barcode, wlbCode128);
  // A missing id returns false and resets the out scheme, leaving id 0 and an empty name.
  EXPECT_FALSE(FCodes->FindScheme(999, read));
  EXPECT_EQ(read.Id, 0);
  EXPECT_TRUE(read.Name.isEmpty());
}

TEST_F(WmsCodeRepository, TheProductUsageCheck) {
  // Two supplier codes give a single message without a count, which is why refused must not
  // contain "2". A product without codes, or a database without the table, gives an empty text.
  const int32_t product = FRows->AddProduct(FAlfa, QStringLiteral("MLEKO"));
  const int32_t other = FRows->AddProduct(FAlfa, QStringLiteral("SER"));
  for (const char* code : {"A1", "A2"})
    SqlExecute(*FConnection,
               QStringLiteral("INSERT INTO wms_kod_dostawcy (id_firma, id_towar, kod) VALUES (:id_firma, :id_towar, '") +
                   QString::fromLatin1(code) + QStringLiteral("')"),
               {{"id_firma", FAlfa}, {"id_towar", product}});
  EXPECT_EQ(WmsCodeProductUsageCheck(*FConnection, product), U("ma kody dostawców w oznaczaniu towaru WMS"));
  EXPECT_EQ(WmsCodeProductUsageCheck(*FConnection, other), QString());
  auto bare = OpenTestDatabase(FFolder.File(QStringLiteral("pusta.db")), true);
  EXPECT_EQ(WmsCodeProductUsageCheck(*bare, product), QString());

  // While the check is registered, DeleteProduct refuses a product that has supplier codes. It is
  // unregistered before the assertions, and "(none)" from ErrorOf means no exception.
  RegisterWmsCodeProductUsageCheck();
  const QString refused = ErrorOf([&] { FRepository->DeleteProduct(product); });
  const QString deleted = ErrorOf([&] { FRepository->DeleteProduct(other); });
  UnregisterWmsCodeProductUsageCheck();
  EXPECT_TRUE(refused.contains(U("ma kody dostawców w oznaczaniu towaru WMS"))) << refused.toStdString();
  EXPECT_FALSE(refused.contains(u'2')) << refused.toStdString();
  EXPECT_EQ(deleted, QStringLiteral("(none)"));
}

TEST_F(WmsCodeRepository, PositionsOfNewDeletedAndMovedSchemes) {
  // Positions are numbered per firm across active and inactive schemes: inactive C takes 3, while
  // Beta's scheme is numbered on its own. With false, GetSchemes returns three of the four.
  TWmsCodeScheme inactive = NewScheme(wcsGtin, "C");
  inactive.Active = false;
  const TWmsCodeScheme a = Saved(NewScheme(wcsGtin, "A"));
  const TWmsCodeScheme b = Saved(NewScheme(wcsGtin, "B"));
  Saved(inactive);
  Saved(NewScheme(wcsGtin, "Beta", FBeta));
  const TWmsCodeScheme d = Saved(NewScheme(wcsGtin, "D"));
  EXPECT_EQ(d.Position, 4);
  EXPECT_EQ(Order(), QStringList({"A:1", "B:2", "C:3", "D:4"}));
  EXPECT_EQ(FCodes->GetSchemes(FAlfa, false).size(), 3);

  // Renumbering after a delete touches neither the version nor the audit.
  FNow = FNow.addDays(1);
  FCodes->DeleteScheme(b.Id);
  FCodes->DeleteScheme(b.Id);
  EXPECT_EQ(Order(), QStringList({"A:1", "C:2", "D:3"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT nazwa, wersja, zmienil, data_modyfikacji FROM wms_schemat_kodu WHERE id_firma = ") +
                 QString::number(FAlfa) + QStringLiteral(" ORDER BY kolejnosc")),
            QStringList({"A|1|Jan|2026-03-04 10:30:00.000", "C|1|Jan|2026-03-04 10:30:00.000",
                         "D|1|Jan|2026-03-04 10:30:00.000"}));

  // Moves past an end or by 0 do nothing.
  const TWmsCodeScheme e = Saved(NewScheme(wcsGtin, "E"));
  for (const auto& [id, delta] : {std::pair{a.Id, -1}, std::pair{e.Id, 1}, std::pair{d.Id, 0}, std::pair{a.Id, 9}})
    FCodes->MoveScheme(id, delta, QStringLiteral("Ewa"));
  EXPECT_EQ(Order(), QStringList({"A:1", "C:2", "D:3", "E:4"}));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_schemat_kodu WHERE zmienil = 'Ewa'")), 0);

  // The second moved down: all four written with the mover and the time, versions unchanged.
  TWmsCodeScheme editor;
  ASSERT_TRUE(FCodes->FindScheme(d.Id, editor));
  FNow = FNow.addDays(1);
  // Index 1 of the ordered list is C, the second scheme, which moves one place down past D.
  const TWmsCodeScheme c = FCodes->GetSchemes(FAlfa, true)[1];
  FCodes->MoveScheme(c.Id, 1, QStringLiteral("Ewa"));
  EXPECT_EQ(Order(), QStringList({"A:1", "D:2", "C:3", "E:4"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT wersja, zmienil, data_modyfikacji FROM wms_schemat_kodu WHERE "
                                "id_firma = ") +
                 QString::number(FAlfa)),
            QStringList({"1|Ewa|2026-03-06 10:30:00.000"}));
  editor.Name = QStringLiteral("D2");
  FCodes->SaveScheme(editor, QStringLiteral("Jan"));
  EXPECT_EQ(editor.Position, 2);
  EXPECT_EQ(editor.Version, 2);

  // Moving a deleted scheme raises EWmsError rather than doing nothing.
  EXPECT_EQ(ErrorOf([&] { FCodes->MoveScheme(b.Id, 1, QStringLiteral("Ewa")); }),
            U("EWmsError: Nie znaleziono schematu kodów - mógł zostać usunięty."));
  EXPECT_EQ(Order(FBeta), QStringList({"Beta:1"}));
}

TEST_F(WmsCodeRepository, SavingSchemesRefusesAndTrims) {
  // A save raises the version to 2 and sets the modifier, while the creator is kept. The copy
  // still at version 1 then fails with a conflict, and both it and the row stay unchanged.
  TWmsCodeScheme scheme = Saved(NewScheme(wcsGtin, "EAN"));
  TWmsCodeScheme stale = scheme;
  scheme.Name = QStringLiteral("EAN-13");
  FCodes->SaveScheme(scheme, QStringLiteral("Ewa"));
  EXPECT_EQ(scheme.Version, 2);
  EXPECT_EQ(scheme.ModifiedBy, QStringLiteral("Ewa"));
  EXPECT_EQ(scheme.CreatedBy, QStringLiteral("Jan"));
  stale.Name = QStringLiteral("Inna");
  const TWmsCodeScheme before = stale;
  EXPECT_EQ(ErrorOf([&] { FCodes->SaveScheme(stale, QStringLiteral("Jan")); }),
            U("EWmsConflictError: Schemat kodów zmienił w międzyczasie inny użytkownik - otwórz go ponownie."));
  EXPECT_EQ(stale.Name, before.Name);
  EXPECT_EQ(Rows(QStringLiteral("SELECT nazwa, wersja FROM wms_schemat_kodu")), QStringList({"EAN-13|2"}));

  // The warehouse must be one of the firm's; the main warehouse and all warehouses pass.
  const int32_t beta = FRows->AddWarehouse(FBeta, QStringLiteral("B1"));
  for (const int32_t warehouse : {beta, 999}) {
    TWmsCodeScheme other = NewScheme(wcsGtin, "M");
    other.WarehouseId = warehouse;
    EXPECT_EQ(ErrorOf([&] { FCodes->SaveScheme(other, QStringLiteral("Jan")); }),
              U("EWmsError: Nie znaleziono magazynu schematu - mógł zostać usunięty."));
    EXPECT_EQ(other.Id, 0);
  }
  // A name that is empty after trimming is refused.
  TWmsCodeScheme blank = NewScheme(wcsGtin, "  ");
  EXPECT_EQ(ErrorOf([&] { FCodes->SaveScheme(blank, QStringLiteral("Jan")); }),
            U("EWmsError: Podaj nazwę schematu kodów."));

  // The date AI is kept by GS1 schemes only.
  TWmsCodeScheme pattern = NewScheme(wcsPattern, "Wzór");
  pattern.ExpiryAi = QStringLiteral("17");
  pattern = Saved(pattern);
  const TWmsCodeScheme gs1 = Saved(NewScheme(wcsGs1, "GS1"));
  EXPECT_EQ(pattern.ExpiryAi, QString());
  EXPECT_EQ(gs1.ExpiryAi, QStringLiteral("17"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_schemat_kodu WHERE ai_daty IS NULL")), 2);
}

// SchemesFor keeps active schemes for all warehouses or for the given one. A supplier-bound scheme
// passes only when the NIP matches after its dashes are ignored, or when the name matches
// regardless of case. Results come in position order.
TEST_F(WmsCodeRepository, SchemesForAWarehouseAndASupplier) {
  const int32_t three = FRows->AddWarehouse(FAlfa, QStringLiteral("M3"));
  const int32_t four = FRows->AddWarehouse(FAlfa, QStringLiteral("M4"));
  const TStockParty x = TStockParty::Make(7, QStringLiteral("X"), QStringLiteral("1234563218"));
  const TStockParty y = TStockParty::Make(8, QStringLiteral("Y"), QStringLiteral("5260250274"));
  auto add = [&](const char* AName, int32_t AWarehouse, const TStockParty& ASupplier, bool AActive = true) {
    TWmsCodeScheme scheme = NewScheme(wcsGtin, AName);
    scheme.WarehouseId = AWarehouse;
    scheme.Supplier = ASupplier;
    scheme.Active = AActive;
    Saved(scheme);
  };
  add("wszystkie", -1, TStockParty());
  add("główny", 0, TStockParty());
  add("trzeci X", three, TStockParty::Make(0, QString(), QStringLiteral("123-456-32-18")));
  add("nieaktywny", -1, TStockParty(), false);
  add("Y", -1, y);
  add("czwarty", four, TStockParty());
  add("X po nazwie", -1, TStockParty::Make(0, QStringLiteral("x"), QString()));
  add("trzeci", three, TStockParty());
  QStringList names;
  for (const TWmsCodeScheme& scheme : FCodes->SchemesFor(FAlfa, three, x)) names << scheme.Name;
  EXPECT_EQ(names, QStringList({U("wszystkie"), U("trzeci X"), U("X po nazwie"), U("trzeci")}));
  names.clear();
  for (const TWmsCodeScheme& scheme : FCodes->SchemesFor(FAlfa, 0, TStockParty())) names << scheme.Name;
  EXPECT_EQ(names, QStringList({U("wszystkie"), U("główny")}));
  EXPECT_TRUE(FCodes->SchemesFor(FBeta, three, x).isEmpty());
}

TEST_F(WmsCodeRepository, LabelSchemesAndTheDefault) {
  // With nothing stored, DefaultLabelScheme returns an unsaved built-in GS1-128 scheme with id 0
  // for the firm.
  TWmsLabelScheme builtIn = FCodes->DefaultLabelScheme(FAlfa);
  EXPECT_EQ(builtIn.Id, 0);
  EXPECT_EQ(builtIn.CompanyId, FAlfa);
  EXPECT_EQ(builtIn.Name, U("GS1-128 (domyślny)"));
  EXPECT_EQ(builtIn.Barcode, wlbGs1_128);
  EXPECT_TRUE(builtIn.IncludeCode && builtIn.IncludeBatch && builtIn.IncludeExpiry);
  EXPECT_FALSE(builtIn.IncludeQuantity || builtIn.IsDefault);

  auto label = [&](const char* AName, bool ADefault) {
    TWmsLabelScheme scheme;
    InitWmsLabelScheme(scheme, FAlfa);
    scheme.Name = U(AName);
    scheme.IsDefault = ADefault;
    FCodes->SaveLabelScheme(scheme, QStringLiteral("Jan"));
    return scheme;
  };
  // The name is trimmed. Without any default mark, the first scheme by name is the default: Zeta
  // while alone, then Alfa.
  TWmsLabelScheme zeta = label(" Zeta ", false);
  EXPECT_EQ(zeta.Name, QStringLiteral("Zeta"));
  EXPECT_EQ(zeta.Version, 1);
  EXPECT_EQ(FCodes->DefaultLabelScheme(FAlfa).Id, zeta.Id);
  TWmsLabelScheme alfa = label("Alfa", false);
  EXPECT_EQ(FCodes->DefaultLabelScheme(FAlfa).Id, alfa.Id);

  // Saving Omega as the default clears Zeta's mark. The list shows the default first and then the
  // others by name.
  zeta.IsDefault = true;
  FCodes->SaveLabelScheme(zeta, QStringLiteral("Ewa"));
  TWmsLabelScheme omega = label("Omega", true);
  QStringList listed;
  for (const TWmsLabelScheme& scheme : FCodes->GetLabelSchemes(FAlfa))
    listed << scheme.Name + (scheme.IsDefault ? QStringLiteral("*") : QString());
  EXPECT_EQ(listed, QStringList({"Omega*", "Alfa", "Zeta"}));
  EXPECT_EQ(FCodes->DefaultLabelScheme(FAlfa).Id, omega.Id);

  // A conflict keeps the other schemes' marks.
  ASSERT_TRUE(FCodes->FindLabelScheme(zeta.Id, zeta));
  EXPECT_FALSE(zeta.IsDefault);
  TWmsLabelScheme stale = zeta;
  zeta.Name = QStringLiteral("Zeta 2");
  FCodes->SaveLabelScheme(zeta, QStringLiteral("Ewa"));
  stale.IsDefault = true;
  EXPECT_EQ(ErrorOf([&] { FCodes->SaveLabelScheme(stale, QStringLiteral("Jan")); }),
            U("EWmsConflictError: Schemat etykiety zmienił w międzyczasie inny użytkownik - otwórz go ponownie."));
  EXPECT_EQ(Rows(QStringLiteral("SELECT nazwa, domyslny, wersja FROM wms_schemat_etykiety ORDER BY id")),
            QStringList({"Zeta 2|0|3", "Alfa|0|1", "Omega|1|1"}));
  // A label with code, batch and expiry all unchecked, and quantity unchecked as well, is refused.
  TWmsLabelScheme empty;
  InitWmsLabelScheme(empty, FAlfa);
  empty.Name = QStringLiteral("Pusta");
  empty.IncludeCode = empty.IncludeBatch = empty.IncludeExpiry = false;
  EXPECT_EQ(ErrorOf([&] { FCodes->SaveLabelScheme(empty, QStringLiteral("Jan")); }),
            U("EWmsError: Zaznacz co najmniej jedną daną etykiety (kod, partia, data ważności, ilość)."));

  // A second delete and a delete of id 0 do nothing. With the marked default gone the fallback is
  // Alfa, first by name, and Beta, which has no schemes, gets the built-in id 0.
  FCodes->DeleteLabelScheme(omega.Id);
  FCodes->DeleteLabelScheme(omega.Id);
  FCodes->DeleteLabelScheme(0);
  EXPECT_EQ(Rows(QStringLiteral("SELECT nazwa FROM wms_schemat_etykiety WHERE domyslny = 1")), QStringList());
  EXPECT_EQ(FCodes->DefaultLabelScheme(FAlfa).Id, alfa.Id);
  EXPECT_EQ(FCodes->DefaultLabelScheme(FBeta).Id, 0);
}

} // namespace
