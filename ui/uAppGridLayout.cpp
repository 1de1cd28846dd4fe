/*
 * Keeps each grid view's arrangement across runs and gives its header a context menu. SetupForm
 * collects a window's views, attaches a header menu to each and creates one saver on the window
 * holding an entry per view; each entry records the column set and the default layout before any
 * stored layout is applied over it. A stored layout is one compact JSON text plus the density it
 * was saved at, under a key built from the program, the window class and a name that, for
 * automatic entries, carries a hash of the column set. The saver writes every entry whose column
 * set is unchanged when the window is hidden, deferred-deleted or destroyed, and Reset puts the
 * captured default back and deletes the stored key.
 */
#include "ui/uAppGridLayout.h"

#include "common/uFormat.h"
#include "platform/uPlatformSettings.h"
#include "ui/uAppFormState.h"
#include "ui/uAppGridControl.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppGridView.h"
#include "ui/uAppScale.h"

#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

const QString KSaverName = QStringLiteral("AppGridLayoutSaver");
const QString KMenuName = QStringLiteral("AppGridHeaderMenu");
const QString KBuiltInViewName = QStringLiteral("grdView");
const QString KSourceDpi = QStringLiteral("SourceDPI");
const QString KLayout = QStringLiteral("Uklad");

// Read only through Enabled, and it governs only entries whose Key and Name were not set by the
// caller.
bool GEnabled = true;

// An explicit entry restores and saves even while automatic persistence is switched off.
bool PersistenceOn(const TAppGridLayoutEntry& AEntry) { return AEntry.Explicit || TAppGridLayout::Enabled(); }

// Left rotation; every caller passes K between 4 and 25, so the right shift by 32 - K stays below
// the word width.
uint32_t Rot(uint32_t X, int K) { return (X << K) | (X >> (32 - K)); }

// Mixes the three lanes after each full 12-byte block; each lane feeds the next, so every input
// byte reaches every lane.
void Mix(uint32_t& A, uint32_t& B, uint32_t& C) {
  A -= C; A ^= Rot(C, 4);  C += B;
  B -= A; B ^= Rot(A, 6);  A += C;
  C -= B; C ^= Rot(B, 8);  B += A;
  A -= C; A ^= Rot(C, 16); C += B;
  B -= A; B ^= Rot(A, 19); A += C;
  C -= B; C ^= Rot(B, 4);  B += A;
}

// Final avalanche over the three lanes; only C is returned by the hash.
void Final(uint32_t& A, uint32_t& B, uint32_t& C) {
  C ^= B; C -= Rot(B, 14);
  A ^= C; A -= Rot(C, 11);
  B ^= A; B -= Rot(A, 25);
  C ^= B; C -= Rot(B, 16);
  A ^= C; A -= Rot(C, 4);
  B ^= A; B -= Rot(A, 14);
  C ^= B; C -= Rot(B, 24);
}

// Little-endian word of up to four bytes.
uint32_t Word(const uint8_t* AKey, size_t ACount) {
  // Assembles low byte first: the bytes 01 02 with count 2 give 0x0201, and a count below 4 leaves
  // the high bytes zero.
  uint32_t word = 0;
  for (size_t i = 0; i < ACount; ++i) word |= static_cast<uint32_t>(AKey[i]) << (8 * i);
  return word;
}

// Depth-first walk in child order, which fixes the "Lista" numbering in SetupForm; top-level
// children such as dialogs are skipped together with all widgets below them.
std::vector<TAppGridView*> CollectViews(QWidget* AForm) {
  std::vector<TAppGridView*> views;
  const std::function<void(QWidget*)> walk = [&](QWidget* AParent) {
    for (QObject* child : AParent->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (!widget || widget->isWindow()) continue;
      if (auto* view = qobject_cast<TAppGridView*>(widget)) views.push_back(view);
      walk(widget);
    }
  };
  walk(AForm);
  return views;
}

