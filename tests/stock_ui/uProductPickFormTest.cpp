/*
 * Checks the catalogue picker dialog TfrmProductPick against a repository filled by each test: the
 * guard on construction, search folding, the columns and values listed, choosing by key, double
 * click and scanned code, unit choice, and the rules that exclude items. The ProductPick fixture
 * builds on TStockLinesUiTest: SaveItem stores items through FRepository, Window opens a shown and
 * activated picker, and ShownCodes and Cell read back what is listed. The modal entry points
 * Execute and ExecuteUnit are driven by a responder set on TAppModal, which receives the dialog
 * and returns its result. Events go through sendEvent, so each check right after a key or click
 * already sees its effect.
 */
#include "stock_ui/uProductPickForm.h"

#include "ui/uAppComboBox.h"
#include "uStockLinesUiTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// A key pressed and released on the widget, as the user would.
void KeyClick(QWidget* AWidget, int AKey) {
  // Both events are delivered synchronously, so the widget has handled the press and the release
  // before this function returns and no event loop run is needed.
  QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
  QCoreApplication::sendEvent(AWidget, &press);
  QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier);
  QCoreApplication::sendEvent(AWidget, &release);
}

// Replays the sequence a real double click produces: press, release, double-click, release.
// Releases carry NoButton as the held buttons because the left button is up after them. The
// position is in AWidget's coordinates and the global one is mapped from it, so handlers reading
// either agree; callers pass a view's viewport, where item views take mouse events.
void DoubleClick(QWidget* AWidget, const QPoint& APos) {
  const QPointF global = AWidget->mapToGlobal(QPointF(APos));
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(APos), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(AWidget, &event);
  }
}

// KValidGtin is stored as an item's own GTIN and KUnitGtin as a unit's GTIN, so tests can tell a
// lookup by item from a lookup by unit.
const char* const KValidGtin = "5901234123457";
const char* const KUnitGtin = "4006381333931";

// Fixture that saves items for the firm and opens pickers over them; FRepository, FAlfa, FBeta and
// Alfa come from TStockLinesUiTest.
class ProductPick : public TStockLinesUiTest {
protected:

  // A saved item of the firm; AEdit fills in the rest before saving.
  TProduct SaveItem(const QString& ACode, const QString& AName, TProductKind AKind = pkGoods,
                    const std::function<void(TProduct&)>& AEdit = {}, int32_t ACompanyId = 0) {
    TProduct item;
    // An ACompanyId of zero means the firm FAlfa, so a test passes FBeta to save another firm's
    // item.
    InitProduct(item, ACompanyId ? ACompanyId : FAlfa, AKind);
    item.Code = ACode;
    item.Name = AName;
    // AEdit runs after the code and name are set, so it may override them, and before the save, so
    // its changes are stored.
    if (AEdit) AEdit(item);
    FRepository->SaveProduct(item, QStringLiteral("test"));
    return item;
  }

  std::unique_ptr<TfrmProductPick> Window(const TProductFilter& AFilter = {}, bool AShowStock = true,
                                          const QList<int32_t>& AExclude = {}, const TProductMatchFunc& AMatch = {}) {
    // The picker reads its items when it is built, so items must be saved before Window is called.
    // Showing, activating and processing events let focus settle, since tests check that the
    // search box holds it.
    auto form = std::make_unique<TfrmProductPick>(nullptr, FRepository.get(), Alfa, AFilter, AShowStock, AExclude, AMatch);
    form->show();
    form->activateWindow();
    QCoreApplication::processEvents();
    return form;
  }

  static QStringList ShownCodes(const TfrmProductPick& AForm) {
    QStringList codes;
    // Items() follows the current search, so this gives the codes listed now, in their listed
    // order.
    for (const TProduct& item : AForm.Items()) codes << item.Code;
    return codes;
  }

