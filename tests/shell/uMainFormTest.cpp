// The main window: its texts before and after login, the ribbon for the commands that exist, the firm
// text, the user switch and firm change flows, the About text.
#include "db/uDatabase.h"
#include "db/uProgramParameters.h"
#include "shell/uProgramSettingsForm.h"
#include "shell/uVarentaMainForm.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uStockWindows.h"
#include "tests/support/uTestDatabase.h"
#include "uStartupTestSupport.h"
#include "ui/uAppFormHeader.h"
#include "ui/uAppMdi.h"
#include "ui/uAppNotices.h"
#include "ui/uAppStatusBar.h"
#include "ui/uAppTaskbarBadge.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppRibbonLayout.h"
#include "users/windows/uTwoFactorForms.h"
#include "wms/uWmsRepository.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_ui/uWmsStockForm.h"
#include "ui/uAppDateRangeFilter.h"

#include <QLabel>

#include <algorithm>
#include <memory>

namespace {

// IsActive is left unset; the captions below combine FullName and Login as "Administrator
// (Admin)", and IsAdmin adds "(administrator)" to the user panel.
TUser Administrator() {
  TUser user;
  user.Id = 1;
  user.Login = QStringLiteral("Admin");
  user.FullName = QStringLiteral("Administrator");
  user.IsAdmin = true;
  return user;
}

// The fixed id 7 is the firm that ChangeCompany must treat as unchanged; the NIP and the e-mail
// choose what the firm panel shows.
TCompany Firm(const QString& ANip, const QString& AEmail) {
  TCompany company;
  company.Id = 7;
  company.ShortName = QStringLiteral("Hurtownia Bałtyk");
  company.Name = QStringLiteral("Hurtownia Bałtyk Sp. z o.o.");
  company.Nip = ANip;
  company.Email = AEmail;
  return company;
}

// A link that begins a group gets a "| " prefix, e.g. "| Zakończ", so the checks also cover where
// the separators fall.
QStringList MenuCaptions(const TAppBarItemLinks* ALinks) {
  QStringList captions;
  for (int i = 0; i < ALinks->Count(); ++i)
    captions << (ALinks->At(i)->BeginGroup() ? QStringLiteral("| ") : QString()) + ALinks->At(i)->Item()->Caption();
  return captions;
}

class TMainFormTest : public TStartupTest {
protected:
  std::unique_ptr<TfrmVarentaMain> NewForm() {
    auto form = std::make_unique<TfrmVarentaMain>();
    // Each termination only increments Terminated, so a test can count them while the process
    // keeps running.
    form->TerminateProgram = [this] { ++Terminated; };
    return form;
  }
  int Terminated = 0;
};

TEST_F(TMainFormTest, BeforeLoginShowsTheNotLoggedInTextsAndOnlyTheCommandsThatExist) {
  auto form = NewForm();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Varenta"));
  EXPECT_EQ(form->PanelText(0), QStringLiteral("Nie zalogowano"));
  EXPECT_EQ(form->PanelText(1), QStringLiteral("Brak połączenia z bazą danych"));
  // Only the prefix is checked, because the version number is the program's own.
  EXPECT_TRUE(form->PanelText(2).startsWith(QStringLiteral("Wersja ")));
  EXPECT_EQ(form->PanelText(3), QStringLiteral("Nie wybrano firmy"));
  EXPECT_EQ(form->WelcomeText(), QStringLiteral("Witaj"));
  EXPECT_EQ(form->UserText(), QString());
  EXPECT_EQ(form->HintText(), QStringLiteral("Wybierz funkcję programu na wstążce u góry okna."));
  EXPECT_FALSE(form->Welcome()->isHidden());

  // No window of the stock table, WMS or administration exists yet: their groups and tabs stay hidden.
  EXPECT_EQ(VisibleTabs(form->Ribbon()), QStringList{QStringLiteral("Pomoc")});
  EXPECT_EQ(form->Ribbon()->ActiveTab(), form->HelpTab());
  QStringList helpGroups;
  for (TAppBar* bar : TAppRibbonLayout::GroupBars(form->HelpTab())) helpGroups << bar->Caption();
  EXPECT_EQ(helpGroups, (QStringList{QStringLiteral("Pomoc"), QStringLiteral("Wygląd"), QStringLiteral("Wielkość okien")}));

  EXPECT_EQ(form->Ribbon()->ApplicationButtonText(), QStringLiteral("Plik"));
  const QStringList menu = MenuCaptions(form->FileMenu()->ItemLinks());
  // The second entry is compared with the two-factor button's own caption rather than a fixed
  // text.
  ASSERT_EQ(menu.size(), 7);
  EXPECT_EQ(menu[0], QStringLiteral("Zmień hasło"));
  EXPECT_EQ(menu[1], form->TwoFactor()->Button()->Caption());
  EXPECT_EQ(menu.mid(2), (QStringList{QStringLiteral("Zmień użytkownika"), QStringLiteral("Zmień firmę"),
                                      QStringLiteral("| Parametry programu"), QStringLiteral("| O programie"),
                                      QStringLiteral("| Zakończ")}));
  EXPECT_EQ(MenuCaptions(form->QuickAccessBar()->ItemLinks()),
            (QStringList{QStringLiteral("Zmień użytkownika"), QStringLiteral("Zmień firmę")}));
}

TEST_F(TMainFormTest, TheSessionShowsInCaptionPanelsWelcomeAndFirmLine) {
  auto form = NewForm();
  TVarentaSession session;
  session.User = Administrator();
  session.Company = Firm(QStringLiteral("5260250274"), QString());
  session.ConnectionName = QStringLiteral("Domyślna");
  session.ConnectionInfo = QStringLiteral("SQLite: Varenta.db");
  form->Initialize(session);
  // The title follows the pattern "Varenta - <short name> - <full name> (<login>)"; without a
  // company the firm part is left out, as the switch test below shows.
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Varenta - Hurtownia Bałtyk - Administrator (Admin)"));
  EXPECT_EQ(form->PanelText(0), QStringLiteral("Użytkownik: Administrator (Admin) (administrator)"));
  EXPECT_EQ(form->PanelText(1), QStringLiteral("Baza danych: SQLite: Varenta.db"));
  // The NIP is shown as CompanyNipText formats it, not as the raw digits.
  EXPECT_EQ(form->PanelText(3), QStringLiteral("Firma: Hurtownia Bałtyk (NIP ") + CompanyNipText(session.Company) +
                                    QStringLiteral(")"));
  // The shared form header carries the firm text only when the firm has a NIP; the cases below
  // expect it empty otherwise.
  EXPECT_EQ(TAppFormHeader::CompanyText(),
            QStringLiteral("Hurtownia Bałtyk (NIP ") + CompanyNipText(session.Company) + QStringLiteral(")"));
  EXPECT_EQ(form->WelcomeText(), QStringLiteral("Witaj, Administrator (Admin)"));
  EXPECT_EQ(form->UserText(), QStringLiteral("Zalogowano jako Admin (administrator)."));
  EXPECT_EQ(form->DatabaseText(), QStringLiteral("Baza danych: Domyślna - SQLite: Varenta.db"));
  EXPECT_EQ(form->Stock()->Company().Id, 7);
  EXPECT_EQ(form->Stock()->User().Login, QStringLiteral("Admin"));

  struct TCase {
    QString Nip, Email, Panel;
  };
  // Without a NIP the panel shows the e-mail in parentheses, and with neither it shows the short
  // name alone.
  for (const TCase& c : {TCase{QString(), QStringLiteral("biuro@baltyk.pl"),
                               QStringLiteral("Firma: Hurtownia Bałtyk (biuro@baltyk.pl)")},
                         TCase{QString(), QString(), QStringLiteral("Firma: Hurtownia Bałtyk")}}) {
    session.Company = Firm(c.Nip, c.Email);
    form->Initialize(session);
    EXPECT_EQ(form->PanelText(3), c.Panel);
    EXPECT_EQ(TAppFormHeader::CompanyText(), QString());
  }
}

TEST_F(TMainFormTest, ACancelledUserSwitchLogsOutAndEndsTheProgram) {
  auto form = NewForm();
  TVarentaSession session;
  session.User = Administrator();
  form->Initialize(session);
  // A cancelled login logs the user out, which leaves User.Id 0 and "Nie zalogowano", writes two
  // log lines, and ends the program once.
  form->ExecuteLogin = [](TVarentaSession&, TUser&) { return loCancelled; };
  form->SwitchUser();
  EXPECT_EQ(Terminated, 1);
  EXPECT_EQ(form->Session().User.Id, 0);
  EXPECT_EQ(form->PanelText(0), QStringLiteral("Nie zalogowano"));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Wylogowano użytkownika Admin.")));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Program zamknięty - logowanie anulowane.")));

  // A locked login also ends the program, raising the count to 2, with its own log line.
  form->ExecuteLogin = [](TVarentaSession&, TUser&) { return loLocked; };
  form->SwitchUser();
  EXPECT_EQ(Terminated, 2);
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"),
                     QStringLiteral("Program zamknięty po przekroczeniu dopuszczalnej liczby prób logowania.")));
}

