// The game in a desktop window: the SDL backend, the loading scene first, the window icon,
// F12 screenshots and letter keys as shortcuts.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/commands.h"
#include "app/script.h"
#include "app/session.h"
#include "core/GameMgr.h"
#include "platform/app.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/sdl/sdl_backend.h"
#include "ui/screens/KeyShortcuts.h"

namespace loopcrew_app {
namespace {

namespace fs = std::filesystem;

// Screenshots on F12 go here ($LOOPCREW_SHOT_DIR), numbered from 1; the end-to-end test reads them.
std::atomic<int> shotRequests{0};

// Letter keys as shortcuts and F12 for a screenshot; runs while the window's events are pumped.
int WatchKeys(void*, SDL_Event* e) {
  if (e->type == SDL_KEYDOWN && !e->key.repeat) {
    const SDL_Keycode k = e->key.keysym.sym;
    if (k == SDLK_F12) {
      ++shotRequests;
    } else if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_1 && k <= SDLK_5)) {
      const char c = static_cast<char>(k);
      platform::PostToMainThread([c] { KeyShortcuts::Press(c); });
    }
  }
  return 1;
}

// Sets the window icon once the window exists, and writes the screenshots asked for.
class DesktopExtras : public platform::EngineSystem {
 public:
  explicit DesktopExtras(fs::path shotDir) : shotDir_(std::move(shotDir)) {}
  void OnFrameEnd() override {
    if (!iconSet_) SetIcon();
    while (shotRequests > 0) {
      --shotRequests;
      if (shotDir_.empty()) continue;
      const fs::path file = shotDir_ / ("shot-" + std::to_string(++shots_) + ".png");
      try {
        platform::RenderSystem::Frame().WritePNG(file);
        platform::Log::Info("window: screenshot " + file.string());
      } catch (const std::exception& e) {
        platform::Log::Error(std::string("window: screenshot failed: ") + e.what());
      }
    }
  }

 private:
  void SetIcon() {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 8 && !window; ++id) window = SDL_GetWindowFromID(id);
    if (!window) return;
    iconSet_ = true;
    // The icon is the first beat's palette picture: a crew member on its round badge.
    try {
      auto sprite = platform::LoadSprite("Sprites/icons,beat_01");
      if (!sprite || !sprite->texture) return;
      const auto& image = *sprite->texture;
      const uint8_t* first = image.data().data() + (static_cast<size_t>(sprite->y) * image.width() + sprite->x) * 4;
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(first), sprite->w, sprite->h, 32,
                                                          image.width() * 4, SDL_PIXELFORMAT_RGBA32);
      if (s) {
        SDL_SetWindowIcon(window, s);
        SDL_FreeSurface(s);
      }
    } catch (const std::exception& e) {
      platform::Log::Info(std::string("window: no icon: ") + e.what());
    }
  }

  fs::path shotDir_;
  int shots_ = 0;
  bool iconSet_ = false;
};

}  // namespace

int RunWindow(const SessionOptions& options) {
  if (const std::string reason = platform::sdl::NoDisplayReason(); !reason.empty()) {
    std::fprintf(stderr, "loopcrew: cannot open the game window: %s; `loopcrew play` runs a session headless\n",
                 reason.c_str());
    return kExitNoDisplay;
  }
  Prepare(false);
  // A script plays in real time, from the home screen, as `loopcrew play` plays it.
  std::unique_ptr<ScriptRun> run;

  platform::sdl::SdlBackend::Options backendOptions;
  backendOptions.dataDir = options.dataDir;
  backendOptions.assetRoot = options.assetRoot;
  backendOptions.window.title = "LoopCrew";
  backendOptions.window.screenshot = options.screenshot;
  // $LOOPCREW_POINTER_LOG=1: one log line per delivered pointer event, naming the object it
  // landed on; the end-to-end window check reads them.
  if (const char* log = std::getenv("LOOPCREW_POINTER_LOG")) backendOptions.window.logPointerEvents = std::string(log) == "1";
  auto owned = std::make_unique<platform::sdl::SdlBackend>(std::move(backendOptions));
  platform::sdl::SdlBackend& backend = *owned;
  platform::Engine engine(std::move(owned));
  if (!options.script.empty()) {
    try {
      CheckSecondsAfter(options.seconds);
      run = std::make_unique<ScriptRun>(ReadScript(options.script), options.seconds);
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "loopcrew: %s\n", e.what());
      return kExitUsage;
    }
  }
  platform::AttachPresentation(engine);
  if (!backend.OpenAudio(platform::AudioEngine::Instance()))
    platform::Log::Error("window: no audio output could be opened; the game runs silent");
  const char* shots = std::getenv("LOOPCREW_SHOT_DIR");
  DesktopExtras extras(shots ? fs::path(shots) : fs::path());
  engine.AddSystem(extras);
  SDL_AddEventWatch(WatchKeys, nullptr);
  // Declared after the Engine so it runs first, on every way out.
  struct End {
    platform::Engine& engine;
    DesktopExtras& extras;
    ~End() {
      SDL_DelEventWatch(WatchKeys, nullptr);
      engine.RemoveSystem(extras);
    }
  } end{engine, extras};
  SessionEnd sessionEnd{engine};
  std::string voiceLog = options.voiceLog;
  if (const char* env = std::getenv("LOOPCREW_VOICE_LOG"); env && voiceLog.empty()) voiceLog = env;
  if (!voiceLog.empty() && !platform::AudioEngine::Instance().StartVoiceLog(voiceLog)) return kExitOutput;

  platform::SceneManager::LoadScene(run ? "Home" : "Loading");
  std::string error;
  if (!backend.OpenWindow(error)) {
    std::fprintf(stderr, "loopcrew: cannot open the game window: %s\n", error.c_str());
    return kExitNoDisplay;
  }
  std::function<bool()> beforeFrame;
  if (run)
    beforeFrame = [&run] {
      const double wall = platform::Time::unscaledTimeAsDouble();
      run->AfterFrame(wall);
      if (!run->Running(wall)) return false;
      run->BeforeFrame(wall);
      return true;
    };
  const int status = platform::sdl::RunMainLoop(engine, backend, beforeFrame);
  // As a headless session does: a voice log the disk refused, or an asset that would not load
  // (each logged when it happened), is the session's status; then a script's missed actions.
  platform::AudioEngine::Instance().StopVoiceLog();
  if (status != kExitOk) return status;
  if (!platform::AudioEngine::Instance().TakeWriteFailure().empty()) return kExitOutput;
  if (!platform::Resources::TakeFailure().empty()) return kExitAsset;
  if (run && run->missed() > 0) {
    std::printf("loopcrew: %d action(s) found nothing to press (see the log)\n", run->missed());
    return kExitMissed;
  }
  return kExitOk;
}

}  // namespace loopcrew_app
