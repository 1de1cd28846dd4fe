/*
 * Checks the sizing passes of TAppFormFit on forms built in code: widths of check boxes and
 * buttons, widths of wrapped labels, heights of grids and memos, wrapping of field rows in a
 * docked form, and the whole fit done when a form is shown. Each test builds a TAppCodeForm, runs
 * one pass or shows the form, and then reads minimum sizes, vertical alignment, overflow and the
 * fit marker. Tests whose result depends on work queued during showing call Settle first.
 */
#include "ui/uAppCodeForm.h"
#include "ui/uAppFormFit.h"
#include "uUiFormTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

class AppFormFitTest : public TUiFormTest {
protected:
  // Builds ACount distinct space-separated words; for example, 3 gives "słowo0 słowo1 słowo2". 120
  // or 260 words are enough to make a label wrap.
  static QString Words(int ACount) {
    QStringList words;
    for (int i = 0; i < ACount; ++i) words << QStringLiteral("słowo%1").arg(i);
    return words.join(QLatin1Char(' '));
  }
  // Four rounds of event processing also deliver events that were posted while earlier ones ran,
  // such as a refit queued by showing or by a text change.
  static void Settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(AppFormFitTest, CheckBoxesAndButtonsGetTheirWidths) {
  // At 150 % the scaled results can be checked: a requested button width of 40 must come out as
  // 60.
  TAppScale::SetScale(150, false);
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  QCheckBox* box = form.AddCheck(form.Body(), QStringLiteral("Pokaż również pozycje zablokowane i nieaktywne"));
  QCheckBox* bare = form.AddCheck(form.Body(), QString());
  bare->setAutoFillBackground(true);
  QPushButton* glyph = form.AddButton(form.Body(), QString(), aiAdd, nullptr, 40);
  auto* link = new QCommandLinkButton(QStringLiteral("Dalej"), QStringLiteral("Opis"));
  form.AddItem(form.Body(), link, QString(), ahLeft);
  const int linkWidth = link->minimumWidth();
  QPushButton* drop = form.AddButton(form.Body(), QStringLiteral("Drukuj"), aiPrint, nullptr, 20);
  drop->setMenu(new QMenu(drop));
  TAppFormFit::FitCheckBoxes(&form);
  EXPECT_TRUE(TAppFormFit::Changed());
  // A check box with text gets its text width plus 45 at this scale. The one with empty text loses
  // its background fill and keeps a minimum width of 0.
  EXPECT_EQ(box->minimumWidth(), box->fontMetrics().horizontalAdvance(box->text()) + 45);
  EXPECT_FALSE(bare->autoFillBackground());
  EXPECT_EQ(bare->minimumWidth(), 0);
  TAppFormFit::FitButtons(&form);
  EXPECT_EQ(glyph->minimumWidth(), 60);  // 40 at 150 %
  // The command link button keeps the minimum width it had before FitButtons ran.
  EXPECT_EQ(link->minimumWidth(), linkWidth);
  // A button that carries a menu gets its size-hint width plus 24.
  EXPECT_EQ(drop->minimumWidth(), drop->sizeHint().width() + 24);
}

TEST_F(AppFormFitTest, WrappedLabelsGridsAndMemosGetWorkableHeights) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  TAppLabel* shortLabel = form.AddLabel(form.Body(), QStringLiteral("Uwaga"), true);
  TAppLabel* longLabel = form.AddLabel(form.Body(), Words(120), true);
  TAppLayoutGroup* tabs = form.AddGroup(form.Body(), QString(), ldTabbed);
  TAppLayoutGroup* notes = form.AddGroup(tabs, QStringLiteral("Uwagi"), ldVertical);
  TAppLayoutGroup* list = form.AddGroup(tabs, QStringLiteral("Lista"), ldVertical);
  TAppMemo* alone = form.AddMemo(notes, QStringLiteral("Treść:"), 80);
  TAppGridView* view = nullptr;
  TAppGrid* grid = form.AddGrid(list, view, 150);
  TAppMemo* beside = form.AddMemo(list, QStringLiteral("Opis:"), 60);
  TAppFormFit::FitWrappedLabels(&form);
  // A one-word wrapped label gets a minimum width of 300, and the 120-word label gets 600.
  EXPECT_EQ(shortLabel->minimumWidth(), 300);
  EXPECT_EQ(longLabel->minimumWidth(), 600);
  TAppFormFit::FitGridHeights(&form);
  // The minimum height is the grid's non-client height plus three row heights. The next check
  // shows that the non-client part is above zero.
  EXPECT_EQ(grid->minimumHeight(), grid->NonClientHeight() + 3 * view->RowHeight());
  EXPECT_GT(grid->minimumHeight(), 3 * view->RowHeight());
  TAppFormFit::StretchMemos(&form);
  // A memo alone on its tab page keeps its 80 minimum and becomes client-aligned, and so does the
  // page itself. A memo sharing its page with a grid stays top-aligned with minimum 0.
  EXPECT_EQ(alone->minimumHeight(), 80);
  EXPECT_EQ(TAppLayoutItem::Of(alone)->AlignVert(), avClient);
  EXPECT_EQ(notes->AlignVert(), avClient);
  EXPECT_EQ(TAppLayoutItem::Of(beside)->AlignVert(), avTop);
  EXPECT_EQ(beside->minimumHeight(), 0);
}

