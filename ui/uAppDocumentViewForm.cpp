/*
 * A window that shows a generated HTML page and offers print preview, printing and saving it as an
 * HTML file. The page is built lazily: the first showEvent calls LoadPage, which writes the
 * prepared HTML to a private temporary file and shows it, or shows it from memory if that fails.
 * Print, preview and save go through PreparedHtml and the browser's document, and the first two
 * refuse until the page is loaded. Saving goes through the FSaver function, by default a save
 * dialog, and errors from it appear in the status line. The temporary file is removed when the
 * window is destroyed.
 */
#include "ui/uAppDocumentViewForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "ui/uAppFont.h"
#include "ui/uAppMainForm.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QString MetaElements = QStringLiteral(
    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");

// The result is three bytes longer than the UTF-8 text; both the temporary file and the saved file
// use it.
QByteArray Utf8WithBom(const QString& AText) { return QByteArrayLiteral("\xEF\xBB\xBF") + AText.toUtf8(); }

// The page's place: as tall as designed, giving way when the window is smaller.
class TDocumentHost : public QWidget {
public:
  // 400 by 600 design px preferred, but it may shrink to 120 by 80.
  QSize sizeHint() const override { return QSize(TAppFont::Px(this, 400), TAppFont::Px(this, 600)); }
  QSize minimumSizeHint() const override { return QSize(TAppFont::Px(this, 120), TAppFont::Px(this, 80)); }
};

} // namespace

