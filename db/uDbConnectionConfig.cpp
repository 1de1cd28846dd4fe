/*
 * Keeps an in-memory list of named connection profiles and reads and writes them as an INI text in
 * a file. Loading reads the bytes, then ProfilesText decrypts encrypted bytes or accepts a plain
 * UTF-8/UTF-16 INI text. Each "Connection:" section then becomes a profile, and [General] Default
 * picks the default. Saving builds the same text with IniText, encrypts it, writes it durably to a
 * ".tmp" file and replaces the target with it. An existing target that cannot be read is first
 * copied to a ".uszkodzony" name. Names match case-insensitively throughout, and byte arrays and
 * strings that held profile text are wiped after use.
 */
#include "db/uDbConnectionConfig.h"

#include "common/uFormat.h"
#include "db/uAppDataFolder.h"
#include "db/uFileEncryption.h"
#include "db/uIniText.h"
#include "db/uLogger.h"
#include "platform/uPlatformCrypto.h"
#include "platform/uPlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

// LocateFile recognizes a profiles file by this suffix alone, matched case-insensitively.
const QString kFileSuffix = QStringLiteral("_Polaczenia.dat");
const QString kGeneral = QStringLiteral("General");
const QString kConnectionPrefix = QStringLiteral("Connection:");
const QString kOptionPrefix = QStringLiteral("Option.");
const QString kCrLf = QStringLiteral("\r\n");

bool HasLineBreak(const QString& AText) { return AText.contains(u'\r') || AText.contains(u'\n'); }

void CheckName(const QString& AName) {
  // Brackets would open or close a section header once IniText writes the name inside
  // "[Connection:...]".
  if (AName.trimmed().isEmpty() || AName.contains(u'[') || AName.contains(u']')) {
    throw EDbConnectionConfig(Format(
        QString::fromUtf8("Nieprawidłowa nazwa połączenia \"%s\". Nazwa nie może być pusta ani zawierać znaków [ ]."),
        AName));
  }
  // Checked after the bracket test, so a name with both faults gets the bracket message.
  if (HasLineBreak(AName)) {
    throw EDbConnectionConfig(QString::fromUtf8("Nazwa połączenia nie może zawierać znaków końca wiersza."));
  }
}

// A line break in a value would add lines, and so keys or sections, to the file.
void CheckValues(const TDbConnectionParams& AParams) {
  // Port and SpecificOptions are not checked here; IniText splits the options by line itself and
  // keeps only lines holding an '='.
  const std::pair<const char*, const QString*> fields[] = {
      {"Dostawca", &AParams.Provider},    {"Serwer", &AParams.Server},
      {"Baza danych", &AParams.Database}, {"Użytkownik", &AParams.UserName},
      {"Hasło", &AParams.Password}};
  for (const auto& [label, value] : fields) {
    if (HasLineBreak(*value)) {
      throw EDbConnectionConfig(
          Format(QString::fromUtf8("Pole \"%s\" połączenia \"%s\" nie może zawierać znaków końca wiersza."),
                 QString::fromUtf8(label), AParams.Name));
    }
  }
}

// The text of a plain profiles file, decoded by its byte order mark (UTF-8 without one); false when the
// bytes are not text in that encoding.
bool DecodeText(const QByteArray& ABytes, QString& AText) {
  QStringConverter::Encoding encoding = QStringConverter::Utf8;
  // Only a UTF-16 byte order mark changes the encoding; any other start, a UTF-8 one included, is
  // decoded as UTF-8.
  if (ABytes.startsWith("\xFF\xFE")) {
    encoding = QStringConverter::Utf16LE;
  } else if (ABytes.startsWith("\xFE\xFF")) {
    encoding = QStringConverter::Utf16BE;
  }
  // The decoder drops a leading byte order mark.
  QStringDecoder decoder(encoding);
  AText = decoder(ABytes);
  // hasError reports bytes that are not valid in the chosen encoding, which turns the whole file
  // into "damaged" in ProfilesText.
  return !decoder.hasError();
}

