#pragma once
// The leading columns that every list of catalogue items shares: the hidden Id, "Kod", "Nazwa", "Rodzaj",
// "Grupa", "J.m.", "VAT", "Cena netto" and "Cena brutto", at positions 0 to 8 of the list's column table.
#include "stock/uProduct.h"
#include "ui/uAppGridColumns.h"

enum TProductColumn {
  pcId, pcCode, pcName, pcKind, pcGroup, pcUnit, pcVat, pcNetPrice, pcGrossPrice,
  pcNext  // the first position of the list's own columns
};

// ANameWidth: the width of "Nazwa"; AKindHidden hides "Rodzaj" (a list of one kind).
void AddProductColumns(TAppGridColumns<TProduct>& AColumns, int ANameWidth, bool AKindHidden);
