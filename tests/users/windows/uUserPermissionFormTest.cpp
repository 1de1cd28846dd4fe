/*
 * Tests the dialog that edits one user's or one role's rights for a single function.
 * LoadPermissions takes the function, a starting set, a user or role name and a role flag. The
 * tests then check the check boxes, the All and None buttons, the coloured status line and the set
 * that Permissions() returns. The fixture's Function helper fails the test when a code is not
 * found. Checked reads all seven boxes back into a set so what is ticked can be compared with
 * Permissions(). Execute is driven through a TAppModal responder that works the dialog in the
 * user's place and hands back its result.
 */
#include "users/windows/uUserPermissionForm.h"

#include "uUserAdminTestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

class UserPermissionForm : public TUserAdminTest {
protected:
  // When the lookup fails, EXPECT_TRUE marks the test as failed but lets it go on, and the
  // function returned is then default-constructed.
  static TAppFunction Function(const QString& ACode) {
    TAppFunction F;
    EXPECT_TRUE(FindAppFunction(ACode, F));
    return F;
  }
  // Reads send and receive too, even when they are hidden, so a hidden box left ticked would still
  // show up in the result.
  static TUserPermissions Checked(const TfrmUserPermission& AForm) {
    TUserPermissions Result;
    for (TUserPermission P : {upView, upAdd, upEdit, upDelete, upPrint, upSend, upReceive})
      if (AForm.CheckBox(P)->isChecked()) Result.Include(P);
    return Result;
  }
};

TEST_F(UserPermissionForm, FunctionOfferingNothing) {
  TfrmUserPermission Form;
  // The starting set {view, add} is passed, yet Permissions() is later expected to be empty: PUSTA
  // offers no right, so loading drops every one of them.
  Form.LoadPermissions(Function(QStringLiteral("PUSTA")), {upView, upAdd}, QString(), false);
  for (TUserPermission P : {upView, upAdd, upEdit, upDelete, upPrint, upSend, upReceive}) {
    EXPECT_FALSE(Form.CheckBox(P)->isEnabled()) << P;
    EXPECT_EQ(Form.CheckBox(P)->toolTip(), QStringLiteral("Uprawnienie niedostępne dla tej funkcji.")) << P;
  }
  EXPECT_FALSE(Form.AllButton()->isEnabled());
  EXPECT_FALSE(Form.NoneButton()->isEnabled());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Uprawnienia: brak"));
  EXPECT_EQ(TextColour(Form.StatusLabel()), TAppTheme::WarningColor());
  // Switches to the dark theme after the form is built; the next assertion needs the label to be
  // recoloured, not left with the colour it had at load time.
  TAppTheme::SetMode(tmDark, false);
  EXPECT_EQ(TextColour(Form.StatusLabel()), TAppTheme::WarningColor()) << "the colour follows a theme change";
  EXPECT_TRUE(Form.Permissions().IsEmpty());
  EXPECT_EQ(Form.TitleText()->text(), QStringLiteral("Funkcja pusta"));
  EXPECT_EQ(Form.SubtitleText()->text(), QStringLiteral("Grupa: Inne"));
}

TEST_F(UserPermissionForm, CheckingAndClearingFollowTheViewRule) {
  TfrmUserPermission Form;
  // Starts from an empty set for user jan with the role flag off, so the subtitle joins the group
  // and "Użytkownik: jan" with a middle dot.
  Form.LoadPermissions(Function(QStringLiteral("TOWARY")), {}, QStringLiteral("jan"), false);
  Form.show();
  EXPECT_EQ(Form.SubtitleText()->text(), QStringLiteral("Grupa: Kartoteki · Użytkownik: jan"));
  // Ticking edit on an empty set also ticks view. Both the boxes and Permissions() must read
  // {view, edit}.
  Form.CheckBox(upEdit)->click();
  EXPECT_EQ(Checked(Form), (TUserPermissions{upView, upEdit}));
  EXPECT_EQ(Form.Permissions(), (TUserPermissions{upView, upEdit}));
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Uprawnienia: podgląd, edycja"));
  EXPECT_EQ(TextColour(Form.StatusLabel()), TAppTheme::TextColor());
  // Unticking view clears every other right as well, leaving the empty set.
  Form.CheckBox(upView)->click();
  EXPECT_EQ(Form.Permissions(), TUserPermissions());
  EXPECT_EQ(Checked(Form), TUserPermissions());
  // The first click brings back edit together with view. The second removes only edit, so view
  // stays.
  Form.CheckBox(upEdit)->click();
  Form.CheckBox(upEdit)->click();
  EXPECT_EQ(Form.Permissions(), TUserPermissions{upView}) << "clearing another right keeps view";
  // All fills in StandardPermissions and then disables itself because nothing is left to add. None
  // empties the set and disables itself in the same way.
  Form.AllButton()->click();
  EXPECT_EQ(Form.Permissions(), StandardPermissions);
  EXPECT_FALSE(Form.AllButton()->isEnabled());
  Form.NoneButton()->click();
  EXPECT_TRUE(Form.Permissions().IsEmpty());
  EXPECT_FALSE(Form.NoneButton()->isEnabled());
}

