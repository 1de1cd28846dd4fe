/*
 * Tests the JPK_MAG window from checking a file to saving it. It covers the status line and issue
 * list after a check, saving through a replaceable saver, what the default saver writes, opening
 * from the stock documents window, and screenshots for a visual look. The fixture builds on the
 * form test base, with its documents, warehouses and Window helper. It skips every test when the
 * official schema folder is missing.
 */
#include "uStockJpkMagFormTest.h"

#include "jpk/uStockJpkMagBuilder.h"
#include "stock_ui/uStockDocumentsForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFileSave.h"
#include "ui/uAppTheme.h"
#include "uStockJpkMagGolden.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The window's today. As the expected messages show, In2026 leads to structure (1) and In2027 to
// structure (2).
const QDate In2026(2026, 2, 15);
const QDate In2027(2027, 2, 15);

class StockJpkMagFile : public TStockJpkMagFormTest {
protected:
  void SetUp() override {
    TStockJpkMagFormTest::SetUp();
    // Unlike REQUIRE_OFFICIAL_SCHEMAS, this skips even under CI.
    if (!QFileInfo(OfficialSchemaFolder()).isDir()) GTEST_SKIP() << "no official schema folder";
  }
};

} // namespace

TEST_F(StockJpkMagFile, ACheckedFileNamesItsSchemaAndWarningsDoNotStopIt) {
  Receipt(QDate(2026, 1, 10), {"2", "1000"});
  auto Form = Window(In2026);
  // A successful check keeps the generated XML, which starts with the declaration and holds the
  // warehouse name.
  ASSERT_TRUE(Form->CheckFile()) << U8(IssueTexts(*Form));
  EXPECT_EQ(U8(Form->StatusText()), "Plik zgodny ze schematem JPK_MAG (1) 1-0 (dokumentów: 1, wartość: 12 525,00 zł).");
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_TRUE(Form->Xml().startsWith(QStringLiteral("<?xml")));
  EXPECT_NE(Form->Xml().indexOf(QString::fromUtf8("Magazyn główny")), -1);

  // Without documents the file comes with a warning, shown on the issues page.
  Form->SetPeriod(QDate(2025, 1, 1), QDate(2025, 1, 31));
  // A warning does not stop the check, and the issues tab title counts the single issue.
  ASSERT_TRUE(Form->CheckFile());
  EXPECT_EQ(U8(IssueTexts(*Form)), "W: Brak dokumentów magazynu w okresie - plik bez dokumentów (tylko nagłówek i podmiot).");
  EXPECT_EQ(Form->Tabs()->Tabs()->tabText(TfrmStockJpkMag::tabIssues), QStringLiteral("Uwagi (1)"));
}

TEST_F(StockJpkMagFile, AFailedCheckCountsErrorsOnly) {
  // The status counts errors only, so it reports 1 while Issues holds the error and the warning.
  // The window also moves to the issues tab and keeps no XML.
  auto Form = Window(In2026, QString()); // no tax office, no documents: one error and one warning
  EXPECT_FALSE(Form->CheckFile());
  EXPECT_EQ(U8(Form->StatusText()), "Plik nie powstał - błędów: 1 (zakładka „Uwagi”).");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->Tabs()->TabIndex(), TfrmStockJpkMag::tabIssues);
  EXPECT_EQ(Form->Issues().size(), 2);
  EXPECT_TRUE(Form->Xml().isEmpty());

  // A tax office the checks let through and the schema does not know.
  Receipt(QDate(2026, 1, 10), {"2"});
  // Tax office 9999 passes the window's own checks, so the last issue is the schema's rejection.
  auto Wrong = Window(In2026, QStringLiteral("9999"));
  EXPECT_FALSE(Wrong->CheckFile());
  ASSERT_FALSE(Wrong->Issues().isEmpty()) << U8(Wrong->StatusText());
  EXPECT_TRUE(Wrong->Issues().last().Text.startsWith(QStringLiteral("Niezgodność ze schematem JPK_MAG (1): ")))
      << U8(IssueTexts(*Wrong));
}

