// The messages notifier over SQLite and the loopback service, with its clock and timers in the test's
// hands: when it downloads, its caption and badge, the important messages shown by themselves, errors.
#include "service/windows/uAppMessagesForm.h"
#include "service/windows/uAppMessagesNotifier.h"
#include "ui/uAppRibbon.h"
#include "uServiceWindowsTestSupport.h"

#include <QTimer>

namespace {

QDateTime At(int ADay) { return QDateTime(QDate(2026, 3, ADay), QTime(10, 0)); }

class MessagesNotifier : public TServiceWindowsTest {
protected:
  void SetUp() override {
    TServiceWindowsTest::SetUp();
    Manager = std::make_unique<TAppBarManager>(nullptr);
    Bar = Manager->AddBar(QStringLiteral("Pomoc"));
    // Attach adds exactly one button link to Bar and makes the manager the notifier's parent, so
    // resetting Manager also destroys the notifier, its timers and its badge action.
    Notifier = TAppMessagesNotifier::Attach(Manager.get(), Bar);
    // A minute ahead of the store's own clock, which stamps the checks.
    Clock = QDateTime::currentDateTime().addSecs(60);
    // The notifier reads the time only through this lambda, so the four-hour spacing of downloads
    // follows Clock as moved by Hours, never the wall clock.
    Notifier->SetClock([this] { return Clock; });
    // Every messages window is answered at once; the message it opened on is noted.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      // Only messages windows are recorded, by the id of the message they opened on, so tests can
      // check both which message opened and how often; other dialogs are just cancelled.
      if (auto* form = dynamic_cast<TfrmAppMessages*>(&ADialog)) Windows << form->Current().Id;
      return int(mrCancel);
    });
  }
  // The manager goes before the base teardown so the notifier and everything it owns are gone
  // before the base fixture's own state is torn down.
  void TearDown() override {
    Manager.reset();
    TServiceWindowsTest::TearDown();
  }
  // Moves the test clock on and emits the hourly timer's timeout by hand, whether or not the timer
  // is active; Wait then lets any download the tick started finish. Example: three calls of
  // Hours(1) after a check leave Clock three hours past it, short of four, so no request is sent.
  void Hours(int AHours) {
    Clock = Clock.addSecs(AHours * 3600);
    QMetaObject::invokeMethod(Notifier->CheckTimer(), "timeout");
    Wait();
  }
  // Showing an important message goes through the modal responder at once, so unlike Hours this
  // needs no Wait.
  void TickImportant() { QMetaObject::invokeMethod(Notifier->ImportantTimer(), "timeout"); }

  std::unique_ptr<TAppBarManager> Manager;
  TAppBar* Bar = nullptr;
  TAppMessagesNotifier* Notifier = nullptr;
  QDateTime Clock;
  // Message ids in the order the messages window was opened, one entry per opening.
  QList<int32_t> Windows;
};

TEST_F(MessagesNotifier, AttachMakesTheButtonTimersAndBadgeAction) {
  EXPECT_EQ(Notifier->parent(), Manager.get());
  ASSERT_EQ(Bar->ItemLinks()->Count(), 1);
  TAppBarButton* button = Notifier->Button();
  EXPECT_EQ(Bar->ItemLinks()->At(0)->Item(), button);
  EXPECT_EQ(button->Caption(), QStringLiteral("Wiadomości"));
  EXPECT_EQ(button->Hint(),
            QStringLiteral("Poradniki i komunikaty QEL Software pobrane z serwera - przeglądanie i wyszukiwanie"));
  EXPECT_FALSE(button->Icon().isNull());
  // 3600000 ms is one hour and 2000 ms two seconds; the check timer ticks hourly while the
  // four-hour spacing is decided by the clock on each tick.
  EXPECT_EQ(Notifier->CheckTimer()->interval(), 3600000);
  EXPECT_EQ(Notifier->ImportantTimer()->interval(), 2000);
  EXPECT_FALSE(Notifier->CheckTimer()->isActive());
  EXPECT_FALSE(Notifier->ImportantTimer()->isActive());
  // Not started: a click opens nothing.
  button->Click();
  EXPECT_TRUE(Windows.isEmpty());

  // A null manager with a valid bar, then a valid manager with a null bar: both must throw the
  // same argument exception.
  for (auto* manager : {static_cast<TAppBarManager*>(nullptr), Manager.get()}) {
    try {
      TAppMessagesNotifier::Attach(manager, manager ? nullptr : Bar);
      ADD_FAILURE();
    } catch (const EArgumentNilException& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Wiadomości wymagają menedżera pasków i grupy wstążki."));
    }
  }
}

