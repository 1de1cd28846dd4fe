/*
 * Exercises TfrmStockBatches, the window listing stock batches with their expiry state, over a
 * catalogue test database. The fixture stores two goods, AddBatches books one receipt of five
 * lines and rebuilds FIFO, and Window opens the form for the fixed filter day 2025-06-15,
 * collecting prints in Printed. Tests read results through Rows, Items, SummaryText and
 * FilterText. They check that changing the day, the days threshold or the show mode moves batches
 * between states without new database statements.
 */
#include "stock_ui/uStockBatchesForm.h"

#include "stock_ui/uStockWindows.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppGridSearch.h"
#include "uStockDocumentTestSupport.h"
#include "uCatalogueUiTest.h"

#include <memory>

class StockBatchesForm : public TCatalogueUiTest {
protected:
  void SetUp() override {
    TCatalogueUiTest::SetUp();
    Milk = SaveItem(pkGoods, QStringLiteral("M-1"), QStringLiteral("Mleko"), "0", QStringLiteral("23"), "2");
    Rice = SaveItem(pkGoods, QStringLiteral("R-1"), QStringLiteral("Ryż"), "0", QStringLiteral("23"), "1");
  }

  // Receipts of 1 March: Milk A1 to 15 June, B2 to 14 June; Rice C3 to 30 July, one without batch or
  // expiry and D4 without expiry.
  void AddBatches(int32_t AWarehouseId = 0) {
    // All five lines share one receipt dated 1 March, which the rows show as PW 1/2025.
    const int32_t Pw = FRows->AddDocument(FAlfa, 1, D("2025-03-01"));
    const auto Line = [&](int32_t AProduct, const char* AQuantity, const char* APrice, const char* ABatch,
                          const char* AExpiry) {
      TTestStockLine L;
      L.ProductId = AProduct;
      L.Quantity = C(AQuantity);
      L.Price = C(APrice);
      // The default 0 books the lines in the main warehouse; a warehouse id puts every line there
      // instead.
      L.WarehouseId = AWarehouseId;
      L.Batch = QString::fromUtf8(ABatch);
      // A null expiry becomes an invalid QDate, and the window then shows empty days left and an
      // empty state for that line.
      L.Expiry = AExpiry ? D(AExpiry) : QDate();
      FRows->AddLine(Pw, L);
    };
    Line(Milk.Id, "5", "2", "A1", "2025-06-15");
    Line(Milk.Id, "3", "2", "B2", "2025-06-14");
    Line(Rice.Id, "4", "1", "C3", "2025-07-30");
    Line(Rice.Id, "2", "1", "", nullptr);
    Line(Rice.Id, "1", "1", "D4", nullptr);
    // FIFO is rebuilt for both products after the lines are stored, so the window finds their
    // batches.
    FRepository->RebuildFifo({Milk.Id, Rice.Id});
  }

  std::unique_ptr<TfrmStockBatches> Window(TProductRepository* ARepository = nullptr) {
    // The fixed filter day keeps days left stable: A1, expiring that day, has 0; B2 has -1; C3,
    // expiring 30 July, has 45.
    auto Form = std::make_unique<TfrmStockBatches>(nullptr, ARepository ? ARepository : FRepository.get(), Alfa,
                                                   D("2025-06-15"));
    // Prints are collected in Printed rather than sent to a printer, so tests can read them back
    // as PDF text.
    Form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.append(ADocument); });
    Form->show();
    return Form;
  }

  // Batch, days left, state and receipt as shown, one row a line.
  static QStringList Rows(const TfrmStockBatches& AForm) {
    QStringList Result;
    // Cells are the displayed texts, so a line without batch or expiry reads "|||PW 1/2025".
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row) {
      QStringList Cells;
      for (int Column : {TfrmStockBatches::colBatch, TfrmStockBatches::colDaysLeft, TfrmStockBatches::colState,
                         TfrmStockBatches::colReceipt})
        Cells << AForm.View()->ColumnAtPosition(Column)->DisplayText(Row);
      Result << Cells.join(u'|');
    }
    return Result;
  }

  TProduct Milk, Rice;
  QList<TPrintDocument> Printed;
};

