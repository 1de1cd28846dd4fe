#pragma once
// The program update: the "release" and "releasefile" actions of the maker's service, the signed release
// data and the version rules, the background check, the chunked installer download (streamed to a
// partial file and verified by size and SHA-256 before it takes the installer's name), and the start of
// a verified installer. Only an installer that still matches the signed data is ever started.
#include "common/uException.h"
#include "service/uServiceHttp.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class EAppUpdateError : public Exception {
public:
  explicit EAppUpdateError(const QString& AMessage, bool ARetryable = false)
      : Exception(AMessage), FRetryable(ARetryable) {}
  static EAppUpdateError CreateRetryable(const QString& AMessage) { return EAppUpdateError(AMessage, true); }
  QString ClassName() const override { return QStringLiteral("EAppUpdateError"); }
  // Transient (network, overload or fault of the server, a broken answer): a chunk request is repeated.
  bool Retryable() const { return FRetryable; }

private:
  bool FRetryable;
};

// 2 to 4 parts of 1 to 5 decimal digits, joined by ".".
bool IsValidAppVersion(const QString& AText);
// -1, 0 or 1, part by part as numbers (a missing or unreadable part counts 0).
int CompareAppVersions(const QString& A, const QString& B);
// An ISO 8601 date or date-time in local time; invalid when empty or unreadable.
QDateTime ParseIsoDateTime(const QString& AText);
// "yyyy-m-d" only; invalid otherwise.
QDate ParseDateOnly(const QString& AText);

struct TAppReleaseChange {
  QString Version;
  QDateTime PublishedAt;
  QString Notes;
};

struct TAppRelease {
  QString Product;
  QString Platform;
  QDateTime IssuedAt;
  QString Version; // empty: no newer release
  QString MinVersion;
  QString Sha256; // standard Base64 of the installer's digest
  int64_t Size = 0;
  QDateTime PublishedAt;
  QString Notes;
  QDate ZusApproved;
  QList<TAppReleaseChange> Changes;
  QString CurrentVersion;
  QDate CurrentZusApproved;

  bool Available() const { return !Version.isEmpty(); }
  bool IsNewerThan(const QString& AVersion) const;
  bool IsRequiredFor(const QString& AVersion) const;
  QDate ZusApprovedFor(const QString& AVersion) const;
  // The size in MB with one decimal in the default locale's form, without group separators: "1,5 MB".
  QString SizeText() const;
};

struct TAppReleaseChunk {
  QByteArray Content;
  int64_t Offset = -1;
  int64_t Size = -1; // the whole installer's size as the server states it
};

class IAppUpdateServer {
public:
  virtual ~IAppUpdateServer() = default;
  virtual QString Release(const QString& AProduct, const QString& AToken, const QString& APlatform,
                          const QString& AVersion) = 0;
  virtual TAppReleaseChunk FileChunk(const QString& AProduct, const QString& AToken, const QString& APlatform,
                                     const QString& AVersion, int64_t AOffset) = 0;
};
using IAppUpdateServerPtr = std::shared_ptr<IAppUpdateServer>;

class TAppUpdateHttpServer : public IAppUpdateServer {
public:
  static constexpr int DefaultTimeoutMs = 60000;

  // The trimmed base address, ended with "/".
  explicit TAppUpdateHttpServer(const QString& ABaseUrl);

  // The answer body; AStatusCode is 0 until an answer arrives. Nothing goes out unless the installation
  // is configured; a network failure is a retryable EAppUpdateError naming the host.
  QString Post(const QString& AAction, const QByteArray& AJson, int& AStatusCode);
  static QJsonObject ParseResponse(int AStatusCode, const QString& ABody);
  static TAppReleaseChunk ParseChunk(int AStatusCode, const QString& ABody);
  // The same over the body's bytes (a chunk answer is large: no text copies of it).
  QByteArray PostBytes(const QString& AAction, const QByteArray& AJson, int& AStatusCode);
  static QJsonObject ParseResponse(int AStatusCode, const QByteArray& ABody);
  static TAppReleaseChunk ParseChunk(int AStatusCode, const QByteArray& ABody);
  QString Release(const QString& AProduct, const QString& AToken, const QString& APlatform,
                  const QString& AVersion) override;
  TAppReleaseChunk FileChunk(const QString& AProduct, const QString& AToken, const QString& APlatform,
                             const QString& AVersion, int64_t AOffset) override;

