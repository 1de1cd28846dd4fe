/*
 * Builds the bytes of an Internet message from a TMimeMessage: MimeMessageText writes the Date,
 * address, Subject and MIME headers, then either one UTF-8 text part or a multipart/mixed body
 * with the text part first and each attachment after it. Header texts pass through as they stand
 * when IsPlainHeaderText accepts them and become encoded words otherwise; file names use quoted
 * parameters or RFC 2231 percent encoding. Bodies are Base64 in 76-character lines.
 */
#include "mail/uMailMime.h"

#include <QLocale>

namespace {

const QByteArray CrLf = QByteArrayLiteral("\r\n");
// Raw bytes of one encoded word: 45 bytes make 60 Base64 characters, 72 with "=?utf-8?B?" and "?=".
const int WordBytes = 45;
// Longer plain header texts go out as encoded words, so no line comes near the 998 limit.
const int PlainHeaderLimit = 900;

// Plain means at most 900 characters, no "=?" that could be read as an encoded word, and only
// printable ASCII from space to tilde; an empty text is plain.
bool IsPlainHeaderText(const QString& AText) {
  if (AText.size() > PlainHeaderLimit || AText.contains(QStringLiteral("=?")))
    return false;
  for (QChar C : AText)
    if (C.unicode() < 0x20 || C.unicode() > 0x7E)
      return false;
  return true;
}

// Cuts the UTF-8 of the text into chunks of at most 45 bytes without splitting a character,
// closing a chunk before a character would pass the limit; words after the first start a new line
// with a space, which folds the header. Example: 50 ASCII letters give a 45-byte word, then a
// 5-byte word.
QByteArray EncodedWords(const QString& AText) {
  QByteArray Result;
  QByteArray Chunk;
  const auto Flush = [&] {
    if (Chunk.isEmpty())
      return;
    if (!Result.isEmpty())
      Result += CrLf + ' ';
    Result += "=?utf-8?B?" + Chunk.toBase64() + "?=";
    Chunk.clear();
  };
  for (qsizetype I = 0; I < AText.size(); ++I) {
    // A surrogate pair stays in one word: a word must hold whole characters.
    const qsizetype Length = AText.at(I).isHighSurrogate() && I + 1 < AText.size() ? 2 : 1;
    const QByteArray Bytes = AText.mid(I, Length).toUtf8();
    I += Length - 1;
    if (Chunk.size() + Bytes.size() > WordBytes)
      Flush();
    Chunk += Bytes;
  }
  Flush();
  return Result;
}

// Callers here pass only text IsPlainHeaderText accepted, or an empty text, which gives "".
QByteArray QuotedString(const QString& AText) {
  QByteArray Result = "\"";
  for (char C : AText.toLatin1()) {
    if (C == '"' || C == '\\')
      Result += '\\';
    Result += C;
  }
  return Result + '"';
}

// A parameter of Content-Type or Content-Disposition: quoted ASCII, else RFC 2231 UTF-8.
QByteArray FileNameParameter(const QByteArray& AName, const QString& AValue) {
  if (IsPlainHeaderText(AValue))
    return AName + '=' + QuotedString(AValue);
  // Example: "ł.pdf" becomes filename*=utf-8''%C5%82.pdf; unreserved ASCII stays as it is.
  return AName + "*=utf-8''" + AValue.toUtf8().toPercentEncoding();
}

QByteArray TextPart(const QString& ABody) {
  return "Content-Type: text/plain; charset=utf-8" + CrLf + "Content-Transfer-Encoding: base64" + CrLf + CrLf +
         MimeBase64Lines(MimeCrLf(ABody).toUtf8());
}

QByteArray AttachmentPart(const TMimeAttachment& AAttachment) {
  const QByteArray Type = AAttachment.MimeType.isEmpty() ? QByteArrayLiteral("application/octet-stream")
                                                        : AAttachment.MimeType.toLatin1();
  QByteArray Name = "name=" + QuotedString(QString());
  // Encoded words are joined without folding so the name stays one quoted string; an empty file
  // name gives name="" and filename="".
  if (!AAttachment.FileName.isEmpty())
    Name = IsPlainHeaderText(AAttachment.FileName) ? FileNameParameter("name", AAttachment.FileName)
                                                   : "name=\"" + EncodedWords(AAttachment.FileName).replace(CrLf + ' ', "") + '"';
  return "Content-Type: " + Type + ';' + CrLf + ' ' + Name + CrLf + "Content-Disposition: attachment;" + CrLf + ' ' +
         FileNameParameter("filename", AAttachment.FileName) + CrLf + "Content-Transfer-Encoding: base64" + CrLf +
         CrLf + MimeBase64Lines(AAttachment.Data);
}

QByteArray AddressList(const QStringList& AAddresses) { return AAddresses.join(QStringLiteral(", ")).toUtf8(); }

} // namespace

