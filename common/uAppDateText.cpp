/*
 * Writes dates in Delphi-style patterns. Settings are built from a QLocale, whose Qt formats
 * FromQtFormat rewrites into these pattern letters, and are kept process-wide behind a mutex,
 * filled on first use. Each text method turns its input (a serial day number via FromSerial, a
 * QDate or a QDateTime) into a QDateTime, returns empty where there is no date, and hands a format
 * to TDateWriter. The writer scans that format once and appends the text of each token, following
 * nested short and long date and time formats up to two levels deep. MonthFormat derives the
 * month-and-year pattern by cutting the day out of the short date format.
 */
#include "common/uAppDateText.h"

#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <optional>

namespace {

// Serial day 0; a value falling on this date counts as no date in DateText.
const QDate SerialEpoch(1899, 12, 30);
constexpr qint64 MSecsPerDay = 86400000;

// Guards ProcessSettings, which stays empty until the first FormatSettings or SetFormatSettings
// call.
QMutex SettingsMutex;
std::optional<TDateFormatSettings> ProcessSettings;

// Used only by MonthFormat, where every other character, hour and minute letters included, counts
// as separating text.
bool IsDateLetter(QChar C) {
  const QChar L = C.toLower();
  return L == QLatin1Char('d') || L == QLatin1Char('m') || L == QLatin1Char('y');
}

// The match ignores case, so both "AM/PM" and "am/pm" are found.
bool StartsWithText(QStringView AText, qsizetype AAt, QLatin1StringView AWhat) {
  return AText.mid(AAt).startsWith(AWhat, Qt::CaseInsensitive);
}

// Whole days and the time of day; nullopt for a value that is not finite or names no date.
std::optional<QDateTime> FromSerial(double AValue) {
  // The magnitude is bounded before the cast to qint64; a date still outside QDate's range is
  // caught by the validity check below.
  if (!std::isfinite(AValue) || std::fabs(AValue) > 3.0e6)
    return std::nullopt;
  // Days are truncated toward zero and the fraction is taken without its sign: -1.25 gives day -1
  // and 0.25 of a day, so 29 December 1899 at 06:00.
  qint64 Days = static_cast<qint64>(std::trunc(AValue));
  qint64 MSecs = std::llround(std::fabs(AValue - static_cast<double>(Days)) * MSecsPerDay);
  // For example, 1.9999999999 rounds to 86,400,000 ms and becomes day 2 at 00:00.
  if (MSecs >= MSecsPerDay) { // rounded up into the next day (away from the epoch)
    MSecs -= MSecsPerDay;
    Days += AValue < 0 ? -1 : 1;
  }
  const QDate Date = SerialEpoch.addDays(Days);
  if (!Date.isValid())
    return std::nullopt;
  return QDateTime(Date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(MSecs)));
}

// Zero-pads to at least ADigits without cutting longer numbers: Number(7, 2) is "07".
QString Number(int AValue, int ADigits) { return QStringLiteral("%1").arg(AValue, ADigits, 10, QLatin1Char('0')); }

// Falls back to the number when the list has no such index, as with the empty name lists of
// default settings.
QString NameOrNumber(const QStringList& ANames, int AIndex, int ANumber) {
  return AIndex >= 0 && AIndex < ANames.size() ? ANames[AIndex] : QString::number(ANumber);
}

// The Delphi-style writer of one format.
class TDateWriter {
public:
  TDateWriter(const QDateTime& AValue, const TDateFormatSettings& ASettings)
      : FDate(AValue.date()), FTime(AValue.time()), FSettings(ASettings) {}

