#pragma once
// The counting-text effect: a number in a text climbs from a start value to a target in a
// bounded number of even steps on the game clock.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace VantorFramework {

class GameMgr;

/// Text effects hosted on the GameMgr (or a given host component).
class UltilEffect {
 public:
  /// The z position for particles.
  static constexpr float posZParticlle = -3.0f;

  /// Keeps the back reference; routines run on `host`, or on `gameMgr` when none is given.
  explicit UltilEffect(GameMgr* gameMgr, platform::Component* host = nullptr);

  GameMgr* gameMgr = nullptr;

  /// Counts `text` from `startValue` to `targetValue` over `timeEffect` seconds in at most
  /// `limitsplit` steps, showing each value through `fomattext` ("{0}" is the value);
  /// `actiontick` runs after each step but not for the final value. A text whose object has
  /// gone away is no longer written.
  platform::RoutineHandle EffectIncreaseText(platform::Text& text, int startValue, int targetValue, float timeEffect,
                                             int limitsplit, std::string fomattext,
                                             std::function<void()> actiontick = {});
  /// The same for any text, world text included: `setText` shows each value.
  platform::RoutineHandle EffectIncreaseText(std::function<void(const std::string&)> setText, int startValue,
                                             int targetValue, float timeEffect, int limitsplit, std::string fomattext,
                                             std::function<void()> actiontick = {});

  /// How many values are shown before the target: m = min(limitsplit, target - start), or 0.
  static long long StepCount(int startValue, int targetValue, int limitsplit);
  /// The i-th of the `steps` values shown before the target: i * (target - start) / steps +
  /// start in single precision, rounded half to even.
  static int StepValue(int startValue, int targetValue, long long steps, long long i);
  /// Composite formatting of one integer: "{0}", "{0:D4}" (zero padded), "{0:N0}" (grouped
  /// thousands), "{{" and "}}"; any other placeholder throws std::invalid_argument.
  static std::string FormatValue(std::string_view fomattext, int value);

 private:
  static platform::Routine ieIncreaseText(std::function<void(const std::string&)> setText, int startValue,
                                          int targetValue, float timeEffect, int limitsplit, std::string fomattext,
                                          std::function<void()> actiontick);
  platform::Component& Host() const;
  platform::Component* host_ = nullptr;
};

}  // namespace VantorFramework
