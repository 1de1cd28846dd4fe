#pragma once
// Editors of the windows built in code: a memo with a designed height, a date editor that may be empty
// (a calendar below it with "Dziś", "Wyczyść" and "Anuluj"; in its date-and-time mode it also keeps
// hours and minutes), and a number editor that shows its value in a display format and edits it plainly.
#include "common/uCurrency.h"

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

class QCalendarWidget;
class QToolButton;

class TAppMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TAppMemo(QWidget* AParent = nullptr);
  // Design pixels; 0: Qt's own height.
  int DesignHeight() const { return FDesignHeight; }
  void SetDesignHeight(int ADesignPx);
  QSize sizeHint() const override;

private:
  int FDesignHeight = 0;
};

class TAppDateEdit : public QWidget {
  Q_OBJECT
public:
  explicit TAppDateEdit(QWidget* AParent = nullptr);
  // Invalid: no date.
  QDate Date() const { return FDate; }
  // In the date-and-time mode the time of day is kept.
  void SetDate(const QDate& ADate);
  // The date-and-time mode: the value is shown and typed as the short date with hours and minutes (the
  // date alone is taken as midnight); off, the date alone is shown and the time is dropped.
  bool DateTimeMode() const { return FDateTimeMode; }
  void SetDateTimeMode(bool AOn);
  // Invalid when empty; the midnight of the date outside the date-and-time mode.
  QDateTime DateTime() const;
  // Seconds the text does not show are kept until another value is typed.
  void SetDateTime(const QDateTime& AValue);
  QLineEdit* Edit() const { return FEdit; }
  QToolButton* Button() const { return FButton; }
  // The calendar below the editor; none until it was first opened.
  QFrame* Popup() const { return FPopup; }
  QCalendarWidget* Calendar() const { return FCalendar; }
  void ShowPopup();
  void HidePopup();
  // Takes the typed text: empty clears, a date (with a time in the date-and-time mode) is taken, the text
  // already shown keeps the value, anything else is refused with "Niepoprawna data" and the earlier value
  // shown again. Returns whether the text was taken.
  bool Commit();
  // The text refusing the last commit; empty after a taken one.
  QString Error() const { return FError; }

signals:
  // Also when only the time changed.
  void DateChanged(const QDate& ADate);

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void ShowDate();
  QString ValueText() const;
  void Choose(const QDate& ADate);
  void SetValue(const QDate& ADate, const QTime& ATime);

  QLineEdit* FEdit;
  QToolButton* FButton;
  QFrame* FPopup = nullptr;
  QCalendarWidget* FCalendar = nullptr;
  QDate FDate;
  QTime FTime{0, 0}; // of the date-and-time mode
  bool FDateTimeMode = false;
  QString FError;
};

class TAppNumberEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TAppNumberEdit(QWidget* AParent = nullptr);
  int Decimals() const { return FDecimals; }
  void SetDecimals(int ADecimals);
  QString DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString& AFormat);
  Currency Value() const { return FValue; }
  void SetValue(Currency AValue);
  // Takes the typed text (comma or full stop, blanks ignored), rounded to the decimals; a text that is no
  // number keeps the earlier value. Returns whether it was taken.
  bool Commit();

signals:
  void ValueChanged(Currency AValue);

protected:
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  void ShowValue();

  int FDecimals = 2;
  QString FDisplayFormat;
  Currency FValue;
  bool FEditing = false;
};
