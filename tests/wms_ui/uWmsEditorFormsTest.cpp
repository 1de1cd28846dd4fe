// The zone editor, the location editor and the location generator over the WMS world.
#include "uWmsWindowTest.h"

#include "ui/uAppComboBox.h"
#include "ui/uAppEditors.h"
#include "ui/uAppLabel.h"
#include "wms_ui/uWmsLocationForm.h"
#include "wms_ui/uWmsZoneForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds the form with a null parent and a null repository and returns the message of the
// nil-argument exception it throws. If the constructor throws nothing, the result is an empty
// string, so the test's comparison fails instead of passing silently.
template <class TForm, class... TArgs>
QString NilText(TArgs&&... AArgs) {
  try {
    TForm form(nullptr, nullptr, std::forward<TArgs>(AArgs)...);
  } catch (const EArgumentNilException& E) {
    return E.Message();
  }
  return QString();
}

} // namespace

class WmsEditorForms : public TWmsWindowTest {
protected:
  // Shown and laid out, for a look at the window.
  static void Show(QWidget& AWindow) {
    AWindow.show();
    // Three rounds of event processing let the show and the layout requests settle before the
    // window is drawn.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  TWmsZone StoredZone(int32_t AId) {
    TWmsZone zone;
    // EXPECT rather than ASSERT, so a zone that is missing fails the test but still hands back a
    // default zone and the caller keeps running.
    EXPECT_TRUE(W->Wms->FindZone(AId, zone));
    return zone;
  }
  TWmsLocation StoredLocation(int32_t AId) {
    TWmsLocation location;
    EXPECT_TRUE(W->Wms->FindLocation(AId, location));
    return location;
  }
  // The location as the structure window loads it, with its quantity and products.
  TWmsLocation LoadedLocation(int32_t AId) {
    // The true flag asks for the locations with their stock loaded, which the plain lookup does
    // not provide. A missing id records a failure and returns a default location.
    for (const TWmsLocation& location : W->Wms->GetLocations(W->FirmId, 0, true))
      if (location.Id == AId) return location;
    ADD_FAILURE();
    return {};
  }
  std::unique_ptr<TfrmWmsLocationGenerator> NewGenerator(const TWmsZones& AZones = {}) {
    // Warehouse 0 and no zones unless a test passes them, so the zone combo then holds only its
    // no-zone entry.
    return std::make_unique<TfrmWmsLocationGenerator>(nullptr, W->Wms.get(), W->Firm, 0, AZones, U("Jan"));
  }
  static void SetRange(QLineEdit* AFrom, QLineEdit* ATo, const char* AFromText, const char* AToText) {
    AFrom->setText(QString::fromUtf8(AFromText));
    ATo->setText(QString::fromUtf8(AToText));
  }
};

// Each of the three editors is checked with a null repository and must refuse it in its
// constructor with its own message.
TEST_F(WmsEditorForms, TheEditorsRefuseAMissingRepository) {
  TWmsZone zone;
  InitWmsZone(zone, W->FirmId, 0);
  TWmsLocation location;
  InitWmsLocation(location, W->FirmId, 0);
  EXPECT_EQ(NilText<TfrmWmsZone>(W->Firm, zone, U("Jan"), true), U("Okno strefy wymaga repozytorium WMS."));
  EXPECT_EQ(NilText<TfrmWmsLocation>(W->Firm, TWmsZones{}, location, U("Jan"), true),
            U("Okno lokalizacji wymaga repozytorium WMS."));
  EXPECT_EQ(NilText<TfrmWmsLocationGenerator>(W->Firm, 0, TWmsZones{}, U("Jan")),
            U("Generator lokalizacji wymaga repozytorium WMS."));
}

// ---- Zone editor

