#pragma once
// The firm record, its kind and the plain routines that normalise, validate and display a firm.
// Nothing here has state or touches a database.
#include "common/uException.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

VARENTA_DECLARE_EXCEPTION(ECompanyError, Exception);

// Stored in column rodzaj as ordinal + 1.
enum TCompanyKind { ckBusiness, ckRevenueRecords };

// One firm. Texts empty = not given; dates invalid = not given. Id 0 = not stored yet.
struct TCompany {
  int Id = 0;
  TCompanyKind Kind = ckBusiness;
  QString ShortName;
  QString Name;
  QString Nip;    // digits only once normalised
  QString Regon;
  QString Bdo;
  QString Email;  // lower case once normalised
  QString FirstName;
  QString LastName;
  QDate BirthDate;
  QString Phone;
  QString AddressLine1;
  QString AddressLine2;
  QString CorrAddressLine1;
  QString CorrAddressLine2;
  QString Voivodeship;
  QString County;
  QString Commune;
  QDate StartDate;
  QDateTime CreatedAt;  // set by the repository
  QDateTime ModifiedAt; // set by the repository
  QString ZusShortName;

  bool operator==(const TCompany&) const = default;
};

using TCompanies = QList<TCompany>;

// The field a validation message concerns (the editor focuses its control).
enum TCompanyField {
  cpfNone, cpfKind, cpfShortName, cpfName, cpfNip, cpfEmail, cpfFirstName, cpfLastName, cpfBirthDate,
  cpfPhone, cpfAddressLine1, cpfAddressLine2, cpfRegon, cpfStartDate, cpfBdo, cpfCorrAddressLine1,
  cpfCorrAddressLine2, cpfVoivodeship, cpfCounty, cpfCommune, cpfZusShortName
};

// A failure when Message is not empty; a valid record gives cpfNone and an empty Message.
struct TCompanyValidationResult {
  TCompanyField Field = cpfNone;
  QString Message;

  bool HasError() const { return !Message.isEmpty(); }
};

int CompanyKindValue(TCompanyKind AKind);
// Raises EArgumentOutOfRangeException for a value outside 1..2.
TCompanyKind CompanyKindFromValue(int AValue);
QString CompanyKindCaption(TCompanyKind AKind);

void InitCompany(TCompany& ACompany, TCompanyKind AKind);
bool CompanyAssigned(const TCompany& ACompany);
TCompany NormalizeCompany(const TCompany& ACompany);
// Email for a revenue-records firm, NIP otherwise (of the normalised copy).
QString CompanyIdentityKey(const TCompany& ACompany);
// The NIP grouped 3-3-2-2 with hyphens when it has ten digits, else its digits as they are.
QString CompanyNipText(const TCompany& ACompany);
// The firm line at the head of windows and printouts: "short name (NIP 123-456-32-18)".
QString CompanyLine(const TCompany& ACompany);

QString DigitsOnly(const QString& AText);
// These take text that is already digits only.
bool IsValidNip(const QString& ANip);
bool IsValidRegon(const QString& ARegon);
bool IsValidBdo(const QString& ABdo);
bool IsValidEmail(const QString& AEmail);

// The first rule the normalised copy breaks; AToday is the local date the date rules compare with.
TCompanyValidationResult ValidateCompany(const TCompany& ACompany, const QDate& AToday);
TCompanyValidationResult ValidateCompany(const TCompany& ACompany);

void AppendCompany(TCompanies& ACompanies, const TCompany& ACompany);
int IndexOfCompany(const TCompanies& ACompanies, int AId);
