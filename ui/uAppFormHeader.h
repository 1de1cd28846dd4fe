#pragma once
// The header of a window (logo, title, subtitle) brought to one compact form when the window is shown:
// the logo hidden, title and subtitle on one line on one baseline, the title's font capped, and the
// subtitle cleaned of the firm line (the main window shows the chosen firm) and hidden when it tells
// nothing. Hooks on the labels keep this when a window sets its title or subtitle later.
#include <QObject>
#include <QString>

class QWidget;
class TAppLabel;
class TAppLayoutItem;

class TAppFormHeader {
public:
  // The firm line subtitles do not repeat: "<short name> (NIP <nip>)", set by the main window.
  static QString CompanyText();
  static void SetCompanyText(const QString& AText);
  // True when it changed anything. Nothing for no window or the main window.
  static bool Prepare(QWidget* AForm);
  static QString CleanSubtitle(const QString& AText);
  static bool SubtitleRedundant(const QString& AText);
  // The title label's width: its text plus 8 px (at 100 %); true when it changed.
  static bool FitTitleWidth(TAppLayoutItem* AItem);
};

// Refits the title's width after each new text while its item is left-aligned; one per label.
class TTitleHook : public QObject {
  Q_OBJECT
public:
  static TTitleHook* Attach(TAppLabel* ALabel);

private:
  explicit TTitleHook(TAppLabel* ALabel);
  TAppLabel* FLabel;
};

// Cleans every new subtitle text and shows its item exactly when the text tells something; one per label.
class TSubtitleHook : public QObject {
  Q_OBJECT
public:
  static TSubtitleHook* Attach(TAppLabel* ALabel);

private:
  explicit TSubtitleHook(TAppLabel* ALabel);
  TAppLabel* FLabel;
  QString FText;  // the cleaned text last handed to the label
};
