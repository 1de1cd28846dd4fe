/*
 * Tests the application update client: version comparison, the HTTP requests and how their
 * failures are classed as retryable, signed release data, background checks, downloading the
 * installer in chunks with digest checks and retries, starting the installer through a hook,
 * cleanup of old downloads and the private updates folder. The fixture sets TAppUpdater's static
 * settings (updates folder, retry delay, Pause, installer hook) in SetUp and restores them in
 * TearDown, since they are shared by every test in the process. Its Answer handler serves the
 * signed release and the installer chunk by chunk, after first handing out any replies queued with
 * Fault.
 */
#include "service/uAppUpdate.h"

#include "platform/uPlatformCrypto.h"

#include "tests/support/uTestFolders.h"
#include "tests/support/uTestServiceServer.h"
#include "uServiceTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString Product = QStringLiteral("QEL_VARENTA");
// One version string shared by the release data and the expected installer file name.
const QString Version = QStringLiteral("2026.11.27.1513");

// Every byte depends on its position, so a chunk written at the wrong offset changes the digest.
QByteArray Installer(int ASize) {
  QByteArray Bytes(ASize, '\0');
  for (int I = 0; I < ASize; ++I) Bytes[I] = static_cast<char>((I * 7 + I / 13) & 0xFF);
  return Bytes;
}

// Base64 of the SHA-256 digest, the form carried by the release data and returned by FileSha256.
QString Sha256Of(const QByteArray& ABytes) { return QString::fromLatin1(PlatformSha256(ABytes).toBase64()); }

// Product, platform and issue time; passing QJsonValue::Undefined leaves "latest" out entirely.
QJsonObject ReleasePayload(const QJsonValue& ALatest) {
  QJsonObject Data{{QStringLiteral("product"), Product},
                   {QStringLiteral("platform"), QStringLiteral("Win64")},
                   {QStringLiteral("issuedAt"), QStringLiteral("2026-12-01T10:00:00Z")}};
  if (!ALatest.isUndefined()) Data.insert(QStringLiteral("latest"), ALatest);
  return Data;
}

// Describes the given installer: its digest and size are computed from the bytes, so a download of
// FInstaller passes verification.
QJsonObject Latest(const QByteArray& AInstaller) {
  return QJsonObject{{QStringLiteral("version"), Version},
                     {QStringLiteral("minVersion"), QStringLiteral("2026.1")},
                     {QStringLiteral("sha256"), Sha256Of(AInstaller)},
                     {QStringLiteral("size"), AInstaller.size()},
                     {QStringLiteral("publishedAt"), QStringLiteral("2026-11-27T15:13:00Z")},
                     {QStringLiteral("notes"), QStringLiteral("Poprawki")},
                     {QStringLiteral("zusApproved"), QStringLiteral("2026-11-30")}};
}

// Runs ACall and returns the error message. EAppUpdateError is caught first so its Retryable flag
// can be reported; any other Exception comes back prefixed with "other: " to tell it apart; "(no
// error)" when nothing is thrown.
QString UpdateError(const std::function<void()>& ACall, bool* ARetryable = nullptr) {
  try {
    ACall();
  } catch (const EAppUpdateError& E) {
    if (ARetryable) *ARetryable = E.Retryable();
    return E.Message();
  } catch (const Exception& E) {
    return QStringLiteral("other: ") + E.Message();
  }
  return QStringLiteral("(no error)");
}

// The loopback service's "release" and "releasefile" over one installer in chunks of its own size; the
// replies queued in Faults answer first.
class TAppUpdateTest : public ::testing::Test {
protected:
  // ChunkRetryDelay 250 shortens retries; Pause records each requested wait instead of sleeping,
  // and cancels FCancelInPause when set, so a cancel arrives in the middle of a wait.
  void SetUp() override {
    TAppUpdater::UpdatesFolderOverride = FFolder.Path();
    TAppUpdater::ChunkRetryDelay = 250;
    TAppUpdater::Pause = [this](int AMs) {
      FPauses.append(AMs);
      if (FCancelInPause) FCancelInPause->Cancel();
    };
    FService.SetHandler([this](const TTestServiceRequest& ARequest) { return Answer(ARequest); });
    // Five-second timeout per request.
    FServer->Options().TimeoutMs = 5000;
  }
  // Puts back the defaults: delay 3000, no Pause, no installer hook, no folder override.
  void TearDown() override {
    TAppUpdater::UpdatesFolderOverride.clear();
    TAppUpdater::ChunkRetryDelay = 3000;
    TAppUpdater::Pause = nullptr;
    TAppUpdater::InstallerLaunchHook = nullptr;
  }

