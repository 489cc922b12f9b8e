#pragma once
// Keeps the gameplay screen so gameplay objects can reach it.
#include "platform/scene.h"

class UIGameplay;

namespace VantorFramework {

class GameMgr;

/// Holds the gameplay screen, which stores itself here when it is created.
class UIMgr {
 public:
  /// Keeps the back reference.
  explicit UIMgr(GameMgr* gameMgr) : gameMgr(gameMgr) {}
  GameMgr* gameMgr;  ///< back reference
  /// The gameplay screen; answers nullptr once it is gone.
  platform::ComponentRef<UIGameplay> uiGameplay{};
};

}  // namespace VantorFramework
