// The engine instance and the frame loop (the order is written down in frame.h).
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/app.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/engine/engine_impl.h"
#include "platform/engine/service_clock.h"
#include "platform/engine/service_slot.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace platform {

namespace {
thread_local Engine* gCurrentEngine = nullptr;

// Posting from threads that have no engine goes to the most recently created live engine.
// Never destroyed: the workers of services installed for the process post until those
// services end, among the process's statics.
std::mutex gQueuesMutex;
std::vector<std::shared_ptr<detail::PostQueue>>& LiveQueues() {
  static auto* const queues = new std::vector<std::shared_ptr<detail::PostQueue>>;
  return *queues;
}
std::vector<Engine*>& LiveEngines() {
  static auto* const engines = new std::vector<Engine*>;
  return *engines;
}
// Slots filled while no engine runs.
std::vector<std::pair<const void*, std::shared_ptr<void>>>& ProcessSlots() {
  static std::vector<std::pair<const void*, std::shared_ptr<void>>> slots;
  return slots;
}
// Under gQueuesMutex: this thread's engine, else the newest alive.
Engine* RunningEngine() {
  if (gCurrentEngine) return gCurrentEngine;
  return LiveEngines().empty() ? nullptr : LiveEngines().back();
}
std::shared_ptr<void>* FindSlot(std::vector<std::pair<const void*, std::shared_ptr<void>>>& slots, const void* key) {
  for (auto& [k, v] : slots)
    if (k == key) return &v;
  return nullptr;
}
std::shared_ptr<void>& SlotOf(std::vector<std::pair<const void*, std::shared_ptr<void>>>& slots, const void* key) {
  if (auto* s = FindSlot(slots, key)) return *s;
  return slots.emplace_back(key, nullptr).second;
}
std::vector<std::pair<const void*, std::shared_ptr<void>>>& SlotsForSet() {
  Engine* e = RunningEngine();
  return e ? e->impl().slots : ProcessSlots();
}

template <class Fn>
void ForEachSystem(Engine::Impl& impl, const char* hook, Fn&& fn) {
  const auto systems = impl.systems;  // a system may add or remove systems
  for (auto* s : systems)
    if (std::find(impl.systems.begin(), impl.systems.end(), s) != impl.systems.end())
      detail::Guarded([hook] { return std::string(hook) + " of an engine system"; }, [&] { fn(*s); });
}
}  // namespace

Engine::Impl::Impl() = default;
Engine::Impl::~Impl() = default;

Engine::Engine(std::unique_ptr<EngineBackend> backend) : impl_(std::make_unique<Impl>()) {
  impl_->backend = backend ? std::move(backend) : detail::MakeBareBackend();
  impl_->previous = gCurrentEngine;
  gCurrentEngine = this;
  {
    std::lock_guard lock(gQueuesMutex);
    LiveQueues().push_back(impl_->posted);
    LiveEngines().push_back(this);
  }
  // Posted work ends the main loop's idle sleep.
  impl_->posted->SetWake([b = impl_->backend.get()] { b->Wake(); });
  impl_->backend->SetLifecycleListener([](LifecycleEvent e) { Application::RaisePause(e == LifecycleEvent::Pause); });
  // Where the backend keeps the player's data and the resources; empty leaves them as set.
  if (auto data = impl_->backend->DataDir(); !data.empty()) Application::SetPersistentDataPath(data);
  if (auto root = impl_->backend->AssetRoot(); !root.empty()) Resources::SetRoot(root);
}

namespace {
void EmptyWorld(World& w) {
  // Teardown hooks may create objects; a few rounds empty the world while the routines and
  // tweens they touch still exist.
  for (int round = 0; round < 8 && w.ObjectCount() > 0; ++round) {
    for (auto* root : w.Roots()) w.Destroy(*root);
    w.FlushDestroys();
  }
}
}  // namespace