  // Under FLock, the same lock Fault takes, a queued fault answers first. Otherwise any path
  // ending in "/release" gets the signed payload and every other path is served as a chunk: the
  // requested offset echoed, the total size, and up to FChunk bytes from that offset (offset 8192
  // gets the last 1808 bytes).
  TTestServiceReply Answer(const TTestServiceRequest& ARequest) {
    std::lock_guard Guard(FLock);
    if (!FFaults.isEmpty()) return FFaults.takeFirst();
    const QJsonObject Request = QJsonDocument::fromJson(ARequest.Body).object();
    QJsonObject Answer{{QStringLiteral("ok"), true}};
    if (ARequest.Path.endsWith(QStringLiteral("/release"))) {
      Answer.insert(QStringLiteral("release"), TTestServiceServer::Sign(FPayload));
    } else {
      const qint64 Offset = Request.value(QStringLiteral("offset")).toInteger();
      Answer.insert(QStringLiteral("offset"), Offset);
      Answer.insert(QStringLiteral("size"), FInstaller.size());
      Answer.insert(QStringLiteral("content"), QString::fromLatin1(FInstaller.mid(Offset, FChunk).toBase64()));
    }
    return TTestServiceReply{200, QJsonDocument(Answer).toJson(QJsonDocument::Compact), 0};
  }
  void Fault(int AStatus, const QByteArray& ABody) {
    std::lock_guard Guard(FLock);
    FFaults.append(TTestServiceReply{AStatus, ABody, 0});
  }
  TAppRelease Release() {
    return TAppUpdater::CheckRelease(FServer, TTestServiceSigner::PublicKey(), Product, TAppUpdater::Platform(),
                                     QStringLiteral("2026.10"), QStringLiteral("t"));
  }
  // Downloads without a progress callback and returns the error text.
  QString DownloadError(const TAppRelease& ARelease, const QString& APath, const IAppUpdateCancelPtr& ACancel = nullptr) {
    return UpdateError([&] { TAppUpdater::Download(FServer, QStringLiteral("t"), ARelease, APath, ACancel, nullptr); });
  }

  TTestServiceInstallation FInstallation;
  TTestFolder FFolder;
  TTestServiceServer FService;
  std::shared_ptr<TAppUpdateHttpServer> FServer = std::make_shared<TAppUpdateHttpServer>(FService.BaseUrl());
  std::mutex FLock;
  QList<TTestServiceReply> FFaults;
  // 10000 bytes in chunks of 4096 means three chunk requests: 4096, 4096 and 1808 bytes.
  QByteArray FInstaller = Installer(10000);
  int FChunk = 4096;
  QJsonObject FPayload = ReleasePayload(Latest(FInstaller));
  QList<int> FPauses;
  IAppUpdateCancelPtr FCancelInPause;
};

} // namespace