TEST_F(TMainFormTest, ASwitchToAnotherUserShowsTheNewUser) {
  auto form = NewForm();
  TVarentaSession session;
  session.User = Administrator();
  form->Initialize(session);
  form->ExecuteLogin = [](TVarentaSession&, TUser& AUser) {
    AUser.Id = 2;
    AUser.Login = QStringLiteral("jnowak");
    AUser.FullName = QStringLiteral("Jan Nowak");
    return loSuccess;
  };
  form->SwitchUser();
  EXPECT_EQ(Terminated, 0);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Varenta - Jan Nowak (jnowak)"));
  // A non-administrator gets "(użytkownik)" where the administrator gets "(administrator)".
  EXPECT_EQ(form->PanelText(0), QStringLiteral("Użytkownik: Jan Nowak (jnowak) (użytkownik)"));
}

TEST_F(TMainFormTest, ChangingToTheSameFirmAnswersFalseAndLogsNothing) {
  auto form = NewForm();
  TVarentaSession session;
  session.User = Administrator();
  session.Company = Firm(QString(), QString());
  form->Initialize(session);
  int asked = 0;
  // The callback answers true but leaves the firm unchanged (id 7), so ChangeCompany reports false
  // and writes no log line.
  form->ExecuteSelectCompany = [&asked](TVarentaSession&) { return ++asked > 0; };
  EXPECT_FALSE(form->ChangeCompany());
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(LogText().contains(QStringLiteral("zmienił firmę")));

  // A different id, 8, counts as a change: the result is true, a log line is written and the panel
  // shows the short name alone.
  form->ExecuteSelectCompany = [](TVarentaSession& ASession) {
    ASession.Company = Firm(QString(), QString());
    ASession.Company.Id = 8;
    ASession.Company.ShortName = QStringLiteral("Sklep Morski");
    return true;
  };
  EXPECT_TRUE(form->ChangeCompany());
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Użytkownik Admin zmienił firmę na Sklep Morski.")));
  EXPECT_EQ(form->PanelText(3), QStringLiteral("Firma: Sklep Morski"));
}

