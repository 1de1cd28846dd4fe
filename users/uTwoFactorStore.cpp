/*
 * Keeps each user's two-step verification state in three tables, using a connection it does not
 * own. Setting up runs BeginSetup, which writes a pending key to sekret_nowy, and then
 * ConfirmSetup. ConfirmSetup moves that key to sekret, turns the account on and issues recovery
 * codes. Verify then checks each login code against the active key or an unused recovery code, and
 * every miss goes through CountFailure's counter and lock. Trust and IsTrusted issue and check
 * selector/secret tokens whose secret half is stored only as a SHA-256 digest. Every time stamp
 * comes from Now(), so an injected clock drives all expiry and lock decisions.
 */
#include "users/uTwoFactorStore.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uDbRowMapping.h"
#include "db/uFileEncryption.h"
#include "platform/uDbConnection.h"
#include "users/uTotp.h"

#include <QCryptographicHash>

namespace {

// Parameter names bound by most queries here: KId fills :id_uzytkownik and KNow fills :teraz. The
// SQL texts and these constants must change together.
const QString KId = QStringLiteral("id_uzytkownik");
const QString KNow = QStringLiteral("teraz");

// Returns the lower-case hexadecimal SHA-256 of the UTF-8 bytes, 64 characters long. Trust stores
// this digest and IsTrusted compares against it, so both must keep this exact encoding.
QString Sha256Hex(const QString& AText) {
  return QString::fromLatin1(QCryptographicHash::hash(AText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A text bound as it is (an empty text stays "", never NULL).
void BindText(TDbQuery& AQuery, const QString& AName, const QString& AText) {
  AQuery.SetValueParam(AName, QVariant(AText));
}

// Runs a query that yields one value, such as SELECT COUNT(*), bound to the user id and a time,
// and returns the first column of the first row.
int64_t CountOf(TDbConnection& AConnection, const QString& ASql, int32_t AUserId, const QDateTime& ANow) {
  TDbQuery q(AConnection, ASql);
  q.SetParam(KId, AUserId);
  q.SetDateTimeParam(KNow, ANow);
  q.Open();
  return q.FieldInteger(0);
}

// Runs a statement with the user id and, when it has it, now.
int64_t ExecForUser(TDbConnection& AConnection, const QString& ASql, int32_t AUserId, const QDateTime& ANow = QDateTime()) {
  TDbQuery q(AConnection, ASql);
  q.SetParam(KId, AUserId);
  q.SetDateTimeParam(KNow, ANow);
  return q.ExecSQL();
}

} // namespace

// Enabled wins over Required, so an account that is required and already on shows the enabled
// text. The enabled date is added only when set, followed by the recovery-code and
// trusted-computer counts.
QString TTwoFactorState::Text() const {
  if (Enabled) {
    QString text = QStringLiteral("Włączone");
    if (EnabledAt.isValid()) text += QStringLiteral(" od ") + TAppDateText::DateText(EnabledAt);
    return text + Format(QStringLiteral(" - kody zapasowe: %d, zaufane komputery: %d"), RecoveryCodesLeft, TrustedCount);
  }
  if (Required) return QStringLiteral("Wymagane przez administratora - do włączenia przy następnym logowaniu");
  return QStringLiteral("Wyłączone");
}

QString TwoFactorCheckText(TTwoFactorCheck ACheck) {
  switch (ACheck) {
  case tfcOk: return QString();
  case tfcWrongCode:
    return QStringLiteral("Niepoprawny kod. Wpisz aktualny kod z aplikacji (zmienia się co 30 sekund) albo kod zapasowy.");
  case tfcLocked:
    // LockMinutes is LockSeconds / 60, so 900 seconds shows as 15 minutes. This keeps the text in
    // step with the lock that CountFailure sets.
    return Format(QStringLiteral("Zbyt wiele błędnych kodów - logowanie dwuetapowe zablokowane na %d minut."),
                  TUserTwoFactor::LockMinutes);
  case tfcNotEnabled: return QStringLiteral("Logowanie dwuetapowe nie jest włączone dla tego konta.");
  case tfcMissingSecret:
    return QStringLiteral("Logowanie dwuetapowe tego konta jest włączone, ale brak klucza aplikacji uwierzytelniającej. "
                          "Administrator musi wyłączyć logowanie dwuetapowe tego konta i włączyć je ponownie.");
  }
  // Reached only for a value outside the enumerators, which gives an empty message just like
  // tfcOk.
  return QString();
}

TUserTwoFactor::TUserTwoFactor(TDbConnection* AConnection) : FConnection(AConnection) {
  if (!FConnection) throw EArgumentNilException(QStringLiteral("Logowanie dwuetapowe wymaga połączenia z bazą danych."));
}

// Every expiry, lock and time stamp in the store goes through here, so a clock given to SetClock
// controls them all.
QDateTime TUserTwoFactor::Now() const { return FClock ? FClock() : QDateTime::currentDateTime(); }

bool TUserTwoFactor::SchemaExists() const {
  // Returns false at the first missing table.
  for (const QString& table : {QStringLiteral("uzytkownik_totp"), QStringLiteral("uzytkownik_totp_kod"),
                               QStringLiteral("uzytkownik_totp_zaufane")})
    if (!TableExists(*FConnection, table)) return false;
  return true;
}

TTwoFactorState TUserTwoFactor::State(int32_t AUserId) const {
  TTwoFactorState state;
  state.UserId = AUserId;
  // One instant serves both the lock check and the trusted count, so the two agree.
  const QDateTime now = Now();
  {
    using M = TDbRowMapping<TTwoFactorState>;
    using S = TTwoFactorState;
    // A function-local static, built on the first call and reused. The SELECT list is generated
    // from it, so the columns read and the fields filled stay aligned.
    static const M Map(QStringLiteral("uzytkownik_totp"), {
                                                              M::Field<&S::Enabled>("wlaczone", dcuSelect),
                                                              M::Field<&S::Required>("wymagane", dcuSelect),
                                                              M::Field<&S::EnabledAt>("data_wlaczenia", dcuSelect),
                                                              M::Field<&S::LockedUntil>("blokada_do", dcuSelect),
                                                          });
    TDbQuery q(*FConnection, QStringLiteral("SELECT ") + Map.SelectList() +
                                 QStringLiteral(" FROM uzytkownik_totp WHERE id_uzytkownik = :id_uzytkownik"));
    q.SetParam(KId, AUserId);
    q.Open();
    // Without a row, the flags, the date and the lock keep their defaults, but the two counts
    // below are still read.
    if (!q.Eof()) {
      TDbRowReader<TTwoFactorState>(Map, q).Read(state);
      // A lock that has passed is no lock.
      if (!(state.LockedUntil.isValid() && state.LockedUntil > now)) state.LockedUntil = QDateTime();
    }
  }
  // Only codes with uzyty NULL count, so used recovery codes drop out. Trusted rows count only
  // while wazny_do is later than now.
  state.RecoveryCodesLeft = static_cast<int32_t>(CountOf(
      *FConnection, QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_kod WHERE id_uzytkownik = :id_uzytkownik AND uzyty IS NULL"),
      AUserId, now));
  state.TrustedCount = static_cast<int32_t>(CountOf(
      *FConnection,
      QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp_zaufane WHERE id_uzytkownik = :id_uzytkownik AND wazny_do > :teraz"),
      AUserId, now));
  return state;
}

TTwoFactorNeed TUserTwoFactor::LoginNeed(int32_t AUserId, const QString& ASelector, const QString& ASecret) const {
  const TTwoFactorState state = State(AUserId);
  if (state.Enabled) {
    // The missing key is checked before the trust token, so a trusted computer cannot skip the
    // code on an account whose key is gone.
    if (ReadRow(AUserId).Secret.isEmpty()) return tfnMissingSecret;
    return IsTrusted(AUserId, ASelector, ASecret) ? tfnNone : tfnCode;
  }
  // Off and required means the login must run a set-up; off and not required needs nothing.
  return state.Required ? tfnSetup : tfnNone;
}

bool TUserTwoFactor::IsTrusted(int32_t AUserId, const QString& ASelector, const QString& ASecret) const {
  const QString selector = ASelector.trimmed();
  const QString secret = ASecret.trimmed();
  // Blank halves or a non-positive user id fail before any query runs.
  if (AUserId <= 0 || selector.isEmpty() || secret.isEmpty()) return false;
  TDbQuery q(*FConnection, QStringLiteral("SELECT id_uzytkownik, skrot_klucza, wazny_do FROM uzytkownik_totp_zaufane "
                                          "WHERE selektor = :selektor"));
  BindText(q, QStringLiteral("selektor"), selector);
  q.Open();
  // The row is found by selector alone and must then belong to the given user, so another user's
  // token is rejected.
  if (q.Eof() || q.FieldInteger(0) != AUserId) return false;
  // The stored digest is trimmed and lower-cased before it is compared with the digest of the
  // trimmed secret, which Sha256Hex already gives in lower case.
  if (!TTotp::SameCode(q.FieldText(1).trimmed().toLower(), Sha256Hex(secret))) return false;
  const QDateTime validTo = q.FieldDateTime(2);
  // Expiry is strict: a token whose wazny_do equals now is no longer trusted.
  return validTo.isValid() && validTo > Now();
}

TUserTwoFactor::TRow TUserTwoFactor::ReadRow(int32_t AUserId) const {
  using M = TDbRowMapping<TRow>;
  // The key is read through a custom reader that trims it. A key of only blanks therefore reads as
  // empty and counts as missing in LoginNeed and Verify.
  static const M Map(QStringLiteral("uzytkownik_totp"),
                     {
                         M::Custom(
                             "sekret", dcuSelect, [](TRow& R, const TDbQuery& Q, int I) { R.Secret = Q.FieldText(I).trimmed(); },
                             nullptr),
                         M::Field<&TRow::Enabled>("wlaczone", dcuSelect),
                         M::Field<&TRow::LastStep>("ostatni_krok", dcuSelect),
                         M::Field<&TRow::LockedUntil>("blokada_do", dcuSelect),
                     });
  TRow row;
  TDbQuery q(*FConnection, QStringLiteral("SELECT ") + Map.SelectList() +
                               QStringLiteral(" FROM uzytkownik_totp WHERE id_uzytkownik = :id_uzytkownik"));
  q.SetParam(KId, AUserId);
  q.Open();
  // With no row, Exists and Enabled stay false, so Verify answers tfcNotEnabled and Disable does
  // nothing.
  if (q.Eof()) return row;
  TDbRowReader<TRow>(Map, q).Read(row);
  row.Exists = true;
  return row;
}

void TUserTwoFactor::EnsureRow(int32_t AUserId) {
  // Inserts a row only when none exists, so BeginSetup and SetRequired always have a row to
  // update.
  if (AUserId <= 0) throw ETwoFactorError(QStringLiteral("Brak użytkownika dla logowania dwuetapowego."));
  if (CountOf(*FConnection, QStringLiteral("SELECT COUNT(*) FROM uzytkownik_totp WHERE id_uzytkownik = :id_uzytkownik"),
              AUserId, QDateTime()) > 0)
    return;
  // A new row starts off and not required, with step and failures at zero and no key.
  TDbQuery q(*FConnection, QStringLiteral("INSERT INTO uzytkownik_totp (id_uzytkownik, wlaczone, wymagane, ostatni_krok, bledy, "
                                          "data_modyfikacji) VALUES (:id_uzytkownik, 0, 0, 0, 0, :data_modyfikacji)"));
  q.SetParam(KId, AUserId);
  q.SetDateTimeParam(QStringLiteral("data_modyfikacji"), Now());
  q.ExecSQL();
}

QString TUserTwoFactor::BeginSetup(int32_t AUserId) {
  EnsureRow(AUserId);
  // Only sekret_nowy is written, while sekret and wlaczone keep their values. An enabled account
  // therefore keeps working with its old key until ConfirmSetup succeeds.
  const QString secret = TTotp::NewSecret();
  TDbQuery q(*FConnection, QStringLiteral("UPDATE uzytkownik_totp SET sekret_nowy = :sekret_nowy, data_modyfikacji = :data_modyfikacji "
                                          "WHERE id_uzytkownik = :id_uzytkownik"));
  BindText(q, QStringLiteral("sekret_nowy"), secret);
  q.SetDateTimeParam(QStringLiteral("data_modyfikacji"), Now());
  q.SetParam(KId, AUserId);
  q.ExecSQL();
  return secret;
}

// Returns the column exactly as stored (empty with no row). ConfirmSetup needs this exact value so
// its UPDATE matches the row.
QString TUserTwoFactor::RawPendingSecret(int32_t AUserId) const {
  TDbQuery q(*FConnection, QStringLiteral("SELECT sekret_nowy FROM uzytkownik_totp WHERE id_uzytkownik = :id_uzytkownik"));
  q.SetParam(KId, AUserId);
  q.Open();
  return q.Eof() ? QString() : q.FieldText(0);
}

QString TUserTwoFactor::PendingSecret(int32_t AUserId) const { return RawPendingSecret(AUserId).trimmed(); }

QStringList TUserTwoFactor::DistinctRecoveryCodes() const {
  QStringList codes;
  // Draws until there are RecoveryCodeCount (10) distinct codes; a repeated draw is thrown away,
  // not counted.
  while (codes.size() < RecoveryCodeCount) {
    const QString code = TTotp::NewRecoveryCode();
    if (!codes.contains(code)) codes.append(code);
  }
  return codes;
}

void TUserTwoFactor::ReplaceRecoveryCodes(int32_t AUserId, const QStringList& ACodes) {
  // Deletes all of the user's codes, used or not, before inserting the new hashes, so earlier
  // codes stop working. Callers run this inside DbInTransaction so the delete and the inserts land
  // together.
  ExecForUser(*FConnection, QStringLiteral("DELETE FROM uzytkownik_totp_kod WHERE id_uzytkownik = :id_uzytkownik"), AUserId);
  TDbQuery q(*FConnection, QStringLiteral("INSERT INTO uzytkownik_totp_kod (id_uzytkownik, skrot_kodu) VALUES (:id_uzytkownik, :skrot_kodu)"));
  // One statement is reused and both parameters are bound again on each pass. Only each code's
  // hash reaches the database.
  for (const QString& code : ACodes) {
    q.SetParam(KId, AUserId);
    BindText(q, QStringLiteral("skrot_kodu"), TTotp::RecoveryCodeHash(code));
    q.ExecSQL();
  }
}

TTwoFactorCheck TUserTwoFactor::ConfirmSetup(int32_t AUserId, const QString& ACode, QStringList& ARecoveryCodes) {
  ARecoveryCodes.clear();
  const QString stored = RawPendingSecret(AUserId);
  const QString pending = stored.trimmed();
  // Emptiness is judged on the trimmed key, but the untrimmed value is bound below because the
  // WHERE compares the column exactly.
  if (pending.isEmpty()) return tfcNotEnabled;
  const QDateTime now = Now();
  int64_t step = 0;
  // A wrong code returns here without CountFailure, so failed set-up attempts never lock the
  // account. On success, step receives the accepted time step and is stored as ostatni_krok.
  if (!TTotp::VerifyCode(pending, ACode, now.toUTC(), 0, step)) return tfcWrongCode;
  // The codes are drawn before the transaction, so the list written is the same list handed back.
  const QStringList codes = DistinctRecoveryCodes();
  bool replaced = true;
  DbInTransaction(*FConnection, [&] {
    // Only the pending key this window read: a set-up begun meanwhile elsewhere keeps its own key.
    TDbQuery q(*FConnection,
               QStringLiteral("UPDATE uzytkownik_totp SET sekret = sekret_nowy, sekret_nowy = NULL, wlaczone = 1, "
                              "ostatni_krok = :ostatni_krok, bledy = 0, blokada_do = NULL, data_wlaczenia = :teraz, "
                              "data_modyfikacji = :teraz WHERE id_uzytkownik = :id_uzytkownik AND sekret_nowy = :pending"));
    q.SetParam(QStringLiteral("ostatni_krok"), step);
    q.SetDateTimeParam(KNow, now);
    q.SetParam(KId, AUserId);
    BindText(q, QStringLiteral("pending"), stored);
    // Zero changed rows means sekret_nowy no longer equals what was read. The lambda then leaves
    // before writing codes, and the call answers tfcNotEnabled with ARecoveryCodes left empty.
    if (q.ExecSQL() != 1) {
      replaced = false;
      return;
    }
    ReplaceRecoveryCodes(AUserId, codes);
  });
  if (!replaced) return tfcNotEnabled;
  // The plain codes reach the caller only after the transaction; the database keeps just their
  // hashes.
  ARecoveryCodes = codes;
  return tfcOk;
}

void TUserTwoFactor::Disable(int32_t AUserId) {
  if (!ReadRow(AUserId).Exists) return;
  const QDateTime now = Now();
  // The row reset and both deletes run in one transaction. wymagane is absent from the UPDATE,
  // which is why the requirement survives.
  DbInTransaction(*FConnection, [&] {
    ExecForUser(*FConnection,
                QStringLiteral("UPDATE uzytkownik_totp SET sekret = NULL, sekret_nowy = NULL, wlaczone = 0, ostatni_krok = 0, "
                               "bledy = 0, blokada_do = NULL, data_wlaczenia = NULL, data_modyfikacji = :teraz "
                               "WHERE id_uzytkownik = :id_uzytkownik"),
                AUserId, now);
    ExecForUser(*FConnection, QStringLiteral("DELETE FROM uzytkownik_totp_kod WHERE id_uzytkownik = :id_uzytkownik"), AUserId);
    ExecForUser(*FConnection, QStringLiteral("DELETE FROM uzytkownik_totp_zaufane WHERE id_uzytkownik = :id_uzytkownik"), AUserId);
  });
}

void TUserTwoFactor::SetRequired(int32_t AUserId, bool ARequired) {
  // EnsureRow runs first, so the requirement can be set for a user who never began a set-up. The
  // flag is stored as 1 or 0.
  EnsureRow(AUserId);
  TDbQuery q(*FConnection, QStringLiteral("UPDATE uzytkownik_totp SET wymagane = :wymagane, data_modyfikacji = :teraz "
                                          "WHERE id_uzytkownik = :id_uzytkownik"));
  q.SetParam(QStringLiteral("wymagane"), ARequired ? 1 : 0);
  q.SetDateTimeParam(KNow, Now());
  q.SetParam(KId, AUserId);
  q.ExecSQL();
}

TTwoFactorCheck TUserTwoFactor::Verify(int32_t AUserId, const QString& ACode) {
  const TRow row = ReadRow(AUserId);
  // The checks run in order: not enabled, missing key, active lock. A locked account is refused
  // before its code is examined, and none of these early answers counts as a failure.
  if (!row.Enabled) return tfcNotEnabled;
  if (row.Secret.isEmpty()) return tfcMissingSecret;
  const QDateTime now = Now();
  if (row.LockedUntil.isValid() && now < row.LockedUntil) return tfcLocked;
  // The normalized length picks the check: TTotp::CodeDigits digits go to the key with the last
  // accepted step, and TTotp::RecoveryDigits digits go to the recovery codes. Any other length
  // fails and is counted.
  const QString digits = TTotp::NormalizeCode(ACode);
  bool ok = false;
  int64_t step = 0;
  if (digits.size() == TTotp::CodeDigits)
    ok = TTotp::VerifyCode(row.Secret, digits, now.toUTC(), row.LastStep, step);
  else if (digits.size() == TTotp::RecoveryDigits)
    ok = UseRecoveryCode(AUserId, digits);
  // Every rejected code goes through CountFailure. A recovery code leaves step at 0, so the UPDATE
  // then only clears failures and the lock. A key code with step 5 writes ostatni_krok = 5 only
  // where the stored step is below 5.
  if (!ok) return CountFailure(AUserId);
  // "ostatni_krok < :ostatni_krok" in the same statement: a code accepted meanwhile at another
  // workstation is not accepted here a second time.
  TDbQuery q(*FConnection, QStringLiteral("UPDATE uzytkownik_totp SET bledy = 0, blokada_do = NULL") +
                               (step > 0 ? QStringLiteral(", ostatni_krok = :ostatni_krok") : QString()) +
                               QStringLiteral(" WHERE id_uzytkownik = :id_uzytkownik") +
                               (step > 0 ? QStringLiteral(" AND ostatni_krok < :ostatni_krok") : QString()));
  q.SetParam(QStringLiteral("ostatni_krok"), step);
  q.SetParam(KId, AUserId);
  // With a step, zero changed rows means the guard refused it, and that counts as a failure. With
  // step 0 the row count is ignored.
  if (q.ExecSQL() == 0 && step > 0) return CountFailure(AUserId);
  return tfcOk;
}

bool TUserTwoFactor::UseRecoveryCode(int32_t AUserId, const QString& ADigits) {
  const QString hash = TTotp::RecoveryCodeHash(ADigits);
  // An empty hash fails before any query.
  if (hash.isEmpty()) return false;
  // "uzyty IS NULL" in the same statement: two logins racing for one code cannot both have it.
  TDbQuery q(*FConnection, QStringLiteral("UPDATE uzytkownik_totp_kod SET uzyty = :teraz WHERE id_uzytkownik = :id_uzytkownik "
                                          "AND skrot_kodu = :skrot_kodu AND uzyty IS NULL"));
  q.SetDateTimeParam(KNow, Now());
  q.SetParam(KId, AUserId);
  BindText(q, QStringLiteral("skrot_kodu"), hash);
  // True only when this call marked an unused code of this user. A used or unknown code changes
  // nothing.
  return q.ExecSQL() > 0;
}

TTwoFactorCheck TUserTwoFactor::CountFailure(int32_t AUserId) {
  int64_t failures = 0;
  {
    TDbQuery q(*FConnection, QStringLiteral("SELECT bledy FROM uzytkownik_totp WHERE id_uzytkownik = :id_uzytkownik"));
    q.SetParam(KId, AUserId);
    q.Open();
    // A missing row reads as 0 failures.
    if (!q.Eof()) failures = q.FieldInteger(0);
  }
  ++failures;
  // Example: 4 stored failures plus this one makes 5, reaching MaxWrongCodes. The counter resets
  // to 0 and blokada_do becomes now plus 900 seconds, so once the lock ends a fresh run of 5 is
  // needed. Below 5, the new count is stored and tfcWrongCode is returned.
  if (failures >= MaxWrongCodes) {
    TDbQuery q(*FConnection, QStringLiteral("UPDATE uzytkownik_totp SET bledy = 0, blokada_do = :blokada_do WHERE id_uzytkownik = :id_uzytkownik"));
    q.SetDateTimeParam(QStringLiteral("blokada_do"), Now().addSecs(LockSeconds));
    q.SetParam(KId, AUserId);
    q.ExecSQL();
    return tfcLocked;
  }
  TDbQuery q(*FConnection, QStringLiteral("UPDATE uzytkownik_totp SET bledy = :bledy WHERE id_uzytkownik = :id_uzytkownik"));
  q.SetParam(QStringLiteral("bledy"), failures);
  q.SetParam(KId, AUserId);
  q.ExecSQL();
  return tfcWrongCode;
}

QStringList TUserTwoFactor::NewRecoveryCodes(int32_t AUserId) {
  // A user with no row or with verification off gets ETwoFactorError.
  if (!State(AUserId).Enabled)
    throw ETwoFactorError(QStringLiteral("Kody zapasowe są dostępne po włączeniu logowania dwuetapowego."));
  const QStringList codes = DistinctRecoveryCodes();
  // The old codes are deleted and the new hashes inserted in one transaction.
  DbInTransaction(*FConnection, [&] { ReplaceRecoveryCodes(AUserId, codes); });
  return codes;
}

void TUserTwoFactor::Trust(int32_t AUserId, const QString& AComputerName, QString& ASelector, QString& ASecret,
                           QDateTime& AValidTo) {
  // 16 and 32 random bytes give 32 and 64 hex digits. Only the secret's digest is stored, so the
  // plain secret returned here cannot be read back later.
  const QString selector = QString::fromLatin1(TFileEncryption::RandomBytes(16).toHex());
  const QString secret = QString::fromLatin1(TFileEncryption::RandomBytes(32).toHex());
  const QDateTime now = Now();
  // Example: now plus TrustDays (30) days; IsTrusted accepts the token until that moment.
  const QDateTime validTo = now.addDays(TrustDays);
  // The user's expired trusts (wazny_do at or before now) are purged before the insert; live
  // trusts stay.
  ExecForUser(*FConnection,
              QStringLiteral("DELETE FROM uzytkownik_totp_zaufane WHERE id_uzytkownik = :id_uzytkownik AND wazny_do <= :teraz"),
              AUserId, now);
  TDbQuery q(*FConnection, QStringLiteral("INSERT INTO uzytkownik_totp_zaufane (id_uzytkownik, selektor, skrot_klucza, stanowisko, "
                                          "utworzono, wazny_do) VALUES (:id_uzytkownik, :selektor, :skrot_klucza, :stanowisko, "
                                          ":utworzono, :wazny_do)"));
  q.SetParam(KId, AUserId);
  BindText(q, QStringLiteral("selektor"), selector);
  BindText(q, QStringLiteral("skrot_klucza"), Sha256Hex(secret));
  // The computer name is trimmed and cut to ComputerNameLength (100) characters.
  BindText(q, QStringLiteral("stanowisko"), AComputerName.trimmed().left(ComputerNameLength));
  q.SetDateTimeParam(QStringLiteral("utworzono"), now);
  q.SetDateTimeParam(QStringLiteral("wazny_do"), validTo);
  q.ExecSQL();
  ASelector = selector;
  ASecret = secret;
  AValidTo = validTo;
}

void TUserTwoFactor::DeleteTrusted(const QString& ASelector) {
  TDbQuery q(*FConnection, QStringLiteral("DELETE FROM uzytkownik_totp_zaufane WHERE selektor = :selektor"));
  // Deletes by selector alone, whichever user owns the row.
  BindText(q, QStringLiteral("selektor"), ASelector.trimmed());
  q.ExecSQL();
}

void TUserTwoFactor::ForgetTrusted(int32_t AUserId) {
  // Removes every trusted computer of the user, whether still valid or expired.
  ExecForUser(*FConnection, QStringLiteral("DELETE FROM uzytkownik_totp_zaufane WHERE id_uzytkownik = :id_uzytkownik"), AUserId);
}
