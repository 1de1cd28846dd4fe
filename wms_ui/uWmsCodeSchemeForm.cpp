/*
 * Three modal editors for WMS code data: code schemes, supplier codes and label schemes. Each
 * constructor builds its controls on TAppCodeForm, fills them from the given record, enables them
 * only when the user may edit, and wires change handlers. Save turns the controls back into a
 * record, validates it, stores it through TWmsCodeRepository inside WmsRunCommand, and marks the
 * form saved. The static Execute runs the form modally and copies the edited record back only
 * after a successful save. Supplier fields can be filled from an optional party list whose combo
 * keeps a placeholder at index 0.
 */
#include "wms_ui/uWmsCodeSchemeForm.h"

#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uProductPickForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsCodeRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString NoPartyText = QString::fromUtf8("(wybierz dostawcę)");
const QString AllWarehousesText = QStringLiteral("(wszystkie magazyny)");
const QString PatternHint = QString::fromUtf8(
    "Kod wagowy: P - prefiks, K - kod towaru, W - masa / ilość, X - cena, C - cyfra kontrolna (np. PP KKKKK "
    "WWWWW C). Wzór własny: {KOD:6} {GTIN:13} {KODDOST:8} {PARTIA:8} {WAZNOSC:RRMMDD} {ILOSC:5.2} {*:3} i "
    "tekst stały");

// Builds the read-only status text: AWhat names the blocked changes and is followed by the right
// they need.
QString ReadOnlyNotice(const QString& AWhat) {
  return WmsReadOnlyText(AWhat + QString::fromUtf8(" wymagają prawa „Magazyn WMS - struktura magazynu, ustawienia”."));
}

// The placeholder comes first, so party i sits at combo index i + 1; PickedParty, PartyPicked and
// the supplier form's handler all subtract one.
QStringList PartyItems(const QList<TStockParty>& AParties) {
  QStringList items{NoPartyText};
  for (const TStockParty& party : AParties) items << party.Caption();
  return items;
}

// The party the pick stands for; an empty one for "(wybierz dostawcę)".
TStockParty PickedParty(const TAppComboBox* APick, const QList<TStockParty>& AParties) {
  // A missing combo (no parties) or the placeholder at index 0 gives an empty party with Id 0,
  // which WmsTypedSupplier then ignores.
  const int index = APick ? APick->currentIndex() : -1;
  return index >= 1 && index <= AParties.size() ? AParties[index - 1] : TStockParty();
}

template <class TForm>
TWmsStatusProc StatusOf(TForm* AForm) {
  // Adapts a form's SetStatus to the status callback that WmsRunCommand reports through, so save
  // errors appear in that form's status line.
  return [AForm](const QString& AText, bool AIsError) { AForm->SetStatus(AText, AIsError); };
}

// "Towar (id 5)" of a scan text with the catalogue's caption of the product, when it is found.
QString WithProductCaption(TWmsCodeRepository& ACodes, const TWmsScanResult& AScan, const QString& AText) {
  // The scan text stays as it is when there is no product id or the product is not found.
  // Otherwise "Towar (id 5)" becomes "Towar " plus the catalogue caption.
  if (AScan.ProductId == 0) return AText;
  TProduct product;
  if (!ACodes.Wms().Products().FindProduct(AScan.ProductId, product)) return AText;
  QString text = AText;
  return text.replace(Format(QStringLiteral("Towar (id %d)"), AScan.ProductId),
                      QStringLiteral("Towar ") + ProductCaption(product));
}

// The constructors call this in their initializer lists, so FCodes passes through WmsRequire with
// the form's own message before any body code uses it.
TWmsCodeRepository* RequireCodes(TWmsCodeRepository* ACodes, const char* AMessage) {
  return WmsRequire(ACodes, QString::fromUtf8(AMessage));
}

}  // namespace

// Rebuilds the supplier from the typed fields and keeps a known Id only while the name still
// matches: the picked party first, then the original supplier, compared with SameTextAscii on
// trimmed names. Original "Alfa" with id 7 and nothing picked keeps 7 if the name stays "Alfa";
// typing "Beta" gives Id 0. An empty name yields an empty party, meaning no supplier.
TStockParty WmsTypedSupplier(const QString& AName, const QString& ATaxId, const TStockParty& APicked,
                             const TStockParty& AOriginal) {
  const TStockParty typed = TStockParty::Make(0, AName, ATaxId);
  if (typed.Name.isEmpty()) return TStockParty();
  int32_t id = 0;
  if (APicked.Id != 0 && SameTextAscii(APicked.Name.trimmed(), typed.Name))
    id = APicked.Id;
  else if (AOriginal.Id != 0 && SameTextAscii(AOriginal.Name.trimmed(), typed.Name))
    id = AOriginal.Id;
  return TStockParty::Make(id, typed.Name, typed.TaxId);
}