  static QString Cell(const TfrmProductPick& AForm, int ARow, int AColumn) {
    const QVariant value = GridValue(AForm.ListView(), ARow, AColumn);
    // Currency cells are formatted with AmountText so prices compare as text, for example "12.3";
    // other cells compare through toString.
    return AppGridIsCurrency(value) ? AmountText(AppGridCurrency(value)) : value.toString();
  }

  static void TypeAndEnter(TfrmProductPick& AForm, const QString& AText) {
    AForm.SearchEdit()->setFocus();
    // Setting the text refilters the list before Enter arrives, so Enter acts on the filtered
    // rows.
    AForm.SearchEdit()->setText(AText);
    KeyClick(AForm.SearchEdit(), Qt::Key_Return);
  }

  // Answers the picker: types the text into the search box and presses Enter there.
  static TAppModal::TResponder EnterResponder(const QString& AText, QString* AStatus = nullptr) {
    // The lambda keeps AText by value but only the AStatus pointer, so the string it points to
    // must outlive the modal call. A dialog that is not a picker is cancelled.
    return [AText, AStatus](QDialog& ADialog) {
      auto* form = qobject_cast<TfrmProductPick*>(&ADialog);
      if (!form) return int(mrCancel);
      TypeAndEnter(*form, AText);
      if (AStatus) *AStatus = form->StatusText();
      // A picker still visible after Enter has refused the choice, so mrCancel is returned to end
      // the modal call; otherwise the form's own result is passed on.
      return form->isVisible() ? int(mrCancel) : form->result();
    };
  }

};

TEST_F(ProductPick, AnEmptyCatalogueRefusesTheChoice) {
  // A null repository must throw; the second construction repeats it only to check the message
  // text.
  EXPECT_THROW(TfrmProductPick(nullptr, nullptr, Alfa, {}, true), EArgumentNilException);
  try {
    TfrmProductPick form(nullptr, nullptr, Alfa, {}, true);
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Okno wyboru wymaga repozytorium kartoteki."));
  }

  // An inactive item and another firm's item are not offered either.
  SaveItem(QStringLiteral("STARY"), QStringLiteral("Wycofany"), pkGoods, [](TProduct& AItem) { AItem.Active = false; });
  // Neither saved item may be listed: one is inactive and the other belongs to FBeta.
  SaveItem(QStringLiteral("OBCY"), QStringLiteral("Towar Bety"), pkGoods, {}, FBeta);
  auto form = Window();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Wybór z kartoteki"));
  EXPECT_EQ(form->SubtitleText()->text(), QStringLiteral("Alfa (NIP 123-456-32-18)"));
  EXPECT_TRUE(form->Items().isEmpty());
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("Kartoteka nie ma pasujących aktywnych pozycji - dodaj je w kartotece "
                                                "towarów i usług."));
  EXPECT_FALSE(form->ChooseButton()->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), form->SearchEdit());

  // Down stays in the search box without rows; Enter refuses.
  KeyClick(form->SearchEdit(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), form->SearchEdit());
  // Enter with an empty search and no rows refuses: an error status is shown, the window stays
  // open and nothing is selected.
  TypeAndEnter(*form, QString());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Zaznacz pozycję na liście."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Selected().Id, 0);
}

