/*
 * Runs a loopback HTTP and HTTPS test server on one background thread. The constructor binds two
 * listeners on free ports, opens a wake pipe and starts Run. Run polls both listeners and the pipe
 * and accepts one connection at a time, doing the TLS handshake with the context FCertificate
 * selects. Serve reads one request up to its Content-Length, records it under FLock, and answers
 * from the handler if one is set, otherwise from StoreReply, which pages the stored items by
 * revision and signs the page. A byte on the wake pipe, written by the destructor, ends Run and
 * cuts short any pending read or delay.
 */
#include "tests/support/uTestServiceServer.h"

#include "tests/support/uTestServiceSigner.h"
#include "tests/support/uTestServiceTls.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <csignal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the system pick a free port, which getsockname reports back through
// APort. If socket, bind or listen fails, a runtime_error is thrown, and the socket is closed
// first when bind or listen failed.
int ListenLoopback(int& APort) {
  const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (Socket < 0) throw std::runtime_error("socket");
  const int One = 1;
  ::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Address.sin_port = 0;
  if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 || ::listen(Socket, 16) != 0) {
    ::close(Socket);
    throw std::runtime_error("bind");
  }
  socklen_t Length = sizeof Address;
  ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
  APort = ntohs(Address.sin_port);
  return Socket;
}

