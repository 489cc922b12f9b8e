// How clips keep their samples: 16-bit sources as int16 with output bit for bit that of float,
// WAV files validated at load and read on first use, and a file that goes bad in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "audio_test_util.h"
#include "platform/engine/audio/audio_engine.h"

using namespace platform;
using audio_test::WriteWav16;

namespace {

std::filesystem::path Dir() {
  auto d = std::filesystem::temp_directory_path() / "lc_clip_storage_test";
  std::filesystem::create_directories(d);
  return d;
}

// A tone clipped at full scale.
float Tone(int64_t i) { return static_cast<float>(std::sin(i * 0.013) * 1.01); }
float Quiet(int64_t i) { return static_cast<float>(std::sin(i * 0.013) * 0.3); }

// Sets the first sample of a 44-byte-header 16-bit WAV file to -32768, which WriteWav16 never
// writes.
void MostNegativeFirst(const std::filesystem::path& file) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(44);
  f.write("\x00\x80", 2);
}

// Every stored sample widened as the mixer does it, into a float clip.
std::shared_ptr<const AudioClip> FloatCopy(const AudioClip& clip) {
  const ClipSamples s = clip.data();
  std::vector<float> f(s.size());
  for (size_t i = 0; i < s.size(); ++i) f[i] = s[i];
  return std::make_shared<AudioClip>("float copy", std::move(f));
}

// Renders both channels of a mix that goes through every path of the mixing loop: a plain
// start, a mid-clip start (fade in), a volume ramp, a loop wrap, a restart (fading tail), a
// group gain and the limiter.
std::vector<float> Render(const std::shared_ptr<const AudioClip>& clip) {
  Mixer m(5'000'000'000);
  const int64_t t0 = m.clock();
  const int a = m.AllocateVoice(), b = m.AllocateVoice();
  const int g = m.AllocateGroup(0);
  m.SetGroupVolume(g, -3.5f, false);
  VoiceParams loud{1.7f, 0, true};
  m.Start(a, t0 + 10, 0, clip, 0, loud, false);
  m.Start(b, t0 + 333, 0, clip, 1234, {0.37f, g, false}, false);
  std::vector<float> out;
  std::vector<float> buf(2 * 480);
  for (int block = 0; block < 40; ++block) {
    if (block == 7) m.SetParams(b, {0.9f, g, false});
    if (block == 11) m.Start(a, m.clock() + 17, 0, clip, 777, loud, false);
    if (block == 20) m.SetGroupVolume(g, -20.f);
    m.Render(buf.data(), 480);
    out.insert(out.end(), buf.begin(), buf.end());
  }
  return out;
}

}  // namespace

TEST(ClipStorage, SixteenBitSourcesAreKeptAsInt16AndMixBitForBitAsFloat) {
  const auto file = Dir() / "tone16.wav";
  WriteWav16(file, 6000, Tone);
  MostNegativeFirst(file);
  auto clip = AudioClip::FromFile(file, "Beats/tone16");
  EXPECT_EQ(clip->format(), ClipFormat::Int16);
  const ClipSamples s = clip->data();
  ASSERT_EQ(s.format(), ClipFormat::Int16);
  ASSERT_EQ(s.size(), 12000u);
  bool sawMin = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const int16_t x = s.pcm16()[i];
    sawMin |= x == -32768;
    ASSERT_EQ(s[i], static_cast<float>(x) / 32768.f) << i;
  }
  EXPECT_TRUE(sawMin);

  // The bytes decoded in memory keep the same samples.
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = AudioClip::Decode(bytes, "x", "Beats/tone16");
  ASSERT_EQ(decoded->format(), ClipFormat::Int16);
  ASSERT_EQ(std::memcmp(decoded->data().pcm16(), s.pcm16(), s.size() * 2), 0);

  const auto viaInt16 = Render(clip);
  const auto viaFloat = Render(FloatCopy(*clip));
  ASSERT_EQ(viaInt16.size(), viaFloat.size());
  for (size_t i = 0; i < viaInt16.size(); ++i) {
    uint32_t x, y;
    std::memcpy(&x, &viaInt16[i], 4);
    std::memcpy(&y, &viaFloat[i], 4);
    ASSERT_EQ(x, y) << i;
  }
}

TEST(ClipStorage, WavFilesAreReadOnFirstUseWithTheirLengthKnownAtLoad) {
  const auto file = Dir() / "lazy.wav";
  WriteWav16(file, 4800, Quiet);
  auto clip = AudioClip::FromFile(file, "Beats/lazy");
  EXPECT_FALSE(clip->resident());
  EXPECT_EQ(clip->samples(), 4800);

  // Starting a voice reads it, on the calling (main) thread.
  Mixer m;
  m.Start(m.AllocateVoice(), 0, 0, clip, 0, {}, false);
  EXPECT_TRUE(clip->resident());
  std::vector<float> buf(2 * 480);
  m.Render(buf.data(), 480);
  const size_t past = 2 * Mixer::kFadeFrames;  // after the start's fade-in
  EXPECT_EQ(buf[past], clip->data()[past]);
  EXPECT_NE(buf[past], 0.f);
}

TEST(ClipStorage, OtherWavEncodingsKnowTheirConvertedLengthAtLoad) {
  // 16-bit mono at 44.1 kHz: resampled into float on first use.
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const int frames = 44100 / 3 + 1;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put(36 + frames * 2, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(44100, 4);
  put(88200, 4);
  put(2, 2);
  put(16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(frames * 2, 4);
  for (int i = 0; i < frames; ++i) put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))), 2);
  const auto file = Dir() / "mono44.wav";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));

  auto clip = AudioClip::FromFile(file, "Beats/mono44");
  EXPECT_FALSE(clip->resident());
  EXPECT_EQ(clip->format(), ClipFormat::Float32);
  const int64_t atLoad = clip->samples();
  const ClipSamples s = clip->data();
  EXPECT_EQ(static_cast<int64_t>(s.size() / 2), atLoad);
  EXPECT_EQ(clip->samples(), AudioClip::Decode(b, "x", "y")->samples());
}

