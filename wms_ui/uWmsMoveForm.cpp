/*
 * Implements two modal dialogs over a WMS repository: one books a single location move and the
 * other edits a product's fixed place. The move dialog loads the warehouse's locations once and
 * shares their order between FLocations and both location combos, so position p is FLocations[p -
 * 1]. It then fills the controls from the proposed move and clears FBuilding so that
 * UpdateControls and UpdateInfo start working. Scanner input reaches ScanCode through an Enter
 * filter, and ResolveCode sorts each code into a location or a product. Save builds a move from
 * the controls, checks it and books it through AddMove, and only then replaces FMove, which
 * Execute copies back on OK. The place dialog follows the same pattern with SaveProductPlace.
 */
#include "wms_ui/uWmsMoveForm.h"

#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uProductPickForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QLineEdit>
#include <QPushButton>

#include <iterator>
#include <tuple>

namespace {

// Entry 0 of both move location combos; LocationIdOf and Save treat typed text equal to it like an
// empty field, meaning no location (id 0).
const QString NoLocationText = QStringLiteral("(poza lokalizacjami)");
// Entry 0 of the fixed place combo; Save turns position 0 into LocationId 0.
const QString NoPlaceText = QStringLiteral("(brak)");

// The kinds of the move combo, in combo order.
constexpr TWmsMoveKind MoveKinds[] = {wmkPutAway, wmkTransfer, wmkTakeOut};

// Editable so a code can be typed or scanned into the box; NoInsert keeps typed text out of the
// item list, so item positions stay aligned with FLocations and LocationIdOf can still map
// position p to FLocations[p - 1].
TAppComboBox* LocationCombo(TAppCodeForm* AForm, TAppLayoutGroup* AParent, const QString& ACaption,
                            const QStringList& AItems) {
  TAppComboBox* combo = AForm->AddCombo(AParent, ACaption, AItems, 260);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setToolTip(QString::fromUtf8("Wybierz z listy albo wpisz / zeskanuj adres lub kod kreskowy lokalizacji"));
  return combo;
}

// Id 0 is rejected without a repository lookup; a product found under another company also gives
// false, though AProduct may already hold it then.
bool FindFirmProduct(TWmsRepository* ARepository, const TCompany& ACompany, int32_t AId, TProduct& AProduct) {
  return AId != 0 && ARepository->Products().FindProduct(AId, AProduct) && AProduct.CompanyId == ACompany.Id;
}

} // namespace

// The lambda captures the repository pointer and a copy of the company, so the picker does not
// depend on the caller's TCompany object staying alive. The filter offers only pkGoods items.
TWmsProductPickFunc DefaultPicker(TWmsRepository* ARepository, const TCompany& ACompany) {
  return [ARepository, ACompany](TProduct& AProduct) {
    return TfrmProductPick::Execute(&ARepository->Products(), ACompany, MakeProductFilter(TProductKinds{pkGoods}, false),
                                    AProduct, true);
  };
}

// Reserves one slot beyond the locations for AFirst. The state suffix becomes part of the item
// text, so LocationIdOf's comparison of item text with current text fails once the user types over
// an entry, and the typed code is then looked up instead.
QStringList WmsLocationItems(const TWmsLocations& ALocations, const QString& AFirst) {
  QStringList items;
  items.reserve(ALocations.size() + 1);
  items << AFirst;
  for (const TWmsLocation& location : ALocations) {
    const QString state = WmsLocationStateText(location);
    items << (state.isEmpty() ? location.Code : location.Code + QStringLiteral(" (") + state + u')');
  }
  return items;
}

// ---------------------------------------------------------------------------------------------------------
// Move dialog

