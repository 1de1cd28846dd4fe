/*
 * Edits one stock document in a modal window: a header (date, source number, description,
 * warehouses, party), a grid of its lines and a footer with print and save or close. The
 * constructor works out the edit rights and installs default callbacks for confirmation, printing
 * and the line and batch editors, which the setters can replace. Then it builds the controls,
 * fills them and loads the lines. Lines are stored one by one through the repository and only
 * belong to a saved header, so adding or scanning first goes through EnsureSaved. Every line
 * change reloads the lines with LoadLines. Save validates the header read back by EditedDocument,
 * stores it and reloads.
 */
#include "stock_ui/uStockDocumentForm.h"


#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock/uStockScanRule.h"
#include "stock_ui/uStockLineBatchForm.h"
#include "stock_ui/uStockLineForm.h"
#include "stock_ui/uStockPrints.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uPrintReport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Both the stock-count and the inventory source count here; the source field's visibility and the
// info text treat them alike.
bool IsStockCountSource(const TStockDocument& ADocument) {
  return ADocument.Source == ssStockCount || ADocument.Source == ssInventory;
}

// Only Enter with no Shift, Ctrl or Alt opens the editor from the grid; a modified Enter is left
// to the grid.
bool IsPlainEnter(int AKey, Qt::KeyboardModifiers AModifiers) {
  return (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) &&
         !(AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// The caption of the source number field.
QString SourceCaption(const TStockDocument& ADocument) {
  // Checked in order: the two count sources first, then a receipt sale issue takes its source's
  // own text plus a colon, and only the rest fall back to an invoice caption by kind.
  if (ADocument.Source == ssStockCount) return QStringLiteral("Spis z natury:");
  if (ADocument.Source == ssInventory) return QStringLiteral("Inwentaryzacja:");
  if (IsReceiptSaleIssue(ADocument)) return StockSourceText(ADocument.Source) + u':';
  return ADocument.Kind == sdkSale ? QStringLiteral("Faktura:") : QStringLiteral("Faktura dostawcy:");
}

// A party with a nonzero id matches by id alone. A party with id 0 matches, case-insensitively by
// name, only a choice that also has id 0 and only when its name is not empty. For example
// {0,"ABC"} finds {0,"abc"} but not {5,"ABC"}. -1 leaves the combo with no item.
int IndexOfParty(const QList<TStockParty>& AParties, const TStockParty& AParty) {
  for (int i = 0; i < AParties.size(); ++i) {
    if (AParty.Id != 0 && AParties[i].Id == AParty.Id) return i;
    if (AParty.Id == 0 && AParties[i].Id == 0 && !AParty.Name.isEmpty() &&
        AParties[i].Name.compare(AParty.Name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

}  // namespace

// A shown line with the batch text and expiry its row gives: of the line itself, or of the batches an
// issue (or the outgoing half of a transfer) took.
struct TfrmStockDocument::TLineRow {
  // The batch and expiry start as the line's own; LoadLines replaces them with the batches taken
  // when the row is an issue.
  const TStockLine* Line;
  QString Batch;
  QDate Expiry;
};

TfrmStockDocument::TfrmStockDocument(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                     const TStockDocument& ADocument, const TProductAccess& AAccess,
                                     const QList<TStockParty>& AParties)
    : TAppCodeForm(AOwner, QString(), QString()), FRepository(ARepository), FCompany(ACompany), FDocument(ADocument),
      FAccess(AAccess), FPartyChoices(AParties) {
  // Thrown before any control is built, so a failed construction leaves nothing half made.
  if (!FRepository)
    throw EArgumentNilException(QStringLiteral("Okno dokumentu magazynowego wymaga repozytorium kartoteki."));
  setObjectName(QStringLiteral("frmStockDocument"));
  // Editing needs a document that is neither locked by its source nor an invoiced issue. A stored
  // document (nonzero id) also needs the edit right, and a new one the add right.
  FCanEdit = !IsLockedBySource(FDocument) && !IsInvoicedIssue(FDocument) &&
             (FDocument.Id != 0 ? CanEditStock(FAccess) : CanAddStock(FAccess));
  // Lines can be changed only on kinds with manual lines and never on a purchase-invoice receipt.
  FCanEditLines = FCanEdit && IsManualLinesKind(FDocument.Kind) && !IsPurchaseInvoiceReceipt(FDocument);
  // The line commands are shown on such documents even without rights; UpdateButtons and the
  // editor's own flag decide what they may do.
  FHasLineCommands =
      IsManualLinesKind(FDocument.Kind) && !IsLockedBySource(FDocument) && !IsPurchaseInvoiceReceipt(FDocument);
  // Warehouses are shown for every transfer, for any document already tied to a warehouse, or when
  // the company uses warehouses.
  FShowWarehouses =
      FDocument.Kind == sdkTransfer || FDocument.WarehouseId != 0 || FRepository->UsesWarehouses(FDocument.CompanyId);
  // DeleteLine stops when this callback is empty or answers no.
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Pozycje dokumentu"), false, QString::fromUtf8("Usuń"));
  };
  // EnsureSaved asks through this before saving the header; when it is empty, the header is never
  // saved for a line.
  FConfirmSave = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Zapis dokumentu"), true, QStringLiteral("Zapisz"));
  };
  FPrintProc = [](const TPrintDocument& APrint) { TPrintReport::ShowDocument(APrint); };
  // The editor gets FCanEditLines as its edit flag and stores the line itself; the callers only
  // reload after a true answer.
  FLineEditor = [this](const TStockDocument& AEdited, TStockLine& ALine) {
    return TfrmStockLine::Execute(FRepository, FCompany, AEdited, ALine, FCanEditLines, FAccess.UserName);
  };
  FBatchEditor = [this](const TStockDocument& AEdited, const TStockLine& ALine) {
    return TfrmStockLineBatch::Execute(FRepository, FCompany, AEdited, ALine, FAccess.UserName);
  };
  // The controls must exist before FillControls sets them, and LoadLines runs last because it
  // needs the grid columns and the buttons.
  BuildHeader();
  BuildLines();
  BuildFooter();
  FillControls();
  UpdateTitle();
  // Locked and invoiced documents already explain themselves in the info text, so this status
  // appears only for missing rights.
  if (!FCanEdit && !IsLockedBySource(FDocument) && !IsInvoicedIssue(FDocument))
    SetStatus(QString::fromUtf8("Tylko podgląd - brak uprawnienia do zmian dokumentów magazynowych."), false);
  resize(TAppFont::Px(this, 940), TAppFont::Px(this, 640));
  TAppScale::ScaleForm(this);
  // With no focused key yet, this focuses the first line, if any.
  LoadLines(0);
}

TfrmStockDocument::~TfrmStockDocument() = default;

bool TfrmStockDocument::Execute(TProductRepository* ARepository, const TCompany& ACompany, TStockDocument& ADocument,
                                const TProductAccess& AAccess, const QList<TStockParty>& AParties) {
  // WasSaved also turns true after any line change, so the caller gets the document back even when
  // only lines changed and the window was then cancelled.
  TfrmStockDocument form(nullptr, ARepository, ACompany, ADocument, AAccess, AParties);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  ADocument = form.Document();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockDocument::BuildHeader() {
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Dokument"), ldVertical);
  group->setObjectName(QStringLiteral("grpDocument"));
  TAppLayoutGroup* first = AddPanel(group, ldHorizontal);
  FDate = AddDate(first, QStringLiteral("Data:"));
  FDate->setObjectName(QStringLiteral("edtDate"));
  FSourceNumber = AddText(first, SourceCaption(FDocument), 256, 200);
  FSourceNumber->setObjectName(QStringLiteral("edtSourceNumber"));
  FDescription = AddText(first, QStringLiteral("Opis:"), 500, 0);
  FDescription->setObjectName(QStringLiteral("edtDescription"));

  TAppLayoutGroup* second = AddPanel(group, ldHorizontal);
  second->setObjectName(QStringLiteral("grpWarehouses"));
  // On a transfer the first combo is the source warehouse and the second the target; the target
  // exists only for transfers.
  const bool transfer = FDocument.Kind == sdkTransfer;
  FWarehouse = AddCombo(second, transfer ? QStringLiteral("Z magazynu:") : QStringLiteral("Magazyn:"), {}, 300);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  FTarget = AddCombo(second, QStringLiteral("Do magazynu:"), {}, 300);
  FTarget->setObjectName(QStringLiteral("cbTarget"));
  SetControlVisible(FWarehouse, FShowWarehouses);
  SetControlVisible(FTarget, transfer);
  // The whole row is hidden when neither combo is shown.
  SetControlVisible(second, FShowWarehouses || transfer);

  TAppLayoutGroup* third = AddPanel(group, ldHorizontal);
  third->setObjectName(QStringLiteral("grpParty"));
  // The combo and the free-text name share one caption; FillParties shows exactly one of them.
  FPartyCombo = AddCombo(third, QStringLiteral("Odbiorca:"), {}, 420);
  FPartyCombo->setObjectName(QStringLiteral("cbParty"));
  FPartyName = AddText(third, QStringLiteral("Odbiorca:"), 512, 420);
  FPartyName->setObjectName(QStringLiteral("edtPartyName"));

  FInfo = AddLabel(group, QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));
}

void TfrmStockDocument::BuildLines() {
  FLineCommands = AddPanel(Body(), ldHorizontal);
  FLineCommands->setObjectName(QStringLiteral("grpLineCommands"));
  FLineCommands->SetWrapItems(true);
  FAddButton = AddButton(FLineCommands, QStringLiteral("Dodaj"), aiAdd, [this] { AddLine(); }, 0);
  FAddButton->setObjectName(QStringLiteral("btnAddLine"));
  FEditButton = AddButton(FLineCommands, QStringLiteral("Edytuj"), aiEdit, [this] { EditLine(); }, 0);
  FEditButton->setObjectName(QStringLiteral("btnEditLine"));
  FDeleteButton = AddButton(FLineCommands, QString::fromUtf8("Usuń"), aiDelete, [this] { DeleteLine(); }, 0);
  FDeleteButton->setObjectName(QStringLiteral("btnDeleteLine"));
  FBatchButton = AddButton(FLineCommands, QStringLiteral("Partia..."), aiEdit, [this] { EditBatch(); }, 0);
  FBatchButton->setObjectName(QStringLiteral("btnBatch"));
  FBatchButton->setToolTip(QString::fromUtf8("Przyjęcie - numer partii i data ważności; wydanie - partia, z której "
                                             "schodzi towar (bez wskazania - najkrótsza data ważności, potem "
                                             "najstarsza partia)"));
  // Enter in this field is caught by eventFilter and turned into ScanCode.
  FScan = AddText(FLineCommands, QStringLiteral("Kod (czytnik):"), 50, 180);
  FScan->setObjectName(QStringLiteral("edtScan"));
  FScan->setToolTip(QString::fromUtf8("Zeskanuj kod kreskowy (GTIN towaru albo opakowania) albo wpisz kod towaru i "
                                      "Enter - ilość pozycji rośnie o 1 sztukę albo opakowanie"));
  FScan->installEventFilter(this);

  FGrid = AddGrid(Body(), FView, 260);
  FGrid->setObjectName(QStringLiteral("grdLines"));
  FView->setObjectName(QStringLiteral("tvLines"));
  using TColumns = TAppGridColumns<TLineRow>;
  FLineColumns = std::make_unique<TColumns>();
  // A line shows its quantity only in the column that matches its sign, always as a positive
  // number. For example, a unit quantity of -3 gives 3 under "Rozchód" and a blank under
  // "Przychód". A zero quantity matches neither sign, so both cells stay blank.
  const auto quantity = [](const TStockLine& ALine, int ASign) {
    if (ALine.Quantity.Sign() != ASign) return QVariant();
    const Currency shown = StockLineUnitQuantity(ALine);
    return QVariant::fromValue(ASign > 0 ? shown : -shown);
  };
  (*FLineColumns)
      .AddKey(colId, [](const TLineRow& R) { return QVariant(R.Line->Id); })
      .Add(colPosition, {.Caption = QStringLiteral("Lp."), .Type = gvInteger, .Width = 40,
                         .Value = [](const TLineRow& R) { return QVariant(R.Line->Position); }})
      .Add(colCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                     .Value = [](const TLineRow& R) { return QVariant(R.Line->Code); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                     .Value = [](const TLineRow& R) { return QVariant(R.Line->Name); }})
      .Add(colIncome, {.Caption = QString::fromUtf8("Przychód"), .Type = gvCurrency, .Width = 80,
                       .Value = [quantity](const TLineRow& R) { return quantity(*R.Line, 1); },
                       .Format = QStringLiteral(",0.####")})
      .Add(colOutcome, {.Caption = QString::fromUtf8("Rozchód"), .Type = gvCurrency, .Width = 80,
                        .Value = [quantity](const TLineRow& R) { return quantity(*R.Line, -1); },
                        .Format = QStringLiteral(",0.####")})
      .Add(colUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                     .Value = [](const TLineRow& R) { return QVariant(StockLineUnitName(*R.Line)); }})
      .Add(colPrice, {.Caption = QStringLiteral("Cena"), .Type = gvCurrency, .Width = 90,
                      .Value = [](const TLineRow& R) { return QVariant::fromValue(StockLineUnitPrice(*R.Line)); },
                      .Format = QStringLiteral(",0.00##")})
      .Add(colValue, {.Caption = QString::fromUtf8("Wartość"), .Type = gvCurrency, .Width = 90,
                      .Value = [](const TLineRow& R) { return QVariant::fromValue(StockLineValue(*R.Line)); },
                      .Format = QStringLiteral(",0.00")})
      .Add(colSet, {.Caption = QStringLiteral("Zestaw / rola"), .Width = 160,
                    .Value = [](const TLineRow& R) {
                      // A set component names its set; a recipe component gets a fixed text; every
                      // other line stays blank.
                      return QVariant(R.Line->SetId != 0 ? QString::fromUtf8("składnik zestawu ") + R.Line->SetName
                                      : R.Line->Role == slrComponent ? QString::fromUtf8("składnik receptury")
                                                                     : QString());
                    }})
      .Add(colWarehouse, {.Caption = QStringLiteral("Magazyn"), .Width = 160,
                          .Value = [this](const TLineRow& R) {
                            // A transfer shows "from → to", with the document's warehouse first
                            // and the line's warehouse second.
                            return QVariant(FDocument.Kind == sdkTransfer
                                                ? FDocument.WarehouseName + QString::fromUtf8(" → ") + R.Line->WarehouseName
                                                : R.Line->WarehouseName);
                          },
                          .Hidden = !FShowWarehouses})
      .Add(colBatch, {.Caption = QStringLiteral("Partia"), .Width = 140,
                      .Value = [](const TLineRow& R) { return QVariant(R.Batch); }})
      .Add(colExpiry, {.Caption = QString::fromUtf8("Ważna do"), .Width = 85,
                       .Value = [](const TLineRow& R) { return QVariant(R.Expiry); }, .Kind = gckDate});
  // Build needs every column added first, and the signals below need the view's selection model.
  FLineColumns->Build(FView);
  // The enabled state of the buttons depends on the focused line, so it follows every move of the
  // current row.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });
  FView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                 Qt::KeyboardModifiers) {
    // Only a left double click on a data record opens the editor; headers, footers and other
    // buttons fall through to the grid.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditLine();
    return true;
  };
  FView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    if (!IsPlainEnter(AKey, AModifiers)) return false;
    EditLine();
    return true;
  };

  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
}

