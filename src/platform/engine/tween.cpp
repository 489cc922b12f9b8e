// The tween service: absolute due times, so loops never drift.
//
// Loop k of a tween (k = 1, 2, ...) ends at start + delay + k * duration, computed afresh in
// double each time (never accumulated). A frame runs every completion whose due time its clock
// has reached, in order, each with CurrentDueTime() set to that due time; then the value for
// the frame's time and OnUpdate. A tween does not advance in the frame it was created in.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/engine/engine_impl.h"
#include "platform/scene.h"

namespace platform {

namespace {
// Ids start at 1 and are not handed out twice, so 0 can mean an empty handle and a handle to a
// finished tween can't reach a newer one.
std::atomic<uint64_t> gNextTweenId{1};

detail::TweenService* Service() {
  auto* e = Engine::CurrentOrNull();
  return e ? &e->impl().tweens : nullptr;
}

// Finds live tweens only: End() takes the id out of the map at once, though the record itself may
// stay in the list until the next Compact().
detail::TweenService::Rec* Lookup(uint64_t id) {
  auto* s = Service();
  return s ? s->Find(id) : nullptr;
}

double Eased(Ease e, double t) {
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      // The halves meet at t = 0.5, where 2 * 0.25 and 1 - 2 * 0.25 both give 0.5.
      return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::OutBack: {
      constexpr double c1 = 1.70158, c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
    }
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3);
  }
  return t;
}

float Lerp(float a, float b, double t) { return t >= 1 ? b : static_cast<float>(a + (b - a) * t); }
Vec3 Lerp(Vec3 a, Vec3 b, double t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }
}  // namespace