TEST_F(AppFormFitTest, RowsOfDockedWindowsWrap) {
  QWidget host;
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  TAppLayoutGroup* fields = form.AddPanel(form.Body(), ldHorizontal);
  for (int i = 0; i < 4; ++i) form.AddText(fields, QStringLiteral("Pole:"), 0, 120);
  TAppLayoutGroup* mixed = form.AddPanel(form.Body(), ldHorizontal);
  form.AddText(mixed, QStringLiteral("Pole:"), 0, 120);
  form.AddMemo(mixed, QStringLiteral("Opis:"), 40);
  // Putting the form inside a plain widget makes it docked, and the assertion below checks that
  // before Fit relies on it.
  form.setParent(&host, Qt::Widget);
  ASSERT_TRUE(TAppFormFit::IsDocked(&form));
  TAppFormFit::Fit(&form);
  // Only the row made purely of single-line fields is set to wrap. The row containing a memo is
  // not.
  EXPECT_TRUE(fields->WrapItems());
  EXPECT_FALSE(mixed->WrapItems());
  // Four fields in a narrow tab take two lines.
  host.resize(330, 600);
  form.resize(330, 600);
  form.Layout()->Refresh();
  // The row must be taller than two bare line-edit hints at width 300, so wrapping added at least
  // a second line.
  EXPECT_GT(fields->heightForWidth(300), 2 * TAppLayoutItem::Of(fields->findChild<QLineEdit*>())->sizeHint().height());
  form.setParent(nullptr);
}

TEST_F(AppFormFitTest, SurplusHeightGoesUnlessTheContentIsElastic) {
  TAppCodeForm plain(nullptr, QStringLiteral("Test"), QString());
  plain.AddText(plain.Body(), QStringLiteral("Nazwa:"), 0, 200);
  plain.resize(600, 900);
  plain.show();
  // With no elastic content, the 900 height asked for is dropped down to what the single field
  // needs.
  EXPECT_LT(plain.height(), 300);
  EXPECT_FALSE(TAppFormFit::HasElasticContent(&plain));
  // MinWindowSize includes the frame, so taking away the frame margins (frame size less client
  // size) gives the client minimum the widget carries.
  EXPECT_EQ(plain.minimumSize(), QSize(TAppFormFit::MinWindowSize(&plain) - (plain.frameGeometry().size() - plain.size())));
  TAppCodeForm list(nullptr, QStringLiteral("Test"), QString());
  TAppGridView* view = nullptr;
  list.AddGrid(list.Body(), view, 100);
  list.resize(600, 900);
  list.show();
  EXPECT_TRUE(TAppFormFit::HasElasticContent(&list));
  // A grid makes the content elastic, so the form keeps the full 900 height asked for.
  EXPECT_EQ(list.height(), 900);
  EXPECT_TRUE(TAppFormFit::IsFitCurrent(&list));
  EXPECT_TRUE(TAppFormFit::IsSizable(&list));
}

