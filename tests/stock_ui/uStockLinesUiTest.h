#pragma once
// The fixture of the picker and line window tests: the goods test database with the firm Alfa, the
// program's window services at 100 % in the light theme, windows fitted at their showing as in the
// program; modal answers are taken back after each test.
#include "ui/uAppFormFit.h"
#include "ui/uAppModal.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"
#include "uStockUiTestDatabase.h"

class TStockLinesUiTest : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    TAppSetup::Initialize();
    TAppScale::SetScale(100, false);
    TAppTheme::SetMode(tmLight, false);
    TAppFormFit::Initialize();
    FRepository->Companies().FindById(FAlfa, Alfa);
  }

  void TearDown() override {
    TAppModal::SetResponder({});
    TAppTheme::SetMode(tmLight, false);
    TAppFormFit::Finalize();
    TAppSetup::Finalize();
    TStockDatabaseTest::TearDown();
  }

  // An alternative unit of the item, saved.
  TProductUnit SaveUnit(const TProduct& AItem, const QString& AName, const char* AFactor, const QString& AGtin = {}) {
    TProductUnit unit;
    unit.ProductId = AItem.Id;
    unit.Name = AName;
    unit.Factor = C(AFactor);
    unit.Gtin = AGtin;
    FRepository->SaveUnit(unit);
    return unit;
  }

  TCompany Alfa;
};