void TfrmStockDocument::BuildFooter() {
  // Printing is always offered; mrNone keeps the window open.
  FPrintButton = AddFooterButton(QStringLiteral("Drukuj"), aiPrint, [this] { PrintDocument(); }, mrNone);
  FPrintButton->setObjectName(QStringLiteral("btnPrint"));
  // An editable document gets save and cancel. Otherwise FSaveButton holds a single close button
  // with mrClose.
  if (FCanEdit) {
    QPushButton* cancel = nullptr;
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, cancel);
  } else {
    FSaveButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    FSaveButton->setObjectName(QStringLiteral("btnClose"));
  }
}

// A stored document starts in the lines grid, a new one in the date field.
QWidget* TfrmStockDocument::InitialControl() { return FDocument.Id != 0 ? static_cast<QWidget*>(FView) : FDate->Edit(); }

bool TfrmStockDocument::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FScan && AEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // The text is taken and the field cleared before ScanCode, so the next scan starts empty
      // even when this one fails.
      const QString code = FScan->text();
      FScan->clear();
      ScanCode(code);
      // Consuming Enter keeps it from reaching the form's own key handling.
      return true;
    }
  }
  return TAppCodeForm::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------------
// Controls

void TfrmStockDocument::FillControls() {
  FDate->SetDate(FDocument.Date);
  FSourceNumber->setText(FDocument.SourceNumber);
  FDescription->setText(FDocument.Description);
  // The source number is shown for purchases, for sales that are not external issues, for the two
  // count sources and for receipt sale issues.
  const bool showSource = FDocument.Kind == sdkPurchase || (FDocument.Kind == sdkSale && !IsExternalIssue(FDocument)) ||
                          IsStockCountSource(FDocument) || IsReceiptSaleIssue(FDocument);
  SetControlVisible(FSourceNumber, showSource);
  // A purchase-invoice receipt takes its date from the invoice, and receipt sale issues and
  // purchase-invoice receipts also take their source number from it, so those fields stay locked.
  SetControlEnabled(FDate, FCanEdit && !IsPurchaseInvoiceReceipt(FDocument));
  SetControlEnabled(FSourceNumber, FCanEdit && !IsReceiptSaleIssue(FDocument) && !IsPurchaseInvoiceReceipt(FDocument));
  SetControlEnabled(FDescription, FCanEdit);
  FillWarehouses();
  FillParties();
  FInfo->SetText(InfoText());
  ShowLineCommands();
}

