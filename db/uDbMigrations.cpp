/*
 * Keeps a registry of numbered migration steps per module and applies, in each module's order of
 * first registration and then by version, every step not yet recorded in wersja_bazy, each step
 * with its work and its version row in one transaction. A process-wide map keeps one cache per
 * connection of the table names known to exist and of the modules already fully migrated through a
 * given engine. Each connection's listener empties or drops its cache on connection events.
 * TStepUnderWay brackets every step so that nothing is read from or stored into the cache while
 * the schema may be changing.
 */
#include "db/uDbMigrations.h"

#include "common/uFormat.h"
#include "db/uLogger.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformOs.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// TableExists looks the table up by this name, while the SQL texts below spell wersja_bazy
// literally, so both must change together.
const QString VersionTable = QStringLiteral("wersja_bazy");
const QString LogModule = QStringLiteral("Log");

// Exceptions of the program's own hierarchy give their Message(); any other std::exception gives
// what() read as UTF-8.
QString ExceptionText(const std::exception& AError) {
  if (const auto* Own = dynamic_cast<const Exception*>(&AError)) return Own->Message();
  return QString::fromUtf8(AError.what());
}

// Order, deferral, memo and step keys all compare modules through this, so " log " and "Log" both
// become "LOG".
QString ModuleKey(const QString& AModule) { return AModule.trimmed().toUpper(); }

// For example module " Log " and version 1 give "LOG|1". RegisterStep refuses "|" in module names,
// so the key splits back unambiguously, and rows read from wersja_bazy are keyed the same way.
QString StepKeyOf(const QString& AModule, int64_t AVersion) {
  return ModuleKey(AModule) + u'|' + QString::number(AVersion);
}