QByteArray MimeHeaderText(const QString& AText) {
  return IsPlainHeaderText(AText) ? AText.toLatin1() : EncodedWords(AText);
}

QByteArray MimeMailbox(const QString& AName, const QString& AAddress) {
  const QByteArray Address = AAddress.toUtf8();
  if (AName.isEmpty())
    return Address;
  const QByteArray Name = IsPlainHeaderText(AName) ? QuotedString(AName) : EncodedWords(AName);
  return Name + " <" + Address + '>';
}

QByteArray MimeBase64Lines(const QByteArray& AData) {
  const QByteArray Encoded = AData.toBase64();
  QByteArray Result;
  // Each 76-character line gains 2 bytes of CR LF, size/38 in all, plus 2 for a short last line.
  // Empty data gives an empty result.
  Result.reserve(Encoded.size() + Encoded.size() / 38 + 2);
  for (qsizetype I = 0; I < Encoded.size(); I += 76)
    Result += Encoded.mid(I, 76) + CrLf;
  return Result;
}

QString MimeCrLf(const QString& AText) {
  QString Text = AText;
  // CR LF becomes LF first; otherwise the lone-CR step would turn it into two breaks.
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return Text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QByteArray MimeMessageText(const TMimeMessage& AMessage) {
  const QDateTime Date = AMessage.Date.isValid() ? AMessage.Date : QDateTime::currentDateTime();
  QByteArray Text;
  // RFC 5322 date in English names with the zone as +hhmm.
  const int Offset = Date.offsetFromUtc() / 60;
  Text += "Date: " + QLocale::c().toString(Date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() +
          QString::asprintf("%c%02d%02d", Offset < 0 ? '-' : '+', qAbs(Offset) / 60, qAbs(Offset) % 60).toLatin1() + CrLf;
  Text += "From: " + MimeMailbox(AMessage.FromName, AMessage.FromAddress) + CrLf;
  Text += "To: " + AddressList(AMessage.To) + CrLf;
  if (!AMessage.Cc.isEmpty())
    Text += "Cc: " + AddressList(AMessage.Cc) + CrLf;
  Text += "Subject: " + MimeHeaderText(AMessage.Subject) + CrLf;
  if (!AMessage.MessageId.isEmpty())
    Text += "Message-ID: <" + AMessage.MessageId + '>' + CrLf;
  Text += "MIME-Version: 1.0" + CrLf;
  if (AMessage.Attachments.isEmpty())
    return Text + TextPart(AMessage.Body);
  // Every part ends in CR LF, so each "--boundary" starts a line; the body closes with
  // "--boundary--".
  const QByteArray Delimiter = "--" + AMessage.Boundary;
  Text += "Content-Type: multipart/mixed; boundary=\"" + AMessage.Boundary + '"' + CrLf + CrLf;
  Text += Delimiter + CrLf + TextPart(AMessage.Body);
  for (const TMimeAttachment& Attachment : AMessage.Attachments)
    Text += Delimiter + CrLf + AttachmentPart(Attachment);
  return Text + Delimiter + "--" + CrLf;
}
