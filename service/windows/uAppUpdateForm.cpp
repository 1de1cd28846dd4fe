/*
 * Runs a program update as a small state machine over three flags. StartCheck sets FChecking and
 * asks the updater, CheckDone records the release and FNewer, and StartDownload sets FDownloading.
 * DownloadProgress moves the bar, and DownloadDone asks the question before Install starts the
 * installer and closes the program. Every step ends in UpdateControls, which derives what is
 * visible and enabled from the flags, FPath and the texts, so no handler toggles controls itself.
 * The updater's callbacks capture this, and the one token FCancel passed to both calls is
 * cancelled by done and by the destructor.
 */
#include "service/windows/uAppUpdateForm.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uLogger.h"
#include "service/uServiceHttp.h"
#include "ui/uAppDialog.h"
#include "ui/uAppExitGuard.h"
#include "ui/uAppFont.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"

#include <QLocale>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// Shared by the window title and the install question, so both read the same.
const QString Caption = QStringLiteral("Aktualizacja programu");

// As the release's size: one decimal in the default locale's form, no group separators.
QString Megabytes(int64_t ABytes) {
  // 1048576 bytes make one MB: 1572864 bytes give "1.5 MB" in an English locale and "1,5 MB" in a
  // Polish one, and without group separators 1234.5 never becomes "1,234.5".
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(static_cast<double>(ABytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

TfrmAppUpdate::TfrmAppUpdate(QWidget* AOwner, const TAppMessageSettings& ASettings, const QString& AInstalledVersion,
                             IAppUpdateServerPtr AServer)
    : TAppCodeForm(AOwner, Caption, QString()), FSettings(ASettings), FInstalledVersion(AInstalledVersion.trimmed()),
      FServer(std::move(AServer)), FCancel(TAppUpdater::NewCancel()) {
  setObjectName(QStringLiteral("frmAppUpdate"));
  // A null server falls back to the HTTP transport, so Execute passes none and tests pass their
  // own.
  if (!FServer) FServer = std::make_shared<TAppUpdateHttpServer>(TServiceHttp::Address());
  BuildControls();
  // Small while there is only a line to show; CheckDone makes room for the notes.
  resize(TAppFont::Px(this, 560), TAppFont::Px(this, 200));
  TAppScale::ScaleForm(this);
  // With every flag false and the summary still empty, only the footer shows until StartCheck
  // fills the summary.
  UpdateControls();
}

TfrmAppUpdate::~TfrmAppUpdate() {
  // A check or download still running is dropped when it completes.
  FCancel->Cancel();
}

void TfrmAppUpdate::Execute(const TAppMessageSettings& ASettings, const QString& AInstalledVersion) {
  TAppSetup::Initialize();
  // A stack object: the modal loop returns before it is destroyed, and its destructor then cancels
  // any work still running.
  TfrmAppUpdate form(nullptr, ASettings, AInstalledVersion);
  // Started before the modal loop, so the window opens already showing the checking line.
  form.StartCheck();
  TAppModal::Execute(form);
}

QString TfrmAppUpdate::CheckingText() { return QStringLiteral("Sprawdzanie wersji programu na serwerze QEL..."); }

QString TfrmAppUpdate::ReleaseText(const TAppRelease& ARelease, const QString& AInstalledVersion) {
  // Any release that is not newer than the installed one gets the up-to-date line, and an empty
  // installed version is shown as "-".
  if (!ARelease.IsNewerThan(AInstalledVersion))
    return Format(QStringLiteral("Masz najnowszą wersję programu (%s)."),
                  AInstalledVersion.isEmpty() ? QStringLiteral("-") : AInstalledVersion);
  QString text = Format(QStringLiteral("Dostępna jest nowa wersja %s (%s, opublikowana %s)."), ARelease.Version,
                        ARelease.SizeText(), TAppDateText::DateText(ARelease.PublishedAt.date()));
  if (ARelease.IsRequiredFor(AInstalledVersion)) text += QStringLiteral(" Aktualizacja jest wymagana.");
  return text;
}

QString TfrmAppUpdate::ChangesText(const TAppRelease& ARelease) {
  // Example: notes "Fixes" and one change 2.1 with a valid date and notes "A" give "Fixes", a
  // blank line, "2.1 (date)", then "A". An invalid date drops the brackets, and empty notes drop
  // the last line.
  QStringList parts;
  if (!ARelease.Notes.trimmed().isEmpty()) parts << ARelease.Notes.trimmed();
  for (const TAppReleaseChange& change : ARelease.Changes) {
    QString entry = change.Version;
    if (change.PublishedAt.isValid())
      entry += QStringLiteral(" (") + TAppDateText::DateText(change.PublishedAt.date()) + QLatin1Char(')');
    if (!change.Notes.trimmed().isEmpty()) entry += QLatin1Char('\n') + change.Notes.trimmed();
    parts << entry;
  }
  return parts.join(QStringLiteral("\n\n"));
}

QString TfrmAppUpdate::ProgressText(int64_t AReceived, int64_t ATotal) {
  return Format(QStringLiteral("Pobieranie: %s z %s"), Megabytes(AReceived), Megabytes(ATotal));
}

QString TfrmAppUpdate::QuestionText(const TAppRelease& ARelease) {
  return Format(QStringLiteral("Zainstalować teraz wersję %s? Program zamknie się, a instalator uruchomi go ponownie."),
                ARelease.Version);
}

QString TfrmAppUpdate::NotStartedText() { return QStringLiteral("Instalator nie uruchomił się - spróbuj ponownie."); }

void TfrmAppUpdate::BuildControls() {
  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  FChanges = AddMemo(Body(), QString(), 220);
  FChanges->setObjectName(QStringLiteral("memChanges"));
  FChanges->setReadOnly(true);
  TAppLayoutItem::Of(FChanges)->SetAlignVert(avClient);
  FProgress = new QProgressBar;
  FProgress->setObjectName(QStringLiteral("pbDownload"));
  // Per-mille steps, so DownloadProgress can work from byte counts that may exceed an int.
  FProgress->setRange(0, 1000);
  FProgress->setTextVisible(false);
  AddItem(Body(), FProgress, QString(), ahClient);

  FInstallButton =
      AddFooterButton(QStringLiteral("Pobierz i zainstaluj"), aiDownload, [this] { StartDownload(); }, mrNone);
  FInstallButton->setObjectName(QStringLiteral("btnInstall"));
  FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrCancel);
  FCloseButton->setObjectName(QStringLiteral("btnClose"));
  SetRejectAsCancel();
  // The status line never widens the window: its text ends in an ellipsis and the hint holds it whole.
  StatusLabel()->setSizePolicy(QSizePolicy::Ignored, StatusLabel()->sizePolicy().verticalPolicy());
}

void TfrmAppUpdate::UpdateControls() {
  SetControlVisible(FSummary, !FSummary->text().isEmpty());
  // The memo shows only for a newer release that has text, so the up-to-date line stands alone.
  SetControlVisible(FChanges, FNewer && !FChanges->toPlainText().isEmpty());
  // The bar stays visible after a download ends or fails, because StartDownload sets FPath before
  // the download begins.
  SetControlVisible(FProgress, FDownloading || !FPath.isEmpty());
  SetControlVisible(FInstallButton, FNewer);
  // Shown for any newer release but disabled while a check or the download runs; together with the
  // guard in StartDownload, this prevents a second download.
  SetControlEnabled(FInstallButton, FNewer && !FChecking && !FDownloading);
}

void TfrmAppUpdate::StartCheck() {
  // Repeated calls while work runs are ignored; the state is reset only when a check really
  // starts.
  if (FChecking || FDownloading) return;
  FChecking = true;
  FNewer = false;
  // Cleared so that a failed recheck leaves no release to download: FNewer stays false and
  // FRelease empty until CheckDone succeeds.
  FRelease = TAppRelease();
  SetSummary(CheckingText(), false);
  FChanges->clear();
  SetStatus(QString(), false);
  UpdateControls();
  TAppUpdater::StartCheck(FServer, FSettings.PublicKey, FSettings.Product, TAppUpdater::Platform(), FInstalledVersion,
                          FSettings.Token(), FCancel,
                          [this](const TAppRelease& ARelease, const QString& AError) { CheckDone(ARelease, AError); });
}

void TfrmAppUpdate::CheckDone(const TAppRelease& ARelease, const QString& AError) {
  // Cleared on both paths, so the install button can be enabled again.
  FChecking = false;
  if (!AError.isEmpty()) {
    LogWarning(QStringLiteral("Nie sprawdzono wersji programu: ") + AError);
    // The error replaces the checking line in the error colour, and FNewer keeps the false set by
    // StartCheck, so the install button stays hidden.
    SetSummary(AError, true);
    UpdateControls();
    return;
  }
  FRelease = ARelease;
  FNewer = FRelease.IsNewerThan(FInstalledVersion);
  SetSummary(ReleaseText(FRelease, FInstalledVersion), false);
  FChanges->setPlainText(FNewer ? ChangesText(FRelease) : QString());
  UpdateControls();
  if (!FNewer) return;
  const QRect area = TAppFormFit::WorkArea(this);
  // The window only grows: each side becomes at least 620 by 440 font-scaled pixels and a larger
  // size is kept. A valid work area caps each side, so a 400-pixel-high area gives a height of
  // 400.
  const QSize wanted(std::max(width(), TAppFont::Px(this, 620)), std::max(height(), TAppFont::Px(this, 440)));
  resize(area.isValid() ? wanted.boundedTo(area.size()) : wanted);
  FocusControl(FInstallButton);
}

void TfrmAppUpdate::StartDownload() {
  // The same guard as the button's enabled state, for callers that call StartDownload directly.
  if (!FNewer || FChecking || FDownloading) return;
  // Set before the download so that UpdateControls shows the bar from the start.
  FPath = TAppUpdater::InstallerFileName(FRelease);
  FDownloading = true;
  FProgress->setValue(0);
  // Shows 0 of the release's announced size until the first progress report arrives.
  SetStatus(ProgressText(0, FRelease.Size), false);
  UpdateControls();
  TAppUpdater::StartDownload(
      FServer, FSettings.Token(), FRelease, FPath, FCancel,
      [this](int64_t AReceived, int64_t ATotal) { DownloadProgress(AReceived, ATotal); },
      [this](const QString& APath, const QString& AError) { DownloadDone(APath, AError); });
}

void TfrmAppUpdate::DownloadProgress(int64_t AReceived, int64_t ATotal) {
  // Received is capped at the total and scaled to 0..1000: 5242880 of 20971520 bytes gives 250. An
  // unknown or zero total leaves the bar at 0 and avoids a division by zero.
  FProgress->setValue(ATotal > 0 ? static_cast<int>(std::min<int64_t>(AReceived, ATotal) * 1000 / ATotal) : 0);
  SetStatus(ProgressText(AReceived, ATotal), false);
}

void TfrmAppUpdate::DownloadDone(const QString& APath, const QString& AError) {
  FDownloading = false;
  if (!AError.isEmpty()) {
    LogWarning(QStringLiteral("Nie pobrano aktualizacji programu: ") + AError);
    FProgress->setValue(0);
    // A failed download goes to the status line, not the summary, so the release text and notes
    // stay on screen.
    SetStatus(AError, true);
    UpdateControls();
    return;
  }
  // The path reported by the updater replaces the one planned in StartDownload.
  FPath = APath;
  FProgress->setValue(1000);
  UpdateControls();
  TAppUpdater::CleanupDownloads(FPath);
  // Declining leaves the window open with a full bar and the install button enabled, so another
  // click downloads again.
  if (TAppDialog::Confirm(QuestionText(FRelease), Caption)) Install();
}

void TfrmAppUpdate::Install() {
  // When the installer does not start, the window stays open with the status error, so the user
  // can retry or close.
  if (!TAppUpdater::RunInstaller(FPath, FRelease)) {
    LogWarning(Format(QStringLiteral("Nie uruchomiono instalatora wersji %s."), FRelease.Version));
    SetStatus(NotStartedText(), true);
    return;
  }
  LogInfo(Format(QStringLiteral("Uruchomiono instalator wersji %s; program zamyka się."), FRelease.Version));
  // The window ends first, which also cancels the token, and only then is the program closed.
  done(mrOk);
  if (CloseProgramHook)
    CloseProgramHook();
  else
    TAppExitGuard::CloseWithoutQuestion(TAppMainForm::Get());
}

void TfrmAppUpdate::SetSummary(const QString& AText, bool AIsError) {
  FSummaryIsError = AIsError;
  // The explicit palette overrides the theme's colours, which is why ThemeChanged calls SetSummary
  // again.
  FSummary->SetText(AText);
  QPalette palette = FSummary->palette();
  palette.setColor(QPalette::WindowText, AIsError ? TAppTheme::ErrorColor() : TAppTheme::TextColor());
  FSummary->setPalette(palette);
}

void TfrmAppUpdate::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  // The null check covers a call that arrives before BuildControls has created the label.
  if (FSummary) SetSummary(FSummary->text(), FSummaryIsError);
}

void TfrmAppUpdate::done(int AResult) {
  // Cancelled on every path that ends the window, before the base class closes it.
  FCancel->Cancel();
  TAppCodeForm::done(AResult);
}
