/*
 * Checks the company record rules: ValidateCompany reporting the first broken rule with its field
 * and message, the normalising and display helpers, the stored kind values, and the NIP, REGON and
 * BDO digit checks. BusinessFirm and RevenueFirm build one valid firm of each kind. Each
 * validation case copies one of them and applies a single change, so a row tests one rule, or the
 * order of two. Validation is given a fixed day so date limits give the same result on every run.
 * The last test sends generated numbers to a python3 process using python-stdnum and compares its
 * verdicts with IsValidNip and IsValidRegon.
 */
#include "firms/uCompany.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <functional>

namespace {

// Passed to ValidateCompany as the current day, so the birth-date and start-date boundaries are
// counted from it and not from the clock.
const QDate Today(2024, 6, 15);

// A business firm the table expects to pass unchanged, so each business row fails only through its
// own change. Its NIP has a correct check digit and is the value NormalisesAndDisplays expects
// after stripping.
TCompany BusinessFirm() {
  TCompany C;
  InitCompany(C, ckBusiness);
  C.ShortName = QStringLiteral("Alfa");
  C.Name = QStringLiteral("Alfa Handel Sp. z o.o.");
  C.Nip = QStringLiteral("1234563218");
  return C;
}

// Has no NIP but does have an e-mail, and the table expects it to pass. This shows that a
// revenue-records firm does not need a NIP, while it does need an e-mail.
TCompany RevenueFirm() {
  TCompany C;
  InitCompany(C, ckRevenueRecords);
  C.ShortName = QStringLiteral("Jan");
  C.Name = QStringLiteral("Jan Kowalski");
  C.Email = QStringLiteral("jan@example.pl");
  return C;
}

// Builds a string of exact length so a limit can be hit one over and exactly at it.
QString Chars(int ACount, char AChar = 'x') { return QString(ACount, QLatin1Char(AChar)); }

// One table row: Make builds a fresh firm when the row runs; cpfNone with an empty Message means
// the firm must pass.
struct TValidationCase {
  const char* Name;
  std::function<TCompany()> Make;
  TCompanyField Field;
  QString Message;
};

// Takes the firm by value, so the change edits a copy and the base firm stays valid for later
// rows.
TCompany With(TCompany AC, const std::function<void(TCompany&)>& AChange) {
  AChange(AC);
  return AC;
}

} // namespace

