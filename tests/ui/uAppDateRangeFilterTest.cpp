/*
 * Tests the date-range filter widget. The fixture builds each filter into the root group of a
 * layout on a plain form and fixes today in late November, so preset ranges come out predictable.
 * A connected slot counts every Changed signal in Events, and the tests compare that count after
 * each step. The tests check that construction and programmatic kind changes stay silent and that
 * each range, preset or typed edit raises exactly one event. They also check that a reversed bound
 * collapses the range to one day, and that AddPanel places its hidden horizontal group at the
 * requested index.
 */
#include "ui/uAppDateRangeFilter.h"

#include "common/uException.h"
#include "ui/uAppEditors.h"
#include "ui/uAppLayout.h"
#include "uUiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

class TDateRangeFilterTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    // A fresh layout control is built in each SetUp, so every test starts from an empty root
    // group.
    Layout = new TAppLayoutControl(&Form);
  }

  // Builds a filter with no kinds and the this-month preset by default, in the root group, with a
  // fixed late-November today; this month is therefore November 1–30 and last quarter is
  // July–September.
  std::unique_ptr<TAppDateRangeFilter> Make(const QStringList& AKinds = {}, TAppDateRangePreset APreset = drpThisMonth) {
    auto filter = std::make_unique<TAppDateRangeFilter>(nullptr, Layout->Root(), QStringLiteral("Okres:"), APreset,
                                                        AKinds, QDate(2026, 11, 27));
    // Every Changed emission from this filter bumps Events; tests compare against it and reset it
    // to zero between phases.
    QObject::connect(filter.get(), &TAppDateRangeFilter::Changed, [this](TAppDateRangeFilter*) { ++Events; });
    return filter;
  }

  QWidget Form;
  TAppLayoutControl* Layout = nullptr;
  int Events = 0;
};

} // namespace

TEST_F(TDateRangeFilterTest, BuildsQuietlyWithPresetDates) {
  // A null layout group is refused with EArgumentNilException.
  EXPECT_THROW(TAppDateRangeFilter(nullptr, nullptr, QString(), drpAll, {}), EArgumentNilException);
  auto filter = Make({QStringLiteral("Wystawienia")});
  EXPECT_EQ(Events, 0);
  // With only one kind no kind combo is created, so the kind index stays 0 and asking for another
  // index raises no event.
  EXPECT_EQ(filter->KindCombo(), nullptr);
  EXPECT_EQ(filter->DateKind(), 0);
  filter->SetDateKind(1);
  EXPECT_EQ(Events, 0);
  // The preset combo offers eight presets, and this month with the fixed today covers the whole of
  // November.
  EXPECT_EQ(filter->PresetCombo()->count(), 8);
  EXPECT_EQ(filter->PresetCombo()->currentText(), QStringLiteral("Bieżący miesiąc"));
  EXPECT_EQ(filter->Range(), TAppDateRange::Make(QDate(2026, 11, 1), QDate(2026, 11, 30)));
  EXPECT_EQ(TAppLayoutItem::Of(filter->FromEdit())->Caption(), QStringLiteral("Od:"));

  auto kinds = Make({QStringLiteral("Wystawienia"), QStringLiteral("Sprzedaży")}, drpAll);
  EXPECT_TRUE(kinds->Range().IsAll());
  // Selecting the kind already current (0) or an out-of-range one (2) is silent; switching to 1
  // and then back to 0 through the combo gives two events.
  kinds->SetDateKind(0);
  kinds->SetDateKind(2);
  EXPECT_EQ(Events, 0);
  kinds->SetDateKind(1);
  kinds->KindCombo()->setCurrentIndex(0);
  EXPECT_EQ(Events, 2);
  EXPECT_EQ(kinds->DateKind(), 0);
}

