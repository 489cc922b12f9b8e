// The cost of one frame (update, layout, render) of a screen with 200 UI elements (a grid of
// 150 images with sprites and 50 labels) over 50 world sprites, on the headless backend at
// 540 x 1260 pixels. Also the render alone, and a frame whose world sprites all turn a little
// every frame, as dancing characters do, so none of them is drawn as it was the frame before.
//
// Figures (540 x 1260, shared 2-core machine; wall ms per frame, three runs each):
//   before the span cache and the second raster thread:  BM_Frame 32.7 / 34.2 / 32.6,
//                                                        BM_FrameMoving 32.6 / 35.0 / 45.4
//   after:                                               BM_Frame 3.6 / 3.0 / 3.6,
//                                                        BM_FrameMoving 13.7 / 12.0 / 12.5
// Instructions per frame under callgrind (both threads, steady state, frames 3 to 6):
//   before 306.0 M (static) and 306.1 M (moving); after 48.4 M and 203.1 M.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/render2d.h"
#include "platform/ui.h"

namespace {

using namespace platform;

struct Scene {
  Engine engine;
  std::vector<GameObject*> sprites;
  explicit Scene(bool render) {
    AttachPresentation(engine);
    RenderSystem::SetEnabled(render);
    Screen::SetSize(540, 1260);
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
  }
  ~Scene() { DetachPresentation(engine); }
};

void BM_Frame(benchmark::State& state) {
  Scene scene(true);
  for (auto _ : state) scene.engine.Step(1.0 / 60);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

void BM_FrameMoving(benchmark::State& state) {
  Scene scene(true);
  for (auto _ : state) {
    for (auto* go : scene.sprites) go->transform().localEulerAngles.z += 1.5f;
    scene.engine.Step(1.0 / 60);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameMoving)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutRender(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) scene.engine.Step(1.0 / 60);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameWithoutRender)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
