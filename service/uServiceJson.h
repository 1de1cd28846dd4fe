#pragma once
// JSON written for the maker's service: plain ASCII (everything below 32 and above 127 as a \u escape)
// and the fields of an object in the order they are added.
#include <QByteArray>
#include <QString>

#include <cstdint>

class TServiceJson {
public:
  TServiceJson() = delete;
  // The text as a quoted JSON string.
  static QByteArray AsciiString(const QString& AText);
};

class TServiceJsonObject {
public:
  TServiceJsonObject& Add(const QString& AName, const QString& AValue);
  TServiceJsonObject& Add(const QString& AName, int64_t AValue);
  TServiceJsonObject& Add(const QString& AName, const TServiceJsonObject& AObject);
  QByteArray Json() const { return "{" + FFields + "}"; }

private:
  void AddName(const QString& AName);
  QByteArray FFields;
};
