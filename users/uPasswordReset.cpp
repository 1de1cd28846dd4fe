/*
 * Drives a password reset in two calls on one object. SendCode finds the user, checks the account,
 * its address and the resend wait, fetches a mail account and mails a fresh code, and only then
 * records the user, the code's SHA-256 digest and its times. ResetPassword checks the typed code
 * against that digest and saves the new password through SavePasswordProc. The pending code lives
 * in FCodeHash, FExpiresAt and FAttempts, which ForgetCode clears together, while FUser and
 * FSentAt survive it, so the resend wait still applies. Time comes from Now, so a clock set in
 * NowFunc drives both expiry and waiting.
 */
#include "users/uPasswordReset.h"

#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "db/uLogger.h"
#include "db/uProgramParameters.h"
#include "platform/uPlatformOs.h"
#include "users/uUserRepository.h"

#include <QCryptographicHash>

namespace {

// 15 for the 900-second lifetime; the mail and the messages quote it in whole minutes.
const int LifetimeMinutes = TPasswordReset::CodeLifetimeSeconds / 60;

QString CodeDigest(const QString& ACode) {
  return QString::fromLatin1(QCryptographicHash::hash(ACode.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

TPasswordReset::TPasswordReset(TUserRepository* AUsers) {
  FUser.Clear();
  // Without a repository the two callbacks stay empty for the caller to set; SendCode raises
  // EUserError while FindUserFunc is empty.
  if (AUsers) {
    FindUserFunc = [AUsers](const QString& ALogin, TUser& AUser) { return AUsers->FindByLogin(ALogin, AUser); };
    SavePasswordProc = [AUsers](int32_t AId, const QString& APassword) { AUsers->ChangePassword(AId, APassword); };
  }
}

QDateTime TPasswordReset::Now() const { return NowFunc ? NowFunc() : QDateTime::currentDateTime(); }

void TPasswordReset::ForgetCode() {
  FCodeHash.clear();
  FExpiresAt = QDateTime();
  FAttempts = 0;
}

bool TPasswordReset::HasCode() const {
  // All three must hold: a code typed wrong five times, or past FExpiresAt, counts as none even
  // before ResetPassword forgets it.
  return !FCodeHash.isEmpty() && Now() < FExpiresAt && FAttempts < MaxWrongCodes;
}

int32_t TPasswordReset::ResendWaitSeconds() const {
  if (!FSentAt.isValid())
    return 0;
  const QDateTime N = Now();
  // A clock set back before the send time gives no wait instead of a negative or overlong one.
  if (N < FSentAt)
    return 0;
  const qint64 Passed = FSentAt.secsTo(N);
  // Sent at 10:00:00 and asked at 10:00:45, Passed is 45 and the wait 15; from 60 seconds on it is
  // 0.
  return Passed < ResendWaitSecondsTotal ? static_cast<int32_t>(ResendWaitSecondsTotal - Passed) : 0;
}

QString TPasswordReset::GenerateCode() {
  const QByteArray Bytes = TFileEncryption::RandomBytes(4);
  uint32_t Number = 0;
  // The four bytes are read most significant first into one 32-bit number.
  for (char B : Bytes)
    Number = (Number << 8) | static_cast<uint8_t>(B);
  return CodeFromNumber(Number);
}

QString TPasswordReset::CodeFromNumber(uint32_t ANumber) {
  // The remainder keeps six decimal digits and arg pads on the left: 4294967295 gives "967295" and
  // 42 gives "000042".
  return QStringLiteral("%1").arg(ANumber % 1000000u, CodeDigits, 10, QLatin1Char('0'));
}

QString TPasswordReset::MaskEmail(const QString& AAddresses) {
  QStringList Masked;
  for (const QString& Part : QString(AAddresses).replace(QLatin1Char(','), QLatin1Char(';')).split(QLatin1Char(';'))) {
    const QString P = Part.trimmed();
    if (P.isEmpty())
      continue;
    const qsizetype At = P.indexOf(QLatin1Char('@'));
    Masked.append(At < 1 ? QStringLiteral("***") : P.left(1) + QStringLiteral("***") + P.mid(At));
  }
  return Masked.join(QStringLiteral(", "));
}

TPasswordResetMailFunc TPasswordReset::ProgramMailSettings(TDbConnection* AConnection) {
  // The connection pointer is captured and the parameters are read anew on each call, so the
  // connection must outlive the returned function.
  return [AConnection](const TUser& AUser, TMailSettings& ASettings, QString& AError) {
    const TProgramParameters Parameters(AConnection);
    return TMailSettingsStore::ResetCodeAccount(
        &Parameters, [&AUser](int32_t AFirm) { return AUser.HasCompanyAccess(AFirm); }, ASettings, AError);
  };
}

bool TPasswordReset::SendCode(const QString& ALogin, QString& AMessage, TPasswordResetField& AField) {
  AMessage.clear();
  // AField names the input at fault: the login for every check about the user, then prfNone from
  // the resend wait on, where the login is not wrong.
  AField = prfLogin;
  const QString Login = ALogin.trimmed();
  if (Login.isEmpty()) {
    AMessage = QStringLiteral("Podaj login.");
    return false;
  }
  if (!FindUserFunc)
    throw EUserError(QStringLiteral("Reset hasła nie ma ustawionego wyszukiwania użytkownika."));
  TUser Found;
  try {
    if (!FindUserFunc(Login, Found)) {
      AMessage = Format(QStringLiteral("Nie ma użytkownika o loginie %s."), Login);
      return false;
    }
  } catch (const std::exception& E) {
    AMessage = QStringLiteral("Nie można odczytać użytkownika: ") + QString::fromUtf8(E.what());
    return false;
  }
  if (!Found.IsActive) {
    AMessage = Format(QStringLiteral("Konto %s jest nieaktywne - nie można zmienić hasła."), Found.Login);
    return false;
  }
  // The wait applies only to the user of the last sent code; another login is not held back.
  if (FSentAt.isValid() && Found.Id == FUser.Id && ResendWaitSeconds() > 0) {
    AField = prfNone;
    AMessage = Format(QStringLiteral("Kod został już wysłany - kolejny możesz wysłać za %d s."), ResendWaitSeconds());
    return false;
  }
  const QString Recipient = Found.Email.trimmed();
  if (!IsValidMailAddress(Recipient)) {
    AMessage = Found.IsAdmin
                   ? Format(QStringLiteral("Administrator %s nie ma adresu e-mail w kartotece użytkowników - nie można "
                                           "wysłać kodu."), Found.Login)
                   : Format(QStringLiteral("Użytkownik %s nie ma adresu e-mail w kartotece użytkowników - nowe hasło "
                                           "nada administrator (Użytkownicy - Zmień)."), Found.Login);
    return false;
  }

  AField = prfNone;
  TMailSettings Account;
  try {
    QString Error;
    // An empty MailSettingsFunc counts as no mail account; the callback's own error text wins over
    // the default message.
    if (!MailSettingsFunc || !MailSettingsFunc(Found, Account, Error)) {
      AMessage = Error.isEmpty() ? QStringLiteral("Poczta e-mail nie jest ustawiona - nie można wysłać kodu.") : Error;
      return false;
    }
  } catch (const std::exception& E) {
    AMessage = QStringLiteral("Nie można odczytać ustawień poczty: ") + QString::fromUtf8(E.what());
    return false;
  }

  const QString Code = GenerateCode();
  QString Title = ProgramTitle.trimmed();
  if (Title.isEmpty())
    Title = QStringLiteral("program QEL");
  const QString Computer = ComputerNameFunc ? ComputerNameFunc() : PlatformComputerName();
  TMailMessage Mail;
  Mail.ToAddress = Recipient;
  Mail.Subject = QStringLiteral("Kod do ustawienia nowego hasła - ") + Title;
  Mail.Body = QStringList{
      QStringLiteral("Dzień dobry,"), QString(),
      Format(QStringLiteral("kod do ustawienia nowego hasła użytkownika %s w programie %s:"), Found.Login, Title),
      QString(), QStringLiteral("    ") + Code, QString(),
      Format(QStringLiteral("Kod jest ważny %d minut. Jeśli nie prosisz o nowe hasło, zignoruj tę wiadomość - "
                            "dotychczasowe hasło nadal działa."), LifetimeMinutes),
      QString(), QStringLiteral("Komputer: ") + Computer}.join(QStringLiteral("\r\n"));
  const QString Masked = MaskEmail(Recipient);
  try {
    // A set Sender is used for every mail; otherwise a new sender is created for this one.
    const TMailSenderPtr Mailer = Sender ? Sender : CreateMailSender();
    Mailer->Send(Account, Mail);
  } catch (const std::exception& E) {
    const QString Error = QString::fromUtf8(E.what());
    // The log gets only the masked address.
    LogWarningFmt(QStringLiteral("Reset hasła użytkownika %s: nie udało się wysłać kodu na adres %s - %s"), Found.Login,
                  Masked, Error);
    AMessage = QStringLiteral("Nie udało się wysłać kodu: ") + Error;
    return false;
  }

  // Nothing is recorded until the mail has gone, so a failed send leaves any earlier code valid.
  // One Now value sets both the send time and the expiry 15 minutes later.
  const QDateTime SentAt = Now();
  FUser = Found;
  FRecipients = Recipient;
  FCodeHash = CodeDigest(Code);
  FSentAt = SentAt;
  FExpiresAt = SentAt.addSecs(CodeLifetimeSeconds);
  // A new code starts with the full five wrong-code tries.
  FAttempts = 0;
  LogInfoFmt(QStringLiteral("Reset hasła: wysłano kod użytkownikowi %s na adres %s (nadawca %s)."), Found.Login, Masked,
             MaskEmail(Account.FromAddress));
  AMessage = Format(QStringLiteral("Kod wysłano na adres %s. Kod jest ważny %d minut."), Masked, LifetimeMinutes);
  return true;
}

bool TPasswordReset::ResetPassword(const QString& ACode, const QString& ANewPassword, const QString& AConfirm,
                                   QString& AMessage, TPasswordResetField& AField) {
  AMessage.clear();
  AField = prfCode;
  // An empty digest means no code was sent, or it was forgotten after use, expiry or the last
  // allowed wrong try.
  if (FCodeHash.isEmpty()) {
    AMessage = QStringLiteral("Najpierw wyślij kod na adres e-mail.");
    AField = prfLogin;
    return false;
  }
  if (Now() >= FExpiresAt) {
    ForgetCode();
    AMessage = QStringLiteral("Kod wygasł - wyślij nowy kod.");
    return false;
  }
  // The new passwords are checked before the code, so a mistyped password costs no try.
  const TUserValidationResult Check = ValidatePasswordPair(ANewPassword, AConfirm);
  if (Check.HasError()) {
    AMessage = Check.Message;
    AField = Check.Field == ufPasswordConfirm ? prfPasswordConfirm : prfPassword;
    return false;
  }
  QString Typed = ACode;
  // Spaces and hyphens are dropped, so "123 456" and "123-456" both match the code "123456".
  Typed.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
  if (CodeDigest(Typed.trimmed()) == FCodeHash) {
    if (!SavePasswordProc)
      throw EUserError(QStringLiteral("Reset hasła nie ma ustawionego zapisu hasła."));
    AField = prfNone;
    try {
      SavePasswordProc(FUser.Id, ANewPassword);
    } catch (const std::exception& E) {
      const QString Error = QString::fromUtf8(E.what());
      LogErrorFmt(QStringLiteral("Reset hasła użytkownika %s: nie udało się zapisać hasła - %s"), FUser.Login, Error);
      AMessage = QStringLiteral("Nie udało się zapisać hasła: ") + Error;
      return false;
    }
    // The code is forgotten only after a successful save, so it cannot set a password twice.
    ForgetCode();
    LogInfoFmt(QStringLiteral("Użytkownik %s ustawił nowe hasło kodem wysłanym e-mailem."), FUser.Login);
    AMessage = Format(QStringLiteral("Ustawiono nowe hasło użytkownika %s - zaloguj się nowym hasłem."), FUser.Login);
    return true;
  }
  ++FAttempts;
  LogWarningFmt(QStringLiteral("Reset hasła użytkownika %s: błędny kod (próba %d z %d)."), FUser.Login, FAttempts,
                MaxWrongCodes);
  // With five tries allowed, the third wrong code reports 2 left and the fifth forgets the code.
  if (FAttempts < MaxWrongCodes) {
    AMessage = Format(QStringLiteral("Nieprawidłowy kod. Pozostało prób: %d."), MaxWrongCodes - FAttempts);
  } else {
    ForgetCode();
    AMessage = QStringLiteral("Nieprawidłowy kod - wykorzystano limit prób. Wyślij nowy kod.");
  }
  return false;
}
