/*
 * Tests the user editor window: new users, password fields, validation faults, own-account limits,
 * the permission grid, firms with their roles, and two-step settings. The fixture builds the
 * editor the way the users window does. It adds two firms, sets the administrator as the current
 * user, and supplies a two-factor confirmation callback that records each question and answers
 * yes. Tests type into the editor's fields, call Validate or Save, and then read the stored user
 * back through Stored or the database. They also check the status text, its colour, the current
 * tab and the focused widget.
 */
#include "users/windows/uUserForm.h"

#include "ui/uAppCheckList.h"
#include "users/uPasswordHash.h"
#include "uTwoFactorTestSupport.h"
#include "uUserAdminTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {

class UserForm : public TUserAdminTest {
protected:
  void SetUp() override {
    TUserAdminTest::SetUp();
    // Firms 1 and 2 are the only firms the editor shows; the hidden-firm test uses an id outside
    // this list.
    Companies = {{1, QStringLiteral("Alfa"), QStringLiteral("NIP 525-000-00-01")},
                 {2, QStringLiteral("Beta"), QStringLiteral("beta@example.pl")}};
  }
  // The editor as the users window opens it: the repository, the administrator, the firms.
  std::unique_ptr<TfrmUser> Editor(const TUser& AUser) {
    auto Form = std::make_unique<TfrmUser>();
    Form->SetRepository(Repo.get());
    Form->SetCurrentUserId(Admin.Id);
    Form->SetCompanies(Companies);
    // Each question is kept in Questions and answered yes, so disabling two-step goes ahead
    // without a window.
    Form->SetTwoFactorConfirm([this](const QString& AQuestion) {
      Questions << AQuestion;
      return true;
    });
    Form->LoadUser(AUser);
    Form->show();
    // Settle runs two rounds of event processing, so layout and focus are done before a test reads
    // them.
    Settle();
    return Form;
  }
  static TUser NewUser() {
    TUser U;
    // Clear gives a blank user; MustChangePassword is set as for a new account.
    U.Clear();
    U.MustChangePassword = true;
    return U;
  }
  static QString CurrentTab(const TfrmUser& AForm) {
    // The text of the selected tab in the editor's inner tab bar.
    return AForm.Tabs()->Tabs()->tabText(AForm.Tabs()->Tabs()->currentIndex());
  }
  // Counts every occurrence in the whole log, so a test can tell a line written once from one
  // written twice.
  int LogCount(const QString& AText) const { return static_cast<int>(LogText().count(AText)); }

  TUserCompanyInfos Companies;
  QStringList Questions;
};

TEST_F(UserForm, NewUserStartsEmptyWithEveryFirm) {
  auto Form = Editor(NewUser());
  EXPECT_EQ(Form->TitleText()->text(), QStringLiteral("(nowy użytkownik)"));
  EXPECT_EQ(Form->PasswordHint()->text(), QStringLiteral("Hasło nowego użytkownika (może być puste). Program zapisuje "
                                                         "tylko jego skrót (PBKDF2 z solą)."));
  EXPECT_TRUE(Form->TwoFactorAvailable());
  EXPECT_TRUE(Form->TwoFactorTab()->LayoutVisible());
  EXPECT_EQ(Form->TwoFactorStateLabel()->text(), QStringLiteral("Stan: Wyłączone."));
  EXPECT_FALSE(Form->RequireTwoFactorCheck()->isChecked());
  EXPECT_FALSE(Form->DisableTwoFactorButton()->isEnabled());
  EXPECT_TRUE(Form->CompaniesTab()->LayoutVisible());
  // Access to every firm is ticked by default, which leaves the single-firm access button
  // disabled.
  EXPECT_TRUE(Form->AllCompaniesCheck()->isChecked());
  EXPECT_FALSE(Form->CompanyAccessButton()->isEnabled());
  EXPECT_EQ(Form->LastLoginLabel()->text(), QStringLiteral("Ostatnie logowanie: nigdy"));
  Form->LoginEdit()->setText(QStringLiteral("  ewa "));
  Form->FullNameEdit()->setText(QStringLiteral("Ewa  Nowak"));
  Form->ActiveCheck()->setChecked(false);
  EXPECT_EQ(Form->TitleText()->text(), QStringLiteral("ewa"));
  // The title is the trimmed login; the subtitle collapses the double space in the name and adds
  // the inactive note.
  EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("Ewa Nowak · konto nieaktywne"));
}

