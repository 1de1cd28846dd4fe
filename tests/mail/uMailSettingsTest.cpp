/*
 * Checks the mail helpers: the address and address-list rules, host names for URLs, the From
 * header and the order in which TMailSettings::Validate reports problems. The store tests save and
 * load numbered accounts under keys of the form poczta.<number>.<name> in a
 * TMailParametersDatabase, with the password kept encrypted and base64-encoded. They then cover
 * defaults, refused saves, the listing of account numbers, damaged passwords and the choice of the
 * account that sends reset codes.
 */
#include "mail/uMailSettings.h"
#include "uMailTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MailAddressTest, AddressRules) {
  struct TCase {
    const char* Address;
    bool Valid;
  };
  // Surrounding spaces are ignored; a space, tab, DEL or CR LF inside, a missing local part, a dot
  // right after the @ or at the end, a domain without a dot and a second @ all make the address
  // invalid.
  const TCase Cases[] = {
      {"a@b.c", true},           {" jan.kowalski@firma.com.pl ", true}, {"@b.c", false},
      {"a@.bc", false},          {"a@bc", false},                       {"a@b.c.", false},
      {"a b@c.pl", false},       {"a@b@c.pl", false},                  {"", false},
      {"a@b.pl\r\nRCPT TO:<x@y.pl>", false}, {"a\t@b.pl", false},      {"a@b.pl\x7f", false},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(IsValidMailAddress(QString::fromUtf8(Case.Address)), Case.Valid) << Case.Address;
  // Length limit: 250 + 5 = 255 characters are refused, while 247 + 5 = 252 pass.
  EXPECT_FALSE(IsValidMailAddress(QString(250, QLatin1Char('a')) + QStringLiteral("@b.pl")));
  EXPECT_TRUE(IsValidMailAddress(QString(247, QLatin1Char('a')) + QStringLiteral("@b.pl")));
}

TEST(MailAddressTest, ListsAreSplitAtCommasAndSemicolons) {
  // Empty pieces between separators are dropped.
  const QString Text = QStringLiteral(" a@b.pl ,; , c@d.pl ;");
  EXPECT_EQ(SplitMailAddresses(Text), (QStringList{QStringLiteral("a@b.pl"), QStringLiteral("c@d.pl")}));
  // The normalized list joins the addresses with a semicolon and a space.
  EXPECT_EQ(NormalizeMailAddressList(Text), QStringLiteral("a@b.pl; c@d.pl"));
  EXPECT_TRUE(IsValidMailAddressList(Text));
  // A list with no address at all is invalid, and one bad entry makes the whole list invalid.
  EXPECT_FALSE(IsValidMailAddressList(QStringLiteral(" ;, ;")));
  EXPECT_FALSE(IsValidMailAddressList(QStringLiteral("a@b.pl; zly")));
  EXPECT_EQ(MailParameterName(7, QStringLiteral("serwer")), QStringLiteral("poczta.7.serwer"));
  // The host is trimmed, and a non-ASCII name comes back in its ACE form starting with xn--.
  EXPECT_TRUE(MailHostForUrl(QStringLiteral(" poczta.łódź.pl ")).startsWith("poczta.xn--"));
  // An IPv6 literal is put in brackets for use in a URL; text with an @ is not a host and gives an
  // empty result.
  EXPECT_EQ(MailHostForUrl(QStringLiteral("::1")), "[::1]");
  EXPECT_EQ(MailHostForUrl(QStringLiteral("a@b.pl")), "");
}

