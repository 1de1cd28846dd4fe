// The count closing dialog over a real count sheet: the mode and the book-excess box, the plan shown in
// its three lists and the summary, the refusals of closing, and closing itself through Execute.
#include "uWmsCountTestSupport.h"

#include "ui/uAppComboBox.h"
#include "ui/uAppGridRoutines.h"
#include "wms_ui/uWmsCountCloseForm.h"

#include <QCheckBox>
#include <QPushButton>

// Fixture over the count window world. Each test builds its own sheet with NewSheet, Count and
// Mark from the support base, then opens the closing dialog over it.
class WmsCountClose : public TWmsCountWindowTest {
protected:
  // The sheet is reread before the dialog gets it, so counts and marks saved through the
  // repository after NewSheet are what the dialog plans from. The owner is null, so the unique_ptr
  // alone owns the form.
  std::unique_ptr<TfrmWmsCountClose> Open(const TWmsCountSheet& ASheet) {
    return std::make_unique<TfrmWmsCountClose>(nullptr, W->Counts.get(), W->Firm, Reread(ASheet), QStringLiteral("Anna Nowak"));
  }
  // The row of the correction of the location and product; -1 when none.
  static int CorrectionRow(const TfrmWmsCountClose& AForm, int32_t ALocationId, int32_t AProductId) {
    // Searches the plan's corrections, not the grid, so the index is a plan index. The tests also
    // use it as a grid row, which holds only while the corrections view lists the plan in the same
    // order.
    for (int i = 0; i < AForm.Plan().Corrections.size(); ++i)
      if (AForm.Plan().Corrections[i].LocationId == ALocationId && AForm.Plan().Corrections[i].ProductId == AProductId)
        return i;
    return -1;
  }
};

// The constructor must throw when the count repository is null. FAIL() is reached only if nothing
// is thrown, and an exception of another type fails the test as an error.
TEST_F(WmsCountClose, RefusesAMissingRepository) {
  try {
    TfrmWmsCountClose form(nullptr, nullptr, W->Firm, TWmsCountSheet(), QString());
    FAIL();
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), U("Zamknięcie spisu wymaga repozytorium spisu lokalizacji."));
  }
}

// A sheet with a counted line but no location marked as counted. Differences are reckoned only in
// marked locations, so both plan lists stay empty and the single warning says why.
TEST_F(WmsCountClose, NothingMarkedGivesAnEmptyPlanAndClosingIsRefused) {
  const TWmsCountSheet sheet = NewSheet(false);
  Count(sheet, W->A1, W->Bread, "15");
  auto form = Open(sheet);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zamknięcie spisu SPL 1/2026"));
  EXPECT_EQ(form->SubtitleText()->text(),
            U("Hurtownia Alfa (NIP 123-456-32-18) - Magazyn główny, wskazane lokalizacje (3)"));
  EXPECT_EQ(GridRowCount(form->CorrectionsView()), 0);
  EXPECT_EQ(GridRowCount(form->BookView()), 0);
  const QString warning = U("Żadna lokalizacja nie jest oznaczona jako spisana - różnice liczy się tylko w spisanych "
                            "lokalizacjach.");
  ASSERT_EQ(GridRowCount(form->WarningsView()), 1);
  EXPECT_EQ(GridValue(form->WarningsView(), 0, 0).toString(), QStringLiteral("Uwaga"));
  EXPECT_EQ(GridValue(form->WarningsView(), 0, 1).toString(), warning);

  // Closing is refused through the return value and the status line rather than by an exception.
  // Rereading the sheet checks that nothing reached the repository.
  EXPECT_FALSE(form->CloseSheet());
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->StatusText().startsWith(U("Spis SPL 1/2026 nie ma spisanych lokalizacji"))) << form->StatusText().toStdString();
  EXPECT_FALSE(Reread(sheet).Closed);
}

