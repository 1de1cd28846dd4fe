// Units and components editing of TProductRepository.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRows.h"
#include "stock/uProductValidation.h"
#include "stock/uStockQueries.h"

#include <QSet>

namespace {

// The same text is raised when a unit id is not among the item's units before the write, when the
// saved row cannot be found after it, and by DeleteUnit when the row is missing.
const QString UnitGoneText = QStringLiteral("Nie znaleziono jednostki - mogła zostać usunięta.");
const QString ComponentGoneText = QStringLiteral("Nie znaleziono składnika - mógł zostać usunięty.");

// The item that owns row AId of towar_jednostka or towar_skladnik; AGoneText when the row is gone.
int32_t OwnerOfRow(TDbConnection& AConnection, const QString& ATable, int32_t AId, const QString& AGoneText) {
  // A result of 0 is read as a missing row. ATable is joined into the SQL text, so it must be one
  // of the fixed table names passed below and never user input.
  const auto ProductId = static_cast<int32_t>(
      SqlQueryInteger(AConnection, QStringLiteral("SELECT id_towar FROM ") + ATable + QStringLiteral(" WHERE id = :id"), {{"id", AId}}));
  if (ProductId == 0) throw EProductError(AGoneText);
  return ProductId;
}

// Writes kolejnosc = i + 1 for the row at index i of an item's rows where it differs.
template <typename TRows>
void RenumberRows(TDbConnection& AConnection, const QString& ATable, const TRows& ARows) {
  // ARows must come in display order. For example, after deleting the third of four rows, the
  // positions read 1, 2, 4, so only the last row is written, and it becomes 3.
  for (qsizetype i = 0; i < ARows.size(); ++i)
    if (ARows[i].Position != i + 1)
      SqlExecute(AConnection, QStringLiteral("UPDATE ") + ATable + QStringLiteral(" SET kolejnosc = :kolejnosc WHERE id = :id"),
                 {{"kolejnosc", i + 1}, {"id", ARows[i].Id}});
}

// Updates the stored row ARow, or inserts it as the item's row at APosition and sets its id.
template <class TRow>
void WriteRow(TDbConnection& AConnection, const TDbRowMapping<TRow>& AMapping, TRow& ARow, int32_t APosition) {
  // Id 0 marks a new row. Only a new row takes APosition, so an update keeps its stored kolejnosc.
  // The insert runs through NewId, which also yields the new id, while an update runs through
  // ExecSQL.
  const bool Insert = ARow.Id == 0;
  if (Insert) ARow.Position = APosition;
  TDbQuery Write(AConnection, Insert ? AMapping.InsertSql(AConnection) : AMapping.UpdateSql());
  AMapping.Bind(Write, ARow);
  if (Insert) ARow.Id = static_cast<int32_t>(Write.NewId());
  else Write.ExecSQL();
}

} // namespace

// Spaces are stripped from the GTIN, so " 590 12 " is stored as "59012". The GTIN may not belong
// to another item, either as that item's GTIN or as the barcode of one of its units. The item's
// own use of it is allowed.
void TProductRepository::SaveUnit(TProductUnit& AUnit) {
  const TProduct Item = RequireProduct(AUnit.ProductId);
  TProductUnit U = AUnit;
  U.Name = NormalizeSpaces(U.Name);
  U.Gtin = U.Gtin.trimmed().remove(u' ');
  // A non-zero id must be one of this item's units. This refuses ids that were deleted or that
  // belong to another item.
  if (U.Id != 0 && IndexOfProductUnit(Item.Units, U.Id) < 0) throw EProductError(UnitGoneText);
  if (const QString Message = ValidateProductUnit(Item, U); !Message.isEmpty()) throw EProductError(Message);

  if (!U.Gtin.isEmpty()) {
    TProduct Other;
    if (FindByGtin(Item.CompanyId, U.Gtin, Other) && Other.Id != Item.Id)
      throw EProductError(Format(QStringLiteral("GTIN %s ma już pozycja %s."), U.Gtin, ProductCaption(Other)));
    QString OtherUnit;
    if (FindByBarcode(Item.CompanyId, U.Gtin, Other, OtherUnit) && Other.Id != Item.Id)
      throw EProductError(
          Format(QStringLiteral("GTIN %s ma już jednostka „%s” pozycji %s."), U.Gtin, OtherUnit, ProductCaption(Other)));
  }

  // A new unit goes after the existing ones: with three units counted, it gets position 4.
  InTransaction([&] { WriteRow(Connection(), ProductUnitMapping(), U, CountProductUnits(Item.Units) + 1); });

  // Another user may have deleted the row in between: the update then changed nothing.
  const TProductUnits Units = GetUnits(U.ProductId);
  const int Index = IndexOfProductUnit(Units, U.Id);
  if (Index < 0) throw EProductError(UnitGoneText);
  // AUnit is overwritten only once the stored row is found. After any earlier throw it keeps the
  // caller's values.
  AUnit = Units[Index];
}

