#pragma once
// The stored FAQ as a control: a search box, the questions grouped by category and the chosen answer as
// a page. Typing filters after a pause, Enter at once; links in an answer leave the program. The host
// gives it the store (Load) and reloads it after each download; read errors are logged and never escape.
#include "service/uAppFaq.h"
#include "service/uAppMessage.h"
#include "ui/uAppGridColumns.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLineEdit;
class QSplitter;
class QTextBrowser;
class QTimer;
class TAppGrid;
class TAppGridView;
class TAppLayoutControl;

class TAppFaqView : public QWidget {
  Q_OBJECT
public:
  static constexpr int SearchDelayMs = 400;
  enum { colId, colQuestion, colCategory, colPublished };

  explicit TAppFaqView(QWidget* AOwner);
  ~TAppFaqView() override;

  // The sentence of an empty store, without its final full stop.
  static QString EmptyStoreText();
  static bool IsExternalLink(const QString& AAddress);
  // An external link opened outside the program: true; anything else: false, nothing happens.
  static bool OpenLink(const QString& AAddress);

  // Takes the store (not owned), clears the shown entry and fills the list; the count event always fires.
  void Load(TAppFaqRepository* ARepository);
  // The list again, keeping the shown entry when it is still listed.
  void Reload();
  // The text into the search box without the typing pause, and the list at once.
  void Search(const QString& AText);
  // Selects and shows the entry, clearing a search that hides it; true when it is shown afterwards.
  bool Focus(int32_t AId);
  // Stored entries (0 before the first load); listed entries.
  int Count() const { return FTotal > 0 ? FTotal : 0; }
  int ShownCount() const { return static_cast<int>(FItems.size()); }
  void CreateBrowser();

  const TAppMessages& Items() const { return FItems; }
  const TAppMessage& Current() const { return FCurrent; }
  const QString& Html() const { return FHtml; }
  QLineEdit* SearchEdit() const { return FSearch; }
  QTimer* SearchTimer() const { return FSearchTimer; }
  TAppGridView* View() const { return FView; }
  QTextBrowser* Browser() const { return FBrowser; }
  // How many times the list was refilled.
  int RefreshCount() const { return FRefreshCount; }

  QSize sizeHint() const override;

signals:
  void CountChanged();

protected:
  void showEvent(QShowEvent* AEvent) override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void Refresh(int32_t AKeep);
  void ShowEntry(int32_t AId);
  void ShowPage();
  QString Placeholder() const;
  int32_t FirstShownId() const;
  void FocusChanged();

  TAppFaqRepository* FRepository = nullptr;
  TAppMessages FItems;
  TAppMessage FCurrent;
  QString FHtml;
  int FTotal = 0;
  TAppLayoutControl* FLayout = nullptr;
  QLineEdit* FSearch = nullptr;
  QTimer* FSearchTimer = nullptr;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TAppMessage>> FColumns;
  QSplitter* FContent = nullptr;
  QWidget* FHost = nullptr;
  QTextBrowser* FBrowser = nullptr;
  bool FLoading = false;
  bool FSettingText = false;
  int FRefreshCount = 0;
};
