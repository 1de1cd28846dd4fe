/*
 * Tests TfrmStockAssembly, the window that previews and stores the assembly or disassembly of a
 * goods item from its recipe of components. SetUp gives Chair a recipe of 3 boards at purchase
 * price 4 and 8 screws at 0.5, so one chair costs 3 * 4 + 8 * 0.5 = 16. Window builds and shows
 * the form for a product id, with disassembly and access as options. Rows reads the preview grid
 * as pipe-joined display texts, and Type simulates typing a new quantity. The tests check how the
 * preview follows the quantity, refusals before storing, shortages, warehouse choice, rights, the
 * picker, and the catalogue's assemble command ending in a stored document.
 */
#include "stock_ui/uStockAssemblyForm.h"

#include "stock_ui/uProductsForm.h"
#include "ui/uAppComboBox.h"
#include "stock_ui/uProductPickForm.h"
#include "uStockDocumentTestSupport.h"
#include "uCatalogueUiTest.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

class StockAssemblyForm : public TCatalogueUiTest {
protected:
  void SetUp() override {
    TCatalogueUiTest::SetUp();
    Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"), "100");
    Board = SaveItem(pkGoods, QStringLiteral("D-1"), QStringLiteral("Deska"), "0", QStringLiteral("23"), "4");
    Screw = SaveItem(pkGoods, QStringLiteral("W-1"), QStringLiteral("Wkręt"), "0", QStringLiteral("23"), "0.5");
    // Recipe amounts are per one chair, so the preview multiplies them by the quantity.
    AddComponent(Chair.Id, Board.Id, "3");
    AddComponent(Chair.Id, Screw.Id, "8");
  }

  // The form gets a fixed working date; product id 0 opens it with no product chosen.
  std::unique_ptr<TfrmStockAssembly> Window(int32_t AProductId, bool ADisassembly = false,
                                            const TProductAccess& AAccess = FullAccess()) {
    auto Form = std::make_unique<TfrmStockAssembly>(nullptr, FRepository.get(), Alfa, AAccess, ADisassembly,
                                                    D("2025-06-15"), AProductId);
    Form->show();
    return Form;
  }

  // The preview's rows: code, role, income, outcome, stock, shortage, price, value as shown.
  static QStringList Rows(const TfrmStockAssembly& AForm) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row) {
      QStringList Cells;
      for (int Column : {TfrmStockAssembly::colCode, TfrmStockAssembly::colRole, TfrmStockAssembly::colIncome,
                         TfrmStockAssembly::colOutcome, TfrmStockAssembly::colStock, TfrmStockAssembly::colShortage,
                         TfrmStockAssembly::colPrice, TfrmStockAssembly::colValue})
        Cells << AForm.View()->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }

  // Keystrokes into "Ilość:" after clearing it.
  static void Type(TfrmStockAssembly& AForm, const QString& AText) {
    // Selecting all and pressing Backspace empties the field first, so the typed text replaces the
    // old quantity rather than adding to it.
    AForm.QuantityEdit()->setFocus();
    AForm.QuantityEdit()->selectAll();
    KeyClick(AForm.QuantityEdit(), Qt::Key_Backspace);
    KeyClicks(AForm.QuantityEdit(), AText);
  }

  // Stored anew by SetUp for each test.
  TProduct Chair, Board, Screw;
};

