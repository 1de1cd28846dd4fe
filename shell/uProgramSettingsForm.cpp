/*
 * Builds and runs the modal program settings window. The constructor lays out seven tab pages and
 * hides all of them except the appearance page. Initialize then shows and fills each page the
 * options allow, and enables editing only where the matching CanEdit flag (or, for mail, the
 * current user being an administrator) permits. Save checks the scale, backup, white-list folder
 * and mail fields before writing anything, and on a failure switches to the failing field's tab.
 * It then writes each editable group through its own store and applies scale, theme and idle
 * timeout. Load errors go to the status line without stopping, and FStoredPassword lets an empty
 * password field mean "keep the saved one".
 */
#include "shell/uProgramSettingsForm.h"

#include "common/uFormat.h"
#include "db/uLogger.h"
#include "db/uProgramParameters.h"
#include "mail/uMailSettings.h"
#include "shell/uAppStartup.h"
#include "shell/uCeidgSettings.h"
#include "shell/uExchangeRateSettings.h"
#include "shell/uKsefStatusSettings.h"
#include "shell/uVarentaApp.h"
#include "shell/uWhiteListSettings.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppExitGuard.h"
#include "ui/uAppFolderPick.h"
#include "ui/uAppFont.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppScale.h"
#include "ui/uAppTheme.h"
#include "ui/uAppWaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Base note texts; Initialize appends an administrator suffix to them when the user may not edit,
// so the constants themselves are never changed.
const QString WhiteListNote = QStringLiteral(
    "Wspólny katalog (np. udział sieciowy) - wykaz pobiera jedno stanowisko, pozostałe korzystają z gotowych danych. "
    "Puste pole - katalog lokalny każdego komputera. Pobieranie trwające na innym stanowisku jest widoczne dla "
    "pozostałych.");
const QString CeidgNote = QStringLiteral(
    "Token API hurtowni danych CEIDG pozwala pobrać z rejestru datę rozpoczęcia działalności, właściciela i adres "
    "firmy. Token wydaje bezpłatnie CEIDG na wniosek. Puste pole - bez tokenu.");
const QString RatesNote = QStringLiteral(
    "Po zalogowaniu program sprawdza, których kursów NBP z bieżącego roku brakuje w bazie, i pobiera je. W tle - "
    "program nie czeka na to przed wyborem firmy (przydatne, gdy baza danych odpowiada wolno); brakujące kursy pojawią "
    "się po chwili. Zmiana działa od następnego uruchomienia.");
const QString MailNote = QStringLiteral(
    "Z tego konta program wysyła kody „Nie pamiętam hasła” z okna logowania (na adres e-mail użytkownika). Bez konta - "
    "poczta firmy zapisana przez administratora. Pusty serwer - konto wyłączone.");
const QString KsefNote = QStringLiteral(
    "Gdy firma loguje się do KSeF tokenem: od miesiąca przed końcem logowania tokenem pole firmy na pasku stanu "
    "pokazuje ostrzeżenie, a po tym terminie - informację o końcu logowania tokenem (pełny opis w podpowiedzi). "
    "Certyfikat KSeF zapisany w programie (logowanie i tryb offline): ostrzeżenie 30 dni przed końcem ważności, po "
    "wygaśnięciu - informacja. Ustawienie dla wszystkich stanowisk; zmiana działa od razu.");
// Starts with a space because it is appended directly after a note sentence.
const QString AdminChangesSetting = QStringLiteral(" Ustawienie zmienia administrator programu.");

// Maps the FScale combo index to a percentage for TAppScale::SetScale, e.g. index 1 gives 125;
// Save rejects indexes outside 0..2, so the lookup stays in range.
constexpr int Scales[] = {100, 125, 150};

// Ignores case and surrounding spaces, so " sqlite " also counts; decides whether the ZIP option
// is hidden and which backup-folder wording is shown.
bool IsSqliteProfile(const TDbConnectionParams& AProfile) {
  return AProfile.Provider.trimmed().compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0;
}

// Converts an exception's what() text as UTF-8 so it can be appended to a Polish status message.
QString ErrorText(const std::exception& AError) { return QString::fromUtf8(AError.what()); }

} // namespace

// The backup page needs a parameter store, a backup service and a provider that service supports;
// the && order ensures IsSupportedProvider is only called when Backup is set.
bool TProgramSettingsOptions::BackupAvailable() const {
  return Parameters && Backup && Backup->IsSupportedProvider(ConnectionParams.Provider);
}