// Whether a decoded plain text can be an INI text of profiles: no control characters but tab and line
// breaks, and, unless it holds only blanks and comments, at least one section header.
bool IsIniText(const QString& AText) {
  for (const QChar c : AText) {
    // Any control character other than tab, CR or LF, or DEL, rejects the text before it is parsed
    // at all.
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') return false;
    if (c.unicode() == 0x7F) return false;
  }
  // The sections are only counted, but they may hold passwords, so they are wiped at once.
  QList<TIniSection> sections = ParseIniText(AText);
  const bool hasSection = !sections.isEmpty();
  WipeIniSections(sections);
  if (hasSection) return true;
  // With no section, every non-blank line must be a ';' or '#' comment: an empty file or "; note"
  // passes, "abc" fails.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  for (const QStringView raw : QStringView(AText).split(lineBreak)) {
    const QStringView line = raw.trimmed();
    if (!line.isEmpty() && !line.startsWith(u';') && !line.startsWith(u'#')) return false;
  }
  return true;
}

QString DamagedFileText(const QString& AFileName) {
  return Format(QString::fromUtf8("Plik \"%s\" jest uszkodzony: nie jest zaszyfrowanym plikiem połączeń ani tekstem INI."),
                QDir::toNativeSeparators(AFileName));
}

// The INI text held by a profiles file's bytes: decrypted with the installation's secret when they are
// encrypted (EFileEncryption reaches the caller), else the plain text, which must be an INI text; any
// other bytes raise EDbConnectionConfig naming the file as damaged. Wipes ABytes.
QString ProfilesText(QByteArray& ABytes, const QString& AFileName, bool& AEncrypted) {
  // Decryption failures propagate as they are; only plain bytes that fail the checks below are
  // reported as a damaged file.
  AEncrypted = TFileEncryption::IsEncrypted(ABytes);
  QString text;
  if (AEncrypted) {
    QByteArray plain;
    try {
      plain = TFileEncryption::Decrypt(ABytes);
    } catch (...) {
      // ABytes is wiped on both the failing and the succeeding path before control leaves.
      PlatformWipe(ABytes);
      throw;
    }
    PlatformWipe(ABytes);
    // Decrypted bytes go through DecodeText without the IsIniText check that plain bytes get
    // below.
    DecodeText(plain, text);
    PlatformWipe(plain);
    return text;
  }
  const bool decoded = DecodeText(ABytes, text);
  PlatformWipe(ABytes);
  if (!decoded || !IsIniText(text)) {
    // The decoded text may hold passwords, so it is zeroed before the exception leaves.
    std::fill(text.begin(), text.end(), QChar());
    throw EDbConnectionConfig(DamagedFileText(AFileName));
  }
  return text;
}

QByteArray ReadFileBytes(const QString& AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EInOutError(
        Format(QString::fromUtf8("Nie można odczytać pliku \"%s\": %s"), AFileName, file.errorString()));
  }
  QByteArray bytes = file.readAll();
  // readAll can fail after a successful open; the partial bytes are wiped before raising.
  if (file.error() != QFileDevice::NoError) {
    PlatformWipe(bytes);
    throw EInOutError(
        Format(QString::fromUtf8("Nie można odczytać pliku \"%s\": %s"), AFileName, file.errorString()));
  }
  return bytes;
}

// Why an existing profiles file cannot be read; empty when it can (or when there is no file).
QString UnreadableReason(const QString& AFileName) {
  // A missing path or a directory holds nothing worth keeping, so SaveToFile keeps no copy.
  if (!QFileInfo::exists(AFileName) || QFileInfo(AFileName).isDir()) return QString();
  try {
    QByteArray bytes = ReadFileBytes(AFileName);
    bool encrypted = false;
    // The full read and decode is run only to see whether it raises; the text is discarded.
    QString text = ProfilesText(bytes, AFileName, encrypted);
    std::fill(text.begin(), text.end(), QChar());
    return QString();
  } catch (const Exception& E) {
    return E.Message();
  } catch (const std::exception& E) {
    return QString::fromUtf8(E.what());
  }
}

