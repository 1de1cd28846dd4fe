/*
 * Shows a firm's price lists in a grid and runs the commands that add, open, delete and print
 * them. LoadPriceLists reads the lists from the repository again after every change and keeps the
 * focus on the same list by its id. UpdateButtons then enables the commands from that focus and
 * the access rights. Editing, confirming and printing go through replaceable function members,
 * which the constructor sets to the modal editor, a confirmation dialog and the print preview.
 * FLoading mutes the grid and checkbox handlers while rows are being refilled.
 */
#include "stock_ui/uPriceListsForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uPriceListRepository.h"
#include "stock_ui/uPriceListForm.h"
#include "stock_ui/uProductForm.h"
#include "stock_ui/uStockPrints.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppMdi.h"
#include "ui/uAppScale.h"
#include "ui/uPrintReport.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

namespace {

// Counts the items tied to a product (nonzero ProductId); every other item counts as a group item.
// For a list of 5 items of which 3 carry a product id, the grid shows 3 products and 2 groups.
int ProductItemCount(const TPriceList& AList) {
  return static_cast<int>(std::count_if(AList.Items.begin(), AList.Items.end(),
                                        [](const TPriceListItem& AItem) { return AItem.ProductId != 0; }));
}

}  // namespace

TfrmPriceLists::TfrmPriceLists(QWidget* AOwner, TPriceListRepository* APriceLists, const TCompany& ACompany,
                               const TProductAccess& AAccess)
    : TAppCodeForm(AOwner, QStringLiteral("Cenniki"), CompanyLine(ACompany)), FPriceLists(APriceLists),
      FCompany(ACompany), FAccess(AAccess) {
  // The repository is only borrowed and every command dereferences it, so the form refuses to be
  // built without one.
  if (!FPriceLists) throw EArgumentNilException(QStringLiteral("Okno cenników wymaga repozytorium cenników."));
  setObjectName(QStringLiteral("frmPriceLists"));
  // Stays set until the editor, confirm and print functions are in place, so the checkbox and
  // selection handlers skip reloading while the form is only partly built.
  FLoading = true;
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  FAddButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnAdd"), QStringLiteral("Nowy cennik"), aiAdd, {},
                                          [this] { AddPriceList(); });
  FOpenButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnOpen"), QStringLiteral("Otwórz"), aiEdit, {},
                                           [this] { OpenPriceList(); });
  FDeleteButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDelete"), QStringLiteral("Usuń"), aiDelete,
                                             {}, [this] { DeletePriceList(); });
  FPrintButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnPrint"), QStringLiteral("Drukuj"), aiPrint, {},
                                            [this] { PrintPriceList(); });
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QStringLiteral("Odśwież"), aiRefresh, {},
                             [this] { LoadPriceLists(0); });
  FInactive = AddCheck(row, QStringLiteral("Pokaż nieaktywne"));
  FInactive->setObjectName(QStringLiteral("chkInactive"));
  FInactive->setChecked(true);
  TAppLayoutItem::Of(FInactive)->SetAlignVert(avCenter);
  FGridSearch = new TAppGridSearch(this, row, {}, 200);
  // Each toggle reads the lists again with the new filter, except while a reload is already
  // running.
  connect(FInactive, &QCheckBox::toggled, this, [this] {
    if (!FLoading) LoadPriceLists(0);
  });
  BuildGrid();
  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // The default editor: a new list (Id 0) is editable with the add right, a stored one with the
  // edit right. Parties come from FParties when set; otherwise an empty list is passed.
  FEditor = [this](TPriceList& AList) {
    const QList<TStockParty> parties = FParties ? FParties() : QList<TStockParty>();
    const bool canEdit = AList.Id == 0 ? CanAddStock(FAccess) : CanEditStock(FAccess);
    return TfrmPriceList::Execute(FPriceLists, FCompany, AList, FAccess.UserName, parties, canEdit);
  };
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Cenniki"), false, QStringLiteral("Usuń"));
  };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  FLoading = false;
  resize(TAppFont::Px(this, 900), TAppFont::Px(this, 520));
  TAppScale::ScaleForm(this);
  // The first load runs after FLoading is cleared, so the UpdateButtons call at its end sees the
  // filled grid.
  LoadPriceLists(0);
}

