/*
 * Keeps a process-wide registry of program functions and the permissions each one offers. Around
 * it sit the list routines that TUser and TUserRole build on. Function codes are matched after
 * NormalizeFunctionCode and case-insensitively, so each code-keyed list holds one entry per code.
 * A user's rights combine direct permissions with those of active roles, global and per company,
 * with view implied by any other right. Those rights are then cut to what the registry offers. The
 * validation routines check a normalized copy and report only the first rule broken.
 */
#include "users/uUser.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "users/uPasswordHash.h"

#include <algorithm>

namespace {

// Length limits in characters, used by RegisterAppFunction, TooLongCode and the validation
// routines on normalized text.
const int MaxFunctionCode = 50;
const int MaxLogin = 50;
const int MaxFullName = 100;
const int MaxEmail = 100;
const int MaxNotes = 1000;
const int MaxRoleName = 100;
const int MaxRoleDescription = 500;

// Sets the fixed order in which PermissionsText lists captions.
const TUserPermission AllPermissions[] = {upView, upAdd, upEdit, upDelete, upPrint, upSend, upReceive};

// Written at start-up on the UI thread only, read afterwards without a lock.
TAppFunctions& Registry() {
  // A function-local static created on first use and shared by every registry routine below.
  static TAppFunctions Functions;
  return Functions;
}

// Control characters count as blanks too, so CollapseSpaces and ContainsWhiteSpace treat them like
// spaces.
bool IsBlank(QChar AChar) { return AChar.isSpace() || AChar.category() == QChar::Other_Control; }

bool SameCode(const QString& A, const QString& B) {
  // Both sides go through NormalizeFunctionCode before a case-insensitive compare, so codes that
  // differ only in case or in what TrimControl removes still match.
  return NormalizeFunctionCode(A).compare(NormalizeFunctionCode(B), Qt::CaseInsensitive) == 0;
}

template <typename TList>
void CheckIndex(const TList& AList, int AIndex, const char* ANoun) {
  // An empty list reports its range as 0..-1.
  if (AIndex < 0 || AIndex >= AList.size())
    throw EArgumentOutOfRangeException(Format(QStringLiteral("Indeks %d poza zakresem tablicy %s (0..%d)."), AIndex,
                                              ANoun, static_cast<int>(AList.size()) - 1));
}

template <typename TList, typename TPredicate>
int IndexWhere(const TList& AList, TPredicate APredicate) {
  // Returns the first match, or -1 when none matches.
  for (qsizetype I = 0; I < AList.size(); ++I)
    if (APredicate(AList.at(I)))
      return static_cast<int>(I);
  return -1;
}

// Merges one entry into the list: the code gets the union of both sets.
void MergePermissions(TFunctionPermissions& AList, const TFunctionPermission& AEntry) {
  // Example: the list holds {upView, upAdd} for "X" and the entry brings {upPrint}, so "X" becomes
  // {upView, upAdd, upPrint}. SetPermissions stores the normalized code.
  SetPermissions(AList, AEntry.FunctionCode, AEntry.Permissions | PermissionsOf(AList, AEntry.FunctionCode));
}

QString TooLongCode(const TFunctionPermissions& AList) {
  // Returns a message for the first code longer than MaxFunctionCode (50), or empty text when all
  // fit.
  for (const TFunctionPermission& Entry : AList)
    if (Entry.FunctionCode.size() > MaxFunctionCode)
      return Format(QStringLiteral("Kod funkcji \"%s\" jest dłuższy niż %d znaków."), Entry.FunctionCode,
                    MaxFunctionCode);
  return QString();
}

} // namespace

// ---- Function registry ----

