/*
 * Tests the warehouse list form TfrmWarehouses and the editor TfrmWarehouse on the catalogue test
 * database. The fixture stores one goods product, Board, whose receipts give warehouses a stock
 * value. It builds each list form with a confirm hook that records every question and answers with
 * Confirmed. The tests cover the main warehouse row, adding and deleting, the refusal to delete a
 * used warehouse, the editor's checks, read-only mode and optional PNG drawings.
 */
#include "stock_ui/uWarehousesForm.h"

#include "uStockDocumentTestSupport.h"
#include "uCatalogueUiTest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

class WarehousesForm : public TCatalogueUiTest {
protected:
  void SetUp() override {
    TCatalogueUiTest::SetUp();
    Board = SaveItem(pkGoods, QStringLiteral("D-1"), QStringLiteral("Deska"), "0", QStringLiteral("23"), "4");
  }

  // Each confirm question is appended to Questions, and the answer is read from Confirmed at the
  // moment of asking, so a test can flip it between calls.
  std::unique_ptr<TfrmWarehouses> Window(const TProductAccess& AAccess = FullAccess()) {
    auto Form = std::make_unique<TfrmWarehouses>(nullptr, FRepository.get(), Alfa, AAccess);
    Form->SetConfirm([this](const QString& AQuestion) {
      Questions << AQuestion;
      return Confirmed;
    });
    Form->show();
    return Form;
  }

  // Code, name, description, active and value as shown, one row a line.
  static QStringList Rows(const TfrmWarehouses& AForm) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row) {
      QStringList Cells;
      for (int Column = TfrmWarehouses::colCode; Column <= TfrmWarehouses::colStockValue; ++Column)
        Cells << AForm.View()->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }

  // Stores a warehouse of firm Alfa with the defaults from InitWarehouse; tests then use its Id.
  TWarehouse Stored(const QString& ACode, const QString& AName, bool AActive = true) {
    TWarehouse W;
    InitWarehouse(W, FAlfa);
    W.Code = ACode;
    W.Name = AName;
    W.Active = AActive;
    FRepository->SaveWarehouse(W, QStringLiteral("Anna"));
    return W;
  }

  TProduct Board;
  bool Confirmed = true;
};

// The main warehouse row comes first and holds the receipts saved without a warehouse: 10 × 4 =
// 40,00. The other rows follow by code, the inactive ones included: ARCH 3 × 1,5 = 4,50 (shown as
// "nie"), SKLEP 5 × 2 = 10,00.
TEST_F(WarehousesForm, MainWarehouseFirstWithTheValueOfDocumentsWithoutAWarehouse) {
  const TWarehouse Shop = Stored(QStringLiteral("SKLEP"), QStringLiteral("Sklep"));
  const TWarehouse Old = Stored(QStringLiteral("ARCH"), QStringLiteral("Archiwum"), false);
  Receive(Board.Id, "10", "4");
  Receive(Board.Id, "5", "2", Shop.Id);
  Receive(Board.Id, "3", "1.5", Old.Id);
  auto Form = Window();
  EXPECT_EQ(U8(Form->TitleText()->text()), "Magazyny");
  EXPECT_EQ(U8(Form->SubtitleText()->text()), "Alfa (NIP 123-456-32-18)");
  EXPECT_EQ(Text(Rows(*Form)), "|Magazyn główny|Magazyn domyślny firmy|tak|40,00\n"
                               "ARCH|Archiwum||nie|4,50\n"
                               "SKLEP|Sklep||tak|10,00");
  EXPECT_TRUE(Form->StatusText().isEmpty());

  // The main warehouse row cannot be edited or deleted; a double click on it says why.
  ASSERT_TRUE(Form->SelectWarehouse(0));
  EXPECT_EQ(Form->SelectedIndex(), -1);
  EXPECT_TRUE(Form->AddWarehouseButton()->isEnabled());
  EXPECT_FALSE(Form->EditButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteButton()->isEnabled());
  int Edits = 0;
  Form->SetEditor([&](TWarehouse&) { return ++Edits > 0; });
  // A double click on the main row never reaches the editor; it shows an error status instead.
  DoubleClickCurrent(Form->View());
  EXPECT_EQ(Edits, 0);
  EXPECT_EQ(U8(Form->StatusText()), "Zaznacz magazyn na liście (magazynu głównego się nie zmienia).");
  EXPECT_TRUE(Form->StatusIsError());

  ASSERT_TRUE(Form->SelectWarehouse(Shop.Id));
  EXPECT_TRUE(Form->EditButton()->isEnabled());
  EXPECT_TRUE(Form->DeleteButton()->isEnabled());
  DoubleClickCurrent(Form->View());
  EXPECT_EQ(Edits, 1);
  EXPECT_EQ(Form->SelectedIndex(), IndexOfWarehouse(Form->Items(), Shop.Id)) << "the focus stays after the edit";
}

