#pragma once
// Program users, roles and rights: the plain records, the program-wide registry of rights-bearing
// functions, a user's effective rights and the validation of users and roles. No database access.
#include "common/uException.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>

VARENTA_DECLARE_EXCEPTION(EUserError, Exception);

enum TUserPermission { upView, upAdd, upEdit, upDelete, upPrint, upSend, upReceive };

// A set of permissions: seven flags in one byte.
class TUserPermissions {
public:
  constexpr TUserPermissions() = default;
  constexpr TUserPermissions(std::initializer_list<TUserPermission> AItems) {
    for (TUserPermission Item : AItems)
      FBits = static_cast<uint8_t>(FBits | Bit(Item));
  }
  static constexpr TUserPermissions FromBits(uint8_t ABits) {
    TUserPermissions Result;
    Result.FBits = static_cast<uint8_t>(ABits & AllBits);
    return Result;
  }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr bool Contains(TUserPermission AItem) const { return (FBits & Bit(AItem)) != 0; }
  constexpr TUserPermissions& Include(TUserPermission AItem) {
    FBits = static_cast<uint8_t>(FBits | Bit(AItem));
    return *this;
  }
  constexpr TUserPermissions& Exclude(TUserPermission AItem) {
    FBits = static_cast<uint8_t>(FBits & ~Bit(AItem));
    return *this;
  }
  friend constexpr TUserPermissions operator|(TUserPermissions A, TUserPermissions B) {
    return FromBits(static_cast<uint8_t>(A.FBits | B.FBits));
  }
  friend constexpr TUserPermissions operator&(TUserPermissions A, TUserPermissions B) {
    return FromBits(static_cast<uint8_t>(A.FBits & B.FBits));
  }
  friend constexpr TUserPermissions operator-(TUserPermissions A, TUserPermissions B) {
    return FromBits(static_cast<uint8_t>(A.FBits & ~B.FBits));
  }
  friend constexpr bool operator==(TUserPermissions A, TUserPermissions B) { return A.FBits == B.FBits; }

private:
  static constexpr uint8_t AllBits = 0x7F;
  static constexpr uint8_t Bit(TUserPermission AItem) { return static_cast<uint8_t>(1u << AItem); }
  uint8_t FBits = 0;
};

// View, add, edit, delete and print: what a function offers by default.
constexpr TUserPermissions StandardPermissions{upView, upAdd, upEdit, upDelete, upPrint};

// A registered program function.
struct TAppFunction {
  QString Code;                // at most 50 characters, upper case, no white space
  QString Caption;
  QString Group;
  TUserPermissions Available;  // holds upView whenever not empty
};
using TAppFunctions = QList<TAppFunction>;

struct TFunctionPermission {
  QString FunctionCode;
  TUserPermissions Permissions;

  bool operator==(const TFunctionPermission&) const = default;
};
using TFunctionPermissions = QList<TFunctionPermission>;

// Role ids, and also firm ids.
using TUserRoleIds = QList<int32_t>;

struct TUserCompanyRole {
  int32_t CompanyId = 0;
  int32_t RoleId = 0;

  bool operator==(const TUserCompanyRole&) const = default;
};
using TUserCompanyRoles = QList<TUserCompanyRole>;

// A firm offered in the user windows.
struct TUserCompanyInfo {
  int32_t Id = 0;
  QString Name;      // the firm's short name
  QString Identity;  // "NIP " + NIP text, or the e-mail of a revenue-records firm
};
using TUserCompanyInfos = QList<TUserCompanyInfo>;

struct TUserRole {
  int32_t Id = 0;
  QString Name;         // at most 100, unique among roles ignoring case
  QString Description;  // at most 500
  bool IsActive = true; // an inactive role grants nothing
  TFunctionPermissions Permissions;
  QDateTime CreatedAt;
  QDateTime ModifiedAt;

  void Clear() { *this = TUserRole(); }
  TUserRole Normalized() const;
};
using TUserRoles = QList<TUserRole>;

struct TUser {
  int32_t Id = 0;
  QString Login;        // at most 50, no white space, unique ignoring case
  QString FullName;     // at most 100
  QString Email;        // at most 100
  QString PasswordHash;
  bool IsAdmin = false;
  bool IsActive = true;
  bool MustChangePassword = false;
  QString Notes;        // at most 1000
  QDateTime CreatedAt;
  QDateTime ModifiedAt;
  QDateTime LastLoginAt;
  QDateTime PreviousLoginAt; // in memory only
  int32_t WindowScale = 0;   // 100, 125, 150, or 0 = none stored
  TFunctionPermissions Permissions;     // own rights
  TUserRoleIds RoleIds;                 // roles held in every firm
  TFunctionPermissions RolePermissions; // computed from roles, never stored
  TUserRoleIds CompanyIds;              // firms the user may work in; empty = all
  TUserCompanyRoles CompanyRoles;       // roles held in one firm
  int32_t PermissionsCompanyId = 0;     // firm whose roles RolePermissions includes; 0 = none

