// The start-up and the SQL Server maintenance: the program title handed over first, and the question
// about a missing database answered by the server.
#include "uStartupTestSupport.h"

#include "db_admin/uDbMaintenance.h"
#include "tests/support/uTestScriptedSqlServer.h"

TEST_F(StartupTest, TheTitleReachesTheMaintenanceFirst) {
  // The title is cleared first, so the check proves that Initialize sets it.
  TDbMaintenance::SetProgramTitle(QString());
  TAppStartup::Initialize(QStringLiteral("Varenta"));
  EXPECT_EQ(TDbMaintenance::ProgramTitle(), QStringLiteral("Varenta"));
  // With an empty name, the suggestion falls back to the program title.
  EXPECT_EQ(TDbMaintenance::SuggestDatabaseName(QString()), QStringLiteral("Varenta"));
}

TEST_F(StartupTest, AMissingServerDatabaseIsCreatedOnYes) {
  TDbConnectionParams profile;
  profile.Name = QStringLiteral("Serwer");
  profile.Provider = QStringLiteral("SQL Server");
  profile.Server = QStringLiteral("SERWER");
  profile.Database = QStringLiteral("Varenta");
  profile.UserName = QStringLiteral("varenta");
  profile.Password = QStringLiteral("haslo");
  WriteProfile(ConfigFile(), profile);
  TAppStartup::InstallDatabaseMaintenance();

  TScriptedSqlServer server;
  // A count of 0 tells the maintenance that the database is missing on the server.
  server.On(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(0);
  // The first connection fails with this message, which leads to the existence check and the
  // question.
  server.FailNextConnect(QStringLiteral("Cannot open database \"Varenta\" requested by the login."));
  QString question;
  TDialogScript script;
  script.Then([&](QDialog& D) {
    question = ReadMessage(D).Options.Message;
    return static_cast<int>(mrYes);
  });
  TDbConnectionParams connected;
  ASSERT_TRUE(TAppStartup::ConnectInteractive(Session.Database, Session.ConfigFileName, connected));
  EXPECT_TRUE(script.Finished()) << script.Seen.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(question, QStringLiteral("Baza danych Varenta nie istnieje na serwerze SERWER.\r\n\r\n"
                                     "Czy utworzyć nową, pustą bazę danych programu?"));
  const auto create = server.Matching(QStringLiteral("CREATE DATABASE"));
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create.at(0).Sql, QStringLiteral("CREATE DATABASE [Varenta] COLLATE Polish_CI_AS"));
  // CREATE DATABASE runs on a connection to master, since Varenta does not exist yet.
  EXPECT_EQ(server.ConnectSettings(create.at(0).Connection).Database, QStringLiteral("master"));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Utworzono bazę danych Varenta na serwerze SERWER.")));
  // After creation the original profile is the one connected.
  EXPECT_EQ(connected.Name, QStringLiteral("Serwer"));
}
