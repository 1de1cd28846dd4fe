#pragma once
// The standard mail sender: SMTP through libcurl. With SSL on, port 465 speaks TLS from the first byte
// and every other port must upgrade with STARTTLS (a server that does not offer it gets nothing, never
// the message in clear); with SSL off the connection is plain. The server's certificate and host name
// are always verified, against the system's trusted authorities or the file CaFile names. A user name
// means basic authentication; no user name, none.
#include "mail/uMailSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What goes to the server: the envelope and the message text.
struct TMailEnvelope {
  QString From;             // the sender's address
  QStringList Recipients;   // To, Cc and, when CopyToSelf, the sender (the blind copy)
  QByteArray Data;          // the whole message, lines ended by CR LF
};

class TSmtpMailSender : public IMailSender {
public:
  static constexpr int DefaultConnectTimeout = 30;
  static constexpr int DefaultImplicitTlsPort = 465;

  // PEM file of the authorities to trust instead of the system's; empty: the system's.
  QString CaFile() const { return FCaFile; }
  void SetCaFile(const QString& AFile) { FCaFile = AFile; }
  // Seconds allowed for connecting, and for each answer of the server.
  int ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int ASeconds) { FConnectTimeout = ASeconds; }
  // The port on which TLS starts at once (tests move it to a free port).
  int ImplicitTlsPort() const { return FImplicitTlsPort; }
  void SetImplicitTlsPort(int APort) { FImplicitTlsPort = APort; }

  // Checks the settings, the addresses, the subject and the attachments (EMailError) and writes the
  // message. Attachment files are read here.
  TMailEnvelope BuildMessage(const TMailSettings& ASettings, const TMailMessage& AMessage) const;
  void Send(const TMailSettings& ASettings, const TMailMessage& AMessage) override;

  // The address libcurl connects to: "smtps://host:465" with implicit TLS, else "smtp://host:port".
  QByteArray ServerUrl(const TMailSettings& ASettings) const;

private:
  QString FCaFile;
  int FConnectTimeout = DefaultConnectTimeout;
  int FImplicitTlsPort = DefaultImplicitTlsPort;
};
