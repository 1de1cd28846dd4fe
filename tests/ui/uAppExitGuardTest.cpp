/*
 * Tests the guard that sits between a window and its close. An ordinary close asks a confirmation
 * question, while a forced close, a session end or a close request from another program skips it.
 * An optional third button runs an action before closing. An idle time, read from settings and
 * clamped, leads to a countdown dialog that ends open modal windows and posts a close. The fixture
 * replaces the clock with Now and the modal loop with a responder, and it records every dialog's
 * options in Shown. Initialize and Finalize bracket each test.
 */
#include "platform/uPlatformSession.h"
#include "ui/uAppDialog.h"
#include "ui/uAppExitGuard.h"
#include "uUiFormTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

// A window that counts its close events and, when Refuse is set, ignores them. This lets a test
// tell whether the guard let a close reach the window's own handler.
class TfrmGuarded : public QWidget {
  Q_OBJECT
public:
  TfrmGuarded() {
    setWindowTitle(QStringLiteral("Okno główne"));
    resize(400, 300);
  }
  bool Refuse = false;
  int Closes = 0;

protected:
  // Closes stays at 0 after a declined question, which shows the guard stopped the event before
  // this handler ran.
  void closeEvent(QCloseEvent* AEvent) override {
    ++Closes;
    if (Refuse) AEvent->ignore();
  }
};

namespace {

// The fixed start of the fake clock. Every test moves Now by an offset from this point.
const QDateTime KStart(QDate(2026, 3, 2), QTime(8, 0));

class AppExitGuardTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    Now = KStart;
    // The clock is replaced before Initialize, so any time read from then on comes from Now.
    TAppExitGuard::SetClock([this] { return Now; });
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Varenta"));
    TAppExitGuard::Initialize();
    // static_cast assumes every modal dialog in these tests is a TfrmAppDialog. Each dialog's
    // options are recorded, and the answer is Answer's result or mrCancel when Answer is empty.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      auto& dialog = static_cast<TfrmAppDialog&>(ADialog);
      Shown.push_back(dialog.Options());
      return Answer ? Answer(dialog) : mrCancel;
    });
  }
  // Undoes SetUp in reverse order: the guard, the clock, the display name, then the base fixture.
  void TearDown() override {
    TAppExitGuard::Finalize();
    TAppExitGuard::SetClock({});
    QGuiApplication::setApplicationDisplayName(QString());
    TUiFormTest::TearDown();
  }
  static QString ButtonText(TfrmAppDialog& ADialog, TAppDialogButton AButton) {
    return ADialog.ButtonControl(AButton)->text();
  }

  QDateTime Now;
  std::vector<TAppDialogOptions> Shown;
  // Decides each dialog's result. When it is empty the responder answers mrCancel.
  std::function<int(TfrmAppDialog&)> Answer;
};

TEST_F(AppExitGuardTest, QuestionNamesTheProgramWithoutStrayBlanks) {
  EXPECT_EQ(TAppExitGuard::QuestionText(QStringLiteral("Varenta")), QStringLiteral("Zamknąć program Varenta?"));
  EXPECT_EQ(TAppExitGuard::QuestionText(QString()), QStringLiteral("Zamknąć program?"));
  // Leading, trailing and doubled blanks in the program name are collapsed to single spaces.
  EXPECT_EQ(TAppExitGuard::QuestionText(QStringLiteral(" Varenta  Magazyn ")), QStringLiteral("Zamknąć program Varenta Magazyn?"));
  try {
    TAppExitGuard::Install(nullptr);
    FAIL();
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Obsługa zamykania wymaga okna."));
  }
}

