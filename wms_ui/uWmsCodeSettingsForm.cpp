/*
 * The product-marking settings window. It shows the firm's code schemes, supplier codes and label
 * schemes in three tabbed grids, and a fourth tab runs the repository's recognition on a typed or
 * scanned code. Adding, editing, confirming, picking a product and printing go through function
 * members that the constructor points at the modal forms and dialogs. After each command LoadData
 * rereads all three lists and refocuses each grid by its Id key. FLoading holds back button
 * updates while grids are built or filled. Access rights disable buttons in UpdateButtons and are
 * checked again when each command starts.
 */
#include "wms_ui/uWmsCodeSettingsForm.h"

#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrderRepository.h"
#include "stock_ui/uProductPickForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"
#include "wms/uWmsCodeRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QSet>
#include <QLineEdit>
#include <QPushButton>

#include <tuple>

namespace {

// Also the title of the delete confirmation dialog.
const QString WindowTitle = QStringLiteral("Oznaczanie towaru");
// Always item 0 of the check tab's supplier combo. ShowCheckSuppliers and CheckCode rely on this:
// combo index i for i >= 1 is FCheckSuppliers[i - 1].
const QString NoSupplierText = QStringLiteral("(bez dostawcy)");

// A record that was never modified has an invalid ModifiedAt, so its creation time is shown
// instead.
QDateTime ChangedAt(const QDateTime& AModified, const QDateTime& ACreated) {
  return AModified.isValid() ? AModified : ACreated;
}

// Caption of a candidate's kind; any kind other than product, location or operator shows as
// unknown.
QString CandidateKindText(TWmsScanKind AKind) {
  switch (AKind) {
    case wskProduct: return QStringLiteral("Towar");
    case wskLocation: return QStringLiteral("Lokalizacja");
    case wskOperator: return QStringLiteral("Operator");
    default: return QStringLiteral("Nieznany");
  }
}

// Exact repeats of a party are dropped by this key before the slower comparison.
QString PartyKey(const TStockParty& AParty) {
  // Id, name and NIP are joined with a separator character so that field borders stay apart.
  // Without it, Id 1 with name "2x" and Id 12 with name "x" would both give "12x".
  return QString::number(AParty.Id) + QChar(0x1F) + AParty.Name + QChar(0x1F) + AParty.TaxId;
}

}  // namespace

TfrmWmsCodeSettings::TfrmWmsCodeSettings(QWidget* AOwner, TWmsCodeRepository* ACodes, const TCompany& ACompany,
                                         const TWmsAccess& AAccess, const TWmsPartiesFunc& AParties)
    : TAppCodeForm(AOwner, WindowTitle, WmsFirmLine(ACompany)),
      FCodes(WmsRequire(ACodes, QStringLiteral("Oznaczanie towaru wymaga repozytorium kodów WMS."))),
      FCompany(ACompany),
      FAccess(AAccess),
      FParties(AParties) {
  setObjectName(QStringLiteral("frmWmsCodeSettings"));
  // Stays true until the check warehouse combo is filled and selected. Selection signals during
  // construction then never reach UpdateButtons on a half-built form; LoadData at the end updates
  // the buttons once.
  FLoading = true;

  // A new record (Id 0) needs the add right and an existing one needs the edit right. The editor
  // receives the result as ACanEdit, so a user without it can still open the record.
  FSchemeEditor = [this](TWmsCodeScheme& AScheme) {
    const bool canEdit = AScheme.Id != 0 ? CanEditWmsSetup(FAccess) : CanAddWmsSetup(FAccess);
    return TfrmWmsCodeScheme::Execute(FCodes, FCompany, AScheme, FAccess.UserName, canEdit, FParties);
  };
  FSupplierCodeEditor = [this](TWmsSupplierCode& ACode) {
    const bool canEdit = ACode.Id != 0 ? CanEditWmsSetup(FAccess) : CanAddWmsSetup(FAccess);
    // Suppliers are offered through the same FParties function as the scheme editor.
    return TfrmWmsSupplierCode::Execute(FCodes, FCompany, ACode, FAccess.UserName, canEdit, FParties);
  };
  // The label editor takes no parties, unlike the other two.
  FLabelEditor = [this](TWmsLabelScheme& AScheme) {
    const bool canEdit = AScheme.Id != 0 ? CanEditWmsSetup(FAccess) : CanAddWmsSetup(FAccess);
    return TfrmWmsLabelScheme::Execute(FCodes, FCompany, AScheme, FAccess.UserName, canEdit);
  };
  // Commands call these members rather than the dialogs directly. Each command returns false when
  // the member it needs is empty.
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, WindowTitle, false, QString::fromUtf8("Usuń"));
  };
  // Only goods-kind products of this firm are offered, from the WMS product repository behind
  // FCodes.
  FProductPicker = [this](TProduct& AProduct) {
    return TfrmProductPick::Execute(&FCodes->Wms().Products(), FCompany, MakeProductFilter({pkGoods}, false),
                                    AProduct, true);
  };
  FLabelsProc = [](const TWmsProductLabels& ALabels, const TWmsLabelScheme& AScheme) {
    return TWmsProductLabelReport::ShowLabels(ALabels, AScheme);
  };

  // The summary line and one search box sit above the tabs; WireList adds every list grid to this
  // search.
  TAppLayoutGroup* top = AddPanel(Body(), ldHorizontal);
  top->setObjectName(QStringLiteral("pnlSummary"));
  FSummary = AddSummaryLabel(top);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  TAppLayoutItem::Of(FSummary)->SetAlignVert(avCenter);
  FSearch = new TAppGridSearch(this, top, {}, 200);

  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  // The schemes tab comes first, matching InitialControl.
  BuildSchemesTab(AddGroup(FTabs, QString::fromUtf8("Schematy kodów"), ldVertical));
  BuildSupplierCodesTab(AddGroup(FTabs, QString::fromUtf8("Kody dostawców"), ldVertical));
  BuildLabelsTab(AddGroup(FTabs, QStringLiteral("Etykiety"), ldVertical));
  BuildCheckTab(AddGroup(FTabs, QString::fromUtf8("Sprawdź kod"), ldVertical));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // This must come after BuildCheckTab has created FCheckWarehouse. Combo index i stands for
  // FWarehouses[i], which CheckCode relies on.
  FWarehouses = FCodes->Wms().GetWarehouses(FCompany.Id);
  for (const TWarehouse& warehouse : FWarehouses) FCheckWarehouse->addItem(WarehouseCaption(warehouse));
  // The warehouse choice is hidden when the firm has at most one warehouse. With exactly one,
  // index 0 below still selects it.
  SetControlVisible(FCheckWarehouse, FWarehouses.size() > 1);
  // Shown only when the edit right is missing. The add right is checked separately, so adding may
  // still be allowed.
  if (!CanEditWmsSetup(FAccess))
    SetStatus(WmsReadOnlyText(QString::fromUtf8("zmiany oznaczania towaru wymagają prawa „Magazyn WMS - struktura "
                                                "magazynu, ustawienia”.")),
              false);
  if (!FWarehouses.isEmpty()) FCheckWarehouse->setCurrentIndex(0);
  FLoading = false;
  // The initial size is given in font-scaled pixels.
  resize(TAppFont::Px(this, 1100), TAppFont::Px(this, 620));
  TAppScale::ScaleForm(this);
  // Runs last, once every grid, column set and button exists.
  LoadData();
}

