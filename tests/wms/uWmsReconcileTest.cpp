// Book stock against the ledger: the reconciliation per product and batch, and the documents' quantities
// that moves do not cover.
#include "uWmsLedgerTest.h"

namespace {

// Test fixture that writes ledger rows directly and flattens reconciliation items and document
// gaps into strings for comparison.
class TWmsReconcileTest : public TWmsLedgerTest {
protected:
  // A ledger row written by hand, as older versions or other workstations may have left it.
  void Row(int32_t AFrom, int32_t ATo, int32_t AProductId, const char* AQuantity, int32_t ADocumentId = 0,
           const char* ABatch = nullptr) {
    // Inserts straight into wms_ruch, bypassing the repository's checks, always in warehouse 0 and
    // with the current fixture time FNow.
    TDbQuery query(*FConnection,
                   QStringLiteral("INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, id_wms_lokalizacja_z, "
                                  "id_wms_lokalizacja_do, id_towar, partia, ilosc, id_magazyn_dokument) VALUES "
                                  "(:id_firma, 0, :data, 1, :z, :do, :id_towar, :partia, :ilosc, :dokument)"));
    query.SetParam(QStringLiteral("id_firma"), FAlfa);
    query.SetDateTimeParam(QStringLiteral("data"), FNow);
    query.SetIntegerParam(QStringLiteral("z"), AFrom);
    query.SetIntegerParam(QStringLiteral("do"), ATo);
    query.SetParam(QStringLiteral("id_towar"), AProductId);
    // A null batch pointer becomes an empty QString, which is how rows without a batch are
    // written.
    query.SetTextParam(QStringLiteral("partia"), ABatch ? QString::fromLatin1(ABatch) : QString());
    query.SetCurrencyParam(QStringLiteral("ilosc"), C(AQuantity));
    query.SetIntegerParam(QStringLiteral("dokument"), ADocumentId);
    query.ExecSQL();
  }
  QStringList Reconciliation(bool AOnlyDifferences) const {
    QStringList result;
    for (const TWmsReconcileItem& item : FWms->GetReconciliation(FAlfa, 0, AOnlyDifferences))
      result << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(item.ProductCode,
                         item.TrackBatches ? item.Batch + u'|' + item.Expiry.toString(Qt::ISODate)
                                           : QStringLiteral("-"),
                         AmountText(item.BookQuantity), AmountText(item.LocatedQuantity),
                         AmountText(ReconcileDifference(item)));
    return result;
  }
  QStringList Gaps() const {
    QStringList result;
    for (const TWmsDocumentGap& gap : FWms->GetDocumentGaps(FAlfa, 0))
      result << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                    .arg(gap.DocumentNumber, gap.DocumentKind, gap.DocumentDate.date().toString(Qt::ISODate),
                         gap.ProductCode, AmountText(gap.DocumentQuantity), AmountText(gap.CoveredQuantity),
                         AmountText(DocumentGapUncovered(gap)));
    return result;
  }
};

using WmsReconcile = TWmsReconcileTest;

TEST_F(WmsReconcile, BookAgainstLocatedPerProductAndBatchInTheOrderFirstMet) {
  const int32_t salt = FRows->AddProduct(FAlfa, QStringLiteral("Sol"));
  const int32_t sugar = FRows->AddProduct(FAlfa, QStringLiteral("Cukier"));
  const int32_t service = FRows->AddProduct(FAlfa, QStringLiteral("Transport"), 2);
  Receive(FBread, "10");
  // Bread has 10 in the book, 4 put away at A1, and 1 more from the hand-written row with batch
  // "X". Bread does not track batches, so both count: 5 located, difference 5.
  PutAway(FA1, FBread, "4");
  Receive(FMilk, "5", QStringLiteral("L1"), FEnd);
  Receive(FMilk, "3", QStringLiteral("L2"));
  // The batch is given as "l1", yet it counts against L1's row, so batches are matched without
  // regard to case.
  PutAway(FA1, FMilk, "5", QStringLiteral("l1"), FEnd);
  Receive(salt, "2");
  // Salt is received and issued in full, leaving 0 both in the book and located, so it has no row
  // at all.
  Issue(salt, "2");
  Receive(sugar, "3");
  PutAway(FA2, sugar, "3");
  // A document line for the service product, which the reconciliation must not list.
  FRows->AddLine(FRows->AddDocument(FAlfa, 1, FNow.date()), service, C("7"), C("1"));
  // Moves from before the batch tracking changed: milk without a batch, bread with one.
  Row(0, FA2, FMilk, "2");
  Row(0, FA2, FBread, "1", 0, "X");

  EXPECT_EQ(Reconciliation(false), QStringList({QStringLiteral("Chleb|-|10|5|5"), QStringLiteral("Cukier|-|3|3|0"),
                                                QStringLiteral("Mleko|L1|2026-12-31|5|5|0"),
                                                QStringLiteral("Mleko|L2||3|0|3"), QStringLiteral("Mleko|||0|2|-2")}));
  // Only rows with a non-zero difference remain. Cukier and Mleko L1 drop out.
  EXPECT_EQ(Reconciliation(true), QStringList({QStringLiteral("Chleb|-|10|5|5"), QStringLiteral("Mleko|L2||3|0|3"),
                                               QStringLiteral("Mleko|||0|2|-2")}));
  EXPECT_TRUE(FWms->GetReconciliation(FAlfa, FStore, false).isEmpty());
  EXPECT_TRUE(FWms->GetReconciliation(FBeta, 0, false).isEmpty());
}

TEST_F(WmsReconcile, DocumentGapsAfterTheBoundaryAndWhereMovesReferToDocuments) {
  const int32_t service = FRows->AddProduct(FAlfa, QStringLiteral("Transport"), 2);
  const int32_t before = Receive(FBread, "2");
  // Sets the boundary to the first receipt's id, so that document and any earlier one count as
  // before WMS work.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_magazyn SET granica_dokumentu = %1").arg(before));
  const int32_t receipt = Receive(FBread, "10");
  // A service line on the receipt, which must produce no gap.
  FRows->AddLine(receipt, service, C("5"), C("1"));
  const int32_t sale = FRows->AddDocument(FAlfa, 4, FNow.date());
  FRows->AddLine(sale, FBread, C("-4"), C("0"));
  const int32_t exact = Receive(FBread, "3");
  // A move of 3 refers to this receipt of 3, so the document is fully covered and absent from the
  // list.
  Row(0, FA1, FBread, "3", exact);
  const QString day = FNow.date().toString(Qt::ISODate);
  const QString pw2 = QString::fromUtf8("PW 2/2026|Przyjęcie wewnętrzne|%1|Chleb|10|").arg(day);
  const QString wz = QString::fromUtf8("WZ 1/2026|Wydanie zewnętrzne|%1|Chleb|-4|0|-4").arg(day);
  // The document at the boundary is not WMS work.
  EXPECT_EQ(Gaps(), QStringList({pw2 + QStringLiteral("0|10"), wz}));

  // The two moves referring to the receipt add up to 12 against its 10, so its uncovered quantity
  // is 10 − 12 = -2.
  Row(0, FA1, FBread, "7", receipt);
  Row(0, FA1, FBread, "5", receipt);
  // Id 9999 names no document. Its group shows as a deleted document with quantity 0, covered 3
  // and uncovered -3.
  Row(0, FA2, FBread, "3", 9999);
  // A move referring to the document at the boundary brings it into the list through the moves,
  // with 2 against 1 covered.
  Row(0, FA2, FBread, "1", before);
  const QString pw1 = QString::fromUtf8("PW 1/2026|Przyjęcie wewnętrzne|%1|Chleb|2|1|1").arg(day);
  const QString gone = QString::fromUtf8("(usunięty dokument)|||Chleb|0|3|-3");
  // Met first in the documents after the boundary, then in the moves' groups.
  EXPECT_EQ(Gaps(), QStringList({pw2 + QStringLiteral("12|-2"), wz, pw1, gone}));

  // With the warehouse's WMS switched off, WZ, which no move refers to, drops out, and PW 1 now
  // comes before PW 2.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_magazyn SET wlaczony = 0"));
  EXPECT_EQ(Gaps(), QStringList({pw1, pw2 + QStringLiteral("12|-2"), gone}));
}

TEST_F(WmsReconcile, TheFixturesLedgerIsBorneOutByTheBook) {
  int32_t first = 0;
  // Receives the id of the first receipt, so the issue below can take milk from batch L1.
  Receive(FMilk, "5", QStringLiteral("L1"), FEnd, 0, &first);
  Receive(FMilk, "4", QStringLiteral("L2"));
  Issue(FMilk, "2", 0, first);
  Receive(FBread, "6");
  Issue(FBread, "6");
  Receive(FBread, "3.5");
  const int32_t a3 = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A3"));
  // AddLedger returns how many moves it wrote, here all 40, spread over A1, A2 and A3.
  EXPECT_EQ(FWmsRows->AddLedger(FAlfa, 0, {FA1, FA2, a3}, 40), 40);
  EXPECT_EQ(MoveCount(), 40);
  // Every stock item the generated ledger leaves behind is positive.
  for (const TWmsStockItem& item : FWms->GetStock(FAlfa, 0, 0, 0)) EXPECT_GT(item.Quantity.Sign(), 0);
  EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());
  EXPECT_EQ(Reconciliation(false),
            QStringList({QStringLiteral("Chleb|-|3.5|3.5|0"), QStringLiteral("Mleko|L1|2026-12-31|3|3|0"),
                         QStringLiteral("Mleko|L2||4|4|0")}));
  // Warehouse FStore has no book stock, so no move is written.
  EXPECT_EQ(FWmsRows->AddLedger(FAlfa, FStore, {FA1}, 10), 0);
}

} // namespace
