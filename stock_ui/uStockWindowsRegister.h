#pragma once
class TStockWindows;

// Registers with the table the factories of the catalogue and stock windows this program has.
void RegisterStockWindows(TStockWindows& AWindows);
