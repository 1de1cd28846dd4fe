/*
 * Normalises, validates and formats firm records without touching a database. NormalizeCompany
 * builds the canonical copy: trimmed texts, the NIP reduced to digits, REGON and BDO without
 * spaces or hyphens, a lower-case email and a phone without spaces. ValidateCompany and
 * CompanyIdentityKey both work on that copy, so input that differs only in such formatting
 * validates and identifies the same way. The checksum tests expect text that is already digits
 * only. ValidateCompany stops at the first broken rule, so the order of its checks decides which
 * field the user is sent to.
 */
#include "firms/uCompany.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"

#include <QRegularExpression>

#include <initializer_list>

namespace {

// These length limits match the widths the repository's schema steps give the firma columns
// (nazwa_skrocona 100, nazwa 512, telefon 16, gmina 36 and so on), so the two must be changed
// together.
const int MaxShortName = 100;
const int MaxName = 512;
const int MaxEmail = 255;
const int MaxPersonName = 100;
const int MaxPhone = 16;
const int MaxAddressLine = 512;
const int MaxDivision = 36;
const int MaxZusShortName = 31;
// Bounds for both dates: a birth date may fall from year 1900 up to today, and a start date from
// year 1900 up to 366 days after today.
const int MinYear = 1900;
const int StartDateDaysAhead = 366;

// Whole-text match: anchoredPattern also refuses a trailing line break that "$" would let through.
bool Matches(const QString& AText, const QString& APattern) {
  const QRegularExpression Expression(QRegularExpression::anchoredPattern(APattern));
  return Expression.match(AText).hasMatch();
}

// Turns a digit character into its value, so '7' gives 7; callers pass only text that the patterns
// have already confined to ASCII digits.
int DigitAt(const QString& AText, int AIndex) { return AText.at(AIndex).unicode() - '0'; }

// Weighted digit sum modulo 11.
int WeightedRemainder(const QString& ADigits, std::initializer_list<int> AWeights) {
  // The length of the weights list sets how many leading digits are read: nine weights read digits
  // 0 to 8 and leave the check digit out of the sum.
  int Sum = 0;
  int Index = 0;
  for (int Weight : AWeights)
    Sum += DigitAt(ADigits, Index++) * Weight;
  return Sum % 11;
}

TCompanyValidationResult Fail(TCompanyField AField, const QString& AMessage) { return {AField, AMessage}; }

} // namespace

// Kinds are stored one-based, so ckBusiness is 1 and ckRevenueRecords is 2, the range the table's
// CHECK constraint allows.
int CompanyKindValue(TCompanyKind AKind) { return static_cast<int>(AKind) + 1; }

TCompanyKind CompanyKindFromValue(int AValue) {
  if (AValue < CompanyKindValue(ckBusiness) || AValue > CompanyKindValue(ckRevenueRecords))
    throw EArgumentOutOfRangeException(Format(QStringLiteral("Nieznany rodzaj firmy: %d."), AValue));
  return static_cast<TCompanyKind>(AValue - 1);
}

QString CompanyKindCaption(TCompanyKind AKind) {
  switch (AKind) {
  case ckBusiness: return QStringLiteral("Działalność gospodarcza");
  case ckRevenueRecords: return QStringLiteral("Ewidencja przychodów (bez rozliczeń z US)");
  }
  // Reached only for a value outside the enumerators, which then gets an empty caption.
  return QString();
}

void InitCompany(TCompany& ACompany, TCompanyKind AKind) {
  // Assigning a fresh record clears every field, Id included, so the result counts as not stored.
  ACompany = TCompany();
  ACompany.Kind = AKind;
}

bool CompanyAssigned(const TCompany& ACompany) { return ACompany.Id != 0; }

