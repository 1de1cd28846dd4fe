/*
 * Defines the fifteen migration steps of the goods and stock module as lists of SQL statements
 * built for the connection's dialect, and registers them with a migrator. ProductSchemaStatements
 * picks a step by number. RunProductSchemaStep runs that list in order, after first rewriting
 * stored CHECK texts on SQLite for steps 2 and 3, because that dialect cannot alter a CHECK. The
 * narrow CHECK constants are shared by step 1, which writes them, and by that rewrite, which must
 * find them verbatim. Steps must run in version order, since later steps add columns, references
 * and indexes to tables that earlier steps create.
 */
#include "stock/uProductSchema.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"

#include <utility>

namespace {

// There is one description per version, read at index version - 1. The array size ties it to
// ProductSchemaVersion, so a new step needs an entry here as well as a case in
// ProductSchemaStatements.
const char* const StepDescriptions[ProductSchemaVersion] = {
    "Towary: kartoteka towarów, usług i zestawów, skład zestawów i receptury, dokumenty magazynowe",
    "Towary: rodzaje i źródła dokumentów magazynowych - rozliczenie spisu z natury (PW / RW)",
    "Towary: kilka magazynów - kartoteka magazynów, magazyn dokumentu i pozycji, przesunięcia MM",
    "Towary: obrót magazynowy - odbiorca wydania zewnętrznego bez faktury, faktura do WZ",
    "Towary: obrót magazynowy - zamówienia od klientów (ZK) i do dostawców (ZD), realizacje, WZ z zamówienia",
    "Towary: obrót magazynowy - jednostki alternatywne towarów, jednostka pozycji dokumentów i zamówień, cenniki",
    "Towary: obrót magazynowy - inwentaryzacja magazynowa (arkusze spisu, PW / RW różnic)",
    "Towary: obrót magazynowy - spis ślepy (inwentaryzacja bez stanu programu do zamknięcia)",
    "Towary: wycena FIFO z partiami (numer partii, data ważności, rozchód FEFO), stan otwarcia po cenie zakupu",
    "Towary: PZ z dostawy bez faktury (magazyn z WMS) - faktura zakupu dołączana później",
    "Towary: inwentaryzacja - początek i koniec spisu (termin w sekcji INW struktury JPK_MAG (2))",
    "Towary: indeks kodów GTIN kartoteki (wyszukiwanie po kodzie kreskowym)",
    "Towary: indeksy kodów kartoteki bez względu na wielkość liter (wyszukiwanie po kodzie)",
    "Towary: indeks dokumentów magazynowych według roku (lista dokumentów roku)",
    "Towary: indeks ilości pozycji dokumentów według towaru (stany towarów)",
};

// The CHECK texts that step 1 writes and steps 2 and 3 widen.
const QString DocumentKindCheck = QStringLiteral("CHECK (rodzaj BETWEEN 1 AND 6)");
// The SQLite rewrite searches the stored table text for the narrow constants verbatim and puts
// these wide ones in their place. Editing a narrow text would make the rewrite fail on databases
// whose tables step 1 created with the old wording.
const QString DocumentKindCheckWide = QStringLiteral("CHECK (rodzaj BETWEEN 1 AND 20)");
const QString DocumentSourceCheck = QStringLiteral("CHECK (zrodlo BETWEEN 0 AND 2)");
const QString DocumentSourceCheckWide = QStringLiteral("CHECK (zrodlo BETWEEN 0 AND 20)");
const QString LineRoleCheck = QStringLiteral("CHECK (rola BETWEEN 1 AND 2)");
const QString LineRoleCheckWide = QStringLiteral("CHECK (rola BETWEEN 1 AND 20)");

using TCheckRewrites = QList<std::pair<QString, QString>>;

// These are column option texts, passed as the second argument of the column builders.
const QString NotNull = QStringLiteral("NOT NULL");
const QString ZeroNotNull = QStringLiteral("DEFAULT 0 NOT NULL");
const QString OneNotNull = QStringLiteral("DEFAULT 1 NOT NULL");

// Each foreign key points at a table already created: towar comes before towar_skladnik and
// magazyn_pozycja, and magazyn_dokument before magazyn_pozycja. The item kind is held to 1 to 3
// here. A component row may not name its own item, and may not appear twice for one parent.
QStringList Step1(const TSqlDialect& D) {
  return {
      TSqlTable(D, "towar")
          .Key().Integer("id_firma", NotNull).Small("rodzaj", NotNull).Text("kod", 50, NotNull)
          .Text("nazwa", 512, NotNull).Text("jednostka", 20, NotNull).Text("stawka_vat", 10, NotNull)
          .Decimal("cena_netto", ZeroNotNull).Decimal("cena_brutto", ZeroNotNull).Flag("od_brutto", 0)
          .Decimal("cena_zakupu", ZeroNotNull).Text("pkwiu", 50).Text("cn", 50).Text("gtin", 20).Text("gtu", 10)
          .Text("grupa", 100).Text("opis", 1000).Decimal("stan_minimalny", ZeroNotNull).Flag("aktywny", 1)
          .Audit()
          .ForeignKey("fk_towar_firma", "id_firma", "firma")
          .Constraint("uq_towar_kod", "UNIQUE (id_firma, kod)")
          .Constraint("ck_towar_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 3)")
          .Constraint("ck_towar_od_brutto", "CHECK (od_brutto IN (0, 1))")
          .Constraint("ck_towar_aktywny", "CHECK (aktywny IN (0, 1))")
          .CreateSql(),
      TSqlTable::IndexSql("ix_towar_firma", "towar", "id_firma, rodzaj"),
      TSqlTable(D, "towar_skladnik")
          .Key().Integer("id_towar", NotNull).Integer("id_towar_skladnik", NotNull).Small("kolejnosc", NotNull)
          .Decimal("ilosc", NotNull)
          .ForeignKey("fk_towar_skladnik_towar", "id_towar", "towar")
          .ForeignKey("fk_towar_skladnik_skladnik", "id_towar_skladnik", "towar")
          .Constraint("uq_towar_skladnik", "UNIQUE (id_towar, id_towar_skladnik)")
          .Constraint("ck_towar_skladnik_ilosc", "CHECK (ilosc > 0)")
          .Constraint("ck_towar_skladnik_sam", "CHECK (id_towar <> id_towar_skladnik)")
          .CreateSql(),
      TSqlTable::IndexSql("ix_towar_skladnik_skladnik", "towar_skladnik", "id_towar_skladnik"),
      TSqlTable(D, "magazyn_dokument")
          .Key().Integer("id_firma", NotNull).Small("rodzaj", NotNull).Small("rok", NotNull)
          .Integer("numer_kolejny", NotNull).DateTime("data", NotNull).Text("opis", 500).Small("zrodlo", ZeroNotNull)
          .Integer("id_zrodlo").Text("numer_zrodla", 256)
          .Audit()
          .ForeignKey("fk_magazyn_dokument_firma", "id_firma", "firma")
          .Constraint("uq_magazyn_dokument_numer", "UNIQUE (id_firma, rodzaj, rok, numer_kolejny)")
          .Constraint("ck_magazyn_dokument_rodzaj", DocumentKindCheck)
          .Constraint("ck_magazyn_dokument_zrodlo", DocumentSourceCheck)
          .CreateSql(),
      TSqlTable::IndexSql("ix_magazyn_dokument_data", "magazyn_dokument", "id_firma, data"),
      TSqlTable::IndexSql("ix_magazyn_dokument_zrodlo", "magazyn_dokument", "id_firma, zrodlo, id_zrodlo"),
      TSqlTable(D, "magazyn_pozycja")
          .Key().Integer("id_magazyn_dokument", NotNull).Small("kolejnosc", NotNull).Integer("id_towar", NotNull)
          .Decimal("ilosc", NotNull).Decimal("cena", ZeroNotNull).Small("rola", OneNotNull).Integer("id_towar_zestaw")
          .ForeignKey("fk_magazyn_pozycja_dokument", "id_magazyn_dokument", "magazyn_dokument")
          .ForeignKey("fk_magazyn_pozycja_towar", "id_towar", "towar")
          .ForeignKey("fk_magazyn_pozycja_zestaw", "id_towar_zestaw", "towar")
          .Constraint("ck_magazyn_pozycja_rola", LineRoleCheck)
          .CreateSql(),
      TSqlTable::IndexSql("ix_magazyn_pozycja_dokument", "magazyn_pozycja", "id_magazyn_dokument, kolejnosc"),
      TSqlTable::IndexSql("ix_magazyn_pozycja_towar", "magazyn_pozycja", "id_towar"),
  };
}

// SQLite rewrites the stored CHECK texts instead (RewriteSQLiteChecks).
QStringList Step2(const TSqlDialect& D) {
  if (D.IsSQLite()) return {};
  // On other dialects each CHECK is dropped and then added again under the same name with the
  // wider range, so the drop must come first. For example, a document of kind 7 is accepted only
  // after this step.
  return {TSqlTable::DropConstraintSql("magazyn_dokument", "ck_magazyn_dokument_rodzaj"),
          TSqlTable::DropConstraintSql("magazyn_dokument", "ck_magazyn_dokument_zrodlo"),
          TSqlTable::AddConstraintSql("magazyn_dokument", "ck_magazyn_dokument_rodzaj", DocumentKindCheckWide),
          TSqlTable::AddConstraintSql("magazyn_dokument", "ck_magazyn_dokument_zrodlo", DocumentSourceCheckWide)};
}

QStringList Step3(const TSqlDialect& D) {
  QStringList statements;
  // Only the line role range is widened here. On SQLite the list starts directly with the creation
  // of magazyn.
  if (!D.IsSQLite())
    statements << TSqlTable::DropConstraintSql("magazyn_pozycja", "ck_magazyn_pozycja_rola")
               << TSqlTable::AddConstraintSql("magazyn_pozycja", "ck_magazyn_pozycja_rola", LineRoleCheckWide);
  // magazyn is created before the id_magazyn references that point at it. Documents get a source
  // and a target warehouse, and lines get one of their own, which is indexed together with the
  // item.
  statements << TSqlTable(D, "magazyn")
                    .Key().Integer("id_firma", NotNull).Text("kod", 20, NotNull).Text("nazwa", 100, NotNull)
                    .Text("opis", 500).Flag("aktywny", 1)
                    .Audit()
                    .ForeignKey("fk_magazyn_firma", "id_firma", "firma")
                    .Constraint("uq_magazyn_kod", "UNIQUE (id_firma, kod)")
                    .Constraint("ck_magazyn_aktywny", "CHECK (aktywny IN (0, 1))")
                    .CreateSql()
             << TSqlTable(D, "magazyn_dokument")
                    .Reference("id_magazyn", "fk_magazyn_dokument_magazyn", "magazyn")
                    .Reference("id_magazyn_docelowy", "fk_magazyn_dokument_docelowy", "magazyn")
                    .AddColumnsSql()
             << TSqlTable(D, "magazyn_pozycja").Reference("id_magazyn", "fk_magazyn_pozycja_magazyn", "magazyn").AddColumnsSql()
             << TSqlTable::IndexSql("ix_magazyn_pozycja_magazyn", "magazyn_pozycja", "id_magazyn, id_towar");
  return statements;
}

// Adds the contractor and linked-invoice columns to existing documents, plus an index by firm and
// that invoice's id.
QStringList Step4(const TSqlDialect& D) {
  return TSqlTable(D, "magazyn_dokument")
             .Integer("id_kontrahent").Text("kontrahent_nazwa", 512).Text("kontrahent_identyfikator", 50)
             .Integer("id_faktura_wz").Text("numer_faktury_wz", 256)
             .AddColumnsSql()
         << TSqlTable::IndexSql("ix_magazyn_dokument_faktura_wz", "magazyn_dokument", "id_firma, id_faktura_wz");
}

// Orders, their lines and their fulfilments are created parent first. The document's reference to
// zamowienie is appended last because it needs that table. Line and fulfilment quantities must be
// above zero.
QStringList Step5(const TSqlDialect& D) {
  return QStringList{
             TSqlTable(D, "zamowienie")
                 .Key().Integer("id_firma", NotNull).Small("rodzaj", NotNull).Small("rok", NotNull)
                 .Integer("numer_kolejny", NotNull).DateTime("data", NotNull).DateTime("termin").Integer("id_kontrahent")
                 .Text("kontrahent_nazwa", 512, NotNull).Text("kontrahent_identyfikator", 50)
                 .Text("numer_kontrahenta", 100).Text("uwagi", 1000).Flag("anulowane", 0)
                 .Audit()
                 .ForeignKey("fk_zamowienie_firma", "id_firma", "firma")
                 .Constraint("uq_zamowienie_numer", "UNIQUE (id_firma, rodzaj, rok, numer_kolejny)")
                 .Constraint("ck_zamowienie_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 20)")
                 .Constraint("ck_zamowienie_anulowane", "CHECK (anulowane IN (0, 1))")
                 .CreateSql(),
             TSqlTable::IndexSql("ix_zamowienie_data", "zamowienie", "id_firma, data"),
             TSqlTable(D, "zamowienie_pozycja")
                 .Key().Integer("id_zamowienie", NotNull).Small("kolejnosc", NotNull).Integer("id_towar", NotNull)
                 .Decimal("ilosc", NotNull).Decimal("cena")
                 .ForeignKey("fk_zamowienie_pozycja_zamowienie", "id_zamowienie", "zamowienie")
                 .ForeignKey("fk_zamowienie_pozycja_towar", "id_towar", "towar")
                 .Constraint("ck_zamowienie_pozycja_ilosc", "CHECK (ilosc > 0)")
                 .CreateSql(),
             TSqlTable::IndexSql("ix_zamowienie_pozycja_zamowienie", "zamowienie_pozycja", "id_zamowienie, kolejnosc"),
             TSqlTable::IndexSql("ix_zamowienie_pozycja_towar", "zamowienie_pozycja", "id_towar"),
             TSqlTable(D, "zamowienie_realizacja")
                 .Key().Integer("id_zamowienie_pozycja", NotNull).Small("zrodlo", NotNull).Integer("id_dokument", NotNull)
                 .Text("numer_dokumentu", 256).DateTime("data", NotNull).Decimal("ilosc", NotNull)
                 .ForeignKey("fk_zamowienie_realizacja_pozycja", "id_zamowienie_pozycja", "zamowienie_pozycja")
                 .Constraint("ck_zamowienie_realizacja_zrodlo", "CHECK (zrodlo BETWEEN 1 AND 20)")
                 .Constraint("ck_zamowienie_realizacja_ilosc", "CHECK (ilosc > 0)")
                 .CreateSql(),
             TSqlTable::IndexSql("ix_zamowienie_realizacja_pozycja", "zamowienie_realizacja", "id_zamowienie_pozycja"),
             TSqlTable::IndexSql("ix_zamowienie_realizacja_dokument", "zamowienie_realizacja", "zrodlo, id_dokument")}
         << TSqlTable(D, "magazyn_dokument")
                .Reference("id_zamowienie", "fk_magazyn_dokument_zamowienie", "zamowienie")
                .AddColumnsSql();
}

// The price-list line checks demand exactly one target and one price form. With id_towar 5 and
// grupa NULL a row passes; with both set, or both NULL, it fails. The same holds for cena_netto
// and rabat. Within a firm each contractor can be linked to only one price list.
QStringList Step6(const TSqlDialect& D) {
  return QStringList{TSqlTable(D, "towar_jednostka")
                         .Key().Integer("id_towar", NotNull).Small("kolejnosc", NotNull).Text("jednostka", 20, NotNull)
                         .Decimal("przelicznik", NotNull).Text("gtin", 20)
                         .ForeignKey("fk_towar_jednostka_towar", "id_towar", "towar")
                         .Constraint("uq_towar_jednostka", "UNIQUE (id_towar, jednostka)")
                         .Constraint("ck_towar_jednostka_przelicznik", "CHECK (przelicznik > 0)")
                         .CreateSql(),
                     TSqlTable::IndexSql("ix_towar_jednostka_gtin", "towar_jednostka", "gtin")}
         << TSqlTable(D, "magazyn_pozycja").Text("jednostka", 20).Decimal("przelicznik").AddColumnsSql()
         << TSqlTable(D, "zamowienie_pozycja").Text("jednostka", 20).Decimal("przelicznik").AddColumnsSql()
         << TSqlTable(D, "cennik")
                .Key().Integer("id_firma", NotNull).Text("nazwa", 100, NotNull).Text("opis", 500).Flag("aktywny", 1)
                .Audit()
                .ForeignKey("fk_cennik_firma", "id_firma", "firma")
                .Constraint("uq_cennik_nazwa", "UNIQUE (id_firma, nazwa)")
                .Constraint("ck_cennik_aktywny", "CHECK (aktywny IN (0, 1))")
                .CreateSql()
         << TSqlTable(D, "cennik_pozycja")
                .Key().Integer("id_cennik", NotNull).Integer("id_towar").Text("grupa", 100).Decimal("cena_netto")
                .Column("rabat", "DECIMAL(9,4)")
                .ForeignKey("fk_cennik_pozycja_cennik", "id_cennik", "cennik")
                .ForeignKey("fk_cennik_pozycja_towar", "id_towar", "towar")
                .Constraint("ck_cennik_pozycja_cel",
                            "CHECK ((id_towar IS NOT NULL AND grupa IS NULL) OR (id_towar IS NULL AND grupa IS NOT NULL))")
                .Constraint("ck_cennik_pozycja_cena",
                            "CHECK ((cena_netto IS NOT NULL AND rabat IS NULL) OR (cena_netto IS NULL AND rabat IS NOT NULL))")
                .CreateSql()
         << TSqlTable::IndexSql("ix_cennik_pozycja_cennik", "cennik_pozycja", "id_cennik")
         << TSqlTable::IndexSql("ix_cennik_pozycja_towar", "cennik_pozycja", "id_towar")
         << TSqlTable(D, "cennik_kontrahent")
                .Key().Integer("id_firma", NotNull).Integer("id_kontrahent", NotNull).Integer("id_cennik", NotNull)
                .ForeignKey("fk_cennik_kontrahent_firma", "id_firma", "firma")
                .ForeignKey("fk_cennik_kontrahent_cennik", "id_cennik", "cennik")
                .Constraint("uq_cennik_kontrahent", "UNIQUE (id_firma, id_kontrahent)")
                .CreateSql();
}

// Sheets are created before their lines. A line's spisano may be NULL or zero and above, and an
// item appears at most once per sheet.
QStringList Step7(const TSqlDialect& D) {
  return {
      TSqlTable(D, "inwentaryzacja")
          .Key().Integer("id_firma", NotNull).Small("rok", NotNull).Integer("numer_kolejny", NotNull)
          .DateTime("data", NotNull).Integer("id_magazyn").Text("grupa", 100).Text("opis", 500).Flag("zamknieta", 0)
          .Audit()
          .ForeignKey("fk_inwentaryzacja_firma", "id_firma", "firma")
          .ForeignKey("fk_inwentaryzacja_magazyn", "id_magazyn", "magazyn")
          .Constraint("uq_inwentaryzacja_numer", "UNIQUE (id_firma, rok, numer_kolejny)")
          .Constraint("ck_inwentaryzacja_zamknieta", "CHECK (zamknieta IN (0, 1))")
          .CreateSql(),
      TSqlTable(D, "inwentaryzacja_pozycja")
          .Key().Integer("id_inwentaryzacja", NotNull).Integer("kolejnosc", NotNull).Integer("id_towar", NotNull)
          .Decimal("stan", ZeroNotNull).Decimal("spisano").Decimal("cena", ZeroNotNull)
          .ForeignKey("fk_inwentaryzacja_pozycja_inwentaryzacja", "id_inwentaryzacja", "inwentaryzacja")
          .ForeignKey("fk_inwentaryzacja_pozycja_towar", "id_towar", "towar")
          .Constraint("uq_inwentaryzacja_pozycja", "UNIQUE (id_inwentaryzacja, id_towar)")
          .Constraint("ck_inwentaryzacja_pozycja_spisano", "CHECK (spisano IS NULL OR spisano >= 0)")
          .CreateSql(),
  };
}

QStringList Step8(const TSqlDialect& D) { return TSqlTable(D, "inwentaryzacja").Flag("slepa", 0).AddColumnsSql(); }

// Order matters here. magazyn_fifo records the highest line id present before the step as the
// boundary, or 0 when there are no lines. Opening prices are then stored once per item for kind 1
// items, and only then are the opening layers inserted. Example: an item with lines +10 and -4 in
// warehouse 2, and +5 with no warehouse, gets two layers: 6 in warehouse 2 and 5 in warehouse 0.
// Both take its cena_zakupu, or 0 when that is NULL.
QStringList Step9(const TSqlDialect& D) {
  return TSqlTable(D, "towar").Flag("partie", 0).AddColumnsSql()
         << TSqlTable(D, "magazyn_pozycja").Text("partia", 50).DateTime("data_waznosci").Integer("id_partia").AddColumnsSql()
         << TSqlTable(D, "magazyn_partia")
                .Key().Integer("id_towar", NotNull).Integer("id_magazyn", ZeroNotNull)
                .Integer("id_pozycja_przychodu", ZeroNotNull).Integer("id_dokument", ZeroNotNull).DateTime("data")
                .Text("partia", 50).DateTime("data_waznosci").Decimal("cena", ZeroNotNull).Decimal("ilosc", ZeroNotNull)
                .Integer("kolejnosc", ZeroNotNull)
                .CreateSql()
         << TSqlTable::IndexSql("ix_magazyn_partia_towar", "magazyn_partia", "id_towar")
         << TSqlTable(D, "magazyn_rozchod_partii")
                .Key().Integer("id_towar", NotNull).Integer("id_pozycja", NotNull)
                .Integer("id_pozycja_przychodu", ZeroNotNull).Integer("id_magazyn", ZeroNotNull).Text("partia", 50)
                .DateTime("data_waznosci").Decimal("ilosc", ZeroNotNull).Decimal("cena", ZeroNotNull).Flag("brak", 0)
                .CreateSql()
         << TSqlTable::IndexSql("ix_magazyn_rozchod_partii_towar", "magazyn_rozchod_partii", "id_towar")
         << TSqlTable::IndexSql("ix_magazyn_rozchod_partii_pozycja", "magazyn_rozchod_partii", "id_pozycja")
         << TSqlTable(D, "magazyn_fifo").Key().Integer("granica_pozycji", ZeroNotNull).CreateSql()
         // Every line existing now is an opening move of the FIFO valuation.
         << QStringLiteral("INSERT INTO magazyn_fifo (granica_pozycji) SELECT COALESCE(MAX(id), 0) FROM magazyn_pozycja")
         << TSqlTable(D, "magazyn_fifo_otwarcie")
                .Integer("id_towar", "NOT NULL PRIMARY KEY").Decimal("cena", ZeroNotNull)
                .CreateSql()
         << QStringLiteral("INSERT INTO magazyn_fifo_otwarcie (id_towar, cena) SELECT id, COALESCE(cena_zakupu, 0) "
                           "FROM towar WHERE rodzaj = 1")
         // One opening layer per item and warehouse with stock above zero. The sum is rounded to four
         // decimals: SQLite adds DECIMAL values as floating numbers, and a residue such as 0.1 + 0.2 - 0.3
         // must not become a layer. Grouping by the warehouse expression first makes SQLite read the lines
         // in one pass and sort, instead of walking the item index with a row lookup per line.
         << QStringLiteral("INSERT INTO magazyn_partia (id_towar, id_magazyn, cena, ilosc) "
                           "SELECT s.id_towar, s.id_magazyn, COALESCE(t.cena_zakupu, 0), s.ilosc "
                           "FROM (SELECT id_towar, COALESCE(id_magazyn, 0) AS id_magazyn, ROUND(SUM(ilosc), 4) AS ilosc "
                           "FROM magazyn_pozycja GROUP BY COALESCE(id_magazyn, 0), id_towar) s "
                           "JOIN towar t ON t.id = s.id_towar WHERE s.ilosc > 0 ORDER BY s.id_towar, s.id_magazyn");
}

// Adds the purchase invoice id and number to documents, with an index on the id.
QStringList Step10(const TSqlDialect& D) {
  return TSqlTable(D, "magazyn_dokument").Integer("id_faktura_zakupu").Text("numer_faktury_zakupu", 256).AddColumnsSql()
         << TSqlTable::IndexSql("ix_magazyn_dokument_faktura_zakupu", "magazyn_dokument", "id_faktura_zakupu");
}

// Adds the start and end of counting to inventory sheets.
QStringList Step11(const TSqlDialect& D) {
  return TSqlTable(D, "inwentaryzacja").DateTime("spis_od").DateTime("spis_do").AddColumnsSql();
}

// IndexSql builds the statement without a dialect, so this step takes none.
QStringList Step12() { return {TSqlTable::IndexSql("ix_towar_gtin", "towar", "id_firma, gtin")}; }

// The code look-up on SQLite: codes equal but for ASCII letter case, and the few codes with other
// characters, each through an index of its own. SQL Server compares through its own collation.
QStringList Step13(const TSqlDialect& D) {
  // Other dialects get an empty list, so the step executes nothing there.
  if (!D.IsSQLite()) return {};
  return {QStringLiteral("CREATE INDEX ix_towar_kod_bez_wielkosci ON towar (id_firma, kod COLLATE NOCASE)"),
          QStringLiteral("CREATE INDEX ix_towar_kod_poza_ascii ON towar (id_firma, kod) WHERE ") +
              D.HasNonAsciiText(QStringLiteral("kod"))};
}

QStringList Step14() { return {TSqlTable::IndexSql("ix_magazyn_dokument_rok", "magazyn_dokument", "id_firma, rok")}; }

// An item's book stock is summed from this index alone, without reading the lines.
QStringList Step15() {
  // The columns match the stock subqueries of the product row mappings, which filter by m.id_towar
  // and sum m.ilosc.
  return {TSqlTable::IndexSql("ix_magazyn_pozycja_towar_ilosc", "magazyn_pozycja", "id_towar, ilosc")};
}

// SQLite cannot alter a CHECK constraint: the stored definition of the table is rewritten in place and
// the schema version raised so that every connection reads it again. Each old text must stand in the
// definition exactly once; otherwise the step fails and nothing is changed.
void RewriteSQLiteChecks(TDbConnection& AConnection, const QString& ATable, const TCheckRewrites& ARewrites) {
  // The current schema_version is read before anything changes, so it can be written back one
  // higher at the end.
  int64_t schemaVersion = 0;
  {
    TDbQuery query(AConnection, QStringLiteral("PRAGMA schema_version"));
    query.Open();
    schemaVersion = query.FieldInteger(0);
    query.Close();
  }
  QString definition;
  {
    TDbQuery query(AConnection, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :name"));
    query.SetTextParam(QStringLiteral("name"), ATable);
    query.Open();
    // A missing table stops the step before writable_schema is touched.
    if (query.Eof())
      throw EDbMigration(Format(QString::fromUtf8("Nie znaleziono definicji tabeli %s w bazie SQLite."), ATable));
    definition = query.FieldText(0);
  }
  // Rewrites apply one after another to the local text only. If a later pair fails its check, the
  // step throws before anything is written, and replacements already made are discarded with the
  // string.
  for (const auto& [oldText, newText] : ARewrites) {
    // Exactly one occurrence is required. A count of 0 means the table was made with other
    // wording, and a count of 2 would make replace change both places.
    if (definition.count(oldText) != 1)
      throw EDbMigration(Format(QString::fromUtf8("Definicja tabeli %s nie zawiera ograniczenia \"%s\" w postaci "
                                                  "oczekiwanej przez tę wersję programu - nie można go zmienić na \"%s\"."),
                                ATable, oldText, newText));
    definition.replace(oldText, newText);
  }
  // Turning writable_schema on is what lets the UPDATE of sqlite_master take effect. It is turned
  // off again on both the success and the failure path.
  AConnection.ExecSQL(QStringLiteral("PRAGMA writable_schema = ON"));
  try {
    TDbQuery update(AConnection, QStringLiteral("UPDATE sqlite_master SET sql = :sql WHERE type = 'table' AND name = :name"));
    update.SetTextParam(QStringLiteral("sql"), definition);
    update.SetTextParam(QStringLiteral("name"), ATable);
    // Any count but one changed row means the definition was not stored. The catch below turns
    // writable_schema off before rethrowing.
    if (update.ExecSQL() != 1)
      throw EDbMigration(Format(QString::fromUtf8("Nie udało się zapisać nowej definicji tabeli %s."), ATable));
    AConnection.ExecSQL(QStringLiteral("PRAGMA schema_version = ") + QString::number(schemaVersion + 1));
  } catch (...) {
    AConnection.ExecSQL(QStringLiteral("PRAGMA writable_schema = OFF"));
    throw;
  }
  AConnection.ExecSQL(QStringLiteral("PRAGMA writable_schema = OFF"));
}

} // namespace

// Versions outside 1 to ProductSchemaVersion give an empty string, and version 1 reads entry 0.
QString ProductSchemaStepDescription(int AVersion) {
  if (AVersion < 1 || AVersion > ProductSchemaVersion) return QString();
  return QString::fromUtf8(StepDescriptions[AVersion - 1]);
}

QStringList ProductSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  // The dialect is taken from the connection on each call. Steps 2, 3 and 13 choose different
  // statements by dialect.
  const TSqlDialect D = TSqlDialect::Of(AConnection);
  switch (AVersion) {
  case 1: return Step1(D);
  case 2: return Step2(D);
  case 3: return Step3(D);
  case 4: return Step4(D);
  case 5: return Step5(D);
  case 6: return Step6(D);
  case 7: return Step7(D);
  case 8: return Step8(D);
  case 9: return Step9(D);
  case 10: return Step10(D);
  case 11: return Step11(D);
  case 12: return Step12();
  case 13: return Step13(D);
  case 14: return Step14();
  case 15: return Step15();
  // An unknown version returns an empty list, so running it executes nothing.
  default: return {};
  }
}

