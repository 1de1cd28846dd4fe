#pragma once
// The maker's service in tests: an HTTP and an HTTPS listener on 127.0.0.1 served by a thread of its own
// (the HTTPS one presents the certificate SetCertificate chose, trusted through CaFile). It answers
// "messages" (and with "kind": "faq" the FAQ) as signed pages over its own store, counts and keeps
// the requests, and can be told to answer anything else instead (the failure cases), slowly if asked.
#include "tests/support/uTestServiceTls.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct TTestServiceRequest {
  QString Path; // "/api/messages"
  QList<QByteArray> Headers; // "Name: value" as received
  QByteArray Body;
  QByteArray Header(const QByteArray& AName) const; // the value, case-insensitive name; empty when absent
};

struct TTestConnection;

struct TTestServiceReply {
  int Status = 200;
  QByteArray Body;
  int DelayMs = 0; // wait before answering
};

class TTestServiceServer {
public:
  using THandler = std::function<TTestServiceReply(const TTestServiceRequest&)>;

  TTestServiceServer();
  ~TTestServiceServer();
  TTestServiceServer(const TTestServiceServer&) = delete;
  TTestServiceServer& operator=(const TTestServiceServer&) = delete;

  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>/api/"
  QString BaseUrl() const;
  // "https://127.0.0.1:<port>/api/"
  QString HttpsBaseUrl() const;
  static QString CaFile();
  void SetCertificate(TTestServiceCertificate ACertificate);
  int RequestCount() const;
  QList<TTestServiceRequest> Requests() const;

  // The store: objects of the wire with at least "id" and "revision"; a page holds those above the
  // request's "since", by revision, at most PageSize of them.
  void AddMessage(const QJsonObject& AMessage);
  void AddFaq(const QJsonObject& AEntry);
  void SetPageSize(int ASize);
  // Question threads of the wire ("id", "revision", ...) for "questions"; its pages carry
  // "retentionDays" when ADays is 0 or more, and "limit" when ALimit is not empty.
  void AddQuestion(const QJsonObject& AThread);
  void SetQuestionPages(int ADays, const QJsonObject& ALimit);
  // Answers every request instead of the store; empty: the store again.
  void SetHandler(const THandler& AHandler);

  // The answer of the store to a request body (the signed page in an "ok" answer).
  TTestServiceReply StoreReply(const QByteArray& ARequestBody) const;
  // The same by action: "messages", "questions" (signed pages), "question" (a new number),
  // "questionreply" and "questionclose" (a revision).
  TTestServiceReply StoreReply(const TTestServiceRequest& ARequest) const;
  // {"ok":false,"code":...,"error":...[,"limit":...]}
  static QByteArray Refusal(const QString& ACode, const QString& AError = QString(),
                            const QJsonObject& ALimit = QJsonObject());
  // {"ok":true,"messages":token}
  static QByteArray OkAnswer(const QString& AToken);
  static QString Sign(const QJsonObject& APayload);
  // A port on 127.0.0.1 where nothing listens.
  static int ClosedPort();

private:
  void Run();
  void Serve(const TTestConnection& AConnection);

  int FListen = -1;
  int FTlsListen = -1;
  int FTlsPort = 0;
  std::atomic<int> FCertificate{tscTrusted};
  int FWake[2] = {-1, -1};
  int FPort = 0;
  mutable std::mutex FLock;
  QList<TTestServiceRequest> FRequests;
  QList<QJsonObject> FMessages;
  QList<QJsonObject> FFaq;
  QList<QJsonObject> FQuestions;
  int FRetentionDays = -1;
  QJsonObject FLimit;
  int FPageSize = 100;
  THandler FHandler;
  std::thread FThread;
};
