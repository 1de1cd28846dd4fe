// The code scheme, supplier code and label scheme editors over the WMS world: defaults per kind, the
// sample test with the edited scheme alone, the supplier rule, units, examples and refusals.
#include "uWmsCodeWindowTest.h"

#include "ui/uAppComboBox.h"
#include "wms_ui/uWmsCodeSchemeForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Shown in the preview when the sample is empty or only spaces and the scheme itself is valid.
const QString Prompt = QString::fromUtf8("Zeskanuj albo wpisz przykładowy kod, żeby sprawdzić schemat.");
// Preview prefix used when the edited scheme does not read the sample but default recognition
// does; the default result follows it.
const QString NotThisScheme = QString::fromUtf8("Kod nie pasuje do tego schematu - rozpoznanie domyślne: ");

}  // namespace

class WmsCodeSchemeForm : public TWmsCodeWindowTest {
protected:
  // Opens the editor with no parent for the world's firm; without AParties the form builds no
  // supplier pick list.
  std::unique_ptr<TfrmWmsCodeScheme> Open(const TWmsCodeScheme& AScheme, bool ACanEdit = true,
                                          const TWmsPartiesFunc& AParties = {}) {
    return std::make_unique<TfrmWmsCodeScheme>(nullptr, W->Codes.get(), W->Firm, AScheme, QStringLiteral("Jan"),
                                               ACanEdit, AParties);
  }
  static QString Preview(const TfrmWmsCodeScheme& AForm) { return AForm.PreviewLabel()->text(); }
};

TEST_F(WmsCodeSchemeForm, EachKindEnablesItsFieldsAndReadOnlyLeavesOnlyTheSample) {
  struct TCase {
    TWmsCodeSchemeKind Kind;
    bool Prefix, Pattern, Expiry, Decimals;
  };
  // The kind-specific fields each kind enables. The combo index equals the enum value, which
  // setCurrentIndex(c.Kind) relies on. Name, warehouse, supplier name and description stay enabled
  // for every kind.
  const TCase cases[] = {
      {wcsGtin, false, false, false, false},   {wcsGs1, false, false, true, false},
      {wcsWeight, false, true, false, true},   {wcsInternal, true, false, false, false},
      {wcsPattern, false, true, false, false}, {wcsLocation, true, false, false, false},
      {wcsOperator, true, false, false, false},
  };
  auto form = Open(NewScheme(wcsGtin));
  ASSERT_EQ(form->KindCombo()->count(), 7);
  for (const TCase& c : cases) {
    form->KindCombo()->setCurrentIndex(c.Kind);
    EXPECT_EQ(form->KindCombo()->currentText(), CodeSchemeKindText(c.Kind));
    EXPECT_EQ(form->PrefixEdit()->isEnabled(), c.Prefix) << c.Kind;
    EXPECT_EQ(form->PatternEdit()->isEnabled(), c.Pattern) << c.Kind;
    EXPECT_EQ(form->ExpiryAiCombo()->isEnabled(), c.Expiry) << c.Kind;
    EXPECT_EQ(form->DecimalsEdit()->isEnabled(), c.Decimals) << c.Kind;
    EXPECT_TRUE(form->NameEdit()->isEnabled() && form->WarehouseCombo()->isEnabled() &&
                form->SupplierNameEdit()->isEnabled() && form->DescriptionEdit()->isEnabled());
  }
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Nowy schemat kodów"));
  EXPECT_EQ(form->SubtitleText()->text(), QStringLiteral("Hurtownia Alfa (NIP 123-456-32-18)"));
  EXPECT_NE(form->SaveButton(), nullptr);

  // A stored weight scheme opened read-only has no Save or Cancel button and every field is
  // disabled, yet the sample edit stays usable so the scheme can still be tested.
  const TWmsCodeScheme stored = StoreScheme(NewScheme(wcsWeight, QStringLiteral("Waga")));
  auto readOnly = Open(stored, false);
  EXPECT_EQ(readOnly->windowTitle(), QString::fromUtf8("Schemat kodów Waga"));
  EXPECT_EQ(readOnly->SaveButton(), nullptr);
  EXPECT_EQ(readOnly->CancelButton(), nullptr);
  ASSERT_NE(readOnly->CloseButton(), nullptr);
  EXPECT_EQ(readOnly->CloseButton()->text(), QStringLiteral("Zamknij"));
  for (QWidget* control : std::initializer_list<QWidget*>{
           readOnly->NameEdit(), readOnly->KindCombo(), readOnly->ActiveCheck(), readOnly->WarehouseCombo(),
           readOnly->SupplierNameEdit(), readOnly->SupplierTaxIdEdit(), readOnly->PrefixEdit(), readOnly->PatternEdit(),
           readOnly->ExpiryAiCombo(), readOnly->DecimalsEdit(), readOnly->DescriptionEdit()})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_TRUE(readOnly->SampleEdit()->isEnabled());
  EXPECT_TRUE(readOnly->StatusText().startsWith(QStringLiteral("Tylko podgląd - ")));
  EXPECT_FALSE(readOnly->StatusIsError());
  // WeightProduct adds the product this sample resolves to. With PP KKKKK WWWWW C and 3 decimals,
  // 2012345001503 splits into 20, 12345, 00150 and 3, so 150 with 3 decimals shows as 0,15.
  const int32_t product = WeightProduct();
  readOnly->SampleEdit()->setText(QStringLiteral("2012345001503"));
  EXPECT_TRUE(Preview(*readOnly).startsWith(QStringLiteral("Towar 12345 12345, ilość 0,15")));
  // Save refuses in read-only mode.
  EXPECT_FALSE(readOnly->Save());
  EXPECT_NE(product, 0);
}

