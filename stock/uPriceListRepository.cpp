/*
 * Stores price lists in three tables on the connection of a TProductRepository, which the
 * constructor requires. ReadLists is the one loader: it reads the list rows for a condition, then
 * the rules joined with their items and the contractor assignments under the same condition, and
 * attaches both to their lists by id before sorting by name. FindPriceList, GetPriceLists and
 * PriceListOf build on it, and PriceFor builds on PriceListOf. SavePriceList, AssignContractor and
 * DeletePriceList make every check first and then write inside InTransaction. SavePriceList ends
 * by reading the list back into the caller's record.
 */
#include "stock/uPriceListRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductError.h"
#include "stock/uProductRepository.h"
#include "stock/uStockQueries.h"

#include <QHash>

#include <algorithm>

namespace {

// Raised whenever a list id no longer finds its row: saving a known list, picking a target list in
// AssignContractor, and deleting.
const QString ListGoneText = QStringLiteral("Nie znaleziono cennika - mógł zostać usunięty.");

using TListMapping = TDbRowMapping<TPriceList>;

// Mapping of the list row, built once on first call. id_firma carries only the select and insert
// flags, unlike the read-write fields beside it. The audit columns come from StockAuditColumns.
const TListMapping& ListMapping() {
  using M = TListMapping;
  using L = TPriceList;
  static const M Map(QStringLiteral("cennik"), QList<M::TDbColumn>{
                                                   M::Key<&L::Id>("id"),
                                                   M::Field<&L::CompanyId>("id_firma", dcuSelect | dcuInsert),
                                                   M::Field<&L::Name>("nazwa"),
                                                   M::Field<&L::Description>("opis"),
                                                   M::Field<&L::Active>("aktywny"),
                                               } + StockAuditColumns<L>());
  return Map;
}

using TItemMapping = TDbRowMapping<TPriceListItem>;

// A rule with its item's texts; the caller sets id_cennik of a write. Of id_towar and grupa, and of
// cena_netto and rabat, a rule sets exactly one.
const TItemMapping& ItemMapping() {
  using M = TItemMapping;
  using I = TPriceListItem;
  // Every column is read-write except the Computed and Joined ones, which read from the alias t.
  // ReadLists binds t with a LEFT JOIN to towar, so a group rule, which has no item, still yields
  // a row.
  static const M Map(QStringLiteral("cennik_pozycja"), {
      M::Key<&I::Id>("id"),
      M::Field<&I::PriceListId>("id_cennik", dcuSelect | dcuInsert | dcuKey),
      M::Id<&I::ProductId>("id_towar"),
      M::Custom(
          "grupa", dcuReadWrite, [](I& R, const TDbQuery& Q, int N) { R.Group = Q.FieldText(N); },
          [](const I& R, TDbQuery& Q, const QString& N) { Q.SetTextParam(N, R.ProductId == 0 ? R.Group.trimmed() : QString()); }),
      M::Custom(
          "cena_netto", dcuReadWrite,
          [](I& R, const TDbQuery& Q, int N) {
            // A NULL cena_netto is what marks a discount rule, so HasPrice is derived on read and
            // is not a stored flag.
            R.HasPrice = !Q.FieldIsNull(N);
            R.NetPrice = Q.FieldCurrency(N);
          },
          [](const I& R, TDbQuery& Q, const QString& N) {
            // Together with the rabat writer this leaves exactly one of the two columns non-NULL.
            // A price rule writes cena_netto and a NULL rabat; a discount rule does the opposite.
            if (R.HasPrice) Q.SetCurrencyParam(N, R.NetPrice);
            else Q.SetNullParam(N);
          }),
      M::Custom(
          "rabat", dcuReadWrite, [](I& R, const TDbQuery& Q, int N) { R.Discount = Q.FieldCurrency(N); },
          [](const I& R, TDbQuery& Q, const QString& N) {
            if (R.HasPrice) Q.SetNullParam(N);
            else Q.SetCurrencyParam(N, R.Discount);
          }),
      M::Computed<&I::Code>("kod", "t.kod"),
      M::Computed<&I::Name>("nazwa", "t.nazwa"),
      M::Computed<&I::UnitName>("jednostka", "t.jednostka"),
      M::Computed<&I::CatalogPrice>("cena_katalogowa", "t.cena_netto"),
      M::Computed<&I::CatalogGrossPrice>("cena_katalogowa_brutto", "t.cena_brutto"),
      M::Joined(StockFlagColumn<I, &I::FromGross>("od_brutto"), "t.od_brutto"),
      M::Computed<&I::VatRate>("stawka_vat", "t.stawka_vat"),
  });
  return Map;
}

} // namespace

