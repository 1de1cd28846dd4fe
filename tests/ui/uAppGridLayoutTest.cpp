/*
 * Tests saving of grid column layouts per form: hashing of the column set, storing and restoring
 * visibility, width, order and sort, the header context menu, and the density check that drops a
 * layout stored at another density. SetupForm gives the form a saver with an entry for a grid's
 * view. The entry is named from the column set hash, so a stored layout is applied only while the
 * same columns exist. A Python version of the hash, run through QProcess, supplies an independent
 * expected value.
 */
#include "ui/uAppFormState.h"
#include "ui/uAppGridControl.h"
#include "ui/uAppGridLayout.h"
#include "uUiTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QVBoxLayout>

// Window with one grid whose columns are created in order from the given captions. Col looks a
// column up through ColumnAtPosition.
class TfrmGridLayout : public QWidget {
  Q_OBJECT
public:
  explicit TfrmGridLayout(const QStringList& ACaptions) {
    auto* layout = new QVBoxLayout(this);
    Grid = new TAppGrid(this);
    layout->addWidget(Grid);
    for (const QString& caption : ACaptions) Grid->View()->CreateColumn()->SetCaption(caption);
    resize(800, 400);
  }
  TAppGridView* View() const { return Grid->View(); }
  TAppGridColumn* Col(int APosition) const { return View()->ColumnAtPosition(APosition); }
  TAppGrid* Grid;
};

namespace {

const QStringList KThree{QStringLiteral("Kod"), QStringLiteral("Nazwa"), QStringLiteral("Ilość")};

// lookup3's hashlittle as published, reading aligned 32-bit words: a second implementation to check ours.
const char* const KPythonHashLittle = R"(
import sys, struct
def rot(x, k): return ((x << k) | (x >> (32 - k))) & 0xffffffff
def hashlittle(data, initval):
    n = len(data)
    a = b = c = (0xdeadbeef + n + initval) & 0xffffffff
    padded = data + b'\0' * 12
    i = 0
    while n > 12:
        x, y, z = struct.unpack_from('<III', padded, i)
        a = (a + x) & 0xffffffff; b = (b + y) & 0xffffffff; c = (c + z) & 0xffffffff
        a = (a - c) & 0xffffffff; a ^= rot(c, 4);  c = (c + b) & 0xffffffff
        b = (b - a) & 0xffffffff; b ^= rot(a, 6);  a = (a + c) & 0xffffffff
        c = (c - b) & 0xffffffff; c ^= rot(b, 8);  b = (b + a) & 0xffffffff
        a = (a - c) & 0xffffffff; a ^= rot(c, 16); c = (c + b) & 0xffffffff
        b = (b - a) & 0xffffffff; b ^= rot(a, 19); a = (a + c) & 0xffffffff
        c = (c - b) & 0xffffffff; c ^= rot(b, 4);  b = (b + a) & 0xffffffff
        n -= 12; i += 12
    if n == 0: return c
    masks = [0, 0xff, 0xffff, 0xffffff, 0xffffffff]
    x, y, z = struct.unpack_from('<III', padded, i)
    a = (a + (x & masks[min(n, 4)])) & 0xffffffff
    if n > 4: b = (b + (y & masks[min(n - 4, 4)])) & 0xffffffff
    if n > 8: c = (c + (z & masks[n - 8])) & 0xffffffff
    c ^= b; c = (c - rot(b, 14)) & 0xffffffff
    a ^= c; a = (a - rot(c, 11)) & 0xffffffff
    b ^= a; b = (b - rot(a, 25)) & 0xffffffff
    c ^= b; c = (c - rot(b, 16)) & 0xffffffff
    a ^= c; a = (a - rot(c, 4)) & 0xffffffff
    b ^= a; b = (b - rot(a, 14)) & 0xffffffff
    c ^= b; c = (c - rot(b, 24)) & 0xffffffff
    return c
print('%08X' % hashlittle(sys.argv[1].encode('utf-16-le'), 0))
)";

