/*
 * Plays a message sound through a replaceable player, falling back to the application beep when
 * none is installed.
 */
#include "ui/uAppSound.h"

#include <QApplication>

namespace {
TAppSound::TPlayer& Player() {
  static TAppSound::TPlayer player;
  return player;
}
}  // namespace

void TAppSound::Play(TAppSoundKind AKind) {
  if (Player()) {
    Player()(AKind);
    return;
  }
  QApplication::beep();
}

TAppSound::TPlayer TAppSound::SetPlayer(TPlayer APlayer) { return std::exchange(Player(), std::move(APlayer)); }
