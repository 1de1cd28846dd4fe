/*
 * Tests the application's message dialog. The fixture sets an application display name and sends
 * clipboard writes into a vector, refusing them while ClipboardBusy is set. Through Answer it
 * installs a responder that receives each dialog instead of a real modal loop and returns that
 * dialog's result, counting each dialog in Shown. Pure option rules come first: which buttons are
 * shown, the default and escape buttons, result mapping, captions and icons. Then the live dialog
 * is checked for focus, keys, scrolling of long messages, the details toggle, Ctrl+C copying,
 * theme colours, button widths, scaling and parenting, with the inherited Sounds list recording
 * the sounds played.
 */
#include "ui/uAppDialog.h"
#include "uUiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using TButtons = TAppDialogButtons;

class AppDialogTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Varenta"));
    // The writer fails while ClipboardBusy is set, standing for a clipboard that cannot be opened;
    // otherwise it records the text.
    TAppClipboard::SetWriter([this](const QString& AText) {
      if (ClipboardBusy) return false;
      Clipboard.push_back(AText);
      return true;
    });
    // Waits requested by the clipboard code do nothing here, so the tests never pause.
    TAppClipboard::SetWait([](int) {});
  }

  // Answers the next dialog with AStep, which sees the shown dialog and returns its modal result.
  void Answer(std::function<int(TfrmAppDialog&)> AStep) {
    // If the shown dialog is not a TfrmAppDialog the test fails and 0 is returned instead of
    // calling the step.
    TAppModal::SetResponder([this, AStep](QDialog& ADialog) {
      ++Shown;
      auto* dialog = qobject_cast<TfrmAppDialog*>(&ADialog);
      EXPECT_NE(dialog, nullptr);
      return dialog ? AStep(*dialog) : 0;
    });
  }

  // Sends a single key press to the focused widget, or to the dialog itself, and returns the
  // dialog's result. That result stays mrNone when the key does not close the dialog.
  static int Press(QDialog& ADialog, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
    QWidget* target = ADialog.focusWidget() ? ADialog.focusWidget() : &ADialog;
    QKeyEvent press(QEvent::KeyPress, AKey, AModifiers);
    QApplication::sendEvent(target, &press);
    return ADialog.result();
  }

  static QString Caption(const TfrmAppDialog& ADialog, TAppDialogButton AButton) {
    return ADialog.ButtonControl(AButton)->text();
  }

  int Shown = 0;
  bool ClipboardBusy = false;
  std::vector<QString> Clipboard;
};

TEST_F(AppDialogTest, EffectiveButtonsDefaultsAndEscapes) {
  struct TCase {
    TButtons Buttons;
    TAppDialogButton Default;
    TButtons Shown;
    TAppDialogButton EffectiveDefault, Escape;
  };
  // Rows: no buttons means OK alone. A default that is not shown falls back to the first shown
  // button. Escape is Cancel when shown, otherwise No when shown, otherwise the only button. For
  // example, Yes/No with default Cancel gives default Yes and escape No.
  const TCase cases[] = {
      {{}, dbYes, {dbOk}, dbOk, dbOk},
      {{dbYes, dbNo}, dbYes, {dbYes, dbNo}, dbYes, dbNo},
      {{dbYes, dbNo}, dbNo, {dbYes, dbNo}, dbNo, dbNo},
      {{dbYes, dbNo}, dbCancel, {dbYes, dbNo}, dbYes, dbNo},
      {{dbOk, dbCancel}, dbYes, {dbOk, dbCancel}, dbOk, dbCancel},
      {{dbYes, dbNo, dbCancel}, dbOk, {dbYes, dbNo, dbCancel}, dbYes, dbCancel},
      {{dbNo, dbCancel}, dbYes, {dbNo, dbCancel}, dbNo, dbCancel},
      {{dbYes}, dbNo, {dbYes}, dbYes, dbYes},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    TAppDialogOptions options;
    options.Buttons = c.Buttons;
    options.DefaultButton = c.Default;
    EXPECT_EQ(options.EffectiveButtons(), c.Shown) << i;
    EXPECT_EQ(options.EffectiveDefault(), c.EffectiveDefault) << i;
    EXPECT_EQ(options.EscapeButton(), c.Escape) << i;
  }
}