TEST_F(AppExitGuardTest, CloseAsksAndARefusalLeavesTheNextCloseAsking) {
  TfrmGuarded form;
  form.show();
  TAppExitGuard* guard = TAppExitGuard::Install(&form);
  // A second Install on the same window returns the guard that already exists.
  EXPECT_EQ(TAppExitGuard::Install(&form), guard);
  QString yesCaption;
  Answer = [&yesCaption](TfrmAppDialog& ADialog) {
    yesCaption = ButtonText(ADialog, dbYes);
    return mrNo;
  };
  EXPECT_FALSE(form.close());
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Kind, dkConfirmation);
  EXPECT_EQ(Shown[0].Message, QStringLiteral("Zamknąć program Varenta?"));
  EXPECT_EQ(Shown[0].Title, QStringLiteral("Zamykanie programu"));
  EXPECT_EQ(Shown[0].DefaultButton, dbYes);
  EXPECT_EQ(yesCaption, QStringLiteral("Zamknij"));
  EXPECT_EQ(form.Closes, 0);

  // A second close while the question is open asks nothing more.
  Answer = [&form](TfrmAppDialog&) {
    form.close();
    return mrNo;
  };
  EXPECT_FALSE(form.close());
  EXPECT_EQ(Shown.size(), 2u);

  // Yes, but the window's own handler refuses: the forced flag does not stay.
  form.Refuse = true;
  // The forced close reaches the window's own handler once. Because that handler refuses, the
  // window stays and Forced() is reset, so the next close asks again.
  TAppExitGuard::CloseWithoutQuestion(&form);
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(guard->Forced());
  EXPECT_EQ(form.Closes, 1);
  form.Refuse = false;
  Answer = [](TfrmAppDialog&) { return mrYes; };
  // Answering Yes lets the close through: a third question, and the handler runs a second time.
  EXPECT_TRUE(form.close());
  EXPECT_EQ(Shown.size(), 3u);
  EXPECT_EQ(form.Closes, 2);
}

TEST_F(AppExitGuardTest, SessionEndClosesWithoutTheQuestionUntilCalledOff) {
  TfrmGuarded form;
  form.show();
  TAppExitGuard* guard = TAppExitGuard::Install(&form);
  // While the session is ending, close asks nothing. The window's own refusal still holds, so
  // close() returns false.
  TPlatformSession::NotifyEnding(true);
  EXPECT_TRUE(guard->Ending());
  form.Refuse = true;
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(Shown.empty());
  // Calling off the session end brings the question back. With no Answer set it is cancelled.
  TPlatformSession::NotifyEnding(false);
  form.Refuse = false;
  EXPECT_FALSE(form.close());  // the question answered Cancel
  EXPECT_EQ(Shown.size(), 1u);

  // A close request of another program, by the window's id.
  TPlatformSession::NotifyClose(form.winId());
  // The close request is posted. Delivering the pending events closes the window without a
  // question.
  QCoreApplication::sendPostedEvents(&form);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Shown.size(), 1u);
}

TEST_F(AppExitGuardTest, CloseOptionGivesThreeButtons) {
  TfrmGuarded form;
  form.show();
  TAppExitGuard::Install(&form);
  int backups = 0;
  bool backupAnswer = false;
  // Returning true offers the extra button, captioned as set here. Its action's result decides
  // whether the window closes.
  TAppExitGuard::SetCloseOption([&](QString& ACaption, TAppExitGuard::TCloseAction& AAction) {
    ACaption = QStringLiteral("Utwórz kopię bazy i zamknij");
    AAction = [&] {
      ++backups;
      return backupAnswer;
    };
    return true;
  });
  QStringList captions;
  int answer = mrYes;
  Answer = [&](TfrmAppDialog& ADialog) {
    captions = {ButtonText(ADialog, dbYes), ButtonText(ADialog, dbNo), ButtonText(ADialog, dbCancel)};
    return answer;
  };
  // The Yes button runs the action, and the action's false result keeps the window open.
  EXPECT_FALSE(form.close());  // the backup failed: stay
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Utwórz kopię bazy i zamknij"), QStringLiteral("Zamknij"),
                                   QStringLiteral("Anuluj")}));
  EXPECT_EQ(Shown.back().DefaultButton, dbNo);
  EXPECT_EQ(Shown.back().Buttons, (TAppDialogButtons{dbYes, dbNo, dbCancel}));
  answer = mrCancel;
  EXPECT_FALSE(form.close());
  answer = mrNo;
  // No closes the window without running the action: the backup count stays at 1.
  EXPECT_TRUE(form.close());
  EXPECT_EQ(backups, 1);
  // The window is shown again because the No answer above hid it.
  form.show();
  answer = mrYes;
  backupAnswer = true;
  EXPECT_TRUE(form.close());
  EXPECT_EQ(backups, 2);
}

