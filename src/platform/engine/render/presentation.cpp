// The engine systems of input, layout, physics and rendering, and their component types.
#include <map>
#include <memory>

#include "platform/engine.h"
#include "platform/engine/ui/ui_internal.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace platform {

namespace {
constexpr float kPhysicsStep = 0.02f;

class PresentationSystem : public EngineSystem {
 public:
  void OnInput() override { Guard("input", [] { Input::Update(); }); }
  void OnLateUpdate() override {
    // Unused time waits for the next frame: a 0.05 s frame runs two steps and leaves 0.01 s.
    accumulator_ += Time::deltaTime();
    // At most a few steps per frame, so a long stall does not spiral.
    for (int i = 0; i < 5 && accumulator_ >= kPhysicsStep; ++i) {
      accumulator_ -= kPhysicsStep;
      Guard("physics", [] { Physics2D::Simulate(kPhysicsStep); });
    }
    // A backlog that five steps could not clear is dropped: after a 0.2 s stall 0.1 s is simulated
    // and the other 0.1 s forgotten.
    if (accumulator_ > kPhysicsStep) accumulator_ = 0;
    Guard("layout", [] { Canvas::LayoutNow(); });
  }
  void OnRender() override {
    if (RenderSystem::enabled()) Guard("render", [] { RenderSystem::RenderFrame(); });
  }

 private:
  float accumulator_ = 0;
};

// Owns the system of each attached engine, keyed by the engine's address, so an entry has to be
// removed through DetachPresentation before that engine goes away.
std::map<Engine*, std::unique_ptr<PresentationSystem>>& systems() {
  static std::map<Engine*, std::unique_ptr<PresentationSystem>> s;
  return s;
}
}  // namespace

// Does nothing for an engine already attached. The resets take no engine: attaching a second one
// also clears the input, physics and layout state the first was using.
void AttachPresentation(Engine& engine) {
  auto& s = systems();
  if (s.count(&engine)) return;
  Input::Reset();
  Physics2D::Reset();
  ResetLayoutState();
  auto sys = std::make_unique<PresentationSystem>();
  engine.AddSystem(*sys);
  s[&engine] = std::move(sys);
}

void DetachPresentation(Engine& engine) {
  auto& s = systems();
  auto it = s.find(&engine);
  if (it == s.end()) return;
  // The engine was given a reference to this object, so it has to let go before the erase destroys
  // it.
  engine.RemoveSystem(*it->second);
  s.erase(it);
  Input::Reset();
  Physics2D::Reset();
  ResetLayoutState();
}

void RegisterRenderComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<SpriteRenderer>("SpriteRenderer");
  r.Register<SortingGroup>("SortingGroup");
  r.Register<ParticleSystem>("ParticleSystem");
  r.Register<Camera>("Camera");
  r.Register<Canvas>("Canvas");
  r.Register<Image>("Image");
  r.Register<Text>("Text");
  r.Register<Button>("Button");
  r.Register<RectMask2D>("RectMask2D");
  r.Register<LayoutGroup>("LayoutGroup");
  r.Register<ScrollRect>("ScrollRect");
  r.Register<EventTrigger>("EventTrigger");
  r.Register<Rigidbody2D>("Rigidbody2D");
  r.Register<BoxCollider2D>("BoxCollider2D");
  r.Register<CircleCollider2D>("CircleCollider2D");
}

}  // namespace platform