bool SameText(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// A list of blanks only comes back empty, so RegisterStep then treats that dialect as having no
// statements.
TSqlStatements NonBlank(const QStringList& AStatements) {
  TSqlStatements Result;
  for (const QString& Statement : AStatements)
    if (!Statement.trimmed().isEmpty()) Result.append(Statement);
  return Result;
}

// ---- Table caches, one per connection ----

struct TDbTableCache {
  TDbConnection* Connection = nullptr;
  // Id from AddListener, needed to unregister when the map or the connection goes away.
  int ListenerId = -1;
  QSet<QString> Tables; // normalised names known to exist
  QSet<QString> Modules; // memo keys of modules fully migrated on this connection
  bool Loaded = false;   // Tables holds the complete list
  // Raised by every Forget. TableExists notes it before querying without the lock and stores what
  // it read only when it is unchanged, so a list read before an invalidation is never installed
  // after it.
  int Generation = 0;
  int Changing = 0; // steps under way; while above zero the cache is neither read nor filled

  // The module memo is cleared too, so after a reconnect or a step MigrateModule consults the
  // database again.
  void Forget() {
    Loaded = false;
    Tables.clear();
    Modules.clear();
    ++Generation;
  }
};

// The process-wide map of caches. One lock guards it and every cache; it is never held while a
// statement runs.
class TDbTableCaches {
public:
  // Each listener captures this map, so it is unregistered before the map is gone.
  ~TDbTableCaches() {
    for (auto& Entry : FMap)
      Entry.first->RemoveListener(Entry.second->ListenerId);
  }

  std::mutex& Lock() { return FLock; }

  // The caller holds the lock.
  TDbTableCache& Of(TDbConnection& AConnection) {
    auto Found = FMap.find(&AConnection);
    if (Found != FMap.end()) return *Found->second;
    auto Cache = std::make_unique<TDbTableCache>();
    Cache->Connection = &AConnection;
    TDbConnection* Connection = &AConnection;
    Cache->ListenerId = AConnection.AddListener([this, Connection](TDbConnectionEvent AEvent) { Notify(Connection, AEvent); });
    return *FMap.emplace(&AConnection, std::move(Cache)).first->second;
  }

  // The caller holds the lock.
  void RemoveMemo(const QString& APrefix) {
    for (auto& Entry : FMap) {
      QSet<QString>& Modules = Entry.second->Modules;
      for (auto It = Modules.begin(); It != Modules.end();)
        It = It->startsWith(APrefix) ? Modules.erase(It) : std::next(It);
    }
  }

private:
  // A destroy event unregisters and erases the entry, freeing the cache; any other event only
  // empties it.
  void Notify(TDbConnection* AConnection, TDbConnectionEvent AEvent) {
    std::lock_guard<std::mutex> Guard(FLock);
    auto Found = FMap.find(AConnection);
    if (Found == FMap.end()) return;
    if (AEvent == ceDestroy) {
      AConnection->RemoveListener(Found->second->ListenerId);
      FMap.erase(Found);
    } else {
      Found->second->Forget();
    }
  }

  std::mutex FLock;
  std::unordered_map<TDbConnection*, std::unique_ptr<TDbTableCache>> FMap;
};

// A function-local static, built on first call; TDbMigrator's constructor calls it so the map is
// built before, and destroyed after, any static migrator.
TDbTableCaches& Caches() {
  static TDbTableCaches GCaches;
  return GCaches;
}

// For example "[dbo].[Dziennik]" loses its brackets to "dbo.Dziennik", keeps the part after the
// last dot, "Dziennik", and becomes "DZIENNIK".
QString NormalizedTableName(const QString& AName) {
  QString Name = AName;
  Name.remove(u'"').remove(u'[').remove(u']').remove(u'`');
  const qsizetype Dot = Name.lastIndexOf(u'.');
  if (Dot >= 0) Name = Name.mid(Dot + 1);
  return Name.trimmed().toUpper();
}

QSet<QString> ReadTableList(TDbConnection& AConnection) {
  QSet<QString> Result;
  for (const QString& Name : AConnection.GetTableNames())
    Result.insert(NormalizedTableName(Name));
  return Result;
}

// When the dialect has no counting query, the whole table list is read instead; otherwise :nazwa
// gets the normalised upper-case name and a count above zero means the table exists.
bool AskDatabase(TDbConnection& AConnection, const QString& ANormalizedName) {
  const QString Sql = TSqlDialect::Of(AConnection).TableCountSql();
  if (Sql.isEmpty()) return ReadTableList(AConnection).contains(ANormalizedName);
  TDbQuery Query(AConnection, Sql);
  Query.SetTextParam(QStringLiteral("nazwa"), ANormalizedName);
  Query.Open();
  return !Query.Eof() && Query.FieldInteger(0) > 0;
}

// Marks a step under way on the connection for as long as it lives; the cache is emptied on both ends.
class TStepUnderWay {
public:
  // While Changing is above zero, TableExists asks the database every time and RunMigrations
  // ignores the memo. Emptying on entry and again on exit means nothing cached before or during
  // the step survives it.
  explicit TStepUnderWay(TDbConnection& AConnection) : FConnection(AConnection) {
    std::lock_guard<std::mutex> Guard(Caches().Lock());
    TDbTableCache& Cache = Caches().Of(FConnection);
    ++Cache.Changing;
    Cache.Forget();
  }
  ~TStepUnderWay() {
    std::lock_guard<std::mutex> Guard(Caches().Lock());
    TDbTableCache& Cache = Caches().Of(FConnection);
    // The count is never allowed below zero.
    if (Cache.Changing > 0) --Cache.Changing;
    Cache.Forget();
  }
  TStepUnderWay(const TStepUnderWay&) = delete;
  TStepUnderWay& operator=(const TStepUnderWay&) = delete;

private:
  TDbConnection& FConnection;
};

// ---- Version table ----

void EnsureVersionTable(TDbConnection& AConnection) {
  // Goes through TableExists, so a cached positive answer spares the database round trip.
  if (!TableExists(AConnection, VersionTable)) AConnection.ExecSQL(VersionTableSql(AConnection));
}

// Rows are keyed with StepKeyOf, so a stored module name matches the registered one whatever its
// case or surrounding blanks.
QSet<QString> ReadAppliedSteps(TDbConnection& AConnection) {
  QSet<QString> Result;
  TDbQuery Query(AConnection, QStringLiteral("SELECT modul, wersja FROM wersja_bazy"));
  for (Query.Open(); !Query.Eof(); Query.Next())
    Result.insert(StepKeyOf(Query.FieldText(0), Query.FieldInteger(1)));
  return Result;
}

// Called inside the step's transaction in ApplyStep, so the row is committed together with the
// step's work. The UNIQUE (modul, wersja) constraint of VersionTableSql refuses a second row for
// the same step.
void InsertVersionRow(TDbConnection& AConnection, const TDbMigration& AStep) {
  TDbQuery Query(AConnection, QStringLiteral("INSERT INTO wersja_bazy (modul, wersja, opis, data_wykonania, wykonal) "
                                             "VALUES (:modul, :wersja, :opis, :data_wykonania, :wykonal)"));
  Query.SetTextParam(QStringLiteral("modul"), AStep.Module);
  Query.SetParam(QStringLiteral("wersja"), AStep.Version);
  Query.SetTextParam(QStringLiteral("opis"), AStep.Description);
  Query.SetDateTimeParam(QStringLiteral("data_wykonania"), QDateTime::currentDateTime());
  Query.SetTextParam(QStringLiteral("wykonal"), PlatformDomainUserName());
  Query.ExecSQL();
}

// Falls back from the dialect's own list to Common. A Compact step with only a SqlServer list runs
// that list, and a SQLite step without a SQLite list runs Common. An empty result makes ApplyStep
// raise.
const TSqlStatements& StatementsFor(const TDbMigration& AStep, const TSqlDialect& ADialect) {
  switch (ADialect.Kind()) {
  case sdkSqlCompact:
    if (!AStep.SqlServerCompact.isEmpty()) return AStep.SqlServerCompact;
    return AStep.SqlServer.isEmpty() ? AStep.Common : AStep.SqlServer;
  case sdkSqlServer: return AStep.SqlServer.isEmpty() ? AStep.Common : AStep.SqlServer;
  case sdkSQLite: return AStep.SQLite.isEmpty() ? AStep.Common : AStep.SQLite;
  default: return AStep.Common;
  }
}

// ---- Module "Log" ----

void CreateLogTableV1(TDbConnection& AConnection) {
  // A database that already has dziennik gets only the version row for this step.
  if (TableExists(AConnection, QStringLiteral("dziennik"))) return;
  for (const QString& Statement : LogTableSql(AConnection))
    AConnection.ExecSQL(Statement);
}

} // namespace

