/*
 * Handles support questions sent to the maker's server: code tables, thread rules, the question
 * limit, text normalization and validation, technical details and the privacy texts. The status
 * table maps each TAppQuestionStatus, by its position, to its wire code, database code and display
 * text, and the parse functions look codes up in the same table. Requests are validated on their
 * normalized texts and normalized the same way for sending, so the length checked is the length
 * sent. The technical line reads the Windows registry first and falls back to QSysInfo.
 */
#include "service/uAppQuestion.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uInstallSettings.h"
#include "platform/uPlatformPaths.h"
#include "service/uAppMessage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>

namespace {

// Each row holds one status: the code on the wire, the code stored in the database and the text
// shown.
struct TStatusCodes {
  const char* Wire;
  const char* Db;
  const char* Text;
};
// Row order must follow TAppQuestionStatus, because ParseStatus casts the row index to the status
// and the code functions index the rows by the status.
const TStatusCodes StatusCodes[] = {{"new", "nowe", "Czeka na odpowiedź"},
                                    {"inProgress", "w_toku", "W toku"},
                                    {"answered", "odpowiedziano", "Odpowiedziano"},
                                    {"closed", "zamkniete", "Zamknięte"}};

// The text is trimmed and compared case-insensitively. Any character of 0x80 or above anywhere in
// it, even among the trimmed spaces, rejects it, so only ASCII spellings such as " Closed " match
// "closed".
bool SameAscii(const QString& AText, const char* ACode) {
  return AText.trimmed().compare(QLatin1String(ACode), Qt::CaseInsensitive) == 0 &&
         std::all_of(AText.begin(), AText.end(), [](QChar C) { return C.unicode() < 0x80; });
}

// The four rows are tried in order. Unknown text leaves aqsNew in AStatus and returns false, so
// callers still get a usable status.
bool ParseStatus(const QString& AText, TAppQuestionStatus& AStatus, bool ADb) {
  for (int I = 0; I < 4; ++I)
    if (SameAscii(AText, ADb ? StatusCodes[I].Db : StatusCodes[I].Wire)) {
      AStatus = static_cast<TAppQuestionStatus>(I);
      return true;
    }
  AStatus = aqsNew;
  return false;
}

// "qel" gives aqfQel and anything else gives aqfClient, but only the client code of the chosen
// format counts as recognised. For example, "klient" is accepted in the database form and rejected
// in the wire form, where it is still read as aqfClient.
bool ParseSender(const QString& AText, TAppQuestionSender& ASender, const char* AClient) {
  ASender = SameAscii(AText, "qel") ? aqfQel : aqfClient;
  return ASender == aqfQel || SameAscii(AText, AClient);
}

} // namespace

// These functions index the table directly, so AStatus must be one of the four values.
QString QuestionStatusCode(TAppQuestionStatus AStatus) { return QLatin1String(StatusCodes[AStatus].Wire); }
QString QuestionStatusDbCode(TAppQuestionStatus AStatus) { return QLatin1String(StatusCodes[AStatus].Db); }
QString QuestionStatusText(TAppQuestionStatus AStatus) { return QString::fromUtf8(StatusCodes[AStatus].Text); }
QString QuestionSenderCode(TAppQuestionSender ASender) {
  return ASender == aqfQel ? QStringLiteral("qel") : QStringLiteral("client");
}
QString QuestionSenderDbCode(TAppQuestionSender ASender) {
  return ASender == aqfQel ? QStringLiteral("qel") : QStringLiteral("klient");
}

bool TryParseQuestionStatus(const QString& AText, TAppQuestionStatus& AStatus) { return ParseStatus(AText, AStatus, false); }
bool TryParseQuestionStatusDb(const QString& AText, TAppQuestionStatus& AStatus) { return ParseStatus(AText, AStatus, true); }
bool TryParseQuestionSender(const QString& AText, TAppQuestionSender& ASender) { return ParseSender(AText, ASender, "client"); }
bool TryParseQuestionSenderDb(const QString& AText, TAppQuestionSender& ASender) { return ParseSender(AText, ASender, "klient"); }
bool QuestionStatusIsOpen(TAppQuestionStatus AStatus) { return AStatus != aqsClosed; }

