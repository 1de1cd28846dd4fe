#include "stock_ui/uProductsForm.h"
