#pragma once
// The function slots through which the catalogue and stock windows call one another (a host may put
// its own in place of the defaults). Their texts single the full stops with SingleFullStops of
// stock/uProductAmounts.h.
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"

#include <QString>

#include <functional>

struct TPrintDocument;

// A yes/no question; true when the user confirms.
using TProductConfirmFunc = std::function<bool(const QString& AQuestion)>;
// Picks a catalogue item passing the filter; true when one was chosen.
using TProductPickFunc = std::function<bool(const TProductFilter& AFilter, TProduct& AProduct)>;
// Edits a document; true when it was saved, the document coming back as saved.
using TStockDocumentEditorFunc = std::function<bool(TStockDocument& ADocument)>;
// Edits a line of a document; true when the line was stored, the line coming back as stored.
using TStockLineEditorFunc = std::function<bool(const TStockDocument& ADocument, TStockLine& ALine)>;
// Sets the batches of a line; true when something was stored.
using TStockLineBatchFunc = std::function<bool(const TStockDocument& ADocument, const TStockLine& ALine)>;
// Shows or prints a printout.
using TStockPrintProc = std::function<void(const TPrintDocument& ADocument)>;
