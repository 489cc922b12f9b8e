// The remote switch that opens every locked beat, through the gameplay screen's palette: on
// only with the switch on and the version named exactly.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "support/fixed_remote.h"

// The first three fields name the case and fill the two remote values; `opens` is the result
// expected for that pair.
struct UnlockCase {
  const char* name;
  bool on;
  std::string version;
  bool opens;
};

class UnlockAllTest : public ScreensTest, public ::testing::WithParamInterface<UnlockCase> {
 protected:
  // The default remote config is static, so it is cleared here or the next test would start with
  // this case's values. The game is torn down first, while the config it was launched with is
  // still set.
  void TearDown() override {
    ScreensTest::TearDown();
    platform::remoteconfig::RemoteConfigSdk::SetDefault(nullptr);
  }
};

TEST_P(UnlockAllTest, TheSwitchOpensTheLockedBeatsOnlyForThisExactVersion) {
  const UnlockCase& c = GetParam();
  auto remote = std::make_unique<FixedRemote>();
  remote->values["IsUnlockAllItem"] = c.on;
  remote->values["VersionGameUnlockAllItem"] = c.version;
  // Installed before the launch, so the values are already there when the game starts. The move
  // hands over ownership, so `remote` must not be used after this line.
  platform::remoteconfig::RemoteConfigSdk::SetDefault(std::move(remote));
  LaunchWithoutTutorial();
  EnterMode(0);
  const std::string locked = BeatOf(ModePlay::Mode1, true);
  // The lock mark and the drop are checked separately, since a hidden mark alone would not prove
  // that the beat can be placed.
  EXPECT_EQ(AdsShown(locked), !c.opens);
  DropBeat(locked, 2);
  EXPECT_EQ(Slots()[2]->isEmpty, !c.opens);
}

const std::string kVersion = platform::Application::version();  // "1.1.0"

// For "1.1.0" the last dot is at index 3, so the shorter name is "1.1". It would pass a prefix
// comparison, as the trailing space would pass a trimmed one. Case names become part of the test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, UnlockAllTest,
                         ::testing::Values(UnlockCase{"OnForThisVersion", true, kVersion, true},
                                           UnlockCase{"OnForNoVersion", true, "", false},
                                           UnlockCase{"OnForAShorterName", true, kVersion.substr(0, kVersion.rfind('.')), false},
                                           UnlockCase{"OnForTheNameAndASpace", true, kVersion + " ", false},
                                           UnlockCase{"Off", false, kVersion, false}),
                         [](const auto& info) { return std::string(info.param.name); });
