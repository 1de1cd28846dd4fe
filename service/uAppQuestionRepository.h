#pragma once
// The local copy of the question threads the maker's service holds for this database (SQL Server or
// SQLite): threads, entries, read marks per user, the download state with the question limit and the
// retention, the database id, and the users shown the full data-protection text. Migration module
// "Pytania". Main thread only.
#include "service/uAppQuestion.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

class TDbConnection;

class TAppQuestionRepository {
public:
  static constexpr char ModuleName[] = "Pytania";
  static constexpr int DefaultRetentionDays = 90;

  static bool IsSupportedProvider(const QString& AProviderName);
  // The statements of the module's step on the connection's dialect; the first id goes in between.
  static QStringList SchemaStatements(const TDbConnection& AConnection);
  static void RegisterMigrations();

  TAppQuestionRepository(TDbConnection* AConnection, const QString& AProduct);

  void CreateSchema();
  // The id under which the service knows this database; a stored id that is no GUID is replaced.
  QString DatabaseId();
  int64_t Revision();
  QDateTime LastCheck(); // invalid when never checked
  TAppQuestionLimit Limit();
  int RetentionDays();
  void MarkChecked();
  void SaveLimit(const TAppQuestionLimit& ALimit);
  TAppQuestionApplyResult Apply(const TAppQuestionThreads& AThreads, int64_t ARevision, const TAppQuestionLimit& ALimit,
                                int ARetentionDays);
  int RemoveExpired(const QDateTime& ANow);
  TAppQuestionThreads List(const TAppQuestionFilter& AFilter, int AUserId, bool AIsAdmin);
  bool Find(int32_t AId, int AUserId, bool AIsAdmin, TAppQuestionThread& AThread);
  int UnreadAnswers(int AUserId, bool AIsAdmin);
  void MarkRead(int32_t AId, int AUserId);
  bool HasWaiting();
  int Count();
  bool PrivacyShown(int AUserId);
  void SetPrivacyShown(int AUserId);

  QString Product() const { return FProduct; }

private:
  // ARetentionDays below 0: kept as stored.
  void WriteState(int64_t ARevision, bool AChecked, const TAppQuestionLimit& ALimit, int ARetentionDays);
  void RemoveThread(int32_t AId);
  TAppQuestionThreads Select(const QString& ACondition, const TAppQuestionFilter& AFilter, int AUserId, bool AIsAdmin,
                             int32_t AId);

  TDbConnection* FConnection;
  QString FProduct;
  QString FDatabaseId;
};
