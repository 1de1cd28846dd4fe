/*
 * Tests for the inventory list window, which creates stocktaking sheets, lists them and deletes
 * them. Each test builds the window through the fixture's Window, for company Alfa and the fixed
 * day 2026-01-15. The fixture swaps the sheet editor for a lambda that records the sheet it is
 * handed, so a test can check what would open without a modal sheet window. Rows flattens the grid
 * into pipe-joined strings for whole-list comparisons. The tests cover the create options,
 * newest-first order, delete refusals and questions, access rights, and the two ways the window is
 * reached: the window table and the documents window.
 */
#include "stock_ui/uStockInventoriesForm.h"

#include "stock/uProductAmounts.h"
#include "stock_ui/uStockDocumentsForm.h"
#include "stock_ui/uStockInventoryForm.h"
#include "stock_ui/uStockWindows.h"
#include "stock_ui/uStockWindowsRegister.h"
#include "ui/uAppComboBox.h"
#include "uStockInventoryUiTest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

class StockInventoriesForm : public TStockInventoryUiTest {
protected:
  // The fixed day 2026-01-15 is the default date for new sheets, which is why created sheets carry
  // that date and are numbered in 2026.
  std::unique_ptr<TfrmStockInventories> Window(const TProductAccess& AAccess = FullAccess()) {
    auto Form = std::make_unique<TfrmStockInventories>(nullptr, Inventories.get(), Alfa, AAccess, D("2026-01-15"));
    // The editor returns false, so the form treats the sheet as not changed. The only trace is the
    // copy appended to Edited. Without an editor the form shows a TfrmStockInventory dialog, which
    // the end of RightsDecideCreatingAndDeleting catches through OnWindow.
    Form->SetEditor([this](TStockInventory& AInventory) {
      Edited.append(AInventory);
      return false;
    });
    Form->show();
    return Form;
  }

  // The listed rows: number, day, warehouse, group, state, lines, counted, with differences, PW, RW.
  static QStringList Rows(const TfrmStockInventories& AForm) {
    QStringList Result;
    // Columns are read by display position from colNumber to colIssue inclusive, so each row has
    // ten cells. Empty cells keep their separators: "…|0|0|0||" is a sheet with no PW and no RW.
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row) {
      QStringList Cells;
      for (int Column = TfrmStockInventories::colNumber; Column <= TfrmStockInventories::colIssue; ++Column)
        Cells << AForm.View()->ColumnAtPosition(Column)->DisplayText(Row);
      Result << Cells.join(u'|');
    }
    return Result;
  }

  // One entry per sheet the list tried to open, in call order.
  QList<TStockInventory> Edited;
};

