/*
 * Tests of the price list editor window, driven the way a user would drive it. The fixture builds
 * each form with two callbacks. The product picker records every filter it is asked with and
 * answers from PickId. The print procedure collects documents instead of printing them. Tests add
 * product and group items, apply price or discount rules, assign contractors and save through the
 * repository. They then check status texts, focus, grid rows and what was stored, using the
 * fixture's second repository to stand for another workstation changing the same list.
 */
#include "stock_ui/uPriceListForm.h"

#include "stock_ui/uStockPrints.h"
#include "ui/uAppComboBox.h"
#include "uPriceListUiTest.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Fixture with two products in different groups, Juice in Napoje and Apples in Owoce. The editor's
// group list is filled from products, so it holds exactly these two groups.
class PriceListForm : public TPriceListUiTest {
protected:
  void SetUp() override {
    TPriceListUiTest::SetUp();
    // Juice has a catalogue price of 9.99, which the tests expect as the catalogue and list price
    // of a newly picked item. They also expect 8,74 after a 12.5% discount.
    Juice = SaveItem(pkGoods, QStringLiteral("SOK"), QStringLiteral("Sok jabłkowy"), "9.99", QStringLiteral("23"), "0",
                     [](TProduct& P) { P.Group = QStringLiteral("Napoje"); });
    Apples = SaveItem(pkGoods, QStringLiteral("JAB"), QStringLiteral("Jabłka"), "4.5", QStringLiteral("8"), "0",
                      [](TProduct& P) { P.Group = QStringLiteral("Owoce"); });
  }

  // Opens an editor for Alfa with the given list and host contractors; ACanEdit false gives the
  // read-only preview. The form is returned to the test, which owns it.
  std::unique_ptr<TfrmPriceList> Editor(const TPriceList& AList, const QList<TStockParty>& AParties = {},
                                        bool ACanEdit = true) {
    auto Form = std::make_unique<TfrmPriceList>(nullptr, FPrices.get(), Alfa, AList, QStringLiteral("Anna Nowak"),
                                                AParties, ACanEdit);
    // The picker records each filter, even for picks it declines. It succeeds only when PickId is
    // nonzero and the repository finds that product, so a default TProduct with Id 0 makes
    // AddProduct fail.
    Form->SetPicker([this](const TProductFilter& AFilter, TProduct& AProduct) {
      Filters.append(AFilter);
      return PickId != 0 && FRepository->FindProduct(PickId, AProduct);
    });
    // Collected documents let tests inspect what would be printed without any printer or preview
    // dialog.
    Form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.append(ADocument); });
    Form->show();
    return Form;
  }

  // A list initialised for Alfa but never saved, so its Id is 0 until a save succeeds.
  TPriceList New() const {
    TPriceList List;
    List.InitNew(FAlfa);
    return List;
  }

  // AddProduct asks the picker, so PickId must be set before the call.
  bool Pick(TfrmPriceList& AForm, const TProduct& AProduct) {
    PickId = AProduct.Id;
    return AForm.AddProduct();
  }

  // Sets the rule and the value, then applies them to the selected item. For a group item the rule
  // index is ignored and the value becomes a discount.
  bool Apply(TfrmPriceList& AForm, int ARule, const char* AValue) {
    AForm.RuleCombo()->setCurrentIndex(ARule);
    AForm.ValueEdit()->SetValue(C(AValue));
    return AForm.ApplyRule();
  }

  // Shown texts of the columns from colItem through colListPrice for every row, joined by "|".
  static QStringList Items(const TfrmPriceList& AForm) {
    return Shown(AForm.ItemsView(), TfrmPriceList::colItem, TfrmPriceList::colListPrice);
  }

  TProduct Juice;
  TProduct Apples;
  // Zero makes the picker decline; Pick overwrites it on each call.
  int32_t PickId = 0;
  QList<TProductFilter> Filters;
  QList<TPrintDocument> Printed;
};

