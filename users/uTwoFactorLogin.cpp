/*
 * Runs the second login step against the database's two-step store, and keeps this computer's
 * trust token in the OS user's protected settings. CheckSecondStep loads the stored token and asks
 * the store what the user needs. It then lets the login go on, refuses it, asks for a code, or
 * runs the set-up through ITwoFactorPrompts. An accepted code or a completed set-up trusts the
 * computer again through TrustComputer, which calls the store's Trust before saving the token.
 * Configure puts CheckSecondStep in front of a login window's own check. Its shared state lets the
 * wrapped password change keep the trust of the user just verified.
 */
#include "users/uTwoFactorLogin.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uLogger.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformOs.h"
#include "users/uRememberedLogin.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// Tells this store's protected values apart from those of the remembered logins; never changes, or
// the tokens written before cannot be read back.
const QString KEntropyPrefix = QStringLiteral("QEL.Varenta.TrustedComputer.1|");
static_assert(sizeof("QEL.Varenta.TrustedComputer.1|") - 1 == 30);

// On load, a stored token whose "v" differs from this number is deleted.
const int KFormatVersion = 1;

const QString KCodeRefusal = QStringLiteral(
    "Logowanie przerwane - bez kodu z aplikacji Google Authenticator nie ma możliwości zalogowania na tym komputerze.");
const QString KSetupRefusal = QStringLiteral(
    "Administrator wymaga logowania dwuetapowego dla tego konta - bez jego włączenia nie ma możliwości zalogowania.");

// A function-local static makes the replacement slot exist before its first use. An empty function
// means the system's computer name is used.
std::function<QString()>& ComputerNameFunc() {
  static std::function<QString()> func;
  return func;
}

