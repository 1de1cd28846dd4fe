// One year of one warehouse as a JPK_MAG (1) file: 24,000 documents of 8 lines (receipts as PZ, issues
// as WZ) in a seeded SQLite firm. Timed once each: the two queries, FromDocuments, BuildXml and the
// validation against the installed schema set, with the text's size and the memory the validation adds
// to what already holds the text.
// The schema folder: VARENTA_SCHEMA_FOLDER, else ../shared/jpk-schemas beside the source tree.
// Targets: queries <= 2 s, BuildXml <= 1 s, validation <= 3 s, its RSS growth <= 1.5 x the UTF-8 size.
#include "jpk/uStockJpkMagBuilder.h"
#include "jpk/uStockJpkMagSource.h"
#include "jpk/uXmlSchemaValidator.h"
#include "uBenchStockDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int cDocuments = 24000;
constexpr int cLines = 8;

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
int64_t StatusBytes(const char* AName) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray prefix = QByteArray(AName) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
  return 0;
}

void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

struct TFigures {
  double QueriesMs = 0;
  double FromDocumentsMs = 0;
  double BuildMs = 0;
  double ValidationMs = 0;
  int64_t Utf8Bytes = 0;
  int64_t ValidationGrowth = 0;
  int Documents = 0;
  QString Validation;
} GFigures;

void BM_JpkMagYear(benchmark::State& AState) {
  TBenchStockDatabase db;
  db.AddItems(500);
  db.AddMoves(cDocuments, cLines, 500);
  db.Exec(QStringLiteral("UPDATE magazyn_dokument SET rodzaj = 3, kontrahent_nazwa = 'Dostawca' WHERE rodzaj = 1"));
  db.Exec(QStringLiteral("UPDATE magazyn_dokument SET rodzaj = 4, kontrahent_nazwa = 'Odbiorca' WHERE rodzaj = 2"));
  db.Exec(QStringLiteral("UPDATE magazyn_pozycja SET cena = 7.5 WHERE cena = 0"));
  const QDate from(2024, 1, 1);
  const QDate to(2024, 12, 31);
  QTemporaryDir cache;

  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    const TStockDocuments documents = ReadJpkMagDocuments(*db.Connection, db.Firm, 0, from, to);
    GFigures.QueriesMs = ElapsedMs(timer);

    TStockJpkMagIssues issues;
    timer.restart();
    TStockJpkMagData data;
    data.Version = jmv1;
    data.CreatedAt = QDateTime(QDate(2025, 1, 15), QTime(10, 0));
    data.DateFrom = from;
    data.DateTo = to;
    data.Subject = TStockJpkMagBuilder::SubjectOf(db.Company);
    data.Subject.TaxOfficeCode = QStringLiteral("1471");
    data.Subject.Province = data.Subject.District = data.Subject.Commune = QStringLiteral("Warszawa");
    data.Subject.HouseNumber = QStringLiteral("1");
    data.Subject.City = data.Subject.PostOffice = QStringLiteral("Warszawa");
    data.Subject.PostCode = QStringLiteral("00-950");
    data.Warehouse = MainWarehouseName;
    data.Documents = TStockJpkMagBuilder::FromDocuments(documents, 0, jmv1, {}, issues);
    GFigures.FromDocumentsMs = ElapsedMs(timer);
    GFigures.Documents = static_cast<int>(data.Documents.size());

    timer.restart();
    const QString xml = TStockJpkMagBuilder::BuildXml(data);
    GFigures.BuildMs = ElapsedMs(timer);
    GFigures.Utf8Bytes = xml.toUtf8().size();

    ResetPeak();
    const int64_t before = StatusBytes("VmRSS");
    timer.restart();
    const TXmlSchemaValidationResult result =
        TXmlSchemaValidator::Validate(xml, JpkMagSchemaFileName(jmv1), nullptr, cache.path(), true);
    GFigures.ValidationMs = ElapsedMs(timer);
    GFigures.ValidationGrowth = StatusBytes("VmHWM") - before;
    GFigures.Validation = result.IsValid() ? QStringLiteral("valid") : result.Error.left(300);
  }
}
BENCHMARK(BM_JpkMagYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintVerdicts() {
  std::printf("documents in the file: %d, UTF-8 size: %.1f MB, validation: %s\n", GFigures.Documents,
              static_cast<double>(GFigures.Utf8Bytes) / 1e6, GFigures.Validation.toUtf8().constData());
  PrintVerdict("the two queries (24,000 documents x 8 lines)", GFigures.QueriesMs, 2000);
  std::printf("FromDocuments: %.2f ms\n", GFigures.FromDocumentsMs);
  PrintVerdict("BuildXml", GFigures.BuildMs, 1000);
  PrintVerdict("validation against JPK_MAG (1)", GFigures.ValidationMs, 3000);
  PrintVerdict("RSS growth during validation", static_cast<double>(GFigures.ValidationGrowth) / 1e6,
               1.5 * static_cast<double>(GFigures.Utf8Bytes) / 1e6, "MB");
}

} // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("VARENTA_SCHEMA_FOLDER"))
    qputenv("VARENTA_SCHEMA_FOLDER", QDir::cleanPath(QStringLiteral(VARENTA_SOURCE_DIR "/../shared/jpk-schemas")).toUtf8());
  return RunStockBenchmarks(argc, argv, PrintVerdicts);
}