void Engine::Shutdown() {
  Engine* const saved = gCurrentEngine;
  gCurrentEngine = this;  // hooks run during teardown see this engine
  EmptyWorld(impl_->world);
  // The device stops calling the mixer before anything it plays goes.
  detail::Guarded([] { return std::string("closing the audio output"); }, [&] { impl_->backend->CloseAudio(); });
  // Then the mixer service it pulled: voices, clock, voice log and recording end with this engine.
  detail::Guarded([] { return std::string("ending the audio engine"); }, [&] {
    impl_->audioEnded = true;
    impl_->audio.reset();
  });
  // Services newest first; their workers post to the main thread and hold scene objects, so
  // they go while this engine still exists. A service's end may fill another slot: rounds.
  for (int round = 0; round < 8; ++round) {
    std::vector<std::shared_ptr<void>> ending;
    {
      std::lock_guard lock(gQueuesMutex);
      auto& slots = impl_->slots;
      for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        if (it->second) ending.push_back(std::move(it->second));
      slots.clear();
    }
    if (ending.empty()) break;
    for (auto& s : ending) s.reset();
  }
  EmptyWorld(impl_->world);
  gCurrentEngine = saved;
}

Engine::~Engine() {
  Shutdown();
  Engine* const saved = gCurrentEngine;
  gCurrentEngine = this;
  {
    std::lock_guard lock(gQueuesMutex);
    auto& q = LiveQueues();
    q.erase(std::remove(q.begin(), q.end(), impl_->posted), q.end());
    auto& e = LiveEngines();
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
  }
  impl_->posted->Take();
  impl_->routines.Clear();
  impl_->tweens.Clear();
  impl_->timers.Clear();
  impl_->posted->Take();
  impl_->posted->SetWake(nullptr);  // a worker may still post to the queue; the backend goes
  impl_->backend.reset();
  gCurrentEngine = saved == this ? impl_->previous : saved;
  impl_.reset();
}

namespace detail {
std::shared_ptr<void> SlotGet(const void* key) {
  std::lock_guard lock(gQueuesMutex);
  if (Engine* e = RunningEngine())
    if (auto* s = FindSlot(e->impl().slots, key); s && *s) return *s;
  auto* s = FindSlot(ProcessSlots(), key);
  return s ? *s : nullptr;
}

std::shared_ptr<void> SlotSet(const void* key, std::shared_ptr<void> value) {
  std::lock_guard lock(gQueuesMutex);
  auto& slots = SlotsForSet();
  if (!value) {
    // Emptied wherever the one in use lives: the engine's, and one installed for the process.
    std::shared_ptr<void> old;
    if (auto* s = FindSlot(slots, key)) old = std::exchange(*s, nullptr);
    if (auto* s = FindSlot(ProcessSlots(), key); s && *s) {
      if (old) return std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(std::move(old), std::exchange(*s, nullptr));
      old = std::exchange(*s, nullptr);
    }
    return old;
  }
  // A slot filled again counts as new (torn down before older ones).
  std::shared_ptr<void> old;
  for (auto it = slots.begin(); it != slots.end(); ++it)
    if (it->first == key) {
      old = std::move(it->second);
      slots.erase(it);
      break;
    }
  slots.emplace_back(key, std::move(value));
  return old;
}

std::shared_ptr<void> SlotSetIfEmpty(const void* key, std::shared_ptr<void> value) {
  std::lock_guard lock(gQueuesMutex);
  if (Engine* e = RunningEngine())
    if (auto* s = FindSlot(e->impl().slots, key); s && *s) return *s;
  if (auto* s = FindSlot(ProcessSlots(), key); s && *s) return *s;
  auto& slot = SlotOf(SlotsForSet(), key);
  slot = std::move(value);
  return slot;
}
}  // namespace detail

Engine& Engine::Current() {
  if (!gCurrentEngine) throw std::logic_error("no current Engine on this thread");
  return *gCurrentEngine;
}

Engine* Engine::CurrentOrNull() { return gCurrentEngine; }

AudioEngine* detail::EngineAudio(Engine* engine, bool make) {
  if (!engine) return nullptr;
  Engine::Impl& impl = engine->impl();
  // Made at first use: most engines of the tests never play a sound, and the mixer's rings are
  // megabytes.
  if (!impl.audio && make && !impl.audioEnded) impl.audio = std::make_unique<AudioEngine>();
  return impl.audio.get();
}

World& Engine::world() { return impl_->world; }

EngineBackend& Engine::backend() { return *impl_->backend; }

void Engine::RunFrame() {
  EngineBackend& b = *impl_->backend;
  detail::Guarded([] { return std::string("the backend's input"); }, [&] { b.PumpInput(); });
  Step(b.NextFrameSeconds());
  detail::Guarded([] { return std::string("the backend's present"); }, [&] { b.Present(); });
}

