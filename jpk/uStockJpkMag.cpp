/*
 * Maps the JPK_MAG version, section and method enumerations to codes, texts and schema files
 * through small constant tables. It also sums document and count lines, turns a stocktaking into a
 * count, and keeps the issue lists. The structure version depends only on JpkMagSwitchDate, and
 * the schema list is found by walking a fixed import table. No function here touches a database or
 * changes shared state.
 */
#include "jpk/uStockJpkMag.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"

#include <iterator>

namespace {

// The source literals hold Polish letters in UTF-8, so they must be read with fromUtf8 and not as
// Latin-1.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

struct TSectionInfo {
  const char* Code;
  const char* Text;
  bool Receipt;
};

// The table is indexed by the TStockJpkMagSection ordinal, so its rows must keep the enum's order.
// The Receipt flag is the only source for JpkMagIsReceiptSection.
constexpr TSectionInfo Sections[] = {
    {"PZ", "PZ - przyjęcie z zewnątrz", true},
    {"PW", "PW - przyjęcie wewnętrzne", true},
    {"WZ", "WZ - wydanie na zewnątrz", false},
    {"RW", "RW - rozchód wewnętrzny", false},
    {"MM", "MM - przesunięcie międzymagazynowe", false},
    {"MMWE", "MMWE - przesunięcie, wejście do magazynu", true},
    {"MMWY", "MMWY - przesunięcie, wyjście z magazynu", false},
};

const TSectionInfo* SectionInfo(TStockJpkMagSection ASection) {
  const auto Index = static_cast<size_t>(ASection);
  // A value cast from outside the enumeration gives nullptr, which the callers turn into an empty
  // text or false.
  return Index < std::size(Sections) ? &Sections[Index] : nullptr;
}

// The table is indexed by the method ordinal, and its size sets the range JpkMagMethodOf accepts.
constexpr const char* MethodTexts[] = {"1 - ilościowo-wartościowa", "2 - ilościowa", "3 - wartościowa",
                                       "4 - odpisywanie w koszty w dniu zakupu"};

// Each file and the files it imports, in the order its text names them.
struct TSchemaImports {
  const char* File;
  QStringList Imports;
};

const QList<TSchemaImports>& SchemaImports() {
  // The table is keyed by exact file name. JpkMagSchemaFiles walks it from a main schema.
  static const QList<TSchemaImports> Imports = {
      {"Schemat_JPK_MAG(1)_v1-0.xsd", {QStringLiteral("StrukturyDanych_v4-0E.xsd"), QStringLiteral("KodyCechKrajow_v3-0E.xsd")}},
      {"StrukturyDanych_v4-0E.xsd", {QStringLiteral("ElementarneTypyDanych_v4-0E.xsd")}},
      {"ElementarneTypyDanych_v4-0E.xsd",
       {QStringLiteral("KodyUrzedowSkarbowych_v4-0E.xsd"), QStringLiteral("KodyKrajow_v4-1E.xsd")}},
      {"Schemat_JPK_MAG(2)_v1-0.xsd",
       {QStringLiteral("StrukturyDanych_v10-0E.xsd"), QStringLiteral("KodyUrzedowSkarbowych_v8-0E.xsd"),
        QStringLiteral("KodyWalut_v1-0E.xsd")}},
      {"StrukturyDanych_v10-0E.xsd", {QStringLiteral("ElementarneTypyDanych_v10-0E.xsd")}},
      {"ElementarneTypyDanych_v10-0E.xsd", {QStringLiteral("KodyKrajow_v10-0E.xsd")}},
  };
  return Imports;
}

QStringList ImportsOf(const QString& AFile) {
  for (const TSchemaImports& Entry : SchemaImports())
    if (AFile == QLatin1String(Entry.File)) return Entry.Imports;
  return {};
}

void AddIssue(TStockJpkMagIssues& AIssues, bool AIsError, const QString& AText) {
  AIssues.append(TStockJpkMagIssue{AIsError, AText});
}

} // namespace

// ---- Records ----

bool TStockJpkMagSubject::IsPolish() const {
  const QString Code = CountryCode.trimmed();
  // An empty code and "PL" in any case both count as Poland.
  return Code.isEmpty() || Code.compare(QLatin1String("PL"), Qt::CaseInsensitive) == 0;
}

bool TStockJpkMagDocument::IsReceipt() const { return JpkMagIsReceiptSection(Section); }

Currency TStockJpkMagDocument::Value() const {
  Currency Sum;
  for (const TStockJpkMagLine& Line : Lines) Sum += Line.Value;
  return Sum;
}

