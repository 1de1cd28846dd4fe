/*
 * Strips Polish accents with a fixed letter-for-letter table and compares texts with a
 * Polish-locale collator, which, when accents are ignored, compares accent-free forms of both
 * texts.
 */
#include "db/uPolishText.h"

#include <QLocale>

namespace {

const char16_t cAccented[] = u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
const char16_t cPlain[] = u"acelnoszzACELNOSZZ";

// Polish letters without accents, then every non-spacing mark of the decomposed text left out.
QString WithoutMarks(QStringView AText) {
  // Form D splits other accented letters into a base letter and a non-spacing mark, e.g. é into e
  // plus a mark; ł has no decomposition, hence the table first.
  const QString decomposed = RemovePolishAccents(AText).normalized(QString::NormalizationForm_D);
  QString result;
  result.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing)
      result += c;
  return result;
}

} // namespace

QString RemovePolishAccents(QStringView AText) {
  QString result = AText.toString();
  for (QChar& c : result) {
    // Every letter in the table lies above 0x7F, so ASCII characters skip the search.
    if (c.unicode() < 0x80)
      continue;
    for (int i = 0; cAccented[i]; ++i) {
      if (c.unicode() == cAccented[i]) {
        c = QChar(cPlain[i]);
        break;
      }
    }
  }
  return result;
}

TPolishCollator::TPolishCollator(bool AIgnoreCase, bool AIgnoreAccents)
    : FCollator(QLocale(QLocale::Polish, QLocale::Poland)), FIgnoreAccents(AIgnoreAccents) {
  FCollator.setCaseSensitivity(AIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

int TPolishCollator::Compare(QStringView A, QStringView B) const {
  const int result = FIgnoreAccents ? FCollator.compare(WithoutMarks(A), WithoutMarks(B)) : FCollator.compare(A, B);
  // QCollator::compare may return any negative or positive number; it is folded to -1, 0 or 1.
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}
