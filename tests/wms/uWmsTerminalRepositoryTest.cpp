// The terminal repository on a temporary SQLite file with a fake clock: construction and schema
// "WmsTerminal", the user usage check, terminal devices and sessions, operators with their PINs and
// cards, the operation log and its purge, and wrong PINs counted by the database from two connections.
#include "wms/uWmsTerminalRepository.h"

#include "common/uAppDateText.h"
#include "db/uDbMigrations.h"
#include "firms/uCompanyRepository.h"
#include "stock/uStockQueries.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestStatements.h"
#include "users/uPasswordHash.h"
#include "users/uUserRepository.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Builds QStrings from UTF-8 literals, which the Polish messages need.
QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// Parses an ISO date-time such as "2026-05-04T08:00:00".
QDateTime T(const char* AText) { return QDateTime::fromString(QString::fromLatin1(AText), Qt::ISODate); }

// Reads the expected lines of a golden file from the WMS test directory.
QStringList Golden(const char* AName) { return GoldenLines(VARENTA_WMS_TEST_DIR, AName); }

// Returns "Class: message" of a thrown Exception, or "(none)" if the call returns. Other exception
// types pass through.
QString ErrorOf(const std::function<void()>& AProc) {
  try {
    AProc();
  } catch (const Exception& E) {
    return E.ClassName() + QStringLiteral(": ") + E.Message();
  }
  return QStringLiteral("(none)");
}

// Makes the protected EnsureUserExists and InTransaction callable here and inherits the
// constructors.
class TTestTerminalRepository : public TWmsTerminalRepository {
public:
  using TWmsTerminalRepository::EnsureUserExists;
  using TWmsTerminalRepository::InTransaction;
  using TWmsTerminalRepository::TWmsTerminalRepository;
};

// Each test gets a fresh SQLite file in a temporary folder. Its clock is fixed at FNow, it has
// firm Alfa and users FJan and FEwa, and the user usage check is registered for the test's
// duration.
class TerminalDatabase : public ::testing::Test {
protected:
  // Uses the minimum password hash iteration count for the suite so PIN hashing stays quick, and
  // restores the default afterwards.
  static void SetUpTestSuite() {
    RegisterTestMigrationModules();
    SetPasswordHashIterations(PasswordHashMinIterations);
  }
  static void TearDownTestSuite() { SetPasswordHashIterations(PasswordHashDefaultIterations); }

  void SetUp() override {
    FConnection = OpenTestDatabase(Path(), true);
    FUsers = std::make_unique<TUserRepository>(FConnection.get());
    FUsers->CreateSchema();
    FRepo = std::make_unique<TTestTerminalRepository>(FConnection.get());
    FRepo->CreateSchema();
    FRepo->SetClock([this] { return FNow; });
    TCompanyRepository companies(FConnection.get());
    TCompany firm;
    InitCompany(firm, ckBusiness);
    firm.ShortName = firm.Name = U("Alfa");
    firm.Nip = U("1234563218");
    companies.Save(firm);
    FFirm = firm.Id;
    // The spaces around the full name show later that session user names are trimmed.
    FJan = SaveUser(U("jan"), U(" Jan Kowalski "));
    // Without a full name, the session user name is the bare login ("ewa").
    FEwa = SaveUser(U("ewa"), QString());
    // Registered so that deleting a user consults the terminal tables. TearDown unregisters it so
    // it does not outlive this fixture.
    RegisterWmsTerminalUserUsageCheck();
  }
  void TearDown() override { UnregisterWmsTerminalUserUsageCheck(); }

  QString Path() const { return FFolder.File(QStringLiteral("terminale.db")); }

  int32_t SaveUser(const QString& ALogin, const QString& AFullName) {
    TUser user;
    user.Login = ALogin;
    user.FullName = AFullName;
    user.SetPassword(QStringLiteral("tajne"));
    FUsers->Save(user);
    return user.Id;
  }
  void SetUserActive(int32_t AId, bool AActive) {
    TUser user;
    ASSERT_TRUE(FUsers->FindById(AId, user));
    user.IsActive = AActive;
    FUsers->Save(user);
  }
  int64_t Integer(const QString& ASql) const { return SqlQueryInteger(*FConnection, ASql); }
  QString Text(const QString& ASql) const {
    TDbQuery query(*FConnection, ASql);
    query.Open();
    // Tells a missing row ("(no row)") from a NULL value ("null").
    return query.Eof() ? QStringLiteral("(no row)") : query.FieldIsNull(0) ? QStringLiteral("null") : query.FieldText(0);
  }
  // An approved terminal.
  int32_t Approved(const char* ADeviceId) {
    // Registers with the default name and no address, then approves as "Admin".
    const TWmsTerminalDevice terminal = FRepo->RegisterTerminal(U(ADeviceId), QString(), QString());
    FRepo->ApproveTerminal(terminal.Id, U("Admin"));
    return terminal.Id;
  }
  TWmsOperator Operator(int32_t AUserId) const {
    TWmsOperator op;
    // FindOperator also succeeds for a user without an operator row, returning Id 0.
    EXPECT_TRUE(FRepo->FindOperator(AUserId, op));
    return op;
  }

  TTestFolder FFolder;
  std::unique_ptr<TDbConnection> FConnection;
  std::unique_ptr<TUserRepository> FUsers;
  std::unique_ptr<TTestTerminalRepository> FRepo;
  QDateTime FNow = T("2026-05-04T08:00:00");
  int32_t FFirm = 0;
  int32_t FJan = 0;
  int32_t FEwa = 0;
};

