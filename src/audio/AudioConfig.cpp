/*
 * Ties each SoundID to a template path through one static list, whose order is also the order
 * AudioMgr builds its emitters in.
 */
#include "audio/AudioConfig.h"

#include <stdexcept>

namespace VantorFramework {

const std::vector<std::pair<SoundID, std::string>>& AudioConfig::dictAudioPaths() {
  static const std::vector<std::pair<SoundID, std::string>> paths = {
      {SoundID::ClickButton, "Sounds/button_click"},
      {SoundID::BackgroundMusicHome, "Music/bgmusic"},
  };
  return paths;
}

const std::string& AudioConfig::PathOf(SoundID id) {
  for (auto& [key, path] : dictAudioPaths())
    if (key == id) return path;
  // Reached when no pair matched, so a new SoundID needs its own row above.
  throw std::out_of_range("AudioConfig: no path for SoundID " + std::to_string(static_cast<int>(id)));
}

}  // namespace VantorFramework