// ---- TDbMigration ----

QString TDbMigration::StepCaption() const { return Format(QStringLiteral("%s v%d - %s"), Module, Version, Description); }

QString TDbMigration::StepKey() const { return StepKeyOf(Module, Version); }

// ---- TDbMigrator ----

TDbMigrator& TDbMigrator::Global() {
  static TDbMigrator GMigrator;
  // The static initialiser runs RegisterLogMigrations exactly once, before the first return, so
  // LOG always takes the first place in FModuleOrder.
  static const bool GLogRegistered = (RegisterLogMigrations(GMigrator), true);
  Q_UNUSED(GLogRegistered);
  return GMigrator;
}

TDbMigrator::TDbMigrator() {
  Caches(); // created first, so the map outlives every migrator
}

TDbMigrator::~TDbMigrator() {
  std::lock_guard<std::mutex> Guard(Caches().Lock());
  // Memo keys begin with this engine's address, so a later engine built at the same address cannot
  // inherit its answers.
  Caches().RemoveMemo(Format(QStringLiteral("%p|"), static_cast<const void*>(this)));
}

void TDbMigrator::AddProc(const QString& AModule, int AVersion, const QString& ADescription, TDbMigrationProc AProc) {
  TDbMigration Step;
  Step.Module = AModule;
  Step.Version = AVersion;
  Step.Description = ADescription;
  Step.Proc = std::move(AProc);
  RegisterStep(Step);
}