TEST_F(WmsCodeSchemeForm, ANewSchemeTakesTheKindDefaultsAStoredOneKeepsItsFields) {
  auto form = Open(NewScheme(wcsInternal));
  form->NameEdit()->setText(QStringLiteral("Mój"));
  form->PatternEdit()->setText(QStringLiteral("coś"));
  form->PrefixEdit()->setText(QStringLiteral("W:"));
  form->DescriptionEdit()->setText(QStringLiteral("opis"));
  // Switching the kind of a scheme not yet stored replaces name, pattern and decimals with the
  // kind's defaults, overwriting typed text; prefix and description are kept.
  form->KindCombo()->setCurrentIndex(wcsWeight);
  EXPECT_EQ(form->NameEdit()->text(), QStringLiteral("Kod wagowy / cenowy (prefiks 20-29)"));
  EXPECT_EQ(form->PatternEdit()->text(), QStringLiteral("PP KKKKK WWWWW C"));
  EXPECT_EQ(form->EditedScheme().Decimals, 3);
  EXPECT_EQ(form->PrefixEdit()->text(), QStringLiteral("W:"));
  EXPECT_EQ(form->DescriptionEdit()->text(), QStringLiteral("opis"));

  TWmsCodeScheme own = NewScheme(wcsPattern, QStringLiteral("Wzór dostawcy"));
  own.Pattern = QStringLiteral("{KOD:5}");
  const TWmsCodeScheme stored = StoreScheme(own);
  auto edit = Open(stored);
  // A stored scheme keeps its own name and pattern on a kind change, along with its Id and
  // Version.
  edit->KindCombo()->setCurrentIndex(wcsWeight);
  EXPECT_EQ(edit->NameEdit()->text(), QString::fromUtf8("Wzór dostawcy"));
  EXPECT_EQ(edit->PatternEdit()->text(), QStringLiteral("{KOD:5}"));
  EXPECT_TRUE(edit->DecimalsEdit()->isEnabled());
  EXPECT_EQ(edit->EditedScheme().Kind, wcsWeight);
  EXPECT_EQ(edit->EditedScheme().Id, stored.Id);
  EXPECT_EQ(edit->EditedScheme().Version, stored.Version);
}