TfrmWmsCodeSettings::~TfrmWmsCodeSettings() = default;

TfrmWmsCodeSettings* TfrmWmsCodeSettings::CreateTab(QWidget* AOwner, TWmsRepository* AWms, const TCompany& ACompany,
                                                    const TWmsAccess& AAccess, const TWmsPartiesFunc& AParties) {
  // The code repository is built over the WMS repository here. The constructor takes it as a raw
  // pointer, and it is moved into FOwnedCodes afterwards so it lives as long as the form.
  auto codes = std::make_unique<TWmsCodeRepository>(AWms);
  auto* form = new TfrmWmsCodeSettings(AOwner, codes.get(), ACompany, AAccess, AParties);
  form->FOwnedCodes = std::move(codes);
  return form;
}

// Modal use: the unique_ptr deletes the form, and the repository it owns, when the modal run
// returns.
void TfrmWmsCodeSettings::Execute(TWmsRepository* AWms, const TCompany& ACompany, const TWmsAccess& AAccess,
                                  const TWmsPartiesFunc& AParties) {
  TAppSetup::Initialize();
  std::unique_ptr<TfrmWmsCodeSettings> form(CreateTab(nullptr, AWms, ACompany, AAccess, AParties));
  TAppModal::Execute(*form);
}

QWidget* TfrmWmsCodeSettings::InitialControl() { return FSchemesView; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmWmsCodeSettings::WireList(TAppGridView* AView, std::function<void()> AEdit) {
  // All three list grids share the one search box.
  FSearch->AddView(AView);
  // Moving the focused record enables and disables the buttons, except while LoadData or the
  // constructor is filling grids.
  connect(AView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  AView->OnCellDblClick = [AEdit](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                  Qt::KeyboardModifiers) {
    // Only a left double click on a data row edits; returning true marks the click as handled.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    AEdit();
    return true;
  };
  AView->OnKeyDown = [AEdit](TAppGridView* AGrid, int AKey, Qt::KeyboardModifiers AModifiers) {
    // Return or Enter edits the focused row only without Shift, Ctrl or Alt. Other keys return
    // false so the grid handles them.
    if ((AKey != Qt::Key_Return && AKey != Qt::Key_Enter) ||
        (AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) || FocusedGridRow(AGrid) < 0)
      return false;
    AEdit();
    return true;
  };
}

void TfrmWmsCodeSettings::BuildSchemesTab(TAppLayoutGroup* ATab) {
  ATab->setObjectName(QStringLiteral("tabSchemes"));
  TAppLayoutGroup* row = TAppCommandRow::Add(this, ATab, QStringLiteral("grpSchemeCommands"));
  FAddSchemeButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnAddScheme"), QStringLiteral("Dodaj"),
                                                aiAdd, {}, [this] { AddScheme(); });
  FEditSchemeButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnEditScheme"), QStringLiteral("Edytuj"),
                                                 aiEdit, {}, [this] { EditScheme(); });
  FDeleteSchemeButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDeleteScheme"),
                                                   QString::fromUtf8("Usuń"), aiDelete, {}, [this] { DeleteScheme(); });
  // Up and down change the scheme order through the repository (see MoveScheme).
  FUpButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnUp"), QString::fromUtf8("W górę"), aiPrior, {},
                                         [this] { MoveScheme(-1); });
  FDownButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDown"), QString::fromUtf8("W dół"), aiNext, {},
                                           [this] { MoveScheme(1); });
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QString::fromUtf8("Odśwież"), aiRefresh, {},
                             [this] { LoadData(); });
  AddGrid(ATab, FSchemesView, 320)->setObjectName(QStringLiteral("grdSchemes"));
  FSchemesView->setObjectName(QStringLiteral("tvSchemes"));
  using TCell = TAppGridCell;
  using TRec = TWmsCodeScheme;
  // The Id key column lets FocusedGridKey and LocateGridKey find a record again after LoadData
  // refills the grid.
  FSchemeColumns = std::make_unique<TAppGridColumns<TRec>>();
  (*FSchemeColumns)
      .Add(colSchemeId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                         .Write = [](const TRec& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colSchemePosition, {.Caption = QString::fromUtf8("Kolejność"), .Type = gvInteger, .Width = 75,
                               .Write = [](const TRec& R, TCell& C) { C.Integer(R.Position); }})
      .Add(colSchemeName, {.Caption = QStringLiteral("Nazwa"), .Width = 200,
                           .Write = [](const TRec& R, TCell& C) { C.Text(R.Name); }})
      .Add(colSchemeKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 190,
                           .Write = [](const TRec& R, TCell& C) { C.Text(CodeSchemeKindText(R.Kind)); }})
      .Add(colSchemeWarehouse, {.Caption = QStringLiteral("Magazyn"), .Width = 140,
                                .Write = [this](const TRec& R, TCell& C) { C.Text(WarehouseText(R.WarehouseId)); }})
      .Add(colSchemeSupplier, {.Caption = QStringLiteral("Dostawca"), .Width = 180,
                               .Write = [](const TRec& R, TCell& C) {
                                 // A scheme without a supplier applies to all suppliers.
                                 C.Text(SchemeHasSupplier(R) ? R.Supplier.Caption() : QStringLiteral("wszyscy"));
                               }})
      .Add(colSchemePrefix, {.Caption = QStringLiteral("Prefiks"), .Width = 70,
                             .Write = [](const TRec& R, TCell& C) { C.Text(R.Prefix); }})
      .Add(colSchemePattern, {.Caption = QString::fromUtf8("Wzór"), .Width = 180,
                              .Write = [](const TRec& R, TCell& C) { C.Text(R.Pattern); }})
      .Add(colSchemeActive, {.Caption = QStringLiteral("Aktywny"), .Width = 65,
                             .Write = [](const TRec& R, TCell& C) {
                               C.Text(R.Active ? QStringLiteral("tak") : QStringLiteral("nie"));
                             }})
      .Add(colSchemeModified, {.Caption = QStringLiteral("Zmieniono"), .Width = 125, .Kind = gckDateTime,
                               .Write = [](const TRec& R, TCell& C) { C.DateTime(ChangedAt(R.ModifiedAt, R.CreatedAt)); }})
      .Add(colSchemeDescription, {.Caption = QStringLiteral("Opis"), .Width = 220,
                                  .Write = [](const TRec& R, TCell& C) { C.Text(R.Description); }});
  // Columns are built once here; LoadData only refills the rows.
  FSchemeColumns->Build(FSchemesView);
  // Double click and Enter on a scheme row run the same EditScheme as the Edytuj button.
  WireList(FSchemesView, [this] { EditScheme(); });
}