// A new list goes through creation, adding items, a failed save without a name, a successful save,
// and Execute with both an accepted and a cancelled dialog.
TEST_F(PriceListForm, ANewListIsBuiltSavedAndReturnedWithItsId) {
  auto Form = Editor(New());
  EXPECT_EQ(U8(Form->TitleText()->text()), "Nowy cennik");
  EXPECT_EQ(U8(Form->SubtitleText()->text()), "Alfa (NIP 123-456-32-18)");
  EXPECT_TRUE(Form->ActiveCheck()->isChecked());
  EXPECT_FALSE(Form->PartiesTab()->LayoutVisible());
  EXPECT_EQ(U8(Form->SummaryLabel()->text()),
            "Cennik jest pusty - dodaj towary z ceną albo grupy towarów z rabatem. Kontrahent z cennikiem dostaje cenę z "
            "cennika na fakturze i w zamówieniu (bez pozycji - cena z kartoteki).");
  EXPECT_FALSE(Form->DeleteItemButton()->isEnabled());
  EXPECT_FALSE(Form->ApplyButton()->isEnabled());
  // The two groups come from the products saved in SetUp.
  EXPECT_EQ(Form->GroupCombo()->count(), 2);

  // The default product has Id 0, so the picker declines; the filter is still recorded, which is
  // why two filters are expected next.
  EXPECT_FALSE(Pick(*Form, TProduct()));
  ASSERT_TRUE(Pick(*Form, Juice));
  ASSERT_EQ(Filters.size(), 2);
  // The editor asks for all product kinds and only active products.
  EXPECT_TRUE(Filters[0].Kinds.IsEmpty());
  EXPECT_FALSE(Filters[0].IncludeInactive);
  EXPECT_EQ(U8(Form->StatusText()), "Dodano SOK Sok jabłkowy z ceną z kartoteki - wpisz cenę albo rabat i zapisz cennik.");
  ASSERT_TRUE(Form->AddGroupItem(QStringLiteral("Owoce")));
  EXPECT_EQ(U8(Form->StatusText()), "Dodano grupę Owoce - wpisz rabat (%) i zapisz cennik.");
  // A new product row shows the catalogue price 9.99 as both catalogue and list price. A new group
  // row has no unit or prices and starts at a 0% discount.
  EXPECT_EQ(Text(Items(*Form)), "SOK Sok jabłkowy|towar|szt.|cena 9,99 zł|9,99|9,99\n"
                                "grupa: Owoce|grupa||rabat 0%||");
  // The row just added becomes the selected one: the group at index 1.
  EXPECT_EQ(Form->SelectedItemIndex(), 1);
  EXPECT_EQ(U8(Form->SummaryLabel()->text()),
            "Pozycji: 2 (towarów: 1, grup: 1). Kontrahentów: 0. Cena towaru ma pierwszeństwo przed rabatem grupy.");

  // Without a name: the message and the focus on "Nazwa:".
  Form->ValueEdit()->setFocus();
  // Focus is put on ValueEdit first so the test can see Save move it to the name field when the
  // name is missing.
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Podaj nazwę cennika (np. Hurt, Detal).");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->focusWidget(), Form->NameEdit());
  EXPECT_FALSE(Form->WasSaved());

  // Surrounding spaces do not count; the title after saving reads "Cennik Hurt".
  Form->NameEdit()->setText(QStringLiteral("  Hurt  "));
  ASSERT_TRUE(Form->Save());
  EXPECT_TRUE(Form->WasSaved());
  EXPECT_NE(Form->List().Id, 0);
  EXPECT_EQ(U8(Form->TitleText()->text()), "Cennik Hurt");
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano cennik Hurt.");
  // Saving stores the product's catalogue price 9.99 on the item.
  EXPECT_EQ(Form->List().Items[0].CatalogPrice, C("9.99"));

  // Execute closes on a save and hands back the stored list.
  OnWindow = [](QDialog& ADialog) {
    auto* Dialog = qobject_cast<TfrmPriceList*>(&ADialog);
    if (!Dialog) return int(mrCancel);
    Dialog->NameEdit()->setText(QStringLiteral("Detal"));
    return Dialog->Save() ? int(mrOk) : int(mrCancel);
  };
  TPriceList Retail = New();
  // Execute reports the save and writes the stored list, with its new Id and name, back into
  // Retail.
  ASSERT_TRUE(TfrmPriceList::Execute(FPrices.get(), Alfa, Retail, QStringLiteral("Anna"), {}));
  EXPECT_NE(Retail.Id, 0);
  EXPECT_EQ(U8(Retail.Name), "Detal");
  // Without the hook the list comes back unsaved, so Execute returns false and the Id stays 0.
  OnWindow = {};
  TPriceList Cancelled = New();
  EXPECT_FALSE(TfrmPriceList::Execute(FPrices.get(), Alfa, Cancelled, QStringLiteral("Anna"), {}));
  EXPECT_EQ(Cancelled.Id, 0);
  // A null repository is refused in the constructor.
  EXPECT_THROW(TfrmPriceList(nullptr, nullptr, Alfa, New(), QString(), {}), EArgumentNilException);
}

