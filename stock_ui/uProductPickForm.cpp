#include "stock_ui/uProductPickForm.h"