TEST_F(StockInventoriesForm, NewSheetTakesTheChoicesAndOpensAtOnce) {
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  const int32_t Old = FRows->AddWarehouse(FAlfa, QStringLiteral("STARY"));
  Receive(Juice.Id, "4", "3", Shop);
  // Made while STARY is still active and dated 2025-12-31. It becomes INW 1/2025, so the new sheet
  // below starts again at INW 1/2026.
  const TStockInventory OldSheet = Sheet({}, false, false, Old, D("2025-12-31"));
  // Deactivates the warehouse straight in the database. This checks that an inactive warehouse
  // leaves the combo but its sheet stays in the list.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn SET aktywny = 0 WHERE id = %1").arg(Old));
  // Goods of the group that are not active stay out even with "Także towary bez stanu".
  SaveItem(pkGoods, QStringLiteral("N-1"), QStringLiteral("Napój wycofany"), "1", QStringLiteral("23"), "1",
           [](TProduct& AItem) {
             AItem.Group = QStringLiteral("Napoje");
             AItem.Active = false;
           });

  auto Form = Window();
  EXPECT_EQ(U8(Form->TitleText()->text()), "Inwentaryzacja magazynowa");
  EXPECT_EQ(Form->DateEdit()->Date(), D("2026-01-15"));
  ASSERT_TRUE(Form->WarehouseCombo()->isVisibleTo(Form.get()));
  // The main warehouse and SKLEP are offered; STARY is not.
  EXPECT_EQ(Form->WarehouseCombo()->count(), 2) << "the inactive warehouse is not offered";
  EXPECT_EQ(U8(Form->WarehouseCombo()->itemText(0)), "Magazyn główny");
  EXPECT_EQ(Text(Rows(*Form)), "INW 1/2025|31.12.2025|STARY||otwarta|0|0|0||") << "its sheet stays listed";
  EXPECT_EQ(U8(Form->SummaryText()), "Inwentaryzacji: 1.");

  // Index 0 is "Magazyn główny", so index 1 is SKLEP.
  Form->WarehouseCombo()->setCurrentIndex(1);
  Form->GroupCombo()->setCurrentIndex(Form->GroupCombo()->findText(QStringLiteral("Napoje")));
  Form->IncludeZeroCheck()->setChecked(true);
  Form->BlindCheck()->setChecked(true);
  Form->DescriptionEdit()->setText(QStringLiteral("Spis w sklepie"));
  // On failure the reason is in StatusText, so it is streamed into the assertion message.
  ASSERT_TRUE(Form->CreateInventory()) << U8(Form->StatusText());
  EXPECT_EQ(U8(Form->StatusText()), "Utworzono inwentaryzację INW 1/2026 - pozycji w arkuszu: 2.");
  // The description is cleared after a create, so the next sheet does not inherit it.
  EXPECT_TRUE(Form->DescriptionEdit()->text().isEmpty());
  ASSERT_EQ(Edited.size(), 1) << "the sheet window opens at once";
  const TStockInventory& Made = Edited[0];
  EXPECT_EQ(Made.Date, D("2026-01-15"));
  EXPECT_EQ(Made.WarehouseId, Shop);
  EXPECT_EQ(U8(Made.Group), "Napoje");
  EXPECT_TRUE(Made.Blind);
  EXPECT_EQ(U8(Made.Description), "Spis w sklepie");
  // Two lines from the group's active goods; the inactive N-1 is not among them.
  EXPECT_EQ(Made.Lines.size(), 2);
  // The newest first; the open blind sheet has no difference count.
  EXPECT_EQ(Text(Rows(*Form)), "INW 1/2026|15.01.2026|SKLEP|Napoje|otwarta, spis ślepy|2|0|||\n"
                               "INW 1/2025|31.12.2025|STARY||otwarta|0|0|0||");
  // The new sheet is selected and is first in the list.
  EXPECT_EQ(Form->SelectedIndex(), 0);
  EXPECT_EQ(Form->Items()[0].Id, Made.Id);
  EXPECT_EQ(OldSheet.WarehouseId, Old);
}