TfrmProgramSettings::TfrmProgramSettings(QWidget* AOwner)
    : TAppCodeForm(AOwner, QStringLiteral("Parametry programu"), TVarentaApp::ProgramTitle) {
  setObjectName(QStringLiteral("frmProgramSettings"));
  // Plain dialog frame with a close button and no minimize or maximize buttons.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  SetRejectAsCancel();
  // Default clock for the last-backup line; a test may replace it, and RefreshLastBackup still
  // falls back to the real time if it is emptied.
  Clock = [] { return QDateTime::currentDateTime(); };

  // Tabbed container; each Build* call below adds one page to it, and the appearance page is added
  // first so tab index 0 selects it.
  FPages = AddGroup(Body(), QString(), ldTabbed);
  FPages->setObjectName(QStringLiteral("grpPages"));
  BuildAppearancePage();
  BuildBackupPage();
  BuildWhiteListPage();
  BuildRatesPage();
  BuildMailControls();
  BuildKsefPage();
  BuildCeidgPage();
  // Every page but appearance stays hidden until Initialize decides from the options, so a form
  // that is never initialized shows only the appearance page.
  for (TAppLayoutGroup* page : {FBackupPage, FWhiteListPage, FRatesPage, FMailPage, FKsefPage, FCeidgPage})
    page->SetLayoutVisible(false);
  FPages->SetTabIndex(0);

  // Save is the save button's callback and also fills FSaveButton and FCancelButton, which the
  // next line widens.
  AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  for (QPushButton* button : {FSaveButton, FCancelButton}) button->setMinimumWidth(TAppFont::Px(this, 110));
  // Starts with an empty, non-error status line.
  SetStatus(QString(), false);
  resize(TAppFont::Px(this, 560), TAppFont::Px(this, 300));
  // Applied last, after every control and the base size exist.
  TAppScale::ScaleForm(this);
}

TfrmProgramSettings::~TfrmProgramSettings() = default;

// The form lives on the stack with the main form as owner and is destroyed on return; the theme is
// initialized before it is built, and only an mrOk result counts as success.
bool TfrmProgramSettings::Execute(const TProgramSettingsOptions& AOptions) {
  TAppTheme::Initialize();
  TfrmProgramSettings form(TAppMainForm::Get());
  form.Initialize(AOptions);
  return TAppModal::Execute(form) == mrOk;
}

// Default options have no Parameters, so every *Shown check is false and only the appearance page
// appears.
bool TfrmProgramSettings::Execute() { return Execute(TProgramSettingsOptions()); }

// Creates a spin box with an inclusive range and a font-scaled fixed width, and puts its caption
// on the left.
QSpinBox* TfrmProgramSettings::AddSpin(TAppLayoutGroup* AGroup, const QString& ACaption, int AMinimum, int AMaximum,
                                       int AWidth) {
  auto* spin = new QSpinBox;
  spin->setRange(AMinimum, AMaximum);
  spin->setFixedWidth(TAppFont::Px(this, AWidth));
  AddItem(AGroup, spin, ACaption, ahLeft);
  return spin;
}

// ---------------------------------------------------------------------------------------------------------
// Pages

void TfrmProgramSettings::BuildAppearancePage() {
  // Reads only global state (scale, theme, idle timeout), never Parameters, which is why it is the
  // one page that always shows.
  FAppearancePage = AddGroup(FPages, QStringLiteral("Wygląd"), ldVertical);
  FAppearancePage->setObjectName(QStringLiteral("tabAppearance"));
  TAppLayoutGroup* row = AddPanel(FAppearancePage, ldHorizontal);
  QStringList scales;
  TAppScale::FillScales(scales);
  // The combo's item order must match Scales, because Save turns the selected index back into a
  // percentage through that array.
  FScale = AddCombo(row, QStringLiteral("Wielkość okien:"), scales, 100);
  FScale->setObjectName(QStringLiteral("cbScale"));
  FScale->setToolTip(QStringLiteral("Wielkość okien programu: 100%, 125% lub 150%"));
  FScale->setCurrentIndex(TAppScale::IndexOfScale(TAppScale::Current()));
  QStringList modes;
  TAppTheme::FillModes(modes);
  FTheme = AddCombo(row, QStringLiteral("Motyw:"), modes, 130);
  FTheme->setObjectName(QStringLiteral("cbTheme"));
  FTheme->setToolTip(QStringLiteral("Wygląd programu: jak w Windows, jasny lub ciemny - zapamiętany na tym komputerze"));
  // The combo index is used directly as the TAppThemeMode value, and Save casts it back after
  // checking the tmSystem..tmDark range.
  FTheme->setCurrentIndex(TAppTheme::Mode());
  AddLabel(FAppearancePage,
           QStringLiteral("Wielkość okien jest zapamiętywana przy zalogowanym użytkowniku i działa od razu po zapisie."),
           true)
      ->setObjectName(QStringLiteral("lblScaleNote"));
  // 0 to 1440 minutes (up to one day); 0 means the program never closes itself.
  FIdleMinutes = AddSpin(FAppearancePage, QStringLiteral("Zamykaj program po bezczynności (min, 0 - nie):"), 0, 1440, 80);
  FIdleMinutes->setObjectName(QStringLiteral("seIdleMinutes"));
  FIdleMinutes->setToolTip(QStringLiteral("Bez klawiatury i myszy przez tyle minut program pokaże ostrzeżenie i zamknie "
                                          "się po ") +
                           QStringLiteral("60") +
                           QStringLiteral(" s („Nie zamykaj” przerywa). 0 - program nie zamyka się sam. ") +
                           QStringLiteral("Ustawienie na tym komputerze, dla wszystkich programów QEL."));
  FIdleMinutes->setValue(TAppExitGuard::IdleMinutes());
}

