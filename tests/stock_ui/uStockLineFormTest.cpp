/*
 * Tests for the stock line editor and the line batch window, run on the fixture below over the
 * catalogue repository. Helpers store goods, documents and lines through FRepository and read the
 * document back. A window is then opened over them, and the tests set its edits, call Save or
 * click "Zapisz", and check the status, the info text and what the store holds (StockOf,
 * FindDocument or raw rows). The modal Execute paths go through a TAppModal responder, which works
 * the dialog and returns its result. A last test checks the collapsing of doubled full stops in
 * the UI texts.
 */
#include "stock_ui/uStockLineBatchForm.h"
#include "stock_ui/uStockLineForm.h"

#include "common/uAppDateText.h"
#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "ui/uAppComboBox.h"
#include "uStockLinesUiTest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// The day of every document and order here; its year is the 2025 in the expected "PW 1/2025"
// subtitles.
const QDate KDay(2025, 3, 10);

// Fixture adding helpers that build goods, documents and lines of Alfa and open line windows over
// them.
class StockLineWindows : public TStockLinesUiTest {
protected:

  // Builds and stores a product of Alfa named "Towar " plus its code, which is the text the
  // windows later show after the code; the returned copy is where tests take the Id from.
  TProduct SaveGoods(const QString& ACode, const char* APurchasePrice = "0", bool ATrackBatches = false,
                     TProductKind AKind = pkGoods) {
    TProduct item;
    InitProduct(item, FAlfa, AKind);
    item.Code = ACode;
    item.Name = QStringLiteral("Towar ") + ACode;
    item.PurchasePrice = C(APurchasePrice);
    item.TrackBatches = ATrackBatches;
    FRepository->SaveProduct(item, QStringLiteral("test"));
    return item;
  }

  // Stores a document dated KDay; warehouse 0 is the main warehouse in these tests, and a
  // transfer's target goes in ATargetId. Only a sale gets a party, here a bare "Odbiorca".
  TStockDocument SaveDocument(TStockDocumentKind AKind, int32_t AWarehouseId = 0, int32_t ATargetId = 0) {
    TStockDocument document = InitStockDocument(FAlfa, AKind, KDay);
    document.WarehouseId = AWarehouseId;
    document.TargetWarehouseId = ATargetId;
    if (AKind == sdkSale) document.Party = TStockParty::Make(0, QStringLiteral("Odbiorca"), QString());
    FRepository->SaveDocument(document, QStringLiteral("test"));
    return document;
  }

  // A stored line of the document, read back from it.
  TStockLine SaveLine(TStockDocument& ADocument, int32_t AProductId, const char* AQuantity, const char* APrice,
                      const QString& AUnit = {}) {
    // The quantity is passed positive whatever the kind; a sale stores it negative, as the -3
    // check in the issue test shows.
    TStockLine line = InitStockLine(AProductId, C(AQuantity), C(APrice), slrItem);
    line.LineUnit = AUnit;
    FRepository->SaveLine(ADocument.Id, line, QStringLiteral("test"));
    // Reads the document back after the save so the caller's copy holds the stored lines, which
    // windows and later saves are built from.
    FRepository->FindDocument(ADocument.Id, ADocument);
    return line;
  }

  // Id 0 with zero quantity and price, so the editor opens it as a new line titled "Nowa pozycja".
  TStockLine NewLine() const { return InitStockLine(0, Currency(), Currency(), slrItem); }

  std::unique_ptr<TfrmStockLine> LineWindow(const TStockDocument& ADocument, const TStockLine& ALine,
                                            bool ACanEdit = true) {
    // Both windows are shown, so isVisible and isVisibleTo reflect the form's own logic and a
    // closed window reads as saved.
    auto form = std::make_unique<TfrmStockLine>(nullptr, FRepository.get(), Alfa, ADocument, ALine, ACanEdit,
                                                QStringLiteral("Jan Kowalski"));
    form->show();
    return form;
  }

  // Sets the text in one step rather than by key presses; the forms update their info text from
  // it, as the checks right after a Type show.
  static void Type(TAppNumberEdit* AEdit, const QString& AText) { AEdit->setText(AText); }

};

// ---------------------------------------------------------------------------------------------------------
// Line editor

