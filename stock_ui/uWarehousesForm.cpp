/*
 * Builds two modal Qt forms over the product repository: a list of a company's warehouses with
 * today's stock value of each, and an editor for one stored warehouse. The list puts a made-up row
 * with Id 0 first for the main warehouse. That row's name, description and active flag come from
 * constants, and SelectedIndex maps it to -1, so edit and delete never reach it. Add and edit go
 * through the replaceable FEditor, which by default opens TfrmWarehouse::Execute; afterwards the
 * list reloads from the repository and refocuses the affected row. The editor copies the record
 * into its fields, and only Save writes them back, validates, stores and sets WasSaved, which
 * Execute reads after the modal loop.
 */
#include "stock_ui/uWarehousesForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uProductForm.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Shown in the description column of the Id 0 row in place of the description of the record
// MainWarehouse builds.
const QString KMainDescription = QStringLiteral("Magazyn domyślny firmy");

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The list

TfrmWarehouses::TfrmWarehouses(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                               const TProductAccess& AAccess)
    : TAppCodeForm(AOwner, QStringLiteral("Magazyny"), CompanyLine(ACompany)), FRepository(ARepository),
      FCompany(ACompany), FAccess(AAccess), FCanEdit(CanEditStock(AAccess)) {
  // Checked before anything is built, because the load at the end of the constructor and every
  // command below call through FRepository.
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Okno magazynów wymaga repozytorium kartoteki."));
  setObjectName(QStringLiteral("frmWarehouses"));
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  // Each button only forwards to the public method of the same action, so calling AddWarehouse,
  // EditWarehouse or DeleteWarehouse directly takes the same path as a click.
  FAddButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnAdd"), QStringLiteral("Dodaj"), aiAdd, {},
                                          [this] { AddWarehouse(); });
  FEditButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnEdit"), QStringLiteral("Edytuj"), aiEdit, {},
                                           [this] { EditWarehouse(); });
  FDeleteButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDelete"), QStringLiteral("Usuń"), aiDelete,
                                             {}, [this] { DeleteWarehouse(); });

  // AddGrid also assigns FView, which the lines below use for the columns, the selection and the
  // focus.
  FGrid = AddGrid(Body(), FView, 300);
  FGrid->setObjectName(QStringLiteral("grdWarehouses"));
  FView->setObjectName(QStringLiteral("tvWarehouses"));
  using TRow = TWarehouseListRow;
  using TCell = TAppGridCell;
  // The columns are built once; each LoadWarehouses calls Fill with the same writers. colId is the
  // key column that FocusedGridKey and LocateGridKey read.
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TRow& R, TCell& C) { C.Integer(R.Warehouse.Id); }})
      .Add(colCode, {.Caption = QStringLiteral("Skrót"), .Width = 100,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Warehouse.Id == 0 ? QString() : R.Warehouse.Code); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                     .Write = [](const TRow& R, TCell& C) {
                       // Id 0 marks the main warehouse row, so its code is left empty and its name
                       // and description come from constants; stored warehouses show their own
                       // fields.
                       C.Text(R.Warehouse.Id == 0 ? MainWarehouseName : R.Warehouse.Name);
                     }})
      .Add(colDescription, {.Caption = QStringLiteral("Opis"), .Width = 220,
                            .Write = [](const TRow& R, TCell& C) {
                              C.Text(R.Warehouse.Id == 0 ? KMainDescription : R.Warehouse.Description);
                            }})
      .Add(colActive, {.Caption = QStringLiteral("Aktywny"), .Width = 70,
                       .Write = [](const TRow& R, TCell& C) {
                         // The main row reads as active whatever Active holds in the record
                         // MainWarehouse built.
                         C.Text(R.Warehouse.Id == 0 || R.Warehouse.Active ? QStringLiteral("tak") : QStringLiteral("nie"));
                       }})
      .Add(colStockValue, {.Caption = QStringLiteral("Wartość stanu"), .Type = gvCurrency, .Width = 110,
                           .Format = QStringLiteral(",0.00"),
                           .Write = [](const TRow& R, TCell& C) { C.Money(R.StockValue); }});
  // Must run after all Add calls and before the first Fill, which happens in LoadWarehouses at the
  // end of the constructor.
  FColumns->Build(FView);
  // FLoading silences button updates while Fill and FocusRecord move the current row;
  // LoadWarehouses calls UpdateButtons once at the end instead.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  FView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                 Qt::KeyboardModifiers) {
    // Only a left double click on a data record with a valid index opens the editor; EditWarehouse
    // itself refuses the main row with a status hint.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditWarehouse();
    return true;
  };

  AddLabel(Body(),
           QStringLiteral("Magazyn główny jest zawsze - dokumenty bez wybranego magazynu i wydania ze sprzedaży są w nim. "
                          "Wartość stanu według ostatnich cen zakupu."),
           true)
      ->setObjectName(QStringLiteral("lblInfo"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // Default editor and confirmation; SetEditor and SetConfirm can replace them. The editor gets
  // FCanEdit, so without edit rights it opens read-only.
  FEditor = [this](TWarehouse& AWarehouse) {
    return TfrmWarehouse::Execute(FRepository, FCompany, AWarehouse, FAccess.UserName, FCanEdit);
  };
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Magazyny"), false, QStringLiteral("Usuń"));
  };
  // Empty status when editing is allowed, otherwise the read-only notice stays shown.
  SetStatus(FCanEdit ? QString() : WarehousesReadOnlyText, false);
  resize(TAppFont::Px(this, 820), sizeHint().height());
  TAppScale::ScaleForm(this);
  // Loads with 0, so focus goes to the currently focused key or, with none, to the first row, the
  // main warehouse.
  LoadWarehouses(0);
}

