// The WMS settings dialog over the WMS world: loading a warehouse, the information text, the first
// enabling, the location combos, the discard question, refusals and the read-only form.
#include "uWmsWindowTest.h"

#include "common/uAppDateText.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppLabel.h"
#include "wms_ui/uWmsSettingsForm.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Expected text of the information label and its tooltip while WMS is off on a warehouse that has
// never been saved with WMS on.
const char* OffText = "WMS wyłączony - magazyn działa jak dotąd (dokumenty i stany bez lokalizacji).";
// Expected text once the switch is ticked on a warehouse that has never been enabled. It replaces
// the off text before any save.
const char* WarningText = "Po zapisaniu cały stan magazynu będzie „do rozlokowania”, a nowe dokumenty - uzgadniane z "
                          "ruchami WMS. Pierwsze rozmieszczenie: rozlokowanie w oknie „Stany WMS” albo inwentaryzacja "
                          "lokalizacji.";

// Builds the expected text for a warehouse that has been enabled at least once. The moment goes
// through TAppDateText::DateTimeText, so the expectation is formatted the same way the form's text
// is compared. The text is expected both while WMS is on and after it is switched off again.
QString FirstEnabledText(const QDateTime& AMoment) {
  return QString::fromUtf8("WMS włączony pierwszy raz ") + TAppDateText::DateTimeText(AMoment) +
         QString::fromUtf8(". Dokumenty magazynowe zapisane od tej chwili mają pokrycie ruchami WMS (do rozlokowania "
                           "/ do zebrania).");
}

} // namespace

class WmsSettingsForm : public TWmsWindowTest {
protected:
  // Shown and laid out, for a look at the window.
  static void Show(QWidget& AWindow) {
    // A few passes of the event loop let posted show, layout and polish events run, so the window
    // has its final geometry before it is drawn.
    AWindow.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Builds the form on the test world's repository and firm. Access defaults to full. The
  // warehouse id is passed through unchanged, so tests can hand it ids that do not exist.
  std::unique_ptr<TfrmWmsSettings> NewForm(int32_t AWarehouseId, const TWmsAccess& AAccess = TTestWmsWorld::FullAccess()) {
    return std::make_unique<TfrmWmsSettings>(nullptr, W->Wms.get(), W->Firm, AAccess, AWarehouseId);
  }
  // Linear search of the form's own warehouse list, not the combo. Returns -1 when the id is
  // missing, so callers can assert on the result before using it as a combo index.
  int IndexOf(const TfrmWmsSettings& AForm, int32_t AWarehouseId) {
    for (int i = 0; i < AForm.Warehouses().size(); ++i)
      if (AForm.Warehouses()[i].Id == AWarehouseId) return i;
    return -1;
  }
};

// The constructor must throw on a null repository. FAIL() is reached only if construction
// succeeds, so a form built without a repository fails the test.
TEST_F(WmsSettingsForm, RefusesAMissingRepository) {
  try {
    TfrmWmsSettings form(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), 0);
    FAIL();
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), U("Ustawienia WMS wymagają repozytorium WMS."));
  }
}

TEST_F(WmsSettingsForm, ShowsTheStoredMainWarehouseAndTheUnknownOneAsTheFirst) {
  // 0 is the main warehouse and 999 is not a warehouse at all. Both must load the main warehouse
  // at combo index 0, which checks the fallback for an unknown id.
  for (const int32_t id : {0, 999}) {
    auto form = NewForm(id);
    EXPECT_EQ(form->TitleText()->text(), U("Ustawienia WMS"));
    EXPECT_EQ(form->SubtitleText()->text(), U("Hurtownia Alfa (NIP ") + CompanyNipText(W->Firm) + u')');
    EXPECT_EQ(form->Settings().WarehouseId, 0);
    EXPECT_EQ(form->WarehouseCombo()->currentIndex(), 0);
    EXPECT_TRUE(form->WarehouseCombo()->isVisibleTo(form.get()));
    EXPECT_TRUE(form->EnabledCheck()->isChecked());
    EXPECT_EQ(form->ReceivingCombo()->currentText(), U("PRZ"));
    EXPECT_EQ(form->ShippingCombo()->currentText(), U("WYD"));
    // "(brak)" and the active locations only: X-01 is inactive.
    EXPECT_EQ(form->ReceivingCombo()->count(), 1 + 8);
    EXPECT_EQ(form->ReceivingCombo()->findText(U("X-01")), -1);
    // Loading the stored settings into the controls must not count as a change. Otherwise the
    // discard question would appear on the first warehouse switch.
    EXPECT_FALSE(form->Modified());
    // Save being the default button is what lets Enter save, as the Enter test relies on.
    EXPECT_TRUE(form->SaveButton()->isDefault());
  }
}

