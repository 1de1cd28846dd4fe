/*
 * Reads and writes WMS tasks, with their lines, executions and linked orders, on the connection of
 * a TWmsRepository. It borrows that repository's clock, transaction wrapper, document lock and
 * enabled check. Reads go through two shared SELECT texts; the ReadTask, ReadTaskLine and
 * ReadTaskExecution helpers read the result columns by position. InsertTask assigns the year and
 * the next sequence, stores the header, lines and order links in one transaction, and then reloads
 * the task. AddPickLines and SortByPickOrder turn TWmsAllocator allocations into lines, which must
 * be sorted before insertion because the line positions follow the list order.
 */
#include "wms_tasks/uWmsTaskRepository.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uStockOrderRepository.h"
#include "stock/uStockQueries.h"
#include "wms_tasks/uWmsTaskSchema.h"

#include <algorithm>

namespace {

// Turns the UTF-8 literals of the messages below into QString.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Trimmed and cut to AMax characters.
QString Cut(const QString& AText, int AMax) { return TrimControl(AText).left(AMax); }

// Built once and shared by FindTask and GetTasks, which only append WHERE and ORDER BY. The column
// positions must stay in step with ReadTask. The subqueries give each task its line count, planned
// sum and done sum. The done sum counts rodzaj = 1 only, which is the stored code of wekDone.
const QString& TaskSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT z.id, z.id_firma, z.id_magazyn, z.rodzaj, z.rok, z.numer_kolejny, z.stan, z.priorytet, z.id_uzytkownik, "
      "z.przydzielony, z.zrodlo, z.id_zrodla, z.numer_zrodla, z.id_kontrahent, z.kontrahent_nazwa, "
      "z.kontrahent_identyfikator, z.numer_dostawy, z.data, z.termin, z.opis, z.id_magazyn_dokument, "
      "z.id_wms_zadanie_nadrzedne, z.data_rozpoczecia, z.data_zakonczenia, z.utworzyl, z.data_utworzenia, z.zmienil, "
      "z.data_modyfikacji, z.wersja, m.nazwa AS magazyn_nazwa, d.rodzaj AS dokument_rodzaj, d.rok AS dokument_rok, "
      "d.numer_kolejny AS dokument_numer, "
      "(SELECT COUNT(*) FROM wms_zadanie_pozycja p WHERE p.id_wms_zadanie = z.id) AS liczba_pozycji, "
      "(SELECT COALESCE(SUM(p.ilosc_plan), 0) + 0.0 FROM wms_zadanie_pozycja p WHERE p.id_wms_zadanie = z.id) "
      "AS suma_planu, "
      "(SELECT COALESCE(SUM(w.ilosc), 0) + 0.0 FROM wms_zadanie_wykonanie w WHERE w.id_wms_zadanie = z.id "
      "AND w.rodzaj = 1) AS suma_wykonania "
      "FROM wms_zadanie z LEFT JOIN magazyn m ON m.id = z.id_magazyn "
      "LEFT JOIN magazyn_dokument d ON d.id = z.id_magazyn_dokument");
  return Sql;
}

// Shared by LoadTaskDetails and FindExecutionByOperation, whose readers use ReadTaskExecution. The
// inner join on towar drops any execution whose product row is missing; the location may be
// absent.
const QString& ExecutionSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT w.id, w.id_wms_zadanie, w.id_wms_zadanie_pozycja, w.rodzaj, w.id_towar, w.ilosc, w.partia, "
      "w.data_waznosci, w.id_wms_lokalizacja, w.id_operacji, w.uzytkownik, w.data, w.id_wms_ruch, w.uwagi, t.kod, "
      "t.nazwa, l.kod AS lokalizacja_kod FROM wms_zadanie_wykonanie w JOIN towar t ON t.id = w.id_towar "
      "LEFT JOIN wms_lokalizacja l ON l.id = w.id_wms_lokalizacja");
  return Sql;
}

// Narrows a field read as an integer to int32_t.
int32_t Int(const TDbQuery& AQuery, int AIndex) { return static_cast<int32_t>(AQuery.FieldInteger(AIndex)); }