TEST_F(StockLineWindows, ANewLineIsValidatedAndStored) {
  // A null repository must throw from the constructor; ADD_FAILURE is reached only when nothing
  // was thrown.
  try {
    TfrmStockLine form(nullptr, nullptr, Alfa, TStockDocument(), NewLine(), true, QString());
    ADD_FAILURE() << "no exception";
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), QString::fromUtf8("Okno pozycji wymaga repozytorium kartoteki."));
  }
  const TProduct sugar = SaveGoods(QStringLiteral("CUK"), "3.5");
  const TProduct service = SaveGoods(QStringLiteral("USL"), "0", false, pkService);
  TStockDocument receipt = SaveDocument(sdkReceipt);

  // A fresh line starts at quantity 1 with focus on the pick button; the unit combo stays hidden
  // until a product with units is chosen.
  auto form = LineWindow(receipt, NewLine());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Nowa pozycja"));
  EXPECT_EQ(form->SubtitleText()->text(), QString::fromUtf8("PW 1/2025 - Przyjęcie wewnętrzne"));
  EXPECT_EQ(form->InfoText(), QStringLiteral("Wybierz towar z kartoteki."));
  EXPECT_EQ(form->QuantityEdit()->Value(), C("1"));
  EXPECT_EQ(form->InitialControl(), form->PickButton());
  EXPECT_FALSE(form->UnitCombo()->isVisibleTo(form.get()));

  // No product, a service, a quantity of 0, a negative price: each refused, its field focused.
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Wybierz towar z kartoteki."));
  EXPECT_TRUE(form->StatusIsError());
  ASSERT_TRUE(form->SetProduct(service.Id, QString()));
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Usługa nie ma stanu magazynowego - na dokument magazynowy wybierz towar."));
  // An id that is in no catalogue is refused and the chosen product stays as it was.
  EXPECT_FALSE(form->SetProduct(9999, QString()));
  ASSERT_TRUE(form->SetProduct(sugar.Id, QString()));
  EXPECT_EQ(form->ProductEdit()->text(), QStringLiteral("CUK Towar CUK"));
  // The purchase price fills an empty price only.
  EXPECT_EQ(form->PriceEdit()->Value(), C("3.5"));
  Type(form->PriceEdit(), QStringLiteral("3"));
  ASSERT_TRUE(form->SetProduct(sugar.Id, QString()));
  EXPECT_EQ(form->PriceEdit()->text(), QStringLiteral("3"));
  Type(form->QuantityEdit(), QStringLiteral("0"));
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Ilość musi być większa od zera."));
  // A comma decimal is accepted and later stored as 2.5.
  Type(form->QuantityEdit(), QStringLiteral("2,5"));
  Type(form->PriceEdit(), QStringLiteral("-1"));
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Cena nie może być ujemna ani zbyt duża."));
  Type(form->PriceEdit(), QStringLiteral("4"));
  // Worked numbers: stock 0 plus 2,5 gives 2,5 after saving, and 2,5 × 4 gives the line value of
  // 10,00 zł; the catalogue price of 3,50 is shown beside it.
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("Stan: 0 szt., po zapisie: 2,5 szt. Wartość pozycji: 10,00 zł. "
                                                "Cena zakupu w kartotece: 3,50 zł."));

  // "Zapisz" stores the line and closes the window.
  form->SaveButton()->click();
  // Clicking "Zapisz" hides the window with mrOk, and the line gets a stored id. With no unit
  // chosen, the unit name stays empty and the factor is 1, so the stock becomes exactly 2.5.
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), int(mrOk));
  EXPECT_TRUE(form->WasSaved());
  EXPECT_NE(form->Line().Id, 0);
  EXPECT_EQ(form->Line().Quantity, C("2.5"));
  EXPECT_EQ(form->Line().Price, C("4"));
  EXPECT_TRUE(form->Line().LineUnit.isEmpty());
  EXPECT_EQ(form->Line().Factor, C("1"));
  EXPECT_EQ(FRepository->StockOf(sugar.Id), C("2.5"));

  // Through Execute: the picker slot offers active goods only; the stored line comes back.
  TStockLine line = NewLine();
  // The responder gets each modal dialog. Anything but the line editor is cancelled. For the
  // editor it puts in a picker that records the filter and returns sugar, then saves, and returns
  // the dialog's result only if the save closed it.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto* editor = qobject_cast<TfrmStockLine*>(&ADialog);
    if (!editor) return int(mrCancel);
    TProductFilter asked;
    editor->SetPicker([&](const TProductFilter& AFilter, TProduct& AProduct) {
      asked = AFilter;
      return FRepository->FindProduct(sugar.Id, AProduct);
    });
    EXPECT_TRUE(editor->PickProduct());
    EXPECT_EQ(asked.Kinds, TProductKinds{pkGoods});
    EXPECT_FALSE(asked.IncludeInactive);
    // The receipt made 4 the purchase price.
    EXPECT_EQ(editor->PriceEdit()->Value(), C("4"));
    Type(editor->QuantityEdit(), QStringLiteral("1"));
    editor->SaveButton()->click();
    return editor->isVisible() ? int(mrCancel) : editor->result();
  });
  EXPECT_TRUE(TfrmStockLine::Execute(FRepository.get(), Alfa, receipt, line, true, QStringLiteral("Jan")));
  // Position 2, because the receipt already holds the sugar line stored above as position 1.
  EXPECT_EQ(line.Position, 2);
  EXPECT_EQ(line.Price, C("4"));
  // With every dialog cancelled, Execute returns false and the line passed in keeps id 0.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  TStockLine untouched = NewLine();
  EXPECT_FALSE(TfrmStockLine::Execute(FRepository.get(), Alfa, receipt, untouched, true, QStringLiteral("Jan")));
  EXPECT_EQ(untouched.Id, 0);
}

