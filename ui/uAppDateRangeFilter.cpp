/*
 * Runs a date filter made of an optional date-kind combo, a preset combo and two date edits placed
 * into a layout group. It raises Changed when the user or the code changes what is filtered.
 * Picking a preset fills both dates; editing a date switches the preset to drpCustom and pulls the
 * other date along, so From never lies after To. A counter, raised around every programmatic
 * change, keeps the controls' own signals out of the handlers and holds Changed back, so each
 * public setter emits it once, at the end.
 */
#include "ui/uAppDateRangeFilter.h"

#include "common/uException.h"
#include "ui/uAppEditors.h"
#include "ui/uAppLayout.h"

#include <QComboBox>

namespace {

// Holds the filter's update counter up for one block.
class TUpdating {
public:
  // A counter rather than a flag lets guarded blocks nest, and the destructor lowers it even when
  // the block throws.
  explicit TUpdating(int& ACounter) : FCounter(ACounter) { ++FCounter; }
  ~TUpdating() { --FCounter; }
  TUpdating(const TUpdating&) = delete;
  TUpdating& operator=(const TUpdating&) = delete;

private:
  int& FCounter;
};

void Place(TAppLayoutGroup* AParent, QWidget* AControl, const QString& ACaption) {
  TAppLayoutItem* item = AParent->AddItem(AControl, ACaption);
  item->SetAlignHorz(ahLeft);
  item->SetAlignVert(avTop);
}

} // namespace

TAppDateRangeFilter::TAppDateRangeFilter(QObject* AOwner, TAppLayoutGroup* AParent, const QString& ACaption,
                                         TAppDateRangePreset APreset, const QStringList& ADateKinds,
                                         const QDate& AToday)
    : QObject(AOwner) {
  if (!AParent)
    throw EArgumentNilException(QStringLiteral("Filtr dat wymaga grupy układu okna."));
  // An invalid day falls back to the current date, so the presets always have a reference day.
  FToday = AToday.isValid() ? AToday : QDate::currentDate();
  // Held for the whole constructor, so the closing SetPreset's Notify still sees the counter above
  // zero; no Changed is emitted during construction.
  TUpdating updating(FUpdating);
  // The kind choice appears only with two or more kinds; with fewer, DateKind reports 0.
  if (ADateKinds.size() > 1) {
    FKind = new QComboBox;
    FKind->setObjectName(QStringLiteral("DateKind"));
    FKind->addItems(ADateKinds);
    FKind->setFixedWidth(110);
    FKind->setCurrentIndex(0);
    Place(AParent, FKind, QStringLiteral("Data:"));
    connect(FKind, &QComboBox::currentIndexChanged, this, [this] { Notify(); });
  }
  FPreset = new QComboBox;
  FPreset->setObjectName(QStringLiteral("DatePreset"));
  // Items are added in enum order, so a combo index equals its preset value; Preset and
  // SelectPreset rely on this.
  for (int p = drpAll; p <= drpCustom; ++p)
    FPreset->addItem(AppDateRangePresetText(static_cast<TAppDateRangePreset>(p)));
  FPreset->setMaxVisibleItems(10);
  FPreset->setFixedWidth(140);
  Place(AParent, FPreset, ACaption);
  FFrom = new TAppDateEdit;
  FFrom->setObjectName(QStringLiteral("DateFrom"));
  FFrom->setFixedWidth(110);
  Place(AParent, FFrom, QStringLiteral("Od:"));
  FTo = new TAppDateEdit;
  FTo->setObjectName(QStringLiteral("DateTo"));
  FTo->setFixedWidth(110);
  Place(AParent, FTo, QStringLiteral("Do:"));
  connect(FPreset, &QComboBox::activated, this, &TAppDateRangeFilter::PresetPicked);
  connect(FFrom, &TAppDateEdit::DateChanged, this, &TAppDateRangeFilter::FromEdited);
  connect(FTo, &TAppDateEdit::DateChanged, this, &TAppDateRangeFilter::ToEdited);
  SetPreset(APreset);
}