// A blind sheet hides its differences while open. Once closed, it shows one difference line and
// its PW, and it can no longer be deleted.
TEST_F(StockInventoriesForm, ClosedBlindSheetShowsItsDifferencesAndCannotBeDeleted) {
  TStockInventory Blind = Sheet(QStringLiteral("Napoje"), true);
  for (TStockInventoryLine& Line : Blind.Lines) {
    Line.IsCounted = true;
    // Water is counted at 31 against a book stock of 30, a surplus of one. Every other line
    // matches its stock, so closing makes a PW and no RW.
    Line.Counted = Line.ProductId == Water.Id ? C("31") : Line.Stock;
  }
  Inventories->SaveInventory(Blind, QStringLiteral("Anna"));
  auto Form = Window();
  // Open and blind: 2 lines, 2 counted, and the difference count is left blank.
  EXPECT_EQ(U8(Rows(*Form).value(0)), "INW 1/2026|15.01.2026|Magazyn główny|Napoje|otwarta, spis ślepy|2|2|||");
  EXPECT_TRUE(Form->DeleteButton()->isEnabled());
  Inventories->CloseInventory(Blind.Id, QStringLiteral("Anna"));
  // The sheet was closed through the repository, so the rows are refreshed by reloading.
  Form->LoadInventories(0);
  EXPECT_EQ(U8(Rows(*Form).value(0)), "INW 1/2026|15.01.2026|Magazyn główny|Napoje|zamknięta|2|2|1|PW 1/2026|");
  EXPECT_FALSE(Form->DeleteButton()->isEnabled());
  EXPECT_TRUE(Form->OpenButton()->isEnabled());
  // The refusal comes before any question, so Questions stays empty.
  EXPECT_FALSE(Form->DeleteInventory());
  EXPECT_EQ(U8(Form->StatusText()), "Inwentaryzacja INW 1/2026 jest zamknięta - otwórz ją ponownie, aby usunąć.");
  EXPECT_TRUE(Questions.isEmpty());

  // Opening reads the sheet again; a sheet deleted meanwhile is reported.
  ASSERT_FALSE(Form->OpenInventory());
  ASSERT_EQ(Edited.size(), 1);
  EXPECT_TRUE(Edited[0].Closed);
  const TStockInventory Other = Sheet();
  Form->LoadInventories(Other.Id);
  // Deleted behind the list's back after it was loaded and selected, so OpenInventory has to find
  // it missing when it reads the sheet again.
  Inventories->DeleteInventory(Other.Id);
  EXPECT_FALSE(Form->OpenInventory());
  EXPECT_EQ(U8(Form->StatusText()), "Inwentaryzacja została usunięta.");
  // The missing sheet drops out of the list, leaving the closed one.
  EXPECT_EQ(Form->Items().size(), 1);
}

TEST_F(StockInventoriesForm, DeletingAnOpenSheetAsks) {
  const TStockInventory Open = Sheet();
  auto Form = Window();
  ASSERT_TRUE(Form->SelectInventory(Open.Id));
  // No answer is queued, so the question counts as declined and nothing is deleted.
  EXPECT_FALSE(Form->DeleteInventory());
  EXPECT_EQ(U8(Questions.value(0)), "Usunąć inwentaryzację INW 1/2026 z arkuszem (pozycji: 2, spisanych: 0)?");
  EXPECT_EQ(Form->Items().size(), 1);
  // Queues the answer the next question gets.
  Answers = {mrYes};
  ASSERT_TRUE(Form->DeleteInventory());
  EXPECT_EQ(U8(Form->StatusText()), "Usunięto inwentaryzację INW 1/2026.");
  EXPECT_TRUE(Form->Items().isEmpty());
  // With no sheets the summary turns into a short guide to the workflow.
  EXPECT_EQ(U8(Form->SummaryText()), "Brak inwentaryzacji. Utwórz arkusz (dzień, magazyn, grupa), wydrukuj go do liczenia "
                                     "albo spisuj czytnikiem kodów; zamknięcie zapisze różnice jako PW i RW.");
  EXPECT_FALSE(Form->OpenButton()->isEnabled());
  // With only the main warehouse stored there is nothing to choose, so the combo is hidden.
  EXPECT_FALSE(Form->WarehouseCombo()->isVisibleTo(Form.get())) << "no stored warehouse";
}

