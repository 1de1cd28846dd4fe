// The white-list, CEIDG, exchange-rate and KSeF settings over program parameters in a SQLite file.
#include "db/uFileEncryption.h"
#include "db/uProgramParameters.h"
#include "platform/uDbConnection.h"
#include "shell/uCeidgSettings.h"
#include "shell/uExchangeRateSettings.h"
#include "shell/uKsefStatusSettings.h"
#include "shell/uWhiteListSettings.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestFolders.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixed first part of the CEIDG read error; the actual message goes on with the reason after it.
const QString CeidgReadError = QStringLiteral(
    "Nie można odczytać zapisanego tokenu CEIDG (dane uszkodzone lub zapisane innym programem) - wpisz token "
    "ponownie w „Parametrach programu”. ");

class ProgramSettingsTest : public ::testing::Test {
protected:
  // Minimum write iterations keep the encryption in these tests fast; the destructor puts back the
  // default for later tests.
  ProgramSettingsTest() {
    OpenTestDatabase(Connection, Db.File(QStringLiteral("baza.db")), true);
    Connection.ExecSQL(ProgramParametersTableSql(Connection));
    TFileEncryption::SetWriteIterations(TFileEncryption::MinIterations);
  }
  ~ProgramSettingsTest() override { TFileEncryption::SetWriteIterations(TFileEncryption::DefaultIterations); }

  // Checks that validity and an empty message always agree, then returns the message, which is
  // empty for an accepted folder.
  static QString Invalid(const QString& AFolder) {
    TWhiteListSettings settings;
    settings.DataDirectory = AFolder;
    QString message;
    const bool valid = ValidateWhiteListSettings(settings, message);
    EXPECT_EQ(valid, message.isEmpty());
    return message;
  }
  // Fixed first part of the unreachable-folder message; the real message adds the system's reason
  // after it.
  static QString Unreachable(const QString& AFolder) {
    return QStringLiteral("Katalog danych białej listy ") + AFolder + QStringLiteral(" jest niedostępny z tego komputera: ");
  }
  // Lists the hidden ".qel-test-*" files, which must not remain in a folder after a check.
  static QStringList Probes(const QString& AFolder) {
    return QDir(AFolder).entryList({QStringLiteral(".qel-test-*")}, QDir::Files | QDir::Hidden);
  }

  // A fixed secret for the whole test; the unreadable-token test encrypts with a different secret
  // to get a token this one cannot open.
  TEnvOverride Secret{"VARENTA_FILE_SECRET", QByteArray(64, 'c')};
  TTestFolder Db;
  TTestFolder Folder;
  TDbConnection Connection;
  TProgramParameters Parameters{&Connection};
};

TEST_F(ProgramSettingsTest, WhiteListFolderTexts) {
  const QString tooLong = QStringLiteral("Katalog danych białej listy może mieć najwyżej 240 znaków.");
  const QString badChars = QStringLiteral("Katalog danych białej listy zawiera niedozwolone znaki.");
  const QString notFull = QStringLiteral("Podaj pełną ścieżkę katalogu danych białej listy (np. \\\\SERWER\\QEL\\BialaLista "
                                         "lub D:\\QEL\\BialaLista).");
  struct TCase {
    QString Folder, Message;
  };
  // "D:\" plus 237 characters is 240 and passes, 238 gives 241 and is too long; surrounding spaces
  // do not count, and both Windows and Unix full paths are accepted.
  const TCase cases[] = {
      {QString(), QString()},
      {QStringLiteral("   "), QString()},
      {QStringLiteral("D:\\") + QString(237, QLatin1Char('a')), QString()},
      {QStringLiteral("  D:\\") + QString(237, QLatin1Char('a')) + QStringLiteral("  "), QString()},
      {QStringLiteral("D:\\") + QString(238, QLatin1Char('a')), tooLong},
      {QStringLiteral("\\\\serwer\\QEL\\BialaLista"), QString()},
      {QStringLiteral("D:\\x"), QString()},
      {QStringLiteral("/srv/qel"), QString()},
      {QStringLiteral("\\QEL"), QString()},
      {QStringLiteral("D:\\QEL\\*"), badChars},
      {QStringLiteral("/srv/qel?"), badChars},
      {QStringLiteral("/srv/\"qel\""), badChars},
      {QStringLiteral("/srv/q<e>l"), badChars},
      {QStringLiteral("/srv/q|el"), badChars},
      {QStringLiteral("/srv/q") + QChar(9) + QStringLiteral("el"), badChars},
      {QStringLiteral("BialaLista"), notFull},
      {QStringLiteral("QEL\\BialaLista"), notFull},
      {QStringLiteral("x:"), QString()},
  };
  for (const TCase& c : cases) EXPECT_EQ(Invalid(c.Folder), c.Message) << c.Folder.toStdString();
}

