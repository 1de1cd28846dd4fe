#pragma once
// The fixture of the catalogue window tests: the goods test database with items saved through the
// repository, receipts and customer orders, access records, and a modal responder that answers the
// program's message dialogs from a queue and rejects any other window.
#include "../ui/uUiTestSupport.h"
#include "stock/uStockOrderRepository.h"
#include "tests/support/uTestWindowInput.h"
#include "ui/uAppDialog.h"
#include "ui/uAppModal.h"
#include "uStockUiTestDatabase.h"


#include <deque>
#include <ostream>
#include <functional>

// QString in the messages of failed expectations.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

class TCatalogueUiTest : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    RawSettings()->clear();
    TAppTheme::Finalize();
    TAppTheme::SetSystemDarkQuery([] { return false; });
    TAppModal::SetResponder([this](QDialog& ADialog) { return Respond(ADialog); });
    FRepository->Companies().FindById(FAlfa, Alfa);
  }

  void TearDown() override {
    TAppModal::SetResponder({});
    TAppTheme::Finalize();
    TAppTheme::SetSystemDarkQuery({});
    RawSettings()->clear();
    TStockDatabaseTest::TearDown();
  }

  // A message dialog takes the next queued answer (No when none is queued); another window goes to
  // OnWindow when set, else it is cancelled.
  int Respond(QDialog& ADialog) {
    if (auto* Dialog = qobject_cast<TfrmAppDialog*>(&ADialog)) {
      Questions << Dialog->Options().Message;
      QuestionTitles << Dialog->Options().Title;
      if (Answers.empty()) return int(mrNo);
      const int Answer = Answers.front();
      Answers.pop_front();
      return Answer;
    }
    return OnWindow ? OnWindow(ADialog) : int(mrCancel);
  }

  static TProductAccess Access(TUserPermissions AProducts, TUserPermissions AStock) {
    return TProductAccess{QStringLiteral("Anna Nowak"), AProducts, AStock};
  }
  static TProductAccess FullAccess() { return Access(AllRights(), AllRights()); }
  static TUserPermissions AllRights() { return {upView, upAdd, upEdit, upDelete}; }

  // An item of Alfa saved through the repository: code, name, net price, VAT code, purchase price.
  TProduct SaveItem(TProductKind AKind, const QString& ACode, const QString& AName, const char* ANet = "0",
                    const QString& AVat = QStringLiteral("23"), const char* APurchase = "0",
                    const std::function<void(TProduct&)>& AMore = {}) {
    TProduct Item;
    InitProduct(Item, FAlfa, AKind);
    Item.Code = ACode;
    Item.Name = AName;
    Item.NetPrice = C(ANet);
    Item.VatRate = AVat;
    Item.PurchasePrice = C(APurchase);
    if (AMore) AMore(Item);
    FRepository->SaveProduct(Item, QStringLiteral("Anna"));
    return Item;
  }

  // A component row of the owner.
  void AddComponent(int32_t AOwnerId, int32_t AComponentId, const char* AQuantity) {
    TProductComponent Component;
    Component.ProductId = AOwnerId;
    Component.ComponentId = AComponentId;
    Component.Quantity = C(AQuantity);
    FRepository->SaveComponent(Component);
  }

  // A PW of the item in a warehouse (0: the main one), with its FIFO layers built.
  int32_t Receive(int32_t AProductId, const char* AQuantity, const char* APrice = "2", int32_t AWarehouseId = 0,
                  const QDate& ADate = QDate(2025, 3, 1)) {
    const int32_t Id = FRows->AddDocument(FAlfa, 1, ADate);
    FRows->AddLine(Id, AProductId, C(AQuantity), C(APrice), 1, AWarehouseId);
    FRepository->RebuildFifo({AProductId});
    return Id;
  }

  // A saved order of Alfa for the item.
  void Order(TStockOrderKind AKind, int32_t AProductId, const char* AQuantity) {
    TStockOrderRepository Orders(FRepository.get());
    TStockOrder O = InitStockOrder(FAlfa, AKind, QDate(2025, 3, 2));
    O.Party = TStockParty::Make(7, QStringLiteral("Klient"), QStringLiteral("5260250274"));
    O.Lines.append(InitStockOrderLine(AProductId, C(AQuantity), C("5"), QString(), Currency()));
    Orders.SaveOrder(O, QStringLiteral("Anna"));
  }

  // The PNG folder of the looks; empty when the pictures are not asked for.
  static QString PngFolder() { return qEnvironmentVariable("VARENTA_STOCKUI_PNG"); }
  // Draws the window light and dark into the PNG folder.
  static void Draw(QWidget& AWindow, const QString& AName) { DrawWindow(AWindow, PngFolder(), AName); }

  TCompany Alfa;
  std::deque<int> Answers;
  QStringList Questions;
  QStringList QuestionTitles;
  std::function<int(QDialog&)> OnWindow;
};
