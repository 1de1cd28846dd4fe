#pragma once
// The save-file question of the program: a file dialog in save mode behind a replaceable function, so
// that tests answer it without a window. The caller writes the file itself.
#include <QString>
#include <QStringList>
#include <functional>

struct TAppSaveRequest {
  QString Title;
  QString FileName;          // proposed name or path
  QString DefaultSuffix;     // without the dot; added to a chosen name that has no suffix
  QStringList NameFilters;   // in Qt's form: "Pliki XML (*.xml)"
  bool ConfirmOverwrite = true;
};
// The chosen path, or empty when the user cancelled.
using TAppSaveDialogFunc = std::function<QString(const TAppSaveRequest& ARequest)>;

class TAppFileSave {
public:
  TAppFileSave() = delete;

  // A filter of pairs "name|mask|name|mask..." in Qt's form; a mask of several patterns separated by
  // ";" is written with blanks, and a name that already shows its mask in parentheses keeps it alone.
  // An unpaired last part is dropped.
  static QStringList NameFilters(const QString& AFilter);
  static TAppSaveRequest Request(const QString& ATitle, const QString& AFileName, const QString& ADefaultSuffix,
                                 const QString& AFilter, bool AConfirmOverwrite = true);
  // Asks the dialog; the chosen path (native separators) or empty.
  static QString Execute(const TAppSaveRequest& ARequest);
  // Replaces the dialog (empty: the standard one); returns the previous function.
  static TAppSaveDialogFunc SetDialog(TAppSaveDialogFunc ADialog);
};
