/*
 * Implements the terminal-device and session half of TWmsTerminalRepository. Two shared SELECT
 * texts and their row readers serve every read: TerminalSelect for devices, and SessionSelect for
 * sessions through ReadSessions or FindSession. Registering, blocking, deleting and starting a
 * session run several statements in one InTransaction; approval, renaming, firm choice and ending
 * a session are single statements. A session keeps only the digest of its token, so FindSession
 * hashes the token it is given, checks the session, terminal and user state from the same row, and
 * then writes the extended expiry back.
 */
#include "wms/uWmsTerminalRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"

namespace {

// The aktywne_sesje subquery counts sessions that are not ended and expire after :teraz, so every
// query built on this text must bind teraz; callers append WHERE or ORDER BY after the FROM.
const QString TerminalSelect = QStringLiteral(
    "SELECT t.id, t.identyfikator, t.nazwa, t.zatwierdzony, t.zablokowany, t.zarejestrowany, t.zatwierdzil, "
    "t.ostatnie_uzycie, t.ostatni_adres, t.wersja, "
    "(SELECT COUNT(*) FROM wms_sesja s WHERE s.id_wms_terminal = t.id AND s.zakonczona = 0 AND s.wygasa > :teraz) "
    "AS aktywne_sesje FROM wms_terminal t");

// The inner joins drop any session whose user or terminal row is gone. The left join leaves
// firma_nazwa empty when no firm is set. The last three columns are read only by FindSession, not
// by ReadSession.
const QString SessionSelect = QStringLiteral(
    "SELECT s.id, s.id_uzytkownik, s.id_wms_terminal, s.id_firma, s.id_magazyn, s.utworzona, s.ostatnia_aktywnosc, "
    "s.wygasa, s.zakonczona, u.login, u.imie_nazwisko, t.nazwa AS terminal_nazwa, f.nazwa_skrocona AS firma_nazwa, "
    "u.aktywny AS uzytkownik_aktywny, t.zatwierdzony AS terminal_zatwierdzony, t.zablokowany AS terminal_zablokowany "
    "FROM wms_sesja s INNER JOIN uzytkownik u ON u.id = s.id_uzytkownik "
    "INNER JOIN wms_terminal t ON t.id = s.id_wms_terminal LEFT JOIN firma f ON f.id = s.id_firma");

// Maps the current row of a TerminalSelect query; the caller must have checked Eof.
TWmsTerminalDevice ReadTerminal(const TDbQuery& AQuery) {
  TWmsTerminalDevice terminal;
  terminal.Id = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("id")));
  terminal.DeviceId = AQuery.FieldText(QStringLiteral("identyfikator"));
  terminal.Name = AQuery.FieldText(QStringLiteral("nazwa"));
  terminal.Approved = AQuery.FieldBool(QStringLiteral("zatwierdzony"));
  terminal.Blocked = AQuery.FieldBool(QStringLiteral("zablokowany"));
  terminal.RegisteredAt = AQuery.FieldDateTime(QStringLiteral("zarejestrowany"));
  terminal.ApprovedBy = AQuery.FieldText(QStringLiteral("zatwierdzil"));
  terminal.LastUsedAt = AQuery.FieldDateTime(QStringLiteral("ostatnie_uzycie"));
  terminal.LastAddress = AQuery.FieldText(QStringLiteral("ostatni_adres"));
  terminal.Version = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("wersja")));
  terminal.ActiveSessions = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("aktywne_sesje")));
  return terminal;
}

// Maps the current row of a SessionSelect query; the user-active and terminal flags are left to
// FindSession.
TWmsTerminalSession ReadSession(const TDbQuery& AQuery) {
  TWmsTerminalSession session;
  session.Id = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("id")));
  session.UserId = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("id_uzytkownik")));
  session.TerminalId = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("id_wms_terminal")));
  session.CompanyId = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("id_firma")));
  session.WarehouseId = static_cast<int32_t>(AQuery.FieldInteger(QStringLiteral("id_magazyn")));
  session.CreatedAt = AQuery.FieldDateTime(QStringLiteral("utworzona"));
  session.LastActivityAt = AQuery.FieldDateTime(QStringLiteral("ostatnia_aktywnosc"));
  session.ExpiresAt = AQuery.FieldDateTime(QStringLiteral("wygasa"));
  session.Ended = AQuery.FieldBool(QStringLiteral("zakonczona"));
  const QString login = AQuery.FieldText(QStringLiteral("login"));
  const QString fullName = AQuery.FieldText(QStringLiteral("imie_nazwisko")).trimmed();
  // A trimmed full name "A B" with login "ab" gives "A B (ab)"; a blank or all-space full name
  // gives just "ab".
  session.UserName = fullName.isEmpty() ? login : fullName + QStringLiteral(" (") + login + u')';
  session.TerminalName = AQuery.FieldText(QStringLiteral("terminal_nazwa"));
  session.CompanyName = AQuery.FieldText(QStringLiteral("firma_nazwa"));
  return session;
}

