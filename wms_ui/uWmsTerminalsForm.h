#pragma once
// The hand-held terminals: the registered devices with their approval and block, the open terminal
// sessions, and the address the separate terminal server reported (as text and as a QR code a terminal
// scans to open its page). Terminals are approved, blocked, unblocked, renamed and deleted here; every
// read and write goes through the terminal repository. TfrmWmsTerminalName asks for a terminal's name.
#include "ui/uAppCodeForm.h"
#include "wms/uWmsAccess.h"
#include "wms/uWmsTerminal.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QLabel;
class QLineEdit;
class QPushButton;
class TAppGridSearch;
class TWmsTerminalRepository;

// Asks the question; true when the user agreed.
using TWmsTerminalConfirmFunc = std::function<bool(const QString& AMessage)>;
// Asks for a name starting from AName; true with the new name in it when confirmed.
using TWmsTerminalNameFunc = std::function<bool(QString& AName)>;

inline constexpr const char* WmsServerAddressParameter = "wms_serwer_adres";

class TfrmWmsTerminals : public TAppCodeForm {
  Q_OBJECT
public:
  enum { colId, colName, colStatus, colRegistered, colApprovedBy, colLastUsed, colAddress, colSessions };
  enum { scolId, scolOperator, scolTerminal, scolCompany, scolLastActivity, scolExpires };
  static constexpr int mrClose = 8;
  static constexpr int QrSide = 180;

  // Raises EArgumentNilException without a repository (lent, not owned). An empty address is read with
  // StoredServerAddress. Loads the lists.
  TfrmWmsTerminals(QWidget* AOwner, TWmsTerminalRepository* ARepository, const TWmsAccess& AAccess,
                   const QString& AServerAddress);
  ~TfrmWmsTerminals() override;

  // The window shown modally with the stored address, then freed.
  static void Execute(TWmsTerminalRepository* ARepository, const TWmsAccess& AAccess);
  // Parameter "wms_serwer_adres" as stored; empty without a repository, without the row or on any error.
  static QString StoredServerAddress(TWmsTerminalRepository* ARepository);

  // Reads terminals and sessions again, focusing the terminal ASelectId (0: the one focused now).
  void LoadData(int32_t ASelectId);
  // Index in Terminals of the focused terminal; -1 when none.
  int SelectedIndex() const;
  bool SelectTerminal(int32_t AId);
  // Each true when it changed something.
  bool Approve();
  bool ToggleBlock();
  bool RenameTerminal();
  bool DeleteTerminal();

  bool CanEdit() const { return FCanEdit; }
  const TWmsTerminals& Terminals() const { return FTerminals; }
  const TWmsSessions& Sessions() const { return FSessions; }
  QString ServerAddress() const { return FServerAddress; }
  // The server tab's text as shown.
  QString AddressText() const;
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppGridView* TerminalView() const { return FTerminalView; }
  TAppGridView* SessionView() const { return FSessionView; }
  QPushButton* ApproveButton() const { return FApproveButton; }
  QPushButton* BlockButton() const { return FBlockButton; }
  QPushButton* RenameButton() const { return FRenameButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  QPushButton* RefreshButton() const { return FRefreshButton; }
  TAppLabel* AddressLabel() const { return FAddressLabel; }
  QLabel* BarCode() const { return FBarCode; }
  TAppGridSearch* GridSearch() const { return FSearch; }

  const TWmsTerminalConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TWmsTerminalConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TWmsTerminalNameFunc& NameFunc() const { return FNameFunc; }
  void SetNameFunc(TWmsTerminalNameFunc AFunc) { FNameFunc = std::move(AFunc); }

  QWidget* InitialControl() override;

private:
  void BuildTerminalsTab(TAppLayoutGroup* ATab);
  void BuildSessionsTab(TAppLayoutGroup* ATab);
  void BuildServerTab(TAppLayoutGroup* ATab);
  void ShowServerAddress();
  void UpdateButtons();
  // The selected terminal as last loaded, when the user may change it.
  bool EditableSelection(TWmsTerminalDevice& ATerminal) const;
  // Runs a repository call; a refusal goes to the status line and gives false.
  bool RunTerminalCommand(const std::function<void()>& ACommand);

  TWmsTerminalRepository* FRepository;
  TWmsAccess FAccess;
  bool FCanEdit;
  TWmsTerminals FTerminals;
  TWmsSessions FSessions;
  QString FServerAddress;
  std::unique_ptr<TAppGridColumns<TWmsTerminalDevice>> FTerminalColumns;
  std::unique_ptr<TAppGridColumns<TWmsTerminalSession>> FSessionColumns;
  TAppLayoutGroup* FTabs = nullptr;
  TAppGridView* FTerminalView = nullptr;
  TAppGridView* FSessionView = nullptr;
  QPushButton* FApproveButton = nullptr;
  QPushButton* FBlockButton = nullptr;
  QPushButton* FRenameButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FRefreshButton = nullptr;
  TAppLabel* FAddressLabel = nullptr;
  QLabel* FBarCode = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TWmsTerminalConfirmFunc FConfirm;
  TWmsTerminalNameFunc FNameFunc;
  bool FLoading = false;
};

class TfrmWmsTerminalName : public TAppCodeForm {
  Q_OBJECT
public:
  TfrmWmsTerminalName(QWidget* AOwner, const QString& AName);
  ~TfrmWmsTerminalName() override;

  // True with the trimmed name in AName when "Zapisz" closed the dialog.
  static bool Execute(QString& AName);

  // The trimmed name is not empty; else the reason in the status line.
  bool Save();
  QString Name() const;
  bool WasSaved() const { return FSaved; }
  QLineEdit* NameEdit() const { return FName; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

  QWidget* InitialControl() override;

private:
  QLineEdit* FName = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  bool FSaved = false;
};