// The first free name of "<file>.uszkodzony", "<file>.uszkodzony.1", "<file>.uszkodzony.2"...
QString DamagedCopyName(const QString& AFileName) {
  const QString base = AFileName + QStringLiteral(".uszkodzony");
  QString name = base;
  // Example: if "x.dat.uszkodzony" and "x.dat.uszkodzony.1" exist, this gives
  // "x.dat.uszkodzony.2"; a dangling symbolic link also counts as taken.
  for (int number = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++number)
    name = base + u'.' + QString::number(number);
  return name;
}

// On a missing key or a non-integer value AValue keeps what the caller had, so the profile's
// default stays.
bool ReadInt(const TIniSection& ASection, const QString& AKey, int& AValue) {
  QString text;
  if (!FindIniValue(ASection, AKey, text)) return false;
  bool ok = false;
  const int value = text.toInt(&ok);
  if (ok) AValue = value;
  return ok;
}

QString ReadText(const TIniSection& ASection, const QString& AKey) {
  QString value;
  FindIniValue(ASection, AKey, value);
  return value;
}

TDbConnectionParams ReadProfile(const TIniSection& ASection) {
  TDbConnectionParams p;
  // LoadFromFile matched the prefix case-insensitively, so cutting by its length gives the name in
  // any casing.
  p.Name = ASection.Name.mid(kConnectionPrefix.size());
  p.Provider = ReadText(ASection, QStringLiteral("Provider"));
  p.Server = ReadText(ASection, QStringLiteral("Server"));
  p.Database = ReadText(ASection, QStringLiteral("Database"));
  p.UserName = ReadText(ASection, QStringLiteral("UserName"));
  p.Password = ReadText(ASection, QStringLiteral("Password"));
  ReadInt(ASection, QStringLiteral("Port"), p.Port);
  int windows = 0;
  // Without the key, Windows authentication is assumed only for provider "SQL Server" (any case)
  // with no user name: "sql server" with UserName "" gives true, "SQLite" gives false.
  if (ReadInt(ASection, QStringLiteral("WindowsAuthentication"), windows)) {
    p.WindowsAuthentication = windows != 0;
  } else {
    p.WindowsAuthentication =
        p.Provider.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) == 0 && p.UserName.isEmpty();
  }
  for (const TIniEntry& entry : ASection.Entries) {
    // "Option.Timeout=30" becomes the line "Timeout=30" plus CR LF, the form BuildSpecificOptions
    // takes.
    if (entry.Key.startsWith(kOptionPrefix, Qt::CaseInsensitive)) {
      p.SpecificOptions += entry.Key.mid(kOptionPrefix.size()) + u'=' + entry.Value + kCrLf;
    }
  }
  return p;
}

QString SaveErrorText(const QString& AFileName, const QString& AError) {
  return Format(QString::fromUtf8("Nie można zapisać pliku \"%s\": %s"), AFileName, AError);
}

void WipeText(QString& AText) { std::fill(AText.begin(), AText.end(), QChar()); }

} // namespace

QString TDbConnectionConfig::FileNameOf(const QString& AExeFileName) { return AppExeBaseName(AExeFileName) + kFileSuffix; }

QString TDbConnectionConfig::DefaultFileName(const QString& AExeFileName) {
  return AppDataFilePath(FileNameOf(AExeFileName), AExeFileName);
}

QString TDbConnectionConfig::LocateFile(const QString& AFileName) {
  const QFileInfo info(AFileName);
  const QString name = info.fileName();
  // The name must be longer than the suffix; "_Polaczenia.dat" alone or any other file comes back
  // unchanged.
  if (name.size() <= kFileSuffix.size() || !name.endsWith(kFileSuffix, Qt::CaseInsensitive)) return AFileName;
  // Derives the program beside the file, e.g. "C:/x/App_Polaczenia.dat" gives "C:/x/App.exe", for
  // FindAppDataFile to search with.
  const QString exe = QDir(info.path()).filePath(name.left(name.size() - kFileSuffix.size()) + QStringLiteral(".exe"));
  const QString found = FindAppDataFile(name, exe);
  return found.isEmpty() ? AFileName : found;
}

TDbConnectionParams TDbConnectionConfig::GetItem(int AIndex) const {
  // Returns a copy, so changing it does not change the list; AddOrUpdate must store it back.
  if (AIndex < 0 || AIndex >= Count()) {
    throw EArgumentOutOfRangeException(Format(QString::fromUtf8("Indeks listy poza zakresem (%d)."), AIndex));
  }
  return FConnections[AIndex];
}

