// TWmsCodeRepository: the supplier codes, and the codes learnt from unknown scans.
#include "wms/uWmsCodeRepository.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uSqlDialect.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrderRepository.h"
#include "stock/uStockQueries.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

// Builds a QString from UTF-8 bytes, so the Polish letters of the refusal messages below come
// through intact.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// FieldInteger narrowed to the 32-bit ids and firm numbers that the records hold.
int32_t Int(const TDbQuery& AQuery, int AIndex) { return static_cast<int32_t>(AQuery.FieldInteger(AIndex)); }

// Column order is fixed for ReadCode and ReadParty: 0 id, 1 firm, 2 goods item, 3 to 5 supplier, 6
// code, 7 unit, 8 creator, 9 creation time, 10 to 12 the goods item's code, name and base unit.
// The inner join leaves out any code whose goods row is gone.
const QString& CodeSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT k.id, k.id_firma, k.id_towar, k.id_kontrahent, k.kontrahent_nazwa, k.kontrahent_nip, k.kod, k.jednostka, "
      "k.utworzyl, k.data_utworzenia, t.kod AS towar_kod, t.nazwa AS towar_nazwa, t.jednostka AS towar_jednostka "
      "FROM wms_kod_dostawcy k INNER JOIN towar t ON t.id = k.id_towar");
  return Sql;
}

// Takes a party the caller has already read from columns 3 to 5. This lets FindSupplierCode test
// the party before it builds a record, so columns 3 to 5 are skipped here.
TWmsSupplierCode ReadCode(const TDbQuery& Q, TStockParty AParty) {
  TWmsSupplierCode code;
  code.Id = Int(Q, 0);
  code.CompanyId = Int(Q, 1);
  code.ProductId = Int(Q, 2);
  code.Supplier = std::move(AParty);
  code.Code = Q.FieldText(6);
  code.UnitName = Q.FieldText(7);
  code.CreatedBy = Q.FieldText(8);
  code.CreatedAt = Q.FieldDateTime(9);
  code.ProductCode = Q.FieldText(10);
  code.ProductName = Q.FieldText(11);
  code.BaseUnit = Q.FieldText(12);
  return code;
}

// The party has an id, a name or a tax id.
bool PartyGiven(const TStockParty& AParty) {
  // A name or tax id that is empty after TrimControl does not count, so a party that has only
  // blank text is in the firm's scope.
  return AParty.Id != 0 || !TrimControl(AParty.Name).isEmpty() || !TrimControl(AParty.TaxId).isEmpty();
}

// Both in the firm's scope, or both of the same supplier.
bool SameScope(const TStockParty& ALeft, const TStockParty& ARight) {
  // A firm code and a supplier code are never in the same scope. Two firm codes always are. Two
  // supplier codes are only when TStockOrderRepository::SameParty accepts them.
  const bool given = PartyGiven(ALeft);
  if (given != PartyGiven(ARight)) return false;
  return !given || TStockOrderRepository::SameParty(ALeft, ARight);
}

// The first row of another id with the same code, without regard to case, in the code's scope.
int IndexOfSameCode(const TWmsSupplierCodes& ARows, const TWmsSupplierCode& ACode) {
  // The row with the code's own id is skipped, so updating a code never clashes with itself. For
  // example, "ab12" against a row "AB12" of another id under the same supplier gives that row's
  // index.
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (qsizetype i = 0; i < ARows.size(); ++i) {
    const TWmsSupplierCode& row = ARows[i];
    if (row.Id != ACode.Id && collator.compare(row.Code, ACode.Code) == 0 && SameScope(row.Supplier, ACode.Supplier))
      return static_cast<int>(i);
  }
  return -1;
}

// Every spelling of the code in ASCII letter case, at most 256 (8 letters); empty for more or for a code
// that is not plain ASCII.
QStringList AsciiCaseVariants(const QString& ACode) {
  // Starts from the all-lower spelling and uppercases the letter at letters[bit] for each set bit
  // of mask. For "a1b" the letters are at 0 and 2, giving "a1b", "A1b", "a1B" and "A1B".
  if (!IsPlainAscii(ACode)) return {};
  QList<qsizetype> letters;
  for (qsizetype i = 0; i < ACode.size(); ++i)
    if (ACode[i].isLetter()) letters.append(i);
  // With more than 8 letters no list is built, and CodesLike falls back to the dialect's
  // case-insensitive equality.
  if (letters.size() > 8) return {};
  QStringList variants;
  const QString lower = LowerAsciiLetters(ACode);
  for (int mask = 0; mask < (1 << letters.size()); ++mask) {
    QString variant = lower;
    for (qsizetype bit = 0; bit < letters.size(); ++bit)
      if (mask & (1 << bit)) variant[letters[bit]] = variant[letters[bit]].toUpper();
    variants << variant;
  }
  return variants;
}

} // namespace