void TDbMigrator::AddCommon(const QString& AModule, int AVersion, const QString& ADescription,
                            const QStringList& AStatements) {
  TDbMigration Step;
  Step.Module = AModule;
  Step.Version = AVersion;
  Step.Description = ADescription;
  Step.Common = NonBlank(AStatements);
  RegisterStep(Step);
}

void TDbMigrator::Add(const QString& AModule, int AVersion, const QString& ADescription, const QStringList& ASqlServer,
                      const QStringList& ASQLite) {
  Add(AModule, AVersion, ADescription, ASqlServer, ASQLite, QStringList());
}

void TDbMigrator::Add(const QString& AModule, int AVersion, const QString& ADescription, const QStringList& ASqlServer,
                      const QStringList& ASQLite, const QStringList& ASqlServerCompact) {
  TDbMigration Step;
  Step.Module = AModule;
  Step.Version = AVersion;
  Step.Description = ADescription;
  Step.SqlServer = NonBlank(ASqlServer);
  Step.SQLite = NonBlank(ASQLite);
  Step.SqlServerCompact = NonBlank(ASqlServerCompact);
  RegisterStep(Step);
}

// Every check is made on the trimmed name. Duplicates are found through StepKey, so "Firma" v2 and
// "FIRMA" v2 clash. The "nothing to do" test sees the lists after NonBlank.
void TDbMigrator::RegisterStep(const TDbMigration& AStep) {
  const QString Module = AStep.Module.trimmed();
  if (Module.isEmpty()) throw EDbMigration(QStringLiteral("Podaj nazwę modułu kroku migracji."));
  if (Module.contains(u'|'))
    throw EDbMigration(Format(QStringLiteral("Nazwa modułu \"%s\" nie może zawierać znaku \"%s\"."), Module, QStringLiteral("|")));
  if (AStep.Version <= 0)
    throw EDbMigration(
        Format(QStringLiteral("Moduł %s: numer wersji kroku musi być większy od zera (podano %d)."), Module, AStep.Version));
  const QString Key = StepKeyOf(Module, AStep.Version);
  for (const TDbMigration& Existing : FMigrations)
    if (Existing.StepKey() == Key)
      throw EDbMigration(Format(QStringLiteral("Moduł %s: krok w wersji %d jest już zarejestrowany."), Module, AStep.Version));
  if (!AStep.Proc && AStep.SqlServer.isEmpty() && AStep.SQLite.isEmpty() && AStep.SqlServerCompact.isEmpty() &&
      AStep.Common.isEmpty())
    throw EDbMigration(Format(QStringLiteral("Moduł %s v%d: krok nie zawiera instrukcji."), Module, AStep.Version));
  TDbMigration Step = AStep;
  Step.Module = Module;
  FMigrations.push_back(std::move(Step));
  // Only the first registration of a module fixes its place; later steps of it do not move it.
  if (!FModuleOrder.contains(ModuleKey(Module))) FModuleOrder.append(ModuleKey(Module));
}

int TDbMigrator::Count() const { return static_cast<int>(FMigrations.size()); }

bool TDbMigrator::HasModule(const QString& AModule) const {
  const QString Key = ModuleKey(AModule);
  return std::any_of(FMigrations.begin(), FMigrations.end(), [&](const TDbMigration& AStep) { return ModuleKey(AStep.Module) == Key; });
}

// A blank name or a repeat is ignored; a module may be deferred before any of its steps are
// registered.
void TDbMigrator::DeferModule(const QString& AModule) {
  const QString Key = ModuleKey(AModule);
  if (!Key.isEmpty() && !FDeferred.contains(Key)) FDeferred.append(Key);
}

bool TDbMigrator::IsDeferred(const QString& AModule) const { return FDeferred.contains(ModuleKey(AModule)); }

QStringList TDbMigrator::ModuleOrder() const { return FModuleOrder; }

