// TDbQuery: running statements and reading the fields of their rows.
#include "platform/uDbConnectionImpl.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Rounds to four decimals through Currency, half away from zero. Example: 2.49995 gives 2.5.
double RoundTo4(double AValue) {
  try {
    return DbCurrencyOfDouble(AValue).ToDouble();
  } catch (const Exception&) {
    return AValue; // beyond the range of four decimals: left as it is
  }
}

// A cell as a QVariant: a DECIMAL column's floating value rounded to four decimals.
QVariant VariantOf(const TDbCell& ACell) {
  switch (ACell.Kind) {
  case vkInteger:
    return QVariant(static_cast<qint64>(ACell.Integer));
  case vkFloat:
    // Only cells flagged Decimal are rounded; a plain floating column keeps all its digits. Null
    // and any other kind give an empty QVariant.
    return QVariant(ACell.Decimal ? RoundTo4(ACell.Float) : ACell.Float);
  case vkText:
    return QVariant(QString::fromUtf8(ACell.Bytes, ACell.Size));
  case vkBlob:
    return QVariant(QByteArray(ACell.Bytes, ACell.Size));
  default:
    return QVariant();
  }
}

} // namespace

// When Cell can fill the cell, it is read from the driver's current row; otherwise the row copied
// by Fetch is used. After the last row, every field reads as NULL.
QVariant TDbQueryImpl::Value(int AIndex) const {
  TDbCell cell;
  if (Cell(AIndex, cell))
    return VariantOf(cell);
  return AtEof ? QVariant() : Row[AIndex];
}

// ---------------------------------------------------------------------------------------------------------
// Query

TDbQuery::TDbQuery(TDbConnection& AConnection, const QString& ASQL) : FImpl(std::make_unique<TDbQueryImpl>(AConnection)) {
  SetSQL(ASQL);
}

TDbQuery::~TDbQuery() = default;

TDbConnection& TDbQuery::Connection() const {
  FImpl->Live();
  return *FImpl->Connection;
}

QString TDbQuery::SQL() const { return FImpl->SQL; }

// Always closes the query. The same text with a matching value count keeps the parse and the
// prepared statement. A new text is parsed and values carry over by parameter name: going from a,
// b to b, c, b keeps its value and c starts empty. The old driver statement and column names are
// dropped.
void TDbQuery::SetSQL(const QString& ASQL) {
  FImpl->Close();
  if (ASQL == FImpl->SQL && FImpl->Values.size() == size_t(FImpl->Parsed.Names.size()))
    return;
  TDbParsedSql parsed = ParseDbSql(ASQL);
  std::vector<TDbParamValue> values(parsed.Names.size());
  for (qsizetype i = 0; i < parsed.Names.size(); ++i) {
    const int old = FImpl->ParamIndex(parsed.Names[i]);
    if (old >= 0)
      values[i] = FImpl->Values[old];
  }
  FImpl->SQL = ASQL;
  FImpl->Parsed = std::move(parsed);
  FImpl->Values = std::move(values);
  FImpl->Statement.reset();
  FImpl->Columns.clear();
}
// Runs the statement for rows, caches the column names and fetches the first row, so Eof is known
// at once. HasCells decides whether fields are read from the driver's row or from the copied Row.
// A failing first fetch closes the query before raising, so it never stays Active without a row.
void TDbQuery::Open() {
  FImpl->Close();
  FImpl->Run(true);
  TDbDriverStatement& statement = *FImpl->Statement;
  FImpl->Columns.clear();
  const int count = statement.ColumnCount();
  for (int i = 0; i < count; ++i)
    FImpl->Columns.append(statement.ColumnName(i));
  FImpl->Active = true;
  FImpl->Cells = statement.HasCells();
  try {
    FImpl->AtEof = !statement.Fetch(FImpl->Row);
  } catch (...) {
    FImpl->Close();
    throw;
  }
}

bool TDbQuery::Active() const { return FImpl->Active; }
bool TDbQuery::Eof() const { return FImpl->AtEof; }

