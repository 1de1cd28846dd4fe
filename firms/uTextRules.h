#pragma once
// Small text rules shared by the firm and user records.
#include <QString>

// Leading and trailing characters up to U+0020 (blanks and control characters) removed.
QString TrimControl(const QString& AText);
// Only the letters A-Z turned to a-z; every other character unchanged.
QString LowerAsciiLetters(const QString& AText);
// Printable ASCII only: such a code can only equal codes that are the same but for ASCII letter case, or
// codes that hold other characters.
bool IsPlainAscii(const QString& AText);
