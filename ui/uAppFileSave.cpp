/*
 * Asks for a save path through one process-wide function slot. Execute calls the installed
 * function if there is one, and otherwise a Qt save dialog parented to the main form. Request
 * builds the request, turning a pipe-separated filter string into Qt filters through NameFilters.
 * SetDialog swaps the slot and hands back the old function so that a caller can restore it.
 */
#include "ui/uAppFileSave.h"

#include "ui/uAppMainForm.h"
#include "ui/uAppModal.h"

#include <QDir>
#include <QFileDialog>

namespace {

// A function-local static, so Execute and SetDialog share one slot from first use; an empty
// function means the standard dialog.
TAppSaveDialogFunc& SaveDialog() {
  static TAppSaveDialogFunc dialog;
  return dialog;
}

QString StandardDialog(const TAppSaveRequest& ARequest) {
  QFileDialog dialog(TAppMainForm::Get(), ARequest.Title);
  dialog.setObjectName(QStringLiteral("SaveFileDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The request says whether to confirm, while Qt's option says whether not to, hence the
  // negation.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !ARequest.ConfirmOverwrite);
  if (!ARequest.NameFilters.isEmpty()) dialog.setNameFilters(ARequest.NameFilters);
  if (!ARequest.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(ARequest.DefaultSuffix);
  if (!ARequest.FileName.isEmpty()) dialog.selectFile(ARequest.FileName);
  if (TAppModal::Execute(dialog) != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen.first());
}

} // namespace

QStringList TAppFileSave::NameFilters(const QString& AFilter) {
  QStringList result;
  if (AFilter.isEmpty()) return result;
  const QStringList parts = AFilter.split(QLatin1Char('|'));
  // Steps over name and mask pairs; with parts "A|*.a|B" the loop stops at i = 2 because 3 is not
  // less than 3, so B is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString name = parts[i].trimmed();
    const QString mask = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
    // A name "XML (*.xml)" with mask "*.xml" already ends with "(*.xml)" and is kept as it is; a
    // name "XML" becomes "XML (*.xml)"; a mask "*.a;*.b" becomes "*.a *.b".
    if (name.endsWith(QStringLiteral("(") + mask + QStringLiteral(")")))
      result << name;
    else
      result << name + QStringLiteral(" (") + mask + QStringLiteral(")");
  }
  return result;
}

TAppSaveRequest TAppFileSave::Request(const QString& ATitle, const QString& AFileName, const QString& ADefaultSuffix,
                                      const QString& AFilter, bool AConfirmOverwrite) {
  TAppSaveRequest request;
  request.Title = ATitle;
  request.FileName = AFileName;
  request.DefaultSuffix = ADefaultSuffix;
  request.NameFilters = NameFilters(AFilter);
  request.ConfirmOverwrite = AConfirmOverwrite;
  return request;
}

QString TAppFileSave::Execute(const TAppSaveRequest& ARequest) {
  const TAppSaveDialogFunc& dialog = SaveDialog();
  return dialog ? dialog(ARequest) : StandardDialog(ARequest);
}

TAppSaveDialogFunc TAppFileSave::SetDialog(TAppSaveDialogFunc ADialog) {
  // Moving out of the slot before assigning the new function lets the old one go back to the
  // caller.
  TAppSaveDialogFunc previous = std::move(SaveDialog());
  SaveDialog() = std::move(ADialog);
  return previous;
}
