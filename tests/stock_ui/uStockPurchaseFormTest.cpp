/*
 * Exercises the window that turns purchase invoices from a host program into stock receipts (PZ),
 * driven through its public commands and checked against grid text, status messages and rows in
 * the stock tables. Fake sources feed invoices and record each requested period, and a fake memory
 * records the products remembered for invoice lines. The fixture saves two goods items, builds
 * each window with scripted answers to its questions and a scripted product picker, and reads
 * results back through the grids and SQL. Tests cover line matching, selection rules, receiving,
 * replacing and deleting a PZ, order realisation, rights, linking invoices to deliveries, and the
 * import entry in the documents window.
 */
#include "stock_ui/uStockPurchaseForm.h"

#include "common/uAppDateText.h"
#include "stock/uStockOrderRepository.h"
#include "stock_ui/uStockDocumentsForm.h"
#include "stock_ui/uStockWindows.h"
#include "uCatalogueUiTest.h"
#include "uStockDocumentTestSupport.h"

#include <QPushButton>

#include <memory>

namespace {

// A host's invoices; a failure text makes the reading raise.
class TFakePurchaseSource : public IStockPurchaseSource {
public:
  // Each call is recorded before the failure check, so a failing read still leaves its period in
  // Periods. An invalid date prints as an empty string, which gives the "..to" form checked for an
  // empty start.
  TStockPurchases GetPurchases(const QDate& AFrom, const QDate& ATo) override {
    Periods << QStringLiteral("%1..%2").arg(AFrom.toString(Qt::ISODate), ATo.toString(Qt::ISODate));
    if (!Failure.isEmpty()) throw Exception(Failure);
    return Invoices;
  }
  TStockPurchases Invoices;
  QString Failure;
  QStringList Periods;
};

// The same host keeping the products given to its lines.
class TFakeMemorySource : public TFakePurchaseSource, public IStockPurchaseProductMemory {
public:
  // The purchase and user are stored before the optional throw, so a test can see that remembering
  // was attempted even when it fails.
  void RememberProducts(const TStockPurchase& APurchase, const QString& AUserName) override {
    Remembered << APurchase;
    Users << AUserName;
    if (!RememberFailure.isEmpty()) throw Exception(RememberFailure);
  }
  TStockPurchases Remembered;
  QStringList Users;
  QString RememberFailure;
};

// Builds one invoice line with a default net price of 2 and unit "szt.". Quantity and price are
// parsed with half-away-from-zero rounding, so texts like "2.5" or "10.123" keep their digits for
// the value checks.
TStockPurchaseLine InvoiceLine(int APosition, const char* ACode, const char* AName, const char* AQuantity,
                               const char* APrice = "2", const char* AUnit = "szt.") {
  TStockPurchaseLine Line;
  Line.Position = APosition;
  Line.Code = QString::fromUtf8(ACode);
  Line.Name = QString::fromUtf8(AName);
  Line.Quantity = Currency::Parse(QString::fromLatin1(AQuantity), rndHalfAwayFromZero);
  Line.NetPrice = Currency::Parse(QString::fromLatin1(APrice), rndHalfAwayFromZero);
  Line.UnitName = QString::fromUtf8(AUnit);
  return Line;
}

} // namespace

// Fixture for the purchase window: SetUp saves two goods items to match against, and the members
// below hold the fake sources, the scripted picker product, a pick counter and, through Ask, a
// queue of answers.
class StockPurchaseForm : public TCatalogueUiTest {
protected:
  void SetUp() override {
    TCatalogueUiTest::SetUp();
    Source = std::make_shared<TFakeMemorySource>();
    Plain = std::make_shared<TFakePurchaseSource>();
    // KAWA is found by code and name, and WODA also by its GTIN, which the matching tests rely on.
    Kawa = SaveItem(pkGoods, QStringLiteral("KAWA"), QStringLiteral("Kawa ziarnista"), "30", QStringLiteral("23"), "20");
    Woda = SaveItem(pkGoods, QStringLiteral("WODA"), QStringLiteral("Woda"), "2", QStringLiteral("23"), "1",
                    [](TProduct& P) { P.Gtin = QStringLiteral("5901234123457"); });
    // The delivery check is registered statically, so it is reset to nullptr in TearDown to keep
    // it out of later tests.
    TProductRepository::RegisterDeliveryCheck([](TDbConnection&, int32_t, int32_t) { return true; });
  }

  void TearDown() override {
    TProductRepository::RegisterDeliveryCheck(nullptr);
    TCatalogueUiTest::TearDown();
  }

  // An invoice of the supplier "Hurtownia" (id 7, NIP 526-025-02-74) dated 10 June 2025.
  static TStockPurchase Invoice(int32_t AId, const TStockPurchaseLines& ALines) {
    // Supplier id, name and tax id equal those of Supplier(), so deliveries made with Supplier()
    // are candidates for linking to these invoices.
    TStockPurchase P;
    P.Id = AId;
    P.Number = QStringLiteral("FZ %1/2025").arg(AId);
    P.Date = QDateTime(QDate(2025, 6, 10), QTime(9, 30));
    P.Supplier = QStringLiteral("Hurtownia");
    P.SupplierId = 7;
    P.SupplierTaxId = QStringLiteral("5260250274");
    P.Lines = ALines;
    return P;
  }

