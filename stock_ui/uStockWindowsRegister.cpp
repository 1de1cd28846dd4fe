#include "stock_ui/uStockWindowsRegister.h"

#include "stock_ui/uStockWindows.h"

void RegisterStockWindows(TStockWindows& AWindows) {
  Q_UNUSED(AWindows);
}
