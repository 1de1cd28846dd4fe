#pragma once
// Terminal operators: every program user with the operator data kept for them (PIN, card, active flag,
// lock after wrong PINs). TfrmWmsOperator sets one user's PIN, card and active flag; the list removes a
// PIN and unlocks a locked operator. Every read and write goes through the terminal repository.
#include "ui/uAppCodeForm.h"
#include "wms/uWmsAccess.h"
#include "wms/uWmsTerminal.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class TAppGridSearch;
class TWmsTerminalRepository;

// Edits the operator in place; true when it was saved (the operator coming back as stored).
using TWmsOperatorEditorFunc = std::function<bool(TWmsOperator& AOperator)>;
// Asks the question; true when the user agreed.
using TWmsConfirmFunc = std::function<bool(const QString& AMessage)>;

class TfrmWmsOperators : public TAppCodeForm {
  Q_OBJECT
public:
  enum { colId, colLogin, colName, colPin, colCard, colStatus, colModified };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without a repository (lent, not owned). Loads the list.
  TfrmWmsOperators(QWidget* AOwner, TWmsTerminalRepository* ARepository, const TWmsAccess& AAccess);
  ~TfrmWmsOperators() override;

  // The window shown modally, then freed.
  static void Execute(TWmsTerminalRepository* ARepository, const TWmsAccess& AAccess);

  // Reads the operators again, focusing the user AUserId (0: the one focused now).
  void LoadOperators(int32_t AUserId);
  // Index in Items of the focused user; -1 when none.
  int SelectedIndex() const;
  bool SelectUser(int32_t AUserId);
  // Each true when it changed something.
  bool EditOperator();
  bool ClearPin();
  bool UnlockOperator();

  bool CanEdit() const { return FCanEdit; }
  const TWmsOperators& Items() const { return FItems; }
  // The moment the "Stan" column was computed for.
  QDateTime LoadedAt() const { return FLoadedAt; }
  TAppGridView* View() const { return FView; }
  QPushButton* EditButton() const { return FEditButton; }
  QPushButton* ClearPinButton() const { return FClearPinButton; }
  QPushButton* UnlockButton() const { return FUnlockButton; }
  TAppGridSearch* GridSearch() const { return FSearch; }

  const TWmsOperatorEditorFunc& Editor() const { return FEditor; }
  void SetEditor(TWmsOperatorEditorFunc AEditor) { FEditor = std::move(AEditor); }
  const TWmsConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TWmsConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }

  QWidget* InitialControl() override;

protected:
  // Enter while the list has the focus edits the operator; the key goes no further.
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void UpdateButtons();
  bool GridHasFocus() const;

  TWmsTerminalRepository* FRepository;
  TWmsAccess FAccess;
  bool FCanEdit;
  TWmsOperators FItems;
  QDateTime FLoadedAt;
  std::unique_ptr<TAppGridColumns<TWmsOperator>> FColumns;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FClearPinButton = nullptr;
  QPushButton* FUnlockButton = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TWmsOperatorEditorFunc FEditor;
  TWmsConfirmFunc FConfirm;
  bool FLoading = false;
};

class TfrmWmsOperator : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without a repository. Without ACanEdit the fields are read only and the
  // footer holds "Zamknij" alone.
  TfrmWmsOperator(QWidget* AOwner, TWmsTerminalRepository* ARepository, const TWmsOperator& AOperator,
                  const QString& AUserName, bool ACanEdit);
  ~TfrmWmsOperator() override;

  // Runs the dialog modally; true when it was saved, AOperator then read again.
  static bool Execute(TWmsTerminalRepository* ARepository, TWmsOperator& AOperator, const QString& AUserName,
                      bool ACanEdit);

  // Stores the PIN, the card and the active flag, each by its own call; false with the reason in the
  // status line. What an earlier call stored stays when a later one is refused.
  bool Save();

  bool WasSaved() const { return FSaved; }
  const TWmsOperator& Operator() const { return FOperator; }
  QLineEdit* PinEdit() const { return FPin; }
  QLineEdit* PinConfirmEdit() const { return FPinConfirm; }
  QLineEdit* CardEdit() const { return FCard; }
  QCheckBox* ActiveCheck() const { return FActive; }
  TAppLabel* InfoLabel() const { return FInfo; }
  // The footer buttons shown, in order.
  QList<QPushButton*> FooterButtons() const { return FFooterButtons; }

  QWidget* InitialControl() override;

private:
  TWmsTerminalRepository* FRepository;
  TWmsOperator FOperator;
  QString FUserName;
  bool FCanEdit;
  bool FSaved = false;
  QLineEdit* FPin = nullptr;
  QLineEdit* FPinConfirm = nullptr;
  QLineEdit* FCard = nullptr;
  QCheckBox* FActive = nullptr;
  TAppLabel* FInfo = nullptr;
  QList<QPushButton*> FFooterButtons;
};
