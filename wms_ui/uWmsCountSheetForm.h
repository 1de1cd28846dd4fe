#pragma once
// TfrmWmsCountSheet: the window in which one location count is counted at the PC, mostly with a
// scanner: a location label chooses the location, product and package codes add to its lines, counts
// can be typed or cleared and a location marked counted in full. The count is closed and its sheet and
// differences printed from here. Every change goes to the count repository and the sheet is reread.
#include "firms/uCompany.h"
#include "ui/uAppCodeForm.h"
#include "ui/uPrintDocument.h"
#include "wms/uWmsAccess.h"
#include "wms_tasks/uWmsCount.h"

#include <functional>
#include <utility>
#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TAppGridView;
class TWmsCountRepository;
class TWmsEnterFilter;
template <class TRecord>
class TAppGridColumns;

// Closes the count of the sheet: true with the result when it was closed.
using TWmsCountCloseFunc = std::function<bool(const TWmsCountSheet& ASheet, TWmsCountResult& AResult)>;
using TWmsCountPrintProc = std::function<void(const TPrintDocument& ADocument)>;

class TfrmWmsCountSheet : public TAppCodeForm {
  Q_OBJECT
public:
  // Creation positions of the columns.
  enum { clId, clLocation, clCode, clName, clBatch, clExpiry, clWms, clCounted, clDifference, clUnit };
  enum { coId, coAddress, coZone, coCounted, coLines, coCountedLines };

  // EArgumentNilException without the count repository; EWmsError when the sheet is gone.
  TfrmWmsCountSheet(QWidget* AOwner, TWmsCountRepository* ACounts, const TCompany& ACompany,
                    const TWmsCountSheet& ASheet, const TWmsAccess& AAccess);
  ~TfrmWmsCountSheet() override;
  // Shows the window; true when anything was written.
  static bool Execute(TWmsCountRepository* ACounts, const TCompany& ACompany, const TWmsCountSheet& ASheet,
                      const TWmsAccess& AAccess);

  // Rereads and shows the sheet, keeping the chosen location and the focused line.
  void LoadSheet();
  int CurrentLocationId() const;
  bool SelectLocation(int ALocationId);
  // Index in the sheet's lines of the focused row of "Pozycje"; -1 for none.
  int SelectedLine() const;
  bool SelectLine(int ALineId);
  bool ScanCode(const QString& ACode);
  bool SetLineQuantity(int AIndex, Currency AValue);
  bool ClearLine(int AIndex);
  bool ToggleLocationCounted();
  bool CloseSheet();
  bool PrintSheet();
  bool PrintDifferences();
  QWidget* InitialControl() override;

  const TWmsCountSheet& Sheet() const { return FSheet; }
  bool CanEdit() const { return FCanEdit; }
  bool Changed() const { return FChanged; }
  const TWmsCountCloseFunc& CloseFunc() const { return FCloseFunc; }
  void SetCloseFunc(TWmsCountCloseFunc AFunc) { FCloseFunc = std::move(AFunc); }
  const TWmsCountPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TWmsCountPrintProc AProc) { FPrintProc = std::move(AProc); }

  QString InfoText() const;
  QString SummaryText() const;
  TAppComboBox* LocationCombo() const { return FLocation; }
  QLineEdit* ScanEdit() const { return FScan; }
  TAppNumberEdit* QuantityEdit() const { return FQuantity; }
  QLineEdit* BatchEdit() const { return FBatch; }
  TAppDateEdit* ExpiryEdit() const { return FExpiry; }
  TAppGridView* LinesView() const { return FLinesView; }
  TAppGridView* LocationsView() const { return FLocationsView; }
  const std::vector<QWidget*>& EditControls() const { return FEditControls; }

private:
  void BuildLayout();
  void FillLines();
  void FillLocations();
  void UpdateState();
  void ScanField();
  // Runs a repository call; an exception's message goes to the status line as an error.
  bool Run(const std::function<void()>& ACall);

  TWmsCountRepository* FCounts;
  TCompany FCompany;
  TWmsAccess FAccess;
  TWmsCountSheet FSheet;
  bool FCanEdit = false;
  bool FChanged = false;
  TAppLabel* FInfo = nullptr;
  TAppComboBox* FLocation = nullptr;
  QLineEdit* FScan = nullptr;
  TAppNumberEdit* FQuantity = nullptr;
  QLineEdit* FBatch = nullptr;
  TAppDateEdit* FExpiry = nullptr;
  TAppGridView* FLinesView = nullptr;
  TAppGridView* FLocationsView = nullptr;
  TAppLabel* FSummary = nullptr;
  std::vector<QWidget*> FEditControls;
  TWmsCountCloseFunc FCloseFunc;
  TWmsCountPrintProc FPrintProc;
  std::unique_ptr<TAppGridColumns<TWmsCountLine>> FLineColumns;
  std::unique_ptr<TAppGridColumns<TWmsCountLocation>> FLocationColumns;
  TWmsEnterFilter* FEnterFilter = nullptr;
};
