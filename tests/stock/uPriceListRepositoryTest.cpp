/*
 * Tests the price-list repository on the stock test database. They cover saving lists with product
 * and group items and contractors, the per-contractor price lookup, versioning and conflicts,
 * refusals, deletion, and contractors moving between lists. The fixture pins the product
 * repository's clock and builds TPriceListRepository over it. Its helpers save goods and lists as
 * user Anna, and Version reads the stored version straight from the cennik table. The tests check
 * both the objects the repository hands back and the raw rows of cennik_pozycja and
 * cennik_kontrahent.
 */
#include "uStockTestDatabase.h"

#include "stock/uPriceListRepository.h"

namespace {

class PriceListRepository : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // A fixed clock keeps any time the repository stamps the same on every run.
    FRepository->SetClock([] { return QDateTime(QDate(2025, 4, 1), QTime(8, 0)); });
    // The price repository works through the product repository. A null one is refused, as the
    // last test shows.
    FPrices = std::make_unique<TPriceListRepository>(FRepository.get());
  }

  // Saves goods with net price ANet and an optional group, and returns the product with the Id it
  // was given.
  TProduct Goods(int32_t ACompanyId, const QString& ACode, const char* ANet, const QString& AGroup = QString()) {
    TProduct P;
    InitProduct(P, ACompanyId, pkGoods);
    P.Code = ACode;
    P.Name = QStringLiteral("Towar ") + ACode;
    P.NetPrice = C(ANet);
    P.Group = AGroup;
    FRepository->SaveProduct(P, QStringLiteral("Anna"));
    return P;
  }

  TPriceList Saved(const QString& AName, const TPriceListItems& AItems, const QList<int32_t>& AContractors = {}) {
    TPriceList L;
    L.InitNew(FAlfa);
    L.Name = AName;
    L.Items = AItems;
    L.ContractorIds = AContractors;
    FPrices->SavePriceList(L, QStringLiteral("Anna"));
    return L;
  }

  // Reads the version column directly, so bumps made by calls such as AssignContractor show even
  // when no list object is reloaded.
  int32_t Version(int32_t AId) const { return static_cast<int32_t>(Integer(QStringLiteral("SELECT wersja FROM cennik WHERE id = %1").arg(AId))); }

  std::unique_ptr<TPriceListRepository> FPrices;
};

TEST_F(PriceListRepository, PriceForContractorFromActiveListOrCatalog) {
  const TProduct Juice = Goods(FAlfa, QStringLiteral("SOK"), "100", QStringLiteral("Napoje"));
  const TProduct Water = Goods(FAlfa, QStringLiteral("WODA"), "2", QStringLiteral("napoje"));
  const TProduct Bread = Goods(FAlfa, QStringLiteral("CHLEB"), "4");
  // The saved name loses its outer spaces and has inner runs collapsed to one space. The group
  // name " NAPOJE " is trimmed as well.
  TPriceList L = Saved(QStringLiteral("  Hurt   główny "),
                       {NewPriceListProductItem(Juice.Id, false, C("15")), NewPriceListGroupItem(QStringLiteral(" NAPOJE "), C("50"))},
                       {501});
  EXPECT_EQ(L.Name.toStdString(), "Hurt główny");
  EXPECT_EQ(L.Version, 0);
  EXPECT_EQ(L.CreatedBy.toStdString(), "Anna");
  ASSERT_EQ(L.Items.size(), 2);
  EXPECT_EQ(L.Items[0].Code.toStdString(), "SOK");
  EXPECT_EQ(L.Items[0].CatalogPrice, C("100"));
  EXPECT_EQ(L.Items[1].Group.toStdString(), "NAPOJE");
  // A discount item stores its product, a null group and null net price, and rabat 15. A group
  // item stores no product.
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT id_towar, grupa, cena_netto, rabat FROM cennik_pozycja ORDER BY id"))),
            Text({QString::number(Juice.Id) + QStringLiteral("|null|null|15"), QStringLiteral("null|NAPOJE|null|50")}));

  // Juice's catalogue net of 100 less 15% gives 85. Its gross of 104.55 is 85 at 23%.
  const TProductPrice Rule = FPrices->PriceFor(FAlfa, 501, Juice);
  EXPECT_EQ(Rule.NetPrice, C("85"));
  EXPECT_EQ(Rule.GrossPrice, C("104.55"));
  EXPECT_EQ(Rule.Description.toStdString(), "cennik Hurt główny: rabat 15%");
  // Water's group "napoje" matches the group item "NAPOJE" regardless of case, so 50% off 2 gives
  // 1.
  EXPECT_EQ(FPrices->PriceFor(FAlfa, 501, Water).NetPrice, C("1"));
  EXPECT_FALSE(FPrices->PriceFor(FAlfa, 501, Bread).FromPriceList);
  // No rule applies when the contractor is 0, when it has no list, or when the company is another
  // one.
  EXPECT_FALSE(FPrices->PriceFor(FAlfa, 0, Juice).FromPriceList);
  EXPECT_FALSE(FPrices->PriceFor(FAlfa, 502, Juice).FromPriceList);
  EXPECT_FALSE(FPrices->PriceFor(FBeta, 501, Juice).FromPriceList);

  // Switched off: still the contractor's list, but catalogue prices.
  L.Active = false;
  // Saving bumps the version from 0 to 1 and records Jan as the modifier.
  FPrices->SavePriceList(L, QStringLiteral("Jan"));
  EXPECT_EQ(L.Version, 1);
  EXPECT_EQ(L.ModifiedBy.toStdString(), "Jan");
  const TProductPrice Off = FPrices->PriceFor(FAlfa, 501, Juice);
  EXPECT_FALSE(Off.FromPriceList);
  EXPECT_EQ(Off.NetPrice, C("100"));
  TPriceList Of;
  EXPECT_TRUE(FPrices->PriceListOf(FAlfa, 501, Of));
  EXPECT_EQ(Of.Id, L.Id);
  // The inactive list is returned only when the flag asks for it.
  EXPECT_TRUE(FPrices->GetPriceLists(FAlfa, false).isEmpty());
  EXPECT_EQ(FPrices->GetPriceLists(FAlfa, true).size(), 1);

  // Deleted: its contractors are left without a list.
  FPrices->DeletePriceList(L.Id);
  EXPECT_FALSE(FPrices->PriceListOf(FAlfa, 501, Of));
  EXPECT_FALSE(FPrices->PriceFor(FAlfa, 501, Juice).FromPriceList);
  // Deleting also removes the list's item rows and contractor links.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM cennik_pozycja")), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM cennik_kontrahent")), 0);
  EXPECT_EQ(ErrorOf([&] { FPrices->DeletePriceList(L.Id); }).toStdString(),
            "EProductError: Nie znaleziono cennika - mógł zostać usunięty.");
}