TEST_F(StockJpkMagFile, AStructureWhoseSchemasAreIncompleteIsNotChecked) {
  Receipt(QDate(2027, 1, 10), {"2"});
  auto Form = Window(In2027);
  // Structure (2) cannot be checked, which gives exactly one error and no file.
  EXPECT_FALSE(Form->CheckFile());
  ASSERT_EQ(JpkMagErrorCount(Form->Issues()), 1) << U8(IssueTexts(*Form));
  const QString Error = Form->Issues().last().Text;
  EXPECT_TRUE(Error.startsWith(QString::fromUtf8("Sprawdzenie pliku ze schematem JPK_MAG (2) jest niedostępne: "))) << U8(Error);
  EXPECT_EQ(U8(Form->StatusText()), "Plik nie powstał - błędów: 1 (zakładka „Uwagi”).");
  EXPECT_TRUE(Form->Xml().isEmpty());
  QString Path;
  bool Called = false;
  // SaveFile returns false without ever reaching the saver.
  Form->SetFileSaver([&](const QString&, const QString&, QString&) { return Called = true; });
  EXPECT_FALSE(Form->SaveFile());
  EXPECT_FALSE(Called);
}

TEST_F(StockJpkMagFile, SavingThroughTheSaver) {
  Receipt(QDate(2026, 1, 10), {"2"});
  auto Form = Window(In2026);
  QStringList Asked;
  QString Answer = QStringLiteral("/tmp/wybrany.xml");
  bool Result = true;
  QString Raise;
  // The saver receives the suggested name and the XML and returns the chosen path through APath.
  // Its result or exception decides the status.
  Form->SetFileSaver([&](const QString& AName, const QString& AXml, QString& APath) {
    Asked << AName;
    EXPECT_EQ(AXml, Form->Xml());
    if (!Raise.isEmpty()) throw EInOutError(Raise);
    APath = Answer;
    return Result;
  });
  ASSERT_TRUE(Form->SaveFile());
  // The suggested name is built from the NIP, the warehouse code and the two bounds of the period.
  EXPECT_EQ(Text(Asked), "JPK_MAG_1234563218_GLOWNY_2026-01-01_2026-01-31.xml");
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano plik /tmp/wybrany.xml (JPK_MAG (1), dokumentów: 1).");

  Result = false; // cancelled: the check's status stays
  EXPECT_FALSE(Form->SaveFile());
  EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Plik zgodny ze schematem"))) << U8(Form->StatusText());
  EXPECT_FALSE(Form->StatusIsError());

  // An EInOutError from the saver is caught, and its message is shown as an error status.
  Raise = QStringLiteral("Dysk pełny.");
  EXPECT_FALSE(Form->SaveFile());
  EXPECT_EQ(U8(Form->StatusText()), "Nie zapisano pliku: Dysk pełny.");
  EXPECT_TRUE(Form->StatusIsError());

  Raise.clear();
  Result = true;
  // Choosing another warehouse changes only the warehouse code in the suggested name.
  Form->SelectWarehouse(FMag1);
  Asked.clear();
  Form->SaveFile();
  EXPECT_EQ(Text(Asked), "JPK_MAG_1234563218_MAG1_2026-01-01_2026-01-31.xml");
}

TEST_F(StockJpkMagFile, AFileSavedByTheDefaultSaverPassesASecondValidator) {
  Receipt(QDate(2026, 1, 10), {"2", "0.125"});
  const int32_t Sale = FRows->AddDocument(FAlfa, 4, QDate(2026, 1, 12));
  FRows->AddLine(Sale, FT1, C("-1"), C("12.5"));
  auto Form = Window(In2026);
  const QString Target = FFolder.File(QStringLiteral("JPK_MAG.xml"));
  // SetDialog returns the previous dialog so it can be put back after the save. The stub answers
  // with Target without showing anything.
  const TAppSaveDialogFunc Previous = TAppFileSave::SetDialog([&](const TAppSaveRequest&) { return Target; });
  ASSERT_TRUE(Form->SaveFile()) << U8(IssueTexts(*Form));
  TAppFileSave::SetDialog(Previous);
  EXPECT_EQ(U8(Form->StatusText()), U8(QStringLiteral("Zapisano plik %1 (JPK_MAG (1), dokumentów: 2).").arg(Target)));
  QProcess Python;
  // A separate Python validator then checks the saved file against the official structure (1)
  // schema.
  Python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(VARENTA_SOURCE_DIR "/tests/jpk/tools/xmlschema_validate.py"), OfficialSchemaFolder(),
                JpkMagSchemaFileName(jmv1), Target});
  ASSERT_TRUE(Python.waitForFinished(120000));
  EXPECT_EQ(Python.exitCode(), 0) << Python.readAllStandardOutput().toStdString() << Python.readAllStandardError().toStdString();
}

