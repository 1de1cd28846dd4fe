/*
 * Extends the task test database with the code module and the code resolver, four locations, WMS
 * settings, milk with a GTIN and cartons of 12 for milk and bread, and it exposes the repository's
 * step routines. SetUpTestSuite registers the WmsKody migrations once. SetUp creates the code
 * schema and installs the resolver before building FSteps, then adds the locations and settings
 * that name receiving and shipping. TearDown detaches the resolver before the base teardown. The
 * helpers build lines, tasks and step inputs, book stock, and count the traces a step leaves, so
 * tests can compare the counts before and after a refused call.
 */
#pragma once
// The task test database with module "WmsKody", the installed code resolver, a warehouse with receiving
// and shipping locations and two storage locations, milk (batches, a carton of 12 with its GTIN) and
// bread (a carton of 12), and the step routines of the task repository open to the tests.
#include "uWmsTaskTestDatabase.h"

#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"
#include "wms/uWmsCodeRepository.h"
#include "wms/uWmsCodeSchema.h"

#include <memory>

class TTestWmsStepRepository : public TTestWmsTaskRepository {
public:
  using TWmsTaskRepository::CompleteStepFromScan;
  using TWmsTaskRepository::FindStepLocation;
  using TWmsTaskRepository::ResolveStepProduct;
  using TWmsTaskRepository::StepSupplier;
  using TTestWmsTaskRepository::TTestWmsTaskRepository;
};

class TWmsTaskStepDatabaseTest : public TWmsTaskDatabaseTest {
protected:
  static void SetUpTestSuite() {
    TWmsTaskDatabaseTest::SetUpTestSuite();
    TMigrationModuleRoutines routines;
    // The WmsKody routine is added to the module routines before all modules are registered, which
    // the code schema created in SetUp depends on.
    routines.WmsKody = RegisterWmsCodeMigrations;
    RegisterAllMigrationModules(routines);
  }

  void SetUp() override {
    TWmsTaskDatabaseTest::SetUp();
    TWmsCodeRepository(FWms.get()).CreateSchema();
    TWmsCodeResolver::Install(FWms.get());
    FSteps = std::make_unique<TTestWmsStepRepository>(FWms.get());
    FReceiving = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("PRZ"));
    FShipping = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("WYD"));
    FA = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A-01"), 0, QStringLiteral("LOC-A01"));
    FB = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("B-01"));
    // WMS is turned on for the main warehouse, with PRZ and WYD named as its receiving and
    // shipping locations.
    FWmsRows->AddSettings(FAlfa, 0, true, FReceiving, FShipping);
    SqlExecute(*FConnection, QStringLiteral("UPDATE towar SET gtin = '5901234123457' WHERE id = :id"), {{"id", FMilk}});
    AddUnit(FMilk, "karton", "12", "15901234123454");
    AddUnit(FBread, "karton", "12");
  }
  void TearDown() override {
    // The resolver installed in SetUp is detached here, so it does not carry over to the next
    // test.
    FWms->SetCodeResolver(nullptr);
    TWmsTaskDatabaseTest::TearDown();
  }

  void AddUnit(int32_t AProductId, const char* AName, const char* AFactor, const char* AGtin = nullptr) {
    TDbQuery query(*FConnection, QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, "
                                                "przelicznik, gtin) VALUES (:id_towar, 1, :jednostka, :przelicznik, "
                                                ":gtin)"));
    query.SetParam(QStringLiteral("id_towar"), AProductId);
    query.SetTextParam(QStringLiteral("jednostka"), U(AName));
    query.SetCurrencyParam(QStringLiteral("przelicznik"), C(AFactor));
    query.SetTextParam(QStringLiteral("gtin"), AGtin ? QString::fromLatin1(AGtin) : QString());
    query.ExecSQL();
  }
  // A line from AFrom to ATo (0: none) with a batch.
  TWmsTaskLine Line(int32_t AProductId, const char* APlanned, int32_t AFrom = 0, int32_t ATo = 0,
                    const QString& ABatch = QString(), const QDate& AExpiry = QDate()) const {
    // An invalid expiry date gives a null date-time; a valid one becomes the start of that day.
    TWmsTaskLine line = TWmsTaskDatabaseTest::Line(AProductId, APlanned);
    line.FromLocationId = AFrom;
    line.ToLocationId = ATo;
    line.Batch = ABatch;
    line.Expiry = AExpiry.isValid() ? AExpiry.startOfDay() : QDateTime();
    return line;
  }
  TWmsTask Stored(TWmsTaskKind AKind, const TWmsTaskLines& ALines, TWmsTaskState AState = wtsNew) {
    TWmsTask task = Task(AKind);
    task.State = AState;
    task.Lines = ALines;
    // Inserts the task and returns the result of Insert, so callers get the stored ids of the task
    // and its lines.
    return Insert(task);
  }
  TWmsStepInput Step(const TWmsTask& ATask, const QString& ALocation, const QString& ACode, const char* AQuantity = "0",
                     int32_t ALineId = 0, const QString& AOperation = QString()) const {
    TWmsStepInput input;
    input.TaskId = ATask.Id;
    input.LineId = ALineId;
    input.LocationCode = ALocation;
    input.ProductCode = ACode;
    // The default quantity is "0", and every step input is made in the name of user "Ewa".
    input.Quantity = C(AQuantity);
    input.OperationId = AOperation;
    input.UserName = QStringLiteral("Ewa");
    return input;
  }
  QString Refusal(const TWmsStepInput& AInput) {
    // Returns Confirm's exception as "Class: message" text, or "(none)" when Confirm succeeds.
    return ErrorOf([&] { FSteps->Confirm(AInput); });
  }
  // Book stock of the main warehouse: one PW line per product.
  int32_t Receipt(std::initializer_list<std::pair<int32_t, const char*>> ALines) {
    // Saves the header first so that document.Id exists, then adds one receipt line per product at
    // price 1.
    TStockDocument document = InitStockDocument(FAlfa, sdkReceipt, FNow.date());
    FRepository->SaveDocument(document, QStringLiteral("Jan"));
    for (const auto& [product, quantity] : ALines) {
      TStockLine line = InitStockLine(product, C(quantity), C("1"), slrItem);
      FRepository->SaveLine(document.Id, line, QStringLiteral("Jan"));
    }
    return document.Id;
  }
  // What a step leaves: executions, moves, lines and the task header, counted.
  QString Traces() const {
    // The version sum catches header updates that leave the three counts unchanged, so an equal
    // string before and after means a call wrote nothing.
    return QStringLiteral("%1/%2/%3/%4")
        .arg(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie_wykonanie")))
        .arg(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch")))
        .arg(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie_pozycja")))
        .arg(Integer(QStringLiteral("SELECT SUM(wersja) FROM wms_zadanie")));
  }
  QString Caption(int32_t AProductId) const {
    TProduct product;
    FRepository->FindProduct(AProductId, product);
    return ProductCaption(product);
  }

  std::unique_ptr<TTestWmsStepRepository> FSteps;
  int32_t FReceiving = 0;
  int32_t FShipping = 0;
  // FA and FB are the storage locations A-01 and B-01 that the test lines pick from and put into.
  int32_t FA = 0;
  int32_t FB = 0;
};
