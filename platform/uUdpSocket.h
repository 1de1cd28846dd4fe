#pragma once
// A small IPv4 UDP socket: send to an address and port, wait for and receive datagrams.
// Failures are reported as results with the system's error code, never raised.
#include <QByteArray>
#include <QString>
#include <cstdint>

class TUdpSocket {
public:
  TUdpSocket();
  ~TUdpSocket(); // closes the socket
  TUdpSocket(const TUdpSocket&) = delete;
  TUdpSocket& operator=(const TUdpSocket&) = delete;

  // Creates the socket (on Windows the network layer is started first); false with LastError set.
  bool Open();
  bool IsOpen() const;
  void Close();
  bool SetBroadcast(bool AEnabled);
  // Binds to a dotted IPv4 address and port (0: any free port).
  bool Bind(const QString& AAddress, uint16_t APort);
  uint16_t LocalPort() const;
  // Bytes sent, or -1 (an address that is not a dotted IPv4 address fails too).
  int64_t SendTo(const QByteArray& AData, const QString& AAddress, uint16_t APort);
  // Waits until a datagram can be read: 1 ready, 0 the time ran out, -1 the wait failed.
  int WaitReadable(int AMilliseconds);
  // Receives one datagram (up to 65535 bytes); false when the receive fails.
  bool Receive(QByteArray& AData, QString* AFromAddress = nullptr, uint16_t* AFromPort = nullptr);
  // The error code of the last failed call (errno, or the Winsock code on Windows).
  int LastError() const { return FLastError; }
  // Whether the network layer could not be started (Windows only; never here).
  bool StartupFailed() const { return FStartupFailed; }

private:
  intptr_t FSocket = -1;
  int FLastError = 0;
  bool FStarted = false;
  bool FStartupFailed = false;
};
