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

int64_t IntegerField(const QJsonObject& AObject, const char* AName, int64_t ADefault) {
  const QJsonValue Value = AObject.value(QLatin1String(AName));
  return Value.isDouble() ? Value.toInteger(ADefault) : ADefault;
}

bool BoolField(const QJsonObject& AObject, const char* AName) {
  return AObject.value(QLatin1String(AName)).toBool(false);
}

QString StringField(const QJsonObject& AObject, const char* AName) {
  return AObject.value(QLatin1String(AName)).toString();
}

} // namespace

QDateTime TAppMessageUpdater::ReadDate(const QString& AText) {
  const QString Text = AText.trimmed();
  QDateTime Value;
  if (!Text.isEmpty()) {
    Value = QDateTime::fromString(Text, Qt::ISODateWithMs);
    if (!Value.isValid()) {
      const QDate Day = QDate::fromString(Text, Qt::ISODate);
      if (Day.isValid()) Value = QDateTime(Day, QTime(0, 0), QTimeZone::utc());
    }
  }
  if (!Value.isValid()) Fail(Format(QStringLiteral("Nieprawidłowa data w wiadomości z serwera: %s."), AText));
  if (Value.timeSpec() == Qt::LocalTime) Value = QDateTime(Value.date(), Value.time(), QTimeZone::utc());
  return Value.toLocalTime();
}

TAppMessagePage TAppMessageUpdater::ReadPage(const QString& AToken, const QByteArray& APublicKey,
                                             const QString& AProduct, int64_t ASince) {
  QByteArray Payload;
  if (!TServiceSignature::VerifyToken(AToken, APublicKey, Payload))
    Fail(QStringLiteral("Wiadomości z serwera mają nieprawidłowy podpis - pominięto je."));
  QJsonParseError Error;
  const QJsonDocument Doc = QJsonDocument::fromJson(Payload, &Error);
  if (Error.error != QJsonParseError::NoError || !Doc.isObject())
    Fail(QStringLiteral("Nieprawidłowe dane wiadomości z serwera."));
  const QJsonObject Data = Doc.object();
  if (StringField(Data, "product").compare(AProduct, Qt::CaseInsensitive) != 0 ||
      IntegerField(Data, "since", -1) != ASince)
    Fail(QStringLiteral("Wiadomości z serwera dotyczą innego zapytania - pominięto je."));
  TAppMessagePage Page;
  Page.Revision = IntegerField(Data, "revision", ASince);
  Page.More = BoolField(Data, "more");
  if (Page.Revision < ASince) Fail(QStringLiteral("Nieprawidłowa rewizja wiadomości z serwera."));
  const QJsonValue List = Data.value(QStringLiteral("messages"));
  if (!List.isArray()) Fail(QStringLiteral("Dane z serwera nie zawierają listy wiadomości."));
  for (const QJsonValue& Element : List.toArray()) {
    if (!Element.isObject()) continue;
    const QJsonObject Item = Element.toObject();
    TAppMessage Message;
    const int64_t Id = IntegerField(Item, "id", 0);
    if (Id < 1 || Id > INT32_MAX) Fail(QStringLiteral("Nieprawidłowy numer wiadomości z serwera."));
    Message.Id = static_cast<int32_t>(Id);
    Message.Revision = IntegerField(Item, "revision", 0);
    Message.Withdrawn = BoolField(Item, "withdrawn");
    if (!Message.Withdrawn) {
      Message.Title = StringField(Item, "title").trimmed();
      Message.Category = StringField(Item, "category").trimmed();
      Message.Important = BoolField(Item, "important");
      Message.PublishedAt = ReadDate(StringField(Item, "publishedAt"));
      Message.Content = StringField(Item, "content");
      if (Message.Title.isEmpty())
        Fail(Format(QStringLiteral("Wiadomość %d z serwera nie ma tytułu."), Message.Id));
    }
    Page.Messages.append(Message);
  }
  return Page;
}

TAppMessageDownload TAppMessageUpdater::Download(const IAppMessageServerPtr& AServer, const QByteArray& APublicKey,
                                                 const QString& AProduct, const QString& AToken, int64_t ASince) {
  TAppMessageDownload Result;
  Result.Since = ASince;
  Result.Revision = ASince;
  try {
    int64_t Since = ASince;
    for (int Request = 1; Request <= MaxRequests; ++Request) {
      if (!AServer) Fail(QStringLiteral("Brak serwera QEL do pobierania wiadomości."));
      const TAppMessagePage Page = ReadPage(AServer->Messages(AProduct, AToken, Since), APublicKey, AProduct, Since);
      Result.Messages.append(Page.Messages);
      Result.Revision = Page.Revision;
      if (!Page.More || Page.Revision <= Since) break;
      Since = Page.Revision;
    }
  } catch (const std::exception& E) {
    const auto* Own = dynamic_cast<const Exception*>(&E);
    Result.Error = Own ? Own->Message() : QString::fromUtf8(E.what());
    Result.Messages.clear();
    Result.Revision = ASince;
  }
  return Result;
}

void TAppMessageUpdater::StartDownload(const IAppMessageServerPtr& AServer, const QByteArray& APublicKey,
                                       const QString& AProduct, const QString& AToken, int64_t ASince,
                                       const IAppMessageCancelPtr& ACancel, const TAppMessageDownloadDoneProc& ADone) {
  QThreadPool::globalInstance()->start([AServer, APublicKey, AProduct, AToken, ASince, ACancel, ADone] {
    const TAppMessageDownload Result = Download(AServer, APublicKey, AProduct, AToken, ASince);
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
