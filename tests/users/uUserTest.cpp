/*
 * Checks the user-rights model against a program-wide registry of application functions:
 * registration and lookup, the effective rights of a user, roles applied per company, text
 * helpers, list normalisation and field validation. The fixture empties the registry before and
 * after each test, so one test's registrations never reach another. It registers three offers:
 * standard rights, no rights and every right. Most cases are tables whose names are printed with
 * any failure.
 */
#include "users/uUser.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every permission flag, used as the full offer of MAIL so that send and receive are offered
// there, unlike in PRODUCTS.
const TUserPermissions AllSeven{upView, upAdd, upEdit, upDelete, upPrint, upSend, upReceive};

class UserRights : public ::testing::Test {
protected:
  // The registry is global, so it is cleared first; EMPTY and MAIL give the edge cases of an empty
  // offer and a full offer.
  void SetUp() override {
    ClearAppFunctions();
    RegisterAppFunction(QStringLiteral("PRODUCTS"), QStringLiteral("Towary"), QStringLiteral("Towary i magazyn"),
                        StandardPermissions);
    RegisterAppFunction(QStringLiteral("EMPTY"), QString(), QString(), {});
    RegisterAppFunction(QStringLiteral("MAIL"), QString(), QString(), AllSeven);
  }
  void TearDown() override { ClearAppFunctions(); }
};

// Returns the message of the EArgumentException, or "(none)" when registration succeeded; a
// success stays in the registry, which the count check of the errors test relies on.
QString RegistrationError(const QString& ACode) {
  try {
    RegisterAppFunction(ACode, QString(), QString(), StandardPermissions);
  } catch (const EArgumentException& E) {
    return E.Message();
  }
  return QStringLiteral("(none)");
}

} // namespace

// The code is trimmed and uppercased, a blank caption falls back to the code, and a blank group
// stays empty. View is added to any non-empty offer, so {upAdd} becomes {upView, upAdd}. Three
// functions from SetUp plus STOCK make four.
TEST_F(UserRights, RegistrationNormalisesAndReplacesInPlace) {
  RegisterAppFunction(QStringLiteral(" stock "), QStringLiteral("  "), QStringLiteral(" "), {upAdd});
  TAppFunction F;
  ASSERT_TRUE(FindAppFunction(QStringLiteral("Stock"), F));
  EXPECT_EQ(F.Code, QStringLiteral("STOCK"));
  EXPECT_EQ(F.Caption, QStringLiteral("STOCK"));
  EXPECT_EQ(F.Group, QString());
  EXPECT_EQ(F.Available, (TUserPermissions{upView, upAdd}));
  EXPECT_EQ(AppFunctions().size(), 4);

  // Registering an existing code in other case replaces the entry in place: PRODUCTS stays at
  // index 0, the count stays 4 and the new caption is trimmed.
  RegisterAppFunction(QStringLiteral("products"), QStringLiteral(" Katalog "), QStringLiteral("G"), {upPrint});
  const TAppFunctions All = AppFunctions();
  ASSERT_EQ(All.size(), 4);
  EXPECT_EQ(All.at(0).Code, QStringLiteral("PRODUCTS"));
  EXPECT_EQ(All.at(0).Caption, QStringLiteral("Katalog"));
  EXPECT_EQ(All.at(0).Available, (TUserPermissions{upView, upPrint}));
  EXPECT_EQ(All.at(3).Code, QStringLiteral("STOCK"));

  // A failed lookup resets the output, which still held STOCK. An unregistered code reports
  // StandardPermissions, and lookup trims and ignores case.
  EXPECT_FALSE(FindAppFunction(QStringLiteral("NONE"), F));
  EXPECT_TRUE(F.Code.isEmpty());
  EXPECT_EQ(AppFunctionPermissions(QStringLiteral("NONE")), StandardPermissions);
  EXPECT_TRUE(IsAppFunctionRegistered(QStringLiteral(" mail")));
}

// The length check runs on the uppercased code, hence the uppercase text in the message; exactly
// 50 characters is accepted. Tab and no-break space count as spaces too.
TEST_F(UserRights, RegistrationErrors) {
  const QString Long(51, QLatin1Char('A'));
  EXPECT_EQ(RegistrationError(QStringLiteral("   ")), QStringLiteral("Kod funkcji programu nie może być pusty."));
  EXPECT_EQ(RegistrationError(Long.toLower()),
            QStringLiteral("Kod funkcji programu \"%1\" jest dłuższy niż 50 znaków.").arg(Long));
  EXPECT_EQ(RegistrationError(QString(50, QLatin1Char('A'))), QStringLiteral("(none)"));
  EXPECT_EQ(RegistrationError(QStringLiteral("st ock")), QStringLiteral("Kod funkcji programu \"ST OCK\" nie może zawierać spacji."));
  EXPECT_EQ(RegistrationError(QStringLiteral("A\tB")), QStringLiteral("Kod funkcji programu \"A\tB\" nie może zawierać spacji."));
  EXPECT_EQ(RegistrationError(QString::fromUtf8("A\u00A0B")),
            QString::fromUtf8("Kod funkcji programu \"A\u00A0B\" nie może zawierać spacji."));
  // Three functions from SetUp plus the 50-character code make four.
  EXPECT_EQ(AppFunctions().size(), 4); // only the 50-character code was entered
}

