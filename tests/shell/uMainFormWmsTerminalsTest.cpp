// The main window's "Terminale" and "Operatorzy": each opens its tabbed window once under its key and
// brings it to the front on the next click; a session without the terminal repository opens nothing.
#include "db/uDatabase.h"
#include "db/uProgramParameters.h"
#include "shell/uVarentaMainForm.h"
#include "stock/uProductRepository.h"
#include "tests/support/uTestDatabase.h"
#include "uStartupTestSupport.h"
#include "ui/uAppMdi.h"
#include "wms/uWmsRepository.h"
#include "wms/uWmsTerminalRepository.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_ui/uWmsOperatorsForm.h"
#include "wms_ui/uWmsTerminalsForm.h"

#include <QTabWidget>

#include <memory>

namespace {

// Every test gets an administrator, company 7 "Alfa", the product, WMS, count and terminal
// repositories on a fresh database, and a stored WMS server address.
class TMainFormWmsTerminalsTest : public TStartupTest {
protected:
  void SetUp() override {
    TStartupTest::SetUp();
    RegisterTestMigrationModules();
    Session.Database = new TdmDatabase;
    TDbConnection& connection = Session.Database->UniConnection();
    OpenTestDatabase(connection, Folder.File(QStringLiteral("varenta.db")), true);
    Products = std::make_unique<TProductRepository>(&connection);
    Wms = std::make_unique<TWmsRepository>(&connection, Products.get());
    Counts = std::make_unique<TWmsCountRepository>(Wms.get());
    Terminals = std::make_unique<TWmsTerminalRepository>(&connection);
    // Among the repositories, only the terminal one has its schema created here.
    Terminals->CreateSchema();
    // The parameters table is created first, because the server address is stored in it. The
    // terminals window is expected to show that same address.
    connection.ExecSQL(ProgramParametersTableSql(connection));
    TProgramParameters(&connection).SetString(QStringLiteral("wms_serwer_adres"), QStringLiteral("http://10.0.0.5/"));
    Session.User.Id = 1;
    Session.User.Login = QStringLiteral("Admin");
    Session.User.IsAdmin = true;
    Session.Company.Id = 7;
    Session.Company.ShortName = QStringLiteral("Alfa");
    Session.Products = Products.get();
    Session.Wms = Wms.get();
    Session.Counts = Counts.get();
    Session.Terminals = Terminals.get();
    // Counts every modal dialog. Each test expects none.
    TAppModal::SetResponder([this](QDialog&) {
      ++Dialogs;
      return int(mrOk);
    });
  }
  // The form is destroyed first. The session pointers are cleared next, and the repositories are
  // released in reverse order of creation, because the count and WMS repositories were built on
  // the ones made before them.
  void TearDown() override {
    Form.reset();
    Session.Products = nullptr;
    Session.Wms = nullptr;
    Session.Counts = nullptr;
    Session.Terminals = nullptr;
    Terminals.reset();
    Counts.reset();
    Wms.reset();
    Products.reset();
    TStartupTest::TearDown();
  }

  // Builds a new main form from the session as it stands now, so a test can change the session
  // before calling it.
  TfrmVarentaMain& Main() {
    Form = std::make_unique<TfrmVarentaMain>();
    Form->Initialize(Session);
    return *Form;
  }

  std::unique_ptr<TProductRepository> Products;
  std::unique_ptr<TWmsRepository> Wms;
  std::unique_ptr<TWmsCountRepository> Counts;
  std::unique_ptr<TWmsTerminalRepository> Terminals;
  std::unique_ptr<TfrmVarentaMain> Form;
  int Dialogs = 0;
};

}  // namespace

TEST_F(TMainFormWmsTerminalsTest, EachButtonOpensItsWindowOnceAndBringsItToTheFront) {
  TfrmVarentaMain& main = Main();
  // Buttons 7 and 8 of the WMS tab are "Terminale" and "Operatorzy".
  EXPECT_EQ(main.WmsButtons()[7]->Caption(), QStringLiteral("Terminale"));
  EXPECT_EQ(main.WmsButtons()[8]->Caption(), QStringLiteral("Operatorzy"));
  main.WmsButtons()[7]->Click();
  auto* terminals = qobject_cast<TfrmWmsTerminals*>(TAppMdi::Find(QStringLiteral("WMS_TERMINALS")));
  ASSERT_NE(terminals, nullptr);
  EXPECT_EQ(terminals->ServerAddress(), QStringLiteral("http://10.0.0.5/"));
  // The terminals window shows the stored server address and, for the administrator, allows
  // editing.
  EXPECT_TRUE(terminals->CanEdit());
  main.WmsButtons()[8]->Click();
  auto* operators = qobject_cast<TfrmWmsOperators*>(TAppMdi::Find(QStringLiteral("WMS_OPERATORS")));
  ASSERT_NE(operators, nullptr);
  // The window opened last is the current tab.
  EXPECT_EQ(TAppMdi::Tabs()->currentWidget(), operators);

  // Each opener, called again, brings its existing window to the front. The window count stays at
  // 2 and no dialog appears.
  main.ShowWmsTerminals();
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_TERMINALS")), terminals);
  EXPECT_EQ(TAppMdi::Tabs()->currentWidget(), terminals);
  main.ShowWmsOperators();
  EXPECT_EQ(TAppMdi::Tabs()->currentWidget(), operators);
  EXPECT_EQ(TAppMdi::WindowCount(), 2);
  EXPECT_EQ(Dialogs, 0);
}

TEST_F(TMainFormWmsTerminalsTest, ASessionWithoutTheTerminalRepositoryOpensNothing) {
  // The form is built after the terminal repository is removed, so both openers see a session
  // without it.
  Session.Terminals = nullptr;
  TfrmVarentaMain& main = Main();
  main.ShowWmsTerminals();
  main.ShowWmsOperators();
  // Both the terminals and the operators openers open nothing and show no message.
  EXPECT_EQ(TAppMdi::WindowCount(), 0);
  EXPECT_EQ(Dialogs, 0);
}
