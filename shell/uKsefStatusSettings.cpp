#include "shell/uKsefStatusSettings.h"

#include "db/uProgramParameters.h"

// Reads and writes the KSeF token warning flag in the program parameters; it reads as true without
// parameters, and saving without them raises an error.
bool LoadKsefTokenWarning(const TProgramParameters* AParameters) {
  return AParameters ? AParameters->GetBoolean(KsefTokenWarningParameter, true) : true;
}

void SaveKsefTokenWarning(TProgramParameters* AParameters, bool AValue) {
  if (!AParameters) throw EProgramParameterError(QStringLiteral("Ustawienia KSeF na pasku stanu: brak parametrów programu."));
  AParameters->SetBoolean(KsefTokenWarningParameter, AValue);
}
