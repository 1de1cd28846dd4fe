#pragma once
// The base of every window whose layout is built in code. Its one layout control ("lcMain") holds the
// header (logo, title, subtitle), the window's own body and the footer (status line and footer
// buttons). A window derives from it, fills Body with the builders and reports through SetStatus.
// Builders append to the given group, so the order of the calls is the order on screen; every size is
// in design pixels (96 dpi, 100 %) and follows the window scale.
#include "ui/uAppEditors.h"
#include "ui/uAppGridControl.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppIcons.h"
#include "ui/uAppLabel.h"
#include "ui/uAppLayout.h"
#include "ui/uAppModal.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppCodeForm;
class TAppComboBox;
class TAppSvgImage;

// Installed by the window manager while the main window docks windows: a docked window's every status
// change is reported to it.
inline std::function<void(TAppCodeForm*)> AppCodeFormStatusHook;

class TAppCodeForm : public QDialog {
  Q_OBJECT
public:
  // An empty subtitle shows the application title (hidden as redundant at the first showing).
  TAppCodeForm(QWidget* AOwner, const QString& ATitle, const QString& ASubtitle);
  ~TAppCodeForm() override;

  TAppLayoutControl* Layout() const { return FLayout; }
  TAppLayoutGroup* Header() const { return FHeader; }
  TAppLayoutGroup* Body() const { return FBody; }
  TAppLayoutGroup* Footer() const { return FFooter; }
  TAppLabel* TitleText() const { return FTitle; }
  TAppLabel* SubtitleText() const { return FSubtitle; }
  TAppLabel* StatusLabel() const { return FStatus; }
  QString StatusText() const;
  bool StatusIsError() const { return FStatusIsError; }
  bool IsCompactFooter() const { return FCompactFooter; }

  // A group with the caption shown when not empty; client-wide, top-aligned. A tabbed group's child
  // groups are its tabs; without caption it has no border.
  TAppLayoutGroup* AddGroup(TAppLayoutGroup* AParent, const QString& ACaption, TAppLayoutDirection ADirection);
  // A group without caption, frame or border.
  TAppLayoutGroup* AddPanel(TAppLayoutGroup* AParent, TAppLayoutDirection ADirection);
  TAppLayoutItem* AddItem(TAppLayoutGroup* AParent, QWidget* AControl, const QString& ACaption, TAppAlignHorz AAlignHorz);
  // Width 0: as wide as the group; else that width at the left.
  QLineEdit* AddText(TAppLayoutGroup* AParent, const QString& ACaption, int AMaxLength, int AWidth);
  TAppMemo* AddMemo(TAppLayoutGroup* AParent, const QString& ACaption, int AHeight);
  // 120 px, no time.
  TAppDateEdit* AddDate(TAppLayoutGroup* AParent, const QString& ACaption);
  // Right-aligned, thousands separated, ADecimals decimals; a negative value with a leading minus.
  TAppNumberEdit* AddNumber(TAppLayoutGroup* AParent, const QString& ACaption, int ADecimals, int AWidth);
  // A fixed drop-down list (no free text), 20 rows open.
  TAppComboBox* AddCombo(TAppLayoutGroup* AParent, const QString& ACaption, const QStringList& AItems, int AWidth);
  // AddCombo whose list filters itself while the user types, the first match highlighted.
  TAppComboBox* AddSearchCombo(TAppLayoutGroup* AParent, const QString& ACaption, const QStringList& AItems, int AWidth);
  QCheckBox* AddCheck(TAppLayoutGroup* AParent, const QString& ACaption);
  // An info label wraps its words and shows in the theme's text colour.
  TAppLabel* AddLabel(TAppLayoutGroup* AParent, const QString& AText, bool AInfo);
  // A one-line info label that ends in an ellipsis; its hint is meant to hold the full text.
  TAppLabel* AddSummaryLabel(TAppLayoutGroup* AParent);
  // 32 px high; width 0: the caption's width (without accelerator marks) plus 56 px.
  QPushButton* AddButton(TAppLayoutGroup* AParent, const QString& ACaption, TAppIcon AIcon,
                         std::function<void()> AOnClick, int AWidth);
  // A grid with one list view (returned in AView) that takes the spare height.
  TAppGrid* AddGrid(TAppLayoutGroup* AParent, TAppGridView*& AView, int AHeight);
  // A right-aligned footer button, 120 px wide. A modal result other than mrNone closes the window with
  // it after the click handler, unless the handler set the modal result back to mrNone.
  QPushButton* AddFooterButton(const QString& ACaption, TAppIcon AIcon, std::function<void()> AOnClick,
                               int AModalResult);
  // The editor's footer: "Zapisz", the default button, closes the window with mrOk when ASave succeeds;
  // "Anuluj" closes it with mrCancel.
  void AddSaveCancelButtons(std::function<bool()> ASave, QPushButton*& ASaveButton, QPushButton*& ACancelButton);

  // Through the control's layout item when it has one (its caption and space follow), else the control.
  void SetControlVisible(QWidget* AControl, bool AVisible);
  void SetControlEnabled(QWidget* AControl, bool AEnabled);
  // The one way to tell the user about a problem in the window; the text is also the hint.
  void SetStatus(const QString& AText, bool AIsError);
  // The mode of a window docked as a tab: the footer shows only when it has something to show.
  void CompactFooter(bool ACompact);
  void UpdateFooter();
  // An empty subtitle leaves the subtitle as it is.
  void SetTitle(const QString& ATitle, const QString& ASubtitle);
  // Grows the window so that its content shows, within the work area; true when the size changed.
  bool FitToContent();
  // Focuses a visible, enabled control that takes the focus.
  static bool FocusControl(QWidget* AControl);
  // The control focused when the window is shown; none here.
  virtual QWidget* InitialControl();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int AResult) { FModalResult = AResult; }
  void done(int AResult) override;

protected:
  // Re-colours the info labels and the status line; subclasses extend it.
  virtual void ThemeChanged();
  void showEvent(QShowEvent* AEvent) override;
  // Centres the window over its owner's window, or on the work area.
  void Centre();
  // Esc and the close box then end the window with mrCancel instead of QDialog::Rejected.
  void SetRejectAsCancel() { FRejectAsCancel = true; }

private:
  void ApplyTextColour(QLabel* ALabel, const QColor& AColour);

  TAppLayoutControl* FLayout;
  TAppLayoutGroup* FHeader;
  TAppLayoutGroup* FBody;
  TAppLayoutGroup* FFooter;
  TAppSvgImage* FLogo;
  TAppLabel* FTitle;
  TAppLabel* FSubtitle;
  TAppLabel* FStatus;
  bool FStatusIsError = false;
  bool FCompactFooter = false;
  std::vector<QPointer<QLabel>> FInfoLabels;
  int FModalResult = mrNone;
  bool FRejectAsCancel = false;
};
