#include "stock/uProductSchema.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "platform/uDbConnection.h"

#include <utility>

namespace {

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
};

// The CHECK texts that step 1 writes and steps 2 and 3 widen.
const QString DocumentKindCheck = QStringLiteral("CHECK (rodzaj BETWEEN 1 AND 6)");
const QString DocumentKindCheckWide = QStringLiteral("CHECK (rodzaj BETWEEN 1 AND 20)");
const QString DocumentSourceCheck = QStringLiteral("CHECK (zrodlo BETWEEN 0 AND 2)");
const QString DocumentSourceCheckWide = QStringLiteral("CHECK (zrodlo BETWEEN 0 AND 20)");
const QString LineRoleCheck = QStringLiteral("CHECK (rola BETWEEN 1 AND 2)");
const QString LineRoleCheckWide = QStringLiteral("CHECK (rola BETWEEN 1 AND 20)");

const QString Decimal = QStringLiteral("DECIMAL(18,4)");

using TCheckRewrites = QList<std::pair<QString, QString>>;

// Column and table texts in the dialect of one connection.
class TDdl {
public:
  explicit TDdl(const TDbConnection& AConnection) : FConnection(AConnection) {}

  QString Key() const { return QStringLiteral("id ") + SqlIdentityKey(FConnection, false); }
  QString Integer() const { return SqlIntegerType(FConnection); }
  QString Small() const { return SqlSmallIntType(FConnection); }
  QString Text(int ALength) const { return SqlStringType(FConnection, ALength); }
  QString DateTime() const { return SqlDateTimeType(FConnection); }

  // The five audit and version columns of the main tables.
  QStringList Audit() const {
    return {Column("utworzyl", Text(100)), Column("data_utworzenia", DateTime()), Column("zmienil", Text(100)),
            Column("data_modyfikacji", DateTime()), Column("wersja", Integer(), "DEFAULT 0 NOT NULL")};
  }

  static QString Column(const char* AName, const QString& AType, const char* AConstraints = nullptr) {
    QString text = QString::fromLatin1(AName) + u' ' + AType;
    if (AConstraints != nullptr) text += u' ' + QString::fromLatin1(AConstraints);
    return text;
  }
  static QString Constraint(const char* AName, const char* ADefinition) {
    return QStringLiteral("CONSTRAINT %1 %2").arg(QString::fromLatin1(AName), QString::fromLatin1(ADefinition));
  }
  static QString ForeignKey(const char* AName, const char* AColumn, const char* ATable) {
    return QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (id)")
        .arg(QString::fromLatin1(AName), QString::fromLatin1(AColumn), QString::fromLatin1(ATable));
  }
  static QString CreateTable(const char* AName, const QStringList& AItems) {
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QString::fromLatin1(AName), AItems.join(QStringLiteral(", ")));
  }
  static QString CreateIndex(const char* AName, const char* ATable, const char* AColumns) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(QString::fromLatin1(AName), QString::fromLatin1(ATable), QString::fromLatin1(AColumns));
  }
  static QString AddColumn(const char* ATable, const QString& AColumn) {
    return QStringLiteral("ALTER TABLE %1 ADD %2").arg(QString::fromLatin1(ATable), AColumn);
  }
  // A nullable INTEGER column whose column constraint references a table.
  static QString AddReference(const char* ATable, const char* AColumn, const char* AConstraint, const char* ATarget) {
    return AddColumn(ATable, QStringLiteral("%1 INTEGER CONSTRAINT %2 REFERENCES %3 (id)")
                                 .arg(QString::fromLatin1(AColumn), QString::fromLatin1(AConstraint),
                                      QString::fromLatin1(ATarget)));
  }
  static QStringList ReplaceCheck(const char* ATable, const char* AConstraint, const QString& ACheck) {
    const QString table = QString::fromLatin1(ATable), name = QString::fromLatin1(AConstraint);
    return {QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, name),
            QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(table, name, ACheck)};
  }

private:
  const TDbConnection& FConnection;
};

