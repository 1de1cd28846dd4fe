#pragma once
// Records of JPK_MAG tests built in code, and date texts fixed to "dd.mm.yyyy" while a test runs.
#include "common/uAppDateText.h"
#include "jpk/uStockJpkMag.h"

#include <gtest/gtest.h>

#include <initializer_list>

inline Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
inline QString U(const char* AText) { return QString::fromUtf8(AText); }

// Date texts as the Polish short date format writes them, whatever the machine's locale.
class TJpkMagTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = TAppDateText::FormatSettings();
    TAppDateText::SetFormatSettings(TDateFormatSettings());
  }
  void TearDown() override { TAppDateText::SetFormatSettings(FSaved); }

private:
  TDateFormatSettings FSaved;
};

// A line of AQuantity (signed, base units) at APrice in warehouse AWarehouseId.
inline TStockLine JpkLine(int32_t AWarehouseId, const char* AQuantity, const char* APrice, TStockLineRole ARole = slrItem) {
  TStockLine Line = InitStockLine(1, C(AQuantity), C(APrice), ARole);
  Line.WarehouseId = AWarehouseId;
  Line.Code = QStringLiteral("T1");
  Line.Name = QStringLiteral("Towar 1");
  Line.UnitName = QStringLiteral("szt.");
  return Line;
}

// A stored document of 2026 with number ASequence.
inline TStockDocument JpkDocument(TStockDocumentKind AKind, int32_t ASequence, std::initializer_list<TStockLine> ALines) {
  TStockDocument Document = InitStockDocument(1, AKind, QDate(2026, 3, 10));
  Document.Id = 100 + ASequence;
  Document.Sequence = ASequence;
  Document.Year = 2026;
  Document.WarehouseName = QStringLiteral("A");
  for (const TStockLine& Line : ALines) Document.Lines.append(Line);
  return Document;
}