TEST(WmsTerminalSchema, ConstructionAndTheStatementsOfBothDialects) {
  // A null connection is refused. So are providers other than SQL Server and SQLite, with the
  // chosen provider named in the message.
  EXPECT_EQ(ErrorOf([] { TWmsTerminalRepository repository(nullptr); }),
            U("EArgumentNilException: Repozytorium terminali WMS wymaga połączenia z bazą danych."));
  for (const char* provider : {"Oracle", "MySQL"})
    EXPECT_EQ(ErrorOf([&] { TWmsTerminalRepository repository(UnconnectedTestDatabase(provider)); }),
              U("EWmsTerminalError: Terminale WMS są obsługiwane w bazach SQL Server i SQLite (wybrano: ") + U(provider) +
                  U(")."));
  // The prCompact provider option makes this SQL Server Compact, which is refused although the
  // provider name is SQL Server.
  EXPECT_EQ(ErrorOf([] { TWmsTerminalRepository repository(UnconnectedTestDatabase("SQL Server", "SQL Server.Provider=prCompact")); }),
            U("EWmsTerminalError: Terminale WMS są obsługiwane w bazach SQL Server i SQLite (wybrano: SQL Server Compact)."));
  // IsSqlServer matches the provider name without regard to case.
  EXPECT_FALSE(TWmsTerminalRepository(UnconnectedTestDatabase("sqlite")).IsSqlServer());
  EXPECT_TRUE(TWmsTerminalRepository(UnconnectedTestDatabase("sql server")).IsSqlServer());

  // Version 1 statements must match each dialect's golden file line for line. Version 2 has none.
  for (const auto& [provider, file] : {std::pair{"SQL Server", "wms_terminal_schema_sqlserver.txt"},
                                       std::pair{"SQLite", "wms_terminal_schema_sqlite.txt"}})
    EXPECT_EQ(WmsTerminalSchemaStatements(*UnconnectedTestDatabase(provider), 1).join(u'\n').toStdString(),
              Golden(file).join(u'\n').toStdString());
  EXPECT_TRUE(WmsTerminalSchemaStatements(*UnconnectedTestDatabase("SQLite"), 2).isEmpty());
  TDbMigrator migrator;
  RegisterWmsTerminalMigrationSteps(migrator);
  // Registering twice still leaves one step.
  RegisterWmsTerminalMigrationSteps(migrator);
  EXPECT_EQ(migrator.Count(), 1);
  EXPECT_EQ(WmsTerminalSchemaStepDescription(1),
            U("Terminale WMS: operatorzy z PIN-em, terminale, sesje i operacje terminali"));
}

// SetUp already created the schema. Its stored SQL, in creation order, must equal the SQLite
// golden file. The version table records module WmsTerminal at version 1 with the step
// description. The unchanged schema_version shows that a second CreateSchema, on this or another
// connection, alters nothing.
TEST_F(TerminalDatabase, AFreshFileHoldsTheTablesAndASecondRunChangesNothing) {
  EXPECT_TRUE(FRepo->SchemaExists());
  // The escaped underscore makes LIKE require a literal "wms_" prefix instead of any character
  // there.
  TDbQuery schema(*FConnection, QStringLiteral("SELECT sql FROM sqlite_master WHERE (tbl_name LIKE 'wms\\_%' ESCAPE '\\') "
                                               "AND sql IS NOT NULL ORDER BY rowid"));
  QStringList stored;
  for (schema.Open(); !schema.Eof(); schema.Next()) stored << schema.FieldText(0);
  EXPECT_EQ(stored.join(u'\n').toStdString(), Golden("wms_terminal_schema_sqlite.txt").join(u'\n').toStdString());
  EXPECT_EQ(Text(QStringLiteral("SELECT opis FROM wersja_bazy WHERE modul = 'WmsTerminal' AND wersja = 1")),
            WmsTerminalSchemaStepDescription(1));
  const int64_t version = Integer(QStringLiteral("PRAGMA schema_version"));
  FRepo->CreateSchema();
  auto other = OpenTestDatabase(Path(), false);
  TWmsTerminalRepository second(other.get());
  second.CreateSchema();
  EXPECT_EQ(Integer(QStringLiteral("PRAGMA schema_version")), version);
}

TEST_F(TerminalDatabase, TheUserUsageCheckGuardsOperatorsFromDeletion) {
  // A user with no operator row and no session gives an empty reason. Activating FJan as an
  // operator creates one, and deletion then fails with the reason appended.
  EXPECT_EQ(WmsTerminalUserUsageCheck(*FConnection, FJan), QString());
  FRepo->SetOperatorActive(FJan, true, U("Admin"));
  EXPECT_EQ(WmsTerminalUserUsageCheck(*FConnection, FJan), U("jest operatorem terminali WMS (PIN, sesje)"));
  EXPECT_EQ(ErrorOf([&] { FUsers->Delete(FJan); }).toStdString(),
            U("EUserError: Nie można usunąć użytkownika Jan Kowalski (jan): jest operatorem terminali WMS (PIN, sesje). "
              "Oznacz konto jako nieaktywne.").toStdString());
  // A session alone counts too.
  TWmsTerminalSession session;
  // FEwa has no operator row, yet her session alone makes the check report her.
  FRepo->CreateSession(FEwa, Approved("device-01"), session);
  EXPECT_EQ(WmsTerminalUserUsageCheck(*FConnection, FEwa), U("jest operatorem terminali WMS (PIN, sesje)"));

  // Without wms_sesja: empty, and no count query.
  TTestFolder folder;
  auto bare = OpenTestDatabase(folder.File(QStringLiteral("bez.db")), true);
  TUserRepository(bare.get()).CreateSchema();
  // Asks once before counting, so the check below may repeat at most this table test and must not
  // run a count query.
  TableExists(*bare, QStringLiteral("wms_sesja"));
  const int64_t statements = bare->StatementCount();
  EXPECT_EQ(WmsTerminalUserUsageCheck(*bare, 1), QString());
  // At most the table test asking for the missing table again.
  EXPECT_LE(bare->StatementCount() - statements, 1);
}