// Threads

bool TAppQuestionThread::HasUnreadAnswer() const { return Id > 0 && LastFrom == aqfQel && ReadRevision < Revision; }

// Counts the client entries at the end of the loaded thread, back to the last answer from the
// maker. For example, client, maker, client, client gives 2. With no entries loaded, the thread's
// last sender stands in: 1 if the client wrote last, else 0.
int TAppQuestionThread::ClientEntriesSinceAnswer() const {
  if (Entries.isEmpty()) return Id > 0 && LastFrom == aqfClient ? 1 : 0;
  int Count = 0;
  for (qsizetype I = Entries.size() - 1; I >= 0 && Entries[I].From == aqfClient; --I) ++Count;
  return Count;
}

// A client may add at most two entries in a row. Once two client entries follow the last answer,
// replying stops until the maker answers.
bool TAppQuestionThread::CanReply() const { return CanClose() && ClientEntriesSinceAnswer() < 2; }

// Only a thread already on the server, with a positive id, that is not closed.
bool TAppQuestionThread::CanClose() const { return Id > 0 && QuestionStatusIsOpen(Status); }

int QuestionEntryCount(const TAppQuestionEntries& AEntries) { return static_cast<int>(AEntries.size()); }
void AddQuestionEntry(TAppQuestionEntries& AEntries, const TAppQuestionEntry& AEntry) { AEntries.append(AEntry); }
int QuestionThreadCount(const TAppQuestionThreads& AThreads) { return static_cast<int>(AThreads.size()); }
void AddQuestionThread(TAppQuestionThreads& AThreads, const TAppQuestionThread& AThread) { AThreads.append(AThread); }

// A linear scan that returns the first thread with the id, or -1.
int IndexOfQuestionThread(const TAppQuestionThreads& AThreads, int32_t AId) {
  for (int I = 0; I < AThreads.size(); ++I)
    if (AThreads[I].Id == AId) return I;
  return -1;
}

// Limits

bool TAppQuestionLimit::Exhausted(const QDateTime& ANow) const {
  // An unknown limit never blocks. When the server gave a time for the next question, that time
  // alone decides; otherwise the used count is compared with the maximum.
  if (!Known()) return false;
  if (NextAt.isValid()) return NextAt > ANow;
  return Used >= Max;
}

int TAppQuestionLimit::Remaining(const QDateTime& ANow) const {
  // An unknown limit shows 5, matching the default text of 5 questions in 7 days. A limit that is
  // not exhausted gives at least 1, because a passed NextAt allows a question even when Used has
  // reached Max: Max 5, Used 5 and a past NextAt give 1.
  if (!Known()) return 5;
  if (Exhausted(ANow)) return 0;
  return std::max(1, Max - Used);
}

QString TAppQuestionLimit::Text(const QDateTime& ANow) const {
  if (!Known()) return Format(QStringLiteral("Limit: %d pytań w ciągu %d dni"), 5, 7);
  if (Exhausted(ANow)) {
    if (NextAt.isValid()) return QStringLiteral("Kolejne pytanie od ") + TAppDateText::DateTimeText(NextAt);
    return Format(QStringLiteral("Wykorzystano limit %d pytań w ciągu %d dni"), Max, Days);
  }
  return Format(QStringLiteral("Zostało pytań: %d z %d"), Remaining(ANow), Max);
}

// Texts

QString NormalizeQuestionLine(const QString& AText) {
  // Control characters become spaces first, so a line break inside a subject still separates
  // words. After trimming, runs of spaces collapse to one: "a\t\tb" becomes "a b". Only U+0020
  // collapses; other blanks stay.
  QString Line = AText;
  for (QChar& C : Line)
    if (C.unicode() < 0x20) C = QLatin1Char(' ');
  Line = TrimServiceText(Line);
  QString Result;
  Result.reserve(Line.size());
  for (const QChar C : Line)
    if (C != QLatin1Char(' ') || !Result.endsWith(QLatin1Char(' '))) Result.append(C);
  return Result;
}