TfrmWarehouses::~TfrmWarehouses() = default;

void TfrmWarehouses::Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProductAccess& AAccess) {
  TAppSetup::Initialize();
  // The form lives on the stack only for the modal run; nothing is returned because every change
  // was already written by the repository calls.
  TfrmWarehouses form(nullptr, ARepository, ACompany, AAccess);
  TAppModal::Execute(form);
}

QWidget* TfrmWarehouses::InitialControl() { return FView; }

// Re-reads everything and rebuilds FRows. Example: with ASelectId 0 and the row of Id 7 focused,
// focus stays on 7 after the reload if 7 still exists; if it is gone, or the main row (key 0) was
// focused, record 0 gets the focus.
void TfrmWarehouses::LoadWarehouses(int32_t ASelectId) {
  const int32_t focused = ASelectId != 0 ? ASelectId : static_cast<int32_t>(FocusedGridKey(FView, colId));
  // FItems is what SelectedIndex indexes into, so it is replaced before the grid is refilled.
  FItems = FRepository->GetWarehouses(FCompany.Id, true);
  QHash<int32_t, Currency> values;
  // Every listed warehouse, and 0 for the main one, starts at a zero total, so each row has a
  // value even without stock; stock records for ids not in this hash are skipped.
  values.insert(0, Currency());
  for (const TWarehouse& warehouse : FItems) values.insert(warehouse.Id, Currency());
  // Sums the value of each product's stock as of today per warehouse, e.g. products worth 10.00
  // and 2.50 in warehouse 3 give row 3 a value of 12.50.
  for (const TWarehouseStock& stock : FRepository->GetWarehouseStockAt(FCompany.Id, QDate::currentDate())) {
    const auto value = values.find(stock.WarehouseId);
    if (value != values.end()) *value = StoredAdd(*value, ProductStockValue(stock.Product));
  }
  FRows.clear();
  // The main row comes first, so FRows has one entry more than FItems and a grid row index is one
  // past the matching FItems index.
  FRows.append(TWarehouseListRow{MainWarehouse(FCompany.Id), values.value(0)});
  for (const TWarehouse& warehouse : FItems) FRows.append(TWarehouseListRow{warehouse, values.value(warehouse.Id)});

  FLoading = true;
  FColumns->Fill(FView, FRows);
  // focused 0 means the main row or nothing; either way record 0 gets the focus, as it also does
  // when the wanted key is no longer listed.
  if (focused == 0 || !LocateGridKey(FView, focused, colId)) FView->FocusRecord(0);
  FLoading = false;
  UpdateButtons();
}

