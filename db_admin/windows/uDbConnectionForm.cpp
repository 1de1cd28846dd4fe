/*
 * Edits the list of connection profiles in a modal window: the profiles on the left and the
 * editors of the selected one on the right. FItems holds the profiles, and FSelectedIndex and
 * FDefaultIndex index into it. Editor signals write back into the selected profile through
 * CommitEditors, while FUpdating and FListUpdating mute those signals whenever the code fills the
 * controls itself. Lists of servers and databases are read on a thread of their own and queued
 * back to the user-interface thread, where a cancelled token or a destroyed window drops them.
 * Save checks every profile, writes them through TDbConnectionConfig and closes the window with
 * mrOk.
 */
#include "db_admin/windows/uDbConnectionForm.h"

#include "common/uFormat.h"
#include "db/uDatabase.h"
#include "db_admin/uDbMaintenance.h"
#include "db_admin/uSqlServerSetup.h"
#include "db_admin/windows/uSqlServerSetupForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppFormHeader.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"
#include "ui/uAppWaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QThread>

#include <atomic>
#include <exception>

// A combo box that takes typed text or an item of its list, and says when its list is about to open.
class TDbEditCombo : public QComboBox {
public:
  // The box is editable so a server or database can be typed in. NoInsert keeps typed text out of
  // the item list, which holds only what a list request returned.
  explicit TDbEditCombo(QWidget* AParent = nullptr) : QComboBox(AParent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(15);
  }
  std::function<void()> OnPopup;
  bool IsDroppedDown() const { return FDropped; }
  // OnPopup runs before the list opens, so the caller can start filling an empty list.
  // DatabasesLoaded later opens the popup again with the items.
  void showPopup() override {
    if (OnPopup) OnPopup();
    FDropped = true;
    QComboBox::showPopup();
  }
  void hidePopup() override {
    FDropped = false;
    QComboBox::hidePopup();
  }
  // Replaces the list and keeps the typed text.
  void SetItems(const QStringList& AItems) {
    const QString Text = currentText();
    const QSignalBlocker Block(this);
    clear();
    addItems(AItems);
    setCurrentIndex(-1);
    setEditText(Text);
  }

private:
  // Read through IsDroppedDown, so DatabasesLoaded does not open the database list while the
  // server list is open.
  bool FDropped = false;
};

namespace {

// Counts list threads from the moment StartBackgroundList starts them until their queued result
// has been handled or dropped on the user-interface thread.
std::atomic<int> GBackgroundLists{0};

// The functor is posted to the event loop of the application object's thread, the user-interface
// thread, and runs there later rather than inside this call.
template <class TFunction>
void QueueToUi(TFunction AFunction) {
  QMetaObject::invokeMethod(qApp, std::move(AFunction), Qt::QueuedConnection);
}

// Case-insensitive, so "sql server" equals "SQL Server". Used for profile names, default names and
// providers.
bool SameText(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Trims first, so " SQL Server " also matches. Decides the install button and the extra check in
// TestConnection. Database creation uses TDbMaintenance::IsSqlServer instead.
bool IsSqlServerName(const QString& AProvider) { return SameText(AProvider.trimmed(), QStringLiteral("SQL Server")); }

// Column indexes in grid order. colKey holds the 1-based profile number that LocateGridKey
// searches for.
enum : int { colKey, colName, colProvider, colDefault };

} // namespace

// Empty unless set. When set, it replaces TdmDatabase::GetServerList. StartBackgroundList copies
// it when it starts, so changing it later does not affect a thread already running.
TDbServerListFunc& TfrmDbConnection::ServerListFunc() {
  static TDbServerListFunc Func;
  return Func;
}

TDbDatabaseListFunc& TfrmDbConnection::DatabaseListFunc() {
  static TDbDatabaseListFunc Func;
  return Func;
}

TDbSetupWindowFunc& TfrmDbConnection::SetupWindowFunc() {
  static TDbSetupWindowFunc Func;
  return Func;
}

// Reads the counter that StartBackgroundList raises and the queued result lowers.
int TfrmDbConnection::ActiveBackgroundTasks() { return GBackgroundLists.load(); }

// The controls must exist before FillList, UpdateHeader and ShowConnection touch them. The empty
// status line takes the success colour.
TfrmDbConnection::TfrmDbConnection(QWidget* AOwner)
    : TAppCodeForm(AOwner, QStringLiteral("Połączenia z bazą danych"), QStringLiteral(" ")),
      FSearchToken(std::make_shared<TServerSearchToken>()) {
  setObjectName(QStringLiteral("frmDbConnection"));
  setWindowTitle(QStringLiteral("Połączenia z bazą danych"));
  TAppSetup::Initialize();
  SetRejectAsCancel();
  if (auto* Logo = findChild<TAppSvgImage*>(QStringLiteral("imgLogo"))) {
    Logo->setObjectName(QStringLiteral("imgDatabase"));
    Logo->SetIcon(aiDatabase);
  }
  QFont TitleFont = TitleText()->font();
  TitleFont.setPointSizeF(18);
  TitleFont.setBold(true);
  TitleText()->setFont(TitleFont);
  TitleText()->setObjectName(QStringLiteral("lblTitle"));
  SubtitleText()->setVisible(false);
  BuildControls();
  FillList();
  UpdateHeader();
  ShowConnection();
  SetStatus(QString(), false);
  TAppScale::Initialize();
  // With FLoadingScale set, filling cbScale and selecting the current scale do not reach
  // ScaleChanged, which would otherwise save a scale.
  FLoadingScale = true;
  QStringList Scales;
  TAppScale::FillScales(Scales);
  cbScale->addItems(Scales);
  cbScale->setCurrentIndex(TAppScale::IndexOfScale(TAppScale::Current()));
  FLoadingScale = false;

  TAppFormFit::SetDesignSize(this, QSize(780, 480), QSize(900, 540));
  TAppScale::ScaleForm(this);
}

// Threads still running hold their own shared pointer to the token, so the cancelled token
// outlives the window and each thread sees it when its result arrives.
TfrmDbConnection::~TfrmDbConnection() {
  // Late search results are dropped.
  FSearchToken->Cancel();
}

void TfrmDbConnection::BuildControls() {
  lblFile = AddLabel(Header(), QString(), false);
  lblFile->setObjectName(QStringLiteral("lblFile"));
  TAppLayoutItem::Of(lblFile)->SetAlignHorz(ahRight);
  TAppLayoutItem::Of(lblFile)->SetAlignVert(avCenter);
  lblDefault = AddLabel(Header(), QString(), false);
  lblDefault->setObjectName(QStringLiteral("lblDefault"));
  TAppLayoutItem::Of(lblDefault)->SetAlignHorz(ahRight);
  TAppLayoutItem::Of(lblDefault)->SetAlignVert(avCenter);

  // Two columns: the list group is fixed at 300 font-scaled pixels and the parameters group takes
  // the rest of the width.
  TAppLayoutGroup* Columns = AddPanel(Body(), ldHorizontal);
  Columns->SetAlignVert(avClient);
  TAppLayoutGroup* List = AddGroup(Columns, QStringLiteral("Połączenia"), ldVertical);
  List->setObjectName(QStringLiteral("grpConnections"));
  List->SetAlignHorz(ahLeft);
  List->SetAlignVert(avClient);
  List->setFixedWidth(TAppFont::Px(this, 300));
  grdConnections = AddGrid(List, tvConnections, 200);
  grdConnections->setObjectName(QStringLiteral("grdConnections"));
  tvConnections->setObjectName(QStringLiteral("tvConnections"));
  AddGridColumn(tvConnections, QStringLiteral("Nr"), gvInteger, 40, true);
  AddGridColumn(tvConnections, QStringLiteral("Nazwa"), gvString, 130);
  AddGridColumn(tvConnections, QStringLiteral("Typ bazy"), gvString, 95);
  AddGridColumn(tvConnections, QStringLiteral("Domyślne"), gvString, 60);
  // Ignored while FListUpdating or FUpdating is set, so moving the grid from code does not select
  // a profile twice. A focus of -1 or of the already selected row changes nothing.
  connect(tvConnections->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (FListUpdating || FUpdating) return;
    const int Record = tvConnections->FocusedRecordIndex();
    if (Record >= 0 && Record != FSelectedIndex) SelectConnection(Record);
  });
  TAppLayoutGroup* ListButtons = AddPanel(List, ldHorizontal);
  ListButtons->SetWrapItems(true);
  btnAdd = AddButton(ListButtons, QStringLiteral("Dodaj"), aiAdd, [this] { AddConnection(); }, 0);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnDelete = AddButton(ListButtons, QStringLiteral("Usuń"), aiDelete, [this] { DeleteConnection(); }, 0);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnSetDefault = AddButton(ListButtons, QStringLiteral("Domyślne"), aiDefault, [this] { SetDefaultConnection(); }, 0);
  btnSetDefault->setObjectName(QStringLiteral("btnSetDefault"));

