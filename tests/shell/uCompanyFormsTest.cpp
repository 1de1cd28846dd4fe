/*
 * Exercises the firm choice window and the firm editor against a company repository on a test
 * SQLite file. Each test stores firms through the fixture helpers and opens a window either
 * directly or through a static Execute. Modal dialogs are answered by a responder set on
 * TAppModal, which receives the dialog and returns its result code. Results are checked on the
 * widgets, on the records the windows hand back, and on raw columns read from the firma table.
 */
#include "shell/uCompanyForm.h"
#include "shell/uCompanySelectForm.h"
#include "tests/support/uTestDatabase.h"

#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestFolders.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppSetup.h"
#include "uUiFormTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

class CompanyForms : public TUiFormTest {
protected:
  // Runs once for the whole suite, before any SetUp opens a database.
  static void SetUpTestSuite() {
    RegisterTestMigrationModules();
  }

  void SetUp() override {
    TUiFormTest::SetUp();
    // The database file sits in the fixture's own folder, and the fixture is built anew for every
    // test.
    OpenTestDatabase(Connection, Folder.File(QStringLiteral("firmy.db")), true);
    Repo = std::make_unique<TCompanyRepository>(&Connection);
    // The schema must exist before any helper saves a firm.
    Repo->CreateSchema();
  }

  void TearDown() override {
    TAppSetup::Finalize();
    TUiFormTest::TearDown();
  }

  // Saves a business firm whose full name is the short name plus " Sp. z o.o."; the returned copy
  // carries the id that Save filled in, which later checks compare against.
  TCompany AddBusiness(const QString& AShortName, const QString& ANip, const QString& AEmail = QString()) {
    TCompany company;
    InitCompany(company, ckBusiness);
    company.ShortName = AShortName;
    company.Name = AShortName + QStringLiteral(" Sp. z o.o.");
    company.Nip = ANip;
    company.Email = AEmail;
    Repo->Save(company);
    return company;
  }

  // A revenue-records firm gets no NIP here; its e-mail is what the list shows as its identity.
  TCompany AddRevenue(const QString& AShortName, const QString& AEmail) {
    TCompany company;
    InitCompany(company, ckRevenueRecords);
    company.ShortName = AShortName;
    company.Name = AShortName;
    company.Email = AEmail;
    Repo->Save(company);
    return company;
  }

  // The filter is set before Initialize so the first load already applies it; AFocusId 0 means
  // nothing chosen, which focuses the first row.
  std::unique_ptr<TfrmCompanySelect> SelectWindow(int AFocusId = 0, TCompanyFilterFunc AFilter = {}) {
    auto form = std::make_unique<TfrmCompanySelect>();
    form->SetFilter(std::move(AFilter));
    form->Initialize(*Repo, AFocusId);
    form->show();
    return form;
  }

  std::unique_ptr<TfrmCompany> Editor(const TCompany& ACompany, bool AWithRepository = true) {
    auto form = std::make_unique<TfrmCompany>();
    // Without a repository the editor receives nullptr, and its Save then only accepts the data,
    // as the repository-less test shows.
    form->Initialize(ACompany, AWithRepository ? Repo.get() : nullptr);
    form->show();
    return form;
  }

  // A blank record of the kind, used both to open a new-firm editor and as the value expected
  // after a failed SelectedCompany.
  static TCompany NewCompany(TCompanyKind AKind = ckBusiness) {
    TCompany company;
    InitCompany(company, AKind);
    return company;
  }

  // The shown short names, in the order of the list.
  static QStringList ShownNames(const TfrmCompanySelect& AForm) {
    QStringList names;
    for (int row = 0; row < GridRowCount(AForm.CompanyView()); ++row)
      names << GridValue(AForm.CompanyView(), row, TfrmCompanySelect::colShortName).toString();
    return names;
  }

  static int FocusedId(const TfrmCompanySelect& AForm) {
    // Reads the key of the focused row from the hidden id column.
    return static_cast<int>(FocusedGridKey(AForm.CompanyView(), TfrmCompanySelect::colId));
  }

  QVariant Stored(int AId, const QString& AColumn) {
    // AColumn is pasted into the SQL text, so it must be a column of firma; a missing row gives a
    // marker string rather than a null, keeping it apart from a stored NULL.
    TDbQuery query(Connection, QStringLiteral("SELECT %1 FROM firma WHERE id = :id").arg(AColumn));
    query.SetParam(QStringLiteral("id"), AId);
    query.Open();
    return query.Eof() ? QVariant(QStringLiteral("(no row)")) : query.FieldValue(0);
  }

  static void DoubleClickList(TfrmCompanySelect& AForm) {
    TAppGridView* view = AForm.CompanyView();
    const QModelIndex current = view->currentIndex();
    // Clicks the centre of the current row, or the centre of the viewport when no row is current,
    // as on an empty list.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       current.isValid() ? view->visualRect(current).center() : view->viewport()->rect().center());
  }

  TTestFolder Folder;
  TDbConnection Connection;
  std::unique_ptr<TCompanyRepository> Repo;
};