TEST_F(TMainFormTest, AboutTextAndTheStockGuard) {
  auto form = NewForm();
  TVarentaSession session;
  session.User = Administrator();
  form->Initialize(session);
  // The text is split on CRLF into six lines, and a missing firm or database shows as "-".
  const QStringList lines = form->AboutText().split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], QStringLiteral("Varenta - kartoteka towarów, magazyn, obrót magazynowy i Magazyn WMS"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Wersja: ")));
  EXPECT_EQ(lines[2], QString());
  EXPECT_EQ(lines[3], QStringLiteral("Użytkownik: Administrator (Admin)"));
  EXPECT_EQ(lines[4], QStringLiteral("Firma: -"));
  EXPECT_EQ(lines[5], QStringLiteral("Baza danych: -"));

  QString shown;
  // Each dialog is answered with mrOk and its message recorded, so the guard's refusal can be read
  // without a user.
  TAppModal::SetResponder([&shown](QDialog& ADialog) {
    shown = ReadMessage(ADialog).Options.Message;
    return static_cast<int>(mrOk);
  });
  EXPECT_FALSE(form->CanOpenStock(QStringLiteral("Magazyn")));
  EXPECT_EQ(shown, QStringLiteral("Wybierz firmę - kartoteka towarów i magazyn dotyczą wybranej firmy."));
}

