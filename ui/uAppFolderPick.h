#pragma once
// The "Wybierz..." button beside a text field that holds a folder or a file path: it opens the folder
// or file dialog at what the field holds and writes the choice into the field. The dialog is a
// replaceable function, so that tests answer it without a window.
#include <QAction>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class TAppLayoutItem;

// What the pick dialog is asked to show.
struct TAppPickRequest {
  bool Folder = true;                          // a folder; otherwise an existing file
  QString Title;
  QString StartFolder;                         // empty: the dialog's own default place
  QString FileName;                            // preset file name (file dialog only)
  QList<QPair<QString, QString>> FileTypes;    // display name and mask, in order (file dialog only)
};
// The chosen path, or empty when the user cancelled.
using TAppPickDialogFunc = std::function<QString(const TAppPickRequest& ARequest)>;

class TPickAction : public QAction {
  Q_OBJECT
public:
  // Owned by the button; the filter is "name|mask|name|mask..." (empty: pick a folder).
  TPickAction(QPushButton* AButton, QLineEdit* AEdit, const QString& ATitle, const QString& AFilter);

  QPushButton* Button() const { return FButton; }
  // None once the field is gone.
  QLineEdit* Edit() const { return FEdit; }
  QString Title() const { return FTitle; }
  QString Filter() const { return FFilter; }

  // Enabled exactly while the field exists and is enabled; the button follows. Always true.
  bool Update();
  // Runs the dialog for the field's text; a chosen path replaces the text. Always true; nothing happens
  // without an enabled field.
  bool Execute();

  // The request for a field text and filter.
  static TAppPickRequest Request(const QString& AText, const QString& ATitle, const QString& AFilter);
  // The trimmed text when it is an existing folder, else its folder part when that exists; else empty.
  static QString StartFolder(const QString& AText);
  // The pairs of the filter; an unpaired last part is dropped.
  static QList<QPair<QString, QString>> FileTypes(const QString& AFilter);
  // Replaces the dialog (empty: the standard one); returns the previous function.
  static TAppPickDialogFunc SetDialog(TAppPickDialogFunc ADialog);

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  QPointer<QPushButton> FButton;
  QPointer<QLineEdit> FEdit;
  QString FTitle;
  QString FFilter;
};

class TAppFolderPick {
public:
  // Puts the field's item and a new "Wybierz..." button into a new horizontal panel at the item's place
  // and returns the button. The item must lie in a layout group (EArgumentException otherwise).
  static QPushButton* AddButton(TAppLayoutItem* AItem, QLineEdit* AEdit, const QString& ATitle, const QString& AFilter);
};