void TfrmWmsCodeSettings::BuildSupplierCodesTab(TAppLayoutGroup* ATab) {
  ATab->setObjectName(QStringLiteral("tabSupplierCodes"));
  TAppLayoutGroup* row = TAppCommandRow::Add(this, ATab, QStringLiteral("grpCodeCommands"));
  FAddCodeButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnAddCode"), QStringLiteral("Dodaj"), aiAdd,
                                              {}, [this] { AddSupplierCode(); });
  FEditCodeButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnEditCode"), QStringLiteral("Edytuj"),
                                               aiEdit, {}, [this] { EditSupplierCode(); });
  FDeleteCodeButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDeleteCode"), QString::fromUtf8("Usuń"),
                                                 aiDelete, {}, [this] { DeleteSupplierCode(); });
  // The supplier code grid lists every code of the firm, shown with its product and unit.
  AddGrid(ATab, FSupplierCodesView, 320)->setObjectName(QStringLiteral("grdSupplierCodes"));
  FSupplierCodesView->setObjectName(QStringLiteral("tvSupplierCodes"));
  using TCell = TAppGridCell;
  using TRec = TWmsSupplierCode;
  FCodeColumns = std::make_unique<TAppGridColumns<TRec>>();
  (*FCodeColumns)
      .Add(colCodeId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                       .Write = [](const TRec& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colCodeSupplier, {.Caption = QStringLiteral("Dostawca"), .Width = 220,
                             .Write = [](const TRec& R, TCell& C) {
                               // A code with no supplier name is the firm's own code.
                               C.Text(R.Supplier.Name.isEmpty() ? QStringLiteral("(kod firmy)") : R.Supplier.Name);
                             }})
      .Add(colCodeTaxId, {.Caption = QStringLiteral("NIP"), .Width = 100,
                          .Write = [](const TRec& R, TCell& C) { C.Text(R.Supplier.TaxId); }})
      .Add(colCodeCode, {.Caption = QStringLiteral("Kod u dostawcy"), .Width = 150,
                         .Write = [](const TRec& R, TCell& C) { C.Text(R.Code); }})
      .Add(colCodeProductCode, {.Caption = QStringLiteral("Kod towaru"), .Width = 120,
                                .Write = [](const TRec& R, TCell& C) { C.Text(R.ProductCode); }})
      .Add(colCodeProductName, {.Caption = QStringLiteral("Nazwa towaru"), .Width = 260,
                                .Write = [](const TRec& R, TCell& C) { C.Text(R.ProductName); }})
      .Add(colCodeUnit, {.Caption = QStringLiteral("Jednostka"), .Width = 80,
                         .Write = [](const TRec& R, TCell& C) { C.Text(R.UnitName.isEmpty() ? R.BaseUnit : R.UnitName); }})
      .Add(colCodeCreatedBy, {.Caption = QString::fromUtf8("Dodał"), .Width = 120,
                              .Write = [](const TRec& R, TCell& C) { C.Text(R.CreatedBy); }})
      .Add(colCodeCreated, {.Caption = QStringLiteral("Utworzono"), .Width = 125, .Kind = gckDateTime,
                            .Write = [](const TRec& R, TCell& C) { C.DateTime(R.CreatedAt); }});
  FCodeColumns->Build(FSupplierCodesView);
  WireList(FSupplierCodesView, [this] { EditSupplierCode(); });
}

