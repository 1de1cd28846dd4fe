// The badge's sources, actions and listeners, its picture, and the notices that show the total on the
// status bar and the start page; the status bar's inserted, clickable, bold panels.
#include "common/uException.h"
#include "db/uLogger.h"
#include "tests/support/uTestFolders.h"
#include "ui/uAppFont.h"
#include "ui/uAppLayout.h"
#include "ui/uAppNotices.h"
#include "ui/uAppStatusBar.h"
#include "ui/uAppTaskbarBadge.h"
#include "uUiFormTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The descriptions the two sources pass with their counts; the tests expect them joined with a
// single space, messages first, wherever both are non-empty.
const QString MessagesHint = QStringLiteral("Nieprzeczytane wiadomości od QEL: 2.");
const QString AnswersHint = QStringLiteral("Nowe odpowiedzi QEL na pytania: 3.");

// One recorded call of the overlay function: the window it targeted, the badge picture (null when
// the badge is taken away) and the description passed with it.
struct TOverlayCall {
  QWidget* Window;
  QImage Icon;
  QString Description;
};

class NoticesTest : public TUiFormTest {
protected:
  // The log goes to a file in the test folder so LogLines can read the warnings written during a
  // test, and the log's pause is made a no-op.
  void SetUp() override {
    TUiFormTest::SetUp();
    TLogOptions options;
    options.FilePath = Folder.File(QStringLiteral("varenta.log"));
    options.Pause = [](int) {};
    SetLogOptions(options);
    // Called here and again in TearDown, so each test starts with the badge afresh before the
    // overlay recorder is put in.
    TAppTaskbarBadge::Finalize();
    // The taskbar is an OS service this machine lacks: the calls are recorded.
    TAppTaskbarBadge::SetOverlayFunc([this](QWidget* AWindow, const QImage& AIcon, const QString& ADescription) {
      Overlays.push_back({AWindow, AIcon, ADescription});
    });
    // Creates Main's native window; NoOverlayBeforeTheMainWindowHasItsWindow shows that a main
    // form without one gets no overlay call, so without this line the overlay tests would record
    // nothing.
    Main.winId();
    TAppMainForm::Set(&Main);
  }
  // Undoes SetUp in reverse: the badge is finalized before the recorder is cleared, and the log is
  // set back to default options.
  void TearDown() override {
    TAppTaskbarBadge::Finalize();
    TAppTaskbarBadge::SetOverlayFunc({});
    SetLogOptions(TLogOptions());
    TUiFormTest::TearDown();
  }

  // The two notifiers' sources: messages 2 and answers 3, optionally with their descriptions.
  static void TwoSources(bool AHints) {
    TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 2, AHints ? MessagesHint : QString());
    TAppTaskbarBadge::SetCount(QStringLiteral("Odpowiedzi"), 3, AHints ? AnswersHint : QString());
  }

  // Reads the whole log, drops a leading byte-order mark, splits on CRLF skipping empty lines and
  // cuts the first 24 characters of each line, so what is left starts with the level tag the
  // warning test looks for.
  QStringList LogLines() const {
    QString text = QString::fromUtf8(TTestFolder::Read(LogOptions().FilePath));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) lines << line.mid(24);
    return lines;
  }

  // Press at APress and release at ARelease, both sent synchronously to the same widget; a release
  // away from the press lets tests check that a click counts only when both land on the same
  // panel.
  static void ClickAt(QWidget& AWidget, const QPoint& APress, const QPoint& ARelease) {
    QMouseEvent press(QEvent::MouseButtonPress, APress, AWidget.mapToGlobal(APress), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&AWidget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, ARelease, AWidget.mapToGlobal(ARelease), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&AWidget, &release);
  }

  // Folder holds the log file, Main is the window registered as main form and the expected target
  // of every overlay, and Overlays keeps the overlay calls in order.
  TTestFolder Folder;
  QWidget Main;
  std::vector<TOverlayCall> Overlays;
};

