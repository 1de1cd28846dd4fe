// Figures of TProductRepository: the bound of uProductAmounts.h applied to what a write will store, before
// its transaction, and the warning about stored rows beyond it, logged once per database and process.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "db/uLogger.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

TInt128 Magnitude(Currency AValue) { return AValue.Raw() < 0 ? -static_cast<TInt128>(AValue.Raw()) : AValue.Raw(); }

// A figure the write takes beyond the bound, or further beyond it, raises the bound's EProductError.
void RequireFigure(Currency ABefore, Currency AAfter) {
  if (!IsProductAmount(AAfter) && Magnitude(AAfter) > Magnitude(ABefore)) CheckProductAmount(AAfter);
}

// True the first time AKey is met in this process.
bool FirstReport(const QString& AKey) {
  static QMutex Lock;
  static QSet<QString> Reported;
  const QMutexLocker Guard(&Lock);
  if (Reported.contains(AKey)) return false;
  Reported.insert(AKey);
  return true;
}

// The database a repository works on, for the keys of FirstReport.
QString DatabaseKey(const TDbConnection& AConnection) {
  return AConnection.ProviderName() + u'\n' + AConnection.Server() + u'\n' + AConnection.Database();
}

// The item's book stock over every warehouse and the value of its FIFO layers, as the catalogue reads them.
const QString StockFiguresSql = QStringLiteral(
    "SELECT (SELECT COALESCE(SUM(m.ilosc), 0) + 0.0 FROM magazyn_pozycja m WHERE m.id_towar = :id), "
    "(SELECT (ROUND(COALESCE(SUM(b.ilosc * b.cena), 0), 4) + 0.0) FROM magazyn_partia b WHERE b.id_towar = :id)");

} // namespace

// ---- Checks of writes ----

void TProductRepository::RequireLineFigures(const TStockLines& ALines) {
  for (const TStockLine& Line : ALines) {
    CheckProductAmount(Line.Quantity);
    CheckProductAmount(Line.Price);
    MultiplyAmounts(Line.Quantity, Line.Price, 2);
  }
}

void TProductRepository::RequireDocumentFigures(const TStockLines& ABefore, const TStockLines& AAfter) {
  RequireFigure(StockDocumentIncomeValue(ABefore), StockDocumentIncomeValue(AAfter));
  RequireFigure(StockDocumentOutcomeValue(ABefore), StockDocumentOutcomeValue(AAfter));
}

void TProductRepository::RequireStockFigures(const TStockLines& AChanges) const {
  for (const int32_t Item : LineProductIds(AChanges)) {
    if (Item == 0) continue;
    Currency Quantity, Value;
    for (const TStockLine& Line : AChanges)
      if (Line.ProductId == Item) {
        Quantity = StoredAdd(Quantity, Line.Quantity);
        Value = StoredAdd(Value, StoredMultiply(Line.Quantity, Line.Price, 4));
      }
    auto Query = NewQuery(StockFiguresSql);
    Query->SetParam(QStringLiteral("id"), Item);
    Query->Open();
    const Currency Stock = StoredSumField(*Query, 0);
    const Currency StockValue = StoredSumField(*Query, 1);
    Query.reset();
    RequireFigure(Stock, StoredAdd(Stock, Quantity));
    RequireFigure(StockValue, StoredAdd(StockValue, Value));
  }
}

// ---- Stored rows beyond the bound ----

void TProductRepository::ReportDocumentFigure(int32_t ADocumentId, const QString& ANumber) const {
  if (!FirstReport(DatabaseKey(Connection()) + QStringLiteral("\ndokument\n") + QString::number(ADocumentId))) return;
  const QString Caption = ANumber.isEmpty() ? Format(QStringLiteral("id %d"), ADocumentId)
                                            : Format(QStringLiteral("%s (id %d)"), ANumber, ADocumentId);
  LogWarningFmt(QString::fromUtf8("Dokument magazynowy %s ma ilość albo wartość poza dopuszczalnym zakresem (od "
                                  "-100 000 000 000 do 100 000 000 000) - sprawdź i popraw jego pozycje."),
                Caption);
}

void TProductRepository::ReportProductFigure(int32_t AProductId, const QString& ACaption) const {
  if (!FirstReport(DatabaseKey(Connection()) + QStringLiteral("\ntowar\n") + QString::number(AProductId))) return;
  LogWarningFmt(QString::fromUtf8("Pozycja kartoteki %s (id %d) ma stan albo wartość stanu poza dopuszczalnym "
                                  "zakresem (od -100 000 000 000 do 100 000 000 000) - sprawdź i popraw jej dokumenty "
                                  "magazynowe."),
                ACaption, AProductId);
}

void TProductRepository::CheckDocumentFigures(const TStockDocument& ADocument) const {
  bool Beyond = !IsProductAmount(ADocument.IncomeValue) || !IsProductAmount(ADocument.OutcomeValue);
  for (const TStockLine& Line : ADocument.Lines)
    Beyond = Beyond || !IsProductAmount(Line.Quantity) || !IsProductAmount(StockLineValue(Line));
  if (Beyond) ReportDocumentFigure(ADocument.Id, StockDocumentNumber(ADocument));
}
