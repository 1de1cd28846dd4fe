#pragma once
// The service windows over a real SQLite file and the loopback service: the installation configured
// with the test key, settings whose connection is read at call time, the log in a file of the test,
// the taskbar recorded instead of drawn, and the completion of background downloads awaited.
#include "db/uLogger.h"
#include "platform/uDbConnection.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppMessageServer.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestServiceServer.h"
#include "tests/support/uTestServiceSigner.h"
#include "ui/uAppTaskbarBadge.h"
#include "uServiceTestSupport.h"
#include "uUiFormTestSupport.h"

#include <QApplication>
#include <QThreadPool>

#include <memory>

inline TAppMessage StoredMessage(int32_t AId, const QDateTime& APublished, const QString& ATitle,
                                 bool AImportant = false, const QString& AContent = QString()) {
  TAppMessage message;
  message.Id = AId;
  message.Revision = AId;
  message.Title = ATitle;
  message.Category = QStringLiteral("Poradnik");
  message.Important = AImportant;
  message.PublishedAt = APublished;
  message.Content = AContent.isEmpty() ? QStringLiteral("Treść wiadomości %1").arg(AId) : AContent;
  return message;
}

class TServiceWindowsTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    TLogOptions options;
    options.FilePath = Folder.File(QStringLiteral("varenta.log"));
    options.Pause = [](int) {};
    SetLogOptions(options);
    TAppTaskbarBadge::Finalize();
    TAppTaskbarBadge::SetOverlayFunc([](QWidget*, const QImage&, const QString&) {});
    Db = OpenTestDatabase(Folder.File(QStringLiteral("varenta.db")), true);
  }
  void TearDown() override {
    Wait();
    TAppTaskbarBadge::Finalize();
    TAppTaskbarBadge::SetOverlayFunc({});
    SetLogOptions(TLogOptions());
    TUiFormTest::TearDown();
  }

  // The settings of user AUserId on the test's database, the loopback service and the test key.
  TAppMessageSettings Settings(int AUserId = 5) {
    TAppMessageSettings settings;
    settings.PublicKey = TTestServiceSigner::PublicKey();
    settings.Server = std::make_shared<TAppMessageHttpServer>(Service.BaseUrl());
    settings.AccessToken = [] { return QStringLiteral("token-testowy"); };
    settings.Connection = [this] { return Db.get(); };
    settings.UserId = AUserId;
    return settings;
  }
  TAppMessageRepository Store() {
    TAppMessageRepository store(Db.get(), QStringLiteral("QEL_VARENTA"));
    store.CreateSchema();
    return store;
  }
  void Keep(const TAppMessages& AMessages, int64_t ARevision = 100) { Store().Apply(AMessages, ARevision); }

  // Every background download finished and its result handled on this thread.
  static void Wait() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  QStringList LogLines() const {
    QString text = QString::fromUtf8(TTestFolder::Read(LogOptions().FilePath));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) lines << line.mid(24);
    return lines;
  }
  bool Logged(const QString& AStart) const {
    for (const QString& line : LogLines())
      if (line.startsWith(AStart)) return true;
    return false;
  }

  TTestFolder Folder;
  TTestServiceInstallation Installation;
  TTestServiceServer Service;
  std::unique_ptr<TDbConnection> Db;
};
