#pragma once
// Skeletal animation: bones, slots with sprite attachments, draw order, animations with rotate,
// translate, scale, attachment, colour, draw-order and event timelines (linear, stepped and
// Bezier keys), one playback track, and the component that draws it as textured meshes.
// The data format is described in docs/skeleton.md.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/render2d.h"
#include "platform/resources.h"

namespace platform {

/// How a key's value goes to the next key's.
struct Curve {
  enum class Type : uint8_t { Linear, Stepped, Bezier };
  Type type = Type::Linear;
  float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
  /// The eased fraction of the change at time fraction `t` (0..1) between the two keys.
  float Apply(float t) const;
};

/// A key of a one-value timeline (rotation in degrees, or an animator property).
struct FloatKey {
  float time = 0;
  float value = 0;
  Curve curve;
};
/// A key of a two-value timeline (translate, scale).
struct Vec2Key {
  float time = 0;
  Vec2 value;
  Curve curve;
};
struct ColorKey {
  float time = 0;
  Color value;
  Curve curve;
};
/// -1 hides the slot's attachment.
struct AttachmentKey {
  float time = 0;
  int attachment = -1;
};
/// A full slot order (indices into the setup slots, back to front).
struct DrawOrderKey {
  float time = 0;
  std::vector<int> order;
};

/// A named event with its payload.
struct SkeletonEvent {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};
struct EventKey {
  float time = 0;
  SkeletonEvent event;
};

/// Evaluates a timeline at `time`: the first value before the first key, the last after the last.
float Evaluate(const std::vector<FloatKey>& keys, float time);
Vec2 Evaluate(const std::vector<Vec2Key>& keys, float time);
Color Evaluate(const std::vector<ColorKey>& keys, float time);

struct BoneData {
  std::string name;
  int parent = -1;
  Vec2 position;
  float rotation = 0;
  Vec2 scale{1, 1};
};

/// A sprite placed relative to its slot's bone.
struct AttachmentData {
  std::string name;
  SpritePtr sprite;
  Vec2 position;
  float rotation = 0;
  Vec2 scale{1, 1};
  Color color = Color::White();
};

struct SlotData {
  std::string name;
  int bone = 0;
  int attachment = -1;  ///< setup attachment, an index into `attachments`
  Color color = Color::White();
  std::vector<AttachmentData> attachments;
  int FindAttachment(std::string_view name) const;
};

struct Animation {
  struct BoneTimelines {
    int bone = 0;
    std::vector<FloatKey> rotate;
    std::vector<Vec2Key> translate;
    std::vector<Vec2Key> scale;
  };
  struct SlotTimelines {
    int slot = 0;
    std::vector<AttachmentKey> attachment;
    std::vector<ColorKey> color;
  };
  std::string name;
  float duration = 0;  ///< the greatest key time
  std::vector<BoneTimelines> bones;
  std::vector<SlotTimelines> slots;
  std::vector<DrawOrderKey> drawOrder;
  std::vector<EventKey> events;  ///< in time order
};

/// A parsed skeleton file, shared by every character that uses it.
class SkeletonData {
 public:
  std::string name;
  std::string file;
  std::vector<BoneData> bones;  ///< parents before children
  std::vector<SlotData> slots;  ///< setup draw order
  std::vector<SkeletonEvent> events;
  std::vector<Animation> animations;

  int FindBone(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  const Animation* FindAnimation(std::string_view name) const;

  /// Resolves a sprite sheet by resource path (nullptr when missing).
  using SheetLookup = std::function<std::shared_ptr<const SpriteSheet>(std::string_view path)>;
  /// Parses a skeleton document; any data error is a LoadError naming `file` and the element.
  static std::shared_ptr<SkeletonData> Parse(std::string_view json, std::string file, const SheetLookup& sheets);
};
using SkeletonDataPtr = std::shared_ptr<const SkeletonData>;

/// "Characters/x/skeleton" loads Characters/x/skeleton.json; its atlas through the resources.
template <>
struct AssetLoader<SkeletonData> {
  static std::vector<std::string> Extensions();
  static std::shared_ptr<SkeletonData> Load(const std::filesystem::path& file, const std::string& logicalPath);
};

/// The posed instance of a skeleton: local bone values, slot states and world transforms.
class Skeleton {
 public:
  struct Bone {
    Vec2 position;
    float rotation = 0;
    Vec2 scale{1, 1};
    Affine2D world;  ///< relative to the skeleton's origin
  };
  struct Slot {
    int attachment = -1;
    Color color = Color::White();
  };

