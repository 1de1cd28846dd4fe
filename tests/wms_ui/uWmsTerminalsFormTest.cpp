// The terminals window over the WMS world: the server address as text and as a QR code read back by
// zbarimg, the terminals and sessions grids with their search, the enabling of the commands, each
// command's outcome and refusal, and the terminal name dialog.
#include "uWmsTerminalsTest.h"

#include "ui/uAppFont.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppLayout.h"
#include "wms_ui/uWmsOperatorsForm.h"
#include "wms_ui/uWmsTerminalsForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The exact hint the address label shows when no address was given and none is stored; the server
// tab test compares it character for character.
const char* KHint = "Serwer WMS nie zgłosił jeszcze adresu. Zainstaluj i uruchom usługę QEL-WmsSerwer (WmsSerwer.exe "
                    "/instaluj jako administrator) na komputerze z bazą danych - adres pojawi się tutaj.";

// Runs the procedure and turns a thrown Exception into "ClassName: Message", or "(none)" when
// nothing is thrown, so a refusal can be checked as one string; other exception types are not
// caught here.
QString MessageOf(const std::function<void()>& AProc) {
  try {
    AProc();
  } catch (const Exception& e) {
    return e.ClassName() + QStringLiteral(": ") + e.Message();
  }
  return QStringLiteral("(none)");
}

// What zbarimg reads from the image, its final line feed removed.
QString Decoded(const QImage& AImage) {
  // The temporary folder and the PNG in it are removed when this function returns, which is after
  // zbarimg has finished or the wait has run out.
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("qr.png"));
  AImage.save(file);
  QProcess zbar;
  // --raw prints only the decoded data, without the symbology prefix, and -q keeps the summary off
  // standard output, so the output is just the QR payload.
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("--raw"), QStringLiteral("-q"), file});
  // Waits at most 20000 ms; if zbarimg is missing or hangs, the output read below is empty and the
  // comparison in the test fails rather than blocking.
  zbar.waitForFinished(20000);
  QString text = QString::fromUtf8(zbar.readAllStandardOutput());
  if (text.endsWith(u'\n')) text.chop(1);
  return text;
}

// Shown as the layout shows it (a hidden control's item is hidden, not the control).
bool Shown(QWidget* AControl) { return TAppLayoutItem::Of(AControl)->LayoutVisible(); }

}  // namespace

// Fixture over the world W set up by TWmsTerminalsTest: it opens shown terminal windows and reads
// their grids as text rows.
class WmsTerminalsForm : public TWmsTerminalsTest {
protected:
  // With the default empty address the window reads the stored one itself; the form is shown so
  // that layout visibility and grabbed pixels are real.
  std::unique_ptr<TfrmWmsTerminals> Window(const TWmsAccess& AAccess = TTestWmsWorld::FullAccess(),
                                           const QString& AAddress = QString()) {
    // The window works on the same repository the tests change through W->Terminals, so changes
    // made behind its back appear only after it reloads.
    auto form = std::make_unique<TfrmWmsTerminals>(nullptr, W->Terminals.get(), AAccess, AAddress);
    form->show();
    return form;
  }
  static QStringList TerminalRows(const TfrmWmsTerminals& AForm) {
    using T = TfrmWmsTerminals;
    return Rows(AForm.TerminalView(), {T::colName, T::colStatus, T::colApprovedBy, T::colLastUsed, T::colAddress,
                                       T::colSessions});
  }
  static QStringList SessionRows(const TfrmWmsTerminals& AForm) {
    using T = TfrmWmsTerminals;
    return Rows(AForm.SessionView(), {T::scolOperator, T::scolTerminal, T::scolCompany});
  }
};