TEST_F(WmsCodeSchemeForm, AllWarehousesStoreMinusOneAndTestInTheMainWarehouse) {
  W->AddLocation(QStringLiteral("M2-05"), 0, W->Second);
  auto form = Open(NewScheme(wcsGtin, QStringLiteral("GTIN")));
  // Index 0 is the all-warehouses entry, so combo index i + 1 is Warehouses()[i].
  EXPECT_EQ(form->WarehouseCombo()->itemText(0), QStringLiteral("(wszystkie magazyny)"));
  EXPECT_EQ(form->WarehouseCombo()->count(), form->Warehouses().size() + 1);
  EXPECT_EQ(form->WarehouseCombo()->currentIndex(), 0);
  // M2-05 lies in the second warehouse. With all warehouses chosen, the sample is tested in the
  // main one, where default recognition does not find that location.
  form->SampleEdit()->setText(QStringLiteral("M2-05"));
  EXPECT_FALSE(Preview(*form).startsWith(NotThisScheme)) << Preview(*form).toStdString();
  EXPECT_FALSE(Preview(*form).contains(QStringLiteral("Lokalizacja M2-05")));
  int second = -1;
  for (int i = 0; i < form->Warehouses().size(); ++i)
    if (form->Warehouses()[i].Id == W->Second) second = i + 1;
  ASSERT_GT(second, 0);
  form->WarehouseCombo()->setCurrentIndex(second);
  // The preview is refreshed explicitly after the warehouse change, before it is read.
  form->UpdatePreview();
  EXPECT_EQ(Preview(*form), NotThisScheme + QStringLiteral("Lokalizacja M2-05 (schemat: Lokalizacja)"));
  EXPECT_EQ(form->PreviewLabel()->toolTip(), Preview(*form));

  // Saving with index 0 stores WarehouseId -1, and reopening the stored scheme selects index 0
  // again.
  form->WarehouseCombo()->setCurrentIndex(0);
  ASSERT_TRUE(form->Save()) << form->StatusText().toStdString();
  EXPECT_EQ(form->Scheme().WarehouseId, -1);
  TWmsCodeScheme read;
  ASSERT_TRUE(W->Codes->FindScheme(form->Scheme().Id, read));
  EXPECT_EQ(read.WarehouseId, -1);
  EXPECT_EQ(Open(read)->WarehouseCombo()->currentIndex(), 0);
}

TEST_F(WmsCodeSchemeForm, TheSupplierTakesAnIdOnlyForTheSameNameAndNeedsAName) {
  const TStockParty known = Party(5, "Dostawca Sp. z o.o.", "1112223344");
  struct TCase {
    const char* Name;
    const char* TaxId;
    bool Pick;
    TStockParty Original;
    TStockParty Expected;
  };
  // Picking index 2 (after the placeholder and the other party) fills the name and tax id from the
  // known party. Its id survives only when the typed name matches the party's name after trimming
  // and ignoring case. Another name drops the id to 0 even with the same tax id. The third case
  // keeps id 5 from the original supplier without a pick. An empty name clears the whole supplier,
  // tax id included.
  const TCase cases[] = {
      {"DOSTAWCA sp. Z O.O.", "1112223344", true, {}, Party(5, "DOSTAWCA sp. Z O.O.", "1112223344")},
      {"Inny dostawca", "1112223344", true, {}, Party(0, "Inny dostawca", "1112223344")},
      {"  dostawca sp. z o.o. ", "", false, known, Party(5, "dostawca sp. z o.o.", "")},
      {"", "1112223344", true, known, TStockParty()},
  };
  for (const TCase& c : cases) {
    TWmsCodeScheme scheme = NewScheme(wcsGtin);
    scheme.Supplier = c.Original;
    // The parties function is what makes the form build PartyPick; the last check shows there is
    // none without it.
    auto form = Open(scheme, true, [&] { return QList<TStockParty>{Party(3, "Hurt"), known}; });
    ASSERT_NE(form->PartyPick(), nullptr);
    EXPECT_EQ(form->PartyPick()->itemText(0), QString::fromUtf8("(wybierz dostawcę)"));
    if (c.Pick) {
      form->PartyPick()->setCurrentIndex(2);
      EXPECT_EQ(form->SupplierNameEdit()->text(), known.Name);
      EXPECT_EQ(form->SupplierTaxIdEdit()->text(), known.TaxId);
    }
    form->SupplierNameEdit()->setText(QString::fromUtf8(c.Name));
    form->SupplierTaxIdEdit()->setText(QString::fromUtf8(c.TaxId));
    const TStockParty supplier = form->EditedScheme().Supplier;
    EXPECT_EQ(supplier.Id, c.Expected.Id) << c.Name;
    EXPECT_EQ(supplier.Name, c.Expected.Name) << c.Name;
    EXPECT_EQ(supplier.TaxId, c.Expected.TaxId) << c.Name;
  }
  EXPECT_EQ(Open(NewScheme(wcsGtin))->PartyPick(), nullptr);
}