  // FormatDateTime makes a new writer for each call, so FResult starts empty.
  QString Write(const QString& AFormat) {
    Append(AFormat, 0);
    return FResult;
  }

private:
  // Nested formats (ddddd, dddddd, t, c) are followed only to level 2. Deeper references write
  // nothing, so a settings format that refers to itself stops instead of recursing without end.
  void Append(QStringView AFormat, int ALevel) {
    if (ALevel > 2)
      return;
    QChar LastToken;
    bool Use12Hour = false;
    qsizetype I = 0;
    while (I < AFormat.size()) {
      const QChar Starter = AFormat[I];
      ++I;
      // Letters are upper-cased to pick the token. An M whose last letter token was an H is read
      // as minutes, so "hh:mm" writes hour and minute while "mm/yyyy" writes the month. Letters
      // inside quotes never reach this point.
      QChar Token = Starter.toUpper();
      if (Token >= QLatin1Char('A') && Token <= QLatin1Char('Z')) {
        if (Token == QLatin1Char('M') && LastToken == QLatin1Char('H'))
          Token = QLatin1Char('N');
        LastToken = Token;
      }
      // runs of the very same character
      auto Count = [&] {
        const qsizetype From = I - 1;
        while (I < AFormat.size() && AFormat[I] == Starter)
          ++I;
        return static_cast<int>(I - From);
      };
      switch (Token.unicode()) {
      case 'Y': {
        const int N = Count();
        // One or two letters write the last two digits of the year; three or more write all four.
        FResult += N <= 2 ? Number(FDate.year() % 100, 2) : Number(FDate.year(), 4);
        break;
      }
      case 'M': {
        const int N = Count();
        // The run length is the pad width: at month 3, "m" writes "3" and "mm" writes "03".
        if (N <= 2)
          FResult += Number(FDate.month(), N);
        else
          FResult += NameOrNumber(N == 3 ? FSettings.ShortMonthNames : FSettings.LongMonthNames, FDate.month() - 1,
                                  FDate.month());
        break;
      }
      case 'D': {
        const int N = Count();
        // One or two d write the day number, three or four the day name (dayOfWeek 1 is Monday, as
        // the names are), five the short date, and six or more the long date.
        if (N <= 2)
          FResult += Number(FDate.day(), N);
        else if (N <= 4)
          FResult += NameOrNumber(N == 3 ? FSettings.ShortDayNames : FSettings.LongDayNames, FDate.dayOfWeek() - 1,
                                  FDate.dayOfWeek());
        else
          Append(N == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat, ALevel + 1);
        break;
      }
      case 'H': {
        const int N = std::min(Count(), 2);
        // The 12-hour clock applies once a marker was seen earlier at this level or one follows
        // before the next hour letter. At 13:05, "h:nn am/pm" writes "1:05 pm".
        Use12Hour = Use12Hour || TwelveHourAhead(AFormat, I);
        int Hour = FTime.hour();
        if (Use12Hour)
          Hour = Hour == 0 ? 12 : (Hour > 12 ? Hour - 12 : Hour);
        FResult += Number(Hour, N);
        break;
      }
      case 'N':
        FResult += Number(FTime.minute(), std::min(Count(), 2));
        break;
      case 'S':
        FResult += Number(FTime.second(), std::min(Count(), 2));
        break;
      case 'Z':
        FResult += Number(FTime.msec(), std::min(Count(), 3));
        break;
      case 'T':
        Append(Count() == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, ALevel + 1);
        break;
      case 'C':
        // The run of c letters is consumed but written once, however long it is.
        Count();
        Append(FSettings.ShortDateFormat, ALevel + 1);
        // The long time follows only when the value is not exactly midnight.
        if (FTime.msecsSinceStartOfDay() != 0) {
          FResult += QLatin1Char(' ');
          Append(FSettings.LongTimeFormat, ALevel + 1);
        }
        break;
      case 'A': {
        const qsizetype At = I - 1;
        const bool Pm = FTime.hour() >= 12;
        // The marker's own letters are copied with their case, so "AM/PM" writes "AM" or "PM" and
        // "a/p" writes "a" or "p"; only "ampm" uses the strings from the settings.
        if (StartsWithText(AFormat, At, QLatin1StringView("am/pm"))) {
          FResult += AFormat.mid(At + (Pm ? 3 : 0), 2);
          I = At + 5;
          Use12Hour = true;
        } else if (StartsWithText(AFormat, At, QLatin1StringView("a/p"))) {
          FResult += AFormat.mid(At + (Pm ? 2 : 0), 1);
          I = At + 3;
          Use12Hour = true;
        } else if (StartsWithText(AFormat, At, QLatin1StringView("ampm"))) {
          FResult += Pm ? FSettings.TimePMString : FSettings.TimeAMString;
          I = At + 4;
          Use12Hour = true;
        } else {
          // An a that starts no marker is copied as it stands.
          FResult += Starter;
        }
        break;
      }
      case '/':
        FResult += FSettings.DateSeparator;
        break;
      case ':':
        FResult += FSettings.TimeSeparator;
        break;
      case '\'':
      case '"': {
        // The quotes are dropped and the text between them is copied; an unclosed quote runs to
        // the end of the format.
        const qsizetype End = AFormat.indexOf(Starter, I);
        const qsizetype Stop = End < 0 ? AFormat.size() : End;
        FResult += AFormat.mid(I, Stop - I);
        I = End < 0 ? Stop : End + 1;
        break;
      }
      default:
        FResult += Starter;
        break;
      }
    }
  }