// Reads by position in TaskSelectSql's column order, from 0 to 35. Adding a column there shifts
// every later index here.
TWmsTask ReadTask(const TDbQuery& Q) {
  TWmsTask task;
  task.Id = Int(Q, 0);
  task.CompanyId = Int(Q, 1);
  task.WarehouseId = Int(Q, 2);
  task.Kind = WmsTaskKindFromDb(Int(Q, 3));
  task.Year = Int(Q, 4);
  task.Sequence = Int(Q, 5);
  task.State = WmsTaskStateFromDb(Int(Q, 6));
  // Stored codes pass through the FromDb mappers, so a bad value reads as the default instead of
  // failing.
  task.Priority = NormalizeWmsTaskPriority(Int(Q, 7));
  task.AssignedUserId = Int(Q, 8);
  task.AssignedUser = Q.FieldText(9);
  task.Source = WmsTaskSourceFromDb(Int(Q, 10));
  task.SourceId = Int(Q, 11);
  task.SourceNumber = Q.FieldText(12);
  task.Party = TStockParty::Make(Int(Q, 13), Q.FieldText(14), Q.FieldText(15));
  task.DeliveryNumber = Q.FieldText(16);
  task.Date = Q.FieldDateTime(17);
  task.DueDate = Q.FieldDateTime(18);
  task.Description = Q.FieldText(19);
  task.DocumentId = Int(Q, 20);
  task.ParentTaskId = Int(Q, 21);
  task.StartedAt = Q.FieldDateTime(22);
  task.FinishedAt = Q.FieldDateTime(23);
  task.CreatedBy = Q.FieldText(24);
  task.CreatedAt = Q.FieldDateTime(25);
  task.ModifiedBy = Q.FieldText(26);
  task.ModifiedAt = Q.FieldDateTime(27);
  task.Version = Int(Q, 28);
  // Warehouse 0 has no magazyn row for the LEFT JOIN to find, so its name is the fixed text.
  task.WarehouseName = task.WarehouseId == 0 ? Text("Magazyn główny") : Q.FieldText(29);
  // A document number is built only when the task names a document and the join found it. A
  // deleted document leaves DocumentNumber empty.
  if (task.DocumentId != 0 && !Q.FieldIsNull(30)) {
    TStockDocument document;
    document.Kind = StockDocumentKindOf(Int(Q, 30));
    document.Year = Int(Q, 31);
    document.Sequence = Int(Q, 32);
    task.DocumentNumber = StockDocumentNumber(document);
  }
  // These read-only totals feed WmsTaskProgress when the lines are not loaded.
  task.LineCount = Int(Q, 33);
  task.PlannedTotal = Q.FieldCurrency(34);
  task.DoneTotal = Q.FieldCurrency(35);
  return task;
}

// Reads by position in LoadTaskDetails' column list. PickOrder is read at 21, the source
// location's kolejnosc, before ToCode at 22, to follow that SELECT's column order.
TWmsTaskLine ReadTaskLine(const TDbQuery& Q) {
  TWmsTaskLine line;
  line.Id = Int(Q, 0);
  line.TaskId = Int(Q, 1);
  line.Position = Int(Q, 2);
  line.ProductId = Int(Q, 3);
  line.UnitName = Q.FieldText(4);
  line.Factor = Q.FieldCurrency(5);
  line.Planned = Q.FieldCurrency(6);
  line.Price = Q.FieldCurrency(7);
  line.FromLocationId = Int(Q, 8);
  line.ToLocationId = Int(Q, 9);
  line.Batch = Q.FieldText(10);
  line.Expiry = Q.FieldDateTime(11);
  line.State = WmsLineStateFromDb(Int(Q, 12));
  line.OrderId = Int(Q, 13);
  line.SourceLineId = Int(Q, 14);
  line.Note = Q.FieldText(15);
  line.ProductCode = Q.FieldText(16);
  line.ProductName = Q.FieldText(17);
  line.BaseUnit = Q.FieldText(18);
  // The product's batch flag: any non-zero value counts as tracked.
  line.TrackBatches = Q.FieldInteger(19) != 0;
  line.FromCode = Q.FieldText(20);
  line.PickOrder = Int(Q, 21);
  line.ToCode = Q.FieldText(22);
  // Column 23 is the line's sum of wekDone executions; ReadTaskLine stores it as Done.
  line.Done = Q.FieldCurrency(23);
  return line;
}

