// The task repository: construction, module "WmsZadania", the delivery-receipt check, numbering,
// storing and reading tasks, lists, executions and the guards.
#include "uWmsTaskTestDatabase.h"

#include "db/uDbMigrations.h"
#include "stock/uProduct.h"
#include "tests/support/uTestStatements.h"

#include <QFile>

#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

using WmsTaskRepository = TWmsTaskDatabaseTest;

QStringList Golden(const char* AName) { return GoldenLines(VARENTA_WMS_TASKS_TEST_DIR, AName); }

// Each dialect's version 1 statements, joined with newlines, must match its golden file line for
// line; version 2 returns nothing, so the module defines no statements past version 1.
TEST(WmsTaskSchema, StatementsOfBothDialects) {
  for (const auto& [provider, file] : {std::pair{"SQL Server", "wms_task_schema_sqlserver.txt"},
                                       std::pair{"SQLite", "wms_task_schema_sqlite.txt"}})
    EXPECT_EQ(WmsTaskSchemaStatements(*UnconnectedTestDatabase(provider), 1).join(u'\n').toStdString(),
              Golden(file).join(u'\n').toStdString());
  EXPECT_TRUE(WmsTaskSchemaStatements(*UnconnectedTestDatabase("SQLite"), 2).isEmpty());
}

TEST_F(WmsTaskRepository, ConstructionAndTheModule) {
  // A null WMS repository is refused at construction with EArgumentNilException, before any other
  // member is used.
  EXPECT_EQ(ErrorOf([] { TWmsTaskRepository tasks(nullptr); }),
            U("EArgumentNilException: Repozytorium zadań WMS wymaga repozytorium WMS."));
  EXPECT_TRUE(FTasks->SchemaExists());
  EXPECT_FALSE(FTasks->IsSqlServer());
  // The module's row in wersja_bazy holds version 1 and its description, which shows that the
  // fixture's schema setup registered the module.
  EXPECT_EQ(Rows(QStringLiteral("SELECT wersja, opis FROM wersja_bazy WHERE modul = 'WmsZadania'")),
            QStringList({U("1|Magazyn WMS: zadania (przyjęcia, rozlokowanie, kompletacja, uzupełnianie, do zebrania), "
                           "pozycje, wykonania")}));
  const int64_t schemaVersion = Integer(QStringLiteral("PRAGMA schema_version"));
  FTasks->CreateSchema();
  EXPECT_EQ(Integer(QStringLiteral("PRAGMA schema_version")), schemaVersion);
  TDbMigrator migrator;
  // Registering the steps twice still leaves one step, so registration ignores a step that is
  // already present.
  RegisterWmsTaskMigrationSteps(migrator);
  RegisterWmsTaskMigrationSteps(migrator);
  EXPECT_EQ(migrator.Count(), 1);

  const QStringList statements = WmsTaskSchemaStatements(*FConnection, 1);
  ASSERT_EQ(statements.size(), 10);
  // The partial unique index lets any number of executions have a NULL operation id, but allows
  // each non-null id only once; the insert block below relies on this.
  EXPECT_EQ(statements[8], QStringLiteral("CREATE UNIQUE INDEX ux_wms_zadanie_wykonanie_operacja ON "
                                          "wms_zadanie_wykonanie (id_operacji) WHERE id_operacji IS NOT NULL"));
  EXPECT_TRUE(statements[0].endsWith(QStringLiteral(
      "wersja INTEGER DEFAULT 0 NOT NULL, CONSTRAINT fk_wms_zadanie_firma FOREIGN KEY (id_firma) REFERENCES "
      "firma (id), CONSTRAINT uq_wms_zadanie_numer UNIQUE (id_firma, rodzaj, rok, numer_kolejny), "
      "CONSTRAINT ck_wms_zadanie_rodzaj CHECK (rodzaj BETWEEN 1 AND 20), CONSTRAINT ck_wms_zadanie_stan "
      "CHECK (stan BETWEEN 1 AND 20), CONSTRAINT ck_wms_zadanie_priorytet CHECK (priorytet BETWEEN 1 AND 3))")))
      << statements[0].toStdString();

  // An operation id is stored once; executions without one are not limited.
  const TWmsTask task = Insert(Task(wtkPutAway));
  TWmsTaskExecution execution;
  execution.TaskId = task.Id;
  execution.ProductId = FBread;
  execution.Quantity = C("1");
  // Three executions with no operation id all insert, because the index skips NULLs.
  for (int i = 0; i < 3; ++i) FTasks->InsertExecution(execution);
  execution.OperationId = QStringLiteral("T1-0001");
  FTasks->InsertExecution(execution);
  // The second insert with "T1-0001" breaks the unique index and raises EDatabaseError, so the
  // count is 3 + 1 = 4.
  EXPECT_THROW(FTasks->InsertExecution(execution), EDatabaseError);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie_wykonanie")), 4);
}

