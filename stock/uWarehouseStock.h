#pragma once
// The stock of one item in one warehouse at the end of a day.
#include "stock/uProduct.h"

#include <QList>
#include <QString>

#include <cstdint>

struct TWarehouseStock {
  TProduct Product; // Stock, Available, FifoValue and PurchasePrice of this warehouse
  int32_t WarehouseId = 0;
  QString WarehouseName;
};
using TWarehouseStocks = QList<TWarehouseStock>;
