#pragma once
// The fixture of the price list window tests: the catalogue fixture with a price list repository, a
// second connection to the same file (another workstation), stored lists and a grid's shown texts.
#include "stock/uPriceListRepository.h"
#include "stock/uProductAccess.h"
#include "uCatalogueUiTest.h"
#include "uStockDocumentTestSupport.h"

#include <QPrinter>

#include <memory>

class TPriceListUiTest : public TCatalogueUiTest {
protected:
  void SetUp() override {
    TCatalogueUiTest::SetUp();
    FPrices = std::make_unique<TPriceListRepository>(FRepository.get());
  }

  void TearDown() override {
    FOtherPrices.reset();
    FOtherProducts.reset();
    FOtherConnection.reset();
    TCatalogueUiTest::TearDown();
  }

  // The price lists of another workstation on the same database file.
  TPriceListRepository& Other() {
    if (!FOtherPrices) {
      FOtherConnection = OpenTestDatabase(FFolder.File(QStringLiteral("towary.db")), false);
      FOtherProducts = std::make_unique<TTestProductRepository>(FOtherConnection.get());
      FOtherPrices = std::make_unique<TPriceListRepository>(FOtherProducts.get());
    }
    return *FOtherPrices;
  }

  TPriceList StoredList(const QString& AName, const TPriceListItems& AItems = {}, const QList<int32_t>& AContractors = {},
                        bool AActive = true) {
    TPriceList List;
    List.InitNew(FAlfa);
    List.Name = AName;
    List.Active = AActive;
    List.Items = AItems;
    List.ContractorIds = AContractors;
    FPrices->SavePriceList(List, QStringLiteral("Anna"));
    return List;
  }

  // The shown texts of the view's columns AFirst..ALast, joined by "|", one row a line.
  static QStringList Shown(const TAppGridView* AView, int AFirst, int ALast) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AView); ++Row) {
      QStringList Cells;
      for (int Column = AFirst; Column <= ALast; ++Column)
        Cells << AView->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }

  // The printout printed on a printer (a PDF file the printer writes) and read back with pdftotext.
  QString PrinterText(const TPrintDocument& ADocument) {
    TPrintReport Report;
    Report.Prepare(ADocument);
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    const QString Path = FFolder.File(QStringLiteral("drukarka.pdf"));
    Printer.setOutputFileName(Path);
    if (!Report.Print(Printer, false)) return QString();
    return RunTestTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Path, QStringLiteral("-")});
  }

  static TProductAccess StockRights(TUserPermissions AStock) { return Access({upView}, AStock); }

  std::unique_ptr<TPriceListRepository> FPrices;
  std::unique_ptr<TDbConnection> FOtherConnection;
  std::unique_ptr<TTestProductRepository> FOtherProducts;
  std::unique_ptr<TPriceListRepository> FOtherPrices;
};
