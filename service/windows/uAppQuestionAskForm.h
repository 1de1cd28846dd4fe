#pragma once
// The modal window in which the user writes a new question to QEL Software or adds an entry to an open
// one: FAQ entries similar to the text 400 ms after the last keystroke, the character counter, what goes
// to the maker and the data-protection notice, and the send in the background. Closing the window in any
// way drops a send still running; Execute then still reports true, since the question may have arrived.
#include "service/uAppFaq.h"
#include "service/uAppMessage.h"
#include "service/uAppQuestion.h"
#include "service/uAppQuestionRepository.h"
#include "service/uAppQuestionUpdate.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppGridColumns.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTimer;
class TAppComboBox;
class TAppGridView;
class TAppLabel;
class TAppMemo;

enum TAppQuestionAskMode { aqmAsk, aqmReply };

class TfrmAppQuestionAsk : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int SuggestDelayMs = 400;
  static constexpr int SuggestMax = 5;
  enum { colId, colQuestion, colCategory };

  // Raises EArgumentNilException without a question store; the FAQ store may be absent.
  TfrmAppQuestionAsk(QWidget* AOwner, const TAppQuestionSettings& ASettings, TAppQuestionRepository* ARepository,
                     TAppFaqRepository* AFaqRepository, TAppQuestionAskMode AMode, const TAppQuestionThread& AThread);
  ~TfrmAppQuestionAsk() override;

  // Shows the window modally; ASentId is the number sent or replied to (0: none). True when the send
  // succeeded or was still running when the window closed.
  static bool Execute(const TAppQuestionSettings& ASettings, TAppQuestionRepository* ARepository,
                      TAppFaqRepository* AFaqRepository, TAppQuestionAskMode AMode, const TAppQuestionThread& AThread,
                      int32_t& ASentId);

  // Replacements a host may install; nothing in the program does.
  using TReplacement = std::function<bool(const TAppQuestionSettings&, TAppQuestionRepository*, TAppFaqRepository*,
                                          TAppQuestionAskMode, const TAppQuestionThread&, int32_t&)>;
  static inline TReplacement Replacement;
  // Shows a suggested FAQ entry instead of the document window.
  static inline std::function<void(const TAppMessage&)> ShowEntryReplacement;
  // Opens the privacy-policy address instead of the user's web browser.
  static inline std::function<void(const QString&)> OpenPrivacyReplacement;

  // "https://" + the privacy page + "#pytania".
  static QString PrivacyAddress();
  // The counter's text for a content.
  static QString CounterText(const QString& AContent);

  void UpdateCounter();
  void UpdateSuggestions();
  void OpenSuggestion(int32_t AId);
  void OpenPrivacyPage();
  TAppQuestionRequest Request() const;
  QString Validate() const;
  void Send();

  TAppQuestionAskMode Mode() const { return FMode; }
  int32_t SentId() const { return FSentId; }
  bool Sending() const { return FSending; }
  bool PrivacyFull() const { return FPrivacyFull; }
  const TAppMessages& Suggestions() const { return FSuggestions; }
  const TAppQuestionSendResult& LastResult() const { return FLastResult; }
  const TAppQuestionTechnical& TechnicalInfo() const { return FTechnicalInfo; }
  QLineEdit* SubjectEdit() const { return FSubject; }
  TAppComboBox* AreaCombo() const { return FArea; }
  TAppMemo* ContentMemo() const { return FContent; }
  TAppLabel* Counter() const { return FCounter; }
  TAppGridView* SuggestView() const { return FSuggestView; }
  TAppLabel* TechnicalLabel() const { return FTechnical; }
  TAppLabel* PrivacyLabel() const { return FPrivacy; }
  QPushButton* PrivacyButton() const { return FPrivacyButton; }
  QPushButton* SendButton() const { return FSendButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  QTimer* SuggestTimer() const { return FSuggestTimer; }

  void done(int AResult) override;

protected:
  QWidget* InitialControl() override;
  void ThemeChanged() override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void BuildControls();
  void UpdateButtons();
  void SendDone(const TAppQuestionSendResult& AResult);
  void Typed();

  TAppQuestionSettings FSettings;
  TAppQuestionRepository* FRepository;
  TAppFaqRepository* FFaqRepository;
  TAppQuestionAskMode FMode;
  TAppQuestionThread FThread;
  QLineEdit* FSubject = nullptr;
  TAppComboBox* FArea = nullptr;
  TAppMemo* FContent = nullptr;
  TAppLabel* FCounter = nullptr;
  TAppGridView* FSuggestView = nullptr;
  std::unique_ptr<TAppGridColumns<TAppMessage>> FColumns;
  TAppMessages FSuggestions;
  TAppQuestionTechnical FTechnicalInfo;
  TAppLabel* FTechnical = nullptr;
  TAppLabel* FPrivacy = nullptr;
  bool FPrivacyFull = false;
  QPushButton* FPrivacyButton = nullptr;
  QPushButton* FSendButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QTimer* FSuggestTimer = nullptr;
  bool FSending = false;
  bool FSendingAtClose = false;
  IAppMessageCancelPtr FCancel;
  int32_t FSentId = 0;
  TAppQuestionSendResult FLastResult;
};
