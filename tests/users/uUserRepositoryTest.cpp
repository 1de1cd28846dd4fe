/*
 * Tests TUserRepository's management of users and roles on a migrated test database with the clock
 * pinned to Now. It covers every refusal message, the rule that one active administrator must
 * remain, cascade deletes, saving and loading a whole user with global and per-firm roles, lists
 * and lookups, token revocation, role holders, the registry of usage checks, the default
 * administrator taken from an environment variable, and a migration that fails partway. Usage
 * checks are registered through static calls on TUserRepository, so TearDown removes the one a
 * test may leave behind. Refusal turns an expected EUserError into its message, so one table of
 * cases can compare them all.
 */
#include "users/uUserRepository.h"

#include "tests/support/uTestEnvironment.h"
#include "uUserTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class UserRepository : public ::testing::Test {
protected:
  void SetUp() override {
    Db.Migrate(UserModuleName);
    Repo = std::make_unique<TUserRepository>(&Db.Connection);
    Repo->SetClock([this] { return Now; });
  }
  // Names are matched ignoring case, so this also removes "wms-TERMINALE". The other names a test
  // registers are unregistered by that test itself.
  void TearDown() override { TUserRepository::UnregisterUsageCheck(QStringLiteral("WMS-terminale")); }

  // Takes the user by value and returns the copy, with the Id and time stamps that Save filled in.
  TUser Saved(TUser AUser) {
    Repo->Save(AUser);
    return AUser;
  }
  // Login and full name are stored exactly as given, so tests can check how Save trims them; every
  // user gets the same password.
  static TUser NewUser(const QString& ALogin, const QString& AFullName = QString(), bool AAdmin = false) {
    TUser U;
    U.Login = ALogin;
    U.FullName = AFullName;
    U.IsAdmin = AAdmin;
    U.SetPassword(QStringLiteral("tajne"));
    return U;
  }
  // Rights are set only when a function code is given; without one the role has no rights.
  TUserRole SavedRole(const QString& AName, const QString& ACode = QString(), TUserPermissions ARights = {}) {
    TUserRole R;
    R.Name = AName;
    if (!ACode.isEmpty())
      SetPermissions(R.Permissions, ACode, ARights);
    Repo->SaveRole(R);
    return R;
  }
  // The message of the EUserError the action raises; "(none)" when it raises nothing.
  static QString Refusal(const std::function<void()>& AAction) {
    try {
      AAction();
    } catch (const EUserError& E) {
      return E.Message();
    }
    return QStringLiteral("(none)");
  }
  // Inserts one row into each token table under the same selector, so each call adds 2 to Tokens.
  // The validity date lies far ahead.
  void AddToken(int32_t AUserId, const QString& ASelector) {
    for (const char* Table : {"uzytkownik_zapamietanie", "uzytkownik_totp_zaufane"})
      Db.Connection.ExecSQL(QStringLiteral("INSERT INTO %1 (id_uzytkownik, selektor, skrot_klucza, wazny_do) VALUES (%2, '%3', 'k', '2099-01-01')")
                                .arg(QLatin1String(Table))
                                .arg(AUserId)
                                .arg(ASelector));
  }
  // Sums the user's rows in both token tables, remember-me and two-factor trust.
  int64_t Tokens(int32_t AUserId) {
    return Db.Number(QStringLiteral("SELECT (SELECT COUNT(*) FROM uzytkownik_zapamietanie WHERE id_uzytkownik = %1) + "
                                    "(SELECT COUNT(*) FROM uzytkownik_totp_zaufane WHERE id_uzytkownik = %1)")
                         .arg(AUserId));
  }

  TFastPasswordHashes FastHashes;
  TUserTestDatabase Db;
  std::unique_ptr<TUserRepository> Repo;
  // The 250 ms part lets equality checks on CreatedAt show that milliseconds survive storage.
  QDateTime Now = QDateTime(QDate(2026, 2, 9), QTime(8, 30, 15, 250));
};

} // namespace

