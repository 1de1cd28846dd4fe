/*
 * Runs the window that lists one firm's stocktaking sheets, creates new ones and opens or deletes
 * them, with every read and write going through a stocktaking repository passed in as a pointer.
 * The constructor builds the new-sheet group, then the command row and grid, installs a default
 * editor and confirmation, and loads the list. LoadInventories is the one path that refills FItems
 * and the grid and then recomputes the buttons. Create, Open and Delete reload the list
 * afterwards, so the grid and FItems always change together. The FLoading flag stops the grid's
 * focus signal from touching buttons while the grid is being built or filled.
 */
#include "stock_ui/uStockInventoriesForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock/uStockInventoryRepository.h"
#include "stock_ui/uProductForm.h"
#include "stock_ui/uStockInventoryForm.h"
#include "stock_ui/uStockWindows.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppMdi.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString KTitle = QStringLiteral("Inwentaryzacja");
const QString KReadOnlyText = QStringLiteral("Tylko podgląd - brak uprawnienia do dokumentów magazynowych.");

}  // namespace

TfrmStockInventories::TfrmStockInventories(QWidget* AOwner, TStockInventoryRepository* AInventories,
                                           const TCompany& ACompany, const TProductAccess& AAccess,
                                           const QDate& AToday)
    : TAppCodeForm(AOwner, QStringLiteral("Inwentaryzacja magazynowa"), CompanyLine(ACompany)),
      FInventories(AInventories), FCompany(ACompany), FAccess(AAccess), FMayCreate(CanAddStock(AAccess)),
      FMayDelete(CanDeleteStock(AAccess)), FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  // The members are already initialised by the time of this check, but no repository call has run
  // yet.
  if (!FInventories)
    throw EArgumentNilException(QStringLiteral("Okno inwentaryzacji wymaga repozytorium inwentaryzacji."));
  setObjectName(QStringLiteral("frmStockInventories"));
  FWarehouses = FInventories->Products()->GetWarehouses(FCompany.Id, false);
  // Stays true while the controls are built, so the grid's currentChanged handler does not call
  // UpdateButtons before every button exists.
  FLoading = true;
  BuildNewGroup();
  BuildGrid();
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // Default editor, which opens the sheet's own window over the same repository, firm and access;
  // hosts and tests can replace it through SetEditor.
  FEditor = [this](TStockInventory& AInventory) {
    return TfrmStockInventory::Execute(FInventories, FCompany, AInventory, FAccess);
  };
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, KTitle, false, QStringLiteral("Usuń"));
  };
  FLoading = false;
  SetStatus(FMayCreate ? QString() : KReadOnlyText, false);
  resize(TAppFont::Px(this, 1000), TAppFont::Px(this, 560));
  TAppScale::ScaleForm(this);
  // Loads the list last, after the grid, columns and slots are ready; 0 means focus the first row.
  LoadInventories(0);
}

TfrmStockInventories::~TfrmStockInventories() = default;

void TfrmStockInventories::Execute(TStockInventoryRepository* AInventories, const TCompany& ACompany,
                                   const TProductAccess& AAccess) {
  TAppSetup::Initialize();
  // An invalid date makes the constructor use the current date.
  TfrmStockInventories form(nullptr, AInventories, ACompany, AAccess, QDate());
  TAppModal::Execute(form);
}