// Shared by ApproveTerminal and BlockTerminal; CreateSession raises its own shorter text for the
// same case.
const QString TerminalMissing = QString::fromUtf8("Nie znaleziono terminala - mógł zostać usunięty.");

} // namespace

// ---- Terminal devices ----

TWmsTerminals TWmsTerminalRepository::GetTerminals() const {
  // teraz is bound only for the active-session count; every terminal is listed whatever its state.
  TDbQuery query(*FConnection, TerminalSelect + QStringLiteral(" ORDER BY t.nazwa, t.id"));
  query.SetDateTimeParam(QStringLiteral("teraz"), CurrentTime());
  TWmsTerminals terminals;
  for (query.Open(); !query.Eof(); query.Next()) terminals.append(ReadTerminal(query));
  return terminals;
}

bool TWmsTerminalRepository::FindTerminal(int32_t AId, TWmsTerminalDevice& ATerminal) const {
  // Cleared first, so a false result leaves a default record rather than stale data.
  ATerminal = TWmsTerminalDevice();
  TDbQuery query(*FConnection, TerminalSelect + QStringLiteral(" WHERE t.id = :id"));
  query.SetDateTimeParam(QStringLiteral("teraz"), CurrentTime());
  query.SetParam(QStringLiteral("id"), AId);
  query.Open();
  if (query.Eof()) return false;
  ATerminal = ReadTerminal(query);
  return true;
}

bool TWmsTerminalRepository::FindTerminalByDevice(const QString& ADeviceId, TWmsTerminalDevice& ATerminal) const {
  ATerminal = TWmsTerminalDevice();
  // The same trimming as RegisterTerminal, so a device registered with surrounding spaces is found
  // again.
  const QString deviceId = ADeviceId.trimmed();
  if (deviceId.isEmpty()) return false;
  TDbQuery query(*FConnection, TerminalSelect + QStringLiteral(" WHERE t.identyfikator = :identyfikator"));
  query.SetDateTimeParam(QStringLiteral("teraz"), CurrentTime());
  query.SetTextParam(QStringLiteral("identyfikator"), deviceId);
  query.Open();
  if (query.Eof()) return false;
  ATerminal = ReadTerminal(query);
  return true;
}

