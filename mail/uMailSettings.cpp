/*
 * Keeps the SMTP settings of numbered mail accounts in program parameters named
 * "poczta.<account>.<key>", checks them and picks the account that may send password-reset codes.
 * Save validates and encrypts the password before writing, or deletes every key of the account
 * when the host is blank; Load reads them back with defaults and reports an unreadable password
 * through AError instead of raising. ResetCodeAccount walks the accounts AccountNumbers finds, in
 * ascending order.
 */
#include "mail/uMailSettings.h"

#include "db/uFileEncryption.h"
#include "db/uProgramParameters.h"
#include "mail/uSmtpMailSender.h"
#include "platform/uPlatformCrypto.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

// When set, CreateMailSender calls it instead of creating a TSmtpMailSender.
std::function<TMailSenderPtr()> MailSenderFactory;

namespace {

const QString KeyHost = QStringLiteral("serwer");
const QString KeyPort = QStringLiteral("port");
const QString KeySsl = QStringLiteral("ssl");
const QString KeyUser = QStringLiteral("uzytkownik");
const QString KeyPassword = QStringLiteral("haslo");
const QString KeyFrom = QStringLiteral("nadawca");
const QString KeyFromName = QStringLiteral("nadawca_nazwa");
const QString KeyCopy = QStringLiteral("kopia");
const QString KeyAdmin = QStringLiteral("administrator");

const int DefaultPort = 465;
const int MaxAddressLength = 255;

const QString NoMailText = QStringLiteral(
    "Poczta e-mail nie jest ustawiona - nie można wysłać kodu. Poproś administratora o nowe hasło (administrator "
    "ustawia konto e-mail programu w parametrach programu - zakładka „Poczta e-mail” - albo pocztę firmy).");
const QString NotByAdminText = QStringLiteral(
    "Ustawienia poczty e-mail zapisał użytkownik bez uprawnień administratora - kody resetu hasła wysyła tylko "
    "poczta zapisana przez administratora. Poproś administratora o nowe hasło albo o ponowne zapisanie ustawień "
    "poczty.");

// An empty value removes the parameter instead of storing an empty string, so blank fields and an
// empty password leave no key behind.
void SetOrDelete(TProgramParameters& AParameters, int32_t AAccount, const QString& AKey, const QString& AValue) {
  const QString Name = MailParameterName(AAccount, AKey);
  if (!AValue.isEmpty())
    AParameters.SetString(Name, AValue);
  else if (AParameters.Exists(Name))
    AParameters.Delete(Name);
}

} // namespace

bool TMailSettings::IsConfigured() const { return !Host.trimmed().isEmpty() && !FromAddress.trimmed().isEmpty(); }

// Returns the first failing check's message, empty when all pass. A password without a user name
// is allowed; a user name without a password is not.
QString TMailSettings::Validate() const {
  const QString H = Host.trimmed();
  if (H.isEmpty())
    return QStringLiteral("Podaj serwer poczty wychodzącej (SMTP), np. smtp.twojafirma.pl.");
  if (H.contains(QLatin1Char(' ')) || H.contains(QLatin1Char('/')) || MailHostForUrl(H).isEmpty())
    return QStringLiteral("Nieprawidłowa nazwa serwera SMTP - wpisz samą nazwę, bez „https://” i ukośników, "
                          "np. smtp.twojafirma.pl.");
  if (Port <= 0 || Port > 65535)
    return QStringLiteral("Podaj port serwera SMTP (zwykle 465 albo 587).");
  if (!IsValidMailAddress(FromAddress))
    return QStringLiteral("Podaj prawidłowy adres e-mail nadawcy (skrzynka firmy).");
  if (HasMailControlChars(FromName))
    return QStringLiteral("Nazwa nadawcy nie może zawierać znaków sterujących (np. końca wiersza).");
  if (!UserName.trimmed().isEmpty() && Password.isEmpty())
    return QStringLiteral("Podaj hasło do skrzynki (albo usuń nazwę użytkownika, gdy serwer nie wymaga logowania).");
  return QString();
}

QString TMailSettings::FromHeader() const {
  // Double quotes are removed so the name cannot end the quoted string early: Firma "ABC" gives
  // "Firma ABC" <addr>.
  const QString Name = QString(FromName.trimmed()).remove(QLatin1Char('"'));
  const QString Address = FromAddress.trimmed();
  if (Name.isEmpty())
    return Address;
  return QLatin1Char('"') + Name + QStringLiteral("\" <") + Address + QLatin1Char('>');
}

TMailSenderPtr CreateMailSender() {
  if (MailSenderFactory)
    return MailSenderFactory();
  return std::make_shared<TSmtpMailSender>();
}