// An Exception gives its own message text; any other standard exception falls back to what(), read
// as UTF-8.
QString ErrorText(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

const QDate KSerialZero(1899, 12, 30);

// Days since 1899-12-30 with the time of day as the fraction; 0 for none.
double SerialOf(const QDateTime& AValue) {
  if (!AValue.isValid()) return 0;
  // For example, 1899-12-31 12:00 gives 1 + 43200000/86400000 = 1.5, using the value's own date
  // and time of day.
  return static_cast<double>(KSerialZero.daysTo(AValue.date())) + AValue.time().msecsSinceStartOfDay() / 86400000.0;
}

QString JsonString(const QString& AText) {
  // A one-element array is serialized compactly and its brackets are stripped, which leaves the
  // text quoted and escaped as JSON: ab becomes "ab".
  return QString::fromUtf8(QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// This is the inverse of SerialOf: 1.5 splits into 1 day and 43200000 ms, giving 1899-12-31 12:00.
// Zero, NaN and infinities give an invalid date-time.
QDateTime DateTimeOfSerial(double AValue) {
  if (AValue == 0 || !std::isfinite(AValue)) return QDateTime();
  const double days = std::floor(AValue);
  const auto msecs = static_cast<int>(std::llround((AValue - days) * 86400000.0));
  return QDateTime(KSerialZero.addDays(static_cast<qint64>(days)), QTime(0, 0)).addMSecs(msecs);
}

// The state the two wrappers of one login window share.
struct TWrapperState {
  TSecondStepPasswordProc Change;
  // The window's check as it was before Configure replaced it; this may be empty.
  TSecondStepCheckFunc Next;
  // Set by the check wrapper only after a code or set-up was accepted. The password wrapper
  // compares it with the user whose password changed.
  int32_t VerifiedUserId = 0;
  TDbConnection* Connection = nullptr;
  std::shared_ptr<ITwoFactorPrompts> Prompts;
};

} // namespace

const QString TTwoFactorLogin::RegistryKey = QStringLiteral("Software\\QEL Software\\ZaufanyKomputer");

// ---------------------------------------------------------------------------------------------------------
// The registry token

TTrustedComputerStore TTrustedComputerStore::Make(const QString& AScope, int32_t AUserId, const QString& ARegistryKey) {
  QString key = ARegistryKey;
  while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
  // The scope is trimmed and lower-cased, so case differences map to the same value name and
  // entropy.
  const QString base = AScope.trimmed().toLower() + QLatin1Char('|') + QString::number(AUserId);
  const QString valueName =
      QString::fromLatin1(QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex()).left(32);
  const QByteArray entropy = (KEntropyPrefix + key.toLower() + QLatin1Char('|') + base).toUtf8();
  TTrustedComputerStore store;
  store.FValue = TProtectedRegistryValue::Make(key, valueName, entropy);
  store.FUserId = AUserId;
  return store;
}

bool TTrustedComputerStore::Load(TTrustedComputer& AToken) const {
  AToken = TTrustedComputer();
  QString text;
  // When LoadText yields nothing, false is returned and nothing is deleted.
  if (!FValue.LoadText(text)) return false;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  if (document.isObject()) {
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("v"));
    // A version that is missing, not a number, or not 1 leaves the token empty, and the check
    // below then deletes it.
    if (version.isDouble() && version.toDouble() == KFormatVersion) {
      AToken.Selector = object.value(QStringLiteral("selector")).toString();
      AToken.Secret = object.value(QStringLiteral("secret")).toString();
      AToken.UserId = object.value(QStringLiteral("userId")).toInt(0);
      AToken.ValidTo = DateTimeOfSerial(object.value(QStringLiteral("validTo")).toDouble(0));
    }
  }
  // A token for another user is deleted too: one stored under this value for user 7 while FUserId
  // is 8 is cleared.
  if (!AToken.IsEmpty() && AToken.UserId == FUserId) return true;
  AToken = TTrustedComputer();
  FValue.Clear();
  return false;
}

void TTrustedComputerStore::Save(const TTrustedComputer& AToken) const {
  if (AToken.IsEmpty()) throw ETwoFactorError(QStringLiteral("Brak klucza zaufanego komputera."));
  // The members in a fixed order.
  const QString json = QStringLiteral("{\"v\":%1,\"selector\":%2,\"secret\":%3,\"userId\":%4,\"validTo\":%5}")
                           .arg(KFormatVersion)
                           .arg(JsonString(AToken.Selector), JsonString(AToken.Secret))
                           .arg(AToken.UserId)
                           .arg(SerialOf(AToken.ValidTo), 0, 'g', 17);
  FValue.SaveText(json);
}

void TTrustedComputerStore::Clear() const { FValue.Clear(); }

// ---------------------------------------------------------------------------------------------------------
// Helpers of the second step

std::unique_ptr<TUserTwoFactor> TTwoFactorLogin::NewTwoFactor(TDbConnection* AConnection) {
  return std::make_unique<TUserTwoFactor>(AConnection);
}

QString TTwoFactorLogin::AccountName(const QString& ALogin, const TDbConnection* AConnection) {
  QString result = ALogin.trimmed();
  if (!AConnection) return result;
  QString database = AConnection->Database().trimmed();
  // For example, login " user1 " with database "C:\Data\firm.fdb" gives "user1@firm". A name with
  // no slash or backslash, such as "sales.db", is kept whole.
  if (database.contains(QLatin1Char('\\')) || database.contains(QLatin1Char('/'))) {
    // The file name without its (last) extension.
    database = QString(database).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    const qsizetype dot = database.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) database.truncate(dot);
  }
  if (!database.isEmpty()) result += QLatin1Char('@') + database;
  return result;
}

QString TTwoFactorLogin::ComputerName() {
  const auto& func = ComputerNameFunc();
  return func ? func() : PlatformComputerName();
}

void TTwoFactorLogin::SetComputerNameFunc(std::function<QString()> AFunc) { ComputerNameFunc() = std::move(AFunc); }

TTrustedComputerStore TTwoFactorLogin::StoreFor(const TDbConnection* AConnection, int32_t AUserId) {
  return TTrustedComputerStore::Make(TRememberedLoginStore::ScopeOf(AConnection), AUserId, RegistryKey);
}

TTrustedComputer TTwoFactorLogin::LoadTrustedComputer(const TDbConnection* AConnection, int32_t AUserId) {
  TTrustedComputer token;
  try {
    // Load already clears the token when it returns false. A read failure is logged and counts as
    // no token.
    if (!StoreFor(AConnection, AUserId).Load(token)) token = TTrustedComputer();
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Nie można odczytać zaufania komputera (logowanie dwuetapowe): ") + ErrorText(E));
    token = TTrustedComputer();
  }
  return token;
}

