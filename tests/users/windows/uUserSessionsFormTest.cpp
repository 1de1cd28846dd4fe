/*
 * Tests the window that lists signed-in sessions and can log other users out. The fixture opens a
 * second connection to the same SQLite database. It gives each connection its own TUserSessionLock
 * with a different computer name, then acquires a session for the administrator on one and for Jan
 * on the other, as if two programs were running. Window builds the form for a chosen viewer over
 * the administrator's lock, with a confirm callback that records every question and answers yes.
 * Tick fires the refresh timer at once instead of waiting. TearDown drops both locks before
 * deleting the lock files named after each user.
 */
#include "users/windows/uUserSessionsForm.h"

#include "platform/uPlatformMachineLock.h"
#include "uUserAdminTestSupport.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

// Both locks are created with this same product name.
const QString Product = QStringLiteral("QEL_VARENTA");

// The administrator's program and Jan's program, each with its lock object on one SQLite file.
class UserSessionsForm : public TUserAdminTest {
protected:
  // Order matters: the session module is migrated and Second opened before the locks exist. The
  // ASSERTs stop setup if either program cannot take its session.
  void SetUp() override {
    TUserAdminTest::SetUp();
    Db.Migrate(UserSessionModuleName);
    Db.Open(Second);
    Mine = std::make_unique<TUserSessionLock>(&Db.Connection, Product, QStringLiteral("PC-ADMIN"));
    Theirs = std::make_unique<TUserSessionLock>(&Second, Product, QStringLiteral("PC-JAN"));
    TUserSessionInfo Info;
    ASSERT_TRUE(Mine->Acquire(Admin.Id, Info));
    ASSERT_TRUE(Theirs->Acquire(Jan.Id, Info));
  }
  void TearDown() override {
    // The names are read while Mine still exists. Both locks are then released before their files
    // are removed, and the base teardown runs last.
    const QString Names[] = {Mine->ResourceName(Admin.Id), Mine->ResourceName(Jan.Id)};
    Mine.reset();
    Theirs.reset();
    for (const QString& Name : Names) QFile::remove(TMachineLock::FilePath(Name));
    TUserAdminTest::TearDown();
  }
  std::unique_ptr<TfrmUserSessions> Window(const TUser& AUser) {
    auto Form = std::make_unique<TfrmUserSessions>(nullptr, Mine.get(), AUser);
    Form->SetConfirm([this](const QString& AQuestion) {
      Questions << AQuestion;
      return true;
    });
    Form->show();
    Settle();
    return Form;
  }
  // Returns -1 when the user has no session. The tests use the index as a grid row, so they expect
  // Sessions() to be in row order.
  static int RowOf(const TfrmUserSessions& AForm, int32_t AUserId) {
    for (int i = 0; i < AForm.Sessions().size(); ++i)
      if (AForm.Sessions()[i].UserId == AUserId) return i;
    return -1;
  }
  // Calls the timer's timeout signal through the meta-object system, so a refresh runs now instead
  // of after the 5000 ms interval.
  static void Tick(TfrmUserSessions& AForm) { QMetaObject::invokeMethod(AForm.Timer(), "timeout"); }

  TDbConnection Second;
  std::unique_ptr<TUserSessionLock> Mine;
  std::unique_ptr<TUserSessionLock> Theirs;
  QStringList Questions;
};

TEST_F(UserSessionsForm, OwnSessionCannotBeLoggedOut) {
  auto Form = Window(Admin);
  ASSERT_EQ(Form->Sessions().size(), 2);
  EXPECT_TRUE(Form->Timer()->isActive());
  EXPECT_EQ(Form->Timer()->interval(), 5000);
  const int Own = RowOf(*Form, Admin.Id);
  // The own row is marked as this program and carries the computer name given to Mine.
  EXPECT_EQ(Cell(Form->View(), Own, TfrmUserSessions::colState), QStringLiteral("ten program"));
  EXPECT_EQ(Cell(Form->View(), Own, TfrmUserSessions::colComputer), QStringLiteral("PC-ADMIN"));
  EXPECT_TRUE(GridValue(Form->View(), Own, TfrmUserSessions::colStarted).toDateTime().isValid());
  ASSERT_TRUE(Form->SelectUser(Admin.Id));
  EXPECT_FALSE(Form->LogoutButton()->isEnabled());
  // The refusal comes before any confirm, so Questions stays empty; the roles form asks first and
  // refuses after.
  EXPECT_FALSE(Form->LogoutSelected());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Nie można wylogować własnej sesji - użyj zmiany użytkownika."));
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Zalogowanych: 2. Jeden użytkownik może pracować w programie tylko w "
                                                "jednym miejscu naraz; wylogowany program uruchomi się ponownie z oknem "
                                                "logowania."));
}

