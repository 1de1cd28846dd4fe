#pragma once
// The WMS structure test database with WMS switched on in the main warehouse and in M1, goods booked
// through the goods core (documents, lines, batches: its own lines and FIFO layers) and moves built for
// the ledger.
#include "uWmsStructureTest.h"

#include "common/uAppDateText.h"
#include "stock/uStockDocument.h"

#include <ostream>

// Failures show the texts.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

class TWmsLedgerTest : public TWmsStructureTest {
protected:
  void SetUp() override {
    TWmsStructureTest::SetUp();
    FRepository->SetClock([this] { return FNow; });
    FWmsRows->AddSettings(FAlfa, 0, true);
    FWmsRows->AddSettings(FAlfa, FStore, true);
    FMilk = FRows->AddProduct(FAlfa, QStringLiteral("Mleko"), 1, C("2"), true);
    FBread = FRows->AddProduct(FAlfa, QStringLiteral("Chleb"), 1, C("3"));
    FA1 = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A1"));
    FA2 = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A2"));
  }

  // A saved receipt (PW) of one line; its id. The line's id in ALineId, its batch set when not empty.
  int32_t Receive(int32_t AProductId, const char* AQuantity, const QString& ABatch = QString(),
                  const QDate& AExpiry = QDate(), int32_t AWarehouseId = 0, int32_t* ALineId = nullptr) {
    return Book(sdkReceipt, AProductId, AQuantity, AWarehouseId, ABatch, AExpiry, ALineId);
  }
  // A saved issue (RW) of one line, taking the batch of the receipt line ABatchLineId when not 0.
  int32_t Issue(int32_t AProductId, const char* AQuantity, int32_t AWarehouseId = 0, int32_t ABatchLineId = 0) {
    int32_t line = 0;
    const int32_t document = Book(sdkIssue, AProductId, AQuantity, AWarehouseId, QString(), QDate(), &line);
    if (ABatchLineId != 0) FRepository->SetLineBatch(line, QString(), QDate(), ABatchLineId, QStringLiteral("Olek"));
    return document;
  }

  TWmsMove Move(TWmsMoveKind AKind, int32_t AFrom, int32_t ATo, int32_t AProductId, const char* AQuantity,
                const QString& ABatch = QString(), const QDate& AExpiry = QDate(), int32_t ADocumentId = 0,
                int32_t AWarehouseId = 0) const {
    TWmsMove move = NewWmsMove(FAlfa, AWarehouseId, AKind, AFrom, ATo, AProductId, C(AQuantity), ABatch, AExpiry);
    move.DocumentId = ADocumentId;
    return move;
  }
  TWmsMove PutAway(int32_t ATo, int32_t AProductId, const char* AQuantity, const QString& ABatch = QString(),
                   const QDate& AExpiry = QDate(), int32_t ADocumentId = 0) {
    TWmsMove move = Move(wmkPutAway, 0, ATo, AProductId, AQuantity, ABatch, AExpiry, ADocumentId);
    FWms->AddMove(move, QStringLiteral("Jan"));
    return move;
  }
  QString BookError(TWmsMove AMove) {
    return ErrorOf([&] { FWms->AddMove(AMove, QStringLiteral("Jan")); });
  }
  QString BookError(TWmsMoves AMoves) {
    return ErrorOf([&] { FWms->AddMoves(AMoves, QStringLiteral("Jan")); });
  }
  static QString Refusal(const char* AMessage) { return QStringLiteral("EWmsError: ") + QString::fromUtf8(AMessage); }
  static QString Day(const QDate& ADay) { return TAppDateText::DateText(ADay); }
  int64_t MoveCount() const { return Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch")); }

  int32_t FMilk = 0; // tracks batches
  int32_t FBread = 0; // does not
  int32_t FA1 = 0;
  int32_t FA2 = 0;
  const QDate FEnd{2026, 12, 31};

private:
  int32_t Book(TStockDocumentKind AKind, int32_t AProductId, const char* AQuantity, int32_t AWarehouseId,
               const QString& ABatch, const QDate& AExpiry, int32_t* ALineId) {
    TStockDocument document = InitStockDocument(FAlfa, AKind, FNow.date());
    document.WarehouseId = AWarehouseId;
    FRepository->SaveDocument(document, QStringLiteral("Anna"));
    TStockLine line = InitStockLine(AProductId, C(AQuantity), C("2"), slrItem);
    line.WarehouseId = AWarehouseId;
    FRepository->SaveLine(document.Id, line, QStringLiteral("Olek"));
    if (!ABatch.isEmpty() || AExpiry.isValid())
      FRepository->SetLineBatch(line.Id, ABatch, AExpiry, 0, QStringLiteral("Olek"));
    if (ALineId) *ALineId = line.Id;
    return document.Id;
  }
};