TEST_F(WmsTerminalsForm, EveryWindowRefusesAMissingRepository) {
  const TWmsAccess access = TTestWmsWorld::FullAccess();
  // Each constructor is run on a temporary inside the lambda; all three windows throw
  // EArgumentNilException for a null repository, each with its own text.
  EXPECT_EQ(MessageOf([&] { TfrmWmsTerminals(nullptr, nullptr, access, QString()); }),
            U("EArgumentNilException: Okno terminali WMS wymaga repozytorium terminali."));
  EXPECT_EQ(MessageOf([&] { TfrmWmsOperators(nullptr, nullptr, access); }),
            U("EArgumentNilException: Okno operatorów WMS wymaga repozytorium terminali."));
  EXPECT_EQ(MessageOf([&] { TfrmWmsOperator(nullptr, nullptr, TWmsOperator(), QString(), true); }),
            U("EArgumentNilException: Okno operatora WMS wymaga repozytorium terminali."));
}

// Null repository, nothing stored, a missing table and a closed connection all give an empty
// string; a stored value comes back exactly, blanks included.
TEST_F(WmsTerminalsForm, StoredServerAddressIsTheParameterAsStoredOrEmptyWhateverFails) {
  EXPECT_EQ(TfrmWmsTerminals::StoredServerAddress(nullptr), QString());
  EXPECT_EQ(TfrmWmsTerminals::StoredServerAddress(W->Terminals.get()), QString());
  StoreAddress(U(" http://192.168.1.10:8088/wms "));
  EXPECT_EQ(TfrmWmsTerminals::StoredServerAddress(W->Terminals.get()), U(" http://192.168.1.10:8088/wms "));

  // A connection that cannot read the parameter: the table gone, then the connection closed.
  auto other = W->Open();
  // The repository sits on a second connection, so closing that connection leaves W's repository
  // able to run the rest of the test.
  TWmsTerminalRepository repository(other.get());
  other->ExecSQL(QStringLiteral("DROP TABLE parametr_programu"));
  EXPECT_EQ(TfrmWmsTerminals::StoredServerAddress(&repository), QString());
  other->Disconnect();
  EXPECT_EQ(TfrmWmsTerminals::StoredServerAddress(&repository), QString());
}

TEST_F(WmsTerminalsForm, TheServerTabShowsTheAddressAndItsQrCodeOrTheInstallationHint) {
  {
    // Inner scope: this form is destroyed before an address is stored, so it shows the state with
    // no address at all.
    auto form = Window();
    EXPECT_EQ(form->ServerAddress(), QString());
    EXPECT_EQ(form->AddressLabel()->text(), U(KHint));
    // With no address the code is both hidden from the layout and given no pixmap.
    EXPECT_FALSE(Shown(form->BarCode()));
    EXPECT_TRUE(form->BarCode()->pixmap().isNull());
  }

  // An empty address given makes the window read it; the stored blanks stay, in the text and in the code.
  const QString address = U("  http://192.168.1.10:8088/wms?t=ą ");
  StoreAddress(address);
  auto form = Window();
  EXPECT_EQ(form->ServerAddress(), address);
  EXPECT_EQ(form->AddressText(),
            U("Adres serwera WMS: ") + address +
                U("\r\nNa terminalu otwórz ten adres w przeglądarce Chrome (albo zeskanuj kod QR) i dodaj stronę do "
                  "ekranu głównego. Nowy terminal zatwierdź na zakładce „Terminale”."));
  EXPECT_EQ(form->AddressLabel()->text(), form->AddressText());
  EXPECT_TRUE(Shown(form->BarCode()));
  // The QR side is 180 scaled by TAppFont::Px for this form, so the expected size follows the font
  // scaling in use.
  const int side = TAppFont::Px(form.get(), 180);
  EXPECT_EQ(form->BarCode()->size(), QSize(side, side));
  // The widget is grabbed as drawn and decoded by zbarimg; the round trip must reproduce the
  // address exactly.
  EXPECT_EQ(Decoded(form->BarCode()->grab().toImage()), address);

  // "Odśwież" reads the lists again, not the address.
  StoreAddress(U("http://10.0.0.1/"));
  AddTerminal(U("device-0001"), U("Skaner 1"), false);
  // After refreshing, the new terminal is listed but the address stays the one read when the
  // window was built, not the newly stored one.
  form->RefreshButton()->click();
  EXPECT_EQ(form->Terminals().size(), 1);
  EXPECT_EQ(form->ServerAddress(), address);

  // An address given wins over the stored one; one too long for a QR code is shown as text only.
  EXPECT_EQ(Window(TTestWmsWorld::FullAccess(), U("http://s/"))->ServerAddress(), U("http://s/"));
  // 3009 characters is more than the 2953 bytes a QR code can hold in byte mode, so the window
  // shows the address as text and hides the code.
  const QString longAddress = U("http://s/") + QString(3000, u'a');
  auto tooLong = Window(TTestWmsWorld::FullAccess(), longAddress);
  EXPECT_TRUE(tooLong->AddressText().startsWith(U("Adres serwera WMS: http://s/aaa")));
  EXPECT_FALSE(Shown(tooLong->BarCode()));
}

