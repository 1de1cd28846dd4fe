/*
 * Implements the operator, PIN, card, operation-log and purge half of TWmsTerminalRepository.
 * OperatorSelect starts from uzytkownik with a left join, so every program user yields a row, and
 * a user without an operator row reads with operator id 0. Every administrative change goes
 * through ChangeOperator. In one transaction it creates the missing operator row through
 * EnsureOperator, applies an UPDATE built from a fixed assignment text, stamps zmienil, the time
 * and a new version, and then runs an optional follow-up such as ending sessions. VerifyPin keeps
 * its failure count in the database so parallel attempts add up.
 */
#include "wms/uWmsTerminalRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "users/uPasswordHash.h"

namespace {

// The column id is the operator row's and is NULL when the user has none; the user's id comes back
// as id_uzytkownik.
const QString OperatorSelect = QStringLiteral(
    "SELECT u.id AS id_uzytkownik, u.login, u.imie_nazwisko, u.aktywny AS uzytkownik_aktywny, o.id, o.skrot_pin, "
    "o.kod_karty, o.aktywny, o.nieudane_proby, o.zablokowany_do, o.zmienil, o.data_modyfikacji, o.wersja "
    "FROM uzytkownik u LEFT JOIN wms_operator o ON o.id_uzytkownik = u.id");

// An Id of 0 is taken as no operator row. The record then has only user fields, Active true, and
// no PIN, card, count or lock.
TWmsOperator ReadOperator(const TDbQuery& AQuery) {
  TWmsOperator op;
  op.Id = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("id")));
  op.UserId = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("id_uzytkownik")));
  op.UserLogin = AQuery.FieldText(QStringLiteral("login"));
  op.UserName = AQuery.FieldText(QStringLiteral("imie_nazwisko"));
  op.UserActive = AQuery.FieldBool(QStringLiteral("uzytkownik_aktywny"));
  op.Active = true;
  if (op.Id == 0) return op;
  op.PinHash = AQuery.FieldText(QStringLiteral("skrot_pin"));
  op.CardCode = AQuery.FieldText(QStringLiteral("kod_karty"));
  op.Active = AQuery.FieldBool(QStringLiteral("aktywny"));
  op.FailedAttempts = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("nieudane_proby")));
  op.LockedUntil = AQuery.FieldDateTime(QStringLiteral("zablokowany_do"));
  op.ModifiedBy = AQuery.FieldText(QStringLiteral("zmienil"));
  op.ModifiedAt = AQuery.FieldDateTime(QStringLiteral("data_modyfikacji"));
  op.Version = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("wersja")));
  return op;
}

} // namespace

// ---- Operators ----

TWmsOperators TWmsTerminalRepository::GetOperators() const {
  TDbQuery query(*FConnection, OperatorSelect + QStringLiteral(" ORDER BY u.login, u.id"));
  TWmsOperators operators;
  for (query.Open(); !query.Eof(); query.Next()) operators.append(ReadOperator(query));
  return operators;
}

// False only when the user is missing. A user without an operator row returns true with Id 0,
// which VerifyPin relies on.
bool TWmsTerminalRepository::FindOperator(int32_t AUserId, TWmsOperator& AOperator) const {
  AOperator = TWmsOperator();
  TDbQuery query(*FConnection, OperatorSelect + QStringLiteral(" WHERE u.id = :id_uzytkownik"));
  query.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
  query.Open();
  if (query.Eof()) return false;
  AOperator = ReadOperator(query);
  return true;
}

// PIN and lock state are not checked here, only that the operator and the program user are both
// active. When several rows match, the first is taken.
int32_t TWmsTerminalRepository::FindUserByCard(const QString& ACardCode) const {
  const QString code = ACardCode.trimmed();
  if (code.isEmpty()) return 0;
  // A program user switched off works on no terminal, so his card answers no one either.
  TDbQuery query(*FConnection, QStringLiteral("SELECT o.id_uzytkownik FROM wms_operator o "
                                              "INNER JOIN uzytkownik u ON u.id = o.id_uzytkownik "
                                              "WHERE o.kod_karty = :kod_karty AND o.aktywny = 1 AND u.aktywny = 1"));
  query.SetTextParam(QStringLiteral("kod_karty"), code);
  query.Open();
  return query.Eof() ? 0 : static_cast<int32_t>(query.FieldInteger(0));
}

