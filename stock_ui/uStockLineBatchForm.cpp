/*
 * Sets the batch of one stock-document line. The constructor picks the target line (for an MM, the
 * outgoing half at the same position) and treats it as a receipt when its quantity is positive. It
 * then builds both sets of controls, shows one of them, and loads either the batch number and
 * expiry or a list of batch choices. For issues, the combo items and FChoiceIds are filled
 * together through AddChoice, so item i stands for receipt line FChoiceIds[i]. Save hands the
 * result to the repository through StoreFromLineWindow.
 */
#include "stock_ui/uStockLineBatchForm.h"

#include "stock_ui/uStockLineForm.h"

#include "common/uAppDateText.h"
#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock/uStockFifo.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs inside the base-class initializer, so a missing repository is refused before anything is
// built or FRepository is used; the title passes through unchanged.
const QString& RequireRepository(const TProductRepository* ARepository, const QString& ATitle) {
  if (!ARepository) throw EArgumentNilException(QString::fromUtf8("Okno partii wymaga repozytorium kartoteki."));
  return ATitle;
}

QString BatchTitle(const QString& AProductName) { return QStringLiteral("Partia - ") + AProductName; }

QString DocumentSubtitle(const TStockDocument& ADocument) {
  return StockDocumentNumber(ADocument) + QStringLiteral(" - ") + StockDocumentTitle(ADocument);
}

// The line whose batch is set: for an MM the outgoing half at the line's position.
TStockLine TargetLine(const TStockDocument& ADocument, const TStockLine& ALine) {
  // Outside an MM, or when no outgoing half shares the position, the given line itself is the
  // target.
  if (ADocument.Kind == sdkTransfer)
    for (const TStockLine& line : ADocument.Lines)
      if (line.Role == slrTransferOut && line.Position == ALine.Position) return line;
  return ALine;
}

// "5 szt. po 2,00 zł (partia A)": one batch an issue took.
QString UseText(const TStockBatchUse& AUse, const QString& AUnit) {
  // A batch name wins over the shortage flag; with neither, no tail is added.
  const QString tail = !AUse.Batch.isEmpty() ? QStringLiteral(" (partia ") + AUse.Batch + u')'
                       : AUse.Shortage       ? QStringLiteral(" (ponad stan)")
                                             : QString();
  return Format(QStringLiteral("%s %s po %s%s"), QuantityText(AUse.Quantity), AUnit, MoneyText(AUse.Price), tail);
}

}  // namespace