TEST_F(StockAssemblyForm, PreviewFollowsEveryKeystrokeOfTheQuantity) {
  Receive(Board.Id, "10", "4");
  Receive(Screw.Id, "100", "0.5");
  // A service in the recipe (written past the editor's checks) gets no line.
  const TProduct Fitting = SaveItem(pkService, QStringLiteral("U-1"), QStringLiteral("Montaż"), "20");
  FConnection->ExecSQL(QStringLiteral("INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) "
                                      "VALUES (%1, %2, 3, 1)").arg(Chair.Id).arg(Fitting.Id));
  auto Form = Window(Chair.Id);
  EXPECT_EQ(U8(Form->TitleText()->text()), "Kompletacja");
  EXPECT_EQ(U8(Form->ProductEdit()->text()), U8(ProductCaption(Chair)));
  // The warehouse choice is hidden while the company has only its main warehouse.
  EXPECT_FALSE(Form->WarehouseCombo()->isVisibleTo(Form.get())) << "only the main warehouse";
  EXPECT_EQ(Form->InitialControl(), Form->QuantityEdit());
  // The product line gains 1 at 16; the components go out as 3 * 4 = 12 and 8 * 0.5 = 4, shown as
  // negative values. Components allow 10 / 3 = 3 chairs (the screws allow 100 / 8 = 12).
  EXPECT_EQ(Text(Rows(*Form)), "K-1|towar|1||0||16,00|16,00\n"
                               "D-1|składnik||3|10||4,00|-12,00\n"
                               "W-1|składnik||8|100||0,50|-4,00");
  EXPECT_EQ(U8(Form->InfoText()), "Koszt 1 szt.: 16,00 zł, wartość dokumentu: 16,00 zł. Składników na stanie wystarczy "
                                  "na 3 szt.");

  // For 4 chairs, 12 boards are needed but only 10 are in stock, so the shortage column shows 2.
  Type(*Form, QStringLiteral("4"));
  EXPECT_EQ(Text(Rows(*Form)), "K-1|towar|4||0||16,00|64,00\n"
                               "D-1|składnik||12|10|2|4,00|-48,00\n"
                               "W-1|składnik||32|100||0,50|-16,00");
  EXPECT_EQ(U8(Form->InfoText()),
            "Koszt 1 szt.: 16,00 zł, wartość dokumentu: 64,00 zł. Składników na stanie wystarczy na 3 szt. Brakuje: D-1 "
            "Deska: potrzeba 12 szt., na stanie 10 szt.");
  // "2," on the way to "2,5" already counts as 2.
  Type(*Form, QStringLiteral("2,"));
  EXPECT_EQ(Form->Quantity(), C("2"));
  // At 2.5 chairs, the value is 2.5 * 16 = 40 and 7.5 boards are enough, so no shortage is left.
  KeyClicks(Form->QuantityEdit(), QStringLiteral("5"));
  EXPECT_EQ(Form->Quantity(), C("2.5"));
  EXPECT_EQ(U8(Rows(*Form).value(0)), "K-1|towar|2,5||0||16,00|40,00");
  EXPECT_TRUE(Form->Shortages().isEmpty());
}