TEST_F(ProductPick, TheSearchFoldsPolishLettersCaseAndBlanks) {
  const TProduct turtle = SaveItem(QStringLiteral("ZW-1"), QString::fromUtf8("Żółw ogrodowy"), pkGoods, [](TProduct& AItem) {
    AItem.Group = QString::fromUtf8("Zwierzęta");
  });
  const TProduct abc = SaveItem(QStringLiteral("abc 12"), QStringLiteral("Klej"), pkGoods, [](TProduct& AItem) {
    AItem.Pkwiu = QStringLiteral("20.52.10.0");
  });
  const TProduct boxed = SaveItem(QStringLiteral("KAR-1"), QStringLiteral("Karma"));
  SaveUnit(boxed, QStringLiteral("karton"), "12", QString::fromLatin1(KUnitGtin));

  auto form = Window();
  // The order listed with an empty search; the search cases below expect their codes in this same
  // order.
  EXPECT_EQ(ShownCodes(*form), (QStringList{QStringLiteral("KAR-1"), QStringLiteral("abc 12"), QStringLiteral("ZW-1")}));
  EXPECT_EQ(form->InfoText(), QStringLiteral("Pozycji: 3 z 3. Enter albo dwuklik - wybór."));

  struct TCase {
    const char* Search;
    QStringList Codes;
  };
  // Each case pairs a search with the codes it must list: "zolw" and "ŻÓŁW" fold Polish letters
  // and case, "zwierzeta" matches the group, doubled blanks and tabs fold into one space, "52.10"
  // matches part of the PKWiU, "4006381" part of a unit's GTIN, "k" matches Karma and Klej but not
  // the turtle, and the empty search lists all three.
  const TCase cases[] = {
      {"zolw", {QStringLiteral("ZW-1")}},
      {"ŻÓŁW", {QStringLiteral("ZW-1")}},
      {"zwierzeta", {QStringLiteral("ZW-1")}},
      {"ABC  12", {QStringLiteral("abc 12")}},
      {"  abc\t12 ", {QStringLiteral("abc 12")}},
      {"52.10", {QStringLiteral("abc 12")}},
      {"4006381", {QStringLiteral("KAR-1")}},
      {"k", {QStringLiteral("KAR-1"), QStringLiteral("abc 12")}},
      {"brak", {}},
      {"", {QStringLiteral("KAR-1"), QStringLiteral("abc 12"), QStringLiteral("ZW-1")}},
  };
  for (const TCase& test : cases) {
    form->SetSearchText(QString::fromUtf8(test.Search));
    EXPECT_EQ(ShownCodes(*form), test.Codes) << test.Search;
    EXPECT_EQ(GridRowCount(form->ListView()), test.Codes.size()) << test.Search;
    // The choose button is enabled exactly when at least one row is listed.
    EXPECT_EQ(form->ChooseButton()->isEnabled(), !test.Codes.isEmpty()) << test.Search;
  }

  // The focused item stays focused while it is listed; otherwise the first row is focused.
  ASSERT_TRUE(form->SelectProduct(abc.Id));
  form->SearchEdit()->setText(QStringLiteral("k"));
  EXPECT_EQ(form->Items().at(form->SelectedIndex()).Id, abc.Id);
  form->SearchEdit()->setText(QStringLiteral("kar"));
  EXPECT_EQ(form->Items().at(form->SelectedIndex()).Id, boxed.Id);
  EXPECT_EQ(form->InfoText(), QStringLiteral("Pozycji: 1 z 3. Enter albo dwuklik - wybór."));
  EXPECT_FALSE(form->SelectProduct(turtle.Id));
  form->SearchEdit()->setText(QStringLiteral("brak"));
  // With no rows listed the selected index is -1 and Choose refuses with the same status as an
  // empty catalogue.
  EXPECT_EQ(form->SelectedIndex(), -1);
  EXPECT_EQ(form->InfoText(), QStringLiteral("Pozycji: 0 z 3. Enter albo dwuklik - wybór."));
  EXPECT_FALSE(form->Choose());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Zaznacz pozycję na liście."));
}

