// The soak: a seeded random session played headless for a number of game hours, with the
// game's invariants checked after every frame. Prints the hours played, the actions taken and
// every violation; exits 1 when there was one.
//
//   bench_soak [--hours H] [--seed N] [--frame-times PROFILE]
//
// LC_SOAK_KEEP=1 keeps the script and the player data for a look after a violation.
//
// Invariants: the filled-slot list matches the slots' state and holds no slot twice and no dead
// handle; every filled cycle has a running loop; objects and tweens stay bounded; the playing
// slots of one cycle sound at the same sample of their loop (a slot that joined mid-loop to
// within the resolution of the single-precision phase it joined at).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "data/CSVSerializer.h"
#include "data/DataBeat.h"
#include "data/GameDataMgr.h"
#include "gameplay/GameplayMgr.h"
#include "gameplay/SlotBeatController.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace fs = std::filesystem;
using VantorFramework::GameMgr;

namespace {

constexpr size_t kMaxObjects = 4000;
constexpr int kMaxTweens = 2000;

double PeakRssMiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmHWM:")) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A script of random actions over `seconds` of wall clock. The script is written before the
// session runs, so it follows a model of where the player is (home or stage, which popup, the
// slot menu, the filled slots, the beats on the stage) and draws each verb only where its
// button is; one action in twenty is drawn from every verb, so refusals are still played.
std::string RandomScript(double seconds, uint64_t seed, const fs::path& assets, int& actions) {
  const auto beats = CSVSerializer::Deserialize<DataBeat>(ReadFile(assets / "dataBeats.csv"), "dataBeats");
  platform::Resources::SetRoot(assets);
  const int slots = loopcrew_app::StageSlotCount();
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
  std::exponential_distribution<double> gap(1 / 1.2);
  enum Where { kHome = 1, kStage = 2, kSettings = 4, kTutorial = 8, kMenu = 16, kAny = 31 };
  struct Verb {
    const char* name;
    int weight;
    int where;  // the model states in which its button is on screen
  };
  const Verb verbs[] = {{"drop", 30, kStage | kMenu}, {"tap", 10, kStage | kMenu},  {"mute", 6, kMenu},
                        {"solo", 4, kMenu},           {"remove", 6, kMenu},         {"swipe", 6, kStage | kMenu},
                        {"restart", 3, kStage | kMenu}, {"mode", 4, kHome},         {"settings", 3, kHome | kStage | kMenu},
                        {"close", 9, kSettings | kTutorial}, {"home", 2, kStage | kMenu | kSettings},
                        {"unlock", 2, kStage | kMenu}, {"background", 1, kAny},     {"foreground", 2, kAny}};
  bool onStage = false, tutorialDue = true, menu = false;
  int popup = 0;  // kSettings, kTutorial or 0
  std::map<int, std::string> filled;  // slot -> beat
  int selected = -1;                  // the slot whose menu is open
  std::set<std::string> unlocked;     // for this visit of the stage
  auto state = [&] { return popup ? popup : !onStage ? kHome : menu ? kMenu : kStage; };
  auto leaveStage = [&] {
    onStage = menu = false;
    popup = 0;
    filled.clear();
    unlocked.clear();
  };
  int mode = 1;
  // A full-screen ad covers the screen this long (the soak's services.ini sets 1 s), then
  // goes by itself; the next action waits it out.
  constexpr double kAdWait = 1.2;
  auto draggable = [&](const DataBeat& b) { return !b.isLockByAds || unlocked.contains(b.id); };
  auto modeBeats = [&](bool toDrag) {
    std::vector<const DataBeat*> out;
    for (const auto& b : beats)
      if (static_cast<int>(b.modeType) + 1 == mode && draggable(b) == toDrag) out.push_back(&b);
    return out;
  };
  std::string out;
  actions = 0;
  // The home screen is up once loading has finished, about two seconds in.
  for (double t = 3.0; t < seconds; t += 0.05 + gap(rng)) {
    const bool anywhere = pick(20) == 0;
    int total = 0;
    for (const auto& v : verbs)
      if (anywhere || (v.where & state())) total += v.weight;
    int r = pick(total);
    const Verb* verb = verbs;
    for (;; ++verb) {
      if (!anywhere && !(verb->where & state())) continue;
      if (r < verb->weight) break;
      r -= verb->weight;
    }
    const bool fits = (verb->where & state()) != 0;
    std::string line = std::to_string(t) + " " + verb->name;
    const std::string name = verb->name;
    if (name == "mode") {
      mode = 1 + pick(5);
      line += " " + std::to_string(mode);
      if (fits) {
        onStage = true;
        if (tutorialDue) popup = kTutorial;
        tutorialDue = false;
        t += 0.5;  // the stage takes a moment to come up
      }
    } else if (name == "drop" || name == "unlock") {
      // Mostly a beat of the stage's palette that can be dragged (or, to unlock, that cannot).
      auto offer = modeBeats(name == "drop");
      if (name == "drop")
        for (const auto& [slot, id] : filled) std::erase_if(offer, [&](const DataBeat* b) { return b->id == id; });
      if (offer.empty() || pick(10) == 0) {
        offer.clear();
        for (const auto& b : beats) offer.push_back(&b);
      }
      const DataBeat* beat = offer[static_cast<size_t>(pick(static_cast<int>(offer.size())))];
      line += " " + beat->id;
      if (name == "drop") {
        const int slot = pick(slots);
        line += " " + std::to_string(slot);
        if (fits) menu = false;
        if (fits && static_cast<int>(beat->modeType) + 1 == mode && draggable(*beat))
          filled[slot] = beat->id;
      } else if (fits && beat->isLockByAds) {
        unlocked.insert(beat->id);
      }
    } else if (name == "tap" || name == "swipe") {
      // Mostly a filled slot: a tap there opens its menu, a swipe empties it.
      int slot = pick(slots);
      if (!filled.empty() && pick(5) != 0) slot = std::next(filled.begin(), pick(static_cast<int>(filled.size())))->first;
      line += " " + std::to_string(slot);
      if (fits && filled.contains(slot)) {
        if (name == "tap") {
          menu = true;
          selected = slot;
        } else {
          filled.erase(slot);
          menu = false;
        }
      }
    } else if (fits) {
      if (name == "remove") {
        menu = false;
        filled.erase(selected);
      } else if (name == "restart") {
        filled.clear();
        menu = false;
        t += kAdWait;  // an interstitial may follow
      } else if (name == "settings") {
        popup = kSettings;
      } else if (name == "close") {
        popup = 0;
      } else if (name == "home") {
        leaveStage();
        t += 0.5 + kAdWait;  // the home screen, and an interstitial may follow
      } else if (name == "foreground") {
        t += kAdWait;  // an app-open ad may cover the screen
      }
    }
    out += line + "\n";
    ++actions;
  }
  return out;
}

// The last lines of the game's log and the last voice commands of the slots, printed when a
// violation starts, so an episode can be read without replaying a run whose ads run on the
// wall clock.
class Trail {
 public:
  void Add(std::string line) {
    char at[32];
    std::snprintf(at, sizeof at, "[%.3f] ", platform::Time::timeAsDouble());
    lines_.push_back(at + line);
    if (lines_.size() > 48) lines_.pop_front();
  }
  void Print() const {
    for (const auto& l : lines_) std::printf("    %s\n", l.c_str());
  }