  QString BaseUrl() const { return FBaseUrl; }
  // Time-out (connection and response) and CA file of every request.
  TServiceHttp::TOptions& Options() { return FOptions; }

private:
  QString FBaseUrl;
  QString FReleaseOperation = QStringLiteral("release");
  QString FFileOperation = QStringLiteral("releasefile");
  TServiceHttp::TOptions FOptions{DefaultTimeoutMs, QString(), {}};
};

class IAppUpdateCancel {
public:
  virtual ~IAppUpdateCancel() = default;
  virtual bool Cancelled() const = 0;
  virtual void Cancel() = 0;
};
using IAppUpdateCancelPtr = std::shared_ptr<IAppUpdateCancel>;

// Set on the main thread, read by the download task between chunks and during retry waits.
class TAppUpdateCancel : public IAppUpdateCancel {
public:
  bool Cancelled() const override { return FCancelled.load(); }
  void Cancel() override { FCancelled = true; }

private:
  std::atomic<bool> FCancelled{false};
};

using TAppUpdateCheckDone = std::function<void(const TAppRelease&, const QString&)>;
using TAppUpdateProgress = std::function<void(int64_t, int64_t)>;
using TAppUpdateDownloadDone = std::function<void(const QString&, const QString&)>;

class TAppUpdater {
public:
  TAppUpdater() = delete;

  // Process-wide: the updates folder when not empty; the start of an installer instead of the shell;
  // the base of the waits between chunk attempts; the wait itself (tests record the steps).
  static inline QString UpdatesFolderOverride;
  static inline std::function<bool(const QString& APath, const QString& AArguments)> InstallerLaunchHook;
  static inline int ChunkRetryDelay = 3000;
  static inline std::function<void(int AMs)> Pause;

  static QString Platform() { return QStringLiteral("Win64"); }
  static IAppUpdateCancelPtr NewCancel();

  static TAppRelease ParseRelease(const QString& AToken, const QByteArray& APublicKey, const QString& AProduct,
                                  const QString& APlatform);
  static TAppRelease CheckRelease(const IAppUpdateServerPtr& AServer, const QByteArray& APublicKey,
                                  const QString& AProduct, const QString& APlatform, const QString& AInstalledVersion,
                                  const QString& AToken);
  static void StartCheck(const IAppUpdateServerPtr& AServer, const QByteArray& APublicKey, const QString& AProduct,
                         const QString& APlatform, const QString& AInstalledVersion, const QString& AToken,
                         const IAppUpdateCancelPtr& ACancel, const TAppUpdateCheckDone& ADone);

  // The updates folder, created private to the user (mode 0700 here).
  static QString UpdatesFolder();
  static QString InstallerFileName(const TAppRelease& ARelease);
  // Standard Base64 of the file's SHA-256, read in 1 MiB blocks.
  static QString FileSha256(const QString& APath);
  static bool IsDownloaded(const QString& APath, const TAppRelease& ARelease);
  static TAppReleaseChunk FetchChunk(const IAppUpdateServerPtr& AServer, const QString& AToken,
                                     const TAppRelease& ARelease, int64_t AOffset, const IAppUpdateCancelPtr& ACancel);
  // Raises EAppUpdateError on failure; the partial file never survives a failure.
  static void Download(const IAppUpdateServerPtr& AServer, const QString& AToken, const TAppRelease& ARelease,
                       const QString& APath, const IAppUpdateCancelPtr& ACancel, const TAppUpdateProgress& AProgress);
  static void StartDownload(const IAppUpdateServerPtr& AServer, const QString& AToken, const TAppRelease& ARelease,
                            const QString& APath, const IAppUpdateCancelPtr& ACancel,
                            const TAppUpdateProgress& AProgress, const TAppUpdateDownloadDone& ADone);
  static QString InstallerArguments(int64_t AProcessId);
  // Whether an installer can be started here at all: the hook, or a platform whose shell starts it.
  static bool CanStartInstaller();
  // Starts the installer only while it still matches the release data; false when not started.
  static bool RunInstaller(const QString& APath, const TAppRelease& ARelease);
  // Deletes the other ".exe" and ".part" files of the installer's folder; never fails.
  static void CleanupDownloads(const QString& AKeepPath);
};