TEST_F(WmsTerminalsForm, TheGridsShowTerminalsAndSessionsAndTheSearchFiltersBoth) {
  const int32_t jan = AddUser(U("jan"), U("Jan Kowalski"));
  const int32_t ewa = AddUser(U("ewa"), QString());
  // Arguments after the name are approved, blocked and address, as the expected rows show:
  // approved and blocked gives "zablokowany" with an approver, neither gives "oczekuje na
  // zatwierdzenie".
  const int32_t first = AddTerminal(U("device-0001"), U("Skaner A"), true, false, U("10.0.0.7"));
  AddTerminal(U("device-0002"), U("Skaner B"), false, true);
  AddTerminal(U("device-0003"), U("Skaner C"), true, true);
  AddTerminal(U("device-0004"), U("Skaner D"), false);
  const int32_t second = AddTerminal(U("device-0005"), U("Zebra"), true);
  AddSession(jan, first, W->FirmId);
  AddSession(ewa, second);
  auto form = Window();
  EXPECT_EQ(form->TitleText()->text(), U("Terminale WMS"));
  EXPECT_EQ(form->SubtitleText()->text(), U("Urządzenia magazynierów, sesje i adres serwera WMS"));
  EXPECT_EQ(TerminalRows(*form), (QStringList{U("Skaner A|zatwierdzony|Admin|4.03.2026 10:30|10.0.0.7|1"),
                                              U("Skaner B|zablokowany||4.03.2026 10:30||0"),
                                              U("Skaner C|zablokowany|Admin|4.03.2026 10:30||0"),
                                              U("Skaner D|oczekuje na zatwierdzenie||4.03.2026 10:30||0"),
                                              U("Zebra|zatwierdzony|Admin|4.03.2026 10:30||1")}));
  // An operator with no full name is shown by login alone, one with a name as "Name (login)"; a
  // session without a firm shows "(nie wybrano)".
  EXPECT_EQ(SessionRows(*form), (QStringList{U("ewa|Zebra|(nie wybrano)"), U("Jan Kowalski (jan)|Skaner A|Hurtownia Alfa")}));

  // The lower-case search text still finds "Zebra", and the one search box filters both grids at
  // once.
  form->GridSearch()->SetText(U("zebra"));
  EXPECT_EQ(Visible(form->TerminalView(), TfrmWmsTerminals::colName), QStringList{U("Zebra")});
  EXPECT_EQ(Visible(form->SessionView(), TfrmWmsTerminals::scolTerminal), QStringList{U("Zebra")});
  form->GridSearch()->SetText(QString());
  // Clearing the search shows both sessions again.
  EXPECT_EQ(Visible(form->SessionView(), TfrmWmsTerminals::scolTerminal).size(), 2);
}

