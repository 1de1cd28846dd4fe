#pragma once
// The user-window tests: the UI in its start state at 100 %, a SQLite user store with "Jan" (password
// "haslo"), the program log in a temporary file and no key file of the protected store.
#include "platform/uWindowsDataProtection.h"
#include "uUiFormTestSupport.h"
#include "uUserTestSupport.h"
#include "users/uUserRepository.h"

#include <QFile>

#include <memory>

// No key file of the protected store before and after each test.
class TProtectedStoreTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    QFile::remove(TProtectedRegistryValue::KeyFilePath());
  }
  void TearDown() override {
    QFile::remove(TProtectedRegistryValue::KeyFilePath());
    TUiFormTest::TearDown();
  }
};

class TUsersWindowsTest : public TProtectedStoreTest {
protected:
  void SetUp() override {
    TProtectedStoreTest::SetUp();
    Db.Migrate(UserModuleName);
    Repo = std::make_unique<TUserRepository>(&Db.Connection);
    Jan = AddUser(QStringLiteral("jan"), QStringLiteral("haslo"));
  }

  TUser AddUser(const QString& ALogin, const QString& APassword, bool AActive = true, bool AMustChange = false) {
    TUser U;
    U.Login = ALogin;
    U.FullName = ALogin.left(1).toUpper() + ALogin.mid(1) + QStringLiteral(" Testowy");
    U.IsActive = AActive;
    U.MustChangePassword = AMustChange;
    U.SetPassword(APassword);
    Repo->Save(U);
    return U;
  }
  QString LogText() const { return Log.Text(); }

  TFastPasswordHashes FastHashes;
  TUserTestLog Log;
  TUserTestDatabase Db;
  std::unique_ptr<TUserRepository> Repo;
  TUser Jan;
};
