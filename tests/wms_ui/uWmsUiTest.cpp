// What the WMS windows share: the firm line, the errors a command shows, the key kept over a reload,
// typed quantities and Enter in a scanner field ahead of the default button.
#include "firms/uCompany.h"
#include "stock/uProductError.h"
#include "ui/uAppEditors.h"
#include "ui/uAppGridRoutines.h"
#include "wms/uWms.h"
#include "wms_ui/uWmsUi.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <QLocale>
#include <gtest/gtest.h>

#include <stdexcept>

// The firm line puts the NIP after the short name, grouped 3-3-2-2 ("5851234567" gives
// "585-123-45-67"). WmsRequire hands back a non-null pointer and raises EArgumentNilException with
// the given message for null.
TEST(WmsUiTest, FirmLineReadOnlyTextAndMissingRepository) {
  TCompany firm;
  firm.ShortName = QStringLiteral("Hurtownia Bałtyk");
  firm.Nip = QStringLiteral("5851234567");
  EXPECT_EQ(WmsFirmLine(firm), QStringLiteral("Hurtownia Bałtyk (NIP 585-123-45-67)"));
  EXPECT_EQ(WmsReadOnlyText(QStringLiteral("zadanie zakończone.")), QStringLiteral("Tylko podgląd - zadanie zakończone."));
  int value = 1;
  EXPECT_EQ(WmsRequire(&value, QStringLiteral("x")), &value);
  try {
    // The template argument is written out because nothing can be deduced from a bare nullptr.
    WmsRequire<int>(nullptr, QStringLiteral("Okno zadania WMS wymaga usługi zadań."));
    FAIL();
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Okno zadania WMS wymaga usługi zadań."));
  }
}

// WmsRunCommand catches these four error kinds, shows their message through the status callback as
// an error and returns false; any other exception passes through without touching the status.
TEST(WmsUiTest, CommandShowsTheWmsGoodsAndFirmErrorsAndPassesTheRest) {
  struct TCase {
    std::function<void()> Throw;
    QString Shown;
  };
  const TCase cases[] = {
      {[] { throw EWmsError(QStringLiteral("Lokalizacja zablokowana.")); }, QStringLiteral("Lokalizacja zablokowana.")},
      {[] { throw EWmsConflictError(QStringLiteral("Zmienione.")); }, QStringLiteral("Zmienione.")},
      {[] { throw EProductError(QStringLiteral("Brak towaru.")); }, QStringLiteral("Brak towaru.")},
      {[] { throw ECompanyError(QStringLiteral("Brak firmy.")); }, QStringLiteral("Brak firmy.")},
  };
  for (const TCase& c : cases) {
    QString text;
    bool error = false;
    int data = 5;
    EXPECT_FALSE(WmsRunCommand([&](const QString& AText, bool AIsError) { text = AText, error = AIsError; },
                               [&] {
                                 c.Throw();
                                 // Never reached: data still being 5 afterwards shows the command
                                 // stopped at the throw.
                                 data = 6;
                               }));
    EXPECT_EQ(text, c.Shown);
    EXPECT_TRUE(error);
    EXPECT_EQ(data, 5);
  }
  int calls = 0;
  const TWmsStatusProc status = [&](const QString&, bool) { ++calls; };
  // A command that throws nothing returns true and shows no status.
  EXPECT_TRUE(WmsRunCommand(status, [] {}));
  EXPECT_THROW(WmsRunCommand(status, [] { throw Exception(QStringLiteral("Inny")); }), Exception);
  EXPECT_THROW(WmsRunCommand(status, [] { throw std::runtime_error("x"); }), std::runtime_error);
  // Neither the success nor the two exceptions that passed through reached the status callback.
  EXPECT_EQ(calls, 0);
}

// Column 0 is the key; the reload must follow the key and not the row index.
TEST(WmsUiTest, ReloadFocusesTheSameKeyElseTheFirstRow) {
  TAppGridView view;
  SetupGridView(&view);
  AddGridColumn(&view, QStringLiteral("Id"), gvInteger, 0, true);
  AddGridColumn(&view, QStringLiteral("Nazwa"), gvString, 100);
  const auto fill = [&view](const QList<int>& AKeys) {
    SetGridRowCount(&view, static_cast<int>(AKeys.size()));
    for (int i = 0; i < AKeys.size(); ++i) SetGridValue(&view, i, 0, AKeys[i]);
  };
  fill({10, 20, 30});
  // Key 20 is focused at row 1.
  ASSERT_TRUE(LocateGridKey(&view, 20, 0));
  // After this reload 20 sits at row 2, and the focus moves with it.
  WmsReloadKeepingKey(&view, 0, [&] { fill({5, 10, 20, 30}); });
  EXPECT_EQ(FocusedGridKey(&view, 0), 20);
  // Key 20 is gone, so the focus falls to the first row, key 7.
  WmsReloadKeepingKey(&view, 0, [&] { fill({7, 8}); });
  EXPECT_EQ(FocusedGridKey(&view, 0), 7);
  // With no rows there is nothing to focus, and the focused key reads as 0.
  WmsReloadKeepingKey(&view, 0, [&] { fill({}); });
  EXPECT_EQ(FocusedGridKey(&view, 0), 0);
}

TEST(WmsUiTest, TypedQuantityIsTheCommittedFixedPointValue) {
  // Polish formats use a comma as the decimal point and a space between thousands, as in "1
  // 234,5678".
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  TAppNumberEdit edit;
  edit.SetDecimals(4);
  struct TCase {
    const char* Text;
    const char* Value;
  };
  // "2,00006" is rounded to the edit's 4 decimals, giving 2.0001; "abc" is expected to leave that
  // last committed value in place.
  for (const TCase& c : {TCase{"0,1", "0.1"}, TCase{"1 234,5678", "1234.5678"}, TCase{"2,00006", "2.0001"},
                         TCase{"abc", "2.0001"}}) {
    edit.setText(QString::fromUtf8(c.Text));
    EXPECT_EQ(WmsTypedQuantity(&edit), Currency::Parse(QString::fromUtf8(c.Value), rndExact)) << c.Text;
  }
}

// Only the watched field hands Enter to the callback; Enter in the unwatched field still clicks
// the default button.
TEST(WmsUiTest, EnterInAScannerFieldIsSeenBeforeTheDefaultButton) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* scan = new QLineEdit(&dialog);
  auto* other = new QLineEdit(&dialog);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  layout->addWidget(scan);
  layout->addWidget(other);
  layout->addWidget(ok);
  ok->setDefault(true);
  int defaults = 0;
  QObject::connect(ok, &QPushButton::clicked, [&defaults] { ++defaults; });
  QStringList scanned;
  auto* filter = new TWmsEnterFilter(&dialog, [&scanned](QWidget* AField) {
    scanned << static_cast<QLineEdit*>(AField)->text();
  });
  filter->Watch(scan);
  dialog.show();
  scan->setFocus();
  QTest::keyClicks(scan, QStringLiteral("5901234123457"));
  QTest::keyClick(scan, Qt::Key_Return);
  // The keypad Enter is the second Enter key and is handled the same as Return.
  QTest::keyClick(scan, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(scanned, (QStringList{QStringLiteral("5901234123457"), QStringLiteral("5901234123457")}));
  EXPECT_EQ(defaults, 0);
  // The dialog is still open because the default button was never pressed and nothing accepted it.
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(other, Qt::Key_Return);
  EXPECT_EQ(scanned.size(), 2);
  EXPECT_EQ(defaults, 1);
}
