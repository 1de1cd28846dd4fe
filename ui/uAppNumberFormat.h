#pragma once
// Numbers shown in a display format of the float formatting routine: up to three sections
// "positive;negative;zero"; in a section 0 is a digit always shown, # a digit shown only when it is
// significant, the first "." the decimal point, a "," in front of it separates thousands, and text in
// quotes stands as it is. A value that rounds to zero counts as zero. With one section a negative value
// gets a leading minus. The separators are those of the default locale.
#include "common/uCurrency.h"

#include <QString>

class TAppNumberFormat {
public:
  static QString Format(const QString& APattern, Currency AValue);
  static QString Format(const QString& APattern, double AValue);
  static QString Format(const QString& APattern, qint64 AValue);
  // The number with the locale's decimal point, its significant decimals only (at most four for money).
  static QString Plain(Currency AValue);
  static QString Plain(double AValue);
};