namespace detail {

// Each record is allocated on its own, so the Rec& returned here, the pointers in byId_ and the
// references held during Advance() stay valid when list_ grows.
TweenService::Rec& TweenService::Create(Kind kind, double duration) {
  auto rec = std::make_unique<Rec>();
  Rec& r = *rec;
  r.id = gNextTweenId.fetch_add(1, std::memory_order_relaxed);
  r.kind = kind;
  r.duration = duration;
  r.frameCreated = clocks_.frame;
  // Every tween begins on the game clock; SetWall() stamps it again if it is moved to the other
  // one.
  r.start = Now(false);
  // Created by a completion on the same clock: start on that due time, so chains don't drift.
  if (currentDue_ && !currentDueWall_) r.start = *currentDue_;
  list_.push_back(std::move(rec));
  byId_[r.id] = &r;
  return r;
}

TweenService::Rec* TweenService::Find(uint64_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Changing clocks takes a new start, because a time on one clock means nothing on the other.
// Asking for the clock already in use returns early, so the start doesn't move.
void TweenService::SetWall(Rec& r, bool wall) {
  if (r.wall == wall) return;
  r.wall = wall;
  r.start = currentDue_ && currentDueWall_ == wall ? *currentDue_ : Now(wall);
}

// Time spent in the current loop, 0 during the delay. With start 10, delay 1, duration 2 and one
// loop completed, the loop began at 13, so at 14.5 the result is 1.5.
double TweenService::Elapsed(const Rec& r) const {
  const double loopStart = r.start + r.delay + r.completed * r.duration;
  return std::max(0.0, Now(r.wall) - loopStart);
}

// Runs once, when the delay has passed or when Kill() completes a tween that has not begun. Start
// values are therefore read then, not at creation, and include changes made during the delay.
void TweenService::Startup(Rec& r) {
  r.started = true;
  switch (r.kind) {
    case Kind::Delay:
      break;
    case Kind::Float:
      if (!r.hasFrom && r.getter) r.from = r.getter();
      // Until this point the duration of a speed-based tween holds its speed. Going from 2 to 10
      // at speed 4 becomes 8 / 4 = 2 seconds; a speed of 0 gives a duration of 0.
      if (r.speedBased) r.duration = r.duration > 0 ? std::fabs(r.to - r.from) / r.duration : 0;
      break;
    case Kind::Move:
    case Kind::Scale: {
      auto* w = World::CurrentOrNull();
      auto* obj = w ? w->Get(r.object) : nullptr;
      // With the object gone there is nothing to read; the next Apply() returns false and the
      // tween ends.
      if (!obj) return;
      r.from3 = r.kind == Kind::Move ? obj->transform().position() : obj->transform().localScale;
      if (r.speedBased) r.duration = r.duration > 0 ? (r.to3 - r.from3).Length() / r.duration : 0;
      break;
    }
  }
}

// Writes the value for progress t. False means the tween can't go on, because its object is gone
// or its setter failed; ending it is left to the caller.
bool TweenService::Apply(Rec& r, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The end of a loop skips the curve, so the final value is exactly the end value and carries no
  // rounding from the easing.
  const double e = t >= 1 ? 1 : Eased(r.ease, t);
  switch (r.kind) {
    case Kind::Delay:
      return true;
    case Kind::Float: {
      if (!r.setter) return true;
      const float v = Lerp(r.from, r.to, e);
      return Guarded([&] { return "value setter of tween #" + std::to_string(r.id); }, [&] { r.setter(v); });
    }
    case Kind::Move:
    case Kind::Scale: {
      auto* w = World::CurrentOrNull();
      auto* obj = w ? w->Get(r.object) : nullptr;
      if (!obj) return false;
      const Vec3 v = Lerp(r.from3, r.to3, e);
      if (r.kind == Kind::Move)
        obj->transform().SetPosition(v);
      else
        obj->transform().localScale = v;
      return true;
    }
  }
  return true;
}

// Runs one callback and tells whether the tween is still alive afterwards. An empty callback
// counts as success, so calls can be chained with &&; the chain stops once a callback fails or
// kills the tween.
bool TweenService::Call(Rec& r, std::function<void()>& fn, const char* what) {
  if (!fn || r.killed) return !r.killed;
  const bool ok = Guarded([&] { return std::string(what) + " of tween #" + std::to_string(r.id); }, [&] {
    auto copy = fn;  // the callback may replace itself (OnUpdate(...) from inside OnUpdate)
    copy();
  });
  if (!ok) End(r);
  return !r.killed;
}

// The tween is marked killed and unmapped before OnKill runs, so a Kill() from inside OnKill finds
// nothing and can't recurse. The record is not freed here, since callers up the stack may still
// hold a reference to it.
void TweenService::End(Rec& r) {
  if (r.killed) return;
  r.killed = true;
  byId_.erase(r.id);
  if (r.onKill) {
    auto fn = std::move(r.onKill);
    Guarded([&] { return "OnKill of tween #" + std::to_string(r.id); }, fn);
  }
}

void TweenService::Kill(Rec& r, bool complete) {
  if (r.killed) return;
  // The completing flag keeps a callback that kills its own tween with complete = true from
  // running the completion a second time.
  if (complete && !r.completing) {
    r.completing = true;
    if (!r.started) Startup(r);
    const auto savedDue = currentDue_;
    currentDue_.reset();  // not a due completion: stamps take the frame's time
    // Jumps over the loops that are left: with 3 loops and 1 done, the count becomes 3, yet the
    // callbacks below run just once. An endless tween counts one more loop.
    r.completed = std::max(r.completed, r.loops > 0 ? r.loops : r.completed + 1);
    if (Apply(r, 1.0) && Call(r, r.callback, "callback") && Call(r, r.onStepComplete, "OnStepComplete"))
      Call(r, r.onComplete, "OnComplete");
    currentDue_ = savedDue;
  }
  End(r);
}

int TweenService::KillTarget(const void* target, bool complete) {
  // Ids are collected first because OnKill and completion callbacks may create or kill tweens,
  // which would upset a walk over list_. Find() then skips those an earlier callback has already
  // ended, so they are not counted.
  std::vector<uint64_t> ids;
  for (auto& r : list_)
    if (!r->killed && r->target == target) ids.push_back(r->id);
  int n = 0;
  for (auto id : ids)
    if (auto* r = Find(id)) {
      Kill(*r, complete);
      ++n;
    }
  return n;
}

int TweenService::KillAll(bool complete) {
  // Works on a snapshot of ids, as KillTarget() does; tweens created by the callbacks are not in
  // it and survive.
  std::vector<uint64_t> ids;
  for (auto& r : list_)
    if (!r->killed) ids.push_back(r->id);
  int n = 0;
  for (auto id : ids)
    if (auto* r = Find(id)) {
      Kill(*r, complete);
      ++n;
    }
  return n;
}

// Brings one tween up to its clock's current time: first the completions that are due, then the
// value within the running loop. With start 0, duration 1, 3 loops and the clock at 2.5, it
// completes loops at 1 and 2, then applies progress 0.5.
void TweenService::Advance(Rec& r) {
  const double now = Now(r.wall);
  const double t0 = r.start + r.delay;
  if (now < t0) return;
  if (!r.started) Startup(r);
  // Read after Startup(), which may have turned a speed into a duration.
  const double d = r.duration;
  bool completedThisFrame = false;
  while (!r.killed) {
    const int k = r.completed + 1;
    const double due = r.start + r.delay + k * d;
    // A tween of zero duration is due again at once, so it is held to one completion per frame; an
    // endless one would otherwise never leave this loop.
    if (now < due || (d <= 0 && completedThisFrame)) break;
    completedThisFrame = true;
    r.completed = k;
    // A loop count of -1 is never last.
    const bool last = r.loops >= 0 && k >= r.loops;
    const auto savedDue = currentDue_;
    const bool savedWall = currentDueWall_;
    currentDue_ = due;
    currentDueWall_ = r.wall;
    r.completing = true;
    bool alive = Apply(r, 1.0);
    if (!alive) End(r);
    // The last loop ends the tween before the code after the while is reached, so its final
    // OnUpdate has to run here.
    if (alive && last) alive = Call(r, r.onUpdate, "OnUpdate");
    alive = alive && Call(r, r.callback, "callback") && Call(r, r.onStepComplete, "OnStepComplete");
    if (alive && last) {
      Call(r, r.onComplete, "OnComplete");
      End(r);
    }
    r.completing = false;
    currentDue_ = savedDue;
    currentDueWall_ = savedWall;
  }
  if (r.killed) return;
  // Measured from the end of the last completed loop, so time beyond a due time carries over into
  // the next loop.
  const double into = now - (r.start + r.delay + r.completed * d);
  if (!Apply(r, d > 0 ? into / d : 1.0)) {
    End(r);
    return;
  }
  Call(r, r.onUpdate, "OnUpdate");
}

// Advances the tweens of one clock. The count is taken up front and the list is indexed, since
// callbacks may append to it; tweens added during the pass are not visited.
void TweenService::Update(bool wall) {
  ++passes_;
  const size_t n = list_.size();
  for (size_t i = 0; i < n; ++i) {
    Rec& r = *list_[i];
    if (r.killed || r.wall != wall || r.frameCreated == clocks_.frame) continue;
    Advance(r);
  }
  // The pass count also covers an update nested in a callback: records are freed only when the
  // outermost pass is over.
  --passes_;
  Compact();
}

// Reports when each live tween next needs a frame, without changing it. A two-second delay started
// at 10 with no OnUpdate reports 12; one with an OnUpdate counts as moving, because that must run
// every frame.
void TweenService::AddDue(Due& due) const {
  for (const auto& rp : list_) {
    const Rec& r = *rp;
    if (r.killed) continue;
    double at;
    if (r.kind == Kind::Delay && !r.onUpdate)
      at = r.start + r.delay + (r.completed + 1) * r.duration;  // nothing moves until a step ends
    else if (!r.started || Now(r.wall) < r.start + r.delay)
      at = r.start + r.delay;
    else if (r.wall)
      at = clocks_.wall;
    else {
      due.gameMoves = true;
      continue;
    }
    if (r.wall)
      due.Wall(at);
    else
      due.Game(at);
  }
}

// Drops all tweens without calling OnKill, unlike KillAll(). During a pass they are only marked,
// and Compact() frees them afterwards.
void TweenService::Clear() {
  for (auto& r : list_) r->killed = true;
  byId_.clear();
  if (passes_ == 0) list_.clear();
}

void TweenService::Compact() {
  if (passes_ > 0) return;
  list_.erase(std::remove_if(list_.begin(), list_.end(), [](auto& r) { return r->killed; }), list_.end());
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Tween handle

bool Tween::IsActive() const { return id_ != 0 && Lookup(id_) != nullptr; }

void Tween::Kill(bool complete) {
  if (auto* r = Lookup(id_)) Service()->Kill(*r, complete);
}

Tween& Tween::SetLoops(int loops) {
  // Negative counts all become -1, which means endless, and 0 becomes 1.
  if (auto* r = Lookup(id_)) r->loops = loops < 0 ? -1 : std::max(1, loops);
  return *this;
}

Tween& Tween::SetEase(Ease e) {
  if (auto* r = Lookup(id_)) r->ease = e;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  // Due times are computed from the delay on each frame, so a change also shifts a tween that is
  // already running.
  if (auto* r = Lookup(id_)) r->delay = std::max(0.f, seconds);
  return *this;
}

Tween& Tween::SetSpeedBased(bool on) {
  // Ignored once started, because Startup() has already settled what the duration means.
  if (auto* r = Lookup(id_); r && !r->started) r->speedBased = on;
  return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  if (auto* r = Lookup(id_)) Service()->SetWall(*r, ignoreTimeScale);
  return *this;
}

Tween& Tween::SetTarget(const void* target) {
  // The pointer only serves as a tag that KillTarget() compares; this code doesn't dereference it.
  // It replaces the transform that Move and Scale set.
  if (auto* r = Lookup(id_)) r->target = target;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto* r = Lookup(id_)) r->onComplete = std::move(fn);
  return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> fn) {
  if (auto* r = Lookup(id_)) r->onStepComplete = std::move(fn);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (auto* r = Lookup(id_)) r->onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::OnKill(std::function<void()> fn) {
  // Also runs after a normal completion, following OnComplete, since every tween that finishes
  // goes through End().
  if (auto* r = Lookup(id_)) r->onKill = std::move(fn);
  return *this;
}

float Tween::Elapsed() const {
  auto* r = Lookup(id_);
  return r ? static_cast<float>(Service()->Elapsed(*r)) : 0.f;
}

float Tween::Duration() const {
  auto* r = Lookup(id_);
  return r ? static_cast<float>(r->duration) : 0.f;
}

int Tween::CompletedLoops() const {
  auto* r = Lookup(id_);
  return r ? r->completed : 0;
}

// ---------------------------------------------------------------------------------------------
// Tweens

namespace Tweens {

namespace {
using Kind = detail::TweenService::Kind;

// Negative durations become 0. Without an engine the result is null, and the factories below
// return an empty handle on which the setters do nothing.
detail::TweenService::Rec* Make(Kind kind, double duration) {
  auto* s = Service();
  return s ? &s->Create(kind, std::max(0.0, duration)) : nullptr;
}
}  // namespace

// The wait is stored as the loop's duration, not as the tween's delay, so SetLoops() repeats the
// call at that interval.
Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
  auto* r = Make(Kind::Delay, delay);
  if (!r) return {};
  r->callback = std::move(callback);
  Service()->SetWall(*r, ignoreTimeScale);
  return Tween(r->id);
}

// The getter is not called here; Startup() reads it when the delay is over.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  auto* r = Make(Kind::Float, duration);
  if (!r) return {};
  r->getter = std::move(getter);
  r->setter = std::move(setter);
  r->to = end;
  return Tween(r->id);
}

Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
  auto* r = Make(Kind::Float, duration);
  if (!r) return {};
  r->from = from;
  // Tells Startup() that the start value is given and must not be read.
  r->hasFrom = true;
  r->to = to;
  r->setter = std::move(onValue);
  return Tween(r->id);
}

Tween Move(Transform& transform, Vec3 end, float duration) {
  auto* r = Make(Kind::Move, duration);
  if (!r) return {};
  // The object is kept by id and looked up on each use, so destroying it ends the tween and leaves
  // no dangling pointer to follow.
  r->object = transform.gameObject().id();
  r->target = &transform;
  r->to3 = end;
  return Tween(r->id);
}

Tween Scale(Transform& transform, Vec3 end, float duration) {
  auto* r = Make(Kind::Scale, duration);
  if (!r) return {};
  r->object = transform.gameObject().id();
  r->target = &transform;
  r->to3 = end;
  return Tween(r->id);
}

int Kill(const void* target, bool complete) {
  auto* s = Service();
  // A null target kills nothing; passed on, it would match every tween whose target is null.
  return s && target ? s->KillTarget(target, complete) : 0;
}

int KillAll(bool complete) {
  auto* s = Service();
  return s ? s->KillAll(complete) : 0;
}

int ActiveCount() {
  auto* s = Service();
  return s ? s->Count() : 0;
}

std::optional<double> CurrentDueTime() {
  auto* s = Service();
  return s ? s->CurrentDueTime() : std::nullopt;
}

// Inside a completion this is the due time, not the frame's time: a loop due at 2.0 but run by a
// frame at 2.016 stamps 2.0, so work scheduled from it keeps the rhythm.
double StampTime() {
  auto due = CurrentDueTime();
  return due ? *due : Time::timeAsDouble();
}

}  // namespace Tweens

}  // namespace platform