TEST_F(WmsTaskRepository, ADeliveryWithoutAnInvoiceOnlyWhereWmsIsOn) {
  // With no WMS settings row the check is false; a row with WMS off for warehouse 0 keeps it
  // false; only store M1, whose row has WMS on, passes; firm Beta has no row for that store.
  EXPECT_FALSE(DeliveryReceiptAllowed(*FConnection, FAlfa, 0));
  FWmsRows->AddSettings(FAlfa, 0, false);
  const int32_t store = FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  FWmsRows->AddSettings(FAlfa, store, true);
  EXPECT_FALSE(DeliveryReceiptAllowed(*FConnection, FAlfa, 0));
  EXPECT_TRUE(DeliveryReceiptAllowed(*FConnection, FAlfa, store));
  EXPECT_FALSE(DeliveryReceiptAllowed(*FConnection, FBeta, store));
  auto bare = OpenTestDatabase(FFolder.File(QStringLiteral("pusta.db")), true);
  // A new empty database has no WMS tables, yet the check returns false instead of throwing.
  EXPECT_FALSE(DeliveryReceiptAllowed(*bare, FAlfa, 0));

  // The registered check runs inside SaveDocument; both saves are captured and the check is
  // unregistered before any expectation, so a failed expectation cannot leave the hook active for
  // later tests.
  RegisterWmsDeliveryCheck();
  auto delivery = [&](int32_t AWarehouse) {
    TStockDocument document = InitStockDocument(FAlfa, sdkPurchase, FNow.date());
    document.Source = ssDelivery;
    document.WarehouseId = AWarehouse;
    document.Party = TStockParty::Make(0, QStringLiteral("Dostawca"), QString());
    return ErrorOf([&] { FRepository->SaveDocument(document, QStringLiteral("Jan")); });
  };
  // A purchase from a delivery without an invoice is refused in warehouse 0, which has WMS off,
  // and accepted in the WMS store; ErrorOf returns "(none)" when nothing is thrown.
  const QString main = delivery(0);
  const QString wms = delivery(store);
  UnregisterWmsDeliveryCheck();
  EXPECT_EQ(main, U("EProductError: Przyjęcie z dostawy bez faktury (PZ z dostawy) jest tylko w magazynie z włączonym "
                    "WMS - poza WMS towar bez faktury przyjmuje się przyjęciem wewnętrznym (PW)."));
  EXPECT_EQ(wms, QStringLiteral("(none)"));
}

TEST_F(WmsTaskRepository, NumbersRunPerFirmKindAndYearAcrossWarehouses) {
  const int32_t store = FRows->AddWarehouse(FAlfa, QStringLiteral("M3"));
  TWmsTask nextYear = Task(wtkReceipt);
  nextYear.Date = QDateTime(QDate(2027, 1, 2), QTime(8, 0));
  const struct {
    TWmsTask Task;
    const char* Expected;
  } cases[] = {
      {Task(wtkReceipt), "PRZ 1/2026"}, {Task(wtkReceipt, FBeta), "PRZ 1/2026"},
      {Task(wtkPutAway), "ROZ 1/2026"}, {nextYear, "PRZ 1/2027"},
      {Task(wtkPicking), "KOM 1/2026"}, {Task(wtkPicking, 0, store), "KOM 2/2026"},
      {Task(wtkPicking), "KOM 3/2026"}, {Task(wtkReceipt), "PRZ 2/2026"},
  };
  // Numbers run per firm, kind and year, and the warehouse does not split them. Insert order
  // decides each number: Beta's receipt starts its own PRZ 1; the 2027 receipt starts PRZ 1/2027;
  // picking in M3 takes KOM 2 from the same sequence as the main warehouse; the last receipt gets
  // PRZ 2/2026 because the 2027 task did not advance 2026.
  for (const auto& c : cases) EXPECT_EQ(WmsTaskNumber(Insert(c.Task)), QString::fromLatin1(c.Expected));
}

