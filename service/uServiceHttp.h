#pragma once
// The installation's settings of the maker's service and the POST of one request to it. Nothing goes
// onto the network unless the installation has a token and a readable public key and the address is
// https://, or http:// to a loopback address. The token is never logged.
#include "platform/uPlatformHttp.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TServiceHttp {
public:
  TServiceHttp() = delete;

  static constexpr char DefaultAddress[] = "https://uslugi.varenta.invalid/api/";
  static constexpr int DefaultTimeoutMs = 30000;

  struct TOptions {
    int TimeoutMs = DefaultTimeoutMs; // both the connection and the response time-out
    QString CaFile;                   // empty: the system's trusted authorities
    QList<QByteArray> Headers;        // further headers, "Name: value"
  };

  // The base address of the installation, the default when the setting is empty.
  static QString Address();
  static QString Token();
  // The 64-byte key of the installation (one-line Base64 of its DER); empty when missing or unreadable.
  static QByteArray PublicKey();
  // https://, or http:// to 127.x.x.x, localhost or [::1].
  static bool IsAllowedAddress(const QString& AUrl);
  static QString NotConfiguredText();
  // Raises EAppMessageError with NotConfiguredText when the request may not go out.
  static void CheckConfigured(const QString& AUrl, const QString& AToken);
  // The JSON body to the address after the check; a network failure raises EAppMessageError
  // "Brak połączenia z serwerem QEL: " and the client's message.
  static TPlatformHttpResponse PostJson(const QString& AUrl, const QString& AToken, const QByteArray& ABody,
                                        const TOptions& AOptions);
};
