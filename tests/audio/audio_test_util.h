#pragma once
// Generated clips and render helpers for the audio tests.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/audio/audio_engine.h"

namespace audio_test {

/// A stereo clip whose frame i is (f(i), -f(i)).
inline std::shared_ptr<const platform::AudioClip> MakeClip(int64_t frames, const std::function<float(int64_t)>& f,
                                                           const char* name = "test") {
  std::vector<float> d(static_cast<size_t>(frames) * 2);
  for (int64_t i = 0; i < frames; ++i) {
    d[2 * i] = f(i);
    d[2 * i + 1] = -f(i);
  }
  return std::make_shared<platform::AudioClip>(name, std::move(d));
}

/// Frame i has the value (i + 1) / 2^20: every position is recognisable in the output.
inline std::shared_ptr<const platform::AudioClip> RampClip(int64_t frames) {
  return MakeClip(frames, [](int64_t i) { return static_cast<float>(i + 1) / 1048576.f; }, "ramp");
}

/// Renders `frames` frames and returns the left channel.
inline std::vector<float> RenderLeft(platform::Mixer& m, int64_t frames, int block = 480) {
  std::vector<float> left;
  std::vector<float> buf(static_cast<size_t>(block) * 2);
  while (frames > 0) {
    const int n = static_cast<int>(std::min<int64_t>(block, frames));
    m.Render(buf.data(), n);
    for (int i = 0; i < n; ++i) left.push_back(buf[2 * i]);
    frames -= n;
  }
  return left;
}

/// Index of the first non-zero sample, or -1.
inline int64_t FirstNonZero(const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] != 0.f) return static_cast<int64_t>(i);
  return -1;
}

}  // namespace audio_test

#include <filesystem>
#include <fstream>

namespace audio_test {

/// Writes a 16-bit stereo 48 kHz WAV file of `frames` frames with left = right = f(i).
inline void WriteWav16(const std::filesystem::path& file, int64_t frames, const std::function<float(int64_t)>& f) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(frames * 4);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(48000);
  u32(48000 * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (int64_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(std::lround(std::clamp(f(i), -1.f, 1.f) * 32767));
    u16(static_cast<uint16_t>(s));
    u16(static_cast<uint16_t>(s));
  }
}

}  // namespace audio_test
