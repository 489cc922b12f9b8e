#pragma once
// Internals of one Engine: clocks, routine scheduler, tween service, posted work and wall-clock
// timers. Only src/platform/engine and src/platform/headless include this header.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/frame.h"
#include "platform/tween.h"

namespace platform::detail {

struct Clocks {
  double game = 0;  // seconds of the scaled clock
  double wall = 0;  // seconds of the wall clock since the engine started
  float dt = 0;
  float unscaledDt = 0;
  float timeScale = 1;
  uint64_t frame = 0;  // frames stepped so far; the current frame while one runs
};

inline constexpr double kNever = std::numeric_limits<double>::infinity();

/// The earliest due times of one engine's schedules, as clock values (Engine::SecondsUntilDue).
struct Due {
  double wall = kNever;      // the wall clock's earliest due time
  double game = kNever;      // the game clock's earliest due time
  bool gameMoves = false;   // something needs every frame in which the game clock moves
  void Wall(double t) { wall = t < wall ? t : wall; }
  void Game(double t) { game = t < game ? t : game; }
};

/// "OnUpdate of Player (PlayerController)": names a component for error lines.
std::string Describe(const Component& c);
/// Writes "exception in WHERE: what" as an error line.
void LogException(const std::string& where, std::exception_ptr error);

/// Runs fn; an exception is logged with where() and reported by returning false.
template <class Where, class Fn>
bool Guarded(Where&& where, Fn&& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    LogException(where(), std::current_exception());
    return false;
  }
}

/// The frame routines of one engine, in start order.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clocks& clocks) : clocks_(clocks) {}
  ~RoutineScheduler();
  RoutineHandle Start(Component& host, Routine::Handle h);
  void Stop(uint64_t id);
  void StopAll(const Component& host);
  bool IsRunning(uint64_t id) const { return byId_.count(id) != 0; }
  /// Step 6: every routine whose wait is over (except end-of-frame waits).
  void ResumeFrame();
  /// Step 10: every routine waiting for the end of the frame.
  void ResumeEndOfFrame();
  /// Destroys every routine without resuming it.
  void Clear();
  size_t Count() const { return byId_.size(); }
  /// The waits' due times; a wait polled each frame (next frame, a condition, an operation) is
  /// due now.
  void AddDue(Due& due) const;

 private:
  struct Entry {
    uint64_t id = 0;
    const Component* host = nullptr;
    Routine::Handle handle{};
    bool running = false;
    bool stopRequested = false;
    bool dead = false;
  };
  bool Ready(Entry& e);
  void Resume(Entry& e);
  void Finish(Entry& e);
  void Compact();

  const Clocks& clocks_;
  std::vector<std::unique_ptr<Entry>> list_;
  std::unordered_map<uint64_t, Entry*> byId_;
  int passes_ = 0;  // > 0 while list_ is walked
};

/// Work posted from any thread; drained on the main thread at step 2.
class PostQueue {
 public:
  void Push(std::function<void()> work);
  std::vector<std::function<void()>> Take();
  bool Empty() const;
  /// Called (any thread, under the queue's lock) when work arrives in an empty queue; nullptr
  /// removes it.
  void SetWake(std::function<void()> wake);

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> items_;
  std::function<void()> wake_;
};

/// Wall-clock delayed actions (step 8), run in due order.
class RealtimeTimers {
 public:
  explicit RealtimeTimers(const Clocks& clocks) : clocks_(clocks) {}
  void Add(double seconds, std::function<void()> action);
  void Run();
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  void AddDue(Due& due) const;

 private:
  struct Item {
    double due;
    uint64_t seq;
    uint64_t frameAdded;
    std::function<void()> action;
  };
  const Clocks& clocks_;
  std::vector<Item> items_;
  uint64_t nextSeq_ = 0;
};

