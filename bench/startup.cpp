// Start-up on the headless backend: the time from process start to the first frame of the home
// screen, and the resident memory once gameplay runs with every slot filled. The stepped clock
// never sleeps, so the designed waits (the loading scene's 0.6 s, the start-up gate's 0.5 s)
// cost only the frames stepped through them; their count is printed beside the figure.
//
// Figures (2 shared cores, three runs): clips decoded to float at load: 213 ms to home,
// 132 MB with a full stage. 16-bit clips kept as int16 and WAV samples read on first use:
// 108-141 ms to home, 74.1 MB with 7 of 7 slots filled. A mode's clips read on a worker from
// entering it: drops 0.5 s after entering took 8-11 ms a frame and now 0.4-0.6 ms; with every
// mode visited 94.7 MB became 107.4 MB resident (each mode's clips stay read).
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "core/ComponentTypes.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/SceneMgr.h"
#include "data/GameDataMgr.h"
#include "data/PrefsMgr.h"
#include "gameplay/GameplayMgr.h"
#include "gameplay/SlotBeatController.h"
#include "platform/app.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/prefs_store.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "resources/SimplePool.h"
#include "ui/PopupMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

/// Milliseconds since the kernel started this process (clock-tick resolution, 10 ms here).
double MsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 22; ++i) rest >> field;  // field 22 is the start time
  unsigned long long startTicks = 0;
  rest >> startTicks;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double nowMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  return nowMs - static_cast<double>(startTicks) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(k, 0) == 0) return std::atol(line.c_str() + k.size());
  return -1;
}

bool HomeShown() {
  auto* game = VantorFramework::GameMgr::instance;
  return game && game->popupMgr && game->popupMgr->CheckPopupActive(UIName::UIHome);
}

}  // namespace