TEST_F(WmsEditorForms, ZoneValidationInOrderAtItsLimits) {
  TWmsZone zone;
  InitWmsZone(zone, W->FirmId, 0);
  TfrmWmsZone form(nullptr, W->Wms.get(), W->Firm, zone, U("Jan"), true);
  // A new zone (id 0) gets the new-zone title, the first kind in the combo and the active box
  // ticked.
  EXPECT_EQ(form.TitleText()->text(), U("Nowa strefa"));
  EXPECT_EQ(form.KindCombo()->currentText(), U("Składowanie"));
  EXPECT_TRUE(form.ActiveCheck()->isChecked());
  struct TCase {
    QString Code, Name, Description, Error;
  };
  // Exactly at the 20-character code limit; adding one more character gives the first too-long
  // case.
  const QString code20 = QString(20, u'Z');
  // The cases follow the order of the validation checks. Each case makes the fields before it
  // valid, so the next check is the one that fails. For example, the name case uses code C and a
  // 101-character name.
  for (const TCase& c : {
           TCase{QStringLiteral("   "), {}, {}, U("Podaj skrót strefy (np. A).")},
           TCase{code20 + u'Z', {}, {}, U("Skrót strefy może mieć najwyżej 20 znaków.")},
           TCase{QStringLiteral("C"), QString(101, u'n'), {}, U("Nazwa strefy może mieć najwyżej 100 znaków.")},
           TCase{QStringLiteral("C"), QString(100, u'n'), QString(501, u'o'), U("Opis strefy może mieć najwyżej 500 znaków.")},
       }) {
    // The edit's own limit is lifted so that the validation is what refuses.
    form.CodeEdit()->setMaxLength(1000);
    // The limits are lifted again on every pass, so no edit truncates the text before Save checks
    // it.
    form.NameEdit()->setMaxLength(1000);
    form.DescriptionEdit()->setMaxLength(1000);
    form.CodeEdit()->setText(c.Code);
    form.NameEdit()->setText(c.Name);
    form.DescriptionEdit()->setText(c.Description);
    // Each refusal must leave a red status and store nothing. The count query below confirms that
    // no row was written.
    EXPECT_FALSE(form.Save());
    EXPECT_EQ(form.StatusText(), c.Error);
    EXPECT_TRUE(form.StatusIsError());
  }
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_strefa WHERE kod LIKE 'Z%' OR kod = 'C'")), 0);

  // Twenty characters between blanks are taken, the blanks not stored.
  form.CodeEdit()->setText(QStringLiteral("  ") + code20 + QStringLiteral(" "));
  // The name and description left over from the last case are cleared, so only the code matters.
  // The padded code is trimmed to the 20 characters in the middle.
  form.NameEdit()->clear();
  form.DescriptionEdit()->clear();
  // The index is the kind's enum value, so this relies on the combo listing the kinds in enum
  // order.
  form.KindCombo()->setCurrentIndex(wzkQuarantine);
  ASSERT_TRUE(form.Save());
  EXPECT_NE(form.Zone().Id, 0);
  const TWmsZone stored = StoredZone(form.Zone().Id);
  EXPECT_EQ(stored.Code, code20);
  EXPECT_EQ(stored.Kind, wzkQuarantine);
  // With no name, the caption is the code alone.
  EXPECT_EQ(WmsZoneCaption(stored), code20);
  EXPECT_EQ(stored.CreatedBy, U("Jan"));
}

TEST_F(WmsEditorForms, AZoneCodeDifferingOnlyInCaseIsADuplicateAlsoOfAnInactiveZone) {
  // The quarantine zone is deactivated first, so one of the two codes below collides with an
  // inactive zone.
  TWmsZone inactive = StoredZone(W->ZoneQuarantine);
  inactive.Active = false;
  W->Wms->SaveZone(inactive, U("test"));
  // Both codes are lower-case forms of existing zone codes. The comparison ignores case, and
  // inactive zones still count.
  for (const QString& code : {U("sk"), U("kw")}) {
    TWmsZone zone;
    InitWmsZone(zone, W->FirmId, 0);
    TfrmWmsZone form(nullptr, W->Wms.get(), W->Firm, zone, U("Jan"), true);
    form.CodeEdit()->setText(code);
    form.NameEdit()->setText(U("Nowa"));
    EXPECT_FALSE(form.Save());
    // The message repeats the code as it was typed, and the name stays in the edit.
    EXPECT_EQ(form.StatusText(), U("Strefa o skrócie ") + code + U(" już jest w tym magazynie."));
    EXPECT_TRUE(form.StatusIsError());
    EXPECT_EQ(form.NameEdit()->text(), U("Nowa"));
  }
}

