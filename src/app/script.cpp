/*
 * Turns session script text into a checked, time-ordered list of actions, and a frame-time string
 * into a generator of frame durations. LoadScript reads the file under a size cap and hands the
 * text to ParseScript, which splits each line into words and checks them against one verb table;
 * ActionName reads the same table backwards for messages. Malformed input leaves as a ScriptError,
 * so a caller gets no partial list or half-filled profile. A parsed FrameProfile carries its own
 * clock and random state, which every call of Next on a jitter profile advances.
 */
#include "app/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/log.h"

namespace loopcrew_app {
namespace {

// One row of the script grammar. ParseScript derives the expected word count from beat and
// numbers, but reads a number only when numbers is exactly 1, so a verb with two numbers needs new
// parsing code as well as a row.
struct Verb {
  const char* name;
  ActionKind kind;
  int numbers;  // integer arguments
  bool beat;    // takes a beat id first
};

constexpr Verb kVerbs[] = {
    {"mode", ActionKind::Mode, 1, false},       {"drop", ActionKind::Drop, 1, true},
    {"tap", ActionKind::Tap, 1, false},         {"mute", ActionKind::Mute, 0, false},
    {"solo", ActionKind::Solo, 0, false},       {"remove", ActionKind::Remove, 0, false},
    {"swipe", ActionKind::Swipe, 1, false},     {"restart", ActionKind::Restart, 0, false},
    {"settings", ActionKind::Settings, 0, false}, {"close", ActionKind::Close, 0, false},
    {"home", ActionKind::Home, 0, false},       {"unlock", ActionKind::Unlock, 0, true},
    {"background", ActionKind::Background, 0, false}, {"foreground", ActionKind::Foreground, 0, false},
};

// The returned words are views into s, so they last only as long as its text. Runs of blanks give
// no empty words, and counting '\r' as a blank lets files with CRLF line ends parse.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// A frame longer than a minute is no test of anything but float precision.
constexpr double kLongestFrameMs = 60000;

// A script word or profile as it may appear in an error line.
std::string Q(std::string_view s) { return "'" + platform::Log::Excerpt(s) + "'"; }

// The whole word must be consumed, so "1.5s" is refused. The isfinite test is needed because
// from_chars accepts "inf" and "nan", and a NaN would slip through later range comparisons.
bool ToDouble(std::string_view w, double& out) {
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  return ec == std::errc() && p == w.data() + w.size() && std::isfinite(out);
}

// A value too large for int is an error, not a wrapped number. A leading minus is accepted, so
// callers that need a non-negative number check the sign themselves.
bool ToInt(std::string_view w, int& out) {
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  return ec == std::errc() && p == w.data() + w.size();
}

}  // namespace

const char* ActionName(ActionKind kind) {
  for (const auto& v : kVerbs)
    if (v.kind == kind) return v.name;
  return "?";
}

std::vector<ScriptAction> ParseScript(std::string_view text, const std::string& name) {
  std::vector<ScriptAction> actions;
  int lineNo = 0;
  double last = 0;
  size_t pos = 0;
  // pos may equal the text size once: for text ending in a newline, that pass sees one last empty
  // line, which adds no action.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // The cut comes before the split, so a comment may follow an action on its line. A '#' inside
    // a word ends the line too.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto words = Words(line);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    // Builds the error without throwing it; each caller writes the throw, so the exit is visible
    // there.
    auto fail = [&](const std::string& why) {
      return ScriptError(name + ":" + std::to_string(lineNo) + ": " + why);
    };
    ScriptAction a;
    a.line = lineNo;
    if (!ToDouble(words[0], a.time) || a.time < 0) throw fail("expected a time in seconds, got " + Q(words[0]));
    if (a.time > kLongestSession)
      throw fail("time " + Q(words[0]) + " is past the longest session, " + std::to_string(int(kLongestSession)) + " s (a week)");
    // Equal times are allowed and keep file order. ScriptRun::BeforeFrame relies on this ordering:
    // it stops at the first action not yet due and never looks past it.
    if (a.time < last) throw fail("time goes back (" + Q(words[0]) + " after " + std::to_string(last) + ")");
    last = a.time;
    if (words.size() < 2) throw fail("missing action after the time");
    const Verb* verb = nullptr;
    for (const auto& v : kVerbs)
      if (words[1] == v.name) verb = &v;
    if (!verb) throw fail("unknown action " + Q(words[1]));
    a.kind = verb->kind;
    // The time and the verb are the first two words. "2.0 drop kick 3" needs 2 + 1 + 1 = 4 words,
    // "2.0 mute" just 2; the message subtracts those two again.
    size_t expected = 2 + (verb->beat ? 1 : 0) + static_cast<size_t>(verb->numbers);
    if (words.size() != expected)
      throw fail(std::string("'") + verb->name + "' takes " + std::to_string(expected - 2) + " argument(s)");
    // w steps over the beat when there is one, so the number is words[3] for drop and words[2] for
    // tap. The count check above keeps both indexes in range.
    size_t w = 2;
    if (verb->beat) a.beat = std::string(words[w++]);
    if (verb->numbers == 1) {
      if (!ToInt(words[w], a.number) || a.number < 0)
        throw fail("expected a non-negative number, got " + Q(words[w]));
      // Only the mode has a fixed upper bound here. Slot numbers depend on the stage layout and
      // are checked in session.cpp by CheckTargets.
      if (a.kind == ActionKind::Mode && (a.number < 1 || a.number > 5)) throw fail("mode must be 1 to 5");
    }
    actions.push_back(std::move(a));
    if (end == text.size()) break;
  }
  return actions;
}