// Throws for an unknown user. ScalarInt gives 0 when no row exists, and the new row is active with
// no failures, no PIN and no card, with AUser as creator and modifier.
int32_t TWmsTerminalRepository::EnsureOperator(int32_t AUserId, const QString& AUser) {
  EnsureUserExists(AUserId);
  if (const int64_t id = ScalarInt(QStringLiteral("SELECT id FROM wms_operator WHERE id_uzytkownik = :id_uzytkownik"),
                                   {{"id_uzytkownik", AUserId}});
      id != 0)
    return static_cast<int32_t>(id);
  TDbQuery insert(*FConnection,
                  DbInsertSql(*FConnection,
                              QStringLiteral("INSERT INTO wms_operator (id_uzytkownik, aktywny, nieudane_proby, utworzyl, "
                                             "data_utworzenia, zmienil, data_modyfikacji, wersja)"),
                              QStringLiteral("VALUES (:id_uzytkownik, 1, 0, :uzytkownik, :teraz, :uzytkownik, :teraz, 1)")));
  insert.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
  insert.SetTextParam(QStringLiteral("uzytkownik"), AUser);
  insert.SetDateTimeParam(QStringLiteral("teraz"), CurrentTime());
  return static_cast<int32_t>(insert.NewId());
}

// AAssignments is concatenated into the SQL, so only the fixed texts in this file pass it; values
// go in through AParams, which binds before the common parameters. AAfter runs after the update
// inside the same transaction.
void TWmsTerminalRepository::ChangeOperator(int32_t AUserId, const QString& AUser, const QString& AAssignments,
                                            const std::function<void(TDbQuery&)>& AParams,
                                            const std::function<void()>& AAfter) {
  InTransaction([&] {
    const int32_t id = EnsureOperator(AUserId, AUser);
    TDbQuery update(*FConnection, QStringLiteral("UPDATE wms_operator SET ") + AAssignments +
                                      QStringLiteral(", zmienil = :zmienil, data_modyfikacji = :data_modyfikacji, "
                                                     "wersja = wersja + 1 WHERE id = :id"));
    if (AParams) AParams(update);
    update.SetTextParam(QStringLiteral("zmienil"), AUser);
    update.SetDateTimeParam(QStringLiteral("data_modyfikacji"), CurrentTime());
    update.SetParam(QStringLiteral("id"), id);
    update.ExecSQL();
    if (AAfter) AAfter();
  });
}

void TWmsTerminalRepository::SetPin(int32_t AUserId, const QString& APin, const QString& AUser) {
  // Validated before hashing. A new PIN also clears the failure count and any lock, but sessions
  // stay open.
  if (const QString message = ValidatePin(APin); !message.isEmpty()) throw EWmsTerminalError(message);
  const QString hash = HashPassword(APin);
  ChangeOperator(AUserId, AUser, QStringLiteral("skrot_pin = :skrot_pin, nieudane_proby = 0, zablokowany_do = NULL"),
                 [&](TDbQuery& AQuery) { AQuery.SetTextParam(QStringLiteral("skrot_pin"), hash); });
}

void TWmsTerminalRepository::ClearPin(int32_t AUserId, const QString& AUser) {
  // A terminal id of 0 in EndUserSessions ends the user's sessions on every terminal.
  ChangeOperator(AUserId, AUser, QStringLiteral("skrot_pin = NULL, nieudane_proby = 0, zablokowany_do = NULL"), {},
                 [&] { EndUserSessions(AUserId, 0); });
}