// With the caller's transaction open, a failing call leaves it open for the caller to end. A
// transaction started by InTransaction is ended when the procedure throws, and the exception comes
// out unchanged.
TEST_F(TerminalDatabase, AFailureInsideTheCallersTransactionLeavesItOpen) {
  FConnection->StartTransaction();
  EXPECT_EQ(ErrorOf([&] { FRepo->ClearPin(999, U("Admin")); }),
            U("EWmsTerminalError: Nie znaleziono użytkownika - mógł zostać usunięty."));
  EXPECT_TRUE(FConnection->InTransaction());
  FConnection->Rollback();
  EXPECT_EQ(ErrorOf([&] { FRepo->InTransaction([] { throw EWmsTerminalError(U("x")); }); }), U("EWmsTerminalError: x"));
  EXPECT_FALSE(FConnection->InTransaction());
}

TEST_F(TerminalDatabase, RegisteringApprovingBlockingRenamingAndDeletingTerminals) {
  const QString longName(150, u'n');
  const QString longAddress = U("10.0.0.1:") + QString(71, u'9');
  // The device id is trimmed. An empty name becomes "Terminal " plus the first eight characters of
  // the id. The address is cut to 64 characters, and both time stamps come from the clock.
  const TWmsTerminalDevice registered = FRepo->RegisterTerminal(U(" ABCD-1234 "), QString(), longAddress);
  EXPECT_EQ(registered.DeviceId, U("ABCD-1234"));
  EXPECT_EQ(registered.Name, U("Terminal ABCD-123"));
  EXPECT_EQ(registered.LastAddress, longAddress.left(64));
  EXPECT_EQ(registered.RegisteredAt, FNow);
  EXPECT_EQ(registered.LastUsedAt, FNow);
  EXPECT_EQ(registered.Version, 1);
  EXPECT_EQ(TerminalStatusText(registered), U("oczekuje na zatwierdzenie"));
  // A given name is cut to 100 characters, here 150 to 100.
  EXPECT_EQ(FRepo->RegisterTerminal(U("named-terminal"), longName, QString()).Name, longName.left(100));

  // Approve, block and approve again raise Version to 2, 3 and 4. The last approval passes an
  // empty approver.
  FRepo->ApproveTerminal(registered.Id, U("Admin"));
  FRepo->BlockTerminal(registered.Id, true, U("Admin"));
  FRepo->ApproveTerminal(registered.Id, QString());
  FNow = FNow.addSecs(60);
  // The id trims to the same device, including the tab, so the same row comes back. Name, flags,
  // Version 4 and RegisteredAt are kept. LastUsedAt takes the new time, and the address is
  // replaced by the empty one.
  const TWmsTerminalDevice again = FRepo->RegisterTerminal(U("  ABCD-1234\t"), U("Inna nazwa"), QString());
  EXPECT_EQ(again.Id, registered.Id);
  EXPECT_EQ(again.Name, registered.Name);
  EXPECT_TRUE(again.Approved && again.Blocked);
  EXPECT_EQ(again.Version, 4);
  EXPECT_EQ(again.LastUsedAt, FNow);
  EXPECT_EQ(again.LastAddress, QString());
  EXPECT_EQ(again.RegisteredAt, registered.RegisteredAt);
  // An approval with an empty approver stores NULL.
  EXPECT_EQ(Text(QStringLiteral("SELECT zatwierdzil FROM wms_terminal WHERE identyfikator = 'ABCD-1234'")), U("null"));

  const char* badId = "EWmsTerminalError: Nieprawidłowy identyfikator terminala (litery, cyfry, „-” i „_”, od 8 do 64 znaków).";
  // A dot is outside the allowed characters, and a blank id trims to nothing.
  EXPECT_EQ(ErrorOf([&] { FRepo->RegisterTerminal(U("abc.defgh"), QString(), QString()); }), U(badId));
  EXPECT_EQ(ErrorOf([&] { FRepo->RegisterTerminal(U("   "), QString(), QString()); }), U(badId));
  const char* missing = "EWmsTerminalError: Nie znaleziono terminala - mógł zostać usunięty.";
  EXPECT_EQ(ErrorOf([&] { FRepo->ApproveTerminal(999, U("Admin")); }), U(missing));
  EXPECT_EQ(ErrorOf([&] { FRepo->BlockTerminal(999, true, U("Admin")); }), U(missing));
  // A rename is trimmed, must not be blank and may have at most 100 characters. Renaming id 999 is
  // silently ignored, and the one real rename raises Version to 5.
  EXPECT_EQ(ErrorOf([&] { FRepo->RenameTerminal(registered.Id, U("  ")); }), U("EWmsTerminalError: Podaj nazwę terminala."));
  EXPECT_EQ(ErrorOf([&] { FRepo->RenameTerminal(registered.Id, QString(101, u'x')); }),
            U("EWmsTerminalError: Nazwa terminala może mieć najwyżej 100 znaków."));
  FRepo->RenameTerminal(registered.Id, U(" Alfa 1 "));
  FRepo->RenameTerminal(999, U("nikt"));
  TWmsTerminalDevice found;
  ASSERT_TRUE(FRepo->FindTerminalByDevice(U("ABCD-1234"), found));
  EXPECT_EQ(found.Name, U("Alfa 1"));
  EXPECT_EQ(found.Version, 5);
  // A failed look-up resets the output, so Id reads 0.
  EXPECT_FALSE(FRepo->FindTerminalByDevice(U(""), found));
  EXPECT_EQ(found.Id, 0);

  // By name, then id; with the sessions valid now.
  FRepo->BlockTerminal(registered.Id, false, U("Admin"));
  TWmsTerminalSession session;
  FRepo->CreateSession(FJan, registered.Id, session);
  FRepo->SaveOperation(U("operation-1"), session.Id, U("{}"), FFirm);
  FRepo->SaveOperation(U("operation-2"), 0, U("{}"), 0);
  // Terminals come ordered by name then id, so "Alfa 1" precedes the long 'n' name. ActiveSessions
  // counts only sessions valid now.
  const TWmsTerminals terminals = FRepo->GetTerminals();
  ASSERT_EQ(terminals.size(), 2);
  EXPECT_EQ(terminals[0].Name, U("Alfa 1"));
  EXPECT_EQ(terminals[0].ActiveSessions, 1);
  EXPECT_EQ(terminals[1].ActiveSessions, 0);

  // Deleting removes the terminal, its sessions and the operations logged under them, while
  // operation-2 without a session stays. Deleting id 999 is silent. Registering the old device id
  // again yields a new terminal awaiting approval.
  FRepo->DeleteTerminal(registered.Id);
  FRepo->DeleteTerminal(999);
  EXPECT_FALSE(FRepo->FindTerminal(registered.Id, found));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja")), 0);
  EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(id_operacji) FROM wms_operacja")), U("operation-2"));
  EXPECT_EQ(TerminalStatusText(FRepo->RegisterTerminal(U("ABCD-1234"), QString(), QString())),
            U("oczekuje na zatwierdzenie"));
}

