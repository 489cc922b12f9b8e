// Clocks, frame routines, main-thread posting, wall-clock delayed actions and the guard.
#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/engine/engine_impl.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace platform {

namespace {
// One sequence for the whole process, so a handle from one engine matches no routine of another.
std::atomic<uint64_t> gNextRoutineId{1};

// Null when there is no current engine; the Time getters then answer 0, and timeScale 1.
detail::Clocks* CurrentClocks() {
  auto* e = Engine::CurrentOrNull();
  return e ? &e->impl().clocks : nullptr;
}

// Common start of each wait: it records the frame in which the routine suspended, which Ready
// compares with the current one, and drops the condition and operation of the previous wait. The
// caller fills in its own field afterwards, so this must run first.
Routine::promise_type& Waiting(Routine::promise_type& p, Routine::Wait w) {
  p.wait = w;
  auto* c = CurrentClocks();
  p.frameAwaited = c ? c->frame : 0;
  p.condition = nullptr;
  p.operation = nullptr;
  return p;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Time

double Time::timeAsDouble() { return CurrentClocks() ? CurrentClocks()->game : 0; }
float Time::deltaTime() { return CurrentClocks() ? CurrentClocks()->dt : 0; }
double Time::unscaledTimeAsDouble() { return CurrentClocks() ? CurrentClocks()->wall : 0; }
float Time::unscaledDeltaTime() { return CurrentClocks() ? CurrentClocks()->unscaledDt : 0; }
float Time::timeScale() { return CurrentClocks() ? CurrentClocks()->timeScale : 1; }
uint64_t Time::frameCount() { return CurrentClocks() ? CurrentClocks()->frame : 0; }

void Time::SetTimeScale(float s) {
  // Negative, NaN and infinite scales are all stored as 0.
  if (auto* c = CurrentClocks()) c->timeScale = (s > 0 && std::isfinite(s)) ? s : 0.f;
}

// ---------------------------------------------------------------------------------------------
// Routine

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  // The due time is fixed when the wait begins: 2 seconds awaited at game time 10 gives 12. A wait
  // of 0 still lasts until a later frame, because Ready checks the frame first.
  Waiting(*this, Wait::GameSeconds).until = Time::timeAsDouble() + w.seconds;
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  Waiting(*this, Wait::RealSeconds).until = Time::unscaledTimeAsDouble() + w.seconds;
  return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  Waiting(*this, Wait::NextFrame);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) {
  Waiting(*this, Wait::EndOfFrame);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  Waiting(*this, Wait::Until).condition = std::move(w.condition);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(std::shared_ptr<AsyncOperation> op) {
  Waiting(*this, Wait::Operation).operation = std::move(op);
  return {};
}

// The old coroutine is destroyed before the new one is taken over, and the source is emptied so
// that only one Routine destroys the handle.
Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

namespace detail {

// ---------------------------------------------------------------------------------------------
// Errors

std::string Describe(const Component& c) {
  int status = 0;
  const char* mangled = typeid(c).name();
  // The result is allocated with malloc, hence the free below. If demangling fails, the raw type
  // name is used.
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string type = status == 0 && plain ? plain : mangled;
  std::free(plain);
  const std::string obj = c.transform().name();
  return obj + " (" + type + ")";
}

// Rethrows the stored exception to learn its type. A LoadError is also passed to
// Resources::NoteFailure; something thrown that matches neither handler keeps the text "unknown
// exception".
void LogException(const std::string& where, std::exception_ptr error) {
  std::string what = "unknown exception";
  try {
    std::rethrow_exception(error);
  } catch (const LoadError& e) {
    what = e.what();
    Resources::NoteFailure(what);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Log::Error("exception in " + where + ": " + what);
}

// ---------------------------------------------------------------------------------------------
// RoutineScheduler

RoutineScheduler::~RoutineScheduler() { Clear(); }

// Takes ownership of h and runs the routine up to its first wait before returning, so the handle
// returned may name a routine that has already ended. With an inactive host, h is destroyed
// without running.
RoutineHandle RoutineScheduler::Start(Component& host, Routine::Handle h) {
  if (!h) return {};
  if (!host.gameObject().activeInHierarchy()) {
    h.destroy();
    Log::Error("StartRoutine: " + Describe(host) + " is not active; the routine was not started");
    return {};
  }
  auto entry = std::make_unique<Entry>();
  Entry& e = *entry;
  e.id = gNextRoutineId.fetch_add(1, std::memory_order_relaxed);
  e.host = &host;
  e.handle = h;
  list_.push_back(std::move(entry));
  byId_[e.id] = &e;
  // The id is copied now because Compact may free e before the return.
  const RoutineHandle handle{e.id};
  ++passes_;  // e stays at its address while its first step runs
  Resume(e);
  --passes_;
  Compact();
  return handle;
}

// An unknown or finished id does nothing. A running routine is not suspended and so cannot be
// destroyed here; Resume finishes it once control comes back.
void RoutineScheduler::Stop(uint64_t id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return;
  Entry& e = *it->second;
  if (e.running)
    e.stopRequested = true;  // ends at its next wait
  else
    Finish(e);
}

void RoutineScheduler::StopAll(const Component& host) {
  ++passes_;  // a routine's destructors may start routines: keep the indices still
  // The size is read anew each round, so a routine started for this host during the walk is
  // stopped as well.
  for (size_t i = 0; i < list_.size(); ++i) {
    Entry& e = *list_[i];
    if (!e.dead && e.host == &host) Stop(e.id);
  }
  --passes_;
  Compact();
}

// A routine that began its wait in frame 5 is ready in frame 6 at the earliest, whatever it waits
// for.
bool RoutineScheduler::Ready(Entry& e) {
  auto& p = e.handle.promise();
  // A host marked for destruction resumes nothing more; the flush stops its routines.
  if (clocks_.frame <= p.frameAwaited || e.host->gameObject().IsDestroying()) return false;
  switch (p.wait) {
    case Routine::Wait::None:
    case Routine::Wait::NextFrame:
      return true;
    case Routine::Wait::GameSeconds:
      return clocks_.game >= p.until;
    case Routine::Wait::RealSeconds:
      return clocks_.wall >= p.until;
    case Routine::Wait::EndOfFrame:
      return false;
    // A condition that throws is logged and ends its routine, instead of being polled again each
    // frame. An empty condition counts as met.
    case Routine::Wait::Until: {
      bool ok = false;
      if (!Guarded([&] { return "WaitUntil condition of a routine of " + Describe(*e.host); },
                   [&] { ok = !p.condition || p.condition(); })) {
        Finish(e);
        return false;
      }
      return ok;
    }
    case Routine::Wait::Operation:
      return !p.operation || p.operation->isDone();
  }
  return false;
}

// Runs the routine to its next wait or its end. The promise lives in the coroutine frame, so the
// error is logged before Finish destroys that frame.
void RoutineScheduler::Resume(Entry& e) {
  e.running = true;
  e.handle.resume();
  e.running = false;
  auto& p = e.handle.promise();
  if (p.error) {
    LogException("a routine of " + Describe(*e.host), p.error);
    p.error = nullptr;
    Finish(e);
  } else if (e.handle.done() || e.stopRequested) {
    Finish(e);
  }
}

// The entry is marked dead, taken out of byId_ and stripped of its handle before the destroy, so a
// nested Stop or Finish for it does nothing. It stays in list_ until Compact.
void RoutineScheduler::Finish(Entry& e) {
  if (e.dead) return;
  e.dead = true;
  byId_.erase(e.id);
  auto h = e.handle;
  e.handle = {};
  h.destroy();  // may run destructors of the routine's locals, which may start or stop routines
}

void RoutineScheduler::AddDue(Due& due) const {
  for (const auto& e : list_) {
    // A host being destroyed resumes nothing, so its waits must not ask for a frame.
    if (e->dead || e->host->gameObject().IsDestroying()) continue;
    const auto& p = e->handle.promise();
    switch (p.wait) {
      case Routine::Wait::GameSeconds:
        due.Game(p.until);
        break;
      case Routine::Wait::RealSeconds:
        due.Wall(p.until);
        break;
      // End-of-frame waits land here too: they need a frame to run before they can end.
      default:
        due.Wall(clocks_.wall);
        break;
    }
  }
}

void RoutineScheduler::ResumeFrame() {
  ++passes_;
  // Routines started during the walk lie beyond n and are left out; Start has already run their
  // first step.
  const size_t n = list_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *list_[i];
    if (!e.dead && Ready(e) && !e.dead) Resume(e);
  }
  --passes_;
  Compact();
}

// Unlike ResumeFrame, this does not check the frame of the wait, so a routine that starts waiting
// during a frame resumes at the end of that same frame. One that waits for the end again during
// this walk is not visited twice.
void RoutineScheduler::ResumeEndOfFrame() {
  ++passes_;
  const size_t n = list_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *list_[i];
    if (!e.dead && e.handle.promise().wait == Routine::Wait::EndOfFrame && !e.host->gameObject().IsDestroying()) Resume(e);
  }
  --passes_;
  Compact();
}

void RoutineScheduler::Clear() {
  ++passes_;
  for (size_t i = 0; i < list_.size(); ++i) Finish(*list_[i]);
  --passes_;
  Compact();
}

// Walks can nest, and erasing would shift the indices of an outer one, so only the outermost call
// removes dead entries.
void RoutineScheduler::Compact() {
  if (passes_ > 0) return;
  list_.erase(std::remove_if(list_.begin(), list_.end(), [](auto& e) { return e->dead; }), list_.end());
}

// ---------------------------------------------------------------------------------------------
// PostQueue and RealtimeTimers

void PostQueue::Push(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(work));
  // Only the step from empty to one item wakes; later pushes are covered until Take empties the
  // queue. The lock is held here, so wake_ must not call back into this queue.
  if (items_.size() == 1 && wake_) wake_();
}

bool PostQueue::Empty() const {
  std::lock_guard lock(mutex_);
  return items_.empty();
}

void PostQueue::SetWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

std::vector<std::function<void()>> PostQueue::Take() {
  std::lock_guard lock(mutex_);
  // The batch leaves the lock before it runs, so its work may push more, which waits for the next
  // Take.
  return std::exchange(items_, {});
}

void RealtimeTimers::Add(double seconds, std::function<void()> action) {
  items_.push_back({clocks_.wall + seconds, nextSeq_++, clocks_.frame, std::move(action)});
}

void RealtimeTimers::AddDue(Due& due) const {
  for (const auto& it : items_) due.Wall(it.due);
}

void RealtimeTimers::Run() {
  // Moves the ready items to the back. An action added in frame 7 and due at 3.0 runs in frame 8
  // if the wall clock reads 3.1, but not in frame 7, even with a delay of 0.
  auto readyEnd = std::partition(items_.begin(), items_.end(), [&](const Item& it) {
    return !(it.frameAdded < clocks_.frame && clocks_.wall >= it.due);
  });
  // Ready items are moved out before they run, since an action may call Add and reallocate items_.
  std::vector<Item> ready(std::make_move_iterator(readyEnd), std::make_move_iterator(items_.end()));
  items_.erase(readyEnd, items_.end());
  // partition does not keep the order, so seq restores the order of adding among equal due times.
  std::sort(ready.begin(), ready.end(), [](const Item& a, const Item& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (auto& it : ready) Guarded([] { return std::string("a wall-clock delayed action"); }, it.action);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Public entry points

RoutineHandle StartRoutine(Component& host, Routine routine) {
  // Release takes the handle from routine, so it must be either passed on to Start or destroyed
  // here.
  auto h = routine.Release();
  auto* e = Engine::CurrentOrNull();
  if (!e) {
    if (h) h.destroy();
    Log::Error("StartRoutine: no engine");
    return {};
  }
  return e->impl().routines.Start(host, h);
}

void StopRoutine(RoutineHandle handle) {
  if (auto* e = Engine::CurrentOrNull()) e->impl().routines.Stop(handle.id);
}

void StopAllRoutines(Component& host) {
  if (auto* e = Engine::CurrentOrNull()) e->impl().routines.StopAll(host);
}

bool IsRoutineRunning(RoutineHandle handle) {
  auto* e = Engine::CurrentOrNull();
  return e && handle && e->impl().routines.IsRunning(handle.id);
}

void RunAfterRealtime(double seconds, std::function<void()> action) {
  if (auto* e = Engine::CurrentOrNull())
    e->impl().timers.Add(seconds, std::move(action));
  else
    Log::Error("RunAfterRealtime: no engine; the action was dropped");
}

namespace {
// The earlier request wins; a request is met by the first frame after it that reaches it.
void WantFrame(double& due, uint64_t& madeIn, const detail::Clocks& c, double now, double seconds) {
  // A negative delay counts as 0. With a request due at 12, asking at time 10 for 1 second moves
  // it to 11, while asking for 5 seconds changes neither the time nor the frame recorded.
  const double at = now + std::max(0.0, seconds);
  if (at < due) {
    due = at;
    madeIn = c.frame;
  }
}
}  // namespace

void RequestFrameIn(double seconds) {
  if (auto* e = Engine::CurrentOrNull()) {
    auto& m = e->impl();
    WantFrame(m.frameWantedGame, m.frameWantedGameAt, m.clocks, m.clocks.game, seconds);
  }
}

void RequestFrameInRealtime(double seconds) {
  if (auto* e = Engine::CurrentOrNull()) {
    auto& m = e->impl();
    WantFrame(m.frameWantedWall, m.frameWantedWallAt, m.clocks, m.clocks.wall, seconds);
  }
}

// The name is built only when fn throws, and a null where is logged as "?". An empty fn throws
// bad_function_call, which is logged like other exceptions and gives false.
bool Guard(const char* where, const std::function<void()>& fn) {
  return detail::Guarded([where] { return std::string(where ? where : "?"); }, fn);
}

}  // namespace platform