// Zero or negative target quantity makes the window an issue window; this choice decides the group
// caption, the visible controls and how Save stores.
TfrmStockLineBatch::TfrmStockLineBatch(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                       const TStockDocument& ADocument, const TStockLine& ALine,
                                       const QString& AUserName)
    : TAppCodeForm(AOwner, RequireRepository(ARepository, BatchTitle(ALine.Name)), DocumentSubtitle(ADocument)),
      FRepository(ARepository),
      FCompany(ACompany),
      FDocument(ADocument),
      FLine(ALine),
      FTarget(TargetLine(ADocument, ALine)),
      FUserName(AUserName),
      FIsReceipt(FTarget.Quantity.Sign() > 0) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmStockLineBatch"));
  // When the item is not found, the title keeps the line's own name and FProduct stays default for
  // the texts below.
  if (FRepository->FindProduct(FLine.ProductId, FProduct)) SetTitle(BatchTitle(FProduct.Name), DocumentSubtitle(FDocument));
  BuildBody();
  BuildFooter();
  SetStatus(QString(), false);
  // Must follow BuildBody, since loading fills the editors and the combo built there.
  if (FIsReceipt)
    LoadReceipt();
  else
    LoadIssue();
  // Width is 620 design pixels; height comes from the size hint once the info text is set.
  resize(TAppFont::Px(this, 620), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmStockLineBatch::~TfrmStockLineBatch() = default;

void TfrmStockLineBatch::BuildBody() {
  TAppLayoutGroup* group = AddGroup(Body(), FIsReceipt ? QString::fromUtf8("Partia przyjęcia") : QStringLiteral("Partia wydania"),
                                    ldVertical);
  group->setObjectName(QStringLiteral("grpBatch"));
  TAppLayoutGroup* receiptRow = AddPanel(group, ldHorizontal);
  receiptRow->setObjectName(QStringLiteral("pnlReceipt"));
  edtBatch = AddText(receiptRow, QStringLiteral("Numer partii:"), 50, 200);
  edtBatch->setObjectName(QStringLiteral("edtBatch"));
  edtExpiry = AddDate(receiptRow, QString::fromUtf8("Data ważności:"));
  edtExpiry->setObjectName(QStringLiteral("edtExpiry"));
  cbChoice = AddCombo(group, QStringLiteral("Partia:"), {}, 520);
  cbChoice->setObjectName(QStringLiteral("cbChoice"));
  // Both rows always exist; only their visibility depends on the direction, so edtBatch and
  // edtExpiry are valid for issues too.
  SetControlVisible(receiptRow, FIsReceipt);
  SetControlVisible(cbChoice, !FIsReceipt);

  lblInfo = AddLineInfoLabel(*this, 590, 48);
}

void TfrmStockLineBatch::BuildFooter() { AddSaveCancelButtons([this] { return Save(); }, btnSave, btnCancel); }

void TfrmStockLineBatch::LoadReceipt() {
  edtBatch->setText(FTarget.Batch);
  edtExpiry->SetDate(FTarget.Expiry);
  lblInfo->SetText(SingleFullStops(Format(QStringLiteral("%s: przyjęto %s %s."), ProductCaption(FProduct),
                                          QuantityText(FTarget.Quantity), FProduct.UnitName)) +
                   (FProduct.TrackBatches
                        ? QString::fromUtf8(" Towar z ewidencją partii - wydanie od najkrótszej daty ważności.")
                        : QString::fromUtf8(" Towar bez ewidencji partii - numer partii do informacji, wydanie od "
                                            "najstarszej partii.")));
}

// The only way to add a choice, keeping the combo items and FChoiceIds the same length and order.
void TfrmStockLineBatch::AddChoice(const QString& AText, int32_t ABatchLineId) {
  cbChoice->addItem(AText);
  FChoiceIds.append(ABatchLineId);
}

void TfrmStockLineBatch::LoadIssue() {
  AddChoice(QStringLiteral("Automatycznie - ") + (FProduct.TrackBatches
                                                      ? QString::fromUtf8("najkrótsza data ważności, potem najstarsza partia")
                                                      : QStringLiteral("najstarsza partia (FIFO)")),
            0);
  // Each remaining batch is listed once per source receipt line; duplicates are skipped by that
  // id.
  for (const TStockBatch& batch : FRepository->GetBatches(FDocument.CompanyId, FTarget.ProductId, FTarget.WarehouseId))
    if (!FChoiceIds.contains(batch.SourceLineId)) AddChoice(batch.Caption(), batch.SourceLineId);
  // Batches this issue used up are no longer remaining layers, yet stay selectable.
  const TStockBatchUses uses = LineBatchUses(FRepository->GetLineBatches(FDocument.Id), FTarget.Id);
  for (const TStockBatchUse& use : uses) {
    // Uses without a source line, such as an amount taken beyond stock, offer nothing to choose;
    // those already listed are skipped.
    if (use.SourceLineId == 0 || FChoiceIds.contains(use.SourceLineId)) continue;
    QString text;
    if (!use.Batch.isEmpty()) text += QStringLiteral("partia ") + use.Batch + u' ';
    if (use.Expiry.isValid()) text += QString::fromUtf8("ważna do ") + TAppDateText::DateText(use.Expiry) + u' ';
    AddChoice((text + QString::fromUtf8("(pobrana przez tę pozycję)")).trimmed(), use.SourceLineId);
  }
  // Automatic stays selected when the line has no batch or its batch is no longer offered.
  cbChoice->setCurrentIndex(0);
  SelectBatch(FTarget.BatchLineId);

  // Issue quantities are negative, so the sign is flipped for display: a target of -5 reads
  // "wydano 5".
  QString info = Format(QStringLiteral("%s: wydano %s %s."), ProductCaption(FProduct), QuantityText(-FTarget.Quantity),
                        FProduct.UnitName);
  if (!uses.isEmpty()) {
    QStringList texts;
    for (const TStockBatchUse& use : uses) texts << UseText(use, FProduct.UnitName);
    info += QStringLiteral(" Pobrane partie: ") + texts.join(QStringLiteral("; ")) + u'.';
  }
  lblInfo->SetText(SingleFullStops(info));
}

// ---------------------------------------------------------------------------------------------------------
// Running

bool TfrmStockLineBatch::Execute(TProductRepository* ARepository, const TCompany& ACompany,
                                 const TStockDocument& ADocument, const TStockLine& ALine, const QString& AUserName) {
  // The parentless form is destroyed on return; only the saved flag leaves it.
  TAppSetup::Initialize();
  TfrmStockLineBatch form(nullptr, ARepository, ACompany, ADocument, ALine, AUserName);
  TAppModal::Execute(form);
  return form.WasSaved();
}

QWidget* TfrmStockLineBatch::InitialControl() {
  return FIsReceipt ? static_cast<QWidget*>(edtBatch) : static_cast<QWidget*>(cbChoice);
}

QString TfrmStockLineBatch::InfoText() const { return lblInfo->text(); }

bool TfrmStockLineBatch::SelectBatch(int32_t ABatchLineId) {
  const qsizetype index = ABatchLineId != 0 ? FChoiceIds.indexOf(ABatchLineId) : -1;
  if (index < 0) return false;
  cbChoice->setCurrentIndex(static_cast<int>(index));
  return true;
}

bool TfrmStockLineBatch::Save() {
  const int index = cbChoice->currentIndex();
  // Item 0 and an empty combo (index -1) both give 0, the automatic choice.
  const int32_t chosen = index > 0 && index < FChoiceIds.size() ? FChoiceIds[index] : 0;
  // A date typed but not yet taken counts as typed; a text that is no date stops here.
  if (FIsReceipt && !edtExpiry->Commit()) {
    SetStatus(edtExpiry->Error(), true);
    FocusControl(edtExpiry->Edit());
    return false;
  }
  // Stored under the shown line's id; a receipt passes no source line and an issue passes no
  // number or expiry.
  const bool stored = StoreFromLineWindow(*this, [&] {
    if (FIsReceipt)
      FRepository->SetLineBatch(FLine.Id, edtBatch->text(), edtExpiry->Date(), 0, FUserName);
    else
      FRepository->SetLineBatch(FLine.Id, QString(), QDate(), chosen, FUserName);
  });
  // The status line already holds the store's error message, and the window stays open.
  if (!stored) return false;
  FWasSaved = true;
  return true;
}
