#include "service/uAppMessage.h"

int CountAppMessages(const TAppMessages& AMessages) { return static_cast<int>(AMessages.size()); }

void AddAppMessage(TAppMessages& AMessages, const TAppMessage& AMessage) { AMessages.append(AMessage); }

int IndexOfAppMessage(const TAppMessages& AMessages, int32_t AId) {
  for (qsizetype I = 0; I < AMessages.size(); ++I)
    if (AMessages[I].Id == AId) return static_cast<int>(I);
  return -1;
}
