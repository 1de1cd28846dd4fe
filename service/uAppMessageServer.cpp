/*
 * Talks to the service over HTTP and turns its JSON envelope into either a result string or an
 * EAppMessageError with a text for the user. Messages posts product, token and since to the base
 * address plus "messages"; Call sends the body and ParseAnswer reads the envelope.
 * TAppMessageSettings resolves the trimmed token, the server (an injected one or HTTP on the
 * default address) and a usable database connection.
 */
#include "service/uAppMessageServer.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "service/uAppMessage.h"
#include "service/uServiceJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

TAppMessageHttpServer::TAppMessageHttpServer(const QString& ABaseUrl) : FBaseUrl(ABaseUrl) {}

QString TAppMessageHttpServer::Messages(const QString& AProduct, const QString& AToken, int64_t ASince) {
  TServiceJsonObject Body;
  // The body carries product, token and since, and the token is also passed to PostJson.
  Body.Add(QStringLiteral("product"), AProduct).Add(QStringLiteral("token"), AToken).Add(QStringLiteral("since"), ASince);
  return Call(QStringLiteral("messages"), AToken, Body.Json(), QStringLiteral("messages"));
}

QString TAppMessageHttpServer::Call(const QString& AAction, const QString& AToken, const QByteArray& ABody,
                                    const QString& AFieldName) {
  const TPlatformHttpResponse Response = TServiceHttp::PostJson(FBaseUrl + AAction, AToken, ABody, FOptions);
  const QString Text = QString::fromUtf8(Response.Body);
  // A blank body fails here with the HTTP status, before JSON parsing could report it as
  // malformed.
  if (Text.trimmed().isEmpty())
    throw EAppMessageError(Format(QStringLiteral("Pusta odpowiedź serwera QEL (kod HTTP %d)."), Response.StatusCode));
  return ParseAnswer(Response.StatusCode, Response.Body, AFieldName);
}

QString TAppMessageHttpServer::ParseResponse(int AStatusCode, const QByteArray& ABody, const QString& AFieldName) {
  // The static form goes through a temporary with an empty address, so the base class's texts for
  // NOT_FOUND and a missing field apply.
  return TAppMessageHttpServer(QString()).ParseAnswer(AStatusCode, ABody, AFieldName);
}

QString TAppMessageHttpServer::NotFoundText() const {
  return QStringLiteral("Serwer QEL nie obsługuje jeszcze wiadomości - wymaga aktualizacji serwera.");
}

QString TAppMessageHttpServer::NoResultText() const { return QStringLiteral("Serwer QEL nie zwrócił wiadomości."); }

QString TAppMessageHttpServer::ParseAnswer(int AStatusCode, const QByteArray& ABody, const QString& AFieldName) const {
  QJsonParseError Error;
  const QJsonDocument Doc = QJsonDocument::fromJson(ABody, &Error);
  if (Error.error != QJsonParseError::NoError || !Doc.isObject())
    throw EAppMessageError(Format(QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP %d)."), AStatusCode));
  const QJsonObject Answer = Doc.object();
  // Success depends only on "ok", and the status code appears only in error texts; a missing or
  // non-boolean "ok" counts as failure. On failure, a NOT_FOUND code wins, then a string "error",
  // then the generic text.
  if (!Answer.value(QStringLiteral("ok")).toBool(false)) {
    if (Answer.value(QStringLiteral("code")).toString() == QStringLiteral("NOT_FOUND"))
      throw EAppMessageError(NotFoundText());
    const QJsonValue Message = Answer.value(QStringLiteral("error"));
    if (Message.isString()) throw EAppMessageError(Message.toString());
    throw EAppMessageError(Format(QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP %d)."), AStatusCode));
  }
  const QString Result = Answer.value(AFieldName).toString();
  // A missing, non-string or empty field all give NoResultText.
  if (Result.isEmpty()) throw EAppMessageError(NoResultText());
  return Result;
}

// The token is empty when no AccessToken callback is set.
QString TAppMessageSettings::Token() const { return AccessToken ? TrimServiceText(AccessToken()) : QString(); }

IAppMessageServerPtr TAppMessageSettings::MessageServer() const {
  if (Server) return Server;
  // Without an injected server, each call makes a new HTTP transport.
  return std::make_shared<TAppMessageHttpServer>(TServiceHttp::Address());
}

TDbConnection* TAppMessageSettings::Database() const {
  // Returns nullptr when there is no callback, it returns no connection, the connection isn't
  // connected, or its provider is neither SQL Server nor SQLite.
  if (!Connection) return nullptr;
  TDbConnection* Result = Connection();
  if (!Result || !Result->Connected()) return nullptr;
  if (!Result->IsSqlServerProvider() && !Result->IsSQLiteProvider()) return nullptr;
  return Result;
}
