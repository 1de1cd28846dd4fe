#pragma once
// Text to the clipboard. When another program holds the clipboard, TrySetText keeps trying for up to one
// second: waits of 10 ms doubling up to 100 ms, the last cut to what is left of the budget (14 attempts).
// The writer and the wait are replaceable, so a busy clipboard and the passing time can be simulated.
#include "common/uException.h"

#include <QString>
#include <functional>

VARENTA_DECLARE_EXCEPTION(EAppClipboardBusy, Exception);

class TAppClipboard {
public:
  // Puts the text on the clipboard; false when the clipboard is held by another program.
  using TWriter = std::function<bool(const QString&)>;
  // Blocks for the given milliseconds.
  using TWait = std::function<void(int)>;

  static constexpr int BudgetMs = 1000;
  static constexpr int FirstWaitMs = 10;
  static constexpr int MaxWaitMs = 100;

  // True when the text is on the clipboard; false when it stayed busy for the whole budget.
  static bool TrySetText(const QString& AText);
  // TrySetText; raises EAppClipboardBusy when the clipboard stayed busy.
  static void SetText(const QString& AText);
  static QString BusyMessage();

  // Replace the writer or the wait (empty: the system clipboard, a real sleep); return the previous.
  static TWriter SetWriter(TWriter AWriter);
  static TWait SetWait(TWait AWait);
};
