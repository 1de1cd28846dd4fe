#pragma once
// The maker's messages in a modal window: a filtered list of the stored messages, the chosen one as a
// page, read and unread marks, printing and a download on demand. Links on a page leave the program
// (TAppServiceLinks); a download still running when the window closes is dropped.
#include "service/uAppMessage.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppMessageServer.h"
#include "service/uAppMessageUpdater.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QTimer;
class TAppDateRangeFilter;

class TfrmAppMessages : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int SearchDelayMs = 400;
  enum { colId, colDate, colTitle, colCategory, colPriority, colState };

  // Raises EAppMessageError without a usable connection, and what the store raises.
  TfrmAppMessages(QWidget* AOwner, const TAppMessageSettings& ASettings, int32_t AId);
  ~TfrmAppMessages() override;

  // Shows the window modally on the message (0: the newest); false, after telling the user, when the
  // window cannot be made. AOnChanged runs when read marks or stored messages change.
  static bool Execute(const TAppMessageSettings& ASettings, int32_t AId, std::function<void()> AOnChanged);

  // The page of an empty store.
  static QString EmptyStoreText();
  // Short date, "  ·  ", category, and "  ·  Ważna" for an important message.
  static QString DetailsText(const TAppMessage& AMessage);

  TAppMessageFilter Filter() const;
  // Refills the list keeping the message (0: the open one) or else the newest, and opens it.
  void LoadList(int32_t AKeepId);
  void OpenMessage(int32_t AId);
  void MarkUnread();
  void StartDownload();
  // The print dialog, then the page; false while the page is not shown yet or when cancelled.
  bool Print();

  std::function<void()> OnChanged;

  const TAppMessages& Messages() const { return FMessages; }
  const TAppMessage& Current() const { return FCurrent; }
  const QString& Html() const { return FHtml; }
  bool Downloading() const { return FDownloading; }
  QLineEdit* SearchEdit() const { return FSearch; }
  QTimer* SearchTimer() const { return FSearchTimer; }
  TAppDateRangeFilter* Dates() const { return FDates; }
  QCheckBox* UnreadOnly() const { return FUnreadOnly; }
  TAppGridView* View() const { return FView; }
  QTextBrowser* Browser() const { return FBrowser; }
  QPushButton* DownloadButton() const { return FDownloadButton; }
  QPushButton* UnreadButton() const { return FUnreadButton; }
  QPushButton* PrintButton() const { return FPrintButton; }
  QPushButton* CloseButton() const { return FCloseButton; }
  // How many times the list was read from the store.
  int LoadCount() const { return FLoadCount; }

protected:
  QWidget* InitialControl() override;
  void showEvent(QShowEvent* AEvent) override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void BuildControls();
  void ShowPage();
  void UpdateButtons();
  void UpdateStatus();
  void FocusChanged();
  void SetRowState(int32_t AId, bool ARead);
  void DownloadDone(const TAppMessageDownload& ADownload);
  void Changed();

  TAppMessageSettings FSettings;
  std::unique_ptr<TAppMessageRepository> FRepository;
  TAppMessages FMessages;
  TAppMessage FCurrent;
  QString FHtml;
  QLineEdit* FSearch = nullptr;
  QTimer* FSearchTimer = nullptr;
  TAppDateRangeFilter* FDates = nullptr;
  QCheckBox* FUnreadOnly = nullptr;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TAppMessage>> FColumns;
  QSplitter* FContent = nullptr;
  QWidget* FHost = nullptr;
  QTextBrowser* FBrowser = nullptr;
  QPushButton* FDownloadButton = nullptr;
  QPushButton* FUnreadButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  QPushButton* FCloseButton = nullptr;
  bool FDownloading = false;
  IAppMessageCancelPtr FCancel;
  bool FLoading = false;
  int FLoadCount = 0;
};
