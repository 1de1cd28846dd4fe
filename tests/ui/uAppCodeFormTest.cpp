/*
 * Tests the base class of windows built in code. Its header holds a logo, title and subtitle, its
 * body is filled by builder methods, and its footer holds a status line and buttons. When a form
 * is shown, the header is prepared: the title font is capped, the firm's name is stripped from the
 * subtitle, and redundant header parts are hidden. The fixture sets the application display name
 * and clears the company text. TearDown clears the status hook and the company text again, because
 * both are global and would leak into later tests. `Lay` activates the layout and processes events
 * so that geometry can be measured.
 */
#include "ui/uAppCodeForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppFormHeader.h"
#include "ui/uAppLanguage.h"
#include "ui/uAppSearchCombo.h"
#include "ui/uAppTexts.h"
#include "uUiFormTestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QString KFirm = QString::fromUtf8("ACME sp. z o.o. (NIP 123-456-78-90)");

class AppCodeFormTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    // An empty subtitle falls back to this name, which the header preparation then hides as
    // redundant.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Varenta"));
    TAppFormHeader::SetCompanyText(QString());
  }
  void TearDown() override {
    AppCodeFormStatusHook = nullptr;
    TAppFormHeader::SetCompanyText(QString());
    TUiFormTest::TearDown();
  }
  // Geometry is only final after the layout is activated and pending events are processed.
  static void Lay(QWidget& AForm) {
    AForm.layout()->activate();
    QCoreApplication::processEvents();
  }
  static TAppLayoutItem* ItemOf(QWidget* AControl) { return TAppLayoutItem::Of(AControl); }
  static QColor TextColour(const QLabel* ALabel) { return ALabel->palette().color(QPalette::WindowText); }
};

