// The cost of one Engine::Step with 1,000 active objects (each with a trivial OnUpdate) and
// 100 running tweens (50 restart loops of delayed calls with a per-update callback, 50 value
// loops), at 60 frames per second.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/tween.h"

namespace {

class Counter : public platform::Component {
 public:
  void OnUpdate() override { ++ticks; }
  uint64_t ticks = 0;
};

void BM_FrameLoop(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const int tweens = static_cast<int>(state.range(1));
  platform::Engine engine;
  auto& world = engine.world();
  platform::Transform* parent = nullptr;
  for (int i = 0; i < objects; ++i) {
    // Roots with 99 children each, like a scene of screens and slots.
    auto& go = world.CreateObject("obj" + std::to_string(i), i % 100 == 0 ? nullptr : parent);
    if (i % 100 == 0) parent = &go.transform();
    go.AddComponent<Counter>();
  }
  uint64_t completions = 0;
  float sink = 0;
  for (int i = 0; i < tweens; ++i) {
    if (i % 2 == 0)
      platform::Tweens::DelayedCall(0.25f + 0.01f * i, [&] { ++completions; }).SetLoops(-1).OnUpdate([&] { sink += 1; });
    else
      platform::Tweens::Virtual(0, 1, 0.5f + 0.01f * i, [&](float v) { sink += v; }).SetLoops(-1);
  }
  engine.Step(1.0 / 60);  // first frames
  for (auto _ : state) {
    engine.Step(1.0 / 60);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["objects"] = objects;
  state.counters["tweens"] = platform::Tweens::ActiveCount();
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["completions"] = static_cast<double>(completions);
}

}  // namespace

BENCHMARK(BM_FrameLoop)->Args({1000, 100})->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
