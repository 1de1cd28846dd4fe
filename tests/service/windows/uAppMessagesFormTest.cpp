// The messages window over a real SQLite store: list, filters, read marks, the page and its links,
// printing, the download on demand against the loopback service, and a window that cannot open.
#include "common/uAppDateText.h"
#include "service/uAppMessageText.h"
#include "service/windows/uAppMessagesForm.h"
#include "service/windows/uAppServiceLinks.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "uServiceWindowsTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Gives 10:00 on the given day of March 2026; the day must be valid for that month.
QDateTime At(int ADay) { return QDateTime(QDate(2026, 3, ADay), QTime(10, 0)); }

class MessagesForm : public TServiceWindowsTest {
protected:
  void SetUp() override {
    TServiceWindowsTest::SetUp();
    // Link clicks are recorded instead of opened; the previous opener is put back in TearDown,
    // before the base teardown runs.
    FPreviousOpener = TAppServiceLinks::SetOpener([this](const QUrl& AUrl) { Opened << AUrl.toString(); });
  }
  void TearDown() override {
    TAppServiceLinks::SetOpener(FPreviousOpener);
    TServiceWindowsTest::TearDown();
  }
  // Three messages, the newest first in the list: 3 (important), 2, 1.
  void KeepThree() {
    // Message 3 is the only important one. Being the newest, it is listed first and opened by
    // default.
    Keep({StoredMessage(1, At(1), QStringLiteral("Inwentaryzacja krok po kroku")),
          StoredMessage(2, At(2), QStringLiteral("Nowa wersja programu")),
          StoredMessage(3, At(3), QStringLiteral("Przerwa w działaniu serwera"), true)});
  }
  // Each form reads the fixture's Settings. Id 0 opens the newest message, while a nonzero id
  // opens that message, as the last lines of the opening test show. OnChanged calls are counted.
  std::unique_ptr<TfrmAppMessages> Window(int32_t AId = 0) {
    auto form = std::make_unique<TfrmAppMessages>(nullptr, Settings(), AId);
    form->OnChanged = [this] { ++ChangeCalls; };
    return form;
  }
  // Scans the grid rows for the id and returns its state text, or "(brak)" when the message is not
  // listed.
  static QString State(const TfrmAppMessages& AForm, int32_t AId) {
    for (int row = 0; row < GridRowCount(AForm.View()); ++row)
      if (GridValue(AForm.View(), row, TfrmAppMessages::colId).toInt() == AId)
        return GridValue(AForm.View(), row, TfrmAppMessages::colState).toString();
    return QStringLiteral("(brak)");
  }
  static QList<int32_t> Listed(const TfrmAppMessages& AForm) {
    QList<int32_t> ids;
    // Reads the form's loaded messages rather than the grid, in the order they were loaded.
    for (const TAppMessage& message : AForm.Messages()) ids << message.Id;
    return ids;
  }
  static void Elapse(QTimer* ATimer) { QMetaObject::invokeMethod(ATimer, "timeout"); }

  QStringList Opened;
  int ChangeCalls = 0;

private:
  TAppServiceLinks::TOpener FPreviousOpener;
};

TEST_F(MessagesForm, AnEmptyStoreShowsItsPageTheNeverDownloadedStatusAndTheLayout) {
  auto form = Window();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Wiadomości"));
  EXPECT_EQ(form->SubtitleText()->text(), QStringLiteral("Poradniki i komunikaty QEL Software"));
  EXPECT_EQ(form->Html(), TAppMessageText::HtmlPage(QString(), QString(), TfrmAppMessages::EmptyStoreText()));
  EXPECT_TRUE(form->Html().contains(QStringLiteral("Nie ma jeszcze wiadomości. Program pobiera je z serwera QEL")));
  EXPECT_EQ(form->StatusText(),
            QStringLiteral("Wiadomości: 0, nieprzeczytane: 0. Ostatnie pobieranie z serwera QEL: jeszcze nie pobierano."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->View()->NoDataText(), QStringLiteral("<Brak wiadomości>"));
  QStringList captions;
  // Collects only the footer items that are push buttons, in layout order.
  for (TAppLayoutItem* item : form->Footer()->Items())
    if (auto* button = qobject_cast<QPushButton*>(item->Control())) captions << button->text();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Pobierz teraz"), QStringLiteral("Oznacz jako nieprzeczytaną"),
                                   QStringLiteral("Drukuj..."), QStringLiteral("Zamknij")}));
  QStringList columns;
  // Position 0 is not checked; the captions compared start at position 1.
  for (int c = 1; c < form->View()->ColumnCount(); ++c) columns << form->View()->ColumnAtPosition(c)->Caption();
  EXPECT_EQ(columns, (QStringList{QStringLiteral("Data"), QStringLiteral("Tytuł"), QStringLiteral("Kategoria"),
                                  QStringLiteral("Priorytet"), QStringLiteral("Stan")}));
  EXPECT_TRUE(form->DownloadButton()->isEnabled());
  EXPECT_FALSE(form->UnreadButton()->isEnabled());
  EXPECT_FALSE(form->PrintButton()->isEnabled());
  EXPECT_EQ(form->SearchEdit()->maxLength(), 100);
  EXPECT_EQ(form->Dates()->Preset(), drpAll);
  form->show();
  QApplication::processEvents();
  // Once the form is shown, the search box has the keyboard focus.
  EXPECT_EQ(QApplication::focusWidget(), form->SearchEdit());
}

