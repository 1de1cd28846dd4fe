// "Oznaczanie towaru" of the main window: its button in the ribbon with its right, and its opener with the
// WMS guard and the tabbed window under "WMS_CODES".
#include "db/uDatabase.h"
#include "shell/uVarentaMainForm.h"
#include "stock/uProductRepository.h"
#include "tests/support/uTestDatabase.h"
#include "uStartupTestSupport.h"
#include "ui/uAppMdi.h"
#include "ui/uAppRibbonLayout.h"
#include "users/windows/uMenuPermissions.h"
#include "wms/uWmsAccess.h"
#include "wms/uWmsCodeRepository.h"
#include "wms/uWmsRepository.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_ui/uWmsCodeSettingsForm.h"

#include <memory>

class TMainFormWmsCodesTest : public TStartupTest {};

TEST_F(TMainFormWmsCodesTest, TheButtonIsTheFirstSecondaryItemOfTheWarehouseGroupBoundToTheSetupView) {
  auto form = std::make_unique<TfrmVarentaMain>();
  // value(5) returns null instead of failing when there are fewer than six buttons, so the
  // ASSERT_NE below catches a shorter list.
  TAppBarButton* button = form->WmsButtons().value(5);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Caption(), QStringLiteral("Oznaczanie towaru"));
  EXPECT_EQ(button->Hint(), QString::fromUtf8("Schematy kodów (GTIN, GS1 z partią i datą ważności, kody wagowe, "
                                              "wewnętrzne, wzory dostawców), kody dostawców, etykiety towarów, "
                                              "sprawdzenie kodu"));
  EXPECT_FALSE(button->Icon().isNull());
  // The second group bar of the WMS tab is "Magazyn". The button must be its second item, directly
  // after "Struktura magazynu".
  const auto bars = TAppRibbonLayout::GroupBars(form->WmsTab());
  ASSERT_GE(bars.size(), 2u);
  EXPECT_EQ(bars[1]->Caption(), QStringLiteral("Magazyn"));
  ASSERT_GE(bars[1]->ItemLinks()->Count(), 2);
  EXPECT_EQ(bars[1]->ItemLinks()->At(0)->Item()->Caption(), QStringLiteral("Struktura magazynu"));
  EXPECT_EQ(bars[1]->ItemLinks()->At(1)->Item(), button);
  // Every binding that names the button must use the WMS setup function with view permission and
  // must not be admin-only. The flag makes sure at least one such binding exists.
  bool bound = false;
  for (const TMenuPermissionBinding& binding : form->MenuPermissions()->Bindings())
    if (binding.Item == button) {
      bound = true;
      EXPECT_EQ(binding.FunctionCode, WmsSetupFunctionCode);
      EXPECT_EQ(binding.Permission, upView);
      EXPECT_FALSE(binding.AdminOnly);
    }
  EXPECT_TRUE(bound);
}

TEST_F(TMainFormWmsCodesTest, TheOpenerAsksTheWmsGuardThenOpensOneTab) {
  int dialogs = 0;
  TShownMessage shown;
  // Counts the dialogs and keeps the last message shown, answering OK so the opener goes on.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    ++dialogs;
    shown = ReadMessage(ADialog);
    return static_cast<int>(mrOk);
  });
  auto form = std::make_unique<TfrmVarentaMain>();
  TUser admin;
  admin.Id = 1;
  admin.Login = QStringLiteral("Admin");
  admin.IsAdmin = true;
  Session.User = admin;
  // At this stage the administrator has no database or company. The guard shows exactly one
  // message, titled with the command's caption, and no window opens.
  form->Initialize(Session);
  form->ShowWmsCodes();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(shown.Options.Title, QStringLiteral("Oznaczanie towaru"));
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_CODES")), nullptr);

  // The database, product, WMS and code schemas are created, and a company is set. The session
  // still has no count repository.
  RegisterTestMigrationModules();
  Session.Database = new TdmDatabase;
  OpenTestDatabase(Session.Database->UniConnection(), Folder.File(QStringLiteral("varenta.db")), true);
  TProductRepository products(&Session.Database->UniConnection());
  products.CreateSchema();
  TWmsRepository wms(&Session.Database->UniConnection(), &products);
  wms.CreateSchema();
  TWmsCodeRepository(&wms).CreateSchema();
  TWmsCountRepository counts(&wms);
  TCompany firm;
  firm.Id = 7;
  firm.ShortName = QStringLiteral("Hurtownia Bałtyk");
  firm.Nip = QStringLiteral("5851234567");
  Session.Company = firm;
  Session.Products = &products;
  Session.Wms = &wms;
  form->Initialize(Session);
  dialogs = 0;
  form->ShowWmsCodes();
  // Without the count repository, the opener shows no message and opens no window.
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_CODES")), nullptr);

  Session.Counts = &counts;
  // The form is re-initialized after each change to the session, so that it works from the session
  // with the count repository.
  form->Initialize(Session);
  form->ShowWmsCodes();
  auto* window = qobject_cast<TfrmWmsCodeSettings*>(TAppMdi::Find(QStringLiteral("WMS_CODES")));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(&window->Codes()->Wms(), &wms);
  // The subtitle gives the company's short name, and its NIP 5851234567 is grouped as
  // 585-123-45-67.
  EXPECT_EQ(window->SubtitleText()->text(), QStringLiteral("Hurtownia Bałtyk (NIP 585-123-45-67)"));
  EXPECT_TRUE(window->AddSchemeButton()->isEnabled());
  // Opening a second time must not add a window, and it must show no message either.
  const int count = TAppMdi::WindowCount();
  form->ShowWmsCodes();
  EXPECT_EQ(TAppMdi::WindowCount(), count);
  EXPECT_EQ(dialogs, 0);

  // Windows are freed before the form is destroyed. The session pointers are then cleared because
  // they point to repositories on this test's stack, which are destroyed when the test ends.
  TAppMdi::FreeAll();
  form.reset();
  Session.Products = nullptr;
  Session.Wms = nullptr;
  Session.Counts = nullptr;
}
