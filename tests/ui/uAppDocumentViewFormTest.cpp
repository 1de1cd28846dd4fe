// The HTML view window: the page made ready for its engine, its private temporary file, saving through
// the saver and the save dialog, print preview and printout through the modal routine.
#include "common/uException.h"
#include "tests/support/uTestFolders.h"
#include "ui/uAppDocumentViewForm.h"
#include "uUiFormTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <memory>

namespace {

// The exact pair of meta elements that PreparedHtml is expected to insert. Every expected string
// in the cases is built from this text, so a change to the inserted markup has to be made here as
// well.
const QString Metas = QStringLiteral("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
                                     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
// The page body that every Window() gets. Html() must return it unchanged, while anything saved or
// written to disk is compared with PreparedHtml(Question).
const QString Question =
    QStringLiteral("<h2>Pytanie nr 17</h2><p>Jak wydrukować dokument WZ?</p><p>Odpowiedź: przyciskiem „Drukuj”.</p>");
// The status text a new window starts with. One test compares it with
// TfrmAppDocumentView::PdfHint(), so the two must stay the same.
const QString PdfHint = QStringLiteral("Wydruk do PDF: Drukuj... i „Drukuj do pliku (PDF)”.");
// The status expected when preview or print is asked for before the page has loaded.
// StatusIsError() is expected to be true alongside it.
const QString Loading = QStringLiteral("Strona jeszcze się wczytuje - spróbuj za chwilę.");

class DocumentViewTest : public TUiFormTest {
protected:
  // Builds a window with no parent, owned only by the returned pointer. When the pointer leaves
  // scope the window is destroyed, and the temporary-file test relies on that to see its file
  // removed.
  std::unique_ptr<TfrmAppDocumentView> Window(const QString& AFileName = QStringLiteral("pytanie-17")) {
    return std::make_unique<TfrmAppDocumentView>(nullptr, QStringLiteral("Pytanie do QEL"),
                                                 QStringLiteral("Odpowiedź na pytanie nr 17"), Question, AFileName);
  }
  // Collects the text of each footer item whose control is a QPushButton, in footer order. Items
  // with any other kind of control are skipped, so the comparison covers buttons only.
  static QStringList FooterCaptions(TfrmAppDocumentView& AForm) {
    QStringList captions;
    for (TAppLayoutItem* item : AForm.Footer()->Items())
      if (auto* button = qobject_cast<QPushButton*>(item->Control())) captions << button->text();
    return captions;
  }
  // Runs pdftotext with -layout and "-" as the output, so the text arrives on stdout, and waits up
  // to 30 s. simplified() folds the layout's line breaks and runs of blanks into single spaces so
  // that contains() checks can match. If the tool is missing or too slow, the result is empty and
  // those checks fail.
  static QString PdfText(const QString& AFile) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), AFile, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
  }
  // Holds the save targets and the PDF output for the tests that write files.
  TTestFolder Folder;
};

TEST_F(DocumentViewTest, PreparedHtmlPutsTheMetaElementsInsideTheHead) {
  struct TCase {
    QString Html, Prepared;
  };
  // Traced cases: a bare fragment is wrapped in html, head and body, with the metas inside head.
  // An existing head, whether upper case or carrying attributes, gets the metas right after its
  // opening tag and before the title. The unfinished "<html><head" gets the metas in front of
  // everything. A document that already has an X-UA-Compatible meta comes back unchanged.
  const TCase cases[] = {
      {QStringLiteral("<p>Treść</p>"),
       QStringLiteral("<html><head>") + Metas + QStringLiteral("</head><body><p>Treść</p></body></html>")},
      {QStringLiteral("<HTML><HEAD><TITLE>x</TITLE></HEAD><BODY>b</BODY></HTML>"),
       QStringLiteral("<HTML><HEAD>") + Metas + QStringLiteral("<TITLE>x</TITLE></HEAD><BODY>b</BODY></HTML>")},
      {QStringLiteral("<html><head lang=\"pl\"><title>t</title></head></html>"),
       QStringLiteral("<html><head lang=\"pl\">") + Metas + QStringLiteral("<title>t</title></head></html>")},
      {QStringLiteral("<html><head"), Metas + QStringLiteral("<html><head")},
      {QStringLiteral("<head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=11\"></head>"),
       QStringLiteral("<head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=11\"></head>")},
  };
  // Streaming the input html names the failing case in the test output.
  for (const TCase& c : cases) EXPECT_EQ(TfrmAppDocumentView::PreparedHtml(c.Html), c.Prepared) << c.Html.toStdString();
}

