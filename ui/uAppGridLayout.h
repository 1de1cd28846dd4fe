#pragma once
// Remembered grid layouts. Every list grid keeps, per OS user, how the user arranged it: column order,
// widths, visibility, sorting and grouping. A window's views get their saved layouts when the window is
// first prepared and save them when it closes. The stored name carries a hash of the column set, so a
// layout saved for other columns (after an update changed the grid) is simply not found; one saved at
// another screen density is dropped. Each grid's header offers a menu to hide and show columns, fit the
// widths and return to the default layout, which is kept in memory from before any saved one was applied.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QMenu;
class QWidget;
class TAppGrid;
class TAppGridColumn;
class TAppGridView;

// Bob Jenkins' lookup3 hashlittle over bytes.
uint32_t AppHashLittle(const void* AKey, size_t ALength, uint32_t AInitVal);

// A view's arrangement, with widths in design pixels (100 %).
struct TAppGridColumnLayout {
  int Id = 0;
  int Index = 0;  // place in the column order
  int Width = 0;
  bool Visible = true;
};

struct TAppGridLayoutData {
  std::vector<TAppGridColumnLayout> Columns;
  int SortColumn = -1;  // column id; -1: not sorted
  bool SortDescending = false;
  std::vector<std::pair<int, bool>> Groups;  // column id, descending; outermost first
};

class TAppGridLayoutEntry {
public:
  QPointer<TAppGridView> View;
  QPointer<TAppGrid> Grid;
  QString Key;   // the window's subkey "Listy\<program>\<class>"
  QString Name;  // the layout's name: view name and column set hash
  bool Explicit = false;  // Key and Name were set by the caller
  QString Columns;        // the column set text at capture
  std::vector<int> Offered;  // ids of the columns visible at capture, in column order
  TAppGridLayoutData Default;

  void Capture();
  bool SaveAllowed() const;
};

// One per window ("AppGridLayoutSaver"): the entries of its views, saved when the window is hidden or
// about to be deleted.
class TAppGridLayoutSaver : public QObject {
  Q_OBJECT
public:
  static TAppGridLayoutSaver* Find(const QWidget* AForm);
  static TAppGridLayoutSaver* Ensure(QWidget* AForm);
  ~TAppGridLayoutSaver() override;

  TAppGridLayoutEntry* EntryOf(const TAppGridView* AView) const;
  TAppGridLayoutEntry* Add(TAppGridView* AView);
  int Count() const { return static_cast<int>(FEntries.size()); }
  void SaveAll();

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  explicit TAppGridLayoutSaver(QWidget* AForm);
  void Forget(QObject* AObject);
  std::vector<std::unique_ptr<TAppGridLayoutEntry>> FEntries;
};

// The header menu of one view ("AppGridHeaderMenu"): a right click on a column header opens it; other
// context menu requests go on to the header's own.
class TAppGridHeaderMenu : public QObject {
  Q_OBJECT
public:
  static TAppGridHeaderMenu* Find(const TAppGridView* AView);
  static TAppGridHeaderMenu* Attach(TAppGridView* AView);
  // The menu filled for the column.
  QMenu* Build(TAppGridColumn* AColumn);
  QMenu* Menu() const { return FMenu; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  explicit TAppGridHeaderMenu(TAppGridView* AView);
  TAppGridView* FView;
  QMenu* FMenu;
};

class TAppGridLayout {
public:
  // Restores and saves of automatic entries happen only while enabled (off in a console run).
  static bool Enabled();
  static void SetEnabled(bool AEnabled);

  // Header menus, default layouts and saved layouts for the views of a window.
  static void SetupForm(QWidget* AForm);
  // Back to the default layout; false when the view has no entry or its columns changed since.
  static bool Reset(TAppGridView* AView);

  // "3|Kod|Nazwa|Ilość": the count, then every caption in creation order.
  static QString ColumnSetText(const TAppGridView* AView);
  // The hash of the column set and the visible columns: 8 upper-case hexadecimal digits.
  static QString ColumnSetHash(const TAppGridView* AView);
  static QString HashText(const QString& AText);

  static TAppGridLayoutData Read(const TAppGridView* AView);
  static void Apply(TAppGridView* AView, const TAppGridLayoutData& ALayout);

  // Showing or hiding from the menu: nothing for a column that may not be customized, that already
  // shows as asked, or that is the last visible customizable one.
  static bool SetColumnVisible(TAppGridColumn* AColumn, bool AVisible);
  static bool CanHide(const TAppGridColumn* AColumn);
  static void BestFit(TAppGridView* AView);

  // The key of a layout: "Listy\<program>\<class>\Listy1\<name>" below the base key.
  static QString LayoutKey(const QString& AKey, const QString& AName);
  static void Store(const TAppGridView* AView, const QString& AKey, const QString& AName);
  static bool RestoreGrid(TAppGridView* AView, const QString& AKey, const QString& AName);
  // The view's pixels per inch: the screen's times the window scale.
  static int ViewDensity(const TAppGridView* AView);
  static bool DensityMatches(int APixelsPerInch, int AScale, int ASourceDpi);
};
