/*
 * Builds a modal window with three tabs: a grid of registered hand-held terminals with commands to
 * approve, block or unblock, rename and delete them, a grid of active sessions, and the server
 * address shown as text and as a QR code. Every command takes a copy of the focused terminal
 * through EditableSelection and calls the repository. LoadData then rereads both lists and
 * refocuses that terminal, and UpdateButtons enables the commands from the focused row and the
 * edit right. FLoading is raised while the grids are built or refilled, so selection signals do
 * not update the buttons midway. The confirmation and name prompts are held as replaceable
 * functions, and the default name prompt is the small TfrmWmsTerminalName dialog, which only
 * accepts a non-empty trimmed name.
 */
#include "wms_ui/uWmsTerminalsForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uProgramParameters.h"
#include "platform/uQrCode.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsTerminalRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

const QString KTitle = QStringLiteral("Terminale WMS");

// Read-only notice used when the user lacks the WMS setup edit right, both at construction and
// after a rename.
QString ReadOnlyStatus() { return WmsReadOnlyText(QStringLiteral("brak prawa edycji ustawień WMS.")); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The window

TfrmWmsTerminals::TfrmWmsTerminals(QWidget* AOwner, TWmsTerminalRepository* ARepository, const TWmsAccess& AAccess,
                                   const QString& AServerAddress)
    : TAppCodeForm(AOwner, KTitle, QStringLiteral("Urządzenia magazynierów, sesje i adres serwera WMS")),
      FRepository(WmsRequire(ARepository, QStringLiteral("Okno terminali WMS wymaga repozytorium terminali."))),
      FAccess(AAccess), FCanEdit(CanEditWmsSetup(AAccess)) {
  setObjectName(QStringLiteral("frmWmsTerminals"));
  // Held true while the tabs and grids are built, so the currentChanged handler connected in
  // BuildTerminalsTab skips UpdateButtons until the window is complete.
  FLoading = true;
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("tabsTerminals"));
  FTabs->SetAlignVert(avClient);
  TAppLayoutGroup* terminals = AddGroup(FTabs, QStringLiteral("Terminale"), ldVertical);
  terminals->setObjectName(QStringLiteral("tabTerminals"));
  TAppLayoutGroup* sessions = AddGroup(FTabs, QStringLiteral("Sesje"), ldVertical);
  sessions->setObjectName(QStringLiteral("tabSessions"));
  TAppLayoutGroup* server = AddGroup(FTabs, QStringLiteral("Serwer"), ldVertical);
  server->setObjectName(QStringLiteral("tabServer"));
  BuildTerminalsTab(terminals);
  BuildSessionsTab(sessions);
  BuildServerTab(server);
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // Default prompts; SetConfirm and SetNameFunc can replace them, and DeleteTerminal and
  // RenameTerminal do nothing while the matching function is empty.
  FConfirm = [](const QString& AMessage) { return TAppDialog::Confirm(AMessage, KTitle, false, QStringLiteral("Usuń")); };
  FNameFunc = [](QString& AName) { return TfrmWmsTerminalName::Execute(AName); };
  // A caller-supplied address wins; an empty one falls back to the stored parameter, which may
  // itself be empty and then shows the installation hint.
  FServerAddress = AServerAddress.isEmpty() ? StoredServerAddress(FRepository) : AServerAddress;
  ShowServerAddress();
  SetStatus(FCanEdit ? QString() : ReadOnlyStatus(), false);
  FLoading = false;
  // Width is 980 font-scaled pixels, and the height is whatever the built layout asks for.
  resize(TAppFont::Px(this, 980), sizeHint().height());
  TAppScale::ScaleForm(this);
  // Nothing is focused yet, so the focused key is 0 and LoadData focuses the first terminal, if
  // there is one.
  LoadData(0);
}

TfrmWmsTerminals::~TfrmWmsTerminals() = default;

void TfrmWmsTerminals::Execute(TWmsTerminalRepository* ARepository, const TWmsAccess& AAccess) {
  TAppSetup::Initialize();
  // The form lives on the stack, so it is destroyed as soon as the modal loop returns.
  TfrmWmsTerminals form(nullptr, ARepository, AAccess, StoredServerAddress(ARepository));
  TAppModal::Execute(form);
}

