// The question window over a real SQLite store and the loopback service: both modes, the counter, the
// validation, the FAQ suggestions and their document window, the privacy texts and link, and the send
// with its success, refusal and a close while it runs.
#include "common/uException.h"
#include "service/windows/uAppQuestionAskForm.h"
#include "service/windows/uAppServiceLinks.h"
#include "tests/support/uTestEnvironment.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDocumentViewForm.h"
#include "ui/uAppEditors.h"
#include "ui/uAppLabel.h"
#include "ui/uAppTheme.h"
#include "uQuestionWindowsTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Replaces the link opener so that clicked links are recorded in Opened and never leave the
// process; TearDown restores the opener that SetOpener returned.
class QuestionAskForm : public TQuestionWindowsTest {
protected:
  void SetUp() override {
    TQuestionWindowsTest::SetUp();
    FPreviousOpener = TAppServiceLinks::SetOpener([this](const QUrl& AUrl) { Opened << AUrl.toString(); });
  }
  void TearDown() override {
    TAppServiceLinks::SetOpener(FPreviousOpener);
    TQuestionWindowsTest::TearDown();
  }
  // Reply mode needs an existing stored thread, while ask mode passes an empty one; AWithFaq false
  // passes a null FAQ store, which the form accepts, unlike a null question store.
  std::unique_ptr<TfrmAppQuestionAsk> Window(TAppQuestionAskMode AMode = aqmAsk, bool AWithFaq = true) {
    TAppQuestionThread thread;
    if (AMode == aqmReply) thread = StoredThread(12, 3, QStringLiteral("Korekta dokumentu WZ"), 5, true);
    return std::make_unique<TfrmAppQuestionAsk>(nullptr, QuestionSettings(), &Questions(), AWithFaq ? &Faq() : nullptr,
                                                AMode, thread);
  }
  // An area index of -1 leaves no area chosen, which the validation cases rely on.
  static void Fill(TfrmAppQuestionAsk& AForm, const QString& ASubject, int AArea, const QString& AContent) {
    AForm.SubjectEdit()->setText(ASubject);
    AForm.AreaCombo()->setCurrentIndex(AArea);
    AForm.ContentMemo()->setPlainText(AContent);
  }
  // Titles from the question column of each suggestion row, in grid order.
  static QStringList SuggestedTitles(const TfrmAppQuestionAsk& AForm) {
    QStringList titles;
    for (int row = 0; row < GridRowCount(AForm.SuggestView()); ++row)
      titles << GridValue(AForm.SuggestView(), row, TfrmAppQuestionAsk::colQuestion).toString();
    return titles;
  }
  // The form signals the error state through the palette's WindowText role, so the colour is read
  // from there.
  static QColor CounterColour(const TfrmAppQuestionAsk& AForm) {
    return AForm.Counter()->palette().color(QPalette::WindowText);
  }

  QStringList Opened;

private:
  TAppServiceLinks::TOpener FPreviousOpener;
};

