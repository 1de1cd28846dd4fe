/*
 * Reads the signed pages of a message download and runs the download as a background task. Each
 * page token is verified against the public key and parsed as JSON. The page must answer the same
 * product and since before its messages are read. Download chains pages by passing each page's
 * revision back as the next since. StartDownload runs a download on the global thread pool and
 * hands the result to the main thread, and SaveDownload then writes it into the repository only
 * when the store has not moved past the download's starting revision.
 */
#include "service/uAppMessageUpdater.h"

#include "common/uFormat.h"
#include "service/uServiceSignature.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimeZone>

namespace {

[[noreturn]] void Fail(const QString& AText) { throw EAppMessageError(AText); }

// Only a JSON number is read. A string or a missing field gives ADefault, and toInteger also
// returns ADefault for a number that is not whole, so "since": "5" counts as absent.
int64_t IntegerField(const QJsonObject& AObject, const char* AName, int64_t ADefault) {
  const QJsonValue Value = AObject.value(QLatin1String(AName));
  return Value.isDouble() ? Value.toInteger(ADefault) : ADefault;
}

bool BoolField(const QJsonObject& AObject, const char* AName) {
  return AObject.value(QLatin1String(AName)).toBool(false);
}

// Uses the message of the program's own Exception type when the error is one, and otherwise the
// standard what() text read as UTF-8.
QString ErrorText(const std::exception& AError) {
  const auto* Own = dynamic_cast<const Exception*>(&AError);
  return Own ? Own->Message() : QString::fromUtf8(AError.what());
}

// Only A to Z are shifted, so the kind comparison does not depend on the locale: "Messages" and
// "MESSAGES" match, while non-ASCII letters must agree exactly.
QString AsciiLower(QString AText) {
  for (QChar& C : AText)
    if (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) C = QChar(C.unicode() + 32);
  return AText;
}

QString StringField(const QJsonObject& AObject, const char* AName) {
  return AObject.value(QLatin1String(AName)).toString();
}

} // namespace

// These are the texts of the messages download. Kind stays empty, so ReadPage does not check the
// payload's "kind", and ReadsImportant keeps its default of true.
TAppMessageKind TAppMessageKind::Messages() {
  TAppMessageKind Kind;
  Kind.BadSignature = QStringLiteral("Wiadomości z serwera mają nieprawidłowy podpis - pominięto je.");
  Kind.BadPayload = QStringLiteral("Nieprawidłowe dane wiadomości z serwera.");
  Kind.OtherRequest = QStringLiteral("Wiadomości z serwera dotyczą innego zapytania - pominięto je.");
  Kind.BadRevision = QStringLiteral("Nieprawidłowa rewizja wiadomości z serwera.");
  Kind.NoList = QStringLiteral("Dane z serwera nie zawierają listy wiadomości.");
  Kind.BadId = QStringLiteral("Nieprawidłowy numer wiadomości z serwera.");
  Kind.NoTitle = QStringLiteral("Wiadomość %d z serwera nie ma tytułu.");
  Kind.BadDate = QStringLiteral("Nieprawidłowa data w wiadomości z serwera: %s.");
  return Kind;
}

QDateTime TAppMessageUpdater::ReadDate(const QString& AText) {
  return ReadDate(AText, TAppMessageKind::Messages().BadDate);
}

// An ISO date-time with optional milliseconds is tried first, then a bare ISO date, which becomes
// midnight UTC. Blank or unreadable text raises AErrorFormat filled with the text as received,
// before trimming.
QDateTime TAppMessageUpdater::ReadDate(const QString& AText, const QString& AErrorFormat) {
  const QString Text = AText.trimmed();
  QDateTime Value;
  if (!Text.isEmpty()) {
    Value = QDateTime::fromString(Text, Qt::ISODateWithMs);
    if (!Value.isValid()) {
      const QDate Day = QDate::fromString(Text, Qt::ISODate);
      if (Day.isValid()) Value = QDateTime(Day, QTime(0, 0), QTimeZone::utc());
    }
  }
  if (!Value.isValid()) Fail(Format(AErrorFormat, AText));
  // A date-time without an offset parses as local time. Rebuilding it with the same clock reading
  // in UTC makes "10:00" mean 10:00 UTC before the final conversion to local time.
  if (Value.timeSpec() == Qt::LocalTime) Value = QDateTime(Value.date(), Value.time(), QTimeZone::utc());
  return Value.toLocalTime();
}