QString TfrmWmsTerminals::StoredServerAddress(TWmsTerminalRepository* ARepository) {
  if (!ARepository) return {};
  try {
    TProgramParameters parameters(&ARepository->Connection());
    return parameters.GetString(QString::fromLatin1(WmsServerAddressParameter), QString());
  } catch (...) {
    // Not reported: the window then shows how to install the server.
    return {};
  }
}

QWidget* TfrmWmsTerminals::InitialControl() { return FTerminalView; }

void TfrmWmsTerminals::BuildTerminalsTab(TAppLayoutGroup* ATab) {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, ATab, QStringLiteral("grpCommands"));
  FApproveButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnApprove"), QStringLiteral("Zatwierdź"), aiOk,
                                              {}, [this] { Approve(); });
  FBlockButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnBlock"), QStringLiteral("Zablokuj"), aiNo, {},
                                            [this] { ToggleBlock(); });
  FRenameButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRename"), QStringLiteral("Zmień nazwę"),
                                             aiEdit, {}, [this] { RenameTerminal(); });
  FDeleteButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDelete"), QStringLiteral("Usuń"), aiDelete,
                                             {}, [this] { DeleteTerminal(); });
  FRefreshButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QStringLiteral("Odśwież"),
                                              aiRefresh, {}, [this] { LoadData(0); });
  // A single search field of width 200 sits in the command row; both grids are registered with it
  // later, so one search serves both tabs.
  FSearch = new TAppGridSearch(this, row, {}, 200);

  // AddGrid creates the view and stores it in FTerminalView, which is why the view is only used
  // after this call.
  TAppGrid* grid = AddGrid(ATab, FTerminalView, 280);
  grid->setObjectName(QStringLiteral("grdTerminals"));
  FTerminalView->setObjectName(QStringLiteral("tvTerminals"));
  using TRow = TWmsTerminalDevice;
  using TCell = TAppGridCell;
  // Column indices come from the colId enum; colId is the key column that FocusedGridKey and
  // LocateGridKey use to find a terminal by Id.
  FTerminalColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FTerminalColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TRow& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 160,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Name); }})
      .Add(colStatus, {.Caption = QStringLiteral("Stan"), .Width = 170,
                       .Write = [](const TRow& R, TCell& C) { C.Text(TerminalStatusText(R)); }})
      .Add(colRegistered, {.Caption = QStringLiteral("Zarejestrowany"), .Width = 140, .Kind = gckDateTime,
                           .Write = [](const TRow& R, TCell& C) { C.DateTime(R.RegisteredAt); }})
      .Add(colApprovedBy, {.Caption = QStringLiteral("Zatwierdził"), .Width = 150,
                           .Write = [](const TRow& R, TCell& C) { C.Text(R.ApprovedBy); }})
      .Add(colLastUsed, {.Caption = QStringLiteral("Ostatnie użycie"), .Width = 140, .Kind = gckDateTime,
                         .Write = [](const TRow& R, TCell& C) { C.DateTime(R.LastUsedAt); }})
      .Add(colAddress, {.Caption = QStringLiteral("Adres"), .Width = 110,
                        .Write = [](const TRow& R, TCell& C) { C.Text(R.LastAddress); }})
      .Add(colSessions, {.Caption = QStringLiteral("Sesje"), .Type = gvInteger, .Width = 60,
                         .Write = [](const TRow& R, TCell& C) { C.Integer(R.ActiveSessions); }});
  FTerminalColumns->Build(FTerminalView);
  FSearch->AddView(FTerminalView);
  // Moving the focus re-enables the commands for the new row, except while LoadData or the
  // constructor is filling the grid.
  connect(FTerminalView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
}

