// Scene graph: slot storage of objects, the transform tree, activation and teardown.
//
// Invariants:
// - An object's activeInHierarchy_ is activeSelf_ && the parent's activeInHierarchy_; it is
//   updated for a whole subtree before any hook of that change runs (RefreshActivation).
// - A component is in live_ from Attach until its object (or itself) is freed; frees happen only
//   in FlushDestroys, never while live_ is walked, so pointers taken during a walk stay valid.
// - A freed slot's generation is bumped, so every ObjectId of the old object answers "gone".
#include <algorithm>
#include <atomic>

#include "platform/engine/engine_impl.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace platform {

namespace {
// Each thread has its own current world. Worlds nest: the constructor remembers the previous one
// and the destructor restores it.
thread_local World* gCurrentWorld = nullptr;
// Serials are shared by the worlds of the process. Together with an ObjectId they name a component
// without holding a pointer to it.
std::atomic<uint64_t> gNextSerial{1};

using Hook = void (Component::*)();

void CallHook(Component& c, Hook hook, const char* name) {
  // The description is passed as a lambda, so its text is not built here on each hook call.
  detail::Guarded([&] { return std::string(name) + " of " + detail::Describe(c); }, [&] { (c.*hook)(); });
}

void StopRoutinesOf(const Component& c) {
  if (auto* e = Engine::CurrentOrNull()) e->impl().routines.StopAll(c);
}

Vec3 Div(Vec3 a, Vec3 b) {
  // Dividing by a zero scale gives 0 instead of infinity or NaN.
  auto d = [](float x, float y) { return y != 0 ? x / y : 0.f; };
  return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// RectLayout

Vec2 RectLayout::OffsetMin() const {
  // The pivot says which fraction of the size lies before the anchored position. With position 10,
  // size 100 and pivot 0.5, the minimum is 10 - 50 = -40 and OffsetMax gives 60.
  return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vec2 RectLayout::OffsetMax() const {
  return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

// Moves the minimum corner and leaves the maximum where it is. From position 10, size 100, pivot
// 0.5, setting -20 gives offset 20, size 80 and position 20; the edges are then -20 and 60.
void RectLayout::SetOffsetMin(Vec2 v) {
  const Vec2 offset = v - OffsetMin();
  sizeDelta = sizeDelta - offset;
  anchoredPosition = anchoredPosition + Vec2{offset.x * (1 - pivot.x), offset.y * (1 - pivot.y)};
}

// The mirror case, with the minimum corner fixed. From the same start, setting 80 gives offset 20,
// size 120 and position 20; the edges are then -40 and 80.
void RectLayout::SetOffsetMax(Vec2 v) {
  const Vec2 offset = v - OffsetMax();
  sizeDelta = sizeDelta + offset;
  anchoredPosition = anchoredPosition + Vec2{offset.x * pivot.x, offset.y * pivot.y};
}

// ---------------------------------------------------------------------------------------------
// Transform

const std::string& Transform::name() const { return owner_->name(); }

// The link is an id, not a pointer, so a parent that has been freed gives null, just as a root
// does.
Transform* Transform::parent() const {
  if (parent_.IsNull()) return nullptr;
  auto* p = owner_->world_->Get(parent_);
  return p ? &p->transform_ : nullptr;
}

Affine2D Transform::LocalMatrix() const {
  // Only the rotation about z and the x and y scale enter the matrix. Depth is handled apart, by
  // adding up z values.
  return Affine2D::TRS(localPosition.xy(), localEulerAngles.z, {localScale.x, localScale.y});
}

Affine2D Transform::LocalToWorld() const {
  Affine2D m = LocalMatrix();
  // Each parent is multiplied on the left, so a point goes through the innermost transform first.
  for (auto* p = parent(); p; p = p->parent()) m = p->LocalMatrix() * m;
  return m;
}

Vec3 Transform::position() const {
  const auto* p = parent();
  if (!p) return localPosition;
  const Vec2 xy = p->LocalToWorld().Apply(localPosition.xy());
  // z is the plain sum along the parent chain, without scale: local depths 1, 2 and 3 give 6.
  return {xy.x, xy.y, p->position().z + localPosition.z};
}

// The reverse of position(): x and y go through the parent's inverse matrix, and z has the
// parent's depth subtracted.
void Transform::SetPosition(Vec3 world) {
  const auto* p = parent();
  if (!p) {
    localPosition = world;
    return;
  }
  const Vec2 xy = p->LocalToWorld().Inverse().Apply(world.xy());
  localPosition = {xy.x, xy.y, world.z - p->position().z};
}

// Angles are summed and not wrapped, so 270 under 180 gives 450. SetRotationZ subtracts the same
// sum.
float Transform::rotationZ() const {
  float r = localEulerAngles.z;
  for (auto* p = parent(); p; p = p->parent()) r += p->localEulerAngles.z;
  return r;
}

void Transform::SetRotationZ(float worldDegrees) {
  const auto* p = parent();
  localEulerAngles.z = worldDegrees - (p ? p->rotationZ() : 0.f);
}

// Multiplies the scales axis by axis and ignores rotation, so it is not a full decomposition of
// the world matrix.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale;
  for (auto* p = parent(); p; p = p->parent()) s = {s.x * p->localScale.x, s.y * p->localScale.y, s.z * p->localScale.z};
  return s;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  const Vec2 xy = LocalToWorld().Apply(local.xy());
  return {xy.x, xy.y, position().z + local.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Vec2 xy = LocalToWorld().Inverse().Apply(world.xy());
  return {xy.x, xy.y, world.z - position().z};
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  Transform* old = parent();
  if (newParent == old) return;
  // IsChildOf also counts the object itself, so this refuses self-parenting as well as a cycle,
  // which would make the walks up the parents endless.
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("SetParent: " + name() + " cannot become a child of its own subtree (" + newParent->name() + ")");
    return;
  }
  World& w = *owner_->world_;
  // The world values depend on the parent chain, so they must be read before the links change.
  const Vec3 pos = position();
  const float rot = rotationZ();
  const Vec3 scale = lossyScale();
  const ObjectId me = owner_->id_;
  // An object's id is either in its parent's child list or, for a root, in the world's list; both
  // sides of the move must keep that true.
  auto& fromList = old ? old->children_ : w.roots_;
  fromList.erase(std::remove(fromList.begin(), fromList.end(), me), fromList.end());
  if (newParent) {
    newParent->children_.push_back(me);
    parent_ = newParent->owner_->id_;
  } else {
    w.roots_.push_back(me);
    parent_ = {};
  }
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotationZ(rot);
    // Dividing by the new parent's scale keeps the world scale: 2 under a parent scaled 4 becomes
    // a local 0.5.
    localScale = newParent ? Div(scale, newParent->lossyScale()) : scale;
  }
  // A marked object moved out of a marked subtree is still destroyed at the flush.
  if (owner_->destroying_) w.destroyQueue_.push_back(me);
  // Comes last, because it may run hooks, and those should see the finished links and placement.
  w.RefreshActivation(*owner_);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  auto* c = owner_->world_->Get(children_[static_cast<size_t>(index)]);
  return c ? &c->transform_ : nullptr;
}

// Searches direct children only, in sibling order, and includes inactive ones.
Transform* Transform::Find(std::string_view childName) const {
  for (auto id : children_)
    if (auto* c = owner_->world_->Get(id); c && c->name_ == childName) return &c->transform_;
  return nullptr;
}

int Transform::GetSiblingIndex() const {
  const auto* p = parent();
  const auto& list = p ? p->children_ : owner_->world_->roots_;
  auto it = std::find(list.begin(), list.end(), owner_->id_);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto* p = parent();
  auto& list = p ? p->children_ : owner_->world_->roots_;
  auto it = std::find(list.begin(), list.end(), owner_->id_);
  if (it == list.end()) return;
  list.erase(it);
  // The index counts in the list without this object, hence the clamp after the erase. Moving A to
  // 2 in [A, B, C] leaves [B, C] and then gives [B, C, A].
  const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + clamped, owner_->id_);
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &ancestor) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  // Set before the calls below, as ActivateComponent tests it. On an inactive object only the flag
  // changes, and the next activation takes it into account.
  enabled_ = on;
  if (!owner_ || !owner_->activeInHierarchy()) return;
  if (on)
    owner_->world().ActivateComponent(*this);
  else
    owner_->world().DeactivateComponent(*this);
}