// Rows that break two rules fix the order of checks: a blank short name is reported before a bad
// NIP, and a business firm's missing NIP before anything about its e-mail. Text is trimmed before
// it is measured: a 100-character short name padded with blanks and a newline still passes.
TEST(CompanyValidation, FirstBrokenRuleWithItsField) {
  const QString NipMissing =
      QStringLiteral("Podaj NIP - firma rodzaju „Działalność gospodarcza” jest rozpoznawana po numerze NIP.");
  const QString EmailMissing = QStringLiteral("Podaj adres e-mail - firma rodzaju „Ewidencja przychodów (bez rozliczeń "
                                              "z US)” jest rozpoznawana po adresie e-mail.");
  const QString Address = QStringLiteral("Linia adresu może mieć najwyżej 512 znaków.");
  const QString CorrAddress = QStringLiteral("Linia adresu do korespondencji może mieć najwyżej 512 znaków.");
  const QString StartDate =
      QStringLiteral("Data rozpoczęcia działalności jest niepoprawna (od 1900 roku do roku naprzód).");
  // B and R turn a change into a factory, so each row builds its own firm only when the loop runs
  // it.
  auto B = [](std::function<void(TCompany&)> F) { return [F] { return With(BusinessFirm(), F); }; };
  auto R = [](std::function<void(TCompany&)> F) { return [F] { return With(RevenueFirm(), F); }; };

  const std::vector<TValidationCase> Cases = {
      {"valid business", B([](TCompany&) {}), cpfNone, QString()},
      {"valid revenue records without NIP", R([](TCompany&) {}), cpfNone, QString()},
      {"short name blank, NIP bad too", B([](TCompany& C) { C.ShortName = " \t"; C.Nip = "1"; }), cpfShortName,
       QStringLiteral("Podaj skróconą nazwę firmy - pokazywana na liście firm.")},
      {"short name 101", B([](TCompany& C) { C.ShortName = Chars(101); }), cpfShortName,
       QStringLiteral("Skrócona nazwa może mieć najwyżej 100 znaków.")},
      {"short name 100 padded", B([](TCompany& C) { C.ShortName = "  " + Chars(100) + "\n"; }), cpfNone, QString()},
      {"name empty", B([](TCompany& C) { C.Name.clear(); }), cpfName, QStringLiteral("Podaj pełną nazwę firmy.")},
      {"name 513", B([](TCompany& C) { C.Name = Chars(513); }), cpfName,
       QStringLiteral("Nazwa może mieć najwyżej 512 znaków.")},
      {"business without NIP, e-mail set", B([](TCompany& C) { C.Nip = "PL"; C.Email = "a@b.pl"; }), cpfNip, NipMissing},
      {"NIP of nine digits", B([](TCompany& C) { C.Nip = "123-456-32-1"; }), cpfNip,
       QStringLiteral("NIP 123456321 jest niepoprawny - sprawdź cyfry.")},
      {"NIP wrong check digit", B([](TCompany& C) { C.Nip = "1234563219"; }), cpfNip,
       QStringLiteral("NIP 123-456-32-19 jest niepoprawny - sprawdź cyfry.")},
      {"revenue records with bad NIP", R([](TCompany& C) { C.Nip = "1234563219"; }), cpfNip,
       QStringLiteral("NIP 123-456-32-19 jest niepoprawny - sprawdź cyfry.")},
      {"REGON with letter", B([](TCompany& C) { C.Regon = " 12345678A "; }), cpfRegon,
       QStringLiteral("REGON 12345678A jest niepoprawny - ma 9 albo 14 cyfr z sumą kontrolną, sprawdź cyfry.")},
      {"REGON with separators", B([](TCompany& C) { C.Regon = "123 456-785"; }), cpfNone, QString()},
      {"BDO of eight digits", B([](TCompany& C) { C.Bdo = "0000-1234"; }), cpfBdo,
       QStringLiteral("Numer rejestrowy BDO 00001234 jest niepoprawny - ma 9 cyfr (np. 000012345).")},
      {"BDO with separators", B([](TCompany& C) { C.Bdo = "000 012-345"; }), cpfNone, QString()},
      {"ZUS short name 32", B([](TCompany& C) { C.ZusShortName = Chars(32); }), cpfZusShortName,
       QStringLiteral("Nazwa skrócona w ZUS może mieć najwyżej 31 znaków - wpisz ją tak jak w ZUS (PUE/eZUS, dane "
                      "płatnika).")},
      {"revenue records without e-mail", R([](TCompany& C) { C.Email = " "; }), cpfEmail, EmailMissing},
      {"e-mail without dot", B([](TCompany& C) { C.Email = "a@b"; }), cpfEmail,
       QStringLiteral("Adres e-mail jest niepoprawny.")},
      {"e-mail of 256", B([](TCompany& C) { C.Email = Chars(247) + "@firma.pl"; }), cpfEmail,
       QStringLiteral("Adres e-mail jest niepoprawny.")},
      {"e-mail of 255", B([](TCompany& C) { C.Email = Chars(246) + "@firma.pl"; }), cpfNone, QString()},
      {"first name 101", B([](TCompany& C) { C.FirstName = Chars(101); }), cpfFirstName,
       QStringLiteral("Imię może mieć najwyżej 100 znaków.")},
      {"last name 101", B([](TCompany& C) { C.LastName = Chars(101); }), cpfLastName,
       QStringLiteral("Nazwisko może mieć najwyżej 100 znaków.")},
      {"born 1899", B([](TCompany& C) { C.BirthDate = QDate(1899, 12, 31); }), cpfBirthDate,
       QStringLiteral("Data urodzenia jest niepoprawna.")},
      {"born tomorrow", B([](TCompany& C) { C.BirthDate = Today.addDays(1); }), cpfBirthDate,
       QStringLiteral("Data urodzenia jest niepoprawna.")},
      {"born today", B([](TCompany& C) { C.BirthDate = Today; }), cpfNone, QString()},
      {"phone 17 without blanks", B([](TCompany& C) { C.Phone = "+48 600-100-200-12"; }), cpfPhone,
       QStringLiteral("Telefon bez spacji może mieć najwyżej 16 znaków.")},
      {"address line 1", B([](TCompany& C) { C.AddressLine1 = Chars(513); }), cpfAddressLine1, Address},
      {"address line 2", B([](TCompany& C) { C.AddressLine2 = Chars(513); }), cpfAddressLine2, Address},
      {"corr. line 1", B([](TCompany& C) { C.CorrAddressLine1 = Chars(513); }), cpfCorrAddressLine1, CorrAddress},
      {"corr. line 2 long without line 1", B([](TCompany& C) { C.CorrAddressLine2 = Chars(513); }),
       cpfCorrAddressLine2, CorrAddress},
      {"corr. line 2 without line 1", B([](TCompany& C) { C.CorrAddressLine2 = "00-001 Warszawa"; }),
       cpfCorrAddressLine1,
       QStringLiteral("Uzupełnij pierwszą linię adresu do korespondencji (ulica i numer) albo usuń drugą.")},
      {"voivodeship 37", B([](TCompany& C) { C.Voivodeship = Chars(37); }), cpfVoivodeship,
       QStringLiteral("Województwo może mieć najwyżej 36 znaków.")},
      {"county 37", B([](TCompany& C) { C.County = Chars(37); }), cpfCounty,
       QStringLiteral("Powiat może mieć najwyżej 36 znaków.")},
      {"commune 37", B([](TCompany& C) { C.Commune = Chars(37); }), cpfCommune,
       QStringLiteral("Gmina może mieć najwyżej 36 znaków.")},
      {"started 1899", B([](TCompany& C) { C.StartDate = QDate(1899, 12, 31); }), cpfStartDate, StartDate},
      {"starts in 367 days", B([](TCompany& C) { C.StartDate = Today.addDays(367); }), cpfStartDate, StartDate},
      {"starts in 366 days", B([](TCompany& C) { C.StartDate = Today.addDays(366); }), cpfNone, QString()},
  };
  // ValidateCompany returns one result, the first rule broken. The row name is streamed into both
  // expectations so a failure names its row.
  for (const TValidationCase& Case : Cases) {
    const TCompanyValidationResult Result = ValidateCompany(Case.Make(), Today);
    EXPECT_EQ(Result.Field, Case.Field) << Case.Name;
    EXPECT_EQ(Result.Message, Case.Message) << Case.Name;
  }
}

