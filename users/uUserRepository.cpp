/*
 * Stores users and roles in the database through TDbQuery. Row mappings describe the uzytkownik,
 * rola and uzytkownik_rola_firma columns, while a user's rights, shared roles and firm links sit
 * in side tables that LoadDetails reads and SaveRights and SaveLinks rewrite in full. Each save
 * first normalizes and validates the record, then reads the stored row to protect the last active
 * administrator, and finally writes inside InTransaction with ids taken from NextId. Deleting a
 * user is refused while any check in the process-wide usage registry reports a use. Timestamps
 * come from Now, which can be replaced through SetClock.
 */
#include "users/uUserRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uDbRowMapping.h"
#include "db/uInstallSettings.h"
#include "db/uPolishText.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "users/uUserRepositorySql.h"
#include "users/uUserSchema.h"

#include <algorithm>

namespace {

// A text column bound as BindUserText binds it.
template <class TRecord, auto AMember>
typename TDbRowMapping<TRecord>::TDbColumn UserTextColumn(const char* AName) {
  // Starts from the plain field column and swaps only its binder, so writes go through
  // BindUserText while reading stays as Field defines it.
  auto Column = TDbRowMapping<TRecord>::template Field<AMember>(AName);
  Column.Bind = [](const TRecord& R, TDbQuery& Q, const QString& N) { BindUserText(Q, N, R.*AMember); };
  return Column;
}

// The id is the caller's (NextId) and written by the INSERT, as are the creation and last login times.
const TDbRowMapping<TUser>& UserMapping() {
  using M = TDbRowMapping<TUser>;
  using U = TUser;
  // A function-local static, built on first use and shared by every repository.
  static const M Map(QStringLiteral("uzytkownik"),
                     {
                         M::Field<&U::Id>("id", dcuSelect | dcuInsert | dcuKey),
                         UserTextColumn<U, &U::Login>("login"),
                         UserTextColumn<U, &U::FullName>("imie_nazwisko"),
                         UserTextColumn<U, &U::Email>("email"),
                         UserTextColumn<U, &U::PasswordHash>("skrot_hasla"),
                         M::Field<&U::IsAdmin>("administrator"),
                         M::Field<&U::IsActive>("aktywny"),
                         M::Field<&U::MustChangePassword>("wymagana_zmiana_hasla"),
                         UserTextColumn<U, &U::Notes>("uwagi"),
                         M::Field<&U::CreatedAt>("data_utworzenia", dcuSelect | dcuInsert),
                         M::Field<&U::ModifiedAt>("data_modyfikacji"),
                         M::Field<&U::LastLoginAt>("data_ostatniego_logowania", dcuSelect | dcuInsert),
                         // A stored scale the program does not offer reads as none.
                         M::Custom(
                             "skala_okien", dcuReadWrite,
                             [](U& R, const TDbQuery& Q, int I) {
                               // For example, a stored 125 reads back as 125, but a stored 110
                               // reads back as 0.
                               const auto Scale = static_cast<int32_t>(Q.FieldInteger(I));
                               R.WindowScale = IsValidWindowScale(Scale) ? Scale : 0;
                             },
                             [](const U& R, TDbQuery& Q, const QString& N) { Q.SetParam(N, R.WindowScale); }),
                     });
  return Map;
}

// The id is the caller's (NextId) and written by the INSERT, as is the creation time.
const TDbRowMapping<TUserRole>& RoleMapping() {
  using M = TDbRowMapping<TUserRole>;
  using R = TUserRole;
  static const M Map(QStringLiteral("rola"), {
                                                 M::Field<&R::Id>("id", dcuSelect | dcuInsert | dcuKey),
                                                 UserTextColumn<R, &R::Name>("nazwa"),
                                                 UserTextColumn<R, &R::Description>("opis"),
                                                 M::Field<&R::IsActive>("aktywny"),
                                                 M::Field<&R::CreatedAt>("data_utworzenia", dcuSelect | dcuInsert),
                                                 M::Field<&R::ModifiedAt>("data_modyfikacji"),
                                             });
  return Map;
}

// A role held in one firm; the user's id is the caller's parameter.
const TDbRowMapping<TUserCompanyRole>& CompanyRoleMapping() {
  using M = TDbRowMapping<TUserCompanyRole>;
  using R = TUserCompanyRole;
  static const M Map(QStringLiteral("uzytkownik_rola_firma"), {
                                                                  M::Param("id_uzytkownik", dcuInsert),
                                                                  M::Field<&R::RoleId>("id_rola", dcuSelect | dcuInsert),
                                                                  M::Field<&R::CompanyId>("id_firma", dcuSelect | dcuInsert),
                                                              });
  return Map;
}

// The names of a holder of a role.
const TDbRowMapping<TUser>& UserNameMapping() {
  using M = TDbRowMapping<TUser>;
  static const M Map(QStringLiteral("uzytkownik"), {M::Field<&TUser::Login>("login", dcuSelect),
                                                    M::Field<&TUser::FullName>("imie_nazwisko", dcuSelect)});
  return Map;
}

const QString& UserSelect() {
  // Built once from UserMapping, so the selected columns come from the same mapping that
  // DbReadRows reads them with.
  static const QString Sql = QStringLiteral("SELECT ") + UserMapping().SelectList() + QStringLiteral(" FROM uzytkownik");
  return Sql;
}

const QString& RoleSelect() {
  static const QString Sql = QStringLiteral("SELECT ") + RoleMapping().SelectList() + QStringLiteral(" FROM rola");
  return Sql;
}

// The order matters: PermissionColumns builds the columns in this order, LoadRights reads field
// I+1 as AllPermissions[I], and SaveRights binds Columns[I] from it.
const QList<TUserPermission> AllPermissions = {upView, upAdd, upEdit, upDelete, upPrint, upSend, upReceive};

// Function-local static shared by all repositories, so registered checks outlive any one
// repository.
QList<TUserUsageCheckItem>& UsageRegistry() {
  static QList<TUserUsageCheckItem> Registry;
  return Registry;
}

QString MissingUserMessage(int32_t AId) { return Format(QStringLiteral("Użytkownik o identyfikatorze %d nie istnieje."), AId); }

QString MissingRoleMessage(int32_t AId) {
  return Format(QStringLiteral("Rola o identyfikatorze %d nie istnieje - mogła zostać usunięta."), AId);
}

QStringList PermissionColumns() {
  QStringList Columns;
  for (TUserPermission P : AllPermissions)
    Columns.append(PermissionColumn(P));
  return Columns;
}

// Ids of the single-column query, in its order.
TUserRoleIds ReadIds(TDbConnection& AConnection, const QString& ASql, int32_t AUserId) {
  TUserRoleIds Ids;
  TDbQuery Q(AConnection, ASql);
  Q.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
  for (Q.Open(); !Q.Eof(); Q.Next())
    Ids.append(static_cast<int32_t>(Q.FieldInteger(0)));
  return Ids;
}

// Returns the affected row count that ExecSQL reports; callers use it to detect missing rows.
int64_t Exec(TDbConnection& AConnection, const QString& ASql, const QString& AParam, int64_t AValue) {
  TDbQuery Q(AConnection, ASql);
  Q.SetParam(AParam, AValue);
  return Q.ExecSQL();
}

} // namespace