// SetEnabled is a switch shared by all tests, so it is turned back on after each test, whichever
// test turned it off.
class AppGridLayoutTest : public TUiTest {
protected:
  void TearDown() override {
    TAppGridLayout::SetEnabled(true);
    TUiTest::TearDown();
  }
  static QString FormKey() {
    return QStringLiteral("Listy\\") + TAppFormState::ProgramName() + QStringLiteral("\\TfrmGridLayout");
  }
  // Answers null when SetupForm attached no saver to the form or when the saver has no entry for
  // the view.
  static const TAppGridLayoutEntry* Entry(const TfrmGridLayout& AForm) {
    const TAppGridLayoutSaver* saver = TAppGridLayoutSaver::Find(&AForm);
    return saver ? saver->EntryOf(AForm.View()) : nullptr;
  }
  // Menu items are found by object name, because their texts change with the clicked column.
  static QAction* Named(QMenu* AMenu, const char* AName) { return AMenu->findChild<QAction*>(QLatin1String(AName)); }
  static QList<QAction*> Columns(QMenu* AMenu) {
    auto* columns = AMenu->findChild<QMenu*>(QStringLiteral("pmColumns"));
    return columns ? columns->actions() : QList<QAction*>();
  }
};

TEST_F(AppGridLayoutTest, HashLittleGivesThePublishedValues) {
  EXPECT_EQ(AppHashLittle("", 0, 0), 0xDEADBEEFu);
  const char* text = "Four score and seven years ago";
  // The same 30 bytes with initval 0 and with initval 1 give different values, so the seed enters
  // the hash.
  EXPECT_EQ(AppHashLittle(text, 30, 0), 0x17770551u);
  EXPECT_EQ(AppHashLittle(text, 30, 1), 0xCD628161u);
}

TEST_F(AppGridLayoutTest, ColumnSetHashAgreesWithASecondImplementation) {
  TfrmGridLayout form(KThree);
  form.Col(1)->SetVisible(false);
  // ColumnSetText lists the count and every caption, hidden ones included, so hiding Nazwa leaves
  // it unchanged.
  EXPECT_EQ(TAppGridLayout::ColumnSetText(form.View()), QStringLiteral("3|Kod|Nazwa|Ilość"));
  const QString text = QStringLiteral("3|Kod|Nazwa|Ilość#|0|2");
  QProcess python;
  // The script hashes the UTF-16LE bytes of its argument with initval 0 and prints eight uppercase
  // hex digits, the form HashText is expected to return.
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(KPythonHashLittle), text});
  ASSERT_TRUE(python.waitForFinished(10000));
  const QString expected = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
  // Eight characters are required before comparing, so a failed interpreter run stops the test and
  // prints its error output.
  ASSERT_EQ(expected.size(), 8) << python.readAllStandardError().constData();
  EXPECT_EQ(TAppGridLayout::HashText(text), expected);
  // ColumnSetHash of the view, with column 1 hidden, must equal the hash of this extended text.
  EXPECT_EQ(TAppGridLayout::ColumnSetHash(form.View()), expected);
}

TEST_F(AppGridLayoutTest, SavedLayoutComesBackUntilTheColumnsChange) {
  QString name;
  {
    TfrmGridLayout form(KThree);
    TAppGridLayout::SetupForm(&form);
    const TAppGridLayoutEntry* entry = Entry(form);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Key, FormKey());
    // The entry name is Lista1_ followed by the column set hash.
    EXPECT_EQ(entry->Name, QStringLiteral("Lista1_") + TAppGridLayout::ColumnSetHash(form.View()));
    name = entry->Name;
    form.Col(1)->SetVisible(false);
    form.Col(0)->SetWidth(180);
    form.View()->MoveColumn(form.Col(2), 0);
    form.View()->SortBy(form.Col(0), Qt::DescendingOrder);
    // Showing and then hiding is what writes the layout, as the KeyExists check after the block
    // shows.
    form.show();
    form.hide();
  }
  EXPECT_TRUE(TAppFormState::KeyExists(TAppGridLayout::LayoutKey(FormKey(), name)));
  {
    TfrmGridLayout again(KThree);
    TAppGridLayout::SetupForm(&again);
    EXPECT_FALSE(again.Col(1)->Visible());
    EXPECT_EQ(again.Col(0)->Width(), 180);
    EXPECT_EQ(again.View()->ColumnIndex(again.Col(2)), 0);
    EXPECT_EQ(again.View()->SortColumn(), again.Col(0));
    EXPECT_EQ(again.View()->SortOrder(), Qt::DescendingOrder);
    // The default is what the window was built with, not what was restored.
    ASSERT_TRUE(TAppGridLayout::Reset(again.View()));
    // Reset also deletes the stored key, and the next hide writes it again.
    EXPECT_TRUE(again.Col(1)->Visible());
    EXPECT_EQ(again.View()->ColumnIndex(again.Col(2)), 2);
    EXPECT_EQ(again.View()->SortColumn(), nullptr);
    EXPECT_FALSE(TAppFormState::KeyExists(TAppGridLayout::LayoutKey(FormKey(), name)));
    again.show();
    again.hide();
    EXPECT_TRUE(TAppFormState::KeyExists(TAppGridLayout::LayoutKey(FormKey(), name)));
  }
  {
    TfrmGridLayout hidden(KThree);
    TAppGridLayout::SetupForm(&hidden);
    // Column 1 is stored as hidden again, so the four-column form below would show it hidden if
    // the old layout were applied.
    hidden.Col(1)->SetVisible(false);
    hidden.show();
    hidden.hide();
  }
  // One more column: another hash, the old layout is not applied.
  TfrmGridLayout updated(KThree + QStringList{QStringLiteral("Cena")});
  TAppGridLayout::SetupForm(&updated);
  // The fourth caption changes the hash, so the entry gets another name and column 1 stays
  // visible.
  EXPECT_NE(Entry(updated)->Name, name);
  EXPECT_TRUE(updated.Col(1)->Visible());
  // A view whose columns were rebuilt since the capture is not saved.
  updated.View()->CreateColumn()->SetCaption(QStringLiteral("VAT"));
  EXPECT_FALSE(Entry(updated)->SaveAllowed());
  // Set up again with the new columns: captured anew.
  TAppGridLayout::SetupForm(&updated);
  EXPECT_TRUE(Entry(updated)->SaveAllowed());
  // Setting up the same form again replaces its entry rather than adding one, so the count stays
  // 1.
  EXPECT_EQ(TAppGridLayoutSaver::Find(&updated)->Count(), 1);
}

