// The move dialog and the fixed place dialog on the WMS world: proposals, scanning, typed locations, the
// refusals in their order, booking, and the fixed place rules.
#include "uWmsWindowTest.h"

#include "ui/uAppComboBox.h"
#include "ui/uAppEditors.h"
#include "wms_ui/uWmsMoveForm.h"
#include "wms_ui/uWmsUi.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Status the move dialog shows as soon as it opens on a warehouse without WMS. The refusal on
// saving uses a different text, so the test checks both.
const char* const NotEnabledAtOpening = "WMS nie jest włączony w tym magazynie - ruchu nie zapisze się.";

} // namespace

// Fixture whose helpers build move proposals and open the move dialog on the firm and repository
// of the inherited world.
class WmsMoveForm : public TWmsWindowTest {
protected:
  // Every argument defaults to zero or empty, so a test names only the kind and what it needs. The
  // quantity is written as text such as "5".
  TWmsMove Proposal(TWmsMoveKind AKind, int32_t AProductId = 0, const char* AQuantity = "0", int32_t AFrom = 0,
                    int32_t ATo = 0, int32_t AWarehouseId = 0) const {
    return NewWmsMove(W->FirmId, AWarehouseId, AKind, AFrom, ATo, AProductId, C(AQuantity), QString(), QDate());
  }
  // Opens without a parent, so the returned unique_ptr owns the dialog and destroys it at the end
  // of the scope. The user name given here is what a booking records, as the typed-location test
  // checks through Movement().UserName.
  std::unique_ptr<TfrmWmsMove> Open(const TWmsMove& AMove) {
    return std::make_unique<TfrmWmsMove>(nullptr, W->Wms.get(), W->Firm, AMove, QStringLiteral("Jan"));
  }
  // Sets only the raw text. A test that needs the typed value taken in calls Commit() afterwards,
  // as the product-scan test does.
  static void Type(TAppNumberEdit* AEdit, const char* AText) { AEdit->setText(QString::fromLatin1(AText)); }
};

// Each dialog must throw EArgumentNilException from its constructor when the repository is null.
// FAIL() marks the case where construction went through.
TEST_F(WmsMoveForm, BothDialogsRefuseAMissingRepository) {
  try {
    TfrmWmsMove form(nullptr, nullptr, W->Firm, TWmsMove(), QString());
    FAIL();
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), U("Okno ruchu WMS wymaga repozytorium WMS."));
  }
  try {
    TfrmWmsProductPlace form(nullptr, nullptr, W->Firm, TWmsProductPlace(), QString(), true);
    FAIL();
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), U("Okno lokalizacji stałej wymaga repozytorium WMS."));
  }
}

// WmsLocationItems puts the given none entry first and then one entry per location in list order,
// so location i sits at items[1 + i]. A blocked location shows its reason after the blocked
// marker. The appended copy with a cleared reason shows the marker alone.
TEST_F(WmsMoveForm, LocationEntriesNameTheStateOfBlockedLocations) {
  TWmsLocations locations = W->Wms->GetLocations(W->FirmId, 0, false);
  const int blocked = IndexOfWmsLocation(locations, W->Blocked);
  ASSERT_GE(blocked, 0);
  TWmsLocation noReason = locations[blocked];
  noReason.BlockReason.clear();
  locations.append(noReason);
  const QStringList items = WmsLocationItems(locations, QStringLiteral("(brak)"));
  ASSERT_EQ(items.size(), locations.size() + 1);
  EXPECT_EQ(items[0], QStringLiteral("(brak)"));
  EXPECT_EQ(items[1 + IndexOfWmsLocation(locations, W->A1)], QStringLiteral("A-01-01"));
  EXPECT_EQ(items[1 + blocked], QStringLiteral("Z-01 (zablokowana: remont)"));
  EXPECT_EQ(items.last(), QStringLiteral("Z-01 (zablokowana)"));
}