// NormalizeCompany strips the "PL" prefix and separators from NIP and REGON. It trims the e-mail,
// drops blanks from the phone but keeps its hyphens, and removes control characters and
// surrounding blanks from the short name.
TEST(CompanyRules, NormalisesAndDisplays) {
  TCompany C = BusinessFirm();
  C.Nip = QStringLiteral("PL 123 456 32 18");
  C.Email = QStringLiteral(" Biuro@Żabka.PL \t");
  C.Phone = QStringLiteral(" +48 600-100-200 ");
  C.Regon = QStringLiteral("123-45 6785");
  C.ShortName = QStringLiteral("\x01 Alfa \x1F");
  const TCompany N = NormalizeCompany(C);
  EXPECT_EQ(N.Nip, QStringLiteral("1234563218"));
  // CompanyNipText is given the raw firm, not N, so it normalises the NIP itself before grouping
  // the ten digits 3-3-2-2.
  EXPECT_EQ(CompanyNipText(C), QStringLiteral("123-456-32-18"));
  EXPECT_EQ(N.Email, QStringLiteral("biuro@Żabka.pl")); // only A-Z are lowered
  EXPECT_EQ(N.Phone, QStringLiteral("+48600-100-200"));
  EXPECT_EQ(N.Regon, QStringLiteral("123456785"));
  EXPECT_EQ(N.ShortName, QStringLiteral("Alfa"));
  // CompanyLine joins the short name with the grouped NIP.
  EXPECT_EQ(CompanyLine(N), QStringLiteral("Alfa (NIP 123-456-32-18)"));
  // For a business firm the identity key is the bare NIP, worked out from the raw text.
  EXPECT_EQ(CompanyIdentityKey(C), QStringLiteral("1234563218"));

  TCompany R = RevenueFirm();
  R.Email = QStringLiteral("JAN@EXAMPLE.PL ");
  // For a revenue-records firm the key is the e-mail, trimmed and lowered.
  EXPECT_EQ(CompanyIdentityKey(R), QStringLiteral("jan@example.pl"));
  // The NIP part is printed even when the NIP is empty.
  EXPECT_EQ(CompanyLine(R), QStringLiteral("Jan (NIP )"));
  R.Nip = QStringLiteral("12-345");
  // A NIP that is not ten digits is returned as its bare digits, without grouping.
  EXPECT_EQ(CompanyNipText(R), QStringLiteral("12345"));

  // CompanyAssigned depends on Id; the Id InitCompany leaves counts as unassigned, and 7 counts as
  // assigned.
  EXPECT_FALSE(CompanyAssigned(C));
  C.Id = 7;
  EXPECT_TRUE(CompanyAssigned(C));
  TCompanies List;
  AppendCompany(List, R);
  AppendCompany(List, C);
  // IndexOfCompany searches by Id: R sits at 0 and C, with Id 7, at 1; an Id not in the list gives
  // -1.
  EXPECT_EQ(IndexOfCompany(List, 7), 1);
  EXPECT_EQ(IndexOfCompany(List, 8), -1);
}