TEST_F(ProductPick, TheListShowsKindsPricesAndStock) {
  const TProduct goods = SaveItem(QStringLiteral("A-1"), QStringLiteral("Cukier"), pkGoods, [](TProduct& AItem) {
    AItem.NetPrice = C("10");
    AItem.Group = QStringLiteral("Spożywcze");
  });
  SaveItem(QStringLiteral("B-1"), QStringLiteral("Dostawa"), pkService, [](TProduct& AItem) { AItem.VatRate = QStringLiteral("zw"); });
  const TProduct set = SaveItem(QStringLiteral("C-1"), QStringLiteral("Paczka"), pkSet);
  TProductComponent part;
  part.ProductId = set.Id;
  part.ComponentId = goods.Id;
  part.Quantity = C("2");
  FRepository->SaveComponent(part);
  // A document line of 7 of the goods gives the stock that the goods row and the set row show
  // below.
  const int32_t receipt = FRows->AddDocument(FAlfa, 1, D("2025-03-01"));
  FRows->AddLine(receipt, goods.Id, C("7"), C("3"));

  auto form = Window();
  ASSERT_EQ(ShownCodes(*form), (QStringList{QStringLiteral("A-1"), QStringLiteral("B-1"), QStringLiteral("C-1")}));
  QStringList captions;
  for (int i = 0; i < form->ListView()->ColumnCount(); ++i) captions << form->ListView()->ColumnAtPosition(i)->Caption();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Id"), QStringLiteral("Kod"), QStringLiteral("Nazwa"),
                                   QStringLiteral("Rodzaj"), QStringLiteral("Grupa"), QStringLiteral("J.m."),
                                   QStringLiteral("VAT"), QStringLiteral("Cena netto"), QStringLiteral("Cena brutto"),
                                   QString::fromUtf8("Stan / dostępne")}));
  EXPECT_FALSE(form->ListView()->ColumnAtPosition(TfrmProductPick::colId)->Visible());
  EXPECT_TRUE(form->ListView()->ColumnAtPosition(TfrmProductPick::colStock)->Visible());
  // Columns 1 to 9 are read; column 0 holds the hidden id.
  const QStringList goodsRow{Cell(*form, 0, 1), Cell(*form, 0, 2), Cell(*form, 0, 3), Cell(*form, 0, 4),
                             Cell(*form, 0, 5), Cell(*form, 0, 6), Cell(*form, 0, 7), Cell(*form, 0, 8),
                             Cell(*form, 0, 9)};
  // The gross price 12.3 is the net 10 at 23% VAT: 10 × 1.23 = 12.3.
  EXPECT_EQ(goodsRow, (QStringList{QStringLiteral("A-1"), QStringLiteral("Cukier"), QStringLiteral("Towar"),
                                   QString::fromUtf8("Spożywcze"), QStringLiteral("szt."), QStringLiteral("23%"),
                                   QStringLiteral("10"), QStringLiteral("12.3"), QStringLiteral("7")}));
  EXPECT_EQ(Cell(*form, 1, TfrmProductPick::colKind), QString::fromUtf8("Usługa"));
  EXPECT_EQ(Cell(*form, 1, TfrmProductPick::colVat), QStringLiteral("zw"));
  // A service has no stock: the cell holds an invalid value, not zero.
  EXPECT_FALSE(GridValue(form->ListView(), 1, TfrmProductPick::colStock).isValid());
  // Seven in stock make three sets of two.
  EXPECT_EQ(Cell(*form, 2, TfrmProductPick::colKind), QStringLiteral("Zestaw"));
  // The set needs 2 of the goods, so 7 in stock give 7 / 2 = 3 whole sets.
  EXPECT_EQ(Cell(*form, 2, TfrmProductPick::colStock), QStringLiteral("3"));

  // A row the search gives to the service holds no stock of the goods shown there before.
  form->SetSearchText(QStringLiteral("dostawa"));
  ASSERT_EQ(ShownCodes(*form), QStringList{QStringLiteral("B-1")});
  EXPECT_FALSE(GridValue(form->ListView(), 0, TfrmProductPick::colStock).isValid());
  EXPECT_EQ(Cell(*form, 0, TfrmProductPick::colVat), QStringLiteral("zw"));

  auto noStock = Window({}, false);
  EXPECT_FALSE(noStock->ListView()->ColumnAtPosition(TfrmProductPick::colStock)->Visible());

  // The filter, the excluded ids and the condition narrow what is offered.
  auto goodsOnly = Window(MakeProductFilter(TProductKinds{pkGoods}, false));
  EXPECT_EQ(ShownCodes(*goodsOnly), QStringList{QStringLiteral("A-1")});
  // The excluded id removes the goods and the condition removes the set; the info line counts 1 of
  // 1, so its total is taken after exclusion.
  auto narrowed = Window({}, true, {goods.Id}, [](const TProduct& AItem) { return AItem.Kind != pkSet; });
  EXPECT_EQ(ShownCodes(*narrowed), QStringList{QStringLiteral("B-1")});
  EXPECT_EQ(narrowed->InfoText(), QStringLiteral("Pozycji: 1 z 1. Enter albo dwuklik - wybór."));
}