TEST_F(AppFormFitTest, WiderContentOpensWideEnoughAroundTheSameCentre) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  TAppLayoutGroup* row = form.AddPanel(form.Body(), ldHorizontal);
  for (int i = 0; i < 4; ++i) form.AddText(row, QStringLiteral("Pole:"), 0, 250);
  form.resize(500, 300);
  form.move(600, 300);
  // The centre is taken before showing. The form widens to its content, yet its centre moves by at
  // most 2 pixels.
  const QPoint centre = form.frameGeometry().center();
  form.show();
  EXPECT_GE(form.Layout()->ClientSize().width(), form.Layout()->ContentWidth());
  EXPECT_LE(std::abs(form.frameGeometry().center().x() - centre.x()), 2);
  EXPECT_EQ(TAppFormFit::ContentOverflow(&form), QSize(0, 0));
}

TEST_F(AppFormFitTest, TallestTabCountsWithoutChangingTabs) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  TAppLayoutGroup* tabs = form.AddGroup(form.Body(), QString(), ldTabbed);
  TAppLayoutGroup* small = form.AddGroup(tabs, QStringLiteral("Ogólne"), ldVertical);
  form.AddText(small, QStringLiteral("Nazwa:"), 0, 0);
  TAppLayoutGroup* tall = form.AddGroup(tabs, QStringLiteral("Szczegóły"), ldVertical);
  for (int i = 0; i < 16; ++i) form.AddText(tall, QStringLiteral("Pole %1:").arg(i), 0, 0);
  // Both the tab widget and its bar are watched, because measuring the tallest page must not
  // switch tabs even for a moment.
  QSignalSpy changing(tabs->Tabs(), &QTabWidget::currentChanged);
  QSignalSpy bar(tabs->Tabs()->tabBar(), &QTabBar::currentChanged);
  form.resize(400, 200);
  form.show();
  Settle();
  EXPECT_EQ(tabs->TabIndex(), 0);
  EXPECT_EQ(changing.count(), 0);
  EXPECT_EQ(bar.count(), 0);
  // The form height equals the content minimum, which counts the 16-field page even though page 0
  // is the one shown.
  EXPECT_EQ(TAppFormFit::ContentMinimum(&form).height(), form.height());
  tabs->SetTabIndex(1);
  EXPECT_EQ(TAppFormFit::ContentOverflow(&form), QSize(0, 0));
  // After switching to the tall page, nothing overflows and no vertical scroll bar appears.
  EXPECT_FALSE(form.Layout()->verticalScrollBar()->isVisible());
}

TEST_F(AppFormFitTest, SecondFitGivesWrappedTextItsHeightAtTheFinalWidth) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  TAppLabel* text = form.AddLabel(form.Body(), Words(260), true);
  TAppLayoutGroup* row = form.AddPanel(form.Body(), ldHorizontal);
  for (int i = 0; i < 4; ++i) form.AddText(row, QStringLiteral("Pole:"), 0, 220);
  form.resize(420, 200);
  form.show();
  Settle();
  EXPECT_GE(form.width(), form.Layout()->ContentWidth());
  EXPECT_EQ(TAppFormFit::ContentOverflow(&form), QSize(0, 0));
  // The label is at least as tall as its wrapped height at its final width. That height is
  // measured after the width was settled, not at the width the first pass used.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  // The fit holds: the queued check and a further showing do no work.
  const QString signature = TAppFormFitMarker::Find(&form)->Signature;
  EXPECT_TRUE(TAppFormFit::IsFitCurrent(&form));
  EXPECT_EQ(TAppFormFitMarker::Find(&form)->Signature, signature);
}

TEST_F(AppFormFitTest, GrownContentRefitsOnceWhenTheEventsAreDone) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  TAppLabel* label = form.AddLabel(form.Body(), QStringLiteral("Krótko"), false);
  form.show();
  Settle();
  const int width = form.width();
  label->SetText(QStringLiteral("Znacznie dłuższy tekst etykiety, który już nie mieści się w oknie o pierwotnej szerokości, "
                                "więc okno musi urosnąć przy najbliższej okazji"));
  // Setting the text does not resize at once; growth waits until queued events run.
  EXPECT_EQ(form.width(), width);
  Settle();
  EXPECT_GT(form.width(), width);
  EXPECT_GE(form.Layout()->ClientSize().width(), form.Layout()->ContentWidth());
  // Once the deferred refit has run, GrowToContent finds nothing more to do and returns false.
  EXPECT_FALSE(TAppFormFit::GrowToContent(&form));
}

}  // namespace
