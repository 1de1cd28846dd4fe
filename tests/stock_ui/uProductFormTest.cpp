/*
 * Drives the product editor, the set and recipe component editor, and the component picker the way
 * a user would, then checks captions, focus, status messages and what reaches the repository. The
 * fixtures build windows over the shared repository from TCatalogueUiTest. They seed items,
 * components, warehouses and receipts, then type into boxes, click buttons or call the forms'
 * public actions. Modal dialogs are answered through OnWindow, and questions through the Answers
 * queue, whose texts land in Questions and QuestionTitles. Each test then reads the stored records
 * back to confirm that only a successful save changes them.
 */
#include "stock_ui/uProductComponentForm.h"
#include "stock_ui/uProductForm.h"
#include "stock_ui/uProductPickForm.h"

#include "ui/uAppComboBox.h"
#include "uCatalogueUiTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {

// Fixture shared by every product editor test; its helpers open editors on the company Alfa and
// read values back in the forms' own formatting.
class TProductFormTest : public TCatalogueUiTest {
protected:
  // Shows the window and makes it the active one, so focus checks and simulated keys behave as in
  // a window the user is working in; the caller owns the returned form.
  std::unique_ptr<TfrmProduct> Editor(const TProduct& AProduct, const TProductAccess& AAccess = FullAccess()) {
    auto Form = std::make_unique<TfrmProduct>(nullptr, FRepository.get(), Alfa, AProduct, AAccess);
    Form->show();
    QApplication::setActiveWindow(Form.get());
    return Form;
  }
  // The item is only initialised and numbered, never stored, so the editor opens with Id 0 and
  // takes the new-item path.
  std::unique_ptr<TfrmProduct> NewEditor(TProductKind AKind, const TProductAccess& AAccess = FullAccess()) {
    return Editor(NewItem(AKind), AAccess);
  }
  TProduct NewItem(TProductKind AKind) const {
    TProduct Item;
    InitProduct(Item, FAlfa, AKind);
    // Takes the next free code for this kind from the repository; the first goods item in an empty
    // catalogue gets TOW-0001, as the defaults test checks.
    Item.Code = FRepository->NextCode(FAlfa, AKind);
    return Item;
  }
  TProduct Read(int32_t AId) const {
    TProduct Item;
    // A missing record is reported as a test failure, but a default item is still returned so the
    // calling test can go on.
    EXPECT_TRUE(FRepository->FindProduct(AId, Item));
    return Item;
  }

  // Types into a number box as a user would and leaves it with Enter.
  static void TypeNumber(TAppNumberEdit* AEdit, const QString& AText) {
    // Focus and select-all make the typed text replace the old value rather than append to it.
    AEdit->setFocus();
    AEdit->selectAll();
    KeyClicks(AEdit, AText);
    // Enter commits the value, and committing is what sets off the recomputation of dependent
    // fields such as the gross price.
    KeyClick(AEdit, Qt::Key_Return);
  }
  static void ChooseVat(TfrmProduct& AForm, const QString& AText) {
    AForm.VatCombo()->setCurrentIndex(AForm.VatCombo()->findText(AText));
  }
  // Shown in its window's layout, on whichever tab.
  static bool Offered(QWidget* AControl) {
    // A control that belongs to a layout item is judged by the item's layout visibility. isVisible
    // would be false for anything on a tab that is not current, so it is not used.
    const TAppLayoutItem* Item = TAppLayoutItem::Of(AControl);
    return Item ? Item->LayoutVisible() : !AControl->isHidden();
  }
  // Formats the control's numeric value rather than its display text, so checks compare amounts
  // such as "81.3" and not the on-screen form "81,30".
  static QString Text(const TAppNumberEdit* AEdit) { return AmountText(AEdit->Value()); }
  static QString TabText(const TfrmProduct& AForm) {
    return AForm.Tabs()->Tabs()->tabText(AForm.Tabs()->Tabs()->currentIndex());
  }
  // Reads one column of every grid row as strings; currency cells go through AmountText and blank
  // cells come out as empty strings.
  static QStringList Column(TAppGridView* AView, int AColumn) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AView); ++Row) {
      const QVariant Value = GridValue(AView, Row, AColumn);
      Result << (AppGridIsCurrency(Value) ? AmountText(AppGridCurrency(Value)) : Value.toString());
    }
    return Result;
  }

  // A component editor that stores the given item with the given quantity.
  TProductComponentEditorFunc StoringEditor(int32_t AComponentId, const char* AQuantity) {
    // The component is recorded before it is overwritten, so EditedComponents shows what the form
    // passed in, such as the default quantity of 1. The item and quantity are then replaced and
    // stored, and true is returned to report a saved edit.
    return [this, AComponentId, AQuantity](TProductComponent& AComponent) {
      EditedComponents << AComponent;
      AComponent.ComponentId = AComponentId;
      AComponent.Quantity = C(AQuantity);
      FRepository->SaveComponent(AComponent);
      return true;
    };
  }

  // Every component handed to a StoringEditor, in call order.
  QList<TProductComponent> EditedComponents;
};

// ---------------------------------------------------------------------------------------------------------
// Data and prices

TEST_F(TProductFormTest, ANewItemShowsItsKindTitleAndDefaults) {
  // Per-kind expectations: the title, the caption of the composition tab, which tabs are laid out,
  // and whether the price-from-components button is offered.
  struct TCase {
    TProductKind Kind;
    const char* Title;
    const char* CompositionTab;
    bool Composition, Units, Stock, PriceButton;
  };
  const TCase Cases[] = {
      {pkGoods, "Nowy towar", "Receptura (kompletacja)", true, true, true, false},
      {pkService, "Nowa usługa", "Receptura (kompletacja)", false, true, false, false},
      {pkSet, "Nowy zestaw", "Skład zestawu", true, false, false, true},
  };
  // Every kind must open on the first tab, with focus in the code box, VAT 23%, no GTU, the active
  // box checked and an empty status.
  for (const TCase& Case : Cases) {
    auto Form = NewEditor(Case.Kind);
    EXPECT_EQ(Form->TitleText()->text(), QString::fromUtf8(Case.Title));
    EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("Alfa (NIP 123-456-32-18)"));
    EXPECT_EQ(Form->ComponentsTab()->Caption(), QString::fromUtf8(Case.CompositionTab));
    EXPECT_EQ(Form->ComponentsTab()->LayoutVisible(), Case.Composition) << Case.Title;
    EXPECT_EQ(Form->UnitsTab()->LayoutVisible(), Case.Units) << Case.Title;
    EXPECT_EQ(Form->StockTab()->LayoutVisible(), Case.Stock) << Case.Title;
    EXPECT_EQ(Offered(Form->PriceFromComponentsButton()), Case.PriceButton) << Case.Title;
    EXPECT_EQ(TabText(*Form), QStringLiteral("Dane"));
    EXPECT_EQ(Form->focusWidget(), Form->CodeEdit());
    EXPECT_EQ(Form->VatCombo()->currentText(), QStringLiteral("23%"));
    EXPECT_EQ(Form->GtuCombo()->currentText(), QStringLiteral("(brak)"));
    EXPECT_TRUE(Form->ActiveCheck()->isChecked());
    EXPECT_TRUE(Form->StatusText().isEmpty());
  }
  auto Goods = NewEditor(pkGoods);
  // Only goods are checked for code, unit and the empty-stock and info texts; the other kinds
  // share the loop's checks alone.
  EXPECT_EQ(Goods->CodeEdit()->text(), QStringLiteral("TOW-0001"));
  EXPECT_EQ(Goods->UnitEdit()->text(), QStringLiteral("szt."));
  EXPECT_EQ(Goods->StockInfoText(), QStringLiteral("Stan: 0 szt., wartość (partie FIFO): 0,00 zł."));
  EXPECT_EQ(Goods->ComponentsInfoLabel()->text(),
            QStringLiteral("Składniki dodaje się do zapisanej pozycji - przy „Dodaj” program zaproponuje zapis."));
  EXPECT_EQ(Goods->UnitsInfoLabel()->text(),
            QStringLiteral("Jednostki dodaje się do zapisanej pozycji - przy „Dodaj jednostkę” program zaproponuje zapis."));
  // A null repository is rejected in the constructor, before any window exists.
  EXPECT_THROW(TfrmProduct(nullptr, nullptr, Alfa, NewItem(pkGoods), FullAccess()), EArgumentException);
}

