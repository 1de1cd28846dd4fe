#include "stock_ui/uStockLineForm.h"
