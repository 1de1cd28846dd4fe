// The questions notifier over SQLite and the loopback service, with its clock and timer in the test's
// hands: the two checks and their intervals, the caption and badge, the window it opens, and what it does
// without a store.
#include "service/windows/uAppQuestionAskForm.h"
#include "service/windows/uAppQuestionsForm.h"
#include "ui/uAppRibbon.h"
#include "uQuestionWindowsTestSupport.h"

#include <QTimer>

namespace {

// Drives the questions notifier against an SQLite store and the loopback service while the test
// holds its clock and its timer. Each step moves the clock forward and fires the timer's timeout
// by hand, so due checks follow fake time and no test waits in real time. SetUp attaches the
// notifier to a fresh bar manager and answers every modal window at once, noting the page of each
// questions window, so a test can read back what a click opened. Tests seed both stores with
// Checked, start with StartQuiet, then compare request counts, the caption, the taskbar badge and
// the log.
class QuestionsNotifier : public TQuestionWindowsTest {
protected:
  void SetUp() override {
    TQuestionWindowsTest::SetUp();
    // A fresh manager for each test; the notifier's parent is this manager, so resetting Manager
    // destroys the notifier with its button and badge action.
    Manager = std::make_unique<TAppBarManager>(nullptr);
    Bar = Manager->AddBar(QStringLiteral("Pomoc"));
    Notifier = TAppQuestionsNotifier::Attach(Manager.get(), Bar);
    Clock = QDateTime::currentDateTime();
    // Every due check reads this lambda, so the notifier sees only the time Minutes sets. It
    // captures this, which is why TearDown resets Manager before the fixture goes.
    Notifier->SetClock([this] { return Clock; });
    // Every questions window is answered at once; the page it opened on is noted.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      if (auto* form = dynamic_cast<TfrmAppQuestions*>(&ADialog)) {
        Pages << form->ActivePage();
        if (OnWindow) OnWindow(*form);
      }
      // Cancel for every window, so no modal run blocks the test; a questions window still gets
      // OnWindow's actions before this returns.
      return int(mrCancel);
    });
  }
  void TearDown() override {
    // The static replacement would otherwise outlive the fixture and reach the next test's ask
    // windows.
    TfrmAppQuestionAsk::Replacement = nullptr;
    Manager.reset();
    TQuestionWindowsTest::TearDown();
  }
  void Minutes(int AMinutes) {
    Clock = Clock.addSecs(AMinutes * 60);
    // Emits the timer's signal at once instead of waiting out its interval, so each call is
    // exactly one tick seen at the new time.
    QMetaObject::invokeMethod(Notifier->CheckTimer(), "timeout");
    // Lets any service replies started by the tick arrive before the test counts requests.
    Wait();
  }
  // Both stores checked now, so that nothing is due at the start.
  void Checked(const TAppQuestionThreads& AThreads = {}) {
    KeepThreads(AThreads);
    // One FAQ entry applied now marks the FAQ as fetched at Clock; the four-hour FAQ interval
    // counts from here.
    Faq().Apply({FaqEntry(1, QStringLiteral("Wpis"))}, 1);
  }
  void StartQuiet() {
    Notifier->Start(QuestionSettings());
    // Start counts unread answers and removes expired threads; waiting here settles that work
    // before the first assertion.
    Wait();
  }

  std::unique_ptr<TAppBarManager> Manager;
  TAppBar* Bar = nullptr;
  TAppQuestionsNotifier* Notifier = nullptr;
  QDateTime Clock;
  // Active page of each questions window in opening order; empty means no window was opened.
  QList<int> Pages;
  // Optional action run on each questions window while it is open, before the responder cancels
  // it.
  std::function<void(TfrmAppQuestions&)> OnWindow;
};