  TAppLayoutGroup* Params = AddGroup(Columns, QStringLiteral("Parametry połączenia"), ldVertical);
  Params->setObjectName(QStringLiteral("grpParams"));
  Params->SetAlignHorz(ahClient);
  Params->SetAlignVert(avClient);
  // Tab 0 is "Połączenie", the page with the name, provider and server editors. PointAt and
  // AddConnection switch back to it.
  FTabs = AddGroup(Params, QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  TAppLayoutGroup* Main = AddGroup(FTabs, QStringLiteral("Połączenie"), ldVertical);
  TAppLayoutGroup* Advanced = AddGroup(FTabs, QStringLiteral("Opcje zaawansowane"), ldVertical);

  edName = AddText(Main, QStringLiteral("Nazwa:"), 100, 0);
  edName->setObjectName(QStringLiteral("edName"));
  // The fixed provider list. ShowConnection appends a stored provider that is not in it.
  QStringList Providers;
  TdmDatabase::GetProgramProviderNames(Providers);
  cbProvider = AddCombo(Main, QStringLiteral("Typ bazy:"), Providers, 0);
  cbProvider->setObjectName(QStringLiteral("cbProvider"));

  // Each row: the box takes the spare width; its buttons wrap under each other in a narrow window.
  TAppLayoutGroup* ServerRow = AddPanel(Main, ldHorizontal);
  cbServer = new TDbEditCombo;
  cbServer->setObjectName(QStringLiteral("cbServer"));
  cbServer->setMinimumWidth(TAppFont::Px(this, 120));
  AddItem(ServerRow, cbServer, QStringLiteral("Serwer:"), ahClient)->SetAlignVert(avCenter);
  TAppLayoutGroup* ServerButtons = AddPanel(ServerRow, ldHorizontal);
  ServerButtons->SetWrapItems(true);
  ServerButtons->SetAlignHorz(ahRight);
  btnFindServers = AddButton(ServerButtons, QStringLiteral("Szukaj"), aiSearch, [this] { FindServers(); }, 0);
  btnFindServers->setObjectName(QStringLiteral("btnFindServers"));
  btnInstallServer = AddButton(ServerButtons, QStringLiteral("Zainstaluj..."), aiServer, [this] { InstallSqlServer(); }, 0);
  btnInstallServer->setObjectName(QStringLiteral("btnInstallServer"));
  btnInstallServer->setToolTip(QStringLiteral("Zainstaluj SQL Server 2022 Express na tym komputerze"));
  // The spin box limits the port to 0..65535.
  sePort = new QSpinBox;
  sePort->setObjectName(QStringLiteral("sePort"));
  sePort->setRange(0, 65535);
  sePort->setFixedWidth(TAppFont::Px(this, 80));
  AddItem(ServerButtons, sePort, QStringLiteral("Port:"), ahLeft)->SetAlignVert(avCenter);

  TAppLayoutGroup* DatabaseRow = AddPanel(Main, ldHorizontal);
  cbDatabase = new TDbEditCombo;
  cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
  cbDatabase->setMinimumWidth(TAppFont::Px(this, 120));
  AddItem(DatabaseRow, cbDatabase, QStringLiteral("Baza danych:"), ahClient)->SetAlignVert(avCenter);
  TAppLayoutGroup* DatabaseButtons = AddPanel(DatabaseRow, ldHorizontal);
  DatabaseButtons->SetWrapItems(true);
  DatabaseButtons->SetAlignHorz(ahRight);
  btnBrowseDatabase = AddButton(DatabaseButtons, QString(), aiFolder, [this] { BrowseDatabase(); }, 36);
  btnBrowseDatabase->setObjectName(QStringLiteral("btnBrowseDatabase"));
  btnBrowseDatabase->setToolTip(QStringLiteral("Wybierz plik bazy danych"));
  btnCreateDatabase = AddButton(DatabaseButtons, QStringLiteral("Utwórz bazę"), aiDatabase, [this] { CreateDatabase(); }, 0);
  btnCreateDatabase->setObjectName(QStringLiteral("btnCreateDatabase"));
  // The tooltip names the database that CreateDatabase creates, taken from NewDatabaseName.
  btnCreateDatabase->setToolTip(
      Format(QStringLiteral("Utwórz bazę danych programu (%s) na serwerze SQL Server"), NewDatabaseName()));

  // UpdateControls shows this box only for providers that support Windows authentication.
  cbWindowsAuth = AddCheck(Main, QStringLiteral("Uwierzytelnianie Windows (konto zalogowanego użytkownika)"));
  cbWindowsAuth->setObjectName(QStringLiteral("cbWindowsAuth"));
  edUser = AddText(Main, QStringLiteral("Użytkownik:"), 128, 0);
  edUser->setObjectName(QStringLiteral("edUser"));
  edPassword = AddText(Main, QStringLiteral("Hasło:"), 128, 0);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  cbShowPassword = AddCheck(Main, QStringLiteral("Pokaż hasło"));
  cbShowPassword->setObjectName(QStringLiteral("cbShowPassword"));

  lblOptionsHint = AddLabel(Advanced,
                            QStringLiteral("Opcje specyficzne dla typu bazy - jedna w wierszu, w formacie Nazwa=Wartość, "
                                           "np. ClientLibrary=fbclient.dll"),
                            true);
  lblOptionsHint->setObjectName(QStringLiteral("lblOptionsHint"));
  // It wraps: a narrow window must not be held wide by its one line.
  lblOptionsHint->SetDesignSize(QSize(300, 32));
  mmOptions = AddMemo(Advanced, QString(), 160);
  mmOptions->setObjectName(QStringLiteral("mmOptions"));
  mmOptions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TAppLayoutItem::Of(mmOptions)->SetAlignVert(avClient);

  // The test button leads the footer, before the status line.
  TAppLayoutGroup* Holder = AddPanel(Footer(), ldHorizontal);
  btnTest = AddButton(Holder, QStringLiteral("Testuj połączenie"), aiTestConnection, [this] { TestConnection(); }, 0);
  btnTest->setObjectName(QStringLiteral("btnTest"));
  // The button is built in a holder panel. Its layout item is then moved into the footer at
  // position 0, and the emptied holder is hidden.
  Footer()->TakeIn(TAppLayoutItem::Of(btnTest), 0);
  Holder->SetLayoutVisible(false);
  cbScale = AddCombo(Footer(), QStringLiteral("Wielkość okien:"), {}, 80);
  cbScale->setObjectName(QStringLiteral("cbScale"));
  cbScale->setToolTip(QStringLiteral("Wielkość okien programu: 100%, 125% lub 150% (zmiana działa od razu)"));
  TAppLayoutItem::Of(cbScale)->SetAlignVert(avCenter);
  // mrNone keeps Zapisz from closing the window by itself. Save closes it with done(mrOk) only
  // after every check and the write succeeded. Anuluj closes with mrCancel.
  btnSave = AddFooterButton(QStringLiteral("Zapisz"), aiSave, [this] { Save(); }, mrNone);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  btnCancel = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  // textEdited fires only on the user's typing. valueChanged, editTextChanged, toggled and
  // textChanged also fire on changes made in code, which is why every handler checks FUpdating.
  connect(edName, &QLineEdit::textEdited, this, [this] { EditorChanged(); });
  connect(cbProvider, &QComboBox::currentIndexChanged, this, [this] { ProviderChanged(); });
  connect(cbServer, &QComboBox::editTextChanged, this, [this] { ServerChanged(); });
  connect(sePort, &QSpinBox::valueChanged, this, [this] { EditorChanged(); });
  connect(cbDatabase, &QComboBox::editTextChanged, this, [this] { EditorChanged(); });
  // Only the database box loads its list when opened. The server list needs the Szukaj button,
  // because a server search is started only on request.
  cbDatabase->OnPopup = [this] { DatabasePopup(); };
  connect(cbWindowsAuth, &QCheckBox::toggled, this, [this] { WindowsAuthChanged(); });
  connect(edUser, &QLineEdit::textEdited, this, [this] { EditorChanged(); });
  connect(edPassword, &QLineEdit::textEdited, this, [this] { EditorChanged(); });
  connect(mmOptions, &QPlainTextEdit::textChanged, this, [this] { EditorChanged(); });
  // Only the echo mode changes; the password itself is untouched.
  connect(cbShowPassword, &QCheckBox::toggled, this, [this](bool AOn) {
    edPassword->setEchoMode(AOn ? QLineEdit::Normal : QLineEdit::Password);
  });
  connect(cbScale, &QComboBox::currentIndexChanged, this, [this] { ScaleChanged(); });
}

QComboBox* TfrmDbConnection::ServerBox() const { return cbServer; }
QComboBox* TfrmDbConnection::DatabaseBox() const { return cbDatabase; }

// The name editor gets focus when a profile is selected, otherwise the grid.
QWidget* TfrmDbConnection::InitialControl() { return HasSelection() ? static_cast<QWidget*>(edName) : tvConnections; }

// Returns true only when Save succeeded, because only Save ends the window with mrOk. A file
// without profiles gets one suggested profile, which is written only if the user saves.
bool TfrmDbConnection::Execute(const QString& AFileName) {
  TAppSetup::Initialize();
  TfrmDbConnection Form;
  Form.LoadFromFile(AFileName);
  if (Form.ConnectionCount() == 0) Form.AddSuggestedConnection();
  return TAppModal::Execute(Form) == mrOk;
}

// The text and kind are kept so ThemeChanged can colour the label again. Errors use the theme's
// error colour and everything else its success colour.
void TfrmDbConnection::SetStatus(const QString& AText, bool AIsError) {
  FStatusText = AText;
  FStatusIsError = AIsError;
  TAppCodeForm::SetStatus(AText, AIsError);
  StatusLabel()->setToolTip(AText.isEmpty() ? QString() : AText);
  QPalette Palette = StatusLabel()->palette();
  Palette.setColor(QPalette::WindowText, AIsError ? TAppTheme::ErrorColor() : TAppTheme::SuccessColor());
  StatusLabel()->setPalette(Palette);
}

// UpdateParts applies the two grid settings to the visible grid.
void TfrmDbConnection::showEvent(QShowEvent* AEvent) {
  TAppCodeForm::showEvent(AEvent);
  // The profiles are a plain list: the program-wide preparation of grids made it groupable.
  tvConnections->SetAllowGrouping(false);
  tvConnections->SetGroupByBoxVisible(false);
  grdConnections->UpdateParts();
}

void TfrmDbConnection::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  // The colours come from the theme, so the same text is set again after the theme changes.
  SetStatus(FStatusText, FStatusIsError);
}