// Walks three proposals: a pick the dialog does not offer, a transfer with product and source, and
// a take-out tied to a document. Each is checked for the controls it fills and the information
// line it builds.
TEST_F(WmsMoveForm, TheProposalFillsTheControlsAndTheInformationLine) {
  // A kind the dialog does not offer opens as the first one; an inactive location as none.
  auto pick = Open(Proposal(wmkPick, 0, "0", W->Inactive, W->A2));
  // Index 0 is the first kind in the combo, and the text check pins which kind that is.
  EXPECT_EQ(pick->KindCombo()->currentIndex(), 0);
  EXPECT_EQ(pick->KindCombo()->currentText(), QStringLiteral("Rozlokowanie"));
  // Index 0 of a location combo is the none entry. The kind opened here uses no source, so that
  // combo is also disabled.
  EXPECT_EQ(pick->FromCombo()->currentIndex(), 0);
  EXPECT_FALSE(pick->FromCombo()->isEnabled());
  EXPECT_EQ(pick->ToCombo()->currentText(), QStringLiteral("A-01-02"));
  // Without a product the information line asks for one, and the status line stays empty.
  EXPECT_EQ(pick->InfoLabel()->text(), QStringLiteral("Wybierz towar."));
  EXPECT_TRUE(pick->StatusText().isEmpty());

  TWmsMove move = Proposal(wmkTransfer, W->Bread, "5", W->A1, 0);
  move.Note = QStringLiteral("na półkę");
  auto transfer = Open(move);
  EXPECT_EQ(transfer->KindCombo()->currentText(), U("Przesunięcie"));
  EXPECT_EQ(transfer->FromCombo()->currentText(), QStringLiteral("A-01-01"));
  EXPECT_EQ(transfer->ToCombo()->currentIndex(), 0);
  EXPECT_EQ(transfer->QuantityEdit()->Value(), C("5"));
  EXPECT_EQ(transfer->NoteEdit()->text(), move.Note);
  // The batch field stays hidden for this product. The scan test shows it visible only for the
  // product that keeps batches.
  EXPECT_FALSE(transfer->BatchEdit()->isVisibleTo(transfer.get()));
  const QString caption = transfer->ProductEdit()->text();
  EXPECT_TRUE(caption.contains(QStringLiteral("Chleb razowy")));
  // Information line order: product caption, book stock (30), stock across locations (30), then
  // the amount at the chosen source (20).
  EXPECT_EQ(transfer->InfoLabel()->text(), caption + U(": stan 30 szt., w lokalizacjach 30; w lokalizacji źródłowej 20."));

  // Stock beyond the book and a move tied to a document add their parts in order.
  W->Move(W->Bread, 0, W->A2, "4");
  // Moving 4 more into A2 outside the book makes locations hold 34 against a book of 30, so 4
  // appear as to be collected. The take-out source A2 then shows 14. The document tie adds the
  // final clause.
  TWmsMove covering = Proposal(wmkTakeOut, W->Bread, "4", W->A2);
  covering.DocumentId = W->ReceiptId;
  auto takeOut = Open(covering);
  EXPECT_EQ(takeOut->InfoLabel()->text(),
            caption + U(": stan 30 szt., w lokalizacjach 34, do zebrania 4; w lokalizacji źródłowej 14; ruch pokrywa "
                        "dokument magazynowy."));
  // With the document tie the product picker is disabled here. A take-out has no target, so only
  // the source combo is enabled.
  EXPECT_FALSE(takeOut->PickButton()->isEnabled());
  EXPECT_FALSE(takeOut->ToCombo()->isEnabled());
  EXPECT_TRUE(takeOut->FromCombo()->isEnabled());
  // Shown first so the dialog has a laid-out state when drawn.
  takeOut->show();
  Draw(*takeOut, QStringLiteral("wms-move"));

  // Choosing a kind clears and disables the location it does not use.
  takeOut->KindCombo()->setCurrentIndex(0);
  EXPECT_EQ(takeOut->FromCombo()->currentIndex(), 0);
  EXPECT_FALSE(takeOut->FromCombo()->isEnabled());
  EXPECT_TRUE(takeOut->ToCombo()->isEnabled());
  EXPECT_EQ(takeOut->InfoLabel()->text(),
            caption + U(": stan 30 szt., w lokalizacjach 34, do zebrania 4; ruch pokrywa dokument magazynowy."));
}

