#pragma once
// The paper form of one WMS task: what to take from where and put where, space for the done quantities
// and the signatures of the worker and the checker.
#include "ui/uPrintDocument.h"

struct TCompany;
struct TWmsTask;

class TWmsTaskPrints {
public:
  // The task with its lines loaded; ABlind leaves the planned quantities out. Reads nothing, raises
  // nothing of its own.
  static TPrintDocument TaskSheet(const TCompany& ACompany, const TWmsTask& ATask, bool ABlind);
};
