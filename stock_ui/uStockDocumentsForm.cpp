/*
 * Shows the warehouse documents of one company as a filterable list and routes every command
 * through replaceable function slots: document editor, purchase import, assembly, invoicing,
 * printing, confirmation and the tool windows. The constructor builds the command row, the date
 * and kind filters and the grid while FLoading is set, installs default slots that open the
 * concrete windows, and ends with the first LoadDocuments. LoadDocuments is the single refresh
 * path: it queries the repository, trims the result to the date range, fills the grid, totals the
 * values, restores focus and calls UpdateButtons. Commands read the focused or selected headers
 * from FItems, refetch full documents by id where they need them, call a slot and reload. Each
 * slot setter shows or hides its button according to whether the slot is empty, and every handler
 * tolerates an empty slot.
 */
#include "stock_ui/uStockDocumentsForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock/uStockInventoryRepository.h"
#include "stock_ui/uStockAssemblyForm.h"
#include "stock_ui/uStockBatchesForm.h"
#include "stock_ui/uStockDocumentForm.h"
#include "stock_ui/uStockInventoriesForm.h"
#include "stock_ui/uStockPrints.h"
#include "stock_ui/uStockPurchaseForm.h"
#include "stock_ui/uStockTurnoverForm.h"
#include "stock_ui/uWarehousesForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uPrintReport.h"

#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The order defines the kind filter items: item 0 is "all", items 1 to 7 are these kinds in this
// order, and the combined assembly item follows. KindsOfItem and ItemOfKinds translate with
// position + 1, so reordering this array changes what every item filters.
constexpr TStockDocumentKind KKinds[] = {sdkReceipt,  sdkIssue,       sdkPurchase, sdkSale,
                                         sdkAssembly, sdkDisassembly, sdkTransfer};
// Must equal the length of KKinds, because BuildFilters iterates the array while KindsOfItem and
// ItemOfKinds bound themselves by this count.
constexpr int KKindCount = 7;
// The set behind the combined filter item. ItemOfKinds tests it before the single kinds, so the
// pair maps to its own item rather than to "all".
const TStockDocumentKinds KAssemblyKinds{sdkAssembly, sdkDisassembly};

// Two parties are one when their ids are equal and not 0, or both lack an id and the names are equal
// without regard to case.
bool SameParty(const TStockParty& A, const TStockParty& B) {
  // When either side has an id, only the ids decide. A party with id 5 and a party with the same
  // name but id 0 therefore differ.
  if (A.Id != 0 || B.Id != 0) return A.Id == B.Id;
  return A.Name.compare(B.Name, Qt::CaseInsensitive) == 0;
}

// Classifies a caught exception by rethrowing it. It returns true with the message for the two
// repository error types and false for anything else, which lets the caller rethrow. The caller
// passes std::current_exception() from inside a catch block, so the pointer is never empty.
bool IsRepositoryError(const std::exception_ptr& AError, QString& AMessage) {
  try {
    std::rethrow_exception(AError);
  } catch (const EProductError& E) {
    AMessage = E.Message();
    return true;
  } catch (const ECompanyError& E) {
    AMessage = E.Message();
    return true;
  } catch (...) {
    return false;
  }
}