// Both repositories work on one connection, so the writes of either can join the same transaction.
TPriceListRepository::TPriceListRepository(TProductRepository* AProducts) : FProducts(AProducts), FConnection(nullptr) {
  if (!AProducts)
    throw EArgumentNilException(QStringLiteral("Repozytorium cenników wymaga repozytorium kartoteki towarów."));
  FConnection = &AProducts->Connection();
}

// Every write routine here goes through this wrapper on the shared connection.
void TPriceListRepository::InTransaction(const std::function<void()>& AProc) const { DbInTransaction(*FConnection, AProc); }

// Runs three queries with the same AWhere and parameter, and each of them joins cennik as c, so
// AWhere may only refer to c. IndexOfId maps a list id to its position in Lists. The map stays
// valid because Lists is only appended to until the final sort. Example: lists 7 and 3 read in
// that order give {7:0, 3:1}, so a rule with id_cennik 3 goes to Lists[1].
TPriceLists TPriceListRepository::ReadLists(const QString& AWhere, const char* AParam, int64_t AValue) const {
  const QString Param = QString::fromLatin1(AParam);
  TPriceLists Lists;
  QHash<int32_t, qsizetype> IndexOfId;
  {
    TDbQuery Query(*FConnection, QStringLiteral("SELECT ") + ListMapping().SelectList(u"c") +
                                     QStringLiteral(" FROM cennik c WHERE ") + AWhere);
    Query.SetParam(Param, AValue);
    Query.Open();
    const TDbRowReader<TPriceList> Reader(ListMapping(), Query);
    for (; !Query.Eof(); Query.Next()) {
      TPriceList List = Reader.Read();
      IndexOfId.insert(List.Id, Lists.size());
      Lists.append(std::move(List));
    }
  }
  // With no list matched, the rule and contractor queries are skipped.
  if (Lists.isEmpty()) return Lists;
  {
    TDbQuery Query(*FConnection, QStringLiteral("SELECT ") + ItemMapping().SelectList(u"p") +
                                     QStringLiteral(" FROM cennik_pozycja p JOIN cennik c ON c.id = p.id_cennik "
                                                    "LEFT JOIN towar t ON t.id = p.id_towar WHERE ") +
                                     AWhere + QStringLiteral(" ORDER BY p.id"));
    Query.SetParam(Param, AValue);
    Query.Open();
    const TDbRowReader<TPriceListItem> Reader(ItemMapping(), Query);
    for (; !Query.Eof(); Query.Next()) {
      const TPriceListItem Item = Reader.Read();
      // A list another workstation added after the headers were read is not among them.
      if (const auto It = IndexOfId.constFind(Item.PriceListId); It != IndexOfId.cend()) Lists[*It].Items.append(Item);
    }
  }
  {
    TDbQuery Query(*FConnection, QStringLiteral("SELECT k.id_cennik, k.id_kontrahent FROM cennik_kontrahent k "
                                                "JOIN cennik c ON c.id = k.id_cennik WHERE ") +
                                     AWhere + QStringLiteral(" ORDER BY k.id"));
    Query.SetParam(Param, AValue);
    for (Query.Open(); !Query.Eof(); Query.Next())
      if (const auto It = IndexOfId.constFind(static_cast<int32_t>(Query.FieldInteger(0))); It != IndexOfId.cend())
        Lists[*It].ContractorIds.append(static_cast<int32_t>(Query.FieldInteger(1)));
  }
  // stable_sort keeps lists whose names compare equal in the order the first query returned them.
  // That query has no ORDER BY.
  std::stable_sort(Lists.begin(), Lists.end(),
                   [](const TPriceList& A, const TPriceList& B) { return ComparePriceListText(A.Name, B.Name) < 0; });
  return Lists;
}

// Inactive lists are loaded with their rules and contractors and only then removed in memory.
TPriceLists TPriceListRepository::GetPriceLists(int32_t ACompanyId, bool AIncludeInactive) const {
  TPriceLists Lists = ReadLists(QStringLiteral("c.id_firma = :id_firma"), "id_firma", ACompanyId);
  if (!AIncludeInactive) Lists.removeIf([](const TPriceList& AList) { return !AList.Active; });
  return Lists;
}

// The record is cleared first, so every false return leaves an empty list. Id 0 returns false
// without a query.
bool TPriceListRepository::FindPriceList(int32_t AId, TPriceList& AList) const {
  AList = TPriceList();
  if (AId == 0) return false;
  const TPriceLists Lists = ReadLists(QStringLiteral("c.id = :id"), "id", AId);
  if (Lists.isEmpty()) return false;
  AList = Lists.first();
  return true;
}