QStringList Step1(const TDdl& D) {
  return {
      TDdl::CreateTable("towar", QStringList{
          D.Key(), TDdl::Column("id_firma", D.Integer(), "NOT NULL"), TDdl::Column("rodzaj", D.Small(), "NOT NULL"),
          TDdl::Column("kod", D.Text(50), "NOT NULL"), TDdl::Column("nazwa", D.Text(512), "NOT NULL"),
          TDdl::Column("jednostka", D.Text(20), "NOT NULL"), TDdl::Column("stawka_vat", D.Text(10), "NOT NULL"),
          TDdl::Column("cena_netto", Decimal, "DEFAULT 0 NOT NULL"),
          TDdl::Column("cena_brutto", Decimal, "DEFAULT 0 NOT NULL"),
          TDdl::Column("od_brutto", D.Small(), "DEFAULT 0 NOT NULL"),
          TDdl::Column("cena_zakupu", Decimal, "DEFAULT 0 NOT NULL"), TDdl::Column("pkwiu", D.Text(50)),
          TDdl::Column("cn", D.Text(50)), TDdl::Column("gtin", D.Text(20)), TDdl::Column("gtu", D.Text(10)),
          TDdl::Column("grupa", D.Text(100)), TDdl::Column("opis", D.Text(1000)),
          TDdl::Column("stan_minimalny", Decimal, "DEFAULT 0 NOT NULL"),
          TDdl::Column("aktywny", D.Small(), "DEFAULT 1 NOT NULL")}
          + D.Audit() + QStringList{
          TDdl::ForeignKey("fk_towar_firma", "id_firma", "firma"),
          TDdl::Constraint("uq_towar_kod", "UNIQUE (id_firma, kod)"),
          TDdl::Constraint("ck_towar_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 3)"),
          TDdl::Constraint("ck_towar_od_brutto", "CHECK (od_brutto IN (0, 1))"),
          TDdl::Constraint("ck_towar_aktywny", "CHECK (aktywny IN (0, 1))")}),
      TDdl::CreateIndex("ix_towar_firma", "towar", "id_firma, rodzaj"),
      TDdl::CreateTable("towar_skladnik", {
          D.Key(), TDdl::Column("id_towar", D.Integer(), "NOT NULL"),
          TDdl::Column("id_towar_skladnik", D.Integer(), "NOT NULL"), TDdl::Column("kolejnosc", D.Small(), "NOT NULL"),
          TDdl::Column("ilosc", Decimal, "NOT NULL"),
          TDdl::ForeignKey("fk_towar_skladnik_towar", "id_towar", "towar"),
          TDdl::ForeignKey("fk_towar_skladnik_skladnik", "id_towar_skladnik", "towar"),
          TDdl::Constraint("uq_towar_skladnik", "UNIQUE (id_towar, id_towar_skladnik)"),
          TDdl::Constraint("ck_towar_skladnik_ilosc", "CHECK (ilosc > 0)"),
          TDdl::Constraint("ck_towar_skladnik_sam", "CHECK (id_towar <> id_towar_skladnik)")}),
      TDdl::CreateIndex("ix_towar_skladnik_skladnik", "towar_skladnik", "id_towar_skladnik"),
      TDdl::CreateTable("magazyn_dokument", QStringList{
          D.Key(), TDdl::Column("id_firma", D.Integer(), "NOT NULL"), TDdl::Column("rodzaj", D.Small(), "NOT NULL"),
          TDdl::Column("rok", D.Small(), "NOT NULL"), TDdl::Column("numer_kolejny", D.Integer(), "NOT NULL"),
          TDdl::Column("data", D.DateTime(), "NOT NULL"), TDdl::Column("opis", D.Text(500)),
          TDdl::Column("zrodlo", D.Small(), "DEFAULT 0 NOT NULL"), TDdl::Column("id_zrodlo", D.Integer()),
          TDdl::Column("numer_zrodla", D.Text(256))}
          + D.Audit() + QStringList{
          TDdl::ForeignKey("fk_magazyn_dokument_firma", "id_firma", "firma"),
          TDdl::Constraint("uq_magazyn_dokument_numer", "UNIQUE (id_firma, rodzaj, rok, numer_kolejny)"),
          QStringLiteral("CONSTRAINT ck_magazyn_dokument_rodzaj ") + DocumentKindCheck,
          QStringLiteral("CONSTRAINT ck_magazyn_dokument_zrodlo ") + DocumentSourceCheck}),
      TDdl::CreateIndex("ix_magazyn_dokument_data", "magazyn_dokument", "id_firma, data"),
      TDdl::CreateIndex("ix_magazyn_dokument_zrodlo", "magazyn_dokument", "id_firma, zrodlo, id_zrodlo"),
      TDdl::CreateTable("magazyn_pozycja", {
          D.Key(), TDdl::Column("id_magazyn_dokument", D.Integer(), "NOT NULL"),
          TDdl::Column("kolejnosc", D.Small(), "NOT NULL"), TDdl::Column("id_towar", D.Integer(), "NOT NULL"),
          TDdl::Column("ilosc", Decimal, "NOT NULL"), TDdl::Column("cena", Decimal, "DEFAULT 0 NOT NULL"),
          TDdl::Column("rola", D.Small(), "DEFAULT 1 NOT NULL"), TDdl::Column("id_towar_zestaw", D.Integer()),
          TDdl::ForeignKey("fk_magazyn_pozycja_dokument", "id_magazyn_dokument", "magazyn_dokument"),
          TDdl::ForeignKey("fk_magazyn_pozycja_towar", "id_towar", "towar"),
          TDdl::ForeignKey("fk_magazyn_pozycja_zestaw", "id_towar_zestaw", "towar"),
          QStringLiteral("CONSTRAINT ck_magazyn_pozycja_rola ") + LineRoleCheck}),
      TDdl::CreateIndex("ix_magazyn_pozycja_dokument", "magazyn_pozycja", "id_magazyn_dokument, kolejnosc"),
      TDdl::CreateIndex("ix_magazyn_pozycja_towar", "magazyn_pozycja", "id_towar"),
  };
}

