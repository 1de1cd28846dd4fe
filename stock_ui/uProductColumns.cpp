/*
 * Adds the nine shared catalogue columns to a product column table in TProductColumn order, so a
 * list's own columns can follow from pcNext. Each column writes one TProduct field into a grid
 * cell; the kind texts are made up front and the VAT texts are cached as rows are drawn.
 */
#include "stock_ui/uProductColumns.h"

#include "stock/uProductAmounts.h"

#include <QHash>

#include <array>
#include <memory>

void AddProductColumns(TAppGridColumns<TProduct>& AColumns, int ANameWidth, bool AKindHidden) {
  using TCell = TAppGridCell;
  // Turns a pointer to any Currency price field into a cell writer, so the net and gross columns
  // share one writer shape.
  const auto price = [](Currency TProduct::*AField) {
    return [AField](const TProduct& P, TCell& C) { C.Money(P.*AField); };
  };
  // The texts of kinds and of stored VAT rates, made once per list and rate.
  const std::array<QString, 3> kinds{ProductKindText(pkGoods), ProductKindText(pkService), ProductKindText(pkSet)};
  // Held by a shared_ptr so every copy of the VAT writer uses the same cache and keeps it alive
  // after this function returns.
  auto vatTexts = std::make_shared<QHash<QString, QString>>();
  AColumns
      .Add(pcId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                  .Write = [](const TProduct& P, TCell& C) { C.Integer(P.Id); }})
      .Add(pcCode, {.Caption = QStringLiteral("Kod"), .Width = 110,
                    .Write = [](const TProduct& P, TCell& C) { C.Text(P.Code); }})
      .Add(pcName, {.Caption = QStringLiteral("Nazwa"), .Width = ANameWidth,
                    .Write = [](const TProduct& P, TCell& C) { C.Text(P.Name); }})
      .Add(pcKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 70, .Hidden = AKindHidden,
                    .Write = [kinds](const TProduct& P, TCell& C) { C.Text(kinds[P.Kind]); }})
      .Add(pcGroup, {.Caption = QStringLiteral("Grupa"), .Width = 110,
                     .Write = [](const TProduct& P, TCell& C) { C.Text(P.Group); }})
      .Add(pcUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                    .Write = [](const TProduct& P, TCell& C) { C.Text(P.UnitName); }})
      .Add(pcVat, {.Caption = QStringLiteral("VAT"), .Width = 50,
                   .Write = [vatTexts](const TProduct& P, TCell& C) {
                     // Looks the rate up first and calls VatRateText only on a miss; the iterator
                     // that insert returns is then read like a found one.
                     auto vat = vatTexts->constFind(P.VatRate);
                     if (vat == vatTexts->constEnd()) vat = vatTexts->insert(P.VatRate, VatRateText(P.VatRate));
                     C.Text(*vat);
                   }})
      .Add(pcNetPrice, {.Caption = QStringLiteral("Cena netto"), .Type = gvCurrency, .Width = 90,
                        .Format = QStringLiteral(",0.00"), .Write = price(&TProduct::NetPrice)})
      .Add(pcGrossPrice, {.Caption = QStringLiteral("Cena brutto"), .Type = gvCurrency, .Width = 90,
                          .Format = QStringLiteral(",0.00"), .Write = price(&TProduct::GrossPrice)});
}
