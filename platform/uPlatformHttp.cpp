/*
 * Sends HTTP requests through libcurl's easy interface: Post keeps the whole answer in memory,
 * while Get passes the body block by block to a caller's function and can be stopped from outside.
 * Both initialize curl once per process, allow only http and https, verify the server certificate
 * and host name, and raise EPlatformHttpError with curl's detail text when a transfer fails. Get's
 * write, header and progress callbacks share one TGetState that lives on its stack during
 * curl_easy_perform. A refusing block or a stop request marks that state Aborted, and Get then
 * returns the head instead of raising.
 */
#include "platform/uPlatformHttp.h"

#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// call_once keeps concurrent first requests from running curl_global_init, which is not
// thread-safe, more than once.
void InitCurl() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlFree {
  void operator()(CURL* ACurl) const { curl_easy_cleanup(ACurl); }
  void operator()(curl_slist* AList) const { curl_slist_free_all(AList); }
};

// curl treats any return other than ASize * ACount as a write error. Growth example: with capacity
// 16384, size 16384 and a 4096-byte piece, the buffer reserves 32768.
size_t WriteBody(char* AData, size_t ASize, size_t ACount, void* AUserData) {
  auto* Body = static_cast<QByteArray*>(AUserData);
  const qsizetype Length = static_cast<qsizetype>(ASize * ACount);
  // Grown by doubling: appending each piece to an exactly sized buffer copies large answers over and over.
  if (Body->capacity() < Body->size() + Length) Body->reserve(std::max(2 * Body->capacity(), Body->size() + Length));
  Body->append(AData, Length);
  return ASize * ACount;
}

} // namespace

TPlatformHttpResponse TPlatformHttp::Post(const TPlatformHttpRequest& ARequest) {
  InitCurl();
  std::unique_ptr<CURL, TCurlFree> Curl(curl_easy_init());
  if (!Curl) throw EPlatformHttpError(QStringLiteral("curl_easy_init"));
  CURL* C = Curl.get();
  // "Expect:" keeps curl from adding "Expect: 100-continue" to larger bodies.
  curl_slist* List = nullptr;
  // On failure curl_slist_append returns null and leaves the old list intact, so the list built so
  // far is freed here.
  for (const QByteArray& Header : ARequest.Headers + QList<QByteArray>{QByteArrayLiteral("Expect:")}) {
    curl_slist* Next = curl_slist_append(List, Header.constData());
    if (!Next) {
      curl_slist_free_all(List);
      throw EPlatformHttpError(QStringLiteral("curl_slist_append"));
    }
    List = Next;
  }
  std::unique_ptr<curl_slist, TCurlFree> Headers(List);
  const QByteArray Url = ARequest.Url.toUtf8();
  const QByteArray CaFile = QFile::encodeName(ARequest.CaFile);
  TPlatformHttpResponse Response;
  char Detail[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, Detail);
  curl_easy_setopt(C, CURLOPT_URL, Url.constData());
  curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  // Redirects are not followed: a 3xx answer is returned with its status.
  curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ARequest.ConnectTimeoutMs));
  curl_easy_setopt(C, CURLOPT_TIMEOUT_MS, static_cast<long>(ARequest.ResponseTimeoutMs));
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CaFile.isEmpty()) curl_easy_setopt(C, CURLOPT_CAINFO, CaFile.constData());
  curl_easy_setopt(C, CURLOPT_POST, 1L);
  curl_easy_setopt(C, CURLOPT_POSTFIELDS, ARequest.Body.constData());
  // The explicit size keeps curl from measuring the body with strlen, so bodies with zero bytes in
  // them are sent whole; the body is used in place, and ARequest outlives the transfer.
  curl_easy_setopt(C, CURLOPT_POSTFIELDSIZE, static_cast<long>(ARequest.Body.size()));
  curl_easy_setopt(C, CURLOPT_HTTPHEADER, Headers.get());
  curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(C, CURLOPT_WRITEDATA, &Response.Body);
  const CURLcode Code = curl_easy_perform(C);
  if (Code != CURLE_OK) {
    const QString Text = QString::fromUtf8(*Detail ? Detail : curl_easy_strerror(Code)).trimmed();
    throw EPlatformHttpError(Text);
  }
  // Any HTTP status, error statuses included, is returned; only transport failures raise.
  long Status = 0;
  curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Status);
  Response.StatusCode = static_cast<int>(Status);
  return Response;
}