void TfrmWmsTerminals::BuildSessionsTab(TAppLayoutGroup* ATab) {
  TAppGrid* grid = AddGrid(ATab, FSessionView, 280);
  grid->setObjectName(QStringLiteral("grdSessions"));
  FSessionView->setObjectName(QStringLiteral("tvSessions"));
  using TRow = TWmsTerminalSession;
  using TCell = TAppGridCell;
  FSessionColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FSessionColumns)
      .Add(scolId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                    .Write = [](const TRow& R, TCell& C) { C.Integer(R.Id); }})
      .Add(scolOperator, {.Caption = QStringLiteral("Operator"), .Width = 220,
                          .Write = [](const TRow& R, TCell& C) { C.Text(R.UserName); }})
      .Add(scolTerminal, {.Caption = QStringLiteral("Urządzenie"), .Width = 160,
                          .Write = [](const TRow& R, TCell& C) { C.Text(R.TerminalName); }})
      .Add(scolCompany, {.Caption = QStringLiteral("Firma"), .Width = 180,
                         .Write = [](const TRow& R, TCell& C) {
                           // Sessions without a chosen company show a placeholder instead of an
                           // empty cell.
                           C.Text(SessionHasCompany(R) ? R.CompanyName : QStringLiteral("(nie wybrano)"));
                         }})
      .Add(scolLastActivity, {.Caption = QStringLiteral("Ostatnia aktywność"), .Width = 140, .Kind = gckDateTime,
                              .Write = [](const TRow& R, TCell& C) { C.DateTime(R.LastActivityAt); }})
      .Add(scolExpires, {.Caption = QStringLiteral("Wygasa"), .Width = 140, .Kind = gckDateTime,
                         .Write = [](const TRow& R, TCell& C) { C.DateTime(R.ExpiresAt); }});
  FSessionColumns->Build(FSessionView);
  // The sessions grid joins the same search field as the terminals grid.
  FSearch->AddView(FSessionView);
}

void TfrmWmsTerminals::BuildServerTab(TAppLayoutGroup* ATab) {
  FAddressLabel = AddLabel(ATab, QString(), true);
  FAddressLabel->setObjectName(QStringLiteral("lblAddress"));
  // The address can be selected with the mouse, so it can be copied.
  FAddressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FBarCode = new QLabel;
  FBarCode->setObjectName(QStringLiteral("imgQrCode"));
  // The square side is QrSide (180) scaled to the font; ShowServerAddress renders the code at this
  // label width, and scaled contents stay off so the pixmap is not stretched.
  const int side = TAppFont::Px(this, QrSide);
  FBarCode->setFixedSize(side, side);
  FBarCode->setScaledContents(false);
  FBarCode->setAlignment(Qt::AlignCenter);
  AddItem(ATab, FBarCode, QString(), ahLeft);
}

QString TfrmWmsTerminals::AddressText() const {
  // With no address yet, the text explains how to install the server instead.
  if (FServerAddress.isEmpty())
    return QStringLiteral("Serwer WMS nie zgłosił jeszcze adresu. Zainstaluj i uruchom usługę QEL-WmsSerwer "
                          "(WmsSerwer.exe /instaluj jako administrator) na komputerze z bazą danych - adres pojawi się "
                          "tutaj.");
  return QStringLiteral("Adres serwera WMS: ") + FServerAddress +
         QStringLiteral("\r\nNa terminalu otwórz ten adres w przeglądarce Chrome (albo zeskanuj kod QR) i dodaj stronę "
                        "do ekranu głównego. Nowy terminal zatwierdź na zakładce „Terminale”.");
}

void TfrmWmsTerminals::ShowServerAddress() {
  FAddressLabel->SetText(AddressText());
  QImage image;
  if (!FServerAddress.isEmpty()) {
    try {
      // Encoded at the label's pixel width, so the image fills the fixed square.
      image = TQrCode::Encode(FServerAddress, qelMedium).ToImage(FBarCode->width());
    } catch (const EQrCode&) {
      // Too long for a QR code: the address stays readable as text.
    }
  }
  // The image stays null for an empty address or a failed encoding; in both cases the old pixmap
  // is cleared and the label hidden.
  if (image.isNull())
    FBarCode->clear();
  else
    FBarCode->setPixmap(QPixmap::fromImage(image));
  SetControlVisible(FBarCode, !image.isNull());
}

