// The login operations of TUserRepository: password checks, password changes and remember tokens.
#include "users/uUserRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uFileEncryption.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "users/uPasswordHash.h"
#include "users/uUserRepositorySql.h"

#include <QCryptographicHash>

namespace {

// Names are trimmed and then cut to this length both when a token is stored and when one is
// checked, so the two sides always compare the same prefix.
const int ComputerNameLength = 100;

// The stored form of a computer name.
QString ComputerKey(const QString& AName) { return AName.trimmed().left(ComputerNameLength); }

// Only this SHA-256 digest of a remember secret is stored, as 64 lower-case hex characters; the
// plain secret is handed back to the caller only.
QString SecretDigest(const QString& ASecret) {
  return QString::fromLatin1(QCryptographicHash::hash(ASecret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// An unknown login and a wrong password give the same text, so the message does not tell which of
// the two happened.
QString LoginResultText(TLoginResult AResult) {
  switch (AResult) {
  case lrSuccess: return QStringLiteral("Zalogowano.");
  case lrUnknownUser:
  case lrWrongPassword: return QStringLiteral("Nieprawidłowy login lub hasło.");
  case lrInactive: return QStringLiteral("Konto użytkownika jest nieaktywne. Skontaktuj się z administratorem.");
  case lrRememberExpired: return QStringLiteral("Zapamiętane logowanie wygasło albo zostało cofnięte - zaloguj się loginem i hasłem.");
  }
  return QString();
}

// The checks run in this order: login found, then password matching, then account active. A
// failure returns before anything is written, so the login stamp moves only on success.
TLoginResult TUserRepository::Authenticate(const QString& ALogin, const QString& APassword, TUser& AUser) {
  AUser.Clear();
  TUser U;
  if (!FindByLogin(ALogin, U))
    return lrUnknownUser;
  if (!U.CheckPassword(APassword))
    return lrWrongPassword;
  if (!U.IsActive)
    return lrInactive;
  // PreviousLoginAt exists only in the returned record; the UPDATE stores the new last-login stamp
  // and the hash.
  U.PreviousLoginAt = U.LastLoginAt;
  U.LastLoginAt = Now();
  // When NeedsRehash flags the stored hash, a fresh one is derived while the plain password is at
  // hand. skrot_hasla is written either way, unchanged when no rehash is needed.
  if (NeedsRehash(U.PasswordHash))
    U.PasswordHash = HashPassword(APassword);
  TDbQuery Q(*FConnection, QStringLiteral("UPDATE uzytkownik SET data_ostatniego_logowania = :data_ostatniego_logowania, "
                                          "skrot_hasla = :skrot_hasla WHERE id = :id"));
  Q.SetDateTimeParam(QStringLiteral("data_ostatniego_logowania"), U.LastLoginAt);
  BindUserText(Q, QStringLiteral("skrot_hasla"), U.PasswordHash);
  Q.SetParam(QStringLiteral("id"), U.Id);
  Q.ExecSQL();
  AUser = U;
  return lrSuccess;
}

// The rules are checked before anything else, and their message becomes the EUserError text. The
// update also clears wymagana_zmiana_hasla.
void TUserRepository::ChangePassword(int32_t AUserId, const QString& ANewPassword) {
  QString Fault;
  if (!CheckPasswordRules(ANewPassword, Fault))
    throw EUserError(Fault);
  const QString Hash = HashPassword(ANewPassword); // outside the transaction: the derivation takes a while
  InTransaction([&] {
    TDbQuery Q(*FConnection, QStringLiteral("UPDATE uzytkownik SET skrot_hasla = :skrot_hasla, wymagana_zmiana_hasla = 0, "
                                            "data_modyfikacji = :data_modyfikacji WHERE id = :id"));
    BindUserText(Q, QStringLiteral("skrot_hasla"), Hash);
    Q.SetDateTimeParam(QStringLiteral("data_modyfikacji"), Now());
    Q.SetParam(QStringLiteral("id"), AUserId);
    // Zero updated rows means no user has this id. Raising here skips the token deletion below.
    if (Q.ExecSQL() == 0)
      throw EUserError(Format(QStringLiteral("Użytkownik o identyfikatorze %d nie istnieje."), AUserId));
    // Removing every remember token, and any trusted TOTP rows, makes each remembered computer log
    // in again with the new password.
    DeleteRememberTokens(AUserId);
  });
}

// The selector is 16 random bytes (32 hex characters) and is stored as it is, so lookups can find
// the row. The secret is 32 bytes (64 hex characters) and only its digest is stored. The token is
// valid until now plus RememberTokenDays.
void TUserRepository::CreateRememberToken(int32_t AUserId, const QString& AComputerName, QString& ASelector,
                                          QString& ASecret) {
  const QString Selector = QString::fromLatin1(TFileEncryption::RandomBytes(16).toHex());
  const QString Secret = QString::fromLatin1(TFileEncryption::RandomBytes(32).toHex());
  const QDateTime Stamp = Now();
  TDbQuery Q(*FConnection, QStringLiteral("INSERT INTO uzytkownik_zapamietanie (id_uzytkownik, selektor, skrot_klucza, stanowisko, "
                                          "utworzono, wazny_do, ostatnie_uzycie) VALUES (:id_uzytkownik, :selektor, :skrot_klucza, "
                                          ":stanowisko, :utworzono, :wazny_do, :ostatnie_uzycie)"));
  Q.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
  BindUserText(Q, QStringLiteral("selektor"), Selector);
  BindUserText(Q, QStringLiteral("skrot_klucza"), SecretDigest(Secret));
  BindUserText(Q, QStringLiteral("stanowisko"), ComputerKey(AComputerName));
  Q.SetDateTimeParam(QStringLiteral("utworzono"), Stamp);
  Q.SetDateTimeParam(QStringLiteral("wazny_do"), Stamp.addDays(RememberTokenDays));
  Q.SetDateTimeParam(QStringLiteral("ostatnie_uzycie"), Stamp);
  Q.ExecSQL();
  ASelector = Selector;
  ASecret = Secret;
}

TLoginResult TUserRepository::AuthenticateToken(const QString& ASelector, const QString& ASecret, const QString& AComputerName,
                                                TUser& AUser) {
  AUser.Clear();
  const QString Selector = ASelector.trimmed();
  const QString Secret = ASecret.trimmed();
  // A blank selector or secret is refused without a database read.
  if (Selector.isEmpty() || Secret.isEmpty())
    return lrRememberExpired;
  int32_t UserId = 0;
  QString Digest;
  QString Computer;
  QDateTime ValidUntil;
  {
    TDbQuery Q(*FConnection, QStringLiteral("SELECT id_uzytkownik, skrot_klucza, stanowisko, wazny_do FROM uzytkownik_zapamietanie "
                                            "WHERE selektor = :selektor"));
    BindUserText(Q, QStringLiteral("selektor"), Selector);
    Q.Open();
    if (Q.Eof())
      return lrRememberExpired;
    UserId = static_cast<int32_t>(Q.FieldInteger(0));
    // The digest is lowered so that it matches the lower-case hex SecretDigest produces, even when
    // the stored text is in upper case.
    Digest = Q.FieldText(1).toLower();
    Computer = Q.FieldText(2);
    ValidUntil = Q.FieldDateTime(3);
  }
  const QDateTime Stamp = Now();
  // A token is refused when its expiry is missing or past, when the computer differs (ignoring
  // case, after ComputerKey), or when the digest bytes differ.
  const bool Rejected = !ValidUntil.isValid() || Stamp > ValidUntil ||
                        ComputerKey(Computer).compare(ComputerKey(AComputerName), Qt::CaseInsensitive) != 0 ||
                        !SameBytes(SecretDigest(Secret).toLatin1(), Digest.toLatin1());
  TUser U;
  // A refused token, or one whose user no longer exists, is deleted. A later try with the same
  // selector then stops at the lookup.
  if (Rejected || !FindById(UserId, U)) {
    DeleteRememberToken(Selector);
    return lrRememberExpired;
  }
  // An inactive account keeps its token untouched: it is neither deleted nor extended.
  if (!U.IsActive)
    return lrInactive;
  U.PreviousLoginAt = U.LastLoginAt;
  U.LastLoginAt = Stamp;
  {
    TDbQuery Q(*FConnection, QStringLiteral("UPDATE uzytkownik SET data_ostatniego_logowania = :data_ostatniego_logowania WHERE id = :id"));
    Q.SetDateTimeParam(QStringLiteral("data_ostatniego_logowania"), Stamp);
    Q.SetParam(QStringLiteral("id"), U.Id);
    Q.ExecSQL();
  }
  // Each successful use slides the expiry forward. For example, with RememberTokenDays at 30, a
  // token used on day 10 becomes valid until day 40.
  TDbQuery Q(*FConnection, QStringLiteral("UPDATE uzytkownik_zapamietanie SET wazny_do = :wazny_do, ostatnie_uzycie = :ostatnie_uzycie "
                                          "WHERE selektor = :selektor"));
  Q.SetDateTimeParam(QStringLiteral("wazny_do"), Stamp.addDays(RememberTokenDays));
  Q.SetDateTimeParam(QStringLiteral("ostatnie_uzycie"), Stamp);
  BindUserText(Q, QStringLiteral("selektor"), Selector);
  Q.ExecSQL();
  AUser = U;
  return lrSuccess;
}

void TUserRepository::DeleteRememberToken(const QString& ASelector) {
  TDbQuery Q(*FConnection, QStringLiteral("DELETE FROM uzytkownik_zapamietanie WHERE selektor = :selektor"));
  BindUserText(Q, QStringLiteral("selektor"), ASelector);
  Q.ExecSQL();
}

void TUserRepository::DeleteRememberTokens(int32_t AUserId) {
  {
    TDbQuery Q(*FConnection, QStringLiteral("DELETE FROM uzytkownik_zapamietanie WHERE id_uzytkownik = :id_uzytkownik"));
    Q.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
    Q.ExecSQL();
  }
  // The TableExists guard lets this run on a database that has no uzytkownik_totp_zaufane table.
  if (TableExists(*FConnection, QStringLiteral("uzytkownik_totp_zaufane"))) {
    TDbQuery Q(*FConnection, QStringLiteral("DELETE FROM uzytkownik_totp_zaufane WHERE id_uzytkownik = :id_uzytkownik"));
    Q.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
    Q.ExecSQL();
  }
}

int TUserRepository::RememberTokenCount(int32_t AUserId) const {
  TDbQuery Q(*FConnection, QStringLiteral("SELECT COUNT(*) FROM uzytkownik_zapamietanie WHERE id_uzytkownik = :id_uzytkownik"));
  Q.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
  Q.Open();
  return static_cast<int>(Q.FieldInteger(0));
}
