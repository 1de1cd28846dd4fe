// The questions window over a real SQLite store and the loopback service: the thread page, the list and
// its read marks, the buttons and their hints, the paired download, asking and closing a question, and a
// window that cannot open.
#include "common/uAppDateText.h"
#include "service/uAppMessageText.h"
#include "service/windows/uAppFaqView.h"
#include "service/windows/uAppQuestionAskForm.h"
#include "service/windows/uAppQuestionsForm.h"
#include "service/windows/uAppServiceLinks.h"
#include "ui/uAppDialog.h"
#include "ui/uAppLabel.h"
#include "ui/uAppTheme.h"
#include "uQuestionWindowsTestSupport.h"

#include <QPushButton>
#include <QTextBrowser>

namespace {

// Builds windows for user 5 and counts the OnChanged and OnSent callbacks, which tests compare
// against what they drove.
class QuestionsForm : public TQuestionWindowsTest {
protected:
  void TearDown() override {
    // Replacement is a static hook for the ask window, so it is cleared here or it would carry
    // over into later tests.
    TfrmAppQuestionAsk::Replacement = nullptr;
    TQuestionWindowsTest::TearDown();
  }
  // AFocus is the id of the thread to open on, 0 for none; AAdmin shows every user's questions.
  std::unique_ptr<TfrmAppQuestions> Window(int APage = TfrmAppQuestions::pgQuestions, int32_t AFocus = 0,
                                           bool AAdmin = false) {
    auto form = std::make_unique<TfrmAppQuestions>(nullptr, QuestionSettings(5, AAdmin), APage, AFocus);
    form->OnChanged = [this] { ++ChangeCalls; };
    form->OnSent = [this] { ++SentCalls; };
    return form;
  }
  // Finds a row by its id column rather than its position, because the list is sorted newest
  // first; "(brak)" marks an id that is not listed.
  static QString Cell(const TfrmAppQuestions& AForm, int32_t AId, int AColumn) {
    for (int row = 0; row < GridRowCount(AForm.View()); ++row)
      if (GridValue(AForm.View(), row, TfrmAppQuestions::colId).toInt() == AId)
        return GridValue(AForm.View(), row, AColumn).toString();
    return QStringLiteral("(brak)");
  }
  static QList<int32_t> Listed(const TfrmAppQuestions& AForm) {
    QList<int32_t> ids;
    for (const TAppQuestionThread& thread : AForm.Threads()) ids << thread.Id;
    return ids;
  }
  // The expected status line; when the store has no valid last check it ends with the
  // not-yet-downloaded text.
  QString Status(int AThreads, int AUnread) {
    const QDateTime last = Questions().LastCheck();
    return QStringLiteral("Pytania: %1, nowe odpowiedzi: %2. Ostatnie pobieranie z serwera QEL: %3.")
        .arg(AThreads)
        .arg(AUnread)
        .arg(last.isValid() ? TAppDateText::DateTimeText(last) : QStringLiteral("jeszcze nie pobierano"));
  }