QStringList Step2(const TDbConnection& AConnection) {
  if (IsSQLiteConnection(AConnection)) return {};
  return {QStringLiteral("ALTER TABLE magazyn_dokument DROP CONSTRAINT ck_magazyn_dokument_rodzaj"),
          QStringLiteral("ALTER TABLE magazyn_dokument DROP CONSTRAINT ck_magazyn_dokument_zrodlo"),
          QStringLiteral("ALTER TABLE magazyn_dokument ADD CONSTRAINT ck_magazyn_dokument_rodzaj ") + DocumentKindCheckWide,
          QStringLiteral("ALTER TABLE magazyn_dokument ADD CONSTRAINT ck_magazyn_dokument_zrodlo ") + DocumentSourceCheckWide};
}

QStringList Step3(const TDbConnection& AConnection, const TDdl& D) {
  QStringList statements;
  if (!IsSQLiteConnection(AConnection))
    statements = TDdl::ReplaceCheck("magazyn_pozycja", "ck_magazyn_pozycja_rola", LineRoleCheckWide);
  statements << TDdl::CreateTable("magazyn", QStringList{
                    D.Key(), TDdl::Column("id_firma", D.Integer(), "NOT NULL"),
                    TDdl::Column("kod", D.Text(20), "NOT NULL"), TDdl::Column("nazwa", D.Text(100), "NOT NULL"),
                    TDdl::Column("opis", D.Text(500)), TDdl::Column("aktywny", D.Small(), "DEFAULT 1 NOT NULL")}
                    + D.Audit() + QStringList{
                    TDdl::ForeignKey("fk_magazyn_firma", "id_firma", "firma"),
                    TDdl::Constraint("uq_magazyn_kod", "UNIQUE (id_firma, kod)"),
                    TDdl::Constraint("ck_magazyn_aktywny", "CHECK (aktywny IN (0, 1))")})
             << TDdl::AddReference("magazyn_dokument", "id_magazyn", "fk_magazyn_dokument_magazyn", "magazyn")
             << TDdl::AddReference("magazyn_dokument", "id_magazyn_docelowy", "fk_magazyn_dokument_docelowy", "magazyn")
             << TDdl::AddReference("magazyn_pozycja", "id_magazyn", "fk_magazyn_pozycja_magazyn", "magazyn")
             << TDdl::CreateIndex("ix_magazyn_pozycja_magazyn", "magazyn_pozycja", "id_magazyn, id_towar");
  return statements;
}

