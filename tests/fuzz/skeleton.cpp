// Skeleton documents: parsed against a fixed sprite sheet; when valid, every animation is
// played looped and once through a few steps (short, long, zero) and posed. Only LoadError may
// come out of the parse, nothing out of playback.
#include "fuzz_support.h"
#include "platform/render2d.h"
#include "platform/skeleton.h"

using namespace platform;

namespace {

std::shared_ptr<const SpriteSheet> Sheet() {
  static const auto sheet = [] {
    auto s = std::make_shared<SpriteSheet>();
    s->path = "Fuzz/atlas";
    s->texture = std::make_shared<Texture2D>(8, 8, Color::White());
    for (const char* name : {"head", "body", "arm"}) {
      auto sprite = std::make_shared<Sprite>();
      sprite->name = name;
      sprite->texture = s->texture;
      sprite->w = sprite->h = 4;
      s->sprites.push_back(sprite);
    }
    return s;
  }();
  return sheet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  std::shared_ptr<SkeletonData> parsed;
  try {
    parsed = SkeletonData::Parse(lc_fuzz::Text(data, size), "fuzz.json", [](std::string_view path) {
      return path == "Fuzz/atlas" ? Sheet() : nullptr;
    });
  } catch (const LoadError&) {
    return 0;
  }
  SkeletonDataPtr skeletonData = parsed;
  Skeleton skeleton(skeletonData);
  AnimationState state(skeletonData);
  int events = 0;
  state.onEvent = [&events](const TrackEntry&, const SkeletonEvent&) { ++events; };
  for (const auto& animation : skeletonData->animations) {
    for (bool loop : {true, false}) {
      state.SetAnimation(0, animation.name, loop);
      for (float dt : {0.f, 1.f / 60, 0.75f, 1000.f}) {
        state.Update(dt);
        state.Apply(skeleton);
        skeleton.UpdateWorldTransforms();
      }
    }
  }
  return 0;
}