// ---------------------------------------------------------------------------------------------------------
// Badge picture

TEST_F(NoticesTest, BadgeTextAndFontHeight) {
  // Counts below 1 give no text, 1 to 9 show as the digit, and 10 or more all collapse to "9+".
  const std::pair<int, QString> texts[] = {{0, QString()}, {-3, QString()}, {1, QStringLiteral("1")},
                                           {9, QStringLiteral("9")}, {10, QStringLiteral("9+")},
                                           {250, QStringLiteral("9+")}};
  for (const auto& [count, text] : texts) EXPECT_EQ(TAppTaskbarBadge::BadgeText(count), text) << count;
  // The expected heights fit three quarters of the size for one character and 0.55 of it for two:
  // 16·0.75 = 12, 16·0.55 = 8.8 → 9, 14·0.75 = 10.5 → 10, 18·0.75 = 13.5 → 14, 30·0.55 = 16.5 →
  // 16, so exact halves go to the even neighbour.
  EXPECT_EQ(TAppTaskbarBadge::BadgeFontHeight(QStringLiteral("1"), 16), 12);
  EXPECT_EQ(TAppTaskbarBadge::BadgeFontHeight(QStringLiteral("9+"), 16), 9);  // 8.8
  EXPECT_EQ(TAppTaskbarBadge::BadgeFontHeight(QStringLiteral("7"), 14), 10);  // 10.5: halves to even
  EXPECT_EQ(TAppTaskbarBadge::BadgeFontHeight(QStringLiteral("7"), 18), 14);  // 13.5
  EXPECT_EQ(TAppTaskbarBadge::BadgeFontHeight(QStringLiteral("9+"), 30), 16); // 16.5
}

TEST_F(NoticesTest, BadgePictureIsARedDiscWithWhiteText) {
  // An empty text or a size below 8 gives a null image; 8 is the smallest size that yields a
  // picture.
  EXPECT_TRUE(TAppTaskbarBadge::BadgeImage(QString(), 16).isNull());
  EXPECT_TRUE(TAppTaskbarBadge::BadgeImage(QStringLiteral("1"), 7).isNull());
  EXPECT_FALSE(TAppTaskbarBadge::BadgeImage(QStringLiteral("1"), 8).isNull());
  for (const QString& text : {QStringLiteral("1"), QStringLiteral("9+")}) {
    const QImage badge = TAppTaskbarBadge::BadgeImage(text, 16);
    ASSERT_EQ(badge.size(), QSize(16, 16));
    // With straight alpha the colour channels are stored unscaled, so exact RGBA comparisons below
    // hold even for partly transparent pixels.
    EXPECT_EQ(badge.format(), QImage::Format_ARGB32);  // straight alpha
    // The centre is opaque and all four corners fully transparent, so the disc is inscribed in the
    // square.
    EXPECT_EQ(qAlpha(badge.pixel(8, 8)), 255);
    for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
      EXPECT_EQ(qAlpha(badge.pixel(corner)), 0) << text.toStdString();
    // Column 1 on the middle row lies inside the disc but left of any text, so it must be exactly
    // the disc colour.
    EXPECT_EQ(badge.pixel(1, 8), qRgba(209, 52, 56, 255));  // the disc beside the text
    int white = 0, brightest = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const QRgb pixel = badge.pixel(x, y);
        if (pixel == qRgba(255, 255, 255, 255)) ++white;
        brightest = qMax(brightest, qGreen(pixel));
        // Every pixel lies between the red and white.
        EXPECT_GE(qRed(pixel), 209);
        EXPECT_GE(qGreen(pixel), 52);
      }
    // The digit's stem is white through; the thinner strokes of "9+" at 9 pixels are blended.
    if (text.size() == 1) {
      // Only the single digit must have more than three pure white pixels; the two-character text
      // is held just to the brightness check below.
      EXPECT_GT(white, 3);
    }
    // The brightest green above 200 shows that text of either length is drawn close to white over
    // the red.
    EXPECT_GT(brightest, 200) << text.toStdString();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Sources, actions, listeners

TEST_F(NoticesTest, SetCountCreatesChangesAndRemovesTheBadge) {
  // A negative count for an unknown source is taken as zero, which changes nothing: no listener
  // call and no overlay.
  int heard = 0;
  TAppTaskbarBadge::Subscribe([&heard] { ++heard; });
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), -5, QString());
  EXPECT_EQ(TAppTaskbarBadge::Count(), 0);
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(Overlays.empty());

  // The first positive count makes one overlay for Main with a picture and the hint as its
  // description, and calls the listener once.
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 2, MessagesHint);
  ASSERT_EQ(Overlays.size(), 1u);
  EXPECT_EQ(Overlays[0].Window, &Main);
  EXPECT_FALSE(Overlays[0].Icon.isNull());
  EXPECT_EQ(Overlays[0].Description, MessagesHint);
  EXPECT_EQ(heard, 1);

  // Case and blanks: the same source; the same count and hint change nothing.
  TAppTaskbarBadge::SetCount(QStringLiteral("  wiadomosci "), 2, MessagesHint);
  EXPECT_EQ(Overlays.size(), 1u);
  EXPECT_EQ(heard, 1);
  // A new count with an empty hint notifies once more and raises the total to 4.
  TAppTaskbarBadge::SetCount(QStringLiteral("WIADOMOSCI"), 4, QString());
  EXPECT_EQ(TAppTaskbarBadge::Count(), 4);
  EXPECT_EQ(heard, 2);

  // A known key at -5: count 0, the badge goes.
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), -5, QString());
  EXPECT_EQ(TAppTaskbarBadge::Count(), 0);
  EXPECT_EQ(heard, 3);
  ASSERT_EQ(Overlays.size(), 3u);
  EXPECT_TRUE(Overlays.back().Icon.isNull());
}