// Does nothing on a closed query or past the last row. A failing fetch closes the query before the
// error goes on.
void TDbQuery::Next() {
  if (!FImpl->Active || FImpl->AtEof)
    return;
  try {
    FImpl->AtEof = !FImpl->Statement->Fetch(FImpl->Row);
  } catch (...) {
    FImpl->Close();
    throw;
  }
}

void TDbQuery::Close() { FImpl->Close(); }

int64_t TDbQuery::ExecSQL() {
  FImpl->Close();
  FImpl->Run(false);
  return FImpl->Statement->RowsAffected();
}

// For SQL Server, the query's own text must return the new id in its first column, so it is
// opened. Elsewhere the insert is executed and last_insert_rowid() is read; that text then remains
// as the query's SQL. A missing row or a NULL id raises, and the query ends closed either way.
int64_t TDbQuery::NewId() {
  TDbConnectionImpl& conn = FImpl->Live();
  if (DbSameText(conn.Provider, QStringLiteral("SQL Server"))) {
    Open();
  } else {
    ExecSQL();
    SetSQL(QStringLiteral("SELECT last_insert_rowid()"));
    Open();
  }
  if (Eof() || FieldIsNull(0)) {
    Close();
    throw EDatabaseError(QStringLiteral("Baza danych nie zwróciła identyfikatora nowego wiersza."));
  }
  const int64_t id = FieldInteger(0);
  Close();
  return id;
}

int TDbQuery::FieldCount() const { return static_cast<int>(FImpl->Columns.size()); }

QString TDbQuery::FieldName(int AIndex) const {
  if (AIndex < 0 || AIndex >= FImpl->Columns.size())
    throw EDatabaseError(Format(QStringLiteral("Brak pola o numerze %d."), AIndex));
  return FImpl->Columns[AIndex];
}

int TDbQuery::FieldIndex(const QString& AName) const { return FImpl->Column(AName); }
bool TDbQuery::FieldExists(const QString& AName) const { return FImpl->Column(AName) >= 0; }
QVariant TDbQuery::FieldValue(int AIndex) const { return FImpl->Value(AIndex); }
QVariant TDbQuery::FieldValue(const QString& AName) const { return FImpl->Value(AName); }
bool TDbQuery::FieldIsNull(const QString& AName) const { return FieldIsNull(FImpl->RequireField(AName)); }

namespace {

bool IsTextValue(const QVariant& AValue) {
  return AValue.typeId() == QMetaType::QString;
}

// Null and an empty text give zero, integers convert exactly and doubles go through
// DbCurrencyOfDouble. A text is parsed as money first; if it has a comma or fails to parse, it is
// read as a C-locale double, so "1.5e3" becomes 1500. Any other type raises.
Currency CurrencyOf(const QVariant& AValue) {
  if (AValue.isNull())
    return Currency();
  switch (AValue.typeId()) {
  case QMetaType::LongLong:
    return Currency::FromInt(AValue.toLongLong());
  case QMetaType::Double:
    return DbCurrencyOfDouble(AValue.toDouble());
  case QMetaType::QString: {
    Currency value;
    const QString text = AValue.toString().trimmed();
    if (text.isEmpty())
      return Currency();
    if (text.contains(QLatin1Char(',')) || !Currency::TryParse(text, value, rndHalfAwayFromZero)) {
      // scientific notation from a floating sum, else not a number at all
      bool ok = false;
      const double number = QLocale::c().toDouble(text, &ok);
      if (!ok)
        throw EConvertError(Format(QStringLiteral("\"%s\" nie jest poprawną liczbą."), text));
      return Currency::FromDouble(number, rndHalfAwayFromZero);
    }
    return value;
  }
  default:
    throw EConvertError(QStringLiteral("Wartość pola nie jest liczbą."));
  }
}

// A double is rounded half away from zero, so 2.5 gives 3 and -2.5 gives -3. A text that is not a
// whole number goes through CurrencyOf and is rounded the same way, so "12.5" gives 13.
int64_t IntegerOf(const QVariant& AValue) {
  if (AValue.isNull())
    return 0;
  switch (AValue.typeId()) {
  case QMetaType::LongLong:
    return AValue.toLongLong();
  case QMetaType::Double:
    return static_cast<int64_t>(std::llround(AValue.toDouble()));
  case QMetaType::QString: {
    bool ok = false;
    const qint64 value = AValue.toString().trimmed().toLongLong(&ok);
    if (ok)
      return value;
    return CurrencyOf(AValue).ToInt(rndHalfAwayFromZero);
  }
  default:
    throw EConvertError(QStringLiteral("Wartość pola nie jest liczbą całkowitą."));
  }
}

// Accepts ISO text with a space or a T between date and time. A text with an offset or Z keeps the
// clock time as written and drops the offset. A ten-character date gives the start of that day.
// Any other unreadable text, and any other type, gives an invalid QDateTime.
QDateTime DateTimeOf(const QVariant& AValue) {
  if (AValue.isNull())
    return QDateTime();
  switch (AValue.typeId()) {
  case QMetaType::QDateTime:
    return AValue.toDateTime();
  case QMetaType::QDate:
    return AValue.toDate().startOfDay();
  case QMetaType::QString: {
    QString text = AValue.toString().trimmed();
    if (text.size() > 10 && text[10] == QLatin1Char(' '))
      text[10] = QLatin1Char('T');
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (value.isValid() && value.timeSpec() != Qt::LocalTime)
      value = QDateTime(value.date(), value.time()); // the text's wall-clock time, as written
    if (!value.isValid()) {
      const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
      if (date.isValid() && text.size() == 10)
        value = date.startOfDay();
    }
    return value;
  }
  default:
    return QDateTime();
  }
}

} // namespace