// ---- the list and the editors ----

void TfrmDbConnection::FillList() {
  // FListUpdating keeps the selection change made by LocateGridKey from reaching SelectConnection.
  // The grid key is the index plus 1, e.g. index 0 is found under key 1.
  FListUpdating = true;
  SetGridRowCount(tvConnections, ConnectionCount());
  for (int I = 0; I < ConnectionCount(); ++I) UpdateListRow(I);
  if (HasSelection()) LocateGridKey(tvConnections, FSelectedIndex + 1, colKey);
  else tvConnections->selectionModel()->clear();
  FListUpdating = false;
}

void TfrmDbConnection::UpdateListRow(int AIndex) {
  if (AIndex < 0 || AIndex >= ConnectionCount()) return;
  const TDbConnectionParams& P = FItems[AIndex];
  SetGridValue(tvConnections, AIndex, colKey, AIndex + 1);
  SetGridValue(tvConnections, AIndex, colName, P.Name.isEmpty() ? QStringLiteral("(bez nazwy)") : P.Name);
  SetGridValue(tvConnections, AIndex, colProvider, P.Provider);
  SetGridValue(tvConnections, AIndex, colDefault, AIndex == FDefaultIndex ? QStringLiteral("tak") : QString());
}

void TfrmDbConnection::UpdateHeader() {
  // Only the file name is shown; the full path is in the tooltip.
  lblFile->SetText(QStringLiteral("Plik: ") +
                   (FFileName.isEmpty() ? QStringLiteral("(nie wskazano)") : QFileInfo(FFileName).fileName()));
  lblFile->setToolTip(FFileName);
  // An index outside FItems, such as -1 with no default, shows "(brak)".
  const QString Default =
      FDefaultIndex >= 0 && FDefaultIndex < ConnectionCount() ? FItems[FDefaultIndex].Name : QStringLiteral("(brak)");
  lblDefault->SetText(QStringLiteral("Domyślne: ") + Default);
}

