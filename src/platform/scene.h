#pragma once
// Scene graph: objects in a transform tree, owning their components.
//
// Ownership is a tree: the World owns objects in slot storage, objects own their components,
// parents own their children. Everything else keeps an ObjectId or ComponentRef, which answers
// "gone" once the object has been destroyed, also after its slot has been reused.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/math.h"

namespace platform {

class Component;
class GameObject;
class Fields;
class World;

/// A generation-checked reference to a scene object. Index starts at one so that zero is null.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool IsNull() const { return index == 0; }
  constexpr explicit operator bool() const { return index != 0; }
  constexpr bool operator==(const ObjectId&) const = default;
};

/// Layout fields of a UI rectangle; used when Transform::isRect is set.
struct RectLayout {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};
  /// Lower-left corner offset from the anchors' lower-left point.
  Vec2 OffsetMin() const;
  /// Upper-right corner offset from the anchors' upper-right point.
  Vec2 OffsetMax() const;
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
};

/// The node of an object in the transform tree. Local values are the stored truth; world
/// values are derived by walking the parents.
class Transform {
 public:
  Vec3 localPosition{};
  Vec3 localEulerAngles{};  ///< degrees; only z is used by the 2D renderer
  Vec3 localScale{1, 1, 1};
  bool isRect = false;      ///< a UI rectangle transform
  RectLayout rect;

  GameObject& gameObject() const { return *owner_; }
  const std::string& name() const;

  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotationZ() const;  ///< world rotation about z in degrees
  void SetRotationZ(float worldDegrees);
  Vec3 lossyScale() const;
  Affine2D LocalMatrix() const;
  Affine2D LocalToWorld() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  Transform* parent() const;
  /// Re-parents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  /// Direct child with exactly this name, or nullptr.
  Transform* Find(std::string_view childName) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  bool IsChildOf(const Transform& ancestor) const;

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  ObjectId parent_{};
  std::vector<ObjectId> children_;
};

/// A component: a script part attached to one object. Hooks run in the order documented in
/// frame.h; OnCreate and OnActivate run synchronously inside instantiation or activation.
///
/// Lifecycle: OnCreate once, the first time the object is active in the hierarchy (inside
/// AddComponent, Instantiate or SetActive); OnActivate every time it becomes active and enabled,
/// right after OnCreate the first time; OnFirstFrame once, at frame step 4 before its first
/// OnUpdate; OnUpdate at step 5 while active; OnDeactivate when it stops being active (its
/// routines are stopped right after); OnDestroyed once at the teardown, only if OnCreate ran.
/// An exception escaping a hook is logged with the hook and the object's name; the frame goes on.
class Component {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  /// True when the object is active in the hierarchy and the component is enabled.
  bool isActiveAndEnabled() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  /// Unique for the run; never reused.
  uint64_t serial() const { return serial_; }