TEST_F(TProductFormTest, NetAndGrossFollowEachOtherByTheVatRate) {
  auto Form = NewEditor(pkGoods);
  // Switches to the prices tab so the number boxes can take focus and keys.
  Form->Tabs()->SetTabIndex(1);
  TypeNumber(Form->NetEdit(), QStringLiteral("100"));
  // 100 net at the default 23% gives 100 × 1.23 = 123 gross; the box shows it with a decimal comma
  // and two places.
  EXPECT_EQ(Text(Form->GrossEdit()), "123");
  EXPECT_EQ(Form->GrossEdit()->text(), QStringLiteral("123,00"));
  // Typing the gross price without the fixed-gross check leaves the net one.
  TypeNumber(Form->GrossEdit(), QStringLiteral("130"));
  EXPECT_EQ(Text(Form->NetEdit()), "100");
  // Ticking the check recomputes nothing; then the gross price leads.
  Form->FromGrossCheck()->setChecked(true);
  EXPECT_EQ(Text(Form->NetEdit()), "100");
  TypeNumber(Form->GrossEdit(), QStringLiteral("100"));
  // Once the gross price leads, net = 100 / 1.23 = 81.30..., shown here as 81.3.
  EXPECT_EQ(Text(Form->NetEdit()), "81.3");
  ChooseVat(*Form, QStringLiteral("8%"));
  // With the gross price still leading, a rate change recomputes the net price: 100 / 1.08 =
  // 92.59.
  EXPECT_EQ(Text(Form->NetEdit()), "92.59");
  EXPECT_EQ(Text(Form->GrossEdit()), "100");
  Form->FromGrossCheck()->setChecked(false);
  ChooseVat(*Form, QStringLiteral("5%"));
  // With the check cleared the net price leads again: 92.59 × 1.05 = 97.2195, rounded to 97.22.
  EXPECT_EQ(Text(Form->GrossEdit()), "97.22");
  EXPECT_FALSE(Offered(Form->PriceInfoLabel()));

  // An exempt rate forces gross equal to net, 92.59, and shows an explanatory line that the rate
  // "0 KR" hides again.
  ChooseVat(*Form, QStringLiteral("zw"));
  EXPECT_EQ(Form->PriceInfoText(), QStringLiteral("Stawka bez podatku - cena brutto równa netto."));
  EXPECT_TRUE(Offered(Form->PriceInfoLabel()));
  EXPECT_EQ(Text(Form->GrossEdit()), "92.59");
  ChooseVat(*Form, QStringLiteral("0 KR"));
  EXPECT_TRUE(Form->PriceInfoText().isEmpty());
  EXPECT_FALSE(Offered(Form->PriceInfoLabel()));

  // Saved, the prices come back normalised with the rate's code.
  Form->NameEdit()->setText(QStringLiteral("Krzesło"));
  // The status text is printed on failure, so a validation message explains a failed save.
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  const TProduct Stored = Read(Form->Product().Id);
  EXPECT_EQ(Stored.VatRate, QStringLiteral("0 KR"));
  // Both prices were stored as 92.59, the same values the form held under the "0 KR" rate.
  EXPECT_EQ(AmountText(Stored.NetPrice), "92.59");
  EXPECT_EQ(AmountText(Stored.GrossPrice), "92.59");
}

TEST_F(TProductFormTest, ASetShowsItsComponentsValueTheMixedRateWarningAndTakesThePriceFromThem) {
  // The components are priced 10.005 and 3.333 at 8%, while the set itself keeps the default rate,
  // which produces the mixed-rate warning.
  const TProduct A = SaveItem(pkGoods, QStringLiteral("A"), QStringLiteral("Kubek"), "10.005", QStringLiteral("8"));
  const TProduct B = SaveItem(pkService, QStringLiteral("B"), QStringLiteral("Pakowanie"), "3.333", QStringLiteral("8"));
  const TProduct Set = SaveItem(pkSet, QStringLiteral("Z"), QStringLiteral("Zestaw"), "50");
  AddComponent(Set.Id, A.Id, "2");
  AddComponent(Set.Id, B.Id, "1");
  auto Form = Editor(Read(Set.Id));
  EXPECT_EQ(Form->TitleText()->text(), QStringLiteral("Zestaw Z"));
  EXPECT_EQ(Form->focusWidget(), Form->NameEdit());
  // The component value uses the unrounded prices: 2 × 10.005 + 1 × 3.333 = 23.343, shown as
  // 23,34. The focus goes to the name box because the item already has a code.
  EXPECT_EQ(Form->PriceInfoText(),
            QStringLiteral("Wartość składników (ceny sprzedaży netto): 23,34 zł. Składniki mają inne stawki VAT niż zestaw - "
                           "zestaw sprzedawany jako całość ma jedną stawkę; sprawdź, czy to świadczenie złożone (inaczej "
                           "sprzedaj składniki osobno)."));
  // When the set's rate matches its components, only the value sentence remains.
  ChooseVat(*Form, QStringLiteral("8%"));
  EXPECT_EQ(Form->PriceInfoText(), QStringLiteral("Wartość składników (ceny sprzedaży netto): 23,34 zł."));
  ChooseVat(*Form, QStringLiteral("23%"));

  Form->FromGrossCheck()->setChecked(true);
  // The button sets the net price to the component value and clears the fixed-gross check, so the
  // gross price follows the net one: 23.34 × 1.23 = 28.7082, which gives 28.71.
  Form->PriceFromComponentsButton()->click();
  EXPECT_EQ(Text(Form->NetEdit()), "23.34");
  EXPECT_EQ(Text(Form->GrossEdit()), "28.71");
  EXPECT_FALSE(Form->FromGrossCheck()->isChecked());
  EXPECT_EQ(Form->StatusText(),
            QStringLiteral("Cena netto zestawu = suma wartości składników: 23,34 zł. Zapisz, aby zachować cenę."));
  // Nothing is stored until the item is saved.
  EXPECT_EQ(AmountText(Read(Set.Id).NetPrice), "50");
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(AmountText(Read(Set.Id).NetPrice), "23.34");
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano: Z Zestaw."));
}