  // An am/pm marker before the next hour, outside quoted text.
  static bool TwelveHourAhead(QStringView AFormat, qsizetype AFrom) {
    // Scans forward from just after the hour. The first unquoted a decides the answer, whether or
    // not it starts a marker, and an unquoted h first means no marker for this hour.
    bool Quoted = false;
    for (qsizetype P = AFrom; P < AFormat.size(); ++P) {
      const QChar C = AFormat[P];
      if (C == QLatin1Char('\'') || C == QLatin1Char('"')) {
        Quoted = !Quoted;
      } else if (!Quoted && (C == QLatin1Char('a') || C == QLatin1Char('A'))) {
        return StartsWithText(AFormat, P, QLatin1StringView("am/pm")) ||
               StartsWithText(AFormat, P, QLatin1StringView("a/p")) ||
               StartsWithText(AFormat, P, QLatin1StringView("ampm"));
      } else if (!Quoted && (C == QLatin1Char('h') || C == QLatin1Char('H'))) {
        return false;
      }
    }
    return false;
  }

  QDate FDate;
  QTime FTime;
  // Held by reference, so the writer must not outlive the settings it was given; FormatDateTime
  // keeps it within one call.
  const TDateFormatSettings& FSettings;
  QString FResult;
};

// A Qt date or time format in the pattern letters of this unit.
QString FromQtFormat(const QString& AFormat) {
  // Qt's H becomes h and its m becomes n, AP or ap becomes the AM/PM or am/pm marker, t (time
  // zone) is dropped, and single-quoted text becomes double-quoted. "HH:mm" turns into "hh:nn".
  QString Result;
  qsizetype I = 0;
  while (I < AFormat.size()) {
    const QChar C = AFormat[I];
    qsizetype Run = 1;
    while (I + Run < AFormat.size() && AFormat[I + Run] == C)
      ++Run;
    switch (C.unicode()) {
    case '\'': {
      const qsizetype End = AFormat.indexOf(QLatin1Char('\''), I + 1);
      const qsizetype Stop = End < 0 ? AFormat.size() : End;
      Result += QLatin1Char('"') + AFormat.mid(I + 1, Stop - I - 1) + QLatin1Char('"');
      I = End < 0 ? Stop : End + 1;
      continue;
    }
    case 'H':
      Result += QString(Run, QLatin1Char('h'));
      break;
    case 'm':
      Result += QString(Run, QLatin1Char('n'));
      break;
    case 'A':
      Result += QStringLiteral("AM/PM");
      // After "AP" the run covers both letters; a lone A consumes only itself.
      Run = AFormat.mid(I, 2) == QLatin1StringView("AP") ? 2 : 1;
      break;
    case 'a':
      Result += QStringLiteral("am/pm");
      Run = AFormat.mid(I, 2) == QLatin1StringView("ap") ? 2 : 1;
      break;
    case 't': // time zone: not shown
      break;
    case 'd':
    case 'M':
    case 'y':
    case 'h':
    case 's':
    case 'z':
      Result += AFormat.mid(I, Run);
      break;
    default: // other letters are text here, not patterns
      // Other letters are quoted so the writer copies them instead of reading them as patterns; an
      // unquoted n, for example, would otherwise write minutes.
      Result += C.isLetter() ? QLatin1Char('"') + AFormat.mid(I, Run) + QLatin1Char('"') : AFormat.mid(I, Run);
      break;
    }
    I += Run;
  }
  return Result;
}