// Inactive users get nothing, even administrators. Administrators get the whole registered offer,
// or StandardPermissions for an unregistered code. For a user, own and role rights are united,
// view is added and the result is cut to the offer. For example, role {upSend} on PRODUCTS gives
// {upView}. An unregistered code is cut like the standard offer, so {upSend, upEdit} gives
// {upView, upEdit}.
TEST_F(UserRights, EffectiveRights) {
  struct TCase {
    const char* Name;
    bool Active;
    bool Admin;
    TUserPermissions Own;
    TUserPermissions Role;
    QString Code;
    TUserPermissions Expected;
  };
  const TUserPermissions View{upView};
  const std::vector<TCase> Cases = {
      {"own edit implies view", true, false, {upEdit}, {}, "PRODUCTS", {upView, upEdit}},
      {"role send not offered", true, false, {}, {upSend}, "PRODUCTS", View},
      {"own and role united", true, false, {upAdd}, {upDelete, upReceive}, "products", {upView, upAdd, upDelete}},
      {"nothing granted", true, false, {}, {}, "PRODUCTS", {}},
      {"inactive user", false, false, {upView, upEdit}, {upAdd}, "PRODUCTS", {}},
      {"inactive administrator", false, true, {}, {}, "PRODUCTS", {}},
      {"administrator, unregistered", true, true, {}, {}, "UNKNOWN", StandardPermissions},
      {"administrator, empty offer", true, true, {upView}, {}, "EMPTY", {}},
      {"administrator, full offer", true, true, {}, {}, "MAIL", AllSeven},
      {"user, empty offer", true, false, {upView, upAdd}, {}, "EMPTY", {}},
      {"user, unregistered", true, false, {upSend, upEdit}, {}, "UNKNOWN", {upView, upEdit}},
      {"user, send offered", true, false, {upSend}, {upReceive}, "MAIL", {upView, upSend, upReceive}},
  };
  for (const TCase& Case : Cases) {
    TUser U;
    U.Login = QStringLiteral("jan");
    U.IsActive = Case.Active;
    U.IsAdmin = Case.Admin;
    // Keys that are padded or lowercase still match, so permission keys are looked up by
    // normalised code.
    U.Permissions = {{QStringLiteral(" Products "), Case.Own}, {QStringLiteral("MAIL"), Case.Own},
                     {QStringLiteral("EMPTY"), Case.Own}, {QStringLiteral("UNKNOWN"), Case.Own}};
    U.RolePermissions = {{QStringLiteral("PRODUCTS"), Case.Role}, {QStringLiteral("mail"), Case.Role}};
    EXPECT_EQ(U.FunctionPermissions(Case.Code), Case.Expected) << Case.Name;
    // HasPermission must agree with FunctionPermissions for each case.
    EXPECT_EQ(U.HasPermission(Case.Code, upView), Case.Expected.Contains(upView)) << Case.Name;
  }
}