// =========================================================================================================
// Code scheme

TfrmWmsCodeScheme::TfrmWmsCodeScheme(QWidget* AOwner, TWmsCodeRepository* ACodes, const TCompany& ACompany,
                                     const TWmsCodeScheme& AScheme, const QString& AUserName, bool ACanEdit,
                                     const TWmsPartiesFunc& AParties)
    : TAppCodeForm(AOwner, AScheme.Id != 0 ? QString::fromUtf8("Schemat kodów ") + AScheme.Name
                                           : QString::fromUtf8("Nowy schemat kodów"),
                   WmsFirmLine(ACompany)),
      FCodes(RequireCodes(ACodes, "Okno schematu kodów wymaga repozytorium kodów WMS.")),
      FCompany(ACompany),
      FScheme(AScheme),
      FOriginalSupplier(AScheme.Supplier),
      FUserName(AUserName),
      FCanEdit(ACanEdit) {
  setObjectName(QStringLiteral("frmWmsCodeScheme"));
  SetRejectAsCancel();
  // Warehouses and parties are loaded before BuildBody, which lists the warehouses and creates the
  // party combo only when parties exist.
  FWarehouses = FCodes->Wms().GetWarehouses(FCompany.Id);
  if (AParties) FParties = AParties();
  // The handlers connected below skip their work while FLoading is set; KindChanged sets it again
  // when it writes defaults.
  FLoading = true;
  BuildBody();
  // Editable forms get Save/Cancel with Save() as the accept check; read-only ones get only a
  // Close button.
  if (FCanEdit) {
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  } else {
    FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    FCloseButton->setObjectName(QStringLiteral("btnClose"));
  }

  FName->setText(FScheme.Name);
  FKind->setCurrentIndex(static_cast<int>(FScheme.Kind));
  FActive->setChecked(FScheme.Active);
  // Combo index 0 is "(wszystkie magazyny)". A warehouse found at FWarehouses[i] selects i + 1, so
  // WarehouseId 12 at position 2 selects 3; a negative or unknown id stays on 0.
  int warehouse = 0;
  for (int i = 0; i < FWarehouses.size(); ++i)
    if (FScheme.WarehouseId >= 0 && FWarehouses[i].Id == FScheme.WarehouseId) warehouse = i + 1;
  FWarehouse->setCurrentIndex(warehouse);
  // The pick starts on the placeholder; the supplier fields below show the scheme's own supplier,
  // which may not be in the party list.
  if (FPartyPick) FPartyPick->setCurrentIndex(0);
  FSupplierName->setText(FScheme.Supplier.Name);
  FSupplierTaxId->setText(FScheme.Supplier.TaxId);
  FPrefix->setText(FScheme.Prefix);
  FPattern->setText(FScheme.Pattern);
  // Only "15" selects index 1; any other stored value shows as 17, the value EditedScheme writes
  // for index 0.
  FExpiryAi->setCurrentIndex(FScheme.ExpiryAi == QStringLiteral("15") ? 1 : 0);
  FDecimals->SetValue(Currency::FromInt(FScheme.Decimals));
  FDescription->setText(FScheme.Description);
  FLoading = false;

  // Handlers are connected only after the fields hold the record, so loading it does not fire
  // them.
  connect(FKind, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) KindChanged();
  });
  if (FPartyPick)
    connect(FPartyPick, &QComboBox::currentIndexChanged, this, [this] {
      if (!FLoading) PartyPicked();
    });
  for (QLineEdit* edit : {FSample, FPrefix, FPattern})
    connect(edit, &QLineEdit::textChanged, this, [this] {
      if (!FLoading) UpdatePreview();
    });
  // Enter in the sample field reruns the preview and selects the text, so the next entry replaces
  // it.
  auto* enter = new TWmsEnterFilter(this, [this](QWidget*) {
    UpdatePreview();
    FSample->selectAll();
  });
  enter->Watch(FSample);

  // Enabling and the first preview run once the controls hold the record's values; a read-only
  // form shows which right is missing.
  ApplyKindEnabling();
  SetStatus(FCanEdit ? QString() : ReadOnlyNotice(QString::fromUtf8("zmiany schematów kodów")), false);
  UpdatePreview();
  resize(TAppFont::Px(this, 860), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsCodeScheme::~TfrmWmsCodeScheme() = default;

// Creates the controls in four groups. FPartyPick exists only when FParties is not empty, so later
// uses check it for null. The warehouse combo puts "(wszystkie magazyny)" before the warehouses in
// FWarehouses order, which EditedScheme relies on.
void TfrmWmsCodeScheme::BuildBody() {
  TAppLayoutGroup* scheme = AddGroup(Body(), QStringLiteral("Schemat"), ldVertical);
  scheme->setObjectName(QStringLiteral("grpScheme"));
  TAppLayoutGroup* row = AddPanel(scheme, ldHorizontal);
  FName = AddText(row, QStringLiteral("Nazwa:"), WmsCodeSchemeNameMaxLength, 0);
  FName->setObjectName(QStringLiteral("edtName"));
  FActive = AddCheck(row, QStringLiteral("Aktywny"));
  FActive->setObjectName(QStringLiteral("chkActive"));
  row = AddPanel(scheme, ldHorizontal);
  FKind = AddCombo(row, QStringLiteral("Rodzaj:"), CodeSchemeKindTexts(), 290);
  FKind->setObjectName(QStringLiteral("cbKind"));
  QStringList warehouses{AllWarehousesText};
  for (const TWarehouse& warehouse : FWarehouses) warehouses << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(row, QStringLiteral("Magazyn:"), warehouses, 220);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));

  TAppLayoutGroup* supplier = AddGroup(Body(), QStringLiteral("Dostawca (pusty - wszyscy dostawcy)"), ldVertical);
  supplier->setObjectName(QStringLiteral("grpSupplier"));
  row = AddPanel(supplier, ldHorizontal);
  if (!FParties.isEmpty()) {
    FPartyPick = AddSearchCombo(row, QStringLiteral("Wybierz:"), PartyItems(FParties), 240);
    FPartyPick->setObjectName(QStringLiteral("cbParty"));
  }
  FSupplierName = AddText(row, QStringLiteral("Nazwa:"), 200, 240);
  FSupplierName->setObjectName(QStringLiteral("edtSupplierName"));
  FSupplierTaxId = AddText(row, QStringLiteral("NIP:"), 20, 110);
  FSupplierTaxId->setObjectName(QStringLiteral("edtSupplierTaxId"));

  TAppLayoutGroup* code = AddGroup(Body(), QStringLiteral("Kod"), ldVertical);
  code->setObjectName(QStringLiteral("grpCode"));
  row = AddPanel(code, ldHorizontal);
  FPrefix = AddText(row, QStringLiteral("Prefiks:"), WmsCodeSchemePrefixMaxLength, 100);
  FPrefix->setObjectName(QStringLiteral("edtPrefix"));
  // Index 0 stands for AI 17 and index 1 for AI 15, matching the constructor and EditedScheme.
  FExpiryAi = AddCombo(row, QString::fromUtf8("Data ważności (GS1):"),
                       {QString::fromUtf8("17 - termin ważności"), QString::fromUtf8("15 - data minimalnej trwałości")},
                       210);
  FExpiryAi->setObjectName(QStringLiteral("cbExpiryAi"));
  FDecimals = AddNumber(row, QString::fromUtf8("Miejsca dziesiętne:"), 0, 60);
  FDecimals->setObjectName(QStringLiteral("edtDecimals"));
  FPattern = AddText(code, QString::fromUtf8("Wzór:"), WmsCodeSchemePatternMaxLength, 0);
  FPattern->setObjectName(QStringLiteral("edtPattern"));
  FPattern->setToolTip(PatternHint);
  FDescription = AddText(code, QStringLiteral("Opis:"), 500, 0);
  FDescription->setObjectName(QStringLiteral("edtDescription"));

  TAppLayoutGroup* preview = AddGroup(Body(), QString::fromUtf8("Podgląd"), ldVertical);
  preview->setObjectName(QStringLiteral("grpPreview"));
  FSample = AddText(preview, QString::fromUtf8("Przykładowy kod:"), 200, 0);
  FSample->setObjectName(QStringLiteral("edtSample"));
  FPreview = AddLabel(preview, QString(), true);
  FPreview->setObjectName(QStringLiteral("lblPreview"));
}