TEST_F(QuestionAskForm, BothModesHaveTheirTitlesFieldsAndTexts) {
  auto ask = Window(aqmAsk);
  EXPECT_EQ(ask->windowTitle(), QStringLiteral("Zadaj pytanie"));
  EXPECT_EQ(ask->SubtitleText()->text(), QStringLiteral("Pytanie do QEL Software - odpowiedź zobaczysz w programie"));
  ASSERT_TRUE(ask->SubjectEdit());
  EXPECT_EQ(ask->SubjectEdit()->maxLength(), 150);
  ASSERT_TRUE(ask->AreaCombo());
  // No area is chosen at first, so validation demands a choice.
  EXPECT_EQ(ask->AreaCombo()->currentIndex(), -1);
  EXPECT_EQ(ask->AreaCombo()->count(), DefaultQuestionAreas().size());
  EXPECT_EQ(ask->SuggestView()->NoDataText(), QStringLiteral("<Brak podobnych pytań - wpisz temat i treść>"));
  EXPECT_EQ(ask->SendButton()->toolTip(), QStringLiteral("Wyślij pytanie do QEL Software"));
  EXPECT_TRUE(ask->SendButton()->isDefault());
  EXPECT_EQ(ask->Counter()->text(), QStringLiteral("0 / 1000"));
  EXPECT_EQ(ask->Counter()->toolTip(), QStringLiteral("Treść może mieć najwyżej 1000 znaków (nowy wiersz - jeden znak)."));
  // The label and its tooltip carry the same text: the prefix, the technical info text and a
  // closing full stop.
  const QString technical = QStringLiteral("Informacja techniczna: ") + ask->TechnicalInfo().Text() + QStringLiteral(".");
  EXPECT_EQ(ask->TechnicalLabel()->text(), technical);
  EXPECT_EQ(ask->TechnicalLabel()->toolTip(), technical);
  EXPECT_TRUE(ask->TechnicalInfo().Text().contains(QStringLiteral("2026.1")));
  EXPECT_EQ(ask->PrivacyButton()->text(), QStringLiteral("Więcej o danych…"));
  ask->show();
  QApplication::processEvents();
  // After show and one round of events, ask mode puts the focus in the subject edit.
  EXPECT_EQ(QApplication::focusWidget(), ask->SubjectEdit());
  ask->close();

  // Reply mode: no subject or area, suggestions at once from the question's subject.
  Faq().Apply({FaqEntry(1, QStringLiteral("Korekta dokumentu magazynowego")), FaqEntry(2, QStringLiteral("Druk etykiet"))}, 2);
  auto reply = Window(aqmReply);
  EXPECT_EQ(reply->windowTitle(), QStringLiteral("Dopisz do pytania"));
  EXPECT_EQ(reply->SubtitleText()->text(), QStringLiteral("Pytanie nr 12: Korekta dokumentu WZ"));
  // Reply mode never creates the subject edit or the area combo, so their accessors return null.
  EXPECT_FALSE(reply->SubjectEdit());
  EXPECT_FALSE(reply->AreaCombo());
  EXPECT_EQ(reply->SuggestView()->NoDataText(), QStringLiteral("<Brak podobnych pytań - wpisz treść>"));
  EXPECT_EQ(SuggestedTitles(*reply), QStringList{QStringLiteral("Korekta dokumentu magazynowego")});
  EXPECT_EQ(reply->SendButton()->toolTip(), QStringLiteral("Wyślij dopisanie do QEL Software"));
  // Only the content is validated.
  EXPECT_EQ(reply->Validate(), QStringLiteral("Wpisz treść."));
  reply->ContentMemo()->setPlainText(QStringLiteral("Dziękuję, działa."));
  EXPECT_EQ(reply->Validate(), QString());
}