// Device id is trimmed and must pass ValidateDeviceId. Name and address are trimmed and silently
// cut to their maximum lengths, not refused.
TWmsTerminalDevice TWmsTerminalRepository::RegisterTerminal(const QString& ADeviceId, const QString& AName,
                                                            const QString& AAddress) {
  const QString deviceId = ADeviceId.trimmed();
  if (const QString message = ValidateDeviceId(deviceId); !message.isEmpty()) throw EWmsTerminalError(message);
  const QString name = AName.trimmed().left(WmsTerminalNameMaxLength);
  const QString address = AAddress.trimmed().left(WmsTerminalAddressMaxLength);
  int32_t id = 0;
  // The look-up runs inside the transaction, so the choice between update and insert is committed
  // together with its write.
  InTransaction([&] {
    const QDateTime now = CurrentTime();
    TWmsTerminalDevice known;
    // A known device keeps its name, approval, block and version; only last use and address
    // change, and AName is ignored.
    if (FindTerminalByDevice(deviceId, known)) {
      id = known.Id;
      TDbQuery update(*FConnection, QStringLiteral("UPDATE wms_terminal SET ostatnie_uzycie = :ostatnie_uzycie, "
                                                   "ostatni_adres = :ostatni_adres WHERE id = :id"));
      update.SetDateTimeParam(QStringLiteral("ostatnie_uzycie"), now);
      update.SetTextParam(QStringLiteral("ostatni_adres"), address);
      update.SetParam(QStringLiteral("id"), id);
      update.ExecSQL();
      return;
    }
    TDbQuery insert(*FConnection,
                    DbInsertSql(*FConnection,
                                QStringLiteral("INSERT INTO wms_terminal (identyfikator, nazwa, zatwierdzony, zablokowany, "
                                               "zarejestrowany, ostatnie_uzycie, ostatni_adres, wersja)"),
                                QStringLiteral("VALUES (:identyfikator, :nazwa, 0, 0, :teraz, :teraz, :ostatni_adres, 1)")));
    insert.SetTextParam(QStringLiteral("identyfikator"), deviceId);
    // Without a name, device "ABCDEFGHIJ" is stored as "Terminal ABCDEFGH" (first 8 characters).
    insert.SetTextParam(QStringLiteral("nazwa"), name.isEmpty() ? QStringLiteral("Terminal ") + deviceId.left(8) : name);
    insert.SetDateTimeParam(QStringLiteral("teraz"), now);
    insert.SetTextParam(QStringLiteral("ostatni_adres"), address);
    // NewId runs the statement built by DbInsertSql for this connection's dialect and gives the
    // new row's id, which is used for the read-back below.
    id = static_cast<int32_t>(insert.NewId());
  });
  TWmsTerminalDevice terminal;
  // Read after the transaction so the returned record carries the full row and its active-session
  // count.
  if (!FindTerminal(id, terminal))
    throw EWmsTerminalError(QStringLiteral("Nie znaleziono zarejestrowanego terminala."));
  return terminal;
}

// The existence check is a separate statement before the update. Approving again overwrites the
// approver and raises the version again.
void TWmsTerminalRepository::ApproveTerminal(int32_t AId, const QString& AUser) {
  TWmsTerminalDevice terminal;
  if (!FindTerminal(AId, terminal)) throw EWmsTerminalError(TerminalMissing);
  TDbQuery update(*FConnection, QStringLiteral("UPDATE wms_terminal SET zatwierdzony = 1, zatwierdzil = :zatwierdzil, "
                                               "wersja = wersja + 1 WHERE id = :id"));
  update.SetTextParam(QStringLiteral("zatwierdzil"), AUser);
  update.SetParam(QStringLiteral("id"), AId);
  update.ExecSQL();
}

void TWmsTerminalRepository::BlockTerminal(int32_t AId, bool ABlocked, const QString& AUser) {
  Q_UNUSED(AUser);
  TWmsTerminalDevice terminal;
  // Checked outside the transaction; a missing terminal raises before anything is written.
  if (!FindTerminal(AId, terminal)) throw EWmsTerminalError(TerminalMissing);
  InTransaction([&] {
    TDbQuery update(*FConnection,
                    QStringLiteral("UPDATE wms_terminal SET zablokowany = :zablokowany, wersja = wersja + 1 WHERE id = :id"));
    update.SetParam(QStringLiteral("zablokowany"), ABlocked ? 1 : 0);
    update.SetParam(QStringLiteral("id"), AId);
    update.ExecSQL();
    // Unblocking stops here: sessions ended by an earlier block stay ended.
    if (!ABlocked) return;
    TDbQuery end(*FConnection,
                 QStringLiteral("UPDATE wms_sesja SET zakonczona = 1 WHERE id_wms_terminal = :id AND zakonczona = 0"));
    end.SetParam(QStringLiteral("id"), AId);
    end.ExecSQL();
  });
}

// Unlike RegisterTerminal, a name that is too long is refused here rather than cut, and the
// version rises even when the name is unchanged.
void TWmsTerminalRepository::RenameTerminal(int32_t AId, const QString& AName) {
  const QString name = AName.trimmed();
  if (name.isEmpty()) throw EWmsTerminalError(QStringLiteral("Podaj nazwę terminala."));
  if (name.size() > WmsTerminalNameMaxLength)
    throw EWmsTerminalError(Format(QStringLiteral("Nazwa terminala może mieć najwyżej %d znaków."), WmsTerminalNameMaxLength));
  TDbQuery update(*FConnection, QStringLiteral("UPDATE wms_terminal SET nazwa = :nazwa, wersja = wersja + 1 WHERE id = :id"));
  update.SetTextParam(QStringLiteral("nazwa"), name);
  update.SetParam(QStringLiteral("id"), AId);
  update.ExecSQL();
}

