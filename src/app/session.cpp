/*
 * Plays a session script against the running game and turns the outcome into an exit code.
 * RunHeadless checks the options, builds the engine, then reads the script and checks its beats
 * and slots against the assets. Each frame then goes through ScriptRun in a fixed order:
 * BeforeFrame performs due actions and pumps pointer events, the engine runs the frame with a
 * duration cut by Limit, and AfterFrame follows an unlock's video at the advanced wall time.
 * Driver finds live scene objects and queues presses on them; an action without a target is logged
 * and counted, and the session goes on.
 */
#include "app/session.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/commands.h"
#include "app/script.h"
#include "core/GameEvents.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "data/CSVSerializer.h"
#include "data/DataBeat.h"
#include "data/GameDataMgr.h"
#include "gameplay/GameplayMgr.h"
#include "gameplay/SlotBeatController.h"
#include "platform/app.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/screenshot.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/ui.h"

// Declared at global scope on purpose: inside loopcrew_app the same line would declare a different
// function.
void RegisterGameComponents();

namespace loopcrew_app {
namespace {

namespace fs = std::filesystem;
using platform::Vec2;
using VantorFramework::GameMgr;


/// A fresh folder for a headless session that was given none, so runs never share settings.
fs::path FreshDataDir() {
  // mkdtemp replaces the X's in place, so it needs this writable string, which then holds the real
  // path. The folder stays after the run, and RunHeadless prints the data path at its end.
  std::string tmpl = (fs::temp_directory_path() / "loopcrew-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary data folder");
  return tmpl;
}

// ---- what a script may name, checked before anything runs ----

std::set<std::string> CatalogueBeats() {
  // A missing catalogue gives an empty set, which makes CheckTargets refuse every drop and unlock.
  // One that fails to parse is rethrown as ScriptError, the type RunHeadless catches around
  // ReadScript.
  std::set<std::string> ids;
  auto text = platform::Resources::LoadText("dataBeats");
  if (!text) return ids;
  try {
    for (const auto& beat : CSVSerializer::Deserialize<DataBeat>(*text, "dataBeats")) ids.insert(beat.id);
  } catch (const std::exception& e) {
    throw ScriptError(std::string("the beat catalogue cannot be read: ") + e.what());
  }
  return ids;
}

}  // namespace

// Searches the layout depth first for the first "containSlots" node and counts its grandchildren:
// rows holding 3 and 4 children give 7. In the search, -1 means not found, which keeps it apart
// from a container with no slots. Parsing is set not to throw; malformed text gives a value that
// is no object, so the result is 0.
int StageSlotCount() {
  auto text = platform::Resources::LoadText("Scenes/Home");
  if (!text) return 0;
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  std::function<int(const nlohmann::json&)> find = [&](const nlohmann::json& node) -> int {
    if (!node.is_object()) return -1;
    if (node.value("name", "") == "containSlots") {
      int n = 0;
      for (const auto& row : node.value("children", nlohmann::json::array())) n += static_cast<int>(row.value("children", nlohmann::json::array()).size());
      return n;
    }
    for (const auto& child : node.value("children", nlohmann::json::array()))
      if (int n = find(child); n >= 0) return n;
    return -1;
  };
  return std::max(0, find(doc));
}

namespace {

// Only the upper bound of a slot is tested, since ParseScript has already refused negative
// numbers. With 7 slots, number 6 passes and 7 fails.
void CheckTargets(const std::vector<ScriptAction>& actions, const std::string& file) {
  const auto beats = CatalogueBeats();
  const int slots = StageSlotCount();
  for (const auto& a : actions) {
    auto fail = [&](const std::string& why) { return ScriptError(file + ":" + std::to_string(a.line) + ": " + why); };
    if ((a.kind == ActionKind::Drop || a.kind == ActionKind::Unlock) && !beats.contains(a.beat))
      throw fail("no beat '" + a.beat + "' in the catalogue");
    if ((a.kind == ActionKind::Drop || a.kind == ActionKind::Tap || a.kind == ActionKind::Swipe) && a.number >= slots)
      throw fail("slot " + std::to_string(a.number) + " does not exist (the stage has " + std::to_string(slots) + " slots, 0 to " +
                 std::to_string(slots - 1) + ")");
  }
}

// ---- finding what a finger would touch ----

void Collect(platform::GameObject& go, std::string_view name, std::vector<platform::GameObject*>& out) {
  // An inactive or dying object hides its whole subtree. Matches are added parent first, then
  // children in order, which is what lets TopMost take the last one.
  if (!go.activeInHierarchy() || go.IsDestroying()) return;
  if (go.name() == name) out.push_back(&go);
  for (int i = 0; i < go.transform().childCount(); ++i) Collect(go.transform().GetChild(i)->gameObject(), name, out);
}

/// The active object named `name` drawn on top: the last one in scene order (popup canvases
/// come after the screens' canvases).
platform::GameObject* TopMost(std::string_view name) {
  std::vector<platform::GameObject*> found;
  for (auto* root : platform::World::Current().Roots()) Collect(*root, name, found);
  return found.empty() ? nullptr : found.back();
}

// Accepts null, so lookups can be passed in unchecked. Layout is brought up to date first, because
// the rectangle may be stale after changes to the scene. A rectangle without area counts as no
// target; one at x 100 with width 40 gives 120.
std::optional<Vec2> CentreOf(const platform::GameObject* go) {
  if (!go || !go->transform().isRect) return std::nullopt;
  platform::Canvas::LayoutNow();
  const auto r = platform::GetScreenRect(go->transform()).Bounds();
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  return Vec2{r.x + r.width / 2, r.y + r.height / 2};
}

GameplayMgr* Stage() { return GameMgr::instance ? GameMgr::instance->gameplayMgr.get() : nullptr; }

// Returns null before the stage exists and for an index out of range. The sign is tested before
// the cast to size_t, which would turn -1 into a huge index.
SlotBeatController* SlotAt(int index) {
  auto* stage = Stage();
  if (!stage) return nullptr;
  const auto slots = stage->Slots();
  return index >= 0 && index < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(index)] : nullptr;
}

/// The screen point of a slot: one world unit above its feet, on the character's body.
std::optional<Vec2> SlotPoint(int index, float dy = 0) {
  // dy moves the point in world units before projection. The swipe passes -1, which cancels the
  // one unit added here and ends the stroke at the slot's own position.
  auto* slot = SlotAt(index);
  const platform::Camera* cam = GameMgr::instance ? GameMgr::instance->mainCamera.get() : nullptr;
  if (!slot || !cam) return std::nullopt;
  const auto p = slot->transform().position();
  const auto s = cam->WorldToScreenPoint({p.x, p.y + 1.0f + dy, 0});
  return Vec2{s.x, s.y};
}

/// Runs a session's actions as fingers on the screen, at their wall-clock times.
class Driver {
 public:
  explicit Driver(platform::headless::PointerScript& pointers) : pointers_(pointers) {}

