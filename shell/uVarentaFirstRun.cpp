// TVarentaApp: the choice of the program's database when the profiles file names no default profile.
#include "shell/uVarentaApp.h"

#include "db/uAppDataFolder.h"
#include "db/uLogger.h"
#include "platform/uPlatformSystem.h"
#include "shell/uAccountingConnection.h"
#include "shell/uAppStartup.h"
#include "ui/uAppDialog.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Used for the blank lines of the first-run message, so it follows the same CR LF separator as the
// provider options below.
const QString KCrLf = QStringLiteral("\r\n");
const QString KTitle = QStringLiteral("Baza danych programu");

} // namespace

// Returns true when loading or reading the profiles file throws any std::exception, so only a file
// that loads and names no default profile gives false.
bool TVarentaApp::HasDefaultProfile(const QString& AConfigFileName) {
  try {
    TDbConnectionConfig config;
    config.LoadFromFile(AConfigFileName);
    TDbConnectionParams profile;
    return config.GetDefault(profile);
  } catch (const std::exception&) {
    return true;
  }
}

QString TVarentaApp::LocalDatabaseFolder() {
  // A non-empty override is returned as it is, with no subfolder added.
  if (!LocalDatabaseFolderOverride.isEmpty()) return LocalDatabaseFolderOverride;
  // A portable copy keeps its data beside the program; only an installed one uses the documents folder.
  const QString documents = IsInstalledCopy() ? PlatformCommonDocumentsFolder() : QString();
  // An installed copy whose common documents folder comes back empty falls through to the "Dane"
  // folder under the app data directory, just like a portable copy.
  if (!documents.isEmpty()) return QDir(documents).filePath(QStringLiteral("QEL Software/Varenta"));
  return QDir(AppDataDirectory()).filePath(QStringLiteral("Dane"));
}

QString TVarentaApp::LocalDatabaseFile() { return QDir(LocalDatabaseFolder()).filePath(QStringLiteral("Varenta.db")); }

// Only describes the SQLite file; neither the file nor its folder is created here (ChooseDatabase
// makes the folder).
TDbConnectionParams TVarentaApp::LocalDatabaseProfile(const QString& AFileName) {
  TDbConnectionParams profile;
  profile.Name = QStringLiteral("Varenta - baza lokalna");
  profile.Provider = QStringLiteral("SQLite");
  profile.Database = AFileName;
  // Provider options go one per line, separated by CR LF.
  profile.SpecificOptions = QStringLiteral("SQLite.Direct=True\r\nSQLite.ForceCreateDatabase=True\r\n"
                                           "SQLite.UseUnicode=True\r\nSQLite.ForeignKeys=True");
  return profile;
}

bool TVarentaApp::KontavioProfile(TDbConnectionParams& AProfile) { return AccountingConnectionProfile(AProfile); }

// Loads the existing file first, so other profiles are saved back with it, then adds or updates
// this profile and makes it the default by name. Any std::exception from loading or saving becomes
// false, with the error text in AError.
bool TVarentaApp::SaveDefaultProfile(const QString& AConfigFileName, const TDbConnectionParams& AProfile,
                                     QString& AError) {
  AError.clear();
  try {
    TDbConnectionConfig config;
    config.LoadFromFile(AConfigFileName);
    config.AddOrUpdate(AProfile);
    config.SetDefaultName(AProfile.Name);
    // Creates the folder of the profiles file first, so the save also works on a first run where
    // that folder does not exist yet.
    QDir().mkpath(QFileInfo(AConfigFileName).absolutePath());
    config.SaveToFile(AConfigFileName);
    return true;
  } catch (const std::exception& E) {
    AError = QStringLiteral("Nie można zapisać pliku połączeń z bazą danych: ") + QString::fromUtf8(E.what());
    return false;
  }
}

// Returns true when a default profile was saved or the connections window was shown, and false
// when the user quits or the save fails. Each option appears in the message and as a button only
// when it can be used: the accounting-database option needs a found profile, and the "other
// database" option needs the connections hook.
bool TVarentaApp::ChooseDatabase(TVarentaSession& ASession) {
  const QString localFile = LocalDatabaseFile();
  TDbConnectionParams kontavio;
  const bool found = KontavioProfile(kontavio);
  const auto& connectionsWindow = TAppStartup::Hooks().ConnectionsWindow;

  QString message = QStringLiteral("Program Varenta nie ma jeszcze bazy danych. Wybierz, gdzie zapisywać kartotekę "
                                   "towarów, dokumenty magazynowe i dane WMS:") +
                    KCrLf + KCrLf +
                    QStringLiteral("- Baza lokalna - nowa baza na tym komputerze, bez serwera SQL (plik ") +
                    QDir::toNativeSeparators(localFile) + QStringLiteral(").") + KCrLf;
  if (found)
    message += QStringLiteral("- Baza Kontavio - wspólna z księgowością (") + ConnectionDescription(kontavio) +
               QStringLiteral("): ci sami użytkownicy, firmy, kartoteka i magazyn.") + KCrLf;
  if (connectionsWindow)
    message += QStringLiteral("- Inna baza - okno połączeń (np. SQL Server w sieci - wymagany przy terminalach WMS).") +
               KCrLf;
  message += KCrLf + QStringLiteral("Bazę można później zmienić w oknie „Połączenia z bazą”.");

  TAppDialogOptions options = TAppDialog::NewOptions(dkConfirmation, message, KTitle);
  // Yes is the local database and Cancel ends the program; No and Ok are added below only when
  // their option exists.
  options.Buttons = {dbYes, dbCancel};
  options.DefaultButton = dbYes;
  options.Captions[dbYes] = QStringLiteral("Baza lokalna");
  options.Captions[dbCancel] = QStringLiteral("Zakończ program");
  if (connectionsWindow) {
    options.Buttons.Include(dbNo);
    options.Captions[dbNo] = QStringLiteral("Inna baza...");
  }
  if (found) {
    options.Buttons.Include(dbOk);
    options.Captions[dbOk] = QStringLiteral("Baza Kontavio");
  }

  TDbConnectionParams chosen;
  switch (TAppDialog::Execute(options)) {
  case mrOk:
    // Ok counts only when a profile was found; otherwise chosen keeps an empty name and leads to
    // the quit path below.
    if (!found) break;
    chosen = kontavio;
    // The copied profile is saved under this fixed name, which also becomes the default name.
    chosen.Name = QStringLiteral("Kontavio");
    break;
  case mrYes:
    chosen = LocalDatabaseProfile(localFile);
    QDir().mkpath(QFileInfo(localFile).absolutePath());
    break;
  case mrNo:
    // Returns true without saving a default here; the connections window works on the same
    // profiles file itself.
    if (!connectionsWindow) break;
    connectionsWindow(ASession.ConfigFileName);
    return true;
  default: break;
  }
  // An empty name means nothing was chosen: Cancel, a closed dialog, or a result from a button
  // that was not offered.
  if (chosen.Name.isEmpty()) {
    LogInfo(QStringLiteral("Program zamknięty - nie wybrano bazy danych."));
    return false;
  }
  QString error;
  if (!SaveDefaultProfile(ASession.ConfigFileName, chosen, error)) {
    LogError(error);
    TAppDialog::Error(error, KTitle);
    return false;
  }
  LogInfoFmt(QStringLiteral("Wybrano bazę danych programu: %s (%s)."), chosen.Name, ConnectionDescription(chosen));
  return true;
}