TCompany NormalizeCompany(const TCompany& ACompany) {
  TCompany Result = ACompany;
  for (QString* Text : {&Result.ShortName, &Result.Name, &Result.FirstName, &Result.LastName,
                        &Result.AddressLine1, &Result.AddressLine2, &Result.CorrAddressLine1,
                        &Result.CorrAddressLine2, &Result.Voivodeship, &Result.County, &Result.Commune,
                        &Result.ZusShortName})
    *Text = TrimControl(*Text);
  // Punctuation is dropped, so '123-456-32-18' becomes '1234563218'.
  Result.Nip = DigitsOnly(ACompany.Nip);
  // Only spaces and hyphens are stripped, so any other separator stays in the text and
  // IsValidRegon or IsValidBdo then refuses the value.
  for (QString* Text : {&Result.Regon, &Result.Bdo}) {
    *Text = TrimControl(*Text);
    Text->remove(QLatin1Char(' '));
    Text->remove(QLatin1Char('-'));
  }
  Result.Email = LowerAsciiLetters(TrimControl(ACompany.Email));
  // Spaces are removed before the length check, which is why the phone limit counts characters
  // without spaces.
  Result.Phone = TrimControl(ACompany.Phone).remove(QLatin1Char(' '));
  // BirthDate and StartDate are whole days already.
  return Result;
}

QString CompanyIdentityKey(const TCompany& ACompany) {
  const TCompany Normalized = NormalizeCompany(ACompany);
  // The key is the field that the table's unique indexes cover for that kind: the email for
  // revenue records and the NIP otherwise.
  return Normalized.Kind == ckRevenueRecords ? Normalized.Email : Normalized.Nip;
}

QString CompanyNipText(const TCompany& ACompany) {
  const QString Digits = DigitsOnly(ACompany.Nip);
  if (Digits.size() != 10)
    return Digits;
  // Ten digits 1234563218 give 123-456-32-18; any other count, including none, comes back
  // ungrouped.
  return Digits.mid(0, 3) + QLatin1Char('-') + Digits.mid(3, 3) + QLatin1Char('-') + Digits.mid(6, 2) +
         QLatin1Char('-') + Digits.mid(8, 2);
}

QString CompanyLine(const TCompany& ACompany) {
  return Format(QStringLiteral("%s (NIP %s)"), ACompany.ShortName, CompanyNipText(ACompany));
}

QString DigitsOnly(const QString& AText) {
  QString Result;
  Result.reserve(AText.size());
  // Only ASCII 0 to 9 survive; other Unicode digits and every separator are dropped.
  for (QChar C : AText)
    if (C >= QLatin1Char('0') && C <= QLatin1Char('9'))
      Result.append(C);
  return Result;
}

bool IsValidNip(const QString& ANip) {
  // Ten digits: the first is not zero, and the second and third are not both zero.
  if (!Matches(ANip, QStringLiteral("[1-9](([0-9][1-9])|([1-9][0-9]))[0-9]{7}")))
    return false;
  // Worked example for 1234563218: the weighted sum of the first nine digits is 118, and 118 mod
  // 11 is 8, which equals the last digit, so the NIP is valid. A remainder of 10 can never match a
  // single digit, so it is refused outright.
  const int Remainder = WeightedRemainder(ANip, {6, 5, 7, 2, 3, 4, 5, 6, 7});
  return Remainder != 10 && DigitAt(ANip, 9) == Remainder;
}

bool IsValidRegon(const QString& ARegon) {
  if (!Matches(ARegon, QStringLiteral("[0-9]{9}|[0-9]{14}")))
    return false;
  // The extra mod 10 turns a remainder of 10 into 0. For 123456785 the weighted sum is 192, 192
  // mod 11 is 5, and the ninth digit is 5, so the number passes.
  const int Check9 = WeightedRemainder(ARegon, {8, 9, 2, 3, 4, 5, 6, 7}) % 10;
  if (DigitAt(ARegon, 8) != Check9)
    return false;
  // A 14-digit number must pass the nine-digit check on its first nine digits as well as its own
  // check over thirteen digits.
  if (ARegon.size() == 9)
    return true;
  const int Check14 = WeightedRemainder(ARegon, {2, 4, 8, 5, 0, 9, 7, 3, 6, 1, 2, 4, 8}) % 10;
  return DigitAt(ARegon, 13) == Check14;
}