TEST_F(WarehousesForm, AddingDeletingAndTheRefusalOfAUsedWarehouse) {
  auto Form = Window();
  // Cancelling "Dodaj" reloads and shows no status.
  TWarehouse Offered;
  // Returning false acts as a cancel. The warehouse offered to the editor is a new one for Alfa,
  // active by default.
  Form->SetEditor([&](TWarehouse& AWarehouse) {
    Offered = AWarehouse;
    return false;
  });
  EXPECT_FALSE(Form->AddWarehouse());
  EXPECT_EQ(Offered.CompanyId, FAlfa);
  EXPECT_TRUE(Offered.Active);
  EXPECT_TRUE(Form->StatusText().isEmpty());

  // This editor saves the warehouse itself; the form then reports the save and selects the new
  // row.
  Form->SetEditor([&](TWarehouse& AWarehouse) {
    AWarehouse.Code = QStringLiteral("HURT");
    AWarehouse.Name = QStringLiteral("Hurtownia");
    FRepository->SaveWarehouse(AWarehouse, QStringLiteral("Anna"));
    return true;
  });
  ASSERT_TRUE(Form->AddWarehouse());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano magazyn HURT - Hurtownia.");
  ASSERT_GE(Form->SelectedIndex(), 0);
  const int32_t Wholesale = Form->Items()[Form->SelectedIndex()].Id;

  // Used by a line: refused with the repository's text; the question was asked first.
  Receive(Board.Id, "1", "4", Wholesale);
  // The question is asked before the repository refuses, and the status carries the repository's
  // text as an error.
  EXPECT_FALSE(Form->DeleteWarehouse());
  EXPECT_EQ(Text(Questions), "Usunąć magazyn HURT - Hurtownia?");
  EXPECT_EQ(U8(Form->StatusText()), "Magazyn HURT - Hurtownia ma dokumenty magazynowe albo inwentaryzacje - zamiast usuwać, "
                                    "oznacz go jako nieaktywny.");
  EXPECT_TRUE(Form->StatusIsError());

  const TWarehouse Spare = Stored(QStringLiteral("ZAP"), QStringLiteral("Zapas"));
  // Reloading with Spare's id selects ZAP. With Confirmed false nothing is deleted, and Items
  // still holds HURT and ZAP.
  Form->LoadWarehouses(Spare.Id);
  Confirmed = false;
  EXPECT_FALSE(Form->DeleteWarehouse());
  EXPECT_EQ(Form->Items().size(), 2);
  Confirmed = true;
  ASSERT_TRUE(Form->DeleteWarehouse());
  EXPECT_EQ(U8(Form->StatusText()), "Usunięto magazyn ZAP - Zapas.");
  EXPECT_EQ(Form->Items().size(), 1);
  // The form raises at construction when it has no repository.
  EXPECT_THROW(TfrmWarehouses(nullptr, nullptr, Alfa, FullAccess()), EArgumentNilException);
}