  int ChangeCalls = 0;
  int SentCalls = 0;
};

TEST_F(QuestionsForm, TheThreadPageIsTheGoldenText) {
  TAppQuestionThread thread;
  thread.Id = 42;
  thread.Subject = QStringLiteral("Korekta <WZ>");
  thread.Area = QStringLiteral("Magazyn");
  thread.Status = aqsAnswered;
  thread.AuthorName = QStringLiteral("Anna Nowak");
  thread.DeleteAt = QDateTime(QDate(2026, 7, 1), QTime(12, 0));
  const QDateTime first(QDate(2026, 4, 1), QTime(9, 5));
  const QDateTime second(QDate(2026, 4, 2), QTime(14, 30));
  // Client content mixes CRLF, CR and LF with < and &, so every line break must become <br> and
  // the text be escaped, while the answer entry goes through TAppMessageText::ToHtml.
  thread.Entries << QuestionEntry(1, aqfClient, QStringLiteral("Linia 1\r\nLinia <2>\rLinia 3\nkoniec & już"), first,
                                  QStringLiteral("Anna Nowak"))
                 << QuestionEntry(2, aqfQel, QStringLiteral("Zrób to **tak**."), second)
                 << QuestionEntry(3, aqfClient, QStringLiteral("Dzięki"), second.addSecs(60));
  // Replaces the page's </head> in the expected text, which is why the style string ends with it.
  const QString style = QStringLiteral(
      "<style>.entry{margin:10px 0;padding:6px 12px;border-left:4px solid #c8c8c8}.entry.qel{border-left-color:"
      "#1a5fa8;background:#f3f7fc}.who{color:#707070;font-size:9pt;margin:0 0 4px 0}.text{margin:4px 0}</style></head>");
  const QString entries =
      QStringLiteral("<div class=\"entry client\"><div class=\"who\">Anna Nowak  ·  ") + TAppDateText::DateTimeText(first) +
      QStringLiteral("</div><p class=\"text\">Linia 1<br>Linia &lt;2&gt;<br>Linia 3<br>koniec &amp; już</p></div>"
                     "<div class=\"entry qel\"><div class=\"who\">QEL Software  ·  ") +
      TAppDateText::DateTimeText(second) + QStringLiteral("</div>") + TAppMessageText::ToHtml(QStringLiteral("Zrób to **tak**.")) +
      QStringLiteral("</div><div class=\"entry client\"><div class=\"who\">Klient  ·  ") +
      TAppDateText::DateTimeText(second.addSecs(60)) + QStringLiteral("</div><p class=\"text\">Dzięki</p></div>");
  // Used in the details to show when the thread will be removed.
  const QString usuniecie = QStringLiteral("  ·  usunięcie ") + TAppDateText::DateText(QDate(2026, 7, 1));
  // The author's name appears in the details only when ThreadHtml is asked for it, as for an
  // administrator.
  for (const bool author : {true, false}) {
    const QString details = QStringLiteral("Nr 42  ·  Magazyn  ·  ") + QuestionStatusText(aqsAnswered) +
                            (author ? QStringLiteral("  ·  Anna Nowak") : QString()) + usuniecie;
    QString expected = TAppMessageText::HtmlPage(thread.Subject, details, QString());
    // The 7 is the length of the "</head>" being replaced; the same goes for "</body>" on the next
    // line.
    expected.replace(expected.indexOf(QStringLiteral("</head>")), 7, style);
    expected.replace(expected.indexOf(QStringLiteral("</body>")), 7, entries + QStringLiteral("</body>"));
    TAppQuestionThread copy = thread;
    // A client entry without an author is labelled with the generic client name in the expected
    // entries.
    copy.Entries[2].Author.clear();
    EXPECT_EQ(TfrmAppQuestions::ThreadHtml(copy, author).toStdString(), expected.toStdString());
  }
  // Without a removal date and an author the details end with the status.
  TAppQuestionThread plain = thread;
  plain.DeleteAt = QDateTime();
  plain.Entries.clear();
  EXPECT_TRUE(TfrmAppQuestions::ThreadHtml(plain, true)
                  .contains(TAppMessageText::HtmlEscape(QStringLiteral("Nr 42  ·  Magazyn  ·  ") +
                                                        QuestionStatusText(aqsAnswered) + QStringLiteral("  ·  Anna Nowak"))));
}

TEST_F(QuestionsForm, AnEmptyStoreShowsThePlaceholderTheEmptyListAndTheLimit) {
  auto form = Window();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Pytania i odpowiedzi"));
  EXPECT_EQ(form->SubtitleText()->text(), QStringLiteral("Odpowiedzi QEL Software i Twoje pytania do QEL"));
  // An empty store gives a page with no subject or details and the no-questions text as its body.
  EXPECT_EQ(form->Html(), TAppMessageText::HtmlPage(QString(), QString(), TfrmAppQuestions::NoQuestionsText()));
  EXPECT_EQ(TfrmAppQuestions::NoQuestionsText(),
            QStringLiteral("Nie ma jeszcze pytań. „Zadaj pytanie…” wysyła pytanie do QEL Software - odpowiedź pojawi się "
                           "tutaj (program pobiera ją z serwera QEL)."));
  EXPECT_EQ(form->View()->NoDataText(), QStringLiteral("<Brak pytań - „Zadaj pytanie…” wysyła pytanie do QEL Software>"));
  EXPECT_EQ(form->StatusText(), Status(0, 0));
  EXPECT_TRUE(form->StatusText().endsWith(QStringLiteral("jeszcze nie pobierano.")));
  EXPECT_TRUE(form->AskButton()->isEnabled());
  EXPECT_EQ(form->AskButton()->toolTip(), QStringLiteral("Nowe pytanie do QEL Software - odpowiedź zobaczysz w tym oknie"));
  EXPECT_FALSE(form->ReplyButton()->isEnabled());
  EXPECT_EQ(form->ReplyButton()->toolTip(), QStringLiteral("Wybierz pytanie z listy"));
  EXPECT_FALSE(form->CloseQuestionButton()->isEnabled());
  EXPECT_EQ(form->CloseQuestionButton()->toolTip(), QStringLiteral("Wybierz pytanie z listy"));
  EXPECT_EQ(form->DownloadButton()->toolTip(),
            QStringLiteral("Pobierz z serwera QEL pytania i odpowiedzi oraz odpowiedzi na Twoje pytania"));
  EXPECT_EQ(form->LimitLabel()->text(), TAppQuestionLimit().Text(QDateTime::currentDateTime()));
  EXPECT_EQ(form->LimitLabel()->toolTip(),
            QStringLiteral("Najwyżej 5 nowych pytań w ciągu 7 dni; dopisywanie do zadanych pytań nie jest ograniczone."));
  QStringList columns;
  for (int c = 0; c < form->View()->ColumnCount(); ++c) columns << form->View()->ColumnAtPosition(c)->Caption();
  EXPECT_EQ(columns, (QStringList{QStringLiteral("Nr"), QStringLiteral("Data"), QStringLiteral("Temat"),
                                  QStringLiteral("Obszar"), QStringLiteral("Stan"), QStringLiteral("Ostatni wpis"),
                                  QStringLiteral("Usunięcie"), QStringLiteral("Autor")}));

  // An exhausted stored limit disables asking, with the limit as the hint.
  TAppQuestionLimit limit;
  limit.Max = 3;
  limit.Days = 7;
  limit.Used = 3;
  // Saved before the window is built, because the window reads the limit when it is made.
  Questions().SaveLimit(limit);
  auto limited = Window();
  const QString text = limit.Text(QDateTime::currentDateTime());
  EXPECT_FALSE(limited->AskButton()->isEnabled());
  EXPECT_EQ(limited->AskButton()->toolTip().toStdString(), text.toStdString());
  EXPECT_EQ(limited->LimitLabel()->text().toStdString(), text.toStdString());
  EXPECT_EQ(limited->LimitLabel()->toolTip().toStdString(),
            QStringLiteral("Najwyżej 3 nowych pytań w ciągu 7 dni; dopisywanie do zadanych pytań nie jest ograniczone.").toStdString());
  // LimitHint formats from Max and Days only; Used has no effect on the hint.
  limit.Max = 4;
  limit.Days = 14;
  EXPECT_EQ(TfrmAppQuestions::LimitHint(limit),
            QStringLiteral("Najwyżej 4 nowych pytań w ciągu 14 dni; dopisywanie do zadanych pytań nie jest ograniczone."));
}

TEST_F(QuestionsForm, PageOneMarksTheFirstAnswerReadAndPageZeroWaitsForTheTab) {
  // Two threads belong to user 5 and thread 3 to user 6, so user 5's list holds only 2 and 1.
  KeepThreads({StoredThread(1, 1, QStringLiteral("Starsze"), 5, true), StoredThread(2, 2, QStringLiteral("Nowsze"), 5, true),
               StoredThread(3, 3, QStringLiteral("Cudze"), 6, true)});
  {
    // Opened on the FAQ page, thread 2 is current but not marked read until the questions tab is
    // shown; ShowPage then marks it and fires OnChanged once.
    auto faq = Window(TfrmAppQuestions::pgFaq);
    EXPECT_EQ(faq->ActivePage(), TfrmAppQuestions::pgFaq);
    EXPECT_EQ(Listed(*faq), (QList<int32_t>{2, 1}));  // only the user's own
    EXPECT_EQ(faq->Current().Id, 2);
    EXPECT_EQ(Cell(*faq, 2, TfrmAppQuestions::colState), QStringLiteral("Nowa odpowiedź"));
    EXPECT_EQ(Questions().UnreadAnswers(5, false), 2);
    EXPECT_EQ(ChangeCalls, 0);
    faq->ShowPage(TfrmAppQuestions::pgQuestions);
    EXPECT_EQ(Cell(*faq, 2, TfrmAppQuestions::colState), QuestionStatusText(aqsAnswered));
    EXPECT_EQ(Questions().UnreadAnswers(5, false), 1);
    EXPECT_EQ(ChangeCalls, 1);
    EXPECT_EQ(faq->StatusText(), Status(2, 1));
  }
  // Thread 2 is already read from the window before, so only thread 1 still counts, until it is
  // made current.
  auto form = Window(TfrmAppQuestions::pgQuestions);
  EXPECT_EQ(form->Current().Id, 2);
  EXPECT_EQ(Cell(*form, 1, TfrmAppQuestions::colState), QStringLiteral("Nowa odpowiedź"));
  ASSERT_TRUE(LocateGridKey(form->View(), 1, TfrmAppQuestions::colId));
  EXPECT_EQ(form->Current().Id, 1);
  EXPECT_EQ(Cell(*form, 1, TfrmAppQuestions::colState), QuestionStatusText(aqsAnswered));
  EXPECT_EQ(Questions().UnreadAnswers(5, false), 0);
  // Accepts either bold tag, whichever the answer's formatting produces.
  EXPECT_TRUE(form->Html().contains(QStringLiteral("Odpowiedź <strong>1</strong>")) ||
              form->Html().contains(QStringLiteral("Odpowiedź <b>1</b>")));
  // For a user who is not an administrator the author column is hidden and cannot be brought back
  // by customising the grid.
  EXPECT_FALSE(form->View()->ColumnAtPosition(TfrmAppQuestions::colAuthor)->Visible());
  EXPECT_FALSE(form->View()->ColumnAtPosition(TfrmAppQuestions::colAuthor)->VisibleForCustomization());

  // An administrator sees every question, with the author column and the author in the details.
  auto admin = Window(TfrmAppQuestions::pgFaq, 3, true);
  EXPECT_EQ(Listed(*admin), (QList<int32_t>{3, 2, 1}));
  EXPECT_EQ(admin->Current().Id, 3);
  EXPECT_TRUE(admin->View()->ColumnAtPosition(TfrmAppQuestions::colAuthor)->Visible());
  EXPECT_EQ(Cell(*admin, 3, TfrmAppQuestions::colAuthor), QStringLiteral("Użytkownik 6"));
  EXPECT_TRUE(admin->Html().contains(QStringLiteral("  ·  Użytkownik 6")));
}

TEST_F(QuestionsForm, TheButtonsFollowTheOpenThread) {
  // An unanswered thread that already has a second client entry, so no further entry is allowed
  // until an answer comes.
  TAppQuestionThread waiting = StoredThread(4, 4, QStringLiteral("Dwa wpisy"), 5, false);
  waiting.Entries << QuestionEntry(41, aqfClient, QStringLiteral("Jeszcze jedno"), waiting.CreatedAt.addSecs(60));
  waiting.LastEntryAt = waiting.CreatedAt.addSecs(60);
  KeepThreads({StoredThread(1, 1, QStringLiteral("Otwarte"), 5, true),
               StoredThread(2, 2, QStringLiteral("Zamknięte"), 5, true, aqsClosed), waiting});
  struct TCase {
    int32_t Id;
    bool Reply;
    QString ReplyHint;
    bool Close;
    QString CloseHint;
  };
  // Answered and open: both buttons; closed: neither; waiting with two entries: closing only.
  const TCase cases[] = {
      {1, true, QStringLiteral("Dopisz do wybranego pytania"), true, QStringLiteral("Zamknij wybrane pytanie (sprawa załatwiona)")},
      {2, false, QStringLiteral("Pytanie jest zamknięte - zadaj nowe pytanie"), false, QStringLiteral("Pytanie jest już zamknięte")},
      {4, false, QStringLiteral("Poczekaj na odpowiedź QEL - przed odpowiedzią można dopisać jeden wpis"), true,
       QStringLiteral("Zamknij wybrane pytanie (sprawa załatwiona)")},
  };
  auto form = Window();
  for (const TCase& c : cases) {
    ASSERT_TRUE(LocateGridKey(form->View(), c.Id, TfrmAppQuestions::colId));
    EXPECT_EQ(form->Current().Id, c.Id);
    EXPECT_EQ(form->ReplyButton()->isEnabled(), c.Reply) << c.Id;
    EXPECT_EQ(form->ReplyButton()->toolTip(), c.ReplyHint);
    EXPECT_EQ(form->CloseQuestionButton()->isEnabled(), c.Close) << c.Id;
    EXPECT_EQ(form->CloseQuestionButton()->toolTip(), c.CloseHint);
  }
}

TEST_F(QuestionsForm, ADownloadRunsAsAPairAndEndsOnce) {
  Service.AddQuestion(WireThread(7, 10));
  Service.AddFaq(WireFaq(1, 5, QStringLiteral("Jak zrobić inwentaryzację?")));
  auto form = Window(TfrmAppQuestions::pgFaq);
  // One click starts both downloads; the status shows the busy text and the download and ask
  // buttons are off until both end.
  form->DownloadButton()->click();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Pobieranie pytań i odpowiedzi z serwera QEL..."));
  EXPECT_TRUE(form->Downloading());
  EXPECT_FALSE(form->DownloadButton()->isEnabled());
  EXPECT_FALSE(form->AskButton()->isEnabled());
  form->StartDownload();  // not a second pair
  Wait();
  EXPECT_EQ(Requests(QStringLiteral("questions")), 1);
  EXPECT_EQ(Requests(QStringLiteral("faq")), 1);
  // Two requests but one finished pair, and OnChanged fires once for it.
  EXPECT_EQ(form->DownloadsFinished(), 1);
  EXPECT_EQ(ChangeCalls, 1);
  EXPECT_EQ(Listed(*form), QList<int32_t>{7});
  EXPECT_EQ(form->FaqView()->Count(), 1);
  // Thread 7 has an answer the user has not read, hence one new answer.
  EXPECT_EQ(form->StatusText(), Status(1, 1));
  EXPECT_TRUE(form->DownloadButton()->isEnabled());
  EXPECT_TRUE(Logged(QStringLiteral("[INFORMACJA] Pytania do QEL z serwera: nowych 1")));

  // Only the FAQ failing, then both: the question download's error wins.
  Service.SetHandler([&](const TTestServiceRequest& ARequest) {
    if (!ARequest.Body.contains("\"faq\"")) return Service.StoreReply(ARequest);
    return TTestServiceReply{503, QByteArrayLiteral("{}"), 0};
  });
  form->StartDownload();
  Wait();
  // Questions succeed and the FAQ fails, which gives the combined error text.
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Nie pobrano pytań i odpowiedzi: "))) << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusIsError());
  Service.SetHandler([](const TTestServiceRequest&) { return TTestServiceReply{503, QByteArrayLiteral("{}"), 0}; });
  form->StartDownload();
  Wait();
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Nie pobrano pytań: "))) << form->StatusText().toStdString();
  // Three pairs finished, each counted once whether it succeeded or failed.
  EXPECT_EQ(form->DownloadsFinished(), 3);
}

TEST_F(QuestionsForm, AfterAskingTheListReloadsOnTheNewQuestion) {
  KeepThreads({StoredThread(1, 1, QStringLiteral("Starsze"), 5, true)});
  Service.AddQuestion(WireThread(77, 200, QStringLiteral("new")));
  Service.AddQuestion(WireThread(1, 201));
  // Stands in for the ask window: asking returns the new id 77 and a reply returns the thread's
  // own id, both as if sent.
  TfrmAppQuestionAsk::Replacement = [](const TAppQuestionSettings&, TAppQuestionRepository* ARepository,
                                       TAppFaqRepository* AFaq, TAppQuestionAskMode AMode, const TAppQuestionThread& AThread,
                                       int32_t& ASentId) {
    EXPECT_TRUE(ARepository && AFaq);
    ASentId = AMode == aqmAsk ? 77 : AThread.Id;
    return true;
  };
  auto form = Window(TfrmAppQuestions::pgFaq);
  // Asking switches to the questions page and fires OnSent, then a download runs, after which the
  // new thread 77 is current.
  form->AskButton()->click();
  EXPECT_EQ(form->ActivePage(), TfrmAppQuestions::pgQuestions);
  EXPECT_EQ(SentCalls, 1);
  Wait();
  EXPECT_EQ(form->Current().Id, 77);
  // A reply keeps the replied thread.
  ASSERT_TRUE(LocateGridKey(form->View(), 1, TfrmAppQuestions::colId));
  form->ReplyButton()->click();
  EXPECT_EQ(SentCalls, 2);
  Wait();
  EXPECT_EQ(form->Current().Id, 1);
  // One questions download per send.
  EXPECT_EQ(Requests(QStringLiteral("questions")), 2);
}

TEST_F(QuestionsForm, ClosingAQuestionAsksFirstAndReportsTheOutcome) {
  KeepThreads({StoredThread(3, 3, QStringLiteral("Faktura"), 5, true)});
  auto form = Window();
  TAppDialogOptions asked;
  // The first answer is No, so the first click only asks and sends nothing.
  int answer = mrNo;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    if (auto* dialog = dynamic_cast<TfrmAppDialog*>(&ADialog)) asked = dialog->Options();
    return answer;
  });
  form->CloseQuestionButton()->click();
  EXPECT_EQ(asked.Message, QStringLiteral("Zamknąć pytanie nr 3 „Faktura”? Zamkniętego pytania nie można otworzyć - "
                                          "kolejne sprawy wysyłaj jako nowe pytanie."));
  EXPECT_EQ(asked.Title, QStringLiteral("Zamknij pytanie"));
  // No is the default, so pressing Enter on the confirmation declines the close.
  EXPECT_EQ(asked.DefaultButton, dbNo);
  EXPECT_EQ(asked.ButtonCaption(dbYes), QStringLiteral("Zamknij pytanie"));
  EXPECT_EQ(Requests(QStringLiteral("questionclose")), 0);

  // Refused: the text of the refusal, the buttons back.
  answer = mrYes;
  Service.SetHandler([](const TTestServiceRequest&) {
    return TTestServiceReply{409, TTestServiceServer::Refusal(QStringLiteral("QUESTION_CLOSED")), 0};
  });
  form->CloseQuestionButton()->click();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Zamykanie pytania na serwerze QEL..."));
  EXPECT_FALSE(form->CloseQuestionButton()->isEnabled());
  Wait();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Pytanie jest zamknięte - zadaj nowe pytanie."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->CloseQuestionButton()->isEnabled());
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania do QEL - zamknięcie: Pytanie jest zamknięte")));
  EXPECT_EQ(SentCalls, 0);

  // Accepted: logged, reported and downloaded.
  Service.SetHandler({});
  // The next questions download returns thread 3 as closed, which is how the list learns its new
  // state.
  Service.AddQuestion(WireThread(3, 150, QStringLiteral("closed")));
  form->CloseQuestionButton()->click();
  Wait();
  Wait();  // the download that the close started
  EXPECT_TRUE(Logged(QStringLiteral("[INFORMACJA] Pytania do QEL: zamknięto pytanie nr 3.")));
  EXPECT_EQ(SentCalls, 1);
  EXPECT_EQ(Requests(QStringLiteral("questions")), 1);
  // The refreshed thread is closed, so the close button goes off for it.
  EXPECT_EQ(form->Current().Status, aqsClosed);
  EXPECT_FALSE(form->CloseQuestionButton()->isEnabled());
}

