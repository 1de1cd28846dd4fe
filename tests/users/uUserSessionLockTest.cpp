/*
 * Exercises TUserSessionLock, which marks a user as logged in to one product. On SQLite it uses a
 * lock file in TMachineLock's folder, named from the product, a hash of the database path and the
 * user id. On SQL Server it uses a session-owned applock. In both cases a row in uzytkownik_sesja
 * records the computer, the start time and any takeover request. Tests drive two lock objects on
 * separate connections to one database (A on PC-A, B on PC-B), a scripted SQL Server that records
 * each statement, and a helper process that holds a lock until it is killed. SetUp migrates both
 * modules and seeds three users, and TearDown destroys the locks before deleting their files.
 */
#include "users/uUserSessionLock.h"

#include "common/uAppDateText.h"
#include "platform/uPlatformOs.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestScriptedSqlServer.h"
#include "platform/uPlatformMachineLock.h"
#include "uUserTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <ctime>
#include <memory>
#include <sys/stat.h>

namespace {

// The constructor trims and upper-cases the product, so " qel_varenta " also becomes this code.
const QString Product = QStringLiteral("QEL_VARENTA");

// Sets the zone of local time until destroyed.
class TLocalZone {
public:
  // tzset makes the C library reread TZ after TEnvOverride changes it. Without it, local-time
  // conversions would keep the previous zone.
  explicit TLocalZone(const char* AZone) : FOverride("TZ", QByteArray(AZone)) { tzset(); }
  ~TLocalZone() { tzset(); }

private:
  TEnvOverride FOverride;
};

// A session lock held by a process of its own (optionally as another OS user) until it is killed.
class THolderProcess {
public:
  // Starts the VARENTA_LOCK_HOLDER program with the database, product, user id and computer. It
  // reports on its first output line and keeps the lock until killed.
  THolderProcess(const QString& ADatabase, int32_t AUserId, const QString& AComputer, bool AAsNobody = false) {
    QStringList Arguments = {ADatabase, Product, QString::number(AUserId), AComputer};
    QString Program = QStringLiteral(VARENTA_LOCK_HOLDER);
    // setpriv runs the holder with its real and effective ids switched to nobody/nogroup and no
    // supplementary groups. This needs root, which is why AnotherOsUsersLockIsBusy skips
    // otherwise.
    if (AAsNobody) {
      Arguments = QStringList({"--reuid=nobody", "--regid=nogroup", "--clear-groups", Program}) + Arguments;
      Program = QStringLiteral("setpriv");
    }
    FProcess.start(Program, Arguments);
  }
  ~THolderProcess() { Kill(); }
  // "held", "busy" or what went wrong.
  QString Answer() {
    // Each wait is capped at 10 s. The loop ends when a full line is ready or the process is no
    // longer running.
    if (!FProcess.waitForStarted(10000))
      return QStringLiteral("not started");
    while (!FProcess.canReadLine() && FProcess.state() == QProcess::Running)
      FProcess.waitForReadyRead(10000);
    // Up to 300 characters of stderr are appended, so a failed comparison with "held" also shows
    // what the holder printed.
    return QString::fromUtf8(FProcess.readLine()).trimmed() + QString::fromUtf8(FProcess.readAllStandardError()).left(300);
  }
  void Kill() {
    if (FProcess.state() != QProcess::NotRunning) {
      // On Unix QProcess::kill sends SIGKILL, so the holder gets no chance to release anything,
      // much like a crashed program. Waiting for it to finish means the lock is gone once Kill
      // returns.
      FProcess.kill();
      FProcess.waitForFinished(10000);
    }
  }

private:
  QProcess FProcess;
};

class UserSessionLock : public ::testing::Test {
protected:
  void SetUp() override {
    Db.Migrate(UserModuleName);
    Db.Migrate(UserSessionModuleName); // a holder process finds the module applied
    // User 2's full name is only spaces. The Sessions test relies on this, where that entry is
    // shown by its login "ewa".
    Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik (id, login, imie_nazwisko, skrot_hasla) VALUES "
                                         "(1, 'jan', 'Jan Kowalski', 'x'), (2, 'ewa', '  ', 'x'), (3, 'adam', 'Adam Nowak', 'x')"));
    // Second is a separate connection to the same database file. B uses it, so A and B behave like
    // two programs.
    Db.Open(Second);
    A = NewLock(Db.Connection, QStringLiteral("PC-A"));
    B = NewLock(Second, QStringLiteral("PC-B"));
  }
  void TearDown() override {
    // The locks are destroyed first, which releases them while the connections are still open. Any
    // lock files left afterwards are then deleted so the next test starts free.
    A.reset();
    B.reset();
    RemoveLockFiles(Db.Connection);
  }
  static std::unique_ptr<TUserSessionLock> NewLock(TDbConnection& AConnection, const QString& AComputer) {
    return std::make_unique<TUserSessionLock>(&AConnection, Product, AComputer);
  }
  static void RemoveLockFiles(TDbConnection& AConnection) {
    // This object is built only to compute resource names. The computer does not affect the name,
    // so "x" gives the same files as A and B. Ids 1–9 cover every id the tests use.
    const TUserSessionLock Lock(&AConnection, Product, QStringLiteral("x"));
    for (int32_t Id = 1; Id <= 9; ++Id)
      QFile::remove(TMachineLock::FilePath(Lock.ResourceName(Id)));
  }
  static TUser User(int32_t AId, const QString& ALogin, const QString& AFullName) {
    TUser U;
    U.Id = AId;
    U.Login = ALogin;
    U.FullName = AFullName;
    return U;
  }
  // Only EUserSessionLock is caught. Any other exception still fails the test, and "(none)" shows
  // that nothing was raised.
  static QString Raised(const std::function<void()>& AAction) {
    try {
      AAction();
    } catch (const EUserSessionLock& E) {
      return E.Message();
    }
    return QStringLiteral("(none)");
  }
  // Gives "computer|takeover computer", with "-" when no takeover was requested. For example,
  // "PC-A|PC-B" means B asked A's session to log out.
  QString Row(int32_t AUserId) {
    return Db.Text(QStringLiteral("SELECT komputer || '|' || coalesce(przejecie_komputer, '-') FROM uzytkownik_sesja "
                                  "WHERE produkt = 'QEL_VARENTA' AND id_uzytkownik = %1").arg(AUserId));
  }
  static bool Has(const QString& AText, const char* APart) { return AText.contains(QString::fromUtf8(APart)); }

  // Log is declared first, so it is constructed before the database and locks and destroyed after
  // them. It therefore captures messages written during their teardown too.
  TUserTestLog Log;
  TUserTestDatabase Db;
  TDbConnection Second;
  std::unique_ptr<TUserSessionLock> A;
  std::unique_ptr<TUserSessionLock> B;
  const TUser Jan = User(1, QStringLiteral("jan"), QStringLiteral("Jan Kowalski"));
};

} // namespace