void TWmsTerminalRepository::SetCard(int32_t AUserId, const QString& ACardCode, const QString& AUser) {
  const QString code = ACardCode.trimmed();
  // The length is checked after trimming. A blank code skips the uniqueness check and, bound
  // through SetTextParam, stores NULL.
  if (code.size() > WmsCardCodeMaxLength)
    throw EWmsTerminalError(Format(QStringLiteral("Kod karty może mieć najwyżej %d znaków."), WmsCardCodeMaxLength));
  if (!code.isEmpty()) {
    // Only other users' rows count, so setting a user's own card again passes; this check runs
    // before ChangeOperator's transaction.
    TDbQuery taken(*FConnection, QStringLiteral("SELECT COUNT(*) FROM wms_operator "
                                                "WHERE kod_karty = :kod_karty AND id_uzytkownik <> :id_uzytkownik"));
    taken.SetTextParam(QStringLiteral("kod_karty"), code);
    taken.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
    taken.Open();
    if (!taken.Eof() && taken.FieldInteger(0) > 0)
      throw EWmsTerminalError(Format(QStringLiteral("Kartę %s ma już inny operator."), code));
  }
  ChangeOperator(AUserId, AUser, QStringLiteral("kod_karty = :kod_karty"),
                 [&](TDbQuery& AQuery) { AQuery.SetTextParam(QStringLiteral("kod_karty"), code); });
}

void TWmsTerminalRepository::SetOperatorActive(int32_t AUserId, bool AActive, const QString& AUser) {
  ChangeOperator(
      AUserId, AUser, QStringLiteral("aktywny = :aktywny"),
      [&](TDbQuery& AQuery) { AQuery.SetParam(QStringLiteral("aktywny"), AActive ? 1 : 0); },
      [&] {
        // Switching on reopens nothing and leaves any PIN lock in place.
        if (!AActive) EndUserSessions(AUserId, 0);
      });
}

void TWmsTerminalRepository::Unlock(int32_t AUserId, const QString& AUser) {
  // The PIN is kept; no parameters are needed beyond the common ones.
  ChangeOperator(AUserId, AUser, QStringLiteral("nieudane_proby = 0, zablokowany_do = NULL"), {});
}

TWmsPinResult TWmsTerminalRepository::VerifyPin(int32_t AUserId, const QString& APin) {
  TWmsOperator op;
  // Three cases give wprNoPin: an unknown user, a user without an operator row, or an operator
  // without a PIN. Being inactive is checked before the lock, so a locked, switched-off operator
  // gets wprInactive.
  if (!FindOperator(AUserId, op) || op.Id == 0 || !OperatorHasPin(op)) return wprNoPin;
  if (!op.Active || !op.UserActive) return wprInactive;
  const QDateTime now = CurrentTime();
  if (OperatorIsLocked(op, now)) return wprLocked;
  if (VerifyPassword(APin, op.PinHash)) {
    // A correct PIN writes only when there is a count or lock to clear.
    if (op.FailedAttempts != 0 || op.LockedUntil.isValid()) {
      TDbQuery reset(*FConnection,
                     QStringLiteral("UPDATE wms_operator SET nieudane_proby = 0, zablokowany_do = NULL WHERE id = :id"));
      reset.SetParam(QStringLiteral("id"), op.Id);
      reset.ExecSQL();
    }
    return wprOk;
  }
  // The database counts, so wrong PINs from several terminals at once all add up; an increment that
  // finds the operator locked by a parallel request counts nothing.
  TDbQuery count(*FConnection, QStringLiteral("UPDATE wms_operator SET nieudane_proby = nieudane_proby + 1 "
                                              "WHERE id = :id AND (zablokowany_do IS NULL OR zablokowany_do <= :teraz)"));
  count.SetParam(QStringLiteral("id"), op.Id);
  count.SetDateTimeParam(QStringLiteral("teraz"), now);
  // Zero changed rows means the operator is still locked, or the row has gone; both answer
  // wprLocked.
  if (count.ExecSQL() == 0) return wprLocked;
  TDbQuery state(*FConnection, QStringLiteral("SELECT nieudane_proby, zablokowany_do FROM wms_operator WHERE id = :id"));
  state.SetParam(QStringLiteral("id"), op.Id);
  state.Open();
  if (state.Eof()) return wprNoPin;
  const int64_t attempts = state.FieldInteger(0);
  const QDateTime lockedUntil = state.FieldDateTime(1);
  state.Close();
  // A parallel request locked the operator between the count and this read.
  if (lockedUntil.isValid() && lockedUntil > now) return wprLocked;
  // With 4 earlier failures this wrong PIN makes 5, which is not below WmsPinAttemptsBeforeLock,
  // so the lock follows. Counts 1 to 4 give wprWrongPin.
  if (attempts < WmsPinAttemptsBeforeLock) return wprWrongPin;
  TDbQuery lock(*FConnection,
                QStringLiteral("UPDATE wms_operator SET nieudane_proby = 0, zablokowany_do = :zablokowany_do WHERE id = :id"));
  // The count restarts at 0, and the lock lasts 900 seconds (15 minutes) from now.
  lock.SetDateTimeParam(QStringLiteral("zablokowany_do"), now.addSecs(WmsPinLockSeconds));
  lock.SetParam(QStringLiteral("id"), op.Id);
  lock.ExecSQL();
  return wprLocked;
}