TEST_F(WmsTaskRepository, TwoWorkstationsInsertingTasksGetConsecutiveNumbers) {
  auto holder = Open();
  // The holder's transaction is open while both workstations are built; each has its own
  // connection and repository stack, as a separate terminal would.
  holder->StartTransaction();
  std::latch ready(2);
  QString results[2];
  auto workstation = [&](int AIndex) {
    auto connection = Open();
    TProductRepository products(connection.get());
    TWmsRepository wms(connection.get(), &products);
    TWmsTaskRepository tasks(&wms);
    TWmsTask task = Task(wtkPutAway);
    ready.count_down();
    results[AIndex] = ErrorOf([&] { tasks.InsertTask(task, QStringLiteral("Stanowisko")); });
  };
  std::thread first(workstation, 0);
  std::thread second(workstation, 1);
  // Committing only after both threads have counted down means both inserts are issued around the
  // same moment and contend for the next number.
  ready.wait();
  holder->Commit();
  first.join();
  second.join();
  EXPECT_EQ(results[0], QStringLiteral("(none)"));
  EXPECT_EQ(results[1], QStringLiteral("(none)"));
  // Neither insert may fail, and the two numbers must be 1 and 2, with no gap and no duplicate.
  EXPECT_EQ(Rows(QStringLiteral("SELECT numer_kolejny FROM wms_zadanie ORDER BY numer_kolejny")),
            QStringList({QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(WmsTaskRepository, WhatIsStoredAndReadBack) {
  const int32_t a1 = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A1"));
  const int32_t a2 = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A2"));
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET kolejnosc = 7 WHERE id = %1").arg(a1));
  TWmsTask task = Task(wtkPicking);
  // The oversized and padded values test trimming and length caps. The description (2 spaces +
  // 600) is stored as 500; the source number as 256; party name and identifier as 512 and 50; the
  // delivery number as 100. Priority 7 lies outside 1..3 and is stored as 2.
  task.Description = QStringLiteral("  ") + QString(600, u'o');
  task.SourceNumber = QString(300, u's');
  task.Party = TStockParty::Make(5, QString(600, u'n'), QString(60, u'9'));
  task.DeliveryNumber = QString(120, u'd');
  task.Priority = 7;
  task.OrderIds = {11, 12};
  TWmsTaskLine counted = Line(FBread, "3");
  counted.UnitName = QStringLiteral("szt");
  // An empty factor is stored as null. The note, 250 long, is cut to 200.
  counted.Factor = Currency();
  counted.FromLocationId = a1;
  counted.ToLocationId = a2;
  counted.Note = QString(250, u'u');
  TWmsTaskLine bare = Line(FMilk, "2");
  // This line has no unit name, so its factor 2 is stored as null. The batch is trimmed to "L1",
  // and only the date of the expiry is kept.
  bare.Factor = C("2");
  bare.Batch = QStringLiteral(" L1 ");
  bare.Expiry = QDateTime(QDate(2026, 12, 31), QTime(15, 0));
  TWmsTaskLine box = Line(FBread, "1");
  // The unit is trimmed to "karton" and its factor 12 is kept; positions are numbered 1, 2, 3 in
  // list order.
  box.UnitName = QStringLiteral(" karton ");
  box.Factor = C("12");
  task.Lines = {counted, bare, box};
  task = Insert(task);
  EXPECT_EQ(Rows(QStringLiteral("SELECT kolejnosc, jednostka, przelicznik, partia, data_waznosci, LENGTH(uwagi) "
                                "FROM wms_zadanie_pozycja ORDER BY id")),
            QStringList({QStringLiteral("1|szt|null|null|null|200"), QStringLiteral("2|null|null|L1|2026-12-31|null"),
                         QStringLiteral("3|karton|12|null|null|null")}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT LENGTH(opis), LENGTH(numer_zrodla), LENGTH(kontrahent_nazwa), "
                                "LENGTH(kontrahent_identyfikator), LENGTH(numer_dostawy), priorytet, wersja, utworzyl, "
                                "zmienil FROM wms_zadanie")),
            QStringList({QStringLiteral("500|256|512|50|100|2|1|Jan|Jan")}));
  EXPECT_EQ(task.OrderIds, QList<int32_t>({11, 12}));
  EXPECT_EQ(task.LineCount, 3);
  // PlannedTotal adds the planned quantities 3 + 2 + 1 = 6. CreatedAt is the fixture clock's FNow,
  // and the creator and the last editor are both "Jan".
  EXPECT_EQ(task.PlannedTotal, C("6"));
  EXPECT_EQ(task.WarehouseName, U("Magazyn główny"));
  EXPECT_EQ(task.CreatedAt, FNow);
  ASSERT_EQ(task.Lines.size(), 3);
  EXPECT_EQ(QStringList({task.Lines[0].FromCode, task.Lines[0].ToCode, QString::number(task.Lines[0].PickOrder),
                         task.Lines[0].ProductCode, task.Lines[0].BaseUnit}),
            QStringList({"A1", "A2", "7", "Chleb", "szt."}));
  EXPECT_TRUE(task.Lines[1].TrackBatches);

  // Executions take the clock's time; lines of deleted locations read without codes.
  TWmsTaskExecution execution;
  execution.TaskId = task.Id;
  execution.LineId = task.Lines[0].Id;
  execution.ProductId = FBread;
  execution.Quantity = C("2");
  execution.Date = FNow.addYears(-1);
  execution.OperationId = QStringLiteral(" ") + QString(80, u'x');
  FTasks->InsertExecution(execution);
  // The shortage execution reuses quantity 2 but has no operation id; it does not add to
  // DoneTotal.
  execution.Kind = wekShortage;
  execution.OperationId.clear();
  FTasks->InsertExecution(execution);
  // Foreign keys are turned off so the locations can be deleted while lines still point at them;
  // the read must then tolerate the missing join rows.
  FConnection->ExecSQL(QStringLiteral("PRAGMA foreign_keys = OFF"));
  FConnection->ExecSQL(QStringLiteral("DELETE FROM wms_lokalizacja"));
  TWmsTask read;
  ASSERT_TRUE(FTasks->FindTask(task.Id, read));
  EXPECT_EQ(read.Executions.size(), 2);
  EXPECT_EQ(read.Executions[0].Date, FNow);
  EXPECT_EQ(read.DoneTotal, C("2"));
  EXPECT_EQ(read.Lines[0].Done, C("2"));
  EXPECT_EQ(QStringList({read.Lines[0].FromCode, read.Lines[0].ToCode, QString::number(read.Lines[0].PickOrder)}),
            QStringList({"", "", "0"}));
  // Progress is done over planned: 2 of 6 gives 33.
  EXPECT_EQ(WmsTaskProgress(read), 33);

  TWmsTaskExecution found;
  EXPECT_FALSE(FTasks->FindExecutionByOperation(QStringLiteral("   "), found));
  // The lookup trims and cuts its argument the same way the insert did, so a blank id matches
  // nothing and the 80-x form finds the stored 64-x id.
  EXPECT_TRUE(FTasks->FindExecutionByOperation(QString(80, u'x'), found));
  EXPECT_EQ(found.OperationId, QString(64, u'x'));
  EXPECT_FALSE(FTasks->FindTask(999, read));
  // A miss returns false and also resets the out parameter to a default task.
  EXPECT_EQ(read.Id, 0);
}

TEST_F(WmsTaskRepository, AFailureWhileInsertingLinesLeavesNoHeader) {
  TWmsTask task = Task(wtkPutAway);
  // The second line's planned quantity of -1 makes the insert fail with EDatabaseError; neither
  // table keeps a row, so the header and the lines are written in one transaction.
  task.Lines = {Line(FBread, "1"), Line(FBread, "-1")};
  EXPECT_THROW(FTasks->InsertTask(task, QStringLiteral("Jan")), EDatabaseError);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie")), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie_pozycja")), 0);
}