// The first character that is neither a letter nor a quote: '.' for "dd.MM.yyyy", ':' for "HH:mm".
QChar FirstSeparator(const QString& AFormat, QChar ADefault) {
  for (QChar C : AFormat)
    if (!C.isLetter() && C != QLatin1Char('\''))
      return C;
  return ADefault;
}

} // namespace

// ---- TDateFormatSettings ----

TDateFormatSettings TDateFormatSettings::FromLocale(const QLocale& ALocale) {
  TDateFormatSettings S;
  const QString QtShortDate = ALocale.dateFormat(QLocale::ShortFormat);
  const QString QtShortTime = ALocale.timeFormat(QLocale::ShortFormat);
  S.ShortDateFormat = FromQtFormat(QtShortDate);
  S.LongDateFormat = FromQtFormat(ALocale.dateFormat(QLocale::LongFormat));
  S.ShortTimeFormat = FromQtFormat(QtShortTime);
  S.LongTimeFormat = FromQtFormat(ALocale.timeFormat(QLocale::LongFormat));
  // The writer replaces every '/' and ':' with these separators, so each is taken from the
  // matching Qt short format.
  S.DateSeparator = FirstSeparator(QtShortDate, S.DateSeparator);
  S.TimeSeparator = FirstSeparator(QtShortTime, S.TimeSeparator);
  S.TimeAMString = ALocale.amText();
  S.TimePMString = ALocale.pmText();
  // Names are listed January and Monday first, matching the month-1 and dayOfWeek-1 indexes the
  // writer uses.
  for (int Month = 1; Month <= 12; ++Month) {
    S.ShortMonthNames.append(ALocale.standaloneMonthName(Month, QLocale::ShortFormat));
    S.LongMonthNames.append(ALocale.standaloneMonthName(Month, QLocale::LongFormat));
  }
  for (int Day = 1; Day <= 7; ++Day) {
    S.ShortDayNames.append(ALocale.standaloneDayName(Day, QLocale::ShortFormat));
    S.LongDayNames.append(ALocale.standaloneDayName(Day, QLocale::LongFormat));
  }
  return S;
}

// ---- TAppDateText ----

TDateFormatSettings TAppDateText::FormatSettings() {
  // The settings are built lazily under the lock, and a copy is returned, so callers hold no
  // reference into the shared value.
  QMutexLocker Lock(&SettingsMutex);
  if (!ProcessSettings)
    ProcessSettings = TDateFormatSettings::FromLocale(QLocale());
  return *ProcessSettings;
}

void TAppDateText::SetFormatSettings(const TDateFormatSettings& ASettings) {
  QMutexLocker Lock(&SettingsMutex);
  ProcessSettings = ASettings;
}

QString TAppDateText::FormatDateTime(const QString& AFormat, const QDateTime& AValue,
                                     const TDateFormatSettings& ASettings) {
  return TDateWriter(AValue, ASettings).Write(AFormat);
}

// Forms without settings read the process settings on each call.
QString TAppDateText::DateText(double AValue) { return DateText(AValue, FormatSettings()); }

QString TAppDateText::DateText(double AValue, const TDateFormatSettings& ASettings) {
  const std::optional<QDateTime> Value = FromSerial(AValue);
  return Value ? DateText(*Value, ASettings) : QString();
}

QString TAppDateText::DateText(const QDateTime& AValue) { return DateText(AValue, FormatSettings()); }

QString TAppDateText::DateText(const QDateTime& AValue, const TDateFormatSettings& ASettings) {
  // Any time on the epoch date still counts as no date.
  if (!AValue.isValid() || AValue.date() == SerialEpoch)
    return QString();
  return FormatDateTime(ASettings.ShortDateFormat, AValue, ASettings);
}