TEST_F(QuestionsForm, StoreErrorsAreLoggedOrShownAndLeaveTheWindowWorking) {
  KeepThreads({StoredThread(1, 1, QStringLiteral("A"), 5, true), StoredThread(2, 2, QStringLiteral("B"), 5, true)});
  auto form = Window(TfrmAppQuestions::pgFaq);
  // The read mark cannot be written: a warning, the thread stays unread.
  Db->ExecSQL(QStringLiteral("DROP TABLE pytanie_przeczytane"));
  form->ShowPage(TfrmAppQuestions::pgQuestions);
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Nie zapisano przeczytania pytania: ")));
  EXPECT_TRUE(form->Current().HasUnreadAnswer());
  EXPECT_EQ(ChangeCalls, 0);
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania do QEL - stan: ")));
  // The limit cannot be read: the unknown limit; the state for a download cannot be read: nothing starts.
  Db->ExecSQL(QStringLiteral("DROP TABLE pytanie_stan"));
  form->StartDownload();
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Nie odczytano stanu pytań: ")));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_FALSE(form->Downloading());
  // Opening a thread reads the limit again; the read fails, a warning is logged and the label
  // falls back to the default limit's text.
  form->OpenThread(1);
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania do QEL - odczyt limitu: ")));
  EXPECT_EQ(form->LimitLabel()->text(), TAppQuestionLimit().Text(QDateTime::currentDateTime()));
  // The list cannot be read: empty, with the reason.
  Db->ExecSQL(QStringLiteral("DROP TABLE pytanie"));
  form->LoadList(0);
  EXPECT_TRUE(form->Threads().isEmpty());
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Nie odczytano pytań: "))) << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusIsError());
  // None of these failures sent anything to the service.
  EXPECT_EQ(Service.RequestCount(), 0);
}