// Flour: 3 received at 2, then all 3 issued on a sale, so the stock is 0 while the sale line
// exists.
TEST_F(StockLineWindows, AnEditedIssueShowsTheStockAfterSaving) {
  const TProduct flour = SaveGoods(QStringLiteral("MAK"), "2");
  TStockDocument receipt = SaveDocument(sdkReceipt);
  SaveLine(receipt, flour.Id, "3", "2");
  TStockDocument issue = SaveDocument(sdkSale);
  const TStockLine stored = SaveLine(issue, flour.Id, "3", "0");
  ASSERT_EQ(stored.Quantity, C("-3"));

  // A stored line opens titled by its position and shows its quantity as positive. On a sale the
  // price is read only and focus starts on the quantity.
  auto form = LineWindow(issue, stored);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Pozycja 1"));
  EXPECT_EQ(form->QuantityEdit()->Value(), C("3"));
  EXPECT_TRUE(form->PriceEdit()->isReadOnly());
  EXPECT_EQ(form->InitialControl(), form->QuantityEdit());
  // The line's own 3 is counted back before the new 3 is taken off, so the stock stays 0 after the
  // save. The value 6,00 is 3 × the 2,00 catalogue price, although the line was stored with price
  // 0.
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("Stan: 0 szt., po zapisie: 0 szt. Wartość pozycji: 6,00 zł. "
                                                "Cena zakupu w kartotece: 2,00 zł."));
  Type(form->QuantityEdit(), QStringLiteral("4"));
  // With 4, the stock after saving is 0 + 3 - 4 = -1 and the value is 4 × 2,00 = 8,00, so the
  // shortage warning is appended.
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("Stan: 0 szt., po zapisie: -1 szt. Wartość pozycji: 8,00 zł. "
                                                "Cena zakupu w kartotece: 2,00 zł. Za mało towaru na stanie - stan "
                                                "nie może spaść poniżej zera."));
  // The warning does not block; the store's shortage check does.
  EXPECT_FALSE(form->Save());
  EXPECT_TRUE(form->StatusText().startsWith(
      QString::fromUtf8("Za mało towaru na stanie (stan nie może spaść poniżej zera): ")));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_FALSE(form->WasSaved());
  // 2 fits: the 3 received less 2 leaves a stock of 1.
  Type(form->QuantityEdit(), QStringLiteral("2"));
  EXPECT_TRUE(form->Save());
  EXPECT_EQ(form->Line().Quantity, C("-2"));
  EXPECT_EQ(FRepository->StockOf(flour.Id), C("1"));

  // Read only: every field and "Zapisz" disabled, the reason shown.
  auto view = LineWindow(issue, form->Line(), false);
  EXPECT_EQ(view->StatusText(), QString::fromUtf8("Tylko podgląd - zmiany dokumentu są zablokowane."));
  EXPECT_FALSE(view->StatusIsError());
  // Each control's object name goes into the failure message, so a control that is still enabled
  // can be identified.
  for (QWidget* control : std::initializer_list<QWidget*>{view->ProductEdit(), view->PickButton(), view->QuantityEdit(),
                                                          view->UnitCombo(), view->PriceEdit(), view->SaveButton()})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  // A read-only window refuses picking and saving even when called directly, and the refused save
  // turns the status into an error.
  EXPECT_FALSE(view->PickProduct());
  EXPECT_FALSE(view->Save());
  EXPECT_TRUE(view->StatusIsError());
}