namespace {

// Doubles get 15 significant digits, so 0.1 reads "0.1" rather than a longer form. Date-times use
// the stored text form, and bytes are decoded as UTF-8.
QString TextOf(const QVariant& AValue) {
  if (AValue.isNull())
    return QString();
  switch (AValue.typeId()) {
  case QMetaType::Double:
    return QString::number(AValue.toDouble(), 'g', 15);
  case QMetaType::QDateTime:
    return DbDateTimeText(AValue.toDateTime());
  case QMetaType::QByteArray:
    return QString::fromUtf8(AValue.toByteArray());
  default:
    return AValue.toString();
  }
}

// A text must be a number in the C locale, with a dot as the decimal sign, or EConvertError is
// raised.
double FloatOf(const QVariant& AValue) {
  if (AValue.isNull())
    return 0;
  if (IsTextValue(AValue)) {
    bool ok = false;
    const double number = QLocale::c().toDouble(AValue.toString().trimmed(), &ok);
    if (!ok)
      throw EConvertError(Format(QStringLiteral("\"%s\" nie jest poprawną liczbą."), AValue.toString()));
    return number;
  }
  return AValue.toDouble();
}

// A text becomes its UTF-8 bytes.
QByteArray BlobOf(const QVariant& AValue) {
  if (AValue.isNull())
    return QByteArray();
  return IsTextValue(AValue) ? AValue.toString().toUtf8() : AValue.toByteArray();
}

} // namespace