// Each case spoils one field of an otherwise valid new goods item and expects the matching
// message, the field's tab and focus in that field.
TEST_F(TProductFormTest, AValidationFailureSwitchesToTheTabAndFocusesTheField) {
  SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  struct TCase {
    std::function<void(TfrmProduct&)> Spoil;
    const char* Message;
    const char* Tab;
    std::function<QWidget*(TfrmProduct&)> Box;
  };
  const TCase Cases[] = {
      {[](TfrmProduct& F) { F.CodeEdit()->clear(); }, "Podaj kod (indeks) pozycji - jest unikalny w firmie.", "Dane",
       [](TfrmProduct& F) -> QWidget* { return F.CodeEdit(); }},
      {[](TfrmProduct& F) { F.NameEdit()->setText(QStringLiteral("   ")); }, "Podaj nazwę (towar).", "Dane",
       [](TfrmProduct& F) -> QWidget* { return F.NameEdit(); }},
      {[](TfrmProduct& F) { F.UnitEdit()->clear(); }, "Podaj jednostkę miary (np. szt., kg, godz., kpl.).", "Dane",
       [](TfrmProduct& F) -> QWidget* { return F.UnitEdit(); }},
      {[](TfrmProduct& F) { F.GtinEdit()->setText(QStringLiteral("5901234123458")); },
       "GTIN (kod EAN) musi mieć 8, 12, 13 albo 14 cyfr z poprawną cyfrą kontrolną.", "Ceny i VAT",
       [](TfrmProduct& F) -> QWidget* { return F.GtinEdit(); }},
      {[](TfrmProduct& F) { F.MinStockEdit()->setText(QStringLiteral("-1")); },
       "Stan minimalny nie może być ujemny ani zbyt duży.", "Stan i obroty",
       [](TfrmProduct& F) -> QWidget* { return F.MinStockEdit(); }},
  };
  for (const TCase& Case : Cases) {
    auto Form = NewEditor(pkGoods);
    Form->NameEdit()->setText(QStringLiteral("Stół"));
    // Starts on a tab other than the expected one, so the assertion proves that the failure
    // switched tabs and did not just stay where it was.
    Form->Tabs()->SetTabIndex(Case.Tab == std::string("Dane") ? 1 : 0);
    Case.Spoil(*Form);
    EXPECT_FALSE(Form->Save());
    EXPECT_EQ(Form->StatusText(), QString::fromUtf8(Case.Message));
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_EQ(TabText(*Form), QString::fromUtf8(Case.Tab)) << Case.Message;
    EXPECT_EQ(Form->focusWidget(), Case.Box(*Form)) << Case.Message;
    // A refused save leaves the item unsaved.
    EXPECT_EQ(Form->Product().Id, 0);
  }
  // A repository refusal keeps what is typed.
  auto Form = NewEditor(pkGoods);
  // Differs only in letter case from the stored K-1, and the repository still refuses it; the form
  // then keeps the typed name and reports no save.
  Form->CodeEdit()->setText(QStringLiteral("k-1"));
  Form->NameEdit()->setText(QStringLiteral("Drugie krzesło"));
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(Form->StatusText(),
            QStringLiteral("Kod k-1 ma już pozycja „Krzesło” (towar) - kod musi być unikalny w kartotece firmy."));
  EXPECT_EQ(Form->NameEdit()->text(), QStringLiteral("Drugie krzesło"));
  EXPECT_FALSE(Form->WasSaved());
}

TEST_F(TProductFormTest, ExecuteAnswersTheSavedItemAndAConflictIsReported) {
  // Runs while the modal window is open; when the save succeeds the window closes and its result
  // is returned, and a window still visible after the click counts as cancelled.
  OnWindow = [](QDialog& ADialog) {
    auto& Form = dynamic_cast<TfrmProduct&>(ADialog);
    Form.NameEdit()->setText(QStringLiteral("  Krzesło   dębowe "));
    Form.GroupCombo()->setEditText(QStringLiteral("Meble"));
    Form.SaveButton()->click();
    return Form.isVisible() ? int(mrCancel) : Form.result();
  };
  TProduct Item = NewItem(pkGoods);
  ASSERT_TRUE(TfrmProduct::Execute(FRepository.get(), Alfa, Item, FullAccess()));
  EXPECT_NE(Item.Id, 0);
  // Leading, trailing and repeated inner spaces in the name are collapsed before it is stored.
  EXPECT_EQ(Item.Name, QStringLiteral("Krzesło dębowe"));
  EXPECT_EQ(Item.Group, QStringLiteral("Meble"));
  // The record carries the fixture's user name as its last editor.
  EXPECT_EQ(Read(Item.Id).ModifiedBy, QStringLiteral("Anna Nowak"));

  // Cancelled without a save: false, the record untouched.
  OnWindow = [](QDialog& ADialog) {
    dynamic_cast<TfrmProduct&>(ADialog).NameEdit()->setText(QStringLiteral("Inna"));
    return int(mrCancel);
  };
  TProduct Copy = Item;
  // Execute reports false and leaves the caller's item unchanged when the window closes without a
  // save.
  EXPECT_FALSE(TfrmProduct::Execute(FRepository.get(), Alfa, Copy, FullAccess()));
  EXPECT_EQ(Copy.Name, Item.Name);

  // Another user saved the item meanwhile.
  auto Form = Editor(Read(Item.Id));
  // A second save under another user name changes the stored record after this form loaded it, so
  // the form's save must detect the conflict.
  TProduct Other = Read(Item.Id);
  Other.Name = QStringLiteral("Zmienione");
  FRepository->SaveProduct(Other, QStringLiteral("Jan"));
  // The group list is filled from groups already stored, so the earlier "Meble" is the first
  // entry.
  EXPECT_EQ(Form->GroupCombo()->findText(QStringLiteral("Meble")), 0);
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Pozycję TOW-0001 Zmienione zmienił w międzyczasie inny użytkownik (Jan) - "
                                               "zamknij okno i otwórz ją ponownie."));
  EXPECT_TRUE(Form->StatusIsError());
}

TEST_F(TProductFormTest, AUserWithoutTheRightOnlyLooks) {
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  const TProduct Board = SaveItem(pkGoods, QStringLiteral("D-1"), QStringLiteral("Deska"));
  AddComponent(Chair.Id, Board.Id, "2");
  // The rights lists contain view and add but no edit right on the existing item, so the editor
  // opens read only and reports this in a non-error status.
  auto Form = Editor(Read(Chair.Id), Access({upView, upAdd}, {upView}));
  EXPECT_FALSE(Form->CanEdit());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Tylko podgląd - brak uprawnienia do zmian kartoteki."));
  EXPECT_FALSE(Form->StatusIsError());
  for (QWidget* Box : std::initializer_list<QWidget*>{Form->CodeEdit(), Form->NameEdit(), Form->VatCombo(), Form->NetEdit(),
                                                      Form->GtinEdit(), Form->MinStockEdit(), Form->SaveButton(),
                                                      Form->AddComponentButton(), Form->DeleteComponentButton(),
                                                      Form->AddUnitButton(), Form->UnitNameEdit()})
    EXPECT_FALSE(Box->isEnabled()) << Box->objectName().toStdString();
  // Editing a component stays enabled; it only opens the component window, which receives the
  // read-only state.
  EXPECT_TRUE(Form->EditComponentButton()->isEnabled());
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Tylko podgląd - zmiany kartoteki są zablokowane."));
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_FALSE(Form->AddComponent());
  EXPECT_FALSE(Form->AddUnit());

  // May add but not edit: the new item is saved once, then the window only looks.
  auto Adding = NewEditor(pkGoods, Access({upView, upAdd}, {}));
  // Adding rights make a new item editable; the empty second list hides the stock tab.
  EXPECT_TRUE(Adding->CanEdit());
  EXPECT_FALSE(Adding->StockTab()->LayoutVisible());
  Adding->NameEdit()->setText(QStringLiteral("Stół"));
  ASSERT_TRUE(Adding->Save());
  // After the first save the item is an existing one, and without an edit right the window
  // switches to read only.
  EXPECT_FALSE(Adding->CanEdit());
  EXPECT_FALSE(Adding->NameEdit()->isEnabled());
  EXPECT_EQ(Adding->TitleText()->text(), QStringLiteral("Towar TOW-0001"));
}

