/*
 * Rewrites SQL with named parameters into positional form in one left-to-right pass: string
 * literals, quoted identifiers, line comments and block comments are copied untouched, and each
 * :name outside them becomes ? while the index of its name is recorded. For example ":a, :b, :A"
 * gives Text "?, ?, ?", Names [a, b] and Positions [0, 1, 0].
 */
#include "platform/uDbSqlParams.h"

namespace {

// Unicode letters and digits count, so ":1" and ":ł" both name parameters.
bool IsNameChar(QChar AChar) {
  return AChar.isLetterOrNumber() || AChar == QLatin1Char('_');
}

// Index just past a quoted run that starts at AStart with AOpen and ends with AClose; a doubled closing
// character inside stays part of the run. An unclosed run goes to the end.
qsizetype SkipQuoted(const QString& AText, qsizetype AStart, QChar AClose) {
  qsizetype i = AStart + 1;
  const qsizetype n = AText.size();
  while (i < n) {
    if (AText[i] == AClose) {
      // A doubled closer is an escape: in 'it''s' the run goes on past the two quotes.
      if (i + 1 < n && AText[i + 1] == AClose) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return n;
}

} // namespace

TDbParsedSql ParseDbSql(const QString& ASQL) {
  TDbParsedSql result;
  result.Text.reserve(ASQL.size());
  const qsizetype n = ASQL.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = ASQL[i];
    qsizetype end = i;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
      end = SkipQuoted(ASQL, i, c);
    } else if (c == QLatin1Char('[')) {
      end = SkipQuoted(ASQL, i, QLatin1Char(']'));
    } else if (c == QLatin1Char('-') && i + 1 < n && ASQL[i + 1] == QLatin1Char('-')) {
      // The run stops before the newline, which the next pass copies.
      end = ASQL.indexOf(QLatin1Char('\n'), i);
      end = end < 0 ? n : end;
    } else if (c == QLatin1Char('/') && i + 1 < n && ASQL[i + 1] == QLatin1Char('*')) {
      end = ASQL.indexOf(QLatin1String("*/"), i + 2);
      end = end < 0 ? n : end + 2;
    } else if (c == QLatin1Char(':')) {
      // Both colons are copied together so the second is never read as a parameter start: x::int
      // stays as written.
      if (i + 1 < n && ASQL[i + 1] == QLatin1Char(':')) {
        end = i + 2; // "::" is not a parameter
      } else if (i + 1 < n && IsNameChar(ASQL[i + 1])) {
        qsizetype j = i + 1;
        while (j < n && IsNameChar(ASQL[j]))
          ++j;
        const QString name = ASQL.mid(i + 1, j - i - 1);
        qsizetype index = -1;
        for (qsizetype k = 0; k < result.Names.size(); ++k) {
          // Names match case-insensitively, and the first spelling seen is the one kept.
          if (result.Names[k].compare(name, Qt::CaseInsensitive) == 0) {
            index = k;
            break;
          }
        }
        if (index < 0) {
          index = result.Names.size();
          result.Names.append(name);
        }
        result.Positions.push_back(static_cast<int>(index));
        result.Text += QLatin1Char('?');
        i = j;
        continue;
      } else {
        end = i + 1;
      }
    } else {
      end = i + 1;
    }
    result.Text += QStringView(ASQL).mid(i, end - i);
    i = end;
  }
  return result;
}