TEST_F(QuestionAskForm, TheCounterCountsALineBreakAsOneAndTurnsRedAboveTheLimit) {
  struct TCase {
    QString Content;
    QString Text;
    bool Error;
  };
  const QString a999(999, QLatin1Char('a'));
  // Worked counts: 499 a plus CRLF plus 500 b is 499 + 1 + 500 = 1000, at the limit and not red;
  // 999 a plus CRLF plus b is 1001 and red; in "  a\r\nb  " the outer spaces are not counted,
  // leaving a, the line break and b, which is 3.
  const TCase cases[] = {
      {QString(1000, QLatin1Char('a')), QStringLiteral("1000 / 1000"), false},
      {QString(1001, QLatin1Char('a')), QStringLiteral("1001 / 1000"), true},
      {QString(499, QLatin1Char('a')) + QStringLiteral("\r\n") + QString(500, QLatin1Char('b')), QStringLiteral("1000 / 1000"), false},
      {a999 + QStringLiteral("\r\nb"), QStringLiteral("1001 / 1000"), true},
      {QStringLiteral("  a\r\nb  "), QStringLiteral("3 / 1000"), false},
  };
  auto form = Window();
  for (const TCase& c : cases) {
    form->ContentMemo()->setPlainText(c.Content);
    EXPECT_EQ(form->Counter()->text(), c.Text);
    EXPECT_EQ(CounterColour(*form), c.Error ? TAppTheme::ErrorColor() : TAppTheme::TextColor()) << c.Text.toStdString();
  }
  // Too long: sending shows the length message and nothing goes out.
  Fill(*form, QStringLiteral("Temat"), 0, QString(1001, QLatin1Char('a')));
  form->Send();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Treść może mieć najwyżej 1000 znaków (wpisano 1001)."));
  EXPECT_TRUE(form->StatusIsError());
  // The colour follows the theme.
  TAppTheme::SetMode(tmDark, false);
  EXPECT_EQ(CounterColour(*form), TAppTheme::ErrorColor());
  form->ContentMemo()->setPlainText(QStringLiteral("krótko"));
  EXPECT_EQ(CounterColour(*form), TAppTheme::TextColor());
  // Switches back to light so the rest of this test and later tests see the light theme.
  TAppTheme::SetMode(tmLight, false);
  EXPECT_EQ(CounterColour(*form), TAppTheme::TextColor());
  EXPECT_EQ(Service.RequestCount(), 0);
}

TEST_F(QuestionAskForm, ValidationStopsTheSendInTheOrderSubjectAreaContent) {
  struct TCase {
    QString Subject;
    int Area;
    QString Content;
    QString Message;
  };
  // Each case fails at the first field that is wrong, in the order subject, area, content; a
  // subject of spaces only and content of spaces and a line break count as empty.
  const TCase cases[] = {
      {QStringLiteral("   "), -1, QString(), QStringLiteral("Wpisz temat pytania.")},
      {QStringLiteral("Jak wydać towar?"), -1, QString(), QStringLiteral("Wybierz obszar pytania.")},
      {QStringLiteral("Jak wydać towar?"), 1, QStringLiteral(" \r\n "), QStringLiteral("Wpisz treść.")},
  };
  auto form = Window();
  for (const TCase& c : cases) {
    Fill(*form, c.Subject, c.Area, c.Content);
    EXPECT_EQ(form->Validate(), c.Message);
    // An invalid send writes the same message as an error status and never enters the sending
    // state.
    form->Send();
    EXPECT_EQ(form->StatusText(), c.Message);
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_FALSE(form->Sending());
  }
  EXPECT_EQ(Service.RequestCount(), 0);
  // The request as it goes: cleaned, with the author and the technical line.
  Fill(*form, QStringLiteral("  Jak\twydać  towar? "), 1, QStringLiteral("Treść\r\npytania "));
  const TAppQuestionRequest request = form->Request();
  EXPECT_EQ(request.Subject, QStringLiteral("Jak wydać towar?"));
  // The area goes out as the text of the chosen entry, here index 1 of DefaultQuestionAreas.
  EXPECT_EQ(request.Area, DefaultQuestionAreas().at(1));
  EXPECT_EQ(request.Content, QStringLiteral("Treść\npytania"));
  EXPECT_EQ(request.AuthorId, 5);
  EXPECT_EQ(request.AuthorName, QStringLiteral("Jan Kowalski"));
  EXPECT_EQ(request.Technical.AppVersion, QStringLiteral("2026.1"));
  EXPECT_EQ(form->Validate(), QString());
}

