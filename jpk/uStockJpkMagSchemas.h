#pragma once
// What the JPK_MAG window needs of the schema services: the tax offices of a structure version's code
// schema, the office's code and choice text, the check of the form version for a day, and the
// validation of a finished file against its version's schema set.
#include "jpk/uFormVersions.h"
#include "jpk/uStockJpkMag.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TXmlSchemaRepository;

struct TStockJpkMagTaxOffice {
  QString Code; // four digits
  QString Name; // in display case
  // "Code - Name", or the code alone without a name.
  QString Text() const;
};
using TStockJpkMagTaxOffices = QList<TStockJpkMagTaxOffice>;

// The process-wide table reader for JPK_MAG validation; empty unless a host installs one.
TXmlSchemaRepository*& JpkMagSchemaStore();

class TStockJpkMagSchemas {
public:
  TStockJpkMagSchemas() = delete;

  // The offices of the version's tax-office code schema by code; empty when it is not installed.
  static TStockJpkMagTaxOffices TaxOffices(TStockJpkMagVersion AVersion);
  // "URZĄD SKARBOWY W BOLESŁAWCU" → "Urząd Skarbowy w Bolesławcu" (Polish letter case).
  static QString OfficeNameCase(const QString& AName);
  // The first office whose code equals the trimmed code exactly, or -1.
  static qsizetype IndexOfTaxOffice(const TStockJpkMagTaxOffices& AOffices, const QString& ACode);
  static QStringList TaxOfficeItems(const TStockJpkMagTaxOffices& AOffices);
  // The choice text of the office of structure (2) with that code; the trimmed code when none has it.
  static QString TaxOfficeText(const QString& ACode);
  // The trimmed text before the first " - ", or the whole trimmed text.
  static QString TaxOfficeCode(const QString& AText);
  static TFormVersionCheck CheckVersion(const QDate& ADay);
  // The errors of the text, empty when it is valid; never raises. AUnavailable (when given) tells
  // whether the version's schema set is not fully installed, so that no check ran.
  static QStringList Validate(const QString& AXml, TStockJpkMagVersion AVersion, const QString& ARoot,
                              bool* AUnavailable = nullptr);
};