// A product or a group already on the list is refused, and its existing row is selected rather
// than a duplicate being added.
TEST_F(PriceListForm, AProductOrAGroupAlreadyOnTheListIsFocusedAndReported) {
  auto Form = Editor(New());
  ASSERT_TRUE(Form->AddGroupItem(QStringLiteral("Owoce")));
  ASSERT_TRUE(Pick(*Form, Juice));
  ASSERT_TRUE(Pick(*Form, Apples));

  // Juice is already at row 1, after the group at row 0, so that row is selected and the item
  // count stays at three.
  EXPECT_FALSE(Pick(*Form, Juice));
  EXPECT_EQ(U8(Form->StatusText()), "SOK Sok jabłkowy jest już w cenniku - zmień regułę pozycji.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->SelectedItemIndex(), 1);
  EXPECT_EQ(Form->CollectList().Items.size(), 3);

  // Group names are matched ignoring case and surrounding spaces, so " oWOCE " finds Owoce at row
  // 0.
  EXPECT_FALSE(Form->AddGroupItem(QStringLiteral("  oWOCE ")));
  EXPECT_EQ(U8(Form->StatusText()), "Grupa Owoce jest już w cenniku - zmień jej rabat.");
  EXPECT_EQ(Form->SelectedItemIndex(), 0);

  // A blank group name is refused and focus goes to the group list so a group can be chosen.
  EXPECT_FALSE(Form->AddGroupItem(QStringLiteral("   ")));
  EXPECT_EQ(U8(Form->StatusText()), "Wybierz grupę towarów z listy.");
  EXPECT_EQ(Form->focusWidget(), Form->GroupCombo());
  EXPECT_EQ(Form->CollectList().Items.size(), 3);

  // "Dodaj grupę" takes the group chosen in "Grupa:".
  Form->GroupCombo()->setCurrentIndex(Form->GroupCombo()->findText(QStringLiteral("Napoje")));
  // The button uses the group chosen in the combo, which becomes the last item.
  Form->AddGroupButton()->click();
  EXPECT_EQ(U8(PriceListItemText(Form->CollectList().Items.last())), "grupa: Napoje");
}

// Price and discount rules are validated per item. A refused value leaves the item as it was and
// puts focus on the value field.
TEST_F(PriceListForm, RulesAreAppliedAndCheckedItemByItem) {
  auto Form = Editor(New());
  ASSERT_TRUE(Pick(*Form, Juice));
  ASSERT_TRUE(Form->AddGroupItem(QStringLiteral("Owoce")));

  // A group item always takes a discount, whatever the rule list shows; its rule list is disabled.
  EXPECT_FALSE(Form->RuleCombo()->isEnabled());
  // Although the net price rule is chosen, the group stores a 7% discount and no price.
  ASSERT_TRUE(Apply(*Form, TfrmPriceList::ruleNetPrice, "7"));
  EXPECT_EQ(U8(Form->StatusText()), "grupa: Owoce: rabat 7% - zapisz cennik.");
  EXPECT_FALSE(Form->CollectList().Items[1].HasPrice);
  EXPECT_EQ(Form->CollectList().Items[1].Discount, C("7"));
  EXPECT_EQ(Form->SelectedItemIndex(), 1);

  // Selecting the product loads its current rule and value into the editors: the net price 9.99.
  ASSERT_TRUE(Form->SelectItem(0));
  EXPECT_TRUE(Form->RuleCombo()->isEnabled());
  EXPECT_EQ(Form->RuleCombo()->currentIndex(), TfrmPriceList::ruleNetPrice);
  EXPECT_EQ(Form->ValueEdit()->Value(), C("9.99"));

  // One step per case: the rule, the typed value, the expected status and the expected first row.
  struct TCase {
    int Rule;
    const char* Value;
    const char* Status;
    const char* Row;
  };
  // Cases run in order, and a refused case keeps the row left by the case before it. 9.99 less
  // 12.5% is 8.74125, shown as 8,74, and 100% gives 0,00. A discount above 100 or below 0 is
  // refused. The net price 8.1234 shows 8,12 zł in the rule text but keeps four places in the list
  // price column, and 100000000 is too large.
  const TCase Cases[] = {
      {TfrmPriceList::ruleDiscount, "12.5", "SOK Sok jabłkowy: rabat 12,5% - zapisz cennik.",
       "SOK Sok jabłkowy|towar|szt.|rabat 12,5%|9,99|8,74"},
      {TfrmPriceList::ruleDiscount, "100", "SOK Sok jabłkowy: rabat 100% - zapisz cennik.",
       "SOK Sok jabłkowy|towar|szt.|rabat 100%|9,99|0,00"},
      {TfrmPriceList::ruleDiscount, "100.0001", "Pozycja SOK Sok jabłkowy: rabat musi być od 0 do 100%.",
       "SOK Sok jabłkowy|towar|szt.|rabat 100%|9,99|0,00"},
      {TfrmPriceList::ruleDiscount, "-1", "Pozycja SOK Sok jabłkowy: rabat musi być od 0 do 100%.",
       "SOK Sok jabłkowy|towar|szt.|rabat 100%|9,99|0,00"},
      {TfrmPriceList::ruleNetPrice, "8.1234", "SOK Sok jabłkowy: cena 8,12 zł - zapisz cennik.",
       "SOK Sok jabłkowy|towar|szt.|cena 8,12 zł|9,99|8,1234"},
      {TfrmPriceList::ruleNetPrice, "100000000", "Pozycja SOK Sok jabłkowy: cena nie może być ujemna ani zbyt duża.",
       "SOK Sok jabłkowy|towar|szt.|cena 8,12 zł|9,99|8,1234"},
  };
  for (const TCase& Case : Cases) {
    // Each case starts from the product row, since an applied rule selects its own item.
    ASSERT_TRUE(Form->SelectItem(0));
    // Only error messages begin with "Pozycja", so the expected status tells whether the case
    // should succeed.
    const bool Valid = !QString::fromUtf8(Case.Status).startsWith(QStringLiteral("Pozycja"));
    EXPECT_EQ(Apply(*Form, Case.Rule, Case.Value), Valid) << Case.Value;
    EXPECT_EQ(U8(Form->StatusText()), Case.Status);
    EXPECT_EQ(Form->StatusIsError(), !Valid);
    if (!Valid) {
      EXPECT_EQ(Form->focusWidget(), Form->ValueEdit());
    }
    // After a refused value the row must still show what the previous valid case set.
    EXPECT_EQ(U8(Items(*Form).value(0)), Case.Row) << Case.Value;
    EXPECT_EQ(Form->SelectedItemIndex(), 0);
  }
}

// After a delete the previous row is selected, or the first row when the first was deleted, and
// nothing once the list is empty.
TEST_F(PriceListForm, DeletingAnItemFocusesTheRowBeforeIt) {
  auto Form = Editor(New());
  ASSERT_TRUE(Pick(*Form, Juice));
  ASSERT_TRUE(Pick(*Form, Apples));
  ASSERT_TRUE(Form->AddGroupItem(QStringLiteral("Owoce")));
  // Deleting row 2 leaves row 1 selected.
  ASSERT_TRUE(Form->SelectItem(2));
  ASSERT_TRUE(Form->DeleteItem());
  EXPECT_EQ(U8(Form->StatusText()), "Usunięto pozycję grupa: Owoce - zapisz cennik.");
  EXPECT_EQ(Form->SelectedItemIndex(), 1);
  // Deleting row 0 keeps index 0, which now holds JAB Jabłka.
  ASSERT_TRUE(Form->SelectItem(0));
  ASSERT_TRUE(Form->DeleteItem());
  EXPECT_EQ(Form->SelectedItemIndex(), 0);
  EXPECT_EQ(U8(PriceListItemText(Form->CollectList().Items[0])), "JAB Jabłka");
  // With the last item gone nothing is selected, a further delete fails and the summary returns to
  // the empty-list text.
  ASSERT_TRUE(Form->DeleteItem());
  EXPECT_EQ(Form->SelectedItemIndex(), -1);
  EXPECT_FALSE(Form->DeleteItem());
  EXPECT_FALSE(Form->DeleteItemButton()->isEnabled());
  EXPECT_TRUE(Form->SummaryLabel()->text().startsWith(QStringLiteral("Cennik jest pusty")));
}

// The repository refuses a name another list of the firm already has, ignoring case. It also
// refuses a save over a version someone else has stored since the form loaded it.
TEST_F(PriceListForm, TheRepositoryRefusesATakenNameAndAChangeMadeMeanwhile) {
  // Detal is stored first so that DETAL clashes with it.
  StoredList(QStringLiteral("Detal"));
  TPriceList Hurt = StoredList(QStringLiteral("Hurt"), {NewPriceListProductItem(Juice.Id, false, C("5"))});
  auto Form = Editor(Hurt);
  EXPECT_EQ(U8(Form->TitleText()->text()), "Cennik Hurt");
  Form->NameEdit()->setText(QStringLiteral("DETAL"));
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Cennik „DETAL” już jest w firmie - wybierz inną nazwę.");
  EXPECT_TRUE(Form->StatusIsError());

  // Saving through the other workstation raises the stored version. The form still holds the old
  // one, so its save is refused and the other user is named.
  TPriceList Meanwhile = Hurt;
  Meanwhile.Description = QStringLiteral("zmiana");
  Other().SavePriceList(Meanwhile, QStringLiteral("Basia Kowal"));
  Form->NameEdit()->setText(QStringLiteral("Hurt"));
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()),
            "Cennik Hurt zmienił w międzyczasie inny użytkownik (Basia Kowal) - zamknij okno i otwórz je ponownie.");
  EXPECT_FALSE(Form->WasSaved());
  // A refused save leaves the editor's items as they were.
  EXPECT_EQ(Form->CollectList().Items.size(), 1);
}