// The location is added in a third warehouse, where WMS is not enabled. Opening reports this at
// once as an error. Save then refuses with a text pointing to the settings, and no row reaches
// wms_ruch for that warehouse.
TEST_F(WmsMoveForm, AWarehouseWithoutWmsIsAnnouncedAtOnceAndTheBookingRefused) {
  const int32_t location = W->AddLocation(QStringLiteral("C-01"), 0, W->Third);
  auto form = Open(Proposal(wmkPutAway, W->Bread, "1", 0, location, W->Third));
  EXPECT_EQ(form->StatusText(), U(NotEnabledAtOpening));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(form->StatusText(), U("WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS."));
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch WHERE id_magazyn = %1").arg(W->Third)), 0);
}

// The kind decides which combo a scanned location fills. With kind 1 the first scan sets the
// source and each later scan replaces the target. For example, "loc-a0101", "A-01-02", "K-01-01"
// ends as A-01-01 to K-01-01. Kind 2 fills only the source and kind 0 only the target. The status
// names the last location with "z." for a source or "do." for a target.
TEST_F(WmsMoveForm, ScannedLocationsFillTheSourceOrTheTargetByTheKind) {
  struct TCase {
    // A position in the kind combo, not a TWmsMoveKind value.
    int Kind; // combo position
    QStringList Codes;
    QString From, To, LastStatus;
  };
  for (const TCase& c : {
           TCase{1, {QStringLiteral("LOC-A0101")}, QStringLiteral("A-01-01"), QStringLiteral("(poza lokalizacjami)"),
                 QStringLiteral("Lokalizacja A-01-01 - z.")},
           TCase{1, {QStringLiteral("loc-a0101"), QStringLiteral("A-01-02"), QStringLiteral("K-01-01")},
                 QStringLiteral("A-01-01"), QStringLiteral("K-01-01"), QStringLiteral("Lokalizacja K-01-01 - do.")},
           TCase{2, {QStringLiteral("A-01-01"), QStringLiteral("A-01-02")}, QStringLiteral("A-01-02"),
                 QStringLiteral("(poza lokalizacjami)"), QStringLiteral("Lokalizacja A-01-02 - z.")},
           TCase{0, {QStringLiteral("A-01-01"), QStringLiteral("B-01-01")}, QStringLiteral("(poza lokalizacjami)"),
                 QStringLiteral("B-01-01"), QStringLiteral("Lokalizacja B-01-01 - do.")},
       }) {
    auto form = Open(Proposal(wmkTransfer));
    form->KindCombo()->setCurrentIndex(c.Kind);
    // Each scan must be accepted; the code is printed when one is not.
    for (const QString& code : c.Codes) EXPECT_TRUE(form->ScanCode(code)) << code.toStdString();
    EXPECT_EQ(form->FromCombo()->currentText(), c.From) << c.Codes.join(u',').toStdString();
    EXPECT_EQ(form->ToCombo()->currentText(), c.To) << c.Codes.join(u',').toStdString();
    EXPECT_EQ(form->StatusText(), c.LastStatus);
    EXPECT_FALSE(form->StatusIsError());
  }
}