TAppLayoutGroup* TAppDateRangeFilter::AddPanel(TAppLayoutGroup* AParent, int AIndex) {
  if (!AParent)
    throw EArgumentNilException(QStringLiteral("Filtr dat wymaga grupy układu okna."));
  TAppLayoutGroup* panel = AParent->AddGroup(ldHorizontal, QString(), AIndex);
  panel->setObjectName(QStringLiteral("grpDateFilter"));
  panel->SetHidden(true);
  panel->SetShowBorder(false);
  panel->SetAlignHorz(ahClient);
  panel->SetAlignVert(avTop);
  return panel;
}

TAppDateRange TAppDateRangeFilter::Range() const { return TAppDateRange::Make(FFrom->Date(), FTo->Date()); }

void TAppDateRangeFilter::SetRange(const TAppDateRange& ARange) {
  {
    TUpdating updating(FUpdating);
    SelectPreset(ARange.IsAll() ? drpAll : drpCustom);
    FFrom->SetDate(ARange.DateFrom);
    FTo->SetDate(ARange.DateTo);
  }
  Notify();
}

TAppDateRangePreset TAppDateRangeFilter::Preset() const {
  const int index = FPreset->currentIndex();
  // An index outside the enum, such as -1 with nothing selected, reads as drpCustom.
  return index < drpAll || index > drpCustom ? drpCustom : static_cast<TAppDateRangePreset>(index);
}

void TAppDateRangeFilter::SetPreset(TAppDateRangePreset APreset) {
  {
    TUpdating updating(FUpdating);
    SelectPreset(APreset);
    // drpCustom keeps the current dates; only the preset shown changes.
    if (APreset != drpCustom) {
      const TAppDateRange range = TAppDateRange::ForPreset(APreset, FToday);
      FFrom->SetDate(range.DateFrom);
      FTo->SetDate(range.DateTo);
    }
  }
  Notify();
}

int TAppDateRangeFilter::DateKind() const { return FKind ? qMax(0, FKind->currentIndex()) : 0; }

void TAppDateRangeFilter::SetDateKind(int AIndex) {
  // Out-of-range and unchanged indices return without emitting Changed.
  if (!FKind || AIndex < 0 || AIndex >= FKind->count() || AIndex == FKind->currentIndex())
    return;
  {
    TUpdating updating(FUpdating);
    FKind->setCurrentIndex(AIndex);
  }
  Notify();
}

void TAppDateRangeFilter::SetDateFrom(const QDate& ADate) {
  {
    TUpdating updating(FUpdating);
    FFrom->SetDate(ADate);
  }
  // Runs through FromEdited, so the change acts like a user edit: the preset becomes drpCustom, To
  // is adjusted and Changed is emitted once.
  FromEdited();
}

void TAppDateRangeFilter::SetDateTo(const QDate& ADate) {
  {
    TUpdating updating(FUpdating);
    FTo->SetDate(ADate);
  }
  ToEdited();
}

void TAppDateRangeFilter::PresetPicked(int AIndex) {
  // Picking drpCustom itself leaves the dates alone; any other pick fills them from the preset.
  if (FUpdating > 0 || AIndex < drpAll || AIndex >= drpCustom)
    return;
  SetPreset(static_cast<TAppDateRangePreset>(AIndex));
}

void TAppDateRangeFilter::FromEdited() {
  if (FUpdating > 0)
    return;
  {
    TUpdating updating(FUpdating);
    SelectPreset(drpCustom);
    // Setting From to 10 May while To is 1 May moves To to 10 May; an open side is never adjusted.
    if (FFrom->Date().isValid() && FTo->Date().isValid() && FFrom->Date() > FTo->Date())
      FTo->SetDate(FFrom->Date());
  }
  Notify();
}

void TAppDateRangeFilter::ToEdited() {
  if (FUpdating > 0)
    return;
  {
    TUpdating updating(FUpdating);
    SelectPreset(drpCustom);
    if (FFrom->Date().isValid() && FTo->Date().isValid() && FFrom->Date() > FTo->Date())
      FFrom->SetDate(FTo->Date());
  }
  Notify();
}

void TAppDateRangeFilter::SelectPreset(TAppDateRangePreset APreset) { FPreset->setCurrentIndex(APreset); }

void TAppDateRangeFilter::Notify() {
  if (FUpdating == 0)
    emit Changed(this);
}
