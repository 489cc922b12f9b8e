// The session script and frame-time profile readers behind `loopcrew play`.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/script.h"

using namespace loopcrew_app;

namespace {
// Feeds session scripts and frame-time profiles to their parsers and checks the values that come
// out, or the ScriptError that refuses them. Most refusals are tables of bad text and message
// fragment, which ExpectRefused runs one by one through the parse callable it is given. The tests
// for files on disk and for hostile words need other checks on the message, so they carry their
// own try/catch. In each of these loops an accepted text is recorded as a failure, because a
// parser that threw nothing would otherwise pass.
struct Refusal {
  const char* text;
  const char* message;
};

// Each text is refused with a ScriptError whose message holds `message` (and, for profiles,
// the text itself).
template <class Parse>
void ExpectRefused(std::initializer_list<Refusal> cases, Parse parse, bool namesText) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse(c.text);
      // Non-fatal, so the remaining rows still run. An exception of another type is not caught
      // here and ends the test.
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // Script errors quote just the offending word, so script tests pass false; profile errors
      // must repeat the whole text.
      if (namesText) {
        EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      }
    }
  }
}
}  // namespace

TEST(SessionScript, ReadsEveryVerbWithItsArguments) {
  const auto actions = ParseScript(
      "# warm-up\n"
      "0 mode 3\n"
      "0.5 drop beat_kick 2   # a trailing comment\n"
      "\n"
      "1.25\ttap 2\r\n"
      "2 unlock beat_pad\n"
      "2 swipe 0\n"
      "3 background",
      "s.txt");
  // Fatal, since the indexes up to 5 below would read past a shorter result.
  ASSERT_EQ(actions.size(), 6u);
  EXPECT_EQ(actions[0].kind, ActionKind::Mode);
  EXPECT_EQ(actions[0].number, 3);
  EXPECT_EQ(actions[1].kind, ActionKind::Drop);
  EXPECT_EQ(actions[1].beat, "beat_kick");
  EXPECT_EQ(actions[1].number, 2);
  EXPECT_EQ(actions[1].line, 3);
  EXPECT_DOUBLE_EQ(actions[2].time, 1.25);
  EXPECT_EQ(actions[3].beat, "beat_pad");
  EXPECT_EQ(actions[5].kind, ActionKind::Background);
  EXPECT_EQ(actions[5].line, 8);
}

TEST(SessionScript, MalformedLinesNameTheFileLineAndReason) {
  // Time may stand still, as the two actions at 2 s in the test above show, but not go back. 'inf'
  // is refused although it reads as a floating-point number, and 99999999999 does not fit a 32-bit
  // int.
  ExpectRefused(
      {
          {"0 mode 1\nsoon tap 1", "s.txt:2: expected a time in seconds, got 'soon'"},
          {"-1 tap 1", "s.txt:1: expected a time"},
          {"inf tap 1", "s.txt:1: expected a time"},
          {"2 tap 1\n1 tap 1", "s.txt:2: time goes back"},
          {"1", "s.txt:1: missing action"},
          {"1 dance", "s.txt:1: unknown action 'dance'"},
          {"1 drop 2", "s.txt:1: 'drop' takes 2 argument(s)"},
          {"1 mute 2", "s.txt:1: 'mute' takes 0 argument(s)"},
          {"1 tap -2", "s.txt:1: expected a non-negative number, got '-2'"},
          {"1 tap 99999999999", "s.txt:1: expected a non-negative number"},
          {"1 mode 6", "s.txt:1: mode must be 1 to 5"},
      },
      [](const char* text) { (void)ParseScript(text, "s.txt"); }, false);
}