TEST_F(TMainFormTest, TheWmsGuardIsTheStockGuardThenTheWmsAndCountRepositoriesSilently) {
  int dialogs = 0;
  TShownMessage shown;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    ++dialogs;
    shown = ReadMessage(ADialog);
    return static_cast<int>(mrOk);
  });
  auto form = NewForm();
  Session.User = Administrator();
  form->Initialize(Session);
  // Without a firm the WMS guard fails on the stock guard's dialog, titled with the caption passed
  // in.
  EXPECT_FALSE(form->CanOpenWms(QStringLiteral("Zadania WMS")));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(shown.Options.Message, QStringLiteral("Wybierz firmę - kartoteka towarów i magazyn dotyczą wybranej firmy."));
  EXPECT_EQ(shown.Options.Title, QStringLiteral("Zadania WMS"));

  Session.Database = new TdmDatabase;
  OpenTestDatabase(Session.Database->UniConnection(), Folder.File(QStringLiteral("varenta.db")), true);
  TProductRepository products(&Session.Database->UniConnection());
  TWmsRepository wms(&Session.Database->UniConnection(), &products);
  TWmsCountRepository counts(&wms);
  Session.Company = Firm(QStringLiteral("5851234567"), QString());
  Session.Products = &products;
  struct TCase {
    TWmsRepository* Wms;
    TWmsCountRepository* Counts;
    bool Opens;
  };
  // The firm and products are present now; a missing WMS or count repository refuses silently, and
  // only both together open.
  for (const TCase& c : {TCase{nullptr, &counts, false}, TCase{&wms, nullptr, false}, TCase{nullptr, nullptr, false},
                         TCase{&wms, &counts, true}}) {
    Session.Wms = c.Wms;
    Session.Counts = c.Counts;
    form->Initialize(Session);
    dialogs = 0;
    EXPECT_EQ(form->CanOpenWms(QStringLiteral("Stany WMS")), c.Opens);
    EXPECT_EQ(dialogs, 0);
  }
  // The window is destroyed and the session's pointers cleared because the repositories are locals
  // that end with the test, while Session belongs to the fixture.
  form.reset();
  Session.Products = nullptr;
  Session.Wms = nullptr;
  Session.Counts = nullptr;
}