TEST_F(QuestionsForm, ExternalLinksOfAnAnswerLeaveTheWindow) {
  TAppQuestionThread thread = StoredThread(5, 5, QStringLiteral("Link"), 5, true);
  // The link has an upper-case scheme and host, to show how the address is normalised before it is
  // opened.
  thread.Entries[1].Content = QStringLiteral("Zobacz [stronę](HTTPS://Qel.example.pl/Pomoc).");
  KeepThreads({thread});
  QStringList opened;
  TAppServiceLinks::TOpener previous =
      TAppServiceLinks::SetOpener([&](const QUrl& AUrl) { opened << AUrl.toString(); });
  auto form = Window();
  form->show();
  QApplication::processEvents();
  ASSERT_TRUE(form->Browser());
  const QString before = form->Browser()->toHtml();
  // Emitting anchorClicked stands for a click; the opener gets the address with its scheme and
  // host in lower case, and the browser keeps its page.
  emit form->Browser()->anchorClicked(QUrl(QStringLiteral("HTTPS://Qel.example.pl/Pomoc")));
  // The path keeps its letter case; the host is a host.
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://qel.example.pl/Pomoc")});
  EXPECT_EQ(form->Browser()->toHtml(), before);
  TAppServiceLinks::SetOpener(previous);
}