// Attach alone adds one button and a stopped 600000 ms (ten-minute) timer; a click before Start
// opens no window.
TEST_F(QuestionsNotifier, AttachMakesTheButtonTheTimerAndTheBadgeAction) {
  EXPECT_EQ(Notifier->parent(), Manager.get());
  ASSERT_EQ(Bar->ItemLinks()->Count(), 1);
  TAppBarButton* button = Notifier->Button();
  EXPECT_EQ(Bar->ItemLinks()->At(0)->Item(), button);
  EXPECT_EQ(button->Caption(), QStringLiteral("Pytania i odpowiedzi"));
  EXPECT_EQ(button->Hint(),
            QStringLiteral("Pytania i odpowiedzi QEL Software oraz Twoje pytania do QEL (odpowiedzi w programie)"));
  EXPECT_FALSE(button->Icon().isNull());
  EXPECT_EQ(Notifier->CheckTimer()->interval(), 600000);
  EXPECT_FALSE(Notifier->CheckTimer()->isActive());
  button->Click();
  EXPECT_TRUE(Pages.isEmpty());  // not started
  EXPECT_EQ(TAppQuestionsNotifier::ThreadsIntervalHours(true), 1);
  EXPECT_EQ(TAppQuestionsNotifier::ThreadsIntervalHours(false), 4);
  // First pass: no manager but a bar; second: a manager but no bar. Each must throw.
  for (auto* manager : {static_cast<TAppBarManager*>(nullptr), Manager.get()}) {
    try {
      TAppQuestionsNotifier::Attach(manager, manager ? nullptr : Bar);
      // Reached only if Attach returned instead of throwing.
      ADD_FAILURE();
    } catch (const EArgumentNilException& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Pytania i odpowiedzi wymagają menedżera pasków i grupy wstążki."));
    }
  }
}

// Timeline in fake minutes: the thread waits, so questions are due after 60; at 59 nothing, at 61
// the first download. That one brings no answer, so another hour on, at 122, the second brings it;
// the next is then due at 362, while the FAQ stored at 0 is fetched at the tick at 241.
TEST_F(QuestionsNotifier, AWaitingQuestionIsFetchedHourlyOtherwiseEveryFourHours) {
  // A question waits for an answer: an hour.
  Checked({StoredThread(1, 1, QStringLiteral("Czeka"), 5, false)});
  StartQuiet();
  EXPECT_TRUE(Notifier->CheckTimer()->isActive());
  EXPECT_EQ(Requests(QStringLiteral("questions")), 0);
  Minutes(59);
  EXPECT_EQ(Requests(QStringLiteral("questions")), 0);
  Minutes(2);  // 61 minutes since the check
  EXPECT_EQ(Requests(QStringLiteral("questions")), 1);
  EXPECT_EQ(Requests(QStringLiteral("faq")), 0);

  // Answered: four hours from this check; the FAQ every four hours on its own.
  Service.AddQuestion(WireThread(1, 150));
  Minutes(61);
  EXPECT_EQ(Requests(QStringLiteral("questions")), 2);
  EXPECT_EQ(Notifier->Unread(), 1);
  EXPECT_FALSE(Questions().HasWaiting());
  Minutes(117);  // 239 minutes since the FAQ was stored
  EXPECT_EQ(Requests(QStringLiteral("faq")), 0);
  Minutes(2);
  EXPECT_EQ(Requests(QStringLiteral("faq")), 1);
  EXPECT_EQ(Requests(QStringLiteral("questions")), 2);
  Minutes(120);  // 239 minutes since the last question download
  EXPECT_EQ(Requests(QStringLiteral("questions")), 2);
  // Exactly 240 minutes: an interval that has fully passed is due, so the boundary itself triggers
  // the download.
  Minutes(1);
  EXPECT_EQ(Requests(QStringLiteral("questions")), 3);
  EXPECT_EQ(Requests(QStringLiteral("faq")), 1);
}

TEST_F(QuestionsNotifier, AFailedAttemptBlocksTheNextCheckUntilItsIntervalHasPassed) {
  Checked({StoredThread(1, 1, QStringLiteral("Czeka"), 5, false)});
  StartQuiet();
  // Every request from here on answers 503, so the next download fails.
  Service.SetHandler([](const TTestServiceRequest&) { return TTestServiceReply{503, QByteArrayLiteral("{}"), 0}; });
  Minutes(90);  // due since 30 minutes; fails
  EXPECT_EQ(Requests(QStringLiteral("questions")), 1);
  EXPECT_FALSE(Notifier->LastResult().Error.isEmpty());
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania do QEL z serwera: ")));
  Minutes(30);  // the last success is two hours old, the attempt half an hour
  EXPECT_EQ(Requests(QStringLiteral("questions")), 1);
  // 61 minutes after the failed attempt the hourly interval has passed again, and the retry goes
  // out.
  Minutes(31);
  EXPECT_EQ(Requests(QStringLiteral("questions")), 2);
}

