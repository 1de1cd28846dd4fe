#include "stock_ui/uStockLineBatchForm.h"
#include "stock_ui/uStockLineForm.h"

#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"
#include "uStockUiTestDatabase.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

const QDate KDay(2025, 3, 10);

class StockLineWindows : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    TAppSetup::Initialize();
    TAppScale::SetScale(100, false);
    TAppTheme::SetMode(tmLight, false);
    FRepository->Companies().FindById(FAlfa, Alfa);
  }

  void TearDown() override {
    TAppModal::SetResponder({});
    TAppTheme::SetMode(tmLight, false);
    TAppSetup::Finalize();
    TStockDatabaseTest::TearDown();
  }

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

  TProductUnit SaveUnit(const TProduct& AItem, const QString& AName, const char* AFactor) {
    TProductUnit unit;
    unit.ProductId = AItem.Id;
    unit.Name = AName;
    unit.Factor = C(AFactor);
    FRepository->SaveUnit(unit);
    return unit;
  }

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
    TStockLine line = InitStockLine(AProductId, C(AQuantity), C(APrice), slrItem);
    line.LineUnit = AUnit;
    FRepository->SaveLine(ADocument.Id, line, QStringLiteral("test"));
    FRepository->FindDocument(ADocument.Id, ADocument);
    return line;
  }

  TStockLine NewLine() const { return InitStockLine(0, Currency(), Currency(), slrItem); }

  std::unique_ptr<TfrmStockLine> LineWindow(const TStockDocument& ADocument, const TStockLine& ALine,
                                            bool ACanEdit = true) {
    auto form = std::make_unique<TfrmStockLine>(nullptr, FRepository.get(), Alfa, ADocument, ALine, ACanEdit,
                                                QStringLiteral("Jan Kowalski"));
    form->show();
    return form;
  }

  static void Type(TAppNumberEdit* AEdit, const QString& AText) { AEdit->setText(AText); }

  TCompany Alfa;
};

// ---------------------------------------------------------------------------------------------------------
// Line editor

TEST_F(StockLineWindows, ANewLineIsValidatedAndStored) {
  try {
    TfrmStockLine form(nullptr, nullptr, Alfa, TStockDocument(), NewLine(), true, QString());
    ADD_FAILURE() << "no exception";
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), QString::fromUtf8("Okno pozycji wymaga repozytorium kartoteki."));
  }
  const TProduct sugar = SaveGoods(QStringLiteral("CUK"), "3.5");
  const TProduct service = SaveGoods(QStringLiteral("USL"), "0", false, pkService);
  TStockDocument receipt = SaveDocument(sdkReceipt);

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
  Type(form->QuantityEdit(), QStringLiteral("2,5"));
  Type(form->PriceEdit(), QStringLiteral("-1"));
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Cena nie może być ujemna ani zbyt duża."));
  Type(form->PriceEdit(), QStringLiteral("4"));
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("Stan: 0 szt., po zapisie: 2,5 szt.. Wartość pozycji: 10,00 zł. "
                                                "Cena zakupu w kartotece: 3,50 zł."));

  // "Zapisz" stores the line and closes the window.
  form->SaveButton()->click();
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
  EXPECT_EQ(line.Position, 2);
  EXPECT_EQ(line.Price, C("4"));
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  TStockLine untouched = NewLine();
  EXPECT_FALSE(TfrmStockLine::Execute(FRepository.get(), Alfa, receipt, untouched, true, QStringLiteral("Jan")));
  EXPECT_EQ(untouched.Id, 0);
}

TEST_F(StockLineWindows, AnEditedIssueShowsTheStockAfterSaving) {
  const TProduct flour = SaveGoods(QStringLiteral("MAK"), "2");
  TStockDocument receipt = SaveDocument(sdkReceipt);
  SaveLine(receipt, flour.Id, "3", "2");
  TStockDocument issue = SaveDocument(sdkSale);
  const TStockLine stored = SaveLine(issue, flour.Id, "3", "0");
  ASSERT_EQ(stored.Quantity, C("-3"));

  auto form = LineWindow(issue, stored);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Pozycja 1"));
  EXPECT_EQ(form->QuantityEdit()->Value(), C("3"));
  EXPECT_TRUE(form->PriceEdit()->isReadOnly());
  EXPECT_EQ(form->InitialControl(), form->QuantityEdit());
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("Stan: 0 szt., po zapisie: 0 szt.. Wartość pozycji: 6,00 zł. "
                                                "Cena zakupu w kartotece: 2,00 zł."));
  Type(form->QuantityEdit(), QStringLiteral("4"));
  EXPECT_EQ(form->InfoText(), QString::fromUtf8("Stan: 0 szt., po zapisie: -1 szt.. Wartość pozycji: 8,00 zł. "
                                                "Cena zakupu w kartotece: 2,00 zł. Za mało towaru na stanie - stan "
                                                "nie może spaść poniżej zera."));
  // The warning does not block; the store's shortage check does.
  EXPECT_FALSE(form->Save());
  EXPECT_TRUE(form->StatusText().startsWith(
      QString::fromUtf8("Za mało towaru na stanie (stan nie może spaść poniżej zera): ")));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_FALSE(form->WasSaved());
  Type(form->QuantityEdit(), QStringLiteral("2"));
  EXPECT_TRUE(form->Save());
  EXPECT_EQ(form->Line().Quantity, C("-2"));
  EXPECT_EQ(FRepository->StockOf(flour.Id), C("1"));

  // Read only: every field and "Zapisz" disabled, the reason shown.
  auto view = LineWindow(issue, form->Line(), false);
  EXPECT_EQ(view->StatusText(), QString::fromUtf8("Tylko podgląd - zmiany dokumentu są zablokowane."));
  EXPECT_FALSE(view->StatusIsError());
  for (QWidget* control : std::initializer_list<QWidget*>{view->ProductEdit(), view->PickButton(), view->QuantityEdit(),
                                                          view->UnitCombo(), view->PriceEdit(), view->SaveButton()})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_FALSE(view->PickProduct());
  EXPECT_FALSE(view->Save());
  EXPECT_TRUE(view->StatusIsError());
}

