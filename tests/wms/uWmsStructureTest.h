#pragma once
// The WMS test database with the WMS rows fixture, a fixed clock and a second warehouse of firm Alfa.
#include "uWmsTestDatabase.h"

#include "tests/support/uTestWmsFixture.h"

class TWmsStructureTest : public TWmsDatabaseTest {
protected:
  void SetUp() override {
    TWmsDatabaseTest::SetUp();
    FWmsRows = std::make_unique<TTestWmsFixture>(*FConnection);
    FWms->SetClock([this] { return FNow; });
    FStore = FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  }

  static QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

  std::unique_ptr<TTestWmsFixture> FWmsRows;
  int32_t FStore = 0;
  QDateTime FNow{QDate(2026, 3, 4), QTime(10, 30)};
};
