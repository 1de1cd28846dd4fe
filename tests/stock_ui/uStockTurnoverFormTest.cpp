/*
 * Drives the stock turnover window against a test catalogue of two goods, a board and a nail in
 * the group "Drobne", and checks what it shows, prints and saves. Window builds the form for
 * company Alfa with a fixed today date and collects every printed document in Printed. Rows and
 * VisibleCaptions read the grid back as text for comparison. The tests cover the default period
 * and columns, reloads on a group, warehouse or period change, and the warehouse list that appears
 * once a second warehouse exists. They also cover CSV saving through a replaceable file name hook
 * and drawing the window to images.
 */
#include "stock_ui/uStockTurnoverForm.h"

#include "common/uAppDateText.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "uStockDocumentTestSupport.h"
#include "uCatalogueUiTest.h"

#include <QFile>

#include <memory>

class StockTurnoverForm : public TCatalogueUiTest {
protected:
  void SetUp() override {
    TCatalogueUiTest::SetUp();
    Board = SaveItem(pkGoods, QStringLiteral("D-1"), QStringLiteral("Deska \"sosna\""), "0", QStringLiteral("23"), "4");
    // Only the nail gets a group, so choosing "Drobne" later leaves a single row.
    Nail = SaveItem(pkGoods, QStringLiteral("G-1"), QStringLiteral("Gwóźdź"), "0", QStringLiteral("23"), "1",
                    [](TProduct& AItem) { AItem.Group = QStringLiteral("Drobne"); });
  }

  // The default today, 20 March 2025, puts the this-month period at 1 to 31 March 2025.
  std::unique_ptr<TfrmStockTurnover> Window(const QDate& AToday = QDate(2025, 3, 20)) {
    auto Form = std::make_unique<TfrmStockTurnover>(nullptr, FRepository.get(), Alfa, AToday);
    Form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.append(ADocument); });
    Form->show();
    return Form;
  }

  // Code, closing quantity and the shown kind cells, one row a line.
  static QStringList Rows(const TfrmStockTurnover& AForm) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row) {
      QStringList Cells{GridValue(AForm.View(), Row, TfrmStockTurnover::colCode).toString()};
      // Columns are taken by position from the opening quantity on, without a visibility check, so
      // a hidden MM column still adds an empty last cell; non-breaking spaces become plain ones so
      // expectations can be typed.
      for (int Column = TfrmStockTurnover::colOpeningQuantity; Column < AForm.View()->ColumnCount(); ++Column)
        Cells << AForm.View()->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }

  static QStringList VisibleCaptions(const TAppGridView* AView) {
    QStringList Result;
    for (int Column = 0; Column < AView->ColumnCount(); ++Column)
      if (AView->ColumnAtPosition(Column)->Visible()) Result << AView->ColumnAtPosition(Column)->Caption();
    return Result;
  }

  TProduct Board, Nail;
  // Every document passed to the print hook, in print order.
  QList<TPrintDocument> Printed;
};