// Sets up an administrator, Jan (reported as in use by a registered check) and Ewa, who holds the
// role only in firm 5. Each case must raise exactly its message, and afterwards the three users
// and the administrator's flags are unchanged.
TEST_F(UserRepository, EveryRefusalMessage) {
  const TUser Admin = Saved(NewUser(QStringLiteral("admin"), QStringLiteral("Anna Nowak"), true));
  const TUser Jan = Saved(NewUser(QStringLiteral("jan"), QStringLiteral("Jan Kowalski")));
  const TUserRole Store = SavedRole(QStringLiteral("Magazyn główny"));
  TUser FirmHolder = NewUser(QStringLiteral("ewa"), QStringLiteral("Ewa Lis"));
  // Each pair is {firm, role}, so Ewa holds the role only in firm 5.
  FirmHolder.CompanyRoles = {{5, Store.Id}};
  Repo->Save(FirmHolder);
  // The check reports usage for Jan's id only; the empty text it returns for others means the user
  // is not in use.
  TUserRepository::RegisterUsageCheck(QStringLiteral("WMS-terminale"), [&](TDbConnection&, int32_t AId) {
    return AId == Jan.Id ? QStringLiteral("jest operatorem terminali WMS (PIN, sesje)") : QString();
  });

  struct TCase {
    const char* What;
    std::function<void()> Action;
    const char* Message;
  };
  // Logins are compared trimmed and ignoring case, and the message shows the trimmed form "JAN".
  // Role names also collapse inner blanks, so " MAGAZYN   Główny " clashes as "MAGAZYN Główny". A
  // non-zero id with no row is refused instead of inserted.
  const TCase Cases[] = {
      {"validation", [&] { Saved(NewUser(QStringLiteral("  "))); }, "Podaj login użytkownika."},
      {"login of another user, other case and blanks", [&] { Saved(NewUser(QStringLiteral(" JAN "))); },
       "Login \"JAN\" ma już inny użytkownik."},
      {"the only active administrator made inactive", [&] { TUser U = Admin; U.IsActive = false; Repo->Save(U); },
       "To jedyny aktywny administrator - nie można go wyłączyć ani odebrać mu uprawnień administratora."},
      {"the only active administrator made a plain user", [&] { TUser U = Admin; U.IsAdmin = false; Repo->Save(U); },
       "To jedyny aktywny administrator - nie można go wyłączyć ani odebrać mu uprawnień administratora."},
      {"a deleted role", [&] { TUser U = Jan; U.RoleIds = {77}; Repo->Save(U); },
       "Rola o identyfikatorze 77 nie istnieje - mogła zostać usunięta."},
      {"a deleted role in a firm", [&] { TUser U = Jan; U.CompanyRoles = {{3, 78}}; Repo->Save(U); },
       "Rola o identyfikatorze 78 nie istnieje - mogła zostać usunięta."},
      {"a user deleted meanwhile", [&] { TUser U = NewUser(QStringLiteral("piotr")); U.Id = 40; Repo->Save(U); },
       "Użytkownik o identyfikatorze 40 nie istnieje - mógł zostać usunięty."},
      {"deleting the only active administrator", [&] { Repo->Delete(Admin.Id); },
       "Nie można usunąć jedynego aktywnego administratora."},
      {"deleting a user still in use", [&] { Repo->Delete(Jan.Id); },
       "Nie można usunąć użytkownika Jan Kowalski (jan): jest operatorem terminali WMS (PIN, sesje). Oznacz konto jako nieaktywne."},
      {"window scale of nobody", [&] { Repo->SetWindowScale(41, 125); }, "Użytkownik o identyfikatorze 41 nie istnieje."},
      {"role validation", [&] { TUserRole R; R.Name = QStringLiteral("   "); Repo->SaveRole(R); }, "Podaj nazwę roli."},
      {"role name in other case and inner blanks", [&] { SavedRole(QStringLiteral(" MAGAZYN   Główny ")); },
       "Rola \"MAGAZYN Główny\" już istnieje."},
      {"a role deleted meanwhile", [&] { TUserRole R; R.Id = 9; R.Name = QStringLiteral("Nowa"); Repo->SaveRole(R); },
       "Rola o identyfikatorze 9 nie istnieje - mogła zostać usunięta."},
      {"deleting a role held in one firm", [&] { Repo->DeleteRole(Store.Id); },
       "Rolę \"Magazyn główny\" mają użytkownicy: Ewa Lis (ewa). Odbierz ją użytkownikom albo oznacz rolę jako nieaktywną."},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(Refusal(C.Action), QString::fromUtf8(C.Message)) << C.What;
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik")), 3) << "nothing written by a refusal";
  // The || operator concatenates the two flags, so "11" means still active and still an
  // administrator.
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT aktywny || administrator FROM uzytkownik WHERE login = 'admin'")), "11");

  // A null connection is refused in the constructor with this message; reaching ADD_FAILURE means
  // nothing was raised.
  try {
    TUserRepository Missing(nullptr);
    ADD_FAILURE();
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), QString::fromUtf8("Repozytorium użytkowników wymaga połączenia z bazą danych."));
  }
}