TEST(MailSettingsTest, SenderTextAndCheckOrder) {
  TMailSettings S = ValidMailSettings();
  // Surrounding spaces and double quotes are removed from the name before it is quoted.
  S.FromName = QStringLiteral(" Firma \"ABC\" ");
  EXPECT_EQ(S.FromHeader(), QStringLiteral("\"Firma ABC\" <biuro@firma.pl>"));
  S.FromName = QStringLiteral("  ");
  // A blank name leaves the bare address as the whole header.
  EXPECT_EQ(S.FromHeader(), QStringLiteral("biuro@firma.pl"));
  EXPECT_TRUE(S.IsConfigured());
  EXPECT_EQ(S.Validate(), QString());

  struct TCase {
    std::function<void(TMailSettings&)> Change;
    const char* Starts;
  };
  // Each case changes a fresh valid copy; where two fields are broken, the expected text shows
  // which check runs first: the host before the port, then the port before the sender address.
  const TCase Cases[] = {
      {[](TMailSettings& X) { X.Host = QStringLiteral("  "); X.Port = 0; }, "Podaj serwer poczty wychodzącej (SMTP)"},
      {[](TMailSettings& X) { X.Host = QStringLiteral("https://smtp.firma.pl"); }, "Nieprawidłowa nazwa serwera SMTP - wpisz samą nazwę"},
      {[](TMailSettings& X) { X.Host = QStringLiteral("smtp firma.pl"); }, "Nieprawidłowa nazwa serwera SMTP - wpisz samą nazwę"},
      {[](TMailSettings& X) { X.Host = QStringLiteral("smtp.firma.pl:587"); }, "Nieprawidłowa nazwa serwera SMTP - wpisz samą nazwę"},
      {[](TMailSettings& X) { X.Host = QStringLiteral("smtp\r\n.firma.pl"); }, "Nieprawidłowa nazwa serwera SMTP - wpisz samą nazwę"},
      {[](TMailSettings& X) { X.Port = 0; X.FromAddress.clear(); }, "Podaj port serwera SMTP (zwykle 465 albo 587)."},
      {[](TMailSettings& X) { X.Port = 70000; }, "Podaj port serwera SMTP (zwykle 465 albo 587)."},
      {[](TMailSettings& X) { X.FromAddress = QStringLiteral("biuro"); }, "Podaj prawidłowy adres e-mail nadawcy (skrzynka firmy)."},
      {[](TMailSettings& X) { X.FromName = QStringLiteral("Firma\r\nBcc: x@y.pl"); }, "Nazwa nadawcy nie może zawierać znaków sterujących"},
      {[](TMailSettings& X) { X.UserName = QStringLiteral("jan"); }, "Podaj hasło do skrzynki (albo usuń nazwę użytkownika, gdy serwer nie wymaga logowania)."},
  };
  for (const TCase& Case : Cases) {
    TMailSettings X = ValidMailSettings();
    Case.Change(X);
    EXPECT_TRUE(X.Validate().startsWith(QString::fromUtf8(Case.Starts))) << X.Validate().toStdString();
  }
}

class MailSettingsStoreTest : public ::testing::Test {
protected:
  // All parameter names under the poczta. prefix, across every account.
  QStringList Keys() { return Db.Parameters.Names(QStringLiteral("poczta.")); }
  TMailParametersDatabase Db;
};

TEST_F(MailSettingsStoreTest, SaveAndLoadRoundTrip) {
  TMailSettings S = ValidMailSettings();
  S.Host = QStringLiteral(" smtp.firma.pl ");
  S.UseSsl = false;
  S.UserName = QStringLiteral(" jan ");
  S.Password = QStringLiteral("Zażółć gęślą jaźń");
  S.FromName = QStringLiteral(" Biuro ");
  S.CopyToSelf = false;
  S.SavedByAdmin = true;
  TMailSettingsStore::Save(&Db.Parameters, 3, S);

  // The password is stored as base64 text of an encrypted blob.
  const QString Stored = Db.Parameters.GetString(QStringLiteral("poczta.3.haslo"));
  const QByteArray Sealed = QByteArray::fromBase64(Stored.toLatin1());
  EXPECT_TRUE(TFileEncryption::IsEncrypted(Sealed));
  EXPECT_EQ(QString::fromUtf8(TFileEncryption::Decrypt(Sealed)), S.Password);
  // The host is trimmed on save, and SSL off is stored as 0.
  EXPECT_EQ(Db.Parameters.GetString(QStringLiteral("poczta.3.serwer")), QStringLiteral("smtp.firma.pl"));
  EXPECT_EQ(Db.Parameters.GetString(QStringLiteral("poczta.3.ssl")), QStringLiteral("0"));

  // Error starts non-empty to show that Load clears it on success.
  QString Error = QStringLiteral("x");
  const TMailSettings L = TMailSettingsStore::Load(&Db.Parameters, 3, Error);
  EXPECT_EQ(Error, QString());
  EXPECT_EQ(L.Host, QStringLiteral("smtp.firma.pl"));
  EXPECT_EQ(L.Port, 587);
  EXPECT_FALSE(L.UseSsl);
  EXPECT_EQ(L.UserName, QStringLiteral("jan"));
  EXPECT_EQ(L.Password, S.Password);
  EXPECT_EQ(L.FromAddress, QStringLiteral("biuro@firma.pl"));
  EXPECT_EQ(L.FromName, QStringLiteral("Biuro"));
  EXPECT_FALSE(L.CopyToSelf);
  EXPECT_TRUE(L.SavedByAdmin);

  // Without user name and password their keys go away; an empty host removes the whole account
  // without checking the rest.
  S.UserName.clear();
  S.Password.clear();
  S.FromName.clear();
  TMailSettingsStore::Save(&Db.Parameters, 3, S);
  // Six keys remain for this account once the user name and password keys are removed.
  EXPECT_EQ(Keys().size(), 6);
  EXPECT_FALSE(Db.Parameters.Exists(QStringLiteral("poczta.3.uzytkownik")));
  EXPECT_FALSE(Db.Parameters.Exists(QStringLiteral("poczta.3.haslo")));
  TMailSettings Empty;
  Empty.FromAddress = QStringLiteral("zly");
  // With an empty host all of the account's keys are removed, and the bad sender address is not
  // checked.
  TMailSettingsStore::Save(&Db.Parameters, 3, Empty);
  EXPECT_TRUE(Keys().isEmpty());
}

