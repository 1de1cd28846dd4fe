/*
 * Supplies fixtures for the question and FAQ window tests, built on the service window fixture. It
 * makes local threads and FAQ entries to store, and their JSON counterparts as the loopback
 * service returns them. TQuestionWindowsTest adds question settings built from the base message
 * settings. It also adds two repositories that open lazily on the fixture's database, and a count
 * of received requests per action. Both repositories are released in TearDown before the base
 * tear-down waits for background work and resets the log.
 */
#pragma once
// The question windows over the test's SQLite file and the loopback service: settings of a user (the
// question and FAQ transports on the loopback address), the two stores, stored threads and FAQ entries,
// threads of the wire, and the requests the service received by action.
#include "service/uAppFaq.h"
#include "service/uAppQuestion.h"
#include "service/uAppQuestionRepository.h"
#include "service/uAppQuestionUpdate.h"
#include "uServiceWindowsTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Builds one entry of a thread; the author stays empty unless given, as for the maker's answer
// that StoredThread builds.
inline TAppQuestionEntry QuestionEntry(int32_t AId, TAppQuestionSender AFrom, const QString& AContent,
                                       const QDateTime& AAt, const QString& AAuthor = QString()) {
  TAppQuestionEntry entry;
  entry.Id = AId;
  entry.From = AFrom;
  entry.Author = AAuthor;
  entry.CreatedAt = AAt;
  entry.Content = AContent;
  return entry;
}

// A thread of user AAuthorId with the client's question and, when AAnswered, the maker's answer.
inline TAppQuestionThread StoredThread(int32_t AId, int64_t ARevision, const QString& ASubject, int AAuthorId,
                                       bool AAnswered, TAppQuestionStatus AStatus = aqsNew) {
  TAppQuestionThread thread;
  thread.Id = AId;
  thread.Revision = ARevision;
  thread.Subject = ASubject;
  thread.Area = QStringLiteral("Inne");
  // A thread that is answered and has the default status becomes aqsAnswered; any status other
  // than aqsNew is kept as given, even when AAnswered is true.
  thread.Status = AAnswered && AStatus == aqsNew ? aqsAnswered : AStatus;
  thread.AuthorId = AAuthorId;
  thread.AuthorName = QStringLiteral("Użytkownik %1").arg(AAuthorId);
  // Creation days spread by id modulo 20: id 3 is three days after the base day, and id 23 falls
  // on the same day as id 3.
  thread.CreatedAt = QDateTime(QDate(2026, 4, 1), QTime(9, 0)).addDays(AId % 20);
  // Entry ids derive from the thread id, so thread 7 has question 70 and, when answered, answer
  // 71.
  thread.Entries << QuestionEntry(AId * 10, aqfClient, QStringLiteral("Pytanie %1").arg(AId), thread.CreatedAt,
                                  thread.AuthorName);
  if (AAnswered)
    thread.Entries << QuestionEntry(AId * 10 + 1, aqfQel, QStringLiteral("Odpowiedź **%1**").arg(AId),
                                    thread.CreatedAt.addSecs(3600));
  // The last-entry fields follow the final entry: the answer one hour after creation when
  // AAnswered, otherwise the question itself.
  thread.LastEntryAt = thread.Entries.constLast().CreatedAt;
  thread.LastFrom = thread.Entries.constLast().From;
  return thread;
}

inline TAppMessage FaqEntry(int32_t AId, const QString& ATitle, const QString& ACategory = QStringLiteral("Magazyn")) {
  TAppMessage entry;
  entry.Id = AId;
  // The revision is simply the id, so entries with distinct ids also have distinct revisions.
  entry.Revision = AId;
  entry.Title = ATitle;
  entry.Category = ACategory;
  entry.PublishedAt = QDateTime(QDate(2026, 2, 1), QTime(8, 0));
  entry.Content = QStringLiteral("Odpowiedź na: ") + ATitle;
  return entry;
}

