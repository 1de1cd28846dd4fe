/*
 * Tests the product catalogue window TfrmProducts in goods and services modes, against catalogue
 * data built with the TCatalogueUiTest helpers such as SaveItem, Receive, Order and AddComponent.
 * The fixture's Window builds and shows a form whose confirmation hook is recorded, SavingEditor
 * stands in for the item editor and stores what it is given, and Cell, Shown, Codes and
 * VisibleCaptions read the grid back as text. Each test arranges data, opens a window, drives it
 * through its public methods or simulated keys and clicks, and compares titles, columns, rows,
 * summary and status texts. Several tests swap the editor, assembly or confirmation callbacks to
 * see what the form passes to them and how it reacts when they return true or false.
 */
#include "stock_ui/uProductsForm.h"

#include "stock_ui/uProductForm.h"
#include "stock_ui/uStockWindows.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppMdi.h"
#include "uCatalogueUiTest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <memory>

namespace {

// Fixture shared by the catalogue tests; ConfirmAnswer and Edited are per-test state read by the
// callbacks that Window and SavingEditor install.
class TProductsFormTest : public TCatalogueUiTest {
protected:
  // Builds the form on the shared repository for company Alfa with a fixed working date. Every
  // confirmation question is appended to Questions and answered with the current ConfirmAnswer, so
  // a test can change the answer between calls. The form is shown because several checks use
  // isVisible, which is false for every widget of a hidden window.
  std::unique_ptr<TfrmProducts> Window(TProductCatalogMode AMode = pcmGoods, const TProductAccess& AAccess = FullAccess()) {
    auto Form = std::make_unique<TfrmProducts>(nullptr, FRepository.get(), Alfa, AAccess, AMode, QDate(2025, 6, 1));
    Form->SetConfirm([this](const QString& AQuestion) {
      Questions << AQuestion;
      return ConfirmAnswer;
    });
    Form->show();
    return Form;
  }

  // An editor that saves the item it is given after AFill; counts its calls and keeps what it got.
  TProductEditorFunc SavingEditor(std::function<void(TProduct&)> AFill = {}) {
    return [this, AFill](TProduct& AProduct) {
      Edited << AProduct;
      if (AFill) AFill(AProduct);
      // A blank name gets a default, so an editor called without AFill still stores a nameless
      // item under a name.
      if (AProduct.Name.isEmpty()) AProduct.Name = QStringLiteral("Nowa pozycja");
      FRepository->SaveProduct(AProduct, QStringLiteral("Anna"));
      // Returning true tells the form that the edit was stored, which makes it reload and report
      // the change.
      return true;
    };
  }

  // Scans every grid row for the id column value rather than relying on row order. When the item
  // is filtered out, the "(no row)" text makes any comparison fail with a readable value.
  static QVariant Cell(const TfrmProducts& AForm, int32_t AId, int AColumn) {
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row)
      if (GridValue(AForm.View(), Row, TfrmProducts::colId).toInt() == AId) return GridValue(AForm.View(), Row, AColumn);
    return QStringLiteral("(no row)");
  }
  // Currency cells go through AmountText, so a stock value of 25 reads "25" and not a raw variant.
  // Other cells use toString.
  static QString Shown(const TfrmProducts& AForm, int32_t AId, int AColumn) {
    const QVariant Value = Cell(AForm, AId, AColumn);
    return AppGridIsCurrency(Value) ? AmountText(AppGridCurrency(Value)) : Value.toString();
  }
  // Codes come from the form's Items in order, so the result also checks sorting and filtering.
  static QStringList Codes(const TfrmProducts& AForm) {
    QStringList Result;
    for (const TProduct& Item : AForm.Items()) Result << Item.Code;
    return Result;
  }
  // Walks display positions rather than column indexes, so the list follows the on-screen order
  // and leaves out hidden columns.
  static QStringList VisibleCaptions(const TfrmProducts& AForm) {
    QStringList Result;
    for (int Position = 0; Position < AForm.View()->ColumnCount(); ++Position)
      if (AForm.View()->ColumnAtPosition(Position)->Visible()) Result << AForm.View()->ColumnAtPosition(Position)->Caption();
    return Result;
  }
  // The window table's session of Alfa with the administrator logged in.
  void SetAdminSession(TStockWindows& AWindows) {
    TUser User;
    User.Id = 1;
    User.Login = QStringLiteral("Admin");
    User.IsAdmin = true;
    AWindows.SetSession(FRepository.get(), Alfa, User);
  }
  // Reads the id column of the focused row, which is how the tests tell which item keeps or gets
  // the focus.
  static int32_t FocusedId(const TfrmProducts& AForm) {
    return static_cast<int32_t>(FocusedGridKey(AForm.View(), TfrmProducts::colId));
  }

  // Answer returned by the confirmation hook installed in Window; true unless a test clears it.
  bool ConfirmAnswer = true;
  // Copies of every item handed to SavingEditor, in call order. Each copy is taken before AFill
  // runs, so it shows the values the form prefilled.
  TProducts Edited;
};