TEST_F(StockBatchesForm, ExpiryStatesAgainstTheFilterDay) {
  AddBatches();
  auto Form = Window();
  EXPECT_EQ(U8(Form->TitleText()->text()), "Partie towarów");
  EXPECT_FALSE(Form->WarehouseCombo()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->View()->ColumnAtPosition(TfrmStockBatches::colWarehouse)->Visible());
  EXPECT_EQ(Text(Rows(*Form)), "A1|0|kończy się|PW 1/2025\n"
                               "B2|-1|po terminie|PW 1/2025\n"
                               "C3|45|ważna|PW 1/2025\n"
                               "|||PW 1/2025\n"
                               "D4|||PW 1/2025");
  // Value is quantity times price: 5·2 + 3·2 + 4·1 + 2·1 + 1·1 = 23. Only B2 is past its date,
  // worth 3·2 = 6.
  EXPECT_EQ(U8(Form->SummaryText()), "Partii: 5, wartość: 23,00 zł. Po terminie ważności: 1 (wartość 6,00 zł).");

  struct TCase {
    TStockBatchShow Show;
    int Days;
    const char* Batches;
  };
  // Expiring means 0 ≤ days left ≤ threshold: with 30 or 0 only A1 (0 days) qualifies, and with 45
  // C3 joins. Marked drops the line without a batch, while All keeps it and leaves the double
  // space.
  for (const TCase& Case : {TCase{sbsMarked, 30, "A1 B2 C3 D4"}, TCase{sbsExpired, 30, "B2"},
                            TCase{sbsExpiring, 30, "A1"}, TCase{sbsExpiring, 0, "A1"}, TCase{sbsExpiring, 45, "A1 C3"},
                            TCase{sbsAll, 0, "A1 B2 C3  D4"}}) {
    Form->SetFilter(Case.Show, Case.Days);
    QStringList Batches;
    for (const TStockBatch& Batch : Form->Items()) Batches << Batch.Batch;
    EXPECT_EQ(U8(Batches.join(u' ')), Case.Batches) << Case.Show << " " << Case.Days;
  }

  // Another filter day moves batches between the states without a statement.
  Form->SetFilter(sbsAll, 30);
  // The statement count is a baseline: a new day or threshold must recompute the states in memory.
  const int64_t Statements = FConnection->StatementCount();
  Form->DateEdit()->SetDate(D("2025-06-16"));
  EXPECT_EQ(FConnection->StatementCount(), Statements);
  EXPECT_EQ(U8(Rows(*Form).join(u'\n')).substr(0, 30), "A1|-1|po terminie|PW 1/2025\nB2");
  // On 29 June C3 has 31 days left, beyond the 30-day threshold, so it stays valid until the
  // threshold becomes 31.
  Form->DateEdit()->SetDate(D("2025-06-29"));
  EXPECT_EQ(U8(Rows(*Form)[2]), "C3|31|ważna|PW 1/2025");
  Form->DaysEdit()->SetValue(C("31"));
  EXPECT_EQ(U8(Rows(*Form)[2]), "C3|31|kończy się|PW 1/2025");
  // The combo index is the show mode value. By 29 June both A1 and B2 are expired, worth 10 + 6 =
  // 16.
  Form->ShowCombo()->setCurrentIndex(sbsExpired);
  EXPECT_EQ(Form->Items().size(), 2);
  EXPECT_EQ(FConnection->StatementCount(), Statements);
  EXPECT_EQ(U8(Form->SummaryText()), "Partii: 2, wartość: 16,00 zł. Po terminie ważności: 2 (wartość 16,00 zł).");
  // Nothing expires within 0 days of 29 June, so the summary reports an empty result.
  Form->SetFilter(sbsExpiring, 0);
  EXPECT_EQ(U8(Form->SummaryText()), "Brak partii dla wybranych filtrów.");
  EXPECT_THROW(TfrmStockBatches(nullptr, nullptr, Alfa, QDate()), EArgumentNilException);
}