// A thread of the wire as the service sends it.
inline QJsonObject WireThread(int AId, qint64 ARevision, const QString& AStatus = QStringLiteral("answered"),
                              int AAuthorId = 5) {
  // Every wire thread carries one question and one answer and names qel as the last sender,
  // whatever AStatus says; only the author's id varies, not the names.
  QJsonObject thread;
  thread.insert(QStringLiteral("id"), AId);
  thread.insert(QStringLiteral("revision"), ARevision);
  thread.insert(QStringLiteral("subject"), QStringLiteral("Pytanie z serwera %1").arg(AId));
  thread.insert(QStringLiteral("area"), QStringLiteral("Inne"));
  thread.insert(QStringLiteral("status"), AStatus);
  thread.insert(QStringLiteral("author"),
                QJsonObject{{QStringLiteral("id"), AAuthorId}, {QStringLiteral("name"), QStringLiteral("Jan Kowalski")}});
  thread.insert(QStringLiteral("createdAt"), QStringLiteral("2026-04-01T10:00:00Z"));
  thread.insert(QStringLiteral("lastEntryAt"), QStringLiteral("2026-04-02T08:00:00Z"));
  thread.insert(QStringLiteral("lastFrom"), QStringLiteral("qel"));
  // Entry ids follow the same rule as StoredThread: id*10 for the question and id*10+1 for the
  // answer.
  QJsonObject question{{QStringLiteral("id"), AId * 10},
                       {QStringLiteral("from"), QStringLiteral("client")},
                       {QStringLiteral("author"), QStringLiteral("Jan Kowalski")},
                       {QStringLiteral("createdAt"), QStringLiteral("2026-04-01T10:00:00Z")},
                       {QStringLiteral("content"), QStringLiteral("Jak to zrobić?")}};
  QJsonObject answer{{QStringLiteral("id"), AId * 10 + 1},
                     {QStringLiteral("from"), QStringLiteral("qel")},
                     {QStringLiteral("createdAt"), QStringLiteral("2026-04-02T08:00:00Z")},
                     {QStringLiteral("content"), QStringLiteral("Tak **właśnie**.")}};
  thread.insert(QStringLiteral("entries"), QJsonArray{question, answer});
  return thread;
}

inline QJsonObject WireFaq(int AId, qint64 ARevision, const QString& ATitle) {
  // Starts from the base wire message and adds only the category.
  QJsonObject entry = WireMessage(AId, ARevision, ATitle);
  entry.insert(QStringLiteral("category"), QStringLiteral("Magazyn"));
  return entry;
}

class TQuestionWindowsTest : public TServiceWindowsTest {
protected:
  // Extends the message settings of AUserId with the question and FAQ transports, both pointed at
  // the loopback service's base URL.
  TAppQuestionSettings QuestionSettings(int AUserId = 5, bool AIsAdmin = false) {
    TAppQuestionSettings settings;
    settings.Messages = Settings(AUserId);
    settings.Messages.Product = QStringLiteral("qel_varenta");
    settings.Server = std::make_shared<TAppQuestionHttpServer>(Service.BaseUrl());
    settings.FaqServer = std::make_shared<TAppFaqHttpServer>(Service.BaseUrl());
    settings.UserName = QStringLiteral("Jan Kowalski");
    settings.IsAdmin = AIsAdmin;
    settings.AppVersion = QStringLiteral("2026.1");
    return settings;
  }
  TAppQuestionRepository& Questions() {
    // Created with its schema on first use only, so tests that never call Questions() leave the
    // question schema alone.
    if (!FQuestions) {
      FQuestions = std::make_unique<TAppQuestionRepository>(Db.get(), QStringLiteral("QEL_VARENTA"));
      FQuestions->CreateSchema();
    }
    return *FQuestions;
  }
  TAppFaqRepository& Faq() {
    if (!FFaq) {
      FFaq = std::make_unique<TAppFaqRepository>(Db.get(), QStringLiteral("QEL_VARENTA"));
      FFaq->CreateSchema();
    }
    return *FFaq;
  }
  void KeepThreads(const TAppQuestionThreads& AThreads, int64_t ARevision = 100) {
    // Stores the threads as if synchronised at ARevision, 100 unless given, with a default limit.
    Questions().Apply(AThreads, ARevision, TAppQuestionLimit(), -1);
  }
  // The requests of one action ("questions", "question", "questionclose", "faq", "messages").
  int Requests(const QString& AAction) const {
    int count = 0;
    for (const TTestServiceRequest& request : Service.Requests()) {
      // The action is the last path segment; for example, a path ending in "/questionclose" gives
      // "questionclose".
      QString action = request.Path.mid(request.Path.lastIndexOf(QLatin1Char('/')) + 1);
      // A messages request whose JSON body has kind "faq" is counted as "faq" instead, so
      // Requests("messages") leaves FAQ fetches out.
      if (action == QStringLiteral("messages") &&
          QJsonDocument::fromJson(request.Body).object().value(QStringLiteral("kind")).toString() == QStringLiteral("faq"))
        action = QStringLiteral("faq");
      if (action == AAction) ++count;
    }
    return count;
  }
  void TearDown() override {
    // The repositories hold the base fixture's connection pointer, so they go before the base
    // tear-down runs.
    FQuestions.reset();
    FFaq.reset();
    TServiceWindowsTest::TearDown();
  }

private:
  std::unique_ptr<TAppQuestionRepository> FQuestions;
  std::unique_ptr<TAppFaqRepository> FFaq;
};
