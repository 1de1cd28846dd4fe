#include "stock_ui/uStockDocumentForm.h"