// ---- helpers shared with the login operations ----

void BindUserText(TDbQuery& AQuery, const QString& AName, const QString& AText) {
  // A null QString is turned into an empty one, so the bound value is an empty text, not a null
  // string.
  AQuery.SetValueParam(AName, QVariant(AText.isNull() ? QStringLiteral("") : AText));
}

bool SameLogin(const QString& AStored, const QString& ATrimmedLogin) {
  // The stored login is stripped with TrimControl, but the caller's login must already be
  // stripped. Case is ignored, so "Admin" matches "admin".
  return TrimControl(AStored).compare(ATrimmedLogin, Qt::CaseInsensitive) == 0;
}

// ---- construction, clock, usage checks, schema ----

TUserRepository::TUserRepository(TDbConnection* AConnection) : FConnection(AConnection) {
  if (!AConnection)
    throw EArgumentNilException(QStringLiteral("Repozytorium użytkowników wymaga połączenia z bazą danych."));
}

void TUserRepository::SetClock(std::function<QDateTime()> AClock) { FClock = std::move(AClock); }

// Without an injected clock this is the local current time.
QDateTime TUserRepository::Now() const { return FClock ? FClock() : QDateTime::currentDateTime(); }

// Names match ignoring case: registering "Faktury" after "faktury" replaces that check in its
// existing place instead of adding a second one.
void TUserRepository::RegisterUsageCheck(const QString& AName, TUserUsageCheck ACheck) {
  QList<TUserUsageCheckItem>& Registry = UsageRegistry();
  for (TUserUsageCheckItem& Item : Registry)
    if (Item.Name.compare(AName, Qt::CaseInsensitive) == 0) {
      Item.Check = std::move(ACheck);
      return;
    }
  Registry.append({AName, std::move(ACheck)});
}

