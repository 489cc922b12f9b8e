// One hour of one mode on the real stage: every slot filled and emptied at random (seeded),
// half the beats dropped from inside a frame as a drag drops them, cycles 1 and 2 mixed, frames
// of 8 to 50 ms with a 300 ms stall each minute. From the voice commands the mixer performed it
// prints, for starts stamped with the restart's due time (what
// the game does) and for starts at the frame's time (simulated: each start moved to the frame
// in which it was issued), the largest distance of a restart from its grid position, the
// largest skew between the voices of one restart, and the largest join error: how far the
// joined clip's position 0 lies from the start of the pass it joins, unfolded. A slot joins the
// pass of its own cycle's loop, or, before that loop exists, the running loop's grid at its own
// pass length.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
#include "platform/tween.h"
#include "resources/SimplePool.h"

namespace {

constexpr double kRate = platform::kAudioSampleRate;
constexpr int64_t kLoop = 96000;  // Mode1: 2.0 s

int64_t Fold(int64_t d, int64_t period) {
  int64_t m = ((d % period) + period) % period;
  return std::min(m, period - m);
}

struct Figures {
  int64_t restartToGrid = 0, skew = 0, joinError = 0;
  uint64_t restarts = 0, joins = 0, joinsOff = 0;  // off: more than a millisecond
};

/// Where a loop began: its tween (a new one each time the loop is made) and the output frame of
/// the replay it began with.
struct LoopStart {
  uint64_t tween = 0;
  int64_t frame = 0;
};

/// The first frame of the pass of length `pass`, on the grid that begins at `mark`, that holds
/// `frame`.
int64_t PassStart(int64_t mark, int64_t pass, int64_t frame) {
  const int64_t d = frame - mark;
  return mark + (d >= 0 ? d / pass : -((-d + pass - 1) / pass)) * pass;
}

}  // namespace

