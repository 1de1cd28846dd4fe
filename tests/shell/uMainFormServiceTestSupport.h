/*
 * Provides a gtest fixture that opens the program's main window over a SQLite test database in the
 * test folder, with the maker's service pointed at a loopback TTestServiceServer through
 * environment overrides for its address and public key. SetUp prepares the session's database and
 * clears the taskbar badge. A test fills the stores, then calls Open, which builds the window,
 * initializes it with Session and waits for its background work. TearDown destroys the window
 * before draining that work and clearing the badge again, so no count or overlay carries into the
 * next test.
 */
#pragma once
// The program's main window over a test database, with the maker's service on 127.0.0.1.
#include "db/uDatabase.h"
#include "shell/uVarentaMainForm.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestServiceServer.h"
#include "uServiceTestSupport.h"
#include "uStartupTestSupport.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppTaskbarBadge.h"

#include <QThreadPool>

#include <memory>

class TMainFormServiceTest : public TStartupTest {
protected:
  void SetUp() override {
    TStartupTest::SetUp();
    // Finalize first drops any counts an earlier test left behind; the empty overlay function then
    // takes every badge update, so the counts are still kept but nothing is drawn.
    TAppTaskbarBadge::Finalize();
    TAppTaskbarBadge::SetOverlayFunc([](QWidget*, const QImage&, const QString&) {});
    Session.Database = new TdmDatabase;
    OpenTestDatabase(Session.Database->UniConnection(), Folder.File(QStringLiteral("varenta.db")), true);
  }
  // The window is destroyed first, and only then is the pool drained and the badge cleared; a
  // result arriving after Finalize could otherwise set a count again.
  void TearDown() override {
    Form.reset();
    Wait();
    TAppTaskbarBadge::Finalize();
    TAppTaskbarBadge::SetOverlayFunc({});
    TStartupTest::TearDown();
  }
  // Lets the window's background work end and its results arrive.
  static void Wait() {
    // The order matters: waiting on the global pool ends the background tasks, sendPostedEvents
    // delivers the results they queued to the window, and processEvents runs whatever those
    // results scheduled in turn.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // Captions of the "Pomoc" bar in ribbon order, as shown, counts included, e.g. "Wiadomości (2)".
  QStringList HelpCaptions() const {
    QStringList captions;
    const TAppBarItemLinks* links = Form->HelpBar()->ItemLinks();
    for (int i = 0; i < links->Count(); ++i) captions << links->At(i)->Item()->Caption();
    return captions;
  }
  void Open() {
    Form = std::make_unique<TfrmVarentaMain>();
    // A login outcome that would end the program only calls this empty function, so the test
    // process keeps running.
    Form->TerminateProgram = [] {};
    Form->Initialize(Session);
    // Open returns only after the start-up downloads and counts have settled, so the assertions
    // that follow see the final captions.
    Wait();
  }

  TTestServiceServer Service;
  // Service is declared before Address, so it is already constructed when its BaseUrl is read
  // here; reordering these members would read an unconstructed server.
  TEnvOverride Address{"VARENTA_SERVICE_ADDRESS", Service.BaseUrl()};
  TEnvOverride Key{"VARENTA_SERVICE_PUBLIC_KEY", TestServiceKeySetting()};
  std::unique_ptr<TfrmVarentaMain> Form;
};
