/*
 * Tests of the firm's window listing its price lists. It covers the grid and its inactive filter,
 * opening the editor, deleting with a confirmation, printing and the stock rights that guard each
 * action. The fixture builds each window with a confirm callback that records the question and
 * answers with Confirmed, and a print procedure that collects documents. Editors are either
 * replaced through SetEditor or answered through the OnWindow hook. Changes made by another
 * workstation go through the fixture's second repository, to check what the window shows against
 * what is stored.
 */
#include "stock_ui/uPriceListsForm.h"

#include "stock_ui/uPriceListForm.h"
#include "stock_ui/uStockWindows.h"
#include "uPriceListUiTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>

namespace {

// Fixture for the window of all price lists of a firm.
class PriceListsForm : public TPriceListUiTest {
protected:
  // Full access by default; tests pass narrower rights to check the disabled actions.
  std::unique_ptr<TfrmPriceLists> Window(const TProductAccess& AAccess = FullAccess()) {
    auto Form = std::make_unique<TfrmPriceLists>(nullptr, FPrices.get(), Alfa, AAccess);
    // Every question asked is recorded, and the answer is whatever Confirmed holds at that moment.
    Form->SetConfirm([this](const QString& AQuestion) {
      Questions << AQuestion;
      return Confirmed;
    });
    Form->SetPrintProc([this](const TPrintDocument& ADocument) { Printed.append(ADocument); });
    Form->show();
    return Form;
  }

  // Name, description and active flag, then three counts. For Wholesale these are two products,
  // one group and two contractors.
  static QStringList Rows(const TfrmPriceLists& AForm) {
    return Shown(AForm.View(), TfrmPriceLists::colName, TfrmPriceLists::colContractors);
  }

  // Two product items, one group item and two contractors.
  TPriceList Wholesale() {
    const TProduct Juice = SaveItem(pkGoods, QStringLiteral("SOK"), QStringLiteral("Sok"), "10");
    const TProduct Water = SaveItem(pkGoods, QStringLiteral("WODA"), QStringLiteral("Woda"), "2");
    return StoredList(QStringLiteral("Hurt"),
                      {NewPriceListProductItem(Juice.Id, false, C("10")), NewPriceListProductItem(Water.Id, true, C("1.5")),
                       NewPriceListGroupItem(QStringLiteral("Napoje"), C("5"))},
                      {11, 12});
  }

