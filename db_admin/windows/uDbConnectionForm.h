#pragma once
// The connections window: the named profiles of one profiles file with one default, the parameters of
// the chosen profile, a search for servers and for a server's databases (each on a thread of its own),
// a test connection, creating the program's database on a SQL Server, installing a local SQL Server
// Express, and the program's window scale. Nothing is written until "Zapisz", which writes the whole list.
#include "db/uDbConnectionConfig.h"
#include "ui/uAppCodeForm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TAppComboBox;
class TAppLabel;
class TAppMemo;
class TDbEditCombo;

// Shared by the window and its background lists; read on the user-interface thread only.
class IServerSearchToken {
public:
  virtual ~IServerSearchToken() = default;
  virtual bool IsCancelled() const = 0;
  virtual void Cancel() = 0;
};

class TServerSearchToken : public IServerSearchToken {
public:
  bool IsCancelled() const override { return FCancelled; }
  void Cancel() override { FCancelled = true; }

private:
  bool FCancelled = false;
};

enum TBackgroundList { blServers, blDatabases };

// The lists behind the search buttons (tests replace them); empty: TdmDatabase's.
using TDbServerListFunc = std::function<bool(const QString& AProvider, QStringList& AList, QString& AError)>;
using TDbDatabaseListFunc = std::function<bool(const TDbConnectionParams& AParams, QStringList& AList, QString& AError)>;
// The SQL Server setup window (tests replace it); empty: TfrmSqlServerSetup::Execute.
using TDbSetupWindowFunc = std::function<bool(TDbConnectionParams& AParams, QString& AMessage)>;

class TfrmDbConnection : public TAppCodeForm {
  Q_OBJECT
public:
  explicit TfrmDbConnection(QWidget* AOwner = nullptr);
  ~TfrmDbConnection() override;

  // The modal window on a profiles file; true when it was saved (closed with OK).
  static bool Execute(const QString& AFileName);
  static int ActiveBackgroundTasks();
  static TDbServerListFunc& ServerListFunc();
  static TDbDatabaseListFunc& DatabaseListFunc();
  static TDbSetupWindowFunc& SetupWindowFunc();

  void LoadFromFile(const QString& AFileName);
  bool Save();
  bool TestConnection();
  void AddConnection();
  void AddSuggestedConnection();
  void DeleteConnection();
  void SetDefaultConnection();
  void SelectConnection(int AIndex);
  void FindServers();
  void LoadDatabases();
  void InstallSqlServer();
  void ApplyInstalledServer(const TDbConnectionParams& AParams, const QString& AMessage);
  QString NewConnectionProvider() const;
  static QString NewDatabaseName();
  bool CreateDatabase();
  TDbConnectionParams GetConnection(int AIndex);

  // Commits the editors first.
  TDbConnectionParams Connections(int AIndex) { return GetConnection(AIndex); }
  int ConnectionCount() const { return static_cast<int>(FItems.size()); }
  int SelectedIndex() const { return FSelectedIndex; }
  int DefaultIndex() const { return FDefaultIndex; }
  const QString& FileName() const { return FFileName; }
  bool IsSearchingServers() const { return FSearchingServers; }
  bool IsLoadingDatabases() const { return FLoadingDatabases; }
  QString StatusText() const { return FStatusText; }
  bool StatusIsError() const { return FStatusIsError; }
  void SetStatus(const QString& AText, bool AIsError);