// Unlike the step keys, the module here is matched by the database's own comparison on the trimmed
// name as given.
int TDbMigrator::CurrentVersion(TDbConnection& AConnection, const QString& AModule) {
  EnsureVersionTable(AConnection);
  TDbQuery Query(AConnection, QStringLiteral("SELECT MAX(wersja) FROM wersja_bazy WHERE modul = :modul"));
  Query.SetTextParam(QStringLiteral("modul"), AModule.trimmed());
  Query.Open();
  return Query.Eof() ? 0 : static_cast<int>(Query.FieldInteger(0));
}

// Uses the same order and the same deferral filter as a whole-schema Migrate.
void TDbMigrator::GetPending(TDbConnection& AConnection, QStringList& AList) {
  AList.clear();
  EnsureVersionTable(AConnection);
  const QSet<QString> Applied = ReadAppliedSteps(AConnection);
  for (const TDbMigration* Step : SortedMigrations())
    if (!IsDeferred(Step->Module) && !Applied.contains(Step->StepKey())) AList.append(Step->StepCaption());
}

bool TDbMigrator::Migrate(TDbConnection& AConnection, QString& AError) {
  AError.clear();
  return RunMigrations(AConnection, QString(), AError);
}

bool TDbMigrator::MigrateModule(TDbConnection& AConnection, const QString& AModule, QString& AError) {
  AError.clear();
  const QString Module = AModule.trimmed();
  if (Module.isEmpty()) {
    AError = QStringLiteral("Aktualizacja struktury bazy danych: podaj nazwę modułu.");
    return false;
  }
  return RunMigrations(AConnection, Module, AError);
}

// Stable sort by module position, then by version. Registering LOG v1, FIRMA v2, FIRMA v1 yields
// LOG v1, FIRMA v1, FIRMA v2. The pointers are into FMigrations and stay valid only until the next
// registration.
std::vector<const TDbMigration*> TDbMigrator::SortedMigrations() const {
  std::vector<const TDbMigration*> Result;
  for (const TDbMigration& Step : FMigrations)
    Result.push_back(&Step);
  std::stable_sort(Result.begin(), Result.end(), [this](const TDbMigration* A, const TDbMigration* B) {
    const qsizetype OrderA = FModuleOrder.indexOf(ModuleKey(A->Module));
    const qsizetype OrderB = FModuleOrder.indexOf(ModuleKey(B->Module));
    return OrderA != OrderB ? OrderA < OrderB : A->Version < B->Version;
  });
  return Result;
}

QString TDbMigrator::MemoKey(const QString& AModule) const {
  // The step count is part of the key, so registering another step makes the old memo entry
  // unmatched and forces a real run.
  return Format(QStringLiteral("%p|%d|%s"), static_cast<const void*>(this), Count(), ModuleKey(AModule));
}