void Component::Deserialize(Fields&) {}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::~GameObject() = default;

GameObject* GameObject::Lookup(ObjectId id) const { return world_->Get(id); }

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  // Under an inactive parent the effective state does not change, so this call returns without
  // running hooks.
  world_->RefreshActivation(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  // The reference stays valid after the move, because the vector owns the component through a
  // pointer and its growth does not move the component.
  Component& ref = *c;
  ref.owner_ = this;
  ref.serial_ = gNextSerial.fetch_add(1, std::memory_order_relaxed);
  components_.push_back(std::move(c));
  world_->OnComponentAttached(ref);
  // On an active object OnCreate runs inside this call, and OnActivate too if the component is
  // enabled. On an inactive object both wait for its activation.
  if (activeInHierarchy_) world_->ActivateComponent(ref);
}

// Only queues the removal; FlushDestroys runs the hooks and frees the component. Id and serial are
// stored instead of a pointer, since the object may be gone by then.
void GameObject::RemoveComponent(Component& c) {
  if (c.owner_ != this || c.removing_) return;
  c.removing_ = true;
  world_->componentRemovals_.emplace_back(id_, c.serial_);
}

// ---------------------------------------------------------------------------------------------
// World

World::World() : previous_(gCurrentWorld) {
  slots_.emplace_back();  // slot 0 is the null id
  gCurrentWorld = this;
}

