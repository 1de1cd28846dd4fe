/*
 * Exercises TfrmStockDocument, the editing window of one stock document, against a test database.
 * The fixture stores T1 with a GTIN and a 12-piece carton unit, a service USL, and a receipt of
 * 100 T1 with FIFO rebuilt. Window answers every confirm and confirm-save question from Answer,
 * records the questions and collects prints. Any other modal dialog is recorded by the responder
 * and fails the test in TearDown. The tests cover saving a new document before its lines,
 * Execute's result, header checks, scanning, line deletion, missing rights, source locks, the
 * external party, version conflicts and transfers.
 */
#include "stock_ui/uStockDocumentForm.h"

#include "ui/uAppComboBox.h"
#include "ui/uAppModal.h"
#include "ui/uAppTheme.h"
#include "ui/uPrintReport.h"
#include "uStockDocumentTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Full stock rights, the default access of Window.
const TProductAccess& FullAccess = FullStockAccess;
// Access with just the given stock permissions, for tests of missing rights.
TProductAccess Access(TUserPermissions AStock) { return StockAccess(AStock); }

// GTIN stored on T1 itself; scanning it adds pieces.
const QString BaseGtin = QStringLiteral("5901234123457");
// GTIN of T1's carton unit; scanning it adds cartons.
const QString PackGtin = QStringLiteral("4006381333931");

} // namespace

class StockDocumentForm : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FRepository->Companies().FindById(FAlfa, Alfa);
    // Dialogs no test expects are answered No, and their titles are kept for the check in
    // TearDown.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      Unexpected << ADialog.windowTitle();
      return int(mrNo);
    });
    // 2.5 is T1's catalogue purchase price; receipt lines take it, and issues value T1 at it.
    FT1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2.5"));
    FService = FRows->AddProduct(FAlfa, QStringLiteral("USL"), 2);
    // The GTIN is written by SQL because the row helper stores products without one.
    FConnection->ExecSQL(QStringLiteral("UPDATE towar SET gtin = '%1' WHERE id = %2").arg(BaseGtin).arg(FT1));
    TProductUnit Pack;
    Pack.ProductId = FT1;
    Pack.Name = QStringLiteral("karton");
    // A carton is 12 pieces, so a carton line of T1 is valued 12 · 2.5 = 30,00.
    Pack.Factor = C("12");
    Pack.Gtin = PackGtin;
    FRepository->SaveUnit(Pack);
    // 100 of T1 in stock.
    FPw = FRows->AddDocument(FAlfa, 1, D("2025-03-10"));
    FRows->AddLine(FPw, FT1, C("100"), C("2.5"));
    // FIFO is rebuilt so that issues can draw on the 100 pieces received.
    FRepository->RebuildFifo({FT1});
  }

  void TearDown() override {
    TAppModal::SetResponder({});
    // Tests that install their own responder leave Unexpected empty; with the default responder,
    // any dialog fails here.
    EXPECT_TRUE(Unexpected.isEmpty()) << Text(Unexpected);
  }

  TStockDocument Read(int32_t AId) {
    TStockDocument Document;
    // A missing document fails the test, and a default-constructed document is returned.
    EXPECT_TRUE(FRepository->FindDocument(AId, Document));
    return Document;
  }

  // MM 1/2025 of 3 of T1 from the main warehouse to the stored warehouse M1.
  int32_t AddTransferDocument() {
    const int32_t M1 = FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
    const int32_t Mm = FRows->AddDocument(FAlfa, 7, D("2025-03-20"));
    // The target warehouse is set by SQL; AddTransfer then moves 3 of T1 from warehouse 0 to M1.
    FConnection->ExecSQL(
        QStringLiteral("UPDATE magazyn_dokument SET id_magazyn_docelowy = %1 WHERE id = %2").arg(M1).arg(Mm));
    FRows->AddTransfer(Mm, FT1, C("3"), 0, M1);
    FRepository->RebuildFifo({FT1});
    return Mm;
  }

  TStockDocument SavedIssue() {
    // Saved by "Anna" so it has an id and a number, RW 1/2025, before the window opens.
    TStockDocument Issue = InitStockDocument(FAlfa, sdkIssue, D("2025-03-12"));
    FRepository->SaveDocument(Issue, QStringLiteral("Anna"));
    return Issue;
  }

  std::unique_ptr<TfrmStockDocument> Window(const TStockDocument& ADocument, const TProductAccess& AAccess = FullAccess,
                                            const QList<TStockParty>& AParties = {}) {
    auto Form = std::make_unique<TfrmStockDocument>(nullptr, FRepository.get(), Alfa, ADocument, AAccess, AParties);
    // The comma expression records the question, then answers it with Answer.
    Form->SetConfirm([this](const QString& AQuestion) { return Questions << AQuestion, Answer; });
    Form->SetConfirmSave([this](const QString& AQuestion) { return Questions << AQuestion, Answer; });
    Form->SetPrintProc([this](const TPrintDocument& APrint) { Printed.append(APrint); });
    Form->show();
    return Form;
  }

  // Each shown row: the cells from "Lp." to "Ważna do" as shown, joined by "|".
  static QStringList Rows(const TfrmStockDocument& AForm) {
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AForm.View()); ++Row) {
      QStringList Cells;
      for (int Column = TfrmStockDocument::colPosition; Column <= TfrmStockDocument::colExpiry; ++Column)
        Cells << AForm.View()->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }

  static void Scan(TfrmStockDocument& AForm, const QString& ACode) {
    // Typing followed by Return, as a barcode reader delivers a code.
    QTest::keyClicks(AForm.ScanEdit(), ACode);
    QTest::keyClick(AForm.ScanEdit(), Qt::Key_Return);
  }

  TCompany Alfa;
  int32_t FT1 = 0, FService = 0, FPw = 0;
  // Titles of dialogs shown through the default responder.
  QStringList Unexpected;
  QStringList Questions;
  // Answer to every confirmation; tests switch it to exercise a refusal.
  bool Answer = true;
  QList<TPrintDocument> Printed;
};

