// The purchase receipt window's linking of invoices to delivery PZ received without an invoice.
#include "stock_ui/uStockPurchaseForm.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrderRepository.h"
#include "ui/uAppDialog.h"
#include "ui/uAppGridColumns.h"

#include <QHash>

namespace {

// The invoice's base quantity per product, over items already in base units.
QHash<int32_t, TInt128> BaseQuantities(const TStockSourceItems& ABaseItems) {
  // Adds each item's raw quantity to its product's total, so repeated products accumulate.
  // Negative quantities are added too, unlike the positive-only sums in LinkDelivery. Example:
  // items A 4 and A 6 give A 10.
  QHash<int32_t, TInt128> result;
  for (const TStockSourceItem& item : ABaseItems) result[item.ProductId] += item.Quantity.Raw();
  return result;
}

// Absolute value of a 128-bit amount, so a delivery that is short and one that is over by the same
// amount count as equally far from the invoice.
TInt128 Magnitude(TInt128 AValue) { return AValue < 0 ? -AValue : AValue; }

// What a delivery's lines hold of a product, unbounded.
TInt128 DeliveryQuantity(const TStockDocument& ADelivery, int32_t AProductId) {
  // Sums the signed raw quantities of every line of the product, with no filtering of line kinds.
  // The result is 0 when the delivery has no line of it.
  TInt128 sum = 0;
  for (const TStockLine& line : ADelivery.Lines)
    if (line.ProductId == AProductId) sum += line.Quantity.Raw();
  return sum;
}

// Product ids in order of first appearance, skipping 0. The contains check is a linear scan, so
// the cost grows with the square of the line count.
QList<int32_t> DistinctLineProducts(const TStockLines& ALines) {
  QList<int32_t> result;
  for (const TStockLine& line : ALines)
    if (line.ProductId != 0 && !result.contains(line.ProductId)) result.append(line.ProductId);
  return result;
}

}  // namespace

// The column writers are lambdas over TStockDocument. The same definitions later fill the grid in
// LoadDeliveries, so this must run first.
void TfrmStockPurchase::BuildDeliveriesGrid(TAppLayoutGroup* ATab) {
  TAppGrid* grid = AddGrid(ATab, FDeliveriesView, 300);
  grid->setObjectName(QStringLiteral("grdDeliveries"));
  grid->setToolTip(Format(QStringLiteral("Przyjęcia z dostawy bez faktury (magazyn WMS) - fakturę łączy się z nimi na "
                                         "zakładce „Faktury zakupu” („Połącz z PZ z dostawy...”); starsze niż %d dni - "
                                         "oznaczone."),
                          DeliveryDaysWithoutInvoice));
  FDeliveriesView->setObjectName(QStringLiteral("tvDeliveries"));
  using TRow = TStockDocument;
  using TCell = TAppGridCell;
  // Captured by value, so both day columns measure against the form's FToday at build time, not
  // against the date when the grid is filled.
  const QDate today = FToday;
  FDeliveryColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FDeliveryColumns)
      .Add(colDeliveryId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                           .Write = [](const TRow& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colDeliveryNumber, {.Caption = QStringLiteral("Numer"), .Width = 100,
                               .Write = [](const TRow& R, TCell& C) { C.Text(StockDocumentNumber(R)); }})
      .Add(colDeliveryDate, {.Caption = QStringLiteral("Data"), .Width = 85, .Kind = gckDate,
                             .Write = [](const TRow& R, TCell& C) { C.Date(R.Date); }})
      .Add(colDeliveryParty, {.Caption = QStringLiteral("Dostawca"), .Width = 260,
                              .Write = [](const TRow& R, TCell& C) { C.Text(R.Party.Caption()); }})
      .Add(colDeliverySourceNumber, {.Caption = QStringLiteral("Dokument dostawcy"), .Width = 140,
                                     .Write = [](const TRow& R, TCell& C) { C.Text(R.SourceNumber); }})
      .Add(colDeliveryWarehouse, {.Caption = QStringLiteral("Magazyn"), .Width = 130,
                                  .Write = [](const TRow& R, TCell& C) { C.Text(R.WarehouseName); }})
      .Add(colDeliveryLines, {.Caption = QStringLiteral("Pozycje"), .Type = gvInteger, .Width = 60,
                              .Write = [](const TRow& R, TCell& C) { C.Integer(LinesWithoutTransferOut(R.Lines).size()); }})
      .Add(colDeliveryValue, {.Caption = QStringLiteral("Wartość"), .Type = gvCurrency, .Width = 100,
                              .Format = QStringLiteral(",0.00"),
                              .Write = [](const TRow& R, TCell& C) { C.Money(StockDocumentIncomeValue(R.Lines)); }})
      .Add(colDeliveryDays, {.Caption = QStringLiteral("Dni bez faktury"), .Type = gvInteger, .Width = 90,
                             .Write = [today](const TRow& R, TCell& C) { C.Integer(R.Date.daysTo(today)); }})
      .Add(colDeliveryRemark, {.Caption = QStringLiteral("Uwaga"), .Width = 150,
                               .Write = [today](const TRow& R, TCell& C) {
                                 // Strictly greater: if the limit were 30, a delivery 31 days old
                                 // gets the remark and one 30 days old does not.
                                 C.Text(R.Date.daysTo(today) > DeliveryDaysWithoutInvoice
                                            ? Format(QStringLiteral("ponad %d dni bez faktury"), DeliveryDaysWithoutInvoice)
                                            : QString());
                               }});
  // FDeliveryColumns must exist before LoadDeliveries calls Fill on it.
  FDeliveryColumns->Build(FDeliveriesView);
}