TEST_F(QuestionAskForm, SuggestionsFollowTheLastKeyAtMostFiveAndOpenInTheDocumentWindow) {
  TAppMessages entries;
  // Seven entries match the subject typed below, one matches only the content; the third argument
  // of the last entry shows up later as the document window's subtitle.
  for (int id = 1; id <= 7; ++id) entries << FaqEntry(id, QStringLiteral("Inwentaryzacja magazynu %1").arg(id));
  entries << FaqEntry(8, QStringLiteral("Drukowanie etykiet"), QStringLiteral("Wydruki"));
  Faq().Apply(entries, 8);
  auto form = Window();
  // A 400 ms pause, restarted by each change, so suggestions come only after typing stops.
  EXPECT_EQ(form->SuggestTimer()->interval(), 400);
  EXPECT_FALSE(form->SuggestTimer()->isActive());
  QTest::keyClicks(form->SubjectEdit(), QStringLiteral("inwentaryzacja"));
  EXPECT_TRUE(form->SuggestTimer()->isActive());
  EXPECT_EQ(GridRowCount(form->SuggestView()), 0);  // not before the pause
  // The timeout is fired by hand; seven entries match, but the list is cut at five.
  QMetaObject::invokeMethod(form->SuggestTimer(), "timeout");
  EXPECT_FALSE(form->SuggestTimer()->isActive());
  EXPECT_EQ(form->Suggestions().size(), 5);
  EXPECT_EQ(GridRowCount(form->SuggestView()), 5);
  // The content restarts the timer as well.
  form->SubjectEdit()->clear();
  QMetaObject::invokeMethod(form->SuggestTimer(), "timeout");
  EXPECT_EQ(GridRowCount(form->SuggestView()), 0);
  form->ContentMemo()->setPlainText(QStringLiteral("etykiet"));
  EXPECT_TRUE(form->SuggestTimer()->isActive());
  QMetaObject::invokeMethod(form->SuggestTimer(), "timeout");
  ASSERT_EQ(SuggestedTitles(*form), QStringList{QStringLiteral("Drukowanie etykiet")});

  // A click and Enter open the entry in the document window.
  QStringList shown;
  // For each document view, records title, subtitle, file name and a marker that is set only when
  // the page contains the answer heading, then cancels it.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto* view = dynamic_cast<TfrmAppDocumentView*>(&ADialog);
    if (view)
      shown << view->windowTitle() + QStringLiteral("|") + view->SubtitleText()->text() + QStringLiteral("|") +
                   view->FileName() + QStringLiteral("|") +
                   (view->Html().contains(QStringLiteral("Odpowiedź na: Drukowanie etykiet")) ? QStringLiteral("treść")
                                                                                             : QString());
    return int(mrCancel);
  });
  form->show();
  QApplication::processEvents();
  // The first row is made current before the click, so the click and Enter both act on the same
  // entry.
  const QModelIndex first = form->SuggestView()->model()->index(0, TfrmAppQuestionAsk::colQuestion);
  form->SuggestView()->setCurrentIndex(first);
  QTest::mouseClick(form->SuggestView()->viewport(), Qt::LeftButton, {},
                    form->SuggestView()->visualRect(first).center());
  form->SuggestView()->setFocus();
  // Enter in the list opens the entry instead of pressing the default Send button.
  QTest::keyClick(form->SuggestView(), Qt::Key_Return);
  const QString expected = QStringLiteral("Drukowanie etykiet|Wydruki|pytanie-i-odpowiedz|treść");
  EXPECT_EQ(shown, (QStringList{expected, expected}));
  // Enter in the list did not send.
  EXPECT_EQ(Service.RequestCount(), 0);
  EXPECT_TRUE(form->isVisible());

  // Without a FAQ store nothing is suggested.
  auto none = Window(aqmAsk, false);
  none->SubjectEdit()->setText(QStringLiteral("inwentaryzacja"));
  QMetaObject::invokeMethod(none->SuggestTimer(), "timeout");
  EXPECT_EQ(GridRowCount(none->SuggestView()), 0);
  EXPECT_EQ(none->SuggestView()->NoDataText(), QStringLiteral("<Brak podobnych pytań - wpisz temat i treść>"));
}