TEST_F(WmsEditorForms, ZoneExecuteGivesTheStoredZoneOnlyOnSaveAndAConflictKeepsTheInput) {
  TWmsZone zone = StoredZone(W->ZoneStorage);
  const TWmsZone before = zone;
  // OnWindow takes the place of the modal loop. It gets the dialog that Execute opened and returns
  // the modal result Execute should see.
  OnWindow = [](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmWmsZone&>(ADialog);
    EXPECT_EQ(form.TitleText()->text(), U("Strefa ") + WmsZoneCaption(form.Zone()));
    form.NameEdit()->setText(U("Regały"));
    form.SaveButton()->click();
    return form.ModalResult();
  };
  // Execute returns true only after a save, and it copies the stored zone back into the caller's
  // zone. That is why the version has gone up by one and the modifier is the editing user.
  ASSERT_TRUE(TfrmWmsZone::Execute(W->Wms.get(), W->Firm, zone, U("Jan"), true));
  EXPECT_EQ(zone.Name, U("Regały"));
  EXPECT_EQ(zone.Version, before.Version + 1);
  EXPECT_EQ(zone.ModifiedBy, U("Jan"));

  // A cancelled dialog returns false and leaves the caller's zone as it was, even though the name
  // was typed.
  OnWindow = [](QDialog& ADialog) {
    dynamic_cast<TfrmWmsZone&>(ADialog).NameEdit()->setText(U("Porzucona"));
    return int(mrCancel);
  };
  const TWmsZone saved = zone;
  EXPECT_FALSE(TfrmWmsZone::Execute(W->Wms.get(), W->Firm, zone, U("Jan"), true));
  EXPECT_EQ(zone.Name, saved.Name);
  EXPECT_EQ(StoredZone(W->ZoneStorage).Name, U("Regały"));

  // Changed meanwhile: the conflict text, the dialog's input kept.
  TfrmWmsZone form(nullptr, W->Wms.get(), W->Firm, before, U("Jan"), true);
  // `before` still holds the old version, so this save meets a newer stored row and reports a
  // conflict instead of overwriting it.
  form.NameEdit()->setText(U("Moja"));
  EXPECT_FALSE(form.Save());
  EXPECT_EQ(form.StatusText(), U("Strefę zmienił w międzyczasie inny użytkownik - otwórz ją ponownie."));
  EXPECT_EQ(form.NameEdit()->text(), U("Moja"));
  EXPECT_FALSE(form.Saved());
}

TEST_F(WmsEditorForms, ReadOnlyEditorsOfferOnlyClose) {
  TWmsZone zone = StoredZone(W->ZoneStorage);
  TWmsLocation location = LoadedLocation(W->A1);
  // Both editors are held as their common base class, so the same read-only checks run over each.
  std::vector<std::unique_ptr<TAppCodeForm>> forms;
  forms.push_back(std::make_unique<TfrmWmsZone>(nullptr, W->Wms.get(), W->Firm, zone, U("Jan"), false));
  forms.push_back(std::make_unique<TfrmWmsLocation>(nullptr, W->Wms.get(), W->Firm, W->Wms->GetZones(W->FirmId, 0, true),
                                                    location, U("Jan"), false));
  // In read-only mode the status line starts with the preview prefix, is not an error, and only
  // the close button stays in the footer.
  for (auto& form : forms) {
    EXPECT_TRUE(form->StatusText().startsWith(U("Tylko podgląd - "))) << form->StatusText().toStdString();
    EXPECT_FALSE(form->StatusIsError());
    QStringList buttons;
    for (QPushButton* button : form->findChildren<QPushButton*>())
      if (form->Footer()->isAncestorOf(button)) buttons << button->text();
    EXPECT_EQ(buttons, QStringList{U("Zamknij")});
    // Every edit, check box and combo in the body must be disabled. The object name of an edit
    // that fails is shown in the message.
    for (QLineEdit* edit : form->Body()->findChildren<QLineEdit*>())
      EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();
    for (QCheckBox* check : form->Body()->findChildren<QCheckBox*>()) EXPECT_FALSE(check->isEnabled());
    for (TAppComboBox* combo : form->Body()->findChildren<TAppComboBox*>()) EXPECT_FALSE(combo->isEnabled());
  }
  // The close button is found by object name, because read-only forms have no save button.
  OnWindow = [](QDialog& ADialog) {
    auto* form = dynamic_cast<TAppCodeForm*>(&ADialog);
    form->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    return form->ModalResult();
  };
  // Closing without saving makes both Execute calls return false. The empty zone list passed to
  // the location editor is enough for a read-only view.
  EXPECT_FALSE(TfrmWmsZone::Execute(W->Wms.get(), W->Firm, zone, U("Jan"), false));
  EXPECT_FALSE(TfrmWmsLocation::Execute(W->Wms.get(), W->Firm, {}, location, U("Jan"), false));
}

// ---- Location editor