TEST_F(WarehousesForm, EditorShowsRefusalsInTheErrorColourAndStaysOpen) {
  Stored(QStringLiteral("SKLEP"), QStringLiteral("Sklep"));
  TWarehouse Fresh;
  InitWarehouse(Fresh, FAlfa);
  TfrmWarehouse Editor(nullptr, FRepository.get(), Alfa, Fresh, QStringLiteral("Anna"), true);
  Editor.show();
  EXPECT_EQ(U8(Editor.TitleText()->text()), "Nowy magazyn");
  ASSERT_EQ(Editor.FooterButtons().size(), 2);
  EXPECT_EQ(U8(Editor.FooterButtons()[0]->text()), "Zapisz");
  struct TCase {
    const char* Code;
    const char* Name;
    const char* Status;
  };
  // Three refusals: an empty code; a reserved name matched after trimming and without regard to
  // case; and a code already used in the firm, matched without regard to case ("sklep" against
  // SKLEP). Each one keeps the entries.
  for (const TCase& Case : {TCase{"", "Hala", "Podaj skrót magazynu (np. SKLEP)."},
                            TCase{"HALA", " MAGAZYN główny ", "Nazwa „Magazyn główny” jest zarezerwowana dla magazynu głównego."},
                            TCase{"sklep", "Drugi sklep", "Skrót magazynu „sklep” jest już używany w tej firmie."}}) {
    Editor.CodeEdit()->setText(QString::fromUtf8(Case.Code));
    Editor.NameEdit()->setText(QString::fromUtf8(Case.Name));
    EXPECT_FALSE(Editor.Save()) << Case.Status;
    EXPECT_EQ(U8(Editor.StatusText()), Case.Status);
    EXPECT_TRUE(Editor.StatusIsError());
    EXPECT_EQ(U8(Editor.NameEdit()->text()), Case.Name) << "the entries stay";
  }
  // Only SKLEP is stored: none of the refused saves wrote a row.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn")), 1);
  // A differently cased letter with a diacritic is another name.
  Editor.CodeEdit()->setText(QStringLiteral("HALA"));
  Editor.NameEdit()->setText(QStringLiteral("Magazyn gŁówny"));
  // The warehouse is saved as inactive, and the editor's Warehouse() then carries the new id.
  Editor.ActiveCheck()->setChecked(false);
  ASSERT_TRUE(Editor.Save());
  EXPECT_GT(Editor.Warehouse().Id, 0);
  EXPECT_FALSE(Editor.Warehouse().Active);
}

TEST_F(WarehousesForm, WithoutTheEditRightAWarehouseOpensReadOnly) {
  const TWarehouse Shop = Stored(QStringLiteral("SKLEP"), QStringLiteral("Sklep"));
  // This access lacks the edit right: the form opens read-only with a plain status, and adding is
  // refused even though the add right is given.
  const TProductAccess ViewOnly = Access(AllRights(), {upView, upAdd});
  auto Form = Window(ViewOnly);
  EXPECT_EQ(U8(Form->StatusText()), U8(WarehousesReadOnlyText));
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_FALSE(Form->AddWarehouseButton()->isEnabled());
  EXPECT_FALSE(Form->AddWarehouse());
  ASSERT_TRUE(Form->SelectWarehouse(Shop.Id));
  // Edit stays enabled because it opens the warehouse for viewing; delete is refused before any
  // question is asked.
  EXPECT_TRUE(Form->EditButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteWarehouse());
  EXPECT_TRUE(Questions.isEmpty());

  // The default editor opens the warehouse with the single "Zamknij".
  QStringList Footers;
  // Inspects the default editor as it would open: a single footer button, a disabled code field
  // and a refused save. Answering mrClose makes EditWarehouse return false.
  OnWindow = [&](QDialog& ADialog) {
    if (auto* Editor = qobject_cast<TfrmWarehouse*>(&ADialog)) {
      for (QPushButton* Button : Editor->FooterButtons()) Footers << Button->text();
      Footers << Editor->TitleText()->text() << Editor->StatusText();
      EXPECT_FALSE(Editor->CodeEdit()->isEnabled());
      EXPECT_FALSE(Editor->Save());
    }
    return int(TfrmWarehouse::mrClose);
  };
  EXPECT_FALSE(Form->EditWarehouse());
  EXPECT_EQ(Text(Footers), "Zamknij\nSKLEP - Sklep\n" + U8(WarehousesReadOnlyText));
}

TEST_F(WarehousesForm, DrawnForALook) {
  // Drawings are made only when the PNG folder is set; the list is drawn at two widths and the
  // editor once.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  const TWarehouse Shop = Stored(QStringLiteral("SKLEP"), QStringLiteral("Sklep przy Rynku"));
  Stored(QStringLiteral("ARCH"), QStringLiteral("Archiwum"), false);
  Receive(Board.Id, "10", "4");
  Receive(Board.Id, "5", "2", Shop.Id);
  auto Form = Window();
  Form->resize(1100, Form->height());
  Draw(*Form, QStringLiteral("warehouses-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("warehouses-800"));
  TfrmWarehouse Editor(nullptr, FRepository.get(), Alfa, Shop, QStringLiteral("Anna"), true);
  Editor.show();
  Draw(Editor, QStringLiteral("warehouse"));
}