TEST_F(WmsCountClose, ModeAndBoxRecomputeThePlanAndTheSummary) {
  const TWmsCountSheet sheet = NewSheet(false);
  // A-01-01: Mleko 45 of 40 (surplus 5, nothing unlocated), Chleb left uncounted (20 short);
  // A-01-02: Woda counted without being expected
  Count(sheet, W->A1, W->Milk, "45", QStringLiteral("P1"), MilkExpiry());
  Count(sheet, W->A2, W->Water, "2");
  Count(sheet, W->A2, W->Bread, "10");
  Mark(sheet, W->A1);
  Mark(sheet, W->A2);
  auto form = Open(sheet);
  // Book mode is the default, and the book-excess box starts disabled and unticked in it.
  EXPECT_EQ(form->Mode(), wcmBook);
  EXPECT_FALSE(form->BookExcessCheck()->isEnabled());
  EXPECT_FALSE(form->BookExcessCheck()->isChecked());
  EXPECT_EQ(form->WarningsView()->NoDataText(), QStringLiteral("<Brak uwag>"));
  EXPECT_EQ(GridRowCount(form->WarningsView()), 0);

  // counted but not expected: "Stan WMS" 0; expected, uncounted in a marked location: "Spisano" 0
  const int water = CorrectionRow(*form, W->A2, W->Water);
  const int bread = CorrectionRow(*form, W->A1, W->Bread);
  ASSERT_GE(water, 0);
  ASSERT_GE(bread, 0);
  ASSERT_EQ(GridRowCount(form->CorrectionsView()), 3);
  EXPECT_EQ(GridValue(form->CorrectionsView(), water, TfrmWmsCountClose::ccWms).value<Currency>(), C("0"));
  EXPECT_EQ(GridValue(form->CorrectionsView(), water, TfrmWmsCountClose::ccDifference).value<Currency>(), C("2"));
  EXPECT_EQ(GridValue(form->CorrectionsView(), bread, TfrmWmsCountClose::ccCounted).value<Currency>(), C("0"));
  EXPECT_EQ(GridValue(form->CorrectionsView(), bread, TfrmWmsCountClose::ccDifference).value<Currency>(), C("-20"));
  // The first correction row carries 1 in its Id cell.
  EXPECT_EQ(GridValue(form->CorrectionsView(), 0, TfrmWmsCountClose::ccId).toInt(), 1);
  const int milk = CorrectionRow(*form, W->A1, W->Milk);
  // The batch cell joins the batch with its expiry in brackets, in day.month.year form.
  EXPECT_EQ(GridValue(form->CorrectionsView(), milk, TfrmWmsCountClose::ccBatch).toString(), U("P1 (do 30.06.2026)"));
  // Surpluses 7 = 5 (Mleko) + 2 (Woda) and shortages 20 (Chleb in A1). These give a PW over two
  // products and one RW.
  EXPECT_EQ(form->SummaryText(),
            U("Różnic w lokalizacjach: 3 (nadwyżki 7, niedobory 20); dokumenty: PW 2 towarów, RW 1. Różnice księgowe - "
              "inwentaryzacja magazynowa z PW nadwyżek i RW niedoborów."));
  ASSERT_EQ(GridRowCount(form->BookView()), 3);

  // placement: the box comes on, no book differences, the surplus above the unlocated stock is a remark
  form->ModeCombo()->setCurrentIndex(1);
  EXPECT_EQ(form->Mode(), wcmPlacement);
  EXPECT_EQ(form->Plan().Mode, wcmPlacement);
  EXPECT_TRUE(form->BookExcessCheck()->isEnabled());
  // In placement mode no book quantity is computed, so every cbBook cell is an invalid QVariant
  // rather than zero.
  for (int row = 0; row < GridRowCount(form->BookView()); ++row)
    EXPECT_FALSE(GridValue(form->BookView(), row, TfrmWmsCountClose::cbBook).isValid()) << row;
  EXPECT_TRUE(form->SummaryText().endsWith(U("Tylko rozmieszczenie: spisane ilości trafiają do lokalizacji bez "
                                             "dokumentów; różnice wobec stanu księgowego - raport uzgodnienia.")));
  // The expected remark is built from the book item's own code, name and unit. For Mleko, 45
  // counted against 40 with nothing unlocated gives the excess of 5 in the text.
  const TWmsCountBookItem milkItem = form->Plan().Book[IndexOfBookItem(form->Plan().Book, W->Milk)];
  const QString excess = Format(U("%s %s: spisano o 5 %s więcej niż stan nierozlokowany - różnica zostaje do wyjaśnienia "
                                  "(raport uzgodnienia: do zebrania)."),
                                milkItem.ProductCode, milkItem.ProductName, milkItem.UnitName);
  QStringList remarks;
  for (int row = 0; row < GridRowCount(form->WarningsView()); ++row)
    remarks << GridValue(form->WarningsView(), row, 1).toString();
  EXPECT_TRUE(remarks.contains(excess)) << remarks.join(u'|').toStdString();

  // with the box a PW of the excess only
  form->BookExcessCheck()->setChecked(true);
  EXPECT_TRUE(form->Plan().BookExcess);
  const int milkRow = IndexOfBookItem(form->Plan().Book, W->Milk);
  EXPECT_EQ(GridValue(form->BookView(), milkRow, TfrmWmsCountClose::cbBook).value<Currency>(), C("5"));
  remarks.clear();
  for (int row = 0; row < GridRowCount(form->WarningsView()); ++row)
    remarks << GridValue(form->WarningsView(), row, 1).toString();
  EXPECT_FALSE(remarks.contains(excess));

  // back to book mode: the box goes off but keeps its tick
  form->ModeCombo()->setCurrentIndex(0);
  EXPECT_FALSE(form->BookExcessCheck()->isEnabled());
  EXPECT_TRUE(form->BookExcessCheck()->isChecked());
  EXPECT_EQ(form->Plan().Mode, wcmBook);
  Draw(*form, QStringLiteral("count-close"));
}

