/*
 * Sends questions, replies and closes to the question service and downloads the question threads
 * back into the local store. Each send builds a JSON body from Envelope plus its own fields, posts
 * it through an IAppQuestionServer and runs the answer through CheckAnswer, which turns a refusal
 * into EAppQuestionError with readable text and the service's code. Download asks "questions" page
 * by page, starting from a revision. Each answer carries a signed token, which ReadPage verifies
 * and then reads into threads and entries. StartSend and StartDownload do the same work on the
 * global thread pool and hand results to the main thread through Report. SaveDownload then writes
 * a finished download into TAppQuestionRepository only when the store has not moved past the
 * download's starting revision.
 */
#include "service/uAppQuestionUpdate.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "service/uAppMessageUpdater.h"
#include "service/uServiceJson.h"
#include "service/uServiceSignature.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QMetaObject>
#include <QThreadPool>

namespace {

// [[noreturn]] lets the checks below call this as the last step of a failed branch with no return
// value after it; the error it throws carries no service code.
[[noreturn]] void Fail(const QString& AText) { throw EAppQuestionError(AText); }

// Only a JSON number is read; a string such as "5", a bool, null or a missing key all give
// ADefault. QJsonValue::toInteger also returns ADefault for a number that is not whole or does not
// fit 64 bits, so 3.5 gives ADefault.
int64_t IntegerField(const QJsonObject& AObject, const char* AName, int64_t ADefault) {
  const QJsonValue Value = AObject.value(QLatin1String(AName));
  return Value.isDouble() ? Value.toInteger(ADefault) : ADefault;
}

// A missing key or a value that is not a string gives an empty string, which the callers treat as
// absent.
QString StringField(const QJsonObject& AObject, const char* AName) {
  return AObject.value(QLatin1String(AName)).toString();
}

// Only A–Z are lowered, so the result does not depend on the system locale; "AbC-Ł" becomes
// "abc-Ł" and every other character is kept as it is.
QString AsciiLower(QString AText) {
  for (QChar& C : AText)
    if (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) C = QChar(C.unicode() + 32);
  return AText;
}

// A number of the wire that must be 1 or more and fit 32 bits; 0 otherwise.
int32_t IdField(const QJsonObject& AObject, const char* AName) {
  // 0 is the "no valid id" mark the callers test with "< 1": -3, 0, 2147483648 and 7.5 all give 0,
  // while 42 gives 42.
  const int64_t Value = IntegerField(AObject, AName, 0);
  return Value >= 1 && Value <= INT32_MAX ? static_cast<int32_t>(Value) : 0;
}

// Exceptions of the program's own Exception type give their Message(); any other std::exception
// gives what(), decoded as UTF-8.
QString MessageOf(const std::exception& AError) {
  const auto* Own = dynamic_cast<const Exception*>(&AError);
  return Own ? Own->Message() : QString::fromUtf8(AError.what());
}

// Every action's body starts with these three fields; the transport later reads "token" back out
// of the body to authorise the call.
TServiceJsonObject Envelope(const QString& AProduct, const QString& AToken, const QString& ADatabaseId) {
  TServiceJsonObject Body;
  Body.Add(QStringLiteral("product"), AProduct)
      .Add(QStringLiteral("token"), AToken)
      .Add(QStringLiteral("databaseId"), ADatabaseId);
  return Body;
}

// The name is normalised and cut to QuestionAuthorLength here, so the server never receives a
// longer name than the local windows show.
TServiceJsonObject Author(int32_t AId, const QString& AName) {
  TServiceJsonObject Object;
  Object.Add(QStringLiteral("id"), int64_t{AId})
      .Add(QStringLiteral("name"), CutQuestionText(NormalizeQuestionLine(AName), QuestionAuthorLength));
  return Object;
}

QString Text(const TServiceJsonObject& ABody) { return QString::fromLatin1(ABody.Json()); }

// Queues the call to the main thread; dropped there when the token was cancelled by then.
template <typename TResult>
void Report(const TResult& AResult, const IAppMessageCancelPtr& ACancel, const std::function<void(const TResult&)>& ADone) {
  // The result is copied into the lambda, so the worker's stack can go away before the queued call
  // runs. The cancel test runs on the main thread at delivery time, which is where
  // TAppQuestionCancel is set. A cancel made after the worker finished but before the event loop
  // reaches this call still drops the result.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [AResult, ACancel, ADone] {
        if (ACancel && ACancel->Cancelled()) return;
        if (ADone) ADone(AResult);
      },
      Qt::QueuedConnection);
}

} // namespace