void TfrmStockDocument::FillWarehouses() {
  // The main warehouse comes first. An inactive warehouse is kept only when this document names it
  // as source or target, so older documents still show their choice.
  FWarehouseChoices = {MainWarehouse(FDocument.CompanyId)};
  for (const TWarehouse& warehouse : FRepository->GetWarehouses(FDocument.CompanyId, true))
    if (warehouse.Active || warehouse.Id == FDocument.WarehouseId || warehouse.Id == FDocument.TargetWarehouseId)
      FWarehouseChoices.append(warehouse);
  QStringList captions;
  for (const TWarehouse& warehouse : FWarehouseChoices) captions << WarehouseCaption(warehouse);
  // Both combos get the same list, so an index in either maps straight into FWarehouseChoices.
  for (TAppComboBox* combo : {FWarehouse, FTarget}) {
    combo->clear();
    combo->addItems(captions);
  }
  // An id not in the list falls back to index 0, the main warehouse. The target is left with no
  // item (-1) unless the document is a transfer.
  FWarehouse->setCurrentIndex(qMax(0, IndexOfWarehouse(FWarehouseChoices, FDocument.WarehouseId)));
  FTarget->setCurrentIndex(FDocument.Kind == sdkTransfer
                               ? qMax(0, IndexOfWarehouse(FWarehouseChoices, FDocument.TargetWarehouseId))
                               : -1);
}