QString TAppDateText::DateText(const QDate& AValue) { return DateText(AValue, FormatSettings()); }

QString TAppDateText::DateText(const QDate& AValue, const TDateFormatSettings& ASettings) {
  // A date gets midnight added, so only the epoch date itself gives empty text.
  return AValue.isValid() ? DateText(QDateTime(AValue, QTime(0, 0)), ASettings) : QString();
}

QString TAppDateText::DateTimeText(double AValue) { return DateTimeText(AValue, FormatSettings()); }

QString TAppDateText::DateTimeText(double AValue, const TDateFormatSettings& ASettings) {
  const std::optional<QDateTime> Value = FromSerial(AValue);
  return Value ? DateTimeText(*Value, ASettings) : QString();
}

QString TAppDateText::DateTimeText(const QDateTime& AValue) { return DateTimeText(AValue, FormatSettings()); }

QString TAppDateText::DateTimeText(const QDateTime& AValue, const TDateFormatSettings& ASettings) {
  // Only exactly midnight on the epoch is empty; with the default settings, 0.5 writes "30.12.1899
  // 12:00".
  if (!AValue.isValid() || (AValue.date() == SerialEpoch && AValue.time().msecsSinceStartOfDay() == 0))
    return QString();
  return FormatDateTime(ASettings.ShortDateFormat + QLatin1Char(' ') + ASettings.ShortTimeFormat, AValue, ASettings);
}

QString TAppDateText::MonthText(int AYear, int AMonth) { return MonthText(AYear, AMonth, FormatSettings()); }

QString TAppDateText::MonthText(int AYear, int AMonth, const TDateFormatSettings& ASettings) {
  // Within these bounds, the first day of the month is always a valid QDate.
  if (AYear <= 0 || AMonth < 1 || AMonth > 12)
    return QString();
  return FormatDateTime(MonthFormat(ASettings), QDateTime(QDate(AYear, AMonth, 1), QTime(0, 0)), ASettings);
}

QString TAppDateText::MonthFormat(const TDateFormatSettings& ASettings) {
  struct TToken {
    QString Text;
    QChar Letter; // lower-case date letter of a date run; null for other text
  };
  const QString& Format = ASettings.ShortDateFormat;
  QList<TToken> Tokens;
  qsizetype I = 0;
  // Splits the format into runs of one date letter, ignoring case, and runs of other text:
  // "dd.MM.yyyy" becomes dd, ".", MM, ".", yyyy.
  while (I < Format.size()) {
    const bool Date = IsDateLetter(Format[I]);
    const QChar Letter = Format[I].toLower();
    qsizetype End = I + 1;
    while (End < Format.size() && (Date ? Format[End].toLower() == Letter : !IsDateLetter(Format[End])))
      ++End;
    Tokens.append({Format.mid(I, End - I), Date ? Letter : QChar()});
    I = End;
  }
  qsizetype Day = -1;
  // When the format has several day runs, the last one is the one removed.
  for (qsizetype K = 0; K < Tokens.size(); ++K)
    if (Tokens[K].Letter == QLatin1Char('d'))
      Day = K;
  if (Day >= 0) {
    // The text after the day is removed if there is any, otherwise the text before it:
    // "dd.MM.yyyy" gives "MM.yyyy" and "yyyy-MM-dd" gives "yyyy-MM".
    if (Day + 1 < Tokens.size() && Tokens[Day + 1].Letter.isNull()) {
      Tokens.removeAt(Day + 1);
    } else if (Day > 0 && Tokens[Day - 1].Letter.isNull()) {
      Tokens.removeAt(Day - 1);
      --Day;
    }
    Tokens.removeAt(Day);
  }
  QString Result;
  for (const TToken& Token : Tokens)
    Result += Token.Text;
  const QString Upper = Result.toUpper();
  // Falls back when the remainder lacks a month or year letter, for example a short date with no
  // year.
  if (Upper.contains(QLatin1Char('M')) && Upper.contains(QLatin1Char('Y')))
    return Result;
  return QStringLiteral("mm/yyyy");
}