QDateTime TTwoFactorLogin::TrustComputer(TUserTwoFactor& AStore, const TDbConnection* AConnection, int32_t AUserId) {
  try {
    const TTrustedComputerStore registry = StoreFor(AConnection, AUserId);
    // The earlier token is read before the new one is made, so its row can be deleted first.
    const TTrustedComputer earlier = LoadTrustedComputer(AConnection, AUserId);
    // One trust row per computer and user.
    if (!earlier.IsEmpty()) AStore.DeleteTrusted(earlier.Selector);
    TTrustedComputer token;
    token.UserId = AUserId;
    // Trust is called with the new token's fields, and the token saved next holds whatever they
    // contain then. Any exception in these steps ends in the warning below and an invalid
    // date-time.
    AStore.Trust(AUserId, ComputerName(), token.Selector, token.Secret, token.ValidTo);
    registry.Save(token);
    return token.ValidTo;
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Nie zapisano zaufania komputera (logowanie dwuetapowe): ") + ErrorText(E));
    return QDateTime();
  }
}

QDateTime TTwoFactorLogin::TrustedUntil(TUserTwoFactor& AStore, const TDbConnection* AConnection, int32_t AUserId) {
  const TTrustedComputer token = LoadTrustedComputer(AConnection, AUserId);
  // Only a token that the store confirms counts. The end returned is the locally stored ValidTo.
  if (!token.IsEmpty() && AStore.IsTrusted(AUserId, token.Selector, token.Secret)) return token.ValidTo;
  return QDateTime();
}

void TTwoFactorLogin::ForgetComputer(const TDbConnection* AConnection, int32_t AUserId) {
  try {
    // Only the protected value is cleared; the store is not touched here.
    StoreFor(AConnection, AUserId).Clear();
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Nie usunięto zaufania komputera z rejestru: ") + ErrorText(E));
  }
}

QString TTwoFactorLogin::LockedMessage(const QDateTime& ALockedUntil) {
  return Format(QStringLiteral("Zbyt wiele błędnych kodów - logowanie dwuetapowe zablokowane do %s. Spróbuj ponownie później."),
                TAppDateText::DateTimeText(ALockedUntil));
}

bool TTwoFactorLogin::EnableTwoFactor(TUserTwoFactor& AStore, const TDbConnection* AConnection, const TUser& AUser,
                                      bool ARequired, ITwoFactorPrompts& APrompts) {
  const QString account = AccountName(AUser.Login, AConnection);
  QStringList codes;
  // The computer is trusted only after a completed set-up. A failure in TrustComputer does not
  // change the result.
  const bool done = APrompts.RunSetup(AStore, AUser, account, ARequired, codes);
  if (done) {
    LogInfoFmt(QStringLiteral("Użytkownik %s włączył logowanie dwuetapowe (kod z aplikacji, konto %s)."), AUser.Login,
               account);
    if (!codes.isEmpty()) APrompts.ShowRecoveryCodes(AUser, codes);
    TrustComputer(AStore, AConnection, AUser.Id);
  }
  return done;
}

// ---------------------------------------------------------------------------------------------------------
// The second step

