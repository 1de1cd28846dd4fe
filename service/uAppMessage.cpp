/*
 * Helpers over a message list: count it, append to it, and find a message by its service id with a
 * linear scan. TrimServiceText strips characters up to U+0020 from both ends, so "\t Ab \n" gives
 * "Ab".
 */
#include "service/uAppMessage.h"

int CountAppMessages(const TAppMessages& AMessages) { return static_cast<int>(AMessages.size()); }

void AddAppMessage(TAppMessages& AMessages, const TAppMessage& AMessage) { AMessages.append(AMessage); }

int IndexOfAppMessage(const TAppMessages& AMessages, int32_t AId) {
  for (qsizetype I = 0; I < AMessages.size(); ++I)
    if (AMessages[I].Id == AId) return static_cast<int>(I);
  // An empty list also gives -1.
  return -1;
}

QString TrimServiceText(const QString& AText) {
  qsizetype From = 0;
  qsizetype To = AText.size();
  while (From < To && AText.at(From).unicode() <= 0x20) ++From;
  while (To > From && AText.at(To - 1).unicode() <= 0x20) --To;
  return AText.mid(From, To - From);
}
