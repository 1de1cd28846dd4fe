/*
 * Builds the user list window: a command row with search, a grid of users with role, company and
 * two-factor columns, and a close button. The window is made empty and filled by Initialize, which
 * stores the repository and current user and calls LoadUsers. Create also passes the company list
 * and, when a session lock is given, shows the sessions button. LoadUsers reloads users and roles
 * for an administrator and clears everything otherwise. Add and edit go through the replaceable
 * FEditor and delete through FConfirm; each command reloads the list and reports in the status
 * line.
 */
#include "users/windows/uUsersForm.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uLogger.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "users/uUserRepository.h"
#include "users/windows/uUserForm.h"
#include "users/windows/uUserPermissionForm.h"
#include "users/windows/uUserRolesForm.h"
#include "users/windows/uUserSessionsForm.h"

#include <QPushButton>

namespace {

QString ErrorText(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

} // namespace

TfrmUsers::TfrmUsers(QWidget* AOwner) : TAppCodeForm(AOwner, QStringLiteral("Użytkownicy programu"), QStringLiteral(" ")) {
  setObjectName(QStringLiteral("frmUsers"));
  TAppLayoutGroup* list = AddGroup(Body(), QStringLiteral("Lista użytkowników"), ldVertical);
  list->setObjectName(QStringLiteral("grpUsers"));
  list->SetAlignVert(avClient);
  TAppLayoutGroup* row = TAppCommandRow::Add(this, list, QStringLiteral("grpCommands"));
  // Captures row and this by reference, which holds only because it is used inside the
  // constructor.
  auto add = [&](const char* AName, const QString& ACaption, TAppIcon AIcon, const QString& AHint,
                 std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, row, QString::fromLatin1(AName), ACaption, AIcon, AHint, std::move(AOnClick));
  };
  FAddButton = add("btnAdd", QStringLiteral("Dodaj"), aiAdd, {}, [this] { AddUser(); });
  FEditButton = add("btnEdit", QStringLiteral("Edytuj"), aiSearch, {}, [this] { EditUser(); });
  FDeleteButton = add("btnDelete", QStringLiteral("Usuń"), aiDelete, {}, [this] { DeleteUser(); });
  FRolesButton = add("btnRoles", QStringLiteral("Role..."), aiSettings,
                     QStringLiteral("Role - nazwane zestawy uprawnień przypisywane użytkownikom"), [this] { EditRoles(); });
  FSessionsButton = add("btnSessions", QStringLiteral("Zalogowani..."), aiUsers,
                        QStringLiteral("Kto pracuje w programie, na którym komputerze - z możliwością wylogowania"),
                        [this] { OpenSessions(); });
  for (QPushButton* button : {FAddButton, FEditButton, FDeleteButton, FRolesButton})
    button->setMinimumWidth(TAppFont::Px(this, 110));
  FSessionsButton->setMinimumWidth(TAppFont::Px(this, 130));
  // Hidden until SetSessionsEditor supplies an editor.
  SetControlVisible(FSessionsButton, false);
  FSearch = new TAppGridSearch(this, row, {}, 200);