TEST_F(UserForm, EmptyPasswordFields) {
  // A new user gets the hash of the empty password.
  auto Form = Editor(NewUser());
  Form->LoginEdit()->setText(QStringLiteral("ewa"));
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  const TUser Ewa = Stored(Form->EditedUser().Id);
  // The stored hash verifies against the empty password.
  EXPECT_TRUE(VerifyPassword(QString(), Ewa.PasswordHash));
  EXPECT_TRUE(Ewa.MustChangePassword);
  // A stored user keeps his hash; the pair is not checked.
  auto Again = Editor(Stored(Jan.Id));
  EXPECT_EQ(Again->PasswordHint()->text(), QStringLiteral("Pozostaw puste, aby nie zmieniać hasła."));
  Again->FullNameEdit()->setText(QStringLiteral("Jan Zmieniony"));
  ASSERT_TRUE(Again->Save()) << Again->StatusText().toStdString();
  // With both password fields left empty, the old hash is kept unchanged.
  EXPECT_EQ(Stored(Jan.Id).PasswordHash, Jan.PasswordHash);
  EXPECT_EQ(Stored(Jan.Id).FullName, QStringLiteral("Jan Zmieniony"));
}

TEST_F(UserForm, UnrecognisedStoredHashIsKeptUntilAPasswordIsTyped) {
  // A hash in the pbkdf2 form that the editor does not accept as a usable password hash.
  const QString Foreign = QStringLiteral("pbkdf2-sha256$20000000$c29sc29sc29sc29s$") + QString(43, u'A') + QLatin1Char('=');
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik SET skrot_hasla = '%1' WHERE id = %2").arg(Foreign).arg(Jan.Id));
  auto Form = Editor(Stored(Jan.Id));
  EXPECT_EQ(Form->User().PasswordHash, Foreign);
  // Saving is refused with an error asking for a password, the focus moves to the password field,
  // and the table keeps the old hash.
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Ustaw hasło użytkownika."));
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->focusWidget(), Form->PasswordEdit());
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT skrot_hasla FROM uzytkownik WHERE id = %1").arg(Jan.Id)), Foreign);
  Form->PasswordEdit()->setText(QStringLiteral("nowe"));
  Form->PasswordConfirmEdit()->setText(QStringLiteral("nowe"));
  // Once a password is typed twice, Save replaces the hash.
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  EXPECT_TRUE(VerifyPassword(QStringLiteral("nowe"), Stored(Jan.Id).PasswordHash));
}

TEST_F(UserForm, FaultsSwitchTabAndFocusTheField) {
  struct TCase {
    const char* Login;
    const char* Password;
    const char* Repeated;
    bool NoFirm;
    const char* Message;
    const char* Tab;
    const char* Focus;
  };
  // Each case gives the field values, the expected error, the tab that should be selected and the
  // widget that should get focus.
  const TCase Cases[] = {
      {"ewa", "", "x", false, "Powtórzone hasło różni się od hasła.", "Dane użytkownika", "edPasswordConfirm"},
      {"JAN", "", "", false, "Login \"JAN\" ma już inny użytkownik.", "Dane użytkownika", "edLogin"},
      {"", "", "", false, "Podaj login użytkownika.", "Dane użytkownika", "edLogin"},
      {"ewa", "", "", true,
       "Zaznacz firmy, do których użytkownik ma dostęp, albo „Dostęp do wszystkich firm” (zakładka „Firmy”).", "Firmy",
       "tvCompanies"},
  };
  for (const TCase& C : Cases) {
    auto Form = Editor(NewUser());
    // Starts on tab 1, so a fault on the user-data tab has to switch back to it.
    Form->Tabs()->SetTabIndex(1);
    Form->LoginEdit()->setText(QString::fromUtf8(C.Login));
    Form->PasswordEdit()->setText(QString::fromUtf8(C.Password));
    Form->PasswordConfirmEdit()->setText(QString::fromUtf8(C.Repeated));
    // The click unticks access to every firm, leaving no firm chosen.
    if (C.NoFirm) Form->AllCompaniesCheck()->click();
    EXPECT_FALSE(Form->Save()) << C.Message;
    EXPECT_EQ(Form->StatusText(), QString::fromUtf8(C.Message));
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_EQ(TextColour(Form->StatusLabel()), TAppTheme::ErrorColor());
    EXPECT_EQ(CurrentTab(*Form), QString::fromUtf8(C.Tab)) << C.Message;
    ASSERT_TRUE(Form->focusWidget()) << C.Message;
    EXPECT_EQ(Form->focusWidget()->objectName(), QString::fromUtf8(C.Focus)) << C.Message;
  }
  // Only Jan and the administrator exist, so no faulty case stored anything.
  EXPECT_EQ(Repo->UserCount(), 2) << "nothing stored";
  // The own login in another case is the user's own.
  auto Own = Editor(Stored(Jan.Id));
  Own->LoginEdit()->setText(QStringLiteral("JAN"));
  // The login differs from Jan's only in case and belongs to Jan himself, so the save goes
  // through.
  EXPECT_TRUE(Own->Save()) << Own->StatusText().toStdString();
}

