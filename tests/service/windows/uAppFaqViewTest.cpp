// The FAQ view over a real SQLite store: the empty store, grouping and the first entry, the search with
// its pause, keeping the shown entry, jumps to an entry, links, read errors.
#include "common/uAppDateText.h"
#include "service/uAppFaq.h"
#include "service/uAppMessageText.h"
#include "service/windows/uAppFaqView.h"
#include "service/windows/uAppServiceLinks.h"
#include "ui/uAppGridView.h"
#include "uServiceWindowsTestSupport.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TAppMessage Entry(int32_t AId, const QString& AQuestion, const QString& ACategory, const QString& AAnswer = QString()) {
  TAppMessage entry;
  entry.Id = AId;
  entry.Revision = AId;
  entry.Title = AQuestion;
  entry.Category = ACategory;
  // The publish date uses the id as the day of February 2026, so ids must stay between 1 and 28 to
  // give a valid date. An empty answer becomes "Odpowiedź <id>", which the page checks below
  // compare against.
  entry.PublishedAt = QDateTime(QDate(2026, 2, AId), QTime(8, 0));
  entry.Content = AAnswer.isEmpty() ? QStringLiteral("Odpowiedź %1").arg(AId) : AAnswer;
  return entry;
}

class FaqView : public TServiceWindowsTest {
protected:
  // The repository works over the base fixture's Db and needs its schema before any Apply. The
  // view lives in a layout of Host, so showing Host shows the view. Every CountChanged is counted,
  // and link clicks are recorded in Opened instead of leaving the program.
  void SetUp() override {
    TServiceWindowsTest::SetUp();
    Faq = std::make_unique<TAppFaqRepository>(Db.get(), QStringLiteral("QEL_VARENTA"));
    Faq->CreateSchema();
    View = new TAppFaqView(&Host);
    auto* box = new QVBoxLayout(&Host);
    box->addWidget(View);
    QObject::connect(View, &TAppFaqView::CountChanged, [this] { ++CountEvents; });
    // SetOpener hands back the previous opener, which TearDown puts back; otherwise later code
    // would call a lambda holding this fixture's pointer after the fixture is gone.
    FPrevious = TAppServiceLinks::SetOpener([this](const QUrl& AUrl) { Opened << AUrl.toString(); });
  }
  void TearDown() override {
    TAppServiceLinks::SetOpener(FPrevious);
    TServiceWindowsTest::TearDown();
  }
  // Two categories, the questions of each out of order.
  void KeepFive() {
    // Ids 1 to 5 give publish days 1 to 5 February. The order expected later is 2, 5, 3, 4, 1:
    // Magazyn ("Co to…", "Inwentaryzacja…", "Jak założyć…"), then Wydruki ("Błąd…", "Jak
    // wydrukować…").
    Faq->Apply({Entry(1, QStringLiteral("Jak wydrukować WZ?"), QStringLiteral("Wydruki")),
                Entry(2, QStringLiteral("Co to jest partia?"), QStringLiteral("Magazyn")),
                Entry(3, QStringLiteral("Jak założyć magazyn?"), QStringLiteral("Magazyn")),
                Entry(4, QStringLiteral("Błąd drukarki"), QStringLiteral("Wydruki")),
                Entry(5, QStringLiteral("Inwentaryzacja w WMS"), QStringLiteral("Magazyn"))},
               5);
  }
  // The numbers of the data rows in display order.
  QList<int32_t> Shown() const {
    QList<int32_t> ids;
    TAppGridView* view = View->View();
    // Flush applies pending grid changes first, so the walk sees the rows as they are now.
    view->Flush();
    // Rows are walked top to bottom through indexBelow, so the order is the one on screen. Group
    // header rows are skipped by the rkData check, and hit.Record indexes View->Items().
    for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index)) {
      const TAppGridCellHit hit = view->HitOf(index);
      if (hit.Kind == rkData) ids << View->Items()[hit.Record].Id;
    }
    return ids;
  }
  // Emits the timer's timeout signal directly, so the pending search runs without waiting for the
  // 400 ms interval.
  static void Elapse(QTimer* ATimer) { QMetaObject::invokeMethod(ATimer, "timeout"); }

  QDialog Host;
  TAppFaqView* View = nullptr;
  std::unique_ptr<TAppFaqRepository> Faq;
  int CountEvents = 0;
  QStringList Opened;