bool TPriceListRepository::PriceListOf(int32_t ACompanyId, int32_t AContractorId, TPriceList& AList) const {
  AList = TPriceList();
  if (AContractorId == 0) return false;
  // The assignment row holds the list id, which FindPriceList then loads. An id of 0 makes that
  // call return false without querying.
  const int64_t ListId = SqlQueryInteger(
      *FConnection,
      QStringLiteral("SELECT id_cennik FROM cennik_kontrahent WHERE id_firma = :id_firma AND id_kontrahent = :id_kontrahent"),
      {{"id_firma", ACompanyId}, {"id_kontrahent", AContractorId}});
  return FindPriceList(static_cast<int32_t>(ListId), AList);
}

TProductPrice TPriceListRepository::PriceFor(int32_t ACompanyId, int32_t AContractorId, const TProduct& AProduct) const {
  TPriceList List;
  // An inactive list is still returned by PriceListOf; ApplyPriceList is what falls back to
  // catalogue prices for it.
  if (AContractorId != 0 && PriceListOf(ACompanyId, AContractorId, List)) return ApplyPriceList(AProduct, List);
  return CatalogPriceOf(AProduct);
}

// id_cennik is set after Bind, so the rules of a new list, whose PriceListId is still 0, are
// attached to the id just inserted.
void TPriceListRepository::InsertPriceListItem(int32_t APriceListId, const TPriceListItem& AItem) {
  TDbQuery Insert(*FConnection, ItemMapping().InsertSql(*FConnection));
  ItemMapping().Bind(Insert, AItem);
  Insert.SetParam(QStringLiteral("id_cennik"), APriceListId);
  Insert.NewId();
}

// Checks and writes work on the copy W, so AList stays as it was when a check raises. AList is
// replaced only by the final read-back.
void TPriceListRepository::SavePriceList(TPriceList& AList, const QString& AUser) {
  TPriceList W = AList;
  // Normalization happens before validation, so the length limits and the uniqueness test apply to
  // the stored form of the name.
  W.Name = NormalizeSpaces(W.Name);
  W.Description = W.Description.trimmed();
  if (const QString Message = ValidatePriceList(W); !Message.isEmpty()) throw EProductError(Message);

  // Only product rules are checked: each item must exist and belong to the list's firm. Group
  // rules are skipped.
  for (const TPriceListItem& Item : W.Items) {
    if (Item.ProductId == 0) continue;
    TProduct Product;
    if (!FProducts->FindProduct(Item.ProductId, Product) || Product.CompanyId != W.CompanyId)
      throw EProductError(QStringLiteral("Pozycja cennika: nie znaleziono towaru w kartotece firmy."));
  }

  {
    // Uniqueness is tested in C++ with ComparePriceListText, the same locale-aware, case-ignoring
    // comparison used for sorting. The list's own row is excluded through id <> :id.
    TDbQuery Others(*FConnection, QStringLiteral("SELECT nazwa FROM cennik WHERE id_firma = :id_firma AND id <> :id"));
    Others.SetParam(QStringLiteral("id_firma"), W.CompanyId);
    Others.SetParam(QStringLiteral("id"), W.Id);
    for (Others.Open(); !Others.Eof(); Others.Next())
      if (ComparePriceListText(Others.FieldText(0), W.Name) == 0)
        throw EProductError(Format(QStringLiteral("Cennik „%s” już jest w firmie - wybierz inną nazwę."), W.Name));
  }

  // Stored stays cleared for a new list, so its Items are empty and every rule of W becomes an
  // insert in the loop below.
  TPriceList Stored;
  if (W.Id != 0) {
    if (!FindPriceList(W.Id, Stored)) throw EProductError(ListGoneText);
    if (Stored.CompanyId != W.CompanyId) throw EProductError(QStringLiteral("Cennik należy do innej firmy."));
    // The version is compared before any write, which keeps the rule that every check precedes the
    // transaction.
    CheckStoredVersion(srkPriceList, Stored.Name, Stored.Version, W.Version, Stored.ModifiedBy);
  }

  // A single stamp is taken from the product repository's clock and serves as the audit time of
  // this save.
  const QDateTime Stamp = FProducts->CurrentTime();
  InTransaction([&] {
    if (W.Id != 0) {
      TDbQuery Update(*FConnection, ListMapping().UpdateSql(StockAuditUpdateAssignments()));
      ListMapping().Bind(Update, W);
      Update.SetTextParam(QStringLiteral("uzytkownik"), AUser);
      Update.SetDateTimeParam(QStringLiteral("czas"), Stamp);
      RequireRowUpdated(srkPriceList, Stored.Name, Update.ExecSQL());
      // Rules that were stored but are no longer in W, matched by id, are deleted.
      for (const TPriceListItem& Old : Stored.Items)
        if (IndexOfPriceListItem(W.Items, Old.Id) < 0)
          SqlExecute(*FConnection, QStringLiteral("DELETE FROM cennik_pozycja WHERE id = :id"), {{"id", Old.Id}});
    } else {
      TDbQuery Insert(*FConnection, ListMapping().InsertSql(*FConnection, StockAuditInsertValues()));
      ListMapping().Bind(Insert, W);
      Insert.SetTextParam(QStringLiteral("uzytkownik"), AUser);
      Insert.SetDateTimeParam(QStringLiteral("czas"), Stamp);
      // W.Id takes the new id here, so the rule and contractor writes below refer to the new row.
      W.Id = static_cast<int32_t>(Insert.NewId());
    }

    for (const TPriceListItem& Item : W.Items) {
      // A rule is inserted when its id is 0 or is not among the stored rules of this list, so an
      // id from another list never updates that list's row. Example: stored rules 4 and 5, W has 5
      // and a new rule → 4 deleted above, 5 updated, the new one inserted.
      if (Item.Id == 0 || IndexOfPriceListItem(Stored.Items, Item.Id) < 0) {
        InsertPriceListItem(W.Id, Item);
        continue;
      }
      TDbQuery Update(*FConnection, ItemMapping().UpdateSql());
      ItemMapping().Bind(Update, Item);
      Update.SetParam(QStringLiteral("id_cennik"), W.Id);
      Update.ExecSQL();
    }

    // All assignments of this list are deleted and rewritten. Each contractor's assignment
    // anywhere in the firm is deleted before its insert, so a contractor ends up in one list per
    // firm. A duplicated id ends as a single row. Id 0 is skipped.
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM cennik_kontrahent WHERE id_cennik = :id_cennik"),
               {{"id_cennik", W.Id}});
    for (const int32_t ContractorId : W.ContractorIds) {
      if (ContractorId == 0) continue;
      SqlExecute(*FConnection,
                 QStringLiteral("DELETE FROM cennik_kontrahent WHERE id_firma = :id_firma AND id_kontrahent = :id_kontrahent"),
                 {{"id_firma", W.CompanyId}, {"id_kontrahent", ContractorId}});
      SqlExecute(*FConnection,
                 QStringLiteral("INSERT INTO cennik_kontrahent (id_firma, id_kontrahent, id_cennik) "
                                "VALUES (:id_firma, :id_kontrahent, :id_cennik)"),
                 {{"id_firma", W.CompanyId}, {"id_kontrahent", ContractorId}, {"id_cennik", W.Id}});
    }
  });

  // The read-back gives AList the new list and rule ids together with the stored version and audit
  // fields.
  if (!FindPriceList(W.Id, AList)) throw EProductError(QStringLiteral("Nie znaleziono zapisanego cennika."));
}