// The window of a window-table entry, with the table's hooks; freed again when a hook raises.
QWidget* NewWindow(TStockWindows& AWindows, bool AAssemblyOnly) {
  // Created without a parent, so the caller owns the window. An invalid Today makes the
  // constructor fall back to the current date.
  auto* form = new TfrmStockDocuments(nullptr, AWindows.Products(), AWindows.Company(), AWindows.Access(),
                                      AWindows.Today(), AAssemblyOnly);
  // Any setter below may raise. Since the form has no parent, nothing else would free it, so the
  // catch deletes it and rethrows.
  try {
    if (AWindows.Parties()) form->SetParties(AWindows.Parties());
    if (AWindows.Invoicing()) form->SetInvoicing(AWindows.Invoicing());
    if (AWindows.JpkMagInvoices()) form->SetJpkMagInvoices(AWindows.JpkMagInvoices());
    if (AWindows.JpkMagTaxOffice()) form->SetJpkMagTaxOffice(AWindows.JpkMagTaxOffice());
    form->SetJpkMagCounts(AWindows.JpkMagCounts());
    // PurchaseSource is a factory called once here. The import button appears only when it returns
    // a non-null source. The lambda captures its own repository, company, access and source, so it
    // does not refer back to AWindows later.
    if (AWindows.PurchaseSource())
      if (TStockPurchaseSourcePtr source = AWindows.PurchaseSource()())
        form->SetPurchaseImport([repository = AWindows.Products(), company = AWindows.Company(),
                                 access = AWindows.Access(), source](TStockDocument& ADocument) {
          // The purchase window fills ADocument. ImportPurchase then treats a true result with a
          // nonzero Id as a stored document.
          return TfrmStockPurchase::Execute(repository, company, access, source, ADocument);
        });
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

}  // namespace

TfrmStockDocuments::TfrmStockDocuments(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                       const TProductAccess& AAccess, const QDate& AToday, bool AAssemblyOnly)
    : TAppCodeForm(AOwner,
                   AAssemblyOnly ? QString::fromUtf8("Kompletacja towarów") : QStringLiteral("Magazyn - dokumenty"),
                   Format(QStringLiteral("%s (NIP %s)"), ACompany.ShortName, CompanyNipText(ACompany))),
      FRepository(ARepository), FCompany(ACompany), FAccess(AAccess),
      FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  // Raised before any control exists, so a failed construction leaves no half-built layout.
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Okno magazynu wymaga repozytorium kartoteki."));
  setObjectName(QStringLiteral("frmStockDocuments"));
  // Building the filters and the grid can emit change signals. The handlers skip loading while
  // FLoading is set, so nothing reads FItems or FColumns before they exist; the final
  // LoadDocuments does the first load.
  FLoading = true;
  BuildCommands();
  BuildFilters();
  BuildGrid();
  FSummary = AddSummaryLabel(Body());
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  {
    // Sets the starting kind item without emitting currentIndexChanged.
    const QSignalBlocker blocker(FKind);
    FKind->setCurrentIndex(AAssemblyOnly ? kindAssembly : kindAll);
  }
  // The parties slot is read each time the editor runs, so a SetParties call after construction
  // (as in NewWindow) still takes effect. Parties are fetched only for external issues.
  FEditor = [this](TStockDocument& ADocument) {
    QList<TStockParty> parties;
    if (IsExternalIssue(ADocument) && FParties) parties = FParties();
    return TfrmStockDocument::Execute(FRepository, FCompany, ADocument, FAccess, parties);
  };
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Magazyn"), false, QString::fromUtf8("Usuń"));
  };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  // Cleared before the setters below, because they call UpdateButtons and may rewrite the summary.
  FLoading = false;
  // Empty import and invoicing slots hide both buttons. With FItems still empty, SetPurchaseImport
  // also shows the empty-list text for the "no import" case.
  SetPurchaseImport({});
  SetInvoicing({});
  // Hides every tool button first. The Set* calls below show those whose slot they fill, so the
  // JPK_MAG button stays hidden when JpkMagOpener is empty.
  for (QPushButton* button : {FAssemblyButton, FDisassemblyButton, FWarehousesButton, FTurnoverButton, FJpkMagButton,
                              FInventoryButton, FBatchesButton})
    ShowSlotButton(button, false);
  SetAssemblyEditor([this](bool ADisassembly, TStockDocument& ADocument) {
    return TfrmStockAssembly::Execute(FRepository, FCompany, FAccess, ADisassembly, FToday, ADocument, 0);
  });
  SetWarehousesEditor([this] { TfrmWarehouses::Execute(FRepository, FCompany, FAccess); });
  SetTurnoverReport([this] { TfrmStockTurnover::Execute(FRepository, FCompany); });
  SetBatchesProc([this] { TfrmStockBatches::Execute(FRepository, FCompany); });
  SetInventoryProc([this] {
    // An inventory repository over the shared product repository is created for each opening of
    // the inventory window and lives only while that window runs.
    TStockInventoryRepository inventories(FRepository);
    TfrmStockInventories::Execute(&inventories, FCompany, FAccess);
  });
  // The lambda reads the tax-office hook, invoices and counts at click time, so values set after
  // construction by NewWindow are the ones passed to the opener.
  if (TStockJpkMagOpenFunc opener = JpkMagOpener)
    SetJpkMagProc([this, opener] {
      const QString code = FJpkMagTaxOffice ? FJpkMagTaxOffice() : QString();
      opener(FRepository, FCompany, FJpkMagInvoices, code, FAccess.UserName, FJpkMagCounts, FAccess);
    });
  resize(TAppFont::Px(this, 1100), TAppFont::Px(this, 600));
  TAppScale::ScaleForm(this);
  // With nothing focused yet, 0 makes LoadDocuments focus the first row, if there is one.
  LoadDocuments(0);
}

TfrmStockDocuments::~TfrmStockDocuments() = default;

QWidget* TfrmStockDocuments::Create(TStockWindows& AWindows) { return NewWindow(AWindows, false); }

