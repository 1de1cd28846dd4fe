#pragma once
// Every message the program shows (information, success, warning, error, a question) goes through the
// message dialog TfrmAppDialog, reached through the static routines of TAppDialog. The dialog runs
// through TAppModal, so a test answers it without a modal loop.
#include "ui/uAppIcons.h"

#include <QDialog>
#include <QString>
#include <array>
#include <initializer_list>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TAppMessageLabel;

enum TAppDialogKind { dkInformation, dkSuccess, dkWarning, dkError, dkConfirmation };
enum TAppDialogButton { dbYes, dbNo, dbOk, dbCancel };

class TAppDialogButtons {
public:
  constexpr TAppDialogButtons() = default;
  constexpr TAppDialogButtons(std::initializer_list<TAppDialogButton> AButtons) {
    for (TAppDialogButton b : AButtons) Include(b);
  }
  constexpr bool Contains(TAppDialogButton AButton) const { return (FBits >> AButton) & 1u; }
  constexpr void Include(TAppDialogButton AButton) { FBits |= 1u << AButton; }
  constexpr void Exclude(TAppDialogButton AButton) { FBits &= ~(1u << AButton); }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr bool operator==(const TAppDialogButtons&) const = default;

private:
  unsigned FBits = 0;
};

using TAppDialogCaptions = std::array<QString, 4>;
using TAppDialogIcons = std::array<TAppIcon, 4>;

struct TAppDialogOptions {
  TAppDialogKind Kind = dkInformation;
  QString Title;    // blank: the kind's default title
  QString Message;  // may hold line breaks
  QString Details;  // blank: none
  TAppDialogButtons Buttons;  // empty: OK alone
  TAppDialogButton DefaultButton = dbYes;
  TAppDialogCaptions Captions;  // blank: the default caption
  TAppDialogIcons Icons{};      // used for the buttons in CustomIcons
  TAppDialogButtons CustomIcons;

  TAppDialogButtons EffectiveButtons() const;
  // DefaultButton when shown, else the first shown of yes, no, OK, cancel.
  TAppDialogButton EffectiveDefault() const;
  // Pressed by Esc: the first shown of cancel, no, OK, yes.
  TAppDialogButton EscapeButton() const;
  QString EffectiveTitle() const;
  QString ButtonCaption(TAppDialogButton AButton) const;
  TAppIcon ButtonIcon(TAppDialogButton AButton) const;
  // The result itself when it is a shown button's, otherwise the escape button's (the close box).
  int ResultOf(int AModalResult) const;

  static QString DefaultTitle(TAppDialogKind AKind);
  static TAppIcon KindIcon(TAppDialogKind AKind);
  static QString DefaultCaption(TAppDialogButton AButton);
  static TAppIcon DefaultIcon(TAppDialogButton AButton);
  static int ModalResult(TAppDialogButton AButton);
};

class TAppDialog {
public:
  // Cleared options with the kind, message and title; a confirmation asks yes/no (default yes), every
  // other kind shows OK.
  static TAppDialogOptions NewOptions(TAppDialogKind AKind, const QString& AMessage, const QString& ATitle = {});
  // Shows the dialog modally and returns ResultOf its modal result.
  static int Execute(const TAppDialogOptions& AOptions);
  static void Information(const QString& AMessage, const QString& ATitle = {});
  static void Success(const QString& AMessage, const QString& ATitle = {});
  static void Warning(const QString& AMessage, const QString& ATitle = {}, const QString& ADetails = {});
  static void Error(const QString& AMessage, const QString& ATitle = {}, const QString& ADetails = {});
  // True only for "Tak" (or the given yes caption). Pass false for destructive actions, so Enter says no.
  static bool Confirm(const QString& AMessage, const QString& ATitle = {}, bool ADefaultYes = true,
                      const QString& AYesCaption = {});
};

class TfrmAppDialog : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAppDialog(QWidget* AParent = nullptr);
  ~TfrmAppDialog() override;

  void Prepare(const TAppDialogOptions& AOptions);
  const TAppDialogOptions& Options() const { return FOptions; }
  QPushButton* ButtonControl(TAppDialogButton AButton) const;
  bool IsButtonVisible(TAppDialogButton AButton) const;
  // What Ctrl+C copies: caption, title, message and the details, lines ended by CR LF.
  QString ClipboardText() const;
  // The tallest the message may be before it scrolls: 55 % of the work area, at least 120 px.
  int MaxMessageHeight() const;
  bool MessageScrolls() const;
  QPlainTextEdit* MessageMemo() const { return FMessageMemo; }
  bool DetailsVisible() const;
  void SetDetailsVisible(bool AVisible);

protected:
  void showEvent(QShowEvent* AEvent) override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void ApplyColors();
  void LayoutMessage(int AWidth);
  void FitButtonWidth(QPushButton* AButton, const QStringList& ACaptions);
  bool FormKeyDown(const QKeyEvent* AEvent);
  void btnDetailsClick();

  TAppDialogOptions FOptions;
  TAppSvgImage* imgIcon;
  QLabel* lblTitle;
  TAppMessageLabel* lblMessage;
  QPlainTextEdit* FMessageMemo;
  QPlainTextEdit* memDetails;
  QPushButton* btnDetails;
  std::array<QPushButton*, 4> FButtons;
  bool FScreenWatched = false;
};
