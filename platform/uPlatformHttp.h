#pragma once
// HTTP POST through libcurl: one new client per request, no retry, certificates and host names always
// checked (against the system's authorities, or the file CaFile names). Safe on any thread.
#include "common/uException.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

class TPlatformHttp {
public:
  TPlatformHttp() = delete;
  static TPlatformHttpResponse Post(const TPlatformHttpRequest& ARequest);
};
