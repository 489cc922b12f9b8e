// The service settings file: good lines, unknown keys and bad values, and secrets kept out of
// every report and log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/service_settings.h"
#include "../support/test_dir.h"
#include "../support/test_world.h"

using platform::ServiceSettings;

TEST(ServiceSettings, EachProblemNamesItsLineAndTheLineIsIgnored) {
  const std::string sdkKey(86, 'K');
  const std::string text =
      "# comment\n"
      "\n"
      "applovin.interstitial.unit.android = 0123456789abcdef\n"  // 3
      "applovin.rewarded.unit.android = 0123456789ABCDEF\n"      // 4: upper case
      "no_such_key = 1\n"                                        // 5: unknown, never echoed
      "admob.interstitial.fill = 1.5\n"                          // 6
      "just text\n"                                              // 7
      "applovin.sdk_key = " + sdkKey + "\n"                      // 8
      "attribution.app_token = SECRET-TOKEN\n"                   // 9: bad, must not be echoed
      "admob.banner.unit.android = abcdefghij-1234567890123456/1234567890\n"  // 10
      "remote_config.url = ftp://example.org\n";                 // 11
  std::vector<std::string> problems;
  const auto s = ServiceSettings::Parse(text, "services.ini", problems);
  ASSERT_EQ(problems.size(), 6u);
  EXPECT_EQ(problems[0].rfind("services.ini:4: bad value '0123456789ABCDEF'", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1], "services.ini:5: unknown key (not shown, 11 characters); line ignored");
  EXPECT_EQ(problems[2].rfind("services.ini:6: ", 0), 0u);
  EXPECT_EQ(problems[3], "services.ini:7: expected key = value");
  EXPECT_EQ(problems[4].rfind("services.ini:9: bad value for 'attribution.app_token' (not shown)", 0), 0u) << problems[4];
  EXPECT_EQ(problems[5].rfind("services.ini:11: ", 0), 0u);
  for (const auto& p : problems) EXPECT_EQ(p.find("SECRET"), std::string::npos);

  EXPECT_EQ(s.Get("applovin.interstitial.unit.android"), "0123456789abcdef");
  // A refused value leaves the default in place. Comparing with a fresh ServiceSettings keeps the
  // test right when that default changes.
  EXPECT_EQ(s.Get("applovin.rewarded.unit.android"), ServiceSettings().Get("applovin.rewarded.unit.android"));
  EXPECT_EQ(s.GetNumber("admob.interstitial.fill"), 1.0);
  EXPECT_EQ(s.Get("applovin.sdk_key"), sdkKey);
  EXPECT_EQ(s.Get("admob.banner.unit.android"), "abcdefghij-1234567890123456/1234567890");
  EXPECT_EQ(s.Get("remote_config.url"), "");
}

TEST(ServiceSettings, DefaultsHaveTheDocumentedFormsAndDifferPerPlatform) {
  const ServiceSettings s;
  for (const auto& k : ServiceSettings::Keys()) {
    ServiceSettings copy;
    EXPECT_EQ(copy.Set(k.key, k.defaultValue), "") << k.key << " default must pass its own check";
  }
  // Each name gets both platform suffixes; an Android id pasted into the iOS default fails here.
  for (const char* f : {"applovin.banner", "applovin.interstitial", "applovin.rewarded", "applovin.app_open", "admob.banner",
                        "admob.collapsible", "admob.interstitial", "admob.rewarded"})
    EXPECT_NE(s.Get(std::string(f) + ".unit.android"), s.Get(std::string(f) + ".unit.ios")) << f;
}

TEST(ServiceSettings, LoadingLogsProblemsWithoutTheSecrets) {
  // Must exist before Load, since it collects the log lines that the checks read.
  lc_test::TestWorld tw;
  const auto file = std::filesystem::temp_directory_path() / ("lc-settings-" + std::to_string(::getpid()) + ".ini");
  {
    // The inner block closes the stream, which flushes it, before Load opens the file.
    std::ofstream out(file);
    out << "applovin.sdk_key = short-secret\nattribution.app_token = abcdefghijkl\nbogus=1\n";
  }
  const auto s = ServiceSettings::Load(file);
  std::filesystem::remove(file);
  EXPECT_EQ(tw.Errors().size(), 2u);
  for (const auto& line : tw.LogLines()) {
    EXPECT_EQ(line.text.find("short-secret"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("abcdefghijkl"), std::string::npos) << line.text;
  }
  EXPECT_EQ(s.Get("attribution.app_token"), "abcdefghijkl");
  EXPECT_EQ(tw.CountLines(":1: bad value for 'applovin.sdk_key' (not shown)"), 1);
  EXPECT_EQ(tw.CountLines(":3: unknown key (not shown, 5 characters)"), 1);
}

// A secret typed into the key's place: the line never shows it, whatever stands around it.
TEST(ServiceSettings, AnUnknownKeyNeverShowsWhatItHolds) {
  // A known key at the start of the line may be named; with the secret first only the length is
  // given: 6 + 1 + 16 = 23 characters. The last case is one letter short of a real key, which
  // earns a suggestion.
  const struct {
    const char* line;
    const char* problem;
  } cases[] = {
      {"applovin.sdk_key: SECRET = 1", "unknown key: 'applovin.sdk_key' followed by more text (the rest not shown)"},
      {"applovin.sdk_key SECRET = 1", "unknown key: 'applovin.sdk_key' followed by more text (the rest not shown)"},
      {"SECRET applovin.sdk_key = 1", "unknown key (not shown, 23 characters)"},
      {"admob.banner.fil = 1", "unknown key (not shown, 16 characters); did you mean 'admob.banner.fill'?"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    (void)ServiceSettings::Parse(c.line, "s.ini", problems);
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    EXPECT_EQ(problems[0].find("SECRET"), std::string::npos) << problems[0];
  }
}

TEST(ServiceSettings, HostileValuesAndFilesAreQuotedShortOrRefusedWhole) {
  std::vector<std::string> problems;
  (void)ServiceSettings::Parse("admob.banner.fill = \x1b[31m" + std::string(50 << 20, '9') + "\x07", "s.ini", problems);
  ASSERT_EQ(problems.size(), 1u);
  // The value is 5 bytes of escape sequence, 50 << 20 = 52428800 nines and one more control byte:
  // 52428806 in all. The message must stay short, give that full size and spell the escape byte
  // out as text, so a terminal does not act on it.
  EXPECT_LT(problems[0].size(), 250u);
  EXPECT_NE(problems[0].find("'\\x1b[31m999"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("... (52428806 bytes)"), std::string::npos) << problems[0];

  lc_test::TestWorld tw;
  const auto dir = lc_test::FreshTestDir("lc-settings");
  // Reading /dev/zero never reaches an end, so Load can only return if it stops by itself at the
  // limit.
  std::filesystem::create_symlink("/dev/zero", dir / "services.ini");
  const auto s = ServiceSettings::Load(dir / "services.ini");
  EXPECT_EQ(tw.CountLines("more than 1024 KiB, too large for a settings file; ignored"), 1);
  EXPECT_EQ(s.Get("admob.banner.fill"), ServiceSettings().Get("admob.banner.fill"));
  std::filesystem::remove_all(dir);
}