TEST_F(AppCodeFormTest, SkeletonOfHeaderBodyAndFooter) {
  TAppCodeForm form(nullptr, QStringLiteral("Kartoteka towarów"), QString());
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Kartoteka towarów"));
  EXPECT_EQ(form.Layout()->objectName(), "lcMain");
  EXPECT_EQ(TAppFormFit::MainLayout(&form), form.Layout());
  EXPECT_EQ(form.TitleText()->text(), QString::fromUtf8("Kartoteka towarów"));
  // The title is 18 pt until shown; showing prepares the header and caps it at 13 pt for the
  // default scale.
  EXPECT_EQ(form.TitleText()->font().pointSizeF(), 18);
  EXPECT_TRUE(form.TitleText()->font().bold());
  EXPECT_FALSE(form.TitleText()->wordWrap());
  // An empty subtitle shows the application title, which the header preparation hides as redundant.
  EXPECT_EQ(form.SubtitleText()->text(), "Varenta");
  EXPECT_EQ(form.Body()->AlignVert(), avClient);
  EXPECT_EQ(form.Footer()->AlignVert(), avBottom);
  EXPECT_TRUE(form.Footer()->Hidden());
  EXPECT_FALSE(form.StatusLabel()->wordWrap());
  const QWidget* logo = form.findChild<QWidget*>(QStringLiteral("imgLogo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->width(), 52);
  form.show();
  EXPECT_FALSE(ItemOf(const_cast<QWidget*>(logo))->LayoutVisible());
  EXPECT_FALSE(ItemOf(form.SubtitleText())->LayoutVisible());
  EXPECT_EQ(form.TitleText()->font().pointSizeF(), 13);
}

TEST_F(AppCodeFormTest, BuildersMakeTheirControls) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QStringLiteral("Okno próbne"));
  TAppLayoutGroup* group = form.AddGroup(form.Body(), QStringLiteral("Dane"), ldVertical);
  EXPECT_EQ(group->AlignHorz(), ahClient);
  EXPECT_EQ(group->AlignVert(), avTop);
  EXPECT_TRUE(group->ShowBorder());
  // The third argument is the maximum length. Width 0 stretches the field across (ahClient), while
  // a given width pins it left at that width.
  QLineEdit* wide = form.AddText(group, QStringLiteral("Nazwa:"), 60, 0);
  QLineEdit* narrow = form.AddText(group, QStringLiteral("Kod:"), 20, 150);
  EXPECT_EQ(wide->maxLength(), 60);
  EXPECT_EQ(ItemOf(wide)->AlignHorz(), ahClient);
  EXPECT_EQ(ItemOf(narrow)->AlignHorz(), ahLeft);
  EXPECT_EQ(narrow->width(), 150);
  TAppComboBox* combo = form.AddCombo(group, QStringLiteral("Rodzaj:"), {}, 0);
  EXPECT_EQ(combo->count(), 0);
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->maxVisibleItems(), 20);
  EXPECT_EQ(ItemOf(combo)->AlignHorz(), ahClient);
  // AddSearchCombo switches on incremental filtering and attaches the search helper, so Find
  // returns it.
  TAppComboBox* search = form.AddSearchCombo(group, QStringLiteral("Kontrahent:"), {QStringLiteral("A")}, 200);
  EXPECT_TRUE(search->IncrementalFiltering());
  EXPECT_NE(TAppSearchCombo::Find(search), nullptr);
  EXPECT_EQ(search->width(), 200);
  TAppDateEdit* date = form.AddDate(group, QStringLiteral("Data:"));
  EXPECT_EQ(date->width(), 120);
  EXPECT_EQ(ItemOf(date)->AlignHorz(), ahLeft);
  TAppMemo* memo = form.AddMemo(group, QStringLiteral("Uwagi:"), 90);
  EXPECT_EQ(memo->sizeHint().height(), 90);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(ItemOf(memo)->AlignHorz(), ahClient);
  QCheckBox* check = form.AddCheck(group, QStringLiteral("Aktywny"));
  EXPECT_EQ(check->text(), "Aktywny");
  // A check box shows its caption itself, so its layout item has no caption of its own.
  EXPECT_EQ(ItemOf(check)->Caption(), QString());
  TAppLabel* info = form.AddLabel(group, QStringLiteral("Opis"), true);
  TAppLabel* plain = form.AddLabel(group, QStringLiteral("Opis"), false);
  EXPECT_TRUE(info->wordWrap());
  EXPECT_FALSE(plain->wordWrap());
  EXPECT_EQ(TextColour(info), TAppTheme::TextColor());
  TAppLabel* summary = form.AddSummaryLabel(group);
  EXPECT_FALSE(summary->wordWrap());
  EXPECT_EQ(summary->ElideMode(), Qt::ElideRight);
  EXPECT_EQ(summary->sizeHint().width(), 120);
  EXPECT_EQ(ItemOf(summary)->AlignVert(), avCenter);

  // A tabbed group draws a border only when it has a caption.
  TAppLayoutGroup* tabs = form.AddGroup(form.Body(), QString(), ldTabbed);
  EXPECT_FALSE(tabs->ShowBorder());
  EXPECT_TRUE(form.AddGroup(form.Body(), QStringLiteral("Zakładki"), ldTabbed)->ShowBorder());
  // Groups added to a tabbed group become its tabs in order, with their captions as tab texts.
  TAppLayoutGroup* first = form.AddGroup(tabs, QStringLiteral("Ogólne"), ldVertical);
  form.AddGroup(tabs, QStringLiteral("Ceny"), ldVertical);
  EXPECT_EQ(tabs->Tabs()->count(), 2);
  EXPECT_EQ(tabs->Tabs()->tabText(0), QString::fromUtf8("Ogólne"));
  EXPECT_EQ(first->ParentGroup(), tabs);

  TAppLayoutGroup* row = form.AddPanel(form.Body(), ldHorizontal);
  EXPECT_TRUE(row->Hidden());
  EXPECT_FALSE(row->ShowBorder());
  int clicks = 0;
  QPushButton* button = form.AddButton(row, QStringLiteral("&Zapisz"), aiSave, [&clicks] { ++clicks; }, 0);
  // With width 0, the minimum width is the caption's advance without the & plus 56. A given width
  // such as 140 becomes the minimum directly.
  EXPECT_EQ(button->minimumWidth(), form.fontMetrics().horizontalAdvance(QStringLiteral("Zapisz")) + 56);
  EXPECT_EQ(button->height(), 32);
  EXPECT_EQ(ItemOf(button)->AlignVert(), avCenter);
  EXPECT_EQ(form.AddButton(form.Body(), QStringLiteral("Dalej"), aiNext, nullptr, 140)->minimumWidth(), 140);
  button->click();
  EXPECT_EQ(clicks, 1);
  TAppGridView* view = nullptr;
  // The view is returned through the reference argument. The grid and every group above it align
  // to the client, so the grid takes the remaining height.
  TAppGrid* grid = form.AddGrid(form.Body(), view, 200);
  ASSERT_EQ(view, grid->View());
  EXPECT_EQ(view->NoDataText(), TAppTexts::NoData());
  EXPECT_TRUE(view->GroupByBoxVisible());
  for (TAppLayoutElement* e = ItemOf(grid); e; e = e->ParentGroup()) EXPECT_EQ(e->AlignVert(), avClient);
  EXPECT_EQ(grid->sizeHint().height(), 200);
}

