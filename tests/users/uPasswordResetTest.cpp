/*
 * Drives TPasswordReset against a real user table and the shared SMTP test server. SendCode looks
 * up the login, gets a mail account from MailSettingsFunc, mails a six-digit code and keeps it
 * pending for one user at a time. ResetPassword checks the new password first, then the code, and
 * saves through the store. The fixture stops the clock at Now, fixes the computer name and hands
 * every user Account, which points at the server's plain listener. Tests move time by changing Now
 * and force failures by replacing MailSettingsFunc, FindUserFunc or SavePasswordProc; each call
 * writes its text to Message and the input it concerns to Field.
 */
#include "users/uPasswordReset.h"

#include "../mail/uSmtpTestServer.h"
#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "db/uProgramParameters.h"
#include "tests/support/uTestEnvironment.h"
#include "users/uUserRepository.h"
#include "uUserTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString KValidFor = QStringLiteral("Kod jest ważny 15 minut.");

// A reset service over a real user store and a real SMTP server on 127.0.0.1; the clock stands still
// at Now until a test moves it.
class PasswordResetTest : public ::testing::Test {
protected:
  void SetUp() override {
    Db.Migrate(QStringLiteral("Uzytkownicy"));
    ASSERT_GT(Server.Port(Listener), 0);
    // The server is shared by every test, so mail counts are taken relative to what it held at the
    // start.
    Before = Received();
    // The address has spaces around it, which the send trims away.
    Jan = AddUser(QStringLiteral("jan"), QStringLiteral(" jan.kowalski@firma.pl "), false);
    Ewa = AddUser(QStringLiteral("ewa"), QStringLiteral("ewa@firma.pl"), false);
    Account.Host = QStringLiteral("127.0.0.1");
    Account.Port = Server.Port(Listener);
    Account.FromAddress = QStringLiteral("biuro@firma.pl");
    Reset.ProgramTitle = QStringLiteral(" Varenta ");
    // NowFunc reads the field on each call, so moving Now moves the reset's clock.
    Reset.NowFunc = [this] { return Now; };
    Reset.ComputerNameFunc = [] { return QStringLiteral("MAGAZYN-01"); };
    // Every user gets the same account on the test server; failure cases replace this function.
    Reset.MailSettingsFunc = [this](const TUser&, TMailSettings& S, QString&) {
      S = Account;
      return true;
    };
  }

  TUser AddUser(const QString& ALogin, const QString& AEmail, bool AAdmin, bool AActive = true) {
    TUser U;
    U.Login = ALogin;
    U.FullName = ALogin;
    U.Email = AEmail;
    U.IsAdmin = AAdmin;
    U.IsActive = AActive;
    U.SetPassword(QStringLiteral("Stare#Haslo1"));
    Users.Save(U);
    return U;
  }
  // The code of the last mail the server received.
  QString LastCode() {
    const QString Body = Server.Last(Listener)[QStringLiteral("message")].toObject()[QStringLiteral("body")].toString();
    // The code is the six digits on a line of their own, indented by four spaces between CRLFs.
    return QRegularExpression(QStringLiteral("\r\n    (\\d{6})\r\n")).match(Body).captured(1);
  }
  bool Send(const QString& ALogin) { return Reset.SendCode(ALogin, Message, Field); }
  bool Change(const QString& ACode, const QString& APassword = QStringLiteral("Nowe#Haslo22"),
              const QString& AConfirm = QString()) {
    // A null AConfirm repeats the password, so a mismatch is tested only by passing a
    // confirmation.
    return Reset.ResetPassword(ACode, APassword, AConfirm.isNull() ? APassword : AConfirm, Message, Field);
  }

  TUserTestLog Log;
  TFastPasswordHashes Fast;
  TUserTestDatabase Db;
  TUserRepository Users{&Db.Connection};
  qsizetype Received() const { return Server.Messages(Listener).size(); }

