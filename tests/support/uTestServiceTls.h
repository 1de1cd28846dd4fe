#pragma once
// Certificates of the loopback service's HTTPS listener, made once per test program in a temporary
// folder: a test authority, a certificate it signs for 127.0.0.1, one it signs for another host name,
// and a self-signed one for 127.0.0.1. Test-only keys; nothing leaves the test's folder.
#include <QString>

typedef struct ssl_ctx_st SSL_CTX;

enum TTestServiceCertificate { tscTrusted, tscOtherHost, tscSelfSigned };

class TTestServiceTls {
public:
  TTestServiceTls() = delete;
  // The authority's certificate (PEM) for the client's CA file.
  static QString CaFile();
  // A server context presenting the certificate; owned here, alive until the program ends.
  static SSL_CTX* Context(TTestServiceCertificate ACertificate);
};