TEST_F(StockDocumentForm, NewReceiptAsksToBeSavedBeforeLines) {
  auto Form = Window(InitStockDocument(FAlfa, sdkReceipt, D("2025-04-01")));
  EXPECT_EQ(U8(Form->TitleText()->text()), "Nowy dokument PW");
  EXPECT_EQ(U8(Form->SubtitleText()->text()), "Przyjęcie wewnętrzne - Alfa (NIP 123-456-32-18)");
  EXPECT_EQ(U8(Form->SummaryLabel()->text()),
            "Pozycje dodaje się do zapisanego dokumentu - przy „Dodaj” program zaproponuje zapis.");
  EXPECT_EQ(U8(Form->InfoLabel()->text()), "Cena pozycji to cena zakupu netto - najnowsze przyjęcie ustawia cenę zakupu "
                                           "w kartotece (wycena stanu i remanentu).");
  EXPECT_FALSE(Form->SourceNumberEdit()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->PartyNameEdit()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->WarehouseCombo()->isVisibleTo(Form.get()));
  EXPECT_EQ(U8(Form->SaveButton()->text()), "Zapisz");
  EXPECT_TRUE(Form->SaveButton()->isDefault());
  // The line editor and the batch window are there by default; an emptied slot hides its commands.
  EXPECT_TRUE(Form->AddLineButton()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->BatchButton()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->DeleteLineButton()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->ScanEdit()->isVisibleTo(Form.get()));
  // Emptying the editor slots hides their buttons; setting a slot again shows them.
  Form->SetLineEditor({});
  Form->SetBatchEditor({});
  EXPECT_FALSE(Form->AddLineButton()->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->BatchButton()->isVisibleTo(Form.get()));

  int Edited = 0;
  Form->SetLineEditor([&](const TStockDocument&, TStockLine&) { return ++Edited, false; });
  EXPECT_TRUE(Form->AddLineButton()->isVisibleTo(Form.get()));
  // Declining the save question stops adding: the editor is not opened and the status explains
  // why.
  Answer = false;
  Form->AddLineButton()->click();
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(U8(Questions[0]), "Dokument nie jest jeszcze zapisany, a pozycje można dodać tylko do zapisanego dokumentu. "
                              "Zapisać go teraz?");
  EXPECT_EQ(U8(Form->StatusText()), "Najpierw zapisz dokument - pozycje można dodać tylko do zapisanego dokumentu.");
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_EQ(Edited, 0);
  // An unsaved document can't be printed.
  EXPECT_FALSE(Form->PrintDocument());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisz dokument przed wydrukiem.");

  Answer = true;
  // Accepting saves first, as PW 2/2025 after the fixture's PW 1/2025, then opens the editor. The
  // editor returns false, so AddLine is false while the save stays.
  EXPECT_FALSE(Form->AddLine());
  EXPECT_EQ(Edited, 1);
  EXPECT_TRUE(Form->WasSaved());
  EXPECT_EQ(U8(Form->TitleText()->text()), "PW 2/2025");
  EXPECT_EQ(U8(Form->SummaryLabel()->text()), "Pozycji: 0. Wartość przychodu: 0,00 zł, rozchodu: 0,00 zł.");
}