World::~World() {
  // Destroy only marks and queues, so roots_ is not modified during this walk.
  for (auto id : roots_)
    if (auto* o = Get(id)) Destroy(*o);
  // A non-zero count would make FlushDestroys return at once and leave the objects without their
  // teardown.
  walking_ = 0;
  FlushDestroys();
  if (gCurrentWorld == this) gCurrentWorld = previous_;
}

World& World::Current() {
  if (!gCurrentWorld) throw std::logic_error("no current World (create an Engine first)");
  return *gCurrentWorld;
}

World* World::CurrentOrNull() { return gCurrentWorld; }

GameObject& World::CreateObject(std::string name, Transform* parent) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    // Freed slots are reused, last freed first. Their generation was already bumped in Free, so
    // the new id differs from the old one.
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.object.reset(new GameObject());
  // Refers to the object on the heap, which stays put when slots_ grows; the slot reference above
  // does not survive such growth.
  GameObject& obj = *slot.object;
  obj.world_ = this;
  obj.id_ = {index, slot.generation};
  obj.name_ = std::move(name);
  obj.transform_.owner_ = &obj;
  if (parent) {
    obj.transform_.parent_ = parent->owner_->id_;
    parent->children_.push_back(obj.id_);
    // The flag is simply copied: a new object has no components yet, so there are no hooks to run.
    obj.activeInHierarchy_ = parent->owner_->activeInHierarchy_;
  } else {
    roots_.push_back(obj.id_);
  }
  return obj;
}

// Turns an id into a pointer, or null for the null id, an index out of range, or an older
// generation. Code that runs hooks uses it to see whether an object survived them.
GameObject* World::Get(ObjectId id) const {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  return s.generation == id.generation ? s.object.get() : nullptr;
}

Component* World::GetComponentBySerial(ObjectId id, uint64_t serial) const {
  auto* obj = Get(id);
  if (!obj) return nullptr;
  for (auto& c : obj->components_)
    if (c->serial_ == serial) return c->removing_ ? nullptr : c.get();
  return nullptr;
}

// Marks the whole subtree at once but queues only its top; FlushDestroys finds the descendants
// itself. The memory and pointers stay valid until that flush. A second call on a marked object
// does nothing.
void World::Destroy(GameObject& obj) {
  if (obj.destroying_) return;
  destroyQueue_.push_back(obj.id_);
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->destroying_ = true;
    for (auto id : o->transform_.children_)
      if (auto* c = Get(id)) stack.push_back(c);
  }
}

void World::Destroy(ObjectId id) {
  if (auto* o = Get(id)) Destroy(*o);
}

GameObject* World::Find(std::string_view name) const {
  // Pushed in reverse so that the first root is popped first; the search then visits parents
  // before children, in sibling order.
  std::vector<ObjectId> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    auto* o = Get(stack.back());
    stack.pop_back();
    // The children are not pushed either, so the whole subtree of an inactive or marked object is
    // passed over.
    if (!o || !o->activeInHierarchy_ || o->destroying_) continue;
    if (o->name_ == name) return o;
    const auto& ch = o->transform_.children_;
    stack.insert(stack.end(), ch.rbegin(), ch.rend());
  }
  return nullptr;
}

std::vector<GameObject*> World::Roots() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (auto id : roots_)
    if (auto* o = Get(id)) out.push_back(o);
  return out;
}

// Leaves out the null slot and the free ones: 5 slots with 1 free make 3 objects. Objects marked
// but not yet flushed still count.
size_t World::ObjectCount() const { return slots_.size() - 1 - freeSlots_.size(); }

void World::OnComponentAttached(Component& c) {
  // Remembering the position lets a freed component clear its entry without a search.
  c.liveIndex_ = static_cast<uint32_t>(live_.size());
  live_.push_back(&c);
}

