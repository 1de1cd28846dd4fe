/*
 * Tests the TStockWindows table: its fixed list of eight stock windows, lookup by key, the ordered
 * checks that refuse a window, the ribbon buttons built for entries that have a factory, and
 * opening through the MDI manager. The fixture registers the product functions and replaces modal
 * dialogs with a responder that records each error dialog in Shown and answers OK. It also builds
 * a main window with a status bar and an MDI host, and prepares an administrator and a clerk whose
 * only rights are view and edit on the PRODUCTS function. TearDown destroys the table first, then
 * clears the static ErrorDisplay, frees the MDI windows and removes the responder.
 */
#include "stock_ui/uStockWindows.h"

#include "ui/uAppCodeForm.h"
#include "ui/uAppDialog.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppMdi.h"
#include "ui/uAppModal.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppStatusBar.h"
#include "uStockUiTestDatabase.h"

#include <QMainWindow>
#include <QTabWidget>

#include <stdexcept>

namespace {

// Expected refusal whenever the user lacks the view right on an entry's function; an inactive user
// gets it even for a function he holds.
const QString RightsText = QString::fromUtf8(
    "Brak uprawnienia „Podgląd” do tej funkcji - nadaje je administrator w oknie użytkownika (zakładka "
    "„Uprawnienia”) albo w roli.");

// What the responder records from each TfrmAppDialog, so tests can check how many dialogs appeared
// and what each said.
struct TShownError {
  QString Title;
  QString Message;
  TAppDialogKind Kind;
};

class TStockWindowsTest : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    ClearAppFunctions();
    RegisterProductFunctions(ProductFunctionsGroup);
    // Every modal dialog goes through this callback instead of running; a dialog of another class
    // fails the test but is still answered OK.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      auto* Dialog = qobject_cast<TfrmAppDialog*>(&ADialog);
      EXPECT_NE(Dialog, nullptr);
      if (Dialog) Shown.push_back({Dialog->Options().Title, Dialog->Options().Message, Dialog->Options().Kind});
      return int(mrOk);
    });
    Main = new QMainWindow;
    Main->resize(1000, 700);
    Bar = new TStatusBarControl(Main);
    TAppStatusBar::Initialize(Bar);
    TAppMainForm::Set(Main);
    TAppMdi::Initialize(Main);
    Main->show();

    // Alfa is read back from the repository by its id, so it counts as a stored firm; the "a firm
    // never stored" case uses a default TCompany instead.
    FRepository->Companies().FindById(FAlfa, Alfa);
    Admin.Id = 1;
    Admin.Login = QStringLiteral("Admin");
    Admin.IsAdmin = true;
    Clerk.Id = 2;
    Clerk.Login = QStringLiteral("anna");
    Clerk.FullName = QStringLiteral("Anna Nowak");
    // The clerk holds only PRODUCTS, so entries whose function is STOCK are refused while the two
    // catalogue entries are allowed.
    Clerk.Permissions = TFunctionPermissions{TFunctionPermission{ProductsFunctionCode, {upView, upEdit}}};
    Windows = std::make_unique<TStockWindows>();
  }

  void TearDown() override {
    // The table goes first, while the main window and MDI host it worked with still exist.
    Windows.reset();
    // ErrorDisplay is static and outlives the fixture; without the reset, later tests would send
    // errors to a lambda whose captures are gone.
    TStockWindows::ErrorDisplay = nullptr;
    TAppMdi::FreeAll();
    TAppMdi::Finalize();
    TAppMainForm::Set(nullptr);
    delete Main;
    TAppModal::SetResponder({});
    ClearAppFunctions();
    TStockDatabaseTest::TearDown();
  }

  // A factory of a plain window titled with the key, counting its calls.
  TStockWindowCreateFunc Factory(const QString& ATitle) {
    // Checks that the table passes itself, and counts calls in Made, so tests can prove that a
    // refused window never reached its factory.
    return [this, ATitle](TStockWindows& ATable) -> QWidget* {
      EXPECT_EQ(&ATable, Windows.get());
      ++Made;
      return new TAppCodeForm(nullptr, ATitle, QString());
    };
  }

  // The administrator passes every rights check, so tests that use this reach the factory or
  // prepare checks.
  void SignInAdmin() { Windows->SetSession(FRepository.get(), Alfa, Admin); }

  QMainWindow* Main = nullptr;
  TStatusBarControl* Bar = nullptr;
  TCompany Alfa;
  TUser Admin;
  TUser Clerk;
  std::unique_ptr<TStockWindows> Windows;
  std::vector<TShownError> Shown;
  int Made = 0;
};