TEST_F(TProductsFormTest, GoodsWithStockShowAvailabilityReservationsAndValue) {
  // Chair costs 100 net at 23% VAT with a purchase price of 2.5 and a minimum stock of 12; Table
  // costs 300 net.
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"), "100", QStringLiteral("23"), "2.5",
                                  [](TProduct& P) { P.MinStock = Currency::FromInt(12); P.Group = QStringLiteral("Meble"); });
  const TProduct Table = SaveItem(pkGoods, QStringLiteral("S-1"), QStringLiteral("Stół"), "300");
  const TProduct Set = SaveItem(pkSet, QStringLiteral("Z-1"), QStringLiteral("Zestaw jadalny"), "500");
  AddComponent(Set.Id, Chair.Id, "4");
  AddComponent(Set.Id, Table.Id, "1");
  Receive(Chair.Id, "10", "2.5");
  Receive(Table.Id, "1", "100");
  // The customer order reserves 4 chairs and the supplier order counts 20 as ordered, so available
  // becomes 10 - 4 = 6.
  Order(sokCustomer, Chair.Id, "4");
  Order(sokSupplier, Chair.Id, "20");

  auto Form = Window();
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kartoteka towarów"));
  EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("Alfa (NIP 123-456-32-18)"));
  EXPECT_EQ(VisibleCaptions(*Form),
            QStringList({"Kod", "Nazwa", "Rodzaj", "Grupa", "J.m.", "VAT", "Cena netto", "Cena brutto", "Cena zakupu", "Stan",
                         "Dostępne", "Zarezerwowane", "Zamówione", "Wartość stanu", "Stan min.", "Składniki", "GTIN", "PKWiU",
                         "GTU", "Aktywna"}));
  // Ordered by name.
  EXPECT_EQ(Codes(*Form), QStringList({"K-1", "S-1", "Z-1"}));
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colStock), "10");
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colAvailable), "6");
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colReserved), "4");
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colOrdered), "20");
  // Stock value is 10 received at 2.5 = 25. Gross price is 100 * 1.23 = 123.
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colStockValue), "25");
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colMinStock), "12");
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colGrossPrice), "123");
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colVat), "23%");
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colKind), "Towar");
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colActive), "tak");
  // Zero reservations and an unset minimum stock show as empty cells rather than "0".
  EXPECT_EQ(Shown(*Form, Table.Id, TfrmProducts::colReserved), "");
  EXPECT_EQ(Shown(*Form, Table.Id, TfrmProducts::colMinStock), "");
  // A set: no stock, value or purchase price of its own; available is what its components allow (10 / 4, 1 / 1).
  EXPECT_EQ(Shown(*Form, Set.Id, TfrmProducts::colStock), "");
  EXPECT_EQ(Shown(*Form, Set.Id, TfrmProducts::colStockValue), "");
  EXPECT_EQ(Shown(*Form, Set.Id, TfrmProducts::colPurchasePrice), "");
  EXPECT_EQ(Shown(*Form, Set.Id, TfrmProducts::colAvailable), "1");
  EXPECT_EQ(Shown(*Form, Set.Id, TfrmProducts::colComponents), "2");
  EXPECT_EQ(Shown(*Form, Set.Id, TfrmProducts::colKind), "Zestaw");
  // The summary total is 25 for chairs plus 1 * 100 for the table = 125. Only Chair is below its
  // minimum (10 < 12), so the count is 1.
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Pozycji: 3 z 3. Wartość stanu (ceny zakupu): 125,00 zł. Poniżej stanu "
                                                "minimalnego: 1."));
  // On opening, the first row by name (Chair) is focused.
  EXPECT_EQ(FocusedId(*Form), Chair.Id);
}

// Here the item rights are full but the stock rights are empty, so stock must vanish from columns,
// cells, summary and commands.
TEST_F(TProductsFormTest, WithoutTheStockRightNoStockIsShown) {
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  Receive(Chair.Id, "10");
  auto Form = Window(pcmGoods, Access(AllRights(), {}));
  EXPECT_FALSE(Form->ShowsStock());
  for (const char* Caption : {"Stan", "Dostępne", "Zarezerwowane", "Zamówione", "Wartość stanu", "Stan min."})
    EXPECT_FALSE(VisibleCaptions(*Form).contains(QString::fromUtf8(Caption))) << Caption;
  // The stock columns are also excluded from column customization, so the user cannot bring them
  // back.
  for (const int Column : {TfrmProducts::colStock, TfrmProducts::colAvailable, TfrmProducts::colStockValue})
    EXPECT_FALSE(Form->View()->ColumnAtPosition(Column)->VisibleForCustomization());
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colStock), "");
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Pozycji: 1 z 1."));
  // Even with an assembly step supplied, the assemble command stays hidden without stock rights.
  Form->SetAssembly([](int32_t, TStockDocument&) { return true; });
  EXPECT_FALSE(Form->AssembleButton()->isVisible());
}