TEST_F(DocumentViewTest, WindowHasTheHintTheFooterAndTheSuggestedName) {
  // A name made only of blanks gets the fallback "podglad", the same result an empty name gives in
  // the save test.
  auto form = Window(QStringLiteral("  "));
  EXPECT_EQ(form->FileName(), QStringLiteral("podglad"));
  EXPECT_EQ(form->Html(), Question);
  EXPECT_EQ(form->StatusText(), PdfHint);
  EXPECT_EQ(form->StatusText(), TfrmAppDocumentView::PdfHint());
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(FooterCaptions(*form), (QStringList{QStringLiteral("Podgląd wydruku"), QStringLiteral("Drukuj..."),
                                               QStringLiteral("Zapisz HTML..."), QStringLiteral("Zamknij")}));
  EXPECT_EQ(form->PreviewButton()->text(), QStringLiteral("Podgląd wydruku"));
  // Before the window is shown there is no browser and no temporary file. Both appear on show, as
  // the temporary-file test checks.
  EXPECT_EQ(form->Browser(), nullptr);
  EXPECT_TRUE(form->TempFile().isEmpty());
}

TEST_F(DocumentViewTest, SaveHtmlHandsTheSuggestedNameAndThePreparedTextToTheSaver) {
  struct TCase {
    QString FileName, Saved;
  };
  // Traced: "x.HTML" is kept because the extension check ignores case. "x.txt" gets ".html"
  // appended rather than replaced. An empty name becomes "podglad.html".
  for (const TCase& c : {TCase{QStringLiteral("x.HTML"), QStringLiteral("x.HTML")},
                         TCase{QStringLiteral("x.txt"), QStringLiteral("x.txt.html")},
                         TCase{QString(), QStringLiteral("podglad.html")}}) {
    auto form = Window(c.FileName);
    QString name, html;
    form->SetSaver([&](const QString& AFileName, const QString& AHtml) {
      name = AFileName;
      html = AHtml;
      return true;
    });
    EXPECT_TRUE(form->SaveHtml());
    EXPECT_EQ(name, c.Saved);
    EXPECT_EQ(html, TfrmAppDocumentView::PreparedHtml(Question));
    // The status names the suggested file name followed by a full stop.
    EXPECT_EQ(form->StatusText(), QStringLiteral("Zapisano ") + c.Saved + QStringLiteral("."));
  }

  // Cancelled: the status line stays; a saver's error shows in it.
  auto form = Window();
  // A saver returning false counts as cancelled, so the status line is left as it was.
  form->SetSaver([](const QString&, const QString&) { return false; });
  EXPECT_FALSE(form->SaveHtml());
  EXPECT_EQ(form->StatusText(), PdfHint);
  // The exception goes through the Save button's click. Its message ends up in the status with the
  // error flag set instead of leaving the click.
  form->SetSaver([](const QString&, const QString&) -> bool { throw EInOutError(QStringLiteral("Dysk jest pełny.")); });
  form->SaveButton()->click();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Dysk jest pełny."));
  EXPECT_TRUE(form->StatusIsError());
}