void Engine::Step(double dt) {
  Impl& m = *impl_;
  if (m.stepping) {
    Log::Error("Engine::Step called from inside a frame; ignored");
    return;
  }
  struct Stepping {
    bool& flag;
    explicit Stepping(bool& f) : flag(f) { flag = true; }
    ~Stepping() { flag = false; }
  } stepping(m.stepping);
  detail::Clocks& c = m.clocks;
  if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
  // 1. clocks
  ++c.frame;
  c.unscaledDt = static_cast<float>(dt);
  c.wall += dt;
  const double scaled = dt * static_cast<double>(c.timeScale);
  c.dt = static_cast<float>(scaled);
  c.game += scaled;
  // Frames asked for are met by the first frame that reaches them.
  if (c.frame > m.frameWantedGameAt && c.game >= m.frameWantedGame) m.frameWantedGame = detail::kNever;
  if (c.frame > m.frameWantedWallAt && c.wall >= m.frameWantedWall) m.frameWantedWall = detail::kNever;
  // The stand-ins' tasks due by now (a stepped service clock runs them here), so what they
  // post lands in this frame's step 2.
  detail::Guarded([] { return std::string("the services' clock"); }, [&] { m.backend->serviceClock().AdvanceTo(c.wall); });
  // 2. posted work
  for (auto& work : m.posted->Take()) detail::Guarded([] { return std::string("posted main-thread work"); }, work);
  // 3. input
  ForEachSystem(m, "OnInput", [](EngineSystem& s) { s.OnInput(); });
  // 4, 5. components
  m.world.RunFirstFrames();
  m.world.RunUpdates();
  // 6. routines
  m.routines.ResumeFrame();
  // 7. tweens, game clock then wall clock
  m.tweens.Update(false);
  m.tweens.Update(true);
  // 8. wall-clock delayed actions
  m.timers.Run();
  ForEachSystem(m, "OnLateUpdate", [](EngineSystem& s) { s.OnLateUpdate(); });
  // 9. render
  ForEachSystem(m, "OnRender", [](EngineSystem& s) { s.OnRender(); });
  // 10. end-of-frame routines
  m.routines.ResumeEndOfFrame();
  // 11. deferred destroys
  m.world.FlushDestroys();
  ForEachSystem(m, "OnFrameEnd", [](EngineSystem& s) { s.OnFrameEnd(); });
}

double Engine::SecondsUntilDue() const {
  const Impl& m = *impl_;
  const detail::Clocks& c = m.clocks;
  if (!m.posted->Empty() || m.world.HasFirstFramesDue()) return 0;
  detail::Due due;
  m.routines.AddDue(due);
  m.tweens.AddDue(due);
  m.timers.AddDue(due);
  due.Wall(m.frameWantedWall);
  due.Wall(m.backend->serviceClock().NextDue());  // a stepped clock runs on the engine's wall time
  const double scale = c.timeScale;
  double seconds = std::max(0.0, due.wall - c.wall);
  // A game-clock wait already over ends in the next frame even at scale 0; one still to come,
  // or a frame asked for on the game clock, never comes while the clock stands.
  if (due.game <= c.game) return 0;
  if (scale > 0) {
    if (due.gameMoves) return 0;
    seconds = std::min(seconds, (std::min(due.game, m.frameWantedGame) - c.game) / scale);
  }
  return std::max(0.0, seconds);
}

void Engine::Run(double seconds, double dt) {
  if (!(dt > 0)) return;
  // Whole frames of dt, the last one shortened so that the frames add up to `seconds`.
  double remaining = seconds;
  while (remaining > 1e-12) {
    const double step = std::min(dt, remaining);
    Step(step);
    remaining -= step;
  }
}

void Engine::AddSystem(EngineSystem& system) {
  auto& v = impl_->systems;
  if (std::find(v.begin(), v.end(), &system) == v.end()) v.push_back(&system);
}

void Engine::RemoveSystem(EngineSystem& system) {
  auto& v = impl_->systems;
  v.erase(std::remove(v.begin(), v.end(), &system), v.end());
}

void PostToMainThread(std::function<void()> work) {
  if (auto* e = Engine::CurrentOrNull()) {
    e->impl().posted->Push(std::move(work));
    return;
  }
  std::shared_ptr<detail::PostQueue> queue;
  {
    std::lock_guard lock(gQueuesMutex);
    if (!LiveQueues().empty()) queue = LiveQueues().back();
  }
  if (queue)
    queue->Push(std::move(work));
  else
    Log::Error("PostToMainThread: no engine is running; the work was dropped");
}

}  // namespace platform