QByteArray MailHostForUrl(const QString& AHost) {
  static const QRegularExpression Name(QStringLiteral("^[A-Za-z0-9._-]+$"));
  // Two or more colons among hex digits and dots mark an IPv6 literal, which goes out in brackets:
  // "::1" gives "[::1]".
  static const QRegularExpression Ipv6(QStringLiteral("^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*$"));
  const QString Host = AHost.trimmed();
  if (Ipv6.match(Host).hasMatch())
    return '[' + Host.toLatin1() + ']';
  if (HasMailControlChars(Host))
    return QByteArray();
  // toAce gives the ASCII form of an international name; unless it is only letters, digits, dots,
  // underscores and hyphens, the result is empty, which Validate treats as a bad host.
  const QByteArray Ace = QUrl::toAce(Host);
  return Name.match(QString::fromLatin1(Ace)).hasMatch() ? Ace : QByteArray();
}

bool HasMailControlChars(const QString& AText) {
  return std::any_of(AText.cbegin(), AText.cend(), [](QChar C) {
    const char16_t U = C.unicode();
    // C0 controls, DEL and the C1 range, plus the Unicode line and paragraph separators.
    return U < 0x20 || (U >= 0x7F && U <= 0x9F) || U == 0x2028 || U == 0x2029;
  });
}

bool IsValidMailAddress(const QString& AAddress) {
  const QString A = AAddress.trimmed();
  const qsizetype At = A.indexOf(QLatin1Char('@'));
  if (At < 1 || A.indexOf(QLatin1Char('@'), At + 1) >= 0)
    return false;
  const qsizetype Dot = A.indexOf(QLatin1Char('.'), At);
  if (Dot < At + 2)
    return false;
  return !A.endsWith(QLatin1Char('.')) && !A.contains(QLatin1Char(' ')) && !HasMailControlChars(A) &&
         A.size() < MaxAddressLength;
}

bool IsValidMailAddressList(const QString& AAddresses) {
  const QStringList Parts = SplitMailAddresses(AAddresses);
  return !Parts.isEmpty() && std::all_of(Parts.cbegin(), Parts.cend(), IsValidMailAddress);
}

QStringList SplitMailAddresses(const QString& AAddresses) {
  QStringList Result;
  for (const QString& Part : QString(AAddresses).replace(QLatin1Char(','), QLatin1Char(';')).split(QLatin1Char(';'))) {
    const QString P = Part.trimmed();
    if (!P.isEmpty())
      Result.append(P);
  }
  return Result;
}

QString NormalizeMailAddressList(const QString& AAddresses) {
  return SplitMailAddresses(AAddresses).join(QStringLiteral("; "));
}

QString MailParameterName(int32_t AAccount, const QString& AKey) {
  return QStringLiteral("poczta.") + QString::number(AAccount) + QLatin1Char('.') + AKey;
}

// An empty password stays empty, so Save deletes its key; otherwise the UTF-8 copy is wiped after
// encryption and the sealed bytes are kept as Base64.
QString EncryptMailPassword(const QString& APassword) {
  if (APassword.isEmpty())
    return QString();
  QByteArray Plain = APassword.toUtf8();
  const QByteArray Sealed = TFileEncryption::Encrypt(Plain);
  PlatformWipe(Plain);
  return QString::fromLatin1(Sealed.toBase64());
}

QString DecryptMailPassword(const QString& AStored) {
  const QString S = AStored.trimmed();
  if (S.isEmpty())
    return QString();
  const QString Damaged = QStringLiteral("Nie można odczytać zapisanego hasła poczty (dane uszkodzone) - wpisz hasło "
                                         "ponownie w ustawieniach poczty. ");
  // Strict decoding fails on any non-Base64 character instead of giving partial bytes. This
  // failure and a failed decryption both raise EMailError starting with the same request to type
  // the password again.
  const auto Decoded = QByteArray::fromBase64Encoding(S.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!Decoded)
    throw EMailError(Damaged + QStringLiteral("Zapisane hasło nie jest tekstem Base64."));
  try {
    QByteArray Plain = TFileEncryption::Decrypt(*Decoded);
    const QString Result = QString::fromUtf8(Plain);
    PlatformWipe(Plain);
    return Result;
  } catch (const Exception& E) {
    throw EMailError(Damaged + E.Message());
  }
}

TMailSettings TMailSettingsStore::Load(const TProgramParameters* AParameters, int32_t AAccount, QString& AError) {
  TMailSettings S;
  AError.clear();
  // Without parameters the result is the default settings and no error.
  if (!AParameters)
    return S;
  const auto Name = [AAccount](const QString& AKey) { return MailParameterName(AAccount, AKey); };
  S.Host = AParameters->GetString(Name(KeyHost)).trimmed();
  // Missing keys give port 465, SSL on, a copy to self and not saved by an administrator.
  S.Port = AParameters->GetInteger(Name(KeyPort), DefaultPort);
  S.UseSsl = AParameters->GetBoolean(Name(KeySsl), true);
  S.UserName = AParameters->GetString(Name(KeyUser)).trimmed();
  S.FromAddress = AParameters->GetString(Name(KeyFrom)).trimmed();
  S.FromName = AParameters->GetString(Name(KeyFromName)).trimmed();
  S.CopyToSelf = AParameters->GetBoolean(Name(KeyCopy), true);
  S.SavedByAdmin = AParameters->GetBoolean(Name(KeyAdmin), false);
  // An unreadable password leaves Password at its default and puts the message in AError; the
  // other fields are still returned.
  try {
    S.Password = DecryptMailPassword(AParameters->GetString(Name(KeyPassword)));
  } catch (const EMailError& E) {
    AError = E.Message();
  }
  return S;
}

