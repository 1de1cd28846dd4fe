#include "stock_ui/uProductComponentForm.h"