TfrmPriceLists::~TfrmPriceLists() = default;

// The repository is created here and held by the unique_ptr until TAppMdi::AddObject takes it
// together with the form, so a throwing constructor still frees it. If registering or setting the
// parties fails, the form is deleted and the exception passed on.
QWidget* TfrmPriceLists::Create(TStockWindows& AWindows) {
  auto priceLists = std::make_unique<TPriceListRepository>(AWindows.Products());
  auto* form = new TfrmPriceLists(nullptr, priceLists.get(), AWindows.Company(), AWindows.Access());
  try {
    TAppMdi::AddObject(form, std::move(priceLists));
    if (AWindows.Parties()) form->SetParties(AWindows.Parties());
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

QWidget* TfrmPriceLists::InitialControl() { return FView; }

void TfrmPriceLists::BuildGrid() {
  FGrid = AddGrid(Body(), FView, 320);
  FGrid->setObjectName(QStringLiteral("grdPriceLists"));
  FView->setObjectName(QStringLiteral("tvPriceLists"));
  TAppLayoutItem::Of(FGrid)->SetAlignVert(avClient);
  using TCell = TAppGridCell;
  using TList = TPriceList;
  // The colId column is the key column; FocusedGridKey and LocateGridKey read and find lists
  // through it.
  FColumns = std::make_unique<TAppGridColumns<TList>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TList& L, TCell& C) { C.Integer(L.Id); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 200,
                     .Write = [](const TList& L, TCell& C) { C.Text(L.Name); }})
      .Add(colDescription, {.Caption = QStringLiteral("Opis"), .Width = 300,
                            .Write = [](const TList& L, TCell& C) { C.Text(L.Description); }})
      .Add(colActive, {.Caption = QStringLiteral("Aktywny"), .Width = 70,
                       .Write = [](const TList& L, TCell& C) {
                         C.Text(L.Active ? QStringLiteral("tak") : QStringLiteral("nie"));
                       }})
      .Add(colProducts, {.Caption = QStringLiteral("Towarów"), .Type = gvInteger, .Width = 80,
                         .Write = [](const TList& L, TCell& C) { C.Integer(ProductItemCount(L)); }})
      .Add(colGroups, {.Caption = QStringLiteral("Grup"), .Type = gvInteger, .Width = 60,
                       .Write = [](const TList& L, TCell& C) { C.Integer(L.Items.size() - ProductItemCount(L)); }})
      .Add(colContractors, {.Caption = QStringLiteral("Kontrahentów"), .Type = gvInteger, .Width = 100,
                            .Write = [](const TList& L, TCell& C) { C.Integer(L.ContractorIds.size()); }});
  FColumns->Build(FView);
  FGridSearch->AddView(FView);
  // Focus moves caused by Fill are ignored; LoadPriceLists calls UpdateButtons once at its end
  // instead.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  // Activating a row opens the list the same way as the Open command.
  OpenGridRowsWith(FView, [this] { OpenPriceList(); });
}

void TfrmPriceLists::LoadPriceLists(int32_t ASelectId) {
  // The key is read before the rows are replaced, because Fill discards the current focus. For
  // example, with list 7 focused and ASelectId 0, focused is 7. If 7 is no longer returned
  // (deleted, or inactive with the filter off), LocateGridKey fails and the first row is focused.
  // An empty result leaves no focus.
  const int32_t focused = ASelectId != 0 ? ASelectId : static_cast<int32_t>(FocusedGridKey(FView, colId));
  FItems = FPriceLists->GetPriceLists(FCompany.Id, FInactive->isChecked());
  FLoading = true;
  FColumns->Fill(FView, FItems);
  if (!FItems.isEmpty() && (focused == 0 || !LocateGridKey(FView, focused, colId))) FView->FocusRecord(0);
  FLoading = false;
  // With no lists, the summary explains what a price list is instead of showing a zero count.
  FSummary->SetText(FItems.isEmpty()
                        ? QStringLiteral("Brak cenników. Cennik (np. Hurt, Detal) ustala ceny albo rabaty dla towarów "
                                         "i grup towarów; kontrahent przypisany do cennika dostaje te ceny na fakturze "
                                         "i w zamówieniu.")
                        : Format(QStringLiteral("Cenników: %d."), static_cast<int>(FItems.size())));
  UpdateButtons();
}

