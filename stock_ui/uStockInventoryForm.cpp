/*
 * Edits one stock inventory in a modal form. The form has a header (as-of date, count start and
 * end times, description), a grid of lines with book stock, counted quantity and differences, and
 * commands to count by scanner, fill uncounted lines, save, close into difference documents,
 * reopen and print. FInventory is the working copy: every edit changes its Lines in place and sets
 * FModified. Then RefreshLine redraws one row, or LoadLines rebuilds FRows and FRecordOfLine under
 * the current filter. FLoading is raised around programmatic changes so that selection and combo
 * signals neither reload nor mark the form modified.
 */
#include "stock_ui/uStockInventoryForm.h"

#include "common/uAppDateText.h"
#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock/uStockGeneratedLines.h"
#include "stock/uStockInventoryRepository.h"
#include "stock_ui/uProductForm.h"
#include "stock_ui/uProductPickForm.h"
#include "stock_ui/uStockPrints.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Status shown by ShowReadOnlyStatus when the user lacks the add-stock right; it takes precedence
// over the closed-inventory message.
const QString KReadOnlyText = QStringLiteral("Tylko podgląd - brak uprawnienia do dokumentów magazynowych.");
// Window title prefix and dialog caption; the constructor and UpdateHeader append the inventory
// number to it.
const QString KTitle = QStringLiteral("Inwentaryzacja");
// 99,999,999.9999 is the largest count.
constexpr Currency KMaxCounted = Currency::FromRaw(999999999999LL);

// Filter and SetFilter compare the combo index with TStockInventoryShow values, so this order must
// match them. The differences item is added only when stock may be shown, so a blind count offers
// two entries.
QStringList ShowItems(bool AShowsStock) {
  QStringList items{QStringLiteral("Wszystkie pozycje"), QStringLiteral("Niespisane")};
  if (AShowsStock) items << QStringLiteral("Z różnicą");
  return items;
}