TEST_F(StockLineWindows, UnitsConvertThePriceAndKeepAStoredFactor) {
  const TProduct juice = SaveGoods(QStringLiteral("SOK"), "2.5");
  // A carton of 10 base units; the base unit shows as "szt.".
  const TProductUnit box = SaveUnit(juice, QStringLiteral("Karton"), "10");
  TStockDocument receipt = SaveDocument(sdkReceipt);

  auto form = LineWindow(receipt, NewLine());
  ASSERT_TRUE(form->SetProduct(juice.Id, QString()));
  EXPECT_TRUE(form->UnitCombo()->isVisibleTo(form.get()));
  // Two entries: the base unit and the carton.
  EXPECT_EQ(form->UnitCombo()->count(), 2);
  EXPECT_EQ(form->UnitCombo()->currentText(), QStringLiteral("szt."));
  EXPECT_EQ(form->PriceEdit()->Value(), C("2.5"));
  Type(form->QuantityEdit(), QStringLiteral("3"));
  // An unknown unit is refused; "karton" then matches "Karton", so the name matching ignores case.
  EXPECT_FALSE(form->SetUnit(QStringLiteral("paleta")));
  ASSERT_TRUE(form->SetUnit(QStringLiteral("karton")));
  EXPECT_EQ(form->UnitCombo()->currentText(), QStringLiteral("Karton"));
  // Switching the unit converts the price, 2.5 × 10 = 25, but keeps the typed quantity 3, which
  // now means 3 × 10 = 30 base units.
  EXPECT_EQ(form->PriceEdit()->Value(), C("25"));
  EXPECT_EQ(form->QuantityEdit()->text(), QStringLiteral("3"));
  EXPECT_EQ(form->BaseQuantity(), C("30"));
  EXPECT_TRUE(form->InfoText().endsWith(QString::fromUtf8("Cena zakupu w kartotece: 2,50 zł. 1 Karton = 10 szt.")))
      << form->InfoText().toStdString();
  ASSERT_TRUE(form->Save());
  // The line is stored in base units with the base price. It keeps the unit name and factor 10 so
  // the window can show it in cartons again.
  EXPECT_EQ(form->Line().Quantity, C("30"));
  EXPECT_EQ(form->Line().Price, C("2.5"));
  EXPECT_EQ(form->Line().LineUnit, QStringLiteral("Karton"));
  EXPECT_EQ(form->Line().Factor, C("10"));

  // The unit is deleted from the catalogue: the line opens with the base unit and its stored factor.
  const TStockLine stored = form->Line();
  FRepository->DeleteUnit(box.Id);
  auto reopened = LineWindow(receipt, stored);
  // With the carton gone only the base unit is left, so the combo hides. The stored factor 10
  // still holds, so 3 shown means 30 base units at 25 each.
  EXPECT_FALSE(reopened->UnitCombo()->isVisibleTo(reopened.get()));
  EXPECT_EQ(reopened->UnitCombo()->currentText(), QStringLiteral("szt."));
  EXPECT_EQ(reopened->Factor(), C("10"));
  EXPECT_EQ(reopened->QuantityEdit()->Value(), C("3"));
  EXPECT_EQ(reopened->PriceEdit()->Value(), C("25"));
  EXPECT_EQ(reopened->BaseQuantity(), C("30"));
  // Saved again, the quantity stays 30 base units.
  ASSERT_TRUE(reopened->Save()) << reopened->StatusText().toStdString();
  EXPECT_EQ(reopened->Line().Quantity, C("30"));
  EXPECT_EQ(reopened->Line().Price, C("2.5"));
  // Saving again replaces the line's 30 instead of adding to it, so the stock stays 30.
  EXPECT_EQ(FRepository->StockOf(juice.Id), C("30"));
  // A unit chosen again drops the stored factor.
  EXPECT_TRUE(reopened->SetUnit(QStringLiteral("szt.")));
  EXPECT_EQ(reopened->Factor(), C("1"));
  EXPECT_EQ(reopened->PriceEdit()->Value(), C("2.5"));
}

TEST_F(StockLineWindows, ATransferCountsOutOfTheSourceWarehouse) {
  // A second warehouse; 0 is the main one, which the receipt fills and the transfer takes from.
  const int32_t shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  const TProduct nails = SaveGoods(QStringLiteral("GWO"), "1");
  TStockDocument receipt = SaveDocument(sdkReceipt);
  SaveLine(receipt, nails.Id, "10", "1");
  TStockDocument transfer = SaveDocument(sdkTransfer, 0, shop);

  auto form = LineWindow(transfer, NewLine());
  ASSERT_TRUE(form->SetProduct(nails.Id, QString()));
  Type(form->QuantityEdit(), QStringLiteral("4"));
  // A transfer's info counts the source warehouse: 10 on hand less 4 moved leaves 6.
  EXPECT_TRUE(form->InfoText().startsWith(QString::fromUtf8("Stan w magazynie źródłowym: 10 szt., po zapisie: 6 szt.")))
      << form->InfoText().toStdString();
  ASSERT_TRUE(form->Save());
  // After the save the 4 leave the main warehouse and arrive in the shop.
  EXPECT_EQ(FRepository->StockOf(nails.Id, 0, 0), C("6"));
  EXPECT_EQ(FRepository->StockOf(nails.Id, 0, shop), C("4"));

  // The stored line counts its old quantity back into the source.
  FRepository->FindDocument(transfer.Id, transfer);
  auto edited = LineWindow(transfer, form->Line());
  EXPECT_EQ(edited->QuantityEdit()->Value(), C("4"));
  // Worked numbers: 6 now, plus the line's own 4 counted back, less the same 4 again, leaves 6.
  EXPECT_TRUE(edited->InfoText().startsWith(QString::fromUtf8("Stan w magazynie źródłowym: 6 szt., po zapisie: 6 szt.")));
  EXPECT_EQ(edited->ReservationWarning(), QString());
}