 private:
  std::deque<std::string> lines_;
};

class Checker {
 public:
  explicit Checker(Trail& trail) : trail_(trail) {}

  void Frame() {
    ++frames_;
    inEpisode_ = violatedThisFrame_;
    violatedThisFrame_ = false;
    maxObjects_ = std::max(maxObjects_, platform::World::Current().ObjectCount());
    if (platform::World::Current().ObjectCount() > kMaxObjects) Violation("objects beyond the bound");
    maxTweens_ = std::max(maxTweens_, platform::Tweens::ActiveCount());
    if (platform::Tweens::ActiveCount() > kMaxTweens) Violation("tweens beyond the bound");
    auto* game = GameMgr::instance;
    if (!game) return;
    GameplayMgr* stage = game->gameplayMgr.get();
    if (!stage) return;
    for (const auto& ref : stage->slotsFilled)
      if (!ref) Violation("a dead slot handle in the filled list");
    const auto filled = stage->FilledSlots();
    const std::set<SlotBeatController*> filledSet(filled.begin(), filled.end());
    if (filledSet.size() != filled.size()) Violation("a slot twice in the filled list");
    for (auto* slot : stage->Slots())
      if (!slot->IsSlotEmpty() != filledSet.contains(slot)) Violation("the filled list disagrees with a slot's state");
    // A slot of a cycle with no loop yet plays from the running loop's phase; its own loop is
    // made at the next restart of a running one, so it may wait up to the longest period.
    const double now = platform::Time::timeAsDouble();
    int longestCycle = 1;
    for (const auto& [cycle, loop] : stage->dictTweenBeatLoop) longestCycle = std::max(longestCycle, cycle);
    const double grace = (game->gameDataMgr ? game->gameDataMgr->GetCurrentTimeLoop() : 4.0) * longestCycle + 0.05;
    for (auto it = filledSince_.begin(); it != filledSince_.end();)
      it = filledSet.contains(it->first) ? std::next(it) : filledSince_.erase(it);
    std::map<int, int64_t> phase;  // cycle -> sample of the loop its playing slots are at
    // Restarts are exact; a join takes its phase from the loop's elapsed time in single
    // precision, so it may sit that float's resolution (plus a rounding to the sample) away
    // until its next restart.
    const float elapsed = std::max(VantorFramework::GeneralVariables::timeBeatPlaying, 1.f);
    const int64_t joinTolerance =
        1 + static_cast<int64_t>(std::ceil((std::nextafter(elapsed, INFINITY) - elapsed) * platform::kAudioSampleRate));
    for (auto* slot : filled) {
      const double since = filledSince_.emplace(slot, now).first->second;
      auto it = stage->dictTweenBeatLoop.find(slot->cycleLoop);
      if ((it == stage->dictTweenBeatLoop.end() || !it->second.IsActive()) && now - since > grace)
        Violation("a filled cycle without a running loop");
      const platform::AudioSource* sound = slot->soundBeat.get();
      if (!sound) {
        Violation("a filled slot without its sound");
        continue;
      }
      if (slot->IsPausing() || !sound->isPlaying() || !sound->clip() || sound->clip()->samples() == 0) continue;
      const int64_t at = sound->timeSamples() % sound->clip()->samples();
      auto [p, added] = phase.emplace(slot->cycleLoop, at);
      if (added) continue;
      ++gridChecks_;
      const int64_t len = sound->clip()->samples();
      const int64_t apart = std::min(std::llabs(p->second - at), len - std::llabs(p->second - at));
      maxApart_ = std::max(maxApart_, apart);
      if (apart > joinTolerance)
        Violation("slots of one cycle off the grid", "cycle " + std::to_string(slot->cycleLoop) + ": samples " +
                                                         std::to_string(p->second) + " and " + std::to_string(at) + " of " +
                                                         std::to_string(len) + ", slot " + slot->id + " (" +
                                                         std::to_string(joinTolerance) + " allowed)");
    }
  }

