#pragma once
// The small window shown while the start-up waits for a local SQL Server service that is still starting:
// what it waits for, how long at most, and "Nie czekaj". Built in code; it exists only for the wait.
#include <QString>

class QDialog;
class QLabel;
class QPushButton;

class TSqlServerWaitWindow {
public:
  // Builds the window, shows 60 seconds and displays it at once.
  explicit TSqlServerWaitWindow(const QString& AServiceCaption);
  ~TSqlServerWaitWindow(); // detaches the close handler and frees the window
  TSqlServerWaitWindow(const TSqlServerWaitWindow&) = delete;
  TSqlServerWaitWindow& operator=(const TSqlServerWaitWindow&) = delete;

  void ShowSecondsLeft(int ASeconds);
  // "Nie czekaj", Escape or closing the window.
  bool Cancelled() const { return FCancelled; }
  void Cancel() { FCancelled = true; }

  QDialog* Form() const { return FForm; }
  QLabel* Info() const { return FInfo; }
  QPushButton* CancelButton() const { return FCancelButton; }

  static QString InfoText(const QString& AServiceCaption, int ASeconds);

private:
  QDialog* FForm = nullptr;
  QLabel* FInfo = nullptr;
  QPushButton* FCancelButton = nullptr;
  QString FServiceCaption;
  bool FCancelled = false;
};