TEST(AppUpdateVersionsTest, Tables) {
  // Two to four numeric parts, after trimming. Rejected: a single part, five parts, an empty part,
  // a letter, a six-digit part, an empty string.
  for (const char* Valid : {"1.2", "2026.11.27.1513", "0.0.0.0", " 1.2 "}) EXPECT_TRUE(IsValidAppVersion(QLatin1String(Valid))) << Valid;
  for (const char* Invalid : {"1", "1.2.3.4.5", "1..2", "1.a", "123456.1", ""})
    EXPECT_FALSE(IsValidAppVersion(QLatin1String(Invalid))) << Invalid;
  // Parts compare as numbers, so 10 beats 9; missing parts count as zero, so 1.2 equals 1.2.0;
  // surrounding spaces are ignored.
  EXPECT_EQ(CompareAppVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 1);
  EXPECT_EQ(CompareAppVersions(QStringLiteral("1.2"), QStringLiteral("1.2.0")), 0);
  EXPECT_EQ(CompareAppVersions(QStringLiteral(" 2.0 "), QStringLiteral("10.0")), -1);

  TAppRelease Release;
  // A release with no Version is never newer.
  EXPECT_FALSE(Release.IsNewerThan(QStringLiteral("1.0")));
  Release.Version = QStringLiteral("1.2");
  EXPECT_FALSE(Release.IsNewerThan(QStringLiteral("1.2.0")));
  EXPECT_TRUE(Release.IsNewerThan(QStringLiteral("1.1.9")));
  // Without MinVersion an update is never required; with it, only versions below MinVersion
  // require it.
  EXPECT_FALSE(Release.IsRequiredFor(QStringLiteral("1.0")));
  Release.MinVersion = QStringLiteral("1.1");
  EXPECT_TRUE(Release.IsRequiredFor(QStringLiteral("1.0")));
  EXPECT_FALSE(Release.IsRequiredFor(QStringLiteral("1.1")));
  Release.CurrentVersion = QStringLiteral("1.0");
  Release.CurrentZusApproved = QDate(2026, 1, 5);
  // ZusApprovedFor returns CurrentZusApproved only for a version equal to CurrentVersion, compared
  // as numbers, so 1.0.0 matches 1.0.
  EXPECT_EQ(Release.ZusApprovedFor(QStringLiteral("1.0.0")), QDate(2026, 1, 5));
  EXPECT_FALSE(Release.ZusApprovedFor(QStringLiteral("1.1")).isValid());

  // ParseDateOnly trims, and refuses a time part and a day that does not exist.
  EXPECT_EQ(ParseDateOnly(QStringLiteral(" 2026-01-05 ")), QDate(2026, 1, 5));
  EXPECT_FALSE(ParseDateOnly(QStringLiteral("2026-01-05T10:00:00")).isValid());
  EXPECT_FALSE(ParseDateOnly(QStringLiteral("2026-02-30")).isValid());
  EXPECT_FALSE(ParseIsoDateTime(QStringLiteral("x")).isValid());

  // The default locale is saved and restored so later tests are unaffected; the Polish locale uses
  // a decimal comma.
  const QLocale Former;
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  // 1572864 / 1048576 = 1.5 MB; 2000 MB is written without digit grouping.
  Release.Size = 1572864;
  EXPECT_EQ(Release.SizeText(), QStringLiteral("1,5 MB"));
  Release.Size = 2000LL * 1048576;
  EXPECT_EQ(Release.SizeText(), QStringLiteral("2000,0 MB"));
  QLocale::setDefault(Former);
}

TEST_F(TAppUpdateTest, RequestsAndTheBaseAddress) {
  // BaseUrl is trimmed and gets a trailing slash.
  EXPECT_EQ(TAppUpdateHttpServer(QStringLiteral("  https://a.example/api ")).BaseUrl(), QStringLiteral("https://a.example/api/"));
  // Spaces around the address and no trailing slash still lead to /api/release.
  const auto Spaced = std::make_shared<TAppUpdateHttpServer>(QStringLiteral(" ") + FService.BaseUrl().chopped(1) + QStringLiteral(" "));
  EXPECT_EQ(Spaced->Release(Product, QString::fromUtf8("tą"), QStringLiteral("Win64"), QStringLiteral("1.0")).isEmpty(), false);
  FServer->FileChunk(Product, QStringLiteral("t"), QStringLiteral("Win64"), Version, 4096);
  const QList<TTestServiceRequest> Requests = FService.Requests();
  ASSERT_EQ(Requests.size(), 2);
  EXPECT_EQ(Requests[0].Path, QStringLiteral("/api/release"));
  // Body keys in the order product, token, platform, version, with the token's non-ASCII character
  // escaped.
  EXPECT_EQ(Requests[0].Body, QByteArray(R"({"product":"QEL_VARENTA","token":"t\u0105","platform":"Win64","version":"1.0"})"));
  EXPECT_EQ(Requests[0].Header("Accept"), QByteArray("application/json"));
  EXPECT_EQ(Requests[0].Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
  EXPECT_EQ(Requests[1].Path, QStringLiteral("/api/releasefile"));
  // The chunk request adds the offset after the version.
  EXPECT_EQ(Requests[1].Body, QByteArray(R"({"product":"QEL_VARENTA","token":"t","platform":"Win64","version":")") +
                                  Version.toLatin1() + R"(","offset":4096})");
}