bool IsValidBdo(const QString& ABdo) { return Matches(ABdo, QStringLiteral("[0-9]{9}")); }

bool IsValidEmail(const QString& AEmail) {
  // The pattern needs one at-sign with text on both sides and no whitespace, and a dot inside the
  // domain part with text on both sides of the dot.
  return AEmail.size() <= MaxEmail && Matches(AEmail, QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+"));
}

TCompanyValidationResult ValidateCompany(const TCompany& ACompany, const QDate& AToday) {
  // Every rule is checked against the normalised copy, so lengths are measured after trimming and
  // after the phone's spaces are removed.
  const TCompany C = NormalizeCompany(ACompany);
  auto TooLong = [](const QString& AText, int AMax) { return AText.size() > AMax; };

  if (C.ShortName.isEmpty())
    return Fail(cpfShortName, QStringLiteral("Podaj skróconą nazwę firmy - pokazywana na liście firm."));
  if (TooLong(C.ShortName, MaxShortName))
    return Fail(cpfShortName, Format(QStringLiteral("Skrócona nazwa może mieć najwyżej %d znaków."), MaxShortName));
  if (C.Name.isEmpty())
    return Fail(cpfName, QStringLiteral("Podaj pełną nazwę firmy."));
  if (TooLong(C.Name, MaxName))
    return Fail(cpfName, Format(QStringLiteral("Nazwa może mieć najwyżej %d znaków."), MaxName));
  // The NIP is required only for a business firm, but a NIP given for either kind must still pass
  // the checksum.
  if (C.Kind == ckBusiness && C.Nip.isEmpty())
    return Fail(cpfNip, Format(QStringLiteral("Podaj NIP - firma rodzaju „%s” jest rozpoznawana po numerze NIP."),
                               CompanyKindCaption(C.Kind)));
  if (!C.Nip.isEmpty() && !IsValidNip(C.Nip))
    return Fail(cpfNip, Format(QStringLiteral("NIP %s jest niepoprawny - sprawdź cyfry."), CompanyNipText(C)));
  if (!C.Regon.isEmpty() && !IsValidRegon(C.Regon))
    return Fail(cpfRegon,
                Format(QStringLiteral("REGON %s jest niepoprawny - ma 9 albo 14 cyfr z sumą kontrolną, sprawdź cyfry."),
                       C.Regon));
  if (!C.Bdo.isEmpty() && !IsValidBdo(C.Bdo))
    return Fail(cpfBdo,
                Format(QStringLiteral("Numer rejestrowy BDO %s jest niepoprawny - ma 9 cyfr (np. 000012345)."), C.Bdo));
  if (TooLong(C.ZusShortName, MaxZusShortName))
    return Fail(cpfZusShortName,
                Format(QStringLiteral("Nazwa skrócona w ZUS może mieć najwyżej %d znaków - wpisz ją tak jak w ZUS "
                                      "(PUE/eZUS, dane płatnika)."),
                       MaxZusShortName));
  // This mirrors the NIP rule: revenue-records firms are identified by their email, so it is
  // required for them.
  if (C.Kind == ckRevenueRecords && C.Email.isEmpty())
    return Fail(cpfEmail,
                Format(QStringLiteral("Podaj adres e-mail - firma rodzaju „%s” jest rozpoznawana po adresie e-mail."),
                       CompanyKindCaption(C.Kind)));
  if (!C.Email.isEmpty() && !IsValidEmail(C.Email))
    return Fail(cpfEmail, QStringLiteral("Adres e-mail jest niepoprawny."));
  if (TooLong(C.FirstName, MaxPersonName))
    return Fail(cpfFirstName, Format(QStringLiteral("Imię może mieć najwyżej %d znaków."), MaxPersonName));
  if (TooLong(C.LastName, MaxPersonName))
    return Fail(cpfLastName, Format(QStringLiteral("Nazwisko może mieć najwyżej %d znaków."), MaxPersonName));
  // An invalid date means not given, so the check is skipped.
  if (C.BirthDate.isValid() && (C.BirthDate.year() < MinYear || C.BirthDate > AToday))
    return Fail(cpfBirthDate, QStringLiteral("Data urodzenia jest niepoprawna."));
  if (TooLong(C.Phone, MaxPhone))
    return Fail(cpfPhone, Format(QStringLiteral("Telefon bez spacji może mieć najwyżej %d znaków."), MaxPhone));
  const QString AddressMessage = QStringLiteral("Linia adresu może mieć najwyżej %d znaków.");
  if (TooLong(C.AddressLine1, MaxAddressLine))
    return Fail(cpfAddressLine1, Format(AddressMessage, MaxAddressLine));
  if (TooLong(C.AddressLine2, MaxAddressLine))
    return Fail(cpfAddressLine2, Format(AddressMessage, MaxAddressLine));
  const QString CorrMessage = QStringLiteral("Linia adresu do korespondencji może mieć najwyżej %d znaków.");
  if (TooLong(C.CorrAddressLine1, MaxAddressLine))
    return Fail(cpfCorrAddressLine1, Format(CorrMessage, MaxAddressLine));
  if (TooLong(C.CorrAddressLine2, MaxAddressLine))
    return Fail(cpfCorrAddressLine2, Format(CorrMessage, MaxAddressLine));
  // A second correspondence line on its own is refused; the first line may stand alone.
  if (C.CorrAddressLine1.isEmpty() && !C.CorrAddressLine2.isEmpty())
    return Fail(cpfCorrAddressLine1, QStringLiteral("Uzupełnij pierwszą linię adresu do korespondencji (ulica i numer) "
                                                    "albo usuń drugą."));
  if (TooLong(C.Voivodeship, MaxDivision))
    return Fail(cpfVoivodeship, Format(QStringLiteral("Województwo może mieć najwyżej %d znaków."), MaxDivision));
  if (TooLong(C.County, MaxDivision))
    return Fail(cpfCounty, Format(QStringLiteral("Powiat może mieć najwyżej %d znaków."), MaxDivision));
  if (TooLong(C.Commune, MaxDivision))
    return Fail(cpfCommune, Format(QStringLiteral("Gmina może mieć najwyżej %d znaków."), MaxDivision));
  // The start date may lie up to 366 days after AToday, unlike the birth date, which may not pass
  // AToday at all.
  if (C.StartDate.isValid() && (C.StartDate.year() < MinYear || C.StartDate > AToday.addDays(StartDateDaysAhead)))
    return Fail(cpfStartDate,
                Format(QStringLiteral("Data rozpoczęcia działalności jest niepoprawna (od %d roku do roku naprzód)."),
                       MinYear));
  // An empty result carries cpfNone and no message, so HasError is false.
  return {};
}

TCompanyValidationResult ValidateCompany(const TCompany& ACompany) {
  // Takes AToday from the local system date.
  return ValidateCompany(ACompany, QDate::currentDate());
}

// Appends without checking for a duplicate Id.
void AppendCompany(TCompanies& ACompanies, const TCompany& ACompany) { ACompanies.append(ACompany); }

int IndexOfCompany(const TCompanies& ACompanies, int AId) {
  // A linear search that returns the first matching index, or -1 when nothing matches, including
  // when the list is empty.
  for (qsizetype I = 0; I < ACompanies.size(); ++I)
    if (ACompanies.at(I).Id == AId)
      return static_cast<int>(I);
  return -1;
}