TEST_F(WmsSettingsForm, ANeverConfiguredWarehouseAndTheInformationTextByPrecedence) {
  const int32_t fresh = W->Rows->AddWarehouse(W->FirmId, QStringLiteral("M4"));
  auto form = NewForm(fresh);
  // Id 0 means no settings row is stored yet, so every control shows the defaults: off, scan
  // required, no blind receipt, no packing and no locations.
  EXPECT_EQ(form->Settings().Id, 0);
  EXPECT_FALSE(form->EnabledCheck()->isChecked());
  EXPECT_TRUE(form->RequireScanCheck()->isChecked());
  EXPECT_FALSE(form->BlindReceiptCheck()->isChecked());
  EXPECT_FALSE(form->PackingCheck()->isChecked());
  EXPECT_EQ(form->ReceivingCombo()->currentText(), U("(brak)"));
  EXPECT_EQ(form->ShippingCombo()->currentText(), U("(brak)"));
  EXPECT_EQ(form->InfoLabel()->text(), U(OffText));
  EXPECT_EQ(form->InfoLabel()->toolTip(), U(OffText));

  // The warning shows at once when the switch is ticked, and goes when it is unticked.
  form->EnabledCheck()->setChecked(true);
  EXPECT_TRUE(form->Modified());
  EXPECT_EQ(form->InfoLabel()->text(), U(WarningText));
  form->EnabledCheck()->setChecked(false);
  EXPECT_EQ(form->InfoLabel()->text(), U(OffText));

  // The first save with WMS on stamps the moment and the document boundary.
  form->EnabledCheck()->setChecked(true);
  // Save reports success as a bool. ASSERT stops the test here because the stored values read
  // below would be meaningless after a refusal.
  ASSERT_TRUE(form->Save());
  const TWmsSettings first = W->Wms->GetSettings(W->FirmId, fresh);
  EXPECT_TRUE(first.Enabled);
  // The stamp is the fixed test clock. The boundary is the highest stock document id at the moment
  // of the first save, and it must be above zero, so the world already holds documents below it.
  EXPECT_EQ(first.EnabledAt, TTestWmsWorld::Now());
  EXPECT_EQ(first.DocumentBoundary, W->Integer(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM magazyn_dokument")));
  EXPECT_GT(first.DocumentBoundary, 0);
  EXPECT_EQ(form->StatusText(), U("Zapisano ustawienia WMS: ") + first.WarehouseName + u'.');
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_FALSE(form->Modified());
  // After a successful save the label leaves the warning and shows the stamped moment. Modified is
  // false because the saved values are now the loaded ones.
  EXPECT_EQ(form->InfoLabel()->text(), FirstEnabledText(TTestWmsWorld::Now()));

  // Off and on again never restamp; the first enabling stays in the text while switched off.
  W->Wms->SetClock([] { return TTestWmsWorld::Now().addDays(5); });
  W->Receipt({{W->Bread, "1"}});
  form->EnabledCheck()->setChecked(false);
  EXPECT_EQ(form->InfoLabel()->text(), FirstEnabledText(TTestWmsWorld::Now()));
  ASSERT_TRUE(form->Save());
  form->EnabledCheck()->setChecked(true);
  ASSERT_TRUE(form->Save());
  const TWmsSettings again = W->Wms->GetSettings(W->FirmId, fresh);
  EXPECT_TRUE(again.Enabled);
  EXPECT_EQ(again.EnabledAt, first.EnabledAt);
  EXPECT_EQ(again.DocumentBoundary, first.DocumentBoundary);
}

// Each option is flipped from the stored main warehouse settings. The receiving combo is moved to
// A-01-02, which is W->A2, and shipping is moved to index 0, the none entry, so the stored
// shipping location becomes 0.
TEST_F(WmsSettingsForm, SavesTheOptionsAndTheLocationsOfTheCombos) {
  auto form = NewForm(0);
  form->PackingCheck()->setChecked(true);
  form->BlindReceiptCheck()->setChecked(true);
  form->RequireScanCheck()->setChecked(false);
  form->ReceivingCombo()->setCurrentIndex(form->ReceivingCombo()->findText(U("A-01-02")));
  form->ShippingCombo()->setCurrentIndex(0);
  ASSERT_TRUE(form->Save());
  EXPECT_EQ(form->StatusText(), U("Zapisano ustawienia WMS: Magazyn główny."));
  const TWmsSettings stored = W->Wms->GetSettings(W->FirmId, 0);
  EXPECT_TRUE(stored.PackingCheck);
  EXPECT_TRUE(stored.BlindReceipt);
  EXPECT_FALSE(stored.RequireLocationScan);
  EXPECT_EQ(stored.ReceivingLocationId, W->A2);
  EXPECT_EQ(stored.ShippingLocationId, 0);
}

TEST_F(WmsSettingsForm, AStoredLocationNoLongerActiveShowsAsNoneAndIsSavedAsNone) {
  // The stored shipping location is deactivated through the repository. The combos list only
  // active locations, so the form shows none for it and a plain save writes 0. Receiving stays
  // PRZ.
  TWmsLocation shipping;
  ASSERT_TRUE(W->Wms->FindLocation(W->Shipping, shipping));
  shipping.Active = false;
  W->Wms->SaveLocation(shipping, U("test"));
  auto form = NewForm(0);
  EXPECT_EQ(form->ShippingCombo()->currentText(), U("(brak)"));
  EXPECT_EQ(form->ReceivingCombo()->currentText(), U("PRZ"));
  ASSERT_TRUE(form->Save());
  EXPECT_EQ(W->Wms->GetSettings(W->FirmId, 0).ShippingLocationId, 0);
  EXPECT_EQ(W->Wms->GetSettings(W->FirmId, 0).ReceivingLocationId, W->Receiving);
}

TEST_F(WmsSettingsForm, ARefusalKeepsTheChoicesAndTheLoadedSettings) {
  auto form = NewForm(0);
  // The settings as the form loaded them, kept before another save makes them stale.
  const TWmsSettings loaded = form->Settings();
  // A second save through the repository after the form has loaded plays the other user, so the
  // form's save afterwards must be refused.
  TWmsSettings other = W->Wms->GetSettings(W->FirmId, 0);
  other.PackingCheck = !other.PackingCheck;
  W->Wms->SaveSettings(other, U("inny"));

  form->BlindReceiptCheck()->setChecked(!form->BlindReceiptCheck()->isChecked());
  const bool blind = form->BlindReceiptCheck()->isChecked();
  // The refusal leaves the user's choice in the check, keeps Modified on and keeps the loaded
  // version. The form does not silently reload, and the status tells the user to reopen.
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(),
            U("Ustawienia WMS magazynu zmienił w międzyczasie inny użytkownik - otwórz je ponownie."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->Modified());
  EXPECT_EQ(form->BlindReceiptCheck()->isChecked(), blind);
  EXPECT_EQ(form->Settings().Version, loaded.Version);
}

TEST_F(WmsSettingsForm, ChoosingAnotherWarehouseAsksBeforeChangesAreDiscarded) {
  auto form = NewForm(0);
  const int second = IndexOf(*form, W->Second);
  const int third = IndexOf(*form, W->Third);
  // Greater than 0 proves the second warehouse is listed and is not the main one at index 0.
  ASSERT_GT(second, 0);

  // Unchanged: no question.
  form->WarehouseCombo()->setCurrentIndex(second);
  // Switching without changes loads the other warehouse at once and asks nothing.
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_EQ(form->Settings().WarehouseId, W->Second);

  // Changed, No: the shown warehouse is chosen again and the changes stay.
  form->PackingCheck()->setChecked(!form->PackingCheck()->isChecked());
  const bool packing = form->PackingCheck()->isChecked();
  // Answers queues the reply given to the next question dialog. No must put the combo back on the
  // warehouse still shown.
  Answers = {mrNo};
  form->WarehouseCombo()->setCurrentIndex(third);
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_EQ(Questions[0], U("Ustawienia magazynu ") + form->Settings().WarehouseName +
                              U(" nie zostały zapisane. Porzucić zmiany?"));
  EXPECT_EQ(QuestionTitles[0], U("Ustawienia WMS"));
  // No is the default button, so pressing Enter on the question keeps the changes.
  EXPECT_EQ(DefaultButtons[0], dbNo);
  EXPECT_EQ(form->WarehouseCombo()->currentIndex(), second);
  EXPECT_EQ(form->Settings().WarehouseId, W->Second);
  EXPECT_EQ(form->PackingCheck()->isChecked(), packing);
  EXPECT_TRUE(form->Modified());

  // Yes: the other warehouse is loaded.
  Answers = {mrYes};
  form->WarehouseCombo()->setCurrentIndex(third);
  // A second question is asked for the same pending change. Yes then loads the third warehouse,
  // where WMS is off, and clears Modified.
  EXPECT_EQ(Questions.size(), 2);
  EXPECT_EQ(form->Settings().WarehouseId, W->Third);
  EXPECT_FALSE(form->Modified());
  EXPECT_FALSE(form->EnabledCheck()->isChecked());
}

TEST_F(WmsSettingsForm, TheDiscardQuestionNamesItsYesButton) {
  auto form = NewForm(0);
  QString yes;
  // The responder stands in for the modal loop: it reads the caption of the Yes button from the
  // dialog and answers No, so Confirm returns false.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<TfrmAppDialog&>(ADialog);
    yes = dialog.ButtonControl(dbYes)->text();
    return int(mrNo);
  });
  EXPECT_FALSE(form->Confirm()(U("Porzucić?")));
  // The '&' is the accelerator marker in the caption and is removed before comparing.
  EXPECT_EQ(yes.remove(u'&'), U("Porzuć zmiany"));
}

