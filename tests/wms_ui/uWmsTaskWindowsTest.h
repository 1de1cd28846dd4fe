#pragma once
// What the tests of the task monitor and of the new receipt and picking windows add to the WMS world: a
// host's purchase invoices, stock documents tied to an invoice, the Polish locale and a look at layout
// visibility.
#include "uWmsWindowTest.h"

#include "stock/uStockPurchase.h"
#include "ui/uAppGridModel.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppLayout.h"
#include "wms_tasks/uWmsTaskSchema.h"

#include <QApplication>
#include <QLocale>
#include <QPair>

// The invoices a host would hand over; a failure text makes it raise.
class TFakePurchaseSource : public IStockPurchaseSource {
public:
  TStockPurchases GetPurchases(const QDate& AFrom, const QDate& ATo) override {
    Asked = {AFrom, ATo};
    if (!Failure.isEmpty()) throw Exception(Failure);
    return Purchases;
  }
  TStockPurchases Purchases;
  QString Failure;
  QPair<QDate, QDate> Asked;
};

class TWmsTaskWindowsTest : public TWmsWindowTest {
protected:
  void SetUp() override {
    TWmsWindowTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    TAppModal::SetResponder([this](QDialog& ADialog) {
      if (auto* dialog = qobject_cast<TfrmAppDialog*>(&ADialog)) YesCaptions << dialog->Options().ButtonCaption(dbYes);
      return Respond(ADialog);
    });
  }

  void TearDown() override {
    TWmsWindowTest::TearDown();
  }

  // Shown as far as the window's layout goes.
  static bool Shown(QWidget* AControl) {
    auto* element = qobject_cast<TAppLayoutElement*>(AControl);
    if (!element) element = TAppLayoutItem::Of(AControl);
    return element ? element->LayoutVisible() : AControl->isVisible();
  }

  QStringList YesCaptions;

  // A PZ of the main warehouse of one Chleb line with the stored source and purchase invoice id.
  int32_t InvoiceDocument(int ASource, int32_t ASourceId, int32_t APurchaseInvoiceId) {
    TTestStockDocument document;
    document.CompanyId = W->FirmId;
    document.Kind = 3;
    document.Date = QDateTime(QDate(2026, 3, 3), QTime(8, 0));
    document.Source = ASource;
    document.SourceId = ASourceId;
    document.PurchaseInvoiceId = APurchaseInvoiceId;
    const int32_t id = W->Rows->AddDocument(document);
    W->Rows->AddLine(id, W->Bread, C("6"), C("2.5"));
    return id;
  }
};
