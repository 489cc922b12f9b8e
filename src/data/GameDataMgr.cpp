/*
 * Loads the beat and mode tables into maps keyed by beat id and by mode, then answers the loop
 * period of the currently selected mode. The constructor runs the load, so a constructed object
 * holds maps whose tables passed the duplicate checks. The selected mode is global state read at
 * each query, not stored here.
 */
#include "data/GameDataMgr.h"

#include <stdexcept>

#include "core/GeneralVariables.h"
#include "data/CSVSerializer.h"
#include "platform/resources.h"
#include "util/UltilsFuntion.h"

namespace VantorFramework {

namespace {

std::string ModeText(ModePlay mode) {
  if (auto name = EnumName(mode)) return std::string(*name);
  return "mode " + std::to_string(static_cast<int32_t>(mode));
}

}  // namespace

GameDataMgr::GameDataMgr(GameMgr* gameMgr) : gameMgr(gameMgr) { Init(); }

void GameDataMgr::Init() {
  std::map<ModePlay, std::vector<std::string>> modeBeats;
  std::map<std::string, DataBeat> beats;
  auto beatRecords = CSVSerializer::Deserialize<DataBeat>(UltilsFuntion::LoadTextFile("dataBeats"), "dataBeats");
  for (size_t i = 0; i < beatRecords.size(); ++i) {
    DataBeat& beat = beatRecords[i];
    // The template must be loaded before emplace, which copies the beat into the map; loaded
    // later, it would be missing from the catalogue's copy.
    if (!beat.prefabPath.empty()) beat.guyPrefab = platform::Resources::LoadPrefab(beat.prefabPath);
    if (!beats.emplace(beat.id, beat).second)
      throw CsvError(CsvWhere().Table("dataBeats").Row(static_cast<int>(i + 1)).Field("id"),
                     "beat id '" + beat.id + "' is already in the table");
    modeBeats[beat.modeType].push_back(beat.id);
  }

  std::map<ModePlay, DataMode> modes;
  const auto modeRecords = CSVSerializer::Deserialize<DataMode>(UltilsFuntion::LoadTextFile("dataMode"), "dataMode");
  for (size_t i = 0; i < modeRecords.size(); ++i) {
    if (!modes.emplace(modeRecords[i].mode, modeRecords[i]).second)
      throw CsvError(CsvWhere().Table("dataMode").Row(static_cast<int>(i + 1)).Field("mode"),
                     ModeText(modeRecords[i].mode) + " is already in the table");
  }

  // The work above fills local maps, so a throw from a loader or a duplicate check leaves the
  // previous catalogue whole.
  dictModePlayBeats = std::move(modeBeats);
  dictDataBeat = std::move(beats);
  dictDataMode = std::move(modes);
}

float GameDataMgr::GetCurrentTimeLoop() const {
  const auto it = dictDataMode.find(GeneralVariables::modeSelected);
  if (it == dictDataMode.end())
    throw std::out_of_range("no loop period: " + ModeText(GeneralVariables::modeSelected) + " has no row in dataMode");
  return it->second.timeLoop;
}

}  // namespace VantorFramework