  // Uses the memory source unless another is given, and fixes the window's current date, which
  // sets the default period and the ages of deliveries. All three confirmation hooks go to Ask, so
  // a test scripts them with one Answers queue.
  std::unique_ptr<TfrmStockPurchase> Window(const TStockPurchaseSourcePtr& ASource = nullptr,
                                            const TProductAccess& AAccess = FullAccess()) {
    auto Form = std::make_unique<TfrmStockPurchase>(nullptr, FRepository.get(), Alfa, AAccess,
                                                    ASource ? ASource : Source, D("2025-06-15"));
    Form->SetConfirm([this](const QString& AQuestion) { return Ask(AQuestion); });
    Form->SetExcessConfirm([this](const QString& AQuestion) { return Ask(AQuestion); });
    Form->SetUnlinkConfirm([this](const QString& AQuestion) { return Ask(AQuestion); });
    // Every picker call is counted. A Pick with Id 0 means the user cancelled, so the line stays
    // without a product.
    Form->SetPicker([this](const TProductFilter&, TProduct& AProduct) {
      ++Picks;
      if (Pick.Id == 0) return false;
      AProduct = Pick;
      return true;
    });
    Form->show();
    return Form;
  }

  // Each question is logged. An empty Answers queue counts as "no", so an unscripted question is
  // refused and the window must leave the data unchanged.
  bool Ask(const QString& AQuestion) {
    Questions << AQuestion;
    if (Answers.empty()) return false;
    const bool Yes = Answers.front() == mrYes;
    Answers.pop_front();
    return Yes;
  }

  // The lines grid as shown: "Przyjąć", Lp., quantity, value and product.
  static QStringList Lines(const TfrmStockPurchase& AForm) {
    // Each row becomes "x" or "-" for the selected flag, then position, quantity, value and
    // product caption joined by "|".
    QStringList Result;
    for (int Row = 0; Row < GridRowCount(AForm.LinesView()); ++Row) {
      QStringList Cells;
      Cells << (AForm.LinesView()->Value(Row, TfrmStockPurchase::colLineSelected).toBool() ? QStringLiteral("x")
                                                                                            : QStringLiteral("-"));
      for (int Column : {TfrmStockPurchase::colLinePosition, TfrmStockPurchase::colLineQuantity,
                         TfrmStockPurchase::colLineValue, TfrmStockPurchase::colLineProduct})
        Cells << AForm.LinesView()->ColumnAtPosition(Column)->DisplayText(Row).replace(QChar(0xA0), u' ');
      Result << Cells.join(u'|');
    }
    return Result;
  }

  QStringList PzLines(int32_t AInvoiceId) const {
    // Lists the PZ lines tied to one invoice id as "number|product|quantity|price", in line order.
    // An empty result means no such document remains.
    return Rows(QStringLiteral("SELECT d.numer_kolejny, p.id_towar, p.ilosc, p.cena FROM magazyn_dokument d "
                               "JOIN magazyn_pozycja p ON p.id_magazyn_dokument = d.id WHERE d.zrodlo = 2 AND "
                               "d.id_zrodlo = %1 ORDER BY p.kolejnosc")
                    .arg(AInvoiceId));
  }

  // A delivery PZ without invoice of the party, written through the store, with lines of (product,
  // quantity, price).
  int32_t Delivery(const QDate& ADate, const TStockParty& AParty, const QList<std::tuple<int32_t, const char*, const char*>>& ALines,
                   const QString& ASourceNumber = {}) {
    // The document is saved first so it has an Id, then each (product, quantity, price) tuple is
    // saved as a line under that Id.
    TStockDocument D = InitStockDocument(FAlfa, sdkPurchase, ADate);
    D.Source = ssDelivery;
    D.Party = AParty;
    D.SourceNumber = ASourceNumber;
    FRepository->SaveDocument(D, QStringLiteral("Anna"));
    for (const auto& [Product, Quantity, Price] : ALines) {
      TStockLine L;
      L.ProductId = Product;
      L.Quantity = C(Quantity);
      L.Price = C(Price);
      FRepository->SaveLine(D.Id, L, QStringLiteral("Anna"));
    }
    return D.Id;
  }
  static TStockParty Supplier() { return TStockParty::Make(7, QStringLiteral("Hurtownia"), QStringLiteral("5260250274")); }

  std::shared_ptr<TFakeMemorySource> Source;
  std::shared_ptr<TFakePurchaseSource> Plain;
  TProduct Kawa, Woda, Pick;
  int Picks = 0;
};

