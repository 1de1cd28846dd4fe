#pragma once
// Money and quantity arithmetic of the goods and stock core, and its Polish display texts.
//
// Every result is exact integer arithmetic on Currency with the rounding named per routine. A result
// beyond +-100,000,000,000 raises EProductError: beyond it the database's floating storage of a
// DECIMAL(18,4) value on SQLite no longer keeps four decimals exactly.
#include "common/uCurrency.h"

#include <QString>

// The largest amount or quantity a helper hands out, in whole units.
constexpr int64_t MaxProductAmount = 100000000000LL;

// Raises EProductError unless |AValue| <= MaxProductAmount.
Currency CheckProductAmount(Currency AValue);

// To 2 decimals, half away from zero.
Currency RoundMoney(Currency AValue);
// A * B to 4 decimals, half to even; ADecimals = 2 then applies RoundMoney.
Currency MultiplyAmounts(Currency A, Currency B, int ADecimals);
// A / B to 4 decimals, half away from zero with a tolerance of 10^-9 of the last place; 0 when B is 0.
Currency DivideAmounts(Currency A, Currency B);
// Gross and net prices at APercent percent VAT: to 4 decimals half to even, then RoundMoney.
Currency NetToGrossPercent(Currency ANet, int APercent);
Currency GrossToNetPercent(Currency AGross, int APercent);
// Whole units of AStock / AQuantity with a tolerance of 10^-9 (0.7 / 0.1 gives 7); 0 unless both are
// above zero.
int64_t WholeUnitsOf(Currency AStock, Currency AQuantity);
// AUnits whole units as an amount within the bound.
Currency WholeUnitsAmount(int64_t AUnits);
// A + B within the bound.
Currency AddAmounts(Currency A, Currency B);

// Figures of stored rows. A row an older program or a direct edit left beyond the bound must not stop a
// list that sums or multiplies it: these give the results of the routines above wherever those fit
// Currency, exactly and with the same roundings, and Currency's nearest end beyond it. Never raise.
// |AValue| <= MaxProductAmount: what the routines above accept.
bool IsProductAmount(Currency AValue);
Currency StoredRoundMoney(Currency AValue);
Currency StoredMultiply(Currency A, Currency B, int ADecimals);
Currency StoredDivide(Currency A, Currency B);
Currency StoredAdd(Currency A, Currency B);
Currency StoredSubtract(Currency A, Currency B);
Currency StoredWholeUnits(int64_t AUnits);

// "1 234,50 zł": two decimals (half away from zero), decimal comma, blanks between thousands.
QString MoneyText(Currency AValue);
// "1 234,5": at most four decimals, trailing zeros and a bare comma dropped.
QString QuantityText(Currency AValue);

// The text with a full stop doubled by a unit name that ends in one ("3 szt.." from "%s %s.") made single;
// an ellipsis stays as it is.
QString SingleFullStops(const QString& AText);

// Trimmed of white space and control characters; every inner run of them becomes one blank.
QString NormalizeSpaces(const QString& AText);
// Polish letters folded to their base letters, then ASCII letters upper-cased ("Łódź" -> "LODZ").
QString FoldText(const QString& AText);
// Equal with ASCII letters compared without regard to case and every other character exactly.
bool SameTextAscii(const QString& A, const QString& B);