// Demoting First is allowed while Second is another active administrator, after which Second can
// no longer be deleted. Deleting First removes his token and settings rows, and deleting id 999
// does nothing.
TEST_F(UserRepository, SecondAdministratorLetsTheFirstGoAndDeletesCascade) {
  TUser First = Saved(NewUser(QStringLiteral("admin"), QString(), true));
  TUser Second = Saved(NewUser(QStringLiteral("szef"), QString(), true));
  First.IsAdmin = false;
  Repo->Save(First);
  EXPECT_FALSE(First.IsAdmin);
  // a deactivated administrator does not count: the second is now the only active one
  EXPECT_EQ(Refusal([&] { Repo->Delete(Second.Id); }), QString::fromUtf8("Nie można usunąć jedynego aktywnego administratora."));

  AddToken(First.Id, QStringLiteral("s1"));
  // A settings row, so the test can see that deleting the user removes it too.
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik_ustawienie (id_uzytkownik, klucz) VALUES (%1, 'k')").arg(First.Id));
  Repo->Delete(First.Id);
  TUser Gone;
  // FindById returns false for a missing id and clears the output user.
  EXPECT_FALSE(Repo->FindById(First.Id, Gone));
  EXPECT_EQ(Gone.Login, QString());
  EXPECT_EQ(Tokens(First.Id), 0);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_ustawienie")), 0);
  Repo->Delete(999); // nobody: nothing happens
  EXPECT_EQ(Repo->UserCount(), 1);
}