TEST_F(StockLineWindows, AnIssueOfReservedStockAsksFirst) {
  const TProduct rice = SaveGoods(QStringLiteral("RYZ"), "4");
  TStockDocument receipt = SaveDocument(sdkReceipt);
  SaveLine(receipt, rice.Id, "10", "4");
  // A customer order for 8 reserves 8 of the 10 rice on hand, leaving 2 free for other issues.
  TStockOrderRepository orders(FRepository.get());
  TStockOrder order = InitStockOrder(FAlfa, sokCustomer, KDay);
  order.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
  order.Lines.append(InitStockOrderLine(rice.Id, C("8"), C("5"), QString(), Currency::FromInt(1)));
  orders.SaveOrder(order, QStringLiteral("test"));
  TStockDocument issue = SaveDocument(sdkIssue);

  QStringList questions;
  bool answer = false;
  auto form = LineWindow(issue, NewLine());
  // The question asker records each question and answers with whatever answer holds at that
  // moment, so the same window can first be refused and later accepted.
  form->SetConfirm([&](const QString& AQuestion) {
    questions << AQuestion;
    return answer;
  });
  ASSERT_TRUE(form->SetProduct(rice.Id, QString()));
  Type(form->QuantityEdit(), QStringLiteral("5"));
  const QString warning = QString::fromUtf8(
      "RYZ Towar RYZ: na stanie 10, zarezerwowane dla zamówień innych klientów 8, dostępne 2 - wydanie 5 sięga po "
      "towar zarezerwowany.");
  EXPECT_EQ(form->ReservationWarning(), warning);
  EXPECT_TRUE(form->InfoText().endsWith(QStringLiteral(" Uwaga - ") + warning)) << form->InfoText().toStdString();
  // Issuing 5 of the 2 free asks once; the "no" answer keeps the line unsaved, and the stock stays
  // 10.
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(questions, QStringList{warning + QString::fromUtf8(" Zapisać pozycję mimo to?")});
  EXPECT_EQ(form->StatusText(),
            QString::fromUtf8("Pozycja nie została zapisana - towar jest zarezerwowany dla innych zamówień."));
  EXPECT_EQ(FRepository->StockOf(rice.Id), C("10"));

  // Within what is free no question is asked.
  auto small = LineWindow(issue, NewLine());
  small->SetConfirm([&](const QString& AQuestion) {
    questions << AQuestion;
    return false;
  });
  ASSERT_TRUE(small->SetProduct(rice.Id, QString()));
  Type(small->QuantityEdit(), QStringLiteral("2"));
  EXPECT_TRUE(small->ReservationWarning().isEmpty());
  // Issuing 2 is within the 2 free, so it is stored without a question and leaves 8 on hand.
  EXPECT_TRUE(small->Save());
  EXPECT_EQ(questions.size(), 1);
  EXPECT_EQ(FRepository->StockOf(rice.Id), C("8"));

  // Yes stores the line.
  answer = true;
  // The same window asks again, now gets "yes" and stores the 5, so 8 - 5 = 3.
  EXPECT_TRUE(form->Save());
  EXPECT_EQ(questions.size(), 2);
  EXPECT_EQ(FRepository->StockOf(rice.Id), C("3"));

  // The issue's own order does not count against it.
  issue.OrderId = order.Id;
  auto own = LineWindow(issue, NewLine());
  ASSERT_TRUE(own->SetProduct(rice.Id, QString()));
  Type(own->QuantityEdit(), QStringLiteral("3"));
  EXPECT_TRUE(own->ReservationWarning().isEmpty());
}

// ---------------------------------------------------------------------------------------------------------
// Line batch window