// ---- Operation log and purge ----

bool TWmsTerminalRepository::FindOperation(const QString& AOperationId, QString& AResult) const {
  // The identifier is passed as given, without the check SaveOperation applies.
  AResult.clear();
  TDbQuery query(*FConnection, QStringLiteral("SELECT wynik FROM wms_operacja WHERE id_operacji = :id_operacji"));
  query.SetTextParam(QStringLiteral("id_operacji"), AOperationId);
  query.Open();
  if (query.Eof()) return false;
  AResult = query.FieldText(0);
  return true;
}

void TWmsTerminalRepository::SaveOperation(const QString& AOperationId, int32_t ASessionId, const QString& AResult,
                                           int32_t ACompanyId) {
  if (!IsValidTerminalIdentifier(AOperationId))
    throw EWmsTerminalError(QStringLiteral("Nieprawidłowy identyfikator operacji terminala."));
  TDbQuery insert(*FConnection, QStringLiteral("INSERT INTO wms_operacja (id_operacji, id_wms_sesja, id_firma, data, wynik) "
                                               "VALUES (:id_operacji, :id_wms_sesja, :id_firma, :data, :wynik)"));
  insert.SetTextParam(QStringLiteral("id_operacji"), AOperationId);
  // Session and firm go through SetIntegerParam, so 0 is stored as NULL; the entry's time comes
  // from the repository's clock.
  insert.SetIntegerParam(QStringLiteral("id_wms_sesja"), ASessionId);
  insert.SetIntegerParam(QStringLiteral("id_firma"), ACompanyId);
  insert.SetDateTimeParam(QStringLiteral("data"), CurrentTime());
  insert.SetTextParam(QStringLiteral("wynik"), AResult);
  insert.ExecSQL();
}

void TWmsTerminalRepository::PurgeOld() {
  // 168 hours × 3600 gives 604800 seconds, so the bound is 7 days before now.
  const QDateTime bound = CurrentTime().addSecs(-int64_t(WmsTerminalPurgeHours) * 3600);
  InTransaction([&] {
    // Entries go first, so sessions whose last entries were just removed can be deleted in the
    // same pass.
    TDbQuery entries(*FConnection, QStringLiteral("DELETE FROM wms_operacja WHERE data < :granica"));
    entries.SetDateTimeParam(QStringLiteral("granica"), bound);
    entries.ExecSQL();
    TDbQuery sessions(*FConnection,
                      QStringLiteral("DELETE FROM wms_sesja WHERE (zakonczona = 1 OR wygasa < :teraz) "
                                     "AND ostatnia_aktywnosc < :granica AND id NOT IN "
                                     "(SELECT id_wms_sesja FROM wms_operacja WHERE id_wms_sesja IS NOT NULL)"));
    // The clock is read again, so teraz can be slightly later than bound plus 168 hours.
    sessions.SetDateTimeParam(QStringLiteral("teraz"), CurrentTime());
    sessions.SetDateTimeParam(QStringLiteral("granica"), bound);
    sessions.ExecSQL();
  });
}
