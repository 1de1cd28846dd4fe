/*
 * Picks the driver that Connect opens. A factory installed for the whole process, kept behind a
 * mutex, is asked first and may answer nullptr. In that case the SQLite or the ODBC back end is
 * built according to the kind.
 */
#include "platform/uDbDriver.h"

#include <mutex>

namespace {

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}

TDbDriverFactory& InstalledFactory() {
  static TDbDriverFactory factory;
  return factory;
}

} // namespace

TDbDriverFactory SetDbDriverFactoryForTests(TDbDriverFactory AFactory) {
  std::lock_guard<std::mutex> guard(FactoryLock());
  // Moving the factory out hands it to the caller, so TDbDriverFactoryOverride can put it back
  // later.
  TDbDriverFactory previous = std::move(InstalledFactory());
  InstalledFactory() = std::move(AFactory);
  return previous;
}

std::unique_ptr<TDbDriverConnection> NewDbDriver(TDbDriverKind AKind, const TDbConnectSettings& ASettings) {
  TDbDriverFactory factory;
  {
    std::lock_guard<std::mutex> guard(FactoryLock());
    factory = InstalledFactory();
  }
  if (factory) // called outside the lock: a factory may connect, or install another
    if (auto driver = factory(ASettings))
      return driver;
  // dkAuto is not resolved here; every kind other than dkSQLite gets ODBC.
  return AKind == dkSQLite ? NewSQLiteDriver() : NewOdbcDriver();
}