  /// Reads template fields; every field present in the file must be read.
  virtual void Deserialize(Fields& fields);
  virtual void OnCreate() {}
  virtual void OnActivate() {}
  virtual void OnFirstFrame() {}
  virtual void OnUpdate() {}
  virtual void OnDeactivate() {}
  virtual void OnDestroyed() {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  uint64_t serial_ = 0;
  uint32_t liveIndex_ = 0;  // position in World::live_
  bool enabled_ = true;
  bool created_ = false;
  bool active_ = false;  // OnActivate ran and OnDeactivate has not
  bool started_ = false;
  bool removing_ = false;
};

/// A scene object. Made by World::CreateObject or Instantiate, owned by the World.
class GameObject {
 public:
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  ObjectId id() const { return id_; }
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every parent active.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activating runs OnCreate (first time) and OnActivate of the subtree inside the call;
  /// deactivating runs OnDeactivate and stops the routines of the subtree's components.
  void SetActive(bool on);
  /// Marked for destruction at the end of the frame (it gets no more updates).
  bool IsDestroying() const { return destroying_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  int layer = 0;
  std::string tag;
  /// Survives scene loads (only meaningful on top-level objects).
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
  void SetDontDestroyOnLoad(bool on) { dontDestroyOnLoad_ = on; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->removing_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy())
      if (auto* t = GetComponent<T>()) return t;
    for (auto id : transform_.children_)
      if (auto* child = Lookup(id))
        if (auto* t = child->template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (!c->removing_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto id : transform_.children_)
      if (auto* child = Lookup(id)) child->GetComponentsInChildren(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Removes a component at the end of the frame (OnDeactivate, OnDestroyed first). From the
  /// call on, GetComponent and component refs no longer see it.
  void RemoveComponent(Component& c);
  World& world() const { return *world_; }

 private:
  friend class World;
  friend class Transform;
  GameObject() = default;
  void Attach(std::unique_ptr<Component> c);
  GameObject* Lookup(ObjectId id) const;

  World* world_ = nullptr;
  ObjectId id_{};
  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // cached; kept by World::RefreshActivation
  bool destroying_ = false;
  bool dontDestroyOnLoad_ = false;
  int sceneIndex_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

/// A reference to a component that answers nullptr once its object (or the component) is gone.
template <class T>
class ComponentRef {
 public:
  ComponentRef() = default;
  ComponentRef(T* c) {  // NOLINT: implicit by design, like a pointer
    if (c) {
      object_ = c->gameObject().id();
      serial_ = c->serial();
    }
  }
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId object() const { return object_; }
  bool operator==(const ComponentRef& o) const { return object_ == o.object_ && serial_ == o.serial_; }

 private:
  ObjectId object_{};
  uint64_t serial_ = 0;
};

/// The scene storage of one engine. There is one current world per thread (World::Current()):
/// the most recently constructed one still alive.
class World {
 public:
  World();
  /// Tears every object down (OnDeactivate, OnDestroyed) before freeing it.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Current();
  static World* CurrentOrNull();

  /// A new active top-level object (or a child of `parent`).
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// The object, or nullptr once it has been destroyed (also after slot reuse).
  GameObject* Get(ObjectId id) const;
  /// The component, or nullptr once its object is gone or it was removed (RemoveComponent).
  Component* GetComponentBySerial(ObjectId id, uint64_t serial) const;
  /// Marks the object and its subtree; the teardown runs at the end of the frame.
  void Destroy(GameObject& obj);
  void Destroy(ObjectId id);
  /// First object active in the hierarchy and not marked for destruction with this exact name,
  /// searching every loaded object depth first, roots in order.
  GameObject* Find(std::string_view name) const;
  /// Top-level objects in creation order.
  std::vector<GameObject*> Roots() const;
  size_t ObjectCount() const;

  /// Runs every queued teardown and component removal: OnDeactivate, then OnDestroyed, children
  /// before parent; then frees the objects (their ids answer "gone"). Frame step 11. Does
  /// nothing when called while the world walks its components (from a hook in step 4 or 5).
  void FlushDestroys();
  /// Frame step 4: OnFirstFrame of active components that have not started.
  void RunFirstFrames();
  /// True when an active component has not had its first frame yet.
  bool HasFirstFramesDue() const;
  /// Frame step 5: OnUpdate of active, started components. Components added during the walk
  /// wait for the next frame.
  void RunUpdates();
  /// Destroys every object not marked to survive scene loads (queued, like Destroy).
  void DestroySceneObjects();

 private:
  friend class GameObject;
  friend class Transform;
  friend class Component;
  struct Slot {
    std::unique_ptr<GameObject> object;
    uint32_t generation = 1;
  };
  void OnComponentAttached(Component& c);
  /// Recomputes activeInHierarchy of obj's subtree and runs the hooks of what changed.
  void RefreshActivation(GameObject& obj);
  void ActivateComponent(Component& c);
  void DeactivateComponent(Component& c);
  void TearDown(GameObject& obj);
  void Free(GameObject& obj);

  std::vector<Slot> slots_;         // slot 0 is never used
  std::vector<uint32_t> freeSlots_;
  std::vector<ObjectId> roots_;
  std::vector<ObjectId> destroyQueue_;
  std::vector<std::pair<ObjectId, uint64_t>> componentRemovals_;
  std::vector<Component*> live_;    // every attached component, in attach order; null = freed
  bool liveDirty_ = false;
  bool rootsDirty_ = false;
  int walking_ = 0;                 // > 0 while live_ is walked: frees are deferred
  bool flushing_ = false;
  World* previous_ = nullptr;
};

template <class T>
T* ComponentRef<T>::get() const {
  if (object_.IsNull()) return nullptr;
  auto* w = World::CurrentOrNull();
  if (!w) return nullptr;
  return static_cast<T*>(w->GetComponentBySerial(object_, serial_));
}

/// Looks up an object by id in the current world (nullptr when gone).
inline GameObject* GetObject(ObjectId id) { return World::Current().Get(id); }

}  // namespace platform