TEST_F(AppExitGuardTest, IdleMinutesAreClampedAndOffWhenMissing) {
  EXPECT_EQ(TAppExitGuard::IdleMinutes(), 0);
  const QString name = QStringLiteral("Zamykanie/BezczynnoscMinuty");
  // Stored values are clamped to the range 0 to 1440: 5000 reads as 1440, -3 as 0, and 30 as 30.
  for (const auto& [stored, read] : std::vector<std::pair<int, int>>{{5000, 1440}, {-3, 0}, {30, 30}}) {
    StoreRaw(name, stored);
    EXPECT_EQ(TAppExitGuard::IdleMinutes(), read) << stored;
  }
  StoreRaw(name, QStringLiteral("dużo"));
  EXPECT_EQ(TAppExitGuard::IdleMinutes(), 0);
  Now = KStart.addSecs(100);
  // Setting the minutes stores the clamped value and also moves the last activity to the current
  // time.
  TAppExitGuard::SetIdleMinutes(2000);
  EXPECT_EQ(RawSettings()->value(name).toInt(), 1440);
  EXPECT_EQ(TAppExitGuard::LastActivity(), Now);
}

TEST_F(AppExitGuardTest, InputCountsAsActivityButAMoveToTheSamePointDoesNot) {
  TfrmGuarded form;
  form.show();
  const QPointF at(10, 10);
  QMouseEvent first(QEvent::MouseMove, at, form.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  Now = KStart.addSecs(10);
  QApplication::sendEvent(&form, &first);
  EXPECT_EQ(TAppExitGuard::LastActivity(), Now);
  Now = KStart.addSecs(20);
  // A second move to the same point does not count, so the last activity stays at +10 s.
  QMouseEvent same(QEvent::MouseMove, at, form.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &same);
  EXPECT_EQ(TAppExitGuard::LastActivity(), KStart.addSecs(10));
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(&form, &key);
  EXPECT_EQ(TAppExitGuard::LastActivity(), Now);

  // The key at +20 s set the last activity. With 1 minute, 59 s later is not idle and 60 s later
  // is. A value of 0 or below never counts as idle.
  EXPECT_FALSE(TAppExitGuard::IsIdle(Now.addSecs(59), 1));
  EXPECT_TRUE(TAppExitGuard::IsIdle(Now.addSecs(60), 1));
  EXPECT_FALSE(TAppExitGuard::IsIdle(Now.addSecs(6000), 0));
  EXPECT_FALSE(TAppExitGuard::IsIdle(Now.addSecs(-120), -1));
}

TEST_F(AppExitGuardTest, IdleCloseCountsDownEndsModalWindowsAndClosesWithoutTheQuestion) {
  TfrmGuarded form;
  TAppMainForm::Set(&form);
  form.show();
  QCoreApplication::processEvents();
  // The guard was installed for the main window once it was shown and events were processed. No
  // Install call is needed here.
  ASSERT_NE(TAppExitGuard::GuardOf(&form), nullptr);  // installed once the window was shown
  StoreRaw(QStringLiteral("Zamykanie/BezczynnoscMinuty"), 1);
  // Sets the last activity to KStart.
  TAppExitGuard::Activity();
  TAppExitGuardEvents* events = TAppExitGuardEvents::Instance();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->Timer()->interval(), 15000);
  EXPECT_TRUE(events->Timer()->isActive());

  // At 45 s with a 1-minute limit the limit has not been reached, so the timer tick shows nothing.
  Now = KStart.addSecs(45);
  events->Tick();
  EXPECT_TRUE(Shown.empty());

  // An open modal dialog, used to check that the countdown ends it.
  QDialog modal;
  modal.setModal(true);
  modal.show();
  QStringList texts;
  Answer = [&](TfrmAppDialog& ADialog) {
    EXPECT_EQ(ButtonText(ADialog, dbCancel), QStringLiteral("Nie zamykaj"));
    EXPECT_FALSE(ADialog.IsButtonVisible(dbOk));
    auto* countdown = ADialog.findChild<TAppIdleCountdown*>();
    auto* label = ADialog.findChild<QLabel*>(QStringLiteral("lblMessage"));
    EXPECT_EQ(countdown->Timer()->interval(), 1000);
    EXPECT_TRUE(countdown->Timer()->isActive());
    texts.append(label->text());
    if (texts.size() == 1) ADialog.grab().save(QDir::tempPath() + QStringLiteral("/varenta-idle-countdown.png"));
    // Ticks the one-second countdown until the dialog has a result, recording the text after each
    // tick that leaves it open.
    while (ADialog.result() == mrNone) {
      countdown->Tick();
      if (ADialog.result() == mrNone) texts.append(label->text());
    }
    return ADialog.result();
  };
  Now = KStart.addSecs(60);
  events->Tick();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Kind, dkWarning);
  EXPECT_EQ(Shown[0].Title, QStringLiteral("Zamykanie programu"));
  // Sixty texts in all: the first one plus 59 ticks, starting at 60 s and ending on Text(1, 1).
  ASSERT_EQ(texts.size(), 60);
  EXPECT_EQ(texts.front(), QStringLiteral("Brak pracy w programie od 1 min. Program zostanie zamknięty za 60 s - "
                                          "niezapisane zmiany w otwartych oknach przepadną."));
  EXPECT_EQ(texts.back(), TAppIdleCountdown::Text(1, 1));
  EXPECT_FALSE(modal.isVisible());
  // The modal dialog was ended with mrCancel, and the close was posted rather than done at once.
  EXPECT_EQ(modal.result(), mrCancel);
  EXPECT_TRUE(form.isVisible());  // the close is posted
  QCoreApplication::sendPostedEvents(&form);
  EXPECT_FALSE(form.isVisible());
  // The close after idleness asked no question: Shown still holds only the countdown.
  EXPECT_EQ(Shown.size(), 1u);  // no question
}

