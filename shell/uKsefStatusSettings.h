#pragma once
// Whether the status bar warns of the end of a firm's KSeF token login and of its KSeF certificate
// ("ksef_pasek_ostrzezenie_token", on by default).
#include <QString>

class TProgramParameters;

inline const QString KsefTokenWarningParameter = QStringLiteral("ksef_pasek_ostrzezenie_token");

// The default (true) without parameters.
bool LoadKsefTokenWarning(const TProgramParameters* AParameters);
// Raises EProgramParameterError without parameters.
void SaveKsefTokenWarning(TProgramParameters* AParameters, bool AValue);
