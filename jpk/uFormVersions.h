#pragma once
// The register of form versions: for a structure, a day and the forms the program writes, whether the
// form that applies that day is supported, with a Polish message when it is not. The register is the main
// schemas of the catalogue, built once per run.
#include "jpk/uXmlSchemaCatalog.h"

#include <QDate>
#include <QString>
#include <QStringList>

enum TFormPeriodKind { fpkDay, fpkMonth, fpkYear };

enum TFormVersionStatus { fvsCurrent, fvsNoForm, fvsNewerForm, fvsExpired };

struct TFormVersionCheck {
  QString Structure;
  QDate Date;
  TFormPeriodKind PeriodKind = fpkDay;
  TFormVersionStatus Status = fvsNoForm;
  QString Code;
  QString FileName;
  QDate ValidFrom;
  QDate ValidTo;
  QString ExpiredCode;
  QDate ExpiredTo;
  QDate FirstValidFrom;

  bool IsCurrent() const { return Status == fvsCurrent; }
  QString ForText() const;
  // Empty for a current form.
  QString Message() const;
};

class TFormVersions {
public:
  TFormVersions() = delete;

  // Raises EArgumentException when the supported list holds no entry that is not blank.
  static TFormVersionCheck Check(const QString& AStructure, const QDate& ADate, const QStringList& ASupported,
                                 TFormPeriodKind APeriodKind);
  // The same over a given list of one structure's forms.
  static TFormVersionCheck CheckForms(const TXmlSchemaFiles& AForms, const QString& AStructure, const QDate& ADate,
                                      const QStringList& ASupported, TFormPeriodKind APeriodKind);
  static TXmlSchemaFiles FormSchemas(const QString& AStructure);
  // A copy of the register; the first call of the run builds it.
  static TXmlSchemaFiles CachedMainSchemas();
  // How many times this run built the register.
  static int BuildCount();
  // Main entries ordered by Id (stably); of several entries of one file name the last one stays.
  static TXmlSchemaFiles LatestPerFile(const TXmlSchemaFiles& AList);
  // The applying entry with the latest first day (the later one on equal days), or -1.
  static qsizetype ApplicableIndex(const TXmlSchemaFiles& AList, const QDate& ADate);
  static bool IsSupportedForm(const TXmlSchemaFile& ASchema, const QStringList& ASupported);
  static TFormVersionStatus SupportStatus(const TXmlSchemaFiles& AList, qsizetype AIndex, const QStringList& ASupported);
  static QString PeriodText(TFormPeriodKind AKind, const QDate& ADate);
};