private:
  TAppServiceLinks::TOpener FPrevious;
};

TEST_F(FaqView, AnEmptyStoreShowsItsTextInTheGridAndOnThePage) {
  // The count is 0 before any Load. After Load with an empty store exactly one CountChanged
  // arrives, and the Reload below adds none because the count does not change.
  EXPECT_EQ(View->Count(), 0);
  EXPECT_EQ(View->View()->objectName(), QStringLiteral("tvFaq"));
  View->Load(Faq.get());
  EXPECT_EQ(View->Count(), 0);
  EXPECT_EQ(View->ShownCount(), 0);
  EXPECT_EQ(CountEvents, 1);
  EXPECT_EQ(View->View()->NoDataText(),
            QStringLiteral("<Nie ma jeszcze pytań i odpowiedzi - program pobiera je z serwera QEL Software>"));
  EXPECT_EQ(View->Html(), TAppMessageText::HtmlPage(QString(), QString(),
                                                    QStringLiteral("Nie ma jeszcze pytań i odpowiedzi - program pobiera "
                                                                   "je z serwera QEL Software.")));
  View->Reload();
  EXPECT_EQ(CountEvents, 1);
  // Fixed limits of the search box: at most 200 characters, and a 400 ms pause before the search
  // runs.
  EXPECT_EQ(View->SearchEdit()->maxLength(), 200);
  EXPECT_EQ(View->SearchTimer()->interval(), 400);
}

TEST_F(FaqView, GroupedByCategoryTheFirstEntryOfTheFirstGroupShows) {
  KeepFive();
  View->Load(Faq.get());
  EXPECT_EQ(View->Count(), 5);
  EXPECT_EQ(CountEvents, 1);
  const std::vector<TAppGridColumn*> groups = View->View()->GroupedColumns();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.front()->Caption(), QStringLiteral("Kategoria"));
  // Magazyn before Wydruki, the questions in alphabetical order within each.
  EXPECT_EQ(Shown(), (QList<int32_t>{2, 5, 3, 4, 1}));
  EXPECT_EQ(View->Current().Id, 2);
  // The focused grid row matches the shown entry, so the grid and the page agree on entry 2.
  EXPECT_EQ(FocusedGridKey(View->View(), TAppFaqView::colId), 2);
  EXPECT_EQ(View->Html(), TAppMessageText::HtmlPage(QStringLiteral("Co to jest partia?"),
                                                    QStringLiteral("Magazyn  ·  ") +
                                                        TAppDateText::DateText(QDate(2026, 2, 2)),
                                                    QStringLiteral("Odpowiedź 2")));

  // A row the user picks shows; a reload keeps it while it is listed.
  ASSERT_TRUE(LocateGridKey(View->View(), 4, TAppFaqView::colId));
  EXPECT_EQ(View->Current().Id, 4);
  View->Reload();
  EXPECT_EQ(View->Current().Id, 4);
  // "zalozyc" has no Polish letters, yet it finds "Jak założyć magazyn?", so matching ignores
  // diacritics. Search runs at once, so the timer is not left running.
  View->Search(QStringLiteral("zalozyc"));
  EXPECT_EQ(View->Current().Id, 3);  // 4 is gone: the first listed shows
  EXPECT_EQ(View->ShownCount(), 1);
  EXPECT_FALSE(View->SearchTimer()->isActive());

  // An entry without category: the date alone.
  Faq->Apply({Entry(6, QStringLiteral("Pytanie bez kategorii"), QString())}, 6);
  // Clearing the search reloads from the store and picks up entry 6. The count goes from 5 to 6,
  // hence the second CountChanged.
  View->Search(QString());
  EXPECT_EQ(CountEvents, 2);
  EXPECT_TRUE(View->Focus(6));
  // With no category, the details line holds only the date, with no separator.
  EXPECT_EQ(View->Html(), TAppMessageText::HtmlPage(QStringLiteral("Pytanie bez kategorii"),
                                                    TAppDateText::DateText(QDate(2026, 2, 6)), QStringLiteral("Odpowiedź 6")));
}