TEST_F(MessagesNotifier, StartDownloadsAtOnceThenOnlyEveryFourHours) {
  Service.AddMessage(WireMessage(1, 11));
  Service.AddMessage(WireMessage(2, 12));
  // Start sends the first download at once, so Checking is true straight after Start and false
  // only after Wait.
  Notifier->Start(Settings());
  EXPECT_TRUE(Notifier->CheckTimer()->isActive());
  EXPECT_TRUE(Notifier->Checking());
  Wait();
  EXPECT_FALSE(Notifier->Checking());
  EXPECT_EQ(Service.RequestCount(), 1);
  EXPECT_EQ(Notifier->ButtonCaption(), QStringLiteral("Wiadomości (2)"));
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Wiadomości (2)"));
  EXPECT_EQ(TAppTaskbarBadge::Count(), 2);
  EXPECT_EQ(TAppTaskbarBadge::Hint(), QStringLiteral("Nieprzeczytane wiadomości od QEL: 2."));
  EXPECT_TRUE(Logged(QStringLiteral("[INFORMACJA] Wiadomości z serwera QEL: nowych 2, zmienionych 0, wycofanych 0.")));

  // Three ticks leave the clock three hours after the check, which is below four hours, so the
  // request count stays at one.
  for (int hour = 1; hour <= 3; ++hour) Hours(1);
  EXPECT_EQ(Service.RequestCount(), 1);
  Hours(1);  // four hours since the check
  EXPECT_EQ(Service.RequestCount(), 2);

  // A failed attempt waits four hours as well.
  Service.SetHandler([](const TTestServiceRequest&) { return TTestServiceReply{503, QByteArrayLiteral("{}"), 0}; });
  Hours(4);
  EXPECT_EQ(Service.RequestCount(), 3);
  EXPECT_FALSE(Notifier->LastResult().Error.isEmpty());
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Wiadomości z serwera QEL: ")));
  EXPECT_EQ(Notifier->Unread(), 2);
  for (int hour = 1; hour <= 3; ++hour) Hours(1);
  EXPECT_EQ(Service.RequestCount(), 3);
  Hours(1);
  EXPECT_EQ(Service.RequestCount(), 4);

  // The store's own last check counts too: a later start within four hours sends nothing.
  Service.SetHandler({});
  Hours(4);
  EXPECT_EQ(Service.RequestCount(), 5);
  Notifier->Start(Settings());
  Wait();
  EXPECT_EQ(Service.RequestCount(), 5);
}

TEST_F(MessagesNotifier, CaptionAndBadgeFollowTheUnreadCount) {
  Keep({StoredMessage(1, At(1), QStringLiteral("A")), StoredMessage(2, At(2), QStringLiteral("B"))});
  Notifier->Start(Settings());
  Wait();
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Wiadomości (2)"));
  // Marks both messages read for user 5; RefreshUnread then recounts from the store without any
  // download, and at zero the caption loses its count and the badge hint is empty.
  Store().SetRead(1, 5, true);
  Store().SetRead(2, 5, true);
  Notifier->RefreshUnread();
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Wiadomości"));
  EXPECT_EQ(TAppTaskbarBadge::Count(), 0);
  EXPECT_EQ(TAppTaskbarBadge::Hint(), QString());
}

TEST_F(MessagesNotifier, WithoutAConnectionOrWithAClosedOneNothingIsCountedOrSent) {
  Keep({StoredMessage(1, At(1), QStringLiteral("A"))});
  TAppMessageSettings none = Settings();
  // A provider that returns no connection: Start counts nothing and leaves the plain caption.
  none.Connection = [] { return static_cast<TDbConnection*>(nullptr); };
  Notifier->Start(none);
  Wait();
  EXPECT_EQ(Notifier->Unread(), 0);
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Wiadomości"));
  // With a closed connection even five hours on the clock sends no request and leaves Checking
  // false.
  Db->Disconnect();
  Notifier->Start(Settings());
  Hours(5);
  EXPECT_EQ(Notifier->Unread(), 0);
  EXPECT_EQ(Service.RequestCount(), 0);
  EXPECT_FALSE(Notifier->Checking());
}

TEST_F(MessagesNotifier, ButtonAndBadgeOpenTheWindowAndTheCountFallsAfterReading) {
  Keep({StoredMessage(1, At(1), QStringLiteral("A")), StoredMessage(2, At(2), QStringLiteral("B"))});
  Notifier->Start(Settings());
  Wait();
  // Opening lands on message 2, the later of the two, and marks it read, so the caption falls from
  // 2 to 1.
  Notifier->Button()->Click();
  EXPECT_EQ(Windows, QList<int32_t>{2});  // the newest, read by opening
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Wiadomości (1)"));
  // The badge opens through the same path and again lands on message 2, the newest, even though it
  // is already read.
  EXPECT_TRUE(TAppTaskbarBadge::Open());
  EXPECT_EQ(Windows, (QList<int32_t>{2, 2}));
}