/// The tween service of one engine.
class TweenService {
 public:
  enum class Kind : uint8_t { Delay, Float, Move, Scale };
  struct Rec {
    uint64_t id = 0;
    uint64_t frameCreated = 0;
    Kind kind = Kind::Delay;
    bool wall = false;
    bool speedBased = false;
    bool started = false;  // start values taken (first advance after the delay)
    bool killed = false;
    bool completing = false;  // its completion callbacks are running
    double start = 0;         // clock time of creation (or the due time it was created in)
    double delay = 0;
    double duration = 0;  // per loop; a speed until started when speedBased
    int loops = 1;        // -1 = forever
    int completed = 0;
    Ease ease = Ease::OutQuad;
    const void* target = nullptr;
    std::function<void()> callback, onComplete, onStepComplete, onUpdate, onKill;
    std::function<float()> getter;
    std::function<void(float)> setter;
    float from = 0, to = 0;
    bool hasFrom = false;
    ObjectId object{};
    Vec3 from3{}, to3{};
  };

  explicit TweenService(const Clocks& clocks) : clocks_(clocks) {}
  Rec& Create(Kind kind, double duration);
  Rec* Find(uint64_t id) const;
  /// Switches the tween to the other clock (before it has advanced).
  void SetWall(Rec& r, bool wall);
  void Kill(Rec& r, bool complete);
  int KillTarget(const void* target, bool complete);
  int KillAll(bool complete);
  /// Step 7: the game-clock pass (wall = false), then the wall-clock pass.
  void Update(bool wall);
  void Clear();
  int Count() const { return static_cast<int>(byId_.size()); }
  /// A delay's end or a delayed call's next step is due then; a running tween is due each
  /// frame its clock moves.
  void AddDue(Due& due) const;
  std::optional<double> CurrentDueTime() const { return currentDue_; }
  double Now(bool wall) const { return wall ? clocks_.wall : clocks_.game; }
  double Elapsed(const Rec& r) const;

 private:
  void Advance(Rec& r);
  void Startup(Rec& r);
  /// Sets the value for loop progress t (0..1; 1 = end exactly). False when the tween must end
  /// (its target object is gone or the setter threw).
  bool Apply(Rec& r, double t);
  /// Runs one callback of r; false (and r killed) when it threw.
  bool Call(Rec& r, std::function<void()>& fn, const char* what);
  void End(Rec& r);
  void Compact();

  const Clocks& clocks_;
  std::vector<std::unique_ptr<Rec>> list_;
  std::unordered_map<uint64_t, Rec*> byId_;
  std::optional<double> currentDue_;
  bool currentDueWall_ = false;
  int passes_ = 0;
};

}  // namespace platform::detail

namespace platform {

class AudioEngine;

struct Engine::Impl {
  Impl();
  ~Impl();
  detail::Clocks clocks;
  World world;
  detail::RoutineScheduler routines{clocks};
  detail::TweenService tweens{clocks};
  detail::RealtimeTimers timers{clocks};
  std::shared_ptr<detail::PostQueue> posted = std::make_shared<detail::PostQueue>();
  std::vector<EngineSystem*> systems;
  std::unique_ptr<EngineBackend> backend;
  /// The mixer service (made at first use); ends in Shutdown, after the audio output that
  /// pulls its mixer, and is not made again.
  std::unique_ptr<AudioEngine> audio;
  bool audioEnded = false;
  /// The services' slots (service_slot.h), in the order they were filled.
  std::vector<std::pair<const void*, std::shared_ptr<void>>> slots;
  Engine* previous = nullptr;
  bool stepping = false;
  /// Frames asked for by RequestFrameIn (game clock) and RequestFrameInRealtime, as clock
  /// values; a request is met by the first frame that reaches it.
  double frameWantedGame = detail::kNever;
  double frameWantedWall = detail::kNever;
  uint64_t frameWantedGameAt = 0, frameWantedWallAt = 0;  // frames the requests were made in
};

namespace detail {
/// The bare backend of an engine made without one.
std::unique_ptr<EngineBackend> MakeBareBackend();
}  // namespace detail

}  // namespace platform