TEST_F(WmsEditorForms, LocationOpensWithItsStockAndANewOneWithout) {
  const TWmsZones zones = W->Wms->GetZones(W->FirmId, 0, true);
  const TWmsLocation a1 = LoadedLocation(W->A1);
  TfrmWmsLocation form(nullptr, W->Wms.get(), W->Firm, zones, a1, U("Jan"), true);
  EXPECT_EQ(form.TitleText()->text(), U("Lokalizacja A-01-01"));
  // The status line shows the location's stock quantity and its product count, taken from the
  // loaded location.
  EXPECT_EQ(form.StatusText(), U("W lokalizacji: 60 (towarów: 2)."));
  // The combo text is the zone code, followed by the name when the zone has one.
  EXPECT_EQ(form.ZoneCombo()->currentText(), U("SK") + (a1.ZoneName.isEmpty() ? QString() : U(" - ") + a1.ZoneName));
  EXPECT_EQ(form.ZoneCombo()->itemText(0), U("(bez strefy)"));
  // One entry per zone plus the leading no-zone entry at index 0.
  EXPECT_EQ(form.ZoneCombo()->count(), zones.size() + 1);
  EXPECT_EQ(form.BarcodeEdit()->text(), U("LOC-A0101"));

  TWmsLocation fresh;
  InitWmsLocation(fresh, W->FirmId, 0);
  // A new location opens with no status, no zone, active, and with save as the default button.
  TfrmWmsLocation added(nullptr, W->Wms.get(), W->Firm, zones, fresh, U("Jan"), true);
  EXPECT_EQ(added.TitleText()->text(), U("Nowa lokalizacja"));
  EXPECT_EQ(added.StatusText(), QString());
  EXPECT_EQ(added.ZoneCombo()->currentIndex(), 0);
  EXPECT_TRUE(added.ActiveCheck()->isChecked());
  EXPECT_TRUE(added.SaveButton()->isDefault());

  // A quantity with decimals, in the stored location's status line.
  W->Move(W->Milk, 0, W->A2, "2.5", U("P1"), QDate(2026, 6, 30));
  // The status shows the quantity with a decimal comma in the Polish format.
  TfrmWmsLocation a2(nullptr, W->Wms.get(), W->Firm, zones, LoadedLocation(W->A2), U("Jan"), true);
  EXPECT_EQ(a2.StatusText(), U("W lokalizacji: 12,5 (towarów: 2)."));
}

TEST_F(WmsEditorForms, LocationValidationInOrderAndThePickOrder) {
  TWmsLocation location;
  InitWmsLocation(location, W->FirmId, 0);
  TfrmWmsLocation form(nullptr, W->Wms.get(), W->Firm, {}, location, U("Jan"), true);
  // Every edit limit is lifted, so the repository's validation is what refuses and the text is not
  // cut short.
  for (QLineEdit* edit : form.findChildren<QLineEdit*>()) edit->setMaxLength(1000);
  struct TCase {
    QLineEdit* Edit;
    QString Text;
    QString Error;
  };
  // Rack and place share one message, which covers all four address parts.
  const QList<TCase> cases{
      {form.CodeEdit(), QString(31, u'A'), U("Adres lokalizacji może mieć najwyżej 30 znaków.")},
      {form.RackEdit(), QString(11, u'1'), U("Część adresu (regał, kolumna, poziom, miejsce) może mieć najwyżej 10 znaków.")},
      {form.PlaceEdit(), QString(11, u'1'), U("Część adresu (regał, kolumna, poziom, miejsce) może mieć najwyżej 10 znaków.")},
      {form.BarcodeEdit(), QString(51, u'1'), U("Kod kreskowy lokalizacji może mieć najwyżej 50 znaków.")},
      {form.BlockReasonEdit(), QString(201, u'r'), U("Powód blokady może mieć najwyżej 200 znaków.")},
      {form.DescriptionEdit(), QString(501, u'o'), U("Opis lokalizacji może mieć najwyżej 500 znaków.")},
  };
  // With every field empty, the missing address is the first refusal.
  EXPECT_FALSE(form.Save());
  EXPECT_EQ(form.StatusText(), U("Podaj adres lokalizacji (np. A-01-02-03)."));
  // A valid code from here on, so each case below tests only its own field.
  form.CodeEdit()->setText(U("N-01"));
  // Each case makes one field too long and then puts back its previous text, so only one check
  // fails at a time.
  for (const TCase& c : cases) {
    const QString kept = c.Edit->text();
    c.Edit->setText(c.Text);
    EXPECT_FALSE(form.Save());
    EXPECT_EQ(form.StatusText(), c.Error);
    c.Edit->setText(kept);
  }
  // A negative pick order is refused. The count below shows that none of the refused saves stored
  // N-01.
  form.PickOrderEdit()->setText(U("-1"));
  EXPECT_FALSE(form.Save());
  EXPECT_EQ(form.StatusText(), U("Kolejność zbiórki nie może być ujemna."));
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja WHERE kod = 'N-01'")), 0);
  // Zero is accepted as a pick order, so the limit is "not negative" rather than "positive".
  form.PickOrderEdit()->setText(U("0"));
  ASSERT_TRUE(form.Save());
  EXPECT_EQ(StoredLocation(form.Location().Id).PickOrder, 0);
  EXPECT_EQ(StoredLocation(form.Location().Id).Code, U("N-01"));
}

