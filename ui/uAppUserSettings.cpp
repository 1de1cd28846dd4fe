/*
 * Keeps one process-wide current login and an optional settings store, and sends each read and
 * write either to that store or to the OS user's settings. ReadString tries the store first and
 * then the OS settings, copying a value found only there into the store. WriteString writes to the
 * store and falls back to the OS settings on any Exception. TUserSettingsStore listens to its
 * connection, so a connection destroyed first makes later calls raise EDatabaseError instead of
 * touching it. SetUser has to run before reads and writes reach anything; without a login, reads
 * return their defaults and writes are dropped.
 */
#include "ui/uAppUserSettings.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformSettings.h"

#include <QDateTime>

namespace {

// One message serves both a missing connection in the constructor and a gone or closed connection
// before each query.
const QString KNoConnection = QStringLiteral("Brak połączenia z bazą danych ustawień użytkownika.");

// The single current user and store live in a function-local static reached through State(), so
// they are built on first use.
struct TSettingsState {
  QString User;
  std::shared_ptr<IAppUserSettingsStore> Store;
};

TSettingsState& State() {
  static TSettingsState state;
  return state;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Database store

TUserSettingsStore::TUserSettingsStore(TDbConnection* AConnection, int AUserId)
    : FConnection(AConnection), FUserId(AUserId) {
  if (!AConnection) throw EArgumentNilException(KNoConnection);
  if (AUserId < 1) throw EArgumentException(QStringLiteral("Ustawienia zapisuje się tylko dla zapisanego użytkownika."));
  // The lambda captures this. When the connection is destroyed before the store, it clears
  // FConnection, the destructor then skips RemoveListener, and Prepared raises EDatabaseError.
  FListener = AConnection->AddListener([this](TDbConnectionEvent AEvent) {
    if (AEvent == ceDestroy) FConnection = nullptr;
  });
}

TUserSettingsStore::~TUserSettingsStore() {
  if (FConnection) FConnection->RemoveListener(FListener);
}

// Every query passes through this check first, so a bad key or a missing connection throws before
// any SQL runs. For example, a 201-character key raises EArgumentException.
TDbConnection& TUserSettingsStore::Prepared(const QString& AKey) const {
  if (AKey.isEmpty() || AKey.size() > MaxKeyLength)
    throw EArgumentException(Format(QStringLiteral("Niepoprawny klucz ustawienia użytkownika „%s”."), AKey));
  if (!FConnection || !FConnection->Connected()) throw EDatabaseError(KNoConnection);
  return *FConnection;
}

bool TUserSettingsStore::Read(const QString& AKey, QString& AValue) {
  // The value is cleared first so that a missing row leaves it empty, as the interface promises.
  AValue.clear();
  TDbQuery query(Prepared(AKey), QStringLiteral("SELECT wartosc FROM uzytkownik_ustawienie "
                                                "WHERE id_uzytkownik = :id_uzytkownik AND klucz = :klucz"));
  query.SetParam(QStringLiteral("id_uzytkownik"), FUserId);
  query.SetValueParam(QStringLiteral("klucz"), AKey);
  query.Open();
  // No row means the user has no such key. Any row found returns true, even when its value is
  // empty.
  if (query.Eof()) return false;
  AValue = query.FieldText(0);
  return true;
}

void TUserSettingsStore::Write(const QString& AKey, const QString& AValue) {
  TDbQuery query(Prepared(AKey), QStringLiteral("UPDATE uzytkownik_ustawienie SET wartosc = :wartosc, "
                                                "data_modyfikacji = :data_modyfikacji "
                                                "WHERE id_uzytkownik = :id_uzytkownik AND klucz = :klucz"));
  query.SetParam(QStringLiteral("id_uzytkownik"), FUserId);
  query.SetValueParam(QStringLiteral("klucz"), AKey);
  query.SetTextParam(QStringLiteral("wartosc"), AValue);
  query.SetDateTimeParam(QStringLiteral("data_modyfikacji"), QDateTime::currentDateTime());
  // The update runs first. Only when it changed no row is the same query reused as an insert, with
  // the four parameters already bound.
  if (query.ExecSQL() > 0) return;
  query.SetSQL(QStringLiteral("INSERT INTO uzytkownik_ustawienie (id_uzytkownik, klucz, wartosc, data_modyfikacji) "
                              "VALUES (:id_uzytkownik, :klucz, :wartosc, :data_modyfikacji)"));
  query.ExecSQL();
}

// ---------------------------------------------------------------------------------------------------------
// Access point

void TAppUserSettings::SetUser(const QString& ALogin, std::shared_ptr<IAppUserSettingsStore> AStore) {
  TSettingsState& state = State();
  state.User = ALogin;
  // An empty login drops the store even when one is passed, so both Clear and SetUser with an
  // empty login leave reads on their defaults.
  state.Store = ALogin.isEmpty() ? nullptr : std::move(AStore);
}

void TAppUserSettings::Clear() { SetUser(QString(), nullptr); }

QString TAppUserSettings::CurrentUser() { return State().User; }

std::shared_ptr<IAppUserSettingsStore> TAppUserSettings::Store() { return State().Store; }

QString TAppUserSettings::ReadString(const QString& AKey, const QString& ADefault) {
  const TSettingsState& state = State();
  // Without a user, the default comes back without touching the store or the OS settings.
  if (state.User.isEmpty()) return ADefault;
  // The local shared_ptr copy keeps the store alive for this call even if SetUser replaces it
  // meanwhile.
  if (const std::shared_ptr<IAppUserSettingsStore> store = state.Store) {
    try {
      QString value;
      if (store->Read(AKey, value)) return value;
      // This migrates a value found only in the OS settings: it is written into the store and
      // returned. If that Write throws, the catch falls through and the value is read from the OS
      // settings again.
      const std::optional<QString> moved = ReadFallback(AKey, state.User);
      if (!moved) return ADefault;
      store->Write(AKey, *moved);
      return *moved;
    } catch (const Exception&) {
      // the OS user's settings below
    }
  }
  // Reached when there is no store or the store failed. A value missing from the OS settings as
  // well gives ADefault.
  return ReadFallback(AKey, state.User).value_or(ADefault);
}

void TAppUserSettings::WriteString(const QString& AKey, const QString& AValue) {
  const TSettingsState& state = State();
  if (state.User.isEmpty()) return;
  // A store failure falls through to WriteFallback, and its EInOutError does reach the caller.
  if (const std::shared_ptr<IAppUserSettingsStore> store = state.Store) {
    try {
      store->Write(AKey, AValue);
      return;
    } catch (const Exception&) {
      // the OS user's settings below
    }
  }
  WriteFallback(AKey, state.User, AValue);
}

std::optional<QString> TAppUserSettings::ReadFallback(const QString& AKey, const QString& ALogin) {
  if (ALogin.isEmpty()) return std::nullopt;
  // The key selects the settings path and the login names the value within it.
  return TPlatformSettings(AKey).ReadString(ALogin);
}

void TAppUserSettings::WriteFallback(const QString& AKey, const QString& ALogin, const QString& AValue) {
  if (ALogin.isEmpty()) return;
  // The false result of TPlatformSettings::WriteString is turned into EInOutError.
  if (!TPlatformSettings(AKey).WriteString(ALogin, AValue))
    throw EInOutError(Format(QStringLiteral("Nie udało się zapisać ustawienia użytkownika „%s” na tym komputerze."), AKey));
}