// Line breaks are kept for multi-line text. CR LF and a lone CR both become one LF, a tab becomes
// a space, and other characters below 0x20 and DEL are dropped. For example, "a\r\n\r\nb" becomes
// "a\n\nb".
QString NormalizeQuestionText(const QString& AText) {
  QString Result;
  Result.reserve(AText.size());
  for (qsizetype I = 0; I < AText.size(); ++I) {
    const char16_t C = AText.at(I).unicode();
    if (C == u'\r') {
      Result.append(QLatin1Char('\n'));
      if (I + 1 < AText.size() && AText.at(I + 1) == QLatin1Char('\n')) ++I;
    } else if (C == u'\n') {
      Result.append(QLatin1Char('\n'));
    } else if (C == u'\t') {
      Result.append(QLatin1Char(' '));
    } else if (C >= 0x20 && C != 0x7F) {
      Result.append(AText.at(I));
    }
  }
  return TrimServiceText(Result);
}

// The length is taken after normalization, so limits count what is sent and not the dropped
// control characters or doubled CRs.
int QuestionTextLength(const QString& AText) { return static_cast<int>(NormalizeQuestionText(AText).size()); }

// Text within the maximum comes back unchanged. Otherwise the first AMaximum characters lose their
// trailing spaces and controls, so the result can be shorter: "abc def" with 4 gives "abc". A
// negative maximum gives an empty text.
QString CutQuestionText(const QString& AText, int AMaximum) {
  if (AText.size() <= AMaximum) return AText;
  QString Cut = AText.left(std::max(0, AMaximum));
  while (!Cut.isEmpty() && Cut.back().unicode() <= 0x20) Cut.chop(1);
  return Cut;
}

// Each validator returns the message to show, or an empty text when the value is valid. They check
// the normalized text, so pasted line breaks or doubled spaces do not count against the limit.
QString ValidateQuestionSubject(const QString& ASubject) {
  const QString Subject = NormalizeQuestionLine(ASubject);
  if (Subject.isEmpty()) return QStringLiteral("Wpisz temat pytania.");
  if (Subject.size() > QuestionSubjectLength)
    return Format(QStringLiteral("Temat może mieć najwyżej %d znaków (wpisano %d)."), QuestionSubjectLength,
                  static_cast<int>(Subject.size()));
  return {};
}

QString ValidateQuestionArea(const QString& AArea) {
  const QString Area = NormalizeQuestionLine(AArea);
  if (Area.isEmpty()) return QStringLiteral("Wybierz obszar pytania.");
  if (Area.size() > QuestionAreaLength)
    return Format(QStringLiteral("Obszar może mieć najwyżej %d znaków."), QuestionAreaLength);
  return {};
}

QString ValidateQuestionContent(const QString& AContent) {
  const int Length = QuestionTextLength(AContent);
  if (Length == 0) return QStringLiteral("Wpisz treść.");
  if (Length > QuestionContentLength)
    return Format(QStringLiteral("Treść może mieć najwyżej %d znaków (wpisano %d)."), QuestionContentLength, Length);
  return {};
}

// Stops at the first failing field, in the order subject, area, content.
QString TAppQuestionRequest::Validate() const {
  QString Message = ValidateQuestionSubject(Subject);
  if (Message.isEmpty()) Message = ValidateQuestionArea(Area);
  if (Message.isEmpty()) Message = ValidateQuestionContent(Content);
  return Message;
}

// Only the author name and the technical fields are cut to length. Subject, area and content are
// left whole, because Validate rejects them when they are too long.
TAppQuestionRequest TAppQuestionRequest::Normalized() const {
  TAppQuestionRequest Result;
  Result.Subject = NormalizeQuestionLine(Subject);
  Result.Area = NormalizeQuestionLine(Area);
  Result.Content = NormalizeQuestionText(Content);
  Result.AuthorId = AuthorId;
  Result.AuthorName = CutQuestionText(NormalizeQuestionLine(AuthorName), QuestionAuthorLength);
  Result.Technical = Technical.Normalized();
  return Result;
}