void TfrmProgramSettings::BuildBackupPage() {
  FBackupPage = AddGroup(FPages, QStringLiteral("Kopie bazy danych"), ldVertical);
  FBackupPage->setObjectName(QStringLiteral("tabBackup"));
  // Toggling re-evaluates which backup controls are enabled, since frequency and keep-count depend
  // on this box.
  FBackupEnabled = AddCheck(FBackupPage, QStringLiteral("Automatyczna kopia bazy danych przy zamykaniu programu"));
  FBackupEnabled->setObjectName(QStringLiteral("chkBackupEnabled"));
  connect(FBackupEnabled, &QCheckBox::toggled, this, [this] { UpdateBackupStates(); });
  // Created empty; LoadBackup fills the captions from the backup service each time the page is
  // loaded.
  FBackupFrequency = AddCombo(FBackupPage, QStringLiteral("Częstotliwość:"), QStringList(), 300);
  FBackupFrequency->setObjectName(QStringLiteral("cbBackupFrequency"));
  FBackupFrequency->setToolTip(QStringLiteral("Jak często wykonywać kopię - zawsze przy zamykaniu programu"));
  FBackupDirectory = AddText(FBackupPage, QStringLiteral("Katalog kopii:"), 260, 300);
  FBackupDirectory->setObjectName(QStringLiteral("edBackupDirectory"));
  FBackupDirectory->setToolTip(QStringLiteral(
      "Katalog na komputerze z SQL Server, np. D:\\Kopie, albo dysk sieciowy (np. Q:\\Kopie - kopia ZIP przez "
      "program); puste - katalog kopii serwera"));
  // Adds a folder-picker button beside the directory edit, inside that edit's layout item.
  FBackupDirectoryPick = TAppFolderPick::AddButton(TAppLayoutItem::Of(FBackupDirectory), FBackupDirectory,
                                                   QStringLiteral("Katalog kopii bazy danych"), QString());
  FBackupZip = AddCheck(FBackupPage, QStringLiteral("Kopia SQL Server w pliku ZIP (SQL Server na tym komputerze)"));
  FBackupZip->setObjectName(QStringLiteral("chkBackupZip"));
  FBackupZip->setToolTip(QStringLiteral(
      "Program pakuje kopię SQL Server do pliku ZIP (kilka razy mniejszy) - tylko gdy SQL Server działa na tym "
      "komputerze; puste pole katalogu - %ProgramData%\\QEL Software\\Kopie"));
  FBackupKeepCount = AddSpin(FBackupPage, QStringLiteral("Zachowaj kopii automatycznych:"), 0, 365, 80);
  FBackupKeepCount->setObjectName(QStringLiteral("seBackupKeepCount"));
  FBackupKeepCount->setToolTip(QStringLiteral("Ile najnowszych kopii automatycznych zachować; 0 - nie usuwać starych kopii"));
  FBackupReminderDays = AddSpin(FBackupPage, QStringLiteral("Przypomnij po dniach bez kopii:"), 0, 365, 80);
  FBackupReminderDays->setObjectName(QStringLiteral("seBackupReminderDays"));
  FBackupReminderDays->setToolTip(
      QStringLiteral("Przypomnienie po zalogowaniu, gdy ostatnia kopia jest starsza; 0 - bez przypomnienia"));
  // Text set in LoadBackup, because the wording depends on the database provider.
  FBackupNote = AddLabel(FBackupPage, QString(), true);
  FBackupNote->setObjectName(QStringLiteral("lblBackupNote"));
  TAppLayoutGroup* last = AddPanel(FBackupPage, ldHorizontal);
  FLastBackup = AddLabel(last, QString(), true);
  FLastBackup->setObjectName(QStringLiteral("lblLastBackup"));
  TAppLayoutItem::Of(FLastBackup)->SetAlignVert(avCenter);
  // Runs a backup immediately with the settings as typed; placed right of the last-backup label.
  FBackupNow = AddButton(last, QStringLiteral("Wykonaj kopię teraz"), aiDatabase, [this] { BackupNow(); }, 170);
  FBackupNow->setObjectName(QStringLiteral("btnBackupNow"));
  TAppLayoutItem::Of(FBackupNow)->SetAlignHorz(ahRight);
}

void TfrmProgramSettings::BuildWhiteListPage() {
  FWhiteListPage = AddGroup(FPages, QStringLiteral("Biała lista VAT (plik płaski MF)"), ldVertical);
  FWhiteListPage->setObjectName(QStringLiteral("tabWhiteList"));
  FWhiteListAuto = AddCheck(FWhiteListPage, QStringLiteral("Pobieraj dzisiejszy wykaz automatycznie po uruchomieniu programu"));
  FWhiteListAuto->setObjectName(QStringLiteral("chkWhiteListAuto"));
  FWhiteListDirectory = AddText(FWhiteListPage, QStringLiteral("Wspólny katalog danych:"), WhiteListDirectoryMaxLength, 300);
  FWhiteListDirectory->setObjectName(QStringLiteral("edWhiteListDirectory"));
  FWhiteListDirectory->setToolTip(QStringLiteral(
      "Wspólny katalog plików białej listy dla wszystkich stanowisk, np. \\\\serwer\\QEL\\BialaLista; puste - katalog "
      "lokalny każdego komputera"));
  FWhiteListPick = TAppFolderPick::AddButton(TAppLayoutItem::Of(FWhiteListDirectory), FWhiteListDirectory,
                                             QStringLiteral("Wspólny katalog danych białej listy"), QString());
  FWhiteListNote = AddLabel(FWhiteListPage, WhiteListNote, true);
  FWhiteListNote->setObjectName(QStringLiteral("lblWhiteListNote"));
}