void TfrmStockDocument::FillParties() {
  const TStockParty& party = FDocument.Party;
  // A named party not found among the choices by id is appended. A party with id 0 is therefore
  // always appended, which keeps a typed-in name selectable.
  if (!FPartyChoices.isEmpty() && !party.Name.isEmpty()) {
    bool listed = false;
    for (const TStockParty& choice : FPartyChoices) listed = listed || (party.Id != 0 && choice.Id == party.Id);
    if (!listed) FPartyChoices.append(party);
  }
  QStringList captions;
  for (const TStockParty& choice : FPartyChoices) captions << choice.Caption();
  FPartyCombo->clear();
  FPartyCombo->addItems(captions);
  FPartyCombo->setCurrentIndex(IndexOfParty(FPartyChoices, party));
  FPartyName->setText(party.Name);
  const bool external = IsExternalIssue(FDocument);
  // The combo is used when there are choices, the free-text name when there are none, and the
  // whole row appears only on external issues.
  SetControlVisible(FPartyCombo, external && !FPartyChoices.isEmpty());
  SetControlVisible(FPartyName, external && FPartyChoices.isEmpty());
  SetControlVisible(TAppLayoutItem::Of(FPartyCombo)->ParentGroup(), external);
  SetControlEnabled(FPartyCombo, FCanEdit);
  SetControlEnabled(FPartyName, FCanEdit);
}

