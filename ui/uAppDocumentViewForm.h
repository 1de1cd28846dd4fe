#pragma once
// A ready HTML text in a window of its own: the page, its print preview and printout (a PDF through the
// print dialog's PDF printer), saving the HTML to a file, closing. The page is written to a private
// temporary file at the first showing and shown from there; the file goes with the window.
#include "ui/uAppCodeForm.h"

#include <QString>
#include <functional>

class QPushButton;
class QTextBrowser;

// Saves the HTML text under a suggested file name; true when it was saved.
using TAppDocumentSaver = std::function<bool(const QString& AFileName, const QString& AHtml)>;

class TfrmAppDocumentView : public TAppCodeForm {
  Q_OBJECT
public:
  // A blank file name suggests "podglad". The page is not loaded before the first showing.
  TfrmAppDocumentView(QWidget* AOwner, const QString& ATitle, const QString& ASubtitle, const QString& AHtml,
                      const QString& AFileName);
  ~TfrmAppDocumentView() override;

  // A window that frees itself when closed, shown non-modally.
  static TfrmAppDocumentView* Open(const QString& ATitle, const QString& ASubtitle, const QString& AHtml,
                                   const QString& AFileName);
  // The text with the meta elements of the page's engine and its character set inside its head (a text
  // naming "X-UA-Compatible" stays as it is; one without a head gets the whole skeleton).
  static QString PreparedHtml(const QString& AHtml);
  // The status line's hint on making a PDF: names this platform's PDF printer.
  static QString PdfHint();
  // The default saver: a save dialog through TAppModal, then the HTML as UTF-8 with a byte-order mark.
  static bool SaveWithDialog(const QString& AFileName, const QString& AHtml);
  // Writes the text as UTF-8 with a byte-order mark; false when the file cannot be written.
  static bool WriteHtml(const QString& APath, const QString& AHtml);

  // Offers the HTML to the saver under the suggested name ending in ".html"; true when it was saved.
  bool SaveHtml();
  // The print preview and the printout with the print dialog; false, with the status error, while the
  // page is still loading.
  bool PrintPreview();
  bool Print();
  // The page is shown and can be printed.
  bool PageReady() const;

  const QString& Html() const { return FHtml; }
  QString FileName() const { return FFileName; }
  QString TempFile() const { return FTempFile; }
  QTextBrowser* Browser() const { return FBrowser; }
  QPushButton* PreviewButton() const { return FPreviewButton; }
  QPushButton* PrintButton() const { return FPrintButton; }
  QPushButton* SaveButton() const { return FSaveButton; }
  const TAppDocumentSaver& Saver() const { return FSaver; }
  void SetSaver(TAppDocumentSaver ASaver) { FSaver = std::move(ASaver); }

protected:
  void showEvent(QShowEvent* AEvent) override;

private:
  void LoadPage();
  bool CheckReady();

  QString FHtml;
  QString FFileName;
  QString FTempFile;
  QWidget* FHost = nullptr;
  QTextBrowser* FBrowser = nullptr;
  bool FLoaded = false;
  QPushButton* FPreviewButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  QPushButton* FSaveButton = nullptr;
  TAppDocumentSaver FSaver;
};
