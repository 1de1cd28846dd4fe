#pragma once
// A real SMTP server on 127.0.0.1 for the tests: smtp_test_server.py (VARENTA_SMTP_TEST_SERVER) under
// /usr/bin/python3 with aiosmtpd, one process per test program, with a listener per kind of server
// ("plain", "plain-auth", "starttls", "implicit", and "starttls-"/"implicit-" with "other" (another
// host name) or "self" (not signed by the test authority)). AUTH takes Login/Password. Each received
// message is read back as parsed by Python's email package.
#include "tests/support/uTestFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class TSmtpTestServer {
public:
  static inline const QString Login = QStringLiteral("jan");
  static inline const QString Password = QStringLiteral("hasło!");

  // Started at the first call; stopped as the application object goes.
  static TSmtpTestServer& Get() {
    static TSmtpTestServer* Server = nullptr;
    if (!Server) {
      Server = new TSmtpTestServer;
      qAddPostRoutine([] { delete Server; });
    }
    return *Server;
  }
  // 0 when the server did not start.
  int Port(const QString& AListener) const { return FPorts.value(AListener); }
  QString CaFile() const { return FCerts.File(QStringLiteral("ca.pem")); }

  // The messages one listener received, in order: listener, mail_from, rcpt_tos, login, tls, raw, and
  // message (subject, from, to, cc, bcc, body, attachments [filename, type, data in Base64], defects).
  QList<QJsonObject> Messages(const QString& AListener) const {
    QList<QJsonObject> Result;
    for (int I = 1;; ++I) {
      const QString Path = FOut.File(QString::number(I) + QStringLiteral(".json"));
      if (!QFile::exists(Path))
        return Result;
      const QJsonObject Message = QJsonDocument::fromJson(TTestFolder::Read(Path)).object();
      if (Message[QStringLiteral("listener")].toString() == AListener)
        Result.append(Message);
    }
  }
  QJsonObject Last(const QString& AListener) const {
    const QList<QJsonObject> All = Messages(AListener);
    return All.isEmpty() ? QJsonObject() : All.last();
  }

private:
  TSmtpTestServer() {
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VARENTA_SMTP_TEST_SERVER), QStringLiteral("--certs=") + FCerts.Path(),
                    QStringLiteral("--out=") + FOut.Path(), QStringLiteral("--auth=") + Login + QLatin1Char(':') + Password});
    while (FProcess.canReadLine() || FProcess.waitForReadyRead(30000)) {
      const QList<QByteArray> Words = FProcess.readLine().trimmed().split(' ');
      if (Words.value(0) == "READY")
        return;
      if (Words.size() == 3 && Words[0] == "PORT")
        FPorts.insert(QString::fromLatin1(Words[1]), Words[2].toInt());
    }
    FPorts.clear();
  }
  ~TSmtpTestServer() {
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(5000)) {
      FProcess.kill();
      FProcess.waitForFinished(5000);
    }
  }

  TTestFolder FCerts;
  TTestFolder FOut;
  QProcess FProcess;
  QHash<QString, int> FPorts;
};