// ---------------------------------------------------------------------------------------------------------
// Stock and movements

TEST_F(TProductFormTest, TheStockTabListsMovementsAndStockPerWarehouse) {
  // A single warehouse hides the warehouse column; it appears only once a second warehouse exists.
  const TProduct Chair = SaveItem(pkGoods, QStringLiteral("K-1"), QStringLiteral("Krzesło"));
  auto Plain = Editor(Read(Chair.Id));
  EXPECT_FALSE(Plain->MovementsView()->ColumnAtPosition(TfrmProduct::colMoveWarehouse)->Visible());
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  // Receipts take quantity, unit price, warehouse (0 here) and date: 10 at 2 in one warehouse,
  // then 5 at 4 in SKLEP.
  Receive(Chair.Id, "10", "2", 0, QDate(2025, 3, 1));
  Receive(Chair.Id, "5", "4", Shop, QDate(2025, 3, 2));
  // An issue document with a line of −3 at 2; the FIFO rebuild then recomputes the stored batches
  // before the form reads them.
  const int32_t Issue = FRows->AddDocument(FAlfa, 2, QDate(2025, 3, 3));
  FRows->AddLine(Issue, Chair.Id, C("-3"), C("2"));
  FRepository->RebuildFifo({Chair.Id});

  auto Form = Editor(Read(Chair.Id));
  EXPECT_TRUE(Form->MovementsView()->ColumnAtPosition(TfrmProduct::colMoveWarehouse)->Visible());
  ASSERT_EQ(Form->Movements().size(), 3);
  EXPECT_EQ(Column(Form->MovementsView(), TfrmProduct::colMoveNumber), QStringList({"PW 1/2025", "PW 2/2025", "RW 1/2025"}));
  EXPECT_EQ(Column(Form->MovementsView(), TfrmProduct::colMoveKind),
            QStringList({"Przyjęcie wewnętrzne", "Przyjęcie wewnętrzne", "Rozchód wewnętrzny"}));
  EXPECT_EQ(Column(Form->MovementsView(), TfrmProduct::colMoveIncome), QStringList({"10", "5", ""}));
  EXPECT_EQ(Column(Form->MovementsView(), TfrmProduct::colMoveOutcome), QStringList({"", "", "3"}));
  // The running balance is 10, 10 + 5 = 15 and 15 − 3 = 12; the list focuses the last movement.
  EXPECT_EQ(Column(Form->MovementsView(), TfrmProduct::colMoveBalance), QStringList({"10", "15", "12"}));
  EXPECT_EQ(Form->MovementsView()->FocusedRecordIndex(), 2);
  // FIFO takes the 3 issued from the older batch, leaving 7 × 2 + 5 × 4 = 34 in value, split as 7
  // in the main warehouse and 5 in SKLEP.
  EXPECT_EQ(Form->StockInfoText(), QStringLiteral("Stan: 12 szt., wartość (partie FIFO): 34,00 zł. W magazynach - Magazyn "
                                                  "główny: 7, SKLEP: 5."));

  // Stock in many warehouses: the line wraps and the window keeps its width.
  for (const char* Code : {"HURTOWNIA POŁUDNIE", "MAGAZYN ZEWNĘTRZNY", "PUNKT ODBIORU GDAŃSK", "KOMIS KRAKÓW"})
    Receive(Chair.Id, "1", "2", FRows->AddWarehouse(FAlfa, QString::fromUtf8(Code)), QDate(2025, 3, 4));
  // Four more warehouses, each holding 1, lengthen the per-warehouse line.
  auto Wide = Editor(Read(Chair.Id));
  Wide->Tabs()->SetTabIndex(4);
  EXPECT_TRUE(Wide->StockInfoText().endsWith(QString::fromUtf8("KOMIS KRAKÓW: 1."))) << Wide->StockInfoText().toStdString();
  // The longer stock line must not widen the window beyond the earlier editor.
  EXPECT_LE(Wide->width(), Form->width());
}

// ---------------------------------------------------------------------------------------------------------
// Save-first step