void TfrmStockPurchase::LoadDeliveries() {
  // FDeliveries is the cache that OpenDeliveries filters, so candidates reflect the last load, not
  // the current store.
  FDeliveries = FRepository->GetDeliveryReceipts(FCompany.Id, true, 0);
  FDeliveryColumns->Fill(FDeliveriesView, FDeliveries);
}

// Keeps FDeliveries' order, which matters because LeastMismatchDelivery resolves ties in favour of
// the earlier candidate.
TStockDocuments TfrmStockPurchase::OpenDeliveries(const TStockPurchase& APurchase) const {
  const TStockParty supplier = StockPurchaseSupplier(APurchase);
  TStockDocuments result;
  for (const TStockDocument& delivery : FDeliveries)
    if (TStockOrderRepository::SameParty(delivery.Party, supplier)) result.append(delivery);
  return result;
}

// For each candidate, sums |invoice base quantity − delivery quantity| over the delivery's own
// products only. Invoice products the delivery lacks add nothing. Example: invoice A 10, B 5.
// Delivery 1 holding A 10 scores 0. Delivery 2 holding A 8, B 5 scores 2. Delivery 1 wins. Returns
// -1 only for an empty list.
int TfrmStockPurchase::LeastMismatchDelivery(const TStockPurchase& APurchase, const TStockDocuments& ACandidates) const {
  // The invoice is converted to base units through the repository so it compares with the delivery
  // lines' quantities.
  const QHash<int32_t, TInt128> invoice = BaseQuantities(FRepository->BaseItems(StockPurchaseMatchedItems(APurchase)));
  int best = -1;
  TInt128 bestMismatch = 0;
  for (int i = 0; i < ACandidates.size(); ++i) {
    TInt128 mismatch = 0;
    for (int32_t product : DistinctLineProducts(ACandidates[i].Lines))
      mismatch += Magnitude(invoice.value(product, 0) - DeliveryQuantity(ACandidates[i], product));
    // `best < 0` admits the first candidate. The strict `<` keeps the earlier candidate on equal
    // mismatch.
    if (best < 0 || mismatch < bestMismatch) {
      best = i;
      bestMismatch = mismatch;
    }
  }
  return best;
}

