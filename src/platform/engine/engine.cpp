// The engine instance and the frame loop (the order is written down in frame.h).
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/engine/engine_impl.h"
#include "platform/log.h"

namespace platform {

namespace {
thread_local Engine* gCurrentEngine = nullptr;

// Posting from threads that have no engine goes to the most recently created live engine.
std::mutex gQueuesMutex;
std::vector<std::shared_ptr<detail::PostQueue>>& LiveQueues() {
  static std::vector<std::shared_ptr<detail::PostQueue>> queues;
  return queues;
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

Engine::Engine() : impl_(std::make_unique<Impl>()) {
  impl_->previous = gCurrentEngine;
  gCurrentEngine = this;
  std::lock_guard lock(gQueuesMutex);
  LiveQueues().push_back(impl_->posted);
}

Engine::~Engine() {
  Engine* const saved = gCurrentEngine;
  gCurrentEngine = this;  // hooks run during teardown see this engine
  {
    std::lock_guard lock(gQueuesMutex);
    auto& q = LiveQueues();
    q.erase(std::remove(q.begin(), q.end(), impl_->posted), q.end());
  }
  // Teardown hooks may create objects; a few rounds empty the world while the routines and
  // tweens they touch still exist.
  World& w = impl_->world;
  for (int round = 0; round < 8 && w.ObjectCount() > 0; ++round) {
    for (auto* root : w.Roots()) w.Destroy(*root);
    w.FlushDestroys();
  }
  impl_->routines.Clear();
  impl_->tweens.Clear();
  impl_->timers.Clear();
  impl_->posted->Take();
  gCurrentEngine = saved == this ? impl_->previous : saved;
  impl_.reset();
}

Engine& Engine::Current() {
  if (!gCurrentEngine) throw std::logic_error("no current Engine on this thread");
  return *gCurrentEngine;
}

Engine* Engine::CurrentOrNull() { return gCurrentEngine; }

World& Engine::world() { return impl_->world; }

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