TEST_F(TProductFormTest, AddingToANewSetAsksToSaveItFirst) {
  // A goods item priced 7, used as the component in every step below.
  const TProduct Cup = SaveItem(pkGoods, QStringLiteral("A"), QStringLiteral("Kubek"), "7");
  // Declined: nothing stored, the reason in the status.
  auto Declined = NewEditor(pkSet);
  Declined->NameEdit()->setText(QStringLiteral("Zestaw"));
  // The storing editor is installed, but a declined save must stop before it is called.
  Declined->SetComponentEditor(StoringEditor(Cup.Id, "2"));
  // Answers are consumed by the next question in order; mrNo declines the save.
  Answers.push_back(mrNo);
  EXPECT_FALSE(Declined->AddComponent());
  EXPECT_EQ(Questions.back(), QStringLiteral("Pozycja nie jest jeszcze zapisana, a składniki można dodać tylko do zapisanej "
                                             "pozycji. Zapisać ją teraz?"));
  EXPECT_EQ(QuestionTitles.back(), QStringLiteral("Zapis pozycji"));
  EXPECT_EQ(Declined->StatusText(), QStringLiteral("Najpierw zapisz pozycję - składniki można dodać tylko do zapisanej pozycji."));
  EXPECT_FALSE(Declined->StatusIsError());
  EXPECT_TRUE(EditedComponents.isEmpty());
  // The count confirms the declined question wrote no row.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM towar WHERE rodzaj = 3")), 0);

  // Accepted through "Dodaj" in the running window, then left with "Anuluj": returned as saved.
  OnWindow = [this, &Cup](QDialog& ADialog) {
    // The new set's window is open inside Execute; the test answers the save question with mrYes
    // and then adds a component.
    auto& Form = dynamic_cast<TfrmProduct&>(ADialog);
    Form.NameEdit()->setText(QStringLiteral("Zestaw kubków"));
    Form.SetComponentEditor(StoringEditor(Cup.Id, "2"));
    Answers.push_back(mrYes);
    Form.AddComponentButton()->click();
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Dodano składnik Kubek."));
    EXPECT_EQ(Form.Components().size(), 1);
    // One component at 2 × 7 = 14; no complete sets are counted because the component has no
    // stock.
    EXPECT_EQ(Form.ComponentsInfoLabel()->text(),
              QStringLiteral("Składników: 1. Wartość składników: 14,00 zł netto. Dostępne pełne zestawy (stany składników "
                             "towarowych): 0."));
    // Cancel after the implicit save still returns as saved, because the item was stored while the
    // window was open.
    Form.CancelButton()->click();
    return Form.result();
  };
  TProduct Set = NewItem(pkSet);
  ASSERT_TRUE(TfrmProduct::Execute(FRepository.get(), Alfa, Set, FullAccess()));
  EXPECT_NE(Set.Id, 0);
  EXPECT_EQ(Set.Name, QStringLiteral("Zestaw kubków"));
  ASSERT_EQ(EditedComponents.size(), 1);
  // The component editor received the newly assigned set Id, which proves the set was stored
  // before the editor ran.
  EXPECT_EQ(EditedComponents[0].ProductId, Set.Id);
  // The quantity recorded is the form's default of 1, captured before StoringEditor replaced it
  // with 2.
  EXPECT_EQ(AmountText(EditedComponents[0].Quantity), "1");
  EXPECT_EQ(Read(Set.Id).ComponentCount, 1);

  // The save-first step refuses silently without the right to save, and for an invalid item it stays unsaved.
  auto Invalid = NewEditor(pkGoods);
  // The question is answered yes, yet the item has no name, so its save fails validation and
  // AddUnit reports that message.
  Answers.push_back(mrYes);
  EXPECT_FALSE(Invalid->AddUnit());
  EXPECT_EQ(Invalid->StatusText(), QStringLiteral("Podaj nazwę (towar)."));
  // The item stays unsaved.
  EXPECT_EQ(Invalid->Product().Id, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Composition

TEST_F(TProductFormTest, ASetCountsItsCompleteSetsFromTheGoodsComponents) {
  // Two goods items and one service go into the set; only the goods have stock, so only they limit
  // the complete-set count.
  const TProduct A = SaveItem(pkGoods, QStringLiteral("A"), QStringLiteral("Talerz"), "7");
  const TProduct B = SaveItem(pkGoods, QStringLiteral("B"), QStringLiteral("Kubek"), "10");
  const TProduct S = SaveItem(pkService, QStringLiteral("U"), QStringLiteral("Pakowanie"), "1");
  const TProduct Set = SaveItem(pkSet, QStringLiteral("Z"), QStringLiteral("Komplet"));
  // A needs 2 per set out of 7 in stock (3 sets), B needs 1 out of 10 (10 sets); the service is
  // ignored, so the count is min(3, 10) = 3.
  AddComponent(Set.Id, A.Id, "2");
  AddComponent(Set.Id, B.Id, "1");
  AddComponent(Set.Id, S.Id, "5");
  Receive(A.Id, "7");
  Receive(B.Id, "10");
  auto Form = Editor(Read(Set.Id));
  // Value 2 × 7 + 1 × 10 + 5 × 1 = 29.
  EXPECT_EQ(Form->ComponentsInfoLabel()->text(),
            QStringLiteral("Składników: 3. Wartość składników: 29,00 zł netto. Dostępne pełne zestawy (stany składników "
                           "towarowych): 3."));
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompPosition), QStringList({"1", "2", "3"}));
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompValue), QStringList({"14", "10", "5"}));
  // Stock and cost stay blank for the service row; the goods costs are 0 because the receipts give
  // no price.
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompStock), QStringList({"7", "10", ""}));
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompCost), QStringList({"0", "0", ""}));
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompKind), QStringList({"Towar", "Towar", "Usługa"}));
}

TEST_F(TProductFormTest, ComponentsMoveEditAndDelete) {
  // The last SaveItem argument here is the purchase price that the recipe's cost column uses.
  const TProduct Board = SaveItem(pkGoods, QStringLiteral("D"), QStringLiteral("Deska"), "0", QStringLiteral("23"), "4.5");
  const TProduct Screw = SaveItem(pkGoods, QStringLiteral("W"), QStringLiteral("Wkręt"), "0", QStringLiteral("23"), "0.1");
  const TProduct Glue = SaveItem(pkGoods, QStringLiteral("K"), QStringLiteral("Klej"), "0", QStringLiteral("23"), "3");
  const TProduct Shelf = SaveItem(pkGoods, QStringLiteral("P"), QStringLiteral("Półka"));
  AddComponent(Shelf.Id, Board.Id, "2");
  AddComponent(Shelf.Id, Screw.Id, "8");
  AddComponent(Shelf.Id, Glue.Id, "0.25");
  auto Form = Editor(Read(Shelf.Id));
  // Cost per unit is 2 × 4.5 + 8 × 0.1 + 0.25 × 3 = 9 + 0.8 + 0.75 = 10.55.
  EXPECT_EQ(Form->ComponentsInfoLabel()->text(),
            QStringLiteral("Składników: 3. Koszt składników na 1 szt.: 10,55 zł - po kompletacji staje się ceną zakupu towaru."));
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompCost), QStringList({"9", "0.8", "0.75"}));
  EXPECT_EQ(Form->SelectedComponentIndex(), 0);
  EXPECT_FALSE(Form->MoveUpButton()->isEnabled());
  EXPECT_TRUE(Form->MoveDownButton()->isEnabled());
  // Moving the first row down swaps it with the second, and the selection stays on the moved
  // component D.
  Form->MoveDownButton()->click();
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompCode), QStringList({"W", "D", "K"}));
  EXPECT_EQ(Form->Components()[Form->SelectedComponentIndex()].Code, QStringLiteral("D"));
  // Selecting the last row disables moving down and enables moving up.
  LocateGridKey(Form->ComponentsView(), Form->Components()[2].Id, TfrmProduct::colCompId);
  EXPECT_TRUE(Form->MoveUpButton()->isEnabled());
  EXPECT_FALSE(Form->MoveDownButton()->isEnabled());

  // Enter in the list edits the focused component.
  Form->SetComponentEditor(StoringEditor(Glue.Id, "0.5"));
  Form->ComponentsView()->setFocus();
  // Enter opens the component editor for the focused row, which is still Klej; only its quantity
  // changes, to 0.5.
  KeyClick(Form->ComponentsView(), Qt::Key_Enter);
  ASSERT_EQ(EditedComponents.size(), 1);
  EXPECT_EQ(EditedComponents[0].ComponentId, Glue.Id);
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano składnik Klej."));
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompQuantity), QStringList({"8", "2", "0.5"}));

  // Declining the confirmation makes DeleteComponent return false after asking.
  Answers.push_back(mrNo);
  EXPECT_FALSE(Form->DeleteComponent());
  EXPECT_EQ(Questions.back(), QStringLiteral("Usunąć składnik Klej ze składu?"));
  EXPECT_EQ(QuestionTitles.back(), QStringLiteral("Składniki"));
  Form->SelectUnit(0);
  // Moves the focus to the first row, Wkręt, which the confirmed delete then removes.
  LocateGridKey(Form->ComponentsView(), Form->Components()[0].Id, TfrmProduct::colCompId);
  Answers.push_back(mrYes);
  Form->DeleteComponentButton()->click();
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Usunięto składnik Wkręt."));
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompCode), QStringList({"D", "K"}));
  // Positions are renumbered after a delete, so the remaining two rows are 1 and 2.
  EXPECT_EQ(Column(Form->ComponentsView(), TfrmProduct::colCompPosition), QStringList({"1", "2"}));

  // A row deleted meanwhile: the repository's refusal in the status.
  FConnection->ExecSQL(QStringLiteral("DELETE FROM towar_skladnik WHERE id = %1").arg(Form->Components()[0].Id));
  // The row was removed behind the form's back, so the move fails in the repository and its
  // message becomes an error status.
  LocateGridKey(Form->ComponentsView(), Form->Components()[0].Id, TfrmProduct::colCompId);
  EXPECT_FALSE(Form->MoveComponent(1));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Nie znaleziono składnika - mógł zostać usunięty."));
  EXPECT_TRUE(Form->StatusIsError());
}