QWidget* TfrmStockInventories::Create(TStockWindows& AWindows) {
  // The repository is built over the window table's product repository and passed to the window
  // only as a raw pointer.
  auto inventories = std::make_unique<TStockInventoryRepository>(AWindows.Products());
  auto* form =
      new TfrmStockInventories(nullptr, inventories.get(), AWindows.Company(), AWindows.Access(), AWindows.Today());
  // If the constructor throws, the unique_ptr still frees the repository. If AddObject throws, the
  // form is deleted and the exception passed on.
  try {
    TAppMdi::AddObject(form, std::move(inventories));
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

QWidget* TfrmStockInventories::InitialControl() { return FView; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockInventories::BuildNewGroup() {
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Nowa inwentaryzacja"), ldVertical);
  group->setObjectName(QStringLiteral("grpNew"));
  TAppLayoutGroup* row = AddPanel(group, ldHorizontal);
  row->SetWrapItems(true);
  FDate = AddDate(row, QStringLiteral("Stan na koniec dnia:"));
  FDate->setObjectName(QStringLiteral("edDate"));
  FDate->SetDate(FToday);
  // Item 0 is always the main warehouse, so item i ≥ 1 stands for FWarehouses[i - 1];
  // CreateInventory relies on this offset.
  QStringList warehouses{MainWarehouseName};
  for (const TWarehouse& warehouse : FWarehouses) warehouses << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(row, QStringLiteral("Magazyn:"), warehouses, 220);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  FWarehouse->setCurrentIndex(0);
  // With no extra warehouses only the main one could be chosen, so the combo is hidden.
  SetControlVisible(FWarehouse, !FWarehouses.isEmpty());
  // Item 0 stands for every group; CreateInventory turns it into an empty Group.
  FGroup = AddCombo(row, QStringLiteral("Grupa:"),
                    QStringList{QStringLiteral("Wszystkie grupy")} + FInventories->Products()->GetGroups(FCompany.Id), 200);
  FGroup->setObjectName(QStringLiteral("cbGroup"));
  FGroup->setCurrentIndex(0);
  FIncludeZero = AddCheck(row, QStringLiteral("Także towary bez stanu"));
  FIncludeZero->setObjectName(QStringLiteral("chkIncludeZero"));
  FBlind = AddCheck(row, QStringLiteral("Spis ślepy"));
  FBlind->setObjectName(QStringLiteral("chkBlind"));
  FBlind->setToolTip(QStringLiteral("Arkusz i okno bez stanu programu i różnic do zamknięcia inwentaryzacji - liczący "
                                    "nie sugeruje się stanem"));
  for (TAppLayoutItem* item : row->Items()) item->SetAlignVert(avCenter);

  TAppLayoutGroup* descriptionRow = AddPanel(group, ldHorizontal);
  FDescription = AddText(descriptionRow, QStringLiteral("Opis:"), StockInventoryDescriptionMaxLength, 0);
  FDescription->setObjectName(QStringLiteral("edDescription"));
  FCreateButton = AddButton(descriptionRow, QStringLiteral("Utwórz arkusz"), aiAdd, [this] { CreateInventory(); }, 0);
  FCreateButton->setObjectName(QStringLiteral("btnCreate"));
  for (TAppLayoutItem* item : descriptionRow->Items()) item->SetAlignVert(avCenter);
}

void TfrmStockInventories::BuildGrid() {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  FOpenButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnOpen"), QStringLiteral("Otwórz"), aiEdit, {},
                                           [this] { OpenInventory(); });
  FDeleteButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDelete"), QStringLiteral("Usuń"), aiDelete,
                                             {}, [this] { DeleteInventory(); });
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QStringLiteral("Odśwież"), aiRefresh, {},
                             [this] { LoadInventories(0); });
  FGridSearch = new TAppGridSearch(this, row, {}, 200);
  FSummary = AddSummaryLabel(row);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  for (TAppLayoutItem* item : row->Items()) item->SetAlignVert(avCenter);

  FGrid = AddGrid(Body(), FView, 280);
  FGrid->setObjectName(QStringLiteral("grdInventories"));
  FView->setObjectName(QStringLiteral("tvInventories"));
  using TRow = TStockInventory;
  using TCell = TAppGridCell;
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TRow& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colNumber, {.Caption = QStringLiteral("Numer"), .Width = 100,
                       .Write = [](const TRow& R, TCell& C) { C.Text(R.Number()); }})
      .Add(colDate, {.Caption = QStringLiteral("Dzień"), .Width = 85, .Kind = gckDate,
                     .Write = [](const TRow& R, TCell& C) { C.Date(R.Date); }})
      .Add(colWarehouse, {.Caption = QStringLiteral("Magazyn"), .Width = 160,
                          .Write = [](const TRow& R, TCell& C) {
                            // A sheet with WarehouseId 0 belongs to the main warehouse and shows
                            // its name, not the stored one.
                            C.Text(R.WarehouseId == 0 ? MainWarehouseName : R.WarehouseName);
                          }})
      .Add(colGroup, {.Caption = QStringLiteral("Grupa"), .Width = 130,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.Group); }})
      .Add(colState, {.Caption = QStringLiteral("Stan"), .Width = 80,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.StateText()); }})
      .Add(colLines, {.Caption = QStringLiteral("Pozycji"), .Type = gvInteger, .Width = 65,
                      .Write = [](const TRow& R, TCell& C) { C.Integer(CountStockInventoryLines(R.Lines)); }})
      .Add(colCounted, {.Caption = QStringLiteral("Spisanych"), .Type = gvInteger, .Width = 75,
                        .Write = [](const TRow& R, TCell& C) { C.Integer(CountCountedStockInventoryLines(R.Lines)); }})
      .Add(colDifferences, {.Caption = QStringLiteral("Z różnicą"), .Type = gvInteger, .Width = 75,
                            .Write = [](const TRow& R, TCell& C) {
                              // Unless ShowsStock() is true the difference count is not shown, and
                              // the cell is left empty.
                              if (R.ShowsStock()) C.Integer(CountStockInventoryDifferences(R.Lines));
                              else C.Empty();
                            }})
      .Add(colReceipt, {.Caption = QStringLiteral("PW"), .Width = 90,
                        .Write = [](const TRow& R, TCell& C) { C.Text(R.ReceiptNumber); }})
      .Add(colIssue, {.Caption = QStringLiteral("RW"), .Width = 90,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.IssueNumber); }});
  FColumns->Build(FView);
  FGridSearch->AddView(FView);
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  OpenGridRowsWith(FView, [this] { OpenInventory(); });
}