// The caps are 40, 100 and 30 characters; the system line from WindowsVersionText is cut to the
// same 100.
TAppQuestionTechnical TAppQuestionTechnical::Normalized() const {
  TAppQuestionTechnical Result;
  Result.AppVersion = CutQuestionText(NormalizeQuestionLine(AppVersion), 40);
  Result.Os = CutQuestionText(NormalizeQuestionLine(Os), 100);
  Result.Database = CutQuestionText(NormalizeQuestionLine(Database), 30);
  return Result;
}

// Empty fields are shown as "nieznana" or "nieznany" instead of leaving a gap.
QString TAppQuestionTechnical::Text() const {
  const TAppQuestionTechnical Clean = Normalized();
  return Format(QStringLiteral("Wersja programu: %s; system: %s; baza: %s"),
                Clean.AppVersion.isEmpty() ? QStringLiteral("nieznana") : Clean.AppVersion,
                Clean.Os.isEmpty() ? QStringLiteral("nieznany") : Clean.Os,
                Clean.Database.isEmpty() ? QStringLiteral("nieznana") : Clean.Database);
}

// Technical information

QString ProgramFileVersion() { return QCoreApplication::applicationVersion(); }

// Only i386 and arm count as 32-bit; every other architecture name is shown as 64-bit.
QString WindowsVersionText() {
  const QString Architecture = QSysInfo::currentCpuArchitecture();
  const QString Bitness =
      Architecture == QStringLiteral("i386") || Architecture == QStringLiteral("arm") ? QStringLiteral("32-bit")
                                                                                      : QStringLiteral("64-bit");
  // Values are read from the 64-bit registry view. The product name is required, while the build
  // and the display version are optional.
  const QString Key = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
  QString Text;
  QString Product;
  if (PlatformRegistryReadString(prrLocalMachine, prv64, Key, QStringLiteral("ProductName"), Product) &&
      !Product.isEmpty()) {
    QString BuildText;
    QString Display;
    PlatformRegistryReadString(prrLocalMachine, prv64, Key, QStringLiteral("CurrentBuildNumber"), BuildText);
    // DisplayVersion is tried first, then ReleaseId. When neither is read, Display is emptied and
    // the text ends after the product name.
    if (!PlatformRegistryReadString(prrLocalMachine, prv64, Key, QStringLiteral("DisplayVersion"), Display) &&
        !PlatformRegistryReadString(prrLocalMachine, prv64, Key, QStringLiteral("ReleaseId"), Display))
      Display.clear();
    bool Ok = false;
    const int Build = BuildText.trimmed().toInt(&Ok);
    // Build 22000 or higher is treated as Windows 11, and the leading "Windows 10" of the product
    // name is rewritten: "Windows 10 Pro" at build 22631 becomes "Windows 11 Pro".
    if (Ok && Build >= 22000 && Product.startsWith(QStringLiteral("Windows 10")))
      Product.replace(0, 10, QStringLiteral("Windows 11"));
    Text = (Product + QLatin1Char(' ') + Display).trimmed() + QStringLiteral(" (") + Bitness + QLatin1Char(')');
  }
  // Without a registry product name, the line is built from QSysInfo, with the raw architecture
  // name in place of the bitness.
  if (Text.isEmpty())
    Text = QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QStringLiteral(" (") + Architecture + QLatin1Char(')');
  return CutQuestionText(Text, 100);
}

// Areas

QStringList DefaultQuestionAreas() {
  return {QStringLiteral("Ogólne"),
          QStringLiteral("Instalacja i aktualizacje"),
          QStringLiteral("Baza danych i kopie"),
          QStringLiteral("Użytkownicy i uprawnienia"),
          QStringLiteral("Firmy i kontrahenci"),
          QStringLiteral("Sprzedaż i faktury"),
          QStringLiteral("Księgowość"),
          QStringLiteral("Kadry i płace"),
          QStringLiteral("Magazyn i kartoteka towarów"),
          QStringLiteral("Magazyn WMS"),
          QStringLiteral("JPK i deklaracje"),
          QStringLiteral("Wydruki"),
          QStringLiteral("Inne")};
}

