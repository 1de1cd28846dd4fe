/*
 * Sets up the WMS test database with the "WmsKody" migrations, a TWmsCodeRepository subclass that
 * exposes protected routines, and a clock each test controls through FNow. It also provides
 * helpers to build, save and order code schemes.
 */
#pragma once
// The WMS test database with module "WmsKody" and the code repository, its protected routines open to
// the tests, on a clock the test sets.
#include "uWmsTestDatabase.h"
#include "wms/uWmsCodeRepository.h"
#include "wms/uWmsCodeSchema.h"

#include <ostream>

// GoogleTest uses this overload to print a QString in quotes in failure messages.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

class TTestWmsCodeRepository : public TWmsCodeRepository {
public:
  using TWmsCodeRepository::InTransaction;
  using TWmsCodeRepository::NewQuery;
  using TWmsCodeRepository::ReadParty;
  using TWmsCodeRepository::SetPartyParams;
  using TWmsCodeRepository::TWmsCodeRepository;
};

// Registers the base WMS test modules first, then adds the code migrations.
inline void RegisterWmsCodeTestMigrationModules() {
  RegisterWmsTestMigrationModules();
  TMigrationModuleRoutines routines;
  routines.WmsKody = RegisterWmsCodeMigrations;
  RegisterAllMigrationModules(routines);
}

class TWmsCodeDatabaseTest : public TWmsDatabaseTest {
protected:
  static void SetUpTestSuite() { RegisterWmsCodeTestMigrationModules(); }

  void SetUp() override {
    TWmsDatabaseTest::SetUp();
    // The lambda reads FNow on each call, so a test can move time after setup.
    FWms->SetClock([this] { return FNow; });
    FCodes = std::make_unique<TTestWmsCodeRepository>(FWms.get());
    FCodes->CreateSchema();
  }

  static QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
  TWmsCodeScheme NewScheme(TWmsCodeSchemeKind AKind, const char* AName, int32_t ACompanyId = 0) const {
    TWmsCodeScheme scheme;
    // A company id of 0 means FAlfa.
    InitWmsCodeScheme(scheme, ACompanyId ? ACompanyId : FAlfa, AKind);
    scheme.Name = U(AName);
    return scheme;
  }
  TWmsCodeScheme Saved(TWmsCodeScheme AScheme, const char* AUser = "Jan") {
    FCodes->SaveScheme(AScheme, U(AUser));
    return AScheme;
  }
  // "name:position" of the firm's schemes in their order.
  QStringList Order(int32_t ACompanyId = 0) const {
    QStringList order;
    for (const TWmsCodeScheme& scheme : FCodes->GetSchemes(ACompanyId ? ACompanyId : FAlfa, true))
      order << scheme.Name + u':' + QString::number(scheme.Position);
    return order;
  }

  std::unique_ptr<TTestWmsCodeRepository> FCodes;
  QDateTime FNow{QDate(2026, 3, 4), QTime(10, 30)};
};
