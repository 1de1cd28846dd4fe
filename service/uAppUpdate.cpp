/*
 * Checks for a newer program release, downloads its installer and starts it. CheckRelease asks the
 * server's release action for a signed token and ParseRelease verifies it, then reads the latest
 * version, its change list and the server's view of the current version into TAppRelease. Download
 * fetches the installer in chunks by offset through FileChunk, retrying retryable errors. It
 * writes into a ".part" file, checks the SHA-256 digest and only then renames the file into place.
 * StartCheck and StartDownload run this work on the global thread pool and pass progress and
 * results to the main thread through Queue, which drops them once cancelled. RunInstaller starts
 * only a file whose size and digest match the release, and CleanupDownloads removes the other
 * installers beside it.
 */
#include "service/uAppUpdate.h"

#include "common/uFormat.h"
#include "platform/uPlatformCrypto.h"
#include "platform/uPlatformHttp.h"
#include "platform/uPlatformShell.h"
#include "service/uAppMessageUpdater.h"
#include "service/uServiceJson.h"
#include "service/uServiceSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

namespace {

const QString Inconsistent =
    QStringLiteral("Plik instalatora na serwerze nie zgadza się z danymi wersji - spróbuj ponownie później.");

QString StringField(const QJsonObject& AObject, const char* AName) {
  return AObject.value(QLatin1String(AName)).toString();
}

// Only a JSON number that is a whole 64-bit value is read; any other value, or a missing key,
// gives ADefault.
int64_t IntegerField(const QJsonObject& AObject, const char* AName, int64_t ADefault) {
  const QJsonValue Value = AObject.value(QLatin1String(AName));
  return Value.isDouble() ? Value.toInteger(ADefault) : ADefault;
}

// The program's own exceptions give Message(); others give what(), decoded as UTF-8.
QString MessageOf(const std::exception& AError) {
  const auto* Own = dynamic_cast<const Exception*>(&AError);
  return Own ? Own->Message() : QString::fromUtf8(AError.what());
}

// These are the fields shared by the release request and every chunk request; FileChunk adds
// "offset".
TServiceJsonObject RequestOf(const QString& AProduct, const QString& AToken, const QString& APlatform,
                             const QString& AVersion) {
  TServiceJsonObject Body;
  Body.Add(QStringLiteral("product"), AProduct)
      .Add(QStringLiteral("token"), AToken)
      .Add(QStringLiteral("platform"), APlatform)
      .Add(QStringLiteral("version"), AVersion);
  return Body;
}

// When a Pause hook is set it replaces the sleep; otherwise the calling worker thread blocks for
// AMs milliseconds.
void Wait(int AMs) {
  if (TAppUpdater::Pause)
    TAppUpdater::Pause(AMs);
  else
    QThread::msleep(static_cast<unsigned long>(AMs));
}

// Queues the call to the main thread; dropped there when the token was cancelled by then.
void Queue(const IAppUpdateCancelPtr& ACancel, const std::function<void()>& ACall) {
  // The cancel test runs on the main thread when the queued call is reached, so progress or
  // results of a cancelled operation that are still waiting in the queue are dropped too.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [ACancel, ACall] {
        if (ACancel && ACancel->Cancelled()) return;
        ACall();
      },
      Qt::QueuedConnection);
}