TEST_F(WmsTaskRepository, ListsAndTheOpenTasksOfAUser) {
  const int32_t store = FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  auto at = [&](TWmsTaskKind AKind, int ADay, int AHour, int32_t AWarehouse = 0) {
    TWmsTask task = Task(AKind, 0, AWarehouse);
    task.Date = QDateTime(QDate(2026, 3, ADay), QTime(AHour, 0));
    return task;
  };
  const TWmsTask early = Insert(at(wtkPutAway, 3, 0));
  const TWmsTask late = Insert(at(wtkPutAway, 3, 23));
  Insert(at(wtkPutAway, 4, 0));
  TWmsTask doneHere = at(wtkPicking, 1, 9);
  doneHere.State = wtsDone;
  doneHere = Insert(doneHere);
  TWmsTask doneThere = at(wtkPicking, 2, 9, store);
  doneThere.State = wtsDone;
  doneThere = Insert(doneThere);

  auto ids = [](const TWmsTasks& ATasks) {
    QList<int32_t> result;
    for (const TWmsTask& task : ATasks) result << task.Id;
    return result;
  };
  TWmsTaskFilter day;
  InitWmsTaskFilter(day);
  // Setting DateFrom and DateTo to the same noon still selects the whole day, 00:00 through 23:00,
  // and leaves out 4 March; newer tasks come first.
  day.DateFrom = day.DateTo = QDateTime(QDate(2026, 3, 3), QTime(12, 0));
  EXPECT_EQ(ids(FTasks->GetTasks(FAlfa, day)), QList<int32_t>({late.Id, early.Id}));
  TWmsTaskFilter done;
  InitWmsTaskFilter(done);
  done.States = {wtsDone};
  // With no warehouse set, done tasks from both warehouses are listed, the later date first;
  // setting WarehouseId narrows the list to store M1.
  EXPECT_EQ(ids(FTasks->GetTasks(FAlfa, done)), QList<int32_t>({doneThere.Id, doneHere.Id}));
  done.WarehouseId = store;
  EXPECT_EQ(ids(FTasks->GetTasks(FAlfa, done)), QList<int32_t>({doneThere.Id}));
  EXPECT_TRUE(FTasks->GetTasks(FBeta, TWmsTaskFilter()).isEmpty());

  // All tasks are removed so that only the open-task cases below are in the table.
  FConnection->ExecSQL(QStringLiteral("DELETE FROM wms_zadanie"));
  auto open = [&](int APriority, const QDateTime& ADue, int ADay, int32_t AUser = 0) {
    TWmsTask task = at(wtkPicking, ADay, 8);
    task.Priority = APriority;
    task.DueDate = ADue;
    task.AssignedUserId = AUser;
    return Insert(task).Id;
  };
  const int32_t normalTomorrow = open(2, FNow.addDays(1), 1);
  const int32_t urgentNoDue = open(1, QDateTime(), 2);
  const int32_t normalNoDue = open(2, QDateTime(), 1);
  const int32_t normal2099 = open(2, QDateTime(QDate(2099, 12, 31), QTime(0, 0)), 2);
  const int32_t mine = open(3, QDateTime(), 1, 7);
  const int32_t theirs = open(1, QDateTime(), 1, 8);
  TWmsTask closed = at(wtkPicking, 1, 8);
  closed.State = wtsCancelled;
  Insert(closed);
  // Priority 1 sorts before 2 and 2 before 3. The three priority-2 tasks come in the order given;
  // they differ in due date and in day, so this fixes the tie-break. The cancelled task never
  // appears. A user sees unassigned tasks plus their own, so user 7 gets "mine", user 0 gets only
  // unassigned ones, and user 8's priority-1 task heads their own list.
  EXPECT_EQ(ids(FTasks->OpenTasksFor(FAlfa, 0, 7)),
            QList<int32_t>({urgentNoDue, normalTomorrow, normalNoDue, normal2099, mine}));
  EXPECT_EQ(ids(FTasks->OpenTasksFor(FAlfa, 0, 0)),
            QList<int32_t>({urgentNoDue, normalTomorrow, normalNoDue, normal2099}));
  EXPECT_EQ(ids(FTasks->OpenTasksFor(FAlfa, 0, 8)).first(), theirs);
  EXPECT_TRUE(FTasks->OpenTasksFor(FAlfa, store, 7).isEmpty());
}