void TfrmWmsCodeSettings::BuildLabelsTab(TAppLayoutGroup* ATab) {
  ATab->setObjectName(QStringLiteral("tabLabels"));
  TAppLayoutGroup* row = TAppCommandRow::Add(this, ATab, QStringLiteral("grpLabelCommands"));
  FAddLabelButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnAddLabel"), QStringLiteral("Dodaj"), aiAdd,
                                               {}, [this] { AddLabelScheme(); });
  FEditLabelButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnEditLabel"), QStringLiteral("Edytuj"),
                                                aiEdit, {}, [this] { EditLabelScheme(); });
  FDeleteLabelButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDeleteLabel"),
                                                  QString::fromUtf8("Usuń"), aiDelete, {}, [this] { DeleteLabelScheme(); });
  // Printing is enabled by the print right, not by the setup rights (see UpdateButtons).
  FPrintButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnPrintLabels"),
                                            QStringLiteral("Drukuj etykiety towaru..."), aiPrint, {},
                                            [this] { PrintLabels(); });
  AddGrid(ATab, FLabelsView, 320)->setObjectName(QStringLiteral("grdLabels"));
  FLabelsView->setObjectName(QStringLiteral("tvLabels"));
  using TCell = TAppGridCell;
  using TRec = TWmsLabelScheme;
  FLabelColumns = std::make_unique<TAppGridColumns<TRec>>();
  (*FLabelColumns)
      .Add(colLabelId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                        .Write = [](const TRec& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colLabelName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                          .Write = [](const TRec& R, TCell& C) { C.Text(R.Name); }})
      .Add(colLabelBarcode, {.Caption = QStringLiteral("Kod kreskowy"), .Width = 330,
                             .Write = [](const TRec& R, TCell& C) { C.Text(LabelBarcodeText(R.Barcode)); }})
      .Add(colLabelContent, {.Caption = QString::fromUtf8("Zawartość"), .Width = 260,
                             .Write = [](const TRec& R, TCell& C) { C.Text(LabelSchemeContentText(R)); }})
      .Add(colLabelDefault, {.Caption = QString::fromUtf8("Domyślny"), .Width = 75,
                             .Write = [](const TRec& R, TCell& C) { C.Text(R.IsDefault ? QStringLiteral("tak") : QString()); }})
      .Add(colLabelModified, {.Caption = QStringLiteral("Zmieniono"), .Width = 125, .Kind = gckDateTime,
                              .Write = [](const TRec& R, TCell& C) { C.DateTime(ChangedAt(R.ModifiedAt, R.CreatedAt)); }});
  FLabelColumns->Build(FLabelsView);
  WireList(FLabelsView, [this] { EditLabelScheme(); });
}

