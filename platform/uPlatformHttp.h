#pragma once
// HTTP POST and streamed GET through libcurl: one new client per request, no retry, certificates and host
// names always checked (against the system's authorities, or the file CaFile names). Safe on any thread.
#include "common/uException.h"

#include <QByteArray>
#include <QtGlobal>
#include <QList>
#include <QString>

#include <functional>

// The request did not complete (no connection, name resolution, TLS, time-out); the message is curl's.
VARENTA_DECLARE_EXCEPTION(EPlatformHttpError, Exception);

struct TPlatformHttpRequest {
  QString Url;
  QByteArray Body;
  QList<QByteArray> Headers; // "Name: value"
  int ConnectTimeoutMs = 30000;
  int ResponseTimeoutMs = 30000; // the whole transfer
  QString CaFile;                // empty: the system's trusted authorities
};

struct TPlatformHttpResponse {
  int StatusCode = 0;
  QByteArray Body;
};

struct TPlatformHttpGetRequest {
  QString Url;
  int ConnectTimeoutMs = 30000;
  int StallTimeoutMs = 60000; // no byte for this long ends the transfer; there is no limit on the whole
  int MaxRedirects = 10;
  QString CaFile;
};

// The final answer's head (after redirects) as known when a block arrives, and at the end.
struct TPlatformHttpGetResponse {
  int StatusCode = 0;
  QString ReasonPhrase;       // the status line's text, else the standard one for the code
  qint64 ContentLength = -1;  // -1 when the server sent none
  qint64 Received = 0;        // body bytes handed to the block callback
  bool Aborted = false;       // a callback asked to stop
};

// One block of the body; false stops the transfer.
using TPlatformHttpBlock = std::function<bool(const char* AData, qint64 ASize, const TPlatformHttpGetResponse& AHead)>;

class TPlatformHttp {
public:
  TPlatformHttp() = delete;
  static TPlatformHttpResponse Post(const TPlatformHttpRequest& ARequest);
  // GET with redirects followed, the body streamed block by block; AStop (optional) is also polled while
  // no data comes. A stopped transfer returns with Aborted set; a failed one raises EPlatformHttpError.
  static TPlatformHttpGetResponse Get(const TPlatformHttpGetRequest& ARequest, const TPlatformHttpBlock& ABlock,
                                      const std::function<bool()>& AStop = {});
  // "Not Found" for 404 and so on; empty for a code it does not know.
  static QString StandardReason(int AStatusCode);
};
