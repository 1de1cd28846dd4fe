/*
 * Checks how the save helper turns a "description|pattern" filter into Qt name filters. It also
 * checks that the save dialog can be replaced by a function that receives the built request and
 * returns the chosen path, with an empty path meaning cancelled.
 */
#include "ui/uAppFileSave.h"

#include <gtest/gtest.h>

TEST(AppFileSave, FiltersInQtsForm) {
  const struct {
    const char* Filter;
    QStringList Expected;
  } Cases[] = {
      {"Pliki XML (*.xml)|*.xml", {QStringLiteral("Pliki XML (*.xml)")}},
      {"Pliki XML|*.xml|Wszystkie pliki|*.*", {QStringLiteral("Pliki XML (*.xml)"), QStringLiteral("Wszystkie pliki (*.*)")}},
      {"Arkusze|*.csv;*.txt", {QStringLiteral("Arkusze (*.csv *.txt)")}},
      {"Pliki XML|*.xml|Bez maski", {QStringLiteral("Pliki XML (*.xml)")}},
      {"", {}},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(TAppFileSave::NameFilters(QString::fromUtf8(Case.Filter)), Case.Expected) << Case.Filter;
}

TEST(AppFileSave, TheDialogIsReplaceable) {
  QList<TAppSaveRequest> Asked;
  // SetDialog returns the dialog function in place before the call, which is put back at the end
  // of the test.
  const TAppSaveDialogFunc Previous = TAppFileSave::SetDialog([&](const TAppSaveRequest& ARequest) {
    Asked << ARequest;
    return Asked.size() == 1 ? QStringLiteral("/tmp/a.xml") : QString();
  });
  const TAppSaveRequest Request =
      TAppFileSave::Request(QStringLiteral("Zapisz"), QStringLiteral("a.xml"), QStringLiteral("xml"), QStringLiteral("XML|*.xml"));
  EXPECT_EQ(TAppFileSave::Execute(Request), QStringLiteral("/tmp/a.xml"));
  EXPECT_TRUE(TAppFileSave::Execute(Request).isEmpty());
  ASSERT_EQ(Asked.size(), 2);
  EXPECT_EQ(Asked[0].Title, QStringLiteral("Zapisz"));
  EXPECT_EQ(Asked[0].FileName, QStringLiteral("a.xml"));
  EXPECT_EQ(Asked[0].DefaultSuffix, QStringLiteral("xml"));
  EXPECT_EQ(Asked[0].NameFilters, QStringList{QStringLiteral("XML (*.xml)")});
  EXPECT_TRUE(Asked[0].ConfirmOverwrite);
  // The fifth argument set to false turns off overwrite confirmation, which is on by default.
  EXPECT_FALSE(TAppFileSave::Request(QString(), QString(), QString(), QString(), false).ConfirmOverwrite);
  TAppFileSave::SetDialog(Previous);
}