// Answers the firm editor: fills it through AFill, presses "Zapisz" and gives the window's result.
TAppModal::TResponder EditorResponder(std::function<void(TfrmCompany&)> AFill, int* ACalls = nullptr) {
  // AFill and ACalls are captured by value; the counter ACalls points to must outlive the
  // responder.
  return [AFill, ACalls](QDialog& ADialog) {
    auto* editor = qobject_cast<TfrmCompany*>(&ADialog);
    // Any dialog other than the firm editor is cancelled without running AFill or counting the
    // call.
    if (!editor) return int(mrCancel);
    if (ACalls) ++*ACalls;
    AFill(*editor);
    editor->SaveButton()->click();
    // An editor still visible after "Zapisz" failed a check, and that is reported as a cancel;
    // otherwise the editor's own result is returned.
    return editor->isVisible() ? int(mrCancel) : editor->result();
  };
}

// ---------------------------------------------------------------------------------------------------------
// Firm choice window

TEST_F(CompanyForms, AnEmptyDatabaseAsksForTheFirstFirm) {
  auto form = SelectWindow();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Wybór firmy"));
  EXPECT_EQ(form->TitleText()->text(), QStringLiteral("Wybór firmy"));
  EXPECT_EQ(GridRowCount(form->CompanyView()), 0);
  EXPECT_EQ(form->CompanyView()->NoDataText(), QStringLiteral("<Brak danych>"));
  EXPECT_FALSE(form->EditButton()->isEnabled());
  EXPECT_FALSE(form->SelectButton()->isEnabled());
  EXPECT_TRUE(form->NewCompanyButton()->isEnabled());
  EXPECT_EQ(form->InfoText(), QStringLiteral("Brak firm w bazie danych - dodaj pierwszą firmę przyciskiem „Nowa firma”."));
  EXPECT_FALSE(form->InfoIsWarning());
  EXPECT_TRUE(form->StatusText().isEmpty());

  // With no firms, a double click only sets an error status and leaves the window open.
  DoubleClickList(*form);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Dodaj firmę, aby rozpocząć pracę."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->StatusLabel()->toolTip(), form->StatusText());
  EXPECT_TRUE(form->isVisible());
  // A failed EditSelected replaces the status with the request to choose a firm.
  EXPECT_FALSE(form->EditSelected());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Wybierz firmę z listy."));
  EXPECT_TRUE(form->StatusIsError());
}

TEST_F(CompanyForms, TheListShowsFirmsInPolishOrderWithTheirIdentity) {
  // The firms are inserted out of order; "Łódź" must sort between Lublin and Mazury, where plain
  // code-point order would put Ł after M.
  const TCompany mazury = AddBusiness(QStringLiteral("Mazury"), QStringLiteral("5260250274"));
  const TCompany lodz = AddRevenue(QStringLiteral("Łódź Serwis"), QStringLiteral("Lodz@Example.PL"));
  const TCompany lublin = AddBusiness(QStringLiteral("Lublin Handel"), QStringLiteral("123-456-32-18"),
                                      QStringLiteral("biuro@lublin.pl"));
  auto form = SelectWindow();
  EXPECT_EQ(ShownNames(*form), (QStringList{QStringLiteral("Lublin Handel"), QStringLiteral("Łódź Serwis"),
                                            QStringLiteral("Mazury")}));
  TAppGridView* view = form->CompanyView();
  // The id column is kept in the view and among the captions, but hidden.
  EXPECT_FALSE(view->ColumnAtPosition(TfrmCompanySelect::colId)->Visible());
  QStringList captions;
  for (int i = 0; i < view->ColumnCount(); ++i) captions << view->ColumnAtPosition(i)->Caption();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Id"), QStringLiteral("Firma"), QStringLiteral("NIP / e-mail"),
                                   QStringLiteral("Rodzaj")}));
  EXPECT_EQ(GridValue(view, 0, TfrmCompanySelect::colIdentity).toString(), QStringLiteral("NIP 123-456-32-18"));
  EXPECT_EQ(GridValue(view, 1, TfrmCompanySelect::colIdentity).toString(), QStringLiteral("lodz@example.pl"));
  EXPECT_EQ(GridValue(view, 1, TfrmCompanySelect::colKind).toString(),
            QStringLiteral("Ewidencja przychodów (bez rozliczeń z US)"));
  EXPECT_EQ(GridValue(view, 2, TfrmCompanySelect::colId).toInt(), mazury.Id);

  // Id 0 (nothing chosen yet) focuses the first row.
  EXPECT_EQ(FocusedId(*form), lublin.Id);
  EXPECT_TRUE(form->EditButton()->isEnabled());
  EXPECT_TRUE(form->SelectButton()->isEnabled());
  // Info lines are joined with CRLF, and a field the firm lacks, such as NIP for the revenue firm,
  // is left out.
  EXPECT_EQ(form->InfoText(), QStringLiteral("Działalność gospodarcza\r\nNIP: 123-456-32-18\r\nE-mail: biuro@lublin.pl"));

  // A change of the focused row shows that firm.
  view->FocusRecord(1);
  EXPECT_EQ(form->InfoText(), QStringLiteral("Ewidencja przychodów (bez rozliczeń z US)\r\nE-mail: lodz@example.pl"));
  // Clearing the current index counts as no selection.
  view->setCurrentIndex(QModelIndex());
  EXPECT_EQ(form->InfoText(), QStringLiteral("Wybierz firmę z listy."));
  EXPECT_FALSE(form->SelectButton()->isEnabled());
  TCompany none = lodz;
  // A failed SelectedCompany resets the passed record to a blank business firm rather than leaving
  // lodz in it.
  EXPECT_FALSE(form->SelectedCompany(none));
  EXPECT_EQ(none, NewCompany());
  EXPECT_FALSE(form->ConfirmSelection());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Wybierz firmę z listy."));
  EXPECT_TRUE(form->isVisible());

  // The current firm's id focuses that firm; an id that is not listed focuses the first row.
  auto current = SelectWindow(mazury.Id);
  EXPECT_EQ(FocusedId(*current), mazury.Id);
  // An id that is not listed falls back to the first row, as id 0 does.
  auto gone = SelectWindow(mazury.Id + 100);
  EXPECT_EQ(FocusedId(*gone), lublin.Id);
}

