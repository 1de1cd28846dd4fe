/*
 * Tests the user administration form: who may see the list, what the grid columns show, and how
 * deleting, editing and roles behave. It also covers the sessions button and the Create factory.
 * The fixture builds each form with a confirmation callback that records every question and
 * answers with Answer, initializes the form with the repository and the acting user, and shows it.
 * Editors for users, roles and sessions are injected as callbacks, so the tests drive the form
 * without opening dialogs.
 */
#include "users/windows/uUsersForm.h"

#include "ui/uAppGridSearch.h"
#include "users/uUserSessionLock.h"
#include "uTwoFactorTestSupport.h"
#include "uUserAdminTestSupport.h"

#include <QPushButton>

namespace {

class UsersForm : public TUserAdminTest {
protected:
  std::unique_ptr<TfrmUsers> Window(const TUser& AUser) {
    auto Form = std::make_unique<TfrmUsers>();
    // The callback captures the fixture, so a test can change Answer between calls and read every
    // prompt afterwards from Questions.
    Form->SetConfirm([this](const QString& AQuestion) {
      Questions << AQuestion;
      return Answer;
    });
    Form->Initialize(Repo.get(), AUser);
    Form->show();
    Settle();
    return Form;
  }
  // Gives the user's index in the form's record list. The tests use it as the grid row, which
  // holds only while no search filters the view.
  static int RowOf(const TfrmUsers& AForm, int32_t AId) { return IndexOfUser(AForm.Users(), AId); }

  QStringList Questions;
  bool Answer = true;
};

TEST_F(UsersForm, OnlyAnActiveAdministratorGetsTheList) {
  // Jan is no administrator: the list stays empty, an error status explains why, and all four
  // buttons and AddUser are refused.
  auto Form = Window(Jan);
  EXPECT_TRUE(Form->Users().isEmpty());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zarządzanie użytkownikami jest dostępne tylko dla administratora."));
  EXPECT_TRUE(Form->StatusIsError());
  for (QPushButton* Button : {Form->AddButton(), Form->EditButton(), Form->DeleteButton(), Form->RolesButton()})
    EXPECT_FALSE(Button->isEnabled()) << Button->objectName().toStdString();
  EXPECT_FALSE(Form->AddUser());
  // The administrator flag alone is not enough; an inactive administrator also gets an empty list.
  TUser Inactive = Admin;
  Inactive.IsActive = false;
  EXPECT_TRUE(Window(Inactive)->Users().isEmpty());
}

TEST_F(UsersForm, ColumnsShowRightsFirmsAndTwoStep) {
  // The false flag makes this role inactive, which the roles column marks after its name.
  const TUserRole Old = AddRole(QStringLiteral("Stara"), false, {});
  const TUserRole Role = AddRole(QStringLiteral("Magazynier"), true, {});
  TUser U = Stored(Jan.Id);
  U.RoleIds = {Role.Id, Old.Id};
  // Jan is limited to company 2, so his companies column shows only Beta, while a user with no
  // companies shows the all-firms text.
  U.CompanyIds = {2};
  Repo->Save(U);
  TUser Ewa = AddUser(QStringLiteral("ewa"), QStringLiteral("x"));
  TUser Ola = AddUser(QStringLiteral("ola"), QStringLiteral("x"));
  TUserTwoFactor Store(&Db.Connection);
  // Jan has two-step switched on and required, Ewa only switched on, Ola only required, and the
  // administrator neither; each combination gives its own text in the two-step column.
  SwitchOnTwoFactor(Store, Jan.Id);
  Store.SetRequired(Jan.Id, true);
  SwitchOnTwoFactor(Store, Ewa.Id);
  Store.SetRequired(Ola.Id, true);
  TUser LoggedIn;
  // Logging Jan in records a last login, so his column differs from Ewa's never-logged-in text.
  ASSERT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("haslo"), LoggedIn), lrSuccess);
  auto Form = Window(Admin);
  // The companies column stays hidden until SetCompanies supplies a list.
  EXPECT_FALSE(Form->View()->ColumnAtPosition(TfrmUsers::colCompanies)->Visible()) << "no firms given";
  Form->SetCompanies({{1, QStringLiteral("Alfa"), QString()}, {2, QStringLiteral("Beta"), QString()}});
  EXPECT_TRUE(Form->View()->ColumnAtPosition(TfrmUsers::colCompanies)->Visible());
  EXPECT_TRUE(Form->View()->ColumnAtPosition(TfrmUsers::colTwoFactor)->Visible());
  const int J = RowOf(*Form, Jan.Id), A = RowOf(*Form, Admin.Id), E = RowOf(*Form, Ewa.Id), O = RowOf(*Form, Ola.Id);
  EXPECT_EQ(Cell(Form->View(), J, TfrmUsers::colRoles), QStringLiteral("Magazynier, Stara (nieaktywna)"));
  EXPECT_EQ(Cell(Form->View(), J, TfrmUsers::colCompanies), QStringLiteral("Beta"));
  EXPECT_EQ(Cell(Form->View(), E, TfrmUsers::colCompanies), QStringLiteral("wszystkie"));
  EXPECT_EQ(Cell(Form->View(), A, TfrmUsers::colCompanies), QStringLiteral("wszystkie (administrator)"));
  EXPECT_EQ(Cell(Form->View(), E, TfrmUsers::colLastLogin), QStringLiteral("nigdy"));
  EXPECT_NE(Cell(Form->View(), J, TfrmUsers::colLastLogin), QStringLiteral("nigdy"));
  EXPECT_EQ(Cell(Form->View(), J, TfrmUsers::colTwoFactor), QStringLiteral("włączone (wymagane)"));
  EXPECT_EQ(Cell(Form->View(), E, TfrmUsers::colTwoFactor), QStringLiteral("włączone"));
  EXPECT_EQ(Cell(Form->View(), O, TfrmUsers::colTwoFactor), QStringLiteral("wymagane - do włączenia"));
  EXPECT_EQ(Cell(Form->View(), A, TfrmUsers::colTwoFactor), QStringLiteral("wyłączone"));
  EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("Zalogowany: Adam Administrator (admin)"));
  // After one two-step table is renamed and the users are reloaded, the form hides the two-step
  // column.
  Db.Connection.ExecSQL(QStringLiteral("ALTER TABLE uzytkownik_totp_kod RENAME TO uzytkownik_totp_kod_x"));
  Form->LoadUsers(0);
  EXPECT_FALSE(Form->View()->ColumnAtPosition(TfrmUsers::colTwoFactor)->Visible()) << "without the two-step tables";
}