// With no selection a default-constructed profile is shown, which empties the editors. FUpdating
// stays set throughout so that writing the editors does not commit back or start a database list.
void TfrmDbConnection::ShowConnection() {
  FUpdating = true;
  TDbConnectionParams P;
  if (HasSelection()) P = FItems[FSelectedIndex];
  edName->setText(P.Name);
  // A stored provider missing from the list is appended and selected, so the profile keeps it. An
  // empty provider leaves index -1, which CommitEditors reads back as empty.
  int Index = cbProvider->findText(P.Provider, Qt::MatchFixedString);
  if (Index < 0 && !P.Provider.isEmpty()) {
    cbProvider->addItem(P.Provider);
    Index = cbProvider->count() - 1;
  }
  cbProvider->setCurrentIndex(Index);
  // The lists belonged to the previously shown profile, so they are cleared before the new server
  // and database texts are set.
  cbServer->SetItems({});
  cbServer->setEditText(P.Server);
  sePort->setValue(P.Port);
  cbDatabase->SetItems({});
  cbDatabase->setEditText(P.Database);
  edUser->setText(P.UserName);
  edPassword->setText(P.Password);
  cbWindowsAuth->setChecked(P.WindowsAuthentication);
  mmOptions->setPlainText(P.SpecificOptions);
  FUpdating = false;
  UpdateControls();
}

void TfrmDbConnection::CommitEditors() {
  // Does nothing while the code fills the editors or when no profile is selected. Every operation
  // calls it first, so FItems holds what is typed, not what was last committed.
  if (FUpdating || !HasSelection()) return;
  TDbConnectionParams& P = FItems[FSelectedIndex];
  P.Name = edName->text().trimmed();
  // Index -1 stores an empty provider, even if text is shown.
  P.Provider = cbProvider->currentIndex() >= 0 ? cbProvider->currentText() : QString();
  P.Server = cbServer->currentText().trimmed();
  P.Port = sePort->value();
  P.Database = cbDatabase->currentText().trimmed();
  P.UserName = edUser->text().trimmed();
  P.Password = edPassword->text();
  // A checked box counts only when the provider supports Windows authentication. After switching
  // to a provider without it, the hidden box still checked stores false.
  P.WindowsAuthentication = cbWindowsAuth->isChecked() && TdmDatabase::SupportsWindowsAuthentication(P.Provider);
  // The memo's lines as the profiles keep them, joined by CR LF.
  P.SpecificOptions = mmOptions->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n")).trimmed();
}

// The provider the combo shows now. It may differ from the provider a background request was made
// for.
QString TfrmDbConnection::ShownProvider() const {
  return cbProvider->currentIndex() >= 0 ? cbProvider->currentText() : QString();
}

void TfrmDbConnection::UpdateControls() {
  const bool Selected = HasSelection();
  const QString Provider = ShownProvider();
  SetControlEnabled(btnDelete, Selected);
  SetControlEnabled(btnTest, Selected);
  // Making the current default profile the default again is disabled.
  SetControlEnabled(btnSetDefault, Selected && FSelectedIndex != FDefaultIndex);
  for (QWidget* Editor : std::initializer_list<QWidget*>{edName, cbProvider, cbServer, sePort, cbDatabase,
                                                        btnBrowseDatabase, mmOptions}) {
    SetControlEnabled(Editor, Selected);
  }
  // Stays disabled while a search runs. FindServers and ServersFound set and clear
  // FSearchingServers.
  SetControlEnabled(btnFindServers, Selected && !FSearchingServers && TdmDatabase::SupportsServerList(Provider));
  // Visibility follows the provider; the enabled state only follows the selection.
  SetControlVisible(btnInstallServer, Selected && IsSqlServerName(Provider));
  SetControlEnabled(btnInstallServer, Selected);
  SetControlVisible(btnCreateDatabase, Selected && TDbMaintenance::IsSqlServer(Provider));
  SetControlEnabled(btnCreateDatabase, Selected);
  const bool WindowsAuth = Selected && TdmDatabase::SupportsWindowsAuthentication(Provider);
  SetControlVisible(cbWindowsAuth, WindowsAuth);
  SetControlEnabled(cbWindowsAuth, Selected);
  // User name and password are disabled only while Windows authentication is offered and checked.
  const bool Credentials = Selected && !(WindowsAuth && cbWindowsAuth->isChecked());
  SetControlEnabled(edUser, Credentials);
  SetControlEnabled(edPassword, Credentials);
  SetControlEnabled(cbShowPassword, Credentials);
}

