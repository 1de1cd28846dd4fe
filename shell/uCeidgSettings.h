#pragma once
// The user's access token to the CEIDG registry data service, kept in the program parameters as
// "ceidg_token": Base64 (no line breaks) of the token's UTF-8 bytes encrypted by TFileEncryption.
// No token: no parameter.
#include <QString>

class TProgramParameters;

inline const QString CeidgTokenParameter = QStringLiteral("ceidg_token");
constexpr int CeidgTokenMaxLength = 2000;

// Empty in, empty out.
QString EncodeCeidgToken(const QString& AToken);
// Raises EProgramParameterError for a text that is not Base64 or does not decrypt here.
QString DecodeCeidgToken(const QString& AStored);
// The stored token; unreadable stored data gives an empty token and the reason in AError.
QString LoadCeidgToken(const TProgramParameters* AParameters, QString& AError);
// Writes the trimmed token, or removes the parameter for an empty one; raises EProgramParameterError.
void SaveCeidgToken(TProgramParameters* AParameters, const QString& AToken);