// Services mode lists only pkService items and hides the goods-only controls: the filter list,
// sets, assembly and stock columns.
TEST_F(TProductsFormTest, ServicesModeHidesTheGoodsParts) {
  SaveItem(pkService, QStringLiteral("U-1"), QStringLiteral("Montaż"), "80");
  SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  auto Form = Window(pcmServices);
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kartoteka usług"));
  EXPECT_EQ(Form->AddProductButton()->text(), QStringLiteral("Dodaj usługę"));
  EXPECT_FALSE(Form->FilterCombo()->isVisible());
  EXPECT_FALSE(Form->AddSetButton()->isVisible());
  EXPECT_FALSE(Form->AssembleButton()->isVisible());
  EXPECT_FALSE(Form->ShowsStock());
  EXPECT_EQ(VisibleCaptions(*Form), QStringList({"Kod", "Nazwa", "Grupa", "J.m.", "VAT", "Cena netto", "Cena brutto", "PKWiU",
                                                 "GTU", "Aktywna"}));
  EXPECT_EQ(Codes(*Form), QStringList({"U-1"}));
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Pozycji: 1 z 1."));
}

// An empty catalogue replaces the counts with advice that depends on the mode.
TEST_F(TProductsFormTest, AnEmptyCatalogueSaysSo) {
  EXPECT_EQ(Window(pcmGoods)->SummaryText(),
            QStringLiteral("Kartoteka towarów jest pusta - dodaj towary i zestawy (zestaw sprzedaje się jako całość, a ze "
                           "stanu schodzą jego składniki)."));
  auto Services = Window(pcmServices);
  EXPECT_EQ(Services->SummaryText(),
            QStringLiteral("Kartoteka usług jest pusta - dodaj usługi, które sprzedajesz (nazwa, jednostka, cena i stawka VAT "
                           "trafią na fakturę)."));
  // With no items, SelectedIndex is -1, the edit button is disabled and EditProduct refuses.
  EXPECT_EQ(Services->SelectedIndex(), -1);
  EXPECT_FALSE(Services->EditButton()->isEnabled());
  EXPECT_FALSE(Services->EditProduct());
}

TEST_F(TProductsFormTest, TheShowListTheInactiveCheckAndTheSearchFilter) {
  // Chair has a minimum of 5 but only 3 in stock. Board has a group and a GTIN to search by. Bench
  // gets Board as a component, X-1 is inactive and Z-1 is a set.
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło dębowe"), "0", QStringLiteral("23"), "0",
                                  [](TProduct& P) { P.MinStock = Currency::FromInt(5); });
  const TProduct Board = SaveItem(pkGoods, QStringLiteral("D-1"), QStringLiteral("Deska"), "0", QStringLiteral("23"), "0",
                                  [](TProduct& P) { P.Group = QStringLiteral("Drewno"); P.Gtin = QStringLiteral("5901234123457"); });
  const TProduct Bench = SaveItem(pkGoods, QStringLiteral("L-1"), QStringLiteral("Ławka"));
  SaveItem(pkSet, QStringLiteral("Z-1"), QStringLiteral("Zestaw"));
  SaveItem(pkGoods, QStringLiteral("X-1"), QStringLiteral("Wycofany"), "0", QStringLiteral("23"), "0",
           [](TProduct& P) { P.Active = false; });
  AddComponent(Bench.Id, Board.Id, "2");
  Receive(Chair.Id, "3");
  auto Form = Window();
  struct TCase {
    TProductListFilter Filter;
    bool Inactive;
    const char* Search;
    QStringList Codes;
  };
  // plfAssembled finds only L-1, the goods item with a component; plfBelowMinimum finds only K-1.
  // X-1 appears only when inactive items are included.
  const TCase Cases[] = {
      {plfAll, false, "", {"D-1", "K-1", "L-1", "Z-1"}},
      {plfGoods, false, "", {"D-1", "K-1", "L-1"}},
      {plfSets, false, "", {"Z-1"}},
      {plfAssembled, false, "", {"L-1"}},
      {plfBelowMinimum, false, "", {"K-1"}},
      {plfAll, true, "", {"D-1", "K-1", "L-1", "X-1", "Z-1"}},
      // Folded: no Polish letters, no letter case; code, name, group and GTIN.
      {plfAll, false, "  krzeslo   DEBOWE ", {"K-1"}},
      {plfAll, false, "ławk", {"L-1"}},
      {plfAll, false, "drewno", {"D-1"}},
      {plfAll, false, "590123", {"D-1"}},
      {plfGoods, false, "z-1", {}},
  };
  // Each case sets both the search and the filter, so no case depends on the one before it.
  for (const TCase& Case : Cases) {
    Form->SetSearchText(QString::fromUtf8(Case.Search));
    Form->SetFilter(Case.Filter, Case.Inactive);
    EXPECT_EQ(Codes(*Form), Case.Codes) << Case.Search << " " << Case.Filter;
    // Only the first 13 characters are compared: "Pozycji: 4 z " is 13 characters with a one-digit
    // count, which leaves out the total and the rest of the summary.
    EXPECT_EQ(Form->SummaryText().left(13), QStringLiteral("Pozycji: %1 z ").arg(Case.Codes.size()));
  }
  // Typed into the box, the search filters at each keystroke and keeps the focused item when it stays.
  Form->SetSearchText(QString());
  Form->SetFilter(plfAll, false);
  Form->SelectProduct(Chair.Id);
  // "k" matches Deska, Krzesło and Ławka, but not Zestaw. X-1 is not shown because inactive items
  // are off. Chair stays in the list, so its focus is kept.
  KeyClicks(Form->SearchEdit(), QStringLiteral("k"));
  EXPECT_EQ(Codes(*Form), QStringList({"D-1", "K-1", "L-1"}));
  EXPECT_EQ(FocusedId(*Form), Chair.Id);
  // The text now reads "k-1", which only the code K-1 contains.
  KeyClicks(Form->SearchEdit(), QStringLiteral("-1"));
  EXPECT_EQ(Codes(*Form), QStringList({"K-1"}));
  // A blank that leaves the same items keeps the rows as they are.
  const int Rebuilds = Form->View()->Model()->RebuildCount();
  // The trailing blank is dropped when the text is folded, so the item set is unchanged and
  // RebuildCount must not grow.
  KeyClicks(Form->SearchEdit(), QStringLiteral(" "));
  EXPECT_EQ(Codes(*Form), QStringList({"K-1"}));
  EXPECT_EQ(Form->View()->Model()->RebuildCount(), Rebuilds);
  // The user's own choice of the list and of the check reloads too.
  Form->FilterCombo()->setCurrentIndex(plfSets);
  EXPECT_EQ(Codes(*Form), QStringList());
  // The total of 4 counts active items only. The value and the below-minimum count follow the
  // empty visible list.
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Pozycji: 0 z 4. Wartość stanu (ceny zakupu): 0,00 zł. Poniżej stanu "
                                                "minimalnego: 0."));
  Form->SearchEdit()->clear();
  // With the search cleared and inactive items included, the sets filter still shows only Z-1,
  // while AllItems holds all 5 stored items.
  Form->InactiveCheck()->setChecked(true);
  EXPECT_EQ(Codes(*Form), QStringList({"Z-1"}));
  EXPECT_EQ(Form->AllItems().size(), 5);
}

