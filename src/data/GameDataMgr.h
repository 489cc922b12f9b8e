#pragma once
// The catalogue: every beat, the beats of each mode in table order, and each mode's loop period.
#include <map>
#include <string>
#include <vector>

#include "data/DataBeat.h"
#include "data/DataMode.h"
#include "data/ModePlay.h"

namespace VantorFramework {

class GameMgr;

/// Built once at start-up from "dataBeats" and "dataMode"; read-only afterwards.
class GameDataMgr {
 public:
  /// Keeps the back reference and runs Init; a table error propagates to the caller.
  explicit GameDataMgr(GameMgr* gameMgr);

  /// (Re)builds the three maps from the two tables and loads every beat's character template.
  /// On failure (a table error, a repeated beat id or mode) the maps are left as they were.
  void Init();
  /// The loop period of GeneralVariables::modeSelected; throws std::out_of_range when that
  /// mode has no row in "dataMode".
  float GetCurrentTimeLoop() const;

  GameMgr* gameMgr;
  /// Beat id to its record, template included.
  std::map<std::string, DataBeat> dictDataBeat;
  /// Mode to its beat ids, in the order of the beat table's rows.
  std::map<ModePlay, std::vector<std::string>> dictModePlayBeats;
  std::map<ModePlay, DataMode> dictDataMode;
};

}  // namespace VantorFramework