TEST_F(UserSessionLock, CreationNamesAndScopes) {
  // A null connection and a blank product are both rejected in the constructor.
  EXPECT_EQ(Raised([] { TUserSessionLock L(nullptr, Product, QString()); }), QString::fromUtf8("Brak połączenia do blokady użytkownika."));
  EXPECT_EQ(Raised([&] { TUserSessionLock L(&Db.Connection, QStringLiteral("  "), QString()); }),
            QString::fromUtf8("Nie podano kodu programu (produktu)."));
  TUserTestDatabase Other(QStringLiteral("inna.db"));
  // The product is normalised, and the blank computer falls back to PlatformComputerName().
  TUserSessionLock L(&Other.Connection, QStringLiteral(" qel_varenta "), QStringLiteral("  "));
  // Construction touches no database, so a lock can be built before the session module is applied.
  EXPECT_FALSE(TableExists(Other.Connection, QStringLiteral("uzytkownik_sesja"))) << "creation reads and writes nothing";
  EXPECT_EQ(L.Product(), Product);
  EXPECT_EQ(L.ComputerName(), PlatformComputerName());
  EXPECT_FALSE(L.IsSqlServer());
  // The scope is the first 16 hex characters of the SHA-256 of the lower-cased database path,
  // which ties the lock to one database file.
  const QString Scope = QString::fromLatin1(
      QCryptographicHash::hash(Other.Path.toLower().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
  EXPECT_EQ(L.Scope(), Scope);
  // Resource names are "QEL_" plus the product, the scope and "_Uzytkownik_" plus the id.
  EXPECT_EQ(L.ResourceName(7), QStringLiteral("QEL_QEL_VARENTA_") + Scope + QStringLiteral("_Uzytkownik_7"));
  EXPECT_NE(A->ResourceName(7), L.ResourceName(7)) << "two database files never share a lock";

  // the same file spelled another way shares the lock when the expanded, lower-cased paths are equal
  for (const QString& Spelling : {Db.Folder.Path() + QStringLiteral("/./sub/../uzytkownicy.db"), Db.Path.toUpper()}) {
    // The connection stays unopened, because only its provider and database path go into the name.
    // Both the "./sub/.." spelling and the upper-cased spelling must give A's name.
    TDbConnection Unopened;
    Unopened.SetProviderName(QStringLiteral("SQLite"));
    Unopened.SetDatabase(Spelling);
    EXPECT_EQ(TUserSessionLock(&Unopened, Product, QStringLiteral("x")).ResourceName(3), A->ResourceName(3)) << Spelling.toStdString();
  }
  // Lock files live in TMachineLock's shared folder, not next to the database.
  EXPECT_EQ(QFileInfo(TMachineLock::FilePath(A->ResourceName(3))).path(), TMachineLock::Folder());
  RemoveLockFiles(Other.Connection);
}

// On SQL Server the lock is a session applock: the statements as the server receives them, with the
// resource name bound, around the session row's delete and insert in one transaction.
TEST_F(UserSessionLock, SqlServerTakesTestsAndGivesUpTheApplock) {
  // TScriptedSqlServer answers statements from scripted rules and records what each connection
  // sent, so the SQL Server path runs without a server.
  TScriptedSqlServer Sql;
  TDbConnection SqlServer;
  SqlServer.SetProviderName(QStringLiteral("SQL Server"));
  TUserSessionLock Server(&SqlServer, Product, QStringLiteral("SRV"));
  EXPECT_TRUE(Server.IsSqlServer());
  // sp_getapplock resources already belong to one database, so the name carries no scope part.
  EXPECT_EQ(Server.Scope(), QString());
  EXPECT_EQ(Server.ResourceName(12), QStringLiteral("QEL_QEL_VARENTA_Uzytkownik_12"));
  // Named parameters (:zasob) appear in the text here. The release binds the same resource name
  // twice, under two parameter names.
  EXPECT_EQ(TUserSessionLock::SqlServerAcquireSql(),
            QStringLiteral("SET NOCOUNT ON; DECLARE @wynik INT; EXEC @wynik = sp_getapplock @Resource = :zasob, @LockMode = 'Exclusive', "
                           "@LockOwner = 'Session', @LockTimeout = 0; SELECT @wynik AS wynik"));
  EXPECT_EQ(TUserSessionLock::SqlServerReleaseSql(),
            QStringLiteral("IF APPLOCK_MODE('public', :zasob, 'Session') <> 'NoLock' EXEC sp_releaseapplock @Resource = :zasob_zwalniany, "
                           "@LockOwner = 'Session'"));
  EXPECT_EQ(TUserSessionLock::SqlServerTestSql(), QStringLiteral("SELECT APPLOCK_TEST('public', :zasob, 'Exclusive', 'Session') AS wolny"));
  // The connection is not open yet, so Acquire fails before anything reaches the server.
  EXPECT_EQ(Raised([&] { TUserSessionInfo I; Server.Acquire(1, I); }), QString::fromUtf8("Brak połączenia do blokady użytkownika."));
  EXPECT_EQ(Sql.ConnectionCount(), 0);

  // a database at the module's last step: the schema check reads the applied steps and changes nothing
  Sql.SetTableNames({QStringLiteral("wersja_bazy"), QStringLiteral("uzytkownik_sesja")});
  // The scripted table list and applied steps make the schema check see the module at its last
  // step, so it sends nothing else.
  QList<QVariantList> Steps;
  for (int Version = 1; Version <= UserSessionSchemaVersion; ++Version)
    Steps.append(QVariantList{UserSessionModuleName, Version});
  Sql.On(QStringLiteral("SELECT modul, wersja FROM wersja_bazy")).Rows({"modul", "wersja"}, Steps);
  // Expect replies are used in order: 0 (granted) for the first acquire, -1 (timed out, held
  // elsewhere) for Other on user 1, and -999 (call error) for Other on user 3.
  Sql.Expect(QStringLiteral("sp_getapplock")).Scalar(0, QStringLiteral("wynik"));  // taken
  Sql.Expect(QStringLiteral("sp_getapplock")).Scalar(-1, QStringLiteral("wynik")); // held by the first session
  Sql.Expect(QStringLiteral("sp_getapplock")).Scalar(-999, QStringLiteral("wynik"));
  Sql.On(QStringLiteral("SELECT komputer, data_startu FROM uzytkownik_sesja"))
      .Rows({"komputer", "data_startu"}, {{QStringLiteral("SRV"), QDateTime(QDate(2026, 2, 9), QTime(6, 30))}});
  // APPLOCK_TEST returns 0 (not grantable) only for user 1's resource. That is why IsActive(1) is
  // true and IsActive(2) is false later.
  Sql.On(QStringLiteral("APPLOCK_TEST")).Reply([](const TScriptedStatement& S) {
    return TScriptedResult::Value(S.ParamsText() == QStringLiteral("'QEL_QEL_VARENTA_Uzytkownik_1'") ? 0 : 1, QStringLiteral("wolny"));
  });
  Sql.Open(SqlServer);

  TUserSessionInfo Info;
  const QDateTime Before = QDateTime::currentDateTimeUtc().addSecs(-1);
  // The order shown in the trace is: schema read, applock taken outside any transaction, then the
  // row is replaced inside BEGIN/COMMIT. Statements() lists only the four real statements, not
  // BEGIN and COMMIT.
  ASSERT_TRUE(Server.Acquire(1, Info));
  const QString AcquireSent = QStringLiteral(
      "SET NOCOUNT ON; DECLARE @wynik INT; EXEC @wynik = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', "
      "@LockOwner = 'Session', @LockTimeout = 0; SELECT @wynik AS wynik");
  const QString DeleteSent = QStringLiteral("DELETE FROM uzytkownik_sesja WHERE produkt = ? AND id_uzytkownik = ?");
  const QString InsertSent =
      QStringLiteral("INSERT INTO uzytkownik_sesja (produkt, id_uzytkownik, komputer, data_startu) VALUES (?, ?, ?, ?)");
  EXPECT_EQ(Sql.Trace(), QStringList({QStringLiteral("SELECT modul, wersja FROM wersja_bazy"), AcquireSent, QStringLiteral("BEGIN"),
                                      DeleteSent, InsertSent, QStringLiteral("COMMIT")}));
  std::vector<TScriptedStatement> Sent = Sql.Statements();
  ASSERT_EQ(Sent.size(), 4u);
  EXPECT_EQ(Sent[1].ParamsText(), QStringLiteral("'QEL_QEL_VARENTA_Uzytkownik_1'"));
  EXPECT_TRUE(Sent[1].WantRows);
  EXPECT_FALSE(Sent[1].InTransaction) << "the applock belongs to the session, not to a transaction";
  EXPECT_EQ(Sent[2].ParamsText(), QStringLiteral("'QEL_VARENTA', 1"));
  ASSERT_EQ(Sent[3].Params.size(), 4u);
  // The fourth parameter is printed as a "{ts" literal, so it is cut off here and checked
  // separately. Before is a second early to allow for rounding of the stored time.
  EXPECT_EQ(Sent[3].ParamsText().section(QStringLiteral(", {ts"), 0, 0), QStringLiteral("'QEL_VARENTA', 1, 'SRV'"));
  EXPECT_EQ(Sent[3].Params[3].Kind, vkDateTime);
  EXPECT_GE(Sent[3].Params[3].DateTime, Before);
  EXPECT_LE(Sent[3].Params[3].DateTime, QDateTime::currentDateTimeUtc());
  EXPECT_TRUE(Sent[2].InTransaction && Sent[3].InTransaction);

  // another session of the same user on its own connection: busy, with the holder's row
  TDbConnection SecondSqlServer;
  // The second connection is numbered 2 by the scripted server, which the Connection checks below
  // rely on.
  Sql.Open(SecondSqlServer);
  TUserSessionLock Other(&SecondSqlServer, Product, QStringLiteral("SRV-2"));
  // Clearing the record makes Sent hold only Other's statements: schema read, applock answered -1,
  // then the holder's row.
  Sql.ForgetRecord();
  EXPECT_FALSE(Other.Acquire(1, Info));
  EXPECT_EQ(Info.ComputerName, QStringLiteral("SRV"));
  // data_startu is read back as UTC.
  EXPECT_EQ(Info.StartedAt, QDateTime(QDate(2026, 2, 9), QTime(6, 30), Qt::UTC));
  Sent = Sql.Statements();
  ASSERT_EQ(Sent.size(), 3u);
  EXPECT_EQ(Sent[1].Connection, 2);
  EXPECT_EQ(Sent[1].ParamsText(), QStringLiteral("'QEL_QEL_VARENTA_Uzytkownik_1'"));
  EXPECT_EQ(Sent[2].Sql, QStringLiteral("SELECT komputer, data_startu FROM uzytkownik_sesja WHERE produkt = ? AND id_uzytkownik = ?"));
  EXPECT_EQ(Sent[2].ParamsText(), QStringLiteral("'QEL_VARENTA', 1"));
  // -999 is not a busy answer, so Acquire raises an error and Other still holds no user.
  EXPECT_EQ(Raised([&] { Other.Acquire(3, Info); }), QString::fromUtf8("Błąd blokady użytkownika na serwerze SQL (sp_getapplock)."));
  EXPECT_EQ(Other.UserId(), 0);

  // the test asks the server for the user's resource
  EXPECT_TRUE(Other.IsActive(1));
  EXPECT_FALSE(Other.IsActive(2));
  // Index 1 is the second APPLOCK_TEST call, the one made by IsActive(2).
  EXPECT_EQ(Sql.Matching(QStringLiteral("APPLOCK_TEST")).at(1).Sql,
            QStringLiteral("SELECT APPLOCK_TEST('public', ?, 'Exclusive', 'Session') AS wolny"));

  // giving up: the row goes, then the applock, even when the delete fails; the delete's error follows
  Sql.ForgetRecord();
  // Release still sends the applock release after the delete fails, and only then rethrows the
  // delete's error. UserId is cleared either way.
  Sql.On(QStringLiteral("DELETE FROM uzytkownik_sesja")).Error(QStringLiteral("[FreeTDS][SQL Server]Lock request time out period exceeded."));
  EXPECT_THROW(Server.Release(), EDatabaseError);
  EXPECT_EQ(Server.UserId(), 0);
  const QString ReleaseSent = QStringLiteral(
      "IF APPLOCK_MODE('public', ?, 'Session') <> 'NoLock' EXEC sp_releaseapplock @Resource = ?, @LockOwner = 'Session'");
  EXPECT_EQ(Sql.Trace(), QStringList({DeleteSent, ReleaseSent}));
  EXPECT_EQ(Sql.Statements().at(1).ParamsText(), QStringLiteral("'QEL_QEL_VARENTA_Uzytkownik_1', 'QEL_QEL_VARENTA_Uzytkownik_1'"));
  // The release goes over connection 1, the session that owns the applock.
  EXPECT_EQ(Sql.Statements().at(1).Connection, 1);
}

TEST_F(UserSessionLock, SecondObjectOfTheSameUserIsBusy) {
  TUserSessionInfo Info;
  ASSERT_TRUE(A->Acquire(1, Info));
  EXPECT_EQ(A->UserId(), 1);
  EXPECT_EQ(Row(1), QStringLiteral("PC-A|-"));
  struct stat Status {};
  // The lock file is created with mode 0666, so a program running as another OS user can open the
  // same file.
  ASSERT_EQ(::stat(QFile::encodeName(TMachineLock::FilePath(A->ResourceName(1))).constData(), &Status), 0);
  EXPECT_EQ(Status.st_mode & 0777, 0666u);

  EXPECT_FALSE(B->Acquire(1, Info));
  EXPECT_EQ(Info.ComputerName, QStringLiteral("PC-A"));
  // The start time is taken from the current time and returned as UTC.
  EXPECT_LE(qAbs(Info.StartedAt.secsTo(QDateTime::currentDateTimeUtc())), 60);
  EXPECT_EQ(Info.StartedAt.timeSpec(), Qt::UTC);
  EXPECT_TRUE(B->IsActive(1));
  EXPECT_FALSE(B->IsActive(2));
  EXPECT_EQ(B->UserId(), 0);

  // the start is written in UTC and shown in local time
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik_sesja SET data_startu = '2026-02-09 06:30:00.000'"));
  // The global date formats are saved and restored so other tests see the defaults. "nn" is the
  // minutes token of this format.
  const TDateFormatSettings Saved = TAppDateText::FormatSettings();
  TDateFormatSettings Settings;
  Settings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  Settings.ShortTimeFormat = QStringLiteral("hh:nn");
  TAppDateText::SetFormatSettings(Settings);
  QString Message;
  {
    // In this POSIX zone winter time is UTC+1. The stored 06:30 UTC is therefore shown as 07:30 in
    // the message, and the message is built while the zone is in effect.
    TLocalZone Warsaw("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_FALSE(B->CheckLogin(Jan, Message));
  }
  TAppDateText::SetFormatSettings(Saved);
  EXPECT_EQ(Message, QString::fromUtf8("Użytkownik Jan Kowalski (jan) jest już zalogowany w programie na komputerze PC-A od 09.02.2026 07:30. "
                                       "Zamknij tamten program albo zaloguj się jako inny użytkownik."));
  EXPECT_TRUE(Has(Log.Text(), "[OSTRZEŻENIE] Odmowa logowania - użytkownik jan jest już zalogowany (komputer PC-A)."));

  TUserSessionInfo Unknown;
  // Without a computer or start time, the busy message drops the "on computer … since …" part.
  EXPECT_EQ(TUserSessionLock::BusyMessage(QStringLiteral("X"), Unknown),
            QString::fromUtf8("Użytkownik X jest już zalogowany w programie. Zamknij tamten program albo zaloguj się jako inny użytkownik."));
  Unknown.ComputerName = QStringLiteral("PC-9");
  EXPECT_EQ(TUserSessionLock::TakeoverQuestion(QStringLiteral("X"), Unknown),
            QString::fromUtf8("Użytkownik X jest już zalogowany w programie na komputerze PC-9.\r\n\r\nWylogować tamtą sesję i zalogować "
                              "się tutaj? Zmiany niezapisane w oknach otwartych w tamtym programie mogą zostać utracone."));
}

TEST_F(UserSessionLock, TakeoverWithinTheWait) {
  TUserSessionInfo Info;
  ASSERT_TRUE(A->Acquire(1, Info));
  QString Question;
  int Waits = 0;
  int Steps = 0;
  TUserSessionInfo Request;
  // Returning true accepts the takeover, so B asks A to log out and then waits.
  B->ConfirmTakeoverFunc = [&](const QString& AQuestion) {
    Question = AQuestion;
    return true;
  };
  B->WaitProc = [&] { ++Waits; };
  // Each wait step is 250 ms. On the third step A polls, sees B's request and releases, so B's
  // next attempt succeeds with three steps and three WaitProc calls.
  B->SleepProc = [&](int AMilliseconds) {
    EXPECT_EQ(AMilliseconds, 250);
    if (++Steps == 3 && A->TakeoverRequested(Request)) // the first program's poll
      A->Release();
  };
  QString Message;
  EXPECT_TRUE(B->CheckLogin(Jan, Message));
  EXPECT_EQ(Message, QString());
  EXPECT_EQ(Steps, 3);
  EXPECT_EQ(Waits, 3);
  EXPECT_TRUE(Question.startsWith(QString::fromUtf8("Użytkownik Jan Kowalski (jan) jest już zalogowany w programie na komputerze PC-A od ")));
  // The request carries the asking computer, PC-B. RequestedBy stays empty because this is a login
  // takeover, not an administrator's request.
  EXPECT_EQ(Request.ComputerName, QStringLiteral("PC-B"));
  EXPECT_EQ(Request.RequestedBy, QString());
  EXPECT_TRUE(Request.StartedAt.isValid());
  EXPECT_EQ(B->UserId(), 1);
  EXPECT_EQ(A->UserId(), 0);
  // B writes a fresh row, which drops the takeover column.
  EXPECT_EQ(Row(1), QStringLiteral("PC-B|-")) << "a new row without the request";
  const QString Text = Log.Text();
  EXPECT_TRUE(Has(Text, "[INFORMACJA] Żądanie wylogowania użytkownika jan z innego programu (komputer PC-A)."));
  EXPECT_TRUE(Has(Text, "[INFORMACJA] Przejęto sesję użytkownika jan (komputer PC-A)."));
}

TEST_F(UserSessionLock, TakeoverThatTimesOutLeavesTheRequest) {
  TUserSessionInfo Info;
  ASSERT_TRUE(A->Acquire(1, Info));
  int Steps = 0;
  B->ConfirmTakeoverFunc = [](const QString&) { return true; };
  // No callback releases A, so the wait runs out: 60 steps of 250 ms is the 15 s named in the log.
  B->SleepProc = [&](int) { ++Steps; };
  QString Message;
  EXPECT_FALSE(B->CheckLogin(Jan, Message));
  EXPECT_EQ(Steps, 60);
  EXPECT_EQ(Message, QString::fromUtf8("Tamten program nie odpowiada (np. trwa w nim długa operacja). Wyloguje się, gdy tylko odpowie - "
                                       "spróbuj zalogować się ponownie za chwilę."));
  EXPECT_TRUE(Has(Log.Text(), "[OSTRZEŻENIE] Odmowa logowania - sesja użytkownika jan (komputer PC-A) nie została zwolniona w ciągu 15 s."));
  // The request stays in A's row after B gives up, so A still logs out when it next polls.
  EXPECT_TRUE(A->TakeoverRequested(Info)) << "the first program still logs out at its next poll";
  A->Release();
  // With A released, B gets the lock on the first try and SleepProc is not called again.
  EXPECT_TRUE(B->CheckLogin(Jan, Message));
  EXPECT_EQ(Steps, 60) << "taken at once";

  // refused: no waiting, the busy message
  int Asked = 0;
  // Now A tries to log in while B holds the lock. Answering no returns the busy message after one
  // question and no waiting.
  A->ConfirmTakeoverFunc = [&](const QString&) {
    ++Asked;
    return false;
  };
  A->SleepProc = [&](int) { ++Steps; };
  EXPECT_FALSE(A->CheckLogin(Jan, Message));
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Steps, 60);
  EXPECT_TRUE(Message.startsWith(QString::fromUtf8("Użytkownik Jan Kowalski (jan) jest już zalogowany w programie na komputerze PC-B")));
}

TEST_F(UserSessionLock, AcquireReleaseAndRequests) {
  TUserSessionInfo Info;
  // User ids must be positive, and both zero and negative ids are rejected.
  EXPECT_EQ(Raised([&] { A->Acquire(0, Info); }), QString::fromUtf8("Nieprawidłowy identyfikator użytkownika: 0."));
  EXPECT_EQ(Raised([&] { A->Acquire(-3, Info); }), QString::fromUtf8("Nieprawidłowy identyfikator użytkownika: -3."));
  EXPECT_FALSE(A->TakeoverRequested(Info)) << "nothing held";
  ASSERT_TRUE(A->Acquire(1, Info));
  // Acquiring the id already held returns true without the connection. Any other id needs it and
  // fails.
  Db.Connection.Disconnect();
  EXPECT_TRUE(A->Acquire(1, Info)) << "the id already held needs no database";
  EXPECT_EQ(Raised([&] { A->Acquire(2, Info); }), QString::fromUtf8("Brak połączenia do blokady użytkownika."));
  Db.Connection.Connect();

  // Acquiring user 2 gives up user 1's lock and row, so only user 2's row remains.
  ASSERT_TRUE(A->Acquire(2, Info)) << "the lock moves to another user";
  EXPECT_FALSE(B->IsActive(1));
  EXPECT_TRUE(B->IsActive(2));
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT id_uzytkownik FROM uzytkownik_sesja")), QStringList({"2"}));

  // Without a session row for user 3 there is nothing to mark, so the request returns false.
  EXPECT_FALSE(B->RequestLogout(3, QStringLiteral("Admin"))) << "no session row";
  // The name is trimmed and cut to 100 characters. Only the leading spaces go, because the inner
  // spaces are followed by '!', so 100 characters remain out of "Administrator Systemu  " plus the
  // 120 '!'.
  EXPECT_TRUE(B->RequestLogout(2, QStringLiteral("  Administrator Systemu  ") + QString(120, u'!')));
  ASSERT_TRUE(A->TakeoverRequested(Info));
  EXPECT_EQ(Info.ComputerName, QStringLiteral("PC-B"));
  EXPECT_EQ(Info.RequestedBy, (QStringLiteral("Administrator Systemu  ") + QString(120, u'!')).left(100));
  EXPECT_LE(qAbs(Info.StartedAt.secsTo(QDateTime::currentDateTimeUtc())), 60);
  EXPECT_EQ(Row(2), QStringLiteral("PC-A|PC-B"));

  A->Release();
  EXPECT_EQ(A->UserId(), 0);
  EXPECT_FALSE(B->IsActive(2));
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_sesja")), 0);
  // Releasing while nothing is held writes nothing and raises nothing.
  A->Release(); // nothing held: nothing happens

  {
    // Scoped uses the second connection. Leaving the block destroys it, and its destructor
    // releases both the lock and the row.
    TUserSessionLock Scoped(&Second, Product, QStringLiteral("PC-C"));
    ASSERT_TRUE(Scoped.Acquire(3, Info));
    EXPECT_TRUE(A->IsActive(3));
  }
  EXPECT_FALSE(A->IsActive(3)) << "destruction releases";
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_sesja")), 0);
}

TEST_F(UserSessionLock, SessionsListOnlyLiveLocks) {
  TUserSessionInfo Info;
  ASSERT_TRUE(A->Acquire(1, Info));
  ASSERT_TRUE(B->Acquire(2, Info));
  // User 3's row has no lock behind it, and the 'INNY' row belongs to another product. Sessions
  // must skip both.
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik_sesja (produkt, id_uzytkownik, komputer) VALUES ('QEL_VARENTA', 3, 'PC-OLD')"));
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik_sesja (produkt, id_uzytkownik, komputer) VALUES ('INNY', 1, 'PC-A')"));
  B->RequestLogout(1, QStringLiteral("Admin"));
  const TUserSessionEntries Entries = A->Sessions();
  ASSERT_EQ(Entries.size(), 2) << "the stale row of user 3 and the other product are left out";
  EXPECT_EQ(Entries[0].UserId, 2);
  // User 2's full name is blank, so the entry shows the login "ewa". Jan's entry shows his full
  // name.
  EXPECT_EQ(Entries[0].UserName, QStringLiteral("ewa"));
  EXPECT_EQ(Entries[0].ComputerName, QStringLiteral("PC-B"));
  EXPECT_FALSE(Entries[0].IsCurrent);
  EXPECT_FALSE(Entries[0].LogoutRequested);
  EXPECT_EQ(Entries[1].UserName, QStringLiteral("Jan Kowalski"));
  EXPECT_EQ(Entries[1].Login, QStringLiteral("jan"));
  // IsCurrent marks the user held by the lock that was asked. LogoutRequested reflects B's request
  // for user 1.
  EXPECT_TRUE(Entries[1].IsCurrent);
  EXPECT_TRUE(Entries[1].LogoutRequested);
  EXPECT_TRUE(Entries[1].StartedAt.isValid());

  // without the user table the entries are named by their ids
  TUserTestDatabase Bare(QStringLiteral("sesje.db"));
  // This database has no user table, so entries fall back to the "Użytkownik <id>" form with an
  // empty login.
  TUserSessionLock Own(&Bare.Connection, Product, QStringLiteral("PC"));
  ASSERT_TRUE(Own.Acquire(5, Info));
  const TUserSessionEntries Named = Own.Sessions();
  ASSERT_EQ(Named.size(), 1);
  EXPECT_EQ(Named[0].UserName, QString::fromUtf8("Użytkownik 5"));
  EXPECT_EQ(Named[0].Login, QString());
  Own.Release();
  RemoveLockFiles(Bare.Connection);
}

TEST_F(UserSessionLock, KilledHolderFreesTheLockAtOnce) {
  // The lock is held by a separate process, so it is freed only when that process dies.
  THolderProcess Holder(Db.Path, 1, QStringLiteral("PC-HOLDER"));
  ASSERT_EQ(Holder.Answer(), QStringLiteral("held"));
  TUserSessionInfo Info;
  EXPECT_FALSE(B->Acquire(1, Info));
  EXPECT_EQ(Info.ComputerName, QStringLiteral("PC-HOLDER"));
  EXPECT_TRUE(B->IsActive(1));
  ASSERT_EQ(B->Sessions().size(), 1);

  // Killing the holder frees the lock at once. Its row stays ("PC-HOLDER|-") but is not listed,
  // and CheckLogin replaces it.
  Holder.Kill();
  EXPECT_FALSE(B->IsActive(1));
  EXPECT_TRUE(B->Sessions().isEmpty()) << "the row of the crashed program is ignored";
  EXPECT_EQ(Row(1), QStringLiteral("PC-HOLDER|-"));
  QString Message;
  EXPECT_TRUE(B->CheckLogin(Jan, Message));
  EXPECT_EQ(Row(1), QStringLiteral("PC-B|-")) << "and replaced";
}

TEST_F(UserSessionLock, StaleFilesWithoutHolderAreFree) {
  const QString File = TMachineLock::FilePath(A->ResourceName(4));
  {
    // Run as root, TAsNobody makes the file belong to nobody. Otherwise it belongs to the test
    // user.
    TAsNobody Nobody; // another OS user's leftover (as root); ours otherwise
    QFile Stale(File);
    ASSERT_TRUE(Stale.open(QIODevice::WriteOnly));
  }
  // A file with no process holding it counts as free, so only a live holder makes a user busy.
  EXPECT_FALSE(B->IsActive(4));
  TUserSessionInfo Info;
  EXPECT_TRUE(B->Acquire(4, Info));
  EXPECT_TRUE(A->IsActive(4));
  B->Release();
  EXPECT_FALSE(A->IsActive(4));
  EXPECT_FALSE(A->IsActive(5)) << "no file at all";
  // IsActive only checks, so asking about user 5 must not create a lock file.
  EXPECT_FALSE(QFile::exists(TMachineLock::FilePath(A->ResourceName(5)))) << "asking makes no file";
}

TEST_F(UserSessionLock, AnotherOsUsersLockIsBusy) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to run the holder as nobody";
  const QFile::Permissions All = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                                 QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  // The folder and database are opened up to every user so the holder running as nobody can use
  // the database.
  ASSERT_TRUE(QFile::setPermissions(Db.Folder.Path(), All));
  ASSERT_TRUE(QFile::setPermissions(Db.Path, All & ~(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));

  THolderProcess Holder(Db.Path, 1, QStringLiteral("PC-NOBODY"), true);
  ASSERT_EQ(Holder.Answer(), QStringLiteral("held"));
  struct stat Status {};
  ASSERT_EQ(::stat(QFile::encodeName(TMachineLock::FilePath(A->ResourceName(1))).constData(), &Status), 0);
  // The lock file belongs to nobody, yet its 0666 mode lets this root process open it and see it
  // busy.
  EXPECT_EQ(Status.st_uid, getpwnam("nobody")->pw_uid);
  EXPECT_EQ(Status.st_mode & 0777, 0666u);
  TUserSessionInfo Info;
  EXPECT_FALSE(B->Acquire(1, Info));
  EXPECT_TRUE(B->IsActive(1));
  Holder.Kill();
  EXPECT_TRUE(B->Acquire(1, Info));

  // and the other way round: a lock of ours is busy for the other OS user
  THolderProcess Other(Db.Path, 1, QStringLiteral("PC-NOBODY"), true);
  // The reverse direction: while this process holds user 1, the holder running as nobody reports
  // "busy".
  EXPECT_EQ(Other.Answer(), QStringLiteral("busy"));
}

TEST_F(UserSessionLock, FailingCheckLetsTheUserIn) {
  TUserSessionInfo Info;
  ASSERT_TRUE(A->Acquire(2, Info)); // the module is applied
  // Dropping the session table makes every later check and delete fail on this database.
  Db.Connection.ExecSQL(QStringLiteral("DROP TABLE uzytkownik_sesja"));
  QString Message = QStringLiteral("stale");
  // A check that fails must not lock the user out. It logs the error, clears the stale message and
  // allows the login.
  EXPECT_TRUE(B->CheckLogin(Jan, Message));
  EXPECT_EQ(Message, QString());
  EXPECT_TRUE(Has(Log.Text(), "[BŁĄD] Nie udało się sprawdzić, czy użytkownik jan jest już zalogowany: "));
  // Release gives up the lock first and then rethrows the delete's error, so UserId is 0 and user
  // 2 is free afterwards.
  EXPECT_THROW(A->Release(), EDatabaseError) << "the delete's error comes after the lock is given up";
  EXPECT_EQ(A->UserId(), 0);
  EXPECT_FALSE(A->IsActive(2));
}