TEST_F(StockPurchaseForm, EmptyPeriodAndAFailingSource) {
  auto Form = Window();
  EXPECT_EQ(U8(Form->TitleText()->text()), "Przyjęcie z faktury zakupu");
  EXPECT_EQ(U8(Form->SubtitleText()->text()), "Alfa (NIP 123-456-32-18)");
  // Opening the window reads the default period once, and that period ends on the date given to
  // the constructor.
  EXPECT_EQ(Source->Periods, QStringList{QStringLiteral("2025-05-01..2025-06-15")});
  EXPECT_EQ(U8(Form->InfoText()), "Brak faktur zakupu z pozycjami towarów w wybranym okresie (pozycje o przeznaczeniu "
                                  "„towar” w zatwierdzonych fakturach zakupu).");
  // With no invoices there is nothing to select, assign or receive, so every line and receipt
  // command is disabled.
  for (QPushButton* Button : {Form->AssignButton(), Form->NewProductButton(), Form->ToggleButton(), Form->SelectAllButton(),
                              Form->SelectNoneButton(), Form->LinkButton(), Form->UnlinkButton(), Form->ReceiveButton()})
    EXPECT_FALSE(Button->isEnabled()) << Button->objectName().toStdString();
  Form->TabsGroup()->SetTabIndex(TfrmStockPurchase::tabLines);
  // The link button is shown only when there are deliveries to link; here there are none.
  EXPECT_FALSE(Form->LinkButton()->isVisibleTo(Form.get())) << "no deliveries, nothing linked";
  EXPECT_TRUE(Form->SelectAllButton()->isVisibleTo(Form.get()));

  Source->Failure = QStringLiteral("Brak połączenia z programem księgowym.");
  // Clearing the start date and pressing "Pokaż" makes a second read with no lower bound, which
  // the source fails.
  Form->FromEdit()->SetDate(QDate());
  Form->ShowButton()->click();
  EXPECT_EQ(Source->Periods.value(1), QStringLiteral("..2025-06-15")) << "an empty start: no lower bound";
  EXPECT_EQ(U8(Form->StatusText()), "Nie odczytano faktur zakupu: Brak połączenia z programem księgowym.");
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_TRUE(Form->Purchases().isEmpty());

  // "Pokaż" tries again.
  Source->Failure.clear();
  // SetPeriod reads again at once, so the single invoice is listed and selected, and the earlier
  // error status is cleared.
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "", "2")})};
  Form->SetPeriod(D("2025-06-01"), D("2025-06-30"));
  ASSERT_EQ(Form->Purchases().size(), 1);
  EXPECT_EQ(Form->SelectedPurchaseIndex(), 0);
  EXPECT_TRUE(Form->ReceiveButton()->isEnabled());
  EXPECT_TRUE(Form->StatusText().isEmpty()) << "the failure is gone";
}

TEST_F(StockPurchaseForm, MatchesLinesAndShowsThem) {
  TStockPurchaseLine Proposed = InvoiceLine(3, "?", "?", "1");
  Proposed.ProductId = Woda.Id; // remembered by the host, without a name
  TStockPurchaseLine Lost = InvoiceLine(4, "?", "?", "1");
  Lost.ProductId = 999999;
  // The expected grid shows the code " ka wa " matching KAWA, the GTIN matching WODA, and the name
  // "kawa  ZIARNISTA" matching KAWA despite case and spacing. The first line's value is 2.5 ×
  // 10.123 = 25.3075, shown as 25,31.
  Source->Invoices = {Invoice(40, {InvoiceLine(1, " ka wa ", "", "2.5", "10.123"), InvoiceLine(2, "5901234123457", "", "3"),
                                   Proposed, Lost, InvoiceLine(5, "", "kawa  ZIARNISTA", "1")})};
  auto Form = Window();
  EXPECT_EQ(Text(Lines(*Form)), "x|1|2,5|25,31|KAWA Kawa ziarnista\n"
                                "x|2|3|6,00|WODA Woda\n"
                                "x|3|1|2,00|WODA Woda\n"
                                "-|4|1|2,00|(brak - przypisz towar)\n"
                                "x|5|1|2,00|KAWA Kawa ziarnista");
  EXPECT_EQ(U8(Form->InfoText()), "Pozycji towarów: 5, przypisanych do kartoteki: 4, zaznaczonych do przyjęcia: 4. "
                                  "Przyjęte zostaną tylko zaznaczone pozycje z towarem z kartoteki; cena zakupu z faktury "
                                  "ustawi cenę zakupu w kartotece.");
  // The invoice grid counts lines to receive: 4 matched and selected out of 5.
  EXPECT_EQ(U8(Form->PurchasesView()->ColumnAtPosition(TfrmStockPurchase::colPurchaseToReceive)->DisplayText(0)), "4");
  EXPECT_EQ(Form->TabsGroup()->TabIndex(), TfrmStockPurchase::tabPurchases);
  KeyClick(Form->PurchasesView(), Qt::Key_Return);
  EXPECT_EQ(Form->TabsGroup()->TabIndex(), TfrmStockPurchase::tabLines) << "Enter on an invoice: its lines";

  // A remembered item that is no longer active goods is dropped.
  TProduct Old = Woda;
  // Deactivating the remembered product and reloading clears that line's product, because only
  // active goods are accepted.
  Old.Active = false;
  FRepository->SaveProduct(Old, QStringLiteral("Anna"));
  Form->LoadPurchases();
  EXPECT_EQ(Form->Purchases()[0].Lines[2].ProductId, 0);
}