void TUserRepository::UnregisterUsageCheck(const QString& AName) {
  UsageRegistry().removeIf([&](const TUserUsageCheckItem& Item) { return Item.Name.compare(AName, Qt::CaseInsensitive) == 0; });
}

QList<TUserUsageCheckItem> TUserRepository::UsageChecks() { return UsageRegistry(); }

// Checks run in registration order, and an item without a function is skipped. The non-empty texts
// are joined with "; ", and an empty result means no use was reported.
QString TUserRepository::UsageDescription(int32_t AUserId) const {
  QStringList Texts;
  for (const TUserUsageCheckItem& Item : UsageRegistry()) {
    const QString Text = Item.Check ? Item.Check(*FConnection, AUserId) : QString();
    if (!Text.isEmpty())
      Texts.append(Text);
  }
  return Texts.join(QStringLiteral("; "));
}

bool TUserRepository::SchemaExists() const {
  return TableExists(*FConnection, QStringLiteral("uzytkownik")) && TableExists(*FConnection, QStringLiteral("uzytkownik_uprawnienie"));
}

void TUserRepository::CreateSchema() {
  QString Error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, UserModuleName, Error))
    throw EUserError(Error);
}

// ---- private helpers ----

void TUserRepository::InTransaction(const std::function<void()>& AWork) { DbInTransaction(*FConnection, AWork); }

// Takes the largest id plus one. For example, ids 1, 2 and 7 give 8, and gaps are not reused.
// Callers run it inside their transaction.
int32_t TUserRepository::NextId(const QString& ATable) const {
  TDbQuery Q(*FConnection, QStringLiteral("SELECT MAX(id) FROM ") + ATable);
  Q.Open();
  return static_cast<int32_t>(Q.FieldInteger(0)) + 1;
}

// A result of 0 means AId is the only active administrator.
int TUserRepository::ActiveAdminsExcept(int32_t AId) const {
  TDbQuery Q(*FConnection, QStringLiteral("SELECT COUNT(*) FROM uzytkownik WHERE administrator = 1 AND aktywny = 1 AND id <> :id"));
  Q.SetParam(QStringLiteral("id"), AId);
  Q.Open();
  return static_cast<int>(Q.FieldInteger(0));
}

// Field I+1 holds the flag for AllPermissions[I]. For example, a row with only view and print set
// becomes {upView, upPrint}, and a row with every flag 0 is dropped. Entries come out ordered by
// function code.
TFunctionPermissions TUserRepository::LoadRights(const QString& ATable, const QString& AKey, int32_t AOwner) const {
  TFunctionPermissions Rights;
  TDbQuery Q(*FConnection, QStringLiteral("SELECT kod_funkcji, ") + PermissionColumns().join(QStringLiteral(", ")) +
                               QStringLiteral(" FROM ") + ATable + QStringLiteral(" WHERE ") + AKey + QStringLiteral(" = :") +
                               AKey + QStringLiteral(" ORDER BY kod_funkcji"));
  Q.SetParam(AKey, AOwner);
  for (Q.Open(); !Q.Eof(); Q.Next()) {
    TFunctionPermission Entry;
    Entry.FunctionCode = Q.FieldText(0);
    for (int I = 0; I < AllPermissions.size(); ++I)
      if (Q.FieldInteger(I + 1) != 0)
        Entry.Permissions.Include(AllPermissions[I]);
    if (!Entry.Permissions.IsEmpty())
      Rights.append(Entry);
  }
  return Rights;
}

