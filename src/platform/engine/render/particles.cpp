// The particle emitter: world-space particles on the game clock.
#include <algorithm>
#include <cmath>

#include "platform/engine/render/draw_internal.h"
#include "platform/frame.h"

namespace platform {

namespace {
// A soft round dot, the picture of a particle without a sprite.
const Sprite& DefaultDot() {
  // Built on first use and then kept for the life of the program, so the returned reference stays
  // valid and emitters without a sprite share one texture.
  static const std::shared_ptr<Sprite> dot = [] {
    auto tex = std::make_shared<Texture2D>(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Texel centres mapped to -1..1 about the middle: x = 0 gives -0.96875 and x = 31 gives
        // 0.96875.
        float dx = (x + 0.5f) / 16.f - 1.f, dy = (y + 0.5f) / 16.f - 1.f;
        float a = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
        // Doubling the falloff and capping it keeps the dot solid out to half its radius, then
        // fades it to nothing at the rim.
        tex->SetPixel(x, y, {1, 1, 1, std::min(1.f, a * 2.f)});
      }
    return Sprite::Create(tex, 32);
  }();
  return *dot;
}
}  // namespace

float ParticleSystem::Random01() {
  rng_ = rng_ * 1664525u + 1013904223u;
  return (rng_ >> 8) * (1.f / 16777216.f);
}

// Restarts the clock and the emission remainder but keeps particles that are still alive; the
// burst appears at once, not at the next step.
void ParticleSystem::Play() {
  playing_ = true;
  time_ = 0;
  emitDebt_ = 0;
  if (burstCount > 0) Emit(burstCount);
}

// Without `clear` the living particles keep moving and fading in Simulate until their lifetime
// ends.
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

// Stops at maxParticles; what does not fit is dropped, not owed to a later step.
void ParticleSystem::Emit(int count) {
  const Vec3 origin = transform().position();
  const float scale = std::abs(transform().lossyScale().x);
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    // A uniform point in the circle, flying away from the centre.
    const float angle = Random01() * 6.2831853f;
    // The square root evens out the density over the area: a draw of 0.25 lands at half the
    // radius, which encloses a quarter of the circle.
    const float r = std::sqrt(Random01()) * shapeRadius * scale;
    const Vec2 dir{std::cos(angle), std::sin(angle)};
    Particle p;
    p.position = origin.xy() + dir * r;
    p.velocity = dir * startSpeed;
    // The floor keeps the division by lifetime in Draw away from zero.
    p.lifetime = std::max(0.001f, startLifetime);
    particles_.push_back(p);
  }
}

// Old particles move and expire before new ones are emitted, so the expired free their places
// under maxParticles and newcomers start at age 0.
void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  for (auto& p : particles_) {
    p.age += dt;
    p.position = p.position + p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  time_ += dt;
  if (!loop && time_ >= duration) {
    playing_ = false;
    return;
  }
  // The fraction is carried over: at 10 per second and steps of 0.016 s the seventh step reaches
  // 1.12, emits one and keeps 0.12.
  emitDebt_ += rateOverTime * dt;
  const int n = static_cast<int>(emitDebt_);
  emitDebt_ -= n;
  Emit(n);
}

void ParticleSystem::OnActivate() {
  particles_.clear();
  if (playOnAwake) Play();
}

void ParticleSystem::OnUpdate() {
  Simulate(Time::deltaTime());
  // Frames are still requested after emission has ended, until the last particle is gone.
  if (playing_ || !particles_.empty()) RequestFrameIn(0);
}

void ParticleSystem::Draw(DrawList& list, SortKey key) {
  const Sprite& pic = sprite ? *sprite : DefaultDot();
  const Vec2 size = pic.Size();
  // Scales each axis on its own, so any picture comes out startSize wide and high; an empty one
  // keeps scale 1.
  const float sx = size.x > 0 ? startSize / size.x : 1, sy = size.y > 0 ? startSize / size.y : 1;
  for (auto& p : particles_) {
    Color c = startColor;
    c.a *= 1.f - p.age / p.lifetime;
    list.DrawSprite(pic, Affine2D::TRS(p.position, 0, {sx, sy}), c, false, false, drawMaterial(), key);
  }
}

// Spans the particle centres, widened by half of startSize on each side; with no particles it is
// an empty rectangle at the emitter.
Rect ParticleSystem::bounds() const {
  const Vec3 o = transform().position();
  if (particles_.empty()) return {o.x, o.y, 0, 0};
  float minX = particles_[0].position.x, maxX = minX, minY = particles_[0].position.y, maxY = minY;
  for (auto& p : particles_) {
    minX = std::min(minX, p.position.x);
    maxX = std::max(maxX, p.position.x);
    minY = std::min(minY, p.position.y);
    maxY = std::max(maxY, p.position.y);
  }
  const float h = startSize * 0.5f;
  return {minX - h, minY - h, maxX - minX + startSize, maxY - minY + startSize};
}

void ParticleSystem::Deserialize(Fields& f) {
  Renderer2D::Deserialize(f);
  f.Read("duration", duration);
  f.Read("loop", loop);
  f.Read("playOnAwake", playOnAwake);
  f.Read("startLifetime", startLifetime);
  f.Read("startSpeed", startSpeed);
  f.Read("startSize", startSize);
  f.Read("startColor", startColor);
  f.Read("shapeRadius", shapeRadius);
  f.Read("rateOverTime", rateOverTime);
  f.Read("burstCount", burstCount);
  f.Read("maxParticles", maxParticles);
  if (auto s = LoadSpriteField(f, "sprite")) sprite = s;
  if (startLifetime <= 0) throw LoadError(f.Where() + ": \"startLifetime\" must be positive");
}

}  // namespace platform