TEST_F(DocumentViewTest, DefaultSaverAsksThroughTheModalRoutineAndWritesUtf8WithBom) {
  auto form = Window();
  const QString target = Folder.File(QStringLiteral("odpowiedź.html"));
  QString suggested;
  // The responder takes the place of the modal loop. It checks how the save dialog was set up,
  // records the file the dialog offered first, then selects the real target and accepts.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<QFileDialog&>(ADialog);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("html"));
    EXPECT_EQ(dialog.nameFilters(),
              (QStringList{QStringLiteral("Strona HTML (*.html)"), QStringLiteral("Wszystkie pliki (*.*)")}));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    // The first selected file is the suggested name the default saver placed in the dialog.
    suggested = dialog.selectedFiles().value(0);
    dialog.selectFile(target);
    return int(mrOk);
  });
  EXPECT_TRUE(form->SaveHtml());
  // Only the end of the path is checked, because the folder part depends on where the dialog
  // starts.
  EXPECT_TRUE(suggested.endsWith(QStringLiteral("/pytanie-17.html"))) << suggested.toStdString();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Zapisano pytanie-17.html."));
  const QByteArray saved = TTestFolder::Read(target);
  // The file starts with the three UTF-8 BOM bytes, and the rest after those three bytes must be
  // the prepared HTML.
  EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(QString::fromUtf8(saved.mid(3)), TfrmAppDocumentView::PreparedHtml(Question));

  // Cancelled dialog: nothing saved, status unchanged.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  // The status still says "Zapisano..." from the save above. Resetting it lets the next check
  // prove that a cancelled dialog leaves it untouched.
  form->SetStatus(PdfHint, false);
  EXPECT_FALSE(form->SaveHtml());
  EXPECT_EQ(form->StatusText(), PdfHint);
}

TEST_F(DocumentViewTest, PreviewAndPrintWaitForThePage) {
  auto form = Window();
  int dialogs = 0;
  // Counts the dialogs opened. A count of zero proves that a window that is not ready opens
  // neither preview nor print.
  TAppModal::SetResponder([&dialogs](QDialog&) {
    ++dialogs;
    return int(mrCancel);
  });
  EXPECT_FALSE(form->PrintPreview());
  EXPECT_EQ(form->StatusText(), Loading);
  EXPECT_TRUE(form->StatusIsError());
  // The status is reset so that the Print button's click has to set the Loading text again on its
  // own.
  form->SetStatus(PdfHint, false);
  form->PrintButton()->click();
  EXPECT_EQ(form->StatusText(), Loading);
  EXPECT_EQ(dialogs, 0);
}

TEST_F(DocumentViewTest, TheTemporaryFileIsPrivateAndGoesWithTheWindow) {
  QString file;
  {
    auto form = Window();
    // Showing the window writes the temporary file and creates the browser that loads it.
    form->show();
    file = form->TempFile();
    ASSERT_FALSE(file.isEmpty());
    const QFileInfo info(file);
    EXPECT_EQ(QDir(info.absolutePath()), QDir(QDir::tempPath()));
    // Expected name: a fixed prefix, then "podglad" no matter which file name was passed, then a
    // brace-wrapped 36-character string of hex digits and dashes, then ".html".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^QEL-podglad-\\{[0-9a-f-]{36}\\}\\.html$"))
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();
    // No group or other bits may be set, and the owner may not execute the file. The owner may
    // read it.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther |
                                    QFile::ExeGroup | QFile::ExeOther | QFile::ExeOwner),
              QFile::Permissions());
    EXPECT_TRUE(info.permissions().testFlag(QFile::ReadOwner));
    const QByteArray written = TTestFolder::Read(file);
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(written.mid(3)), TfrmAppDocumentView::PreparedHtml(Question));
    ASSERT_NE(form->Browser(), nullptr);
    EXPECT_TRUE(form->PageReady());
    EXPECT_TRUE(form->Browser()->toPlainText().contains(QStringLiteral("Odpowiedź: przyciskiem „Drukuj”.")));
    // The browser loads the page from the file's URL.
    EXPECT_EQ(form->Browser()->source(), QUrl::fromLocalFile(file));
    // Shown again: the same page, no second file.
    form->hide();
    // Showing the window a second time reuses the file it already has.
    form->show();
    EXPECT_EQ(form->TempFile(), file);
  }
  // Once the window is destroyed at the end of the block, its temporary file is gone as well.
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DocumentViewTest, PreviewAndPrinterGoThroughTheModalRoutine) {
  auto form = Window();
  form->show();
  const QString pdf = Folder.File(QStringLiteral("wydruk.pdf"));
  QStringList shown;
  int previewPages = 0;
  // A dialog that contains a QPrintPreviewWidget is the preview. Calling updatePreview forces the
  // page count, and the dialog is then cancelled. Any other dialog must be a QPrintDialog, or the
  // reference dynamic_cast throws. Its printer is sent to a PDF file and the dialog accepted.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    shown << ADialog.objectName();
    if (auto* preview = ADialog.findChild<QPrintPreviewWidget*>()) {
      preview->updatePreview();
      previewPages = preview->pageCount();
      return int(mrCancel);
    }
    auto& dialog = dynamic_cast<QPrintDialog&>(ADialog);
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(pdf);
    return int(mrOk);
  });
  EXPECT_TRUE(form->PrintPreview());
  // The short question fits on one page.
  EXPECT_EQ(previewPages, 1);
  EXPECT_TRUE(form->Print());
  // The object names prove that both dialogs were shown through the modal routine, in this order.
  EXPECT_EQ(shown, (QStringList{QStringLiteral("PrintPreview"), QStringLiteral("PrintDialog")}));
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Pytanie nr 17"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Jak wydrukować dokument WZ?"))) << text.toStdString();

  // Cancelling the print dialog makes Print() return false.
  TAppModal::SetResponder([](QDialog&) { return int(mrCancel); });
  EXPECT_FALSE(form->Print());
}