TEST_F(TAppUpdateTest, FailuresOfTheTransport) {
  struct TCase {
    int Status;
    QByteArray Body;
    QString Expected;
    bool Retryable;
  };
  // Retryable: 502, 503, 429 and a 200 that is not valid JSON. Not retryable: 403, a 400 whose
  // error text replaces the status message, and an ok reply without release data.
  const QList<TCase> Cases = {
      {502, "<html>", QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP 502)."), true},
      {200, "", QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP 200)."), true},
      {503, R"({"ok":false})", QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP 503)."), true},
      {429, R"({"ok":false})", QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP 429)."), true},
      {403, R"({"ok":false})", QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP 403)."), false},
      {400, R"({"ok":false,"error":"Zły token"})", QStringLiteral("Zły token"), false},
      {200, R"({"ok":true})", QStringLiteral("Serwer QEL nie zwrócił danych wersji programu."), false},
  };
  for (const TCase& Case : Cases) {
    Fault(Case.Status, Case.Body);
    // Preset to the opposite value, so the check proves UpdateError wrote the flag.
    bool Retryable = !Case.Retryable;
    EXPECT_EQ(UpdateError([&] { Release(); }, &Retryable), Case.Expected) << Case.Body.constData();
    EXPECT_EQ(Retryable, Case.Retryable) << Case.Body.constData();
  }
  // Content that is not valid base64 is a retryable chunk failure.
  Fault(200, R"({"ok":true,"offset":0,"size":5,"content":"@@@"})");
  bool Retryable = false;
  EXPECT_EQ(UpdateError([&] { FServer->FileChunk(Product, QStringLiteral("t"), QStringLiteral("Win64"), Version, 0); },
                        &Retryable),
            QStringLiteral("Nieprawidłowa część pliku instalatora z serwera QEL."));
  EXPECT_TRUE(Retryable);

  const auto Closed =
      std::make_shared<TAppUpdateHttpServer>(QStringLiteral("http://127.0.0.1:%1/api/").arg(TTestServiceServer::ClosedPort()));
  // A connection failure names the host and may be retried.
  const QString Offline = UpdateError([&] { Closed->Release(Product, QStringLiteral("t"), QStringLiteral("Win64"), Version); }, &Retryable);
  EXPECT_TRUE(Offline.startsWith(QStringLiteral("Brak połączenia z serwerem QEL (127.0.0.1): "))) << Offline.toStdString();
  EXPECT_TRUE(Retryable);

  // With no public key the failure is not an EAppUpdateError and no request is sent.
  const int Before = FService.RequestCount();
  TEnvOverride Key("VARENTA_SERVICE_PUBLIC_KEY", QByteArray());
  EXPECT_EQ(UpdateError([&] { Release(); }), QStringLiteral("other: ") + TServiceHttp::NotConfiguredText());
  EXPECT_EQ(FService.RequestCount(), Before);
}