// True only for a key press of Return or keypad Enter; key releases and all other events return
// false.
bool IsEnter(const QEvent* AEvent) {
  if (AEvent->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(AEvent)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Throws before building any widget when the repository is null. FMayChange comes from the
// add-stock right and FMayReopen from the delete-stock right.
TfrmStockInventory::TfrmStockInventory(QWidget* AOwner, TStockInventoryRepository* AInventories,
                                       const TCompany& ACompany, const TStockInventory& AInventory,
                                       const TProductAccess& AAccess)
    : TAppCodeForm(AOwner, KTitle + u' ' + AInventory.Number(), CompanyLine(ACompany)), FInventories(AInventories),
      FCompany(ACompany), FInventory(AInventory), FAccess(AAccess), FMayChange(CanAddStock(AAccess)),
      FMayReopen(CanDeleteStock(AAccess)) {
  if (!FInventories)
    throw EArgumentNilException(QStringLiteral("Okno inwentaryzacji wymaga repozytorium inwentaryzacji."));
  setObjectName(QStringLiteral("frmStockInventory"));
  // Counting also needs an open inventory; CloseInventory and Reopen recompute this flag when the
  // state changes.
  FCanEdit = !FInventory.Closed && FMayChange;
  // While FLoading is raised the editors receive the stored header without MarkModified reacting,
  // so the form opens unmodified.
  FLoading = true;
  BuildLayout();
  FDate->SetDate(FInventory.Date);
  SetCountTime(FCountStart, FInventory.CountStart);
  SetCountTime(FCountEnd, FInventory.CountEnd);
  FDescription->setText(FInventory.Description);
  FLoading = false;
  // The picker, confirmation and print actions are std::function members, and every command that
  // uses one first tests it for emptiness before calling it.
  FPicker = [this](const TProductFilter& AFilter, TProduct& AProduct) {
    return TfrmProductPick::Execute(FInventories->Products(), FCompany, AFilter, AProduct, false, {}, {},
                                    QStringLiteral("Towar do arkusza inwentaryzacji"));
  };
  FConfirm = [](const QString& AQuestion) { return TAppDialog::Confirm(AQuestion, KTitle, true, QStringLiteral("Tak")); };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  // Order matters here: UpdateColumns rebuilds the show combo before LoadLines reads the filter,
  // and LoadLines ends in ShowSelectedCounted, which applies UpdateControls.
  ShowReadOnlyStatus();
  UpdateHeader();
  UpdateColumns();
  LoadLines(-1);
  resize(TAppFont::Px(this, 1060), TAppFont::Px(this, 640));
  TAppScale::ScaleForm(this);
}

TfrmStockInventory::~TfrmStockInventory() = default;

// Returns false and leaves AInventory untouched unless the form reports a save, close or reopen;
// otherwise AInventory receives form.Inventory().
bool TfrmStockInventory::Execute(TStockInventoryRepository* AInventories, const TCompany& ACompany,
                                 TStockInventory& AInventory, const TProductAccess& AAccess) {
  TAppSetup::Initialize();
  TfrmStockInventory form(nullptr, AInventories, ACompany, AInventory, AAccess);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  AInventory = form.Inventory();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The count-time editors

TAppDateEdit* TfrmStockInventory::AddCountTimeEdit(TAppCodeForm* AForm, TAppLayoutGroup* AParent,
                                                   const QString& ACaption) {
  // Switches the editor to date-and-time mode. The tooltip is set on both the editor and its inner
  // line edit, so hovering either one shows it.
  TAppDateEdit* edit = AForm->AddDate(AParent, ACaption);
  edit->SetDateTimeMode(true);
  edit->setFixedWidth(TAppFont::Px(AForm, 170));
  const QString hint = QStringLiteral("Data i godzina spisu - termin inwentaryzacji w pliku JPK_MAG (2), sekcja INW; "
                                      "można uzupełnić także po zamknięciu inwentaryzacji");
  edit->setToolTip(hint);
  edit->Edit()->setToolTip(hint);
  return edit;
}

// A null editor reads as an invalid QDateTime, and SetCountTime ignores a null editor.
QDateTime TfrmStockInventory::CountTime(const TAppDateEdit* AEdit) { return AEdit ? AEdit->DateTime() : QDateTime(); }

void TfrmStockInventory::SetCountTime(TAppDateEdit* AEdit, const QDateTime& AValue) {
  if (AEdit) AEdit->SetDateTime(AValue);
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockInventory::BuildLayout() {
  // Widgets appear in the order they are added: header group, scan row, command row, lines grid,
  // counted-entry row, summary label and footer buttons.
  TAppLayoutGroup* group = AddGroup(Body(), KTitle, ldVertical);
  group->setObjectName(QStringLiteral("grpInventory"));
  FHeader = AddLabel(group, QString(), true);
  FHeader->setObjectName(QStringLiteral("lblHeader"));
  TAppLayoutGroup* dates = AddPanel(group, ldHorizontal);
  dates->SetWrapItems(true);
  FDate = AddDate(dates, QStringLiteral("Stan na koniec dnia:"));
  FDate->setObjectName(QStringLiteral("edDate"));
  FCountStart = AddCountTimeEdit(this, dates, QStringLiteral("Początek spisu:"));
  FCountStart->setObjectName(QStringLiteral("edCountStart"));
  FCountEnd = AddCountTimeEdit(this, dates, QStringLiteral("Koniec spisu:"));
  FCountEnd->setObjectName(QStringLiteral("edCountEnd"));
  // On a row of its own, so that it fills the width.
  FDescription = AddText(group, QStringLiteral("Opis:"), StockInventoryDescriptionMaxLength, 0);
  FDescription->setObjectName(QStringLiteral("edDescription"));

  TAppLayoutGroup* scan = AddPanel(Body(), ldHorizontal);
  scan->setObjectName(QStringLiteral("grpScan"));
  scan->SetWrapItems(true);
  FScan = AddText(scan, QStringLiteral("Kod (czytnik):"), 50, 200);
  FScan->setObjectName(QStringLiteral("edScan"));
  FScan->setToolTip(QStringLiteral("Zeskanuj kod kreskowy (GTIN towaru albo opakowania) albo wpisz kod towaru i Enter - "
                                   "ilość spisana rośnie o „Ilość” (opakowanie - o jego przelicznik)"));
  // eventFilter turns Enter in this field into a call to ScanCode.
  FScan->installEventFilter(this);
  // Quantity added by each scan, in the unit of the scanned code. It starts at 1, and ScanCode
  // also uses 1 whenever this is zero or negative.
  FScanQuantity = AddNumber(scan, QStringLiteral("Ilość:"), 4, 90);
  FScanQuantity->setObjectName(QStringLiteral("edScanQuantity"));
  FScanQuantity->SetDisplayFormat(QStringLiteral(",0.####"));
  FScanQuantity->SetValue(Currency::FromInt(1));
  // Built here with all three items; UpdateColumns refills the list once ShowsStock is known.
  FShow = AddCombo(scan, QStringLiteral("Pokaż:"), ShowItems(true), 170);
  FShow->setObjectName(QStringLiteral("cbShow"));
  FShow->setCurrentIndex(sisAll);
  // A user's filter change reloads the grid and keeps the focused line if it is still visible;
  // changes made under FLoading skip this.
  connect(FShow, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) LoadLines(-1);
  });

  TAppLayoutGroup* commands = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  auto add = [&](const char* AName, const QString& ACaption, TAppIcon AIcon, std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, commands, QString::fromLatin1(AName), ACaption, AIcon, {},
                                      std::move(AOnClick));
  };
  FAddButton = add("btnAdd", QStringLiteral("Dodaj towar..."), aiAdd, [this] { AddProduct(); });
  FZeroButton = add("btnZero", QStringLiteral("Niespisane = 0"), aiNo, [this] { FillUncounted(false); });
  FStockButton = add("btnStock", QStringLiteral("Niespisane = stan"), aiOkAll, [this] { FillUncounted(true); });
  FSheetButton = add("btnSheet", QStringLiteral("Drukuj arkusz"), aiPrint, [this] { PrintSheet(); });
  FDifferencesButton = add("btnDifferences", QStringLiteral("Drukuj różnice"), aiPrint, [this] { PrintDifferences(); });

  BuildGrid();

  TAppLayoutGroup* counted = AddPanel(Body(), ldHorizontal);
  counted->setObjectName(QStringLiteral("grpCounted"));
  counted->SetWrapItems(true);
  FCounted = AddNumber(counted, QStringLiteral("Spisano (zaznaczona pozycja):"), 4, 110);
  FCounted->setObjectName(QStringLiteral("edCounted"));
  FCounted->SetDisplayFormat(QStringLiteral(",0.####"));
  FCounted->installEventFilter(this);
  // The editor is committed before Value is read. The same pair of calls runs on Enter through
  // eventFilter.
  FSetCountedButton = AddButton(counted, QStringLiteral("Wpisz"), aiOk, [this] {
    FCounted->Commit();
    SetCounted(SelectedIndex(), FCounted->Value());
  }, 0);
  FSetCountedButton->setObjectName(QStringLiteral("btnSetCounted"));
  FClearButton = AddButton(counted, QStringLiteral("Wyczyść"), aiDelete, [this] { ClearCounted(SelectedIndex()); }, 0);
  FClearButton->setObjectName(QStringLiteral("btnClear"));
  // Centres the number editor and both buttons vertically within the row.
  for (TAppLayoutItem* item : counted->Items()) item->SetAlignVert(avCenter);

  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));

  FSaveButton = AddFooterButton(QStringLiteral("Zapisz"), aiSave, [this] { Save(); }, mrNone);
  FSaveButton->setObjectName(QStringLiteral("btnSave"));
  FCloseInventoryButton =
      AddFooterButton(QStringLiteral("Zamknij inwentaryzację"), aiOkAll, [this] { CloseInventory(); }, mrNone);
  FCloseInventoryButton->setObjectName(QStringLiteral("btnCloseInventory"));
  FReopenButton = AddFooterButton(QStringLiteral("Otwórz ponownie"), aiRefresh, [this] { Reopen(); }, mrNone);
  FReopenButton->setObjectName(QStringLiteral("btnReopen"));
  // The button returns mrClose unless the unsaved-changes question is refused; then the modal
  // result is reset to mrNone and the window stays open.
  FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, [this] {
    if (!ConfirmClose()) SetModalResult(mrNone);
  }, mrClose);
  FCloseButton->setObjectName(QStringLiteral("btnClose"));

  // These controls are enabled only while FCanEdit holds. The count-time editors and Save are left
  // out because they stay usable on a closed inventory for a user with FMayChange.
  FEditButtons = {FDate, FDescription, FScan, FScanQuantity, FAddButton, FZeroButton, FStockButton, FCounted,
                  FSetCountedButton, FClearButton, FCloseInventoryButton};

  // Any change of the header counts as an unsaved change.
  for (QLineEdit* edit : {FDate->Edit(), FCountStart->Edit(), FCountEnd->Edit(), FDescription})
    connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
  // Both typed text and DateChanged lead to MarkModified, which ignores them while FLoading is
  // set.
  for (TAppDateEdit* edit : {FDate, FCountStart, FCountEnd})
    connect(edit, &TAppDateEdit::DateChanged, this, [this] { MarkModified(); });
}

