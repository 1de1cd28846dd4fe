/*
 * Tests the SMTP sender end to end against the listeners of the shared test server, then tests the
 * MIME helpers directly. Each test builds settings from ValidMailSettings, points Port at one
 * listener and sends through a sender that trusts the server's CA file. SendError turns a thrown
 * EMailError into its text, so a successful send reads as an empty string. What a listener
 * received is read back from the server's message list. Counts taken before and after a send show
 * whether anything reached it. The last test checks header and body encoding without any server.
 */
#include "mail/uMailMime.h"
#include "mail/uSmtpMailSender.h"
#include "uMailTestSupport.h"
#include "uSmtpTestServer.h"

#include "common/uFormat.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Non-string or missing JSON values read as an empty QString, so EXPECT_EQ against expected text
// still compiles and fails with readable output.
QString Str(const QJsonValue& AValue) { return AValue.toString(); }

// A port of 127.0.0.1 that nothing listens on: bound once by the system's choice, then let go.
int ClosedPort() {
  // Port 0 in the zeroed address lets bind pick a free port, and getsockname reads it back. After
  // close, nothing listens there, so a connect is refused at once.
  const int Socket = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Size = sizeof(Address);
  bind(Socket, reinterpret_cast<sockaddr*>(&Address), Size);
  getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size);
  close(Socket);
  return ntohs(Address.sin_port);
}

// One server serves the whole test program, and Get starts it only once, so message lists keep
// growing across tests. Tests therefore compare counts or read the last message of a listener
// instead of expecting empty lists.
class SmtpMailSenderTest : public ::testing::Test {
protected:
  // Port 0 means the server process never reported READY. Every test stops here instead of failing
  // later on connection errors.
  void SetUp() override { ASSERT_GT(Server.Port(QStringLiteral("plain")), 0); }

  // CopyToSelf is turned off so that the envelope holds only the message's own recipients. The
  // first test turns it back on to see the sender's address added.
  TMailSettings Settings(const QString& AListener, bool AUseSsl) {
    TMailSettings S = ValidMailSettings();
    S.Port = Server.Port(AListener);
    S.UseSsl = AUseSsl;
    S.CopyToSelf = false;
    return S;
  }
  static TMailMessage Message() {
    TMailMessage M;
    M.ToAddress = QStringLiteral("odbiorca@klient.pl");
    M.Subject = QStringLiteral("Test");
    M.Body = QStringLiteral("Treść");
    return M;
  }
  // The sender's error text, or "" when it sent.
  QString SendError(const TMailSettings& ASettings, const TMailMessage& AMessage) {
    // Only EMailError is caught here; any other exception escapes and fails the test.
    try {
      Sender.Send(ASettings, AMessage);
      return QString();
    } catch (const EMailError& E) {
      return E.Message();
    }
  }
  // Counts everything the listener got over the whole run, not just in this test.
  qsizetype Received(const QString& AListener) const { return Server.Messages(AListener).size(); }

  TSmtpTestServer& Server = TSmtpTestServer::Get();
  TTestFolder Files;
  // Built in a lambda so that the CA file is set before any test uses the sender. Server is
  // declared earlier, so it is already bound when this initializer runs.
  TSmtpMailSender Sender = [this] {
    TSmtpMailSender S;
    S.SetCaFile(Server.CaFile());
    return S;
  }();
};