// Refreshes the row for a new name or provider, and the header because the default profile's name
// may have changed.
void TfrmDbConnection::EditorChanged() {
  if (FUpdating || !HasSelection()) return;
  CommitEditors();
  UpdateListRow(FSelectedIndex);
  UpdateHeader();
}

// The found servers and databases belonged to the old provider, so both lists are cleared. The
// typed server text stays, because SetItems keeps it.
void TfrmDbConnection::ProviderChanged() {
  if (FUpdating || !HasSelection()) return;
  EditorChanged();
  FUpdating = true;
  cbServer->SetItems({});
  cbDatabase->SetItems({});
  FUpdating = false;
  UpdateControls();
}

// The database list was read with the old credentials, so it is cleared. The server list stays.
void TfrmDbConnection::WindowsAuthChanged() {
  if (FUpdating || !HasSelection()) return;
  EditorChanged();
  FUpdating = true;
  cbDatabase->SetItems({});
  FUpdating = false;
  UpdateControls();
}

// Each change of the server text clears the database list and, for a non-empty server whose
// provider lists databases, requests a new one. LoadDatabases skips the request while another is
// running, and DatabasesLoaded drops a list whose server no longer matches the box.
void TfrmDbConnection::ServerChanged() {
  if (FUpdating || !HasSelection()) return;
  EditorChanged();
  FUpdating = true;
  cbDatabase->SetItems({});
  FUpdating = false;
  // Read after EditorChanged, so P.Server is the trimmed text just typed.
  const TDbConnectionParams& P = FItems[FSelectedIndex];
  if (!P.Server.isEmpty() && TdmDatabase::SupportsDatabaseList(P.Provider)) LoadDatabases();
}

// Loads only when the list is empty and no load is running. The popup opens empty at first and
// DatabasesLoaded opens it again with the items.
void TfrmDbConnection::DatabasePopup() {
  if (!HasSelection() || cbDatabase->count() > 0 || FLoadingDatabases) return;
  CommitEditors();
  const TDbConnectionParams& P = FItems[FSelectedIndex];
  if (!P.Server.isEmpty() && TdmDatabase::SupportsDatabaseList(P.Provider)) LoadDatabases();
}

void TfrmDbConnection::ScaleChanged() {
  if (FLoadingScale || cbScale->currentIndex() < 0) return;
  try {
    // The item text ends in "%": chopped(1) drops it, e.g. "125%" gives 125.
    const int Percent = cbScale->currentText().chopped(1).toInt();
    TAppScale::SetScale(Percent, true);
    SetStatus(Format(QStringLiteral("Wielkość okien: %s."), TAppScale::ScaleText(TAppScale::Current())), false);
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie udało się zapisać wielkości okien: ") + QString::fromUtf8(E.what()), true);
  }
}

// AExcept skips one profile so it does not clash with its own name. If "Nowe połączenie" is taken,
// "Nowe połączenie 2" is tried, then 3 and so on, each compared without regard to case.
QString TfrmDbConnection::UniqueName(const QString& AName, int AExcept) const {
  const auto Taken = [&](const QString& AText) {
    for (int I = 0; I < ConnectionCount(); ++I) {
      if (I != AExcept && SameText(FItems[I].Name, AText)) return true;
    }
    return false;
  };
  if (!Taken(AName)) return AName;
  for (int N = 2;; ++N) {
    const QString Candidate = AName + QLatin1Char(' ') + QString::number(N);
    if (!Taken(Candidate)) return Candidate;
  }
}

// Focus moves only while the window is visible; the error status is always set.
void TfrmDbConnection::PointAt(int AIndex, QWidget* AControl, const QString& AMessage) {
  SelectConnection(AIndex);
  FTabs->SetTabIndex(0);
  if (AControl && isVisible()) FocusControl(AControl);
  SetStatus(AMessage, true);
}

// ---- operations ----

void TfrmDbConnection::LoadFromFile(const QString& AFileName) {
  // Everything is reset before reading. A read error is shown in the status and the loop then
  // lists whatever Config holds.
  FFileName = AFileName;
  FDefaultIndex = -1;
  FSelectedIndex = -1;
  FItems.clear();
  SetStatus(QString(), false);
  TDbConnectionConfig Config;
  try {
    Config.LoadFromFile(AFileName);
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie można odczytać pliku połączeń: ") + QString::fromUtf8(E.what()), true);
  }
  for (int I = 0; I < Config.Count(); ++I) {
    FItems.append(Config.GetItem(I));
    // The default is the profile whose name matches the saved default name, ignoring case. With
    // several matches the last one wins; an empty default name leaves none.
    if (!Config.DefaultName().isEmpty() && SameText(FItems.last().Name, Config.DefaultName())) FDefaultIndex = I;
  }
  FillList();
  UpdateHeader();
  // With FSelectedIndex at -1, CommitEditors inside SelectConnection writes nothing, so editors
  // still showing the previous file's profile cannot overwrite the new items.
  FSelectedIndex = -1;
  // Selects the default profile, otherwise the first, otherwise none.
  SelectConnection(FDefaultIndex >= 0 ? FDefaultIndex : (ConnectionCount() > 0 ? 0 : -1));
}

void TfrmDbConnection::SelectConnection(int AIndex) {
  // Saves the outgoing profile's editors before the index changes. An index out of range leaves
  // nothing selected.
  CommitEditors();
  FSelectedIndex = AIndex >= 0 && AIndex < ConnectionCount() ? AIndex : -1;
  FListUpdating = true;
  if (HasSelection()) LocateGridKey(tvConnections, FSelectedIndex + 1, colKey);
  else tvConnections->selectionModel()->clear();
  FListUpdating = false;
  ShowConnection();
}

TDbConnectionParams TfrmDbConnection::GetConnection(int AIndex) {
  // Commits first, so a caller also gets text typed but not yet committed. An index out of range
  // gives default parameters.
  CommitEditors();
  if (AIndex < 0 || AIndex >= ConnectionCount()) return TDbConnectionParams();
  return FItems[AIndex];
}

// "SQL Server" when the list has it in that exact spelling, otherwise the first provider,
// otherwise empty.
QString TfrmDbConnection::NewConnectionProvider() const {
  QStringList Items;
  for (int I = 0; I < cbProvider->count(); ++I) Items.append(cbProvider->itemText(I));
  if (Items.contains(QStringLiteral("SQL Server"))) return QStringLiteral("SQL Server");
  return Items.isEmpty() ? QString() : Items.first();
}