// Reads by position in ExecutionSelectSql's column order.
TWmsTaskExecution ReadTaskExecution(const TDbQuery& Q) {
  TWmsTaskExecution execution;
  execution.Id = Int(Q, 0);
  execution.TaskId = Int(Q, 1);
  execution.LineId = Int(Q, 2);
  execution.Kind = WmsExecutionKindFromDb(Int(Q, 3));
  execution.ProductId = Int(Q, 4);
  execution.Quantity = Q.FieldCurrency(5);
  execution.Batch = Q.FieldText(6);
  execution.Expiry = Q.FieldDateTime(7);
  execution.LocationId = Int(Q, 8);
  execution.OperationId = Q.FieldText(9);
  execution.UserName = Q.FieldText(10);
  execution.Date = Q.FieldDateTime(11);
  execution.MoveId = Int(Q, 12);
  execution.Note = Q.FieldText(13);
  execution.ProductCode = Q.FieldText(14);
  execution.ProductName = Q.FieldText(15);
  execution.LocationCode = Q.FieldText(16);
  return execution;
}

// "(1, 2)" of the set's stored codes; empty for an empty set.
template <typename TEnum, int (*ToDb)(TEnum)> QString StoredCodes(const TEnumSet<TEnum>& ASet, int ALast) {
  // Tries every ordinal from 0 to ALast, so the codes come out in enumeration order. For example,
  // the kinds {wtkPicking, wtkCollect} give "(3, 5)".
  QStringList codes;
  for (int value = 0; value <= ALast; ++value)
    if (ASet.Contains(static_cast<TEnum>(value))) codes << QString::number(ToDb(static_cast<TEnum>(value)));
  // The text holds only numbers produced by ToDb, which is why GetTasks can splice it into the
  // SQL.
  return codes.isEmpty() ? QString() : u'(' + codes.join(QStringLiteral(", ")) + u')';
}

} // namespace

// Fails at construction when AWms is null. The connection, dialect flag and order repository are
// all taken from AWms, which must outlive this repository.
TWmsTaskRepository::TWmsTaskRepository(TWmsRepository* AWms) : FWms(AWms), FConnection(nullptr), FIsSqlServer(false) {
  if (!AWms) throw EArgumentNilException(Text("Repozytorium zadań WMS wymaga repozytorium WMS."));
  FConnection = &AWms->Connection();
  FIsSqlServer = AWms->IsSqlServer();
  FOrders = std::make_unique<TStockOrderRepository>(&AWms->Products());
}

TWmsTaskRepository::~TWmsTaskRepository() = default;

bool TWmsTaskRepository::SchemaExists() const { return TableExists(*FConnection, QStringLiteral("wms_zadanie")); }

void TWmsTaskRepository::CreateSchema() {
  // The base WMS schema is created first, since this module's tables come after it. A failed
  // migration throws its error text as EWmsError.
  FWms->CreateSchema();
  QString error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, WmsTaskModuleName, error)) throw EWmsError(error);
}

std::unique_ptr<TDbQuery> TWmsTaskRepository::NewQuery(const QString& ASql) const {
  return std::make_unique<TDbQuery>(*FConnection, ASql);
}

// Every timestamp this repository writes comes from the WMS repository's clock, not from the
// system time.
QDateTime TWmsTaskRepository::CurrentTime() const { return FWms->Clock()(); }

void TWmsTaskRepository::InTransaction(const std::function<void()>& AProc) const {
  // Every write below runs through this wrapper, with the WMS repository's write wait.
  WmsInTransaction(*FConnection, FWms->WriteWait(), AProc);
}

void TWmsTaskRepository::LockDocuments() const { FWms->LockDocuments(); }

void TWmsTaskRepository::EnsureWmsEnabled(int32_t ACompanyId, int32_t AWarehouseId) const {
  if (!FWms->IsEnabled(ACompanyId, AWarehouseId))
    throw EWmsError(Text("WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS."));
}

// ---- Reads ----

bool TWmsTaskRepository::FindTask(int32_t AId, TWmsTask& ATask) const {
  // Resetting first means a false result leaves an empty task.
  ATask = TWmsTask();
  auto query = NewQuery(TaskSelectSql() + QStringLiteral(" WHERE z.id = :id"));
  query->SetParam(QStringLiteral("id"), AId);
  query->Open();
  if (query->Eof()) return false;
  ATask = ReadTask(*query);
  // Closed before LoadTaskDetails runs its three queries on the same connection.
  query->Close();
  LoadTaskDetails(ATask);
  return true;
}