  const QString Listener = QStringLiteral("plain");
  // One server instance serves all tests.
  TSmtpTestServer& Server = TSmtpTestServer::Get();
  qsizetype Before = 0;
  TPasswordReset Reset{&Users};
  TMailSettings Account;
  TUser Jan, Ewa;
  QDateTime Now = QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0));
  QString Message;
  TPasswordResetField Field = prfNone;
};

TEST(PasswordResetCodeTest, CodesAndMasks) {
  EXPECT_EQ(TPasswordReset::CodeFromNumber(42), QStringLiteral("000042"));
  // Only the last six digits count, zero-padded: 42 gives 000042, 4294967295 gives 967295, 1000000
  // gives 000000.
  EXPECT_EQ(TPasswordReset::CodeFromNumber(4294967295u), QStringLiteral("967295"));
  EXPECT_EQ(TPasswordReset::CodeFromNumber(1000000), QStringLiteral("000000"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$")).match(TPasswordReset::GenerateCode()).hasMatch());
  // Addresses split on commas and semicolons and are trimmed. Empty entries drop out, "@x.pl" and
  // "bez" become "***", and the rest keep their first letter and domain.
  EXPECT_EQ(TPasswordReset::MaskEmail(QStringLiteral(" jan@firma.pl, ; @x.pl;bez;b@c.pl ")),
            QStringLiteral("j***@firma.pl, ***, ***, b***@c.pl"));
}

TEST_F(PasswordResetTest, CodeMailAndNewPassword) {
  // The login is trimmed and matched regardless of case.
  ASSERT_TRUE(Send(QStringLiteral(" JAN "))) << Message.toStdString();
  EXPECT_EQ(Message, QStringLiteral("Kod wysłano na adres j***@firma.pl. ") + KValidFor);
  EXPECT_EQ(Field, prfNone);
  EXPECT_EQ(Reset.Recipients(), QStringLiteral("jan.kowalski@firma.pl"));
  EXPECT_EQ(Reset.User().Id, Jan.Id);
  EXPECT_TRUE(Reset.HasCode());

  const QJsonObject Got = Server.Last(Listener);
  // The envelope holds just the one address, trimmed.
  EXPECT_EQ(Got[QStringLiteral("rcpt_tos")].toArray().toVariantList(), QVariantList{QStringLiteral("jan.kowalski@firma.pl")});
  const QJsonObject Mail = Got[QStringLiteral("message")].toObject();
  // The program title's surrounding spaces are trimmed in the subject and the body.
  EXPECT_EQ(Mail[QStringLiteral("subject")].toString(), QStringLiteral("Kod do ustawienia nowego hasła - Varenta"));
  const QString Code = LastCode();
  ASSERT_EQ(Code.size(), 6);
  EXPECT_EQ(Mail[QStringLiteral("body")].toString(),
            QStringLiteral("Dzień dobry,\r\n\r\nkod do ustawienia nowego hasła użytkownika jan w programie Varenta:\r\n\r\n    ") +
                Code + QStringLiteral("\r\n\r\nKod jest ważny 15 minut. Jeśli nie prosisz o nowe hasło, zignoruj tę "
                                      "wiadomość - dotychczasowe hasło nadal działa.\r\n\r\nKomputer: MAGAZYN-01"));

  // The password is checked before the code, so its faults use up no attempt.
  EXPECT_FALSE(Change(QStringLiteral("000000"), QStringLiteral("Nowe#Haslo22"), QStringLiteral("Inne#Haslo22")));
  EXPECT_EQ(Field, prfPasswordConfirm);
  EXPECT_EQ(Message, QStringLiteral("Powtórzone hasło różni się od hasła."));
  QString Typed = Code;
  // A code such as 123456 is typed as " 123 - 456"; spaces and the dash are ignored.
  Typed.insert(3, QStringLiteral(" - ")).prepend(QLatin1Char(' '));
  ASSERT_TRUE(Change(Typed)) << Message.toStdString();
  EXPECT_EQ(Message, QStringLiteral("Ustawiono nowe hasło użytkownika jan - zaloguj się nowym hasłem."));
  EXPECT_EQ(Field, prfNone);
  // A used code is forgotten, so it cannot set the password twice.
  EXPECT_FALSE(Reset.HasCode());
  TUser Logged;
  EXPECT_EQ(Users.Authenticate(QStringLiteral("jan"), QStringLiteral("Nowe#Haslo22"), Logged), lrSuccess);

  // The log names the user and masked addresses, never the code or an address in full.
  const QString Text = Log.Text();
  EXPECT_TRUE(Text.contains(QStringLiteral("Reset hasła: wysłano kod użytkownikowi jan na adres j***@firma.pl (nadawca b***@firma.pl).")));
  EXPECT_TRUE(Text.contains(QStringLiteral("Użytkownik jan ustawił nowe hasło kodem wysłanym e-mailem.")));
  EXPECT_FALSE(Text.contains(Code));
  EXPECT_FALSE(Text.contains(QStringLiteral("kowalski")));
  EXPECT_FALSE(Text.contains(QStringLiteral("biuro@")));
}

TEST_F(PasswordResetTest, WrongCodesExpiryAndResendWait) {
  ASSERT_TRUE(Send(QStringLiteral("jan")));
  const QString First = LastCode();
  // A code surely different from the one sent.
  const QString Wrong = First == QStringLiteral("111111") ? QStringLiteral("222222") : QStringLiteral("111111");
  for (int Attempt = 1; Attempt <= 4; ++Attempt) {
    EXPECT_FALSE(Change(Wrong));
    // Five attempts in all: after wrong try n, 5 - n remain, from 4 down to 1.
    EXPECT_EQ(Message, Format(QStringLiteral("Nieprawidłowy kod. Pozostało prób: %d."), 5 - Attempt));
    EXPECT_EQ(Field, prfCode);
    EXPECT_TRUE(Reset.HasCode());
  }
  EXPECT_TRUE(Log.Text().contains(QStringLiteral("Reset hasła użytkownika jan: błędny kod (próba 4 z 5).")));
  // The fifth failure drops the code, so even the right code then gets the send-first message.
  EXPECT_FALSE(Change(Wrong));
  EXPECT_EQ(Message, QStringLiteral("Nieprawidłowy kod - wykorzystano limit prób. Wyślij nowy kod."));
  EXPECT_FALSE(Reset.HasCode());
  EXPECT_FALSE(Change(First));
  EXPECT_EQ(Message, QStringLiteral("Najpierw wyślij kod na adres e-mail."));
  EXPECT_EQ(Field, prfLogin);

  // The wait counts from the last send, for the same user only.
  Now = Now.addSecs(45);
  // The resend wait is 60 s: after 45 s, 15 remain, and at 60 s sending works again.
  EXPECT_EQ(Reset.ResendWaitSeconds(), 15);
  EXPECT_FALSE(Send(QStringLiteral("jan")));
  EXPECT_EQ(Message, QStringLiteral("Kod został już wysłany - kolejny możesz wysłać za 15 s."));
  EXPECT_EQ(Field, prfNone);
  Now = Now.addSecs(15);
  ASSERT_TRUE(Send(QStringLiteral("jan")));
  const QString Second = LastCode();
  // A value surely not Second: if Second happened to equal Wrong, First differs from it.
  EXPECT_FALSE(Change(Second == Wrong ? First : Wrong));
  EXPECT_EQ(Message, QStringLiteral("Nieprawidłowy kod. Pozostało prób: 4.")); // counting starts again

  // Another user at once: the new code replaces the first user's.
  ASSERT_TRUE(Send(QStringLiteral("ewa")));
  // The pending code now belongs to the second user.
  EXPECT_EQ(Reset.User().Id, Ewa.Id);
  // A value surely not that user's code, spending one attempt on it.
  EXPECT_FALSE(Change(Second == LastCode() ? Wrong : Second));
  const QString EwaCode = LastCode();

  // A correct code after 15 minutes is refused and forgotten.
  Now = Now.addSecs(900);
  // That code was sent at 60 s, and 900 s later is exactly 15 minutes, which already counts as
  // expired.
  EXPECT_FALSE(Reset.HasCode());
  EXPECT_FALSE(Change(EwaCode));
  EXPECT_EQ(Message, QStringLiteral("Kod wygasł - wyślij nowy kod."));
  EXPECT_EQ(Field, prfCode);
  // A code refused as expired is gone, so the next try asks for a new send.
  EXPECT_FALSE(Change(EwaCode));
  EXPECT_EQ(Message, QStringLiteral("Najpierw wyślij kod na adres e-mail."));
}

TEST_F(PasswordResetTest, UsersWhoGetNoCode) {
  // An inactive user, one with only a localhost address, and an administrator with no address.
  AddUser(QStringLiteral("stary"), QStringLiteral("stary@firma.pl"), false, false);
  AddUser(QStringLiteral("bez"), QStringLiteral("bez@localhost"), false);
  AddUser(QStringLiteral("szef"), QString(), true);
  struct TCase {
    const char* Login;
    QString Message;
    TPasswordResetField Field;
  };
  // All fail on the login field: an empty login, an unknown one, a login matched regardless of
  // case to an inactive account, a localhost address counted as none, and an administrator, who
  // gets his own message.
  const TCase Cases[] = {
      {"  ", QStringLiteral("Podaj login."), prfLogin},
      {"nikt", QStringLiteral("Nie ma użytkownika o loginie nikt."), prfLogin},
      {"Stary", QStringLiteral("Konto stary jest nieaktywne - nie można zmienić hasła."), prfLogin},
      {"bez", QStringLiteral("Użytkownik bez nie ma adresu e-mail w kartotece użytkowników - nowe hasło nada "
                             "administrator (Użytkownicy - Zmień)."), prfLogin},
      {"szef", QStringLiteral("Administrator szef nie ma adresu e-mail w kartotece użytkowników - nie można wysłać "
                              "kodu."), prfLogin},
  };
  for (const TCase& Case : Cases) {
    EXPECT_FALSE(Send(QString::fromUtf8(Case.Login)));
    EXPECT_EQ(Message, Case.Message);
    EXPECT_EQ(Field, Case.Field);
  }
  // None of the refused users caused a mail.
  EXPECT_EQ(Received(), Before);

  TPasswordReset Bare;
  // A reset built with no user store throws EUserError from SendCode instead of returning false.
  EXPECT_THROW(Bare.SendCode(QStringLiteral("jan"), Message, Field), EUserError);
  Bare.FindUserFunc = [](const QString&, TUser&) -> bool { throw EUserError(QStringLiteral("baza niedostępna")); };
  // An EUserError from the lookup is caught and turned into a message with a prefix.
  EXPECT_FALSE(Bare.SendCode(QStringLiteral("jan"), Message, Field));
  EXPECT_EQ(Message, QStringLiteral("Nie można odczytać użytkownika: baza niedostępna"));
}

TEST_F(PasswordResetTest, MailProblemsKeepTheEarlierCode) {
  ASSERT_TRUE(Send(QStringLiteral("jan")));
  const QString Code = LastCode();
  // Two minutes pass, beyond the 60 s resend wait, so the refusals below come from the mail setup
  // alone.
  Now = Now.addSecs(120);

  Reset.MailSettingsFunc = nullptr;
  // Without a settings function the send is refused with Field left at prfNone.
  EXPECT_FALSE(Send(QStringLiteral("jan")));
  EXPECT_EQ(Message, QStringLiteral("Poczta e-mail nie jest ustawiona - nie można wysłać kodu."));
  EXPECT_EQ(Field, prfNone);
  Reset.MailSettingsFunc = [](const TUser&, TMailSettings&, QString& AError) {
    AError = QStringLiteral("Brak konta.");
    return false;
  };
  EXPECT_FALSE(Send(QStringLiteral("jan")));
  EXPECT_EQ(Message, QStringLiteral("Brak konta."));
  Reset.MailSettingsFunc = [](const TUser&, TMailSettings&, QString&) -> bool { throw EMailError(QStringLiteral("zepsute")); };
  EXPECT_FALSE(Send(QStringLiteral("jan")));
  // An EMailError from the settings function is caught and prefixed.
  EXPECT_EQ(Message, QStringLiteral("Nie można odczytać ustawień poczty: zepsute"));

  Reset.MailSettingsFunc = [this](const TUser&, TMailSettings& S, QString&) {
    S = Account;
    S.Port = 1;
    return true;
  };
  // Port 1 refuses the connection; the message nests the mail error, and the log shows the address
  // masked.
  EXPECT_FALSE(Send(QStringLiteral("jan")));
  EXPECT_TRUE(Message.startsWith(QStringLiteral("Nie udało się wysłać kodu: Nie udało się wysłać wiadomości: nie można "
                                                "połączyć się z serwerem 127.0.0.1 na porcie 1."))) << Message.toStdString();
  EXPECT_TRUE(Log.Text().contains(QStringLiteral("Reset hasła użytkownika jan: nie udało się wysłać kodu na adres "
                                                 "j***@firma.pl - Nie udało się wysłać wiadomości: ")));
  // Only the first send reached the server, and its code is still pending after four failed sends.
  EXPECT_EQ(Received(), Before + 1);
  EXPECT_TRUE(Reset.HasCode());

  // A store that refuses the password keeps the code pending.
  Reset.SavePasswordProc = [](int32_t, const QString&) { throw EUserError(QStringLiteral("zapis zablokowany")); };
  // A failed save keeps the code pending and is logged with its reason.
  EXPECT_FALSE(Change(Code));
  EXPECT_EQ(Message, QStringLiteral("Nie udało się zapisać hasła: zapis zablokowany"));
  EXPECT_EQ(Field, prfNone);
  EXPECT_TRUE(Log.Text().contains(QStringLiteral("Reset hasła użytkownika jan: nie udało się zapisać hasła - zapis zablokowany")));
  Reset.SavePasswordProc = nullptr;
  // With no save procedure, ResetPassword throws EUserError instead of returning false, and the
  // code stays pending.
  EXPECT_THROW(Change(Code), EUserError);
  EXPECT_TRUE(Reset.HasCode());
}

TEST_F(PasswordResetTest, ProgramAccountAmongTheUsersFirms) {
  Db.Connection.ExecSQL(ProgramParametersTableSql(Db.Connection));
  TEnvOverride Secret("VARENTA_FILE_SECRET", QByteArray(64, 'b'));
  // Encryption iterations are lowered only while the two accounts are saved, then set back to the
  // default.
  TFileEncryption::SetWriteIterations(TFileEncryption::MinIterations);
  TProgramParameters Parameters(&Db.Connection);
  TMailSettings Own = Account;
  // Index 0 is saved from Account without setting SavedByAdmin; firm 7 is saved with it set and
  // with its own sender.
  TMailSettingsStore::Save(&Parameters, 0, Own);
  TMailSettings Firm = Account;
  Firm.FromAddress = QStringLiteral("firma7@firma.pl");
  Firm.SavedByAdmin = true;
  TMailSettingsStore::Save(&Parameters, 7, Firm);
  TFileEncryption::SetWriteIterations(TFileEncryption::DefaultIterations);

  Reset.MailSettingsFunc = TPasswordReset::ProgramMailSettings(&Db.Connection);
  Jan.CompanyIds = {3};
  Users.Save(Jan);
  // In firm 3 only, the user is refused with the message about settings saved without
  // administrator rights.
  EXPECT_FALSE(Send(QStringLiteral("jan")));
  EXPECT_TRUE(Message.startsWith(QStringLiteral("Ustawienia poczty e-mail zapisał użytkownik bez uprawnień administratora")));
  Jan.CompanyIds = {3, 7};
  Users.Save(Jan);
  // Once the user is also in firm 7, the mail goes out from firm 7's address.
  ASSERT_TRUE(Send(QStringLiteral("jan"))) << Message.toStdString();
  EXPECT_EQ(Server.Last(Listener)[QStringLiteral("mail_from")].toString(), QStringLiteral("firma7@firma.pl"));
}

} // namespace
