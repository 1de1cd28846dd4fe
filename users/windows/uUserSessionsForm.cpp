/*
 * Shows the sessions reported by the session lock in a grid keyed by user id, and lets an
 * administrator ask one of them to log out. The constructor builds the grid and a repeating timer
 * that calls LoadSessions; the timer starts only when CanManage holds. Each load keeps the focused
 * user where possible and rewrites the summary. LogoutSelected refuses this program's own session,
 * asks FConfirm, and calls RequestLogout with the administrator's display name. It then reloads
 * and reports whether the request was sent or the user had already gone.
 */
#include "users/windows/uUserSessionsForm.h"

#include "common/uFormat.h"
#include "db/uLogger.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "users/windows/uUserPermissionForm.h"

#include <QPushButton>
#include <QTimer>

namespace {

// Prefers the message of the program's own Exception type, and falls back to what() decoded as
// UTF-8 for any other std::exception.
QString ErrorText(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

} // namespace

TfrmUserSessions::TfrmUserSessions(QWidget* AOwner, TUserSessionLock* ALock, const TUser& ACurrentUser)
    : TAppCodeForm(AOwner, QStringLiteral("Zalogowani użytkownicy"), QString()), FLock(ALock),
      FCurrentUser(ACurrentUser) {
  setObjectName(QStringLiteral("frmUserSessions"));
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  FRefreshButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QStringLiteral("Odśwież"),
                                              aiRefresh, QString(), [this] { LoadSessions(); });
  FLogoutButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnLogout"), QStringLiteral("Wyloguj"), aiLogout,
                                             QString(), [this] { LogoutSelected(); });
  TAppGrid* grid = AddGrid(Body(), FView, 300);
  grid->setObjectName(QStringLiteral("grdSessions"));
  FView->setObjectName(QStringLiteral("tvSessions"));
  using TEntry = TUserSessionEntry;
  FColumns = std::make_unique<TAppGridColumns<TEntry>>();
  (*FColumns)
      .AddKey(colId, [](const TEntry& E) { return QVariant(E.UserId); })
      .Add(colUser, {.Caption = QStringLiteral("Użytkownik"), .Width = 200,
                     .Value = [](const TEntry& E) { return QVariant(E.UserName); }})
      .Add(colLogin, {.Caption = QStringLiteral("Login"), .Width = 120,
                      .Value = [](const TEntry& E) { return QVariant(E.Login); }})
      .Add(colComputer, {.Caption = QStringLiteral("Komputer"), .Width = 160,
                         .Value = [](const TEntry& E) { return QVariant(E.ComputerName); }})
      .Add(colStarted, {.Caption = QStringLiteral("Zalogowany od"), .Width = 140,
                        .Value = [](const TEntry& E) {
                          // An invalid start time, or one at 0 seconds since the epoch or earlier,
                          // gives an empty cell; a valid time is shown in local time.
                          return E.StartedAt.isValid() && E.StartedAt.toSecsSinceEpoch() > 0
                                     ? QVariant(E.StartedAt.toLocalTime())
                                     : QVariant();
                        },
                        .Kind = gckDateTime})
      .Add(colState, {.Caption = QStringLiteral("Stan"), .Width = 180,
                      .Value = [](const TEntry& E) {
                        // This program's own session takes precedence over a pending logout
                        // request; any other session shows an empty state.
                        if (E.IsCurrent) return QVariant(QStringLiteral("ten program"));
                        if (E.LogoutRequested) return QVariant(QStringLiteral("wylogowywanie..."));
                        return QVariant(QString());
                      }});
  FColumns->Build(FView);
  // While LoadSessions refills the grid, FLoading suppresses these updates; LoadSessions calls
  // UpdateButtons once at its end.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  FSummary->SetElideMode(Qt::ElideNone);
  FSummary->setWordWrap(true);
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Wylogowanie użytkownika"), false, QStringLiteral("Wyloguj"));
  };
  // Parented to the form, so Qt deletes it with the form; it fires every RefreshMs, that is every
  // 5000 ms.
  FTimer = new QTimer(this);
  FTimer->setObjectName(QStringLiteral("tmRefresh"));
  FTimer->setInterval(RefreshMs);
  connect(FTimer, &QTimer::timeout, this, [this] { LoadSessions(); });
  resize(TAppFont::Px(this, 860), sizeHint().height());
  TAppScale::ScaleForm(this);
  LoadSessions();
  // A non-administrator gets one load, which shows the notice, and no periodic refresh.
  if (CanManage()) FTimer->start();
}

TfrmUserSessions::~TfrmUserSessions() = default;

void TfrmUserSessions::Execute(TUserSessionLock* ALock, const TUser& ACurrentUser) {
  TAppSetup::Initialize();
  TfrmUserSessions form(nullptr, ALock, ACurrentUser);
  TAppModal::Execute(form);
}

QWidget* TfrmUserSessions::InitialControl() { return FView; }