QStringList Step4(const TDdl& D) {
  return {TDdl::AddColumn("magazyn_dokument", QStringLiteral("id_kontrahent INTEGER")),
          TDdl::AddColumn("magazyn_dokument", TDdl::Column("kontrahent_nazwa", D.Text(512))),
          TDdl::AddColumn("magazyn_dokument", TDdl::Column("kontrahent_identyfikator", D.Text(50))),
          TDdl::AddColumn("magazyn_dokument", QStringLiteral("id_faktura_wz INTEGER")),
          TDdl::AddColumn("magazyn_dokument", TDdl::Column("numer_faktury_wz", D.Text(256))),
          TDdl::CreateIndex("ix_magazyn_dokument_faktura_wz", "magazyn_dokument", "id_firma, id_faktura_wz")};
}

QStringList Step5(const TDdl& D) {
  return {
      TDdl::CreateTable("zamowienie", QStringList{
          D.Key(), TDdl::Column("id_firma", D.Integer(), "NOT NULL"), TDdl::Column("rodzaj", D.Small(), "NOT NULL"),
          TDdl::Column("rok", D.Small(), "NOT NULL"), TDdl::Column("numer_kolejny", D.Integer(), "NOT NULL"),
          TDdl::Column("data", D.DateTime(), "NOT NULL"), TDdl::Column("termin", D.DateTime()),
          TDdl::Column("id_kontrahent", D.Integer()), TDdl::Column("kontrahent_nazwa", D.Text(512), "NOT NULL"),
          TDdl::Column("kontrahent_identyfikator", D.Text(50)), TDdl::Column("numer_kontrahenta", D.Text(100)),
          TDdl::Column("uwagi", D.Text(1000)), TDdl::Column("anulowane", D.Small(), "DEFAULT 0 NOT NULL")}
          + D.Audit() + QStringList{
          TDdl::ForeignKey("fk_zamowienie_firma", "id_firma", "firma"),
          TDdl::Constraint("uq_zamowienie_numer", "UNIQUE (id_firma, rodzaj, rok, numer_kolejny)"),
          TDdl::Constraint("ck_zamowienie_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 20)"),
          TDdl::Constraint("ck_zamowienie_anulowane", "CHECK (anulowane IN (0, 1))")}),
      TDdl::CreateIndex("ix_zamowienie_data", "zamowienie", "id_firma, data"),
      TDdl::CreateTable("zamowienie_pozycja", {
          D.Key(), TDdl::Column("id_zamowienie", D.Integer(), "NOT NULL"),
          TDdl::Column("kolejnosc", D.Small(), "NOT NULL"), TDdl::Column("id_towar", D.Integer(), "NOT NULL"),
          TDdl::Column("ilosc", Decimal, "NOT NULL"), TDdl::Column("cena", Decimal),
          TDdl::ForeignKey("fk_zamowienie_pozycja_zamowienie", "id_zamowienie", "zamowienie"),
          TDdl::ForeignKey("fk_zamowienie_pozycja_towar", "id_towar", "towar"),
          TDdl::Constraint("ck_zamowienie_pozycja_ilosc", "CHECK (ilosc > 0)")}),
      TDdl::CreateIndex("ix_zamowienie_pozycja_zamowienie", "zamowienie_pozycja", "id_zamowienie, kolejnosc"),
      TDdl::CreateIndex("ix_zamowienie_pozycja_towar", "zamowienie_pozycja", "id_towar"),
      TDdl::CreateTable("zamowienie_realizacja", {
          D.Key(), TDdl::Column("id_zamowienie_pozycja", D.Integer(), "NOT NULL"),
          TDdl::Column("zrodlo", D.Small(), "NOT NULL"), TDdl::Column("id_dokument", D.Integer(), "NOT NULL"),
          TDdl::Column("numer_dokumentu", D.Text(256)), TDdl::Column("data", D.DateTime(), "NOT NULL"),
          TDdl::Column("ilosc", Decimal, "NOT NULL"),
          TDdl::ForeignKey("fk_zamowienie_realizacja_pozycja", "id_zamowienie_pozycja", "zamowienie_pozycja"),
          TDdl::Constraint("ck_zamowienie_realizacja_zrodlo", "CHECK (zrodlo BETWEEN 1 AND 20)"),
          TDdl::Constraint("ck_zamowienie_realizacja_ilosc", "CHECK (ilosc > 0)")}),
      TDdl::CreateIndex("ix_zamowienie_realizacja_pozycja", "zamowienie_realizacja", "id_zamowienie_pozycja"),
      TDdl::CreateIndex("ix_zamowienie_realizacja_dokument", "zamowienie_realizacja", "zrodlo, id_dokument"),
      TDdl::AddReference("magazyn_dokument", "id_zamowienie", "fk_magazyn_dokument_zamowienie", "zamowienie"),
  };
}