bool TDbMigrator::RunMigrations(TDbConnection& AConnection, const QString& AModule, QString& AError) {
  AError.clear();
  if (!AConnection.Connected()) {
    AError = QStringLiteral("Aktualizacja struktury bazy danych: brak połączenia z bazą.");
    return false;
  }
  if (AConnection.InTransaction()) {
    AError = QStringLiteral("Aktualizacja struktury bazy danych nie może być wykonana w otwartej transakcji.");
    return false;
  }
  // An empty AModule means a whole-schema run; MigrateModule passes it already trimmed.
  const bool OneModule = !AModule.isEmpty();
  if (OneModule && !HasModule(AModule)) {
    AError = Format(QStringLiteral("Aktualizacja struktury bazy danych: moduł %s nie ma zarejestrowanych kroków."), AModule);
    return false;
  }
  if (OneModule) {
    std::lock_guard<std::mutex> Guard(Caches().Lock());
    const TDbTableCache& Cache = Caches().Of(AConnection);
    // The memo is trusted only when no step is under way on the connection.
    if (Cache.Changing == 0 && Cache.Modules.contains(MemoKey(AModule))) return true;
  }

  QSet<QString> Applied;
  try {
    EnsureVersionTable(AConnection);
    Applied = ReadAppliedSteps(AConnection);
  } catch (const std::exception& AErrorRaised) {
    AError = QStringLiteral("Nie można utworzyć tabeli wersji bazy danych: ") + ExceptionText(AErrorRaised);
    LogError(AError);
    return false;
  }

  for (const TDbMigration* Step : SortedMigrations()) {
    // A one-module run takes that module's steps even when deferred; a whole run skips deferred
    // modules.
    if (OneModule ? !SameText(Step->Module, AModule) : IsDeferred(Step->Module)) continue;
    // The applied set is read once before the loop, so steps applied earlier in this loop are not
    // re-read.
    if (Applied.contains(Step->StepKey())) continue;
    QString Reason;
    try {
      ApplyStep(AConnection, *Step);
      continue;
    } catch (const std::exception& AErrorRaised) {
      Reason = ExceptionText(AErrorRaised);
    } catch (...) {
      // Non-std exceptions raised by a step's Proc end up here, so the run still reports instead
      // of raising.
      Reason = QStringLiteral("nieznany błąd");
    }
    AError = Format(QStringLiteral("Aktualizacja struktury bazy danych przerwana na kroku %s: %s"), Step->StepCaption(), Reason);
    LogError(AError);
    // The first failing step ends the run; the steps committed before it stay applied.
    return false;
  }

  // Reached only when every step succeeded. A whole run records every non-deferred module, so a
  // later MigrateModule for any of them answers from memory.
  std::lock_guard<std::mutex> Guard(Caches().Lock());
  TDbTableCache& Cache = Caches().Of(AConnection);
  if (OneModule) {
    Cache.Modules.insert(MemoKey(AModule));
  } else {
    for (const QString& Module : FModuleOrder)
      if (!IsDeferred(Module)) Cache.Modules.insert(MemoKey(Module));
  }
  return true;
}

void TDbMigrator::ApplyStep(TDbConnection& AConnection, const TDbMigration& AStep) {
  const TSqlDialect Dialect = TSqlDialect::Of(AConnection);
  const TSqlStatements& Statements = StatementsFor(AStep, Dialect);
  // Checked before TStepUnderWay, so a step lacking statements for this dialect raises without
  // touching the cache.
  if (!AStep.Proc && Statements.isEmpty())
    throw EDbMigration(Format(QStringLiteral("Brak instrukcji dla typu bazy \"%s\"."), Dialect.Name()));
  {
    // Its scope ends before the log write, so the cache is released and emptied once the
    // transaction has finished.
    TStepUnderWay UnderWay(AConnection);
    // No transaction is open here (the run refuses to start in one), so this is the step's own.
    DbInTransaction(AConnection, [&] {
      // A Proc takes precedence; the statement lists are then ignored.
      if (AStep.Proc) {
        AStep.Proc(AConnection);
      } else {
        for (const QString& Statement : Statements)
          AConnection.ExecSQL(Statement);
      }
      InsertVersionRow(AConnection, AStep);
    });
  }
  LogInfo(QStringLiteral("Zaktualizowano strukturę bazy danych: ") + AStep.StepCaption());
}

// ---- Free routines ----

bool TableExists(TDbConnection& AConnection, const QString& ATableName) {
  // Three paths: a cached hit under the lock; a direct query while a step is under way or when the
  // loaded list lacks the name; otherwise one read of the whole table list, which also fills the
  // cache.
  const QString Name = NormalizedTableName(ATableName);
  bool Loaded = false;
  bool Changing = false;
  int Generation = 0;
  {
    std::lock_guard<std::mutex> Guard(Caches().Lock());
    const TDbTableCache& Cache = Caches().Of(AConnection);
    Loaded = Cache.Loaded;
    Changing = Cache.Changing > 0;
    Generation = Cache.Generation;
    if (Loaded && !Changing && Cache.Tables.contains(Name)) return true;
  }
  // During a step nothing is cached, since tables may be created or dropped before the step
  // commits.
  if (Changing) return AskDatabase(AConnection, Name);
  if (Loaded) {
    const bool Exists = AskDatabase(AConnection, Name);
    if (Exists) {
      std::lock_guard<std::mutex> Guard(Caches().Lock());
      TDbTableCache& Cache = Caches().Of(AConnection);
      // A positive answer is added only if no Forget ran since Generation was read; negative
      // answers are never cached.
      if (Cache.Loaded && Cache.Generation == Generation) Cache.Tables.insert(Name);
    }
    return Exists;
  }
  QSet<QString> Tables = ReadTableList(AConnection);
  const bool Exists = Tables.contains(Name);
  std::lock_guard<std::mutex> Guard(Caches().Lock());
  TDbTableCache& Cache = Caches().Of(AConnection);
  // A Forget during the read, such as a step starting, raises Generation and this list is thrown
  // away.
  if (Cache.Generation == Generation) {
    Cache.Tables = std::move(Tables);
    Cache.Loaded = true;
  }
  return Exists;
}