TEST(ClipStorage, ALyingOrCutFileIsStillALoadErrorAtLoad) {
  const auto file = Dir() / "cut.wav";
  WriteWav16(file, 1000, Tone);
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - 10);
  try {
    (void)AudioClip::FromFile(file, "Beats/cut");
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("truncated data chunk"), std::string::npos) << e.what();
  }
  try {
    (void)AudioClip::FromFile(Dir() / "absent.wav", "Beats/absent");
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("absent.wav"), std::string::npos) << e.what();
  }
}

TEST(ClipStorage, AFileGoneBadAfterLoadPlaysAsSilenceOfItsLength) {
  for (const bool remove : {true, false}) {
    SCOPED_TRACE(remove ? "removed" : "cut");
    const auto file = Dir() / "vanishing.wav";
    WriteWav16(file, 4800, [](int64_t) { return 0.5f; });
    auto clip = AudioClip::FromFile(file, "Beats/vanishing");
    if (remove) {
      std::filesystem::remove(file);
    } else {
      std::filesystem::resize_file(file, 100);
    }
    Mixer m;
    EXPECT_NO_THROW(m.Start(m.AllocateVoice(), 0, 0, clip, 0, {}, false));
    EXPECT_TRUE(clip->resident());
    EXPECT_TRUE(clip->data().empty());
    EXPECT_EQ(clip->samples(), 4800);
    std::vector<float> buf(2 * 4800);
    m.Render(buf.data(), 4800);
    for (float x : buf) ASSERT_EQ(x, 0.f);
  }
}

// A shipped Ogg Vorbis clip: its headers are read at load, its samples when it is first used,
// the same as decoding the whole file at once (to the 16-bit step it is stored in); a long one
// (the music) decodes on a worker from load and gives the same.
TEST(ClipStorage, OggFilesAreDecodedOnFirstUseAsTheyWouldBeAtOnce) {
  const std::filesystem::path root = LC_ASSET_ROOT;
  for (const char* name : {"Beats/Mode1/beat_01_0.ogg", "Music/bgmusic.ogg"}) {
    SCOPED_TRACE(name);
    const auto file = root / name;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto whole = AudioClip::Decode(bytes, "whole", name);
    auto lazy = AudioClip::FromFile(file, "lazy");
    EXPECT_FALSE(lazy->resident());
    EXPECT_EQ(lazy->format(), ClipFormat::Int16);
    ASSERT_EQ(lazy->samples(), whole->samples());
    const ClipSamples a = lazy->data(), b = whole->data();
    ASSERT_EQ(a.size(), b.size());
    float worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    EXPECT_LE(worst, 1.5f / 32768);
  }
  // Headers that do not hold are refused at load, naming the file.
  const auto cut = Dir() / "cut.ogg";
  {
    std::ifstream in(root / "Beats/Mode1/beat_01_0.ogg", std::ios::binary);
    std::vector<char> head(40);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(cut, std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));
  }
  try {
    (void)AudioClip::FromFile(cut, "cut");
    ADD_FAILURE() << "a cut header loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("cut.ogg"), std::string::npos) << e.what();
  }
}

// A mode's clips read in the background on entering it: drops that come while the worker is on
// its way (waiting for the clip it is reading, or reading one it has not reached) mix the same
// samples on the same frames as drops after it finished, or with no background read at all;
// every clip is read once.
TEST(ClipStorage, ClipsReadInTheBackgroundMixTheSameWhenDroppedEarlyAndAreReadOnce) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(LC_ASSET_ROOT) / "Beats/Mode1"))
    if (e.path().extension() == ".ogg") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 4u);
  enum class Read { OnDrop, FinishedFirst, RacingFromFirst, RacingFromLast };
  auto mix = [&](Read how) {
    std::vector<std::shared_ptr<const AudioClip>> clips;
    for (const auto& f : files) clips.push_back(AudioClip::FromFile(f, f.stem().string()));
    const uint64_t readBefore = AudioClip::SamplesRead();
    if (how != Read::OnDrop) AudioClip::Prefetch(clips);
    if (how == Read::FinishedFirst) AudioClip::WaitForPrefetch();
    Mixer m(1'000'000);
    const int64_t t0 = m.clock();
    std::vector<int> voices;
    for (size_t i = 0; i < clips.size(); ++i) voices.push_back(m.AllocateVoice());
    // Each drop on its own frame, whatever the order they are made in.
    for (size_t k = 0; k < clips.size(); ++k) {
      const size_t i = how == Read::RacingFromLast ? clips.size() - 1 - k : k;
      m.Start(voices[i], t0 + 97 * static_cast<int64_t>(i), 0, clips[i], 0, {0.2f, 0, true}, false);
    }
    std::vector<float> out(2 * 48000);
    for (size_t at = 0; at < out.size(); at += 2 * 480) m.Render(out.data() + at, 480);
    AudioClip::WaitForPrefetch();
    EXPECT_EQ(AudioClip::SamplesRead() - readBefore, clips.size()) << static_cast<int>(how);
    return out;
  };
  const std::vector<float> reference = mix(Read::OnDrop);
  ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 0.01f);
  for (Read how : {Read::FinishedFirst, Read::RacingFromFirst, Read::RacingFromLast}) {
    SCOPED_TRACE(static_cast<int>(how));
    const std::vector<float> out = mix(how);
    ASSERT_EQ(out.size(), reference.size());
    EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0);
  }
}