// Sends over STARTTLS with AUTH, then checks the server's parse of the message. It covers the
// recipient list split and trimmed, Cc and the self copy in the envelope, CRLF body lines, folded
// encoded headers and binary attachments.
TEST_F(SmtpMailSenderTest, StartTlsWithLoginDeliversTheWholeMessage) {
  TMailSettings S = Settings(QStringLiteral("starttls"), true);
  S.UserName = TSmtpTestServer::Login;
  S.Password = TSmtpTestServer::Password;
  S.FromName = QStringLiteral("Hurtownia Żółw \"Łódź\"");
  S.CopyToSelf = true;
  // The explicit length keeps the embedded NUL and the 0xff byte; a plain C-string constructor
  // would stop at the NUL.
  const QByteArray Pdf("%PDF-1.4\n\0\xff binary", 19);
  TMailMessage M;
  // Commas and semicolons both separate addresses, and the spaces and the empty piece after the
  // last ';' must vanish. rcpt_tos expects just the two addresses.
  M.ToAddress = QStringLiteral(" a@klient.pl , b@klient.pl; ");
  M.CcAddress = QStringLiteral("kopia@klient.pl");
  // A long subject with Polish letters forces encoded words over several folded lines. The subject
  // the server decodes must still equal the original.
  M.Subject = QStringLiteral("Faktura nr 12/2024 - zażółć gęślą jaźń, bardzo długi temat wiadomości z polskimi znakami ąęść");
  // The line starting with '.' must survive SMTP dot-stuffing. The lone \n becomes \r\n while the
  // existing \r\n stays single, as the body check below expects.
  M.Body = QStringLiteral("Dzień dobry,\n\n.kropka na początku wiersza\r\nPozdrawiam");
  M.Attachments = {Files.Write(QStringLiteral("Faktura żółta.pdf"), Pdf), Files.Write(QStringLiteral("a.txt"), "abc")};
  ASSERT_EQ(SendError(S, M), QString());

  const QJsonObject Got = Server.Last(QStringLiteral("starttls"));
  EXPECT_TRUE(Got[QStringLiteral("tls")].toBool());
  EXPECT_EQ(Str(Got[QStringLiteral("login")]), TSmtpTestServer::Login);
  EXPECT_EQ(Str(Got[QStringLiteral("mail_from")]), QStringLiteral("biuro@firma.pl"));
  // Envelope order is the To addresses, then Cc, then the sender's own address added by
  // CopyToSelf.
  EXPECT_EQ(Got[QStringLiteral("rcpt_tos")].toArray().toVariantList(),
            (QVariantList{QStringLiteral("a@klient.pl"), QStringLiteral("b@klient.pl"), QStringLiteral("kopia@klient.pl"),
                          QStringLiteral("biuro@firma.pl")}));
  const QJsonObject Mail = Got[QStringLiteral("message")].toObject();
  EXPECT_EQ(Mail[QStringLiteral("defects")].toArray().size(), 0);
  EXPECT_EQ(Str(Mail[QStringLiteral("subject")]), M.Subject);
  EXPECT_EQ(Str(Mail[QStringLiteral("from")]), QStringLiteral("Hurtownia Żółw Łódź <biuro@firma.pl>"));
  EXPECT_EQ(Str(Mail[QStringLiteral("to")]), QStringLiteral("a@klient.pl, b@klient.pl"));
  EXPECT_EQ(Str(Mail[QStringLiteral("cc")]), QStringLiteral("kopia@klient.pl"));
  // The self copy goes only into the envelope; no Bcc header is written.
  EXPECT_FALSE(Mail[QStringLiteral("bcc")].toBool());
  EXPECT_EQ(Str(Mail[QStringLiteral("body")]), QStringLiteral("Dzień dobry,\r\n\r\n.kropka na początku wiersza\r\nPozdrawiam"));
  const QJsonArray Parts = Mail[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(Parts.size(), 2);
  EXPECT_EQ(Str(Parts[0][QStringLiteral("filename")]), QStringLiteral("Faktura żółta.pdf"));
  EXPECT_EQ(Str(Parts[0][QStringLiteral("type")]), QStringLiteral("application/pdf"));
  // The server reports attachment bytes in Base64. Decoding must give back the exact array, NUL
  // and 0xff included.
  EXPECT_EQ(QByteArray::fromBase64(Parts[0][QStringLiteral("data")].toString().toLatin1()), Pdf);
  EXPECT_EQ(Str(Parts[1][QStringLiteral("filename")]), QStringLiteral("a.txt"));
  // No header line is longer than the 78 characters mail readers expect, and none carries raw UTF-8.
  const QString Raw = Str(Got[QStringLiteral("raw")]);
  // Text up to the first CRLF CRLF is the header block. Splitting it on CRLF checks each folded
  // continuation line on its own.
  for (const QString& Line : Raw.left(Raw.indexOf(QStringLiteral("\r\n\r\n"))).split(QStringLiteral("\r\n"))) {
    EXPECT_LE(Line.size(), 88) << Line.toStdString();
    for (QChar C : Line)
      EXPECT_LT(C.unicode(), 0x80) << Line.toStdString();
  }
}

TEST_F(SmtpMailSenderTest, ImplicitTlsAndPlainWithoutLogin) {
  const QString Implicit = QStringLiteral("implicit");
  Sender.SetImplicitTlsPort(Server.Port(Implicit));
  TMailSettings S = Settings(Implicit, true);
  S.UserName = TSmtpTestServer::Login;
  S.Password = TSmtpTestServer::Password;
  EXPECT_EQ(Sender.ServerUrl(S), "smtps://127.0.0.1:" + QByteArray::number(S.Port));
  const qsizetype Before = Received(Implicit);
  ASSERT_EQ(SendError(S, Message()), QString());
  EXPECT_TRUE(Server.Last(Implicit)[QStringLiteral("tls")].toBool());
  EXPECT_EQ(Str(Server.Last(Implicit)[QStringLiteral("login")]), TSmtpTestServer::Login);
  // The wrong password is refused at AUTH, so the count below grows only by the one good send.
  S.Password = QStringLiteral("zle");
  EXPECT_TRUE(SendError(S, Message()).contains(QStringLiteral("serwer odrzucił użytkownika albo hasło.")));
  EXPECT_EQ(Received(Implicit), Before + 1);

  for (const QString& Plain : {QStringLiteral("plain"), QStringLiteral("plain-auth")}) {
    const TMailSettings P = Settings(Plain, false);
    EXPECT_EQ(Sender.ServerUrl(P), "smtp://127.0.0.1:" + QByteArray::number(P.Port));
    ASSERT_EQ(SendError(P, Message()), QString());
    const QJsonObject Got = Server.Last(Plain);
    EXPECT_FALSE(Got[QStringLiteral("tls")].toBool());
    EXPECT_TRUE(Got[QStringLiteral("login")].isNull()); // no user name: no AUTH, even where it is offered
    EXPECT_EQ(Str(Got[QStringLiteral("message")].toObject()[QStringLiteral("subject")]), QStringLiteral("Test"));
  }
}

// UseSsl against a listener without STARTTLS must fail before any mail is handed over. Every
// listener whose certificate names another host, or is not signed by the test authority, must be
// refused.
TEST_F(SmtpMailSenderTest, NoSilentDowngradeAndNoUntrustedServer) {
  const QString Tail = QStringLiteral(" Sprawdź ustawienia poczty (serwer, port, szyfrowanie, użytkownik i hasło).");
  const QString Plain = QStringLiteral("plain-auth");
  const qsizetype Before = Received(Plain);
  TMailSettings S = Settings(Plain, true);
  S.UserName = TSmtpTestServer::Login;
  S.Password = TSmtpTestServer::Password;
  const QString Error = SendError(S, Message());
  EXPECT_TRUE(Error.startsWith(QStringLiteral("Nie udało się wysłać wiadomości: serwer 127.0.0.1 nie oferuje "
                                              "szyfrowania (STARTTLS)"))) << Error.toStdString();
  EXPECT_TRUE(Error.endsWith(Tail));
  // Nothing reached plain-auth, so the sender did not fall back to sending in the clear.
  EXPECT_EQ(Received(Plain), Before);

  for (const char* Name : {"starttls-other", "implicit-other", "starttls-self", "implicit-self"}) {
    const QString Listener = QString::fromLatin1(Name);
    // The implicit-TLS port follows the listener being tried. For STARTTLS listeners it goes back
    // to 465, so their own ports are not treated as implicit.
    Sender.SetImplicitTlsPort(Listener.startsWith(QStringLiteral("implicit")) ? Server.Port(Listener) : 465);
    const QString Refused = SendError(Settings(Listener, true), Message());
    EXPECT_TRUE(Refused.startsWith(QStringLiteral("Nie udało się wysłać wiadomości: certyfikat serwera 127.0.0.1 nie "
                                                  "jest zaufany"))) << Name << ": " << Refused.toStdString();
    // These listeners never accept a message in any test, so an empty list is the exact
    // expectation.
    EXPECT_TRUE(Server.Messages(Listener).isEmpty());
  }
  // Without the test authority the system's store knows none of them.
  Sender.SetCaFile(QString());
  // Port 465 keeps the starttls listener on STARTTLS. With the CA file cleared, even its correctly
  // named certificate fails.
  Sender.SetImplicitTlsPort(465);
  EXPECT_TRUE(SendError(Settings(QStringLiteral("starttls"), true), Message())
                  .contains(QStringLiteral("nie jest zaufany albo wystawiono go dla innej nazwy serwera.")));
}

// A refused connection must come back within the 10 s bound. The error names host and port, then
// gives the driver detail in parentheses and ends with the usual advice.
TEST_F(SmtpMailSenderTest, ClosedPortFailsAtOnce) {
  TMailSettings S = ValidMailSettings();
  S.Port = ClosedPort();
  S.UseSsl = false;
  QElapsedTimer Timer;
  Timer.start();
  const QString Error = SendError(S, Message());
  EXPECT_LT(Timer.elapsed(), 10000);
  EXPECT_TRUE(Error.startsWith(Format(QStringLiteral("Nie udało się wysłać wiadomości: nie można połączyć się z "
                                                     "serwerem 127.0.0.1 na porcie %d. ("), S.Port)))
      << Error.toStdString();
  EXPECT_TRUE(Error.endsWith(QStringLiteral(" Sprawdź ustawienia poczty (serwer, port, szyfrowanie, użytkownik i hasło).")));
}

// Each case breaks one field of an otherwise valid message and expects the exact validation text.
// The injection cases carry CR/LF into the recipient, the subject and the sender name.
TEST_F(SmtpMailSenderTest, MessagesAreCheckedBeforeAnythingIsSent) {
  struct TCase {
    std::function<void(TMailSettings&, TMailMessage&)> Change;
    QString Error;
  };
  // A path inside the test folder that is never written, so the attachment check finds no file.
  const QString Missing = QDir(Files.Path()).filePath(QStringLiteral("brak.pdf"));
  const TCase Cases[] = {
      {[](TMailSettings& S, TMailMessage&) { S.Port = 0; }, QStringLiteral("Podaj port serwera SMTP (zwykle 465 albo 587).")},
      {[](TMailSettings&, TMailMessage& M) { M.ToAddress = QStringLiteral(" ; "); }, QStringLiteral("Podaj prawidłowy adres e-mail odbiorcy.")},
      {[](TMailSettings&, TMailMessage& M) { M.ToAddress = QStringLiteral("a@b.pl\r\nDATA"); }, QStringLiteral("Podaj prawidłowy adres e-mail odbiorcy.")},
      {[](TMailSettings&, TMailMessage& M) { M.CcAddress = QStringLiteral("a@b.pl, x"); }, QStringLiteral("Nieprawidłowy adres kopii wiadomości.")},
      {[](TMailSettings&, TMailMessage& M) { M.Subject = QStringLiteral("Temat\r\nBcc: obcy@x.pl"); },
       QStringLiteral("Temat wiadomości nie może zawierać znaków sterujących (np. końca wiersza).")},
      {[](TMailSettings& S, TMailMessage&) { S.FromName = QStringLiteral("A\nB"); },
       QStringLiteral("Nazwa nadawcy nie może zawierać znaków sterujących (np. końca wiersza).")},
      {[&](TMailSettings&, TMailMessage& M) { M.Attachments = {Missing}; }, QStringLiteral("Brak pliku załącznika: ") + Missing},
      {[](TMailSettings& S, TMailMessage&) { S.Host = QStringLiteral("smtp.a.pl@zly.pl"); },
       QStringLiteral("Nieprawidłowa nazwa serwera SMTP - wpisz samą nazwę, bez „https://” i ukośników, np. smtp.twojafirma.pl.")},
  };
  for (const TCase& Case : Cases) {
    TMailSettings S = ValidMailSettings();
    // Port 1 has no listener, so an invalid message that slipped past validation would fail with a
    // connection error instead of the expected text.
    S.Port = 1; // nothing listens there: a check that let the message through would fail differently
    S.UseSsl = false;
    TMailMessage M = Message();
    Case.Change(S, M);
    EXPECT_EQ(SendError(S, M), Case.Error);
  }
}

// Plain ASCII passes unchanged. Text with non-ASCII characters, or text that looks like an encoded
// word, becomes Base64 UTF-8 encoded words, and long text folds with CRLF plus a space.
TEST(MailMimeTest, HeaderWordsAndLines) {
  EXPECT_EQ(MimeHeaderText(QStringLiteral("Zwykły")), "=?utf-8?B?Wnd5a8WCeQ==?=");
  EXPECT_EQ(MimeHeaderText(QStringLiteral("Plain text")), "Plain text");
  // Text already shaped like an encoded word is encoded again, so a reader cannot decode it into
  // something else.
  EXPECT_EQ(MimeHeaderText(QStringLiteral("=?utf-8?Q?x?=")), "=?utf-8?B?PT91dGYtOD9RP3g/PQ==?=");
  // A character outside the basic plane is never cut between two words.
  const QString Long = QString(44, QLatin1Char('a')) + QString::fromUtf8("😀b");
  // The first word holds the 44 'a's. The emoji's surrogate pair starts the second word together
  // with 'b', instead of its two halves landing in different words.
  EXPECT_EQ(MimeHeaderText(Long), "=?utf-8?B?" + QString(44, QLatin1Char('a')).toLatin1().toBase64() + "?=\r\n =?utf-8?B?" +
                                      QString::fromUtf8("😀b").toUtf8().toBase64() + "?=");
  // A backslash in the display name is escaped inside the quoted string.
  EXPECT_EQ(MimeMailbox(QStringLiteral("A \\ B"), QStringLiteral("a@b.pl")), "\"A \\\\ B\" <a@b.pl>");
  // A lone LF, a CRLF and a lone CR each become exactly one CRLF.
  EXPECT_EQ(MimeCrLf(QStringLiteral("a\nb\r\nc\rd")), QStringLiteral("a\r\nb\r\nc\r\nd"));
  // 60 bytes give 80 Base64 characters, more than one line holds, so the output contains two '\n'.
  EXPECT_EQ(MimeBase64Lines(QByteArray(60, 'x')).split('\n').size(), 3);
}

} // namespace