void RegisterAppFunction(const QString& ACode, const QString& ACaption, const QString& AGroup,
                         TUserPermissions AAvailable) {
  // Three checks run in order: empty, over 50 characters, containing blanks. Each throws
  // EArgumentException quoting the normalized code.
  const QString Code = NormalizeFunctionCode(ACode);
  if (Code.isEmpty())
    throw EArgumentException(QStringLiteral("Kod funkcji programu nie może być pusty."));
  if (Code.size() > MaxFunctionCode)
    throw EArgumentException(
        Format(QStringLiteral("Kod funkcji programu \"%s\" jest dłuższy niż %d znaków."), Code, MaxFunctionCode));
  if (ContainsWhiteSpace(Code))
    throw EArgumentException(Format(QStringLiteral("Kod funkcji programu \"%s\" nie może zawierać spacji."), Code));
  TAppFunction Function;
  Function.Code = Code;
  Function.Caption = TrimControl(ACaption);
  // A caption that is empty after TrimControl falls back to the code.
  if (Function.Caption.isEmpty())
    Function.Caption = Code;
  Function.Group = TrimControl(AGroup);
  Function.Available = WithImpliedView(AAvailable);
  // Registering a code again replaces the earlier entry in place, keeping its position; new codes
  // go to the end.
  const int Index = IndexOfAppFunction(Registry(), Code);
  if (Index >= 0)
    Registry()[Index] = Function;
  else
    Registry().append(Function);
}

bool IsAppFunctionRegistered(const QString& ACode) { return IndexOfAppFunction(Registry(), ACode) >= 0; }

bool FindAppFunction(const QString& ACode, TAppFunction& AFunction) {
  const int Index = IndexOfAppFunction(Registry(), ACode);
  // When the code is not found, AFunction is reset to a default TAppFunction rather than left as
  // passed in.
  AFunction = Index >= 0 ? Registry().at(Index) : TAppFunction();
  return Index >= 0;
}

TAppFunctions AppFunctions() { return Registry(); }

TUserPermissions AppFunctionPermissions(const QString& ACode) {
  const int Index = IndexOfAppFunction(Registry(), ACode);
  // An unregistered code falls back to StandardPermissions instead of an empty set.
  return Index >= 0 ? Registry().at(Index).Available : StandardPermissions;
}

void ClearAppFunctions() { Registry().clear(); }

// ---- Permission and text routines ----

QString PermissionCaption(TUserPermission APermission) {
  switch (APermission) {
  case upView: return QStringLiteral("Podgląd");
  case upAdd: return QStringLiteral("Dodawanie");
  case upEdit: return QStringLiteral("Edycja");
  case upDelete: return QStringLiteral("Kasowanie");
  case upPrint: return QStringLiteral("Wydruk");
  case upSend: return QStringLiteral("Wysyłka");
  case upReceive: return QStringLiteral("Pobieranie");
  }
  return QString();
}

QString PermissionColumn(TUserPermission APermission) {
  switch (APermission) {
  case upView: return QStringLiteral("podglad");
  case upAdd: return QStringLiteral("dodawanie");
  case upEdit: return QStringLiteral("edycja");
  case upDelete: return QStringLiteral("kasowanie");
  case upPrint: return QStringLiteral("wydruk");
  case upSend: return QStringLiteral("wysylanie");
  case upReceive: return QStringLiteral("pobieranie");
  }
  return QString();
}

QString PermissionDeniedMessage(TUserPermission APermission) {
  return Format(QStringLiteral("Brak uprawnienia „%s” do tej funkcji - nadaje je administrator w oknie użytkownika "
                               "(zakładka „Uprawnienia”) albo w roli."),
                PermissionCaption(APermission));
}

QString PermissionsText(TUserPermissions APermissions) {
  QStringList Captions;
  for (TUserPermission Permission : AllPermissions)
    if (APermissions.Contains(Permission))
      Captions.append(PermissionCaption(Permission).toLower());
  // Example: {upView, upPrint} gives "podgląd, wydruk"; an empty set gives "brak".
  return Captions.isEmpty() ? QStringLiteral("brak") : Captions.join(QStringLiteral(", "));
}

TUserPermissions WithImpliedView(TUserPermissions APermissions) {
  // Example: {upPrint} becomes {upView, upPrint}. An empty set stays empty, so no rights never
  // turns into view-only.
  if (!APermissions.IsEmpty())
    APermissions.Include(upView);
  return APermissions;
}

