/*
 * Runs a session without a window: frame lengths come from a supplied function or a fixed 1/60,
 * calendar time from the stepped clock, and sound from an offline AudioSystem that is attached to
 * the engine from OpenAudio to CloseAudio.
 */
#include "platform/headless/headless_backend.h"

#include "platform/engine.h"
#include "platform/engine/audio/audio_engine.h"

namespace platform::headless {

HeadlessBackend::HeadlessBackend(Options options)
    : options_(std::move(options)), assetRoot_(ResolveAssetRoot(options_.assetRoot.string())) {}

HeadlessBackend::~HeadlessBackend() { CloseAudio(); }

double HeadlessBackend::NextFrameSeconds() { return options_.frames ? options_.frames() : 1.0 / 60; }

std::chrono::system_clock::time_point HeadlessBackend::CalendarNow() {
  const auto since = std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(clock_.Now()));
  return std::chrono::system_clock::time_point(kCalendarStart) + since;
}

bool HeadlessBackend::OpenAudio(AudioEngine&) {
  if (audio_) return true;
  audio_ = std::make_unique<AudioSystem>(AudioDriveMode::Offline);
  Engine::Current().AddSystem(*audio_);
  return true;
}

void HeadlessBackend::CloseAudio() {
  if (!audio_) return;
  // The system leaves the engine before it is destroyed, so the engine is not left holding it.
  if (Engine* e = Engine::CurrentOrNull()) e->RemoveSystem(*audio_);
  audio_.reset();
}

}  // namespace platform::headless
