/*
 * Counts a number up in a text with a coroutine. EffectIncreaseText checks the format and starts
 * ieIncreaseText on the host; that routine shows one formatted value per step, waits between steps
 * and ends on the exact target. StepCount and StepValue do the arithmetic and keep no state. A
 * target at or below the start gives no steps, so only the target is shown.
 */
#include "resources/UltilEffect.h"

#include <cmath>
#include <stdexcept>

#include "core/GameMgr.h"

namespace VantorFramework {

UltilEffect::UltilEffect(GameMgr* gameMgr_, platform::Component* host) : gameMgr(gameMgr_), host_(host) {}

// An explicit host wins over the GameMgr; with neither, starting an effect throws.
platform::Component& UltilEffect::Host() const {
  if (host_) return *host_;
  if (gameMgr) return *gameMgr;
  throw std::logic_error("UltilEffect has neither a GameMgr nor a host for its routines");
}

long long UltilEffect::StepCount(int startValue, int targetValue, int limitsplit) {
  // Widened first because the difference of two ints can overflow int: from -2000000000 to
  // 2000000000 it is 4000000000.
  const long long difference = static_cast<long long>(targetValue) - startValue;
  // From 0 to 100 with limit 20 this gives 20 steps, from 0 to 5 it gives 5, and from 10 to 3, or
  // with a negative limit, 0.
  return std::max(0LL, std::min<long long>(limitsplit, difference));
}

// `steps` must not be 0; ieIncreaseText calls this only inside its loop, where it is at least 1.
// From 0 to 10 in 4 steps the raw values 0, 2.5, 5 and 7.5 become 0, 2, 5 and 8.
int UltilEffect::StepValue(int startValue, int targetValue, long long steps, long long i) {
  const long long difference = static_cast<long long>(targetValue) - startValue;
  const float value =
      static_cast<float>(i) * static_cast<float>(difference) / static_cast<float>(steps) + static_cast<float>(startValue);
  // Ties go to the even neighbour in the default rounding mode.
  return static_cast<int>(std::nearbyint(value));
}

// Scans once from left to right. Doubled braces are tested before placeholders, so "{{0}}" yields
// the literal text "{0}".
std::string UltilEffect::FormatValue(std::string_view fomattext, int value) {
  std::string out;
  for (size_t i = 0; i < fomattext.size(); ++i) {
    const char c = fomattext[i];
    if (c == '{' && i + 1 < fomattext.size() && fomattext[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '}' && i + 1 < fomattext.size() && fomattext[i + 1] == '}') {
      out += '}';
      ++i;
      continue;
    }
    // The brace that ends a placeholder never gets here, because the scan jumps past it.
    if (c == '}') throw std::invalid_argument("format '" + std::string(fomattext) + "': unmatched '}'");
    if (c != '{') {
      out += c;
      continue;
    }
    const size_t close = fomattext.find('}', i);
    if (close == std::string_view::npos)
      throw std::invalid_argument("format '" + std::string(fomattext) + "': unclosed '{'");
    const std::string_view item = fomattext.substr(i + 1, close - i - 1);
    const size_t colon = item.find(':');
    // Without a colon the whole item is compared, since substr accepts npos as a length.
    if (item.substr(0, colon) != "0")
      throw std::invalid_argument("format '" + std::string(fomattext) + "': only {0} has a value");
    std::string text = std::to_string(value);
    if (colon != std::string_view::npos) {
      const std::string_view formatSpec = item.substr(colon + 1);
      // Upper-casing lets "d4" work like "D4". An empty specifier, as in "{0:}", becomes '?' and
      // ends in the unknown format error.
      const char kind =
          formatSpec.empty() ? '?' : static_cast<char>(std::toupper(static_cast<unsigned char>(formatSpec[0])));
      const std::string_view digits = formatSpec.empty() ? formatSpec : formatSpec.substr(1);
      int precision = 0;
      for (char d : digits) {
        // The limit is tested before the next digit is added, so 999 is the largest precision
        // accepted and the int cannot overflow.
        if (d < '0' || d > '9' || precision > 99)
          throw std::invalid_argument("format '" + std::string(fomattext) + "': bad precision in {" +
                                      std::string(item) + "}");
        precision = precision * 10 + (d - '0');
      }
      const bool negative = value < 0;
      // Padding and grouping work on the magnitude, so the sign takes no digit place: -5 with D3
      // gives "-005". Widening before the negation covers the smallest int.
      std::string digitsText = std::to_string(negative ? -static_cast<long long>(value) : value);
      if (kind == 'D') {
        if (static_cast<int>(digitsText.size()) < precision)
          digitsText.insert(0, static_cast<size_t>(precision) - digitsText.size(), '0');
      } else if (kind == 'N') {
        // Commas go in from the right, which keeps the remaining positions valid: 1234567 becomes
        // 1234,567 and then 1,234,567.
        for (int pos = static_cast<int>(digitsText.size()) - 3; pos > 0; pos -= 3) digitsText.insert(pos, ",");
        if (precision > 0) digitsText += "." + std::string(static_cast<size_t>(precision), '0');
      } else {
        throw std::invalid_argument("format '" + std::string(fomattext) + "': unknown format {" + std::string(item) +
                                    "}");
      }
      text = (negative ? "-" : "") + digitsText;
    }
    out += text;
    i = close;
  }
  return out;
}

platform::RoutineHandle UltilEffect::EffectIncreaseText(platform::Text& text, int startValue, int targetValue,
                                                        float timeEffect, int limitsplit, std::string fomattext,
                                                        std::function<void()> actiontick) {
  platform::ComponentRef<platform::Text> ref(&text);
  // The reference is asked again at each write because the routine can outlive the text. In that
  // case it keeps counting and calling `actiontick`.
  return EffectIncreaseText(
      [ref](const std::string& value) {
        if (auto* t = ref.get()) t->text = value;
      },
      startValue, targetValue, timeEffect, limitsplit, std::move(fomattext), std::move(actiontick));
}

platform::RoutineHandle UltilEffect::EffectIncreaseText(std::function<void(const std::string&)> setText, int startValue,
                                                        int targetValue, float timeEffect, int limitsplit,
                                                        std::string fomattext, std::function<void()> actiontick) {
  // A bad format fails here, in the caller, rather than inside a later frame.
  (void)FormatValue(fomattext, targetValue);
  return platform::StartRoutine(Host(), ieIncreaseText(std::move(setText), startValue, targetValue, timeEffect,
                                                       limitsplit, std::move(fomattext), std::move(actiontick)));
}

// The parameters are taken by value so that the coroutine frame owns them across each wait;
// references could dangle once the caller has returned.
platform::Routine UltilEffect::ieIncreaseText(std::function<void(const std::string&)> setText, int startValue,
                                              int targetValue, float timeEffect, int limitsplit, std::string fomattext,
                                              std::function<void()> actiontick) {
  // Each value is worked out when it is shown: a count of 1e8 steps holds no list of them.
  const long long steps = StepCount(startValue, targetValue, limitsplit);
  // 2 seconds over 20 steps waits 0.1 seconds after each; the test avoids dividing by zero.
  const double stepDelay = steps == 0 ? 0.0 : static_cast<double>(timeEffect) / static_cast<double>(steps);
  for (long long i = 0; i < steps; ++i) {
    setText(FormatValue(fomattext, StepValue(startValue, targetValue, steps, i)));
    if (actiontick) actiontick();
    co_await platform::WaitForSeconds{stepDelay};
  }
  // Writes the target itself, not a computed step, so single-precision rounding cannot affect the
  // last number.
  setText(FormatValue(fomattext, targetValue));
}

}  // namespace VantorFramework