TEST_F(CompanyForms, AFilterThatHidesEveryFirmWarnsAndAFirmAddedHereStaysListed) {
  AddBusiness(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
  AddBusiness(QStringLiteral("Beta"), QStringLiteral("5260250274"));
  // A filter that refuses every firm empties the list, while HiddenCount still counts both stored
  // firms.
  auto form = SelectWindow(0, [](const TCompany&) { return false; });
  EXPECT_EQ(GridRowCount(form->CompanyView()), 0);
  EXPECT_EQ(form->HiddenCount(), 2);
  EXPECT_EQ(form->InfoText(), QStringLiteral("Nie masz dostępu do żadnej firmy z bazy danych - firmy przydziela "
                                             "administrator w oknie użytkownika (zakładka „Firmy”)."));
  EXPECT_TRUE(form->InfoIsWarning());
  EXPECT_EQ(form->InfoLabel()->palette().color(QPalette::WindowText), TAppTheme::WarningColor());

  int calls = 0;
  // The responder counts its calls and checks that the editor opens as a new business firm.
  TAppModal::SetResponder(EditorResponder(
      [](TfrmCompany& AEditor) {
        EXPECT_EQ(AEditor.TitleText()->text(), QStringLiteral("Nowa firma"));
        EXPECT_EQ(AEditor.SelectedKind(), ckBusiness);
        AEditor.ShortNameEdit()->setText(QStringLiteral("Gamma"));
        AEditor.NameEdit()->setText(QStringLiteral("Gamma S.A."));
        // The NIP is entered with a PL prefix and spaces; below it is stored as bare digits.
        AEditor.NipEdit()->setText(QStringLiteral("PL 773 242 36 20"));
      },
      &calls));
  ASSERT_TRUE(form->NewCompanyButton()->isEnabled());
  form->NewCompanyButton()->click();
  EXPECT_EQ(calls, 1);
  // A firm added in this window stays listed even though the filter refuses it, and HiddenCount
  // stays at 2.
  EXPECT_EQ(ShownNames(*form), QStringList{QStringLiteral("Gamma")});
  EXPECT_EQ(form->HiddenCount(), 2);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Dodano firmę Gamma."));
  EXPECT_FALSE(form->StatusIsError());
  ASSERT_EQ(form->AddedIds().size(), 1);
  // The new firm's id is recorded in AddedIds and becomes the focused row.
  EXPECT_EQ(FocusedId(*form), form->AddedIds().first());
  EXPECT_EQ(Stored(form->AddedIds().first(), QStringLiteral("nip")).toString(), QStringLiteral("7732423620"));
  // Confirming now succeeds, closing the window with mrOk.
  EXPECT_TRUE(form->ConfirmSelection());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), mrOk);
}