TEST_F(NoticesTest, NoOverlayBeforeTheMainWindowHasItsWindow) {
  // This widget never had winId called, so it has no native window and SetCount records no
  // overlay; with no main form at all there is none either, yet the count is still kept.
  QWidget notCreated;
  TAppMainForm::Set(&notCreated);
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 1, QString());
  EXPECT_TRUE(Overlays.empty());
  TAppMainForm::Set(nullptr);
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 2, QString());
  EXPECT_TRUE(Overlays.empty());
  EXPECT_EQ(TAppTaskbarBadge::Count(), 2);
}

TEST_F(NoticesTest, AFailingListenerIsLoggedAndTheNextOneIsCalled) {
  int second = 0;
  // The first listener throws; the exception is logged as a warning with its message and the next
  // listener is still called.
  TAppTaskbarBadge::Subscribe([] { throw Exception(QStringLiteral("okno jest zamknięte")); });
  const int32_t id = TAppTaskbarBadge::Subscribe([&second] { ++second; });
  TAppTaskbarBadge::SetCount(QStringLiteral("Odpowiedzi"), 1, QString());
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(LogLines().contains(
      QStringLiteral("[OSTRZEŻENIE] Informacja o nowych wiadomościach: okno jest zamknięte")));

  // After Unsubscribe the count change no longer reaches that listener.
  TAppTaskbarBadge::Unsubscribe(id);
  TAppTaskbarBadge::SetCount(QStringLiteral("Odpowiedzi"), 2, QString());
  EXPECT_EQ(second, 1);
  // An empty procedure is not kept but uses up its id.
  const int32_t empty = TAppTaskbarBadge::Subscribe({});
  EXPECT_EQ(TAppTaskbarBadge::Subscribe([] {}), empty + 1);
}