// One expected table row; an empty StandaloneHint means the entry has no separate hint for work
// without invoices.
struct TExpectedEntry {
  const char* Key;
  const char* Caption;
  const char* Title;
  TAppIcon Icon;
  const char* Function;
  TStockWindowLevel Level;
  const char* Hint;
  const char* StandaloneHint;
};

// The order matters: index i must match Entries()[i] and Items()[i], and button tags carry these
// indices (PRODUCTS 0, STOCK_ORDERS 3, STOCK_ASSEMBLY 7).
const TExpectedEntry ExpectedEntries[] = {
    {"PRODUCTS", "Towary", "Kartoteka towarów", aiProduct, "PRODUCTS", swlCatalog,
     "Kartoteka towarów i zestawów: ceny, stawki VAT, GTU, receptury kompletacji, skład zestawów sprzedawanych "
     "jako całość, stany",
     ""},
    {"PRODUCTS_SERVICES", "Usługi", "Kartoteka usług", aiBilling, "PRODUCTS", swlCatalog,
     "Kartoteka usług: nazwa, jednostka, cena i stawka VAT do faktur",
     "Kartoteka usług: nazwa, jednostka, cena i stawka VAT"},
    {"STOCK", "Magazyn", "Magazyn", aiWarehouse, "STOCK", swlStock,
     "Dokumenty magazynowe: przyjęcia (PW, PZ), rozchody (RW), wydania ze sprzedaży (WZ z faktur), kompletacja "
     "i dekompletacja",
     "Dokumenty magazynowe: przyjęcia (PW), rozchody (RW), wydania (WZ bez faktury), przesunięcia, kompletacja"},
    {"STOCK_ORDERS", "Zamówienia", "Zamówienia", aiBoard, "STOCK", swlTrade,
     "Zamówienia od klientów (ZK - rezerwacja towaru, realizacja fakturą albo WZ) i do dostawców (ZD - wydruk, "
     "realizacja przy PZ z faktury zakupu), zamówienia z braków",
     "Zamówienia od klientów (ZK - rezerwacja towaru, realizacja WZ) i do dostawców (ZD - wydruk), zamówienia "
     "z braków"},
    {"STOCK_PRICELISTS", "Cenniki", "Cenniki", aiPriceTag, "STOCK", swlTrade,
     "Cenniki sprzedaży (np. Hurt, Detal): ceny albo rabaty dla towarów i grup; kontrahent z cennikiem dostaje "
     "te ceny na fakturze i w zamówieniu",
     "Cenniki sprzedaży: ceny albo rabaty dla towarów i grup"},
    {"STOCK_INVENTORY", "Inwentaryzacja", "Inwentaryzacja magazynowa", aiVerify, "STOCK", swlTrade,
     "Inwentaryzacja magazynowa: arkusze spisu w dowolnym dniu, spis także czytnikiem kodów, różnice jako PW "
     "i RW",
     ""},
    {"STOCK_BATCHES", "Partie", "Partie towarów", aiBatch, "STOCK", swlTrade,
     "Partie towarów w magazynie (wycena FIFO): numer partii, data ważności, pozostała ilość i wartość; partie "
     "po terminie i kończące się",
     ""},
    {"STOCK_ASSEMBLY", "Kompletacja", "Kompletacja towarów", aiAssembly, "STOCK", swlStock,
     "Kompletacja towarów z receptury: zużycie składników i przyjęcie wyrobu po koszcie składników; "
     "dekompletacja",
     ""},
};

}  // namespace

