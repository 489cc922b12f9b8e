#pragma once
// Reading the shipped content the way the game does: files, a character's clip list, clips
// through the game's own loader (WAV or Ogg Vorbis).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace content_test {

inline const std::filesystem::path kRoot = LC_ASSET_ROOT;

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// A clip's interleaved stereo samples as floats.
struct Wav {
  std::vector<float> samples;
  size_t frames() const { return samples.size() / 2; }
};

/// Loads a clip by its logical path ("Beats/Mode1/beat_01_0") with the game's loader.
inline Wav ReadClip(const std::string& path) {
  Wav w;
  std::shared_ptr<const platform::AudioClip> clip;
  try {
    clip = platform::LoadAudioClip(path);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return w;
  }
  const platform::ClipSamples s = clip->data();
  w.samples.resize(s.size());
  for (size_t i = 0; i < s.size(); i++) w.samples[i] = s[i];
  return w;
}

/// The template's cycle and clip list, read from its text (its components are registered by
/// the game, not by these tests).
struct CharacterConfig {
  int cycle = 0;
  std::vector<std::string> clips;
};

inline CharacterConfig ReadConfig(const std::string& tmpl) {
  CharacterConfig c;
  const auto at = tmpl.find("\"cycleLoop\":");
  if (at != std::string::npos) c.cycle = std::stoi(tmpl.substr(at + 12));
  const auto list = tmpl.find("\"frequenceSounds\":");
  if (list == std::string::npos) return c;
  const auto end = tmpl.find(']', list);
  size_t q = tmpl.find('"', list + 18);
  while (q < end) {
    const size_t q2 = tmpl.find('"', q + 1);
    c.clips.push_back(tmpl.substr(q + 1, q2 - q - 1));
    q = tmpl.find('"', q2 + 1);
  }
  return c;
}

}  // namespace content_test