TEST_F(UsersForm, DeletingUsers) {
  auto Form = Window(Admin);
  EXPECT_TRUE(Form->AddButton()->isEnabled());
  EXPECT_TRUE(Form->RolesButton()->isEnabled());
  // Selecting one's own account disables Delete, and DeleteUser still refuses with its own status.
  ASSERT_TRUE(Form->SelectUser(Admin.Id));
  EXPECT_TRUE(Form->EditButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteUser());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Nie możesz usunąć własnego konta."));
  ASSERT_TRUE(Form->SelectUser(Jan.Id));
  EXPECT_TRUE(Form->DeleteButton()->isEnabled());
  // A "no" answer still records the question but deletes nothing, so both users remain.
  Answer = false;
  EXPECT_FALSE(Form->DeleteUser());
  EXPECT_EQ(Questions.value(0), QStringLiteral("Usunąć użytkownika Jan Testowy (jan) wraz z jego uprawnieniami?"));
  EXPECT_EQ(Repo->UserCount(), 2);
  Answer = true;
  EXPECT_TRUE(Form->DeleteUser());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Usunięto użytkownika jan."));
  EXPECT_EQ(Form->Users().size(), 1);
  // Another administrator switched off meanwhile tries to delete the only active one.
  TUser Second = AddAdmin(QStringLiteral("zastepca"));
  auto Deputy = Window(Second);
  // The deputy's form was opened while the deputy was active. Deactivating the deputy afterwards
  // leaves Admin as the only active administrator, so the delete is refused.
  Second.IsActive = false;
  Repo->Save(Second);
  ASSERT_TRUE(Deputy->SelectUser(Admin.Id));
  EXPECT_FALSE(Deputy->DeleteUser());
  EXPECT_EQ(Deputy->StatusText(), QStringLiteral("Nie można usunąć jedynego aktywnego administratora."));
  EXPECT_TRUE(Deputy->StatusIsError());
}