TEST_F(StockLineWindows, AReceiptLineTakesItsBatchAndExpiry) {
  // As with the line editor, a null repository throws from the constructor.
  try {
    TfrmStockLineBatch form(nullptr, nullptr, Alfa, TStockDocument(), NewLine(), QString());
    ADD_FAILURE() << "no exception";
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), QString::fromUtf8("Okno partii wymaga repozytorium kartoteki."));
  }
  // Milk tracks batches and salt does not; the two info texts differ in how issues pick their
  // batch.
  const TProduct milk = SaveGoods(QStringLiteral("MLE"), "3", true);
  const TProduct salt = SaveGoods(QStringLiteral("SOL"), "1");
  TStockDocument receipt = SaveDocument(sdkReceipt);
  const TStockLine line = SaveLine(receipt, milk.Id, "12", "3");
  const TStockLine plain = SaveLine(receipt, salt.Id, "2", "1");

  // A receipt line is given a batch number and expiry in an edit; the batch choice combo is only
  // for issues.
  auto form = std::make_unique<TfrmStockLineBatch>(nullptr, FRepository.get(), Alfa, receipt, line, QStringLiteral("Jan"));
  form->show();
  EXPECT_TRUE(form->IsReceipt());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Partia - Towar MLE"));
  EXPECT_EQ(form->SubtitleText()->text(), QString::fromUtf8("PW 1/2025 - Przyjęcie wewnętrzne"));
  EXPECT_EQ(form->InitialControl(), form->BatchEdit());
  EXPECT_TRUE(form->BatchEdit()->isVisibleTo(form.get()));
  EXPECT_FALSE(form->ChoiceCombo()->isVisibleTo(form.get()));
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("MLE Towar MLE: przyjęto 12 szt. Towar z ewidencją partii - wydanie od "
                                                "najkrótszej daty ważności."));
  auto other = std::make_unique<TfrmStockLineBatch>(nullptr, FRepository.get(), Alfa, receipt, plain, QStringLiteral("Jan"));
  EXPECT_TRUE(other->InfoText().endsWith(
      QString::fromUtf8(" Towar bez ewidencji partii - numer partii do informacji, wydanie od najstarszej partii.")));

  // The store's refusal and a text that is no date stay in the window; the number is cut at 50 characters.
  EXPECT_EQ(form->BatchEdit()->maxLength(), 50);
  form->BatchEdit()->setText(QStringLiteral("L1"));
  // The date is valid as a date but the store refuses it, and the refusal is shown as an error in
  // the window.
  form->ExpiryEdit()->SetDate(QDate(2100, 1, 1));
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Data ważności jest nieprawidłowa."));
  EXPECT_TRUE(form->StatusIsError());
  // Text that is no date is rejected by the date edit itself, and its own error becomes the
  // status.
  form->ExpiryEdit()->Edit()->setText(QStringLiteral("31.02.2025"));
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), form->ExpiryEdit()->Error());
  EXPECT_FALSE(form->StatusText().isEmpty());
  EXPECT_FALSE(form->WasSaved());
  form->BatchEdit()->setText(QStringLiteral("L-2025/03"));
  form->ExpiryEdit()->SetDate(QDate(2025, 9, 30));
  // Once both fields are accepted, the click stores them and closes the window.
  form->SaveButton()->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->WasSaved());
  FRepository->FindDocument(receipt.Id, receipt);
  EXPECT_EQ(receipt.Lines[0].Batch, QStringLiteral("L-2025/03"));
  EXPECT_EQ(receipt.Lines[0].Expiry, QDate(2025, 9, 30));

  // Reopened, it shows what is stored; emptied, both are cleared.
  TAppModal::SetResponder([](QDialog& ADialog) {
    auto* batch = qobject_cast<TfrmStockLineBatch*>(&ADialog);
    if (!batch) return int(mrCancel);
    EXPECT_EQ(batch->BatchEdit()->text(), QStringLiteral("L-2025/03"));
    EXPECT_EQ(batch->ExpiryEdit()->Date(), QDate(2025, 9, 30));
    batch->BatchEdit()->clear();
    batch->ExpiryEdit()->SetDate(QDate());
    batch->SaveButton()->click();
    return batch->isVisible() ? int(mrCancel) : batch->result();
  });
  EXPECT_TRUE(TfrmStockLineBatch::Execute(FRepository.get(), Alfa, receipt, receipt.Lines[0], QStringLiteral("Jan")));
  EXPECT_EQ(Rows(QStringLiteral("SELECT partia, data_waznosci FROM magazyn_pozycja WHERE id = %1").arg(line.Id)),
            QStringList{QStringLiteral("null|null")});
  // A cancelled window makes Execute return false.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  EXPECT_FALSE(TfrmStockLineBatch::Execute(FRepository.get(), Alfa, receipt, receipt.Lines[0], QStringLiteral("Jan")));
}