void TfrmProgramSettings::BuildRatesPage() {
  FRatesPage = AddGroup(FPages, QStringLiteral("Kursy walut"), ldVertical);
  FRatesPage->setObjectName(QStringLiteral("tabRates"));
  FRatesBackground = AddCheck(FRatesPage, QStringLiteral("Sprawdzaj brakujące kursy NBP w tle"));
  FRatesBackground->setObjectName(QStringLiteral("chkRatesBackground"));
  FRatesBackground->setMinimumWidth(TAppFont::Px(this, 450));
  FRatesNote = AddLabel(FRatesPage, RatesNote, true);
  FRatesNote->setObjectName(QStringLiteral("lblRatesNote"));
}

// The mail page has no caller flag of its own; it shows whenever Parameters is present, and
// editing depends on administrator status.
void TfrmProgramSettings::BuildMailControls() {
  FMailPage = AddGroup(FPages, QStringLiteral("Poczta e-mail"), ldVertical);
  FMailPage->setObjectName(QStringLiteral("tabMail"));
  FMailServer = AddText(FMailPage, QStringLiteral("Serwer SMTP:"), 200, 260);
  FMailServer->setObjectName(QStringLiteral("edMailServer"));
  TAppLayoutGroup* port = AddPanel(FMailPage, ldHorizontal);
  port->SetJoinsCaptions(true);
  // Ports 1 to 65535; LoadMail substitutes 465 when the stored port is zero or negative.
  FMailPort = AddSpin(port, QStringLiteral("Port:"), 1, 65535, 90);
  FMailPort->setObjectName(QStringLiteral("seMailPort"));
  FMailSsl = AddCheck(port, QStringLiteral("Połączenie szyfrowane (SSL/TLS)"));
  FMailSsl->setObjectName(QStringLiteral("chkMailSsl"));
  FMailSsl->setMinimumWidth(TAppFont::Px(this, 240));
  TAppLayoutItem::Of(FMailSsl)->SetAlignVert(avCenter);
  FMailUser = AddText(FMailPage, QStringLiteral("Użytkownik:"), 200, 260);
  FMailUser->setObjectName(QStringLiteral("edMailUser"));
  FMailPassword = AddText(FMailPage, QStringLiteral("Hasło:"), 0, 260);
  FMailPassword->setObjectName(QStringLiteral("edMailPassword"));
  // Masked and never filled from storage; LoadMail keeps the saved password in FStoredPassword
  // instead.
  FMailPassword->setEchoMode(QLineEdit::Password);
  FMailFromAddress = AddText(FMailPage, QStringLiteral("Adres nadawcy:"), 254, 260);
  FMailFromAddress->setObjectName(QStringLiteral("edMailFromAddress"));
  FMailFromName = AddText(FMailPage, QStringLiteral("Nazwa nadawcy:"), 100, 260);
  FMailFromName->setObjectName(QStringLiteral("edMailFromName"));
  FMailTest = AddButton(FMailPage, QStringLiteral("Wyślij test"), aiMail, [this] { SendMailTest(); }, 120);
  FMailTest->setObjectName(QStringLiteral("btnMailTest"));
  FMailTest->setFixedHeight(TAppFont::Px(this, 28));
  FMailTest->setToolTip(QStringLiteral("Wiadomość testowa na adres nadawcy - sprawdzenie ustawień przed zapisem"));
  FMailNote = AddLabel(FMailPage, MailNote, true);
  FMailNote->setObjectName(QStringLiteral("lblMailNote"));
}

void TfrmProgramSettings::BuildKsefPage() {
  FKsefPage = AddGroup(FPages, QStringLiteral("KSeF"), ldVertical);
  FKsefPage->setObjectName(QStringLiteral("tabKsef"));
  FKsefTokenWarning =
      AddCheck(FKsefPage, QStringLiteral("Ostrzeżenie o końcu logowania do KSeF (token, certyfikat) na pasku stanu"));
  FKsefTokenWarning->setObjectName(QStringLiteral("chkKsefTokenWarning"));
  FKsefTokenWarning->setMinimumWidth(TAppFont::Px(this, 450));
  FKsefNote = AddLabel(FKsefPage, KsefNote, true);
  FKsefNote->setObjectName(QStringLiteral("lblKsefNote"));
}

