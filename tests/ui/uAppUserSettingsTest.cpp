/*
 * Tests per-user settings. A store bound to a connection and a user id keeps one row per user and
 * key. TAppUserSettings sends the logged-in login's reads and writes through that store. It falls
 * back to the operating-system settings, with the key as group and the login as value name, when
 * the store refuses a key or the database is gone. A value found only in the fallback is copied
 * into the table on read. The fixture migrates the user module into a SQLite file and adds users 1
 * and 2. Tear-down clears the current user.
 */
#include "tests/support/uTestDatabase.h"
#include "ui/uAppUserSettings.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uMigrationModules.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformSettings.h"
#include "tests/support/uTestFolders.h"
#include "uUiTestSupport.h"
#include "users/uUserSchema.h"

#include <QDir>
#include <QFile>

namespace {

const QString KTabKey = QStringLiteral("Varenta\\Zakladka wstazki");
const QString KPinsKey = QStringLiteral("Varenta\\Przypiete okna");

// A SQLite file with the user tables and two users: 1 "jan" and 2 "ewa".
class TUserSettingsTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    RegisterTestMigrationModules();
    Open(Connection);
    QString error;
    // The settings table comes from the user module's migration, and without it every later
    // statement fails, hence ASSERT.
    ASSERT_TRUE(TDbMigrator::Global().MigrateModule(Connection, UserModuleName, error)) << error.toStdString();
    Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik (id, login, skrot_hasla) VALUES (1, 'jan', 'x')"));
    Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik (id, login, skrot_hasla) VALUES (2, 'ewa', 'x')"));
  }
  void TearDown() override {
    TAppUserSettings::Clear();
    TUiTest::TearDown();
  }
  void Open(TDbConnection& AConnection) const {
    OpenTestDatabase(AConnection, Folder.File(QStringLiteral("ustawienia.db")), true);
  }
  // Returns the first column of the first row as text, or a marker string for no row or for NULL,
  // so SQL results compare as strings.
  QString Text(const QString& ASql) {
    TDbQuery query(Connection, ASql);
    query.Open();
    return query.Eof() ? QStringLiteral("(no row)") : query.FieldIsNull(0) ? QStringLiteral("(null)") : query.FieldText(0);
  }
  std::shared_ptr<TUserSettingsStore> StoreOf(int AUserId) {
    return std::make_shared<TUserSettingsStore>(&Connection, AUserId);
  }
  static std::optional<QString> Fallback(const QString& AKey, const QString& ALogin) {
    return TPlatformSettings(AKey).ReadString(ALogin);
  }

  TTestFolder Folder;
  TDbConnection Connection;
};

template <class E>
QString MessageOf(const std::function<void()>& AProc) {
  try {
    AProc();
  } catch (const E& error) {
    return error.Message();
  }
  return QStringLiteral("(no error)");
}

TEST_F(TUserSettingsTest, StoreRefusesNoConnectionAndUnsavedUser) {
  EXPECT_EQ(MessageOf<EArgumentNilException>([] { TUserSettingsStore(nullptr, 1); }),
            QStringLiteral("Brak połączenia z bazą danych ustawień użytkownika."));
  // Ids 0 and -1 stand for a user that is not yet saved, and both are refused.
  for (const int id : {0, -1})
    EXPECT_EQ(MessageOf<EArgumentException>([this, id] { TUserSettingsStore(&Connection, id); }),
              QStringLiteral("Ustawienia zapisuje się tylko dla zapisanego użytkownika."));
}

TEST_F(TUserSettingsTest, StoreKeepsOneRowPerUserAndKey) {
  auto jan = StoreOf(1);
  QString value = QStringLiteral("stale");
  // A missing key makes Read return false and clears the output string instead of leaving the old
  // value.
  EXPECT_FALSE(jan->Read(KTabKey, value));
  EXPECT_EQ(value, QString());

  jan->Write(KTabKey, QStringLiteral("Magazyn"));
  // The second write replaces the first instead of adding a row, as the COUNT of 1 below shows.
  jan->Write(KTabKey, QStringLiteral("Start"));
  StoreOf(2)->Write(KTabKey, QStringLiteral("Kartoteki"));
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_ustawienie WHERE id_uzytkownik = 1")), QStringLiteral("1"));
  // Writing stamps a modification time on the row.
  EXPECT_NE(Text(QStringLiteral("SELECT data_modyfikacji FROM uzytkownik_ustawienie WHERE id_uzytkownik = 1")),
            QStringLiteral("(null)"));
  ASSERT_TRUE(jan->Read(KTabKey, value));
  EXPECT_EQ(value, QStringLiteral("Start"));
  ASSERT_TRUE(StoreOf(2)->Read(KTabKey, value));
  EXPECT_EQ(value, QStringLiteral("Kartoteki"));

  // A value of several lines and characters beyond ASCII comes back unchanged.
  const QString pins = QStringLiteral("Obrót magazynowy|Partie\r\nKartoteki|Towary „nowe”");
  jan->Write(KPinsKey, pins);
  ASSERT_TRUE(jan->Read(KPinsKey, value));
  EXPECT_EQ(value, pins);

  // The rows go with their user.
  Connection.ExecSQL(QStringLiteral("DELETE FROM uzytkownik WHERE id = 1"));
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_ustawienie")), QStringLiteral("1"));
}