// Counts columns in creation order that are both shown and open to the user; CanHide and the menu
// use it so that the last one cannot be hidden.
int VisibleCustomizableCount(const TAppGridView* AView) {
  int count = 0;
  for (const TAppGridColumn* column : AView->Data()->Columns())
    if (column->Visible() && column->VisibleForCustomization()) ++count;
  return count;
}

// Doubles each ampersand so the caption shows it instead of marking a shortcut: "A&B" becomes
// "A&&B".
QString MenuCaption(QString AText) { return AText.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

// All three lanes start from the seed plus the length. Whole 12-byte blocks are mixed only while
// more than 12 bytes remain, so a non-empty key always leaves a tail of 1 to 12 bytes for Final:
// 14 bytes mix one block, then add the last 2 to A alone.
uint32_t AppHashLittle(const void* AKey, size_t ALength, uint32_t AInitVal) {
  const auto* key = static_cast<const uint8_t*>(AKey);
  uint32_t a, b, c;
  a = b = c = 0xdeadbeefu + static_cast<uint32_t>(ALength) + AInitVal;
  while (ALength > 12) {
    a += Word(key, 4);
    b += Word(key + 4, 4);
    c += Word(key + 8, 4);
    Mix(a, b, c);
    ALength -= 12;
    key += 12;
  }
  // The tail is empty only when the key itself is empty; then the seed comes back without Final.
  if (ALength == 0) return c;
  a += Word(key, qMin<size_t>(ALength, 4));
  if (ALength > 4) b += Word(key + 4, qMin<size_t>(ALength - 4, 4));
  if (ALength > 8) c += Word(key + 8, ALength - 8);
  Final(a, b, c);
  return c;
}

// ---------------------------------------------------------------------------------------------------------
// Entry

void TAppGridLayoutEntry::Capture() {
  // Captured before any restore, so Default is the design layout and Columns the text SaveAllowed
  // and Reset later compare against.
  Columns = TAppGridLayout::ColumnSetText(View);
  Offered.clear();
  for (int i = 0; i < View->ColumnCount(); ++i)
    if (const TAppGridColumn* column = View->Column(i); column && column->Visible()) Offered.push_back(column->Id());
  // The hash is taken with the columns visible at capture; SetupForm resets Name before every
  // Capture, so the suffix never builds up.
  if (!Explicit) Name += QLatin1Char('_') + TAppGridLayout::ColumnSetHash(View);
  Default = TAppGridLayout::Read(View);
}

// Refuses once the view is gone or its column set text changed, so a layout is never written under
// a name made for other columns.
bool TAppGridLayoutEntry::SaveAllowed() const {
  return View && PersistenceOn(*this) && TAppGridLayout::ColumnSetText(View) == Columns;
}

// ---------------------------------------------------------------------------------------------------------
// Saver

TAppGridLayoutSaver::TAppGridLayoutSaver(QWidget* AForm) : QObject(AForm) {
  // The fixed object name is what Find looks for among the window's direct children.
  setObjectName(KSaverName);
  AForm->installEventFilter(this);
}

// A last save on destruction; entries whose view is already gone fail SaveAllowed and are skipped.
TAppGridLayoutSaver::~TAppGridLayoutSaver() { SaveAll(); }

TAppGridLayoutSaver* TAppGridLayoutSaver::Find(const QWidget* AForm) {
  return AForm ? AForm->findChild<TAppGridLayoutSaver*>(KSaverName, Qt::FindDirectChildrenOnly) : nullptr;
}

TAppGridLayoutSaver* TAppGridLayoutSaver::Ensure(QWidget* AForm) {
  if (!AForm) return nullptr;
  TAppGridLayoutSaver* saver = Find(AForm);
  // Reusing the found saver keeps a window at one saver however often SetupForm runs.
  return saver ? saver : new TAppGridLayoutSaver(AForm);
}

TAppGridLayoutEntry* TAppGridLayoutSaver::EntryOf(const TAppGridView* AView) const {
  for (const auto& entry : FEntries)
    if (entry->View == AView) return entry.get();
  return nullptr;
}

TAppGridLayoutEntry* TAppGridLayoutSaver::Add(TAppGridView* AView) {
  auto entry = std::make_unique<TAppGridLayoutEntry>();
  entry->View = AView;
  entry->Grid = AView->Grid();
  // Either the view or its grid dying drops the entry, so no save touches a half-destroyed view.
  connect(AView, &QObject::destroyed, this, &TAppGridLayoutSaver::Forget);
  if (entry->Grid) connect(entry->Grid.data(), &QObject::destroyed, this, &TAppGridLayoutSaver::Forget);
  FEntries.push_back(std::move(entry));
  return FEntries.back().get();
}

void TAppGridLayoutSaver::Forget(QObject* AObject) {
  // Also sweeps any entry whose view pointer has already gone null, whatever object was destroyed.
  std::erase_if(FEntries, [AObject](const auto& AEntry) {
    return AEntry->View.isNull() || AEntry->View == AObject || AEntry->Grid == AObject;
  });
}

void TAppGridLayoutSaver::SaveAll() {
  for (const auto& entry : FEntries) {
    // A failure while storing one view is swallowed, so the remaining views still save and neither
    // the destructor nor the event filter throws.
    try {
      if (entry->SaveAllowed()) TAppGridLayout::Store(entry->View, entry->Key, entry->Name);
    } catch (...) {
    }
  }
}

bool TAppGridLayoutSaver::eventFilter(QObject* AObject, QEvent* AEvent) {
  // Views die before this child of the window, so the layouts are saved whenever the window is hidden
  // (closed, or its tab left) and when it is about to be deleted.
  if (AObject == parent() && (AEvent->type() == QEvent::Hide || AEvent->type() == QEvent::DeferredDelete)) SaveAll();
  // The window's own handling of the event always goes on.
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Header menu

TAppGridHeaderMenu::TAppGridHeaderMenu(TAppGridView* AView) : QObject(AView), FView(AView) {
  setObjectName(KMenuName);
  // Built once and parented to the view, so it dies with it; Build refills it on each request.
  FMenu = new QMenu(AView);
  FMenu->setObjectName(QStringLiteral("pmGridHeader"));
  // Watches both the header and its viewport, as the context menu request may reach either.
  AView->header()->installEventFilter(this);
  AView->header()->viewport()->installEventFilter(this);
}

TAppGridHeaderMenu* TAppGridHeaderMenu::Find(const TAppGridView* AView) {
  return AView ? AView->findChild<TAppGridHeaderMenu*>(KMenuName, Qt::FindDirectChildrenOnly) : nullptr;
}

TAppGridHeaderMenu* TAppGridHeaderMenu::Attach(TAppGridView* AView) {
  if (!AView) return nullptr;
  TAppGridHeaderMenu* menu = Find(AView);
  return menu ? menu : new TAppGridHeaderMenu(AView);
}

bool TAppGridHeaderMenu::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AEvent->type() != QEvent::ContextMenu) return false;
  auto* event = static_cast<QContextMenuEvent*>(AEvent);
  // Keyboard-invoked requests go on to the header's own menu.
  if (event->reason() != QContextMenuEvent::Mouse) return false;
  QHeaderView* header = FView->header();
  const QPoint pos = header->viewport()->mapFromGlobal(event->globalPos());
  TAppGridColumn* column = FView->ColumnAtPosition(header->logicalIndexAt(pos));
  // A click outside the viewport or beside every section yields no column and passes the event on.
  if (!column || !header->viewport()->rect().contains(pos)) return false;
  Q_UNUSED(AObject);
  Build(column)->popup(event->globalPos());
  return true;
}

