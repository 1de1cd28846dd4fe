/*
 * Tests the question module's pure helpers and value types without a database. The checks cover
 * the mapping of status and sender enums to wire, stored and display codes and back, and the
 * thread rules for replying, closing and unread answers, all based on the sender order and
 * Revision fields. Limits are checked against a fixed clock. Text normalization, cutting and
 * validation are exercised, as are request normalization, the default area list, privacy texts
 * that read a page address from an environment variable, and the format of generated database ids.
 */
#include "service/uAppQuestion.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "tests/support/uTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Only the sender of each entry and the status are set, since the reply and close rules depend on
// nothing else.
TAppQuestionThread ThreadOf(std::initializer_list<TAppQuestionSender> AEntries, TAppQuestionStatus AStatus = aqsAnswered) {
  TAppQuestionThread Thread;
  Thread.Id = 4;
  Thread.Status = AStatus;
  for (const TAppQuestionSender From : AEntries) {
    TAppQuestionEntry Entry;
    Entry.From = From;
    Thread.Entries.append(Entry);
  }
  return Thread;
}

// The empty string that the validators return when input is acceptable.
const QString NowhereOk = QString();

} // namespace

TEST(AppQuestionCodes, WireStoredAndDisplayCodes) {
  struct TCase {
    TAppQuestionStatus Status;
    const char* Wire;
    const char* Db;
    const char* Text;
  };
  const TCase Cases[] = {{aqsNew, "new", "nowe", "Czeka na odpowiedź"},
                         {aqsInProgress, "inProgress", "w_toku", "W toku"},
                         {aqsAnswered, "answered", "odpowiedziano", "Odpowiedziano"},
                         {aqsClosed, "closed", "zamkniete", "Zamknięte"}};
  for (const TCase& Case : Cases) {
    EXPECT_EQ(QuestionStatusCode(Case.Status), QLatin1String(Case.Wire));
    EXPECT_EQ(QuestionStatusDbCode(Case.Status), QLatin1String(Case.Db));
    EXPECT_EQ(QuestionStatusText(Case.Status), QString::fromUtf8(Case.Text));
    // Parsed is preset so the test sees the parser overwrite it; stored codes are matched
    // regardless of case.
    TAppQuestionStatus Parsed = aqsClosed;
    EXPECT_TRUE(TryParseQuestionStatusDb(QString::fromLatin1(Case.Db).toUpper(), Parsed));
    EXPECT_EQ(Parsed, Case.Status);
  }
  EXPECT_EQ(QuestionSenderCode(aqfClient), QStringLiteral("client"));
  EXPECT_EQ(QuestionSenderDbCode(aqfClient), QStringLiteral("klient"));
  EXPECT_EQ(QuestionSenderCode(aqfQel), QStringLiteral("qel"));
  EXPECT_EQ(QuestionSenderDbCode(aqfQel), QStringLiteral("qel"));

  TAppQuestionStatus Status = aqsClosed;
  // Wire codes are trimmed and matched regardless of case; stored codes are not accepted, and a
  // failed parse leaves aqsNew.
  EXPECT_TRUE(TryParseQuestionStatus(QStringLiteral(" Answered "), Status));
  EXPECT_EQ(Status, aqsAnswered);
  EXPECT_FALSE(TryParseQuestionStatus(QStringLiteral("odpowiedziano"), Status));
  EXPECT_EQ(Status, aqsNew);
  TAppQuestionSender Sender = aqfClient;
  EXPECT_TRUE(TryParseQuestionSender(QStringLiteral("QEL"), Sender));
  EXPECT_EQ(Sender, aqfQel);
  EXPECT_TRUE(TryParseQuestionSender(QStringLiteral("CLIENT"), Sender));
  EXPECT_EQ(Sender, aqfClient);
  Sender = aqfQel;
  // A failed sender parse leaves aqfClient.
  EXPECT_FALSE(TryParseQuestionSender(QStringLiteral("klient"), Sender));
  EXPECT_EQ(Sender, aqfClient);
  EXPECT_TRUE(TryParseQuestionSenderDb(QStringLiteral("Klient"), Sender));
  EXPECT_TRUE(QuestionStatusIsOpen(aqsInProgress));
  EXPECT_FALSE(QuestionStatusIsOpen(aqsClosed));
}