namespace {

// Digits of a fixed-width number at ABytes; false on anything but digits.
bool Digits(const char* ABytes, int ACount, int& AValue) {
  int value = 0;
  for (int i = 0; i < ACount; ++i) {
    const char c = ABytes[i];
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  AValue = value;
  return true;
}

// The stored date forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd HH:mm:ss.zzz" read by hand;
// false for any other text (and for a day or time that does not exist), which takes the general parse.
bool ParseStoredDate(const char* ABytes, int ASize, QDate& ADate, QTime& ATime) {
  // Only three lengths can match: 10 for a date, 19 with seconds and 23 with milliseconds. Both
  // the day and the time are validated, so a day the month lacks, or hour 24, falls back to the
  // general parse.
  if (ASize != 10 && ASize != 19 && ASize != 23)
    return false;
  int year = 0, month = 0, day = 0;
  if (!Digits(ABytes, 4, year) || ABytes[4] != '-' || !Digits(ABytes + 5, 2, month) || ABytes[7] != '-' ||
      !Digits(ABytes + 8, 2, day) || !QDate::isValid(year, month, day))
    return false;
  int hour = 0, minute = 0, second = 0, msec = 0;
  if (ASize > 10) {
    if (ABytes[10] != ' ' || !Digits(ABytes + 11, 2, hour) || ABytes[13] != ':' || !Digits(ABytes + 14, 2, minute) ||
        ABytes[16] != ':' || !Digits(ABytes + 17, 2, second))
      return false;
    if (ASize == 23 && (ABytes[19] != '.' || !Digits(ABytes + 20, 3, msec)))
      return false;
    if (!QTime::isValid(hour, minute, second, msec))
      return false;
  }
  ADate = QDate(year, month, day);
  ATime = QTime(hour, minute, second, msec);
  return true;
}

} // namespace

Currency DbCurrencyOfDouble(double AValue) {
  // Currency::FromDouble parses the shortest text of the value; the same digits come from to_chars.
  if (!(AValue > -1e14 && AValue < 1e14))
    return Currency::FromDouble(AValue, rndHalfAwayFromZero);
  // Outside ±1e14, and for NaN (which fails both comparisons), the general conversion is used.
  // Inside that range, to_chars in fixed form writes the shortest digits that read back as the
  // same double. The first four decimals are then taken one by one and padded with zeros.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, AValue, std::chars_format::fixed);
  if (error != std::errc())
    return Currency::FromDouble(AValue, rndHalfAwayFromZero);
  const char* p = text;
  const bool negative = *p == '-';
  if (negative)
    ++p;
  int64_t whole = 0;
  for (; p < end && *p != '.'; ++p)
    whole = whole * 10 + (*p - '0');
  int64_t fraction = 0;
  int digits = 0;
  if (p < end)
    ++p;
  for (; digits < 4; ++digits)
    fraction = fraction * 10 + (p < end ? *p++ - '0' : 0);
  // The fifth decimal rounds the magnitude and the sign is applied last, which gives rounding half
  // away from zero. Example: 2.34565 prints as "2.34565", with fraction 3456 and fifth digit 5, so
  // it becomes 2.3457; -2.34565 gives -2.3457. Digits after the fifth are ignored.
  int64_t raw = whole * Currency::Scale + fraction;
  if (p < end && *p >= '5') // half away from zero at the fifth decimal
    ++raw;
  return Currency::FromRaw(negative ? -raw : raw);
}

int64_t TDbQuery::FieldInteger(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    switch (cell.Kind) {
    case vkNull:
      return 0;
    case vkInteger:
      return cell.Integer;
    case vkFloat:
      // A DECIMAL cell is rounded to four decimals before rounding to a whole number. Example:
      // 2.49995 becomes 2.5 and then 3, where a plain floating cell gives 2.
      return static_cast<int64_t>(std::llround(cell.Decimal ? RoundTo4(cell.Float) : cell.Float));
    default:
      break;
    }
  }
  return IntegerOf(FieldValue(AIndex));
}

// Text cells are decoded from UTF-8 directly, without building a QVariant.
QString TDbQuery::FieldText(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    if (cell.Kind == vkNull)
      return QString();
    if (cell.Kind == vkText)
      return QString::fromUtf8(cell.Bytes, cell.Size);
  }
  return TextOf(FieldValue(AIndex));
}

bool TDbQuery::FieldIsNull(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell))
    return cell.Kind == vkNull;
  return FImpl->Value(AIndex).isNull();
}

namespace {

// Exact is compared with the raw value, which includes the four decimal places.
Currency CurrencyOfFloatCell(const TDbCell& ACell) {
  const Currency value = DbCurrencyOfDouble(ACell.Float);
  // A DECIMAL column's value is read back at four decimals first; up to 15 digits that changes nothing.
  constexpr int64_t Exact = 1000000000000000;
  if (!ACell.Decimal || (value.Raw() < Exact && value.Raw() > -Exact))
    return value;
  return DbCurrencyOfDouble(value.ToDouble());
}

// The cache is keyed by the double's bit pattern. 0.0 and -0.0 stay separate keys, and a NaN can
// be found again even though it never compares equal to itself.
quint64 BitsOf(double AValue) {
  quint64 bits;
  std::memcpy(&bits, &AValue, sizeof bits);
  return bits;
}

} // namespace