// ApplyRoles recomputes rather than accumulates. Firm 0 uses only the global roles 2 and 4; role 4
// is inactive, so its delete is ignored. Firm 10 adds role 3 and its edit. Firm 11 has no firm
// roles and falls back to {upView, upAdd}.
TEST_F(UserRights, RolesAndFirms) {
  TUserRole Sales;
  Sales.Id = 2;
  Sales.Name = QStringLiteral("Sprzedaż");
  Sales.Permissions = {{QStringLiteral("products"), {upAdd}}};
  TUserRole Stock;
  Stock.Id = 3;
  Stock.Name = QStringLiteral("Magazyn");
  Stock.Permissions = {{QStringLiteral("PRODUCTS"), {upEdit}}};
  TUserRole Retired;
  Retired.Id = 4;
  Retired.Name = QStringLiteral("Stara");
  Retired.IsActive = false;
  Retired.Permissions = {{QStringLiteral("PRODUCTS"), {upDelete}}};
  const TUserRoles Roles = {Sales, Stock, Retired};

  TUser U;
  U.RoleIds = {2, 4};
  U.CompanyRoles = {{10, 3}};
  U.ApplyRoles(0, Roles);
  EXPECT_EQ(U.FunctionPermissions(QStringLiteral("PRODUCTS")), (TUserPermissions{upView, upAdd}));
  U.ApplyRoles(10, Roles);
  EXPECT_EQ(U.PermissionsCompanyId, 10);
  EXPECT_EQ(U.FunctionPermissions(QStringLiteral("PRODUCTS")), (TUserPermissions{upView, upAdd, upEdit}));
  U.ApplyRoles(11, Roles);
  EXPECT_EQ(U.FunctionPermissions(QStringLiteral("PRODUCTS")), (TUserPermissions{upView, upAdd}));
  // Names follow the order of the role list, not of the ids given, and an inactive role is marked.
  EXPECT_EQ(RoleListText(Roles, {4, 2}), QStringLiteral("Sprzedaż, Stara (nieaktywna)"));
  // The role name is trimmed and compared without case.
  EXPECT_EQ(IndexOfRoleName(Roles, QStringLiteral("  MAGAZYN ")), 1);

  // Firm 0 is always allowed, an empty firm list allows every firm, and an administrator ignores
  // the list.
  EXPECT_TRUE(U.HasCompanyAccess(0));
  EXPECT_TRUE(U.HasCompanyAccess(5)); // no list: every firm
  U.CompanyIds = {10};
  EXPECT_TRUE(U.HasCompanyAccess(10));
  EXPECT_FALSE(U.HasCompanyAccess(5));
  EXPECT_TRUE(U.HasCompanyAccess(0));
  U.IsAdmin = true;
  EXPECT_TRUE(U.HasCompanyAccess(5));
  const TUserCompanyInfos Firms = {{10, QStringLiteral("Alfa"), QString()}, {11, QStringLiteral("Beta"), QString()}};
  // An empty selection reads as all firms; names follow the order of the firm list.
  EXPECT_EQ(CompanyListText(Firms, {}), QStringLiteral("wszystkie"));
  EXPECT_EQ(CompanyListText(Firms, {11, 10}), QStringLiteral("Alfa, Beta"));
}

// Whitespace runs inside the full name collapse to one space and the login is trimmed and put in
// brackets. A blank name leaves the login alone, and no login leaves the name alone.
TEST(UserModel, TextsAndLists) {
  TUser U;
  U.FullName = QStringLiteral("  Jan \t\n Kowalski ");
  U.Login = QStringLiteral(" jk ");
  EXPECT_EQ(U.DisplayName(), QStringLiteral("Jan Kowalski (jk)"));
  U.FullName = QStringLiteral("   ");
  EXPECT_EQ(U.DisplayName(), QStringLiteral("jk"));
  U.Login.clear();
  U.FullName = QStringLiteral("Anna  Nowak");
  EXPECT_EQ(U.DisplayName(), QStringLiteral("Anna Nowak"));

  // Names come in a fixed order, not in argument order; an empty set gives "brak".
  EXPECT_EQ(PermissionsText({upSend, upView}), QStringLiteral("podgląd, wysyłka"));
  EXPECT_EQ(PermissionsText({}), QStringLiteral("brak"));
  EXPECT_EQ(PermissionDeniedMessage(upDelete),
            QStringLiteral("Brak uprawnienia „Kasowanie” do tej funkcji - nadaje je administrator w oknie użytkownika "
                           "(zakładka „Uprawnienia”) albo w roli."));
  EXPECT_EQ(PermissionColumn(upSend), QStringLiteral("wysylanie"));
  // Ids below 1 and duplicates are dropped and the rest sorted. Pairs of firm 0 are dropped, and
  // the rest are deduplicated and sorted by firm, then role.
  EXPECT_EQ(NormalizeIds({3, 0, 2, 3, -1}), (TUserRoleIds{2, 3}));
  EXPECT_EQ(NormalizeCompanyRoles({{2, 1}, {1, 5}, {0, 3}, {1, 5}, {1, 2}}),
            (TUserCompanyRoles{{1, 2}, {1, 5}, {2, 1}}));

  // Entries with the same normalised code are merged and their rights united, with view added.
  // Blank codes and empty rights are dropped.
  const TFunctionPermissions Merged = NormalizePermissionList(
      {{QStringLiteral(" stock"), {upAdd}}, {QStringLiteral("  "), {upEdit}}, {QStringLiteral("STOCK "), {upPrint}},
       {QStringLiteral("x"), {}}});
  EXPECT_EQ(Merged, (TFunctionPermissions{{QStringLiteral("STOCK"), {upView, upAdd, upPrint}}}));

  // An out-of-range index throws with the valid range and leaves the list unchanged.
  TFunctionPermissions List = Merged;
  try {
    DeletePermissionAt(List, 1);
    ADD_FAILURE();
  } catch (const EArgumentOutOfRangeException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Indeks 1 poza zakresem tablicy uprawnień (0..0)."));
  }
  EXPECT_EQ(List.size(), 1);
}

