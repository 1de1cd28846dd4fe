#pragma once
// What the backup window tests share: the UI at 100 %, the log in a temporary file, a SQLite database
// with program parameters and goods, and waiting for the background work of the windows.
#include "db/uLogger.h"
#include "db/uProgramParameters.h"
#include "db_admin/windows/uDbBackupForm.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestFolders.h"
#include "uUiFormTestSupport.h"
#include "ui/uAppDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <functional>
#include <memory>

// Runs the event loop until ADone holds (at most 30 s); false when it never did.
inline bool WaitFor(const std::function<bool()>& ADone) {
  QElapsedTimer timer;
  timer.start();
  while (!ADone()) {
    if (timer.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

inline TDbConnectionParams SqliteProfile(const QString& APath) {
  TDbConnectionParams p;
  p.Name = QStringLiteral("Lokalna");
  p.Provider = QStringLiteral("SQLite");
  p.Database = APath;
  return p;
}

// A SQLite file with the parameter table and ARows goods.
inline std::unique_ptr<TDbConnection> GoodsDatabase(const QString& APath, int ARows) {
  auto c = std::make_unique<TDbConnection>();
  c->SetProviderName(QStringLiteral("SQLite"));
  c->SetDatabase(APath);
  c->SetSpecificOptionsText(QStringLiteral("SQLite.ForceCreateDatabase=True"));
  c->Connect();
  if (!c->GetTableNames().contains(QStringLiteral("parametr_programu"))) c->ExecSQL(ProgramParametersTableSql(*c));
  c->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS towar (id INTEGER PRIMARY KEY, nazwa TEXT)"));
  for (int i = 0; i < ARows; ++i) c->ExecSQL(QStringLiteral("INSERT INTO towar (nazwa) VALUES ('Towar %1')").arg(i));
  return c;
}

inline int GoodsCount(const QString& APath) {
  TDbConnection c;
  c.SetProviderName(QStringLiteral("SQLite"));
  c.SetDatabase(APath);
  c.Connect();
  TDbQuery q(c, QStringLiteral("SELECT COUNT(*) FROM towar"));
  q.Open();
  return q.FieldValue(0).toInt();
}

class TDbAdminWindowTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    TLogOptions options;
    options.FilePath = Folder.File(QStringLiteral("varenta.log"));
    options.Pause = [](int) {};
    SetLogOptions(options);
    SetLogToDatabase(false);
  }
  void TearDown() override {
    EXPECT_TRUE(WaitFor([] { return TfrmDbBackup::ActiveOperations() == 0; }));
    SetLogToDatabase(true);
    SetLogOptions(TLogOptions());
    TUiFormTest::TearDown();
  }
  // The log lines without their time stamps, as "[LEVEL] text".
  QStringList LogLines() const {
    QString text = QString::fromUtf8(TTestFolder::Read(LogOptions().FilePath));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) lines << line.mid(24);
    return lines;
  }

  TTestFolder Folder;
};

// What a message dialog showed.
struct TShownDialog {
  TAppDialogOptions Options;
  QStringList Buttons; // captions of the shown buttons in yes, no, OK, cancel order
};

inline TShownDialog ReadDialog(QDialog& ADialog) {
  auto& dialog = dynamic_cast<TfrmAppDialog&>(ADialog);
  TShownDialog shown{dialog.Options(), {}};
  for (TAppDialogButton button : {dbYes, dbNo, dbOk, dbCancel})
    if (dialog.IsButtonVisible(button)) shown.Buttons << dialog.ButtonControl(button)->text();
  return shown;
}