TEST_F(UserForm, TypedPasswordIsHashedOnce) {
  auto Form = Editor(NewUser());
  Form->LoginEdit()->setText(QStringLiteral("ewa"));
  Form->PasswordEdit()->setText(QStringLiteral("sekret"));
  Form->PasswordConfirmEdit()->setText(QStringLiteral("sekret"));
  // User() hashes the typed password at once; Validate and Save must reuse this hash rather than
  // salt it again.
  const QString First = Form->User().PasswordHash;
  ASSERT_TRUE(Form->Validate());
  EXPECT_EQ(Form->User().PasswordHash, First) << "one salt for one typed password";
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(Stored(Form->EditedUser().Id).PasswordHash, First);
  // After the save the password fields are empty, yet User() still reports the stored hash.
  EXPECT_EQ(Form->User().PasswordHash, First) << "the stored hash after the fields were emptied";
  EXPECT_TRUE(Form->PasswordEdit()->text().isEmpty());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano użytkownika."));
  EXPECT_EQ(TextColour(Form->StatusLabel()), TAppTheme::SuccessColor());
  Form->PasswordEdit()->setText(QStringLiteral("inne"));
  EXPECT_NE(Form->User().PasswordHash, First) << "another text, another hash";
}

TEST_F(UserForm, OwnAccountCannotBeSwitchedOff) {
  auto Own = Editor(Stored(Admin.Id));
  // The administrator cannot untick his own active or admin flag; both boxes are disabled and
  // carry the same tooltip.
  for (QCheckBox* Check : {Own->ActiveCheck(), Own->AdminCheck()}) {
    EXPECT_FALSE(Check->isEnabled());
    EXPECT_EQ(Check->toolTip(),
              QStringLiteral("Nie możesz wyłączyć własnego konta ani odebrać sobie uprawnień administratora."));
  }
  EXPECT_EQ(Own->SubtitleText()->text(), QStringLiteral("Adam Administrator · administrator"));
  EXPECT_FALSE(Own->PermissionGrid()->AllButton()->isEnabled()) << "an administrator has every right";
  // For an administrator the grid shows every permission the function offers, including sending.
  EXPECT_EQ(Own->GridPermissions(QStringLiteral("WYSYLKA")), StandardPermissions | TUserPermissions{upSend});
  auto Other = Editor(Stored(Jan.Id));
  EXPECT_TRUE(Other->ActiveCheck()->isEnabled());
  EXPECT_TRUE(Other->AdminCheck()->toolTip().isEmpty());
}

TEST_F(UserForm, UserWithoutRightsIsSavedWithANotice) {
  auto Form = Editor(NewUser());
  Form->LoginEdit()->setText(QStringLiteral("ewa"));
  // A user with no rights still validates, with a notice that is not an error.
  EXPECT_TRUE(Form->Validate());
  EXPECT_EQ(Form->StatusText(),
            QStringLiteral("Użytkownik nie ma żadnych uprawnień - po zalogowaniu nie zobaczy funkcji programu."));
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_TRUE(Form->Save());
  EXPECT_NE(Form->EditedUser().Id, 0);
  Form->PermissionGrid()->GrantViewOnly();
  // Granting view rights removes the notice.
  EXPECT_TRUE(Form->Validate());
  EXPECT_TRUE(Form->StatusText().isEmpty());
}