QStringList Step6(const TDdl& D) {
  return {
      TDdl::CreateTable("towar_jednostka", {
          D.Key(), TDdl::Column("id_towar", D.Integer(), "NOT NULL"), TDdl::Column("kolejnosc", D.Small(), "NOT NULL"),
          TDdl::Column("jednostka", D.Text(20), "NOT NULL"), TDdl::Column("przelicznik", Decimal, "NOT NULL"),
          TDdl::Column("gtin", D.Text(20)),
          TDdl::ForeignKey("fk_towar_jednostka_towar", "id_towar", "towar"),
          TDdl::Constraint("uq_towar_jednostka", "UNIQUE (id_towar, jednostka)"),
          TDdl::Constraint("ck_towar_jednostka_przelicznik", "CHECK (przelicznik > 0)")}),
      TDdl::CreateIndex("ix_towar_jednostka_gtin", "towar_jednostka", "gtin"),
      TDdl::AddColumn("magazyn_pozycja", TDdl::Column("jednostka", D.Text(20))),
      TDdl::AddColumn("magazyn_pozycja", TDdl::Column("przelicznik", Decimal)),
      TDdl::AddColumn("zamowienie_pozycja", TDdl::Column("jednostka", D.Text(20))),
      TDdl::AddColumn("zamowienie_pozycja", TDdl::Column("przelicznik", Decimal)),
      TDdl::CreateTable("cennik", QStringList{
          D.Key(), TDdl::Column("id_firma", D.Integer(), "NOT NULL"), TDdl::Column("nazwa", D.Text(100), "NOT NULL"),
          TDdl::Column("opis", D.Text(500)), TDdl::Column("aktywny", D.Small(), "DEFAULT 1 NOT NULL")}
          + D.Audit() + QStringList{
          TDdl::ForeignKey("fk_cennik_firma", "id_firma", "firma"),
          TDdl::Constraint("uq_cennik_nazwa", "UNIQUE (id_firma, nazwa)"),
          TDdl::Constraint("ck_cennik_aktywny", "CHECK (aktywny IN (0, 1))")}),
      TDdl::CreateTable("cennik_pozycja", {
          D.Key(), TDdl::Column("id_cennik", D.Integer(), "NOT NULL"), TDdl::Column("id_towar", D.Integer()),
          TDdl::Column("grupa", D.Text(100)), TDdl::Column("cena_netto", Decimal),
          TDdl::Column("rabat", QStringLiteral("DECIMAL(9,4)")),
          TDdl::ForeignKey("fk_cennik_pozycja_cennik", "id_cennik", "cennik"),
          TDdl::ForeignKey("fk_cennik_pozycja_towar", "id_towar", "towar"),
          TDdl::Constraint("ck_cennik_pozycja_cel",
                           "CHECK ((id_towar IS NOT NULL AND grupa IS NULL) OR (id_towar IS NULL AND grupa IS NOT NULL))"),
          TDdl::Constraint("ck_cennik_pozycja_cena",
                           "CHECK ((cena_netto IS NOT NULL AND rabat IS NULL) OR (cena_netto IS NULL AND rabat IS NOT NULL))")}),
      TDdl::CreateIndex("ix_cennik_pozycja_cennik", "cennik_pozycja", "id_cennik"),
      TDdl::CreateIndex("ix_cennik_pozycja_towar", "cennik_pozycja", "id_towar"),
      TDdl::CreateTable("cennik_kontrahent", {
          D.Key(), TDdl::Column("id_firma", D.Integer(), "NOT NULL"),
          TDdl::Column("id_kontrahent", D.Integer(), "NOT NULL"), TDdl::Column("id_cennik", D.Integer(), "NOT NULL"),
          TDdl::ForeignKey("fk_cennik_kontrahent_firma", "id_firma", "firma"),
          TDdl::ForeignKey("fk_cennik_kontrahent_cennik", "id_cennik", "cennik"),
          TDdl::Constraint("uq_cennik_kontrahent", "UNIQUE (id_firma, id_kontrahent)")}),
  };
}