QString TfrmDbConnection::NewDatabaseName() { return TDbMaintenance::SuggestDatabaseName(QString()); }

// The current profile is committed before the new one is appended and selected. The first profile
// added to a list without a default becomes the default.
void TfrmDbConnection::AddConnection() {
  CommitEditors();
  TDbConnectionParams P;
  P.Name = UniqueName(QStringLiteral("Nowe połączenie"));
  P.Provider = NewConnectionProvider();
  FItems.append(P);
  if (FDefaultIndex < 0) FDefaultIndex = ConnectionCount() - 1;
  FSelectedIndex = ConnectionCount() - 1;
  FillList();
  UpdateHeader();
  ShowConnection();
  FTabs->SetTabIndex(0);
  if (isVisible()) FocusControl(edName);
  // With the whole name selected, typing replaces it.
  edName->selectAll();
}

void TfrmDbConnection::AddSuggestedConnection() {
  AddConnection();
  // The reference is taken after AddConnection, so it points at the appended profile. Passing
  // FSelectedIndex to UniqueName keeps the new profile from counting as a clash with itself.
  TDbConnectionParams& P = FItems[FSelectedIndex];
  const QString Title = TDbMaintenance::ProgramTitle();
  if (!Title.isEmpty()) P.Name = UniqueName(Title, FSelectedIndex);
  // A file provider gets no database name, because the user picks a file; a server provider gets
  // the suggested name, which CreateDatabase would use.
  P.Database = TdmDatabase::IsFileProvider(P.Provider) ? QString() : NewDatabaseName();
  FillList();
  UpdateHeader();
  ShowConnection();
  if (TdmDatabase::IsFileProvider(P.Provider)) {
    SetStatus(Format(QStringLiteral("Proponowane połączenie programu (%s) - wskaż plik bazy danych."), P.Provider),
              false);
  } else {
    SetStatus(Format(QStringLiteral("Proponowane połączenie z bazą programu %s - wybierz serwer (Szukaj lub "
                                    "Zainstaluj...), a gdy bazy jeszcze nie ma - Utwórz bazę."),
                     P.Database),
              false);
  }
}

// No commit: the selected profile is removed anyway.
void TfrmDbConnection::DeleteConnection() {
  if (!HasSelection()) return;
  const int Removed = FSelectedIndex;
  FItems.removeAt(Removed);
  // If the default was removed, the first remaining profile becomes the default. A default after
  // the removed row moves up one, e.g. with A, B, C and C as default, removing A leaves the
  // default at index 1, still C.
  if (Removed == FDefaultIndex) FDefaultIndex = ConnectionCount() > 0 ? 0 : -1;
  else if (Removed < FDefaultIndex) --FDefaultIndex;
  // Cleared before SelectConnection so its commit does not write the deleted profile's editors
  // into the profile now at that index.
  FSelectedIndex = -1;
  FillList();
  UpdateHeader();
  // The same position stays selected, clamped to the end: removing index 2 of three selects index
  // 1.
  SelectConnection(ConnectionCount() == 0 ? -1 : std::min(Removed, ConnectionCount() - 1));
}

void TfrmDbConnection::SetDefaultConnection() {
  CommitEditors();
  if (!HasSelection()) return;
  FDefaultIndex = FSelectedIndex;
  FillList();
  UpdateHeader();
  UpdateControls();
}

void TfrmDbConnection::FindServers() {
  // Only one search runs at a time. ServersFound clears FSearchingServers.
  if (FSearchingServers) return;
  CommitEditors();
  const QString Provider = HasSelection() ? FItems[FSelectedIndex].Provider : QString();
  if (Provider.isEmpty()) {
    SetStatus(QStringLiteral("Wybierz typ bazy danych, aby wyszukać serwery."), true);
    return;
  }
  if (!TdmDatabase::SupportsServerList(Provider)) {
    SetStatus(Format(QStringLiteral("Typ bazy \"%s\" nie obsługuje wyszukiwania serwerów."), Provider), true);
    return;
  }
  FSearchingServers = true;
  UpdateControls();
  SetStatus(Format(QStringLiteral("Wyszukiwanie serwerów (%s)..."), Provider), false);
  StartBackgroundList(blServers, FItems[FSelectedIndex]);
}

void TfrmDbConnection::LoadDatabases() {
  // Only one database list is read at a time. DatabasesLoaded clears FLoadingDatabases.
  if (FLoadingDatabases) return;
  CommitEditors();
  if (!HasSelection() || !TdmDatabase::SupportsDatabaseList(FItems[FSelectedIndex].Provider)) {
    SetStatus(Format(QStringLiteral("Dla typu bazy \"%s\" nie można pobrać listy baz danych."),
                     HasSelection() ? FItems[FSelectedIndex].Provider : QString()),
              true);
    return;
  }
  const TDbConnectionParams& P = FItems[FSelectedIndex];
  if (P.Server.isEmpty()) {
    SetStatus(QStringLiteral("Wybierz serwer, aby pobrać listę baz danych."), true);
    return;
  }
  FLoadingDatabases = true;
  SetStatus(Format(QStringLiteral("Pobieranie listy baz danych z serwera %s..."), P.Server), false);
  StartBackgroundList(blDatabases, P);
}

void TfrmDbConnection::StartBackgroundList(TBackgroundList AKind, const TDbConnectionParams& AParams) {
  // Raised before the thread exists, so ActiveBackgroundTasks counts the request at once. The
  // queued call lowers it in every case, even when the result is dropped.
  GBackgroundLists.fetch_add(1);
  // The thread captures copies of the parameters, the token, a QPointer and the two function
  // hooks, so it reads nothing that belongs to the window.
  const std::shared_ptr<IServerSearchToken> Token = FSearchToken;
  const QPointer<TfrmDbConnection> Self(this);
  const TDbServerListFunc Servers = ServerListFunc();
  const TDbDatabaseListFunc Databases = DatabaseListFunc();
  QThread* Thread = QThread::create([AKind, AParams, Token, Self, Servers, Databases] {
    QStringList List;
    QString Error;
    bool Ok = false;
    try {
      if (AKind == blServers) {
        Ok = Servers ? Servers(AParams.Provider, List, Error) : TdmDatabase::GetServerList(AParams.Provider, List, Error);
      } else {
        Ok = Databases ? Databases(AParams, List, Error) : TdmDatabase::GetDatabaseList(AParams, List, Error);
      }
    } catch (const std::exception& E) {
      Ok = false;
      Error = QString::fromUtf8(E.what());
    }
    QueueToUi([AKind, AParams, Token, Self, Ok, List, Error] {
      // Delivered only when the token was not cancelled by the destructor and the QPointer still
      // points at a live window.
      if (!Token->IsCancelled() && Self) {
        if (AKind == blServers) Self->ServersFound(AParams, Ok, List, Error);
        else Self->DatabasesLoaded(AParams, Ok, List, Error);
      }
      GBackgroundLists.fetch_sub(1);
    });
  });
  // The thread object deletes itself after its function returns.
  connect(Thread, &QThread::finished, Thread, &QObject::deleteLater);
  Thread->start();
}