TEST_F(WmsCountClose, ClosingEndsWithOkAndASheetClosedMeanwhileKeepsTheDialogOpen) {
  const TWmsCountSheet sheet = NewSheet(false);
  Count(sheet, W->A2, W->Bread, "7");
  Mark(sheet, W->A2);
  TWmsCountResult result;
  // OnWindow answers the modal run that Execute starts. Any other dialog is cancelled. The close
  // form is answered by clicking its button and returning the result that click set.
  OnWindow = [](QDialog& ADialog) {
    auto* form = qobject_cast<TfrmWmsCountClose*>(&ADialog);
    if (!form) return int(mrCancel);
    form->CloseButton()->click();
    return ADialog.result();
  };
  // Execute returns true only when the dialog ended with OK. The single difference in A2 gives one
  // move, and both document numbers are filled.
  EXPECT_TRUE(TfrmWmsCountClose::Execute(W->Counts.get(), W->Firm, Reread(sheet), QStringLiteral("Anna Nowak"), result));
  EXPECT_EQ(result.MoveCount, 1);
  EXPECT_FALSE(result.InventoryNumber.isEmpty());
  EXPECT_FALSE(result.IssueNumber.isEmpty());
  EXPECT_TRUE(Reread(sheet).Closed);

  // a second dialog over the sheet as it was: the repository refuses and the dialog stays
  const TWmsCountSheet other = NewSheet(false);
  Mark(other, W->B1);
  auto form = Open(other);
  // The repository closes the sheet after the dialog has loaded it as open. The click must meet
  // the repository's refusal, show it as an error and leave the dialog visible.
  W->Counts->CloseSheet(other.Id, wcmPlacement, false, QStringLiteral("Jan Kowalski"));
  form->show();
  form->CloseButton()->click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->StatusText(), U("Spis SPL 2/2026 jest zamknięty - bez zmian."));
}