TfrmWmsMove::TfrmWmsMove(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany, const TWmsMove& AMove,
                         const QString& AUserName)
    : TAppCodeForm(AOwner, QStringLiteral("Ruch WMS"),
                   WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QString::fromUtf8("Okno ruchu WMS wymaga repozytorium WMS."))),
      FCompany(ACompany), FMove(AMove), FUserName(AUserName) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmWmsMove"));
  // The move always belongs to the dialog's company, whatever CompanyId the proposal carried.
  FMove.CompanyId = FCompany.Id;
  // Tests or callers can swap this through SetProductPicker; PickProduct checks that a picker is
  // set before calling it.
  FProductPicker = DefaultPicker(FRepository, FCompany);
  FLocations = FRepository->GetLocations(FCompany.Id, FMove.WarehouseId, false);

  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Ruch"), ldVertical);
  group->setObjectName(QStringLiteral("grpMove"));
  TAppLayoutGroup* kindRow = AddPanel(group, ldHorizontal);
  QStringList kinds;
  for (TWmsMoveKind kind : MoveKinds) kinds << MoveKindText(kind);
  FKind = AddCombo(kindRow, QStringLiteral("Ruch:"), kinds, 220);
  FKind->setObjectName(QStringLiteral("cbKind"));
  FScan = AddText(kindRow, QStringLiteral("Kod z czytnika:"), 200, 180);
  FScan->setObjectName(QStringLiteral("edtScan"));
  FScan->setToolTip(QString::fromUtf8("Zeskanuj towar (GTIN, kod, GS1 z partią i datą ważności) albo lokalizację - Enter"));
  TAppLayoutGroup* productRow = AddPanel(group, ldHorizontal);
  FProductText = AddText(productRow, QStringLiteral("Towar:"), 0, 340);
  FProductText->setObjectName(QStringLiteral("edtProduct"));
  FProductText->setReadOnly(true);
  FPickButton = AddButton(productRow, QStringLiteral("Wybierz..."), aiSearch, [this] { PickProduct(); }, 0);
  FPickButton->setObjectName(QStringLiteral("btnPick"));
  FBatchRow = AddPanel(group, ldHorizontal);
  FBatchRow->setObjectName(QStringLiteral("pnlBatch"));
  FBatch = AddText(FBatchRow, QStringLiteral("Partia:"), WmsBatchMaxLength, 140);
  FBatch->setObjectName(QStringLiteral("edtBatch"));
  FExpiry = AddDate(FBatchRow, QString::fromUtf8("Ważna do:"));
  FExpiry->setObjectName(QStringLiteral("edtExpiry"));
  FQuantity = AddNumber(group, QString::fromUtf8("Ilość:"), 4, 120);
  FQuantity->setObjectName(QStringLiteral("edtQuantity"));
  FQuantity->SetDisplayFormat(QString::fromLatin1(WmsQuantityFormat));
  // Both combos get the same list, so index i + 1 means the same location in either; ScanCode
  // relies on this when it fills one of them.
  const QStringList items = WmsLocationItems(FLocations, NoLocationText);
  FFrom = LocationCombo(this, group, QStringLiteral("Z lokalizacji:"), items);
  FFrom->setObjectName(QStringLiteral("cbFrom"));
  FTo = LocationCombo(this, group, QStringLiteral("Do lokalizacji:"), items);
  FTo->setObjectName(QStringLiteral("cbTo"));
  FNote = AddText(group, QStringLiteral("Uwagi:"), WmsMoveNoteMaxLength, 0);
  FNote->setObjectName(QStringLiteral("edtNote"));
  FInfo = AddLabel(Body(), QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));

  AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  // Enter in the scanner field runs ScanEntered instead of triggering the dialog's default button
  // behaviour.
  FEnter = new TWmsEnterFilter(this, [this](QWidget*) { ScanEntered(); });
  FEnter->Watch(FScan);

  // A kind missing from MoveKinds leaves position 0, so the combo shows the first kind (put-away),
  // unlike KindAt, which falls back to transfer for a bad position.
  int position = 0;
  for (int i = 0; i < static_cast<int>(std::size(MoveKinds)); ++i)
    if (MoveKinds[i] == FMove.Kind) position = i;
  FKind->setCurrentIndex(position);
  FBatch->setText(FMove.Batch);
  if (FMove.Expiry.isValid()) FExpiry->SetDate(FMove.Expiry);
  if (FMove.Quantity.Sign() > 0) FQuantity->SetValue(FMove.Quantity);
  // When the id is not among FLocations, or is 0, a lookup result of -1 lands the combo on entry
  // 0, the no-location text.
  FFrom->setCurrentIndex(1 + IndexOfWmsLocation(FLocations, FMove.FromLocationId));
  FTo->setCurrentIndex(1 + IndexOfWmsLocation(FLocations, FMove.ToLocationId));
  FNote->setText(FMove.Note);
  // Cleared only after every control holds its starting value. The signal connections below are
  // made afterwards, so the initial setCurrentIndex calls fire no handlers.
  FBuilding = false;
  connect(FKind, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
  for (TAppComboBox* combo : {FFrom, FTo}) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateInfo(); });
    connect(combo, &QComboBox::editTextChanged, this, [this] { UpdateInfo(); });
  }
  // SetProduct already calls UpdateControls, so the direct call is needed only when there is no
  // product or the firm does not own it.
  if (FMove.ProductId == 0 || !SelectProduct(FMove.ProductId)) UpdateControls();
  // Only a warning: the form still opens and Save still tries to book.
  if (!FRepository->IsEnabled(FCompany.Id, FMove.WarehouseId))
    SetStatus(QString::fromUtf8("WMS nie jest włączony w tym magazynie - ruchu nie zapisze się."), true);

  resize(TAppFont::Px(this, 620), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsMove::~TfrmWmsMove() = default;

// On any result other than mrOk, AMove stays untouched; otherwise it receives FMove, which Save
// sets only after a successful booking.
bool TfrmWmsMove::Execute(TWmsRepository* ARepository, const TCompany& ACompany, TWmsMove& AMove,
                          const QString& AUserName) {
  TAppSetup::Initialize();
  TfrmWmsMove form(nullptr, ARepository, ACompany, AMove, AUserName);
  if (TAppModal::Execute(form) != mrOk) return false;
  AMove = form.FMove;
  return true;
}

QWidget* TfrmWmsMove::InitialControl() { return FScan; }

// Maps a combo position back to its kind; positions outside 0..2 (for example -1 when nothing is
// selected) give wmkTransfer.
TWmsMoveKind TfrmWmsMove::KindAt(int APosition) {
  if (APosition < 0 || APosition >= static_cast<int>(std::size(MoveKinds))) return wmkTransfer;
  return MoveKinds[APosition];
}

// A used code is cleared so the next scan starts fresh. A rejected code stays selected, so the
// next scan overwrites it instead of being appended.
void TfrmWmsMove::ScanEntered() {
  if (ScanCode(FScan->text()))
    FScan->clear();
  else
    FScan->selectAll();
}

// Blank or whitespace-only input is ignored and returns false. Location labels are checked before
// product codes.
bool TfrmWmsMove::ScanCode(const QString& ACode) {
  const QString code = ACode.trimmed();
  if (code.isEmpty()) return false;
  const TWmsScanResult r = FRepository->ResolveCode(FCompany.Id, FMove.WarehouseId, code);
  if (r.IsLocationScan()) {
    // A location the repository resolves but which is missing from FLocations is reported as
    // inactive and changes nothing.
    const int i = IndexOfWmsLocation(FLocations, r.LocationId);
    if (i < 0) {
      SetStatus(Format(QString::fromUtf8("Lokalizacja %s jest nieaktywna."), r.LocationCode), true);
      return false;
    }
    // Decides which combo the scanned location fills. An inbound kind always fills To. Otherwise
    // an empty From is filled first, and once From holds a location, only an outbound kind keeps
    // refilling From. Example for a transfer: the first scan fills From and the second fills To.
    const TWmsMoveKind kind = KindAt(FKind->currentIndex());
    bool toSource = false;
    if (IsInboundMoveKind(kind))
      toSource = false;
    else if (LocationIdOf(FFrom) == 0)
      toSource = true;
    else
      toSource = IsOutboundMoveKind(kind);
    (toSource ? FFrom : FTo)->setCurrentIndex(i + 1);
    UpdateInfo();
    SetStatus(Format(QStringLiteral("Lokalizacja %s - %s."), r.LocationCode,
                     toSource ? QStringLiteral("z") : QStringLiteral("do")),
              false);
    return true;
  }
  if (r.IsProductScan()) {
    // A move covering a document has its product fixed; the pick button is disabled for the same
    // reason in UpdateControls.
    if (FMove.DocumentId != 0 && r.ProductId != FProduct.Id) {
      SetStatus(Format(QString::fromUtf8("Ruch pokrywa dokument z towarem %s - zeskanowano inny towar."),
                       ProductCaption(FProduct)),
                true);
      return false;
    }
    if (!SelectProduct(r.ProductId)) {
      SetStatus(Format(QStringLiteral("Nieznany kod %s."), code), true);
      return false;
    }
    // Batch and expiry are overwritten only for batch-tracked products and only when the scan
    // carried either value. A scan with a batch but no valid expiry clears the date.
    if (FProduct.TrackBatches && (!r.Batch.isEmpty() || r.Expiry.isValid())) {
      FBatch->setText(r.Batch);
      FExpiry->SetDate(r.Expiry.isValid() ? r.Expiry : QDate());
    }
    // The quantity is replaced only when the scan carried a positive quantity or a unit name; a
    // bare product code keeps whatever quantity was typed.
    if (r.Quantity.Sign() > 0 || !r.UnitName.isEmpty()) FQuantity->SetValue(r.ScanBaseQuantity(Currency::FromInt(1)));
    SetStatus(QStringLiteral("Towar ") + ProductCaption(FProduct) + u'.', false);
    return true;
  }
  // Neither a location nor a product: the resolver's reason is shown if it gave one.
  SetStatus(!r.Reason.isEmpty() ? r.Reason : Format(QStringLiteral("Nieznany kod %s."), code), true);
  return false;
}

// Fast path: the chosen entry still shows its own text, so its position identifies the location
// directly. If the user typed over the entry, the text is tried as a location code and then
// through ResolveCode. Example: typing "A-01" over entry 3 makes the texts differ, so "A-01" is
// looked up by code. Because UpdateInfo calls this on each text edit, a single keystroke can reach
// ResolveCode.
int32_t TfrmWmsMove::LocationIdOf(const TAppComboBox* ACombo) const {
  const int p = ACombo->currentIndex();
  if (p >= 1 && p - 1 < FLocations.size() && ACombo->itemText(p) == ACombo->currentText())
    return FLocations[p - 1].Id;
  const QString t = ACombo->currentText().trimmed();
  if (t.isEmpty() || t == NoLocationText) return 0;
  int i = IndexOfWmsLocationCode(FLocations, t);
  if (i < 0) i = ScanLocationIndex(t);
  return i >= 0 ? FLocations[i].Id : 0;
}

// Returns -1 both for non-location results and for locations not among FLocations.
int TfrmWmsMove::ScanLocationIndex(const QString& ACode) const {
  const TWmsScanResult r = FRepository->ResolveCode(FCompany.Id, FMove.WarehouseId, ACode);
  return r.IsLocationScan() ? IndexOfWmsLocation(FLocations, r.LocationId) : -1;
}

// Uses the same lookup chain as LocationIdOf. The combo is left unchanged when nothing matches.
bool TfrmWmsMove::SelectLocationCode(TAppComboBox* ACombo, const QString& ACode) {
  int i = IndexOfWmsLocationCode(FLocations, ACode);
  if (i < 0) i = ScanLocationIndex(ACode);
  if (i >= 0) ACombo->setCurrentIndex(i + 1);
  return i >= 0;
}

bool TfrmWmsMove::SelectProduct(int32_t AProductId) {
  TProduct product;
  if (!FindFirmProduct(FRepository, FCompany, AProductId, product)) return false;
  SetProduct(product);
  return true;
}

// An Id of 0 clears the product text; either way the batch row and info are refreshed through
// UpdateControls.
void TfrmWmsMove::SetProduct(const TProduct& AProduct) {
  FProduct = AProduct;
  FProductText->setText(FProduct.Id != 0 ? ProductCaption(FProduct) : QString());
  UpdateControls();
}

// A cancelled pick, or an empty picker function, leaves the current product in place.
void TfrmWmsMove::PickProduct() {
  TProduct product;
  if (FProductPicker && FProductPicker(product)) SetProduct(product);
}

// Returns early while the constructor is still filling controls. Sides unused by the kind are
// disabled and reset to entry 0, so a stale location is neither shown nor saved.
void TfrmWmsMove::UpdateControls() {
  if (FBuilding) return;
  const TWmsMoveKind kind = KindAt(FKind->currentIndex());
  SetControlEnabled(FFrom, !IsInboundMoveKind(kind));
  SetControlEnabled(FTo, !IsOutboundMoveKind(kind));
  if (IsInboundMoveKind(kind)) FFrom->setCurrentIndex(0);
  if (IsOutboundMoveKind(kind)) FTo->setCurrentIndex(0);
  // The batch and expiry fields and their row are hidden together for products without batch
  // tracking.
  SetControlVisible(FBatch, FProduct.TrackBatches);
  SetControlVisible(FExpiry, FProduct.TrackBatches);
  FBatchRow->SetLayoutVisible(FProduct.TrackBatches);
  SetControlEnabled(FPickButton, FMove.DocumentId == 0);
  UpdateInfo();
}

// Compares the book stock with the quantity placed in locations. Example: book 10 and located 7
// adds ", do rozlokowania 3"; book 5 and located 8 adds ", do zebrania 3"; equal values add
// neither.
void TfrmWmsMove::UpdateInfo() {
  if (FBuilding) return;
  if (FProduct.Id == 0) {
    FInfo->setText(QStringLiteral("Wybierz towar."));
    return;
  }
  const Currency book = FRepository->BookQuantity(FMove.WarehouseId, FProduct.Id);
  const Currency located = FRepository->LocatedQuantity(FCompany.Id, FMove.WarehouseId, FProduct.Id);
  QString text = Format(QStringLiteral("%s: stan %s %s, w lokalizacjach %s"), ProductCaption(FProduct),
                        WmsQuantityText(book), FProduct.UnitName, WmsQuantityText(located));
  if (located < book) text += Format(QStringLiteral(", do rozlokowania %s"), WmsQuantityText(book - located));
  if (book < located) text += Format(QStringLiteral(", do zebrania %s"), WmsQuantityText(located - book));
  // The stock in the source location is added only when From resolves to a real location.
  const int32_t from = LocationIdOf(FFrom);
  if (from != 0)
    text += Format(QString::fromUtf8("; w lokalizacji źródłowej %s"),
                   WmsQuantityText(SumStockQuantity(FRepository->GetStock(FCompany.Id, FMove.WarehouseId, from, FProduct.Id),
                                                    FProduct.Id)));
  if (FMove.DocumentId != 0) text += QStringLiteral("; ruch pokrywa dokument magazynowy");
  text += u'.';
  FInfo->setText(text);
  FInfo->setToolTip(text);
}

// Works on a copy, so a rejected or failed save leaves FMove as it was.
bool TfrmWmsMove::Save() {
  TWmsMove m = FMove;
  m.Kind = KindAt(FKind->currentIndex());
  m.ProductId = FProduct.Id;
  m.Quantity = WmsTypedQuantity(FQuantity);
  const bool inbound = IsInboundMoveKind(m.Kind);
  const bool outbound = IsOutboundMoveKind(m.Kind);
  // Sides that the kind does not use are forced to 0, whatever the disabled combo still shows.
  m.FromLocationId = inbound ? 0 : LocationIdOf(FFrom);
  m.ToLocationId = outbound ? 0 : LocationIdOf(FTo);
  // Batch and expiry are dropped for products without batch tracking, even if the hidden fields
  // still hold text.
  m.Batch = FProduct.TrackBatches ? FBatch->text() : QString();
  m.Expiry = FProduct.TrackBatches ? FExpiry->Date() : QDate();
  m.Note = FNote->text();
  // Yields the typed text only when it is non-empty, is not the placeholder and resolved to no
  // location; this is the case reported as an unknown location.
  const auto unknownText = [this](const TAppComboBox* ACombo, int32_t AId) {
    const QString t = ACombo->currentText().trimmed();
    return AId == 0 && !t.isEmpty() && t != NoLocationText ? t : QString();
  };
  // Checks From and then To. A side the kind does not use is skipped, so leftover text in a
  // disabled combo cannot block saving.
  for (const auto& [combo, id, used] : {std::tuple{FFrom, m.FromLocationId, !inbound}, std::tuple{FTo, m.ToLocationId, !outbound}}) {
    const QString unknown = used ? unknownText(combo, id) : QString();
    if (!unknown.isEmpty()) {
      SetStatus(Format(QStringLiteral("Nie ma lokalizacji %s w tym magazynie."), unknown), true);
      return false;
    }
  }
  const QString problem = ValidateWmsMove(m);
  if (!problem.isEmpty()) {
    SetStatus(problem, true);
    return false;
  }
  // Errors and messages from booking go to the status line; FMove takes m only when WmsRunCommand
  // reports success.
  const bool booked = WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); },
                                    [&] { FRepository->AddMove(m, FUserName); });
  if (!booked) return false;
  FMove = m;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Fixed place dialog