TEST_F(FaqView, TypingRefreshesOnceAfterThePauseEnterAtOnceAndNoMatchNamesTheSearch) {
  KeepFive();
  View->Load(Faq.get());
  Host.show();
  QApplication::processEvents();
  // The baseline is taken after showing, so only refreshes caused by typing are counted.
  const int refreshes = View->RefreshCount();
  // Each key restarts the pause timer, so three keys cause no refresh until the timer fires.
  QTest::keyClicks(View->SearchEdit(), QStringLiteral("dru"));
  EXPECT_TRUE(View->SearchTimer()->isActive());
  EXPECT_EQ(View->RefreshCount(), refreshes);
  Elapse(View->SearchTimer());
  EXPECT_EQ(View->RefreshCount(), refreshes + 1);
  EXPECT_EQ(Shown(), (QList<int32_t>{4, 1}));  // "drukarki", "wydrukować"

  // "kx" makes the text "drukx". Enter runs the search at once and stops the timer, giving exactly
  // one more refresh.
  QTest::keyClicks(View->SearchEdit(), QStringLiteral("kx"));
  QTest::keyClick(View->SearchEdit(), Qt::Key_Enter);
  EXPECT_FALSE(View->SearchTimer()->isActive());
  EXPECT_EQ(View->RefreshCount(), refreshes + 2);
  EXPECT_EQ(View->ShownCount(), 0);
  // With no row shown, Current is an empty entry with id 0, and the page names the searched text.
  EXPECT_EQ(View->Current().Id, 0);
  EXPECT_EQ(View->View()->NoDataText(), QStringLiteral("<Nie znaleziono pytań i odpowiedzi>"));
  EXPECT_EQ(View->Html(), TAppMessageText::HtmlPage(QString(), QString(),
                                                    QStringLiteral("Nie znaleziono pytań i odpowiedzi dla „drukx”.")));

  // Down arrow: the pending search at once, then the grid takes the focus.
  View->SearchEdit()->setFocus();
  // Two backspaces bring back "dru" and restart the pause timer.
  QTest::keyClick(View->SearchEdit(), Qt::Key_Backspace);
  QTest::keyClick(View->SearchEdit(), Qt::Key_Backspace);
  EXPECT_TRUE(View->SearchTimer()->isActive());
  // Down runs the pending search before moving focus to the grid, so the grid already lists 4 and
  // 1 when it takes focus.
  QTest::keyClick(View->SearchEdit(), Qt::Key_Down);
  EXPECT_FALSE(View->SearchTimer()->isActive());
  EXPECT_EQ(View->ShownCount(), 2);
  EXPECT_EQ(QApplication::focusWidget(), View->View());
  EXPECT_EQ(View->Current().Id, 4);
}

TEST_F(FaqView, FocusClearsAHidingSearchAndRefusesUnknownNumbers) {
  KeepFive();
  View->Load(Faq.get());
  View->Search(QStringLiteral("wms"));
  EXPECT_EQ(View->ShownCount(), 1);
  EXPECT_TRUE(View->Focus(5));  // listed
  // Entry 1 is hidden by "wms", so Focus clears the search to list it, going back to all five
  // rows.
  EXPECT_TRUE(View->Focus(1));  // hidden by the search
  EXPECT_EQ(View->SearchEdit()->text(), QString());
  EXPECT_EQ(View->ShownCount(), 5);
  EXPECT_EQ(View->Current().Id, 1);
  EXPECT_EQ(FocusedGridKey(View->View(), TAppFaqView::colId), 1);
  const int refreshes = View->RefreshCount();
  // Ids 99 and 0 are unknown: Focus returns false with no refresh and keeps entry 1 shown.
  EXPECT_FALSE(View->Focus(99));
  EXPECT_FALSE(View->Focus(0));
  EXPECT_EQ(View->RefreshCount(), refreshes);
  EXPECT_EQ(View->Current().Id, 1);
  // A view that was never loaded refuses every id.
  TAppFaqView unloaded(nullptr);
  EXPECT_FALSE(unloaded.Focus(1));
}

