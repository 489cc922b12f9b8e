// The shipped content: tables read with the game's reader, every path they name exists, every
// clip is exactly its loop long and seamless, and a mode's full stage stays under -1 dBFS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "data/CSVSerializer.h"
#include "data/ContentNotification.h"
#include "data/DataBeat.h"
#include "data/DataMode.h"
#include "platform/render2d.h"
#include "platform/resources.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = LC_ASSET_ROOT;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Wav {
  std::vector<float> samples;  // interleaved stereo
  size_t frames() const { return samples.size() / 2; }
};

Wav ReadWav(const fs::path& p) {
  const std::string b = ReadFile(p);
  EXPECT_GE(b.size(), 44u) << p;
  Wav w;
  if (b.size() < 44) return w;
  uint16_t channels, bits;
  uint32_t rate;
  std::memcpy(&channels, b.data() + 22, 2);
  std::memcpy(&rate, b.data() + 24, 4);
  std::memcpy(&bits, b.data() + 34, 2);
  EXPECT_EQ(std::string(b.data() + 36, 4), "data") << p;
  EXPECT_EQ(channels, 2) << p;
  EXPECT_EQ(rate, 48000u) << p;
  EXPECT_EQ(bits, 16) << p;
  const size_t n = (b.size() - 44) / 2;
  w.samples.resize(n);
  for (size_t i = 0; i < n; i++) {
    int16_t s;
    std::memcpy(&s, b.data() + 44 + 2 * i, 2);
    w.samples[i] = s / 32768.f;
  }
  return w;
}

// The template's cycle and clip list, read from its text (its components are registered by
// the game, not by this test).
struct CharacterConfig {
  int cycle = 0;
  std::vector<std::string> clips;
};

CharacterConfig ReadConfig(const std::string& tmpl) {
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

// A jump at a join far larger than the steps around it is a click.
float JoinJump(const Wav& a, const Wav& b, int ch, float& localStep) {
  const size_t n = a.frames();
  localStep = 0;
  for (size_t i = 2; i < 48; i++) {  // the steps touching the join itself are not "around" it
    localStep = std::max(localStep, std::fabs(a.samples[(n - i) * 2 + ch] - a.samples[(n - i - 1) * 2 + ch]));
    localStep = std::max(localStep, std::fabs(b.samples[i * 2 + ch] - b.samples[(i - 1) * 2 + ch]));
  }
  return std::fabs(b.samples[ch] - a.samples[(n - 1) * 2 + ch]);
}

TEST(Content, TablesPathsClipsAndStageLevels) {
  platform::Resources::SetRoot(kRoot);
  const auto beats = CSVSerializer::Deserialize<DataBeat>(ReadFile(kRoot / "dataBeats.csv"), "dataBeats");
  const auto modes = CSVSerializer::Deserialize<DataMode>(ReadFile(kRoot / "dataMode.csv"), "dataMode");
  const auto notes = CSVSerializer::Deserialize<ContentNotification>(ReadFile(kRoot / "dataNotification.csv"), "dataNotification");
  ASSERT_EQ(modes.size(), 5u);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].type, NotificationType::NotiDaily1);

  std::map<ModePlay, std::vector<const DataBeat*>> byMode;
  for (const auto& b : beats) byMode[b.modeType].push_back(&b);
  for (const auto& m : modes) {
    SCOPED_TRACE(static_cast<int>(m.mode));
    const double loopFrames = m.timeLoop * 48000.0;
    ASSERT_EQ(loopFrames, std::floor(loopFrames));
    const auto& cast = byMode[m.mode];
    EXPECT_GE(cast.size(), 10u);
    int locked = 0, cycle2 = 0, twoClips = 0;
    std::vector<std::vector<float>> envelopes;  // per beat: largest magnitude at each loop position
    for (const DataBeat* b : cast) {
      SCOPED_TRACE(b->id);
      locked += b->isLockByAds;
      EXPECT_TRUE(platform::LoadSprite(b->iconOnPath)) << b->iconOnPath;
      const fs::path tmplFile = kRoot / (b->prefabPath + ".json");
      ASSERT_TRUE(fs::exists(tmplFile));
      const CharacterConfig cfg = ReadConfig(ReadFile(tmplFile));
      ASSERT_GE(cfg.cycle, 1);
      ASSERT_FALSE(cfg.clips.empty());
      cycle2 += cfg.cycle == 2;
      twoClips += cfg.clips.size() == 2;
      std::vector<Wav> clips;
      for (const auto& c : cfg.clips) {
        clips.push_back(ReadWav(kRoot / (c + ".wav")));
        EXPECT_EQ(clips.back().frames(), static_cast<size_t>(loopFrames) * cfg.cycle) << c;
      }
      if (::testing::Test::HasFailure()) return;
      for (size_t k = 0; k < clips.size(); k++)
        for (int ch = 0; ch < 2; ch++) {
          float local = 0;
          const float jump = JoinJump(clips[k], clips[(k + 1) % clips.size()], ch, local);
          EXPECT_LE(jump, 3 * local + 0.002f) << "clip " << k << " channel " << ch;
        }
      std::vector<float> env(static_cast<size_t>(loopFrames) * 2);
      for (const auto& w : clips)
        for (size_t i = 0; i < w.samples.size(); i++) {
          const size_t pos = ((i / 2) % static_cast<size_t>(loopFrames)) * 2 + i % 2;
          env[pos] = std::max(env[pos], std::fabs(w.samples[i]));
        }
      envelopes.push_back(std::move(env));
    }
    EXPECT_GE(locked, 2);
    EXPECT_GE(cycle2, 2);
    EXPECT_GE(twoClips, 2);
    // Any subset of the cast in any alignment of passes sums below this bound.
    float peak = 0;
    for (size_t i = 0; i < envelopes.front().size(); i++) {
      float sum = 0;
      for (const auto& e : envelopes) sum += e[i];
      peak = std::max(peak, sum);
    }
    EXPECT_LT(20 * std::log10(peak), -1.0);
  }

  const Wav music = ReadWav(kRoot / "Music/bgmusic.wav");
  EXPECT_GE(music.frames(), 16u * 48000);
  EXPECT_LE(music.frames(), 30u * 48000);
  float local = 0;
  const float wrap = JoinJump(music, music, 0, local);
  EXPECT_LE(wrap, 3 * local + 0.002f);
  EXPECT_GT(ReadWav(kRoot / "Sounds/button_click.wav").frames(), 0u);
  for (const char* p : {"DefaultGuy/1.json", "DefaultGuy/animator.json", "Characters/CharacterMaterial.mat.json",
                        "Sprites/ui.json", "Sprites/modes.json"})
    EXPECT_TRUE(fs::exists(kRoot / p)) << p;
  for (int i = 1; i <= 5; i++) {
    EXPECT_TRUE(platform::LoadSprite("Sprites/ui,mode_" + std::to_string(i)));
    EXPECT_TRUE(platform::LoadSprite("Sprites/bg_mode" + std::to_string(i)));
  }
}

}  // namespace