// Each Write lambda fills one cell from a TStockInventoryRow, which holds a pointer into
// FInventory.Lines and the line's 1-based number.
void TfrmStockInventory::BuildGrid() {
  FGrid = AddGrid(Body(), FView, 300);
  FGrid->setObjectName(QStringLiteral("grdLines"));
  FView->setObjectName(QStringLiteral("tvLines"));
  using TRow = TStockInventoryRow;
  using TCell = TAppGridCell;
  // The book stock and what comes of it only while the stock may be shown.
  auto differenceShown = [this](const TRow& R) { return FInventory.ShowsStock() && R.Line->IsCounted; };
  // colNumber is the key column holding that 1-based number. SelectedIndex and LoadLines map the
  // focused record back to a line index through it, whatever the filter.
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colNumber, {.Caption = QStringLiteral("Nr"), .Kind = gckKey,
                       .Write = [](const TRow& R, TCell& C) { C.Integer(R.Number); }})
      .Add(colPosition, {.Caption = QStringLiteral("Lp."), .Type = gvInteger, .Width = 40,
                         .Write = [](const TRow& R, TCell& C) { C.Integer(R.Line->Position); }})
      .Add(colCode, {.Caption = QStringLiteral("Kod"), .Width = 110,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Line->Code); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 240,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Line->Name); }})
      .Add(colGroup, {.Caption = QStringLiteral("Grupa"), .Width = 110,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.Line->Group); }})
      .Add(colUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Line->UnitName); }})
      .Add(colStock, {.Caption = QStringLiteral("Stan"), .Type = gvCurrency, .Width = 80,
                      .Format = QStringLiteral(",0.####"),
                      .Write = [this](const TRow& R, TCell& C) {
                        // In a blind count the book stock cell stays empty.
                        if (FInventory.ShowsStock()) C.Money(R.Line->Stock);
                        else C.Empty();
                      }})
      .Add(colCounted, {.Caption = QStringLiteral("Spisano"), .Type = gvCurrency, .Width = 80,
                        .Format = QStringLiteral(",0.####"),
                        .Write = [](const TRow& R, TCell& C) {
                          // An uncounted line shows an empty cell rather than 0, so a counted zero
                          // and a missing count look different.
                          if (R.Line->IsCounted) C.Money(R.Line->Counted);
                          else C.Empty();
                        }})
      .Add(colDifference, {.Caption = QStringLiteral("Różnica"), .Type = gvCurrency, .Width = 80,
                           .Format = QStringLiteral(",0.####"),
                           .Write = [differenceShown](const TRow& R, TCell& C) {
                             if (differenceShown(R)) C.Money(R.Line->Difference());
                             else C.Empty();
                           }})
      .Add(colPrice, {.Caption = QStringLiteral("Cena"), .Type = gvCurrency, .Width = 90,
                      .Format = QStringLiteral(",0.00##"),
                      .Write = [](const TRow& R, TCell& C) { C.Money(R.Line->Price); }})
      .Add(colDifferenceValue, {.Caption = QStringLiteral("Wartość różnicy"), .Type = gvCurrency, .Width = 110,
                                .Format = QStringLiteral(",0.00"),
                                .Write = [differenceShown](const TRow& R, TCell& C) {
                                  if (differenceShown(R)) C.Money(R.Line->DifferenceValue());
                                  else C.Empty();
                                }});
  // Selection changes refresh the counted editor. Reloads run under FLoading and call
  // ShowSelectedCounted themselves once focus is settled.
  FColumns->Build(FView);
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) ShowSelectedCounted();
  });
}