TEST_F(NoticesTest, HintsActionsAndOpeningTheFirstSourceWithACountAndAnAction) {
  // The total is 2 + 3; with no action set on any source nothing can open, and Open reports false.
  TwoSources(true);
  EXPECT_EQ(TAppTaskbarBadge::Count(), 5);
  EXPECT_EQ(TAppTaskbarBadge::Hint(), MessagesHint + QLatin1Char(' ') + AnswersHint);
  EXPECT_FALSE(TAppTaskbarBadge::CanOpen());
  EXPECT_FALSE(TAppTaskbarBadge::Open());

  QStringList opened;
  // Only answers have an action, so Open runs it; once messages get one too, Open runs theirs,
  // messages having been set first.
  TAppTaskbarBadge::SetAction(QStringLiteral("Odpowiedzi"), [&opened] { opened << QStringLiteral("Odpowiedzi"); });
  EXPECT_TRUE(TAppTaskbarBadge::CanOpen());
  EXPECT_TRUE(TAppTaskbarBadge::Open());
  TAppTaskbarBadge::SetAction(QStringLiteral(" wiadomosci"), [&opened] { opened << QStringLiteral("Wiadomosci"); });
  EXPECT_TRUE(TAppTaskbarBadge::Open());
  EXPECT_EQ(opened, (QStringList{QStringLiteral("Odpowiedzi"), QStringLiteral("Wiadomosci")}));

  // Messages read: their hint leaves the joined hint, their action no longer opens.
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 0, QString());
  EXPECT_EQ(TAppTaskbarBadge::Hint(), AnswersHint);
  EXPECT_TRUE(TAppTaskbarBadge::Open());
  EXPECT_EQ(opened.last(), QStringLiteral("Odpowiedzi"));
  // An empty function clears the answers action; with no source left that has both a count and an
  // action, CanOpen and Open are false.
  TAppTaskbarBadge::SetAction(QStringLiteral("ODPOWIEDZI"), {});
  EXPECT_FALSE(TAppTaskbarBadge::CanOpen());
  EXPECT_FALSE(TAppTaskbarBadge::Open());
}

// ---------------------------------------------------------------------------------------------------------
// Status bar

TEST_F(NoticesTest, StatusBarInsertsPanelsAndReportsAClickOnOnePanel) {
  TStatusBarControl bar;
  // Initialize leaves four panels, so one insert makes five; an index past the end (99) or -1
  // appends, giving 5 and then 6.
  TAppStatusBar::Initialize(&bar);
  TStatusBarPanel* first = bar.Panel(0);
  TStatusBarPanel* inserted = bar.InsertPanel(1);
  EXPECT_EQ(bar.PanelCount(), 5);
  EXPECT_EQ(bar.IndexOf(inserted), 1);
  EXPECT_EQ(bar.IndexOf(first), 0);
  EXPECT_EQ(bar.IndexOf(bar.InsertPanel(99)), 5);
  EXPECT_EQ(bar.IndexOf(bar.InsertPanel(-1)), 6);
  inserted->SetBold(true);
  inserted->SetTextColor(QColor(10, 20, 30));
  EXPECT_TRUE(inserted->Bold());
  EXPECT_EQ(inserted->TextColor(), QColor(10, 20, 30));

  // Wide enough that the panels get real rectangles to click in.
  bar.resize(1400, bar.sizeHint().height());
  std::vector<TStatusBarPanel*> clicked;
  QObject::connect(&bar, &TStatusBarControl::PanelClicked, &bar,
                   [&clicked](TStatusBarPanel* APanel) { clicked.push_back(APanel); });
  const QPoint middle = bar.PanelRect(inserted).center();
  ClickAt(bar, middle, middle);
  // Pressed on the inserted panel but released over the first: no PanelClicked, so only the first
  // click is reported.
  ClickAt(bar, middle, bar.PanelRect(first).center());  // released over another panel: no click
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], inserted);
}