// The goods item parameter is bound in both cases, but its condition is only added for a non-zero
// AProductId.
TWmsSupplierCodes TWmsCodeRepository::GetSupplierCodes(int32_t ACompanyId, int32_t AProductId) const {
  QString sql = CodeSelectSql() + QStringLiteral(" WHERE k.id_firma = :id_firma");
  if (AProductId != 0) sql += QStringLiteral(" AND k.id_towar = :id_towar");
  auto query = NewQuery(sql + QStringLiteral(" ORDER BY k.kontrahent_nazwa, k.kod, k.id"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  TWmsSupplierCodes codes;
  for (query->Open(); !query->Eof(); query->Next()) codes.append(ReadCode(*query, ReadParty(*query, 3)));
  return codes;
}

TWmsSupplierCodes TWmsCodeRepository::CodesLike(int32_t ACompanyId, const QString& ACode) const {
  // A code of printable ASCII can only equal the codes that differ in ASCII letter case, or codes with
  // other characters; any other code is compared with every code of the firm. The ids and codes come
  // from the index of the codes alone; the rows of the codes that are equal are read after.
  const TSqlDialect dialect = TSqlDialect::Of(*FConnection);
  // First stage: only ids and codes. The full rows of the codes that pass the collator are read in
  // a second query.
  QString sql = QStringLiteral("SELECT k.id, k.kod FROM wms_kod_dostawcy k WHERE k.id_firma = :id_firma");
  // The spelling list is only used on SQLite. On other servers it stays empty, so
  // EqualsIgnoringCase is the letter test.
  const QStringList variants = dialect.IsSQLite() ? AsciiCaseVariants(ACode) : QStringList();
  // A code that is not plain ASCII gets no extra condition: every code of the firm is read and the
  // collator alone decides.
  if (IsPlainAscii(ACode)) {
    QString sameLetters = dialect.EqualsIgnoringCase(QStringLiteral("k.kod"), QStringLiteral("kod"));
    if (!variants.isEmpty()) {
      // On SQLite an IN list of the spellings reads the index where COLLATE NOCASE would read it all.
      QStringList names;
      for (qsizetype i = 0; i < variants.size(); ++i) names << QStringLiteral(":v%1").arg(i);
      sameLetters = QStringLiteral("k.kod IN (") + names.join(QStringLiteral(", ")) + u')';
    }
    // Codes with non-ASCII text are kept as candidates beside the same-letter ones, because the
    // locale collator, not SQL, makes the final comparison.
    sql = dialect.SelectWhereAny(sql, {sameLetters, dialect.HasNonAsciiText(QStringLiteral("k.kod"))});
  }
  QList<int32_t> ids;
  {
    auto query = NewQuery(sql);
    query->SetParam(QStringLiteral("id_firma"), ACompanyId);
    // The kod parameter is bound even when the IN list has replaced the condition that names it.
    query->SetTextParam(QStringLiteral("kod"), ACode);
    for (qsizetype i = 0; i < variants.size(); ++i) query->SetTextParam(QStringLiteral("v%1").arg(i), variants[i]);
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (query->Open(); !query->Eof(); query->Next()) {
      const int32_t id = Int(*query, 0);
      // Ids are kept once each, and only those whose code the collator finds equal to ACode
      // without regard to case.
      if (!ids.contains(id) && collator.compare(query->FieldText(1), ACode) == 0) ids.append(id);
    }
  }
  TWmsSupplierCodes codes;
  // No candidates means no second query.
  if (ids.isEmpty()) return codes;
  QStringList idTexts;
  for (const int32_t id : ids) idTexts << QString::number(id);
  // The ids are numbers formatted here, so they are written into the IN list directly rather than
  // bound.
  auto rows = NewQuery(CodeSelectSql() + QStringLiteral(" WHERE k.id IN (") + idTexts.join(QStringLiteral(", ")) + u')');
  for (rows->Open(); !rows->Eof(); rows->Next()) codes.append(ReadCode(*rows, ReadParty(*rows, 3)));
  // The order of GetSupplierCodes: supplier name (none first), code, id.
  std::sort(codes.begin(), codes.end(), [](const TWmsSupplierCode& A, const TWmsSupplierCode& B) {
    if (const int c = A.Supplier.Name.compare(B.Supplier.Name); c != 0) return c < 0;
    if (const int c = A.Code.compare(B.Code); c != 0) return c < 0;
    return A.Id < B.Id;
  });
  return codes;
}

bool TWmsCodeRepository::FindSupplierCode(int32_t ACompanyId, const QString& ACode, const TStockParty& ASupplier,
                                          TWmsSupplierCode& ASupplierCode) const {
  // The record is cleared first, so a false result always leaves an empty record.
  ASupplierCode = TWmsSupplierCode();
  const QString code = TrimControl(ACode);
  if (code.isEmpty()) return false;
  // Matches the code exactly as the database compares it, by id. The first supplier match and the
  // first firm row are therefore the lowest ids of their kind.
  auto query = NewQuery(CodeSelectSql() + QStringLiteral(" WHERE k.id_firma = :id_firma AND k.kod = :kod ORDER BY k.id"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetTextParam(QStringLiteral("kod"), code);
  const bool supplierGiven = PartyGiven(ASupplier);
  bool firmFound = false;
  TWmsSupplierCode firmCode;
  // A row of the given supplier returns at once, and the first firm row is kept as the fallback.
  // For example, with firm row 3 and supplier X's row 5, a scan from X gives 5, from Y gives 3,
  // and with no supplier gives 3, because supplier rows are then ignored.
  for (query->Open(); !query->Eof(); query->Next()) {
    TStockParty party = ReadParty(*query, 3);
    if (PartyGiven(party)) {
      if (supplierGiven && TStockOrderRepository::SameParty(party, ASupplier)) {
        ASupplierCode = ReadCode(*query, std::move(party));
        return true;
      }
    } else if (!firmFound) {
      firmFound = true;
      firmCode = ReadCode(*query, std::move(party));
    }
  }
  if (firmFound) ASupplierCode = firmCode;
  return firmFound;
}

void TWmsCodeRepository::SaveSupplierCode(TWmsSupplierCode& ACode, const QString& AUser) {
  // No rows read yet, so StoreSupplierCode reads them with CodesLike.
  StoreSupplierCode(ACode, AUser, nullptr);
}

void TWmsCodeRepository::StoreSupplierCode(TWmsSupplierCode& ACode, const QString& AUser,
                                           const TWmsSupplierCodes* ASameCodes) {
  // Works on a copy; ACode is overwritten only after the row has been read back.
  TWmsSupplierCode code = ACode;
  code.Code = TrimControl(code.Code);
  code.UnitName = TrimControl(code.UnitName);
  const QString message = ValidateWmsSupplierCode(code);
  if (!message.isEmpty()) throw EWmsError(message);
  TProduct product;
  if (!FWms->Products().FindProduct(code.ProductId, product) || product.CompanyId != code.CompanyId)
    throw EWmsError(Text("Nie znaleziono towaru - mógł zostać usunięty."));
  if (product.Kind != pkGoods) throw EWmsError(Text("Kod dostawcy ma tylko towar (nie usługa ani zestaw)."));
  // A unit equal to the base unit, ignoring case, is stored empty. The empty name is what
  // UnitFactor treats as factor 1.
  if (code.UnitName.compare(product.UnitName.trimmed(), Qt::CaseInsensitive) == 0) code.UnitName.clear();
  // An alternative unit must have a positive factor for this product.
  if (!code.UnitName.isEmpty() && ProductUnitFactor(product, code.UnitName).Sign() <= 0)
    throw EWmsError(Format(Text("Towar %s nie ma jednostki „%s”."), ProductCaption(product), code.UnitName));

  // Reuses the caller's candidate rows when given. The uniqueness test runs before the transaction
  // opens.
  const TWmsSupplierCodes sameCodes = ASameCodes ? *ASameCodes : CodesLike(code.CompanyId, code.Code);
  // The message names the clashing row's goods code and whether the clash is in the supplier's
  // scope or the firm's.
  if (const int index = IndexOfSameCode(sameCodes, code); index >= 0)
    throw EWmsError(Format(Text("Kod %s ma już towar %s %s."), code.Code, sameCodes[index].ProductCode,
                           PartyGiven(code.Supplier) ? Text("u tego dostawcy") : Text("jako kod firmy")));

  InTransaction([&] {
    // The UPDATE does not set id_firma, so a stored code keeps its firm. Zero rows changed means
    // the row was deleted meanwhile.
    if (code.Id != 0) {
      auto query = NewQuery(QStringLiteral(
          "UPDATE wms_kod_dostawcy SET id_towar = :id_towar, id_kontrahent = :id_kontrahent, "
          "kontrahent_nazwa = :kontrahent_nazwa, kontrahent_nip = :kontrahent_nip, kod = :kod, jednostka = :jednostka "
          "WHERE id = :id"));
      query->SetParam(QStringLiteral("id_towar"), code.ProductId);
      SetPartyParams(*query, code.Supplier);
      query->SetTextParam(QStringLiteral("kod"), code.Code);
      query->SetTextParam(QStringLiteral("jednostka"), code.UnitName);
      query->SetParam(QStringLiteral("id"), code.Id);
      if (query->ExecSQL() == 0) throw EWmsError(Text("Nie znaleziono kodu dostawcy - mógł zostać usunięty."));
      return;
    }
    auto query = NewQuery(DbInsertSql(
        *FConnection,
        QStringLiteral("INSERT INTO wms_kod_dostawcy (id_firma, id_towar, id_kontrahent, kontrahent_nazwa, "
                       "kontrahent_nip, kod, jednostka, utworzyl, data_utworzenia)"),
        QStringLiteral("VALUES (:id_firma, :id_towar, :id_kontrahent, :kontrahent_nazwa, :kontrahent_nip, :kod, "
                       ":jednostka, :utworzyl, :data_utworzenia)")));
    query->SetParam(QStringLiteral("id_firma"), code.CompanyId);
    query->SetParam(QStringLiteral("id_towar"), code.ProductId);
    SetPartyParams(*query, code.Supplier);
    query->SetTextParam(QStringLiteral("kod"), code.Code);
    query->SetTextParam(QStringLiteral("jednostka"), code.UnitName);
    query->SetTextParam(QStringLiteral("utworzyl"), AUser);
    query->SetDateTimeParam(QStringLiteral("data_utworzenia"), CurrentTime());
    // The generated id is kept so the stored row can be read back below.
    code.Id = static_cast<int32_t>(query->NewId());
  });

  // The stored row among the codes of the firm and product, read by its id.
  auto query = NewQuery(CodeSelectSql() +
                        QStringLiteral(" WHERE k.id = :id AND k.id_firma = :id_firma AND k.id_towar = :id_towar"));
  // Read back by id, firm and goods item. A row that does not match all three is refused rather
  // than handed back.
  query->SetParam(QStringLiteral("id"), code.Id);
  query->SetParam(QStringLiteral("id_firma"), code.CompanyId);
  query->SetParam(QStringLiteral("id_towar"), code.ProductId);
  query->Open();
  if (query->Eof()) throw EWmsError(Text("Nie znaleziono zapisanego kodu dostawcy."));
  ACode = ReadCode(*query, ReadParty(*query, 3));
}

void TWmsCodeRepository::DeleteSupplierCode(int32_t AId) {
  // A result of 0 is taken as no such row, and the method returns without opening a transaction.
  const int64_t company = SqlQueryInteger(
      *FConnection, QStringLiteral("SELECT id_firma FROM wms_kod_dostawcy WHERE id = :id"), {{"id", AId}});
  if (company == 0) return;
  InTransaction([&] {
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM wms_kod_dostawcy WHERE id = :id"), {{"id", AId}});
  });
}

void TWmsCodeRepository::AssignCode(int32_t ACompanyId, const QString& ACode, int32_t AProductId,
                                    const QString& AUnitName, const TStockParty& ASupplier, const QString& AUser) {
  // Starts from InitWmsSupplierCode's record for the firm. The unit is trimmed later by
  // StoreSupplierCode.
  TWmsSupplierCode code;
  InitWmsSupplierCode(code, ACompanyId);
  code.Code = TrimControl(ACode);
  code.ProductId = AProductId;
  code.UnitName = AUnitName;
  code.Supplier = ASupplier;
  const TWmsSupplierCodes sameCodes = CodesLike(ACompanyId, code.Code);
  // The row of the same code in the same scope is re-pointed.
  if (const int index = IndexOfSameCode(sameCodes, code); index >= 0) code.Id = sameCodes[index].Id;
  // Passes the rows already read, so CodesLike runs only once.
  StoreSupplierCode(code, AUser, &sameCodes);
}
