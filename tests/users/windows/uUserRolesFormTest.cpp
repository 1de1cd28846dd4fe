/*
 * Tests the role list window TfrmUserRoles and the role editor TfrmUserRole against the fixture's
 * repository. List opens the list as a given user and installs a confirm callback. That callback
 * records every question and always answers yes, so a refusal can only come from the form's own
 * checks. SetEditor and SetPermissionEditor likewise replace the nested dialogs with lambdas that
 * stand in for the user. The cases cover administrator-only access and the summary texts. They
 * also cover refusing to delete a role someone holds, and finding an edited role again after its
 * name moves it. Finally they cover name validation and Enter handling in a new role, and a
 * read-only editor where every edit path stays closed.
 */
#include "users/windows/uUserRoleForm.h"
#include "users/windows/uUserRolesForm.h"

#include "uUserAdminTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class UserRolesForm : public TUserAdminTest {
protected:
  // The form has no parent and uses the fixture's repository. It is shown and settled before being
  // returned, so the grid and buttons already reflect the loaded rows.
  std::unique_ptr<TfrmUserRoles> List(const TUser& AUser) {
    auto Form = std::make_unique<TfrmUserRoles>(nullptr, Repo.get(), AUser);
    Form->SetConfirm([this](const QString& AQuestion) {
      Questions << AQuestion;
      return true;
    });
    Form->show();
    Settle();
    return Form;
  }
  // Every question asked through the confirm callback, in the order asked.
  QStringList Questions;
};

TEST_F(UserRolesForm, NoRolesInvitesToAddOne) {
  // An administrator with no roles sees the invitation. Add is enabled, while edit and delete are
  // not because there is nothing to select.
  auto Form = List(Admin);
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Brak ról - dodaj rolę (np. Księgowa, Kierownik projektu) i przypisz ją "
                                                "użytkownikom w oknie użytkownika (zakładka „Role”)."));
  EXPECT_TRUE(Form->AddButton()->isEnabled());
  EXPECT_FALSE(Form->EditButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteButton()->isEnabled());
  // For Jan, a non-administrator, the summary says roles are admin-only. AddRole returns false
  // even when called directly, not just through the disabled button.
  auto Other = List(Jan);
  EXPECT_EQ(Other->SummaryText(), QStringLiteral("Role są dostępne tylko dla administratora."));
  EXPECT_FALSE(Other->AddButton()->isEnabled());
  EXPECT_FALSE(Other->AddRole());
}

TEST_F(UserRolesForm, ListShowsRolesAndRefusesDeletingAHeldOne) {
  // Held is inactive and has rights in two functions, while Free is active and has none. Jan is
  // then given Held through CompanyRoles and saved, so Held has a holder.
  const TUserRole Held = AddRole(QStringLiteral("Kierownik"), false, {{QStringLiteral("TOWARY"), {upView}},
                                                                     {QStringLiteral("WYSYLKA"), {upView}}});
  const TUserRole Free = AddRole(QStringLiteral("Archiwista"), true, {});
  TUser U = Stored(Jan.Id);
  U.CompanyRoles = {{1, Held.Id}};
  Repo->Save(U);
  auto Form = List(Admin);
  // Row 1 is expected to be Kierownik, after Archiwista.
  ASSERT_EQ(Form->Roles().size(), 2);
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Ról: 2. Uprawnienia z ról sumują się z uprawnieniami nadanymi "
                                                "użytkownikowi; nieaktywna rola nie daje uprawnień."));
  EXPECT_EQ(Cell(Form->View(), 1, TfrmUserRoles::colName), QStringLiteral("Kierownik"));
  EXPECT_FALSE(GridValue(Form->View(), 1, TfrmUserRoles::colActive).toBool());
  // The functions column counts the functions the role has rights in: 2 here, TOWARY and WYSYLKA.
  EXPECT_EQ(GridValue(Form->View(), 1, TfrmUserRoles::colFunctions).toInt(), 2);
  // Holders are listed as display name followed by login in parentheses.
  EXPECT_EQ(Cell(Form->View(), 1, TfrmUserRoles::colUsers), QStringLiteral("Jan Testowy (jan)"));
  ASSERT_TRUE(Form->SelectRole(Held.Id));
  // The question is asked and answered yes before the refusal, so the holder check comes after the
  // confirm. The refusal sets an error status and both roles stay in the list.
  EXPECT_FALSE(Form->DeleteRole());
  EXPECT_EQ(Questions.value(0), QStringLiteral("Usunąć rolę Kierownik wraz z jej uprawnieniami?"));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Rolę \"Kierownik\" mają użytkownicy: Jan Testowy (jan). Odbierz ją "
                                               "użytkownikom albo oznacz rolę jako nieaktywną."));
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->Roles().size(), 2);
  ASSERT_TRUE(Form->SelectRole(Free.Id));
  // Free has no holder, so the delete goes through and the list drops to one role.
  EXPECT_TRUE(Form->DeleteRole());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Usunięto rolę Archiwista."));
  EXPECT_EQ(Form->Roles().size(), 1);
}