bool IsSqlServerConnection(const TDbConnection& AConnection) { return TSqlDialect::Of(AConnection).IsSqlServer(); }

bool IsSQLiteConnection(const TDbConnection& AConnection) { return TSqlDialect::Of(AConnection).IsSQLite(); }

bool IsSqlCompactConnection(const TDbConnection& AConnection) { return TSqlDialect::Of(AConnection).IsSqlCompact(); }

QString DbDialectName(const TDbConnection& AConnection) { return TSqlDialect::Of(AConnection).Name(); }

QString SqlStringType(const TDbConnection& AConnection, int ALength) { return TSqlDialect::Of(AConnection).StringType(ALength); }

QString SqlTextType(const TDbConnection& AConnection) { return TSqlDialect::Of(AConnection).TextType(); }

QString SqlDateTimeType(const TDbConnection& AConnection) { return TSqlDialect::Of(AConnection).DateTimeType(); }

QString SqlSmallIntType(const TDbConnection& AConnection) { return TSqlDialect::Of(AConnection).SmallIntType(); }

QString SqlIntegerType(const TDbConnection& AConnection) { return TSqlDialect::Of(AConnection).IntegerType(); }

QString SqlIdentityKey(const TDbConnection& AConnection, bool A64Bit) { return TSqlDialect::Of(AConnection).IdentityKey(A64Bit); }

QString VersionTableSql(const TDbConnection& AConnection) {
  // The unique constraint on (modul, wersja) keeps the version table from recording one step
  // twice.
  return TSqlTable(TSqlDialect::Of(AConnection), QStringLiteral("wersja_bazy"))
      .Key()
      .Text(QStringLiteral("modul"), 50, QStringLiteral("NOT NULL"))
      .Integer(QStringLiteral("wersja"), QStringLiteral("NOT NULL"))
      .Text(QStringLiteral("opis"), 200)
      .DateTime(QStringLiteral("data_wykonania"), QStringLiteral("NOT NULL"))
      .Text(QStringLiteral("wykonal"), 100)
      .Constraint(QStringLiteral("uq_wersja_bazy_modul_wersja"), QStringLiteral("UNIQUE (modul, wersja)"))
      .CreateSql();
}

QStringList LogTableSql(const TDbConnection& AConnection) {
  return {TSqlTable(TSqlDialect::Of(AConnection), QStringLiteral("dziennik"))
              .Key(true)
              .DateTime(QStringLiteral("czas"), QStringLiteral("NOT NULL"))
              .Text(QStringLiteral("poziom"), 20, QStringLiteral("NOT NULL"))
              .Text(QStringLiteral("program"), 100)
              .Text(QStringLiteral("komputer"), 100)
              .Text(QStringLiteral("uzytkownik_windows"), 100)
              .LongText(QStringLiteral("tresc"))
              .CreateSql(),
          TSqlTable::IndexSql(QStringLiteral("ix_dziennik_czas"), QStringLiteral("dziennik"), QStringLiteral("czas"))};
}

void RegisterLogMigrations(TDbMigrator& AMigrator) {
  // Without this check a second call would raise for the already registered LOG v1.
  if (AMigrator.HasModule(LogModule)) return;
  AMigrator.AddProc(LogModule, 1, QStringLiteral("Tabela logu programu"), CreateLogTableV1);
}