TEST_F(StockTurnoverForm, WithoutExtraWarehousesNoListAndNoTransferColumn) {
  // This receipt falls before the period and becomes the board's opening 10 at 4 = 40,00; the next
  // one, 5 on 5 March, is income.
  Receive(Board.Id, "10", "4", 0, D("2025-02-10"));
  Receive(Board.Id, "5", "4", 0, D("2025-03-05"));
  // A kind 2 document takes 2 nails out at 1,00, which the RW kind column shows as -2.
  FRows->AddLine(FRows->AddDocument(FAlfa, 2, D("2025-03-06")), Nail.Id, C("-2"), C("1"));
  auto Form = Window();
  EXPECT_EQ(U8(Form->TitleText()->text()), "Obroty towarów");
  EXPECT_FALSE(Form->WarehouseCombo()->isVisibleTo(Form.get()));
  EXPECT_FALSE(VisibleCaptions(Form->View()).contains(QStringLiteral("MM")));
  EXPECT_EQ(VisibleCaptions(Form->View()).size(), 18);
  EXPECT_EQ(U8(Form->View()->ColumnAtPosition(TfrmStockTurnover::colFirstKind)->HeaderHint()),
            "Przyjęcie wewnętrzne - ilość ze znakiem (+ przychód, - rozchód)");
  // The period of this month around the given day.
  EXPECT_EQ(Form->DateFilter()->Preset(), drpThisMonth);
  EXPECT_EQ(Form->Report().Filter.DateFrom, D("2025-03-01"));
  EXPECT_EQ(Form->Report().Filter.DateTo, D("2025-03-31"));
  // With no second warehouse the filter holds -1.
  EXPECT_EQ(Form->Report().Filter.WarehouseId, -1);
  // The board closes at 10 + 5 = 15 worth 60,00; the nail has no opening yet gets a row for its
  // movement and closes at -2.
  EXPECT_EQ(Text(Rows(*Form)), "D-1|10|40,00|5|20,00|0|0,00|15|60,00|5||||||\n"
                               "G-1|0|0,00|0|0,00|2|2,00|-2|-2,00|||-2||||");
  // Values add up as 40,00 + 20,00 - 2,00 = 58,00.
  EXPECT_EQ(U8(Form->SummaryText()),
            "Towarów: 2 (od 1.03.2025 do 31.03.2025). Wartość: na początek 40,00 zł, przychody 20,00 zł, rozchody 2,00 "
            "zł, na koniec 58,00 zł.");
  // One kinds row per document kind used in the period, PW first.
  ASSERT_EQ(GridRowCount(Form->KindsView()), 2);
  EXPECT_EQ(U8(GridValue(Form->KindsView(), 0, TfrmStockTurnover::kcKind).toString()), "PW - Przyjęcie wewnętrzne");

  // A group chosen reloads.
  const int Loads = Form->LoadCount();
  // Choosing the nail's group must cause exactly one load and leave only the nail.
  Form->GroupCombo()->setCurrentIndex(Form->GroupCombo()->findText(QStringLiteral("Drobne")));
  EXPECT_EQ(Form->LoadCount(), Loads + 1);
  EXPECT_EQ(Rows(*Form).size(), 1);

  // The printout follows the filtered grid, so the nail's name is in the PDF text.
  ASSERT_TRUE(Form->PrintReport());
  const QString Pdf = PdfText(Printed[0], FFolder);
  EXPECT_TRUE(Pdf.contains(QStringLiteral("Gwóźdź"))) << U8(Pdf);
}

TEST_F(StockTurnoverForm, MainWarehouseReportsItsTransfersAndAnEmptyPeriodSaysSo) {
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  Receive(Board.Id, "10", "4", 0, D("2025-03-02"));
  // Document kind 7 moves 3 boards from the main warehouse 0 to the shop.
  FRows->AddTransfer(FRows->AddDocument(FAlfa, 7, D("2025-03-04")), Board.Id, C("3"), 0, Shop);
  FRepository->RebuildFifo({Board.Id});
  auto Form = Window();
  ASSERT_TRUE(Form->WarehouseCombo()->isVisibleTo(Form.get()));
  EXPECT_EQ(U8(Form->WarehouseCombo()->itemText(0)), "Wszystkie (bez przesunięć MM)");
  EXPECT_EQ(U8(Form->WarehouseCombo()->itemText(2)), "SKLEP - SKLEP");
  EXPECT_TRUE(VisibleCaptions(Form->View()).contains(QStringLiteral("MM")));
  // The first entry leaves transfers out, so the board shows only its receipt of 10 and an empty
  // MM cell.
  EXPECT_EQ(Text(Rows(*Form)), "D-1|0|0,00|10|40,00|0|0,00|10|40,00|10||||||");
  // Index 1 is the main warehouse: the 3 moved out count as outcome worth 12,00, leaving 7 worth
  // 28,00, with -3 under MM.
  Form->WarehouseCombo()->setCurrentIndex(1);
  EXPECT_EQ(Form->Report().Filter.WarehouseId, 0);
  EXPECT_EQ(Text(Rows(*Form)), "D-1|0|0,00|10|40,00|3|12,00|7|28,00|10||||||-3");
  // The shop sees the same 3 as income and +3 under MM, without the receipt.
  Form->WarehouseCombo()->setCurrentIndex(2);
  EXPECT_EQ(Form->Report().Filter.WarehouseId, Shop);
  EXPECT_EQ(Text(Rows(*Form)), "D-1|0|0,00|3|12,00|0|0,00|3|12,00|||||||3");
  ASSERT_TRUE(Form->PrintReport());
  EXPECT_TRUE(PdfText(Printed.last(), FFolder).contains(QStringLiteral("SKLEP - SKLEP")));

  // A closed period without stock or movement; SetPeriod loads once.
  const int Loads = Form->LoadCount();
  // January 2024 precedes every movement, so there are no rows and the summary says so.
  Form->SetPeriod(D("2024-01-01"), D("2024-01-31"));
  EXPECT_EQ(Form->LoadCount(), Loads + 1);
  EXPECT_EQ(U8(Form->SummaryText()), "Brak towarów ze stanem albo ruchem (od 1.01.2024 do 31.01.2024).");
  EXPECT_EQ(GridRowCount(Form->View()), 0);
  // A null repository is refused at construction.
  EXPECT_THROW(TfrmStockTurnover(nullptr, nullptr, Alfa, QDate()), EArgumentNilException);
}