// Each case starts from a valid user, so the returned field names the first field that fails.
TEST(UserModel, Validation) {
  struct TCase {
    const char* Name;
    std::function<void(TUser&)> Change;
    TUserField Field;
    QString Message;
  };
  // 96 letters plus "@b.pl" make 101 characters. The padded a@b@ case shows the address is trimmed
  // and a second @ at the end is accepted. The 51-character code is reported uppercased.
  const std::vector<TCase> Cases = {
      {"valid", [](TUser&) {}, ufNone, QString()},
      {"login blank", [](TUser& U) { U.Login = QStringLiteral("  "); }, ufLogin, QStringLiteral("Podaj login użytkownika.")},
      {"login 51", [](TUser& U) { U.Login = QString(51, QLatin1Char('a')); }, ufLogin,
       QStringLiteral("Login może mieć najwyżej 50 znaków.")},
      {"login with blank", [](TUser& U) { U.Login = QStringLiteral("jan k"); }, ufLogin,
       QStringLiteral("Login nie może zawierać spacji.")},
      {"no hash", [](TUser& U) { U.PasswordHash = QStringLiteral("secret"); }, ufPassword,
       QStringLiteral("Ustaw hasło użytkownika.")},
      {"full name 101", [](TUser& U) { U.FullName = QString(101, QLatin1Char('a')); }, ufFullName,
       QStringLiteral("Imię i nazwisko może mieć najwyżej 100 znaków.")},
      {"e-mail 101", [](TUser& U) { U.Email = QString(96, QLatin1Char('a')) + QStringLiteral("@b.pl"); }, ufEmail,
       QStringLiteral("Adres e-mail może mieć najwyżej 100 znaków.")},
      {"e-mail starts with @", [](TUser& U) { U.Email = QStringLiteral("@b.pl"); }, ufEmail,
       QStringLiteral("Nieprawidłowy adres e-mail.")},
      {"e-mail ends with @", [](TUser& U) { U.Email = QStringLiteral("a@"); }, ufEmail,
       QStringLiteral("Nieprawidłowy adres e-mail.")},
      {"e-mail without @", [](TUser& U) { U.Email = QStringLiteral("ab.pl"); }, ufEmail,
       QStringLiteral("Nieprawidłowy adres e-mail.")},
      {"e-mail with blank", [](TUser& U) { U.Email = QStringLiteral("a b@c"); }, ufEmail,
       QStringLiteral("Nieprawidłowy adres e-mail.")},
      {"e-mail a@b@ passes", [](TUser& U) { U.Email = QStringLiteral(" a@b@ "); }, ufNone, QString()},
      {"notes 1001", [](TUser& U) { U.Notes = QString(1001, QLatin1Char('n')); }, ufNotes,
       QStringLiteral("Uwagi mogą mieć najwyżej 1000 znaków.")},
      {"code 51", [](TUser& U) { U.Permissions = {{QString(51, QLatin1Char('c')), {upView}}}; }, ufPermissions,
       QStringLiteral("Kod funkcji \"%1\" jest dłuższy niż 50 znaków.").arg(QString(51, QLatin1Char('C')))},
  };
  for (const TCase& Case : Cases) {
    TUser U;
    U.Login = QStringLiteral("jan");
    // A value in the form the validator accepts as a hash; the no-hash case shows that plain text
    // is rejected.
    U.PasswordHash = QStringLiteral("5F9706BFAF87B74CDA08AE7B830DC6D0");
    Case.Change(U);
    const TUserValidationResult Result = ValidateUser(U);
    EXPECT_EQ(Result.Field, Case.Field) << Case.Name;
    EXPECT_EQ(Result.Message, Case.Message) << Case.Name;
  }
  // Passwords are compared with case, and two empty passwords raise no error.
  EXPECT_EQ(ValidatePasswordPair(QStringLiteral("Haslo"), QStringLiteral("haslo")).Field, ufPasswordConfirm);
  EXPECT_EQ(ValidatePasswordPair(QStringLiteral("Haslo"), QStringLiteral("haslo")).Message,
            QStringLiteral("Powtórzone hasło różni się od hasła."));
  EXPECT_FALSE(ValidatePasswordPair(QString(), QString()).HasError());
  TUserRole Role;
  // A role needs a name, and its description may have at most 500 characters.
  EXPECT_EQ(ValidateRole(Role), QStringLiteral("Podaj nazwę roli."));
  Role.Name = QStringLiteral("Kierownik");
  Role.Description = QString(501, QLatin1Char('d'));
  EXPECT_EQ(ValidateRole(Role), QStringLiteral("Opis roli może mieć najwyżej 500 znaków."));
}