TEST_F(StockAssemblyForm, ChecksRefuseBeforeTheStore) {
  struct TCase {
    const char* Quantity;
    const char* Status;
  };
  Receive(Board.Id, "30", "4");
  Receive(Screw.Id, "100", "0.5");
  auto Form = Window(Chair.Id);
  // A zero quantity and one too large are both refused with their own status; the preview is
  // emptied and the focus goes back to the quantity.
  for (const TCase& Case : {TCase{"0", "Ilość musi być większa od zera."},
                            TCase{"100000000", "Ilość jest zbyt duża."}}) {
    Form->QuantityEdit()->SetValue(C(Case.Quantity));
    EXPECT_TRUE(Rows(*Form).isEmpty()) << Case.Quantity;
    EXPECT_FALSE(Form->Save()) << Case.Quantity;
    EXPECT_EQ(U8(Form->StatusText()), Case.Status);
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_EQ(Form->focusWidget(), Form->QuantityEdit()) << Case.Quantity;
  }
  // Quantity 0 still shows the cost, the document's value being 0.
  Form->QuantityEdit()->SetValue(C("0"));
  // With 30 boards the components allow 30 / 3 = 10 chairs.
  EXPECT_EQ(U8(Form->InfoText()), "Koszt 1 szt.: 16,00 zł, wartość dokumentu: 0,00 zł. Składników na stanie wystarczy "
                                  "na 10 szt.");
  // The query confirms that no refused save stored a document.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE rodzaj = 5")), 0);

  // A set as product, an item without a recipe and no item at all.
  const TProduct Set = SaveItem(pkSet, QStringLiteral("Z-1"), QStringLiteral("Zestaw"), "50");
  AddComponent(Set.Id, Board.Id, "1");
  // A set cannot be assembled: SetProduct refuses it, and Save then repeats the same reason.
  EXPECT_FALSE(Form->SetProduct(Set.Id));
  EXPECT_EQ(U8(Form->InfoText()), "Kompletuje się tylko towary (zestaw sprzedaje się jako całość - bez kompletacji).");
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Kompletuje się tylko towary (zestaw sprzedaje się jako całość - bez kompletacji).");
  auto Plain = Window(Board.Id);
  EXPECT_EQ(U8(Plain->InfoText()),
            "Towar D-1 Deska nie ma receptury - dodaj składniki w oknie towaru (zakładka „Składniki”).");
  // With no product, the pick button takes the first focus, Save asks for a product, and an
  // unknown id is reported as not found.
  auto Empty = Window(0);
  EXPECT_EQ(U8(Empty->InfoText()), "Wybierz towar z recepturą (składnikami) i podaj ilość.");
  EXPECT_EQ(Empty->InitialControl(), Empty->PickButton());
  EXPECT_FALSE(Empty->Save());
  EXPECT_EQ(U8(Empty->StatusText()), "Wybierz towar z recepturą.");
  EXPECT_EQ(Empty->focusWidget(), Empty->PickButton());
  EXPECT_FALSE(Empty->SetProduct(999));
  EXPECT_EQ(U8(Empty->StatusText()), "Nie znaleziono towaru w kartotece.");
  // A null repository makes the constructor throw.
  EXPECT_THROW(TfrmStockAssembly(nullptr, nullptr, Alfa, FullAccess(), false, QDate(), 0), EArgumentNilException);
}

TEST_F(StockAssemblyForm, DisassemblyBeyondStockShowsTheShortageAndIsRefused) {
  Receive(Chair.Id, "2", "8");
  auto Form = Window(Chair.Id, true);
  EXPECT_EQ(U8(Form->TitleText()->text()), "Dekompletacja");
  EXPECT_EQ(U8(Form->SaveButton()->text()), "Dekompletuj");
  // Disassembling 5 chairs with 2 in stock: the product goes out (5 * 16 = 80, shortage 3) and the
  // components come in, 15 * 4 = 60 and 40 * 0.5 = 20.
  Form->QuantityEdit()->SetValue(C("5"));
  EXPECT_EQ(Text(Rows(*Form)), "K-1|towar||5|2|3|16,00|-80,00\n"
                               "D-1|składnik|15||0||4,00|60,00\n"
                               "W-1|składnik|40||0||0,50|20,00");
  EXPECT_EQ(U8(Form->InfoText()), "Koszt 1 szt.: 16,00 zł, wartość dokumentu: 80,00 zł. Stan towaru: 2 szt. Brakuje: K-1 "
                                  "Krzesło: potrzeba 5 szt., na stanie 2 szt.");
  // Disassembly may not take the product's stock below zero, so the save is refused and nothing is
  // marked saved.
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Za mało towaru na stanie (stan nie może spaść poniżej zera): K-1 Krzesło: potrzeba 5 "
                                    "szt., na stanie 2 szt.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_FALSE(Form->WasSaved());

  // Within the stock it is stored in the chosen day with the description.
  Form->QuantityEdit()->SetValue(C("2"));
  Form->DescriptionEdit()->setText(QStringLiteral("Rozbiórka"));
  Form->DateEdit()->SetDate(D("2025-06-10"));
  // Taking apart 2 chairs stores the document on the chosen day with its description. It brings in
  // 2 * 3 = 6 boards, and Board had none before.
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(U8(StockDocumentNumber(Form->Document())), "DKP 1/2025");
  EXPECT_EQ(Form->Document().Date, D("2025-06-10"));
  EXPECT_EQ(U8(Form->Document().Description), "Rozbiórka");
  EXPECT_EQ(U8(Form->Document().CreatedBy), "Anna Nowak");
  EXPECT_EQ(FRepository->StockOf(Board.Id), C("6"));
}