QMenu* TAppGridHeaderMenu::Build(TAppGridColumn* AColumn) {
  FMenu->clear();
  // Submenus from the previous Build stay children of the menu after clear, so they are deleted
  // here.
  qDeleteAll(FMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
  const TAppGridLayoutSaver* saver = TAppGridLayoutSaver::Find(FView->window());
  // With no saver or no entry for this view, every customizable column is offered and Reset is
  // disabled.
  const TAppGridLayoutEntry* entry = saver ? saver->EntryOf(FView) : nullptr;
  TAppGridView* view = FView;

  QAction* hide = FMenu->addAction(MenuCaption(Format(QStringLiteral("Ukryj kolumnę „%s”"), AColumn->Caption())));
  hide->setObjectName(QStringLiteral("miHideColumn"));
  hide->setEnabled(TAppGridLayout::CanHide(AColumn));
  // The guard makes the action a no-op if the column is deleted while the menu is still open.
  QPointer<TAppGridColumn> target = AColumn;
  connect(hide, &QAction::triggered, FMenu, [target] {
    if (target) TAppGridLayout::SetColumnVisible(target, false);
  });

  QMenu* columns = FMenu->addMenu(QStringLiteral("Kolumny"));
  columns->setObjectName(QStringLiteral("pmColumns"));
  // With only one visible customizable column, its checked item is disabled so it cannot be
  // hidden.
  const bool several = VisibleCustomizableCount(view) > 1;
  for (int i = 0; i < view->ColumnCount(); ++i) {
    TAppGridColumn* column = view->Column(i);
    if (!column || !column->VisibleForCustomization()) continue;
    // A column is offered if shown now or shown at capture; one hidden by design and never shown
    // stays out of the menu.
    const bool offered = !entry || column->Visible() ||
                         std::find(entry->Offered.begin(), entry->Offered.end(), column->Id()) != entry->Offered.end();
    if (!offered) continue;
    QAction* item = columns->addAction(MenuCaption(column->Caption()));
    item->setCheckable(true);
    item->setChecked(column->Visible());
    item->setEnabled(!column->Visible() || several);
    QPointer<TAppGridColumn> guarded = column;
    connect(item, &QAction::triggered, FMenu, [guarded] {
      if (guarded) TAppGridLayout::SetColumnVisible(guarded, !guarded->Visible());
    });
  }
  columns->setEnabled(!columns->isEmpty());
  FMenu->addSeparator();
  QAction* fit = FMenu->addAction(QStringLiteral("Dopasuj szerokość kolumn"));
  fit->setObjectName(QStringLiteral("miBestFit"));
  // The raw view is captured; the actions belong to the menu, which is a child of the view.
  connect(fit, &QAction::triggered, FMenu, [view] { TAppGridLayout::BestFit(view); });
  QAction* reset = FMenu->addAction(QStringLiteral("Przywróć układ domyślny"));
  reset->setObjectName(QStringLiteral("miResetLayout"));
  reset->setEnabled(entry != nullptr);
  connect(reset, &QAction::triggered, FMenu, [view] { TAppGridLayout::Reset(view); });
  return FMenu;
}

// ---------------------------------------------------------------------------------------------------------
// Routines

bool TAppGridLayout::Enabled() { return GEnabled; }

void TAppGridLayout::SetEnabled(bool AEnabled) { GEnabled = AEnabled; }

// Safe to call again: a view already registered with an unchanged column set is skipped, so its
// stored layout is applied only once.
void TAppGridLayout::SetupForm(QWidget* AForm) {
  if (!AForm) return;
  const std::vector<TAppGridView*> views = CollectViews(AForm);
  if (views.empty()) return;
  TAppGridLayoutSaver* saver = TAppGridLayoutSaver::Ensure(AForm);
  for (size_t i = 0; i < views.size(); ++i) {
    TAppGridView* view = views[i];
    TAppGridHeaderMenu::Attach(view);
    // Views without columns or grid still get the header menu but no entry.
    if (view->ColumnCount() == 0 || !view->Grid()) continue;
    TAppGridLayoutEntry* entry = saver->EntryOf(view);
    // A registered view whose columns changed falls through and is captured and restored afresh.
    if (entry && ColumnSetText(view) == entry->Columns) continue;
    if (!entry) entry = saver->Add(view);
    if (!entry->Explicit) {
      entry->Key = QStringLiteral("Listy\\") + TAppFormState::ProgramName() + QLatin1Char('\\') +
                   QString::fromLatin1(AForm->metaObject()->className());
      // The grid control's own name for its view names nothing: such views count by position.
      const QString own = view->objectName();
      // The number comes from the position among all collected views, skipped ones included: an
      // unnamed third view is "Lista3".
      entry->Name = own.isEmpty() || own == KBuiltInViewName ? QStringLiteral("Lista%1").arg(i + 1) : own;
    }
    entry->Capture();
    // Summaries are rebuilt only when a stored layout was actually applied.
    if (PersistenceOn(*entry) && RestoreGrid(view, entry->Key, entry->Name)) TAppGridGrouping::RebuildSummaries(view);
  }
}

bool TAppGridLayout::Reset(TAppGridView* AView) {
  if (!AView) return false;
  TAppGridLayoutSaver* saver = TAppGridLayoutSaver::Find(AView->window());
  TAppGridLayoutEntry* entry = saver ? saver->EntryOf(AView) : nullptr;
  if (!entry || ColumnSetText(AView) != entry->Columns) return false;
  // Apply runs inside an update bracket, and the catch ends it before rethrowing so the update
  // count stays balanced.
  AView->BeginUpdate();
  try {
    Apply(AView, entry->Default);
  } catch (...) {
    AView->EndUpdate();
    throw;
  }
  AView->EndUpdate();
  TAppGridGrouping::RebuildSummaries(AView);
  // Only the stored key is deleted; a later SaveAll may still write the current layout again.
  if (PersistenceOn(*entry)) TAppFormState::DeleteKey(LayoutKey(entry->Key, entry->Name));
  return true;
}

QString TAppGridLayout::ColumnSetText(const TAppGridView* AView) {
  QString text = QString::number(AView->ColumnCount());
  // Creation order, not display order: moving or hiding columns leaves the text alone, while
  // renaming or adding one changes it.
  for (const TAppGridColumn* column : AView->Data()->Columns()) text += QLatin1Char('|') + column->Caption();
  return text;
}

QString TAppGridLayout::ColumnSetHash(const TAppGridView* AView) {
  // The visible ids follow the view's current column order, so "2|Kod|Nazwa" with both shown in
  // order gives "2|Kod|Nazwa#|0|1" before hashing, if their ids are 0 and 1.
  QString text = ColumnSetText(AView) + QLatin1Char('#');
  for (int i = 0; i < AView->ColumnCount(); ++i)
    if (const TAppGridColumn* column = AView->Column(i); column && column->Visible())
      text += QLatin1Char('|') + QString::number(column->Id());
  return HashText(text);
}

QString TAppGridLayout::HashText(const QString& AText) {
  QByteArray bytes;
  bytes.reserve(AText.size() * 2);
  for (const QChar ch : AText) {
    // Each UTF-16 unit is fed low byte first, so the bytes do not depend on the host's byte order.
    bytes.append(static_cast<char>(ch.unicode() & 0xFF));
    bytes.append(static_cast<char>(ch.unicode() >> 8));
  }
  const uint32_t hash = AppHashLittle(bytes.constData(), static_cast<size_t>(bytes.size()), 0);
  // Zero-padded to eight digits: a hash of 0x1A gives "0000001A".
  return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper();
}

TAppGridLayoutData TAppGridLayout::Read(const TAppGridView* AView) {
  TAppGridLayoutData layout;
  for (const TAppGridColumn* column : AView->Data()->Columns())
    layout.Columns.push_back({column->Id(), AView->ColumnIndex(column), column->Width(), column->Visible()});
  if (const TAppGridColumn* sorted = AView->SortColumn()) {
    layout.SortColumn = sorted->Id();
    layout.SortDescending = AView->SortOrder() == Qt::DescendingOrder;
  }
  for (const TAppGridColumn* column : AView->GroupedColumns())
    layout.Groups.emplace_back(column->Id(), AView->GroupOrder(column) == Qt::DescendingOrder);
  return layout;
}

// Places columns by ascending stored index at consecutive places, skipping ids the view no longer
// has: stored indexes 0, 2 and 5 land at places 0, 1 and 2.
void TAppGridLayout::Apply(TAppGridView* AView, const TAppGridLayoutData& ALayout) {
  const auto byId = [AView](int AId) -> TAppGridColumn* {
    for (TAppGridColumn* column : AView->Data()->Columns())
      if (column->Id() == AId) return column;
    return nullptr;
  };
  std::vector<TAppGridColumnLayout> ordered = ALayout.Columns;
  std::sort(ordered.begin(), ordered.end(), [](const auto& A, const auto& B) { return A.Index < B.Index; });
  int place = 0;
  for (const TAppGridColumnLayout& item : ordered) {
    TAppGridColumn* column = byId(item.Id);
    if (!column) continue;
    column->SetVisible(item.Visible);
    // A negative width, as ParseLayout yields for a missing one, keeps the column's current width.
    if (item.Width >= 0) column->SetWidth(item.Width);
    AView->MoveColumn(column, place++);
  }
  // Grouping is rebuilt from scratch in stored order, outermost first; ids that no longer exist
  // are dropped.
  AView->ClearGrouping();
  for (const auto& [id, descending] : ALayout.Groups)
    if (TAppGridColumn* column = byId(id))
      AView->GroupBy(column, -1, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  // A sort id of -1 or of a vanished column finds nothing and clears sorting.
  if (TAppGridColumn* sorted = byId(ALayout.SortColumn))
    AView->SortBy(sorted, ALayout.SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  else
    AView->ClearSorting();
}

bool TAppGridLayout::CanHide(const TAppGridColumn* AColumn) {
  return AColumn && AColumn->Visible() && AColumn->VisibleForCustomization() &&
         VisibleCustomizableCount(AColumn->View()) > 1;
}

bool TAppGridLayout::SetColumnVisible(TAppGridColumn* AColumn, bool AVisible) {
  // Hidden-by-design columns, unchanged states and hiding the last visible customizable column all
  // return false without touching the column.
  if (!AColumn || !AColumn->VisibleForCustomization() || AColumn->Visible() == AVisible) return false;
  if (!AVisible && !CanHide(AColumn)) return false;
  AColumn->SetVisible(AVisible);
  return true;
}

void TAppGridLayout::BestFit(TAppGridView* AView) {
  for (const TAppGridColumn* column : AView->Data()->Columns())
    if (column->Visible()) AView->resizeColumnToContents(column->Position());
}

QString TAppGridLayout::LayoutKey(const QString& AKey, const QString& AName) {
  return AKey + QStringLiteral("\\Listy1\\") + AName;
}

int TAppGridLayout::ViewDensity(const TAppGridView* AView) {
  const QScreen* screen = AView->screen();
  // 96 when the view has no screen; the window scale is a percentage: 96 dpi at 125 gives 120.
  const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
  return TAppScale::MulDiv(dpi, TAppScale::FormScale(AView), 100);
}

bool TAppGridLayout::DensityMatches(int APixelsPerInch, int AScale, int ASourceDpi) {
  // Values below 1, such as the 0 RestoreGrid passes for a view without grid, always match.
  if (APixelsPerInch < 1) return true;
  // Divides the window scale back out and accepts the stored density within 1 of that base at 100,
  // 125 or 150 %: 120 at scale 125 gives base 96, so a stored 120 or 144 matches and 110 does not.
  const int base = TAppScale::MulDiv(APixelsPerInch, 100, AScale > 0 ? AScale : 100);
  for (int k : {100, 125, 150})
    if (qAbs(ASourceDpi - TAppScale::MulDiv(base, k, 100)) <= 1) return true;
  return false;
}

namespace {

// The layout as one text, widths in pixels at the stored density: one write per view, whatever its
// columns, so that saving at every hide stays cheap.
QString LayoutText(const TAppGridLayoutData& ALayout, int ADensity) {
  QJsonArray columns, groups;
  for (const TAppGridColumnLayout& column : ALayout.Columns)
    columns.append(QJsonArray{column.Id, column.Index, TAppScale::MulDiv(column.Width, ADensity, 96), column.Visible});
  for (const auto& [id, descending] : ALayout.Groups) groups.append(QJsonArray{id, descending});
  const QJsonObject root{{QStringLiteral("kolumny"), columns},
                         {QStringLiteral("sortowanie"), QJsonArray{ALayout.SortColumn, ALayout.SortDescending}},
                         {QStringLiteral("grupy"), groups}};
  return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// False for a text that is no layout.
bool ParseLayout(const QString& AText, int ASourceDpi, TAppGridLayoutData& ALayout) {
  const QJsonDocument document = QJsonDocument::fromJson(AText.toUtf8());
  // Anything but a JSON object, including empty or unparsable text, is rejected.
  if (!document.isObject()) return false;
  const QJsonObject root = document.object();
  for (const QJsonValue& value : root.value(QStringLiteral("kolumny")).toArray()) {
    const QJsonArray item = value.toArray();
    // One malformed column item rejects the whole text, though earlier columns are already
    // appended to ALayout.
    if (item.size() != 4) return false;
    const int width = item[2].toInt(-1);
    ALayout.Columns.push_back({item[0].toInt(), item[1].toInt(),
                               width < 0 ? -1 : ASourceDpi > 0 ? TAppScale::MulDiv(width, 96, ASourceDpi) : width,
                               item[3].toBool(true)});
  }
  const QJsonArray sort = root.value(QStringLiteral("sortowanie")).toArray();
  // A missing or malformed sort pair means unsorted.
  ALayout.SortColumn = sort.size() == 2 ? sort[0].toInt(-1) : -1;
  ALayout.SortDescending = sort.size() == 2 && sort[1].toBool();
  for (const QJsonValue& value : root.value(QStringLiteral("grupy")).toArray()) {
    const QJsonArray item = value.toArray();
    // Malformed group items are skipped one by one instead of rejecting the layout.
    if (item.size() == 2) ALayout.Groups.emplace_back(item[0].toInt(), item[1].toBool());
  }
  return true;
}

}  // namespace

void TAppGridLayout::Store(const TAppGridView* AView, const QString& AKey, const QString& AName) {
  const QString key = LayoutKey(AKey, AName);
  // The whole key is deleted first, so no value from an older layout survives the write.
  TAppFormState::DeleteKey(key);
  const int density = ViewDensity(AView);
  // Values sit one level below LayoutKey, in a subkey named after the layout again.
  TPlatformSettings values(key + QLatin1Char('\\') + AName);
  values.WriteInteger(KSourceDpi, density);
  values.WriteString(KLayout, LayoutText(Read(AView), density));
}

bool TAppGridLayout::RestoreGrid(TAppGridView* AView, const QString& AKey, const QString& AName) {
  const QString key = LayoutKey(AKey, AName);
  if (!TAppFormState::KeyExists(key)) return false;
  const TPlatformSettings values(key + QLatin1Char('\\') + AName);
  const int source = values.ReadInteger(KSourceDpi).value_or(0);
  // A view without grid gets density 0, which DensityMatches always accepts.
  const int density = AView->Grid() ? ViewDensity(AView) : 0;
  if (source > 0 && !DensityMatches(density, TAppScale::FormScale(AView), source)) {
    // A layout saved at another density is deleted, so later runs go back to the default.
    TAppFormState::DeleteKey(key);
    return false;
  }
  TAppGridLayoutData layout;
  if (!ParseLayout(values.ReadString(KLayout).value_or(QString()), source, layout)) return false;
  try {
    Apply(AView, layout);
  } catch (...) {
    // An exception while applying reports no restore, so SetupForm skips the summary rebuild.
    return false;
  }
  return true;
}
