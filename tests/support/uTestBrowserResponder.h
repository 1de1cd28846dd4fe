#pragma once
// A SQL Server Browser on 127.0.0.1 for tests: a UDP socket on a free port that answers the first request
// it receives with the given datagrams, from a thread of its own. Header-only: the tests that use it link
// the database layer themselves.
#include "db/uSqlServerBrowser.h"
#include "platform/uUdpSocket.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

// A Browser answer datagram: 0x05, the length (or ADeclared) in two little-endian bytes, the text.
inline QByteArray BrowserResponse(const QByteArray& AText, int ADeclared = -1) {
  const int length = ADeclared < 0 ? static_cast<int>(AText.size()) : ADeclared;
  QByteArray datagram;
  datagram.append(char(0x05)).append(char(length & 0xFF)).append(char((length >> 8) & 0xFF));
  return datagram + AText;
}

class TBrowserResponder {
public:
  explicit TBrowserResponder(std::vector<QByteArray> AAnswers) : FAnswers(std::move(AAnswers)) {
    EXPECT_TRUE(FSocket.Open());
    EXPECT_TRUE(FSocket.Bind(QStringLiteral("127.0.0.1"), 0));
    FThread = std::thread([this] {
      if (FSocket.WaitReadable(5000) != 1)
        return;
      QByteArray request;
      QString address;
      uint16_t port = 0;
      if (!FSocket.Receive(request, &address, &port))
        return;
      FRequest = request;
      for (const QByteArray& answer : FAnswers)
        FSocket.SendTo(answer, address, port);
    });
  }
  ~TBrowserResponder() {
    if (FThread.joinable())
      FThread.join();
  }
  TBrowserResponder(const TBrowserResponder&) = delete;
  TBrowserResponder& operator=(const TBrowserResponder&) = delete;

  TSqlBrowserTarget Target() const { return {QStringLiteral("127.0.0.1"), FSocket.LocalPort()}; }
  // The request it received, once it has answered.
  QByteArray Request() {
    if (FThread.joinable())
      FThread.join();
    return FRequest;
  }

private:
  TUdpSocket FSocket;
  std::vector<QByteArray> FAnswers;
  QByteArray FRequest;
  std::thread FThread;
};