TEST_F(PriceListRepository, ItemsUpdatedInsertedAndDropped) {
  const TProduct A = Goods(FAlfa, QStringLiteral("A"), "10");
  const TProduct B = Goods(FAlfa, QStringLiteral("B"), "10");
  TPriceList L = Saved(QStringLiteral("Detal"), {NewPriceListProductItem(A.Id, true, C("9")), NewPriceListGroupItem(QStringLiteral("X"), C("1"))});
  const int32_t FirstId = L.Items[0].Id;
  L.Items[0].HasPrice = false;
  L.Items[0].Discount = C("5");
  L.Items.removeAt(1);
  L.Items.append(NewPriceListProductItem(B.Id, true, C("8")));
  FPrices->SavePriceList(L, QStringLiteral("Anna"));
  ASSERT_EQ(L.Items.size(), 2);
  // An updated item keeps its Id. The dropped group item's row goes, and B's item is inserted.
  EXPECT_EQ(L.Items[0].Id, FirstId);
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT id_towar, grupa, cena_netto, rabat FROM cennik_pozycja ORDER BY id"))),
            Text({QString::number(A.Id) + QStringLiteral("|null|null|5"), QString::number(B.Id) + QStringLiteral("|null|8|null")}));
}

TEST_F(PriceListRepository, Refusals) {
  const TProduct A = Goods(FAlfa, QStringLiteral("A"), "10");
  const TProduct Foreign = Goods(FBeta, QStringLiteral("F"), "10");
  TPriceList Hurt = Saved(QStringLiteral("Hurt"), {});
  const auto Refused = [&](TPriceList AList) { return ErrorOf([&] { FPrices->SavePriceList(AList, QStringLiteral("Anna")); }).toStdString(); };

  TPriceList Other;
  Other.InitNew(FAlfa);
  Other.Name = QStringLiteral("HURT");
  // The name is unique within a company regardless of case, so "HURT" clashes with "Hurt".
  EXPECT_EQ(Refused(Other), "EProductError: Cennik „HURT” już jest w firmie - wybierz inną nazwę.");
  Other.CompanyId = FBeta;
  EXPECT_EQ(Refused(Other), "(none)"); // another firm may use the name
  Other.InitNew(FAlfa);
  Other.Name = QStringLiteral("Detal");
  Other.Items = {NewPriceListProductItem(Foreign.Id, true, C("1"))};
  // A product of another company is refused with the same message as a product that does not
  // exist.
  EXPECT_EQ(Refused(Other), "EProductError: Pozycja cennika: nie znaleziono towaru w kartotece firmy.");
  Other.Items = {NewPriceListProductItem(A.Id + 1000, true, C("1"))};
  EXPECT_EQ(Refused(Other), "EProductError: Pozycja cennika: nie znaleziono towaru w kartotece firmy.");
  Other.Items = {NewPriceListProductItem(A.Id, true, C("-1"))};
  Other.Items[0].Code = A.Code; // as the window fills it
  Other.Items[0].Name = A.Name;
  // The message names the item by the code and name filled in above.
  EXPECT_EQ(Refused(Other), "EProductError: Pozycja A Towar A: cena nie może być ujemna ani zbyt duża.");

  // Stale still holds version 0 while Hurt is saved again as version 1, so saving Stale is a
  // conflict that names Jan.
  TPriceList Stale = Hurt;
  Hurt.Description = QStringLiteral("nowy");
  FPrices->SavePriceList(Hurt, QStringLiteral("Jan"));
  EXPECT_EQ(Refused(Stale), "EProductConflictError: Cennik Hurt zmienił w międzyczasie inny użytkownik (Jan) - zamknij okno i otwórz je ponownie.");
  // The versioned update finds no row (another save came between): nothing of the save is written.
  FConnection->ExecSQL(QStringLiteral("CREATE TEMP TRIGGER t_wersja BEFORE UPDATE ON cennik BEGIN SELECT RAISE(IGNORE); END"));
  TPriceList Late = Hurt;
  Late.Items = {NewPriceListProductItem(A.Id, true, C("1"))};
  Late.ContractorIds = {5};
  EXPECT_EQ(Refused(Late), "EProductConflictError: Cennik Hurt zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz je ponownie.");
  // The trigger is dropped so that later saves can update cennik again.
  FConnection->ExecSQL(QStringLiteral("DROP TRIGGER t_wersja"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM cennik_pozycja")) + Integer(QStringLiteral("SELECT COUNT(*) FROM cennik_kontrahent")), 0);

  TPriceList Moved = Hurt;
  Moved.CompanyId = FBeta;
  Moved.Name = QStringLiteral("Hurt B2B");
  // A stored list cannot be moved to another company.
  EXPECT_EQ(Refused(Moved), "EProductError: Cennik należy do innej firmy.");
  TPriceList Gone = Hurt;
  FPrices->DeletePriceList(Hurt.Id);
  // Saving a copy of a deleted list reports it as not found. Afterwards FAlfa has no lists,
  // because Other was saved under FBeta.
  EXPECT_EQ(Refused(Gone), "EProductError: Nie znaleziono cennika - mógł zostać usunięty.");
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM cennik WHERE id_firma = %1").arg(FAlfa)), 0);
}

TEST_F(PriceListRepository, ContractorsMoveBetweenLists) {
  TPriceList A = Saved(QStringLiteral("A"), {}, {7, 8});
  // Saving B takes contractor 8 from A, and contractor 0 is dropped from B's ids.
  TPriceList B = Saved(QStringLiteral("B"), {}, {8, 0});
  EXPECT_EQ(B.ContractorIds, (QList<int32_t>{8}));
  EXPECT_EQ(Version(A.Id), 0); // losing a contractor by a save keeps the version
  ASSERT_TRUE(FPrices->FindPriceList(A.Id, A));
  EXPECT_EQ(A.ContractorIds, (QList<int32_t>{7}));

  // Moving contractor 7 bumps both the list it leaves and the list it joins.
  FPrices->AssignContractor(FAlfa, 7, B.Id);
  EXPECT_EQ(Version(A.Id), 1);
  EXPECT_EQ(Version(B.Id), 1);
  FPrices->AssignContractor(FAlfa, 7, B.Id); // already there: nothing written
  EXPECT_EQ(Version(B.Id), 1);
  // Assigning list 0 takes contractor 8 off its list, which bumps B.
  FPrices->AssignContractor(FAlfa, 8, 0);
  EXPECT_EQ(Version(B.Id), 2);
  TPriceList Of;
  EXPECT_FALSE(FPrices->PriceListOf(FAlfa, 8, Of));
  EXPECT_TRUE(FPrices->PriceListOf(FAlfa, 7, Of));
  EXPECT_EQ(Of.Id, B.Id);

  TPriceList Foreign;
  Foreign.InitNew(FBeta);
  Foreign.Name = QStringLiteral("Obcy");
  FPrices->SavePriceList(Foreign, QStringLiteral("Anna"));
  // Another company's list is reported as not found.
  EXPECT_EQ(ErrorOf([&] { FPrices->AssignContractor(FAlfa, 7, Foreign.Id); }).toStdString(),
            "EProductError: Nie znaleziono cennika - mógł zostać usunięty.");
  // Contractor 0, which is not yet saved, cannot be assigned.
  EXPECT_EQ(ErrorOf([&] { FPrices->AssignContractor(FAlfa, 0, B.Id); }).toStdString(),
            "EProductError: Zapisz kontrahenta przed przypisaniem cennika.");

  // Sorted by name without regard to case.
  Saved(QStringLiteral("ażur"), {});
  QStringList Names;
  for (const TPriceList& L : FPrices->GetPriceLists(FAlfa, true)) Names << L.Name;
  // "ażur" lands between "A" and "B".
  EXPECT_EQ(Names.join(u',').toStdString(), "A,ażur,B");
}

TEST(PriceListRepositoryCreate, RequiresProductRepository) {
  try {
    // The constructor must throw EArgumentNilException on a null product repository. FAIL catches
    // a return.
    TPriceListRepository Repository(nullptr);
    FAIL();
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message().toStdString(), "Repozytorium cenników wymaga repozytorium kartoteki towarów.");
  }
}

} // namespace
