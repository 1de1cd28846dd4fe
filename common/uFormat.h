#pragma once
// Delphi-style Format for the Polish message texts: %[index:][-][width][.precision]type with the types
// d u x (upper-case hex) s f n m e g p and %%; width and precision may be "*". Floating types use the
// Polish settings (decimal comma, non-breaking space between thousands, currency "zł").
// A placeholder that does not fit its argument, or one without an argument, raises EConvertError.
#include "common/uCurrency.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

class TFormatArg {
public:
  enum TKind { fakInteger, fakUnsigned, fakFloat, fakCurrency, fakString, fakPointer };

  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>, int> = 0>
  TFormatArg(T AValue) : FKind(fakInteger), FInt(AValue) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>, int> = 0>
  TFormatArg(T AValue) : FKind(fakUnsigned), FUInt(AValue) {}
  template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  TFormatArg(T AValue) : FKind(fakInteger), FInt(static_cast<int64_t>(AValue)) {}
  TFormatArg(double AValue) : FKind(fakFloat), FFloat(AValue) {}
  TFormatArg(Currency AValue) : FKind(fakCurrency), FCurrency(AValue) {}
  TFormatArg(const QString& AValue) : FKind(fakString), FString(AValue) {}
  TFormatArg(const char* AValue) : FKind(fakString), FString(QString::fromUtf8(AValue)) {}
  TFormatArg(const void* AValue) : FKind(fakPointer), FUInt(reinterpret_cast<uintptr_t>(AValue)) {}

  TKind Kind() const { return FKind; }
  int64_t Int() const { return FInt; }
  uint64_t UInt() const { return FUInt; }
  double Float() const { return FFloat; }
  Currency CurrencyValue() const { return FCurrency; }
  const QString& String() const { return FString; }

private:
  TKind FKind;
  int64_t FInt = 0;
  uint64_t FUInt = 0;
  double FFloat = 0;
  Currency FCurrency;
  QString FString;
};

QString FormatArgs(const QString& AFormat, std::initializer_list<TFormatArg> AArgs);

template <typename... TArgs>
QString Format(const QString& AFormat, const TArgs&... AArgs) {
  return FormatArgs(AFormat, {TFormatArg(AArgs)...});
}
