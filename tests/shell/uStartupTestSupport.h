#pragma once
// The start-up tests: the UI in its start state, the log, the profiles file and the local database in
// a temporary folder, the installation's secret and initial password from the environment, the
// accounting program's data folder under a temporary XDG_DATA_HOME, lowered key-derivation counts, and
// a script of answers for the windows the start-up opens.
#include "db/uDbConnectionConfig.h"
#include "db/uFileEncryption.h"
#include "db/uLogger.h"
#include "platform/uWindowsDataProtection.h"
#include "shell/uAppStartup.h"
#include "shell/uStartupTakeoverWatch.h"
#include "shell/uVarentaApp.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestFolders.h"
#include "uUiFormTestSupport.h"
#include "uUserTestSupport.h"
#include "ui/uAppDialog.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppSetup.h"
#include "users/uPasswordHash.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <functional>
#include <vector>

inline const QByteArray StartupTestSecret = QByteArrayLiteral(
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
inline const QString StartupAdminPassword = QStringLiteral("Start-Haslo-1");

// The windows shown, in order, each answered by the next step.
class TDialogScript {
public:
  using TStep = std::function<int(QDialog& ADialog)>;

  TDialogScript() {
    TAppModal::SetResponder([this](QDialog& ADialog) {
      Seen.append(Describe(ADialog));
      if (FNext >= FSteps.size()) {
        ADD_FAILURE() << "unexpected window " << Describe(ADialog).toStdString();
        return static_cast<int>(mrCancel);
      }
      const TStep step = FSteps[FNext++];
      return step(ADialog);
    });
  }
  ~TDialogScript() { TAppModal::SetResponder({}); }

  TDialogScript& Then(TStep AStep) {
    FSteps.push_back(std::move(AStep));
    return *this;
  }
  bool Finished() const { return FNext == FSteps.size(); }

  // "TfrmAppDialog: title" or "class: window title".
  static QString Describe(const QDialog& ADialog) {
    if (const auto* message = qobject_cast<const TfrmAppDialog*>(&ADialog))
      return QStringLiteral("TfrmAppDialog: ") + message->Options().EffectiveTitle();
    return QString::fromLatin1(ADialog.metaObject()->className()) + QStringLiteral(": ") + ADialog.windowTitle();
  }

  QStringList Seen;

private:
  std::vector<TStep> FSteps;
  size_t FNext = 0;
};

// What a message dialog showed: its options.
struct TShownMessage {
  TAppDialogOptions Options;
  QStringList Buttons; // captions of the shown buttons in yes, no, OK, cancel order
};

// The captions of the ribbon's visible tabs, in order.
inline QStringList VisibleTabs(const TAppRibbon* ARibbon) {
  QStringList tabs;
  for (int i = 0; i < ARibbon->TabCount(); ++i)
    if (ARibbon->Tab(i)->Visible()) tabs << ARibbon->Tab(i)->Caption();
  return tabs;
}

inline TShownMessage ReadMessage(QDialog& ADialog) {
  auto& dialog = dynamic_cast<TfrmAppDialog&>(ADialog);
  TShownMessage shown{dialog.Options(), {}};
  for (TAppDialogButton button : {dbYes, dbNo, dbOk, dbCancel})
    if (dialog.IsButtonVisible(button)) shown.Buttons << dialog.ButtonControl(button)->text();
  return shown;
}

class TStartupTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    QFile::remove(TProtectedRegistryValue::KeyFilePath());
    TLogOptions options;
    options.FilePath = Folder.File(QStringLiteral("varenta.log"));
    options.Pause = [](int) {};
    SetLogOptions(options);
    TFileEncryption::SetWriteIterations(TFileEncryption::MinIterations);
    Session.ConfigFileName = ConfigFile();
    TVarentaApp::LocalDatabaseFolderOverride = Folder.File(QStringLiteral("Dokumenty/QEL Software/Varenta"));
    CurrentUserLogin.clear();
    CurrentUserIsAdmin = false;
  }

  void TearDown() override {
    TVarentaApp::Shutdown(Session);
    TVarentaApp::LocalDatabaseFolderOverride.clear();
    TVarentaApp::RestartRequested = false;
    TAppStartup::Hooks() = TAppStartupHooks();
    TAppStartup::WaitEnvironment() = TSqlServerWaitEnvironment();
    TAppStartup::CompanySelectFunc() = nullptr;
    TAppStartup::StartProgramFunc() = nullptr;
    TFileEncryption::SetWriteIterations(TFileEncryption::DefaultIterations);
    SetLogToDatabase(true);
    SetLogOptions(TLogOptions());
    QFile::remove(TProtectedRegistryValue::KeyFilePath());
    TAppSetup::Finalize();
    TUiFormTest::TearDown();
  }

  QString ConfigFile() const { return Folder.File(QStringLiteral("varenta_Polaczenia.dat")); }
  QString LocalFile() const { return TVarentaApp::LocalDatabaseFile(); }
  QString LogText() const { return QString::fromUtf8(TTestFolder::Read(LogOptions().FilePath)); }
  // The log lines without their time stamps, as "[LEVEL] text".
  QStringList LogLines() const {
    QStringList lines;
    QString text = LogText();
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      lines << line.mid(24);
    return lines;
  }
  bool Logged(const QString& ALevel, const QString& AText) const {
    return LogLines().contains(QStringLiteral("[") + ALevel + QStringLiteral("] ") + AText);
  }

  // The local database on the default profile, prepared as the program prepares it, with Admin's password
  // set to AAdminPassword; ASession stays open for the caller to add to and shut down.
  void PrepareLocalDatabase(TVarentaSession& ASession, const QString& AAdminPassword) {
    WriteProfile(ConfigFile(), SqliteProfile(QStringLiteral("Lokalna"), LocalFile()));
    QDir().mkpath(QFileInfo(LocalFile()).absolutePath());
    ASession.ConfigFileName = ConfigFile();
    TDbConnectionParams profile;
    QString error;
    ASSERT_TRUE(TAppStartup::ConnectDefault(ASession.Database, ASession.ConfigFileName, profile, error)) << error.toStdString();
    bool created = false;
    ASSERT_TRUE(TVarentaApp::PrepareDatabase(ASession, created, error)) << error.toStdString();
    TUser admin;
    ASSERT_TRUE(ASession.Users->FindByLogin(QStringLiteral("Admin"), admin));
    ASession.Users->ChangePassword(admin.Id, AAdminPassword);
  }

  // Writes the profiles file with one default profile.
  static void WriteProfile(const QString& AFile, const TDbConnectionParams& AProfile) {
    TDbConnectionConfig config;
    config.AddOrUpdate(AProfile);
    config.SetDefaultName(AProfile.Name);
    QDir().mkpath(QFileInfo(AFile).absolutePath());
    config.SaveToFile(AFile);
  }
  TDbConnectionParams SqliteProfile(const QString& AName, const QString& AFile) const {
    TDbConnectionParams profile = TVarentaApp::LocalDatabaseProfile(AFile);
    profile.Name = AName;
    return profile;
  }

  // Starts on a prepared local database; the responder script answers the windows.
  bool Start() { return TVarentaApp::Start(Session); }

  // A session that is zeroed and stays so after a second shutdown.
  void ExpectShutdownTwice() {
    TVarentaApp::Shutdown(Session);
    EXPECT_TRUE(Session.IsEmpty());
    TVarentaApp::Shutdown(Session);
    EXPECT_TRUE(Session.IsEmpty());
    EXPECT_EQ(TAppStartup::TakeoverWatch(), nullptr);
    EXPECT_EQ(LogConnection(), nullptr);
  }

  TTestFolder Folder;
  TTestFolder DataHome;
  TEnvOverride Secret{"VARENTA_FILE_SECRET", StartupTestSecret};
  TEnvOverride AdminPassword{"VARENTA_ADMIN_PASSWORD", StartupAdminPassword};
  TEnvOverride XdgDataHome{"XDG_DATA_HOME", DataHome.Path()};
  TFastPasswordHashes FastHashes;
  TVarentaSession Session;
};

// The fixture under the name the tests are reported by.
using StartupTest = TStartupTest;
