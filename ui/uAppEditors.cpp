/*
 * Implements the three editors: a plain-text memo whose preferred height comes from a design pixel
 * size, a date editor built from a line edit and a calendar popup, and a right-aligned number
 * editor holding a Currency. The date editor keeps its value in FDate and FTime. Every change goes
 * through SetValue, which normalises the pair, rewrites the text and signals only on a real
 * change; Commit turns typed text into that pair. The number editor rounds every value in SetValue
 * and switches its text between the display format and a plain editing format as focus enters and
 * leaves, committing on focus loss.
 */
#include "ui/uAppEditors.h"

#include "common/uAppDateText.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppIcons.h"
#include "ui/uAppNumberFormat.h"
#include "ui/uAppTexts.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------------------
// Memo

TAppMemo::TAppMemo(QWidget* AParent) : QPlainTextEdit(AParent) {
  // Tab moves focus to the next control instead of inserting a tab character, so the memo behaves
  // like the other fields of a form.
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TAppMemo::SetDesignHeight(int ADesignPx) {
  // Negative heights become 0, which sizeHint treats as Qt's own height; updateGeometry makes the
  // layout ask for the new hint.
  FDesignHeight = qMax(0, ADesignPx);
  updateGeometry();
}

QSize TAppMemo::sizeHint() const {
  QSize size = QPlainTextEdit::sizeHint();
  // Only the height is replaced, scaled from design pixels by TAppFont::Px; the width stays Qt's.
  if (FDesignHeight > 0) size.setHeight(TAppFont::Px(this, FDesignHeight));
  return size;
}

// ---------------------------------------------------------------------------------------------------------
// Date

TAppDateEdit::TAppDateEdit(QWidget* AParent) : QWidget(AParent) {
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("edtDate"));
  // Ten characters fit a short date; SetDateTimeMode widens this to 19 for a date with a time.
  FEdit->setMaxLength(10);
  FButton = new QToolButton(this);
  FButton->setObjectName(QStringLiteral("btnDate"));
  FButton->setIcon(TAppIcons::Icon(aiCalendar));
  // The button takes no focus, so clicking it does not move focus away from the line edit.
  FButton->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(TAppFont::Px(this, 2));
  layout->addWidget(FEdit, 1);
  layout->addWidget(FButton);
  setFocusProxy(FEdit);
  connect(FButton, &QToolButton::clicked, this, &TAppDateEdit::ShowPopup);
  connect(FEdit, &QLineEdit::editingFinished, this, &TAppDateEdit::Commit);
  // The filter opens the calendar on Alt+Down or F4; see eventFilter.
  FEdit->installEventFilter(this);
}

void TAppDateEdit::SetDate(const QDate& ADate) { SetValue(ADate, FTime); }

void TAppDateEdit::SetDateTimeMode(bool AOn) {
  FDateTimeMode = AOn;
  FEdit->setMaxLength(AOn ? 19 : 10);
  // Leaving the mode drops the time, so DateTime and DateChanged compare on the date alone.
  if (!AOn) FTime = QTime(0, 0);
  ShowDate();
}

QDateTime TAppDateEdit::DateTime() const {
  if (!FDate.isValid()) return QDateTime();
  return QDateTime(FDate, FDateTimeMode ? FTime : QTime(0, 0));
}

void TAppDateEdit::SetDateTime(const QDateTime& AValue) {
  if (!AValue.isValid()) SetValue(QDate(), QTime(0, 0));
  else SetValue(AValue.date(), AValue.time());
}

void TAppDateEdit::SetValue(const QDate& ADate, const QTime& ATime) {
  const QDate date = ADate.isValid() ? ADate : QDate();
  // The time survives only in the date-and-time mode with a valid date and a valid time; otherwise
  // it is midnight, so an empty value always carries 00:00 and two empty values compare equal.
  const QTime time = FDateTimeMode && date.isValid() && ATime.isValid() ? ATime : QTime(0, 0);
  // This is computed before the fields are overwritten, so the signal fires only on a real change
  // of the date or the time.
  const bool changed = date != FDate || time != FTime;
  FDate = date;
  FTime = time;
  // Any value that is set, whether typed or set in code, clears the error of an earlier refused
  // commit.
  FError.clear();
  ShowDate();
  if (changed) emit DateChanged(FDate);
}