// Offers only the closest candidate for confirmation. On false, ADocumentId is left untouched.
bool TfrmStockPurchase::PickDelivery(const TStockPurchase& APurchase, const TStockDocuments& ACandidates,
                                     int32_t& ADocumentId) {
  const int index = LeastMismatchDelivery(APurchase, ACandidates);
  if (index < 0) return false;
  const TStockDocument& delivery = ACandidates[index];
  // The supplier-document part is appended only when the delivery has a source number.
  const QString question =
      Format(QStringLiteral("Połączyć fakturę %s z przyjęciem z dostawy %s z dnia %s (dostawca %s%s)? Ceny pozycji PZ "
                            "zostaną ustawione z faktury."),
             APurchase.Number, StockDocumentNumber(delivery), TAppDateText::DateText(delivery.Date),
             delivery.Party.Name,
             delivery.SourceNumber.isEmpty() ? QString() : QStringLiteral(", dokument dostawcy ") + delivery.SourceNumber);
  if (!TAppDialog::Confirm(question, QStringLiteral("Przyjęcie z zakupu"), true, QStringLiteral("Połącz"))) return false;
  ADocumentId = delivery.Id;
  return true;
}

// Order matters: guards, candidate pick, the repository link, a reread of the delivery, then a
// per-product comparison of the invoice with the delivery that may offer a surplus receipt and
// reports shortages.
bool TfrmStockPurchase::LinkDelivery() {
  const int index = PurchaseToWrite();
  if (index < 0) return false;
  // A copy, so the messages below do not depend on FPurchases, which is read again by
  // LoadPurchases at the end.
  const TStockPurchase purchase = FPurchases[index];
  // An invoice linked once is refused here. UnlinkDelivery is the way back.
  if (StockPurchaseHasDeliveries(purchase)) {
    SetStatus(Format(QStringLiteral("Faktura %s jest już dołączona do przyjęcia z dostawy %s."), purchase.Number,
                     purchase.DeliveryNumbers),
              true);
    return false;
  }
  if (purchase.DocumentId != 0) {
    SetStatus(Format(QStringLiteral("Faktura %s ma własny dokument %s - nie łączy się jej z przyjęciem z dostawy."),
                     purchase.Number, purchase.DocumentNumber),
              true);
    return false;
  }
  const TStockDocuments candidates = OpenDeliveries(purchase);
  if (candidates.isEmpty()) {
    SetStatus(Format(QStringLiteral("Brak przyjęć z dostawy bez faktury od dostawcy %s."), purchase.Supplier), true);
    return false;
  }
  int32_t deliveryId = 0;
  // A missing picker, a declined pick or a zero id all end without any change.
  if (!FDeliveryPicker || !FDeliveryPicker(purchase, candidates, deliveryId) || deliveryId == 0) return false;

  // The same items are sent to the link and used for the comparison below.
  const TStockSourceItems items = StockPurchaseMatchedItems(purchase);
  QString refusal;
  // When StoreRefused returns true, refusal holds the text shown, and nothing after the link runs.
  if (StoreRefused([&] { FRepository->LinkPurchaseInvoice(deliveryId, purchase.Id, purchase.Number, items, FAccess.UserName); },
                   refusal)) {
    SetStatus(refusal, true);
    return false;
  }
  // Set as soon as the link is stored, so the form counts as saved even if the surplus receipt
  // below fails.
  FWasSaved = true;
  TStockDocument delivery;
  // Read again after linking, so the comparison sees the delivery's lines as they now stand.
  FRepository->FindDocument(deliveryId, delivery);
  FDocument = delivery;

  // Per product: the deliveries' products in line order, then the invoice's others as they first come.
  const TStockSourceItems baseItems = FRepository->BaseItems(items);
  // Products missing from the delivery are still compared, so an invoice-only product becomes a
  // whole surplus line.
  QList<int32_t> products = DistinctLineProducts(delivery.Lines);
  for (const TStockSourceItem& item : baseItems)
    if (!products.contains(item.ProductId)) products.append(item.ProductId);
  TStockSourceItems surplus;
  QStringList shortages;
  for (int32_t product : products) {
    // Only positive invoice lines count toward quantity and value.
    TInt128 invoiceQuantity = 0;
    TInt128 invoiceValue = 0; // at 8 decimals
    for (const TStockSourceItem& item : baseItems)
      if (item.ProductId == product && item.Quantity.Sign() > 0) {
        invoiceQuantity += item.Quantity.Raw();
        invoiceValue += static_cast<TInt128>(item.Quantity.Raw()) * item.Price.Raw();
      }
    const TInt128 deliveryQuantity = DeliveryQuantity(delivery, product);
    // Surplus price is the invoice's weighted average, rounded half-even. Example: 3 at 10.00 and
    // 1 at 14.00 give 44.00/4 = 11.00. Against a delivery of 2, the surplus is 2 at 11.00.
    if (invoiceQuantity > deliveryQuantity) {
      const Currency price = Currency::FromRaw(Currency::RoundedQuotient(invoiceValue, invoiceQuantity, rndHalfEven));
      surplus.append(MakeStockSourceItem(
          product, Currency::FromRaw(Currency::RoundedQuotient(invoiceQuantity - deliveryQuantity, 1, rndExact)), price,
          QString()));
    } else if (invoiceQuantity < deliveryQuantity) {
      shortages << Format(QStringLiteral("%s (faktura %s, PZ %s)"), ProductCaptionOf(product),
                          QuantityText(Currency::FromRaw(Currency::RoundedQuotient(invoiceQuantity, 1, rndExact))),
                          QuantityText(Currency::FromRaw(Currency::RoundedQuotient(deliveryQuantity, 1, rndExact))));
    }
  }

  const QString deliveryNumber = StockDocumentNumber(delivery);
  QString message =
      Format(QStringLiteral("Faktura %s dołączona do %s - ceny pozycji z faktury."), purchase.Number, deliveryNumber);
  bool isError = false;
  if (!surplus.isEmpty()) {
    // With no FExcessConfirm set, the surplus is treated as declined and only reported.
    if (FExcessConfirm &&
        FExcessConfirm(Format(QStringLiteral("Faktura %s ma więcej towaru niż przyjęcie z dostawy %s (pozycji z "
                                             "nadwyżką: %d). Przyjąć nadwyżkę jako PZ z faktury?"),
                              purchase.Number, deliveryNumber, static_cast<int>(surplus.size())))) {
      TStockSyncResult result;
      // A refused surplus receipt does not undo the link. It only turns the status into an error.
      if (StoreRefused([&] { result = SyncInvoiceReceipt(purchase, surplus); }, refusal)) {
        message += QStringLiteral(" Nie przyjęto nadwyżki: ") + refusal;
        isError = true;
      } else {
        message += Format(QStringLiteral(" Nadwyżka faktury przyjęta: %s."), result.Number);
      }
    } else {
      message += Format(QStringLiteral(" Nadwyżka faktury nieprzyjęta (pozycji: %d)."), static_cast<int>(surplus.size()));
    }
  }
  // A shortage marks the status as an error, but the method still returns true because the link
  // stands.
  if (!shortages.isEmpty()) {
    message += QStringLiteral(" Uwaga - faktura ma mniej towaru niż przyjęcie z dostawy: ") +
               shortages.join(QStringLiteral("; ")) + u'.';
    isError = true;
  }
  // The list is reloaded and the same invoice reselected by id, so the selection survives the
  // reload.
  LoadPurchases();
  SelectPurchase(purchase.Id);
  SetStatus(SingleFullStops(message), isError);
  return true;
}