// Kinds are stored as 1 and 2. The values on either side, 0 and 3, must throw
// EArgumentOutOfRangeException with the value in the message; ADD_FAILURE catches a call that
// returns instead.
TEST(CompanyRules, KindValues) {
  EXPECT_EQ(CompanyKindValue(ckBusiness), 1);
  EXPECT_EQ(CompanyKindValue(ckRevenueRecords), 2);
  EXPECT_EQ(CompanyKindFromValue(2), ckRevenueRecords);
  for (int Value : {0, 3}) {
    try {
      CompanyKindFromValue(Value);
      ADD_FAILURE() << Value;
    } catch (const EArgumentOutOfRangeException& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Nieznany rodzaj firmy: %1.").arg(Value));
    }
  }
}

TEST(CompanyRules, NipPatternAndText) {
  // Right checksums, but the first digit is 0, or the second and third are both 0.
  EXPECT_FALSE(IsValidNip(QStringLiteral("0123456789")));
  EXPECT_FALSE(IsValidNip(QStringLiteral("1003456787")));
  // Weighted sum leaves 10: no tenth digit is right.
  for (char D = '0'; D <= '9'; ++D)
    EXPECT_FALSE(IsValidNip(QStringLiteral("123456789") + QLatin1Char(D)));
  // The prefix rule rejects only the patterns named above, so nine nines with a matching last
  // digit passes.
  EXPECT_TRUE(IsValidNip(QStringLiteral("9999999999")));
  // The tests take digits only, whole text.
  EXPECT_FALSE(IsValidNip(QStringLiteral("1234563218\n")));
  // IsValidNip does not strip separators; callers must pass bare digits, as ValidateCompany does
  // after normalising.
  EXPECT_FALSE(IsValidNip(QStringLiteral("123-456-32-18")));
  EXPECT_FALSE(IsValidNip(QString::fromUtf8("123456321٨"))); // Arabic-Indic eight
  EXPECT_FALSE(IsValidBdo(QStringLiteral("000012345\n")));
  EXPECT_TRUE(IsValidBdo(QStringLiteral("000012345")));
  // A 14-digit REGON whose first nine digits fail their own check.
  EXPECT_FALSE(IsValidRegon(QStringLiteral("12345678612342")));
  EXPECT_TRUE(IsValidRegon(QStringLiteral("12345678512347")));
  // DigitsOnly keeps ASCII digits only, so letters, separators and the non-ASCII digit are all
  // dropped.
  EXPECT_EQ(DigitsOnly(QStringLiteral("PL 12-3a٤")), QStringLiteral("123"));
}