TEST_F(TStockWindowsTest, TableHoldsTheEightWindowsInRibbonOrder) {
  const TStockWindowEntries Entries = TStockWindows::Entries();
  ASSERT_EQ(Entries.size(), 8);
  for (int i = 0; i < Entries.size(); ++i) {
    const TExpectedEntry& Expected = ExpectedEntries[i];
    const TStockWindowEntry& Entry = Entries[i];
    SCOPED_TRACE(Expected.Key);
    EXPECT_EQ(Entry.Key, QString::fromUtf8(Expected.Key));
    EXPECT_EQ(Entry.Caption, QString::fromUtf8(Expected.Caption));
    EXPECT_EQ(Entry.Title, QString::fromUtf8(Expected.Title));
    EXPECT_EQ(Entry.Icon, Expected.Icon);
    EXPECT_EQ(Entry.FunctionCode, QString::fromUtf8(Expected.Function));
    EXPECT_EQ(Entry.Permission, upView);
    EXPECT_EQ(Entry.Level, Expected.Level);
    EXPECT_EQ(Entry.Hint, QString::fromUtf8(Expected.Hint));
    EXPECT_EQ(Entry.StandaloneHint, QString::fromUtf8(Expected.StandaloneHint));
    // The static table carries no factories; they are set per instance with SetCreateForm.
    EXPECT_FALSE(Entry.CreateForm);
    // The instance's Items start as the same entries in the same order.
    EXPECT_EQ(Windows->Items()[i].Key, Entry.Key);
  }

  // Found without regard to case, from a fresh copy of the table.
  TStockWindowEntry Found;
  ASSERT_TRUE(TStockWindows::Find(QStringLiteral("stock_Orders"), Found));
  EXPECT_EQ(Found.Key, QStringLiteral("STOCK_ORDERS"));
  // A miss resets Found to an empty entry rather than leaving the earlier STOCK_ORDERS match in
  // it.
  EXPECT_FALSE(TStockWindows::Find(QStringLiteral("MAGAZYNY"), Found));
  EXPECT_TRUE(Found.Key.isEmpty());
  EXPECT_TRUE(Found.Title.isEmpty());

  // Without a host's invoices the standalone hint is shown where there is one.
  EXPECT_EQ(Windows->HintOf(Entries[0]), Entries[0].Hint);
  EXPECT_EQ(Windows->HintOf(Entries[2]), Entries[2].StandaloneHint);
  Windows->SetHasInvoices(true);
  EXPECT_EQ(Windows->HintOf(Entries[2]), Entries[2].Hint);
}