// The first goods item added gets the prefix code TOW-0001 and the defaults shown below; the form
// then focuses it and names it in the status.
TEST_F(TProductsFormTest, TheFirstGoodsItemGetsTheFirstCodeAndIsFocused) {
  auto Form = Window();
  Form->SetEditor(SavingEditor([](TProduct& P) { P.Name = QStringLiteral("Krzesło"); }));
  EXPECT_TRUE(Form->AddProduct());
  ASSERT_EQ(Edited.size(), 1);
  EXPECT_EQ(Edited[0].Code, QStringLiteral("TOW-0001"));
  EXPECT_EQ(Edited[0].Kind, pkGoods);
  EXPECT_EQ(Edited[0].UnitName, QStringLiteral("szt."));
  EXPECT_EQ(Edited[0].VatRate, QStringLiteral("23"));
  EXPECT_TRUE(Edited[0].Active);
  EXPECT_EQ(Edited[0].CompanyId, FAlfa);
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Dodano: TOW-0001 Krzesło (towar)."));
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_EQ(Codes(*Form), QStringList({"TOW-0001"}));
  EXPECT_EQ(FocusedId(*Form), Form->Items()[0].Id);

  // A service gets its own prefix and unit; an editor that saves nothing changes nothing.
  auto Services = Window(pcmServices);
  Services->SetEditor(SavingEditor());
  EXPECT_TRUE(Services->AddProduct());
  EXPECT_EQ(Edited.back().Code, QStringLiteral("USL-0001"));
  EXPECT_EQ(Edited.back().UnitName, QStringLiteral("usł."));
  // An editor returning false makes AddProduct return false; the list still holds only the one
  // service.
  Services->SetEditor([](TProduct&) { return false; });
  EXPECT_FALSE(Services->AddProduct());
  EXPECT_EQ(Services->Items().size(), 1);
}

// Adding a set resets a goods-only filter and the search so that the new set can be seen.
TEST_F(TProductsFormTest, AddingASetUnderOnlyGoodsShowsGoodsAndSetsWithTheSetFocused) {
  SaveItem(pkGoods, QStringLiteral("TOW-0001"), QStringLiteral("Krzesło"));
  auto Form = Window();
  Form->SetFilter(plfGoods, false);
  Form->SetSearchText(QStringLiteral("krz"));
  Form->SetEditor(SavingEditor([](TProduct& P) { P.Name = QStringLiteral("Komplet"); }));
  EXPECT_TRUE(Form->AddSet());
  EXPECT_EQ(Edited.back().Code, QStringLiteral("ZES-0001"));
  EXPECT_EQ(Edited.back().UnitName, QStringLiteral("kpl."));
  EXPECT_EQ(Form->FilterCombo()->currentIndex(), plfAll);
  EXPECT_TRUE(Form->SearchEdit()->text().isEmpty());
  // Ordered by name, "Komplet" comes before "Krzesło", so the new set is the first row and is
  // selected.
  EXPECT_EQ(Codes(*Form), QStringList({"ZES-0001", "TOW-0001"}));
  EXPECT_EQ(Form->Items()[Form->SelectedIndex()].Code, QStringLiteral("ZES-0001"));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Dodano: ZES-0001 Komplet (zestaw)."));
}