QWidget* TfrmStockDocuments::CreateAssembly(TStockWindows& AWindows) { return NewWindow(AWindows, true); }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockDocuments::BuildCommands() {
  // Buttons appear in the order of the add calls below. All but Refresh are kept in fields so
  // UpdateButtons and the slot setters can enable or hide them.
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  auto add = [&](const char* AName, const QString& ACaption, TAppIcon AIcon, const QString& AHint,
                 std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, row, QString::fromLatin1(AName), ACaption, AIcon, AHint,
                                      std::move(AOnClick));
  };
  FReceiptButton = add("btnReceipt", QString::fromUtf8("Przyjęcie (PW)"), aiAdd, {}, [this] { AddReceipt(); });
  FIssueButton = add("btnIssue", QString::fromUtf8("Rozchód (RW)"), aiDelete, {}, [this] { AddIssue(); });
  FExternalIssueButton =
      add("btnExternalIssue", QStringLiteral("Wydanie (WZ)"), aiWarehouse,
          QString::fromUtf8("Wydanie zewnętrzne bez faktury dla odbiorcy - fakturę wystawia się później („Faktura do "
                            "WZ...”)"),
          [this] { AddExternalIssue(); });
  FInvoiceButton = add("btnInvoice", QStringLiteral("Faktura do WZ..."), aiBilling,
                       QString::fromUtf8("Faktura sprzedaży do zaznaczonych wydań zewnętrznych jednego odbiorcy (Ctrl / "
                                         "Shift + klik - kilka wydań)"),
                       [this] { InvoiceIssues(); });
  FImportButton = add("btnImport", QString::fromUtf8("Przyjęcie z zakupu (PZ)..."), aiDownload,
                      QString::fromUtf8("Przyjęcie towaru z faktury zakupu - zaznaczone pozycje faktury (towar bez "
                                        "faktury - PW)"),
                      [this] { ImportPurchase(); });
  FAssemblyButton = add("btnAssembly", QStringLiteral("Kompletacja"), aiAssembly, {}, [this] { Assemble(false); });
  FDisassemblyButton = add("btnDisassembly", QStringLiteral("Dekompletacja"), aiAssembly, {}, [this] { Assemble(true); });
  FTransferButton =
      add("btnTransfer", QString::fromUtf8("Przesunięcie (MM)"), aiWarehouse, {}, [this] { AddTransfer(); });
  FWarehousesButton = add("btnWarehouses", QStringLiteral("Magazyny..."), aiWarehouse, {}, [this] { EditWarehouses(); });
  FOpenButton = add("btnOpen", QString::fromUtf8("Otwórz"), aiEdit, {}, [this] { OpenDocument(); });
  FDeleteButton = add("btnDelete", QString::fromUtf8("Usuń"), aiDelete, {}, [this] { DeleteDocument(); });
  FPrintButton = add("btnPrint", QStringLiteral("Drukuj"), aiPrint, {}, [this] { PrintDocument(); });
  FStockButton = add("btnStock", QStringLiteral("Stan magazynu"), aiPrint, {}, [this] { PrintStock(QDate()); });
  FTurnoverButton = add("btnTurnover", QStringLiteral("Obroty towarów..."), aiPrint,
                        QString::fromUtf8("Stan na początek, przychody, rozchody i stan na koniec okresu - ilości i "
                                          "wartości, podział na rodzaje dokumentów; wydruk i zapis CSV"),
                        [this] {
                          // The button is hidden while the slot is empty, but the guard also
                          // covers a direct click call.
                          if (FTurnoverReport) FTurnoverReport();
                        });
  FJpkMagButton = add("btnJpkMag", QStringLiteral("JPK_MAG..."), aiServer,
                      QString::fromUtf8("Plik JPK_MAG na żądanie organu podatkowego (art. 193a Ordynacji podatkowej): "
                                        "dokumenty magazynu w okresie, sprawdzenie ze schematem MF, zapis pliku XML"),
                      [this] { OpenJpkMag(); });
  FInventoryButton = add("btnInventory", QStringLiteral("Inwentaryzacja..."), aiVerify,
                         QString::fromUtf8("Arkusze spisu w dowolnym dniu (magazyn, grupa), spis także czytnikiem "
                                           "kodów; zamknięcie - PW nadwyżek i RW niedoborów"),
                         [this] {
                           // The list is reloaded after the inventory window closes because that
                           // window may have stored documents.
                           if (!FInventoryProc) return;
                           FInventoryProc();
                           LoadDocuments(0);
                         });
  FBatchesButton = add("btnBatches", QString::fromUtf8("Partie towarów..."), aiPrint,
                       QString::fromUtf8("Partie w magazynie (wycena FIFO): numer partii, data ważności, pozostała "
                                         "ilość i wartość; partie po terminie i kończące się"),
                       [this] {
                         if (FBatchesProc) FBatchesProc();
                       });
  // Refresh is not kept in a field, so UpdateButtons never disables it.
  add("btnRefresh", QString::fromUtf8("Odśwież"), aiRefresh, {}, [this] { LoadDocuments(0); });
}

void TfrmStockDocuments::BuildFilters() {
  TAppLayoutGroup* row = TAppDateRangeFilter::AddPanel(Body());
  row->SetWrapItems(true);
  // The range starts as the current year, measured from FToday rather than from the system clock.
  FDates = new TAppDateRangeFilter(this, row, QStringLiteral("Data dokumentu:"), drpThisYear, {}, FToday);
  QStringList kinds{QStringLiteral("Wszystkie rodzaje")};
  // Builds item 0 and items 1 to KKindCount in KKinds order, followed by the combined item. The
  // indexes must stay aligned with kindAll, kindAssembly and KindsOfItem.
  for (TStockDocumentKind kind : KKinds)
    kinds << Format(QStringLiteral("%s (%s)"), StockDocumentKindText(kind), StockDocumentKindCode(kind));
  kinds << QStringLiteral("Kompletacja i dekompletacja");
  FKind = AddCombo(row, QStringLiteral("Rodzaj:"), kinds, 260);
  FKind->setObjectName(QStringLiteral("cbKind"));
  FGridSearch = new TAppGridSearch(this, row, {}, 200);
  // Changes made under FLoading are ignored. SetFilter and ShowSavedDocument adjust both filters
  // and then load exactly once.
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] {
    if (!FLoading) LoadDocuments(0);
  });
  connect(FKind, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) LoadDocuments(0);
  });
}