TEST_F(UserPermissionForm, LoadingDropsWhatIsNotOfferedAndImpliesView) {
  TfrmUserPermission Form;
  // The role flag switches the subtitle to "Rola:" and adds the note about saving with the role.
  // Send is dropped because TOWARY does not offer it, add is kept, and view is added as implied.
  Form.LoadPermissions(Function(QStringLiteral("TOWARY")), {upAdd, upSend}, QStringLiteral("Kierownik"), true);
  EXPECT_EQ(Form.Permissions(), (TUserPermissions{upView, upAdd}));
  EXPECT_EQ(Form.SubtitleText()->text(), QStringLiteral("Grupa: Kartoteki · Rola: Kierownik"));
  EXPECT_TRUE(Form.HintLabel()->text().endsWith(QStringLiteral("Zmiany zostaną zapisane razem z rolą.")));
  EXPECT_EQ(Form.windowTitle(), QStringLiteral("Uprawnienia - Towary"));
}

TEST_F(UserPermissionForm, SendingAndReceivingShowOnlyWhenOffered) {
  struct TCase {
    TUserPermissions Available;
    bool Send;
    bool Receive;
  };
  // There are three cases: standard rights only, plus send, and plus send and receive. Each box is
  // visible only when it is offered, and print is visible in every case.
  for (const TCase& C : {TCase{StandardPermissions, false, false},
                         TCase{StandardPermissions | TUserPermissions{upSend}, true, false},
                         TCase{StandardPermissions | TUserPermissions{upSend, upReceive}, true, true}}) {
    TfrmUserPermission Form;
    // The function is built from the code "X", two empty strings and C.Available. The assertions
    // show that an empty caption falls back to the code and that no group and no name hide the
    // subtitle.
    Form.LoadPermissions({QStringLiteral("X"), QString(), QString(), C.Available}, {}, QString(), false);
    // isVisible is false for any widget whose window is not shown, so the form must be shown
    // before the checks.
    Form.show();
    Settle();
    EXPECT_EQ(Form.CheckBox(upSend)->isVisible(), C.Send) << C.Available.Bits();
    EXPECT_EQ(Form.CheckBox(upReceive)->isVisible(), C.Receive) << C.Available.Bits();
    EXPECT_TRUE(Form.CheckBox(upPrint)->isVisible());
    EXPECT_EQ(Form.TitleText()->text(), QStringLiteral("X")) << "an empty caption shows the code";
    EXPECT_FALSE(Form.SubtitleText()->isVisible()) << "no group and no name: no subtitle";
  }
}

TEST_F(UserPermissionForm, CancelAndEscapeLeaveTheSet) {
  const TAppFunction F = Function(QStringLiteral("WYSYLKA"));
  // Runs twice, once closing with the cancel button and once with Escape. Both times the responder
  // ticks send first, and Set must still come back unchanged.
  for (bool Escape : {false, true}) {
    // The responder acts for the user while the dialog is modal. It clicks, closes, and returns
    // result(), which decides what Execute reports.
    TAppModal::SetResponder([Escape](QDialog& ADialog) {
      auto& Form = static_cast<TfrmUserPermission&>(ADialog);
      Form.CheckBox(upSend)->click();
      if (Escape)
        QTest::keyClick(&Form, Qt::Key_Escape);
      else
        Form.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
      return Form.result();
    });
    TUserPermissions Set{upView};
    EXPECT_FALSE(TfrmUserPermission::Execute(F, Set, QStringLiteral("jan"), false)) << Escape;
    EXPECT_EQ(Set, TUserPermissions{upView}) << Escape;
  }
  // With OK, the same click is copied back into Set as {view, send}, which also shows that WYSYLKA
  // offers send.
  TAppModal::SetResponder([](QDialog& ADialog) {
    auto& Form = static_cast<TfrmUserPermission&>(ADialog);
    Form.CheckBox(upSend)->click();
    Form.OkButton()->click();
    return Form.result();
  });
  TUserPermissions Set{upView};
  EXPECT_TRUE(TfrmUserPermission::Execute(F, Set, QStringLiteral("jan"), false));
  EXPECT_EQ(Set, (TUserPermissions{upView, upSend}));
}

TEST_F(UserPermissionForm, DrawnForALook) {
  TfrmUserPermission Form;
  Form.LoadPermissions(Function(QStringLiteral("WYSYLKA")), {upView, upPrint}, QStringLiteral("jan"), false);
  // Draws the form under the name "user-permission"; this test makes no assertion of its own.
  Look(Form, QStringLiteral("user-permission"));
}

} // namespace