// Editable forms start in the scanner field; read-only or closed ones start in the grid.
QWidget* TfrmStockInventory::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FScan) : FView; }

// The field is cleared before scanning, so the next code starts empty even when the scan fails.
// Returning true consumes the key.
bool TfrmStockInventory::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FScan && IsEnter(AEvent)) {
    const QString code = FScan->text();
    FScan->clear();
    ScanCode(code);
    return true;
  }
  // Enter in the counted editor does the same as the Wpisz button: commit, then SetCounted on the
  // focused line.
  if (AObject == FCounted && IsEnter(AEvent)) {
    FCounted->Commit();
    SetCounted(SelectedIndex(), FCounted->Value());
    return true;
  }
  return TAppCodeForm::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------------
// Header, columns, enabling

QString TfrmStockInventory::DifferenceNumbers() const {
  // Joins the trimmed receipt and issue numbers and skips blank ones. With only an issue number
  // the result is just that number; with neither it is empty, which callers take as no difference
  // documents.
  QStringList numbers;
  for (const QString& number : {FInventory.ReceiptNumber, FInventory.IssueNumber})
    if (!number.trimmed().isEmpty()) numbers << number.trimmed();
  return numbers.join(QStringLiteral(", "));
}

void TfrmStockInventory::UpdateHeader() {
  // An empty warehouse name falls back to MainWarehouseName, and the group part is added only when
  // a group is set.
  QString text = Format(QStringLiteral("%s - %s, magazyn: %s%s."), FInventory.Number(), FInventory.StateText(),
                        FInventory.WarehouseName.isEmpty() ? MainWarehouseName : FInventory.WarehouseName,
                        FInventory.Group.isEmpty() ? QString() : QStringLiteral(", grupa: ") + FInventory.Group);
  const QString numbers = DifferenceNumbers();
  // The numbers of the difference documents are appended only on a closed inventory.
  if (FInventory.Closed && !numbers.isEmpty()) text += Format(QStringLiteral(" Różnice: %s."), numbers);
  FHeader->SetText(SingleFullStops(text));
  SetTitle(KTitle + u' ' + FInventory.Number(), CompanyLine(FCompany));
}

QString TfrmStockInventory::HeaderText() const { return FHeader->text(); }

// The stock, difference and difference-value columns, the differences filter item and the two
// stock buttons exist only while ShowsStock holds.
void TfrmStockInventory::UpdateColumns() {
  const bool shows = FInventory.ShowsStock();
  for (int position : {colStock, colDifference, colDifferenceValue}) {
    TAppGridColumn* column = FView->ColumnAtPosition(position);
    column->SetVisible(shows);
    column->SetVisibleForCustomization(shows);
  }
  const int previous = FShow->currentIndex();
  FLoading = true;
  FShow->clear();
  FShow->addItems(ShowItems(shows));
  // The combo is refilled under FLoading and keeps the previous index if it still exists. For
  // example, index 2 falls back to 0 when only two items remain.
  FShow->setCurrentIndex(previous >= 0 && previous < FShow->count() ? previous : 0);
  FLoading = false;
  SetControlVisible(FStockButton, shows);
  SetControlVisible(FDifferencesButton, shows);
}

// Reopen is visible on a closed inventory but enabled only with FMayReopen; the close-inventory
// button is hidden once the inventory is closed.
void TfrmStockInventory::UpdateControls() {
  for (QWidget* control : FEditButtons) SetControlEnabled(control, FCanEdit);
  for (QWidget* control : std::initializer_list<QWidget*>{FCountStart, FCountEnd, FSaveButton})
    SetControlEnabled(control, FMayChange);
  SetControlVisible(FReopenButton, FInventory.Closed);
  SetControlEnabled(FReopenButton, FInventory.Closed && FMayReopen);
  SetControlVisible(FCloseInventoryButton, !FInventory.Closed);
}