TEST_F(QuestionAskForm, ThePrivacyTextIsFullUntilTheFirstSentQuestionAndTheLinkOpensItsPage) {
  TEnvOverride page("VARENTA_SERVICE_PRIVACY_PAGE", QByteArrayLiteral("qel.example.pl/prywatnosc"));
  auto first = Window();
  EXPECT_TRUE(first->PrivacyFull());
  // The full text for the default retention days, the form the window shows until a first question
  // is sent.
  const QString full = QuestionPrivacyText(TAppQuestionRepository::DefaultRetentionDays, QString(), QString());
  EXPECT_EQ(first->PrivacyLabel()->text(), full);
  EXPECT_EQ(first->PrivacyLabel()->toolTip(), full);
  EXPECT_TRUE(first->PrivacyLabel()->wordWrap());
  EXPECT_EQ(first->PrivacyButton()->toolTip(),
            QStringLiteral("Polityka prywatności QEL Software - pytania z programów "
                           "(https://qel.example.pl/prywatnosc#pytania)"));
  first->PrivacyButton()->click();
  EXPECT_EQ(Opened, QStringList{QStringLiteral("https://qel.example.pl/prywatnosc#pytania")});

  // A failed send changes nothing; a successful one shows the note from then on.
  Service.SetHandler([](const TTestServiceRequest&) {
    return TTestServiceReply{500, TTestServiceServer::Refusal(QStringLiteral("SERVER_ERROR"), QStringLiteral("Awaria")), 0};
  });
  Fill(*first, QStringLiteral("Temat"), 0, QStringLiteral("Treść"));
  first->Send();
  Wait();
  EXPECT_FALSE(Questions().PrivacyShown(5));
  EXPECT_TRUE(Window()->PrivacyFull());
  Service.SetHandler({});
  // The failed send kept the fields, so sending the same form again succeeds.
  first->Send();
  Wait();
  // The success is recorded for user 5; a new window shows the short note on one line, with the
  // full text still in the tooltip.
  EXPECT_TRUE(Questions().PrivacyShown(5));
  auto next = Window();
  EXPECT_FALSE(next->PrivacyFull());
  EXPECT_EQ(next->PrivacyLabel()->text(), QuestionPrivacyNote(TAppQuestionRepository::DefaultRetentionDays));
  EXPECT_EQ(next->PrivacyLabel()->toolTip(), full);
  EXPECT_FALSE(next->PrivacyLabel()->wordWrap());
}

