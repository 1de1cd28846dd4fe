#pragma once
// One text item of the maker's service (a message, a FAQ entry, a question thread's text) and the error of
// all service code.
#include "common/uException.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

VARENTA_DECLARE_EXCEPTION(EAppMessageError, Exception);

struct TAppMessage {
  int32_t Id = 0;       // the service's id, 1 or more
  int64_t Revision = 0; // the revision on the service
  QString Title;
  QString Category; // may be empty
  bool Important = false;
  QDateTime PublishedAt; // local time
  QString Content;       // in the message markup
  bool Read = false;      // by the current user, filled by the store
  bool Withdrawn = false; // withdrawn by the service (only on the wire)
};
using TAppMessages = QList<TAppMessage>;

int CountAppMessages(const TAppMessages& AMessages);
void AddAppMessage(TAppMessages& AMessages, const TAppMessage& AMessage);
// The index of the first message with the id, -1 when there is none.
int IndexOfAppMessage(const TAppMessages& AMessages, int32_t AId);
// The text without the characters up to U+0020 at both ends.
QString TrimServiceText(const QString& AText);