TEST_F(TerminalDatabase, SessionsTheirTokensAndTheirEnd) {
  const TWmsTerminalDevice waiting = FRepo->RegisterTerminal(U("device-01"), U("T1"), QString());
  TWmsTerminalSession session;
  // An unknown user fails before the terminal is looked up. A terminal does not need approval to
  // have a session created.
  EXPECT_EQ(ErrorOf([&] { FRepo->CreateSession(999, waiting.Id, session); }),
            U("EWmsTerminalError: Nie znaleziono użytkownika - mógł zostać usunięty."));
  EXPECT_EQ(ErrorOf([&] { FRepo->CreateSession(FJan, 999, session); }), U("EWmsTerminalError: Nie znaleziono terminala."));

  // The token has 64 characters and only its TerminalTokenHash is stored. The session expires 1800
  // s after creation, its user name is "full name (login)", and it has no firm yet.
  const QString token = FRepo->CreateSession(FJan, waiting.Id, session);
  EXPECT_EQ(token.size(), 64);
  EXPECT_EQ(session.UserName, U("Jan Kowalski (jan)"));
  EXPECT_EQ(session.TerminalName, U("T1"));
  EXPECT_EQ(session.CreatedAt, FNow);
  EXPECT_EQ(session.ExpiresAt, FNow.addSecs(1800));
  EXPECT_EQ(session.CompanyName, QString());
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja WHERE skrot_tokenu = '") + TerminalTokenHash(token) + u'\''), 1);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja WHERE skrot_tokenu = '") + token + u'\''), 0);
  TWmsTerminalSession found;
  EXPECT_FALSE(FRepo->FindSession(token, found)); // waiting for approval
  FRepo->ApproveTerminal(waiting.Id, U("Admin"));
  // The token is trimmed but compared case-sensitively, and a blank token finds nothing.
  EXPECT_TRUE(FRepo->FindSession(U("  ") + token + U(" "), found));
  EXPECT_FALSE(FRepo->FindSession(token.toUpper(), found));
  EXPECT_FALSE(FRepo->FindSession(U("   "), found));

  // 29 minutes after the last check extends; 31 minutes after it is too late.
  FNow = FNow.addSecs(29 * 60);
  // Each found session slides its expiry to 30 minutes after the look-up and writes it back.
  ASSERT_TRUE(FRepo->FindSession(token, found));
  EXPECT_EQ(found.ExpiresAt, FNow.addSecs(1800));
  EXPECT_EQ(Text(QStringLiteral("SELECT wygasa FROM wms_sesja WHERE id = ") + QString::number(found.Id)),
            DbDateTimeText(FNow.addSecs(1800)));
  // 31 minutes after the last look-up is past that 30-minute expiry.
  FNow = FNow.addSecs(31 * 60);
  EXPECT_FALSE(FRepo->FindSession(token, found));

  // The 12-hour limit.
  const QString longToken = FRepo->CreateSession(FEwa, waiting.Id, session);
  const QDateTime start = FNow;
  // Look-ups every 25 minutes, up to 700, keep the session alive.
  for (int minutes = 25; minutes <= 11 * 60 + 50; minutes += 25) {
    FNow = start.addSecs(minutes * 60);
    ASSERT_TRUE(FRepo->FindSession(longToken, found)) << minutes;
  }
  // At 11 h 50 min the sliding expiry would be 12 h 20 min. It is capped at 12 hours after
  // creation, so at exactly 12 hours the session is gone.
  FNow = start.addSecs((11 * 60 + 50) * 60);
  ASSERT_TRUE(FRepo->FindSession(longToken, found));
  EXPECT_EQ(found.ExpiresAt, start.addSecs(12 * 3600));
  // session still holds FEwa's creation, whose name falls back to the login.
  EXPECT_EQ(session.UserName, U("ewa"));
  FNow = start.addSecs(12 * 3600);
  EXPECT_FALSE(FRepo->FindSession(longToken, found));

  // A new session on the terminal ends the other operator's; blocking ends all, unblocking reopens none.
  const int32_t second = Approved("device-02");
  // FEwa's new session on the same terminal ends FJan's. Blocking then ends hers, and unblocking
  // does not revive it.
  const QString janToken = FRepo->CreateSession(FJan, waiting.Id, session);
  const QString ewaToken = FRepo->CreateSession(FEwa, waiting.Id, session);
  EXPECT_FALSE(FRepo->FindSession(janToken, found));
  EXPECT_TRUE(FRepo->FindSession(ewaToken, found));
  FRepo->BlockTerminal(waiting.Id, true, U("Admin"));
  FRepo->BlockTerminal(waiting.Id, false, U("Admin"));
  EXPECT_FALSE(FRepo->FindSession(ewaToken, found));

  // EndUserSessions: 0 ends everywhere, a terminal id keeps that terminal's.
  const QString onFirst = FRepo->CreateSession(FJan, waiting.Id, session);
  const QString onSecond = FRepo->CreateSession(FJan, second, session);
  // With a terminal id given, sessions on that terminal survive and the others end.
  FRepo->EndUserSessions(FJan, second);
  EXPECT_FALSE(FRepo->FindSession(onFirst, found));
  EXPECT_TRUE(FRepo->FindSession(onSecond, found));
  FRepo->EndUserSessions(FJan, 0);
  EXPECT_FALSE(FRepo->FindSession(onSecond, found));

  const QString ended = FRepo->CreateSession(FJan, second, session);
  FRepo->EndSession(session.Id);
  EXPECT_FALSE(FRepo->FindSession(ended, found));
}

