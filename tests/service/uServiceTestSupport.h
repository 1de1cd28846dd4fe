#pragma once
// The installation of the tests: the service's test key and a token in the environment, and a
// message object of the wire.
#include "service/uAppMessage.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestServiceSigner.h"

#include <QFile>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <memory>

// The one-line Base64 of the test public key's DER, as the installation settings hold it.
inline QString TestServiceKeySetting() {
  QFile File(TTestServiceSigner::PublicKeyPemPath());
  if (!File.open(QIODevice::ReadOnly)) return {};
  QStringList Lines = QString::fromLatin1(File.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  Lines.removeIf([](const QString& L) { return L.startsWith(QLatin1String("-----")); });
  return Lines.join(QString());
}

// A configured installation for the life of the object.
struct TTestServiceInstallation {
  TEnvOverride Key{"VARENTA_SERVICE_PUBLIC_KEY", TestServiceKeySetting()};
  TEnvOverride Token{"VARENTA_SERVICE_TOKEN", QByteArrayLiteral("token-testowy")};
};

inline QJsonObject WireMessage(int AId, qint64 ARevision, const QString& ATitle = QString()) {
  QJsonObject Message;
  Message.insert(QStringLiteral("id"), AId);
  Message.insert(QStringLiteral("revision"), ARevision);
  Message.insert(QStringLiteral("title"), ATitle.isEmpty() ? QStringLiteral("Wiadomość %1").arg(AId) : ATitle);
  Message.insert(QStringLiteral("category"), QStringLiteral("Poradnik"));
  Message.insert(QStringLiteral("important"), false);
  Message.insert(QStringLiteral("publishedAt"), QStringLiteral("2026-03-0%1T10:00:00Z").arg(1 + AId % 9));
  Message.insert(QStringLiteral("content"), QStringLiteral("Treść **%1**").arg(AId));
  return Message;
}

// The message of the EAppMessageError the call raises, "(no error)" when it raises none.
inline QString ErrorOf(const std::function<void()>& ACall) {
  try {
    ACall();
  } catch (const EAppMessageError& E) {
    return E.Message();
  }
  return QStringLiteral("(no error)");
}
