#pragma once
// The maker's frequently asked questions: the transport (the "messages" action with "kind": "faq"),
// the store of the entries per product (migration module "PytaniaOdpowiedzi") with its word search
// and suggestions, and the download. The store is used on the main thread only.
#include "service/uAppMessage.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppMessageServer.h"
#include "service/uAppMessageUpdater.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TDbConnection;

class IAppFaqServer {
public:
  virtual ~IAppFaqServer() = default;
  // The signed answer token; raises with a message for the user.
  virtual QString Faq(const QString& AProduct, const QString& AToken, int64_t ASince) = 0;
};
using IAppFaqServerPtr = std::shared_ptr<IAppFaqServer>;

class TAppFaqHttpServer : public IAppFaqServer, private TAppMessageHttpServer {
public:
  explicit TAppFaqHttpServer(const QString& ABaseUrl) : TAppMessageHttpServer(ABaseUrl) {}

  static QByteArray RequestBody(const QString& AProduct, const QString& AToken, int64_t ASince);
  static QString ParseResponse(int AStatusCode, const QByteArray& ABody);
  QString Faq(const QString& AProduct, const QString& AToken, int64_t ASince) override;

  using TAppMessageHttpServer::BaseUrl;
  using TAppMessageHttpServer::Options;

private:
  QString NotFoundText() const override;
  QString NoResultText() const override;
};

class TAppFaqRepository {
public:
  static constexpr char ModuleName[] = "PytaniaOdpowiedzi";
  static constexpr int MaxStems = 12;

  static bool IsSupportedProvider(const QString& AProviderName);
  static QStringList SchemaStatements(const TDbConnection& AConnection);
  static void RegisterMigrations();
  static QStringList SuggestWords(const QString& AText);
  // By category, then question (case ignored, Polish order), then number.
  static void SortByCategory(TAppMessages& AEntries);

  TAppFaqRepository(TDbConnection* AConnection, const QString& AProduct);

  void CreateSchema();
  int64_t Revision();
  QDateTime LastCheck(); // invalid when never checked
  void MarkChecked();
  TAppMessageApplyResult Apply(const TAppMessages& AEntries, int64_t ARevision);
  TAppMessages List(const QString& AQuery);
  bool Find(int32_t AId, TAppMessage& AEntry);
  int Count();
  TAppMessages Suggest(const QString& AText, int AMaximum);

private:
  void WriteState(int64_t ARevision);

  TDbConnection* FConnection;
  QString FProduct;
};

class TAppFaqUpdater {
public:
  TAppFaqUpdater() = delete;

  static TAppMessageKind Kind();
  static TAppMessagePage ReadPage(const QString& AToken, const QByteArray& APublicKey, const QString& AProduct,
                                  int64_t ASince);
  static QDateTime ReadDate(const QString& AText);
  static TAppMessageDownload Download(const IAppFaqServerPtr& AServer, const QByteArray& APublicKey,
                                      const QString& AProduct, const QString& AToken, int64_t ASince);
  static void StartDownload(const IAppFaqServerPtr& AServer, const QByteArray& APublicKey, const QString& AProduct,
                            const QString& AToken, int64_t ASince, const IAppMessageCancelPtr& ACancel,
                            const TAppMessageDownloadDoneProc& ADone);
  static TAppMessageUpdateResult SaveDownload(TAppFaqRepository& ARepository, const TAppMessageDownload& ADownload);
  static QString Summary(const TAppMessageUpdateResult& AResult);
};