TEST(FrameProfile, FixedJitteredAndStalledFrames) {
  auto fixed = FrameProfile::Parse("fps:50");
  EXPECT_DOUBLE_EQ(fixed.Next(), 0.02);

  // Frames of 8 to 50 ms, with a 300 ms stall for every second of them.
  auto jitter = FrameProfile::Parse("jitter:8-50,stall:300/1,seed:4");
  double clock = 0;
  int stalls = 0;
  for (int i = 0; i < 200; ++i) {
    const double dt = jitter.Next();
    clock += dt;
    // A jittered frame is at most 0.05 s, so a value of exactly 0.3 can only be a stall.
    if (dt == 0.3) ++stalls;
    else EXPECT_TRUE(dt >= 0.008 && dt <= 0.05) << dt;
  }
  // One stall for every second of frames, give or take the one in progress.
  EXPECT_NEAR(stalls, clock, 1.0);

  // The same seed gives the same frames.
  auto a = FrameProfile::Parse("jitter:8-50,seed:9"), b = FrameProfile::Parse("jitter:8-50,seed:9");
  // Compared exactly, not within a tolerance: a seeded run must be repeatable to the last bit.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Next(), b.Next());
}

TEST(FrameProfile, BadProfilesAreRefusedWithTheReason) {
  // In the second row everything after 'fps:' is taken as the number, so a fixed rate accepts no
  // further parts.
  ExpectRefused(
      {
          {"fps:0", "fps must be a positive number"},
          {"fps:60,seed:1", "fps must be a positive number"},
          {"jitter:50-8", "0 < MIN <= MAX"},
          {"jitter:0-8", "0 < MIN <= MAX"},
          {"jitter:8", "MIN-MAX"},
          {"jitter:1-1e300", "MAX <= 60000"},
          {"jitter:8-50,stall:300", "stall needs MS/EVERY"},
          {"jitter:8-50,stall:1e9/60", "MS at most 60000"},
          {"jitter:8-50,seed:x", "seed must be an integer"},
          {"jitter:8-50,wobble:3", "unknown part 'wobble:3'"},
          {"steady", "expected 'jitter:'"},
      },
      [](const char* text) { (void)FrameProfile::Parse(text); }, true);
}

TEST(SessionScript, FilesThatAreNoScriptAreRefusedBeforeReading) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"/", "/: is a folder, not a script"},
      // Endless: read up to the cap, then refused rather than read on.
      {"/dev/zero", "/dev/zero: more than 16 MiB, too long for a script"},
      {"/no/such/script", "/no/such/script: cannot open the script"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      LoadScript(c.file);
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SessionScript, TimesPastAWeekAreRefused) {
  // The limit is inclusive: 7 * 24 * 3600 = 604800 s is accepted below, one second more is not.
  // 1e308 is still a finite double, so it is the range check that has to stop it.
  ExpectRefused({{"1e308 tap 0", "past the longest session, 604800 s"}, {"604801 home", "past the longest session"}},
                [](const char* t) { ParseScript(t, "s.txt"); }, false);
  EXPECT_EQ(ParseScript("604800 home", "s.txt").size(), 1u);
}

TEST(SessionScript, ErrorsQuoteHostileWordsShortAndEscaped) {
  const std::string huge(10 << 20, 'x');
  // A 10 MiB word as the action, the same as the time, and an action holding terminal control
  // characters.
  const std::string cases[] = {"0 " + huge, huge + " tap 0", "0 \x1b[2J\x07 tap"};
  for (const auto& text : cases) {
    try {
      ParseScript(text, "s.txt");
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      const std::string what = e.what();
      // The bound covers the whole message, file name and reason included, so a huge word has to
      // be shortened before it is quoted.
      EXPECT_LE(what.size(), 200u);
      // Counts bytes outside printable ASCII; even a line break in the message would fail.
      EXPECT_EQ(std::count_if(what.begin(), what.end(), [](unsigned char c) { return c < 0x20 || c >= 0x7f; }), 0);
    }
  }
  try {
    ParseScript("0 \x1b[2J\x07", "s.txt");
    ADD_FAILURE() << "accepted";
  } catch (const ScriptError& e) {
    // The doubled backslashes stand for the visible characters \x1b, not for the escape byte
    // itself.
    EXPECT_NE(std::string(e.what()).find("'\\x1b[2J\\x07'"), std::string::npos) << e.what();
  }
}