TEST_F(QuestionsForm, WithoutAConnectionTheWindowDoesNotOpen) {
  QString title;
  QString message;
  TAppModal::SetResponder([&](QDialog& ADialog) {
    if (auto* dialog = dynamic_cast<TfrmAppDialog*>(&ADialog)) {
      title = dialog->Options().Title;
      message = dialog->Options().Message;
    }
    return int(mrOk);
  });
  TAppQuestionSettings settings = QuestionSettings();
  // A provider that returns no connection: Execute returns false after one dialog with the title
  // and message, and the same message is logged as an error.
  settings.Messages.Connection = [] { return static_cast<TDbConnection*>(nullptr); };
  EXPECT_FALSE(TfrmAppQuestions::Execute(settings, 0, 0, {}, {}));
  const QString text =
      QStringLiteral("Pytania i odpowiedzi wymagają połączenia z bazą danych programu (SQL Server albo SQLite).");
  EXPECT_EQ(title, QStringLiteral("Pytania i odpowiedzi"));
  EXPECT_EQ(message, text);
  EXPECT_TRUE(Logged(QStringLiteral("[BŁĄD] Nie otwarto pytań i odpowiedzi: ") + text))
      << LogLines().join(QLatin1Char('\n')).toStdString();
}

// Writes both tabs to PNG files when VARENTA_QUESTIONS_PNG names a folder.
TEST_F(QuestionsForm, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_QUESTIONS_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_QUESTIONS_PNG not set";
  KeepThreads({StoredThread(1, 1, QStringLiteral("Jak wydać towar z partii?"), 5, true),
               StoredThread(2, 2, QStringLiteral("Korekta dokumentu PW"), 5, false),
               StoredThread(3, 3, QStringLiteral("Wydruk etykiet"), 5, true, aqsClosed)});
  Faq().Apply({FaqEntry(1, QStringLiteral("Korekta dokumentu magazynowego")),
               FaqEntry(2, QStringLiteral("Drukowanie etykiet"), QStringLiteral("Wydruki"))}, 2);
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    // Both tabs by index, as an administrator so the author column shows too.
    for (const int page : {0, 1}) {
      for (const QSize size : {QSize(1100, 660), QSize(800, 480)}) {
        auto form = Window(page, 0, true);
        form->show();
        // As on a screen of that size: the window no larger, its content scrolling where it must.
        form->setFixedSize(size);
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_TRUE(form->grab().save(folder + QStringLiteral("/questions-%1-%2-%3.png")
                                                   .arg(page)
                                                   .arg(size.width())
                                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
      }
    }
  }
  // Leaves the light theme in place for the tests that follow.
  TAppTheme::SetMode(tmLight, false);
}

} // namespace