bool TfrmWmsCodeScheme::Execute(TWmsCodeRepository* ACodes, const TCompany& ACompany, TWmsCodeScheme& AScheme,
                                const QString& AUserName, bool ACanEdit, const TWmsPartiesFunc& AParties) {
  TAppSetup::Initialize();
  // The form runs without a parent. AScheme is overwritten only after a successful Save, so a
  // cancelled or read-only form leaves the caller's scheme untouched and returns false.
  TfrmWmsCodeScheme form(nullptr, ACodes, ACompany, AScheme, AUserName, ACanEdit, AParties);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  AScheme = form.Scheme();
  return true;
}

// A read-only form starts in the sample field, since trying codes is all it allows.
QWidget* TfrmWmsCodeScheme::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FName) : FSample; }

void TfrmWmsCodeScheme::KindChanged() {
  const int index = FKind->currentIndex();
  // A negative index (no selection) is ignored. Only new schemes (Id 0) take the kind's default
  // name, pattern and decimals, replacing what was typed; saved schemes keep their values.
  // FLoading stops the pattern's textChanged handler from refreshing midway, and one UpdatePreview
  // runs at the end.
  if (index < 0) return;
  if (FScheme.Id == 0) {
    TWmsCodeScheme defaults;
    InitWmsCodeScheme(defaults, FCompany.Id, static_cast<TWmsCodeSchemeKind>(index));
    FLoading = true;
    FName->setText(defaults.Name);
    FPattern->setText(defaults.Pattern);
    FDecimals->SetValue(Currency::FromInt(defaults.Decimals));
    FLoading = false;
  }
  ApplyKindEnabling();
  UpdatePreview();
}