TEST_F(AppGridLayoutTest, OffInAConsoleRunAndForViewsOutsideAGrid) {
  TAppGridLayout::SetEnabled(false);
  {
    TfrmGridLayout form(KThree);
    TAppGridLayout::SetupForm(&form);
    form.Col(1)->SetVisible(false);
    form.show();
    form.hide();
  }
  // With saving switched off, hiding stores nothing, not even the form's key.
  EXPECT_FALSE(TAppFormState::KeyExists(FormKey()));
  TAppGridLayout::SetEnabled(true);
  QWidget plain;
  auto* view = new TAppGridView(&plain);
  view->CreateColumn()->SetCaption(QStringLiteral("Kod"));
  auto* empty = new TAppGrid(&plain);
  TAppGridLayout::SetupForm(&plain);
  EXPECT_NE(TAppGridHeaderMenu::Find(view), nullptr);
  EXPECT_NE(TAppGridHeaderMenu::Find(empty->View()), nullptr);
  // A view not inside a TAppGrid and a grid without columns both get a header menu but no layout
  // entry.
  EXPECT_EQ(TAppGridLayoutSaver::Find(&plain)->Count(), 0);
}

TEST_F(AppGridLayoutTest, HeaderMenuHidesShowsAndResets) {
  TfrmGridLayout form(KThree + QStringList{QStringLiteral("R&D")});
  form.Col(3)->SetVisible(false);  // hidden in the default layout
  QMenu* menu = TAppGridHeaderMenu::Attach(form.View())->Build(form.Col(0));
  EXPECT_EQ(Named(menu, "miHideColumn")->text(), QStringLiteral("Ukryj kolumnę „Kod”"));
  // Before SetupForm there is no entry to reset to, so the reset item is disabled.
  EXPECT_FALSE(Named(menu, "miResetLayout")->isEnabled());
  auto* columns = menu->findChild<QMenu*>(QStringLiteral("pmColumns"));
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(columns->title(), QStringLiteral("Kolumny"));
  EXPECT_EQ(Columns(menu).size(), 4);  // no entry yet: every customizable column
  // The ampersand is doubled so the menu shows it literally instead of taking it as a mnemonic.
  EXPECT_EQ(Columns(menu).value(3)->text(), QStringLiteral("R&&D"));

  TAppGridLayout::SetupForm(&form);
  menu = TAppGridHeaderMenu::Find(form.View())->Build(form.Col(0));
  EXPECT_TRUE(Named(menu, "miResetLayout")->isEnabled());
  ASSERT_EQ(Columns(menu).size(), 3);  // the never shown column is not offered
  // Triggering the second submenu item hides column 1.
  Columns(menu).value(1)->trigger();
  EXPECT_FALSE(form.Col(1)->Visible());
  menu = TAppGridHeaderMenu::Find(form.View())->Build(form.Col(0));
  ASSERT_EQ(Columns(menu).size(), 3);  // a column the user hid stays offered
  EXPECT_FALSE(Columns(menu).value(1)->isChecked());
  Named(menu, "miHideColumn")->trigger();
  EXPECT_FALSE(form.Col(0)->Visible());

  // The last visible customizable column cannot go, from the item nor from the submenu.
  menu = TAppGridHeaderMenu::Find(form.View())->Build(form.Col(2));
  EXPECT_FALSE(Named(menu, "miHideColumn")->isEnabled());
  // Column 2 is now the only visible customizable column, so its submenu item is disabled and
  // SetColumnVisible refuses to hide it.
  EXPECT_FALSE(Columns(menu).value(2)->isEnabled());
  EXPECT_FALSE(TAppGridLayout::SetColumnVisible(form.Col(2), false));
  EXPECT_TRUE(form.Col(2)->Visible());
  form.Col(0)->SetVisibleForCustomization(false);
  // A column taken out of customization cannot be shown again through SetColumnVisible either.
  EXPECT_FALSE(TAppGridLayout::SetColumnVisible(form.Col(0), true));

  Named(menu, "miResetLayout")->trigger();
  EXPECT_TRUE(form.Col(0)->Visible());
  EXPECT_TRUE(form.Col(1)->Visible());
  // Reset returns to the built layout: columns 0 and 1 visible, and column 3 still hidden as it
  // was built.
  EXPECT_FALSE(form.Col(3)->Visible());

  // A right click on a header opens the menu for that column; a keyboard request goes on as before.
  form.show();
  QHeaderView* header = form.View()->header();
  const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
  QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, at, header->viewport()->mapToGlobal(at));
  QApplication::sendEvent(header->viewport(), &keyboard);
  // A context-menu request coming from the keyboard does not open this menu.
  EXPECT_FALSE(menu->isVisible());
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
  QApplication::sendEvent(header->viewport(), &click);
  EXPECT_TRUE(menu->isVisible());
  // A mouse click over section 1 builds the menu for that column, Nazwa.
  EXPECT_EQ(Named(menu, "miHideColumn")->text(), QStringLiteral("Ukryj kolumnę „Nazwa”"));
  menu->hide();
}

