#pragma once
// Object pool: one pool per template, created on first use and kept for the whole run.
// Spawning reuses the most recently despawned object first; despawning deactivates it.
#include <map>
#include <memory>
#include <vector>

#include "platform/frame.h"
#include "platform/math.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace VantorFramework {

class Pool;

/// Added to every object a pool creates; points back to its pool.
class PoolMember : public platform::Component {
 public:
  /// The owning pool.
  std::shared_ptr<Pool> myPool;
  /// True while the object waits in its pool's stack.
  bool waiting = false;
};

/// The copies of one template.
class Pool {
 public:
  /// An empty pool whose stack has room for `initialQty` objects.
  Pool(platform::PrefabPtr prefab, int initialQty);

  /// A waiting object (the last despawned), or a new copy named "Name (n)", placed at `pos`
  /// with world rotation `rotZ` (degrees) and active. Waiting objects destroyed meanwhile are
  /// skipped.
  platform::GameObject& Spawn(platform::Vec3 pos, float rotZ);
  /// Deactivates the object and puts it on the stack.
  void Despawn(platform::GameObject& obj);
  /// The object most recently handed out, or nullptr after a despawn of this pool.
  platform::GameObject* GetLastObjActive() const;
  /// Objects waiting for reuse (live or not).
  size_t WaitingCount() const { return inactive.size(); }

  int nextId = 1;                            ///< number of the next new copy
  std::vector<platform::ObjectId> inactive;  ///< a stack: the back is the top
  platform::ObjectId lastObjectActive{};     ///< the object most recently handed out
  platform::PrefabPtr prefab;                ///< the template this pool copies
  std::weak_ptr<Pool> self;                  ///< handed to the PoolMember of each copy
};

/// The pools of every template, keyed by template identity.
class SimplePool {
 public:
  /// Initial capacity of a pool's stack when Spawn creates the pool.
  static constexpr int DEFAULT_POOL_SIZE = 50;

  /// Creates the pool of `prefab` when it has none (nothing for an empty template).
  static void Init(const platform::PrefabPtr& prefab, int qty);
  /// Makes sure at least `qty` objects of `prefab` wait in its pool.
  static void Preload(const platform::PrefabPtr& prefab, int qty);
  /// An object of `prefab` from its pool, created on first use. An empty template is an error.
  static platform::GameObject& Spawn(const platform::PrefabPtr& prefab, platform::Vec3 pos = {}, float rotZ = 0);
  /// Returns a pooled object to its pool; an inactive one only when forced. An object no pool
  /// made is destroyed, with a log line.
  static void Despawn(platform::GameObject& obj, bool forceDespawn = false);
  /// The last object the pool of `prefab` handed out, or nullptr.
  static platform::GameObject* GetLastActiveobj(const platform::PrefabPtr& prefab);
  /// The pool of `prefab`, or nullptr.
  static Pool* Find(const platform::PrefabPtr& prefab);
  /// Forgets every pool (a world was torn down: its object ids mean nothing any more).
  static void Reset();

 private:
  inline static std::unique_ptr<std::map<const platform::Prefab*, std::shared_ptr<Pool>>> pools;
};

/// Despawns its object `timeDelay` seconds after each activation, unless probalityNoDespawn > 0.
class AutoDeSpawn : public platform::Component {
 public:
  float timeDelay = 0;  ///< seconds after activation
  /// Waits on the wall clock instead of the game clock.
  bool ignoreTimescale = false;
  /// Above 0 the object is never despawned.
  float probalityNoDespawn = -1;

  /// Reads "timeDelay", "ignoreTimescale" and "probalityNoDespawn".
  void Deserialize(platform::Fields& fields) override;
  /// Starts the wait.
  void OnActivate() override;
  /// Stops a pending despawn.
  void OnDeactivate() override;

 private:
  platform::Routine ieDespawn();
};

/// Deactivates its object `timeDelay` seconds after each activation (it stays out of the pool).
class AutoDisable : public platform::Component {
 public:
  float timeDelay = 0;           ///< seconds after activation
  bool ignoreTimescale = false;  ///< waits on the wall clock instead of the game clock

  /// Reads "timeDelay" and "ignoreTimescale".
  void Deserialize(platform::Fields& fields) override;
  /// Starts the wait.
  void OnActivate() override;
  /// Stops a pending deactivation.
  void OnDeactivate() override;

 private:
  platform::Routine ieDisable();
};

/// Targets for authored animation events.
class BaseAnimEventTrigger : public platform::Component {
 public:
  /// Deactivates this object.
  void EventDisable();
  /// Returns this object to its pool (unforced).
  void EventDespawn();
};

}  // namespace VantorFramework
