#pragma once
// The value formats of the JPK_MAG XML text (the text itself: TStockJpkMagBuilder::BuildXml).
#include "common/uCurrency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// "&", "<", ">" and the double quote as entities, in that order; the apostrophe stays.
QString JpkMagXmlEscape(const QString& AText);
// "yyyy-mm-dd"; empty for a null date.
QString JpkMagXmlDate(const QDate& ADate);
// "yyyy-mm-ddThh:nn:ss", local time without a zone; empty for a null value.
QString JpkMagXmlDateTime(const QDateTime& AValue);
// Exactly two decimals with a full stop, half away from zero.
QString JpkMagXmlAmount(Currency AValue);
// Up to six decimals without trailing zeros, full stop.
QString JpkMagXmlQuantity(Currency AValue);