TEST_F(FaqView, TheBrowserComesAfterTheShowingAndLinksLeaveTheProgram) {
  Faq->Apply({Entry(1, QStringLiteral("Gdzie jest instrukcja?"), QStringLiteral("Pomoc"),
                    QStringLiteral("Na stronie [Instrukcja](https://qel.example/Pomoc/Instrukcja)."))},
             1);
  View->Load(Faq.get());
  Host.show();
  // The text browser is created only after the show has been processed by the event loop, so it is
  // null right after show().
  EXPECT_EQ(View->Browser(), nullptr);
  QApplication::processEvents();
  ASSERT_NE(View->Browser(), nullptr);
  EXPECT_TRUE(View->Browser()->toPlainText().contains(QStringLiteral("Na stronie Instrukcja.")));
  const QString html = View->Html();
  // Only the https link reaches the opener; the javascript one is dropped. The page is unchanged,
  // so a click never moves the browser itself.
  emit View->Browser()->anchorClicked(QUrl(QStringLiteral("https://qel.example/Pomoc/Instrukcja")));
  emit View->Browser()->anchorClicked(QUrl(QStringLiteral("javascript:void(0)")));
  EXPECT_EQ(Opened, QStringList{QStringLiteral("https://qel.example/Pomoc/Instrukcja")});
  EXPECT_EQ(View->Html(), html);
  // OpenLink trims the spaces and accepts mailto. A file address is refused and does not reach
  // Opened.
  EXPECT_TRUE(TAppFaqView::OpenLink(QStringLiteral(" mailto:Pomoc@Qel.example ")));
  EXPECT_FALSE(TAppFaqView::OpenLink(QStringLiteral("file:///tmp/x.html")));
  EXPECT_EQ(Opened.last(), QStringLiteral("mailto:Pomoc@Qel.example"));
  // The scheme check ignores case.
  EXPECT_TRUE(TAppFaqView::IsExternalLink(QStringLiteral("HTTP://x")));
  EXPECT_FALSE(TAppFaqView::IsExternalLink(QStringLiteral("about:blank")));
}

TEST_F(FaqView, ReadErrorsAreLoggedAndShowAnEmptyList) {
  KeepFive();
  View->Load(Faq.get());
  // Dropping the table after Load makes every later read fail. Focus(99) fails while reading the
  // answer, and Reload fails while reading the list; each logs its own warning.
  Db->ExecSQL(QStringLiteral("DROP TABLE pytanie_odpowiedz"));
  EXPECT_FALSE(View->Focus(99));
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania i odpowiedzi - odczyt odpowiedzi: ")));
  View->Reload();
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Pytania i odpowiedzi - odczyt z bazy: ")));
  // After a failed reload the list is empty and no entry is shown.
  EXPECT_EQ(View->ShownCount(), 0);
  EXPECT_EQ(View->Current().Id, 0);
}

// Writes the view to PNG files when VARENTA_UI_PNG names a folder.
TEST_F(FaqView, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_UI_PNG");
  // The test is skipped unless the variable names an output folder.
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_UI_PNG not set";
  QDir().mkpath(folder);
  KeepFive();
  // Entry 7 has a long title and markdown content, to see wrapping and formatting in the images.
  Faq->Apply({Entry(7, QStringLiteral("Jak wydrukować etykiety z kodem kreskowym dla całej dostawy?"),
                    QStringLiteral("Wydruki"),
                    QStringLiteral("## Etykiety\n\nOtwórz dokument **PZ** i wybierz:\n\n- „Drukuj”,\n- „Etykiety”.\n\n"
                                   "> Drukarka etykiet musi być ustawiona jako domyślna.\n\n"
                                   "| Rozmiar | Kod |\n|---|---|\n| 50 x 30 | EAN-13 |\n\nWięcej: https://qel.example/Etykiety"))},
             7);
  View->Load(Faq.get());
  View->Focus(7);
  // The same view is drawn in the light theme and then the dark one, at two sizes each.
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    Host.show();
    Host.resize(1100, 600);
    QApplication::processEvents();
    QApplication::processEvents();  // the browser comes after the showing
    ASSERT_TRUE(Host.grab().save(folder + QStringLiteral("/faq-1100-") + mode + QStringLiteral(".png")));
    Host.resize(800, 480);
    QApplication::processEvents();
    ASSERT_TRUE(Host.grab().save(folder + QStringLiteral("/faq-800-") + mode + QStringLiteral(".png")));
  }
}

} // namespace