  // Tests set this to false to decline a deletion.
  bool Confirmed = true;
  QList<TPrintDocument> Printed;
};

// An empty firm shows an explanation. Opening or printing with nothing selected fails with an
// error asking for a selection, and a null repository is refused.
TEST_F(PriceListsForm, AFirmWithoutListsSaysWhatAListIs) {
  auto Form = Window();
  EXPECT_EQ(U8(Form->TitleText()->text()), "Cenniki");
  EXPECT_EQ(U8(Form->SubtitleText()->text()), "Alfa (NIP 123-456-32-18)");
  EXPECT_EQ(U8(Form->SummaryLabel()->text()),
            "Brak cenników. Cennik (np. Hurt, Detal) ustala ceny albo rabaty dla towarów i grup towarów; kontrahent "
            "przypisany do cennika dostaje te ceny na fakturze i w zamówieniu.");
  EXPECT_TRUE(Form->InactiveCheck()->isChecked());
  EXPECT_TRUE(Form->AddListButton()->isEnabled());
  EXPECT_FALSE(Form->OpenButton()->isEnabled());
  EXPECT_FALSE(Form->DeleteButton()->isEnabled());
  EXPECT_FALSE(Form->OpenPriceList());
  EXPECT_FALSE(Form->PrintPriceList());
  EXPECT_EQ(U8(Form->StatusText()), "Zaznacz cennik na liście.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_TRUE(Printed.isEmpty());
  EXPECT_THROW(TfrmPriceLists(nullptr, nullptr, Alfa, FullAccess()), EArgumentNilException);
}

// Lists of another firm are not shown. "archiwum" is listed before "Detal", and inactive lists
// show while the inactive box is checked.
TEST_F(PriceListsForm, InactiveListsHideAndTheFocusStaysWhereItCan) {
  const TPriceList Hurt = Wholesale();
  const TPriceList Old = StoredList(QStringLiteral("archiwum"), {}, {}, false);
  const TPriceList Retail = StoredList(QStringLiteral("Detal"));
  TPriceList OtherFirm;
  OtherFirm.InitNew(FBeta);
  OtherFirm.Name = QStringLiteral("Beta");
  FPrices->SavePriceList(OtherFirm, QStringLiteral("Anna"));
  auto Form = Window();
  EXPECT_EQ(Text(Rows(*Form)), "archiwum||nie|0|0|0\n"
                               "Detal||tak|0|0|0\n"
                               "Hurt||tak|2|1|2");
  EXPECT_EQ(U8(Form->SummaryLabel()->text()), "Cenników: 3.");
  EXPECT_EQ(Form->SelectedIndex(), 0);

  ASSERT_TRUE(Form->SelectPriceList(Hurt.Id));
  // Hiding inactive lists keeps Hurt selected.
  Form->InactiveCheck()->setChecked(false);
  EXPECT_EQ(Form->Items().size(), 2);
  EXPECT_EQ(Form->Items()[Form->SelectedIndex()].Id, Hurt.Id);

  Form->InactiveCheck()->setChecked(true);
  ASSERT_TRUE(Form->SelectPriceList(Old.Id));
  // The selected archived list disappears, so the selection moves to Detal, and the buttons stay
  // usable.
  Form->InactiveCheck()->setChecked(false);
  EXPECT_EQ(Form->Items()[Form->SelectedIndex()].Id, Retail.Id);
  EXPECT_TRUE(Form->OpenButton()->isEnabled());
  EXPECT_TRUE(Form->DeleteButton()->isEnabled());
}

// Opening a list another workstation deleted never reaches the editor. It reports the deletion and
// reloads, leaving only Detal, which is selected.
TEST_F(PriceListsForm, OpeningAListAnotherUserDeletedSaysSoAndReloads) {
  const TPriceList Hurt = Wholesale();
  const TPriceList Retail = StoredList(QStringLiteral("Detal"));
  auto Form = Window();
  int Edits = 0;
  // The editor only counts calls; zero proves it was never opened.
  Form->SetEditor([&](TPriceList&) { return ++Edits > 0; });
  ASSERT_TRUE(Form->SelectPriceList(Hurt.Id));
  Other().DeletePriceList(Hurt.Id);
  EXPECT_FALSE(Form->OpenPriceList());
  EXPECT_EQ(Edits, 0);
  EXPECT_EQ(U8(Form->StatusText()), "Cennik został usunięty.");
  EXPECT_TRUE(Form->StatusIsError());
  ASSERT_EQ(Form->Items().size(), 1);
  EXPECT_EQ(Form->Items()[Form->SelectedIndex()].Id, Retail.Id);
}

// The list is read again before the editor opens, so the editor sees the description saved
// elsewhere. The grid is reloaded even when the editor reports no save.
TEST_F(PriceListsForm, TheEditorGetsTheListReadFreshAndTheGridReloadsAfterIt) {
  const TPriceList Hurt = Wholesale();
  auto Form = Window();
  // Changed on another workstation after the grid was loaded.
  TPriceList Changed = Hurt;
  Changed.Description = QStringLiteral("dla hurtowni");
  Other().SavePriceList(Changed, QStringLiteral("Basia"));

  QString Seen;
  Form->SetEditor([&](TPriceList& AList) {
    Seen = AList.Description;
    return false;
  });
  EXPECT_FALSE(Form->OpenPriceList());
  EXPECT_EQ(U8(Seen), "dla hurtowni");
  EXPECT_EQ(Text(Rows(*Form)), "Hurt|dla hurtowni|tak|2|1|2");
  // An editor that returns false leaves no status.
  EXPECT_TRUE(Form->StatusText().isEmpty());

  // Enter and a double click open it too; a saved list is reported under its new name.
  int Opened = 0;
  Form->SetEditor([&](TPriceList& AList) {
    ++Opened;
    AList.Name = QStringLiteral("Hurt 2");
    FPrices->SavePriceList(AList, QStringLiteral("Anna"));
    return true;
  });
  // Return opens the selected list, Shift+Return does not, and a double click does.
  KeyClick(Form->View(), Qt::Key_Return);
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano cennik Hurt 2.");
  KeyClick(Form->View(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Opened, 1);
  DoubleClickCurrent(Form->View());
  EXPECT_EQ(Opened, 2);
  EXPECT_EQ(Form->Items()[Form->SelectedIndex()].Name, QStringLiteral("Hurt 2"));
}

// The delete question counts the contractors of the loaded grid row. Contractor 13 is assigned
// elsewhere afterwards, yet the question still says 2.
TEST_F(PriceListsForm, TheDeleteQuestionCountsTheContractorsAsLoaded) {
  const TPriceList Hurt = Wholesale();
  const TPriceList Retail = StoredList(QStringLiteral("Detal"));
  auto Form = Window();
  Other().AssignContractor(FAlfa, 13, Hurt.Id);
  ASSERT_TRUE(Form->SelectPriceList(Hurt.Id));
  // Declining keeps the list in the repository.
  Confirmed = false;
  EXPECT_FALSE(Form->DeletePriceList());
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(U8(Questions[0]), "Usunąć cennik Hurt? Kontrahenci z tym cennikiem (2) dostaną ceny z kartoteki.");
  TPriceList Kept;
  EXPECT_TRUE(FPrices->FindPriceList(Hurt.Id, Kept));

  Confirmed = true;
  EXPECT_TRUE(Form->DeletePriceList());
  EXPECT_EQ(U8(Form->StatusText()), "Usunięto cennik Hurt.");
  EXPECT_FALSE(FPrices->FindPriceList(Hurt.Id, Kept));
  EXPECT_EQ(Form->Items().size(), 1);
  // Deleting also removes the list's contractor links.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM cennik_kontrahent")), 0);

  // Deleted meanwhile elsewhere: the repository's refusal, the grid as it was.
  ASSERT_TRUE(Form->SelectPriceList(Retail.Id));
  Other().DeletePriceList(Retail.Id);
  EXPECT_FALSE(Form->DeletePriceList());
  EXPECT_EQ(U8(Form->StatusText()), "Nie znaleziono cennika - mógł zostać usunięty.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Form->Items().size(), 1);
}

// Printing uses the list as the grid loaded it, not the name saved meanwhile.
TEST_F(PriceListsForm, PrintingPrintsTheListAsLoadedOnThePrinter) {
  const TPriceList Hurt = Wholesale();
  auto Form = Window();
  TPriceList Changed = Hurt;
  Changed.Name = QStringLiteral("Zmieniony");
  Other().SavePriceList(Changed, QStringLiteral("Basia"));
  ASSERT_TRUE(Form->PrintPriceList());
  ASSERT_EQ(Printed.size(), 1);
  const QString Text = PrinterText(Printed[0]);
  EXPECT_TRUE(Text.contains(QStringLiteral("Cennik Hurt"))) << U8(Text);
  EXPECT_FALSE(Text.contains(QStringLiteral("Zmieniony")));
  EXPECT_TRUE(Text.contains(QStringLiteral("SOK Sok"))) << U8(Text);
  // Juice's item is a 10% discount, so its catalogue price 10 prints as 9,00.
  EXPECT_TRUE(Text.contains(QStringLiteral("rabat 10%")));
  EXPECT_TRUE(Text.contains(QStringLiteral("9,00"))) << U8(Text);
  EXPECT_TRUE(Text.contains(QStringLiteral("grupa: Napoje")));
  EXPECT_TRUE(Text.contains(QStringLiteral("Kontrahentów z cennikiem"))) << U8(Text);

  // The default print procedure opens the preview, one page.
  Form->SetPrintProc({});
  EXPECT_FALSE(Form->PrintPriceList());
  auto Default = std::make_unique<TfrmPriceLists>(nullptr, FPrices.get(), Alfa, FullAccess());
  int Pages = 0;
  OnWindow = [&](QDialog& ADialog) {
    if (auto* Preview = ADialog.findChild<QPrintPreviewWidget*>()) {
      ADialog.resize(900, 900);
      ADialog.show();
      Preview->updatePreview();
      Pages = Preview->pageCount();
      QApplication::processEvents();
      if (!PngFolder().isEmpty()) {
        QDir().mkpath(PngFolder());
        ADialog.grab().save(QDir(PngFolder()).filePath(QStringLiteral("pricelist-preview.png")));
      }
    }
    return int(mrCancel);
  };
  EXPECT_TRUE(Default->PrintPriceList());
  EXPECT_EQ(Pages, 1);
}

TEST_F(PriceListsForm, RightsOnTheStockFunctionsGuardAddingChangingAndDeleting) {
  const TPriceList Hurt = Wholesale();
  // The default editor: answered here, it saves what it can.
  QList<bool> EditorCanEdit;
  // The hook acts as the real editor dialog. It records whether it may edit, checks the footer
  // buttons, names a new list "Nowy" and saves. It returns mrOk only when Save succeeds.
  OnWindow = [&](QDialog& ADialog) {
    auto* Editor = qobject_cast<TfrmPriceList*>(&ADialog);
    if (!Editor) return int(mrCancel);
    EditorCanEdit << Editor->CanEdit();
    QStringList Footer;
    for (QPushButton* Button : Editor->FooterButtons()) Footer << Button->text();
    EXPECT_EQ(Footer, Editor->CanEdit() ? QStringList({QStringLiteral("Drukuj"), QStringLiteral("Zapisz"), QStringLiteral("Anuluj")})
                                        : QStringList({QStringLiteral("Drukuj"), QStringLiteral("Zamknij")}));
    if (Editor->List().Id == 0) Editor->NameEdit()->setText(QStringLiteral("Nowy"));
    return Editor->Save() ? int(mrOk) : int(mrCancel);
  };

  // View-only rights disable adding and deleting, and those calls ask nothing. Opening shows a
  // read-only editor whose save fails, so the stored version stays the same; printing still works.
  auto ViewOnly = Window(StockRights({upView}));
  EXPECT_FALSE(ViewOnly->AddListButton()->isEnabled());
  EXPECT_FALSE(ViewOnly->DeleteButton()->isEnabled());
  EXPECT_TRUE(ViewOnly->OpenButton()->isEnabled());
  EXPECT_FALSE(ViewOnly->AddPriceList());
  EXPECT_FALSE(ViewOnly->DeletePriceList());
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_FALSE(ViewOnly->OpenPriceList());
  EXPECT_EQ(EditorCanEdit, QList<bool>{false});
  TPriceList Stored;
  ASSERT_TRUE(FPrices->FindPriceList(Hurt.Id, Stored));
  EXPECT_EQ(Stored.Version, Hurt.Version);
  EXPECT_TRUE(ViewOnly->PrintPriceList());

  // With the add right, a new list gets an editable editor and is saved and selected. Opening an
  // existing list still gives a read-only editor, so the record becomes false, true, false.
  auto AddOnly = Window(StockRights({upView, upAdd}));
  EXPECT_TRUE(AddOnly->AddListButton()->isEnabled());
  EXPECT_TRUE(AddOnly->AddPriceList());
  EXPECT_EQ(U8(AddOnly->StatusText()), "Dodano cennik Nowy.");
  EXPECT_EQ(AddOnly->Items()[AddOnly->SelectedIndex()].Name, QStringLiteral("Nowy"));
  EXPECT_FALSE(AddOnly->OpenPriceList());
  EXPECT_EQ(EditorCanEdit, (QList<bool>{false, true, false}));

  // Full rights let the opened editor save, raising the stored version by one.
  auto Full = Window();
  ASSERT_TRUE(Full->SelectPriceList(Hurt.Id));
  EXPECT_TRUE(Full->OpenPriceList());
  EXPECT_EQ(EditorCanEdit.last(), true);
  ASSERT_TRUE(FPrices->FindPriceList(Hurt.Id, Stored));
  EXPECT_EQ(Stored.Version, Hurt.Version + 1);
}

// The window table builds the window for the session's firm, with the host's parties when the
// table has them. The window is also registered as STOCK_PRICELISTS under the caption Cenniki.
TEST_F(PriceListsForm, TheWindowTableMakesTheWindowWithItsOwnRepositoryAndTheHostsParties) {
  Wholesale();
  TStockWindows Windows;
  TUser User;
  User.FullName = QStringLiteral("Anna Nowak");
  Windows.SetSession(FRepository.get(), Alfa, User);
  std::unique_ptr<QWidget> Made(TfrmPriceLists::Create(Windows));
  auto* Form = qobject_cast<TfrmPriceLists*>(Made.get());
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(Form->Items().size(), 1);
  // No parties were set, so the window's parties function is empty.
  EXPECT_FALSE(static_cast<bool>(Form->Parties()));

  Windows.SetParties([] { return QList<TStockParty>{TStockParty::Make(11, QStringLiteral("Gamma"), QString())}; });
  std::unique_ptr<QWidget> WithParties(TfrmPriceLists::Create(Windows));
  auto* Hosted = qobject_cast<TfrmPriceLists*>(WithParties.get());
  ASSERT_TRUE(static_cast<bool>(Hosted->Parties()));
  EXPECT_EQ(Hosted->Parties()().size(), 1);
  TStockWindowEntry Entry;
  ASSERT_TRUE(TStockWindows::Find(QStringLiteral("STOCK_PRICELISTS"), Entry));
  EXPECT_EQ(U8(Entry.Caption), "Cenniki");
}

// Saves screenshots of a filled window at two sizes, and of Beta's window with no lists, when the
// PNG folder is configured.
TEST_F(PriceListsForm, DrawnForALook) {
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  Wholesale();
  StoredList(QStringLiteral("Detal"));
  StoredList(QStringLiteral("Archiwum 2024"), {}, {}, false);
  auto Form = Window();
  Form->resize(1100, 640);
  Draw(*Form, QStringLiteral("pricelists-1100"));
  Form->resize(800, 480);
  Draw(*Form, QStringLiteral("pricelists-800"));
  TCompany Beta;
  FRepository->Companies().FindById(FBeta, Beta);
  auto Empty = std::make_unique<TfrmPriceLists>(nullptr, FPrices.get(), Beta, FullAccess());
  Empty->show();
  Draw(*Empty, QStringLiteral("pricelists-empty"));
}

}  // namespace
