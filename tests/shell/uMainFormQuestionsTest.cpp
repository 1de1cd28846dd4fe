// The questions to the maker in the main window: the button after the messages' in the "Pomoc" group,
// the settings built from the session, both counts on the notice panel, the restart for a new user, and
// the downloads from the loopback service; over a real SQLite database.
#include "db/uDatabase.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppQuestionRepository.h"
#include "service/uAppQuestionUpdate.h"
#include "service/windows/uAppMessagesNotifier.h"
#include "service/windows/uAppQuestionsForm.h"
#include "shell/uVarentaApp.h"
#include "shell/uVarentaMainForm.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestServiceServer.h"
#include "uServiceTestSupport.h"
#include "uMainFormServiceTestSupport.h"
#include "uStartupTestSupport.h"
#include "ui/uAppNotices.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppStatusBar.h"
#include "ui/uAppTaskbarBadge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>

#include <memory>

namespace {

// The full name has two spaces between its words; the test below expects UserName "Jan Kowalski
// (Admin)" with one, so the settings collapse the gap and append the login in parentheses.
TUser User(int32_t AId, const QString& ALogin, bool AAdmin) {
  TUser user;
  user.Id = AId;
  user.Login = ALogin;
  user.FullName = QStringLiteral("Jan  Kowalski");
  user.IsActive = true;
  user.IsAdmin = AAdmin;
  return user;
}

// A thread whose last entry came from QEL an hour after it was opened, with its revision equal to
// its id; AAuthor decides whose count it enters, since a non-administrator counts only their own
// threads.
TAppQuestionThread Answered(int32_t AId, int AAuthor) {
  TAppQuestionThread thread;
  thread.Id = AId;
  thread.Revision = AId;
  thread.Subject = QStringLiteral("Pytanie %1").arg(AId);
  thread.Area = QStringLiteral("Inne");
  thread.Status = aqsAnswered;
  thread.AuthorId = AAuthor;
  thread.CreatedAt = QDateTime(QDate(2026, 4, 1), QTime(9, 0));
  thread.LastEntryAt = thread.CreatedAt.addSecs(3600);
  thread.LastFrom = aqfQel;
  return thread;
}

// Logs in user 1 as an administrator, so every thread is counted until a switch to another user.
class MainFormQuestions : public TMainFormServiceTest {
protected:
  void SetUp() override {
    TMainFormServiceTest::SetUp();
    Session.User = User(1, QStringLiteral("Admin"), true);
  }
  TDbConnection* Connection() { return &Session.Database->UniConnection(); }
  // Counts recorded requests whose path ends in "/" plus the action; for "questions" a path
  // ".../questions" counts, while ".../myquestions" does not, because of the slash.
  int Requests(const QString& AAction) const {
    int count = 0;
    for (const TTestServiceRequest& request : Service.Requests())
      if (request.Path.endsWith(QLatin1Char('/') + AAction)) ++count;
    return count;
  }