// Maps the focused row back to FItems by key, not by position, because FRows has the main row in
// front. Returns -1 with no focus, for key 0 and for a key absent from FItems.
int TfrmWarehouses::SelectedIndex() const {
  if (FocusedGridRow(FView) < 0) return -1;
  const qint64 id = FocusedGridKey(FView, colId);
  return id > 0 ? IndexOfWarehouse(FItems, static_cast<int32_t>(id)) : -1;
}

bool TfrmWarehouses::SelectWarehouse(int32_t AId) {
  // The buttons are refreshed whatever the result, so they match the row that is current now.
  const bool found = LocateGridKey(FView, AId, colId);
  UpdateButtons();
  return found;
}

// Edit stays enabled without rights because the editor then opens read-only; Add needs only rights
// and Delete needs rights and a stored warehouse, so Edit and Delete are both off on the main row.
void TfrmWarehouses::UpdateButtons() {
  const bool stored = SelectedIndex() >= 0;
  SetControlEnabled(FAddButton, FCanEdit);
  SetControlEnabled(FEditButton, stored);
  SetControlEnabled(FDeleteButton, FCanEdit && stored);
}

// Counts as saved only when the editor reports success and the record came back with a nonzero Id.
// The list reloads even after a cancel, focusing the new warehouse or keeping the current row.
bool TfrmWarehouses::AddWarehouse() {
  if (!FCanEdit || !FEditor) return false;
  TWarehouse warehouse;
  InitWarehouse(warehouse, FCompany.Id);
  const bool saved = FEditor(warehouse) && warehouse.Id != 0;
  LoadWarehouses(saved ? warehouse.Id : 0);
  if (saved) SetStatus(QStringLiteral("Zapisano magazyn ") + WarehouseCaption(warehouse) + u'.', false);
  return saved;
}

// The editor works on a copy; the list reloads and refocuses by the original id whether it was
// saved or not.
bool TfrmWarehouses::EditWarehouse() {
  const int index = SelectedIndex();
  if (index < 0) {
    SetStatus(QStringLiteral("Zaznacz magazyn na liście (magazynu głównego się nie zmienia)."), true);
    return false;
  }
  if (!FEditor) return false;
  TWarehouse warehouse = FItems[index];
  const int32_t id = warehouse.Id;
  const bool saved = FEditor(warehouse);
  LoadWarehouses(id);
  return saved;
}

