#pragma once
// Small statement helpers shared by the units of the user repository (not for other callers).
#include <QString>

class TDbQuery;

// Binds a text as it is: an empty text is written as "", never as NULL.
void BindUserText(TDbQuery& AQuery, const QString& AName, const QString& AText);
// A stored login, trimmed, equals the trimmed login ignoring letter case.
bool SameLogin(const QString& AStored, const QString& ATrimmedLogin);
