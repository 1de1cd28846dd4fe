/*
 * Keeps one remembered sign-in per program and connection scope in a protected registry value and
 * wires it into the login window. The store writes a token record as a small JSON text and reads
 * it back, removing any value it cannot parse. Configure reads the stored token once and hands the
 * window three callbacks: signing in with that token, remembering a user, and forgetting.
 * Remembering revokes the stored token and saves a fresh one made by the repository; forgetting
 * revokes it and clears the value. The repository creates, checks and deletes the tokens, while
 * the registry holds this computer's selector and secret.
 */
#include "users/uRememberedLogin.h"

#include "db/uLogger.h"
#include "platform/uDbConnection.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Tells this store's protected values apart from those of any other store (the trusted computers).
const QString KEntropyText = QStringLiteral("QEL.Varenta.RememberedLogin.v1.2026");
static_assert(sizeof("QEL.Varenta.RememberedLogin.v1.2026") - 1 == 35);

const int KFormatVersion = 1;

// A JSON string with every character outside 32..127 written as a \u sequence.
QString JsonString(const QString& AText) {
  QString out = QStringLiteral("\"");
  for (const QChar c : AText) {
    const char16_t code = c.unicode();
    if (code == u'"' || code == u'\\')
      out += QLatin1Char('\\') + c;
    else if (code < 32 || code > 127)
      out += QStringLiteral("\\u%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out + QLatin1Char('"');
}

QString RecordJson(const TRememberedLogin& ALogin) {
  // Each arg call fills the lowest markers still left, so the calls run in the order %1 to %6.
  return QStringLiteral("{\"v\":%1,\"selector\":%2,\"secret\":%3,\"userId\":%4,\"login\":%5,\"name\":%6}")
      .arg(KFormatVersion)
      .arg(JsonString(ALogin.Selector), JsonString(ALogin.Secret))
      .arg(ALogin.UserId)
      .arg(JsonString(ALogin.Login), JsonString(ALogin.DisplayName));
}

// The record of a stored text; false for anything that is not one.
bool ParseRecord(const QString& AText, TRememberedLogin& ALogin) {
  const QJsonDocument document = QJsonDocument::fromJson(AText.toUtf8());
  if (!document.isObject()) return false;
  const QJsonObject object = document.object();
  // A record without "v" reads as 0 and is rejected, as is any other version.
  if (object.value(QStringLiteral("v")).toInt(0) != KFormatVersion) return false;
  ALogin.Selector = object.value(QStringLiteral("selector")).toString();
  ALogin.Secret = object.value(QStringLiteral("secret")).toString();
  ALogin.UserId = object.value(QStringLiteral("userId")).toInt(0);
  ALogin.Login = object.value(QStringLiteral("login")).toString();
  ALogin.DisplayName = object.value(QStringLiteral("name")).toString();
  return !ALogin.IsEmpty();
}

} // namespace

TRememberedLoginStore TRememberedLoginStore::Make(const QString& AProgram, const QString& AScope,
                                                  const QString& ARegistryKey) {
  QString key = ARegistryKey;
  while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
  key += QLatin1Char('\\') + AProgram.trimmed();
  const QString scope = AScope.trimmed().toLower();
  // The value is named by the first 32 hex digits of the scope's SHA-256: one value per scope,
  // without the scope's text in its name.
  const QString valueName =
      QString::fromLatin1(QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha256).toHex()).left(32);
  // Key and scope are both lower-cased, so the same key or scope written in other letter case
  // gives the same entropy.
  const QByteArray entropy = KEntropyText.toUtf8() + key.toLower().toUtf8() + '|' + scope.toUtf8();
  return TRememberedLoginStore{TProtectedRegistryValue::Make(key, valueName, entropy)};
}

QString TRememberedLoginStore::ScopeOf(const TDbConnection* AConnection) {
  if (!AConnection) return QString();
  // Provider, server and database are joined with '|' and lower-cased: "X", "Srv" and "Db" give
  // "x|srv|db".
  return QStringList{AConnection->ProviderName().trimmed(), AConnection->Server().trimmed(),
                     AConnection->Database().trimmed()}
      .join(QLatin1Char('|'))
      .toLower();
}

bool TRememberedLoginStore::Load(TRememberedLogin& ALogin) const {
  // The token is cleared first, so every false return leaves it empty.
  ALogin.Clear();
  QString text;
  if (!FValue.LoadText(text)) return false;
  if (ParseRecord(text, ALogin)) return true;
  // A stored text that is not a record is removed, so later loads do not meet it again.
  ALogin.Clear();
  FValue.Clear();
  return false;
}

void TRememberedLoginStore::Save(const TRememberedLogin& ALogin) const {
  // An empty token is refused before anything is written.
  if (ALogin.IsEmpty()) throw ERememberedLogin(QStringLiteral("Brak klucza zapamiętanego logowania."));
  FValue.SaveText(RecordJson(ALogin));
}

void TRememberedLoginStore::Clear() const { FValue.Clear(); }

void TRememberedLoginSetup::Configure(IRememberedLoginWindow* AWindow, TUserRepository* ARepository,
                                      const TRememberedLoginStore& AStore, const QString& AComputerName) {
  // Without a window or a repository nothing is wired up.
  if (!AWindow || !ARepository) return;
  // The callbacks capture this copy by value, so they do not depend on the caller's store object.
  const TRememberedLoginStore store = AStore;
  const QString computer = AComputerName.trimmed();
  TRememberedLogin token;
  try {
    store.Load(token);
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Nie można odczytać zapamiętanego logowania: ") + QString::fromUtf8(E.what()));
    // A store that cannot be read leaves the window with no remembered user.
    token.Clear();
  }
  // The token of this computer, if one is stored, is revoked in the database.
  const auto revokeStored = [store, ARepository] {
    // The store is read when the callback runs, so the token revoked is whichever one was saved
    // last, not the one read at start.
    TRememberedLogin stored;
    if (store.Load(stored)) ARepository->DeleteRememberToken(stored.Selector);
  };
  // The token read above is captured by value, so this callback keeps signing in with it even
  // after a fresh one is saved.
  AWindow->SetRememberedAuthenticateFunc([ARepository, token, computer](TUser& AUser) {
    return ARepository->AuthenticateToken(token.Selector, token.Secret, computer, AUser);
  });
  AWindow->SetRememberUserProc([store, ARepository, computer, revokeStored](const TUser& AUser) {
    // The stored token is revoked before the new one is made, so replacing it never leaves the
    // earlier token valid in the database.
    revokeStored();
    TRememberedLogin fresh;
    ARepository->CreateRememberToken(AUser.Id, computer, fresh.Selector, fresh.Secret);
    fresh.UserId = AUser.Id;
    fresh.Login = AUser.Login;
    fresh.DisplayName = AUser.DisplayName();
    store.Save(fresh);
  });
  AWindow->SetForgetUserProc([store, revokeStored] {
    revokeStored();
    store.Clear();
  });
  // Only a token that loaded shows a remembered user.
  if (!token.IsEmpty()) AWindow->SetRemembered(token.Login, token.DisplayName);
}