void TUserRepository::SaveRights(const QString& ATable, const QString& AKey, int32_t AOwner,
                                 const TFunctionPermissions& ARights) {
  // The owner's rows are deleted and then written again from the list. Every caller shown here
  // runs this inside InTransaction.
  Exec(*FConnection, QStringLiteral("DELETE FROM ") + ATable + QStringLiteral(" WHERE ") + AKey + QStringLiteral(" = :") + AKey,
       AKey, AOwner);
  const QStringList Columns = PermissionColumns();
  // One INSERT is built once and rebound for each entry, with one 0/1 column per permission.
  TDbQuery Q(*FConnection, QStringLiteral("INSERT INTO ") + ATable + QStringLiteral(" (") + AKey + QStringLiteral(", kod_funkcji, ") +
                               Columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (:") + AKey +
                               QStringLiteral(", :kod_funkcji, :") + Columns.join(QStringLiteral(", :")) + QLatin1Char(')'));
  for (const TFunctionPermission& Entry : NormalizePermissionList(ARights)) {
    Q.SetParam(AKey, AOwner);
    BindUserText(Q, QStringLiteral("kod_funkcji"), Entry.FunctionCode);
    for (int I = 0; I < AllPermissions.size(); ++I)
      Q.SetParam(Columns[I], Entry.Permissions.Contains(AllPermissions[I]) ? 1 : 0);
    Q.ExecSQL();
  }
}

// AUser.Id must already be read. ApplyRoles gets firm 0, so RolePermissions covers only roles held
// in every firm; ApplyCompany recomputes it for a chosen firm.
void TUserRepository::LoadDetails(TUser& AUser, const TUserRoles& ARoles) const {
  AUser.Permissions = LoadRights(QStringLiteral("uzytkownik_uprawnienie"), QStringLiteral("id_uzytkownik"), AUser.Id);
  AUser.RoleIds = ReadIds(*FConnection, QStringLiteral("SELECT id_rola FROM uzytkownik_rola WHERE id_uzytkownik = :id_uzytkownik ORDER BY id_rola"),
                          AUser.Id);
  AUser.CompanyIds = ReadIds(
      *FConnection, QStringLiteral("SELECT id_firma FROM uzytkownik_firma WHERE id_uzytkownik = :id_uzytkownik ORDER BY id_firma"), AUser.Id);
  TDbQuery Q(*FConnection, QStringLiteral("SELECT ") + CompanyRoleMapping().SelectList() +
                               QStringLiteral(" FROM uzytkownik_rola_firma WHERE id_uzytkownik = :id_uzytkownik ORDER BY id_firma, id_rola"));
  Q.SetParam(QStringLiteral("id_uzytkownik"), AUser.Id);
  AUser.CompanyRoles = DbReadRows(CompanyRoleMapping(), Q);
  AUser.ApplyRoles(0, ARoles);
}

// Each of the three link tables is cleared for this user, then filled from the normalized list.
// Save calls this inside its transaction.
void TUserRepository::SaveLinks(const TUser& AUser) {
  const QString Param = QStringLiteral("id_uzytkownik");
  Exec(*FConnection, QStringLiteral("DELETE FROM uzytkownik_rola WHERE id_uzytkownik = :id_uzytkownik"), Param, AUser.Id);
  TDbQuery Roles(*FConnection, QStringLiteral("INSERT INTO uzytkownik_rola (id_uzytkownik, id_rola) VALUES (:id_uzytkownik, :id_rola)"));
  for (int32_t RoleId : NormalizeIds(AUser.RoleIds)) {
    Roles.SetParam(Param, AUser.Id);
    Roles.SetParam(QStringLiteral("id_rola"), RoleId);
    Roles.ExecSQL();
  }
  Exec(*FConnection, QStringLiteral("DELETE FROM uzytkownik_firma WHERE id_uzytkownik = :id_uzytkownik"), Param, AUser.Id);
  TDbQuery Firms(*FConnection, QStringLiteral("INSERT INTO uzytkownik_firma (id_uzytkownik, id_firma) VALUES (:id_uzytkownik, :id_firma)"));
  for (int32_t CompanyId : NormalizeIds(AUser.CompanyIds)) {
    Firms.SetParam(Param, AUser.Id);
    Firms.SetParam(QStringLiteral("id_firma"), CompanyId);
    Firms.ExecSQL();
  }
  Exec(*FConnection, QStringLiteral("DELETE FROM uzytkownik_rola_firma WHERE id_uzytkownik = :id_uzytkownik"), Param, AUser.Id);
  // The mapping's insert includes id_uzytkownik as a parameter column. Bind supplies the role and
  // firm, so the user id is set separately on each row.
  TDbQuery FirmRoles(*FConnection, CompanyRoleMapping().InsertSql());
  for (const TUserCompanyRole& Pair : NormalizeCompanyRoles(AUser.CompanyRoles)) {
    FirmRoles.SetParam(Param, AUser.Id);
    CompanyRoleMapping().Bind(FirmRoles, Pair);
    FirmRoles.ExecSQL();
  }
}

// ---- users ----

TUsers TUserRepository::GetUsers(bool AActiveOnly) const {
  // All roles, inactive ones included, are read once and shared by every user's LoadDetails.
  const TUserRoles Roles = GetRoles(false);
  TUsers Users;
  {
    TDbQuery Q(*FConnection, UserSelect() + (AActiveOnly ? QStringLiteral(" WHERE aktywny = 1") : QString()));
    Users = DbReadRows(UserMapping(), Q);
  }
  for (TUser& U : Users)
    LoadDetails(U, Roles);
  const TPolishCollator Collator(true, false);
  // Users are sorted by login with the Polish collator. stable_sort keeps the read order for
  // logins that compare equal.
  std::stable_sort(Users.begin(), Users.end(),
                   [&](const TUser& A, const TUser& B) { return Collator.Compare(A.Login, B.Login) < 0; });
  return Users;
}

// AUser is cleared first, so a false result leaves an empty record. Each call also reads every
// role.
bool TUserRepository::FindById(int32_t AId, TUser& AUser) const {
  AUser.Clear();
  {
    TDbQuery Q(*FConnection, UserSelect() + QStringLiteral(" WHERE id = :id"));
    Q.SetParam(QStringLiteral("id"), AId);
    const TUsers Found = DbReadRows(UserMapping(), Q);
    if (Found.isEmpty())
      return false;
    AUser = Found.front();
  }
  LoadDetails(AUser, GetRoles(false));
  return true;
}

// Every row is scanned and compared with SameLogin, so a stored login differing in case or in
// control characters still matches. The first match wins.
bool TUserRepository::FindByLogin(const QString& ALogin, TUser& AUser) const {
  AUser.Clear();
  const QString Login = TrimControl(ALogin);
  if (Login.isEmpty())
    return false;
  int32_t Found = 0;
  {
    TDbQuery Q(*FConnection, QStringLiteral("SELECT id, login FROM uzytkownik"));
    for (Q.Open(); !Q.Eof() && Found == 0; Q.Next())
      if (SameLogin(Q.FieldText(1), Login))
        Found = static_cast<int32_t>(Q.FieldInteger(0));
  }
  // Reads the full record, with its rights and links, through FindById.
  return Found != 0 && FindById(Found, AUser);
}

// AExceptId lets Save skip the user being saved, so keeping one's own login is not a clash.
bool TUserRepository::LoginExists(const QString& ALogin, int32_t AExceptId) const {
  const QString Login = TrimControl(ALogin);
  TDbQuery Q(*FConnection, QStringLiteral("SELECT id, login FROM uzytkownik"));
  for (Q.Open(); !Q.Eof(); Q.Next())
    if (Q.FieldInteger(0) != AExceptId && SameLogin(Q.FieldText(1), Login))
      return true;
  return false;
}

int TUserRepository::UserCount() const {
  TDbQuery Q(*FConnection, QStringLiteral("SELECT COUNT(*) FROM uzytkownik"));
  Q.Open();
  return static_cast<int>(Q.FieldInteger(0));
}

// Steps in order: normalize, validate, check login uniqueness, guard the last administrator, check
// that each role exists, stamp the times, write. Only then is AUser replaced.
void TUserRepository::Save(TUser& AUser) {
  TUser U = AUser.Normalized();
  const TUserValidationResult Fault = ValidateUser(U);
  if (Fault.HasError())
    throw EUserError(Fault.Message);
  if (LoginExists(U.Login, U.Id))
    throw EUserError(Format(QStringLiteral("Login \"%s\" ma już inny użytkownik."), U.Login));
  bool Revoke = false;
  if (U.Id != 0) {
    TUser Stored;
    const bool Exists = FindById(U.Id, Stored);
    // Refuses to deactivate or demote the stored last active administrator.
    if (Exists && Stored.IsAdmin && Stored.IsActive && (!U.IsAdmin || !U.IsActive) && ActiveAdminsExcept(U.Id) == 0)
      throw EUserError(QStringLiteral("To jedyny aktywny administrator - nie można go wyłączyć ani odebrać mu uprawnień administratora."));
    // The creation and last-login times always come from the stored row. For an id not found,
    // Stored is empty, CreatedAt gets the stamp below, and the UPDATE then finds no row and
    // raises.
    U.CreatedAt = Stored.CreatedAt;
    U.LastLoginAt = Stored.LastLoginAt;
    // Changing the hash or deactivating the account deletes its remember tokens inside the
    // transaction.
    Revoke = Exists && (Stored.PasswordHash != U.PasswordHash || !U.IsActive);
  }
  // Every role id, whether shared or held in one firm, must exist among all roles, inactive ones
  // included.
  const TUserRoles Roles = GetRoles(false);
  for (int32_t RoleId : U.RoleIds)
    if (IndexOfRole(Roles, RoleId) < 0)
      throw EUserError(MissingRoleMessage(RoleId));
  for (const TUserCompanyRole& Pair : U.CompanyRoles)
    if (IndexOfRole(Roles, Pair.RoleId) < 0)
      throw EUserError(MissingRoleMessage(Pair.RoleId));
  const QDateTime Stamp = Now();
  if (!U.CreatedAt.isValid())
    U.CreatedAt = Stamp;
  U.ModifiedAt = Stamp;

  InTransaction([&] {
    if (U.Id != 0) {
      TDbQuery Q(*FConnection, UserMapping().UpdateSql());
      UserMapping().Bind(Q, U);
      if (Q.ExecSQL() == 0)
        throw EUserError(Format(QStringLiteral("Użytkownik o identyfikatorze %d nie istnieje - mógł zostać usunięty."), U.Id));
    } else {
      // A new user gets its id inside the transaction, just before the INSERT.
      U.Id = NextId(QStringLiteral("uzytkownik"));
      TDbQuery Q(*FConnection, UserMapping().InsertSql());
      UserMapping().Bind(Q, U);
      Q.ExecSQL();
    }
    SaveRights(QStringLiteral("uzytkownik_uprawnienie"), QStringLiteral("id_uzytkownik"), U.Id, U.Permissions);
    SaveLinks(U);
    if (Revoke)
      DeleteRememberTokens(U.Id);
  });
  // RolePermissions is recomputed for the firm already set on the record, using the roles read
  // before the write. The caller then receives the normalized record with its id.
  U.ApplyRoles(U.PermissionsCompanyId, Roles);
  AUser = U;
}

// An unknown id returns quietly.
void TUserRepository::Delete(int32_t AId) {
  TUser U;
  if (!FindById(AId, U))
    return;
  if (U.IsAdmin && U.IsActive && ActiveAdminsExcept(AId) == 0)
    throw EUserError(QStringLiteral("Nie można usunąć jedynego aktywnego administratora."));
  const QString Usage = UsageDescription(AId);
  if (!Usage.isEmpty())
    throw EUserError(Format(QStringLiteral("Nie można usunąć użytkownika %s: %s. Oznacz konto jako nieaktywne."), U.DisplayName(), Usage));
  InTransaction([&] {
    // The linked rows, remember tokens included, are removed before the user row.
    for (const char* Table : {"uzytkownik_uprawnienie", "uzytkownik_rola", "uzytkownik_rola_firma", "uzytkownik_firma",
                              "uzytkownik_zapamietanie"})
      Exec(*FConnection, QStringLiteral("DELETE FROM %1 WHERE id_uzytkownik = :id").arg(QLatin1String(Table)), QStringLiteral("id"), AId);
    Exec(*FConnection, QStringLiteral("DELETE FROM uzytkownik WHERE id = :id"), QStringLiteral("id"), AId);
  });
}

// Acts only when the user table is empty, so it returns false on every later start.
bool TUserRepository::EnsureDefaultAdmin() {
  if (UserCount() != 0)
    return false;
  const QString Password = TInstallSettings::InitialAdminPassword();
  if (Password.isEmpty())
    throw EUserError(Format(QStringLiteral("Brak hasła początkowego administratora w ustawieniach instalacji (plik \"%s\")."),
                            TInstallSettings::FilePath()));
  TUser Admin;
  Admin.Login = QStringLiteral("Admin");
  Admin.FullName = QStringLiteral("Administrator");
  Admin.IsAdmin = true;
  Admin.MustChangePassword = true;
  // SetPassword raises EArgumentException when the password rules refuse the installation
  // password.
  Admin.SetPassword(Password);
  // The login "Admin" is free here, because the table was empty.
  Save(Admin);
  return true;
}

void TUserRepository::ApplyCompany(TUser& AUser, int32_t ACompanyId) const { AUser.ApplyRoles(ACompanyId, GetRoles(false)); }

void TUserRepository::SetWindowScale(int32_t AId, int32_t AScale) {
  TDbQuery Q(*FConnection, QStringLiteral("UPDATE uzytkownik SET skala_okien = :skala_okien WHERE id = :id"));
  // A scale the program does not offer is stored as 0. For example, 110 is stored as 0.
  Q.SetParam(QStringLiteral("skala_okien"), IsValidWindowScale(AScale) ? AScale : 0);
  Q.SetParam(QStringLiteral("id"), AId);
  if (Q.ExecSQL() == 0)
    throw EUserError(MissingUserMessage(AId));
}

// ---- roles ----

TUserRoles TUserRepository::GetRoles(bool AActiveOnly) const {
  TUserRoles Roles;
  {
    TDbQuery Q(*FConnection, RoleSelect() + (AActiveOnly ? QStringLiteral(" WHERE aktywny = 1") : QString()));
    Roles = DbReadRows(RoleMapping(), Q);
  }
  for (TUserRole& R : Roles)
    R.Permissions = LoadRights(QStringLiteral("rola_uprawnienie"), QStringLiteral("id_rola"), R.Id);
  const TPolishCollator Collator(true, false);
  std::stable_sort(Roles.begin(), Roles.end(),
                   [&](const TUserRole& A, const TUserRole& B) { return Collator.Compare(A.Name, B.Name) < 0; });
  return Roles;
}

bool TUserRepository::FindRole(int32_t AId, TUserRole& ARole) const {
  ARole.Clear();
  {
    TDbQuery Q(*FConnection, RoleSelect() + QStringLiteral(" WHERE id = :id"));
    Q.SetParam(QStringLiteral("id"), AId);
    const TUserRoles Found = DbReadRows(RoleMapping(), Q);
    if (Found.isEmpty())
      return false;
    ARole = Found.front();
  }
  ARole.Permissions = LoadRights(QStringLiteral("rola_uprawnienie"), QStringLiteral("id_rola"), ARole.Id);
  return true;
}

void TUserRepository::SaveRole(TUserRole& ARole) {
  TUserRole R = ARole.Normalized();
  const QString Fault = ValidateRole(R);
  if (!Fault.isEmpty())
    throw EUserError(Fault);
  TUserRoles Others = GetRoles(false);
  // A nonzero id not found among the roles means the role was deleted, and the save is refused.
  const int Own = IndexOfRole(Others, R.Id);
  if (R.Id != 0 && Own < 0)
    throw EUserError(MissingRoleMessage(R.Id));
  if (Own >= 0) {
    R.CreatedAt = Others[Own].CreatedAt;
    // The role's own row is removed from the comparison, so keeping its name, even with different
    // case, is not a clash.
    Others.removeAt(Own);
  }
  if (IndexOfRoleName(Others, R.Name) >= 0)
    throw EUserError(Format(QStringLiteral("Rola \"%s\" już istnieje."), R.Name));
  const QDateTime Stamp = Now();
  if (!R.CreatedAt.isValid())
    R.CreatedAt = Stamp;
  R.ModifiedAt = Stamp;
  InTransaction([&] {
    QString Sql = RoleMapping().UpdateSql();
    // A new role gets its id and the INSERT; an existing role keeps the UPDATE.
    if (R.Id == 0) {
      R.Id = NextId(QStringLiteral("rola"));
      Sql = RoleMapping().InsertSql();
    }
    TDbQuery Q(*FConnection, Sql);
    RoleMapping().Bind(Q, R);
    Q.ExecSQL();
    SaveRights(QStringLiteral("rola_uprawnienie"), QStringLiteral("id_rola"), R.Id, R.Permissions);
  });
  ARole = R;
}

void TUserRepository::DeleteRole(int32_t AId) {
  TUserRole R;
  if (!FindRole(AId, R))
    return;
  // A role still held by anyone, whether shared or in one firm, cannot be deleted.
  const QString Names = RoleUserNames(AId);
  if (!Names.isEmpty())
    throw EUserError(Format(QStringLiteral("Rolę \"%s\" mają użytkownicy: %s. Odbierz ją użytkownikom albo oznacz rolę jako nieaktywną."),
                            R.Name, Names));
  InTransaction([&] {
    Exec(*FConnection, QStringLiteral("DELETE FROM rola_uprawnienie WHERE id_rola = :id_rola"), QStringLiteral("id_rola"), AId);
    Exec(*FConnection, QStringLiteral("DELETE FROM rola WHERE id = :id"), QStringLiteral("id"), AId);
  });
}

QString TUserRepository::RoleUserNames(int32_t ARoleId) const {
  // Two parameter names feed the two subqueries. A user holding the role both ways is listed once,
  // because the row is selected once.
  TDbQuery Q(*FConnection, QStringLiteral("SELECT ") + UserNameMapping().SelectList(u"u") + QStringLiteral(" FROM uzytkownik u WHERE u.id IN "
                                          "(SELECT r.id_uzytkownik FROM uzytkownik_rola r WHERE r.id_rola = :id_rola) OR u.id IN "
                                          "(SELECT f.id_uzytkownik FROM uzytkownik_rola_firma f WHERE f.id_rola = :id_rola_firma)"));
  Q.SetParam(QStringLiteral("id_rola"), ARoleId);
  Q.SetParam(QStringLiteral("id_rola_firma"), ARoleId);
  TUsers Holders = DbReadRows(UserNameMapping(), Q);
  const TPolishCollator Collator(true, false);
  std::stable_sort(Holders.begin(), Holders.end(),
                   [&](const TUser& A, const TUser& B) { return Collator.Compare(A.Login, B.Login) < 0; });
  QStringList Names;
  for (const TUser& U : Holders)
    Names.append(U.DisplayName());
  return Names.join(QStringLiteral(", "));
}