TEST_F(StockDocumentForm, ExecuteAnswersWhatWasStored) {
  // "Zapisz" stores the header and closes the window with OK.
  TAppModal::SetResponder([](QDialog& ADialog) {
    auto& Form = dynamic_cast<TfrmStockDocument&>(ADialog);
    Form.DescriptionEdit()->setText(QStringLiteral("Nowe przyjęcie"));
    Form.SaveButton()->click();
    return Form.result();
  });
  TStockDocument Document = InitStockDocument(FAlfa, sdkReceipt, D("2025-04-01"));
  ASSERT_TRUE(TfrmStockDocument::Execute(FRepository.get(), Alfa, Document, FullAccess, {}));
  EXPECT_EQ(U8(StockDocumentNumber(Document)), "PW 2/2025");
  EXPECT_EQ(U8(Read(Document.Id).Description), "Nowe przyjęcie");

  // A line stored, then "Anuluj": still true, with the document as stored.
  TAppModal::SetResponder([this](QDialog& ADialog) {
    auto& Form = dynamic_cast<TfrmStockDocument&>(ADialog);
    // ScanCode stores a line at once, so the description typed afterwards is discarded by "Anuluj"
    // while Execute still reports true.
    Form.ScanCode(QStringLiteral("T1"));
    Form.DescriptionEdit()->setText(QStringLiteral("Nie zapisany opis"));
    Form.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    return Form.result();
  });
  ASSERT_TRUE(TfrmStockDocument::Execute(FRepository.get(), Alfa, Document, FullAccess, {}));
  EXPECT_EQ(Document.Lines.size(), 1);
  EXPECT_EQ(U8(Read(Document.Id).Description), "Nowe przyjęcie");

  // Nothing stored: false, the record as it was.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  const int32_t Id = Document.Id;
  EXPECT_FALSE(TfrmStockDocument::Execute(FRepository.get(), Alfa, Document, FullAccess, {}));
  EXPECT_EQ(Document.Id, Id);
}

TEST_F(StockDocumentForm, SaveChecksTheHeaderAndFocusesTheField) {
  FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  auto Form = Window(InitStockDocument(FAlfa, sdkTransfer, D("2025-04-01")));
  EXPECT_TRUE(Form->WarehouseCombo()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->TargetCombo()->isVisibleTo(Form.get()));
  EXPECT_EQ(U8(Form->WarehouseCombo()->itemText(0)), "Magazyn główny");
  EXPECT_EQ(U8(Form->WarehouseCombo()->itemText(1)), "M1 - M1");
  EXPECT_EQ(U8(Form->InfoLabel()->text()), "Rozchód nie może przekroczyć stanu towaru.");
  // With no target warehouse the save is refused, the message is an error and focus goes to the
  // date edit.
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Wybierz magazyn docelowy przesunięcia - inny niż magazyn źródłowy.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->focusWidget(), Form->DateEdit()->Edit());

  // Index 1 is M1, different from the main source warehouse.
  Form->TargetCombo()->setCurrentIndex(1);
  Form->DateEdit()->SetDate(QDate());
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Podaj datę dokumentu.");
  Form->DateEdit()->SetDate(D("2025-04-02"));
  // A 500-character description with trailing spaces is still accepted.
  Form->DescriptionEdit()->setText(QString(500, u'x') + QStringLiteral("  "));
  EXPECT_TRUE(Form->Save()) << U8(Form->StatusText());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano dokument MM 1/2025.");
  const TStockDocument Stored = Read(Form->Document().Id);
  EXPECT_EQ(Stored.TargetWarehouseId, Form->WarehouseChoices()[1].Id);
  EXPECT_EQ(Stored.Date, D("2025-04-02"));
  // The author is taken from the access's user name.
  EXPECT_EQ(Stored.CreatedBy, FullAccess.UserName);
}

