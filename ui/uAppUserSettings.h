#pragma once
// Settings of the program user rather than of the OS user (pinned windows, the last ribbon tab): string
// values under string keys. With a store they live in the program database, per user, and follow him to
// every computer; without one, and whenever the store fails, they live in the OS user's settings store
// below "Software\QEL Software\<key>" as one text value named after the login. A value found only there
// moves into the store the first time it is read with a store set (the old copy stays).
// User-interface thread only.
#include <QString>
#include <memory>
#include <optional>

class TDbConnection;

class IAppUserSettingsStore {
public:
  virtual ~IAppUserSettingsStore() = default;
  // True when the store holds the key (the value may then be empty); false and an empty value otherwise.
  virtual bool Read(const QString& AKey, QString& AValue) = 0;
  // Stores the value under the key, creating or replacing it.
  virtual void Write(const QString& AKey, const QString& AValue) = 0;
};

// The store on table uzytkownik_ustawienie: one row per user and key, an empty value kept as NULL.
// Writes are an update, then an insert when no row changed, without a transaction of their own. The
// connection is not owned; when it is destroyed first the store forgets it and then fails like a store
// without connection.
class TUserSettingsStore : public IAppUserSettingsStore {
public:
  static constexpr int MaxKeyLength = 200;

  // Raises EArgumentNilException without a connection and EArgumentException for a user id below 1.
  TUserSettingsStore(TDbConnection* AConnection, int AUserId);
  ~TUserSettingsStore() override;
  TUserSettingsStore(const TUserSettingsStore&) = delete;
  TUserSettingsStore& operator=(const TUserSettingsStore&) = delete;

  // Both raise EArgumentException for an empty key or one longer than MaxKeyLength, EDatabaseError when
  // the connection is gone or closed, and whatever the database raises.
  bool Read(const QString& AKey, QString& AValue) override;
  void Write(const QString& AKey, const QString& AValue) override;

  int UserId() const { return FUserId; }

private:
  TDbConnection& Prepared(const QString& AKey) const;

  TDbConnection* FConnection;
  int FUserId;
  int FListener = -1;
};

// The one access point: the current user and his store. Errors of the store never reach the caller;
// the OS user's settings take over.
class TAppUserSettings {
public:
  // The login (TUser::Login) and its store; the store is dropped with an empty login, and none means
  // the OS user's settings alone.
  static void SetUser(const QString& ALogin, std::shared_ptr<IAppUserSettingsStore> AStore = nullptr);
  // No user and no store: reads give their defaults and writes are dropped.
  static void Clear();
  static QString CurrentUser();
  static std::shared_ptr<IAppUserSettingsStore> Store();

  static QString ReadString(const QString& AKey, const QString& ADefault = QString());
  // Raises EInOutError when the value ends in the OS user's settings and they cannot be written.
  static void WriteString(const QString& AKey, const QString& AValue);

  // The value of the login in the OS user's settings under the key; none when the key or the value is
  // missing or unreadable (a stored empty text is a value).
  static std::optional<QString> ReadFallback(const QString& AKey, const QString& ALogin);
  // Raises EInOutError when it cannot be written.
  static void WriteFallback(const QString& AKey, const QString& ALogin, const QString& AValue);
};