TEST_F(MessagesForm, OpeningMarksReadShowsTheDetailsAndCallsTheChangeProcedure) {
  KeepThree();
  auto form = Window();
  // The newest opens first and is read at once.
  EXPECT_EQ(Listed(*form), (QList<int32_t>{3, 2, 1}));
  // The newest message opens and is marked read at once, while the others stay "Nowa".
  EXPECT_EQ(form->Current().Id, 3);
  EXPECT_EQ(State(*form, 3), QStringLiteral("Przeczytana"));
  EXPECT_EQ(State(*form, 2), QStringLiteral("Nowa"));
  EXPECT_EQ(GridValue(form->View(), 0, TfrmAppMessages::colPriority).toString(), QStringLiteral("Ważna"));
  EXPECT_EQ(form->Html(), TAppMessageText::HtmlPage(QStringLiteral("Przerwa w działaniu serwera"),
                                                    TAppDateText::DateText(QDate(2026, 3, 3)) +
                                                        QStringLiteral("  ·  Poradnik  ·  Ważna"),
                                                    QStringLiteral("Treść wiadomości 3")));
  // The stored messages came with a check (the store's apply): its time shows.
  const QString status = QStringLiteral("Wiadomości: 3, nieprzeczytane: 2. Ostatnie pobieranie z serwera QEL: ") +
                         TAppDateText::DateTimeText(Store().LastCheck()) + QStringLiteral(".");
  // Comparing as std::string makes a failure print both texts readably.
  EXPECT_EQ(form->StatusText().toStdString(), status.toStdString());
  EXPECT_TRUE(form->UnreadButton()->isEnabled());
  EXPECT_TRUE(form->PrintButton()->isEnabled());

  // Another row: read, the change procedure called once; the open one again changes nothing.
  ASSERT_TRUE(LocateGridKey(form->View(), 1, TfrmAppMessages::colId));
  EXPECT_EQ(form->Current().Id, 1);
  // Opening message 1 marks it read and calls OnChanged once.
  EXPECT_EQ(ChangeCalls, 1);
  EXPECT_EQ(Store().UnreadCount(5), 1);
  // Counting with another argument still gives 3, so the mark made here does not apply there.
  EXPECT_EQ(Store().UnreadCount(6), 3);  // read marks are the user's
  ASSERT_TRUE(LocateGridKey(form->View(), 3, TfrmAppMessages::colId));
  // Message 3 was already read, so going back to it does not call OnChanged again.
  EXPECT_EQ(ChangeCalls, 1);

  // Marking unread brings the count and the row back.
  form->UnreadButton()->click();
  EXPECT_EQ(State(*form, 3), QStringLiteral("Nowa"));
  EXPECT_EQ(ChangeCalls, 2);
  EXPECT_EQ(Store().UnreadCount(5), 2);
  // The open message is now unread, so the button to mark it unread turns off.
  EXPECT_FALSE(form->UnreadButton()->isEnabled());
  // The status again says unread 2: it was 2 at opening, went to 1 when message 1 was read, and
  // returned to 2 when message 3 was marked unread.
  EXPECT_EQ(form->StatusText().toStdString(), status.toStdString());

  // A requested message opens instead of the newest.
  auto second = Window(2);
  // A requested id wins over the newest.
  EXPECT_EQ(second->Current().Id, 2);
}