// Any result that is not one of the dialog's buttons maps to its escape button. For Yes/No, OK,
// Cancel, none and 42 all become No; OK-only turns everything into OK.
TEST_F(AppDialogTest, ResultOfMapsForeignResultsToTheEscapeButton) {
  TAppDialogOptions yesNo = TAppDialog::NewOptions(dkConfirmation, QStringLiteral("?"));
  TAppDialogOptions okOnly = TAppDialog::NewOptions(dkInformation, QStringLiteral("!"));
  const int results[] = {mrYes, mrNo, mrOk, mrCancel, mrNone, 42};
  const int yesNoResults[] = {mrYes, mrNo, mrNo, mrNo, mrNo, mrNo};
  const int okResults[] = {mrOk, mrOk, mrOk, mrOk, mrOk, mrOk};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(yesNo.ResultOf(results[i]), yesNoResults[i]) << results[i];
    EXPECT_EQ(okOnly.ResultOf(results[i]), okResults[i]) << results[i];
  }
}

TEST_F(AppDialogTest, NewOptionsAndDefaultsPerKindAndButton) {
  struct TKindCase {
    TAppDialogKind Kind;
    const char* Title;
    TAppIcon Icon;
  };
  const TKindCase kinds[] = {{dkInformation, "Informacja", aiInfo},
                             {dkSuccess, "Gotowe", aiSuccess},
                             {dkWarning, "Uwaga", aiWarning},
                             {dkError, "Błąd", aiError},
                             {dkConfirmation, "Potwierdzenie", aiQuestion}};
  for (const TKindCase& k : kinds) {
    // A whitespace-only title falls back to the kind's own title, and only confirmations get
    // Yes/No with Yes as default.
    const TAppDialogOptions options = TAppDialog::NewOptions(k.Kind, QStringLiteral("m"), QStringLiteral(" \t "));
    EXPECT_EQ(options.EffectiveTitle(), QString::fromUtf8(k.Title));
    EXPECT_EQ(TAppDialogOptions::KindIcon(k.Kind), k.Icon);
    EXPECT_EQ(options.Buttons, (k.Kind == dkConfirmation ? TButtons{dbYes, dbNo} : TButtons{dbOk}));
    EXPECT_EQ(options.DefaultButton, k.Kind == dkConfirmation ? dbYes : dbOk);
  }
  TAppDialogOptions options;
  // A blank caption falls back to the stock one, "Tak". No is listed in CustomIcons, and its icon
  // comes back as aiDelete.
  options.Captions[dbYes] = QStringLiteral("   ");
  options.Captions[dbNo] = QStringLiteral("Zostaw");
  options.Icons[dbNo] = aiDelete;
  options.CustomIcons = {dbNo};
  const char* captions[] = {"Tak", "Zostaw", "OK", "Anuluj"};
  const TAppIcon icons[] = {aiOk, aiDelete, aiOk, aiCancel};
  // These arrays are indexed by the button value, so the enum runs Yes, No, OK, Cancel from 0,
  // with modal results 6, 7, 1 and 2.
  const int results[] = {6, 7, 1, 2};
  for (TAppDialogButton b : {dbYes, dbNo, dbOk, dbCancel}) {
    EXPECT_EQ(options.ButtonCaption(b), QString::fromUtf8(captions[b]));
    EXPECT_EQ(options.ButtonIcon(b), icons[b]);
    EXPECT_EQ(TAppDialogOptions::ModalResult(b), results[b]);
  }
}

