#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render2d.h"

namespace platform::sdl {

namespace {
constexpr float kRefW = 1080, kRefH = 2520;

struct Viewport {
  int x = 0, y = 0, w = 1, h = 1;
};

Viewport Fit(int dw, int dh) {
  const float s = std::min(dw / kRefW, dh / kRefH);
  Viewport v;
  v.w = std::max(1, static_cast<int>(std::lround(kRefW * s)));
  v.h = std::max(1, static_cast<int>(std::lround(kRefH * s)));
  v.x = (dw - v.w) / 2;
  v.y = (dh - v.h) / 2;
  return v;
}

// The OpenGL renderer's name when the renderer is OpenGL drawn on the CPU, else empty.
std::string CpuOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return {};
  const std::string gl = reinterpret_cast<const char*>(name);
  for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"})
    if (gl.find(cpu) != std::string::npos) return gl;
  return {};
}

}  // namespace

class Window {
 public:
  ~Window() {
    if (renderer_) {
      RenderSystem::AttachOutput(nullptr);
      SDL_DestroyRenderer(renderer_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool Open(const WindowOptions& o, std::string& error) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = SDL_GetError();
      return false;
    }
    started_ = true;
    int h = o.height;
    if (h <= 0) {
      SDL_Rect usable{0, 0, 1280, 1024};
      SDL_GetDisplayUsableBounds(0, &usable);
      h = std::clamp(static_cast<int>(usable.h * 0.9f), 240, 1260);
    }
    const int w = std::max(1, static_cast<int>(std::lround(h * kRefW / kRefH)));
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    // SDL's software renderer draws into the window's surface, which SDL would otherwise show
    // through an OpenGL texture of its own; without a GPU that costs as much as the drawing.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver && std::string(driver) == "software") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // An OpenGL that rasterises on the CPU (Mesa's llvmpipe when there is no GPU) costs several
    // times what SDL's software renderer does: unless a driver was asked for, take the latter.
    if (renderer_ && !driver) {
      if (const std::string gl = CpuOpenGl(renderer_); !gl.empty()) {
        Log::Info("window: OpenGL here is " + gl + ", which draws on the CPU; SDL's software renderer does it for less");
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
    if (!renderer_) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
      error = SDL_GetError();
      return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
      Log::Info(std::string("window: drawing with SDL's ") + info.name + " renderer" + (vsync_ ? ", vsync" : ""));
    }
    RenderSystem::AttachOutput(renderer_);
    UpdateGeometry();
    return true;
  }

  // Drawable size, viewport, the engine's screen size and density.
  void UpdateGeometry() {
    int dw = 1, dh = 1, ww = 1, wh = 1;
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    SDL_GetWindowSize(window_, &ww, &wh);
    pixelsPerPoint_ = ww > 0 ? float(dw) / float(ww) : 1.f;
    view_ = Fit(dw, dh);
    Screen::SetSize(view_.w, view_.h);
    RenderSystem::SetOutputViewport(view_.x, view_.y, view_.w, view_.h);
    SDL_DisplayMode mode;
    refreshHz_ = SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 ? mode.refresh_rate : 0;
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
      Screen::SetDpi(ddpi * pixelsPerPoint_);
  }

  // Window points to game-frame pixels, origin at the lower-left.
  Vec2 ToScreen(float px, float py) const {
    const float x = px * pixelsPerPoint_ - view_.x;
    const float y = py * pixelsPerPoint_ - view_.y;
    return {x, view_.h - y};
  }

  int FingerFor(SDL_FingerID id, bool allocate) {
    if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    int n = 0;
    for (bool taken = true; taken; ++n) {
      taken = mouseDown_ && n == 0;
      for (auto& [k, v] : fingers_) taken = taken || v == n;
      if (!taken) break;
    }
    fingers_[id] = n;
    return n;
  }

  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          Application::Quit();
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateGeometry();
          else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                   e.window.event == SDL_WINDOWEVENT_RESTORED)
            RenderSystem::InvalidateOutput();
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            mouseDown_ = true;
            Input::InjectPress(0, ToScreen(float(e.button.x), float(e.button.y)));
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
            mouseDown_ = false;
            Input::InjectRelease(0, ToScreen(float(e.button.x), float(e.button.y)));
          }
          break;
        case SDL_MOUSEMOTION:
          if (mouseDown_) Input::InjectMove(0, ToScreen(float(e.motion.x), float(e.motion.y)));
          else Input::InjectHover(ToScreen(float(e.motion.x), float(e.motion.y)));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          int ww = 1, wh = 1;
          SDL_GetWindowSize(window_, &ww, &wh);
          const Vec2 p = ToScreen(e.tfinger.x * ww, e.tfinger.y * wh);
          const int finger = FingerFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
          if (finger < 0) break;
          if (e.type == SDL_FINGERDOWN) Input::InjectPress(finger, p);
          else if (e.type == SDL_FINGERMOTION) Input::InjectMove(finger, p);
          else {
            Input::InjectRelease(finger, p);
            fingers_.erase(e.tfinger.fingerId);
          }
          break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          const bool down = e.type == SDL_KEYDOWN;
          switch (e.key.keysym.sym) {
            case SDLK_ESCAPE:
            case SDLK_AC_BACK: Input::InjectKey(KeyCode::Escape, down); break;
            case SDLK_SPACE: Input::InjectKey(KeyCode::Space, down); break;
            case SDLK_RETURN: Input::InjectKey(KeyCode::Return, down); break;
            case SDLK_BACKSPACE: Input::InjectKey(KeyCode::Backspace, down); break;
            case SDLK_g: Input::InjectKey(KeyCode::G, down); break;
            case SDLK_F11:
              if (down && !e.key.repeat) {
                // From a window that stood for the start's request, F11 goes truly full screen.
                const bool to = windowAsFull_ || !Application::fullScreen();
                windowAsFull_ = false;
                fullScreen_ = fullScreen_ && !to;
                Application::SetFullScreen(to);
              }
              break;
            default: break;
          }
          break;
        }
        default:
          break;
      }
    }
    FollowFullScreen();
  }

  // The window follows Application::fullScreen (F11, or the game): the desktop's resolution,
  // the frame letterboxed in it as in a window.
  void FollowFullScreen() {
    const bool want = Application::fullScreen();
    if (want == fullScreen_) return;
    // The game asks for full screen as it starts. On a phone that is the portrait screen; on a
    // desktop the portrait window already is, and a landscape monitor would show a narrow frame
    // between wide bars (under a bare X server, with the pointer mapped for a screen-sized frame).
    if (want && !startRequestSeen_) {
      startRequestSeen_ = true;
      windowAsFull_ = true;
      fullScreen_ = true;
      return;
    }
    startRequestSeen_ = true;
    windowAsFull_ = false;
    if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      Log::Error(std::string("window: cannot ") + (want ? "enter" : "leave") + " full screen: " + SDL_GetError());
      Application::SetFullScreen(fullScreen_);
      return;
    }
    fullScreen_ = want;
    UpdateGeometry();
    RenderSystem::InvalidateOutput();
  }

  // Shows the frame when one was drawn since the last call; false when nothing changed.
  bool Present() {
    RenderSystem::DrawOutput();
    if (!RenderSystem::TakePresent()) return false;
    SDL_RenderPresent(renderer_);
    return true;
  }

  // The window's pixels as shown (bars included), read back from the renderer.
  bool WriteScreenshot(const std::string& path) {
    // The back buffer is undefined after a present: draw the frame again first.
    RenderSystem::InvalidateOutput();
    RenderSystem::DrawOutput();
    RenderSystem::TakePresent();
    int dw = 1, dh = 1;
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    Texture2D shot(dw, dh);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot.data().data(), dw * 4) != 0) {
      Log::Error(std::string("window: cannot read the window's pixels: ") + SDL_GetError());
      return false;
    }
    try {
      shot.WritePNG(path);
    } catch (const std::exception& e) {
      Log::Error(e.what());
      return false;
    }
    return true;
  }

  /// The display's refresh rate (0 when SDL does not know it, as under Xvfb).
  int refreshHz() const { return refreshHz_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  int refreshHz_ = 0;
  bool started_ = false, vsync_ = false, mouseDown_ = false;
  bool fullScreen_ = false;  // what the window was last switched to
  bool startRequestSeen_ = false;  // the first request was taken as met by the window
  bool windowAsFull_ = false;      // the window stands for full screen (until F11 or a change)
  float pixelsPerPoint_ = 1;
  Viewport view_;
  std::map<SDL_FingerID, int> fingers_;
};

