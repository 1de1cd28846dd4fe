#pragma once
// The paper forms of a location count: the count sheet to be counted and signed, and the differences
// of the counted lines against the located stock. Pure builders of print documents: they read nothing
// and raise nothing of their own.
#include "ui/uPrintDocument.h"

#include <QDate>
#include <QString>

struct TCompany;
struct TWmsCountSheet;

class TWmsCountPrints {
public:
  // "Arkusz spisu lokalizacji": the locations with their lines; the located quantities only when
  // AShowStock and the sheet shows them.
  static TPrintDocument Sheet(const TCompany& ACompany, const TWmsCountSheet& ASheet, bool AShowStock);
  // "Różnice spisu lokalizacji": the counted lines that differ from the located stock.
  static TPrintDocument Differences(const TCompany& ACompany, const TWmsCountSheet& ASheet);
  // The caption/value pairs both prints open with.
  static void Header(TPrintSection& ASection, const TCompany& ACompany, const TWmsCountSheet& ASheet);
  // "%s (NIP %s)".
  static QString CompanyText(const TCompany& ACompany);
  // "2026.11.27"; empty for no date.
  static QString ExpiryText(const QDate& ADate);
};