TEST_F(WmsCodeSchemeForm, TheTestLineShowsValidationPromptProductAndDefaultRecognition) {
  const int32_t product = WeightProduct();
  TWmsCodeScheme weight = NewScheme(wcsWeight);
  weight.Pattern = QStringLiteral("PP KKKK");
  auto form = Open(weight);
  // A weight pattern that is not 13 characters long once its spaces are set aside shows its
  // validation message instead of the prompt.
  EXPECT_EQ(Preview(*form), QStringLiteral("Wzór kodu wagowego ma mieć 13 znaków (EAN-13), np. PP KKKKK WWWWW C."));
  form->PatternEdit()->setText(QStringLiteral("PP KKKKK WWWWW C"));
  EXPECT_EQ(Preview(*form), Prompt);
  // An inactive scheme is still used for the sample test, and the preview leaves out the product's
  // id.
  form->ActiveCheck()->setChecked(false);
  form->SampleEdit()->setText(QStringLiteral("2012345001503"));
  EXPECT_EQ(Preview(*form), QStringLiteral("Towar 12345 12345, ilość 0,15 (schemat: Kod wagowy / cenowy (prefiks 20-29))"));
  EXPECT_FALSE(Preview(*form).contains(QStringLiteral("(id %1)").arg(product)));

  auto gtin = Open(NewScheme(wcsGtin));
  gtin->SampleEdit()->setText(QStringLiteral("5901234123457"));
  EXPECT_EQ(Preview(*gtin), QStringLiteral("Towar Mleko Mleko 3,2% 1 l (schemat: GTIN / EAN)"));
  // A location code does not fit the GTIN scheme, so the preview names default recognition. An
  // unknown code yields some message but not that prefix, and blank input returns to the prompt.
  gtin->SampleEdit()->setText(QStringLiteral("A-01-01"));
  EXPECT_EQ(Preview(*gtin), NotThisScheme + QStringLiteral("Lokalizacja A-01-01 (schemat: Lokalizacja)"));
  gtin->SampleEdit()->setText(QStringLiteral("NIC-TAKIEGO"));
  EXPECT_FALSE(Preview(*gtin).startsWith(NotThisScheme));
  EXPECT_FALSE(Preview(*gtin).isEmpty());
  gtin->SampleEdit()->setText(QStringLiteral("   "));
  EXPECT_EQ(Preview(*gtin), Prompt);
}