void TfrmWmsCodeScheme::ApplyKindEnabling() {
  // Falls back to the stored kind when the combo has no selection. General controls follow
  // FCanEdit alone. Prefix and pattern also need a kind that uses them, the expiry AI needs wcsGs1
  // and decimals need wcsWeight. FPartyPick may be null, hence the check in the loop.
  const TWmsCodeSchemeKind kind = FKind->currentIndex() >= 0 ? static_cast<TWmsCodeSchemeKind>(FKind->currentIndex())
                                                             : FScheme.Kind;
  for (QWidget* control : std::initializer_list<QWidget*>{FName, FKind, FActive, FWarehouse, FPartyPick, FSupplierName,
                                                          FSupplierTaxId, FDescription})
    if (control) SetControlEnabled(control, FCanEdit);
  SetControlEnabled(FPrefix, FCanEdit && SchemeKindUsesPrefix(kind));
  SetControlEnabled(FPattern, FCanEdit && SchemeKindUsesPattern(kind));
  SetControlEnabled(FExpiryAi, FCanEdit && kind == wcsGs1);
  SetControlEnabled(FDecimals, FCanEdit && kind == wcsWeight);
}

void TfrmWmsCodeScheme::PartyPicked() {
  const TStockParty party = PickedParty(FPartyPick, FParties);
  // The placeholder or an out-of-range index leaves the typed supplier fields as they are.
  if (FPartyPick->currentIndex() < 1 || FPartyPick->currentIndex() > FParties.size()) return;
  FSupplierName->setText(party.Name);
  FSupplierTaxId->setText(party.TaxId);
}

TWmsCodeScheme TfrmWmsCodeScheme::EditedScheme() const {
  // Starts from FScheme, so the Id and every field not set below carry over. Warehouse index 0
  // becomes -1 (all warehouses).
  TWmsCodeScheme scheme = FScheme;
  scheme.CompanyId = FCompany.Id;
  scheme.Name = FName->text();
  if (FKind->currentIndex() >= 0) scheme.Kind = static_cast<TWmsCodeSchemeKind>(FKind->currentIndex());
  scheme.Active = FActive->isChecked();
  const int warehouse = FWarehouse->currentIndex();
  scheme.WarehouseId = warehouse >= 1 && warehouse <= FWarehouses.size() ? FWarehouses[warehouse - 1].Id : -1;
  scheme.Supplier = WmsTypedSupplier(FSupplierName->text(), FSupplierTaxId->text(), PickedParty(FPartyPick, FParties),
                                     FOriginalSupplier);
  scheme.Prefix = FPrefix->text();
  scheme.Pattern = FPattern->text();
  scheme.ExpiryAi = FExpiryAi->currentIndex() == 1 ? QStringLiteral("15") : QStringLiteral("17");
  // Commit pushes a value still being typed into FDecimals before it is read; rounding toward zero
  // turns 2.9 into 2.
  FDecimals->Commit();
  scheme.Decimals = static_cast<int32_t>(FDecimals->Value().ToInt(rndTowardZero));
  scheme.Description = FDescription->text();
  return scheme;
}