// Appends to Lines, Executions and OrderIds without clearing them, so the task must come fresh
// from ReadTask. FindTask guarantees that.
void TWmsTaskRepository::LoadTaskDetails(TWmsTask& ATask) const {
  auto lines = NewQuery(QStringLiteral(
      "SELECT p.id, p.id_wms_zadanie, p.kolejnosc, p.id_towar, p.jednostka, p.przelicznik, p.ilosc_plan, p.cena, "
      "p.id_wms_lokalizacja_z, p.id_wms_lokalizacja_do, p.partia, p.data_waznosci, p.stan, p.id_zamowienie, "
      "p.id_pozycji_zrodla, p.uwagi, t.kod, t.nazwa, t.jednostka AS jednostka_towaru, t.partie, lz.kod AS z_kod, "
      "lz.kolejnosc AS z_kolejnosc, ld.kod AS do_kod, "
      "(SELECT COALESCE(SUM(w.ilosc), 0) + 0.0 FROM wms_zadanie_wykonanie w WHERE w.id_wms_zadanie_pozycja = p.id "
      "AND w.rodzaj = 1) AS wykonano "
      "FROM wms_zadanie_pozycja p JOIN towar t ON t.id = p.id_towar "
      "LEFT JOIN wms_lokalizacja lz ON lz.id = p.id_wms_lokalizacja_z "
      "LEFT JOIN wms_lokalizacja ld ON ld.id = p.id_wms_lokalizacja_do "
      "WHERE p.id_wms_zadanie = :id ORDER BY p.kolejnosc, p.id"));
  lines->SetParam(QStringLiteral("id"), ATask.Id);
  // Lines come in stored position order, with the id breaking ties.
  for (lines->Open(); !lines->Eof(); lines->Next()) ATask.Lines.append(ReadTaskLine(*lines));
  auto executions =
      NewQuery(ExecutionSelectSql() + QStringLiteral(" WHERE w.id_wms_zadanie = :id ORDER BY w.data, w.id"));
  executions->SetParam(QStringLiteral("id"), ATask.Id);
  for (executions->Open(); !executions->Eof(); executions->Next())
    ATask.Executions.append(ReadTaskExecution(*executions));
  auto orders = NewQuery(
      QStringLiteral("SELECT id_zamowienie FROM wms_zadanie_zamowienie WHERE id_wms_zadanie = :id ORDER BY id"));
  orders->SetParam(QStringLiteral("id"), ATask.Id);
  // Order links come in insertion order.
  for (orders->Open(); !orders->Eof(); orders->Next()) ATask.OrderIds.append(Int(*orders, 0));
}

TWmsTasks TWmsTaskRepository::GetTasks(int32_t ACompanyId, const TWmsTaskFilter& AFilter) const {
  QString sql = TaskSelectSql() + QStringLiteral(" WHERE z.id_firma = :id_firma");
  // A negative warehouse adds no condition, matching WmsTaskMatchesFilter.
  if (AFilter.WarehouseId >= 0) sql += QStringLiteral(" AND z.id_magazyn = :id_magazyn");
  // The filter's sets go into the statement as stored codes (numbers of the enumerations only).
  if (const QString kinds = StoredCodes<TWmsTaskKind, WmsTaskKindToDb>(AFilter.Kinds, wtkCollect); !kinds.isEmpty())
    sql += QStringLiteral(" AND z.rodzaj IN ") + kinds;
  if (const QString states = StoredCodes<TWmsTaskState, WmsTaskStateToDb>(AFilter.States, wtsCancelled);
      !states.isEmpty())
    sql += QStringLiteral(" AND z.stan IN ") + states;
  // The upper bound is the start of the next day with a strict '<'. For example, DateTo on any day
  // admits every time on that day and nothing after it.
  if (AFilter.DateFrom.isValid()) sql += QStringLiteral(" AND z.data >= :data_od");
  if (AFilter.DateTo.isValid()) sql += QStringLiteral(" AND z.data < :data_do");
  sql += QStringLiteral(" ORDER BY z.data DESC, z.id DESC");
  auto query = NewQuery(sql);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  // The parameter is bound even when its condition was not added to the SQL.
  query->SetParam(QStringLiteral("id_magazyn"), AFilter.WarehouseId);
  if (AFilter.DateFrom.isValid())
    query->SetDateTimeParam(QStringLiteral("data_od"), AFilter.DateFrom.date().startOfDay());
  if (AFilter.DateTo.isValid())
    query->SetDateTimeParam(QStringLiteral("data_do"), AFilter.DateTo.date().addDays(1).startOfDay());
  TWmsTasks tasks;
  for (query->Open(); !query->Eof(); query->Next()) {
    TWmsTask task = ReadTask(*query);
    // The SQL already applied the same bounds; each row is checked again with WmsTaskMatchesFilter
    // before it is kept.
    if (WmsTaskMatchesFilter(AFilter, task)) tasks.append(task);
  }
  return tasks;
}