TEST_F(UserForm, PermissionsGridEditsOwnRights) {
  // An active role that gives view and send on WYSYLKA, and an inactive role on TOWARY.
  const TUserRole Role = AddRole(QStringLiteral("Magazynier"), true, {{QStringLiteral("WYSYLKA"), {upView, upSend}}});
  const TUserRole Off = AddRole(QStringLiteral("Stara"), false, {{QStringLiteral("TOWARY"), StandardPermissions}});
  auto Form = Editor(Stored(Jan.Id));
  QList<QString> Edited;
  // The editor callback records function code and user name, sets only upAdd and reports a change.
  Form->SetPermissionEditor([&](const TAppFunction& AFunction, TUserPermissions& APermissions, const QString& AName) {
    Edited << AFunction.Code + QLatin1Char('/') + AName;
    APermissions = {upAdd};
    return true;
  });
  TUserPermissionGrid* Grid = Form->PermissionGrid();
  EXPECT_TRUE(Grid->View()->ColumnAtPosition(Grid->PermissionColumn(upSend))->Visible());
  // The send column shows because a registered function offers it; the receive column stays
  // hidden.
  EXPECT_FALSE(Grid->View()->ColumnAtPosition(Grid->PermissionColumn(upReceive))->Visible());
  Grid->FocusFunction(QStringLiteral("TOWARY"));
  Grid->EditButton()->click();
  EXPECT_EQ(Edited, QList<QString>{QStringLiteral("TOWARY/jan")});
  EXPECT_EQ(Form->GridPermissions(QStringLiteral("TOWARY")), (TUserPermissions{upView, upAdd}));
  EXPECT_EQ(Form->FocusedFunctionCode(), QStringLiteral("TOWARY"));
  EXPECT_FALSE(Form->EditPermission(QStringLiteral("NIEZNANA")));
  Form->SetRoleAssigned(Off.Id, true);
  // Column 9 sums the role rights; the inactive role adds nothing to row 0 (TOWARY).
  EXPECT_TRUE(Cell(Grid->View(), 0, 9).isEmpty()) << "an inactive role gives nothing";
  Form->SetRoleAssigned(Role.Id, true);
  EXPECT_EQ(Cell(Grid->View(), 1, 9), QStringLiteral("podgląd, wysyłka"));
  // Ticking admin disables editing and shows the full standard set; unticking brings back the
  // user's own rights.
  Form->AdminCheck()->click();
  EXPECT_FALSE(Grid->EditButton()->isEnabled());
  EXPECT_EQ(Form->GridPermissions(QStringLiteral("TOWARY")), StandardPermissions);
  Form->AdminCheck()->click();
  EXPECT_EQ(Form->GridPermissions(QStringLiteral("TOWARY")), (TUserPermissions{upView, upAdd})) << "kept";
  ASSERT_TRUE(Form->Save());
  const TUser Saved = Stored(Jan.Id);
  EXPECT_EQ(PermissionsOf(Saved.Permissions, QStringLiteral("TOWARY")), (TUserPermissions{upView, upAdd}));
  // Both roles are stored, the inactive one included.
  EXPECT_TRUE(ContainsId(Saved.RoleIds, Role.Id) && ContainsId(Saved.RoleIds, Off.Id));
}

TEST_F(UserForm, RightsOfUnregisteredFunctionsAndHiddenFirmsAreStoredAgain) {
  TUser U = Stored(Jan.Id);
  U.Permissions = {{QStringLiteral("DAWNA"), {upView, upPrint}}};
  U.CompanyIds = {1, 7};
  const TUserRole Role = AddRole(QStringLiteral("Kierownik"), true, {});
  U.CompanyRoles = {{7, Role.Id}};
  Repo->Save(U);
  auto Form = Editor(Stored(Jan.Id));
  // One row for each of the three registered functions; DAWNA gets no row.
  EXPECT_EQ(GridRowCount(Form->PermissionGrid()->View()), 3);
  Form->PermissionGrid()->ClearPermissions();
  Form->PermissionGrid()->GrantAll();
  // Clearing and granting in the grid touch only the shown functions; the DAWNA rights and firm 7
  // with its role are stored again.
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  const TUser Saved = Stored(Jan.Id);
  EXPECT_EQ(PermissionsOf(Saved.Permissions, QStringLiteral("DAWNA")), (TUserPermissions{upView, upPrint}));
  EXPECT_EQ(PermissionsOf(Saved.Permissions, QStringLiteral("TOWARY")), StandardPermissions);
  // PUSTA offers no permissions, so granting all leaves it empty.
  EXPECT_TRUE(PermissionsOf(Saved.Permissions, QStringLiteral("PUSTA")).IsEmpty());
  EXPECT_EQ(Saved.CompanyIds, (TUserRoleIds{1, 7}));
  EXPECT_EQ(Saved.CompanyRoles, (TUserCompanyRoles{{7, Role.Id}}));
}