// Transport

QString TAppQuestionHttpServer::Post(const QString& AOperation, const QString& ARequest, int& AStatusCode) {
  // Reset before the call, so a transport exception leaves the caller's status at 0 instead of a
  // stale value.
  AStatusCode = 0;
  const QByteArray Body = ARequest.toUtf8();
  // The token is taken from the request JSON itself, so a body that is not a JSON object yields an
  // empty token.
  const QString Token = QJsonDocument::fromJson(Body).object().value(QStringLiteral("token")).toString();
  // The action is concatenated to the base address with no separator added, so FBaseUrl must
  // already end with "/".
  const TPlatformHttpResponse Response = TServiceHttp::PostJson(FBaseUrl + AOperation, Token, Body, FOptions);
  AStatusCode = Response.StatusCode;
  return QString::fromUtf8(Response.Body);
}

// Settings

QString TAppQuestionSettings::ProductKey() const {
  // The product is trimmed and then upper-cased with the system locale's rules.
  return QLocale::system().toUpper(TrimServiceText(Messages.Product));
}

TDbConnection* TAppQuestionSettings::Database() const {
  TDbConnection* Connection = Messages.Database();
  // A connection whose provider the repository does not support is reported as no database, so
  // Technical leaves Database empty for it.
  return Connection && TAppQuestionRepository::IsSupportedProvider(Connection->ProviderName()) ? Connection : nullptr;
}

IAppQuestionServerPtr TAppQuestionSettings::QuestionServer() const {
  // An injected server wins; otherwise each call builds a new HTTP transport on the default
  // address, with default options.
  if (Server) return Server;
  return std::make_shared<TAppQuestionHttpServer>(TServiceHttp::Address());
}

IAppFaqServerPtr TAppQuestionSettings::FaqServerOrDefault() const {
  if (FaqServer) return FaqServer;
  return std::make_shared<TAppFaqHttpServer>(TServiceHttp::Address());
}

QString TAppQuestionSettings::AuthorName() const {
  const QString Name = CutQuestionText(NormalizeQuestionLine(UserName), QuestionAuthorLength);
  // When the normalised name is empty, for example only whitespace, a generic name with the user
  // id takes its place, so the author name sent is not empty.
  return Name.isEmpty() ? Format(QStringLiteral("Użytkownik %d"), UserId()) : Name;
}

TAppQuestionTechnical TAppQuestionSettings::Technical() const {
  TAppQuestionTechnical Result;
  // A blank or whitespace-only AppVersion falls back to the program file's version; otherwise the
  // trimmed text is used.
  Result.AppVersion = AppVersion.trimmed().isEmpty() ? ProgramFileVersion() : AppVersion.trimmed();
  Result.Os = WindowsVersionText();
  if (TDbConnection* Connection = Database()) Result.Database = Connection->ProviderName();
  return Result.Normalized();
}

// Results

QString TAppQuestionUpdateResult::Summary() const {
  // An error replaces the counts entirely, so a failed update never shows zero counts as if
  // nothing changed.
  if (!Error.isEmpty()) return QStringLiteral("Pytania do QEL z serwera: ") + Error;
  return Format(QStringLiteral("Pytania do QEL z serwera: nowych %d, zmienionych %d, usuniętych %d."), Applied.Added,
                Applied.Updated, Applied.Removed);
}

void TAppQuestionSendResult::SetError(const std::exception& AError) {
  Error = MessageOf(AError);
  // Only EAppQuestionError carries a service code. Transport failures and other exceptions leave
  // ErrorCode empty, which lets callers tell a refusal by the service from any other failure.
  const auto* Question = dynamic_cast<const EAppQuestionError*>(&AError);
  ErrorCode = Question ? Question->Code() : QString();
}

// Answers

IAppMessageCancelPtr TAppQuestionUpdater::NewCancel() { return std::make_shared<TAppQuestionCancel>(); }

