// Session scripts and frame-time profiles. Only ScriptError may come out; a parsed script keeps
// its promises (times finite, never going back; modes 1 to 5) and a profile gives finite,
// positive frame durations.
#include <cmath>

#include "app/script.h"
#include "fuzz_support.h"

using namespace loopcrew_app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto text = lc_fuzz::Text(data, size);
  const auto newline = text.find('\n');
  const auto profile = text.substr(0, newline);
  try {
    auto p = FrameProfile::Parse(profile);
    for (int i = 0; i < 64; ++i) {
      const double dt = p.Next();
      if (!std::isfinite(dt) || dt <= 0) lc_fuzz::Broken("a frame duration that is not finite and positive");
    }
  } catch (const ScriptError&) {
  }
  try {
    double last = 0;
    for (const auto& a : ParseScript(text, "fuzz.script")) {
      if (!std::isfinite(a.time) || a.time < last) lc_fuzz::Broken("script times not finite and in order");
      if (a.kind == ActionKind::Mode && (a.number < 1 || a.number > 5)) lc_fuzz::Broken("mode outside 1 to 5");
      if ((a.kind == ActionKind::Drop || a.kind == ActionKind::Unlock) && a.beat.empty())
        lc_fuzz::Broken("a drop or unlock without a beat");
      last = a.time;
    }
  } catch (const ScriptError&) {
  }
  return 0;
}