TfrmWmsProductPlace::TfrmWmsProductPlace(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                                         const TWmsProductPlace& APlace, const QString& AUserName, bool ACanEdit)
    : TAppCodeForm(AOwner, QString::fromUtf8("Lokalizacja stała towaru"), WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QString::fromUtf8("Okno lokalizacji stałej wymaga repozytorium WMS."))),
      FCompany(ACompany), FPlace(APlace), FUserName(AUserName), FCanEdit(ACanEdit) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmWmsProductPlace"));
  FProductPicker = DefaultPicker(FRepository, FCompany);
  // Locations come from the place's own warehouse, so the combo positions line up with FLocations
  // as in the move dialog.
  FLocations = FRepository->GetLocations(FCompany.Id, FPlace.WarehouseId, false);

  TAppLayoutGroup* productGroup = AddGroup(Body(), QStringLiteral("Towar"), ldVertical);
  productGroup->setObjectName(QStringLiteral("grpProduct"));
  TAppLayoutGroup* productRow = AddPanel(productGroup, ldHorizontal);
  FProductText = AddText(productRow, QStringLiteral("Towar:"), 0, 340);
  FProductText->setObjectName(QStringLiteral("edtProduct"));
  FProductText->setReadOnly(true);
  FPickButton = AddButton(productRow, QStringLiteral("Wybierz..."), aiSearch, [this] { PickProduct(); }, 0);
  FPickButton->setObjectName(QStringLiteral("btnPick"));
  // A plain AddCombo, not LocationCombo: the user can only choose listed entries, so Save can map
  // the position directly.
  FLocation = AddCombo(productGroup, QString::fromUtf8("Lokalizacja stała:"), WmsLocationItems(FLocations, NoPlaceText), 260);
  FLocation->setObjectName(QStringLiteral("cbLocation"));
  TAppLayoutGroup* levels = AddGroup(Body(), QString::fromUtf8("Uzupełnianie lokalizacji stałej"), ldVertical);
  levels->setObjectName(QStringLiteral("grpLevels"));
  TAppLayoutGroup* levelRow = AddPanel(levels, ldHorizontal);
  FMin = AddNumber(levelRow, QStringLiteral("Stan minimalny:"), 4, 110);
  FMin->setObjectName(QStringLiteral("edtMin"));
  FMax = AddNumber(levelRow, QStringLiteral("Stan maksymalny:"), 4, 110);
  FMax->setObjectName(QStringLiteral("edtMax"));
  for (TAppNumberEdit* edit : {FMin, FMax}) edit->SetDisplayFormat(QString::fromLatin1(WmsQuantityFormat));
  AddLabel(levels,
           QString::fromUtf8("Gdy w lokalizacji stałej jest mniej niż minimum, program proponuje uzupełnienie ze "
                             "składowania do poziomu maksimum (0 - bez uzupełniania)."),
           true)
      ->setObjectName(QStringLiteral("lblNote"));

  // Without the edit right, only a Close button with mrClose (8) is added, so Execute's mrOk test
  // fails and returns false.
  if (FCanEdit) {
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  } else {
    FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    FCloseButton->setObjectName(QStringLiteral("btnClose"));
  }

  FLocation->setCurrentIndex(1 + IndexOfWmsLocation(FLocations, FPlace.LocationId));
  FMin->SetValue(FPlace.MinQuantity);
  FMax->SetValue(FPlace.MaxQuantity);
  // If the firm does not own the product, the text stays empty and FPlace.ProductId keeps the
  // given id.
  if (FPlace.ProductId != 0) SelectProduct(FPlace.ProductId);
  // The product can be chosen only for a new place (Id 0); an existing place keeps its product.
  SetControlEnabled(FPickButton, FCanEdit && FPlace.Id == 0);
  for (QWidget* control : std::initializer_list<QWidget*>{FLocation, FMin, FMax}) SetControlEnabled(control, FCanEdit);
  if (!FCanEdit)
    SetStatus(WmsReadOnlyText(QString::fromUtf8("zmiany wymagają prawa „Magazyn WMS - struktura "
                                                "magazynu, ustawienia, terminale”.")),
              false);

  resize(TAppFont::Px(this, 600), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsProductPlace::~TfrmWmsProductPlace() = default;

bool TfrmWmsProductPlace::Execute(TWmsRepository* ARepository, const TCompany& ACompany, TWmsProductPlace& APlace,
                                  const QString& AUserName, bool ACanEdit) {
  TAppSetup::Initialize();
  TfrmWmsProductPlace form(nullptr, ARepository, ACompany, APlace, AUserName, ACanEdit);
  if (TAppModal::Execute(form) != mrOk) return false;
  APlace = form.FPlace;
  return true;
}

// In read-only mode no control gets the initial focus.
QWidget* TfrmWmsProductPlace::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FLocation) : nullptr; }