QString TAppDateEdit::ValueText() const {
  return FDateTimeMode ? TAppDateText::DateTimeText(DateTime()) : TAppDateText::DateText(FDate);
}

void TAppDateEdit::ShowDate() { FEdit->setText(ValueText()); }

namespace {

QDate ParseDate(const QString& AText) {
  // The locale's short date format is tried first; the fixed formats are tried in order only while
  // no valid date has been found.
  const QString format = TAppDateText::FormatSettings().ShortDateFormat;
  QDate date = QLocale().toDate(AText, format);
  for (const char* other : {"d.M.yyyy", "yyyy-MM-dd", "d.M.yy"})
    if (!date.isValid()) date = QDate::fromString(AText, QLatin1String(other));
  // A parsed year below 100 is moved into the 2000s, e.g. year 24 becomes 2024.
  if (date.isValid() && date.year() < 100) date = date.addYears(2000);
  return date;
}

// "8:05", "08:05" or "8:05:30"; invalid for anything else.
QTime ParseTime(const QString& AText) {
  QTime time;
  for (const char* format : {"H:mm", "H:mm:ss"})
    if (!time.isValid()) time = QTime::fromString(AText, QLatin1String(format));
  return time;
}

}  // namespace

bool TAppDateEdit::Commit() {
  const QString text = FEdit->text().trimmed();
  // An empty text is a valid entry meaning no date.
  if (text.isEmpty()) {
    SetValue(QDate(), QTime(0, 0));
    return true;
  }
  // An unchanged text is not parsed again, so parts of the value the text does not show, such as
  // seconds, are kept.
  if (text == ValueText()) {
    FError.clear();
    return true;
  }
  QDate date;
  QTime time(0, 0);
  if (FDateTimeMode) {
    // More than two blank-separated parts leave the date invalid, so the text is refused; one part
    // gives the date at midnight from the default above.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() <= 2) date = ParseDate(parts.value(0));
    if (date.isValid() && parts.size() == 2) time = ParseTime(parts[1]);
  } else {
    date = ParseDate(text);
  }
  // Both must parse: a date followed by a malformed time, such as "8" alone, is refused as a
  // whole.
  if (!date.isValid() || !time.isValid()) {
    FError = TAppTexts::InvalidDate();
    // The earlier value's text is restored, and the reason is shown as a tooltip just below the
    // editor.
    ShowDate();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), FError, this);
    return false;
  }
  SetValue(date, time);
  return true;
}

void TAppDateEdit::ShowPopup() {
  // The popup is built at the first opening and then reused; as a child of the editor it is freed
  // with it.
  if (!FPopup) {
    FPopup = new QFrame(this, Qt::Popup);
    FPopup->setObjectName(QStringLiteral("pnlDatePopup"));
    FPopup->setFrameShape(QFrame::StyledPanel);
    FCalendar = new QCalendarWidget(FPopup);
    FCalendar->setObjectName(QStringLiteral("calDate"));
    FCalendar->setGridVisible(true);
    FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* today = new QPushButton(TAppTexts::DateToday(), FPopup);
    today->setObjectName(QStringLiteral("btnToday"));
    auto* clear = new QPushButton(TAppTexts::DateClear(), FPopup);
    clear->setObjectName(QStringLiteral("btnClear"));
    auto* cancel = new QPushButton(TAppTexts::DateCancel(), FPopup);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(today);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(FPopup);
    const int m = TAppFont::Px(this, 4);
    layout->setContentsMargins(m, m, m, m);
    layout->addWidget(FCalendar);
    layout->addLayout(buttons);
    // A single click, a double-click or Enter on a day chooses that date.
    connect(FCalendar, &QCalendarWidget::activated, this, &TAppDateEdit::Choose);
    connect(FCalendar, &QCalendarWidget::clicked, this, &TAppDateEdit::Choose);
    connect(today, &QPushButton::clicked, this, [this] {
      // The date-and-time mode takes the time of the click, to the minute.
      const QTime now = QTime::currentTime();
      HidePopup();
      SetValue(QDate::currentDate(), QTime(now.hour(), now.minute()));
      FEdit->setFocus();
    });
    // Clearing chooses an invalid date, which SetValue stores as no date.
    connect(clear, &QPushButton::clicked, this, [this] { Choose(QDate()); });
    connect(cancel, &QPushButton::clicked, this, &TAppDateEdit::HidePopup);
  }
  // An empty editor opens the calendar on today.
  FCalendar->setSelectedDate(FDate.isValid() ? FDate : QDate::currentDate());
  FPopup->adjustSize();
  FPopup->setGeometry(AppDropDownRect(this, FPopup->sizeHint()));
  FPopup->show();
  FCalendar->setFocus();
}