// Each area is normalized and cut to the area limit. Duplicates are dropped by their lower case in
// the default locale, keeping the first spelling, so "Wydruki" and "WYDRUKI" give one entry. When
// nothing remains, the built-in list is used.
QStringList QuestionAreas(const QStringList& AAreas) {
  const QLocale Locale;
  QStringList Result;
  QStringList Folded;
  for (const QString& Given : AAreas) {
    const QString Area = CutQuestionText(NormalizeQuestionLine(Given), QuestionAreaLength);
    const QString Key = Locale.toLower(Area);
    if (Area.isEmpty() || Folded.contains(Key)) continue;
    Result.append(Area);
    Folded.append(Key);
  }
  return Result.isEmpty() ? DefaultQuestionAreas() : Result;
}

// Data protection

QString QuestionPrivacyPage() { return TInstallSettings::PrivacyPage().trimmed(); }

// Builds the privacy notice from fixed sentences: what is sent, how long it is kept, who the
// controller is and how to reach them. A retention of 0 or less means the question stays until the
// maker removes it. An empty controller falls back to the maker's name, with the privacy page in
// parentheses when one is set.
QString QuestionPrivacyText(int ARetentionDays, const QString& AController, const QString& AContact) {
  const QString Page = QuestionPrivacyPage();
  QString Text = QStringLiteral(
      "Pytanie trafi na serwer QEL Software: temat, treść, Twoja nazwa użytkownika z programu oraz wersja programu, "
      "systemu i rodzaj bazy. Nie wpisuj danych osobowych ani danych kontrahentów i pracowników. Odpowiedź zobaczysz "
      "w tym oknie. ");
  if (ARetentionDays > 0)
    Text += Format(QStringLiteral("Pytanie z odpowiedzią albo zamknięte zostanie usunięte z serwera i z programu po %d "
                                  "dniach od ostatniego wpisu."),
                   ARetentionDays);
  else
    Text += QStringLiteral("Pytanie zostaje na serwerze i w programie, dopóki nie usunie go QEL Software.");
  Text += QStringLiteral(" Administratorem danych jest ");
  QString Controller = AController.trimmed();
  if (Controller.isEmpty())
    Controller = Page.isEmpty() ? QStringLiteral("QEL Software")
                                : QStringLiteral("QEL Software (dane na stronie ") + Page + QLatin1Char(')');
  Text += Controller;
  Text += QStringLiteral(". Dane służą wyłącznie do udzielenia odpowiedzi (pomoc ") +
          QStringLiteral("techniczna - art. 6 ust. 1 lit. b i f RODO, ") +
          QStringLiteral("postanowienia o pomocy technicznej umowy licencyjnej QEL Software") +
          QStringLiteral("). Masz prawo dostępu do danych, ich ") +
          QStringLiteral("sprostowania i usunięcia oraz skargi do Prezesa UODO.");
  const QString Contact = AContact.trimmed().isEmpty() ? Page : AContact.trimmed();
  // Without a contact and a page the sentence that would name them is left out.
  if (!Contact.isEmpty()) Text += QStringLiteral(" Kontakt w sprawach danych: ") + Contact + QLatin1Char('.');
  return Text;
}

// The short form of the notice. A retention of 0 or less ends the sentence without a deletion
// term.
QString QuestionPrivacyNote(int ARetentionDays) {
  const QString Text = QStringLiteral("Na serwer QEL trafią temat, treść, nazwa użytkownika i informacja techniczna - nie "
                                      "wpisuj danych osobowych");
  if (ARetentionDays > 0)
    return Text + Format(QStringLiteral("; usunięcie po %d dniach od ostatniego wpisu."), ARetentionDays);
  return Text + QLatin1Char('.');
}

// Database id

QString NewQuestionDatabaseId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

// Only the lower-case 8-4-4-4-12 hex form without braces matches, which is the form
// NewQuestionDatabaseId produces. Upper-case or braced ids are rejected.
bool IsQuestionDatabaseId(const QString& AText) {
  static const QRegularExpression Pattern(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
  return Pattern.match(AText).hasMatch();
}