TEST_F(AppCodeFormTest, NumberEditorsShowTheirFormat) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  // The Polish locale groups thousands with a non-breaking space, U+00A0, and uses a decimal
  // comma.
  const QString nb(QChar(0x00A0));
  TAppNumberEdit* whole = form.AddNumber(form.Body(), QStringLiteral("Sztuk:"), 0, 80);
  EXPECT_EQ(whole->DisplayFormat(), ",0.;-,0.");
  EXPECT_EQ(whole->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  whole->SetValue(Currency::FromInt(1234567));
  EXPECT_EQ(whole->text(), "1" + nb + "234" + nb + "567");
  TAppNumberEdit* money = form.AddNumber(form.Body(), QStringLiteral("Kwota:"), 2, 100);
  EXPECT_EQ(money->DisplayFormat(), ",0.00;-,0.00");
  money->SetValue(Currency::Parse(QStringLiteral("-1234.5"), rndHalfAwayFromZero));
  EXPECT_EQ(money->text(), "-1" + nb + "234,50");
  // Three decimals are rounded half away from zero to two places: 12,345 becomes 12.35.
  money->setText(QStringLiteral("12,345"));
  EXPECT_TRUE(money->Commit());
  EXPECT_EQ(money->Value(), Currency::Parse(QStringLiteral("12.35"), rndHalfAwayFromZero));
  // Text that does not parse is refused, and the edit shows the last committed value again.
  money->setText(QStringLiteral("abc"));
  EXPECT_FALSE(money->Commit());
  EXPECT_EQ(money->text(), "12,35");
}

TEST_F(AppCodeFormTest, StatusLineColoursAndThemeChanges) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  form.SetStatus(QStringLiteral("Podaj nazwę."), true);
  EXPECT_EQ(form.StatusText(), QString::fromUtf8("Podaj nazwę."));
  EXPECT_EQ(form.StatusLabel()->toolTip(), form.StatusText());
  EXPECT_TRUE(form.StatusIsError());
  EXPECT_EQ(TextColour(form.StatusLabel()), TAppTheme::ErrorColor());
  // After a theme change the status is recoloured, so it still matches the error colour of the new
  // theme.
  TAppTheme::SetMode(tmDark, false);
  EXPECT_TRUE(form.StatusIsError());
  EXPECT_EQ(TextColour(form.StatusLabel()), TAppTheme::ErrorColor());
  form.SetStatus(QStringLiteral("Zapisano."), false);
  EXPECT_EQ(TextColour(form.StatusLabel()), TAppTheme::TextColor());
  TAppTheme::SetMode(tmLight, false);
  EXPECT_EQ(TextColour(form.StatusLabel()), TAppTheme::TextColor());
}

TEST_F(AppCodeFormTest, CompactFooterShowsOnlyWhatItHasToShow) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  std::vector<TAppCodeForm*> reported;
  // In compact mode the footer shows only while a status text is set. Once a status hook is
  // installed, the status goes to the hook instead and the footer stays hidden. A footer button
  // makes the footer visible whatever the status.
  form.CompactFooter(true);
  EXPECT_FALSE(form.Footer()->LayoutVisible());
  form.SetStatus(QStringLiteral("Błąd"), true);
  EXPECT_TRUE(form.Footer()->LayoutVisible());
  form.SetStatus(QString(), false);
  EXPECT_FALSE(form.Footer()->LayoutVisible());
  AppCodeFormStatusHook = [&reported](TAppCodeForm* AForm) { reported.push_back(AForm); };
  form.SetStatus(QStringLiteral("Błąd"), true);
  EXPECT_FALSE(form.Footer()->LayoutVisible());
  EXPECT_EQ(reported, std::vector<TAppCodeForm*>{&form});
  form.AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrCancel);
  EXPECT_TRUE(form.Footer()->LayoutVisible());
  form.CompactFooter(false);
  // Clearing the status after compact mode is switched off adds no report to the hook.
  form.SetStatus(QString(), false);
  EXPECT_TRUE(form.Footer()->LayoutVisible());
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(AppCodeFormTest, FooterButtonsCloseWithTheirModalResult) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  bool refuse = true;
  QPushButton* ok = form.AddFooterButton(QStringLiteral("Zapisz"), aiSave, [&] {
    // Setting mrNone in the click handler keeps the dialog open even though the button's result is
    // mrOk.
    if (refuse) form.SetModalResult(mrNone);
  }, mrOk);
  form.AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  EXPECT_EQ(ItemOf(ok)->AlignHorz(), ahRight);
  EXPECT_EQ(ok->minimumWidth(), 120);
  // The responder plays the user while Execute runs modally; what it returns is the result of
  // Execute.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    ok->click();
    EXPECT_TRUE(ADialog.isVisible());  // the click handler kept it open
    refuse = false;
    ok->click();
    return ADialog.result();
  });
  EXPECT_EQ(TAppModal::Execute(form), mrOk);
}