void TfrmStockDocuments::BuildGrid() {
  FGrid = AddGrid(Body(), FView, 360);
  FGrid->setObjectName(QStringLiteral("grdDocuments"));
  FView->setObjectName(QStringLiteral("tvDocuments"));
  // Multi-selection lets InvoiceIssues collect several external issues for one invoice.
  FView->SetMultiSelect(true);
  // Written straight into the cells, without variants: the list may hold a hundred thousand rows.
  using TCell = TAppGridCell;
  using TDocument = TStockDocument;
  // Columns are added under the enum positions. colId holds the key that every focus and lookup
  // helper in this file reads back.
  FColumns = std::make_unique<TAppGridColumns<TDocument>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TDocument& D, TCell& C) { C.Integer(D.Id); }})
      .Add(colNumber, {.Caption = QStringLiteral("Numer"), .Width = 110,
                       .Write = [](const TDocument& D, TCell& C) { C.Text(StockDocumentNumber(D)); }})
      .Add(colDate, {.Caption = QStringLiteral("Data"), .Width = 80, .Kind = gckDate,
                     .Write = [](const TDocument& D, TCell& C) { C.Date(D.Date); }})
      .Add(colKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 160,
                     .Write = [](const TDocument& D, TCell& C) { C.Text(StockDocumentTitle(D)); }})
      .Add(colDescription, {.Caption = QStringLiteral("Opis"), .Width = 220,
                            .Write = [](const TDocument& D, TCell& C) { C.Text(D.Description); }})
      .Add(colSource, {.Caption = QStringLiteral("Faktura / spis"), .Width = 130,
                       .Write = [](const TDocument& D, TCell& C) {
                         // An external issue that is not a receipt-sale issue shows its
                         // InvoiceNumber here. Every other document shows its SourceNumber.
                         C.Text(IsExternalIssue(D) && !IsReceiptSaleIssue(D) ? D.InvoiceNumber : D.SourceNumber);
                       }})
      .Add(colLines, {.Caption = QStringLiteral("Pozycje"), .Type = gvInteger, .Width = 60,
                      .Write = [](const TDocument& D, TCell& C) { C.Integer(D.LineCount); }})
      .Add(colIncome, {.Caption = QString::fromUtf8("Przychód"), .Type = gvCurrency, .Width = 100,
                       .Format = QStringLiteral(",0.00"),
                       .Write = [](const TDocument& D, TCell& C) { C.Money(D.IncomeValue); }})
      .Add(colOutcome, {.Caption = QString::fromUtf8("Rozchód"), .Type = gvCurrency, .Width = 100,
                        .Format = QStringLiteral(",0.00"),
                        .Write = [](const TDocument& D, TCell& C) { C.Money(D.OutcomeValue); }})
      .Add(colCreatedBy, {.Caption = QString::fromUtf8("Utworzył"), .Width = 130,
                          .Write = [](const TDocument& D, TCell& C) { C.Text(D.CreatedBy); }})
      .Add(colWarehouse, {.Caption = QStringLiteral("Magazyn"), .Width = 160,
                          .Write = [](const TDocument& D, TCell& C) {
                            // A transfer shows its source and target warehouses joined by an
                            // arrow. Other kinds show only their warehouse.
                            C.Text(D.Kind == sdkTransfer ? D.WarehouseName + QString::fromUtf8(" → ") + D.TargetWarehouseName
                                                         : D.WarehouseName);
                          }})
      .Add(colParty, {.Caption = QStringLiteral("Odbiorca"), .Width = 200,
                      .Write = [](const TDocument& D, TCell& C) {
                        // Rows without a party name get an empty cell instead of the Caption of an
                        // empty party.
                        C.Text(D.Party.Name.isEmpty() ? QString() : D.Party.Caption());
                      }});
  FColumns->Build(FView);
  FGridSearch->AddView(FView);
  // Focus changes during a fill are skipped. LoadDocuments calls UpdateButtons once when it
  // finishes.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  // Opening a row goes through OpenDocument, the same path as the Open button.
  OpenGridRowsWith(FView, [this] { OpenDocument(); });
}

QWidget* TfrmStockDocuments::InitialControl() { return FView; }

// ---------------------------------------------------------------------------------------------------------
// Filters

