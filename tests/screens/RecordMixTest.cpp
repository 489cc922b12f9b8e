// Recording the player's mix: the tap hands over exactly what the mixer produced, the Ogg file
// holds those samples, the button names the file when it stops, leaving the stage and the time
// limit stop it, and a folder that cannot be written or a disk that fills up is told, with
// what was already written kept playable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>

#include "ScreensFixture.h"
#include "platform/engine/audio/audio_engine.h"
#include "audio/MixRecorder.h"
#include "support/test_dir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
// Signal-to-noise ratio of `got` against `want` over their common length, in dB.
double Snr(const std::vector<float>& want, const ClipSamples& got) {
  double s = 0, n = 0;
  for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    s += double(want[i]) * want[i];
    n += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
  }
  return 10 * std::log10(s / std::max(n, 1e-20));
}

std::vector<fs::path> Files(const fs::path& dir) {
  std::vector<fs::path> out;
  if (fs::is_directory(dir))
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  return out;
}

// A tone the encoder keeps well: two sines, one a channel.
std::vector<float> Tone(size_t frames) {
  std::vector<float> v(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    v[2 * i] = 0.3f * std::sin(float(i) * 0.0576f);
    v[2 * i + 1] = 0.2f * std::sin(float(i) * 0.0881f);
  }
  return v;
}
}  // namespace

class RecordMixTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    dir = lc_test::FreshTestDir("record");
  }
  bool Toasted(const std::string& prefix) {
    for (auto& [text, id] : Game().popupMgr->dictPopupTexts)
      if (text.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::string ToastText() {
    return Game().popupMgr->dictPopupTexts.empty() ? std::string() : Game().popupMgr->dictPopupTexts.begin()->first;
  }
  fs::path dir;
};

TEST_F(RecordMixTest, TheTapHandsOverExactlyWhatTheMixerRecorded) {
  LaunchWithoutTutorial();
  EnterMode(0);
  DropBeat("beat_01", 3);
  std::vector<float> tapped;
  AudioEngine::Instance().SetOutputTap([&](const float* p, size_t n) { tapped.insert(tapped.end(), p, p + 2 * n); });
  ASSERT_TRUE(AudioEngine::Instance().StartRecording(dir / "mix.wav"));
  tw->Run(1.5);
  AudioEngine::Instance().StopRecording();
  AudioEngine::Instance().SetOutputTap(nullptr);
  const auto wav = AudioClip::FromFile(dir / "mix.wav", "mix");
  const ClipSamples w = wav->data();
  ASSERT_GT(w.size(), 2u * 60000);
  ASSERT_GE(tapped.size(), w.size());
  // The tap began a moment before the WAV recorder; from there on they are the same samples.
  const size_t from = tapped.size() - w.size();
  size_t differ = 0;
  for (size_t i = 0; i < w.size(); ++i) differ += tapped[from + i] != w[i];
  EXPECT_EQ(differ, 0u);
  double energy = 0;
  for (size_t i = 0; i < w.size(); ++i) energy += double(w[i]) * w[i];
  EXPECT_GT(energy, 1.0) << "the beat is in the mix";
}

TEST_F(RecordMixTest, TheOggHoldsEveryFrameFed) {
  MixRecorder rec;
  ASSERT_TRUE(rec.Start(dir / "Music" / "LoopCrew")) << rec.error();
  const auto tone = Tone(100000);
  for (size_t at = 0; at < 100000; at += 800) rec.Feed(tone.data() + 2 * at, 800);
  const auto r = rec.Stop();
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.file.parent_path(), dir / "Music" / "LoopCrew");
  EXPECT_EQ(r.file.extension(), ".ogg");
  const auto clip = AudioClip::FromFile(r.file, "mix");
  EXPECT_EQ(clip->samples(), 100000);
  EXPECT_GT(Snr(tone, clip->data()), 20);
  // A second recording in the same second gets a file of its own.
  ASSERT_TRUE(rec.Start(dir / "Music" / "LoopCrew"));
  rec.Feed(tone.data(), 1000);
  EXPECT_NE(rec.Stop().file, r.file);
  EXPECT_EQ(Files(dir / "Music" / "LoopCrew").size(), 2u);
}