// ---------------------------------------------------------------------------------------------------------
// Units

TEST_F(TProductFormTest, UnitsAreCheckedStoredAndDeleted) {
  const TProduct Cup = SaveItem(pkGoods, QStringLiteral("A"), QStringLiteral("Kubek"));
  auto Form = Editor(Read(Cup.Id));
  // The info text names the item's base unit.
  EXPECT_TRUE(Form->UnitsInfoLabel()->text().startsWith(QStringLiteral("Stan, ceny w kartotece i wycena - w jednostce "
                                                                     "podstawowej (szt.). Jednostkę alternatywną")));
  struct TCase {
    const char* Name;
    const char* Factor;
    const char* Gtin;
    const char* Message;
    std::function<QWidget*(TfrmProduct&)> Box;
  };
  const auto NameBox = [](TfrmProduct& F) -> QWidget* { return F.UnitNameEdit(); };
  // Each case is refused before anything is stored, with focus on the box at fault; the base unit
  // is matched regardless of letter case.
  const TCase Refused[] = {
      {"SZT.", "10", "", "Jednostka „SZT.” jest jednostką podstawową pozycji.", NameBox},
      {"", "10", "", "Wpisz nazwę jednostki (np. karton, paleta).", NameBox},
      {"karton", "0", "", "Przelicznik musi być większy od zera (ile jednostek podstawowych w jednej jednostce).",
       [](TfrmProduct& F) -> QWidget* { return F.UnitFactorEdit(); }},
      {"karton", "12", "123", "GTIN jednostki jest niepoprawny (8, 12, 13 albo 14 cyfr z cyfrą kontrolną).",
       [](TfrmProduct& F) -> QWidget* { return F.UnitGtinEdit(); }},
  };
  for (const TCase& Case : Refused) {
    Form->UnitNameEdit()->setText(QString::fromUtf8(Case.Name));
    Form->UnitFactorEdit()->setText(QString::fromUtf8(Case.Factor));
    Form->UnitGtinEdit()->setText(QString::fromUtf8(Case.Gtin));
    // The units tab is made current so the focus check can land on its boxes.
    Form->Tabs()->SetTabIndex(3);
    EXPECT_FALSE(Form->AddUnit());
    EXPECT_EQ(Form->StatusText(), QString::fromUtf8(Case.Message));
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_EQ(Form->focusWidget(), Case.Box(*Form)) << Case.Message;
  }
  EXPECT_TRUE(Form->Units().isEmpty());

  // Each click stores one unit; after the third the last added unit, paleta, is the selected one.
  for (const auto& [Name, Factor] : {std::pair{"karton", "12"}, {"zgrzewka", "6"}, {"paleta", "480"}}) {
    Form->UnitNameEdit()->setText(QString::fromUtf8(Name));
    Form->UnitFactorEdit()->setText(QString::fromUtf8(Factor));
    Form->UnitGtinEdit()->clear();
    Form->AddUnitButton()->click();
  }
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano jednostkę paleta (1 paleta = 480 szt.)."));
  EXPECT_EQ(Column(Form->UnitsView(), TfrmProduct::colUnitDescription),
            QStringList({"1 karton = 12 szt.", "1 zgrzewka = 6 szt.", "1 paleta = 480 szt."}));
  EXPECT_EQ(Form->Units()[Form->SelectedUnitIndex()].Name, QStringLiteral("paleta"));

  // A duplicate name focuses the name box; the base unit as typed (not yet saved) counts too.
  Form->UnitNameEdit()->setText(QStringLiteral("Karton"));
  // Names are compared regardless of letter case, so "Karton" clashes with the stored karton.
  EXPECT_FALSE(Form->AddUnit());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Pozycja ma już jednostkę „Karton”."));
  EXPECT_EQ(Form->focusWidget(), Form->UnitNameEdit());
  Form->UnitEdit()->setText(QStringLiteral("kg"));
  Form->UnitNameEdit()->setText(QStringLiteral("KG"));
  // The base unit is taken from the unit box as typed, so "KG" is refused after the base unit was
  // changed to kg without saving.
  EXPECT_FALSE(Form->AddUnit());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Jednostka „KG” jest jednostką podstawową pozycji."));
  // Restores the base unit so the steps below compare against szt. again.
  Form->UnitEdit()->setText(QStringLiteral("szt."));

  // Focusing a unit copies it into the boxes; "Zapisz zmiany" changes it.
  ASSERT_TRUE(Form->SelectUnit(Form->Units()[1].Id));
  EXPECT_EQ(Form->UnitNameEdit()->text(), QStringLiteral("zgrzewka"));
  EXPECT_EQ(Text(Form->UnitFactorEdit()), "6");
  Form->UnitFactorEdit()->setText(QStringLiteral("8"));
  Form->UpdateUnitButton()->click();
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Zapisano jednostkę zgrzewka (1 zgrzewka = 8 szt.)."));

  // Deleting the middle one of three leaves positions 1 and 2.
  Answers.push_back(mrYes);
  // Deletes the still selected zgrzewka after the mrYes answer; the question text includes its
  // current factor of 8.
  Form->DeleteUnitButton()->click();
  EXPECT_EQ(Questions.back(), QStringLiteral("Usunąć jednostkę zgrzewka (1 zgrzewka = 8 szt.)? Zapisane dokumenty zachowają "
                                             "swoją jednostkę."));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Usunięto jednostkę zgrzewka."));
  EXPECT_EQ(Column(Form->UnitsView(), TfrmProduct::colUnitName), QStringList({"karton", "paleta"}));
  // Deleting the middle of three units renumbers the positions to 1 and 2.
  EXPECT_EQ(Column(Form->UnitsView(), TfrmProduct::colUnitPosition), QStringList({"1", "2"}));
  EXPECT_EQ(Read(Cup.Id).Units.size(), 2);
}

// ---------------------------------------------------------------------------------------------------------
// Set component editor

class TProductComponentFormTest : public TProductFormTest {
protected:
  // Opens a component window whose picker is replaced by a lambda, so no pick dialog appears.
  std::unique_ptr<TfrmProductComponent> ComponentWindow(const TProduct& AParent, const TProductComponent& AComponent,
                                                        bool ACanEdit = true) {
    auto Form = std::make_unique<TfrmProductComponent>(nullptr, FRepository.get(), Alfa, AParent, AComponent, ACanEdit);
    // Each call records the filter it was given; a zero Pick means the user cancelled, otherwise
    // the item with that Id is loaded.
    Form->SetPicker([this](const TProductFilter& AFilter, TProduct& AProduct) {
      Filters << AFilter;
      if (!Pick) return false;
      return FRepository->FindProduct(Pick, AProduct);
    });
    Form->show();
    QApplication::setActiveWindow(Form.get());
    return Form;
  }
  // A new component has Id 0, belongs to the given owner and starts at quantity 1.
  static TProductComponent NewComponent(const TProduct& AParent) {
    TProductComponent Component;
    Component.ProductId = AParent.Id;
    Component.Quantity = Currency::FromInt(1);
    return Component;
  }

