#include "stock_ui/uProductForm.h"