TEST_F(MessagesForm, DetailsLine) {
  struct TCase {
    QString Category;
    bool Important;
    QString Tail;
  };
  // The tail after the date is "  ·  " plus the category, with "  ·  Ważna" added when important.
  // An empty category still leaves one separator.
  const TCase cases[] = {{QStringLiteral("Poradnik"), false, QStringLiteral("  ·  Poradnik")},
                         {QStringLiteral("Komunikat"), true, QStringLiteral("  ·  Komunikat  ·  Ważna")},
                         {QString(), false, QStringLiteral("  ·  ")}};
  for (const TCase& c : cases) {
    TAppMessage message = StoredMessage(1, At(9), QStringLiteral("T"), c.Important);
    message.Category = c.Category;
    EXPECT_EQ(TfrmAppMessages::DetailsText(message), TAppDateText::DateText(QDate(2026, 3, 9)) + c.Tail);
  }
}

TEST_F(MessagesForm, TypingReloadsAfterThePauseEnterAndTheOtherFiltersAtOnce) {
  KeepThree();
  auto form = Window();
  form->show();
  QApplication::processEvents();
  const int loads = form->LoadCount();
  QTest::keyClicks(form->SearchEdit(), QStringLiteral("wer"));
  EXPECT_TRUE(form->SearchTimer()->isActive());
  // Typing restarts a 400 ms timer, so no load happens until it fires.
  EXPECT_EQ(form->SearchTimer()->interval(), 400);
  EXPECT_EQ(form->LoadCount(), loads);
  Elapse(form->SearchTimer());
  EXPECT_FALSE(form->SearchTimer()->isActive());
  EXPECT_EQ(form->LoadCount(), loads + 1);
  EXPECT_EQ(Listed(*form), (QList<int32_t>{3, 2}));  // "serwera", "wersja"
  EXPECT_EQ(form->Filter().Query, QStringLiteral("wer"));

  // "s" makes the text "wers", and Return loads at once, leaving only message 2.
  QTest::keyClicks(form->SearchEdit(), QStringLiteral("s"));
  EXPECT_TRUE(form->SearchTimer()->isActive());
  QTest::keyClick(form->SearchEdit(), Qt::Key_Return);
  EXPECT_FALSE(form->SearchTimer()->isActive());
  EXPECT_EQ(form->LoadCount(), loads + 2);
  EXPECT_EQ(Listed(*form), (QList<int32_t>{2}));
  EXPECT_EQ(form->Current().Id, 2);

  // A filter that hides everything: no message open, the store is not empty.
  form->SearchEdit()->clear();
  // The checkbox reloads at once, with no pause; clearing the text first drops the "wers" filter.
  form->UnreadOnly()->setChecked(true);
  EXPECT_EQ(form->LoadCount(), loads + 3);
  EXPECT_EQ(Listed(*form), (QList<int32_t>{1}));  // 3 and 2 were read by opening
  // The range 2 to 3 March leaves out message 1, the only unread one, so nothing is listed.
  form->Dates()->SetRange(TAppDateRange::Make(QDate(2026, 3, 2), QDate(2026, 3, 3)));
  EXPECT_EQ(form->LoadCount(), loads + 4);
  EXPECT_TRUE(Listed(*form).isEmpty());
  EXPECT_EQ(form->Current().Id, 0);
  // With messages stored but none listed, the page asks the user to pick one, and printing is off.
  EXPECT_EQ(form->Html(), TAppMessageText::HtmlPage(QString(), QString(), QStringLiteral("Wybierz wiadomość z listy.")));
  EXPECT_FALSE(form->PrintButton()->isEnabled());
  EXPECT_EQ(form->Browser()->toPlainText().trimmed(), QStringLiteral("Wybierz wiadomość z listy."));
}