QStringList Step7(const TDdl& D) {
  return {
      TDdl::CreateTable("inwentaryzacja", QStringList{
          D.Key(), TDdl::Column("id_firma", D.Integer(), "NOT NULL"), TDdl::Column("rok", D.Small(), "NOT NULL"),
          TDdl::Column("numer_kolejny", D.Integer(), "NOT NULL"), TDdl::Column("data", D.DateTime(), "NOT NULL"),
          TDdl::Column("id_magazyn", D.Integer()), TDdl::Column("grupa", D.Text(100)),
          TDdl::Column("opis", D.Text(500)), TDdl::Column("zamknieta", D.Small(), "DEFAULT 0 NOT NULL")}
          + D.Audit() + QStringList{
          TDdl::ForeignKey("fk_inwentaryzacja_firma", "id_firma", "firma"),
          TDdl::ForeignKey("fk_inwentaryzacja_magazyn", "id_magazyn", "magazyn"),
          TDdl::Constraint("uq_inwentaryzacja_numer", "UNIQUE (id_firma, rok, numer_kolejny)"),
          TDdl::Constraint("ck_inwentaryzacja_zamknieta", "CHECK (zamknieta IN (0, 1))")}),
      TDdl::CreateTable("inwentaryzacja_pozycja", {
          D.Key(), TDdl::Column("id_inwentaryzacja", D.Integer(), "NOT NULL"),
          TDdl::Column("kolejnosc", D.Integer(), "NOT NULL"), TDdl::Column("id_towar", D.Integer(), "NOT NULL"),
          TDdl::Column("stan", Decimal, "DEFAULT 0 NOT NULL"), TDdl::Column("spisano", Decimal),
          TDdl::Column("cena", Decimal, "DEFAULT 0 NOT NULL"),
          TDdl::ForeignKey("fk_inwentaryzacja_pozycja_inwentaryzacja", "id_inwentaryzacja", "inwentaryzacja"),
          TDdl::ForeignKey("fk_inwentaryzacja_pozycja_towar", "id_towar", "towar"),
          TDdl::Constraint("uq_inwentaryzacja_pozycja", "UNIQUE (id_inwentaryzacja, id_towar)"),
          TDdl::Constraint("ck_inwentaryzacja_pozycja_spisano", "CHECK (spisano IS NULL OR spisano >= 0)")}),
  };
}

QStringList Step8(const TDdl& D) {
  return {TDdl::AddColumn("inwentaryzacja", TDdl::Column("slepa", D.Small(), "DEFAULT 0 NOT NULL"))};
}