TEST_F(StockDocumentForm, ScanningAddsToTheLineOfTheCode) {
  auto Form = Window(SavedIssue());
  EXPECT_EQ(Form->View(), Form->InitialControl());
  // Spaces inside the scanned code are ignored, and three scans of the same GTIN add to one line,
  // giving 3 pieces.
  for (int i = 0; i < 3; ++i) Scan(*Form, QStringLiteral(" 590 1234 123457 "));
  EXPECT_TRUE(Form->ScanEdit()->text().isEmpty());
  // Enter in the scan field scans; it does not press "Zapisz".
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(U8(Form->StatusText()), "T1 T1: 3 szt.") << U8(Form->StatusText());
  // The carton GTIN makes a line of its own in the carton unit.
  Scan(*Form, PackGtin);
  EXPECT_EQ(U8(Form->StatusText()), "T1 T1: 1 karton.") << U8(Form->StatusText());
  // Without a stored warehouse the "Magazyn" column is hidden.
  EXPECT_FALSE(Form->View()->ColumnAtPosition(TfrmStockDocument::colWarehouse)->Visible());
  // An issue shows its quantity in the outgoing column and a negative value: 3 · 2.5 = -7,50 and 1
  // carton = -30,00.
  EXPECT_EQ(Text(Rows(*Form)), "1|T1|T1||3|szt.|2,50|-7,50||Magazyn główny||\n"
                               "2|T1|T1||1|karton|30,00|-30,00||Magazyn główny||");
  // Outgoing total is 7,50 + 30,00 = 37,50.
  EXPECT_EQ(U8(Form->SummaryLabel()->text()), "Pozycji: 2. Wartość przychodu: 0,00 zł, rozchodu: 37,50 zł.");
  // The code of a service finds no goods.
  Scan(*Form, QStringLiteral("USL"));
  EXPECT_EQ(U8(Form->StatusText()), "Nieznany kod: USL - nie ma towaru o tym GTIN ani kodzie.");
  EXPECT_TRUE(Form->StatusIsError());
  // More than the stock: the repository refuses, nothing is added.
  for (int i = 0; i < 8; ++i) Form->ScanCode(PackGtin);
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_TRUE(Form->StatusText().startsWith(QString::fromUtf8("Za mało towaru"))) << U8(Form->StatusText());
  EXPECT_EQ(Form->Document().Lines.size(), 2);
  EXPECT_TRUE(Form->WasSaved());
  // The pieces line stays as it was after the refusals.
  EXPECT_EQ(Text(Rows(*Form)).substr(0, 20), "1|T1|T1||3|szt.|2,50");
}

TEST_F(StockDocumentForm, ScanningIntoANewDocumentSavesItFirst) {
  auto Form = Window(InitStockDocument(FAlfa, sdkReceipt, D("2025-04-01")));
  Form->DescriptionEdit()->setText(QStringLiteral("Dostawa"));
  Answer = false;
  // Refusing the save question aborts the scan and the document stays unstored, id 0.
  EXPECT_FALSE(Form->ScanCode(QStringLiteral("T1")));
  EXPECT_EQ(Form->Document().Id, 0);
  Answer = true;
  EXPECT_TRUE(Form->ScanCode(QStringLiteral("T1")));
  // Both scans asked the question; only the second saved.
  EXPECT_EQ(Questions.size(), 2);
  const TStockDocument Stored = Read(Form->Document().Id);
  EXPECT_EQ(U8(Stored.Description), "Dostawa");
  ASSERT_EQ(Stored.Lines.size(), 1);
  // A receipt takes the catalogue's purchase price.
  EXPECT_EQ(Stored.Lines[0].Price, C("2.5"));
  EXPECT_EQ(Stored.Lines[0].Quantity, C("1"));
  // Once the document is stored with a line, the warehouse can no longer be chosen.
  EXPECT_FALSE(Form->WarehouseCombo()->isEnabled());
}