int main(int argc, char** argv) {
  const double hours = argc > 1 ? std::atof(argv[1]) : 1.0;
  const double seconds = hours * 3600.0;
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("lc-bench-session-" + std::to_string(getpid()));
  fs::create_directories(data);
  platform::Log::SetQuiet(true);
  platform::Application::SetHeadless(true);
  platform::Application::SetPersistentDataPath(data);
  platform::Application::SetReachabilityOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  platform::Resources::SetRoot(LC_ASSET_ROOT);
  platform::PrefsStore::SetDefault(std::make_unique<platform::PrefsStore>(data / "prefs.sqlite"));
  platform::RegisterEngineComponents();
  platform::RegisterRenderComponents();
  RegisterGameComponents();

  Figures stamped, frameTime;
  {
    platform::Engine engine;
    platform::AttachPresentation(engine);
    platform::RenderSystem::SetEnabled(false);
    platform::AudioEngine::Instance().Reset(0);
    platform::AudioSystem audio(platform::AudioDriveMode::Offline);
    engine.AddSystem(audio);

    // Per restart due time: the frames of its voices, as performed and at the frame's time.
    std::map<double, std::pair<std::vector<int64_t>, std::vector<int64_t>>> restartsByStamp;
    int64_t gridBase = 0;  // output frame of the current grid's origin (the first replay on an empty stage)
    std::map<int, LoopStart> loops;  // by cycle; stale once the stage's loop of that cycle is another tween
    platform::AudioEngine::Instance().SetVoiceListener([&](const platform::VoiceEvent& e, const platform::VoiceLogTag& t) {
      if (t.slot < 0 || e.kind != platform::VoiceEventKind::Start) return;
      // The listener runs at the end of the frame that issued the command (a join made between
      // frames, before any restart of that frame): the slot still holds the beat it started.
      GameplayMgr& gameplay = *VantorFramework::GameMgr::instance->gameplayMgr;
      const int cycle = gameplay.Slots().at(static_cast<size_t>(t.slot))->cycleLoop;
      auto running = [&](int c) {
        auto it = gameplay.dictTweenBeatLoop.find(c);
        auto mark = loops.find(c);
        return it != gameplay.dictTweenBeatLoop.end() && mark != loops.end() && mark->second.tween == it->second.id()
                   ? &mark->second
                   : nullptr;
      };
      const double frameTimeNow = platform::Time::timeAsDouble();
      const int64_t atFrameTime = e.frame + std::llround((frameTimeNow - e.stamp) * kRate);
      const auto own = gameplay.dictTweenBeatLoop.find(cycle);
      if (e.pos == 0 && own != gameplay.dictTweenBeatLoop.end()) {
        if (!running(cycle)) {
          bool first = true;  // on an empty stage: this replay sets the grid
          for (auto& [c, mark] : loops) first = first && !running(c);
          loops[cycle] = {own->second.id(), e.frame};
          if (first) gridBase = e.frame;
        }
        const int64_t ideal = std::llround(e.stamp * kRate) + platform::AudioEngine::Instance().clockMap().offset();
        const int64_t onGrid = Fold(ideal - gridBase, kLoop);
        stamped.restartToGrid = std::max({stamped.restartToGrid, std::abs(e.frame - ideal), onGrid});
        frameTime.restartToGrid = std::max(frameTime.restartToGrid, std::abs(atFrameTime - ideal));
        ++stamped.restarts;
        ++frameTime.restarts;
        auto& group = restartsByStamp[e.stamp];
        group.first.push_back(e.frame);
        group.second.push_back(atFrameTime);
      } else {
        const LoopStart* joined = running(cycle);
        for (auto& [c, mark] : loops)
          if (!joined && running(c)) joined = &mark;
        if (!joined) return;
        const int64_t passStart = PassStart(joined->frame, kLoop * cycle, e.frame);
        auto count = [&](Figures& f, int64_t origin) {
          const int64_t error = std::abs(origin - passStart);
          f.joinError = std::max(f.joinError, error);
          f.joinsOff += error > static_cast<int64_t>(kRate / 1000) ? 1 : 0;
          ++f.joins;
        };
        count(stamped, e.frame - e.pos);
        count(frameTime, atFrameTime - e.pos);
      }
    });

    platform::SceneManager::LoadScene("Home");
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> frameMs(8, 50);
    double wall = 0, nextStall = 60;
    auto step = [&] {
      double dt = frameMs(rng) / 1000.0;
      if (wall >= nextStall) {
        dt = 0.3;
        nextStall += 60;
      }
      engine.Step(dt);
      wall += dt;
    };
    while (wall < 0.8) step();
    auto* game = VantorFramework::GameMgr::instance;
    if (!game || !game->sceneMgr || !game->gameplayMgr) {
      std::fprintf(stderr, "bench_session_sync: the main scene did not start\n");
      return 1;
    }
    VantorFramework::PrefsMgr::SetValue<bool>(VantorFramework::PrefKeyDeclare::FirstEnterGameplay, false);
    VantorFramework::GeneralVariables::modeSelected = ModePlay::Mode1;
    game->sceneMgr->LoadGameplay();
    GameplayMgr& stage = *game->gameplayMgr;
    const auto& beats = game->gameDataMgr->dictModePlayBeats.at(ModePlay::Mode1);

    std::uniform_real_distribution<double> gap(0.3, 2.5);
    std::mt19937_64 dragRng(11);  // its own draws, so the other actions keep their sequence
    std::bernoulli_distribution dragged(0.5);
    std::uniform_real_distribution<double> lift(0.1, 1.2);  // seconds from press to release
    double nextAction = wall + 1.0;
    uint64_t adds = 0, removes = 0, dragsStarted = 0;
    while (wall < seconds) {
      if (wall >= nextAction) {
        nextAction = wall + gap(rng);
        auto slots = stage.Slots();
        auto* slot = slots[std::uniform_int_distribution<size_t>(0, slots.size() - 1)(rng)];
        if (!slot->isEmpty) {
          slot->RemoveBeat();
          ++removes;
        } else {
          std::vector<std::string> free;
          for (const auto& id : beats) {
            bool used = false;
            for (auto* s : slots) used = used || (!s->isEmpty && s->id == id);
            if (!used) free.push_back(id);
          }
          if (!free.empty()) {
            const std::string beat = free[std::uniform_int_distribution<size_t>(0, free.size() - 1)(rng)];
            auto add = [&stage, &adds, slot, beat] {
              // A drag may end after other actions: the slot and the beat must still be free.
              if (!slot->isEmpty) return;
              for (auto* s : stage.Slots())
                if (!s->isEmpty && s->id == beat) return;
              slot->ApplyBeat(beat);
              ++adds;
            };
            if (dragged(dragRng)) {
              // Dropped as a drag drops: from the ticker made when the finger went down, in the
              // tweens' pass of the frame it is lifted in, after loops older than the ticker
              // have updated and before younger ones have.
              const double liftAt = wall + lift(dragRng);
              auto lifted = std::make_shared<bool>(false);
              platform::Tweens::DelayedCall(1.0f, {}).OnUpdate([add, liftAt, lifted] {
                if (*lifted || platform::Time::timeAsDouble() < liftAt) return;
                *lifted = true;
                add();
              });
              ++dragsStarted;
            } else {
              add();
            }
          }
        }
      }
      step();
    }
    for (const auto& [stamp, group] : restartsByStamp) {
      (void)stamp;
      const auto [a0, a1] = std::minmax_element(group.first.begin(), group.first.end());
      const auto [b0, b1] = std::minmax_element(group.second.begin(), group.second.end());
      stamped.skew = std::max(stamped.skew, *a1 - *a0);
      frameTime.skew = std::max(frameTime.skew, *b1 - *b0);
    }
    std::printf("session_sync: %.0f s of Mode1, %llu frames of 8-50 ms with a 300 ms stall each minute, %llu adds "
                "(%llu drags begun), %llu removes\n",
                wall, static_cast<unsigned long long>(platform::Time::frameCount()), static_cast<unsigned long long>(adds),
                static_cast<unsigned long long>(dragsStarted), static_cast<unsigned long long>(removes));
    std::printf("%-44s %14s %14s\n", "", "stamped", "frame time");
    std::printf("%-44s %14lld %14lld\n", "largest restart-to-grid distance (samples)", static_cast<long long>(stamped.restartToGrid),
                static_cast<long long>(frameTime.restartToGrid));
    std::printf("%-44s %14lld %14lld\n", "largest skew within one restart (samples)", static_cast<long long>(stamped.skew),
                static_cast<long long>(frameTime.skew));
    std::printf("%-44s %14lld %14lld\n", "largest join error vs its pass (samples)", static_cast<long long>(stamped.joinError),
                static_cast<long long>(frameTime.joinError));
    std::printf("%-44s %14llu %14llu\n", "joins more than 1 ms off", static_cast<unsigned long long>(stamped.joinsOff),
                static_cast<unsigned long long>(frameTime.joinsOff));
    std::printf("%-44s %14llu %14llu\n", "restarts / joins measured", static_cast<unsigned long long>(stamped.restarts),
                static_cast<unsigned long long>(stamped.joins));
    platform::AudioEngine::Instance().SetVoiceListener(nullptr);
    engine.RemoveSystem(audio);
    platform::DetachPresentation(engine);
  }
  VantorFramework::SimplePool::Reset();
  platform::PrefsStore::SetDefault(nullptr);
  fs::remove_all(data);
  return 0;
}