TEST_F(StockLineWindows, AnIssueLineChoosesItsBatch) {
  const TProduct milk = SaveGoods(QStringLiteral("MLE"), "3", true);
  TStockDocument first = SaveDocument(sdkReceipt);
  const TStockLine early = SaveLine(first, milk.Id, "5", "3");
  // Batch A, 5 at 3,00, expires 2025-06-01; batch B, 4 at 3,20, expires earlier, on 2025-05-01.
  FRepository->SetLineBatch(early.Id, QStringLiteral("A"), QDate(2025, 6, 1), 0, QStringLiteral("test"));
  TStockDocument second = SaveDocument(sdkReceipt);
  const TStockLine late = SaveLine(second, milk.Id, "4", "3.2");
  FRepository->SetLineBatch(late.Id, QStringLiteral("B"), QDate(2025, 5, 1), 0, QStringLiteral("test"));
  TStockDocument issue = SaveDocument(sdkIssue);
  // Batch B (shortest expiry) goes first and is used up entirely, the rest comes from A.
  const TStockLine line = SaveLine(issue, milk.Id, "6", "0");

  auto form = std::make_unique<TfrmStockLineBatch>(nullptr, FRepository.get(), Alfa, issue, line, QStringLiteral("Jan"));
  form->show();
  EXPECT_FALSE(form->IsReceipt());
  EXPECT_EQ(form->InitialControl(), form->ChoiceCombo());
  EXPECT_FALSE(form->BatchEdit()->isVisibleTo(form.get()));
  EXPECT_TRUE(form->ChoiceCombo()->isVisibleTo(form.get()));
  // Id 0 stands for the automatic choice; the others are the receipt lines of the batches that can
  // be chosen.
  ASSERT_EQ(form->ChoiceIds(), (QList<int32_t>{0, early.Id, late.Id}));
  EXPECT_EQ(form->ChoiceCombo()->itemText(0),
            QString::fromUtf8("Automatycznie - najkrótsza data ważności, potem najstarsza partia"));
  // Batch B is marked as the one this line has taken from.
  EXPECT_EQ(form->ChoiceCombo()->itemText(2),
            QString::fromUtf8("partia B ważna do %1 (pobrana przez tę pozycję)").arg(TAppDateText::DateText(QDate(2025, 5, 1))));
  EXPECT_EQ(form->ChoiceCombo()->currentIndex(), 0);
  // Worked numbers: B's 4 at 3,20 go first for the shorter expiry, and the other 2 of the 6 come
  // from A at 3,00.
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("MLE Towar MLE: wydano 6 szt. Pobrane partie: 4 szt. po 3,20 zł (partia B); "
                                                "2 szt. po 3,00 zł (partia A)."));
  // An id that is not among the choices is refused.
  EXPECT_FALSE(form->SelectBatch(9999));

  // Choosing A stores it; reopened, A is selected; the automatic choice clears it again.
  ASSERT_TRUE(form->SelectBatch(early.Id));
  ASSERT_TRUE(form->Save());
  FRepository->FindDocument(issue.Id, issue);
  EXPECT_EQ(issue.Lines[0].BatchLineId, early.Id);
  auto reopened = std::make_unique<TfrmStockLineBatch>(nullptr, FRepository.get(), Alfa, issue, issue.Lines[0],
                                                       QStringLiteral("Jan"));
  EXPECT_EQ(reopened->ChoiceCombo()->currentIndex(), reopened->ChoiceIds().indexOf(early.Id));
  EXPECT_TRUE(reopened->InfoText().endsWith(QString::fromUtf8("Pobrane partie: 5 szt. po 3,00 zł (partia A); 1 szt. po "
                                                              "3,20 zł (partia B).")))
      << reopened->InfoText().toStdString();
  // Index 0, the automatic choice, stores batch id 0 again.
  reopened->ChoiceCombo()->setCurrentIndex(0);
  ASSERT_TRUE(reopened->Save());
  FRepository->FindDocument(issue.Id, issue);
  EXPECT_EQ(issue.Lines[0].BatchLineId, 0);
}