TEST_F(MailSettingsStoreTest, DefaultsRefusalsAndAccountNumbers) {
  QString Error;
  // Without a database every field keeps its zero value.
  TMailSettings L = TMailSettingsStore::Load(nullptr, 0, Error);
  EXPECT_EQ(L.Port, 0);
  EXPECT_FALSE(L.UseSsl);
  EXPECT_FALSE(L.CopyToSelf);
  // With only a host stored, the missing keys take defaults: port 465, SSL and copy-to-self on,
  // and not saved by an administrator.
  Db.Parameters.SetString(QStringLiteral("poczta.0.serwer"), QStringLiteral("smtp.a.pl"));
  L = TMailSettingsStore::Load(&Db.Parameters, 0, Error);
  EXPECT_EQ(L.Port, 465);
  EXPECT_TRUE(L.UseSsl);
  EXPECT_TRUE(L.CopyToSelf);
  EXPECT_FALSE(L.SavedByAdmin);

  // Saving without a database throws EMailError with the connection message.
  try {
    TMailSettingsStore::Save(nullptr, 0, ValidMailSettings());
    FAIL();
  } catch (const EMailError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Parametry programu: brak połączenia z bazą danych."));
  }
  TMailSettings Bad = ValidMailSettings();
  Bad.UserName = QStringLiteral("jan");
  // A user name without a password fails validation, and nothing of account 5 is written.
  EXPECT_THROW(TMailSettingsStore::Save(&Db.Parameters, 5, Bad), EMailError);
  EXPECT_FALSE(Db.Parameters.Exists(QStringLiteral("poczta.5.serwer")));

  // Only keys named poczta.<non-negative number>.serwer count; with account 0 from above, the
  // numbers come back sorted as 0, 7, 12.
  for (const char* Name : {"poczta.12.serwer", "poczta.7.serwer", "poczta.x.serwer", "poczta.-1.serwer",
                           "poczta.9.port", "poczta..serwer"})
    Db.Parameters.SetString(QString::fromLatin1(Name), QStringLiteral("smtp.a.pl"));
  EXPECT_EQ(TMailSettingsStore::AccountNumbers(&Db.Parameters), (QList<int32_t>{0, 7, 12}));
  EXPECT_TRUE(TMailSettingsStore::AccountNumbers(nullptr).isEmpty());
}