TEST_F(StockDocumentForm, DeletingALineAsksFirst) {
  TStockDocument Issue = SavedIssue();
  TStockLine Line = InitStockLine(FT1, C("5"), Currency(), slrItem);
  FRepository->SaveLine(Issue.Id, Line, QStringLiteral("Anna"));
  auto Form = Window(Read(Issue.Id));
  Answer = false;
  // The button asks first; declining keeps the line and marks nothing saved.
  Form->DeleteLineButton()->click();
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(U8(Questions[0]), "Usunąć pozycję T1 z dokumentu RW 1/2025?");
  EXPECT_EQ(Form->Document().Lines.size(), 1);
  EXPECT_FALSE(Form->WasSaved());
  Answer = true;
  EXPECT_TRUE(Form->DeleteLine());
  EXPECT_EQ(U8(Form->StatusText()), "Usunięto pozycję T1.");
  EXPECT_TRUE(Form->Document().Lines.isEmpty());
  EXPECT_TRUE(Read(Issue.Id).Lines.isEmpty());
  // With no lines left there is nothing to delete.
  EXPECT_FALSE(Form->DeleteLineButton()->isEnabled());
}

TEST_F(StockDocumentForm, ViewOnlyForAUserWithoutTheEditRight) {
  // View and add without edit: the window opens read-only.
  auto Form = Window(Read(FPw), Access({upView, upAdd}));
  EXPECT_EQ(U8(Form->StatusText()), "Tylko podgląd - brak uprawnienia do zmian dokumentów magazynowych.");
  EXPECT_FALSE(Form->StatusIsError());
  // In read-only mode the save button only closes.
  EXPECT_EQ(U8(Form->SaveButton()->text()), "Zamknij");
  EXPECT_FALSE(Form->DateEdit()->isEnabled());
  EXPECT_FALSE(Form->DescriptionEdit()->isEnabled());
  EXPECT_FALSE(Form->ScanEdit()->isEnabled());
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(U8(Form->StatusText()), "Tylko podgląd - zmiany dokumentu są zablokowane.");
  // Lines still open (read-only in the line editor) and the document prints.
  int Opened = 0;
  // Return on the grid opens the focused line. The editor answers true only for an unstored line,
  // so for this stored line it changes nothing.
  Form->SetLineEditor([&](const TStockDocument&, TStockLine& ALine) { return ++Opened, ALine.Id == 0; });
  QTest::keyClick(Form->View(), Qt::Key_Return);
  EXPECT_EQ(Opened, 1);
  // The add right alone doesn't enable adding to a read-only document.
  EXPECT_FALSE(Form->AddLineButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteLine());
  EXPECT_TRUE(Form->PrintDocument());
  EXPECT_EQ(Printed.size(), 1);
}

TEST_F(StockDocumentForm, IssueOfASalesInvoiceIsLocked) {
  // An issue made from a sales invoice; its source number is set by SQL.
  const int32_t Wz = FRows->AddDocument(FAlfa, 4, D("2025-03-15"), 1);
  FRows->AddLine(Wz, FT1, C("-2"), C("2.5"));
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET numer_zrodla = 'FV 3/2025' WHERE id = %1").arg(Wz));
  auto Form = Window(Read(Wz));
  EXPECT_EQ(U8(Form->InfoLabel()->text()), "Dokument powstał z faktury FV 3/2025 - zmienia się i jest usuwany razem z "
                                           "nią (pozycje z kartoteki; zestaw - jego składniki towarowe).");
  EXPECT_TRUE(Form->StatusText().isEmpty());
  EXPECT_EQ(U8(Form->SaveButton()->text()), "Zamknij");
  EXPECT_TRUE(Form->SourceNumberEdit()->isVisibleTo(Form.get()));
  EXPECT_EQ(U8(TAppLayoutItem::Of(Form->SourceNumberEdit())->Caption()), "Faktura:");
  for (QWidget* Control : std::initializer_list<QWidget*>{Form->DateEdit(), Form->SourceNumberEdit(),
                                                           Form->DescriptionEdit()})
    EXPECT_FALSE(Control->isEnabled());
  // Deleting and scanning are hidden, not just disabled, on the locked document.
  for (QWidget* Control : std::initializer_list<QWidget*>{Form->DeleteLineButton(), Form->ScanEdit()})
    EXPECT_FALSE(Control->isVisibleTo(Form.get()));
  int Opened = 0;
  Form->SetLineEditor([&](const TStockDocument&, TStockLine&) { return ++Opened, false; });
  // EditLine doesn't reach the line editor on this document.
  EXPECT_FALSE(Form->EditLine());
  EXPECT_EQ(Opened, 0);
  // The batch of an issue line may still be chosen.
  Form->SetBatchEditor([](const TStockDocument&, const TStockLine&) { return true; });
  EXPECT_TRUE(Form->BatchButton()->isVisibleTo(Form.get()));
  // The batch of a line can still be chosen on the locked issue, and the status reports it.
  EXPECT_TRUE(Form->EditBatch());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano partię pozycji T1.");
}