TEST_F(TAppUpdateTest, ReleaseData) {
  // The product lowercased and the platform upper-cased are both accepted.
  const TAppRelease Release = TAppUpdater::ParseRelease(TTestServiceServer::Sign(FPayload), TTestServiceSigner::PublicKey(),
                                                        Product.toLower(), QStringLiteral("WIN64"));
  EXPECT_EQ(Release.Version, Version);
  EXPECT_EQ(Release.Size, 10000);
  EXPECT_EQ(Release.ZusApproved, QDate(2026, 11, 30));
  // The UTC publication time is read back as local time.
  EXPECT_EQ(Release.PublishedAt, QDateTime(QDate(2026, 11, 27), QTime(15, 13), QTimeZone::utc()).toLocalTime());

  QJsonObject WithChanges = ReleasePayload(QJsonValue::Undefined);
  // A change without a version and the number 3 are dropped, leaving one change.
  WithChanges.insert(QStringLiteral("changes"),
                     QJsonArray{QJsonObject{{QStringLiteral("version"), QStringLiteral("1.1")}, {QStringLiteral("notes"), QStringLiteral("a")}},
                                QJsonObject{{QStringLiteral("notes"), QStringLiteral("bez wersji")}}, 3});
  // An impossible approval date for the current version reads as invalid instead of failing the
  // release.
  WithChanges.insert(QStringLiteral("current"), QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")},
                                                            {QStringLiteral("zusApproved"), QStringLiteral("2026-02-30")}});
  const TAppRelease NoLatest =
      TAppUpdater::ParseRelease(TTestServiceServer::Sign(WithChanges), TTestServiceSigner::PublicKey(), Product, TAppUpdater::Platform());
  EXPECT_FALSE(NoLatest.Available());
  ASSERT_EQ(NoLatest.Changes.size(), 1);
  EXPECT_EQ(NoLatest.Changes[0].Version, QStringLiteral("1.1"));
  EXPECT_EQ(NoLatest.CurrentVersion, QStringLiteral("1.0"));
  EXPECT_FALSE(NoLatest.CurrentZusApproved.isValid());

  const auto ParseError = [](const QJsonObject& APayload) {
    return UpdateError([&] {
      TAppUpdater::ParseRelease(TTestServiceServer::Sign(APayload), TTestServiceSigner::PublicKey(), Product, QStringLiteral("Win64"));
    });
  };
  const auto LatestWith = [&](const char* AField, const QJsonValue& AValue) {
    QJsonObject L = Latest(FInstaller);
    L.insert(QLatin1String(AField), AValue);
    return ReleasePayload(L);
  };
  // A bad version, empty digest, zero size or bad minimum version in "latest" all give the same
  // message.
  const QString Bad = QStringLiteral("Nieprawidłowe dane najnowszej wersji programu z serwera.");
  EXPECT_EQ(ParseError(LatestWith("version", QStringLiteral("1"))), Bad);
  EXPECT_EQ(ParseError(LatestWith("sha256", QStringLiteral(""))), Bad);
  EXPECT_EQ(ParseError(LatestWith("size", 0)), Bad);
  EXPECT_EQ(ParseError(LatestWith("minVersion", QStringLiteral("x.1"))), Bad);
  QJsonObject Other = FPayload;
  Other.insert(QStringLiteral("platform"), QStringLiteral("Win32"));
  // A release for another platform is refused as belonging to another program.
  EXPECT_EQ(ParseError(Other), QStringLiteral("Dane wersji z serwera dotyczą innego programu - aktualizacja pominięta."));
  // A correctly signed payload that is not an object fails as invalid data.
  EXPECT_EQ(UpdateError([] { TAppUpdater::ParseRelease(TTestServiceSigner::Token("[1]"), TTestServiceSigner::PublicKey(), Product, QStringLiteral("Win64")); }),
            QStringLiteral("Nieprawidłowe dane wersji programu z serwera."));
  // "a.b" fails the signature check.
  EXPECT_EQ(UpdateError([] { TAppUpdater::ParseRelease(QStringLiteral("a.b"), TTestServiceSigner::PublicKey(), Product, QStringLiteral("Win64")); }),
            QStringLiteral("Dane wersji programu z serwera mają nieprawidłowy podpis - aktualizacja pominięta."));
  // No server is a plain Exception, not an update error.
  EXPECT_EQ(UpdateError([] { TAppUpdater::CheckRelease(nullptr, {}, Product, QStringLiteral("Win64"), QStringLiteral("1.0"), QStringLiteral("t")); }),
            QStringLiteral("other: Sprawdzenie wersji programu wymaga serwera."));
}