TEST_F(WmsTerminalsForm, CommandsFollowTheSelectedTerminalAndTheEditRight) {
  const int32_t waiting = AddTerminal(U("device-0001"), U("A waiting"), false);
  const int32_t blockedWaiting = AddTerminal(U("device-0002"), U("B blocked"), false, true);
  const int32_t approved = AddTerminal(U("device-0003"), U("C approved"), true);
  auto form = Window();
  // Each case is a terminal, whether Approve is enabled for it, and the caption expected on the
  // block button.
  struct TCase {
    int32_t Id;
    bool Approve;
    const char* Block;
  };
  // A waiting terminal and a blocked unapproved one can be approved, an approved one cannot; the
  // block button reads "Odblokuj" only for the blocked one.
  for (const TCase& c : {TCase{waiting, true, "Zablokuj"}, TCase{blockedWaiting, true, "Odblokuj"},
                         TCase{approved, false, "Zablokuj"}}) {
    ASSERT_TRUE(form->SelectTerminal(c.Id));
    EXPECT_EQ(form->ApproveButton()->isEnabled(), c.Approve) << c.Id;
    EXPECT_EQ(form->BlockButton()->text(), U(c.Block));
    for (QPushButton* button : {form->BlockButton(), form->RenameButton(), form->DeleteButton(), form->RefreshButton()})
      EXPECT_TRUE(button->isEnabled());
  }
  EXPECT_TRUE(form->StatusText().isEmpty());

  // Without the edit right the window says so as a plain note, not an error, and leaves only
  // "Odśwież" enabled.
  auto viewer = Window(TTestWmsWorld::ViewOnlyAccess());
  EXPECT_EQ(viewer->StatusText(), U("Tylko podgląd - brak prawa edycji ustawień WMS."));
  EXPECT_FALSE(viewer->StatusIsError());
  for (const int32_t id : {waiting, blockedWaiting, approved}) {
    ASSERT_TRUE(viewer->SelectTerminal(id));
    for (QPushButton* button : {viewer->ApproveButton(), viewer->BlockButton(), viewer->RenameButton(),
                                viewer->DeleteButton()})
      EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(viewer->RefreshButton()->isEnabled());
  }
  // Called directly, the commands still refuse without the right; the repository keeps all three
  // terminals.
  EXPECT_FALSE(viewer->Approve());
  EXPECT_FALSE(viewer->ToggleBlock());
  EXPECT_FALSE(viewer->DeleteTerminal());
  EXPECT_EQ(W->Terminals->GetTerminals().size(), 3);

  // An empty list: nothing selected, every command but "Odśwież" off.
  for (const int32_t id : {waiting, blockedWaiting, approved}) W->Terminals->DeleteTerminal(id);
  form->LoadData(0);
  EXPECT_EQ(form->SelectedIndex(), -1);
  EXPECT_FALSE(form->BlockButton()->isEnabled());
  EXPECT_FALSE(form->Approve());
}