// Sets a status only when the user is read-only or the inventory is closed. An open inventory with
// rights keeps whatever status is already shown.
void TfrmStockInventory::ShowReadOnlyStatus() {
  if (!FMayChange) {
    SetStatus(KReadOnlyText, false);
  } else if (FInventory.Closed) {
    const QString numbers = DifferenceNumbers();
    SetStatus(numbers.isEmpty()
                  ? QStringLiteral("Inwentaryzacja jest zamknięta - aby zmienić spis, otwórz ją ponownie.")
                  : Format(QStringLiteral("Inwentaryzacja jest zamknięta (%s) - aby zmienić spis, otwórz ją ponownie."),
                           numbers),
              false);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The lines grid

TStockInventoryShow TfrmStockInventory::Filter() const {
  // Any index other than the two special ones, including -1 while the combo is empty, counts as
  // all lines.
  const int index = FShow->currentIndex();
  return index == sisUncounted ? sisUncounted : index == sisDifferences ? sisDifferences : sisAll;
}

bool TfrmStockInventory::LineVisible(const TStockInventoryLine& ALine) const {
  switch (Filter()) {
  case sisUncounted: return !ALine.IsCounted;
  // Under the differences filter a line shows whenever its Difference is not zero.
  case sisDifferences: return !ALine.Difference().IsZero();
  default: return true;
  }
}

void TfrmStockInventory::SetFilter(TStockInventoryShow AShow) {
  // Values beyond the current item count are ignored, so a filter not offered in this mode leaves
  // the selection unchanged.
  if (AShow < FShow->count()) FShow->setCurrentIndex(AShow);
}

// Reads the key column rather than the row, so the index is right under any filter. Key 5 gives
// index 4; no focus, or a key outside 1..size, gives -1.
int TfrmStockInventory::SelectedIndex() const {
  if (FocusedGridRow(FView) < 0) return -1;
  const qint64 number = FocusedGridKey(FView, colNumber);
  return number >= 1 && number <= FInventory.Lines.size() ? static_cast<int>(number - 1) : -1;
}

// Lines hidden by the filter hold -1 in FRecordOfLine and report not found; a found line also
// refreshes the counted editor.
bool TfrmStockInventory::SelectLine(int AIndex) {
  const bool found = AIndex >= 0 && AIndex < FRecordOfLine.size() && FRecordOfLine[AIndex] >= 0 &&
                     FView->FocusRecord(FRecordOfLine[AIndex]);
  if (found) ShowSelectedCounted();
  return found;
}

// With AIndex -1 the focused line's key is kept; otherwise line AIndex is focused. If that line is
// filtered out or gone, focus goes to the first record.
void TfrmStockInventory::LoadLines(int AIndex) {
  const qint64 key = AIndex < 0 ? FocusedGridKey(FView, colNumber) : AIndex + 1;
  // The rows point into the lines: they must not be shared when a line changes in place.
  FInventory.Lines.detach();
  const TStockInventoryLines& lines = FInventory.Lines;
  FRows.clear();
  FRows.reserve(static_cast<size_t>(lines.size()));
  FRecordOfLine.fill(-1, lines.size());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!LineVisible(lines[i])) continue;
    FRecordOfLine[i] = static_cast<int>(FRows.size());
    // Rows point into FInventory.Lines, so anything that may reallocate Lines must be followed by
    // LoadLines; AddProduct and ScanCode do so after adding a line.
    FRows.push_back({&lines[i], static_cast<int>(i) + 1});
  }
  FLoading = true;
  FColumns->Fill(FView, FRows);
  // Turns the 1-based key back into a record through FRecordOfLine; an out-of-range key gives -1.
  const int record = key >= 1 && key <= lines.size() ? FRecordOfLine[key - 1] : -1;
  if (!FRows.empty() && (record < 0 || !FView->FocusRecord(record))) FView->FocusRecord(0);
  FLoading = false;
  ShowSummary();
  ShowSelectedCounted();
}

// Redraws one row in place when the line already has a record and still passes the filter. A new
// line, or one the filter now hides (such as a just-counted line in the uncounted view), falls
// back to LoadLines focused on AIndex.
void TfrmStockInventory::RefreshLine(int AIndex) {
  const int record = AIndex >= 0 && AIndex < FRecordOfLine.size() ? FRecordOfLine[AIndex] : -1;
  if (record < 0 || !LineVisible(FInventory.Lines[AIndex])) {
    LoadLines(AIndex);
    return;
  }
  FLoading = true;
  // The row's pointer is set again from the current Lines storage before the row is redrawn.
  FRows[static_cast<size_t>(record)].Line = &FInventory.Lines[AIndex];
  FColumns->FillRow(FView, record, FRows[static_cast<size_t>(record)]);
  FView->FocusRecord(record);
  FLoading = false;
  ShowSummary();
  ShowSelectedCounted();
}

// The counts come from helper functions over all lines, not only the filtered rows. A blind count
// shows the number of positions but no surplus or shortage values.
void TfrmStockInventory::ShowSummary() {
  const TStockInventoryLines& lines = FInventory.Lines;
  QString text;
  if (lines.isEmpty()) {
    text = QStringLiteral("Arkusz jest pusty - dopisz towary („Dodaj towar...” albo czytnikiem).");
  } else {
    const int all = CountStockInventoryLines(lines);
    const int counted = CountCountedStockInventoryLines(lines);
    text = Format(QStringLiteral("Pozycji: %d, spisanych: %d, niespisanych: %d."), all, counted, all - counted);
    if (FInventory.ShowsStock())
      text += Format(QStringLiteral(" Różnice: %d poz. - nadwyżki %s, niedobory %s."),
                     CountStockInventoryDifferences(lines), MoneyText(StockInventorySurplusValue(lines)),
                     MoneyText(StockInventoryShortageValue(lines)));
    else
      text += QStringLiteral(" Spis ślepy - stan programu i różnice po zamknięciu inwentaryzacji.");
    // The unsaved-changes note is added only for a non-empty sheet.
    if (FModified) text += QStringLiteral(" Zmiany niezapisane.");
  }
  FSummary->SetText(text);
}