TEST_F(MessagesForm, LinksLeaveTheProgramInTheirOwnCaseAndOthersGoNowhere) {
  Keep({StoredMessage(1, At(1), QStringLiteral("Linki"), false,
                      QStringLiteral("Zobacz [instrukcję](https://qel.example/Pomoc/Instrukcja?Id=AbC)."))});
  auto form = Window();
  form->show();
  QApplication::processEvents();
  const QString html = form->Html();
  EXPECT_TRUE(form->Browser()->toHtml().contains(QStringLiteral("https://qel.example/Pomoc/Instrukcja?Id=AbC")));
  // Of the four clicks, only https and mailto reach the opener. The mailto scheme is lowercased
  // while the address keeps its case; javascript and file go nowhere.
  emit form->Browser()->anchorClicked(QUrl(QStringLiteral("https://qel.example/Pomoc/Instrukcja?Id=AbC")));
  emit form->Browser()->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
  emit form->Browser()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
  emit form->Browser()->anchorClicked(QUrl(QStringLiteral("MAILTO:Biuro@Qel.example")));
  EXPECT_EQ(Opened, (QStringList{QStringLiteral("https://qel.example/Pomoc/Instrukcja?Id=AbC"),
                                 QStringLiteral("mailto:Biuro@Qel.example")}));
  // Clicks never change the page or the open message.
  EXPECT_EQ(form->Html(), html);
  EXPECT_EQ(form->Current().Id, 1);
  EXPECT_TRUE(form->Browser()->toPlainText().contains(QStringLiteral("Zobacz instrukcję.")));

  struct TCase {
    QString Address;
    bool External;
  };
  // External means http, https or mailto, with spaces around the text and the scheme's case
  // ignored. Ftp, javascript and the empty string are refused.
  for (const TCase& c : {TCase{QStringLiteral("  HTTPS://qel.example/A "), true}, TCase{QStringLiteral("http://x"), true},
                         TCase{QStringLiteral("mailto:a@b"), true}, TCase{QStringLiteral("ftp://x"), false},
                         TCase{QStringLiteral("javascript:x"), false}, TCase{QString(), false}})
    EXPECT_EQ(TAppServiceLinks::IsExternalLink(c.Address), c.External) << c.Address.toStdString();
  Opened.clear();
  // Open trims the text and lowercases the scheme before passing it to the opener, while the path
  // keeps its case.
  EXPECT_TRUE(TAppServiceLinks::Open(QStringLiteral("  HTTPS://qel.example/Aa ")));
  EXPECT_EQ(Opened, QStringList{QStringLiteral("https://qel.example/Aa")});
}

TEST_F(MessagesForm, PrintingWaitsForThePageThenGoesThroughThePrintDialog) {
  Keep({StoredMessage(1, At(1), QStringLiteral("Wydruk wiadomości"), false, QStringLiteral("Treść do wydruku."))});
  auto form = Window();
  // Before the form is shown the page has not loaded, so Print fails and reports it as an error
  // status.
  EXPECT_FALSE(form->Print());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Wiadomość jeszcze się wczytuje - spróbuj za chwilę."));
  EXPECT_TRUE(form->StatusIsError());

  form->show();
  QApplication::processEvents();
  const QString pdf = Folder.File(QStringLiteral("wiadomosc.pdf"));
  QStringList shown;
  // The responder takes the place of the modal run. It sets the print dialog to write a PDF into
  // the test folder and accepts, so clicking Print writes that file.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    shown << ADialog.objectName();
    auto& dialog = dynamic_cast<QPrintDialog&>(ADialog);
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  });
  form->PrintButton()->click();
  EXPECT_EQ(shown, QStringList{QStringLiteral("PrintDialog")});
  QProcess process;
  // Needs pdftotext on PATH; "-" sends the text to standard output.
  process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  process.waitForFinished(30000);
  const QString text = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QStringLiteral("Wydruk wiadomości"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Treść do wydruku."))) << text.toStdString();

  // A rejected print dialog makes Print return false.
  TAppModal::SetResponder([](QDialog&) { return int(QDialog::Rejected); });
  EXPECT_FALSE(form->Print());
}

TEST_F(MessagesForm, DownloadOutcomes) {
  Service.AddMessage(WireMessage(1, 11, QStringLiteral("Pierwsza")));
  Service.AddMessage(WireMessage(2, 12, QStringLiteral("Druga")));
  auto form = Window();
  form->DownloadButton()->click();
  // While a download runs, its button is disabled and the status says so.
  EXPECT_TRUE(form->Downloading());
  EXPECT_FALSE(form->DownloadButton()->isEnabled());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Pobieranie wiadomości z serwera QEL..."));
  form->StartDownload();  // ignored while one runs
  Wait();
  // One request proves that the second StartDownload was ignored.
  EXPECT_EQ(Service.RequestCount(), 1);
  EXPECT_FALSE(form->Downloading());
  EXPECT_TRUE(form->DownloadButton()->isEnabled());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Pobrano wiadomości: nowe 2, zmienione 0, wycofane 0."));
  EXPECT_EQ(Listed(*form).size(), 2);
  EXPECT_NE(form->Current().Id, 0);
  EXPECT_GE(ChangeCalls, 2);  // the read mark of the opened one and the download
  EXPECT_TRUE(Logged(QStringLiteral("[INFORMACJA] Wiadomości z serwera QEL: nowych 2, zmienionych 0, wycofanych 0.")));

  // The service holds the same two messages, so the second download finds nothing new, yet it
  // still records a last check time.
  form->StartDownload();
  Wait();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Nie ma nowych wiadomości."));
  EXPECT_TRUE(Store().LastCheck().isValid());

  // From here the service answers 500 with an error body. The download then fails with an error
  // status, a warning in the log, the button enabled again and the two stored messages kept.
  Service.SetHandler([](const TTestServiceRequest&) {
    return TTestServiceReply{500, QByteArrayLiteral("{\"ok\":false,\"error\":\"INTERNAL\",\"message\":\"awaria\"}"), 0};
  });
  form->StartDownload();
  Wait();
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Nie pobrano wiadomości: "))) << form->StatusText().toStdString();
  EXPECT_TRUE(form->DownloadButton()->isEnabled());
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Wiadomości z serwera QEL: ")));
  EXPECT_EQ(Listed(*form).size(), 2);
}