TEST_F(StockDocumentForm, KindsAndLocksDecideTheHeader) {
  // Documents are built in memory with a set id and number, so only kind and source decide the
  // header.
  const auto Make = [this](TStockDocumentKind AKind, TStockSource ASource, const char* ASourceNumber) {
    TStockDocument Document = InitStockDocument(FAlfa, AKind, D("2025-03-15"));
    Document.Id = 900;
    Document.Year = 2025;
    Document.Sequence = 4;
    Document.Source = ASource;
    Document.SourceNumber = QString::fromUtf8(ASourceNumber);
    return Document;
  };
  TStockDocument Invoiced = Make(sdkSale, ssNone, "");
  // A sale tied to an invoice is locked without a source number.
  Invoiced.InvoiceId = 3;
  Invoiced.InvoiceNumber = QStringLiteral("FV 3/2025");
  struct TCase {
    TStockDocument Document;
    // The next three flags are the expected enabled state of the date edit, the enabled state of
    // the source number edit, and whether the scan field is shown.
    const char* Caption; // of the source number; empty: hidden
    bool DateEnabled, SourceEnabled, LineCommands;
    QString Info;
  };
  const TStockDocument Purchase = Make(sdkPurchase, ssPurchaseInvoice, "FZ 8/2025");
  const TStockDocument Receipt = Make(sdkSale, ssFiscalReceipt, "P/15");
  const TStockDocument Count = Make(sdkReceipt, ssStockCount, "SP 2");
  const TStockDocument Inventory = Make(sdkIssue, ssInventory, "INW 1/2025");
  // Expected texts come from the same lock-text helpers the window uses, with extra text only
  // where a kind adds it.
  const TCase Cases[] = {
      {Purchase, "Faktura dostawcy:", false, false, false,
       PurchaseReceiptLockText(Purchase) + QString::fromUtf8(" Cena z faktury ustawia cenę zakupu w kartotece.")},
      {Receipt, "Paragon:", true, false, true,
       QString::fromUtf8("Wydanie do sprzedaży detalicznej (paragon P/15) - towar schodzi ze stanu po cenie zakupu. "
                         "Faktura do paragonu (FP) nie zdejmie drugi raz towaru z tego wydania.")},
      {Count, "Spis z natury:", false, false, false, SourceLockText(Count)},
      {Inventory, "Inwentaryzacja:", false, false, false, SourceLockText(Inventory)},
      {Invoiced, "", false, false, true, InvoicedIssueLockText(Invoiced)},
      {Make(sdkAssembly, ssNone, ""), "", true, true, false,
       QString::fromUtf8("Pozycje z receptury towaru (towar i jego składniki). Aby zmienić ilość, usuń dokument i "
                         "wykonaj kompletację ponownie.")},
  };
  for (const TCase& Case : Cases) {
    auto Form = Window(Case.Document);
    const std::string Name = U8(StockDocumentTitle(Case.Document));
    EXPECT_EQ(U8(Form->InfoLabel()->text()), U8(Case.Info)) << Name;
    // An empty caption means the source number edit must be hidden.
    EXPECT_EQ(Form->SourceNumberEdit()->isVisibleTo(Form.get()), *Case.Caption != 0) << Name;
    if (*Case.Caption) {
      EXPECT_EQ(U8(TAppLayoutItem::Of(Form->SourceNumberEdit())->Caption()), Case.Caption) << Name;
    }
    EXPECT_EQ(Form->DateEdit()->isEnabled(), Case.DateEnabled) << Name;
    EXPECT_EQ(Form->SourceNumberEdit()->isEnabled(), Case.SourceEnabled) << Name;
    EXPECT_EQ(Form->ScanEdit()->isVisibleTo(Form.get()), Case.LineCommands) << Name;
    // Only a missing right says "view only"; a lock explains itself in the information line.
    EXPECT_TRUE(Form->StatusText().isEmpty()) << Name;
  }
}