// ---------------------------------------------------------------------------------------------------------
// The list

void TfrmStockInventories::LoadInventories(int32_t ASelectId) {
  // Captures the focused key before the refill replaces the rows. For example, with ASelectId 0
  // and sheet 17 focused, 17 is looked up again; if it was deleted, focus moves to row 0.
  const int32_t focused = ASelectId != 0 ? ASelectId : static_cast<int32_t>(FocusedGridKey(FView, colId));
  FItems = FInventories->GetInventories(FCompany.Id);
  // Suppresses the per-row currentChanged updates during the fill; UpdateButtons runs once at the
  // end.
  FLoading = true;
  FColumns->Fill(FView, FItems);
  if (!FItems.isEmpty() && (focused == 0 || !LocateGridKey(FView, focused, colId))) FView->FocusRecord(0);
  FLoading = false;
  const QString text =
      FItems.isEmpty()
          ? QStringLiteral("Brak inwentaryzacji. Utwórz arkusz (dzień, magazyn, grupa), wydrukuj go do liczenia albo "
                           "spisuj czytnikiem kodów; zamknięcie zapisze różnice jako PW i RW.")
          : Format(QStringLiteral("Inwentaryzacji: %d."), CountStockInventories(FItems));
  FSummary->SetText(text);
  FSummary->setToolTip(text);
  UpdateButtons();
}

QString TfrmStockInventories::SummaryText() const { return FSummary->text(); }

int TfrmStockInventories::SelectedIndex() const {
  // The grid key is mapped back to FItems by id rather than by row position, so sorted or searched
  // rows still find the right sheet. A missing row, a key of 0 or less, or an id not in FItems all
  // give -1.
  if (FocusedGridRow(FView) < 0) return -1;
  const qint64 id = FocusedGridKey(FView, colId);
  return id > 0 ? IndexOfStockInventory(FItems, static_cast<int32_t>(id)) : -1;
}

bool TfrmStockInventories::SelectInventory(int32_t AId) {
  // Buttons are refreshed even when the id is not found, so they always match whatever row is
  // focused.
  const bool found = LocateGridKey(FView, AId, colId);
  UpdateButtons();
  return found;
}