// Each case types a quantity, commits it, then scans. A plain code keeps the typed quantity, while
// the carton code replaces a typed 3 with 12. GS1 element strings carry a GTIN in (01), an expiry
// in (17) and a batch in (10). Batch and expiry are taken only for the product that keeps batches.
TEST_F(WmsMoveForm, ScannedProductCodesFillTheProductBatchAndQuantity) {
  struct TCase {
    const char* Code;
    const char* Typed;
    const char* Quantity; // in the field after the scan
    QString Batch;
    QDate Expiry;
    int32_t Product;
  };
  W->Receipt({{W->Bread, "10"}, {W->Water, "10"}});
  // Gives the water product the GTIN found in the last case's (01) element, so that scan resolves
  // to water, which keeps no batches.
  SqlExecute(*W->Connection, QStringLiteral("UPDATE towar SET gtin = '5900000000015' WHERE id = :id"), {{"id", W->Water}});
  for (const TCase& c : {
           TCase{"5900000000017", "3", "3", QString(), QDate(), W->Bread},          // no quantity, no unit
           TCase{"15901234123454", "3", "12", QString(), QDate(), W->Milk},         // a carton of 12
           TCase{"(01)05901234123457(17)261231(10)L7", "2", "2", QStringLiteral("L7"), QDate(2026, 12, 31), W->Milk},
           TCase{"(01)05900000000015(17)261231(10)L7", "2", "2", QString(), QDate(), W->Water}, // no batches kept
       }) {
    auto form = Open(Proposal(wmkPutAway));
    // Commit takes the typed text into the field's value before the scan, so the scan sees it as
    // the current quantity.
    Type(form->QuantityEdit(), c.Typed);
    form->QuantityEdit()->Commit();
    ASSERT_TRUE(form->ScanCode(QString::fromLatin1(c.Code))) << c.Code << ": " << form->StatusText().toStdString();
    EXPECT_EQ(form->Product().Id, c.Product) << c.Code;
    EXPECT_EQ(WmsTypedQuantity(form->QuantityEdit()), C(c.Quantity)) << c.Code;
    EXPECT_EQ(form->BatchEdit()->text(), c.Batch) << c.Code;
    EXPECT_EQ(form->ExpiryEdit()->Date(), c.Expiry) << c.Code;
    // The batch field is visible only for milk, the product that kept the scanned batch.
    EXPECT_EQ(form->BatchEdit()->isVisibleTo(form.get()), c.Product == W->Milk) << c.Code;
    EXPECT_EQ(form->StatusText(), QStringLiteral("Towar ") + form->ProductEdit()->text() + u'.');
    // The booking stores no batch for goods that keep none.
    if (c.Product == W->Milk) continue;
    // Adding 1 skips the none entry at index 0.
    form->ToCombo()->setCurrentIndex(1 + IndexOfWmsLocation(form->Locations(), W->A2));
    ASSERT_TRUE(form->Save()) << form->StatusText().toStdString();
    EXPECT_TRUE(form->Movement().Batch.isEmpty());
    EXPECT_FALSE(form->Movement().Expiry.isValid());
  }
}

// Every scan here is refused. The source is an inactive location, the product differs from the one
// the document ties, or the code is unknown or blank. The last two leave the status as it was,
// except that an unknown code reports an error.
TEST_F(WmsMoveForm, ScansThatCannotBeUsedSayWhy) {
  TWmsMove covering = Proposal(wmkPutAway, W->Milk, "1");
  covering.DocumentId = W->ReceiptId;
  auto form = Open(covering);
  const QString milk = form->ProductEdit()->text();
  struct TCase {
    QString Code;
    QString Status; // empty: nothing happens
  };
  for (const TCase& c : {
           TCase{QStringLiteral("X-01"), QStringLiteral("Lokalizacja X-01 jest nieaktywna.")},
           TCase{QStringLiteral("5900000000017"),
                 U("Ruch pokrywa dokument z towarem %1 - zeskanowano inny towar.").arg(milk)},
           TCase{QStringLiteral("NIC-TAKIEGO"), QString()},
           TCase{QStringLiteral("   "), QString()},
       }) {
    // Clearing the status each round lets an empty expected status prove that the scan wrote
    // nothing.
    form->SetStatus(QString(), false);
    EXPECT_FALSE(form->ScanCode(c.Code)) << c.Code.toStdString();
    if (c.Code == QStringLiteral("NIC-TAKIEGO")) {
      // The resolver's reason, or the dialog's own text when it gives none.
      const TWmsScanResult r = W->Wms->ResolveCode(W->FirmId, 0, c.Code);
      EXPECT_EQ(form->StatusText(), r.Reason.isEmpty() ? QStringLiteral("Nieznany kod NIC-TAKIEGO.") : r.Reason);
      EXPECT_TRUE(form->StatusIsError());
    } else {
      EXPECT_EQ(form->StatusText(), c.Status);
    }
  }
  // After all refusals the document's product and the empty source are unchanged.
  EXPECT_EQ(form->Product().Id, W->Milk);
  EXPECT_EQ(form->FromCombo()->currentIndex(), 0);
}