TEST_F(AppExitGuardTest, StoppedCountdownKeepsTheProgramOpen) {
  TfrmGuarded form;
  form.show();
  // Sets the limit to 5 minutes and moves the last activity to KStart.
  TAppExitGuard::SetIdleMinutes(5);
  Answer = [](TfrmAppDialog& ADialog) {
    ADialog.findChild<TAppIdleCountdown*>()->Tick();
    return mrCancel;  // "Nie zamykaj"
  };
  // At 299 s the 300-second limit has not been reached, so no dialog is shown.
  Now = KStart.addSecs(299);
  EXPECT_FALSE(TAppExitGuard::CheckIdle(&form));
  EXPECT_TRUE(Shown.empty());
  Now = KStart.addSecs(300);
  EXPECT_FALSE(TAppExitGuard::CheckIdle(&form));
  EXPECT_EQ(Shown.size(), 1u);
  // Stopping the countdown counts as activity: the last activity moves to now and no close is
  // posted.
  EXPECT_EQ(TAppExitGuard::LastActivity(), Now);
  QCoreApplication::sendPostedEvents(&form);
  EXPECT_TRUE(form.isVisible());
  // With no window, CheckIdle does nothing and returns false.
  EXPECT_FALSE(TAppExitGuard::CheckIdle(nullptr));
}

TEST_F(AppExitGuardTest, CloseQuestionRendersInPolish) {
  TfrmAppDialog dialog;
  TAppDialogOptions options = TAppDialog::NewOptions(dkConfirmation, TAppExitGuard::QuestionText(QStringLiteral("Varenta")),
                                                     QStringLiteral("Zamykanie programu"));
  options.Buttons = {dbYes, dbNo, dbCancel};
  options.DefaultButton = dbNo;
  options.Captions[dbYes] = QStringLiteral("Utwórz kopię bazy i zamknij");
  options.Captions[dbNo] = QStringLiteral("Zamknij");
  options.Captions[dbCancel] = QStringLiteral("Anuluj");
  // Builds the three-button question directly, without a guard, using the same captions and
  // default button the guard uses.
  dialog.Prepare(options);
  dialog.show();
  const QImage image = dialog.grab().toImage();
  EXPECT_TRUE(image.save(QDir::tempPath() + QStringLiteral("/varenta-close-question.png")));
  for (TAppDialogButton button : {dbYes, dbNo, dbCancel}) {
    QPushButton* control = dialog.ButtonControl(button);
    // Each button must be at least as wide as its size hint, so the long caption is not cut off.
    EXPECT_GE(control->width(), control->sizeHint().width()) << control->text().toStdString();
    // The button's geometry is moved into dialog coordinates through its parent's offset before
    // checking that it lies inside the dialog.
    EXPECT_TRUE(dialog.rect().contains(control->geometry().translated(control->parentWidget()->mapTo(&dialog, QPoint()))));
  }
}

}  // namespace

#include "uAppExitGuardTest.moc"
