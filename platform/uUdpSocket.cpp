/*
 * Wraps one IPv4 UDP socket over Winsock or POSIX sockets. Open must come before the other calls,
 * which use FSocket and store the system's error code in FLastError when they fail. Close releases
 * the socket and, on Windows, balances the WSAStartup that Open made. Addresses are numeric IPv4
 * text.
 */
#include "platform/uUdpSocket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using TSocketLength = int;
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using TSocketLength = socklen_t;
#endif

namespace {

int SystemError() {
#ifdef _WIN32
  return WSAGetLastError();
#else
  return errno;
#endif
}

bool ToAddress(const QString& AAddress, uint16_t APort, sockaddr_in& AResult) {
  AResult = sockaddr_in{};
  AResult.sin_family = AF_INET;
  AResult.sin_port = htons(APort);
  return inet_pton(AF_INET, AAddress.toLatin1().constData(), &AResult.sin_addr) == 1;
}

} // namespace

TUdpSocket::TUdpSocket() = default;

TUdpSocket::~TUdpSocket() {
  Close();
}

// Close runs first, and on Windows it also calls WSACleanup. Each Open's WSAStartup is therefore
// paired with exactly one WSACleanup.
bool TUdpSocket::Open() {
  Close();
#ifdef _WIN32
  if (!FStarted) {
    WSADATA data;
    const int rc = WSAStartup(MAKEWORD(2, 2), &data);
    if (rc != 0) {
      // WSAStartup returns its error code directly instead of setting WSAGetLastError.
      FLastError = rc;
      FStartupFailed = true;
      return false;
    }
    FStarted = true;
  }
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    FLastError = SystemError();
    return false;
  }
  FSocket = static_cast<intptr_t>(s);
#else
  // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) {
    FLastError = SystemError();
    return false;
  }
  FSocket = s;
#endif
  return true;
}

bool TUdpSocket::IsOpen() const {
  return FSocket != -1;
}

void TUdpSocket::Close() {
  if (FSocket != -1) {
#ifdef _WIN32
    closesocket(static_cast<SOCKET>(FSocket));
#else
    ::close(static_cast<int>(FSocket));
#endif
    FSocket = -1;
  }
#ifdef _WIN32
  if (FStarted) {
    WSACleanup();
    FStarted = false;
  }
#endif
}

bool TUdpSocket::SetBroadcast(bool AEnabled) {
  const int value = AEnabled ? 1 : 0;
  if (setsockopt(FSocket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&value), sizeof value) != 0) {
    FLastError = SystemError();
    return false;
  }
  return true;
}

bool TUdpSocket::Bind(const QString& AAddress, uint16_t APort) {
  sockaddr_in address;
  if (!ToAddress(AAddress, APort, address)) {
    // EINVAL marks an address that could not be parsed, on both platforms, among the system's own
    // codes.
    FLastError = EINVAL;
    return false;
  }
  if (bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    FLastError = SystemError();
    return false;
  }
  return true;
}

// Returns 0 on failure. After Bind to port 0, it returns the port the system chose.
uint16_t TUdpSocket::LocalPort() const {
  sockaddr_in address{};
  TSocketLength length = sizeof address;
  if (getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 0;
  return ntohs(address.sin_port);
}

int64_t TUdpSocket::SendTo(const QByteArray& AData, const QString& AAddress, uint16_t APort) {
  sockaddr_in address;
  if (!ToAddress(AAddress, APort, address)) {
    FLastError = EINVAL;
    return -1;
  }
  const auto sent = sendto(FSocket, AData.constData(), static_cast<int>(AData.size()), 0,
                           reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (sent < 0) {
    FLastError = SystemError();
    return -1;
  }
  return sent;
}

int TUdpSocket::WaitReadable(int AMilliseconds) {
#ifdef _WIN32
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<SOCKET>(FSocket), &set);
  // Example: 1500 ms becomes 1 second and 500000 microseconds.
  timeval timeout{AMilliseconds / 1000, (AMilliseconds % 1000) * 1000};
  const int rc = select(0, &set, nullptr, nullptr, &timeout);
#else
  pollfd item{static_cast<int>(FSocket), POLLIN, 0};
  // A negative wait is passed as 0 and returns at once, because poll treats -1 as waiting without
  // end.
  const int rc = poll(&item, 1, AMilliseconds < 0 ? 0 : AMilliseconds);
#endif
  if (rc < 0) {
    FLastError = SystemError();
    return -1;
  }
  // 1 means readable and 0 means the wait timed out.
  return rc > 0 ? 1 : 0;
}

bool TUdpSocket::Receive(QByteArray& AData, QString* AFromAddress, uint16_t* AFromPort) {
  // 65535 bytes is enough for any IPv4 UDP datagram, so a read is never cut. The array is then
  // shrunk to the bytes received.
  AData.resize(65535);
  sockaddr_in from{};
  TSocketLength length = sizeof from;
  const auto received = recvfrom(FSocket, AData.data(), static_cast<int>(AData.size()), 0,
                                 reinterpret_cast<sockaddr*>(&from), &length);
  if (received < 0) {
    FLastError = SystemError();
    AData.clear();
    return false;
  }
  AData.resize(received);
  if (AFromAddress) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    *AFromAddress = QString::fromLatin1(text);
  }
  if (AFromPort)
    *AFromPort = ntohs(from.sin_port);
  return true;
}