// Deletes children before parents: log entries of the terminal's sessions, then the sessions, then
// the terminal. An unknown id makes all three statements affect nothing.
void TWmsTerminalRepository::DeleteTerminal(int32_t AId) {
  InTransaction([&] {
    for (const char* statement :
         {"DELETE FROM wms_operacja WHERE id_wms_sesja IN (SELECT id FROM wms_sesja WHERE id_wms_terminal = :id)",
          "DELETE FROM wms_sesja WHERE id_wms_terminal = :id", "DELETE FROM wms_terminal WHERE id = :id"}) {
      TDbQuery query(*FConnection, QString::fromLatin1(statement));
      query.SetParam(QStringLiteral("id"), AId);
      query.ExecSQL();
    }
  });
}

// ---- Sessions ----

TWmsSessions TWmsTerminalRepository::ReadSessions(const QString& AWhere,
                                                  const std::function<void(TDbQuery&)>& AParams) const {
  TDbQuery query(*FConnection, SessionSelect + AWhere);
  AParams(query);
  TWmsSessions sessions;
  for (query.Open(); !query.Eof(); query.Next()) sessions.append(ReadSession(query));
  return sessions;
}

// Only the user and terminal must exist; approval and block are not checked here. The token is
// made before the transaction, and only TerminalTokenHash(token) is written.
QString TWmsTerminalRepository::CreateSession(int32_t AUserId, int32_t ATerminalId, TWmsTerminalSession& ASession) {
  EnsureUserExists(AUserId);
  TWmsTerminalDevice terminal;
  if (!FindTerminal(ATerminalId, terminal)) throw EWmsTerminalError(QStringLiteral("Nie znaleziono terminala."));
  const QString token = NewTerminalToken();
  const QDateTime now = CurrentTime();
  int32_t id = 0;
  InTransaction([&] {
    // A terminal keeps at most one open session from this method: the open sessions of any user on
    // it are ended before the insert.
    TDbQuery end(*FConnection, QStringLiteral("UPDATE wms_sesja SET zakonczona = 1 "
                                              "WHERE id_wms_terminal = :id_wms_terminal AND zakonczona = 0"));
    end.SetParam(QStringLiteral("id_wms_terminal"), ATerminalId);
    end.ExecSQL();
    TDbQuery insert(*FConnection,
                    DbInsertSql(*FConnection,
                                QStringLiteral("INSERT INTO wms_sesja (skrot_tokenu, id_uzytkownik, id_wms_terminal, "
                                               "id_magazyn, utworzona, ostatnia_aktywnosc, wygasa, zakonczona)"),
                                QStringLiteral("VALUES (:skrot_tokenu, :id_uzytkownik, :id_wms_terminal, 0, :teraz, "
                                               ":teraz, :wygasa, 0)")));
    insert.SetTextParam(QStringLiteral("skrot_tokenu"), TerminalTokenHash(token));
    insert.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
    insert.SetParam(QStringLiteral("id_wms_terminal"), ATerminalId);
    insert.SetDateTimeParam(QStringLiteral("teraz"), now);
    insert.SetDateTimeParam(QStringLiteral("wygasa"), SessionExpiry(now, now));
    id = static_cast<int32_t>(insert.NewId());
    TDbQuery used(*FConnection, QStringLiteral("UPDATE wms_terminal SET ostatnie_uzycie = :ostatnie_uzycie WHERE id = :id"));
    used.SetDateTimeParam(QStringLiteral("ostatnie_uzycie"), now);
    used.SetParam(QStringLiteral("id"), ATerminalId);
    used.ExecSQL();
  });
  // When the read-back finds no row, ASession stays default, but the token is still returned.
  ASession = TWmsTerminalSession();
  const TWmsSessions read =
      ReadSessions(QStringLiteral(" WHERE s.id = :id"), [&](TDbQuery& AQuery) { AQuery.SetParam(QStringLiteral("id"), id); });
  if (!read.isEmpty()) ASession = read.first();
  return token;
}

