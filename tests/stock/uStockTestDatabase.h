#pragma once
// A test database of the goods tables on a temporary SQLite file, opened as the program opens one
// (Polish collations and functions), with two firms, the repository and the row fixture.
#include "db/uDatabase.h"
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uProductSchema.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestStockFixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>

// Saves a business firm with the given short name and NIP; its id.
inline int32_t SaveStockTestFirm(TCompanyRepository& ACompanies, const QString& AName, const QString& ANip) {
  TCompany Firm;
  InitCompany(Firm, ckBusiness);
  Firm.ShortName = AName;
  Firm.Name = AName;
  Firm.Nip = ANip;
  ACompanies.Save(Firm);
  return Firm.Id;
}

class TStockDatabaseTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RegisterTestMigrationModules();
  }

  void SetUp() override {
    FConnection = OpenTestDatabase(FFolder.File(QStringLiteral("towary.db")), true);
    FRepository = std::make_unique<TTestProductRepository>(FConnection.get());
    FRepository->CreateSchema();
    FRows = std::make_unique<TTestStockFixture>(*FConnection);
    FAlfa = SaveFirm(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
    FBeta = SaveFirm(QStringLiteral("Beta"), QStringLiteral("5260250274"));
  }

  int32_t SaveFirm(const QString& AName, const QString& ANip) {
    return SaveStockTestFirm(FRepository->Companies(), AName, ANip);
  }

  // Every row of a statement, its columns joined by "|" (NULL as "null", a day without its midnight), for
  // comparing tables.
  QStringList Rows(const QString& ASql) const {
    TDbQuery Query(*FConnection, ASql);
    QStringList Result;
    for (Query.Open(); !Query.Eof(); Query.Next()) {
      QStringList Columns;
      for (int i = 0; i < Query.FieldCount(); ++i) {
        const QVariant Value = Query.FieldValue(i);
        Columns << (Value.isNull() ? QStringLiteral("null")
                    : Value.typeId() == QMetaType::Double ? AmountText(Query.FieldCurrency(i))
                                                          : Value.toString().remove(QStringLiteral(" 00:00:00.000")));
      }
      Result << Columns.join(u'|');
    }
    return Result;
  }

  // "5.6667", "7": an amount without trailing zeros.
  static QString AmountText(Currency AValue) {
    QString Text = AValue.ToString(Currency::Decimals, rndHalfAwayFromZero);
    while (Text.endsWith(u'0')) Text.chop(1);
    if (Text.endsWith(u'.')) Text.chop(1);
    return Text;
  }

  int64_t Integer(const QString& ASql) const { return SqlQueryInteger(*FConnection, ASql); }
  Currency Amount(const QString& ASql) const {
    TDbQuery Query(*FConnection, ASql);
    Query.Open();
    return Query.FieldCurrency(0);
  }

  // The message of what AProc raises, prefixed with the exception's class; "(none)" when it raises nothing.
  static QString ErrorOf(const std::function<void()>& AProc) {
    try {
      AProc();
    } catch (const Exception& E) {
      return E.ClassName() + QStringLiteral(": ") + E.Message();
    }
    return QStringLiteral("(none)");
  }

  static Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
  static QDate D(const char* AText) { return QDate::fromString(QString::fromLatin1(AText), Qt::ISODate); }
  static std::string Text(const QStringList& ALines) { return ALines.join(u'\n').toStdString(); }

  TTestFolder FFolder;
  std::unique_ptr<TDbConnection> FConnection;
  std::unique_ptr<TTestProductRepository> FRepository;
  std::unique_ptr<TTestStockFixture> FRows;
  int32_t FAlfa = 0;
  int32_t FBeta = 0;
};
