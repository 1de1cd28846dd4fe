#pragma once
// The request and answer envelope of the maker's service and its "messages" action: the per-user
// settings, the transport interface and its HTTP form, and the cancel token of a window or notifier.
#include "service/uServiceHttp.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TDbConnection;

class IAppMessageServer {
public:
  virtual ~IAppMessageServer() = default;
  // The signed answer token; raises with a message for the user.
  virtual QString Messages(const QString& AProduct, const QString& AToken, int64_t ASince) = 0;
};
using IAppMessageServerPtr = std::shared_ptr<IAppMessageServer>;

class TAppMessageHttpServer : public IAppMessageServer {
public:
  // The action name is appended to the base address as it stands, so the address ends with "/".
  explicit TAppMessageHttpServer(const QString& ABaseUrl);

  QString Messages(const QString& AProduct, const QString& AToken, int64_t ASince) override;
  // The string in the named field of a successful answer.
  static QString ParseResponse(int AStatusCode, const QByteArray& ABody, const QString& AFieldName);

  QString BaseUrl() const { return FBaseUrl; }
  // Time-out, CA file and further headers of every request.
  TServiceHttp::TOptions& Options() { return FOptions; }

protected:
  // POSTs the body to base address + action and reads the named field of the answer.
  QString Call(const QString& AAction, const QString& AToken, const QByteArray& ABody, const QString& AFieldName);
  // The texts of the "NOT_FOUND" answer and of an answer without the field.
  virtual QString NotFoundText() const;
  virtual QString NoResultText() const;
  QString ParseAnswer(int AStatusCode, const QByteArray& ABody, const QString& AFieldName) const;

private:

  QString FBaseUrl;
  TServiceHttp::TOptions FOptions;
};

class IAppMessageCancel {
public:
  virtual ~IAppMessageCancel() = default;
  virtual bool Cancelled() const = 0;
  virtual void Cancel() = 0;
};
using IAppMessageCancelPtr = std::shared_ptr<IAppMessageCancel>;

// Set and read on the main thread only.
class TAppMessageCancel : public IAppMessageCancel {
public:
  bool Cancelled() const override { return FCancelled; }
  void Cancel() override { FCancelled = true; }

private:
  bool FCancelled = false;
};

struct TAppMessageSettings {
  QString Product = QStringLiteral("QEL_VARENTA");
  QString ProgramTitle = QStringLiteral("Varenta");
  QByteArray PublicKey;                      // 64 raw bytes
  IAppMessageServerPtr Server;               // empty: the HTTP transport on the default address
  std::function<QString()> AccessToken;      // the installation's access token
  std::function<TDbConnection*()> Connection; // the program's open connection, or none
  int UserId = 0;

  // AccessToken's result without leading and trailing characters up to U+0020.
  QString Token() const;
  IAppMessageServerPtr MessageServer() const;
  // The connection when it is connected and the message store supports its provider; never connects.
  TDbConnection* Database() const;
};