TEST_F(StockLineWindows, UnitsConvertThePriceAndKeepAStoredFactor) {
  const TProduct juice = SaveGoods(QStringLiteral("SOK"), "2.5");
  const TProductUnit box = SaveUnit(juice, QStringLiteral("Karton"), "10");
  TStockDocument receipt = SaveDocument(sdkReceipt);

  auto form = LineWindow(receipt, NewLine());
  ASSERT_TRUE(form->SetProduct(juice.Id, QString()));
  EXPECT_TRUE(form->UnitCombo()->isVisibleTo(form.get()));
  EXPECT_EQ(form->UnitCombo()->count(), 2);
  EXPECT_EQ(form->UnitCombo()->currentText(), QStringLiteral("szt."));
  EXPECT_EQ(form->PriceEdit()->Value(), C("2.5"));
  Type(form->QuantityEdit(), QStringLiteral("3"));
  EXPECT_FALSE(form->SetUnit(QStringLiteral("paleta")));
  ASSERT_TRUE(form->SetUnit(QStringLiteral("karton")));
  EXPECT_EQ(form->UnitCombo()->currentText(), QStringLiteral("Karton"));
  EXPECT_EQ(form->PriceEdit()->Value(), C("25"));
  EXPECT_EQ(form->QuantityEdit()->text(), QStringLiteral("3"));
  EXPECT_EQ(form->BaseQuantity(), C("30"));
  EXPECT_TRUE(form->InfoText().endsWith(QString::fromUtf8("Cena zakupu w kartotece: 2,50 zł. 1 Karton = 10 szt..")))
      << form->InfoText().toStdString();
  ASSERT_TRUE(form->Save());
  EXPECT_EQ(form->Line().Quantity, C("30"));
  EXPECT_EQ(form->Line().Price, C("2.5"));
  EXPECT_EQ(form->Line().LineUnit, QStringLiteral("Karton"));
  EXPECT_EQ(form->Line().Factor, C("10"));

  // The unit is deleted from the catalogue: the line opens with the base unit and its stored factor.
  const TStockLine stored = form->Line();
  FRepository->DeleteUnit(box.Id);
  auto reopened = LineWindow(receipt, stored);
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
  EXPECT_EQ(FRepository->StockOf(juice.Id), C("30"));
  // A unit chosen again drops the stored factor.
  EXPECT_TRUE(reopened->SetUnit(QStringLiteral("szt.")));
  EXPECT_EQ(reopened->Factor(), C("1"));
  EXPECT_EQ(reopened->PriceEdit()->Value(), C("2.5"));
}

TEST_F(StockLineWindows, ATransferCountsOutOfTheSourceWarehouse) {
  const int32_t shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  const TProduct nails = SaveGoods(QStringLiteral("GWO"), "1");
  TStockDocument receipt = SaveDocument(sdkReceipt);
  SaveLine(receipt, nails.Id, "10", "1");
  TStockDocument transfer = SaveDocument(sdkTransfer, 0, shop);

  auto form = LineWindow(transfer, NewLine());
  ASSERT_TRUE(form->SetProduct(nails.Id, QString()));
  Type(form->QuantityEdit(), QStringLiteral("4"));
  EXPECT_TRUE(form->InfoText().startsWith(QString::fromUtf8("Stan w magazynie źródłowym: 10 szt., po zapisie: 6 szt..")))
      << form->InfoText().toStdString();
  ASSERT_TRUE(form->Save());
  EXPECT_EQ(FRepository->StockOf(nails.Id, 0, 0), C("6"));
  EXPECT_EQ(FRepository->StockOf(nails.Id, 0, shop), C("4"));

  // The stored line counts its old quantity back into the source.
  FRepository->FindDocument(transfer.Id, transfer);
  auto edited = LineWindow(transfer, form->Line());
  EXPECT_EQ(edited->QuantityEdit()->Value(), C("4"));
  EXPECT_TRUE(edited->InfoText().startsWith(QString::fromUtf8("Stan w magazynie źródłowym: 6 szt., po zapisie: 6 szt..")));
  EXPECT_EQ(edited->ReservationWarning(), QString());
}

TEST_F(StockLineWindows, AnIssueOfReservedStockAsksFirst) {
  const TProduct rice = SaveGoods(QStringLiteral("RYZ"), "4");
  TStockDocument receipt = SaveDocument(sdkReceipt);
  SaveLine(receipt, rice.Id, "10", "4");
  TStockOrderRepository orders(FRepository.get());
  TStockOrder order = InitStockOrder(FAlfa, sokCustomer, KDay);
  order.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
  order.Lines.append(InitStockOrderLine(rice.Id, C("8"), C("5"), QString(), Currency::FromInt(1)));
  orders.SaveOrder(order, QStringLiteral("test"));
  TStockDocument issue = SaveDocument(sdkIssue);

  QStringList questions;
  bool answer = false;
  auto form = LineWindow(issue, NewLine());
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
  EXPECT_TRUE(small->Save());
  EXPECT_EQ(questions.size(), 1);
  EXPECT_EQ(FRepository->StockOf(rice.Id), C("8"));

  // Yes stores the line.
  answer = true;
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

}  // namespace
