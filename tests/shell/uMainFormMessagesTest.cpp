// The maker's messages in the main window: the button in the "Pomoc" group and the notice after the
// login, the restart for a new user, and an installation without the service configured; over a real
// SQLite database and the loopback service.
#include "db/uDatabase.h"
#include "service/uAppFaq.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppQuestionRepository.h"
#include "service/windows/uAppMessagesNotifier.h"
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

#include <QThreadPool>

#include <memory>

namespace {

TUser User(int32_t AId, const QString& ALogin) {
  TUser user;
  user.Id = AId;
  user.Login = ALogin;
  user.FullName = ALogin;
  user.IsActive = true;
  return user;
}

TAppMessage Message(int32_t AId) {
  TAppMessage message;
  message.Id = AId;
  message.Revision = AId;
  message.Title = QStringLiteral("Wiadomość %1").arg(AId);
  message.Category = QStringLiteral("Poradnik");
  message.PublishedAt = QDateTime(QDate(2026, 3, AId), QTime(9, 0));
  message.Content = QStringLiteral("Treść");
  return message;
}

class MainFormMessages : public TMainFormServiceTest {
protected:
  void SetUp() override {
    TMainFormServiceTest::SetUp();
    Session.User = User(1, QStringLiteral("Admin"));
  }
  TAppMessageRepository Store() {
    TAppMessageRepository store(&Session.Database->UniConnection(), QStringLiteral("QEL_VARENTA"));
    store.CreateSchema();
    return store;
  }
  // The questions and the FAQ just downloaded, so that only the messages may go to the service.
  void QuestionsChecked() {
    TAppQuestionRepository questions(&Session.Database->UniConnection(), QStringLiteral("QEL_VARENTA"));
    questions.CreateSchema();
    questions.MarkChecked();
    TAppFaqRepository faq(&Session.Database->UniConnection(), QStringLiteral("QEL_VARENTA"));
    faq.CreateSchema();
    faq.MarkChecked();
  }

};

TEST_F(MainFormMessages, AfterTheLoginTheHelpGroupCountsTheUnreadAndTheNoticeShows) {
  TEnvOverride token("VARENTA_SERVICE_TOKEN", QByteArrayLiteral("token-testowy"));
  Store().Apply({Message(1), Message(2)}, 2);
  QuestionsChecked();
  Open();
  EXPECT_EQ(HelpCaptions(), (QStringList{QStringLiteral("O programie"), QStringLiteral("Wiadomości (2)"),
                                         QStringLiteral("Pytania i odpowiedzi")}));
  EXPECT_EQ(Form->Messages()->Settings().UserId, 1);
  EXPECT_EQ(Form->Messages()->Settings().Product, QStringLiteral("QEL_VARENTA"));
  EXPECT_EQ(Form->Messages()->Settings().ProgramTitle, QStringLiteral("Varenta"));
  EXPECT_FALSE(Form->Messages()->Settings().PublicKey.isEmpty());
  EXPECT_FALSE(Form->Messages()->Settings().Server);
  EXPECT_EQ(Form->Messages()->Settings().Token(), QStringLiteral("token-testowy"));
  EXPECT_EQ(Form->NoticePanel()->Panel()->Text(), QStringLiteral("Nowe wiadomości od QEL: 2"));
  EXPECT_EQ(Service.RequestCount(), 0);  // the stored download is recent

  // A user switch starts it again for the new user.
  Store().SetRead(1, 2, true);
  Form->ExecuteLogin = [](TVarentaSession&, TUser& AUser) {
    AUser = User(2, QStringLiteral("jnowak"));
    return loSuccess;
  };
  Form->SwitchUser();
  Wait();
  EXPECT_EQ(Form->Messages()->Settings().UserId, 2);
  EXPECT_EQ(HelpCaptions().value(1), QStringLiteral("Wiadomości (1)"));
  EXPECT_EQ(Form->NoticePanel()->Panel()->Text(), QStringLiteral("Nowe wiadomości od QEL: 1"));

  // The connection is read at each call: once it is gone nothing is counted.
  Session.Database->UniConnection().Disconnect();
  Form->Messages()->RefreshUnread();
  EXPECT_EQ(Form->Messages()->Unread(), 0);
  EXPECT_EQ(HelpCaptions().value(1), QStringLiteral("Wiadomości"));
}

TEST_F(MainFormMessages, WithoutATokenNothingIsSentAndTheTokenNeverReachesTheLog) {
  {
    TEnvOverride token("VARENTA_SERVICE_TOKEN", QByteArray());
    Open();
    EXPECT_EQ(Service.RequestCount(), 0);
    EXPECT_TRUE(Logged(QStringLiteral("OSTRZEŻENIE"), QStringLiteral("Wiadomości z serwera QEL: ") +
                                                           TServiceHttp::NotConfiguredText()))
        << LogText().toStdString();
    EXPECT_EQ(HelpCaptions().value(1), QStringLiteral("Wiadomości"));
    Form.reset();
  }
  const QByteArray secret = QByteArrayLiteral("tajny-token-7f3a9c");
  TEnvOverride token("VARENTA_SERVICE_TOKEN", secret);
  Service.AddMessage(WireMessage(1, 11));
  QuestionsChecked();
  Open();
  EXPECT_EQ(Service.RequestCount(), 1);
  EXPECT_TRUE(Service.Requests().constFirst().Body.contains(secret));
  EXPECT_EQ(HelpCaptions().value(1), QStringLiteral("Wiadomości (1)"));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Wiadomości z serwera QEL: nowych 1, zmienionych 0, "
                                                                  "wycofanych 0.")));
  EXPECT_FALSE(TTestFolder::Read(LogOptions().FilePath).contains(secret));
}

// Writes the main window's "Pomoc" tab with the messages button to PNG files when VARENTA_MAIN_PNG names a
// folder.
TEST_F(MainFormMessages, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_MAIN_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_MAIN_PNG not set";
  TEnvOverride token("VARENTA_SERVICE_TOKEN", QByteArrayLiteral("token-testowy"));
  Store().Apply({Message(1), Message(2)}, 2);
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    Open();
    Form->Ribbon()->SetActiveTab(Form->HelpTab());
    for (const QSize size : {QSize(1100, 840), QSize(800, 480)}) {
      // The program shows the window maximized; shown in a normal state here, the fit of the first showing
      // would hold it at its first width.
      Form->setMinimumSize(800, 480);
      Form->resize(size);
      Form->show();
      QCoreApplication::processEvents();
      Form->Ribbon()->Relayout();
      QCoreApplication::processEvents();
      ASSERT_TRUE(Form->grab().save(folder + QStringLiteral("/main-messages-%1-%2.png")
                                                 .arg(size.width())
                                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
    Form.reset();
  }
}

} // namespace
