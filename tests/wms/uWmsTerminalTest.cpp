// Terminal records and rules: PINs, device and operation identifiers, tokens and their digest, the
// expiry of sessions and the status texts, as tables of cases.
#include "common/uAppDateText.h"
#include "wms/uWmsTerminal.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

namespace {

QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
QDateTime T(const char* AText) { return QDateTime::fromString(QString::fromLatin1(AText), Qt::ISODate); }

// An empty expected message means the PIN is accepted, and both bounds, 4 and 12 digits, are
// inclusive. The table fixes the order of the checks: "12a" contains a letter but has only three
// characters and gets the length message, so length is tested before the characters. " 1234" and
// "1234 " are not trimmed and fail as non-digits. Full-width "１２３４" fails too, so only ASCII 0-9
// count as digits.
TEST(WmsTerminalRules, Pins) {
  const char* length = "PIN musi mieć od 4 do 12 cyfr.";
  const char* digits = "PIN może zawierać tylko cyfry.";
  const struct {
    const char* Pin;
    const char* Message;
  } cases[] = {{"0000", ""},          {"123456789012", ""}, {"123", length},     {"1234567890123", length},
               {"12a4", digits},      {" 1234", digits},    {"1234 ", digits},   {"12a", length},
               {"", length},          {"１２３４", digits},  {"12-4", digits}};
  for (const auto& c : cases) EXPECT_EQ(ValidatePin(U(c.Pin)), U(c.Message)) << c.Pin;
}

// Valid identifiers have 8 to 64 characters, both inclusive, taken from ASCII letters, digits, "-"
// and "_". Non-ASCII letters such as "ł" and "é", a dot, a space and a leading blank are all
// rejected. ValidateDeviceId returns an empty string for a valid identifier and the single message
// otherwise, and IsValidTerminalIdentifier must agree with it in every case.
TEST(WmsTerminalRules, DeviceAndOperationIdentifiers) {
  const char* message = "Nieprawidłowy identyfikator terminala (litery, cyfry, „-” i „_”, od 8 do 64 znaków).";
  const struct {
    QString Id;
    bool Valid;
  } cases[] = {{QString(7, u'a'), false},   {QString(65, u'a'), false}, {QString(64, u'Z'), true},
               {U("ABCD-1234"), true},      {U("ab-cd_ef"), true},      {U("abcd.efgh"), false},
               {U("abcd efgh"), false},     {U("abcdefgł"), false},     {U(""), false},
               {U(" abcdefgh"), false},     {U("12345678"), true},      {U("abcdéfgh"), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateDeviceId(c.Id), c.Valid ? QString() : U(message)) << c.Id.toStdString();
    EXPECT_EQ(IsValidTerminalIdentifier(c.Id), c.Valid) << c.Id.toStdString();
  }
  // IsTerminalIdText checks only the character set and not the length: the one-letter "a" passes,
  // while the empty string and "a+b" fail.
  EXPECT_TRUE(IsTerminalIdText(U("a")));
  EXPECT_TRUE(IsTerminalIdText(U("-_09AZaz")));
  EXPECT_FALSE(IsTerminalIdText(U("")));
  EXPECT_FALSE(IsTerminalIdText(U("a+b")));
}

TEST(WmsTerminalRules, TokensAndTheirDigest) {
  // Two tokens made back to back must differ, and each must be 64 lowercase hexadecimal
  // characters, which is 32 bytes written as hex.
  const QString first = NewTerminalToken();
  const QString second = NewTerminalToken();
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  EXPECT_TRUE(hex.match(first).hasMatch()) << first.toStdString();
  EXPECT_TRUE(hex.match(second).hasMatch()) << second.toStdString();
  EXPECT_NE(first, second);

  // The digest has the same 64-hex form and is deterministic. It also depends on letter case: the
  // upper-cased token gives a different digest, so a token must be hashed exactly as it was
  // issued.
  const QString digest = TerminalTokenHash(first);
  EXPECT_TRUE(hex.match(digest).hasMatch());
  EXPECT_EQ(TerminalTokenHash(first), digest);
  EXPECT_NE(TerminalTokenHash(first.toUpper()), digest);

  // sha256sum of the same UTF-8 text.
  for (const QString& text : {first, U("żółć-token"), QString()}) {
    // Each text, the empty one included, is piped to the sha256sum tool, and the first
    // space-separated field of its output is compared with the digest. This proves that the digest
    // is plain SHA-256 over the UTF-8 bytes. The tool must be on PATH; if it cannot start, the
    // ASSERT ends the test.
    QProcess sha;
    sha.start(QStringLiteral("sha256sum"), {});
    ASSERT_TRUE(sha.waitForStarted());
    sha.write(text.toUtf8());
    // Closing the write channel sends end-of-file. Without it sha256sum keeps waiting for input
    // and waitForFinished runs out its timeout.
    sha.closeWriteChannel();
    ASSERT_TRUE(sha.waitForFinished());
    EXPECT_EQ(TerminalTokenHash(text), QString::fromLatin1(sha.readAllStandardOutput()).section(u' ', 0, 0))
        << text.toStdString();
  }
}

// The expiry is 30 minutes after the last activity, capped at 12 hours after creation. Tracing the
// cases: activity at 09:00 gives 09:30. Activity at 19:50 would give 20:20, so the 20:00 cap
// applies. At 19:30 the two values meet at 20:00, and at 19:29:59 the result stays under the cap.
// The last case crosses midnight, from 23:50 to 00:20 on the next day.
TEST(WmsTerminalRules, SessionExpiryAndActivity) {
  const struct {
    const char* Created;
    const char* LastActivity;
    const char* Expiry;
  } cases[] = {{"2026-05-04T08:00:00", "2026-05-04T19:50:00", "2026-05-04T20:00:00"},
               {"2026-05-04T08:00:00", "2026-05-04T09:00:00", "2026-05-04T09:30:00"},
               {"2026-05-04T08:00:00", "2026-05-04T19:30:00", "2026-05-04T20:00:00"},
               {"2026-05-04T08:00:00", "2026-05-04T19:29:59", "2026-05-04T19:59:59"},
               {"2026-05-04T23:50:00", "2026-05-04T23:50:00", "2026-05-05T00:20:00"}};
  for (const auto& c : cases) EXPECT_EQ(SessionExpiry(T(c.Created), T(c.LastActivity)), T(c.Expiry)) << c.LastActivity;

  TWmsTerminalSession session;
  session.Id = 3;
  session.ExpiresAt = T("2026-05-04T09:30:00");
  // ExpiresAt is exclusive: the session is active one second before that instant and inactive at
  // it.
  EXPECT_TRUE(SessionIsActive(session, T("2026-05-04T09:29:59")));
  EXPECT_FALSE(SessionIsActive(session, T("2026-05-04T09:30:00")));
  // Ended overrides an expiry that is still in the future, and a session with Id 0 is not active
  // even before its expiry.
  session.Ended = true;
  EXPECT_FALSE(SessionIsActive(session, T("2026-05-04T09:00:00")));
  session.Ended = false;
  session.Id = 0;
  EXPECT_FALSE(SessionIsActive(session, T("2026-05-04T09:00:00")));
  EXPECT_FALSE(SessionHasCompany(session));
  session.CompanyId = 2;
  EXPECT_TRUE(SessionHasCompany(session));
}

TEST(WmsTerminalRules, OperatorStatusInRuleOrder) {
  const QDateTime now = T("2026-05-04T10:00:00");
  const QDateTime lockEnd = T("2026-05-04T10:15:00");
  TWmsOperator ready;
  ready.Id = 4;
  ready.UserId = 7;
  ready.UserLogin = U("jan");
  ready.UserActive = true;
  ready.Active = true;
  ready.PinHash = U("pbkdf2-sha256$1000$x$y");
  // Copies the ready operator and applies one change, so that each case differs from a working
  // operator only in the fields it names.
  const auto with = [&](auto AChange) {
    TWmsOperator op = ready;
    AChange(op);
    return op;
  };
  const struct {
    TWmsOperator Operator;
    QString Text;
    bool Locked;
  } cases[] = {
      {ready, U("aktywny"), false},
      {with([](TWmsOperator& o) { o.UserActive = false; o.Active = false; o.PinHash.clear(); }), U("użytkownik nieaktywny"), false},
      {with([](TWmsOperator& o) { o.UserActive = false; o.UserLogin.clear(); }), U("aktywny"), false},
      {with([](TWmsOperator& o) { o.Active = false; o.PinHash.clear(); }), U("nieaktywny"), false},
      {with([](TWmsOperator& o) { o.Id = 0; o.Active = false; o.PinHash.clear(); }), U("brak PIN-u"), false},
      {with([](TWmsOperator& o) { o.PinHash = U("  \t"); }), U("brak PIN-u"), false},
      {with([&](TWmsOperator& o) { o.LockedUntil = lockEnd; o.PinHash.clear(); }), U("brak PIN-u"), true},
      {with([&](TWmsOperator& o) { o.LockedUntil = lockEnd; }), U("zablokowany do ") + TAppDateText::DateTimeText(lockEnd), true},
      {with([&](TWmsOperator& o) { o.LockedUntil = now; }), U("aktywny"), false},
  };
  // The rules rank in this order: user inactive, operator inactive, PIN missing, locked, active.
  // User inactivity counts only when a login is present, and operator inactivity counts only when
  // Id is non-zero. A blank or whitespace-only PinHash counts as missing. OperatorIsLocked is
  // independent of the text: an operator whose PIN is missing still reports locked. A lock that
  // ends exactly at now has already ended.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(OperatorStatusText(cases[i].Operator, now), cases[i].Text) << i;
    EXPECT_EQ(OperatorIsLocked(cases[i].Operator, now), cases[i].Locked) << i;
  }
  // This operator has no Id and no PinHash, so even as an active user with a login it reports the
  // missing PIN.
  TWmsOperator plain;
  plain.UserId = 9;
  plain.UserLogin = U("ewa");
  plain.UserActive = true;
  plain.Active = true;
  EXPECT_EQ(OperatorStatusText(plain, now), U("brak PIN-u"));