void TfrmWmsCodeSettings::BuildCheckTab(TAppLayoutGroup* ATab) {
  ATab->setObjectName(QStringLiteral("tabCheck"));
  TAppLayoutGroup* row = AddPanel(ATab, ldHorizontal);
  row->setObjectName(QStringLiteral("pnlCheck"));
  row->SetWrapItems(true);
  row->SetNarrowHint(true);
  // The code field of the check tab is sized 200 to 300 wide.
  FCheckCode = AddText(row, QStringLiteral("Kod:"), 200, 300);
  FCheckCode->setObjectName(QStringLiteral("edtCheckCode"));
  FCheckWarehouse = AddCombo(row, QStringLiteral("Magazyn:"), {}, 200);
  FCheckWarehouse->setObjectName(QStringLiteral("cbCheckWarehouse"));
  // Starts with only the no-supplier item; ShowCheckSuppliers adds the parties after each
  // LoadData.
  FCheckSupplier = AddSearchCombo(row, QStringLiteral("Dostawca:"), {NoSupplierText}, 240);
  FCheckSupplier->setObjectName(QStringLiteral("cbCheckSupplier"));
  AddButton(row, QString::fromUtf8("Sprawdź"), aiSearch, [this] { CheckCode(FCheckCode->text()); }, 0)
      ->setObjectName(QStringLiteral("btnCheck"));
  FCheckResult = AddLabel(ATab, QStringLiteral("Zeskanuj albo wpisz kod."), true);
  FCheckResult->setObjectName(QStringLiteral("lblCheckResult"));
  FCheckResult->setToolTip(QString::fromUtf8("Program pokaże, jak rozpozna kod: schematy firmy w kolejności, "
                                             "lokalizacje magazynu, kody dostawców, GTIN i kody towarów."));
  // Enter in the code field checks the code, then selects its text so the next scan replaces it.
  auto* enter = new TWmsEnterFilter(this, [this](QWidget*) {
    CheckCode(FCheckCode->text());
    FCheckCode->selectAll();
  });
  enter->Watch(FCheckCode);

  // The candidate grid lists FRecognition.Candidates, filled by CheckCode.
  AddGrid(ATab, FCandidatesView, 240)->setObjectName(QStringLiteral("grdCandidates"));
  FCandidatesView->setObjectName(QStringLiteral("tvCandidates"));
  using TCell = TAppGridCell;
  using TRec = TWmsScanResult;
  FCandidateColumns = std::make_unique<TAppGridColumns<TRec>>();
  (*FCandidateColumns)
      .Add(colCandidateKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 100,
                              .Write = [](const TRec& R, TCell& C) { C.Text(CandidateKindText(R.Kind)); }})
      .Add(colCandidateObject, {.Caption = QStringLiteral("Towar / lokalizacja"), .Width = 300,
                                .Write = [this](const TRec& R, TCell& C) {
                                  // The object column depends on the kind: a product caption, a
                                  // location code or an operator code. Any other kind stays empty.
                                  switch (R.Kind) {
                                    case wskProduct: C.Text(ProductText(R.ProductId)); break;
                                    case wskLocation: C.Text(R.LocationCode); break;
                                    case wskOperator: C.Text(R.OperatorCode); break;
                                    default: C.Empty(); break;
                                  }
                                }})
      .Add(colCandidateUnit, {.Caption = QStringLiteral("Jednostka"), .Width = 80,
                              .Write = [](const TRec& R, TCell& C) { C.Text(R.UnitName); }})
      .Add(colCandidateFactor, {.Caption = QStringLiteral("Przelicznik"), .Type = gvCurrency, .Width = 85,
                                .Format = QString::fromLatin1(WmsQuantityFormat),
                                .Write = [](const TRec& R, TCell& C) {
                                  // A conversion factor is shown only for product candidates.
                                  if (R.Kind == wskProduct) C.Money(R.Factor);
                                  else C.Empty();
                                }})
      .Add(colCandidateQuantity, {.Caption = QString::fromUtf8("Ilość w kodzie"), .Type = gvCurrency, .Width = 100,
                                  .Format = QString::fromLatin1(WmsQuantityFormat),
                                  .Write = [](const TRec& R, TCell& C) {
                                    // A zero quantity means the code carried none, so the cell
                                    // stays empty.
                                    if (!R.Quantity.IsZero()) C.Money(R.Quantity);
                                    else C.Empty();
                                  }})
      .Add(colCandidateBatch, {.Caption = QStringLiteral("Partia"), .Width = 120,
                               .Write = [](const TRec& R, TCell& C) { C.Text(R.Batch); }})
      .Add(colCandidateExpiry, {.Caption = QString::fromUtf8("Data ważności"), .Width = 100, .Kind = gckDate,
                                .Write = [](const TRec& R, TCell& C) { C.Date(R.Expiry); }})
      .Add(colCandidateScheme, {.Caption = QStringLiteral("Schemat"), .Width = 180,
                                .Write = [](const TRec& R, TCell& C) { C.Text(R.SchemeName); }});
  FCandidateColumns->Build(FCandidatesView);
  // Summaries are turned off on the candidate grid.
  TAppGridGrouping::DisableSummaries(FCandidatesView);
}

// ---------------------------------------------------------------------------------------------------------
// Lists

QString TfrmWmsCodeSettings::WarehouseText(int32_t AWarehouseId) const {
  // A negative warehouse id means all warehouses. An id that is not among the firm's warehouses
  // shows by number, e.g. 7 gives "magazyn 7".
  if (AWarehouseId < 0) return QStringLiteral("wszystkie");
  for (const TWarehouse& warehouse : FWarehouses)
    if (warehouse.Id == AWarehouseId) return WarehouseCaption(warehouse);
  return Format(QStringLiteral("magazyn %d"), AWarehouseId);
}

QString TfrmWmsCodeSettings::ProductText(int32_t AProductId) const {
  TProduct product;
  // Id 0 is never looked up. An unknown id, or id 0, gives "towar (id N)".
  if (AProductId != 0 && FCodes->Wms().Products().FindProduct(AProductId, product)) return ProductCaption(product);
  return Format(QStringLiteral("towar (id %d)"), AProductId);
}

void TfrmWmsCodeSettings::LoadData() {
  // The focused keys are read before the reload, because Fill replaces the rows.
  const qint64 schemeKey = FocusedGridKey(FSchemesView, colSchemeId);
  const qint64 codeKey = FocusedGridKey(FSupplierCodesView, colCodeId);
  const qint64 labelKey = FocusedGridKey(FLabelsView, colLabelId);
  FSchemes = FCodes->GetSchemes(FCompany.Id, true);
  FSupplierCodes = FCodes->GetSupplierCodes(FCompany.Id, 0);
  FLabels = FCodes->GetLabelSchemes(FCompany.Id);
  // Only the grid filling and the supplier combo rebuild run under FLoading. The reread itself is
  // not covered.
  FLoading = true;
  FSchemeColumns->Fill(FSchemesView, FSchemes);
  FCodeColumns->Fill(FSupplierCodesView, FSupplierCodes);
  FLabelColumns->Fill(FLabelsView, FLabels);
  // Each grid goes back to the record it had focused. If there was none (key 0) or that record is
  // gone, e.g. after a delete, the first record is focused when the grid has any.
  for (const auto& [view, key, column] : {std::tuple{FSchemesView, schemeKey, int(colSchemeId)},
                                          std::tuple{FSupplierCodesView, codeKey, int(colCodeId)},
                                          std::tuple{FLabelsView, labelKey, int(colLabelId)}})
    if ((key == 0 || !LocateGridKey(view, key, column)) && view->RecordCount() > 0) view->FocusRecord(0);
  // Rebuilt from the lists just read, so the check tab offers only suppliers that appear in
  // schemes or codes.
  ShowCheckSuppliers();
  FLoading = false;
  // The summary counts active schemes separately from all schemes.
  int active = 0;
  for (const TWmsCodeScheme& scheme : FSchemes)
    if (scheme.Active) ++active;
  const QString summary = Format(QString::fromUtf8("Schematów kodów: %d (aktywnych: %d), kodów dostawców: %d, "
                                                   "schematów etykiet: %d."),
                                 static_cast<int>(FSchemes.size()), active, static_cast<int>(FSupplierCodes.size()),
                                 static_cast<int>(FLabels.size()));
  FSummary->SetText(summary);
  FSummary->setToolTip(summary);
  // Runs after FLoading is cleared, because the refocusing above was kept from updating the
  // buttons.
  UpdateButtons();
}