QString TfrmStockInventory::SummaryText() const { return FSummary->text(); }

// With no selection, or an uncounted line selected, the editor shows zero; the editing rights are
// then applied again.
void TfrmStockInventory::ShowSelectedCounted() {
  const int index = SelectedIndex();
  const bool counted = index >= 0 && FInventory.Lines[index].IsCounted;
  FCounted->SetValue(counted ? FInventory.Lines[index].Counted : Currency());
  UpdateControls();
}

// Only the first change redraws the summary, and changes made while loading are ignored.
void TfrmStockInventory::MarkModified() {
  if (FLoading || FModified) return;
  FModified = true;
  ShowSummary();
}

// ---------------------------------------------------------------------------------------------------------
// Counting

bool TfrmStockInventory::SetCounted(int AIndex, Currency AValue) {
  // A read-only or closed form and a bad index return false silently. A negative value, or one
  // above KMaxCounted, is refused with an error status and the line is left unchanged.
  if (!FCanEdit || AIndex < 0 || AIndex >= FInventory.Lines.size()) return false;
  if (AValue.Sign() < 0 || AValue > KMaxCounted) {
    SetStatus(QStringLiteral("Ilość spisana nie może być ujemna ani zbyt duża."), true);
    return false;
  }
  TStockInventoryLine& line = FInventory.Lines[AIndex];
  line.Counted = AValue;
  // The line counts as counted even when the value is 0, so under the uncounted filter RefreshLine
  // falls back to a full reload.
  line.IsCounted = true;
  FModified = true;
  RefreshLine(AIndex);
  return true;
}

// Returns the line to uncounted with a zero count, so it shows again under the uncounted filter.
bool TfrmStockInventory::ClearCounted(int AIndex) {
  if (!FCanEdit || AIndex < 0 || AIndex >= FInventory.Lines.size()) return false;
  TStockInventoryLine& line = FInventory.Lines[AIndex];
  line.Counted = Currency();
  line.IsCounted = false;
  FModified = true;
  RefreshLine(AIndex);
  return true;
}

// Marks every uncounted line as counted, with zero or with the book stock. Non-positive stock also
// gives 0: stock 5 gives 5, stock -2 gives 0. Using stock is refused on a blind count. The grid is
// reloaded even when nothing was filled.
int TfrmStockInventory::FillUncounted(bool AUseStock) {
  if (!FCanEdit || (AUseStock && !FInventory.ShowsStock())) return 0;
  int filled = 0;
  for (TStockInventoryLine& line : FInventory.Lines) {
    if (line.IsCounted) continue;
    line.Counted = AUseStock && line.Stock.Sign() > 0 ? line.Stock : Currency();
    line.IsCounted = true;
    ++filled;
  }
  if (filled > 0) FModified = true;
  LoadLines(-1);
  SetStatus(Format(QStringLiteral("Uzupełniono niespisane pozycje: %d (%s)."), filled,
                   AUseStock ? QStringLiteral("ilość = stan programu") : QStringLiteral("ilość 0")),
            false);
  return filled;
}

// Returns the existing index for the product, or adds a line built by the repository and renumbers
// the lines. Returning size - 1 relies on the new line ending up last.
int TfrmStockInventory::EnsureLine(const TProduct& AProduct) {
  const int index = IndexOfStockInventoryProduct(FInventory.Lines, AProduct.Id);
  if (index >= 0) return index;
  AddStockInventoryLine(FInventory.Lines, FInventories->NewLine(FInventory, AProduct));
  RenumberStockInventoryLines(FInventory.Lines);
  FModified = true;
  return static_cast<int>(FInventory.Lines.size()) - 1;
}

bool TfrmStockInventory::AddProduct() {
  if (!FCanEdit || !FPicker) return false;
  TProduct product;
  // Only goods are offered; a cancelled pick or a product with Id 0 ends without any change.
  if (!FPicker(MakeProductFilter({pkGoods}, false), product) || product.Id == 0) return false;
  // Presence is checked before EnsureLine so the status can tell an existing line from a new one.
  const bool present = IndexOfStockInventoryProduct(FInventory.Lines, product.Id) >= 0;
  int index = -1;
  // When RunProductCommand returns false the method stops, with no status and no reload.
  if (!RunProductCommand(*this, [&] { index = EnsureLine(product); })) return false;
  SetStatus(present ? Format(QStringLiteral("%s jest już w arkuszu."), ProductCaption(product))
                    : Format(QStringLiteral("Dopisano %s - wpisz ilość spisaną."), ProductCaption(product)),
            false);
  // The filter is reset to all lines under FLoading, so the combo signal causes no extra reload;
  // LoadLines then focuses the product's line.
  FLoading = true;
  FShow->setCurrentIndex(sisAll);
  FLoading = false;
  LoadLines(index);
  return true;
}