  // Id returned by the fake picker; 0 makes it answer as cancelled.
  int32_t Pick = 0;
  // Filters passed to the fake picker, one per call.
  QList<TProductFilter> Filters;
};

TEST_F(TProductComponentFormTest, ANewComponentIsPickedGivenAQuantityAndStored) {
  const TProduct Cup = SaveItem(pkGoods, QStringLiteral("A"), QStringLiteral("Kubek"), "10.005", QStringLiteral("8"), "4");
  const TProduct Set = SaveItem(pkSet, QStringLiteral("Z"), QStringLiteral("Zestaw"));
  // Stock of 7 received at 4, which the info line shows under "Stan".
  Receive(Cup.Id, "7", "4");
  auto Form = ComponentWindow(Read(Set.Id), NewComponent(Set));
  EXPECT_EQ(Form->TitleText()->text(), QStringLiteral("Nowy składnik"));
  EXPECT_EQ(Form->SubtitleText()->text(), QStringLiteral("Z Zestaw"));
  EXPECT_EQ(Text(Form->QuantityEdit()), "1");
  // A new component focuses the pick button, and saving before a pick is refused with focus kept
  // there.
  EXPECT_EQ(Form->focusWidget(), Form->PickButton());
  EXPECT_EQ(Form->InfoLabel()->text(), QStringLiteral("Wybierz składnik z kartoteki."));
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Wybierz składnik z kartoteki."));
  EXPECT_EQ(Form->focusWidget(), Form->PickButton());

  Pick = Cup.Id;
  Form->PickButton()->click();
  ASSERT_EQ(Filters.size(), 1);
  // A set may take goods and services, and inactive items are not offered.
  EXPECT_TRUE(Filters[0].Kinds == (TProductKinds{pkGoods, pkService}));
  EXPECT_FALSE(Filters[0].IncludeInactive);
  EXPECT_EQ(Form->ProductText()->text(), QStringLiteral("A Kubek"));
  EXPECT_EQ(Form->UnitLabel()->text(), QStringLiteral("szt."));
  EXPECT_EQ(Form->focusWidget(), Form->QuantityEdit());
  TypeNumber(Form->QuantityEdit(), QStringLiteral("2"));
  // Value 2 × 10.005 = 20.01, cost 2 × 4 = 8, with the 8% component against the set's default 23%.
  EXPECT_EQ(Form->InfoLabel()->text(),
            QStringLiteral("Towar, VAT 8%, cena netto 10,01 zł, cena zakupu 4,00 zł. W składzie: wartość sprzedaży 20,01 zł, "
                           "koszt 8,00 zł. Stan: 7 szt. Uwaga: stawka VAT składnika (8%) jest inna niż zestawu (23%)."));

  // Zero is refused with focus back in the quantity box.
  TypeNumber(Form->QuantityEdit(), QStringLiteral("0"));
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Ilość składnika musi być większa od zera."));
  EXPECT_EQ(Form->focusWidget(), Form->QuantityEdit());

  TypeNumber(Form->QuantityEdit(), QStringLiteral("2"));
  ASSERT_TRUE(Form->Save());
  EXPECT_TRUE(Form->WasSaved());
  EXPECT_NE(Form->Component().Id, 0);
  EXPECT_EQ(Form->Component().Name, QStringLiteral("Kubek"));
  EXPECT_EQ(Read(Set.Id).ComponentCount, 1);

  // The same goods again are refused; changing the stored component's quantity is allowed.
  auto Again = ComponentWindow(Read(Set.Id), NewComponent(Set));
  // Pick still holds Cup's Id, so the same goods are picked again and the save is refused as a
  // duplicate.
  Again->PickProduct();
  EXPECT_FALSE(Again->Save());
  EXPECT_EQ(Again->StatusText(), QStringLiteral("Składnik A Kubek jest już w składzie - zmień jego ilość."));
  // Opening the stored component titles the window with its code and focuses the quantity, since
  // the item is already chosen.
  auto Change = ComponentWindow(Read(Set.Id), Form->Component());
  EXPECT_EQ(Change->TitleText()->text(), QStringLiteral("Składnik A"));
  EXPECT_EQ(Change->focusWidget(), Change->QuantityEdit());
  TypeNumber(Change->QuantityEdit(), QStringLiteral("3"));
  EXPECT_TRUE(Change->Save());
  EXPECT_EQ(AmountText(Read(Set.Id).Components[0].Quantity), "3");
}

TEST_F(TProductComponentFormTest, TheOwnerDecidesWhatMayBePicked) {
  const TProduct Board = SaveItem(pkGoods, QStringLiteral("D"), QStringLiteral("Deska"));
  const TProduct Shelf = SaveItem(pkGoods, QStringLiteral("P"), QStringLiteral("Półka"));
  const TProduct Service = SaveItem(pkService, QStringLiteral("U"), QStringLiteral("Montaż"));
  // The owner is goods, so the window is a recipe component editor and its picker must offer goods
  // only.
  auto Recipe = ComponentWindow(Read(Shelf.Id), NewComponent(Shelf));
  EXPECT_EQ(Recipe->findChild<TAppLayoutGroup*>(QStringLiteral("grpComponent"))->Caption(),
            QStringLiteral("Składnik receptury (kompletacja)"));
  Recipe->PickProduct();
  ASSERT_EQ(Filters.size(), 1);
  EXPECT_TRUE(Filters[0].Kinds == TProductKinds{pkGoods});
  // The item itself and a service are refused when chosen anyway.
  Pick = Shelf.Id;
  // The fake picker returns any Id regardless of the filter, so the save itself must refuse the
  // owner and the service.
  Recipe->PickProduct();
  EXPECT_FALSE(Recipe->Save());
  EXPECT_EQ(Recipe->StatusText(), QStringLiteral("Pozycja nie może być własnym składnikiem."));
  Pick = Service.Id;
  Recipe->PickProduct();
  EXPECT_FALSE(Recipe->Save());
  EXPECT_EQ(Recipe->StatusText(), QStringLiteral("Recepturę kompletacji towaru tworzą tylko towary (bez usług i zestawów)."));

  // A service owner offers nothing.
  auto ForService = ComponentWindow(Read(Service.Id), NewComponent(Service));
  // A service owner opens with an error status and cannot pick.
  EXPECT_EQ(ForService->StatusText(), QStringLiteral("Usługa nie ma składników."));
  EXPECT_TRUE(ForService->StatusIsError());
  EXPECT_FALSE(ForService->PickProduct());
  // The three calls are the recipe's three picks; the service window never reached the picker.
  EXPECT_EQ(Filters.size(), 3);

  // Read only: nothing may be changed.
  auto Looking = ComponentWindow(Read(Shelf.Id), NewComponent(Shelf), false);
  // With editing off, the status starts with the read-only prefix, and the pick, quantity and save
  // controls are disabled.
  EXPECT_TRUE(Looking->StatusText().startsWith(QStringLiteral("Tylko podgląd - ")));
  EXPECT_FALSE(Looking->PickButton()->isEnabled());
  EXPECT_FALSE(Looking->QuantityEdit()->isEnabled());
  EXPECT_FALSE(Looking->SaveButton()->isEnabled());
  EXPECT_FALSE(Looking->Save());
  EXPECT_EQ(Looking->StatusText(), QStringLiteral("Tylko podgląd - zmiany składników są zablokowane."));
  // Board is only present in the catalogue so the recipe has goods to choose from.
  Q_UNUSED(Board);
}