// Return in the scanner field scans, clears the field and keeps the dialog open. A refused keypad
// Enter keeps the text and selects it, so the next scan replaces it. Return in any other field
// presses the save button instead.
TEST_F(WmsMoveForm, EnterInTheScannerFieldScansAndEnterElsewhereSaves) {
  auto form = Open(Proposal(wmkTransfer, W->Bread, "5"));
  form->show();
  form->ScanEdit()->setText(QStringLiteral("A-01-01"));
  KeyClick(form->ScanEdit(), Qt::Key_Return);
  EXPECT_EQ(form->FromCombo()->currentText(), QStringLiteral("A-01-01"));
  EXPECT_TRUE(form->ScanEdit()->text().isEmpty());
  EXPECT_TRUE(form->isVisible());

  form->ScanEdit()->setText(QStringLiteral("X-01"));
  KeyClick(form->ScanEdit(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(form->ScanEdit()->text(), QStringLiteral("X-01"));
  EXPECT_EQ(form->ScanEdit()->selectedText(), QStringLiteral("X-01"));
  // The count stays at 3, so the refused scan booked nothing.
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch")), 3);

  // Elsewhere Enter presses "Zapisz": the transfer lacks its target.
  form->NoteEdit()->setFocus();
  KeyClick(form->NoteEdit(), Qt::Key_Return);
  EXPECT_EQ(form->StatusText(), U("Wybierz lokalizację docelową."));
}

// Typed text is trimmed and matched by code or label in any case. LocationIdOf resolves what a
// combo's edit text names. A typed source also updates the information line.
TEST_F(WmsMoveForm, TypedLocationsAreFoundByCodeOrLabelInAnyCase) {
  auto form = Open(Proposal(wmkTransfer, W->Bread, "5"));
  form->FromCombo()->setEditText(QStringLiteral("loc-a0101"));
  EXPECT_EQ(form->LocationIdOf(form->FromCombo()), W->A1);
  EXPECT_TRUE(form->InfoLabel()->text().contains(U("w lokalizacji źródłowej 20")));
  form->ToCombo()->setEditText(QStringLiteral(" a-01-02 "));
  EXPECT_EQ(form->LocationIdOf(form->ToCombo()), W->A2);
  EXPECT_TRUE(form->SelectLocationCode(form->ToCombo(), QStringLiteral("K-01-01")));
  EXPECT_EQ(form->ToCombo()->currentText(), QStringLiteral("K-01-01"));
  // X-01 is refused, and the target stays K-01-01, which the save then records.
  EXPECT_FALSE(form->SelectLocationCode(form->ToCombo(), QStringLiteral("X-01")));
  ASSERT_TRUE(form->Save()) << form->StatusText().toStdString();
  EXPECT_EQ(form->Movement().FromLocationId, W->A1);
  EXPECT_EQ(form->Movement().ToLocationId, W->K1);
  EXPECT_EQ(form->Movement().UserName, QStringLiteral("Jan"));
  EXPECT_NE(form->Movement().Id, 0);
}

// The cases follow the order of Save's checks. Each case passes every earlier check and fails the
// next one, so a reordering shows as a wrong status. The checks run: source text, target text,
// product, quantity, note length (201 > 200), the locations each kind needs, then distinct
// locations.
TEST_F(WmsMoveForm, SavingRefusesInTheOrderOfTheChecks) {
  struct TCase {
    int Kind;
    int32_t Product;
    const char* Quantity;
    QString From, To, Note;
    QString Status;
  };
  const QString a1 = QStringLiteral("A-01-01"), a2 = QStringLiteral("A-01-02");
  const QString none = QStringLiteral("(poza lokalizacjami)");
  for (const TCase& c : {
           TCase{1, 0, "0", QStringLiteral("NOPE"), a2, {}, QStringLiteral("Nie ma lokalizacji NOPE w tym magazynie.")},
           TCase{1, 0, "0", a1, QStringLiteral("zzz"), {}, QStringLiteral("Nie ma lokalizacji zzz w tym magazynie.")},
           TCase{1, 0, "0", a1, a2, {}, QStringLiteral("Wybierz towar.")},
           TCase{1, W->Bread, "0", a1, a2, {}, U("Ilość musi być większa od zera.")},
           TCase{1, W->Bread, "1", a1, a2, QString(201, u'x'), U("Uwagi ruchu mogą mieć najwyżej 200 znaków.")},
           TCase{0, W->Bread, "1", none, none, {}, U("Wybierz lokalizację docelową.")},
           TCase{2, W->Bread, "1", none, none, {}, U("Wybierz lokalizację, z której zdejmowany jest towar.")},
           TCase{1, W->Bread, "1", none, a2, {}, U("Wybierz lokalizację źródłową.")},
           TCase{1, W->Bread, "1", a1, a1, {}, U("Lokalizacja docelowa musi być inna niż źródłowa.")},
       }) {
    auto form = Open(Proposal(wmkTransfer, c.Product));
    form->KindCombo()->setCurrentIndex(c.Kind);
    Type(form->QuantityEdit(), c.Quantity);
    // Only the combos the chosen kind uses get text; the disabled ones stay at none.
    if (form->FromCombo()->isEnabled()) form->FromCombo()->setEditText(c.From);
    if (form->ToCombo()->isEnabled()) form->ToCombo()->setEditText(c.To);
    // Raises the edit's limit so the 201-character note is not cut by the QLineEdit and reaches
    // Save's own length check.
    form->NoteEdit()->setMaxLength(1000);
    form->NoteEdit()->setText(c.Note);
    EXPECT_FALSE(form->Save()) << c.Status.toStdString();
    EXPECT_EQ(form->StatusText(), c.Status);
    EXPECT_TRUE(form->StatusIsError());
  }
  // The booking's own refusals come last: more than the source holds, a blocked target.
  auto form = Open(Proposal(wmkTransfer, W->Bread, "25", W->A1, W->A2));
  EXPECT_FALSE(form->Save());
  EXPECT_FALSE(form->StatusText().isEmpty());
  const QString shortText = form->StatusText();
  // The blocked target opens with its reason shown and gives a different refusal than the
  // shortage.
  form = Open(Proposal(wmkTransfer, W->Bread, "5", W->A1, W->Blocked));
  EXPECT_EQ(form->ToCombo()->currentText(), QStringLiteral("Z-01 (zablokowana: remont)"));
  EXPECT_FALSE(form->Save());
  EXPECT_NE(form->StatusText(), shortText);
  // None of the refused saves above booked a row.
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch")), 3);
}

// Execute books through the dialog and copies the booked move back, keeping the document and task
// ties and the quantity. Covering the receipt leaves no document gaps. On cancel the caller's move
// stays as passed, even though the dialog's quantity was changed to 9.
TEST_F(WmsMoveForm, ABookedMoveKeepsTheProposalsTiesAndCancelLeavesTheMoveAsItWas) {
  const int32_t receipt = W->Receipt({{W->Bread, "6"}});
  TWmsMove move = Proposal(wmkPutAway, W->Bread, "6", 0, W->A2);
  move.DocumentId = receipt;
  move.TaskId = W->StoreTask(wtkPutAway, {{W->Bread, "6", 0, W->A2}}).Id;
  // The hook saves the dialog it is given and answers mrOk only when the save succeeded.
  OnWindow = [](QDialog& ADialog) {
    auto* form = qobject_cast<TfrmWmsMove*>(&ADialog);
    return form && form->Save() ? int(mrOk) : int(mrCancel);
  };
  TWmsMove booked = move;
  ASSERT_TRUE(TfrmWmsMove::Execute(W->Wms.get(), W->Firm, booked, QStringLiteral("Jan")));
  EXPECT_NE(booked.Id, 0);
  EXPECT_EQ(booked.DocumentId, receipt);
  EXPECT_EQ(booked.TaskId, move.TaskId);
  EXPECT_NE(booked.TaskId, 0);
  EXPECT_EQ(booked.Quantity, C("6"));
  EXPECT_TRUE(W->Wms->GetDocumentGaps(W->FirmId, 0).isEmpty());

  OnWindow = [](QDialog& ADialog) {
    auto* form = qobject_cast<TfrmWmsMove*>(&ADialog);
    form->QuantityEdit()->setText(QStringLiteral("9"));
    return int(mrCancel);
  };
  TWmsMove cancelled = move;
  EXPECT_FALSE(TfrmWmsMove::Execute(W->Wms.get(), W->Firm, cancelled, QStringLiteral("Jan")));
  EXPECT_EQ(cancelled.Id, 0);
  EXPECT_EQ(cancelled.Quantity, C("6"));
  EXPECT_EQ(cancelled.CompanyId, move.CompanyId);
}

// ---- The fixed place dialog ----

class WmsPlaceForm : public WmsMoveForm {
protected:
  // ACanEdit defaults to the editable dialog.
  std::unique_ptr<TfrmWmsProductPlace> OpenPlace(const TWmsProductPlace& APlace, bool ACanEdit = true) {
    return std::make_unique<TfrmWmsProductPlace>(nullptr, W->Wms.get(), W->Firm, APlace, QStringLiteral("Jan"), ACanEdit);
  }
  // The place starts for warehouse 0 with no id, so the dialog treats it as new.
  TWmsProductPlace NewPlace(int32_t AProductId = 0) const {
    TWmsProductPlace place;
    InitWmsProductPlace(place, W->FirmId, AProductId, 0);
    return place;
  }
  // Saves straight through the repository, so a test starts from a stored place without going
  // through the dialog.
  TWmsProductPlace Stored(int32_t AProductId, int32_t ALocationId) {
    TWmsProductPlace place = NewPlace(AProductId);
    place.LocationId = ALocationId;
    W->Wms->SaveProductPlace(place, QStringLiteral("Jan"));
    return place;
  }
};

// The product picker is enabled only for a new place with the edit right. The location and level
// fields follow the edit right alone. A stored place shows its product caption.
TEST_F(WmsPlaceForm, PickingAProductIsForANewPlaceWithTheEditRightOnly) {
  const TWmsProductPlace stored = Stored(W->Bread, W->A2);
  struct TCase {
    bool Stored;
    bool CanEdit;
    bool Pick;
  };
  for (const TCase& c : {TCase{false, true, true}, TCase{true, true, false}, TCase{false, false, false},
                         TCase{true, false, false}}) {
    auto form = OpenPlace(c.Stored ? stored : NewPlace(), c.CanEdit);
    EXPECT_EQ(form->PickButton()->isEnabled(), c.Pick) << c.Stored << c.CanEdit;
    EXPECT_EQ(form->LocationCombo()->isEnabled(), c.CanEdit);
    EXPECT_EQ(form->MinEdit()->isEnabled(), c.CanEdit);
    EXPECT_EQ(form->MaxEdit()->isEnabled(), c.CanEdit);
    EXPECT_EQ(form->ProductEdit()->text().contains(QStringLiteral("Chleb razowy")), c.Stored);
  }
  auto form = OpenPlace(NewPlace());
  // Replaces the picker the button calls; this one fills water straight from the product catalog.
  form->SetProductPicker([this](TProduct& AProduct) { return W->Products->FindProduct(W->Water, AProduct); });
  form->PickButton()->click();
  EXPECT_EQ(form->Place().ProductId, W->Water);
  // An unknown product id is refused and keeps the water already chosen.
  EXPECT_FALSE(form->SelectProduct(999999));
  EXPECT_EQ(form->Place().ProductId, W->Water);
}

// The cases cover these rules in turn. A product is required. A maximum of 0 saves with a minimum
// of 5, while 3 is refused as below it. A minimum level needs a location. Zero levels without a
// location save with LocationId 0.
TEST_F(WmsPlaceForm, SavingValidatesTheLevelsAndTheLocation) {
  struct TCase {
    int32_t Product;
    const char* Min;
    const char* Max;
    bool Location;
    QString Status; // empty: saved
  };
  for (const TCase& c : {
           TCase{0, "0", "0", true, QStringLiteral("Wybierz towar.")},
           TCase{W->Bread, "5", "0", true, QString()},
           TCase{W->Milk, "5", "3", true, U("Stan minimalny nie może być większy niż maksymalny.")},
           TCase{W->Milk, "5", "0", false, U("Uzupełnianie (stan minimalny) wymaga lokalizacji stałej towaru.")},
           TCase{W->Water, "0", "0", false, QString()},
       }) {
    auto form = OpenPlace(NewPlace(c.Product));
    // Adding 1 skips the none entry ahead of the location list.
    if (c.Location) form->LocationCombo()->setCurrentIndex(1 + IndexOfWmsLocation(W->Wms->GetLocations(W->FirmId, 0, false), W->K1));
    form->MinEdit()->setText(QString::fromLatin1(c.Min));
    form->MaxEdit()->setText(QString::fromLatin1(c.Max));
    EXPECT_EQ(form->Save(), c.Status.isEmpty()) << c.Min << "/" << c.Max;
    EXPECT_EQ(form->StatusText(), c.Status);
    if (c.Status.isEmpty()) {
      EXPECT_NE(form->Place().Id, 0);
      EXPECT_EQ(form->Place().MinQuantity, C(c.Min));
      EXPECT_EQ(form->Place().LocationId, c.Location ? W->K1 : 0);
    }
  }
  // One place per product and warehouse.
  auto second = OpenPlace(NewPlace(W->Bread));
  second->LocationCombo()->setCurrentIndex(2);
  EXPECT_FALSE(second->Save());
  second->show();
  Draw(*second, QStringLiteral("wms-place"));
  EXPECT_TRUE(second->StatusText().startsWith(U("Towar ")));
  EXPECT_TRUE(second->StatusText().contains(U("ma już lokalizację stałą w tym magazynie (K-01-01).")));
}

// An inactive location is missing from the combo, so the stored place opens at none. Saving then
// clears the location in the database.
TEST_F(WmsPlaceForm, AnInactiveStoredLocationOpensAsNoneAndIsSavedWithout) {
  const TWmsProductPlace stored = Stored(W->Bread, W->B1);
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_lokalizacja SET aktywna = 0 WHERE id = :id"), {{"id", W->B1}});
  auto form = OpenPlace(stored);
  EXPECT_EQ(form->LocationCombo()->currentText(), QStringLiteral("(brak)"));
  ASSERT_TRUE(form->Save()) << form->StatusText().toStdString();
  EXPECT_EQ(form->Place().LocationId, 0);
  TWmsProductPlace reread;
  ASSERT_TRUE(W->Wms->FindProductPlace(W->Bread, 0, reread));
  EXPECT_EQ(reread.LocationId, 0);
}

// A read-only dialog has only a Close button and a non-error status that explains where editing is
// done. Save refuses, so the stored level and version stay as they were.
TEST_F(WmsPlaceForm, ReadOnlyItOnlyShowsThePlace) {
  auto form = OpenPlace(Stored(W->Bread, W->A2), false);
  EXPECT_EQ(form->SaveButton(), nullptr);
  EXPECT_EQ(form->CancelButton(), nullptr);
  ASSERT_NE(form->CloseButton(), nullptr);
  EXPECT_EQ(form->CloseButton()->text(), QStringLiteral("Zamknij"));
  EXPECT_TRUE(form->StatusText().startsWith(U("Tylko podgląd - ")));
  EXPECT_TRUE(form->StatusText().contains(U("Magazyn WMS - struktura magazynu, ustawienia, terminale")));
  EXPECT_FALSE(form->StatusIsError());
  form->show();
  Draw(*form, QStringLiteral("wms-place-readonly"));
  form->MinEdit()->setText(QStringLiteral("7"));
  EXPECT_FALSE(form->Save());
  TWmsProductPlace reread;
  ASSERT_TRUE(W->Wms->FindProductPlace(W->Bread, 0, reread));
  // Currency() is the default, empty minimum the stored place began with.
  EXPECT_EQ(reread.MinQuantity, Currency());
  EXPECT_EQ(reread.Version, form->Place().Version);
}

// Execute writes the place back only after a save, with its new id and the chosen location's code.
// A cancelled dialog leaves the place with id 0.
TEST_F(WmsPlaceForm, ExecuteHandsBackTheSavedPlaceOnly) {
  OnWindow = [](QDialog& ADialog) {
    auto* form = qobject_cast<TfrmWmsProductPlace*>(&ADialog);
    form->LocationCombo()->setCurrentIndex(1);
    return form->Save() ? int(mrOk) : int(mrCancel);
  };
  TWmsProductPlace place = NewPlace(W->Water);
  ASSERT_TRUE(TfrmWmsProductPlace::Execute(W->Wms.get(), W->Firm, place, QStringLiteral("Jan"), true));
  EXPECT_NE(place.Id, 0);
  EXPECT_FALSE(place.LocationCode.isEmpty());
  OnWindow = [](QDialog&) { return int(mrCancel); };
  TWmsProductPlace other = NewPlace(W->Milk);
  EXPECT_FALSE(TfrmWmsProductPlace::Execute(W->Wms.get(), W->Firm, other, QStringLiteral("Jan"), true));
  EXPECT_EQ(other.Id, 0);
}
