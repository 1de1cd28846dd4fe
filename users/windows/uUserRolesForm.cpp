/*
 * Builds the role list window. The constructor lays out add, edit and delete commands over a grid
 * whose rows pair each loaded role with the names of its users. LoadRoles refills that grid from
 * the repository after every change. Add and edit go through the replaceable FEditor, which by
 * default runs the role editor modally, and delete asks FConfirm before calling the repository.
 * Every command checks CanManage first, and UpdateButtons keeps the buttons in step with the
 * focused row.
 */
#include "users/windows/uUserRolesForm.h"

#include "common/uFormat.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "users/uUserRepository.h"
#include "users/windows/uUserPermissionForm.h"
#include "users/windows/uUserRoleForm.h"

#include <QPushButton>

TfrmUserRoles::TfrmUserRoles(QWidget* AOwner, TUserRepository* ARepository, const TUser& ACurrentUser)
    : TAppCodeForm(AOwner, QStringLiteral("Role użytkowników"), QString()), FRepository(ARepository),
      FCurrentUser(ACurrentUser) {
  setObjectName(QStringLiteral("frmUserRoles"));
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  FAddButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnAdd"), QStringLiteral("Dodaj"), aiAdd, QString(),
                                          [this] { AddRole(); });
  FEditButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnEdit"), QStringLiteral("Edytuj"), aiEdit,
                                           QString(), [this] { EditRole(); });
  FDeleteButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDelete"), QStringLiteral("Usuń"), aiDelete,
                                             QString(), [this] { DeleteRole(); });
  // AddGrid is what sets FView, which starts as null; the column set-up and signal connections
  // below need it.
  TAppGrid* grid = AddGrid(Body(), FView, 320);
  grid->setObjectName(QStringLiteral("grdRoles"));
  FView->setObjectName(QStringLiteral("tvRoles"));
  // Each row holds a pointer into FRoles, so the grid must be refilled whenever FRoles is
  // replaced, as LoadRoles does.
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .AddKey(colId, [](const TRow& R) { return QVariant(R.Role->Id); })
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 180,
                     .Value = [](const TRow& R) { return QVariant(R.Role->Name); }})
      .Add(colDescription, {.Caption = QStringLiteral("Opis"), .Width = 240,
                            .Value = [](const TRow& R) { return QVariant(R.Role->Description); }})
      .Add(colActive, {.Caption = QStringLiteral("Aktywna"), .Type = gvBoolean, .Width = 70,
                       .Value = [](const TRow& R) { return QVariant(R.Role->IsActive); }})
      .Add(colFunctions, {.Caption = QStringLiteral("Funkcje"), .Type = gvInteger, .Width = 70,
                          .Value = [](const TRow& R) { return QVariant(static_cast<int>(R.Role->Permissions.size())); }})
      .Add(colUsers, {.Caption = QStringLiteral("Użytkownicy"), .Width = 260,
                      .Value = [](const TRow& R) { return QVariant(R.Users); }});
  FColumns->Build(FView);
  // Fill and FocusRecord move the current row while LoadRoles runs; FLoading suppresses these
  // updates, and LoadRoles calls UpdateButtons once at its end instead.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  OpenGridRowsWith(FView, [this] { EditRole(); });
  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  FSummary->SetElideMode(Qt::ElideNone);
  FSummary->setWordWrap(true);
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // The default editor, replaceable through SetEditor; the role editor may edit only when
  // CanManage holds at the moment of the call.
  FEditor = [this](TUserRole& ARole) { return TfrmUserRole::Execute(FRepository, ARole, CanManage()); };
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Role użytkowników"), false, QStringLiteral("Usuń"));
  };
  resize(TAppFont::Px(this, 900), sizeHint().height());
  TAppScale::ScaleForm(this);
  LoadRoles(0);
}

TfrmUserRoles::~TfrmUserRoles() = default;

void TfrmUserRoles::Execute(TUserRepository* ARepository, const TUser& ACurrentUser) {
  TAppSetup::Initialize();
  TfrmUserRoles form(nullptr, ARepository, ACurrentUser);
  TAppModal::Execute(form);
}

QWidget* TfrmUserRoles::InitialControl() { return FView; }

void TfrmUserRoles::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  ReapplyUserWindowStatus(*this);
}

bool TfrmUserRoles::CanManage() const { return FRepository && FCurrentUser.IsAdmin && FCurrentUser.IsActive; }

