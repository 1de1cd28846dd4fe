#pragma once
// The fixture of the WMS window tests: the WMS world (tests/support/uTestWmsWorld.h) made afresh for every
// test, the UI services in their start state, and a modal responder that records the program's message
// dialogs and answers them from a queue (No when it is empty); any other modal window goes to OnWindow when
// set, else it is cancelled.
#include "../ui/uUiTestSupport.h"
#include "tests/support/uTestWindowInput.h"
#include "tests/support/uTestWmsWorld.h"
#include "ui/uAppDialog.h"
#include "ui/uAppModal.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

class TWmsWindowTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    W = std::make_unique<TTestWmsWorld>();
    TAppModal::SetResponder([this](QDialog& ADialog) { return Respond(ADialog); });
  }

  void TearDown() override {
    W.reset();
    TUiTest::TearDown();
  }

  int Respond(QDialog& ADialog) {
    if (auto* dialog = qobject_cast<TfrmAppDialog*>(&ADialog)) {
      Questions << dialog->Options().Message;
      QuestionTitles << dialog->Options().Title;
      DefaultButtons << dialog->Options().EffectiveDefault();
      if (Answers.empty()) return int(mrNo);
      const int answer = Answers.front();
      Answers.pop_front();
      return answer;
    }
    return OnWindow ? OnWindow(ADialog) : int(mrCancel);
  }

  static QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
  static Currency C(const char* AText) { return TTestWmsWorld::C(AText); }

  // The PNG folder of the looks (VARENTA_WMSUI_PNG); empty when the pictures are not asked for.
  static QString PngFolder() { return qEnvironmentVariable("VARENTA_WMSUI_PNG"); }
  static void Draw(QWidget& AWindow, const QString& AName) { DrawWindow(AWindow, PngFolder(), AName); }

  std::unique_ptr<TTestWmsWorld> W;
  std::deque<int> Answers;
  QStringList Questions;
  QStringList QuestionTitles;
  QList<TAppDialogButton> DefaultButtons;
  std::function<int(QDialog&)> OnWindow;
};