bool TTwoFactorLogin::CheckSecondStep(TDbConnection* AConnection, const TUser& AUser, QString& AMessage, bool& AVerified,
                                      ITwoFactorPrompts& APrompts) {
  AMessage.clear();
  AVerified = false;
  // With no connection or no positive user id there is nothing to check, and the login goes on.
  if (!AConnection || AUser.Id <= 0) return true;
  std::unique_ptr<TUserTwoFactor> store;
  TTwoFactorNeed need = tfnNone;
  QDateTime lockedUntil;
  try {
    store = NewTwoFactor(AConnection);
    if (!store->SchemaExists()) {
      LogWarningFmt(QStringLiteral("Logowanie użytkownika %s bez drugiego etapu - baza danych bez tabel logowania "
                                   "dwuetapowego (przed aktualizacją)."),
                    AUser.Login);
      return true;
    }
    const TTrustedComputer token = LoadTrustedComputer(AConnection, AUser.Id);
    need = store->LoginNeed(AUser.Id, token.Selector, token.Secret);
    // The lock end is read only when a code would be asked. Any exception in this block refuses
    // the login instead of skipping the step.
    if (need == tfnCode) lockedUntil = store->State(AUser.Id).LockedUntil;
  } catch (const std::exception& E) {
    AMessage = QStringLiteral("Nie udało się sprawdzić logowania dwuetapowego (błąd bazy danych). Spróbuj zalogować się "
                              "ponownie; jeżeli błąd się powtarza, skontaktuj się z administratorem.");
    LogErrorFmt(QStringLiteral("Logowanie użytkownika %s odrzucone - nie sprawdzono logowania dwuetapowego: %s"),
                AUser.Login, ErrorText(E));
    return false;
  }

  switch (need) {
  case tfnNone: return true;
  case tfnMissingSecret:
    AMessage = TwoFactorCheckText(tfcMissingSecret);
    LogErrorFmt(QStringLiteral("Logowanie użytkownika %s odrzucone - logowanie dwuetapowe włączone bez klucza aplikacji "
                               "uwierzytelniającej."),
                AUser.Login);
    return false;
  case tfnCode: {
    // A valid lock end refuses the login before the code window opens.
    if (lockedUntil.isValid()) {
      AMessage = LockedMessage(lockedUntil);
      LogWarningFmt(QStringLiteral("Logowanie użytkownika %s odrzucone - blokada kodów z aplikacji do %s."), AUser.Login,
                    TAppDateText::DateTimeText(lockedUntil));
      return false;
    }
    QString refusal;
    if (APrompts.AskCode(*store, AUser, refusal)) {
      AVerified = true;
      // Trust is renewed after every accepted code. If that fails, the login still goes on; only
      // the log line loses its date.
      const QDateTime until = TrustComputer(*store, AConnection, AUser.Id);
      LogInfoFmt(QStringLiteral("Logowanie dwuetapowe: użytkownik %s podał poprawny kod%s."), AUser.Login,
                 until.isValid() ? QStringLiteral(" - komputer zaufany do ") + TAppDateText::DateTimeText(until) : QString());
      return true;
    }
    // An empty refusal means the window was just closed, so the fixed text explains why the login
    // stops.
    AMessage = refusal.isEmpty() ? KCodeRefusal : refusal;
    LogWarningFmt(QStringLiteral("Logowanie użytkownika %s przerwane w drugim etapie: %s"), AUser.Login, AMessage);
    return false;
  }
  case tfnSetup:
    try {
      // ARequired is true here. An exception and a cancelled set-up both refuse with
      // KSetupRefusal; only the exception is logged as an error.
      if (EnableTwoFactor(*store, AConnection, AUser, true, APrompts)) {
        AVerified = true;
        return true;
      }
    } catch (const std::exception& E) {
      LogErrorFmt(QStringLiteral("Nie włączono logowania dwuetapowego użytkownika %s: %s"), AUser.Login, ErrorText(E));
      AMessage = KSetupRefusal;
      return false;
    }
    AMessage = KSetupRefusal;
    LogWarningFmt(QStringLiteral("Logowanie użytkownika %s przerwane - administrator wymaga logowania dwuetapowego, "
                                 "użytkownik go nie włączył."),
                  AUser.Login);
    return false;
  }
  // Reached only for a need value outside the cases above.
  return false;
}

void TTwoFactorLogin::Configure(ITwoFactorLoginWindow* AWindow, TDbConnection* AConnection,
                                std::shared_ptr<ITwoFactorPrompts> APrompts) {
  if (!AWindow || !AConnection || !APrompts) return;
  auto state = std::make_shared<TWrapperState>();
  state->Connection = AConnection;
  state->Prompts = std::move(APrompts);
  // The window's current check is read before it is replaced, so the wrapper calls the earlier
  // check and not itself.
  state->Next = AWindow->CheckUserFunc();
  state->VerifiedUserId = 0;
  // Both wrappers hold state through a shared pointer, so it lives as long as either hook. The
  // connection inside is not owned.
  AWindow->SetCheckUserFunc([state](const TUser& AUser, QString& AMessage) {
    AMessage.clear();
    bool verified = false;
    const bool allowed = CheckSecondStep(state->Connection, AUser, AMessage, verified, *state->Prompts);
    // Recorded only for a verified user, not for one who needed no second step.
    if (allowed && verified) state->VerifiedUserId = AUser.Id;
    // The earlier check runs only once the second step has passed.
    if (allowed && state->Next) {
      // The second step's message is cleared, so only the earlier check's message comes back.
      AMessage.clear();
      return state->Next(AUser, AMessage);
    }
    return allowed;
  });
  state->Change = AWindow->ChangePasswordProc();
  // The password change is wrapped only when the window already has one; otherwise it stays unset.
  if (state->Change) {
    AWindow->SetChangePasswordProc([state](int32_t AUserId, const QString& ANewPassword) {
      // A saved password removes the user's trusted computers; the one who has just typed a good code
      // keeps this computer.
      state->Change(AUserId, ANewPassword);
      if (state->VerifiedUserId != 0 && state->VerifiedUserId == AUserId) {
        // A fresh store on the same connection. TrustComputer deletes the earlier token's row and
        // saves a new token.
        TUserTwoFactor store(state->Connection);
        TrustComputer(store, state->Connection, AUserId);
      }
    });
  }
}