TEST_F(QuestionAskForm, ASentQuestionOrEntryLogsClosesAndReportsItsNumber) {
  struct TCase {
    TAppQuestionAskMode Mode;
    QString Busy;
    QString Done;
    QString Log;
  };
  // Ask mode reports the new number in its done text; reply mode reports no number there, only in
  // its log line.
  const TCase cases[] = {
      {aqmAsk, QStringLiteral("Wysyłanie pytania do serwera QEL..."), QStringLiteral("Wysłano pytanie nr %1."),
       QStringLiteral("[INFORMACJA] Pytania do QEL: wysłano pytanie nr %1.")},
      {aqmReply, QStringLiteral("Wysyłanie dopisania do serwera QEL..."), QStringLiteral("Wysłano dopisanie."),
       QStringLiteral("[INFORMACJA] Pytania do QEL: dopisano do pytania nr %1.")},
  };
  for (const TCase& c : cases) {
    QString busy;
    QString done;
    bool disabled = false;
    // Fills the form, clicks Send, reads the busy status and the disabled controls at once, then
    // the done status after Wait, and returns the form's result for Execute to turn into its
    // return value.
    TAppModal::SetResponder([&](QDialog& ADialog) {
      auto& form = dynamic_cast<TfrmAppQuestionAsk&>(ADialog);
      // Ask mode has a subject edit; reply mode has none, so only the content is filled.
      if (form.SubjectEdit()) Fill(form, QStringLiteral("Jak wydać towar?"), 2, QStringLiteral("Treść"));
      else form.ContentMemo()->setPlainText(QStringLiteral("Dopisek"));
      form.SendButton()->click();
      busy = form.StatusText();
      disabled = !form.SendButton()->isEnabled() && !form.ContentMemo()->isEnabled();
      Wait();
      done = form.StatusText();
      return form.result();
    });
    TAppQuestionThread thread = StoredThread(12, 3, QStringLiteral("Korekta"), 5, true);
    int32_t sent = -1;
    EXPECT_TRUE(TfrmAppQuestionAsk::Execute(QuestionSettings(), &Questions(), &Faq(), c.Mode,
                                            c.Mode == aqmReply ? thread : TAppQuestionThread(), sent));
    // In reply mode the logged number is the thread's id, 12; in ask mode it is the id the service
    // gave the new question, expected above 1000.
    const int32_t number = c.Mode == aqmReply ? 12 : sent;
    if (c.Mode == aqmReply) EXPECT_EQ(sent, 12);
    else EXPECT_GT(sent, 1000);
    EXPECT_EQ(busy, c.Busy);
    EXPECT_TRUE(disabled);
    // The number is put into the done text only when the text has a placeholder.
    EXPECT_EQ(done, c.Done.contains(QStringLiteral("%1")) ? c.Done.arg(number) : c.Done);
    EXPECT_TRUE(Logged(c.Log.arg(number))) << LogLines().join(QLatin1Char('\n')).toStdString();
  }
  // One request of each kind: the question from ask mode and the entry from reply mode.
  ASSERT_EQ(Requests(QStringLiteral("question")), 1);
  ASSERT_EQ(Requests(QStringLiteral("questionreply")), 1);
  // Matching only "Jak wyda" keeps the byte comparison off the non-ASCII letter that follows.
  EXPECT_TRUE(Service.Requests().constFirst().Body.contains("Jak wyda"));
}

TEST_F(QuestionAskForm, ARefusalKeepsTheTextShowsTheReasonAndStoresTheLimit) {
  // The limit is used up, three of three in seven days, with the next allowed time later than now,
  // so Exhausted is still true when checked.
  const QJsonObject limit{{QStringLiteral("max"), 3}, {QStringLiteral("days"), 7}, {QStringLiteral("used"), 3},
                          {QStringLiteral("nextAt"), QStringLiteral("2099-01-02T10:00:00Z")}};
  Service.SetHandler([&](const TTestServiceRequest&) {
    return TTestServiceReply{429, TTestServiceServer::Refusal(QStringLiteral("QUESTION_LIMIT"), QString(), limit), 0};
  });
  auto form = Window();
  Fill(*form, QStringLiteral("Temat"), 0, QStringLiteral("Treść pytania"));
  form->Send();
  Wait();
  // The expected text comes from the updater's own functions, fed the parsed limit and status 429,
  // so the test checks that the form shows that text rather than its wording.
  const QString expected = TAppQuestionUpdater::ErrorText(QStringLiteral("QUESTION_LIMIT"), QString(),
                                                          TAppQuestionUpdater::ReadLimit(limit), 429);
  EXPECT_EQ(form->StatusText(), expected);
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania do QEL - wysyłanie: ") + expected));
  EXPECT_EQ(form->LastResult().ErrorCode, QStringLiteral("QUESTION_LIMIT"));
  // No sent id and a result of 0: the dialog was not accepted, and the fields and the Send button
  // stay ready for another try.
  EXPECT_EQ(form->SentId(), 0);
  EXPECT_EQ(form->result(), 0);
  EXPECT_EQ(form->ContentMemo()->toPlainText(), QStringLiteral("Treść pytania"));
  EXPECT_EQ(form->SubjectEdit()->text(), QStringLiteral("Temat"));
  EXPECT_TRUE(form->SendButton()->isEnabled());
  // The limit from the refusal is saved in the question store, where the questions window reads
  // it.
  EXPECT_EQ(Questions().Limit().Max, 3);
  EXPECT_TRUE(Questions().Limit().Exhausted(QDateTime::currentDateTime()));
}