TEST_F(StockPurchaseForm, ReceivesReplacesAndDeletesThePz) {
  // Three KAWA lines (3, 5, 2) and a WODA line with zero quantity: selecting all picks 3 lines,
  // since a zero quantity has nothing to receive.
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "", "3"), InvoiceLine(2, "KAWA", "", "5"),
                                   InvoiceLine(3, "KAWA", "", "2"), InvoiceLine(4, "WODA", "", "0")})};
  auto Form = Window();
  EXPECT_EQ(Form->SelectAllLines(true), 3) << "the line of quantity 0 is skipped";
  EXPECT_EQ(U8(Form->StatusText()), "Zaznaczono pozycje do przyjęcia: 3.");
  EXPECT_FALSE(Form->SetLineSelected(3, true));
  EXPECT_EQ(U8(Form->StatusText()), "Pozycja 4 ma zerową ilość - nie ma czego przyjąć.");
  EXPECT_TRUE(Form->StatusIsError());
  ASSERT_TRUE(Form->SetLineSelected(0, false));
  EXPECT_EQ(U8(Form->StatusText()), "Pozycja 1: poza przyjęciem.");
  ASSERT_TRUE(Form->Receive());
  EXPECT_EQ(U8(Form->StatusText()), "Zapisano PZ 1/2025 (przyjęte pozycje faktury: 2 z 4).");
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_TRUE(Form->WasSaved());
  EXPECT_EQ(U8(StockDocumentNumber(Form->Document())), "PZ 1/2025");
  // The PZ takes the invoice's date, not the window's current date.
  EXPECT_EQ(Form->Document().Date, D("2025-06-10"));
  EXPECT_EQ(Text(PzLines(40)), QStringLiteral("1|%1|7|2").arg(Kawa.Id).toStdString()) << "one line per product";
  // One remember call per receipt, tagged with the id of the saved PZ.
  ASSERT_EQ(Source->Remembered.size(), 1);
  EXPECT_EQ(Source->Remembered[0].DocumentId, Form->Document().Id);
  EXPECT_EQ(U8(Source->Users.value(0)), "Anna Nowak");

  // Offered again: the lines the PZ covers (5 and 2 of the 7) come back selected.
  Form->LoadPurchases();
  // On reload the selection comes from the existing PZ: the first line is outside it, giving the
  // "0110" pattern of selected lines.
  EXPECT_EQ(Text(Lines(*Form)).substr(0, 2), "-|");
  EXPECT_EQ(Form->Purchases()[0].DocumentNumber.toStdString(), "PZ 1/2025");
  QString Chosen;
  for (const TStockPurchaseLine& L : Form->Purchases()[0].Lines) Chosen += L.Selected ? u'1' : u'0';
  EXPECT_EQ(Chosen.toStdString(), "0110");
  EXPECT_TRUE(U8(Form->InfoText()).find(" Faktura przyjęta dokumentem PZ 1/2025 (zaznaczone pozycje z dokumentu) - "
                                        "ponowne przyjęcie zastąpi jego pozycje.") != std::string::npos);
  // Receiving again rewrites the lines of the same PZ; the count of invoice-sourced documents
  // stays at 1.
  ASSERT_TRUE(Form->Receive());
  EXPECT_EQ(Text(PzLines(40)), QStringLiteral("1|%1|7|2").arg(Kawa.Id).toStdString()) << "the same PZ";
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE zrodlo = 2")), 1);

  // Nothing selected: the PZ goes only after the question.
  EXPECT_EQ(Form->SelectAllLines(false), 0);
  EXPECT_EQ(U8(Form->StatusText()), "Odznaczono wszystkie pozycje - przyjęcie usunie dokument PZ 1/2025.");
  EXPECT_FALSE(Form->Receive());
  EXPECT_EQ(U8(Questions.value(0)), "Żadna pozycja faktury FZ 40/2025 nie jest zaznaczona do przyjęcia. Usunąć dokument "
                                    "PZ 1/2025? Stany towarów zmienią się.");
  EXPECT_EQ(U8(Form->StatusText()), "Dokument PZ 1/2025 bez zmian.");
  // Once the PZ is deleted nothing is selected, so the receive button turns off and a further
  // receipt only asks for a selection.
  Answers = {mrYes};
  ASSERT_TRUE(Form->Receive());
  EXPECT_EQ(U8(Form->StatusText()), "Faktura FZ 40/2025 bez zaznaczonych pozycji - dokument PZ usunięty.");
  EXPECT_TRUE(PzLines(40).isEmpty());
  EXPECT_FALSE(Form->ReceiveButton()->isEnabled());
  EXPECT_FALSE(Form->Receive());
  EXPECT_EQ(U8(Form->StatusText()),
            "Zaznacz pozycje do przyjęcia (z towarem z kartoteki) - bez nich nie ma czego przyjąć.");
}