// Requires edit rights and a selected invoice that already has deliveries. With no FUnlinkConfirm
// set, nothing is done.
bool TfrmStockPurchase::UnlinkDelivery() {
  const int index = SelectedPurchaseIndex();
  if (!FCanEdit || index < 0 || !StockPurchaseHasDeliveries(FPurchases[index])) return false;
  const TStockPurchase purchase = FPurchases[index];
  if (!FUnlinkConfirm ||
      !FUnlinkConfirm(Format(QStringLiteral("Odłączyć fakturę %s od przyjęcia z dostawy %s? Ceny pozycji PZ zostaną."),
                             purchase.Number, purchase.DeliveryNumbers)))
    return false;
  QString refusal;
  // The unlink goes by company and invoice id only. The delivery numbers shown come from the copy
  // taken before it.
  if (StoreRefused([&] { FRepository->UnlinkPurchaseInvoice(FCompany.Id, purchase.Id); }, refusal)) {
    SetStatus(refusal, true);
    return false;
  }
  // Marked saved before the reload, matching LinkDelivery.
  FWasSaved = true;
  LoadPurchases();
  SelectPurchase(purchase.Id);
  SetStatus(Format(QStringLiteral("Faktura %s odłączona od przyjęcia z dostawy %s."), purchase.Number,
                   purchase.DeliveryNumbers),
            false);
  return true;
}