TEST_F(TerminalDatabase, ActiveSessionsFirmsAndWarehouses) {
  // Sessions start a minute apart, c is ended, and company 0 is stored as NULL. FindSession reads
  // the firm's name from the firm table.
  const int32_t first = Approved("device-01");
  const int32_t second = Approved("device-02");
  const int32_t third = Approved("device-03");
  TWmsTerminalSession a, b, c;
  FRepo->CreateSession(FJan, first, a);
  FNow = FNow.addSecs(60);
  const QString tokenB = FRepo->CreateSession(FEwa, second, b);
  FNow = FNow.addSecs(60);
  FRepo->CreateSession(FJan, third, c);
  FRepo->EndSession(c.Id);
  FRepo->SetSessionCompany(b.Id, FFirm, 3);
  FRepo->SetSessionCompany(a.Id, 0, 0);
  EXPECT_EQ(Text(QStringLiteral("SELECT id_firma FROM wms_sesja WHERE id = ") + QString::number(a.Id)), U("null"));
  FNow = FNow.addSecs(60);
  TWmsTerminalSession found;
  ASSERT_TRUE(FRepo->FindSession(tokenB, found));
  EXPECT_EQ(found.CompanyId, FFirm);
  EXPECT_EQ(found.WarehouseId, 3);
  EXPECT_EQ(found.CompanyName, U("Alfa"));

  // Only sessions that are neither ended nor expired are listed, b before a.
  TWmsSessions active = FRepo->GetActiveSessions();
  ASSERT_EQ(active.size(), 2);
  EXPECT_EQ(active[0].Id, b.Id);
  EXPECT_EQ(active[1].Id, a.Id);
  EXPECT_EQ(active[1].CompanyName, QString());
  EXPECT_EQ(active[1].CompanyId, 0);
  // Now is start+1880 s. a expires at start+1800 and drops out. b was refreshed at start+180 to
  // expire at start+1980, so it stays.
  FNow = FNow.addSecs(1700);
  active = FRepo->GetActiveSessions();
  ASSERT_EQ(active.size(), 1);
  EXPECT_EQ(active[0].Id, b.Id);
}