QStringList Step9(const TDdl& D) {
  return {
      TDdl::AddColumn("towar", TDdl::Column("partie", D.Small(), "DEFAULT 0 NOT NULL")),
      TDdl::AddColumn("magazyn_pozycja", TDdl::Column("partia", D.Text(50))),
      TDdl::AddColumn("magazyn_pozycja", TDdl::Column("data_waznosci", D.DateTime())),
      TDdl::AddColumn("magazyn_pozycja", TDdl::Column("id_partia", D.Integer())),
      TDdl::CreateTable("magazyn_partia", {
          D.Key(), TDdl::Column("id_towar", D.Integer(), "NOT NULL"),
          TDdl::Column("id_magazyn", D.Integer(), "DEFAULT 0 NOT NULL"),
          TDdl::Column("id_pozycja_przychodu", D.Integer(), "DEFAULT 0 NOT NULL"),
          TDdl::Column("id_dokument", D.Integer(), "DEFAULT 0 NOT NULL"), TDdl::Column("data", D.DateTime()),
          TDdl::Column("partia", D.Text(50)), TDdl::Column("data_waznosci", D.DateTime()),
          TDdl::Column("cena", Decimal, "DEFAULT 0 NOT NULL"), TDdl::Column("ilosc", Decimal, "DEFAULT 0 NOT NULL"),
          TDdl::Column("kolejnosc", D.Integer(), "DEFAULT 0 NOT NULL")}),
      TDdl::CreateIndex("ix_magazyn_partia_towar", "magazyn_partia", "id_towar"),
      TDdl::CreateTable("magazyn_rozchod_partii", {
          D.Key(), TDdl::Column("id_towar", D.Integer(), "NOT NULL"), TDdl::Column("id_pozycja", D.Integer(), "NOT NULL"),
          TDdl::Column("id_pozycja_przychodu", D.Integer(), "DEFAULT 0 NOT NULL"),
          TDdl::Column("id_magazyn", D.Integer(), "DEFAULT 0 NOT NULL"), TDdl::Column("partia", D.Text(50)),
          TDdl::Column("data_waznosci", D.DateTime()), TDdl::Column("ilosc", Decimal, "DEFAULT 0 NOT NULL"),
          TDdl::Column("cena", Decimal, "DEFAULT 0 NOT NULL"), TDdl::Column("brak", D.Small(), "DEFAULT 0 NOT NULL")}),
      TDdl::CreateIndex("ix_magazyn_rozchod_partii_towar", "magazyn_rozchod_partii", "id_towar"),
      TDdl::CreateIndex("ix_magazyn_rozchod_partii_pozycja", "magazyn_rozchod_partii", "id_pozycja"),
      TDdl::CreateTable("magazyn_fifo", {D.Key(), TDdl::Column("granica_pozycji", D.Integer(), "DEFAULT 0 NOT NULL")}),
      // Every line existing now is an opening move of the FIFO valuation.
      QStringLiteral("INSERT INTO magazyn_fifo (granica_pozycji) SELECT COALESCE(MAX(id), 0) FROM magazyn_pozycja"),
      TDdl::CreateTable("magazyn_fifo_otwarcie", {TDdl::Column("id_towar", D.Integer(), "NOT NULL PRIMARY KEY"),
                                                  TDdl::Column("cena", Decimal, "DEFAULT 0 NOT NULL")}),
      QStringLiteral("INSERT INTO magazyn_fifo_otwarcie (id_towar, cena) SELECT id, COALESCE(cena_zakupu, 0) "
                     "FROM towar WHERE rodzaj = 1"),
      // One opening layer per item and warehouse with stock above zero. The sum is rounded to four
      // decimals: SQLite adds DECIMAL values as floating numbers, and a residue such as 0.1 + 0.2 - 0.3
      // must not become a layer. Grouping by the warehouse expression first makes SQLite read the lines
      // in one pass and sort, instead of walking the item index with a row lookup per line.
      QStringLiteral("INSERT INTO magazyn_partia (id_towar, id_magazyn, cena, ilosc) "
                     "SELECT s.id_towar, s.id_magazyn, COALESCE(t.cena_zakupu, 0), s.ilosc "
                     "FROM (SELECT id_towar, COALESCE(id_magazyn, 0) AS id_magazyn, ROUND(SUM(ilosc), 4) AS ilosc "
                     "FROM magazyn_pozycja GROUP BY COALESCE(id_magazyn, 0), id_towar) s "
                     "JOIN towar t ON t.id = s.id_towar WHERE s.ilosc > 0 ORDER BY s.id_towar, s.id_magazyn"),
  };
}

QStringList Step10(const TDdl& D) {
  return {TDdl::AddColumn("magazyn_dokument", TDdl::Column("id_faktura_zakupu", D.Integer())),
          TDdl::AddColumn("magazyn_dokument", TDdl::Column("numer_faktury_zakupu", D.Text(256))),
          TDdl::CreateIndex("ix_magazyn_dokument_faktura_zakupu", "magazyn_dokument", "id_faktura_zakupu")};
}

QStringList Step11(const TDdl& D) {
  return {TDdl::AddColumn("inwentaryzacja", TDdl::Column("spis_od", D.DateTime())),
          TDdl::AddColumn("inwentaryzacja", TDdl::Column("spis_do", D.DateTime()))};
}

QStringList Step12() { return {TDdl::CreateIndex("ix_towar_gtin", "towar", "id_firma, gtin")}; }