TEST_F(NoticesTest, NoticePanelShowsTheTotalBoldWithItsHintAndOpensOnAClick) {
  // The inner catch checks the message and rethrows so EXPECT_THROW still sees the exception type.
  EXPECT_THROW(
      {
        try {
          TAppNoticePanel::Attach(nullptr);
        } catch (const EArgumentNilException& AError) {
          EXPECT_EQ(AError.Message(), QStringLiteral("Informacja o nowych wiadomościach wymaga paska stanu."));
          throw;
        }
      },
      EArgumentNilException);

  TStatusBarControl bar;
  TAppStatusBar::Initialize(&bar);
  // Texts on the four panels, checked after the notice updates to show it writes only its own
  // panel.
  for (int i = 0; i < 4; ++i) bar.Panel(i)->SetText(QStringLiteral("panel %1").arg(i));
  TAppNoticePanel* notice = TAppNoticePanel::Attach(&bar);
  EXPECT_EQ(notice->objectName(), QStringLiteral("AppNoticePanel"));
  // A second Attach returns the same component, and Find locates it through the bar.
  EXPECT_EQ(TAppNoticePanel::Attach(&bar), notice);
  EXPECT_EQ(TAppNoticePanel::Find(&bar), notice);
  TStatusBarPanel* panel = notice->Panel();
  // Placed after the four initialized panels, with a fixed width of 210, and hidden while the
  // total is zero.
  EXPECT_EQ(bar.IndexOf(panel), 4);
  EXPECT_TRUE(panel->Fixed());
  EXPECT_EQ(panel->Width(), 210);
  EXPECT_FALSE(panel->Visible());
  EXPECT_EQ(TAppStatusBarHints::Find(&bar), nullptr);  // an empty hint makes no hints component

  int opened = 0;
  TAppTaskbarBadge::SetAction(QStringLiteral("Wiadomosci"), [&opened] { ++opened; });
  // With counts set, the panel shows the total in bold in the theme's text colour; its hint is the
  // joined descriptions plus a click suffix, as messages have an action.
  TwoSources(true);
  EXPECT_TRUE(panel->Visible());
  EXPECT_EQ(panel->Text(), QStringLiteral("Nowe wiadomości od QEL: 5"));
  EXPECT_TRUE(panel->Bold());
  EXPECT_EQ(panel->TextColor(), TAppTheme::TextColor());
  ASSERT_NE(TAppStatusBarHints::Find(&bar), nullptr);
  EXPECT_EQ(TAppStatusBarHints::Find(&bar)->GetHint(panel),
            MessagesHint + QLatin1Char(' ') + AnswersHint + QStringLiteral(" Kliknij, aby otworzyć."));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bar.Panel(i)->Text(), QStringLiteral("panel %1").arg(i));

  bar.resize(1600, bar.sizeHint().height());
  // The width set as 210 comes out in pixels through TAppFont::Px for this bar.
  EXPECT_EQ(bar.PanelRect(panel).width(), TAppFont::Px(&bar, 210));
  const QPoint middle = bar.PanelRect(panel).center();
  ClickAt(bar, middle, middle);
  EXPECT_EQ(opened, 1);

  // A theme change reaches the panel's colour without attaching again.
  TAppTheme::SetMode(tmDark, false);
  EXPECT_EQ(panel->TextColor(), TAppTheme::TextColor());

  // Both counts at zero hide the panel, drop the bold and clear its hint.
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 0, QString());
  TAppTaskbarBadge::SetCount(QStringLiteral("Odpowiedzi"), 0, QString());
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(panel->Bold());
  EXPECT_EQ(TAppStatusBarHints::Find(&bar)->GetHint(panel), QString());

  // Gone with its panel; the badge no longer reaches it.
  delete notice;
  EXPECT_EQ(bar.PanelCount(), 4);
  EXPECT_EQ(TAppNoticePanel::Find(&bar), nullptr);
  TwoSources(false);
}