// Waits for the socket (or the wake pipe); false when woken or after the time-out.
bool WaitReadable(int ASocket, int AWake, int ATimeoutMs) {
  // Returns true only when the wake pipe is not readable and the socket reported data, hang-up or
  // error. A time-out (0) or a poll error (-1) gives false. A hang-up counts as readable so that
  // the caller's next read returns 0 and sees the close.
  pollfd Fds[2] = {{ASocket, POLLIN, 0}, {AWake, POLLIN, 0}};
  const int Ready = ::poll(Fds, 2, ATimeoutMs);
  return Ready > 0 && !(Fds[1].revents & POLLIN) && (Fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

// The page after ASince of the store's items, by revision, at most APageSize of them; the revision
// reached and whether more follow go into the payload.
QJsonArray PageOf(const QList<QJsonObject>& AItems, qint64 ASince, int APageSize, QJsonObject& APayload) {
  // Example: revisions 5, 3, 7 with ASince 3 and APageSize 1 keep 5 and 7, sort them, and page
  // only 5, so "revision" is 5 and "more" is true. With nothing newer, "revision" stays ASince and
  // "more" is false. The stable sort keeps equal revisions in store order.
  QList<QJsonObject> Newer;
  for (const QJsonObject& Item : AItems)
    if (Item.value(QStringLiteral("revision")).toInteger() > ASince) Newer.append(Item);
  std::stable_sort(Newer.begin(), Newer.end(), [](const QJsonObject& A, const QJsonObject& B) {
    return A.value(QStringLiteral("revision")).toInteger() < B.value(QStringLiteral("revision")).toInteger();
  });
  QJsonArray Page;
  qint64 Revision = ASince;
  for (int I = 0; I < Newer.size() && I < APageSize; ++I) {
    Page.append(Newer[I]);
    Revision = std::max(Revision, Newer[I].value(QStringLiteral("revision")).toInteger());
  }
  APayload.insert(QStringLiteral("revision"), Revision);
  APayload.insert(QStringLiteral("more"), Newer.size() > APageSize);
  return Page;
}

} // namespace

// One accepted connection, plain or TLS.
struct TTestConnection {
  // Ssl is null for a plain connection. Wake is the read end of the server's wake pipe.
  int Socket;
  SSL* Ssl;
  int Wake;
  // Up to ASize bytes; 0 or less when closed, failed, woken or after the time-out.
  ssize_t Read(char* AData, size_t ASize) const {
    // Bytes already decrypted inside the SSL object do not make the socket readable, so the wait
    // is skipped while SSL_pending reports some. Otherwise it waits up to 10 seconds.
    if (!(Ssl && SSL_pending(Ssl) > 0) && !WaitReadable(Socket, Wake, 10000)) return -1;
    return Ssl ? SSL_read(Ssl, AData, static_cast<int>(ASize)) : ::recv(Socket, AData, ASize, 0);
  }
  ssize_t Write(const char* AData, size_t ASize) const {
    // MSG_NOSIGNAL keeps a plain send to a closed peer from raising SIGPIPE.
    return Ssl ? SSL_write(Ssl, AData, static_cast<int>(ASize)) : ::send(Socket, AData, ASize, MSG_NOSIGNAL);
  }
};

// Compares the text before the first colon, trimmed and lowercased, with the lowercased name, and
// the first matching line wins. Lines with no colon or a leading colon are skipped.
QByteArray TTestServiceRequest::Header(const QByteArray& AName) const {
  for (const QByteArray& Line : Headers) {
    const qsizetype Colon = Line.indexOf(':');
    if (Colon > 0 && Line.left(Colon).trimmed().toLower() == AName.toLower()) return Line.mid(Colon + 1).trimmed();
  }
  return {};
}

// Both listeners exist before the thread starts, so Run never sees an unset descriptor. Ignoring
// SIGPIPE affects the whole process.
TTestServiceServer::TTestServiceServer() {
  FListen = ListenLoopback(FPort);
  FTlsListen = ListenLoopback(FTlsPort);
  // SSL_write to a client that went away must not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  if (::pipe(FWake) != 0) throw std::runtime_error("pipe");
  FThread = std::thread([this] { Run(); });
}

// The byte wakes Run's poll, and since the pipe is never drained it also ends any Read or reply
// delay in progress. The descriptors are closed only after the join, so the thread never polls a
// closed one.
TTestServiceServer::~TTestServiceServer() {
  const char Byte = 'x';
  (void)!::write(FWake[1], &Byte, 1);
  FThread.join();
  ::close(FListen);
  ::close(FTlsListen);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

QString TTestServiceServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/").arg(FPort); }

QString TTestServiceServer::HttpsBaseUrl() const {
  return QStringLiteral("https://127.0.0.1:%1/api/").arg(FTlsPort);
}

QString TTestServiceServer::CaFile() { return TTestServiceTls::CaFile(); }

// FCertificate is atomic and read at each TLS accept, so a change applies from the next connection
// on.
void TTestServiceServer::SetCertificate(TTestServiceCertificate ACertificate) { FCertificate = ACertificate; }

int TTestServiceServer::RequestCount() const {
  std::lock_guard Guard(FLock);
  return static_cast<int>(FRequests.size());
}

QList<TTestServiceRequest> TTestServiceServer::Requests() const {
  std::lock_guard Guard(FLock);
  return FRequests;
}

void TTestServiceServer::AddMessage(const QJsonObject& AMessage) {
  std::lock_guard Guard(FLock);
  FMessages.append(AMessage);
}

void TTestServiceServer::AddFaq(const QJsonObject& AEntry) {
  std::lock_guard Guard(FLock);
  FFaq.append(AEntry);
}

void TTestServiceServer::SetPageSize(int ASize) {
  std::lock_guard Guard(FLock);
  FPageSize = ASize;
}

void TTestServiceServer::AddQuestion(const QJsonObject& AThread) {
  std::lock_guard Guard(FLock);
  FQuestions.append(AThread);
}

void TTestServiceServer::SetQuestionPages(int ADays, const QJsonObject& ALimit) {
  std::lock_guard Guard(FLock);
  FRetentionDays = ADays;
  FLimit = ALimit;
}

QByteArray TTestServiceServer::Refusal(const QString& ACode, const QString& AError, const QJsonObject& ALimit) {
  QJsonObject Answer;
  Answer.insert(QStringLiteral("ok"), false);
  Answer.insert(QStringLiteral("code"), ACode);
  Answer.insert(QStringLiteral("error"), AError);
  if (!ALimit.isEmpty()) Answer.insert(QStringLiteral("limit"), ALimit);
  return QJsonDocument(Answer).toJson(QJsonDocument::Compact);
}

// The action is the last path segment, so "/api/messages" delegates to the body overload.
TTestServiceReply TTestServiceServer::StoreReply(const TTestServiceRequest& ARequest) const {
  const QString Action = ARequest.Path.mid(ARequest.Path.lastIndexOf(QLatin1Char('/')) + 1);
  if (Action == QStringLiteral("messages")) return StoreReply(ARequest.Body);
  const QJsonObject Request = QJsonDocument::fromJson(ARequest.Body).object();
  QJsonObject Answer;
  Answer.insert(QStringLiteral("ok"), true);
  if (Action == QStringLiteral("question")) {
    std::lock_guard Guard(FLock);
    // Serve records the request before answering, so when reached through Serve the first request
    // gets id 1001 and revision 1.
    Answer.insert(QStringLiteral("id"), 1000 + static_cast<int>(FRequests.size()));
    Answer.insert(QStringLiteral("revision"), static_cast<int>(FRequests.size()));
    if (!FLimit.isEmpty()) Answer.insert(QStringLiteral("limit"), FLimit);
  } else if (Action == QStringLiteral("questionreply") || Action == QStringLiteral("questionclose")) {
    std::lock_guard Guard(FLock);
    Answer.insert(QStringLiteral("revision"), static_cast<int>(FRequests.size()));
  } else if (Action == QStringLiteral("questions")) {
    const qint64 Since = Request.value(QStringLiteral("since")).toInteger();
    QList<QJsonObject> Items;
    int PageSize = 0;
    QJsonObject Payload;
    {
      std::lock_guard Guard(FLock);
      Items = FQuestions;
      PageSize = FPageSize;
      if (FRetentionDays >= 0) Payload.insert(QStringLiteral("retentionDays"), FRetentionDays);
      if (!FLimit.isEmpty()) Payload.insert(QStringLiteral("limit"), FLimit);
    }
    Payload.insert(QStringLiteral("product"), Request.value(QStringLiteral("product")));
    Payload.insert(QStringLiteral("databaseId"), Request.value(QStringLiteral("databaseId")));
    Payload.insert(QStringLiteral("since"), Since);
    // PageOf adds "revision" and "more" to Payload before the page itself is inserted, so the
    // signature covers them.
    Payload.insert(QStringLiteral("questions"), PageOf(Items, Since, PageSize, Payload));
    Answer.insert(QStringLiteral("questions"), Sign(Payload));
  } else {
    // Any other action gets 404 with a NOT_FOUND refusal.
    return TTestServiceReply{404, Refusal(QStringLiteral("NOT_FOUND"), QStringLiteral("Nieznana akcja")), 0};
  }
  return TTestServiceReply{200, QJsonDocument(Answer).toJson(QJsonDocument::Compact), 0};
}

void TTestServiceServer::SetHandler(const THandler& AHandler) {
  std::lock_guard Guard(FLock);
  FHandler = AHandler;
}

QString TTestServiceServer::Sign(const QJsonObject& APayload) {
  return TTestServiceSigner::Token(QJsonDocument(APayload).toJson(QJsonDocument::Compact));
}

QByteArray TTestServiceServer::OkAnswer(const QString& AToken) {
  QJsonObject Answer;
  Answer.insert(QStringLiteral("ok"), true);
  Answer.insert(QStringLiteral("messages"), AToken);
  return QJsonDocument(Answer).toJson(QJsonDocument::Compact);
}

TTestServiceReply TTestServiceServer::StoreReply(const QByteArray& ARequestBody) const {
  const QJsonObject Request = QJsonDocument::fromJson(ARequestBody).object();
  const qint64 Since = Request.value(QStringLiteral("since")).toInteger();
  QList<QJsonObject> Items;
  int PageSize = 0;
  {
    std::lock_guard Guard(FLock);
    // A "kind" of "faq" selects the FAQ store, and any other or absent kind selects the messages.
    // A missing "since" reads as 0, so the page starts from the beginning.
    Items = Request.value(QStringLiteral("kind")).toString() == QStringLiteral("faq") ? FFaq : FMessages;
    PageSize = FPageSize;
  }
  QJsonObject Payload;
  Payload.insert(QStringLiteral("product"), Request.value(QStringLiteral("product")));
  Payload.insert(QStringLiteral("since"), Since);
  if (Request.contains(QStringLiteral("kind"))) Payload.insert(QStringLiteral("kind"), Request.value(QStringLiteral("kind")));
  Payload.insert(QStringLiteral("messages"), PageOf(Items, Since, PageSize, Payload));
  return TTestServiceReply{200, OkAnswer(Sign(Payload)), 0};
}

// The port was bound and then released, so nothing of this server listens on it.
int TTestServiceServer::ClosedPort() {
  int Port = 0;
  ::close(ListenLoopback(Port));
  return Port;
}

void TTestServiceServer::Run() {
  // The array order matches the Kinds order in TTestServiceTls.
  SSL_CTX* const Contexts[3] = {TTestServiceTls::Context(tscTrusted), TTestServiceTls::Context(tscOtherHost),
                                TTestServiceTls::Context(tscSelfSigned)};
  for (;;) {
    pollfd Fds[3] = {{FListen, POLLIN, 0}, {FTlsListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    // A poll error or the wake pipe ends the loop.
    if (::poll(Fds, 3, -1) <= 0 || (Fds[2].revents & POLLIN)) return;
    // When both listeners are ready, the plain one is served first.
    const bool Tls = !(Fds[0].revents & POLLIN);
    const int Socket = ::accept(Tls ? FTlsListen : FListen, nullptr, nullptr);
    if (Socket < 0) continue;
    if (!Tls) {
      Serve(TTestConnection{Socket, nullptr, FWake[0]});
    } else {
      // A client that refuses the certificate ends the handshake; the next connection is served.
      const timeval Timeout{10, 0};
      ::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof Timeout);
      SSL* Ssl = SSL_new(Contexts[FCertificate.load()]);
      SSL_set_fd(Ssl, Socket);
      // Serve runs on this thread, so a slow or delayed reply holds back every other connection.
      if (SSL_accept(Ssl) == 1) {
        Serve(TTestConnection{Socket, Ssl, FWake[0]});
        SSL_shutdown(Ssl);
      }
      SSL_free(Ssl);
    }
    ::close(Socket);
  }
}

void TTestServiceServer::Serve(const TTestConnection& AConnection) {
  QByteArray Data;
  qsizetype HeaderEnd = -1;
  qsizetype Length = -1;
  char Buffer[8192];
  // Length stays -1 until the blank line ends the headers. After that it is the Content-Length, or
  // 0 when absent. Example: headers ending at offset 100 with Content-Length 20 need 124 bytes in
  // all, counting the four bytes of "\r\n\r\n".
  while (Length < 0 || Data.size() < HeaderEnd + 4 + Length) {
    const ssize_t Read = AConnection.Read(Buffer, sizeof Buffer);
    if (Read <= 0) return;
    Data.append(Buffer, Read);
    if (HeaderEnd < 0 && (HeaderEnd = Data.indexOf("\r\n\r\n")) >= 0) Length = 0;
    if (HeaderEnd >= 0 && Length == 0) {
      TTestServiceRequest Probe;
      Probe.Headers = Data.left(HeaderEnd).split('\n');
      Length = Probe.Header("Content-Length").toLongLong();
    }
  }
  TTestServiceRequest Request;
  QList<QByteArray> Lines = Data.left(HeaderEnd).split('\n');
  // The path is the second word of the request line. Trimming removes the '\r' left by splitting
  // on '\n'.
  const QList<QByteArray> First = Lines.takeFirst().trimmed().split(' ');
  Request.Path = QString::fromLatin1(First.value(1));
  for (const QByteArray& Line : Lines) Request.Headers.append(Line.trimmed());
  // Bytes past Content-Length are dropped.
  Request.Body = Data.mid(HeaderEnd + 4, Length);
  THandler Handler;
  {
    std::lock_guard Guard(FLock);
    FRequests.append(Request);
    // The handler is copied so it runs without the lock. It can therefore call StoreReply or other
    // locked members without deadlocking on the non-recursive mutex.
    Handler = FHandler;
  }
  const TTestServiceReply Reply = Handler ? Handler(Request) : StoreReply(Request);
  if (Reply.DelayMs > 0) {
    pollfd Wake{FWake[0], POLLIN, 0};
    // A wake during the delay drops the reply unsent.
    if (::poll(&Wake, 1, Reply.DelayMs) != 0) return;
  }
  // Each connection carries one request, and "Connection: close" tells the client so.
  const QByteArray Head = "HTTP/1.1 " + QByteArray::number(Reply.Status) +
                          " X\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(Reply.Body.size()) + "\r\nConnection: close\r\n\r\n";
  const QByteArray Out = Head + Reply.Body;
  qsizetype Sent = 0;
  // Partial writes are resumed at the unsent offset. A write of 0 or less abandons the reply.
  while (Sent < Out.size()) {
    const ssize_t Written = AConnection.Write(Out.constData() + Sent, static_cast<size_t>(Out.size() - Sent));
    if (Written <= 0) return;
    Sent += Written;
  }
}
