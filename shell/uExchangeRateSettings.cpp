#include "shell/uExchangeRateSettings.h"

#include "db/uProgramParameters.h"

// Reads and writes the background exchange rate check flag in the program parameters; it reads as
// false without parameters, and saving without them raises an error.
bool LoadRatesBackgroundCheck(const TProgramParameters* AParameters) {
  return AParameters ? AParameters->GetBoolean(RatesBackgroundCheckParameter, false) : false;
}

void SaveRatesBackgroundCheck(TProgramParameters* AParameters, bool AValue) {
  if (!AParameters) throw EProgramParameterError(QStringLiteral("Ustawienia kursów walut: brak parametrów programu."));
  AParameters->SetBoolean(RatesBackgroundCheckParameter, AValue);
}