bool TWmsTerminalRepository::FindSession(const QString& AToken, TWmsTerminalSession& ASession) {
  ASession = TWmsTerminalSession();
  // Only surrounding spaces are removed; letter case is kept before hashing.
  const QString token = AToken.trimmed();
  if (token.isEmpty()) return false;
  TDbQuery query(*FConnection, SessionSelect + QStringLiteral(" WHERE s.skrot_tokenu = :skrot_tokenu"));
  query.SetTextParam(QStringLiteral("skrot_tokenu"), TerminalTokenHash(token));
  query.Open();
  if (query.Eof()) return false;
  ASession = ReadSession(query);
  const bool userActive = query.FieldBool(QStringLiteral("uzytkownik_aktywny"));
  // The terminal's state from the same row: the inner join finds no row for a deleted terminal.
  TWmsTerminalDevice terminal;
  terminal.Approved = query.FieldBool(QStringLiteral("terminal_zatwierdzony"));
  terminal.Blocked = query.FieldBool(QStringLiteral("terminal_zablokowany"));
  // Closed before the update below is issued on the same connection.
  query.Close();
  const QDateTime now = CurrentTime();
  // On every refusal below, ASession still holds the row as read, and nothing is written.
  if (!SessionIsActive(ASession, now)) return false;
  if (!TerminalIsUsable(terminal)) return false;
  // A program user switched off works on no terminal, whatever his open sessions.
  if (!userActive) return false;
  ASession.LastActivityAt = now;
  // The new expiry is computed from the creation time and now. When it is not after now, the
  // session is refused without writing.
  ASession.ExpiresAt = SessionExpiry(ASession.CreatedAt, now);
  if (now >= ASession.ExpiresAt) return false;
  // A single statement with no transaction: last activity and expiry are rewritten on each
  // successful look-up.
  TDbQuery update(*FConnection, QStringLiteral("UPDATE wms_sesja SET ostatnia_aktywnosc = :ostatnia_aktywnosc, "
                                               "wygasa = :wygasa WHERE id = :id"));
  update.SetDateTimeParam(QStringLiteral("ostatnia_aktywnosc"), ASession.LastActivityAt);
  update.SetDateTimeParam(QStringLiteral("wygasa"), ASession.ExpiresAt);
  update.SetParam(QStringLiteral("id"), ASession.Id);
  update.ExecSQL();
  return true;
}

// The firm uses SetIntegerParam, so 0 becomes NULL. The warehouse uses SetParam, so 0 stays 0, as
// CreateSession inserts it. A missing session updates nothing.
void TWmsTerminalRepository::SetSessionCompany(int32_t ASessionId, int32_t ACompanyId, int32_t AWarehouseId) {
  TDbQuery update(*FConnection,
                  QStringLiteral("UPDATE wms_sesja SET id_firma = :id_firma, id_magazyn = :id_magazyn WHERE id = :id"));
  update.SetIntegerParam(QStringLiteral("id_firma"), ACompanyId);
  update.SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  update.SetParam(QStringLiteral("id"), ASessionId);
  update.ExecSQL();
}

// Sets only the flag; wygasa is kept, and an already ended session is unchanged.
void TWmsTerminalRepository::EndSession(int32_t ASessionId) {
  TDbQuery update(*FConnection, QStringLiteral("UPDATE wms_sesja SET zakonczona = 1 WHERE id = :id"));
  update.SetParam(QStringLiteral("id"), ASessionId);
  update.ExecSQL();
}

// The except id is bound with SetParam, so 0 stays 0 and excludes only sessions whose terminal id
// is 0.
void TWmsTerminalRepository::EndUserSessions(int32_t AUserId, int32_t AExceptTerminalId) {
  TDbQuery update(*FConnection, QStringLiteral("UPDATE wms_sesja SET zakonczona = 1 WHERE id_uzytkownik = :id_uzytkownik "
                                               "AND zakonczona = 0 AND id_wms_terminal <> :id_wms_terminal"));
  update.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
  update.SetParam(QStringLiteral("id_wms_terminal"), AExceptTerminalId);
  update.ExecSQL();
}

// Filters only on flag and expiry, so sessions of blocked terminals or switched-off users can
// appear here although FindSession would refuse them. Ties in last activity put the higher id
// first.
TWmsSessions TWmsTerminalRepository::GetActiveSessions() const {
  return ReadSessions(QStringLiteral(" WHERE s.zakonczona = 0 AND s.wygasa > :teraz "
                                     "ORDER BY s.ostatnia_aktywnosc DESC, s.id DESC"),
                      [&](TDbQuery& AQuery) { AQuery.SetDateTimeParam(QStringLiteral("teraz"), CurrentTime()); });
}
