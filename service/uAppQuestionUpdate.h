#pragma once
// The client side of the questions to the maker: the settings the shell hands to the question windows,
// the transport, the actions "question", "questionreply", "questionclose" and "questions" with their
// answers and error codes, the paged signed download, the background send and download whose results
// are queued to the main thread, and writing a finished download into the store.
#include "service/uAppFaq.h"
#include "service/uAppMessageServer.h"
#include "service/uAppQuestion.h"
#include "service/uAppQuestionRepository.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TDbConnection;

class IAppQuestionServer {
public:
  virtual ~IAppQuestionServer() = default;
  // The answer body of the action; AStatusCode is 0 until an answer arrives. Raises on a transport failure.
  virtual QString Post(const QString& AOperation, const QString& ARequest, int& AStatusCode) = 0;
};
using IAppQuestionServerPtr = std::shared_ptr<IAppQuestionServer>;

class TAppQuestionHttpServer : public IAppQuestionServer {
public:
  // The action name is appended to the base address as it stands, so the address ends with "/".
  explicit TAppQuestionHttpServer(const QString& ABaseUrl) : FBaseUrl(ABaseUrl) {}
  // Nothing goes out unless the installation is configured and the request's "token" is not empty.
  QString Post(const QString& AOperation, const QString& ARequest, int& AStatusCode) override;

  QString BaseUrl() const { return FBaseUrl; }
  TServiceHttp::TOptions& Options() { return FOptions; }

private:
  QString FBaseUrl;
  TServiceHttp::TOptions FOptions;
};

// Set and read on the main thread only.
class TAppQuestionCancel : public IAppMessageCancel {
public:
  bool Cancelled() const override { return FCancelled; }
  void Cancel() override { FCancelled = true; }

private:
  bool FCancelled = false;
};

struct TAppQuestionSettings {
  TAppMessageSettings Messages; // its Server is not used by the questions
  IAppQuestionServerPtr Server; // empty: the HTTP transport on the default address
  IAppFaqServerPtr FaqServer;   // empty: the FAQ's HTTP transport on the default address
  QString UserName;
  bool IsAdmin = false;
  QString AppVersion;
  QStringList Areas;

  QString ProductKey() const;
  int UserId() const { return Messages.UserId; }
  QString Token() const { return Messages.Token(); }
  TDbConnection* Database() const;
  IAppQuestionServerPtr QuestionServer() const;
  IAppFaqServerPtr FaqServerOrDefault() const;
  QStringList AreaList() const { return QuestionAreas(Areas); }
  QString AuthorName() const;
  TAppQuestionTechnical Technical() const;
};

struct TAppQuestionPage {
  int64_t Revision = 0;
  bool More = false;
  int RetentionDays = -1; // -1: not stated
  TAppQuestionLimit Limit;
  TAppQuestionThreads Threads;
};

struct TAppQuestionDownload {
  int64_t Since = 0;
  int64_t Revision = 0;
  int RetentionDays = -1;
  TAppQuestionLimit Limit;
  TAppQuestionThreads Threads;
  QString Error; // empty on success
};

struct TAppQuestionUpdateResult {
  TAppQuestionApplyResult Applied;
  QString Error;
  QString Summary() const;
};

struct TAppQuestionSendResult {
  int32_t Id = 0;
  int64_t Revision = 0;
  TAppQuestionLimit Limit;
  QString Error;     // empty on success
  QString ErrorCode; // the service's code of a refusal
  bool Succeeded() const { return Error.isEmpty(); }
  void SetError(const std::exception& AError);
};

using TAppQuestionDownloadDoneProc = std::function<void(const TAppQuestionDownload&)>;
using TAppQuestionSendFunc = std::function<TAppQuestionSendResult()>;
using TAppQuestionSendDoneProc = std::function<void(const TAppQuestionSendResult&)>;

class TAppQuestionUpdater {
public:
  TAppQuestionUpdater() = delete;

  static constexpr int MaxRequests = 50;

  static IAppMessageCancelPtr NewCancel();
  // The answer object of an answer with "ok" true; else raises EAppQuestionError with the service's code.
  static QJsonObject CheckAnswer(int AStatusCode, const QString& ABody);
  static QString ErrorText(const QString& ACode, const QString& AError, const TAppQuestionLimit& ALimit,
                           int AStatusCode);
  static TAppQuestionLimit ReadLimit(const QJsonValue& AValue);
  static QJsonObject PostJson(const IAppQuestionServerPtr& AServer, const QString& AAction, const QString& ARequest);
  // The first reason not to send; empty when the request may go.
  static QString CheckReady(const IAppQuestionServerPtr& AServer, const QString& ADatabaseId);

  // These never raise for a failure of the service or of the input.
  static TAppQuestionSendResult SendQuestion(const IAppQuestionServerPtr& AServer, const QString& AProduct,
                                             const QString& AToken, const QString& ADatabaseId,
                                             const TAppQuestionRequest& ARequest);
  static TAppQuestionSendResult SendReply(const IAppQuestionServerPtr& AServer, const QString& AProduct,
                                          const QString& AToken, const QString& ADatabaseId, int32_t AId,
                                          const QString& AContent, int32_t AAuthorId, const QString& AAuthorName);
  static TAppQuestionSendResult SendClose(const IAppQuestionServerPtr& AServer, const QString& AProduct,
                                          const QString& AToken, const QString& ADatabaseId, int32_t AId);

  static TAppQuestionPage ReadPage(const QString& AToken, const QByteArray& APublicKey, const QString& AProduct,
                                   const QString& ADatabaseId, int64_t ASince);
  static TAppQuestionThread ReadThread(const QJsonObject& AObject);
  static TAppQuestionEntry ReadEntry(const QJsonObject& AObject, int32_t AQuestionId);
  // ISO 8601 in local time; an optional empty text gives an invalid value.
  static QDateTime ReadDate(const QString& AText, bool AOptional);

  static TAppQuestionDownload Download(const IAppQuestionServerPtr& AServer, const QByteArray& APublicKey,
                                       const QString& AProduct, const QString& AToken, const QString& ADatabaseId,
                                       int64_t ASince);
  // Return at once; the done procedure runs later on the main thread unless ACancel was cancelled by then.
  static void StartDownload(const IAppQuestionServerPtr& AServer, const QByteArray& APublicKey, const QString& AProduct,
                            const QString& AToken, const QString& ADatabaseId, int64_t ASince,
                            const IAppMessageCancelPtr& ACancel, const TAppQuestionDownloadDoneProc& ADone);
  static void StartSend(const TAppQuestionSendFunc& AWork, const IAppMessageCancelPtr& ACancel,
                        const TAppQuestionSendDoneProc& ADone);
  static TAppQuestionSendResult RunSend(const TAppQuestionSendFunc& AWork);
  // Main thread only; a failed download leaves the store untouched.
  static TAppQuestionUpdateResult SaveDownload(TAppQuestionRepository& ARepository, const TAppQuestionDownload& ADownload);
};