  TAppGrid* grid = AddGrid(list, FView, 300);
  grid->setObjectName(QStringLiteral("grdUsers"));
  FView->setObjectName(QStringLiteral("tvUsers"));
  FView->SetNoDataText(QStringLiteral("Brak użytkowników."));
  // The designed widths exceed the window's: the list scrolls sideways rather than clip its last columns.
  FView->SetColumnAutoWidth(false);
  FView->SetAllowGrouping(false);
  FView->SetGroupByBoxVisible(false);
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .AddKey(colId, [](const TRow& R) { return QVariant(R.User->Id); })
      .Add(colLogin, {.Caption = QStringLiteral("Login"), .Width = 140,
                      .Value = [](const TRow& R) { return QVariant(R.User->Login); }})
      .Add(colFullName, {.Caption = QStringLiteral("Imię i nazwisko"), .Width = 200,
                         .Value = [](const TRow& R) { return QVariant(R.User->FullName); }})
      .Add(colEmail, {.Caption = QStringLiteral("E-mail"), .Width = 180,
                      .Value = [](const TRow& R) { return QVariant(R.User->Email); }})
      .Add(colAdmin, {.Caption = QStringLiteral("Administrator"), .Type = gvBoolean, .Width = 90,
                      .Value = [](const TRow& R) { return QVariant(R.User->IsAdmin); }})
      .Add(colActive, {.Caption = QStringLiteral("Aktywny"), .Type = gvBoolean, .Width = 70,
                       .Value = [](const TRow& R) { return QVariant(R.User->IsActive); }})
      .Add(colLastLogin, {.Caption = QStringLiteral("Ostatnie logowanie"), .Width = 130,
                          .Value = [](const TRow& R) {
                            // An invalid last-login time shows "nigdy" instead of an empty cell.
                            return QVariant(R.User->LastLoginAt.isValid() ? TAppDateText::DateTimeText(R.User->LastLoginAt)
                                                                          : QStringLiteral("nigdy"));
                          }})
      .Add(colRoles, {.Caption = QStringLiteral("Role"), .Width = 180,
                      .Value = [this](const TRow& R) { return QVariant(RoleListText(FRoles, R.User->RoleIds)); }})
      .Add(colCompanies, {.Caption = QStringLiteral("Firmy"), .Width = 180,
                          .Value = [this](const TRow& R) {
                            // An administrator is shown as having every company, whatever
                            // CompanyIds holds.
                            return QVariant(R.User->IsAdmin ? QStringLiteral("wszystkie (administrator)")
                                                            : CompanyListText(FCompanies, R.User->CompanyIds));
                          }})
      .Add(colTwoFactor, {.Caption = QStringLiteral("Logowanie dwuetapowe"), .Width = 150,
                          .Value = [](const TRow& R) { return QVariant(R.TwoFactor); }});
  FColumns->Build(FView);
  for (int position : {colAdmin, colActive}) FView->ColumnAtPosition(position)->SetAllowGrouping(false);
  // Hidden until SetCompanies gives a non-empty list.
  FView->ColumnAtPosition(colCompanies)->SetVisible(false);
  // Shown only when LoadTwoFactorTexts finds the schema.
  FView->ColumnAtPosition(colTwoFactor)->SetVisible(false);
  FSearch->AddView(FView);
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  OpenGridRowsWith(FView, [this] { EditUser(); });
  AddFooterButton(QStringLiteral("Zamknij"), aiCancel, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // Copies the current user's id and the company list each time the editor opens, so the user form
  // receives the values current at that moment.
  FEditor = [this](TUser& AUser) {
    const int32_t currentId = FCurrentUser.Id;
    const TUserCompanyInfos companies = FCompanies;
    return TfrmUser::Execute(AUser, FRepository, [currentId, companies](TfrmUser& AForm) {
      AForm.SetCurrentUserId(currentId);
      AForm.SetCompanies(companies);
    });
  };
  FConfirm = [](const QString& AQuestion) { return TAppDialog::Confirm(AQuestion, QString(), false); };
  // After the roles window closes, EditRoles reloads the users, since the role names in the grid
  // may have changed.
  FRolesEditor = [this] { TfrmUserRoles::Execute(FRepository, FCurrentUser); };
  // The buttons are recomputed again once Initialize runs LoadUsers.
  UpdateButtons();
  resize(TAppFont::Px(this, 860), TAppFont::Px(this, 520));
  setMinimumSize(TAppFont::Px(this, 700), TAppFont::Px(this, 400));
  TAppScale::ScaleForm(this);
}

TfrmUsers::~TfrmUsers() = default;

TfrmUsers* TfrmUsers::Create(TUserRepository* ARepository, const TUser& ACurrentUser,
                             const TUserCompanyInfos& ACompanies, TUserSessionLock* ASessionLock) {
  // The form has no owner, so the caller takes it; a throw during set-up deletes it before
  // rethrowing.
  auto* form = new TfrmUsers(nullptr);
  try {
    form->Initialize(ARepository, ACurrentUser);
    form->SetCompanies(ACompanies);
    if (ASessionLock)
      form->SetSessionsEditor([ASessionLock, ACurrentUser] { TfrmUserSessions::Execute(ASessionLock, ACurrentUser); });
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

void TfrmUsers::Execute(TUserRepository* ARepository, const TUser& ACurrentUser) {
  TAppSetup::Initialize();
  TfrmUsers form(nullptr);
  // This path sets no companies and no sessions editor, so the company column and the sessions
  // button stay hidden.
  form.Initialize(ARepository, ACurrentUser);
  TAppModal::Execute(form);
}

QWidget* TfrmUsers::InitialControl() { return FView; }

void TfrmUsers::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  ReapplyUserWindowStatus(*this);
}

void TfrmUsers::ShowStatus(const QString& AText, bool AIsError) { ShowUserWindowStatus(*this, AText, AIsError); }

void TfrmUsers::Initialize(TUserRepository* ARepository, const TUser& ACurrentUser) {
  FRepository = ARepository;
  FCurrentUser = ACurrentUser;
  SetTitle(QStringLiteral("Użytkownicy programu"), QStringLiteral("Zalogowany: ") + FCurrentUser.DisplayName());
  LoadUsers(0);
}

bool TfrmUsers::CanManage() const { return FRepository && FCurrentUser.IsAdmin && FCurrentUser.IsActive; }

void TfrmUsers::LoadUsers(int32_t ASelectId) {
  // Only an administrator loads data. Anyone else gets an empty grid and an error status, and
  // FillGrid still calls UpdateButtons for them.
  if (CanManage()) {
    FUsers = FRepository->GetUsers(false);
    FRoles = FRepository->GetRoles(false);
    // The two-factor texts are loaded before the fill, because rows pair with them by index.
    LoadTwoFactorTexts();
    FillGrid();
    // Zero skips the search.
    if (ASelectId != 0) SelectUser(ASelectId);
    UpdateButtons();
    return;
  }
  FUsers.clear();
  FRoles.clear();
  FTwoFactorTexts.clear();
  FillGrid();
  ShowStatus(QStringLiteral("Zarządzanie użytkownikami jest dostępne tylko dla administratora."), true);
}

void TfrmUsers::LoadTwoFactorTexts() {
  // A missing schema or any read failure leaves the column hidden and no texts; a read failure is
  // logged only as a warning.
  FTwoFactorTexts.clear();
  FTwoFactorAvailable = false;
  if (FRepository) {
    try {
      TUserTwoFactor store(&FRepository->Connection());
      FTwoFactorAvailable = store.SchemaExists();
      if (FTwoFactorAvailable)
        for (const TUser& user : FUsers) FTwoFactorTexts << TwoFactorText(store.State(user.Id));
    } catch (const std::exception& E) {
      LogWarning(QStringLiteral("Nie odczytano stanu logowania dwuetapowego użytkowników: ") + ErrorText(E));
      FTwoFactorAvailable = false;
      FTwoFactorTexts.clear();
    }
  }
  FView->ColumnAtPosition(colTwoFactor)->SetVisible(FTwoFactorAvailable);
}

QString TfrmUsers::TwoFactorText(const TTwoFactorState& AState) {
  // Four cases from the two flags; Enabled decides the first two.
  if (AState.Enabled && AState.Required) return QStringLiteral("włączone (wymagane)");
  if (AState.Enabled) return QStringLiteral("włączone");
  if (AState.Required) return QStringLiteral("wymagane - do włączenia");
  return QStringLiteral("wyłączone");
}

void TfrmUsers::FillGrid() {
  std::vector<TRow> rows;
  rows.reserve(FUsers.size());
  for (int i = 0; i < FUsers.size(); ++i)
    rows.push_back({&FUsers[i], i < FTwoFactorTexts.size() ? FTwoFactorTexts[i] : QString()});
  FLoading = true;
  FColumns->Fill(FView, rows);
  FLoading = false;
  UpdateButtons();
}

void TfrmUsers::SetCompanies(const TUserCompanyInfos& ACompanies) {
  FCompanies = ACompanies;
  FView->ColumnAtPosition(colCompanies)->SetVisible(!FCompanies.isEmpty());
  // Refilled so the company column is recomputed from the new list.
  FillGrid();
}

void TfrmUsers::SetSessionsEditor(std::function<void()> AEditor) {
  FSessionsEditor = std::move(AEditor);
  SetControlVisible(FSessionsButton, static_cast<bool>(FSessionsEditor));
  UpdateButtons();
}

int32_t TfrmUsers::SelectedUserId() const {
  // Returns 0 when no row is focused; otherwise the focused row's key.
  if (FocusedGridRow(FView) < 0) return 0;
  return static_cast<int32_t>(FocusedGridKey(FView, colId));
}

bool TfrmUsers::SelectUser(int32_t AId) {
  const bool found = AId != 0 && LocateGridKey(FView, AId, colId);
  UpdateButtons();
  return found;
}

void TfrmUsers::UpdateButtons() {
  const bool manage = CanManage();
  const int32_t selected = manage ? SelectedUserId() : 0;
  SetControlEnabled(FAddButton, manage);
  SetControlEnabled(FRolesButton, manage);
  SetControlEnabled(FSessionsButton, manage);
  SetControlEnabled(FEditButton, selected != 0);
  // Delete stays disabled on the current user's own row.
  SetControlEnabled(FDeleteButton, selected != 0 && selected != FCurrentUser.Id);
}

bool TfrmUsers::AddUser() {
  if (!CanManage() || !FEditor) return false;
  TUser user;
  user.Clear();
  // A new user starts with the must-change-password flag set before the editor sees the record.
  user.MustChangePassword = true;
  if (!FEditor(user)) return false;
  LoadUsers(user.Id);
  ShowStatus(Format(QStringLiteral("Dodano użytkownika %s."), user.Login), false);
  return true;
}

bool TfrmUsers::EditUser() {
  const int32_t id = SelectedUserId();
  const int index = IndexOfUser(FUsers, id);
  if (!CanManage() || index < 0 || !FEditor) return false;
  // Edits a copy, so a cancelled editor leaves FUsers and the row pointers unchanged.
  TUser user = FUsers[index];
  if (!FEditor(user)) return false;
  LoadUsers(user.Id);
  ShowStatus(Format(QStringLiteral("Zapisano użytkownika %s."), user.Login), false);
  return true;
}

bool TfrmUsers::DeleteUser() {
  const int32_t id = SelectedUserId();
  const int index = IndexOfUser(FUsers, id);
  if (!CanManage() || index < 0) return false;
  // A copy kept for the messages, since LoadUsers replaces FUsers.
  const TUser user = FUsers[index];
  // Refused here as well, not only by the disabled button.
  if (user.Id == FCurrentUser.Id) {
    ShowStatus(QStringLiteral("Nie możesz usunąć własnego konta."), true);
    return false;
  }
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Usunąć użytkownika %s wraz z jego uprawnieniami?"), user.DisplayName())))
    return false;
  // Only EUserError is shown; any other exception propagates.
  try {
    FRepository->Delete(user.Id);
  } catch (const EUserError& E) {
    ShowStatus(E.Message(), true);
    return false;
  }
  LoadUsers(0);
  ShowStatus(Format(QStringLiteral("Usunięto użytkownika %s."), user.Login), false);
  return true;
}

bool TfrmUsers::EditRoles() {
  if (!CanManage()) return false;
  // The focused user is read before the roles window opens, so that user can be refocused after
  // the reload.
  const int32_t id = SelectedUserId();
  if (FRolesEditor) FRolesEditor();
  LoadUsers(id);
  return true;
}

bool TfrmUsers::OpenSessions() {
  if (!CanManage() || !FSessionsEditor) return false;
  FSessionsEditor();
  return true;
}
