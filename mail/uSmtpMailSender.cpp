/*
 * Sends a message over SMTP with libcurl. BuildMessage checks the settings, addresses, subject and
 * attachments, reads the attachment files and turns everything into a MIME text plus an envelope.
 * Send then derives the server URL and sets up one curl easy handle with TLS, certificate checks,
 * credentials and the envelope, and streams the text through ReadUpload. Every failure, from
 * preparing the message to the transfer, raises EMailError; a failed transfer gets a message
 * naming the host and port, followed by curl's own detail.
 */
#include "mail/uSmtpMailSender.h"

#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "mail/uMailMime.h"
#include "platform/uPlatformCrypto.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Prefix for failures while the message is being prepared, such as an attachment that cannot be
// opened.
const QString PrepareFailed = QStringLiteral("Nie udało się przygotować wiadomości: ");
const QString SendFailed = QStringLiteral("Nie udało się wysłać wiadomości: ");
// Appended after every transfer failure in Send, after curl's detail in brackets.
const QString CheckSettings = QStringLiteral(" Sprawdź ustawienia poczty (serwer, port, szyfrowanie, użytkownik i hasło).");

// curl_global_init has to run before the first curl_easy_init, and only once per process.
void InitCurl() {
  // call_once keeps the initialisation to a single run even when several threads send mail at the
  // same time.
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The overloads let one deleter type free both an easy handle and a recipient list through
// unique_ptr.
struct TCurlFree {
  void operator()(CURL* ACurl) const { curl_easy_cleanup(ACurl); }
  void operator()(curl_slist* AList) const { curl_slist_free_all(AList); }
};

// Data points at the envelope text, which must outlive curl_easy_perform; Offset counts the bytes
// already handed to curl.
struct TUpload {
  const QByteArray* Data;
  qsizetype Offset = 0;
};

// Copies at most ASize*ACount bytes from Offset onward, and returns 0 at the end, which tells curl
// the upload is complete. Example: 100 bytes of data and a 64-byte buffer give 64, then 36, then
// 0.
size_t ReadUpload(char* ABuffer, size_t ASize, size_t ACount, void* AUserData) {
  auto* Upload = static_cast<TUpload*>(AUserData);
  const size_t Left = static_cast<size_t>(Upload->Data->size() - Upload->Offset);
  const size_t Length = std::min(Left, ASize * ACount);
  std::memcpy(ABuffer, Upload->Data->constData() + Upload->Offset, Length);
  Upload->Offset += static_cast<qsizetype>(Length);
  return Length;
}

// The Polish description of a failed transfer; curl's own text follows in brackets.
QString TransferError(CURLcode ACode, const QString& AHost, int APort, const char* ADetail) {
  QString Text;
  switch (ACode) {
  case CURLE_COULDNT_RESOLVE_HOST: Text = Format(QStringLiteral("nie znaleziono serwera %s."), AHost); break;
  case CURLE_COULDNT_CONNECT:
    Text = Format(QStringLiteral("nie można połączyć się z serwerem %s na porcie %d."), AHost, APort);
    break;
  case CURLE_OPERATION_TIMEDOUT:
    Text = Format(QStringLiteral("serwer %s nie odpowiedział w wyznaczonym czasie."), AHost);
    break;
  case CURLE_USE_SSL_FAILED:
    Text = Format(QStringLiteral("serwer %s nie oferuje szyfrowania (STARTTLS) - wiadomości nie wysłano bez "
                                 "szyfrowania."), AHost);
    break;
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
    Text = Format(QStringLiteral("certyfikat serwera %s nie jest zaufany albo wystawiono go dla innej nazwy "
                                 "serwera."), AHost);
    break;
  case CURLE_SSL_CONNECT_ERROR:
    Text = Format(QStringLiteral("nie udało się nawiązać szyfrowanego połączenia z serwerem %s."), AHost);
    break;
  case CURLE_LOGIN_DENIED:
  case CURLE_AUTH_ERROR: Text = QStringLiteral("serwer odrzucił użytkownika albo hasło."); break;
  case CURLE_SEND_ERROR: // libcurl's code for a refused MAIL FROM, RCPT TO or DATA as well
    Text = Format(QStringLiteral("serwer %s odrzucił nadawcę, odbiorcę albo wiadomość albo przerwał połączenie."), AHost);
    break;
  case CURLE_RECV_ERROR:
  case CURLE_GOT_NOTHING:
    Text = Format(QStringLiteral("połączenie z serwerem %s zostało przerwane."), AHost);
    break;
  default: Text = Format(QStringLiteral("serwer %s odrzucił wiadomość albo połączenie."), AHost); break;
  }
  // curl's error buffer is more specific than the generic text for the code, so it is preferred;
  // the generic text is used when the buffer is null or empty.
  QString Detail = QString::fromUtf8(ADetail && *ADetail ? ADetail : curl_easy_strerror(ACode)).trimmed();
  return Text + QStringLiteral(" (") + Detail + QLatin1Char(')');
}

// Builds the right-hand side of the Message-ID: the text after the first '@' (the whole address
// when there is none, since -1 + 1 is 0) is converted to its ACE (xn--) form. Then every byte
// other than a letter, digit, dot or hyphen is removed.
QByteArray AddressDomain(const QString& AAddress) {
  QByteArray Domain = QUrl::toAce(AAddress.mid(AAddress.indexOf(QLatin1Char('@')) + 1));
  // Walking backwards means a removal never shifts a byte that is still to be checked.
  for (qsizetype I = Domain.size() - 1; I >= 0; --I) {
    const char Ch = Domain.at(I);
    if (!((Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= '0' && Ch <= '9') || Ch == '.' || Ch == '-'))
      Domain.remove(I, 1);
  }
  // An empty result falls back to "localhost", so the Message-ID always has a domain after '@'.
  return Domain.isEmpty() ? QByteArrayLiteral("localhost") : Domain;
}

} // namespace