TEST_F(WmsTaskRepository, TheGuards) {
  for (int i = 0; i < 3; ++i) Insert(Task(wtkPutAway));
  // Raw states are written directly: the messages below show that 6 reads as cancelled and 4 as
  // paused.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_zadanie SET stan = 6 WHERE numer_kolejny = 3"));
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_zadanie SET stan = 4 WHERE numer_kolejny = 2"));
  const int32_t cancelled =
      static_cast<int32_t>(Integer(QStringLiteral("SELECT id FROM wms_zadanie WHERE numer_kolejny = 3")));
  const int32_t paused =
      static_cast<int32_t>(Integer(QStringLiteral("SELECT id FROM wms_zadanie WHERE numer_kolejny = 2")));
  EXPECT_EQ(ErrorOf([&] { FTasks->RequireOpenTask(cancelled); }),
            U("EWmsError: Zadanie ROZ 3/2026 jest anulowane - bez zmian."));
  // A paused task still counts as open and is returned, with its state unchanged.
  EXPECT_EQ(FTasks->RequireOpenTask(paused).State, wtsPaused);
  EXPECT_EQ(ErrorOf([&] { FTasks->RequireTask(999); }),
            U("EWmsError: Nie znaleziono zadania - mogło zostać usunięte."));
  // The check fails until a settings row with WMS on exists for firm Alfa, warehouse 0.
  EXPECT_EQ(ErrorOf([&] { FTasks->EnsureWmsEnabled(FAlfa, 0); }),
            U("EWmsError: WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS."));
  FWmsRows->AddSettings(FAlfa, 0, true);
  EXPECT_EQ(ErrorOf([&] { FTasks->EnsureWmsEnabled(FAlfa, 0); }), QStringLiteral("(none)"));
  // On SQLite the document lock sends nothing and the work still runs in its transaction.
  bool ran = false;
  // The work runs inside the repository's transaction; LockDocuments must neither end it nor fail
  // on SQLite.
  FTasks->InTransaction([&] {
    FTasks->LockDocuments();
    ran = FConnection->InTransaction();
  });
  EXPECT_TRUE(ran);
  // NewTask takes its date from the clock, and takes its source kind and source number from the
  // arguments.
  const TWmsTask made = FTasks->NewTask(FAlfa, 0, wtkCollect, wtoDocument, 5, QStringLiteral("WZ 1/2026"));
  EXPECT_EQ(made.Date, FNow);
  EXPECT_EQ(made.Source, wtoDocument);
  EXPECT_EQ(made.SourceNumber, QStringLiteral("WZ 1/2026"));
}