TEST_F(UserRolesForm, EditedRoleIsFocusedUnderItsNewName) {
  // There are three roles, and renaming Beta to Zeta moves it from the middle to the end. The form
  // must find the role again by id, not by its old row.
  AddRole(QStringLiteral("Alfa"), true, {});
  const TUserRole Beta = AddRole(QStringLiteral("Beta"), true, {});
  AddRole(QStringLiteral("Gamma"), true, {});
  auto Form = List(Admin);
  // The stub renames the role and saves it itself, then returns true as a saving editor would.
  Form->SetEditor([this](TUserRole& ARole) {
    ARole.Name = QStringLiteral("Zeta");
    Repo->SaveRole(ARole);
    return true;
  });
  ASSERT_TRUE(Form->SelectRole(Beta.Id));
  EXPECT_TRUE(Form->EditRole());
  ASSERT_GE(Form->SelectedIndex(), 0);
  EXPECT_EQ(Form->Roles()[Form->SelectedIndex()].Name, QStringLiteral("Zeta"));
  EXPECT_EQ(Form->Roles().last().Name, QStringLiteral("Zeta"));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano rolę Zeta."));
  // An editor that returns false makes EditRole return false and leaves the last status untouched.
  Form->SetEditor([](TUserRole&) { return false; });
  EXPECT_FALSE(Form->EditRole());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano rolę Zeta.")) << "a cancelled editor changes nothing";
}

TEST_F(UserRolesForm, NewRoleInTheEditor) {
  // A default TUserRole opened with true, which is editable (the read-only test passes false). It
  // must show as a new, active role with a hint on where users are assigned.
  TfrmUserRole Form(nullptr, Repo.get(), TUserRole(), true);
  Form.show();
  Settle();
  EXPECT_EQ(Form.TitleText()->text(), QStringLiteral("Nowa rola"));
  EXPECT_TRUE(Form.ActiveCheck()->isChecked());
  EXPECT_EQ(Form.UsersText(), QStringLiteral("Rolę przypiszesz użytkownikom w oknie użytkownika (zakładka „Role”)."));
  // A name of spaces only is rejected, so the name is trimmed before the check. Focus is moved to
  // the description first to prove the failed save puts it back on the name.
  Form.NameEdit()->setText(QStringLiteral("   "));
  Form.DescriptionEdit()->setFocus();
  EXPECT_FALSE(Form.Save());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Podaj nazwę roli."));
  EXPECT_TRUE(Form.StatusIsError());
  EXPECT_EQ(Form.focusWidget(), Form.NameEdit());
  QStringList Names;
  // The stub records the name it is given and sets the rights to {print}.
  Form.SetPermissionEditor([&](const TAppFunction&, TUserPermissions& APermissions, const QString& AName) {
    Names << AName;
    APermissions = {upPrint};
    return true;
  });
  // The stub must receive "Księgowa" without the spaces, so the name is trimmed before it is
  // passed on.
  Form.NameEdit()->setText(QStringLiteral(" Księgowa "));
  Form.PermissionGrid()->FocusFunction(QStringLiteral("WYSYLKA"));
  // Return on the grid opens the permission editor for the focused function rather than triggering
  // the default save.
  QTest::keyClick(Form.View(), Qt::Key_Return);
  EXPECT_EQ(Names, QStringList{QStringLiteral("Księgowa")});
  EXPECT_FALSE(Form.WasSaved()) << "Enter in the grid opens the dialog, not the save";
  Form.PermissionGrid()->FocusFunction(QStringLiteral("PUSTA"));
  // GrantViewOnly turns WYSYLKA's {print} into {view}. It also gives view to TOWARY, which was
  // never touched. PUSTA offers no view, so it stays empty.
  Form.GrantViewOnly();
  EXPECT_TRUE(Form.GridPermissions(QStringLiteral("PUSTA")).IsEmpty()) << "a function without view stays without rights";
  EXPECT_EQ(Form.GridPermissions(QStringLiteral("WYSYLKA")), TUserPermissions{upView});
  // After the save, the title uses the trimmed name, and the stored role carries view for both
  // functions.
  ASSERT_TRUE(Form.Save());
  EXPECT_TRUE(Form.WasSaved());
  EXPECT_EQ(Form.TitleText()->text(), QStringLiteral("Rola Księgowa"));
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Zapisano rolę."));
  TUserRole Stored;
  ASSERT_TRUE(Repo->FindRole(Form.Role().Id, Stored));
  EXPECT_EQ(PermissionsOf(Stored.Permissions, QStringLiteral("WYSYLKA")), TUserPermissions{upView});
  EXPECT_EQ(PermissionsOf(Stored.Permissions, QStringLiteral("TOWARY")), TUserPermissions{upView});
}

