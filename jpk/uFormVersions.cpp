/*
 * Decides, for one structure and one day, which form version applies and whether the program
 * writes it. The register is built lazily from the catalogue's main schemas, under a mutex, and
 * then kept for the run. FormSchemas filters it by structure. CheckForms picks the applying entry
 * through ApplicableIndex and grades it with SupportStatus; when no entry applies, it looks for
 * the entry that expired last. TFormVersionCheck carries the result and builds its Polish message
 * from the period kind.
 */
#include "jpk/uFormVersions.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Held for the whole build in CachedMainSchemas, so callers that arrive at the same time trigger
// only one build.
QMutex GRegisterLock;
std::optional<TXmlSchemaFiles> GRegister;
// Read without the lock. GRegister is local to this file and is set only once, so the count never
// goes past 1.
std::atomic<int> GBuildCount{0};

// A null date counts as day 0.
qint64 DayOf(const QDate& ADate) { return ADate.isValid() ? ADate.toJulianDay() : 0; }

} // namespace

QString TFormVersions::PeriodText(TFormPeriodKind AKind, const QDate& ADate) {
  switch (AKind) {
  case fpkMonth: return QStringLiteral("okresu ") + TAppDateText::MonthText(ADate.year(), ADate.month());
  case fpkYear: return QStringLiteral("roku ") + QString::number(ADate.year());
  // The day kind falls through to the plain date text, with no prefix.
  case fpkDay: break;
  }
  return TAppDateText::DateText(ADate);
}

QString TFormVersionCheck::ForText() const {
  // Only ForText adds "dnia ". PeriodText is also used for ValidFrom and FirstValidFrom inside
  // sentences, where that prefix would not fit.
  if (PeriodKind == fpkDay) return QStringLiteral("dnia ") + TAppDateText::DateText(Date);
  return TFormVersions::PeriodText(PeriodKind, Date);
}

QString TFormVersionCheck::Message() const {
  switch (Status) {
  case fvsCurrent: return QString();
  case fvsNewerForm:
    return Format(QString::fromUtf8("Dla %s obowiązuje nowy wzór %s%s, którego ta wersja programu nie obsługuje - "
                                    "zaktualizuj program."),
                  ForText(), Code,
                  ValidFrom.isValid()
                      ? QStringLiteral(" (od ") + TFormVersions::PeriodText(PeriodKind, ValidFrom) + QStringLiteral(")")
                      : QString());
  case fvsExpired:
    return Format(QString::fromUtf8("Wzór %s obowiązuje do %s. Dla %s obowiązuje nowy wzór, którego ta wersja "
                                    "programu nie obsługuje - zaktualizuj program."),
                  ExpiredCode, TAppDateText::DateText(ExpiredTo), ForText());
  case fvsNoForm: break;
  }
  // A fvsNoForm check with a Code means a form applies, but the program supports only forms that
  // start later.
  if (!Code.isEmpty())
    return Format(QString::fromUtf8("Dla %s obowiązuje wzór %s, którego program nie obsługuje."), ForText(), Code);
  // When nothing applies, the first start of the known forms is mentioned only if CheckForms kept
  // it, that is, when no form has an open start.
  if (FirstValidFrom.isValid())
    return Format(QString::fromUtf8("Program nie ma wzoru %s dla %s (wzory od %s)."), Structure, ForText(),
                  TFormVersions::PeriodText(PeriodKind, FirstValidFrom));
  return Format(QString::fromUtf8("Program nie ma wzoru %s dla %s."), Structure, ForText());
}

TXmlSchemaFiles TFormVersions::LatestPerFile(const TXmlSchemaFiles& AList) {
  TXmlSchemaFiles main;
  for (const TXmlSchemaFile& file : AList)
    if (file.IsMain()) main.append(file);
  // The stable sort keeps catalogue order among equal Ids, so of two entries with the same Id and
  // file name the one listed later survives.
  std::stable_sort(main.begin(), main.end(),
                   [](const TXmlSchemaFile& A, const TXmlSchemaFile& B) { return A.Id < B.Id; });
  TXmlSchemaFiles out;
  for (qsizetype i = 0; i < main.size(); ++i) {
    bool later = false;
    for (qsizetype j = i + 1; j < main.size() && !later; ++j)
      later = main[j].FileName.compare(main[i].FileName, Qt::CaseInsensitive) == 0;
    if (!later) out.append(main[i]);
  }
  return out;
}

TXmlSchemaFiles TFormVersions::CachedMainSchemas() {
  QMutexLocker lock(&GRegisterLock);
  if (!GRegister) {
    GRegister = LatestPerFile(TXmlSchemaCatalog::MainSchemas());
    ++GBuildCount;
  }
  // A copy is returned, so callers cannot alter the cached register.
  return *GRegister;
}