// Runs only where the schema set of structure (2) is complete.
TEST_F(StockJpkMagFile, CountsOutsideTheFileAreNamedWithTheSecondStructure) {
  Receipt(QDate(2027, 1, 5), {"10"});
  // A closed stocktaking and then an open one follow the receipt, and the expected status counts
  // one stocktaking outside the file.
  FRepository->RebuildFifo({FT1});
  Stocktaking(QDate(2027, 1, 10), true);
  Stocktaking(QDate(2027, 1, 14), false, false); // open
  auto Form = Window(In2027);
  const bool Checked = Form->CheckFile();
  // The test skips itself when the window reports structure (2) as unavailable, so it runs only
  // with a complete set.
  for (const TStockJpkMagIssue& Issue : Form->Issues())
    if (Issue.Text.startsWith(QString::fromUtf8("Sprawdzenie pliku ze schematem JPK_MAG (2) jest niedostępne: ")))
      GTEST_SKIP() << "the schema set of JPK_MAG (2) is incomplete";
  ASSERT_TRUE(Checked) << U8(IssueTexts(*Form));
  EXPECT_TRUE(Form->StatusText().endsWith(QString::fromUtf8(" Inwentaryzacji poza plikiem: 1 (zakładka „Uwagi”).")))
      << U8(Form->StatusText());
  EXPECT_EQ(Form->Tabs()->TabIndex(), TfrmStockJpkMag::tabIssues);
}

TEST_F(StockJpkMagFile, TheDefaultSaverWritesUtf8WithoutAMark) {
  const QByteArray Golden = TTestFolder::Read(GoldenFile(jmv1));
  const QString Target = FFolder.File(QStringLiteral("JPK.xml"));
  // The target first holds junk twice the golden size. An exact read-back therefore shows the old
  // file was replaced, with none of the junk left at the end.
  FFolder.Write(QStringLiteral("JPK.xml"), QByteArray(Golden.size() * 2, 'x'));
  QList<TAppSaveRequest> Requests;
  QString Answer = Target;
  const TAppSaveDialogFunc Previous = TAppFileSave::SetDialog([&](const TAppSaveRequest& ARequest) {
    Requests << ARequest;
    return Answer;
  });
  QString Path;
  EXPECT_TRUE(TfrmStockJpkMag::DefaultSaveFile(QStringLiteral("JPK_MAG_1.xml"), QString::fromUtf8(Golden), Path));
  EXPECT_EQ(Path, Target);
  EXPECT_EQ(TTestFolder::Read(Target), Golden); // "<?xml" first, CR LF kept, the old content replaced
  // The dialog is asked once, with a title, the suggested name, the xml suffix, one filter and
  // overwrite confirmation.
  ASSERT_EQ(Requests.size(), 1);
  EXPECT_EQ(Requests[0].Title, QStringLiteral("Zapisz plik JPK_MAG"));
  EXPECT_EQ(Requests[0].FileName, QStringLiteral("JPK_MAG_1.xml"));
  EXPECT_EQ(Requests[0].DefaultSuffix, QStringLiteral("xml"));
  EXPECT_EQ(Requests[0].NameFilters, QStringList{QStringLiteral("Pliki XML (*.xml)")});
  EXPECT_TRUE(Requests[0].ConfirmOverwrite);

  Answer.clear(); // cancelled
  EXPECT_FALSE(TfrmStockJpkMag::DefaultSaveFile(QStringLiteral("x.xml"), QStringLiteral("<a/>"), Path));
  EXPECT_TRUE(Path.isEmpty());

  Answer = FFolder.File(QStringLiteral("brak/katalogu/x.xml")); // a write error reaches the caller
  EXPECT_THROW(TfrmStockJpkMag::DefaultSaveFile(QStringLiteral("x.xml"), QStringLiteral("<a/>"), Path), EInOutError);
  TAppFileSave::SetDialog(Previous);
}