TEST_F(TMainFormTest, StanyWmsOpensTheStockWindowOfTheMainWarehouseOnce) {
  auto form = NewForm();
  Session.User = Administrator();
  Session.Database = new TdmDatabase;
  OpenTestDatabase(Session.Database->UniConnection(), Folder.File(QStringLiteral("varenta.db")), true);
  TProductRepository products(&Session.Database->UniConnection());
  TWmsRepository wms(&Session.Database->UniConnection(), &products);
  RegisterTestMigrationModules();
  wms.CreateSchema();
  TWmsCountRepository counts(&wms);
  Session.Company = Firm(QStringLiteral("5851234567"), QString());
  Session.Products = &products;
  Session.Wms = &wms;
  Session.Counts = &counts;
  form->Initialize(Session);
  const int before = TAppMdi::WindowCount();
  // The window opens under the key "WMS_STOCK" for warehouse 0, with its date range starting on
  // the first day of the current month.
  form->ShowWmsStock();
  auto* stock = qobject_cast<TfrmWmsStock*>(TAppMdi::Find(QStringLiteral("WMS_STOCK")));
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->WarehouseId(), 0);
  EXPECT_EQ(stock->TitleText()->text(), QStringLiteral("Stany WMS"));
  EXPECT_TRUE(stock->CanMove());
  EXPECT_EQ(stock->Dates()->Range().DateFrom, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
  // A second call brings back the same window instead of opening another, so the count grows by
  // one in all.
  form->ShowWmsStock();
  EXPECT_EQ(TAppMdi::WindowCount(), before + 1);
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_STOCK")), stock);
  form.reset();
  Session.Products = nullptr;
  Session.Wms = nullptr;
  Session.Counts = nullptr;
}

TEST_F(TMainFormTest, ProgramSettingsAreInTheFileMenuForEveryoneAndOnTheRibbonForAnAdministrator) {
  auto form = NewForm();
  EXPECT_EQ(form->SettingsButton()->Caption(), QStringLiteral("Parametry programu"));
  EXPECT_EQ(form->SettingsButton()->Hint(), QStringLiteral("Parametry programu: wielkość okien i wygląd, zamykanie po "
                                                           "bezczynności, kopie bazy danych"));
  EXPECT_EQ(form->ProgramSettingsButton()->Caption(), form->SettingsButton()->Caption());
  EXPECT_EQ(form->ProgramSettingsButton()->Hint(), form->SettingsButton()->Hint());
  EXPECT_EQ(TAppRibbonLayout::GroupBars(form->AdminTab())[1], form->ProgramBar());
  EXPECT_EQ(MenuCaptions(form->ProgramBar()->ItemLinks()), QStringList{QStringLiteral("Parametry programu")});
  EXPECT_EQ(form->ProgramBar()->ItemLinks()->At(0)->Item(), form->ProgramSettingsButton());

  // The parameters table lives in a separate user test database, and the dialog only has to
  // receive a pointer to it.
  TUserTestDatabase db;
  db.Connection.ExecSQL(ProgramParametersTableSql(db.Connection));
  TProgramParameters parameters(&db.Connection);
  struct TCase {
    bool Admin;
  };
  for (const TCase& c : {TCase{true}, TCase{false}}) {
    TVarentaSession session;
    session.User = Administrator();
    session.User.IsAdmin = c.Admin;
    session.Parameters = &parameters;
    session.ConnectionParams.Provider = QStringLiteral("SQLite");
    session.ConnectionParams.Database = QStringLiteral("/srv/Varenta.db");
    // The global flag is set to match the session in each case, so the visibility and the dialog's
    // edit rights agree.
    CurrentUserIsAdmin = c.Admin;
    form->Initialize(session);
    EXPECT_EQ(VisibleTabs(form->Ribbon()).contains(QStringLiteral("Administracja")), c.Admin);
    EXPECT_TRUE(VisibleTabs(form->Ribbon()).contains(QStringLiteral("Pomoc")));
    EXPECT_NE(form->SettingsButton()->Visible(), ivNever);
    EXPECT_EQ(form->ProgramSettingsButton()->Visible() != ivNever, c.Admin);

    int shown = 0;
    // Each opening checks what the settings dialog was given and answers mrCancel, so nothing is
    // saved.
    TAppModal::SetResponder([&](QDialog& ADialog) {
      auto& settings = dynamic_cast<TfrmProgramSettings&>(ADialog);
      const TProgramSettingsOptions& options = settings.Options();
      EXPECT_EQ(options.Parameters, &parameters);
      EXPECT_EQ(options.ConnectionParams.Database, QStringLiteral("/srv/Varenta.db"));
      EXPECT_EQ(options.CanEditBackup, c.Admin);
      // No optional service is passed to the dialog, and none of them may be edited.
      EXPECT_FALSE(options.WhiteList || options.Registries || options.ExchangeRates || options.Ksef);
      EXPECT_FALSE(options.CanEditWhiteList || options.CanEditRegistries || options.CanEditExchangeRates ||
                   options.CanEditKsef);
      EXPECT_NE(options.Backup, nullptr);
      EXPECT_EQ(settings.findChild<QWidget*>(QStringLiteral("edMailServer"))->isEnabled(), c.Admin);
      ++shown;
      return static_cast<int>(mrCancel);
    });
    form->SettingsButton()->Click();
    // The ribbon button is visible only to the administrator, so two openings are expected for the
    // administrator and one otherwise.
    if (c.Admin) form->ProgramSettingsButton()->Click();
    EXPECT_EQ(shown, c.Admin ? 2 : 1);
  }
  TAppModal::SetResponder({});
}