  explicit Skeleton(SkeletonDataPtr data);
  const SkeletonData& data() const { return *data_; }
  const SkeletonDataPtr& dataPtr() const { return data_; }
  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  /// Slot indices, back to front.
  const std::vector<int>& drawOrder() const { return drawOrder_; }

  void SetToSetupPose();
  /// Poses the skeleton at `time` of `animation` over the setup pose (time already wrapped).
  void Apply(const Animation& animation, float time);
  /// Recomputes every bone's world transform from its local values, parents first.
  void UpdateWorldTransforms();
  /// The bone's world transform, or nullptr for an unknown name.
  const Bone* FindBone(std::string_view name) const;

 private:
  SkeletonDataPtr data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  std::vector<int> drawOrder_;
};

/// The playing animation of a track.
struct TrackEntry {
  const Animation* animation = nullptr;
  bool loop = false;
  /// Seconds since the entry started; writing it moves the pose without firing events.
  float trackTime = 0;
  /// The time inside the animation: wrapped when looping, held at the end otherwise.
  float AnimationTime() const;
  bool IsComplete() const { return !loop && animation && trackTime >= animation->duration; }
};

/// One track of playback (track 0), a time scale and the events it passes.
class AnimationState {
 public:
  explicit AnimationState(SkeletonDataPtr data);
  float timeScale = 1;
  /// Starts `name` from time 0; throws std::out_of_range for an unknown animation.
  TrackEntry& SetAnimation(int track, std::string_view name, bool loop);
  /// The entry playing on `track`, or nullptr.
  TrackEntry* GetCurrent(int track);
  /// Removes every entry; the skeleton returns to its setup pose at the next Apply.
  void ClearTracks();
  /// Advances by `delta` seconds × timeScale and reports every event key passed.
  void Update(float delta);
  /// Sets the setup pose and applies the current entry.
  void Apply(Skeleton& skeleton) const;
  /// Called for every event passed in Update.
  std::function<void(const TrackEntry&, const SkeletonEvent&)> onEvent;

 private:
  SkeletonDataPtr data_;
  TrackEntry entry_;
  bool hasEntry_ = false;
  bool fresh_ = false;  // not updated since it started: keys at its start time still fire
};

/// The skeletal animation player component: loads a skeleton, plays track 0 on the game
/// clock and draws its attachments as textured meshes with its material ("_FillPhase").
/// Template fields: "skeleton" (resource path), "animation", "loop", "timeScale", and the
/// renderer's "material", "sortingLayer", "sortingOrder".
class SkeletonAnimation : public Renderer2D {
 public:
  SkeletonAnimation() = default;
  /// Replaces the skeleton (and its state); null clears it.
  void SetSkeletonData(SkeletonDataPtr data);
  Skeleton* skeleton() { return skeleton_.get(); }
  AnimationState* state() { return state_.get(); }
  /// Shorthand for state()->timeScale; 1 without a skeleton.
  float timeScale() const { return state_ ? state_->timeScale : 1.f; }
  void SetTimeScale(float s);
  /// Applies the state and recomputes the world pose now (also done every frame).
  void UpdatePose();
  /// Multiplies every slot colour.
  Color color = Color::White();

  void Deserialize(Fields& fields) override;
  void OnCreate() override;
  void OnUpdate() override;
  void Draw(DrawList& list, SortKey key) override;
  Rect bounds() const override;

 private:
  std::unique_ptr<Skeleton> skeleton_;
  std::unique_ptr<AnimationState> state_;
  std::string startAnimation_;
  bool startLoop_ = true;
};

/// Registers "SkeletonAnimation" and "Animator" for templates.
void RegisterSkeletonComponents();

}  // namespace platform