// Saves a user with a repeated global role id, firms in order 7, 3, a role in firm 7 and his own
// TOWARY print right under a lower-case code. Loading shows the login and full name trimmed with
// inner blanks collapsed, the duplicate role dropped, firms sorted as 3, 7, and the right stored
// under TOWARY with view added.
TEST_F(UserRepository, SaveAndLoadTheWholeUser) {
  // Registered app functions outlive a test, so they are cleared at both ends of it.
  ClearAppFunctions();
  RegisterAppFunction(QStringLiteral("TOWARY"), QStringLiteral("Towary"), QString(), StandardPermissions);
  RegisterAppFunction(QStringLiteral("FAKTURY"), QStringLiteral("Faktury"), QString(), StandardPermissions);
  const TUserRole Global = SavedRole(QStringLiteral("Sprzedaż"), QStringLiteral("FAKTURY"), {upView, upAdd});
  const TUserRole InFirm = SavedRole(QStringLiteral("Magazyn"), QStringLiteral("TOWARY"), {upView, upEdit});
  TUser U = NewUser(QStringLiteral(" marek "), QStringLiteral("  Marek   Zając "));
  U.Email = QString();
  U.Notes = QStringLiteral("uwagi");
  U.WindowScale = 125;
  SetPermissions(U.Permissions, QStringLiteral("towary"), {upPrint});
  U.RoleIds = {Global.Id, Global.Id};
  U.CompanyIds = {7, 3};
  U.CompanyRoles = {{7, InFirm.Id}};
  Repo->Save(U);
  EXPECT_EQ(U.Id, 1) << "the first id of an empty table";
  EXPECT_EQ(U.Login, QStringLiteral("marek"));
  EXPECT_EQ(U.CreatedAt, Now);
  EXPECT_EQ(U.ModifiedAt, Now);

  TUser L;
  ASSERT_TRUE(Repo->FindById(U.Id, L));
  EXPECT_EQ(L.FullName, QString::fromUtf8("Marek Zając"));
  EXPECT_EQ(L.Email, QString());
  EXPECT_EQ(L.WindowScale, 125);
  EXPECT_EQ(L.CreatedAt, Now);
  EXPECT_FALSE(L.LastLoginAt.isValid());
  EXPECT_EQ(L.Permissions, TFunctionPermissions({{QStringLiteral("TOWARY"), {upView, upPrint}}}));
  EXPECT_EQ(L.RoleIds, TUserRoleIds({Global.Id}));
  EXPECT_EQ(L.CompanyIds, TUserRoleIds({3, 7}));
  EXPECT_EQ(L.CompanyRoles, TUserCompanyRoles({{7, InFirm.Id}}));
  EXPECT_EQ(L.PermissionsCompanyId, 0);
  EXPECT_TRUE(L.HasPermission(QStringLiteral("FAKTURY"), upAdd));
  EXPECT_FALSE(L.HasPermission(QStringLiteral("TOWARY"), upEdit)) << "the firm role counts only in its firm";
  // texts are written as they are: an empty e-mail is "", the dates NULL
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT (email IS NULL) || (email = '') || (data_ostatniego_logowania IS NULL) FROM uzytkownik")), "011");

  // ApplyCompany(L, 7) adds the rights of roles held in firm 7; ApplyCompany(L, 0) removes them
  // again.
  Repo->ApplyCompany(L, 7);
  EXPECT_TRUE(L.HasPermission(QStringLiteral("TOWARY"), upEdit));
  EXPECT_EQ(L.PermissionsCompanyId, 7);
  Repo->ApplyCompany(L, 0);
  EXPECT_FALSE(L.HasPermission(QStringLiteral("TOWARY"), upEdit));

  // a later save keeps the creation time and a rights row without any right is not stored
  Now = Now.addSecs(60);
  L.Notes = QString();
  L.Permissions = {{QStringLiteral("FAKTURY"), {}}};
  Repo->Save(L);
  TUser Again;
  ASSERT_TRUE(Repo->FindByLogin(QStringLiteral("MAREK"), Again));
  EXPECT_EQ(Again.CreatedAt, U.CreatedAt);
  EXPECT_EQ(Again.ModifiedAt, Now);
  EXPECT_TRUE(Again.Permissions.isEmpty());
  ClearAppFunctions();
}