TEST_F(TUserSettingsTest, EmptyValueIsNullAndStillHeld) {
  TAppUserSettings::WriteFallback(KTabKey, QStringLiteral("jan"), QStringLiteral("z rejestru"));
  auto jan = StoreOf(1);
  // An empty value is kept as NULL in the table yet still counts as present, so Read returns true
  // with an empty string.
  jan->Write(KTabKey, QString());
  EXPECT_EQ(Text(QStringLiteral("SELECT wartosc FROM uzytkownik_ustawienie WHERE id_uzytkownik = 1")), QStringLiteral("(null)"));
  QString value = QStringLiteral("stale");
  EXPECT_TRUE(jan->Read(KTabKey, value));
  EXPECT_EQ(value, QString());
  // The store holds the key: the older value of the OS user's settings is not consulted.
  TAppUserSettings::SetUser(QStringLiteral("jan"), jan);
  EXPECT_EQ(TAppUserSettings::ReadString(KTabKey, QStringLiteral("domyślna")), QString());
}

TEST_F(TUserSettingsTest, StoreRefusesBadKeysAndClosedConnection) {
  auto jan = StoreOf(1);
  // A key exactly MaxKeyLength long is accepted. An empty key or a longer one is refused by both
  // Write and Read, with the key quoted in the message.
  const QString longest(TUserSettingsStore::MaxKeyLength, QLatin1Char('k'));
  jan->Write(longest, QStringLiteral("ok"));
  QString value;
  EXPECT_TRUE(jan->Read(longest, value));
  for (const QString& key : {QString(), longest + QLatin1Char('k')}) {
    const QString expected = Format(QStringLiteral("Niepoprawny klucz ustawienia użytkownika „%s”."), key);
    EXPECT_EQ(MessageOf<EArgumentException>([&] { jan->Write(key, QStringLiteral("x")); }), expected);
    EXPECT_EQ(MessageOf<EArgumentException>([&] { jan->Read(key, value); }), expected);
  }

  const QString closed = QStringLiteral("Brak połączenia z bazą danych ustawień użytkownika.");
  // Reading through a store whose connection is closed raises a database error instead of
  // returning false.
  Connection.Disconnect();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { jan->Read(KTabKey, value); }), closed);

  // A store that outlives its connection fails the same way.
  std::shared_ptr<TUserSettingsStore> orphan;
  {
    TDbConnection other;
    Open(other);
    orphan = std::make_shared<TUserSettingsStore>(&other, 1);
  }
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { orphan->Write(KTabKey, QStringLiteral("x")); }), closed);
}

TEST_F(TUserSettingsTest, NobodyLoggedInReadsDefaultsAndWritesNothing) {
  // An empty login means nobody is logged in: the store given is dropped, writes go nowhere and
  // reads return the default.
  TAppUserSettings::SetUser(QString(), StoreOf(1));
  EXPECT_EQ(TAppUserSettings::Store(), nullptr);
  TAppUserSettings::WriteString(KTabKey, QStringLiteral("Magazyn"));
  EXPECT_EQ(TAppUserSettings::ReadString(KTabKey, QStringLiteral("domyślna")), QStringLiteral("domyślna"));
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_ustawienie")), QStringLiteral("0"));
  EXPECT_TRUE(RawSettings()->allKeys().isEmpty());
}

