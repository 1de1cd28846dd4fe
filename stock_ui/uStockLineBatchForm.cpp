#include "stock_ui/uStockLineBatchForm.h"