// The code look-up on SQLite: codes equal but for ASCII letter case, and the few codes with other
// characters, each through an index of its own. SQL Server compares through its own collation.
QStringList Step13(const TDbConnection& AConnection) {
  if (!IsSQLiteConnection(AConnection)) return {};
  return {QStringLiteral("CREATE INDEX ix_towar_kod_bez_wielkosci ON towar (id_firma, kod COLLATE NOCASE)"),
          QStringLiteral("CREATE INDEX ix_towar_kod_poza_ascii ON towar (id_firma, kod) "
                         "WHERE length(kod) <> length(CAST(kod AS BLOB))")};
}

QStringList Step14() { return {TDdl::CreateIndex("ix_magazyn_dokument_rok", "magazyn_dokument", "id_firma, rok")}; }

// SQLite cannot alter a CHECK constraint: the stored definition of the table is rewritten in place and
// the schema version raised so that every connection reads it again. Each old text must stand in the
// definition exactly once; otherwise the step fails and nothing is changed.
void RewriteSQLiteChecks(TDbConnection& AConnection, const QString& ATable, const TCheckRewrites& ARewrites) {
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
    if (query.Eof())
      throw EDbMigration(Format(QString::fromUtf8("Nie znaleziono definicji tabeli %s w bazie SQLite."), ATable));
    definition = query.FieldText(0);
  }
  for (const auto& [oldText, newText] : ARewrites) {
    if (definition.count(oldText) != 1)
      throw EDbMigration(Format(QString::fromUtf8("Definicja tabeli %s nie zawiera ograniczenia \"%s\" w postaci "
                                                  "oczekiwanej przez tę wersję programu - nie można go zmienić na \"%s\"."),
                                ATable, oldText, newText));
    definition.replace(oldText, newText);
  }
  AConnection.ExecSQL(QStringLiteral("PRAGMA writable_schema = ON"));
  try {
    TDbQuery update(AConnection, QStringLiteral("UPDATE sqlite_master SET sql = :sql WHERE type = 'table' AND name = :name"));
    update.SetTextParam(QStringLiteral("sql"), definition);
    update.SetTextParam(QStringLiteral("name"), ATable);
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

QString ProductSchemaStepDescription(int AVersion) {
  if (AVersion < 1 || AVersion > ProductSchemaVersion) return QString();
  return QString::fromUtf8(StepDescriptions[AVersion - 1]);
}

QStringList ProductSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  const TDdl D(AConnection);
  switch (AVersion) {
  case 1: return Step1(D);
  case 2: return Step2(AConnection);
  case 3: return Step3(AConnection, D);
  case 4: return Step4(D);
  case 5: return Step5(D);
  case 6: return Step6(D);
  case 7: return Step7(D);
  case 8: return Step8(D);
  case 9: return Step9(D);
  case 10: return Step10(D);
  case 11: return Step11(D);
  case 12: return Step12();
  case 13: return Step13(AConnection);
  case 14: return Step14();
  default: return {};
  }
}

void RunProductSchemaStep(TDbConnection& AConnection, int AVersion) {
  if (IsSQLiteConnection(AConnection)) {
    if (AVersion == 2)
      RewriteSQLiteChecks(AConnection, QStringLiteral("magazyn_dokument"),
                          {{DocumentKindCheck, DocumentKindCheckWide}, {DocumentSourceCheck, DocumentSourceCheckWide}});
    else if (AVersion == 3)
      RewriteSQLiteChecks(AConnection, QStringLiteral("magazyn_pozycja"), {{LineRoleCheck, LineRoleCheckWide}});
  }
  for (const QString& statement : ProductSchemaStatements(AConnection, AVersion)) AConnection.ExecSQL(statement);
}

void RegisterProductMigrationSteps(TDbMigrator& AMigrator, int AUpToVersion) {
  if (AMigrator.HasModule(ProductModuleName)) return;
  for (int version = 1; version <= AUpToVersion && version <= ProductSchemaVersion; ++version)
    AMigrator.AddProc(ProductModuleName, version, ProductSchemaStepDescription(version),
                      [version](TDbConnection& AConnection) { RunProductSchemaStep(AConnection, version); });
}

void RegisterProductMigrations() { RegisterProductMigrationSteps(TDbMigrator::Global()); }
