/*
 * Runs the install-schemas script three times against one target folder. It checks that the script
 * copies the official XSD files byte for byte, that it stays silent when nothing changed, and that
 * it refuses a file whose source copy differs. The runs share the target, so their order matters:
 * the second run relies on the first having filled the folder, and the third removes one installed
 * file before it runs.
 */
#include "tests/support/uTestFolders.h"
#include "uXmlSchemaTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

struct TRun {
  int ExitCode = -1;
  QString Out;
  QString Err;
};

// Starts the script with --no-download, the target and the source. A wait longer than 60 seconds
// is recorded as a failure, but the run is still returned, so the caller's checks report as well.
TRun InstallSchemas(const QString& AFolder, const QString& ASource) {
  QProcess process;
  process.start(QStringLiteral(VARENTA_SOURCE_DIR "/scripts/install-schemas"),
                {QStringLiteral("--no-download"), AFolder, ASource});
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

QStringList XsdFiles(const QString& AFolder) {
  return QDir(AFolder).entryList({QStringLiteral("*.xsd")}, QDir::Files, QDir::Name);
}

} // namespace

TEST(TXmlSchemaInstallTest, CopiesTheOfficialFilesOnceAndRefusesAChangedOne) {
  REQUIRE_OFFICIAL_SCHEMAS();
  TTestFolder target;
  const QString folder = target.File(QStringLiteral("schematy-xsd"));
  const TRun first = InstallSchemas(folder, OfficialSchemaFolder());
  EXPECT_EQ(first.ExitCode, 0);
  EXPECT_TRUE(first.Err.isEmpty()) << first.Err.toStdString();
  const QStringList files = XsdFiles(folder);
  EXPECT_EQ(files.size(), 31);
  for (const QString& name : files)
    EXPECT_EQ(TTestFolder::Read(QDir(folder).filePath(name)),
              TTestFolder::Read(QDir(OfficialSchemaFolder()).filePath(name)))
        << name.toStdString();

  // A second run over the complete target must print nothing on either stream.
  const TRun second = InstallSchemas(folder, OfficialSchemaFolder());
  EXPECT_EQ(second.ExitCode, 0);
  EXPECT_TRUE(second.Out.isEmpty() && second.Err.isEmpty()) << second.Out.toStdString() << second.Err.toStdString();

  // A source whose copy of one file has one byte changed, with that file gone from the target.
  TTestFolder source;
  for (const QString& name : XsdFiles(OfficialSchemaFolder()))
    source.Write(name, TTestFolder::Read(QDir(OfficialSchemaFolder()).filePath(name)));
  const QString name = QStringLiteral("KodyKrajow_v4-1E.xsd");
  QByteArray bytes = TTestFolder::Read(source.File(name));
  // XOR with 1 flips the lowest bit of byte 10, so the copy differs from the official file in
  // exactly one byte.
  bytes[10] = static_cast<char>(bytes[10] ^ 1);
  source.Write(name, bytes);
  ASSERT_TRUE(QFile::remove(QDir(folder).filePath(name)));
  // The script still exits with 0. It names the changed file on stderr, lists it as missing on
  // stdout and does not install it, which leaves 30 of the 31 files.
  const TRun third = InstallSchemas(folder, source.Path());
  EXPECT_EQ(third.ExitCode, 0);
  EXPECT_TRUE(third.Err.contains(name)) << third.Err.toStdString();
  EXPECT_TRUE(third.Out.contains(QString::fromUtf8("Brak plików schematów XSD")) && third.Out.contains(name))
      << third.Out.toStdString();
  EXPECT_FALSE(QFile::exists(QDir(folder).filePath(name)));
  EXPECT_EQ(XsdFiles(folder).size(), 30);
}
