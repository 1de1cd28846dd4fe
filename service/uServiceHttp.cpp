/*
 * Reads the service's address, token and public key from the installation settings and posts JSON
 * requests to that address. PostJson always runs CheckConfigured first. That check needs a
 * non-empty token, a public key that parses and an allowed address, so a request goes out only
 * when all three hold. A refused configuration and a network failure both come back as
 * EAppMessageError, each with its own Polish message for the user.
 */
#include "service/uServiceHttp.h"

#include "db/uInstallSettings.h"
#include "service/uAppMessage.h"
#include "service/uServiceSignature.h"

#include <QStringList>
#include <QUrl>

QString TServiceHttp::Address() {
  const QString Setting = TInstallSettings::ServiceAddress().trimmed();
  // An address setting made only of blanks counts as empty and falls back to DefaultAddress.
  return Setting.isEmpty() ? QString::fromLatin1(DefaultAddress) : Setting;
}

QString TServiceHttp::Token() { return TInstallSettings::ServiceToken().trimmed(); }

QByteArray TServiceHttp::PublicKey() {
  const QString Body = TInstallSettings::ServicePublicKey().trimmed();
  if (Body.isEmpty()) return {};
  try {
    // The setting holds only the Base64 body, so the PEM markers are added around it here. A body
    // that does not read as a P-256 public key gives an empty result, and CheckConfigured then
    // treats the installation as not configured.
    return TServiceSignature::PublicKeyFromPem(QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + Body +
                                               QStringLiteral("\n-----END PUBLIC KEY-----\n"));
  } catch (const Exception&) {
    return {};
  }
}

bool TServiceHttp::IsAllowedAddress(const QString& AUrl) {
  const QUrl Url(AUrl, QUrl::StrictMode);
  if (!Url.isValid() || Url.host().isEmpty()) return false;
  const QString Scheme = Url.scheme().toLower();
  if (Scheme == QStringLiteral("https")) return true;
  if (Scheme != QStringLiteral("http")) return false;
  const QString Host = Url.host().toLower();
  if (Host == QStringLiteral("localhost") || Host == QStringLiteral("::1")) return true;
  const QStringList Parts = Host.split(QLatin1Char('.'));
  if (Parts.size() != 4 || Parts.first() != QStringLiteral("127")) return false;
  for (const QString& Part : Parts) {
    bool Ok = false;
    const int Value = Part.toInt(&Ok);
    if (!Ok || Value < 0 || Value > 255) return false;
  }
  return true;
}

QString TServiceHttp::NotConfiguredText() {
  return QStringLiteral("Usługa QEL nie jest skonfigurowana w tej instalacji (adres serwera, token i klucz "
                        "publiczny w ustawieniach instalacji).");
}

void TServiceHttp::CheckConfigured(const QString& AUrl, const QString& AToken) {
  if (AToken.trimmed().isEmpty() || PublicKey().isEmpty() || !IsAllowedAddress(AUrl))
    throw EAppMessageError(NotConfiguredText());
}

TPlatformHttpResponse TServiceHttp::PostJson(const QString& AUrl, const QString& AToken, const QByteArray& ABody,
                                             const TOptions& AOptions) {
  CheckConfigured(AUrl, AToken);
  TPlatformHttpRequest Request;
  Request.Url = AUrl;
  Request.Body = ABody;
  // The JSON content type comes first and the caller's extra headers follow it.
  Request.Headers = QList<QByteArray>{QByteArrayLiteral("Content-Type: application/json; charset=utf-8")} +
                    AOptions.Headers;
  Request.ConnectTimeoutMs = AOptions.TimeoutMs;
  Request.ResponseTimeoutMs = AOptions.TimeoutMs;
  Request.CaFile = AOptions.CaFile;
  try {
    return TPlatformHttp::Post(Request);
  } catch (const EPlatformHttpError& E) {
    throw EAppMessageError(QStringLiteral("Brak połączenia z serwerem QEL: ") + E.Message());
  }
}