TEST_F(StockDocumentForm, ExternalIssueTakesItsCustomer) {
  TStockDocument Issue = InitStockDocument(FAlfa, sdkSale, D("2025-03-15"));
  auto Typed = Window(Issue);
  EXPECT_TRUE(Typed->PartyNameEdit()->isVisibleTo(Typed.get()));
  EXPECT_FALSE(Typed->PartyCombo()->isVisibleTo(Typed.get()));
  EXPECT_FALSE(Typed->SourceNumberEdit()->isVisibleTo(Typed.get()));
  EXPECT_EQ(U8(Typed->InfoLabel()->text()),
            "Wydanie zewnętrzne bez faktury - pozycje schodzą ze stanu po cenie zakupu. Fakturę do wydania wystawia się "
            "z listy dokumentów („Faktura do WZ...”).");
  // An external issue can't be saved without a party, and focus goes to the name field.
  EXPECT_FALSE(Typed->Save());
  EXPECT_EQ(U8(Typed->StatusText()), "Podaj odbiorcę wydania zewnętrznego (kontrahenta).");
  EXPECT_EQ(Typed->focusWidget(), Typed->PartyNameEdit());
  // Inner and outer spaces are collapsed, so the stored name is "Gamma sp.j.".
  Typed->PartyNameEdit()->setText(QStringLiteral("  Gamma   sp.j. "));
  ASSERT_TRUE(Typed->Save());
  EXPECT_EQ(U8(Read(Typed->Document().Id).Party.Name), "Gamma sp.j.");

  // From a list: the stored party is added when the list lacks it, and chosen.
  Issue.Party = TStockParty::Make(0, QStringLiteral("Delta"), QStringLiteral("5260250274"));
  // The stored party, Delta, is missing from the one-entry list, so it is appended as choice 1 and
  // selected.
  auto Listed = Window(Issue, FullAccess, {TStockParty::Make(7, QStringLiteral("Omega"), QString())});
  ASSERT_EQ(Listed->PartyChoices().size(), 2);
  EXPECT_TRUE(Listed->PartyCombo()->isVisibleTo(Listed.get()));
  EXPECT_EQ(Listed->PartyCombo()->currentIndex(), 1);
  EXPECT_EQ(U8(Listed->PartyCombo()->itemText(1)), "Delta (NIP 5260250274)");
  // Choosing from the list takes that party's id.
  Listed->PartyCombo()->setCurrentIndex(0);
  EXPECT_EQ(Listed->EditedDocument().Party.Id, 7);

  // Without a list an unchanged name keeps the party a host stored; a new name is a party of its own.
  Issue.Party = TStockParty::Make(5, QStringLiteral("Delta"), QStringLiteral("5260250274"));
  auto Kept = Window(Issue);
  EXPECT_EQ(Kept->EditedDocument().Party.Id, 5);
  EXPECT_EQ(U8(Kept->EditedDocument().Party.TaxId), "5260250274");
  Kept->PartyNameEdit()->setText(QStringLiteral("Epsilon"));
  EXPECT_EQ(Kept->EditedDocument().Party.Id, 0);
  EXPECT_TRUE(Kept->EditedDocument().Party.TaxId.isEmpty());
}