TEST_F(WmsTerminalsForm, ApproveBlockUnblockRenameAndDeleteReportWhatTheyDid) {
  const int32_t jan = AddUser(U("jan"), U("Jan Kowalski"));
  const int32_t id = AddTerminal(U("device-0001"), U("Skaner 1"), false);
  const int32_t other = AddTerminal(U("device-0002"), U("Skaner 2"), true);
  auto form = Window();
  ASSERT_TRUE(form->SelectTerminal(id));

  // Approving reports the terminal's name, keeps it selected, records the approver and disables
  // Approve for it.
  form->ApproveButton()->click();
  EXPECT_EQ(form->StatusText(), U("Zatwierdzono terminal Skaner 1 - może logować się operator."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->Terminals()[form->SelectedIndex()].Id, id);
  EXPECT_EQ(form->Terminals()[form->SelectedIndex()].ApprovedBy, U("Anna Nowak"));
  EXPECT_FALSE(form->ApproveButton()->isEnabled());

  AddSession(jan, id);
  form->LoadData(0);
  EXPECT_EQ(form->Sessions().size(), 1);
  // Blocking ends the terminal's sessions: the session list and its grid become empty, and the
  // button turns into "Odblokuj".
  form->BlockButton()->click();
  EXPECT_EQ(form->StatusText(), U("Zablokowano terminal Skaner 1 - jego sesje zakończono."));
  EXPECT_TRUE(form->Sessions().isEmpty());
  EXPECT_EQ(GridRowCount(form->SessionView()), 0);
  EXPECT_EQ(form->BlockButton()->text(), U("Odblokuj"));
  form->BlockButton()->click();
  EXPECT_EQ(form->StatusText(), U("Odblokowano terminal Skaner 1."));
  EXPECT_EQ(form->BlockButton()->text(), U("Zablokuj"));

  // Renaming asks for the name starting from the current one and stores it trimmed, without a status.
  QStringList asked;
  // The name function replaces the dialog: it gets the current name, may change it, and returns
  // whether the user accepted.
  form->SetNameFunc([&](QString& AName) {
    asked << AName;
    AName = U("  Magazyn - skaner  ");
    return true;
  });
  EXPECT_TRUE(form->RenameTerminal());
  EXPECT_EQ(asked, QStringList{U("Skaner 1")});
  EXPECT_EQ(form->Terminals()[form->SelectedIndex()].Name, U("Magazyn - skaner"));
  EXPECT_TRUE(form->StatusText().isEmpty());
  // 101 characters is one over the limit of 100; the rename is refused with an error status and
  // the stored name stays.
  form->SetNameFunc([](QString& AName) {
    AName = QString(101, u'x');
    return true;
  });
  EXPECT_FALSE(form->RenameTerminal());
  EXPECT_EQ(form->StatusText(), U("Nazwa terminala może mieć najwyżej 100 znaków."));
  EXPECT_TRUE(form->StatusIsError());
  // A cancelled name dialog makes the rename return false.
  form->SetNameFunc([](QString&) { return false; });
  EXPECT_FALSE(form->RenameTerminal());

  // Deleting asks first: No keeps the terminal, Yes removes it.
  EXPECT_FALSE(form->DeleteTerminal());
  EXPECT_EQ(W->Terminals->GetTerminals().size(), 2);
  Answers.push_back(mrYes);
  form->DeleteButton()->click();
  const QString question = U("Usunąć terminal Magazyn - skaner? Przy następnym połączeniu zarejestruje się ponownie i "
                             "będzie czekał na zatwierdzenie.");
  // Both questions are recorded with the same text, title, No as the default button and "Usuń" on
  // the Yes button.
  EXPECT_EQ(Questions, (QStringList{question, question}));
  EXPECT_EQ(QuestionTitles, (QStringList{U("Terminale WMS"), U("Terminale WMS")}));
  EXPECT_EQ(DefaultButtons, (QList<TAppDialogButton>{dbNo, dbNo}));
  EXPECT_EQ(YesCaptions, (QStringList{U("Usuń"), U("Usuń")}));
  EXPECT_EQ(form->StatusText(), U("Usunięto terminal Magazyn - skaner."));
  EXPECT_EQ(TerminalRows(*form).size(), 1);
  // After the deletion the selection moves to the remaining terminal.
  EXPECT_EQ(form->Terminals()[form->SelectedIndex()].Id, other);

  // Registering again, the device waits for approval.
  AddTerminal(U("device-0001"), U("Skaner 1"), false);
  form->LoadData(0);
  EXPECT_TRUE(TerminalRows(*form).contains(U("Skaner 1|oczekuje na zatwierdzenie||4.03.2026 10:30||0")));
}

TEST_F(WmsTerminalsForm, ATerminalDeletedMeanwhileIsRefusedAndKeptUntilRefresh) {
  const int32_t id = AddTerminal(U("device-0001"), U("Skaner 1"), false);
  auto form = Window();
  ASSERT_TRUE(form->SelectTerminal(id));
  // The terminal is removed behind the window's back; the window still holds it as selected.
  W->Terminals->DeleteTerminal(id);
  // Both commands are checked the same way: refused with the not-found error and the stale row
  // kept in the grid.
  for (const auto& command : {std::function<bool()>([&] { return form->Approve(); }),
                              std::function<bool()>([&] { return form->ToggleBlock(); })}) {
    EXPECT_FALSE(command());
    EXPECT_EQ(form->StatusText(), U("Nie znaleziono terminala - mógł zostać usunięty."));
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_EQ(GridRowCount(form->TerminalView()), 1);
  }
  // Only a refresh drops the deleted terminal from the grid.
  form->RefreshButton()->click();
  EXPECT_EQ(GridRowCount(form->TerminalView()), 0);
}

TEST_F(WmsTerminalsForm, TheNameDialogWantsANameAndGivesItBackTrimmed) {
  // The dialog starts from the given name and limits the edit to 100 characters.
  TfrmWmsTerminalName dialog(nullptr, U("Skaner 1"));
  dialog.show();
  EXPECT_EQ(dialog.TitleText()->text(), U("Nazwa terminala"));
  EXPECT_EQ(dialog.SubtitleText()->text(), U("Nazwa widoczna na liście terminali i sesji"));
  EXPECT_EQ(dialog.NameEdit()->text(), U("Skaner 1"));
  EXPECT_EQ(dialog.NameEdit()->maxLength(), 100);
  // A name of blanks only is refused: the dialog stays open with an error status.
  dialog.NameEdit()->setText(U("   "));
  dialog.SaveButton()->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.StatusText(), U("Podaj nazwę terminala."));
  EXPECT_TRUE(dialog.StatusIsError());

  // Through Execute: "Zapisz" with a name gives it back trimmed, "Anuluj" leaves the name.
  for (const bool save : {true, false}) {
    // OnWindow is called when Execute shows the dialog; it types a name with blanks around it and
    // closes with the chosen button.
    OnWindow = [save](QDialog& ADialog) {
      auto& name = dynamic_cast<TfrmWmsTerminalName&>(ADialog);
      name.NameEdit()->setText(QStringLiteral("  Rampa 2 "));
      (save ? name.SaveButton() : name.CancelButton())->click();
      return name.result();
    };
    QString name = U("Skaner 1");
    // Execute returns true only for "Zapisz", and only then is the name replaced, trimmed.
    EXPECT_EQ(TfrmWmsTerminalName::Execute(name), save);
    EXPECT_EQ(name, save ? U("Rampa 2") : U("Skaner 1"));
  }
}

