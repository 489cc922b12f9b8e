// A crew never blinks as one: each character's "Play" animation closes its eyes at its own
// moment of the bar, so seven characters that restart together do not all blink on one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

TEST(Blink, CharactersOfAModeBlinkAtDifferentMomentsOfTheBar) {
  const fs::path root = fs::path(LC_ASSET_ROOT) / "Characters";
  std::map<std::string, std::vector<double>> firstBlinkByMode;  // mode of the beat: its csv row
  std::ifstream csv(fs::path(LC_ASSET_ROOT) / "dataBeats.csv");
  std::string line;
  std::getline(csv, line);
  int beats = 0;
  while (std::getline(csv, line)) {
    if (line.empty()) continue;
    const std::string id = line.substr(0, line.find(','));
    const std::string mode = line.substr(line.rfind(',') + 1);
    std::ifstream f(root / id / "skeleton.json");
    ASSERT_TRUE(f) << id;
    const auto skeleton = nlohmann::json::parse(f);
    const auto& keys = skeleton.at("animations").at("Play").at("slots").at("eyes").at("attachment");
    for (const auto& k : keys)
      if (k.at("name") == "eyes_closed") {
        firstBlinkByMode[mode].push_back(k.at("time").get<double>());
        ++beats;
        break;
      }
  }
  ASSERT_GE(beats, 10);
  for (const auto& [mode, times] : firstBlinkByMode) {
    std::set<long> moments;
    for (double t : times) moments.insert(std::lround(t * 60));  // frames at 60 fps
    EXPECT_GE(moments.size(), times.size() - 2) << mode << ": most of its characters blink on one frame";
  }
}