// The owner is looked up first, so a missing row is reported before anything is deleted. The
// delete and the renumbering share one transaction, so the positions close the gap together with
// the delete.
void TProductRepository::DeleteUnit(int32_t AId) {
  const int32_t ProductId = OwnerOfRow(Connection(), QStringLiteral("towar_jednostka"), AId, UnitGoneText);
  RequireProduct(ProductId);
  InTransaction([&] {
    ExecSql(QStringLiteral("DELETE FROM towar_jednostka WHERE id = :id"), {{"id", AId}});
    RenumberRows(Connection(), QStringLiteral("towar_jednostka"), GetUnits(ProductId));
  });
}

// All checks run before the write. These are: the part exists, it passes validation, it is not
// already in the recipe under another row, the row still exists, and it creates no cycle.
void TProductRepository::SaveComponent(TProductComponent& AComponent) {
  const TProduct Parent = RequireProduct(AComponent.ProductId);
  TProduct Part;
  if (!FindProduct(AComponent.ComponentId, Part)) throw EProductError(QStringLiteral("Wybierz składnik z kartoteki."));
  if (const QString Message = ValidateComponent(Parent, Part, AComponent.Quantity); !Message.isEmpty())
    throw EProductError(Message);
  // The same part may appear only once. Editing the row that already holds it passes, because its
  // Id matches.
  if (const int Same = IndexOfComponentProduct(Parent.Components, Part.Id); Same >= 0 && Parent.Components[Same].Id != AComponent.Id)
    throw EProductError(Format(QStringLiteral("Składnik %s jest już w składzie - zmień jego ilość."), ProductCaption(Part)));
  if (AComponent.Id != 0 && IndexOfProductComponent(Parent.Components, AComponent.Id) < 0)
    throw EProductError(ComponentGoneText);
  // Only goods parts are checked. If A already holds B, then adding A to B makes
  // ContainsProduct(A, B) reach B and refuse. A goods item added to itself is refused at once.
  if (Part.Kind == pkGoods && ContainsProduct(Part.Id, Parent.Id))
    throw EProductError(Format(QStringLiteral("Towar %s zawiera już (także pośrednio) %s - receptura nie może tworzyć cyklu."),
                               ProductCaption(Part), ProductCaption(Parent)));

  TProductComponent Row = AComponent;
  Row.ProductId = Parent.Id;
  Row.ComponentId = Part.Id;
  InTransaction([&] { WriteRow(Connection(), ProductComponentMapping(), Row, CountProductComponents(Parent.Components) + 1); });

  // Another user may have deleted the row in between: the update then changed nothing.
  const TProductComponents Components = GetComponents(Parent.Id);
  const int Index = IndexOfProductComponent(Components, Row.Id);
  if (Index < 0) throw EProductError(ComponentGoneText);
  AComponent = Components[Index];
}

// Deleting a component renumbers the remaining components in the same transaction.
void TProductRepository::DeleteComponent(int32_t AId) {
  const int32_t ParentId = OwnerOfRow(Connection(), QStringLiteral("towar_skladnik"), AId, ComponentGoneText);
  RequireProduct(ParentId);
  InTransaction([&] {
    ExecSql(QStringLiteral("DELETE FROM towar_skladnik WHERE id = :id"), {{"id", AId}});
    RenumberComponents(ParentId);
  });
}

// The move swaps the kolejnosc of two neighbours and assumes the positions equal index + 1. For
// example, with From 2 and ADelta -1, the row at index 2 gets 2 and the row at index 1 gets 3.
void TProductRepository::MoveComponent(int32_t AId, int32_t ADelta) {
  const int32_t ParentId = OwnerOfRow(Connection(), QStringLiteral("towar_skladnik"), AId, ComponentGoneText);
  RequireProduct(ParentId);
  const TProductComponents Rows = GetComponents(ParentId);
  const int64_t From = IndexOfProductComponent(Rows, AId);
  const int64_t To = From + ADelta;
  // A row not found, or a move past either end, returns without writing.
  if (From < 0 || To < 0 || To >= Rows.size()) return;
  InTransaction([&] {
    const QString Sql = QStringLiteral("UPDATE towar_skladnik SET kolejnosc = :kolejnosc WHERE id = :id");
    ExecSql(Sql, {{"kolejnosc", To + 1}, {"id", Rows[From].Id}});
    ExecSql(Sql, {{"kolejnosc", From + 1}, {"id", Rows[To].Id}});
  });
}

// The search is depth-first over the component links. Visited stops it from looping on cycles or
// reading shared parts twice, and a single query is reused for every step. It returns true when
// AStartId equals ATargetId.
bool TProductRepository::ContainsProduct(int32_t AStartId, int32_t ATargetId) const {
  QList<int32_t> Stack{AStartId};
  QSet<int32_t> Visited;
  auto Query = NewQuery(QStringLiteral("SELECT id_towar_skladnik FROM towar_skladnik WHERE id_towar = :id_towar"));
  while (!Stack.isEmpty()) {
    const int32_t Id = Stack.takeLast();
    if (Id == ATargetId) return true;
    if (Visited.contains(Id)) continue;
    Visited.insert(Id);
    Query->SetParam(QStringLiteral("id_towar"), Id);
    for (Query->Open(); !Query->Eof(); Query->Next()) Stack.append(static_cast<int32_t>(Query->FieldInteger(0)));
    Query->Close();
  }
  return false;
}

void TProductRepository::RenumberComponents(int32_t AProductId) {
  RenumberRows(Connection(), QStringLiteral("towar_skladnik"), GetComponents(AProductId));
}
