// The program update window against the loopback service: the check, a newer and a required release,
// the download with its progress, the question, the installer started through the hook and the program
// closed through its hook; errors of the check, the download and the start; a window closed while its
// work runs.
#include "common/uAppDateText.h"
#include "platform/uPlatformCrypto.h"
#include "service/uAppUpdate.h"
#include "service/windows/uAppUpdateForm.h"
#include "ui/uAppDialog.h"
#include "ui/uAppEditors.h"
#include "ui/uAppTheme.h"
#include "uServiceWindowsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <mutex>

namespace {

// Tests the program update window end to end against the loopback service, which answers the check
// with a signed release and each download request with a base64 slice of an installer. The fixture
// redirects the updates folder, swaps the installer start and the program close for hooks that
// only record calls, answers each app dialog with Answer, and sets the Polish locale so sizes show
// a decimal comma. Tests change Release, Served, Faults, ChunkDelayMs or LaunchResult before
// acting, then check the summary, status, progress, footer buttons, files on disk and what the
// hooks recorded.
const QString Product = QStringLiteral("QEL_VARENTA");
const QString Version = QStringLiteral("2026.11.27.1513");
// Largest slice of the installer one download reply carries; Bytes is sized to need three of them.
constexpr int Chunk = 1048576;

// A repeatable installer body whose bytes vary with position, so a slice served at the wrong
// offset or a flipped byte changes the SHA-256 digest.
QByteArray Installer(int ASize) {
  QByteArray bytes(ASize, '\0');
  for (int i = 0; i < ASize; ++i) bytes[i] = static_cast<char>((i * 31 + i / 7) & 0xFF);
  return bytes;
}

class AppUpdateForm : public TServiceWindowsTest {
protected:
  void SetUp() override {
    TServiceWindowsTest::SetUp();
    FFormerLocale = QLocale();
    // Sizes in the summary and status follow the locale, so a size just under 3 MB reads 3,0; the
    // former default is restored in TearDown.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    TAppUpdater::UpdatesFolderOverride = Folder.File(QStringLiteral("Aktualizacje"));
    // Records path and arguments instead of starting anything; LaunchResult decides whether the
    // form sees the start as succeeded.
    TAppUpdater::InstallerLaunchHook = [this](const QString& APath, const QString& AArguments) {
      Launched << APath + QLatin1Char(' ') + AArguments;
      return LaunchResult;
    };
    TfrmAppUpdate::CloseProgramHook = [this] { ++ProgramCloses; };
    // Only the form's own dialogs get Answer and are noted as title and message; any other modal
    // window is cancelled.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      auto* dialog = dynamic_cast<TfrmAppDialog*>(&ADialog);
      if (!dialog) return int(mrCancel);
      Dialogs << dialog->Options().Title + QStringLiteral(": ") + dialog->Options().Message;
      return Answer;
    });
    Service.SetHandler([this](const TTestServiceRequest& ARequest) { return Reply(ARequest); });
  }
  void TearDown() override {
    // The statics and the locale are process-wide and the hooks capture this, so each is reset or
    // the next test would write here and record into a destroyed fixture.
    TServiceWindowsTest::TearDown();
    TAppUpdater::UpdatesFolderOverride.clear();
    TAppUpdater::InstallerLaunchHook = nullptr;
    TfrmAppUpdate::CloseProgramHook = nullptr;
    QLocale::setDefault(FFormerLocale);
  }

  // The signed release of the installer with the given minimum version; "latest" left out when empty.
  QJsonObject Payload(const QString& AMinVersion, bool ALatest = true) const {
    QJsonObject data{{QStringLiteral("product"), Product},
                     {QStringLiteral("platform"), QStringLiteral("Win64")},
                     {QStringLiteral("issuedAt"), QStringLiteral("2026-12-01T10:00:00Z")}};
    // Digest and size come from Bytes, not Served, so corrupting Served yields a download that
    // fails its digest; an empty minVersion makes the release optional.
    if (ALatest)
      data.insert(QStringLiteral("latest"),
                  QJsonObject{{QStringLiteral("version"), Version},
                              {QStringLiteral("minVersion"), AMinVersion},
                              {QStringLiteral("sha256"), QString::fromLatin1(PlatformSha256(Bytes).toBase64())},
                              {QStringLiteral("size"), Bytes.size()},
                              {QStringLiteral("publishedAt"), QStringLiteral("2026-11-27T12:13:00Z")},
                              {QStringLiteral("notes"), QStringLiteral("Nowy raport stanów.")}});
    // The change list goes out even without latest; the window shows it under the latest release's
    // notes.
    data.insert(QStringLiteral("changes"),
                QJsonArray{QJsonObject{{QStringLiteral("version"), Version},
                                       {QStringLiteral("publishedAt"), QStringLiteral("2026-11-27T12:13:00Z")},
                                       {QStringLiteral("notes"), QStringLiteral("Nowy raport stanów.")}},
                           QJsonObject{{QStringLiteral("version"), QStringLiteral("2026.10.1.100")},
                                       {QStringLiteral("publishedAt"), QStringLiteral("2026-10-01T08:00:00Z")},
                                       {QStringLiteral("notes"), QStringLiteral("Poprawki JPK_MAG.")}}});
    return data;
  }

  TTestServiceReply Reply(const TTestServiceRequest& ARequest) {
    // FLock guards Faults, which Fault appends to under the same lock.
    std::lock_guard guard(FLock);
    // A queued fault answers the next request whatever its path, in the order queued.
    if (!Faults.isEmpty()) return Faults.takeFirst();
    if (ARequest.Path.endsWith(QStringLiteral("/release"))) {
      const QJsonObject answer{{QStringLiteral("ok"), true}, {QStringLiteral("release"), TTestServiceServer::Sign(Release)}};
      return {200, QJsonDocument(answer).toJson(QJsonDocument::Compact), 0};
    }
    // Any other path is a slice request whose JSON body names the byte offset; the reply carries
    // up to Chunk bytes of Served from there. With 3144728 bytes, offsets 0 and 1048576 get full
    // slices and 2097152 the last 1047576.
    const qint64 offset = QJsonDocument::fromJson(ARequest.Body).object().value(QStringLiteral("offset")).toInteger();
    const QJsonObject answer{{QStringLiteral("ok"), true},
                             {QStringLiteral("offset"), offset},
                             {QStringLiteral("size"), Bytes.size()},
                             {QStringLiteral("content"), QString::fromLatin1(Served.mid(offset, Chunk).toBase64())}};
    // ChunkDelayMs holds each slice reply back, leaving time to close the window mid-download.
    return {200, QJsonDocument(answer).toJson(QJsonDocument::Compact), ChunkDelayMs};
  }
  void Fault(int AStatus, const QByteArray& ABody, int ADelayMs = 0) {
    std::lock_guard guard(FLock);
    Faults.append(TTestServiceReply{AStatus, ABody, ADelayMs});
  }

  // The default installed version lies below Release's minimum, so the release found is required.
  std::unique_ptr<TfrmAppUpdate> Window(const QString& AInstalled = QStringLiteral("2026.1")) {
    auto form = std::make_unique<TfrmAppUpdate>(nullptr, Settings(), AInstalled,
                                                std::make_shared<TAppUpdateHttpServer>(Service.BaseUrl()));
    // Every value the progress bar takes is kept, so a test can check the exact sequence.
    QObject::connect(form->Progress(), &QProgressBar::valueChanged, [this](int AValue) { Progress << AValue; });
    return form;
  }
  // A window whose check has found the release.
  std::unique_ptr<TfrmAppUpdate> Checked(const QString& AInstalled = QStringLiteral("2026.1")) {
    auto form = Window(AInstalled);
    form->StartCheck();
    Wait();
    return form;
  }
  // Where a finished download lands: product, platform and the release version in the file name.
  QString InstallerPath() const { return Folder.File(QStringLiteral("Aktualizacje/QEL_VARENTA-Win64-") + Version + ".exe"); }

  // Three slices less 1000 bytes, so the last slice is partial.
  QByteArray Bytes = Installer(3 * Chunk - 1000);
  // The copy the service sends; tests alter it while the digest in Release stays that of Bytes.
  QByteArray Served = Bytes;
  QJsonObject Release = Payload(QStringLiteral("2026.2"));
  int ChunkDelayMs = 0;
  QList<TTestServiceReply> Faults;
  QStringList Launched;
  bool LaunchResult = true;
  int ProgramCloses = 0;
  QStringList Dialogs;
  int Answer = mrYes;
  QList<int> Progress;