Currency TStockJpkMagDocument::Quantity() const {
  Currency Sum;
  for (const TStockJpkMagLine& Line : Lines) Sum += Line.Quantity;
  return Sum;
}

Currency TStockJpkMagCountLine::Value() const { return MultiplyAmounts(Quantity, Price, 2); }

bool TStockJpkMagCount::HasTimes() const {
  return CountStart.isValid() && CountEnd.isValid() && CountStart <= CountEnd;
}

Currency TStockJpkMagCount::Value() const {
  Currency Sum;
  for (const TStockJpkMagCountLine& Line : Lines) Sum += Line.Value();
  return Sum;
}

// Example: stocktaking 5 gets key 5, and host count 5 gets key -5.
int32_t TStockJpkMagCount::Key() const { return Source == jcsProgram ? -Id : Id; }

QString TStockJpkMagCount::Caption() const {
  return Format(QStringLiteral("%s z dnia %s"), Number, TAppDateText::DateText(Date));
}

QString TStockJpkMagCount::StateText() const {
  switch (State) {
  case jcstInFile: return QStringLiteral("tak");
  case jcstNoTimes: return QStringLiteral("tak - brak godzin spisu (plik nie powstanie)");
  case jcstOpen: return QStringLiteral("nie - otwarta");
  case jcstDuplicate: return QStringLiteral("nie - jest ") + DuplicateOf;
  case jcstNoLines: return Text("nie - bez towarów magazynu");
  }
  // A state outside the enumeration gives an empty text.
  return QString();
}

TStockJpkMagCount TStockJpkMagCount::FromInventory(const TStockInventory& AInventory) {
  // SkippedLines, State and DuplicateOf keep their defaults; setting them is left to the caller.
  TStockJpkMagCount Count;
  Count.Source = jcsInventory;
  Count.Id = AInventory.Id;
  Count.Number = AInventory.Number();
  Count.Date = AInventory.Date;
  Count.CountStart = AInventory.CountStart;
  Count.CountEnd = AInventory.CountEnd;
  Count.Closed = AInventory.Closed;
  Count.Description = AInventory.Description;
  Count.Version = AInventory.Version;
  Count.Lines.reserve(AInventory.Lines.size());
  for (const TStockInventoryLine& Line : AInventory.Lines)
    Count.Lines.append(TStockJpkMagCountLine{Line.ProductId, Line.Code, Line.Name, Line.UnitName, Line.Counted, Line.Price});
  return Count;
}

// ---- Structure versions ----

int JpkMagVersionNumber(TStockJpkMagVersion AVersion) { return static_cast<int>(AVersion) + 1; }

QString JpkMagVersionText(TStockJpkMagVersion AVersion) {
  return Format(QStringLiteral("JPK_MAG (%d)"), JpkMagVersionNumber(AVersion));
}

QString JpkMagSchemaVersion(TStockJpkMagVersion) { return QStringLiteral("1-0"); }

QString JpkMagSchemaFileName(TStockJpkMagVersion AVersion) {
  return Format(QStringLiteral("Schemat_JPK_MAG(%d)_v1-0.xsd"), JpkMagVersionNumber(AVersion));
}

QString JpkMagNamespace(TStockJpkMagVersion AVersion) {
  // Any value other than jmv2 gets the structure (1) answer here and in the functions below.
  return AVersion == jmv2 ? QStringLiteral("http://jpk.mf.gov.pl/wzor/2025/11/24/11242/")
                          : QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/03/09/03093/");
}

QString JpkMagTypesNamespace(TStockJpkMagVersion AVersion) {
  return AVersion == jmv2 ? QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/")
                          : QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/");
}

QDate JpkMagLastPeriodDay(TStockJpkMagVersion AVersion) {
  return AVersion == jmv2 ? QDate(2050, 12, 31) : QDate(2030, 12, 31);
}

QString JpkMagVersionCaption(TStockJpkMagVersion AVersion) {
  // Structure (1) ends the day before the switch day, so the two captions meet with no gap.
  if (AVersion == jmv2)
    return Format(QStringLiteral("%s - od %s"), JpkMagVersionText(AVersion), TAppDateText::DateText(JpkMagSwitchDate()));
  return Format(QStringLiteral("%s - do %s"), JpkMagVersionText(AVersion),
                TAppDateText::DateText(JpkMagSwitchDate().addDays(-1)));
}

TStockJpkMagSections JpkMagSections(TStockJpkMagVersion AVersion) {
  // Structure (2) adds PW and splits MM into MMWE and MMWY.
  if (AVersion == jmv2) return {jmsPZ, jmsPW, jmsWZ, jmsRW, jmsMMWE, jmsMMWY};
  return {jmsPZ, jmsWZ, jmsRW, jmsMM};
}