TEST_F(DocumentViewTest, AnOpenedWindowFreesItselfWhenClosed) {
  // The QPointer clears itself when the window is deleted, which lets the check after closing see
  // that deletion.
  QPointer<TfrmAppDocumentView> form =
      TfrmAppDocumentView::Open(QStringLiteral("Pytanie do QEL"), QString(), Question, QStringLiteral("p"));
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  const QString file = form->TempFile();
  EXPECT_TRUE(QFile::exists(file));
  form->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
  // Delivers pending deferred deletions. Without this the window would still exist, and both the
  // pointer check and the file check would fail.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form);
  EXPECT_FALSE(QFile::exists(file));
}

// Writes the window and its print preview to PNG files when VARENTA_UI_PNG names a folder.
TEST_F(DocumentViewTest, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_UI_PNG");
  // The test is skipped when the variable is unset, so ordinary runs write no images.
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_UI_PNG not set";
  QDir().mkpath(folder);
  const QString html = QStringLiteral(
      "<html><head><title>Pytanie</title></head><body><h2>Pytanie nr 17 z 2026-12-14</h2>"
      "<p><b>Pytanie:</b> Jak wydrukować dokument WZ razem z numerami partii?</p>"
      "<p><b>Odpowiedź QEL:</b> Otwórz dokument, wybierz „Drukuj” i zaznacz „Partie i daty ważności”. "
      "Numery partii pojawią się pod nazwą towaru.</p><ul><li>Magazyn → Dokumenty</li><li>Drukuj</li></ul>"
      "</body></html>");
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    TfrmAppDocumentView form(nullptr, QStringLiteral("Pytanie do QEL"), QStringLiteral("Odpowiedź na pytanie nr 17"),
                             html, QStringLiteral("pytanie-17"));
    form.show();
    // Widens the window to 1100 while keeping the height it opened with.
    form.resize(1100, form.height());
    QApplication::processEvents();
    ASSERT_TRUE(form.grab().save(folder + QStringLiteral("/documentview-1100-") + mode + QStringLiteral(".png")));
    form.resize(800, 480);
    QApplication::processEvents();
    ASSERT_TRUE(form.grab().save(folder + QStringLiteral("/documentview-800-") + mode + QStringLiteral(".png")));
    if (!dark) {
      // Sizes the preview, updates it and processes events so it is painted before the grab. It
      // then cancels.
      TAppModal::SetResponder([&](QDialog& ADialog) {
        if (auto* preview = ADialog.findChild<QPrintPreviewWidget*>()) {
          ADialog.resize(1000, 700);
          preview->updatePreview();
          QApplication::processEvents();
          ADialog.grab().save(folder + QStringLiteral("/documentview-preview.png"));
        }
        return int(mrCancel);
      });
      form.PrintPreview();
      // Clears the responder so later code no longer goes through this capture.
      TAppModal::SetResponder({});
    }
  }
}

} // namespace