// GetUsers(false) includes the inactive bogdan and orders logins ignoring case, with "ćma" between
// "celina" and "Dorota". GetUsers(true) leaves him out, and his id 5 is the highest id plus one.
TEST_F(UserRepository, ListsLookupsAndIds) {
  for (const char* Login : {"celina", "Dorota", "ćma", "adam"})
    Saved(NewUser(QString::fromUtf8(Login)));
  TUser Off = Saved(NewUser(QStringLiteral("bogdan")));
  Off.IsActive = false;
  Repo->Save(Off);
  QStringList Logins;
  for (const TUser& U : Repo->GetUsers(false))
    Logins << U.Login;
  EXPECT_EQ(Logins, QStringList({"adam", "bogdan", "celina", QString::fromUtf8("ćma"), "Dorota"}));
  EXPECT_EQ(Repo->GetUsers(true).size(), 4);
  EXPECT_EQ(Off.Id, 5) << "highest id + 1";
  EXPECT_EQ(Repo->UserCount(), 5);

  TUser Found;
  EXPECT_TRUE(Repo->FindByLogin(QStringLiteral("  DOROTA "), Found));
  EXPECT_EQ(Found.Login, QStringLiteral("Dorota"));
  EXPECT_FALSE(Repo->FindByLogin(QStringLiteral("nikt"), Found));
  EXPECT_EQ(Found.Id, 0);
  // LoginExists skips the id passed as the second argument: ADAM exists for id 0 but not when
  // adam's own id 4 is excluded.
  EXPECT_TRUE(Repo->LoginExists(QStringLiteral("ADAM"), 0));
  EXPECT_FALSE(Repo->LoginExists(QStringLiteral("ADAM"), 4));
  // SQLite's own UNIQUE is case-sensitive: the repository is what keeps "Adam" out
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik (id, login, skrot_hasla) VALUES (90, 'ADAMX', 'x')"));
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik (id, login, skrot_hasla) VALUES (91, 'adamx', 'x')"));
  EXPECT_EQ(Refusal([&] { Saved(NewUser(QStringLiteral("Adam"))); }), QStringLiteral("Login \"Adam\" ma już inny użytkownik."));

  // 110 is not one of the allowed scales, so the stored value stays 0; 150 is kept.
  Repo->SetWindowScale(Off.Id, 110);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT skala_okien FROM uzytkownik WHERE id = 5")), 0);
  Repo->SetWindowScale(Off.Id, 150);
  Repo->FindById(Off.Id, Found);
  EXPECT_EQ(Found.WindowScale, 150);
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET skala_okien = 175 WHERE id = 5"));
  Repo->FindById(Off.Id, Found);
  EXPECT_EQ(Found.WindowScale, 0) << "a stored scale outside 100/125/150 reads as none";
}

// Saving other changes, even granting administrator rights, keeps the tokens. A new password or
// deactivation removes both kinds of token for that user.
TEST_F(UserRepository, RemembersAreRevokedByPasswordOrDeactivation) {
  const TUser Admin = Saved(NewUser(QStringLiteral("admin"), QString(), true));
  TUser U = Saved(NewUser(QStringLiteral("jan")));
  AddToken(U.Id, QStringLiteral("a"));
  U.Notes = QStringLiteral("inne zmiany");
  U.IsAdmin = true;
  Repo->Save(U);
  EXPECT_EQ(Tokens(U.Id), 2) << "other changes keep them";
  U.SetPassword(QStringLiteral("nowe"));
  Repo->Save(U);
  EXPECT_EQ(Tokens(U.Id), 0);
  AddToken(U.Id, QStringLiteral("b"));
  U.IsActive = false;
  Repo->Save(U);
  EXPECT_EQ(Tokens(U.Id), 0);
  EXPECT_EQ(Tokens(Admin.Id), 0);

  // the revocation shares the save's transaction: a refused delete leaves the user as he was
  U.IsActive = true;
  Repo->Save(U);
  AddToken(U.Id, QStringLiteral("c"));
  // The trigger aborts the token delete, so Save throws EDatabaseError. Neither the new hash nor
  // the new full name is stored, and both "c" token rows remain.
  Db.Connection.ExecSQL(QStringLiteral("CREATE TRIGGER nie_usuwaj BEFORE DELETE ON uzytkownik_totp_zaufane BEGIN SELECT RAISE(ABORT, 'zablokowane'); END"));
  TUser Changed = U;
  Changed.SetPassword(QStringLiteral("jeszcze inne"));
  Changed.FullName = QStringLiteral("Zmieniony");
  EXPECT_THROW(Repo->Save(Changed), EDatabaseError);
  TUser Stored;
  Repo->FindById(U.Id, Stored);
  EXPECT_EQ(Stored.PasswordHash, U.PasswordHash);
  EXPECT_EQ(Stored.FullName, QString());
  EXPECT_EQ(Tokens(U.Id), 2);
}