// Returns the open tasks of a warehouse that the user can take: unassigned tasks and tasks
// assigned to that user.
TWmsTasks TWmsTaskRepository::OpenTasksFor(int32_t ACompanyId, int32_t AWarehouseId, int32_t AUserId) const {
  TWmsTaskFilter filter;
  OpenWmsTaskFilter(filter);
  filter.WarehouseId = AWarehouseId;
  TWmsTasks tasks = GetTasks(ACompanyId, filter);
  // AssignedUserId 0 means unassigned, so those tasks stay for every user.
  tasks.removeIf([&](const TWmsTask& ATask) { return ATask.AssignedUserId != 0 && ATask.AssignedUserId != AUserId; });
  // A task without a due date gets a far-future one, which puts it after every dated task of the
  // same priority.
  static const QDateTime NoDueDate(QDate(2099, 12, 31), QTime(0, 0));
  auto due = [](const TWmsTask& ATask) { return ATask.DueDate.isValid() ? ATask.DueDate : NoDueDate; };
  // Urgent first, because priority 1 sorts lowest. Ties go to the earlier due date, then the
  // earlier task date, then the lower id.
  std::stable_sort(tasks.begin(), tasks.end(), [&](const TWmsTask& A, const TWmsTask& B) {
    if (A.Priority != B.Priority) return A.Priority < B.Priority;
    if (due(A) != due(B)) return due(A) < due(B);
    if (A.Date != B.Date) return A.Date < B.Date;
    return A.Id < B.Id;
  });
  return tasks;
}

TWmsTask TWmsTaskRepository::RequireTask(int32_t AId) const {
  TWmsTask task;
  if (!FindTask(AId, task)) throw EWmsError(Text("Nie znaleziono zadania - mogło zostać usunięte."));
  return task;
}

TWmsTask TWmsTaskRepository::RequireOpenTask(int32_t AId) const {
  TWmsTask task = RequireTask(AId);
  // Done and cancelled tasks are rejected here, before any change. The message names the task's
  // number and its state in lower case.
  if (!IsWmsTaskOpen(task))
    throw EWmsError(
        Format(Text("Zadanie %s jest %s - bez zmian."), WmsTaskNumber(task), WmsTaskStateText(task.State).toLower()));
  return task;
}

// ---- Insertion ----

TWmsTask TWmsTaskRepository::NewTask(int32_t ACompanyId, int32_t AWarehouseId, TWmsTaskKind AKind,
                                     TWmsTaskSource ASource, int32_t ASourceId, const QString& ASourceNumber) const {
  TWmsTask task;
  // Filled in memory only; the number and id come when InsertTask stores the task.
  InitWmsTask(task, ACompanyId, AWarehouseId, AKind, CurrentTime());
  task.Source = ASource;
  task.SourceId = ASourceId;
  task.SourceNumber = ASourceNumber;
  return task;
}

int32_t TWmsTaskRepository::NextTaskSequence(int32_t ACompanyId, TWmsTaskKind AKind, int32_t AYear) const {
  // The next number is the highest stored number for the same firm, kind and year, plus 1. The
  // caller runs it inside InsertTask's transaction.
  return static_cast<int32_t>(
             SqlQueryInteger(*FConnection,
                             QStringLiteral("SELECT MAX(numer_kolejny) FROM wms_zadanie WHERE "
                                            "id_firma = :id_firma AND rodzaj = :rodzaj AND rok = :rok"),
                             {{"id_firma", ACompanyId}, {"rodzaj", WmsTaskKindToDb(AKind)}, {"rok", AYear}})) +
         1;
}