TEST_F(WmsCodeSchemeForm, EnterInTheSampleRetestsElsewhereItSaves) {
  WeightProduct();
  auto form = Open(NewScheme(wcsWeight));
  form->show();
  form->SampleEdit()->setText(QStringLiteral("2012345001503"));
  // The preview is cleared first, so the later check proves Enter re-ran the test.
  form->PreviewLabel()->SetText(QString());
  // Enter in the sample edit tests again and selects the sample text, without saving or closing;
  // no scheme reaches the store.
  KeyClick(form->SampleEdit(), Qt::Key_Return);
  EXPECT_TRUE(Preview(*form).startsWith(QStringLiteral("Towar 12345")));
  EXPECT_EQ(form->SampleEdit()->selectedText(), QStringLiteral("2012345001503"));
  EXPECT_FALSE(form->WasSaved());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(W->Codes->GetSchemes(W->FirmId, true).size(), 0);

  // Enter in the name edit saves and accepts the dialog with mrOk.
  KeyClick(form->NameEdit(), Qt::Key_Return);
  EXPECT_TRUE(form->WasSaved());
  EXPECT_EQ(form->result(), int(mrOk));
  EXPECT_EQ(W->Codes->GetSchemes(W->FirmId, true).size(), 1);
}

TEST_F(WmsCodeSchemeForm, RefusalsOnSaveAreErrorsAndTheWindowStays) {
  TWmsCodeScheme card = NewScheme(wcsOperator);
  auto form = Open(card);
  form->show();
  // An operator-card scheme without a prefix is refused on save with an error status, and the
  // window stays open.
  form->SaveButton()->click();
  EXPECT_EQ(form->StatusText(), QString::fromUtf8("Karta operatora: podaj prefiks kodu karty (np. OP:), żeby kodu karty "
                                                  "nie pomylić z towarem."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->WasSaved());

  const TWmsCodeScheme stored = StoreScheme(NewScheme(wcsGtin, QStringLiteral("GTIN")));
  auto stale = Open(stored);
  // Another save of the same stored scheme moves its version on. The stale editor's save then gets
  // the conflict message, and its own version is left unchanged.
  TWmsCodeScheme meanwhile = stored;
  meanwhile.Description = QStringLiteral("zmiana");
  W->Codes->SaveScheme(meanwhile, QStringLiteral("Ktoś"));
  stale->show();
  stale->SaveButton()->click();
  EXPECT_EQ(stale->StatusText(),
            QString::fromUtf8("Schemat kodów zmienił w międzyczasie inny użytkownik - otwórz go ponownie."));
  EXPECT_TRUE(stale->StatusIsError());
  EXPECT_TRUE(stale->isVisible());
  EXPECT_EQ(stale->Scheme().Version, stored.Version);

  TWmsCodeScheme saved = NewScheme(wcsInternal);
  // OnWindow receives the dialog that Execute opens. Here it types a padded name and clicks Save,
  // and its return value is the dialog result. Execute writes the saved scheme back with an id,
  // the trimmed name and the given user as creator.
  OnWindow = [](QDialog& ADialog) {
    auto& editor = dynamic_cast<TfrmWmsCodeScheme&>(ADialog);
    editor.NameEdit()->setText(QStringLiteral("  Wewnętrzny  "));
    editor.SaveButton()->click();
    return editor.result();
  };
  ASSERT_TRUE(TfrmWmsCodeScheme::Execute(W->Codes.get(), W->Firm, saved, QStringLiteral("Jan"), true));
  EXPECT_NE(saved.Id, 0);
  EXPECT_EQ(saved.Name, QString::fromUtf8("Wewnętrzny"));
  EXPECT_EQ(saved.CreatedBy, QStringLiteral("Jan"));
  TWmsCodeScheme cancelled = NewScheme(wcsInternal);
  // Returning mrCancel makes Execute return false and leaves the scheme unsaved, with Id still 0.
  OnWindow = [](QDialog&) { return int(mrCancel); };
  EXPECT_FALSE(TfrmWmsCodeScheme::Execute(W->Codes.get(), W->Firm, cancelled, QStringLiteral("Jan"), true));
  EXPECT_EQ(cancelled.Id, 0);
}

// ---------------------------------------------------------------------------------------------------------

class WmsSupplierCodeForm : public TWmsCodeWindowTest {
protected:
  std::unique_ptr<TfrmWmsSupplierCode> Open(const TWmsSupplierCode& ACode, bool ACanEdit = true) {
    return std::make_unique<TfrmWmsSupplierCode>(nullptr, W->Codes.get(), W->Firm, ACode, QStringLiteral("Jan"),
                                                 ACanEdit, TWmsPartiesFunc());
  }
  TWmsSupplierCode Blank() const {
    TWmsSupplierCode code;
    // A supplier code initialised for the world's firm, with no product yet.
    InitWmsSupplierCode(code, W->FirmId);
    return code;
  }
};

TEST_F(WmsSupplierCodeForm, TheBaseUnitIsStoredEmptyAndAnotherProductKeepsAUnitOfTheSameName) {
  auto form = Open(Blank());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Nowy kod dostawcy"));
  EXPECT_TRUE(form->ProductText()->text().isEmpty());
  // The unit list stays empty until a product is chosen.
  EXPECT_EQ(form->UnitCombo()->count(), 0);
  ASSERT_TRUE(form->SelectProduct(W->Milk));
  EXPECT_EQ(form->ProductText()->text(), QStringLiteral("Mleko Mleko 3,2% 1 l"));
  // Milk has two units. Index 0 is the base unit, stored as an empty UnitName, and index 1 is
  // karton, stored by name.
  ASSERT_EQ(form->UnitCombo()->count(), 2);
  EXPECT_EQ(form->UnitCombo()->currentIndex(), 0);
  form->CodeEdit()->setText(QStringLiteral("D-100"));
  ASSERT_TRUE(form->Save()) << form->StatusText().toStdString();
  EXPECT_TRUE(form->Code().UnitName.isEmpty());
  EXPECT_EQ(form->Code().ProductId, W->Milk);
  auto reopened = Open(form->Code());
  EXPECT_EQ(reopened->windowTitle(), QStringLiteral("Kod dostawcy D-100"));
  EXPECT_EQ(reopened->UnitCombo()->currentIndex(), 0);
  EXPECT_EQ(reopened->UnitCombo()->currentText(), QStringLiteral("szt."));

  reopened->UnitCombo()->setCurrentIndex(1);
  ASSERT_TRUE(reopened->Save()) << reopened->StatusText().toStdString();
  EXPECT_EQ(reopened->Code().UnitName, QStringLiteral("karton"));
  // Water gets a unit named Karton. The reopened code shows its stored karton, and switching to
  // Water selects Water's Karton, matched by name ignoring case. Bread has no such unit, so it
  // falls back to index 0.
  W->AddUnit(W->Water, QStringLiteral("Karton"), "6");
  auto other = Open(reopened->Code());
  EXPECT_EQ(other->UnitCombo()->currentText(), QStringLiteral("karton"));
  ASSERT_TRUE(other->SelectProduct(W->Water));
  EXPECT_EQ(other->UnitCombo()->currentText(), QStringLiteral("Karton"));
  ASSERT_TRUE(other->SelectProduct(W->Bread));
  EXPECT_EQ(other->UnitCombo()->currentIndex(), 0);
}

TEST_F(WmsSupplierCodeForm, AnotherFirmsProductIsNotChosenAndNoNameMakesAFirmCode) {
  const int32_t foreign = W->Rows->AddProduct(W->OtherFirmId, QStringLiteral("Obcy"));
  auto form = Open(Blank());
  // Products of another firm and ids that do not exist are refused and leave the product text
  // empty; saving without a product stops at the product prompt.
  EXPECT_FALSE(form->SelectProduct(foreign));
  EXPECT_FALSE(form->SelectProduct(987654));
  EXPECT_TRUE(form->ProductText()->text().isEmpty());
  form->CodeEdit()->setText(QStringLiteral("X1"));
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Wybierz towar."));
  EXPECT_TRUE(form->StatusIsError());

  // PickProduct calls the picker set here and takes the product it fills in.
  form->SetProductPicker([this](TProduct& AProduct) { return W->Products->FindProduct(W->Bread, AProduct); });
  ASSERT_TRUE(form->PickProduct());
  EXPECT_EQ(form->Product().Id, W->Bread);
  // A blank supplier name makes a firm-wide code: the supplier is stored with id 0 and no name,
  // and the tax id is dropped as well.
  form->SupplierNameEdit()->setText(QStringLiteral("  "));
  form->SupplierTaxIdEdit()->setText(QStringLiteral("1112223344"));
  ASSERT_TRUE(form->Save()) << form->StatusText().toStdString();
  EXPECT_EQ(form->Code().Supplier.Id, 0);
  EXPECT_TRUE(form->Code().Supplier.Name.isEmpty());
  EXPECT_TRUE(form->Code().Supplier.TaxId.isEmpty());
}

TEST_F(WmsSupplierCodeForm, RefusalsKeepTheWindowOpenAndReadOnlyOffersOnlyClose) {
  StoreCode(QStringLiteral("ABC"), W->Milk);
  auto form = Open(Blank());
  form->show();
  form->SelectProduct(W->Bread);
  // The stored code is ABC, and abc is refused as a duplicate, so codes are compared ignoring
  // case.
  form->CodeEdit()->setText(QStringLiteral("abc"));
  form->SaveButton()->click();
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Kod abc ma już towar"))) << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->WasSaved());

  // The first stored supplier code is opened read-only. The editing controls and the pick button
  // are disabled, only Close is offered, and Save refuses.
  auto readOnly = Open(W->Codes->GetSupplierCodes(W->FirmId, 0).value(0), false);
  EXPECT_EQ(readOnly->SaveButton(), nullptr);
  ASSERT_NE(readOnly->CloseButton(), nullptr);
  for (QWidget* control : std::initializer_list<QWidget*>{readOnly->SupplierNameEdit(), readOnly->SupplierTaxIdEdit(),
                                                          readOnly->CodeEdit(), readOnly->PickButton(),
                                                          readOnly->UnitCombo()})
    EXPECT_FALSE(control->isEnabled());
  EXPECT_EQ(readOnly->ProductText()->text(), QStringLiteral("Mleko Mleko 3,2% 1 l"));
  EXPECT_TRUE(readOnly->StatusText().startsWith(QStringLiteral("Tylko podgląd - ")));
  EXPECT_FALSE(readOnly->Save());
}

// ---------------------------------------------------------------------------------------------------------

class WmsLabelSchemeForm : public TWmsCodeWindowTest {
protected:
  std::unique_ptr<TfrmWmsLabelScheme> Open(const TWmsLabelScheme& AScheme, bool ACanEdit = true) {
    return std::make_unique<TfrmWmsLabelScheme>(nullptr, W->Codes.get(), W->Firm, AScheme, QStringLiteral("Jan"),
                                                ACanEdit);
  }
  TWmsLabelScheme Named(const char* AName) const {
    TWmsLabelScheme scheme;
    InitWmsLabelScheme(scheme, W->FirmId);
    scheme.Name = QString::fromUtf8(AName);
    return scheme;
  }
  static QString Preview(const TfrmWmsLabelScheme& AForm) { return AForm.PreviewLabel()->text(); }
};

TEST_F(WmsLabelSchemeForm, TheExampleFollowsSymbologyAndContentButNotTheName) {
  auto form = Open(Named("Etykieta"));
  // Five symbologies are offered. The default example is GS1 with AIs 01, 17 and 10, and including
  // the quantity adds (30)12 before the batch.
  EXPECT_EQ(form->BarcodeCombo()->count(), 5);
  EXPECT_EQ(Preview(*form), QStringLiteral("Przykład: (01)05901234123457(17)270331(10)L2026-10"));
  EXPECT_EQ(form->PreviewLabel()->toolTip(), Preview(*form));
  form->IncludeQuantityCheck()->setChecked(true);
  EXPECT_EQ(Preview(*form), QStringLiteral("Przykład: (01)05901234123457(17)270331(30)12(10)L2026-10"));
  form->BarcodeCombo()->setCurrentIndex(wlbEan13);
  EXPECT_TRUE(Preview(*form).startsWith(QStringLiteral("Przykład: 5901234123457"))) << Preview(*form).toStdString();
  form->BarcodeCombo()->setCurrentIndex(wlbCode128);
  // Code128 of the product code without the code included is refused in the preview and again on
  // save.
  form->IncludeCodeCheck()->setChecked(false);
  EXPECT_EQ(Preview(*form), QString::fromUtf8("Code128 (kod towaru) zawiera tylko kod towaru - zaznacz „Kod”."));
  form->show();
  form->SaveButton()->click();
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_FALSE(form->WasSaved());

  // Without a name the preview asks for one. Typing a name or ticking default does not refresh it,
  // while changing the content (the batch) does, dropping the (10) part.
  auto unnamed = Open(Named(""));
  EXPECT_EQ(Preview(*unnamed), QString::fromUtf8("Podaj nazwę schematu etykiety."));
  unnamed->NameEdit()->setText(QStringLiteral("Nowa"));
  unnamed->DefaultCheck()->setChecked(true);
  EXPECT_EQ(Preview(*unnamed), QString::fromUtf8("Podaj nazwę schematu etykiety."));
  unnamed->IncludeBatchCheck()->setChecked(false);
  EXPECT_EQ(Preview(*unnamed), QStringLiteral("Przykład: (01)05901234123457(17)270331"));
}

TEST_F(WmsLabelSchemeForm, ADefaultSchemeUnmarksTheOtherAndAConflictKeepsTheWindow) {
  const TWmsLabelScheme first = StoreLabel(QStringLiteral("Pierwszy"), wlbGs1_128, true);
  auto form = Open(Named("Drugi"));
  // Saving a second scheme as default clears IsDefault on the first one in the store.
  form->DefaultCheck()->setChecked(true);
  ASSERT_TRUE(form->Save()) << form->StatusText().toStdString();
  EXPECT_TRUE(form->Scheme().IsDefault);
  TWmsLabelScheme read;
  ASSERT_TRUE(W->Codes->FindLabelScheme(first.Id, read));
  EXPECT_FALSE(read.IsDefault);

  auto stale = Open(read);
  EXPECT_EQ(stale->windowTitle(), QStringLiteral("Schemat etykiety Pierwszy"));
  // A save through the repository in between turns the open editor's save into a conflict; the
  // window stays open with an error.
  TWmsLabelScheme meanwhile = read;
  meanwhile.IncludeQuantity = true;
  W->Codes->SaveLabelScheme(meanwhile, QStringLiteral("Ktoś"));
  stale->show();
  stale->SaveButton()->click();
  EXPECT_EQ(stale->StatusText(),
            QString::fromUtf8("Schemat etykiety zmienił w międzyczasie inny użytkownik - otwórz go ponownie."));
  EXPECT_TRUE(stale->StatusIsError());
  EXPECT_TRUE(stale->isVisible());

  // In read-only mode there is no Save, there is a Close button, and name and default are
  // disabled, but the example is still shown.
  auto readOnly = Open(read, false);
  EXPECT_EQ(readOnly->SaveButton(), nullptr);
  ASSERT_NE(readOnly->CloseButton(), nullptr);
  EXPECT_FALSE(readOnly->NameEdit()->isEnabled());
  EXPECT_FALSE(readOnly->DefaultCheck()->isEnabled());
  EXPECT_TRUE(Preview(*readOnly).startsWith(QStringLiteral("Przykład: ")));
}