TfrmAppDocumentView::TfrmAppDocumentView(QWidget* AOwner, const QString& ATitle, const QString& ASubtitle,
                                         const QString& AHtml, const QString& AFileName)
    : TAppCodeForm(AOwner, ATitle, ASubtitle), FHtml(AHtml), FFileName(AFileName.trimmed()) {
  setObjectName(QStringLiteral("frmAppDocumentView"));
  // A blank or whitespace-only name becomes "podglad"; SaveHtml adds the extension.
  if (FFileName.isEmpty()) FFileName = QStringLiteral("podglad");
  // SaveHtml calls whatever function FSaver holds, which starts as the file dialog below.
  FSaver = &TfrmAppDocumentView::SaveWithDialog;
  resize(TAppFont::Px(this, 1000), TAppFont::Px(this, 760));

  FHost = new TDocumentHost;
  FHost->setObjectName(QStringLiteral("pnlDocument"));
  auto* hostLayout = new QVBoxLayout(FHost);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  TAppLayoutItem* item = AddItem(Body(), FHost, QString(), ahClient);
  item->SetAlignVert(avClient);
  Body()->SetAlignVert(avClient);

  // These buttons use mrNone so they act without closing the window; only "Zamknij" closes it,
  // with mrCancel.
  FPreviewButton = AddFooterButton(QStringLiteral("Podgląd wydruku"), aiSearch, [this] { PrintPreview(); }, mrNone);
  FPreviewButton->setObjectName(QStringLiteral("btnPreview"));
  FPrintButton = AddFooterButton(QStringLiteral("Drukuj..."), aiPrint, [this] { Print(); }, mrNone);
  FPrintButton->setObjectName(QStringLiteral("btnPrint"));
  FSaveButton = AddFooterButton(QStringLiteral("Zapisz HTML..."), aiSave, [this] { SaveHtml(); }, mrNone);
  FSaveButton->setObjectName(QStringLiteral("btnSaveHtml"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrCancel)->setObjectName(QStringLiteral("btnClose"));
  SetStatus(PdfHint(), false);
}

// The temporary file exists only after LoadPage has run.
TfrmAppDocumentView::~TfrmAppDocumentView() {
  // A file that cannot be removed stays behind; nothing else to do about it.
  if (!FTempFile.isEmpty() && QFile::exists(FTempFile)) QFile::remove(FTempFile);
}

TfrmAppDocumentView* TfrmAppDocumentView::Open(const QString& ATitle, const QString& ASubtitle, const QString& AHtml,
                                               const QString& AFileName) {
  // Not owned by anyone; the window deletes itself after it is closed, so the returned pointer
  // must not be kept past that.
  auto* form = new TfrmAppDocumentView(nullptr, ATitle, ASubtitle, AHtml, AFileName);
  form->setAttribute(Qt::WA_DeleteOnClose);
  connect(form, &QDialog::finished, form, &QObject::deleteLater);
  form->show();
  return form;
}

QString TfrmAppDocumentView::PreparedHtml(const QString& AHtml) {
  // HTML that already carries the marker is returned unchanged, so preparing twice adds nothing.
  if (AHtml.contains(QStringLiteral("X-UA-Compatible"))) return AHtml;
  const int head = AHtml.indexOf(QStringLiteral("<head"), 0, Qt::CaseInsensitive);
  if (head < 0)
    return QStringLiteral("<html><head>") + MetaElements + QStringLiteral("</head><body>") + AHtml +
           QStringLiteral("</body></html>");
  // Inserts just after the '>' of the head tag. Example: "<html><head><title>" gets the meta
  // elements right after "<head>".
  const int close = AHtml.indexOf(QLatin1Char('>'), head);
  QString result = AHtml;
  result.insert(close < 0 ? 0 : close + 1, MetaElements);
  return result;
}

QString TfrmAppDocumentView::PdfHint() {
#ifdef Q_OS_WIN
  return QStringLiteral("Wydruk do PDF: Drukuj... i drukarka „Microsoft Print to PDF”.");
#else
  return QStringLiteral("Wydruk do PDF: Drukuj... i „Drukuj do pliku (PDF)”.");
#endif
}

bool TfrmAppDocumentView::WriteHtml(const QString& APath, const QString& AHtml) {
  QSaveFile file(APath);
  const QByteArray data = Utf8WithBom(AHtml);
  // QSaveFile replaces the target only on a successful commit, so a short write leaves any
  // existing file as it was.
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

bool TfrmAppDocumentView::SaveWithDialog(const QString& AFileName, const QString& AHtml) {
  QFileDialog dialog(TAppMainForm::Get(), QStringLiteral("Zapisz HTML"));
  dialog.setObjectName(QStringLiteral("SaveHtmlDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("Strona HTML (*.html)"), QStringLiteral("Wszystkie pliki (*.*)")});
  dialog.setDefaultSuffix(QStringLiteral("html"));
  dialog.selectFile(AFileName);
  // Cancel, or no file chosen, returns false without an error.
  if (TAppModal::Execute(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString path = dialog.selectedFiles().constFirst();
  if (!WriteHtml(path, AHtml))
    throw EInOutError(Format(QStringLiteral("Nie można zapisać pliku \"%s\"."), QDir::toNativeSeparators(path)));
  return true;
}

bool TfrmAppDocumentView::SaveHtml() {
  QString name = FFileName;
  // Example: "raport" becomes "raport.html", while "Lista.HTML" stays as it is.
  if (!name.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive)) name += QStringLiteral(".html");
  try {
    if (!FSaver || !FSaver(name, PreparedHtml(FHtml))) return false;
  } catch (const Exception& AError) {
    SetStatus(AError.Message(), true);
    return false;
  }
  // Reports the suggested name, not the path picked in the dialog.
  SetStatus(Format(QStringLiteral("Zapisano %s."), name), false);
  return true;
}

void TfrmAppDocumentView::showEvent(QShowEvent* AEvent) {
  TAppCodeForm::showEvent(AEvent);
  // Only the first show loads the page; later shows keep the existing browser.
  if (!FBrowser) LoadPage();
}

void TfrmAppDocumentView::LoadPage() {
  FBrowser = new QTextBrowser(FHost);
  FBrowser->setObjectName(QStringLiteral("wbDocument"));
  // Links leave the page alone: web addresses open in the system's browser.
  FBrowser->setOpenLinks(false);
  connect(FBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl& AUrl) {
    const QString scheme = AUrl.scheme().toLower();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") || scheme == QStringLiteral("mailto"))
      QDesktopServices::openUrl(AUrl);
  });
  FHost->layout()->addWidget(FBrowser);
  const QString html = PreparedHtml(FHtml);
  // Created new and readable by its owner only: the shared temporary folder is open to every user.
  const QString path = QDir(QDir::tempPath())
                           .filePath(QStringLiteral("QEL-podglad-") + QUuid::createUuid().toString(QUuid::WithBraces) +
                                     QStringLiteral(".html"));
  QFile file(path);
  const QByteArray data = Utf8WithBom(html);
  // NewOnly fails if the name already exists, and the permissions leave the file to its owner.
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    // Recorded as soon as the file is created, so the destructor removes it even when writing
    // fails.
    FTempFile = path;
    const bool written = file.write(data) == data.size();
    file.close();
    if (written) {
      FBrowser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
      FLoaded = true;
      return;
    }
  }
  // No file to show it from: the page is shown from memory all the same.
  FBrowser->setHtml(html);
  FLoaded = true;
}

bool TfrmAppDocumentView::PageReady() const { return FBrowser && FLoaded; }

// Before the first show there is no browser; the user gets a status message instead of a print.
bool TfrmAppDocumentView::CheckReady() {
  if (PageReady()) return true;
  SetStatus(QStringLiteral("Strona jeszcze się wczytuje - spróbuj za chwilę."), true);
  return false;
}

bool TfrmAppDocumentView::PrintPreview() {
  if (!CheckReady()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(windowTitle());
  QPrintPreviewDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("PrintPreview"));
  dialog.setWindowTitle(windowTitle());
  // Runs each time the preview needs pages, printing the browser's current document.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* APrinter) { FBrowser->document()->print(APrinter); });
  TAppModal::Execute(dialog);
  // Returns true once the preview has been shown, however it was closed.
  return true;
}

bool TfrmAppDocumentView::Print() {
  if (!CheckReady()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(windowTitle());
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  // Cancelling the print dialog prints nothing and returns false.
  if (TAppModal::Execute(dialog) != QDialog::Accepted) return false;
  FBrowser->document()->print(&printer);
  return true;
}