// Check digits against python-stdnum over generated numbers: every tenth/ninth/fourteenth digit is tried
// for each generated prefix, so valid and invalid numbers both occur.
TEST(CompanyRules, CheckDigitsAgreeWithStdnum) {
  // A fixed seed gives the same numbers on every run, so a disagreement can be reproduced.
  QRandomGenerator Random(20240615);
  // With ANonZeroPattern the draw is repeated until the first digit is not 0 and the second and
  // third are not both 0. IsValidNip rejects those prefixes while the Python side checks only the
  // checksum, so without this the two would disagree on numbers that are not checksum cases.
  auto DigitsOf = [&](int ACount, bool ANonZeroPattern) {
    QString Text;
    do {
      Text.clear();
      for (int I = 0; I < ACount; ++I)
        Text.append(QChar('0' + Random.bounded(10)));
    } while (ANonZeroPattern && (Text.at(0) == QLatin1Char('0') || (Text.at(1) == QLatin1Char('0') && Text.at(2) == QLatin1Char('0'))));
    return Text;
  };
  QStringList Nips;
  QStringList Regons;
  // 300 prefixes × 10 last digits = 3000 NIPs. For each prefix at most one last digit can be
  // right, so both answers occur.
  for (int P = 0; P < 300; ++P)
    for (char D = '0'; D <= '9'; ++D)
      Nips.append(DigitsOf(9, true) + QLatin1Char(D));
  // 3000 nine-digit REGONs, built the same way but with no prefix rule.
  for (int P = 0; P < 300; ++P)
    for (char D = '0'; D <= '9'; ++D)
      Regons.append(DigitsOf(8, false) + QLatin1Char(D));
  // 60 × 10 × 10 = 6000 fourteen-digit REGONs. D9 sweeps the ninth digit, so many numbers have a
  // broken nine-digit part that IsValidRegon must also reject.
  for (int P = 0; P < 60; ++P) {
    const QString Prefix = DigitsOf(8, false);
    for (char D9 = '0'; D9 <= '9'; ++D9) {
      const QString Middle = DigitsOf(4, false);
      for (char D14 = '0'; D14 <= '9'; ++D14)
        Regons.append(Prefix + QLatin1Char(D9) + Middle + QLatin1Char(D14));
    }
  }

  // Reads "kind number" lines and prints one 1 or 0 per line, in input order. N lines check only
  // the NIP checksum; R lines use regon.is_valid.
  const QString Script = QStringLiteral(
      "import sys\n"
      "from stdnum.pl import nip, regon\n"
      "for line in sys.stdin:\n"
      "    kind, number = line.split()\n"
      "    ok = nip.checksum(number) == 0 if kind == 'N' else regon.is_valid(number)\n"
      "    print('1' if ok else '0')\n");
  // All NIPs are written first and then all REGONs; the answer loops read in that same order.
  QByteArray Input;
  for (const QString& N : Nips)
    Input += "N " + N.toLatin1() + '\n';
  for (const QString& R : Regons)
    Input += "R " + R.toLatin1() + '\n';
  QProcess Python;
  // The interpreter path is fixed. If stdnum cannot be imported the script exits non-zero, and the
  // assertion below prints its stderr.
  Python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), Script});
  ASSERT_TRUE(Python.waitForStarted());
  Python.write(Input);
  // Closing stdin ends the script's loop over sys.stdin; without it waitForFinished would wait
  // until the timeout.
  Python.closeWriteChannel();
  ASSERT_TRUE(Python.waitForFinished(60000));
  ASSERT_EQ(Python.exitCode(), 0) << Python.readAllStandardError().toStdString();
  // Splitting on '\n' leaves an empty element after the last answer, so the size check uses ≥.
  const QList<QByteArray> Answers = Python.readAllStandardOutput().split('\n');
  ASSERT_GE(Answers.size(), Nips.size() + Regons.size());

  int Index = 0;
  int ValidSeen = 0;
  for (const QString& N : Nips) {
    const bool Expected = Answers.at(Index++) == "1";
    ValidSeen += Expected;
    EXPECT_EQ(IsValidNip(N), Expected) << N.toStdString();
  }
  for (const QString& R : Regons) {
    const bool Expected = Answers.at(Index++) == "1";
    ValidSeen += Expected;
    EXPECT_EQ(IsValidRegon(R), Expected) << R.toStdString();
  }
  // Guards against both sides rejecting everything and so agreeing trivially.
  EXPECT_GT(ValidSeen, 500);
}