  // now is the wall time of the frame about to start. Pointer actions are only queued here;
  // BeforeFrame pumps them right after, and later events such as a release wait for later frames.
  void Perform(const ScriptAction& a, double now) {
    const std::string where = "line " + std::to_string(a.line) + " (" + ActionName(a.kind) + ")";
    switch (a.kind) {
      case ActionKind::Mode: {
        platform::GameObject* contain = TopMost("containMode");
        // Modes count from 1 and children from 0, so mode 3 is child 2. The parser guarantees at
        // least 1; the child count guards the other end.
        auto* button = contain && a.number - 1 < contain->transform().childCount()
                           ? &contain->transform().GetChild(a.number - 1)->gameObject()
                           : nullptr;
        if (!Tap(button, now)) Missing(where, "mode button " + std::to_string(a.number) + " of \"containMode\"");
        break;
      }
      case ActionKind::Drop: {
        auto from = CentreOf(PaletteButton(a.beat));
        auto to = SlotPoint(a.number);
        // Both ends are resolved before anything is queued, so a missing one never leaves a finger
        // down. If both are missing, the slot is the one reported.
        if (!from || !to) {
          Missing(where, !to ? "slot " + std::to_string(a.number) : "the palette button of " + a.beat);
          break;
        }
        pointers_.Drag(now, *from, *to, 0.25, 8);
        break;
      }
      case ActionKind::Tap: {
        auto at = SlotPoint(a.number);
        if (!at) {
          Missing(where, "slot " + std::to_string(a.number));
          break;
        }
        pointers_.Press(now, *at);
        // The release comes 0.05 s after the press, about three frames at 60 fps, so the game sees
        // the finger down before it lifts.
        pointers_.Release(now + 0.05, *at);
        break;
      }
      case ActionKind::Swipe: {
        auto from = SlotPoint(a.number);
        auto to = SlotPoint(a.number, -1.0f);
        if (!from || !to) {
          Missing(where, "slot " + std::to_string(a.number));
          break;
        }
        pointers_.Drag(now, *from, *to, 0.2, 6);
        break;
      }
      case ActionKind::Mute: PressNamed("bt_pausecurrent", where, now); break;
      case ActionKind::Solo: PressNamed("bt_pauseother", where, now); break;
      case ActionKind::Remove: PressNamed("bt_closemenu", where, now); break;
      case ActionKind::Restart: PressNamed("bt_restart", where, now); break;
      case ActionKind::Settings: PressNamed("bt_setting", where, now); break;
      case ActionKind::Close: PressNamed("bt_close", where, now); break;
      case ActionKind::Home: PressNamed("bt_home", where, now); break;
      case ActionKind::Unlock:
        // Only a tap that found its button starts a hold. A miss leaves the schedule running.
        if (Tap(PaletteButton(a.beat), now))
          unlock_ = PendingUnlock{where, now + kPlaceholderWait};
        else
          Missing(where, "the palette button of " + a.beat);
        break;
      // Pause and resume are not touches, so they go straight to the application and take effect
      // at once, not through the pointer queue.
      case ActionKind::Background: platform::Application::RaisePause(true); break;
      case ActionKind::Foreground: platform::Application::RaisePause(false); break;
    }
  }

