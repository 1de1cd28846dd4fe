/*
 * Provides a fake source of host counts, an access builder and a test base for the JPK_MAG window.
 * SetUp fills in the seeded firm, adds a product and a warehouse, replaces the date format
 * settings and answers any modal dialog. TearDown puts both settings back and fails the test if a
 * dialog was opened. Receipt and Stocktaking seed data that the window reads when it is built or
 * when LoadDocuments runs again, and Window builds it with a fixed clock and schema folder.
 */
#pragma once
// The JPK_MAG window over a seeded SQLite firm: the firm with a full address, a warehouse "MAG1", goods,
// the official schemas, a fixed clock and dates written "dd.mm.yyyy".
#include "common/uAppDateText.h"
#include "jpk/windows/uStockJpkMagForm.h"
#include "stock/uStockInventoryRepository.h"
#include "ui/uAppModal.h"
#include "uXmlSchemaTestSupport.h"
#include "../../stock/uStockTestDatabase.h"

#include <QDir>

#include <memory>

// Every access gets view rights on products and only the stock rights vary, so leaving out upAdd
// gives a view-only window.
inline TProductAccess JpkMagAccess(TUserPermissions AStock) {
  TProductAccess Access;
  Access.UserName = QStringLiteral("Anna Nowak (anna)");
  Access.Products = {upView};
  Access.Stock = AStock;
  return Access;
}

// Gives gtest a UTF-8 std::string, so failing Polish texts print readably.
inline std::string U8(const QString& AText) { return AText.toStdString(); }

// Host counts of fixed content that note what they are asked.
class TTestJpkMagCounts : public IStockJpkMagCounts {
public:
  // Returned unchanged by each Counts call, whatever the warehouse and dates asked for.
  TStockJpkMagCounts Result;
  bool CanSave = false;
  // Runs inside Counts before the result is returned, so a test can throw or change the window in
  // the middle of a load.
  std::function<void()> DuringCounts;
  // One entry per save: the number, the start and end in ISO form and the user name, separated by
  // spaces.
  QStringList Saved;
  TStockJpkMagCounts Counts(int32_t, const QDate&, const QDate&) override {
    if (DuringCounts) DuringCounts();
    return Result;
  }
  bool CanSaveCountTimes(const TStockJpkMagCount&) override { return CanSave; }
  void SaveCountTimes(const TStockJpkMagCount& ACount, const QString& AUserName) override {
    Saved << ACount.Number + QStringLiteral(" ") + ACount.CountStart.toString(Qt::ISODate) + QStringLiteral(" ") +
                 ACount.CountEnd.toString(Qt::ISODate) + QStringLiteral(" ") + AUserName;
  }
};

class TStockJpkMagFormTest : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // The global date format is kept for TearDown and replaced by defaults, so shown dates are
    // predictable.
    FSavedDates = TAppDateText::FormatSettings();
    TAppDateText::SetFormatSettings(TDateFormatSettings());
    // Any dialog is answered with Cancel and its title is recorded; TearDown expects the record to
    // be empty.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      Unexpected << ADialog.windowTitle();
      return int(mrCancel);
    });
    FRepository->Companies().FindById(FAlfa, Alfa);
    // Name, REGON and both address lines are filled, so the window can build a full subject.
    Alfa.Name = QString::fromUtf8("Alfa Spółka z o.o.");
    Alfa.Regon = QStringLiteral("123456785");
    Alfa.AddressLine1 = QString::fromUtf8("ul. Długa 5/3");
    Alfa.AddressLine2 = QStringLiteral("00-950 Warszawa");
    Alfa.Voivodeship = QStringLiteral("mazowieckie");
    Alfa.County = QStringLiteral("Warszawa");
    Alfa.Commune = QStringLiteral("Warszawa");
    FRepository->Companies().Save(Alfa);
    // FT1 is the product used by Receipt and Stocktaking.
    FT1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2.5"));
    FMag1 = FRows->AddWarehouse(FAlfa, QStringLiteral("MAG1"));
  }

  void TearDown() override {
    TAppModal::SetResponder({});
    TAppDateText::SetFormatSettings(FSavedDates);
    EXPECT_TRUE(Unexpected.isEmpty()) << Text(Unexpected);
  }

  // A PZ in the main warehouse on the day with one line per quantity at 12.50.
  int32_t Receipt(const QDate& ADay, std::initializer_list<const char*> AQuantities) {
    const int32_t Id = FRows->AddDocument(FAlfa, 3, ADay);
    for (const char* Quantity : AQuantities) FRows->AddLine(Id, FT1, C(Quantity), C("12.5"));
    return Id;
  }

  // A closed stocktaking of T1 in the main warehouse on the day, with count times when asked.
  int32_t Stocktaking(const QDate& ADay, bool ATimes, bool AClose = true) {
    TStockInventoryRepository Sheets(FRepository.get());
    TStockInventory Sheet;
    // The stocktaking counts 3 of T1; it is saved before it is closed, and left open when AClose
    // is false.
    Sheet.InitNew(FAlfa, ADay);
    Sheets.CreateInventoryOf(Sheet, {FT1}, QStringLiteral("Anna"));
    Sheet.Lines[0].Counted = C("3");
    Sheet.Lines[0].IsCounted = true;
    if (ATimes) {
      Sheet.CountStart = QDateTime(ADay, QTime(8, 0));
      Sheet.CountEnd = QDateTime(ADay, QTime(12, 0));
    }
    Sheets.SaveInventory(Sheet, QStringLiteral("Anna"));
    if (AClose) Sheets.CloseInventory(Sheet.Id, QStringLiteral("Anna"));
    return Sheet.Id;
  }

  std::unique_ptr<TfrmStockJpkMag> Window(const QDate& AToday, const QString& ATaxOffice = QStringLiteral("1471"),
                                          const TProductAccess& AAccess = JpkMagAccess({upView, upAdd})) {
    auto Form = std::make_unique<TfrmStockJpkMag>(nullptr, FRepository.get(), Alfa, AToday, ATaxOffice, AAccess);
    // The clock stands at 10:30 on AToday, so anything the window stamps with the current time is
    // fixed.
    Form->SetClock([AToday] { return QDateTime(AToday, QTime(10, 30)); });
    Form->SetSchemaRoot(FFolder.File(QStringLiteral("schematy")));
    Form->show();
    return Form;
  }

  static QString Cell(const TAppGridView* AView, int ARow, int AColumn) {
    // DisplayText uses non-breaking spaces as separators; swapping them lets tests compare with
    // plain spaces.
    return AView->ColumnAtPosition(AColumn)->DisplayText(ARow).replace(QChar(0xA0), u' ');
  }

  QString IssueTexts(const TfrmStockJpkMag& AForm) const {
    QStringList Texts;
    // Errors get the E: prefix and warnings W:, one issue per line.
    for (const TStockJpkMagIssue& Issue : AForm.Issues())
      Texts << (Issue.IsError ? QStringLiteral("E: ") : QStringLiteral("W: ")) + Issue.Text;
    return Texts.join(u'\n');
  }

  // Points the schema folder environment variable at the official schemas for the life of the
  // fixture.
  TEnvOverride FSchemas{"VARENTA_SCHEMA_FOLDER", OfficialSchemaFolder()};
  TDateFormatSettings FSavedDates;
  TCompany Alfa;
  int32_t FT1 = 0;
  int32_t FMag1 = 0;
  QStringList Unexpected;
};
