/*
 * Drives pooled particles through their lives and emits bursts of them. Activating a particle
 * starts both a timed return to SimplePool and a tween that carries it forward; deactivating it
 * cancels both. On the emitter, Play starts a coroutine that picks a count, then alternates
 * between spawning at a random point of a disc and waiting. The coroutine handle and isPlaying
 * track the burst, and deactivation resets both.
 */
#include "resources/MyParticle.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include "platform/tween.h"
#include "resources/SimplePool.h"
#include "util/UltilsFuntion.h"

namespace VantorFramework {

void MyParticle::Deserialize(platform::Fields& fields) {
  fields.Read("minSpeed", minSpeed);
  fields.Read("maxSpeed", maxSpeed);
}

void MyParticle::OnCreate() { m_particle = gameObject().GetComponentInChildren<platform::ParticleSystem>(true); }

void MyParticle::OnActivate() {
  if (!m_particle)
    throw std::logic_error("MyParticle on '" + gameObject().name() + "' has no particle emitter for its lifetime");
  platform::StartRoutine(*this, ieDespawn(m_particle->startLifetime));
  auto& tr = transform();
  const float angle = tr.rotationZ() * 3.14159265358979f / 180.f;
  const platform::Vec3 ahead{std::cos(angle) * 10.f, std::sin(angle) * 10.f, 0};
  // The distribution excludes its upper bound, so nextafter raises it by one float step to make
  // maxSpeed itself reachable. With maxSpeed at or below minSpeed nothing is drawn and minSpeed is
  // used.
  std::uniform_real_distribution<float> speed(minSpeed, std::nextafter(maxSpeed, maxSpeed + 1.f));
  const float chosen = maxSpeed > minSpeed ? speed(UltilsFuntion::RandomEngine()) : minSpeed;
  // At speed 0 (the default) a speed-based move would take no time at all and jump the whole
  // way in one frame; such a particle stays where it was spawned.
  if (chosen > 0) platform::Tweens::Move(tr, tr.position() + ahead, chosen).SetSpeedBased().SetTarget(&tr);
}

void MyParticle::OnDeactivate() {
  platform::StopAllRoutines(*this);
  // The flight can outlast the lifetime: 10 units at speed 4 take 2.5 seconds. Without the kill, a
  // leftover tween could keep moving the object after the pool hands it out again.
  platform::Tweens::Kill(&transform(), false);
}

platform::Routine MyParticle::ieDespawn(double lifetime) {
  co_await platform::WaitForSeconds{lifetime};
  SimplePool::Despawn(gameObject());
}

void MySpawnParticle::Deserialize(platform::Fields& fields) {
  std::string path;
  fields.Read("particlePrefab", path);
  if (!path.empty()) {
    particlePrefab = platform::Resources::LoadPrefab(path);
    if (!particlePrefab)
      throw platform::LoadError(fields.Where() + ": particlePrefab '" + path + "' names no template");
  }
  fields.Read("minEmision", minEmision);
  fields.Read("maxEmision", maxEmision);
  fields.Read("isLoop", isLoop);
}

void MySpawnParticle::OnCreate() {
  trSpawnPoint = transform().childCount() > 0 ? transform().GetChild(0) : nullptr;
  m_particle = gameObject().GetComponent<platform::ParticleSystem>();
}

void MySpawnParticle::OnDeactivate() {
  isPlaying = false;
  platform::StopAllRoutines(*this);
  corouSpawn = {};
}

void MySpawnParticle::Play(float delaySpawn) {
  isPlaying = true;
  if (corouSpawn) platform::StopRoutine(corouSpawn);
  corouSpawn = platform::StartRoutine(*this, ieSpawn(delaySpawn));
}

void MySpawnParticle::Stop() {
  if (!corouSpawn) return;
  platform::StopRoutine(corouSpawn);
  corouSpawn = {};
  isPlaying = false;
}

platform::Routine MySpawnParticle::ieSpawn(float delaySpawn) {
  isPlaying = true;
  int n = minEmision;
  // uniform_int_distribution includes both ends, hence the minus one: 2 and 5 give 2, 3 or 4.
  if (maxEmision > minEmision)
    n = std::uniform_int_distribution<int>(minEmision, maxEmision - 1)(UltilsFuntion::RandomEngine());
  // n = 0 gives an endless interval: a looping emitter then spawns once and waits forever.
  const double interval = delaySpawn > 0 ? static_cast<double>(delaySpawn) : 1.0 / static_cast<double>(n);
  if (isLoop) {
    for (;;) {
      SpawnOne();
      co_await platform::WaitForSeconds{interval};
    }
  }
  if (n <= 0) {
    isPlaying = false;
    co_return;
  }
  for (int i = 0; i < n; ++i) {
    SpawnOne();
    co_await platform::WaitForSeconds{interval};
  }
  // Reached one interval after the last particle, since the loop also waits after the final spawn.
  // Clearing the handle makes a later Stop return at once.
  isPlaying = false;
  corouSpawn = {};
}

void MySpawnParticle::SpawnOne() {
  if (!trSpawnPoint || !m_particle || !particlePrefab)
    throw std::logic_error("MySpawnParticle on '" + gameObject().name() +
                           "' needs a first child, a particle emitter and a particle template");
  std::uniform_real_distribution<float> unit(-1.f, 1.f);
  float x, y;
  // Redraws until the point lies in the unit circle, which keeps the density even over the disc:
  // (0.9, 0.9) sums to 1.62 and is rejected.
  do {
    x = unit(UltilsFuntion::RandomEngine());
    y = unit(UltilsFuntion::RandomEngine());
  } while (x * x + y * y > 1.f);
  const float r = m_particle->shapeRadius;
  trSpawnPoint->localPosition = {x * r, y * r, 0};
  SimplePool::Spawn(particlePrefab, trSpawnPoint->position(), trSpawnPoint->rotationZ());
}

}  // namespace VantorFramework
