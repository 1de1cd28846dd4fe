#pragma once
// Polish text rules of the database: accent removal, linguistic comparison under the Polish locale, and
// the collations and functions they give SQLite connections.
#include <QString>
#include <QStringView>
#include <QCollator>

// Each of "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ" replaced by the letter at the same place of "acelnoszzACELNOSZZ".
QString RemovePolishAccents(QStringView AText);

// One Polish collator with its flags. Compare is not thread-safe: one instance per connection or thread.
class TPolishCollator {
public:
  TPolishCollator(bool AIgnoreCase, bool AIgnoreAccents);
  // -1, 0 or 1. With accents ignored both texts first lose their Polish accents and non-spacing marks.
  int Compare(QStringView A, QStringView B) const;

private:
  QCollator FCollator;
  bool FIgnoreAccents;
};
