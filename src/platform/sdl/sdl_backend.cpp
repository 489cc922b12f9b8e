#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <thread>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/engine/service_clock.h"
#include "platform/frame.h"
#include "platform/input.h"

namespace platform::sdl {

SdlBackend::SdlBackend(Options options) : options_(std::move(options)), assetRoot_(ResolveAssetRoot(options_.assetRoot.string())) {}

SdlBackend::~SdlBackend() {
  if (watching_) SDL_DelEventWatch(&SdlBackend::WatchEvents, this);
  CloseAudio();
}

bool SdlBackend::OpenWindow(std::string& error) {
  if (!window_.Open(options_.window, error)) return false;
  if (options_.window.logPointerEvents) Input::SetEventLogging(true);
  SDL_AddEventWatch(&SdlBackend::WatchEvents, this);
  watching_ = true;
  if (const Uint32 type = SDL_RegisterEvents(1); type != static_cast<Uint32>(-1)) wakeEvent_ = type;
  return true;
}

// Runs while the window's events are pumped, before the window's own handling.
int SdlBackend::WatchEvents(void* self, SDL_Event* e) {
  auto* b = static_cast<SdlBackend*>(self);
  if (e->type != SDL_WINDOWEVENT) return 1;
  std::optional<LifecycleEvent> event;
  if (e->window.event == SDL_WINDOWEVENT_MINIMIZED && !b->minimised_) {
    b->minimised_ = true;
    event = LifecycleEvent::Pause;
  } else if ((e->window.event == SDL_WINDOWEVENT_RESTORED || e->window.event == SDL_WINDOWEVENT_SHOWN) && b->minimised_) {
    b->minimised_ = false;
    event = LifecycleEvent::Resume;
  }
  // Delivered inside the next frame, as every other input.
  if (event && b->lifecycle_) PostToMainThread([listener = b->lifecycle_, ev = *event] { listener(ev); });
  return 1;
}

void SdlBackend::SetLifecycleListener(std::function<void(LifecycleEvent)> listener) { lifecycle_ = std::move(listener); }

ServiceClock& SdlBackend::serviceClock() { return ServiceClock::Real(); }

bool SdlBackend::OpenAudio(AudioEngine&) {
  if (!audio_.Open()) return false;
  clock_ = AudioFollowingClock(kAudioSampleRate, audio_.bufferFrames());
  if (!audioAdded_) {
    Engine::Current().AddSystem(audio_);
    audioAdded_ = true;
  }
  return true;
}

void SdlBackend::CloseAudio() {
  if (audioAdded_) {
    if (Engine* e = Engine::CurrentOrNull()) e->RemoveSystem(audio_);
    audioAdded_ = false;
  }
  audio_.Close();
}

void SdlBackend::PumpInput() {
  frameStart_ = Clock::now();
  window_.Pump();
}

double SdlBackend::NextFrameSeconds() {
  auto seconds = [](int64_t nanos) { return static_cast<double>(nanos) * 1e-9; };
  for (int64_t end = 0, nanos = 0; audio_.PopPosition(end, nanos);) clock_.OnBuffer(end, seconds(nanos));
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  return clock_.NextFrame(seconds(now));
}

void SdlBackend::Present() {
  // The engine's clock may be behind the output after a long frame (it makes that up in the
  // next frames); the due time is nearer by as much. An idle sleep stays inside the clock's
  // longest frame, so the frame after it reaches the due time in one step.
  double due = AudioFollowingClock::kMaxFrame - 0.005;
  if (Engine* e = Engine::CurrentOrNull()) due = std::min(due, e->SecondsUntilDue() - clock_.behind() / kAudioSampleRate);
  window_.PresentAndPace(frameStart_, due);
}

void SdlBackend::Wake() {
  if (wakeEvent_ != 0) {
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  }
}

int RunMainLoop(Engine& engine, SdlBackend& backend, const std::function<bool()>& beforeFrame) {
  const auto start = std::chrono::steady_clock::now();
  const double seconds = backend.options().window.seconds;
  while (!Application::quitRequested()) {
    if (beforeFrame && !beforeFrame()) break;
    engine.RunFrame();
    if (seconds > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
  }
  const std::string& shot = backend.options().window.screenshot;
  if (!shot.empty() && !backend.window().WriteScreenshot(shot)) return 1;
  return 0;
}

}  // namespace platform::sdl