TEST_F(TerminalDatabase, PinChecksCountLockAndUnlock) {
  // An unknown user and a user without a PIN both give wprNoPin.
  EXPECT_EQ(FRepo->VerifyPin(999, U("1234")), wprNoPin);
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("1234")), wprNoPin);
  // Length, 4 to 12, is checked before the digits, so "12a4" fails on the digit rule. A refused
  // PIN creates no operator row.
  EXPECT_EQ(ErrorOf([&] { FRepo->SetPin(FJan, U("123"), U("Admin")); }),
            U("EWmsTerminalError: PIN musi mieć od 4 do 12 cyfr."));
  EXPECT_EQ(ErrorOf([&] { FRepo->SetPin(FJan, U("12a4"), U("Admin")); }),
            U("EWmsTerminalError: PIN może zawierać tylko cyfry."));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_operator")), 0);

  // The first SetPin creates the operator row, at Version 2 and with creator and modifier Admin.
  // Only a PBKDF2-SHA256 hash is stored, never the digits.
  FRepo->SetPin(FJan, U("1234"), U("Admin"));
  EXPECT_EQ(Operator(FJan).Version, 2);
  EXPECT_EQ(Text(QStringLiteral("SELECT utworzyl || '/' || zmienil FROM wms_operator")), U("Admin/Admin"));
  const QString stored = Operator(FJan).PinHash;
  EXPECT_TRUE(stored.startsWith(U("pbkdf2-sha256$"))) << stored.toStdString();
  EXPECT_FALSE(stored.contains(U("1234")));

  // A right PIN with nothing to reset reads once and writes nothing.
  int64_t statements = FConnection->StatementCount();
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("1234")), wprOk);
  EXPECT_EQ(FConnection->StatementCount() - statements, 1);

  // Wrong PINs one to four count up. The fifth answers wprLocked, resets the count to 0 and locks
  // for 900 s without raising Version.
  for (int attempt = 1; attempt <= 4; ++attempt) {
    EXPECT_EQ(FRepo->VerifyPin(FJan, U("9999")), wprWrongPin) << attempt;
    EXPECT_EQ(Operator(FJan).FailedAttempts, attempt);
  }
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("9999")), wprLocked);
  TWmsOperator locked = Operator(FJan);
  EXPECT_EQ(locked.FailedAttempts, 0);
  EXPECT_EQ(locked.LockedUntil, FNow.addSecs(900));
  EXPECT_EQ(locked.Version, 2);
  // At 899 s even the right PIN is refused. At 900 s it passes and clears LockedUntil.
  FNow = FNow.addSecs(899);
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("1234")), wprLocked);
  EXPECT_EQ(OperatorStatusText(Operator(FJan), FNow), U("zablokowany do ") + TAppDateText::DateTimeText(locked.LockedUntil));
  FNow = FNow.addSecs(1);
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("1234")), wprOk);
  EXPECT_FALSE(Operator(FJan).LockedUntil.isValid());

  // A right PIN after three wrong ones resets the count; a wrong one after an expired lock counts from 0.
  for (int attempt = 0; attempt < 3; ++attempt) FRepo->VerifyPin(FJan, U("0000"));
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("1234")), wprOk);
  EXPECT_EQ(Operator(FJan).FailedAttempts, 0);
  // Five wrong PINs lock. Once the 900 s have passed, a wrong PIN starts counting again at 1.
  for (int attempt = 0; attempt < 5; ++attempt) FRepo->VerifyPin(FJan, U("0000"));
  FNow = FNow.addSecs(900);
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("0000")), wprWrongPin);
  EXPECT_EQ(Operator(FJan).FailedAttempts, 1);

  // Unlock and SetPin end a lock at once.
  for (int attempt = 0; attempt < 4; ++attempt) FRepo->VerifyPin(FJan, U("0000"));
  // The count stood at 1, so four more wrong PINs make the fifth and lock.
  EXPECT_TRUE(OperatorIsLocked(Operator(FJan), FNow));
  FRepo->Unlock(FJan, U("Admin"));
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("1234")), wprOk);
  // Five wrong PINs lock again. SetPin replaces the PIN and ends the lock, and the old PIN is now
  // wrong.
  for (int attempt = 0; attempt < 5; ++attempt) FRepo->VerifyPin(FJan, U("0000"));
  FRepo->SetPin(FJan, U("4321"), U("Admin"));
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("4321")), wprOk);
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("1234")), wprWrongPin);

  // Switched off, or an inactive program user: inactive for right and wrong PINs, nothing counted.
  FRepo->Unlock(FJan, U("Admin"));
  FRepo->SetOperatorActive(FJan, false, U("Admin"));
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("4321")), wprInactive);
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("0000")), wprInactive);
  FRepo->SetOperatorActive(FJan, true, U("Admin"));
  SetUserActive(FJan, false);
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("0000")), wprInactive);
  // While inactive, wrong PINs are not counted.
  EXPECT_EQ(Operator(FJan).FailedAttempts, 0);
  EXPECT_EQ(OperatorStatusText(Operator(FJan), FNow), U("użytkownik nieaktywny"));
  SetUserActive(FJan, true);
  FRepo->ClearPin(FJan, U("Admin"));
  EXPECT_EQ(FRepo->VerifyPin(FJan, U("4321")), wprNoPin);
}

