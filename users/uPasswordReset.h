#pragma once
// Password reset by a code sent by e-mail: a 6-digit code to the address stored with the user, valid
// for 15 minutes, at most 5 wrong codes per code, a new code for the same user after 60 seconds. Only
// the SHA-256 digest of the code is kept, in memory, for the life of the object (one window). The user
// store and the mail are reached through the callbacks.
#include "mail/uMailSettings.h"
#include "users/uUser.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

class TDbConnection;
class TUserRepository;

enum TPasswordResetField { prfNone, prfLogin, prfCode, prfPassword, prfPasswordConfirm };

using TPasswordResetFindFunc = std::function<bool(const QString& ALogin, TUser& AUser)>;
using TPasswordResetSaveProc = std::function<void(int32_t AUserId, const QString& ANewPassword)>;
using TPasswordResetMailFunc = std::function<bool(const TUser& AUser, TMailSettings& ASettings, QString& AError)>;

class TPasswordReset {
public:
  static constexpr int CodeDigits = 6;
  static constexpr int CodeLifetimeSeconds = 900;
  static constexpr int ResendWaitSecondsTotal = 60;
  static constexpr int MaxWrongCodes = 5;

  // With a repository, finding and saving go to its FindByLogin and ChangePassword.
  explicit TPasswordReset(TUserRepository* AUsers = nullptr);

  TPasswordResetFindFunc FindUserFunc;
  TPasswordResetSaveProc SavePasswordProc;
  TPasswordResetMailFunc MailSettingsFunc;
  TMailSenderPtr Sender;                   // empty: CreateMailSender for each mail
  std::function<QDateTime()> NowFunc;      // empty: the local now
  std::function<QString()> ComputerNameFunc; // empty: the host name
  QString ProgramTitle;

  const TUser& User() const { return FUser; }
  const QString& Recipients() const { return FRecipients; }

  bool SendCode(const QString& ALogin, QString& AMessage, TPasswordResetField& AField);
  bool ResetPassword(const QString& ACode, const QString& ANewPassword, const QString& AConfirm, QString& AMessage,
                     TPasswordResetField& AField);
  // A code is pending, not expired, and fewer than 5 wrong codes were typed.
  bool HasCode() const;
  // Seconds until the user of the last code may ask for another.
  int32_t ResendWaitSeconds() const;

  // 4 random bytes modulo 1000000, six digits with leading zeros.
  static QString GenerateCode();
  static QString CodeFromNumber(uint32_t ANumber);
  // "j***@firma.pl, ***" for display and log.
  static QString MaskEmail(const QString& AAddresses);
  // What start-up hands the service as MailSettingsFunc: the reset-code account of the program
  // parameters on the connection, among account 0 and the firms the user may work in.
  static TPasswordResetMailFunc ProgramMailSettings(TDbConnection* AConnection);

private:
  QDateTime Now() const;
  void ForgetCode();

  TUser FUser;
  QString FRecipients;
  QString FCodeHash;
  QDateTime FSentAt;
  QDateTime FExpiresAt;
  int32_t FAttempts = 0;
};