// Esc and the close box reject; a window that asks for it reads that as "Anuluj".
TEST_F(AppCodeFormTest, RejectingEndsWithCancelWhenTheWindowAsksForIt) {
  class TCancelling : public TAppCodeForm {
  public:
    // SetRejectAsCancel makes reject end with mrCancel; the plain form ends with
    // QDialog::Rejected.
    TCancelling() : TAppCodeForm(nullptr, QStringLiteral("Test"), QString()) { SetRejectAsCancel(); }
  };
  TCancelling cancelling;
  cancelling.show();
  cancelling.reject();
  EXPECT_EQ(cancelling.result(), mrCancel);
  TAppCodeForm plain(nullptr, QStringLiteral("Test"), QString());
  plain.show();
  plain.reject();
  EXPECT_EQ(plain.result(), QDialog::Rejected);
  // Other results pass unchanged.
  cancelling.show();
  cancelling.done(mrOk);
  EXPECT_EQ(cancelling.result(), mrOk);
}

TEST_F(AppCodeFormTest, VisibilityAndEnabledGoThroughTheItems) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  QLineEdit* edit = form.AddText(form.Body(), QStringLiteral("Nazwa:"), 0, 0);
  // Hiding a control in the layout hides its layout item, not the widget. A widget with no item is
  // hidden directly.
  form.SetControlVisible(edit, false);
  EXPECT_FALSE(ItemOf(edit)->LayoutVisible());
  EXPECT_FALSE(edit->isHidden());
  form.SetControlVisible(edit, true);
  EXPECT_TRUE(ItemOf(edit)->LayoutVisible());
  // Disabling reaches both the control and its layout item.
  form.SetControlEnabled(edit, false);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(ItemOf(edit)->isEnabled());
  QWidget loose;
  form.SetControlVisible(&loose, false);
  EXPECT_TRUE(loose.isHidden());
  // FocusControl returns false for null and for a disabled control.
  EXPECT_FALSE(TAppCodeForm::FocusControl(nullptr));
  EXPECT_FALSE(TAppCodeForm::FocusControl(edit));  // disabled
}

TEST_F(AppCodeFormTest, InitialControlTakesTheFocus) {
  class TfrmFocus : public TAppCodeForm {
  public:
    TfrmFocus() : TAppCodeForm(nullptr, QStringLiteral("Test"), QString()) {
      AddText(Body(), QStringLiteral("A:"), 0, 0);
      Second = AddText(Body(), QStringLiteral("B:"), 0, 0);
    }
    // The control returned here takes the focus when the form is shown.
    QWidget* InitialControl() override { return Second; }
    QLineEdit* Second;
  } form;
  form.show();
  EXPECT_EQ(form.focusWidget(), form.Second);
}

TEST_F(AppCodeFormTest, FitToContentGrowsOnlyAndStaysInTheWorkArea) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  form.resize(1200, 900);
  // The form is already larger than its content, and fitting never shrinks, so FitToContent
  // returns false and the size stays.
  EXPECT_FALSE(form.FitToContent());
  EXPECT_EQ(form.size(), QSize(1200, 900));
  TAppLayoutGroup* row = form.AddPanel(form.Body(), ldHorizontal);
  // Five 200-wide fields in a row need more than 400 pixels. Placed at (1700, 900), the form must
  // grow and also move back into the work area.
  for (int i = 0; i < 5; ++i) form.AddText(row, QStringLiteral("Pole %1:").arg(i), 0, 200);
  form.resize(400, 300);
  form.move(1700, 900);
  EXPECT_TRUE(form.FitToContent());

  EXPECT_GE(form.width(), form.Layout()->ContentWidth());
  EXPECT_TRUE(TAppFormFit::WorkArea(&form).contains(form.frameGeometry()));
}

