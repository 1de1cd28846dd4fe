/*
 * Implements the integer-parameter statements, the optimistic-version conflict messages and the
 * audit column texts that the stock repositories share. Conflict messages come from one table
 * indexed by record kind. Each row pairs a pre-check text that names the last editor with a text
 * for an update that changed no row. CheckStoredVersion and RequireRowUpdated raise these as
 * EProductConflictError. The audit helpers emit the parameters ":uzytkownik" and ":czas", which
 * the calling statement must bind.
 */
#include "stock/uStockQueries.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductError.h"

#include <limits>

namespace {

struct TConflictTexts {
  const char* Stale; // empty: no pre-check
  const char* Lost;
};

// Rows follow the order of TStockRecordKind, from srkItem to srkPriceList. Each text takes the
// caption; the pre-check text also takes the last editor's name.
const TConflictTexts ConflictTexts[] = {
    {"Pozycję %s zmienił w międzyczasie inny użytkownik (%s) - zamknij okno i otwórz ją ponownie.",
     "Pozycję %s zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz ją ponownie."},
    {"", "Magazyn %s zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz je ponownie."},
    {"Dokument %s zmienił w międzyczasie inny użytkownik (%s) - zamknij okno i otwórz go ponownie.",
     "Dokument %s zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz go ponownie."},
    {"Zamówienie %s zmienił w międzyczasie inny użytkownik (%s) - zamknij okno i otwórz je ponownie.",
     "Zamówienie %s zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz je ponownie."},
    {"Inwentaryzację %s zmienił w międzyczasie inny użytkownik (%s) - zamknij okno i otwórz ją ponownie.",
     "Inwentaryzację %s zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz ją ponownie."},
    {"Cennik %s zmienił w międzyczasie inny użytkownik (%s) - zamknij okno i otwórz je ponownie.",
     "Cennik %s zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz je ponownie."},
};

const TConflictTexts& TextsOf(TStockRecordKind AKind) {
  const int Index = static_cast<int>(AKind);
  // A value outside the enumeration falls back to the item texts instead of indexing past the
  // table.
  return ConflictTexts[Index >= 0 && Index <= srkPriceList ? Index : 0];
}

void SetParams(TDbQuery& AQuery, TSqlIntegerParams AParams) {
  // Every value goes through SetParam, so 0 is bound as 0, not as NULL.
  for (const auto& [Name, Value] : AParams) AQuery.SetParam(QString::fromLatin1(Name), Value);
}

} // namespace

int64_t SqlQueryInteger(TDbConnection& AConnection, const QString& ASql, TSqlIntegerParams AParams) {
  TDbQuery Query(AConnection, ASql);
  SetParams(Query, AParams);
  Query.Open();
  return Query.Eof() ? 0 : Query.FieldInteger(0);
}

int64_t SqlExecute(TDbConnection& AConnection, const QString& ASql, TSqlIntegerParams AParams) {
  TDbQuery Query(AConnection, ASql);
  SetParams(Query, AParams);
  return Query.ExecSQL();
}

QString StaleVersionText(TStockRecordKind AKind, const QString& ACaption, const QString& AModifiedBy) {
  const TConflictTexts& Texts = TextsOf(AKind);
  // The warehouse row has an empty pre-check text, so a warehouse gets the lost-update text here.
  if (*Texts.Stale == '\0') return LostUpdateText(AKind, ACaption);
  return Format(QString::fromUtf8(Texts.Stale), ACaption, AModifiedBy);
}

QString LostUpdateText(TStockRecordKind AKind, const QString& ACaption) {
  return Format(QString::fromUtf8(TextsOf(AKind).Lost), ACaption);
}

void CheckStoredVersion(TStockRecordKind AKind, const QString& ACaption, int32_t AStoredVersion, int32_t ARecordVersion,
                        const QString& AStoredModifiedBy) {
  if (AStoredVersion != ARecordVersion) throw EProductConflictError(StaleVersionText(AKind, ACaption, AStoredModifiedBy));
}

void RequireRowUpdated(TStockRecordKind AKind, const QString& ACaption, int64_t ARowsChanged) {
  // Zero rows changed means the key and version in the UPDATE's condition no longer matched any
  // row.
  if (ARowsChanged == 0) throw EProductConflictError(LostUpdateText(AKind, ACaption));
}

Currency StoredSumField(const TDbQuery& AQuery, int AIndex) {
  try {
    return AQuery.FieldCurrency(AIndex);
  } catch (const EOverflowError&) {
    const bool Negative = AQuery.FieldValue(AIndex).toDouble() < 0;
    return Currency::FromRaw(Negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max());
  }
}

QList<std::pair<QString, QString>> StockAuditInsertValues() {
  const QString User = QStringLiteral(":uzytkownik");
  const QString Time = QStringLiteral(":czas");
  // Creator and editor share the same parameters, so a new row records one user and time in both
  // places, and its version starts at 0.
  return {{QStringLiteral("utworzyl"), User},
          {QStringLiteral("data_utworzenia"), Time},
          {QStringLiteral("zmienil"), User},
          {QStringLiteral("data_modyfikacji"), Time},
          {QStringLiteral("wersja"), QStringLiteral("0")}};
}

QStringList StockAuditUpdateAssignments() {
  // The statement itself raises the version. Together with the caller's condition on the old
  // version, this makes a concurrent change leave the row untouched.
  return {QStringLiteral("zmienil = :uzytkownik"), QStringLiteral("data_modyfikacji = :czas"),
          QStringLiteral("wersja = wersja + 1")};
}