void TfrmWmsCodeSettings::ShowCheckSuppliers() {
  const int chosen = FCheckSupplier->currentIndex();
  // The chosen party is remembered by its caption, since the party list is about to be rebuilt.
  // Index 0 (no supplier) remembers nothing.
  const QString remembered = chosen >= 1 && chosen <= FCheckSuppliers.size() ? FCheckSupplier->currentText() : QString();
  FCheckSuppliers.clear();
  QSet<QString> seen;
  auto offer = [&](const TStockParty& AParty) {
    // A party with neither an id nor a name is no supplier and is not offered.
    if (AParty.Id == 0 && AParty.Name.isEmpty()) return;
    const QString key = PartyKey(AParty);
    // Exact repeats are dropped by key; only new keys go on to the SameParty comparison against
    // parties already taken.
    if (seen.contains(key)) return;
    seen.insert(key);
    for (const TStockParty& taken : FCheckSuppliers)
      if (TStockOrderRepository::SameParty(taken, AParty)) return;
    FCheckSuppliers.append(AParty);
  };
  // Scheme suppliers come first, then supplier-code suppliers. For parties that SameParty matches,
  // the first one met is kept.
  for (const TWmsCodeScheme& scheme : FSchemes) offer(scheme.Supplier);
  for (const TWmsSupplierCode& code : FSupplierCodes) offer(code.Supplier);
  QStringList items{NoSupplierText};
  for (const TStockParty& party : FCheckSuppliers) items << party.Caption();
  // Signals stay blocked while the combo is cleared and refilled.
  const QSignalBlocker block(FCheckSupplier);
  FCheckSupplier->clear();
  FCheckSupplier->addItems(items);
  // indexOf finds the first item with the remembered caption. If that caption is gone, or nothing
  // was remembered, the combo falls back to item 0, no supplier.
  const int index = remembered.isEmpty() ? -1 : static_cast<int>(items.indexOf(remembered));
  FCheckSupplier->setCurrentIndex(index > 0 ? index : 0);
}

int TfrmWmsCodeSettings::SelectedScheme() const {
  // Gives -1 when no row is focused or the key is 0; otherwise the index that IndexOfWmsCodeScheme
  // finds for the id in FSchemes.
  if (FocusedGridRow(FSchemesView) < 0) return -1;
  const qint64 id = FocusedGridKey(FSchemesView, colSchemeId);
  return id != 0 ? IndexOfWmsCodeScheme(FSchemes, static_cast<int32_t>(id)) : -1;
}

int TfrmWmsCodeSettings::SelectedSupplierCode() const {
  // Same rule as SelectedScheme, over FSupplierCodes.
  if (FocusedGridRow(FSupplierCodesView) < 0) return -1;
  const qint64 id = FocusedGridKey(FSupplierCodesView, colCodeId);
  return id != 0 ? IndexOfWmsSupplierCode(FSupplierCodes, static_cast<int32_t>(id)) : -1;
}

int TfrmWmsCodeSettings::SelectedLabel() const {
  // Same rule as SelectedScheme, over FLabels.
  if (FocusedGridRow(FLabelsView) < 0) return -1;
  const qint64 id = FocusedGridKey(FLabelsView, colLabelId);
  return id != 0 ? IndexOfWmsLabelScheme(FLabels, static_cast<int32_t>(id)) : -1;
}

void TfrmWmsCodeSettings::UpdateButtons() {
  const int s = SelectedScheme();
  const int c = SelectedSupplierCode();
  const int l = SelectedLabel();
  const bool canAdd = CanAddWmsSetup(FAccess);
  const bool canEdit = CanEditWmsSetup(FAccess);
  const bool canDelete = CanDeleteWmsSetup(FAccess);
  for (QPushButton* button : {FAddSchemeButton, FAddCodeButton, FAddLabelButton}) SetControlEnabled(button, canAdd);
  // Edit needs only a selection. The editor itself decides, from the rights, whether the record
  // can be changed.
  SetControlEnabled(FEditSchemeButton, s >= 0);
  SetControlEnabled(FEditCodeButton, c >= 0);
  SetControlEnabled(FEditLabelButton, l >= 0);
  SetControlEnabled(FDeleteSchemeButton, canDelete && s >= 0);
  SetControlEnabled(FDeleteCodeButton, canDelete && c >= 0);
  SetControlEnabled(FDeleteLabelButton, canDelete && l >= 0);
  // Up needs a scheme above the selected one. Down needs one below: with 3 schemes and s = 2, 2 <
  // 2 fails and Down is disabled.
  SetControlEnabled(FUpButton, canEdit && s > 0);
  SetControlEnabled(FDownButton, canEdit && s >= 0 && s < FSchemes.size() - 1);
  SetControlEnabled(FPrintButton, CanPrintWms(FAccess));
}