TStockDocumentKinds TfrmStockDocuments::KindsOfItem(int AIndex) {
  // Items 1 to KKindCount give one kind each; for example, item 3 gives KKinds[2], sdkPurchase.
  // The combined item gives both assembly kinds. Any other index, including "all" and -1, gives an
  // empty set, which LoadDocuments passes on and ShowSavedDocument treats as "no kind filter".
  if (AIndex >= 1 && AIndex <= KKindCount) return TStockDocumentKinds{KKinds[AIndex - 1]};
  if (AIndex == kindAssembly) return KAssemblyKinds;
  return {};
}

int TfrmStockDocuments::ItemOfKinds(TStockDocumentKinds AKinds) {
  // The reverse mapping. A set that is neither the assembly pair nor exactly one listed kind, such
  // as {sdkReceipt, sdkIssue}, falls back to "all".
  if (AKinds == KAssemblyKinds) return kindAssembly;
  for (int i = 0; i < KKindCount; ++i)
    if (AKinds == TStockDocumentKinds{KKinds[i]}) return i + 1;
  return kindAll;
}

// A year below 1 selects every date; otherwise the whole calendar year is selected. Both controls
// change under FLoading, so the list loads once, at the end.
void TfrmStockDocuments::SetFilter(int AYear, TStockDocumentKinds AKinds) {
  FLoading = true;
  FKind->setCurrentIndex(ItemOfKinds(AKinds));
  FDates->SetRange(AYear < 1 ? TAppDateRange::All() : TAppDateRange::Make(QDate(AYear, 1, 1), QDate(AYear, 12, 31)));
  FLoading = false;
  LoadDocuments(0);
}

// ---------------------------------------------------------------------------------------------------------
// List

void TfrmStockDocuments::LoadDocuments(int32_t ASelectId) {
  // With 0, the key of the currently focused row is kept, so a plain reload leaves focus where it
  // was.
  if (ASelectId == 0) ASelectId = static_cast<int32_t>(FocusedGridKey(FView, colId));
  const TAppDateRange range = FDates->Range();
  // The year goes to the repository only when both ends of the range lie in the same year; a range
  // from March to June gives that year, and one from December to January gives 0. The removeIf
  // below then keeps only documents dated inside the range.
  const int year = range.DateFrom.isValid() && range.DateTo.isValid() && range.DateFrom.year() == range.DateTo.year()
                       ? range.DateFrom.year()
                       : 0;
  // Filtered in place: a copy of 100,000 headers costs more than the grid.
  FItems = FRepository->GetDocuments(FCompany.Id, year, KindsOfItem(FKind->currentIndex()));
  // An "all dates" range skips the date filter entirely.
  if (!range.IsAll()) FItems.removeIf([&range](const TStockDocument& ADocument) { return !range.Contains(ADocument.Date); });

  // Set while filling so that grid focus signals do not run UpdateButtons once per row.
  FLoading = true;
  Currency income, outcome;
  FColumns->Fill(FView, FItems);
  for (const TStockDocument& document : FItems) {
    income += document.IncomeValue;
    outcome += document.OutcomeValue;
  }
  // Focus goes to the first row when no id was requested or the requested one is no longer listed.
  // An empty list leaves nothing focused.
  if (!FItems.isEmpty() && (ASelectId == 0 || !LocateGridKey(FView, ASelectId, colId))) FView->FocusRecord(0);
  FLoading = false;

  ShowSummary(FItems.isEmpty() ? EmptyListText()
                               : Format(QString::fromUtf8("Dokumentów: %d. Wartość przychodów: %s, rozchodów: %s "
                                                          "(według cen zakupu)."),
                                        static_cast<int>(FItems.size()), MoneyText(income), MoneyText(outcome)));
  UpdateButtons();
}

// The text mentions PZ only when a purchase import slot exists. For that reason SetPurchaseImport
// rewrites the summary when the list is empty.
QString TfrmStockDocuments::EmptyListText() const {
  return QString::fromUtf8("Brak dokumentów w wybranym okresie - stan początkowy wprowadź przyjęciem wewnętrznym (PW), ") +
         (FPurchaseImport ? QString::fromUtf8("zakupy - przyjęciem z faktury zakupu (PZ). ")
                          : QString::fromUtf8("także towar bez faktury zakupu. ")) +
         QString::fromUtf8("Wydania ze sprzedaży powstają z faktur.");
}

QString TfrmStockDocuments::SummaryText() const { return FSummary->text(); }

void TfrmStockDocuments::ShowSummary(const QString& AText) {
  FSummary->SetText(AText);
  FSummary->setToolTip(AText);
}

// Maps the focused row's key back to a position in FItems. A key of 0 or less, as when no row is
// focused, gives -1. The index stays valid only until the next LoadDocuments replaces FItems.
int TfrmStockDocuments::SelectedIndex() const {
  const qint64 id = FocusedGridKey(FView, colId);
  return id > 0 ? IndexOfStockDocument(FItems, static_cast<int32_t>(id)) : -1;
}