void TfrmWmsTerminals::LoadData(int32_t ASelectId) {
  // A nonzero ASelectId wins; 0 keeps whatever is focused now. After a delete, the focused key
  // belongs to the removed row, so the lookup below fails and the first row is focused.
  const int32_t focused = ASelectId != 0 ? ASelectId : static_cast<int32_t>(FocusedGridKey(FTerminalView, colId));
  FTerminals = FRepository->GetTerminals();
  FSessions = FRepository->GetActiveSessions();
  // Raised only after both reads succeed, so an exception from the repository leaves FLoading
  // unchanged; during Fill it stops the selection handler from running once per row.
  FLoading = true;
  FTerminalColumns->Fill(FTerminalView, FTerminals);
  // The first row is focused when no key was wanted or the wanted terminal is gone.
  if (!FTerminals.isEmpty() && (focused == 0 || !LocateGridKey(FTerminalView, focused, colId)))
    FTerminalView->FocusRecord(0);
  // Sessions keep their own focused row by session Id across the refill.
  WmsReloadKeepingKey(FSessionView, scolId, [this] { FSessionColumns->Fill(FSessionView, FSessions); });
  FLoading = false;
  // One button update after loading, against the new FTerminals.
  UpdateButtons();
}

int TfrmWmsTerminals::SelectedIndex() const {
  // The index is found by Id in FTerminals rather than by grid row number; a key of 0 or less
  // counts as no selection.
  if (FocusedGridRow(FTerminalView) < 0) return -1;
  const qint64 id = FocusedGridKey(FTerminalView, colId);
  return id > 0 ? IndexOfWmsTerminal(FTerminals, static_cast<int32_t>(id)) : -1;
}

bool TfrmWmsTerminals::SelectTerminal(int32_t AId) {
  const bool found = LocateGridKey(FTerminalView, AId, colId);
  // Buttons are updated whether or not the terminal was found.
  UpdateButtons();
  return found;
}

void TfrmWmsTerminals::UpdateButtons() {
  const int index = SelectedIndex();
  const bool selected = FCanEdit && index >= 0;
  // Approve is enabled only for a terminal not yet approved, and every command needs the edit
  // right.
  SetControlEnabled(FApproveButton, selected && !FTerminals[index].Approved);
  SetControlEnabled(FBlockButton, selected);
  SetControlEnabled(FRenameButton, selected);
  SetControlEnabled(FDeleteButton, selected);
  // The caption follows the focused terminal's Blocked state even in read-only mode, where the
  // button stays disabled.
  FBlockButton->setText(index >= 0 && FTerminals[index].Blocked ? QStringLiteral("Odblokuj")
                                                                : QStringLiteral("Zablokuj"));
}

bool TfrmWmsTerminals::EditableSelection(TWmsTerminalDevice& ATerminal) const {
  const int index = SelectedIndex();
  if (!FCanEdit || index < 0) return false;
  // A copy, so its Id and Name stay valid after LoadData replaces FTerminals.
  ATerminal = FTerminals[index];
  return true;
}

// Only EWmsTerminalError is turned into a status message; any other exception propagates to the
// caller.
bool TfrmWmsTerminals::RunTerminalCommand(const std::function<void()>& ACommand) {
  try {
    ACommand();
    return true;
  } catch (const EWmsTerminalError& e) {
    SetStatus(e.Message(), true);
    return false;
  }
}

bool TfrmWmsTerminals::Approve() {
  TWmsTerminalDevice terminal;
  if (!EditableSelection(terminal)) return false;
  // The approving user's name is passed to the repository with the Id.
  if (!RunTerminalCommand([&] { FRepository->ApproveTerminal(terminal.Id, FAccess.UserName); })) return false;
  // Rereads both lists and keeps the approved terminal focused so its new state is visible.
  LoadData(terminal.Id);
  SetStatus(QStringLiteral("Zatwierdzono terminal ") + terminal.Name + QStringLiteral(" - może logować się operator."),
            false);
  return true;
}