// Empty input and non-editable forms return false. A code that is not found, or that belongs to
// anything but goods, gives an error status.
bool TfrmStockInventory::ScanCode(const QString& ACode) {
  const QString code = ACode.trimmed();
  if (!FCanEdit || code.isEmpty()) return false;
  TProduct product;
  QString unitName;
  if (!FInventories->Products()->FindByBarcode(FCompany.Id, code, product, unitName) || product.Kind != pkGoods) {
    SetStatus(Format(QStringLiteral("Nieznany kod: %s - nie ma towaru o tym GTIN ani kodzie."), code), true);
    return false;
  }
  // unitName is the unit the code belongs to. Its factor to the base unit (1 when not positive)
  // scales the scanned quantity: a pack of 12 scanned with quantity 2 adds 24.
  Currency factor = ProductUnitFactor(product, unitName);
  if (factor.Sign() <= 0) factor = Currency::FromInt(1);
  FScanQuantity->Commit();
  const Currency scanned = FScanQuantity->Value().Sign() > 0 ? FScanQuantity->Value() : Currency::FromInt(1);
  // The line count before the scan shows whether EnsureLine added a line, which then needs a full
  // reload.
  const int before = static_cast<int>(FInventory.Lines.size());
  int index = -1;
  if (!RunProductCommand(*this, [&] {
        index = EnsureLine(product);
        TStockInventoryLine& line = FInventory.Lines[index];
        // An uncounted line starts from 0, so the first scan sets its count rather than adding to
        // an old value.
        line.Counted = AddAmounts(line.IsCounted ? line.Counted : Currency(), UnitToBaseQuantity(scanned, factor));
      }))
    return false;
  TStockInventoryLine& line = FInventory.Lines[index];
  line.IsCounted = true;
  FModified = true;
  // If the current filter hides the scanned line (such as a line just counted in the uncounted
  // view), the filter is reset to all lines so the line stays in view.
  if (!LineVisible(line)) {
    FLoading = true;
    FShow->setCurrentIndex(sisAll);
    FLoading = false;
    LoadLines(index);
  } else if (FInventory.Lines.size() != before) {
    LoadLines(index);
  } else {
    RefreshLine(index);
  }
  // The status gives the line's new total in its own unit and the scanned amount in the scanned
  // unit.
  SetStatus(SingleFullStops(Format(QStringLiteral("%s: spisano %s %s (+%s %s)."), line.ProductText(),
                                   QuantityText(line.Counted), line.UnitName, QuantityText(scanned),
                                   ProductUnitName(product, unitName))),
            false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Saving, closing, reopening

TStockInventory TfrmStockInventory::ReadInventory() const {
  // Copies the working inventory with its current lines and overlays the values from the header
  // editors.
  TStockInventory inventory = FInventory;
  inventory.Date = FDate->Date();
  inventory.CountStart = CountTime(FCountStart);
  inventory.CountEnd = CountTime(FCountEnd);
  inventory.Description = FDescription->text();
  return inventory;
}

// Commits the date editors in order, starting with the as-of date when AHeader is true. On the
// first failure it shows that editor's error, focuses it and returns false.
bool TfrmStockInventory::CommitEditors(bool AHeader) {
  QList<TAppDateEdit*> edits{FCountStart, FCountEnd};
  if (AHeader) edits.prepend(FDate);
  for (TAppDateEdit* edit : edits) {
    if (edit->Commit()) continue;
    SetStatus(edit->Error(), true);
    FocusControl(edit->Edit());
    return false;
  }
  return true;
}

// A closed inventory saves only its count times. An open one needs FCanEdit, committed editors and
// an empty message from ValidateStockInventory. FInventory is replaced only after the repository
// call succeeds, so a failed save keeps the edits and FModified.
bool TfrmStockInventory::Save() {
  if (!FMayChange) return false;
  if (FInventory.Closed) return SaveClosedCountTimes();
  if (!FCanEdit || !CommitEditors(true)) return false;
  TStockInventory inventory = ReadInventory();
  if (const QString message = ValidateStockInventory(inventory); !message.isEmpty()) {
    SetStatus(message, true);
    return false;
  }
  if (!RunProductCommand(*this, [&] { FInventories->SaveInventory(inventory, FAccess.UserName); })) return false;
  FInventory = inventory;
  FWasSaved = true;
  FModified = false;
  LoadLines(-1);
  SetStatus(Format(QStringLiteral("Zapisano inwentaryzację %s."), FInventory.Number()), false);
  return true;
}

// The count times are the only values written here; the lines and other header fields come from
// FInventory unchanged.
bool TfrmStockInventory::SaveClosedCountTimes() {
  if (!CommitEditors(false)) return false;
  TStockInventory inventory = FInventory;
  inventory.CountStart = CountTime(FCountStart);
  inventory.CountEnd = CountTime(FCountEnd);
  if (!RunProductCommand(*this, [&] { FInventories->SaveCountTimes(inventory, FAccess.UserName); })) return false;
  FInventory = inventory;
  FWasSaved = true;
  FModified = false;
  LoadLines(-1);
  SetStatus(Format(QStringLiteral("Zapisano początek i koniec spisu inwentaryzacji %s."), FInventory.Number()), false);
  return true;
}

// Closing refuses while any line is uncounted and switches to that filter. It then asks for
// confirmation, saves, asks the repository to close, and reloads the record. A failure at any step
// returns false and the form stays editable.
bool TfrmStockInventory::CloseInventory() {
  if (!FCanEdit) return false;
  const int uncounted =
      CountStockInventoryLines(FInventory.Lines) - CountCountedStockInventoryLines(FInventory.Lines);
  if (uncounted > 0) {
    SetFilter(sisUncounted);
    SetStatus(Format(QStringLiteral("Niespisane pozycje: %d - wpisz ilości (albo „Niespisane = 0”) i zamknij ponownie."),
                     uncounted),
              true);
    return false;
  }
  // The as-of date is committed here so the question shows the date that Save will store.
  FDate->Commit();
  const QString values = FInventory.ShowsStock()
                             ? Format(QStringLiteral(" (nadwyżki %s, niedobory %s)"),
                                      MoneyText(StockInventorySurplusValue(FInventory.Lines)),
                                      MoneyText(StockInventoryShortageValue(FInventory.Lines)))
                             : QString();
  if (!FConfirm ||
      !FConfirm(Format(QStringLiteral("Zamknąć inwentaryzację %s? Różnice%s trafią do PW i RW z dniem %s, a spis nie będzie "
                                      "się zmieniał."),
                       FInventory.Number(), values, TAppDateText::DateText(FDate->Date()))))
    return false;
  // The repository closes the record by id, so the current sheet is saved first; if that save
  // fails, closing stops.
  if (!Save()) return false;
  TStockCountResult result;
  if (!RunProductCommand(*this, [&] { result = FInventories->CloseInventory(FInventory.Id, FAccess.UserName); }))
    return false;
  // FInventory is reloaded from the repository, so the header, columns and lines reflect the
  // stored state after closing.
  FInventories->FindInventory(FInventory.Id, FInventory);
  FCanEdit = false;
  UpdateHeader();
  UpdateColumns();
  LoadLines(-1);
  QString text = Format(QStringLiteral("Zamknięto inwentaryzację %s: %s."), FInventory.Number(),
                        StockCountPlanText(result.Plan));
  if (!result.ReceiptNumber.isEmpty()) text += QStringLiteral(" Nadwyżki - ") + result.ReceiptNumber + u'.';
  if (!result.IssueNumber.isEmpty()) text += QStringLiteral(" Niedobory - ") + result.IssueNumber + u'.';
  // Without both count times the inventory is left out of the JPK_MAG (2) file, so the status asks
  // for them.
  if (!FInventory.HasCountTimes())
    text += QStringLiteral(" Uzupełnij początek i koniec spisu - bez nich inwentaryzacja nie trafi do pliku JPK_MAG (2).");
  SetStatus(text, false);
  return true;
}

// Requires a closed inventory and FMayReopen. The question names the difference documents when
// there are any.
bool TfrmStockInventory::Reopen() {
  if (!FInventory.Closed || !FMayReopen) return false;
  const QString numbers = DifferenceNumbers();
  QString question = Format(QStringLiteral("Otworzyć ponownie inwentaryzację %s?"), FInventory.Number());
  if (!numbers.isEmpty()) question += Format(QStringLiteral(" Dokumenty różnic (%s) zostaną usunięte."), numbers);
  if (!FConfirm || !FConfirm(question)) return false;
  if (!RunProductCommand(*this, [&] { FInventories->ReopenInventory(FInventory.Id, FAccess.UserName); })) return false;
  FInventories->FindInventory(FInventory.Id, FInventory);
  // FCanEdit follows the reloaded state, so it stays false if the record still reads as closed.
  FCanEdit = FMayChange && !FInventory.Closed;
  // FWasSaved is set so that Execute hands the reopened inventory back to the caller.
  FWasSaved = true;
  UpdateHeader();
  UpdateColumns();
  LoadLines(-1);
  SetStatus(Format(QStringLiteral("Inwentaryzacja %s jest znów otwarta - dokumenty różnic usunięte."),
                   FInventory.Number()),
            false);
  return true;
}

// Asks a question only when there are unsaved changes; with no changes the window may close.
bool TfrmStockInventory::ConfirmClose() {
  if (!FModified) return true;
  return TAppDialog::Confirm(Format(QStringLiteral("Spis inwentaryzacji %s nie jest zapisany. Zamknąć okno bez zapisu? "
                                                   "Wpisane ilości zostaną utracone."),
                                    FInventory.Number()),
                             KTitle, false, QStringLiteral("Zamknij bez zapisu"));
}

// Escape and the window's close box go through QDialog::reject, so they get the same
// unsaved-changes question as the Close button.
void TfrmStockInventory::reject() {
  if (ConfirmClose()) TAppCodeForm::reject();
}

// ---------------------------------------------------------------------------------------------------------
// Printing

bool TfrmStockInventory::PrintSheet() {
  // The last argument tells InventorySheet whether at least one line is already counted.
  if (!FPrintProc) return false;
  FPrintProc(TStockPrints::InventorySheet(FCompany, FInventory, false,
                                          CountCountedStockInventoryLines(FInventory.Lines) > 0));
  return true;
}

bool TfrmStockInventory::PrintDifferences() {
  // Refused on a blind count, where differences are not shown.
  if (!FPrintProc || !FInventory.ShowsStock()) return false;
  FPrintProc(TStockPrints::InventoryDifferences(FCompany, FInventory));
  return true;
}