TEST_F(ProgramSettingsTest, TheFolderCheckCreatesTheFolderAndLeavesNoProbe) {
  QString message = QStringLiteral("x");
  // A blank folder passes and clears any earlier message.
  EXPECT_TRUE(CheckWhiteListFolder(QStringLiteral("  "), message));
  EXPECT_EQ(message, QString());

  const QString missing = Folder.File(QStringLiteral("QEL/BialaLista"));
  // The folder is trimmed, created with its missing parents and left without a probe file; a
  // second check of the existing folder also passes.
  EXPECT_TRUE(CheckWhiteListFolder(QStringLiteral(" ") + missing + QStringLiteral(" "), message)) << message.toStdString();
  EXPECT_EQ(message, QString());
  EXPECT_TRUE(QFileInfo(missing).isDir());
  EXPECT_EQ(Probes(missing), QStringList());
  EXPECT_TRUE(CheckWhiteListFolder(missing, message));

  // A text that fails validation never reaches the disk.
  EXPECT_FALSE(CheckWhiteListFolder(Folder.File(QStringLiteral("a*")), message));
  EXPECT_EQ(message, QStringLiteral("Katalog danych białej listy zawiera niedozwolone znaki."));
}

TEST_F(ProgramSettingsTest, TheFolderCheckFailsWhereNoFileCanBeWritten) {
  const QString file = Folder.Write(QStringLiteral("plik.txt"), "x");
  QString message;
  const QString underFile = file + QStringLiteral("/BialaLista");
  // No folder can be made under a plain file, so the check fails with the reason after the fixed
  // text.
  EXPECT_FALSE(CheckWhiteListFolder(underFile, message));
  EXPECT_TRUE(message.startsWith(Unreachable(underFile))) << message.toStdString();
  EXPECT_GT(message.size(), Unreachable(underFile).size());

  // A Windows path names no folder of this computer; nothing is made in the working folder.
  EXPECT_FALSE(CheckWhiteListFolder(QStringLiteral("D:\\QEL"), message));
  EXPECT_TRUE(message.startsWith(Unreachable(QStringLiteral("D:\\QEL")))) << message.toStdString();
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("D:\\QEL")));

  const QString inside = Folder.File(QStringLiteral("nowy"));
  {
    // With write rights removed, both the existing folder and a new folder inside it fail.
    TWithoutWriteRights readOnly(Folder.Path());
    for (const QString& folder : {Folder.Path(), inside}) {
      EXPECT_FALSE(CheckWhiteListFolder(folder, message)) << folder.toStdString();
      EXPECT_TRUE(message.startsWith(Unreachable(folder))) << message.toStdString();
      EXPECT_GT(message.size(), Unreachable(folder).size());
    }
  }
  // No probe file and no new folder are left behind after the failures.
  EXPECT_EQ(Probes(Folder.Path()), QStringList());
  EXPECT_FALSE(QFileInfo::exists(inside));
}