QString CollapseSpaces(const QString& AText) {
  QString Result;
  Result.reserve(AText.size());
  bool PendingBlank = false;
  // Leading blanks are dropped because PendingBlank is set only once Result has text. Trailing
  // blanks add nothing, since a space is written only before the next non-blank. Example: "  a \t
  // b  " gives "a b".
  for (QChar C : AText) {
    if (IsBlank(C)) {
      PendingBlank = !Result.isEmpty();
      continue;
    }
    if (PendingBlank)
      Result.append(QLatin1Char(' '));
    PendingBlank = false;
    Result.append(C);
  }
  return Result;
}

bool ContainsWhiteSpace(const QString& AText) { return std::any_of(AText.begin(), AText.end(), IsBlank); }

QString NormalizeFunctionCode(const QString& ACode) { return TrimControl(ACode).toUpper(); }

// Only these three values are valid; TUser::Normalized turns any other into 0.
bool IsValidWindowScale(int32_t AScale) { return AScale == 100 || AScale == 125 || AScale == 150; }

// ---- List operations ----

int IndexOfAppFunction(const TAppFunctions& AFunctions, const QString& ACode) {
  return IndexWhere(AFunctions, [&](const TAppFunction& F) { return SameCode(F.Code, ACode); });
}

int IndexOfPermission(const TFunctionPermissions& AList, const QString& ACode) {
  return IndexWhere(AList, [&](const TFunctionPermission& P) { return SameCode(P.FunctionCode, ACode); });
}

void DeletePermissionAt(TFunctionPermissions& AList, int AIndex) {
  CheckIndex(AList, AIndex, "uprawnień");
  AList.removeAt(AIndex);
}

void ReplacePermissionAt(TFunctionPermissions& AList, int AIndex, const TFunctionPermission& AItem) {
  CheckIndex(AList, AIndex, "uprawnień");
  AList[AIndex] = AItem;
}

TUserPermissions PermissionsOf(const TFunctionPermissions& AList, const QString& ACode) {
  const int Index = IndexOfPermission(AList, ACode);
  // A code missing from the list yields an empty set.
  return Index >= 0 ? AList.at(Index).Permissions : TUserPermissions();
}

void SetPermissions(TFunctionPermissions& AList, const QString& ACode, TUserPermissions APermissions) {
  // If the set is empty even after view is implied, the entry is removed. Otherwise an existing
  // entry matched by SameCode is replaced, not merged, and the code is stored normalized.
  const TUserPermissions Permissions = WithImpliedView(APermissions);
  const int Index = IndexOfPermission(AList, ACode);
  if (Permissions.IsEmpty()) {
    if (Index >= 0)
      AList.removeAt(Index);
    return;
  }
  const TFunctionPermission Entry{NormalizeFunctionCode(ACode), Permissions};
  if (Index >= 0)
    AList[Index] = Entry;
  else
    AList.append(Entry);
}

TFunctionPermissions NormalizePermissionList(const TFunctionPermissions& AList) {
  TFunctionPermissions Result;
  // Drops entries whose normalized code is empty and merges matching codes into one entry. The
  // result keeps the order of first appearance, each entry with view implied.
  for (const TFunctionPermission& Entry : AList)
    if (!NormalizeFunctionCode(Entry.FunctionCode).isEmpty())
      MergePermissions(Result, Entry);
  return Result;
}

void DeleteIdAt(TUserRoleIds& AList, int AIndex) {
  CheckIndex(AList, AIndex, "ról");
  AList.removeAt(AIndex);
}

bool ContainsId(const TUserRoleIds& AList, int32_t AId) { return AList.contains(AId); }

TUserRoleIds NormalizeIds(const TUserRoleIds& AList) {
  TUserRoleIds Result;
  for (int32_t Id : AList)
    if (Id > 0 && !Result.contains(Id))
      Result.insert(std::lower_bound(Result.begin(), Result.end(), Id), Id);
  return Result;
}

bool ContainsCompanyRole(const TUserCompanyRoles& AList, int32_t ACompanyId, int32_t ARoleId) {
  return AList.contains(TUserCompanyRole{ACompanyId, ARoleId});
}