  int missed() const { return missed_; }

  /// From an unlock's tap until its rewarded video has run to its end and the reward is on
  /// its way to the main thread, later actions wait (and nothing presses the close button).
  bool Holding() const { return unlock_.has_value(); }

  /// After every frame: follows the video an unlock opened.
  void AfterFrame(double now) {
    // An unlock passes through two waits. Until the placeholder is seen, the deadline applies: a
    // tap at 3.0 s gives up at 4.0 s and counts as missed. Once it has been seen there is no
    // deadline, and its disappearance ends the hold.
    if (!unlock_) return;
    const bool up = platform::World::Current().Find("AdPlaceholder") != nullptr;
    if (!unlock_->shown) {
      if (up) unlock_->shown = true;
      else if (now >= unlock_->giveUpAt) {
        Missing(unlock_->where, "rewarded video placeholder (no video was ready)");
        unlock_.reset();
      }
      return;
    }
    // The countdown ran out; the reward follows on the services' clock.
    if (!up) unlock_.reset();
  }

 private:
  // Finds the button by position: the beat's index in the selected mode's list is taken as the
  // child index under "ContentBeat". The palette must therefore keep its children in list order. A
  // beat of another mode, or one past the last child, gives null.
  static platform::GameObject* PaletteButton(const std::string& beat) {
    auto* game = GameMgr::instance;
    platform::GameObject* content = TopMost("ContentBeat");
    if (!game || !game->gameDataMgr || !content) return nullptr;
    auto list = game->gameDataMgr->dictModePlayBeats.find(VantorFramework::GeneralVariables::modeSelected);
    if (list == game->gameDataMgr->dictModePlayBeats.end()) return nullptr;
    auto it = std::find(list->second.begin(), list->second.end(), beat);
    const int index = static_cast<int>(it - list->second.begin());
    if (it == list->second.end() || index >= content->transform().childCount()) return nullptr;
    return &content->transform().GetChild(index)->gameObject();
  }

  bool Tap(platform::GameObject* go, double now) {
    auto at = CentreOf(go);
    if (!at) return false;
    pointers_.Press(now, *at);
    pointers_.Release(now + 0.05, *at);
    return true;
  }

  void PressNamed(const char* name, const std::string& where, double now) {
    if (!Tap(TopMost(name), now)) Missing(where, std::string("an active \"") + name + "\" on screen");
  }

  // Failures do not stop the session; the count reaches RunHeadless through missed() and becomes
  // kExitMissed if nothing worse happened.
  void Missing(const std::string& where, const std::string& what) {
    ++missed_;
    platform::Log::Error("session: " + where + ": found no " + what + "; the action is skipped");
  }

  struct PendingUnlock {
    std::string where;
    double giveUpAt;
    bool shown = false;
  };
  // Seconds from the tap for the placeholder to come up.
  static constexpr double kPlaceholderWait = 1.0;

  platform::headless::PointerScript& pointers_;
  int missed_ = 0;
  std::optional<PendingUnlock> unlock_;
};

}  // namespace