TEST_F(TerminalDatabase, OperatorChangesAndTheirSessions) {
  const int32_t terminal = Approved("device-01");
  const int32_t other = Approved("device-02");
  TWmsTerminalSession session;
  // FJan has no operator row yet. SetPin, activation, ClearPin and deactivation raise Version to
  // 2, 3, 4 and 5.
  QString token = FRepo->CreateSession(FJan, terminal, session);
  TWmsTerminalSession found;
  FRepo->SetPin(FJan, U("1234"), U("Admin"));
  FRepo->SetOperatorActive(FJan, true, U("Admin"));
  EXPECT_TRUE(FRepo->FindSession(token, found));
  FRepo->ClearPin(FJan, U("Admin"));
  // Clearing the PIN ends the operator's sessions, as does switching the operator off below.
  // Setting a PIN or activating does not.
  EXPECT_FALSE(FRepo->FindSession(token, found));
  token = FRepo->CreateSession(FJan, other, session);
  FRepo->SetOperatorActive(FJan, false, U("Kierownik"));
  EXPECT_FALSE(FRepo->FindSession(token, found));
  EXPECT_EQ(Operator(FJan).ModifiedBy, U("Kierownik"));
  EXPECT_EQ(Operator(FJan).Version, 5);

  // Cards: the same user's code again, another's, blanks, too long; the look-up of active operators only.
  FRepo->SetOperatorActive(FJan, true, U("Admin"));
  // The card code is trimmed. The same user may set it again, but another user may not. Codes
  // longer than 50 characters are refused.
  FRepo->SetCard(FJan, U(" KARTA-1 "), U("Admin"));
  EXPECT_EQ(Operator(FJan).CardCode, U("KARTA-1"));
  FRepo->SetCard(FJan, U("KARTA-1"), U("Admin"));
  EXPECT_EQ(ErrorOf([&] { FRepo->SetCard(FEwa, U("KARTA-1"), U("Admin")); }),
            U("EWmsTerminalError: Kartę KARTA-1 ma już inny operator."));
  EXPECT_EQ(ErrorOf([&] { FRepo->SetCard(FEwa, QString(51, u'k'), U("Admin")); }),
            U("EWmsTerminalError: Kod karty może mieć najwyżej 50 znaków."));
  // FEwa has no operator row, yet FindOperator succeeds with Id 0 and Active true.
  TWmsOperator ewa;
  ASSERT_TRUE(FRepo->FindOperator(FEwa, ewa));
  EXPECT_EQ(ewa.Id, 0);
  EXPECT_TRUE(ewa.Active);
  // Look-up trims the code. An empty or unknown code, or an inactive operator, gives 0.
  EXPECT_EQ(FRepo->FindUserByCard(U(" KARTA-1")), FJan);
  EXPECT_EQ(FRepo->FindUserByCard(U("")), 0);
  EXPECT_EQ(FRepo->FindUserByCard(U("KARTA-2")), 0);
  FRepo->SetOperatorActive(FJan, false, U("Admin"));
  EXPECT_EQ(FRepo->FindUserByCard(U("KARTA-1")), 0);
  FRepo->SetOperatorActive(FJan, true, U("Admin"));
  // A blank card stores NULL, which frees the code for FEwa.
  FRepo->SetCard(FJan, U("   "), U("Admin"));
  EXPECT_EQ(Text(QStringLiteral("SELECT kod_karty FROM wms_operator")), U("null"));
  FRepo->SetCard(FEwa, U("KARTA-1"), U("Admin"));
  EXPECT_EQ(FRepo->FindUserByCard(U("KARTA-1")), FEwa);
  EXPECT_EQ(ErrorOf([&] { FRepo->SetCard(999, U("K"), U("Admin")); }),
            U("EWmsTerminalError: Nie znaleziono użytkownika - mógł zostać usunięty."));

  // Every program user, by login then id, operators or not.
  const int32_t adam = SaveUser(U("adam"), U("Adam"));
  // Every program user is listed ordered by login: adam, ewa, jan. Users without an operator row
  // show Id 0 and Active true.
  const TWmsOperators operators = FRepo->GetOperators();
  ASSERT_EQ(operators.size(), 3);
  EXPECT_EQ(operators[0].UserId, adam);
  EXPECT_EQ(operators[0].Id, 0);
  EXPECT_TRUE(operators[0].Active);
  EXPECT_EQ(operators[0].UserName, U("Adam"));
  EXPECT_EQ(operators[1].UserLogin, U("ewa"));
  EXPECT_EQ(operators[2].UserLogin, U("jan"));
  EXPECT_NE(operators[2].Id, 0);
  // An unknown user gives false and clears UserId.
  EXPECT_FALSE(FRepo->FindOperator(999, ewa));
  EXPECT_EQ(ewa.UserId, 0);
}

// The program user's active flag is checked at each look-up. Deactivating hides the session and
// the card without ending them, and reactivating brings both back.
TEST_F(TerminalDatabase, ASwitchedOffProgramUserWorksOnNoTerminal) {
  const int32_t terminal = Approved("device-01");
  TWmsTerminalSession session, found;
  const QString token = FRepo->CreateSession(FJan, terminal, session);
  FRepo->SetCard(FJan, U("KARTA-1"), U("Admin"));
  SetUserActive(FJan, false);
  EXPECT_FALSE(FRepo->FindSession(token, found));
  EXPECT_EQ(FRepo->FindUserByCard(U("KARTA-1")), 0);
  SetUserActive(FJan, true);
  EXPECT_TRUE(FRepo->FindSession(token, found));
  EXPECT_EQ(FRepo->FindUserByCard(U("KARTA-1")), FJan);
}