TEST_F(AppCodeFormTest, StartUpTextsOfOwnControlsAndQtsPolishTexts) {
  TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
  TAppDateEdit* date = form.AddDate(form.Body(), QStringLiteral("Data:"));
  date->SetDate(QDate(2026, 3, 1));
  date->ShowPopup();
  QStringList captions;
  for (const QPushButton* button : date->Popup()->findChildren<QPushButton*>()) captions << button->text();
  // The date popup's buttons carry Polish captions, in this order.
  EXPECT_EQ(captions, (QStringList{QString::fromUtf8("Dziś"), QString::fromUtf8("Wyczyść"), QStringLiteral("Anuluj")}));
  date->Popup()->findChild<QPushButton*>(QStringLiteral("btnClear"))->click();
  EXPECT_FALSE(date->Date().isValid());
  EXPECT_EQ(date->Edit()->text(), QString());
  // 31 February is rejected with an error text, while ISO input is accepted.
  date->Edit()->setText(QStringLiteral("31.02.2026"));
  EXPECT_FALSE(date->Commit());
  EXPECT_EQ(date->Error(), "Niepoprawna data");
  date->Edit()->setText(QStringLiteral("2026-02-28"));
  EXPECT_TRUE(date->Commit());
  EXPECT_EQ(date->Date(), QDate(2026, 2, 28));
  TAppLayoutGroup* tabs = form.AddGroup(form.Body(), QString(), ldTabbed);
  QStringList hints;
  // The tab bar's scroll buttons get Polish tooltips.
  for (const QToolButton* button : tabs->Tabs()->tabBar()->findChildren<QToolButton*>()) hints << button->toolTip();
  EXPECT_TRUE(hints.contains(QString::fromUtf8("Poprzednia zakładka")));
  EXPECT_TRUE(hints.contains(QString::fromUtf8("Następna zakładka")));
  // Qt's own texts come from its Polish translation.
  ASSERT_TRUE(TAppLanguage::InstallQtTranslations());
  QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Anuluj");
  EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), "Zamknij");
}

// ---------------------------------------------------------------------------------------------------------
// Header

TEST_F(AppCodeFormTest, SubtitlesLoseTheFirmLine) {
  struct TCase {
    const char* Firm;
    const char* Subtitle;
    const char* Cleaned;
    bool Redundant;
  };
  // CleanSubtitle removes the firm text together with a "Firma:" prefix in any case and the " - ",
  // ";" or ":" separators around it, then capitalises what remains. Text without the firm is
  // returned unchanged, untrimmed. A subtitle is redundant when it is empty, only the firm text,
  // or one of the application names in any case, so an empty subtitle counts as redundant even
  // with a blank firm.
  const TCase cases[] = {
      {"ACME sp. z o.o. (NIP 123-456-78-90)", "Firma: ACME sp. z o.o. (NIP 123-456-78-90) - przegląd towarów",
       "Przegląd towarów", false},
      {"ACME sp. z o.o. (NIP 123-456-78-90)", "FIRMA: ACME sp. z o.o. (NIP 123-456-78-90); ; opis", "Opis", false},
      {"ACME sp. z o.o. (NIP 123-456-78-90)", "ACME sp. z o.o. (NIP 123-456-78-90)", "", true},
      {"ACME sp. z o.o. (NIP 123-456-78-90)", "stany: ACME sp. z o.o. (NIP 123-456-78-90)", "Stany", false},
      {"ACME sp. z o.o. (NIP 123-456-78-90)", "Inna firma - opis", "Inna firma - opis", false},
      {"", " - bez firmy", " - bez firmy", false},
      {"", "varenta", "varenta", true},
      {"", "QEL SOFTWARE", "QEL SOFTWARE", true},
      {"  ", "", "", true},
  };
  for (const TCase& c : cases) {
    TAppFormHeader::SetCompanyText(QString::fromUtf8(c.Firm));
    EXPECT_EQ(TAppFormHeader::CleanSubtitle(QString::fromUtf8(c.Subtitle)), QString::fromUtf8(c.Cleaned)) << c.Subtitle;
    EXPECT_EQ(TAppFormHeader::SubtitleRedundant(QString::fromUtf8(c.Subtitle)), c.Redundant) << c.Subtitle;
  }
}