// Each case meets one more condition than the one before, so the next check in the chain is the
// one that refuses.
TEST_F(TStockWindowsTest, ChecksRefuseInOrderWithTheWindowsTitle) {
  Windows->SetCreateForm(QStringLiteral("STOCK_ASSEMBLY"), Factory(QStringLiteral("Kompletacja")));
  bool Connected = false;
  Windows->SetConnected([&Connected] { return Connected; });
  struct TCase {
    const char* Name;
    std::function<void()> Arrange;
    QString Message;
  };
  // The arrangements build on each other: the Connected flag and the session set by one case stay
  // for the following cases, so the array order is the order of the checks.
  const TCase Cases[] = {
      {"not connected", [] {}, QString::fromUtf8("Brak połączenia z bazą danych programu.")},
      {"before the first session", [&Connected] { Connected = true; },
       QString::fromUtf8("Wybierz firmę - kartoteka towarów i magazyn dotyczą wybranej firmy.")},
      {"a firm never stored", [this] { Windows->SetSession(FRepository.get(), TCompany(), Clerk); },
       QString::fromUtf8("Wybierz firmę - kartoteka towarów i magazyn dotyczą wybranej firmy.")},
      {"no product repository", [this] { Windows->SetSession(nullptr, Alfa, Clerk); },
       QString::fromUtf8("Kartoteka towarów i magazyn są obsługiwane w bazach SQL Server i SQLite.")},
      {"no view right on STOCK", [this] { Windows->SetSession(FRepository.get(), Alfa, Clerk); }, RightsText},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Arrange();
    Shown.clear();
    // CheckEntry only returns the message, while Open and CreateWindow each show it once, which is
    // why each case expects exactly two dialogs.
    EXPECT_EQ(Windows->CheckEntry(Windows->Items()[7]), Case.Message);
    EXPECT_FALSE(Windows->Open(QStringLiteral("STOCK_ASSEMBLY")));
    EXPECT_EQ(Windows->CreateWindow(QStringLiteral("STOCK_ASSEMBLY")), nullptr);
    ASSERT_EQ(Shown.size(), 2u);
    for (const TShownError& Error : Shown) {
      EXPECT_EQ(Error.Kind, dkError);
      // The dialog title is the entry's Title ("Kompletacja towarów"), not its shorter Caption
      // ("Kompletacja").
      EXPECT_EQ(Error.Title, QString::fromUtf8("Kompletacja towarów"));
      EXPECT_EQ(Error.Message, Case.Message);
    }
    EXPECT_EQ(TAppMdi::Find(QStringLiteral("STOCK_ASSEMBLY")), nullptr);
  }
  // Across all five cases the factory never ran.
  EXPECT_EQ(Made, 0);

  // The same clerk may open the catalogue; an inactive one nothing.
  EXPECT_TRUE(Windows->CheckEntry(Windows->Items()[0]).isEmpty());
  // An inactive user is refused everything; the session is set again so the table sees the changed
  // user.
  Clerk.IsActive = false;
  Windows->SetSession(FRepository.get(), Alfa, Clerk);
  EXPECT_EQ(Windows->CheckEntry(Windows->Items()[0]), RightsText);

  // A host's display replaces the dialog.
  std::vector<QString> Displayed;
  // When ErrorDisplay is set it receives the message and title, and no dialog is shown.
  TStockWindows::ErrorDisplay = [&Displayed](const QString& AMessage, const QString& ATitle) {
    Displayed.push_back(ATitle + QStringLiteral(": ") + AMessage);
  };
  Shown.clear();
  EXPECT_FALSE(Windows->Open(QStringLiteral("stock_assembly")));
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Displayed, std::vector<QString>{QString::fromUtf8("Kompletacja towarów: ") + RightsText});
}

// An unknown key raises EProductError naming the key from Open, CreateWindow and SetCreateForm,
// while ButtonOf and HasCreateForm answer null and false without raising or showing anything.
TEST_F(TStockWindowsTest, UnknownKeysRaise) {
  SignInAdmin();
  const QString Expected = QStringLiteral("EProductError: Nieznane okno magazynu: FAKTURY.");
  EXPECT_EQ(ErrorOf([this] { Windows->Open(QStringLiteral("FAKTURY")); }), Expected);
  EXPECT_EQ(ErrorOf([this] { Windows->CreateWindow(QStringLiteral("FAKTURY")); }), Expected);
  EXPECT_EQ(ErrorOf([this] { Windows->SetCreateForm(QStringLiteral("FAKTURY"), Factory(QString())); }), Expected);
  EXPECT_EQ(Windows->ButtonOf(QStringLiteral("FAKTURY")), nullptr);
  EXPECT_FALSE(Windows->HasCreateForm(QStringLiteral("FAKTURY")));
  EXPECT_TRUE(Shown.empty());
}