TEST_F(AppDialogTest, ShownButtonsDefaultFocusAndCaptions) {
  TAppDialogOptions options = TAppDialog::NewOptions(dkWarning, QStringLiteral("Zapisać zmiany?"), QStringLiteral("  "));
  options.Buttons = {dbYes, dbNo, dbCancel};
  options.DefaultButton = dbOk;  // not shown: the first shown one
  options.Captions[dbYes] = QStringLiteral("Zapisz");
  // A blank caption falls back to the stock "Anuluj".
  options.Captions[dbCancel] = QStringLiteral("  ");
  Answer([](TfrmAppDialog& ADialog) {
    EXPECT_EQ(ADialog.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Uwaga"));
    EXPECT_TRUE(ADialog.IsButtonVisible(dbYes));
    EXPECT_TRUE(ADialog.IsButtonVisible(dbNo));
    EXPECT_FALSE(ADialog.IsButtonVisible(dbOk));
    EXPECT_TRUE(ADialog.IsButtonVisible(dbCancel));
    EXPECT_EQ(Caption(ADialog, dbYes), QStringLiteral("Zapisz"));
    EXPECT_EQ(Caption(ADialog, dbCancel), QStringLiteral("Anuluj"));
    EXPECT_TRUE(ADialog.ButtonControl(dbYes)->isDefault());
    EXPECT_FALSE(ADialog.ButtonControl(dbNo)->isDefault());
    EXPECT_EQ(ADialog.focusWidget(), ADialog.ButtonControl(dbYes));
    EXPECT_FALSE(ADialog.MessageScrolls());
    EXPECT_FALSE(ADialog.IsButtonVisible(dbOk));
    EXPECT_TRUE(ADialog.findChild<QPushButton*>(QStringLiteral("btnDetails"))->isHidden());
    // Enter presses the focused default Yes, so Execute returns mrYes; the warning kind plays its
    // sound once.
    return Press(ADialog, Qt::Key_Return);
  });
  EXPECT_EQ(TAppDialog::Execute(options), mrYes);
  EXPECT_EQ(Sounds, std::vector<TAppSoundKind>{skWarning});
  // Esc, or the close box, gives the escape button: here cancel.
  Answer([](TfrmAppDialog& ADialog) { return Press(ADialog, Qt::Key_Escape); });
  EXPECT_EQ(TAppDialog::Execute(options), mrCancel);
  // Closing the window gives the escape result, like Esc.
  Answer([](TfrmAppDialog& ADialog) {
    ADialog.close();
    return ADialog.result();
  });
  EXPECT_EQ(TAppDialog::Execute(options), mrCancel);
  EXPECT_EQ(Shown, 3);
}

TEST_F(AppDialogTest, ConfirmSaysYesOnlyForTheYesButton) {
  struct TCase {
    bool DefaultYes;
    int Key;
    bool Result;
  };
  // Confirm is true only when Yes answers. Enter presses whichever button is default, and Esc
  // always answers No. The custom caption goes on Yes, and a blank one falls back to "Tak".
  const TCase cases[] = {{true, Qt::Key_Return, true},
                         {false, Qt::Key_Return, false},
                         {false, Qt::Key_Enter, false},
                         {true, Qt::Key_Escape, false}};
  for (const TCase& c : cases) {
    Answer([&c](TfrmAppDialog& ADialog) {
      EXPECT_EQ(Caption(ADialog, dbYes), QStringLiteral("Usuń"));
      EXPECT_EQ(Caption(ADialog, dbNo), QStringLiteral("Nie"));
      return Press(ADialog, c.Key);
    });
    EXPECT_EQ(TAppDialog::Confirm(QStringLiteral("Usunąć dokument?"), QString(), c.DefaultYes, QStringLiteral("Usuń")),
              c.Result)
        << c.DefaultYes << " " << c.Key;
  }
  Answer([](TfrmAppDialog& ADialog) {
    EXPECT_EQ(Caption(ADialog, dbYes), QStringLiteral("Tak"));
    ADialog.close();
    return ADialog.result();
  });
  EXPECT_FALSE(TAppDialog::Confirm(QStringLiteral("Wylogować?"), QString(), true, QStringLiteral(" ")));
  // Confirmations play no sound.
  EXPECT_TRUE(Sounds.empty());
}

TEST_F(AppDialogTest, LongMessageScrollsInAReadOnlyFocusedMemoWithinTheLimit) {
  QStringList lines;
  // 150 lines are far more than the message height limit allows, so the message moves into a
  // scrolling memo.
  for (int i = 1; i <= 150; ++i) lines << QStringLiteral("Pozycja %1: brak towaru na magazynie głównym.").arg(i);
  Answer([](TfrmAppDialog& ADialog) {
    EXPECT_EQ(ADialog.MaxMessageHeight(), 594);  // 55 % of the 1080 px work area
    EXPECT_TRUE(ADialog.MessageScrolls());
    QPlainTextEdit* memo = ADialog.MessageMemo();
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->height(), ADialog.MaxMessageHeight());
    EXPECT_EQ(ADialog.focusWidget(), memo);
    EXPECT_TRUE(ADialog.findChild<QLabel*>(QStringLiteral("lblMessage"))->isHidden());
    // The whole frame, not just the client area, must fit within the screen's available area.
    EXPECT_LE(ADialog.frameGeometry().height(), 1080);
    EXPECT_TRUE(ADialog.screen()->availableGeometry().contains(ADialog.frameGeometry()));
    return Press(ADialog, Qt::Key_Return);  // the memo takes no Enter: the default button answers
  });
  EXPECT_EQ(TAppDialog::Execute(TAppDialog::NewOptions(dkError, lines.join(QLatin1Char('\n')))), mrOk);
  EXPECT_EQ(Sounds, std::vector<TAppSoundKind>{skError});
}

