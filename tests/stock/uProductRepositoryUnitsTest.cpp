/*
 * Exercises the product repository's alternative units and components against a test stock
 * database. The fixture helpers save an item, a unit or a component row through the repository and
 * return the saved copy, so tests can read the ids, positions and normalised values the save wrote
 * back. Each test checks that rows keep positions 1..n, which saves are refused and with which
 * message, and how moves and deletes renumber the remaining rows. Refusals are compared as text,
 * with "(none)" expected where the call goes through.
 */
#include "uStockTestDatabase.h"

namespace {

class ProductRepositoryUnits : public TStockDatabaseTest {
protected:
  // Builds an item of AKind for FAlfa with code ACode and name "Towar <code>", lets AChange adjust
  // it before the save, and returns it with the id that SaveProduct filled in.
  TProduct Saved(TProductKind AKind, const QString& ACode, const std::function<void(TProduct&)>& AChange = {}) {
    TProduct P;
    InitProduct(P, FAlfa, AKind);
    P.Code = ACode;
    P.Name = QStringLiteral("Towar ") + ACode;
    if (AChange) AChange(P);
    FRepository->SaveProduct(P, QStringLiteral("Anna"));
    return P;
  }

  // Saves a new unit of AProductId; the returned copy carries what SaveUnit wrote back, which the
  // tests read as the normalised GTIN and the assigned position.
  TProductUnit Unit(int32_t AProductId, const QString& AName, const char* AFactor, const QString& AGtin = QString()) {
    TProductUnit U;
    U.ProductId = AProductId;
    U.Name = AName;
    U.Factor = C(AFactor);
    U.Gtin = AGtin;
    FRepository->SaveUnit(U);
    return U;
  }

  // Adds APartId to AParentId's composition; the returned row carries the position and part code
  // the save filled in, e.g. code "B" and position 1 for the first part of A.
  TProductComponent Component(int32_t AParentId, int32_t APartId, const char* AQuantity = "1") {
    TProductComponent Row;
    Row.ProductId = AParentId;
    Row.ComponentId = APartId;
    Row.Quantity = C(AQuantity);
    FRepository->SaveComponent(Row);
    return Row;
  }

  // The expectations show the text as the exception class, a colon and its message.
  std::string Refusal(const std::function<void()>& AProc) const { return ErrorOf(AProc).toStdString(); }