TEST_F(AppCodeFormTest, HeaderIsOneCompactLine) {
  TAppFormHeader::SetCompanyText(KFirm);
  // The subtitle "Firma: <firm> - przegląd" is cleaned to "Przegląd" and shown beside the title.
  TAppCodeForm form(nullptr, QStringLiteral("Stany magazynowe"), "Firma: " + KFirm + QString::fromUtf8(" - przegląd"));
  form.show();
  Lay(form);
  const TAppLabel* title = form.TitleText();
  const TAppLabel* subtitle = form.SubtitleText();
  EXPECT_EQ(title->font().pointSizeF(), 13);
  EXPECT_EQ(subtitle->text(), QString::fromUtf8("Przegląd"));
  EXPECT_TRUE(ItemOf(form.SubtitleText())->LayoutVisible());
  EXPECT_EQ(ItemOf(form.TitleText())->ParentGroup()->Direction(), ldHorizontal);
  const QRect titleRect(title->mapTo(&form, QPoint(0, 0)), title->size());
  const QRect subtitleRect(subtitle->mapTo(&form, QPoint(0, 0)), subtitle->size());
  EXPECT_GT(subtitleRect.left(), titleRect.right());
  // The title is sized to its text's advance plus 8, so the subtitle starts right after it on the
  // same line.
  EXPECT_EQ(title->width(), title->fontMetrics().horizontalAdvance(title->text()) + 8);
  // The baselines meet: the subtitle stands above the bottom by the difference of the descents.
  const int baselineTitle = titleRect.bottom() - title->fontMetrics().descent();
  const int baselineSubtitle = subtitleRect.bottom() - subtitle->fontMetrics().descent();
  EXPECT_LE(std::abs(baselineTitle - baselineSubtitle), 1);
  EXPECT_FALSE(TAppFormHeader::Prepare(&form));  // a second preparation changes nothing

  // Later texts: the title refits, a redundant subtitle hides, a meaningful one shows again.
  form.SetTitle(QStringLiteral("Stany magazynowe wszystkich magazynów"), QString());
  EXPECT_EQ(title->width(), title->fontMetrics().horizontalAdvance(title->text()) + 8);
  // A subtitle that is only the firm text is cleared and hidden; a meaningful one later shows
  // again.
  form.SubtitleText()->SetText(KFirm);
  EXPECT_EQ(form.SubtitleText()->text(), QString());
  EXPECT_FALSE(ItemOf(form.SubtitleText())->LayoutVisible());
  form.SetTitle(QStringLiteral("Stany"), QStringLiteral("Firma: ") + KFirm + QStringLiteral(": zestawienie"));
  EXPECT_EQ(form.SubtitleText()->text(), "Zestawienie");
  EXPECT_TRUE(ItemOf(form.SubtitleText())->LayoutVisible());
}

TEST_F(AppCodeFormTest, TitleCapFollowsTheScaleButNotBelowEight) {
  struct TCase {
    int Percent;
    double Points;
  };
  // The cap is 13 pt scaled by the percent: 125 gives 16.25, rounded to 16, and 150 gives 19.5,
  // rounded to 20. At 50 it would be 6.5, which is raised to the minimum of 8.
  for (const TCase c : {TCase{100, 13}, TCase{125, 16}, TCase{150, 20}, TCase{50, 8}}) {
    TAppCodeForm form(nullptr, QStringLiteral("Test"), QString());
    TAppScale::Marker(&form)->Percent = c.Percent;
    QFont font = form.TitleText()->font();
    font.setPointSizeF(30);
    form.TitleText()->setFont(font);
    // Prepare returns true because it shrank the 30 pt title.
    EXPECT_TRUE(TAppFormHeader::Prepare(&form));
    EXPECT_EQ(form.TitleText()->font().pointSizeF(), c.Points) << c.Percent;
  }
}

TEST_F(AppCodeFormTest, MainWindowHeaderIsLeftAlone) {
  TAppCodeForm form(nullptr, QStringLiteral("Varenta"), QString());
  // The main window's form is not prepared: Prepare returns false and the logo stays visible. A
  // null form also gives false.
  TAppMainForm::Set(&form);
  EXPECT_FALSE(TAppFormHeader::Prepare(&form));
  EXPECT_TRUE(ItemOf(form.findChild<QWidget*>(QStringLiteral("imgLogo")))->LayoutVisible());
  EXPECT_FALSE(TAppFormHeader::Prepare(nullptr));
}

}  // namespace