TEST_F(StockPurchaseForm, LinesWithoutAProduct) {
  // Only the KAWA line matches, so select-all selects 1 and reports the unmatched line.
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "X-9", "Nieznany", "1"), InvoiceLine(2, "KAWA", "Kawa", "1")})};
  auto Form = Window();
  EXPECT_EQ(Form->SelectAllLines(true), 1);
  EXPECT_EQ(U8(Form->StatusText()), "Zaznaczono pozycje z towarem: 1. Bez towaru z kartoteki: 1 - przypisz towar, aby je "
                                    "przyjąć.");
  // Selecting a line without a product first opens the picker. Here it is cancelled, so selection
  // fails with an error (Picks becomes 1).
  EXPECT_FALSE(Form->SetLineSelected(0, true));
  EXPECT_EQ(Picks, 1);
  EXPECT_EQ(U8(Form->StatusText()), "Pozycja 1 nie ma towaru z kartoteki - przypisz towar („Przypisz towar...” albo „Nowy "
                                    "towar z pozycji...”), aby ją przyjąć.");
  EXPECT_TRUE(Form->StatusIsError());

  // With WODA picked, the same call assigns the product and selects the line.
  Pick = Woda;
  ASSERT_TRUE(Form->SetLineSelected(0, true));
  EXPECT_EQ(U8(Form->StatusText()), "Pozycja 1: WODA Woda - zaznaczona do przyjęcia.");
  EXPECT_EQ(Text(Lines(*Form)), "x|1|1|2,00|WODA Woda\nx|2|1|2,00|KAWA Kawa ziarnista");
  EXPECT_EQ(Form->SelectedLineIndex(), 0);

  // The space bar and a click of the "Przyjąć" cell toggle; Enter assigns.
  Form->LinesView()->setFocus();
  KeyClick(Form->LinesView(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_FALSE(Form->Purchases()[0].Lines[0].Selected);
  Pick = Kawa;
  KeyClick(Form->LinesView(), Qt::Key_Return);
  EXPECT_EQ(Form->Purchases()[0].Lines[0].ProductId, Kawa.Id);
  EXPECT_EQ(Picks, 3);
}

TEST_F(StockPurchaseForm, NewProductFromALine) {
  // A product already uses the line's code, so the new product gets the next free catalogue code
  // and keeps the line's code as its GTIN.
  SaveItem(pkGoods, QStringLiteral("5900000000008"), QStringLiteral("Zajęty kod"));
  Source->Invoices = {Invoice(40, {InvoiceLine(1, " 5900000000008 ", "  Herbata   zielona ", "4", "3.5", " op. ")})};
  const QString Next = FRepository->NextCode(FAlfa, pkGoods);
  auto Form = Window();
  TProduct Edited;
  // The editor stands for the product dialog: it saves the proposal and keeps it for checks. The
  // trimmed name, collapsed spaces, trimmed unit and the line's price come from the line.
  Form->SetProductEditor([&](TProduct& AProduct) {
    FRepository->SaveProduct(AProduct, QStringLiteral("Anna"));
    Edited = AProduct;
    return true;
  });
  ASSERT_TRUE(Form->CreateProduct());
  EXPECT_EQ(U8(Edited.Code), U8(Next)) << "the line's code is taken";
  EXPECT_EQ(U8(Edited.Gtin), "5900000000008");
  EXPECT_EQ(U8(Edited.Name), "Herbata zielona");
  EXPECT_EQ(U8(Edited.UnitName), "op.");
  EXPECT_EQ(Edited.PurchasePrice, C("3.5"));
  // The created product is assigned to the line and added to the window's product list.
  EXPECT_EQ(Form->Purchases()[0].Lines[0].ProductId, Edited.Id);
  EXPECT_EQ(U8(Form->StatusText()), U8(QStringLiteral("Dodano do kartoteki: %1.").arg(ProductCaption(Edited))));
  EXPECT_GE(IndexOfProduct(Form->Products(), Edited.Id), 0);

  // Without the add right in the catalogue the command is off.
  auto NoRight = Window(nullptr, Access({upView}, AllRights()));
  EXPECT_FALSE(NoRight->NewProductButton()->isEnabled());
  EXPECT_FALSE(NoRight->CreateProduct());
}

TEST_F(StockPurchaseForm, RealisesOrdersAndReportsShortages) {
  // A supplier order for 10 KAWA whose party name and tax-id formatting differ from the invoice is
  // still reported as realised by the receipt.
  TStockOrderRepository Orders(FRepository.get());
  TStockOrder O = InitStockOrder(FAlfa, sokSupplier, QDate(2025, 6, 1));
  O.Party = TStockParty::Make(0, QStringLiteral("Inna nazwa"), QStringLiteral("526-025-02-74"));
  O.Lines.append(InitStockOrderLine(Kawa.Id, C("10"), C("2"), QString(), Currency()));
  Orders.SaveOrder(O, QStringLiteral("Anna"));
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "", "5")})};
  auto Form = Window();
  ASSERT_TRUE(Form->Receive());
  EXPECT_EQ(U8(Form->StatusText()), U8(QStringLiteral("Zapisano PZ 1/2025 (przyjęte pozycje faktury: 1 z 1). Realizuje: "
                                                      "%1.").arg(StockOrderNumber(O))));

  // Goods issued, then the receipt reduced below them.
  const int32_t Rw = FRows->AddDocument(FAlfa, 2, D("2025-06-12"));
  FRows->AddLine(Rw, Kawa.Id, C("-4"), C("2"));
  FRepository->RebuildFifo({Kawa.Id});
  Source->Invoices[0].Lines[0].Quantity = C("2");
  Form->LoadPurchases();
  Form->SelectAllLines(true);
  // A failing memory is reported after the save and marks the status as an error, but does not
  // undo the PZ.
  Source->RememberFailure = QStringLiteral("Baza programu księgowego jest zablokowana.");
  ASSERT_TRUE(Form->Receive());
  EXPECT_TRUE(U8(Form->StatusText()).starts_with("Zapisano PZ 1/2025. Uwaga - stan poniżej zera: ")) << U8(Form->StatusText());
  EXPECT_TRUE(U8(Form->StatusText()).ends_with(" Nie zapamiętano towarów w pozycjach faktury: Baza programu księgowego jest "
                                               "zablokowana."))
      << U8(Form->StatusText());
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_EQ(Text(PzLines(40)), QStringLiteral("1|%1|2|2").arg(Kawa.Id).toStdString()) << "the receipt stays";
}