TUserRoleIds RolesOfCompany(const TUserCompanyRoles& AList, int32_t ACompanyId) {
  TUserRoleIds Result;
  for (const TUserCompanyRole& Pair : AList)
    if (Pair.CompanyId == ACompanyId)
      Result.append(Pair.RoleId);
  return NormalizeIds(Result);
}

void SetCompanyRole(TUserCompanyRoles& AList, int32_t ACompanyId, int32_t ARoleId, bool AOn) {
  const TUserCompanyRole Pair{ACompanyId, ARoleId};
  // Turning off removes every copy of the pair, whatever its ids. Turning on adds only positive
  // ids, and only once.
  if (!AOn)
    AList.removeAll(Pair);
  else if (ACompanyId > 0 && ARoleId > 0 && !AList.contains(Pair))
    AList.append(Pair);
}

TUserCompanyRoles NormalizeCompanyRoles(const TUserCompanyRoles& AList) {
  TUserCompanyRoles Result;
  for (const TUserCompanyRole& Pair : AList)
    if (Pair.CompanyId > 0 && Pair.RoleId > 0 && !Result.contains(Pair))
      Result.append(Pair);
  // Sorts by company, then by role, after non-positive and duplicate pairs are dropped.
  std::sort(Result.begin(), Result.end(), [](const TUserCompanyRole& A, const TUserCompanyRole& B) {
    return A.CompanyId != B.CompanyId ? A.CompanyId < B.CompanyId : A.RoleId < B.RoleId;
  });
  return Result;
}

void AddUserCompanyInfo(TUserCompanyInfos& AList, const TUserCompanyInfo& AItem) { AList.append(AItem); }

int IndexOfCompany(const TUserCompanyInfos& AList, int32_t AId) {
  return IndexWhere(AList, [&](const TUserCompanyInfo& C) { return C.Id == AId; });
}

QString CompanyListText(const TUserCompanyInfos& ACompanies, const TUserRoleIds& AIds) {
  // An empty id list reads as "wszystkie", matching HasCompanyAccess, where an empty CompanyIds
  // grants every company. Names follow ACompanies order, and ids with no matching company are
  // skipped.
  if (AIds.isEmpty())
    return QStringLiteral("wszystkie");
  QStringList Names;
  for (const TUserCompanyInfo& Company : ACompanies)
    if (AIds.contains(Company.Id))
      Names.append(Company.Name);
  return Names.join(QStringLiteral(", "));
}

int IndexOfUser(const TUsers& AList, int32_t AId) {
  return IndexWhere(AList, [&](const TUser& U) { return U.Id == AId; });
}

int IndexOfRole(const TUserRoles& AList, int32_t AId) {
  return IndexWhere(AList, [&](const TUserRole& R) { return R.Id == AId; });
}

int IndexOfRoleName(const TUserRoles& AList, const QString& AName) {
  const QString Name = CollapseSpaces(AName);
  // Both names are collapsed and compared case-insensitively, so "A  b" and "a b" find the same
  // role.
  return IndexWhere(AList, [&](const TUserRole& R) {
    return CollapseSpaces(R.Name).compare(Name, Qt::CaseInsensitive) == 0;
  });
}

TFunctionPermissions RolePermissions(const TUserRoles& ARoles, const TUserRoleIds& AIds) {
  TFunctionPermissions Result;
  // Inactive roles add nothing even when their id is listed. Rights of several roles for one code
  // are unioned.
  for (const TUserRole& Role : ARoles)
    if (Role.IsActive && AIds.contains(Role.Id))
      for (const TFunctionPermission& Entry : Role.Permissions)
        MergePermissions(Result, Entry);
  return NormalizePermissionList(Result);
}

QString RoleListText(const TUserRoles& ARoles, const TUserRoleIds& AIds) {
  QStringList Names;
  for (const TUserRole& Role : ARoles)
    if (AIds.contains(Role.Id))
      Names.append(Role.IsActive ? Role.Name : Role.Name + QStringLiteral(" (nieaktywna)"));
  return Names.join(QStringLiteral(", "));
}

