#pragma once
// Audio levels and the resource path of each named sound.
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundID.h"

namespace VantorFramework {

class AudioConfig {
 public:
  AudioConfig() = delete;
  static constexpr float MIN_MUSIC_VOLUME = -50.0f;  ///< dB; at or below it the music is off
  static constexpr float MAX_MUSIC_VOLUME = 0.0f;    ///< dB
  static constexpr float MIN_SFX_VOLUME = -50.0f;    ///< dB; at or below it the sounds are off
  static constexpr float MAX_SFX_VOLUME = 0.0f;      ///< dB
  static constexpr float VOLUME_OFF = -90.0f;        ///< dB: silence
  /// Each sound's template path, in creation order.
  static const std::vector<std::pair<SoundID, std::string>>& dictAudioPaths();
  /// The path of one sound; throws std::out_of_range for an id without one.
  static const std::string& PathOf(SoundID id);
};

}  // namespace VantorFramework