void TfrmWmsCodeScheme::UpdatePreview() {
  TWmsCodeScheme scheme = EditedScheme();
  // The scheme is previewed as active, so an inactive scheme can still be tried; a validation
  // message replaces the preview.
  scheme.Active = true;
  QString text = ValidateWmsCodeScheme(scheme);
  if (text.isEmpty()) {
    const QString sample = FSample->text().trimmed();
    if (sample.isEmpty()) {
      text = QString::fromUtf8("Zeskanuj albo wpisz przykładowy kod, żeby sprawdzić schemat.");
    } else {
      const std::unique_ptr<IWmsCodeLookup> lookup =
          FCodes->CreateLookup(FCompany.Id, scheme.WarehouseId < 0 ? 0 : scheme.WarehouseId, scheme.Supplier);
      // Recognition gets this scheme alone. A known result under another scheme name means the
      // sample fell to the default recognition, which is announced in front of the text.
      const TWmsCodeRecognition recognition = TWmsCodeRecognizer::Recognize(sample, {scheme}, lookup.get());
      const TWmsScanResult& scan = recognition.Scan;
      const bool matched = !scan.IsUnknownScan() && scan.SchemeName == scheme.Name;
      text = WithProductCaption(*FCodes, scan, ScanResultText(scan));
      if (!scan.IsUnknownScan() && !matched)
        text = QString::fromUtf8("Kod nie pasuje do tego schematu - rozpoznanie domyślne: ") + text;
    }
  }
  FPreview->SetText(text);
  // The tooltip repeats the label so a long result can be read in full.
  FPreview->setToolTip(FPreview->text());
}

bool TfrmWmsCodeScheme::Save() {
  if (!FCanEdit) return false;
  TWmsCodeScheme scheme = EditedScheme();
  // Validates again because the preview does not block Save. FScheme and FWasSaved change only
  // after the repository call succeeded; WmsRunCommand shows any error in the status line.
  const QString message = ValidateWmsCodeScheme(scheme);
  if (!message.isEmpty()) {
    SetStatus(message, true);
    return false;
  }
  if (!WmsRunCommand(StatusOf(this), [&] { FCodes->SaveScheme(scheme, FUserName); })) return false;
  FScheme = scheme;
  FWasSaved = true;
  return true;
}

// =========================================================================================================
// Supplier code

