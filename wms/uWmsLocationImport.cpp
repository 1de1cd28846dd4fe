// Location import of TWmsRepository from delimited text: separator, header, quoted fields, numbered
// messages for refused lines.
#include "wms/uWmsRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"

#include <QCollator>
#include <QLocale>

// Quotes switch quoting on and off and are dropped from the text. Inside quotes, two quotes give
// one quote and the separator is plain text. Each field is trimmed with TrimControl, and the last
// field is always added, so a trailing separator yields an empty field. Example: A;"B;""C""" gives
// A and B;"C".
QStringList TWmsRepository::SplitImportLine(const QString& ALine, QChar ASeparator) {
  QStringList fields;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < ALine.size(); ++i) {
    const QChar c = ALine[i];
    if (quoted) {
      if (c != u'"') {
        field += c;
      } else if (i + 1 < ALine.size() && ALine[i + 1] == u'"') {
        field += c;
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == ASeparator) {
      fields << TrimControl(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields << TrimControl(field);
  return fields;
}

int TWmsRepository::ImportLocations(int32_t ACompanyId, int32_t AWarehouseId, const QString& AText,
                                    const QString& AUser, QStringList& ASkipped, QStringList& AErrors) {
  ASkipped.clear();
  AErrors.clear();
  const TWmsZones zones = GetZones(ACompanyId, AWarehouseId, true);
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  QString text = AText;
  // CRLF and a lone CR both become LF, so lines and their numbers are counted the same for every
  // line ending.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const QStringList lines = text.split(u'\n');

  TWmsLocations locations;
  QChar separator;
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index + 1);
    const QString& line = lines[index];
    // Blank lines are skipped but still counted, so messages keep the text's own line numbers.
    if (TrimControl(line).isEmpty()) continue;
    if (separator.isNull())
      separator = line.contains(u';') ? QChar(u';') : line.contains(u'\t') ? QChar(u'\t') : QChar(u',');
    const QStringList fields = SplitImportLine(line, separator);
    // The header is skipped only on the very first line; after a leading blank line, a header row
    // is treated as data.
    if (lineNumber == 1 && fields[0].compare(QStringLiteral("adres"), Qt::CaseInsensitive) == 0) continue;

    TWmsLocation location;
    InitWmsLocation(location, ACompanyId, AWarehouseId);
    location.Code = fields[0];
    if (fields.size() > 1 && !fields[1].isEmpty()) {
      for (const TWmsZone& zone : zones)
        if (collator.compare(zone.Code, fields[1]) == 0) location.ZoneId = zone.Id;
      if (location.ZoneId == 0) {
        AErrors << Format(QStringLiteral("Wiersz %d: nie ma strefy %s w tym magazynie."), lineNumber, fields[1]);
        continue;
      }
    }
    if (fields.size() > 2) location.Barcode = fields[2];
    if (fields.size() > 3 && !fields[3].isEmpty()) {
      bool ok = false;
      const int order = fields[3].toInt(&ok);
      // A negative or non-integer pick order refuses the line; an empty fourth field keeps the
      // default.
      if (!ok || order < 0) {
        AErrors << Format(QStringLiteral("Wiersz %d: kolejność zbiórki „%s” nie jest liczbą."), lineNumber, fields[3]);
        continue;
      }
      location.PickOrder = order;
    }
    const QString invalid = ValidateWmsLocation(location);
    if (!invalid.isEmpty()) {
      AErrors << Format(QStringLiteral("Wiersz %d: %s"), lineNumber, invalid);
      continue;
    }
    locations << location;
  }
  // With no accepted line, AddLocations is never called and the result is 0; otherwise its return
  // value is passed on.
  if (locations.isEmpty()) return 0;
  return AddLocations(ACompanyId, AWarehouseId, locations, AUser, ASkipped);
}
