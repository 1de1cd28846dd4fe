/*
 * Serves HTTP on a loopback port from one background thread, one connection at a time: the thread
 * accepts, reads the request head, asks the handler for a reply by path, writes it and closes. A
 * pipe wakes the thread so the destructor can stop it even in the middle of a request. A reply can
 * carry a body generated to a given size, or stop after some bytes and hold the connection open,
 * for tests of large or stalled transfers.
 */
#include "tests/support/uTestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Loops because send may write only part of the data; MSG_NOSIGNAL turns a closed peer into a
// false return instead of a SIGPIPE.
bool SendAll(int ASocket, const char* AData, qint64 ASize) {
  while (ASize > 0) {
    const ssize_t Sent = ::send(ASocket, AData, static_cast<size_t>(ASize), MSG_NOSIGNAL);
    if (Sent <= 0) return false;
    AData += Sent;
    ASize -= Sent;
  }
  return true;
}

int ListenOn(int& APort) {
  const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
  int On = 1;
  ::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof(On));
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, and getsockname below reads back which one it
  // chose.
  Address.sin_port = 0;
  ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
  ::listen(Socket, 16);
  socklen_t Length = sizeof(Address);
  ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
  APort = ntohs(Address.sin_port);
  return Socket;
}

} // namespace

TTestHttpServer::TTestHttpServer(THandler AHandler) : FHandler(std::move(AHandler)) {
  FListen = ListenOn(FPort);
  if (::pipe(FWake) != 0) FWake[0] = FWake[1] = -1;
  FThread = std::thread([this] { Run(); });
}

// The byte on the pipe makes the polls in both Run and Serve return, so join cannot hang on a
// pending accept or read.
TTestHttpServer::~TTestHttpServer() {
  if (FWake[1] >= 0) {
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = ::write(FWake[1], &Byte, 1);
  }
  if (FThread.joinable()) FThread.join();
  ::close(FListen);
  if (FWake[0] >= 0) ::close(FWake[0]);
  if (FWake[1] >= 0) ::close(FWake[1]);
}

QByteArray TTestHttpServer::Url(const QByteArray& APath) const {
  return "http://127.0.0.1:" + QByteArray::number(FPort) + APath;
}

// Binds a free port and releases it at once, which gives a port with no listener for tests of
// refused connections.
int TTestHttpServer::ClosedPort() {
  int Port = 0;
  const int Socket = ListenOn(Port);
  ::close(Socket);
  return Port;
}

void TTestHttpServer::Run() {
  for (;;) {
    pollfd Fds[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    if (::poll(Fds, 2, -1) < 0) continue;
    // Any event on the wake pipe ends the loop, ahead of a connection that is also waiting.
    if (Fds[1].revents) return;
    if (!(Fds[0].revents & POLLIN)) continue;
    const int Socket = ::accept(FListen, nullptr, nullptr);
    if (Socket < 0) continue;
    Serve(Socket);
    ::close(Socket);
  }
}

void TTestHttpServer::Serve(int ASocket) {
  QByteArray Request;
  char Buffer[4096];
  // A request counts as complete at the blank line that ends its head, and any body is never read.
  // Each wait lasts at most 5 seconds.
  while (!Request.contains("\r\n\r\n")) {
    pollfd Fds[2] = {{ASocket, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    if (::poll(Fds, 2, 5000) <= 0 || Fds[1].revents) return;
    const ssize_t Read = ::recv(ASocket, Buffer, sizeof(Buffer), 0);
    if (Read <= 0) return;
    Request.append(Buffer, Read);
  }
  ++FRequests;
  // The path is the second word of the request line, so "GET /a.txt HTTP/1.1" gives "/a.txt". A
  // line with fewer words gets "/".
  const QList<QByteArray> Words = Request.left(Request.indexOf("\r\n")).split(' ');
  const TTestHttpReply Reply = FHandler(Words.size() > 1 ? Words[1] : QByteArray("/"));
  const qint64 Size = Reply.GeneratedSize >= 0 ? Reply.GeneratedSize : Reply.Body.size();
  QByteArray Head = Reply.StatusLine + "\r\n";
  for (const QByteArray& Header : Reply.Headers) Head += Header + "\r\n";
  // Content-Length gives the full size even when HoldAfter sends fewer bytes, so the client keeps
  // waiting for the rest.
  if (Reply.SendLength) Head += "Content-Length: " + QByteArray::number(Size) + "\r\n";
  Head += "Connection: close\r\n\r\n";
  if (!SendAll(ASocket, Head.constData(), Head.size())) return;
  // For example, Size 1000 with HoldAfter 300 sends bytes 0 to 299 and then holds the connection.
  const qint64 Limit = Reply.HoldAfter >= 0 ? std::min(Reply.HoldAfter, Size) : Size;
  if (Reply.GeneratedSize >= 0) {
    QByteArray Block(64 * 1024, '\0');
    for (qint64 Position = 0; Position < Limit;) {
      const qint64 Count = std::min<qint64>(Block.size(), Limit - Position);
      for (qint64 I = 0; I < Count; ++I) Block[I] = GeneratedByte(Position + I);
      if (!SendAll(ASocket, Block.constData(), Count)) return;
      Position += Count;
    }
  } else if (!SendAll(ASocket, Reply.Body.constData(), Limit)) {
    return;
  }
  if (Reply.HoldAfter >= 0) {
    // Until the client closes (a read of 0 or an error) or the server stops.
    for (;;) {
      pollfd Fds[2] = {{ASocket, POLLIN, 0}, {FWake[0], POLLIN, 0}};
      if (::poll(Fds, 2, 10000) <= 0 || Fds[1].revents) return;
      if (::recv(ASocket, Buffer, sizeof(Buffer), 0) <= 0) return;
    }
  }
}