void TfrmProgramSettings::BuildCeidgPage() {
  FCeidgPage = AddGroup(FPages, QStringLiteral("Dane z rejestrów (CEIDG)"), ldVertical);
  FCeidgPage->setObjectName(QStringLiteral("tabCeidg"));
  FCeidgToken = AddText(FCeidgPage, QStringLiteral("Token CEIDG:"), CeidgTokenMaxLength, 300);
  FCeidgToken->setObjectName(QStringLiteral("edCeidgToken"));
  // The token is masked like a password.
  FCeidgToken->setEchoMode(QLineEdit::Password);
  FCeidgToken->setToolTip(QStringLiteral("Token API hurtowni danych CEIDG (dane firm z rejestru)"));
  FCeidgNote = AddLabel(FCeidgPage, CeidgNote, true);
  FCeidgNote->setObjectName(QStringLiteral("lblCeidgNote"));
}

// ---------------------------------------------------------------------------------------------------------
// Loading

void TfrmProgramSettings::Initialize(const TProgramSettingsOptions& AOptions) {
  // Stores a copy of the options; Save, BackupNow, RefreshLastBackup and the editability checks
  // read only this copy.
  FOptions = AOptions;
  TProgramParameters* parameters = FOptions.Parameters;
  FBackupPage->SetLayoutVisible(FOptions.BackupAvailable());
  // The ZIP option is hidden for SQLite profiles and shown for every other provider.
  SetControlVisible(FBackupZip, !IsSqliteProfile(FOptions.ConnectionParams));

  // Every optional page follows the same pattern: visibility from its *Shown check, values loaded,
  // controls enabled by its CanEdit flag, and the note extended when editing is not allowed.
  FWhiteListPage->SetLayoutVisible(FOptions.WhiteListShown());
  if (FOptions.WhiteListShown()) {
    // A read failure is shown in the status line and loading goes on, so the controls keep
    // whatever they held before.
    try {
      const TWhiteListSettings settings = LoadWhiteListSettings(parameters);
      FWhiteListAuto->setChecked(settings.AutoDownload);
      FWhiteListDirectory->setText(settings.DataDirectory);
    } catch (const std::exception& error) {
      SetStatus(QStringLiteral("Nie można odczytać ustawień białej listy: ") + ErrorText(error), true);
    }
    FWhiteListNote->SetText(WhiteListNote + (FOptions.CanEditWhiteList
                                                 ? QString()
                                                 : QStringLiteral(" Ustawienia białej listy zmienia administrator programu.")));
    SetControlEnabled(FWhiteListAuto, FOptions.CanEditWhiteList);
    SetControlEnabled(FWhiteListDirectory, FOptions.CanEditWhiteList);
  }

  // Cleared first so that a repeated Initialize, or a user who may not edit, never leaves a token
  // in the field.
  FCeidgToken->clear();
  FCeidgPage->SetLayoutVisible(FOptions.RegistriesShown());
  if (FOptions.RegistriesShown()) {
    QString error;
    // Errors come back through the out string rather than an exception.
    const QString token = LoadCeidgToken(parameters, error);
    if (!error.isEmpty()) SetStatus(error, true);
    // Only an editor sees the token itself; other users learn from the note only whether one is
    // stored, e.g. an empty token gives "brak tokenu".
    if (FOptions.CanEditRegistries) FCeidgToken->setText(token);
    SetControlEnabled(FCeidgToken, FOptions.CanEditRegistries);
    FCeidgNote->SetText(CeidgNote + (FOptions.CanEditRegistries
                                         ? QString()
                                         : QStringLiteral(" Token zmienia administrator programu (") +
                                               (token.isEmpty() ? QStringLiteral("brak tokenu")
                                                                : QStringLiteral("zapisano token")) +
                                               QStringLiteral(").")));
  }

  FRatesPage->SetLayoutVisible(FOptions.RatesShown());
  if (FOptions.RatesShown()) {
    try {
      FRatesBackground->setChecked(LoadRatesBackgroundCheck(parameters));
    } catch (const std::exception& error) {
      SetStatus(QStringLiteral("Nie można odczytać ustawień kursów walut: ") + ErrorText(error), true);
    }
    SetControlEnabled(FRatesBackground, FOptions.CanEditExchangeRates);
    FRatesNote->SetText(RatesNote + (FOptions.CanEditExchangeRates ? QString() : AdminChangesSetting));
  }

  FMailPage->SetLayoutVisible(FOptions.MailShown());
  // LoadMail decides on its own, from CurrentUserIsAdmin, whether the fields can be edited.
  if (FOptions.MailShown()) LoadMail();

  FKsefPage->SetLayoutVisible(FOptions.KsefShown());
  if (FOptions.KsefShown()) {
    try {
      FKsefTokenWarning->setChecked(LoadKsefTokenWarning(parameters));
    } catch (const std::exception& error) {
      SetStatus(QStringLiteral("Nie można odczytać ustawień KSeF: ") + ErrorText(error), true);
    }
    SetControlEnabled(FKsefTokenWarning, FOptions.CanEditKsef);
    FKsefNote->SetText(KsefNote + (FOptions.CanEditKsef ? QString() : AdminChangesSetting));
  }

  // Loads after the other pages; this fills the frequency list, applies enablement and looks up
  // the last backup for the loaded directory.
  if (FOptions.BackupAvailable()) LoadBackup();
  FPages->SetTabIndex(0);
  // Execute calls Initialize before the window is shown, so fitting here only happens when options
  // are reloaded on an open window.
  if (isVisible()) FitToContent();
}