// Editing acts on the selected item, stores through the editor and reloads, so the new name shows
// in the selected row.
TEST_F(TProductsFormTest, EditingOpensByButtonEnterAndDoubleClickAndReloads) {
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  const TProduct Table = SaveItem(pkGoods, QStringLiteral("S-1"), QStringLiteral("Stół"));
  auto Form = Window();
  Form->SelectProduct(Table.Id);
  Form->SetEditor(SavingEditor([](TProduct& P) { P.Name = QStringLiteral("Stół duży"); }));
  Form->EditButton()->click();
  ASSERT_EQ(Edited.size(), 1);
  EXPECT_EQ(Edited[0].Id, Table.Id);
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano: S-1 Stół duży."));
  EXPECT_EQ(Form->Items()[Form->SelectedIndex()].Name, QStringLiteral("Stół duży"));

  // Enter in the grid, and a double click on a row; Shift+Enter does not edit.
  Form->SelectProduct(Chair.Id);
  Form->View()->setFocus();
  // Shift+Enter must leave Edited at one call; plain Enter and a double click each open the editor
  // once more.
  KeyClick(Form->View(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Edited.size(), 1);
  KeyClick(Form->View(), Qt::Key_Return);
  ASSERT_EQ(Edited.size(), 2);
  EXPECT_EQ(Edited[1].Id, Chair.Id);
  DoubleClickCurrent(Form->View());
  EXPECT_EQ(Edited.size(), 3);

  // A cancelled editor still reloads (units or components may have been stored) but reports nothing.
  Form->SetStatus(QString(), false);
  // This editor changes the row directly in the database and reports cancel, to show that the form
  // reloads even when the editor returns false.
  Form->SetEditor([this](TProduct& P) {
    FConnection->ExecSQL(QStringLiteral("UPDATE towar SET nazwa = 'Krzesło 2' WHERE id = %1").arg(P.Id));
    return false;
  });
  EXPECT_FALSE(Form->EditProduct());
  EXPECT_EQ(Form->Items()[Form->SelectedIndex()].Name, QStringLiteral("Krzesło 2"));
  EXPECT_TRUE(Form->StatusText().isEmpty());
}

// The item is deleted behind the open form. EditProduct must notice this before calling the
// editor, report an error and reload without it.
TEST_F(TProductsFormTest, EditingAnItemDeletedMeanwhileSaysSo) {
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  SaveItem(pkGoods, QStringLiteral("S-1"), QStringLiteral("Stół"));
  auto Form = Window();
  Form->SelectProduct(Chair.Id);
  FRepository->DeleteProduct(Chair.Id);
  Form->SetEditor(SavingEditor());
  EXPECT_FALSE(Form->EditProduct());
  EXPECT_TRUE(Edited.isEmpty());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Pozycja została usunięta z kartoteki."));
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Codes(*Form), QStringList({"S-1"}));
}

// Chair is a component of two sets, so deleting it must be refused after the confirmation. Spare
// is not used anywhere, so it can be deleted.
TEST_F(TProductsFormTest, DeletingAsksAndReportsTheUsesThatRefuseIt) {
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  const TProduct SetA = SaveItem(pkSet, QStringLiteral("Z-1"), QStringLiteral("Jadalnia"));
  const TProduct SetB = SaveItem(pkSet, QStringLiteral("Z-2"), QStringLiteral("Salon"));
  const TProduct Spare = SaveItem(pkGoods, QStringLiteral("S-1"), QStringLiteral("Stołek"));
  AddComponent(SetA.Id, Chair.Id, "4");
  AddComponent(SetB.Id, Chair.Id, "2");
  auto Form = Window();

  Form->SelectProduct(Chair.Id);
  // A declined confirmation returns false, deletes nothing, and still records the question text.
  ConfirmAnswer = false;
  EXPECT_FALSE(Form->DeleteProduct());
  EXPECT_EQ(Questions.back(), QStringLiteral("Usunąć z kartoteki: K-1 Krzesło (towar)? Pozycję używaną w dokumentach lub "
                                             "składach oznacza się jako nieaktywną zamiast usuwać."));
  EXPECT_EQ(Form->Items().size(), 4);

  ConfirmAnswer = true;
  EXPECT_FALSE(Form->DeleteProduct());
  const QString Refusal = Form->StatusText();
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_TRUE(Refusal.startsWith(QStringLiteral("Nie można usunąć pozycji K-1 Krzesło: jest składnikiem: "))) << Refusal.toStdString();
  // The sets using the item may be listed in either order, so both orders are accepted.
  EXPECT_TRUE(Refusal.contains(QStringLiteral("Z-1 Jadalnia, Z-2 Salon")) || Refusal.contains(QStringLiteral("Z-2 Salon, Z-1 Jadalnia")))
      << Refusal.toStdString();
  EXPECT_TRUE(Refusal.endsWith(QStringLiteral(". Zamiast usuwać, oznacz ją jako nieaktywną.")));
  EXPECT_EQ(Form->Items().size(), 4);

  Form->SelectProduct(Spare.Id);
  EXPECT_TRUE(Form->DeleteProduct());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Usunięto: S-1 Stołek."));
  EXPECT_FALSE(Form->StatusIsError());
  // After the delete, the names sort as Jadalnia, Krzesło, Salon, which gives Z-1, K-1, Z-2.
  EXPECT_EQ(Codes(*Form), QStringList({"Z-1", "K-1", "Z-2"}));
  // Checks the towar table directly, so the delete is confirmed in storage and not only in the
  // list.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM towar WHERE id = %1").arg(Spare.Id)), 0);
}