QString TfrmStockDocument::InfoText() const {
  const TStockDocument& d = FDocument;
  // The first matching case wins; for example, an invoiced issue gets its lock text before the
  // external-issue text could apply.
  if (IsInvoicedIssue(d)) return InvoicedIssueLockText(d);
  if (IsPurchaseInvoiceReceipt(d))
    return PurchaseReceiptLockText(d) + QString::fromUtf8(" Cena z faktury ustawia cenę zakupu w kartotece.");
  if (IsReceiptSaleIssue(d))
    return Format(QString::fromUtf8("Wydanie do sprzedaży detalicznej (%s %s) - towar schodzi ze stanu po cenie zakupu. "
                                    "Faktura do paragonu (FP) nie zdejmie drugi raz towaru z tego wydania."),
                  StockSourceText(d.Source).toLower(), d.SourceNumber);
  if (IsExternalIssue(d))
    return QString::fromUtf8("Wydanie zewnętrzne bez faktury - pozycje schodzą ze stanu po cenie zakupu. Fakturę do "
                             "wydania wystawia się z listy dokumentów („Faktura do WZ...”).");
  if (IsStockCountSource(d)) return SourceLockText(d);
  if (d.Kind == sdkSale && d.Source == ssSalesInvoice)
    return Format(QString::fromUtf8("Dokument powstał z faktury %s - zmienia się i jest usuwany razem z nią (pozycje z "
                                    "kartoteki; zestaw - jego składniki towarowe)."),
                  d.SourceNumber);
  if (IsAssemblyKind(d.Kind))
    return QString::fromUtf8("Pozycje z receptury towaru (towar i jego składniki). Aby zmienić ilość, usuń dokument i "
                             "wykonaj kompletację ponownie.");
  if (IsReceiptKind(d.Kind))
    return QString::fromUtf8("Cena pozycji to cena zakupu netto - najnowsze przyjęcie ustawia cenę zakupu w kartotece "
                             "(wycena stanu i remanentu).");
  // Every remaining kind gets the rule that an issue cannot exceed stock.
  return QString::fromUtf8("Rozchód nie może przekroczyć stanu towaru.");
}

void TfrmStockDocument::ShowLineCommands() {
  // Add and edit also need a line editor. Delete and the scan field need only the line commands.
  // The batch button shows whenever a batch editor exists, even on locked documents.
  SetControlVisible(FAddButton, FHasLineCommands && FLineEditor);
  SetControlVisible(FEditButton, FHasLineCommands && FLineEditor);
  SetControlVisible(FDeleteButton, FHasLineCommands);
  SetControlVisible(FScan, FHasLineCommands);
  SetControlVisible(FBatchButton, static_cast<bool>(FBatchEditor));
  // The panel is hidden when it would hold no visible control.
  SetControlVisible(FLineCommands, FHasLineCommands || FBatchEditor);
  SetControlEnabled(FScan, FCanEditLines);
}