void TfrmProgramSettings::LoadMail() {
  QString error;
  // Account 0 of the settings store; errors come back through the out string.
  const TMailSettings settings = TMailSettingsStore::Load(FOptions.Parameters, 0, error);
  if (!error.isEmpty()) SetStatus(error, true);
  // The saved password is kept only in memory and the field is left empty; MailFromFields treats
  // an empty field as "keep FStoredPassword".
  FStoredPassword = settings.Password;
  FMailPassword->clear();
  FMailServer->setText(settings.Host);
  // A stored port of zero or less, e.g. an unset value, becomes 465.
  FMailPort->setValue(settings.Port <= 0 ? 465 : settings.Port);
  FMailSsl->setChecked(settings.UseSsl);
  FMailUser->setText(settings.UserName);
  FMailFromAddress->setText(settings.FromAddress);
  // An empty sender name is shown as the program title.
  FMailFromName->setText(settings.FromName.isEmpty() ? TVarentaApp::ProgramTitle : settings.FromName);
  // Mail editing depends on the current user being an administrator, not on any option flag.
  const bool admin = CurrentUserIsAdmin;
  for (QWidget* control : std::initializer_list<QWidget*>{FMailServer, FMailPort, FMailSsl, FMailUser, FMailPassword,
                                                          FMailFromAddress, FMailFromName, FMailTest})
    SetControlEnabled(control, admin);
  QString note = MailNote;
  if (!FStoredPassword.isEmpty()) note += QStringLiteral(" Hasło zapisane - wpisz je tylko, gdy chcesz je zmienić.");
  if (!admin) note += QStringLiteral(" Konto zmienia administrator programu.");
  FMailNote->SetText(note);
}

void TfrmProgramSettings::LoadBackup() {
  // Only called when BackupAvailable is true, so Backup is set here.
  const IProgramSettingsBackup& backup = *FOptions.Backup;
  FBackupFrequency->clear();
  // Combo indexes are used as TProgramBackupFrequency values in both directions (setCurrentIndex
  // below, static_cast in BackupFromControls), so the items are added in this order.
  for (TProgramBackupFrequency frequency : {pbfEveryClose, pbfDaily, pbfWeekly})
    FBackupFrequency->addItem(backup.FrequencyCaption(frequency));
  try {
    const TProgramBackupSettings settings = backup.LoadSettings(FOptions.Parameters);
    FBackupEnabled->setChecked(settings.Enabled);
    FBackupFrequency->setCurrentIndex(settings.Frequency);
    FBackupDirectory->setText(settings.Directory);
    FBackupZip->setChecked(settings.Zip);
    FBackupKeepCount->setValue(settings.KeepCount);
    FBackupReminderDays->setValue(settings.ReminderDays);
  } catch (const std::exception& error) {
    SetStatus(QStringLiteral("Nie można odczytać ustawień kopii bazy danych: ") + ErrorText(error), true);
  }
  // SQLite keeps its backups on this computer and names the default folder derived from the
  // database path; other providers describe the server-side folder and the ZIP default.
  const QString folder =
      IsSqliteProfile(FOptions.ConnectionParams)
          ? Format(QStringLiteral("Katalog kopii jest na tym komputerze (puste pole - %s)."),
                   backup.SqliteDefaultDirectory(FOptions.ConnectionParams.Database))
          : QStringLiteral("Katalog kopii jest na komputerze z SQL Server (puste pole - katalog kopii serwera, a z kopią "
                           "w pliku ZIP - ") +
                backup.ZipDefaultDirectory() +
                QStringLiteral("); dysk sieciowy tego komputera (np. Q:) - kopia ZIP zapisywana przez program.");
  FBackupNote->SetText(QStringLiteral("Kopia wykonuje się przy zamykaniu programu. ") + folder +
                       QStringLiteral(" Usuwane są tylko najstarsze kopie automatyczne.") +
                       (FOptions.CanEditBackup ? QString()
                                               : QStringLiteral(" Ustawienia kopii zmienia administrator programu.")));
  // Enablement and the last-backup line depend on the values just loaded, so they run after them.
  UpdateBackupStates();
  RefreshLastBackup();
}

void TfrmProgramSettings::UpdateBackupStates() {
  const bool edit = FOptions.CanEditBackup;
  // Frequency and keep-count need both edit rights and the enabled box, while directory, ZIP and
  // reminder need only edit rights; users without rights do not see the backup-now button.
  const bool enabled = edit && FBackupEnabled->isChecked();
  SetControlEnabled(FBackupEnabled, edit);
  SetControlEnabled(FBackupDirectory, edit);
  SetControlEnabled(FBackupZip, edit);
  SetControlEnabled(FBackupReminderDays, edit);
  SetControlEnabled(FBackupFrequency, enabled);
  SetControlEnabled(FBackupKeepCount, enabled);
  SetControlVisible(FBackupNow, edit);
}