TEST_F(TAppUpdateTest, BackgroundCheck) {
  TAppRelease Got;
  QString Error = QStringLiteral("-");
  {
    QEventLoop Loop;
    QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
    // The callback gets the release and an empty error; the loop's timer bounds the wait.
    TAppUpdater::StartCheck(FServer, TTestServiceSigner::PublicKey(), Product, TAppUpdater::Platform(), QStringLiteral("1.0"),
                            QStringLiteral("t"), TAppUpdater::NewCancel(), [&](const TAppRelease& ARelease, const QString& AError) {
                              Got = ARelease;
                              Error = AError;
                              Loop.quit();
                            });
    Loop.exec();
  }
  EXPECT_TRUE(Error.isEmpty());
  EXPECT_TRUE(Got.IsNewerThan(QStringLiteral("1.0")));
  const IAppUpdateCancelPtr Cancel = TAppUpdater::NewCancel();
  bool Called = false;
  // A cancelled check with no server never calls back, not even with its error.
  TAppUpdater::StartCheck(nullptr, {}, Product, TAppUpdater::Platform(), QStringLiteral("1.0"), QStringLiteral("t"), Cancel,
                          [&](const TAppRelease&, const QString&) { Called = true; });
  Cancel->Cancel();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Called);
}

TEST_F(TAppUpdateTest, DownloadsVerifiesAndReuses) {
  const TAppRelease Release = this->Release();
  // The file name is product, platform and version joined by dashes, inside the overridden updates
  // folder.
  const QString Path = TAppUpdater::InstallerFileName(Release);
  EXPECT_EQ(QFileInfo(Path).fileName(), QStringLiteral("QEL_VARENTA-Win64-2026.11.27.1513.exe"));
  QList<int64_t> Progress;
  TAppUpdater::Download(FServer, QStringLiteral("t"), Release, Path, nullptr,
                        [&](int64_t AReceived, int64_t ATotal) { Progress << AReceived << ATotal; });
  // Progress after each chunk: received bytes then the total, 4096, 8192 and 10000 of 10000.
  EXPECT_EQ(Progress, (QList<int64_t>{4096, 10000, 8192, 10000, 10000, 10000}));
  EXPECT_EQ(TTestFolder::Read(Path), FInstaller);
  // No .part file is left once the download is complete.
  EXPECT_FALSE(QFile::exists(Path + QStringLiteral(".part")));
  QProcess Openssl;
  // Cross-checks FileSha256 with openssl through the shell; the path is passed as $0 so spaces in
  // it are safe to quote.
  Openssl.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("openssl dgst -sha256 -binary \"$0\" | base64"), Path});
  ASSERT_TRUE(Openssl.waitForFinished(10000));
  EXPECT_EQ(TAppUpdater::FileSha256(Path), QString::fromLatin1(Openssl.readAllStandardOutput().trimmed()));

  // A second download finds the finished file with the right digest: one progress report of 10000
  // of 10000 and no new requests.
  const int Requests = FService.RequestCount();
  Progress.clear();
  TAppUpdater::Download(FServer, QStringLiteral("t"), Release, Path, nullptr,
                        [&](int64_t AReceived, int64_t ATotal) { Progress << AReceived << ATotal; });
  EXPECT_EQ(Progress, (QList<int64_t>{10000, 10000}));
  EXPECT_EQ(FService.RequestCount(), Requests);

  QString HookPath;
  QString HookArguments;
  // Without a hook this platform cannot start the installer.
  EXPECT_FALSE(TAppUpdater::CanStartInstaller());
  EXPECT_FALSE(TAppUpdater::RunInstaller(Path, Release)); // no hook: this platform cannot start it
  TAppUpdater::InstallerLaunchHook = [&](const QString& APath, const QString& AArguments) {
    HookPath = APath;
    HookArguments = AArguments;
    return true;
  };
  EXPECT_TRUE(TAppUpdater::CanStartInstaller());
  EXPECT_TRUE(TAppUpdater::RunInstaller(Path, Release));
  EXPECT_EQ(HookPath, Path);
  // The arguments end with the current process id after /WAITPID=.
  EXPECT_EQ(HookArguments, QStringLiteral("/SILENT /SP- /NOCANCEL /NORESTART /RESTARTAPP=1 /WAITPID=") +
                               QString::number(QCoreApplication::applicationPid()));
  EXPECT_TRUE(TAppUpdater::InstallerArguments(4242).endsWith(QStringLiteral("/WAITPID=4242")));
  HookPath.clear();
  // One changed byte at offset 10 breaks the digest, so RunInstaller refuses and the hook is not
  // called.
  QFile Changed(Path);
  ASSERT_TRUE(Changed.open(QIODevice::ReadWrite));
  Changed.seek(10);
  Changed.write("X");
  Changed.close();
  EXPECT_FALSE(TAppUpdater::RunInstaller(Path, Release));
  EXPECT_TRUE(HookPath.isEmpty());
}