// Printing an unsaved list prints the current contents of the form and stores nothing.
TEST_F(PriceListForm, PrintingBeforeSavingPrintsWhatIsTyped) {
  auto Form = Editor(New());
  Form->NameEdit()->setText(QStringLiteral("Promocja"));
  Form->DescriptionEdit()->setText(QStringLiteral("na wiosnę"));
  Form->ActiveCheck()->setChecked(false);
  ASSERT_TRUE(Pick(*Form, Juice));
  ASSERT_TRUE(Apply(*Form, TfrmPriceList::ruleDiscount, "12.5"));
  ASSERT_TRUE(Form->AddGroupItem(QStringLiteral("Owoce")));
  // The print button is found by its object name. Its document reaches the collecting print
  // procedure and is turned into PDF text.
  Form->findChild<QPushButton*>(QStringLiteral("btnPrint"))->click();
  ASSERT_EQ(Printed.size(), 1);
  const QString Text = PrinterText(Printed[0]);
  // 9,99 is the catalogue price and 8,74 is that price less 12.5%. The inactive state shows next
  // to the name, and the item count appears as "Pozycji: 2.".
  for (const char* Expected : {"Cennik Promocja", "Promocja (nieaktywny)", "na wiosnę", "SOK Sok jabłkowy", "rabat 12,5%",
                               "9,99", "8,74", "grupa: Owoce", "Pozycji: 2."})
    EXPECT_TRUE(Text.contains(QString::fromUtf8(Expected))) << Expected << "\n" << U8(Text);
  EXPECT_EQ(Form->List().Id, 0);
  // Nothing was written: the form's list has no Id and the table holds no lists.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM cennik")), 0);
}