TEST_F(CompanyForms, ACancelledEditorChangesNothing) {
  const TCompany alfa = AddBusiness(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
  auto form = SelectWindow(alfa.Id);
  TAppModal::SetResponder([](QDialog& ADialog) {
    // static_cast assumes that the only modal opened here is the firm editor.
    auto& editor = static_cast<TfrmCompany&>(ADialog);
    editor.ShortNameEdit()->setText(QStringLiteral("Zmieniona"));
    editor.CancelButton()->click();
    return editor.result();
  });
  // After a cancelled editor, both AddCompany and EditSelected return false and set no status.
  EXPECT_FALSE(form->AddCompany());
  EXPECT_FALSE(form->EditSelected());
  EXPECT_TRUE(form->AddedIds().isEmpty());
  EXPECT_TRUE(form->StatusText().isEmpty());
  EXPECT_EQ(ShownNames(*form), QStringList{QStringLiteral("Alfa")});
  // The short name typed before cancelling never reached the database.
  EXPECT_EQ(Stored(alfa.Id, QStringLiteral("nazwa_skrocona")).toString(), QStringLiteral("Alfa"));
}

TEST_F(CompanyForms, AnEditedFirmIsResortedAndStaysFocused) {
  const TCompany alfa = AddBusiness(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
  AddBusiness(QStringLiteral("Beta"), QStringLiteral("5260250274"));
  AddBusiness(QStringLiteral("Gamma"), QStringLiteral("7732423620"));
  auto form = SelectWindow(alfa.Id);
  TAppModal::SetResponder(EditorResponder([&alfa](TfrmCompany& AEditor) {
    EXPECT_EQ(AEditor.Company().Id, alfa.Id);
    EXPECT_EQ(AEditor.TitleText()->text(), QStringLiteral("Firma Alfa"));
    // Renaming Alfa to Zeta moves it to the end of the sorted list; focus follows the firm's id,
    // not its old row.
    AEditor.ShortNameEdit()->setText(QStringLiteral("Zeta"));
  }));
  form->EditButton()->click();
  EXPECT_EQ(ShownNames(*form), (QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Zeta")}));
  EXPECT_EQ(FocusedId(*form), alfa.Id);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Zapisano firmę Zeta."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_TRUE(form->AddedIds().isEmpty());
}

TEST_F(CompanyForms, ExecuteGivesTheChosenFirmOrLeavesTheRecord) {
  const TCompany alfa = AddBusiness(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
  const TCompany beta = AddRevenue(QStringLiteral("Beta"), QStringLiteral("beta@example.pl"));
  TCompany current = alfa;

  // Cancelling makes Execute return false and leaves current untouched.
  TAppModal::SetResponder([](QDialog& ADialog) {
    auto& form = static_cast<TfrmCompanySelect&>(ADialog);
    form.CancelButton()->click();
    return form.result();
  });
  EXPECT_FALSE(TfrmCompanySelect::Execute(*Repo, current, {}, {}));
  EXPECT_EQ(current, alfa);

  // Escape rejects as "Anuluj" does.
  TAppModal::SetResponder([](QDialog& ADialog) {
    QTest::keyClick(&ADialog, Qt::Key_Escape);
    return ADialog.result();
  });
  EXPECT_FALSE(TfrmCompanySelect::Execute(*Repo, current, {}, {}));
  EXPECT_EQ(current, alfa);

  int focusedAtStart = 0;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto& form = static_cast<TfrmCompanySelect&>(ADialog);
    // At start the focus is on the firm passed in as current.
    focusedAtStart = FocusedId(form);
    // Choosing beta and double-clicking accepts the window, and Execute writes beta into current.
    form.SelectById(beta.Id);
    DoubleClickList(form);
    return form.result();
  });
  EXPECT_TRUE(TfrmCompanySelect::Execute(*Repo, current, {}, {}));
  EXPECT_EQ(focusedAtStart, alfa.Id);
  EXPECT_EQ(current, beta);

  // The filter decides what is listed; Enter presses "Wybierz".
  TAppModal::SetResponder([](QDialog& ADialog) {
    QTest::keyClick(&ADialog, Qt::Key_Return);
    return ADialog.result();
  });
  // With a blank current record and a filter hiding alfa, beta is the first and focused row, which
  // Enter then chooses.
  current = NewCompany();
  EXPECT_TRUE(TfrmCompanySelect::Execute(*Repo, current, {},
                                         [&alfa](const TCompany& ACompany) { return ACompany.Id != alfa.Id; }));
  EXPECT_EQ(current, beta);
}

// The editor's registry button stays hidden until the choice window has a lookup, which it passes
// to the editor it opens.
TEST_F(CompanyForms, TheRegistryLookupReachesTheEditor) {
  AddBusiness(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
  auto form = SelectWindow();
  bool shown = false;
  TAppModal::SetResponder([&shown](QDialog& ADialog) {
    shown = static_cast<TfrmCompany&>(ADialog).RegistryButton()->isVisible();
    // Returns a cancel without touching the editor; only the button's visibility is read.
    return int(mrCancel);
  });
  form->EditSelected();
  EXPECT_FALSE(shown);
  form->SetRegistryLookup([](TCompany&, QString&) { return false; });
  form->EditSelected();
  EXPECT_TRUE(shown);
}

TEST_F(CompanyForms, TheThemeChangeKeepsTheColoursOfStatusAndInfo) {
  AddBusiness(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
  // The refuse-all filter gives the warning info, and ConfirmSelection on the empty list gives the
  // error status.
  auto form = SelectWindow(0, [](const TCompany&) { return false; });
  form->ConfirmSelection();
  ASSERT_TRUE(form->StatusIsError());
  // After the theme changes, both labels are recoloured with the new theme's error and warning
  // colours.
  TAppTheme::SetMode(tmDark, false);
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->StatusLabel()->palette().color(QPalette::WindowText), TAppTheme::ErrorColor());
  EXPECT_EQ(form->InfoLabel()->palette().color(QPalette::WindowText), TAppTheme::WarningColor());
  // A status that is not an error takes the plain text colour after the next theme change.
  form->SetStatus(QStringLiteral("Dodano firmę Alfa."), false);
  TAppTheme::SetMode(tmLight, false);
  EXPECT_EQ(form->StatusLabel()->palette().color(QPalette::WindowText), TAppTheme::TextColor());
}

// ---------------------------------------------------------------------------------------------------------
// Firm editor

TEST_F(CompanyForms, AStoredFirmOpensWithItsDataAndAFixedKind) {
  TCompany alfa;
  InitCompany(alfa, ckBusiness);
  alfa.ShortName = QStringLiteral("Alfa");
  alfa.Name = QStringLiteral("Alfa Sp. z o.o.");
  alfa.Nip = QStringLiteral("1234563218");
  alfa.Regon = QStringLiteral("123456785");
  alfa.Bdo = QStringLiteral("000012345");
  alfa.ZusShortName = QStringLiteral("ALFA");
  // A leap-day birth date checks that the date editor keeps the exact stored value.
  alfa.BirthDate = QDate(1980, 2, 29);
  alfa.Commune = QStringLiteral("Gdańsk");
  Repo->Save(alfa);
  auto form = Editor(alfa);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Firma"));
  EXPECT_EQ(form->TitleText()->text(), QStringLiteral("Firma Alfa"));
  // The stored bare digits are shown grouped 3-3-2-2 with dashes.
  EXPECT_EQ(form->NipEdit()->text(), QStringLiteral("123-456-32-18"));
  // A stored firm's kind cannot be changed; the combo offers two kinds.
  EXPECT_FALSE(form->KindCombo()->isEnabled());
  EXPECT_EQ(form->KindCombo()->currentText(), QStringLiteral("Działalność gospodarcza"));
  EXPECT_EQ(form->KindCombo()->count(), 2);
  EXPECT_EQ(form->BdoEdit()->text(), QStringLiteral("000012345"));
  EXPECT_EQ(form->ZusShortNameEdit()->text(), QStringLiteral("ALFA"));
  EXPECT_EQ(form->BirthDateEdit()->Date(), QDate(1980, 2, 29));
  EXPECT_FALSE(form->StartDateEdit()->Date().isValid());
  EXPECT_EQ(form->CommuneEdit()->text(), QStringLiteral("Gdańsk"));
  // Loading the firm and reading it back without edits gives an equal record.
  EXPECT_EQ(form->EditedCompany(), alfa);
  EXPECT_FALSE(form->RegistryButton()->isVisible());
  EXPECT_TRUE(form->StatusText().isEmpty());

  // The limits of the editors.
  const std::vector<std::pair<QLineEdit*, int>> limits = {
      {form->ShortNameEdit(), 100}, {form->NameEdit(), 512}, {form->RegonEdit(), 17}, {form->ZusShortNameEdit(), 31},
      {form->BdoEdit(), 11}, {form->EmailEdit(), 255}, {form->FirstNameEdit(), 100}, {form->LastNameEdit(), 100},
      {form->AddressLine1Edit(), 512}, {form->AddressLine2Edit(), 512}, {form->VoivodeshipEdit(), 36},
      {form->CountyEdit(), 36}, {form->CommuneEdit(), 36}, {form->CorrAddressLine1Edit(), 512},
      {form->CorrAddressLine2Edit(), 512}};
  // The editor's object name in the failure message tells which limit failed.
  for (const auto& [edit, limit] : limits) EXPECT_EQ(edit->maxLength(), limit) << edit->objectName().toStdString();

  // Saving it unchanged keeps the creation time and gives back the stored row.
  ASSERT_TRUE(form->Save());
  // Saving a stored firm keeps CreatedAt from the original record.
  EXPECT_EQ(form->Company().CreatedAt, alfa.CreatedAt);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Zapisano firmę."));
}

TEST_F(CompanyForms, TheKindDecidesCaptionsAndFieldsAndARevenueFirmIsSavedWithoutBdoAndZusName) {
  auto form = Editor(NewCompany());
  EXPECT_EQ(form->TitleText()->text(), QStringLiteral("Nowa firma"));
  EXPECT_TRUE(form->KindCombo()->isEnabled());
  // Captions are read from the layout item that wraps each control, not from the control itself.
  const auto caption = [](QWidget* AControl) { return TAppLayoutItem::Of(AControl)->Caption(); };
  EXPECT_EQ(caption(form->NipEdit()), QStringLiteral("NIP:"));
  EXPECT_EQ(caption(form->EmailEdit()), QStringLiteral("E-mail:"));
  EXPECT_TRUE(form->BdoEdit()->isVisible());
  EXPECT_TRUE(form->ZusShortNameEdit()->isVisible());

  form->ShortNameEdit()->setText(QStringLiteral(" Kowalski "));
  form->NameEdit()->setText(QStringLiteral("Jan Kowalski"));
  form->BdoEdit()->setText(QStringLiteral("000012345"));
  form->ZusShortNameEdit()->setText(QStringLiteral("KOWALSKI"));
  form->EmailEdit()->setText(QStringLiteral("Jan@Kowalski.PL "));
  // Setting the combo index to ckRevenueRecords relies on the combo's rows following the enum
  // values.
  form->KindCombo()->setCurrentIndex(ckRevenueRecords);
  EXPECT_EQ(caption(form->NipEdit()), QStringLiteral("NIP (opcjonalnie):"));
  EXPECT_EQ(caption(form->EmailEdit()), QStringLiteral("E-mail (identyfikator firmy):"));
  EXPECT_FALSE(form->BdoEdit()->isVisible());
  EXPECT_FALSE(form->ZusShortNameEdit()->isVisible());
  // The ZUS name is hidden at the layout item level, not only the control.
  EXPECT_FALSE(form->ZusShortNameItem()->LayoutVisible());

  ASSERT_TRUE(form->Save());
  const TCompany saved = form->Company();
  EXPECT_GT(saved.Id, 0);
  EXPECT_EQ(saved.Kind, ckRevenueRecords);
  // The short name is trimmed, and the e-mail is trimmed and lower-cased.
  EXPECT_EQ(saved.ShortName, QStringLiteral("Kowalski"));
  EXPECT_EQ(saved.Email, QStringLiteral("jan@kowalski.pl"));
  // The BDO and ZUS name typed before switching to revenue records are stored as NULL, and the
  // kind is stored as 2.
  EXPECT_TRUE(Stored(saved.Id, QStringLiteral("bdo")).isNull());
  EXPECT_TRUE(Stored(saved.Id, QStringLiteral("nazwa_skrocona_zus")).isNull());
  EXPECT_EQ(Stored(saved.Id, QStringLiteral("rodzaj")).toInt(), 2);
}

TEST_F(CompanyForms, AFailedCheckShowsItsMessageAndFocusesItsField) {
  // A case holds a trace label, one change made after the valid fill, the expected status (empty
  // means only the "Podaj NIP" prefix is checked), and the control that must get focus.
  struct TCase {
    const char* Name;
    std::function<void(TfrmCompany&)> Enter;
    QString Message;
    std::function<QWidget*(TfrmCompany&)> Focused;
  };
  // A valid business firm, so that each case breaks exactly one check.
  const auto fill = [](TfrmCompany& AForm) {
    AForm.ShortNameEdit()->setText(QStringLiteral("Alfa"));
    AForm.NameEdit()->setText(QStringLiteral("Alfa Sp. z o.o."));
    AForm.NipEdit()->setText(QStringLiteral("123-456-32-18"));
  };
  const std::vector<TCase> cases = {
      {"no short name", [](TfrmCompany& F) { F.ShortNameEdit()->setText(QStringLiteral("  ")); },
       QStringLiteral("Podaj skróconą nazwę firmy - pokazywana na liście firm."),
       [](TfrmCompany& F) -> QWidget* { return F.ShortNameEdit(); }},
      {"no NIP", [](TfrmCompany& F) { F.NipEdit()->clear(); }, QString(),
       [](TfrmCompany& F) -> QWidget* { return F.NipEdit(); }},
      {"wrong NIP", [](TfrmCompany& F) { F.NipEdit()->setText(QStringLiteral("123456321")); },
       QStringLiteral("NIP 123456321 jest niepoprawny - sprawdź cyfry."),
       [](TfrmCompany& F) -> QWidget* { return F.NipEdit(); }},
      {"wrong REGON", [](TfrmCompany& F) { F.RegonEdit()->setText(QStringLiteral("12345678A")); },
       QStringLiteral("REGON 12345678A jest niepoprawny - ma 9 albo 14 cyfr z sumą kontrolną, sprawdź cyfry."),
       [](TfrmCompany& F) -> QWidget* { return F.RegonEdit(); }},
      {"wrong BDO", [](TfrmCompany& F) { F.BdoEdit()->setText(QStringLiteral("1234")); },
       QStringLiteral("Numer rejestrowy BDO 1234 jest niepoprawny - ma 9 cyfr (np. 000012345)."),
       [](TfrmCompany& F) -> QWidget* { return F.BdoEdit(); }},
      {"future birth date", [](TfrmCompany& F) { F.BirthDateEdit()->SetDate(QDate::currentDate().addDays(1)); },
       QStringLiteral("Data urodzenia jest niepoprawna."),
       [](TfrmCompany& F) -> QWidget* { return F.BirthDateEdit()->Edit(); }},
      {"second correspondence line alone",
       [](TfrmCompany& F) { F.CorrAddressLine2Edit()->setText(QStringLiteral("00-001 Warszawa")); },
       QStringLiteral("Uzupełnij pierwszą linię adresu do korespondencji (ulica i numer) albo usuń drugą."),
       [](TfrmCompany& F) -> QWidget* { return F.CorrAddressLine1Edit(); }},
      {"start date before 1900", [](TfrmCompany& F) { F.StartDateEdit()->SetDate(QDate(1899, 12, 31)); },
       QStringLiteral("Data rozpoczęcia działalności jest niepoprawna (od 1900 roku do roku naprzód)."),
       [](TfrmCompany& F) -> QWidget* { return F.StartDateEdit()->Edit(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto form = Editor(NewCompany());
    fill(*form);
    c.Enter(*form);
    // Focus is moved away first so that the check can show Save moving it to the failing field.
    form->CancelButton()->setFocus();
    EXPECT_FALSE(form->Save());
    if (c.Message.isEmpty())
      EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Podaj NIP"))) << form->StatusText().toStdString();
    else
      EXPECT_EQ(form->StatusText(), c.Message);
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_EQ(form->focusWidget(), c.Focused(*form));
    EXPECT_TRUE(form->isVisible());
    // No failing case leaves a firm in the repository.
    EXPECT_EQ(Repo->CompanyCount(), 0);
  }
}

TEST_F(CompanyForms, ARefusalOfTheRepositoryKeepsTheWindowOpenAndCancelLeavesTheRecord) {
  AddBusiness(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
  TCompany record = NewCompany();
  TCompany given = record;
  QString status;
  TAppModal::SetResponder([&status](QDialog& ADialog) {
    auto& form = static_cast<TfrmCompany&>(ADialog);
    form.ShortNameEdit()->setText(QStringLiteral("Druga"));
    form.NameEdit()->setText(QStringLiteral("Druga firma"));
    // The spaced NIP has the same digits as Alfa's, so the repository refuses it as a duplicate,
    // and the message names the existing firm.
    form.NipEdit()->setText(QStringLiteral("123 456 32 18"));
    form.SaveButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.StatusIsError());
    EXPECT_EQ(form.ShortNameEdit()->text(), QStringLiteral("Druga"));
    status = form.StatusText();
    // Escape closes the editor as rejected, after the refusal left it open.
    QTest::keyClick(&form, Qt::Key_Escape);
    return form.result();
  });
  EXPECT_FALSE(TfrmCompany::Execute(record, Repo.get(), {}));
  EXPECT_EQ(status, QStringLiteral("Firma z NIP 123-456-32-18 już istnieje (Alfa)."));
  // A failed Execute leaves the caller's record equal to what was given.
  EXPECT_EQ(record, given);
  EXPECT_EQ(Repo->CompanyCount(), 1);

  // The stored record comes back through Execute.
  TAppModal::SetResponder([](QDialog& ADialog) {
    auto& form = static_cast<TfrmCompany&>(ADialog);
    form.ShortNameEdit()->setText(QStringLiteral("Beta"));
    form.NameEdit()->setText(QStringLiteral("Beta S.A."));
    form.NipEdit()->setText(QStringLiteral("5260250274"));
    // Return in a line edit presses "Zapisz".
    QTest::keyClick(form.NameEdit(), Qt::Key_Return);
    return form.result();
  });
  // On success, Execute copies the stored record back, with its id, bare-digit NIP and creation
  // time.
  ASSERT_TRUE(TfrmCompany::Execute(record, Repo.get(), {}));
  EXPECT_GT(record.Id, 0);
  EXPECT_EQ(record.Nip, QStringLiteral("5260250274"));
  EXPECT_TRUE(record.CreatedAt.isValid());
}

TEST_F(CompanyForms, AClearedDateIsStoredAsNoDate) {
  TCompany alfa;
  InitCompany(alfa, ckBusiness);
  alfa.ShortName = QStringLiteral("Alfa");
  alfa.Name = QStringLiteral("Alfa");
  alfa.Nip = QStringLiteral("1234563218");
  alfa.StartDate = QDate(2010, 1, 4);
  alfa.BirthDate = QDate(1980, 5, 1);
  Repo->Save(alfa);
  ASSERT_FALSE(Stored(alfa.Id, QStringLiteral("data_rozpoczecia")).isNull());
  auto form = Editor(alfa);
  // A cleared text, once committed, is accepted as no date.
  form->StartDateEdit()->Edit()->clear();
  EXPECT_TRUE(form->StartDateEdit()->Commit());
  // Setting an invalid date also clears the editor.
  form->BirthDateEdit()->SetDate(QDate());
  ASSERT_TRUE(form->Save());
  EXPECT_FALSE(form->Company().StartDate.isValid());
  EXPECT_TRUE(Stored(alfa.Id, QStringLiteral("data_rozpoczecia")).isNull());
  EXPECT_TRUE(Stored(alfa.Id, QStringLiteral("data_urodzenia")).isNull());
}

TEST_F(CompanyForms, WithoutARepositorySaveOnlyAcceptsTheData) {
  auto form = Editor(NewCompany(), false);
  form->ShortNameEdit()->setText(QStringLiteral("Alfa "));
  form->NameEdit()->setText(QStringLiteral("Alfa"));
  // The PL prefix is dropped; the phone keeps the plus and the dashes but loses the space, so "+48
  // 600-100-200" becomes "+48600-100-200".
  form->NipEdit()->setText(QStringLiteral("PL1234563218"));
  form->PhoneEdit()->setText(QStringLiteral("+48 600-100-200"));
  ASSERT_TRUE(form->Save());
  // Without a repository the id stays 0 and nothing is stored.
  EXPECT_EQ(form->Company().Id, 0);
  EXPECT_EQ(form->Company().ShortName, QStringLiteral("Alfa"));
  EXPECT_EQ(form->Company().Nip, QStringLiteral("1234563218"));
  EXPECT_EQ(form->Company().Phone, QStringLiteral("+48600-100-200"));
  EXPECT_EQ(Repo->CompanyCount(), 0);
}

TEST_F(CompanyForms, TheRegistryLookupIsOfferedOnlyWhenGivenAndAsksForANip) {
  auto form = Editor(NewCompany());
  EXPECT_FALSE(form->RegistryButton()->isVisible());
  // Without a lookup, a fetch fails with an error status instead of doing nothing.
  EXPECT_FALSE(form->FetchFromRegistry());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Pobieranie danych z rejestrów nie jest dostępne w tym programie."));
  EXPECT_TRUE(form->StatusIsError());

  int calls = 0;
  TCompany passed;
  QString answer;
  bool succeed = true;
  bool raise = false;
  // The lookup records what it was given and checks that the wait cursor is on during the call. It
  // then throws when raise is set; otherwise it fills three fields and answers with answer and
  // succeed.
  form->SetRegistryLookup([&](TCompany& ACompany, QString& AMessage) {
    ++calls;
    passed = ACompany;
    EXPECT_TRUE(AMessage.isEmpty());
    // A missing override cursor counts as the arrow, which fails the check.
    EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    if (raise) throw ECompanyError(QStringLiteral("Rejestr nie odpowiada."));
    ACompany.Name = QStringLiteral("Alfa Spółka z o.o.");
    ACompany.Regon = QStringLiteral("123456785");
    ACompany.StartDate = QDate(2015, 3, 2);
    AMessage = answer;
    return succeed;
  });
  EXPECT_TRUE(form->RegistryButton()->isVisible());

  // A NIP of only "PL" and spaces counts as empty: the lookup is not called, and focus goes to the
  // NIP field.
  form->NipEdit()->setText(QStringLiteral(" PL "));
  form->RegistryButton()->click();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Wpisz NIP firmy - dane z rejestrów są pobierane po NIP."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->focusWidget(), form->NipEdit());

  form->NipEdit()->setText(QStringLiteral("123-456-32-18"));
  form->ShortNameEdit()->setText(QStringLiteral("Alfa"));
  answer = QStringLiteral("Pobrano dane z rejestrów.");
  EXPECT_TRUE(form->FetchFromRegistry());
  // The lookup receives the bare-digit NIP together with the other current editor values.
  EXPECT_EQ(passed.Nip, QStringLiteral("1234563218"));
  EXPECT_EQ(passed.ShortName, QStringLiteral("Alfa"));
  EXPECT_EQ(form->NameEdit()->text(), QStringLiteral("Alfa Spółka z o.o."));
  EXPECT_EQ(form->RegonEdit()->text(), QStringLiteral("123456785"));
  EXPECT_EQ(form->StartDateEdit()->Date(), QDate(2015, 3, 2));
  EXPECT_EQ(form->StatusText(), answer);
  EXPECT_FALSE(form->StatusIsError());
  // The wait cursor is removed once the lookup returns.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // Fetching fills the editors but saves nothing.
  EXPECT_EQ(Repo->CompanyCount(), 0);

  // A failure, answered or raised, leaves the editors as they were.
  form->NameEdit()->setText(QStringLiteral("Wpisana"));
  succeed = false;
  answer = QStringLiteral("Nie znaleziono firmy o tym NIP.");
  EXPECT_FALSE(form->FetchFromRegistry());
  EXPECT_EQ(form->NameEdit()->text(), QStringLiteral("Wpisana"));
  EXPECT_EQ(form->StatusText(), answer);
  EXPECT_TRUE(form->StatusIsError());
  // A thrown ECompanyError shows its own message as the status.
  raise = true;
  EXPECT_FALSE(form->FetchFromRegistry());
  EXPECT_EQ(form->NameEdit()->text(), QStringLiteral("Wpisana"));
  EXPECT_EQ(form->StatusText(), QStringLiteral("Rejestr nie odpowiada."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// With VARENTA_FIRMS_PNG set to a folder, both windows are drawn there in light and dark mode for a look.
TEST_F(CompanyForms, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_FIRMS_PNG");
  // Skipped unless the variable names a folder for the images.
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_FIRMS_PNG not set";
  const auto grab = [&folder](QWidget& AForm, const QString& AName) {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    AForm.grab().save(folder + QLatin1Char('/') + AName + QStringLiteral(".png"));
  };
  const auto eachMode = [](const std::function<void(const QString&)>& ADraw) {
    // Light mode is drawn first, then dark, so the theme is left dark after each pass.
    for (const bool dark : {false, true}) {
      TAppTheme::SetMode(dark ? tmDark : tmLight, false);
      ADraw(dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    }
  };
  eachMode([&](const QString& AMode) {
    auto empty = SelectWindow();
    grab(*empty, QStringLiteral("select-empty") + AMode);
    auto editor = Editor(NewCompany());
    editor->SetRegistryLookup([](TCompany&, QString&) { return false; });
    // Saving an empty new firm draws the editor in its failed-check state.
    editor->Save();
    grab(*editor, QStringLiteral("editor-new") + AMode);
  });
  // These firms are added only after the empty windows have been drawn.
  AddBusiness(QStringLiteral("Lublin Handel"), QStringLiteral("1234563218"), QStringLiteral("biuro@lublin.pl"));
  AddRevenue(QStringLiteral("Łódź Serwis"), QStringLiteral("serwis@lodz.pl"));
  AddBusiness(QStringLiteral("Mazury Żegluga Spółka Komandytowa"), QStringLiteral("5260250274"));
  eachMode([&](const QString& AMode) {
    auto hidden = SelectWindow(0, [](const TCompany&) { return false; });
    hidden->ConfirmSelection();
    grab(*hidden, QStringLiteral("select-hidden") + AMode);
    auto list = SelectWindow();
    list->SetStatus(QStringLiteral("Dodano firmę Łódź Serwis."), false);
    grab(*list, QStringLiteral("select") + AMode);
    auto revenue = Editor(Repo->GetCompanies().at(1));
    grab(*revenue, QStringLiteral("editor-revenue") + AMode);
    auto business = Editor(Repo->GetCompanies().at(0));
    grab(*business, QStringLiteral("editor-business") + AMode);
  });
}

}  // namespace