/// A script played against the clock of either backend: actions at their times (an unlock holds
/// the rest until its video ends, and the rest keeps its spacing from there), then `seconds`
/// more.
struct ScriptRun::Impl {
  // The end time reads the member actions, not the moved-from parameter, so actions must stay
  // declared before endTime. A last action at 5 s with 2 seconds after it ends at 7 s; an empty
  // script ends after seconds alone.
  Impl(std::vector<ScriptAction> a, double seconds)
      : actions(std::move(a)), seconds(seconds), endTime((actions.empty() ? 0.0 : actions.back().time) + seconds) {}
  std::vector<ScriptAction> actions;
  double seconds;
  double endTime;
  // Declared before driver, which keeps a reference to it.
  platform::headless::PointerScript pointers;
  Driver driver{pointers};
  size_t next = 0;
  double shift = 0;  // how far unlocks that outlasted the schedule pushed the rest of it back
};

ScriptRun::ScriptRun(std::vector<ScriptAction> actions, double seconds) : impl_(std::make_unique<Impl>(std::move(actions), seconds)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares it.
ScriptRun::~ScriptRun() = default;

bool ScriptRun::Running(double wall) const {
  // An action due at the very end (--seconds 0) is still performed, with one short frame after it.
  return wall < impl_->endTime - 1e-9 || impl_->driver.Holding() || impl_->next < impl_->actions.size();
}

void ScriptRun::BeforeFrame(double wall) {
  Impl& m = *impl_;
  // Holding is tested again after each action, so an unlock also stops actions due at the same
  // moment. The tiny tolerance lets an action start on its frame despite rounding in the summed
  // frame times. Pumping goes on during a hold, or the unlock tap's own release would never
  // arrive.
  while (!m.driver.Holding() && m.next < m.actions.size() && m.actions[m.next].time + m.shift <= wall + 1e-9)
    m.driver.Perform(m.actions[m.next++], wall);
  m.pointers.Pump(wall);
}

// With the end at 2.0 s and wall at 1.99, a frame of 1/60 s is cut to 0.01 s. The floor of 1e-6
// keeps the duration positive when an action falls on the very end. During a hold the end may
// still move, so nothing is cut.
double ScriptRun::Limit(double wall, double dt) const {
  return impl_->driver.Holding() ? dt : std::min(dt, std::max(impl_->endTime - wall, 1e-6));
}

void ScriptRun::AfterFrame(double wall) {
  Impl& m = *impl_;
  if (!m.driver.Holding()) return;
  m.driver.AfterFrame(wall);
  // The rest of the script keeps its spacing, counted from the end of the video.
  const double due = m.next < m.actions.size() ? m.actions[m.next].time + m.shift : m.endTime - m.seconds;
  // Only lateness shifts the schedule. If the next action was due at 5 s and the video ended at 32
  // s, both shift and endTime grow by 27, so an action written for 7 s runs at 34 s. A video that
  // ends before the due time changes nothing. With no action left, due is the time the closing
  // seconds count from, so they run in full after the video.
  if (!m.driver.Holding() && wall > due) {
    m.shift += wall - due;
    m.endTime += wall - due;
  }
}

int ScriptRun::missed() const { return impl_->driver.missed(); }
size_t ScriptRun::actionCount() const { return impl_->actions.size(); }

void CheckSecondsAfter(double seconds) {
  // Written as a negated range so that NaN, for which every comparison is false, is refused too.
  if (!(seconds >= 0 && seconds <= kLongestSession))
    throw ScriptError("--seconds must be a number of seconds from 0 to " + std::to_string(int(kLongestSession)) + " (a week)");
}

std::vector<ScriptAction> ReadScript(const std::string& file) {
  if (file.empty()) return {};
  auto actions = LoadScript(file);
  CheckTargets(actions, file);
  return actions;
}

void Prepare(bool headless) {
  platform::Application::SetHeadless(headless);
  // The handler captures nothing and looks the game up on each call, so a pause before the game
  // exists is ignored. SessionEnd removes it.
  platform::Application::SetPauseHandler([](bool paused) {
    if (GameMgr::instance) GameMgr::instance->OnAppPause(paused);
  });
  platform::RegisterEngineComponents();
  platform::RegisterRenderComponents();
  RegisterGameComponents();
}

SessionEnd::~SessionEnd() {
  // InstanceIfAlive avoids creating an audio engine just to stop it. After a normal headless run
  // both stops have already been called once, so they must bear repeating.
  if (auto* audio = platform::AudioEngine::InstanceIfAlive()) {
    audio->StopVoiceLog();
    audio->StopRecording();
  }
  engine.Shutdown();
  platform::DetachPresentation(engine);
  platform::Application::SetPauseHandler(nullptr);
}

int RunHeadless(const SessionOptions& options) {
  Prepare(true);
  FrameProfile profile;
  try {
    profile = FrameProfile::Parse(options.frameTimes);
    CheckSecondsAfter(options.seconds);
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "loopcrew: %s\n", e.what());
    return kExitUsage;
  }
  // The backend calls through this variable by reference, which lets the loop below swap in a new
  // function for each frame. Like profile, it is declared before the engine so that it outlives
  // it.
  std::function<double()> nextFrame = [&profile] { return profile.Next(); };
  platform::headless::HeadlessBackend::Options backendOptions;
  backendOptions.dataDir = !options.dataDir.empty() ? fs::path(options.dataDir) : FreshDataDir();
  backendOptions.assetRoot = options.assetRoot;
  backendOptions.frames = [&nextFrame] { return nextFrame(); };
  platform::Engine engine(std::make_unique<platform::headless::HeadlessBackend>(std::move(backendOptions)));

  std::unique_ptr<ScriptRun> run;
  try {
    // Read only now because the check loads the beat catalogue and the scene layout, and the asset
    // root is handed over with the backend options above.
    run = std::make_unique<ScriptRun>(ReadScript(options.script), options.seconds);
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "loopcrew: %s\n", e.what());
    return kExitUsage;
  }

  platform::AttachPresentation(engine);
  // Drawing is switched on only when a screenshot will be written.
  platform::RenderSystem::SetEnabled(!options.screenshot.empty());
  engine.backend().OpenAudio(platform::AudioEngine::Instance());
  // Declared after the Engine so it runs first, on every way out.
  SessionEnd end{engine};
  (void)platform::AudioEngine::Instance().TakeWriteFailure();
  (void)platform::Resources::TakeFailure();
  // Failures left from earlier were taken and dropped just above, so what is found at the end
  // belongs to this session.
  if (!options.voiceLog.empty() && !platform::AudioEngine::Instance().StartVoiceLog(options.voiceLog)) return kExitOutput;
  if (!options.record.empty() && !platform::AudioEngine::Instance().StartRecording(options.record)) return kExitOutput;

  platform::SceneManager::LoadScene("Home");
  double wall = 0;
  uint64_t frames = 0;
  while (run->Running(wall) && !platform::Application::quitRequested()) {
    run->BeforeFrame(wall);
    double dt = 0;
    // The duration is drawn when the engine asks for it, and kept in dt so that wall advances by
    // exactly what the frame used. The function refers to this iteration's dt, so it is replaced
    // before each frame.
    nextFrame = [&] { return dt = run->Limit(wall, profile.Next()); };
    engine.RunFrame();
    wall += dt;
    ++frames;
    run->AfterFrame(wall);
    if (options.onFrame) options.onFrame();
  }
  bool written = true;
  if (!options.screenshot.empty()) {
    try {
      platform::headless::WriteScreenshot(options.screenshot);
    } catch (const platform::FileError& e) {
      platform::Log::Error(std::string("session: the screenshot was not written: ") + e.what());
      written = false;
    }
  }
  // Stopped here and not left to SessionEnd, so that a write failure while closing the files is
  // still seen by the next check.
  platform::AudioEngine::Instance().StopVoiceLog();
  platform::AudioEngine::Instance().StopRecording();
  // TakeWriteFailure stands first so that it is called even when the screenshot has already
  // failed.
  written = platform::AudioEngine::Instance().TakeWriteFailure().empty() && written;
  const std::string assetFailure = platform::Resources::TakeFailure();
  std::printf("loopcrew: headless session: scene \"%s\", %zu action(s), %llu frames, %.3f s wall clock, %.3f s game clock\n",
              platform::SceneManager::ActiveSceneName().c_str(), run->actionCount(), static_cast<unsigned long long>(frames), wall,
              platform::Time::timeAsDouble());
  if (run->missed() > 0) std::printf("loopcrew: %d action(s) found nothing to press (see the log)\n", run->missed());
  std::printf("loopcrew: player data in %s\n", platform::Application::persistentDataPath().string().c_str());
  // One code is returned, in order of weight: an unwritten output hides an unreadable asset, which
  // hides missed actions.
  if (!written) return kExitOutput;
  if (!assetFailure.empty()) {
    std::fprintf(stderr, "loopcrew: an asset could not be read: %s\n", assetFailure.c_str());
    return kExitAsset;
  }
  return run->missed() > 0 ? kExitMissed : kExitOk;
}

}  // namespace loopcrew_app