TEST_F(WmsEditorForms, TheBlockReasonFollowsTheBoxAndIsStoredOnlyWhileBlocked) {
  // This location is stored as blocked with a reason, so the reason edit opens enabled.
  TfrmWmsLocation form(nullptr, W->Wms.get(), W->Firm, {}, LoadedLocation(W->Blocked), U("Jan"), true);
  EXPECT_TRUE(form.BlockedCheck()->isChecked());
  EXPECT_EQ(form.BlockReasonEdit()->text(), U("remont"));
  EXPECT_TRUE(form.BlockReasonEdit()->isEnabled());
  // Unticking disables the reason edit but keeps its text, so ticking the box again brings the
  // reason back.
  form.BlockedCheck()->setChecked(false);
  EXPECT_FALSE(form.BlockReasonEdit()->isEnabled());
  EXPECT_EQ(form.BlockReasonEdit()->text(), U("remont"));
  // The kept text is not saved: a location that is not blocked is stored with an empty reason.
  ASSERT_TRUE(form.Save());
  const TWmsLocation stored = StoredLocation(W->Blocked);
  EXPECT_FALSE(stored.Blocked);
  EXPECT_EQ(stored.BlockReason, QString());
  form.BlockedCheck()->setChecked(true);
  EXPECT_TRUE(form.BlockReasonEdit()->isEnabled());
}

// Both refusals come from the repository rather than the form's own checks, and the form must keep
// what was typed.
TEST_F(WmsEditorForms, RefusalsOfTheRepositoryKeepTheInput) {
  TWmsLocation location;
  InitWmsLocation(location, W->FirmId, 0);
  TfrmWmsLocation form(nullptr, W->Wms.get(), W->Firm, {}, location, U("Jan"), true);
  struct TCase {
    QString Code, Barcode, Error;
  };
  // A-01-02 has no barcode: its code is its scan code.
  for (const TCase& c : {TCase{U("a-01-02"), {}, U("Lokalizacja a-01-02 już jest w tym magazynie.")},
                         TCase{U("N-02"), U("A-01-02"), U("Kod kreskowy A-01-02 ma już lokalizacja A-01-02.")}}) {
    // The lower-case a-01-02 collides with A-01-02, because the code comparison ignores case.
    form.CodeEdit()->setText(c.Code);
    // A barcode equal to another location's scan code is refused, and the message names the
    // location that has it.
    form.BarcodeEdit()->setText(c.Barcode);
    EXPECT_FALSE(form.Save());
    EXPECT_EQ(form.StatusText(), c.Error);
    EXPECT_TRUE(form.StatusIsError());
    EXPECT_EQ(form.CodeEdit()->text(), c.Code);
  }
  // Neither attempt counts as saved.
  EXPECT_FALSE(form.Saved());
}

TEST_F(WmsEditorForms, AZoneNoLongerOfferedShowsNoZoneAndIsDroppedOnSave) {
  TWmsZones offered;
  // Every zone except the storage zone is offered, while A2 belongs to the storage zone.
  for (const TWmsZone& zone : W->Wms->GetZones(W->FirmId, 0, true))
    if (zone.Id != W->ZoneStorage) offered << zone;
  TWmsLocation a2 = LoadedLocation(W->A2);
  ASSERT_EQ(a2.ZoneId, W->ZoneStorage);
  // A zone id missing from the offered list shows as no zone, and saving stores that choice.
  OnWindow = [](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmWmsLocation&>(ADialog);
    EXPECT_EQ(form.ZoneCombo()->currentText(), U("(bez strefy)"));
    form.SaveButton()->click();
    return form.ModalResult();
  };
  ASSERT_TRUE(TfrmWmsLocation::Execute(W->Wms.get(), W->Firm, offered, a2, U("Jan"), true));
  // The caller's location is updated to the stored zone id 0, not only the stored row.
  EXPECT_EQ(a2.ZoneId, 0);
  EXPECT_EQ(StoredLocation(W->A2).ZoneId, 0);
}