TEST_F(TAppUpdateTest, BadChunksAndDigestsLeaveNothing) {
  const TAppRelease Release = this->Release();
  const QString Path = TAppUpdater::InstallerFileName(Release);
  const QString Inconsistent =
      QStringLiteral("Plik instalatora na serwerze nie zgadza się z danymi wersji - spróbuj ponownie później.");
  const QString Content = QString::fromLatin1(FInstaller.left(100).toBase64());
  // Four inconsistent first chunks: offset 5 instead of 0, total 9999 instead of 10000, empty
  // content, and 10001 bytes when the total is 10000. Each gives the same message and leaves
  // neither the .part file nor the installer.
  for (const QByteArray& Body :
       {QByteArray(R"({"ok":true,"offset":5,"size":10000,"content":")") + Content.toLatin1() + "\"}",
        QByteArray(R"({"ok":true,"offset":0,"size":9999,"content":")") + Content.toLatin1() + "\"}",
        QByteArray(R"({"ok":true,"offset":0,"size":10000,"content":""})"),
        QByteArray(R"({"ok":true,"offset":0,"size":10000,"content":")") + FInstaller.left(10001).append('x').toBase64() + "\"}"}) {
    Fault(200, Body);
    EXPECT_EQ(DownloadError(Release, Path), Inconsistent);
    EXPECT_FALSE(QFile::exists(Path + QStringLiteral(".part")));
    EXPECT_FALSE(QFile::exists(Path));
  }
  TAppRelease WrongDigest = Release;
  // A digest that does not match the downloaded bytes deletes both files.
  WrongDigest.Sha256 = Sha256Of("inny");
  EXPECT_EQ(DownloadError(WrongDigest, Path),
            QStringLiteral("Skrót SHA-256 pobranego instalatora nie zgadza się z wersją na serwerze - plik usunięto. Spróbuj ponownie."));
  EXPECT_FALSE(QFile::exists(Path + QStringLiteral(".part")));
  EXPECT_FALSE(QFile::exists(Path));

  // A default release has nothing to download.
  EXPECT_EQ(DownloadError(TAppRelease(), Path), QStringLiteral("Na serwerze nie ma wersji programu do pobrania."));
  // A file named "plik" stands where a folder is needed, so writing the installer fails with the
  // save-error prefix.
  FFolder.Write(QStringLiteral("plik"), "x");
  const QString Blocked = DownloadError(Release, FFolder.File(QStringLiteral("plik/instalator.exe")));
  EXPECT_TRUE(Blocked.startsWith(QStringLiteral("Nie można zapisać pobranego instalatora: "))) << Blocked.toStdString();
}