void RunProductSchemaStep(TDbConnection& AConnection, int AVersion) {
  // The rewrite runs before the statement list. On SQLite, step 2's list is empty, and step 3's
  // list then creates magazyn and the references on the already widened table.
  if (TSqlDialect::Of(AConnection).IsSQLite()) {
    if (AVersion == 2)
      RewriteSQLiteChecks(AConnection, QStringLiteral("magazyn_dokument"),
                          {{DocumentKindCheck, DocumentKindCheckWide}, {DocumentSourceCheck, DocumentSourceCheckWide}});
    else if (AVersion == 3)
      RewriteSQLiteChecks(AConnection, QStringLiteral("magazyn_pozycja"), {{LineRoleCheck, LineRoleCheckWide}});
  }
  // Statements execute in list order, since later ones use tables and columns made by earlier
  // ones.
  for (const QString& statement : ProductSchemaStatements(AConnection, AVersion)) AConnection.ExecSQL(statement);
}

void RegisterProductMigrationSteps(TDbMigrator& AMigrator, int AUpToVersion) {
  // The early return makes a second registration do nothing, even with a different AUpToVersion.
  if (AMigrator.HasModule(ProductModuleName)) return;
  // Registers versions 1 up to the smaller of AUpToVersion and ProductSchemaVersion: 20 gives 15
  // steps, and 0 gives none. Each lambda captures its own version by value, so step n always runs
  // RunProductSchemaStep with n.
  for (int version = 1; version <= AUpToVersion && version <= ProductSchemaVersion; ++version)
    AMigrator.AddProc(ProductModuleName, version, ProductSchemaStepDescription(version),
                      [version](TDbConnection& AConnection) { RunProductSchemaStep(AConnection, version); });
}

// Uses the default AUpToVersion, which registers every step.
void RegisterProductMigrations() { RegisterProductMigrationSteps(TDbMigrator::Global()); }