const Currency* TDbCurrencyCache::Find(double AValue) const {
  const auto found = FKnown.constFind(BitsOf(AValue));
  return found == FKnown.cend() ? nullptr : &*found;
}

void TDbCurrencyCache::Remember(double AValue, Currency AMoney) {
  // Once MaxKnown entries are held, nothing more is added; the entries already held stay.
  if (FKnown.size() < MaxKnown)
    FKnown.insert(BitsOf(AValue), AMoney);
}

Currency TDbQuery::FieldCurrency(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    switch (cell.Kind) {
    case vkNull:
      return Currency();
    case vkInteger:
      return Currency::FromInt(cell.Integer);
    case vkFloat:
      return CurrencyOfFloatCell(cell);
    default:
      break;
    }
  }
  return CurrencyOf(FieldValue(AIndex));
}

// Only floating cells use the cache; other kinds, and values not available as cells, take the
// plain overload. Values at or beyond Exact are worked out on every call.
Currency TDbQuery::FieldCurrency(int AIndex, TDbCurrencyCache& ACache) const {
  TDbCell cell;
  if (!FImpl->Cell(AIndex, cell) || cell.Kind != vkFloat)
    return FieldCurrency(AIndex);
  if (const Currency* known = ACache.Find(cell.Float))
    return *known;
  const Currency value = CurrencyOfFloatCell(cell);
  // Up to 15 digits a DECIMAL and a plain column read a value alike: only those are remembered.
  constexpr int64_t Exact = 1000000000000000;
  if (value.Raw() < Exact && value.Raw() > -Exact)
    ACache.Remember(cell.Float, value);
  return value;
}

QDateTime TDbQuery::FieldDateTime(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    if (cell.Kind == vkNull)
      return QDateTime();
    QDate date;
    QTime time;
    // A date-only text of 10 bytes goes to DateTimeOf, which gives the start of that day. The two
    // longer stored forms are read by hand, skipping the general ISO parse.
    if (cell.Kind == vkText && cell.Size != 10 && ParseStoredDate(cell.Bytes, cell.Size, date, time))
      return QDateTime(date, time);
  }
  return DateTimeOf(FieldValue(AIndex));
}

QDate TDbQuery::FieldDate(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    if (cell.Kind == vkNull)
      return QDate();
    QDate date;
    QTime time;
    // Here all three stored forms are read by hand, and only the date is kept.
    if (cell.Kind == vkText && ParseStoredDate(cell.Bytes, cell.Size, date, time))
      return date;
  }
  return FieldDateTime(AIndex).date();
}

int64_t TDbQuery::FieldInteger(const QString& AName) const { return FieldInteger(FImpl->RequireField(AName)); }
QString TDbQuery::FieldText(const QString& AName) const { return FieldText(FImpl->RequireField(AName)); }
double TDbQuery::FieldFloat(int AIndex) const { return FloatOf(FieldValue(AIndex)); }
double TDbQuery::FieldFloat(const QString& AName) const { return FloatOf(FieldValue(AName)); }
// True for a non-zero FieldInteger, so a floating 0.4 rounds to 0 and reads as false.
bool TDbQuery::FieldBool(int AIndex) const { return FieldInteger(AIndex) != 0; }
bool TDbQuery::FieldBool(const QString& AName) const { return FieldInteger(AName) != 0; }
Currency TDbQuery::FieldCurrency(const QString& AName) const { return FieldCurrency(FImpl->RequireField(AName)); }
QDateTime TDbQuery::FieldDateTime(const QString& AName) const { return FieldDateTime(FImpl->RequireField(AName)); }
QDate TDbQuery::FieldDate(const QString& AName) const { return FieldDate(FImpl->RequireField(AName)); }
QByteArray TDbQuery::FieldBlob(int AIndex) const { return BlobOf(FieldValue(AIndex)); }
QByteArray TDbQuery::FieldBlob(const QString& AName) const { return BlobOf(FieldValue(AName)); }