TfrmWmsSupplierCode::TfrmWmsSupplierCode(QWidget* AOwner, TWmsCodeRepository* ACodes, const TCompany& ACompany,
                                         const TWmsSupplierCode& ACode, const QString& AUserName, bool ACanEdit,
                                         const TWmsPartiesFunc& AParties)
    : TAppCodeForm(AOwner, ACode.Id != 0 ? QStringLiteral("Kod dostawcy ") + ACode.Code
                                         : QStringLiteral("Nowy kod dostawcy"),
                   WmsFirmLine(ACompany)),
      FCodes(RequireCodes(ACodes, "Okno kodu dostawcy wymaga repozytorium kodów WMS.")),
      FCompany(ACompany),
      FCode(ACode),
      FUserName(AUserName),
      FCanEdit(ACanEdit) {
  setObjectName(QStringLiteral("frmWmsSupplierCode"));
  SetRejectAsCancel();
  if (AParties) FParties = AParties();

  TAppLayoutGroup* supplier =
      AddGroup(Body(), QStringLiteral("Dostawca (pusty - kod firmy dla każdego dostawcy)"), ldVertical);
  supplier->setObjectName(QStringLiteral("grpSupplier"));
  // The party combo gets its own row above name and NIP, and only when parties were supplied.
  if (!FParties.isEmpty()) {
    FPartyPick = AddSearchCombo(supplier, QStringLiteral("Wybierz:"), PartyItems(FParties), 320);
    FPartyPick->setObjectName(QStringLiteral("cbParty"));
  }
  TAppLayoutGroup* row = AddPanel(supplier, ldHorizontal);
  FSupplierName = AddText(row, QStringLiteral("Nazwa:"), 200, 300);
  FSupplierName->setObjectName(QStringLiteral("edtSupplierName"));
  FSupplierTaxId = AddText(row, QStringLiteral("NIP:"), 20, 120);
  FSupplierTaxId->setObjectName(QStringLiteral("edtSupplierTaxId"));

  TAppLayoutGroup* code = AddGroup(Body(), QStringLiteral("Kod"), ldVertical);
  code->setObjectName(QStringLiteral("grpCode"));
  FCodeEdit = AddText(code, QStringLiteral("Kod u dostawcy:"), WmsSupplierCodeMaxLength, 220);
  FCodeEdit->setObjectName(QStringLiteral("edtCode"));
  row = AddPanel(code, ldHorizontal);
  row->SetJoinsCaptions(true);
  FProductText = AddText(row, QStringLiteral("Towar:"), 0, 340);
  FProductText->setObjectName(QStringLiteral("edtProduct"));
  FProductText->setReadOnly(true);
  FPickButton = AddButton(row, QStringLiteral("Wybierz..."), aiSearch, [this] { PickProduct(); }, 0);
  FPickButton->setObjectName(QStringLiteral("btnPickProduct"));
  FUnit = AddCombo(code, QStringLiteral("Jednostka kodu:"), {}, 160);
  FUnit->setObjectName(QStringLiteral("cbUnit"));

  if (FCanEdit) {
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  } else {
    FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    FCloseButton->setObjectName(QStringLiteral("btnClose"));
  }

  // The picker is kept in a field and called by PickProduct; it offers only pkGoods products of
  // this company.
  FProductPicker = [this](TProduct& AProduct) {
    return TfrmProductPick::Execute(&FCodes->Wms().Products(), FCompany, MakeProductFilter({pkGoods}, false),
                                    AProduct, true);
  };
  if (FPartyPick) {
    FPartyPick->setCurrentIndex(0);
    // Picking a party copies its name and NIP into the fields; the placeholder at index 0 changes
    // nothing.
    connect(FPartyPick, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
      if (AIndex < 1 || AIndex > FParties.size()) return;
      FSupplierName->setText(FParties[AIndex - 1].Name);
      FSupplierTaxId->setText(FParties[AIndex - 1].TaxId);
    });
  }
  FSupplierName->setText(FCode.Supplier.Name);
  FSupplierTaxId->setText(FCode.Supplier.TaxId);
  FCodeEdit->setText(FCode.Code);
  // When the stored product is missing, not found or of another company, ShowProduct runs with an
  // empty FProduct and clears the product text and units.
  if (FCode.ProductId == 0 || !SelectProduct(FCode.ProductId)) ShowProduct();
  // FPartyPick may be null; FProductText stays read-only in both modes.
  for (QWidget* control : std::initializer_list<QWidget*>{FPartyPick, FSupplierName, FSupplierTaxId, FCodeEdit,
                                                          FPickButton, FUnit})
    if (control) SetControlEnabled(control, FCanEdit);
  SetStatus(FCanEdit ? QString() : ReadOnlyNotice(QString::fromUtf8("zmiany kodów dostawców")), false);
  resize(TAppFont::Px(this, 640), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsSupplierCode::~TfrmWmsSupplierCode() = default;

bool TfrmWmsSupplierCode::Execute(TWmsCodeRepository* ACodes, const TCompany& ACompany, TWmsSupplierCode& ACode,
                                  const QString& AUserName, bool ACanEdit, const TWmsPartiesFunc& AParties) {
  TAppSetup::Initialize();
  TfrmWmsSupplierCode form(nullptr, ACodes, ACompany, ACode, AUserName, ACanEdit, AParties);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  ACode = form.Code();
  return true;
}

QWidget* TfrmWmsSupplierCode::InitialControl() {
  // Read-only forms start on Close; editable ones on the party combo when it exists, else on the
  // supplier name.
  if (!FCanEdit) return FCloseButton;
  return FPartyPick ? static_cast<QWidget*>(FPartyPick) : FSupplierName;
}

void TfrmWmsSupplierCode::ShowProduct() {
  // Refills the units for FProduct. The stored UnitName is matched case-insensitively, otherwise
  // the first unit is taken; an empty list leaves no selection (-1).
  FProductText->setText(FProduct.Id != 0 ? ProductCaption(FProduct) : QString());
  FUnit->clear();
  if (FProduct.Id == 0) return;
  const QStringList units = ProductUnitNames(FProduct);
  FUnit->addItems(units);
  int index = units.isEmpty() ? -1 : 0;
  if (!FCode.UnitName.isEmpty())
    for (int i = 0; i < units.size(); ++i)
      if (units[i].compare(FCode.UnitName, Qt::CaseInsensitive) == 0) {
        index = i;
        break;
      }
  FUnit->setCurrentIndex(index);
}

bool TfrmWmsSupplierCode::SelectProduct(int32_t AProductId) {
  // Rejects id 0, an unknown product and a product of another company, leaving FProduct unchanged
  // in each case.
  TProduct product;
  if (AProductId == 0 || !FCodes->Wms().Products().FindProduct(AProductId, product) ||
      product.CompanyId != FCompany.Id)
    return false;
  FProduct = product;
  ShowProduct();
  return true;
}

bool TfrmWmsSupplierCode::PickProduct() {
  // Returns false for a read-only form, a cancelled pick or a pick with Id 0.
  if (!FCanEdit || !FProductPicker) return false;
  TProduct product;
  if (!FProductPicker(product) || product.Id == 0) return false;
  return SelectProduct(product.Id);
}

bool TfrmWmsSupplierCode::Save() {
  if (!FCanEdit) return false;
  TWmsSupplierCode code = FCode;
  code.CompanyId = FCompany.Id;
  code.ProductId = FProduct.Id;
  code.Code = FCodeEdit->text();
  // Index 0, the first name from ProductUnitNames, is stored as an empty UnitName, as is no
  // selection; ShowProduct maps an empty UnitName back to index 0.
  code.UnitName = FUnit->currentIndex() <= 0 ? QString() : FUnit->currentText();
  // The original supplier here is FCode.Supplier, which changes only after a save.
  code.Supplier = WmsTypedSupplier(FSupplierName->text(), FSupplierTaxId->text(), PickedParty(FPartyPick, FParties),
                                   FCode.Supplier);
  const QString message = ValidateWmsSupplierCode(code);
  if (!message.isEmpty()) {
    SetStatus(message, true);
    return false;
  }
  if (!WmsRunCommand(StatusOf(this), [&] { FCodes->SaveSupplierCode(code, FUserName); })) return false;
  FCode = code;
  FWasSaved = true;
  return true;
}

// =========================================================================================================
// Label scheme

TfrmWmsLabelScheme::TfrmWmsLabelScheme(QWidget* AOwner, TWmsCodeRepository* ACodes, const TCompany& ACompany,
                                       const TWmsLabelScheme& AScheme, const QString& AUserName, bool ACanEdit)
    : TAppCodeForm(AOwner, AScheme.Id != 0 ? QStringLiteral("Schemat etykiety ") + AScheme.Name
                                           : QStringLiteral("Nowy schemat etykiety"),
                   WmsFirmLine(ACompany)),
      FCodes(RequireCodes(ACodes, "Okno schematu etykiety wymaga repozytorium kodów WMS.")),
      FScheme(AScheme),
      FUserName(AUserName),
      FCanEdit(ACanEdit) {
  setObjectName(QStringLiteral("frmWmsLabelScheme"));
  SetRejectAsCancel();
  // The values are set before the handlers are connected, so no FLoading guard is needed; after
  // that, every barcode or content change reruns UpdatePreview.
  TAppLayoutGroup* label = AddGroup(Body(), QStringLiteral("Etykieta"), ldVertical);
  label->setObjectName(QStringLiteral("grpLabel"));
  FName = AddText(label, QStringLiteral("Nazwa:"), WmsLabelSchemeNameMaxLength, 0);
  FName->setObjectName(QStringLiteral("edtName"));
  FBarcode = AddCombo(label, QStringLiteral("Kod kreskowy:"), LabelBarcodeTexts(), 380);
  FBarcode->setObjectName(QStringLiteral("cbBarcode"));
  TAppLayoutGroup* content = AddGroup(Body(), QStringLiteral("Zawartość kodu"), ldVertical);
  content->setObjectName(QStringLiteral("grpContent"));
  TAppLayoutGroup* row = AddPanel(content, ldHorizontal);
  FIncludeCode = AddCheck(row, QStringLiteral("Kod / GTIN towaru"));
  FIncludeCode->setObjectName(QStringLiteral("chkCode"));
  FIncludeBatch = AddCheck(row, QStringLiteral("Partia"));
  FIncludeBatch->setObjectName(QStringLiteral("chkBatch"));
  FIncludeExpiry = AddCheck(row, QString::fromUtf8("Data ważności"));
  FIncludeExpiry->setObjectName(QStringLiteral("chkExpiry"));
  FIncludeQuantity = AddCheck(row, QString::fromUtf8("Ilość"));
  FIncludeQuantity->setObjectName(QStringLiteral("chkQuantity"));
  FDefault = AddCheck(Body(), QString::fromUtf8("Domyślny schemat etykiet firmy"));
  FDefault->setObjectName(QStringLiteral("chkDefault"));
  FPreview = AddLabel(Body(), QString(), true);
  FPreview->setObjectName(QStringLiteral("lblPreview"));
  if (FCanEdit) {
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  } else {
    FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    FCloseButton->setObjectName(QStringLiteral("btnClose"));
  }

  FName->setText(FScheme.Name);
  // The combo index is the TWmsLabelBarcode value, and EditedScheme reads it back the same way.
  FBarcode->setCurrentIndex(static_cast<int>(FScheme.Barcode));
  FIncludeCode->setChecked(FScheme.IncludeCode);
  FIncludeBatch->setChecked(FScheme.IncludeBatch);
  FIncludeExpiry->setChecked(FScheme.IncludeExpiry);
  FIncludeQuantity->setChecked(FScheme.IncludeQuantity);
  FDefault->setChecked(FScheme.IsDefault);
  for (QWidget* control : std::initializer_list<QWidget*>{FName, FBarcode, FIncludeCode, FIncludeBatch, FIncludeExpiry,
                                                          FIncludeQuantity, FDefault})
    SetControlEnabled(control, FCanEdit);
  connect(FBarcode, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
  for (QCheckBox* check : {FIncludeCode, FIncludeBatch, FIncludeExpiry, FIncludeQuantity})
    connect(check, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
  SetStatus(FCanEdit ? QString() : ReadOnlyNotice(QString::fromUtf8("zmiany schematów etykiet")), false);
  UpdatePreview();
  resize(TAppFont::Px(this, 620), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmWmsLabelScheme::~TfrmWmsLabelScheme() = default;

bool TfrmWmsLabelScheme::Execute(TWmsCodeRepository* ACodes, const TCompany& ACompany, TWmsLabelScheme& AScheme,
                                 const QString& AUserName, bool ACanEdit) {
  TAppSetup::Initialize();
  TfrmWmsLabelScheme form(nullptr, ACodes, ACompany, AScheme, AUserName, ACanEdit);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  AScheme = form.Scheme();
  return true;
}

QWidget* TfrmWmsLabelScheme::InitialControl() { return FCanEdit ? static_cast<QWidget*>(FName) : FCloseButton; }

TWmsProductLabel TfrmWmsLabelScheme::Sample() {
  // A fixed product with batch, expiry and quantity, so the preview can show every element a
  // scheme may include; Content uses neither its ProductId nor its Copies.
  TWmsProductLabel label;
  label.Code = QStringLiteral("TOW-0001");
  label.Name = QString::fromUtf8("Przykładowy towar");
  label.Gtin = QStringLiteral("5901234123457");
  label.Batch = QStringLiteral("L2026-10");
  label.Expiry = QDate(2027, 3, 31);
  label.Quantity = Currency::FromInt(12);
  label.ProductId = 0;
  label.Copies = 0;
  return label;
}

TWmsLabelScheme TfrmWmsLabelScheme::EditedScheme() const {
  // Starts from FScheme so the Id carries over; with no combo selection the stored barcode is
  // kept.
  TWmsLabelScheme scheme = FScheme;
  scheme.Name = FName->text();
  if (FBarcode->currentIndex() >= 0) scheme.Barcode = static_cast<TWmsLabelBarcode>(FBarcode->currentIndex());
  scheme.IncludeCode = FIncludeCode->isChecked();
  scheme.IncludeBatch = FIncludeBatch->isChecked();
  scheme.IncludeExpiry = FIncludeExpiry->isChecked();
  scheme.IncludeQuantity = FIncludeQuantity->isChecked();
  scheme.IsDefault = FDefault->isChecked();
  return scheme;
}

void TfrmWmsLabelScheme::UpdatePreview() {
  const TWmsLabelScheme scheme = EditedScheme();
  // Shows the validation message, or the sample's human text under the edited scheme plus any
  // warning from Content, such as the Code 128 fallback.
  QString text = ValidateWmsLabelScheme(scheme);
  if (text.isEmpty()) {
    const TWmsLabelContent content = TWmsProductLabelReport::Content(Sample(), scheme);
    text = QString::fromUtf8("Przykład: ") + content.HumanText;
    if (!content.Warning.isEmpty()) text += QStringLiteral(" - ") + content.Warning;
  }
  FPreview->SetText(text);
  FPreview->setToolTip(FPreview->text());
}

bool TfrmWmsLabelScheme::Save() {
  if (!FCanEdit) return false;
  // Same order as the other forms: validate, save through WmsRunCommand, then update FScheme and
  // FWasSaved.
  TWmsLabelScheme scheme = EditedScheme();
  const QString message = ValidateWmsLabelScheme(scheme);
  if (!message.isEmpty()) {
    SetStatus(message, true);
    return false;
  }
  if (!WmsRunCommand(StatusOf(this), [&] { FCodes->SaveLabelScheme(scheme, FUserName); })) return false;
  FScheme = scheme;
  FWasSaved = true;
  return true;
}