void TWmsTaskRepository::InsertTask(TWmsTask& ATask, const QString& AUser) {
  int32_t id = 0;
  InTransaction([&] {
    // Works on a copy, so ATask is left as it was if the transaction throws.
    TWmsTask task = ATask;
    // The year is recomputed from the date, whatever the caller set.
    task.Year = task.Date.isValid() ? task.Date.date().year() : 0;
    task.Sequence = NextTaskSequence(task.CompanyId, task.Kind, task.Year);
    const QDateTime now = CurrentTime();
    auto insert = NewQuery(DbInsertSql(
        *FConnection,
        QStringLiteral("INSERT INTO wms_zadanie (id_firma, id_magazyn, rodzaj, rok, numer_kolejny, stan, priorytet, "
                       "id_uzytkownik, przydzielony, zrodlo, id_zrodla, numer_zrodla, id_kontrahent, kontrahent_nazwa, "
                       "kontrahent_identyfikator, numer_dostawy, data, termin, opis, id_magazyn_dokument, "
                       "id_wms_zadanie_nadrzedne, utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja)"),
        QStringLiteral("VALUES (:id_firma, :id_magazyn, :rodzaj, :rok, :numer_kolejny, :stan, :priorytet, "
                       ":id_uzytkownik, :przydzielony, :zrodlo, :id_zrodla, :numer_zrodla, :id_kontrahent, "
                       ":kontrahent_nazwa, :kontrahent_identyfikator, :numer_dostawy, :data, :termin, :opis, "
                       ":id_magazyn_dokument, :id_nadrzedne, :uzytkownik, :teraz, :uzytkownik, :teraz, 1)")));
    insert->SetParam(QStringLiteral("id_firma"), task.CompanyId);
    insert->SetParam(QStringLiteral("id_magazyn"), task.WarehouseId);
    insert->SetParam(QStringLiteral("rodzaj"), WmsTaskKindToDb(task.Kind));
    insert->SetParam(QStringLiteral("rok"), task.Year);
    insert->SetParam(QStringLiteral("numer_kolejny"), task.Sequence);
    insert->SetParam(QStringLiteral("stan"), WmsTaskStateToDb(task.State));
    // A priority outside 1..3 is stored as 2.
    insert->SetParam(QStringLiteral("priorytet"), NormalizeWmsTaskPriority(task.Priority));
    insert->SetIntegerParam(QStringLiteral("id_uzytkownik"), task.AssignedUserId);
    insert->SetTextParam(QStringLiteral("przydzielony"), task.AssignedUser);
    insert->SetParam(QStringLiteral("zrodlo"), WmsTaskSourceToDb(task.Source));
    insert->SetIntegerParam(QStringLiteral("id_zrodla"), task.SourceId);
    // Texts are trimmed and cut to their column widths before binding.
    insert->SetTextParam(QStringLiteral("numer_zrodla"), Cut(task.SourceNumber, 256));
    insert->SetIntegerParam(QStringLiteral("id_kontrahent"), task.Party.Id);
    insert->SetTextParam(QStringLiteral("kontrahent_nazwa"), Cut(task.Party.Name, 512));
    insert->SetTextParam(QStringLiteral("kontrahent_identyfikator"), Cut(task.Party.TaxId, 50));
    insert->SetTextParam(QStringLiteral("numer_dostawy"), Cut(task.DeliveryNumber, 100));
    insert->SetDateTimeParam(QStringLiteral("data"), task.Date);
    insert->SetDateTimeParam(QStringLiteral("termin"), task.DueDate);
    insert->SetTextParam(QStringLiteral("opis"), Cut(task.Description, 500));
    insert->SetIntegerParam(QStringLiteral("id_magazyn_dokument"), task.DocumentId);
    insert->SetIntegerParam(QStringLiteral("id_nadrzedne"), task.ParentTaskId);
    insert->SetTextParam(QStringLiteral("uzytkownik"), AUser);
    // One time serves as both the creation and the modification stamp. The version starts at 1 in
    // the SQL.
    insert->SetDateTimeParam(QStringLiteral("teraz"), now);
    id = static_cast<int32_t>(insert->NewId());
    for (qsizetype i = 0; i < task.Lines.size(); ++i)
      task.Lines[i].Id = InsertTaskLine(id, static_cast<int>(i) + 1, task.Lines[i]);
    auto link = NewQuery(QStringLiteral(
        "INSERT INTO wms_zadanie_zamowienie (id_wms_zadanie, id_zamowienie) VALUES (:id_zadanie, :id_zamowienie)"));
    // One prepared statement is re-bound and run once per linked order.
    for (const int32_t order : task.OrderIds) {
      link->SetParam(QStringLiteral("id_zadanie"), id);
      link->SetParam(QStringLiteral("id_zamowienie"), order);
      link->ExecSQL();
    }
  });
  // After the commit, ATask is reloaded from the database, so the caller gets the id, sequence,
  // stored lines and read-only fields.
  if (!FindTask(id, ATask)) throw EWmsError(Text("Nie znaleziono zapisanego zadania."));
}