bool TfrmWmsTerminals::ToggleBlock() {
  TWmsTerminalDevice terminal;
  if (!EditableSelection(terminal)) return false;
  // The requested state is the opposite of the one loaded, so the same button both blocks and
  // unblocks.
  if (!RunTerminalCommand([&] { FRepository->BlockTerminal(terminal.Id, !terminal.Blocked, FAccess.UserName); }))
    return false;
  LoadData(terminal.Id);
  // terminal holds the state from before the change: Blocked true means it was just unblocked,
  // false means it was just blocked.
  SetStatus(terminal.Blocked ? QStringLiteral("Odblokowano terminal ") + terminal.Name + u'.'
                             : QStringLiteral("Zablokowano terminal ") + terminal.Name +
                                   QStringLiteral(" - jego sesje zakończono."),
            false);
  return true;
}

bool TfrmWmsTerminals::RenameTerminal() {
  TWmsTerminalDevice terminal;
  // Nothing happens without an editable selection or a name prompt.
  if (!EditableSelection(terminal) || !FNameFunc) return false;
  QString name = terminal.Name;
  if (!FNameFunc(name)) return false;
  // Trimmed again here because a replaced FNameFunc need not trim the way TfrmWmsTerminalName
  // does.
  name = name.trimmed();
  if (!RunTerminalCommand([&] { FRepository->RenameTerminal(terminal.Id, name); })) return false;
  LoadData(terminal.Id);
  // Replaces any earlier error message in the status line.
  SetStatus(FCanEdit ? QString() : ReadOnlyStatus(), false);
  return true;
}

bool TfrmWmsTerminals::DeleteTerminal() {
  TWmsTerminalDevice terminal;
  if (!EditableSelection(terminal) || !FConfirm) return false;
  // Format substitutes the terminal name for %s; declining the prompt leaves the list unchanged.
  if (!FConfirm(Format(QStringLiteral("Usunąć terminal %s? Przy następnym połączeniu zarejestruje się ponownie i "
                                      "będzie czekał na zatwierdzenie."),
                       terminal.Name)))
    return false;
  // Called directly rather than through RunTerminalCommand, so any exception from it leaves this
  // method without reloading.
  FRepository->DeleteTerminal(terminal.Id);
  // The deleted terminal was the focused one, so reloading with 0 focuses the first remaining row.
  LoadData(0);
  SetStatus(QStringLiteral("Usunięto terminal ") + terminal.Name + u'.', false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The name dialog

TfrmWmsTerminalName::TfrmWmsTerminalName(QWidget* AOwner, const QString& AName)
    : TAppCodeForm(AOwner, QStringLiteral("Nazwa terminala"), QStringLiteral("Nazwa widoczna na liście terminali i sesji")) {
  setObjectName(QStringLiteral("frmWmsTerminalName"));
  SetRejectAsCancel();
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Terminal"), ldVertical);
  group->setObjectName(QStringLiteral("grpTerminal"));
  // The field length is capped at WmsTerminalNameMaxLength, and width 0 is passed as the field
  // width.
  FName = AddText(group, QStringLiteral("Nazwa:"), WmsTerminalNameMaxLength, 0);
  FName->setObjectName(QStringLiteral("edName"));
  FName->setText(AName);
  // The Save button runs Save, which records whether a valid name was entered.
  AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  FSaveButton->setObjectName(QStringLiteral("btnSave"));
  FCancelButton->setObjectName(QStringLiteral("btnCancel"));
  resize(TAppFont::Px(this, 460), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsTerminalName::~TfrmWmsTerminalName() = default;

bool TfrmWmsTerminalName::Execute(QString& AName) {
  TAppSetup::Initialize();
  TfrmWmsTerminalName form(nullptr, AName);
  TAppModal::Execute(form);
  // WasSaved stays false after Cancel or a rejected empty name, so AName is left untouched.
  if (!form.WasSaved()) return false;
  AName = form.Name();
  return true;
}

QWidget* TfrmWmsTerminalName::InitialControl() { return FName; }

// Leading and trailing spaces never reach the caller.
QString TfrmWmsTerminalName::Name() const { return FName->text().trimmed(); }

bool TfrmWmsTerminalName::Save() {
  // A whitespace-only entry such as "  " trims to empty and is refused.
  FSaved = !Name().isEmpty();
  if (FSaved) return true;
  SetStatus(QStringLiteral("Podaj nazwę terminala."), true);
  return false;
}