TEST_F(TDateRangeFilterTest, OneEventPerActionAndReversedRangesCorrected) {
  auto filter = Make();
  // One programmatic preset change is one event, and last quarter from a November today is July to
  // September.
  filter->SetPreset(drpLastQuarter);
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(filter->Range(), TAppDateRange::Make(QDate(2026, 7, 1), QDate(2026, 9, 30)));

  // A range set directly turns the preset into custom even when it equals a preset's range; only
  // the all-dates range maps back to drpAll.
  filter->SetRange(TAppDateRange::ForPreset(drpThisMonth, filter->Today()));
  EXPECT_EQ(Events, 2);
  EXPECT_EQ(filter->Preset(), drpCustom);
  filter->SetRange(TAppDateRange::All());
  EXPECT_EQ(filter->Preset(), drpAll);
  EXPECT_EQ(Events, 3);

  filter->SetRange(TAppDateRange::Make(QDate(2026, 11, 1), QDate(2026, 11, 30)));
  Events = 0;
  // A From date after the current To pulls the other bound along, so the range becomes that single
  // day; a To before From does the same the other way.
  filter->SetDateFrom(QDate(2026, 12, 5));
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(filter->Range(), TAppDateRange::Make(QDate(2026, 12, 5), QDate(2026, 12, 5)));
  filter->SetDateTo(QDate(2026, 12, 1));
  EXPECT_EQ(Events, 2);
  EXPECT_EQ(filter->Range(), TAppDateRange::Make(QDate(2026, 12, 1), QDate(2026, 12, 1)));
  // An empty To leaves the range open at its end instead of being corrected.
  filter->SetDateTo(QDate());
  EXPECT_EQ(filter->Range(), TAppDateRange::Make(QDate(2026, 12, 1), QDate()));

  // The user types a date and picks periods.
  filter->SetPreset(drpThisYear);
  Events = 0;
  // Typing a date into the From edit and committing it counts as one change and switches the
  // preset to custom.
  filter->FromEdit()->Edit()->setText(QStringLiteral("05.02.2026"));
  filter->FromEdit()->Commit();
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(filter->Preset(), drpCustom);
  // Activating custom again changes nothing and raises no event.
  emit filter->PresetCombo()->activated(drpCustom);
  EXPECT_EQ(Events, 1);
  // The combo index is set from the preset enum value, so the combo rows follow the enum order;
  // last year then gives the whole previous year.
  filter->PresetCombo()->setCurrentIndex(drpLastYear);
  emit filter->PresetCombo()->activated(drpLastYear);
  EXPECT_EQ(Events, 2);
  EXPECT_EQ(filter->Range(), TAppDateRange::Make(QDate(2025, 1, 1), QDate(2025, 12, 31)));
}

TEST_F(TDateRangeFilterTest, PanelsGoWhereTheyAreAsked) {
  // A null parent group is refused.
  EXPECT_THROW(TAppDateRangeFilter::AddPanel(nullptr, 0), EArgumentNilException);
  TAppLayoutGroup* root = Layout->Root();
  root->AddItem(new QLineEdit, QStringLiteral("Nazwa:"));
  root->AddItem(new QLineEdit, QStringLiteral("Kod:"));
  // The root already holds two items. Index 0 puts a panel first, index 2 puts one between the two
  // line edits, -1 appends it at 4, and 99, past the end, appends it at 5.
  TAppLayoutGroup* first = TAppDateRangeFilter::AddPanel(root, 0);
  TAppLayoutGroup* middle = TAppDateRangeFilter::AddPanel(root, 2);
  TAppLayoutGroup* last = TAppDateRangeFilter::AddPanel(root, -1);
  TAppLayoutGroup* beyond = TAppDateRangeFilter::AddPanel(root, 99);
  ASSERT_EQ(root->Count(), 6);
  EXPECT_EQ(root->Element(0), first);
  EXPECT_EQ(root->Element(2), middle);
  EXPECT_EQ(root->Element(4), last);
  EXPECT_EQ(root->Element(5), beyond);
  // A new panel is hidden, borderless, uncaptioned, stretched across the width and aligned to the
  // top.
  EXPECT_EQ(first->Direction(), ldHorizontal);
  EXPECT_TRUE(first->Hidden());
  EXPECT_FALSE(first->ShowBorder());
  EXPECT_TRUE(first->Caption().isEmpty());
  EXPECT_EQ(first->AlignHorz(), ahClient);
  EXPECT_EQ(first->AlignVert(), avTop);

  // The filter's row lies in its panel, in order.
  TAppDateRangeFilter filter(nullptr, first, QStringLiteral("Okres:"), drpThisYear,
                             {QStringLiteral("Wystawienia"), QStringLiteral("Sprzedaży")}, QDate(2026, 11, 27));
  // With two kinds the row holds four items, in order: the kind combo, the preset combo (captioned
  // with the label), From and To.
  ASSERT_EQ(first->Count(), 4);
  EXPECT_EQ(first->Element(0), TAppLayoutItem::Of(filter.KindCombo()));
  EXPECT_EQ(first->Element(3), TAppLayoutItem::Of(filter.ToEdit()));
  EXPECT_EQ(TAppLayoutItem::Of(filter.PresetCombo())->Caption(), QStringLiteral("Okres:"));
}