// Creates the folder with its parents, then leaves access to the owner only; it reports false if
// either step fails.
bool MakePrivateFolder(const QString& AFolder) {
  if (!QDir().mkpath(AFolder)) return false;
  return QFile::setPermissions(AFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// Versions and dates

bool IsValidAppVersion(const QString& AText) {
  const QStringList Parts = AText.trimmed().split(QLatin1Char('.'));
  if (Parts.size() < 2 || Parts.size() > 4) return false;
  for (const QString& Part : Parts) {
    if (Part.isEmpty() || Part.size() > 5) return false;
    for (const QChar C : Part)
      if (C < QLatin1Char('0') || C > QLatin1Char('9')) return false;
  }
  return true;
}

// Parts are compared as numbers, and a missing part counts as 0, so "1.2" equals "1.2.0" and
// "1.10" is newer than "1.9". A part that is not a number also reads as 0.
int CompareAppVersions(const QString& A, const QString& B) {
  const QStringList Left = A.trimmed().split(QLatin1Char('.'));
  const QStringList Right = B.trimmed().split(QLatin1Char('.'));
  for (qsizetype I = 0; I < std::max(Left.size(), Right.size()); ++I) {
    const qlonglong L = Left.value(I).toLongLong();
    const qlonglong R = Right.value(I).toLongLong();
    if (L != R) return L < R ? -1 : 1;
  }
  return 0;
}

// Parse failures give an invalid QDateTime instead of an exception; the message pattern is passed
// only because the reader needs one, and its text is discarded.
QDateTime ParseIsoDateTime(const QString& AText) {
  if (AText.trimmed().isEmpty()) return {};
  try {
    return TAppMessageUpdater::ReadDate(AText, QStringLiteral("%s"));
  } catch (const Exception&) {
    return {};
  }
}

// Expects year-month-day split by hyphens. A wrong part count, a non-numeric part (read as 0) or
// an impossible date such as month 13 gives an invalid QDate.
QDate ParseDateOnly(const QString& AText) {
  const QStringList Parts = AText.trimmed().split(QLatin1Char('-'));
  if (Parts.size() != 3) return {};
  const QDate Date(Parts[0].toInt(), Parts[1].toInt(), Parts[2].toInt());
  return Date.isValid() ? Date : QDate();
}

// Release data

bool TAppRelease::IsNewerThan(const QString& AVersion) const {
  // Strictly newer only: the same version, written as "1.2" or as "1.2.0", is not an update.
  return Available() && CompareAppVersions(Version, AVersion) > 0;
}

bool TAppRelease::IsRequiredFor(const QString& AVersion) const {
  // An empty MinVersion never forces an update. Otherwise an installed version below it must
  // update: with minimum "2.0", "1.9.9" is required and "2.0" is not.
  return Available() && !MinVersion.isEmpty() && CompareAppVersions(AVersion, MinVersion) < 0;
}

QDate TAppRelease::ZusApprovedFor(const QString& AVersion) const {
  // The date is returned only when the installed version equals, by CompareAppVersions, the
  // current version the server stated; any other version gets an invalid date.
  if (!CurrentVersion.isEmpty() && IsValidAppVersion(AVersion) && CompareAppVersions(CurrentVersion, AVersion) == 0)
    return CurrentZusApproved;
  return {};
}

QString TAppRelease::SizeText() const {
  // Bytes are shown as binary megabytes with one decimal, in the default locale and without
  // grouping, so Size 5767168 shows as "5.5 MB".
  QLocale Locale;
  Locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return Locale.toString(static_cast<double>(Size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Transport

TAppUpdateHttpServer::TAppUpdateHttpServer(const QString& ABaseUrl) : FBaseUrl(ABaseUrl.trimmed()) {
  // A trailing "/" is added if missing, so that appending an action name forms a path below the
  // base address.
  if (!FBaseUrl.endsWith(QLatin1Char('/'))) FBaseUrl += QLatin1Char('/');
}

QString TAppUpdateHttpServer::Post(const QString& AAction, const QByteArray& AJson, int& AStatusCode) {
  return QString::fromUtf8(PostBytes(AAction, AJson, AStatusCode));
}

QByteArray TAppUpdateHttpServer::PostBytes(const QString& AAction, const QByteArray& AJson, int& AStatusCode) {
  AStatusCode = 0;
  const QString Url = FBaseUrl + AAction;
  // The URL and the token from the JSON body are handed to CheckConfigured before any request is
  // built.
  TServiceHttp::CheckConfigured(Url, QJsonDocument::fromJson(AJson).object().value(QStringLiteral("token")).toString());
  TPlatformHttpRequest Request;
  Request.Url = Url;
  Request.Body = AJson;
  // The fixed JSON headers come first, followed by any headers from the options.
  Request.Headers = QList<QByteArray>{QByteArrayLiteral("Content-Type: application/json; charset=utf-8"),
                                      QByteArrayLiteral("Accept: application/json")} +
                    FOptions.Headers;
  // One timeout value is used for both connecting and waiting for the response.
  Request.ConnectTimeoutMs = FOptions.TimeoutMs;
  Request.ResponseTimeoutMs = FOptions.TimeoutMs;
  Request.CaFile = FOptions.CaFile;
  try {
    const TPlatformHttpResponse Response = TPlatformHttp::Post(Request);
    AStatusCode = Response.StatusCode;
    return Response.Body;
  } catch (const EPlatformHttpError& E) {
    // Only transport failures are caught here; they become retryable errors naming the server's
    // host. An HTTP error status is not raised here; it is returned so that ParseResponse can
    // judge the answer.
    throw EAppUpdateError::CreateRetryable(QStringLiteral("Brak połączenia z serwerem QEL (") + QUrl(FBaseUrl).host() +
                                           QStringLiteral("): ") + E.Message());
  }
}

// Both text overloads re-encode as UTF-8 and share the byte parsers.
QJsonObject TAppUpdateHttpServer::ParseResponse(int AStatusCode, const QString& ABody) {
  return ParseResponse(AStatusCode, ABody.toUtf8());
}

TAppReleaseChunk TAppUpdateHttpServer::ParseChunk(int AStatusCode, const QString& ABody) {
  return ParseChunk(AStatusCode, ABody.toUtf8());
}

QJsonObject TAppUpdateHttpServer::ParseResponse(int AStatusCode, const QByteArray& ABody) {
  QJsonParseError Error;
  const QJsonDocument Doc = QJsonDocument::fromJson(ABody, &Error);
  // An unreadable answer is treated as retryable.
  if (Error.error != QJsonParseError::NoError || !Doc.isObject())
    throw EAppUpdateError::CreateRetryable(
        Format(QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP %d)."), AStatusCode));
  const QJsonObject Answer = Doc.object();
  // An answer with "ok" true is accepted whatever the HTTP status.
  if (Answer.value(QStringLiteral("ok")).toBool(false)) return Answer;
  const QJsonValue Message = Answer.value(QStringLiteral("error"));
  const QString Text = Message.isString()
                           ? Message.toString()
                           : Format(QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP %d)."), AStatusCode);
  // A refusal can be retried only for status 429 or any 5xx, so 503 is retried and 404 is not. The
  // server's "error" text is used when it is a string.
  throw EAppUpdateError(Text, AStatusCode == 429 || AStatusCode >= 500);
}

TAppReleaseChunk TAppUpdateHttpServer::ParseChunk(int AStatusCode, const QByteArray& ABody) {
  const QJsonObject Answer = ParseResponse(AStatusCode, ABody);
  TAppReleaseChunk Chunk;
  // Offset and size default to -1, so a missing field fails the consistency check in Download.
  Chunk.Offset = IntegerField(Answer, "offset", -1);
  Chunk.Size = IntegerField(Answer, "size", -1);
  // Invalid Base64 is rejected as retryable. A missing "content" decodes to empty bytes, which
  // Download rejects as inconsistent.
  const auto Decoded = QByteArray::fromBase64Encoding(StringField(Answer, "content").toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!Decoded) throw EAppUpdateError::CreateRetryable(QStringLiteral("Nieprawidłowa część pliku instalatora z serwera QEL."));
  Chunk.Content = *Decoded;
  return Chunk;
}

QString TAppUpdateHttpServer::Release(const QString& AProduct, const QString& AToken, const QString& APlatform,
                                      const QString& AVersion) {
  int Status = 0;
  const QString Body = Post(FReleaseOperation, RequestOf(AProduct, AToken, APlatform, AVersion).Json(), Status);
  // A release answer without a token is not retryable.
  const QString Token = StringField(ParseResponse(Status, Body), "release");
  if (Token.isEmpty()) throw EAppUpdateError(QStringLiteral("Serwer QEL nie zwrócił danych wersji programu."));
  return Token;
}

TAppReleaseChunk TAppUpdateHttpServer::FileChunk(const QString& AProduct, const QString& AToken,
                                                 const QString& APlatform, const QString& AVersion, int64_t AOffset) {
  int Status = 0;
  TServiceJsonObject Request = RequestOf(AProduct, AToken, APlatform, AVersion);
  Request.Add(QStringLiteral("offset"), AOffset);
  // The chunk goes through PostBytes directly, so its Base64 body is never converted to QString
  // and back.
  const QByteArray Body = PostBytes(FFileOperation, Request.Json(), Status);
  return ParseChunk(Status, Body);
}

// Check

IAppUpdateCancelPtr TAppUpdater::NewCancel() { return std::make_shared<TAppUpdateCancel>(); }

TAppRelease TAppUpdater::ParseRelease(const QString& AToken, const QByteArray& APublicKey, const QString& AProduct,
                                      const QString& APlatform) {
  QByteArray Payload;
  // The signature is verified before any of the payload is read.
  if (!TServiceSignature::VerifyToken(AToken, APublicKey, Payload))
    throw EAppUpdateError(QStringLiteral("Dane wersji programu z serwera mają nieprawidłowy podpis - aktualizacja pominięta."));
  QJsonParseError Error;
  const QJsonDocument Doc = QJsonDocument::fromJson(Payload, &Error);
  if (Error.error != QJsonParseError::NoError || !Doc.isObject())
    throw EAppUpdateError(QStringLiteral("Nieprawidłowe dane wersji programu z serwera."));
  const QJsonObject Data = Doc.object();
  TAppRelease Release;
  Release.Product = StringField(Data, "product");
  Release.Platform = StringField(Data, "platform");
  // The signed data must name the same product and platform, ignoring case.
  if (Release.Product.compare(AProduct, Qt::CaseInsensitive) != 0 ||
      Release.Platform.compare(APlatform, Qt::CaseInsensitive) != 0)
    throw EAppUpdateError(QStringLiteral("Dane wersji z serwera dotyczą innego programu - aktualizacja pominięta."));
  Release.IssuedAt = ParseIsoDateTime(StringField(Data, "issuedAt"));
  const QJsonValue Latest = Data.value(QStringLiteral("latest"));
  // "latest" is optional. When it is present, its version must be valid, the digest must be
  // non-empty, the size must be positive, and any minimum version must be valid; otherwise the
  // whole release is rejected.
  if (Latest.isObject()) {
    const QJsonObject L = Latest.toObject();
    Release.Version = StringField(L, "version");
    Release.MinVersion = StringField(L, "minVersion");
    Release.Sha256 = StringField(L, "sha256");
    Release.Size = IntegerField(L, "size", 0);
    Release.PublishedAt = ParseIsoDateTime(StringField(L, "publishedAt"));
    Release.Notes = StringField(L, "notes");
    Release.ZusApproved = ParseDateOnly(StringField(L, "zusApproved"));
    if (!IsValidAppVersion(Release.Version) || Release.Sha256.isEmpty() || Release.Size <= 0 ||
        (!Release.MinVersion.isEmpty() && !IsValidAppVersion(Release.MinVersion)))
      throw EAppUpdateError(QStringLiteral("Nieprawidłowe dane najnowszej wersji programu z serwera."));
  }
  // Change entries are not validated; elements that are not objects, and entries without a
  // version, are skipped.
  for (const QJsonValue& Element : Data.value(QStringLiteral("changes")).toArray()) {
    if (!Element.isObject()) continue;
    const QJsonObject C = Element.toObject();
    TAppReleaseChange Change{StringField(C, "version"), ParseIsoDateTime(StringField(C, "publishedAt")),
                             StringField(C, "notes")};
    if (!Change.Version.isEmpty()) Release.Changes.append(Change);
  }
  const QJsonObject Current = Data.value(QStringLiteral("current")).toObject();
  // The current version's fields are kept only when its version text is valid.
  if (IsValidAppVersion(StringField(Current, "version"))) {
    Release.CurrentVersion = StringField(Current, "version");
    Release.CurrentZusApproved = ParseDateOnly(StringField(Current, "zusApproved"));
  }
  return Release;
}

TAppRelease TAppUpdater::CheckRelease(const IAppUpdateServerPtr& AServer, const QByteArray& APublicKey,
                                      const QString& AProduct, const QString& APlatform,
                                      const QString& AInstalledVersion, const QString& AToken) {
  // A null server throws right away; StartCheck turns that into the error text passed to its
  // callback.
  if (!AServer) throw EArgumentException(QStringLiteral("Sprawdzenie wersji programu wymaga serwera."));
  return ParseRelease(AServer->Release(AProduct, AToken, APlatform, AInstalledVersion), APublicKey, AProduct, APlatform);
}

void TAppUpdater::StartCheck(const IAppUpdateServerPtr& AServer, const QByteArray& APublicKey, const QString& AProduct,
                             const QString& APlatform, const QString& AInstalledVersion, const QString& AToken,
                             const IAppUpdateCancelPtr& ACancel, const TAppUpdateCheckDone& ADone) {
  // Every failure, including a missing server, is caught here, so the callback always receives
  // either a release or an error text with a default release.
  QThreadPool::globalInstance()->start([=] {
    TAppRelease Release;
    QString Error;
    try {
      Release = CheckRelease(AServer, APublicKey, AProduct, APlatform, AInstalledVersion, AToken);
    } catch (const std::exception& E) {
      Release = TAppRelease();
      Error = MessageOf(E);
    }
    Queue(ACancel, [ADone, Release, Error] {
      if (ADone) ADone(Release, Error);
    });
  });
}

// Download

QString TAppUpdater::UpdatesFolder() {
  // A non-empty override is returned before any folder is created.
  if (!UpdatesFolderOverride.isEmpty()) return UpdatesFolderOverride;
#ifdef Q_OS_WIN
  // On Windows the folder lies under the user's temporary location; a failed mkpath is not
  // reported here, and Download's own mkpath reports it later.
  const QString Folder =
      QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("QEL Software/Aktualizacje"));
  QDir().mkpath(Folder);
  return QDir::toNativeSeparators(Folder);
#else
  // The shared temporary folder is not used: another user's file could pass for a download there.
  QString Cache = qEnvironmentVariable("XDG_CACHE_HOME");
  // A relative or empty XDG_CACHE_HOME is ignored in favour of ~/.cache, as the XDG base directory
  // rules require.
  if (Cache.isEmpty() || !QDir::isAbsolutePath(Cache)) Cache = QDir::homePath() + QStringLiteral("/.cache");
  const QString Maker = QDir(Cache).filePath(QStringLiteral("QEL Software"));
  const QString Folder = QDir(Maker).filePath(QStringLiteral("Aktualizacje"));
  // The parent is restricted first, and then the updates folder; failures are not reported here.
  MakePrivateFolder(Maker);
  MakePrivateFolder(Folder);
  return Folder;
#endif
}

QString TAppUpdater::InstallerFileName(const TAppRelease& ARelease) {
  // The name is product-platform-version.exe, for example "A-win64-1.2.3.exe", so each version
  // gets its own file.
  return QDir(UpdatesFolder()).filePath(Format(QStringLiteral("%s-%s-%s.exe"), ARelease.Product, ARelease.Platform,
                                               ARelease.Version));
}

// The file is hashed in 1 MiB blocks, and the digest is returned as Base64 to match the form of
// the release's Sha256 text. Open and read errors throw EInOutError.
QString TAppUpdater::FileSha256(const QString& APath) {
  QFile File(APath);
  if (!File.open(QIODevice::ReadOnly)) throw EInOutError(File.errorString());
  TPlatformSha256 Digest;
  QByteArray Block(1048576, Qt::Uninitialized);
  for (;;) {
    const qint64 Read = File.read(Block.data(), Block.size());
    if (Read < 0) throw EInOutError(File.errorString());
    if (Read == 0) break;
    Digest.Update(Block.constData(), Read);
  }
  return QString::fromLatin1(Digest.Final().toBase64());
}

bool TAppUpdater::IsDownloaded(const QString& APath, const TAppRelease& ARelease) {
  try {
    const QFileInfo Info(APath);
    // The size is compared first, so a file of the wrong size is never hashed. Any exception, for
    // example an unreadable file, counts as not downloaded.
    return ARelease.Available() && Info.isFile() && Info.size() == ARelease.Size && FileSha256(APath) == ARelease.Sha256;
  } catch (const std::exception&) {
    return false;
  }
}

TAppReleaseChunk TAppUpdater::FetchChunk(const IAppUpdateServerPtr& AServer, const QString& AToken,
                                         const TAppRelease& ARelease, int64_t AOffset,
                                         const IAppUpdateCancelPtr& ACancel) {
  // A retryable EAppUpdateError is tried at most 3 times, waiting D then 2D between attempts,
  // where D is ChunkRetryDelay. The wait is cut into 100 ms steps so that a cancel ends it early.
  // A non-retryable error, a cancel or a third failure rethrows at once, and other exception types
  // are not retried.
  for (int Attempt = 1;; ++Attempt) {
    try {
      return AServer->FileChunk(ARelease.Product, AToken, ARelease.Platform, ARelease.Version, AOffset);
    } catch (const EAppUpdateError& E) {
      if (!E.Retryable() || Attempt >= 3 || (ACancel && ACancel->Cancelled())) throw;
      for (int Left = Attempt * ChunkRetryDelay; Left > 0 && !(ACancel && ACancel->Cancelled()); Left -= 100)
        Wait(std::min(Left, 100));
    }
  }
}

void TAppUpdater::Download(const IAppUpdateServerPtr& AServer, const QString& AToken, const TAppRelease& ARelease,
                           const QString& APath, const IAppUpdateCancelPtr& ACancel,
                           const TAppUpdateProgress& AProgress) {
  if (!ARelease.Available()) throw EAppUpdateError(QStringLiteral("Na serwerze nie ma wersji programu do pobrania."));
  // A file already in place with the right size and digest costs no request; progress reports it
  // complete.
  if (IsDownloaded(APath, ARelease)) {
    if (AProgress) AProgress(ARelease.Size, ARelease.Size);
    return;
  }
  const QString PartPath = APath + QStringLiteral(".part");
  QFile Part(PartPath);
  try {
    const QString Folder = QFileInfo(APath).absolutePath();
    if (!QDir().mkpath(Folder)) throw EInOutError(Format(QStringLiteral("nie można utworzyć folderu %s"), Folder));
    // The ".part" file is truncated on every start, so an interrupted download starts again from
    // offset 0.
    if (!Part.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw EInOutError(Part.errorString());
    TPlatformSha256 Digest;
    int64_t Received = 0;
    // The cancel and server checks run before every chunk. Each chunk must start at the bytes
    // received so far, repeat the release size, be non-empty and not run past the end. With Size
    // 3000000 and 1048576-byte chunks, the offsets are 0, 1048576 and 2097152, and the last chunk
    // holds 902848 bytes.
    while (Received < ARelease.Size) {
      if (ACancel && ACancel->Cancelled()) throw EAppUpdateError(QStringLiteral("Pobieranie aktualizacji przerwane."));
      if (!AServer) throw EAppUpdateError(QStringLiteral("Brak połączenia z serwerem QEL."));
      const TAppReleaseChunk Chunk = FetchChunk(AServer, AToken, ARelease, Received, ACancel);
      if (Chunk.Offset != Received || Chunk.Size != ARelease.Size || Chunk.Content.isEmpty() ||
          Received + Chunk.Content.size() > ARelease.Size)
        throw EAppUpdateError(Inconsistent);
      if (Part.write(Chunk.Content) != Chunk.Content.size()) throw EInOutError(Part.errorString());
      Digest.Update(Chunk.Content);
      Received += Chunk.Content.size();
      if (AProgress) AProgress(Received, ARelease.Size);
    }
    if (!Part.flush()) throw EInOutError(Part.errorString());
    Part.close();
    // The digest covers exactly the bytes written, so it is checked without reading the file
    // again; only after it matches is any old target removed and the ".part" file renamed into
    // place.
    if (QString::fromLatin1(Digest.Final().toBase64()) != ARelease.Sha256)
      throw EAppUpdateError(QStringLiteral("Skrót SHA-256 pobranego instalatora nie zgadza się z wersją na serwerze - "
                                           "plik usunięto. Spróbuj ponownie."));
    if (QFileInfo::exists(APath) && !QFile::remove(APath))
      throw EInOutError(Format(QStringLiteral("nie można usunąć pliku %s"), APath));
    if (!QFile::rename(PartPath, APath)) throw EInOutError(Format(QStringLiteral("nie można zapisać pliku %s"), APath));
  } catch (const EAppUpdateError&) {
    // The ".part" file is closed before removal, since Windows cannot delete a file that is still
    // open. Update errors are rethrown unchanged, while file errors are wrapped with the save
    // message.
    Part.close();
    QFile::remove(PartPath);
    throw;
  } catch (const std::exception& E) {
    Part.close();
    QFile::remove(PartPath);
    throw EAppUpdateError(QStringLiteral("Nie można zapisać pobranego instalatora: ") + MessageOf(E));
  }
}

void TAppUpdater::StartDownload(const IAppUpdateServerPtr& AServer, const QString& AToken, const TAppRelease& ARelease,
                                const QString& APath, const IAppUpdateCancelPtr& ACancel,
                                const TAppUpdateProgress& AProgress, const TAppUpdateDownloadDone& ADone) {
  QThreadPool::globalInstance()->start([=] {
    QString Error;
    try {
      // The progress lambda runs synchronously inside Download on the worker thread, so capturing
      // by reference is valid there. Each call queues a copy of the numbers to the main thread.
      Download(AServer, AToken, ARelease, APath, ACancel, [&](int64_t AReceived, int64_t ATotal) {
        Queue(ACancel, [AProgress, AReceived, ATotal] {
          if (AProgress) AProgress(AReceived, ATotal);
        });
      });
    } catch (const std::exception& E) {
      Error = MessageOf(E);
    }
    // ADone receives the path and an empty error on success. A cancelled download's error is
    // dropped together with the callback, because Queue tests the same token.
    Queue(ACancel, [ADone, APath, Error] {
      if (ADone) ADone(APath, Error);
    });
  });
}

QString TAppUpdater::InstallerArguments(int64_t AProcessId) {
  // The running program's process id is placed after /WAITPID=.
  return QStringLiteral("/SILENT /SP- /NOCANCEL /NORESTART /RESTARTAPP=1 /WAITPID=%1").arg(AProcessId);
}

bool TAppUpdater::CanStartInstaller() { return InstallerLaunchHook || PlatformShellCanOpenPrograms(); }

bool TAppUpdater::RunInstaller(const QString& APath, const TAppRelease& ARelease) {
  // The file is checked again before launch, so a file changed or removed after downloading is not
  // started and false is returned. A launch hook takes precedence over the shell, and the shell
  // starts the installer in the installer's own folder.
  if (!IsDownloaded(APath, ARelease)) return false;
  const QString Arguments = InstallerArguments(QCoreApplication::applicationPid());
  if (InstallerLaunchHook) return InstallerLaunchHook(APath, Arguments);
  return PlatformShellOpen(APath, Arguments, QFileInfo(APath).absolutePath());
}

// Every other file with an .exe or .part suffix in the kept file's folder is deleted, and the
// suffix and path are compared ignoring case. Keeping "A-1.3.exe" removes "A-1.2.exe" and
// "A-1.3.exe.part" but leaves "notes.txt". Failed removals and any exception are ignored.
void TAppUpdater::CleanupDownloads(const QString& AKeepPath) {
  try {
    const QFileInfo Keep(AKeepPath);
    const QDir Folder = Keep.absoluteDir();
    if (!Folder.exists()) return;
    for (const QFileInfo& File : Folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
      const QString Suffix = QLatin1Char('.') + File.suffix();
      if (File.absoluteFilePath().compare(Keep.absoluteFilePath(), Qt::CaseInsensitive) == 0) continue;
      if (Suffix.compare(QStringLiteral(".exe"), Qt::CaseInsensitive) != 0 &&
          Suffix.compare(QStringLiteral(".part"), Qt::CaseInsensitive) != 0)
        continue;
      QFile::remove(File.absoluteFilePath());
    }
  } catch (...) {
  }
}
