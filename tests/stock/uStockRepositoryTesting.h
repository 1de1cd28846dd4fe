#pragma once
// The test database of the goods tables with a repository that opens the document store's routines,
// for the tests of stock figures and of the document store.
#include "uStockTestDatabase.h"

class StockRepositoryTest : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FStore = std::make_unique<TTestProductRepository>(FConnection.get());
    FStore->SetClock([this] { return FNow; });
  }

  void TearDown() override { TProductRepository::RegisterDeliveryCheck({}); }

  // Another connection to the test file, as another workstation opens it.
  std::unique_ptr<TDbConnection> Open() { return OpenTestDatabase(FConnection->Database(), false); }

  static QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + QString::fromUtf8(AMessage); }
  int64_t Count(const QString& ASql) const { return Integer(ASql); }

  std::unique_ptr<TTestProductRepository> FStore;
  QDateTime FNow = QDateTime(QDate(2025, 3, 10), QTime(9, 30));
};
