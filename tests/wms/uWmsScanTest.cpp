// Scanned codes: the result's rules, the default resolution of locations and barcodes, and an
// installed resolver.
#include "uWmsLedgerTest.h"

namespace {

using WmsScan = TWmsLedgerTest;

// Flattens a scan result into one pipe-separated line so a whole result compares in one EXPECT_EQ.
// The two-string arg call fills %4 and %5 at once, so seven calls fill eight places. The factor is
// written with four decimals, rounded half away from zero. A default result with an empty code
// gives "0||0||1.0000|0||0".
QString Describe(const TWmsScanResult& R) {
  return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
      .arg(static_cast<int>(R.Kind))
      .arg(R.Code)
      .arg(R.ProductId)
      .arg(R.UnitName, R.Factor.ToString(4, rndHalfAwayFromZero))
      .arg(R.LocationId)
      .arg(R.LocationCode)
      .arg(R.CandidateCount);
}

// Remembers what it was asked.
class TRecordingResolver : public IWmsCodeResolver {
public:
  // Appends company, warehouse, the code exactly as passed, supplier id, and supplier name and tax
  // id as one line. It then answers every code as an operator scan carrying that code. This shows
  // both what the resolver received and that its answer replaced the default resolution.
  TWmsScanResult Resolve(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                         const TStockParty& ASupplier) override {
    Calls << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(ACompanyId)
                 .arg(AWarehouseId)
                 .arg(ACode)
                 .arg(ASupplier.Id)
                 .arg(ASupplier.Name, ASupplier.TaxId);
    TWmsScanResult result;
    result.Kind = wskOperator;
    result.OperatorCode = ACode;
    return result;
  }
  // Does nothing: only Resolve is exercised here.
  void AssignCode(int32_t, const QString&, int32_t, const QString&, const TStockParty&, const QString&) override {}
  // One entry per Resolve call, in call order.
  QStringList Calls;
};

// Setting Kind alone is not enough. A product scan also needs a ProductId (5 here), and a location
// scan needs a LocationId.
TEST_F(WmsScan, TheResultsRules) {
  TWmsScanResult result;
  EXPECT_TRUE(result.IsUnknownScan());
  EXPECT_EQ(result.Factor, C("1"));
  EXPECT_EQ(result.CandidateCount, 0);
  result.Kind = wskProduct;
  EXPECT_FALSE(result.IsProductScan());
  result.ProductId = 5;
  EXPECT_TRUE(result.IsProductScan());
  EXPECT_FALSE(result.IsLocationScan());
  result.Factor = C("12");
  // The scanned quantity is multiplied by the factor: 1 × 12 gives 12.
  EXPECT_EQ(result.ScanBaseQuantity(C("1")), C("12"));
  // A default Currency factor leaves the quantity as passed: 3 gives 3.
  result.Factor = Currency();
  EXPECT_EQ(result.ScanBaseQuantity(C("3")), C("3"));
  // Once Quantity is set, the result is Quantity × Factor, 0.5 × 0.3333 = 0.16665. The passed 3
  // does not enter it.
  result.Factor = C("0.3333");
  result.Quantity = C("0.5");
  EXPECT_EQ(result.ScanBaseQuantity(C("3")), C("0.1666")); // 0.16665, halves to even
  result.Kind = wskLocation;
  EXPECT_FALSE(result.IsLocationScan());
  result.LocationId = 2;
  EXPECT_TRUE(result.IsLocationScan());
}

// Gives the bread a GTIN, adds a 'karton' unit with factor 12 and its own GTIN, and gives location
// A2 a barcode equal to the bread's GTIN.
TEST_F(WmsScan, TheDefaultResolutionKnowsLocationsAndBarcodes) {
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET gtin = '5901234123457' WHERE id = %1").arg(FBread));
  FConnection->ExecSQL(QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik, gtin) "
                                      "VALUES (%1, 1, 'karton', 12, '15901234123454')")
                           .arg(FBread));
  // Because this barcode equals the bread's GTIN, the case "5901234123457" shows which match wins:
  // it resolves to location A2.
  FConnection->ExecSQL(
      QStringLiteral("UPDATE wms_lokalizacja SET kod_kreskowy = '5901234123457' WHERE id = %1").arg(FA2));
  // The code is trimmed but kept in its own case (" a1 " gives code "a1" and location A1). A blank
  // code gives an empty result with no candidates. A unit GTIN yields that unit's name and factor
  // 12. The product code "mleko" finds the milk. An unmatched code is kind 0 with no candidates.
  const struct {
    const char* Code;
    QString Expected;
  } cases[] = {
      {"   ", QStringLiteral("0||0||1.0000|0||0")},
      {" a1 ", QStringLiteral("2|a1|0||1.0000|%1|A1|1").arg(FA1)},
      {"5901234123457", QStringLiteral("2|5901234123457|0||1.0000|%1|A2|1").arg(FA2)},
      {"15901234123454", QStringLiteral("1|15901234123454|%1|karton|12.0000|0||1").arg(FBread)},
      {"mleko", QStringLiteral("1|mleko|%1||1.0000|0||1").arg(FMilk)},
      {"X-1", QStringLiteral("0|X-1|0||1.0000|0||0")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(FWms->DefaultResolveCode(FAlfa, 0, QString::fromLatin1(c.Code))), c.Expected) << c.Code;
  // Without an installed resolver, ResolveCode fills Reason for empty and unknown codes. The
  // unknown message quotes the trimmed code.
  EXPECT_EQ(FWms->ResolveCode(FAlfa, 0, QStringLiteral("  ")).Reason, QStringLiteral("Pusty kod."));
  EXPECT_EQ(FWms->ResolveCode(FAlfa, 0, QStringLiteral(" X-1")).Reason,
            QString::fromUtf8("Nieznany kod X-1 - to nie jest lokalizacja magazynu ani GTIN lub kod towaru."));
  // With no resolver installed, passing a supplier does not change the default answer for a
  // location code.
  EXPECT_EQ(Describe(FWms->ResolveCode(FAlfa, 0, QStringLiteral("A1"),
                                       TStockParty::Make(4, QStringLiteral("Dostawca"), QStringLiteral("123")))),
            QStringLiteral("2|A1|0||1.0000|%1|A1|1").arg(FA1));
  // Locations of another warehouse or firm are not this warehouse's.
  EXPECT_TRUE(FWms->DefaultResolveCode(FAlfa, FStore, QStringLiteral("A1")).IsUnknownScan());
  // Products are looked up per firm: firm Beta does not find Alfa's milk.
  EXPECT_TRUE(FWms->DefaultResolveCode(FBeta, 0, QStringLiteral("Mleko")).IsUnknownScan());
}

