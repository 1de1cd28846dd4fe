#pragma once
// The system's standard message sounds. A test replaces the player to see which sound was asked for.
#include <functional>

enum TAppSoundKind { skInformation, skWarning, skError };

class TAppSound {
public:
  using TPlayer = std::function<void(TAppSoundKind)>;
  static void Play(TAppSoundKind AKind);
  // Installs a player (empty: the system's); returns the previous one.
  static TPlayer SetPlayer(TPlayer APlayer);
};