TEST_F(StockPurchaseForm, WithoutTheMemoryAndWithoutTheRight) {
  // A source without the product memory still receives normally; nothing is remembered.
  Plain->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "", "1")})};
  auto Form = Window(Plain);
  ASSERT_TRUE(Form->Receive());
  EXPECT_EQ(Text(PzLines(40)), QStringLiteral("1|%1|1|2").arg(Kawa.Id).toStdString());

  // Full catalogue rights but view-only stock rights make the window read-only: commands are
  // disabled and Receive refuses.
  auto View = Window(Plain, Access(AllRights(), {upView}));
  EXPECT_EQ(U8(View->StatusText()), "Tylko podgląd - brak uprawnienia do dokumentów magazynowych.");
  EXPECT_FALSE(View->StatusIsError());
  for (QPushButton* Button : {View->AssignButton(), View->ToggleButton(), View->SelectAllButton(), View->ReceiveButton()})
    EXPECT_FALSE(Button->isEnabled());
  EXPECT_FALSE(View->Receive());
  EXPECT_EQ(U8(View->StatusText()), "Tylko podgląd - przyjęcia są zablokowane.");
  EXPECT_TRUE(Source->Remembered.isEmpty());
  // A null source is rejected in the constructor.
  EXPECT_THROW({ TfrmStockPurchase Nil(nullptr, FRepository.get(), Alfa, FullAccess(), nullptr, QDate()); },
               EArgumentNilException);
}

TEST_F(StockPurchaseForm, DeliveriesWaitingForTheirInvoice) {
  // Four deliveries: Early and Late share the invoice's tax-id digits despite a prefix and spaces,
  // one has another tax id, and Nameless has no tax id and, after the update, no party name.
  const int32_t Early = Delivery(D("2025-06-01"), Supplier(), {{Kawa.Id, "4", "1"}}, QStringLiteral("WZ 77"));
  const int32_t Late = Delivery(D("2025-05-31"), TStockParty::Make(0, QStringLiteral("Inna"), QStringLiteral("PL 526 025 02 74")),
                                {{Kawa.Id, "2", "1"}});
  Delivery(D("2025-06-02"), TStockParty::Make(0, QStringLiteral("Obcy"), QStringLiteral("1234563218")), {{Kawa.Id, "1", "1"}});
  const int32_t Nameless = Delivery(D("2025-06-03"), TStockParty::Make(0, QStringLiteral("X"), QString()), {{Kawa.Id, "1", "1"}});
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET kontrahent_nazwa = NULL WHERE id = %1").arg(Nameless));
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "", "2")})};
  // The invoice's supplier id is 0 and its name differs, so candidates can only be found by tax
  // id.
  Source->Invoices[0].Supplier = QStringLiteral("X");
  Source->Invoices[0].SupplierId = 0;
  auto Form = Window();
  ASSERT_EQ(Form->Deliveries().size(), 4);
  QStringList Days;
  // The first two rows of the deliveries grid: the older delivery is 15 days old and passes the
  // 14-day remark, while the one at 14 days gets none.
  for (int Row = 0; Row < 2; ++Row)
    Days << Form->DeliveriesView()->ColumnAtPosition(TfrmStockPurchase::colDeliveryDays)->DisplayText(Row) + u'|' +
                Form->DeliveriesView()->ColumnAtPosition(TfrmStockPurchase::colDeliveryRemark)->DisplayText(Row);
  EXPECT_EQ(Text(Days), "15|ponad 14 dni bez faktury\n14|");
  TStockDocuments Open = Form->OpenDeliveries(Form->Purchases()[0]);
  ASSERT_EQ(Open.size(), 2) << "by tax-id digits; never the nameless one";
  // Candidates are ordered oldest first: Late, then Early.
  EXPECT_EQ(Open[0].Id, Late);
  EXPECT_EQ(Open[1].Id, Early);
  Form->TabsGroup()->SetTabIndex(TfrmStockPurchase::tabLines);
  EXPECT_TRUE(Form->LinkButton()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->LinkButton()->isEnabled());

  // The least mismatch is proposed; refusing links nothing.
  EXPECT_EQ(Form->LeastMismatchDelivery(Form->Purchases()[0], Open), 0);
  EXPECT_FALSE(Form->LinkDelivery());
  EXPECT_EQ(Questions.value(0), QStringLiteral("Połączyć fakturę FZ 40/2025 z przyjęciem z dostawy PZ 2/2025 z dnia %1 "
                                              "(dostawca Inna)? Ceny pozycji PZ zostaną ustawione z faktury.")
                                   .arg(TAppDateText::DateText(D("2025-05-31"))));
  EXPECT_EQ(U8(QuestionTitles.value(0)), "Przyjęcie z zakupu");
  EXPECT_FALSE(Form->WasSaved());
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE id_faktura_zakupu IS NOT NULL")), 0);
}

