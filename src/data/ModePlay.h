#pragma once
// The play modes: each has its own palette of beats and its own loop period.
#include <cstdint>

#include "data/EnumMembers.h"

/// A play mode, as chosen on the home screen.
enum class ModePlay : int32_t { Mode1 = 0, Mode2 = 1, Mode3 = 2, Mode4 = 3, Mode5 = 4 };

/// Names of `ModePlay` as tables write them.
template <>
struct EnumMembers<ModePlay> {
  static constexpr std::array<EnumMember, 5> members{
      {{"Mode1", 0}, {"Mode2", 1}, {"Mode3", 2}, {"Mode4", 3}, {"Mode5", 4}}};
};
