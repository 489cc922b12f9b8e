#pragma once
// The switch between the two states of the main scene, home and gameplay: which canvases and
// screens show, whether the stage runs, and the home music.
#include "platform/frame.h"

namespace VantorFramework {

class GameMgr;

/// Switches home and gameplay; built fifth by the start-up.
class SceneMgr {
 public:
  /// Keeps the back reference.
  explicit SceneMgr(GameMgr* gameMgr) : gameMgr(gameMgr) {}

  GameMgr* gameMgr;
  /// The home back-key watcher, when started (nothing starts it).
  platform::RoutineHandle corouCheckInputHome{};
  /// The gameplay back-key watcher, when started (nothing starts it).
  platform::RoutineHandle corouCheckInputGameplay{};

  /// Home canvases and screen, stage cleared and hidden, home music from its start.
  void LoadSceneHome();
  /// Gameplay canvases and screen, stage built, home music stopped, collapsible banner asked for.
  void LoadGameplay();
  /// After 0.2 s of game clock, quits the application when the back key goes down.
  platform::Routine ieCheckInputHome();
  /// After 0.2 s of game clock, reads the back key every frame and does nothing with it.
  platform::Routine ieCheckInputGameplay();

 private:
  void StopWatchers();
};

}  // namespace VantorFramework
