#include "stock_ui/uStockDocumentsForm.h"