TEST_F(NoticesTest, NoticePanelOnABarOfSixPanelsAndWithoutDescriptions) {
  TStatusBarControl bar;
  // On a bar of six plain panels the notice still goes to index 4, making seven, and is shown at
  // once because counts were set before Attach.
  for (int i = 0; i < 6; ++i) bar.AddPanel();
  TwoSources(false);
  TAppNoticePanel* notice = TAppNoticePanel::Attach(&bar);
  EXPECT_EQ(bar.IndexOf(notice->Panel()), 4);
  EXPECT_EQ(bar.PanelCount(), 7);
  EXPECT_TRUE(notice->Panel()->Visible());
  EXPECT_EQ(notice->Panel()->Text(), QStringLiteral("Nowe wiadomości od QEL: 5"));
  // Nothing to describe and nothing to open: no hint.
  EXPECT_EQ(TAppStatusBarHints::Find(&bar), nullptr);

  // A bar with only two panels gets the notice appended at index 2.
  TStatusBarControl two;
  two.AddPanel();
  two.AddPanel();
  EXPECT_EQ(two.IndexOf(TAppNoticePanel::Attach(&two)->Panel()), 2);
}

// ---------------------------------------------------------------------------------------------------------
// Start-page label

TEST_F(NoticesTest, LabelTexts) {
  // A count of 0 or less gives no text whatever the hint; a blank hint counts as none, a hint is
  // trimmed and replaces the total, and the click suffix comes only with CanOpen.
  struct TCase {
    int Count;
    QString Hint;
    bool CanOpen;
    QString Text;
  };
  const TCase cases[] = {
      {0, MessagesHint, true, QString()},
      {-1, QString(), true, QString()},
      {5, QString(), false, QStringLiteral("Nowe wiadomości od QEL: 5.")},
      {5, QStringLiteral("   "), true, QStringLiteral("Nowe wiadomości od QEL: 5. Kliknij, aby przeczytać.")},
      {2, QStringLiteral(" ") + MessagesHint, true, MessagesHint + QStringLiteral(" Kliknij, aby przeczytać.")},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TAppNoticeLabel::LabelText(c.Count, c.Hint, c.CanOpen), c.Text) << c.Count;
}

