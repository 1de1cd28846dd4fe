// The first run's "Inna baza..." through the program's own connections window.
#include "uStartupTestSupport.h"

#include "db/uDatabase.h"
#include "db_admin/windows/uDbConnectionForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppEditors.h"
#include "users/windows/uLoginForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TEST_F(TStartupTest, InnaBazaSavesASqliteProfileInTheConnectionsWindowAndStartUpConnectsToIt) {
  TAppStartup::Hooks().ConnectionsWindow = &TfrmDbConnection::Execute;
  const QString File = Folder.File(QStringLiteral("Dane/magazyn.db"));
  // The Dane folder must exist for the SQLite file to be created inside it.
  QDir().mkpath(QFileInfo(File).absolutePath());
  TShownMessage Choice;
  QString Suggested;
  TDialogScript Script;
  Script
      .Then([&](QDialog& D) {
        Choice = ReadMessage(D);
        return static_cast<int>(mrNo); // "Inna baza..."
      })
      .Then([&](QDialog& D) {
        auto& Form = dynamic_cast<TfrmDbConnection&>(D);
        // The first connection's suggested name is read before editing and is expected to be the
        // program title.
        Suggested = Form.Connections(0).Name;
        Form.ProviderBox()->setCurrentText(QStringLiteral("SQLite"));
        Form.DatabaseBox()->setEditText(File);
        Form.OptionsMemo()->setPlainText(QStringLiteral("SQLite.ForceCreateDatabase=True"));
        // Saving closes the form, and its result is handed back to the script.
        Form.SaveButton()->click();
        return D.result();
      })
      .Then([](QDialog& D) {
        // the login window only comes once connected
        auto& Login = dynamic_cast<TfrmLogin&>(D);
        // Rejecting the login makes Start return false, although the database was already
        // connected and logged.
        Login.reject();
        return Login.result();
      });
  EXPECT_FALSE(Start());
  EXPECT_TRUE(Script.Finished()) << Script.Seen.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(Choice.Options.Message.contains(
      QStringLiteral("- Inna baza - okno połączeń (np. SQL Server w sieci - wymagany przy terminalach WMS).")));
  EXPECT_TRUE(Choice.Buttons.contains(QStringLiteral("Inna baza..."))) << Choice.Buttons.join('|').toStdString();
  EXPECT_EQ(Suggested, QStringLiteral("Varenta"));
  ASSERT_GE(Script.Seen.size(), 3);
  // The second dialog seen must be the connections form, not a message box.
  EXPECT_TRUE(Script.Seen[1].startsWith(QStringLiteral("TfrmDbConnection"))) << Script.Seen[1].toStdString();
  TDbConnectionConfig Saved;
  Saved.LoadFromFile(ConfigFile());
  TDbConnectionParams Default;
  ASSERT_TRUE(Saved.GetDefault(Default));
  EXPECT_EQ(Default.Provider, QStringLiteral("SQLite"));
  EXPECT_EQ(Default.Database, File);
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"),
                     QStringLiteral("Połączono z bazą danych \"Varenta\" (SQLite: ") + File + QStringLiteral(").")))
      << LogText().toStdString();
  // The file exists after start-up because of the ForceCreateDatabase option entered above.
  EXPECT_TRUE(QFileInfo(File).isFile());
}
