// Two workstations saving a new document (or order) of one kind at the same moment: both are saved,
// with consecutive numbers.
#include "uStockTestDatabase.h"

#include "stock/uStockOrderRepository.h"

#include <barrier>
#include <thread>

namespace {

constexpr int Rounds = 50;

class ConcurrentNumbers : public TStockDatabaseTest {
protected:
  // Runs ASave(repository, round) on two threads with their own connections, both released at once in
  // every round; what each raised per round ("(none)" when nothing).
  void RaceRounds(const std::function<void(TProductRepository&, int)>& ASave, QString (&AErrors)[2][Rounds]) {
    std::barrier Start(2);
    std::thread Workers[2];
    for (int w = 0; w < 2; ++w)
      Workers[w] = std::thread([&, w] {
        auto Connection = OpenTestDatabase(FConnection->Database(), false);
        TProductRepository Repository(Connection.get());
        for (int Round = 0; Round < Rounds; ++Round) {
          Start.arrive_and_wait();
          AErrors[w][Round] = ErrorOf([&] { ASave(Repository, Round); });
        }
      });
    for (std::thread& Worker : Workers) Worker.join();
  }

  static int Year(int ARound) { return 2001 + ARound; }

  // The sequences of the year's rows of a table, ascending, joined by ",".
  QString Numbers(const QString& ATable, int AYear) const {
    TDbQuery Query(*FConnection, QStringLiteral("SELECT numer_kolejny FROM ") + ATable +
                                     QStringLiteral(" WHERE rok = :rok ORDER BY numer_kolejny"));
    Query.SetParam(QStringLiteral("rok"), AYear);
    QStringList Result;
    for (Query.Open(); !Query.Eof(); Query.Next()) Result << QString::number(Query.FieldInteger(0));
    return Result.join(u',');
  }
};

} // namespace

TEST_F(ConcurrentNumbers, TwoNewReceiptsAtOnceAreBothSavedWithConsecutiveNumbers) {
  QString Errors[2][Rounds];
  RaceRounds(
      [&](TProductRepository& ARepository, int ARound) {
        TStockDocument D = InitStockDocument(FAlfa, sdkReceipt, QDate(Year(ARound), 3, 10));
        ARepository.SaveDocument(D, QStringLiteral("Anna"));
      },
      Errors);
  for (int Round = 0; Round < Rounds; ++Round) {
    EXPECT_EQ(Errors[0][Round], "(none)") << "round " << Round;
    EXPECT_EQ(Errors[1][Round], "(none)") << "round " << Round;
    EXPECT_EQ(Numbers(QStringLiteral("magazyn_dokument"), Year(Round)), "1,2") << "round " << Round;
  }
}

TEST_F(ConcurrentNumbers, TwoNewOrdersAtOnceAreBothSavedWithConsecutiveNumbers) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  QString Errors[2][Rounds];
  RaceRounds(
      [&](TProductRepository& ARepository, int ARound) {
        TStockOrderRepository Orders(&ARepository);
        TStockOrder O = InitStockOrder(FAlfa, sokCustomer, QDate(Year(ARound), 3, 10));
        O.Party = TStockParty::Make(7, QStringLiteral("Kontrahent"), QString());
        O.Lines = {InitStockOrderLine(Item, C("1"), C("2.5"), QString(), Currency())};
        Orders.SaveOrder(O, QStringLiteral("Anna"));
      },
      Errors);
  for (int Round = 0; Round < Rounds; ++Round) {
    EXPECT_EQ(Errors[0][Round], "(none)") << "round " << Round;
    EXPECT_EQ(Errors[1][Round], "(none)") << "round " << Round;
    EXPECT_EQ(Numbers(QStringLiteral("zamowienie"), Year(Round)), "1,2") << "round " << Round;
  }
}