int32_t TWmsTaskRepository::InsertTaskLine(int32_t ATaskId, int APosition, const TWmsTaskLine& ALine) {
  auto insert = NewQuery(DbInsertSql(
      *FConnection,
      QStringLiteral("INSERT INTO wms_zadanie_pozycja (id_wms_zadanie, kolejnosc, id_towar, jednostka, przelicznik, "
                     "ilosc_plan, cena, id_wms_lokalizacja_z, id_wms_lokalizacja_do, partia, data_waznosci, stan, "
                     "id_zamowienie, id_pozycji_zrodla, uwagi)"),
      QStringLiteral("VALUES (:id_zadanie, :kolejnosc, :id_towar, :jednostka, :przelicznik, :ilosc_plan, :cena, :id_z, "
                     ":id_do, :partia, :data_waznosci, :stan, :id_zamowienie, :id_pozycji_zrodla, :uwagi)")));
  // An empty trimmed unit means the product's base unit.
  const QString unit = TrimControl(ALine.UnitName);
  insert->SetParam(QStringLiteral("id_zadanie"), ATaskId);
  insert->SetParam(QStringLiteral("kolejnosc"), APosition);
  insert->SetParam(QStringLiteral("id_towar"), ALine.ProductId);
  insert->SetTextParam(QStringLiteral("jednostka"), unit);
  // A factor is stored only with a unit and only when positive; otherwise the column is NULL.
  if (!unit.isEmpty() && ALine.Factor.Sign() > 0)
    insert->SetCurrencyParam(QStringLiteral("przelicznik"), ALine.Factor);
  else
    insert->SetNullParam(QStringLiteral("przelicznik"));
  insert->SetCurrencyParam(QStringLiteral("ilosc_plan"), ALine.Planned);
  insert->SetCurrencyParam(QStringLiteral("cena"), ALine.Price);
  insert->SetIntegerParam(QStringLiteral("id_z"), ALine.FromLocationId);
  insert->SetIntegerParam(QStringLiteral("id_do"), ALine.ToLocationId);
  // The batch and expiry pass through NormalizeBatch and NormalizeExpiry before storing, and so do
  // those of executions.
  insert->SetTextParam(QStringLiteral("partia"), NormalizeBatch(ALine.Batch));
  insert->SetDateParam(QStringLiteral("data_waznosci"), NormalizeExpiry(ALine.Expiry));
  insert->SetParam(QStringLiteral("stan"), WmsLineStateToDb(ALine.State));
  insert->SetIntegerParam(QStringLiteral("id_zamowienie"), ALine.OrderId);
  insert->SetIntegerParam(QStringLiteral("id_pozycji_zrodla"), ALine.SourceLineId);
  insert->SetTextParam(QStringLiteral("uwagi"), Cut(ALine.Note, 200));
  // Returns the new row's id, which InsertTask writes back into the line.
  return static_cast<int32_t>(insert->NewId());
}