TEST_F(AppDialogTest, ShortAndEmptyMessagesShowInTheLabel) {
  TfrmAppDialog dialog;
  // An empty message still gets a label at least one text line high, without scrolling.
  dialog.Prepare(TAppDialog::NewOptions(dkInformation, QString()));
  auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblMessage"));
  const int oneLine = label->height();
  EXPECT_GE(oneLine, label->fontMetrics().height());
  EXPECT_FALSE(dialog.MessageScrolls());
  dialog.Prepare(TAppDialog::NewOptions(dkInformation, QStringLiteral("Jedna linia.\nDruga linia.")));
  // Two lines make the label taller by more than half a line over the one-line height.
  EXPECT_GT(label->height(), oneLine + label->fontMetrics().height() / 2);
  // A word longer than the line wraps inside the label instead of running out of it.
  dialog.Prepare(TAppDialog::NewOptions(dkError, QStringLiteral("Plik: ") + QString(120, QLatin1Char('x'))));
  // A run of 120 characters wraps to more than two lines and stays in the label instead of
  // switching to the memo.
  EXPECT_GT(label->height(), 2 * label->fontMetrics().height());
  EXPECT_FALSE(dialog.MessageScrolls());
}

TEST_F(AppDialogTest, DetailsToggleBetweenShowAndHide) {
  TAppDialogOptions options = TAppDialog::NewOptions(dkError, QStringLiteral("Nie udało się zapisać dokumentu."));
  options.Details = QStringLiteral("EDbError: UNIQUE constraint failed");
  Answer([&options](TfrmAppDialog& ADialog) {
    auto* button = ADialog.findChild<QPushButton*>(QStringLiteral("btnDetails"));
    auto* memo = ADialog.findChild<QPlainTextEdit*>(QStringLiteral("memDetails"));
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(ADialog.DetailsVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Pokaż szczegóły"));
    // The button fits the longer of its two captions.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(QStringLiteral("Pokaż szczegóły")) + 52);
    const int closed = ADialog.height();
    button->click();
    // The layout is activated so that the dialog height includes the now-visible memo before it is
    // compared.
    ADialog.layout()->activate();
    EXPECT_TRUE(ADialog.DetailsVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Ukryj szczegóły"));
    EXPECT_EQ(memo->toPlainText(), options.Details);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_GT(ADialog.height(), closed + memo->height() / 2);
    // Below the header: under the message, above the buttons.
    const QWidget* message = ADialog.findChild<QLabel*>(QStringLiteral("lblMessage"));
    EXPECT_GT(memo->mapTo(&ADialog, QPoint(0, 0)).y(), message->mapTo(&ADialog, QPoint(0, message->height())).y());
    EXPECT_LT(memo->mapTo(&ADialog, QPoint(0, memo->height())).y(), button->mapTo(&ADialog, QPoint(0, 0)).y());
    button->click();
    EXPECT_FALSE(ADialog.DetailsVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Pokaż szczegóły"));
    return mrOk;
  });
  TAppDialog::Execute(options);

  // Whitespace-only details hide the button, and asking to show them is then ignored.
  options.Details = QStringLiteral("  ");
  TfrmAppDialog dialog;
  dialog.Prepare(options);
  EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("btnDetails"))->isHidden());
  dialog.SetDetailsVisible(true);
  EXPECT_FALSE(dialog.DetailsVisible());
}

TEST_F(AppDialogTest, CtrlCCopiesTheWholeDialogUnlessAMemoCopiesItsOwn) {
  TAppDialogOptions options = TAppDialog::NewOptions(dkError, QStringLiteral("Nie udało się zapisać dokumentu."));
  options.Details = QStringLiteral("kod 19");
  // The copied text is the display name, a blank line, the title, the message, a blank line,
  // "Szczegóły:" and the details, all joined with CRLF.
  const QString whole = QStringLiteral("Varenta\r\n\r\nBłąd\r\nNie udało się zapisać dokumentu.\r\n\r\nSzczegóły:\r\nkod 19");
  Answer([&](TfrmAppDialog& ADialog) {
    EXPECT_EQ(ADialog.ClipboardText(), whole);
    // Ctrl+C copies the whole dialog once, and Ctrl+Shift+C is left alone. With focus in the
    // details memo, the memo handles Ctrl+C itself. None of these keys closes the dialog. When the
    // clipboard refuses, a warning sound plays, so Sounds ends as error then warning.
    Press(ADialog, Qt::Key_C, Qt::ControlModifier);
    Press(ADialog, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // not ours
    ADialog.SetDetailsVisible(true);
    ADialog.findChild<QPlainTextEdit*>(QStringLiteral("memDetails"))->setFocus();
    Press(ADialog, Qt::Key_C, Qt::ControlModifier);  // the details memo copies its own selection
    EXPECT_EQ(ADialog.result(), mrNone);
    ClipboardBusy = true;
    ADialog.ButtonControl(dbOk)->setFocus();
    Press(ADialog, Qt::Key_C, Qt::ControlModifier);
    return mrOk;
  });
  TAppDialog::Execute(options);
  EXPECT_EQ(Clipboard, std::vector<QString>{whole});
  EXPECT_EQ(Sounds, (std::vector<TAppSoundKind>{skError, skWarning}));

  // With a selection in the scrolling message the memo copies only that.
  Clipboard.clear();
  ClipboardBusy = false;
  Answer([](TfrmAppDialog& ADialog) {
    ADialog.MessageMemo()->selectAll();
    Press(ADialog, Qt::Key_C, Qt::ControlModifier);
    return mrOk;
  });
  // 3000 newlines force the scrolling memo; with all of its text selected the memo copies on its
  // own, so the writer is never called.
  TAppDialog::Execute(TAppDialog::NewOptions(dkInformation, QString(3000, QLatin1Char('\n'))));
  EXPECT_TRUE(Clipboard.empty());

  // A blank display name is replaced by a fixed fallback on the first copied line.
  QGuiApplication::setApplicationDisplayName(QStringLiteral(" "));
  TfrmAppDialog untitled;
  untitled.Prepare(TAppDialog::NewOptions(dkSuccess, QStringLiteral("Zapisano."), QStringLiteral("Eksport")));
  EXPECT_EQ(untitled.ClipboardText(), QStringLiteral("QEL Software\r\n\r\nEksport\r\nZapisano."));
}

TEST_F(AppDialogTest, ColoursFollowTheKindAndTheTheme) {
  TAppDialogOptions options = TAppDialog::NewOptions(dkSuccess, QStringLiteral("Zapisano."));
  TfrmAppDialog dialog;
  dialog.Prepare(options);
  auto* title = dialog.findChild<QLabel*>(QStringLiteral("lblTitle"));
  auto* message = dialog.findChild<QLabel*>(QStringLiteral("lblMessage"));
  const auto drawn = [](const QLabel* ALabel) { return ALabel->palette().color(ALabel->foregroundRole()); };
  // A success title is drawn in green and bold at 14 pt with a near-black message; switching to
  // dark mode recolours the existing dialog at once.
  EXPECT_EQ(drawn(title), QColor(3, 156, 35));
  EXPECT_EQ(drawn(message), QColor(32, 32, 32));
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(title->font().pointSizeF(), 14.0);
  TAppTheme::SetMode(tmDark, false);
  EXPECT_EQ(drawn(title), QColor(108, 203, 95));
  EXPECT_EQ(drawn(message), QColor(230, 230, 230));
  // Destroying a dialog removes its theme listener, so the listener count returns to where it was.
  const int listeners = TAppTheme::ListenerCount();
  { TfrmAppDialog other; }
  EXPECT_EQ(TAppTheme::ListenerCount(), listeners);
}

TEST_F(AppDialogTest, ButtonWidthsFitTheirCaptionsWithinLimits) {
  TAppDialogOptions options = TAppDialog::NewOptions(dkConfirmation, QStringLiteral("?"));
  options.Captions[dbYes] = QStringLiteral("Zamknij bez kopii zapasowej i nie pytaj więcej o żadne kolejne okna");
  options.Captions[dbNo] = QStringLiteral("&Nie");
  TfrmAppDialog dialog;
  dialog.Prepare(options);
  // A long caption is capped at 320 px and a short one is widened to 110 px; the ampersand stays
  // in the text.
  EXPECT_EQ(dialog.ButtonControl(dbYes)->width(), 320);
  EXPECT_EQ(dialog.ButtonControl(dbNo)->width(), 110);
  EXPECT_EQ(dialog.ButtonControl(dbNo)->text(), QStringLiteral("&Nie"));
}

TEST_F(AppDialogTest, WindowFollowsTheMainWindowAndTheScale) {
  TAppDialogOptions options = TAppDialog::NewOptions(dkInformation, QStringLiteral("Gotowe do pracy."));
  Answer([](TfrmAppDialog& ADialog) {
    EXPECT_EQ(ADialog.parentWidget(), nullptr);  // a window of its own, on the taskbar
    // At 125 % scale the OK button is 138 px, the 110 px minimum times 1.25 rounded up from 137.5.
    EXPECT_EQ(TAppScale::FormScale(&ADialog), 125);
    EXPECT_DOUBLE_EQ(ADialog.font().pointSizeF(), 11.25);
    EXPECT_EQ(ADialog.ButtonControl(dbOk)->width(), 138);
    EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Varenta"));
    return mrOk;
  });
  // With no main form set the dialog has no parent; once a main form is set it becomes the parent,
  // but the dialog is still its own window.
  TAppDialog::Information(options.Message);
  QWidget mainForm;
  mainForm.resize(800, 600);
  TAppMainForm::Set(&mainForm);
  Answer([&mainForm](TfrmAppDialog& ADialog) {
    EXPECT_EQ(ADialog.parentWidget(), &mainForm);
    EXPECT_TRUE(ADialog.isWindow());
    return mrOk;
  });
  TAppDialog::Information(options.Message);
  EXPECT_EQ(Shown, 2);
}

TEST_F(AppDialogTest, WithoutAResponderATestIsNeverBlocked) {
  // With an empty responder Execute returns the escape result, here No, without waiting for input.
  TAppModal::SetResponder({});
  EXPECT_EQ(TAppDialog::Execute(TAppDialog::NewOptions(dkConfirmation, QStringLiteral("?"))), mrNo);
}

}  // namespace
