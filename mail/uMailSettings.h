#pragma once
// Mail accounts and the messages the program sends. An account lives in the program parameters under
// "poczta.<number>.<key>"; account 0 is the program's own, an account numbered with a firm's id belongs
// to that firm. The password is stored encrypted (TFileEncryption) as Base64. A message goes out
// through a replaceable IMailSender; CreateMailSender gives the standard SMTP sender.
#include "common/uException.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TProgramParameters;

VARENTA_DECLARE_EXCEPTION(EMailError, Exception);

struct TMailSettings {
  QString Host;
  int32_t Port = 0;
  bool UseSsl = false;
  QString UserName;     // empty: no authentication
  QString Password;     // plain text in memory only
  QString FromAddress;
  QString FromName;     // may be empty
  bool CopyToSelf = false;
  bool SavedByAdmin = false;

  // Host and FromAddress, trimmed, both filled in.
  bool IsConfigured() const;
  // The first problem of the settings; empty when they are usable.
  QString Validate() const;
  // "\"Name\" <address>", or the trimmed address alone without a name.
  QString FromHeader() const;
};

struct TMailMessage {
  QString ToAddress;  // one or more addresses separated by ";" or ","
  QString CcAddress;  // same form; may be empty
  QString Subject;
  QString Body;       // plain text
  QStringList Attachments; // file paths
};

// Sends a message or raises EMailError.
class IMailSender {
public:
  virtual ~IMailSender() = default;
  virtual void Send(const TMailSettings& ASettings, const TMailMessage& AMessage) = 0;
};
using TMailSenderPtr = std::shared_ptr<IMailSender>;

// Program-wide; empty at start. When set, CreateMailSender returns what it makes.
extern std::function<TMailSenderPtr()> MailSenderFactory;
// The factory's sender when one is set, otherwise a new standard SMTP sender.
TMailSenderPtr CreateMailSender();

// True when the text holds a control character (CR, LF, tab, any other C0/C1 code or DEL).
bool HasMailControlChars(const QString& AText);
bool IsValidMailAddress(const QString& AAddress);
// The server name as it goes into a URL: ASCII (IDNA), an IPv6 literal in brackets; empty for a name
// that holds anything else (a port, a user, a path).
QByteArray MailHostForUrl(const QString& AHost);
// At least one address, and every address valid.
bool IsValidMailAddressList(const QString& AAddresses);
// Every "," read as ";", split at ";", each part trimmed, empty parts dropped.
QStringList SplitMailAddresses(const QString& AAddresses);
// The parts joined with "; ".
QString NormalizeMailAddressList(const QString& AAddresses);
QString MailParameterName(int32_t AAccount, const QString& AKey);

// The stored form of a password and back; reading damaged data raises EMailError.
QString EncryptMailPassword(const QString& APassword);
QString DecryptMailPassword(const QString& AStored);

// Says whether an account number (a firm id) may be used.
using TMailAccountTest = std::function<bool(int32_t AAccount)>;

class TMailSettingsStore {
public:
  TMailSettingsStore() = delete;

  // The account's settings; an unreadable password comes back empty with the reason in AError, the
  // other fields still filled. Without parameters: an empty record.
  static TMailSettings Load(const TProgramParameters* AParameters, int32_t AAccount, QString& AError);
  // An empty host removes the account; otherwise the settings are validated and written.
  static void Save(TProgramParameters* AParameters, int32_t AAccount, const TMailSettings& ASettings);
  // The stored account numbers, ascending.
  static QList<int32_t> AccountNumbers(const TProgramParameters* AParameters);
  // The account that sends password-reset codes: account 0 first, then the accounts ATest accepts (all
  // without a test); the first configured one saved by an administrator.
  static bool ResetCodeAccount(const TProgramParameters* AParameters, const TMailAccountTest& ATest,
                               TMailSettings& ASettings, QString& AError);
};