TEST_F(UserForm, FirmsAndTheirRoles) {
  const TUserRole Role = AddRole(QStringLiteral("Księgowa"), true, {});
  auto Form = Editor(Stored(Jan.Id));
  Form->FocusCompany(2);
  // While every firm is allowed, toggling one is refused with a hint that is not an error.
  EXPECT_FALSE(Form->ToggleFocusedCompany());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Odznacz „Dostęp do wszystkich firm”, aby wybrać firmy użytkownika."));
  EXPECT_FALSE(Form->StatusIsError());
  Form->AllCompaniesCheck()->click();
  EXPECT_FALSE(Form->HasCompanyAccess(2));
  // Beta has no access yet, so its role list is disabled.
  EXPECT_FALSE(Form->CompanyRolesView()->isEnabled()) << "roles of a firm without access cannot be ticked";
  // The access button acts on the focused firm row, so the view gets focus first.
  Form->CompaniesView()->setFocus();
  Form->CompanyAccessButton()->click();
  EXPECT_TRUE(Form->HasCompanyAccess(2));
  EXPECT_EQ(Form->CompanyRolesLabel()->text(), QStringLiteral("Role w firmie Beta (oprócz ról z zakładki „Role”):"));
  // Ticks the first role of Beta; the firm row then lists it in the fcRoles column.
  ASSERT_TRUE(TAppCheckList::Toggle(Form->CompanyRolesView(), 0));
  EXPECT_EQ(Form->CompanyRoles(), (TUserCompanyRoles{{2, Role.Id}}));
  EXPECT_EQ(Cell(Form->CompaniesView(), 1, TfrmUser::fcRoles), QStringLiteral("Księgowa"));
  EXPECT_EQ(Form->FocusedCompanyId(), 2);
  // Removing Beta's access succeeds, while its roles are kept and still saved.
  EXPECT_TRUE(Form->ToggleFocusedCompany()) << "access removed";
  Form->SetCompanyAccess(1, true);
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  const TUser Saved = Stored(Jan.Id);
  EXPECT_EQ(Saved.CompanyIds, TUserRoleIds{1});
  EXPECT_EQ(Saved.CompanyRoles, (TUserCompanyRoles{{2, Role.Id}})) << "the firm's roles stay";
}

TEST_F(UserForm, DisablingTwoStepTakesEffectAtOnce) {
  TUserTwoFactor Store(&Db.Connection);
  SwitchOnTwoFactor(Store, Jan.Id);
  Store.SetRequired(Jan.Id, true);
  // Any modal window is cancelled; the two-factor question itself goes through the fixture's
  // callback and gets a yes.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  auto Form = Editor(Stored(Jan.Id));
  EXPECT_TRUE(Form->TwoFactorState().Enabled);
  EXPECT_TRUE(Form->RequireTwoFactorCheck()->isChecked());
  EXPECT_TRUE(Form->DisableTwoFactorButton()->isEnabled());
  // The disable button asks once, switches two-step off at once and logs one line.
  Form->DisableTwoFactorButton()->click();
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(Questions[0], QStringLiteral("Wyłączyć logowanie dwuetapowe użytkownika jan?\n\nNp. po utracie telefonu: kod z "
                                         "aplikacji, kody zapasowe i zaufane komputery zostaną usunięte od razu. Pole "
                                         "„Wymagaj logowania dwuetapowego” jest zaznaczone - przy następnym logowaniu "
                                         "użytkownik włączy je ponownie (nowy kod QR)."));
  EXPECT_FALSE(Store.State(Jan.Id).Enabled);
  EXPECT_EQ(LogCount(QStringLiteral("Administrator wyłączył logowanie dwuetapowe użytkownika jan.")), 1);
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Wyłączono logowanie dwuetapowe użytkownika jan."));
  EXPECT_FALSE(Form->DisableTwoFactorButton()->isEnabled());
  Form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
  // Closing with Cancel does not bring two-step back, and the requirement stays set.
  EXPECT_FALSE(Store.State(Jan.Id).Enabled) << "Anuluj does not bring it back";
  EXPECT_TRUE(Store.State(Jan.Id).Required);
}