// Needs rights, a stored warehouse and a yes from FConfirm; an empty FConfirm counts as a no. The
// record is copied before the reload so the status message can still name it.
bool TfrmWarehouses::DeleteWarehouse() {
  const int index = SelectedIndex();
  if (!FCanEdit || index < 0) return false;
  const TWarehouse warehouse = FItems[index];
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Usunąć magazyn %s?"), WarehouseCaption(warehouse)))) return false;
  // A failed repository call returns false here, so the list is not reloaded and no success status
  // is set.
  if (!RunProductCommand(*this, [&] { FRepository->DeleteWarehouse(warehouse.Id); })) return false;
  // Reloading with 0 looks for the focused key, which was just deleted, so focus falls back to the
  // main row.
  LoadWarehouses(0);
  SetStatus(QStringLiteral("Usunięto magazyn ") + WarehouseCaption(warehouse) + u'.', false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The editor

TfrmWarehouse::TfrmWarehouse(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                             const TWarehouse& AWarehouse, const QString& AUserName, bool ACanEdit)
    : TAppCodeForm(AOwner, AWarehouse.Id == 0 ? QStringLiteral("Nowy magazyn") : WarehouseCaption(AWarehouse),
                   CompanyLine(ACompany)),
      FRepository(ARepository), FWarehouse(AWarehouse), FUserName(AUserName), FCanEdit(ACanEdit) {
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Okno magazynu wymaga repozytorium kartoteki."));
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmWarehouse"));
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Magazyn"), ldVertical);
  group->setObjectName(QStringLiteral("grpWarehouse"));
  // Each edit's input length is capped by its Warehouse...MaxLength constant.
  FCode = AddText(group, QStringLiteral("Skrót:"), WarehouseCodeMaxLength, 140);
  FCode->setObjectName(QStringLiteral("edCode"));
  FName = AddText(group, QStringLiteral("Nazwa:"), WarehouseNameMaxLength, 0);
  FName->setObjectName(QStringLiteral("edName"));
  FDescription = AddText(group, QStringLiteral("Opis (np. adres):"), WarehouseDescriptionMaxLength, 0);
  FDescription->setObjectName(QStringLiteral("edDescription"));
  FActive = AddCheck(group, QStringLiteral("Aktywny (na listach wyboru dokumentów)"));
  FActive->setObjectName(QStringLiteral("chkActive"));
  AddLabel(Body(),
           QStringLiteral("Pozycje dokumentów są w magazynie dokumentu; przesunięcie (MM) przenosi towar między "
                          "magazynami. Magazynu z dokumentami nie usuwa się - oznacza się go jako nieaktywny."),
           true)
      ->setObjectName(QStringLiteral("lblInfo"));
  if (FCanEdit) {
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    // AddSaveCancelButtons fills save and cancel through its reference parameters; they are kept
    // in footer order in FFooterButtons.
    AddSaveCancelButtons([this] { return Save(); }, save, cancel);
    FFooterButtons = {save, cancel};
  } else {
    QPushButton* close = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    close->setObjectName(QStringLiteral("btnClose"));
    FFooterButtons = {close};
  }
  // The fields are filled in both modes and disabled together when read-only, so the same values
  // are shown either way.
  FCode->setText(FWarehouse.Code);
  FName->setText(FWarehouse.Name);
  FDescription->setText(FWarehouse.Description);
  FActive->setChecked(FWarehouse.Active);
  for (QWidget* control : std::initializer_list<QWidget*>{FCode, FName, FDescription, FActive})
    SetControlEnabled(control, FCanEdit);
  SetStatus(FCanEdit ? QString() : WarehousesReadOnlyText, false);
  resize(TAppFont::Px(this, 560), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWarehouse::~TfrmWarehouse() = default;

// Returns false after a cancel or a read-only close, leaving AWarehouse untouched. After a save it
// copies back the record as passed to SaveWarehouse, whose Id AddWarehouse checks for nonzero.
bool TfrmWarehouse::Execute(TProductRepository* ARepository, const TCompany& ACompany, TWarehouse& AWarehouse,
                            const QString& AUserName, bool ACanEdit) {
  TAppSetup::Initialize();
  TfrmWarehouse form(nullptr, ARepository, ACompany, AWarehouse, AUserName, ACanEdit);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  AWarehouse = form.Warehouse();
  return true;
}

// Read-only, the focus goes to the first footer button, which is then Close alone.
QWidget* TfrmWarehouse::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FCode) : FFooterButtons.value(0); }

// Builds a candidate copy from the fields, so FWarehouse stays unchanged when validation or
// storing fails; FWarehouse and FWasSaved change only after both succeed.
bool TfrmWarehouse::Save() {
  if (!FCanEdit) return false;
  TWarehouse warehouse = FWarehouse;
  warehouse.Code = FCode->text();
  warehouse.Name = FName->text();
  warehouse.Description = FDescription->text();
  warehouse.Active = FActive->isChecked();
  // A non-empty message is the reason shown, and nothing is written to the repository then.
  const QString message = ValidateWarehouse(warehouse);
  if (!message.isEmpty()) {
    SetStatus(message, true);
    return false;
  }
  if (!RunProductCommand(*this, [&] { FRepository->SaveWarehouse(warehouse, FUserName); })) return false;
  FWarehouse = warehouse;
  FWasSaved = true;
  return true;
}