private:
  std::mutex FLock;
  QLocale FFormerLocale;
};

// Texts of the footer's visible buttons in footer order; hidden ones are left out, so the list is
// what the user can press.
QStringList FooterCaptions(const TfrmAppUpdate& AForm) {
  QStringList captions;
  for (TAppLayoutItem* item : AForm.Footer()->Items())
    if (auto* button = qobject_cast<QPushButton*>(item->Control()); button && button->isVisibleTo(&AForm))
      captions << button->text();
  return captions;
}

} // namespace

TEST_F(AppUpdateForm, ARequiredReleaseIsDownloadedAskedAboutStartedAndTheProgramCloses) {
  auto form = Window();
  form->show();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Aktualizacja programu"));
  form->StartCheck();
  // The check runs in the background: until Wait, only the close button shows and the summary says
  // it is checking.
  EXPECT_TRUE(form->Checking());
  EXPECT_EQ(form->SummaryLabel()->text(), QStringLiteral("Sprawdzanie wersji programu na serwerze QEL..."));
  EXPECT_EQ(FooterCaptions(*form), QStringList{QStringLiteral("Zamknij")});
  Wait();
  ASSERT_FALSE(form->Checking());
  EXPECT_EQ(form->SummaryLabel()->text(),
            QStringLiteral("Dostępna jest nowa wersja 2026.11.27.1513 (3,0 MB, opublikowana 27.11.2026). "
                           "Aktualizacja jest wymagana."));
  EXPECT_EQ(form->ChangesMemo()->toPlainText().toStdString(),
            (QStringLiteral("Nowy raport stanów.\n\n2026.11.27.1513 (27.11.2026)\nNowy raport stanów.\n\n"
                           "2026.10.1.100 (") + TAppDateText::DateText(QDate(2026, 10, 1)) +
                QStringLiteral(")\nPoprawki JPK_MAG.")).toStdString());
  EXPECT_TRUE(form->ChangesMemo()->isVisibleTo(form.get()));
  EXPECT_FALSE(form->Progress()->isVisibleTo(form.get()));
  EXPECT_EQ(FooterCaptions(*form), (QStringList{QStringLiteral("Pobierz i zainstaluj"), QStringLiteral("Zamknij")}));
  EXPECT_TRUE(form->InstallButton()->isEnabled());
  const QList<TTestServiceRequest> requests = Service.Requests();
  ASSERT_EQ(requests.size(), 1);
  // The check sends exactly one request, naming product, token, platform and the installed
  // version.
  EXPECT_EQ(requests[0].Body, QByteArray(R"({"product":"QEL_VARENTA","token":"token-testowy","platform":"Win64","version":"2026.1"})"));

  // An older download beside it goes once the new one is in place.
  const QString older = Folder.Write(QStringLiteral("Aktualizacje/QEL_VARENTA-Win64-2026.10.1.100.exe"), "stary");
  form->InstallButton()->click();
  EXPECT_TRUE(form->Downloading());
  EXPECT_FALSE(form->InstallButton()->isEnabled());
  EXPECT_TRUE(form->Progress()->isVisibleTo(form.get()));
  Wait();
  // Progress is kept in thousandths of the size and truncated: after two slices 2097152 of 3144728
  // bytes gives 666.9, shown as 666; the last slice brings 1000.
  EXPECT_EQ(Progress, (QList<int>{0, 333, 666, 1000}));
  // 3144728 bytes divided by 1048576 is 2.999, shown with one decimal as 3,0.
  EXPECT_EQ(form->StatusText(), QStringLiteral("Pobieranie: 3,0 MB z 3,0 MB"));
  EXPECT_EQ(TTestFolder::Read(InstallerPath()), Bytes);
  EXPECT_FALSE(QFile::exists(older));
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("Aktualizacja programu: Zainstalować teraz wersję 2026.11.27.1513? "
                                                "Program zamknie się, a instalator uruchomi go ponownie.")});
  // Silent-install switches follow the path, with the running program's process id last.
  EXPECT_EQ(Launched, QStringList{InstallerPath() + QStringLiteral(" /SILENT /SP- /NOCANCEL /NORESTART /RESTARTAPP=1 /WAITPID=") +
                                  QString::number(QCoreApplication::applicationPid())});
  // A started installer closes the program once through its hook and ends the window with mrOk.
  EXPECT_EQ(ProgramCloses, 1);
  EXPECT_EQ(form->result(), int(mrOk));
  EXPECT_TRUE(Logged(QStringLiteral("[INFORMACJA] Uruchomiono instalator wersji 2026.11.27.1513"))) << LogLines().join('\n').toStdString();
}