void TDbConnectionConfig::SetDefaultName(const QString& AValue) {
  if (AValue.isEmpty()) {
    FDefaultName.clear();
    return;
  }
  const int index = IndexOf(AValue);
  if (index < 0) throw EDbConnectionConfig(Format(QString::fromUtf8("Połączenie \"%s\" nie istnieje."), AValue));
  // Stores the profile's own casing: setting "main" when the profile is "Main" keeps "Main".
  FDefaultName = FConnections[index].Name;
}

void TDbConnectionConfig::Clear() {
  FConnections.clear();
  FDefaultName.clear();
}

// A linear, case-insensitive scan; the first match wins, so of two names differing only in case
// the earlier is found.
int TDbConnectionConfig::IndexOf(const QString& AName) const {
  for (int i = 0; i < Count(); ++i) {
    if (FConnections[i].Name.compare(AName, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

bool TDbConnectionConfig::Find(const QString& AName, TDbConnectionParams& AParams) const {
  const int index = IndexOf(AName);
  // AParams is reset to a default profile when the name is unknown, so callers never see stale
  // values.
  AParams = index >= 0 ? FConnections[index] : TDbConnectionParams();
  return index >= 0;
}

bool TDbConnectionConfig::GetDefault(TDbConnectionParams& AParams) const { return Find(FDefaultName, AParams); }

void TDbConnectionConfig::AddOrUpdate(const TDbConnectionParams& AParams) {
  // Both checks run before any change, so a refused profile leaves the list and the default as
  // they were.
  CheckName(AParams.Name);
  CheckValues(AParams);
  const int index = IndexOf(AParams.Name);
  if (index >= 0) {
    // An update keeps the profile's position and takes the new name casing; FDefaultName may keep
    // the old casing, which matching ignores.
    FConnections[index] = AParams;
  } else {
    FConnections.append(AParams);
  }
  if (FDefaultName.isEmpty()) FDefaultName = AParams.Name;
}

void TDbConnectionConfig::Delete(const QString& AName) {
  const int index = IndexOf(AName);
  if (index < 0) return;
  const bool wasDefault = FConnections[index].Name.compare(FDefaultName, Qt::CaseInsensitive) == 0;
  FConnections.removeAt(index);
  // Deleting the default moves it to the first remaining profile, or clears it when none is left;
  // an unknown name changes nothing.
  if (wasDefault) FDefaultName = FConnections.isEmpty() ? QString() : FConnections.first().Name;
}

void TDbConnectionConfig::GetNames(QStringList& AList) const {
  AList.clear();
  for (const TDbConnectionParams& p : FConnections) AList.append(p.Name);
}

QString TDbConnectionConfig::IniText() const {
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  // [General] always comes first, even with an empty Default, so the file has a section header for
  // IsIniText.
  QString text = u'[' + kGeneral + u']' + kCrLf + QStringLiteral("Default=") + FDefaultName + kCrLf + kCrLf;
  for (const TDbConnectionParams& p : FConnections) {
    text += u'[' + kConnectionPrefix + p.Name + u']' + kCrLf;
    text += QStringLiteral("Provider=") + p.Provider + kCrLf;
    text += QStringLiteral("Server=") + p.Server + kCrLf;
    text += QStringLiteral("Port=") + QString::number(p.Port) + kCrLf;
    text += QStringLiteral("Database=") + p.Database + kCrLf;
    text += QStringLiteral("UserName=") + p.UserName + kCrLf;
    text += QStringLiteral("Password=") + p.Password + kCrLf;
    text += QStringLiteral("WindowsAuthentication=") + (p.WindowsAuthentication ? u'1' : u'0') + kCrLf;
    for (const QString& line : p.SpecificOptions.split(lineBreak)) {
      const auto eq = line.indexOf(u'=');
      // eq > 0 drops lines without '=' and lines starting with it: "Timeout=30", "bad" and "=x"
      // write only "Option.Timeout=30".
      if (eq > 0) text += kOptionPrefix + line + kCrLf;
    }
    text += kCrLf;
  }
  return text;
}

TDbConfigFileKind TDbConnectionConfig::LoadFromFile(const QString& AFileName) {
  // Cleared first, so a read or decrypt exception leaves an empty list rather than the previous
  // one.
  Clear();
  if (!QFileInfo::exists(AFileName)) return dckMissing;
  QByteArray bytes = ReadFileBytes(AFileName);
  bool encrypted = false;
  QString text = ProfilesText(bytes, AFileName, encrypted);
  QList<TIniSection> sections = ParseIniText(text);
  WipeText(text);
  for (const TIniSection& section : sections) {
    if (!section.Name.startsWith(kConnectionPrefix, Qt::CaseInsensitive)) continue;
    TDbConnectionParams p = ReadProfile(section);
    // Of sections with the same name in any casing, only the first is kept.
    if (IndexOf(p.Name) < 0) FConnections.append(p);
  }
  QString defaultName;
  if (const TIniSection* general = FindIniSection(sections, kGeneral)) {
    FindIniValue(*general, QStringLiteral("Default"), defaultName);
  }
  WipeIniSections(sections);
  // A Default naming no loaded profile falls back to the first profile; with no profiles the
  // default stays empty.
  const int index = IndexOf(defaultName);
  if (index >= 0) {
    FDefaultName = FConnections[index].Name;
  } else if (!FConnections.isEmpty()) {
    FDefaultName = FConnections.first().Name;
  }
  return encrypted ? dckEncrypted : dckPlain;
}

void TDbConnectionConfig::SaveToFile(const QString& AFileName) const {
  const QString folder = QFileInfo(AFileName).path();
  // The folder is created only when the name holds a '/'; a bare file name is written in the
  // current folder.
  if (AFileName.contains(u'/') && !QDir().mkpath(folder)) {
    throw EDbConnectionConfig(Format(QString::fromUtf8("Nie można utworzyć katalogu \"%s\"."), folder));
  }
  QString text = IniText();
  QByteArray plain = text.toUtf8();
  WipeText(text);
  QByteArray data;
  try {
    data = TFileEncryption::Encrypt(plain);
  } catch (...) {
    PlatformWipe(plain);
    throw;
  }
  // The unencrypted bytes are wiped whether Encrypt succeeds or raises.
  PlatformWipe(plain);
  const QString temp = AFileName + QStringLiteral(".tmp");
  QString error;
  // A stale temporary file goes first, so that the new one is created afresh (owner-only).
  if (QFileInfo(temp).isFile() || QFileInfo(temp).isSymLink()) QFile::remove(temp);
  if (!PlatformWriteFileDurable(temp, data, error)) {
    if (!QFileInfo(temp).isDir()) QFile::remove(temp);
    throw EInOutError(SaveErrorText(temp, error));
  }
  // A file that cannot be read may still hold profiles (a damaged copy, another installation's secret):
  // it is kept beside the new one, never lost.
  const QString reason = UnreadableReason(AFileName);
  QString kept;
  if (!reason.isEmpty()) {
    kept = DamagedCopyName(AFileName);
    QFile original(AFileName);
    // If the unreadable file cannot be kept, the save stops, the temporary file goes, and the old
    // file stays in place.
    if (!original.copy(kept)) {
      const QString copyError = original.errorString();
      QFile::remove(temp);
      throw EDbConnectionConfig(Format(QString::fromUtf8("Nie można zachować nieczytelnego pliku \"%s\" jako \"%s\": %s"),
                                       AFileName, kept, copyError));
    }
  }
  if (!PlatformReplaceFile(temp, AFileName, error)) {
    // The damaged copy, if one was made, remains even when the replace fails.
    QFile::remove(temp);
    throw EDbConnectionConfig(SaveErrorText(AFileName, error));
  }
  // The warning is logged only once the new file is in place.
  if (!kept.isEmpty()) {
    LogWarningFmt(QString::fromUtf8("Plik połączeń \"%s\" nie dał się odczytać (%s) - przed zapisem nowych połączeń "
                                    "zachowano go jako \"%s\"."),
                  QDir::toNativeSeparators(AFileName), reason, QDir::toNativeSeparators(kept));
  }
}