TEST_F(TUserSettingsTest, StoreFailuresGoToTheOsUsersSettings) {
  TAppUserSettings::SetUser(QStringLiteral("jan"), StoreOf(1));
  // A key the table cannot take lands under the login.
  const QString longKey = QStringLiteral("Varenta\\") + QString(TUserSettingsStore::MaxKeyLength, QLatin1Char('d'));
  TAppUserSettings::WriteString(longKey, QStringLiteral("długi"));
  EXPECT_EQ(Fallback(longKey, QStringLiteral("jan")), QStringLiteral("długi"));
  EXPECT_EQ(TAppUserSettings::ReadString(longKey, QStringLiteral("domyślna")), QStringLiteral("długi"));
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_ustawienie")), QStringLiteral("0"));

  // So does every value while the database is away; other users' values stay apart.
  Connection.Disconnect();
  TAppUserSettings::WriteString(KTabKey, QStringLiteral("Magazyn"));
  EXPECT_EQ(Fallback(KTabKey, QStringLiteral("jan")), QStringLiteral("Magazyn"));
  EXPECT_EQ(TAppUserSettings::ReadString(KTabKey), QStringLiteral("Magazyn"));
  // SetUser without a store uses the fallback only, and each login keeps its own value there.
  TAppUserSettings::SetUser(QStringLiteral("ewa"));
  EXPECT_EQ(TAppUserSettings::ReadString(KTabKey, QStringLiteral("domyślna")), QStringLiteral("domyślna"));
  // An empty string is stored as a value, so reading it returns empty and not the default.
  TAppUserSettings::WriteString(KTabKey, QString());
  EXPECT_EQ(Fallback(KTabKey, QStringLiteral("ewa")), QString());
  EXPECT_EQ(TAppUserSettings::ReadString(KTabKey, QStringLiteral("domyślna")), QString());
}

TEST_F(TUserSettingsTest, ValueOnlyInOsUsersSettingsMovesIntoTheTable) {
  TAppUserSettings::WriteFallback(KPinsKey, QStringLiteral("jan"), QStringLiteral("Kartoteki|Towary"));
  TAppUserSettings::SetUser(QStringLiteral("jan"), StoreOf(1));
  EXPECT_EQ(TAppUserSettings::CurrentUser(), QStringLiteral("jan"));
  // This first read finds the value only in the fallback and copies it into the table, while the
  // fallback keeps its copy.
  EXPECT_EQ(TAppUserSettings::ReadString(KPinsKey), QStringLiteral("Kartoteki|Towary"));
  EXPECT_EQ(Text(QStringLiteral("SELECT wartosc FROM uzytkownik_ustawienie WHERE id_uzytkownik = 1")),
            QStringLiteral("Kartoteki|Towary"));
  EXPECT_EQ(Fallback(KPinsKey, QStringLiteral("jan")), QStringLiteral("Kartoteki|Towary"));

  // From now on the table decides.
  TAppUserSettings::WriteString(KPinsKey, QStringLiteral("Kartoteki|Magazyny"));
  EXPECT_EQ(TAppUserSettings::ReadString(KPinsKey), QStringLiteral("Kartoteki|Magazyny"));
  EXPECT_EQ(Fallback(KPinsKey, QStringLiteral("jan")), QStringLiteral("Kartoteki|Towary"));

  // Nothing stored anywhere: the default, and nothing is copied.
  TAppUserSettings::SetUser(QStringLiteral("ewa"), StoreOf(2));
  EXPECT_EQ(TAppUserSettings::ReadString(KPinsKey, QStringLiteral("domyślna")), QStringLiteral("domyślna"));
  // With the value in neither place the default comes back and no row is written.
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM uzytkownik_ustawienie WHERE id_uzytkownik = 2")), QStringLiteral("0"));
}

TEST_F(TUserSettingsTest, UnwritableOsUsersSettingsReachTheCaller) {
  // A folder where the settings file belongs makes every write fail.
  const QString file = RawSettings()->fileName();
  // Replacing the settings file with a folder at the same path makes each fallback write fail.
  QFile::remove(file);
  ASSERT_TRUE(QDir().mkpath(file));
  TAppUserSettings::SetUser(QStringLiteral("jan"));
  // With no store, the failed fallback write raises EInOutError with the key in its message.
  const QString message = MessageOf<EInOutError>([] { TAppUserSettings::WriteString(KTabKey, QStringLiteral("Magazyn")); });
  // The folder is removed right after the write, so the settings file path can be used again by
  // later tests.
  QDir(file).removeRecursively();
  EXPECT_EQ(message, QStringLiteral("Nie udało się zapisać ustawienia użytkownika „Varenta\\Zakladka wstazki” na tym komputerze."));
}

}  // namespace