// ---- Generator

TEST_F(WmsEditorForms, TheGeneratorOpensWithTheHintAndTheCreateButtonDisabled) {
  auto form = NewGenerator();
  EXPECT_EQ(form->TitleText()->text(), U("Generator lokalizacji"));
  // With no range given, the preview shows the hint, and the tooltip repeats it in case the label
  // cuts it off.
  EXPECT_EQ(form->PreviewLabel()->text(),
            U("Podaj zakres co najmniej jednej części adresu (regał, kolumna, poziom albo miejsce)."));
  EXPECT_EQ(form->PreviewLabel()->toolTip(), form->PreviewLabel()->text());
  EXPECT_FALSE(form->CreateButton()->isEnabled());
  EXPECT_TRUE(form->CreateButton()->isDefault());
  // Defaults: separator "-", no zone and a first pick order of 10.
  EXPECT_EQ(form->SeparatorEdit()->text(), U("-"));
  EXPECT_EQ(form->ZoneCombo()->currentText(), U("(bez strefy)"));
  EXPECT_EQ(form->Pattern().FirstPickOrder, 10);
}

TEST_F(WmsEditorForms, TheGeneratorPreviewFollowsEveryChange) {
  auto form = NewGenerator();
  struct TCase {
    const char *RackFrom, *RackTo, *ColumnFrom, *ColumnTo;
    QString Preview;
    bool Valid;
  };
  // The rack message used when the two ends of a range are not of the same kind.
  const QString prefix = U("Regał: podaj liczby (np. 01 - 12) albo litery (np. A - D) - te same dla „od” i „do”.");
  // Lower-case letters are taken as upper case (a to c gives A, B, C), which makes 3. A letter
  // with a digit is refused. A from value with no to value gives a single value, 05. Racks 1 to
  // 100 times columns 1 to 101 make 100 × 101 = 10100, which is over the 10000 limit.
  for (const TCase& c : {
           TCase{"a", "c", "", "", U("Lokalizacji: 3 - od A do C."), true},
           TCase{"A", "1", "", "", prefix, false},
           TCase{"", "", "05", "", U("Lokalizacji: 1 - od 05 do 05."), true},
           TCase{"1", "100", "1", "101", U("Wzór daje 10100 lokalizacji - najwyżej 10000 naraz (podziel zakres)."), false},
       }) {
    // Setting the texts is enough: the preview updates on each change, without calling
    // UpdatePreview.
    SetRange(form->RackFromEdit(), form->RackToEdit(), c.RackFrom, c.RackTo);
    SetRange(form->ColumnFromEdit(), form->ColumnToEdit(), c.ColumnFrom, c.ColumnTo);
    EXPECT_EQ(form->PreviewLabel()->text(), c.Preview);
    EXPECT_EQ(form->CreateButton()->isEnabled(), c.Valid);
    // UpdatePreview returns the same validity that the create button shows.
    EXPECT_EQ(form->UpdatePreview(), c.Valid);
  }

  // Every part 000 to 999: the count in 64 bits at once.
  for (auto [from, to] : {std::pair{form->RackFromEdit(), form->RackToEdit()},
                          {form->ColumnFromEdit(), form->ColumnToEdit()},
                          {form->LevelFromEdit(), form->LevelToEdit()},
                          {form->PlaceFromEdit(), form->PlaceToEdit()}})
    SetRange(from, to, "000", "999");
  // 1000 values for each of four parts make 1000^4 = 10^12 codes. That is past the 32-bit range,
  // so the count only comes out right if it is held in 64 bits.
  EXPECT_EQ(form->PreviewLabel()->text(),
            U("Wzór daje 1000000000000 lokalizacji - najwyżej 10000 naraz (podziel zakres)."));

  // A ten-character prefix, a three-character separator and four parts of three: 34 characters.
  form->PrefixEdit()->setText(U("PPPPPPPPPP"));
  // Each code is 10 prefix characters plus 4 × 3 separator characters plus 4 × 3 part characters =
  // 34, over the 30-character address limit. The preview names the first code that fails.
  form->SeparatorEdit()->setText(U("///"));
  for (auto [from, to] : {std::pair{form->RackFromEdit(), form->RackToEdit()},
                          {form->ColumnFromEdit(), form->ColumnToEdit()},
                          {form->LevelFromEdit(), form->LevelToEdit()},
                          {form->PlaceFromEdit(), form->PlaceToEdit()}})
    SetRange(from, to, "001", "");
  EXPECT_EQ(form->PreviewLabel()->text(),
            U("Lokalizacja PPPPPPPPPP///001///001///001///001: Adres lokalizacji może mieć najwyżej 30 znaków."));
  EXPECT_FALSE(form->CreateButton()->isEnabled());

  // An emptied separator writes the parts together; the zone, the path and the first order are followed.
  form->PrefixEdit()->setText(U("A"));
  // Level and place are emptied next, so they drop out of the pattern. With no separator, A, 01
  // and 01 to 02 join into A0101 and A0102.
  form->SeparatorEdit()->clear();
  SetRange(form->LevelFromEdit(), form->LevelToEdit(), "", "");
  SetRange(form->PlaceFromEdit(), form->PlaceToEdit(), "", "");
  SetRange(form->RackFromEdit(), form->RackToEdit(), "01", "");
  SetRange(form->ColumnFromEdit(), form->ColumnToEdit(), "01", "02");
  EXPECT_EQ(form->PreviewLabel()->text(), U("Lokalizacji: 2 - od A0101 do A0102."));
}

