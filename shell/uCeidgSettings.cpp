/*
 * Saving and loading of the registry access token in the program parameters. Saving trims the
 * token, checks its length, encrypts its UTF-8 bytes and stores them as Base64; an empty token
 * removes the parameter. Loading reverses this and turns any failure into error text for the
 * caller.
 */
#include "shell/uCeidgSettings.h"

#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "db/uProgramParameters.h"

#include <QByteArray>

QString EncodeCeidgToken(const QString& AToken) {
  if (AToken.isEmpty()) return QString();
  return QString::fromLatin1(TFileEncryption::Encrypt(AToken.toUtf8()).toBase64());
}

QString DecodeCeidgToken(const QString& AStored) {
  const QString stored = AStored.trimmed();
  if (stored.isEmpty()) return QString();
  try {
    bool ascii = true;
    // toLatin1 would silently turn non-ASCII characters into other bytes, so such text is rejected
    // here instead of being decoded wrongly.
    for (const QChar c : stored) ascii = ascii && c.unicode() < 0x80;
    // AbortOnBase64DecodingErrors yields a failed result on invalid characters instead of skipping
    // them.
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!ascii || !decoded) throw Exception(QStringLiteral("Zapisany token nie jest tekstem Base64."));
    return QString::fromUtf8(TFileEncryption::Decrypt(*decoded));
  } catch (const std::exception& error) {
    // Decryption failures are also re-raised with this message, and LoadCeidgToken catches that
    // type to fill AError.
    throw EProgramParameterError(
        QStringLiteral("Nie można odczytać zapisanego tokenu CEIDG (dane uszkodzone lub zapisane innym programem) - "
                       "wpisz token ponownie w „Parametrach programu”. ") +
        QString::fromUtf8(error.what()));
  }
}

QString LoadCeidgToken(const TProgramParameters* AParameters, QString& AError) {
  AError.clear();
  if (!AParameters) return QString();
  try {
    return DecodeCeidgToken(AParameters->GetString(CeidgTokenParameter, QString()));
  } catch (const EProgramParameterError& error) {
    AError = error.Message();
    return QString();
  }
}

void SaveCeidgToken(TProgramParameters* AParameters, const QString& AToken) {
  if (!AParameters) throw EProgramParameterError(QStringLiteral("Parametry programu: brak połączenia z bazą danych."));
  const QString token = AToken.trimmed();
  // The limit applies after trimming and counts QString UTF-16 units.
  if (token.size() > CeidgTokenMaxLength)
    throw EProgramParameterError(Format(QStringLiteral("Token CEIDG może mieć najwyżej %d znaków."), CeidgTokenMaxLength));
  if (!token.isEmpty())
    AParameters->SetString(CeidgTokenParameter, EncodeCeidgToken(token));
  else if (AParameters->Exists(CeidgTokenParameter))
    AParameters->Delete(CeidgTokenParameter);
}