TEST_F(UserRolesForm, ReadOnlyEditorIsInert) {
  // A role with {view, edit} on TOWARY is opened with false, which is read-only.
  TUserRole Role = AddRole(QStringLiteral("Kierownik"), true, {{QStringLiteral("TOWARY"), {upView, upEdit}}});
  TfrmUserRole Form(nullptr, Repo.get(), Role, false);
  Form.show();
  Settle();
  int Opened = 0;
  // The stub counts each time it is called. Opened must stay 0 through EditPermission, the
  // double-click and GrantAll.
  Form.SetPermissionEditor([&](const TAppFunction&, TUserPermissions&, const QString&) { return ++Opened > 0; });
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Tylko podgląd - role zmienia administrator."));
  EXPECT_FALSE(Form.StatusIsError());
  // Every edit control must be disabled. objectName is printed so a failure names the control.
  for (QWidget* Control : std::initializer_list<QWidget*>{Form.NameEdit(), Form.ActiveCheck(), Form.SaveButton(),
                                                         Form.PermissionGrid()->EditButton(),
                                                         Form.PermissionGrid()->AllButton()})
    EXPECT_FALSE(Control->isEnabled()) << Control->objectName().toStdString();
  EXPECT_FALSE(Form.EditPermission(QStringLiteral("TOWARY")));
  // A double-click on row 0, column 2 must not open the permission editor either.
  const QRect Cell = Form.View()->visualRect(Form.View()->model()->index(0, 2));
  QTest::mouseDClick(Form.View()->viewport(), Qt::LeftButton, {}, Cell.center());
  Form.GrantAll();
  EXPECT_EQ(Opened, 0);
  EXPECT_EQ(Form.GridPermissions(QStringLiteral("TOWARY")), (TUserPermissions{upView, upEdit}));
  EXPECT_FALSE(Form.Save());
  // A role that no user holds gets this users text.
  EXPECT_EQ(Form.UsersText(), QStringLiteral("Rola nie jest przypisana żadnemu użytkownikowi."));
}

TEST_F(UserRolesForm, DrawnForALook) {
  const TUserRole Role = AddRole(QStringLiteral("Kierownik"), true, {{QStringLiteral("TOWARY"), {upView, upEdit}}});
  AddRole(QStringLiteral("Stara"), false, {});
  TUser U = Stored(Jan.Id);
  U.RoleIds = {Role.Id};
  Repo->Save(U);
  auto Form = List(Admin);
  Look(*Form, QStringLiteral("roles"));
  // The editor is opened editable only so it can be drawn.
  TfrmUserRole Editor(nullptr, Repo.get(), Role, true);
  Look(Editor, QStringLiteral("role"));
}

} // namespace