TEST_F(ProgramSettingsTest, DefaultsWithoutParametersAndInAnEmptyTable) {
  // A null parameters object and an empty table must give the same defaults, and the CEIDG load
  // clears the error text.
  for (const TProgramParameters* parameters : {static_cast<const TProgramParameters*>(nullptr),
                                               static_cast<const TProgramParameters*>(&Parameters)}) {
    const TWhiteListSettings whiteList = LoadWhiteListSettings(parameters);
    EXPECT_EQ(whiteList.DataDirectory, QString());
    EXPECT_TRUE(whiteList.AutoDownload);
    EXPECT_FALSE(LoadRatesBackgroundCheck(parameters));
    EXPECT_TRUE(LoadKsefTokenWarning(parameters));
    QString error = QStringLiteral("x");
    EXPECT_EQ(LoadCeidgToken(parameters, error), QString());
    EXPECT_EQ(error, QString());
  }
  TWhiteListSettings defaults;
  defaults.DataDirectory = QStringLiteral("x");
  defaults.AutoDownload = false;
  // DefaultWhiteListSettings overwrites both fields with the defaults.
  DefaultWhiteListSettings(defaults);
  EXPECT_EQ(defaults.DataDirectory, QString());
  EXPECT_TRUE(defaults.AutoDownload);
}

TEST_F(ProgramSettingsTest, SavedValuesReadBack) {
  TWhiteListSettings whiteList;
  whiteList.DataDirectory = QStringLiteral("  \\\\serwer\\QEL\\BialaLista  ");
  whiteList.AutoDownload = false;
  SaveWhiteListSettings(&Parameters, whiteList);
  // The folder is stored trimmed and the switched-off download as "0".
  EXPECT_EQ(Parameters.GetString(WhiteListDirectoryParameter), QStringLiteral("\\\\serwer\\QEL\\BialaLista"));
  EXPECT_EQ(Parameters.GetString(WhiteListAutoDownloadParameter), QStringLiteral("0"));
  EXPECT_EQ(LoadWhiteListSettings(&Parameters).DataDirectory, QStringLiteral("\\\\serwer\\QEL\\BialaLista"));
  EXPECT_FALSE(LoadWhiteListSettings(&Parameters).AutoDownload);
  // A value stored with spaces is trimmed again when loaded.
  Parameters.SetString(WhiteListDirectoryParameter, QStringLiteral("  /srv/qel "));
  EXPECT_EQ(LoadWhiteListSettings(&Parameters).DataDirectory, QStringLiteral("/srv/qel"));

  whiteList.DataDirectory = QStringLiteral("BialaLista");
  // An invalid folder raises EProgramParameterError and leaves the earlier raw value untouched.
  try {
    SaveWhiteListSettings(&Parameters, whiteList);
    ADD_FAILURE() << "an invalid folder was saved";
  } catch (const EProgramParameterError& error) {
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Podaj pełną ścieżkę"))) << error.what();
  }
  EXPECT_EQ(Parameters.GetString(WhiteListDirectoryParameter), QStringLiteral("  /srv/qel "));

  SaveRatesBackgroundCheck(&Parameters, true);
  EXPECT_TRUE(LoadRatesBackgroundCheck(&Parameters));
  SaveKsefTokenWarning(&Parameters, false);
  EXPECT_FALSE(LoadKsefTokenWarning(&Parameters));
  EXPECT_EQ(Parameters.GetString(KsefTokenWarningParameter), QStringLiteral("0"));
}