  void Clear() { *this = TUser(); }
  TUser Normalized() const;
  // Raises EArgumentException when the password rules refuse the password.
  void SetPassword(const QString& APassword);
  bool CheckPassword(const QString& APassword) const;
  bool HasValidPasswordHash() const;
  TUserPermissions FunctionPermissions(const QString& ACode) const;
  bool HasPermission(const QString& ACode, TUserPermission APermission) const;
  bool HasCompanyAccess(int32_t ACompanyId) const;
  TUserRoleIds EffectiveRoleIds(int32_t ACompanyId) const;
  void ApplyRoles(int32_t ACompanyId, const TUserRoles& ARoles);
  // "Full Name (login)", or whichever of the two is not empty.
  QString DisplayName() const;
};
using TUsers = QList<TUser>;

enum TUserField { ufNone, ufLogin, ufPassword, ufPasswordConfirm, ufFullName, ufEmail, ufNotes, ufPermissions, ufCompanies };

struct TUserValidationResult {
  TUserField Field = ufNone;
  QString Message; // empty = valid

  bool HasError() const { return !Message.isEmpty(); }
  static TUserValidationResult Create(TUserField AField, const QString& AMessage) { return {AField, AMessage}; }
};

// Function registry (program-wide, in registration order).
// Raises EArgumentException for an empty code, one over 50 characters or one holding white space.
void RegisterAppFunction(const QString& ACode, const QString& ACaption, const QString& AGroup,
                         TUserPermissions AAvailable);
bool IsAppFunctionRegistered(const QString& ACode);
bool FindAppFunction(const QString& ACode, TAppFunction& AFunction);
TAppFunctions AppFunctions();
// What the function offers; StandardPermissions for a code that is not registered.
TUserPermissions AppFunctionPermissions(const QString& ACode);
// Empties the registry (at program end, and between tests).
void ClearAppFunctions();

// Permission and text routines.
QString PermissionCaption(TUserPermission APermission);
QString PermissionColumn(TUserPermission APermission);
QString PermissionDeniedMessage(TUserPermission APermission);
QString PermissionsText(TUserPermissions APermissions);
TUserPermissions WithImpliedView(TUserPermissions APermissions);
QString CollapseSpaces(const QString& AText);
bool ContainsWhiteSpace(const QString& AText);
QString NormalizeFunctionCode(const QString& ACode);
bool IsValidWindowScale(int32_t AScale);

// List operations. The index-checked ones raise EArgumentOutOfRangeException and leave the list as it was.
int IndexOfAppFunction(const TAppFunctions& AFunctions, const QString& ACode);
int IndexOfPermission(const TFunctionPermissions& AList, const QString& ACode);
void DeletePermissionAt(TFunctionPermissions& AList, int AIndex);
void ReplacePermissionAt(TFunctionPermissions& AList, int AIndex, const TFunctionPermission& AItem);
TUserPermissions PermissionsOf(const TFunctionPermissions& AList, const QString& ACode);
// Replaces or appends the entry (view implied); an empty set removes it.
void SetPermissions(TFunctionPermissions& AList, const QString& ACode, TUserPermissions APermissions);
TFunctionPermissions NormalizePermissionList(const TFunctionPermissions& AList);

void DeleteIdAt(TUserRoleIds& AList, int AIndex);
bool ContainsId(const TUserRoleIds& AList, int32_t AId);
TUserRoleIds NormalizeIds(const TUserRoleIds& AList);

bool ContainsCompanyRole(const TUserCompanyRoles& AList, int32_t ACompanyId, int32_t ARoleId);
TUserRoleIds RolesOfCompany(const TUserCompanyRoles& AList, int32_t ACompanyId);
void SetCompanyRole(TUserCompanyRoles& AList, int32_t ACompanyId, int32_t ARoleId, bool AOn);
TUserCompanyRoles NormalizeCompanyRoles(const TUserCompanyRoles& AList);

void AddUserCompanyInfo(TUserCompanyInfos& AList, const TUserCompanyInfo& AItem);
int IndexOfCompany(const TUserCompanyInfos& AList, int32_t AId);
// "wszystkie" for an empty id list, else the names of the listed firms joined by ", ".
QString CompanyListText(const TUserCompanyInfos& ACompanies, const TUserRoleIds& AIds);

int IndexOfUser(const TUsers& AList, int32_t AId);
int IndexOfRole(const TUserRoles& AList, int32_t AId);
int IndexOfRoleName(const TUserRoles& AList, const QString& AName);
// The merged rights of the active roles whose ids are listed.
TFunctionPermissions RolePermissions(const TUserRoles& ARoles, const TUserRoleIds& AIds);
QString RoleListText(const TUserRoles& ARoles, const TUserRoleIds& AIds);

// Validation: the first fault.
bool CheckPasswordRules(const QString& APassword, QString& AMessage);
TUserValidationResult ValidateLogin(const QString& ALogin);
TUserValidationResult ValidatePasswordPair(const QString& APassword, const QString& ARepeated);
TUserValidationResult ValidateUser(const TUser& AUser);
QString ValidateRole(const TUserRole& ARole);