TEST_F(StockPurchaseForm, LinksAndUnlinksAnInvoice) {
  const int32_t Pz = Delivery(D("2025-06-01"), Supplier(), {{Kawa.Id, "2", "1"}, {Woda.Id, "5", "1"}});
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "", "2", "7"), InvoiceLine(2, "WODA", "", "5", "1.5"),
                                   InvoiceLine(3, "?", "?", "9")}),
                      Invoice(41, {InvoiceLine(1, "KAWA", "", "1")})};
  auto Form = Window();
  // The picker returns the first candidate, the only delivery here, without asking the user.
  Form->SetDeliveryPicker([](const TStockPurchase&, const TStockDocuments& ACandidates, int32_t& AId) {
    AId = ACandidates.value(0).Id;
    return true;
  });
  // Matched quantities agree (2 and 5) and the third line has no product, so linking asks nothing
  // and sets the PZ prices from the invoice to 7 and 1.5.
  ASSERT_TRUE(Form->LinkDelivery());
  EXPECT_EQ(U8(Form->StatusText()), "Faktura FZ 40/2025 dołączona do PZ 1/2025 - ceny pozycji z faktury.");
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_EQ(Form->Document().Id, Pz);
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT id_towar, cena FROM magazyn_pozycja WHERE id_magazyn_dokument = %1 "
                                     "ORDER BY kolejnosc").arg(Pz))),
            QStringLiteral("%1|7\n%2|1.5").arg(Kawa.Id).arg(Woda.Id).toStdString());
  EXPECT_EQ(U8(Form->PurchasesView()->ColumnAtPosition(TfrmStockPurchase::colPurchaseDocument)->DisplayText(0)),
            "PZ 1/2025 (z dostawy)");
  // A linked invoice cannot be received as its own PZ until it is unlinked, and it cannot be
  // linked twice.
  EXPECT_FALSE(Form->ReceiveButton()->isEnabled());
  EXPECT_FALSE(Form->Receive());
  EXPECT_EQ(U8(Form->StatusText()), "Faktura FZ 40/2025 jest dołączona do przyjęcia z dostawy PZ 1/2025 - towar przyjęto w "
                                    "magazynie WMS. Aby przyjąć ją zwykłym PZ, najpierw „Odłącz PZ z dostawy”.");
  EXPECT_FALSE(Form->LinkDelivery());
  EXPECT_EQ(U8(Form->StatusText()), "Faktura FZ 40/2025 jest już dołączona do przyjęcia z dostawy PZ 1/2025.");

  // The other invoice of the supplier finds no delivery left.
  ASSERT_TRUE(Form->SelectPurchase(41));
  EXPECT_FALSE(Form->LinkDelivery());
  EXPECT_EQ(U8(Form->StatusText()), "Brak przyjęć z dostawy bez faktury od dostawcy Hurtownia.");
  ASSERT_TRUE(Form->Receive());
  EXPECT_FALSE(Form->LinkDelivery());
  EXPECT_EQ(U8(Form->StatusText()), "Faktura FZ 41/2025 ma własny dokument PZ 2/2025 - nie łączy się jej z przyjęciem z "
                                    "dostawy.");

  ASSERT_TRUE(Form->SelectPurchase(40));
  // The first unlink question is refused through the empty queue; the scripted "yes" then unlinks,
  // and the PZ keeps the invoice price of 7.
  EXPECT_FALSE(Form->UnlinkDelivery());
  EXPECT_EQ(U8(Questions.value(0)), "Odłączyć fakturę FZ 40/2025 od przyjęcia z dostawy PZ 1/2025? Ceny pozycji PZ zostaną.");
  Answers = {mrYes};
  ASSERT_TRUE(Form->UnlinkDelivery());
  EXPECT_EQ(U8(Form->StatusText()), "Faktura FZ 40/2025 odłączona od przyjęcia z dostawy PZ 1/2025.");
  EXPECT_TRUE(Form->Purchases()[0].DeliveryIds.isEmpty());
  EXPECT_EQ(Amount(QStringLiteral("SELECT cena FROM magazyn_pozycja WHERE id_magazyn_dokument = %1 AND kolejnosc = 1").arg(Pz)),
            C("7"));
}

TEST_F(StockPurchaseForm, SurplusAndShortageOfALink) {
  const int32_t Pz = Delivery(D("2025-06-01"), Supplier(), {{Kawa.Id, "1", "1"}, {Woda.Id, "5", "1"}});
  // The invoice has 2 + 2 KAWA against 1 in the delivery, a surplus of 3, and 3 WODA against 5, a
  // shortage. The shortage is only reported.
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "", "2", "1.0002"), InvoiceLine(2, "KAWA", "", "2", "1.0003"),
                                   InvoiceLine(3, "WODA", "", "3", "1")})};
  auto Form = Window();
  Form->SetDeliveryPicker([Pz](const TStockPurchase&, const TStockDocuments&, int32_t& AId) {
    AId = Pz;
    return true;
  });
  // The surplus question is refused through the empty queue, so the link is made with the surplus
  // left out and the status marked as an error.
  ASSERT_TRUE(Form->LinkDelivery());
  EXPECT_EQ(U8(Questions.value(0)), "Faktura FZ 40/2025 ma więcej towaru niż przyjęcie z dostawy PZ 1/2025 (pozycji z "
                                    "nadwyżką: 1). Przyjąć nadwyżkę jako PZ z faktury?");
  EXPECT_EQ(U8(Form->StatusText()), "Faktura FZ 40/2025 dołączona do PZ 1/2025 - ceny pozycji z faktury. Nadwyżka faktury "
                                    "nieprzyjęta (pozycji: 1). Uwaga - faktura ma mniej towaru niż przyjęcie z dostawy: "
                                    "WODA Woda (faktura 3, PZ 5).");
  EXPECT_TRUE(Form->StatusIsError());

  // Yes receives the surplus at the invoice's average price, halves to even.
  Answers = {mrYes, mrYes};
  ASSERT_TRUE(Form->UnlinkDelivery());
  ASSERT_TRUE(Form->LinkDelivery());
  EXPECT_TRUE(U8(Form->StatusText()).find(" Nadwyżka faktury przyjęta: PZ 2/2025.") != std::string::npos)
      << U8(Form->StatusText());
  EXPECT_EQ(Text(PzLines(40)), QStringLiteral("2|%1|3|1.0002").arg(Kawa.Id).toStdString());
  EXPECT_EQ(U8(Form->PurchasesView()->ColumnAtPosition(TfrmStockPurchase::colPurchaseDocument)->DisplayText(0)),
            "PZ 2/2025, PZ 1/2025 (z dostawy)");
}

