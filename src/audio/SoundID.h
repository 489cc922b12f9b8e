#pragma once
// The named sounds of the audio manager.
#include <cstdint>

/// A sound with one emitter created at start-up.
enum class SoundID : int32_t { ClickButton = 0, BackgroundMusicHome = 1 };

namespace VantorFramework {
using ::SoundID;
}  // namespace VantorFramework