// Without SetConfirm, the form asks through its own dialog, which the fixture answers from Answers
// and records in QuestionTitles.
TEST_F(TProductsFormTest, TheDefaultConfirmationAsksWithNoAsTheDefault) {
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  auto Form = std::make_unique<TfrmProducts>(nullptr, FRepository.get(), Alfa, FullAccess(), pcmServices, QDate());
  // With no answer queued, the dialog returns false, i.e. "no" by default; its title is the window
  // title of the mode.
  EXPECT_FALSE(Form->Confirm()(QStringLiteral("Pytanie?")));
  EXPECT_EQ(QuestionTitles.back(), QStringLiteral("Kartoteka usług"));
  Answers.push_back(mrYes);
  EXPECT_TRUE(Form->Confirm()(QStringLiteral("Pytanie?")));
  // A null repository makes the constructor throw.
  EXPECT_THROW(TfrmProducts(nullptr, nullptr, Alfa, FullAccess(), pcmGoods), EArgumentException);
  Q_UNUSED(Chair);
}

// Each case pairs item rights with stock rights. Add needs upAdd on items, Delete is enabled only
// in the full-rights case, and the assemble command shows only when some stock right is given.
TEST_F(TProductsFormTest, ButtonsFollowTheRightsAndTheFocusedRow) {
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  const TProduct Board = SaveItem(pkGoods, QStringLiteral("D-1"), QStringLiteral("Deska"));
  AddComponent(Chair.Id, Board.Id, "3");
  struct TCase {
    TUserPermissions Products;
    TUserPermissions Stock;
    bool Add, Delete, AssembleShown;
  };
  const TCase Cases[] = {
      {AllRights(), AllRights(), true, true, true},
      {{upView}, {upView}, false, false, true},
      {{upView, upAdd}, {}, true, false, false},
  };
  int Assemblies = 0;
  for (const TCase& Case : Cases) {
    auto Form = Window(pcmGoods, Access(Case.Products, Case.Stock));
    // A form starts with its default assembly step; clearing it hides the command.
    EXPECT_TRUE(static_cast<bool>(Form->Assembly())) << "the assembly window is the default step";
    Form->SetAssembly({});
    EXPECT_FALSE(Form->AssembleButton()->isVisible()) << "no assembly step, no command";
    Form->SetAssembly([&Assemblies](int32_t, TStockDocument&) { return ++Assemblies > 0; });
    EXPECT_EQ(Form->AddProductButton()->isEnabled(), Case.Add);
    EXPECT_EQ(Form->AddSetButton()->isEnabled(), Case.Add);
    EXPECT_EQ(Form->DeleteButton()->isEnabled(), Case.Delete);
    EXPECT_TRUE(Form->EditButton()->isEnabled());
    EXPECT_TRUE(Form->RefreshButton()->isEnabled());
    EXPECT_EQ(Form->AssembleButton()->isVisible(), Case.AssembleShown);
    // Board has no components, so assembly is disabled on it. Chair has one, so assembly is
    // enabled there when stock may also be added.
    Form->SelectProduct(Board.Id);
    EXPECT_FALSE(Form->AssembleButton()->isEnabled());
    Form->SelectProduct(Chair.Id);
    EXPECT_EQ(Form->AssembleButton()->isEnabled(), Case.AssembleShown && CanAddStock(Access(Case.Products, Case.Stock)));
    // Without the add right, AddProduct must refuse before the editor is ever called.
    if (!Case.Add) {
      Form->SetEditor(SavingEditor());
      EXPECT_FALSE(Form->AddProduct());
      EXPECT_TRUE(Edited.isEmpty());
    }
  }
  // The assembly callbacks are installed but the button is never clicked, so none may run.
  EXPECT_EQ(Assemblies, 0);
}