TEST(AppQuestionRules, Threads) {
  // Counts client entries after the last aqfQel entry: one allows a reply and two do not, while
  // closing is still allowed; a closed thread allows neither.
  EXPECT_TRUE(ThreadOf({aqfClient, aqfQel, aqfClient}).CanReply());
  EXPECT_FALSE(ThreadOf({aqfClient, aqfQel, aqfClient, aqfClient}).CanReply());
  EXPECT_EQ(ThreadOf({aqfClient, aqfQel, aqfClient, aqfClient}).ClientEntriesSinceAnswer(), 2);
  EXPECT_TRUE(ThreadOf({aqfClient, aqfQel, aqfClient, aqfClient}).CanClose());
  const TAppQuestionThread Closed = ThreadOf({aqfClient, aqfQel}, aqsClosed);
  EXPECT_FALSE(Closed.CanReply());
  EXPECT_FALSE(Closed.CanClose());

  TAppQuestionThread Unloaded;
  Unloaded.Id = 3;
  Unloaded.LastFrom = aqfClient;
  // Without loaded entries, the count falls back on LastFrom: a client sender gives 1 and aqfQel
  // gives 0.
  EXPECT_EQ(Unloaded.ClientEntriesSinceAnswer(), 1);
  EXPECT_TRUE(Unloaded.CanReply());
  Unloaded.LastFrom = aqfQel;
  EXPECT_EQ(Unloaded.ClientEntriesSinceAnswer(), 0);
  EXPECT_FALSE(TAppQuestionThread().CanClose());

  Unloaded.Revision = 5;
  Unloaded.ReadRevision = 4;
  // An answer is unread while ReadRevision is below Revision.
  EXPECT_TRUE(Unloaded.HasUnreadAnswer());
  Unloaded.ReadRevision = 5;
  EXPECT_FALSE(Unloaded.HasUnreadAnswer());

  TAppQuestionThreads Threads;
  AddQuestionThread(Threads, Closed);
  AddQuestionThread(Threads, Unloaded);
  EXPECT_EQ(QuestionThreadCount(Threads), 2);
  EXPECT_EQ(IndexOfQuestionThread(Threads, 3), 1);
  EXPECT_EQ(IndexOfQuestionThread(Threads, 9), -1);
}

TEST(AppQuestionRules, Limits) {
  // A fixed Now keeps the NextAt comparisons deterministic. With 5 of 5 used and no NextAt, the
  // limit is exhausted; a past NextAt frees one slot; a future one keeps it exhausted and names
  // the time. Max 0 falls back to 5 questions in 7 days with Used ignored, and 3 of 5 used leaves
  // 2.
  const QDateTime Now(QDate(2026, 5, 10), QTime(12, 0));
  struct TCase {
    const char* Name;
    TAppQuestionLimit Limit;
    bool Exhausted;
    int Remaining;
    QString Text;
  };
  const QList<TCase> Cases = {
      {"used up", {5, 7, 5, QDateTime()}, true, 0, Format(QStringLiteral("Wykorzystano limit %d pytań w ciągu %d dni"), 5, 7)},
      {"next in the past", {5, 7, 5, Now.addDays(-1)}, false, 1, QStringLiteral("Zostało pytań: 1 z 5")},
      {"next in the future", {5, 7, 5, Now.addSecs(3600)}, true, 0,
       QStringLiteral("Kolejne pytanie od ") + TAppDateText::DateTimeText(Now.addSecs(3600))},
      {"unknown", {0, 0, 9, QDateTime()}, false, 5, Format(QStringLiteral("Limit: %d pytań w ciągu %d dni"), 5, 7)},
      {"two left", {5, 7, 3, QDateTime()}, false, 2, QStringLiteral("Zostało pytań: 2 z 5")},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(Case.Limit.Exhausted(Now), Case.Exhausted) << Case.Name;
    EXPECT_EQ(Case.Limit.Remaining(Now), Case.Remaining) << Case.Name;
    EXPECT_EQ(Case.Limit.Text(Now), Case.Text) << Case.Name;
  }
}

TEST(AppQuestionTexts, CleaningAndCutting) {
  // Whitespace runs collapse to one space and the ends are trimmed. In text, CRLF and CR become
  // LF, tabs become spaces, and control characters such as BEL and DEL are dropped.
  EXPECT_EQ(NormalizeQuestionLine(QStringLiteral("  raz\tdwa\r\n  trzy  ")), QStringLiteral("raz dwa trzy"));
  EXPECT_EQ(NormalizeQuestionText(QStringLiteral("A\r\nB\rC\tD\aE")), QStringLiteral("A\nB\nC DE"));
  // Leading blank lines and trailing space are removed as well.
  EXPECT_EQ(NormalizeQuestionText(QStringLiteral("\n\n  x\x7fy \n")), QStringLiteral("xy"));
  EXPECT_EQ(QuestionTextLength(QStringLiteral(" \r\n \n ")), 0);
  // Cutting "abc def" to 4 keeps "abc ", then trims the trailing space.
  EXPECT_EQ(CutQuestionText(QStringLiteral("abc def"), 4), QStringLiteral("abc"));
  EXPECT_EQ(CutQuestionText(QStringLiteral("abc def"), 10), QStringLiteral("abc def"));
}

