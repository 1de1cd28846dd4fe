#pragma once
// The questions to QEL Software. TfrmAppQuestions is the modal window "Pytania i odpowiedzi": the FAQ on
// one tab, the user's own questions with their threads of answers on the other, asking, adding to and
// closing a question, and a download of both on demand. TAppQuestionsNotifier lives with the main
// window: a ribbon button and the taskbar badge source "Odpowiedzi" with the number of unread answers,
// and background checks for new answers and a new FAQ, each with its own interval. Both drop results
// that arrive after they are gone.
#include "service/uAppFaq.h"
#include "service/uAppQuestion.h"
#include "service/uAppQuestionRepository.h"
#include "service/uAppQuestionUpdate.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppRibbon.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QPushButton;
class QTextBrowser;
class QTimer;
class TAppDateRangeFilter;
class TAppFaqView;
class TAppLabel;

class TfrmAppQuestions : public TAppCodeForm {
  Q_OBJECT
public:
  enum { colId, colDate, colSubject, colArea, colState, colLastEntry, colDeleteAt, colAuthor };
  enum { pgFaq, pgQuestions };

  // Raises EAppQuestionError without a supported connection, and what the stores raise.
  TfrmAppQuestions(QWidget* AOwner, const TAppQuestionSettings& ASettings, int APage, int32_t AFocusId);
  ~TfrmAppQuestions() override;

  // Shows the window modally; false, after telling the user, when it cannot be made. AOnChanged runs when
  // read marks or stored data changed, AOnSent after a question, an entry or a close was sent.
  static bool Execute(const TAppQuestionSettings& ASettings, int APage, int32_t AFocusId,
                      std::function<void()> AOnChanged, std::function<void()> AOnSent);

  // The page of a thread: its details line, the entries and their style.
  static QString ThreadHtml(const TAppQuestionThread& AThread, bool AShowAuthor);
  static QString NoQuestionsText();
  static QString LimitHint(const TAppQuestionLimit& ALimit);
  static QString StateText(const TAppQuestionThread& AThread);

  int ActivePage() const;
  void ShowPage(int APage);
  TAppQuestionFilter Filter() const;
  void LoadList(int32_t AFocusId);
  void OpenThread(int32_t AId);
  void StartDownload();
  void AskQuestion();
  void ReplyQuestion();
  void CloseQuestion();

  std::function<void()> OnChanged;
  std::function<void()> OnSent;

  const TAppQuestionThreads& Threads() const { return FThreads; }
  const TAppQuestionThread& Current() const { return FCurrent; }
  const QString& Html() const { return FHtml; }
  bool Downloading() const { return FDownloading || FFaqDownloading; }
  bool Sending() const { return FSending; }
  TAppQuestionRepository* Repository() const { return FRepository.get(); }
  TAppFaqRepository* FaqRepository() const { return FFaqRepository.get(); }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppFaqView* FaqView() const { return FFaqView; }
  TAppDateRangeFilter* Dates() const { return FDates; }
  TAppGridView* View() const { return FView; }
  QTextBrowser* Browser() const { return FBrowser; }
  QPushButton* AskButton() const { return FAskButton; }
  QPushButton* ReplyButton() const { return FReplyButton; }
  QPushButton* CloseQuestionButton() const { return FCloseQuestionButton; }
  QPushButton* DownloadButton() const { return FDownloadButton; }
  QPushButton* CloseButton() const { return FCloseButton; }
  TAppLabel* LimitLabel() const { return FLimitLabel; }
  // How many times the end of a download pair was handled.
  int DownloadsFinished() const { return FDownloadsFinished; }

protected:
  QWidget* InitialControl() override;
  void showEvent(QShowEvent* AEvent) override;

private:
  void BuildControls();
  void BuildQuestionsTab(TAppLayoutGroup* ATab);
  void MarkCurrentRead();
  void UpdateButtons();
  void UpdateStatus();
  void FocusChanged();
  void OpenFocused();
  void ThreadsDone(const TAppQuestionDownload& ADownload);
  void FaqDone(const TAppMessageDownload& ADownload);
  void DownloadFinished();
  void CloseDone(const TAppQuestionSendResult& AResult);
  void ShowHtml();
  void Changed();
  void Sent();