void TMailSettingsStore::Save(TProgramParameters* AParameters, int32_t AAccount, const TMailSettings& ASettings) {
  if (!AParameters)
    throw EMailError(QStringLiteral("Parametry programu: brak połączenia z bazą danych."));
  // A blank host turns the account off: all nine keys are deleted, so AccountNumbers no longer
  // lists it.
  if (ASettings.Host.trimmed().isEmpty()) {
    for (const QString& Key : {KeyHost, KeyPort, KeySsl, KeyUser, KeyPassword, KeyFrom, KeyFromName, KeyCopy, KeyAdmin}) {
      const QString Name = MailParameterName(AAccount, Key);
      if (AParameters->Exists(Name))
        AParameters->Delete(Name);
    }
    return;
  }
  const QString Fault = ASettings.Validate();
  if (!Fault.isEmpty())
    throw EMailError(Fault);
  // Everything that can fail for a reason other than the database is done before the first write.
  const QString StoredPassword = EncryptMailPassword(ASettings.Password);
  SetOrDelete(*AParameters, AAccount, KeyHost, ASettings.Host.trimmed());
  AParameters->SetInteger(MailParameterName(AAccount, KeyPort), ASettings.Port);
  AParameters->SetBoolean(MailParameterName(AAccount, KeySsl), ASettings.UseSsl);
  SetOrDelete(*AParameters, AAccount, KeyUser, ASettings.UserName.trimmed());
  SetOrDelete(*AParameters, AAccount, KeyPassword, StoredPassword);
  SetOrDelete(*AParameters, AAccount, KeyFrom, ASettings.FromAddress.trimmed());
  SetOrDelete(*AParameters, AAccount, KeyFromName, ASettings.FromName.trimmed());
  AParameters->SetBoolean(MailParameterName(AAccount, KeyCopy), ASettings.CopyToSelf);
  AParameters->SetBoolean(MailParameterName(AAccount, KeyAdmin), ASettings.SavedByAdmin);
}

QList<int32_t> TMailSettingsStore::AccountNumbers(const TProgramParameters* AParameters) {
  QList<int32_t> Result;
  if (!AParameters)
    return Result;
  const QString Prefix = QStringLiteral("poczta.");
  const QString Suffix = QLatin1Char('.') + KeyHost;
  for (const QString& Name : AParameters->Names(Prefix)) {
    // "poczta.2.serwer" gives 2; names without a number between prefix and suffix, negatives and
    // repeats are skipped, and sorting puts account 0 first.
    if (!Name.endsWith(Suffix) || Name.size() <= Prefix.size() + Suffix.size())
      continue;
    bool Ok = false;
    const int Number = Name.mid(Prefix.size(), Name.size() - Prefix.size() - Suffix.size()).toInt(&Ok);
    if (Ok && Number >= 0 && !Result.contains(Number))
      Result.append(Number);
  }
  std::sort(Result.begin(), Result.end());
  return Result;
}

bool TMailSettingsStore::ResetCodeAccount(const TProgramParameters* AParameters, const TMailAccountTest& ATest,
                                          TMailSettings& ASettings, QString& AError) {
  ASettings = TMailSettings();
  AError = NoMailText;
  QString LoadError;
  bool SeenByUser = false;
  // Account 0 is never filtered by ATest; other accounts are skipped when ATest is given and
  // refuses them.
  for (int32_t Account : AccountNumbers(AParameters)) {
    if (Account != 0 && ATest && !ATest(Account))
      continue;
    QString Error;
    const TMailSettings S = Load(AParameters, Account, Error);
    if (!S.IsConfigured())
      continue;
    // An account whose password cannot be read is skipped, its message kept; the last such message
    // wins.
    if (!Error.isEmpty()) {
      LoadError = Error;
      continue;
    }
    // The first account saved by an administrator wins; configured ones saved by other users only
    // change the final message.
    if (S.SavedByAdmin) {
      ASettings = S;
      AError.clear();
      return true;
    }
    SeenByUser = true;
  }
  // On failure ASettings stays default; a password read error outweighs the not-by-administrator
  // message, and with neither the reply is that mail is not set up.
  if (!LoadError.isEmpty())
    AError = LoadError;
  else if (SeenByUser)
    AError = NotByAdminText;
  return false;
}
