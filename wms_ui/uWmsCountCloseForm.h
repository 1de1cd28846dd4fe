#pragma once
// TfrmWmsCountClose: the dialog in which a location count is closed. It shows what closing will book in
// the chosen mode (the location corrections, the book documents and the remarks) and closes the count
// through the count repository, which books everything in one transaction.
#include "firms/uCompany.h"
#include "ui/uAppCodeForm.h"
#include "wms_tasks/uWmsCount.h"

class QCheckBox;
class QPushButton;
class TAppComboBox;
class TAppGridView;
class TWmsCountRepository;

class TfrmWmsCountClose : public TAppCodeForm {
  Q_OBJECT
public:
  // Creation positions of the columns.
  enum { ccId, ccLocation, ccCode, ccName, ccBatch, ccWms, ccCounted, ccDifference, ccUnit };
  enum { cbId, cbCode, cbName, cbLocated, cbUnlocated, cbBook, cbUnit };

  // EArgumentNilException without the count repository.
  TfrmWmsCountClose(QWidget* AOwner, TWmsCountRepository* ACounts, const TCompany& ACompany,
                    const TWmsCountSheet& ASheet, const QString& AUserName);
  // True with the result when the count was closed.
  static bool Execute(TWmsCountRepository* ACounts, const TCompany& ACompany, const TWmsCountSheet& ASheet,
                      const QString& AUserName, TWmsCountResult& AResult);

  TWmsCountMode Mode() const;
  // Recomputes and shows the plan of the chosen mode.
  void LoadPlan();
  // Keeps the plan and shows it in the three lists and the summary.
  void ShowPlan(const TWmsCountPlan& APlan);
  // Closes the count; false with the refusal in the status line.
  bool CloseSheet();

  const TWmsCountPlan& Plan() const { return FPlan; }
  const TWmsCountResult& Result() const { return FResult; }
  TAppComboBox* ModeCombo() const { return FMode; }
  QCheckBox* BookExcessCheck() const { return FBookExcess; }
  TAppGridView* CorrectionsView() const { return FCorrectionsView; }
  TAppGridView* BookView() const { return FBookView; }
  TAppGridView* WarningsView() const { return FWarningsView; }
  QString SummaryText() const;
  QPushButton* CloseButton() const { return FCloseButton; }

private:
  void BuildLayout();
  void FillCorrections();
  void FillBook();

  TWmsCountRepository* FCounts;
  TWmsCountSheet FSheet;
  QString FUserName;
  TWmsCountPlan FPlan;
  TWmsCountResult FResult;
  TAppComboBox* FMode = nullptr;
  QCheckBox* FBookExcess = nullptr;
  TAppGridView* FCorrectionsView = nullptr;
  TAppGridView* FBookView = nullptr;
  TAppGridView* FWarningsView = nullptr;
  TAppLabel* FSummary = nullptr;
  QPushButton* FCloseButton = nullptr;
  bool FLoading = false;
};