  // As a member, the override is set before SetUp runs and lasts through TearDown, so every Open
  // in this fixture sees the token.
  TEnvOverride Token{"VARENTA_SERVICE_TOKEN", QByteArrayLiteral("token-testowy")};
};

TEST_F(MainFormQuestions, TheButtonFollowsTheMessagesAndBothRestartForANewUser) {
  TAppMessageRepository messages(Connection(), QStringLiteral("QEL_VARENTA"));
  messages.CreateSchema();
  TAppMessage message;
  message.Id = 1;
  message.Revision = 1;
  message.Title = QStringLiteral("Wiadomość");
  message.Category = QStringLiteral("Poradnik");
  message.PublishedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
  message.Content = QStringLiteral("Treść");
  // One stored message, still unread by anyone, gives the "Wiadomości (1)" caption.
  messages.Apply({message}, 1);
  TAppQuestionRepository questions(Connection(), QStringLiteral("QEL_VARENTA"));
  questions.CreateSchema();
  // Applying the threads also counts as a check of the question store, since no "questions"
  // request is expected after Open.
  questions.Apply({Answered(1, 1), Answered(2, 2)}, 2, TAppQuestionLimit(), -1);
  TAppFaqRepository faq(Connection(), QStringLiteral("QEL_VARENTA"));
  faq.CreateSchema();
  // The FAQ is marked checked so that Open downloads nothing at all from the service.
  faq.MarkChecked();
  Open();
  // An administrator counts every thread.
  EXPECT_EQ(HelpCaptions(), (QStringList{QStringLiteral("O programie"), QStringLiteral("Wiadomości (1)"),
                                         QStringLiteral("Pytania i odpowiedzi (2)")}));
  const TAppQuestionSettings& settings = Form->Questions()->Settings();
  EXPECT_EQ(settings.UserId(), 1);
  EXPECT_EQ(settings.UserName, QStringLiteral("Jan Kowalski (Admin)"));
  EXPECT_TRUE(settings.IsAdmin);
  EXPECT_EQ(settings.AppVersion, TVarentaApp::ProgramVersion());
  EXPECT_EQ(settings.ProductKey(), QStringLiteral("QEL_VARENTA"));
  EXPECT_FALSE(settings.Server);
  EXPECT_FALSE(settings.FaqServer);
  EXPECT_TRUE(settings.Areas.isEmpty());
  EXPECT_EQ(settings.Messages.Token(), QStringLiteral("token-testowy"));
  // The notice sums both sources: 1 unread message plus 2 answered threads gives 3, while the
  // badge hint below names each source separately.
  EXPECT_EQ(Form->NoticePanel()->Panel()->Text(), QStringLiteral("Nowe wiadomości od QEL: 3"));
  EXPECT_EQ(TAppTaskbarBadge::Hint(),
            QStringLiteral("Nieprzeczytane wiadomości od QEL: 1. Nowe odpowiedzi QEL na pytania: 2."));
  // Stores checked this recently are not downloaded again.
  EXPECT_EQ(Requests(QStringLiteral("questions")), 0);  // both stores were just checked

  // The login dialog is replaced, so SwitchUser logs in user 2 as a non-administrator at once.
  Form->ExecuteLogin = [](TVarentaSession&, TUser& AUser) {
    AUser = User(2, QStringLiteral("jnowak"), false);
    return loSuccess;
  };
  Form->SwitchUser();
  // The restart for the new user runs in the background; Wait lets its recount arrive before the
  // checks.
  Wait();
  EXPECT_EQ(Form->Messages()->Settings().UserId, 2);
  EXPECT_EQ(Form->Questions()->Settings().UserId(), 2);
  EXPECT_FALSE(Form->Questions()->Settings().IsAdmin);
  EXPECT_EQ(Form->Questions()->Settings().UserName, QStringLiteral("Jan Kowalski (jnowak)"));
  // Only the user's own thread now.
  EXPECT_EQ(HelpCaptions().value(2), QStringLiteral("Pytania i odpowiedzi (1)"));
}

// Neither the question store nor the FAQ is marked checked, so Open downloads both from the
// loopback service.
TEST_F(MainFormQuestions, NeverCheckedStoresAreDownloadedFromTheConfiguredService) {
  // Its author id 1 matches the logged-in administrator, and "lastFrom" set to "qel" makes it an
  // answered thread that enters the count.
  QJsonObject thread{{QStringLiteral("id"), 5},
                     {QStringLiteral("revision"), 9},
                     {QStringLiteral("subject"), QStringLiteral("Jak wydać towar?")},
                     {QStringLiteral("area"), QStringLiteral("Inne")},
                     {QStringLiteral("status"), QStringLiteral("answered")},
                     {QStringLiteral("author"), QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Admin")}}},
                     {QStringLiteral("createdAt"), QStringLiteral("2026-04-01T10:00:00Z")},
                     {QStringLiteral("lastEntryAt"), QStringLiteral("2026-04-02T08:00:00Z")},
                     {QStringLiteral("lastFrom"), QStringLiteral("qel")},
                     {QStringLiteral("entries"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), 50},
                                             {QStringLiteral("from"), QStringLiteral("qel")},
                                             {QStringLiteral("createdAt"), QStringLiteral("2026-04-02T08:00:00Z")},
                                             {QStringLiteral("content"), QStringLiteral("Tak.")}}}}};
  Service.AddQuestion(thread);
  Service.AddFaq(WireMessage(3, 30, QStringLiteral("Inwentaryzacja")));
  Open();
  EXPECT_EQ(Requests(QStringLiteral("questions")), 1);
  // FAQ requests are told apart by the JSON body's "kind" field rather than by their path.
  int faqRequests = 0;
  for (const TTestServiceRequest& request : Service.Requests())
    if (QJsonDocument::fromJson(request.Body).object().value(QStringLiteral("kind")).toString() == QStringLiteral("faq"))
      ++faqRequests;
  EXPECT_EQ(faqRequests, 1);
  // The one downloaded answered thread gives the count of 1.
  EXPECT_EQ(HelpCaptions().value(2), QStringLiteral("Pytania i odpowiedzi (1)"));
  TAppFaqRepository faq(Connection(), QStringLiteral("QEL_VARENTA"));
  // The FAQ item served above was stored locally.
  EXPECT_EQ(faq.Count(), 1);
}

} // namespace