TEST_F(TMainFormTest, UsersAreOnTheAdministrationTabOnlyForAnAdministrator) {
  auto form = NewForm();
  EXPECT_EQ(form->UsersButton()->Caption(), QString::fromUtf8("Użytkownicy"));
  EXPECT_EQ(form->UsersButton()->Hint(), QString::fromUtf8("Użytkownicy, role i uprawnienia; zalogowani użytkownicy"));
  EXPECT_EQ(TAppRibbonLayout::GroupBars(form->AdminTab())[0], form->UsersBar());
  ASSERT_EQ(form->UsersBar()->ItemLinks()->Count(), 1);
  EXPECT_EQ(form->UsersBar()->ItemLinks()->At(0)->Item(), form->UsersButton());
  for (const bool admin : {true, false}) {
    TVarentaSession session;
    session.User = Administrator();
    session.User.IsAdmin = admin;
    CurrentUserIsAdmin = admin;
    form->Initialize(session);
    EXPECT_EQ(form->UsersButton()->Visible() != ivNever, admin);
  }
}

TEST_F(TMainFormTest, WmsButtonsFollowTheViewRightsOfTheirFunctions) {
  auto form = NewForm();
  QStringList captions;
  for (const TAppBarButton* button : form->WmsButtons()) captions << button->Caption();
  EXPECT_EQ(captions.join(u','), QString::fromUtf8("Zadania,Stany WMS,Spis lokalizacji,Raporty WMS,Struktura magazynu,"
                                                   "Oznaczanie towaru,Ustawienia WMS,Terminale,Operatorzy"));
  struct TCase {
    TFunctionPermissions Rights;
    // Each digit stands for one of the nine buttons in order; e.g. view rights for WMS_TASKS give
    // "111100000": Zadania, Stany WMS, Spis lokalizacji and Raporty WMS.
    QString Visible; // of the nine, in order: 1 shown
    bool Tab;
  };
  const TCase cases[] = {
      {{}, QStringLiteral("000000000"), false},
      {{{QStringLiteral("WMS_TASKS"), {upView}}}, QStringLiteral("111100000"), true},
      {{{QStringLiteral("WMS_SETUP"), {upView, upEdit}}}, QStringLiteral("000011111"), true},
  };
  for (const TCase& c : cases) {
    TVarentaSession session;
    session.User = Administrator();
    session.User.IsAdmin = false;
    session.User.Permissions = c.Rights;
    CurrentUserIsAdmin = false;
    form->Initialize(session);
    QString visible;
    for (const TAppBarButton* button : form->WmsButtons()) visible += button->Visible() != ivNever ? u'1' : u'0';
    EXPECT_EQ(visible, c.Visible);
    // The WMS tab is visible exactly when at least one of its buttons is.
    EXPECT_EQ(form->WmsTab()->Visible(), c.Tab) << c.Visible.toStdString();
  }
}