// Through the window table: the import shows only with a source, and its receipt comes back focused.
TEST_F(StockPurchaseForm, TheDocumentsWindowOffersTheImportWithASource) {
  TUser Clerk;
  Clerk.Id = 2;
  Clerk.Login = QStringLiteral("anna");
  Clerk.FullName = QStringLiteral("Anna Nowak");
  Clerk.Permissions = TFunctionPermissions{TFunctionPermission{StockFunctionCode, {upView, upAdd}}};
  TStockWindows Table;
  Table.SetSession(FRepository.get(), Alfa, Clerk);
  // Pass 0 sets no purchase source and pass 1 sets a factory that returns a null pointer; neither
  // may show the import button or its hint in the empty-list text.
  for (int Hook = 0; Hook < 2; ++Hook) {
    if (Hook == 1) Table.SetPurchaseSource([] { return TStockPurchaseSourcePtr(); });
    std::unique_ptr<TfrmStockDocuments> Documents(static_cast<TfrmStockDocuments*>(TfrmStockDocuments::Create(Table)));
    EXPECT_FALSE(Documents->ImportButton()->isVisibleTo(Documents.get())) << Hook;
    EXPECT_FALSE(Documents->EmptyListText().contains(QStringLiteral("zakupy - przyjęciem z faktury zakupu (PZ). ")));
  }
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "", "2")})};
  // A factory that returns the memory source makes the documents window offer the import.
  Table.SetPurchaseSource([this] { return TStockPurchaseSourcePtr(Source); });
  std::unique_ptr<TfrmStockDocuments> Documents(static_cast<TfrmStockDocuments*>(TfrmStockDocuments::Create(Table)));
  Documents->show();
  EXPECT_TRUE(Documents->ImportButton()->isVisibleTo(Documents.get()));
  EXPECT_EQ(U8(Documents->ImportButton()->text()), "Przyjęcie z zakupu (PZ)...");
  EXPECT_TRUE(Documents->EmptyListText().contains(QStringLiteral("zakupy - przyjęciem z faktury zakupu (PZ). ")));
  // OnWindow receives the dialog the documents window opens. It receives the invoice there and
  // closes, so ImportPurchase returns with the new PZ focused in the list.
  OnWindow = [](QDialog& ADialog) {
    auto* Window = qobject_cast<TfrmStockPurchase*>(&ADialog);
    EXPECT_NE(Window, nullptr);
    if (Window) {
      EXPECT_TRUE(Window->Receive());
    }
    return int(TfrmStockPurchase::mrClose);
  };
  ASSERT_TRUE(Documents->ImportPurchase());
  const int Focused = Documents->SelectedIndex();
  ASSERT_GE(Focused, 0);
  EXPECT_EQ(U8(StockDocumentNumber(Documents->Items()[Focused])), "PZ 1/2025");
}

TEST_F(StockPurchaseForm, DrawnForALook) {
  // Images are drawn only when a folder is configured; otherwise the test is skipped.
  if (PngFolder().isEmpty()) GTEST_SKIP() << "VARENTA_STOCKUI_PNG not set";
  QDir().mkpath(PngFolder());
  Delivery(D("2025-05-20"), Supplier(), {{Kawa.Id, "2", "1"}}, QStringLiteral("WZ 12/05"));
  Source->Invoices = {Invoice(40, {InvoiceLine(1, "KAWA", "Kawa ziarnista 1 kg", "2", "31.5"),
                                   InvoiceLine(2, "X-1", "Filtry papierowe", "10", "0.35", "op."),
                                   InvoiceLine(3, "5901234123457", "Woda mineralna 1,5 l", "24", "1.1")}),
                      Invoice(41, {InvoiceLine(1, "WODA", "Woda", "6")})};
  auto Form = Window();
  // Each of the two sizes is drawn on all three tabs, giving six images named by width and tab.
  for (const QSize Size : {QSize(1100, 700), QSize(800, 480)}) {
    Form->resize(Size);
    const QString Name = QStringLiteral("purchase-%1").arg(Size.width());
    Form->TabsGroup()->SetTabIndex(TfrmStockPurchase::tabPurchases);
    Draw(*Form, Name + QStringLiteral("-invoices"));
    Form->TabsGroup()->SetTabIndex(TfrmStockPurchase::tabLines);
    Draw(*Form, Name + QStringLiteral("-lines"));
    Form->TabsGroup()->SetTabIndex(TfrmStockPurchase::tabDeliveries);
    Draw(*Form, Name + QStringLiteral("-deliveries"));
  }
}