std::vector<ScriptAction> LoadScript(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ScriptError(file + ": cannot open the script: " + std::strerror(errno));
  struct stat st {};
  // Opening a folder read-only succeeds on POSIX systems, so it has to be caught here to get a
  // clear message.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw ScriptError(file + ": is a folder, not a script");
  }
  // Read one byte past the cap, so a longer file (or an endless device) is refused, not cut.
  std::string text;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may overwrite errno, so the cause of the failed read is kept first.
      const int err = errno;
      ::close(fd);
      throw ScriptError(file + ": cannot read the script: " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    // Checked after every chunk, so the text exceeds the cap by at most one 64 KiB buffer before
    // it is refused. A file of exactly kMaxScriptBytes passes.
    if (text.size() > kMaxScriptBytes) {
      ::close(fd);
      throw ScriptError(file + ": more than " + std::to_string(kMaxScriptBytes >> 20) + " MiB, too long for a script");
    }
  }
  ::close(fd);
  return ParseScript(text, file);
}

FrameProfile FrameProfile::Parse(std::string_view text) {
  auto fail = [&](const std::string& why) { return ScriptError("frame times " + Q(text) + ": " + why); };
  FrameProfile p;
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Even an empty text yields one (empty) part, so parts[0] below exists.
  while (true) {
    size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  auto value = [&](std::string_view part, std::string_view key) -> std::string_view {
    if (part.substr(0, key.size()) != key) throw fail("expected '" + std::string(key) + "'");
    return part.substr(key.size());
  };
  if (parts[0].starts_with("fps:")) {
    double fps = 0;
    // fps stands alone: any further comma part is refused. "fps:50" gives a fixed frame of 0.02 s.
    if (parts.size() != 1 || !ToDouble(value(parts[0], "fps:"), fps) || fps <= 0 || fps > 10000)
      throw fail("fps must be a positive number");
    p.fixedDt_ = 1.0 / fps;
    return p;
  }
  auto range = value(parts[0], "jitter:");
  auto dash = range.find('-');
  // The first dash separates the bounds, so "jitter:10-40" gives 10 and 40, while a leading minus
  // leaves MIN empty and is refused. MIN equal to MAX is allowed.
  if (dash == std::string_view::npos || !ToDouble(range.substr(0, dash), p.minMs_) ||
      !ToDouble(range.substr(dash + 1), p.maxMs_) || p.minMs_ <= 0 || p.maxMs_ < p.minMs_ || p.maxMs_ > kLongestFrameMs)
    throw fail("jitter needs MIN-MAX milliseconds with 0 < MIN <= MAX <= 60000");
  p.fixed_ = false;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].starts_with("stall:")) {
      auto s = value(parts[i], "stall:");
      auto slash = s.find('/');
      if (slash == std::string_view::npos || !ToDouble(s.substr(0, slash), p.stallMs_) ||
          !ToDouble(s.substr(slash + 1), p.stallEvery_) || p.stallMs_ <= 0 || p.stallEvery_ <= 0 ||
          p.stallMs_ > kLongestFrameMs)
        throw fail("stall needs MS/EVERY, both positive, MS at most 60000");
      // The first stall is due after one full interval, not on the first frame.
      p.nextStall_ = p.stallEvery_;
    } else if (parts[i].starts_with("seed:")) {
      int seed = 0;
      if (!ToInt(value(parts[i], "seed:"), seed)) throw fail("seed must be an integer");
      p.rng_.seed(static_cast<uint64_t>(seed));
    } else {
      throw fail("unknown part " + Q(parts[i]));
    }
  }
  return p;
}

// A stall is decided by the profile's clock at the start of the frame. The next one is counted
// from the planned time, not the actual one, so lateness does not add up: with "stall:200/2" the
// first frame starting at or after 2 s lasts 0.2 s, and the next stall is due at 4 s. A stall
// frame draws no random number.
double FrameProfile::Next() {
  if (fixed_) return fixedDt_;
  double ms;
  if (stallEvery_ > 0 && clock_ >= nextStall_) {
    ms = stallMs_;
    nextStall_ += stallEvery_;
  } else {
    ms = std::uniform_real_distribution<double>(minMs_, maxMs_)(rng_);
  }
  clock_ += ms / 1000.0;
  return ms / 1000.0;
}

}  // namespace loopcrew_app