void World::RefreshActivation(GameObject& obj) {
  const Transform* p = obj.transform_.parent();
  const bool active = obj.activeSelf_ && (!p || p->owner_->activeInHierarchy_);
  if (active == obj.activeInHierarchy_) return;
  // Phase 1: flags of the whole subtree, pre-order (parents before children).
  std::vector<ObjectId> changed;
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->activeInHierarchy_ = active;
    changed.push_back(o->id_);
    const auto& ch = o->transform_.children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if (auto* c = Get(*it); c && c->activeSelf_ && c->activeInHierarchy_ != active) stack.push_back(c);
  }
  // Phase 2: hooks, in the same order; a hook may change the tree, so re-check each object.
  for (auto id : changed) {
    GameObject* o = Get(id);
    // Each hook may free the object, flip its state or add components, so existence, flag and size
    // are tested on every turn. A component already activated by Attach is not activated twice, as
    // ActivateComponent checks active_.
    for (size_t i = 0; o && i < o->components_.size() && o->activeInHierarchy_ == active; ++i) {
      Component& c = *o->components_[i];
      if (active)
        ActivateComponent(c);
      else
        DeactivateComponent(c);
      o = Get(id);
    }
  }
}

void World::ActivateComponent(Component& c) {
  GameObject& o = *c.owner_;
  if (c.removing_ || o.destroying_) return;
  if (!c.created_) {
    // Set before the hook, so a nested activation from within OnCreate does not call it again. A
    // disabled component still gets OnCreate, but not OnActivate.
    c.created_ = true;
    CallHook(c, &Component::OnCreate, "OnCreate");
  }
  // Tested after OnCreate because that hook may have disabled, removed or destroyed what it
  // belongs to.
  if (!c.enabled_ || c.active_ || !o.activeInHierarchy_ || c.removing_ || o.destroying_) return;
  c.active_ = true;
  CallHook(c, &Component::OnActivate, "OnActivate");
}

void World::DeactivateComponent(Component& c) {
  // Only a component that was activated gets OnDeactivate, which keeps the two hooks paired.
  if (!c.active_) return;
  c.active_ = false;
  CallHook(c, &Component::OnDeactivate, "OnDeactivate");
  // After the hook, so routines started in OnDeactivate are stopped as well.
  StopRoutinesOf(c);
}

void World::RunFirstFrames() {
  // While this is above zero FlushDestroys returns at once, so nothing is freed and live_ is not
  // compacted under the loop.
  ++walking_;
  // The count is fixed here: components attached by a hook wait for the next run. Access goes by
  // index because attaching may reallocate live_.
  const size_t n = live_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = live_[i];
    if (!c || c->started_ || !c->active_ || c->removing_ || c->owner_->destroying_) continue;
    c->started_ = true;
    CallHook(*c, &Component::OnFirstFrame, "OnFirstFrame");
  }
  --walking_;
}

bool World::HasFirstFramesDue() const {
  // Must test the same conditions as RunFirstFrames, or the answer would not match what that call
  // runs.
  for (const Component* c : live_)
    if (c && !c->started_ && c->active_ && !c->removing_ && !c->owner_->destroying_) return true;
  return false;
}

void World::RunUpdates() {
  ++walking_;
  const size_t n = live_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = live_[i];
    // Requires started_, so OnUpdate never comes before OnFirstFrame.
    if (!c || !c->started_ || !c->active_ || c->removing_ || c->owner_->destroying_) continue;
    CallHook(*c, &Component::OnUpdate, "OnUpdate");
  }
  --walking_;
}

// Only marks the objects; the caller has to flush. The keep flag is read on roots alone, so a
// child goes or stays with its root.
void World::DestroySceneObjects() {
  for (auto id : std::vector<ObjectId>(roots_))
    if (auto* o = Get(id); o && !o->dontDestroyOnLoad_) Destroy(*o);
}

void World::TearDown(GameObject& obj) {
  const ObjectId id = obj.id_;
  obj.activeInHierarchy_ = false;
  // The whole object is deactivated before its first OnDestroyed, so no component is still active
  // when those hooks run.
  for (size_t i = 0; i < obj.components_.size(); ++i) DeactivateComponent(*obj.components_[i]);
  for (size_t i = 0; Get(id) && i < obj.components_.size(); ++i) {
    Component& c = *obj.components_[i];
    if (c.created_) CallHook(c, &Component::OnDestroyed, "OnDestroyed");
    // Also covers routines started in OnDestroyed, and components that were never active.
    StopRoutinesOf(c);
  }
}

