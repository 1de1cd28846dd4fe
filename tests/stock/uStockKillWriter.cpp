// A writer of warehouse documents for the kill test: opens the stock database as the program opens a
// local one and saves PW and RW documents, each header with its lines in one transaction, until it is
// killed. After every commit it prints the document's id on a line of its own.
//
// stock_kill_writer <database> <firm id> <log file> <seed>
//
// Each description records what the document must hold once it is stored: "n=<lines>;q=<sum of the
// quantities>" and, for a PW, ";v=<value of its lines>".
#include "db/uDatabase.h"
#include "db/uDbConnectionConfig.h"
#include "db/uLogger.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockDocument.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <exception>
#include <random>

namespace {

QList<int32_t> FirmProducts(TDbConnection& AConnection, int32_t AFirmId) {
  TDbQuery query(AConnection, QStringLiteral("SELECT id FROM towar WHERE id_firma = :firma ORDER BY id"));
  query.SetParam(QStringLiteral("firma"), AFirmId);
  QList<int32_t> ids;
  for (query.Open(); !query.Eof(); query.Next()) ids << static_cast<int32_t>(query.FieldInteger(0));
  return ids;
}

class TWriter {
public:
  TWriter(TProductRepository& ARepository, int32_t AFirmId, const QList<int32_t>& AProducts, uint32_t ASeed)
      : FRepository(ARepository), FFirmId(AFirmId), FProducts(AProducts), FRandom(ASeed) {}

  // Saves one document; its id.
  int32_t SaveNext() {
    int32_t id = 0;
    DbInTransaction(FRepository.Connection(), [&] { id = Pick(3) == 0 ? SaveIssue() : 0; });
    if (id == 0) DbInTransaction(FRepository.Connection(), [&] { id = SaveReceipt(); });
    return id;
  }

private:
  int Pick(int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(FRandom); }

  TStockDocument NewDocument(TStockDocumentKind AKind, const QString& ADescription) {
    TStockDocument document = InitStockDocument(FFirmId, AKind, QDate::currentDate());
    document.Description = ADescription;
    FRepository.SaveDocument(document, QStringLiteral("Zapis"));
    return document;
  }

  int32_t SaveReceipt() {
    TStockLines lines;
    const int count = 1 + Pick(4);
    Currency quantity;
    for (int i = 0; i < count; ++i) {
      // 0.5 to 20 units at 0.01 to 99.99
      const Currency q = Currency::FromRaw(5000 * (1 + Pick(40)));
      const Currency price = Currency::FromRaw(100 * (1 + Pick(9999)));
      lines << InitStockLine(FProducts[Pick(static_cast<int>(FProducts.size()))], q, price, slrItem);
      quantity += q;
    }
    const QString description = QStringLiteral("n=%1;q=%2;v=%3")
                                    .arg(count)
                                    .arg(quantity.ToString(Currency::Decimals, rndHalfAwayFromZero), StockDocumentIncomeValue(lines).ToString(Currency::Decimals, rndHalfAwayFromZero));
    TStockDocument document = NewDocument(sdkReceipt, description);
    for (TStockLine& line : lines) FRepository.SaveLine(document.Id, line, QStringLiteral("Zapis"));
    return document.Id;
  }

  // 0 when no item has stock to issue.
  int32_t SaveIssue() {
    TStockLines lines;
    Currency quantity;
    QList<int32_t> products = FProducts;
    const int count = 1 + Pick(2);
    while (lines.size() < count && !products.isEmpty()) {
      const int32_t product = products.takeAt(Pick(static_cast<int>(products.size())));
      const Currency stock = FRepository.StockOf(product);
      if (stock.Raw() <= 0) continue;
      // up to half the stock, at least 0.0001
      const Currency q = Currency::FromRaw(1 + std::uniform_int_distribution<int64_t>(0, stock.Raw() / 2)(FRandom));
      lines << InitStockLine(product, q, Currency(), slrItem);
      quantity += q;
    }
    if (lines.isEmpty()) return 0;
    TStockDocument document =
        NewDocument(sdkIssue, QStringLiteral("n=%1;q=%2").arg(lines.size()).arg(quantity.ToString(Currency::Decimals, rndHalfAwayFromZero)));
    for (TStockLine& line : lines) FRepository.SaveLine(document.Id, line, QStringLiteral("Zapis"));
    return document.Id;
  }

  TProductRepository& FRepository;
  const int32_t FFirmId;
  const QList<int32_t> FProducts;
  std::mt19937 FRandom;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "stock_kill_writer <database> <firm id> <log file> <seed>\n");
    return 2;
  }
  TLogOptions log;
  log.FilePath = args[3];
  SetLogOptions(log);
  try {
    TDbConnectionParams profile;
    profile.Name = QStringLiteral("Lokalna");
    profile.Provider = QStringLiteral("SQLite");
    profile.Database = args[1];
    profile.SpecificOptions = QStringLiteral("SQLite.Direct=True\r\nSQLite.UseUnicode=True\r\nSQLite.ForeignKeys=True");
    const std::unique_ptr<TDbConnection> connection = TdmDatabase::NewConnection(profile);
    const int32_t firm = args[2].toInt();
    TProductRepository repository(connection.get());
    TWriter writer(repository, firm, FirmProducts(*connection, firm), args[4].toUInt());
    for (;;) {
      const int32_t id = writer.SaveNext();
      std::printf("%d\n", id);
      std::fflush(stdout);
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
}