// The components' stock that the KPL sentence counts is that of the chosen warehouse.
TEST_F(StockAssemblyForm, AssemblableQuantityCountsTheChosenWarehouse) {
  const TProduct Lamp = SaveItem(pkGoods, QStringLiteral("L-1"), QStringLiteral("Lampa"));
  // Each lamp takes 2 bulbs at 1, so one lamp costs 2. The shop warehouse holds 10 bulbs and the
  // main one (id 0) holds 3.
  const TProduct Bulb = SaveItem(pkGoods, QStringLiteral("A"), QStringLiteral("Żarówka"), "0", QStringLiteral("23"), "1");
  AddComponent(Lamp.Id, Bulb.Id, "2");
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  Receive(Bulb.Id, "10", "1", Shop);
  Receive(Bulb.Id, "3", "1", 0);
  auto Form = Window(Lamp.Id);
  ASSERT_TRUE(Form->WarehouseCombo()->isVisibleTo(Form.get()));
  ASSERT_EQ(Form->WarehouseCombo()->count(), 2);
  EXPECT_EQ(U8(Form->WarehouseCombo()->itemText(0)), "Magazyn główny");
  EXPECT_EQ(Form->SelectedWarehouseId(), 0);
  // From the main warehouse, 3 / 2 = 1 lamp can be made, so a quantity of 2 needs 4 bulbs and
  // shows a shortage.
  EXPECT_EQ(U8(Form->InfoText()), "Koszt 1 szt.: 2,00 zł, wartość dokumentu: 2,00 zł. Składników na stanie wystarczy na "
                                  "1 szt.");
  Form->QuantityEdit()->SetValue(C("2"));
  EXPECT_EQ(U8(Form->InfoText()), "Koszt 1 szt.: 2,00 zł, wartość dokumentu: 4,00 zł. Składników na stanie wystarczy na "
                                  "1 szt. Brakuje: A Żarówka: potrzeba 4 szt., na stanie 3 szt.");
  EXPECT_FALSE(Form->Save());
  // Switching to the shop recounts to 10 / 2 = 5. The save then goes through, and the lamps are
  // stored in the shop.
  Form->WarehouseCombo()->setCurrentIndex(1);
  EXPECT_EQ(Form->SelectedWarehouseId(), Shop);
  EXPECT_EQ(U8(Form->InfoText()), "Koszt 1 szt.: 2,00 zł, wartość dokumentu: 4,00 zł. Składników na stanie wystarczy na "
                                  "5 szt.");
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(Form->Document().WarehouseId, Shop);
  EXPECT_EQ(FRepository->StockOf(Lamp.Id, 0, Shop), C("2"));
}

// With only the view right on stock documents the form is read-only: its controls are disabled,
// but the preview is still built.
TEST_F(StockAssemblyForm, WithoutTheAddRightNothingCanBeChosenOrSaved) {
  Receive(Board.Id, "30", "4");
  Receive(Screw.Id, "100", "0.5");
  auto Form = Window(Chair.Id, false, Access(AllRights(), {upView}));
  EXPECT_FALSE(Form->CanEdit());
  EXPECT_EQ(U8(Form->StatusText()), "Tylko podgląd - brak uprawnienia do dokumentów magazynowych.");
  EXPECT_FALSE(Form->StatusIsError());
  for (QWidget* Control : std::initializer_list<QWidget*>{Form->PickButton(), Form->QuantityEdit(), Form->DateEdit(),
                                                          Form->DescriptionEdit(), Form->SaveButton()})
    EXPECT_FALSE(Control->isEnabled()) << Control->objectName().toStdString();
  EXPECT_EQ(Rows(*Form).size(), 3) << "the preview still shows";
  int Picks = 0;
  Form->SetPicker([&](const TProductFilter&, TProduct&) { return ++Picks > 0; });
  // PickProduct refuses before calling the picker, and Save refuses with the lock message.
  EXPECT_FALSE(Form->PickProduct());
  EXPECT_EQ(Picks, 0);
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Tylko podgląd - zapis dokumentów magazynowych jest zablokowany.");
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE rodzaj = 5")), 0);
}

