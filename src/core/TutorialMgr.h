#pragma once
// The tutorial manager of the graph; it holds only its back reference.

namespace VantorFramework {

class GameMgr;

/// Holds its back reference; the tutorial popup itself is a screen.
class TutorialMgr {
 public:
  /// Keeps the back reference.
  explicit TutorialMgr(GameMgr* gameMgr) : gameMgr(gameMgr) {}
  GameMgr* gameMgr;  ///< back reference
};

}  // namespace VantorFramework
