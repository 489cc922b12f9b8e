#pragma once
// Keyboard shortcuts that mirror the on-screen buttons. Escape closes the popup on top, then
// closes the option menu, then leaves gameplay; at home it does nothing, so a stray key never
// quits the game.
#include "platform/scene.h"

/// Reads the back key every frame; other keys come in through Press.
class KeyShortcuts : public platform::Component {
 public:
  void OnUpdate() override;
  /// The back key (Escape, Android back). Returns false when nothing reacted.
  static bool Back();
  /// A shortcut key: 'S' settings, 'H' home, 'R' restart, 'T' tutorial, '1'..'5' a mode on
  /// the home screen, 'M' music and 'N' sound switches while settings show. Each acts through
  /// the same button a click would press; false when no shown button takes it.
  static bool Press(char key);
};