  TWmsOperators operators{ready, plain};
  // The lookup searches by UserId and not by Id: ready has Id 4 and UserId 7, so 4 is not found
  // and 9 finds plain at index 1.
  EXPECT_EQ(IndexOfWmsOperator(operators, 9), 1);
  EXPECT_EQ(IndexOfWmsOperator(operators, 4), -1);
}

TEST(WmsTerminalRules, TerminalStatus) {
  const struct {
    bool Approved;
    bool Blocked;
    const char* Text;
    bool Usable;
  } cases[] = {{false, false, "oczekuje na zatwierdzenie", false},
               {true, false, "zatwierdzony", true},
               {false, true, "zablokowany", false},
               {true, true, "zablokowany", false}};
  TWmsTerminals terminals;
  // Blocked wins over Approved in the text, and a terminal is usable only when it is approved and
  // not blocked. Ids run from 10 to 13, taken from the list size, so Id 12 sits at index 2 and Id
  // 9 is absent.
  for (const auto& c : cases) {
    TWmsTerminalDevice terminal;
    terminal.Id = static_cast<int32_t>(terminals.size()) + 10;
    terminal.Approved = c.Approved;
    terminal.Blocked = c.Blocked;
    EXPECT_EQ(TerminalStatusText(terminal), U(c.Text));
    EXPECT_EQ(TerminalIsUsable(terminal), c.Usable);
    terminals.append(terminal);
  }
  EXPECT_EQ(IndexOfWmsTerminal(terminals, 12), 2);
  EXPECT_EQ(IndexOfWmsTerminal(terminals, 9), -1);
}

} // namespace
