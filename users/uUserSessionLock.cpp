/*
 * Keeps one live session per user and product, using a server applock on SQL Server or a named
 * machine lock on SQLite, plus a row in uzytkownik_sesja describing the holder. Acquire takes the
 * new user's lock before Release gives up the old one, then RegisterSession rewrites the row.
 * CheckLogin builds on Acquire: when the lock is busy it can ask to take the session over, mark
 * the row through RequestTakeover, and retry until TakeoverWaitMs runs out. The holder polls
 * TakeoverRequested to find such marks. Sessions lists rows but keeps only those whose lock
 * IsActive reports held, so rows left by crashed programs drop out.
 */
#include "users/uUserSessionLock.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uLogger.h"
#include "db/uPolishText.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformOs.h"
#include "platform/uPlatformMachineLock.h"
#include "users/uUserSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <exception>

namespace {

// Shared by the constructor and Acquire, so a missing pointer and a closed connection give the
// same message.
const QString NoConnectionMessage = QStringLiteral("Brak połączenia do blokady użytkownika.");
// Column widths the text is cut to before it is written: the computer to 128 characters, the
// administrator to 100.
const int ComputerLength = 128;
const int AdministratorLength = 100;

// A stored date-time of uzytkownik_sesja (UTC); invalid for NULL.
QDateTime ReadUtc(const TDbQuery& AQuery, int AIndex) {
  // The field comes back without a zone, so the date and time are rebuilt as UTC. Without this,
  // toLocalTime in PlaceText would not shift the value.
  const QDateTime Value = AQuery.FieldDateTime(AIndex);
  return Value.isValid() ? QDateTime(Value.date(), Value.time(), Qt::UTC) : QDateTime();
}

// Every statement on uzytkownik_sesja finds its row by the pair of product and user id.
void BindKey(TDbQuery& AQuery, const QString& AProduct, int32_t AUserId) {
  AQuery.SetValueParam(QStringLiteral("produkt"), QVariant(AProduct));
  AQuery.SetParam(QStringLiteral("id_uzytkownik"), AUserId);
}

// " na komputerze X od <local start>", or empty when the computer is unknown.
QString PlaceText(const TUserSessionInfo& AInfo) {
  if (AInfo.ComputerName.isEmpty())
    return QString();
  QString Place = QStringLiteral(" na komputerze ") + AInfo.ComputerName;
  if (AInfo.StartedAt.isValid())
    Place += QStringLiteral(" od ") + TAppDateText::DateTimeText(AInfo.StartedAt.toLocalTime());
  return Place;
}

// Lower-cases the cleaned absolute path, hashes it with SHA-256 and keeps the first 16 hex digits.
// Two spellings of one file that differ only in case or in ./.. parts give the same scope, and
// different database files get different lock names.
QString DatabaseScope(const QString& ADatabase) {
  const QString Path = QDir::cleanPath(QFileInfo(ADatabase).absoluteFilePath()).toLower();
  return QString::fromLatin1(QCryptographicHash::hash(Path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

// FHandle starts as NoHandle so Release and the destructor have nothing to give up before a lock
// is taken.
TUserSessionLock::TUserSessionLock(TDbConnection* AConnection, const QString& AProduct, const QString& AComputerName)
    : FConnection(AConnection), FHandle(TMachineLock::NoHandle) {
  if (!AConnection)
    throw EUserSessionLock(NoConnectionMessage);
  // The product is trimmed and upper-cased, so " fk " and "FK" name the same lock and row.
  FProduct = AProduct.trimmed().toUpper();
  if (FProduct.isEmpty())
    throw EUserSessionLock(QStringLiteral("Nie podano kodu programu (produktu)."));
  FComputerName = AComputerName.trimmed();
  if (FComputerName.isEmpty())
    FComputerName = PlatformComputerName().trimmed();
  FDialect = TSqlDialect::Of(*AConnection);
  // Only SQLite gets a scope, because machine locks are shared by every database on the computer;
  // a SQL Server applock is already confined to its database.
  if (!FDialect.IsSqlServer())
    FScope = DatabaseScope(AConnection->Database());
}

TUserSessionLock::~TUserSessionLock() {
  try {
    // Destructors must not throw, so a failed delete or release is dropped here.
    Release();
  } catch (...) {
    // the program is ending this session anyway
  }
}

QString TUserSessionLock::ResourceName(int32_t AUserId) const {
  // For example, product FK and user 7 give "QEL_FK_Uzytkownik_7" on SQL Server; on SQLite "_" and
  // the scope come between FK and "_Uzytkownik".
  return QStringLiteral("QEL_") + FProduct + (FScope.isEmpty() ? QString() : QLatin1Char('_') + FScope) +
         QStringLiteral("_Uzytkownik_") + QString::number(AUserId);
}

QString TUserSessionLock::SqlServerAcquireSql() {
  // LockTimeout 0 makes sp_getapplock return at once instead of waiting for a busy lock. The
  // session owner ties the lock to this connection's server session.
  return QStringLiteral("SET NOCOUNT ON; DECLARE @wynik INT; EXEC @wynik = sp_getapplock @Resource = :zasob, @LockMode = 'Exclusive', "
                        "@LockOwner = 'Session', @LockTimeout = 0; SELECT @wynik AS wynik");
}

QString TUserSessionLock::SqlServerReleaseSql() {
  // The lock mode is checked first, so releasing a lock this session does not hold is skipped
  // rather than raising a server error. The same name is bound under both parameters.
  return QStringLiteral("IF APPLOCK_MODE('public', :zasob, 'Session') <> 'NoLock' EXEC sp_releaseapplock @Resource = :zasob_zwalniany, "
                        "@LockOwner = 'Session'");
}

QString TUserSessionLock::SqlServerTestSql() {
  // APPLOCK_TEST returns 1 when an exclusive lock could be granted now and 0 when someone holds
  // it.
  return QStringLiteral("SELECT APPLOCK_TEST('public', :zasob, 'Exclusive', 'Session') AS wolny");
}

QDateTime TUserSessionLock::UtcNow() const { return QDateTime::currentDateTimeUtc(); }

void TUserSessionLock::EnsureSchema() {
  if (FSchemaReady)
    return;
  QString Error;
  // Runs at most once per object: FSchemaReady stays false after a failure, so the next call
  // migrates again.
  if (!TDbMigrator::Global().MigrateModule(*FConnection, UserSessionModuleName, Error))
    throw EUserSessionLock(Error);
  FSchemaReady = true;
}

bool TUserSessionLock::TryLock(int32_t AUserId, int& AHandle) {
  AHandle = TMachineLock::NoHandle;
  if (!FDialect.IsSqlServer()) {
    AHandle = TMachineLock::TryTake(ResourceName(AUserId));
    return AHandle != TMachineLock::NoHandle;
  }
  TDbQuery Q(*FConnection, SqlServerAcquireSql());
  Q.SetValueParam(QStringLiteral("zasob"), QVariant(ResourceName(AUserId)));
  Q.Open();
  const int64_t Result = Q.FieldInteger(QStringLiteral("wynik"));
  // -999 is the one result treated as an error. Other negative results mean the lock was not
  // granted, which with a zero timeout means busy, so TryLock returns false.
  if (Result == -999)
    throw EUserSessionLock(QStringLiteral("Błąd blokady użytkownika na serwerze SQL (sp_getapplock)."));
  return Result >= 0;
}

void TUserSessionLock::RegisterSession() {
  // The delete and the insert share a transaction. A row left by a crashed holder is replaced, and
  // no other program sees the user without a row in between.
  DbInTransaction(*FConnection, [&] {
    TDbQuery Delete(*FConnection, QStringLiteral("DELETE FROM uzytkownik_sesja WHERE produkt = :produkt AND id_uzytkownik = :id_uzytkownik"));
    BindKey(Delete, FProduct, FUserId);
    Delete.ExecSQL();
    TDbQuery Insert(*FConnection, QStringLiteral("INSERT INTO uzytkownik_sesja (produkt, id_uzytkownik, komputer, data_startu) "
                                                 "VALUES (:produkt, :id_uzytkownik, :komputer, :data_startu)"));
    BindKey(Insert, FProduct, FUserId);
    Insert.SetTextParam(QStringLiteral("komputer"), FComputerName.left(ComputerLength));
    Insert.SetDateTimeParam(QStringLiteral("data_startu"), UtcNow());
    Insert.ExecSQL();
  });
}

bool TUserSessionLock::Acquire(int32_t AUserId, TUserSessionInfo& AInfo) {
  AInfo = TUserSessionInfo();
  if (AUserId <= 0)
    throw EUserSessionLock(Format(QStringLiteral("Nieprawidłowy identyfikator użytkownika: %d."), AUserId));
  // Taking the lock you already hold succeeds without touching the lock or the row.
  if (AUserId == FUserId)
    return true;
  if (!FConnection->Connected())
    throw EUserSessionLock(NoConnectionMessage);
  EnsureSchema();
  int Handle = TMachineLock::NoHandle;
  // A busy lock leaves the held user untouched. The holder's info comes from its row and stays
  // empty when that row is missing.
  if (!TryLock(AUserId, Handle)) {
    AInfo = SessionInfo(AUserId);
    return false;
  }
  try {
    // The new lock is taken before the old one is given up. If the release throws, the new machine
    // lock is handed back so it does not leak.
    Release(); // the user held so far
  } catch (...) {
    TMachineLock::Give(Handle);
    throw;
  }
  FUserId = AUserId;
  FHandle = Handle;
  // The row is written only after FUserId is set, because RegisterSession binds FUserId.
  RegisterSession();
  return true;
}

void TUserSessionLock::Release() {
  if (FUserId == 0)
    return;
  const int32_t Id = FUserId;
  const int Handle = FHandle;
  // The fields are cleared before any statement runs. If a step fails, the object holds nothing,
  // and calling Release again does nothing.
  FUserId = 0;
  FHandle = TMachineLock::NoHandle;
  std::exception_ptr Error;
  if (FConnection->Connected()) {
    try {
      TDbQuery Q(*FConnection, QStringLiteral("DELETE FROM uzytkownik_sesja WHERE produkt = :produkt AND id_uzytkownik = :id_uzytkownik"));
      BindKey(Q, FProduct, Id);
      Q.ExecSQL();
    } catch (...) {
      Error = std::current_exception();
    }
  }
  // The machine lock is given up even without a connection. The applock can only be released over
  // a connected session; a closed connection ends it anyway.
  if (!FDialect.IsSqlServer()) {
    TMachineLock::Give(Handle);
  } else if (FConnection->Connected()) {
    try {
      TDbQuery Q(*FConnection, SqlServerReleaseSql());
      Q.SetValueParam(QStringLiteral("zasob"), QVariant(ResourceName(Id)));
      Q.SetValueParam(QStringLiteral("zasob_zwalniany"), QVariant(ResourceName(Id)));
      Q.ExecSQL();
    } catch (...) {
      // Only the first error is kept, so a failed row delete is reported ahead of a failed
      // release.
      if (!Error)
        Error = std::current_exception();
    }
  }
  if (Error)
    std::rethrow_exception(Error);
}

bool TUserSessionLock::CheckLogin(const TUser& AUser, QString& AMessage) {
  AMessage.clear();
  try {
    TUserSessionInfo Info;
    // A second Acquire for the held user returns true at once, so logging in again as the current
    // user always passes here.
    if (Acquire(AUser.Id, Info))
      return true;
    const QString Suffix = Info.ComputerName.isEmpty() ? QString() : QStringLiteral(" (komputer ") + Info.ComputerName + QLatin1Char(')');
    // Without ConfirmTakeoverFunc, or when the user declines, the login is refused with
    // BusyMessage.
    if (ConfirmTakeoverFunc && ConfirmTakeoverFunc(TakeoverQuestion(AUser.DisplayName(), Info))) {
      RequestTakeover(AUser.Id);
      LogInfoFmt(QStringLiteral("Żądanie wylogowania użytkownika %s z innego programu%s."), AUser.Login, Suffix);
      // With the defaults of 15000 ms in steps of 250 ms, this retries Acquire up to 60 times. A
      // TakeoverWaitMs of 0 or less skips the wait and refuses at once.
      for (int Waited = 0; Waited < TakeoverWaitMs;) {
        if (WaitProc)
          WaitProc();
        if (SleepProc)
          SleepProc(TakeoverStepMs);
        else
          QThread::msleep(TakeoverStepMs);
        Waited += TakeoverStepMs;
        TUserSessionInfo Ignored;
        if (Acquire(AUser.Id, Ignored)) {
          LogInfoFmt(QStringLiteral("Przejęto sesję użytkownika %s%s."), AUser.Login, Suffix);
          return true;
        }
      }
      AMessage = QStringLiteral("Tamten program nie odpowiada (np. trwa w nim długa operacja). Wyloguje się, gdy tylko odpowie - "
                                "spróbuj zalogować się ponownie za chwilę.");
      LogWarningFmt(QStringLiteral("Odmowa logowania - sesja użytkownika %s%s nie została zwolniona w ciągu %d s."), AUser.Login, Suffix,
                    TakeoverWaitMs / 1000);
      return false;
    }
    AMessage = BusyMessage(AUser.DisplayName(), Info);
    LogWarningFmt(QStringLiteral("Odmowa logowania - użytkownik %s jest już zalogowany%s."), AUser.Login, Suffix);
    return false;
  } catch (const std::exception& E) {
    AMessage.clear();
    LogErrorFmt(QStringLiteral("Nie udało się sprawdzić, czy użytkownik %s jest już zalogowany: %s"), AUser.Login,
                QString::fromUtf8(E.what()));
    return true;
  }
}

// A takeover is a log-out request with an empty administrator, which is how
// TUserSessionInfo::RequestedBy tells the two apart.
bool TUserSessionLock::RequestTakeover(int32_t AUserId) { return RequestLogout(AUserId, QString()); }

bool TUserSessionLock::RequestLogout(int32_t AUserId, const QString& AAdministrator) {
  EnsureSchema();
  TDbQuery Q(*FConnection, QStringLiteral("UPDATE uzytkownik_sesja SET przejecie_komputer = :przejecie_komputer, przejecie_data = "
                                          ":przejecie_data, przejecie_administrator = :przejecie_administrator "
                                          "WHERE produkt = :produkt AND id_uzytkownik = :id_uzytkownik"));
  Q.SetTextParam(QStringLiteral("przejecie_komputer"), FComputerName.left(ComputerLength));
  Q.SetDateTimeParam(QStringLiteral("przejecie_data"), UtcNow());
  Q.SetTextParam(QStringLiteral("przejecie_administrator"), AAdministrator.trimmed().left(AdministratorLength));
  BindKey(Q, FProduct, AUserId);
  // Returns false when the user has no session row, for example after the holder released it.
  return Q.ExecSQL() > 0;
}

// In the returned info, ComputerName is the requester's computer and StartedAt is the request
// time, not the session start.
bool TUserSessionLock::TakeoverRequested(TUserSessionInfo& AInfo) {
  AInfo = TUserSessionInfo();
  if (FUserId == 0)
    return false;
  EnsureSchema();
  TDbQuery Q(*FConnection, QStringLiteral("SELECT przejecie_komputer, przejecie_data, przejecie_administrator FROM uzytkownik_sesja "
                                          "WHERE produkt = :produkt AND id_uzytkownik = :id_uzytkownik AND przejecie_data IS NOT NULL"));
  BindKey(Q, FProduct, FUserId);
  Q.Open();
  if (Q.Eof())
    return false;
  AInfo.ComputerName = Q.FieldText(0);
  AInfo.StartedAt = ReadUtc(Q, 1);
  AInfo.RequestedBy = Q.FieldText(2);
  return true;
}

bool TUserSessionLock::IsActive(int32_t AUserId) {
  // The positive-id check keeps id 0 from matching the cleared FUserId of a lock object that holds
  // nothing.
  if (AUserId > 0 && AUserId == FUserId)
    return true;
  // On SQLite, a named lock still held by another process on this computer counts as active; this
  // relies on the scope in ResourceName.
  if (!FDialect.IsSqlServer())
    return TMachineLock::IsHeld(ResourceName(AUserId));
  EnsureSchema();
  TDbQuery Q(*FConnection, SqlServerTestSql());
  Q.SetValueParam(QStringLiteral("zasob"), QVariant(ResourceName(AUserId)));
  Q.Open();
  return Q.FieldInteger(QStringLiteral("wolny")) == 0;
}

TUserSessionInfo TUserSessionLock::SessionInfo(int32_t AUserId) {
  EnsureSchema();
  TUserSessionInfo Info;
  TDbQuery Q(*FConnection, QStringLiteral("SELECT komputer, data_startu FROM uzytkownik_sesja WHERE produkt = :produkt AND "
                                          "id_uzytkownik = :id_uzytkownik"));
  BindKey(Q, FProduct, AUserId);
  Q.Open();
  if (!Q.Eof()) {
    Info.ComputerName = Q.FieldText(0);
    Info.StartedAt = ReadUtc(Q, 1);
  }
  return Info;
}

TUserSessionEntries TUserSessionLock::Sessions() {
  EnsureSchema();
  // Without a user table, NULL login and name columns keep the same six-column shape, so the reads
  // by index below work for both queries.
  const QString Sql =
      TableExists(*FConnection, QStringLiteral("uzytkownik"))
          ? QStringLiteral("SELECT s.id_uzytkownik, s.komputer, s.data_startu, s.przejecie_data, u.login, u.imie_nazwisko FROM "
                           "uzytkownik_sesja s LEFT JOIN uzytkownik u ON u.id = s.id_uzytkownik WHERE s.produkt = :produkt")
          : QStringLiteral("SELECT id_uzytkownik, komputer, data_startu, przejecie_data, CAST(NULL AS VARCHAR(50)) AS login, "
                           "CAST(NULL AS VARCHAR(100)) AS imie_nazwisko FROM uzytkownik_sesja WHERE produkt = :produkt");
  TUserSessionEntries Entries;
  {
    TDbQuery Q(*FConnection, Sql);
    Q.SetValueParam(QStringLiteral("produkt"), QVariant(FProduct));
    for (Q.Open(); !Q.Eof(); Q.Next()) {
      TUserSessionEntry E;
      E.UserId = static_cast<int32_t>(Q.FieldInteger(0));
      E.ComputerName = Q.FieldText(1);
      E.StartedAt = ReadUtc(Q, 2);
      E.LogoutRequested = !Q.FieldIsNull(3);
      E.Login = Q.FieldText(4);
      E.UserName = TrimControl(Q.FieldText(5));
      if (E.UserName.isEmpty())
        E.UserName = E.Login;
      // Example: a user with neither name nor login and id 12 is listed as "Użytkownik 12".
      if (E.UserName.isEmpty())
        E.UserName = QStringLiteral("Użytkownik ") + QString::number(E.UserId);
      E.IsCurrent = E.UserId == FUserId;
      Entries.append(E);
    }
  }
  // Rows whose lock nobody holds are left by programs that ended without Release, and are not
  // shown.
  Entries.removeIf([&](const TUserSessionEntry& E) { return !IsActive(E.UserId); });
  const TPolishCollator Collator(true, false);
  // The stable sort breaks name ties by user id, so two users with the same name always list in
  // the same order.
  std::stable_sort(Entries.begin(), Entries.end(), [&](const TUserSessionEntry& A, const TUserSessionEntry& B) {
    const int Order = Collator.Compare(A.UserName, B.UserName);
    return Order != 0 ? Order < 0 : A.UserId < B.UserId;
  });
  return Entries;
}

// PlaceText adds the computer and local start time when the row gave them, and nothing otherwise.
QString TUserSessionLock::BusyMessage(const QString& AUserName, const TUserSessionInfo& AInfo) {
  return Format(QStringLiteral("Użytkownik %s jest już zalogowany w programie%s. Zamknij tamten program albo zaloguj się jako inny użytkownik."),
                AUserName, PlaceText(AInfo));
}

QString TUserSessionLock::TakeoverQuestion(const QString& AUserName, const TUserSessionInfo& AInfo) {
  return Format(QStringLiteral("Użytkownik %s jest już zalogowany w programie%s."), AUserName, PlaceText(AInfo)) +
         QStringLiteral("\r\n\r\nWylogować tamtą sesję i zalogować się tutaj? Zmiany niezapisane w oknach otwartych w tamtym "
                        "programie mogą zostać utracone.");
}
