/*
 * Parses INI text into sections of key and value entries, looks sections and keys up without
 * regard to case, and wipes parsed text that held a secret. Parsing runs over views of the text
 * and copies only the names and values it keeps. Both lookups return the first match, so later
 * duplicates are never seen. The pointer from FindIniSection points into the caller's list.
 */
#include "db/uIniText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

void WipeText(QString& AText) {
  // The characters are zero-filled before clear() so that clearing is not the only thing done to
  // the text.
  std::fill(AText.begin(), AText.end(), QChar());
  AText.clear();
}

} // namespace

QList<TIniSection> ParseIniText(const QString& AText) {
  // Static, so the pattern is compiled once; CR LF is matched as a single break.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  QList<TIniSection> sections;
  // Views into the text: the only copies made are the names and values kept.
  for (const QStringView raw : QStringView(AText).split(lineBreak)) {
    const QStringView line = raw.trimmed();
    // Comment markers count only at the start of a line; "a=1 ;x" keeps "1 ;x" as its value.
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      // "[ Main ]" gives the name "Main"; "[]" opens a section with an empty name.
      sections.append({line.mid(1, line.size() - 2).trimmed().toString(), {}});
      continue;
    }
    // The first "=" splits the line, so "k=a=b" gives the key "k" and the value "a=b"; "=x" gives
    // an empty key.
    const auto eq = line.indexOf(u'=');
    if (eq < 0 || sections.isEmpty()) continue;
    sections.last().Entries.append({line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString()});
  }
  return sections;
}

const TIniSection* FindIniSection(const QList<TIniSection>& ASections, const QString& AName) {
  for (const TIniSection& section : ASections) {
    // The returned pointer stays valid only while ASections is neither changed nor destroyed.
    if (section.Name.compare(AName, Qt::CaseInsensitive) == 0) return &section;
  }
  return nullptr;
}

bool FindIniValue(const TIniSection& ASection, const QString& AKey, QString& AValue) {
  for (const TIniEntry& entry : ASection.Entries) {
    if (entry.Key.compare(AKey, Qt::CaseInsensitive) == 0) {
      // AValue is left untouched when nothing matches.
      AValue = entry.Value;
      return true;
    }
  }
  return false;
}

void WipeIniSections(QList<TIniSection>& ASections) {
  for (TIniSection& section : ASections) {
    WipeText(section.Name);
    for (TIniEntry& entry : section.Entries) {
      WipeText(entry.Key);
      WipeText(entry.Value);
    }
  }
  ASections.clear();
}