TEST_F(RecordMixTest, AFullDiskStopsItAndKeepsWhatWasWrittenPlayable) {
  // The file-size limit makes writes fail past 48 KiB, as a full disk does.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 48 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  MixRecorder rec;
  ASSERT_TRUE(rec.Start(dir)) << rec.error();
  const auto tone = Tone(48000);
  for (int k = 0; k < 20 && !rec.failed(); ++k) {
    rec.Feed(tone.data(), 48000);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  for (int k = 0; k < 100 && !rec.failed(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(rec.failed());
  const auto r = rec.Stop();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(r.error.empty());
  EXPECT_LE(fs::file_size(r.file), 48u * 1024);
  EXPECT_GT(r.seconds, 0.5);
  const auto clip = AudioClip::FromFile(r.file, "cut");
  EXPECT_NEAR(clip->lengthSeconds(), r.seconds, 0.05) << "the file holds what the report says";
}

TEST_F(RecordMixTest, AFolderThatCannotBeMadeIsNamed) {
  std::ofstream(dir / "file") << "x";
  MixRecorder rec;
  EXPECT_FALSE(rec.Start(dir / "file" / "LoopCrew"));
  EXPECT_NE(rec.error().find((dir / "file" / "LoopCrew").string()), std::string::npos) << rec.error();
  EXPECT_FALSE(rec.recording());
}

TEST_F(RecordMixTest, TheMusicFolderIsXdgMusicDirElseHomeMusic) {
  const char* oldMusic = std::getenv("XDG_MUSIC_DIR");
  const std::string keep = oldMusic ? oldMusic : "";
  setenv("XDG_MUSIC_DIR", "/tmp/tunes", 1);
  EXPECT_EQ(MixRecorder::DefaultFolder(), fs::path("/tmp/tunes/LoopCrew"));
  unsetenv("XDG_MUSIC_DIR");
  EXPECT_EQ(MixRecorder::DefaultFolder(), fs::path(std::getenv("HOME")) / "Music" / "LoopCrew");
  if (oldMusic) setenv("XDG_MUSIC_DIR", keep.c_str(), 1);
}

TEST_F(RecordMixTest, TheButtonShowsTheTimeNamesTheFileAndLeavingTheStageStopsIt) {
  LaunchWithoutTutorial();
  EnterMode(0);
  DropBeat("beat_01", 3);
  auto& ui = Gameplay();
  ui.ToggleRecording(dir);
  ASSERT_TRUE(ui.recorder().recording());
  tw->Run(2.2);
  auto& label = Part(*Shown(UIName::UIGameplay), "bt_record").Find("label")->gameObject();
  EXPECT_EQ(label.GetComponent<Text>()->text, "0:02");
  ui.ToggleRecording(dir);
  EXPECT_FALSE(ui.recorder().recording());
  EXPECT_EQ(label.GetComponent<Text>()->text, "Rec");
  auto files = Files(dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(Toasted("Saved " + files[0].filename().string())) << ToastText();
  EXPECT_NEAR(AudioClip::FromFile(files[0], "mix")->lengthSeconds(), 2.2, 0.1);

  tw->Run(3.5);  // the toast goes
  ui.ToggleRecording(dir);
  tw->Run(1.0);
  TapPart(*Shown(UIName::UIGameplay), "bt_home");
  tw->Run(0.5);
  EXPECT_FALSE(ui.recorder().recording()) << "still recording after leaving the stage";
  EXPECT_EQ(Files(dir).size(), 2u);
}

TEST_F(RecordMixTest, AnUnwritableFolderIsToldAndNothingRecords) {
  LaunchWithoutTutorial();
  EnterMode(0);
  std::ofstream(dir / "file") << "x";
  Gameplay().ToggleRecording(dir / "file" / "LoopCrew");
  EXPECT_FALSE(Gameplay().recorder().recording());
  EXPECT_TRUE(Toasted("Can't record: cannot make the folder")) << ToastText();
}

TEST_F(RecordMixTest, ItStopsByItselfAtTheLimit) {
  LaunchWithoutTutorial();
  EnterMode(0);
  auto& ui = Gameplay();
  ui.recordLimitSeconds = 1.5;  // ten minutes in the game; the rule is the same
  ui.ToggleRecording(dir);
  tw->Run(2.5);
  EXPECT_FALSE(ui.recorder().recording());
  const auto files = Files(dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NEAR(AudioClip::FromFile(files[0], "mix")->lengthSeconds(), 1.5, 0.05);
}