TEST_F(ProgramSettingsTest, EverySaveWithoutParametersRaisesItsMessage) {
  struct TCase {
    std::function<void()> Save;
    QString Message;
  };
  const TCase cases[] = {
      {[] { SaveWhiteListSettings(nullptr, TWhiteListSettings()); },
       QStringLiteral("Ustawienia białej listy: brak parametrów programu.")},
      {[] { SaveCeidgToken(nullptr, QStringLiteral("abc")); },
       QStringLiteral("Parametry programu: brak połączenia z bazą danych.")},
      {[] { SaveRatesBackgroundCheck(nullptr, true); }, QStringLiteral("Ustawienia kursów walut: brak parametrów programu.")},
      {[] { SaveKsefTokenWarning(nullptr, true); },
       QStringLiteral("Ustawienia KSeF na pasku stanu: brak parametrów programu.")},
  };
  // Each save with no parameters object raises its own message; the CEIDG one uses the general
  // program-parameter text.
  for (const TCase& c : cases) {
    try {
      c.Save();
      ADD_FAILURE() << "no error for " << c.Message.toStdString();
    } catch (const EProgramParameterError& error) {
      EXPECT_EQ(error.Message(), c.Message);
    }
  }
}

TEST_F(ProgramSettingsTest, TheCeidgTokenIsStoredEncryptedAndRoundTrips) {
  // 2000 characters is the largest token accepted.
  const QString token = QString(1000, QLatin1Char('T')) + QString(1000, QLatin1Char('k'));
  SaveCeidgToken(&Parameters, QStringLiteral("  ") + token + QStringLiteral("\t"));
  const QString stored = Parameters.GetString(CeidgTokenParameter);
  // The stored value is one line of Base64 over bytes that TFileEncryption sees as encrypted and
  // that decrypt to the trimmed token.
  EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
  const auto bytes = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(TFileEncryption::IsEncrypted(*bytes));
  EXPECT_EQ(QString::fromUtf8(TFileEncryption::Decrypt(*bytes)), token);
  QString error;
  EXPECT_EQ(LoadCeidgToken(&Parameters, error), token);
  EXPECT_EQ(error, QString());
  // Non-Latin letters survive encoding; an empty token encodes to empty and a blank value decodes
  // to empty.
  EXPECT_EQ(DecodeCeidgToken(EncodeCeidgToken(QStringLiteral("żółw-ŁÓDŹ"))), QStringLiteral("żółw-ŁÓDŹ"));
  EXPECT_EQ(EncodeCeidgToken(QString()), QString());
  EXPECT_EQ(DecodeCeidgToken(QStringLiteral("  ")), QString());

  try {
    // One character over the limit raises the length error and keeps the earlier stored value.
    SaveCeidgToken(&Parameters, token + QStringLiteral("x"));
    ADD_FAILURE() << "a token of 2001 characters was saved";
  } catch (const EProgramParameterError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Token CEIDG może mieć najwyżej 2000 znaków."));
  }
  EXPECT_EQ(Parameters.GetString(CeidgTokenParameter), stored);

  // A blank or empty token removes the parameter instead of storing an empty value.
  SaveCeidgToken(&Parameters, QStringLiteral("   "));
  EXPECT_FALSE(Parameters.Exists(CeidgTokenParameter));
  SaveCeidgToken(&Parameters, QString());
  EXPECT_FALSE(Parameters.Exists(CeidgTokenParameter));
}

TEST_F(ProgramSettingsTest, AnUnreadableCeidgTokenLoadsEmptyWithTheReason) {
  const QString otherSecret =
      QString::fromLatin1(TFileEncryption::Encrypt(QByteArrayLiteral("token"), QByteArray(64, 'd')).toBase64());
  // Text that is not Base64, a short Base64 value and a token encrypted with another secret all
  // load as empty with the read error.
  for (const QString& stored : {QStringLiteral("to nie jest Base64!"), QStringLiteral("QUJD"), otherSecret}) {
    Parameters.SetString(CeidgTokenParameter, stored);
    QString error;
    EXPECT_EQ(LoadCeidgToken(&Parameters, error), QString()) << stored.toStdString();
    EXPECT_TRUE(error.startsWith(CeidgReadError)) << error.toStdString();
    // The error must name a reason after its fixed first part.
    EXPECT_GT(error.size(), CeidgReadError.size());
  }
}

} // namespace