TEST_F(StockBatchesForm, WarehousesAndOpeningBalanceLayers) {
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  // A line up to the FIFO boundary is stock from before the valuation.
  const int32_t Old = FRows->AddLine(FRows->AddDocument(FAlfa, 1, D("2024-12-31")), Milk.Id, C("7"), C("1.5"));
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_fifo SET granica_pozycji = %1").arg(Old));
  AddBatches(Shop);
  // The window gets a second repository over the same connection, rebuilt after the direct UPDATE.
  TTestProductRepository Fresh(FConnection.get());
  Fresh.RebuildFifo({Milk.Id, Rice.Id});
  auto Form = Window(&Fresh);
  ASSERT_TRUE(Form->WarehouseCombo()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->View()->ColumnAtPosition(TfrmStockBatches::colWarehouse)->Visible());
  EXPECT_EQ(Text(QStringList{Form->WarehouseCombo()->itemText(0), Form->WarehouseCombo()->itemText(1),
                             Form->WarehouseCombo()->itemText(2)}),
            "Wszystkie magazyny\nMagazyn główny\nSKLEP - SKLEP");
  // Six entries: the five shop lines plus the opening layer.
  EXPECT_EQ(Form->AllBatches().size(), 6);
  const QStringList All = Rows(*Form);
  EXPECT_TRUE(All.contains(QStringLiteral("|||stan sprzed FIFO"))) << Text(All);
  EXPECT_EQ(U8(Form->View()->ColumnAtPosition(TfrmStockBatches::colWarehouse)->DisplayText(0)), "Magazyn główny");

  // Index 1 is the main warehouse, filtered as id 0, which holds only the opening layer.
  Form->WarehouseCombo()->setCurrentIndex(1);
  EXPECT_EQ(Form->WarehouseFilter(), 0);
  EXPECT_EQ(Text(Rows(*Form)), "|||stan sprzed FIFO");
  Form->WarehouseCombo()->setCurrentIndex(2);
  EXPECT_EQ(Form->WarehouseFilter(), Shop);
  EXPECT_EQ(Form->Items().size(), 5);
  EXPECT_EQ(U8(Form->FilterText()), "Wszystkie partie, SKLEP - SKLEP");
}

TEST_F(StockBatchesForm, PrintingAfterASearchPrintsTheFoundRows) {
  AddBatches();
  auto Form = Window();
  Form->SetFilter(sbsExpiring, 45);
  Form->GridSearch()->SetText(QStringLiteral("Ryż"));
  // The search narrows VisibleBatches to C3. The summary stays on the filtered A1 and C3, worth 10
  // + 4 = 14.
  const TStockBatches Visible = Form->VisibleBatches();
  ASSERT_EQ(Visible.size(), 1);
  EXPECT_EQ(U8(Visible[0].Batch), "C3");
  EXPECT_EQ(U8(Form->FilterText()), "Kończy się ważność (w ciągu 45 dni), szukaj: „Ryż”");
  EXPECT_EQ(U8(Form->SummaryText()), "Partii: 2, wartość: 14,00 zł.") << "the search leaves the summary";
  // The print carries the search text and only the visible rows, so its summary counts one batch.
  ASSERT_TRUE(Form->PrintBatches());
  const QString Pdf = PdfText(Printed[0], FFolder);
  EXPECT_TRUE(Pdf.contains(QStringLiteral("szukaj: „Ryż”"))) << U8(Pdf);
  EXPECT_TRUE(Pdf.contains(QStringLiteral("C3"))) << U8(Pdf);
  EXPECT_FALSE(Pdf.contains(QStringLiteral("A1"))) << U8(Pdf);
  EXPECT_TRUE(Pdf.contains(QStringLiteral("Partii: 1"))) << U8(Pdf);
  // With no print procedure set, PrintBatches refuses.
  Form->SetPrintProc({});
  EXPECT_FALSE(Form->PrintBatches());
}

// The window table's "STOCK_BATCHES" builds the window over the table's session and day.
TEST_F(StockBatchesForm, WindowTableFactory) {
  AddBatches();
  TStockWindows Windows;
  TUser User;
  User.Login = QStringLiteral("anna");
  Windows.SetSession(FRepository.get(), Alfa, User);
  // The factory takes repository, company and day from the window table, so the fixed 14 June
  // becomes the filter day.
  Windows.SetToday([] { return QDate(2025, 6, 14); });
  std::unique_ptr<QWidget> Window(TfrmStockBatches::Create(Windows));
  auto* Form = qobject_cast<TfrmStockBatches*>(Window.get());
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(Form->FilterDay(), D("2025-06-14"));
  EXPECT_EQ(Form->Items().size(), 5);
}

TEST_F(StockBatchesForm, DrawnForALook) {
  // Runs only when a PNG folder is configured. It draws both warehouses' batches at two window
  // widths.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  AddBatches();
  AddBatches(Shop);
  auto Form = Window();
  Form->resize(1100, Form->height());
  Draw(*Form, QStringLiteral("batches-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("batches-800"));
}