  QLineEdit* NameEdit() const { return edName; }
  TAppComboBox* ProviderBox() const { return cbProvider; }
  QComboBox* ServerBox() const;
  QComboBox* DatabaseBox() const;
  QSpinBox* PortEdit() const { return sePort; }
  QCheckBox* WindowsAuthBox() const { return cbWindowsAuth; }
  QLineEdit* UserEdit() const { return edUser; }
  QLineEdit* PasswordEdit() const { return edPassword; }
  QCheckBox* ShowPasswordBox() const { return cbShowPassword; }
  TAppMemo* OptionsMemo() const { return mmOptions; }
  TAppGridView* ConnectionsView() const { return tvConnections; }
  TAppLabel* FileLabel() const { return lblFile; }
  TAppLabel* DefaultLabel() const { return lblDefault; }
  TAppComboBox* ScaleBox() const { return cbScale; }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  QPushButton* AddButtonControl() const { return btnAdd; }
  QPushButton* DeleteButton() const { return btnDelete; }
  QPushButton* SetDefaultButton() const { return btnSetDefault; }
  QPushButton* FindServersButton() const { return btnFindServers; }
  QPushButton* InstallServerButton() const { return btnInstallServer; }
  QPushButton* BrowseDatabaseButton() const { return btnBrowseDatabase; }
  QPushButton* CreateDatabaseButton() const { return btnCreateDatabase; }
  QPushButton* TestButton() const { return btnTest; }
  QPushButton* SaveButton() const { return btnSave; }
  QPushButton* CancelButton() const { return btnCancel; }
  std::shared_ptr<IServerSearchToken> SearchToken() const { return FSearchToken; }

  // The file dialog of the browse button (tests answer it through TAppModal).
  void BrowseDatabase();
  QWidget* InitialControl() override;

protected:
  void ThemeChanged() override;
  void showEvent(QShowEvent* AEvent) override;

private:
  void BuildControls();
  void FillList();
  void UpdateListRow(int AIndex);
  void UpdateHeader();
  void ShowConnection();
  void CommitEditors();
  void UpdateControls();
  void EditorChanged();
  void ProviderChanged();
  void WindowsAuthChanged();
  void ServerChanged();
  void DatabasePopup();
  void ScaleChanged();
  QString UniqueName(const QString& AName, int AExcept = -1) const;
  void PointAt(int AIndex, QWidget* AControl, const QString& AMessage);
  void StartBackgroundList(TBackgroundList AKind, const TDbConnectionParams& AParams);
  void ServersFound(const TDbConnectionParams& AParams, bool AOk, const QStringList& AList, const QString& AError);
  void DatabasesLoaded(const TDbConnectionParams& AParams, bool AOk, const QStringList& AList, const QString& AError);
  bool HasSelection() const { return FSelectedIndex >= 0 && FSelectedIndex < ConnectionCount(); }
  QString ShownProvider() const;

  QString FFileName;
  QList<TDbConnectionParams> FItems;
  int FDefaultIndex = -1;
  int FSelectedIndex = -1;
  bool FUpdating = false;
  bool FListUpdating = false;
  bool FStatusIsError = false;
  QString FStatusText;
  std::shared_ptr<IServerSearchToken> FSearchToken;
  bool FSearchingServers = false;
  bool FLoadingDatabases = false;
  bool FLoadingScale = false;

  TAppLabel* lblFile = nullptr;
  TAppLabel* lblDefault = nullptr;
  TAppGrid* grdConnections = nullptr;
  TAppGridView* tvConnections = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnSetDefault = nullptr;
  TAppLayoutGroup* FTabs = nullptr;
  QLineEdit* edName = nullptr;
  TAppComboBox* cbProvider = nullptr;
  TDbEditCombo* cbServer = nullptr;
  QPushButton* btnFindServers = nullptr;
  QPushButton* btnInstallServer = nullptr;
  QSpinBox* sePort = nullptr;
  TDbEditCombo* cbDatabase = nullptr;
  QPushButton* btnBrowseDatabase = nullptr;
  QPushButton* btnCreateDatabase = nullptr;
  QCheckBox* cbWindowsAuth = nullptr;
  QLineEdit* edUser = nullptr;
  QLineEdit* edPassword = nullptr;
  QCheckBox* cbShowPassword = nullptr;
  TAppLabel* lblOptionsHint = nullptr;
  TAppMemo* mmOptions = nullptr;
  QPushButton* btnTest = nullptr;
  TAppComboBox* cbScale = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
};
