// The three WMS functions in the rights registry and the tests on a user's WMS access.
#include "wms/uWmsAccess.h"

#include <gtest/gtest.h>

namespace {

// Builds a QString from UTF-8 so the Polish captions and codes compare correctly.
QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

class WmsAccess : public ::testing::Test {
protected:
  // The function registry is global; clearing it before registering and again after each test
  // keeps registrations from leaking between tests.
  void SetUp() override {
    ClearAppFunctions();
    RegisterWmsFunctions(WmsFunctionsGroup);
  }
  void TearDown() override { ClearAppFunctions(); }

  // The seven tests in order: add, edit, delete of the structure, of the tasks, then print.
  static QList<bool> Tests(const TWmsAccess& AAccess) {
    return {CanAddWmsSetup(AAccess),  CanEditWmsSetup(AAccess),   CanDeleteWmsSetup(AAccess), CanAddWmsTasks(AAccess),
            CanEditWmsTasks(AAccess), CanDeleteWmsTasks(AAccess), CanPrintWms(AAccess)};
  }
};

// Each function offers the same five rights. Registering the group a second time replaces the
// entries instead of adding three more.
TEST_F(WmsAccess, ThreeFunctionsOfferingTheFiveStandardRights) {
  const TAppFunctions functions = AppFunctions();
  ASSERT_EQ(functions.size(), 3);
  const QStringList codes{U("WMS_SETUP"), U("WMS_TASKS"), U("WMS_TERMINAL")};
  const QStringList captions{U("Magazyn WMS - struktura magazynu, ustawienia, terminale"),
                             U("Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania"),
                             U("Magazyn WMS - praca na terminalu")};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(functions[i].Code, codes[i]);
    EXPECT_EQ(functions[i].Caption, captions[i]);
    EXPECT_EQ(functions[i].Group, U("Magazyn WMS"));
    EXPECT_EQ(functions[i].Available, (TUserPermissions{upView, upAdd, upEdit, upDelete, upPrint}));
  }
  RegisterWmsFunctions(WmsFunctionsGroup);
  EXPECT_EQ(AppFunctions().size(), 3) << "registered again in place";
}

TEST_F(WmsAccess, AdministratorsInactiveUsersPrintAloneAndRoles) {
  TUser admin;
  admin.Login = U("admin");
  admin.IsAdmin = true;
  // An active administrator gets the standard rights on every function and passes all seven tests.
  // The same administrator when inactive passes none and holds no terminal rights.
  const TWmsAccess full = WmsAccessFor(admin);
  EXPECT_EQ(full.UserName, U("admin"));
  EXPECT_EQ(full.Setup, StandardPermissions);
  EXPECT_EQ(full.Terminal, StandardPermissions);
  EXPECT_EQ(Tests(full), QList<bool>(7, true));
  admin.IsActive = false;
  EXPECT_EQ(Tests(WmsAccessFor(admin)), QList<bool>(7, false));
  EXPECT_TRUE(WmsAccessFor(admin).Terminal.IsEmpty());

  TUser clerk;
  clerk.Login = U("jan");
  clerk.FullName = U("Jan Kowalski");
  // Print alone on the tasks function passes only the print test. UserName joins the full name
  // with the login in brackets, while the administrator without a full name shows only the login.
  clerk.Permissions = {TFunctionPermission{WmsTasksFunctionCode, TUserPermissions{upPrint}}};
  const TWmsAccess printer = WmsAccessFor(clerk);
  EXPECT_EQ(printer.UserName, U("Jan Kowalski (jan)"));
  EXPECT_EQ(Tests(printer), QList<bool>({false, false, false, false, false, false, true}));
  clerk.IsActive = false;
  EXPECT_EQ(Tests(WmsAccessFor(clerk)), QList<bool>(7, false));

  // A role's right counts as the user's own; a right the function does not offer is never in the sets.
  TUser picker;
  picker.Login = U("ola");
  picker.RoleIds = {4};
  TUserRole role;
  role.Id = 4;
  role.Name = U("Magazynier");
  role.Permissions = {TFunctionPermission{WmsSetupFunctionCode, TUserPermissions{upEdit, upSend}},
                      TFunctionPermission{WmsTerminalFunctionCode, TUserPermissions{upView}}};
  // After the role is applied, the unoffered upSend right is dropped and the setup set comes out
  // as view plus edit, so only the structure edit test passes.
  picker.ApplyRoles(0, {role});
  const TWmsAccess access = WmsAccessFor(picker);
  EXPECT_EQ(access.Setup, (TUserPermissions{upView, upEdit}));
  EXPECT_EQ(access.Terminal, TUserPermissions{upView});
  EXPECT_TRUE(access.Tasks.IsEmpty());
  EXPECT_EQ(Tests(access), QList<bool>({false, true, false, false, false, false, false}));
}

} // namespace
