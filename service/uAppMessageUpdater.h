#pragma once
// The paged download of the "messages" action: verifying and reading each signed page, the background
// task whose result is queued to the main thread, and writing a finished download into the store.
#include "service/uAppMessage.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppMessageServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

struct TAppMessagePage {
  int64_t Revision = 0;
  bool More = false;
  TAppMessages Messages;
};

struct TAppMessageDownload {
  int64_t Since = 0;    // the revision the download started from
  int64_t Revision = 0; // the revision reached
  TAppMessages Messages;
  QString Error; // empty on success
};

struct TAppMessageUpdateResult {
  TAppMessageApplyResult Applied;
  QString Error; // empty on success
  QString Summary() const;
};

using TAppMessageDownloadDoneProc = std::function<void(const TAppMessageDownload&)>;

// The texts and checks of one kind of signed download (the messages; the FAQ states its own).
struct TAppMessageKind {
  QString BadSignature;
  QString BadPayload;
  QString OtherRequest;
  QString BadRevision;
  QString NoList;
  QString BadId;
  QString NoTitle; // %d: the id
  QString BadDate; // %s: the text as received
  QString Kind;    // the payload's required "kind" (ASCII case ignored); empty: not read
  QString NoKind;
  QString WrongKind;
  bool ReadsImportant = true;
  static TAppMessageKind Messages();
};

// One request of a paged download: the signed token of the page after the since.
using TAppMessageFetch = std::function<QString(int64_t ASince)>;

class TAppMessageUpdater {
public:
  TAppMessageUpdater() = delete;

  static constexpr int MaxRequests = 50;

  static TAppMessagePage ReadPage(const QString& AToken, const QByteArray& APublicKey, const QString& AProduct,
                                  int64_t ASince);
  // An ISO 8601 date or date-time in local time; without an offset the time counts as UTC.
  static QDateTime ReadDate(const QString& AText);
  // Never raises for a failure of the service: the result's Error holds it.
  static TAppMessageDownload Download(const IAppMessageServerPtr& AServer, const QByteArray& APublicKey,
                                      const QString& AProduct, const QString& AToken, int64_t ASince);
  // Returns at once; ADone runs later on the main thread unless ACancel was cancelled by then.
  static void StartDownload(const IAppMessageServerPtr& AServer, const QByteArray& APublicKey, const QString& AProduct,
                            const QString& AToken, int64_t ASince, const IAppMessageCancelPtr& ACancel,
                            const TAppMessageDownloadDoneProc& ADone);
  // On the main thread, from the done procedure; a failed download leaves the store untouched.
  static TAppMessageUpdateResult SaveDownload(TAppMessageRepository& ARepository, const TAppMessageDownload& ADownload);
  static IAppMessageCancelPtr NewCancel();

  // The same for any kind of download.
  static TAppMessagePage ReadPage(const QString& AToken, const QByteArray& APublicKey, const QString& AProduct,
                                  int64_t ASince, const TAppMessageKind& AKind);
  static QDateTime ReadDate(const QString& AText, const QString& AErrorFormat);
  static TAppMessageDownload Download(const TAppMessageFetch& AFetch, const QByteArray& APublicKey,
                                      const QString& AProduct, int64_t ASince, const TAppMessageKind& AKind);
  static void StartDownload(const std::function<TAppMessageDownload()>& ARun, const IAppMessageCancelPtr& ACancel,
                            const TAppMessageDownloadDoneProc& ADone);
};