TEST_F(QuestionsNotifier, TheCaptionAndTheBadgeCountUnreadAnswers) {
  // Three threads stored with 5 and an answer count; the fourth, stored with 6, adds nothing to
  // the caption or the badge.
  Checked({StoredThread(1, 1, QStringLiteral("A"), 5, true), StoredThread(2, 2, QStringLiteral("B"), 5, true),
           StoredThread(3, 3, QStringLiteral("C"), 5, true), StoredThread(4, 4, QStringLiteral("Cudze"), 6, true)});
  StartQuiet();
  EXPECT_EQ(Notifier->ButtonCaption(), QStringLiteral("Pytania i odpowiedzi (3)"));
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Pytania i odpowiedzi (3)"));
  EXPECT_EQ(TAppTaskbarBadge::Count(), 3);
  EXPECT_EQ(TAppTaskbarBadge::Hint(), QStringLiteral("Nowe odpowiedzi QEL na pytania: 3."));
  for (int32_t id : {1, 2, 3}) Questions().MarkRead(id, 5);
  // RefreshUnread rereads the store; with nothing unread the caption loses its bracketed count and
  // the badge its hint.
  Notifier->RefreshUnread();
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Pytania i odpowiedzi"));
  EXPECT_EQ(TAppTaskbarBadge::Count(), 0);
  EXPECT_EQ(TAppTaskbarBadge::Hint(), QString());

  // Destroyed: the badge and its action go.
  Questions().Apply({StoredThread(5, 105, QStringLiteral("D"), 5, true)}, 105, TAppQuestionLimit(), -1);
  Notifier->RefreshUnread();
  EXPECT_TRUE(TAppTaskbarBadge::CanOpen());
  Manager.reset();
  EXPECT_EQ(TAppTaskbarBadge::Count(), 0);
  EXPECT_FALSE(TAppTaskbarBadge::CanOpen());
}

TEST_F(QuestionsNotifier, StoreErrorsAreLoggedAndShowNoCount) {
  Checked({StoredThread(1, 1, QStringLiteral("A"), 5, true)});
  StartQuiet();
  EXPECT_EQ(Notifier->Unread(), 1);
  // Without the read-state table the count query fails: it is logged and shown as zero, not as the
  // former one.
  Db->ExecSQL(QStringLiteral("DROP TABLE pytanie_przeczytane"));
  Notifier->RefreshUnread();
  EXPECT_EQ(Notifier->Unread(), 0);
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Pytania i odpowiedzi"));
  EXPECT_EQ(TAppTaskbarBadge::Count(), 0);
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania do QEL - liczba nowych odpowiedzi: ")));
  // With the state table gone as well, five fake hours pass without a single request; the failure
  // is logged and the timer keeps running.
  Db->ExecSQL(QStringLiteral("DROP TABLE pytanie_stan"));
  Minutes(5 * 60);
  EXPECT_EQ(Requests(QStringLiteral("questions")), 0);
  EXPECT_EQ(Requests(QStringLiteral("faq")), 0);
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania i odpowiedzi z serwera QEL: ")));
  EXPECT_TRUE(Notifier->CheckTimer()->isActive());
}