TEST(AppQuestionTexts, Validation) {
  struct TCase {
    QString Message;
    QString Expected;
  };
  // Length is counted in characters, so 150 'ą' is accepted. Padding is not counted, so the added
  // 'x' gives 151.
  const QString Subject150(150, QChar(u'ą'));
  const QList<TCase> Cases = {
      {ValidateQuestionSubject(Subject150), NowhereOk},
      {ValidateQuestionSubject(QStringLiteral("  ") + Subject150 + QStringLiteral("x \t")),
       Format(QStringLiteral("Temat może mieć najwyżej %d znaków (wpisano %d)."), 150, 151)},
      {ValidateQuestionSubject(QStringLiteral(" \r\n ")), QStringLiteral("Wpisz temat pytania.")},
      {ValidateQuestionArea(QString()), QStringLiteral("Wybierz obszar pytania.")},
      {ValidateQuestionArea(QString(51, QChar(u'a'))), Format(QStringLiteral("Obszar może mieć najwyżej %d znaków."), 50)},
      {ValidateQuestionArea(QString(50, QChar(u'a'))), NowhereOk},
      {ValidateQuestionContent(QStringLiteral(" \n\r\n ")), QStringLiteral("Wpisz treść.")},
      {ValidateQuestionContent(QStringLiteral("\n ") + QString(1000, QChar(u'x')) + QStringLiteral("\a\a \n")), NowhereOk},
      {ValidateQuestionContent(QString(1001, QChar(u'x'))),
       Format(QStringLiteral("Treść może mieć najwyżej %d znaków (wpisano %d)."), 1000, 1001)},
  };
  for (int I = 0; I < Cases.size(); ++I) EXPECT_EQ(Cases[I].Message, Cases[I].Expected) << I;

  // Validate reports the first failure in the order subject, area, content.
  TAppQuestionRequest Request;
  Request.Content = QStringLiteral("treść");
  EXPECT_EQ(Request.Validate(), QStringLiteral("Wpisz temat pytania."));
  Request.Subject = QStringLiteral("Temat");
  EXPECT_EQ(Request.Validate(), QStringLiteral("Wybierz obszar pytania."));
  Request.Area = QStringLiteral("Ogólne");
  Request.Content = QString();
  EXPECT_EQ(Request.Validate(), QStringLiteral("Wpisz treść."));
}

TEST(AppQuestionTexts, NormalizedRequestAndTechnicalText) {
  TAppQuestionRequest Request;
  Request.Subject = QStringLiteral(" Jak\tto  zrobić? ");
  Request.Area = QStringLiteral("\nWydruki ");
  Request.Content = QStringLiteral(" Linia 1\r\nLinia 2\t! ");
  Request.AuthorId = 7;
  Request.AuthorName = QStringLiteral("  Jan   ") + QString(120, QChar(u'k'));
  Request.Technical.AppVersion = QStringLiteral(" 2026.1 ") + QString(50, QChar(u'9'));
  Request.Technical.Database = QStringLiteral("SQLite\r\n");
  // One-line fields collapse whitespace, content keeps its newline, the author name is cut to 100
  // characters and AppVersion to 40.
  const TAppQuestionRequest Clean = Request.Normalized();
  EXPECT_EQ(Clean.Subject, QStringLiteral("Jak to zrobić?"));
  EXPECT_EQ(Clean.Area, QStringLiteral("Wydruki"));
  EXPECT_EQ(Clean.Content, QStringLiteral("Linia 1\nLinia 2 !"));
  EXPECT_EQ(Clean.AuthorId, 7);
  EXPECT_EQ(Clean.AuthorName.size(), 100);
  EXPECT_TRUE(Clean.AuthorName.startsWith(QStringLiteral("Jan kkk")));
  EXPECT_EQ(Clean.Technical.AppVersion.size(), 40);
  EXPECT_EQ(Clean.Technical.Database, QStringLiteral("SQLite"));

  // Empty technical fields show placeholder words, and given values are trimmed.
  EXPECT_EQ(TAppQuestionTechnical().Text(), QStringLiteral("Wersja programu: nieznana; system: nieznany; baza: nieznana"));
  TAppQuestionTechnical Known{QStringLiteral("1.2"), QStringLiteral(" Linux "), QStringLiteral("SQL Server")};
  EXPECT_EQ(Known.Text(), QStringLiteral("Wersja programu: 1.2; system: Linux; baza: SQL Server"));
}