// ---- TUserRole and TUser ----

TUserRole TUserRole::Normalized() const {
  TUserRole Result = *this;
  // The name is collapsed, while the description only goes through TrimControl.
  Result.Name = CollapseSpaces(Name);
  Result.Description = TrimControl(Description);
  Result.Permissions = NormalizePermissionList(Permissions);
  return Result;
}

TUser TUser::Normalized() const {
  TUser Result = *this;
  Result.Login = TrimControl(Login);
  Result.Email = TrimControl(Email);
  Result.PasswordHash = TrimControl(PasswordHash);
  Result.Notes = TrimControl(Notes);
  // FullName is collapsed like role names; the other texts only go through TrimControl.
  Result.FullName = CollapseSpaces(FullName);
  if (!IsValidWindowScale(WindowScale))
    Result.WindowScale = 0;
  Result.Permissions = NormalizePermissionList(Permissions);
  Result.RolePermissions = NormalizePermissionList(RolePermissions);
  Result.RoleIds = NormalizeIds(RoleIds);
  Result.CompanyIds = NormalizeIds(CompanyIds);
  Result.CompanyRoles = NormalizeCompanyRoles(CompanyRoles);
  return Result;
}

void TUser::SetPassword(const QString& APassword) {
  QString Message;
  // A broken rule throws EArgumentException with the rule's message and leaves PasswordHash
  // unchanged.
  if (!CheckPasswordRules(APassword, Message))
    throw EArgumentException(Message);
  PasswordHash = HashPassword(APassword);
}

bool TUser::CheckPassword(const QString& APassword) const { return VerifyPassword(APassword, PasswordHash); }

bool TUser::HasValidPasswordHash() const { return IsKnownPasswordHash(PasswordHash); }

TUserPermissions TUser::FunctionPermissions(const QString& ACode) const {
  // An inactive user gets nothing and an admin gets all the registry offers. Otherwise direct and
  // role rights are unioned, view is implied, and the result is cut to the offer, but only when
  // both sides include view. Example: granted {upEdit} becomes {upView, upEdit}; against an offer
  // of {upView, upPrint} the result is {upView}.
  if (!IsActive)
    return {};
  const TUserPermissions Offered = AppFunctionPermissions(ACode);
  if (IsAdmin)
    return Offered;
  const TUserPermissions Granted = WithImpliedView(PermissionsOf(Permissions, ACode) | PermissionsOf(RolePermissions, ACode));
  if (Granted.Contains(upView) && Offered.Contains(upView))
    return Granted & Offered;
  return {};
}

bool TUser::HasPermission(const QString& ACode, TUserPermission APermission) const {
  return FunctionPermissions(ACode).Contains(APermission);
}

bool TUser::HasCompanyAccess(int32_t ACompanyId) const {
  // Admins, company 0 and an empty CompanyIds list all grant access; otherwise the company must be
  // listed.
  return IsAdmin || ACompanyId == 0 || CompanyIds.isEmpty() || CompanyIds.contains(ACompanyId);
}

TUserRoleIds TUser::EffectiveRoleIds(int32_t ACompanyId) const {
  TUserRoleIds Ids = RoleIds;
  // Company 0 means global roles only. Any other company adds its own roles before normalizing.
  if (ACompanyId != 0)
    Ids.append(RolesOfCompany(CompanyRoles, ACompanyId));
  return NormalizeIds(Ids);
}

void TUser::ApplyRoles(int32_t ACompanyId, const TUserRoles& ARoles) {
  // The leading :: selects the free RolePermissions routine, which the member of the same name
  // would otherwise hide. PermissionsCompanyId records which company the computed rights belong
  // to.
  RolePermissions = ::RolePermissions(ARoles, EffectiveRoleIds(ACompanyId));
  PermissionsCompanyId = ACompanyId;
}

QString TUser::DisplayName() const {
  const QString Name = CollapseSpaces(FullName);
  const QString TrimmedLogin = TrimControl(Login);
  // Gives "name (login)" when both exist, otherwise whichever is not empty, or an empty text.
  if (!Name.isEmpty() && !TrimmedLogin.isEmpty())
    return Format(QStringLiteral("%s (%s)"), Name, TrimmedLogin);
  return Name.isEmpty() ? TrimmedLogin : Name;
}

