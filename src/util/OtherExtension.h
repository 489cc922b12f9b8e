#pragma once
// Colours with chosen channels replaced. The keep-marker is any value outside the channel's
// range: outside 0..255 for 8-bit colours, outside 0..1 for float colours.
#include <cstdint>

#include "platform/math.h"

namespace VantorFramework {

/// An 8-bit RGBA colour.
struct Color32 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Color32&) const = default;
};

/// Static helpers over colours.
class OtherExtension {
 public:
  OtherExtension() = delete;
  /// `c` with every channel given in 0..255 replaced.
  static Color32 ChangeMember(Color32 c, int r = -1, int g = -1, int b = -1, int a = -1) {
    auto pick = [](uint8_t old, int v) { return v >= 0 && v <= 255 ? static_cast<uint8_t>(v) : old; };
    return {pick(c.r, r), pick(c.g, g), pick(c.b, b), pick(c.a, a)};
  }
  /// `c` with every channel given in 0..1 replaced.
  static platform::Color ChangeMember(platform::Color c, float r = -1, float g = -1, float b = -1, float a = -1) {
    auto pick = [](float old, float v) { return v >= 0.f && v <= 1.f ? v : old; };
    return {pick(c.r, r), pick(c.g, g), pick(c.b, b), pick(c.a, a)};
  }
};

}  // namespace VantorFramework