TEST_F(TProductsFormTest, AssemblingReloadsAndNamesTheDocument) {
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  const TProduct Board = SaveItem(pkGoods, QStringLiteral("D-1"), QStringLiteral("Deska"), "0", QStringLiteral("23"), "4");
  // One chair takes 3 boards; 9 boards are received at 4.
  AddComponent(Chair.Id, Board.Id, "3");
  Receive(Board.Id, "9", "4");
  auto Form = Window();
  Form->SelectProduct(Chair.Id);
  QList<int32_t> Asked;
  Form->SetAssembly([this, &Asked](int32_t AProductId, TStockDocument& ADocument) {
    Asked << AProductId;
    ADocument = FRepository->SaveAssembly(FAlfa, AProductId, Currency::FromInt(2), QDate(2025, 6, 1), QString(), false,
                                          QStringLiteral("Anna"));
    return true;
  });
  ASSERT_TRUE(Form->AssembleButton()->isVisible());
  // The click passes the focused item's id to the assembly step, which stores an assembly of 2
  // chairs.
  Form->AssembleButton()->click();
  EXPECT_EQ(Asked, QList<int32_t>({Chair.Id}));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano kompletację KPL 1/2025."));
  // Stock is 2 chairs, and 9 - 2 * 3 = 3 boards are left. The focus stays on the assembled item
  // after the reload.
  EXPECT_EQ(Shown(*Form, Chair.Id, TfrmProducts::colStock), "2");
  EXPECT_EQ(Shown(*Form, Board.Id, TfrmProducts::colStock), "3");
  EXPECT_EQ(FocusedId(*Form), Chair.Id);
  // An assembly that stored nothing reports nothing.
  Form->SetStatus(QString(), false);
  Form->SetAssembly([](int32_t, TStockDocument&) { return false; });
  // A step that returns false stores nothing, so the status stays empty.
  EXPECT_FALSE(Form->AssembleProduct());
  EXPECT_TRUE(Form->StatusText().isEmpty());
}

TEST_F(TProductsFormTest, TheWindowTableFactoriesBuildBothModes) {
  SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  // The window table's factories build each mode from the table's session, with no parent, and
  // with the real editor and assembly steps as defaults.
  TStockWindows Windows;
  SetAdminSession(Windows);
  std::unique_ptr<QWidget> Goods(TfrmProducts::CreateGoods(Windows));
  std::unique_ptr<QWidget> Services(TfrmProducts::CreateServices(Windows));
  auto* GoodsForm = qobject_cast<TfrmProducts*>(Goods.get());
  auto* ServicesForm = qobject_cast<TfrmProducts*>(Services.get());
  ASSERT_TRUE(GoodsForm && ServicesForm);
  EXPECT_EQ(GoodsForm->Mode(), pcmGoods);
  EXPECT_EQ(ServicesForm->Mode(), pcmServices);
  EXPECT_EQ(GoodsForm->Items().size(), 1);
  EXPECT_EQ(Goods->parent(), nullptr);
  EXPECT_TRUE(static_cast<bool>(GoodsForm->Editor()));
  EXPECT_TRUE(static_cast<bool>(GoodsForm->Assembly())) << "the assembly window by default";
}

// Registers the goods factory under "PRODUCTS" and opens it by the lower-case key. The form is
// found by that name, docked as the only tab, and its own close button is hidden.
TEST_F(TProductsFormTest, OpenedFromTheWindowTableItIsATabWithoutItsCloseButton) {
  SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  QMainWindow Main;
  Main.resize(1400, 800);
  TAppMainForm::Set(&Main);
  TAppMdi::Initialize(&Main);
  Main.show();
  {
    TStockWindows Windows;
    SetAdminSession(Windows);
    Windows.SetCreateForm(QStringLiteral("PRODUCTS"), TfrmProducts::CreateGoods, &TfrmProducts::staticMetaObject);
    ASSERT_TRUE(Windows.Open(QStringLiteral("products")));
    auto* Form = qobject_cast<TfrmProducts*>(TAppMdi::Find(QStringLiteral("PRODUCTS")));
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(TAppMdi::WindowCount(), 1);
    EXPECT_FALSE(Form->findChild<QPushButton*>(QStringLiteral("btnClose"))->isVisible());
    EXPECT_EQ(Form->Items().size(), 1);
    // Opening the same key again must reuse the existing tab, so the window count stays at 1.
    ASSERT_TRUE(Windows.Open(QStringLiteral("PRODUCTS")));
    EXPECT_EQ(TAppMdi::WindowCount(), 1);
  }
  // The tabs are freed and the MDI and main-form registrations are cleared, so that later tests
  // start without them.
  TAppMdi::FreeAll();
  TAppMdi::Finalize();
  TAppMainForm::Set(nullptr);
}