TEST_F(MessagesNotifier, AnImportantMessageWaitsForTheModalWindowAndShowsOncePerLogin) {
  // Two important messages and one ordinary; PendingImportant holds the id of the one important
  // message queued to show, the older one first, and 0 when none is queued.
  Keep({StoredMessage(1, At(1), QStringLiteral("Starsza ważna"), true),
        StoredMessage(2, At(2), QStringLiteral("Nowsza ważna"), true), StoredMessage(3, At(3), QStringLiteral("Zwykła"))});
  Notifier->Start(Settings());
  Wait();
  EXPECT_EQ(Notifier->PendingImportant(), 1);
  EXPECT_TRUE(Notifier->ImportantTimer()->isActive());

  // A tick while another window runs through the modal routine opens nothing.
  QDialog other;
  bool opened = true;
  // SetResponder returns the previous responder; it is put back straight after, so later messages
  // windows are recorded in Windows again.
  TAppModal::TResponder messages = TAppModal::SetResponder([&](QDialog&) {
    opened = Notifier->ShowImportantIfIdle();
    return int(mrOk);
  });
  TAppModal::Execute(other);
  TAppModal::SetResponder(messages);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(Windows.isEmpty());
  EXPECT_EQ(Notifier->PendingImportant(), 1);

  // With no modal window running, the tick opens message 1, records it in Shown and stops the
  // important timer.
  TickImportant();
  EXPECT_EQ(Windows, QList<int32_t>{1});
  EXPECT_EQ(Notifier->Shown(), QList<int32_t>{1});
  EXPECT_FALSE(Notifier->ImportantTimer()->isActive());
  // The newer only after the next check or start.
  TickImportant();
  EXPECT_EQ(Windows, QList<int32_t>{1});
  Notifier->Start(Settings());
  Wait();
  EXPECT_EQ(Notifier->PendingImportant(), 2);
  TickImportant();
  EXPECT_EQ(Windows, (QList<int32_t>{1, 2}));

  // Both were read by opening; marked unread again they are not shown twice in one login.
  Store().SetRead(1, 5, false);
  Store().SetRead(2, 5, false);
  Notifier->Start(Settings());
  Wait();
  EXPECT_EQ(Notifier->PendingImportant(), 0);
  EXPECT_FALSE(Notifier->ImportantTimer()->isActive());

  // Another user's start forgets what was shown.
  Notifier->Start(Settings(6));
  Wait();
  EXPECT_TRUE(Notifier->Shown().isEmpty());
  EXPECT_EQ(Notifier->PendingImportant(), 1);
  // Going back to user 5 is again a change of user: Shown stays empty and message 1 is queued
  // straight from Start, before any Wait.
  Notifier->Start(Settings(5));
  EXPECT_TRUE(Notifier->Shown().isEmpty());
  EXPECT_EQ(Notifier->PendingImportant(), 1);
}

TEST_F(MessagesNotifier, StoreErrorsAreLoggedAndChangeNothingElse) {
  Keep({StoredMessage(1, At(1), QStringLiteral("A"))});
  Notifier->Start(Settings());
  Wait();
  EXPECT_EQ(Notifier->Unread(), 1);
  const int requests = Service.RequestCount();
  // Without the read-marks table the unread query fails; RefreshUnread only logs a warning and
  // keeps the last count of 1 and its caption.
  Db->ExecSQL(QStringLiteral("DROP TABLE wiadomosc_przeczytana"));
  Notifier->RefreshUnread();
  EXPECT_EQ(Notifier->Unread(), 1);
  EXPECT_EQ(Notifier->Button()->Caption(), QStringLiteral("Wiadomości (1)"));
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Wiadomości z serwera QEL - liczba nieprzeczytanych: ")));
  // Without the state table a check cannot read its last-check state, so it logs a warning and
  // sends nothing, while the hourly timer keeps running.
  Db->ExecSQL(QStringLiteral("DROP TABLE wiadomosc_stan"));
  Hours(5);
  EXPECT_EQ(Service.RequestCount(), requests);
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Wiadomości z serwera QEL: ")));
  EXPECT_TRUE(Notifier->CheckTimer()->isActive());
}

TEST_F(MessagesNotifier, DestroyingClearsTheBadgeAndItsActionAndDropsARunningDownload) {
  Keep({StoredMessage(1, At(1), QStringLiteral("A"))});
  Service.AddMessage(WireMessage(7, 200));
  Notifier->Start(Settings());
  // The count and the badge action are already set from the stored message right after Start,
  // while the download is still running.
  EXPECT_EQ(TAppTaskbarBadge::Count(), 1);
  EXPECT_TRUE(TAppTaskbarBadge::CanOpen());
  Manager.reset();
  EXPECT_EQ(TAppTaskbarBadge::Count(), 0);
  EXPECT_FALSE(TAppTaskbarBadge::CanOpen());
  // After Wait the store still holds only the one message: the reply carrying message 7 arrived
  // with no notifier left to store it.
  Wait();
  EXPECT_EQ(Store().Count(), 1);
}

} // namespace