QByteArray TSmtpMailSender::ServerUrl(const TMailSettings& ASettings) const {
  const bool Implicit = ASettings.UseSsl && ASettings.Port == FImplicitTlsPort;
  return (Implicit ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://")) + MailHostForUrl(ASettings.Host) + ':' +
         QByteArray::number(ASettings.Port);
}

TMailEnvelope TSmtpMailSender::BuildMessage(const TMailSettings& ASettings, const TMailMessage& AMessage) const {
  // The settings are checked first, so the later steps can rely on a filled-in host and sender
  // address.
  const QString Fault = ASettings.Validate();
  if (!Fault.isEmpty())
    throw EMailError(Fault);
  if (!IsValidMailAddressList(AMessage.ToAddress))
    throw EMailError(QStringLiteral("Podaj prawidłowy adres e-mail odbiorcy."));
  // Cc is optional, so a blank Cc is accepted; a Cc with text must pass the same list check as To.
  if (!AMessage.CcAddress.trimmed().isEmpty() && !IsValidMailAddressList(AMessage.CcAddress))
    throw EMailError(QStringLiteral("Nieprawidłowy adres kopii wiadomości."));
  // A CR or LF in the subject would end the header line and start a new line in the message text.
  if (HasMailControlChars(AMessage.Subject))
    throw EMailError(QStringLiteral("Temat wiadomości nie może zawierać znaków sterujących (np. końca wiersza)."));
  // Every attachment is checked before any is read, so a missing file fails before any work is
  // done on the others.
  for (const QString& Path : AMessage.Attachments)
    if (!QFileInfo(Path).isFile())
      throw EMailError(Format(QStringLiteral("Brak pliku załącznika: %s"), Path));

  TMimeMessage Mime;
  Mime.FromName = QString(ASettings.FromName.trimmed()).remove(QLatin1Char('"'));
  Mime.FromAddress = ASettings.FromAddress.trimmed();
  Mime.To = SplitMailAddresses(AMessage.ToAddress);
  Mime.Cc = SplitMailAddresses(AMessage.CcAddress);
  Mime.Subject = AMessage.Subject;
  Mime.Body = AMessage.Body;
  // 16 random bytes give 32 hex characters, followed by '@' and the sender's domain.
  Mime.MessageId = TFileEncryption::RandomBytes(16).toHex() + '@' + AddressDomain(Mime.FromAddress);
  Mime.Boundary = "=_" + TFileEncryption::RandomBytes(12).toHex(); // "=" never occurs inside Base64 lines
  // The database is built once for all attachments. The type comes from the file name's extension
  // only; the file content is not inspected.
  const QMimeDatabase Types;
  for (const QString& Path : AMessage.Attachments) {
    QFile File(Path);
    // A file can disappear or become unreadable between the isFile check and this open, so the
    // failure is handled here as well.
    if (!File.open(QIODevice::ReadOnly))
      throw EMailError(PrepareFailed + Format(QStringLiteral("nie można odczytać pliku %s (%s)."), Path,
                                              File.errorString()));
    TMimeAttachment Attachment;
    Attachment.FileName = QFileInfo(Path).fileName();
    Attachment.MimeType = Types.mimeTypeForFile(Path, QMimeDatabase::MatchExtension).name();
    // The whole file is held in memory as part of the message.
    Attachment.Data = File.readAll();
    Mime.Attachments.append(Attachment);
  }

  TMailEnvelope Envelope;
  Envelope.From = Mime.FromAddress;
  // The recipients are the To addresses, then the Cc addresses. The sender is added only to the
  // envelope, never to the headers, so the copy to self stays blind.
  Envelope.Recipients = Mime.To + Mime.Cc;
  if (ASettings.CopyToSelf)
    Envelope.Recipients.append(Mime.FromAddress);
  Envelope.Data = MimeMessageText(Mime);
  return Envelope;
}

void TSmtpMailSender::Send(const TMailSettings& ASettings, const TMailMessage& AMessage) {
  // The message is built before any curl work, so invalid input fails without opening a
  // connection.
  const TMailEnvelope Envelope = BuildMessage(ASettings, AMessage);
  const QByteArray Url = ServerUrl(ASettings);
  InitCurl();
  // TCurlFree frees the handle on every way out of Send, including the throws below.
  std::unique_ptr<CURL, TCurlFree> Curl(curl_easy_init());
  if (!Curl)
    throw EMailError(SendFailed + QStringLiteral("brak pamięci na połączenie."));
  CURL* C = Curl.get();
  // curl writes into this buffer during perform, so it must live until TransferError reads it.
  // Zeroing it makes "nothing written" show up as an empty string.
  char Detail[CURL_ERROR_SIZE] = {};
  // SMTP's MAIL FROM and RCPT TO take the address inside angle brackets.
  const QByteArray From = '<' + Envelope.From.toUtf8() + '>';
  std::unique_ptr<curl_slist, TCurlFree> Recipients;
  for (const QString& Address : Envelope.Recipients) {
    // curl_slist_append returns the list head, or null on failure, in which case the existing list
    // is left untouched and is still freed by Recipients.
    curl_slist* Next = curl_slist_append(Recipients.get(), ('<' + Address.toUtf8() + '>').constData());
    if (!Next)
      throw EMailError(SendFailed + QStringLiteral("brak pamięci na listę odbiorców."));
    // release comes before reset because for a non-empty list Next is the same head; resetting
    // without releasing would free the list that is still in use.
    Recipients.release();
    Recipients.reset(Next);
  }
  // Upload points into Envelope, which lives until Send returns, so the pointer is valid for the
  // whole transfer.
  TUpload Upload{&Envelope.Data};
  // encodeName gives the path in the local 8-bit file-name encoding that curl takes.
  const QByteArray CaFile = QFile::encodeName(FCaFile);
  QByteArray User = ASettings.UserName.trimmed().toUtf8();
  // This is a separate UTF-8 copy of the password, so it can be passed to PlatformWipe after the
  // transfer.
  QByteArray Password = ASettings.Password.toUtf8();

  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, Detail);
  curl_easy_setopt(C, CURLOPT_URL, Url.constData());
  // Limits the transfer to the two mail schemes that ServerUrl produces.
  curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps curl from using signals for its timeouts, which matters when mail is sent from more than
  // one thread.
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(C, CURLOPT_PROXY, ""); // mail goes straight to the server
  // The same number of seconds limits both the connection and each answer of the server.
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT, static_cast<long>(FConnectTimeout));
  curl_easy_setopt(C, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(FConnectTimeout));
  if (ASettings.UseSsl) {
    // CURLUSESSL_ALL makes curl give up when the server does not offer STARTTLS, rather than
    // continue in clear text. That failure is CURLE_USE_SSL_FAILED, which TransferError explains.
    curl_easy_setopt(C, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // TLS 1.2 is the lowest version accepted.
    curl_easy_setopt(C, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  }
  // The peer and host-name checks are set whether SSL is on or off. A value of 2 requires the
  // certificate to match the host name.
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CaFile.isEmpty())
    curl_easy_setopt(C, CURLOPT_CAINFO, CaFile.constData());
#ifdef _WIN32
  else
    curl_easy_setopt(C, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)); // the Windows store
#endif
  // With no user name, no credentials are set and curl does not authenticate.
  if (!User.isEmpty()) {
    curl_easy_setopt(C, CURLOPT_USERNAME, User.constData());
    curl_easy_setopt(C, CURLOPT_PASSWORD, Password.constData());
  }
  curl_easy_setopt(C, CURLOPT_MAIL_FROM, From.constData());
  curl_easy_setopt(C, CURLOPT_MAIL_RCPT, Recipients.get());
  // Upload mode makes curl take the message text from ReadUpload. The size set below lets curl
  // know the length in advance.
  curl_easy_setopt(C, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(C, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(C, CURLOPT_READDATA, &Upload);
  curl_easy_setopt(C, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(Envelope.Data.size()));

  const CURLcode Result = curl_easy_perform(C);
  // The password copy is passed to PlatformWipe before the result is checked, so this happens on
  // failure too.
  PlatformWipe(Password);
  if (Result != CURLE_OK)
    throw EMailError(SendFailed + TransferError(Result, ASettings.Host.trimmed(), ASettings.Port, Detail) + CheckSettings);
}