// From the documents window's command to a saved file: January's documents, the office chosen, "Sprawdź",
// "Zapisz plik...".
TEST_F(StockJpkMagFile, TheDocumentsWindowOpensItAndAFileIsSaved) {
  Receipt(QDate(2026, 1, 10), {"4"});
  // The opener is set only while the documents window is built. The button is still expected to be
  // visible and to open the form after the opener is cleared.
  TfrmStockDocuments::JpkMagOpener = &TfrmStockJpkMag::Execute;
  TfrmStockDocuments Documents(nullptr, FRepository.get(), Alfa, JpkMagAccess({upView, upAdd}), QDate(2026, 2, 15), false);
  TfrmStockDocuments::JpkMagOpener = nullptr;
  const QString Target = FFolder.File(QStringLiteral("JPK_MAG_styczen.xml"));
  const TAppSaveDialogFunc Previous = TAppFileSave::SetDialog([&](const TAppSaveRequest&) { return Target; });
  QString Status;
  // The responder answers modal dialogs. Any dialog other than the JPK_MAG window is recorded in
  // Unexpected and cancelled.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto* Form = qobject_cast<TfrmStockJpkMag*>(&ADialog);
    if (!Form) {
      Unexpected << ADialog.windowTitle();
      return int(mrCancel);
    }
    Form->SetVersion(0); // the window's own today is the real one
    Form->SetPeriod(QDate(2026, 1, 1), QDate(2026, 1, 31));
    Form->SetClock([] { return QDateTime(QDate(2026, 2, 15), QTime(9, 0)); });
    // Picks the office whose text starts with 1471, then checks and saves through the buttons. The
    // status is captured before the dialog is cancelled.
    Form->TaxOfficeCombo()->setCurrentIndex(Form->TaxOfficeCombo()->findText(QStringLiteral("1471"), Qt::MatchStartsWith));
    Form->CheckButton()->click();
    Form->SaveButton()->click();
    Status = Form->StatusText();
    return int(mrCancel);
  });
  ASSERT_TRUE(Documents.JpkMagButton()->isVisibleTo(&Documents));
  Documents.JpkMagButton()->click();
  TAppFileSave::SetDialog(Previous);
  EXPECT_EQ(U8(Status), U8(QStringLiteral("Zapisano plik %1 (JPK_MAG (1), dokumentów: 1).").arg(Target)));
  EXPECT_TRUE(TTestFolder::Read(Target).startsWith("<?xml"));
}

// The four pages at the main window's width and at 800 x 480, light and dark, when a folder is given.
TEST_F(StockJpkMagFile, DrawnForALook) {
  const QString Folder = qEnvironmentVariable("VARENTA_JPK_PNG");
  if (Folder.isEmpty()) GTEST_SKIP() << "VARENTA_JPK_PNG not set";
  QDir().mkpath(Folder);
  Receipt(QDate(2027, 1, 10), {"2", "1000"});
  const int32_t Sale = FRows->AddDocument(FAlfa, 4, QDate(2027, 1, 12));
  FRows->AddLine(Sale, FT1, C("-1"), C("12.5"));
  const int32_t Move = FRows->AddDocument(FAlfa, 2, QDate(2027, 1, 13));
  FRows->AddLine(Move, FT1, C("-0.5"), C("12.5"));
  FRepository->RebuildFifo({FT1});
  Stocktaking(QDate(2027, 1, 20), false);
  auto Form = Window(In2027);
  Form->CheckFile();
  const struct {
    int Width, Height;
    const char* Name;
  } Sizes[] = {{1100, 640, "1100"}, {800, 480, "800x480"}};
  for (TAppThemeMode Mode : {tmLight, tmDark}) {
    TAppTheme::SetMode(Mode, false);
    for (const auto& Size : Sizes) {
      Form->resize(Size.Width, Size.Height);
      for (int Tab = 0; Tab < 4; ++Tab) {
        Form->Tabs()->SetTabIndex(Tab);
        // Events are processed so the newly selected tab is laid out before it is measured and
        // grabbed.
        QApplication::processEvents();
        // Nothing is wider than the window: the layout does not scroll sideways.
        EXPECT_LE(Form->Layout()->Root()->minimumSizeHint().width(), Size.Width) << Size.Name;
        Form->grab().save(QStringLiteral("%1/jpk-%2-%3-%4.png")
                              .arg(Folder, QLatin1String(Size.Name), QString::number(Tab),
                                   Mode == tmLight ? QStringLiteral("light") : QStringLiteral("dark")));
      }
    }
  }
  // The theme is set back to light for the tests that follow.
  TAppTheme::SetMode(tmLight, false);
}
