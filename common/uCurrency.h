#pragma once
// Money and quantities: a 64-bit integer scaled by 10^4 (DECIMAL(18,4) in the database).
// Arithmetic never wraps: overflow raises EOverflowError with a Polish message. Products and quotients
// go through a 128-bit intermediate, and every narrowing names its rounding.
#include <QString>
#include <cstdint>

// 128-bit intermediates (GCC and Clang, MinGW included).
__extension__ typedef __int128 TInt128;
__extension__ typedef unsigned __int128 TUInt128;

enum TRounding {
  rndHalfAwayFromZero, // 2.5 -> 3, -2.5 -> -3
  rndHalfEven,         // 2.5 -> 2, 3.5 -> 4 (banker's rounding)
  rndTowardZero,       // truncation
  rndExact,            // no rounding: ERoundingError when the value does not fit the decimals exactly
};

class Currency {
public:
  static constexpr int64_t Scale = 10000;
  static constexpr int Decimals = 4;

  constexpr Currency() noexcept = default;

  static constexpr Currency FromRaw(int64_t ARaw) noexcept { Currency c; c.FRaw = ARaw; return c; }
  static Currency FromInt(int64_t AValue);
  // Decimal text with a full stop or a comma as separator, optional sign, blanks around; more than four
  // decimals are rounded with ARounding. Returns false for anything else (on overflow, and with rndExact
  // when a digit beyond the fourth decimal is not zero).
  static bool TryParse(const QString& AText, Currency& AResult, TRounding ARounding);
  // TryParse or EConvertError; with rndExact a number of too many decimals raises ERoundingError.
  static Currency Parse(const QString& AText, TRounding ARounding);
  // A floating value (as SQLite returns a NUMERIC column) rounded to four decimals with ARounding.
  static Currency FromDouble(double AValue, TRounding ARounding);

  constexpr int64_t Raw() const noexcept { return FRaw; }
  double ToDouble() const noexcept { return static_cast<double>(FRaw) / Scale; }
  // Invariant text with a full stop and exactly ADecimals decimals (0..4), rounded with ARounding.
  QString ToString(int ADecimals, TRounding ARounding) const;

  // Rounds to ADecimals (0..4) decimal places; rndExact returns the value itself or raises ERoundingError.
  Currency Round(int ADecimals, TRounding ARounding) const;
  // Whole part after rounding to 0 decimals.
  int64_t ToInt(TRounding ARounding) const;

  // a * b and a / b at four decimals with the named rounding; division by zero raises.
  static Currency Multiply(Currency A, Currency B, TRounding ARounding);
  static Currency Divide(Currency A, Currency B, TRounding ARounding);
  // a * n / d in one step through 128 bits (a share of an amount); d = 0 raises.
  static Currency MulDiv(Currency A, int64_t ANumerator, int64_t ADenominator, TRounding ARounding);

  Currency operator-() const;
  Currency operator+(Currency B) const;
  Currency operator-(Currency B) const;
  Currency operator*(int64_t N) const;
  Currency& operator+=(Currency B) { return *this = *this + B; }
  Currency& operator-=(Currency B) { return *this = *this - B; }
  friend constexpr bool operator==(Currency A, Currency B) noexcept { return A.FRaw == B.FRaw; }
  friend constexpr auto operator<=>(Currency A, Currency B) noexcept { return A.FRaw <=> B.FRaw; }

  constexpr bool IsZero() const noexcept { return FRaw == 0; }
  constexpr int Sign() const noexcept { return FRaw > 0 ? 1 : (FRaw < 0 ? -1 : 0); }
  Currency Abs() const { return FRaw < 0 ? -*this : *this; }

  // Divides a 128-bit value by a positive divisor, rounding as named; raises when it leaves 64 bits.
  static int64_t RoundedQuotient(TInt128 ANumerator, TInt128 ADivisor, TRounding ARounding);

private:
  int64_t FRaw = 0;
};