TEST_F(UserSessionsForm, LogoutRequestReachesTheOtherProgram) {
  auto Form = Window(Admin);
  ASSERT_TRUE(Form->SelectUser(Jan.Id));
  EXPECT_TRUE(Form->LogoutButton()->isEnabled());
  // One click asks the question, then marks Jan's row as logging out and sets a non-error status.
  // It also writes the log line, and Theirs then sees a takeover request naming the administrator.
  Form->LogoutButton()->click();
  EXPECT_EQ(Questions.value(0), QStringLiteral("Wylogować użytkownika Jan Testowy (komputer PC-JAN)? Zmiany niezapisane w "
                                               "oknach otwartych w jego programie mogą zostać utracone."));
  EXPECT_EQ(Cell(Form->View(), RowOf(*Form, Jan.Id), TfrmUserSessions::colState), QStringLiteral("wylogowywanie..."));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Wysłano wylogowanie użytkownika Jan Testowy - jego program wyloguje się "
                                               "w ciągu kilku sekund."));
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_TRUE(LogText().contains(QStringLiteral("Administrator admin wylogował użytkownika jan (komputer PC-JAN).")));
  TUserSessionInfo Info;
  EXPECT_TRUE(Theirs->TakeoverRequested(Info));
  EXPECT_EQ(Info.RequestedBy, Admin.DisplayName());
}

TEST_F(UserSessionsForm, SessionEndedMeanwhile) {
  auto Form = Window(Admin);
  ASSERT_TRUE(Form->SelectUser(Jan.Id));
  // Jan's session ends after he is selected and before the logout. The form reports this without
  // an error, reloads to one row and writes no log entry.
  Theirs->Release();
  EXPECT_FALSE(Form->LogoutSelected());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Użytkownik Jan Testowy nie jest już zalogowany."));
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_EQ(Form->Sessions().size(), 1) << "reloaded";
  EXPECT_FALSE(LogText().contains(QStringLiteral("wylogował")));
}

TEST_F(UserSessionsForm, FocusSurvivesTheTimer) {
  auto Form = Window(Admin);
  ASSERT_TRUE(Form->SelectUser(Jan.Id));
  // The first tick keeps Jan selected by user id. After Jan releases, the second tick falls back
  // to the first entry and leaves the status line as it was.
  Tick(*Form);
  ASSERT_GE(Form->SelectedIndex(), 0);
  EXPECT_EQ(Form->Sessions()[Form->SelectedIndex()].UserId, Jan.Id);
  Form->SetStatus(QStringLiteral("ostatni komunikat"), false);
  Theirs->Release();
  Tick(*Form);
  EXPECT_EQ(Form->Sessions().size(), 1);
  EXPECT_EQ(Form->Sessions()[Form->SelectedIndex()].UserId, Admin.Id) << "gone: the first entry";
  EXPECT_EQ(Form->StatusText(), QStringLiteral("ostatni komunikat")) << "a reload keeps the status line";
}

TEST_F(UserSessionsForm, NonAdministratorSeesNothing) {
  // A non-administrator gets an empty list, a stopped timer and disabled refresh and logout
  // buttons.
  auto Form = Window(Jan);
  EXPECT_TRUE(Form->Sessions().isEmpty());
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Lista zalogowanych jest dostępna tylko dla administratora."));
  EXPECT_FALSE(Form->Timer()->isActive());
  EXPECT_FALSE(Form->RefreshButton()->isEnabled());
  EXPECT_FALSE(Form->LogoutButton()->isEnabled());
}

TEST_F(UserSessionsForm, DrawnForALook) {
  auto Form = Window(Admin);
  Form->SelectUser(Jan.Id);
  // The logout is sent first so the drawing shows Jan's row in its logging-out state.
  Form->LogoutSelected();
  Look(*Form, QStringLiteral("sessions"));
}

} // namespace