void TfrmStockInventories::UpdateButtons() {
  // The new-sheet controls follow only the add right, whatever row is focused.
  for (QWidget* control : std::initializer_list<QWidget*>{FDate, FWarehouse, FGroup, FIncludeZero, FBlind,
                                                          FDescription, FCreateButton})
    SetControlEnabled(control, FMayCreate);
  const int index = SelectedIndex();
  SetControlEnabled(FOpenButton, index >= 0);
  // Index is at least 0 here before FItems is indexed; closed sheets cannot be deleted.
  SetControlEnabled(FDeleteButton, FMayDelete && index >= 0 && !FItems[index].Closed);
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool TfrmStockInventories::CreateInventory() {
  // Repeats the disabled-button rule because the method is public and can be called directly.
  if (!FMayCreate) return false;
  // Commit validates the typed date; on failure the error goes to the status bar and focus returns
  // to the date editor.
  if (!FDate->Commit()) {
    SetStatus(FDate->Error(), true);
    FocusControl(FDate->Edit());
    return false;
  }
  TStockInventory inventory;
  inventory.InitNew(FCompany.Id, FDate->Date());
  const int warehouse = FWarehouse->currentIndex();
  // Combo item 2 gives FWarehouses[1].Id; item 0, or any index outside 1..size, gives 0, the main
  // warehouse.
  inventory.WarehouseId = warehouse >= 1 && warehouse <= FWarehouses.size() ? FWarehouses[warehouse - 1].Id : 0;
  inventory.Group = FGroup->currentIndex() > 0 ? FGroup->currentText() : QString();
  inventory.Description = FDescription->text();
  inventory.Blind = FBlind->isChecked();
  // On failure the method stops without reloading or clearing the description. Afterwards the code
  // reads inventory.Id and Lines as they stand after the repository call.
  if (!RunProductCommand(*this, [&] {
        FInventories->CreateInventory(inventory, FIncludeZero->isChecked(), FAccess.UserName);
      }))
    return false;
  // Reloaded once so the new sheet is in the list and focused behind the editor, and again
  // afterwards because the editor may store changes.
  LoadInventories(inventory.Id);
  SetStatus(Format(QStringLiteral("Utworzono inwentaryzację %s - pozycji w arkuszu: %d."), inventory.Number(),
                   CountStockInventoryLines(inventory.Lines)),
            false);
  FDescription->clear();
  if (FEditor) FEditor(inventory);
  LoadInventories(inventory.Id);
  return true;
}

bool TfrmStockInventories::OpenInventory() {
  const int index = SelectedIndex();
  if (index < 0 || !FEditor) return false;
  TStockInventory inventory;
  // Re-reads the sheet from the repository instead of editing the listed copy. When it is gone,
  // the list is reloaded so the stale row disappears.
  if (!FInventories->FindInventory(FItems[index].Id, inventory)) {
    SetStatus(QStringLiteral("Inwentaryzacja została usunięta."), true);
    LoadInventories(0);
    return false;
  }
  // The id is taken before the editor runs, so the reload focuses this sheet whatever the editor
  // leaves in inventory.
  const int32_t id = inventory.Id;
  const bool stored = FEditor(inventory);
  // Reloads whether or not the editor stored anything.
  LoadInventories(id);
  return stored;
}

bool TfrmStockInventories::DeleteInventory() {
  const int index = SelectedIndex();
  if (!FMayDelete || index < 0) return false;
  // A copy, because LoadInventories replaces FItems and the final status still needs the number.
  const TStockInventory inventory = FItems[index];
  // Closed sheets are refused here as well, for direct calls, with a message telling the user to
  // reopen the sheet first.
  if (inventory.Closed) {
    SetStatus(Format(QStringLiteral("Inwentaryzacja %s jest zamknięta - otwórz ją ponownie, aby usunąć."),
                     inventory.Number()),
              true);
    return false;
  }
  // Without a confirmation function nothing is deleted.
  if (!FConfirm ||
      !FConfirm(Format(QStringLiteral("Usunąć inwentaryzację %s z arkuszem (pozycji: %d, spisanych: %d)?"),
                       inventory.Number(), CountStockInventoryLines(inventory.Lines),
                       CountCountedStockInventoryLines(inventory.Lines))))
    return false;
  if (!RunProductCommand(*this, [&] { FInventories->DeleteInventory(inventory.Id); })) return false;
  // The deleted sheet's key no longer exists, so focus falls to the first row.
  LoadInventories(0);
  SetStatus(Format(QStringLiteral("Usunięto inwentaryzację %s."), inventory.Number()), false);
  return true;
}