  void Violation(const std::string& what, const std::string& detail = {}) {
    const bool starts = !inEpisode_ && !violatedThisFrame_;
    if (counts_[what]++ == 0 || violations_ < 20 || starts)
      std::printf("soak: frame %llu, game time %.3f s: %s%s%s\n", static_cast<unsigned long long>(frames_),
                  platform::Time::timeAsDouble(), what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    if (starts && episodes_++ < 5) {
      std::printf("  what led to it:\n");
      trail_.Print();
      PrintSlots();
    }
    violatedThisFrame_ = true;
    ++violations_;
  }

  static void PrintSlots() {
    auto* game = GameMgr::instance;
    GameplayMgr* stage = game ? game->gameplayMgr.get() : nullptr;
    if (!stage) return;
    std::printf("  slots now (time scale %.0f, %zu loop(s), timeBeatPlaying %.6f at %.6f):\n", platform::Time::timeScale(),
                stage->dictTweenBeatLoop.size(), VantorFramework::GeneralVariables::timeBeatPlaying, GameplayMgr::timeBeatPlayingAt);
    const auto filled = stage->FilledSlots();
    for (auto* slot : stage->Slots()) {
      if (slot->IsSlotEmpty()) continue;
      const platform::AudioSource* sound = slot->soundBeat.get();
      const int64_t len = sound && sound->clip() ? sound->clip()->samples() : 0;
      std::printf("    slot %d %s cycle %d%s%s: sound %s at %lld of %lld\n", slot->slotIndex, slot->id.c_str(), slot->cycleLoop,
                  std::find(filled.begin(), filled.end(), slot) == filled.end() ? " (not in the filled list)" : "",
                  slot->IsPausing() ? " muted" : "",
                  !sound ? "none" : sound->isPlaying() ? "playing" : "not playing",
                  sound ? static_cast<long long>(sound->timeSamples()) : 0LL, static_cast<long long>(len));
    }
  }

  uint64_t frames() const { return frames_; }
  int64_t maxApart() const { return maxApart_; }
  uint64_t violations() const { return violations_; }
  uint64_t gridChecks() const { return gridChecks_; }
  size_t maxObjects() const { return maxObjects_; }
  int maxTweens() const { return maxTweens_; }
  double gameSeconds() const { return gameSeconds_; }
  void NoteGameTime() { gameSeconds_ = platform::Time::timeAsDouble(); }

 private:
  Trail& trail_;
  bool inEpisode_ = false, violatedThisFrame_ = false;
  int episodes_ = 0;
  uint64_t frames_ = 0, violations_ = 0, gridChecks_ = 0;
  int64_t maxApart_ = 0;
  size_t maxObjects_ = 0;
  int maxTweens_ = 0;
  double gameSeconds_ = 0;
  std::map<std::string, uint64_t> counts_;
  std::map<SlotBeatController*, double> filledSince_;  // game time each filled slot was first seen
};

}  // namespace

int main(int argc, char** argv) {
  double hours = 1;
  uint64_t seed = 1;
  std::string frameTimes = "fps:60";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--hours") hours = std::atof(argv[i + 1]);
    else if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (a == "--frame-times") frameTimes = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: bench_soak [--hours H] [--seed N] [--frame-times PROFILE]\n");
      return 2;
    }
  }
  const fs::path assets = LC_ASSET_ROOT;
  const fs::path dir = fs::temp_directory_path() / ("lc_soak_" + std::to_string(seed) + "_" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  // Full-screen ads of one second, so the hours go to playing rather than to placeholders.
  std::ofstream(dir / "data" / "services.ini") << "applovin.ad_seconds = 1\nadmob.ad_seconds = 1\n";
  int actions = 0;
  // Popups and the background stop the game clock about a quarter of the time.
  std::ofstream(dir / "session.txt") << RandomScript(hours * 3600 * 1.45, seed, assets, actions);

  Trail trail;
  Checker checker(trail);
  int missed = 0;
  platform::Log::SetListener([&trail, &missed](bool isError, std::string_view line) {
    if (isError && line.starts_with("session: line ") && line.find(": found no ") != std::string_view::npos) ++missed;
    trail.Add(std::string(isError ? "error: " : "") + std::string(line));
  });
  loopcrew_app::SessionOptions options;
  options.dataDir = (dir / "data").string();
  options.script = (dir / "session.txt").string();
  options.frameTimes = frameTimes;
  options.seconds = 1;
  bool listening = false;
  uint64_t digest = 14695981039346656037ull;
  options.onFrame = [&checker, &trail, &listening, &digest] {
    if (!listening) {
      platform::AudioEngine::Instance().SetVoiceListener([&trail, &digest](const platform::VoiceEvent& e, const platform::VoiceLogTag& tag) {
        static const char* kinds[] = {"start", "pause", "resume", "stop"};
        // FNV-1a over every performed command: two runs of one seed must agree on it.
        for (int64_t v : {e.frame, static_cast<int64_t>(e.kind), e.pos, static_cast<int64_t>(tag.slot), static_cast<int64_t>(tag.clip)})
          for (int b = 0; b < 8; ++b) digest = (digest ^ static_cast<uint8_t>(v >> (8 * b))) * 1099511628211ull;
        if (tag.slot < 0) return;
        char line[160];
        std::snprintf(line, sizeof line, "voice: slot %d %s clip %d %s at frame %lld pos %lld (stamp %.6f)", tag.slot,
                      tag.beat.c_str(), tag.clip, kinds[static_cast<int>(e.kind) & 3], static_cast<long long>(e.frame),
                      static_cast<long long>(e.pos), e.stamp);
        trail.Add(line);
      });
      listening = true;
    }
    checker.Frame();
    checker.NoteGameTime();
  };
  platform::Log::SetQuiet(true);
  const int rc = loopcrew_app::RunHeadless(options);
  platform::Log::SetQuiet(false);
  platform::Log::SetListener(nullptr);
  std::printf("soak: seed %llu, %.2f game hours (%llu frames), %d actions, at most %zu objects and %d tweens, "
              "%llu same-cycle phase checks (slots at most %lld samples apart), %llu violations\n",
              static_cast<unsigned long long>(seed), checker.gameSeconds() / 3600, static_cast<unsigned long long>(checker.frames()),
              actions, checker.maxObjects(), checker.maxTweens(), static_cast<unsigned long long>(checker.gridChecks()),
              static_cast<long long>(checker.maxApart()), static_cast<unsigned long long>(checker.violations()));
  std::printf("soak: %d of %d actions found their target (%.1f %%); largest resident set %.1f MiB\n", actions - missed, actions,
              actions ? 100.0 * (actions - missed) / actions : 0.0, PeakRssMiB());
  // The same seed replays the same session: a violation is reproduced from the seed alone.
  std::printf("soak: replay digest %016llx (voice commands of the whole session)\n", static_cast<unsigned long long>(digest));
  if (!std::getenv("LC_SOAK_KEEP")) fs::remove_all(dir);
  if (rc != 0 && rc != 3) return rc;  // 3: some actions found nothing to press, counted above
  return checker.violations() == 0 ? 0 : 1;
}