TEST_F(WmsEditorForms, TheWorkedExampleWithAndWithoutTheSerpentinePath) {
  // Passing false gives the zone list this test uses. The generator's combo is filled from it.
  const TWmsZones zones = W->Wms->GetZones(W->FirmId, 0, false);
  auto form = NewGenerator(zones);
  form->PrefixEdit()->setText(U("A"));
  SetRange(form->RackFromEdit(), form->RackToEdit(), "01", "02");
  SetRange(form->ColumnFromEdit(), form->ColumnToEdit(), "01", "03");
  SetRange(form->LevelFromEdit(), form->LevelToEdit(), "1", "2");
  // 2 racks × 3 columns × 2 levels = 12. On the serpentine path the second rack walks its columns
  // backwards, so the last code is A-02-01-2 rather than A-02-03-2.
  form->SerpentineCheck()->setChecked(true);
  EXPECT_EQ(form->PreviewLabel()->text(), U("Lokalizacji: 12 - od A-01-01-1 do A-02-01-2."));
  form->SerpentineCheck()->setChecked(false);
  EXPECT_EQ(form->PreviewLabel()->text(), U("Lokalizacji: 12 - od A-01-01-1 do A-02-03-2."));
  form->SerpentineCheck()->setChecked(true);
  const int zoneIndex = IndexOfWmsZone(zones, W->ZoneStorage);
  // Plus one because combo index 0 is the no-zone entry.
  form->ZoneCombo()->setCurrentIndex(zoneIndex + 1);
  EXPECT_EQ(form->Pattern().ZoneId, W->ZoneStorage);

  // The zone combo must follow into the pattern's zone id, which the created locations then carry.
  ASSERT_TRUE(form->CreateLocations());
  EXPECT_EQ(form->Added(), 12);
  EXPECT_TRUE(form->Skipped().isEmpty());
  QStringList codes;
  QList<int> orders;
  // The prefix and the 9-character length select only the generated codes. The shorter fixture
  // addresses, such as A-01-01, are left out.
  for (const TWmsLocation& location : W->Wms->GetLocations(W->FirmId, 0, true))
    if (location.Code.startsWith(U("A-0")) && location.Code.size() == 9) {
      codes << location.Code;
      orders << location.PickOrder;
      EXPECT_EQ(location.ZoneId, W->ZoneStorage);
      EXPECT_EQ(location.CreatedBy, U("Jan"));
    }
  // Rack 01 runs columns 01 to 03, rack 02 runs 03 to 01, and both levels come within each column.
  // The pick orders go from 10 in steps of 10.
  EXPECT_EQ(codes, (QStringList{U("A-01-01-1"), U("A-01-01-2"), U("A-01-02-1"), U("A-01-02-2"), U("A-01-03-1"),
                                U("A-01-03-2"), U("A-02-03-1"), U("A-02-03-2"), U("A-02-02-1"), U("A-02-02-2"),
                                U("A-02-01-1"), U("A-02-01-2")}));
  EXPECT_EQ(orders, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));

  // The same pattern again: every code exists, the dialog still closes with OK.
  OnWindow = [](QDialog& ADialog) {
    // The second dialog starts fresh, so the pattern is typed in again. Serpentine is left at its
    // default here, because only the set of codes matters.
    auto& generator = dynamic_cast<TfrmWmsLocationGenerator&>(ADialog);
    generator.PrefixEdit()->setText(U("A"));
    SetRange(generator.RackFromEdit(), generator.RackToEdit(), "01", "02");
    SetRange(generator.ColumnFromEdit(), generator.ColumnToEdit(), "01", "03");
    SetRange(generator.LevelFromEdit(), generator.LevelToEdit(), "1", "2");
    generator.CreateButton()->click();
    // All 12 codes exist already, so each is skipped and none is added.
    EXPECT_EQ(generator.Added(), 0);
    EXPECT_EQ(generator.Skipped().size(), 12);
    return generator.ModalResult();
  };
  // The dialog still closes with OK even though nothing new was stored.
  EXPECT_TRUE(TfrmWmsLocationGenerator::Execute(W->Wms.get(), W->Firm, 0, zones, U("Jan")));
}

