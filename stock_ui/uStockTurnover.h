#pragma once
// Stock turnover of goods over a period: per item the stock and value at its start, the receipts and
// issues within it, the stock and value at its end and the signed quantity per document kind; per kind
// the number of documents and their receipt and issue values. Also the report as CSV text. A plain
// value computed from the catalogue's goods and the repository's movements; nothing is stored.
#include "common/uCurrency.h"
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

class TProductRepository;

struct TStockTurnoverFilter {
  QDate DateFrom;      // invalid: from the beginning
  QDate DateTo;        // invalid: without end
  int32_t WarehouseId = 0; // 0: the main warehouse; negative: every warehouse (transfers left out)
  QString Group;       // trimmed; empty: every group

  // The group trimmed.
  static TStockTurnoverFilter Make(const QDate& ADateFrom, const QDate& ADateTo, int32_t AWarehouseId,
                                   const QString& AGroup);
  // "wszystkie daty", "od <d> do <d>", "od <d>" or "do <d>" in the user's short date format.
  QString PeriodText() const;
};

// Indexed by TStockDocumentKind.
using TStockTurnoverKindQuantities = std::array<Currency, 7>;

struct TStockTurnoverRow {
  int32_t ProductId = 0;
  QString Code;
  QString Name;
  QString Group; // as stored
  QString UnitName;
  Currency OpeningQuantity; // signed sums before DateFrom
  Currency OpeningValue;
  Currency IncomeQuantity;  // positive movements of the period
  Currency IncomeValue;
  Currency OutcomeQuantity; // the other movements of the period, as positive amounts
  Currency OutcomeValue;
  TStockTurnoverKindQuantities KindQuantities{}; // signed, period only

  Currency ClosingQuantity() const { return OpeningQuantity + IncomeQuantity - OutcomeQuantity; }
  Currency ClosingValue() const { return OpeningValue + IncomeValue - OutcomeValue; }
  bool HasMovement() const { return !IncomeQuantity.IsZero() || !OutcomeQuantity.IsZero(); }
};
using TStockTurnoverRows = QList<TStockTurnoverRow>;

struct TStockTurnoverKind {
  TStockDocumentKind Kind = sdkReceipt;
  int DocumentCount = 0;
  Currency IncomeValue;
  Currency OutcomeValue; // a positive amount
};
using TStockTurnoverKinds = QList<TStockTurnoverKind>;

struct TStockTurnoverReport {
  TStockTurnoverFilter Filter;
  TStockTurnoverRows Rows;   // by name, then code
  TStockTurnoverKinds Kinds; // kinds with documents, in TStockTurnover::KindOrder

  Currency OpeningValue() const;
  Currency IncomeValue() const;
  Currency OutcomeValue() const;
  Currency ClosingValue() const;
  // The first row of the item; -1 when none.
  int IndexOfProduct(int32_t AProductId) const;
};

class TStockTurnover {
public:
  TStockTurnover() = delete;

  // PW, PZ, RW, WZ, KPL, DKP, MM: the order of the report's kinds and of the kind columns.
  static const std::array<TStockDocumentKind, 7> KindOrder;

  // Goods only (services and sets never get rows), of the filter's group compared trimmed and without
  // regard to case; movements in any order of dates.
  static TStockTurnoverReport Build(const TProducts& AProducts, const TStockTurnoverMovements& AMovements,
                                    const TStockTurnoverFilter& AFilter);
  // The firm's goods (inactive included) and its movements up to DateTo in the filter's warehouse.
  // Repository errors pass unchanged.
  static TStockTurnoverReport Load(TProductRepository& ARepository, int32_t ACompanyId,
                                   const TStockTurnoverFilter& AFilter);
  // Semicolon-separated, CR LF after every line, texts quoted with inner quotes doubled, numbers with a
  // decimal comma and no trailing zeros; a closing "Razem" line of the value totals.
  static QString Csv(const TStockTurnoverReport& AReport);
  // "-12,5": the shortest form of an amount with a decimal comma, no thousands separator.
  static QString CsvNumber(Currency AValue);
};