TEST_F(UserForm, RequirementIsStoredOnceOnSave) {
  TUserTwoFactor Store(&Db.Connection);
  const QString Line = QStringLiteral("Logowanie dwuetapowe użytkownika jan: wymagane (zmiana w oknie użytkownika).");
  auto Form = Editor(Stored(Jan.Id));
  ASSERT_TRUE(Form->Save());
  // Saving without a change writes no requirement line.
  EXPECT_EQ(LogCount(QStringLiteral("(zmiana w oknie użytkownika)")), 0) << "unchanged: not stored";
  Form->RequireTwoFactorCheck()->click();
  // Ticking the box changes only the form; the store is updated on save.
  EXPECT_FALSE(Store.State(Jan.Id).Required) << "only a save stores it";
  ASSERT_TRUE(Form->Save());
  EXPECT_TRUE(Store.State(Jan.Id).Required);
  EXPECT_EQ(LogCount(Line), 1);
  ASSERT_TRUE(Form->Save());
  // A second save of the same setting writes nothing more.
  EXPECT_EQ(LogCount(QStringLiteral("(zmiana w oknie użytkownika)")), 1) << "stored once";
  Form->RequireTwoFactorCheck()->click();
  // Renaming the table makes storing the requirement fail on the next save.
  Db.Connection.ExecSQL(QStringLiteral("ALTER TABLE uzytkownik_totp RENAME TO uzytkownik_totp_stara"));
  Form->FullNameEdit()->setText(QStringLiteral("Jan Po Zmianie"));
  // Save returns false with an error and the window stays open, yet the user's own fields are
  // stored.
  EXPECT_FALSE(Form->Save());
  EXPECT_TRUE(Form->StatusText().startsWith(
      QStringLiteral("Zapisano użytkownika, ale nie zapisano wymagania logowania dwuetapowego: ")))
      << Form->StatusText().toStdString();
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Stored(Jan.Id).FullName, QStringLiteral("Jan Po Zmianie")) << "the user is stored";
}

TEST_F(UserForm, ExecuteHandsBackTheStoredUser) {
  // The responder types a login and clicks save; the window's result becomes Execute's answer.
  TAppModal::SetResponder([](QDialog& ADialog) {
    auto& Form = static_cast<TfrmUser&>(ADialog);
    Form.LoginEdit()->setText(QStringLiteral("ewa"));
    Form.SaveButton()->click();
    return Form.result();
  });
  TUser U = NewUser();
  EXPECT_TRUE(TfrmUser::Execute(U, Repo.get(), {}));
  EXPECT_NE(U.Id, 0);
  EXPECT_EQ(U.Login, QStringLiteral("ewa"));
  // Execute writes the stored user, with its id and hash, back into U.
  EXPECT_EQ(Stored(U.Id).PasswordHash, U.PasswordHash);
  TAppModal::SetResponder([](QDialog& ADialog) {
    static_cast<TfrmUser&>(ADialog).LoginEdit()->setText(QStringLiteral("inny"));
    // A cancelled window leaves the passed user unchanged, even though the login field was edited.
    return int(mrCancel);
  });
  TUser Copy = U;
  EXPECT_FALSE(TfrmUser::Execute(Copy, Repo.get(), {}));
  EXPECT_EQ(Copy.Login, QStringLiteral("ewa"));
}

TEST_F(UserForm, DrawnForALook) {
  AddRole(QStringLiteral("Księgowa"), true, {});
  AddRole(QStringLiteral("Stara rola"), false, {});
  auto Form = Editor(Stored(Jan.Id));
  // Look draws each of the five tabs only when VARENTA_USERS_PNG names a folder.
  for (int Tab = 0; Tab < 5; ++Tab) {
    Form->Tabs()->SetTabIndex(Tab);
    Look(*Form, QStringLiteral("user-tab%1").arg(Tab));
  }
}

} // namespace