// The role name is trimmed and the first role gets id 1. Names list ignoring case, with
// "Ćwiczenia" between "biuro" and "Kasa". The role's right under "kasa" is stored as KASA with
// view added.
TEST_F(UserRepository, RolesTheirRightsAndHolders) {
  TUserRole R = SavedRole(QStringLiteral("  Kasa  "), QStringLiteral("kasa"), {upAdd});
  EXPECT_EQ(R.Id, 1);
  EXPECT_EQ(R.Name, QStringLiteral("Kasa"));
  EXPECT_EQ(R.CreatedAt, Now);
  SavedRole(QStringLiteral("biuro"));
  SavedRole(QString::fromUtf8("Ćwiczenia"));
  QStringList Names;
  for (const TUserRole& Role : Repo->GetRoles(false))
    Names << Role.Name;
  EXPECT_EQ(Names, QStringList({"biuro", QString::fromUtf8("Ćwiczenia"), "Kasa"}));

  TUserRole L;
  ASSERT_TRUE(Repo->FindRole(R.Id, L));
  EXPECT_EQ(L.Permissions, TFunctionPermissions({{QStringLiteral("KASA"), {upView, upAdd}}}));
  Now = Now.addDays(1);
  L.IsActive = false;
  L.Name = QStringLiteral("kasa"); // its own name in another case is no clash
  Repo->SaveRole(L);
  EXPECT_EQ(L.CreatedAt, R.CreatedAt);
  EXPECT_EQ(L.ModifiedAt, Now);
  // Only the two roles still active are listed.
  EXPECT_EQ(Repo->GetRoles(true).size(), 2);

  TUser A = NewUser(QStringLiteral("zenon"), QStringLiteral("Zenon Bąk"));
  A.RoleIds = {R.Id};
  Repo->Save(A);
  TUser B = NewUser(QStringLiteral("adam"));
  B.CompanyRoles = {{2, R.Id}, {4, R.Id}};
  Repo->Save(B);
  EXPECT_FALSE(A.HasPermission(QStringLiteral("KASA"), upView)) << "an inactive role grants nothing";
  // Holders of the role as a global role and as a firm role are both listed; B holds it in two
  // firms but appears once. A name is shown as "full name (login)", or as the bare login when the
  // full name is empty.
  EXPECT_EQ(Repo->RoleUserNames(R.Id), QString::fromUtf8("adam, Zenon Bąk (zenon)"));
  // Role id 2, "biuro", has no holders, so the text is empty.
  EXPECT_EQ(Repo->RoleUserNames(2), QString());

  A.RoleIds.clear();
  Repo->Save(A);
  B.CompanyRoles.clear();
  Repo->Save(B);
  // Once no user holds the role, DeleteRole removes it and its rows in rola_uprawnienie; a second
  // delete does nothing.
  Repo->DeleteRole(R.Id);
  EXPECT_FALSE(Repo->FindRole(R.Id, L));
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM rola_uprawnienie")), 0);
  Repo->DeleteRole(R.Id); // gone: nothing happens
}

