/*
 * Decides whether a session record is blank: no pointer set, firm and user Id zero, and every name
 * and connection-profile text empty.
 */
#include "shell/uVarentaSession.h"

bool TVarentaSession::IsEmpty() const {
  return !Database && !Users && !Parameters && !Products && !Wms && !Counts && !Terminals && !Tasks && !StationDatabase && !UserLock && !Companies &&
         Company.Id == 0 && User.Id == 0 && ConfigFileName.isEmpty() && ConnectionName.isEmpty() &&
         ConnectionInfo.isEmpty() && ConnectionParams.Name.isEmpty() && ConnectionParams.Provider.isEmpty();
}
