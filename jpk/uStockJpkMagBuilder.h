#pragma once
// From what the document source read to the records of a JPK_MAG file: the section, lines, signs and
// references of each warehouse document, the state of each stock count for the INW section, the subject
// from the firm, and the checks of a complete file's data. Stateless; problems become issues, nothing
// is raised of its own (the invoice hook's exceptions pass out).
#include "firms/uCompany.h"
#include "jpk/uStockJpkMag.h"
#include "stock/uStockDocument.h"
#include "stock/uStockInventory.h"

#include <QString>

#include <cstdint>

class TStockJpkMagBuilder {
public:
  TStockJpkMagBuilder() = delete;

  // The documents with lines in the warehouse, in the version's sections, in file order; appends the
  // warnings to AIssues and never clears it. AInvoices may be empty.
  static TStockJpkMagDocuments FromDocuments(const TStockDocuments& ADocuments, int32_t AWarehouseId,
                                             TStockJpkMagVersion AVersion, const TStockJpkMagInvoiceFunc& AInvoices,
                                             TStockJpkMagIssues& AIssues);
  // The stocktakings and host counts of the period with their states, by day, source and id.
  static TStockJpkMagCounts PeriodCounts(const TStockInventories& AInventories, const TStockJpkMagCounts& AHostCounts);
  // The counts of the period that belong in the INW section; appends the warnings.
  static TStockJpkMagCounts FileCounts(const TStockJpkMagCounts& ACounts, TStockJpkMagVersion AVersion,
                                       TStockJpkMagIssues& AIssues);
  // The firm with its address lines split into their parts; the tax office is left empty.
  static TStockJpkMagSubject SubjectOf(const TCompany& ACompany);
  // The first problem of the subject, empty when it is valid.
  static QString CheckSubject(const TStockJpkMagSubject& ASubject, TStockJpkMagVersion AVersion);
  // All problems of the data, in a new list.
  static TStockJpkMagIssues Check(const TStockJpkMagData& AData);

  // The XML text of data that passed Check (uStockJpkMagXml.cpp). Raises EStockJpkMagError for a
  // section or an INW count the version cannot hold.
  static QString BuildXml(const TStockJpkMagData& AData);
  // "JPK_MAG_<NIP>_<warehouse code or GLOWNY>_<from>_<to>.xml".
  static QString FileName(const TStockJpkMagData& AData);
};

// The control values of one section: its documents and the exact sum of their values.
struct TStockJpkMagSectionTotals {
  int Count = 0;
  Currency Value;
};
TStockJpkMagSectionTotals JpkMagSectionTotals(const TStockJpkMagDocuments& ADocuments, TStockJpkMagSection ASection);

// The trimmed text is a KSeF invoice number (the schema's pattern, anchored, case counting).
bool IsKsefNumber(const QString& AText);

// The text as it may stand in the file: control characters as blanks, runs of blanks as one, trimmed;
// ADefault when that leaves nothing; cut to AMaxLength and trimmed again.
QString JpkMagCleanText(const QString& AText, const QString& ADefault, int AMaxLength);