// Present is cleared when the contractor has no list, so Present.Id is 0. Asking for the same
// list, including 0 for "none" while already unassigned, returns without writing.
void TPriceListRepository::AssignContractor(int32_t ACompanyId, int32_t AContractorId, int32_t APriceListId) {
  if (AContractorId == 0) throw EProductError(QStringLiteral("Zapisz kontrahenta przed przypisaniem cennika."));
  TPriceList Present;
  PriceListOf(ACompanyId, AContractorId, Present);
  if (Present.Id == APriceListId) return;
  if (APriceListId != 0) {
    TPriceList Target;
    if (!FindPriceList(APriceListId, Target) || Target.CompanyId != ACompanyId) throw EProductError(ListGoneText);
  }

  InTransaction([&] {
    SqlExecute(*FConnection,
               QStringLiteral("DELETE FROM cennik_kontrahent WHERE id_firma = :id_firma AND id_kontrahent = :id_kontrahent"),
               {{"id_firma", ACompanyId}, {"id_kontrahent", AContractorId}});
    if (APriceListId != 0)
      SqlExecute(*FConnection,
                 QStringLiteral("INSERT INTO cennik_kontrahent (id_firma, id_kontrahent, id_cennik) "
                                "VALUES (:id_firma, :id_kontrahent, :id_cennik)"),
                 {{"id_firma", ACompanyId}, {"id_kontrahent", AContractorId}, {"id_cennik", APriceListId}});
    // The versions of both the old and the new list are raised, so an edit of either one opened
    // before the move fails its version check on save.
    SqlExecute(*FConnection, QStringLiteral("UPDATE cennik SET wersja = wersja + 1 WHERE id = :stary OR id = :nowy"),
               {{"stary", Present.Id}, {"nowy", APriceListId}});
  });
}

// Rows are removed child tables first: the assignments, then the rules, then the list row they
// refer to by id_cennik.
void TPriceListRepository::DeletePriceList(int32_t AId) {
  TPriceList List;
  if (!FindPriceList(AId, List)) throw EProductError(ListGoneText);
  InTransaction([&] {
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM cennik_kontrahent WHERE id_cennik = :id"), {{"id", AId}});
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM cennik_pozycja WHERE id_cennik = :id"), {{"id", AId}});
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM cennik WHERE id = :id"), {{"id", AId}});
  });
}