TEST_F(WmsTerminalsForm, DrawnForALook) {
  // Drawing runs only when a PNG folder is configured; otherwise the test is skipped.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_WMSUI_PNG not set";
  const int32_t jan = AddUser(U("jan"), U("Jan Kowalski"));
  const int32_t first = AddTerminal(U("device-0001"), U("Skaner A"), true, false, U("192.168.1.21"));
  AddTerminal(U("device-0002"), U("Skaner B"), false, true);
  AddTerminal(U("device-0003"), U("Zebra TC21"), false);
  AddSession(jan, first, W->FirmId);
  StoreAddress(U("http://192.168.1.10:8088/wms"));
  auto form = Window();
  form->resize(1100, 620);
  Draw(*form, U("terminals"));
  form->resize(800, 480);
  Draw(*form, U("terminals-800"));
  // Tab 2 is drawn as the server tab and tab 1 as the sessions tab, each at the full window size.
  form->Tabs()->SetTabIndex(2);
  form->resize(1100, 620);
  Draw(*form, U("terminals-server"));
  form->Tabs()->SetTabIndex(1);
  Draw(*form, U("terminals-sessions"));
  auto viewer = Window(TTestWmsWorld::ViewOnlyAccess());
  viewer->resize(1100, 620);
  // The view-only window is drawn to show its disabled commands and the read-only note.
  Draw(*viewer, U("terminals-readonly"));
  TfrmWmsTerminalName name(nullptr, U("Skaner A"));
  name.show();
  Draw(name, U("terminal-name"));
}