TEST_F(AppGridLayoutTest, LayoutOfAnotherDensityIsDeleted) {
  // 96 dpi at 125 %: the view's density is 120, the base 96.
  for (int dpi : {95, 96, 97, 119, 120, 121, 143, 144, 145}) EXPECT_TRUE(TAppGridLayout::DensityMatches(120, 125, dpi)) << dpi;
  for (int dpi : {94, 98, 118, 122, 142, 146, 192}) EXPECT_FALSE(TAppGridLayout::DensityMatches(120, 125, dpi)) << dpi;
  // A stored density of 0 matches any dpi.
  EXPECT_TRUE(TAppGridLayout::DensityMatches(0, 125, 192));

  TfrmGridLayout form(KThree);
  EXPECT_EQ(TAppGridLayout::ViewDensity(form.View()), 96);
  TAppGridLayout::Store(form.View(), QStringLiteral("Listy\\X"), QStringLiteral("Lista1_0"));
  const QString key = TAppGridLayout::LayoutKey(QStringLiteral("Listy\\X"), QStringLiteral("Lista1_0"));
  EXPECT_TRUE(TAppGridLayout::RestoreGrid(form.View(), QStringLiteral("Listy\\X"), QStringLiteral("Lista1_0")));
  // Writing a SourceDPI of 192 into the layout's subkey makes the restore fail and delete the
  // whole layout key, so the third restore finds nothing.
  TAppFormState::WriteInteger(key + QStringLiteral("\\Lista1_0"), QStringLiteral("SourceDPI"), 192);
  EXPECT_FALSE(TAppGridLayout::RestoreGrid(form.View(), QStringLiteral("Listy\\X"), QStringLiteral("Lista1_0")));
  EXPECT_FALSE(TAppFormState::KeyExists(key));
  EXPECT_FALSE(TAppGridLayout::RestoreGrid(form.View(), QStringLiteral("Listy\\X"), QStringLiteral("Lista1_0")));
}

}  // namespace

#include "uAppGridLayoutTest.moc"
