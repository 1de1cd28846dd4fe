#pragma once
// The one exception base of the program. Every error carries a Polish message; what() gives it as UTF-8
// and ClassName() the class name that the error dialog and the log show.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
  explicit Exception(const QString& AMessage) : FMessage(AMessage), FUtf8(AMessage.toUtf8()) {}
  const QString& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }
  virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

// Declares an exception class derived from Base that reports its own name.
#define VARENTA_DECLARE_EXCEPTION(Name, Base)                                  \
  class Name : public Base {                                                   \
  public:                                                                      \
    using Base::Base;                                                          \
    QString ClassName() const override { return QStringLiteral(#Name); }       \
  }

// The silent cancel: stops an operation without a message to the user.
class EAbort : public Exception {
public:
  EAbort() : Exception(QString()) {}
  explicit EAbort(const QString& AMessage) : Exception(AMessage) {}
  QString ClassName() const override { return QStringLiteral("EAbort"); }
};

VARENTA_DECLARE_EXCEPTION(EArgumentException, Exception);
VARENTA_DECLARE_EXCEPTION(EArgumentNilException, EArgumentException);
VARENTA_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
VARENTA_DECLARE_EXCEPTION(EConvertError, Exception);
VARENTA_DECLARE_EXCEPTION(EOverflowError, Exception);
// A narrowing with rndExact that would change the value.
VARENTA_DECLARE_EXCEPTION(ERoundingError, EConvertError);
VARENTA_DECLARE_EXCEPTION(EInOutError, Exception);
