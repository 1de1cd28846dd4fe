/*
 * Writes ASCII-only JSON text. AsciiString quotes and escapes one string. TServiceJsonObject keeps
 * its fields as raw text joined by commas and adds the braces only when Json is called, so a
 * nested object is inserted as finished text.
 */
#include "service/uServiceJson.h"

QByteArray TServiceJson::AsciiString(const QString& AText) {
  QByteArray out;
  out.reserve(AText.size() + 2);
  out.append('"');
  for (const QChar C : AText) {
    const ushort code = C.unicode();
    if (code == '"' || code == '\\') {
      out.append('\\').append(static_cast<char>(code));
    } else if (code < 32 || code > 127) {
      out.append("\\u").append(QByteArray::number(code, 16).rightJustified(4, '0'));
    } else {
      out.append(static_cast<char>(code));
    }
  }
  out.append('"');
  return out;
}

void TServiceJsonObject::AddName(const QString& AName) {
  // A comma goes before every field but the first. Names are not checked for duplicates.
  if (!FFields.isEmpty()) FFields.append(',');
  FFields.append(TServiceJson::AsciiString(AName)).append(':');
}

TServiceJsonObject& TServiceJsonObject::Add(const QString& AName, const QString& AValue) {
  AddName(AName);
  FFields.append(TServiceJson::AsciiString(AValue));
  return *this;
}

TServiceJsonObject& TServiceJsonObject::Add(const QString& AName, int64_t AValue) {
  AddName(AName);
  FFields.append(QByteArray::number(static_cast<qlonglong>(AValue)));
  return *this;
}

TServiceJsonObject& TServiceJsonObject::Add(const QString& AName, const TServiceJsonObject& AObject) {
  AddName(AName);
  FFields.append(AObject.Json());
  return *this;
}
