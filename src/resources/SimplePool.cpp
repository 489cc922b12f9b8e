/*
 * Recycles objects per template and offers components that retire their own object after a delay
 * or on an animation event. SimplePool finds or creates the pool for a template, and the pool
 * reactivates a waiting object or instantiates a new one. The PoolMember on each copy leads a
 * despawn back to the right pool, and its waiting flag keeps an object from being stacked twice.
 * Pools store object ids, not pointers, so each id is looked up in the current world before use.
 */
#include "resources/SimplePool.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/log.h"

namespace VantorFramework {

Pool::Pool(platform::PrefabPtr prefab, int initialQty) : prefab(std::move(prefab)) {
  // A negative quantity cast to size_t would become a huge number and make reserve throw, so it is
  // raised to zero first.
  inactive.reserve(static_cast<size_t>(std::max(0, initialQty)));
}

platform::GameObject& Pool::Spawn(platform::Vec3 pos, float rotZ) {
  auto& world = platform::World::Current();
  platform::GameObject* obj = nullptr;
  while (!obj && !inactive.empty()) {
    const platform::ObjectId id = inactive.back();
    inactive.pop_back();
    lastObjectActive = id;
    auto* candidate = world.Get(id);
    // An object marked for destruction is as good as gone: it vanishes at the end of the frame.
    if (candidate && !candidate->IsDestroying()) obj = candidate;
  }
  if (obj) {
    if (auto* member = obj->GetComponent<PoolMember>()) member->waiting = false;
  } else {
    obj = &platform::Instantiate(*prefab, pos, rotZ);
    obj->SetName(prefab->name() + " (" + std::to_string(nextId) + ")");
    ++nextId;
    auto* member = obj->GetComponent<PoolMember>();
    if (!member) member = &obj->AddComponent<PoolMember>();
    member->myPool = self.lock();
    lastObjectActive = obj->id();
  }
  // Place the object before activating it: components such as MyParticle read their position and
  // rotation in OnActivate, and a reused object still has its old ones.
  obj->transform().SetPosition(pos);
  obj->transform().SetRotationZ(rotZ);
  obj->SetActive(true);
  return *obj;
}

void Pool::Despawn(platform::GameObject& obj) {
  obj.SetActive(false);
  auto* member = obj.GetComponent<PoolMember>();
  // A forced despawn of an object already waiting would hand it out twice later.
  if (!member || !member->waiting) {
    inactive.push_back(obj.id());
    if (member) member->waiting = true;
  }
  lastObjectActive = {};
}

platform::GameObject* Pool::GetLastObjActive() const { return platform::World::Current().Get(lastObjectActive); }

void SimplePool::Init(const platform::PrefabPtr& prefab, int qty) {
  if (!pools) pools = std::make_unique<std::map<const platform::Prefab*, std::shared_ptr<Pool>>>();
  if (!prefab || pools->contains(prefab.get())) return;
  auto pool = std::make_shared<Pool>(prefab, qty);
  // Must be set before the first Spawn, which locks it to fill each PoolMember; with an empty
  // pointer there, Despawn would destroy the object instead of pooling it. Being weak, it does not
  // keep the pool alive by itself.
  pool->self = pool;
  pools->emplace(prefab.get(), std::move(pool));
}

void SimplePool::Preload(const platform::PrefabPtr& prefab, int qty) {
  Init(prefab, qty);
  // All objects are spawned before any is returned. Returning each one at once would let the next
  // Spawn pick it up again, so a quantity of 3 could end with a single object. Objects already
  // waiting count towards the quantity.
  std::vector<platform::ObjectId> spawned;
  for (int i = 0; i < qty; ++i) spawned.push_back(Spawn(prefab, {}, 0).id());
  for (auto id : spawned)
    if (auto* obj = platform::World::Current().Get(id)) Despawn(*obj, false);
}

platform::GameObject& SimplePool::Spawn(const platform::PrefabPtr& prefab, platform::Vec3 pos, float rotZ) {
  if (!prefab) throw std::invalid_argument("SimplePool::Spawn: the template is empty");
  Init(prefab, DEFAULT_POOL_SIZE);
  return pools->at(prefab.get())->Spawn(pos, rotZ);
}

void SimplePool::Despawn(platform::GameObject& obj, bool forceDespawn) {
  auto* member = obj.GetComponent<PoolMember>();
  if (!member || !member->myPool) {
    platform::Log::Info("Object '" + obj.name() + "' wasn't spawned from a pool. Destroying it instead.");
    obj.world().Destroy(obj);
    return;
  }
  if (obj.activeSelf() || forceDespawn) member->myPool->Despawn(obj);
}

platform::GameObject* SimplePool::GetLastActiveobj(const platform::PrefabPtr& prefab) {
  Pool* pool = Find(prefab);
  return pool ? pool->GetLastObjActive() : nullptr;
}

Pool* SimplePool::Find(const platform::PrefabPtr& prefab) {
  if (!pools || !prefab) return nullptr;
  auto it = pools->find(prefab.get());
  return it == pools->end() ? nullptr : it->second.get();
}

void SimplePool::Reset() { pools.reset(); }

void AutoDeSpawn::Deserialize(platform::Fields& fields) {
  fields.Read("timeDelay", timeDelay);
  fields.Read("ignoreTimescale", ignoreTimescale);
  fields.Read("probalityNoDespawn", probalityNoDespawn);
}

void AutoDeSpawn::OnActivate() { platform::StartRoutine(*this, ieDespawn()); }

// Ends the wait along with this activation, so a timer from an earlier use cannot despawn the
// object after it has been reused.
void AutoDeSpawn::OnDeactivate() { platform::StopAllRoutines(*this); }

platform::Routine AutoDeSpawn::ieDespawn() {
  if (ignoreTimescale)
    co_await platform::WaitForSecondsRealtime{timeDelay};
  else
    co_await platform::WaitForSeconds{timeDelay};
  if (probalityNoDespawn <= 0) SimplePool::Despawn(gameObject(), false);
}

void AutoDisable::Deserialize(platform::Fields& fields) {
  fields.Read("timeDelay", timeDelay);
  fields.Read("ignoreTimescale", ignoreTimescale);
}

void AutoDisable::OnActivate() { platform::StartRoutine(*this, ieDisable()); }

void AutoDisable::OnDeactivate() { platform::StopAllRoutines(*this); }

platform::Routine AutoDisable::ieDisable() {
  if (ignoreTimescale)
    co_await platform::WaitForSecondsRealtime{timeDelay};
  else
    co_await platform::WaitForSeconds{timeDelay};
  // Bypasses the pool, so the object is not stacked for reuse. A later SimplePool::Despawn takes
  // it back only when forced, because it is already inactive.
  gameObject().SetActive(false);
}

void BaseAnimEventTrigger::EventDisable() { gameObject().SetActive(false); }

void BaseAnimEventTrigger::EventDespawn() { SimplePool::Despawn(gameObject(), false); }

}  // namespace VantorFramework