void World::Free(GameObject& obj) {
  // A parent that is being destroyed keeps its list, since it is about to be freed itself; only a
  // surviving parent needs the id taken out.
  if (auto* p = Get(obj.transform_.parent_); p && !p->destroying_) {
    auto& ch = p->transform_.children_;
    ch.erase(std::remove(ch.begin(), ch.end(), obj.id_), ch.end());
  }
  if (obj.transform_.parent_.IsNull()) rootsDirty_ = true;
  // Entries are blanked and not erased, so the other components' liveIndex_ stays right until
  // FlushDestroys compacts the list.
  for (auto& c : obj.components_) live_[c->liveIndex_] = nullptr;
  liveDirty_ = true;
  Slot& slot = slots_[obj.id_.index];
  // When the counter wraps round, 0 is skipped and the slot continues at 1.
  if (++slot.generation == 0) slot.generation = 1;
  freeSlots_.push_back(obj.id_.index);
  auto doomed = std::move(slot.object);  // the slot is free before any destructor runs
}

void World::FlushDestroys() {
  // Requests made during a walk or from a hook inside a flush stay queued. In the second case the
  // loop below picks them up.
  if (walking_ > 0 || flushing_) return;
  flushing_ = true;
  // Hooks can queue further work, so this repeats until both queues are empty.
  while (!destroyQueue_.empty() || !componentRemovals_.empty()) {
    // Taken out first, so that hooks add to a fresh list and not to the one being walked.
    auto removals = std::move(componentRemovals_);
    componentRemovals_.clear();
    for (const auto& removal : removals) {
      // Named copies, not a structured binding: clang 14 cannot capture bindings in lambdas.
      const auto id = removal.first;
      const auto serial = removal.second;
      GameObject* o = Get(id);
      if (!o) continue;
      auto find = [&] {
        return std::find_if(o->components_.begin(), o->components_.end(), [&](auto& c) { return c->serial_ == serial; });
      };
      auto it = find();
      if (it == o->components_.end()) continue;
      Component& c = **it;
      DeactivateComponent(c);
      if (c.created_) CallHook(c, &Component::OnDestroyed, "OnDestroyed");
      StopRoutinesOf(c);
      // Looked up again because OnDestroyed may have attached components and moved the vector's
      // storage, which would invalidate the iterator.
      if (!(o = Get(id)) || (it = find()) == o->components_.end()) continue;
      live_[(*it)->liveIndex_] = nullptr;
      liveDirty_ = true;
      // Keeps the component alive until the end of this turn, so its destructor runs after the
      // vector has been put in order.
      auto doomed = std::move(*it);
      o->components_.erase(it);
    }
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto id : queue) {
      // An id can be queued twice, for instance by SetParent; the second time the object is
      // already gone.
      if (!Get(id)) continue;
      // Post-order: children before their parent, for the hooks and for the frees.
      std::vector<ObjectId> order;
      // Each object is pushed twice: first to add its children, then, marked as expanded, to be
      // recorded after them. A parent P with children A and B gives A, B, P.
      std::vector<std::pair<ObjectId, bool>> stack{{id, false}};
      while (!stack.empty()) {
        auto [oid, expanded] = stack.back();
        stack.pop_back();
        auto* o = Get(oid);
        if (!o) continue;
        if (expanded) {
          order.push_back(oid);
          continue;
        }
        stack.emplace_back(oid, true);
        const auto& ch = o->transform_.children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.emplace_back(*it, false);
      }
      // The hooks of the whole subtree run before the first object is freed, so they can still
      // reach siblings and parents.
      for (auto oid : order)
        if (auto* o = Get(oid)) {
          o->destroying_ = true;
          TearDown(*o);
        }
      for (auto oid : order)
        if (auto* o = Get(oid)) Free(*o);
    }
  }
  if (liveDirty_) {
    size_t n = 0;
    for (Component* c : live_)
      if (c) {
        c->liveIndex_ = static_cast<uint32_t>(n);
        // Compacts in place, as n never passes the reading position: [A, null, C] becomes [A, C],
        // and C's index changes from 2 to 1.
        live_[n++] = c;
      }
    live_.resize(n);
    liveDirty_ = false;
  }
  if (rootsDirty_) {
    // Dead roots are dropped in one pass at the end, so freeing many of them does not search the
    // list each time.
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [&](ObjectId id) { return !Get(id); }), roots_.end());
    rootsDirty_ = false;
  }
  flushing_ = false;
}

}  // namespace platform