TEST_F(UsersForm, EditorAndRolesKeepTheFocus) {
  const TUserRole Role = AddRole(QStringLiteral("Alfa"), true, {});
  auto Form = Window(Admin);
  int Edits = 0;
  // The editor refuses existing users (an id other than 0) and saves new ones as "nowy", so
  // EditUser fails and AddUser succeeds.
  Form->SetEditor([&](TUser& AUser) {
    ++Edits;
    if (AUser.Id != 0) return false;
    AUser.Login = QStringLiteral("nowy");
    AUser.SetPassword(QString());
    Repo->Save(AUser);
    return true;
  });
  ASSERT_TRUE(Form->SelectUser(Jan.Id));
  EXPECT_FALSE(Form->EditUser());
  EXPECT_TRUE(Form->StatusText().isEmpty()) << "a cancelled editor leaves the status";
  EXPECT_EQ(Form->Users().size(), 2);
  EXPECT_TRUE(Form->AddUser());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Dodano użytkownika nowy."));
  // After AddUser, the new record is the selected one.
  EXPECT_EQ(Form->Users()[IndexOfUser(Form->Users(), Form->SelectedUserId())].Login, QStringLiteral("nowy"));
  ASSERT_TRUE(Form->SelectUser(Jan.Id));
  // The roles editor renames the role. After the button is clicked, the form has reloaded the
  // roles yet keeps Jan selected.
  Form->SetRolesEditor([&] {
    TUserRole R = Role;
    R.Name = QStringLiteral("Omega");
    Repo->SaveRole(R);
  });
  Form->RolesButton()->click();
  EXPECT_EQ(Form->SelectedUserId(), Jan.Id);
  EXPECT_EQ(Form->Roles().value(0).Name, QStringLiteral("Omega"));
  // One call came from EditUser and one from AddUser.
  EXPECT_EQ(Edits, 2);
}

TEST_F(UsersForm, SessionsButtonFollowsTheEditor) {
  auto Form = Window(Admin);
  // Without a sessions editor the button is hidden. Setting one shows and enables it, and clearing
  // it with an empty function hides it again, leaving the tooltip in place.
  EXPECT_FALSE(Form->SessionsButton()->isVisible());
  int Opened = 0;
  Form->SetSessionsEditor([&] { ++Opened; });
  Settle();
  EXPECT_TRUE(Form->SessionsButton()->isVisible());
  EXPECT_TRUE(Form->SessionsButton()->isEnabled());
  Form->SessionsButton()->click();
  EXPECT_EQ(Opened, 1);
  Form->SetSessionsEditor({});
  Settle();
  EXPECT_FALSE(Form->SessionsButton()->isVisible());
  EXPECT_EQ(Form->SessionsButton()->toolTip(),
            QStringLiteral("Kto pracuje w programie, na którym komputerze - z możliwością wylogowania"));
}

TEST_F(UsersForm, CreateAsTheMainWindowOpensIt) {
  Db.Migrate(UserSessionModuleName);
  TUserSessionLock Lock(&Db.Connection, QStringLiteral("QEL_VARENTA"), QStringLiteral("PC"));
  // Passing a session lock makes Create attach a sessions editor, and passing a company list shows
  // the companies column; the plain form below has neither.
  std::unique_ptr<TfrmUsers> Form(
      TfrmUsers::Create(Repo.get(), Admin, {{1, QStringLiteral("Alfa"), QStringLiteral("NIP 1")}}, &Lock));
  EXPECT_TRUE(static_cast<bool>(Form->SessionsEditor()));
  EXPECT_TRUE(Form->View()->ColumnAtPosition(TfrmUsers::colCompanies)->Visible());
  EXPECT_EQ(Form->Users().size(), 2);
  std::unique_ptr<TfrmUsers> Plain(TfrmUsers::Create(Repo.get(), Admin, {}, nullptr));
  EXPECT_FALSE(static_cast<bool>(Plain->SessionsEditor()));
  EXPECT_FALSE(Plain->View()->ColumnAtPosition(TfrmUsers::colCompanies)->Visible());
  Plain->Search()->SetText(QStringLiteral("jan"));
  EXPECT_EQ(GridRowCount(Plain->View()), 2) << "the search filters the view, not the records";
}

TEST_F(UsersForm, DrawnForALook) {
  const TUserRole Role = AddRole(QStringLiteral("Magazynier"), true, {});
  TUser U = Stored(Jan.Id);
  U.RoleIds = {Role.Id};
  Repo->Save(U);
  // One role, one company and a sessions editor are set up so that the rendered form shows its
  // optional parts.
  std::unique_ptr<TfrmUsers> Form(TfrmUsers::Create(Repo.get(), Admin, {{1, QStringLiteral("Alfa"), QString()}}, nullptr));
  Form->SetSessionsEditor([] {});
  Look(*Form, QStringLiteral("users"));
}

} // namespace