// An entry without a factory passes the session checks but still shows "Okno jest niedostępne."
// once for each of the two calls and opens no MDI window.
TEST_F(TStockWindowsTest, WindowWithoutFactoryNeitherOpensNorGetsAButton) {
  SignInAdmin();
  EXPECT_FALSE(Windows->Open(QStringLiteral("STOCK_BATCHES")));
  EXPECT_EQ(Windows->CreateWindow(QStringLiteral("STOCK_BATCHES")), nullptr);
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0].Title, QString::fromUtf8("Partie towarów"));
  EXPECT_EQ(Shown[0].Message, QString::fromUtf8("Okno jest niedostępne."));
  EXPECT_EQ(TAppMdi::WindowCount(), 0);

  TAppBarManager Manager(nullptr);
  TAppBar* Ribbon = Manager.AddBar(QStringLiteral("Magazyn"));
  Windows->SetCreateForm(QStringLiteral("STOCK_ORDERS"), Factory(QStringLiteral("Zamówienia")));
  // Keys are matched without regard to case here as well.
  Windows->SetCreateForm(QStringLiteral("products"), Factory(QStringLiteral("Towary")));
  Windows->SetCreateForm(QStringLiteral("STOCK_INVENTORY"), Factory(QStringLiteral("Spis")));
  // Setting a null factory removes the one set just before.
  Windows->SetCreateForm(QStringLiteral("STOCK_INVENTORY"), nullptr);
  EXPECT_FALSE(Windows->HasCreateForm(QStringLiteral("STOCK_INVENTORY")));
  // Buttons follow the table order, not the order of SetCreateForm: Towary (index 0) comes before
  // Zamówienia (index 3). Each tag is the table index. Zamówienia shows its standalone hint
  // because SetHasInvoices was never called.
  const std::vector<TAppBarButton*> Buttons = Windows->AddButtons(&Manager, Ribbon);
  ASSERT_EQ(Buttons.size(), 2u);
  EXPECT_EQ(Buttons[0]->Caption(), QStringLiteral("Towary"));
  EXPECT_EQ(Buttons[0]->Tag(), 0);
  EXPECT_EQ(Buttons[0]->Hint(), Windows->Items()[0].Hint);
  EXPECT_EQ(Buttons[1]->Caption(), QString::fromUtf8("Zamówienia"));
  EXPECT_EQ(Buttons[1]->Tag(), 3);
  EXPECT_EQ(Buttons[1]->Hint(), Windows->Items()[3].StandaloneHint);
  EXPECT_FALSE(Buttons[1]->Icon().isNull());
  // The ribbon gets one link per button, in the same order.
  ASSERT_EQ(Ribbon->ItemLinks()->Count(), 2);
  EXPECT_EQ(Ribbon->ItemLinks()->At(0)->Item(), Buttons[0]);
  EXPECT_EQ(Ribbon->ItemLinks()->At(1)->Item(), Buttons[1]);
  EXPECT_EQ(Windows->ButtonOf(QStringLiteral("Products")), Buttons[0]);
  EXPECT_EQ(Windows->ButtonOf(QStringLiteral("STOCK_BATCHES")), nullptr);

  // A freed button leaves its slot empty.
  delete Buttons[1];
  EXPECT_EQ(Windows->ButtonOf(QStringLiteral("STOCK_ORDERS")), nullptr);
  EXPECT_EQ(Windows->ButtonOf(QStringLiteral("PRODUCTS")), Buttons[0]);

  // A missing manager or a missing ribbon raises the same EArgumentNilException, before any button
  // is added.
  EXPECT_EQ(ErrorOf([this, Ribbon] { Windows->AddButtons(nullptr, Ribbon); }),
            QString::fromUtf8("EArgumentNilException: Przyciski magazynu wymagają menedżera pasków i paska wstążki."));
  EXPECT_EQ(ErrorOf([this, &Manager] { Windows->AddButtons(&Manager, nullptr); }),
            QString::fromUtf8("EArgumentNilException: Przyciski magazynu wymagają menedżera pasków i paska wstążki."));
}