TEST_F(QuestionAskForm, EscDuringASendReturnsTrueWithoutANumberAndDropsTheResult) {
  // The stored reply is held back 300 ms so that Escape arrives while the send is still running.
  Service.SetHandler([&](const TTestServiceRequest& ARequest) {
    TTestServiceReply reply = Service.StoreReply(ARequest);
    reply.DelayMs = 300;
    return reply;
  });
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmAppQuestionAsk&>(ADialog);
    Fill(form, QStringLiteral("Temat"), 0, QStringLiteral("Treść"));
    form.Send();
    EXPECT_TRUE(form.Sending());
    // Escape closes the window mid-send; Execute still returns true, but with a sent id of 0.
    QTest::keyClick(&form, Qt::Key_Escape);
    return form.result();
  });
  int32_t sent = -1;
  EXPECT_TRUE(TfrmAppQuestionAsk::Execute(QuestionSettings(), &Questions(), &Faq(), aqmAsk, TAppQuestionThread(), sent));
  EXPECT_EQ(sent, 0);
  // The request still reaches the service, but its result is dropped: no success log and no
  // privacy mark.
  Wait();
  EXPECT_EQ(Requests(QStringLiteral("question")), 1);
  EXPECT_FALSE(Logged(QStringLiteral("[INFORMACJA] Pytania do QEL: wysłano")));
  EXPECT_FALSE(Questions().PrivacyShown(5));

  // Cancelled before any send: false.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  EXPECT_FALSE(TfrmAppQuestionAsk::Execute(QuestionSettings(), &Questions(), &Faq(), aqmAsk, TAppQuestionThread(), sent));
}

TEST_F(QuestionAskForm, WithoutAQuestionStoreTheWindowIsNotMade) {
  try {
    // A null question store makes the constructor throw; ADD_FAILURE fires only if construction
    // returned.
    TfrmAppQuestionAsk form(nullptr, QuestionSettings(), nullptr, &Faq(), aqmAsk, TAppQuestionThread());
    ADD_FAILURE();
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Okno pytania wymaga bazy pytań programu."));
  }
}

// Writes both modes to PNG files when VARENTA_QUESTIONS_PNG names a folder.
TEST_F(QuestionAskForm, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_QUESTIONS_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_QUESTIONS_PNG not set";
  Faq().Apply({FaqEntry(1, QStringLiteral("Korekta dokumentu magazynowego")),
               FaqEntry(2, QStringLiteral("Korekta ilości na dokumencie WZ"))}, 2);
  // Light and dark, ask and reply, two sizes each: eight images in all.
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    for (const TAppQuestionAskMode mode : {aqmAsk, aqmReply}) {
      for (const QSize size : {QSize(860, 600), QSize(800, 480)}) {
        auto form = Window(mode);
        form->ContentMemo()->setPlainText(QStringLiteral("Jak poprawić ilość na wydaniu zewnętrznym?"));
        // Fires the suggestion timer so the image shows suggestions for the content.
        QMetaObject::invokeMethod(form->SuggestTimer(), "timeout");
        form->show();
        // As on a screen of that size: the window no larger, its content scrolling where it must.
        form->setFixedSize(size);
        QApplication::processEvents();
        // Files are named by mode, width and theme, so each of the eight images lands in its own
        // file.
        ASSERT_TRUE(form->grab().save(folder + QStringLiteral("/ask-%1-%2-%3.png")
                                                   .arg(mode == aqmAsk ? QStringLiteral("ask") : QStringLiteral("reply"))
                                                   .arg(size.width())
                                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
      }
    }
  }
  // Leaves the light theme in place for the tests that follow.
  TAppTheme::SetMode(tmLight, false);
}

} // namespace