// Visibility and enabled state are worked out again, because both depend on whether the editor is
// set.
void TfrmStockDocument::SetLineEditor(TStockLineEditorFunc AEditor) {
  FLineEditor = std::move(AEditor);
  ShowLineCommands();
  UpdateButtons();
}

void TfrmStockDocument::SetBatchEditor(TStockLineBatchFunc AEditor) {
  FBatchEditor = std::move(AEditor);
  ShowLineCommands();
  UpdateButtons();
}

void TfrmStockDocument::UpdateTitle() {
  // A stored document is titled by its number, a new one by its kind code.
  const QString title = FDocument.Id != 0 ? StockDocumentNumber(FDocument)
                                          : QStringLiteral("Nowy dokument ") + StockDocumentKindCode(FDocument.Kind);
  SetTitle(title, Format(QStringLiteral("%s - %s (NIP %s)"), StockDocumentTitle(FDocument), FCompany.ShortName,
                         CompanyNipText(FCompany)));
  setWindowTitle(title);
}

// ---------------------------------------------------------------------------------------------------------
// Header

TStockDocument TfrmStockDocument::EditedDocument() const {
  // The document is copied, so the id, version and lines stay; only the header fields are read
  // back from the controls.
  TStockDocument d = FDocument;
  d.Date = FDate->Date();
  d.SourceNumber = FSourceNumber->text();
  d.Description = FDescription->text();
  // When warehouses are hidden, the document keeps its own warehouse; an index outside the list
  // gives id 0.
  if (FShowWarehouses) {
    const int index = FWarehouse->currentIndex();
    d.WarehouseId = index >= 0 && index < FWarehouseChoices.size() ? FWarehouseChoices[index].Id : 0;
  }
  if (d.Kind == sdkTransfer) {
    const int index = FTarget->currentIndex();
    d.TargetWarehouseId = index >= 0 && index < FWarehouseChoices.size() ? FWarehouseChoices[index].Id : 0;
  }
  if (IsExternalIssue(d)) {
    // With choices, the party is the combo's item; no item gives an empty party.
    if (!FPartyChoices.isEmpty()) {
      const int index = FPartyCombo->currentIndex();
      d.Party = index >= 0 && index < FPartyChoices.size() ? FPartyChoices[index] : TStockParty();
    } else if (NormalizeSpaces(FPartyName->text()) != NormalizeSpaces(FDocument.Party.Name)) {
      d.Party = TStockParty::Make(0, FPartyName->text(), QString());
    }
    // An unchanged name keeps the party's id and tax id.
  }
  return NormalizeStockDocument(d);
}

// Runs one repository call. Product and company errors become an error status and false; any other
// exception is not caught here.
bool TfrmStockDocument::Stored(const std::function<void()>& AProc) {
  try {
    AProc();
    return true;
  } catch (const EProductError& E) {
    SetStatus(E.Message(), true);
  } catch (const ECompanyError& E) {
    SetStatus(E.Message(), true);
  }
  return false;
}

bool TfrmStockDocument::Save() {
  if (!FCanEdit) {
    SetStatus(QString::fromUtf8("Tylko podgląd - zmiany dokumentu są zablokowane."), true);
    return false;
  }
  TStockDocument edited = EditedDocument();
  // A failed check focuses the field it names; any other field falls back to the date.
  const TStockValidationResult check = ValidateStockDocument(edited);
  if (!IsValidStockResult(check)) {
    SetStatus(check.Message, true);
    QWidget* field = FDate->Edit();
    if (check.Field == sfDescription) field = FDescription;
    else if (check.Field == sfSourceNumber) field = FSourceNumber;
    else if (check.Field == sfParty) field = FPartyChoices.isEmpty() ? static_cast<QWidget*>(FPartyName) : FPartyCombo;
    FocusControl(field);
    return false;
  }
  // FDocument is replaced only after the repository accepted the header, so a failed save keeps
  // the previous state.
  if (!Stored([&] { FRepository->SaveDocument(edited, FAccess.UserName); })) return false;
  FDocument = edited;
  FWasSaved = true;
  // A saved document has an id, so the edit right now applies instead of the add right. A user
  // with only the add right loses editing here, though the footer buttons stay as built.
  FCanEdit = CanEditStock(FAccess);
  FCanEditLines = FCanEdit && IsManualLinesKind(FDocument.Kind) && !IsPurchaseInvoiceReceipt(FDocument);
  SetControlEnabled(FScan, FCanEditLines);
  UpdateTitle();
  SetStatus(Format(QStringLiteral("Zapisano dokument %s."), StockDocumentNumber(FDocument)), false);
  // The header now has an id, so the lines and their batches are read from the repository.
  LoadLines(0);
  return true;
}