TEST_F(TStockWindowsTest, OpensThroughTheWindowManagerAndBringsAnOpenWindowToFront) {
  SignInAdmin();
  std::vector<TStockWindowLevel> Prepared;
  // The prepare hook receives the level of each entry that is about to be built; returning true
  // lets the build go on.
  Windows->SetPrepare([&Prepared](TStockWindowLevel ALevel, QString&) {
    Prepared.push_back(ALevel);
    return true;
  });
  Windows->SetCreateForm(QStringLiteral("STOCK_ORDERS"), Factory(QStringLiteral("Zamówienia")));
  Windows->SetCreateForm(QStringLiteral("PRODUCTS"), Factory(QStringLiteral("Towary")));
  TAppBarManager Manager(nullptr);
  TAppBar* Ribbon = Manager.AddBar();
  const std::vector<TAppBarButton*> Buttons = Windows->AddButtons(&Manager, Ribbon);

  // The lower-case key opens the window, which is registered in TAppMdi under the entry's
  // upper-case Key and becomes the current tab.
  ASSERT_TRUE(Windows->Open(QStringLiteral("stock_orders")));
  QWidget* Orders = TAppMdi::Find(QStringLiteral("STOCK_ORDERS"));
  ASSERT_NE(Orders, nullptr);
  EXPECT_EQ(TAppMdi::Tabs()->currentWidget(), Orders);
  // Buttons[0] is PRODUCTS; a click opens it the same way Open does.
  Buttons[0]->Click();
  QWidget* Products = TAppMdi::Find(QStringLiteral("PRODUCTS"));
  ASSERT_NE(Products, nullptr);
  EXPECT_EQ(TAppMdi::Tabs()->currentWidget(), Products);
  EXPECT_EQ(Made, 2);
  // Levels arrive in the order the windows were built: STOCK_ORDERS is swlTrade, then PRODUCTS is
  // swlCatalog.
  EXPECT_EQ(Prepared, (std::vector<TStockWindowLevel>{swlTrade, swlCatalog}));

  // A second open brings the window to front without a new window or the prepare hook.
  ASSERT_TRUE(Windows->Open(QStringLiteral("STOCK_ORDERS")));
  EXPECT_EQ(TAppMdi::Tabs()->currentWidget(), Orders);
  EXPECT_EQ(TAppMdi::WindowCount(), 2);
  EXPECT_EQ(Made, 2);
  EXPECT_EQ(Prepared.size(), 2u);

  // The rights still count for an open window.
  Windows->SetSession(FRepository.get(), Alfa, Clerk);
  EXPECT_FALSE(Windows->Open(QStringLiteral("STOCK_ORDERS")));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Title, QString::fromUtf8("Zamówienia"));
  EXPECT_EQ(Shown[0].Message, RightsText);
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("STOCK_ORDERS")), Orders);
  EXPECT_TRUE(Shown.size() == 1u && Made == 2);

  // Clicks of other items, or of a button with a tag outside the table, open nothing.
  TAppBarButton* Other = Manager.AddButton(QStringLiteral("Inny"));
  Other->SetTag(8);
  Windows->ButtonClick(Other);
  Windows->ButtonClick(Ribbon);
  Windows->ButtonClick(nullptr);
  EXPECT_EQ(Shown.size(), 1u);
}