bool TfrmWmsCodeSettings::RunCommand(const std::function<void()>& ACommand) {
  try {
    // Messages from WmsRunCommand go to the status line. A label error raised inside the command
    // is caught here as well and also gives false.
    return WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); }, ACommand);
  } catch (const EWmsProductLabelError& e) {
    SetStatus(e.Message(), true);
    return false;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool TfrmWmsCodeSettings::AddScheme() {
  if (!CanAddWmsSetup(FAccess) || !FSchemeEditor) return false;
  TWmsCodeScheme scheme;
  // A new scheme starts as an internal scheme of this firm.
  InitWmsCodeScheme(scheme, FCompany.Id, wcsInternal);
  // It counts as saved only when the editor returns true and the scheme came back with an Id.
  const bool saved = FSchemeEditor(scheme) && scheme.Id != 0;
  // The lists are reloaded even after a cancel, so they show the repository's current state.
  LoadData();
  if (!saved) return false;
  // The new scheme is focused by its Id, which LoadData could not know beforehand.
  LocateGridKey(FSchemesView, scheme.Id, colSchemeId);
  UpdateButtons();
  SetStatus(QString::fromUtf8("Zapisano schemat kodów ") + scheme.Name + u'.', false);
  return true;
}

bool TfrmWmsCodeSettings::EditScheme() {
  const int index = SelectedScheme();
  if (index < 0) {
    SetStatus(QString::fromUtf8("Zaznacz schemat kodów na liście."), true);
    return false;
  }
  if (!FSchemeEditor) return false;
  // The editor works on a copy; FSchemes changes only through LoadData.
  TWmsCodeScheme scheme = FSchemes[index];
  const bool saved = FSchemeEditor(scheme);
  LoadData();
  if (saved) SetStatus(QString::fromUtf8("Zapisano schemat kodów ") + scheme.Name + u'.', false);
  return saved;
}

bool TfrmWmsCodeSettings::DeleteScheme() {
  const int index = SelectedScheme();
  // Deleting needs a selection, the delete right and a confirm member; any one missing returns
  // false without a message.
  if (index < 0 || !CanDeleteWmsSetup(FAccess) || !FConfirm) return false;
  const TWmsCodeScheme scheme = FSchemes[index];
  if (!FConfirm(Format(QString::fromUtf8("Usunąć schemat kodów %s?"), scheme.Name))) return false;
  // The repository deletes by Id. A failure is reported by RunCommand and leaves the lists as they
  // were.
  if (!RunCommand([&] { FCodes->DeleteScheme(scheme.Id); })) return false;
  LoadData();
  SetStatus(QString::fromUtf8("Usunięto schemat kodów ") + scheme.Name + u'.', false);
  return true;
}

bool TfrmWmsCodeSettings::MoveScheme(int ADelta) {
  const int index = SelectedScheme();
  // The target position must stay within the list: with 4 schemes, index 3 and ADelta 1 give 4 >
  // 3, so the move is refused.
  if (!CanEditWmsSetup(FAccess) || index < 0 || index + ADelta < 0 || index + ADelta > FSchemes.size() - 1)
    return false;
  const int32_t id = FSchemes[index].Id;
  // The move is made by Id and user name. LoadData then reorders the grid, and LocateGridKey keeps
  // the moved scheme focused.
  if (!RunCommand([&] { FCodes->MoveScheme(id, ADelta, FAccess.UserName); })) return false;
  LoadData();
  LocateGridKey(FSchemesView, id, colSchemeId);
  UpdateButtons();
  return true;
}

bool TfrmWmsCodeSettings::AddSupplierCode() {
  if (!CanAddWmsSetup(FAccess) || !FSupplierCodeEditor) return false;
  TWmsSupplierCode code;
  // A new supplier code starts as a code of this firm.
  InitWmsSupplierCode(code, FCompany.Id);
  // It counts as saved only when the editor returns true and the code came back with an Id.
  const bool saved = FSupplierCodeEditor(code) && code.Id != 0;
  LoadData();
  if (!saved) return false;
  LocateGridKey(FSupplierCodesView, code.Id, colCodeId);
  UpdateButtons();
  SetStatus(QStringLiteral("Zapisano kod dostawcy ") + code.Code + u'.', false);
  return true;
}

bool TfrmWmsCodeSettings::EditSupplierCode() {
  const int index = SelectedSupplierCode();
  if (index < 0) {
    SetStatus(QStringLiteral("Zaznacz kod dostawcy na liście."), true);
    return false;
  }
  if (!FSupplierCodeEditor) return false;
  // The editor works on a copy; FSupplierCodes changes only through LoadData.
  TWmsSupplierCode code = FSupplierCodes[index];
  const bool saved = FSupplierCodeEditor(code);
  LoadData();
  if (saved) SetStatus(QStringLiteral("Zapisano kod dostawcy ") + code.Code + u'.', false);
  return saved;
}

bool TfrmWmsCodeSettings::DeleteSupplierCode() {
  const int index = SelectedSupplierCode();
  if (index < 0 || !CanDeleteWmsSetup(FAccess) || !FConfirm) return false;
  const TWmsSupplierCode code = FSupplierCodes[index];
  // The question names both the code and its product.
  if (!FConfirm(Format(QString::fromUtf8("Usunąć kod %s towaru %s?"), code.Code, code.ProductName))) return false;
  if (!RunCommand([&] { FCodes->DeleteSupplierCode(code.Id); })) return false;
  LoadData();
  SetStatus(QString::fromUtf8("Usunięto kod dostawcy ") + code.Code + u'.', false);
  return true;
}

bool TfrmWmsCodeSettings::AddLabelScheme() {
  if (!CanAddWmsSetup(FAccess) || !FLabelEditor) return false;
  TWmsLabelScheme scheme;
  // A new label scheme starts as a scheme of this firm.
  InitWmsLabelScheme(scheme, FCompany.Id);
  // The first label scheme of a firm starts as the default. This is asked of the repository, not
  // FLabels, so it reflects the current state.
  scheme.IsDefault = FCodes->GetLabelSchemes(FCompany.Id).isEmpty();
  const bool saved = FLabelEditor(scheme) && scheme.Id != 0;
  LoadData();
  if (!saved) return false;
  LocateGridKey(FLabelsView, scheme.Id, colLabelId);
  UpdateButtons();
  SetStatus(QStringLiteral("Zapisano schemat etykiety ") + scheme.Name + u'.', false);
  return true;
}

bool TfrmWmsCodeSettings::EditLabelScheme() {
  const int index = SelectedLabel();
  if (index < 0) {
    SetStatus(QStringLiteral("Zaznacz schemat etykiety na liście."), true);
    return false;
  }
  if (!FLabelEditor) return false;
  // The editor works on a copy; FLabels changes only through LoadData.
  TWmsLabelScheme scheme = FLabels[index];
  const bool saved = FLabelEditor(scheme);
  LoadData();
  if (saved) SetStatus(QStringLiteral("Zapisano schemat etykiety ") + scheme.Name + u'.', false);
  return saved;
}

bool TfrmWmsCodeSettings::DeleteLabelScheme() {
  const int index = SelectedLabel();
  if (index < 0 || !CanDeleteWmsSetup(FAccess) || !FConfirm) return false;
  const TWmsLabelScheme scheme = FLabels[index];
  if (!FConfirm(Format(QString::fromUtf8("Usunąć schemat etykiety %s?"), scheme.Name))) return false;
  if (!RunCommand([&] { FCodes->DeleteLabelScheme(scheme.Id); })) return false;
  LoadData();
  SetStatus(QString::fromUtf8("Usunięto schemat etykiety ") + scheme.Name + u'.', false);
  return true;
}

bool TfrmWmsCodeSettings::PrintLabels() {
  // Printing needs the print right, a product picker and a label procedure. Cancelling the picker,
  // or a product with Id 0, ends without a message.
  if (!CanPrintWms(FAccess) || !FProductPicker || !FLabelsProc) return false;
  TProduct product;
  if (!FProductPicker(product) || product.Id == 0) return false;
  const int index = SelectedLabel();
  TWmsLabelScheme scheme;
  TWmsProductLabelOutcome outcome;
  const bool printed = RunCommand([&] {
    // The focused label scheme is used, else the repository's default. The default is fetched
    // inside RunCommand so that its failure ends up in the status line. The label carries no batch
    // and no expiry date.
    scheme = index >= 0 ? FLabels[index] : FCodes->DefaultLabelScheme(FCompany.Id);
    outcome = FLabelsProc({MakeProductLabel(product, QString(), QDate(), Currency(), 24)}, scheme);
  });
  if (!printed) return false;
  QString text = Format(QStringLiteral("Etykiety towaru %s - schemat %s."), ProductCaption(product), scheme.Name);
  // Warnings from printing follow the summary in the status line.
  for (const QString& warning : outcome.Warnings) text += u' ' + warning;
  // The message counts as an error when any label came out without a barcode.
  SetStatus(text, outcome.WithoutBarcode > 0);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Code check

TWmsCodeRecognition TfrmWmsCodeSettings::CheckCode(const QString& ACode) {
  const int warehouse = FCheckWarehouse->currentIndex();
  // The warehouse combo index maps to FWarehouses; with no warehouses the id is 0.
  const int32_t warehouseId = warehouse >= 0 && warehouse < FWarehouses.size() ? FWarehouses[warehouse].Id : 0;
  const int supplier = FCheckSupplier->currentIndex();
  // Index 0, the no-supplier item, or an index outside the party list gives an empty party.
  const TStockParty party =
      supplier >= 1 && supplier <= FCheckSuppliers.size() ? FCheckSuppliers[supplier - 1] : TStockParty();
  // The result is kept in FRecognition, and its candidates fill the candidate grid.
  FRecognition = FCodes->Recognize(FCompany.Id, warehouseId, ACode, party);
  FCandidateColumns->Fill(FCandidatesView, FRecognition.Candidates);

  const TWmsScanResult& scan = FRecognition.Scan;
  QString text = ScanResultText(scan);
  TProduct product;
  if (scan.ProductId != 0 && FCodes->Wms().Products().FindProduct(scan.ProductId, product))
    text.replace(Format(QStringLiteral("Towar (id %d)"), scan.ProductId), QStringLiteral("Towar ") + ProductCaption(product));
  // Decoded GS1 elements are appended in readable form.
  if (!FRecognition.Elements.isEmpty()) text += QStringLiteral(" GS1: ") + Gs1HumanText(FRecognition.Elements) + u'.';
  // The result counts as an error only when nothing was recognized.
  ShowCheckResult(text, scan.IsUnknownScan());
  return FRecognition;
}

void TfrmWmsCodeSettings::ShowCheckResult(const QString& AText, bool AIsError) {
  // The flag is stored so that ThemeChanged can recolor the label later, after a theme change as
  // well.
  FCheckIsError = AIsError;
  FCheckResult->SetText(AText);
  // The tooltip shows the full result text.
  FCheckResult->setToolTip(FCheckResult->text());
  // Called directly so that the new error state takes effect at once.
  ThemeChanged();
  SetStatus(AText, AIsError);
}

void TfrmWmsCodeSettings::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  // Returns early while the check result label does not exist yet.
  if (!FCheckResult) return;
  QPalette palette = FCheckResult->palette();
  // The result label takes the theme's error color or text color, following FCheckIsError.
  palette.setColor(QPalette::WindowText, FCheckIsError ? TAppTheme::ErrorColor() : TAppTheme::TextColor());
  FCheckResult->setPalette(palette);
}