// Ids missing from FItems are skipped. When the selection yields nothing, the focused row alone is
// returned, so a single focused issue still counts as a selection.
QList<int> TfrmStockDocuments::SelectedIndexes() const {
  QList<int> result;
  for (int record : FView->SelectedRecordIndexes()) {
    const qint64 id = GridValue(FView, record, colId).toLongLong();
    const int index = IndexOfStockDocument(FItems, static_cast<int32_t>(id));
    if (index >= 0) result.append(index);
  }
  if (result.isEmpty() && SelectedIndex() >= 0) result.append(SelectedIndex());
  return result;
}

// Ids of 0 or less are never located. The buttons are updated whether or not the id was found.
bool TfrmStockDocuments::SelectDocument(int32_t AId) {
  const bool found = AId > 0 && LocateGridKey(FView, AId, colId);
  UpdateButtons();
  return found;
}

// Copies the listed header from FItems. Commands that work on the full document refetch it with
// FindDocument.
bool TfrmStockDocuments::FocusedDocument(TStockDocument& ADocument) const {
  const int index = SelectedIndex();
  if (index < 0) return false;
  ADocument = FItems[index];
  return true;
}

void TfrmStockDocuments::UpdateButtons() {
  const bool canAdd = CanAddStock(FAccess);
  for (QPushButton* button : {FReceiptButton, FIssueButton, FAssemblyButton, FDisassemblyButton, FTransferButton,
                              FExternalIssueButton})
    SetControlEnabled(button, canAdd);
  SetControlEnabled(FImportButton, canAdd && static_cast<bool>(FPurchaseImport));
  TStockDocument document;
  const bool focused = FocusedDocument(document);
  // Enabling follows only the focused row, while InvoiceIssues checks the whole selection through
  // InvoiceSelectionError.
  SetControlEnabled(FInvoiceButton, FInvoicing && focused && IsExternalIssue(document) &&
                                        !IsReceiptSaleIssue(document) && !IsInvoicedIssue(document));
  SetControlEnabled(FOpenButton, focused);
  // Delete is disabled for documents locked by their source and for invoiced issues, the same two
  // cases DeleteDocument rejects with a status message.
  SetControlEnabled(FDeleteButton, CanDeleteStock(FAccess) && focused && !IsLockedBySource(document) &&
                                       !IsInvoicedIssue(document));
}

// ---------------------------------------------------------------------------------------------------------
// Slots

void TfrmStockDocuments::ShowSlotButton(QPushButton* AButton, bool AVisible) { SetControlVisible(AButton, AVisible); }

// After any setter runs, the button is visible exactly when its slot is non-empty.
void TfrmStockDocuments::SetWindowSlot(TStockWindowProc& ASlot, TStockWindowProc AProc, QPushButton* AButton) {
  ASlot = std::move(AProc);
  ShowSlotButton(AButton, static_cast<bool>(ASlot));
}

// A single editor serves both buttons; the bool argument chooses disassembly.
void TfrmStockDocuments::SetAssemblyEditor(TStockAssemblyEditorFunc AEditor) {
  FAssemblyEditor = std::move(AEditor);
  ShowSlotButton(FAssemblyButton, static_cast<bool>(FAssemblyEditor));
  ShowSlotButton(FDisassemblyButton, static_cast<bool>(FAssemblyEditor));
}

void TfrmStockDocuments::SetPurchaseImport(TStockImportFunc AImport) {
  FPurchaseImport = std::move(AImport);
  ShowSlotButton(FImportButton, static_cast<bool>(FPurchaseImport));
  if (FItems.isEmpty()) ShowSummary(EmptyListText());
  UpdateButtons();
}

void TfrmStockDocuments::SetInvoicing(TStockInvoicingFunc AInvoicing) {
  FInvoicing = std::move(AInvoicing);
  ShowSlotButton(FInvoiceButton, static_cast<bool>(FInvoicing));
  UpdateButtons();
}

void TfrmStockDocuments::SetWarehousesEditor(TStockWindowProc AProc) { SetWindowSlot(FWarehousesEditor, std::move(AProc), FWarehousesButton); }

void TfrmStockDocuments::SetTurnoverReport(TStockWindowProc AProc) { SetWindowSlot(FTurnoverReport, std::move(AProc), FTurnoverButton); }

void TfrmStockDocuments::SetJpkMagProc(TStockWindowProc AProc) { SetWindowSlot(FJpkMagProc, std::move(AProc), FJpkMagButton); }

void TfrmStockDocuments::SetInventoryProc(TStockWindowProc AProc) { SetWindowSlot(FInventoryProc, std::move(AProc), FInventoryButton); }

void TfrmStockDocuments::SetBatchesProc(TStockWindowProc AProc) { SetWindowSlot(FBatchesProc, std::move(AProc), FBatchesButton); }

// ---------------------------------------------------------------------------------------------------------
// New documents

bool TfrmStockDocuments::AddDocument(TStockDocumentKind AKind) {
  // A new document is dated FToday. It counts as created only when the editor returns true and the
  // document has a nonzero Id. Any other outcome still reloads the list.
  if (!CanAddStock(FAccess) || !FEditor) return false;
  TStockDocument document = InitStockDocument(FCompany.Id, AKind, FToday);
  if (FEditor(document) && document.Id != 0) {
    ShowSavedDocument(document);
    return true;
  }
  LoadDocuments(0);
  return false;
}

