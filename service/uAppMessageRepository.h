#pragma once
// The maker's messages in the program's database (SQL Server or SQLite): one row per message and
// product, read marks per user, and the revision reached and the last check per product. Migration
// module "Wiadomosci". Main thread only; holds no cache.
#include "service/uAppMessage.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

class TDbConnection;

struct TAppMessageFilter {
  QString Query;  // words to find
  QDate DateFrom; // null: no lower bound
  QDate DateTo;   // null: no upper bound (the whole day is included)
  bool UnreadOnly = false;
};

struct TAppMessageApplyResult {
  int Added = 0;
  int Updated = 0;
  int Removed = 0;
  bool Changed() const { return Added + Updated + Removed > 0; }
};

class TAppMessageRepository {
public:
  static constexpr char ModuleName[] = "Wiadomosci";
  static constexpr int TitleLength = 200;
  static constexpr int CategoryLength = 50;

  static bool IsSupportedProvider(const QString& AProviderName);
  // The statements of the module's step on the connection's dialect.
  static QStringList SchemaStatements(const TDbConnection& AConnection);
  // Registers the module with the program's migration engine (a second call does nothing).
  static void RegisterMigrations();

  TAppMessageRepository(TDbConnection* AConnection, const QString& AProduct);

  void CreateSchema();
  int64_t Revision();
  QDateTime LastCheck(); // invalid when never checked
  void MarkChecked();
  TAppMessageApplyResult Apply(const TAppMessages& AMessages, int64_t ARevision);
  TAppMessages List(const TAppMessageFilter& AFilter, int AUserId);
  bool Find(int32_t AId, int AUserId, TAppMessage& AMessage);
  TAppMessages UnreadImportant(int AUserId);
  int UnreadCount(int AUserId);
  int Count();
  void SetRead(int32_t AId, int AUserId, bool ARead);

  QString Product() const { return FProduct; }

private:
  void WriteState(int64_t ARevision);
  TAppMessages Select(const QString& ACondition, bool AContent, const TAppMessageFilter& AFilter, int AUserId,
                      int32_t AId);

  TDbConnection* FConnection;
  QString FProduct;
};
