#pragma once
// A small reader of INI text: sections in file order, each with its keys in order. Lines may end by
// CR LF, LF or CR; blanks around lines, section names, keys and values are dropped; empty lines,
// comment lines (";" or "#"), lines outside any section and lines without "=" are skipped.
#include <QList>
#include <QString>

struct TIniEntry {
  QString Key;
  QString Value;
};

struct TIniSection {
  QString Name;
  QList<TIniEntry> Entries;
};

QList<TIniSection> ParseIniText(const QString& AText);

// The first section of that name (compared without regard to case), or nullptr.
const TIniSection* FindIniSection(const QList<TIniSection>& ASections, const QString& AName);

// The value of the first key of that name (without regard to case); false when absent.
bool FindIniValue(const TIniSection& ASection, const QString& AKey, QString& AValue);

// Overwrites every name and value with zeros (for text that held a secret).
void WipeIniSections(QList<TIniSection>& ASections);
