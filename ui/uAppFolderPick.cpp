/*
 * Adds a pick button beside a line edit and runs a folder or file dialog from it. AddButton moves
 * the field's layout item into a new horizontal row, adds a button there and gives it a
 * TPickAction owned by the button. A click calls Execute, which builds a request from the field's
 * text and filter, asks the replaceable dialog function or a standard QFileDialog, and writes a
 * non-empty answer back. An empty filter means folder mode. Update and an event filter on the
 * field keep the action and the button enabled exactly while the field is.
 */
#include "ui/uAppFolderPick.h"

#include "common/uException.h"
#include "ui/uAppFont.h"
#include "ui/uAppIcons.h"
#include "ui/uAppLayout.h"
#include "ui/uAppModal.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Folder mode shows only directories; file mode asks for an existing file, turns each type pair
// into a Qt filter (mask "*.txt;*.log" becomes "(*.txt *.log)") and preselects the file name.
QString StandardDialog(const TAppPickRequest& ARequest) {
  QFileDialog dialog(nullptr, ARequest.Title, ARequest.StartFolder);
  if (ARequest.Folder) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& [name, mask] : ARequest.FileTypes)
      filters << name + QStringLiteral(" (") + QString(mask).replace(QLatin1Char(';'), QLatin1Char(' ')) + QStringLiteral(")");
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!ARequest.FileName.isEmpty()) dialog.selectFile(ARequest.FileName);
  }
  if (TAppModal::Execute(dialog) != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen.first());
}

TAppPickDialogFunc& PickDialog() {
  static TAppPickDialogFunc dialog;
  return dialog;
}

// The part before the last separator (a root keeps its separator); empty without one.
QString FolderPart(const QString& APath) {
  // Both separators count, so Windows and Unix paths split alike.
  const int slash = qMax(APath.lastIndexOf(QLatin1Char('/')), APath.lastIndexOf(QLatin1Char('\\')));
  if (slash < 0) return QString();
  // Roots keep their separator: "/x" gives "/" and "C:\x" gives "C:\", while "C:\a\b" gives
  // "C:\a".
  if (slash == 0 || (slash == 2 && APath[1] == QLatin1Char(':'))) return APath.left(slash + 1);
  return APath.left(slash);
}

bool IsFolder(const QString& APath) { return !APath.isEmpty() && QFileInfo(APath).isDir(); }

} // namespace

TPickAction::TPickAction(QPushButton* AButton, QLineEdit* AEdit, const QString& ATitle, const QString& AFilter)
    : QAction(AButton), FButton(AButton), FEdit(AEdit), FTitle(ATitle), FFilter(AFilter) {
  setText(QStringLiteral("Wybierz..."));
  setToolTip(ATitle);
  setEnabled(true);
  // Triggering the action runs Execute, in addition to the button's clicked connection made in
  // AddButton.
  connect(this, &QAction::triggered, this, [this] { Execute(); });
  // The field's enabled state reaches the button at once, not only at the next Update.
  if (AEdit) AEdit->installEventFilter(this);
}

bool TPickAction::eventFilter(QObject* AObject, QEvent* AEvent) {
  // Only enabled-state changes of the watched field resync; the event is always passed on and
  // never consumed.
  if (AObject == FEdit && AEvent->type() == QEvent::EnabledChange) Update();
  return QAction::eventFilter(AObject, AEvent);
}

bool TPickAction::Update() {
  const bool enabled = FEdit && FEdit->isEnabled();
  setEnabled(enabled);
  // The button is touched only when its state differs from the action's.
  if (FButton && FButton->isEnabled() != enabled) FButton->setEnabled(enabled);
  return true;
}

bool TPickAction::Execute() {
  // FEdit is a QPointer, so a deleted field reads as null here.
  if (!FEdit || !FEdit->isEnabled()) return true;
  const TAppPickRequest request = Request(FEdit->text(), FTitle, FFilter);
  const TAppPickDialogFunc& replaced = PickDialog();
  const QString chosen = replaced ? replaced(request) : StandardDialog(request);
  // Cancel yields an empty string and leaves the text as it is; FEdit is checked again because the
  // modal dialog runs its own event loop.
  if (!chosen.isEmpty() && FEdit) FEdit->setText(chosen);
  return true;
}