void TfrmDbConnection::ServersFound(const TDbConnectionParams& AParams, bool AOk, const QStringList& AList,
                                    const QString& AError) {
  // Cleared before the checks, so the search button is enabled again on failure or on a stale
  // result too.
  FSearchingServers = false;
  UpdateControls();
  if (!AOk) {
    SetStatus(AError, true);
    return;
  }
  // The provider changed while searching: the found servers belong to another provider and are not
  // put in the list.
  if (!SameText(ShownProvider(), AParams.Provider)) {
    SetStatus(Format(QStringLiteral("Wyszukiwanie serwerów (%s) zakończone, ale wybrano inny typ bazy."),
                     AParams.Provider),
              false);
    return;
  }
  FUpdating = true;
  // SetItems keeps the typed server text, so a filled list does not replace what the user entered.
  cbServer->SetItems(AList);
  FUpdating = false;
  if (AList.isEmpty()) {
    SetStatus(Format(QStringLiteral("Nie znaleziono serwerów (%s) w sieci."), AParams.Provider), true);
    return;
  }
  SetStatus(Format(QStringLiteral("Znalezione serwery (%s): %d - wybierz z listy pola Serwer."), AParams.Provider,
                   static_cast<int>(AList.size())),
            false);
  // Opens the list only while the window and the box are on screen.
  if (isVisible() && cbServer->isVisible()) cbServer->showPopup();
}

void TfrmDbConnection::DatabasesLoaded(const TDbConnectionParams& AParams, bool AOk, const QStringList& AList,
                                       const QString& AError) {
  FLoadingDatabases = false;
  if (!AOk) {
    SetStatus(AError, true);
    return;
  }
  // Dropped without a message when the shown provider or the server text changed after the
  // request, because the list belongs to another server.
  if (!SameText(ShownProvider(), AParams.Provider) || !SameText(cbServer->currentText().trimmed(), AParams.Server)) {
    return;
  }
  FUpdating = true;
  cbDatabase->SetItems(AList);
  FUpdating = false;
  if (AList.isEmpty()) {
    SetStatus(Format(QStringLiteral("Na serwerze %s nie ma baz danych dostępnych dla użytkownika."), AParams.Server),
              true);
    return;
  }
  SetStatus(Format(QStringLiteral("Bazy danych na serwerze %s: %d - wybierz z listy pola Baza danych."), AParams.Server,
                   static_cast<int>(AList.size())),
            false);
  // Not opened while the server list is dropped down, so it does not take over the list the user
  // is choosing from.
  if (isVisible() && cbDatabase->isVisible() && !cbServer->IsDroppedDown()) cbDatabase->showPopup();
}

void TfrmDbConnection::InstallSqlServer() {
  CommitEditors();
  if (!HasSelection() || !IsSqlServerName(FItems[FSelectedIndex].Provider)) {
    SetStatus(QStringLiteral("Wybierz połączenie z typem bazy SQL Server, aby zainstalować serwer."), true);
    return;
  }
  TDbConnectionParams Params;
  QString Message;
  const TDbSetupWindowFunc& Setup = SetupWindowFunc();
  // The setup window fills Params and Message. SetupWindowFunc, when set, replaces the window.
  const bool Installed = Setup ? Setup(Params, Message) : TfrmSqlServerSetup::Execute(Params, Message);
  if (Installed) ApplyInstalledServer(Params, Message);
  else if (!Message.isEmpty()) SetStatus(Message, true);
}

// Commits first so typed changes survive. Only the connection fields are taken; the profile keeps
// its name and database.
void TfrmDbConnection::ApplyInstalledServer(const TDbConnectionParams& AParams, const QString& AMessage) {
  if (!HasSelection()) return;
  CommitEditors();
  TDbConnectionParams& P = FItems[FSelectedIndex];
  P.Provider = AParams.Provider;
  P.Server = AParams.Server;
  P.Port = AParams.Port;
  P.UserName = AParams.UserName;
  P.Password = AParams.Password;
  // The setup result supplies a user name and password, so Windows authentication is switched off.
  P.WindowsAuthentication = false;
  P.SpecificOptions = TSqlServerSetup::EnsureDirectProvider(P.SpecificOptions);
  // ShowConnection runs under FUpdating, so the new server text starts no database list.
  ShowConnection();
  UpdateListRow(FSelectedIndex);
  UpdateHeader();
  SetStatus(AMessage, false);
}

bool TfrmDbConnection::CreateDatabase() {
  CommitEditors();
  if (!HasSelection() || !TDbMaintenance::IsSqlServer(FItems[FSelectedIndex].Provider)) {
    SetStatus(QStringLiteral("Wybierz połączenie z typem bazy SQL Server, aby utworzyć bazę danych."), true);
    return false;
  }
  // A copy, so the profile can be changed later in the method while P keeps the values the checks
  // used.
  const TDbConnectionParams P = FItems[FSelectedIndex];
  if (P.Server.isEmpty()) {
    SetStatus(QStringLiteral("Podaj serwer, na którym ma powstać baza danych."), true);
    return false;
  }
  const QString Name = NewDatabaseName();
  QString Message;
  if (!TDbMaintenance::ValidateDatabaseName(Name, Message)) {
    PointAt(FSelectedIndex, cbDatabase, Message);
    return false;
  }
  SetStatus(Format(QStringLiteral("Tworzenie bazy %s na serwerze %s..."), Name, P.Server), false);
  bool Exists = false;
  {
    // The wait cursor lasts only while the blocking existence check and creation run on the
    // user-interface thread. A database that already exists is not created again; it is only
    // chosen.
    TAppWaitCursor Wait;
    QString Error;
    if (!TDbMaintenance::DatabaseExists(P, Name, Exists, Error)) {
      SetStatus(Error, true);
      return false;
    }
    if (!Exists && !TDbMaintenance::CreateDatabase(P, Name, Error)) {
      SetStatus(Error, true);
      return false;
    }
  }
  // The new name goes into the box under FUpdating, so EditorChanged does not run. The following
  // CommitEditors stores it in the profile instead.
  FUpdating = true;
  cbDatabase->SetItems({});
  cbDatabase->setEditText(Name);
  FUpdating = false;
  CommitEditors();
  UpdateListRow(FSelectedIndex);
  if (Exists) {
    SetStatus(Format(QStringLiteral("Baza %s już istnieje na serwerze %s - wybrano ją w połączeniu."), Name, P.Server),
              false);
  } else {
    SetStatus(Format(QStringLiteral("Utworzono bazę %s (sortowanie %s). Tabele program utworzy przy pierwszym "
                                    "połączeniu."),
                     Name, TDbMaintenance::DatabaseCollation()),
              false);
  }
  return true;
}

