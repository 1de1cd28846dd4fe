#pragma once
// Questions to the maker: the records of a thread and its entries, the codes under which statuses and
// senders travel and are stored, the thread and limit rules, the cleaning and validation of what the
// user types, the technical information sent with a question, the question areas, the data-protection
// texts and the database id. No database, no network; safe on any thread.
#include "common/uException.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// An error of the questions; Code is the service's error code, empty for errors found here.
class EAppQuestionError : public Exception {
public:
  explicit EAppQuestionError(const QString& AMessage, const QString& ACode = QString())
      : Exception(AMessage), FCode(ACode) {}
  QString ClassName() const override { return QStringLiteral("EAppQuestionError"); }
  const QString& Code() const { return FCode; }

private:
  QString FCode;
};

enum TAppQuestionStatus { aqsNew, aqsInProgress, aqsAnswered, aqsClosed };
enum TAppQuestionSender { aqfClient, aqfQel };

QString QuestionStatusCode(TAppQuestionStatus AStatus);   // "new", "inProgress", ...
QString QuestionStatusDbCode(TAppQuestionStatus AStatus); // "nowe", "w_toku", ...
QString QuestionStatusText(TAppQuestionStatus AStatus);   // "Czeka na odpowiedź", ...
QString QuestionSenderCode(TAppQuestionSender ASender);   // "client", "qel"
QString QuestionSenderDbCode(TAppQuestionSender ASender); // "klient", "qel"
// Trimmed, ASCII case ignored; false and aqsNew / aqfClient when nothing matches.
bool TryParseQuestionStatus(const QString& AText, TAppQuestionStatus& AStatus);
bool TryParseQuestionStatusDb(const QString& AText, TAppQuestionStatus& AStatus);
bool TryParseQuestionSender(const QString& AText, TAppQuestionSender& ASender);
bool TryParseQuestionSenderDb(const QString& AText, TAppQuestionSender& ASender);
bool QuestionStatusIsOpen(TAppQuestionStatus AStatus);

struct TAppQuestionEntry {
  int32_t Id = 0;
  TAppQuestionSender From = aqfClient;
  QString Author;
  QDateTime CreatedAt;
  QString Content; // line breaks as LF
};
using TAppQuestionEntries = QList<TAppQuestionEntry>;

struct TAppQuestionThread {
  int32_t Id = 0; // 0: no thread
  int64_t Revision = 0;
  bool Deleted = false; // only in data from the service
  QString Subject;
  QString Area;
  TAppQuestionStatus Status = aqsNew;
  int32_t AuthorId = 0;
  QString AuthorName;
  QDateTime CreatedAt;
  QDateTime LastEntryAt;
  TAppQuestionSender LastFrom = aqfClient;
  QDateTime DeleteAt; // invalid: no removal scheduled
  TAppQuestionEntries Entries;
  int64_t ReadRevision = 0; // the highest revision the current user has read

  bool HasUnreadAnswer() const;
  // The client's entries at the end, after the maker's latest one; without loaded entries 1 when the
  // last entry is the client's.
  int ClientEntriesSinceAnswer() const;
  bool CanReply() const;
  bool CanClose() const;
};
using TAppQuestionThreads = QList<TAppQuestionThread>;

int QuestionEntryCount(const TAppQuestionEntries& AEntries);
void AddQuestionEntry(TAppQuestionEntries& AEntries, const TAppQuestionEntry& AEntry);
int QuestionThreadCount(const TAppQuestionThreads& AThreads);
void AddQuestionThread(TAppQuestionThreads& AThreads, const TAppQuestionThread& AThread);
int IndexOfQuestionThread(const TAppQuestionThreads& AThreads, int32_t AId);

struct TAppQuestionLimit {
  int32_t Max = 0; // 0 or less: unknown
  int32_t Days = 0;
  int32_t Used = 0;
  QDateTime NextAt; // invalid: not given

  bool Known() const { return Max > 0; }
  bool Exhausted(const QDateTime& ANow) const;
  int Remaining(const QDateTime& ANow) const;
  QString Text(const QDateTime& ANow) const;
};

struct TAppQuestionTechnical {
  QString AppVersion; // at most 40
  QString Os;         // at most 100
  QString Database;   // at most 30
  TAppQuestionTechnical Normalized() const;
  // "Wersja programu: %s; system: %s; baza: %s" of the normalised record.
  QString Text() const;
};

struct TAppQuestionRequest {
  QString Subject;
  QString Area;
  QString Content;
  int32_t AuthorId = 0;
  QString AuthorName;
  TAppQuestionTechnical Technical;
  // The first message of subject, area and content; empty when all are valid.
  QString Validate() const;
  TAppQuestionRequest Normalized() const;
};

struct TAppQuestionFilter {
  QDate DateFrom; // null: open
  QDate DateTo;   // null: open
};

struct TAppQuestionApplyResult {
  int Added = 0;
  int Updated = 0;
  int Removed = 0;
  bool Changed() const { return Added + Updated + Removed > 0; }
};

constexpr int QuestionSubjectLength = 150;
constexpr int QuestionAreaLength = 50;
constexpr int QuestionContentLength = 1000;
constexpr int QuestionAuthorLength = 100;

// Control characters to blanks, trimmed, runs of blanks to one.
QString NormalizeQuestionLine(const QString& AText);
// Line breaks to LF, tabs to blanks, other control characters dropped, trimmed.
QString NormalizeQuestionText(const QString& AText);
int QuestionTextLength(const QString& AText);
// The first AMaximum characters without trailing blanks when longer; else unchanged.
QString CutQuestionText(const QString& AText, int AMaximum);
QString ValidateQuestionSubject(const QString& ASubject);
QString ValidateQuestionArea(const QString& AArea);
QString ValidateQuestionContent(const QString& AContent);

// The running program's version (empty when not set).
QString ProgramFileVersion();
// The operating system's description, at most 100 characters.
QString WindowsVersionText();

// The given areas cleaned, cut to 50 and without repeats (case ignored); the defaults when none remain.
QStringList QuestionAreas(const QStringList& AAreas);
QStringList DefaultQuestionAreas();

// The address of the maker's privacy-policy page (host and path, no scheme); empty when not set.
QString QuestionPrivacyPage();
QString QuestionPrivacyText(int ARetentionDays, const QString& AController, const QString& AContact);
QString QuestionPrivacyNote(int ARetentionDays);

// A new random id of the database: a GUID of 36 lower-case characters without braces.
QString NewQuestionDatabaseId();
bool IsQuestionDatabaseId(const QString& AText);