TEST_F(StockAssemblyForm, PickerOffersActiveGoodsWithARecipe) {
  auto Form = Window(0);
  TProductFilter Asked;
  // The picker is asked for active goods only; the chosen Chair loads its 3 preview lines.
  Form->SetPicker([&](const TProductFilter& AFilter, TProduct& AProduct) {
    Asked = AFilter;
    AProduct = Chair;
    return true;
  });
  ASSERT_TRUE(Form->PickProduct());
  EXPECT_TRUE(Asked.Kinds == TProductKinds{pkGoods});
  EXPECT_FALSE(Asked.IncludeInactive);
  EXPECT_EQ(Form->Product().Id, Chair.Id);
  EXPECT_EQ(Form->Lines().size(), 3);
  // The default picker is the product picker titled for recipes, offering only items with one.
  QStringList Titles;
  int Offered = -1;
  OnWindow = [&](QDialog& ADialog) {
    Titles << ADialog.windowTitle();
    if (auto* Pick = qobject_cast<TfrmProductPick*>(&ADialog)) Offered = static_cast<int>(Pick->Items().size());
    return int(mrCancel);
  };
  // The default picker is the product pick dialog titled for recipes. Among the stored items only
  // Chair has components, so it offers 1 item.
  auto Default = Window(0);
  EXPECT_FALSE(Default->PickProduct());
  EXPECT_EQ(Titles, QStringList{QStringLiteral("Wybór towaru z recepturą")});
  EXPECT_EQ(Offered, 1);
}

// "Kompletuj..." of the catalogue opens this window on the focused item and names the stored KPL.
TEST_F(StockAssemblyForm, CatalogueAssemblyEndsWithTheSavedDocument) {
  Receive(Board.Id, "30", "4");
  Receive(Screw.Id, "100", "0.5");
  TProducts Shown;
  // Answers only the assembly dialog: it records the product, stores 2 pieces and closes with OK.
  // Any other dialog is cancelled.
  OnWindow = [&](QDialog& ADialog) {
    auto* Form = qobject_cast<TfrmStockAssembly*>(&ADialog);
    if (!Form) return int(mrCancel);
    Shown << Form->Product();
    Form->QuantityEdit()->SetValue(C("2"));
    return Form->Save() ? int(mrOk) : int(mrCancel);
  };
  TfrmProducts Catalogue(nullptr, FRepository.get(), Alfa, FullAccess(), pcmGoods, D("2025-06-15"));
  Catalogue.show();
  ASSERT_TRUE(Catalogue.SelectProduct(Chair.Id));
  ASSERT_TRUE(Catalogue.AssembleButton()->isVisible());
  // The catalogue opens the assembly on the focused Chair and then reports the stored document and
  // the new stock.
  Catalogue.AssembleButton()->click();
  ASSERT_EQ(Shown.size(), 1);
  EXPECT_EQ(Shown[0].Id, Chair.Id);
  EXPECT_EQ(U8(Catalogue.StatusText()), "Zapisano kompletację KPL 1/2025.");
  EXPECT_EQ(FRepository->StockOf(Chair.Id), C("2"));
}

TEST_F(StockAssemblyForm, DrawnForALook) {
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  // A second warehouse makes the warehouse choice visible in the images, which are drawn at two
  // widths.
  FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  Receive(Board.Id, "10", "4");
  Receive(Screw.Id, "100", "0.5");
  auto Form = Window(Chair.Id);
  Form->QuantityEdit()->SetValue(C("4"));
  Form->resize(1100, Form->height());
  Draw(*Form, QStringLiteral("assembly-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("assembly-800"));
}
