// Posing and playback: curves, timelines, world transforms, the track and its events, and the
// component that draws the pose as textured meshes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/animator.h"
#include "platform/frame.h"
#include "platform/skeleton.h"

namespace platform {

// Turns an animation and a time into a drawn pose. AnimationState advances one track and reports
// the events it passes; its Apply resets the skeleton and evaluates the timelines at the track's
// wrapped or clamped time. UpdateWorldTransforms must follow, because posing writes only local
// values and the drawing code reads world matrices. SkeletonAnimation runs these steps in order
// for each update, then builds textured quads from the result.
float Curve::Apply(float t) const {
  switch (type) {
    case Type::Linear: return t;
    // Zero keeps the interpolation on the left key's value until the next key is reached.
    case Type::Stepped: return 0;
    case Type::Bezier: break;
  }
  // x(s) is monotonic because both x control points lie in 0..1, so bisection finds s.
  auto bez = [](float s, float p1, float p2) {
    const float u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  float lo = 0, hi = 1;
  // Each round halves the interval, so 24 rounds narrow s to about 6e-8, roughly float precision
  // near 1.
  for (int i = 0; i < 24; i++) {
    const float mid = (lo + hi) * 0.5f;
    (bez(mid, cx1, cx2) < t ? lo : hi) = mid;
  }
  return bez((lo + hi) * 0.5f, cy1, cy2);
}

namespace {

/// Index of the last key at or before `time`, or -1 before the first.
template <class K>
int KeyAt(const std::vector<K>& keys, float time) {
  // Needs keys sorted by time. With keys at 0, 1, 1, 2 and time 1, upper_bound stops at index 3
  // and the result is 2, so the last of several keys at one time wins.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const K& k) { return t < k.time; });
  return static_cast<int>(it - keys.begin()) - 1;
}

template <class K, class Lerp>
auto EvaluateKeys(const std::vector<K>& keys, float time, Lerp lerp) -> decltype(keys[0].value) {
  // No keys gives a value-initialised result, so callers test for an empty timeline first when the
  // setup value should stay.
  if (keys.empty()) return {};
  const int i = KeyAt(keys, time);
  if (i < 0) return keys.front().value;
  if (i + 1 >= static_cast<int>(keys.size())) return keys.back().value;
  const K& a = keys[i];
  const K& b = keys[i + 1];
  // Keys at 1 and 3 with time 1.5 give a span of 2 and a fraction of 0.25, which the left key's
  // curve then reshapes.
  const float span = b.time - a.time;
  const float f = span > 0 ? a.curve.Apply((time - a.time) / span) : 0.f;
  return lerp(a.value, b.value, f);
}

}  // namespace

float Evaluate(const std::vector<FloatKey>& keys, float time) {
  return EvaluateKeys(keys, time, [](float a, float b, float f) { return a + (b - a) * f; });
}

Vec2 Evaluate(const std::vector<Vec2Key>& keys, float time) {
  return EvaluateKeys(keys, time, [](Vec2 a, Vec2 b, float f) { return a + (b - a) * f; });
}

Color Evaluate(const std::vector<ColorKey>& keys, float time) {
  return EvaluateKeys(keys, time, [](Color a, Color b, float f) {
    return Color{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
  });
}

// ---------------------------------------------------------------------------------------------

Skeleton::Skeleton(SkeletonDataPtr data) : data_(std::move(data)) {
  bones_.resize(data_->bones.size());
  slots_.resize(data_->slots.size());
  // The world matrices are computed here too, so a new skeleton can be drawn before any animation
  // is applied.
  SetToSetupPose();
  UpdateWorldTransforms();
}

// Resets local values, attachments, colours and draw order, but leaves the world matrices as they
// were until UpdateWorldTransforms runs.
void Skeleton::SetToSetupPose() {
  for (size_t i = 0; i < bones_.size(); i++) {
    const BoneData& b = data_->bones[i];
    bones_[i].position = b.position;
    bones_[i].rotation = b.rotation;
    bones_[i].scale = b.scale;
  }
  for (size_t i = 0; i < slots_.size(); i++) {
    slots_[i].attachment = data_->slots[i].attachment;
    slots_[i].color = data_->slots[i].color;
  }
  drawOrder_.resize(slots_.size());
  for (size_t i = 0; i < drawOrder_.size(); i++) drawOrder_[i] = static_cast<int>(i);
}

// Bone keys are relative to the setup pose: a setup rotation of 30 with a key of 15 gives 45, and
// scales multiply. Slot colours and attachments replace the current value. Whatever has no
// timeline is left alone, so a caller switching animations must reset the pose first.
void Skeleton::Apply(const Animation& anim, float time) {
  for (const auto& tl : anim.bones) {
    const BoneData& setup = data_->bones[tl.bone];
    Bone& bone = bones_[tl.bone];
    if (!tl.rotate.empty()) bone.rotation = setup.rotation + Evaluate(tl.rotate, time);
    if (!tl.translate.empty()) bone.position = setup.position + Evaluate(tl.translate, time);
    if (!tl.scale.empty()) {
      const Vec2 s = Evaluate(tl.scale, time);
      bone.scale = {setup.scale.x * s.x, setup.scale.y * s.y};
    }
  }
  for (const auto& tl : anim.slots) {
    Slot& slot = slots_[tl.slot];
    if (!tl.attachment.empty()) {
      const int i = KeyAt(tl.attachment, time);
      // Before the first key the first attachment already applies, whereas the draw order below
      // stays unchanged until its first key.
      slot.attachment = tl.attachment[std::max(i, 0)].attachment;
    }
    if (!tl.color.empty()) slot.color = Evaluate(tl.color, time);
  }
  if (const int i = KeyAt(anim.drawOrder, time); i >= 0) drawOrder_ = anim.drawOrder[i].order;
}

void Skeleton::UpdateWorldTransforms() {
  // One forward pass is enough only if each parent stands before its children in the bone list;
  // otherwise a child would use its parent's matrix from the previous pass.
  for (size_t i = 0; i < bones_.size(); i++) {
    Bone& b = bones_[i];
    const Affine2D local = Affine2D::TRS(b.position, b.rotation, b.scale);
    const int parent = data_->bones[i].parent;
    b.world = parent < 0 ? local : bones_[parent].world * local;
  }
}

const Skeleton::Bone* Skeleton::FindBone(std::string_view name) const {
  const int i = data_->FindBone(name);
  return i < 0 ? nullptr : &bones_[i];
}

// ---------------------------------------------------------------------------------------------

float TrackEntry::AnimationTime() const {
  if (!animation) return 0;
  const float d = animation->duration;
  // Also keeps fmod from dividing by zero.
  if (d <= 0) return 0;
  if (!loop) return std::clamp(trackTime, 0.f, d);
  // fmod keeps the sign of its first argument: with a duration of 2, time 5 gives 1, while -0.5
  // stays -0.5 and is lifted to 1.5 below.
  float t = std::fmod(trackTime, d);
  if (t < 0) t += d;
  return t;
}

AnimationState::AnimationState(SkeletonDataPtr data) : data_(std::move(data)) {}

// Both checks throw before anything is written, so a failed call leaves the running entry in
// place. The returned reference is to the one stored entry, which the next call overwrites.
TrackEntry& AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
  if (track != 0) throw std::out_of_range("only track 0 is supported");
  const Animation* anim = data_->FindAnimation(name);
  if (!anim) throw std::out_of_range(data_->file + ": no animation \"" + std::string(name) + "\"");
  entry_ = TrackEntry{anim, loop, 0};
  hasEntry_ = true;
  fresh_ = true;
  return entry_;
}

TrackEntry* AnimationState::GetCurrent(int track) { return track == 0 && hasEntry_ ? &entry_ : nullptr; }

void AnimationState::ClearTracks() {
  hasEntry_ = false;
  entry_ = TrackEntry{};
}

// Reports events in the half-open window after the old time up to and including the new one, so
// adjoining updates don't report a boundary event twice. The first update after SetAnimation also
// includes its start, or an event at time 0 would be missed.
void AnimationState::Update(float delta) {
  if (!hasEntry_) return;
  const float before = entry_.trackTime;
  entry_.trackTime += delta * timeScale;
  const float after = entry_.trackTime;
  const bool includeStart = fresh_;
  // Cleared before any callback runs, so that a SetAnimation made from inside one can set it
  // again.
  fresh_ = false;
  if (!onEvent || entry_.animation->events.empty() || after <= before) {
    // The time did not advance, but the start flag is now used up, so events exactly at the start
    // must be reported here.
    if (includeStart && onEvent)
      for (const auto& e : entry_.animation->events)
        if (e.time == before) onEvent(entry_, e.event);
    return;
  }
  const float d = entry_.animation->duration;
  auto passed = [&](float t) { return (includeStart ? t >= before : t > before) && t <= after; };
  // The callback may restart or clear the track; stop reporting for an entry that is gone.
  const TrackEntry snapshot = entry_;
  if (!snapshot.loop || d <= 0) {
    for (const auto& e : snapshot.animation->events)
      if (passed(e.time) && e.time <= d) {
        onEvent(snapshot, e.event);
        if (!hasEntry_ || entry_.animation != snapshot.animation) return;
      }
    return;
  }
  // Each lap touched by the step is checked. With a duration of 2 and a step from 1.5 to 4.5, laps
  // 0 to 2 place an event of time 0.5 at 0.5, 2.5 and 4.5; the last two are reported.
  const long first = static_cast<long>(std::floor(before / d));
  const long last = static_cast<long>(std::floor(after / d));
  for (long k = first; k <= last; k++)
    for (const auto& e : snapshot.animation->events) {
      if (!passed(static_cast<float>(k) * d + e.time)) continue;
      onEvent(snapshot, e.event);
      if (!hasEntry_ || entry_.animation != snapshot.animation) return;
    }
}

void AnimationState::Apply(Skeleton& skeleton) const {
  // Without the reset, values set by an earlier animation would linger wherever this one has no
  // timeline.
  skeleton.SetToSetupPose();
  if (hasEntry_ && entry_.animation) skeleton.Apply(*entry_.animation, entry_.AnimationTime());
}

// ---------------------------------------------------------------------------------------------

void SkeletonAnimation::SetSkeletonData(SkeletonDataPtr data) {
  // The skeleton and its state are created and dropped together, which lets UpdatePose test just
  // one of them.
  if (!data) {
    skeleton_.reset();
    state_.reset();
    return;
  }
  // Read before the old state is replaced, so the speed carries over to the new one.
  const float scale = timeScale();
  skeleton_ = std::make_unique<Skeleton>(data);
  state_ = std::make_unique<AnimationState>(data);
  state_->timeScale = scale;
}

// Without a state the value is dropped, so skeleton data has to be set first.
void SkeletonAnimation::SetTimeScale(float s) {
  if (state_) state_->timeScale = s;
}

void SkeletonAnimation::Deserialize(Fields& f) {
  Renderer2D::Deserialize(f);
  std::string path;
  f.Read("skeleton", path);
  if (!path.empty()) {
    auto data = Resources::Load<SkeletonData>(path);
    if (!data) throw LoadError(f.Where() + ": skeleton \"" + path + "\" not found");
    SetSkeletonData(data);
  }
  f.Read("animation", startAnimation_);
  f.Read("loop", startLoop_);
  float scale = 1;
  f.Read("timeScale", scale);
  SetTimeScale(scale);
  f.Read("color", color);
  // Checking the name while loading reports a wrong one with its place in the file, before
  // OnCreate would hit the exception from SetAnimation.
  if (!startAnimation_.empty() && skeleton_ && !skeleton_->data().FindAnimation(startAnimation_))
    throw LoadError(f.Where() + ": animation \"" + startAnimation_ + "\" not in " + skeleton_->data().file);
}

void SkeletonAnimation::OnCreate() {
  if (state_ && !startAnimation_.empty()) state_->SetAnimation(0, startAnimation_, startLoop_);
  UpdatePose();
}

void SkeletonAnimation::OnUpdate() {
  if (!state_) return;
  // Time advances before posing, so an animation switched by an event callback already shows in
  // this update's pose.
  state_->Update(Time::deltaTime());
  UpdatePose();
  // Keys may hold a pose still for a while; the track's time (and its events) runs on.
  if (const TrackEntry* e = state_->GetCurrent(0); e && e->animation && !e->IsComplete() && state_->timeScale != 0) RequestFrameIn(0);
}

void SkeletonAnimation::UpdatePose() {
  if (!skeleton_) return;
  state_->Apply(*skeleton_);
  skeleton_->UpdateWorldTransforms();
}

namespace {

/// The four corners of an attachment in skeleton space: lower-left, lower-right, upper-right,
/// upper-left.
void Corners(const Affine2D& m, const Sprite& s, Vec2 out[4]) {
  const Vec2 size = s.Size();
  // The pivot is a fraction of the size and becomes the local origin: a 4 by 2 sprite with pivot
  // 0.5, 0.5 spans -2..2 and -1..1.
  const float x0 = -s.pivot.x * size.x, y0 = -s.pivot.y * size.y;
  const float x1 = x0 + size.x, y1 = y0 + size.y;
  out[0] = m.Apply({x0, y0});
  out[1] = m.Apply({x1, y0});
  out[2] = m.Apply({x1, y1});
  out[3] = m.Apply({x0, y1});
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// Walks the slots in draw order and merges only neighbours that share a texture, so batching
// cannot change what overlaps what.
void SkeletonAnimation::Draw(DrawList& list, SortKey key) {
  if (!skeleton_) return;
  const Affine2D toWorld = transform().LocalToWorld();
  std::vector<Vertex2D> vertices;
  std::vector<uint16_t> indices;
  const Texture2D* batchTexture = nullptr;
  auto flush = [&] {
    if (!vertices.empty()) list.DrawMesh(batchTexture, vertices, indices, drawMaterial(), key);
    vertices.clear();
    indices.clear();
  };
  const SkeletonData& data = skeleton_->data();
  for (int slotIndex : skeleton_->drawOrder()) {
    const Skeleton::Slot& slot = skeleton_->slots()[slotIndex];
    if (slot.attachment < 0) continue;
    const SlotData& sd = data.slots[slotIndex];
    const AttachmentData& att = sd.attachments[slot.attachment];
    const Color c = Mul(Mul(color, slot.color), att.color);
    if (c.a <= 0 || !att.sprite || !att.sprite->texture) continue;
    const Sprite& sprite = *att.sprite;
    // Indices are 16 bits wide, so a batch closes at 16383 quads (65532 vertices); four more would
    // exceed the limit of 65535.
    if (sprite.texture.get() != batchTexture || vertices.size() + 4 > std::numeric_limits<uint16_t>::max()) {
      flush();
      batchTexture = sprite.texture.get();
    }
    // Read from right to left: attachment to bone, bone to skeleton, skeleton to world.
    const Affine2D m = toWorld * skeleton_->bones()[sd.bone].world * Affine2D::TRS(att.position, att.rotation, att.scale);
    Vec2 p[4];
    Corners(m, sprite, p);
    const float tw = static_cast<float>(sprite.texture->width()), th = static_cast<float>(sprite.texture->height());
    const float u0 = sprite.x / tw, u1 = (sprite.x + sprite.w) / tw;
    const float v0 = sprite.y / th, v1 = (sprite.y + sprite.h) / th;  // v grows downwards
    // Follows the corner order of Corners; the lower corners take v1, the larger v.
    const Vec2 uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    const auto base = static_cast<uint16_t>(vertices.size());
    for (int i = 0; i < 4; i++) vertices.push_back({p[i], uv[i], c});
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + i));
  }
  flush();
}

Rect SkeletonAnimation::bounds() const {
  if (!skeleton_) return {};
  const Affine2D toWorld = transform().LocalToWorld();
  // Starts as an inverted box, so the first corner sets all four sides; if it is still inverted at
  // the end, no slot contributed and the result is an empty Rect.
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  const SkeletonData& data = skeleton_->data();
  for (size_t i = 0; i < data.slots.size(); i++) {
    const Skeleton::Slot& slot = skeleton_->slots()[i];
    if (slot.attachment < 0) continue;
    const AttachmentData& att = data.slots[i].attachments[slot.attachment];
    if (!att.sprite) continue;
    Vec2 p[4];
    Corners(toWorld * skeleton_->bones()[data.slots[i].bone].world * Affine2D::TRS(att.position, att.rotation, att.scale), *att.sprite, p);
    for (const Vec2& q : p) {
      x0 = std::min(x0, q.x);
      y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x);
      y1 = std::max(y1, q.y);
    }
  }
  if (x0 > x1) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Template parsing looks component types up by these names and rejects unknown ones, so this has
// to run before a template using them is parsed.
void RegisterSkeletonComponents() {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<SkeletonAnimation>("SkeletonAnimation");
  registry.Register<Animator>("Animator");
}

}  // namespace platform
