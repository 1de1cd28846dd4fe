// TDbQuery: the values of named parameters.
#include "platform/uDbConnectionImpl.h"
#include "platform/uDbParamValue.h"

QStringList TDbQuery::ParamNames() const { return FImpl->Parsed.Names; }
bool TDbQuery::ParamExists(const QString& AName) const { return FImpl->ParamIndex(AName) >= 0; }

namespace {

// Each setter writes the kind and its one field; what other fields still hold is never read.
void PutNull(TDbParamValue& AValue, TDbValueKind AHint) {
  AValue.Kind = vkNull;
  // The hint records which kind of value is missing; the kind-specific fields are left as they
  // were.
  AValue.TypeHint = AHint;
}

void PutInteger(TDbParamValue& AValue, int64_t AInteger) {
  AValue.Kind = vkInteger;
  AValue.Integer = AInteger;
}

void PutText(TDbParamValue& AValue, const QString& AText) {
  AValue.Kind = vkText;
  AValue.Text = AText;
}

void PutDateTime(TDbParamValue& AValue, const QDateTime& ADateTime, TDbValueKind AKind) {
  // An invalid QDateTime, such as a default-constructed one, is stored as null with AKind as its
  // hint.
  if (!ADateTime.isValid()) {
    PutNull(AValue, AKind);
    return;
  }
  AValue.Kind = AKind;
  AValue.DateTime = ADateTime;
}

void PutCurrency(TDbParamValue& AValue, Currency AMoney) {
  AValue.Kind = vkCurrency;
  AValue.Money = AMoney;
}

void PutFloat(TDbParamValue& AValue, double AFloat) {
  AValue.Kind = vkFloat;
  AValue.Float = AFloat;
}

void PutBlob(TDbParamValue& AValue, const QByteArray& ABlob) {
  AValue.Kind = vkBlob;
  AValue.Blob = ABlob;
}

// A day is written as its midnight, with no time-zone look-up.
void PutDate(TDbParamValue& AValue, const QDate& ADate) {
  if (!ADate.isValid()) {
    PutNull(AValue, vkDate);
    return;
  }
  AValue.Kind = vkDate;
  AValue.Date = ADate;
}

} // namespace

// Unlike SetIntegerParam, zero is stored here as the integer 0; like every setter in this file, a
// name for which Slot gives no slot is ignored without error.
void TDbQuery::SetParam(const QString& AName, int64_t AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutInteger(*value, AValue);
}

void TDbQuery::SetIntegerParam(const QString& AName, int64_t AValue) {
  // Zero stands for no value: a value of 0 stores null with an integer hint, while 5 stores 5.
  if (TDbParamValue* value = FImpl->Slot(AName))
    AValue == 0 ? PutNull(*value, vkInteger) : PutInteger(*value, AValue);
}

void TDbQuery::SetTextParam(const QString& AName, const QString& AText) {
  // An empty string is stored as null with a text hint, so "" and a null QString both become null.
  if (TDbParamValue* value = FImpl->Slot(AName))
    AText.isEmpty() ? PutNull(*value, vkText) : PutText(*value, AText);
}

void TDbQuery::SetDateTimeParam(const QString& AName, const QDateTime& AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutDateTime(*value, AValue, vkDateTime);
}

void TDbQuery::SetDateParam(const QString& AName, const QDate& AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutDate(*value, AValue);
}

void TDbQuery::SetCurrencyParam(const QString& AName, Currency AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutCurrency(*value, AValue);
}

void TDbQuery::SetFloatParam(const QString& AName, double AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutFloat(*value, AValue);
}

void TDbQuery::SetBlobParam(const QString& AName, const QByteArray& AValue) {
  // An empty byte array becomes null with a blob hint, not a zero-length blob.
  if (TDbParamValue* value = FImpl->Slot(AName))
    AValue.isEmpty() ? PutNull(*value, vkBlob) : PutBlob(*value, AValue);
}

void TDbQuery::SetNullParam(const QString& AName) {
  // A bare null carries the text hint, the same one DbParamValueOf gives a null variant.
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutNull(*value, vkText);
}

void TDbQuery::SetValueParam(const QString& AName, const QVariant& AValue) {
  // The whole slot is replaced; if DbParamValueOf throws, the assignment never runs and the slot
  // keeps its old value.
  if (TDbParamValue* slot = FImpl->Slot(AName))
    *slot = DbParamValueOf(AValue, AName);
}

TDbParamValue DbParamValueOf(const QVariant& AValue, const QString& AName) {
  TDbParamValue Result;
  // A null variant of any other type becomes a text-hinted null, while a null QString or
  // QByteArray falls through and is stored as empty text or an empty blob.
  if (AValue.isNull() && AValue.typeId() != QMetaType::QString && AValue.typeId() != QMetaType::QByteArray) {
    PutNull(Result, vkText);
    return Result;
  }
  // Currency is matched by its meta type before the switch, whose cases cover only built-in type
  // ids.
  if (AValue.metaType() == QMetaType::fromType<Currency>()) {
    PutCurrency(Result, AValue.value<Currency>());
    return Result;
  }
  switch (AValue.typeId()) {
  case QMetaType::Bool:
    PutInteger(Result, AValue.toBool() ? 1 : 0);
    break;
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::LongLong:
    PutInteger(Result, AValue.toLongLong());
    break;
  case QMetaType::ULong:
  case QMetaType::ULongLong: {
    // Unsigned values above INT64_MAX throw: 9223372036854775807 is stored, and
    // 9223372036854775808 raises EDatabaseError naming the parameter.
    const qulonglong number = AValue.toULongLong();
    if (number > qulonglong(INT64_MAX))
      throw EDatabaseError(Format(QStringLiteral("Wartość parametru %s przekracza zakres liczby całkowitej."), AName));
    PutInteger(Result, static_cast<int64_t>(number));
    break;
  }
  case QMetaType::Float:
  case QMetaType::Double:
    PutFloat(Result, AValue.toDouble());
    break;
  case QMetaType::QString:
    PutText(Result, AValue.toString());
    break;
  case QMetaType::QByteArray:
    PutBlob(Result, AValue.toByteArray());
    break;
  case QMetaType::QDateTime:
    PutDateTime(Result, AValue.toDateTime(), vkDateTime);
    break;
  case QMetaType::QDate:
    PutDate(Result, AValue.toDate());
    break;
  default:
    // Any other type, such as QTime or a list, raises an error instead of being converted.
    throw EDatabaseError(Format(QStringLiteral("Nieobsługiwany typ wartości parametru %s."), AName));
  }
  return Result;
}