void TfrmUserSessions::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  ReapplyUserWindowStatus(*this);
}

bool TfrmUserSessions::CanManage() const { return FLock && FCurrentUser.IsAdmin && FCurrentUser.IsActive; }

void TfrmUserSessions::LoadSessions() {
  // The focused key is read before the list is cleared, so a refresh keeps the same user focused
  // while the session exists, and otherwise focuses the first row.
  const qint64 focused = FocusedGridKey(FView, colId);
  FSessions.clear();
  QString error;
  if (CanManage()) {
    // Any std::exception from the lock is logged and shown, and leaves an empty list instead of
    // ending the refresh; later timer ticks try again.
    try {
      FSessions = FLock->Sessions();
    } catch (const std::exception& E) {
      error = QStringLiteral("Nie udało się odczytać zalogowanych użytkowników: ") + ErrorText(E);
      LogError(error);
      FSessions.clear();
    }
  }
  FLoading = true;
  FColumns->Fill(FView, FSessions);
  if (!FSessions.isEmpty() && (focused == 0 || !LocateGridKey(FView, focused, colId))) FView->FocusRecord(0);
  FLoading = false;
  // A status line is shown only on failure; a successful load leaves any earlier status in place.
  if (!error.isEmpty()) ShowUserWindowStatus(*this, error, true);
  FSummary->SetText(CanManage() ? Format(QStringLiteral("Zalogowanych: %d. Jeden użytkownik może pracować w programie tylko "
                                                       "w jednym miejscu naraz; wylogowany program uruchomi się ponownie "
                                                       "z oknem logowania."),
                                         static_cast<int>(FSessions.size()))
                                : QStringLiteral("Lista zalogowanych jest dostępna tylko dla administratora."));
  UpdateButtons();
}

QString TfrmUserSessions::SummaryText() const { return FSummary->text(); }

int TfrmUserSessions::SelectedIndex() const {
  // A row must be focused. Its key is then matched against FSessions by UserId, so if two entries
  // share one user id, the first one wins.
  if (FocusedGridRow(FView) < 0) return -1;
  const qint64 id = FocusedGridKey(FView, colId);
  for (int i = 0; i < FSessions.size(); ++i)
    if (FSessions[i].UserId == id) return i;
  return -1;
}

bool TfrmUserSessions::SelectUser(int32_t AUserId) {
  const bool found = LocateGridKey(FView, AUserId, colId);
  UpdateButtons();
  return found;
}

void TfrmUserSessions::UpdateButtons() {
  const bool manage = CanManage();
  const int index = SelectedIndex();
  SetControlEnabled(FRefreshButton, manage);
  // The logout button stays disabled for this program's own session even when it is focused.
  SetControlEnabled(FLogoutButton, manage && index >= 0 && !FSessions[index].IsCurrent);
}

bool TfrmUserSessions::LogoutSelected() {
  const int index = SelectedIndex();
  if (!CanManage() || index < 0) return false;
  // Copied because LoadSessions below replaces FSessions.
  const TUserSessionEntry entry = FSessions[index];
  if (entry.IsCurrent) {
    ShowUserWindowStatus(*this, QStringLiteral("Nie można wylogować własnej sesji - użyj zmiany użytkownika."), true);
    return false;
  }
  // Empty when the computer name is unknown; otherwise a parenthesised computer name that is added
  // to both the question and the log line.
  const QString computer =
      entry.ComputerName.isEmpty() ? QString() : QStringLiteral(" (komputer ") + entry.ComputerName + QStringLiteral(")");
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Wylogować użytkownika %s%s? Zmiany niezapisane w oknach otwartych w "
                                                   "jego programie mogą zostać utracone."),
                                    entry.UserName, computer)))
    return false;
  // Any exception from RequestLogout is logged with the login and shown, and the list is not
  // reloaded.
  bool requested = false;
  try {
    requested = FLock->RequestLogout(entry.UserId, FCurrentUser.DisplayName());
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Nie udało się wylogować użytkownika %s: %s"), entry.Login, ErrorText(E));
    ShowUserWindowStatus(*this, QStringLiteral("Nie udało się wylogować użytkownika: ") + ErrorText(E), true);
    return false;
  }
  // A false result is treated as the user no longer being logged in: the list is reloaded to drop
  // the entry, and the method returns false.
  if (!requested) {
    LoadSessions();
    ShowUserWindowStatus(*this, Format(QStringLiteral("Użytkownik %s nie jest już zalogowany."), entry.UserName), false);
    return false;
  }
  LogInfoFmt(QStringLiteral("Administrator %s wylogował użytkownika %s%s."), FCurrentUser.Login, entry.Login, computer);
  // Reloaded so the grid shows whatever state the lock now reports for that user.
  LoadSessions();
  ShowUserWindowStatus(*this,
                       Format(QStringLiteral("Wysłano wylogowanie użytkownika %s - jego program wyloguje się w ciągu "
                                             "kilku sekund."),
                              entry.UserName),
                       false);
  return true;
}