TEST_F(StockDocumentForm, VersionConflictKeepsTheUsersValues) {
  TStockDocument Issue = SavedIssue();
  auto Form = Window(Issue);
  // Another workstation changes the header meanwhile; a line stored here afterwards reloads the lines
  // and leaves the conflict to be met.
  TStockDocument Other = Read(Issue.Id);
  Other.Description = QStringLiteral("Zmiana z innego stanowiska");
  FRepository->SaveDocument(Other, QStringLiteral("Jan"));
  ASSERT_TRUE(Form->ScanCode(QStringLiteral("T1")));
  EXPECT_EQ(Form->Document().Lines.size(), 1);
  Form->DescriptionEdit()->setText(QStringLiteral("Moja zmiana"));
  Form->DateEdit()->SetDate(D("2025-03-13"));
  // The stale header is refused with a conflict error, while the user's typed values and the other
  // user's stored description both stay.
  EXPECT_FALSE(Form->Save());
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_FALSE(Form->StatusText().isEmpty());
  EXPECT_EQ(U8(Form->DescriptionEdit()->text()), "Moja zmiana");
  EXPECT_EQ(Form->DateEdit()->Date(), D("2025-03-13"));
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(U8(Read(Issue.Id).Description), "Zmiana z innego stanowiska");
  EXPECT_EQ(U8(Form->StatusText()).rfind("Dokument RW 1/2025 zmienił w międzyczasie inny użytkownik", 0), 0u)
      << U8(Form->StatusText());
  // "Zapisz" leaves the window open after the refusal.
  Form->SaveButton()->click();
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(StockDocumentForm, TransferShowsItsIncomingHalfWithTheOutgoingBatches) {
  // Marks the fixture receipt's lines with batch A7, so the transfer draws a named batch.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_pozycja SET partia = 'A7' WHERE id_magazyn_dokument = %1").arg(FPw));
  const int32_t Mm = AddTransferDocument();
  auto Form = Window(Read(Mm));
  EXPECT_EQ(U8(TAppLayoutItem::Of(Form->WarehouseCombo())->Caption()), "Z magazynu:");
  EXPECT_FALSE(Form->WarehouseCombo()->isEnabled());
  EXPECT_EQ(Form->TargetCombo()->currentIndex(), 1);
  // The grid shows one row: the incoming 3 pieces worth 7,50, the route from the main warehouse to
  // M1, and the batch it drew.
  EXPECT_EQ(Text(Rows(*Form)), "1|T1|T1|3||szt.|2,50|7,50||Magazyn główny → M1|A7 (3)|");

  ASSERT_TRUE(Form->PrintDocument());
  const QString Pdf = PdfText(Printed[0], FFolder);
  // The printed summary counts two positions although the grid shows one row.
  for (const char* Text : {"Przesunięcie międzymagazynowe MM 1/2025", "Dokument magazynowy", "Alfa (NIP 123-456-32-18)",
                           "Pozycji: 2."})
    EXPECT_TRUE(Pdf.contains(QString::fromUtf8(Text))) << Text << "\n" << U8(Pdf);
}

TEST_F(StockDocumentForm, DrawnForALook) {
  const QString Folder = qEnvironmentVariable("VARENTA_STOCKUI_PNG");
  // Runs only when a PNG folder is configured; it saves an issue, an external issue and a transfer
  // in both themes.
  if (Folder.isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(Folder);
  TStockDocument Issue = SavedIssue();
  auto Form = Window(Issue);
  Form->SetLineEditor([](const TStockDocument&, TStockLine&) { return false; });
  Form->SetBatchEditor([](const TStockDocument&, const TStockLine&) { return false; });
  Form->ScanCode(BaseGtin);
  Form->ScanCode(PackGtin);
  TStockDocument Sale = InitStockDocument(FAlfa, sdkSale, D("2025-03-15"));
  Sale.Party = TStockParty::Make(0, QStringLiteral("Gamma"), QString());
  auto External = Window(Sale);
  const int32_t Mm = AddTransferDocument();
  auto Transfer = Window(Read(Mm));
  for (TfrmStockDocument* Each : {Form.get(), External.get(), Transfer.get()}) Each->resize(940, 640);
  for (TAppThemeMode Mode : {tmLight, tmDark}) {
    TAppTheme::SetMode(Mode, false);
    QApplication::processEvents();
    const QString Suffix = Mode == tmLight ? QStringLiteral("-light.png") : QStringLiteral("-dark.png");
    Form->grab().save(Folder + QStringLiteral("/document-rw") + Suffix);
    External->grab().save(Folder + QStringLiteral("/document-wz") + Suffix);
    Transfer->grab().save(Folder + QStringLiteral("/document-mm") + Suffix);
  }
  // Light mode is restored so later tests start from the default theme.
  TAppTheme::SetMode(tmLight, false);
}

// By default adding a line opens the line editor and "Partia..." the batch window of the focused line.
TEST_F(StockDocumentForm, TheLineAndBatchWindowsAreTheDefaults) {
  QStringList Shown;
  // Dialogs are cancelled and recorded by class name to prove which window each command opens.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    Shown << QString::fromLatin1(ADialog.metaObject()->className());
    return int(mrCancel);
  });
  auto Form = Window(Read(FPw));
  // The batch command needs a focused line, so the document must show at least one row.
  ASSERT_GT(GridRowCount(Form->View()), 0);
  Form->AddLineButton()->click();
  Form->BatchButton()->click();
  EXPECT_EQ(Shown, QStringList({QStringLiteral("TfrmStockLine"), QStringLiteral("TfrmStockLineBatch")}));
}