TEST_F(StockInventoriesForm, RightsDecideCreatingAndDeleting) {
  struct TCase {
    const char* Name;
    TProductAccess Access;
    bool Create, Delete;
  };
  // One stored sheet keeps Open enabled in every case.
  Sheet();
  for (const TCase& Case : {TCase{"view", ViewOnly(), false, false}, TCase{"add", AddOnly(), true, false},
                            TCase{"add+delete", FullAccess(), true, true}}) {
    auto Form = Window(Case.Access);
    EXPECT_EQ(Form->StatusText() == QStringLiteral("Tylko podgląd - brak uprawnienia do dokumentów magazynowych."),
              !Case.Create)
        << Case.Name;
    EXPECT_EQ(Form->CreateButton()->isEnabled(), Case.Create) << Case.Name;
    EXPECT_EQ(Form->DescriptionEdit()->isEnabled(), Case.Create) << Case.Name;
    EXPECT_EQ(Form->DeleteButton()->isEnabled(), Case.Delete) << Case.Name;
    EXPECT_TRUE(Form->OpenButton()->isEnabled()) << Case.Name;
    // Each case builds a new form over sheets that earlier cases may have added. The count is
    // taken per form, so only this form's create is checked.
    const int Before = static_cast<int>(Form->Items().size());
    EXPECT_EQ(Form->CreateInventory(), Case.Create) << Case.Name;
    EXPECT_EQ(Form->Items().size(), Before + (Case.Create ? 1 : 0)) << Case.Name;
  }
  // The sheet window opened from the list follows the same rights.
  QStringList Statuses;
  // Built without SetEditor, so opening shows the real sheet window as a dialog.
  auto Form = std::make_unique<TfrmStockInventories>(nullptr, Inventories.get(), Alfa, ViewOnly(), D("2026-01-15"));
  Form->show();
  // Records the status the sheet window shows under view-only rights. It then closes the window,
  // so OpenInventory reports no change.
  OnWindow = [&](QDialog& ADialog) {
    if (auto* Sheet = qobject_cast<TfrmStockInventory*>(&ADialog)) Statuses << Sheet->StatusText();
    return int(TfrmStockInventory::mrClose);
  };
  EXPECT_FALSE(Form->OpenInventory());
  EXPECT_EQ(Text(Statuses), "Tylko podgląd - brak uprawnienia do dokumentów magazynowych.");
}

// The window table's entry and the documents window's command open the window.
TEST_F(StockInventoriesForm, WindowTableAndDocumentsWindowOpenIt) {
  TStockWindows Windows;
  RegisterStockWindows(Windows);
  ASSERT_TRUE(Windows.HasCreateForm(QStringLiteral("STOCK_INVENTORY")));
  TUser User;
  User.Login = QStringLiteral("anna");
  User.IsAdmin = true;
  Windows.SetSession(FRepository.get(), Alfa, User);
  Windows.SetToday([] { return QDate(2026, 1, 15); });
  Sheet();
  std::unique_ptr<QWidget> Created(Windows.CreateWindow(QStringLiteral("STOCK_INVENTORY")));
  auto* List = qobject_cast<TfrmStockInventories*>(Created.get());
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->DateEdit()->Date(), D("2026-01-15"));
  EXPECT_EQ(List->Items().size(), 1);
  // The list window is destroyed before the documents window is built.
  Created.reset();

  QStringList Shown;
  // Each dialog reaching OnWindow is logged by class name. For the list window its row count is
  // logged too.
  OnWindow = [&](QDialog& ADialog) {
    Shown << QString::fromLatin1(ADialog.metaObject()->className());
    if (auto* Opened = qobject_cast<TfrmStockInventories*>(&ADialog)) Shown << QString::number(Opened->Items().size());
    return int(mrCancel);
  };
  // The documents window gets the full stock rights, under which its inventory button is visible.
  TfrmStockDocuments Documents(nullptr, FRepository.get(), Alfa, FullStockAccess, D("2026-01-20"), false);
  ASSERT_TRUE(Documents.InventoryButton()->isVisibleTo(&Documents));
  Documents.InventoryButton()->click();
  EXPECT_EQ(Text(Shown), "TfrmStockInventories\n1");
}

// Renders the list at 1100 and 800 pixels wide into PNGs, for viewing by eye. It runs only when
// the PNG folder is set.
TEST_F(StockInventoriesForm, DrawnForALook) {
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  Sheet(QStringLiteral("Napoje"), true);
  TStockInventory Closed = Sheet();
  for (TStockInventoryLine& Line : Closed.Lines) {
    Line.IsCounted = true;
    Line.Counted = AddAmounts(Line.Stock, C("1"));
  }
  Inventories->SaveInventory(Closed, QStringLiteral("Anna"));
  Inventories->CloseInventory(Closed.Id, QStringLiteral("Anna"));
  auto Form = Window();
  Form->resize(1100, Form->height());
  Draw(*Form, QStringLiteral("inventories-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("inventories-800"));
}