// A frame that changed nothing is followed by a sleep until an input event, posted work (a
// user event) or the engine's next due time. Anything that ticks without showing it asks the
// engine for frames, so this bound is only a safety net.
constexpr double kIdleBackstop = 1.0;
std::string NoDisplayReason() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool virtualDriver = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
  if (!virtualDriver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no display (") + SDL_GetError() + ")";
  const int displays = SDL_GetNumVideoDisplays();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (displays < 1) return "no display (the video driver reports no screens)";
  return {};
}

GameWindow::GameWindow() : impl_(std::make_unique<Window>()) {}
GameWindow::~GameWindow() = default;
bool GameWindow::Open(const WindowOptions& options, std::string& error) { return impl_->Open(options, error); }
void GameWindow::Pump() { impl_->Pump(); }
bool GameWindow::WriteScreenshot(const std::string& path) { return impl_->WriteScreenshot(path); }

void GameWindow::PresentAndPace(std::chrono::steady_clock::time_point frameStart, double dueSeconds) {
  using Clock = std::chrono::steady_clock;
  // Never above the display's rate (60 Hz when unknown) nor the target rate. With vsync the
  // present has waited already and the due time is past.
  const int refresh = impl_->refreshHz() > 0 ? impl_->refreshHz() : 60;
  const int target = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 144;
  const double elapsed = std::chrono::duration<double>(Clock::now() - frameStart).count();
  const double paced = 1.0 / std::min(refresh, target) - elapsed;
  if (impl_->Present()) {
    if (paced > 0) std::this_thread::sleep_for(std::chrono::duration<double>(paced));
    return;
  }
  // Nothing changed: sleep until an input event or the next due time (counted from the
  // frame's start, where the engine read its clock), rounded up to whole milliseconds so the
  // frame that wakes has reached it.
  const double wait = std::max(paced, std::min(dueSeconds, kIdleBackstop) - elapsed);
  if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(wait * 1000)));
}

}  // namespace platform::sdl
