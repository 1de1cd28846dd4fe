#pragma once
// The text of an Internet message (RFC 5322 with MIME): headers with non-ASCII text as RFC 2047
// encoded words, a UTF-8 plain-text body in Base64 and attachments as a multipart/mixed message.
// Lines end in CR LF. Callers refuse control characters before they get here.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TMimeAttachment {
  QString FileName;   // shown to the recipient (no folder)
  QString MimeType;   // e.g. "application/pdf"
  QByteArray Data;
};

struct TMimeMessage {
  QString FromName;       // display name; may be empty
  QString FromAddress;
  QStringList To;
  QStringList Cc;
  QString Subject;
  QString Body;
  QList<TMimeAttachment> Attachments;
  QDateTime Date;         // invalid: now
  QByteArray MessageId;   // without the angle brackets
  QByteArray Boundary;    // of the multipart form; must not occur in the Base64 parts
};

// The header value of a free text: as it is when it is short printable ASCII without "=?", else
// encoded words of at most 75 characters, folded onto continuation lines.
QByteArray MimeHeaderText(const QString& AText);
// A display name and address: "\"Name\" <addr>" (or encoded words in place of the quoted name).
QByteArray MimeMailbox(const QString& AName, const QString& AAddress);
// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray MimeBase64Lines(const QByteArray& AData);
// Every line break (CR LF, CR or LF) as CR LF.
QString MimeCrLf(const QString& AText);
QByteArray MimeMessageText(const TMimeMessage& AMessage);