TEST_F(NoticesTest, NoticeLabelInTheStartPageGroupShowsAndOpens) {
  QObject owner;
  try {
    // Both Attach overloads reject a null place, the group one with its own message.
    TAppNoticeLabel::Attach(&owner, static_cast<TAppLayoutGroup*>(nullptr));
    FAIL();
  } catch (const EArgumentNilException& AError) {
    EXPECT_EQ(AError.Message(), QStringLiteral("Informacja o nowych wiadomościach wymaga grupy strony startowej."));
  }
  EXPECT_THROW(TAppNoticeLabel::Attach(&owner, static_cast<QBoxLayout*>(nullptr)), EArgumentNilException);

  // One label already in the group puts the notice's item at index 1, left aligned with its
  // caption hidden; the label is underlined with a pointing hand and hidden while there is no
  // count.
  TAppLayoutControl page(nullptr);
  TAppLayoutGroup* texts = page.Root()->AddGroup(ldVertical);
  texts->AddItem(new QLabel(QStringLiteral("Witaj")));
  TAppNoticeLabel* notice = TAppNoticeLabel::Attach(&owner, texts);
  ASSERT_NE(notice->Item(), nullptr);
  EXPECT_EQ(texts->IndexOf(notice->Item()), 1);
  EXPECT_EQ(notice->Item()->AlignHorz(), ahLeft);
  EXPECT_FALSE(notice->Item()->CaptionLabel()->isVisibleTo(notice->Item()));
  EXPECT_TRUE(notice->Label()->font().underline());
  EXPECT_EQ(notice->Label()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(notice->Shown());

  int opened = 0;
  TAppTaskbarBadge::SetAction(QStringLiteral("Odpowiedzi"), [&opened] { ++opened; });
  // Answers carry the action and no hints are given, so the label shows the total with the click
  // suffix in the theme's text colour.
  TwoSources(false);
  EXPECT_TRUE(notice->Shown());
  EXPECT_EQ(notice->Label()->text(), QStringLiteral("Nowe wiadomości od QEL: 5. Kliknij, aby przeczytać."));
  EXPECT_EQ(notice->Label()->palette().color(QPalette::WindowText), TAppTheme::TextColor());
  // Shown and processed so the label has a geometry before it is clicked.
  page.resize(600, 300);
  page.show();
  QApplication::processEvents();
  ClickAt(*notice->Label(), QPoint(3, 3), QPoint(3, 3));
  EXPECT_EQ(opened, 1);

  // Answers at 0 leave messages with 2 and no action, so the suffix goes; messages at 0 then hide
  // the label.
  TAppTaskbarBadge::SetCount(QStringLiteral("Odpowiedzi"), 0, QString());
  EXPECT_EQ(notice->Label()->text(), QStringLiteral("Nowe wiadomości od QEL: 2."));
  TAppTaskbarBadge::SetCount(QStringLiteral("Wiadomosci"), 0, QString());
  EXPECT_FALSE(notice->Shown());

  // The component takes its label and item with it.
  delete notice;
  EXPECT_EQ(texts->Count(), 1);
  TwoSources(true);
}

TEST_F(NoticesTest, NoticeLabelAtTheEndOfABoxLayout) {
  QWidget page;
  auto* box = new QVBoxLayout(&page);
  box->addWidget(new QLabel(QStringLiteral("Witaj"), &page));
  // The box-layout overload parents the label to the page and adds it at the end of the layout.
  TAppNoticeLabel* notice = TAppNoticeLabel::Attach(&page, box);
  EXPECT_EQ(notice->Label()->parentWidget(), &page);
  EXPECT_EQ(box->indexOf(notice->Label()), 1);
  EXPECT_FALSE(notice->Shown());
  TwoSources(true);
  EXPECT_TRUE(notice->Shown());
  EXPECT_EQ(notice->Label()->text(), MessagesHint + QLatin1Char(' ') + AnswersHint);
}

// Writes a start page over a status bar, as the main window lays them out, with a notice in light and
// dark mode at 1100 and 800 pixels when VARENTA_UI_PNG names a folder.
TEST_F(NoticesTest, DrawnForALook) {
  // Skipped unless the variable names a folder to write to.
  const QString folder = qEnvironmentVariable("VARENTA_UI_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_UI_PNG not set";
  TAppTaskbarBadge::SetAction(QStringLiteral("Odpowiedzi"), [] {});
  TwoSources(true);
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    for (const int width : {1100, 800}) {
      QWidget window;
      auto* box = new QVBoxLayout(&window);
      auto* texts = new QWidget(&window);
      auto* textBox = new QVBoxLayout(texts);
      for (const QString& text : {QStringLiteral("Witaj, Administrator (Admin)"),
                                  QStringLiteral("Zalogowano jako Admin (administrator)."),
                                  QStringLiteral("Wybierz funkcję programu na wstążce u góry okna.")})
        textBox->addWidget(new QLabel(text, texts));
      // The notice label goes below the three texts and the notice panel after the four filled
      // status panels, as in the main window.
      TAppNoticeLabel::Attach(&window, textBox);
      box->addStretch(1);
      box->addWidget(texts, 0, Qt::AlignHCenter);
      box->addStretch(1);
      auto* bar = new TStatusBarControl(&window);
      TAppStatusBar::Initialize(bar);
      bar->Panel(0)->SetText(QStringLiteral("Użytkownik: Administrator (Admin) (administrator)"));
      bar->Panel(1)->SetText(QStringLiteral("Baza danych: SQLite: Varenta.db"));
      bar->Panel(2)->SetText(QStringLiteral("Wersja 1.0.0"));
      bar->Panel(3)->SetText(QStringLiteral("Firma: Hurtownia Bałtyk (NIP 526-025-02-74)"));
      TAppNoticePanel::Attach(bar);
      box->addWidget(bar);
      window.resize(width, 300);
      window.show();
      QApplication::processEvents();
      // One picture per width and theme, named with both.
      ASSERT_TRUE(window.grab().save(
          folder + QStringLiteral("/notices-%1-%2.png").arg(width).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
  }
}

} // namespace