TEST_F(ProductPick, KeysMoveAndChoose) {
  const TProduct first = SaveItem(QStringLiteral("A-1"), QStringLiteral("Arbuz"));
  const TProduct second = SaveItem(QStringLiteral("B-1"), QStringLiteral("Banan"));

  // Down moves into the list; Enter there chooses the focused row.
  auto form = Window();
  EXPECT_EQ(QApplication::focusWidget(), form->SearchEdit());
  // Down in the search box moves focus into the list and focuses the first row.
  KeyClick(form->SearchEdit(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), form->ListView());
  EXPECT_EQ(form->Items().at(form->SelectedIndex()).Id, first.Id);
  KeyClick(form->ListView(), Qt::Key_Down);
  EXPECT_EQ(form->Items().at(form->SelectedIndex()).Id, second.Id);
  // Return in the list closes the window with mrOk and the focused item as the choice.
  KeyClick(form->ListView(), Qt::Key_Return);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), int(mrOk));
  EXPECT_EQ(form->Selected().Id, second.Id);
  EXPECT_EQ(form->Selected().Name, QStringLiteral("Banan"));

  // A fragment and Enter in the search box choose the focused row.
  auto typed = Window();
  TypeAndEnter(*typed, QStringLiteral("arb"));
  EXPECT_FALSE(typed->isVisible());
  EXPECT_EQ(typed->Selected().Id, first.Id);

  // A double click on a row chooses it.
  auto clicked = Window();
  ASSERT_TRUE(clicked->SelectProduct(second.Id));
  TAppGridView* view = clicked->ListView();
  // The double click lands at the centre of the focused row, in the viewport's coordinates.
  DoubleClick(view->viewport(), view->visualRect(view->currentIndex()).center());
  EXPECT_FALSE(clicked->isVisible());
  EXPECT_EQ(clicked->Selected().Id, second.Id);

  // An item deleted after the window opened is refused and the window stays.
  auto stale = Window();
  // The item is deleted after the window opened, so Choose must recheck the repository and refuse
  // the row it still lists.
  FRepository->DeleteProduct(first.Id);
  EXPECT_FALSE(stale->Choose());
  EXPECT_EQ(stale->StatusText(), QString::fromUtf8("Pozycja została usunięta z kartoteki."));
  EXPECT_TRUE(stale->StatusIsError());
  EXPECT_TRUE(stale->isVisible());
}