TEST_F(WmsEditorForms, TheFirstPickOrderRule) {
  // Racks 1 to 3 give three locations.
  auto form = NewGenerator();
  SetRange(form->RackFromEdit(), form->RackToEdit(), "1", "3");
  // A first order of 0 still starts at 10 (10, 20, 30). A first order of 1 starts at 1 and keeps
  // the step of 10 (1, 11, 21).
  for (auto [first, expected] : {std::pair{0, QList<int>{10, 20, 30}}, {1, QList<int>{1, 11, 21}}}) {
    form->FirstOrderEdit()->SetValue(Currency::FromInt(first));
    EXPECT_EQ(form->Pattern().FirstPickOrder, first);
    TWmsLocations locations;
    QString error;
    // ExpandLocationPattern is called directly, so the orders are checked without storing
    // anything.
    ASSERT_TRUE(ExpandLocationPattern(form->Pattern(), W->FirmId, 0, locations, error));
    QList<int> orders;
    for (const TWmsLocation& location : locations) orders << location.PickOrder;
    EXPECT_EQ(orders, expected);
  }
}

TEST_F(WmsEditorForms, AZoneDeletedMeanwhileStoresNothing) {
  TWmsZone zone;
  InitWmsZone(zone, W->FirmId, 0);
  zone.Code = U("TMP");
  W->Wms->SaveZone(zone, U("test"));
  // The generator is given the temporary zone, which sits at combo index 1.
  auto form = NewGenerator({zone});
  SetRange(form->RackFromEdit(), form->RackToEdit(), "T1", "");
  // This second range replaces the one set just above, so racks 7 to 9 make three locations.
  SetRange(form->RackFromEdit(), form->RackToEdit(), "7", "9");
  form->ZoneCombo()->setCurrentIndex(1);
  // The zone is deleted after it was chosen, so the form still points at a zone that no longer
  // exists.
  W->Wms->DeleteZone(zone.Id);
  const int64_t before = W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja"));
  // CreateLocations refuses as a whole: nothing is added, and the table count is the same as
  // before.
  EXPECT_FALSE(form->CreateLocations());
  EXPECT_EQ(form->StatusText(), U("Strefa lokalizacji musi być strefą tego magazynu."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->Added(), 0);
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja")), before);
}

// Each form is shown, laid out and drawn for visual inspection only. Nothing here is checked.
TEST_F(WmsEditorForms, DrawnForALook) {
  const TWmsZones zones = W->Wms->GetZones(W->FirmId, 0, true);
  TWmsZone zone = StoredZone(W->ZoneStorage);
  TfrmWmsZone zoneForm(nullptr, W->Wms.get(), W->Firm, zone, U("Jan"), true);
  Show(zoneForm);
  Draw(zoneForm, QStringLiteral("wms-zone"));
  TfrmWmsLocation locationForm(nullptr, W->Wms.get(), W->Firm, zones, LoadedLocation(W->Blocked), U("Jan"), true);
  Show(locationForm);
  Draw(locationForm, QStringLiteral("wms-location"));
  auto generator = NewGenerator(zones);
  generator->PrefixEdit()->setText(U("A"));
  SetRange(generator->RackFromEdit(), generator->RackToEdit(), "01", "02");
  SetRange(generator->ColumnFromEdit(), generator->ColumnToEdit(), "01", "03");
  Show(*generator);
  Draw(*generator, QStringLiteral("wms-generator"));
}