void TfrmProgramSettings::RefreshLastBackup() {
  // Public and also called after BackupNow, so it guards against a missing backup service itself.
  if (!FOptions.BackupAvailable()) return;
  QDateTime time;
  QString error;
  // Uses the directory as typed rather than as saved, so the line follows the folder currently in
  // the edit.
  if (FOptions.Backup->LastBackupTime(FOptions.ConnectionParams, FBackupDirectory->text().trimmed(), time, error))
    FLastBackup->SetText(FOptions.Backup->LastBackupText(time, Clock ? Clock() : QDateTime::currentDateTime()));
  else
    FLastBackup->SetText(QStringLiteral("Nie można odczytać daty ostatniej kopii: ") + error);
}

// ---------------------------------------------------------------------------------------------------------
// Saving

bool TfrmProgramSettings::BackupEditable() const { return FOptions.BackupAvailable() && FOptions.CanEditBackup; }
// Mail can only be saved or tested by an administrator, and only when the page is shown.
bool TfrmProgramSettings::MailEditable() const { return FOptions.MailShown() && CurrentUserIsAdmin; }

TProgramBackupSettings TfrmProgramSettings::BackupFromControls() const {
  TProgramBackupSettings settings;
  settings.Enabled = FBackupEnabled->isChecked();
  // Clamps the index to 0..2, e.g. an empty combo's -1 becomes 0 (every close).
  settings.Frequency = static_cast<TProgramBackupFrequency>(qBound(0, FBackupFrequency->currentIndex(), 2));
  settings.Directory = FBackupDirectory->text().trimmed();
  settings.Zip = FBackupZip->isChecked();
  settings.KeepCount = FBackupKeepCount->value();
  settings.ReminderDays = FBackupReminderDays->value();
  return settings;
}

// Validate returns an empty text when valid; otherwise the message's first word picks the field to
// focus: "Katalog" gives the directory, "Liczba" gives keep-count, and anything else gives
// reminder days.
bool TfrmProgramSettings::BackupValid() {
  const QString message = FOptions.Backup->Validate(BackupFromControls());
  if (message.isEmpty()) return true;
  SetStatus(message, true);
  FocusField(message.startsWith(QStringLiteral("Katalog"))  ? static_cast<QWidget*>(FBackupDirectory)
             : message.startsWith(QStringLiteral("Liczba")) ? static_cast<QWidget*>(FBackupKeepCount)
                                                            : static_cast<QWidget*>(FBackupReminderDays));
  return false;
}

TMailSettings TfrmProgramSettings::MailFromFields() const {
  TMailSettings settings;
  settings.Host = FMailServer->text().trimmed();
  settings.Port = FMailPort->value();
  settings.UseSsl = FMailSsl->isChecked();
  settings.UserName = FMailUser->text().trimmed();
  // An empty field keeps the saved password, e.g. a stored password with an empty field is sent or
  // saved unchanged; any typed text replaces it.
  settings.Password = FMailPassword->text().isEmpty() ? FStoredPassword : FMailPassword->text();
  settings.FromAddress = FMailFromAddress->text().trimmed();
  settings.FromName = FMailFromName->text().trimmed();
  // The program account never copies to itself, and the settings record whether an administrator
  // saved them.
  settings.CopyToSelf = false;
  settings.SavedByAdmin = CurrentUserIsAdmin;
  return settings;
}

// Switches to the tab that contains the control before focusing it, so the user can see the field
// to fix.
void TfrmProgramSettings::FocusField(QWidget* AControl) {
  for (TAppLayoutGroup* page : {FAppearancePage, FBackupPage, FWhiteListPage, FRatesPage, FMailPage, FKsefPage, FCeidgPage})
    if (page->isAncestorOf(AControl)) FPages->Tabs()->setCurrentWidget(page);
  AControl->setFocus();
}