TEST_F(ProductPick, ScannedCodesChooseTheirItemAndUnit) {
  const TProduct coffee = SaveItem(QStringLiteral("KAW-1"), QStringLiteral("Kawa"), pkGoods,
                                   [](TProduct& AItem) { AItem.Gtin = QString::fromLatin1(KValidGtin); });
  SaveUnit(coffee, QStringLiteral("Karton"), "6", QString::fromLatin1(KUnitGtin));
  SaveUnit(coffee, QStringLiteral("paleta"), "480");
  const TProduct tea = SaveItem(QStringLiteral("HER-1"), QStringLiteral("Herbata"));

  TProduct chosen;
  QString unit = QStringLiteral("x");
  struct TCase {
    QString Typed;
    int32_t Id;
    QString Unit;
  };
  // The unit's GTIN chooses its unit "Karton"; the item's own GTIN, even typed with spaces, and
  // its code in lower case choose the base unit "szt.".
  const TCase cases[] = {
      {QString::fromLatin1(KUnitGtin), coffee.Id, QStringLiteral("Karton")},
      {QStringLiteral("5901 2341 2345 7"), coffee.Id, QStringLiteral("szt.")},
      {QStringLiteral("her-1"), tea.Id, QStringLiteral("szt.")},
  };
  for (const TCase& test : cases) {
    // A new responder is set for each case; ExecuteUnit opens the picker modally and the responder
    // types the text and presses Enter.
    TAppModal::SetResponder(EnterResponder(test.Typed));
    EXPECT_TRUE(TfrmProductPick::ExecuteUnit(FRepository.get(), Alfa, {}, chosen, unit, true, QStringLiteral("Wybór towaru")))
        << test.Typed.toStdString();
    EXPECT_EQ(chosen.Id, test.Id) << test.Typed.toStdString();
    EXPECT_EQ(unit, test.Unit) << test.Typed.toStdString();
  }
  // The item returned by ExecuteUnit is checked to carry no units.
  EXPECT_EQ(chosen.Units.size(), 0);

  // The unit box shows the scanned unit; a unit chosen there is returned as stored.
  auto form = Window();
  form->SetAllowUnits(true);
  ASSERT_TRUE(form->SelectProduct(coffee.Id));
  EXPECT_TRUE(form->UnitCombo()->isVisibleTo(form.get()));
  // The box lists the base unit and the two saved units; index 2 is "paleta", returned with its
  // stored spelling.
  EXPECT_EQ(form->UnitCombo()->count(), 3);
  EXPECT_EQ(form->UnitCombo()->currentText(), QStringLiteral("szt."));
  form->UnitCombo()->setCurrentIndex(2);
  ASSERT_TRUE(form->Choose());
  EXPECT_EQ(form->SelectedUnit(), QStringLiteral("paleta"));
  EXPECT_EQ(form->Selected().Units.size(), 2);
  auto plain = Window();
  plain->SetAllowUnits(true);
  ASSERT_TRUE(plain->SelectProduct(tea.Id));
  // An item without extra units hides the unit box.
  EXPECT_FALSE(plain->UnitCombo()->isVisibleTo(plain.get()));

  // A scanned code of an item the search hides clears the search and chooses the item.
  auto hidden = Window();
  hidden->SetSearchText(QStringLiteral("herbata"));
  // The scanned GTIN belongs to an item the search hides, yet ScanCode clears the search, chooses
  // the item and closes the window.
  EXPECT_TRUE(hidden->ScanCode(QString::fromLatin1(KValidGtin)));
  EXPECT_TRUE(hidden->SearchEdit()->text().isEmpty());
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(hidden->Selected().Id, coffee.Id);

  // Cancel answers false with the records cleared.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  // When cancelled, ExecuteUnit returns false and clears both the product and the unit, though
  // they held values from the runs above.
  EXPECT_FALSE(TfrmProductPick::ExecuteUnit(FRepository.get(), Alfa, {}, chosen, unit));
  EXPECT_EQ(chosen.Id, 0);
  EXPECT_TRUE(unit.isEmpty());
}