TEST_F(AppUpdateForm, WhatTheCheckFinds) {
  struct TCase {
    const char* Name;
    QJsonObject Payload;
    QString Installed;
    QString Summary;
    bool Offered;
  };
  const QString newer = QStringLiteral("Dostępna jest nowa wersja 2026.11.27.1513 (3,0 MB, opublikowana 27.11.2026).");
  // Install button and change list show only when the release is newer than the installed version;
  // an empty minimum, or an installed version equal to it, is not required. Without latest the
  // installed version is reported as newest.
  const QList<TCase> cases = {
      {"not required", Payload(QString()), QStringLiteral("2026.1"), newer, true},
      {"at the minimum", Payload(QStringLiteral("2026.2")), QStringLiteral("2026.2"), newer, true},
      {"the same version", Payload(QString()), Version, QStringLiteral("Masz najnowszą wersję programu (2026.11.27.1513)."), false},
      {"a newer one installed", Payload(QString()), QStringLiteral("2027.1"), QStringLiteral("Masz najnowszą wersję programu (2027.1)."), false},
      {"no latest", Payload(QString(), false), QStringLiteral("2026.1"), QStringLiteral("Masz najnowszą wersję programu (2026.1)."), false},
  };
  for (const TCase& c : cases) {
    Release = c.Payload;
    auto form = Checked(c.Installed);
    EXPECT_EQ(form->SummaryLabel()->text(), c.Summary) << c.Name;
    EXPECT_EQ(form->InstallButton()->isVisibleTo(form.get()), c.Offered) << c.Name;
    EXPECT_EQ(form->ChangesMemo()->isVisibleTo(form.get()), c.Offered) << c.Name;
    EXPECT_TRUE(form->StatusText().isEmpty()) << c.Name;
    EXPECT_FALSE(form->SummaryIsError()) << c.Name;
  }
}