TEST_F(TProductComponentFormTest, TheDefaultPickerLeavesTheOwnerOutAndOffersTheAllowedKinds) {
  SaveItem(pkGoods, QStringLiteral("D"), QStringLiteral("Deska"));
  SaveItem(pkService, QStringLiteral("U"), QStringLiteral("Montaż"));
  SaveItem(pkSet, QStringLiteral("Z2"), QStringLiteral("Inny zestaw"));
  const TProduct Set = SaveItem(pkSet, QStringLiteral("Z"), QStringLiteral("Zestaw"));
  // Collects the codes the default picker offers.
  QStringList Offered;
  QString PickTitle;
  OnWindow = [&](QDialog& ADialog) {
    // The picker dialog opens from within the component dialog; it records what it offers and
    // cancels.
    if (auto* Picker = qobject_cast<TfrmProductPick*>(&ADialog)) {
      PickTitle = Picker->windowTitle();
      for (const TProduct& Item : Picker->Items()) Offered << Item.Code;
      return int(mrCancel);
    }
    auto& Form = dynamic_cast<TfrmProductComponent&>(ADialog);
    // The component dialog opens first; with no picker set, PickProduct opens the default pick
    // dialog, which cancels, so it answers false.
    EXPECT_FALSE(Form.PickProduct());
    return int(mrCancel);
  };
  TProductComponent Component = NewComponent(Set);
  // The window is cancelled, so Execute reports false.
  EXPECT_FALSE(TfrmProductComponent::Execute(FRepository.get(), Alfa, Read(Set.Id), Component, true, true));
  // The owner Z and the other set Z2 are left out; only goods and services are offered.
  EXPECT_EQ(Offered, QStringList({"D", "U"}));
  EXPECT_EQ(PickTitle, QStringLiteral("Wybór składnika"));
}

TEST_F(TProductComponentFormTest, TheEditorAddsAComponentThroughTheComponentWindowAndThePicker) {
  const TProduct Cup = SaveItem(pkGoods, QStringLiteral("A"), QStringLiteral("Kubek"), "10");
  const TProduct Set = SaveItem(pkSet, QStringLiteral("Z"), QStringLiteral("Zestaw"));
  QStringList Seen;
  // Runs for each modal window in turn: the component window first, then the picker it opens.
  OnWindow = [&](QDialog& ADialog) {
    Seen << ADialog.metaObject()->className();
    // Chooses the cup and closes the picker with the choose button.
    if (auto* Picker = qobject_cast<TfrmProductPick*>(&ADialog)) {
      Picker->SelectProduct(Cup.Id);
      Picker->ChooseButton()->click();
      return Picker->result();
    }
    auto& Form = dynamic_cast<TfrmProductComponent&>(ADialog);
    Form.PickButton()->click();
    TypeNumber(Form.QuantityEdit(), QStringLiteral("3"));
    Form.SaveButton()->click();
    // A successful save closes the window, and its result is passed on.
    return Form.isVisible() ? int(mrCancel) : Form.result();
  };
  auto Editor = this->Editor(Read(Set.Id));
  Editor->Tabs()->SetTabIndex(2);
  // The add button runs the default component editor, which opens the component window and, from
  // it, the picker.
  Editor->AddComponentButton()->click();
  EXPECT_EQ(Seen, QStringList({"TfrmProductComponent", "TfrmProductPick"}));
  EXPECT_EQ(Editor->StatusText(), QStringLiteral("Dodano składnik Kubek."));
  ASSERT_EQ(Editor->Components().size(), 1);
  EXPECT_EQ(AmountText(Editor->Components()[0].Quantity), "3");
  // The set's price info now counts the new component: 3 × 10 = 30.
  EXPECT_EQ(Editor->PriceInfoText(), QStringLiteral("Wartość składników (ceny sprzedaży netto): 30,00 zł."));
}

// ---------------------------------------------------------------------------------------------------------
// Looks

// With VARENTA_STOCKUI_PNG set to a folder, the editor's tabs and the component editor are drawn there.
TEST_F(TProductComponentFormTest, DrawnForALook) {
  // The test draws nothing and is skipped unless the folder is configured.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  const TProduct Cup = SaveItem(pkGoods, QStringLiteral("TOW-0001"), QStringLiteral("Kubek porcelanowy"), "12.5",
                                QStringLiteral("8"), "4.2");
  const TProduct Plate = SaveItem(pkGoods, QStringLiteral("TOW-0002"), QStringLiteral("Talerz płytki"), "18",
                                  QStringLiteral("23"), "7.1", [](TProduct& P) { P.MinStock = Currency::FromInt(20); });
  const TProduct Set = SaveItem(pkSet, QStringLiteral("ZES-0001"), QStringLiteral("Zestaw śniadaniowy"), "60");
  AddComponent(Set.Id, Cup.Id, "2");
  AddComponent(Set.Id, Plate.Id, "2");
  // Several warehouses and a stored unit give the stock and units tabs content for the drawings.
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  Receive(Plate.Id, "30", "7.1");
  Receive(Plate.Id, "12", "7.3", Shop, QDate(2025, 3, 4));
  for (const char* Code : {"HURTOWNIA POŁUDNIE", "PUNKT ODBIORU GDAŃSK"})
    Receive(Plate.Id, "1", "7.3", FRows->AddWarehouse(FAlfa, QString::fromUtf8(Code)), QDate(2025, 3, 5));
  Receive(Cup.Id, "9", "4.2");
  TProductUnit Box;
  Box.ProductId = Plate.Id;
  Box.Name = QStringLiteral("karton");
  Box.Factor = Currency::FromInt(24);
  FRepository->SaveUnit(Box);

  auto Goods = Editor(Read(Plate.Id));
  // Only tabs laid out for goods are drawn, one file per tab index.
  for (int Tab = 0; Tab < Goods->Tabs()->Count(); ++Tab) {
    if (!Goods->Tabs()->Element(Tab)->LayoutVisible()) continue;
    Goods->Tabs()->SetTabIndex(Tab);
    Draw(*Goods, QStringLiteral("product-goods-%1").arg(Tab));
  }
  // The set is drawn on its prices and components tabs.
  auto SetForm = Editor(Read(Set.Id));
  SetForm->Tabs()->SetTabIndex(1);
  Draw(*SetForm, QStringLiteral("product-set-prices"));
  SetForm->Tabs()->SetTabIndex(2);
  Draw(*SetForm, QStringLiteral("product-set-components"));
  auto Fresh = NewEditor(pkService);
  Draw(*Fresh, QStringLiteral("product-new-service"));

  // An existing set component and a new recipe component show both titles and info states.
  auto Component = ComponentWindow(Read(Set.Id), Read(Set.Id).Components[0]);
  Draw(*Component, QStringLiteral("component-set"));
  auto Empty = ComponentWindow(Read(Plate.Id), NewComponent(Plate));
  Draw(*Empty, QStringLiteral("component-recipe-new"));
}

}  // namespace