TEST_F(StockLineWindows, ATransferLineChoosesFromTheSourceWarehouse) {
  const int32_t shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  const TProduct nails = SaveGoods(QStringLiteral("GWO"), "1");
  // Nails sit in both warehouses: 3 at 1,5 in the shop and 10 at 1 in the main one. The transfer
  // goes from the shop to the main warehouse.
  TStockDocument inShop = SaveDocument(sdkReceipt, shop);
  const TStockLine shopBatch = SaveLine(inShop, nails.Id, "3", "1.5");
  TStockDocument inMain = SaveDocument(sdkReceipt);
  const TStockLine mainBatch = SaveLine(inMain, nails.Id, "10", "1");
  TStockDocument transfer = SaveDocument(sdkTransfer, shop, 0);
  const TStockLine line = SaveLine(transfer, nails.Id, "2", "0");
  ASSERT_GT(line.Quantity, C("0"));

  auto form = std::make_unique<TfrmStockLineBatch>(nullptr, FRepository.get(), Alfa, transfer, line, QStringLiteral("Jan"));
  EXPECT_FALSE(form->IsReceipt());
  // The window works on the transfer's outgoing half. Only the shop's batch is offered, and the
  // automatic text is FIFO because nails track no batches.
  EXPECT_EQ(form->Target().Role, slrTransferOut);
  EXPECT_EQ(form->ChoiceIds(), (QList<int32_t>{0, shopBatch.Id}));
  EXPECT_EQ(form->ChoiceCombo()->itemText(0), QStringLiteral("Automatycznie - najstarsza partia (FIFO)"));
  EXPECT_TRUE(form->InfoText().startsWith(QString::fromUtf8("GWO Towar GWO: wydano 2 szt.")));
  ASSERT_TRUE(form->SelectBatch(shopBatch.Id));
  ASSERT_TRUE(form->Save()) << form->StatusText().toStdString();
  FRepository->FindDocument(transfer.Id, transfer);
  // Only the outgoing half gets the chosen batch; the incoming half keeps 0.
  for (const TStockLine& half : transfer.Lines)
    EXPECT_EQ(half.BatchLineId, half.Role == slrTransferOut ? shopBatch.Id : 0);
  // The main warehouse's batch exists, so its absence from the choices comes from the warehouse
  // filter.
  EXPECT_NE(mainBatch.Id, 0);
}

// With VARENTA_STOCKUI_PNG set to a folder, the line editor and the batch window are drawn there.
TEST_F(StockLineWindows, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_STOCKUI_PNG");
  // Without the variable the test is skipped, so normal runs write no files.
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  const TProduct juice = SaveGoods(QStringLiteral("SOK-0001"), "2.5", true);
  SaveUnit(juice, QStringLiteral("karton"), "12");
  TStockDocument receipt = SaveDocument(sdkReceipt);
  const TStockLine received = SaveLine(receipt, juice.Id, "24", "2.5");
  FRepository->SetLineBatch(received.Id, QStringLiteral("L-0325"), QDate(2025, 9, 30), 0, QStringLiteral("test"));
  TStockDocument issue = SaveDocument(sdkSale);
  const TStockLine issued = SaveLine(issue, juice.Id, "24", "0", QStringLiteral("karton"));
  FRepository->FindDocument(receipt.Id, receipt);
  // Each window is shown and drawn to "<folder>/<name>.png".
  const auto grab = [&folder](QWidget& AForm, const QString& AName) {
    AForm.show();
    // The refit after a content change waits for the queued events.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    AForm.grab().save(folder + u'/' + AName + QStringLiteral(".png"));
  };
  // Each window is drawn once in the light theme and once in the dark one, with "-light" or
  // "-dark" added to the file name.
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    const QString mode = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    auto line = LineWindow(issue, issued);
    QCoreApplication::processEvents();
    Type(line->QuantityEdit(), QStringLiteral("3"));
    grab(*line, QStringLiteral("line-issue") + mode);
    auto fresh = LineWindow(receipt, NewLine());
    // Saving with no product picked leaves the window open with its error status, which is then
    // drawn.
    fresh->Save();
    grab(*fresh, QStringLiteral("line-new") + mode);
    auto readOnly = LineWindow(receipt, receipt.Lines[0], false);
    grab(*readOnly, QStringLiteral("line-readonly") + mode);
    TfrmStockLineBatch batchIn(nullptr, FRepository.get(), Alfa, receipt, receipt.Lines[0], QStringLiteral("Jan"));
    grab(batchIn, QStringLiteral("batch-receipt") + mode);
    TfrmStockLineBatch batchOut(nullptr, FRepository.get(), Alfa, issue, issued, QStringLiteral("Jan"));
    grab(batchOut, QStringLiteral("batch-issue") + mode);
  }
}

}  // namespace

// A unit name ending in a full stop does not double the stop of a sentence; an ellipsis stays.
TEST(StockUiTexts, SingleFullStops) {
  // Pairs of input and expected text: a doubled stop collapses to one, a single stop stays, and a
  // three-dot ellipsis is kept whole.
  const std::pair<const char*, const char*> cases[] = {
      {"przyjęto 3 szt..", "przyjęto 3 szt."},
      {"po zapisie: 6 szt.. Wartość", "po zapisie: 6 szt. Wartość"},
      {"Partia...", "Partia..."},
      {"3 kg.", "3 kg."},
      {"..", "."},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(SingleFullStops(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}