// Detal holds contractor 21 and Hurt holds 20 and 99. The host knows only 20 (Gamma) and 21
// (Delta). Contractor 99 is kept and shown by its id; assigning Delta moves it from Detal when
// Hurt is saved.
TEST_F(PriceListForm, ContractorsOfTheHostAreAssignedAndMoveOnSave) {
  const TPriceList Retail = StoredList(QStringLiteral("Detal"), {}, {21});
  TPriceList Hurt = StoredList(QStringLiteral("Hurt"), {NewPriceListGroupItem(QStringLiteral("Owoce"), C("5"))}, {20, 99});
  const QList<TStockParty> Parties{TStockParty::Make(20, QStringLiteral("Gamma"), QStringLiteral("5260250274")),
                                   TStockParty::Make(21, QStringLiteral("Delta"), QString())};
  auto Form = Editor(Hurt, Parties);
  EXPECT_TRUE(Form->PartiesTab()->LayoutVisible());
  EXPECT_EQ(Text(Shown(Form->PartiesView(), TfrmPriceList::colParty, TfrmPriceList::colParty)),
            "Gamma (NIP 5260250274)\nkontrahent (id 99)");
  // The party list offers the host's two contractors.
  EXPECT_EQ(Form->PartyCombo()->count(), 2);

  // Gamma is already on this list, and index 5 is out of range; both are refused.
  EXPECT_FALSE(Form->AssignParty(0));
  EXPECT_EQ(U8(Form->StatusText()), "Gamma (NIP 5260250274) ma już ten cennik.");
  EXPECT_FALSE(Form->AssignParty(5));
  // Delta belongs to Detal, so the status warns that saving moves it.
  ASSERT_TRUE(Form->AssignParty(1));
  EXPECT_EQ(U8(Form->StatusText()), "Przypisano Delta - zapisz cennik. Ma teraz cennik Detal - po zapisie przejdzie do tego cennika.");
  // 20, 99 and the newly assigned 21 make three.
  EXPECT_TRUE(Form->SummaryLabel()->text().contains(QStringLiteral("Kontrahentów: 3.")));

  // Selects the contractor row whose colPartyId is 99, so UnassignParty removes that contractor.
  ASSERT_TRUE(LocateGridKey(Form->PartiesView(), 99, TfrmPriceList::colPartyId));
  ASSERT_TRUE(Form->UnassignParty());
  EXPECT_EQ(U8(Form->StatusText()), "Usunięto przypisanie: kontrahent (id 99) - zapisz cennik.");
  // After saving, 21 is on Hurt, 99 has no list and Detal has no contractors left.
  ASSERT_TRUE(Form->Save());
  TPriceList Read;
  ASSERT_TRUE(FPrices->PriceListOf(FAlfa, 21, Read));
  EXPECT_EQ(Read.Id, Hurt.Id);
  EXPECT_FALSE(FPrices->PriceListOf(FAlfa, 99, Read));
  ASSERT_TRUE(FPrices->FindPriceList(Retail.Id, Read));
  EXPECT_TRUE(Read.ContractorIds.isEmpty());

  // A contractor of this very list gets no suffix; a new list takes every contractor with a list.
  ASSERT_TRUE(Form->List().HasContractor(21));
  // A new list sees Delta on Hurt now, so the warning names Hurt.
  auto Fresh = Editor(New(), Parties);
  ASSERT_TRUE(Fresh->AssignParty(1));
  EXPECT_EQ(U8(Fresh->StatusText()), "Przypisano Delta - zapisz cennik. Ma teraz cennik Hurt - po zapisie przejdzie do tego cennika.");
  // In an editor of Hurt itself, unassigning and reassigning 21 gives a status without the move
  // warning.
  auto Same = Editor(Form->List(), Parties);
  ASSERT_TRUE(LocateGridKey(Same->PartiesView(), 21, TfrmPriceList::colPartyId));
  ASSERT_TRUE(Same->UnassignParty());
  ASSERT_TRUE(Same->AssignParty(1));
  EXPECT_EQ(U8(Same->StatusText()), "Przypisano Delta - zapisz cennik.");
}

