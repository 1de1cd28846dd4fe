#pragma once
// Refusals of the goods and stock core.
#include "common/uException.h"

// Every rule violation of the goods and stock core, with its Polish message.
VARENTA_DECLARE_EXCEPTION(EProductError, Exception);
// The record was changed by another user since it was read.
VARENTA_DECLARE_EXCEPTION(EProductConflictError, EProductError);
