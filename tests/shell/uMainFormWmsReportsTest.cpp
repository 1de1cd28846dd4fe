// "Raporty WMS" of the main window: the WMS guard with its caption, then one reports window per run,
// brought to the front by a second click.
#include "db/uDatabase.h"
#include "shell/uVarentaMainForm.h"
#include "stock/uProductRepository.h"
#include "tests/support/uTestDatabase.h"
#include "uStartupTestSupport.h"
#include "ui/uAppMdi.h"
#include "wms/uWmsRepository.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_ui/uWmsReportsForm.h"

#include <QTabWidget>

#include <memory>

namespace {

class TMainFormWmsReportsTest : public TStartupTest {};

TEST_F(TMainFormWmsReportsTest, TheGuardThenOneWindowBroughtToTheFront) {
  TShownMessage shown;
  int dialogs = 0;
  // Counts the dialogs and keeps the last message, answering OK.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    ++dialogs;
    shown = ReadMessage(ADialog);
    return static_cast<int>(mrOk);
  });
  auto form = std::make_unique<TfrmVarentaMain>();
  Session.User.Id = 1;
  Session.User.Login = QStringLiteral("Admin");
  Session.User.IsAdmin = true;
  form->Initialize(Session);
  // With only a user set, the guard asks for a company under the "Raporty WMS" title and opens
  // nothing.
  form->ShowWmsReports();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(shown.Options.Message, QStringLiteral("Wybierz firmę - kartoteka towarów i magazyn dotyczą wybranej firmy."));
  EXPECT_EQ(shown.Options.Title, QStringLiteral("Raporty WMS"));
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_REPORTS")), nullptr);

  RegisterTestMigrationModules();
  Session.Database = new TdmDatabase;
  OpenTestDatabase(Session.Database->UniConnection(), Folder.File(QStringLiteral("varenta.db")), true);
  TProductRepository products(&Session.Database->UniConnection());
  TWmsRepository wms(&Session.Database->UniConnection(), &products);
  TWmsCountRepository counts(&wms);
  products.CreateSchema();
  wms.CreateSchema();
  // Only the company's id and short name are set here, and the session gets the product, WMS and
  // count repositories.
  Session.Company.Id = 7;
  Session.Company.ShortName = QStringLiteral("Hurtownia Bałtyk");
  Session.Products = &products;
  Session.Wms = &wms;
  Session.Counts = &counts;
  form->Initialize(Session);
  form->resize(1100, 700);
  form->show();
  form->ShowWmsReports();
  auto* reports = qobject_cast<TfrmWmsReports*>(TAppMdi::Find(QStringLiteral("WMS_REPORTS")));
  ASSERT_NE(reports, nullptr);
  // After one opening, the reports have loaded once, for today's date and for the session user's
  // display name.
  EXPECT_EQ(reports->LoadCount(), 1);
  EXPECT_EQ(reports->Today(), QDate::currentDate());
  EXPECT_EQ(reports->Access().UserName, Session.User.DisplayName());
  // The test adds no warehouse, so this name comes from the freshly created WMS schema.
  EXPECT_EQ(reports->WarehouseName(), QStringLiteral("Magazyn główny"));

  // Another window in front, then the second click.
  TAppMdi::Open(QStringLiteral("INNE"), [] { return new TAppCodeForm(nullptr, QStringLiteral("Inne"), QString()); });
  // The other window has just been opened, and it, not the reports, is now the current tab.
  ASSERT_NE(TAppMdi::Tabs()->currentWidget(), reports);
  // The second click must find the same window and make it current without reloading it (LoadCount
  // stays 1) and without another guard message.
  form->ShowWmsReports();
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_REPORTS")), reports);
  EXPECT_EQ(TAppMdi::Tabs()->currentWidget(), reports);
  EXPECT_EQ(reports->LoadCount(), 1);
  EXPECT_EQ(dialogs, 1);

  // The same cleanup order as the other WMS tests: windows, then the form, then the session
  // pointers to the stack repositories.
  TAppMdi::FreeAll();
  form.reset();
  Session.Products = nullptr;
  Session.Wms = nullptr;
  Session.Counts = nullptr;
}

} // namespace