// ---- Validation ----

bool CheckPasswordRules(const QString& /*APassword*/, QString& AMessage) {
  AMessage.clear();
  return true;
}

TUserValidationResult ValidateLogin(const QString& ALogin) {
  const QString Login = TrimControl(ALogin);
  // Returns the first failing check; a default result means no error.
  if (Login.isEmpty())
    return TUserValidationResult::Create(ufLogin, QStringLiteral("Podaj login użytkownika."));
  if (Login.size() > MaxLogin)
    return TUserValidationResult::Create(ufLogin, Format(QStringLiteral("Login może mieć najwyżej %d znaków."), MaxLogin));
  if (ContainsWhiteSpace(Login))
    return TUserValidationResult::Create(ufLogin, QStringLiteral("Login nie może zawierać spacji."));
  return {};
}

TUserValidationResult ValidatePasswordPair(const QString& APassword, const QString& ARepeated) {
  QString Message;
  // The password rules are checked before the repetition, so a rule message takes priority over a
  // mismatch.
  if (!CheckPasswordRules(APassword, Message))
    return TUserValidationResult::Create(ufPassword, Message);
  if (APassword != ARepeated)
    return TUserValidationResult::Create(ufPasswordConfirm, QStringLiteral("Powtórzone hasło różni się od hasła."));
  return {};
}

TUserValidationResult ValidateUser(const TUser& AUser) {
  // Rules are checked on a normalized copy, so lengths are measured after trimming and collapsing.
  // Only the first broken rule is reported.
  const TUser U = AUser.Normalized();
  const TUserValidationResult LoginResult = ValidateLogin(U.Login);
  if (LoginResult.HasError())
    return LoginResult;
  if (!U.HasValidPasswordHash())
    return TUserValidationResult::Create(ufPassword, QStringLiteral("Ustaw hasło użytkownika."));
  if (U.FullName.size() > MaxFullName)
    return TUserValidationResult::Create(
        ufFullName, Format(QStringLiteral("Imię i nazwisko może mieć najwyżej %d znaków."), MaxFullName));
  if (U.Email.size() > MaxEmail)
    return TUserValidationResult::Create(ufEmail,
                                         Format(QStringLiteral("Adres e-mail może mieć najwyżej %d znaków."), MaxEmail));
  if (!U.Email.isEmpty()) {
    const qsizetype At = U.Email.indexOf(QLatin1Char('@'));
    // Example: "a@b" passes, while "@b" (At is 0) and "a@" (At is the last index) fail, as does
    // any address with blanks.
    if (At <= 0 || At == U.Email.size() - 1 || ContainsWhiteSpace(U.Email))
      return TUserValidationResult::Create(ufEmail, QStringLiteral("Nieprawidłowy adres e-mail."));
  }
  if (U.Notes.size() > MaxNotes)
    return TUserValidationResult::Create(ufNotes, Format(QStringLiteral("Uwagi mogą mieć najwyżej %d znaków."), MaxNotes));
  // Only direct permissions are checked for code length, not RolePermissions.
  const QString CodeMessage = TooLongCode(U.Permissions);
  if (!CodeMessage.isEmpty())
    return TUserValidationResult::Create(ufPermissions, CodeMessage);
  return {};
}

QString ValidateRole(const TUserRole& ARole) {
  // An empty returned text means the role is valid.
  const TUserRole R = ARole.Normalized();
  if (R.Name.isEmpty())
    return QStringLiteral("Podaj nazwę roli.");
  if (R.Name.size() > MaxRoleName)
    return Format(QStringLiteral("Nazwa roli może mieć najwyżej %d znaków."), MaxRoleName);
  if (R.Description.size() > MaxRoleDescription)
    return Format(QStringLiteral("Opis roli może mieć najwyżej %d znaków."), MaxRoleDescription);
  return TooLongCode(R.Permissions);
}