// With no host contractors the parties tab is hidden, but the stored contractors 31 and 32 are
// counted and saved back unchanged.
TEST_F(PriceListForm, WithoutHostContractorsTheAssignmentsStoredAreKeptAndCounted) {
  TPriceList Hurt = StoredList(QStringLiteral("Hurt"), {NewPriceListProductItem(Juice.Id, true, C("9"))}, {31, 32});
  auto Form = Editor(Hurt);
  EXPECT_FALSE(Form->PartiesTab()->LayoutVisible());
  EXPECT_EQ(U8(Form->SummaryLabel()->text()),
            "Pozycji: 1 (towarów: 1, grup: 0). Kontrahentów: 2. Cena towaru ma pierwszeństwo przed rabatem grupy.");
  ASSERT_TRUE(Form->Save());
  TPriceList Read;
  ASSERT_TRUE(FPrices->FindPriceList(Hurt.Id, Read));
  EXPECT_EQ(Read.ContractorIds, (QList<int32_t>{31, 32}));
}

// The editor's "Cena w cenniku", the printout and the price a contractor of the list gets are one price,
// for items priced from net and from gross, before and after the list is saved, active or not.
TEST_F(PriceListForm, TheListPriceIsThePriceItsContractorsGet) {
  // A product priced from net at 1000, and one priced from gross at 1.99 with 23% VAT, whose net
  // comes out at 1.62.
  const TProduct Big = SaveItem(pkGoods, QStringLiteral("DUZY"), QStringLiteral("Duży"), "1000");
  const TProduct Gross = SaveItem(pkGoods, QStringLiteral("BRUTTO"), QStringLiteral("Brutto"), "0", QStringLiteral("23"), "0",
                                  [](TProduct& P) {
                                    P.FromGross = true;
                                    P.GrossPrice = Currency::Parse(QStringLiteral("1.99"), rndHalfAwayFromZero);
                                  });
  ASSERT_EQ(Gross.NetPrice, C("1.62"));
  const QList<TStockParty> Parties{TStockParty::Make(50, QStringLiteral("Omega"), QString())};
  struct TCase {
    const char* Discount;
    const char* BigPrice;
    const char* GrossPrice;
  };
  // Each case gives a discount with the list prices expected for the two products. 12.5% of 1000
  // leaves 875,00. The other cases fix how fractional discounts round, and 1,41 is expected for
  // the gross-priced product in all three.
  const TCase Cases[] = {{"12.5", "875,00", "1,41"}, {"12.345", "876,60", "1,41"}, {"12.3456", "876,50", "1,41"}};
  for (const TCase& Case : Cases) {
    // A fresh form and list each time, so the names "Rabat ..." never clash.
    auto Form = Editor(New(), Parties);
    Form->NameEdit()->setText(QStringLiteral("Rabat ") + QString::fromLatin1(Case.Discount));
    ASSERT_TRUE(Pick(*Form, Big));
    ASSERT_TRUE(Apply(*Form, TfrmPriceList::ruleDiscount, Case.Discount));
    ASSERT_TRUE(Pick(*Form, Gross));
    ASSERT_TRUE(Apply(*Form, TfrmPriceList::ruleDiscount, Case.Discount));
    ASSERT_TRUE(Form->AssignParty(0));
    const QStringList Cells = Shown(Form->ItemsView(), TfrmPriceList::colListPrice, TfrmPriceList::colListPrice);
    const QStringList Expected{QString::fromLatin1(Case.BigPrice), QString::fromLatin1(Case.GrossPrice)};
    EXPECT_EQ(Cells, Expected) << Case.Discount;
    // The printout is made from the collected, unsaved and inactive list, and must show the same
    // prices as the grid.
    Form->ActiveCheck()->setChecked(false);
    TPrintReport Report;
    Report.Prepare(TStockPrints::PriceList(Alfa, Form->CollectList()));
    const QString Printed = Report.PreparedText();
    // The catalogue price and the list price follow each other on consecutive lines of the
    // prepared text.
    EXPECT_TRUE(Printed.contains(QStringLiteral("1 000,00\r\n") + Expected[0] + QStringLiteral("\r\n"))) << U8(Printed);
    EXPECT_TRUE(Printed.contains(QStringLiteral("1,62\r\n") + Expected[1] + QStringLiteral("\r\n"))) << U8(Printed);
    EXPECT_EQ(Shown(Form->ItemsView(), TfrmPriceList::colListPrice, TfrmPriceList::colListPrice), Expected);

    // The list is active when saved. Contractor 50, assigned above, must then get the grid's
    // prices from PriceFor, marked as coming from a price list.
    Form->ActiveCheck()->setChecked(true);
    ASSERT_TRUE(Form->Save()) << U8(Form->StatusText());
    EXPECT_EQ(Shown(Form->ItemsView(), TfrmPriceList::colListPrice, TfrmPriceList::colListPrice), Expected);
    EXPECT_EQ(TStockPrints::PriceText(FPrices->PriceFor(FAlfa, 50, Big).NetPrice), Expected[0]);
    EXPECT_EQ(TStockPrints::PriceText(FPrices->PriceFor(FAlfa, 50, Gross).NetPrice), Expected[1]);
    EXPECT_TRUE(FPrices->PriceFor(FAlfa, 50, Gross).FromPriceList);
  }
}