bool TfrmStockDocuments::AddReceipt() { return AddDocument(sdkReceipt); }
bool TfrmStockDocuments::AddIssue() { return AddDocument(sdkIssue); }
bool TfrmStockDocuments::AddExternalIssue() { return AddDocument(sdkSale); }

bool TfrmStockDocuments::AddTransfer() {
  if (!CanAddStock(FAccess) || !FEditor) return false;
  // An empty warehouse list stops the command here with a status message instead of opening the
  // editor.
  if (FRepository->GetWarehouses(FCompany.Id, false).isEmpty()) {
    SetStatus(QString::fromUtf8("Dodaj magazyn (przycisk „Magazyny...”) - przesunięcie wymaga co najmniej dwóch "
                                "magazynów."),
              true);
    return false;
  }
  return AddDocument(sdkTransfer);
}

// The import fills a default document itself. A false result or an Id of 0 means nothing is shown,
// and unlike AddDocument the list is not reloaded.
bool TfrmStockDocuments::ImportPurchase() {
  if (!CanAddStock(FAccess) || !FPurchaseImport) return false;
  TStockDocument document;
  if (!FPurchaseImport(document) || document.Id == 0) return false;
  ShowSavedDocument(document);
  return true;
}

// As in ImportPurchase, the editor fills the document, and an Id of 0 counts as nothing stored.
bool TfrmStockDocuments::Assemble(bool ADisassembly) {
  if (!CanAddStock(FAccess) || !FAssemblyEditor) return false;
  TStockDocument document;
  if (!FAssemblyEditor(ADisassembly, document) || document.Id == 0) return false;
  ShowSavedDocument(document);
  return true;
}

// Widens the filters so the saved document is visible. A date outside the range switches the range
// to that document's calendar year, and a kind filter that excludes its kind resets to "all"; for
// example, a PW filter and a saved MM switch to "all". Both changes happen under FLoading, so
// LoadDocuments runs once and focuses the saved id.
void TfrmStockDocuments::ShowSavedDocument(const TStockDocument& ADocument) {
  FLoading = true;
  if (!FDates->Range().Contains(ADocument.Date)) {
    const int year = ADocument.Date.year();
    FDates->SetRange(TAppDateRange::Make(QDate(year, 1, 1), QDate(year, 12, 31)));
  }
  const TStockDocumentKinds kinds = KindsOfItem(FKind->currentIndex());
  if (!kinds.IsEmpty() && !kinds.Contains(ADocument.Kind)) FKind->setCurrentIndex(kindAll);
  FLoading = false;
  LoadDocuments(ADocument.Id);
  SetStatus(Format(QStringLiteral("Zapisano dokument %s (%s)."), StockDocumentNumber(ADocument),
                   StockDocumentKindText(ADocument.Kind).toLower()),
            false);
}

// ---------------------------------------------------------------------------------------------------------
// Commands on the focused document

bool TfrmStockDocuments::OpenDocument() {
  // The grid row holds only the listed header, so the full document is fetched by id. If it has
  // been deleted elsewhere in the meantime, the list reloads with a status message instead.
  TStockDocument listed;
  if (!FEditor || !FocusedDocument(listed)) return false;
  TStockDocument document;
  if (!FRepository->FindDocument(listed.Id, document)) {
    SetStatus(QString::fromUtf8("Dokument został usunięty."), true);
    LoadDocuments(0);
    return false;
  }
  const bool saved = FEditor(document);
  // Focus returns to the edited document's id, or to the listed id when the edited copy's Id is 0.
  LoadDocuments(document.Id != 0 ? document.Id : listed.Id);
  if (saved) SetStatus(Format(QStringLiteral("Zapisano dokument %s."), StockDocumentNumber(document)), false);
  return saved;
}

// The checks run in order: permission, focus, source lock, invoiced issue, confirmation, and only
// then the delete. Documents locked by a stock count or an inventory get SourceLockText; any other
// source lock is reported as coming from an invoice.
bool TfrmStockDocuments::DeleteDocument() {
  TStockDocument document;
  if (!CanDeleteStock(FAccess) || !FocusedDocument(document)) return false;
  if (IsLockedBySource(document)) {
    if (document.Source == ssStockCount || document.Source == ssInventory)
      SetStatus(SourceLockText(document), true);
    else
      SetStatus(Format(QString::fromUtf8("Dokument %s powstał z faktury %s - usuwa się go razem z fakturą."),
                       StockDocumentNumber(document), document.SourceNumber),
                true);
    return false;
  }
  if (IsInvoicedIssue(document)) {
    SetStatus(InvoicedIssueLockText(document), true);
    return false;
  }
  // An empty confirmation slot cancels the deletion rather than skipping the question.
  if (!FConfirm || !FConfirm(Format(QString::fromUtf8("Usunąć dokument %s (%s) z %d pozycjami? Stany towarów zmienią się."),
                                    StockDocumentNumber(document), StockDocumentKindText(document.Kind).toLower(),
                                    document.LineCount)))
    return false;
  try {
    // Repository errors become a status message. Any other exception propagates to the caller.
    FRepository->DeleteDocument(document.Id);
  } catch (...) {
    QString message;
    if (!IsRepositoryError(std::current_exception(), message)) throw;
    SetStatus(message, true);
    return false;
  }
  LoadDocuments(0);
  SetStatus(Format(QString::fromUtf8("Usunięto dokument %s."), StockDocumentNumber(document)), false);
  return true;
}