// Writes the product straight into FPlace. The caller's place is still unaffected until Execute
// copies FPlace on mrOk.
bool TfrmWmsProductPlace::SelectProduct(int32_t AProductId) {
  TProduct product;
  if (!FindFirmProduct(FRepository, FCompany, AProductId, product)) return false;
  FPlace.ProductId = product.Id;
  FProductText->setText(ProductCaption(product));
  return true;
}

void TfrmWmsProductPlace::PickProduct() {
  TProduct product;
  if (FProductPicker && FProductPicker(product)) SelectProduct(product.Id);
}

bool TfrmWmsProductPlace::Save() {
  if (!FCanEdit) return false;
  TWmsProductPlace p = FPlace;
  p.CompanyId = FCompany.Id;
  // Position 0 (NoPlaceText) gives -1 and is saved as LocationId 0.
  const int index = FLocation->currentIndex() - 1;
  p.LocationId = index >= 0 && index < FLocations.size() ? FLocations[index].Id : 0;
  p.MinQuantity = WmsTypedQuantity(FMin);
  p.MaxQuantity = WmsTypedQuantity(FMax);
  const QString problem = ValidateWmsProductPlace(p);
  if (!problem.isEmpty()) {
    SetStatus(problem, true);
    return false;
  }
  const bool saved = WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); },
                                   [&] { FRepository->SaveProductPlace(p, FUserName); });
  if (!saved) return false;
  // FPlace is updated only after a successful save, and Execute hands this value to the caller.
  FPlace = p;
  return true;
}
