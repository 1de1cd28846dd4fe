#include "firms/uTextRules.h"

QString TrimControl(const QString& AText) {
  qsizetype First = 0;
  qsizetype Last = AText.size();
  while (First < Last && AText.at(First).unicode() <= 0x20)
    ++First;
  while (Last > First && AText.at(Last - 1).unicode() <= 0x20)
    --Last;
  return AText.mid(First, Last - First);
}

QString LowerAsciiLetters(const QString& AText) {
  QString Result = AText;
  for (QChar& C : Result)
    if (C >= QLatin1Char('A') && C <= QLatin1Char('Z'))
      C = QChar(C.unicode() + ('a' - 'A'));
  return Result;
}