TEST_F(QuestionsNotifier, AClickOpensMyQuestionsWithUnreadAnswersElseTheFaq) {
  Checked();
  StartQuiet();
  // Nothing unread: the window opens on the FAQ; with an answer unread it opens on the questions
  // page, which marks that answer read.
  Notifier->Button()->Click();
  EXPECT_EQ(Pages, QList<int>{TfrmAppQuestions::pgFaq});
  Questions().Apply({StoredThread(1, 101, QStringLiteral("A"), 5, true)}, 101, TAppQuestionLimit(), -1);
  Notifier->Button()->Click();
  EXPECT_EQ(Pages, (QList<int>{TfrmAppQuestions::pgFaq, TfrmAppQuestions::pgQuestions}));
  // Opened on its page, the answer was read: the count fell after the window.
  EXPECT_EQ(Notifier->Unread(), 0);
  // The badge opens the window too.
  Questions().Apply({StoredThread(2, 102, QStringLiteral("B"), 5, true)}, 102, TAppQuestionLimit(), -1);
  Notifier->RefreshUnread();
  // The badge opens the same window through the action the notifier gave it, again on the
  // questions page, and leaves no check running.
  EXPECT_TRUE(TAppTaskbarBadge::Open());
  EXPECT_EQ(Pages.size(), 3);
  EXPECT_EQ(Pages.last(), TfrmAppQuestions::pgQuestions);
  EXPECT_FALSE(Notifier->Checking());
}

TEST_F(QuestionsNotifier, ASendFromTheWindowForcesBothChecksWhenItCloses) {
  Checked();
  StartQuiet();
  EXPECT_EQ(Service.RequestCount(), 0);
  // The replaced ask window reports a sent question with id 9 and success, so AskQuestion called
  // inside the questions window counts as a send.
  TfrmAppQuestionAsk::Replacement = [](const TAppQuestionSettings&, TAppQuestionRepository*, TAppFaqRepository*,
                                       TAppQuestionAskMode, const TAppQuestionThread&, int32_t& ASentId) {
    ASentId = 9;
    return true;
  };
  OnWindow = [](TfrmAppQuestions& AForm) { AForm.AskQuestion(); };
  Notifier->Button()->Click();
  // The window's own pair was dropped with it; the notifier's forced pair runs.
  EXPECT_TRUE(Notifier->Checking());
  EXPECT_TRUE(Notifier->FaqChecking());
  Wait();
  EXPECT_EQ(Requests(QStringLiteral("questions")), 2);
  EXPECT_EQ(Requests(QStringLiteral("faq")), 2);
  // Without a send nothing is forced.
  OnWindow = nullptr;
  Notifier->Button()->Click();
  Wait();
  // Four requests before, four after: a window closed without a send forces no check.
  EXPECT_EQ(Service.RequestCount(), 4);
}

TEST_F(QuestionsNotifier, StartRemovesExpiredThreadsAndWithoutAStoreDoesNothing) {
  TAppQuestionThread old = StoredThread(1, 1, QStringLiteral("Stare"), 5, true);
  // Removal due an hour after the start clock; the young thread's in ten days. Moving the clock
  // one day makes only the old one expired.
  old.DeleteAt = Clock.addSecs(3600);
  TAppQuestionThread young = StoredThread(2, 2, QStringLiteral("Nowe"), 5, true);
  young.DeleteAt = Clock.addDays(10);
  Checked({old, young});
  ASSERT_EQ(Questions().Count(), 2);
  Clock = Clock.addDays(1);
  StartQuiet();
  EXPECT_TRUE(Logged(QStringLiteral("[INFORMACJA] Pytania do QEL: usunięto 1 pytań po terminie usunięcia.")))
      << LogLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Questions().Count(), 1);
  EXPECT_EQ(Notifier->Unread(), 1);

  // Without a supported connection: no count, no request, no window.
  const int requests = Service.RequestCount();
  Manager.reset();
  Manager = std::make_unique<TAppBarManager>(nullptr);
  Bar = Manager->AddBar(QStringLiteral("Pomoc"));
  Notifier = TAppQuestionsNotifier::Attach(Manager.get(), Bar);
  TAppQuestionSettings none = QuestionSettings();
  // The getter yields no connection, so the notifier has no store; the tick and the click below
  // must leave the request count unchanged.
  none.Messages.Connection = [] { return static_cast<TDbConnection*>(nullptr); };
  Notifier->Start(none);
  Wait();
  EXPECT_EQ(Notifier->Unread(), 0);
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Pytania i odpowiedzi"));
  QMetaObject::invokeMethod(Notifier->CheckTimer(), "timeout");
  Wait();
  Notifier->Button()->Click();
  EXPECT_EQ(Service.RequestCount(), requests);
  EXPECT_FALSE(Notifier->Checking());
  EXPECT_FALSE(Notifier->FaqChecking());
}

} // namespace