TEST_F(AppUpdateForm, ErrorsAreShown) {
  // The check: a refusal, then an installation without the service configured (nothing goes out).
  Fault(403, R"({"ok":false,"error":"Brak licencji na aktualizacje."})");
  auto refused = Checked();
  EXPECT_EQ(refused->SummaryLabel()->text(), QStringLiteral("Brak licencji na aktualizacje."));
  EXPECT_TRUE(refused->SummaryIsError());
  EXPECT_EQ(refused->SummaryLabel()->palette().color(QPalette::WindowText), TAppTheme::ErrorColor());
  EXPECT_FALSE(refused->InstallButton()->isVisibleTo(refused.get()));
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Nie sprawdzono wersji programu: Brak licencji na aktualizacje.")))
      << LogLines().join('\n').toStdString();
  {
    // An empty public key leaves the service unconfigured, so the check fails before anything is
    // sent; the override ends with this block.
    TEnvOverride key("VARENTA_SERVICE_PUBLIC_KEY", QByteArray());
    const int before = Service.RequestCount();
    auto unconfigured = Checked();
    EXPECT_EQ(unconfigured->SummaryLabel()->text(), TServiceHttp::NotConfiguredText());
    EXPECT_EQ(Service.RequestCount(), before);
  }

  // The download: bytes that do not match the digest; the button offers it again.
  Served[10] = static_cast<char>(Served[10] ^ 1);
  auto form = Checked();
  form->InstallButton()->click();
  Wait();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Skrót SHA-256 pobranego instalatora nie zgadza się z wersją na serwerze - "
                                               "plik usunięto. Spróbuj ponownie."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->Progress()->value(), 0);
  EXPECT_TRUE(form->InstallButton()->isEnabled());
  EXPECT_TRUE(Dialogs.isEmpty());
  EXPECT_TRUE(QDir(Folder.File(QStringLiteral("Aktualizacje"))).entryList(QDir::Files).isEmpty());

  // The good bytes; the user says no, then yes, and the installer does not start.
  Served = Bytes;
  // Answering no starts nothing and keeps the button enabled for a later try.
  Answer = mrNo;
  form->InstallButton()->click();
  Wait();
  EXPECT_EQ(Dialogs.size(), 1);
  EXPECT_TRUE(Launched.isEmpty());
  EXPECT_TRUE(form->InstallButton()->isEnabled());
  const int requests = Service.RequestCount();
  Answer = mrYes;
  // The start fails: the finished file is used again without a request, the status shows an error,
  // the program stays open and the window has no result.
  LaunchResult = false;
  form->InstallButton()->click();
  Wait();
  EXPECT_EQ(Service.RequestCount(), requests);  // the finished installer is used again
  EXPECT_EQ(Dialogs.size(), 2);
  EXPECT_EQ(Launched.size(), 1);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Instalator nie uruchomił się - spróbuj ponownie."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(ProgramCloses, 0);
  EXPECT_TRUE(form->InstallButton()->isEnabled());
  EXPECT_EQ(form->result(), 0);

  // Changed on disk after the download: fetched again, here refused, and nothing started.
  QFile changed(InstallerPath());
  ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
  // Overwriting the first byte of the saved installer changes its digest.
  changed.write("X");
  changed.close();
  LaunchResult = true;
  Launched.clear();
  Fault(200, R"({"ok":false,"error":"Serwis niedostępny"})");
  form->InstallButton()->click();
  Wait();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Serwis niedostępny"));
  EXPECT_TRUE(Launched.isEmpty());
}