  TAppQuestionSettings FSettings;
  std::unique_ptr<TAppQuestionRepository> FRepository;
  std::unique_ptr<TAppFaqRepository> FFaqRepository;
  TAppLayoutGroup* FTabs = nullptr;
  TAppLayoutGroup* FFaqHost = nullptr;
  TAppFaqView* FFaqView = nullptr;
  TAppDateRangeFilter* FDates = nullptr;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TAppQuestionThread>> FColumns;
  TAppQuestionThreads FThreads;
  TAppQuestionThread FCurrent;
  QString FHtml;
  QWidget* FHost = nullptr;
  QTextBrowser* FBrowser = nullptr;
  QPushButton* FAskButton = nullptr;
  QPushButton* FReplyButton = nullptr;
  QPushButton* FCloseQuestionButton = nullptr;
  QPushButton* FDownloadButton = nullptr;
  QPushButton* FCloseButton = nullptr;
  TAppLabel* FLimitLabel = nullptr;
  bool FDownloading = false;
  bool FFaqDownloading = false;
  bool FSending = false;
  QString FDownloadError;
  int32_t FFocusAfterDownload = 0;
  IAppMessageCancelPtr FCancel;
  bool FLoading = false;
  int FDownloadsFinished = 0;
  QMetaObject::Connection FTabChanged;
};

class TAppQuestionsNotifier : public QObject {
  Q_OBJECT
public:
  static constexpr int CheckMs = 600000;
  static constexpr int FaqIntervalHours = 4;
  static constexpr char BadgeSource[] = "Odpowiedzi";

  // A new notifier and its large button at the end of the bar; EArgumentNilException without either.
  static TAppQuestionsNotifier* Attach(TAppBarManager* AManager, TAppBar* ABar);
  ~TAppQuestionsNotifier() override;

  // 1 while a question waits for an answer, else 4.
  static int ThreadsIntervalHours(bool AHasWaiting);
  static QString HintText();

  // Starts or restarts for the user of the settings: both checks at once when due, then every 10 minutes.
  void Start(const TAppQuestionSettings& ASettings);
  void RefreshUnread();
  void CheckInBackground(bool AForce);
  // The window on the page (-1: "Moje pytania" with unread answers, else the FAQ), only when started.
  void ShowWindow(int APage);
  QString ButtonCaption() const;

  // Shows the questions instead of the window; nothing in the program installs one.
  static inline std::function<void(const TAppQuestionSettings&, int)> WindowReplacement;

  // The current time (replaceable for tests).
  using TClock = std::function<QDateTime()>;
  void SetClock(TClock AClock) { FClock = std::move(AClock); }
  QDateTime Now() const;
  std::function<void()> OnChecked;

  TAppBarButton* Button() const { return FButton; }
  QTimer* CheckTimer() const { return FCheckTimer; }
  const TAppQuestionSettings& Settings() const { return FSettings; }
  bool Started() const { return FStarted; }
  bool Checking() const { return FChecking; }
  bool FaqChecking() const { return FFaqChecking; }
  int Unread() const { return FUnread; }
  QDateTime LastAttempt() const { return FLastAttempt; }
  QDateTime FaqLastAttempt() const { return FFaqLastAttempt; }
  const TAppQuestionUpdateResult& LastResult() const { return FLastResult; }
  const TAppMessageUpdateResult& LastFaqResult() const { return FLastFaqResult; }

private:
  struct TStores {
    std::unique_ptr<TAppQuestionRepository> Questions;
    std::unique_ptr<TAppFaqRepository> Faq;
    explicit operator bool() const { return Questions && Faq; }
  };
  struct TDue {
    bool Threads = false;
    bool Faq = false;
    QString DatabaseId;
    int64_t Revision = 0;
    int64_t FaqRevision = 0;
  };

  TAppQuestionsNotifier(TAppBarManager* AManager, TAppBar* ABar);
  // The stores of the settings, none without a supported connection; the schema once per start.
  TStores OpenStores();
  void UpdateButton();
  TDue CheckDue(bool AForce);
  void ThreadsDone(const TAppQuestionDownload& ADownload);
  void FaqDone(const TAppMessageDownload& ADownload);

  QPointer<TAppBarButton> FButton;
  TAppQuestionSettings FSettings;
  bool FStarted = false;
  bool FSchemaReady = false;
  bool FChecking = false;
  bool FFaqChecking = false;
  QDateTime FLastAttempt;
  QDateTime FFaqLastAttempt;
  int FUnread = 0;
  TAppQuestionUpdateResult FLastResult;
  TAppMessageUpdateResult FLastFaqResult;
  IAppMessageCancelPtr FCancel;
  QTimer* FCheckTimer = nullptr;
  TClock FClock;
};