// Checks run in registration order; non-empty texts are joined by "; " and empty ones skipped, and
// each check gets the repository's connection. Registering a name that differs only in case
// replaces the check in its place. Unregistering matches case-insensitively and ignores unknown
// names.
TEST_F(UserRepository, UsageChecksRunInOrderAndReplaceByName) {
  const TUser U = Saved(NewUser(QStringLiteral("jan")));
  TUserRepository::RegisterUsageCheck(QStringLiteral("WMS-terminale"), [](TDbConnection&, int32_t) { return QStringLiteral("pierwszy"); });
  TUserRepository::RegisterUsageCheck(QStringLiteral("Dokumenty"), [](TDbConnection&, int32_t) { return QString(); });
  TUserRepository::RegisterUsageCheck(QStringLiteral("Zadania"), [](TDbConnection& AConnection, int32_t AId) {
    return QStringLiteral("%1 w %2").arg(AId).arg(IsSQLiteConnection(AConnection) ? "SQLite" : "?");
  });
  EXPECT_EQ(Repo->UsageDescription(U.Id), QStringLiteral("pierwszy; 1 w SQLite"));
  TUserRepository::RegisterUsageCheck(QStringLiteral("wms-TERMINALE"), [](TDbConnection&, int32_t) { return QStringLiteral("drugi"); });
  EXPECT_EQ(Repo->UsageDescription(U.Id), QStringLiteral("drugi; 1 w SQLite")) << "replaced in its place";
  EXPECT_EQ(TUserRepository::UsageChecks().size(), 3);
  TUserRepository::UnregisterUsageCheck(QStringLiteral("zadania"));
  TUserRepository::UnregisterUsageCheck(QStringLiteral("Dokumenty"));
  TUserRepository::UnregisterUsageCheck(QStringLiteral("nieznany"));
  EXPECT_EQ(Repo->UsageDescription(U.Id), QStringLiteral("drugi"));
}

// Without the variable, EnsureDefaultAdmin refuses and creates nobody. With it, the first call
// creates Admin and returns true, and the second returns false. Neither the stored hash nor the
// captured log contains the password text.
TEST_F(UserRepository, DefaultAdministratorFromTheInstallation) {
  TUserTestLog Log;
  const QString Password = QStringLiteral("Pocz4tkowe-haslo-xyz");
  {
    // The override is scoped to this block; the next one sets the password for the rest of the
    // test.
    TEnvOverride Missing("VARENTA_ADMIN_PASSWORD", QByteArray());
    EXPECT_TRUE(Refusal([&] { Repo->EnsureDefaultAdmin(); }).startsWith(QString::fromUtf8("Brak hasła początkowego administratora")));
    EXPECT_EQ(Repo->UserCount(), 0);
  }
  TEnvOverride Set("VARENTA_ADMIN_PASSWORD", Password);
  EXPECT_TRUE(Repo->EnsureDefaultAdmin());
  EXPECT_FALSE(Repo->EnsureDefaultAdmin());
  TUser Admin;
  ASSERT_TRUE(Repo->FindById(1, Admin));
  EXPECT_EQ(Admin.Login, QStringLiteral("Admin"));
  EXPECT_EQ(Admin.FullName, QStringLiteral("Administrator"));
  EXPECT_TRUE(Admin.IsAdmin && Admin.IsActive && Admin.MustChangePassword);
  EXPECT_EQ(Admin.WindowScale, 0);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT skala_okien FROM uzytkownik")), 0);
  EXPECT_TRUE(Admin.CheckPassword(Password));
  EXPECT_FALSE(Db.Text(QStringLiteral("SELECT skrot_hasla FROM uzytkownik")).contains(Password));
  EXPECT_FALSE(Log.Text().contains(Password));
}

// A fresh database file has no schema. A table named rola created beforehand makes CreateSchema
// fail at the step that creates it, the failure arrives as an EUserError naming the table, and the
// steps already applied remain, so SchemaExists is then true.
TEST_F(UserRepository, SchemaQuestionsAndFailingMigration) {
  EXPECT_TRUE(Repo->SchemaExists());
  TUserTestDatabase Empty(QStringLiteral("pusta.db"));
  TUserRepository Fresh(&Empty.Connection);
  EXPECT_FALSE(Fresh.SchemaExists());
  Empty.Connection.ExecSQL(QStringLiteral("CREATE TABLE rola (x INTEGER)")); // step 3 cannot create it
  const QString Message = Refusal([&] { Fresh.CreateSchema(); });
  EXPECT_TRUE(Message.contains(QStringLiteral("rola"))) << Message.toStdString();
  EXPECT_TRUE(Fresh.SchemaExists()) << "steps 1 and 2 stay applied";
}
