#pragma once
// The user administration windows in tests: three registered functions (one offering nothing, one with
// sending), an active administrator "admin" beside "jan", and helpers to read the windows.
#include "ui/uAppGridRoutines.h"
#include "ui/uAppTheme.h"
#include "users/uUser.h"
#include "uUsersWindowsTestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

class TUserAdminTest : public TUsersWindowsTest {
protected:
  void SetUp() override {
    TUsersWindowsTest::SetUp();
    ClearAppFunctions();
    RegisterAppFunction(QStringLiteral("TOWARY"), QStringLiteral("Towary"), QStringLiteral("Kartoteki"),
                        StandardPermissions);
    RegisterAppFunction(QStringLiteral("WYSYLKA"), QStringLiteral("Wysyłka dokumentów"), QStringLiteral("Magazyn"),
                        StandardPermissions | TUserPermissions{upSend});
    RegisterAppFunction(QStringLiteral("PUSTA"), QStringLiteral("Funkcja pusta"), QStringLiteral("Inne"), {});
    Admin = AddAdmin(QStringLiteral("admin"));
  }
  void TearDown() override {
    ClearAppFunctions();
    TUsersWindowsTest::TearDown();
  }
  TUser AddAdmin(const QString& ALogin) {
    TUser U;
    U.Login = ALogin;
    U.FullName = QStringLiteral("Adam Administrator");
    U.IsAdmin = true;
    U.SetPassword(QStringLiteral("tajne"));
    Repo->Save(U);
    return U;
  }
  TUserRole AddRole(const QString& AName, bool AActive, const TFunctionPermissions& ARights) {
    TUserRole R;
    R.Name = AName;
    R.IsActive = AActive;
    R.Permissions = ARights;
    Repo->SaveRole(R);
    return R;
  }
  TUser Stored(int32_t AId) {
    TUser U;
    EXPECT_TRUE(Repo->FindById(AId, U));
    return U;
  }
  static QColor TextColour(const QLabel* ALabel) { return ALabel->palette().color(QPalette::WindowText); }
  static QString Cell(const TAppGridView* AView, int ARow, int AColumn) {
    return GridValue(AView, ARow, AColumn).toString();
  }
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // With VARENTA_USERS_PNG set to a folder, a window is drawn there in light and dark mode, at its own
  // size and at 1100 x 700 and 800 x 480.
  static void Look(QWidget& AForm, const QString& AName) {
    const QString folder = qEnvironmentVariable("VARENTA_USERS_PNG");
    if (folder.isEmpty()) return;
    AForm.show();
    const QSize own = AForm.size();
    for (bool dark : {false, true}) {
      TAppTheme::SetMode(dark ? tmDark : tmLight, false);
      const QString mode = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
      for (const QSize& size : {own, QSize(1100, 700), QSize(800, 480)}) {
        AForm.resize(size);
        Settle();
        AForm.grab().save(folder + QLatin1Char('/') + AName + mode + QStringLiteral("-%1x%2.png").arg(size.width()).arg(size.height()));
      }
      AForm.resize(own);
    }
    TAppTheme::SetMode(tmLight, false);
  }

  TUser Admin;
};
