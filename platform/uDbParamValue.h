#pragma once
// A QVariant as the value of a bound parameter: the one conversion of TDbQuery::SetValueParam, also
// used by code that hands values to a driver directly.
#include "platform/uDbDriver.h"

#include <QString>
#include <QVariant>

// AName names the parameter in the Polish EDatabaseError of an unsupported type or of an unsigned
// number beyond BIGINT.
TDbParamValue DbParamValueOf(const QVariant& AValue, const QString& AName);