TEST_F(TerminalDatabase, TheOperationLogAndThePurge) {
  const char* invalid = "EWmsTerminalError: Nieprawidłowy identyfikator operacji terminala.";
  // Ids must be 8 to 64 characters with no space or dot. They are not trimmed, so " abcdefgh "
  // fails. A refused id stores nothing.
  for (const QString& id : {QString(7, u'a'), QString(65, u'a'), U("abcd efgh"), U("abcd.efgh"), U(" abcdefgh "), QString()})
    EXPECT_EQ(ErrorOf([&] { FRepo->SaveOperation(id, 0, U("x"), 0); }), U(invalid)) << id.toStdString();
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_operacja")), 0);

  // Session 0 and firm 0 are stored as NULL, and the result text comes back unchanged.
  FRepo->SaveOperation(U("op-000001"), 0, U("{\"wynik\": \"żółć\"}"), 0);
  EXPECT_EQ(Text(QStringLiteral("SELECT coalesce(id_wms_sesja, 'null') || '/' || coalesce(id_firma, 'null') FROM wms_operacja")),
            U("null/null"));
  // A miss clears the output string.
  QString result = U("stale");
  EXPECT_TRUE(FRepo->FindOperation(U("op-000001"), result));
  EXPECT_EQ(result, U("{\"wynik\": \"żółć\"}"));
  EXPECT_FALSE(FRepo->FindOperation(U("op-000002"), result));
  EXPECT_EQ(result, QString());
  EXPECT_FALSE(FRepo->FindOperation(QString(), result));
  // A repeated id fails in the database, and the first result stays.
  EXPECT_THROW(FRepo->SaveOperation(U("op-000001"), 0, U("drugi"), 0), EDatabaseError);
  EXPECT_TRUE(FRepo->FindOperation(U("op-000001"), result));
  EXPECT_EQ(result, U("{\"wynik\": \"żółć\"}"));
  // An empty result can be stored. Only the returned bool tells that it was found.
  FRepo->SaveOperation(U("op-empty1"), 0, QString(), 0);
  EXPECT_TRUE(FRepo->FindOperation(U("op-empty1"), result));
  EXPECT_EQ(result, QString());

  // Eight days ago: an entry, an ended session named by an entry of six days ago, an old open session.
  const QDateTime start = FNow;
  // At start: a session ended at once, an open session on another terminal, and op-eight-days.
  const int32_t terminal = Approved("device-01");
  const int32_t other = Approved("device-02");
  TWmsTerminalSession named, open;
  FRepo->CreateSession(FJan, terminal, named);
  FRepo->EndSession(named.Id);
  FRepo->CreateSession(FEwa, other, open);
  FRepo->SaveOperation(U("op-eight-days"), 0, U("a"), FFirm);
  FNow = start.addDays(2);
  FRepo->SaveOperation(U("op-six-days"), named.Id, U("b"), FFirm);
  FNow = start.addDays(8);
  TWmsTerminalSession fresh;
  const int32_t third = Approved("device-03");
  FRepo->CreateSession(FJan, third, fresh);
  // At start+8 days, op-eight-days is removed and op-six-days stays. The ended session survives
  // because the kept entry names it.
  FRepo->PurgeOld();
  EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(id_operacji) FROM wms_operacja ORDER BY id")),
            U("op-six-days"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja WHERE id = ") + QString::number(named.Id)), 1);
  // The old open session has expired and is gone; the fresh one stays.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja WHERE id = ") + QString::number(open.Id)), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja WHERE id = ") + QString::number(fresh.Id)), 1);

  FNow = start.addDays(10);
  // At start+10 days, op-six-days is old too. Removing it lets the ended session go as well.
  FRepo->PurgeOld();
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_operacja")), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja WHERE id = ") + QString::number(named.Id)), 0);

  // An open, unexpired session stays whatever its age (its last activity is old, its expiry ahead).
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_sesja SET wygasa = '") + DbDateTimeText(T("2099-01-01T00:00:00")) +
                       QStringLiteral("' WHERE id = ") + QString::number(fresh.Id));
  FNow = start.addDays(30);
  FRepo->PurgeOld();
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_sesja WHERE id = ") + QString::number(fresh.Id)), 1);
  // Purging leaves terminals alone. No operator row exists because no PIN or card was set here.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_terminal")), 3);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_operator")), 0);
}

// Ten wrong PINs from two connections at once: the database counts every one, so the operator ends
// locked and at most four of them answer a plain wrong PIN.
TEST_F(TerminalDatabase, ParallelWrongPinsFromTwoConnectionsLockTheOperator) {
  // Each wrong PIN is counted in the database rows, not in memory shared between the threads.
  FRepo->SetPin(FJan, U("1234"), U("Admin"));
  std::atomic<int> wrong{0}, lockedAnswers{0}, other{0};
  std::atomic<bool> go{false};
  // Both threads use this one fixed time, so the lock cannot run out during the run.
  const QDateTime now = FNow;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      // Each thread opens its own connection to the same file.
      auto connection = OpenTestDatabase(Path(), false);
      TWmsTerminalRepository repository(connection.get());
      repository.SetClock([now] { return now; });
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 5; ++i) {
        try {
          const TWmsPinResult result = repository.VerifyPin(FJan, U("9999"));
          (result == wprWrongPin ? wrong : result == wprLocked ? lockedAnswers : other)++;
        } catch (...) {
          other++;
        }
      }
    });
  go = true;
  for (std::thread& thread : threads) thread.join();
  // Any exception would land in other and fail the check that it stays 0.
  EXPECT_LE(wrong.load(), 4);
  EXPECT_GE(lockedAnswers.load(), 6);
  EXPECT_EQ(other.load(), 0);
  EXPECT_TRUE(OperatorIsLocked(Operator(FJan), now));
}

} // namespace