// An installed resolver receives every code in place of the default resolution. The code reaches
// it untrimmed (" K1"), while the supplier name arrives trimmed. A call without a supplier passes
// id 0 and empty name and tax id. Setting null brings the default resolution back.
TEST_F(WmsScan, AnInstalledResolverAnswersWithAllFourArguments) {
  auto resolver = std::make_shared<TRecordingResolver>();
  // No resolver is installed by default.
  EXPECT_EQ(FWms->CodeResolver(), nullptr);
  FWms->SetCodeResolver(resolver);
  const TWmsScanResult card = FWms->ResolveCode(
      FAlfa, FStore, QStringLiteral(" K1"), TStockParty::Make(4, QStringLiteral(" Dostawca "), QStringLiteral("123")));
  EXPECT_EQ(card.Kind, wskOperator);
  FWms->ResolveCode(FAlfa, 0, QStringLiteral("A1"));
  EXPECT_EQ(resolver->Calls, QStringList({QStringLiteral("%1|%2| K1|4|Dostawca|123").arg(FAlfa).arg(FStore),
                                          QStringLiteral("%1|0|A1|0||").arg(FAlfa)}));
  FWms->SetCodeResolver(nullptr);
  EXPECT_TRUE(FWms->ResolveCode(FAlfa, 0, QStringLiteral("A1")).IsLocationScan());
}

} // namespace