TEST(AppQuestionTexts, Areas) {
  // Blank names are dropped, inner spaces collapse and case-insensitive duplicates keep the first;
  // an empty input yields 13 default areas, and names are cut to 50 characters.
  EXPECT_EQ(QuestionAreas({QStringLiteral("  "), QStringLiteral("Księgowość  Żółta"), QStringLiteral("KSIĘGOWOŚĆ żółta")}),
            QStringList{QStringLiteral("Księgowość Żółta")});
  const QStringList Defaults = QuestionAreas({});
  ASSERT_EQ(Defaults.size(), 13);
  EXPECT_EQ(Defaults.first(), QStringLiteral("Ogólne"));
  EXPECT_EQ(Defaults.last(), QStringLiteral("Inne"));
  EXPECT_EQ(Defaults[1], QStringLiteral("Instalacja i aktualizacje"));
  EXPECT_EQ(Defaults[11], QStringLiteral("Wydruki"));
  EXPECT_EQ(QuestionAreas({QString(60, QChar(u'a'))}).first().size(), 50);
}

TEST(AppQuestionTexts, PrivacyTexts) {
  const QString Opening = QStringLiteral(
      "Pytanie trafi na serwer QEL Software: temat, treść, Twoja nazwa użytkownika z programu oraz wersja programu, "
      "systemu i rodzaj bazy. Nie wpisuj danych osobowych ani danych kontrahentów i pracowników. Odpowiedź zobaczysz "
      "w tym oknie. ");
  const QString Purpose = QStringLiteral(
      ". Dane służą wyłącznie do udzielenia odpowiedzi (pomoc techniczna - art. 6 ust. 1 lit. b i f RODO, "
      "postanowienia o pomocy technicznej umowy licencyjnej QEL Software). Masz prawo dostępu do danych, ich "
      "sprostowania i usunięcia oraz skargi do Prezesa UODO.");
  {
    // The page from the variable is trimmed. Retention of 90 adds a deletion sentence, and blank
    // administrator and contact values fall back to the default administrator and the page.
    TEnvOverride Page("VARENTA_SERVICE_PRIVACY_PAGE", QByteArrayLiteral(" qel.example/prywatnosc "));
    EXPECT_EQ(QuestionPrivacyText(90, QString(), QStringLiteral("  ")),
              Opening +
                  QStringLiteral("Pytanie z odpowiedzią albo zamknięte zostanie usunięte z serwera i z programu po 90 "
                                 "dniach od ostatniego wpisu. Administratorem danych jest QEL Software (dane na stronie "
                                 "qel.example/prywatnosc)") +
                  Purpose + QStringLiteral(" Kontakt w sprawach danych: qel.example/prywatnosc."));
    // Retention of 0 says the question stays until removed, and the given administrator and
    // contact are trimmed.
    EXPECT_EQ(QuestionPrivacyText(0, QStringLiteral(" Firma X "), QStringLiteral(" iod@x.pl ")),
              Opening +
                  QStringLiteral("Pytanie zostaje na serwerze i w programie, dopóki nie usunie go QEL Software. "
                                 "Administratorem danych jest Firma X") +
                  Purpose + QStringLiteral(" Kontakt w sprawach danych: iod@x.pl."));
  }
  // With the variable empty, the text mentions no page and has no contact sentence, so it ends
  // after the purpose part.
  TEnvOverride NoPage("VARENTA_SERVICE_PRIVACY_PAGE", QByteArray());
  const QString Without = QuestionPrivacyText(90, QString(), QString());
  EXPECT_TRUE(Without.contains(QStringLiteral("Administratorem danych jest QEL Software. Dane")));
  EXPECT_TRUE(Without.endsWith(QStringLiteral("Prezesa UODO.")));
  EXPECT_FALSE(Without.contains(QStringLiteral("stronie")));

  const QString Note = QStringLiteral(
      "Na serwer QEL trafią temat, treść, nazwa użytkownika i informacja techniczna - nie wpisuj danych osobowych");
  // With 0 days the note ends at a period; otherwise a deletion clause gives the days.
  EXPECT_EQ(QuestionPrivacyNote(0), Note + QStringLiteral("."));
  EXPECT_EQ(QuestionPrivacyNote(90), Note + QStringLiteral("; usunięcie po 90 dniach od ostatniego wpisu."));
}

TEST(AppQuestionTexts, DatabaseIdAndSystem) {
  const QString Id = NewQuestionDatabaseId();
  // Valid ids are 36 characters, lower-case and unbraced, and each call yields a new one.
  EXPECT_EQ(Id.size(), 36);
  EXPECT_TRUE(IsQuestionDatabaseId(Id));
  EXPECT_NE(NewQuestionDatabaseId(), Id);
  EXPECT_FALSE(IsQuestionDatabaseId(Id.toUpper()));
  EXPECT_FALSE(IsQuestionDatabaseId(QLatin1Char('{') + Id + QLatin1Char('}')));
  EXPECT_FALSE(IsQuestionDatabaseId(QString()));
  // The system description is never empty and stays within 100 characters.
  const QString System = WindowsVersionText();
  EXPECT_FALSE(System.isEmpty());
  EXPECT_LE(System.size(), 100);
}