int TFormVersions::BuildCount() { return GBuildCount.load(); }

TXmlSchemaFiles TFormVersions::FormSchemas(const QString& AStructure) {
  const QString structure = AStructure.trimmed();
  TXmlSchemaFiles out;
  for (const TXmlSchemaFile& file : CachedMainSchemas())
    if (file.Structure.compare(structure, Qt::CaseInsensitive) == 0) out.append(file);
  return out;
}

qsizetype TFormVersions::ApplicableIndex(const TXmlSchemaFiles& AList, const QDate& ADate) {
  qsizetype best = -1;
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (AList[i].AppliesTo(ADate) && (best < 0 || DayOf(AList[i].ValidFrom) >= DayOf(AList[best].ValidFrom)))
      best = i;
  return best;
}

bool TFormVersions::IsSupportedForm(const TXmlSchemaFile& ASchema, const QStringList& ASupported) {
  for (const QString& entry : ASupported) {
    const QString name = entry.trimmed();
    if (name.isEmpty()) continue;
    // Blank entries are skipped. An entry matches either the form code or the schema file name,
    // ignoring case.
    if (name.compare(ASchema.Code, Qt::CaseInsensitive) == 0 || name.compare(ASchema.FileName, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

TFormVersionStatus TFormVersions::SupportStatus(const TXmlSchemaFiles& AList, qsizetype AIndex,
                                                const QStringList& ASupported) {
  if (IsSupportedForm(AList[AIndex], ASupported)) return fvsCurrent;
  std::optional<qint64> latest;
  for (const TXmlSchemaFile& file : AList)
    if (IsSupportedForm(file, ASupported)) latest = std::max(latest.value_or(DayOf(file.ValidFrom)), DayOf(file.ValidFrom));
  // Example: the applying form starts on day 100. If the newest supported form starts on day 50,
  // the program lags behind (fvsNewerForm). If it starts on day 200, the program has only later
  // forms (fvsNoForm). No supported form at all also gives fvsNewerForm.
  if (!latest || *latest <= DayOf(AList[AIndex].ValidFrom)) return fvsNewerForm;
  return fvsNoForm;
}

TFormVersionCheck TFormVersions::Check(const QString& AStructure, const QDate& ADate, const QStringList& ASupported,
                                       TFormPeriodKind APeriodKind) {
  return CheckForms(FormSchemas(AStructure), AStructure, ADate, ASupported, APeriodKind);
}

TFormVersionCheck TFormVersions::CheckForms(const TXmlSchemaFiles& AForms, const QString& AStructure,
                                            const QDate& ADate, const QStringList& ASupported,
                                            TFormPeriodKind APeriodKind) {
  // With no non-blank entry, every form would grade as unsupported, so the call is refused before
  // any work.
  if (std::none_of(ASupported.begin(), ASupported.end(), [](const QString& S) { return !S.trimmed().isEmpty(); }))
    throw EArgumentException(Format(
        QString::fromUtf8("Sprawdzenie wzoru %s wymaga listy wzorów obsługiwanych przez program."), AStructure));
  TFormVersionCheck check;
  check.Structure = AStructure.trimmed();
  check.Date = ADate;
  check.PeriodKind = APeriodKind;
  const TXmlSchemaFiles& forms = AForms;
  bool openStart = false;
  for (const TXmlSchemaFile& form : forms) {
    if (!form.ValidFrom.isValid()) openStart = true;
    else if (!check.FirstValidFrom.isValid() || form.ValidFrom < check.FirstValidFrom) check.FirstValidFrom = form.ValidFrom;
  }
  // An entry with no start covers every earlier day, so an earliest start would be misleading; it
  // is cleared and the message leaves out "wzory od".
  if (openStart) check.FirstValidFrom = QDate();
  const qsizetype index = ApplicableIndex(forms, check.Date);
  if (index >= 0) {
    const TXmlSchemaFile& form = forms[index];
    check.Code = form.Code;
    check.FileName = form.FileName;
    check.ValidFrom = form.ValidFrom;
    check.ValidTo = form.ValidTo;
    check.Status = SupportStatus(forms, index, ASupported);
    return check;
  }
  qsizetype expired = -1;
  // The entry chosen must have ended strictly before the date; among equal end days the later
  // index wins.
  for (qsizetype i = 0; i < forms.size(); ++i)
    if (forms[i].ValidTo.isValid() && forms[i].ValidTo < check.Date &&
        (expired < 0 || forms[i].ValidTo >= forms[expired].ValidTo))
      expired = i;
  if (expired >= 0) {
    check.Status = fvsExpired;
    check.ExpiredCode = forms[expired].Code;
    check.ExpiredTo = forms[expired].ValidTo;
  } else {
    check.Status = fvsNoForm;
  }
  return check;
}