TEST_F(ProductPick, AnExcludedItemsCodeChoosesNothing) {
  const TProduct coffee = SaveItem(QStringLiteral("KAW-1"), QStringLiteral("Kawa"), pkGoods,
                                   [](TProduct& AItem) { AItem.Gtin = QString::fromLatin1(KValidGtin); });
  const TProduct tea = SaveItem(QStringLiteral("HER-1"), QStringLiteral("Herbata"));
  const TProduct service = SaveItem(QStringLiteral("USL-1"), QStringLiteral("Montaż"), pkService);

  // By id, by kind and by the condition: the code is named, nothing is chosen, the window stays.
  struct TCase {
    QList<int32_t> Exclude;
    TProductFilter Filter;
    TProductMatchFunc Match;
    QString Code;
  };
  // The code is refused in turn because its id is excluded, because the filter keeps only goods,
  // and because the condition rejects the item.
  const TCase cases[] = {
      {{coffee.Id}, {}, {}, QString::fromLatin1(KValidGtin)},
      {{}, MakeProductFilter(TProductKinds{pkGoods}, false), {}, QStringLiteral("USL-1")},
      {{}, {}, [&](const TProduct& AItem) { return AItem.Id != tea.Id; }, QStringLiteral("HER-1")},
  };
  for (const TCase& test : cases) {
    auto form = Window(test.Filter, true, test.Exclude, test.Match);
    // Both ScanCode and Enter in the search box must refuse, keep the window open and name the
    // code in an error status.
    EXPECT_FALSE(form->ScanCode(test.Code)) << test.Code.toStdString();
    TypeAndEnter(*form, test.Code);
    EXPECT_TRUE(form->isVisible()) << test.Code.toStdString();
    EXPECT_EQ(form->Selected().Id, 0);
    EXPECT_EQ(form->StatusText(), QString::fromUtf8("Pozycji o kodzie %1 nie można wybrać w tym oknie.").arg(test.Code));
    EXPECT_TRUE(form->StatusIsError());
  }

  // An unknown code falls back to the focused row, none when it filtered every row away; so does a fragment.
  TProduct chosen = tea;
  QString status;
  // "9999" matches no code and, as a search, filters every row away, so Enter refuses, the
  // responder cancels and Execute clears chosen even though it held tea.
  TAppModal::SetResponder(EnterResponder(QStringLiteral("9999"), &status));
  EXPECT_FALSE(TfrmProductPick::Execute(FRepository.get(), Alfa, {}, chosen, true, {coffee.Id}));
  EXPECT_EQ(status, QString::fromUtf8("Zaznacz pozycję na liście."));
  EXPECT_EQ(chosen.Id, 0);
  // "montaz" is no code, so Enter chooses the focused row; the search lists only the service,
  // folding "ż", while the coffee is excluded by id anyway.
  TAppModal::SetResponder(EnterResponder(QString::fromUtf8("montaz")));
  EXPECT_TRUE(TfrmProductPick::Execute(FRepository.get(), Alfa, {}, chosen, true, {coffee.Id}));
  EXPECT_EQ(chosen.Id, service.Id);
}

// With VARENTA_STOCKUI_PNG set to a folder, the picker is drawn there in light and dark mode for a look.
TEST_F(ProductPick, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_STOCKUI_PNG");
  // Without the folder the test is skipped, so ordinary runs write no files.
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  const TProduct coffee = SaveItem(QStringLiteral("KAW-0001"), QString::fromUtf8("Kawa ziarnista Łódzka 1 kg"), pkGoods,
                                   [](TProduct& AItem) {
                                     AItem.Group = QString::fromUtf8("Spożywcze");
                                     AItem.NetPrice = C("45.5");
                                   });
  SaveUnit(coffee, QStringLiteral("karton"), "6", QString::fromLatin1(KUnitGtin));
  SaveItem(QStringLiteral("USL-0001"), QString::fromUtf8("Usługa montażu regałów"), pkService);
  SaveItem(QStringLiteral("ZES-0001"), QString::fromUtf8("Zestaw świąteczny"), pkSet);
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    const QString mode = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    auto form = Window();
    form->SetAllowUnits(true);
    // The search "ka" matches only some rows, so the picture shows a filtered list with the unit
    // box on.
    form->SetSearchText(QStringLiteral("ka"));
    QCoreApplication::processEvents();
    form->grab().save(folder + QStringLiteral("/pick") + mode + QStringLiteral(".png"));
    form->SetSearchText(QStringLiteral("brak"));
    // "brak" leaves no rows, and Choose fails so that the second picture shows the error status
    // over an empty list.
    form->Choose();
    QCoreApplication::processEvents();
    form->grab().save(folder + QStringLiteral("/pick-empty") + mode + QStringLiteral(".png"));
  }
}

}  // namespace
