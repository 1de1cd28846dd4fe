#pragma once
// Whether the missing NBP exchange rates of the current year are fetched in the background after login
// ("kursy_sprawdzanie_w_tle", off by default).
#include <QString>

class TProgramParameters;

inline const QString RatesBackgroundCheckParameter = QStringLiteral("kursy_sprawdzanie_w_tle");

// The default (false) without parameters.
bool LoadRatesBackgroundCheck(const TProgramParameters* AParameters);
// Raises EProgramParameterError without parameters.
void SaveRatesBackgroundCheck(TProgramParameters* AParameters, bool AValue);