TAppMessagePage TAppMessageUpdater::ReadPage(const QString& AToken, const QByteArray& APublicKey,
                                             const QString& AProduct, int64_t ASince) {
  return ReadPage(AToken, APublicKey, AProduct, ASince, TAppMessageKind::Messages());
}

// The checks run in this order: signature, JSON object, product and since, optional kind,
// revision, then each listed message. The first failure raises the matching text of AKind, so a
// page is read whole or not at all.
TAppMessagePage TAppMessageUpdater::ReadPage(const QString& AToken, const QByteArray& APublicKey,
                                             const QString& AProduct, int64_t ASince, const TAppMessageKind& AKind) {
  QByteArray Payload;
  if (!TServiceSignature::VerifyToken(AToken, APublicKey, Payload)) Fail(AKind.BadSignature);
  QJsonParseError Error;
  const QJsonDocument Doc = QJsonDocument::fromJson(Payload, &Error);
  if (Error.error != QJsonParseError::NoError || !Doc.isObject()) Fail(AKind.BadPayload);
  const QJsonObject Data = Doc.object();
  // The payload must echo the request: the product is compared case-insensitively and the since
  // exactly. A missing "since" reads as -1, which fails unless the request's since is -1 too.
  if (StringField(Data, "product").compare(AProduct, Qt::CaseInsensitive) != 0 ||
      IntegerField(Data, "since", -1) != ASince)
    Fail(AKind.OtherRequest);
  if (!AKind.Kind.isEmpty()) {
    const QString Kind = StringField(Data, "kind");
    if (Kind.isEmpty()) Fail(AKind.NoKind);
    if (AsciiLower(Kind) != AsciiLower(AKind.Kind)) Fail(AKind.WrongKind);
  }
  TAppMessagePage Page;
  // A page without "revision" keeps the since, which means nothing new. A revision below the since
  // is rejected.
  Page.Revision = IntegerField(Data, "revision", ASince);
  Page.More = BoolField(Data, "more");
  if (Page.Revision < ASince) Fail(AKind.BadRevision);
  const QJsonValue List = Data.value(QStringLiteral("messages"));
  if (!List.isArray()) Fail(AKind.NoList);
  for (const QJsonValue& Element : List.toArray()) {
    // Elements that are not objects are skipped silently, but a bad id, title or date inside an
    // object fails the whole page.
    if (!Element.isObject()) continue;
    const QJsonObject Item = Element.toObject();
    TAppMessage Message;
    const int64_t Id = IntegerField(Item, "id", 0);
    if (Id < 1 || Id > INT32_MAX) Fail(AKind.BadId);
    Message.Id = static_cast<int32_t>(Id);
    Message.Revision = IntegerField(Item, "revision", 0);
    Message.Withdrawn = BoolField(Item, "withdrawn");
    // A withdrawn message carries only its id and revision; its title, date and content are
    // neither read nor required.
    if (!Message.Withdrawn) {
      Message.Title = StringField(Item, "title").trimmed();
      Message.Category = StringField(Item, "category").trimmed();
      Message.Important = AKind.ReadsImportant && BoolField(Item, "important");
      Message.PublishedAt = ReadDate(StringField(Item, "publishedAt"), AKind.BadDate);
      Message.Content = StringField(Item, "content");
      if (Message.Title.isEmpty()) Fail(Format(AKind.NoTitle, Message.Id));
    }
    Page.Messages.append(Message);
  }
  return Page;
}

TAppMessageDownload TAppMessageUpdater::Download(const IAppMessageServerPtr& AServer, const QByteArray& APublicKey,
                                                 const QString& AProduct, const QString& AToken, int64_t ASince) {
  TAppMessageFetch Fetch;
  // A null server leaves Fetch empty, and the other Download turns that into an error result
  // rather than an exception.
  if (AServer) Fetch = [AServer, AProduct, AToken](int64_t ASince) { return AServer->Messages(AProduct, AToken, ASince); };
  return Download(Fetch, APublicKey, AProduct, ASince, TAppMessageKind::Messages());
}