namespace {

struct TGetState {
  CURL* Curl = nullptr;
  const TPlatformHttpBlock* Block = nullptr;
  const std::function<bool()>* Stop = nullptr;
  TPlatformHttpGetResponse Head;
};

void ReadHead(TGetState& AState) {
  long Status = 0;
  curl_easy_getinfo(AState.Curl, CURLINFO_RESPONSE_CODE, &Status);
  AState.Head.StatusCode = static_cast<int>(Status);
  curl_off_t Length = -1;
  // curl reports -1 when the length is unknown, as for a chunked answer; a failed query is treated
  // the same way.
  if (curl_easy_getinfo(AState.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Length) != CURLE_OK) Length = -1;
  AState.Head.ContentLength = Length >= 0 ? static_cast<qint64>(Length) : -1;
}

size_t WriteBlock(char* AData, size_t ASize, size_t ACount, void* AUserData) {
  auto* State = static_cast<TGetState*>(AUserData);
  const size_t Length = ASize * ACount;
  // Refreshed before every block, so the block sees the status and length of the answer now
  // arriving, after any redirects.
  ReadHead(*State);
  // With no block the data is accepted unseen, yet it is still counted in Received.
  if (State->Block && *State->Block &&
      !(*State->Block)(AData, static_cast<qint64>(Length), State->Head)) {
    State->Head.Aborted = true;
    return 0; // curl ends the transfer with a write error
  }
  State->Head.Received += static_cast<qint64>(Length);
  return Length;
}

// Every status line (one per redirect) starts a new head: the last one is the answer's.
size_t ReadHeader(char* AData, size_t ASize, size_t ACount, void* AUserData) {
  auto* State = static_cast<TGetState*>(AUserData);
  const size_t Length = ASize * ACount;
  const QByteArray Line = QByteArray(AData, static_cast<qsizetype>(Length)).trimmed();
  // "HTTP/1.1 404 Not Found" yields "Not Found"; "HTTP/2 200" has no second space, so the phrase
  // is empty and Get fills in the standard one.
  if (Line.startsWith("HTTP/")) {
    const qsizetype First = Line.indexOf(' ');
    const qsizetype Second = First < 0 ? -1 : Line.indexOf(' ', First + 1);
    State->Head.ReasonPhrase = Second < 0 ? QString() : QString::fromLatin1(Line.mid(Second + 1)).trimmed();
  }
  return Length;
}

// A non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK. curl calls this periodically
// even while no data arrives, so a stop also takes effect during a stall.
int PollStop(void* AUserData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* State = static_cast<TGetState*>(AUserData);
  if (State->Stop && *State->Stop && (*State->Stop)()) {
    State->Head.Aborted = true;
    return 1;
  }
  return 0;
}

} // namespace

QString TPlatformHttp::StandardReason(int AStatusCode) {
  switch (AStatusCode) {
  case 200: return QStringLiteral("OK");
  case 301: return QStringLiteral("Moved Permanently");
  case 302: return QStringLiteral("Found");
  case 400: return QStringLiteral("Bad Request");
  case 401: return QStringLiteral("Unauthorized");
  case 403: return QStringLiteral("Forbidden");
  case 404: return QStringLiteral("Not Found");
  case 410: return QStringLiteral("Gone");
  case 429: return QStringLiteral("Too Many Requests");
  case 500: return QStringLiteral("Internal Server Error");
  case 502: return QStringLiteral("Bad Gateway");
  case 503: return QStringLiteral("Service Unavailable");
  case 504: return QStringLiteral("Gateway Timeout");
  default: return QString();
  }
}

TPlatformHttpGetResponse TPlatformHttp::Get(const TPlatformHttpGetRequest& ARequest, const TPlatformHttpBlock& ABlock,
                                            const std::function<bool()>& AStop) {
  InitCurl();
  std::unique_ptr<CURL, TCurlFree> Curl(curl_easy_init());
  if (!Curl) throw EPlatformHttpError(QStringLiteral("curl_easy_init"));
  CURL* C = Curl.get();
  const QByteArray Url = ARequest.Url.toUtf8();
  const QByteArray CaFile = QFile::encodeName(ARequest.CaFile);
  TGetState State;
  State.Curl = C;
  State.Block = &ABlock;
  State.Stop = &AStop;
  char Detail[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, Detail);
  curl_easy_setopt(C, CURLOPT_URL, Url.constData());
  curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(C, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(C, CURLOPT_MAXREDIRS, static_cast<long>(ARequest.MaxRedirects));
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ARequest.ConnectTimeoutMs));
  curl_easy_setopt(C, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Aborts after the given number of whole seconds below 1 byte per second, with a minimum of 1
  // second: 2500 ms gives 2 s and 500 ms gives 1 s. No overall time limit is set.
  curl_easy_setopt(C, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, ARequest.StallTimeoutMs / 1000)));
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CaFile.isEmpty()) curl_easy_setopt(C, CURLOPT_CAINFO, CaFile.constData());
  curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, WriteBlock);
  curl_easy_setopt(C, CURLOPT_WRITEDATA, &State);
  curl_easy_setopt(C, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(C, CURLOPT_HEADERDATA, &State);
  // Needed for curl to call PollStop at all.
  curl_easy_setopt(C, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(C, CURLOPT_XFERINFOFUNCTION, PollStop);
  curl_easy_setopt(C, CURLOPT_XFERINFODATA, &State);
  const CURLcode Code = curl_easy_perform(C);
  // Read again so that status and length are set even when no body block arrived.
  ReadHead(State);
  if (State.Head.ReasonPhrase.isEmpty()) State.Head.ReasonPhrase = StandardReason(State.Head.StatusCode);
  // An abort by the block or by a stop ends in a curl error; it is returned as a head, not raised.
  if (State.Head.Aborted) return State.Head;
  if (Code != CURLE_OK) {
    const QString Text = QString::fromUtf8(*Detail ? Detail : curl_easy_strerror(Code)).trimmed();
    throw EPlatformHttpError(Text);
  }
  return State.Head;
}