TEST_F(WmsTaskRepository, PickLinesWithAShortLineSortedLast) {
  TProduct bread;
  ASSERT_TRUE(FRepository->FindProduct(FBread, bread));
  TWmsPickCandidate a;
  a.LocationId = 1;
  a.LocationCode = QStringLiteral("b-2");
  a.PickOrder = 3;
  a.Available = C("2");
  TWmsPickCandidate b = a;
  b.LocationId = 2;
  b.LocationCode = QStringLiteral("B-1");
  b.Available = C("1");
  TWmsTask task = Task(wtkPicking);
  // Five are wanted. Candidate b-2 gives 2 and B-1 gives 1, each capped at what is available, so 2
  // remain as a short line with no source location. The second call has no candidates, so all 2
  // for order 5 are short. The 9 becomes the target location of the picked lines only, and the 4
  // and 5 become order ids.
  TTestWmsTaskRepository::AddPickLines(task, bread, C("5"), 9, 4, {a, b});
  TTestWmsTaskRepository::AddPickLines(task, bread, C("2"), 9, 5, {});
  // Moving the last line to the front scrambles the order before sorting.
  task.Lines.prepend(task.Lines.takeLast());
  TTestWmsTaskRepository::SortByPickOrder(task.Lines);
  QStringList lines;
  for (const TWmsTaskLine& line : task.Lines)
    lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(line.FromCode, AmountText(line.Planned), QString::number(line.State),
                      QString::number(line.OrderId), QString::number(line.ToLocationId), line.Note);
  // Both candidates share pick order 3, and the codes put B-1 before b-2. The short lines (state
  // 2) sort last and keep the order they had before the sort, so order 5 stays ahead of order 4.
  EXPECT_EQ(lines, QStringList({QStringLiteral("B-1|1|0|4|9|"), QStringLiteral("b-2|2|0|4|9|"),
                                U("|2|2|5|0|Brak w lokalizacjach przy przydziale"),
                                U("|2|2|4|0|Brak w lokalizacjach przy przydziale")}));
}

} // namespace