// As a new user would: two goods added through the real editor, a receipt and an issue of them, then the
// stock and FIFO values in the list and in the editor.
TEST_F(TProductsFormTest, TwoNewGoodsReceivedAndIssuedShowTheirStockAndFifoValue) {
  auto Form = Window();
  QStringList Names{QStringLiteral("Krzesło"), QStringLiteral("Stół")};
  // Drives the real item editor: it sets the next name and clicks save. If the dialog is still
  // visible afterwards, the save was refused and this reports cancel.
  OnWindow = [&Names](QDialog& ADialog) {
    auto& Editor = dynamic_cast<TfrmProduct&>(ADialog);
    Editor.NameEdit()->setText(Names.takeFirst());
    Editor.SaveButton()->click();
    return Editor.isVisible() ? int(mrCancel) : Editor.result();
  };
  ASSERT_TRUE(Form->AddProduct());
  ASSERT_TRUE(Form->AddProduct());
  // The two new goods are numbered in sequence, TOW-0001 then TOW-0002.
  EXPECT_EQ(Codes(*Form), QStringList({"TOW-0001", "TOW-0002"}));
  const int32_t Chair = Form->Items()[0].Id;
  const int32_t Table = Form->Items()[1].Id;

  TStockDocument Receipt = InitStockDocument(FAlfa, sdkReceipt, QDate(2025, 3, 1));
  FRepository->SaveDocument(Receipt, QStringLiteral("Anna"));
  // Chair receives two lots, 10 at 2 and 5 at 3; Table receives 2 at 150.
  for (TStockLine Line : {InitStockLine(Chair, C("10"), C("2"), slrItem), InitStockLine(Chair, C("5"), C("3"), slrItem),
                          InitStockLine(Table, C("2"), C("150"), slrItem)})
    FRepository->SaveLine(Receipt.Id, Line, QStringLiteral("Anna"));
  TStockDocument Issue = InitStockDocument(FAlfa, sdkIssue, QDate(2025, 3, 2));
  FRepository->SaveDocument(Issue, QStringLiteral("Anna"));
  TStockLine Out = InitStockLine(Chair, C("12"), C("0"), slrItem);
  FRepository->SaveLine(Issue.Id, Out, QStringLiteral("Anna"));

  // The documents were written straight to the repository, so the list shows them only after a
  // refresh.
  Form->RefreshButton()->click();
  // FIFO: the 12 issued take the 10 at 2.00 and 2 at 3.00; 3 at 3.00 remain.
  EXPECT_EQ(Shown(*Form, Chair, TfrmProducts::colStock), "3");
  EXPECT_EQ(Shown(*Form, Chair, TfrmProducts::colStockValue), "9");
  // The purchase price shown is that of the lot left, 3.
  EXPECT_EQ(Shown(*Form, Chair, TfrmProducts::colPurchasePrice), "3");
  // Table keeps 2 at 150 = 300; the total is 9 + 300 = 309.
  EXPECT_EQ(Shown(*Form, Table, TfrmProducts::colStockValue), "300");
  EXPECT_EQ(Form->SummaryText(), QStringLiteral("Pozycji: 2 z 2. Wartość stanu (ceny zakupu): 309,00 zł. Poniżej stanu "
                                                "minimalnego: 0."));
  QString Info;
  QStringList Balances;
  // This time the editor dialog is only read, for its stock sentence and the running balance of
  // each movement, and then cancelled.
  OnWindow = [&](QDialog& ADialog) {
    auto& Editor = dynamic_cast<TfrmProduct&>(ADialog);
    Info = Editor.StockInfoText();
    for (const TStockMovement& Movement : Editor.Movements()) Balances << AmountText(Movement.Balance);
    return int(mrCancel);
  };
  Form->SelectProduct(Chair);
  EXPECT_FALSE(Form->EditProduct());
  EXPECT_EQ(Info, QStringLiteral("Stan: 3 szt., wartość (partie FIFO): 9,00 zł."));
  // The balances after each movement are 10, then 10 + 5 = 15, then 15 - 12 = 3.
  EXPECT_EQ(Balances, QStringList({"10", "15", "3"}));
}

// With VARENTA_STOCKUI_PNG set to a folder, the catalogue windows are drawn there for a look.
TEST_F(TProductsFormTest, DrawnForALook) {
  // Skipped unless a PNG folder is set. Otherwise it renders goods with stock, goods without stock
  // rights, and services.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło dębowe"), "149.99",
                                  QStringLiteral("23"), "62.5", [](TProduct& P) { P.MinStock = Currency::FromInt(12); P.Group = QStringLiteral("Meble"); });
  const TProduct Table = SaveItem(pkGoods, QStringLiteral("S-1"), QStringLiteral("Stół rozkładany"), "899", QStringLiteral("23"), "410");
  const TProduct Set = SaveItem(pkSet, QStringLiteral("Z-1"), QStringLiteral("Zestaw jadalny"), "1399", QStringLiteral("23"));
  SaveItem(pkService, QStringLiteral("U-1"), QStringLiteral("Montaż mebli"), "120", QStringLiteral("8"));
  AddComponent(Set.Id, Chair.Id, "4");
  AddComponent(Set.Id, Table.Id, "1");
  Receive(Chair.Id, "10", "62.5");
  Receive(Table.Id, "3", "410");
  Order(sokCustomer, Chair.Id, "4");
  auto Goods = Window();
  Goods->SetAssembly([](int32_t, TStockDocument&) { return false; });
  Draw(*Goods, QStringLiteral("catalogue-goods"));
  Draw(*Window(pcmGoods, Access({upView}, {})), QStringLiteral("catalogue-goods-no-stock"));
  Draw(*Window(pcmServices), QStringLiteral("catalogue-services"));
}

}  // namespace
