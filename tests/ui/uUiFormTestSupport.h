#pragma once
// Windows at 100 % in the program's theme, fitted at their showing as in the program.
#include "ui/uAppFormFit.h"
#include "uUiTestSupport.h"

class TUiFormTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    TAppTheme::Initialize();
    TAppScale::SetScale(100, false);
    TAppFormFit::Initialize();
  }
  void TearDown() override {
    TAppFormFit::Finalize();
    TUiTest::TearDown();
  }
};