  // "name@position" of the item's units, or "part code@position" of its components.
  std::string UnitPositions(int32_t AProductId) const {
    QStringList Texts;
    // Order follows GetUnits, so the string also checks that units come back sorted by position.
    for (const TProductUnit& U : FRepository->GetUnits(AProductId)) Texts << U.Name + u'@' + QString::number(U.Position);
    return Texts.join(u',').toStdString();
  }
  std::string ComponentPositions(int32_t AProductId) const {
    QStringList Texts;
    for (const TProductComponent& Row : FRepository->GetComponents(AProductId))
      Texts << Row.Code + u'@' + QString::number(Row.Position);
    return Texts.join(u',').toStdString();
  }
};

TEST_F(ProductRepositoryUnits, UnitsKeepPositionsAndNormalise) {
  const TProduct Item = Saved(pkGoods, QStringLiteral("A"));
  // Spaces are trimmed at both ends and collapsed inside, so "  opak.  6 " is listed as "opak. 6".
  const TProductUnit Pack = Unit(Item.Id, QStringLiteral("  opak.  6 "), "6");
  // Spaces inside a GTIN are dropped: " 5901234 123457 " is stored as 5901234123457.
  const TProductUnit Box = Unit(Item.Id, QStringLiteral("karton"), "12", QStringLiteral(" 5901234 123457 "));
  EXPECT_EQ(Box.Gtin.toStdString(), "5901234123457");
  EXPECT_EQ(Box.Position, 2);
  const TProductUnit Pallet = Unit(Item.Id, QStringLiteral("paleta"), "480");
  EXPECT_EQ(UnitPositions(Item.Id), "opak. 6@1,karton@2,paleta@3");

  TProductUnit Changed = Box;
  Changed.Factor = C("24");
  FRepository->SaveUnit(Changed); // own GTIN unchanged: passes
  EXPECT_EQ(Changed.Factor, C("24"));
  // An update keeps the unit's position; only a delete renumbers.
  EXPECT_EQ(Changed.Position, 2);

  FRepository->DeleteUnit(Pack.Id);
  // Deleting position 1 moves the others up: karton 2 to 1, paleta 3 to 2.
  EXPECT_EQ(UnitPositions(Item.Id), "karton@1,paleta@2");
  // A second delete of the same id and a save of the stale copy both get the not-found refusal
  // rather than passing silently.
  EXPECT_EQ(Refusal([&] { FRepository->DeleteUnit(Pack.Id); }), "EProductError: Nie znaleziono jednostki - mogła zostać usunięta.");
  TProductUnit Gone = Pack;
  EXPECT_EQ(Refusal([&] { FRepository->SaveUnit(Gone); }), "EProductError: Nie znaleziono jednostki - mogła zostać usunięta.");
  TProductUnit Bad = Pallet;
  // The name check ignores letter case: "Karton" clashes with the item's existing "karton".
  Bad.Name = QStringLiteral("Karton");
  EXPECT_EQ(Refusal([&] { FRepository->SaveUnit(Bad); }), "EProductError: Pozycja ma już jednostkę „Karton”.");
  TProductUnit Orphan;
  // An item id that does not exist is refused, with the id in the message.
  Orphan.ProductId = Item.Id + 100;
  EXPECT_EQ(Refusal([&] { FRepository->SaveUnit(Orphan); }),
            QStringLiteral("EProductError: Nie znaleziono pozycji kartoteki (id %1) - mogła zostać usunięta.").arg(Item.Id + 100).toStdString());
}

TEST_F(ProductRepositoryUnits, UnitGtinAgainstOtherItems) {
  const TProduct Item = Saved(pkGoods, QStringLiteral("A"));
  // An inactive item's own GTIN still blocks a unit GTIN (first case).
  Saved(pkGoods, QStringLiteral("OLD"), [](TProduct& P) {
    P.Gtin = QStringLiteral("5900000000015");
    P.Active = false;
  });
  // A unit GTIN of an inactive item does not block (second case).
  const TProduct Inactive = Saved(pkGoods, QStringLiteral("OLD2"), [](TProduct& P) { P.Active = false; });
  Unit(Inactive.Id, QStringLiteral("karton"), "10", QStringLiteral("5900000000022"));
  const TProduct Active = Saved(pkGoods, QStringLiteral("B"));
  Unit(Active.Id, QStringLiteral("zgrzewka"), "6", QStringLiteral("5900000000039"));
  // An item whose code equals a GTIN blocks it too; the expected message reports it as that item's
  // "szt." unit.
  Saved(pkGoods, QStringLiteral("5900000000046"));

  const struct {
    const char* Gtin;
    const char* Error;
  } Cases[] = {
      {"5900000000015", "EProductError: GTIN 5900000000015 ma już pozycja OLD Towar OLD."},
      {"5900000000022", "(none)"}, // a unit GTIN of an inactive item
      {"5900000000039", "EProductError: GTIN 5900000000039 ma już jednostka „zgrzewka” pozycji B Towar B."},
      {"5900000000046", "EProductError: GTIN 5900000000046 ma już jednostka „szt.” pozycji 5900000000046 Towar 5900000000046."},
  };
  for (const auto& Case : Cases) {
    TProductUnit U;
    U.ProductId = Item.Id;
    // Each case uses its own unit name, so the case that passes cannot make a later one fail on a
    // duplicate name.
    U.Name = QStringLiteral("U") + QString::fromLatin1(Case.Gtin);
    U.Factor = C("2");
    U.Gtin = QString::fromLatin1(Case.Gtin);
    EXPECT_EQ(Refusal([&] { FRepository->SaveUnit(U); }), Case.Error) << Case.Gtin;
  }
}

TEST_F(ProductRepositoryUnits, ComponentsRulesAndCycles) {
  const TProduct A = Saved(pkGoods, QStringLiteral("A"));
  const TProduct B = Saved(pkGoods, QStringLiteral("B"));
  const TProduct Cc = Saved(pkGoods, QStringLiteral("C"));
  const TProduct Service = Saved(pkService, QStringLiteral("USL"));
  const TProduct Set = Saved(pkSet, QStringLiteral("ZES"));
  const TProduct Set2 = Saved(pkSet, QStringLiteral("ZES2"));

  const TProductComponent AB = Component(A.Id, B.Id, "2");
  EXPECT_EQ(AB.Code.toStdString(), "B");
  EXPECT_EQ(AB.Position, 1);
  // This makes the chain A to B to C; closing it with C to A is refused because A already reaches
  // C through B.
  Component(B.Id, Cc.Id);
  EXPECT_EQ(Refusal([&] { Component(Cc.Id, A.Id); }),
            "EProductError: Towar A Towar A zawiera już (także pośrednio) C Towar C - receptura nie może tworzyć cyklu.");
  // A to C is allowed: A reaching C both directly and through B is not a cycle.
  EXPECT_EQ(Refusal([&] { Component(A.Id, Cc.Id); }), "(none)");
  // A second row for a part already present is refused, while saving the existing row with a new
  // quantity below is an update and passes.
  EXPECT_EQ(Refusal([&] { Component(A.Id, B.Id, "5"); }), "EProductError: Składnik B Towar B jest już w składzie - zmień jego ilość.");
  TProductComponent Again = AB;
  Again.Quantity = C("3");
  FRepository->SaveComponent(Again);
  EXPECT_EQ(Again.Quantity, C("3"));
  // A part id not in the catalogue is refused.
  EXPECT_EQ(Refusal([&] { Component(A.Id, A.Id + 1000); }), "EProductError: Wybierz składnik z kartoteki.");
  // A goods recipe takes goods only; a set may hold a service but not another set.
  EXPECT_EQ(Refusal([&] { Component(A.Id, Service.Id); }),
            "EProductError: Recepturę kompletacji towaru tworzą tylko towary (bez usług i zestawów).");
  EXPECT_EQ(Refusal([&] { Component(Set.Id, Service.Id); }), "(none)");
  EXPECT_EQ(Refusal([&] { Component(Set.Id, Set2.Id); }),
            "EProductError: Zestaw nie może zawierać innego zestawu - dodaj jego składniki.");

  // A row of another item is not this item's row.
  TProductComponent Foreign = Component(Set.Id, A.Id);
  // The row id belongs to the set, so saving it under B finds no such row of B and reports it as
  // gone.
  Foreign.ProductId = B.Id;
  Foreign.ComponentId = A.Id;
  EXPECT_EQ(Refusal([&] { FRepository->SaveComponent(Foreign); }), "EProductError: Nie znaleziono składnika - mógł zostać usunięty.");
}

TEST_F(ProductRepositoryUnits, ComponentPositionsAfterMoveAndDelete) {
  const TProduct Set = Saved(pkSet, QStringLiteral("ZES"));
  QList<TProductComponent> Rows;
  // Four goods P1..P4 become parts 1..4 of the set.
  for (const char* Code : {"P1", "P2", "P3", "P4"}) Rows << Component(Set.Id, Saved(pkGoods, QString::fromLatin1(Code)).Id);
  EXPECT_EQ(ComponentPositions(Set.Id), "P1@1,P2@2,P3@3,P4@4");

  FRepository->MoveComponent(Rows[0].Id, -1); // first up: nothing
  FRepository->MoveComponent(Rows[3].Id, 1);  // last down: nothing
  EXPECT_EQ(ComponentPositions(Set.Id), "P1@1,P2@2,P3@3,P4@4");
  // A move by -1 or +1 swaps the row with its neighbour: P3 goes from 3 to 2 and P2 from 2 to 3.
  FRepository->MoveComponent(Rows[2].Id, -1);
  EXPECT_EQ(ComponentPositions(Set.Id), "P1@1,P3@2,P2@3,P4@4");
  // Rows[0] is P1 wherever it now stands; moving it down swaps it with P3, which is now first.
  FRepository->MoveComponent(Rows[0].Id, 1);
  EXPECT_EQ(ComponentPositions(Set.Id), "P3@1,P1@2,P2@3,P4@4");

  // Deleting P1 at position 2 closes the gap: P2 3 to 2, P4 4 to 3.
  FRepository->DeleteComponent(Rows[0].Id);
  EXPECT_EQ(ComponentPositions(Set.Id), "P3@1,P2@2,P4@3");
  // Both a delete and a move of the deleted id get the same not-found refusal.
  for (const auto& Proc : std::initializer_list<std::function<void()>>{
           [&] { FRepository->DeleteComponent(Rows[0].Id); }, [&] { FRepository->MoveComponent(Rows[0].Id, 1); }})
    EXPECT_EQ(Refusal(Proc), "EProductError: Nie znaleziono składnika - mógł zostać usunięty.");
}

// Another user deletes the row after the save's checks: the update changes nothing, and the save reports
// the row as gone instead of reading past the reloaded list.
TEST_F(ProductRepositoryUnits, RowDeletedByAnotherUserBeforeReload) {
  const TProduct Item = Saved(pkGoods, QStringLiteral("A"));
  const TProduct Part = Saved(pkGoods, QStringLiteral("B"));
  TProductUnit U = Unit(Item.Id, QStringLiteral("karton"), "12");
  TProductComponent Row = Component(Item.Id, Part.Id);

  // A trigger removes the row just before the update touches it.
  const auto DeleteThenSave = [&](const QString& ADelete, const std::function<void()>& ASave) {
    // The TEMP trigger deletes the row being updated and RAISE(IGNORE) then skips that update, so
    // the repository's UPDATE touches zero rows without any database error.
    FConnection->ExecSQL(QStringLiteral("CREATE TEMP TRIGGER t_usun BEFORE UPDATE ON ") + ADelete +
                         QStringLiteral(" BEGIN DELETE FROM ") + ADelete + QStringLiteral(" WHERE id = OLD.id; SELECT RAISE(IGNORE); END"));
    const std::string Error = Refusal(ASave);
    // Dropped after each save so the next call can create a trigger of the same name on the other
    // table.
    FConnection->ExecSQL(QStringLiteral("DROP TRIGGER t_usun"));
    return Error;
  };
  U.Factor = C("24");
  EXPECT_EQ(DeleteThenSave(QStringLiteral("towar_jednostka"), [&] { FRepository->SaveUnit(U); }),
            "EProductError: Nie znaleziono jednostki - mogła zostać usunięta.");
  Row.Quantity = C("2");
  EXPECT_EQ(DeleteThenSave(QStringLiteral("towar_skladnik"), [&] { FRepository->SaveComponent(Row); }),
            "EProductError: Nie znaleziono składnika - mógł zostać usunięty.");
  // The rows really are gone, so the refusals agree with the stored state.
  EXPECT_TRUE(FRepository->GetUnits(Item.Id).isEmpty());
  EXPECT_TRUE(FRepository->GetComponents(Item.Id).isEmpty());
}

} // namespace