// Stops at the first failing issue. Every issue's party is compared with the first issue's party
// through SameParty. An empty result means the set can be invoiced.
QString TfrmStockDocuments::InvoiceSelectionError(const TStockDocuments& AIssues) {
  if (AIssues.isEmpty()) return QString::fromUtf8("Zaznacz wydania zewnętrzne (WZ bez faktury) na liście.");
  for (const TStockDocument& issue : AIssues) {
    const QString number = StockDocumentNumber(issue);
    if (!IsExternalIssue(issue))
      return Format(QString::fromUtf8("Dokument %s nie jest wydaniem zewnętrznym bez faktury - fakturę wystawia się do "
                                      "wydań zewnętrznych (WZ)."),
                    number);
    if (IsReceiptSaleIssue(issue))
      return Format(QString::fromUtf8("Wydanie %s jest do sprzedaży na paragon (%s) - fakturę do paragonu (FP) wystawia "
                                      "się w oknie faktur; nie zdejmie ona drugi raz towaru z tego wydania."),
                    number, issue.SourceNumber);
    if (IsInvoicedIssue(issue))
      return Format(QString::fromUtf8("Do wydania %s wystawiono już fakturę %s."), number, issue.InvoiceNumber);
    if (!SameParty(issue.Party, AIssues.first().Party))
      return QString::fromUtf8("Zaznaczone wydania mają różnych odbiorców - faktura dotyczy jednego nabywcy.");
  }
  return QString();
}

// The selected documents are refetched by id, and those no longer found are dropped silently. An
// empty result is therefore reported by InvoiceSelectionError, which also makes issues.first()
// below safe.
bool TfrmStockDocuments::InvoiceIssues() {
  if (!FInvoicing) return false;
  TStockDocuments issues;
  for (int index : SelectedIndexes()) {
    TStockDocument document;
    if (FRepository->FindDocument(FItems[index].Id, document)) issues.append(document);
  }
  const QString error = InvoiceSelectionError(issues);
  if (!error.isEmpty()) {
    SetStatus(error, true);
    return false;
  }
  QString number;
  const bool saved = FInvoicing(issues, number);
  // The list reloads before checking the result, focusing the first issue, because the invoicing
  // slot may have changed the issues even when it reports failure.
  LoadDocuments(issues.first().Id);
  if (!saved) return false;
  // An empty number means the invoicing slot stored a draft instead of an issued invoice, and the
  // message says so.
  SetStatus(number.isEmpty()
                ? Format(QString::fromUtf8("Zapisano fakturę roboczą do wydań: %d - wydania łączą się z fakturą przy jej "
                                           "wystawieniu."),
                         static_cast<int>(issues.size()))
                : Format(QString::fromUtf8("Wystawiono fakturę %s do wydań: %d."), number, static_cast<int>(issues.size())),
            false);
  return true;
}

// Prints the full document fetched by id, not the listed header, so the printout includes the
// lines.
bool TfrmStockDocuments::PrintDocument() {
  TStockDocument listed;
  if (!FocusedDocument(listed)) {
    SetStatus(QStringLiteral("Zaznacz dokument na liście."), true);
    return false;
  }
  TStockDocument document;
  if (!FRepository->FindDocument(listed.Id, document)) {
    SetStatus(QString::fromUtf8("Nie znaleziono dokumentu - mógł zostać usunięty. Odśwież listę."), true);
    return false;
  }
  if (FPrintProc) FPrintProc(TStockPrints::Document(FCompany, document));
  return true;
}

void TfrmStockDocuments::PrintStock(const QDate& ADate) {
  // An invalid date selects FToday, which is what the Stock button passes.
  const QDate day = ADate.isValid() ? ADate : FToday;
  const TProducts stock = FRepository->GetStockAt(FCompany.Id, day, -1);
  if (FPrintProc) FPrintProc(TStockPrints::StockState(FCompany, day, stock));
}

// The list is reloaded after the warehouse window closes, because the warehouse column shows names
// that window can change.
void TfrmStockDocuments::EditWarehouses() {
  if (!FWarehousesEditor) return;
  FWarehousesEditor();
  LoadDocuments(0);
}

// Returns true once the slot has run. The list is not reloaded afterwards.
bool TfrmStockDocuments::OpenJpkMag() {
  if (!FJpkMagProc) return false;
  FJpkMagProc();
  return true;
}