bool TfrmStockDocument::EnsureSaved() {
  // True only when the header is already stored, or when the user agrees and Save gives it an id;
  // a declined or missing confirmation leaves a hint in the status.
  if (FDocument.Id != 0) return true;
  if (!FCanEdit) return false;
  if (!FConfirmSave ||
      !FConfirmSave(QString::fromUtf8("Dokument nie jest jeszcze zapisany, a pozycje można dodać tylko do zapisanego "
                                      "dokumentu. Zapisać go teraz?"))) {
    SetStatus(QString::fromUtf8("Najpierw zapisz dokument - pozycje można dodać tylko do zapisanego dokumentu."), false);
    return false;
  }
  return Save() && FDocument.Id != 0;
}

// ---------------------------------------------------------------------------------------------------------
// Lines

void TfrmStockDocument::LoadLines(int32_t ASelectId) {
  // 0 keeps the line that is focused now.
  if (ASelectId == 0) ASelectId = static_cast<int32_t>(FocusedGridKey(FView, colId));
  if (FDocument.Id != 0) {
    // The header's version stays the one this window read or stored: line changes do not raise it,
    // so a newer one is another user's header change, which saving must meet as a conflict rather
    // than overwrite.
    TStockDocument stored;
    // Only the lines are taken from the stored copy; a document that is not found keeps the lines
    // it had.
    if (FRepository->FindDocument(FDocument.Id, stored)) FDocument.Lines = stored.Lines;
  }
  // The outgoing half of a transfer is hidden, so each transfer line appears once.
  const TStockLines shown = LinesWithoutTransferOut(FDocument.Lines);
  const bool noLines = FDocument.Lines.isEmpty();
  // The warehouses can be changed only while the document has no lines, counting the hidden
  // halves.
  SetControlEnabled(FWarehouse, FCanEdit && noLines);
  SetControlEnabled(FTarget, FCanEdit && noLines);
  // Batch uses exist only for stored documents; a new one has none.
  const TStockBatchUses uses = FDocument.Id != 0 ? FRepository->GetLineBatches(FDocument.Id) : TStockBatchUses();
  // The outgoing half of each MM line by its position.
  QHash<int32_t, int32_t> outgoing;
  // The shown half of a transfer line finds its outgoing twin by the position they share.
  if (FDocument.Kind == sdkTransfer)
    for (const TStockLine& line : FDocument.Lines)
      if (line.Role == slrTransferOut) outgoing.insert(line.Position, line.Id);

  QList<TLineRow> rows;
  rows.reserve(shown.size());
  for (const TStockLine& line : shown) {
    TLineRow row{&line, line.Batch, line.Expiry};
    // A negative quantity is an issue, so its own batch uses are shown. On a transfer the outgoing
    // twin's uses are shown instead; a missing twin gives 0 and keeps the line's own batch.
    int32_t issueLine = line.Quantity < Currency() ? line.Id : 0;
    if (FDocument.Kind == sdkTransfer) issueLine = outgoing.value(line.Position, 0);
    if (issueLine != 0) {
      // The row's batch text and expiry come from these uses; the expiry is the earliest of them.
      const TStockBatchUses lineUses = LineBatchUses(uses, issueLine);
      row.Batch = BatchUsesText(lineUses);
      row.Expiry = EarliestExpiry(lineUses);
    }
    rows.append(row);
  }
  FLineColumns->Fill(FView, rows);
  // Without a key to keep, or when that line is gone (such as after a delete), focus goes to the
  // first row.
  if (!shown.isEmpty() && (ASelectId == 0 || !LocateGridKey(FView, ASelectId, colId))) FView->FocusRecord(0);

  const QString summary =
      FDocument.Id != 0
          ? Format(QString::fromUtf8("Pozycji: %d. Wartość przychodu: %s, rozchodu: %s."), static_cast<int>(shown.size()),
                   MoneyText(StockDocumentIncomeValue(shown)), MoneyText(StockDocumentOutcomeValue(shown)))
          : QString::fromUtf8("Pozycje dodaje się do zapisanego dokumentu - przy „Dodaj” program zaproponuje zapis.");
  FSummary->SetText(summary);
  UpdateButtons();
}

// The grid key is the line id; a key of 0 or less means no line, so the result is -1.
int TfrmStockDocument::SelectedLineIndex() const {
  const qint64 id = FocusedGridKey(FView, colId);
  return id > 0 ? IndexOfStockLine(FDocument.Lines, static_cast<int32_t>(id)) : -1;
}

bool TfrmStockDocument::FocusedLine(TStockLine& ALine) const {
  const int index = SelectedLineIndex();
  if (index < 0) return false;
  ALine = FDocument.Lines[index];
  return true;
}

void TfrmStockDocument::UpdateButtons() {
  // Edit stays enabled without rights, because the editor gets the edit flag and opens in view
  // mode. Delete needs line rights; the batch editor needs the edit right.
  const bool focused = SelectedLineIndex() >= 0;
  SetControlEnabled(FAddButton, FCanEditLines);
  SetControlEnabled(FEditButton, focused);
  SetControlEnabled(FDeleteButton, FCanEditLines && focused);
  SetControlEnabled(FBatchButton, focused && CanEditStock(FAccess));
}