bool JpkMagHasInventorySection(TStockJpkMagVersion AVersion) { return AVersion == jmv2; }

QStringList JpkMagSchemaFiles(TStockJpkMagVersion AVersion) {
  QStringList Files{JpkMagSchemaFileName(AVersion)};
  // The loop reads Files.size() on every pass, so appended files are visited too, and contains()
  // prevents repeats. For jmv1 the result is the main schema, StrukturyDanych_v4-0E,
  // KodyCechKrajow_v3-0E, ElementarneTypyDanych_v4-0E, KodyUrzedowSkarbowych_v4-0E and
  // KodyKrajow_v4-1E.
  for (qsizetype i = 0; i < Files.size(); ++i)
    for (const QString& Import : ImportsOf(Files[i]))
      if (!Files.contains(Import)) Files.append(Import);
  return Files;
}

QDate JpkMagSwitchDate() { return QDate(2027, 1, 1); }

TStockJpkMagVersion JpkMagVersionForDate(const QDateTime& AValue) {
  // The time of day is dropped, and an invalid value becomes an invalid date, which gives jmv1.
  return JpkMagVersionForDate(AValue.isValid() ? AValue.date() : QDate());
}

TStockJpkMagVersion JpkMagVersionForDate(const QDate& ADay) {
  return ADay.isValid() && ADay >= JpkMagSwitchDate() ? jmv2 : jmv1;
}

QStringList JpkMagVersionCodes() { return {JpkMagVersionText(jmv1), JpkMagVersionText(jmv2)}; }

// ---- Sections, methods ----

QString JpkMagSectionCode(TStockJpkMagSection ASection) {
  const TSectionInfo* Info = SectionInfo(ASection);
  // The section codes are ASCII, so reading them as Latin-1 is exact.
  return Info ? QString::fromLatin1(Info->Code) : QString();
}

QString JpkMagSectionText(TStockJpkMagSection ASection) {
  const TSectionInfo* Info = SectionInfo(ASection);
  return Info ? Text(Info->Text) : QString();
}

bool JpkMagIsReceiptSection(TStockJpkMagSection ASection) {
  const TSectionInfo* Info = SectionInfo(ASection);
  return Info && Info->Receipt;
}

int JpkMagMethodNumber(TStockJpkMagMethod AMethod) { return static_cast<int>(AMethod) + 1; }

QString JpkMagMethodText(TStockJpkMagMethod AMethod) {
  const auto Index = static_cast<size_t>(AMethod);
  return Index < std::size(MethodTexts) ? Text(MethodTexts[Index]) : QString();
}

TStockJpkMagMethod JpkMagMethodOf(int ANumber) {
  // The accepted range is 1..4, the size of MethodTexts.
  if (ANumber < 1 || ANumber > static_cast<int>(std::size(MethodTexts)))
    throw EStockJpkMagError(Format(QStringLiteral("Nieznana metoda ewidencji magazynu: %d."), ANumber));
  // The method number is the ordinal plus 1, so subtracting 1 gives the ordinal back.
  return static_cast<TStockJpkMagMethod>(ANumber - 1);
}

// ---- Issues ----

void AddJpkMagError(TStockJpkMagIssues& AIssues, const QString& AText) { AddIssue(AIssues, true, AText); }

void AddJpkMagWarning(TStockJpkMagIssues& AIssues, const QString& AText) { AddIssue(AIssues, false, AText); }

int JpkMagErrorCount(const TStockJpkMagIssues& AIssues) {
  int Count = 0;
  for (const TStockJpkMagIssue& Issue : AIssues)
    if (Issue.IsError) ++Count;
  return Count;
}

bool JpkMagHasErrors(const TStockJpkMagIssues& AIssues) { return JpkMagErrorCount(AIssues) > 0; }

QStringList JpkMagIssueKinds(const TStockJpkMagIssues& AIssues) {
  QStringList Kinds;
  Kinds.reserve(AIssues.size());
  // The result has one entry per issue, in the same order as JpkMagIssueTexts, so the two lists
  // line up as columns.
  for (const TStockJpkMagIssue& Issue : AIssues) Kinds.append(Issue.IsError ? Text("Błąd") : QStringLiteral("Uwaga"));
  return Kinds;
}

QStringList JpkMagIssueTexts(const TStockJpkMagIssues& AIssues) {
  QStringList Texts;
  Texts.reserve(AIssues.size());
  for (const TStockJpkMagIssue& Issue : AIssues) Texts.append(Issue.Text);
  return Texts;
}
