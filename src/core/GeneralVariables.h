#pragma once
// Run-time state shared across the application: a few per-run fields and the static run-wide
// fields several subsystems read and write.
#include <cstdint>

#include "core/CauseLeaveGame.h"
#include "data/ModePlay.h"
#include "platform/scene.h"

class SlotBeatController;

namespace VantorFramework {

class GameMgr;

/// Shared run-time state; one per run, built first by the start-up.
class GeneralVariables {
 public:
  /// Keeps the back reference; every other field starts at its zero value.
  explicit GeneralVariables(GameMgr* gameMgr) : gameMgr(gameMgr) {}

  GameMgr* gameMgr;          ///< back reference
  bool isPauseGame = false;  ///< set by the pause default handler, cleared on resume and restart
  float screenWidth = 0;     ///< visible world width, world units
  float screenHeight = 0;    ///< visible world height, world units
  bool isLockGameplay = false;  ///< cleared on entering gameplay

  /// The mode picked on the home screen.
  inline static ModePlay modeSelected{};
  /// Why the application is about to leave the foreground; the resume hook resets it.
  inline static CauseLeaveGame causeLeaveGame = CauseLeaveGame::None;
  /// Kept for the record; nothing reads or writes it.
  inline static bool isDragBeatSuccess = false;
  /// True while a beat is being dragged from the palette.
  inline static bool isDraggingBeat = false;
  /// Game-clock seconds since the running loop last restarted.
  inline static float timeBeatPlaying = 0;
  /// The slot whose option menu is open; answers nullptr once that slot is gone.
  inline static platform::ComponentRef<SlotBeatController> slotSelected{};
  /// Index of the clip the last loop restart started.
  inline static int32_t currentIndexClipBeat = 0;
};

}  // namespace VantorFramework