TEST_F(TAppUpdateTest, RetriesWithRecordedPauses) {
  const TAppRelease Release = this->Release();
  const QString Path = TAppUpdater::InstallerFileName(Release);
  // The release was fetched before these faults were queued, so they answer the first two chunk
  // requests.
  Fault(503, R"({"ok":false})");
  Fault(502, "x");
  EXPECT_EQ(DownloadError(Release, Path), QStringLiteral("(no error)"));
  // Pause is called in steps of at most 100 ms: the first wait adds up to 250 (100 + 100 + 50) and
  // the second to 500 (five steps), eight calls in all.
  EXPECT_EQ(FPauses, (QList<int>{100, 100, 50, 100, 100, 100, 100, 100}));
  QFile::remove(Path);

  FPauses.clear();
  // Three failures in a row end the download with the third one's text after the same eight
  // pauses.
  for (int I = 0; I < 3; ++I) Fault(503, R"({"ok":false,"error":"Przeciążenie )" + QByteArray::number(I) + "\"}");
  EXPECT_EQ(DownloadError(Release, Path), QStringLiteral("Przeciążenie 2"));
  EXPECT_EQ(FPauses.size(), 8);
  FPauses.clear();
  // 403 is not retried, so no pause is requested.
  Fault(403, R"({"ok":false,"error":"Brak licencji"})");
  EXPECT_EQ(DownloadError(Release, Path), QStringLiteral("Brak licencji"));
  EXPECT_TRUE(FPauses.isEmpty());

  // A cancel during a pause ends the wait at the next step; the download stops before its next chunk.
  FPauses.clear();
  // The Pause hook cancels on its first step, so only one pause is recorded; a second download
  // with the already-cancelled token stops the same way.
  FCancelInPause = TAppUpdater::NewCancel();
  Fault(503, R"({"ok":false,"error":"Przeciążenie"})");
  EXPECT_EQ(DownloadError(Release, Path, FCancelInPause), QStringLiteral("Pobieranie aktualizacji przerwane."));
  EXPECT_EQ(FPauses, (QList<int>{100}));
  EXPECT_EQ(DownloadError(Release, Path, FCancelInPause), QStringLiteral("Pobieranie aktualizacji przerwane."));
  EXPECT_FALSE(QFile::exists(Path + QStringLiteral(".part")));
}

TEST_F(TAppUpdateTest, BackgroundDownloadAndCleanup) {
  const TAppRelease Release = this->Release();
  const QString Path = TAppUpdater::InstallerFileName(Release);
  QString DonePath;
  QString Error = QStringLiteral("-");
  int Reports = 0;
  {
    QEventLoop Loop;
    QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
    TAppUpdater::StartDownload(FServer, QStringLiteral("t"), Release, Path, TAppUpdater::NewCancel(),
                               [&](int64_t, int64_t) { ++Reports; },
                               [&](const QString& APath, const QString& AError) {
                                 DonePath = APath;
                                 Error = AError;
                                 Loop.quit();
                               });
    Loop.exec();
  }
  EXPECT_EQ(DonePath, Path);
  EXPECT_TRUE(Error.isEmpty()) << Error.toStdString();
  // One progress report per chunk: three.
  EXPECT_EQ(Reports, 3);

  const IAppUpdateCancelPtr Cancel = TAppUpdater::NewCancel();
  bool Late = false;
  QFile::remove(Path);
  // With the cancel set right after the start, neither the progress nor the done callback may run.
  TAppUpdater::StartDownload(FServer, QStringLiteral("t"), Release, Path, Cancel, [&](int64_t, int64_t) { Late = true; },
                             [&](const QString&, const QString&) { Late = true; });
  Cancel->Cancel();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Late);

  // CleanupDownloads deletes .exe and .part files in any letter case but keeps the given file,
  // matched regardless of case; other files stay.
  for (const char* Name : {"stary.EXE", "b.part", "c.PART", "notatka.txt", "QEL_VARENTA-Win64-2026.11.27.1513.exe"})
    FFolder.Write(QLatin1String(Name), "x");
  TAppUpdater::CleanupDownloads(FFolder.File(QStringLiteral("qel_varenta-win64-2026.11.27.1513.EXE")));
  EXPECT_EQ(QDir(FFolder.Path()).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("QEL_VARENTA-Win64-2026.11.27.1513.exe"), QStringLiteral("notatka.txt")}));
  // A path in a folder that does not exist must not throw.
  TAppUpdater::CleanupDownloads(FFolder.File(QStringLiteral("brak/x.exe")));
}

TEST(AppUpdateFolderTest, PrivateFolderUnderTheCache) {
  TTestFolder Cache;
  // The updates folder is placed under XDG_CACHE_HOME.
  TEnvOverride Xdg("XDG_CACHE_HOME", Cache.Path());
  const QString Folder = TAppUpdater::UpdatesFolder();
  EXPECT_EQ(Folder, Cache.Path() + QStringLiteral("/QEL Software/Aktualizacje"));
  struct stat Info {};
  ASSERT_EQ(::stat(QFile::encodeName(Folder).constData(), &Info), 0);
  // Both the created folder and its parent get mode 0700.
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(QFile::encodeName(Cache.Path() + QStringLiteral("/QEL Software")).constData(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
}
