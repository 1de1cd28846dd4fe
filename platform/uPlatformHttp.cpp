#include "platform/uPlatformHttp.h"

#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

void InitCurl() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlFree {
  void operator()(CURL* ACurl) const { curl_easy_cleanup(ACurl); }
  void operator()(curl_slist* AList) const { curl_slist_free_all(AList); }
};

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
  curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ARequest.ConnectTimeoutMs));
  curl_easy_setopt(C, CURLOPT_TIMEOUT_MS, static_cast<long>(ARequest.ResponseTimeoutMs));
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CaFile.isEmpty()) curl_easy_setopt(C, CURLOPT_CAINFO, CaFile.constData());
  curl_easy_setopt(C, CURLOPT_POST, 1L);
  curl_easy_setopt(C, CURLOPT_POSTFIELDS, ARequest.Body.constData());
  curl_easy_setopt(C, CURLOPT_POSTFIELDSIZE, static_cast<long>(ARequest.Body.size()));
  curl_easy_setopt(C, CURLOPT_HTTPHEADER, Headers.get());
  curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(C, CURLOPT_WRITEDATA, &Response.Body);
  const CURLcode Code = curl_easy_perform(C);
  if (Code != CURLE_OK) {
    const QString Text = QString::fromUtf8(*Detail ? Detail : curl_easy_strerror(Code)).trimmed();
    throw EPlatformHttpError(Text);
  }
  long Status = 0;
  curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Status);
  Response.StatusCode = static_cast<int>(Status);
  return Response;
}