TEST_F(MessagesForm, ADownloadRunningWhenTheWindowClosesIsDropped) {
  Service.AddMessage(WireMessage(1, 11));
  auto form = Window();
  // The window is destroyed while its request is in flight. The service still sees the request,
  // but the answer is never applied to the store.
  form->StartDownload();
  form.reset();
  Wait();
  EXPECT_EQ(Service.RequestCount(), 1);
  EXPECT_EQ(Store().Count(), 0);
  EXPECT_EQ(Store().Revision(), 0);
}

TEST_F(MessagesForm, WithoutAConnectionTheWindowTellsAndLogs) {
  TAppMessageSettings settings = Settings();
  // The connection getter returns null, so Execute refuses to open the window.
  settings.Connection = [] { return static_cast<TDbConnection*>(nullptr); };
  QStringList dialogs;
  // Records the title and message of each dialog and answers OK, so no real dialog waits for
  // input.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    if (auto* dialog = dynamic_cast<TfrmAppDialog*>(&ADialog))
      dialogs << dialog->Options().Title + QStringLiteral(": ") + dialog->Options().Message;
    return int(mrOk);
  });
  const QString text = QStringLiteral("Wiadomości wymagają połączenia z bazą danych programu (SQL Server albo SQLite).");
  EXPECT_FALSE(TfrmAppMessages::Execute(settings, 0, {}));
  EXPECT_EQ(dialogs, QStringList{QStringLiteral("Wiadomości: ") + text});
  // The failure is also written to the log at error level with the same text.
  EXPECT_TRUE(LogLines().contains(QStringLiteral("[BŁĄD] Nie otwarto wiadomości: ") + text)) << LogLines().join('\n').toStdString();

  // A closed connection counts as none.
  Db->Disconnect();
  dialogs.clear();
  // With the database disconnected, the default Settings fail the same way and show one dialog.
  EXPECT_FALSE(TfrmAppMessages::Execute(Settings(), 0, {}));
  EXPECT_EQ(dialogs.size(), 1);
}

// Writes the window to PNG files when VARENTA_UI_PNG names a folder.
TEST_F(MessagesForm, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_UI_PNG");
  // The test is skipped unless the variable names an output folder.
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_UI_PNG not set";
  QDir().mkpath(folder);
  const QString content = QStringLiteral(
      "## Co nowego\n\nW tej wersji **poprawiliśmy** wydruk dokumentów *WZ* i dodaliśmy:\n\n"
      "- numery partii na wydruku,\n- daty ważności,\n- eksport do `CSV`.\n\n"
      "1. Otwórz dokument.\n2. Wybierz „Drukuj”.\n\n"
      "> Uwaga: po aktualizacji uruchom program ponownie.\n\n"
      "| Funkcja | Wersja |\n|---|---|\n| Partie | 2.4 |\n| Daty ważności | 2.4 |\n\n"
      "```\nvarenta --kopia\n```\n\nWięcej na https://qel.example/Pomoc oraz [w instrukcji](https://qel.example/Instrukcja).");
  TAppMessages messages;
  messages << StoredMessage(1, At(1), QStringLiteral("Inwentaryzacja krok po kroku"));
  // Message 2 carries headings, lists, a quote, a table, code and links, and the windows below
  // open on it.
  messages << StoredMessage(2, At(2), QStringLiteral("Nowa wersja programu 2.4 - wydruk partii i dat ważności"), false,
                            content);
  messages << StoredMessage(3, At(3), QStringLiteral("Przerwa w działaniu serwera"), true);
  Keep(messages);
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // A fresh window is built for each theme, so it is drawn fully in that theme.
    auto form = Window(2);
    form->show();
    form->resize(1100, form->height());
    QApplication::processEvents();
    ASSERT_TRUE(form->grab().save(folder + QStringLiteral("/messages-1100-") + mode + QStringLiteral(".png")));
    form->resize(800, 480);
    QApplication::processEvents();
    ASSERT_TRUE(form->grab().save(folder + QStringLiteral("/messages-800-") + mode + QStringLiteral(".png")));
  }
}

} // namespace