TEST_F(TStockWindowsTest, PrepareHookAndFactoriesGuardWhatIsBuilt) {
  SignInAdmin();
  Windows->SetCreateForm(QStringLiteral("STOCK"), Factory(QStringLiteral("Magazyn")));
  bool Allow = false;
  QString Reason;
  // The hook gets an empty message. If it returns false and leaves the message empty, the generic
  // "Okno jest niedostępne." is shown (Shown[0], from Open); otherwise its own text is shown
  // (Shown[1], from CreateWindow).
  Windows->SetPrepare([&](TStockWindowLevel ALevel, QString& AMessage) {
    EXPECT_EQ(ALevel, swlStock);
    EXPECT_TRUE(AMessage.isEmpty());
    AMessage = Reason;
    return Allow;
  });
  EXPECT_FALSE(Windows->Open(QStringLiteral("STOCK")));
  Reason = QString::fromUtf8("Magazyn prowadzi program księgowy.");
  EXPECT_EQ(Windows->CreateWindow(QStringLiteral("STOCK")), nullptr);
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0].Message, QString::fromUtf8("Okno jest niedostępne."));
  EXPECT_EQ(Shown[1].Message, Reason);
  EXPECT_EQ(Shown[1].Title, QStringLiteral("Magazyn"));
  EXPECT_EQ(Made, 0);

  // CreateWindow builds a window the manager does not know.
  Allow = true;
  Reason.clear();
  // CreateWindow hands back a widget that TAppMdi does not register; the caller owns it, and the
  // unique_ptr deletes it.
  std::unique_ptr<QWidget> Built(Windows->CreateWindow(QStringLiteral("STOCK")));
  ASSERT_NE(Built, nullptr);
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("STOCK")), nullptr);
  EXPECT_TRUE(TAppMdi::KeyOf(Built.get()).isEmpty());

  // A factory that raises registers nothing and passes the error on.
  Windows->SetCreateForm(QStringLiteral("STOCK"), [](TStockWindows&) -> QWidget* {
    throw EProductError(QStringLiteral("Brak tabel magazynu."));
  });
  EXPECT_EQ(ErrorOf([this] { Windows->Open(QStringLiteral("STOCK")); }),
            QStringLiteral("EProductError: Brak tabel magazynu."));
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("STOCK")), nullptr);
  EXPECT_EQ(TAppMdi::WindowCount(), 0);
}

TEST_F(TStockWindowsTest, SessionGivesTheWindowsTheirFirmRightsAndDay) {
  // Before any session there is no firm, and Today follows the system clock.
  EXPECT_FALSE(Windows->HasCompany());
  EXPECT_EQ(Windows->Today(), QDate::currentDate());
  Windows->SetSession(FRepository.get(), Alfa, Clerk);
  EXPECT_TRUE(Windows->HasCompany());
  EXPECT_EQ(Windows->Products(), FRepository.get());
  EXPECT_EQ(Windows->Company().ShortName, QStringLiteral("Alfa"));
  const TProductAccess Access = Windows->Access();
  // The user name is the full name followed by the login in parentheses; a user without a full
  // name gives the login alone, as "Admin" below shows.
  EXPECT_EQ(Access.UserName, QStringLiteral("Anna Nowak (anna)"));
  EXPECT_TRUE(Access.Products.Contains(upEdit));
  // Edit on PRODUCTS says nothing about STOCK, which the clerk cannot view.
  EXPECT_FALSE(CanViewStock(Access));
  Windows->SetToday([] { return QDate(2026, 3, 31); });
  EXPECT_EQ(Windows->Today(), QDate(2026, 3, 31));

  // The factory reads the session of the moment it runs.
  QString FirmSeen;
  // The factory reads the session when it runs, not when it is set: the session changes to Beta
  // and the administrator after this call, and that is what it sees.
  Windows->SetCreateForm(QStringLiteral("PRODUCTS_SERVICES"), [&FirmSeen](TStockWindows& ATable) -> QWidget* {
    FirmSeen = ATable.Company().ShortName + QStringLiteral(" / ") + ATable.Access().UserName;
    return new TAppCodeForm(nullptr, QString::fromUtf8("Usługi"), QString());
  });
  TCompany Beta;
  ASSERT_TRUE(FRepository->Companies().FindById(FBeta, Beta));
  Windows->SetSession(FRepository.get(), Beta, Admin);
  ASSERT_TRUE(Windows->Open(QStringLiteral("PRODUCTS_SERVICES")));
  EXPECT_EQ(FirmSeen, QStringLiteral("Beta / Admin"));
}