TAppMessageDownload TAppMessageUpdater::Download(const TAppMessageFetch& AFetch, const QByteArray& APublicKey,
                                                 const QString& AProduct, int64_t ASince, const TAppMessageKind& AKind) {
  TAppMessageDownload Result;
  Result.Since = ASince;
  Result.Revision = ASince;
  try {
    if (!AFetch) Fail(QStringLiteral("Brak serwera QEL do pobierania wiadomości."));
    int64_t Since = ASince;
    // At most MaxRequests pages, 50, are fetched. The loop also stops when a page reports more but
    // its revision did not rise above the since, because asking again with the same since would
    // fetch the same page.
    for (int Request = 1; Request <= MaxRequests; ++Request) {
      const TAppMessagePage Page = ReadPage(AFetch(Since), APublicKey, AProduct, Since, AKind);
      Result.Messages.append(Page.Messages);
      Result.Revision = Page.Revision;
      if (!Page.More || Page.Revision <= Since) break;
      Since = Page.Revision;
    }
  } catch (const std::exception& E) {
    Result.Error = ErrorText(E);
    Result.Messages.clear();
    Result.Revision = ASince;
  }
  return Result;
}

void TAppMessageUpdater::StartDownload(const IAppMessageServerPtr& AServer, const QByteArray& APublicKey,
                                       const QString& AProduct, const QString& AToken, int64_t ASince,
                                       const IAppMessageCancelPtr& ACancel, const TAppMessageDownloadDoneProc& ADone) {
  StartDownload([AServer, APublicKey, AProduct, AToken, ASince] { return Download(AServer, APublicKey, AProduct, AToken, ASince); },
                ACancel, ADone);
}

void TAppMessageUpdater::StartDownload(const std::function<TAppMessageDownload()>& ARun,
                                       const IAppMessageCancelPtr& ACancel, const TAppMessageDownloadDoneProc& ADone) {
  // The download runs on a pool thread, and the done call is queued to the application object's
  // thread. Cancel is checked there, at delivery, so a cancel made while the download still runs
  // suppresses ADone, though the download itself runs to its end.
  QThreadPool::globalInstance()->start([ARun, ACancel, ADone] {
    const TAppMessageDownload Result = ARun();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [Result, ACancel, ADone] {
          if (ACancel && ACancel->Cancelled()) return;
          if (ADone) ADone(Result);
        },
        Qt::QueuedConnection);
  });
}

IAppMessageCancelPtr TAppMessageUpdater::NewCancel() { return std::make_shared<TAppMessageCancel>(); }

TAppMessageUpdateResult TAppMessageUpdater::SaveDownload(TAppMessageRepository& ARepository,
                                                         const TAppMessageDownload& ADownload) {
  TAppMessageUpdateResult Result;
  Result.Error = ADownload.Error;
  if (!Result.Error.isEmpty()) return Result;
  // The store's revision has moved past where this download began. Applying these older pages over
  // it could overwrite newer messages, so only the check is recorded.
  if (ADownload.Since < ARepository.Revision()) {
    ARepository.MarkChecked();
    return Result;
  }
  try {
    // A store failure becomes the result's error, with a prefix, instead of propagating.
    Result.Applied = ARepository.Apply(ADownload.Messages, ADownload.Revision);
  } catch (const std::exception& E) {
    Result.Error = QStringLiteral("Nie zapisano wiadomości w bazie: ") + ErrorText(E);
  }
  return Result;
}

QString TAppMessageUpdateResult::Summary() const {
  if (!Error.isEmpty()) return QStringLiteral("Wiadomości z serwera QEL: ") + Error;
  return Format(QStringLiteral("Wiadomości z serwera QEL: nowych %d, zmienionych %d, wycofanych %d."), Applied.Added,
                Applied.Updated, Applied.Removed);
}