void TAppDateEdit::HidePopup() {
  if (FPopup) FPopup->hide();
}

void TAppDateEdit::Choose(const QDate& ADate) {
  HidePopup();
  // SetDate keeps the current time in the date-and-time mode.
  SetDate(ADate);
  FEdit->setFocus();
}

bool TAppDateEdit::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FEdit && AEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // Returning true keeps the key from reaching the line edit.
    if ((key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) || key->key() == Qt::Key_F4) {
      ShowPopup();
      return true;
    }
  }
  return QWidget::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------------
// Number

TAppNumberEdit::TAppNumberEdit(QWidget* AParent) : QLineEdit(AParent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::editingFinished, this, &TAppNumberEdit::Commit);
  ShowValue();
}

void TAppNumberEdit::SetDecimals(int ADecimals) {
  // The count is clamped to 0..Currency::Decimals, e.g. -1 becomes 0.
  FDecimals = qBound(0, ADecimals, Currency::Decimals);
  ShowValue();
}

void TAppNumberEdit::SetDisplayFormat(const QString& AFormat) {
  FDisplayFormat = AFormat;
  ShowValue();
}

void TAppNumberEdit::SetValue(Currency AValue) {
  // Rounds half away from zero: with 2 decimals 1.005 becomes 1.01 and -1.005 becomes -1.01. The
  // change check compares the rounded value.
  const Currency value = AValue.Round(FDecimals, rndHalfAwayFromZero);
  const bool changed = value != FValue;
  FValue = value;
  ShowValue();
  if (changed) emit ValueChanged(FValue);
}

bool TAppNumberEdit::Commit() {
  QString text = this->text();
  // Group separators and spaces are removed before parsing, so with a space as the separator "1
  // 234,50" reaches TryParse as "1234,50".
  text.remove(QLocale().groupSeparator());
  text.remove(QLatin1Char(' '));
  Currency value;
  // An empty text sets a default Currency and counts as taken.
  if (text.isEmpty()) {
    SetValue(Currency());
    return true;
  }
  if (!Currency::TryParse(text, value, rndHalfAwayFromZero)) {
    // A refused text is replaced by the text of the earlier value.
    ShowValue();
    return false;
  }
  SetValue(value);
  return true;
}

void TAppNumberEdit::ShowValue() {
  // While focused, the format is "0." followed by one "#" per decimal, e.g. "0.##" for 2 decimals.
  // Without focus it uses the display format, or TAppNumberFormat::Plain when none is set.
  if (FEditing)
    setText(TAppNumberFormat::Format(QStringLiteral("0.") + QString(FDecimals, QLatin1Char('#')), FValue));
  else
    setText(FDisplayFormat.isEmpty() ? TAppNumberFormat::Plain(FValue) : TAppNumberFormat::Format(FDisplayFormat, FValue));
}

void TAppNumberEdit::focusInEvent(QFocusEvent* AEvent) {
  FEditing = true;
  ShowValue();
  QLineEdit::focusInEvent(AEvent);
}

void TAppNumberEdit::focusOutEvent(QFocusEvent* AEvent) {
  // The text is committed before FEditing drops, so the following ShowValue formats the committed
  // value, or the earlier one after a refusal.
  Commit();
  FEditing = false;
  ShowValue();
  QLineEdit::focusOutEvent(AEvent);
}
