#pragma once
// What the tests of the documents window and of the document editor share: the user's access and the
// texts of a printout as pdftotext reads them back.
#include "stock/uProductAccess.h"
#include "ui/uPrintReport.h"
#include "uStockUiTestDatabase.h"

#include <string>

inline std::string U8(const QString& AText) { return AText.toStdString(); }

inline TProductAccess StockAccess(TUserPermissions AStock) {
  TProductAccess Result;
  Result.UserName = QStringLiteral("Anna Nowak (anna)");
  Result.Products = {upView};
  Result.Stock = AStock;
  return Result;
}

inline const TProductAccess FullStockAccess = StockAccess({upView, upAdd, upEdit, upDelete, upPrint});

// The printout written to a PDF in AFolder and read back with pdftotext.
inline QString PdfText(const TPrintDocument& ADocument, const TTestFolder& AFolder) {
  TPrintReport Report;
  Report.Prepare(ADocument);
  const QString Path = AFolder.File(QStringLiteral("druk.pdf"));
  Report.ExportToPdf(Path);
  return RunTestTool(QStringLiteral("pdftotext"), {Path, QStringLiteral("-")});
}