TEST_F(StockTurnoverForm, CsvIsWrittenWithAByteOrderMarkThroughTheFileNameHook) {
  Receive(Board.Id, "10", "4", 0, D("2025-03-02"));
  auto Form = Window();
  const QString Path = FFolder.File(QStringLiteral("obroty.csv"));
  // A cancelled choice leaves the status as it was.
  Form->SetStatus(QStringLiteral("Poprzedni komunikat"), false);
  Form->SetFileNameFunc([](QString&) { return false; });
  EXPECT_FALSE(Form->SaveCsv());
  EXPECT_EQ(U8(Form->StatusText()), "Poprzedni komunikat");
  // Confirming with an empty name is treated like a cancel: no file and no status change.
  Form->SetFileNameFunc([](QString& AName) {
    AName.clear();
    return true;
  });
  EXPECT_FALSE(Form->SaveCsv());
  EXPECT_EQ(U8(Form->StatusText()), "Poprzedni komunikat");

  Form->SetFileNameFunc([&](QString& AName) {
    AName = Path;
    return true;
  });
  { // An earlier, longer file is replaced.
    QFile Old(Path);
    ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
    Old.write(QByteArray(4096, 'x'));
  }
  ASSERT_TRUE(Form->SaveCsv());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano plik " + U8(Path) + ".");
  QFile Written(Path);
  ASSERT_TRUE(Written.open(QIODevice::ReadOnly));
  const QByteArray Bytes = Written.readAll();
  // The file equals the UTF-8 byte order mark plus the report's CSV exactly, so the 4096 old bytes
  // did not survive past the new end.
  EXPECT_EQ(Bytes, QByteArray("\xEF\xBB\xBF") + TStockTurnover::Csv(Form->Report()).toUtf8());
  // A name with quotes is written quoted, its inner quotes doubled.
  EXPECT_TRUE(Bytes.contains("\"Deska \"\"sosna\"\"\"")) << Bytes.toStdString();

  // A path under a regular file cannot be written, also for root.
  const QString Blocked = FFolder.File(QStringLiteral("obroty.csv/raport.csv"));
  Form->SetFileNameFunc([&](QString& AName) {
    AName = Blocked;
    return true;
  });
  EXPECT_FALSE(Form->SaveCsv());
  // A failed write names the path in the status and flags it as an error.
  EXPECT_EQ(U8(Form->StatusText()), "Nie zapisano pliku: Nie można zapisać pliku \"" + U8(Blocked) + "\".");
  EXPECT_TRUE(Form->StatusIsError());
}

// By default "Zapisz CSV..." asks with the save dialog titled for the turnover.
TEST_F(StockTurnoverForm, DefaultFileNameHookIsTheSaveDialog) {
  QStringList Titles;
  // Each modal dialog is caught here; rejecting it acts as a cancelled choice, so SaveCsv fails.
  OnWindow = [&](QDialog& ADialog) {
    Titles << ADialog.windowTitle();
    return int(QDialog::Rejected);
  };
  auto Form = Window();
  EXPECT_FALSE(Form->SaveCsv());
  EXPECT_EQ(Titles, QStringList{QStringLiteral("Zapisz obroty towarów")});
}

TEST_F(StockTurnoverForm, DrawnForALook) {
  // Runs only when a folder for the images is set, as the skip message names.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  Receive(Board.Id, "10", "4", 0, D("2025-03-02"));
  // The nail starts in the shop so both warehouses hold stock in the pictures.
  Receive(Nail.Id, "500", "0.1", Shop, D("2025-03-03"));
  FRows->AddTransfer(FRows->AddDocument(FAlfa, 7, D("2025-03-04")), Board.Id, C("3"), 0, Shop);
  FRepository->RebuildFifo({Board.Id});
  auto Form = Window();
  // The same window is drawn 1100 pixels wide and then at 800 by 480.
  Form->resize(1100, Form->height());
  Draw(*Form, QStringLiteral("turnover-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("turnover-800"));
}
