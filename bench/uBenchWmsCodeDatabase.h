/*
 * Builds the data of the code benchmarks on top of the WMS benchmark database, all in the
 * constructor: the code repository's schema first, then 10,000 locations and 100,000 items, then a
 * GTIN on each item, one supplier-code row per item, and the code schemes last. FirstProduct is
 * read once the items exist and anchors both the GTIN updates and the supplier-code rows, so run
 * index i means item id FirstProduct + i. The rows match the items only where the ids run on from
 * the lowest without gaps.
 */
#pragma once
// The product marking data of the benchmarks: a firm of 10,000 locations, 100,000 products with GTINs,
// 100,000 supplier codes of ten suppliers and of the firm itself, and 30 code schemes.
#include "uBenchWmsDatabase.h"

#include "wms/uWmsCode.h"
#include "wms/uWmsCodeRepository.h"

#include <memory>

// "590" and the number, with its check digit: a GTIN-13 of the product.
inline QString ProductGtin(int ANumber) {
  // The number is zero-padded to nine digits, so "590" and the nine digits make the twelve digits
  // that the check digit is appended to; 42 gives 590000000042 followed by its check digit.
  const QString digits = QStringLiteral("590%1").arg(ANumber, 9, 10, QChar(u'0'));
  return digits + QString::number(GtinCheckDigit(digits));
}

struct TBenchCodeDatabase : TBenchWmsDatabase {
  std::unique_ptr<TWmsCodeRepository> Codes;
  int32_t FirstProduct = 0;

  TBenchCodeDatabase() {
    Codes = std::make_unique<TWmsCodeRepository>(Wms.get());
    Codes->CreateSchema();
    AddStructure(10000);
    AddItems(100000);
    // This is the lowest item id of the whole table, not of the firm alone.
    FirstProduct = static_cast<int32_t>(Integer(QStringLiteral("SELECT MIN(id) FROM towar")));
    // All 100,000 updates run in one transaction through one query, with new values bound before
    // each row.
    DbInTransaction(*Connection, [&] {
      TDbQuery query(*Connection, QStringLiteral("UPDATE towar SET gtin = :gtin WHERE id = :id"));
      for (int i = 0; i < 100000; ++i) {
        query.SetTextParam(QStringLiteral("gtin"), ProductGtin(i));
        query.SetParam(QStringLiteral("id"), FirstProduct + i);
        query.ExecSQL();
      }
    });
    // Supplier codes of ten suppliers and of the firm itself.
    Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
         "INSERT INTO wms_kod_dostawcy (id_firma, id_towar, id_kontrahent, kontrahent_nazwa, kod, utworzyl) SELECT " +
         FirmText() + ", " + QString::number(FirstProduct) +
         " + i, CASE WHEN i % 11 = 0 THEN NULL ELSE i % 11 END, CASE WHEN i % 11 = 0 THEN NULL ELSE 'Dostawca ' || (i % 11) "
         "END, printf('DK%06d', i), 'Jan' FROM n");
    // Schemes are saved last, after the items and supplier codes they would match already exist.
    AddSchemes();
  }

  // Saves 30 schemes: one GS1, five location, one operator, five GTIN, five weight, eight internal
  // and five pattern schemes. Each starts from the defaults InitWmsCodeScheme gives for the firm
  // and kind, with only the name and prefix replaced.
  void AddSchemes() {
    auto add = [&](TWmsCodeSchemeKind AKind, const QString& AName, const QString& APrefix = QString(),
                   const QString& APattern = QString()) {
      TWmsCodeScheme scheme;
      InitWmsCodeScheme(scheme, Firm, AKind);
      scheme.Name = AName;
      scheme.Prefix = APrefix;
      // An empty APattern keeps the pattern set by InitWmsCodeScheme rather than clearing it.
      if (!APattern.isEmpty()) scheme.Pattern = APattern;
      Codes->SaveScheme(scheme, QStringLiteral("Jan"));
    };
    add(wcsGs1, QStringLiteral("GS1"));
    // Prefixes "L0:" to "L3:" all begin with the "L" of the scheme added next, so these location
    // schemes have overlapping prefixes.
    for (int i = 0; i < 4; ++i) add(wcsLocation, QStringLiteral("Lokalizacje %1").arg(i), QStringLiteral("L%1:").arg(i));
    add(wcsLocation, QStringLiteral("Lokalizacje L"), QStringLiteral("L"));
    add(wcsOperator, QStringLiteral("Karta"), QStringLiteral("OP:"));
    for (int i = 0; i < 5; ++i) add(wcsGtin, QStringLiteral("GTIN %1").arg(i));
    for (int i = 0; i < 5; ++i) add(wcsWeight, QStringLiteral("Waga %1").arg(i));
    for (int i = 0; i < 7; ++i) add(wcsInternal, QStringLiteral("Wewnętrzny %1").arg(i), QStringLiteral("W%1:").arg(i));
    // This internal scheme has no prefix, unlike the seven prefixed internal schemes before it.
    add(wcsInternal, QStringLiteral("Wewnętrzny"));
    for (int i = 0; i < 5; ++i) add(wcsPattern, QStringLiteral("Wzór %1").arg(i), QString(), QStringLiteral("{GTIN:13}"));
  }
};