// Without the edit right every control that changes the list is disabled and every changing call
// fails. Printing still works, and the stored version is left alone.
TEST_F(PriceListForm, WithoutTheEditRightTheListIsOnlyShownAndPrinted) {
  TPriceList Hurt = StoredList(QStringLiteral("Hurt"), {NewPriceListProductItem(Juice.Id, false, C("10"))}, {20});
  const QList<TStockParty> Parties{TStockParty::Make(21, QStringLiteral("Delta"), QString())};
  auto Form = Editor(Hurt, Parties, false);
  EXPECT_EQ(U8(Form->StatusText()), "Tylko podgląd - zmiany cennika są zablokowane.");
  for (QWidget* Control : std::initializer_list<QWidget*>{
           Form->NameEdit(), Form->DescriptionEdit(), Form->ActiveCheck(), Form->AddProductButton(), Form->GroupCombo(),
           Form->AddGroupButton(), Form->DeleteItemButton(), Form->RuleCombo(), Form->ValueEdit(), Form->ApplyButton(),
           Form->PartyCombo(), Form->AssignButton(), Form->UnassignButton()})
    EXPECT_FALSE(Control->isEnabled()) << Control->objectName().toStdString();
  QStringList Footer;
  // The preview offers only printing and closing.
  for (QPushButton* Button : Form->FooterButtons()) Footer << Button->text();
  EXPECT_EQ(Footer, (QStringList{QStringLiteral("Drukuj"), QStringLiteral("Zamknij")}));
  // Each of these calls is refused with the view-only status, marked as an error.
  EXPECT_FALSE(Pick(*Form, Apples));
  EXPECT_FALSE(Form->AddGroupItem(QStringLiteral("Owoce")));
  EXPECT_FALSE(Form->ApplyRule());
  EXPECT_FALSE(Form->DeleteItem());
  EXPECT_FALSE(Form->AssignParty(0));
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Tylko podgląd - zmiany cennika są zablokowane.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_TRUE(Form->PrintPriceList());
  EXPECT_EQ(Printed.size(), 1);
  TPriceList Read;
  ASSERT_TRUE(FPrices->FindPriceList(Hurt.Id, Read));
  EXPECT_EQ(Read.Version, Hurt.Version);
}