TEST_F(MailSettingsStoreTest, DamagedPasswordStillLoadsTheRest) {
  TMailSettings S = ValidMailSettings();
  S.UserName = QStringLiteral("jan");
  S.Password = QStringLiteral("tajne");
  S.SavedByAdmin = true;
  TMailSettingsStore::Save(&Db.Parameters, 0, S);
  const QString Prefix = QStringLiteral("Nie można odczytać zapisanego hasła poczty (dane uszkodzone) - wpisz hasło "
                                        "ponownie w ustawieniach poczty. ");
  QByteArray Sealed = QByteArray::fromBase64(Db.Parameters.GetString(QStringLiteral("poczta.0.haslo")).toLatin1());
  // Flipping the lowest bit of the last sealed byte makes decryption fail; the second stored value
  // is not base64 at all.
  Sealed[Sealed.size() - 1] = static_cast<char>(Sealed.at(Sealed.size() - 1) ^ 1);
  for (const QString& Stored : {QString::fromLatin1(Sealed.toBase64()), QStringLiteral("nie*base64")}) {
    Db.Parameters.SetString(QStringLiteral("poczta.0.haslo"), Stored);
    QString Error;
    const TMailSettings L = TMailSettingsStore::Load(&Db.Parameters, 0, Error);
    // The fixed prefix is followed by detail of the failure, while the password is empty and the
    // rest still loads.
    EXPECT_TRUE(Error.startsWith(Prefix)) << Error.toStdString();
    EXPECT_GT(Error.size(), Prefix.size());
    EXPECT_EQ(L.Password, QString());
    EXPECT_EQ(L.UserName, QStringLiteral("jan"));
    EXPECT_EQ(L.FromAddress, QStringLiteral("biuro@firma.pl"));
  }
  // Undecryptable data throws, while blank input maps to an empty string in both directions.
  EXPECT_THROW(DecryptMailPassword(QStringLiteral("AAAA")), EMailError);
  EXPECT_EQ(DecryptMailPassword(QStringLiteral("  ")), QString());
  EXPECT_EQ(EncryptMailPassword(QString()), QString());
}

TEST_F(MailSettingsStoreTest, AccountForResetCodes) {
  const QString NoMail = QStringLiteral(
      "Poczta e-mail nie jest ustawiona - nie można wysłać kodu. Poproś administratora o nowe hasło (administrator "
      "ustawia konto e-mail programu w parametrach programu - zakładka „Poczta e-mail” - albo pocztę firmy).");
  const QString NotByAdmin = QStringLiteral(
      "Ustawienia poczty e-mail zapisał użytkownik bez uprawnień administratora - kody resetu hasła wysyła tylko "
      "poczta zapisana przez administratora. Poproś administratora o nowe hasło albo o ponowne zapisanie ustawień "
      "poczty.");
  TMailSettings S;
  QString Error;
  // With no account stored, the no-mail text is returned.
  EXPECT_FALSE(TMailSettingsStore::ResetCodeAccount(&Db.Parameters, nullptr, S, Error));
  EXPECT_EQ(Error, NoMail);

  TMailSettings Own = ValidMailSettings();
  TMailSettingsStore::Save(&Db.Parameters, 0, Own);
  // Account 0 is saved without the administrator flag, and account 7 with it and its own sender
  // address.
  TMailSettings Firm = ValidMailSettings();
  Firm.FromAddress = QStringLiteral("firma7@firma.pl");
  Firm.SavedByAdmin = true;
  TMailSettingsStore::Save(&Db.Parameters, 7, Firm);
  // Accepts(AOk) builds a predicate that passes every account other than 7, and passes 7 only when
  // AOk is true.
  const auto Accepts = [](bool AOk) { return [AOk](int32_t A) { return A != 7 || AOk; }; };

  // Account 7 is accepted and was saved by an administrator, so it is chosen and its settings fill
  // S.
  ASSERT_TRUE(TMailSettingsStore::ResetCodeAccount(&Db.Parameters, Accepts(true), S, Error));
  EXPECT_EQ(S.FromAddress, QStringLiteral("firma7@firma.pl"));
  EXPECT_EQ(Error, QString());
  // With 7 rejected only account 0 is left, which yields the not-by-admin text and leaves S
  // cleared.
  EXPECT_FALSE(TMailSettingsStore::ResetCodeAccount(&Db.Parameters, Accepts(false), S, Error));
  EXPECT_EQ(Error, NotByAdmin);
  EXPECT_EQ(S.Host, QString());

  // An unreadable password of a filled-in account wins over the other texts.
  Db.Parameters.SetString(QStringLiteral("poczta.7.haslo"), QStringLiteral("zepsute!"));
  // With no predicate, the damaged password of account 7 is reported.
  EXPECT_FALSE(TMailSettingsStore::ResetCodeAccount(&Db.Parameters, nullptr, S, Error));
  EXPECT_TRUE(Error.startsWith(QStringLiteral("Nie można odczytać zapisanego hasła poczty"))) << Error.toStdString();
  // An account that is not filled in is passed over, even when saved by an administrator.
  Db.Parameters.Delete(QStringLiteral("poczta.7.nadawca"));
  EXPECT_FALSE(TMailSettingsStore::ResetCodeAccount(&Db.Parameters, nullptr, S, Error));
  EXPECT_EQ(Error, NotByAdmin);
}

} // namespace