TEST_F(TMainFormTest, NoticesShowOnlyWhileASourceHasACount) {
  // Counts left over from earlier tests are cleared first; the test adds its own and clears them
  // again at the end.
  TAppTaskbarBadge::Finalize();
  auto form = NewForm();
  TVarentaSession session;
  session.User = Administrator();
  session.ConnectionInfo = QStringLiteral("SQLite: Varenta.db");
  form->Initialize(session);
  QStringList panels;
  // The four panel texts are remembered so the check below can show that the notice never replaces
  // them.
  for (int i = 0; i < 4; ++i) panels << form->PanelText(i);
  ASSERT_NE(form->NoticePanel(), nullptr);
  ASSERT_NE(form->NoticeLabel(), nullptr);
  EXPECT_EQ(TAppNoticePanel::Find(form->StatusBar()), form->NoticePanel());
  // The notice panel is the fifth on the status bar, after the four fixed panels.
  EXPECT_EQ(form->StatusBar()->IndexOf(form->NoticePanel()->Panel()), 4);
  EXPECT_EQ(form->NoticeLabel()->Label()->parentWidget(), form->WelcomeTexts());
  EXPECT_FALSE(form->NoticePanel()->Panel()->Visible());
  EXPECT_FALSE(form->NoticeLabel()->Shown());

  int opened = 0;
  TAppTaskbarBadge::SetAction(QStringLiteral("Wiadomosci"), [&opened] { ++opened; });
  // A count of 2 shows the short text on the status panel and the hint plus "Kliknij, aby
  // przeczytać." on the welcome label.
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 2, QStringLiteral("Nieprzeczytane wiadomości od QEL: 2."));
  EXPECT_TRUE(form->NoticePanel()->Panel()->Visible());
  EXPECT_EQ(form->NoticePanel()->Panel()->Text(), QStringLiteral("Nowe wiadomości od QEL: 2"));
  EXPECT_TRUE(form->NoticeLabel()->Shown());
  EXPECT_EQ(form->NoticeLabel()->Label()->text(),
            QStringLiteral("Nieprzeczytane wiadomości od QEL: 2. Kliknij, aby przeczytać."));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form->PanelText(i), panels[i]) << i;
  // Clicking the label runs the action registered for "Wiadomosci".
  EXPECT_TRUE(form->NoticeLabel()->Click());
  EXPECT_EQ(opened, 1);

  // A count of 0 hides both the panel and the label.
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 0, QString());
  EXPECT_FALSE(form->NoticePanel()->Panel()->Visible());
  EXPECT_FALSE(form->NoticeLabel()->Shown());
  // The window gone, the sources change without it.
  form.reset();
  // With the window gone, a new count only changes the source; Finalize then clears it for the
  // tests that follow.
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 3, QString());
  TAppTaskbarBadge::Finalize();
}

} // namespace