// Maps a refusal code to fixed text. Only QUESTION_INVALID appends the server's own message, and
// only when it is not blank. An unknown or empty code falls back to the server's message, and then
// to the HTTP status. For example, code "" with error "  " and status 502 gives the text with 502.
QString TAppQuestionUpdater::ErrorText(const QString& ACode, const QString& AError, const TAppQuestionLimit& ALimit,
                                       int AStatusCode) {
  const QString Error = AError.trimmed();
  if (ACode == QStringLiteral("NOT_FOUND"))
    return QStringLiteral("Serwer QEL nie obsługuje jeszcze pytań do QEL - wymaga aktualizacji serwera.");
  if (ACode == QStringLiteral("QUESTIONS_UNAVAILABLE"))
    return QStringLiteral("Pytania do QEL są chwilowo niedostępne na serwerze - spróbuj później.");
  if (ACode == QStringLiteral("QUESTION_INVALID"))
    return QStringLiteral("Serwer QEL odrzucił dane pytania") +
           (Error.isEmpty() ? QStringLiteral(" - sprawdź temat, obszar i treść.") : QStringLiteral(": ") + Error);
  if (ACode == QStringLiteral("QUESTION_LIMIT")) {
    // Without a known limit the text states 5 questions in 7 days. A known limit with Max 10 and
    // Days 0 states 10 questions in 7 days, because a non-positive Days also falls back to 7.
    QString Text = Format(QStringLiteral("Wykorzystano limit %d pytań w ciągu %d dni."), ALimit.Known() ? ALimit.Max : 5,
                          ALimit.Known() && ALimit.Days > 0 ? ALimit.Days : 7);
    if (ALimit.NextAt.isValid())
      Text += QStringLiteral(" Kolejne pytanie można zadać od ") + TAppDateText::DateTimeText(ALimit.NextAt) +
              QLatin1Char('.');
    return Text;
  }
  if (ACode == QStringLiteral("QUESTION_NOT_FOUND"))
    return QStringLiteral("Tego pytania nie ma już na serwerze QEL (zostało usunięte).");
  if (ACode == QStringLiteral("QUESTION_CLOSED")) return QStringLiteral("Pytanie jest zamknięte - zadaj nowe pytanie.");
  if (ACode == QStringLiteral("QUESTION_WAIT"))
    return QStringLiteral("Poczekaj na odpowiedź QEL - przed odpowiedzią można dopisać tylko jeden wpis.");
  if (!Error.isEmpty()) return Error;
  return Format(QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP %d)."), AStatusCode);
}

// A value that is not an object, or whose "max" is missing, 0, negative or above 32 bits, gives a
// default TAppQuestionLimit. "days" defaults to 7 and "used" to 0. An unreadable "nextAt" is
// caught so that a bad date costs only NextAt and not the whole limit.
TAppQuestionLimit TAppQuestionUpdater::ReadLimit(const QJsonValue& AValue) {
  TAppQuestionLimit Limit;
  if (!AValue.isObject()) return Limit;
  const QJsonObject Object = AValue.toObject();
  const int64_t Max = IntegerField(Object, "max", 0);
  if (Max <= 0 || Max > INT32_MAX) return Limit;
  Limit.Max = static_cast<int32_t>(Max);
  Limit.Days = static_cast<int32_t>(IntegerField(Object, "days", 7));
  Limit.Used = static_cast<int32_t>(IntegerField(Object, "used", 0));
  try {
    Limit.NextAt = ReadDate(StringField(Object, "nextAt"), true);
  } catch (const Exception&) {
    Limit.NextAt = QDateTime();
  }
  return Limit;
}

