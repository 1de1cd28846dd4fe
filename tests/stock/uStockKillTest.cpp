// A process saving warehouse documents killed with SIGKILL at random moments: afterwards the database
// file is sound, every document it reported saved is there, every document is whole, and stock, FIFO
// layers and document values agree with the lines.
#include "uStockTestDatabase.h"

#include "db/uLogger.h"

#include <QProcess>
#include <QSet>

#include <chrono>
#include <random>
#include <thread>

namespace {

constexpr int KillRounds = 8;

// "n=3;q=12.5000;v=41.20" as its keys and values.
QHash<QString, QString> DescriptionValues(const QString& ADescription) {
  // Parts without "=" or starting with it are skipped, and a repeated key keeps its last value;
  // "n=3;q=12.5000" gives n → 3 and q → 12.5000.
  QHash<QString, QString> values;
  for (const QString& part : ADescription.split(u';', Qt::SkipEmptyParts)) {
    const qsizetype eq = part.indexOf(u'=');
    if (eq > 0) values.insert(part.left(eq), part.mid(eq + 1));
  }
  return values;
}

// Values are compared as text at Currency::Decimals with half-away rounding, the same rendering
// the writer uses for its descriptions.
std::string Str(Currency AValue) { return AValue.ToString(Currency::Decimals, rndHalfAwayFromZero).toStdString(); }

// Each row becomes its columns joined by '|', so a whole result compares as a list of strings; no
// rows gives an empty list.
QStringList RowsOf(TDbConnection& AConnection, const QString& ASql) {
  TDbQuery query(AConnection, ASql);
  QStringList rows;
  for (query.Open(); !query.Eof(); query.Next()) {
    QStringList columns;
    for (int i = 0; i < query.FieldCount(); ++i) columns << query.FieldValue(i).toString();
    rows << columns.join(u'|');
  }
  return rows;
}

// What the FIFO state holds, without row ids: layers, allocations, line costs and purchase prices.
QStringList FifoState(TDbConnection& AConnection) {
  // Layers and allocations are ordered by their content columns, so two states match row by row
  // even when a rebuild inserted the rows again.
  return RowsOf(AConnection, QStringLiteral("SELECT id_towar, id_magazyn, id_pozycja_przychodu, id_dokument, ilosc, cena, "
                                            "kolejnosc FROM magazyn_partia ORDER BY id_towar, kolejnosc, id_pozycja_przychodu")) +
         RowsOf(AConnection, QStringLiteral("SELECT id_towar, id_pozycja, id_pozycja_przychodu, id_magazyn, ilosc, cena, brak "
                                            "FROM magazyn_rozchod_partii ORDER BY id_pozycja, id_pozycja_przychodu, brak")) +
         RowsOf(AConnection, QStringLiteral("SELECT id, cena FROM magazyn_pozycja ORDER BY id")) +
         RowsOf(AConnection, QStringLiteral("SELECT id, cena_zakupu FROM towar ORDER BY id"));
}

class StockKill : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TLogOptions log;
    // The test's own log goes to FLogFolder, apart from the writer's writer.log in FFolder.
    log.FilePath = FLogFolder.File(QStringLiteral("test.log"));
    SetLogOptions(log);
    TStockDatabaseTest::SetUp();
    // The writer saves documents only for products of the firm whose id it is given, so these five
    // are all it can receive and issue.
    for (const char* code : {"K1", "K2", "K3", "K4", "K5"}) FRows->AddProduct(FAlfa, QString::fromLatin1(code));
    // the writer and the checks open the file afresh, as a restarted program does
    FRows.reset();
    FRepository.reset();
    FConnection.reset();
  }

  void TearDown() override {
    TStockDatabaseTest::TearDown();
    // Default log options are restored so later tests do not write into this fixture's log file.
    SetLogOptions(TLogOptions());
  }

  QString DatabaseFile() const { return FFolder.File(QStringLiteral("towary.db")); }

  // Starts the writer, lets it commit ACommits documents and a little more, kills it; the ids it
  // reported saved are added to ASaved.
  void RunAndKill(int ACommits, int AExtraMicroseconds, uint32_t ASeed, QSet<int32_t>& ASaved) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    // The arguments follow the writer's usage line: database, firm id, log file, seed.
    writer.start(QStringLiteral(VARENTA_STOCK_KILL_WRITER),
                 {DatabaseFile(), QString::number(FAlfa), FFolder.File(QStringLiteral("writer.log")), QString::number(ASeed)});
    ASSERT_TRUE(writer.waitForStarted(5000)) << writer.errorString().toStdString();
    QByteArray output;
    // Output arrives in arbitrary chunks, so only complete lines are parsed and a partial tail
    // waits in output; an id cut off by the kill before its newline is never counted.
    auto readIds = [&] {
      output += writer.readAllStandardOutput();
      while (output.contains('\n')) {
        const qsizetype end = output.indexOf('\n');
        ASaved.insert(output.left(end).toInt());
        output.remove(0, end + 1);
      }
    };
    int seen = 0;
    // A set counts distinct new ids: with ACommits 3, a chunk "7\n8\n" makes seen 2 and a later
    // "9\n" makes 3. The loop stops early after 5 s of silence.
    while (seen < ACommits) {
      if (!writer.waitForReadyRead(5000)) break;
      const int before = static_cast<int>(ASaved.size());
      readIds();
      seen += static_cast<int>(ASaved.size()) - before;
    }
    // The writer loops until killed, so a stopped process means it failed, and its stderr holds
    // the exception text.
    ASSERT_EQ(writer.state(), QProcess::Running) << "the writer stopped by itself: "
                                                 << writer.readAllStandardError().toStdString();
    // The extra 0 to 100000 µs lets the kill land anywhere in a later save, possibly inside its
    // transaction.
    std::this_thread::sleep_for(std::chrono::microseconds(AExtraMicroseconds));
    writer.kill(); // SIGKILL
    ASSERT_TRUE(writer.waitForFinished(5000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    // Ids printed between the last read and the kill are still counted.
    readIds();
  }

  void ExpectWhole(const QSet<int32_t>& ASaved) {
    auto connection = OpenTestDatabase(DatabaseFile(), false);
    // integrity_check yields the single row "ok" for a sound file; foreign_key_check yields no
    // rows when no reference dangles.
    EXPECT_EQ(Text(RowsOf(*connection, QStringLiteral("PRAGMA integrity_check"))), "ok");
    EXPECT_EQ(Text(RowsOf(*connection, QStringLiteral("PRAGMA foreign_key_check"))), "");
    TProductRepository repository(connection.get());

    const TStockDocuments documents = repository.GetDocuments(FAlfa, 0, {});
    QSet<int32_t> stored;
    for (const TStockDocument& listed : documents) {
      stored.insert(listed.Id);
      SCOPED_TRACE(listed.Id);
      TStockDocument document;
      ASSERT_TRUE(repository.FindDocument(listed.Id, document));
      const QHash<QString, QString> expected = DescriptionValues(document.Description);
      Currency quantity;
      // Magnitudes are summed because issue lines are stored with negative quantities, while the
      // writer's q adds positive ones.
      for (const TStockLine& line : document.Lines) quantity += line.Quantity.Sign() < 0 ? -line.Quantity : line.Quantity;
      SCOPED_TRACE(document.Description.toStdString());
      // The description is written in the same transaction as the lines, so a count or sum
      // mismatch means a document was stored only in part.
      EXPECT_EQ(static_cast<int>(document.Lines.size()), expected.value(QStringLiteral("n")).toInt());
      EXPECT_EQ(listed.LineCount, document.Lines.size());
      EXPECT_EQ(Str(quantity), Str(Currency::Parse(expected.value(QStringLiteral("q")), rndHalfAwayFromZero)));
      EXPECT_EQ(Str(listed.IncomeValue), Str(StockDocumentIncomeValue(document.Lines)));
      EXPECT_EQ(Str(listed.OutcomeValue), Str(StockDocumentOutcomeValue(document.Lines)));
      if (document.Kind == sdkReceipt) {
        EXPECT_EQ(Str(listed.IncomeValue), Str(Currency::Parse(expected.value(QStringLiteral("v")), rndHalfAwayFromZero)));
      } else {
        EXPECT_EQ(document.Kind, sdkIssue);
      }
    }
    // The writer prints an id only after its commit, so every reported id must survive the kill.
    for (const int32_t id : ASaved) EXPECT_TRUE(stored.contains(id)) << "document " << id << " was reported saved";

    // stock never below zero and equal to what the FIFO layers hold; every issue fully allocated
    EXPECT_EQ(Text(RowsOf(*connection, QStringLiteral(
                  "SELECT t.id, (SELECT COALESCE(SUM(p.ilosc), 0) FROM magazyn_pozycja p WHERE p.id_towar = t.id) AS stan, "
                  "(SELECT COALESCE(SUM(b.ilosc), 0) FROM magazyn_partia b WHERE b.id_towar = t.id) AS warstwy FROM towar t "
                  "WHERE stan < 0 OR ABS(stan - warstwy) > 0.00005"))),
              "");
    // The tolerance 0.00005 is half the smallest quantity step, 0.0001. Only allocations with brak
    // = 0 must cover an issue line's whole quantity.
    EXPECT_EQ(Text(RowsOf(*connection, QStringLiteral(
                  "SELECT p.id FROM magazyn_pozycja p WHERE p.ilosc < 0 AND ABS(-p.ilosc - (SELECT COALESCE(SUM(r.ilosc), 0) "
                  "FROM magazyn_rozchod_partii r WHERE r.id_pozycja = p.id AND r.brak = 0)) > 0.00005"))),
              "");
    // a rebuild from the lines finds nothing to change
    const QStringList before = FifoState(*connection);
    QList<int32_t> products;
    for (const QString& id : RowsOf(*connection, QStringLiteral("SELECT id FROM towar ORDER BY id"))) products << id.toInt();
    // The rebuild covers every product in the file.
    repository.RebuildFifo(products);
    EXPECT_EQ(Text(FifoState(*connection)), Text(before));
  }

  TTestFolder FLogFolder;
};

} // namespace

TEST_F(StockKill, DocumentsStayWholeWhenTheWriterIsKilledMidSave) {
  // The seed is traced so a failing run can be replayed with it.
  const uint32_t seed = std::random_device()();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  QSet<int32_t> saved;
  for (int round = 0; round < KillRounds; ++round) {
    SCOPED_TRACE(round);
    const int commits = std::uniform_int_distribution<int>(1, 8)(random);
    const int extra = std::uniform_int_distribution<int>(0, 100000)(random);
    // Each writer seed comes from the same generator, so the whole run follows from the one seed.
    RunAndKill(commits, extra, static_cast<uint32_t>(random()), saved);
    // A failed ASSERT inside RunAndKill returns only from that method, so the test stops here.
    if (HasFatalFailure()) return;
    // saved accumulates, so each check re-verifies the ids from all earlier rounds too.
    ExpectWhole(saved);
  }
  // Each round waits for at least one commit, so the total should reach the round count.
  EXPECT_GE(saved.size(), KillRounds);
}