namespace {

// The session the looks are drawn with.
TVarentaSession LookSession() {
  // Holds a firm with a NIP and a named connection, so every panel and the firm line carry text in
  // the pictures.
  TVarentaSession session;
  session.User = Administrator();
  session.Company = Firm(QStringLiteral("5260250274"), QString());
  session.ConnectionName = QStringLiteral("Domyślna");
  session.ConnectionInfo = QStringLiteral("SQLite: Varenta.db");
  return session;
}

// The ribbon is laid out again after the window is first shown, and events are processed once more
// before the grab; a failed save returns from this helper only, by the usual behavior of gtest
// fatal assertions.
void DrawMain(TfrmVarentaMain& AForm, const QSize& ASize, const QString& AFile) {
  AForm.resize(ASize);
  AForm.show();
  QCoreApplication::processEvents();
  AForm.Ribbon()->Relayout();
  QCoreApplication::processEvents();
  ASSERT_TRUE(AForm.grab().save(AFile));
}

// A database path far wider than the screen ends in an ellipsis; the window still goes down to 800 pixels.
TEST_F(TMainFormTest, ALongDatabasePathDoesNotWidenTheWindow) {
  TVarentaSession session = LookSession();
  // The path repeats a 15-character folder name 30 times, about 450 characters, which is far wider
  // than 800 pixels.
  session.ConnectionInfo = QStringLiteral("SQLite: /") + QStringLiteral("katalog-danych/").repeated(30) + QStringLiteral("Varenta.db");
  auto form = NewForm();
  form->Initialize(session);
  form->resize(800, 480);
  form->show();
  QCoreApplication::processEvents();
  // Neither the size hint nor the actual width may grow past the 800-pixel minimum.
  EXPECT_LE(form->minimumSizeHint().width(), 800);
  EXPECT_LE(form->width(), 800);
  const auto labels = form->findChildren<QLabel*>();
  const auto database = std::find_if(labels.begin(), labels.end(), [](const QLabel* ALabel) {
    return ALabel->text().startsWith(QStringLiteral("Baza danych: Domyślna - "));
  });
  ASSERT_NE(database, labels.end());
  // The label's text keeps the path's end, its tooltip matches its text, and its right edge stays
  // inside the window.
  EXPECT_TRUE((*database)->text().endsWith(QStringLiteral("/Varenta.db")));
  EXPECT_EQ((*database)->toolTip(), (*database)->text());
  EXPECT_LE((*database)->mapTo(form.get(), (*database)->rect().topRight()).x(), form->width());
  if (const QString folder = qEnvironmentVariable("VARENTA_MAIN_PNG"); !folder.isEmpty()) {
    ASSERT_TRUE(form->grab().save(folder + QStringLiteral("/main-long-path-800.png")));
  }
}

// Writes the main window to PNG files in light and dark mode when VARENTA_MAIN_PNG names a folder.
TEST_F(TMainFormTest, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_MAIN_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_MAIN_PNG not set";
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    auto form = NewForm();
    form->Initialize(LookSession());
    DrawMain(*form, QSize(1280, 760), folder + (dark ? QStringLiteral("/main-dark.png") : QStringLiteral("/main-light.png")));
    // A fresh window is built for each size with the WMS tab active, so each picture starts from
    // its own first layout.
    for (const QSize size : {QSize(1100, 700), QSize(800, 480)}) {
      auto wms = NewForm();
      wms->Initialize(LookSession());
      wms->Ribbon()->SetActiveTab(wms->WmsTab());
      DrawMain(*wms, size,
               folder + QStringLiteral("/main-wms-%1%2.png").arg(size.width()).arg(dark ? QStringLiteral("-dark") : QString()));
    }
  }
}

// The same with a notice at the main window's 1100 pixels and at its 800 x 480 minimum.
TEST_F(TMainFormTest, DrawnWithANoticeForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_MAIN_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_MAIN_PNG not set";
  // The counts are set before any window exists, so each window must pick them up during
  // Initialize; only "Odpowiedzi" gets an action here.
  TAppTaskbarBadge::Finalize();
  TAppTaskbarBadge::SetAction(QStringLiteral("Odpowiedzi"), [] {});
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 2, QStringLiteral("Nieprzeczytane wiadomości od QEL: 2."));
  TAppTaskbarBadge::SetCount(QStringLiteral("Odpowiedzi"), 1, QStringLiteral("Nowe odpowiedzi QEL na pytania: 1."));
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    auto form = NewForm();
    form->Initialize(LookSession());
    for (const QSize size : {QSize(1100, 840), QSize(800, 480)})
      DrawMain(*form, size, folder + QStringLiteral("/main-notice-%1-%2.png").arg(size.width()).arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
  }
  // The counts are cleared so that later tests start without notices.
  TAppTaskbarBadge::Finalize();
}

} // namespace