bool TfrmStockDocument::AddLine() {
  // EnsureSaved may save the header first. The new line starts with quantity 1, price 0 and the
  // item role. After a true answer the editor has stored it and set its id, which LoadLines
  // focuses.
  if (!FCanEditLines || !FLineEditor || !EnsureSaved()) return false;
  TStockLine line = InitStockLine(0, Currency::FromInt(1), Currency(), slrItem);
  if (!FLineEditor(FDocument, line)) return false;
  FWasSaved = true;
  LoadLines(line.Id);
  SetStatus(Format(QString::fromUtf8("Dodano pozycję %s."), line.Name), false);
  return true;
}

bool TfrmStockDocument::EditLine() {
  TStockLine line;
  // This needs no line right: the editor itself was given FCanEditLines.
  if (!FLineEditor || !FHasLineCommands || !FocusedLine(line)) return false;
  if (!FLineEditor(FDocument, line)) return false;
  FWasSaved = true;
  LoadLines(line.Id);
  SetStatus(Format(QStringLiteral("Zapisano pozycję %s."), line.Name), false);
  return true;
}

bool TfrmStockDocument::DeleteLine() {
  TStockLine line;
  if (!FCanEditLines || !FocusedLine(line)) return false;
  if (!FConfirm ||
      !FConfirm(Format(QString::fromUtf8("Usunąć pozycję %s z dokumentu %s?"), line.Name, StockDocumentNumber(FDocument))))
    return false;
  // LoadLines(0) falls back to the focused key, which is the deleted line's, finds nothing and
  // focuses the first row.
  if (!Stored([&] { FRepository->DeleteLine(line.Id, FAccess.UserName); })) return false;
  FWasSaved = true;
  LoadLines(0);
  SetStatus(Format(QString::fromUtf8("Usunięto pozycję %s."), line.Name), false);
  return true;
}

bool TfrmStockDocument::EditBatch() {
  TStockLine line;
  // Besides a focused line, this needs the batch editor and the edit right, the same as the
  // button.
  if (!FBatchEditor || !CanEditStock(FAccess) || !FocusedLine(line)) return false;
  if (!FBatchEditor(FDocument, line)) return false;
  FWasSaved = true;
  LoadLines(line.Id);
  SetStatus(Format(QString::fromUtf8("Zapisano partię pozycji %s."), line.Name), false);
  return true;
}

bool TfrmStockDocument::ScanCode(const QString& ACode) {
  const QString code = ACode.trimmed();
  // The code is looked up before EnsureSaved, so an unknown code never asks to save the header.
  if (!FCanEditLines || code.isEmpty()) return false;
  TProduct product;
  QString unitName;
  // A barcode that finds a product other than goods is reported just like an unknown code.
  if (!FRepository->FindByBarcode(FDocument.CompanyId, code, product, unitName) || product.Kind != pkGoods) {
    SetStatus(Format(QString::fromUtf8("Nieznany kod: %s - nie ma towaru o tym GTIN ani kodzie."), code), true);
    return false;
  }
  if (!EnsureSaved()) return false;
  // The repository stores the line, and per the field's tooltip the quantity grows by one piece or
  // package.
  TStockLine line = ScannedStockLine(FDocument, product, unitName);
  if (!Stored([&] { FRepository->SaveLine(FDocument.Id, line, FAccess.UserName); })) return false;
  FWasSaved = true;
  LoadLines(line.Id);
  const int index = IndexOfStockLine(FDocument.Lines, line.Id);
  // The status reads the stored line after the reload and falls back to the built one when it is
  // not found. Its quantity is shown without sign, so an issue of -2 reads as 2.
  const TStockLine& stored = index >= 0 ? FDocument.Lines[index] : line;
  const Currency shownQuantity = StockLineUnitQuantity(stored);
  SetStatus(SingleFullStops(Format(QStringLiteral("%s: %s %s."), ProductCaption(product),
                                   QuantityText(shownQuantity < Currency() ? -shownQuantity : shownQuantity),
                                   StockLineUnitName(stored))),
            false);
  return true;
}

bool TfrmStockDocument::PrintDocument() {
  TStockDocument stored;
  // The stored copy is printed, so header changes that have not been saved yet never reach the
  // printout.
  if (FDocument.Id == 0 || !FRepository->FindDocument(FDocument.Id, stored)) {
    SetStatus(QStringLiteral("Zapisz dokument przed wydrukiem."), true);
    return false;
  }
  // An empty print callback still returns true.
  if (FPrintProc) FPrintProc(TStockPrints::Document(FCompany, stored));
  return true;
}