int32_t TWmsTaskRepository::InsertExecution(const TWmsTaskExecution& AExecution) {
  auto insert = NewQuery(DbInsertSql(
      *FConnection,
      QStringLiteral("INSERT INTO wms_zadanie_wykonanie (id_wms_zadanie, id_wms_zadanie_pozycja, rodzaj, id_towar, "
                     "ilosc, partia, data_waznosci, id_wms_lokalizacja, id_operacji, uzytkownik, data, id_wms_ruch, "
                     "uwagi)"),
      QStringLiteral("VALUES (:id_zadanie, :id_pozycja, :rodzaj, :id_towar, :ilosc, :partia, :data_waznosci, "
                     ":id_lokalizacja, :id_operacji, :uzytkownik, :data, :id_ruch, :uwagi)")));
  insert->SetParam(QStringLiteral("id_zadanie"), AExecution.TaskId);
  insert->SetIntegerParam(QStringLiteral("id_pozycja"), AExecution.LineId);
  insert->SetParam(QStringLiteral("rodzaj"), WmsExecutionKindToDb(AExecution.Kind));
  insert->SetParam(QStringLiteral("id_towar"), AExecution.ProductId);
  insert->SetCurrencyParam(QStringLiteral("ilosc"), AExecution.Quantity);
  insert->SetTextParam(QStringLiteral("partia"), NormalizeBatch(AExecution.Batch));
  insert->SetDateParam(QStringLiteral("data_waznosci"), NormalizeExpiry(AExecution.Expiry));
  insert->SetIntegerParam(QStringLiteral("id_lokalizacja"), AExecution.LocationId);
  // Cut to 64 characters, the same cut FindExecutionByOperation applies, so a lookup finds the
  // stored value.
  insert->SetTextParam(QStringLiteral("id_operacji"), Cut(AExecution.OperationId, 64));
  insert->SetTextParam(QStringLiteral("uzytkownik"), AExecution.UserName);
  // The stored time is always the repository clock, not AExecution.Date.
  insert->SetDateTimeParam(QStringLiteral("data"), CurrentTime());
  insert->SetIntegerParam(QStringLiteral("id_ruch"), AExecution.MoveId);
  insert->SetTextParam(QStringLiteral("uwagi"), Cut(AExecution.Note, 200));
  return static_cast<int32_t>(insert->NewId());
}

bool TWmsTaskRepository::FindExecutionByOperation(const QString& AOperationId, TWmsTaskExecution& AExecution) const {
  AExecution = TWmsTaskExecution();
  // Cut the same way as in InsertExecution, so an over-long id matches what was stored.
  const QString operation = Cut(AOperationId, 64);
  // An empty operation id means none and is never looked up.
  if (operation.isEmpty()) return false;
  auto query = NewQuery(ExecutionSelectSql() + QStringLiteral(" WHERE w.id_operacji = :id_operacji ORDER BY w.id"));
  query->SetTextParam(QStringLiteral("id_operacji"), operation);
  query->Open();
  // When several rows match, the one with the lowest id is taken.
  if (query->Eof()) return false;
  AExecution = ReadTaskExecution(*query);
  return true;
}

// ---- Pick lines ----

void TWmsTaskRepository::AddPickLines(TWmsTask& ATask, const TProduct& AProduct, Currency ANeeded,
                                      int32_t AToLocationId, int32_t AOrderId, const TWmsPickCandidates& ACandidates) {
  Currency missing;
  // Each allocation becomes one open line from its location to AToLocationId. Lines are only
  // appended in memory; they are stored by InsertTask.
  for (const TWmsAllocation& allocation :
       TWmsAllocator::Allocate(ACandidates, ANeeded, AProduct.TrackBatches, missing)) {
    TWmsTaskLine line;
    line.ProductId = AProduct.Id;
    line.Planned = allocation.Quantity;
    line.FromLocationId = allocation.LocationId;
    line.FromCode = allocation.LocationCode;
    line.PickOrder = allocation.PickOrder;
    line.Batch = allocation.Batch;
    line.Expiry = allocation.Expiry;
    line.ToLocationId = AToLocationId;
    line.OrderId = AOrderId;
    line.State = wlsOpen;
    ATask.Lines.append(line);
  }
  // Whatever no candidate covered becomes a single short line. For example, needing 10 with
  // allocations of 4 and 3 adds two open lines and one short line of 3.
  if (missing.Sign() <= 0) return;
  TWmsTaskLine shortLine;
  shortLine.ProductId = AProduct.Id;
  shortLine.Planned = missing;
  shortLine.State = wlsShort;
  shortLine.OrderId = AOrderId;
  // The largest pick order puts the short line after every located line when SortByPickOrder runs.
  shortLine.PickOrder = WmsNoPickOrder;
  shortLine.Note = Text("Brak w lokalizacjach przy przydziale");
  ATask.Lines.append(shortLine);
}

void TWmsTaskRepository::SortByPickOrder(TWmsTaskLines& ALines) {
  // A stable sort, so lines with the same pick order and code keep the order they were added in.
  // Sort before InsertTask, which numbers positions in list order.
  std::stable_sort(ALines.begin(), ALines.end(), [](const TWmsTaskLine& A, const TWmsTaskLine& B) {
    if (A.PickOrder != B.PickOrder) return A.PickOrder < B.PickOrder;
    return A.FromCode.compare(B.FromCode, Qt::CaseInsensitive) < 0;
  });
}
