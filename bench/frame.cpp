// The cost of one frame (update, layout, building the drawing, drawing it) of a screen with
// 200 UI elements (a grid of 150 images with sprites and 50 labels) over 50 world sprites, at
// 540 x 1260 pixels, drawn as the window draws: through an SDL renderer. Software: SDL's
// software renderer onto a surface (the window's fallback, and what screenshots use). OpenGL:
// a hidden window's OpenGL renderer, when a display and GL are there (Mesa's llvmpipe here).
//
//   BM_FrameStill       nothing moves: the frame is built, found equal, and not drawn
//   BM_FrameMoving      every world sprite turns a little each frame, as dancing characters do
//   BM_FrameRedrawn     the whole frame drawn every frame (a window that lost its picture)
//   BM_FrameWithoutRender  no renderer at all (headless sessions without screenshots)
//
// Figures (540 x 1260, shared 15-core machine under load; wall ms per frame):
//   before, the CPU rasteriser with its span cache and two threads (80367f1):
//     still screen (drawn anyway) 2.9, every sprite turning 18.1, no renderer 0.041
//   after, SDL's software renderer: still 0.09-0.12 (not drawn), turning 11.0-11.9, whole
//     redraw 9.9-10.4; OpenGL (Mesa llvmpipe, no GPU): still 0.11-0.16, turning 3.3-7.3
//     (2.6-2.8 of them on this thread), whole redraw 4.1-7.2; no renderer 0.047-0.049
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/engine.h"
#include "platform/render2d.h"
#include "platform/ui.h"

namespace {

using namespace platform;

constexpr int kW = 540, kH = 1260;

// Where the frame is drawn: a software renderer on a surface, or a hidden GL window.
struct Output {
  SDL_Surface* surface = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  explicit Output(bool gl) {
    if (!gl) {
      surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
      renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
      return;
    }
    if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    window = SDL_CreateWindow("bench_frame", 0, 0, kW, kH, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  }
  ~Output() {
    RenderSystem::AttachOutput(nullptr);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
  }
};

struct Scene {
  Engine engine;
  std::vector<GameObject*> sprites;
  explicit Scene(SDL_Renderer* output) {
    AttachPresentation(engine);
    RenderSystem::SetEnabled(output != nullptr);
    RenderSystem::AttachOutput(output);
    RenderSystem::SetOutputViewport(0, 0, kW, kH);
    Screen::SetSize(kW, kH);
    auto& world = engine.world();
    auto& camGo = world.CreateObject("Main Camera");
    camGo.tag = "MainCamera";
    camGo.transform().localPosition = {0, 0, -10};
    camGo.AddComponent<Camera>().orthographicSize = 5;
    auto tex = std::make_shared<Texture2D>(128, 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) tex->SetPixel(x, y, {x / 127.f, y / 127.f, 0.5f, (x + y) % 7 ? 1.f : 0.5f});
    auto sprite = Sprite::Create(tex, 100);
    for (int i = 0; i < 50; ++i) {
      auto& go = world.CreateObject("sprite");
      go.transform().localPosition = {-2.f + (i % 5), -4.f + (i / 5) * 0.8f, 0};
      go.transform().localEulerAngles = {0, 0, float(i * 7)};
      auto& r = go.AddComponent<SpriteRenderer>();
      r.sprite = sprite;
      r.sortingOrder = i;
      if (i % 3 == 0) r.material().SetFloat("_FillPhase", 0.5f);
      sprites.push_back(&go);
    }
    auto& canvasGo = world.CreateObject("Canvas");
    canvasGo.transform().isRect = true;
    canvasGo.AddComponent<Canvas>();
    auto& grid = world.CreateObject("grid", &canvasGo.transform());
    grid.transform().isRect = true;
    grid.transform().rect.anchorMin = {0, 0};
    grid.transform().rect.anchorMax = {1, 1};
    grid.transform().rect.sizeDelta = {0, 0};
    auto& layout = grid.AddComponent<LayoutGroup>();
    layout.kind = LayoutGroup::Kind::Grid;
    layout.cellSize = {100, 100};
    layout.spacing = {8, 8};
    for (int i = 0; i < 200; ++i) {
      auto& e = world.CreateObject("element", &grid.transform());
      e.transform().isRect = true;
      if (i % 4 == 3) {
        auto& t = e.AddComponent<Text>();
        t.text = "beat " + std::to_string(i);
        t.fontSize = 28;
      } else {
        auto& img = e.AddComponent<Image>();
        img.sprite = sprite;
        if (i % 2) e.AddComponent<Button>();
      }
    }
    engine.Step(1.0 / 60);
    RenderSystem::TakePresent();
  }
  ~Scene() { DetachPresentation(engine); }
  // One frame; true when it was drawn.
  bool Frame() {
    engine.Step(1.0 / 60);
    return RenderSystem::TakePresent();
  }
};

enum class Motion { Still, Moving, Redrawn };

void Run(benchmark::State& state, bool gl, Motion motion) {
  Output out(gl);
  if (!out.renderer) {
    state.SkipWithError(gl ? "no OpenGL renderer here (needs DISPLAY and Mesa)" : "no software renderer");
    return;
  }
  Scene scene(out.renderer);
  int64_t drawn = 0;
  for (auto _ : state) {
    if (motion == Motion::Moving)
      for (auto* go : scene.sprites) go->transform().localEulerAngles.z += 1.5f;
    if (motion == Motion::Redrawn) RenderSystem::InvalidateOutput();
    drawn += scene.Frame();
    SDL_RenderFlush(out.renderer);  // the drawing done, as a present would wait for it
  }
  state.counters["drawn"] = benchmark::Counter(static_cast<double>(drawn) / static_cast<double>(state.iterations()));
}

void BM_FrameStill(benchmark::State& s) { Run(s, s.range(0) != 0, Motion::Still); }
void BM_FrameMoving(benchmark::State& s) { Run(s, s.range(0) != 0, Motion::Moving); }
void BM_FrameRedrawn(benchmark::State& s) { Run(s, s.range(0) != 0, Motion::Redrawn); }
// Argument 0: SDL's software renderer; 1: OpenGL.
BENCHMARK(BM_FrameStill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMoving)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRedrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutRender(benchmark::State& state) {
  Scene scene(nullptr);
  for (auto _ : state) scene.engine.Step(1.0 / 60);
}
BENCHMARK(BM_FrameWithoutRender)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