int main() {
  const auto t0 = Clock::now();
  const double beforeMain = MsSinceProcessStart();
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("lc-bench-startup-" + std::to_string(getpid()));
  fs::create_directories(data);
  platform::Log::SetQuiet(true);
  platform::Application::SetHeadless(true);
  platform::Application::SetPersistentDataPath(data);
  platform::Resources::SetRoot(LC_ASSET_ROOT);
  platform::PrefsStore::SetDefault(std::make_unique<platform::PrefsStore>(data / "prefs.sqlite"));
  platform::RegisterEngineComponents();
  platform::RegisterRenderComponents();
  RegisterGameComponents();
  const auto tPrepared = Clock::now();
  const long rssPrepared = StatusKb("VmRSS");

  int rc = 0;
  {
    platform::Engine engine;
    platform::AttachPresentation(engine);
    platform::RenderSystem::SetEnabled(false);
    platform::AudioEngine::Instance().Reset(0);
    platform::AudioSystem audio(platform::AudioDriveMode::Offline);
    engine.AddSystem(audio);
    const auto tEngine = Clock::now();
    const long rssEngine = StatusKb("VmRSS");

    platform::SceneManager::LoadScene("Loading");
    const auto tLoadingScene = Clock::now();
    constexpr double kFrame = 1.0 / 60.0;
    int frames = 0;
    double slowest = 0;
    while (!HomeShown() && frames < 600) {
      const auto a = Clock::now();
      engine.Step(kFrame);
      slowest = std::max(slowest, Ms(a, Clock::now()));
      ++frames;
    }
    const auto tHome = Clock::now();
    const double sinceStart = MsSinceProcessStart();
    if (!HomeShown()) {
      std::fprintf(stderr, "bench_startup: the home screen never showed\n");
      rc = 1;
    } else {
      const long rssHome = StatusKb("VmRSS");
      std::printf("startup: process start to the first home frame: %.1f ms (%.1f ms before main, clock-tick resolution)\n",
                  sinceStart, beforeMain);
      std::printf("  main to home %.1f ms: prepare %.1f, engine and audio %.1f, loading scene %.1f, %d frames of %.1f ms "
                  "through the 1.1 s of designed waits %.1f (slowest frame %.1f)\n",
                  Ms(t0, tHome), Ms(t0, tPrepared), Ms(tPrepared, tEngine), Ms(tEngine, tLoadingScene), frames, kFrame * 1e3,
                  Ms(tLoadingScene, tHome), slowest);
      std::printf("  resident memory: %.1f MB prepared, %.1f MB with the engine and audio, %.1f MB at home\n",
                  static_cast<double>(rssPrepared) / 1024.0, static_cast<double>(rssEngine) / 1024.0,
                  static_cast<double>(rssHome) / 1024.0);

      auto* game = VantorFramework::GameMgr::instance;
      VantorFramework::PrefsMgr::SetValue<bool>(VantorFramework::PrefKeyDeclare::FirstEnterGameplay, false);
      VantorFramework::GeneralVariables::modeSelected = ModePlay::Mode1;
      GameplayMgr& stage = *game->gameplayMgr;
      // Enters a mode and drops a beat in every slot, one a frame, `pause` after entering; the
      // slowest frame of a drop and the time to enter and fill (without the pause).
      struct Fill {
        double ms = 0, slowestDrop = 0;
        size_t slots = 0;
      };
      auto enterAndFill = [&](ModePlay mode, std::chrono::milliseconds pause) {
        VantorFramework::GeneralVariables::modeSelected = mode;
        Fill f;
        const auto tEnter = Clock::now();
        game->sceneMgr->LoadGameplay();
        const auto tEntered = Clock::now();
        std::this_thread::sleep_for(pause);
        const auto tDrops = Clock::now();
        const auto& beats = game->gameDataMgr->dictModePlayBeats.at(mode);
        const auto slots = stage.Slots();
        f.slots = slots.size();
        for (size_t i = 0; i < slots.size() && i < beats.size(); ++i) {
          const auto a = Clock::now();
          slots[i]->ApplyBeat(beats[i]);
          engine.Step(kFrame);
          f.slowestDrop = std::max(f.slowestDrop, Ms(a, Clock::now()));
        }
        for (int i = 0; i < 240; ++i) engine.Step(kFrame);  // two passes of every loop
        f.ms = Ms(tEnter, tEntered) + Ms(tDrops, Clock::now());
        return f;
      };
      const Fill at = enterAndFill(ModePlay::Mode1, std::chrono::milliseconds(0));
      std::printf("startup: gameplay with %d of %zu slots filled: %.1f MB resident (peak %.1f MB), %.1f ms to enter and fill\n",
                  stage.CountSlotFilled(), at.slots, static_cast<double>(StatusKb("VmRSS")) / 1024.0,
                  static_cast<double>(StatusKb("VmHWM")) / 1024.0, at.ms);
      std::printf("  drops from the frame after entering: slowest drop frame %.1f ms\n", at.slowestDrop);
      // A player takes longer than this to drag the first beat from the palette to a slot.
      game->sceneMgr->LoadSceneHome();
      engine.Step(kFrame);
      const Fill paced = enterAndFill(ModePlay::Mode2, std::chrono::milliseconds(500));
      std::printf("  drops from 0.5 s after entering (a player's first drag): %.1f ms to enter and fill, slowest drop frame %.1f ms\n",
                  paced.ms, paced.slowestDrop);
      for (ModePlay mode : {ModePlay::Mode3, ModePlay::Mode4, ModePlay::Mode5}) {
        game->sceneMgr->LoadSceneHome();
        engine.Step(kFrame);
        (void)enterAndFill(mode, std::chrono::milliseconds(500));
      }
      std::printf("  after filling the stage in each of the five modes: %.1f MB resident (peak %.1f MB)\n",
                  static_cast<double>(StatusKb("VmRSS")) / 1024.0, static_cast<double>(StatusKb("VmHWM")) / 1024.0);
      std::printf("  goals: under 150 ms to home, under 120 MB with a full stage\n");
    }
    engine.RemoveSystem(audio);
    platform::DetachPresentation(engine);
  }
  VantorFramework::SimplePool::Reset();
  platform::PrefsStore::SetDefault(nullptr);
  fs::remove_all(data);
  return rc;
}