TAppPickRequest TPickAction::Request(const QString& AText, const QString& ATitle, const QString& AFilter) {
  TAppPickRequest request;
  // An empty filter selects folder mode, and then file types and the preset name stay empty.
  request.Folder = AFilter.isEmpty();
  request.Title = ATitle;
  request.StartFolder = StartFolder(AText);
  if (!request.Folder) {
    request.FileTypes = FileTypes(AFilter);
    const QString text = AText.trimmed();
    // Only an existing file's bare name is preset; its folder arrives through StartFolder.
    if (!text.isEmpty() && QFileInfo(text).isFile()) request.FileName = QFileInfo(text).fileName();
  }
  return request;
}

QString TPickAction::StartFolder(const QString& AText) {
  QString folder = AText.trimmed();
  // For "/data/in.csv", which is not a folder, "/data" is tried next; if that is no folder either,
  // the result is empty and the dialog picks its own start.
  if (!folder.isEmpty() && !IsFolder(folder)) folder = FolderPart(folder);
  if (!folder.isEmpty() && !IsFolder(folder)) folder.clear();
  return folder;
}

QList<QPair<QString, QString>> TPickAction::FileTypes(const QString& AFilter) {
  QList<QPair<QString, QString>> types;
  if (AFilter.isEmpty()) return types;
  const QStringList parts = AFilter.split(QLatin1Char('|'));
  // Pairs are kept untrimmed; with "A|*.a|B" only (A, *.a) remains.
  for (int i = 0; i + 1 < parts.size(); i += 2) types.append({parts[i], parts[i + 1]});
  return types;
}

TAppPickDialogFunc TPickAction::SetDialog(TAppPickDialogFunc ADialog) {
  TAppPickDialogFunc previous = std::move(PickDialog());
  PickDialog() = std::move(ADialog);
  return previous;
}

QPushButton* TAppFolderPick::AddButton(TAppLayoutItem* AItem, QLineEdit* AEdit, const QString& ATitle,
                                       const QString& AFilter) {
  TAppLayoutGroup* parent = AItem ? AItem->ParentGroup() : nullptr;
  // The check runs before any change to the layout, so a bad call leaves the layout untouched.
  if (!AItem || !AEdit || !parent)
    throw EArgumentException(QStringLiteral("Przycisk wyboru wymaga pola w grupie układu okna."));

  // The row is inserted at the item's index, so it takes the item's place before TakeIn moves the
  // item into it.
  TAppLayoutGroup* row = parent->AddGroup(ldHorizontal, QString(), parent->IndexOf(AItem));
  row->setObjectName(QStringLiteral("grpPick"));
  row->SetHidden(true);
  row->SetShowBorder(false);
  // The row inherits the item's alignment, and the item then stretches to fill the row.
  row->SetAlignHorz(AItem->AlignHorz());
  row->SetAlignVert(AItem->AlignVert());
  row->SetJoinsCaptions(true);
  row->TakeIn(AItem);
  AItem->SetAlignHorz(ahClient);
  AItem->SetAlignVert(avCenter);

  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("btnPick"));
  auto* action = new TPickAction(button, AEdit, ATitle, AFilter);
  button->setText(action->text());
  button->setToolTip(action->toolTip());
  button->setAutoDefault(false);
  // Design pixels 105×25, scaled to the field's window font through TAppFont::Px.
  button->setFixedSize(TAppFont::Px(AEdit, 105), TAppFont::Px(AEdit, 25));
  TAppIcons::LoadGlyph(button, aiFolder, 16);
  QObject::connect(button, &QPushButton::clicked, action, [action] { action->Execute(); });
  TAppLayoutItem* item = row->AddItem(button);
  item->SetAlignHorz(ahLeft);
  item->SetAlignVert(avCenter);
  // Tab moves from the field straight to its button.
  QWidget::setTabOrder(AEdit, button);
  // Syncs the enabled state once at creation, since the event filter reacts only to later changes.
  action->Update();
  return button;
}
