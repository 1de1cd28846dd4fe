#pragma once
// A clean start for every UI test: empty user settings, the global UI services in their start state,
// a light system and no main window; whatever a test replaces is put back afterwards.
#include "ui/uAppClipboard.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppModal.h"
#include "ui/uAppScale.h"
#include "ui/uAppSound.h"
#include "ui/uAppTheme.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

// The raw store behind TPlatformSettings, for writing values of the wrong type and for inspection.
inline std::unique_ptr<QSettings> RawSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QEL Software"),
                                     QStringLiteral("Varenta"));
}

inline void StoreRaw(const QString& AName, const QVariant& AValue) {
  auto raw = RawSettings();
  raw->setValue(AName, AValue);
  raw->sync();
}

class TUiTest : public ::testing::Test {
protected:
  void SetUp() override {
    RawSettings()->clear();
    TAppTheme::Finalize();
    TAppScale::Finalize();
    TAppMainForm::Set(nullptr);
    SystemDark = false;
    TAppTheme::SetSystemDarkQuery([this] { return SystemDark; });
    TAppSound::SetPlayer([this](TAppSoundKind AKind) { Sounds.push_back(AKind); });
  }

  void TearDown() override {
    TAppTheme::Finalize();
    TAppScale::Finalize();
    TAppTheme::SetSystemDarkQuery({});
    TAppSound::SetPlayer({});
    TAppModal::SetResponder({});
    TAppClipboard::SetWriter({});
    TAppClipboard::SetWait({});
    TAppMainForm::Set(nullptr);
    RawSettings()->clear();
  }

  bool SystemDark = false;
  std::vector<TAppSoundKind> Sounds;
};