// Saves screenshots of the editor at two sizes, and of the read-only editor with the contractors
// tab, when the PNG folder is configured.
TEST_F(PriceListForm, DrawnForALook) {
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  TPriceList Hurt = StoredList(QStringLiteral("Hurt"),
                               {NewPriceListProductItem(Juice.Id, false, C("12.5")), NewPriceListProductItem(Apples.Id, true, C("3.99")),
                                NewPriceListGroupItem(QStringLiteral("Owoce"), C("5"))},
                               {20, 77});
  Hurt.Description = QStringLiteral("Odbiorcy hurtowi");
  auto Form = Editor(Hurt);
  Form->resize(1100, 640);
  Draw(*Form, QStringLiteral("pricelist-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("pricelist-800"));
  const QList<TStockParty> Parties{TStockParty::Make(20, QStringLiteral("Gamma sp. z o.o."), QStringLiteral("5260250274"))};
  auto Hosted = Editor(Hurt, Parties, false);
  // Tab index 1 switches the hosted editor to its contractors page before drawing.
  Hosted->findChild<TAppLayoutGroup*>(QStringLiteral("grpTabs"))->SetTabIndex(1);
  Hosted->resize(1100, 640);
  Draw(*Hosted, QStringLiteral("pricelist-parties"));
}

}  // namespace
