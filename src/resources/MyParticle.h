#pragma once
// Particle bursts from the object pool: MyParticle flies one pooled particle and returns it
// when its lifetime is over; MySpawnParticle spawns a burst of them at random points of a disc.
#include "platform/frame.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace VantorFramework {

/// A pooled particle: on each activation it flies 10 units straight ahead (along its x axis,
/// the 2D plane's forward) at a random speed (at speed 0 it stays put) and goes back to its
/// pool after the emitter's start lifetime, on the game clock.
class MyParticle : public platform::Component {
 public:
  float minSpeed = 0;  ///< units per second, inclusive
  float maxSpeed = 0;  ///< units per second, inclusive
  platform::ParticleSystem* m_particle = nullptr;

  /// Fields: "minSpeed", "maxSpeed".
  void Deserialize(platform::Fields& fields) override;
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  platform::Routine ieDespawn(double lifetime);
};

/// Spawns bursts of a particle template from the pool around its first child.
class MySpawnParticle : public platform::Component {
 public:
  platform::PrefabPtr particlePrefab;
  int minEmision = 0;  ///< inclusive
  int maxEmision = 0;  ///< exclusive; a range with max <= min gives exactly minEmision
  bool isLoop = false;
  platform::Transform* trSpawnPoint = nullptr;
  platform::ParticleSystem* m_particle = nullptr;
  platform::RoutineHandle corouSpawn{};
  bool isPlaying = false;

  /// Fields: "particlePrefab" (a template path), "minEmision", "maxEmision", "isLoop".
  void Deserialize(platform::Fields& fields) override;
  void OnCreate() override;
  void OnDeactivate() override;
  /// Starts (or restarts) a burst; with `delaySpawn` above 0 the particles come that many
  /// seconds apart, otherwise the burst is spread over one second.
  void Play(float delaySpawn);
  /// Ends the running burst.
  void Stop();

 private:
  platform::Routine ieSpawn(float delaySpawn);
  void SpawnOne();
};

}  // namespace VantorFramework