bool TfrmDbConnection::TestConnection() {
  CommitEditors();
  if (!HasSelection()) {
    SetStatus(QStringLiteral("Wybierz połączenie do sprawdzenia."), true);
    return false;
  }
  const TDbConnectionParams P = FItems[FSelectedIndex];
  if (P.Provider.isEmpty()) {
    PointAt(FSelectedIndex, cbProvider, QStringLiteral("Wybierz typ bazy danych."));
    return false;
  }
  SetStatus(QStringLiteral("Łączenie..."), false);
  bool Connected = false;
  QString LastError;
  bool Missing = false;
  {
    TAppWaitCursor Wait;
    {
      // The module is destroyed at the end of this inner scope, before the existence check opens
      // its own connection.
      TdmDatabase Module;
      Connected = Module.Connect(P);
      LastError = Module.LastError();
    }
    // For SQL Server with a server and a database, a failed connection triggers a check whether
    // the database exists.
    if (!Connected && IsSqlServerName(P.Provider) && !P.Server.isEmpty() && !P.Database.isEmpty()) {
      bool Exists = true;
      QString Error;
      // Missing is set only when the check itself succeeded and reported no database. A failed
      // check falls through to the driver's error.
      Missing = TDbMaintenance::DatabaseExists(P, P.Database, Exists, Error) && !Exists;
    }
  }
  if (Connected) {
    SetStatus(Format(QStringLiteral("Połączenie \"%s\" działa poprawnie."), P.Name), false);
    return true;
  }
  if (Missing) {
    SetStatus(Format(QStringLiteral("Baza %s nie istnieje na serwerze %s - kliknij „Utwórz bazę”, aby ją założyć."),
                     P.Database, P.Server),
              true);
  } else {
    SetStatus(QStringLiteral("Nie udało się połączyć: ") + LastError, true);
  }
  return false;
}

void TfrmDbConnection::BrowseDatabase() {
  QFileDialog Dialog(this, QStringLiteral("Wybierz plik bazy danych"), cbDatabase->currentText().trimmed());
  Dialog.setObjectName(QStringLiteral("dlgOpenDatabase"));
  Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // AnyFile accepts a name that does not exist yet as well as an existing file.
  Dialog.setFileMode(QFileDialog::AnyFile);
  Dialog.setAcceptMode(QFileDialog::AcceptOpen);
  Dialog.setNameFilters({QStringLiteral("Pliki baz danych (*.sdf *.db *.db3 *.sqlite *.fdb *.gdb *.ib *.mdb *.accdb *.dbf)"),
                         QStringLiteral("Wszystkie pliki (*)")});
  // Starts in the folder of the current text and preselects its file name.
  const QFileInfo Start(cbDatabase->currentText().trimmed());
  if (!Start.filePath().isEmpty()) {
    Dialog.setDirectory(Start.absolutePath());
    Dialog.selectFile(Start.fileName());
  }
  if (TAppModal::Execute(Dialog) != QDialog::Accepted) return;
  const QStringList Chosen = Dialog.selectedFiles();
  if (Chosen.isEmpty()) return;
  const QFileInfo File(Chosen.first());
  // A file whose folder does not exist is ignored.
  if (!File.absoluteDir().exists()) return;
  // Setting the text fires editTextChanged, which commits the path to the profile.
  cbDatabase->setEditText(QDir::toNativeSeparators(File.absoluteFilePath()));
}

bool TfrmDbConnection::Save() {
  // Without a file name nothing is checked or written.
  if (FFileName.isEmpty()) {
    SetStatus(QStringLiteral("Nie wskazano pliku połączeń."), true);
    return false;
  }
  CommitEditors();
  // Each profile is checked in order, and the first problem selects that profile, focuses the
  // control and stops the save: empty name, a name with [ or ], a name equal to an earlier one
  // ignoring case (e.g. "Baza" then "baza" flags the second), and an empty provider.
  for (int I = 0; I < ConnectionCount(); ++I) {
    const TDbConnectionParams& P = FItems[I];
    if (P.Name.isEmpty()) {
      PointAt(I, edName, Format(QStringLiteral("Połączenie nr %d: podaj nazwę."), I + 1));
      return false;
    }
    if (P.Name.contains(QLatin1Char('[')) || P.Name.contains(QLatin1Char(']'))) {
      PointAt(I, edName, Format(QStringLiteral("Nazwa \"%s\" nie może zawierać znaków [ ]."), P.Name));
      return false;
    }
    for (int J = 0; J < I; ++J) {
      if (SameText(FItems[J].Name, P.Name)) {
        PointAt(I, edName, Format(QStringLiteral("Nazwa \"%s\" jest użyta więcej niż raz."), P.Name));
        return false;
      }
    }
    if (P.Provider.isEmpty()) {
      PointAt(I, cbProvider, Format(QStringLiteral("Połączenie \"%s\": wybierz typ bazy danych."), P.Name));
      return false;
    }
  }
  try {
    TDbConnectionConfig Config;
    for (const TDbConnectionParams& P : FItems) Config.AddOrUpdate(P);
    // The default is saved by name; an empty name when no profile is the default.
    Config.SetDefaultName(FDefaultIndex >= 0 && FDefaultIndex < ConnectionCount() ? FItems[FDefaultIndex].Name
                                                                                  : QString());
    Config.SaveToFile(FFileName);
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie można zapisać pliku połączeń: ") + QString::fromUtf8(E.what()), true);
    return false;
  }
  SetStatus(Format(QStringLiteral("Zapisano połączenia: %d."), ConnectionCount()), false);
  done(mrOk);
  return true;
}