// Goes through the key rather than the row number, so a row's position in the grid need not match
// its position in FItems. No focused row gives -1.
int TfrmPriceLists::SelectedIndex() const {
  if (FocusedGridRow(FView) < 0) return -1;
  return IndexOfPriceList(FItems, static_cast<int32_t>(FocusedGridKey(FView, colId)));
}

// Returns whether AId was found among the rows shown; the button states follow the resulting focus
// either way.
bool TfrmPriceLists::SelectPriceList(int32_t AId) {
  const bool found = LocateGridKey(FView, AId, colId);
  UpdateButtons();
  return found;
}

// Print is not toggled here; PrintPriceList reports a missing focus itself.
void TfrmPriceLists::UpdateButtons() {
  const bool focused = SelectedIndex() >= 0;
  SetControlEnabled(FAddButton, CanAddStock(FAccess));
  SetControlEnabled(FOpenButton, focused);
  SetControlEnabled(FDeleteButton, focused && CanDeleteStock(FAccess));
}

// InitNew prepares an unsaved list for the company. Only a list the editor saved with an assigned
// id counts as added, and the reload focuses it by that id.
bool TfrmPriceLists::AddPriceList() {
  if (!CanAddStock(FAccess) || !FEditor) return false;
  TPriceList list;
  list.InitNew(FCompany.Id);
  if (!FEditor(list) || list.Id == 0) return false;
  LoadPriceLists(list.Id);
  SetStatus(Format(QStringLiteral("Dodano cennik %s."), list.Name), false);
  return true;
}

bool TfrmPriceLists::OpenPriceList() {
  const int index = SelectedIndex();
  if (index < 0 || !FEditor) return false;
  // The id is taken before the editor runs, because the reload below replaces FItems.
  const int32_t id = FItems[index].Id;
  TPriceList list;
  // The grid copy may be stale, so the list is read again. If it no longer exists, the grid is
  // refreshed and an error status is shown.
  if (!FPriceLists->FindPriceList(id, list)) {
    LoadPriceLists(0);
    SetStatus(QStringLiteral("Cennik został usunięty."), true);
    return false;
  }
  const bool saved = FEditor(list);
  // Reloads after every editor run, saved or not, and keeps the same list focused.
  LoadPriceLists(id);
  if (saved) SetStatus(Format(QStringLiteral("Zapisano cennik %s."), list.Name), false);
  return saved;
}

bool TfrmPriceLists::DeletePriceList() {
  const int index = SelectedIndex();
  if (index < 0 || !CanDeleteStock(FAccess) || !FConfirm) return false;
  // A copy, because LoadPriceLists below replaces FItems while the name is still needed for the
  // status. The question also states how many contractors use the list.
  const TPriceList list = FItems[index];
  if (!FConfirm(Format(QStringLiteral("Usunąć cennik %s? Kontrahenci z tym cennikiem (%d) dostaną ceny z kartoteki."),
                       list.Name, static_cast<int>(list.ContractorIds.size()))))
    return false;
  // When RunProductCommand reports failure, the grid is left as it was and false is returned.
  if (!RunProductCommand(*this, [&] { FPriceLists->DeletePriceList(list.Id); })) return false;
  LoadPriceLists(0);
  SetStatus(Format(QStringLiteral("Usunięto cennik %s."), list.Name), false);
  return true;
}

bool TfrmPriceLists::PrintPriceList() {
  const int index = SelectedIndex();
  if (index < 0) {
    SetStatus(QStringLiteral("Zaznacz cennik na liście."), true);
    return false;
  }
  // Without a print procedure nothing happens and no status is set, unlike the no-focus case
  // above.
  if (!FPrintProc) return false;
  FPrintProc(TStockPrints::PriceList(FCompany, FItems[index]));
  return true;
}