TEST_F(AppUpdateForm, AWindowClosedWhileItWorksGetsNoLateCall) {
  // Closed during the check.
  Fault(200, QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("release"), TTestServiceServer::Sign(Release)}})
                 .toJson(QJsonDocument::Compact),
        300);
  auto checking = Window();
  checking->StartCheck();
  checking->CloseButton()->click();
  Wait();
  EXPECT_EQ(checking->result(), int(mrCancel));
  EXPECT_TRUE(checking->Checking());
  EXPECT_EQ(checking->SummaryLabel()->text(), TfrmAppUpdate::CheckingText());

  // Closed during the download: the chunk in flight ends, no further chunk is asked for, nothing arrives.
  auto form = Checked();
  // Slices are held 300 ms, so the close below lands while the first is in flight; the partial
  // file is removed and progress stops at its initial 0.
  ChunkDelayMs = 300;
  const int before = Service.RequestCount();
  form->InstallButton()->click();
  form->CloseButton()->click();
  Wait();
  // The one request already sent may or may not have reached the service, hence at most one.
  EXPECT_LE(Service.RequestCount(), before + 1);
  EXPECT_TRUE(form->Downloading());
  EXPECT_EQ(Progress, QList<int>{0});
  EXPECT_EQ(form->StatusText(), QStringLiteral("Pobieranie: 0,0 MB z 3,0 MB"));
  EXPECT_TRUE(Dialogs.isEmpty());
  EXPECT_FALSE(QFile::exists(InstallerPath() + QStringLiteral(".part")));

  // A window destroyed while its check runs.
  auto gone = Window();
  gone->StartCheck();
  gone.reset();
  Wait();
  EXPECT_TRUE(Dialogs.isEmpty());
}

// Writes the window to PNG files when VARENTA_UI_PNG names a folder.
TEST_F(AppUpdateForm, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_UI_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_UI_PNG not set";
  QDir().mkpath(folder);
  const auto save = [&](QWidget& AForm, const QString& AName) {
    QApplication::processEvents();
    ASSERT_TRUE(AForm.grab().save(folder + QStringLiteral("/update-") + AName + QStringLiteral(".png")));
  };
  // Each pass draws the light theme, then the dark one.
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    const QString mode = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    auto form = Window();
    form->show();
    form->StartCheck();
    save(*form, QStringLiteral("checking") + mode);
    Wait();
    save(*form, QStringLiteral("found") + mode);
    // Answering no lets the download finish without a launch, leaving the downloaded state to
    // draw.
    Answer = mrNo;
    form->InstallButton()->click();
    Wait();
    save(*form, QStringLiteral("downloaded") + mode);
    form->resize(800, 480);
    save(*form, QStringLiteral("found-800") + mode);
    // A refusal queued before the second window's check gives the error state to draw.
    Fault(200, R"({"ok":false,"error":"Brak połączenia z serwerem QEL (uslugi.varenta.invalid): Could not resolve host: uslugi.varenta.invalid"})");
    auto failed = Window();
    failed->show();
    failed->StartCheck();
    Wait();
    save(*failed, QStringLiteral("error") + mode);
  }
}