// All checks run before any write, so a validation failure leaves every stored setting unchanged.
bool TfrmProgramSettings::Save() {
  const int scaleIndex = FScale->currentIndex();
  // Valid indexes are 0..2, matching the three entries of Scales.
  if (scaleIndex < 0 || scaleIndex >= 3) {
    SetStatus(QStringLiteral("Wybierz wielkość okien."), true);
    FocusField(FScale);
    return false;
  }
  if (BackupEditable() && !BackupValid()) return false;
  const bool whiteListEditable = FOptions.WhiteListShown() && FOptions.CanEditWhiteList;
  if (whiteListEditable) {
    QString message;
    if (!CheckWhiteListFolder(FWhiteListDirectory->text().trimmed(), message)) {
      SetStatus(message, true);
      FocusField(FWhiteListDirectory);
      return false;
    }
  }
  TMailSettings mail;
  if (MailEditable()) {
    mail = MailFromFields();
    // An empty server skips Validate and is saved as is.
    if (!mail.Host.isEmpty()) {
      if (const QString message = mail.Validate(); !message.isEmpty()) {
        SetStatus(message, true);
        // The field to focus is picked from words in the message: "hasło" gives the password,
        // "nadawcy" the sender address, "port" the port, and anything else the server.
        FocusField(message.contains(QStringLiteral("hasło"))     ? static_cast<QWidget*>(FMailPassword)
                   : message.contains(QStringLiteral("nadawcy")) ? static_cast<QWidget*>(FMailFromAddress)
                   : message.contains(QStringLiteral("port"))    ? static_cast<QWidget*>(FMailPort)
                                                                 : static_cast<QWidget*>(FMailServer));
        return false;
      }
    }
  }

  // Writes happen in this order; an exception stops the remaining writes, and groups already
  // written stay written.
  try {
    TProgramParameters* parameters = FOptions.Parameters;
    if (BackupEditable()) FOptions.Backup->SaveSettings(parameters, BackupFromControls());
    if (whiteListEditable) {
      TWhiteListSettings settings;
      settings.DataDirectory = FWhiteListDirectory->text().trimmed();
      settings.AutoDownload = FWhiteListAuto->isChecked();
      SaveWhiteListSettings(parameters, settings);
    }
    if (FOptions.RegistriesShown() && FOptions.CanEditRegistries) SaveCeidgToken(parameters, FCeidgToken->text().trimmed());
    if (FOptions.RatesShown() && FOptions.CanEditExchangeRates)
      SaveRatesBackgroundCheck(parameters, FRatesBackground->isChecked());
    if (FOptions.KsefShown() && FOptions.CanEditKsef) SaveKsefTokenWarning(parameters, FKsefTokenWarning->isChecked());
    if (MailEditable()) {
      TMailSettingsStore::Save(parameters, 0, mail);
      // After a save the new password becomes the kept one and the field is cleared, so an empty
      // field again means "keep".
      FStoredPassword = mail.Password;
      FMailPassword->clear();
    }
    // The scale is applied on every save, even when it is unchanged.
    TAppScale::SetScale(Scales[scaleIndex], true);
    const int mode = FTheme->currentIndex();
    // The theme is only set when the index is a valid mode and differs from the current one.
    if (mode >= tmSystem && mode <= tmDark && mode != TAppTheme::Mode())
      TAppTheme::SetMode(static_cast<TAppThemeMode>(mode), true);
    // The idle timeout is only written when it changed.
    if (FIdleMinutes->value() != TAppExitGuard::IdleMinutes()) TAppExitGuard::SetIdleMinutes(FIdleMinutes->value());
  } catch (const std::exception& error) {
    SetStatus(QStringLiteral("Nie udało się zapisać parametrów: ") + ErrorText(error), true);
    return false;
  }

  // Values are read back from the global state after they are applied, so the message shows what
  // actually took effect; an idle time below 1 reads as closing only by the user.
  const int idle = TAppExitGuard::IdleMinutes();
  SetStatus(Format(QStringLiteral("Zapisano. Wielkość okien: %s, motyw: %s, zamykanie programu: %s."),
                   TAppScale::ScaleText(TAppScale::Current()), TAppTheme::ModeName(TAppTheme::Mode()),
                   idle < 1 ? QStringLiteral("tylko przez użytkownika")
                            : Format(QStringLiteral("po %d min bezczynności"), idle)),
            false);
  return true;
}

// Tests the fields as typed without saving them, sending to the sender address; unlike Save it
// validates even when the server is empty.
bool TfrmProgramSettings::SendMailTest() {
  if (!MailEditable()) return false;
  const TMailSettings settings = MailFromFields();
  if (const QString message = settings.Validate(); !message.isEmpty()) {
    SetStatus(message, true);
    return false;
  }
  TMailMessage message;
  message.ToAddress = settings.FromAddress;
  message.Subject = QStringLiteral("Test poczty - ") + TVarentaApp::ProgramTitle;
  message.Body = QStringLiteral("Wiadomość testowa z programu ") + TVarentaApp::ProgramTitle +
                 QStringLiteral(" - ustawienia konta e-mail programu ") + QStringLiteral("(kody resetu hasła) działają.") +
                 QStringLiteral("\r\n\r\n") + QStringLiteral("Serwer: ") + settings.Host + QStringLiteral(", port ") +
                 QString::number(settings.Port) +
                 (settings.UseSsl ? QStringLiteral(", połączenie szyfrowane.") : QStringLiteral(", bez szyfrowania."));
  try {
    // The wait cursor object is scoped to the send.
    TAppWaitCursor wait;
    CreateMailSender()->Send(settings, message);
  } catch (const EMailError& error) {
    SetStatus(error.Message(), true);
    LogWarningFmt(QStringLiteral("Konto e-mail programu: test nieudany - %s"), error.Message());
    return false;
  }
  SetStatus(Format(QStringLiteral("Wysłano wiadomość testową na adres %s - sprawdź skrzynkę."), settings.FromAddress), false);
  LogInfoFmt(QStringLiteral("Konto e-mail programu: wysłano wiadomość testową (%s:%d)."), settings.Host, settings.Port);
  return true;
}

void TfrmProgramSettings::BackupNow() {
  // Validates the typed settings, runs one backup with them without saving them, then refreshes
  // the last-backup line.
  if (!BackupEditable() || !BackupValid()) return;
  const TProgramBackupResult result = FOptions.Backup->RunBackup(FOptions.ConnectionParams, BackupFromControls());
  SetStatus(result.Message, !result.Success);
  RefreshLastBackup();
}

void TfrmProgramSettings::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  // Keeps the theme combo in step with the current mode, and skips this when the combo does not
  // exist yet.
  if (FTheme) FTheme->setCurrentIndex(TAppTheme::Mode());
}