TEST_F(WmsSettingsForm, EnterSavesAndCloseDiscardsWithoutAQuestion) {
  auto form = NewForm(W->Third);
  form->show();
  form->PackingCheck()->setFocus();
  form->PackingCheck()->setChecked(true);
  // Return on the focused check box triggers the default Save button. The settings are stored
  // while the form stays open.
  KeyClick(form->PackingCheck(), Qt::Key_Return);
  EXPECT_TRUE(W->Wms->GetSettings(W->FirmId, W->Third).PackingCheck);
  EXPECT_TRUE(form->isVisible());

  form->BlindReceiptCheck()->setChecked(true);
  // Close hides the form without a question even though the blind receipt change is unsaved, and
  // that change never reaches the repository.
  form->CloseButton()->click();
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(W->Wms->GetSettings(W->FirmId, W->Third).BlindReceipt);
}

TEST_F(WmsSettingsForm, ReadOnlyShowsEverythingDisabledWithoutSave) {
  auto form = NewForm(0, TTestWmsWorld::ViewOnlyAccess());
  EXPECT_FALSE(form->CanEdit());
  // With view-only access there is no Save button at all, not merely a disabled one. The accessor
  // and a lookup by object name both find nothing.
  EXPECT_EQ(form->SaveButton(), nullptr);
  EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("btnSave")), nullptr);
  for (QWidget* control : std::initializer_list<QWidget*>{form->EnabledCheck(), form->PackingCheck(),
                                                          form->BlindReceiptCheck(), form->RequireScanCheck(),
                                                          form->ReceivingCombo(), form->ShippingCombo()})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  // The warehouse combo stays enabled so other warehouses can still be viewed. The values are
  // still shown, for example the main warehouse's ticked switch.
  EXPECT_TRUE(form->WarehouseCombo()->isEnabled());
  EXPECT_TRUE(form->EnabledCheck()->isChecked());
  EXPECT_EQ(form->StatusText(), U("Tylko podgląd - zmiany ustawień wymagają prawa do struktury magazynu (Magazyn "
                                  "WMS - struktura magazynu, ustawienia)."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_FALSE(form->Save());

  // Loading another warehouse clears the read-only status text, but the controls stay disabled.
  form->WarehouseCombo()->setCurrentIndex(IndexOf(*form, W->Third));
  EXPECT_EQ(form->Settings().WarehouseId, W->Third);
  EXPECT_EQ(form->StatusText(), QString());
  EXPECT_FALSE(form->EnabledCheck()->isEnabled());
}

// Draws the editable form and the read-only one for a visual check. Neither image is compared
// against anything.
TEST_F(WmsSettingsForm, DrawnForALook) {
  auto form = NewForm(0);
  Show(*form);
  Draw(*form, QStringLiteral("wms-settings"));
  auto readOnly = NewForm(W->Third, TTestWmsWorld::ViewOnlyAccess());
  Show(*readOnly);
  Draw(*readOnly, QStringLiteral("wms-settings-readonly"));
}

TEST_F(WmsSettingsForm, AFirmWithoutWarehousesOfItsOwnEditsTheMainOneWithoutAChoice) {
  // A copy of the firm under the id of the firm that has no warehouses of its own. Its only listed
  // warehouse is the main one, so the choice is hidden.
  TCompany other = W->Firm;
  other.Id = W->OtherFirmId;
  TfrmWmsSettings form(nullptr, W->Wms.get(), other, TTestWmsWorld::FullAccess(), 0);
  EXPECT_EQ(form.Warehouses().size(), 1);
  EXPECT_FALSE(form.WarehouseCombo()->isVisibleTo(&form));
  EXPECT_EQ(form.Settings().WarehouseId, 0);
  EXPECT_EQ(form.Settings().WarehouseName, U("Magazyn główny"));
}