void TfrmUserRoles::LoadRoles(int32_t ASelectId) {
  // Zero means keep the role that is focused now, so its key is read before the refill. Example:
  // with role 7 focused, LoadRoles(0) refocuses 7 if it still exists.
  if (ASelectId == 0) ASelectId = static_cast<int32_t>(FocusedGridKey(FView, colId));
  // A non-administrator gets an empty list, and the repository is not asked at all, which also
  // covers a null repository.
  FRoles = CanManage() ? FRepository->GetRoles(false) : TUserRoles();
  std::vector<TRow> rows;
  rows.reserve(FRoles.size());
  for (const TUserRole& role : FRoles) rows.push_back({&role, FRepository->RoleUserNames(role.Id)});
  FLoading = true;
  FColumns->Fill(FView, rows);
  // Falls back to the first row when no role was asked for or the asked role is gone, as after a
  // delete.
  if (!FRoles.isEmpty() && (ASelectId == 0 || !LocateGridKey(FView, ASelectId, colId))) FView->FocusRecord(0);
  FLoading = false;
  QString summary;
  if (!CanManage())
    summary = QStringLiteral("Role są dostępne tylko dla administratora.");
  else if (!FRoles.isEmpty())
    summary = Format(QStringLiteral("Ról: %d. Uprawnienia z ról sumują się z uprawnieniami nadanymi użytkownikowi; "
                                    "nieaktywna rola nie daje uprawnień."),
                     static_cast<int>(FRoles.size()));
  else
    summary = QStringLiteral("Brak ról - dodaj rolę (np. Księgowa, Kierownik projektu) i przypisz ją użytkownikom w oknie "
                             "użytkownika (zakładka „Role”).");
  FSummary->SetText(summary);
  UpdateButtons();
}

QString TfrmUserRoles::SummaryText() const { return FSummary->text(); }

// Maps the focused row's key to a position in FRoles, giving -1 when the key is 0, that is when no
// role is focused.
int TfrmUserRoles::SelectedIndex() const {
  const qint64 id = FocusedGridKey(FView, colId);
  return id != 0 ? IndexOfRole(FRoles, static_cast<int32_t>(id)) : -1;
}

bool TfrmUserRoles::SelectRole(int32_t AId) {
  const bool found = LocateGridKey(FView, AId, colId);
  UpdateButtons();
  return found;
}

void TfrmUserRoles::UpdateButtons() {
  const bool manage = CanManage();
  // Edit and delete need both the right to manage and a focused role; add needs only the right.
  const bool focused = manage && SelectedIndex() >= 0;
  SetControlEnabled(FAddButton, manage);
  SetControlEnabled(FEditButton, focused);
  SetControlEnabled(FDeleteButton, focused);
}

bool TfrmUserRoles::AddRole() {
  if (!CanManage() || !FEditor) return false;
  TUserRole role;
  // Starts from an empty record; the editor fills in the stored Id on success, and LoadRoles then
  // focuses the new role.
  role.Clear();
  if (!FEditor(role)) return false;
  LoadRoles(role.Id);
  ShowUserWindowStatus(*this, Format(QStringLiteral("Dodano rolę %s."), role.Name), false);
  return true;
}

bool TfrmUserRoles::EditRole() {
  const int index = SelectedIndex();
  if (!CanManage() || index < 0 || !FEditor) return false;
  // Edits a copy, so a cancelled editor leaves FRoles and the grid's row pointers untouched.
  TUserRole role = FRoles[index];
  if (!FEditor(role)) return false;
  LoadRoles(role.Id);
  ShowUserWindowStatus(*this, Format(QStringLiteral("Zapisano rolę %s."), role.Name), false);
  return true;
}

bool TfrmUserRoles::DeleteRole() {
  const int index = SelectedIndex();
  if (!CanManage() || index < 0) return false;
  // Copied because LoadRoles replaces FRoles; the copy keeps the name available for the status
  // message.
  const TUserRole role = FRoles[index];
  // A missing confirm function counts as a refusal.
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Usunąć rolę %s wraz z jej uprawnieniami?"), role.Name))) return false;
  // Only EUserError is caught and shown; any other exception leaves the method.
  try {
    FRepository->DeleteRole(role.Id);
  } catch (const EUserError& E) {
    ShowUserWindowStatus(*this, E.Message(), true);
    return false;
  }
  // The deleted role's key is still the focused one, but it is no longer found after the refill,
  // so the first row gets the focus.
  LoadRoles(0);
  ShowUserWindowStatus(*this, Format(QStringLiteral("Usunięto rolę %s."), role.Name), false);
  return true;
}
