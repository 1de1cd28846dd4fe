/*
 * Three character-level text helpers over UTF-16 code units: trimming of blanks and control
 * characters, a printable-ASCII test and ASCII-only lowering. None of them consults the locale.
 */
#include "firms/uTextRules.h"

#include <algorithm>

QString TrimControl(const QString& AText) {
  qsizetype First = 0;
  qsizetype Last = AText.size();
  // Each loop stops once First meets Last, so a text made only of such characters gives an empty
  // result.
  while (First < Last && AText.at(First).unicode() <= 0x20)
    ++First;
  while (Last > First && AText.at(Last - 1).unicode() <= 0x20)
    --Last;
  return AText.mid(First, Last - First);
}

bool IsPlainAscii(const QString& AText) {
  // An empty text counts as plain ASCII, because std::all_of is true on an empty range.
  return std::all_of(AText.cbegin(), AText.cend(), [](QChar C) { return C.unicode() >= 0x20 && C.unicode() <= 0x7E; });
}

QString LowerAsciiLetters(const QString& AText) {
  QString Result = AText;
  for (QChar& C : Result)
    if (C >= QLatin1Char('A') && C <= QLatin1Char('Z'))
      C = QChar(C.unicode() + ('a' - 'A'));
  return Result;
}