// The checks run in order: empty body, then JSON that is not an object, then "ok". The HTTP status
// only appears in the messages; it never decides success. A 200 answer with "ok" false still
// throws, and an error status with "ok" true is accepted.
QJsonObject TAppQuestionUpdater::CheckAnswer(int AStatusCode, const QString& ABody) {
  if (ABody.trimmed().isEmpty())
    Fail(Format(QStringLiteral("Pusta odpowiedź serwera QEL (kod HTTP %d)."), AStatusCode));
  QJsonParseError Error;
  const QJsonDocument Doc = QJsonDocument::fromJson(ABody.toUtf8(), &Error);
  if (Error.error != QJsonParseError::NoError || !Doc.isObject())
    Fail(Format(QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP %d)."), AStatusCode));
  const QJsonObject Answer = Doc.object();
  if (Answer.value(QStringLiteral("ok")).toBool(false)) return Answer;
  const QString Code = StringField(Answer, "code");
  throw EAppQuestionError(
      ErrorText(Code, StringField(Answer, "error"), ReadLimit(Answer.value(QStringLiteral("limit"))), AStatusCode), Code);
}

// Status starts at 0 and is passed to CheckAnswer even when Post sets nothing.
QJsonObject TAppQuestionUpdater::PostJson(const IAppQuestionServerPtr& AServer, const QString& AAction,
                                          const QString& ARequest) {
  int Status = 0;
  const QString Body = AServer->Post(AAction, ARequest, Status);
  return CheckAnswer(Status, Body);
}

// The checks stop at the first failure; a missing server is reported before a bad database id.
QString TAppQuestionUpdater::CheckReady(const IAppQuestionServerPtr& AServer, const QString& ADatabaseId) {
  if (!AServer) return QStringLiteral("Brak połączenia z serwerem QEL.");
  if (!IsQuestionDatabaseId(ADatabaseId)) return QStringLiteral("Nieprawidłowy identyfikator bazy programu.");
  return {};
}

// Sends

TAppQuestionSendResult TAppQuestionUpdater::SendQuestion(const IAppQuestionServerPtr& AServer, const QString& AProduct,
                                                         const QString& AToken, const QString& ADatabaseId,
                                                         const TAppQuestionRequest& ARequest) {
  // Local checks return before anything is sent and leave ErrorCode empty, so the caller can tell
  // them from refusals by the service.
  TAppQuestionSendResult Result;
  Result.Error = CheckReady(AServer, ADatabaseId);
  if (Result.Error.isEmpty()) Result.Error = ARequest.Validate();
  if (!Result.Error.isEmpty()) return Result;
  try {
    const TAppQuestionRequest Clean = ARequest.Normalized();
    TServiceJsonObject Technical;
    Technical.Add(QStringLiteral("appVersion"), Clean.Technical.AppVersion)
        .Add(QStringLiteral("os"), Clean.Technical.Os)
        .Add(QStringLiteral("database"), Clean.Technical.Database);
    TServiceJsonObject Body = Envelope(AProduct, AToken, ADatabaseId);
    Body.Add(QStringLiteral("subject"), Clean.Subject)
        .Add(QStringLiteral("area"), Clean.Area)
        .Add(QStringLiteral("content"), Clean.Content)
        .Add(QStringLiteral("author"), Author(Clean.AuthorId, Clean.AuthorName))
        .Add(QStringLiteral("technical"), Technical);
    int Status = 0;
    const QString Answer = AServer->Post(QStringLiteral("question"), Text(Body), Status);
    // The limit is read from the raw answer before CheckAnswer can throw. SetError does not touch
    // Limit, so a QUESTION_LIMIT refusal still returns the limit to the caller.
    const QJsonDocument Doc = QJsonDocument::fromJson(Answer.toUtf8());
    if (Doc.isObject()) Result.Limit = ReadLimit(Doc.object().value(QStringLiteral("limit")));
    const QJsonObject Ok = CheckAnswer(Status, Answer);
    // An "ok" answer without an id from 1 to INT32_MAX is still a failure. Revision is set first,
    // so such a result can carry a revision alongside its error.
    Result.Id = IdField(Ok, "id");
    Result.Revision = IntegerField(Ok, "revision", 0);
    if (Result.Id < 1) Fail(QStringLiteral("Serwer QEL nie zwrócił numeru pytania."));
  } catch (const std::exception& E) {
    Result.SetError(E);
  }
  return Result;
}

TAppQuestionSendResult TAppQuestionUpdater::SendReply(const IAppQuestionServerPtr& AServer, const QString& AProduct,
                                                      const QString& AToken, const QString& ADatabaseId, int32_t AId,
                                                      const QString& AContent, int32_t AAuthorId,
                                                      const QString& AAuthorName) {
  TAppQuestionSendResult Result;
  // The id is set before any check, so even a failed result tells the caller which question it was
  // about.
  Result.Id = AId;
  Result.Error = CheckReady(AServer, ADatabaseId);
  // The content is validated locally before the request is built, and that check returns before
  // the server is contacted.
  if (Result.Error.isEmpty()) Result.Error = ValidateQuestionContent(AContent);
  if (!Result.Error.isEmpty()) return Result;
  try {
    TServiceJsonObject Body = Envelope(AProduct, AToken, ADatabaseId);
    Body.Add(QStringLiteral("id"), int64_t{AId})
        .Add(QStringLiteral("content"), NormalizeQuestionText(AContent))
        .Add(QStringLiteral("author"), Author(AAuthorId, AAuthorName));
    // An accepted answer without a numeric "revision" gives revision 0 rather than an error.
    Result.Revision = IntegerField(PostJson(AServer, QStringLiteral("questionreply"), Text(Body)), "revision", 0);
  } catch (const std::exception& E) {
    Result.SetError(E);
  }
  return Result;
}

TAppQuestionSendResult TAppQuestionUpdater::SendClose(const IAppQuestionServerPtr& AServer, const QString& AProduct,
                                                      const QString& AToken, const QString& ADatabaseId, int32_t AId) {
  // Unlike the other sends, closing has no content to validate; only the server and the database
  // id are checked.
  TAppQuestionSendResult Result;
  Result.Id = AId;
  Result.Error = CheckReady(AServer, ADatabaseId);
  if (!Result.Error.isEmpty()) return Result;
  try {
    TServiceJsonObject Body = Envelope(AProduct, AToken, ADatabaseId);
    Body.Add(QStringLiteral("id"), int64_t{AId});
    Result.Revision = IntegerField(PostJson(AServer, QStringLiteral("questionclose"), Text(Body)), "revision", 0);
  } catch (const std::exception& E) {
    Result.SetError(E);
  }
  return Result;
}

// Download

QDateTime TAppQuestionUpdater::ReadDate(const QString& AText, bool AOptional) {
  // An optional blank text gives an invalid QDateTime. A required blank text goes on to the
  // parser, which raises the error.
  if (AOptional && AText.trimmed().isEmpty()) return {};
  try {
    // The message updater's error is rethrown as EAppQuestionError with the same message, so the
    // question readers only ever raise question errors.
    return TAppMessageUpdater::ReadDate(AText, QStringLiteral("Nieprawidłowa data w danych pytań z serwera: %s."));
  } catch (const EAppMessageError& E) {
    throw EAppQuestionError(E.Message());
  }
}

// Any bad field throws, and the error names the question id, so one bad entry rejects the whole
// thread, and with it the page, in ReadThread and ReadPage.
TAppQuestionEntry TAppQuestionUpdater::ReadEntry(const QJsonObject& AObject, int32_t AQuestionId) {
  TAppQuestionEntry Entry;
  Entry.Id = IdField(AObject, "id");
  if (Entry.Id < 1) Fail(Format(QStringLiteral("Nieprawidłowy numer wpisu pytania %d z serwera."), AQuestionId));
  if (!TryParseQuestionSender(StringField(AObject, "from"), Entry.From))
    Fail(Format(QStringLiteral("Nieznany autor wpisu %d pytania %d z serwera."), Entry.Id, AQuestionId));
  Entry.Author = StringField(AObject, "author").trimmed();
  Entry.CreatedAt = ReadDate(StringField(AObject, "createdAt"), false);
  // Content is kept untrimmed, unlike the author, so its layout survives as the server sent it.
  Entry.Content = StringField(AObject, "content");
  return Entry;
}

// Id, revision and the deleted flag are read before the id check. A deleted thread returns with
// only these three, skipping the subject, status and date checks that a live thread must pass.
TAppQuestionThread TAppQuestionUpdater::ReadThread(const QJsonObject& AObject) {
  TAppQuestionThread Thread;
  Thread.Id = IdField(AObject, "id");
  Thread.Revision = IntegerField(AObject, "revision", 0);
  Thread.Deleted = AObject.value(QStringLiteral("deleted")).toBool(false);
  if (Thread.Id < 1) Fail(QStringLiteral("Nieprawidłowy numer pytania z serwera."));
  if (Thread.Deleted) return Thread;
  Thread.Subject = StringField(AObject, "subject").trimmed();
  if (Thread.Subject.isEmpty()) Fail(Format(QStringLiteral("Pytanie %d z serwera nie ma tematu."), Thread.Id));
  Thread.Area = StringField(AObject, "area").trimmed();
  const QString Status = StringField(AObject, "status");
  if (!TryParseQuestionStatus(Status, Thread.Status))
    Fail(Format(QStringLiteral("Nieznany stan pytania %d z serwera: %s."), Thread.Id, Status));
  const QJsonValue Author = AObject.value(QStringLiteral("author"));
  if (Author.isObject()) {
    const int64_t AuthorId = IntegerField(Author.toObject(), "id", 0);
    // Unlike IdField, any 32-bit author id is kept, including 0 and negative values; only values
    // outside 32 bits become 0. A missing author object leaves the defaults.
    Thread.AuthorId = AuthorId >= INT32_MIN && AuthorId <= INT32_MAX ? static_cast<int32_t>(AuthorId) : 0;
    Thread.AuthorName = StringField(Author.toObject(), "name").trimmed();
  }
  Thread.CreatedAt = ReadDate(StringField(AObject, "createdAt"), false);
  Thread.LastEntryAt = ReadDate(StringField(AObject, "lastEntryAt"), false);
  if (!TryParseQuestionSender(StringField(AObject, "lastFrom"), Thread.LastFrom))
    Fail(Format(QStringLiteral("Nieznany autor ostatniego wpisu pytania %d z serwera."), Thread.Id));
  Thread.DeleteAt = ReadDate(StringField(AObject, "deleteAt"), true);
  // Elements of "entries" that are not objects are skipped silently, and a missing "entries" gives
  // no entries. An object that fails ReadEntry aborts the thread.
  for (const QJsonValue& Element : AObject.value(QStringLiteral("entries")).toArray())
    if (Element.isObject()) AddQuestionEntry(Thread.Entries, ReadEntry(Element.toObject(), Thread.Id));
  return Thread;
}

// The signature is checked before anything in the payload is read.
TAppQuestionPage TAppQuestionUpdater::ReadPage(const QString& AToken, const QByteArray& APublicKey,
                                               const QString& AProduct, const QString& ADatabaseId, int64_t ASince) {
  QByteArray Payload;
  if (!TServiceSignature::VerifyToken(AToken, APublicKey, Payload))
    Fail(QStringLiteral("Pytania z serwera mają nieprawidłowy podpis - pominięto je."));
  QJsonParseError Error;
  const QJsonDocument Doc = QJsonDocument::fromJson(Payload, &Error);
  if (Error.error != QJsonParseError::NoError || !Doc.isObject())
    Fail(QStringLiteral("Nieprawidłowe dane pytań z serwera."));
  const QJsonObject Data = Doc.object();
  // The signed data must echo this request: product and database id match ignoring ASCII case, and
  // "since" must equal ASince exactly. A missing "since" reads as -1, which fails this check for
  // any ASince other than -1.
  if (AsciiLower(StringField(Data, "product")) != AsciiLower(AProduct) ||
      AsciiLower(StringField(Data, "databaseId")) != AsciiLower(ADatabaseId) || IntegerField(Data, "since", -1) != ASince)
    Fail(QStringLiteral("Pytania z serwera dotyczą innego zapytania - pominięto je."));
  TAppQuestionPage Page;
  // A missing revision means no progress (ASince). A revision lower than ASince is rejected: since
  // 40 with revision 38 fails.
  Page.Revision = IntegerField(Data, "revision", ASince);
  Page.More = Data.value(QStringLiteral("more")).toBool(false);
  if (Page.Revision < ASince) Fail(QStringLiteral("Nieprawidłowa rewizja pytań z serwera."));
  if (Data.contains(QStringLiteral("retentionDays"))) {
    const int64_t Days = IntegerField(Data, "retentionDays", -1);
    // A "retentionDays" that is present but not a whole number, or falls outside 32 bits, reads as
    // -1, the same as when it is absent.
    Page.RetentionDays = Days >= INT32_MIN && Days <= INT32_MAX ? static_cast<int>(Days) : -1;
  }
  Page.Limit = ReadLimit(Data.value(QStringLiteral("limit")));
  const QJsonValue List = Data.value(QStringLiteral("questions"));
  if (!List.isArray()) Fail(QStringLiteral("Dane z serwera nie zawierają listy pytań."));
  // One malformed thread fails the whole page; elements that are not objects are skipped.
  for (const QJsonValue& Element : List.toArray())
    if (Element.isObject()) AddQuestionThread(Page.Threads, ReadThread(Element.toObject()));
  return Page;
}

// Since and Revision are both preset to ASince, so a failed download reports no progress from
// where it started.
TAppQuestionDownload TAppQuestionUpdater::Download(const IAppQuestionServerPtr& AServer, const QByteArray& APublicKey,
                                                   const QString& AProduct, const QString& AToken,
                                                   const QString& ADatabaseId, int64_t ASince) {
  TAppQuestionDownload Result;
  Result.Since = ASince;
  Result.Revision = ASince;
  Result.Error = CheckReady(AServer, ADatabaseId);
  if (!Result.Error.isEmpty()) return Result;
  try {
    int64_t Since = ASince;
    // Each request asks from the previous page's revision, with at most MaxRequests (50) pages.
    // The loop stops when the page says there is no more, or when the revision did not advance:
    // with since 10, a page at 25 with "more" continues from 25, and a second page at 25 with
    // "more" still stops the loop. After 50 pages the result is returned as a success at the last
    // revision reached.
    for (int Request = 1; Request <= MaxRequests; ++Request) {
      TServiceJsonObject Body = Envelope(AProduct, AToken, ADatabaseId);
      Body.Add(QStringLiteral("since"), Since);
      const QString Token = StringField(PostJson(AServer, QStringLiteral("questions"), Text(Body)), "questions");
      if (Token.isEmpty()) Fail(QStringLiteral("Serwer QEL nie zwrócił pytań."));
      const TAppQuestionPage Page = ReadPage(Token, APublicKey, AProduct, ADatabaseId, Since);
      Result.Threads.append(Page.Threads);
      Result.Revision = Page.Revision;
      // Retention and limit are overwritten only by pages that state them, so a later page without
      // them keeps an earlier page's values.
      if (Page.RetentionDays >= 0) Result.RetentionDays = Page.RetentionDays;
      if (Page.Limit.Known()) Result.Limit = Page.Limit;
      if (!Page.More || Page.Revision <= Since) break;
      Since = Page.Revision;
    }
  } catch (const std::exception& E) {
    // Any failure discards every page already gathered, so a download is applied whole or not at
    // all.
    Result = TAppQuestionDownload();
    Result.Since = ASince;
    Result.Revision = ASince;
    Result.Error = MessageOf(E);
  }
  return Result;
}

void TAppQuestionUpdater::StartDownload(const IAppQuestionServerPtr& AServer, const QByteArray& APublicKey,
                                        const QString& AProduct, const QString& AToken, const QString& ADatabaseId,
                                        int64_t ASince, const IAppMessageCancelPtr& ACancel,
                                        const TAppQuestionDownloadDoneProc& ADone) {
  // The worker captures copies of the arguments. Download reports its own failures in the result,
  // so Report always has a result to queue.
  QThreadPool::globalInstance()->start([=] {
    Report(Download(AServer, APublicKey, AProduct, AToken, ADatabaseId, ASince), ACancel, ADone);
  });
}

TAppQuestionSendResult TAppQuestionUpdater::RunSend(const TAppQuestionSendFunc& AWork) {
  TAppQuestionSendResult Result;
  // An empty work function gives a default result with an empty Error, which Succeeded() reports
  // as success with Id 0.
  if (!AWork) return Result;
  try {
    Result = AWork();
  } catch (const std::exception& E) {
    // A thrown failure replaces anything the work produced, so the result holds only the error.
    Result = TAppQuestionSendResult();
    Result.SetError(E);
  }
  return Result;
}

void TAppQuestionUpdater::StartSend(const TAppQuestionSendFunc& AWork, const IAppMessageCancelPtr& ACancel,
                                    const TAppQuestionSendDoneProc& ADone) {
  QThreadPool::globalInstance()->start([=] { Report(RunSend(AWork), ACancel, ADone); });
}

TAppQuestionUpdateResult TAppQuestionUpdater::SaveDownload(TAppQuestionRepository& ARepository,
                                                           const TAppQuestionDownload& ADownload) {
  TAppQuestionUpdateResult Result;
  Result.Error = ADownload.Error;
  if (!Result.Error.isEmpty()) return Result;
  try {
    // When the store already has a newer revision than this download started from, the threads are
    // stale (store at 30, download from 25), so the store is only marked as checked. Equal
    // revisions apply the download. Apply takes the download's revision, limit and retention along
    // with the threads.
    if (ADownload.Since < ARepository.Revision())
      ARepository.MarkChecked();
    else
      Result.Applied =
          ARepository.Apply(ADownload.Threads, ADownload.Revision, ADownload.Limit, ADownload.RetentionDays);
  } catch (const std::exception& E) {
    Result.Error = QStringLiteral("Nie zapisano pytań w bazie: ") + MessageOf(E);
  }
  return Result;
}
